/*
 * Serves the whole program with message boxes, exceptions that carry a message, the application's
 * ending, input blocking and the wait cursor. Boxes go through the presenter kept in layer(),
 * under the application's title and with the splash window set aside while they are open.
 * question() brings back an answer, MyMessageBox() beeps and only informs, and both return the
 * focus afterwards. The flags and counters are plain variables of this file without locks, so the
 * calls belong on the GUI thread.
 */
#include "Funcoes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#include <cstdlib>

namespace Funcoes {

namespace {

// What the box functions share. An empty presenter makes the next box create the Qt one, and an
// empty title stands for the application's name.
struct MessageLayer {
    std::unique_ptr<MessageBoxPresenter> presenter;
    SplashHooks splash;
    QString title;
};

// A local static is built at the first call, so a setter may run even while other files' static
// objects are being initialized.
MessageLayer &layer()
{
    static MessageLayer l;
    return l;
}

int g_applicationTag = 0;
bool g_inputBlocked = false;
// StartWait calls not yet matched by a StopWait; never below zero.
int g_waitDepth = 0;
bool g_debugMode = false;

bool splashExists()
{
    const SplashHooks &s = layer().splash;
    return s.exists && s.exists();
}

// Hides the splash window for the life of a box and shows it again afterwards.
class SplashAside {
public:
    SplashAside() : hidden_(splashExists())
    {
        if (hidden_ && layer().splash.hide) layer().splash.hide();
    }
    ~SplashAside()
    {
        // Asks again whether the splash exists: it may have been closed for good while the box was
        // open, and hidden_ only tells how things stood before.
        if (hidden_ && splashExists() && layer().splash.show) layer().splash.show();
    }
    SplashAside(const SplashAside &) = delete;
    SplashAside &operator=(const SplashAside &) = delete;

private:
    bool hidden_;
};

// Either argument may be null. The window is shown and activated first, so that the control
// receives the focus inside an active window.
void giveFocusBack(QWidget *window, QWidget *control)
{
    try {
        if (window) {
            window->show();
            window->activateWindow();
        }
        if (control) control->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        // The form may be on its way out; the caller still gets its answer.
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

int QtMessageBoxPresenter::show(const QString &caption, const QString &text, unsigned flags)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // The flags hold independent groups: bits 4 to 7 choose the icon, bits 0 to 3 the set of
    // buttons, and the MB_DEFBUTTON bits the default button.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QList<QPushButton *> buttons;
    QPushButton *escapeButton = nullptr;
    switch (flags & 0x0F) {
    case MB_YESNO:
        buttons << box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole)
                << box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        // Esc, or closing the box, answers with the least committing button: Não here, Cancelar in
        // the three-button box, and OK when it is the only one.
        escapeButton = buttons[1];
        break;
    case MB_YESNOCANCEL:
        buttons << box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole)
                << box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole)
                << box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        escapeButton = buttons[2];
        break;
    default:
        buttons << box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        escapeButton = buttons[0];
        break;
    }
    int defaultIndex = 0;
    if (flags & MB_DEFBUTTON2) defaultIndex = 1;
    if (flags & MB_DEFBUTTON3) defaultIndex = 2;
    // A default the box does not have falls back to the first button: MB_DEFBUTTON3 on a Sim/Não
    // box asks for index 2 and gets Sim.
    box.setDefaultButton(buttons.value(defaultIndex, buttons.first()));
    box.setEscapeButton(escapeButton);
    box.exec();
    const auto *clicked = box.clickedButton();
    // The answer is read from the button's position in the list. With no clicked button the index
    // is -1, which the switch below turns into IDNO or IDCANCEL, never IDYES.
    const int index = buttons.indexOf(static_cast<QPushButton *>(const_cast<QAbstractButton *>(clicked)));
    switch (flags & 0x0F) {
    case MB_YESNO: return index == 0 ? IDYES : IDNO;
    case MB_YESNOCANCEL: return index == 0 ? IDYES : index == 1 ? IDNO : IDCANCEL;
    default: return IDOK;
    }
}

void QtMessageBoxPresenter::beep(unsigned)
{
    QApplication::beep();
}

void SetMessageBoxPresenter(std::unique_ptr<MessageBoxPresenter> presenter)
{
    layer().presenter = std::move(presenter);
}

// Creates the Qt presenter on demand, so passing null to SetMessageBoxPresenter restores it. The
// reference lasts only until the presenter is replaced.
MessageBoxPresenter &CurrentMessageBoxPresenter()
{
    if (!layer().presenter) layer().presenter = std::make_unique<QtMessageBoxPresenter>();
    return *layer().presenter;
}

void SetSplashHooks(SplashHooks hooks) { layer().splash = std::move(hooks); }

QString ApplicationTitle()
{
    if (!layer().title.isEmpty()) return layer().title;
    return QCoreApplication::applicationName();
}

void SetApplicationTitle(const QString &title) { layer().title = title; }

