/*
 * Builds and runs the sales edition's main window on top of T_fmPR: actions, tool bars, menus,
 * remembered windows and the answers to station messages. The constructor makes the actions first,
 * then the bars and menus that point to them, and CarregaMenu carries the user's rights from the
 * menu items back to the actions. The first showEvent with a logged-in user looks for the cash
 * printer before the window appears, then reopens windows and calls FormShow, which narrows the
 * enabled states by printer and cash session. Cash commands ask ImpressoraDoCaixa for the current
 * interface when they run instead of keeping a pointer. Menu items are tied to actions by the
 * "Acao" property, which CarregaMenu relies on.
 */
#include "shell/fmPRVendas.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "shell/Caixa.h"
#include "shell/DataBaseForm.h"
#include "shell/Financas.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"
#include "shell/T_dm.h"
#include "shell/dmVendas.h"
#include "shell/fmDB.h"
#include "shell/fmSplash.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

// A QPointer turns null by itself when the window is destroyed, so Instance() gives null instead
// of a dangling pointer and the destructor has nothing to clear. A second window of this class
// would take the first one's place here.
QPointer<T_fmPRVendas> g_vendas;

// The action a menu item stands for (dynamic property of the item).
const char *const AcaoProperty = "Acao";

// Message codes the sales main window answers.
constexpr qint32 MsgReload = 100;
// iParam holds the session number to close and Text the database path; both must match this
// station's own before anything is closed.
constexpr qint32 MsgFechaSessao = 201;
// iParam holds the code of the account to authorise and Text the database path it belongs to.
constexpr qint32 MsgAutorizaPagamento = 1001;
constexpr qint32 MsgAcionaGaveta = 2024;
// The only parameters with which message 2024 opens the drawer.
constexpr quint32 GavetaWParam = 0x80000001u;
// Compared with the message's Extra, while GavetaWParam is compared with its iParam; both must
// match exactly.
constexpr qint32 GavetaLParam = 0x7FFFFFFF;

// The remembered windows, in the order they reopen.
const char *const Lembradas[] = {"T_fmDLEdicaoDeContas_VW", "T_grContratos", "T_grOcorrencias",
                                 "T_fmCNFavorecidosClientes_DL", "T_fmCNFavorecidosFornecedores", "T_fmAgenda",
                                 "T_fmDSPreVendas", "T_fmDSMovimento_E"};

// Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123".
QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Whether the logged-in user may use an item (always, before any login).
bool permitido(const QAction *item)
{
    // With nobody logged in, or a session without a user code, everything is permitted, so the
    // menus can be built before any rights exist.
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    if (!s.Logado || s.CodigoDoUsuario.isEmpty()) return true;
    // The tests run from cheapest to dearest and stop at the first that holds: tag 1 opens the
    // item to every user, then the administrator hook, which may be unset and so is tested before
    // the call, then the right stored under the item's object name. Renaming an item therefore
    // changes which right it asks for.
    return FuncoesForm::Tag(item) == 1 || (fm::UserIsAdministrator && fm::UserIsAdministrator())
           || TDireitos::UserAccess(item->objectName());
}

} // namespace

T_fmPRVendas *T_fmPRVendas::Instance() { return g_vendas; }

// The position of each class matters: ReopenWindows pairs this list by index with its own table of
// what to click.
QStringList T_fmPRVendas::JanelasLembradas()
{
    QStringList l;
    for (const char *c : Lembradas) l << QString::fromLatin1(c);
    return l;
}

T_fmPRVendas::T_fmPRVendas(QWidget *parent) : T_fmPR(parent)
{
    setObjectName(QStringLiteral("fmPRVendas"));
    g_vendas = this;
    // The order of these four calls is fixed. The bars and menus dereference the actions,
    // buildMenus hangs the transfers menu on the button that buildToolBars creates, and
    // CarregaMenu walks the finished menus.
    buildActions();
    buildToolBars();
    buildMenus();
    CarregaMenu();
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    if (s.Logado) {
        // Station messages reach LocalMessage only if a user was already logged in when the window
        // was built.
        OnLocalMessage = [this](const Funcoes::TStationMessage &m) { LocalMessage(m); };
        // The site's word for the sellers, and the customers' groups only where their table is.
        try {
            meCadVendedores->setText(Funcoes::Nomenclatura2(QStringLiteral("Vendedores")));
            // Done after CarregaMenu, because the rights walk enables the items it shows and would
            // undo this. If the line above throws, this check is skipped too and the item keeps
            // the state its rights gave it.
            if (!DataBase::TableExists(QStringLiteral("Grupos"))) meTabGrupos->setEnabled(false);
        } catch (const Exception &) {
            // no connection: the design's texts stay
        }
    }
}

T_fmPRVendas::~T_fmPRVendas() = default;

// ---------------------------------------------------------------------------------------------
// Building

