#pragma once
// fmPR: the main window every edition's main window derives from. A QMainWindow holding the
// document area (QMdiArea) where module windows open as children, the "Arquivo" and
// "Janelas" menus, and a six-panel status bar that a one-second timer keeps: the current
// hint (for 30 seconds after it appeared) or the product banner, and the keyboard locks.
// It opens maximised the first time and then as it was closed: its state, position and size
// are kept in the local settings (section "fmPR", key "Window", as the base forms keep theirs).
// Every window of the system opens module windows through OpenChildForm and dialogs through
// OpenModalForm; neither opens anything once the application is terminating.
//
// The menu: every item is named (objectName) as the rights know it, and the logged-in user's
// rights hide what he may not use (TDireitos::LoadMenu; items with the Tag 1 always stay).
// Items whose windows belong to other subsystems open them by class name through the window
// registry (Janelas) and stay hidden while nobody registered their class. "Procedimentos"
// (fichas, SQL console, structure synchronisation) is for the administrators' group only.
//
// Station messages reach the window through the station-message layer only (a receiver of
// class "T_fm"): message 50, a new message for this user posted in another session, makes
// the unread-message question come up three ticks of the status timer later. Lines of the
// workstation messenger's transport come in through msMensagensNewLine; a broadcast of
// another computer is delivered again to the receivers of its class in this program.

#include "core/config/FuncoesMensagens.h"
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

    // Starts the program again for log off: the executable and the folder it started in.
    // Empty: a detached process with no arguments, in that folder.
    static inline std::function<void(const QString &program, const QString &folder)> StartProgram;

    QMdiArea *mdiArea;
    // A sub-menu's action (QMenu::menuAction) carries the menu's objectName too.
    QMenu *meArquivo;
    QMenu *meArqSeguranca;
    QAction *meArqSegPermissoes, *meArqSegNovaSenha;
    QMenu *meArqSegAuditoria2;
    QAction *meArqSegAuditoria, *meArqSegAudConfiguracoes, *meArqSegConexoes;
    QAction *meArqMensagens, *meArqBackups, *meArqParametros, *meArqConGerais, *meArqConLocais;
    QMenu *meArqProcedimentos;
    QAction *meArqProcFichas, *meArqProSQL, *meArqProcSincronizar, *meArqProConfigs;
    QAction *meArqEfetuarLogoff, *meArqSair;
    QMenu *GerenciadordeRelatrios1;
    QAction *GerenciadordeRelatrios2;
    QMenu *meAjuda;
    QAction *meAjuSobre;
    QMenu *meJanelas;
    QAction *meJanEmCascata, *meJanLadoALadoVerticalmente, *meJanLadoaLadoHorizontalmente,
        *meJanOrganizarIcones, *meJanProximaJanela, *meJanSep1, *meJanMinimizarTodas, *meJanFecharTodas;
    // The user's name at the right end of the menu bar; choosing it logs off.
    QAction *meUsuario;

    // Called with every station message of class "T_fm" that reaches the window, after the
    // window's own handling; the editions set it.
    std::function<void(const Funcoes::TStationMessage &message)> OnLocalMessage;

    // The window class a menu item opens through the window registry (dynamic property
    // "Janela"). An empty class marks an item whose work an edition gives it: hidden until then.
    static void SetItemWindowClass(QAction *item, const QString &className);
    static QString ItemWindowClass(const QAction *item);
    // The icon of the data module's icon list an item shows (dynamic property "ImageIndex").
    static void SetImageIndex(QAction *item, int index);
    // The rights walk over the whole menu (when a user is logged in), then the items whose
    // window is not registered and the menus left with nothing to show are hidden, and
    // "Procedimentos" leaves the menu unless the user is an administrator. Without any visible
    // item the window shows no menu and no window list. The editions run it again once their
    // own items are in.
    void LoadMenu();

    // A line of the workstation messenger, as its transport received it from another station:
    // "BROADCAST=Computer=...;ClassName=...;Message=...;iParam=...;sParam=..." is delivered
    // to the receivers of ClassName in this program only (this window's included: the other
    // copies on this computer receive the line themselves), unless it came from this computer,
    // its message code is not above 0, or it is the drawer request 2024, which never comes
    // from the network. Other lines are not for it.
    void msMensagensNewLine(const QString &line);
    // The unread-message check: the user's unread messages, and when there are some the
    // question whether to see them now; yes opens the messages window.
    void SubMensagens();
    // Log off: the window closes (which ends this run) and the program starts again.
    void EfetuarLogoff();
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

    // One step of the status timer (the editions add their own work to it).
    virtual void tmPrincipalTimer();
    // Opens the report manager (T_fmRptManager, a child window of the window registry).
    void GerenciadordeRelatrios2Click();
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
    // The status panels: keyboard locks, and the hint or the banner.
    void refreshStatus();
    void buildMenu();
    void openItemWindow(QAction *item);
    void stationMessage(const Funcoes::TStationMessage &message);
    void tile(bool stacked);
    void arrangeIcons();

    qint64 lastHint_ = -1;     // WaitWindows::Now() of the last hint, -1: none yet
    QString hint_;
    int statusIcon_ = 21;
    bool shown_ = false;
    bool placed_ = false;
    // Ticks of the status timer since station message 50; the unread messages are looked at
    // when it reaches 3 (at start too).
    int unreadCheckTicks_ = 0;
};

template <typename F> void T_fmPR::OpenChildForm(F *&Form)
{
    openChild([this]() -> QWidget * { return new F(this); },
              [](QWidget *w) { return dynamic_cast<F *>(w) != nullptr; },
              IsRegisterFormClass(&F::staticMetaObject),
              [&Form](QWidget *w) { Form = static_cast<F *>(w); });
}
