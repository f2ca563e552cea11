/*
 * Gives wait windows their clock, their placement and the blocking of the rest of the application.
 * A TWaitWindow disables the other windows when it is constructed and gives them back in Finish,
 * which its destructor also calls. The routine that owns the window calls Refresh in its loop, and
 * the events handled there are what let a click on "Cancelar" set the cancel mark the routine
 * reads.
 */
#include "shell/WaitWindows.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>

namespace WaitWindows {

namespace {

// Returns a reference to one shared function object, so SetClock replaces what Now reads. Being
// local, it is built at its first use, whatever the order in which other statics start.
std::function<qint64()> &clock()
{
    static std::function<qint64()> c;
    return c;
}

qint64 monotonic()
{
    // Started by the first reading, which therefore gives about 0; the values serve for
    // differences, not as a time of day.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

qint64 Now() { return clock() ? clock()() : monotonic(); }

void SetClock(std::function<qint64()> c) { clock() = std::move(c); }

void Refresh(QWidget *window)
{
    // repaint draws before it returns, while update would only queue the drawing. The events
    // handled next may run any slot, even one that deletes the window, so a caller should hold it
    // in a QPointer and test the cancel mark afterwards.
    if (window) window->repaint();
    QCoreApplication::processEvents();
}

void CenterOnScreen(QWidget *window)
{
    // Applies a pending layout first; otherwise the frame would be measured at its old size and
    // end up off centre.
    if (window->layout()) window->layout()->activate();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->geometry().center());
        window->move(frame.topLeft());
    }
}

void PlaceBelow(QWidget *window, QWidget *form)
{
    if (!window || !form) return;
    // Null when form is only a part of another window: such a form has no frame of its own and its
    // position is relative to its parent.
    QWidget *frame = form->window() == form ? form : nullptr;
    // A form inside another window (a document window) is measured on the screen.
    const QPoint topLeft = frame ? form->frameGeometry().topLeft() : form->mapToGlobal(QPoint(0, 0));
    const int height = frame ? form->frameGeometry().height() : form->height();
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QSize size = window->frameGeometry().size();
    int y = topLeft.y() + height + 8;
    // QRect::bottom is one less than top plus height, hence the + 1. On a screen 1080 high, a form
    // ending at 1000 puts a window 105 high at 1008; it would end at 1113, past 1048, so it moves
    // up to 943 and may cover part of the form.
    if (y + size.height() > area.bottom() + 1 - 32) y = area.bottom() + 1 - size.height() - 32;
    const int x = area.left() + (area.width() - size.width()) / 2;
    window->move(x, y);
}

} // namespace WaitWindows

// ---------------------------------------------------------------------------------------------

TWaitWindow::TWaitWindow(QWidget *parent) : T_fm(parent)
{
    // Owned by the application, without border icons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Read before the loop, because disabling a window can take the focus from its control.
    ActiveForm = QApplication::activeWindow();
    ActiveControl = ActiveForm ? ActiveForm->focusWidget() : nullptr;
    // Windows already disabled are skipped, which makes wait windows nest. If A disabled the main
    // window and B opens over A, B disables A alone; when B finishes, A is enabled again and the
    // main window waits for A.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w == this || !w->isVisible() || !w->isEnabled() || type == Qt::Popup || type == Qt::ToolTip)
            continue;
        w->setEnabled(false);
        disabled_.append(w);
    }
}

TWaitWindow::~TWaitWindow() { Finish(); }

void TWaitWindow::Finish()
{
    // Close calls Finish and then deletes the window, whose destructor calls it again; the flag
    // makes the second call do nothing.
    if (finished_) return;
    finished_ = true;
    // A window destroyed in the meantime reads as null here. The others are enabled before the
    // hide, so one of them can take the activation.
    for (const QPointer<QWidget> &w : std::as_const(disabled_))
        if (w) w->setEnabled(true);
    disabled_.clear();
    hide();
}

void TWaitWindow::closeEvent(QCloseEvent *event)
{
    // Only the window's routines close it; the user's request at most cancels.
    if (event->spontaneous()) {
        if (CancelOnClose) Cancel();
        event->ignore();
        return;
    }
    T_fm::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------

TCancelWaitWindow::TCancelWaitWindow(const QString &title, QWidget *parent) : TWaitWindow(parent)
{
    CancelOnClose = true;
    setWindowTitle(title);
    resize(498, 105);
    buCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    buCancelar->setObjectName(QStringLiteral("buCancelar"));
    buCancelar->setMinimumSize(75, 33);
    buCancelar->setDefault(true);   // Enter
    CancelButton = buCancelar;      // Esc
    connect(buCancelar, &QPushButton::clicked, this, [this] { Cancel(); });
}

void TCancelWaitWindow::FormCreate()
{
    FuncoesForm::CreateGradient2(this, palette().color(QPalette::Window));
    TWaitWindow::FormCreate();
    SaveWindowState = false;
}

// Takes a time read from Now, the clock FullRefreshDue is compared with. After a refresh at 1000
// the next is due at 1501, not yet at 1500.
void TCancelWaitWindow::FullRefreshDone(qint64 now)
{
    LastFullRefresh = now;
    Refreshed = true;
}

void TCancelWaitWindow::ShowBelow(QWidget *form)
{
    // Shown first: the size of its frame is known only then.
    if (!isVisible()) show();
    if (form) WaitWindows::PlaceBelow(this, form);
}