QAction *T_fmPRVendas::acao(const char *name, const char *caption, const QKeySequence &shortcut, std::function<void()> run)
{
    auto *a = new QAction(u8(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    // This also puts the action in the window's actions() list, which CarregaMenu goes through to
    // set the enabled states. An action left out of that list would miss both the rights and the
    // test for a registered window.
    addAction(a);   // its short-cut works wherever the focus is in the window
    // The check happens at each trigger, so a short-cut or click that arrives while the program is
    // shutting down is dropped instead of opening a window.
    fm::Handle(a, &QAction::triggered, this, [run = std::move(run)] {
        if (!Funcoes::ApplicationTerminating()) run();
    });
    return a;
}

// False both when this computer has no cash interface and when there is one without an open
// session, so callers need no separate null test.
bool T_fmPRVendas::caixaAberto()
{
    TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual();
    return p && p->CaixaAberto();
}

void T_fmPRVendas::buildActions()
{
    // The class name is copied into a QString held by the returned function, so the function does
    // not depend on the lifetime of the pointer passed in.
    auto abre = [](const char *classe) {
        return [c = QString::fromLatin1(classe)] { Janelas::Abre(c); };
    };
    // With a cash printer only / with an open cash session only.
    auto comImpressora = [](std::function<void()> f) {
        // The printer is looked up at the moment of the click, not when the action is built: the
        // actions are made in the constructor, long before prepareShow searches for a printer, and
        // the printer may be released later.
        return [f = std::move(f)] {
            if (ImpressoraDoCaixa::Atual()) f();
        };
    };
    auto comCaixa = [](std::function<void(TInterfaceDoCaixa *)> f) {
        return [f = std::move(f)] {
            // The second lookup needs no null test, since caixaAberto has just found the same
            // interface. This guard also covers a session that closes after FormShow has set the
            // enabled states.
            if (caixaAberto()) f(ImpressoraDoCaixa::Atual());
        };
    };
    // Returns the action it was given so that it can wrap acao() in one expression. The class
    // stored here is what ItemDaAcao later copies to the menu item.
    auto classe = [](QAction *a, const char *c) {
        SetItemWindowClass(a, QString::fromLatin1(c));
        return a;
    };
    acClientes = classe(acao("acClientes", "Clientes", {}, abre("T_fmCNFavorecidosClientes_DL")), "T_fmCNFavorecidosClientes_DL");
    acFornecedores = classe(acao("acFornecedores", "Fornecedores", {}, abre("T_fmCNFavorecidosFornecedores")),
                            "T_fmCNFavorecidosFornecedores");
    acProdutos = classe(acao("acProdutos", "Produtos e Serviços", {}, abre("T_fmCNProdutos")), "T_fmCNProdutos");
    acContas = classe(acao("acContas", "Contas", {}, abre("T_fmDLEdicaoDeContas_VW")), "T_fmDLEdicaoDeContas_VW");
    acLancamentos = acao("acLancamentos", "Lançamentos no Caixa", QKeySequence(Qt::CTRL | Qt::Key_F7),
                         comCaixa([](TInterfaceDoCaixa *p) { p->Lancamentos(); }));
    acBaixa = acao("acBaixa", "Baixa", QKeySequence(Qt::Key_F7), comCaixa([](TInterfaceDoCaixa *p) { p->Pagamento(); }));
    acPermuta = acao("acPermuta", "Permuta/Empréstimo", QKeySequence(Qt::CTRL | Qt::Key_U),
                     comCaixa([](TInterfaceDoCaixa *p) { p->Permuta(); }));
    acPosicaoDoCaixa = acao("acPosicaoDoCaixa", "Posição do Caixa", QKeySequence(Qt::SHIFT | Qt::Key_F8),
                            comCaixa([](TInterfaceDoCaixa *p) { p->PosicaoDoCaixa(); }));
    acFechar = acao("acFechar", "Fechar o Caixa", QKeySequence(Qt::CTRL | Qt::Key_F8),
                    comCaixa([](TInterfaceDoCaixa *p) { p->FechaOCaixa(true); }));
    // Credits and debits share one service and differ by the sign, 1 or -1. The cash interface is
    // not used in the body, but going through comCaixa still demands an open session.
    acCreditos = acao("acCreditos", "Créditos (suprimento)", {},
                      comCaixa([](TInterfaceDoCaixa *) { Financas::Servicos().TransferirValores(1); }));
    acDebitos = acao("acDebitos", "Débitos (sangria)", {},
                     comCaixa([](TInterfaceDoCaixa *) { Financas::Servicos().TransferirValores(-1); }));
    acAcionarGaveta = acao("acAcionarGaveta", "Acionar gaveta", QKeySequence(Qt::CTRL | Qt::Key_G),
                           comCaixa([](TInterfaceDoCaixa *p) {
                               // The authorisation leaves its audit row: who opened the drawer and why.
                               if (fmDLSenha::SabeDaSenha(QStringLiteral("."), QStringLiteral("Acionar Gaveta"), {},
                                                          QStringLiteral("meMovCxaAcionarGaveta")))
                                   p->AbreGaveta(false);
                           }));
    acEstoque = classe(acao("acEstoque", "Estoque", QKeySequence(Qt::Key_F5), comImpressora(abre("T_fmDSMovimento_E"))),
                       "T_fmDSMovimento_E");
    acVendas = classe(acao("acVendas", "Vendas", QKeySequence(Qt::Key_F6), comImpressora(abre("T_fmDSPreVendas"))),
                      "T_fmDSPreVendas");
    acBalancos = classe(acao("acBalancos", "Balanços", {}, comImpressora(abre("T_fmDSLIBalancos"))), "T_fmDSLIBalancos");
    acCalculadora = classe(acao("acCalculadora", "Calculadora", QKeySequence(Qt::SHIFT | Qt::Key_F12), abre("T_fmCalculadora")),
                           "T_fmCalculadora");
    acEMail = classe(acao("acEMail", "E-Mail", QKeySequence(Qt::CTRL | Qt::Key_E), abre("T_fmDLEMail")), "T_fmDLEMail");
    // Runs nothing itself. It stands for the transfers submenu: CarregaMenu gives it that menu's
    // rights, FormShow turns it off when neither credits nor debits can run, and buTransferencia
    // copies the result.
    acTransferencias = acao("acTransferencias", "Transferências", {}, [] {});
    // Ctrl+G belongs to the drawer, which comes first.
    acAgenda = classe(acao("acAgenda", "Agenda", {}, abre("T_fmAgenda")), "T_fmAgenda");

    SetImageIndex(acClientes, 35);
    SetImageIndex(acFornecedores, 37);
    SetImageIndex(acProdutos, 39);
    SetImageIndex(acContas, 52);
    SetImageIndex(acPosicaoDoCaixa, 58);
    SetImageIndex(acLancamentos, 59);
    SetImageIndex(acCalculadora, 17);
    SetImageIndex(acBaixa, 63);
    SetImageIndex(acFechar, 61);
    SetImageIndex(acEstoque, 67);
    SetImageIndex(acVendas, 68);
}

void T_fmPRVendas::buildToolBars()
{
    // The window owns each bar, and bars line up along the top in the order they are made:
    // Atalhos, Caixa, Pedidos.
    auto barra = [this](const char *name, const QString &title) {
        auto *t = new QToolBar(title, this);
        t->setObjectName(QString::fromLatin1(name));
        t->setMovable(false);
        // The icons are plain tiles, so every button also reads its caption.
        t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        addToolBar(Qt::TopToolBarArea, t);
        return t;
    };
    auto botao = [](QToolBar *t, const char *name, QAction *a) {
        t->addAction(a);
        // QToolBar creates the button for an action by itself, so the button has to be asked for
        // afterwards to receive its own name. The name belongs to the button, while the action
        // keeps the one acao() gave it.
        if (QWidget *w = t->widgetForAction(a)) w->setObjectName(QString::fromLatin1(name));
    };
    toAtalhos = barra("toAtalhos", u8("Atalhos"));
    botao(toAtalhos, "buConsultaClientes", acClientes);
    botao(toAtalhos, "buClientes", acFornecedores);
    botao(toAtalhos, "buProdutos", acProdutos);
    botao(toAtalhos, "buContas", acContas);
    botao(toAtalhos, "buCalculadora", acCalculadora);
    botao(toAtalhos, "buEMail", acEMail);
    toCaixa = barra("toCaixa", u8("Caixa"));
    botao(toCaixa, "buLancamentos", acLancamentos);
    botao(toCaixa, "buBaixa", acBaixa);
    botao(toCaixa, "buPosicaoDoCaixa", acPosicaoDoCaixa);
    // Made by hand because it opens a menu instead of running an action. The menu does not exist
    // yet; buildMenus attaches it once the transfers submenu is built. Having no action behind it,
    // the button gets its enabled state explicitly in FormShow.
    buTransferencia = new QToolButton(toCaixa);
    buTransferencia->setObjectName(QStringLiteral("buTransferencia"));
    buTransferencia->setPopupMode(QToolButton::InstantPopup);
    buTransferencia->setIcon(QIcon(dmVendas::IconeDefault(60)));
    buTransferencia->setToolTip(u8("Transferências"));
    buTransferencia->setText(u8("Transferências"));
    buTransferencia->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toCaixa->addWidget(buTransferencia);
    botao(toCaixa, "buFecharOCaixa", acFechar);
    toPedidos = barra("toPedidos", u8("Pedidos"));
    botao(toPedidos, "buAgenda", acAgenda);
    botao(toPedidos, "buEstoque", acEstoque);
    botao(toPedidos, "buVendas", acVendas);
}

QMenu *T_fmPRVendas::SubMenu(QMenu *parent, const char *name, const char *caption)
{
    // With no parent the menu is created for the menu bar; otherwise the parent menu makes it.
    QMenu *m = parent ? parent->addMenu(u8(caption)) : new QMenu(u8(caption), this);
    m->setObjectName(QString::fromLatin1(name));
    // The menu's own action carries the same name, because rights and findChild<QAction *> work on
    // actions and would not find the QMenu.
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    // Inserting before a fixed base menu keeps the order of creation: Tabelas, Cadastros,
    // Ferramentas, Caixa, Relatórios, and then GerenciadordeRelatrios1.
    if (!parent) menuBar()->insertMenu(GerenciadordeRelatrios1->menuAction(), m);
    return m;
}

QAction *T_fmPRVendas::Janela(QMenu *menu, const char *name, const char *caption, const char *className, int tag)
{
    QAction *a = menu->addAction(u8(caption));
    a->setObjectName(QString::fromLatin1(name));
    // Tag 0 means no tag is set. Tag 1 makes permitido accept the item for every user.
    if (tag) FuncoesForm::SetTag(a, tag);
    SetItemWindowClass(a, QString::fromLatin1(className));
    // The class is read from the item at each click, not captured here, so a later
    // SetItemWindowClass on the same item changes what it opens.
    fm::Handle(a, &QAction::triggered, this, [a] {
        if (!Funcoes::ApplicationTerminating()) Janelas::Abre(ItemWindowClass(a));
    });
    return a;
}

// For items that run code instead of opening a registered window. They carry neither a window
// class nor an "Acao" link, so CarregaMenu's second and third passes leave them as LoadMenu set
// them.
QAction *T_fmPRVendas::Comando(QMenu *menu, const char *name, const char *caption, std::function<void()> run, int tag)
{
    QAction *a = menu->addAction(u8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (tag) FuncoesForm::SetTag(a, tag);
    fm::Handle(a, &QAction::triggered, this, [run = std::move(run)] {
        if (!Funcoes::ApplicationTerminating()) run();
    });
    return a;
}

QAction *T_fmPRVendas::Separador(QMenu *menu, const char *name, QAction *acao)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    // Without an action this is just a named line in the menu. With one, as for meAgenda, the line
    // still lends its name to the rights check in CarregaMenu, and the action follows the answer.
    if (acao) {
        a->setProperty(AcaoProperty, QVariant::fromValue<QObject *>(acao));
        // Choosing it in code (reopening a window) runs its action.
        fm::Handle(a, &QAction::triggered, this, [acao] { acao->trigger(); });
    }
    return a;
}

QAction *T_fmPRVendas::ItemDaAcao(QMenu *menu, const char *name, QAction *acao, int tag)
{
    // The caption is copied once and not followed afterwards, so buildMenus may rename the item
    // freely: meCadContas reads "Financeiro" while its action stays "Contas".
    QAction *a = menu->addAction(acao->text());
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(acao->shortcut());
    a->setShortcutContext(Qt::WidgetShortcut);   // the action's own short-cut does the work
    // Icons are copied only at this point; segue below does not carry later changes of icon.
    if (!acao->icon().isNull()) a->setIcon(acao->icon());
    if (tag) FuncoesForm::SetTag(a, tag);
    a->setProperty(AcaoProperty, QVariant::fromValue<QObject *>(acao));
    if (const QString c = ItemWindowClass(acao); !c.isEmpty()) SetItemWindowClass(a, c);
    fm::Handle(a, &QAction::triggered, this, [acao] { acao->trigger(); });
    // Grey on the tool bar, grey in the menu: an item whose action cannot run now (no open
    // cash session, no cash printer) is never offered as if it could, and tells why as the
    // action does.
    const auto segue = [a, acao] {
        a->setEnabled(acao->isEnabled());
        a->setStatusTip(acao->statusTip());
    };
    // The changed signal reports only later changes, so the present state has to be copied once by
    // hand.
    segue();
    // The item is the receiver, so the connection ends when the item is destroyed and segue never
    // touches a dead one. FormShow depends on this link: it changes the actions alone and the
    // menus follow.
    connect(acao, &QAction::changed, a, segue);
    return a;
}

// Needs the base's own items, the actions and buTransferencia to exist already. Object names given
// here are keys for rights, for findChild in FormShow and for CarregaMenu, so they must stay
// stable even when a caption changes.
void T_fmPRVendas::buildMenus()
{
    // ---- Arquivo: the edition's captions and windows for the base's items.
    meArqSegPermissoes->setText(u8("Responsabilidades"));
    meArqSegNovaSenha->setText(u8("Mudar senha"));
    SetItemWindowClass(meArqSegAudConfiguracoes, QStringLiteral("T_fmDLAuditoriaConfiguracoes"));
    // Plain lines: a separator that keeps its caption is drawn as a section heading.
    for (QAction *a : {meArqSegConexoes, meArqBackups, meArqMensagens}) {
        a->setText(QString());
        a->setSeparator(true);
    }
    SetItemWindowClass(meArqParametros, QStringLiteral("T_fmPAVendas"));
    SetItemWindowClass(meArqConGerais, QStringLiteral("T_fmDLConfiguracoesVendas"));
    meArqConLocais->setText(u8("Perfil deste Computador"));
    // "Perfil deste Computador" opens this computer's row of the computers' register.
    SetItemWindowClass(meArqConLocais, QStringLiteral("T_fmDBComputadores"));
    // Drops the handler already connected from this item to the window; without this one click
    // would run both that handler and the one below.
    disconnect(meArqConLocais, &QAction::triggered, this, nullptr);
    fm::Handle(meArqConLocais, &QAction::triggered, this, [this] {
        if (!Funcoes::ApplicationTerminating()) perfilDesteComputador();
    });
    {
        // Above log off: the e-mail separator and the replication menu.
        auto *email = new QAction(this);
        email->setSeparator(true);
        email->setObjectName(QStringLiteral("meEnviarEmail"));
        email->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
        // The line carries the e-mail action's link, so CarregaMenu lets the right stored under
        // meEnviarEmail decide whether acEMail is enabled, although nothing clickable is shown
        // here.
        email->setProperty(AcaoProperty, QVariant::fromValue<QObject *>(acEMail));
        fm::Handle(email, &QAction::triggered, this, [this] { acEMail->trigger(); });
        meArquivo->insertAction(meArqEfetuarLogoff, email);
        // Not made with SubMenu, which without a parent would put the menu on the menu bar; this
        // one goes inside Arquivo, at a chosen place.
        meArqReplicacao = new QMenu(u8("Replicação"), this);
        meArqReplicacao->setObjectName(QStringLiteral("meArqReplicacao"));
        meArqReplicacao->menuAction()->setObjectName(QStringLiteral("meArqReplicacao"));
        Janela(meArqReplicacao, "meArqRepExportar", "E&xportar", "T_dlReplica_Exportar");
        Janela(meArqReplicacao, "meArqRepImportar", "I&mportar", "T_dlReplica_Importar");
        // Kept in a member because FormShow takes this item out of the menu where Local_Matriz()
        // is false.
        meArqReplCriarReplica = Janela(meArqReplicacao, "meArqReplCriarReplica", "Criar réplica", "T_dlReplica_Criar");
        // Each insertion lands directly above log off, so the calls read from top to bottom: the
        // e-mail line, the replication menu, a separator, then log off.
        meArquivo->insertMenu(meArqEfetuarLogoff, meArqReplicacao);
        meArquivo->insertSeparator(meArqEfetuarLogoff);
    }
    Janela(meArqProcedimentos, "meArqProAmbientes", "Ambientes", "T_dlAtivarAmbientes");

    // ---- Tabelas
    meTabelas = SubMenu(nullptr, "meTabelas", "&Tabelas");
    SetImageIndex(Janela(meTabelas, "meTabUnidades", "Unidades", "T_fmDBUnidades"), 25);
    SetImageIndex(Janela(meTabelas, "meTabSetores", "Setores", "T_fmDBSetores"), 46);
    SetImageIndex(Janela(meTabelas, "meTabComputadores", "Computadores", "T_fmDBComputadores"), 70);
    Janela(meTabelas, "meTabImpressoras", "Impressoras", "T_dbImpressoras");
    SetImageIndex(Janela(meTabelas, "meTabCategorias", "Categorias", "T_fmDBCategorias"), 45);
    meTabClientes = SubMenu(meTabelas, "meTabClientes", "Clientes");
    SetImageIndex(Janela(meTabClientes, "meTabAgentesCobradores", "Agentes cobradores", "T_fmDBAgentesCobradores"), 49);
    SetImageIndex(Janela(meTabClientes, "meTabTiposDeCliente", "Tipos de cliente", "T_fmDBTiposDeCliente"), 48);
    SetImageIndex(Janela(meTabClientes, "meTabConvenios", "Convênios", "T_fmDBConvenios"), 51);
    // Kept in a member because the constructor disables it where the Grupos table does not exist.
    meTabGrupos = Janela(meTabClientes, "meTabGrupos", "Grupos de clientes", "T_fmDBGrupos");
    SetImageIndex(meTabGrupos, 50);
    SetImageIndex(Janela(meTabelas, "meTabHistoricos", "Históricos", "T_fmDBHistoricos"), 26);
    Janela(meTabelas, "meTabCentrosDeResultado", "Centros de Resultado", "T_fmDBCentrosDeResultado");
    SetImageIndex(Janela(meTabelas, "meTabFormasDePagamento", "Formas de Pagamento", "T_fmDBFormasDePagamento"), 40);
    SetImageIndex(Janela(meTabelas, "meTabContasCorrentes", "Contas Correntes", "T_fmDBContasCorrentes"), 42);
    SetImageIndex(Janela(meTabelas, "meTabBancos", "Bancos", "T_fmDBBancos"), 43);
    SetImageIndex(Janela(meTabelas, "meTabPlanosDePagamento", "Planos de Pagamento", "T_fmDBPlanosDePagamento"), 41);
    SetImageIndex(Janela(meTabelas, "meCadCEPs", "CEPs", "T_fmDBCEPs"), 53);
    Janela(meTabelas, "meTiposDeOcorrencia", "Tipos de Ocorrência", "T_fmDBTiposDeOcorrencia");
    Separador(meTabelas, "meTabFeriados");

    // ---- Cadastros
    meCadastros = SubMenu(nullptr, "meCadastros", "&Cadastros");
    meCadClientes = ItemDaAcao(meCadastros, "meCadClientes", acClientes, 2);
    meCadFornecedores = ItemDaAcao(meCadastros, "meCadFornecedores", acFornecedores, 2);
    meCadFornecedores->setText(u8("Fornecedores e Funcionários"));
    meCadProdutos = ItemDaAcao(meCadastros, "meCadProdutos", acProdutos, 2);
    SetImageIndex(meCadClientes, 35);
    SetImageIndex(meCadFornecedores, 37);
    SetImageIndex(meCadProdutos, 39);
    meCadVendedores = Janela(meCadastros, "meCadVendedores", "Vendedores", "T_fmCNFavorecidosVendedores");
    Janela(meCadastros, "meCadPrevisoesorcamentarias", "Previsões Orçamentárias", "T_fmDBPrevisoesOrcamentarias");
    meCadContratos = Janela(meCadastros, "meCadContratos", "Contratos", "T_grContratos");
    meCadOcorrencias = Janela(meCadastros, "meCadOcorrencias", "Ocorrências", "T_grOcorrencias");

    // ---- Ferramentas
    meMovimento = SubMenu(nullptr, "meMovimento", "&Ferramentas");
    meCadContas = ItemDaAcao(meMovimento, "meCadContas", acContas);
    meCadContas->setText(u8("Financeiro"));
    meMovEstoque = ItemDaAcao(meMovimento, "meMovEstoque", acEstoque);
    meMovEstoque->setText(u8("Estoque"));
    SetImageIndex(meMovEstoque, 67);
    Janela(meMovimento, "meRelFluxoDeCaixa", "Fluxo de Caixa", "T_fmDLFluxoDeCaixa");
    Janela(meMovimento, "meMovTransferirCheques", "Transferir cheques", "T_fmDLTransferencia_CH");
    meCadBaixaRapida = SubMenu(meMovimento, "meCadBaixaRapida", "Baixa Rápida");
    Janela(meCadBaixaRapida, "meCadBaiCheques", "Cheques", "T_fmDLBaixaCH");
    Janela(meCadBaixaRapida, "meCadBaiCartoes", "Cartões", "T_fmDLBaixaCC");
    Separador(meCadBaixaRapida, "meCadBaixaBloquete");
    Janela(meMovimento, "meArqReajusteDePrecos", "Reajuste de Preços", "T_fmDLReajusteDePrecos");
    Janela(meMovimento, "meArqCaiConsultaProdutos", "Consulta Produtos", "T_fmDLConsultaProdutos")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    ItemDaAcao(meMovimento, "meCadBalancos", acBalancos);
    Janela(meMovimento, "meEncerrarPeriodo", "Encerrar período", "T_fmDLEncerrarPeriodo");
    Janela(meMovimento, "meResumoFinanceiro", "Resumo Financeiro", "T_fmResumoFinanceiro");
    meAgenda = Separador(meMovimento, "meAgenda", acAgenda);
    meArqCobranca = SubMenu(meMovimento, "meArqCobranca", "Cobrança");
    Janela(meArqCobranca, "meArqCobGerarContas", "Gerar Contas", "T_dlGerarContas");
    Janela(meArqCobranca, "meArqCobEnviar", "Enviar", "T_fmDLCobrancaEnvio");
    Janela(meArqCobranca, "meArqCobRecebimento", "Recebimento", "T_fmDLCobrancaRecebimento2");
    Janela(meArqCobranca, "meArqCobBaixaPorLinha", "Baixa por linha digitável", "T_fmDLBaixaDeBoletos2");

    // ---- Caixa
    meArqCaixa = SubMenu(nullptr, "meArqCaixa", "Cai&xa");
    // The temporary byte array lives until the end of this statement, and Janela copies the name
    // into a QString before returning, so the pointer does not outlast its data.
    Janela(meArqCaixa, "meMovCaiSessoes", "Sessões", Caixa::ClasseSessoes.toLatin1().constData());
    ItemDaAcao(meArqCaixa, "meArqCxaPosicaoDoCaixa", acPosicaoDoCaixa);
    ItemDaAcao(meArqCaixa, "meArqCxaLancamentos", acLancamentos);
    ItemDaAcao(meArqCaixa, "meArqCxaFecharOCaixa", acFechar);
    ItemDaAcao(meArqCaixa, "meArqCxaBaixa", acBaixa);
    ItemDaAcao(meArqCaixa, "meArqCxaPermuta", acPermuta);
    meMovCxaTransferencias = SubMenu(meArqCaixa, "meMovCxaTransferencias", "Transferências");
    // A submenu can stand for an action too: when the rights hide this menu, CarregaMenu disables
    // acTransferencias.
    meMovCxaTransferencias->menuAction()->setProperty(AcaoProperty, QVariant::fromValue<QObject *>(acTransferencias));
    ItemDaAcao(meMovCxaTransferencias, "meMovCaiTraSuprimento", acCreditos);
    ItemDaAcao(meMovCxaTransferencias, "meMovCaiTraSangria", acDebitos);
    // The tool button and the Caixa menu share this one QMenu, so what is enabled or hidden in one
    // is the same in the other.
    buTransferencia->setMenu(meMovCxaTransferencias);
    Separador(meArqCaixa, "meMovCxaAcionarGaveta", acAcionarGaveta);
    meMovComandosFiscais = SubMenu(meArqCaixa, "meMovComandosFiscais", "Comandos fiscais");
    // Turns a method of the cash interface into a menu command. The interface is fetched at the
    // click and nothing happens when there is none; whether the printer is fiscal is not asked
    // here, since FormShow disables the whole submenu when it is not.
    auto fiscal = [](void (TInterfaceDoCaixa::*f)()) {
        return [f] {
            if (TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual()) (p->*f)();
        };
    };
    meArqCxaSepIFTrocarBobina = Comando(meMovComandosFiscais, "meArqCxaSepIFTrocarBobina", "Trocar bobina",
                                        fiscal(&TInterfaceDoCaixa::TrocaBobina));
    meMovIFLeituraX = Comando(meMovComandosFiscais, "meMovIFLeituraX", "Leitura X", fiscal(&TInterfaceDoCaixa::LeituraX));
    meMovIFMemoriaFiscal = Comando(meMovComandosFiscais, "meMovIFMemoriaFiscal", "Memória Fiscal",
                                   fiscal(&TInterfaceDoCaixa::LeituraMemoriaFiscal));
    meMovIFReducaoZ = Comando(meMovComandosFiscais, "meMovIFReducaoZ", "Redução Z", [this] { reducaoZ(); });
    meMovTEF = SubMenu(meArqCaixa, "meMovTEF", "TEF");
    Comando(meMovTEF, "meMovTEFCartoes", "Cartões Redecard/Visa/Amex", [] { Caixa::TEF_Administrativo(1); });
    Comando(meMovTEF, "meMovTEFHiperTEF", "Hipercard", [] { Caixa::TEF_Administrativo(2); });
    Comando(meMovTEF, "meMovTEFTECBAN", "TECBAN", [] { Caixa::TEF_Administrativo(2); });
    Comando(meMovTEF, "meMovTEFCancelamento", "Cancelamento CNC", [] { Caixa::TEF_CancelamentoManual(); });

    // ---- Relatórios
    meRelatorios = SubMenu(nullptr, "meRelatorios", "&Relatórios");
    // The manager filters the reports by the user's groups itself.
    meRelGerenciador = Janela(meRelatorios, "meRelGerenciador", "Gerenciador de relatórios", "T_fmRptManager", 1);
    // As with meArqConLocais, the handler Janela has just connected must go first, or a click
    // would open the window twice over by two routes.
    disconnect(meRelGerenciador, &QAction::triggered, this, nullptr);
    fm::Handle(meRelGerenciador, &QAction::triggered, this, [this] { GerenciadordeRelatrios2Click(); });
    Janela(meRelatorios, "meRelContas", "Contas", "T_diContas");
    Janela(meRelatorios, "meRelCliReceitas", "Receitas", "T_fmDIReceitas");
    Janela(meRelatorios, "meRelContaCorrente", "Conta Corrente", "T_fmDIContaCorrente");
    Janela(meRelatorios, "meRelCobrancas", "Cobranças", "T_fmDICobrancas");
    QMenu *cheques = SubMenu(meRelatorios, "meRelCheques", "Cheques");
    Janela(cheques, "meRelCheCheques", "Emitidos/Recebidos", "T_fmDICheques");
    Janela(cheques, "meRelCheCopiasDeCheque", "Cópias de Cheque", "T_fmDICopiasDeCheques");
    Janela(meRelatorios, "meRelLancamentos", "Lançamentos", "T_fmDILancamentos");
    Janela(meRelatorios, "meRelOcorrencias", "Ocorrências", "T_fmDIOcorrencias");
    meRelClientes = SubMenu(meRelatorios, "meRelClientes", "Clientes");
    Janela(meRelClientes, "meRelClieCadastro", "Cadastro", "T_fmDIClientes");
    Janela(meRelClientes, "meRelCliEtiquetas", "Etiquetas", "T_fmDIClientesEtiquetas");
    QMenu *planilhas = SubMenu(meRelatorios, "meRelPlanilhas", "Planilhas e Documentos");
    Janela(planilhas, "meRelPlanOrcamentaria", "Orçamentária", "T_fmDLPlanilhaOrcamentaria");
    Janela(meRelatorios, "meRelDemonstrativos", "Demonstrativos", "T_fmDBDemonstrativos");
    Janela(meRelatorios, "meRelPosicaoDoCaixa", "Posição do Caixa", Caixa::ClassePosicaoDoCaixa.toLatin1().constData());
    QMenu *compras = SubMenu(meRelatorios, "meRelCompras", "Compras");
    Janela(compras, "meComCurvaABC", "Curva ABC", "T_fmDICurvaABC_Compras");
    Janela(compras, "meRelComCMV", "CMV (Custo da mercadoria vendida)", "T_fmDICMV");
    Janela(compras, "meComVariacaoDePrecos", "Variação de Preços", "T_fmDIVariacaoDePrecos");
    meRelVendas = SubMenu(meRelatorios, "meRelVendas", "Vendas");
    Janela(meRelVendas, "meRelFatGraficos", "Gráficos", "T_fmDTFaturamento");
    Janela(meRelVendas, "meRelVenAnaliseDasVendas", "Análise das vendas", "T_fmDLAnaliseDeVendas");
    Janela(meRelVendas, "meRelFatCurvaABC", "Curva ABC", "T_fmDICurvaABC_Vendas");
    Janela(meRelVendas, "meRelFatDiario", "Faturamento Diário", "T_fmDIFaturamento");
    Janela(meRelVendas, "meRelVenComissoes", "Comissões", "T_fmDIComissoes");
    QMenu *estoque = SubMenu(meRelatorios, "meRelEstoque", "Estoque");
    Janela(estoque, "meRelEstInventario", "Inventário", "T_fmDIInventario");
    Janela(estoque, "meRelEstBalancete", "Balancete", "T_fmDIBalancete");
    Janela(estoque, "meRelEstExtrato", "Extrato", "T_fmDIExtrato");
    Janela(estoque, "meRelTransferencias", "Transferências", "T_fmDITransferencias");
    Janela(estoque, "meRelMovimento", "Movimentação dos Produtos", "T_fmDIMovimento");
    Janela(estoque, "meRelEstSugestao", "Sugestão de compras", "T_fmDISugestaoDeCompras");
    QMenu *produtos = SubMenu(meRelatorios, "meRelProdutos", "Produtos");
    Janela(produtos, "meRelProCadastro", "Cadastro", "T_fmDIProdutos");
    Janela(produtos, "meRelProEtiquetas", "&Etiquetas", "T_fmDIProdutosEtiquetas");
    Janela(produtos, "meRelProTabelaDePrecos", "Tabela de Preços", "T_fmDITabelaDePrecos");
}

// Works in three passes: LoadMenu applies the rights to the menu items, walk derives from the
// items which actions are usable, and sync gives the items back the final state of their actions.
// The action states are computed afresh here, so FormShow's cash conditions must be applied after
// it, not before.
void T_fmPRVendas::CarregaMenu()
{
    LoadMenu();
    // The TECBAN network is not offered.
    if (QAction *tecban = findChild<QAction *>(QStringLiteral("meMovTEFTECBAN"))) tecban->setEnabled(false);
    // Each action follows the items that stand for it: usable when one of them is (a
    // separator standing for an action asks the rights directly), and never while its window
    // is not in the registry.
    QHash<QObject *, bool> usavel;
    // A std::function because the lambda calls itself for submenus. After going into a submenu it
    // still examines the submenu's own entry, since that entry may carry an action, as the
    // transfers menu does.
    const std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &list) {
        for (QAction *a : list) {
            if (QMenu *sub = a->menu()) walk(sub->actions());
            QObject *acao = a->property(AcaoProperty).value<QObject *>();
            if (!acao) continue;
            const bool ok = a->isSeparator() ? permitido(a) : a->isVisible();
            // One usable item is enough: with one item hidden and another shown for the same
            // action, false || true leaves the action usable.
            usavel[acao] = usavel.value(acao, false) || ok;
        }
    };
    walk(menuBar()->actions());
    for (QAction *a : actions()) {
        // An action that no menu item stands for defaults to usable. acCalculadora is such a case:
        // it has only its tool bar button and short-cut.
        bool ok = usavel.value(a, true);
        const QVariant classe = a->property("Janela");
        if (classe.isValid() && !Janelas::Registrada(classe.toString())) ok = false;
        a->setEnabled(ok);
    }
    // The rights walk enabled every item it showed: those standing for an action take the
    // action's state again.
    const std::function<void(const QList<QAction *> &)> sync = [&](const QList<QAction *> &list) {
        for (QAction *a : list) {
            if (QMenu *sub = a->menu()) {
                sync(sub->actions());
                // Entries that open a submenu are not synchronised themselves, only their
                // contents.
                continue;
            }
            auto *acao = qobject_cast<QAction *>(a->property(AcaoProperty).value<QObject *>());
            // Hidden items and separators are left alone; the others would otherwise look enabled
            // while their action, for instance one whose window is not registered, is off.
            if (acao && !a->isSeparator() && a->isVisible()) a->setEnabled(acao->isEnabled());
        }
    };
    sync(menuBar()->actions());
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

QString T_fmPRVendas::LinhaDoCaixa()
{
    // With unit 1, computer 3 and session 12 the text is "UN: 01 CA: 03 SE: 12", followed by the
    // session's opening date when the cash is open. Without a cash interface it is just today's
    // date.
    TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual();
    if (!p) return Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), TDateTime::today());
    QString linha = QStringLiteral("UN: ") + doisDigitos(Funcoes::UnidadeLocal()) + QStringLiteral(" CA: ")
                    + doisDigitos(p->Computador) + QStringLiteral(" SE: ") + doisDigitos(p->Sessao);
    if (p->CaixaAberto())
        linha += QLatin1Char(' ') + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), p->AberturaDaSessao);
    return linha;
}

