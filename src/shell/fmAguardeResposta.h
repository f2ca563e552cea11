#pragma once
// fmAguardeResposta: the answer window, a message and the time left while the program waits
// for an answer (a payment authorisation, a device), with "Cancelar". The waiting loop calls
// AguardeResposta as often as it likes; it refreshes at most every half second and answers
// false once the time is up or the user pressed "Cancelar". While it shows, the
// application's other windows are disabled. User-interface thread only.

#include "shell/WaitWindows.h"

#include <chrono>

class QLabel;

class T_fmAguardeResposta : public TCancelWaitWindow {
    Q_OBJECT
public:
    explicit T_fmAguardeResposta(QWidget *parent = nullptr);

    QLabel *lbMensagem;
    QLabel *lbTempoLimite;

    qint64 Start = 0;            // the start of the wait (the window's creation)

protected:
    void FormCreate() override;
};

namespace fmAguardeResposta {

// Shows or refreshes the answer window below Form (none: where it is). False when more
// than TimeLimit passed since the window appeared or the user pressed "Cancelar".
bool AguardeResposta(QWidget *Form, const QString &Message, std::chrono::milliseconds TimeLimit);
// Closes the answer window.
void AguardeResposta();

// The time left as the window shows it: "1 minuto e 30 segundos"; a started second counts
// whole; under a second, "Encerrando...".
QString TempoRestante(std::chrono::milliseconds Left);

// The window while it exists.
T_fmAguardeResposta *Window();

} // namespace fmAguardeResposta
