// The program: the data module first (connection, structure, login, session), then the main
// window, then the message loop. A start-up that was abandoned ends the process with status
// 1 after its message or after a login refused three times, or 0 when the login was
// cancelled. A termination signal closes the main window (TerminationSignals.h): the run then
// ends as after "Sair", with status 0. What is set up around the data module and the main
// window lives in Programa.h, which the tests call. The local bus to this user's other running
// copies listens from the start to the end of the run.
#include "app/Programa.h"
#include "app/TerminationSignals.h"
#include "platform/BarramentoLocal.h"
#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmDefault.h"
#include "shell/fmPR.h"
#include "shell/fmSplash.h"
#include "tabs/mapa/MapaDeEntregas.h"

#include <QtWidgets/QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    MapaDeEntregas::PreparaNavegador();
    QApplication app(argc, argv);
    // No organisation name: the user's folders are then plain ".../GestaoBar".
    QApplication::setApplicationName(QStringLiteral("GestaoBar"));
    QApplication::setApplicationVersion(QStringLiteral(GESTAOBAR_VERSION));
    Funcoes::SetApplicationTitle(QStringLiteral("GestãoBar"));
    Funcoes::InitFunctions();
    Programa::InstalaTraducao();
    Programa::InstalaGanchos();
    TerminationSignals::Install();
    const auto barramento = Programa::AbreBarramentoLocal();

    int status = 0;
    {
        auto splash = std::make_unique<T_fmSplash>();
        splash->show();
        auto dm = std::make_unique<T_dmDefault>();
        const bool created = dm->DMCreate();
        if (created && Programa::PreparaSessao()) {
            const std::unique_ptr<T_fmPR> mainWindow = Programa::CriaJanelaPrincipal();
            Programa::AtivaMensageiro(mainWindow.get());
            splash.reset();
            mainWindow->show();
            if (!Funcoes::ApplicationTerminating() && !TerminationSignals::Received()) status = app.exec();
        } else {
            status = created ? 1 : dm->ExitStatus();
        }
        // The main window goes first, then the cash printer and the kept statements while the
        // connection is open, then the data module closes the session.
        ImpressoraDoCaixa::Libera();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
    }
    Funcoes::FinalizeFunctions();
    return status;
}
