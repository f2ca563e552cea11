/*
 * Shows the stock documents as a tree of kind folders, with the orders, items, totals and accounts
 * of the selected document beside it, and runs the commands on them. AtualizaArvore reads the
 * documents that meet the search conditions into documentos_ and adjusts the tree to them; a
 * change of node goes to mostraNo, which fills the list and ends in habilita. A one-second timer
 * repeats the reading when it gets old. The module number ties the parts together: it selects the
 * folder in pastas_ and the dialog class in ClasseDoModulo.
 */
#include "stock/fmDSMovimento.h"

#include "cash/FuncoesCaixa.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "core/config/FuncoesConfig.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "shell/fmDLMyInputBox.h"
#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento__Desfazer.h"
#include "stock/fmDSMovimento__Funcoes.h"

#include <QtCore/QDateTime>
#include <memory>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The narrow literals with accents are UTF-8, so they are converted here; fromLatin1 would turn
// each accented letter into two characters.
QString u8e(const char *s) { return QString::fromUtf8(s); }

// The kind folders, in the order they stand under the root.
struct TPasta {
    const char *Texto;
    int Modulo;
};
// The order here is the order on screen. Modules 2 and 8 have no entry, so a document of those
// modules gets no node, and loops over pastas_ skip empty places.
constexpr TPasta Pastas[] = {{"Compras", 1},         {"Entradas", 3},        {"Saídas", 4},  {"Transferências", 5},
                             {"Beneficiamentos", 7}, {"Fabricações", 6},      {"Cotações", 9}};

// What a line of the list stands for.
enum TLinha { lnPedido = 1, lnItem, lnTotal, lnConta };
constexpr int PapelTipo = Qt::UserRole;
// The key's meaning depends on the kind of line: the order number, the item number within its
// order, or the account number; total lines carry 0.
constexpr int PapelChave = Qt::UserRole + 1;

} // namespace

// AtualizaArvore and Tick take the time from this replaceable function, in milliseconds, so the
// age of the data can be controlled without waiting.
std::function<qint64()> T_fmDSMovimento_E::Relogio = [] { return QDateTime::currentMSecsSinceEpoch(); };

