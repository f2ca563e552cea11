/*
 * Runs the program's main window: an MDI area, the menu, a status bar of six panels and a
 * one-second timer. The constructor builds the menu before it connects signals, since the handlers
 * touch the menu items, and LoadMenu then trims the menu to the user's rights and the registered
 * windows. Menu items open windows by class name, while openChild places a form in the area,
 * reusing one already open. The timer refreshes the status bar and starts the check for unread
 * messages. Closing waits for backups, saves the geometry and then destroys the child windows.
 */
#include "shell/fmPR.h"
#include "shell/MnemonicosDosFilhos.h"

#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "shell/DataBaseForm.h"
#include "shell/Janelas.h"
#include "shell/WaitWindows.h"
#include "shell/dmVendas.h"
#include "shell/fmDLSyncSchema.h"
#include "shell/fmAguarde.h"
#include "shell/fmSplash.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QStatusTipEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>

namespace {

// Becomes null by itself when the window is destroyed, so Instance() does not hand out a dangling
// pointer.
QPointer<T_fmPR> g_instance;

// A hint stays in the status bar this long after it appeared (milliseconds).
constexpr qint64 HintLifetime = 30 * 1000;
// refreshStatus keeps one of these two in statusIcon_, according to whether panel 0 shows a hint
// or the banner.
constexpr int IconHint = 22;
constexpr int IconBanner = 21;
// Also serves as a mark: showEvent fits panel 1 to its text only while the panel still has this
// width.
constexpr int RegisterLineDesignWidth = 50;
// The remembered geometry in the window's section of the local settings.
const QString WindowKey = QStringLiteral("Window");

// Dynamic properties on the menu actions. The presence of the first one is also how LoadMenu tells
// an item that opens a window from one that runs a command.
const char *const WindowClassProperty = "Janela";
const char *const ImageIndexProperty = "ImageIndex";
// Station message: a message was posted for a user (the text holds the user's code, the
// number the sender's session).
constexpr qint32 MessageNovaMensagem = 50;
// The request to open the cash drawer, which only this user's copies on this computer send.
constexpr qint32 MessageAbreGaveta = 2024;

} // namespace

T_fmPR *T_fmPR::Instance() { return g_instance; }

QString T_fmPR::Banner() { return Funcoes::ApplicationTitle(); }

// Walks up the superclasses, so descendants of the register form count too. The suffix test
// accepts the class inside a namespace, as in "x::T_fmDB". A null meta object gives false.
bool T_fmPR::IsRegisterFormClass(const QMetaObject *meta)
{
    for (; meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        if (name == QLatin1String("T_fmDB") || name.endsWith(QLatin1String("::T_fmDB"))) return true;
    }
    return false;
}

T_fmPR::T_fmPR(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmPR"));
    T_fmSplash::ShowSplashMessage(u8("Criando o formulário principal..."));
    g_instance = this;

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    new TMnemonicosDosFilhos(mdiArea);

    // Has to come before the signal connections and SetMainForm below: ScreenActiveFormChange uses
    // the window items without a null test, and meJanelas is created here.
    buildMenu();

    // The first width is not used, because panel 0 takes whatever space the other five leave.
    // Those are fixed and permanent, which keeps them at the right end.
    static const int widths[6] = {0, RegisterLineDesignWidth, 40, 40, 50, 10};
    for (int i = 0; i < 6; ++i) {
        sbPanels[i] = new QLabel(this);
        sbPanels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        if (i == 0) {
            statusBar()->addWidget(sbPanels[i], 1);
        } else {
            sbPanels[i]->setFixedWidth(widths[i]);
            if (i < 5) sbPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            statusBar()->addPermanentWidget(sbPanels[i]);
        }
    }
    sbPanels[0]->setText(Banner());

    // Created stopped; showEvent starts it when the window first appears.
    tmPrincipal = new QTimer(this);
    tmPrincipal->setInterval(1000);
    fm::Handle(tmPrincipal, &QTimer::timeout, this, [this] { tmPrincipalTimer(); });

    fm::Handle(mdiArea, &QMdiArea::subWindowActivated, this, [this] { ScreenActiveFormChange(); });
    fm::Handle(qApp, &QApplication::focusChanged, this, [this] { ScreenActiveFormChange(); });

    // The callback may be unset. With a company the title reads "Program ~ Company", without one
    // the program's title stands alone.
    const QString company = T_fmSplash::BusinessName ? T_fmSplash::BusinessName() : QString();
    setWindowTitle(company.isEmpty() ? Funcoes::ApplicationTitle()
                                     : Funcoes::ApplicationTitle() + QStringLiteral(" ~ ") + company);
    fm::SetMainForm(this, meJanelas);
    Funcoes::SetStationMainWindow(this);
    Funcoes::AddStationMessageReceiver(this, Funcoes::StationMessageClass,
                                       [this](const Funcoes::TStationMessage &m) { stationMessage(m); });
    LoadMenu();
    ScreenActiveFormChange();
}

