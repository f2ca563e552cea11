#pragma once
// fmSplash: the window shown while the program starts, from the creation of the data module
// until the main window shows. The start-up code reports its progress through
// T_fmSplash::ShowSplashMessage; message boxes hide the window while they are open (it
// fills the message-box layer's splash hooks while it exists); the main window releases it.
// Once the default connection is open it plays the start sound, once, unless the user is an
// administrator; the registered business name shows as soon as it is known (it is read after
// the login), checked at each step.
//
// No event loop runs while the program starts: the window is painted by hand when it is
// shown and at each status text, letting the window system map and expose it first.

#include "shell/fm.h"

#include <functional>

class QFrame;
class QLabel;
class QTimer;

class T_fmSplash : public T_fm {
    Q_OBJECT
public:
    explicit T_fmSplash(QWidget *parent = nullptr);
    ~T_fmSplash() override;

    // Sets the status text when the window exists and the text differs, runs one timer step
    // and paints the window at once.
    static void ShowSplashMessage(const QString &Text);
    // The splash window while it exists.
    static T_fmSplash *Splash();

    // The registered business name (installed by the start-up data module; empty without).
    static inline std::function<QString()> BusinessName;
    // Plays the start sound without waiting for it; empty: silence (no sound is installed
    // by default).
    static inline std::function<void()> PlayStartSound;

    QLabel *imSplash;
    QLabel *imLogo;
    QLabel *lbSistema;
    QLabel *lbVersao;
    QLabel *lbCompany;
    QLabel *lbMensagem;
    QLabel *lbTexto1, *lbTexto2, *lbTexto3;
    QFrame *bvSep1, *bvSep2;
    QTimer *tmPrincipal;

    // One timer step: repaint; once the default connection is open, the start sound; the
    // business name once it is not empty.
    void tmPrincipalTimer();

    // Showing paints the window before the caller goes on.
    void setVisible(bool visible) override;

private:
    void paintNow();

    bool companyShown_ = false;
    bool soundDone_ = false;
    bool exposeGivenUp_ = false;
};