T_fmDSMovimento_E::T_fmDSMovimento_E(QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmDSMovimento_E"_s);
    setWindowTitle(u"Estoque"_s);
    auto *layout = new QVBoxLayout(this);

    tbFerramentas = new QToolBar(this);
    tbFerramentas->setObjectName(u"tbFerramentas"_s);
    // The action is added to the window as well as to the toolbar, and its shortcut has window
    // scope, so the key does not depend on the toolbar having the focus.
    const auto acao = [this](const char *nome, const char *texto, const QKeySequence &tecla) {
        auto *a = new QAction(u8e(texto), this);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        tbFerramentas->addAction(a);
        return a;
    };
    acRefresh = acao("acRefresh", "Atualizar", QKeySequence(Qt::Key_F5));
    acAcima = acao("acAcima", "Acima", QKeySequence(Qt::Key_Backspace));
    acExcluir = acao("acExcluir", "Excluir", QKeySequence(Qt::Key_Delete));
    acLancamentoImprimir = acao("acLancamentoImprimir", "Imprimir", QKeySequence(Qt::Key_F11));
    acLancamentoEncerrar = acao("acLancamentoEncerrar", "Encerrar", QKeySequence(Qt::Key_F12));
    acLancamentoDesfazer = acao("acLancamentoDesfazer", "Desfazer", QKeySequence(Qt::CTRL | Qt::Key_F12));
    buPendentes = new QToolButton(this);
    buPendentes->setObjectName(u"buPendentes"_s);
    buPendentes->setText(u"Pendentes"_s);
    buPendentes->setToolTip(u"Lançamentos Pendentes (-)"_s);
    buEntregues = new QToolButton(this);
    buEntregues->setObjectName(u"buEntregues"_s);
    buEntregues->setText(u"Entregues"_s);
    buEntregues->setToolTip(u"Lançamentos Entregues (+)"_s);
    auto *grupo = new QButtonGroup(this);
    for (QToolButton *b : {buPendentes, buEntregues}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        grupo->addButton(b);
        tbFerramentas->addWidget(b);
    }
    buPendentes->setChecked(true);
    layout->addWidget(tbFerramentas);

    auto *pnCondicoes = new QWidget(this);
    pnCondicoes->setObjectName(u"pnCondicoes"_s);
    auto *lc = new QHBoxLayout(pnCondicoes);
    lc->setContentsMargins(0, 0, 0, 0);
    cbCompetencia = new QComboBox(pnCondicoes);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    dpDataInicial = new QDateEdit(pnCondicoes);
    dpDataInicial->setObjectName(u"dpDataInicial"_s);
    dpDataFinal = new QDateEdit(pnCondicoes);
    dpDataFinal->setObjectName(u"dpDataFinal"_s);
    for (QDateEdit *d : {dpDataInicial, dpDataFinal}) {
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
        d->setCalendarPopup(true);
    }
    cbFavorecido = new QComboBox(pnCondicoes);
    cbFavorecido->setObjectName(u"cbFavorecido"_s);
    // The position in this list goes into TipoDeFavorecido, 1 for a client and 2 for a supplier;
    // position 0 means no payee condition.
    cbFavorecido->addItems({u"<Favorecido>"_s, u"Cliente"_s, u"Fornecedor"_s});
    edFavorecido = new QLineEdit(pnCondicoes);
    edFavorecido->setObjectName(u"edFavorecido"_s);
    edFavorecido->setMaximumWidth(90);
    edFavorecido_Nome = new QLineEdit(pnCondicoes);
    edFavorecido_Nome->setObjectName(u"edFavorecido_Nome"_s);
    edFavorecido_Nome->setEnabled(false);
    buLocalizar = new QToolButton(pnCondicoes);
    buLocalizar->setObjectName(u"buLocalizar"_s);
    buLocalizar->setText(u"->"_s);
    auto *rotuloDe = new QLabel(u"de:"_s, pnCondicoes);
    rotuloDe->setBuddy(dpDataInicial);
    auto *rotuloA = new QLabel(u"a:"_s, pnCondicoes);
    rotuloA->setBuddy(dpDataFinal);
    for (QWidget *w : std::initializer_list<QWidget *>{cbCompetencia, rotuloDe, dpDataInicial, rotuloA, dpDataFinal, cbFavorecido,
                                                       edFavorecido, edFavorecido_Nome, buLocalizar})
        lc->addWidget(w);
    lc->addStretch(1);
    layout->addWidget(pnCondicoes);

    auto *divisao = new QSplitter(this);
    tvLancamentos = new QTreeWidget(divisao);
    tvLancamentos->setObjectName(u"tvLancamentos"_s);
    tvLancamentos->setHeaderHidden(true);
    auto *painel = new QWidget(divisao);
    auto *pl = new QVBoxLayout(painel);
    lbDescricao = new QLabel(painel);
    lbDescricao->setObjectName(u"lbDescricao"_s);
    QFont negrito = lbDescricao->font();
    negrito.setBold(true);
    lbDescricao->setFont(negrito);
    lbInformacoes = new QLabel(painel);
    lbInformacoes->setObjectName(u"lbInformacoes"_s);
    lvPedidos = new QTreeWidget(painel);
    lvPedidos->setObjectName(u"lvPedidos"_s);
    lvPedidos->setRootIsDecorated(false);
    lvPedidos->setHeaderLabels({u"Produto"_s, u"Preço"_s, u"QD"_s, u"AQ"_s, u"Total"_s});
    for (const auto &[coluna, largura] : {std::pair{0, 380}, {1, 64}, {2, 54}, {3, 40}, {4, 72}})
        lvPedidos->setColumnWidth(coluna, largura);
    lbAlertas = new QLabel(painel);
    lbAlertas->setObjectName(u"lbAlertas"_s);
    lbStatus = new QLabel(painel);
    lbStatus->setObjectName(u"lbStatus"_s);
    pl->addWidget(lbDescricao);
    pl->addWidget(lbInformacoes);
    pl->addWidget(lvPedidos, 1);
    pl->addWidget(lbAlertas);
    pl->addWidget(lbStatus);
    layout->addWidget(divisao, 1);

    raiz_ = new QTreeWidgetItem(tvLancamentos, {u"Lançamentos"_s});
    // The depth of root, folder and document matters: CodigoDoNo takes a node for a document only
    // when it has a grandparent.
    for (const TPasta &p : Pastas) pastas_[size_t(p.Modulo)] = new QTreeWidgetItem(raiz_, {u8e(p.Texto)});
    raiz_->setExpanded(true);

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(u"tmTimer"_s);
    tmTimer->setInterval(1000);
    connect(tmTimer, &QTimer::timeout, this, &T_fmDSMovimento_E::Tick);
    acModificar = acao("acModificar", "Modificar", QKeySequence(Qt::Key_F2));
    acVisualizar = acao("acVisualizar", "Visualizar", QKeySequence(Qt::CTRL | Qt::Key_V));
    // The add commands: each by its right, and only once its dialog is in the program.
    struct TAdicao {
        char Letra;
        const char *Texto;
        int Modulo;
        const char *Direito;   // none: never from this window
    };
    for (const TAdicao &a : {TAdicao{'C', "Compra", 1, "opEstoqueMCm"}, {'E', "Entrada (sem financeiro)", 3, "opEstoqueMEn"},
                             {'S', "Saída (sem financeiro)", 4, "opEstoqueMSd"}, {'T', "Transferência", 5, "opEstoqueMTr"},
                             {'B', "Beneficiamento", 7, "opEstoqueMBn"}, {'F', "Fabricação", 6, "opEstoqueMFb"},
                             {'O', "Cotação", 9, "opEstoqueMCt"}, {'I', "Inventário", 8, nullptr}}) {
        auto *acaoDeAdicao = new QAction(u8e(a.Texto), this);
        acaoDeAdicao->setObjectName(u"acAdicionar"_s + QChar::fromLatin1(a.Letra));
        // A missing right is tested first, so UserAccess is not asked with a null name. The result
        // is fixed here, when the window is built; habilita does not revisit these actions.
        acaoDeAdicao->setEnabled(a.Direito && TDireitos::UserAccess(QString::fromLatin1(a.Direito)) &&
                                 Janelas::Registrada(ClasseDoModulo(a.Modulo)));
        // The lambda outlives the loop, so it takes a copy of the number and not the table row,
        // which is gone by then.
        const int modulo = a.Modulo;
        connect(acaoDeAdicao, &QAction::triggered, this, [this, modulo] {
            try {
                AbreLancamento(1, false, false, modulo);
            } catch (...) {
                fm::HandleException();
            }
        });
        Adicionar.insert(QChar::fromLatin1(a.Letra), acaoDeAdicao);
    }
    pmRelatorios = new QMenu(this);
    pmRelatorios->setObjectName(u"pmRelatorios"_s);
    const auto relatorio = [this](const char *nome, const char *texto, const char *direito, const QString &classe) {
        QAction *item = pmRelatorios->addAction(u8e(texto));
        item->setObjectName(QString::fromLatin1(nome));
        item->setEnabled(TDireitos::UserAccess(QString::fromLatin1(direito)) && Janelas::Registrada(classe));
        connect(item, &QAction::triggered, this, [classe] {
            try {
                Janelas::Abre(classe);
            } catch (...) {
                fm::HandleException();
            }
        });
        return item;
    };
    meAnaliseDeProducao = relatorio("meAnaliseDeProducao", "&Análise de produção", "opEstoqueAnp",
                                    u"T_fmDSMovimento_RL_AnaliseDeProducao"_s);
    meFichasTecnicas =
        relatorio("meFichasTecnicas", "&Fichas técnicas", "opEstoqueFTc", u"T_fmDSMovimento_RL_FichasTecnicas"_s);
    buRelatorios = new QToolButton(this);
    buRelatorios->setObjectName(u"buRelatorios"_s);
    buRelatorios->setText(u8e("Relatórios"));
    buRelatorios->setToolTip(u8e("Relatórios (Alt+R)"));
    buRelatorios->setMenu(pmRelatorios);
    buRelatorios->setPopupMode(QToolButton::InstantPopup);
    buRelatorios->setFocusPolicy(Qt::NoFocus);
    tbFerramentas->addWidget(buRelatorios);
    acRelatorios = new QAction(u8e("Relatórios"), this);
    acRelatorios->setObjectName(u"acRelatorios"_s);
    acRelatorios->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    acRelatorios->setShortcutContext(Qt::WindowShortcut);
    addAction(acRelatorios);
    connect(acRelatorios, &QAction::triggered, buRelatorios, &QToolButton::showMenu);
    // The add menu: under its tool button (and its command), and atop the tree's context menu
    // with the window's commands and the production analysis. Quotations and inventories are
    // reached by their letters only.
    pmPedidos = new QMenu(this);
    pmPedidos->setObjectName(u"pmPedidos"_s);
    pmPedidos->addAction(u8e("Adicione um lançamento de:"))->setEnabled(false);
    for (const char letra : {'C', 'E', 'S', 'T', 'B', 'F'}) pmPedidos->addAction(Adicionar.value(QChar::fromLatin1(letra)));
    pmPedidos->addSeparator();
    // These are the same action objects as on the toolbar, so habilita enables or disables both
    // places at once.
    for (QAction *a : {acModificar, acVisualizar, acLancamentoImprimir, acLancamentoEncerrar, acLancamentoDesfazer,
                       acExcluir, acRefresh})
        pmPedidos->addAction(a);
    pmPedidos->addSeparator();
    pmPedidos->addAction(meAnaliseDeProducao);
    buAdicionar = new QToolButton(this);
    buAdicionar->setObjectName(u"buAdicionar"_s);
    buAdicionar->setText(u8e("Adicionar"));
    buAdicionar->setMenu(pmPedidos);
    buAdicionar->setPopupMode(QToolButton::InstantPopup);
    buAdicionar->setFocusPolicy(Qt::NoFocus);
    // Inserted before the first action, so the button stands at the left of the toolbar though it
    // is created late: its menu needs the actions made above.
    tbFerramentas->insertWidget(tbFerramentas->actions().value(0), buAdicionar);
    tvLancamentos->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvLancamentos, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmPedidos->popup(tvLancamentos->viewport()->mapToGlobal(p)); });
    // Zero marks the data as due; the reading itself happens in the next Tick, under the same
    // checks as an automatic one.
    connect(acRefresh, &QAction::triggered, this, [this] { ultimaAtualizacao_ = 0; });
    connect(acAcima, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *n = tvLancamentos->currentItem(); n && n->parent()) tvLancamentos->setCurrentItem(n->parent());
    });
    // A refusal or a failure of a command is told, and the window goes on.
    const auto protege = [this](void (T_fmDSMovimento_E::*comando)()) {
        return [this, comando] {
            try {
                (this->*comando)();
            } catch (...) {
                fm::HandleException();
            }
        };
    };
    connect(acExcluir, &QAction::triggered, this, protege(&T_fmDSMovimento_E::excluir));
    connect(acModificar, &QAction::triggered, this, protege(&T_fmDSMovimento_E::modificar));
    connect(acVisualizar, &QAction::triggered, this, protege(&T_fmDSMovimento_E::visualizar));
    connect(acLancamentoImprimir, &QAction::triggered, this, protege(&T_fmDSMovimento_E::imprimir));
    connect(acLancamentoEncerrar, &QAction::triggered, this, protege(&T_fmDSMovimento_E::encerrar));
    connect(acLancamentoDesfazer, &QAction::triggered, this, protege(&T_fmDSMovimento_E::desfazer));
    connect(buPendentes, &QToolButton::clicked, this, protege(&T_fmDSMovimento_E::pendentes));
    connect(buEntregues, &QToolButton::clicked, this, protege(&T_fmDSMovimento_E::entregues));
    connect(buLocalizar, &QToolButton::clicked, this, protege(&T_fmDSMovimento_E::localizar));
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { habilitaCondicoes(); });
    connect(cbFavorecido, &QComboBox::currentIndexChanged, this, [this] {
        edFavorecido->clear();
        edFavorecido_Nome->clear();
        habilitaCondicoes();
    });
    connect(edFavorecido, &QLineEdit::editingFinished, this, protege(&T_fmDSMovimento_E::favorecidoExit));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        // An empty payee box offers the search pattern.
        if (agora == edFavorecido && edFavorecido->text().isEmpty() && edFavorecido->isEnabled()) {
            edFavorecido->setText(u"*"_s);
            edFavorecido->selectAll();
        }
    });
    condicoes(true);
    connect(tvLancamentos, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *atual, QTreeWidgetItem *) { mostraNo(atual); });
}

