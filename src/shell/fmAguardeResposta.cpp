/*
 * Shows a message with a countdown and a cancel button while a caller's loop waits for an answer.
 * Each call of AguardeResposta finds or creates the one window, and when a full refresh is due it
 * updates the texts and works out whether to go on waiting. The time limit is measured from Start,
 * which the constructor sets, so it spans the life of a window and not a single call. The overload
 * without arguments ends the wait.
 */
#include "shell/fmAguardeResposta.h"

#include "core/values/FuncoesTexto.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// A QPointer turns null by itself when the window is deleted, so the next call builds a new one
// with a new Start.
QPointer<T_fmAguardeResposta> g_window;

} // namespace

T_fmAguardeResposta::T_fmAguardeResposta(QWidget *parent)
    : TCancelWaitWindow(QStringLiteral("Aguardando resposta"), parent)
{
    Start = WaitWindows::Now();
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);

    lbMensagem = new QLabel(this);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setWordWrap(true);
    lbMensagem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbMensagem->setMinimumHeight(49);
    lbTempoLimite = new QLabel(this);
    lbTempoLimite->setObjectName(QStringLiteral("lbTempoLimite"));

    grid->addWidget(lbMensagem, 0, 0, 1, 2);
    grid->addWidget(lbTempoLimite, 1, 0, Qt::AlignBottom);
    grid->addWidget(buCancelar, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    WaitWindows::CenterOnScreen(this);
}

void T_fmAguardeResposta::FormCreate()
{
    lbTempoLimite->clear();
    TCancelWaitWindow::FormCreate();
}

namespace fmAguardeResposta {

QString TempoRestante(std::chrono::milliseconds Left)
{
    if (Left.count() < 1000) return QStringLiteral("Encerrando...");
    // A started second counts whole: 29.4 seconds left read "30 segundos".
    const qint64 seconds = (Left.count() + 999) / 1000;
    const struct {
        qint64 count;
        const char *text;
    } parts[] = {{seconds / 3600, "%c hora*s"}, {seconds / 60 % 60, "%c minuto*s"}, {seconds % 60, "%c segundo*s"}};
    // Parts that are zero are left out: 90 seconds split into 0, 1 and 30, so only minutes and
    // seconds appear, and 3600 seconds show the hour alone.
    QString text;
    for (const auto &part : parts)
        if (part.count != 0)
            Funcoes::AddStr(text, Funcoes::Concorda(QString::fromUtf8(part.text), u';', double(part.count)),
                            QStringLiteral(" e "));
    return text;
}

bool AguardeResposta(QWidget *Form, const QString &Message, std::chrono::milliseconds TimeLimit)
{
    if (!g_window) g_window = new T_fmAguardeResposta();
    T_fmAguardeResposta *w = g_window;
    const qint64 now = WaitWindows::Now();
    // Between due refreshes the answer stays true, so a cancel or the end of the time is reported
    // by the next call that finds a refresh due.
    bool result = true;
    if (w->FullRefreshDue(now)) {
        w->ShowBelow(Form);
        w->lbMensagem->setText(Message);
        const qint64 elapsed = std::abs(now - w->Start);
        if (elapsed > TimeLimit.count()) return false;   // the window stays until closed
        w->lbTempoLimite->setText(TempoRestante(TimeLimit - std::chrono::milliseconds(elapsed)));
        result = w->CancelMark() == 0;
        w->FullRefreshDone(now);
    }
    WaitWindows::Refresh(w);
    return result;
}

void AguardeResposta()
{
    if (!g_window) return;
    // The events are processed after the close so that its effects reach the screen before the
    // caller goes on.
    WaitWindows::Close(g_window);
    QCoreApplication::processEvents();
}

T_fmAguardeResposta *Window() { return g_window; }

} // namespace fmAguardeResposta
