// The benchmarks' main: an application object on the offscreen platform (the start-up code
// needs one) and private settings and data folders, so that no run touches the user's own.
#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// A box nobody would answer: its text goes to the log, its default answer back.
class LoggedBoxes : public Funcoes::MessageBoxPresenter {
public:
    int show(const QString &, const QString &text, unsigned flags) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return (flags & 0x0F) == Funcoes::MB_YESNO ? Funcoes::IDNO
               : (flags & 0x0F) == Funcoes::MB_YESNOCANCEL ? Funcoes::IDCANCEL
                                                           : Funcoes::IDOK;
    }
    void beep(unsigned) override {}
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GestaoBar"));
    Funcoes::InitFunctions();
    Funcoes::SetMessageBoxPresenter(std::make_unique<LoggedBoxes>());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Funcoes::FinalizeFunctions();
    return 0;
}