// The focus signal comes from the application and can fire while the child controls are being
// destroyed; disconnecting first keeps its handler from touching edFavorecido then.
T_fmDSMovimento_E::~T_fmDSMovimento_E() { disconnect(qApp, nullptr, this, nullptr); }

void T_fmDSMovimento_E::FormShow()
{
    T_fm::FormShow();
    ultimaAtualizacao_ = 0;
    AtualizaArvore();
    if (!tvLancamentos->currentItem()) tvLancamentos->setCurrentItem(raiz_);
    // The keys of the window (+, -, the letters, a digit) start from the tree.
    tvLancamentos->setFocus();
    tmTimer->start();
}

// Answers 0 for the root, for a folder and for no node, which callers treat as no document. For a
// document the number is read back from the text: a node reading "1.234 Nome" gives 1.234, then
// 1234 once the non-digits are gone. Text put before the number in AtualizaArvore would break
// this.
qint32 T_fmDSMovimento_E::CodigoDoNo(const QTreeWidgetItem *No)
{
    if (!No || !No->parent() || !No->parent()->parent()) return 0;
    // The number leads the node's text: its digits up to the first blank.
    QString numero = No->text(0).section(u' ', 0, 0);
    numero.remove(QRegularExpression(u"\\D"_s));
    return numero.toInt();
}

// Zero and negatives are refused at once; localiza passes -1 for text that is no number.
QTreeWidgetItem *T_fmDSMovimento_E::LocalizaNo(qint32 Codigo) const
{
    if (Codigo <= 0) return nullptr;
    for (QTreeWidgetItem *pasta : pastas_) {
        if (!pasta) continue;
        for (int i = 0; i < pasta->childCount(); ++i)
            if (CodigoDoNo(pasta->child(i)) == Codigo) return pasta->child(i);
    }
    return nullptr;
}