// Runs before the base shows the window, because FormShow and the cash guards depend on the
// printer found, or given up, here.
void T_fmPRVendas::prepareShow()
{
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    if (TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual()) {
        try {
            // An EAbort ends the check quietly, while another Exception also shows its message.
            // Either way the printer is released, so Atual() no longer offers it to the cash
            // commands.
            p->VerificaFechamentoDiario(true);
        } catch (const EAbort &) {
            ImpressoraDoCaixa::Libera();
        } catch (const Exception &e) {
            // The program goes on without the cash printer: every cash action stays off.
            ImpressoraDoCaixa::Libera();
            Funcoes::Erro(e.message());
        }
    }
    T_fmSplash::ShowSplashMessage(u8("Preparando o ambiente de trabalho..."));
    // Filled after the daily check, so a printer that was just released is not announced in the
    // status bar.
    sbPanels[1]->setText(LinhaDoCaixa());
}

void T_fmPRVendas::showEvent(QShowEvent *event)
{
    // Showing the window again, for example after it was hidden, goes straight to the base. The
    // startup work belongs to the first show alone.
    if (firstShown_ || Funcoes::ApplicationTerminating()) {
        T_fmPR::showEvent(event);
        return;
    }
    // Set before the work starts: prepareShow can open message boxes, and a show event arriving
    // meanwhile must not start everything a second time.
    firstShown_ = true;
    const bool logado = Funcoes::InfoSessao().Logado;
    if (logado) prepareShow();
    T_fmPR::showEvent(event);
    if (logado) {
        // Comes after the base has shown the window, and before FormShow applies the cash
        // conditions. Sales and stock are therefore judged by rights here, but without a printer
        // their trigger does nothing, thanks to comImpressora.
        ReopenWindows();
        FormShow();
    }
}

