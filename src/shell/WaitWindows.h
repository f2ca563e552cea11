#pragma once
// WaitWindows: what the wait, progress and answer windows share: the clock of their refresh
// limits, the base that disables the application's other windows while one of them shows,
// and the placement below a calling form.
//
// The clock is monotonic (milliseconds since the program started): a change of the
// computer's date or time neither freezes a window nor ends a wait early. Tests install a
// clock of their own.

#include "shell/fm.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <functional>

class QPushButton;

namespace WaitWindows {

qint64 Now();
// Replaces the clock; an empty function restores the monotonic one.
void SetClock(std::function<qint64()> clock);

// Repaints the window at once and lets the application handle what is pending, so that a
// caller's loop keeps the screen alive.
void Refresh(QWidget *window);

// Centres the window on the primary screen.
void CenterOnScreen(QWidget *window);
// Places window across the centre of form's screen, 8 pixels below form, but at least 32
// pixels above the screen's lower edge.
void PlaceBelow(QWidget *window, QWidget *form);

} // namespace WaitWindows

// A shared modeless window: at its creation it disables every other visible window of the
// application and Finish enables exactly those again. The user cannot close it: only its
// routines do (a close request of the window manager counts as "Cancelar" where the window
// has one).
class TWaitWindow : public T_fm {
    Q_OBJECT
public:
    explicit TWaitWindow(QWidget *parent = nullptr);
    ~TWaitWindow() override;

    // The cancel mark: 0, or -1 after "Cancelar".
    int CancelMark() const { return cancelMark_; }
    void Cancel() { cancelMark_ = -1; }
    // Re-enables the windows it disabled and hides.
    void Finish();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Whether a close request of the user cancels (windows with "Cancelar").
    bool CancelOnClose = false;
    // The window and control that were active before this window disabled the others.
    QPointer<QWidget> ActiveForm;
    QPointer<QWidget> ActiveControl;

private:
    QList<QPointer<QWidget>> disabled_;
    int cancelMark_ = 0;
    bool finished_ = false;
};

// A wait window with "Cancelar" (Enter and Esc press it; a close request of the user counts
// as it too) that its routine refreshes fully at most every half second: the progress and
// answer windows. It never stores its placement.
class TCancelWaitWindow : public TWaitWindow {
    Q_OBJECT
public:
    QPushButton *buCancelar;

    qint64 LastFullRefresh = 0;
    bool Refreshed = false;   // a full refresh happened
    // No full refresh yet, or the last one more than half a second before now.
    bool FullRefreshDue(qint64 now) const { return !Refreshed || now - LastFullRefresh > 500; }
    void FullRefreshDone(qint64 now);
    // Shows the window and places it below form (none: where it is).
    void ShowBelow(QWidget *form);

protected:
    TCancelWaitWindow(const QString &title, QWidget *parent);
    void FormCreate() override;
};

namespace WaitWindows {

// Ends a routine's window: the routine's pointer is cleared first, then the window re-enables
// the other windows and goes.
template <class Window>
void Close(QPointer<Window> &window)
{
    TWaitWindow *w = window;
    window = nullptr;
    if (!w) return;
    w->Finish();
    delete w;
}

} // namespace WaitWindows
