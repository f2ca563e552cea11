#pragma once
// Funcoes: the routines every part of the system leans on: message boxes, raising, the orderly
// fatal end, the input guard and the hourglass. The text and number routines, dates,
// variants and amounts in words are modules of their own in the same namespace
// (FuncoesTexto.h, FuncoesDatas.h, FuncoesVariantes.h, FuncoesExtenso.h), the exceptions are
// in Exception.h: include the one you use.

#include "core/values/Exception.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <exception>
#include <functional>
#include <memory>

namespace Funcoes {

// ---------------------------------------------------------------------------------------------
// Message boxes

// Flag values of the boxes, combined with bitwise or.
enum MessageBoxFlag : unsigned {
    MB_OK = 0,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONERROR = 16,
    MB_ICONQUESTION = 32,
    MB_ICONWARNING = 48,
    MB_ICONINFORMATION = 64,
    MB_DEFBUTTON2 = 256,
    MB_DEFBUTTON3 = 512,
};
// Button identifiers a box answers.
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
// The answer of a box's default button: what Enter gives.
int DefaultAnswer(unsigned flags);

// What actually shows a box. The program installs Qt message boxes; tests install a
// presenter that answers from a script.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual int show(const QString &caption, const QString &text, unsigned flags) = 0;
    virtual void beep(unsigned flags) = 0;
    // After each show, once the box is gone and the splash window is back.
    virtual void closed() {}
};

// Installs the presenter (the layer keeps it). The program installs the Qt boxes at start;
// until then, or after nullptr, each box is written to the log and answered with its
// default button, so nothing below the windows ever waits on a screen it cannot see.
void SetMessageBoxPresenter(std::unique_ptr<MessageBoxPresenter> presenter);
MessageBoxPresenter &CurrentMessageBoxPresenter();

// The splash window keeps out of the way of message boxes. Its owner installs these hooks
// while the window exists and clears them (empty functions) when it goes.
struct SplashHooks {
    std::function<bool()> exists;
    std::function<void()> hide;
    std::function<void()> show;
};
void SetSplashHooks(SplashHooks hooks);

// The caption of every box; the application's display name unless set.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

bool Confirma(const QString &text, bool yesIsDefault = true, bool warning = false);
int Questao(const QString &text, unsigned extraFlags = 0);
void MyMessageBox(const QString &text, unsigned flags);
void Mensagem(const QString &text);
void Alerta(const QString &text);
void Erro(const QString &text);

// ---------------------------------------------------------------------------------------------
// Raising

[[noreturn]] void MyExcept(const QString &text);
[[noreturn]] void MyException(const QString &text);
[[noreturn]] void MyExcept_Sorry(const QString &text);   // "Desculpe, " + text
[[noreturn]] void MyExcept_Please(const QString &text);  // "Por favor, " + text
void MyAssert(bool condition, const QString &text);
// A branch no valid state reaches: raises EAssertionFailed naming the source and line.
[[noreturn]] void Nunca(const QString &text, const char *source = __builtin_FILE(),
                        int line = __builtin_LINE());

// ---------------------------------------------------------------------------------------------
// The orderly fatal end

constexpr int ApplicationTerminatingTag = 18;
int ApplicationTag();
void SetApplicationTag(int tag);
// True once MyApplicationTerminate ran: the exception handler and the window openers then
// show and open nothing.
inline bool ApplicationTerminating() { return ApplicationTag() == ApplicationTerminatingTag; }

// Shows the error (when text is not empty) with "O aplicativo será finalizado.", asks the
// application to quit, then either ends the process with exit code 0 (halt) or raises EAbort.
[[noreturn]] void MyApplicationTerminate(const QString &text, bool halt = false);

// ---------------------------------------------------------------------------------------------
// Input guard and hourglass

// Blocks (or releases) keyboard and mouse input to every window of the program while a
// device works; returns the state requested before. Nothing is blocked in debug mode, but
// the requested state is still recorded and answered.
bool MyBlockInput(bool block);
bool MyBlockInput();

void StartWait();
void StopWait();
int WaitDepth();

// The debug flag: off unless the program is told otherwise.
bool DebugMode();
void SetDebugMode(bool on);

} // namespace Funcoes
