#pragma once
// fmPR: the main window every edition's main window derives from. A QMainWindow holding the
// document area (QMdiArea) where module windows open as children, the "Arquivo" and
// "Janelas" menus, and a six-panel status bar that a one-second timer keeps: the current
// hint (for 30 seconds after it appeared) or the product banner, and the keyboard locks.
// It opens maximised the first time and then as it was closed: its state, position and size
// are kept in the local settings (section "fmPR", key "Window", as the base forms keep theirs).
// Every window of the system opens module windows through OpenChildForm and dialogs through
// OpenModalForm; neither opens anything once the application is terminating.

#include "core/values/Funcoes.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;

class T_fmPR : public QMainWindow {
    Q_OBJECT
public:
    explicit T_fmPR(QWidget *parent = nullptr);
    ~T_fmPR() override;

    // The main window while it exists.
    static T_fmPR *Instance();

    // Backups still running in their threads; closing waits until none is left. Empty: none.
    static inline std::function<int()> RunningBackups;
    // Whether Caps Lock and Num Lock are on (the platform layer installs it); empty: the
    // panels stay blank.
    static inline std::function<bool()> CapsLockOn;
    static inline std::function<bool()> NumLockOn;

    QMdiArea *mdiArea;
    QMenu *meArquivo;
    QAction *meArqSair;
    QMenu *meJanelas;
    QAction *meJanEmCascata, *meJanLadoALadoVerticalmente, *meJanLadoaLadoHorizontalmente,
        *meJanOrganizarIcones, *meJanProximaJanela, *meJanSep1, *meJanMinimizarTodas, *meJanFecharTodas;
    // The status panels 0 to 5: hint or banner, register line, free, "CAPS", "NUM", end.
    QLabel *sbPanels[6];
    QTimer *tmPrincipal;

    // Icon index of panel 0: 22 while a hint shows, 21 with the banner.
    int StatusIcon() const { return statusIcon_; }
    // The banner of panel 0 when no recent hint is to be shown.
    static QString Banner();

    // Shows the window of class F that is open already (restored, brought forward; Form is
    // left as it was) or creates one into Form: as a child of the document area, or modally
    // (then released) when a register form is asked for while another kind of child is
    // maximised. A creation that raises leaves Form empty. Register forms are the classes
    // deriving from T_fmDB.
    template <typename F> void OpenChildForm(F *&Form);
    // FuncoesForm::CreateModalForm, unless the application is terminating.
    template <typename F> static void OpenModalForm(F *&Form)
    {
        if (Funcoes::ApplicationTerminating()) return;
        FuncoesForm::CreateModalForm(Form);
    }
    static bool IsRegisterFormClass(const QMetaObject *meta);
    // As OpenChildForm, for a window known by its class name only (the window registry):
    // a window of that class already open is brought forward, else `create` makes one.
    QWidget *OpenChildByClass(const QString &className, const std::function<QWidget *()> &create);

    // The document windows, in creation order.
    QList<QWidget *> ChildForms() const;

    // One step of the status timer.
    void tmPrincipalTimer();
    // The window items follow the number of open children.
    virtual void ScreenActiveFormChange();

    // The first show places the window as it was last closed.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *openChild(const std::function<QWidget *()> &create, const std::function<bool(QWidget *)> &isOfClass,
                       bool registerForm, const std::function<void(QWidget *)> &setReference);
    void hintChanged(const QString &hint);
    void tile(bool stacked);
    void arrangeIcons();

    qint64 lastHint_ = -1;     // WaitWindows::Now() of the last hint, -1: none yet
    QString hint_;
    int statusIcon_ = 21;
    bool shown_ = false;
    bool placed_ = false;
};

template <typename F> void T_fmPR::OpenChildForm(F *&Form)
{
    openChild([this]() -> QWidget * { return new F(this); },
              [](QWidget *w) { return dynamic_cast<F *>(w) != nullptr; },
              IsRegisterFormClass(&F::staticMetaObject),
              [&Form](QWidget *w) { Form = static_cast<F *>(w); });
}