// Creates the menu through a few local helpers that name each action like the member that holds
// it. Items are created visible and enabled apart from the few changed here, and LoadMenu and
// ScreenActiveFormChange adjust them afterwards.
void T_fmPR::buildMenu()
{
    QMenuBar *bar = menuBar();
    auto named = [](QAction *a, const char *name, int tag = 0) {
        a->setObjectName(QString::fromLatin1(name));
        // A tag of 0 means no tag is set at all.
        if (tag) FuncoesForm::SetTag(a, tag);
        return a;
    };
    auto subMenu = [&](QMenu *parent, const char *name, const char *caption) {
        // A null parent puts the menu on the bar itself.
        QMenu *m = parent ? parent->addMenu(u8(caption)) : bar->addMenu(u8(caption));
        m->setObjectName(QString::fromLatin1(name));
        // The menu and its action share one name; the action is the part that gets hidden or
        // removed.
        named(m->menuAction(), name);
        return m;
    };
    // An item that opens a window of another subsystem by its class name.
    auto window = [&](QMenu *menu, const char *name, const char *caption, const char *className, int tag = 0) {
        QAction *a = named(menu->addAction(u8(caption)), name, tag);
        SetItemWindowClass(a, QString::fromLatin1(className));
        // The handler looks up the class name at the click and not here, so a later
        // SetItemWindowClass redirects the item without a new connection.
        fm::Handle(a, &QAction::triggered, this, [this, a] { openItemWindow(a); });
        return a;
    };
    // Such an item carries no window class, so LoadMenu does not hide it for want of a registered
    // window.
    auto command = [&](QMenu *menu, const char *name, const char *caption, int tag, auto slot) {
        QAction *a = named(menu->addAction(u8(caption)), name, tag);
        fm::Handle(a, &QAction::triggered, this, slot);
        return a;
    };

    meArquivo = subMenu(nullptr, "meArquivo", "&Arquivo");
    meArqSeguranca = subMenu(meArquivo, "meArqSeguranca", "Segurança");
    meArqSeguranca->menuAction()->setVisible(false);   // until the rights show one of its items
    meArqSegPermissoes = window(meArqSeguranca, "meArqSegPermissoes", "Permissões", "T_fmDLSeguranca");
    meArqSegNovaSenha = window(meArqSeguranca, "meArqSegNovaSenha", "Nova Senha", "T_fmDLNovaSenha", 1);
    meArqSegAuditoria2 = subMenu(meArqSeguranca, "meArqSegAuditoria2", "Auditoria");
    meArqSegAuditoria = window(meArqSegAuditoria2, "meArqSegAuditoria", "Relatório", "T_fmDLAuditoria");
    meArqSegAudConfiguracoes = window(meArqSegAuditoria2, "meArqSegAudConfiguracoes", "Configurações", "");
    meArqSegConexoes = window(meArqSeguranca, "meArqSegConexoes", "Conexões", "T_fmDLConexoes");
    meArqMensagens = window(meArquivo, "meArqMensagens", "Mensagens", "T_fmDLMensagens", 1);
    meArqBackups = window(meArquivo, "meArqBackups", "Backups", "T_fmDLBackup");
    meArquivo->addSeparator();
    meArqParametros = window(meArquivo, "meArqParametros", "Parâmetros", "");
    meArqConGerais = window(meArquivo, "meArqConGerais", "Configurações", "T_fmDLConfiguracoes");
    meArqConLocais = window(meArquivo, "meArqConLocais", "Perfil deste computador", "");
    meArquivo->addSeparator();
    meArqProcedimentos = subMenu(meArquivo, "meArqProcedimentos", "Procedimentos");
    meArqProcFichas = window(meArqProcedimentos, "meArqProcFichas", "> Fichas de visita", "T_fmDLFichas");
    meArqProSQL = window(meArqProcedimentos, "meArqProSQL", "SQL", "T_fmDLSQL");
    meArqProcSincronizar = command(meArqProcedimentos, "meArqProcSincronizar", "Sincronizar estruturas", 0, [] {
        T_fmDLSyncSchema *dialog = nullptr;
        OpenModalForm(dialog);
    });
    meArqProConfigs = window(meArqProcedimentos, "meArqProConfigs", "Configs", "T_fmDLConfigs");
    meArquivo->addSeparator();
    meArqEfetuarLogoff = command(meArquivo, "meArqEfetuarLogoff", "Efetuar logoff", 1, [this] { EfetuarLogoff(); });
    meArqSair = command(meArquivo, "meArqSair", "Sair", 1, [this] { close(); });

    // The report manager's menu and the help menu: the editions give them their work.
    GerenciadordeRelatrios1 = subMenu(nullptr, "GerenciadordeRelatrios1", "");
    GerenciadordeRelatrios1->menuAction()->setEnabled(false);
    GerenciadordeRelatrios2 = window(GerenciadordeRelatrios1, "GerenciadordeRelatrios2", "&Gerenciador de Relatórios", "");
    // No help file exists for this program: the menu holds the About box alone, under a
    // caption of its own so that the box can be found and opened from the keyboard (Alt+U).
    meAjuda = subMenu(nullptr, "meAjuda", "Aj&uda");
    meAjuSobre = window(meAjuda, "meAjuSobre", "Sobre...", "T_fmSobre", 1);
    meAjuSobre->setText(u8("Sobre o ") + Funcoes::ApplicationTitle() + u8("..."));

    meJanelas = subMenu(nullptr, "meJanelas", "&Janelas");
    auto item = [&](const char *name, const char *caption, auto slot) {
        return command(meJanelas, name, caption, 1, slot);
    };
    meJanEmCascata = item("meJanEmCascata", "Em cascata", [this] { mdiArea->cascadeSubWindows(); });
    meJanLadoALadoVerticalmente = item("meJanLadoALadoVerticalmente", "Lado a lado verticalmente", [this] { tile(true); });
    meJanLadoaLadoHorizontalmente = item("meJanLadoaLadoHorizontalmente", "Lado a lado horizontalmente", [this] { tile(false); });
    meJanOrganizarIcones = item("meJanOrganizarIcones", "Organizar ícones", [this] { arrangeIcons(); });
    meJanProximaJanela = item("meJanProximaJanela", "Próxima janela", [this] { mdiArea->activateNextSubWindow(); });
    meJanProximaJanela->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    meJanSep1 = named(meJanelas->addSeparator(), "meJanSep1", 1);
    meJanMinimizarTodas = item("meJanMinimizarTodas", "Minimizar todas", [this] {
        // The list is a copy, so windows may change state during the loop. It is walked from the
        // newest to the oldest.
        const QList<QMdiSubWindow *> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
        for (auto it = subs.crbegin(); it != subs.crend(); ++it) (*it)->showMinimized();
    });
    meJanFecharTodas = item("meJanFecharTodas", "Fechar todas", [this] {
        // Walking a copy matters here, since closing a window can take it out of the area's own
        // list.
        const QList<QMdiSubWindow *> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
        for (auto it = subs.crbegin(); it != subs.crend(); ++it) (*it)->close();
    });
    meJanelas->addSeparator();   // the open windows list themselves below

    // The user's name, at the right end of the bar.
    auto *userBar = new QMenuBar(bar);
    userBar->setObjectName(QStringLiteral("mbUsuario"));
    meUsuario = named(userBar->addAction(u8("Usuário")), "meUsuario", 1);
    fm::Handle(meUsuario, &QAction::triggered, this, [this] { EfetuarLogoff(); });
    bar->setCornerWidget(userBar, Qt::TopRightCorner);

    SetImageIndex(meArqMensagens, 14);
    SetImageIndex(meArqSeguranca->menuAction(), 15);
    SetImageIndex(meArqSegAuditoria, 16);
    SetImageIndex(meJanEmCascata, 18);
    SetImageIndex(meJanLadoALadoVerticalmente, 20);
    SetImageIndex(meJanLadoaLadoHorizontalmente, 19);
}