// Reads the documents into a local table first and replaces documentos_ only when the reading has
// succeeded, so a failure leaves the old tree and table in step. Then nodes whose document is gone
// are removed, new ones are added, and a node is chosen. Codigo names the document to select, or 0
// to keep the present selection.
void T_fmDSMovimento_E::AtualizaArvore(qint32 Codigo)
{
    lbStatus->setText(u"Atualizando..."_s);
    lbAlertas->clear();
    MovimentoDeEstoque::TBusca busca;
    busca.Pendentes = buPendentes->isChecked();
    // The pending view sends no dates; the delivered one stores its conditions in the local
    // configuration at each reading.
    if (!busca.Pendentes) {
        lembraCondicoes();
        busca.Competencia = cbCompetencia->currentIndex();
        busca.DataInicial = TDateTime::fromDate(dpDataInicial->date());
        busca.DataFinal = TDateTime::fromDate(dpDataFinal->date());
    }
    const QString favorecido = edFavorecido->text().trimmed();
    // The lone * is the pattern offered when the box gets the focus, not a code, so it adds no
    // condition.
    if (cbFavorecido->currentIndex() > 0 && !favorecido.isEmpty() && favorecido != u"*") {
        busca.TipoDeFavorecido = cbFavorecido->currentIndex();
        busca.Favorecido = favorecido;
    }
    QVariantList params;
    const QString sql = MovimentoDeEstoque::SqlDaBusca(busca, params);
    QHash<qint32, TDocumento> lidos;
    try {
        DataBase::TConsultaAvulsa q(sql, params);
        for (q->First(); !q->Eof(); q->Next()) {
            TDocumento d;
            d.Codigo = q->FieldByName(u8e("Código"))->AsInteger();
            d.Modulo = FuncoesCaixa::ModuloDoTipo(qint16(q->FieldByName(u"Tipo"_s)->AsInteger()));
            const QString fornecedor = q->FieldByName(u"Fornecedores_Nome"_s)->AsString();
            d.Nome = fornecedor.isEmpty() ? q->FieldByName(u"Clientes_Nome"_s)->AsString() : fornecedor;
            d.Conferido = !q->FieldByName(u8e("DataDeConferência"))->IsNull();
            d.Emitido = !q->FieldByName(u8e("DataDeEmissão"))->IsNull();
            d.Encargos = q->FieldByName(u"Encargos"_s)->AsCurrency();
            d.Abatimento = q->FieldByName(u"Abatimento"_s)->AsCurrency();
            d.Informacoes = FuncoesGerais::MultID(d.Codigo);
            const QString memorando = q->FieldByName(u"Memorando"_s)->AsString();
            if (!memorando.isEmpty()) d.Informacoes += u'\n' + memorando;
            // A second row with the same number is reported and skipped; the first one read stays.
            if (lidos.contains(d.Codigo)) {
                lbAlertas->setText(u8e("***Lançamento ") + Funcoes::MyFormatInt(d.Codigo) + u8e(" duplicado."));
                continue;
            }
            lidos.insert(d.Codigo, d);
        }
    } catch (const Exception &e) {
        // The timer stops so that the same failure is not raised again at each tick; FormShow is
        // what starts it.
        tmTimer->stop();
        lbStatus->setText(u"***erro "_s + e.message());
        lbStatus->setStyleSheet(u"color: red"_s);
        throw;
    }
    documentos_ = lidos;

    // The number is taken before nodes are deleted, since the pointer may refer to one of them.
    // The pointer itself is used again only when the number is 0, that is for the root or a
    // folder, and those are not deleted here.
    QTreeWidgetItem *selecionado = tvLancamentos->currentItem();
    const qint32 codigoSelecionado = CodigoDoNo(selecionado);
    tvLancamentos->setUpdatesEnabled(false);
    // Nodes go and come by number, so a selection survives while its document is listed.
    for (QTreeWidgetItem *pasta : pastas_) {
        if (!pasta) continue;
        for (int i = pasta->childCount() - 1; i >= 0; --i)
            if (!documentos_.contains(CodigoDoNo(pasta->child(i)))) delete pasta->takeChild(i);
    }
    for (const TDocumento &d : std::as_const(documentos_)) {
        QTreeWidgetItem *pasta = d.Modulo > 0 ? pastas_[size_t(d.Modulo)] : nullptr;
        if (!pasta) continue;
        QTreeWidgetItem *no = LocalizaNo(d.Codigo);
        if (!no) {
            no = new QTreeWidgetItem(pasta, {FuncoesGerais::MultID(d.Codigo) + u' ' + Funcoes::DescricaoMinima(d.Nome, 15)});
            pasta->setExpanded(true);
        }
        no->setData(0, Qt::UserRole, d.Conferido);
    }
    for (QTreeWidgetItem *pasta : pastas_)
        if (pasta) pasta->sortChildren(0, Qt::AscendingOrder);
    tvLancamentos->setUpdatesEnabled(true);

    // Preference goes to the requested document, then to the one selected before, then to the
    // folder or root selected before, and last to the root. If 120 was selected and is no longer
    // listed, the root is shown.
    QTreeWidgetItem *alvo = Codigo > 0 ? LocalizaNo(Codigo) : nullptr;
    if (!alvo && codigoSelecionado > 0) alvo = LocalizaNo(codigoSelecionado);
    if (!alvo && codigoSelecionado == 0 && selecionado) alvo = selecionado;
    if (!alvo) alvo = raiz_;
    // Selecting the current node again emits no signal, so in that case mostraNo is called
    // directly to show the new data.
    if (alvo != tvLancamentos->currentItem()) tvLancamentos->setCurrentItem(alvo);
    else mostraNo(alvo);
    lbStatus->clear();
    lbStatus->setStyleSheet({});
    ultimaAtualizacao_ = Relogio();
}

// Refreshes when the data are due and otherwise shows the seconds left. It does nothing during a
// transaction or while the program ends: a modal dialog runs its own event loop, so the timer can
// fire in the middle of other work.
void T_fmDSMovimento_E::Tick()
{
    if (Funcoes::ApplicationTerminating() || DataBase::TransactionDepth() > 0) return;
    if (TConnection *c = TConnection::Default(); c && c->InTransaction()) return;
    const bool ativa = isActiveWindow();
    // An active window refreshes after 60 seconds, one in the background after 240, so idle
    // windows query less often.
    const qint64 limite = ativa ? 60000 : 240000;
    const qint64 passado = Relogio() - ultimaAtualizacao_;
    if (ultimaAtualizacao_ == 0 || passado > limite) {
        try {
            AtualizaArvore();
        } catch (...) {
            fm::HandleException();
        }
        return;
    }
    // Whole seconds left, rounded down: after 12345 ms in an active window, 60 - 12 - 1 gives 47.
    // At exactly 60000 ms the result is 0 and the text is blank, and the next tick past the limit
    // reads again.
    const qint64 restam = limite / 1000 - passado / 1000 - ((passado % 1000) ? 1 : 0);
    lbStatus->setText(restam > 0 ? (ativa ? u" F5  "_s : QString()) + QString::number(restam) : QString());
}

