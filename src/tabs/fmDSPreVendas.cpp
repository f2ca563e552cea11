/*
 * Keeps a tree of the branch's open tabs, grouped by kind of service, and shows for the selected
 * node a description and a list of its orders, lines and totals. SubRefreshAtendimentos reads the
 * open tabs into abertos_, updates the nodes in place and ends in SubDescricao, which reads the
 * content of a tab and rebuilds the list when the node, its state or a fingerprint of the content
 * changed. Nodes hold codes rather than records: a launch code is found again by binary search in
 * abertos_, and atual_ is the index of the tab being worked on. FormCreate must run before the
 * rest, as it builds the root, the kind nodes and the statements. After that a one-second timer
 * drives both the countdown and the refresh, and a failed read stops it through erro.
 */
#include "tabs/fmDSPreVendas.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/dmVendas.h"
#include "shell/ImpressoraDoCaixa.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace PreVendas;

namespace {

// The window built last. The constructor overwrites it, so with two windows alive the older one is
// no longer reachable through Instancia.
T_fmDSPreVendas *instancia = nullptr;

// Milliseconds since the first call, from a timer that changes of the system clock do not move.
// The first call starts it and so may return 0, a value ultimoRefresh_ reserves for "refresh due".
qint64 relogioPadrao()
{
    static QElapsedTimer t;
    if (!t.isValid()) t.start();
    return t.elapsed();
}

// Kinds of the tree, in their order, with the term of their label, the right that shows them
// and their image.
struct TFormaDaArvore {
    // Stored in the kind node under PapelDados and used as the key of nosDasFormas_, so it must
    // match what TipoToFormaDeAtendimento gives for the tabs.
    int forma;
    const char16_t *termo;
    const char *direito;
    int imagem;
};
// criaArvore pairs these rows by position with its array of add actions, so both must change
// together. The order is that of the screen, not of the numbers: kind 4 comes before kind 3.
constexpr TFormaDaArvore FormasDaArvore[] = {
    {1, u"Balcão", "opVendasABl", 2},       {2, u"Mesas", "opVendasAMs", 3},
    {4, u"Cartões", "opVendasACr", 4},      {3, u"Apartamentos", "opVendasAAp", 4},
    {5, u"Serviços", "opVendasASr", 4},     {6, u"Delivery", "opVendasATl", 5},
    {7, u"Encomendas", "opVendasAEn", 6},
};

// The kinds whose tab nodes show the service number rather than the launch code.
bool comNumero(int forma) { return forma >= 2 && forma <= 5; }

int imagemGrandeDaForma(int forma)
{
    switch (forma) {
    case 1: return 2;
    case 2: case 3: return 3;
    case 4: case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    // The plain kind picture, the same one the panel shows when a kind node is selected.
    default: return 1;
    }
}

// The three zeros of the mask pad short numbers, so 7 gives 007 and sorts before 012 when the
// nodes are sorted by text. AtendimentoDoNo reads the number back from this text.
QString numero000(qint32 n) { return Funcoes::FormatFloat(u"#000"_s, n); }

// For display only: the value passes through a double here, while the sums stay in Currency.
QString dinheiro(Currency v) { return Funcoes::FormatFloat(u",0.00"_s, v.toDouble()); }

// A TDateTime difference is in days, and a day has 1440 minutes: 0.25 gives 360. The result is
// negative when ate comes before de.
double minutos(TDateTime de, TDateTime ate) { return (ate - de) * 1440.0; }

// The list's items are cached by a fingerprint of what they hold: a real hash of the values of
// every row, so that an edited note or two swapped quantities are seen as a change.
void hashValor(QCryptographicHash &h, const QVariant &v)
{
    // A null variant gets a mark of its own, so that it does not hash like an empty text.
    const QByteArray b = v.isNull() ? QByteArrayLiteral("\x01null") : v.toString().toUtf8();
    // The length goes in before the bytes so that neighbouring values cannot run together: "ab"
    // then "c" feeds 2ab1c, while "a" then "bc" feeds 1a2bc.
    const qint32 n = qint32(b.size());
    h.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n));
    h.addData(b);
}

QIcon iconeDoAtendimento(int imagem, int estado);

// The message of the exception being handled, for the status line.
QString mensagemAtual()
{
    // Throws the exception being handled again just to sort it by type. It may be called only from
    // inside a catch block, because a bare throw with no active exception ends the program. The
    // caller's own throw afterwards still passes on the original exception.
    try {
        throw;
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pictures

QPixmap PreVendas::Imagem(int Indice, int Tamanho)
{
    // Each picture is drawn on a 16 by 16 grid that the painter scales, so one set of coordinates
    // serves every size: at 32 the scale is 2. The indexes are also stored in the nodes and rows
    // as their type, where 7 to 11 mean a tab, so renumbering them changes more than the drawing.
    // An unknown index gives a transparent picture.
    QPixmap p(Tamanho, Tamanho);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = Tamanho / 16.0;
    g.scale(s, s);
    auto quadro = [&](QColor c) {
        g.setPen(QPen(c.darker(150), 1));
        g.setBrush(c);
        g.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    };
    auto letra = [&](const QString &t, QColor c = Qt::white) {
        QFont f = g.font();
        // In grid units, so the painter's scale applies to the letter too: 10 becomes 20 pixels in
        // a picture of 32.
        f.setPixelSize(10);
        f.setBold(true);
        g.setFont(f);
        g.setPen(c);
        g.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, t);
    };
    switch (Indice) {
    case 0: quadro(QColor(70, 110, 170)); letra(u"A"_s); break;            // the root
    case 1: quadro(QColor(110, 140, 190)); letra(u"≡"_s); break;           // a kind
    case 2: quadro(QColor(60, 150, 90)); letra(u"B"_s); break;             // counter
    case 3: quadro(QColor(150, 100, 50)); letra(u"M"_s); break;            // tables
    case 4: quadro(QColor(120, 80, 160)); letra(u"C"_s); break;            // cards, rooms, services
    case 5: quadro(QColor(200, 120, 30)); letra(u"D"_s); break;            // delivery
    case 6: quadro(QColor(40, 140, 160)); letra(u"E"_s); break;            // pre-orders and their dates
    case 7: case 8: {                                                      // recent / late order
        g.setPen(QPen(QColor(60, 60, 60), 1));
        g.setBrush(Indice == 7 ? QColor(120, 200, 120) : QColor(230, 80, 60));
        g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        g.setPen(QPen(Qt::white, 1.5));
        g.drawLine(QPointF(8, 8), QPointF(8, 4));
        g.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    }
    case 9: case 10: {                                                     // bill printed / long ago
        g.setPen(QPen(QColor(60, 60, 60), 1));
        g.setBrush(Indice == 9 ? QColor(250, 250, 235) : QColor(250, 200, 80));
        g.drawRect(QRectF(3.5, 1.5, 9, 13));
        g.setPen(QPen(QColor(90, 90, 90), 1));
        // Runs for y 4, 7 and 10, three lines of writing on the sheet. The half unit centres a
        // line one unit wide on its row of pixels.
        for (int y = 4; y <= 12; y += 3) g.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
        break;
    }
    case 11: quadro(QColor(200, 60, 140)); letra(u"»"_s); break;           // delivery on its way
    case 12: quadro(QColor(90, 120, 150)); letra(u"P"_s); break;           // an order
    case 13: g.setPen(QPen(QColor(90, 90, 90), 1)); g.setBrush(QColor(200, 210, 230));
             g.drawRect(QRectF(4.5, 5.5, 8, 6)); break;                    // a line
    case 14: quadro(QColor(170, 170, 90)); letra(u"Σ"_s); break;           // a product's summary
    case 15: quadro(QColor(50, 160, 110)); letra(u"$"_s); break;           // an advance
    case 16: quadro(QColor(70, 130, 200)); letra(u"✎"_s); break;           // modify
    case 17: quadro(QColor(200, 60, 60)); letra(u"✕"_s); break;            // delete
    default: break;
    }
    return p;
}

QPixmap PreVendas::ImagemDeEstado(int Indice)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    // State 0 still returns a picture of full size, only transparent, so the composed icon keeps
    // its layout whether or not the tab is marked.
    if (Indice <= 0) return p;
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(40, 40, 40), 1));
    g.setBrush(Indice == 1 ? QColor(60, 170, 60) : QColor(200, 50, 50));
    g.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return p;
}