void T_fmPR::SetItemWindowClass(QAction *item, const QString &className)
{
    item->setProperty(WindowClassProperty, className);
}

QString T_fmPR::ItemWindowClass(const QAction *item) { return item->property(WindowClassProperty).toString(); }

// A negative index takes the icon away.
void T_fmPR::SetImageIndex(QAction *item, int index)
{
    item->setProperty(ImageIndexProperty, index);
    item->setIcon(index >= 0 ? QIcon(dmVendas::IconeDefault(index)) : QIcon());
}

// Fits the menu to the session in a fixed order: captions, the administrators' menu, the user's
// rights, then whatever has no registered window. The hiding comes after the rights because they
// may show items again.
void T_fmPR::LoadMenu()
{
    const Funcoes::TInfoSessao &session = Funcoes::InfoSessao();
    QMenuBar *bar = menuBar();
    const QString user = session.NomeDoUsuario;
    if (!session.CodigoDoUsuario.isEmpty()) {
        QString shown = user;
        // A single "&" would be taken as the mark of a shortcut letter: "A & B" becomes "A && B"
        // and is shown with one "&".
        shown.replace(u'&', QStringLiteral("&&"));
        meUsuario->setText(shown);
        meArqEfetuarLogoff->setText(u8("Efetuar &logoff de ") + shown + u8("..."));
    }
    // With no callback installed the user counts as no administrator.
    const bool administrator = fm::UserIsAdministrator && fm::UserIsAdministrator();
    // The administrators' role decides, never the user's name.
    if (!administrator) meArquivo->removeAction(meArqProcedimentos->menuAction());
    if (session.Logado && !session.CodigoDoUsuario.isEmpty()) TDireitos::LoadMenu(bar->actions());

    // What the rights left visible but cannot open in this build goes too, and so does a menu
    // left with nothing to show.
    const std::function<bool(const QList<QAction *> &)> hideUnavailable = [&](const QList<QAction *> &list) {
        // Goes depth first and reports whether the list still has a visible item. Separators do
        // not count, so a menu left with separators alone is hidden as well. The walk hides items
        // but does not show any: a submenu that was already hidden stays so even when its items
        // are visible.
        bool any = false;
        for (QAction *a : list) {
            if (a->isSeparator()) continue;
            if (QMenu *sub = a->menu()) {
                if (!hideUnavailable(sub->actions())) a->setVisible(false);
            } else if (a->property(WindowClassProperty).isValid() && !Janelas::Registrada(ItemWindowClass(a))) {
                a->setVisible(false);
                a->setEnabled(false);
            }
            any = any || a->isVisible();
        }
        return any;
    };
    const bool any = hideUnavailable(bar->actions());
    bar->setVisible(any);
    // With no visible item the bar disappears, and the main form is registered again without a
    // window menu.
    fm::SetMainForm(this, any ? meJanelas : nullptr);
    // The rights walk enabled every item it kept: the window items follow the open windows
    // again (none to arrange, nothing to do).
    ScreenActiveFormChange();
}

