#include "app/TerminationSignals.h"

#include "core/values/Funcoes.h"
#include "shell/QtMessageBoxPresenter.h"
#include "shell/fmPR.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler only writes the signal's number here; the event loop reads it (self-pipe).
int g_pipe[2] = {-1, -1};
bool g_received = false;

void onSignal(int signal)
{
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &number, 1);
    errno = saved;
}

// The Qt boxes, until a signal came; then each box is logged and answered as Escape would.
class Presenter : public Funcoes::QtMessageBoxPresenter {
public:
    int show(const QString &caption, const QString &text, unsigned flags) override
    {
        if (!g_received) return QtMessageBoxPresenter::show(caption, text, flags);
        qWarning("%s", qPrintable(text));
        switch (flags & 0x0F) {
        case Funcoes::MB_YESNO: return Funcoes::IDNO;
        case Funcoes::MB_YESNOCANCEL: return Funcoes::IDCANCEL;
        default: return Funcoes::IDOK;
        }
    }
    void beep(unsigned flags) override
    {
        if (!g_received) QtMessageBoxPresenter::beep(flags);
    }
};

void endRun(int signal)
{
    if (std::exchange(g_received, true)) return;
    qWarning("Sinal %d recebido: encerrando.", signal);
    // The modal windows first, innermost first: a box closes as with Escape, a dialog as
    // cancelled. A window that refuses to close stays, and so does what lies under it.
    bool modais = false;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        modais = true;
        modal->close();
        if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible()) dialog->reject();
        if (modal->isVisible()) break;
    }
    // A closed modal window still has its loop on the stack under this call: the main window,
    // which deletes the windows it owns, closes once those loops have returned.
    if (modais) {
        QTimer::singleShot(0, qApp, [] {
            if (T_fmPR *main = T_fmPR::Instance()) main->close();
        });
    } else if (T_fmPR *main = T_fmPR::Instance()) {
        main->close();
    }
}

} // namespace

namespace TerminationSignals {

bool Received() { return g_received; }

void Install()
{
    Funcoes::SetMessageBoxPresenter(std::make_unique<Presenter>());
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qWarning("Sem tratamento de sinais: %s", std::strerror(errno));
        return;
    }
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char number = 0;
        while (::read(g_pipe[1], &number, 1) == 1) endRun(number);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second signal of a kind finds the default action and ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

} // namespace TerminationSignals