namespace {

// Question boxes give the focus back to the form that was active.
int question(const QString &text, unsigned flags)
{
    // QPointer, because the form or its control may be destroyed while the box is open; the
    // pointer then reads null and the focus step is skipped.
    QPointer<QWidget> window = QApplication::activeWindow();
    QPointer<QWidget> control = window ? window->focusWidget() : nullptr;
    int answer;
    {
        // The inner block ends the splash's absence before the focus is returned, so the form is
        // activated after the splash is back.
        SplashAside aside;
        answer = CurrentMessageBoxPresenter().show(ApplicationTitle(), text, flags);
    }
    if (window) giveFocusBack(window, control);
    return answer;
}

} // namespace

bool Confirma(const QString &text, bool yesIsDefault, bool warning)
{
    unsigned flags = MB_YESNO | (warning ? MB_ICONWARNING : MB_ICONQUESTION);
    if (!yesIsDefault) flags |= MB_DEFBUTTON2;
    return question(text, flags) == IDYES;
}

// The extra flags are merged with the warning icon and the three buttons, so they should bring
// only bits of another group, such as MB_DEFBUTTON2.
int Questao(const QString &text, unsigned extraFlags)
{
    return question(text, MB_YESNOCANCEL | MB_ICONWARNING | extraFlags);
}

// Notice boxes give the focus back to the remembered control, on whatever form holds it.
void MyMessageBox(const QString &text, unsigned flags)
{
    QWidget *active = QApplication::activeWindow();
    // Only the control is remembered. Its window is asked for after the box closes, and without a
    // focused control no window is activated.
    QPointer<QWidget> control = active ? active->focusWidget() : nullptr;
    CurrentMessageBoxPresenter().beep(flags);
    {
        SplashAside aside;
        CurrentMessageBoxPresenter().show(ApplicationTitle(), text, flags);
    }
    if (control) giveFocusBack(control->window(), control);
}

void Mensagem(const QString &text) { MyMessageBox(text, MB_ICONINFORMATION); }
void Alerta(const QString &text) { MyMessageBox(text, MB_ICONWARNING); }
void Erro(const QString &text) { MyMessageBox(text, MB_ICONERROR); }

// ---------------------------------------------------------------------------------------------

void MyExcept(const QString &text) { throw Exception(text); }
void MyException(const QString &text) { throw Exception(text); }
void MyExcept_Sorry(const QString &text) { throw Exception(QStringLiteral("Desculpe, ") + text); }
void MyExcept_Please(const QString &text) { throw Exception(QStringLiteral("Por favor, ") + text); }

void MyAssert(bool condition, const QString &text)
{
    if (!condition) throw Exception(text);
}

// Always throws, with the place in the message: text "x" from a.cpp at 10 reads "x (a.cpp, linha
// 10)".
void Nunca(const QString &text, const char *source, int line)
{
    throw EAssertionFailed(QStringLiteral("%1 (%2, linha %3)")
                               .arg(text, QString::fromUtf8(source))
                               .arg(line));
}

// ---------------------------------------------------------------------------------------------

int ApplicationTag() { return g_applicationTag; }
void SetApplicationTag(int tag) { g_applicationTag = tag; }

// Never returns to its caller: it either exits the process or throws EAbort.
void MyApplicationTerminate(const QString &text, bool halt)
{
    // Set before the message, so that code running while the box is open can already tell that the
    // program is ending.
    SetApplicationTag(ApplicationTerminatingTag);
    if (!text.isEmpty())
        Erro(text + QStringLiteral("\n\nO aplicativo será finalizado."));
    // quit() only asks the event loop to end; the exception below abandons the current operation
    // so that control gets back to that loop.
    QCoreApplication::quit();
    if (halt) std::exit(0);
    throw EAbort();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Swallows keyboard and mouse input addressed to any of the program's windows.
class InputBlocker : public QObject {
public:
    // Installed on the application object, the filter sees events before their receivers do.
    // Returning true drops them; painting, timers and the rest pass, so windows keep refreshing
    // while input is blocked.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

InputBlocker *g_blocker = nullptr;

} // namespace

// Blocking is a switch, not a counter. It returns the previous state so that nested users can
// restore it: keep the result of MyBlockInput(true) and pass it back at the end.
bool MyBlockInput(bool block)
{
    const bool previous = g_inputBlocked;
    // In debug mode no filter is installed, yet the flag below still records the request.
    // Unblocking looks only at g_blocker, so it works even if debug mode was turned on meanwhile.
    if (block && !g_blocker && !DebugMode() && QCoreApplication::instance()) {
        g_blocker = new InputBlocker;
        QCoreApplication::instance()->installEventFilter(g_blocker);
    } else if (!block && g_blocker) {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(g_blocker);
        delete g_blocker;
        g_blocker = nullptr;
    }
    g_inputBlocked = block;
    return previous;
}

bool MyBlockInput() { return g_inputBlocked; }

// Calls nest: only the step from 0 to 1 sets the cursor and only the step back to 0 restores it.
// Without a GUI application just the count moves.
void StartWait()
{
    if (g_waitDepth == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++g_waitDepth;
}

void StopWait()
{
    // A surplus StopWait is ignored; a negative depth would keep the next StartWait from showing
    // the cursor.
    if (g_waitDepth <= 0) return;
    --g_waitDepth;
    if (g_waitDepth == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

int WaitDepth() { return g_waitDepth; }

bool DebugMode() { return g_debugMode; }
void SetDebugMode(bool on) { g_debugMode = on; }

} // namespace Funcoes