void T_fmPR::openItemWindow(QAction *item)
{
    // A click can still arrive while the program is shutting down; no new window is opened then.
    if (Funcoes::ApplicationTerminating()) return;
    Janelas::Abre(ItemWindowClass(item));
}

void T_fmPR::GerenciadordeRelatrios2Click()
{
    if (Funcoes::ApplicationTerminating()) return;
    Janelas::Abre(QStringLiteral("T_fmRptManager"));
}

// Setting the counter to 0 makes tmPrincipalTimer run SubMensagens on its third tick from now,
// about three seconds later. The user's code is compared without regard to case, and a message
// sent by this very session does not reset the count.
void T_fmPR::stationMessage(const Funcoes::TStationMessage &message)
{
    const Funcoes::TInfoSessao &session = Funcoes::InfoSessao();
    // A new message for this user, posted in another session: the check runs again shortly.
    if (message.Code == MessageNovaMensagem && message.iParam != session.Sessao && !session.CodigoDoUsuario.isEmpty()
        && message.Text.compare(session.CodigoDoUsuario, Qt::CaseInsensitive) == 0)
        unreadCheckTicks_ = 0;
    // The hook gets each message that arrives here, including one that has just reset the counter.
    if (OnLocalMessage) OnLocalMessage(message);
}

