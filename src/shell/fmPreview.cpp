/*
 * Lays out a preview window from a tool bar, an empty client area and a two-panel status bar, and
 * leads its commands through the tool buttons. A connected menu item or a recognised key ends in
 * click() on the matching button, whose clicked signal calls a virtual handler for a descendant to
 * fill, or close() for the closing button. Disabling a button therefore silences its key and its
 * menu item as well. The window keeps the focus for itself, so that keys arrive at FormKeyDown,
 * which hands to T_fm what it does not use.
 */
#include "shell/fmPreview.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QStatusTipEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolButton>

namespace {

// Appends a text-only button to the row; the parent widget owns it. The hint serves both as tool
// tip and as status tip, and the status tip comes back to the window as a StatusTip event that
// event() writes into sbStatusHint. An empty hint, as for buFechar, gives neither.
QToolButton *speedButton(QWidget *parent, QBoxLayout *row, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAutoRaise(true);
    // speed buttons: never the focus, the keys stay with the window
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(button);
    return button;
}

// Adds an item that the menu owns. Leaving out the keys gives an item without a shortcut text.
QAction *menuItem(QMenu *menu, const char *name, const QString &text, const QKeySequence &keys = {})
{
    QAction *item = menu->addAction(text);
    item->setObjectName(QString::fromUtf8(name));
    // the window deals with the keys itself (FormKeyDown); the menu only shows them
    item->setShortcut(keys);
    // WidgetShortcut ties the keys to the menu alone. With the default window context an item
    // could take Ctrl+P before FormKeyDown sees it, and the key would have two ways in.
    item->setShortcutContext(Qt::WidgetShortcut);
    return item;
}

} // namespace