// Fills the list from the node: a document gets its orders with items, totals and accounts, while
// the root or a folder gets the texts of its children. The database is queried at each call for a
// document, so a refresh that leaves the node unchanged still renews its lines.
void T_fmDSMovimento_E::mostraNo(QTreeWidgetItem *No)
{
    // The same node shown again keeps its selected line.
    const int linhaAnterior = lvPedidos->currentItem() ? lvPedidos->indexOfTopLevelItem(lvPedidos->currentItem()) : -1;
    const bool mesmoNo = No && No == noMostrado_;
    noMostrado_ = No;
    lvPedidos->clear();
    lbInformacoes->clear();
    lbDescricao->setText(No ? No->text(0) : QString());
    const qint32 codigo = CodigoDoNo(No);
    if (codigo > 0 && documentos_.contains(codigo)) {
        const TDocumento &d = documentos_[codigo];
        lbDescricao->setText(No->parent()->text(0));
        lbInformacoes->setText(d.Informacoes);
        // Stores the kind and the key that Selecao later reads. Columns other than the first are
        // right-aligned as figures, except 3, the unit.
        const auto linha = [this](TLinha tipo, qint32 chave, const QStringList &textos) {
            auto *l = new QTreeWidgetItem(lvPedidos, textos);
            l->setData(0, PapelTipo, int(tipo));
            l->setData(0, PapelChave, chave);
            for (int c = 1; c < lvPedidos->columnCount(); ++c)
                if (c != 3) l->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        };
        // At most 1000 lines are read. Orders with a nonzero Natureza enter whatever their status,
        // those with zero just when bit 1 of Status is clear. The ordering by order number is
        // required: the loop below starts a new header each time the number changes.
        const QString pedidos = DataBase::SrvFirstRows(
            u8e("SELECT P.Código AS Pedido, P.Natureza, P.Unidade, P.Setor, P.DataDaRequisição, ") +
                DataBase::SrvIsNull(u"F.Apelido"_s, u"F.Nome"_s) +
                u8e(" AS Fornecedor, R.Item, R.Produto, D.Descrição AS Produtos_Descrição, "
                "D.UNA AS Produtos_UNA, D.UNE AS Produtos_UNE, R.QDE, R.Preço, R.PreçoTotal "
                "FROM ((Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos D ON "
                "R.Produto = D.Código) LEFT JOIN Fornecedores F ON P.Vendedor = F.Código "
                "WHERE (P.Lançamento = :L) AND ((P.Natureza <> 0) OR ((P.Status") +
                DataBase::SrvBwAnd() + u8e("1) = 0)) AND (R.SubItem = 0) AND (R.Fator > 0) ORDER BY P.Código, R.Item"),
            1000);
        DataBase::TConsultaAvulsa q(pedidos, codigo);
        qint32 pedido = 0;
        Currency total;
        const bool arredonda = Funcoes::Arredondar2();
        for (q->First(); !q->Eof(); q->Next()) {
            const qint32 p = q->FieldByName(u"Pedido"_s)->AsInteger();
            if (p != pedido) {
                pedido = p;
                const int natureza = q->FieldByName(u"Natureza"_s)->AsInteger();
                // The order's number and sign, where it moves stock, when it was asked and by whom.
                FuncoesInfo::TInfoUnidade unidade;
                FuncoesInfo::GetInfoUnidade(qint16(q->FieldByName(u"Unidade"_s)->AsInteger()), unidade);
                FuncoesInfo::TInfoSetor setor;
                FuncoesInfo::GetInfoSetor(qint16(q->FieldByName(u"Setor"_s)->AsInteger()), setor);
                QStringList partes{FuncoesGerais::MultID(p) +
                                   (natureza < 0 ? u" sd"_s : natureza > 0 ? u" en"_s : QString())};
                const QString onde = QStringList{unidade.Sigla, setor.Sigla}.join(u'.');
                if (onde != u"."_s) partes << onde;
                if (!q->FieldByName(u8e("DataDaRequisição"))->IsNull())
                    partes << Funcoes::DataAbreviadissima(
                        Funcoes::VarAsDateTime(q->FieldByName(u8e("DataDaRequisição"))->Value()));
                if (const QString vendedor = q->FieldByName(u"Fornecedor"_s)->AsString(); !vendedor.isEmpty())
                    partes << vendedor;
                linha(lnPedido, p, {partes.join(u' ')});
            }
            // Purchases show the unit UNA, the other modules UNE; the same unit also chooses the
            // format of the quantity.
            const QString un = q->FieldByName(d.Modulo == 1 ? u"Produtos_UNA"_s : u"Produtos_UNE"_s)->AsString();
            const Currency preco = q->FieldByName(u8e("Preço"))->AsCurrency();
            const Currency precoTotal = q->FieldByName(u8e("PreçoTotal"))->AsCurrency();
            // What is added is the line total after Rounded, with the Arredondar2 setting, while
            // the line itself shows PreçoTotal as read.
            total += Funcoes::Rounded(arredonda, -1, precoTotal);
            linha(lnItem, q->FieldByName(u"Item"_s)->AsInteger(),
                  {Funcoes::FormatFloat(Constantes::FormatoDoProduto, q->FieldByName(u"Produto"_s)->AsInteger()) + u' ' +
                       q->FieldByName(u8e("Produtos_Descrição"))->AsString(),
                   Funcoes::MyFormatFloat(false, 2, preco),
                   Funcoes::FormatFloat(FuncoesGerais::DF_UN(un), q->FieldByName(u"QDE"_s)->AsFloat()), un,
                   Funcoes::MyFormatFloat(false, 2, precoTotal)});
        }
        // Purchases and sales show their charges and discount between subtotal and total.
        if ((d.Modulo == 1 || d.Modulo == 2) && (d.Encargos > Currency() || d.Abatimento > Currency())) {
            // With lines adding up to 100, charges of 5 and a discount of 3, the list shows 100,
            // 5, 3 and then a total of 102.
            linha(lnTotal, 0, {u"Sub-total:"_s, {}, {}, {}, Funcoes::MyFormatFloat(false, 2, total)});
            if (d.Encargos > Currency()) {
                linha(lnTotal, 0, {u8e("Acréscimos:"), {}, {}, {}, Funcoes::MyFormatFloat(false, 2, d.Encargos)});
                total += d.Encargos;
            }
            if (d.Abatimento > Currency()) {
                linha(lnTotal, 0, {u"Descontos:"_s, {}, {}, {}, Funcoes::MyFormatFloat(false, 2, d.Abatimento)});
                total -= d.Abatimento;
            }
        }
        linha(lnTotal, 0, {u"Total:"_s, {}, {}, {}, Funcoes::MyFormatFloat(false, 2, total)});
        DataBase::TConsultaAvulsa c(u8e("SELECT Código, FormaDePagamento, DataDeVencimento, DataDePagamento, ValorDaConta, Acréscimos, "
                                        "Descontos, ValorPago FROM Contas WHERE (Lançamento = :L) AND (Natureza <> 0) "
                                        "ORDER BY DataDeVencimento, DataDePagamento"),
                                    codigo);
        for (c->First(); !c->Eof(); c->Next()) {
            const bool paga = !c->FieldByName(u"DataDePagamento"_s)->IsNull();
            // A paid account shows what was paid. An open one shows what is owed now: 100 with 5
            // of Acréscimos and 10 of Descontos gives 95.
            const Currency valor = paga ? c->FieldByName(u"ValorPago"_s)->AsCurrency()
                                        : c->FieldByName(u"ValorDaConta"_s)->AsCurrency() +
                                              c->FieldByName(u8e("Acréscimos"))->AsCurrency() -
                                              c->FieldByName(u"Descontos"_s)->AsCurrency();
            const qint32 conta = c->FieldByName(u8e("Código"))->AsInteger();
            FuncoesInfo::TInfoFormaDePagamento forma;
            FuncoesInfo::GetInfoFormaDePagamento(qint16(c->FieldByName(u"FormaDePagamento"_s)->AsInteger()), forma);
            QString texto = Funcoes::MultID(conta) + u' ' + forma.Sigla + u8e(" Vnc: ") +
                            Funcoes::DataAbreviadissima(Funcoes::VarAsDateTime(c->FieldByName(u"DataDeVencimento"_s)->Value()));
            if (paga)
                texto += u8e(" Pgt: ") +
                         Funcoes::DataAbreviadissima(Funcoes::VarAsDateTime(c->FieldByName(u"DataDePagamento"_s)->Value()));
            linha(lnConta, conta, {texto, {}, {}, {}, Funcoes::MyFormatFloat(false, 2, valor)});
        }
        // A newly shown document starts on its last line. For the same node the old index is
        // limited to the new length: index 5 in a list that now has 4 lines becomes 3.
        const int n = lvPedidos->topLevelItemCount();
        if (n > 0)
            lvPedidos->setCurrentItem(lvPedidos->topLevelItem(mesmoNo && linhaAnterior >= 0 ? qMin(linhaAnterior, n - 1) : n - 1));
    } else if (No) {
        for (int i = 0; i < No->childCount(); ++i) new QTreeWidgetItem(lvPedidos, {No->child(i)->text(0)});
    }
    habilita();
}

