/*
 * The overloads that show the window funnel into SubProgresso, which creates it on demand, chooses
 * between a full and a quick refresh, then moves the bars and repaints. The choice compares the
 * arguments with the values the previous call left in the window, so those fields are written only
 * after the texts and the cancel mark are dealt with. Progresso() without arguments ends the run.
 */
#include "shell/fmProgresso.h"

#include "core/values/FuncoesTexto.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace {

// Becomes null by itself when the window is destroyed; the next showing call then creates a new
// one.
QPointer<T_fmProgresso> g_window;

void setBar(QProgressBar *bar, int position, int max)
{
    // QProgressBar ignores a value outside its range, so the range goes first and the position is
    // clamped: 12 of 10 shows 10. A negative max becomes 0, and a range of 0 to 0 shows as a busy
    // bar.
    bar->setRange(0, std::max(max, 0));
    bar->setValue(std::clamp(position, 0, std::max(max, 0)));
}

} // namespace

T_fmProgresso::T_fmProgresso(QWidget *parent) : TCancelWaitWindow(QStringLiteral("Progresso"), parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(4);

    lbProgresso = new QLabel(this);
    lbProgresso->setObjectName(QStringLiteral("lbProgresso"));
    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setTextVisible(false);
    pbProgresso->setMinimumHeight(25);
    dlshSep = new QFrame(this);
    dlshSep->setObjectName(QStringLiteral("dlshSep"));
    dlshSep->setFixedHeight(1);
    dlshSep->setAutoFillBackground(true);
    QPalette line = dlshSep->palette();
    line.setColor(QPalette::Window, QColor(0xE6, 0x8B, 0x28));
    dlshSep->setPalette(line);
    lbProgresso2 = new QLabel(this);
    lbProgresso2->setObjectName(QStringLiteral("lbProgresso2"));
    pbProgresso2 = new QProgressBar(this);
    pbProgresso2->setObjectName(QStringLiteral("pbProgresso2"));
    pbProgresso2->setTextVisible(false);
    pbProgresso2->setFixedHeight(17);

    grid->addWidget(lbProgresso, 0, 0, 1, 2);
    grid->addWidget(pbProgresso, 1, 0, 1, 2);
    grid->addWidget(dlshSep, 2, 0, 1, 2);
    grid->addWidget(lbProgresso2, 3, 0);
    grid->addWidget(pbProgresso2, 4, 0);
    grid->addWidget(buCancelar, 3, 1, 2, 1, Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    WaitWindows::CenterOnScreen(this);
}

namespace fmProgresso {

bool SubProgresso(QWidget *Form, int Position, int Max, const QString &Text, int Position2, int Max2,
                  const QString &Text2)
{
    if (!g_window) g_window = new T_fmProgresso();
    T_fmProgresso *w = g_window;
    // A quick call answers true even after a cancel; the next full refresh reports it.
    bool result = true;
    const qint64 now = WaitWindows::Now();
    // While only the second bar advances, a full refresh at most every half second.
    const bool quick = !w->FullRefreshDue(now) && Position == w->Position && Max == w->Max && Max2 == w->Max2 &&
                       w->Position2 != 1 && w->Position2 < w->Max2;
    if (!quick) {
        w->ShowBelow(Form);
        w->lbProgresso->setText(Text);
        // Position2 is still the previous call's here: 0 in a new window, so its first one-bar
        // call leaves this text empty.
        if (Max2 == 1)
            w->lbProgresso2->setText(w->Position2 < 1 ? QString()
                                                      : Funcoes::MyFormatInt(Position) + u'/' + Funcoes::MyFormatInt(Max));
        else
            w->lbProgresso2->setText(Text2);
        result = w->CancelMark() == 0;
        w->FullRefreshDone(now);
    }
    // Kept unclamped for the next call's comparison. A one-bar call leaves Position2 at 1, which
    // rules out the quick path for the call after it.
    w->Position = Position;
    w->Max = Max;
    w->Position2 = Position2;
    w->Max2 = Max2;
    setBar(w->pbProgresso, Position, Max);
    setBar(w->pbProgresso2, Position2, Max2);
    w->pbProgresso2->setVisible(Max2 != 1);
    WaitWindows::Refresh(w);
    return result;
}

bool Progresso(int Position, int Max, const QString &Text)
{
    return SubProgresso(nullptr, Position, Max, Text, 1, 1, QString());
}

bool Progresso(int Position, int Max, const QString &Text, int Position2, int Max2, const QString &Text2)
{
    return SubProgresso(nullptr, Position, Max, Text, Position2, Max2, Text2);
}

bool Progresso(QWidget *Form, int Position, int Max, const QString &Text)
{
    return SubProgresso(Form, Position, Max, Text, 1, 1, QString());
}

bool Progresso(QWidget *Form, int Position, int Max, const QString &Text, int Position2, int Max2,
               const QString &Text2)
{
    return SubProgresso(Form, Position, Max, Text, Position2, Max2, Text2);
}

void Progresso()
{
    if (!g_window) return;
    WaitWindows::Close(g_window);
    // Lets the closing reach the screen before the caller goes on; handlers of other queued events
    // can run here too.
    QCoreApplication::processEvents();
}

T_fmProgresso *Window() { return g_window; }

} // namespace fmProgresso