// Takes one text line of the form "BROADCAST=payload" and delivers it as a station message. Lines
// with another keyword or without "=" are dropped, and so are those that name this computer as the
// sender.
void T_fmPR::msMensagensNewLine(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0 || line.left(equals).compare(QLatin1String("BROADCAST"), Qt::CaseInsensitive) != 0) return;
    // Splits at the first "=" alone, so further ones stay in the payload for StrParamValue.
    const QString payload = line.mid(equals + 1);
    if (Funcoes::StrParamValue(payload, QStringLiteral("Computer"))
            .compare(Funcoes::InfoSessao().NomeDaRede, Qt::CaseInsensitive) == 0)
        return;
    Funcoes::TStationMessage message;
    // Text that is not a number gives 0, which the next test refuses.
    message.Code = Funcoes::StrParamValue(payload, QStringLiteral("Message")).trimmed().toInt();
    // The drawer request is for this user's copies on this computer only, never the network's.
    if (message.Code <= 0 || message.Code == MessageAbreGaveta) return;
    message.iParam = Funcoes::StrParamValue(payload, QStringLiteral("iParam")).trimmed().toInt();
    message.Text = Funcoes::StrParamValue(payload, QStringLiteral("sParam"));
    // This program's receivers only: every copy on this computer receives the line itself.
    Funcoes::EntregaLocal(message, Funcoes::StrParamValue(payload, QStringLiteral("ClassName")));
}

// Counts the user's unread messages and, if there are some, offers to open the message window
// through the same menu item the user would click.
void T_fmPR::SubMensagens()
{
    const QString user = Funcoes::InfoSessao().CodigoDoUsuario;
    if (user.isEmpty() || Funcoes::ApplicationTerminating()) return;
    bool numeric = false;
    // A code made of digits is looked up as a number, so "0012" searches for 12; other codes are
    // looked up as text.
    const int code = user.toInt(&numeric);
    const int count = Funcoes::VarAsInteger(DataBase::LookupQuery(
        QStringLiteral("Mensagens"), u8("Destinatário"), numeric ? QVariant(code) : QVariant(user),
        QStringLiteral("COUNT(*)"), QStringLiteral("Lida = 0")));
    if (count <= 0) return;
    const QString question = Funcoes::Concorda(u8("Existe*m %c mensage+m*ns não lida*s em sua caixa de mensagens."),
                                               QChar(), count)
                             + u8("\n\n") + Funcoes::Concorda(u8("Você quer vê-la*s agora?"), QChar(), count);
    if (Funcoes::Confirma(question)) openItemWindow(meArqMensagens);
}

// Logging off means closing this window and starting the program afresh. The close comes first, so
// closeEvent has stored the geometry before the new copy starts.
void T_fmPR::EfetuarLogoff()
{
    close();
    const QString folder = Funcoes::InfoSessao().PastaInicial;
    const QString program = QCoreApplication::applicationFilePath();
    // When set, the hook takes the place of the real process start.
    if (StartProgram) {
        StartProgram(program, folder);
        return;
    }
    // An empty folder leaves the current directory as it is.
    if (!folder.isEmpty()) QDir::setCurrent(folder);
    QProcess::startDetached(program, {}, folder);
}