// Connects the record forms to their menu items and lists, then narrows the action states by
// printer, cash session and use of orders. It is virtual: a derived edition adds its own work
// here.
void T_fmPRVendas::FormShow()
{
    TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual();
    meMovComandosFiscais->menuAction()->setEnabled(p && p->EhFiscal());
    meMovTEF->menuAction()->setEnabled(Caixa::TEFComp() != nullptr);
    // removeAction takes the item out of the menu without deleting it, so the member pointer stays
    // valid.
    if (!Funcoes::Local_Matriz()) meArqReplicacao->removeAction(meArqReplCriarReplica);

    // The record forms, with the menu items that open them and the lists they keep. The tables
    // named here also reach their form from the private lists of modal windows ("Perfil deste
    // Computador" asks for a sector and a cash account while it holds the menu out of reach).
    T_dmVendas *dm = T_dmVendas::dmVendas();
    // Both helpers may hand over null: ds when there is no sales data module, item when no action
    // has that name. The pointer-to-member form lets each line below name its list without
    // repeating the null test.
    auto ds = [dm](TDataSource *T_dmVendas::*member) { return dm ? dm->*member : nullptr; };
    auto item = [this](const char *name) { return findChild<QAction *>(QString::fromLatin1(name)); };
    using DataBaseForm::AddDataForm;
    AddDataForm(QStringLiteral("T_fmDBCEPs"), item("meCadCEPs"));
    AddDataForm(QStringLiteral("T_fmDBUnidades"), item("meTabUnidades"), ds(&T_dmVendas::dsUnidades), u8("Unidades"));
    AddDataForm(QStringLiteral("T_fmDBUnidades"), item("meTabUnidades"), ds(&T_dmVendas::dsUnidades));
    AddDataForm(QStringLiteral("T_fmDBSetores"), item("meTabSetores"), ds(&T_dmVendas::dsSetores), u8("Setores"));
    AddDataForm(QStringLiteral("T_fmDBFormasDePagamento"), item("meTabFormasDePagamento"), ds(&T_dmVendas::dsFormasDePagamento),
                u8("FormasDePagamento"));
    AddDataForm(QStringLiteral("T_fmDBContasCorrentes"), item("meTabContasCorrentes"), ds(&T_dmVendas::dsContasCorrentes),
                u8("ContasCorrentes"));
    AddDataForm(QStringLiteral("T_fmDBBancos"), item("meTabBancos"), ds(&T_dmVendas::dsBancos), u8("Bancos"));
    AddDataForm(QStringLiteral("T_fmCNFavorecidosFornecedores"), meCadFornecedores);
    AddDataForm(QStringLiteral("T_fmCNFavorecidosFornecedores"), meCadFornecedores, ds(&T_dmVendas::dsTransportadores));
    AddDataForm(QStringLiteral("T_fmDBAgentesCobradores"), item("meTabAgentesCobradores"), ds(&T_dmVendas::dsAgentesCobradores));
    AddDataForm(QStringLiteral("T_fmDBTiposDeCliente"), item("meTabTiposDeCliente"), ds(&T_dmVendas::dsTiposDeCliente));
    AddDataForm(QStringLiteral("T_fmDBConvenios"), item("meTabConvenios"), ds(&T_dmVendas::dsConvenios));
    // Three lists, all accounts' histories and those of income and of expense, are kept by the
    // same form and opened by the same item.
    for (auto m : {&T_dmVendas::dsHistoricos, &T_dmVendas::dsHistoricosDeReceita, &T_dmVendas::dsHistoricosDeDespesa})
        AddDataForm(QStringLiteral("T_fmDBHistoricos"), item("meTabHistoricos"), ds(m));
    AddDataForm(QStringLiteral("T_fmDBCentrosDeResultado"), item("meTabCentrosDeResultado"), ds(&T_dmVendas::dsCentrosDeResultado));
    AddDataForm(QStringLiteral("T_fmDBPlanosDePagamento"), item("meTabPlanosDePagamento"), ds(&T_dmVendas::dsPlanosDePagamento));
    AddDataForm(QStringLiteral("T_fmCNFavorecidosClientes_DL"), meCadClientes);
    AddDataForm(QStringLiteral("T_fmDBGrupos"), meTabGrupos, ds(&T_dmVendas::dsGrupos));

    // The cash actions need an open cash session; stock, sales and balances a cash printer.
    const bool aberto = p && p->CaixaAberto();
    const QString semCaixa = aberto ? QString() : u8("Não há caixa aberto neste computador.");
    for (QAction *a : {acPosicaoDoCaixa, acLancamentos, acBaixa, acCreditos, acDebitos, acFechar, acAcionarGaveta, acPermuta}) {
        // The state is only ever narrowed: an action that CarregaMenu refused stays off even with
        // an open cash. It also means that a session opened later does not switch these actions
        // back on by running this line again; CarregaMenu has to restore the rights first.
        a->setEnabled(a->isEnabled() && aberto);
        // Changing the tip makes the action emit changed, and ItemDaAcao's link copies the new
        // text to the menu item. With an open cash the text is empty, which clears an earlier
        // reason.
        a->setStatusTip(semCaixa);
        // With the cash closed acBaixa shows "Baixa: Não há caixa aberto neste computador."; with
        // it open, just "Baixa".
        a->setToolTip(aberto ? a->text() : a->text() + u8(": ") + semCaixa);
    }
    // Must follow the loop, which has just settled the states of credits and debits: one of the
    // two is enough to keep transfers available.
    acTransferencias->setEnabled(acTransferencias->isEnabled() && (acCreditos->isEnabled() || acDebitos->isEnabled()));
    buTransferencia->setEnabled(acTransferencias->isEnabled());
    // These three need the printer but not an open session, unlike the actions in the loop above.
    for (QAction *a : {acEstoque, acVendas, acBalancos}) a->setEnabled(a->isEnabled() && p);
    meArqCaixa->menuAction()->setEnabled(p != nullptr);

    if (Funcoes::UsaPedidos()) {
        AddDataForm(QStringLiteral("T_fmCNProdutos"), meCadProdutos);
        AddDataForm(QStringLiteral("T_fmDBCategorias"), item("meTabCategorias"), ds(&T_dmVendas::dsCategorias), u8("Categorias"));
        AddDataForm(QStringLiteral("T_fmCNFavorecidosVendedores"), meCadVendedores, ds(&T_dmVendas::dsVendedores));
    } else {
        acEstoque->setEnabled(false);
        acVendas->setEnabled(false);
        acBalancos->setVisible(false);
    }

    const bool administrador = Funcoes::InfoSessao().Administrador();
    // Opens the summary at start for an administrator when this computer's setting is on; it
    // counts as off when never written. The class is checked in the registry before it is opened.
    if (administrador && Funcoes::ReadLocalConfig(Funcoes::SC_CONFIGURACOES, QStringLiteral("ResumoFinaneiro"), false)
        && Janelas::Registrada(QStringLiteral("T_fmResumoFinanceiro")))
        Janelas::Abre(QStringLiteral("T_fmResumoFinanceiro"));
}