// Depends on the tree's current node, on documentos_ and on the view button, and so has to run
// after a change in one of them; mostraNo ends with it.
void T_fmDSMovimento_E::habilita()
{
    const qint32 codigo = CodigoDoNo(tvLancamentos->currentItem());
    const bool documento = codigo > 0 && documentos_.contains(codigo);
    const bool pendentes = buPendentes->isChecked();
    acAcima->setEnabled(tvLancamentos->currentItem() && tvLancamentos->currentItem() != raiz_);
    acLancamentoImprimir->setEnabled(documento && TDireitos::UserAccess(u"opEstoqueImp"_s));
    acExcluir->setEnabled(documento && pendentes);
    // Only quotations close from here: the other kinds close in their entry dialogs.
    acLancamentoEncerrar->setEnabled(documento && pendentes && TDireitos::UserAccess(u"opEstoqueEnc"_s));
    acLancamentoDesfazer->setEnabled(documento && !pendentes && TDireitos::UserAccess(u"opEstoqueDEn"_s));
    // The test of documento comes first because indexing the table with an absent number would
    // insert an empty document.
    const bool comDialogo = documento && Janelas::Registrada(ClasseDoModulo(documentos_[codigo].Modulo));
    acModificar->setEnabled(comDialogo && pendentes);
    acVisualizar->setEnabled(comDialogo);
}

// The array position is the module number. Modules 0 and 2 and numbers outside 0 to 9 give an
// empty name, which AbreLancamento takes as nothing to open.
QString T_fmDSMovimento_E::ClasseDoModulo(int Modulo)
{
    static const char *const classes[] = {"",
                                          "T_fmDSMovimento_AD_ES_CM",
                                          "",
                                          "T_fmDSMovimento_AD_ES_EN",
                                          "T_fmDSMovimento_AD_ES_SD",
                                          "T_fmDSMovimento_AD_TR",
                                          "T_fmDSMovimento_AD_TN_FB",
                                          "T_fmDSMovimento_AD_TN_BN",
                                          "T_fmDSMovimento_AD_IN",
                                          "T_fmDSMovimento_AD_CT"};
    return Modulo >= 0 && Modulo < 10 ? QString::fromLatin1(classes[Modulo]) : QString();
}

// Opens the dialog of a document. Modo is 1 for a new one, whose kind comes in Modulo, 2 to modify
// and 4 to view; above 1 the document comes from the selection and its own module replaces the
// argument.
void T_fmDSMovimento_E::AbreLancamento(quint8 Modo, bool Conferir, bool Encerrar, int Modulo)
{
    qint32 l = 0, p = 0;
    qint16 i = 0;
    if (Modo > 1) {
        Selecao(l, p, i);
        if (l <= 0) {
            Funcoes::Alerta(u8e("Por favor, selecione um lançamento."));
            return;
        }
        Modulo = documentos_[l].Modulo;
    }
    const QString classe = ClasseDoModulo(Modulo);
    if (classe.isEmpty() || !Janelas::Registrada(classe)) return;
    // The pointer owns the dialog on all ways out, though it also has this window as parent;
    // deleting a child removes it from its parent, so it is not deleted twice.
    std::unique_ptr<QWidget> janela(Janelas::Cria(classe, this));
    auto *dialogo = dynamic_cast<TDialogoDeEstoque *>(janela.get());
    if (!dialogo) return;
    const qint32 resultado = dialogo->Executa(Modo, Conferir, Encerrar, l, p);
    // The dialog is destroyed before the tree is read again. A negative result becomes 0, which
    // keeps the present selection where possible.
    janela.reset();
    // Also when nothing was saved: the dialog may have found the document gone.
    AtualizaArvore(std::max(resultado, 0));
}

void T_fmDSMovimento_E::modificar() { AbreLancamento(2, false, false, 0); }
void T_fmDSMovimento_E::visualizar() { AbreLancamento(4, false, false, 0); }

void T_fmDSMovimento_E::pendentes() { estado(true); }
void T_fmDSMovimento_E::entregues() { estado(false); }

// The order matters: AtualizaArvore reads the buttons and the condition boxes, so both must
// already belong to the new view.
void T_fmDSMovimento_E::estado(bool Pendentes)
{
    buPendentes->setChecked(Pendentes);
    buEntregues->setChecked(!Pendentes);
    condicoes(Pendentes);
    AtualizaArvore();
}