void T_fmPR::setVisible(bool visible)
{
    // Placed once, right before the first show: the first run opens maximised, later runs
    // where and as the window was closed.
    if (visible && !placed_) {
        // Set before the placement, so that a nested call to setVisible does not place the window
        // again.
        placed_ = true;
        const QString geometry = Funcoes::ReadLocalConfig(objectName(), WindowKey, QString());
        // A maximised window keeps no size of its own: it gets the screen's, so that it fills
        // the screen even where no window manager maximises it (a bare X server, a kiosk).
        if (geometry.isEmpty() || geometry.section(u',', 0, 0).trimmed() == QLatin1String("2"))
            if (QScreen *screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
        // The flag is added to the existing state, so other state bits survive. It is set before
        // the base call, and the window therefore appears maximised from the start.
        if (geometry.isEmpty()) setWindowState(windowState() | Qt::WindowMaximized);
        else fm::RestoreWindowGeometry(this, geometry);
    }
    QMainWindow::setVisible(visible);
}

T_fmPR::~T_fmPR()
{
    // The child widgets are destroyed after this body, by the base classes, and can still emit
    // activation and focus signals. Left connected, those would run ScreenActiveFormChange on an
    // object already half destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(mdiArea, nullptr, this, nullptr);
    // Unregisters this window only if it is still the registered one, so another main form is not
    // cleared by mistake.
    if (fm::MainForm() == this) fm::SetMainForm(nullptr);
}

QList<QWidget *> T_fmPR::ChildForms() const
{
    QList<QWidget *> forms;
    // A frame can outlive the form it held, hence the test for a widget.
    for (QMdiSubWindow *sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget()) forms << sub->widget();
    return forms;
}

QWidget *T_fmPR::OpenChildByClass(const QString &className, const std::function<QWidget *()> &create)
{
    // The class name has to match exactly: an open window of a derived class is not reused.
    // Windows opened this way do not count as register forms, and no caller's pointer is kept up
    // to date.
    const QByteArray name = className.toLatin1();
    return openChild(create, [name](QWidget *w) { return name == w->metaObject()->className(); },
                     false, [](QWidget *) {});
}

namespace {

// The cascade places each child a step below and to the right of the last, and a window comes
// back where it was closed: one that would reach past the area's edge moves back in, and one
// larger than the area takes the area's size, so no caption or button is cut off.
void keepInside(QMdiSubWindow *sub, const QRect &area)
{
    if (!sub || sub->isMaximized() || sub->isMinimized() || area.isEmpty()) return;
    const QRect g = sub->geometry();
    // The minimum size wins over the area. In an area 800 wide, a window at x 700 with width 300
    // moves to x 500. One 1000 wide shrinks to 800 at x 0, and with a minimum width of 900 it
    // keeps 900 and still starts at 0, so its left edge stays in view.
    const int w = std::max(std::min(g.width(), area.width()), sub->minimumWidth());
    const int h = std::max(std::min(g.height(), area.height()), sub->minimumHeight());
    const int x = std::max(0, std::min(g.x(), area.width() - w));
    const int y = std::max(0, std::min(g.y(), area.height() - h));
    if (QRect(x, y, w, h) != g) sub->setGeometry(x, y, w, h);
}

} // namespace

// Returns the open window that isOfClass accepts, or creates one and shows it as a child of the
// area or, in one case, as a modal dialog. The result is null while the program terminates and
// after a modal run. setReference keeps the caller's pointer in step: it gets the new window, then
// null if that window is deleted here.
QWidget *T_fmPR::openChild(const std::function<QWidget *()> &create, const std::function<bool(QWidget *)> &isOfClass,
                           bool registerForm, const std::function<void(QWidget *)> &setReference)
{
    if (Funcoes::ApplicationTerminating()) return nullptr;

    bool otherMaximised = false;
    for (QMdiSubWindow *sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        QWidget *w = sub->widget();
        if (!w) continue;
        if (isOfClass(w)) {
            // Restored first, so that the focus does not go to a window that is still an icon.
            if (sub->isMinimized()) sub->showNormal();
            if (auto *form = qobject_cast<T_fm *>(w)) form->ShowAndFocus();
            else mdiArea->setActiveSubWindow(sub);
            return w;
        }
        // Register forms do not count here, even when maximised.
        if (sub->isMaximized() && !IsRegisterFormClass(w->metaObject())) otherMaximised = true;
    }
    // A register form asked for while another kind of window fills the area runs modally instead
    // of joining it.
    const bool modal = otherMaximised && registerForm;

    // Hourglass and a frozen main window while the window is built, whatever happens.
    struct Freeze {
        T_fmPR *main;
        bool updates;
        // The previous state is remembered, so a window opened while another is being built does
        // not switch the updates back on too early.
        explicit Freeze(T_fmPR *m) : main(m), updates(m->updatesEnabled())
        {
            Funcoes::StartWait();
            main->setUpdatesEnabled(false);
        }
        ~Freeze()
        {
            main->setUpdatesEnabled(updates);
            Funcoes::StopWait();
        }
    } freeze(this);

    // A guarded pointer: if the window is destroyed while it is being shown, the handler below
    // sees null and does not delete it twice.
    QPointer<QWidget> window;
    try {
        window = create();
        // Given out before the window is shown, so code that runs during the show can already use
        // the caller's pointer.
        setReference(window);
        if (modal) {
            auto *dialog = qobject_cast<QDialog *>(window.data());
            if (dialog) dialog->exec();
            else window->show();
            delete window;
            // The dialog has just been deleted, so the caller's pointer must not keep its address.
            setReference(nullptr);
            return nullptr;
        }
        // Raises the flag just for the block below and lowers it again even when showing the form
        // raises. AfterFirstShow therefore runs with the flag off.
        struct OpeningChild {
            OpeningChild() { fm::OpeningChild = true; }
            ~OpeningChild() { fm::OpeningChild = false; }
        };
        {
            OpeningChild opening;
            // The work area sizes a new frame to its form's size hint, forgetting the size the
            // form chose for itself; the frame takes that size back around it.
            const QSize chosen = window->testAttribute(Qt::WA_Resized) ? window->size() : QSize();
            QMdiSubWindow *sub = mdiArea->addSubWindow(window);
            // The difference of the two size hints is the room the frame needs. With hints of
            // 308x230 for the frame and 300x200 for the form, a form of 400x300 gets a frame of
            // 408x330.
            if (chosen.isValid()) sub->resize(chosen + (sub->sizeHint() - window->sizeHint()));
            // Closing the frame frees it together with the form it holds.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            // A registered form shows the icon of the menu item that opens it.
            // One with none shows the program's, or none: never the toolkit's own logo.
            QIcon icon = DataBaseForm::FormMenuIcon(QString::fromLatin1(window->metaObject()->className()));
            if (icon.isNull()) icon = QApplication::windowIcon();
            if (icon.isNull()) {
                QPixmap vazio(16, 16);
                vazio.fill(Qt::transparent);
                icon = QIcon(vazio);
            }
            sub->setWindowIcon(icon);
            window->show();
            keepInside(sub, mdiArea->viewport()->rect());
        }
        if (!Funcoes::ApplicationTerminating() && Funcoes::ApplicationTag() == 0)
            if (auto *form = qobject_cast<T_fm *>(window.data())) form->AfterFirstShow();
    } catch (...) {
        // The caller's pointer is cleared first. A window already placed in the area goes with its
        // frame, since deleting the form alone would leave an empty frame behind; one not yet
        // placed is deleted directly. The exception then travels on, and the Freeze object
        // releases the main window on the way out.
        setReference(nullptr);
        if (window) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) delete sub;
            else delete window;
        }
        throw;
    }
    ScreenActiveFormChange();
    // Gives null if the window has already been destroyed in the meantime.
    return window;
}

