#pragma once
// fmPRVendas: the main window of the sales editions. It adds to the main window base the
// menus, tool bars and actions that open every module window of the system, ties the cash
// actions to this computer's cash printer, writes the register line in the status bar,
// answers the station messages addressed to the main windows (reload a cache, close this cash
// session, authorise a payment, open the cash drawer) and remembers which module windows were
// open so that they reopen at the next start.
//
// Windows of later subsystems open by class name through the window registry (Janelas); an
// item whose window nobody registered stays hidden, and so does the action behind it. Rights
// come from the rights walk of the main window base: every item without the Tag 1 shows only
// when the user holds the option named like the item, and an action follows its menu item.
//
// Messages 201 (close this cash session), 1001 (authorise a payment) and 2024 (open the cash
// drawer) reach the window only through the station-message layer, never from outside this
// program, and each still checks that it names this session, this database or the exact
// parameters before anything is done.

#include "shell/fmPR.h"

#include <functional>

class QToolBar;
class QToolButton;

class T_fmPRVendas : public T_fmPR {
    Q_OBJECT
public:
    explicit T_fmPRVendas(QWidget *parent = nullptr);
    ~T_fmPRVendas() override;

    // The sales main window while it exists.
    static T_fmPRVendas *Instance();

    // How message 201 ends the program (tests replace it). Empty: the main window closes and
    // the application quits.
    static inline std::function<void()> EncerraAplicacao;

    // The window classes remembered between runs (keys of the window's section of the local
    // settings), in the order they reopen.
    static QStringList JanelasLembradas();

    // Station messages of class "T_fm" (set as the base's OnLocalMessage once logged in).
    void LocalMessage(const Funcoes::TStationMessage &message);
    // The private message 2024: opens the drawer of a fiscal cash printer when the parameters
    // are exactly 0x80000001 and 0x7FFFFFFF; returns 1 when it opened it, else 0.
    int CMAcionarGaveta(quint32 wParam, qint32 lParam);
    // Reopens the remembered windows (after the first show).
    void ReopenWindows();
    // The register line of status panel 1.
    static QString LinhaDoCaixa();

    // ---- Tool bars and actions
    QToolBar *toAtalhos, *toCaixa, *toPedidos;
    QToolButton *buTransferencia;
    QAction *acClientes, *acFornecedores, *acProdutos, *acContas, *acLancamentos, *acBaixa, *acPermuta,
        *acPosicaoDoCaixa, *acFechar, *acCreditos, *acDebitos, *acAcionarGaveta, *acEstoque, *acVendas, *acBalancos,
        *acCalculadora, *acEMail, *acTransferencias, *acAgenda;

    // ---- Menus and the items other code reaches
    QMenu *meTabelas, *meTabClientes, *meCadastros, *meMovimento, *meCadBaixaRapida, *meArqCaixa,
        *meMovCxaTransferencias, *meMovComandosFiscais, *meMovTEF, *meRelatorios, *meArqReplicacao, *meArqCobranca,
        *meRelClientes, *meRelVendas;
    QAction *meArqReplCriarReplica, *meTabGrupos, *meCadVendedores, *meCadContas, *meMovEstoque, *meCadClientes,
        *meCadFornecedores, *meCadProdutos, *meCadContratos, *meCadOcorrencias, *meAgenda, *meRelGerenciador,
        *meArqCxaSepIFTrocarBobina, *meMovIFLeituraX, *meMovIFMemoriaFiscal, *meMovIFReducaoZ;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The rights walk and the registry (the base's LoadMenu), then each action follows the
    // menu item that stands for it. The restaurant window runs it again after its own items.
    void CarregaMenu();
    // What the first show does once the base's show ran (the restaurant window adds to it).
    virtual void FormShow();

    // Menu-building helpers: an item opening a window by class name (rights, registry), a
    // command, a separator keeping its name, and a sub-menu.
    QAction *Janela(QMenu *menu, const char *name, const char *caption, const char *className, int tag = 0);
    QAction *Comando(QMenu *menu, const char *name, const char *caption, std::function<void()> run, int tag = 0);
    QAction *Separador(QMenu *menu, const char *name, QAction *acao = nullptr);
    QMenu *SubMenu(QMenu *parent, const char *name, const char *caption);
    // An item standing for an action: triggering it runs the action, rights on it decide the
    // action's state.
    QAction *ItemDaAcao(QMenu *menu, const char *name, QAction *acao, int tag = 0);

private:
    QAction *acao(const char *name, const char *caption, const QKeySequence &shortcut, std::function<void()> run);
    void buildActions();
    void buildToolBars();
    void buildMenus();
    void prepareShow();
    // The cash actions run only with a cash printer whose session is open.
    static bool caixaAberto();
    void reducaoZ();
    void perfilDesteComputador();
    void autorizaPagamento(const Funcoes::TStationMessage &message);

    bool firstShown_ = false;
};
