// Station message 100 (empty a cache) sent to four other running copies on this computer
// through the local bus, each a process of its own with one receiver, beside the yardstick: one
// bare round trip over a local socket (connect, send a record's worth of bytes, read them back,
// close) to a process that only echoes.
#include "core/config/FuncoesMensagens.h"
#include "platform/BarramentoLocal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The helper processes of one benchmark, killed when it ends.
class Receptores {
public:
    ~Receptores()
    {
        for (auto &p : processos_) {
            p->kill();
            p->waitForFinished();
        }
    }
    void Inicia(const QStringList &argumentos)
    {
        processos_.push_back(std::make_unique<QProcess>());
        processos_.back()->start(QStringLiteral(GESTAOBAR_BENCH_RECEPTOR), argumentos);
    }

private:
    std::vector<std::unique_ptr<QProcess>> processos_;
};

template <class F> bool espera(F condicao)
{
    const QDeadlineTimer prazo(20000);
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void BM_Message100ToFourCopies(benchmark::State &state)
{
    constexpr int copias = 4;
    Plataforma::TBarramentoLocal barramento;
    if (!barramento.Abre()) {
        state.SkipWithError(qPrintable(barramento.Erro()));
        return;
    }
    barramento.Instala();
    Receptores receptores;
    for (int i = 0; i < copias; ++i) receptores.Inicia({QStringLiteral("barramento")});
    // Until every copy answers: the sockets left by the copies of an earlier run (killed)
    // are removed on the way.
    if (!espera([&] { return Funcoes::SendLocalMessage(nullptr, 100, 110) == copias; })) {
        state.SkipWithError("as cópias não começaram a responder");
        return;
    }
    for (auto _ : state) {
        if (const int n = Funcoes::SendLocalMessage(nullptr, 100, 110); n != copias) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 de %2 cópias receberam a mensagem").arg(n).arg(copias)));
            break;
        }
    }
    state.counters["cópias"] = copias;
}
BENCHMARK(BM_Message100ToFourCopies)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareLocalSocketRoundTrip(benchmark::State &state)
{
    QTemporaryDir pasta;
    const QByteArray caminho = QFile::encodeName(pasta.filePath(QStringLiteral("eco")));
    Receptores receptores;
    receptores.Inicia({QStringLiteral("eco"), QString::fromLocal8Bit(caminho)});
    if (!espera([&] { return QFile::exists(QString::fromLocal8Bit(caminho)); })) {
        state.SkipWithError("o eco não começou a escutar");
        return;
    }
    sockaddr_un endereco {};
    endereco.sun_family = AF_UNIX;
    std::strncpy(endereco.sun_path, caminho.constData(), sizeof endereco.sun_path - 1);
    const QByteArray registro(273, 'x');   // a station record's size
    char volta[512];
    for (auto _ : state) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0
                  && ::write(s, registro.constData(), size_t(registro.size())) == registro.size();
        ssize_t lidos = 0;
        while (ok && lidos < registro.size()) {
            const ssize_t n = ::read(s, volta + lidos, sizeof volta - size_t(lidos));
            ok = n > 0;
            lidos += std::max<ssize_t>(n, 0);
        }
        if (s >= 0) ::close(s);
        if (!ok) {
            state.SkipWithError("o eco não respondeu");
            break;
        }
    }
}
BENCHMARK(BM_BareLocalSocketRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
