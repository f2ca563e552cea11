// Another running copy for the station-message benchmark, started by it:
//   receptor barramento   listens on the local bus of $XDG_RUNTIME_DIR with one receiver of
//                         the main windows' class, as a copy of the program does;
//   receptor eco <path>   the yardstick: a bare local socket that sends back what it reads,
//                         one connection at a time.
// Either runs until it is killed.
#include "core/config/FuncoesMensagens.h"
#include "platform/BarramentoLocal.h"

#include <QtCore/QCoreApplication>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int eco(const char *caminho)
{
    const int servidor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, caminho, sizeof a.sun_path - 1);
    ::unlink(caminho);
    if (servidor < 0 || ::bind(servidor, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(servidor, 16) != 0)
        return 1;
    for (;;) {
        const int s = ::accept(servidor, nullptr, nullptr);
        if (s < 0) continue;
        char bytes[1024];
        const ssize_t n = ::read(s, bytes, sizeof bytes);
        if (n > 0) {
            const ssize_t escritos = ::write(s, bytes, size_t(n));   // the benchmark checks what came back
            (void)escritos;
        }
        ::close(s);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "eco") == 0) return eco(argv[2]);
    QCoreApplication app(argc, argv);
    Plataforma::TBarramentoLocal barramento;
    if (!barramento.Abre()) return 1;
    barramento.Instala();
    Funcoes::AddStationMessageReceiver(nullptr, Funcoes::StationMessageClass, [](const Funcoes::TStationMessage &) {});
    return app.exec();
}