// Enables the window commands by the number of child windows. Moving to the next window needs at
// least two, the others at least one.
void T_fmPR::ScreenActiveFormChange()
{
    const qsizetype count = mdiArea->subWindowList().size();
    for (QAction *a : {meJanFecharTodas, meJanLadoALadoVerticalmente, meJanLadoaLadoHorizontalmente, meJanEmCascata,
                       meJanOrganizarIcones, meJanMinimizarTodas})
        a->setEnabled(count > 0);
    meJanProximaJanela->setEnabled(count > 1);
}

// Divides the area evenly among the visible windows that are not minimised, in order of creation:
// full-width rows when stacked is true, full-height columns otherwise.
void T_fmPR::tile(bool stacked)
{
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isMinimized() && sub->isVisible()) subs << sub;
    if (subs.isEmpty()) return;
    const QRect area = mdiArea->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = subs[i];
        // Restored first, because a maximised window would not take its place among the tiles.
        if (sub->isMaximized()) sub->showNormal();
        if (stacked) {
            // Each edge is computed from the whole height, so neighbours share it and no rounding
            // gap remains. For a height of 100 and three windows the edges are 0, 33, 66 and 100,
            // and the last window gets the extra pixel.
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            sub->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            sub->setGeometry(left, 0, right - left, area.height());
        }
    }
}

// Lines the minimised windows up from the bottom left corner, starting a new row above when one is
// full. In an area of 500x400 with icons of 200x30, the first two go to (0, 370) and (200, 370),
// and the third to (0, 340).
void T_fmPR::arrangeIcons()
{
    const QRect area = mdiArea->viewport()->rect();
    int x = 0, y = area.height();
    for (QMdiSubWindow *sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        const QSize size = sub->size();
        // The test for x > 0 lets an icon wider than the area stay at the start of its row instead
        // of leaving an empty row below it.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height());
        x += size.width();
    }
}