T_fmPreview::T_fmPreview(QWidget *parent) : T_fm(parent)
{
    setWindowTitle(QStringLiteral("Preview"));
    SetBorderStyle(bsSizeable);
    // Size for the unmaximised state; FormShow maximises the window over it.
    resize(800, 600);

    pnFerramentasPreview = new QFrame(this);
    pnFerramentasPreview->setObjectName(QStringLiteral("pnFerramentasPreview"));
    auto *tools = new QHBoxLayout(pnFerramentasPreview);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    buInicio = speedButton(pnFerramentasPreview, tools, "buInicio", QStringLiteral("|<"), QStringLiteral("Primeira página"));
    buVoltar = speedButton(pnFerramentasPreview, tools, "buVoltar", QStringLiteral("<"), QStringLiteral("Voltar"));
    buAvancar = speedButton(pnFerramentasPreview, tools, "buAvancar", QStringLiteral(">"), QStringLiteral("Avançar"));
    buFim = speedButton(pnFerramentasPreview, tools, "buFim", QStringLiteral(">|"), QStringLiteral("Última página"));
    tools->addSpacing(8);
    buPaginaInteira = speedButton(pnFerramentasPreview, tools, "buPaginaInteira", QStringLiteral("Página inteira"),
                                  QStringLiteral("Página inteira"));
    bu100 = speedButton(pnFerramentasPreview, tools, "bu100", QStringLiteral("100%"), QStringLiteral("Zoom 100%"));
    buLarguraDaPagina = speedButton(pnFerramentasPreview, tools, "buLarguraDaPagina", QStringLiteral("Largura da página"),
                                    QStringLiteral("Largura da página"));
    grZoom = new QButtonGroup(this);
    // Checking one zoom button unchecks the others. A click on the button already checked still
    // emits clicked, so its handler runs again, for instance to fit the page anew after the window
    // changed its size.
    grZoom->setExclusive(true);
    for (QToolButton *b : {buPaginaInteira, bu100, buLarguraDaPagina}) {
        b->setCheckable(true);
        grZoom->addButton(b);
    }
    // setChecked emits no clicked signal, so no zoom handler runs because of it.
    bu100->setChecked(true);
    tools->addSpacing(8);
    buConfigurar = speedButton(pnFerramentasPreview, tools, "buConfigurar", QStringLiteral("Configurar"),
                               QStringLiteral("Configurar impressão"));
    buImprimir = speedButton(pnFerramentasPreview, tools, "buImprimir", QStringLiteral("Imprimir"), QStringLiteral("Imprimir"));
    // The stretch pushes the closing button to the right end of the bar.
    tools->addStretch(1);
    buFechar = speedButton(pnFerramentasPreview, tools, "buFechar", QStringLiteral("Fechar"), QString());

    cliente_ = new QWidget(this);
    cliente_->setObjectName(QStringLiteral("pnCliente"));
    // The constructor installs the layout on cliente_; a descendant adds its page widget through
    // Cliente()->layout().
    new QVBoxLayout(cliente_);
    cliente_->layout()->setContentsMargins(0, 0, 0, 0);

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    sbStatusHint = new QLabel(sbStatus);
    sbStatusHint->setObjectName(QStringLiteral("sbStatusHint"));
    sbStatusPagina = new QLabel(sbStatus);
    sbStatusPagina->setObjectName(QStringLiteral("sbStatusPagina"));
    sbStatusPagina->setFixedWidth(150);
    // the first panel takes what the second leaves
    sbStatus->addWidget(sbStatusHint, 1);
    sbStatus->addPermanentWidget(sbStatusPagina);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(pnFerramentasPreview);
    // Stretch 1 gives the client area the height that the two bars leave.
    root->addWidget(cliente_, 1);
    root->addWidget(sbStatus);

    pmOpcoes = new QMenu(this);
    pmOpcoes->setObjectName(QStringLiteral("pmOpcoes"));
    miCaixaDeZoom = menuItem(pmOpcoes, "miCaixaDeZoom", QStringLiteral("&Caixa de zoom"));
    miZoom100 = menuItem(pmOpcoes, "miZoom100", QStringLiteral("Zoom &100%"), QKeySequence(Qt::CTRL | Qt::Key_1));
    miLarguraDaPagina =
        menuItem(pmOpcoes, "miLarguraDaPagina", QStringLiteral("&Largura da página"), QKeySequence(Qt::CTRL | Qt::Key_L));
    miPaginaInteira =
        menuItem(pmOpcoes, "miPaginaInteira", QStringLiteral("Página &inteira"), QKeySequence(Qt::CTRL | Qt::Key_I));
    pmOpcoes->addSeparator();
    miPrimeiraPagina =
        menuItem(pmOpcoes, "miPrimeiraPagina", QStringLiteral("P&rimeira página"), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    miVoltar = menuItem(pmOpcoes, "miVoltar", QStringLiteral("&Voltar"), QKeySequence(Qt::Key_PageUp));
    miAvancar = menuItem(pmOpcoes, "miAvancar", QStringLiteral("&Avançar"), QKeySequence(Qt::Key_PageDown));
    miUltimaPagina =
        menuItem(pmOpcoes, "miUltimaPagina", QStringLiteral("Ú&ltima página"), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    pmOpcoes->addSeparator();
    miConfigurar =
        menuItem(pmOpcoes, "miConfigurar", QStringLiteral("Confi&gurar a impressão"), QKeySequence(Qt::CTRL | Qt::Key_G));
    miImprimir = menuItem(pmOpcoes, "miImprimir", QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P));
    pmOpcoes->addSeparator();
    miFechar = menuItem(pmOpcoes, "miFechar", QStringLiteral("Fecha&r"), QKeySequence(Qt::ALT | Qt::Key_F4));

    // The lambdas look up the virtual handler at click time, when the whole object exists, so a
    // descendant's override runs although the connection is made in the base constructor.
    fm::Handle(buInicio, &QToolButton::clicked, this, [this] { buInicioClick(); });
    fm::Handle(buVoltar, &QToolButton::clicked, this, [this] { buVoltarClick(); });
    fm::Handle(buAvancar, &QToolButton::clicked, this, [this] { buAvancarClick(); });
    fm::Handle(buFim, &QToolButton::clicked, this, [this] { buFimClick(); });
    fm::Handle(buConfigurar, &QToolButton::clicked, this, [this] { buConfigurarClick(); });
    fm::Handle(buImprimir, &QToolButton::clicked, this, [this] { buImprimirClick(); });
    fm::Handle(buPaginaInteira, &QToolButton::clicked, this, [this] { buPaginaInteiraClick(); });
    fm::Handle(bu100, &QToolButton::clicked, this, [this] { bu100Click(); });
    fm::Handle(buLarguraDaPagina, &QToolButton::clicked, this, [this] { buLarguraDaPaginaClick(); });
    fm::Handle(buFechar, &QToolButton::clicked, this, [this] { close(); });
    // the menu's zoom items act as the zoom buttons
    connect(miZoom100, &QAction::triggered, bu100, &QToolButton::click);
    connect(miLarguraDaPagina, &QAction::triggered, buLarguraDaPagina, &QToolButton::click);
    connect(miPaginaInteira, &QAction::triggered, buPaginaInteira, &QToolButton::click);
    // Going through click() instead of calling the handler keeps one path for mouse, menu and
    // keys; for the checkable zoom buttons above it also moves the check mark.
    connect(miPrimeiraPagina, &QAction::triggered, buInicio, &QToolButton::click);
    connect(miVoltar, &QAction::triggered, buVoltar, &QToolButton::click);
    connect(miAvancar, &QAction::triggered, buAvancar, &QToolButton::click);
    connect(miUltimaPagina, &QAction::triggered, buFim, &QToolButton::click);
    connect(miConfigurar, &QAction::triggered, buConfigurar, &QToolButton::click);
    connect(miImprimir, &QAction::triggered, buImprimir, &QToolButton::click);
    connect(miFechar, &QAction::triggered, buFechar, &QToolButton::click);
}

void T_fmPreview::FormShow()
{
    T_fm::FormShow();
    // The flag is or-ed in so that the other state bits survive, and set after the base's FormShow
    // so that the window ends maximised whatever state the base left.
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Takes the focus from the child that holds it and gives it to the window at each activation. A
// focused child, such as a scroll area added by a descendant, could otherwise use PageUp or the
// arrows for itself.
void T_fmPreview::FormActivate()
{
    T_fm::FormActivate();
    if (QWidget *focused = focusWidget()) focused->clearFocus();
    setFocus(Qt::ActiveWindowFocusReason);
}

// Translates a key into the button that stands for it. Ctrl+PageDown picks buFim and plain
// PageDown picks buAvancar, while P without Ctrl leaves button null and goes on to the base with
// Key unchanged. A new shortcut needs its case here as well as its text in menuItem, since the
// menu text alone triggers nothing from the window.
void T_fmPreview::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    const bool ctrl = Shift & Qt::ControlModifier;
    const bool alt = Shift & Qt::AltModifier;
    QToolButton *button = nullptr;
    switch (Key) {
    case Qt::Key_1: button = ctrl ? bu100 : nullptr; break;
    case Qt::Key_L: button = ctrl ? buLarguraDaPagina : nullptr; break;
    case Qt::Key_I: button = ctrl ? buPaginaInteira : nullptr; break;
    case Qt::Key_G: button = ctrl ? buConfigurar : nullptr; break;
    case Qt::Key_P: button = ctrl ? buImprimir : nullptr; break;
    case Qt::Key_PageUp: button = ctrl ? buInicio : buVoltar; break;
    case Qt::Key_PageDown: button = ctrl ? buFim : buAvancar; break;
    case Qt::Key_F4: button = alt ? buFechar : nullptr; break;
    default: break;
    }
    if (button) {
        // Zero marks the key as used. It is set before the click because the handler may open a
        // dialog or close the window.
        Key = 0;
        button->click();
        return;
    }
    T_fm::FormKeyDown(Key, Shift);
}

bool T_fmPreview::event(QEvent *event)
{
    // the hints of the window's controls go to the first panel
    if (event->type() == QEvent::StatusTip) {
        // Qt passes the tip from the control up through its parents to the window. When the mouse
        // leaves the control an empty tip follows, which clears the panel. Returning true ends the
        // event here, so the base does not handle it again.
        sbStatusHint->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return T_fm::event(event);
}

void T_fmPreview::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, unlike exec(); the choice arrives later through the item's
    // triggered signal.
    pmOpcoes->popup(event->globalPos());
    event->accept();
}

// The base decides first whether the window may close, and a refused close changes nothing else.
// After an accepted one the main window, if there is one, is raised and activated, as the desktop
// might otherwise bring some other window forward.
void T_fmPreview::closeEvent(QCloseEvent *event)
{
    T_fm::closeEvent(event);
    if (!event->isAccepted()) return;
    if (QWidget *main = fm::MainForm()) {
        main->raise();
        main->activateWindow();
    }
}