void T_fmPRVendas::ReopenWindows()
{
    // Nothing is reopened during shutdown or when the application carries a tag other than 0.
    if (Funcoes::ApplicationTerminating() || Funcoes::ApplicationTag() != 0) return;
    // What is clicked to reopen each remembered window; a menu item only while it is shown.
    struct Reabre {
        QAction *clique;
        bool seVisivel;
    };
    // Runs parallel to Lembradas: entry i tells what to click for class i, eight on each side. A
    // class added, removed or moved there needs the same change here, or a saved mark would open
    // the wrong window or the index would run past the end.
    const Reabre como[] = {{meCadContas->isVisible() ? acContas : nullptr, false},
                           {meCadContratos, true},
                           {meCadOcorrencias, true},
                           {meCadClientes, true},
                           {meCadFornecedores, true},
                           {meAgenda, true},
                           {acVendas, false},
                           {acEstoque, false}};
    const QStringList classes = JanelasLembradas();
    for (int i = 0; i < classes.size(); ++i) {
        // The mark is the one closeEvent wrote under the same section and key; a window never
        // recorded counts as closed.
        if (!Funcoes::ReadLocalConfig(objectName(), classes[i], false)) continue;
        QAction *a = como[i].clique;
        // A null entry comes from acContas when its menu item is hidden. The entries marked
        // seVisivel are menu items, whose visibility reflects the user's rights.
        if (!a || (como[i].seVisivel && !a->isVisible())) continue;
        // A separator passes whatever its state, because its handler triggers the linked action
        // and that action's own state decides.
        if (!a->isEnabled() && !a->isSeparator()) continue;
        a->trigger();
    }
}