namespace {

// A tab's node shows its state picture (marked here, marked elsewhere, or a blank) before its
// own picture.
QIcon iconeDoAtendimento(int imagem, int estado)
{
    // State on the left half, the tab's picture on the right. The tree needs an icon size of 32 by
    // 16 to show it unreduced, which SubRefreshAtendimentos sets.
    QPixmap composta(32, 16);
    composta.fill(Qt::transparent);
    QPainter g(&composta);
    g.drawPixmap(0, 0, ImagemDeEstado(estado));
    g.drawPixmap(16, 0, Imagem(imagem));
    // The painter has to finish before the pixmap is copied into the icon, as a pixmap must not be
    // shared while it is being painted.
    g.end();
    return QIcon(composta);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The tab's content

struct T_fmDSPreVendas::TLinha {
    // One row of consultaLinhas_, with the fields in the order of its columns. The launch, its
    // type, number, check-in, discount and freight belong to the tab and repeat on each of its
    // rows, so they are to be counted once per tab and not once per line.
    qint32 Lancamento = 0;
    int Tipo = 0;
    qint32 Atendimento = 0;
    qint32 CheckIn = 0;
    Currency Abatimento, ValorDoFrete;
    qint32 Pedido = 0;
    TDateTime DataDaInclusao, DataDaEntrega;
    qint32 Vendedor = 0;
    qint16 Item = 0;
    qint32 Produto = 0;
    double QDE = 0;
    Currency Preco, PrecoTotal;
    QString Observacoes;
    // Joined by launch code, so this too is a value of the whole tab repeated on each row.
    Currency ValorDaComissao;
};

struct T_fmDSPreVendas::TAdiantamento {
    // Orders the advances in the query and is kept in the list row, where it tells one advance
    // from another.
    qint16 SP = 0;
    qint16 PlanoDePagamento = 0;
    Currency ValorPago;
};

// The clock can be replaced, but it must return milliseconds: tmTimerTimer compares it with 60000
// and divides it by 1000.
std::function<qint64()> T_fmDSPreVendas::Relogio = relogioPadrao;

// Null before a window is built and after the one built last is destroyed.
T_fmDSPreVendas *T_fmDSPreVendas::Instancia() { return instancia; }

// Builds only the controls and actions. The tree nodes, the statements and the saved widths wait
// for FormCreate, and the timer for FormShow.
T_fmDSPreVendas::T_fmDSPreVendas(QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmDSPreVendas"_s);
    setWindowTitle(u"Vendas"_s);
    SetBorderStyle(bsSizeable);
    resize(980, 600);
    criaControles();
    criaAcoes();
    instancia = this;
}

T_fmDSPreVendas::~T_fmDSPreVendas()
{
    // A window built later has already taken the pointer over, and destroying this one must not
    // clear it.
    if (instancia == this) instancia = nullptr;
}

// Creates the toolbar and the three panes (tree, description, list) and wires their signals. The
// order in which the panes are given to the splitter is the order of the sizes that FormCreate
// restores and closeEvent saves.
void T_fmDSPreVendas::criaControles()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbFerramentas = new QToolBar(this);
    tbFerramentas->setObjectName(u"tbFerramentas"_s);
    tbFerramentas->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(tbFerramentas);

    spDivisao = new QSplitter(Qt::Horizontal, this);
    spDivisao->setObjectName(u"spDivisao"_s);
    layout->addWidget(spDivisao, 1);

    tvLancamentos = new QTreeWidget(spDivisao);
    tvLancamentos->setObjectName(u"tvLancamentos"_s);
    tvLancamentos->setHeaderHidden(true);
    tvLancamentos->setRootIsDecorated(false);
    tvLancamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvLancamentos->setMouseTracking(true);
    tvLancamentos->setContextMenuPolicy(Qt::CustomContextMenu);
    tvLancamentos->setDragEnabled(true);
    tvLancamentos->setAcceptDrops(true);
    tvLancamentos->setDragDropMode(QAbstractItemView::DragDrop);
    tvLancamentos->setDefaultDropAction(Qt::MoveAction);
    // Mouse and drop events of an item view arrive at its viewport and not at the view, so the
    // filter has to sit there.
    tvLancamentos->viewport()->installEventFilter(this);

    pnDescricao = new QWidget(spDivisao);
    pnDescricao->setObjectName(u"pnDescricao"_s);
    pnDescricao->installEventFilter(this);
    auto *desc = new QVBoxLayout(pnDescricao);
    auto *topo = new QHBoxLayout;
    pbIcone = new QLabel(pnDescricao);
    pbIcone->setObjectName(u"pbIcone"_s);
    pbIcone->setFixedSize(40, 40);
    lbDescricao = new QLabel(pnDescricao);
    lbDescricao->setObjectName(u"lbDescricao"_s);
    QFont negrito = lbDescricao->font();
    negrito.setBold(true);
    lbDescricao->setFont(negrito);
    topo->addWidget(pbIcone);
    topo->addWidget(lbDescricao, 1);
    desc->addLayout(topo);
    lbInformacoes = new QLabel(pnDescricao);
    lbInformacoes->setObjectName(u"lbInformacoes"_s);
    lbInformacoes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbInformacoes->setWordWrap(true);
    lbInformacoes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    desc->addWidget(lbInformacoes, 1);
    lbStatus = new QLabel(pnDescricao);
    lbStatus->setObjectName(u"lbStatus"_s);
    QFont menor = lbStatus->font();
    // A font set in pixels reports a point size of -1, which must not be reduced further.
    if (menor.pointSize() > 1) menor.setPointSize(menor.pointSize() - 1);
    lbStatus->setFont(menor);
    // Sets the starting colour and needs lbStatus to exist already.
    statusNormal({});
    desc->addWidget(lbStatus);

    lvPedidos = new QTreeWidget(spDivisao);
    lvPedidos->setObjectName(u"lvPedidos"_s);
    lvPedidos->setColumnCount(7);
    lvPedidos->setHeaderLabels({u"Produto"_s, u"Preço"_s, u"QD"_s, u"AQ"_s, u"Total"_s, QString(), QString()});
    lvPedidos->setRootIsDecorated(false);
    lvPedidos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPedidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPedidos->setDragEnabled(true);
    lvPedidos->setDragDropMode(QAbstractItemView::DragOnly);
    lvPedidos->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list needs the filter twice: keys and focus changes come to the view itself, mouse
    // events to its viewport.
    lvPedidos->installEventFilter(this);
    lvPedidos->viewport()->installEventFilter(this);
    const int larguras[] = {430, 64, 54, 30, 72, 25, 25};
    for (int i = 0; i < 7; ++i) lvPedidos->setColumnWidth(i, larguras[i]);
    for (int c : {int(colPreco), int(colQde), int(colTotal)}) lvPedidos->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Only the list has a stretch factor, so when the window grows the extra width goes to it and
    // the tree and the panel keep theirs.
    spDivisao->setStretchFactor(0, 0);
    spDivisao->setStretchFactor(1, 0);
    spDivisao->setStretchFactor(2, 1);

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(u"tmTimer"_s);
    // One tick per second serves the countdown; the data is read again only after 60 seconds. The
    // timer is not started here but in FormShow.
    tmTimer->setInterval(1000);
    fm::Handle(tmTimer, &QTimer::timeout, this, [this] { tmTimerTimer(); });
    // Selecting a node by mouse, key or code ends in SubDescricao through this signal. The current
    // item is null when the tree loses it, which is ignored. During a refresh the tree's signals
    // are blocked and SubDescricao is called directly.
    fm::Handle(tvLancamentos, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *atual, QTreeWidgetItem *) {
        if (atual) SubDescricao(atual);
    });
    fm::Handle(tvLancamentos, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The node under the pointer becomes current before the menu opens, so the commands act on
        // the node that was clicked. A click on the empty area keeps the current one.
        if (QTreeWidgetItem *i = tvLancamentos->itemAt(p)) tvLancamentos->setCurrentItem(i);
        pmPopup->popup(tvLancamentos->viewport()->mapToGlobal(p));
    });
    fm::Handle(lvPedidos, &QTreeWidget::customContextMenuRequested, this,
               [this](const QPoint &p) { pmPopup->popup(lvPedidos->viewport()->mapToGlobal(p)); });
    fm::Handle(lvPedidos, &QTreeWidget::itemSelectionChanged, this, [this] { habilitaComandosDaLista(); });
    fm::Handle(lvPedidos, &QTreeWidget::itemClicked, this,
               [this](QTreeWidgetItem *item, int coluna) { lvPedidosClick(item, coluna); });
    fm::Handle(lvPedidos, &QTreeWidget::itemDoubleClicked, this, [this] { lvPedidosDblClick(); });
    // The list's commands are worked out again both when the list gains the focus and when it
    // loses it. Having this window as context ends the connection when the window is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        if (antes == lvPedidos || agora == lvPedidos) habilitaComandosDaLista();
    });
}

// Sets the colour along with the text, since erro may have left the label red.
void T_fmDSPreVendas::statusNormal(const QString &Texto)
{
    lbStatus->setStyleSheet(u"color: palette(mid);"_s);
    lbStatus->setText(Texto);
}

// Stops the countdown and sets erro_, which keeps tmTimerTimer from reading again even when
// FormActivate calls it. FormShow clears the flag and starts the timer again.
void T_fmDSPreVendas::erro(const QString &Mensagem)
{
    tmTimer->stop();
    erro_ = true;
    lbStatus->setStyleSheet(u"color: red;"_s);
    lbStatus->setText(u"***erro "_s + Mensagem);
}

bool T_fmDSPreVendas::CaixaAberto() const
{
    // There may be no register at this station; a null pointer then counts as a closed register.
    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    return caixa && caixa->CaixaAberto();
}

