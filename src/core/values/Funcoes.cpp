/*
 * Shows message boxes, raises exceptions, ends the program and keeps the input guard and the
 * hourglass count, all on process-wide state. A box passes through MyMessageBox or question(),
 * which puts the splash window aside, calls the installed presenter, brings the splash back and
 * only then calls closed(). MyApplicationTerminate joins boxes and raising: it marks the
 * application as terminating, shows the error and leaves by exit or by EAbort.
 */
#include "core/values/Funcoes.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <cstdlib>

namespace Funcoes {

namespace {

struct MessageLayer {
    std::unique_ptr<MessageBoxPresenter> presenter;
    SplashHooks splash;
    QString title;
};

MessageLayer &layer()
{
    static MessageLayer l;
    return l;
}

int g_applicationTag = 0;
// The state last asked for, which can be true while no filter is installed; g_blocker tells what
// is really in force.
bool g_inputBlocked = false;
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
        // Asks again whether the splash exists, because its owner may have closed it or cleared
        // the hooks while the box was open.
        if (hidden_ && splashExists() && layer().splash.show) layer().splash.show();
    }
    SplashAside(const SplashAside &) = delete;
    SplashAside &operator=(const SplashAside &) = delete;

private:
    bool hidden_;
};

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// Without windows: the box goes to the log and its default button answers.
class LogMessageBoxPresenter : public MessageBoxPresenter {
public:
    int show(const QString &caption, const QString &text, unsigned flags) override
    {
        qWarning("%s: %s", qPrintable(caption), qPrintable(text));
        return DefaultAnswer(flags);
    }
    void beep(unsigned) override {}
};

} // namespace

int DefaultAnswer(unsigned flags)
{
    // The low four bits hold the button set; icons start at 16, default-button bits at 256.
    // MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 is 4 + 48 + 256 = 308, whose low bits give 4, so
    // the answer is IDNO.
    switch (flags & 0x0F) {
    case MB_YESNO: return (flags & MB_DEFBUTTON2) ? IDNO : IDYES;
    case MB_YESNOCANCEL:
        if (flags & MB_DEFBUTTON3) return IDCANCEL;
        return (flags & MB_DEFBUTTON2) ? IDNO : IDYES;
    default: return IDOK;
    }
}

void SetMessageBoxPresenter(std::unique_ptr<MessageBoxPresenter> presenter)
{
    layer().presenter = std::move(presenter);
}

MessageBoxPresenter &CurrentMessageBoxPresenter()
{
    // The reference returned lasts only until the next SetMessageBoxPresenter, so fetch it anew
    // instead of keeping it.
    if (!layer().presenter) layer().presenter = std::make_unique<LogMessageBoxPresenter>();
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

int question(const QString &text, unsigned flags)
{
    int answer;
    {
        SplashAside aside;
        answer = CurrentMessageBoxPresenter().show(ApplicationTitle(), text, flags);
    }
    CurrentMessageBoxPresenter().closed();
    return answer;
}

} // namespace

bool Confirma(const QString &text, bool yesIsDefault, bool warning)
{
    unsigned flags = MB_YESNO | (warning ? MB_ICONWARNING : MB_ICONQUESTION);
    if (!yesIsDefault) flags |= MB_DEFBUTTON2;
    // Whatever else the presenter answers, IDCANCEL included, counts as a no.
    return question(text, flags) == IDYES;
}

int Questao(const QString &text, unsigned extraFlags)
{
    return question(text, MB_YESNOCANCEL | MB_ICONWARNING | extraFlags);
}

void MyMessageBox(const QString &text, unsigned flags)
{
    CurrentMessageBoxPresenter().beep(flags);
    {
        SplashAside aside;
        CurrentMessageBoxPresenter().show(ApplicationTitle(), text, flags);
    }
    CurrentMessageBoxPresenter().closed();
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

// The declaration's default arguments are evaluated at the call, so source and line name the
// calling branch.
void Nunca(const QString &text, const char *source, int line)
{
    throw EAssertionFailed(QStringLiteral("%1 (%2, linha %3)")
                               .arg(text, QString::fromUtf8(source))
                               .arg(line));
}

// ---------------------------------------------------------------------------------------------

int ApplicationTag() { return g_applicationTag; }
void SetApplicationTag(int tag) { g_applicationTag = tag; }

void MyApplicationTerminate(const QString &text, bool halt)
{
    // Set before the box opens, so that code running while it is shown already sees
    // ApplicationTerminating() as true.
    SetApplicationTag(ApplicationTerminatingTag);
    if (!text.isEmpty())
        Erro(text + QStringLiteral("\n\nO aplicativo será finalizado."));
    QCoreApplication::quit();
    // quit() only asks the event loop to end and then returns. std::exit does not unwind the
    // stack, so destructors of the callers' local objects are skipped, whereas EAbort runs them.
    if (halt) std::exit(0);
    throw EAbort();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Swallows keyboard and mouse input addressed to any of the program's windows.
class InputBlocker : public QObject {
public:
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
            // True stops the delivery; painting and timers take the default branch, so windows
            // keep redrawing.
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

InputBlocker *g_blocker = nullptr;

} // namespace

// Requests are not counted: one release ends the block however often it was asked for. Nested
// callers can pass the returned state back afterwards.
bool MyBlockInput(bool block)
{
    const bool previous = g_inputBlocked;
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

// Calls nest: Start, Start, Stop, Stop takes the depth through 1, 2, 1, 0, with one cursor change
// at each end.
void StartWait()
{
    if (g_waitDepth == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++g_waitDepth;
}

void StopWait()
{
    // A surplus stop is ignored; at a depth of -1 the next StartWait would miss its zero test.
    if (g_waitDepth <= 0) return;
    --g_waitDepth;
    if (g_waitDepth == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

int WaitDepth() { return g_waitDepth; }

bool DebugMode() { return g_debugMode; }
void SetDebugMode(bool on) { g_debugMode = on; }

} // namespace Funcoes