// Puts the search boxes in the state of a view: today and no filter for the pending one, the
// stored choices for the delivered one.
void T_fmDSMovimento_E::condicoes(bool Pendentes)
{
    // Refilling cbCompetencia and setting cbFavorecido would otherwise run their handlers, and the
    // one of cbFavorecido empties the payee boxes. habilitaCondicoes is called once at the end
    // instead.
    const QSignalBlocker bloqueio(cbCompetencia);
    const QSignalBlocker bloqueio2(cbFavorecido);
    cbCompetencia->clear();
    cbCompetencia->addItems({u"<Data>"_s, u8e("Inclusão"), u8e("Edição")});
    if (!Pendentes) cbCompetencia->addItem(u8e("Emissão"));
    const QDate hoje = TDateTime::today().toQDateTime().date();
    edFavorecido->clear();
    edFavorecido_Nome->clear();
    if (Pendentes) {
        cbCompetencia->setCurrentIndex(0);
        dpDataInicial->setDate(hoje);
        dpDataFinal->setDate(hoje);
        cbFavorecido->setCurrentIndex(0);
    } else {
        const QString secao = QString::fromLatin1(metaObject()->className());
        // A stored index outside the list is brought into range, so 7 becomes 3, the Emissão item
        // that exists just in this view.
        cbCompetencia->setCurrentIndex(std::clamp(Funcoes::ReadLocalConfig(secao, u"cbCompetencia"_s, 3), 0, 3));
        // Dates are stored as distances from today, so the period moves along with the calendar;
        // without stored values it covers the last 15 days up to today.
        dpDataInicial->setDate(hoje.addDays(Funcoes::ReadLocalConfig(secao, u"dpDataInicial"_s, -15)));
        dpDataFinal->setDate(hoje.addDays(Funcoes::ReadLocalConfig(secao, u"dpDataFinal"_s, 0)));
        cbFavorecido->setCurrentIndex(std::clamp(Funcoes::ReadLocalConfig(secao, u"cbFavorecido"_s, 0), 0, 2));
        const QString codigo = Funcoes::ReadLocalConfig(secao, u"edFavorecido"_s, QString());
        if (cbFavorecido->currentIndex() > 0 && !codigo.isEmpty()) {
            edFavorecido->setText(codigo);
            // A stored payee that can no longer be found is dropped without a message, so it
            // cannot keep the view from opening.
            try {
                favorecidoExit();
            } catch (...) {
                edFavorecido->clear();
                edFavorecido_Nome->clear();
            }
        }
    }
    habilitaCondicoes();
}

void T_fmDSMovimento_E::habilitaCondicoes()
{
    dpDataInicial->setEnabled(cbCompetencia->currentIndex() > 0);
    dpDataFinal->setEnabled(cbCompetencia->currentIndex() > 0);
    edFavorecido->setEnabled(cbFavorecido->currentIndex() > 0);
}

// With today on the 20th and a first date on the 5th, -15 is stored; read back on the 22nd it
// gives the 7th.
void T_fmDSMovimento_E::lembraCondicoes() const
{
    const QString secao = QString::fromLatin1(metaObject()->className());
    const QDate hoje = TDateTime::today().toQDateTime().date();
    Funcoes::WriteLocalConfig(secao, u"cbCompetencia"_s, cbCompetencia->currentIndex());
    Funcoes::WriteLocalConfig(secao, u"dpDataInicial"_s, int(hoje.daysTo(dpDataInicial->date())));
    Funcoes::WriteLocalConfig(secao, u"dpDataFinal"_s, int(hoje.daysTo(dpDataFinal->date())));
    Funcoes::WriteLocalConfig(secao, u"cbFavorecido"_s, cbFavorecido->currentIndex());
    Funcoes::WriteLocalConfig(secao, u"edFavorecido"_s, edFavorecido->text().trimmed());
}

// Looks up what was typed and replaces it with the code found, the name going to the box beside
// it. The search answers a list with the code first and the name second; value() gives an invalid
// variant for a missing entry, so an empty answer clears the code box. An exception goes on to the
// caller after the box is emptied: condicoes swallows it, the command wrapper reports it.
void T_fmDSMovimento_E::favorecidoExit()
{
    const QString texto = edFavorecido->text().trimmed();
    edFavorecido_Nome->clear();
    if (texto.isEmpty() || cbFavorecido->currentIndex() == 0) return;
    QVariant r;
    try {
        if (cbFavorecido->currentIndex() == 1)
            FuncoesBusca::ClienteSetText(edFavorecido, nullptr, texto, false, {}, {}, {}, u8e("Código"), r);
        else
            FuncoesBusca::FornecedorSetText(edFavorecido, nullptr, texto, {}, r);
    } catch (...) {
        // No match: both boxes empty.
        edFavorecido->clear();
        throw;
    }
    const QVariantList v = r.toList();
    if (Funcoes::VarIsNullOrEmpty(v.value(0))) {
        edFavorecido->clear();
        return;
    }
    edFavorecido->setText(Funcoes::VarAsString(v.value(0)));
    edFavorecido_Nome->setText(Funcoes::VarAsString(v.value(1)));
}

void T_fmDSMovimento_E::localizar()
{
    // The pending view sends no dates and the <Data> item chooses no date kind, so in those cases
    // their order is not checked.
    if (!buPendentes->isChecked() && cbCompetencia->currentIndex() > 0 && dpDataFinal->date() < dpDataInicial->date()) {
        dpDataInicial->setFocus();
        Funcoes::Alerta(u8e("Perdão, a data inicial é maior que a data final."));
        return;
    }
    AtualizaArvore();
}

// Answers the selected document and, when the list has the focus, the order and item its current
// line belongs to. Modules 5, 6 and 7 are handled as whole documents, so they answer no order.
// Zero means not selected.
void T_fmDSMovimento_E::Selecao(qint32 &Lancamento, qint32 &Pedido, qint16 &Item) const
{
    Lancamento = CodigoDoNo(tvLancamentos->currentItem());
    Pedido = 0;
    Item = 0;
    if (Lancamento <= 0 || !documentos_.contains(Lancamento)) {
        Lancamento = 0;
        return;
    }
    const int modulo = documentos_[Lancamento].Modulo;
    if (!lvPedidos->hasFocus() || modulo == 5 || modulo == 6 || modulo == 7) return;
    QTreeWidgetItem *l = lvPedidos->currentItem();
    // Walks up from the current line to the header of its order. On the second item under order
    // 12, Item gets that item's key, the next lines up are passed over and Pedido becomes 12. A
    // total or account line stops the walk at once, leaving both at 0.
    for (int i = l ? lvPedidos->indexOfTopLevelItem(l) : -1; i >= 0; --i) {
        QTreeWidgetItem *x = lvPedidos->topLevelItem(i);
        const int tipo = x->data(0, PapelTipo).toInt();
        if (tipo == lnItem && Item == 0 && i == lvPedidos->indexOfTopLevelItem(l)) Item = qint16(x->data(0, PapelChave).toInt());
        if (tipo == lnPedido) {
            Pedido = x->data(0, PapelChave).toInt();
            break;
        }
        if (tipo != lnItem) break;
    }
    if (Pedido == 0) Item = 0;
}