bool T_fmDSPreVendas::Ativa() const
{
    // Inside the document area isActiveWindow speaks for the main window as a whole, so this
    // document must also be the area's active one. Outside it the window's own state is enough.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub && sub->window()->isActiveWindow();
    return isActiveWindow();
}

// ---------------------------------------------------------------------------------------------
// Creation, showing, closing

void T_fmDSPreVendas::FormCreate()
{
    T_fm::FormCreate();
    // The widths are stored under the control's name plus W, the same keys closeEvent writes; 200
    // and 240 are used when nothing is stored.
    const int wArvore = ReadFormConfig(tvLancamentos->objectName() + u'W', 200);
    const int wPainel = ReadFormConfig(pnDescricao->objectName() + u'W', 240);
    // The list takes what the other two leave, with a floor of 400: at a width of 980 with the
    // default widths it gets 540.
    spDivisao->setSizes({wArvore, wPainel, qMax(400, width() - wArvore - wPainel)});
    LoadListViewColumns(lvPedidos);

    criaArvore();

    // The open tabs of this branch with the time of their last order and the server's clock,
    // read whole at each refresh: one statement, prepared once and kept by the connection.
    consultaAbertos_ =
        u"SELECT L.Código AS Lançamento, L.DataDaInclusão, L.DataDeEdição, L.Status, L.Tipo, L.Atendimento, "
        "L.CheckIn, L.ConexãoDaEmissão, L.Cliente, L.DataDeRequisição, L.Memorando, L.Frete, L.ValorDoFrete, "
        "L.DataDeEnvio, L.Transportador, L.Vendedor, L.Homens, L.Mulheres, L.Crianças, "
        "MAX(P.DataDeEdição) AS ÚltimoPedido, "_s
        + DataBase::SrvNow()
        + u" AS DataServidor\n"
          "FROM Lançamentos L LEFT JOIN Pedidos P ON L.Código = P.Lançamento\n"
          "WHERE (L.DataDeEmissão IS NULL) AND (L.Tipo BETWEEN 1 AND 64) AND (L.Unidade = :U)\n"
          "GROUP BY L.Código, L.DataDaInclusão, L.DataDeEdição, L.Status, L.Tipo, L.Atendimento, L.CheckIn, "
          "L.ConexãoDaEmissão, L.Cliente, L.DataDeRequisição, L.Memorando, L.Frete, L.ValorDoFrete, L.DataDeEnvio, "
          "L.Transportador, L.Vendedor, L.Homens, L.Mulheres, L.Crianças"_s;
    // The content of one tab (or of every tab a connection marked), and its advances.
    const QString linhas =
        u"SELECT P.Lançamento, L.Tipo, L.Atendimento, L.CheckIn, L.Abatimento, L.ValorDoFrete, R.Pedido, "
        "P.DataDaInclusão, P.DataDaEntrega, P.Vendedor, R.Item, R.Produto, R.QDE, R.Preço, R.PreçoTotal, "
        "R.Observações, LV.ValorDaComissão\n"
        "FROM ((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
        "P.Código = R.Pedido) LEFT JOIN ("_s
        + FuncoesGerais::ViewComissao(true, u8("L.DataDeEmissão IS NULL")) + u") LV ON L.Código = LV.Lançamento\n"_s;
    // Closes the parenthesis opened by the WHERE added below, so the two parts only work together.
    // The ORDER BY is needed by subRefreshPedidos, which notices a new tab or order by comparing a
    // row with the one before: without it, one order could appear under several headings.
    const QString fimDasLinhas = u" = :P) AND (L.DataDeEmissão IS NULL) AND (P.Natureza = -1) AND (R.SubItem = 0)\n"
                                 "ORDER BY L.Atendimento, P.Lançamento, R.Pedido, R.Item"_s;
    // Index 0 filters by launch code and index 1 by the connection that marked the tabs.
    // leConteudo uses the same index for the lines and for the advances, so the two arrays must
    // keep the same meaning.
    consultaLinhas_[0] = linhas + u"WHERE (L.Código"_s + fimDasLinhas;
    consultaLinhas_[1] = linhas + u"WHERE (L.ConexãoDaEmissão"_s + fimDasLinhas;
    // Advances that are zero or negative are left out. One launch can be read from the payments
    // table alone; the version by connection has to join the launches to know who marked them and
    // whether they are still open.
    consultaAdiantamentos_[0] = u"SELECT P.SP, P.PlanoDePagamento, P.ValorPago\nFROM Lançamentos_PlanosDePagamento P\n"
                                "WHERE (P.Lançamento = :P) AND (P.ValorPago > 0.00)\nORDER BY P.SP"_s;
    consultaAdiantamentos_[1] =
        u"SELECT P.SP, P.PlanoDePagamento, P.ValorPago\n"
        "FROM Lançamentos L INNER JOIN Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento\n"
        "WHERE (L.ConexãoDaEmissão = :P) AND (L.DataDeEmissão IS NULL) AND (P.ValorPago > 0.00)\nORDER BY P.SP"_s;
    try {
        leAbertos();
    } catch (...) {
        // The message goes to the status line and the exception still travels on, so the creation
        // fails visibly instead of leaving an empty window.
        erro(mensagemAtual());
        throw;
    }
    // The change of current item calls SubDescricao, which fills the panel and the list for the
    // root before the first refresh.
    tvLancamentos->setCurrentItem(raiz_);
}

// Builds the root and the kinds this user may see, and sets the starting state of the actions from
// the rights and the register. Needs the actions to exist already.
void T_fmDSPreVendas::criaArvore()
{
    // Square icons will do while there are only the root and the kinds; the first refresh widens
    // the size for the two-part icons of the tabs.
    tvLancamentos->setIconSize(QSize(16, 16));
    raiz_ = new QTreeWidgetItem(tvLancamentos, {u"Atendimentos"_s});
    raiz_->setIcon(0, Imagem(0));
    // Every node must carry its picture number, because EhAtendimento tells tabs from other nodes
    // by it. The root has 0 and the kinds 2 to 6, all below the range of the tabs.
    raiz_->setData(0, PapelImagem, 0);
    raiz_->setData(0, PapelEstado, 0);
    const bool adiciona = TDireitos::UserAccess(u"opVendasAdi"_s);
    // Same order as FormasDaArvore, matched by position in the loop below.
    QAction *acoes[] = {acAdicionarBalcao, acAdicionarMesa, acAdicionarCartao, acAdicionarApartamento,
                        acAdicionarServico, acAdicionarDelivery, acAdicionarEncomenda};
    int i = 0;
    for (const TFormaDaArvore &f : FormasDaArvore) {
        QAction *acao = acoes[i++];
        FuncoesInfo::TInfoTipoAtendimento info;
        FuncoesInfo::GetInfoTipoAtendimento(f.forma, info);
        // A kind is shown when it is configured, active and allowed to the user. Adding a tab also
        // needs the general right to add, so a kind can be visible with its add action disabled.
        const bool mostra = info.Configurado && info.Ativo && TDireitos::UserAccess(QString::fromLatin1(f.direito));
        acao->setEnabled(mostra && adiciona);
        // A hidden kind gets no entry in nosDasFormas_, and the refresh creates no node for its
        // tabs.
        if (!mostra) continue;
        auto *no = new QTreeWidgetItem(raiz_, {Funcoes::Nomenclatura2(QString::fromUtf16(f.termo))});
        no->setIcon(0, Imagem(f.imagem));
        no->setData(0, PapelImagem, f.imagem);
        no->setData(0, PapelEstado, 0);
        // For a kind this role holds the kind number, for a tab the launch code. Code reading it
        // must know which node it has: 5 may be the services or launch 5.
        no->setData(0, PapelDados, f.forma);
        nosDasFormas_.insert(f.forma, no);
        formasComDireito_ << f.forma;
    }
    auto pode = [](QAction *a) { return a->isEnabled(); };
    // Quick adding covers the kinds known by a number, the same four that comNumero accepts, and
    // needs at least one of them enabled.
    acAdicionarRapidamente->setEnabled(pode(acAdicionarMesa) || pode(acAdicionarCartao) || pode(acAdicionarServico)
                                       || pode(acAdicionarApartamento));
    const bool caixa = CaixaAberto();
    // Either right, to close or to print the bill, is enough here, but only with the register
    // open.
    podeEncerrar_ = (TDireitos::UserAccess(u"opVendasCEn"_s) || TDireitos::UserAccess(u"opVendasCIm"_s)) && caixa;
    for (QAction *a : {acRemover, acReabrir, acTransferir, acContaDesfazer}) a->setEnabled(caixa);
    acAdiantamento->setEnabled(caixa && TDireitos::UserAccess(u"opVendasAdt"_s));
    acCheckIn->setEnabled(TDireitos::UserAccess(u"opVendasChn"_s));
    const bool conta = TDireitos::UserAccess(u"opVendasCIm"_s);
    acContaImprimir->setEnabled(conta);
    acContaImprimirParcial->setEnabled(conta);
    acConfiguracoes->setEnabled(TDireitos::UserAccess(u"opVendasCfg"_s));
    acEntregar->setEnabled(pode(acAdicionarDelivery) || pode(acAdicionarEncomenda));
    // Off until a tab is selected; SubDescricao then decides from the tab's mark, the right and
    // the register.
    acContaEncerrar->setEnabled(false);
    acAcima->setEnabled(false);
    raiz_->setExpanded(true);
}