void T_fmPR::hintChanged(const QString &hint)
{
    // The long hint is the text after "|" when a hint carries both parts.
    hint_ = hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint;
    // An empty hint is stored as -1, which brings the banner back at once instead of after the
    // lifetime.
    lastHint_ = hint_.isEmpty() ? -1 : WaitWindows::Now();
    if (!Funcoes::ApplicationTerminating()) refreshStatus();
}

void T_fmPR::tmPrincipalTimer()
{
    if (Funcoes::ApplicationTerminating()) {
        tmPrincipal->stop();
        return;
    }
    // A tick during a transaction does nothing, so the message query does not run in the middle of
    // it and the count towards the check stands still.
    if (TConnection *conn = TConnection::Default(); conn && conn->InTransaction()) return;
    refreshStatus();
    // Counts from 0 to 3 and then rests until stationMessage sets it back. It already stands at 3
    // when SubMensagens opens its question, so ticks that arrive meanwhile do not ask a second
    // time.
    if (unreadCheckTicks_ < 3 && ++unreadCheckTicks_ == 3) SubMensagens();
}

// Texts are set only when they differ, which spares the panels a repaint each second. A missing
// key-state callback leaves its panel blank.
void T_fmPR::refreshStatus()
{
    const QString caps = CapsLockOn && CapsLockOn() ? QStringLiteral("CAPS") : QString();
    const QString num = NumLockOn && NumLockOn() ? QStringLiteral("NUM") : QString();
    if (sbPanels[3]->text() != caps) sbPanels[3]->setText(caps);
    if (sbPanels[4]->text() != num) sbPanels[4]->setText(num);
    // A hint that appeared at 10000 stays up to and including 40000; the first refresh after that
    // shows the banner.
    const bool showHint = lastHint_ >= 0 && WaitWindows::Now() - lastHint_ <= HintLifetime;
    statusIcon_ = showHint ? IconHint : IconBanner;
    const QString text = showHint ? hint_ : Banner();
    if (sbPanels[0]->text() != text) sbPanels[0]->setText(text);
}

bool T_fmPR::event(QEvent *event)
{
    // Status tips go to panel 0 instead of hiding the panels behind a temporary message.
    if (event->type() == QEvent::StatusTip) {
        hintChanged(static_cast<QStatusTipEvent *>(event)->tip());
        // Handled here for good: passed on, the tip would reach the status bar as a temporary
        // message.
        return true;
    }
    return QMainWindow::event(event);
}

void T_fmPR::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shown_ || Funcoes::ApplicationTerminating()) return;
    // What follows belongs to the first show alone; hiding and showing the window again does not
    // repeat it.
    shown_ = true;
    QLabel *registerLine = sbPanels[1];
    if (registerLine->minimumWidth() == RegisterLineDesignWidth)
        registerLine->setFixedWidth(registerLine->fontMetrics().horizontalAdvance(registerLine->text()) + 8);
    tmPrincipal->start();
    refreshStatus();
    // The splash goes only now that the main window is showing, and through the event loop, so it
    // is not destroyed within this event.
    if (T_fmSplash *splash = T_fmSplash::Splash()) splash->deleteLater();
}

// The order matters: running backups end first, then pending work is carried out and the timer
// stopped, the geometry is saved while the window still has it, and the child windows are
// destroyed last.
void T_fmPR::closeEvent(QCloseEvent *event)
{
    if (RunningBackups && RunningBackups() > 0) {
        fmAguarde::Aguarde_Ative();
        while (RunningBackups() > 0) {
            fmAguarde::Aguarde_Processe(QString(), u8("Finalizando o ") + Funcoes::ApplicationTitle(),
                                        u8("Finalizando os processos paralelos"));
            // Keeps the wait window painted while the backups finish; the short sleep after it
            // keeps the loop from using up a processor.
            QApplication::processEvents();
            QThread::msleep(10);
        }
        fmAguarde::Aguarde_Desative();
    }
    DataBase::ExecutePendings();
    tmPrincipal->stop();
    Funcoes::WriteLocalConfig(objectName(), WindowKey, fm::WindowGeometryText(this), true);
    // Closing is always allowed: every window the main window owns goes with it.
    mdiArea->closeAllSubWindows();
    // A child may refuse to close, so the frames that remain are deleted outright.
    for (QMdiSubWindow *sub : mdiArea->subWindowList()) delete sub;
    // Takes the dialogs and other top-level windows parented to this one. The work area and the
    // status bar are direct children too, but isWindow is false for them.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isWindow()) delete w;
    event->accept();
}