void T_fmPRVendas::closeEvent(QCloseEvent *event)
{
    // Which remembered windows are open, before the base closes them all.
    if (Funcoes::InfoSessao().Logado) {
        // The names come from each open window's real class, so they compare directly with the
        // remembered ones.
        QSet<QString> abertas;
        for (QWidget *w : ChildForms()) abertas.insert(QString::fromLatin1(w->metaObject()->className()));
        // Writes a value for every remembered class, not just the open ones: a window open last
        // time but closed now gets false, which clears its old mark. Without a login nothing is
        // written and the earlier marks stay.
        for (const QString &c : JanelasLembradas()) Funcoes::WriteLocalConfig(objectName(), c, abertas.contains(c));
    }
    T_fmPR::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Commands

void T_fmPRVendas::reducaoZ()
{
    // Without a cash interface the method ends before the question, so the operator is not asked
    // to confirm something that cannot run.
    TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual();
    if (!p) return;
    if (Funcoes::Confirma(u8("Após este comando nenhum cupom poderá ser emitido nesta hoje.\n\nContinuar?"))) p->ReducaoZ();
}

void T_fmPRVendas::perfilDesteComputador()
{
    // Opens the computers' register as a modal dialog narrowed to the row whose Computador is this
    // computer's network name.
    const QString rede = Funcoes::InfoSessao().NomeDaRede;
    // The unique_ptr destroys the window when this method ends. Although it is a child of this
    // window there is no double deletion, since a destroyed QObject leaves its parent's list.
    std::unique_ptr<QWidget> janela(Janelas::Cria(QStringLiteral("T_fmDBComputadores"), this));
    if (auto *registro = qobject_cast<T_fmDB *>(janela.get())) {
        QString quoted = rede;
        // Doubles single quotes so that the name stays inside its literal: a computer called PC'1
        // gives (Computador = 'PC''1').
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        QString filtro = QStringLiteral("(Computador = '") + quoted + QStringLiteral("')");
        // The unit hook may be unset, which counts as 0 and adds no condition. For unit 3 the
        // filter ends in AND (Unidade = 3).
        if (const int unidade = T_dm::UnidadeExclusiva ? T_dm::UnidadeExclusiva() : 0; unidade > 0)
            filtro += QStringLiteral(" AND (Unidade = %1)").arg(unidade);
        registro->tbDados->SetFilter(filtro);
        registro->tbDados->SetFiltered(true);
        // Names and values pair up by position, so a new row starts with the network name both as
        // description and as computer. It then satisfies the computer condition of the filter
        // above.
        registro->DefaultFields = u8("Descrição;Computador");
        registro->DefaultValues = QVariantList{rede, rede};
    }
    // exec returns only when the dialog is closed, which keeps the window alive while in use. If
    // Cria gave nothing, or something that is not a dialog, the cast yields null and nothing is
    // shown.
    if (auto *dialogo = qobject_cast<QDialog *>(janela.get())) dialogo->exec();
}

// ---------------------------------------------------------------------------------------------
// Station messages

void T_fmPRVendas::LocalMessage(const Funcoes::TStationMessage &message)
{
    // Codes not listed here fall to the default and are ignored, so other messages may use the
    // same channel.
    switch (message.Code) {
    case MsgReload:
        FuncoesInfo::Reload(message.iParam, false);
        break;
    case MsgFechaSessao: {
        TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual();
        // The request must name the session this station has open and the same database, with
        // letter case ignored in the path. With session 12 here, a message for 13, or for 12 of
        // another database, changes nothing.
        if (message.iParam == 0 || !p || p->Sessao <= 0 || p->Sessao != message.iParam
            || message.Text.compare(Funcoes::InfoSessao().CaminhoDoBanco, Qt::CaseInsensitive) != 0)
            return;
        Funcoes::Mensagem(u8("Esta sessão será encerrada.\n\nUma outra conexão requisitou o fechamento desta sessão."));
        // The hook, when set, takes over the whole shutdown. Otherwise close() comes first, so
        // that closeEvent can record the remembered windows before the event loop is told to end.
        if (EncerraAplicacao) {
            EncerraAplicacao();
        } else {
            close();
            QCoreApplication::quit();
        }
        break;
    }
    case MsgAutorizaPagamento:
        autorizaPagamento(message);
        break;
    case MsgAcionaGaveta:
        // The cast makes the comparison unsigned: an iParam of -2147483647 becomes 0x80000001, the
        // value of GavetaWParam.
        CMAcionarGaveta(quint32(message.iParam), message.Extra);
        break;
    default:
        break;
    }
}

void T_fmPRVendas::autorizaPagamento(const Funcoes::TStationMessage &message)
{
    // Account codes mean something only within one database, so a request from another one is
    // dropped before its code is looked up.
    if (message.Text.compare(Funcoes::InfoSessao().CaminhoDoBanco, Qt::CaseInsensitive) != 0) return;
    const qint32 conta = message.iParam;
    // The account must still be unpaid, unauthorised and of Natureza -1. Checking this and the
    // user's right before the window is raised keeps requests that no longer apply from
    // interrupting the operator.
    if (!DataBase::KeyExists(QStringLiteral("Contas"), u8("Código"), conta,
                             u8("(Natureza = -1) AND (DataDePagamento IS NULL) AND (Autorização_Conexão IS NULL)")))
        return;
    if (!TDireitos::UserAccess(QStringLiteral("opParcDAtX"))) return;
    // raise() and activateWindow() do not restore a minimised window, so that is done first; the
    // dialog that follows then appears over a visible window.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    // A false answer leaves the account as it was, open to authorisation by another station.
    if (!Financas::Servicos().VisualizaConta(conta, u8("Autorização de pagamento"), FuncoesForm::MyMoneyRed())) return;
    // Another station may have authorised it while the dialog was open: only the first counts.
    DataBase::SQLExec(u8("UPDATE Contas SET\n  DataDeEdição = GETDATE(),\n  Autorização_Conexão = :Conexao\nWHERE\n"
                         "  (Código = :Codigo) AND\n  (Autorização_Conexão IS NULL)"),
                      QVariantList{Funcoes::InfoSessao().Sessao, conta});
    // The UPDATE repeats the IS NULL condition, so testing and writing happen in one statement: of
    // two stations, the second changes 0 rows and gets this warning. The count has to be read
    // before any other statement runs.
    if (DataBase::MyRowsAffected() == 0)
        Funcoes::Alerta(u8("Desculpe, o pagamento da conta %1 já foi autorizado por outra conexão.").arg(conta));
}

int T_fmPRVendas::CMAcionarGaveta(quint32 wParam, qint32 lParam)
{
    // Returns 1 once the drawer command has been given, and 0 for other parameters, no cash
    // interface or a printer that is not fiscal. LocalMessage does not use the result.
    if (wParam != GavetaWParam || lParam != GavetaLParam) return 0;
    TInterfaceDoCaixa *p = ImpressoraDoCaixa::Atual();
    if (!p || !p->EhFiscal()) return 0;
    p->AbreGaveta(false);
    return 1;
}