void T_fmDSPreVendas::FormShow()
{
    T_fm::FormShow();
    // The screen is where waiters and cashiers work: it opens over the whole document area.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !FirstShowDone())
        QTimer::singleShot(0, sub, [sub] { sub->showMaximized(); });
    // The columns with the modify and delete buttons appear only with the register open. Each
    // rebuild of the list sets their visibility again.
    const bool caixa = CaixaAberto();
    lvPedidos->setColumnHidden(colModificar, !caixa);
    lvPedidos->setColumnHidden(colExcluir, !caixa);
    raiz_->setExpanded(true);
    // Zero means that a refresh is due, whatever the clock says.
    ultimoRefresh_ = 0;
    // The flag is cleared and the timer started before the read, because a failure in it calls
    // erro, which sets the flag and stops the timer. In the opposite order a failed refresh would
    // be tried again every second.
    erro_ = false;
    tmTimer->start();
    SubRefreshAtendimentos(-1);
}

void T_fmDSPreVendas::FormActivate()
{
    T_fm::FormActivate();
    // Runs a tick at once, so an overdue refresh does not wait and the countdown shows the F5 hint
    // of the active window.
    tmTimerTimer();
}

void T_fmDSPreVendas::closeEvent(QCloseEvent *event)
{
    // No tick may start a refresh while the marks are being removed.
    tmTimer->stop();
    try {
        desmarcaTodos(true);
    } catch (...) {
        // A failure to remove the marks is reported but does not keep the window from closing.
        fm::HandleException();
    }
    SaveListViewColumns(lvPedidos);
    const QList<int> tamanhos = spDivisao->sizes();
    // Only the tree and panel widths are saved; the list's is worked out from them on creation.
    if (tamanhos.size() >= 2) {
        WriteFormConfig(tvLancamentos->objectName() + u'W', tamanhos[0]);
        WriteFormConfig(pnDescricao->objectName() + u'W', tamanhos[1]);
    }
    T_fm::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Timer and refresh

void T_fmDSPreVendas::tmTimerTimer()
{
    if (erro_ || Funcoes::ApplicationTerminating()) return;
    // A tick does nothing inside a transaction, so the timed reads do not mix with work in
    // progress. Both the program's own depth counter and the connection's state are checked. The
    // next tick tries again.
    if (DataBase::TransactionDepth() > 0) return;
    if (TConnection *c = TConnection::Default(); c && c->InTransaction()) return;
    const qint64 passados = Relogio() - ultimoRefresh_;
    // The refresh runs when it was asked for with 0 or when more than 60 seconds have passed.
    if (ultimoRefresh_ == 0 || passados > 60000) {
        try {
            SubRefreshAtendimentos(-1);
        } catch (...) {
            // A failed read has already gone through erro, so the following ticks return at the
            // top and the same message does not come back every second.
            fm::HandleException();
        }
        return;
    }
    // A started second counts as gone: after 12000 ms 48 remain, after 12500 ms 47. At 0, from
    // just after 59 seconds until the refresh, the line is left blank.
    const qint64 restantes = 60 - passados / 1000 - ((passados % 1000) ? 1 : 0);
    if (restantes > 0) statusNormal((Ativa() ? u" F5  "_s : QString()) + QString::number(restantes));
    else statusNormal({});
}

// Replaces abertos_ with a fresh read. The rows are gathered in a separate vector, so a read that
// fails halfway leaves the old list and atual_ as they were.
void T_fmDSPreVendas::leAbertos()
{
    TConnection *c = TConnection::Default();
    // The connection is used right below, so this relies on MyExcept raising and not returning.
    if (!c) Funcoes::MyExcept(u"Não há conexão com o banco de dados."_s);
    QVector<TAberto> lidos;
    lidos.reserve(abertos_.size() + 16);
    c->SelectEach(consultaAbertos_, {QVariant(Funcoes::UnidadeLocal())}, [&lidos](const QVector<QVariant> &r) {
        // The columns are read by position, 0 to 20, in the order of consultaAbertos_. Adding a
        // column there means renumbering here and repeating it in the GROUP BY.
        TAberto a;
        a.Lancamento = Funcoes::VarAsInteger(r[0]);
        a.DataDaInclusao = Funcoes::VarAsDateTime(r[1]);
        a.DataDeEdicao = Funcoes::VarAsDateTime(r[2]);
        a.Status = Funcoes::VarAsInteger(r[3]);
        a.Tipo = Funcoes::VarAsInteger(r[4]);
        a.Atendimento = Funcoes::VarAsInteger(r[5]);
        a.CheckIn = Funcoes::VarAsInteger(r[6]);
        a.Conexao = Funcoes::VarAsInteger(r[7]);
        a.Cliente = Funcoes::VarAsString(r[8]);
        a.DataDeRequisicao = Funcoes::VarAsDateTime(r[9]);
        // Cut to 120 characters, as it is only shown in the narrow description panel.
        a.Memorando = Funcoes::VarAsString(r[10]).left(120);
        a.Frete = Funcoes::VarAsInteger(r[11]);
        a.ValorDoFrete = Funcoes::VarAsCurrency(r[12]);
        a.DataDeEnvio = Funcoes::VarAsDateTime(r[13]);
        a.Transportador = Funcoes::VarAsInteger(r[14]);
        a.Vendedor = Funcoes::VarAsInteger(r[15]);
        a.Homens = Funcoes::VarAsInteger(r[16]);
        a.Mulheres = Funcoes::VarAsInteger(r[17]);
        a.Criancas = Funcoes::VarAsInteger(r[18]);
        a.UltimoPedido = Funcoes::VarAsDateTime(r[19]);
        a.DataServidor = Funcoes::VarAsDateTime(r[20]);
        lidos.push_back(std::move(a));
        return true;
    });
    // The query sets no order, and the searches with lower_bound here and in LancamentoDoNo need
    // the list ascending by launch code.
    std::sort(lidos.begin(), lidos.end(), [](const TAberto &a, const TAberto &b) { return a.Lancamento < b.Lancamento; });
    // The position is kept by code, since an index means nothing in the new list. With tabs 10,
    // 20, 30 and 20 current, closing 10 moves atual_ from 1 to 0. If the current tab itself is
    // gone atual_ stays -1.
    const qint32 atual = Atual() ? Atual()->Lancamento : 0;
    abertos_ = std::move(lidos);
    atual_ = -1;
    if (atual) {
        auto it = std::lower_bound(abertos_.cbegin(), abertos_.cend(), atual,
                                   [](const TAberto &a, qint32 l) { return a.Lancamento < l; });
        if (it != abertos_.cend() && it->Lancamento == atual) atual_ = int(it - abertos_.cbegin());
    }
}

int T_fmDSPreVendas::estadoDoNo(const QTreeWidgetItem *No) const { return No ? No->data(0, PapelEstado).toInt() : 0; }

// Lancamento above zero is the tab to select, 0 keeps the selected tab or else the one at atual_,
// and -1 keeps the current node of whatever type. Modo -2 selects the root when the tab is not
// found. An exception from the reads passes on to the caller after erro.
void T_fmDSPreVendas::SubRefreshAtendimentos(qint32 Lancamento, int Modo)
{
    total_ = Currency();
    lbStatus->setStyleSheet(u"color: palette(mid);"_s);
    lbStatus->setText(u"Atualizando..."_s);
    // The read below blocks the event loop, so the text is painted now or it would not be seen.
    lbStatus->repaint();
    tvLancamentos->setUpdatesEnabled(false);
    // Changes to the tree would otherwise fire currentItemChanged and describe a node while the
    // tree is half updated.
    const QSignalBlocker bloqueio(tvLancamentos);
    // Turns the painting of the tree on again on every way out, exceptions included.
    struct TFim {
        QTreeWidget *t;
        ~TFim() { t->setUpdatesEnabled(true); }
    } fim{tvLancamentos};

    if (Lancamento == 0) {
        QTreeWidgetItem *sel = tvLancamentos->currentItem();
        Lancamento = sel && EhAtendimento(sel) ? sel->data(0, PapelDados).toInt() : (Atual() ? Atual()->Lancamento : 0);
    }
    try {
        // Read before a node is touched, so a failure leaves the tree as it was.
        leAbertos();
    } catch (...) {
        erro(mensagemAtual());
        throw;
    }

    // The tab nodes there are, by launch code.
    QHash<qint32, QTreeWidgetItem *> nos;
    // Tabs sit directly under their kind, except for pre-orders, which have a date node in
    // between; hence the second level.
    for (QTreeWidgetItem *forma : std::as_const(nosDasFormas_)) {
        for (int i = 0; i < forma->childCount(); ++i) {
            QTreeWidgetItem *filho = forma->child(i);
            if (EhAtendimento(filho)) nos.insert(filho->data(0, PapelDados).toInt(), filho);
            else
                for (int j = 0; j < filho->childCount(); ++j)
                    nos.insert(filho->child(j)->data(0, PapelDados).toInt(), filho->child(j));
        }
    }
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    // Both limits are in minutes, as they are compared with the result of minutos.
    const int limitePedido = Funcoes::Pedido_TempoLimite();
    const int limiteConta = Funcoes::Conta_TempoLimite();
    QSet<QTreeWidgetItem *> vistos;
    for (const TAberto &a : std::as_const(abertos_)) {
        const int forma = Constantes::TipoToFormaDeAtendimento(a.Tipo);
        QTreeWidgetItem *pai = nosDasFormas_.value(forma);
        QTreeWidgetItem *no = nos.value(a.Lancamento);
        QString textoDaData;
        if (forma == 7) {
            textoDaData = Funcoes::FormatDateTime(u"yyyy.mm.dd"_s, a.DataDeRequisicao);
            if (no && no->parent() && no->parent()->text(0) != textoDaData) {
                delete no;
                no = nullptr;
            }
        }
        if (!no) {
            // The kind is not shown to this user, so its tab gets no node.
            if (!pai) continue;
            if (forma == 7) {
                QTreeWidgetItem *data = nullptr;
                for (int i = 0; i < pai->childCount() && !data; ++i)
                    if (pai->child(i)->text(0) == textoDaData) data = pai->child(i);
                // The text of the date identifies its node, so tabs for the same day share one.
                // Year, month and day in that order make the text sort equal to date order.
                if (!data) {
                    data = new QTreeWidgetItem(pai, {textoDaData});
                    data->setIcon(0, Imagem(6));
                    data->setData(0, PapelImagem, 6);
                    data->setData(0, PapelEstado, 0);
                }
                pai = data;
            }
            // Tabs of kinds 2 to 5 are labelled with their service number, the others with the
            // launch code; AtendimentoDoNo makes the same choice when it reads from abertos_.
            no = new QTreeWidgetItem(pai, {comNumero(forma) ? numero000(a.Atendimento) : FuncoesGerais::MultID(a.Lancamento)});
            no->setData(0, PapelDados, a.Lancamento);
        }
        vistos.insert(no);
        int imagem;
        // With the bill printed, the age counts from the last edit; otherwise from the last order,
        // and a tab without orders counts as late. With an order limit of 30, 30 minutes still
        // give picture 7 and 31 give 8. Both times come from the database, so this station's clock
        // plays no part.
        if (a.Status & 32) imagem = minutos(a.DataDeEdicao, a.DataServidor) > limiteConta ? 10 : 9;
        else imagem = a.UltimoPedido.value() == 0 || minutos(a.UltimoPedido, a.DataServidor) > limitePedido ? 8 : 7;
        // Set last because a sent delivery hides the other pictures, whatever its age or bill.
        if (a.DataDeEnvio.value() != 0) imagem = 11;
        // 0 is unmarked, 1 marked by this session, 2 marked by another. SubDescricao packs this
        // value into the list's tag and counts on it staying below 4.
        const int estado = a.Conexao == 0 ? 0 : a.Conexao == conexao ? 1 : 2;
        // Only what changed is drawn again: the tree is updated in place.
        if (no->data(0, PapelImagem).toInt() != imagem || no->data(0, PapelEstado).toInt() != estado
            || no->icon(0).isNull()) {
            no->setData(0, PapelImagem, imagem);
            no->setData(0, PapelEstado, estado);
            no->setIcon(0, iconeDoAtendimento(imagem, estado));
        }
    }
    // Nodes of tabs no longer open go.
    for (auto it = nos.cbegin(); it != nos.cend(); ++it)
        if (!vistos.contains(it.value())) delete it.value();
    // Date nodes left without tabs go, and the new nodes take their place in the order.
    for (QTreeWidgetItem *forma : std::as_const(nosDasFormas_)) subCheckNode(forma);
    tvLancamentos->setIconSize(QSize(32, 16));

    QTreeWidgetItem *selecionar = nullptr;
    if (Lancamento > 0) {
        qint32 codigo = Lancamento;
        // A value below the first launch code is taken as the service number of a tab and
        // translated to its launch code; 0 means there is none.
        if (Lancamento < Funcoes::PrimeiroLancamento()) codigo = FuncoesRestaurante::LancamentoDoAtendimento(Lancamento);
        if (codigo > 0) selecionar = SubNodeFromLancamento2(raiz_, codigo);
    }
    // Only Modo -2 goes to the root for a tab that is not found. In the other cases the current
    // node stays, with the root as last resort, so there is always a node to describe.
    if (!selecionar && Modo == -2) selecionar = raiz_;
    if (!selecionar && Lancamento != -1) selecionar = tvLancamentos->currentItem();
    if (!selecionar) selecionar = tvLancamentos->currentItem() ? tvLancamentos->currentItem() : raiz_;
    tvLancamentos->setCurrentItem(selecionar);
    tvLancamentos->scrollToItem(selecionar);
    // Called directly because the signal that normally leads here is still blocked.
    SubDescricao(selecionar);
    statusNormal({});
    // Taken after the work, so the 60 seconds run from the end of the refresh and a slow read does
    // not shorten the pause.
    ultimoRefresh_ = Relogio();
    // The clock may return 0 in its first millisecond, which would be read as a refresh still due.
    if (ultimoRefresh_ == 0) ultimoRefresh_ = 1;
}

void T_fmDSPreVendas::subCheckNode(QTreeWidgetItem *No)
{
    // Runs backwards because deleting a child shifts those after it. Only nodes that are not tabs
    // are removed, in practice the dates of the pre-orders.
    for (int i = No->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *filho = No->child(i);
        if (!EhAtendimento(filho) && filho->childCount() == 0) delete filho;
        else if (!EhAtendimento(filho)) filho->sortChildren(0, Qt::AscendingOrder), filho->setExpanded(true);
    }
    No->sortChildren(0, Qt::AscendingOrder);
    No->setExpanded(true);
}

// ---------------------------------------------------------------------------------------------
// Nodes

bool T_fmDSPreVendas::EhAtendimento(const QTreeWidgetItem *No) const
{
    if (!No) return false;
    // The picture number is the node's type. A node just created has none yet and reads as 0, so
    // it counts as a tab only after its picture has been set.
    const int i = No->data(0, PapelImagem).toInt();
    return i >= 7 && i <= 11;
}

int T_fmDSPreVendas::formaDoNo(const QTreeWidgetItem *No) const
{
    while (No && No->parent() != raiz_) No = No->parent();
    // Climbs until the node just below the root: a pre-order goes through its date to kind 7. The
    // root itself and null give 0.
    return No ? No->data(0, PapelDados).toInt() : 0;
}

// Without Posicionar it just returns the code held in the node, which for a kind is the kind
// number. With it, atual_ moves to the tab, or stays unchanged with 0 returned when the tab is not
// in abertos_. Callers must therefore check for 0 before using atual_.
qint32 T_fmDSPreVendas::LancamentoDoNo(const QTreeWidgetItem *No, bool Posicionar)
{
    if (!No) return 0;
    const qint32 lancamento = No->data(0, PapelDados).toInt();
    if (!Posicionar) return lancamento;
    auto it = std::lower_bound(abertos_.cbegin(), abertos_.cend(), lancamento,
                               [](const TAberto &a, qint32 l) { return a.Lancamento < l; });
    if (it == abertos_.cend() || it->Lancamento != lancamento) return 0;
    atual_ = int(it - abertos_.cbegin());
    return lancamento;
}

qint32 T_fmDSPreVendas::AtendimentoDoNo(const QTreeWidgetItem *No, bool Posicionar)
{
    if (!EhAtendimento(No)) return 0;
    if (Posicionar) {
        // A tab no longer in the last read has no record to take the number from.
        if (LancamentoDoNo(No, true) == 0) return 0;
        const TAberto &a = abertos_[atual_];
        return comNumero(Constantes::TipoToFormaDeAtendimento(a.Tipo)) ? a.Atendimento : a.Lancamento;
    }
    // Without moving atual_ the number comes from the label: the digits up to the first space, so
    // 012 gives 12. A label without digits gives 0.
    QString digitos;
    for (QChar c : No->text(0)) {
        if (c == u' ') break;
        if (c.isDigit()) digitos += c;
    }
    return digitos.toInt();
}

QTreeWidgetItem *T_fmDSPreVendas::SubNodeFromLancamento2(QTreeWidgetItem *Pai, qint32 Lancamento) const
{
    if (!Pai) return nullptr;
    for (int i = 0; i < Pai->childCount(); ++i) {
        QTreeWidgetItem *filho = Pai->child(i);
        // The tab test must come with the comparison, because kinds keep their number in the same
        // role: a search for launch 5 would otherwise stop at the services.
        if (EhAtendimento(filho) && filho->data(0, PapelDados).toInt() == Lancamento) return filho;
        if (QTreeWidgetItem *achado = SubNodeFromLancamento2(filho, Lancamento)) return achado;
    }
    return nullptr;
}

QTreeWidgetItem *T_fmDSPreVendas::SubNodeFromAtendimento(qint32 Numero) const
{
    // The first match in tree order wins, so with a table 5 and a card 5 open the table is
    // returned. The cast is needed because AtendimentoDoNo can move atual_, which it does not do
    // with false.
    for (QTreeWidgetItemIterator it(raiz_); *it; ++it)
        if (EhAtendimento(*it) && const_cast<T_fmDSPreVendas *>(this)->AtendimentoDoNo(*it, false) == Numero) return *it;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Description and list

QString T_fmDSPreVendas::informacoes(const TAberto &a) const
{
    QStringList blocos;
    // The server's time at the last read, so durations do not depend on this station's clock and
    // advance only with a refresh.
    const TDateTime agora = a.DataServidor;
    QString linhas = Funcoes::MyDecodeDate2(u"Abertura:\n"_s, u"Permanência:"_s, QString(), a.DataDaInclusao, agora);
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    if (a.Conexao != 0) linhas += a.Conexao == conexao ? u"\nEm encerramento"_s : u"\nEncerrando em outro perfil"_s;
    blocos << linhas;
    const int forma = Constantes::TipoToFormaDeAtendimento(a.Tipo);
    // A client code of "0" also means no client.
    if (!a.Cliente.isEmpty() && a.Cliente != u"0") {
        FuncoesInfo::TInfoFavorecido c;
        FuncoesInfo::GetInfoCliente(a.Cliente, c);
        QString cliente = u"Cliente:\n"_s + Funcoes::DescricaoMinima(c.Nome, 20);
        if (!c.Telefones.isEmpty()) cliente += u'\n' + c.Telefones;
        blocos << cliente;
        // The address matters only where something is taken to the client: delivery and
        // pre-orders.
        if ((forma == 6 || forma == 7) && !c.Endereco.isEmpty())
            blocos << Funcoes::MyEndereco2(c.Endereco, c.Numero, c.Complemento) + u'\n' + c.Bairro + u'\n'
                          + Funcoes::MyCEP(c.CEP) + u' ' + c.Cidade + u'-' + c.UF;
    }
    if (a.DataDeRequisicao.value() != 0) {
        // The delay stops growing once the order is sent; until then it runs to the present.
        const TDateTime saida = a.DataDeEnvio.value() != 0 ? a.DataDeEnvio : agora;
        blocos << Funcoes::MyDecodeDate2(u"Requisição:\n"_s, u"Atraso:"_s, QString(), a.DataDeRequisicao, saida);
    }
    // The freight is kept as a product code, whose description names it. The carrier appears only
    // after the sending date is set.
    if (a.Frete > 0) {
        FuncoesInfo::TInfoProduto p;
        FuncoesInfo::GetInfoProduto(a.Frete, p);
        QString frete = p.Descricao;
        if (a.DataDeEnvio.value() != 0) {
            frete += u'\n' + Funcoes::MyDecodeDate2(u"Envio:\n"_s, u"Saiu há:"_s, QString(), a.DataDeEnvio, agora);
            if (a.Transportador > 0) {
                FuncoesInfo::TInfoFavorecido t;
                FuncoesInfo::GetInfoFornecedor(a.Transportador, t);
                frete += u'\n' + Funcoes::DescricaoMinima(t.Nome, 20);
            }
        }
        blocos << frete;
    }
    QStringList resto;
    if (a.Vendedor > 0) {
        FuncoesInfo::TInfoFavorecido v;
        FuncoesInfo::GetInfoFornecedor(a.Vendedor, v);
        resto << u"Responsável:\n"_s + v.Nome;
    }
    if (!a.Memorando.isEmpty()) resto << u"Memorando:\n"_s + a.Memorando;
    const int contar = Funcoes::ContarOsClientes2();
    // With setting 1 men, women and children are counted apart; with 3 Homens holds the number of
    // people. Other values show no count.
    if (contar == 1) {
        if (a.Homens > 0) resto << Funcoes::Concorda(u"%c home+m*ns"_s, u' ', a.Homens);
        if (a.Mulheres > 0) resto << Funcoes::Concorda(u"%c mulher*es"_s, u' ', a.Mulheres);
        if (a.Criancas > 0) resto << Funcoes::Concorda(u"%c criança*s"_s, u' ', a.Criancas);
    } else if (contar == 3 && a.Homens > 0) {
        resto << Funcoes::Concorda(u"%c pessoa*s"_s, u' ', a.Homens);
    }
    if (!resto.isEmpty()) blocos << resto.join(u'\n');
    return blocos.join(u"\n\n"_s);
}

void T_fmDSPreVendas::leConteudo(const TAberto &a, QList<TLinha> &Linhas, QList<TAdiantamento> &Adiantamentos)
{
    TConnection *c = TConnection::Default();
    // A marked tab is read together with every open tab marked by the same connection, since they
    // are shown as one account. The single parameter is then the connection and not the launch
    // code.
    const bool marcado = a.Conexao != 0;
    const QVariantList p{marcado ? a.Conexao : a.Lancamento};
    // Read by position in the order of the columns of consultaLinhas_.
    c->SelectEach(consultaLinhas_[marcado ? 1 : 0], p, [&Linhas](const QVector<QVariant> &r) {
        TLinha l;
        l.Lancamento = Funcoes::VarAsInteger(r[0]);
        l.Tipo = Funcoes::VarAsInteger(r[1]);
        l.Atendimento = Funcoes::VarAsInteger(r[2]);
        l.CheckIn = Funcoes::VarAsInteger(r[3]);
        l.Abatimento = Funcoes::VarAsCurrency(r[4]);
        l.ValorDoFrete = Funcoes::VarAsCurrency(r[5]);
        l.Pedido = Funcoes::VarAsInteger(r[6]);
        l.DataDaInclusao = Funcoes::VarAsDateTime(r[7]);
        l.DataDaEntrega = Funcoes::VarAsDateTime(r[8]);
        l.Vendedor = Funcoes::VarAsInteger(r[9]);
        l.Item = qint16(Funcoes::VarAsInteger(r[10]));
        l.Produto = Funcoes::VarAsInteger(r[11]);
        l.QDE = Funcoes::VarAsFloat(r[12]);
        l.Preco = Funcoes::VarAsCurrency(r[13]);
        l.PrecoTotal = Funcoes::VarAsCurrency(r[14]);
        l.Observacoes = Funcoes::VarAsString(r[15]);
        l.ValorDaComissao = Funcoes::VarAsCurrency(r[16]);
        Linhas << l;
        return true;
    });
    c->SelectEach(consultaAdiantamentos_[marcado ? 1 : 0], p, [&Adiantamentos](const QVector<QVariant> &r) {
        Adiantamentos << TAdiantamento{qint16(Funcoes::VarAsInteger(r[0])), qint16(Funcoes::VarAsInteger(r[1])), Funcoes::VarAsCurrency(r[2])};
        return true;
    });
}

// Fills the panel for any node and rebuilds the list only when needed. A tab is read from the
// database each time, as the fingerprint needs its content; what is spared is the rebuild, and
// with it the operator's selection and scroll position. It leaves atual_ on the tab, which
// subRefreshPedidos relies on.
void T_fmDSPreVendas::SubDescricao(QTreeWidgetItem *No)
{
    if (!No) return;
    total_ = Currency();
    acAcima->setEnabled(No != raiz_);
    QList<TLinha> linhas;
    QList<TAdiantamento> adiantamentos;
    quint64 checksum = 0;
    const bool atendimento = EhAtendimento(No);
    if (No == raiz_) {
        lbDescricao->setText(No->text(0));
        lbInformacoes->clear();
        pbIcone->setPixmap(Imagem(0, 32));
    } else if (!atendimento) {
        lbDescricao->setText(No->text(0));
        lbInformacoes->setText(No->childCount() ? Funcoes::Concorda(u"Contem %c ite+m*ns"_s, u' ', No->childCount())
                                                : u"Sem lançamentos"_s);
        pbIcone->setPixmap(Imagem(1, 32));
    } else {
        // Positions atual_, which the next line uses as an index. When the tab is missing from the
        // last read, the panel and list stay as they are.
        if (LancamentoDoNo(No, true) == 0) return;
        const TAberto a = abertos_[atual_];
        const int forma = Constantes::TipoToFormaDeAtendimento(a.Tipo);
        lbDescricao->setText(Funcoes::PrimeiraLetraCaps(Constantes::ATD_DESCRICOES.at(forma)) + u'\n'
                             + (a.Atendimento ? numero000(a.Atendimento) + u" ("_s + FuncoesGerais::MultID(a.Lancamento) + u')'
                                              : FuncoesGerais::MultID(a.Lancamento)));
        pbIcone->setPixmap(Imagem(imagemGrandeDaForma(forma), 32));
        lbInformacoes->setText(informacoes(a));
        try {
            leConteudo(a, linhas, adiantamentos);
        } catch (...) {
            erro(mensagemAtual());
            throw;
        }
        // Covers each field of the rows, so a new field that the list shows must be added here
        // too, or a change in it would not redraw the list.
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const TLinha &l : std::as_const(linhas))
            for (const QVariant &v : {QVariant(l.Lancamento), QVariant(l.Tipo), QVariant(l.Atendimento), QVariant(l.CheckIn),
                                      QVariant(l.Abatimento.toDouble()), QVariant(l.ValorDoFrete.toDouble()),
                                      QVariant(l.Pedido), QVariant(l.DataDaInclusao.value()),
                                      QVariant(l.DataDaEntrega.value()), QVariant(l.Vendedor), QVariant(l.Item),
                                      QVariant(l.Produto), QVariant(l.QDE), QVariant(l.Preco.toDouble()),
                                      QVariant(l.PrecoTotal.toDouble()), QVariant(l.Observacoes),
                                      QVariant(l.ValorDaComissao.toDouble())})
                hashValor(h, v);
        // Marks where the lines end and the advances begin.
        h.addData(QByteArrayLiteral("|"));
        for (const TAdiantamento &ad : std::as_const(adiantamentos))
            for (const QVariant &v : {QVariant(ad.SP), QVariant(ad.PlanoDePagamento), QVariant(ad.ValorPago.toDouble())})
                hashValor(h, v);
        const QByteArray r = h.result();
        // The first 8 of the 20 bytes are enough to notice a change.
        memcpy(&checksum, r.constData(), sizeof checksum);
    }
    if (!atendimento) {
        // For the root and the kinds the names and pictures of the children are what the list
        // shows, so a tab that becomes late also changes the fingerprint.
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (int i = 0; i < No->childCount(); ++i) {
            hashValor(h, No->child(i)->text(0));
            hashValor(h, No->child(i)->data(0, PapelImagem));
        }
        const QByteArray r = h.result();
        memcpy(&checksum, r.constData(), sizeof checksum);
    }
    // Node and state in one number: the state, 0 to 2, fits in the room left by multiplying the
    // address by 4. Marking or unmarking the same tab thus counts as a new list.
    const quint64 tag = quint64(quintptr(No)) * 4 + quint64(estadoDoNo(No));
    const bool novo = tag != tagDaLista_;
    if (novo || checksum != checksum_) {
        // Taken before the rebuild, which clears the list.
        const int indiceAnterior = lvPedidos->currentItem() ? lvPedidos->indexOfTopLevelItem(lvPedidos->currentItem()) : -1;
        lvPedidos->setUpdatesEnabled(false);
        if (atendimento) subRefreshPedidos(No, linhas, adiantamentos);
        else subRefreshItems(No);
        lvPedidos->setUpdatesEnabled(true);
        if (novo) {
            const TAberto *a = atendimento ? Atual() : nullptr;
            const qint32 conexao = Funcoes::InfoSessao().Sessao;
            // Closing needs a selected tab, an open register, the right, and a tab that is free or
            // marked by this session. It is decided again only when the tag changes, and a change
            // of mark does change it.
            acContaEncerrar->setEnabled(a && CaixaAberto() && TDireitos::UserAccess(u"opVendasCEn"_s)
                                        && (a->Conexao == 0 || a->Conexao == conexao));
        }
        QTreeWidgetItem *sel = nullptr;
        const int n = lvPedidos->topLevelItemCount();
        if (atendimento) {
            // The first row without text is the blank one that follows the totals, so the row
            // above it is the final total, or what remains after the advances. That is the figure
            // the operator sees first.
            for (int i = 0; i < n && !sel; ++i)
                if (lvPedidos->topLevelItem(i)->text(colProduto).isEmpty() && i > 0) sel = lvPedidos->topLevelItem(i - 1);
        } else if (n > 0) {
            // A newly selected node starts at its last row. The same node keeps its row while it
            // still exists: with row 4 selected and only 4 rows left, it goes back to row 0.
            const int i = novo ? n - 1 : (indiceAnterior >= 0 && indiceAnterior < n ? indiceAnterior : 0);
            sel = lvPedidos->topLevelItem(i);
        }
        if (sel) {
            lvPedidos->setCurrentItem(sel);
            lvPedidos->scrollToItem(sel);
        }
        tagDaLista_ = tag;
        checksum_ = checksum;
        totalDaLista_ = total_;
    }
    // The list kept as it was still shows the total computed when it was built.
    total_ = atendimento ? totalDaLista_ : Currency();
    habilitaComandosDaLista();
}

void T_fmDSPreVendas::subRefreshItems(QTreeWidgetItem *No)
{
    lvPedidos->clear();
    lvPedidos->setHeaderHidden(true);
    // Nodes are shown by name only, with large pictures; subRefreshPedidos brings the columns
    // back.
    for (int c = 1; c < 7; ++c) lvPedidos->setColumnHidden(c, true);
    lvPedidos->setIconSize(QSize(32, 32));
    for (int i = 0; i < No->childCount(); ++i) {
        QTreeWidgetItem *filho = No->child(i);
        const int imagem = No == raiz_ ? 1 : filho->data(0, PapelImagem).toInt();
        auto *item = new QTreeWidgetItem(lvPedidos, {filho->text(0)});
        item->setIcon(colProduto, Imagem(imagem, 32));
        item->setData(colProduto, PapelImagem, imagem);
        // Links the row to its tree node. The tree owns the node, so the pointer is good only
        // while that node exists.
        item->setData(colProduto, PapelNo, QVariant::fromValue(static_cast<void *>(filho)));
    }
}

namespace {

// The picture number is stored even when it is -1, which marks the rows without a picture: totals
// and the blank line. It tells the types of row apart.
QTreeWidgetItem *itemDaLista(QTreeWidget *lista, int imagem, const QString &texto, const QVariant &dados = {})
{
    auto *item = new QTreeWidgetItem(lista, {texto});
    item->setData(colProduto, PapelImagem, imagem);
    item->setData(colProduto, PapelDados, dados);
    if (imagem >= 0) item->setIcon(colProduto, Imagem(imagem));
    for (int c : {int(colPreco), int(colQde), int(colTotal)}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void totalDaLinha(QTreeWidgetItem *item, const QString &rotulo, Currency valor)
{
    item->setText(colProduto, rotulo);
    item->setText(colTotal, dinheiro(valor));
}

} // namespace

// One pass over the sorted rows builds the detail and adds up the tabs. The list is then filled
// from the top with the summary by product, the totals, the advances, a blank line and the detail.
// atual_ must already point at the tab.
void T_fmDSPreVendas::subRefreshPedidos(QTreeWidgetItem *No, const QList<TLinha> &Linhas,
                                        const QList<TAdiantamento> &Adiantamentos)
{
    lvPedidos->clear();
    lvPedidos->setHeaderHidden(false);
    lvPedidos->setIconSize(QSize(16, 16));
    const bool caixa = CaixaAberto();
    for (int c = 1; c < 7; ++c) lvPedidos->setColumnHidden(c, c >= colModificar && !caixa);
    const TAberto a = abertos_[atual_];
    const int forma = Constantes::TipoToFormaDeAtendimento(a.Tipo);
    const bool marcado = a.Conexao != 0;
    const int tipoBase = Constantes::ATD_TIPOS.at(forma);

    struct TEntrada {
        int imagem = 0;        // 7 heading, 12 order, 13 line
        QString texto;
        // The launch code in a heading, the order code in an order and the item number in a line.
        qint32 dados = 0;
        qint32 produto = 0;
        double qde = 0;
        Currency preco, total;
        QString un;
        qint32 pedido = 0;
    };
    QList<TEntrada> detalhe;
    auto entrada = [](int imagem, const QString &texto, qint32 dados) {
        TEntrada e;
        e.imagem = imagem;
        e.texto = texto;
        e.dados = dados;
        return e;
    };
    // Each product is looked up once per rebuild, however many lines have it. An insertion may
    // move the entries, so a returned reference must not be used after asking for another product.
    QHash<qint32, FuncoesInfo::TInfoProduto> produtos;
    auto produto = [&produtos](qint32 codigo) -> const FuncoesInfo::TInfoProduto & {
        auto it = produtos.find(codigo);
        if (it == produtos.end()) {
            FuncoesInfo::TInfoProduto p;
            FuncoesInfo::GetInfoProduto(codigo, p);
            it = produtos.insert(codigo, p);
        }
        return *it;
    };
    Currency totalItens, totalFrete, totalServico, totalDesconto, totalConsumacao;
    // -1 makes the first row open a tab, and lets fechaLancamento return when there is nothing to
    // close.
    qint32 lancamento = -1, pedido = -1;
    int cabecalho = -1;
    Currency totalDoLancamento;
    FuncoesInfo::TInfoCheckIn regra;
    auto fechaLancamento = [&] {
        if (lancamento < 0) return;
        if (regra.Codigo > 0) {
            // What is missing to reach the minimum spending plus the entry price: 50 + 20 with 45
            // consumed adds 25. With 80 consumed the result is negative and nothing is added. Each
            // tab is measured alone, so one tab's excess does not cover another's shortfall.
            const Currency suplemento = regra.Consumacao + regra.Ingresso_Preco - totalDoLancamento;
            if (suplemento > Currency()) totalConsumacao += suplemento;
        }
        totalItens += totalDoLancamento;
        // The heading is written before its total is known and completed here. An index is kept
        // because the list may move its entries as it grows.
        if (cabecalho >= 0) detalhe[cabecalho].total = totalDoLancamento;
    };
    for (const TLinha &l : Linhas) {
        if (l.Lancamento != lancamento) {
            fechaLancamento();
            lancamento = l.Lancamento;
            pedido = -1;
            totalDoLancamento = Currency();
            cabecalho = -1;
            // Headings are needed only for marked tabs, where several may share the list.
            if (marcado) {
                cabecalho = int(detalhe.size());
                detalhe << entrada(7, FuncoesGerais::DescricaoDoAtendimento(l.Tipo, l.Lancamento, l.Atendimento, false),
                                   l.Lancamento);
            }
            // Added on the first row of the tab only, since the query repeats them: a freight of 8
            // on three lines would otherwise count as 24.
            totalFrete += l.ValorDoFrete;
            totalServico += l.ValorDaComissao;
            totalDesconto += l.Abatimento;
            regra = FuncoesInfo::TInfoCheckIn();
            if (l.CheckIn > 0) {
                FuncoesInfo::GetInfoCheckIn(qint16(l.CheckIn), regra);
                // A check-in rule made for another type of service is dropped, and its minimum is
                // not charged.
                if (regra.Tipo != tipoBase) regra = FuncoesInfo::TInfoCheckIn();
            }
        }
        if (l.Pedido != pedido) {
            pedido = l.Pedido;
            QString texto = FuncoesGerais::MultID(l.Pedido);
            // Shows the later of the inclusion and delivery dates, and no date when there is no
            // delivery date.
            if (l.DataDaEntrega.value() != 0)
                texto += u' ' + Funcoes::DataAbreviadissima(l.DataDaEntrega.value() > l.DataDaInclusao.value()
                                                                ? l.DataDaEntrega : l.DataDaInclusao);
            if (l.Vendedor > 0) {
                FuncoesInfo::TInfoFavorecido v;
                FuncoesInfo::GetInfoFornecedor(l.Vendedor, v);
                texto += u' ' + v.Nome;
            }
            detalhe << entrada(12, texto, l.Pedido);
            detalhe.last().pedido = l.Pedido;
        }
        const FuncoesInfo::TInfoProduto &p = produto(l.Produto);
        QString texto = numero000(l.Produto) + u' ' + p.Descricao;
        if (!l.Observacoes.isEmpty()) texto += u" ("_s + l.Observacoes + u')';
        // The values follow the order of the fields in TEntrada, so a field put in the middle
        // there shifts them here.
        TEntrada e{13, texto, l.Item, l.Produto, l.QDE, l.Preco, l.PrecoTotal, p.UNE, l.Pedido};
        detalhe << e;
        totalDoLancamento += l.PrecoTotal;
    }
    // The loop closes a tab only when the next one begins; without this call the last one would be
    // missing from the totals.
    fechaLancamento();

    // The summary by product, then the totals.
    QList<TEntrada> linhas;
    for (const TEntrada &e : std::as_const(detalhe))
        if (e.imagem == 13) linhas << e;
    // A stable sort keeps the lines of a product in the order of the detail, so the price shown in
    // the summary is that of its first line. With one unit at 10 and one at 12, the row shows
    // price 10 and total 22.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TEntrada &x, const TEntrada &y) { return x.produto < y.produto; });
    for (int i = 0; i < linhas.size();) {
        const TEntrada &primeira = linhas[i];
        double qde = 0;
        Currency total;
        int j = i;
        for (; j < linhas.size() && linhas[j].produto == primeira.produto; ++j) qde += linhas[j].qde, total += linhas[j].total;
        const FuncoesInfo::TInfoProduto &p = produto(primeira.produto);
        // A product whose record has neither code nor description gets no summary row, though its
        // lines still count in the totals.
        if (p.Codigo > 0 || !p.Descricao.isEmpty()) {
            QTreeWidgetItem *item = itemDaLista(lvPedidos, 14, numero000(primeira.produto) + u' ' + p.Descricao, primeira.produto);
            item->setText(colPreco, dinheiro(primeira.preco));
            item->setText(colQde, Funcoes::FormatFloat(FuncoesGerais::DF_UN(p.UNE), qde));
            item->setText(colUnidade, p.UNE);
            item->setText(colTotal, dinheiro(total));
        }
        i = j;
    }
    const int decimais = 2;
    // Brought to two decimals before the tests and the sum, so the rows shown add up to the total
    // shown.
    totalDesconto = Funcoes::MyTrunc(decimais, totalDesconto);
    totalServico = Funcoes::MyTrunc(decimais, totalServico);
    totalConsumacao = Funcoes::MyTrunc(decimais, totalConsumacao);
    totalFrete = Funcoes::MyTrunc(decimais, totalFrete);
    // The discount is compared with zero for difference, not for size, so a negative one gets its
    // row as well. Without extras the first row is already the total and no second one follows.
    const bool comExtras = totalServico > Currency() || totalDesconto != Currency() || totalFrete > Currency()
                           || totalConsumacao > Currency();
    totalDaLinha(itemDaLista(lvPedidos, -1, {}), comExtras ? u"Sub-total:"_s : u"Total:"_s, totalItens);
    if (totalDesconto != Currency()) {
        // Rounded up to a tenth: a discount of 10 on 30 gives 33.4%. The small subtraction keeps
        // floating-point noise from pushing an exact tenth to the next one. Without items the
        // percentage stays 0, which avoids dividing by zero.
        double percentual = 0;
        if (totalItens != Currency())
            percentual = std::ceil(totalDesconto.toDouble() / totalItens.toDouble() * 1000.0 - 1e-9) / 10.0;
        totalDaLinha(itemDaLista(lvPedidos, -1, {}),
                     u"Desconto de "_s + Funcoes::FormatFloat(u"0.#"_s, percentual) + u"%:"_s, totalDesconto);
    }
    if (totalServico > Currency())
        totalDaLinha(itemDaLista(lvPedidos, -1, {}), Funcoes::Nomenclatura2(u"Taxa de Serviço"_s) + u':', totalServico);
    if (totalFrete > Currency())
        totalDaLinha(itemDaLista(lvPedidos, -1, {}), Funcoes::Nomenclatura2(u"Taxa de Entrega"_s) + u':', totalFrete);
    if (totalConsumacao > Currency())
        totalDaLinha(itemDaLista(lvPedidos, -1, {}), Funcoes::Nomenclatura2(u"Consumação"_s) + u':', totalConsumacao);
    Currency total = totalItens;
    if (comExtras) {
        // For example, 100 in items with 10 discount, 9 service and 5 freight gives 104.
        total = totalItens - totalDesconto + totalServico + totalFrete + totalConsumacao;
        totalDaLinha(itemDaLista(lvPedidos, -1, {}), u"Total:"_s, total);
    }
    // Kept before the advances are taken off. SubDescricao stores it, so that it can be restored
    // when the list is not rebuilt.
    total_ = total;
    if (!Adiantamentos.isEmpty()) {
        Currency pago;
        for (const TAdiantamento &ad : Adiantamentos) {
            FuncoesInfo::TInfoPlanoDePagamento plano;
            FuncoesInfo::GetInfoPlanoDePagamento(ad.PlanoDePagamento, plano);
            // The row keeps SP, which identifies the advance independently of the text shown.
            QTreeWidgetItem *item = itemDaLista(lvPedidos, 15, plano.Descricao, ad.SP);
            item->setText(colTotal, dinheiro(ad.ValorPago));
            pago += ad.ValorPago;
        }
        // With a total of 104 and 50 advanced, 54 remains; the figure is negative when the
        // advances exceed the total.
        totalDaLinha(itemDaLista(lvPedidos, -1, {}), u"Restante:"_s, total - pago);
    }
    itemDaLista(lvPedidos, -1, {});   // the blank line between the summary and the detail

    // Orders and lines get their buttons only with the register open and the tab unmarked; a
    // marked one is being closed.
    const bool botoes = caixa && !marcado;
    for (const TEntrada &e : std::as_const(detalhe)) {
        QTreeWidgetItem *item = itemDaLista(lvPedidos, e.imagem, e.texto, e.dados);
        // With the item number in the first column, this gives a line row both parts of its key.
        item->setData(colPreco, PapelDados, e.pedido);
        if (e.imagem == 7) item->setText(colTotal, dinheiro(e.total));
        if (e.imagem == 13) {
            item->setText(colPreco, dinheiro(e.preco));
            item->setText(colQde, Funcoes::FormatFloat(FuncoesGerais::DF_UN(e.un), e.qde));
            // The plain quantity, because the text of the cell is formatted for the unit and may
            // have lost decimals.
            item->setData(colQde, PapelDados, e.qde);
            item->setText(colUnidade, e.un);
            item->setText(colTotal, dinheiro(e.total));
            item->setData(colUnidade, PapelDados, e.produto);
        }
        if (botoes && (e.imagem == 12 || e.imagem == 13)) {
            item->setIcon(colModificar, Imagem(16));
            // The picture number is stored beside the icon, so a cell with a button can be
            // recognised without comparing icons.
            item->setData(colModificar, PapelImagem, 16);
            item->setIcon(colExcluir, Imagem(17));
            item->setData(colExcluir, PapelImagem, 17);
        }
    }
    Q_UNUSED(No);
}