void T_fmDSMovimento_E::excluir()
{
    qint32 l = 0, p = 0;
    qint16 i = 0;
    Selecao(l, p, i);
    if (l <= 0) return;
    // If the document survived, since an item or an order may be all that went, it is selected
    // again; if not, AtualizaArvore falls back to its next choice.
    if (fmDSMovimento__Funcoes::ExcluirSelecao(l, p, i)) AtualizaArvore(l);
}

void T_fmDSMovimento_E::imprimir()
{
    qint32 l = 0, p = 0;
    qint16 i = 0;
    Selecao(l, p, i);
    if (l > 0) fmDSMovimento__Funcoes::ImprimirLancamento(l, p);
}

// Only quotations, module 9, are closed directly, after a question; other kinds open their dialog
// for modifying with Encerrar set. The quotation is closed before it is printed, so a failing
// print leaves it closed.
void T_fmDSMovimento_E::encerrar()
{
    const qint32 l = CodigoDoNo(tvLancamentos->currentItem());
    if (l <= 0 || !documentos_.contains(l)) {
        Funcoes::Alerta(u"Por favor, selecione um lançamento."_s);
        return;
    }
    if (documentos_[l].Modulo != 9) {
        AbreLancamento(2, false, true, 0);
        return;
    }
    if (!Funcoes::Confirma(u8e("Você realmente deseja encerrar a cotação ") + FuncoesGerais::MultID(l) + u8e(" ?"))) return;
    MovimentoDeEstoque::EncerraCotacao(l);
    if (ImpressoraDoCaixa::Global()) fmDSMovimento__Funcoes::ImprimirLancamento(l, 0);
}

// When DesfazerEncerramento answers false, the view and the tree stay as they are.
void T_fmDSMovimento_E::desfazer()
{
    qint32 l = CodigoDoNo(tvLancamentos->currentItem());
    if (l <= 0 || !fmDSMovimento__Desfazer::DesfazerEncerramento(l)) return;
    // The document is pending again: show it there.
    buPendentes->setChecked(true);
    buEntregues->setChecked(false);
    AtualizaArvore(l);
}

// The digit already typed becomes the start of the number. A document not in the tree is looked up
// in the database, and the view is switched to the one that should list it before the tree is read
// and searched again.
void T_fmDSMovimento_E::localiza(const QString &Digito)
{
    QString texto = Digito;
    if (!fmDLMyInputBox::MyInputBox(u"Busca"_s, u8e("Lançamento:"), u8e("Informe o número do lançamento a ser localizado"),
                                    texto, false))
        return;
    if (texto.trimmed().isEmpty()) return;
    bool ok = false;
    qint32 numero = texto.trimmed().toInt(&ok);
    if (!ok) numero = -1;
    QTreeWidgetItem *no = LocalizaNo(numero);
    if (!no) {
        const QVariant emissao =
            DataBase::ResultQuery(u8e("SELECT DataDeEmissão FROM Lançamentos WHERE (Código = :C) AND (Tipo > 64)"), numero);
        // The row count separates two cases that both give a null value: no such document, and one
        // not yet issued. It has to be read before another query runs.
        if (DataBase::MyRowsAffected() > 0) {
            buPendentes->setChecked(emissao.isNull());
            buEntregues->setChecked(!emissao.isNull());
            condicoes(emissao.isNull());
            if (!emissao.isNull()) {
                // The delivered view of its emission day, whoever the payee.
                const QDate dia = Funcoes::VarAsDateTime(emissao).toQDateTime().date();
                // Index 3 is Emissão, present because condicoes has just filled the list for the
                // delivered view.
                cbCompetencia->setCurrentIndex(3);
                dpDataInicial->setDate(dia);
                dpDataFinal->setDate(dia);
                // The payee condition is removed, since it could hide the document being sought.
                const QSignalBlocker bloqueio(cbFavorecido);
                cbFavorecido->setCurrentIndex(0);
                edFavorecido->clear();
                edFavorecido_Nome->clear();
                habilitaCondicoes();
            }
            AtualizaArvore();
            no = LocalizaNo(numero);
        }
    }
    if (!no) {
        Funcoes::Alerta(u8e("Desculpe, o lançamento ") + FuncoesGerais::MultID(numero) + u8e(" não pode ser encontrado."));
        return;
    }
    tvLancamentos->setCurrentItem(no);
    tvLancamentos->setFocus();
}

// Handles the window's single keys: + and - change the view, a letter starts an add command, a
// digit opens the search by number. Other keys go to the base class. A recognised key is cleared
// before its action runs, so the caller finds it consumed even when the action throws.
void T_fmDSMovimento_E::FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad)
{
    // Typing into the search conditions is no command.
    if (QWidget *f = QApplication::focusWidget(); f && (qobject_cast<QLineEdit *>(f) || qobject_cast<QComboBox *>(f) || qobject_cast<QAbstractSpinBox *>(f)
                                                         || (f->parentWidget() && qobject_cast<QAbstractSpinBox *>(f->parentWidget())))) {
        T_fm::FormKeyPress(Key, Shift, Keypad);
        return;
    }
    try {
        if (Key == u"+"_s || Key == u"-"_s) {
            const bool pendentes = Key == u"-"_s;
            Key.clear();
            estado(pendentes);
            return;
        }
        if (Key.size() == 1) {
            // Letters work in either case: c and C both start Compra. The letter of a disabled
            // command is consumed as well, without effect.
            if (QAction *a = Adicionar.value(Key.at(0).toUpper())) {
                Key.clear();
                if (a->isEnabled()) a->trigger();
                return;
            }
        }
        if (Key.size() == 1 && Key.at(0).isDigit()) {
            const QString digito = Key;
            Key.clear();
            localiza(digito);
            return;
        }
    } catch (...) {
        fm::HandleException();
        return;
    }
    T_fm::FormKeyPress(Key, Shift, Keypad);
}
