/*
 * Lists financial accounts in a grid and starts the operations on them, such as editing, settling
 * and transferring. The filter panel, a fixed filter or the query dialog yields condition lines
 * with named parameters, which go between SelectBase and Ordem. aplicaSql stores that text and
 * closes the query; atualiza then opens it, so a new search shows nothing until atualiza has run.
 * The timer, the search button and the operations all end in atualiza. The footer and the report
 * cut their condition out of the stored SQL, so its layout matters to them as well.
 */
#include "finance/fmDLEdicaoDeContas_VW.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/ContasEstados.h"
#include "finance/diContas_RL.h"
#include "finance/dlContas.h"
#include "finance/dlContas3.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDLEdicaoDeContas_VW {

// The clock for the whole unit: the refresh timing, the delay in days and the default dates ask it
// for the current time. Being a replaceable function, it lets a caller fix the time and get
// repeatable results.
std::function<TDateTime()> Agora = [] { return TDateTime::now(); };

namespace {

// The index is the item index of cbData and the value of TFiltros::Data. Entries 1 to 5 are also
// the tails of column names in Condicoes, so changing a caption or the order here changes the SQL
// too.
const QString kDatas[] = {u"(Todas)"_s, u"Inclusão"_s, u"Edição"_s, u"Emissão"_s, u"Vencimento"_s, u"Pagamento"_s};
// TDateTime counts in days, so a second is 1/86400 of its unit; the refresh intervals are added up
// in that unit.
constexpr double kUmSegundo = 1.0 / 86400.0;

} // namespace

// Returns the SELECT and FROM parts as separate lines, with no WHERE or ORDER BY, so that callers
// can append theirs before joining with line breaks. The FROM clause must stay at the start of its
// own line and open with a parenthesis: somaRodape and acPreviewExecute find it by that text.
QStringList SelectBase()
{
    // The date that places an account in the list: the due date while it is open, the payment date
    // once it is settled. It becomes the column DataDaOrdem, by which Ordem sorts.
    const QString vencimentoOuPagamento =
        DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s, u"C.DataDeVencimento"_s, u"C.DataDePagamento"_s);
    return {u"SELECT"_s,
            u"C.Código AS Conta,"_s,
            // the key under its own name: the list is read page by page by it
            u"C.Código,"_s,
            u"C.Natureza,"_s,
            DataBase::SrvIsNull(u"U.Sigla"_s, u"U.Nome"_s) + u" AS Unidade,"_s,
            u"H.Descrição AS Histórico,"_s,
            DataBase::SrvIsNull(u"Fr.Nome"_s, u"Cl.Nome"_s) + u" AS Favorecido,"_s,
            u"Cl.AgenteCobrador,"_s,
            u"L.Memorando,"_s,
            u"L.NF,"_s,
            u"C.Documento,"_s,
            u"C.Documento_Banco,"_s,
            u"L.DataDeEmissão,"_s,
            u"C.DataDeVencimento,"_s,
            u"C.ValorDaConta,"_s,
            u"F.Sigla AS FormaDePagamento,"_s,
            u"C.DataDePagamento,"_s,
            FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" AS Acréscimos,"_s,
            FuncoesFinanceiras::ContasQueryDescontos(u"L"_s, u"C"_s) + u" AS Descontos,"_s,
            u"C.ValorPago,"_s,
            u"O.Descrição AS ContaCorrente,"_s,
            u"C.Lançamento,"_s,
            u"(SELECT Nome FROM Usuários WHERE Código = Ci.Usuário) AS Inclusão,"_s,
            u"(SELECT Nome FROM Usuários WHERE Código = Cb.Usuário) AS Baixa,"_s,
            u"C.Autorização_Conexão,"_s,
            // The order as result columns, so that the list is read page by page: open accounts
            // first by due date, then the settled ones by payment date, as every engine sorts.
            DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s, u"0"_s, u"1"_s) + u" AS Situação,"_s,
            vencimentoOuPagamento + u" AS DataDaOrdem"_s,
            u"FROM (((((((((Contas C JOIN Lançamentos L ON C.Lançamento = L.Código) JOIN Unidades U ON L.Unidade = "
            "U.Código) JOIN Históricos H ON L.Histórico = H.Código) LEFT JOIN ContasCorrentes O ON C.ContaCorrente = "
            "O.Código) LEFT JOIN FormasDePagamento F ON C.FormaDePagamento = F.Código) LEFT JOIN Clientes Cl ON "
            "L.Cliente = Cl.Código) LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código) LEFT JOIN Conexões Ci ON "
            "C.Conexão = Ci.Código) LEFT JOIN Conexões Cb ON C.ConexãoDoPagamento = Cb.Código)"_s};
}

// Sorts by the aliases Situação and DataDaOrdem, so it works only after the column list of
// SelectBase. Natureza comes first, which puts the -1 rows ahead of the +1 rows. The account key
// at the end settles ties between equal dates, giving page by page reading a stable order.
QString Ordem() { return u"ORDER BY C.Natureza, Situação, DataDaOrdem, C.Código"_s; }

// Turns the panel's choices into WHERE lines. Every line but the last ends in AND, and the last is
// a condition that is always added, so any mix of filters joins into valid SQL. Parametros and
// Valores run in parallel: a name and its value must be added together and in the same order.
TCondicoes Condicoes(const TFiltros &Filtros)
{
    TCondicoes r;
    // 0 stands for all dates and adds no condition. The upper bound keeps the index inside the six
    // entries of kDatas.
    if (Filtros.Data > 0 && Filtros.Data < 6) {
        // Builds the column name from the caption. Data = 1 gives C.DataDaInclusão, 3 gives
        // L.DataDeEmissão and 4 gives C.DataDeVencimento: just the issue date lives in L, and just
        // the inclusion takes "Da" instead of "De".
        const QString coluna = (Filtros.Data == 3 ? u"L"_s : u"C"_s) + u".DataD"_s +
                               (Filtros.Data == 1 ? u"a"_s : u"e"_s) + kDatas[Filtros.Data];
        r.Linhas << u"("_s + coluna + u" BETWEEN :DataDe AND :DataAte) AND"_s;
        r.Parametros << u"DataDe"_s << u"DataAte"_s;
        // BETWEEN includes both ends, so the range is widened from the start of the first day to
        // the end of the last. With the bare dates, rows stamped later on the last day would drop
        // out.
        r.Valores << QVariant::fromValue(Funcoes::BeginOfDay(Filtros.De))
                  << QVariant::fromValue(Funcoes::EndOfDay(true, Filtros.Ate));
    }
    // Both boxes ticked and both clear mean the same thing, no restriction; a condition is needed
    // just when they differ. The receipts and expenses pair below follows the same rule.
    if (Filtros.EmAberto != Filtros.Efetivadas)
        r.Linhas << (Filtros.Efetivadas ? u"(C.DataDePagamento IS NOT NULL) AND"_s : u"(C.DataDePagamento IS NULL) AND"_s);
    if (Filtros.Receitas != Filtros.Despesas)
        r.Linhas << (Filtros.Despesas ? u"(C.Natureza = -1) AND"_s : u"(C.Natureza = +1) AND"_s);
    // The null type is replaced by 0 because NULL <> 210 is not true in SQL: without it, histories
    // that have no type would vanish along with those of type 210.
    if (!Filtros.Transferencias)
        r.Linhas << u"("_s + DataBase::SrvIsNull(u"H.Tipo"_s, u"0"_s) + u" <> 210) AND"_s;
    // Zero means that nothing was chosen in the list, so no condition is added. The same holds for
    // ContaCorrente below.
    if (Filtros.FormaDePagamento > 0) {
        r.Linhas << u"(C.FormaDePagamento = :FormaDePagamento) AND"_s;
        r.Parametros << u"FormaDePagamento"_s;
        r.Valores << int(Filtros.FormaDePagamento);
    }
    if (Filtros.ContaCorrente > 0) {
        r.Linhas << u"(C.ContaCorrente = :ContaCorrente) AND"_s;
        r.Parametros << u"ContaCorrente"_s;
        r.Valores << int(Filtros.ContaCorrente);
    }
    // Closes the chain of ANDs, which is why it has none itself and must stay last. It also keeps
    // the WHERE from being empty when no filter is set, and leaves out accounts whose Natureza is
    // 0.
    r.Linhas << u"(C.Natureza <> 0)"_s;
    return r;
}

// Puts WHERE in front of the lines, so they must not carry it themselves. There has to be at least
// one line, and the last may not end in AND, as ORDER BY follows directly.
QString Sql(const QStringList &Linhas)
{
    return (SelectBase() + QStringList{u"WHERE"_s} + Linhas + QStringList{Ordem()}).join(u'\n');
}

// Maps an operation to the right number that AcessoFinanceiro2 is asked about. Both kinds of
// settlement and the transfer share right 4. An operation not listed, such as viewing, gives 0,
// which acOperacaoExecute takes as no right to ask for.
int DireitoDaOperacao(int Operacao)
{
    switch (Operacao) {
    case ContasEstados::opModificar: return 2;
    case ContasEstados::opExcluir: return 3;
    case ContasEstados::opBaixar:
    case ContasEstados::opBaixarParcialmente:
    case ContasEstados::opTransferir: return 4;
    case ContasEstados::opCancelarBaixa: return 6;
    default: return 0;
    }
}

// Returns the reason why the operation can't be done on these rows, or an empty string when
// nothing here forbids it. It looks at the state of the rows, not at the user's rights, which
// acOperacaoExecute checks afterwards. One unfit row refuses the whole batch.
QString Recusa(int Operacao, const QList<TSelecionada> &Linhas)
{
    if (Linhas.isEmpty()) return {};
    for (const TSelecionada &l : Linhas) {
        // Operations 2 to 5 change an account that must still be open; 6 undoes a settlement and
        // so needs the opposite. The numbers are those of the ContasEstados operations, and the
        // message below picks its word by them, so they must keep their values.
        if (Operacao >= 2 && Operacao <= 5 && l.Efetivada) {
            const QString acao = Operacao == 2 ? u"edição"_s : Operacao == 3 ? u"exclusão"_s : u"baixa"_s;
            return u"Perdão, não é possível a "_s + acao + u" de contas efetivadas."_s;
        }
        if (Operacao == 6 && !l.Efetivada)
            return u"Perdão, não é possível o cancelamento de baixa de contas não efetivadas."_s;
    }
    // A batch of these operations must have a single nature, because acOperacaoExecute passes on
    // just that of the first row. Rows of -1 and +1 together are refused for operation 3 but may
    // pass for operation 2, where the nature sent is 0.
    if (Operacao >= 3 && Operacao <= 6)
        for (const TSelecionada &l : Linhas)
            if (l.Natureza != Linhas.first().Natureza)
                return u"Perdão, não é possível a baixa de contas com naturezas diferentes."_s;
    return {};
}

// Shows the list modally over the active window with a condition given by the caller. The filter
// has to be set before exec, since FormShow decides by it whether to hide the panel and what to
// search. The window lives on the stack and is gone when this returns.
void ViewContas(const TCondicoes &Filtro)
{
    T_fmDLEdicaoDeContas_VW janela(QApplication::activeWindow());
    janela.SetFiltro(Filtro);
    janela.exec();
}

} // namespace fmDLEdicaoDeContas_VW

using namespace fmDLEdicaoDeContas_VW;

namespace {

// Dates and delay of an account paid late (or still open past its due day) in the money red.
class TAtrasoDelegate : public QStyledItemDelegate {
public:
    // The grid becomes the parent and so owns the delegate. The query is just borrowed and must
    // outlive the painting; both belong to the same window.
    TAtrasoDelegate(TDBGrid *grade, TQuery *contas) : QStyledItemDelegate(grade), grade_(grade), contas_(contas) {}

protected:
    // Runs for the cells being painted, whichever record is current. It therefore reads the two
    // dates by the row number of the index and not from the current record, which would colour
    // every row alike.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const TField *campo = grade_->Model()->FieldAt(index.column());
        if (!campo || !contas_->Active()) return;
        const QString nome = campo->FieldName();
        // The colour is limited to the two date columns and the delay; other cells keep the
        // palette set by the base class.
        if (nome != u"DataDeVencimento"_s && nome != u"DataDePagamento"_s && nome != u"Atraso"_s) return;
        const QVariant vencimento = contas_->RowValue(index.row(), contas_->FieldByName(u"DataDeVencimento"_s));
        const QVariant pagamento = contas_->RowValue(index.row(), contas_->FieldByName(u"DataDePagamento"_s));
        if (Funcoes::VarIsNullOrEmpty(vencimento)) return;
        // Flooring drops the time of day, so whole days are compared. An account due on day 100
        // and paid at 100.8 is on time, as 100 is not greater than 100; paid at 101.1 it turns
        // red. An open one is measured against today.
        const double dia = std::floor(Funcoes::VarIsNullOrEmpty(pagamento) ? Agora().value()
                                                                           : Funcoes::VarAsDateTime(pagamento).value());
        if (dia > std::floor(Funcoes::VarAsDateTime(vencimento).value()))
            option->palette.setColor(QPalette::Text, FuncoesForm::MyMoneyRed());
    }

private:
    TDBGrid *grade_;
    TQuery *contas_;
};

// Creates an action owned by the window. It has to be added to the widget as well as to the
// toolbar, because a shortcut with this context works through the widget that holds the action.
QAction *novaAcao(QWidget *dono, const char *nome, const QString &titulo, const QList<QKeySequence> &atalhos = {})
{
    auto *a = new QAction(titulo, dono);
    a->setObjectName(QString::fromLatin1(nome));
    a->setShortcuts(atalhos);
    // Limits the keys to focus within this window, so that other open windows can use the same
    // ones, Escape among them, without clashing.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    dono->addAction(a);
    return a;
}

} // namespace

// Builds the data objects, the panel, the actions and the grid, then connects them. Nothing is
// opened here and the timer isn't started: FormCreate restores the saved choices and FormShow runs
// the first search. Child objects get this window as parent, directly or through a panel, and go
// away with it.
T_fmDLEdicaoDeContas_VW::T_fmDLEdicaoDeContas_VW(QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmDLEdicaoDeContas_VW"_s);
    setWindowTitle(u"Consulta de Contas"_s);
    SetBorderStyle(bsSizeable);

    qeFormas = new TQuery(this);
    qeFormas->SetSQL(u"SELECT Código, Descrição FROM FormasDePagamento ORDER BY Descrição"_s);
    dsFormas = new TDataSource(this);
    dsFormas->SetDataSet(qeFormas);
    qeContasCorrentes = new TQuery(this);
    qeContasCorrentes->SetSQL(u"SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"_s);
    dsContasCorrentes = new TDataSource(this);
    dsContasCorrentes->SetDataSet(qeContasCorrentes);
    // A table in memory whose one record, appended in FormCreate, holds the choices of the two
    // lookup lists. It lets data-bound lists serve as filters without touching the database.
    tbFiltros = new TMemTable(this);
    tbFiltros->setObjectName(u"tbFiltros"_s);
    tbFiltros->AddFieldDef(u"FormaDePagamento"_s, TFieldType::Integer);
    tbFiltros->AddFieldDef(u"ContaCorrente"_s, TFieldType::Integer);
    dsFiltros = new TDataSource(this);
    dsFiltros->SetDataSet(tbFiltros);
    dsFiltros->Tag = 1;

    qeContas = new TQuery(this);
    qeContas->setObjectName(u"qeContas"_s);
    qeContas->LockType = ltReadOnly;
    // The calculated columns depend on this handler, so it is set before the query is ever opened.
    qeContas->OnCalcFields = [this](TDataSet *) { qeContasCalcFields(); };
    dsContas = new TDataSource(this);
    dsContas->setObjectName(u"dsContas"_s);
    dsContas->SetDataSet(qeContas);
    dsContas->Tag = 1;
    preparaCampos();

    // the tool panel
    pnFerramentas = new QFrame(this);
    pnFerramentas->setObjectName(u"pnFerramentas"_s);
    auto *grade = new QGridLayout(pnFerramentas);
    cbData = new QComboBox(pnFerramentas);
    cbData->setObjectName(u"cbData"_s);
    for (const QString &d : kDatas) cbData->addItem(d);
    edDe = new QDateEdit(pnFerramentas);
    edDe->setObjectName(u"edDe"_s);
    edAte = new QDateEdit(pnFerramentas);
    edAte->setObjectName(u"edAte"_s);
    for (QDateEdit *d : {edDe, edAte}) {
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
        d->setCalendarPopup(true);
    }
    // Makes a label whose Alt letter moves the focus to the given control. The label takes the
    // control's parent, so the control must already have been created in its panel.
    const auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, buddy->parentWidget());
        l->setBuddy(buddy);
        return l;
    };
    grade->addWidget(rotulo(u"&Data:"_s, cbData), 0, 0);
    grade->addWidget(cbData, 0, 1);
    grade->addWidget(rotulo(u"d&e:"_s, edDe), 0, 2);
    grade->addWidget(edDe, 0, 3);
    grade->addWidget(rotulo(u"a&té:"_s, edAte), 0, 4);
    grade->addWidget(edAte, 0, 5);

    auto *gbNatureza = new QGroupBox(u" Natureza"_s, pnFerramentas);
    gbNatureza->setObjectName(u"gbNatureza"_s);
    auto *lNatureza = new QHBoxLayout(gbNatureza);
    chReceitas = new QCheckBox(u"&Receitas"_s, gbNatureza);
    chReceitas->setObjectName(u"chReceitas"_s);
    chDespesas = new QCheckBox(u"&Despesas"_s, gbNatureza);
    chDespesas->setObjectName(u"chDespesas"_s);
    chTransferencias = new QCheckBox(u"&Transferências"_s, gbNatureza);
    chTransferencias->setObjectName(u"chTransferencias"_s);
    for (QCheckBox *c : {chReceitas, chDespesas, chTransferencias}) lNatureza->addWidget(c);
    auto *gbPosicao = new QGroupBox(u" Posição"_s, pnFerramentas);
    gbPosicao->setObjectName(u"gbPosicao"_s);
    auto *lPosicao = new QHBoxLayout(gbPosicao);
    chEmAberto = new QCheckBox(u"Em &aberto"_s, gbPosicao);
    chEmAberto->setObjectName(u"chEmAberto"_s);
    chEfetivadas = new QCheckBox(u"&Efetivadas"_s, gbPosicao);
    chEfetivadas->setObjectName(u"chEfetivadas"_s);
    lPosicao->addWidget(chEmAberto);
    lPosicao->addWidget(chEfetivadas);
    grade->addWidget(gbNatureza, 1, 0, 1, 3);
    grade->addWidget(gbPosicao, 1, 3, 1, 3);

    lcFormaDePagamento =
        ControlesDoCaixa::NovaLista(pnFerramentas, dsFiltros, u"lcFormaDePagamento"_s, u"FormaDePagamento"_s, dsFormas);
    lcFormaDePagamento->setPlaceholderText(u"(Todas)"_s);
    lcContaCorrente =
        ControlesDoCaixa::NovaLista(pnFerramentas, dsFiltros, u"lcContaCorrente"_s, u"ContaCorrente"_s, dsContasCorrentes);
    lcContaCorrente->setPlaceholderText(u"(Todas)"_s);
    fmDBSimples::IconesDaLista(lcFormaDePagamento, dsFormas, dmVendas::icFormaDePagamento);
    fmDBSimples::IconesDaLista(lcContaCorrente, dsContasCorrentes, dmVendas::icContaCorrente);
    grade->addWidget(rotulo(u"&Forma de pagamento:"_s, lcFormaDePagamento), 2, 0);
    grade->addWidget(lcFormaDePagamento, 2, 1, 1, 2);
    grade->addWidget(rotulo(u"&Conta corrente:"_s, lcContaCorrente), 2, 3);
    grade->addWidget(lcContaCorrente, 2, 4, 1, 2);
    buBuscar = new QPushButton(u"Buscar"_s, pnFerramentas);
    buBuscar->setObjectName(u"buBuscar"_s);
    grade->addWidget(buBuscar, 0, 6, 3, 1);

    // the actions
    tbAcoes = new QToolBar(this);
    tbAcoes->setObjectName(u"tbAcoes"_s);
    acAdicionar = novaAcao(this, "acAdicionar", u"Adicionar"_s, {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    acAdicionarCopia = novaAcao(this, "acAdicionarCopia", u"Adicionar cópia"_s);
    acAdicionarParcelamento = novaAcao(this, "acAdicionarParcelamento", u"Adicionar parcelamento"_s);
    acEditar = novaAcao(this, "acEditar", u"Editar"_s,
                        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    acExcluir = novaAcao(this, "acExcluir", u"Excluir"_s, {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    acVisualizar = novaAcao(this, "acVisualizar", u"Visualizar"_s, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    acConsultar = novaAcao(this, "acConsultar", u"Consultar"_s, {QKeySequence(Qt::Key_F12)});
    acPreview = novaAcao(this, "acPreview", u"Preview"_s, {QKeySequence(Qt::CTRL | Qt::Key_P)});
    acBaixar = novaAcao(this, "acBaixar", u"Baixar"_s, {QKeySequence(Qt::CTRL | Qt::Key_B)});
    acBaixarParcialmente = novaAcao(this, "acBaixarParcialmente", u"Baixar parciamente"_s,
                                    {QKeySequence(Qt::Key_F11), QKeySequence(Qt::SHIFT | Qt::Key_F11)});
    acDesfazerBaixa = novaAcao(this, "acDesfazerBaixa", u"Desfazer baixa"_s, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    acTransferir = novaAcao(this, "acTransferir", u"Transferir"_s, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    acFechar = novaAcao(this, "acFechar", u"Fechar"_s, {QKeySequence(Qt::Key_Escape)});
    for (QAction *a : {acAdicionar, acAdicionarCopia, acAdicionarParcelamento, acEditar, acExcluir, acVisualizar,
                       acConsultar, acPreview, acBaixar, acBaixarParcialmente, acDesfazerBaixa, acTransferir, acFechar})
        tbAcoes->addAction(a);

    gvContas = new TDBGrid(this);
    gvContas->setObjectName(u"gvContas"_s);
    gvContas->SetReadOnly(true);
    gvContas->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be picked for one operation. tmAtualizacaoTimer holds back while more than
    // one is selected.
    gvContas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gvContas->setShowGrid(false);
    gvContas->setItemDelegate(new TAtrasoDelegate(gvContas, qeContas));
    lbRodape = new QLabel(this);
    lbRodape->setObjectName(u"lbRodape"_s);

    auto *coluna = new QVBoxLayout(this);
    coluna->addWidget(tbAcoes);
    coluna->addWidget(pnFerramentas);
    coluna->addWidget(gvContas, 1);
    coluna->addWidget(lbRodape);
    resize(980, 560);

    tmAtualizacao = new QTimer(this);
    tmAtualizacao->setObjectName(u"tmAtualizacao"_s);
    // The tick comes each second but is just a check; tmAtualizacaoTimer decides whether enough
    // time has passed for a new reading.
    tmAtualizacao->setInterval(1000);
    // Connected by hand because a failure must also stop the timer. After that only FormShow
    // starts it again, while the search button and the operations go on refreshing the list by
    // themselves.
    connect(tmAtualizacao, &QTimer::timeout, this, [this] {
        try {
            tmAtualizacaoTimer();
        } catch (...) {
            // a failed refresh is shown once; the timer stops so it is not shown every second
            tmAtualizacao->stop();
            fm::HandleException();
        }
    });

    // Tells the timer whether the operator is at this window. As an MDI child it must be the
    // area's active subwindow and the main window must be active too; otherwise its own activation
    // counts. It is a replaceable function like Agora.
    EstaAtiva = [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub && sub->window()->isActiveWindow();
        return isActiveWindow();
    };

    fm::Handle(buBuscar, &QPushButton::clicked, this, [this] { buBuscarClick(); });
    fm::Handle(cbData, &QComboBox::currentIndexChanged, this, [this] { cbDataChange(); });
    fm::Handle(acAdicionar, &QAction::triggered, this, [this] { acAdicionarExecute(); });
    fm::Handle(acAdicionarCopia, &QAction::triggered, this, [this] { acAdicionarCopiaExecute(); });
    fm::Handle(acAdicionarParcelamento, &QAction::triggered, this, [this] { acAdicionarParcelamentoExecute(); });
    fm::Handle(acEditar, &QAction::triggered, this, [this] { acOperacaoExecute(ContasEstados::opModificar); });
    fm::Handle(acExcluir, &QAction::triggered, this, [this] { acOperacaoExecute(ContasEstados::opExcluir); });
    fm::Handle(acVisualizar, &QAction::triggered, this, [this] { acOperacaoExecute(ContasEstados::opVisualizar); });
    fm::Handle(acBaixar, &QAction::triggered, this, [this] { acOperacaoExecute(ContasEstados::opBaixar); });
    fm::Handle(acBaixarParcialmente, &QAction::triggered, this,
               [this] { acOperacaoExecute(ContasEstados::opBaixarParcialmente); });
    fm::Handle(acDesfazerBaixa, &QAction::triggered, this, [this] { acOperacaoExecute(ContasEstados::opCancelarBaixa); });
    fm::Handle(acTransferir, &QAction::triggered, this, [this] { acOperacaoExecute(ContasEstados::opTransferir); });
    fm::Handle(acConsultar, &QAction::triggered, this, [this] { acConsultarExecute(); });
    fm::Handle(acPreview, &QAction::triggered, this, [this] { acPreviewExecute(0); });
    fm::Handle(acFechar, &QAction::triggered, this, [this] { close(); });
    fm::Handle(gvContas, &QAbstractItemView::doubleClicked, this, [this] { gvContasDblClick(); });
    // A signal that names no field updates the buttons; a change to a single field is ignored, as
    // the list is read-only and the buttons depend on which record is current.
    connect(dsContas, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f) linhaMudou();
    });
    connect(dsContas, &TDataSource::recordsReset, this, [this] { linhaMudou(); });
}

T_fmDLEdicaoDeContas_VW::~T_fmDLEdicaoDeContas_VW() = default;

// Fixes the condition of the list for the rest of the window's life, as nothing here clears the
// flag. Call it before the window is shown: from then on busca ignores the panel, and FormShow
// hides it. The lines follow the same form as those of Condicoes.
void T_fmDLEdicaoDeContas_VW::SetFiltro(const TCondicoes &Filtro)
{
    filtro_ = Filtro;
    temFiltro_ = true;
}

void T_fmDLEdicaoDeContas_VW::preparaCampos()
{
    // the calculated columns, made once: the query's own fields come with each opening
    qeContas->AddField(u"ValorPagoCalc"_s, TFieldType::Currency)->DisplayLabel = u"Vlr. Total"_s;
    qeContas->AddField(u"Atraso"_s, TFieldType::Integer)->DisplayLabel = u"Atraso"_s;
    // Text put together by qeContasCalcFields from the document and the users involved. It stays
    // out of the grid, and atualiza keeps it hidden when it sets the other columns visible.
    TField *complemento = qeContas->AddField(u"Complemento"_s, TFieldType::String, fkCalculated, 200);
    complemento->DisplayLabel = u"Complemento"_s;
    complemento->Visible = false;
}

// Fills the calculated columns of one row. The total is ValorPago for a settled account; for an
// open one it is the value plus increases less discounts, so 100 with 5 and 2 shows 103.
// somaRodape repeats this formula in SQL, and the two must change together or the footer won't
// match the rows.
void T_fmDLEdicaoDeContas_VW::qeContasCalcFields()
{
    TQuery *q = qeContas;
    const auto campo = [q](const QString &n) { return q->FieldByName(n); };
    const bool paga = !campo(u"DataDePagamento"_s)->IsNull();
    campo(u"ValorPagoCalc"_s)
        ->SetAsCurrency(paga ? campo(u"ValorPago"_s)->AsCurrency()
                             : campo(u"ValorDaConta"_s)->AsCurrency() + campo(u"Acréscimos"_s)->AsCurrency() -
                                   campo(u"Descontos"_s)->AsCurrency());
    TField *atraso = campo(u"Atraso"_s);
    if (!campo(u"DataDeVencimento"_s)->IsNull()) {
        // Whole days again, as in the red colouring: due on day 100 and seen at 102.7, an open
        // account is 102 - 100 = 2 days late. A settled account is measured to its payment date,
        // so its delay no longer grows.
        const double dia = std::floor(paga ? campo(u"DataDePagamento"_s)->AsDateTime().value() : Agora().value());
        const int dias = int(dia - std::floor(campo(u"DataDeVencimento"_s)->AsDateTime().value()));
        // On time or early leaves the field null and the cell blank, instead of showing zero or a
        // negative number.
        if (dias >= 1) atraso->SetAsInteger(dias);
        else atraso->Clear();
    } else {
        atraso->Clear();
    }
    // Collects the parts that exist and joins them with commas. The marks tell the users apart: +
    // for the one who included the account, ! for the one behind the authorising connection and $
    // for the one who settled it. With no parts the field is null.
    QStringList pecas;
    if (!campo(u"Documento"_s)->IsNull() && !campo(u"Documento"_s)->AsString().isEmpty())
        pecas << u"Documento: "_s + Funcoes::IntToStrZero(3, false, campo(u"Documento_Banco"_s)->AsInteger()) + u'.' +
                     campo(u"Documento"_s)->AsString();
    const QString inclusao = campo(u"Inclusão"_s)->AsString();
    if (!inclusao.isEmpty()) {
        pecas << u"+"_s + inclusao;
        const qint32 autorizacao = campo(u"Autorização_Conexão"_s)->AsInteger();
        if (autorizacao > 0) {
            // The query brings just the number of the authorising connection, so its user is
            // looked up here, row by row. A connection without a user name adds nothing.
            FuncoesInfo::TInfoConexao info;
            FuncoesInfo::GetInfoConexao(autorizacao, info);
            if (!info.Usuario_Nome.isEmpty()) pecas << u"!"_s + info.Usuario_Nome;
        }
    }
    if (!campo(u"Baixa"_s)->AsString().isEmpty()) pecas << u"$"_s + campo(u"Baixa"_s)->AsString();
    if (pecas.isEmpty()) campo(u"Complemento"_s)->Clear();
    else campo(u"Complemento"_s)->SetAsString(pecas.join(u", "_s));
}

// Sets what depends on the user and not on the row, then restores the panel. Adding needs right 1
// for at least one nature, while a transfer needs right 4 for both. linhaMudou leaves these
// buttons alone, so this is where their state is settled.
void T_fmDLEdicaoDeContas_VW::FormCreate()
{
    T_fm::FormCreate();
    const bool adicionar = FuncoesCaixa::AcessoFinanceiro2(1, 1, TDateTime()) || FuncoesCaixa::AcessoFinanceiro2(1, -1, TDateTime());
    acAdicionar->setEnabled(adicionar);
    acAdicionarCopia->setEnabled(adicionar);
    acAdicionarParcelamento->setEnabled(adicionar);
    acTransferir->setEnabled(FuncoesCaixa::AcessoFinanceiro2(4, 1, TDateTime()) && FuncoesCaixa::AcessoFinanceiro2(4, -1, TDateTime()));

    chReceitas->setChecked(ReadControlConfig(chReceitas, true));
    chDespesas->setChecked(ReadControlConfig(chDespesas, true));
    chTransferencias->setChecked(ReadControlConfig(chTransferencias, false));
    chEmAberto->setChecked(ReadControlConfig(chEmAberto, true));
    chEfetivadas->setChecked(ReadControlConfig(chEfetivadas, false));
    int indice = ReadControlConfig(cbData, 4);
    // A saved index that no longer fits the list falls back to 4, the due date, which is also the
    // default when nothing was saved.
    if (indice < 0 || indice >= cbData->count()) indice = 4;
    cbData->setCurrentIndex(indice);
    const QDate hoje = Agora().date();
    // The dates are saved as whole day numbers; 0 means none was saved, and today is used in its
    // place.
    const int de = ReadControlConfig(edDe, 0), ate = ReadControlConfig(edAte, 0);
    edDe->setDate(de > 0 ? TDateTime(de).date() : hoje);
    edAte->setDate(ate > 0 ? TDateTime(ate).date() : hoje);
    if (!tbFiltros->Active()) tbFiltros->Open();
    // The lookup lists need a record to write to. The table must be open first, and its fields
    // start out empty, which means no filter.
    tbFiltros->Append();
    // Called directly because the combo box gives no signal when its index doesn't change: a saved
    // index of 0 equals the initial one, and the date boxes would stay enabled.
    cbDataChange();

    // the columns show empty until the first search
    aplicaSql(DataBase::SrvFirstRows((SelectBase() + QStringList{Ordem()}).join(u'\n'), 0), {}, {});
}

// Prepares the query with busca, which in this form doesn't open it, and then opens it with
// atualiza. With a fixed filter the panel and the query action have no use, so both are hidden and
// the action is disabled too.
void T_fmDLEdicaoDeContas_VW::FormShow()
{
    T_fm::FormShow();
    pnFerramentas->setVisible(!temFiltro_);
    acConsultar->setVisible(!temFiltro_);
    acConsultar->setEnabled(!temFiltro_);
    busca(false, false);
    tmAtualizacao->start();
    atualiza();
    gvContas->setFocus();
}

// The timer stops before the query is closed; a later tick would otherwise open it again through
// atualiza.
void T_fmDLEdicaoDeContas_VW::FormCloseDataSets()
{
    tmAtualizacao->stop();
    T_fm::FormCloseDataSets();
    if (qeContas->Active()) DataBase::FechaDataSet(qeContas);
}

// The date range has no meaning with item 0, all dates, so its two boxes are enabled just for the
// other items.
void T_fmDLEdicaoDeContas_VW::cbDataChange()
{
    const bool datas = cbData->currentIndex() > 0;
    edDe->setEnabled(datas);
    edAte->setEnabled(datas);
}

// Takes a snapshot of the panel for Condicoes. An empty lookup list reads as 0, which Condicoes
// treats as no restriction.
TFiltros T_fmDLEdicaoDeContas_VW::Filtros() const
{
    TFiltros f;
    f.Data = cbData->currentIndex();
    f.De = TDateTime::fromDate(edDe->date());
    f.Ate = TDateTime::fromDate(edAte->date());
    f.Receitas = chReceitas->isChecked();
    f.Despesas = chDespesas->isChecked();
    f.Transferencias = chTransferencias->isChecked();
    f.EmAberto = chEmAberto->isChecked();
    f.Efetivadas = chEfetivadas->isChecked();
    if (tbFiltros->Active()) {
        f.FormaDePagamento = qint16(tbFiltros->FieldByName(u"FormaDePagamento"_s)->AsInteger());
        f.ContaCorrente = qint16(tbFiltros->FieldByName(u"ContaCorrente"_s)->AsInteger());
    }
    return f;
}

// Makes a new query current without running it: closes the old one, sets the text and fills the
// parameters. The text is also kept in sql_ for the footer and the report. Callers that want the
// rows at once must call atualiza next; otherwise the timer brings them.
void T_fmDLEdicaoDeContas_VW::aplicaSql(const QString &Sql, const QStringList &Nomes, const QVariantList &Valores)
{
    sql_ = Sql;
    nomes_ = Nomes;
    valores_ = Valores;
    if (qeContas->Active()) DataBase::FechaDataSet(qeContas);
    qeContas->SetSQL(Sql);
    // The parameter list comes from the new SQL, so this has to follow SetSQL. Values are matched
    // by name and not by position, and a parameter without a value of its own gets null.
    for (int i = 0; i < qeContas->Parameters().Count(); ++i) {
        TParameter &p = qeContas->Parameters().Items(i);
        const qsizetype at = Nomes.indexOf(p.Name);
        p.Value = at >= 0 && at < Valores.size() ? Valores.at(at) : QVariant();
    }
    // An empty last time and a zero interval make the list overdue, so the next tick that finds
    // the window active reads it again.
    ultimaAtualizacao_ = TDateTime();
    intervalo_ = 0;
}

void T_fmDLEdicaoDeContas_VW::buBuscarClick() { busca(false, true); }

// Rebuilds the SQL from the fixed filter or the panel. PeloTimer skips the saving of the panel and
// is also passed after an operation, when the operator hasn't asked for a search. PeloBotao opens
// the query at once; without it the caller has to do so.
void T_fmDLEdicaoDeContas_VW::busca(bool PeloTimer, bool PeloBotao)
{
    const TCondicoes condicoes = temFiltro_ ? filtro_ : Condicoes(Filtros());
    aplicaSql(Sql(condicoes.Linhas), condicoes.Parametros, condicoes.Valores);
    if (PeloTimer || temFiltro_) return;
    WriteControlConfig(chReceitas, chReceitas->isChecked());
    WriteControlConfig(chDespesas, chDespesas->isChecked());
    WriteControlConfig(chTransferencias, chTransferencias->isChecked());
    WriteControlConfig(chEmAberto, chEmAberto->isChecked());
    WriteControlConfig(chEfetivadas, chEfetivadas->isChecked());
    WriteControlConfig(cbData, cbData->currentIndex());
    // Stored as a whole day number, the form in which FormCreate reads it back.
    WriteControlConfig(edDe, int(TDateTime::fromDate(edDe->date()).value()));
    WriteControlConfig(edAte, int(TDateTime::fromDate(edAte->date()).value()));
    if (PeloBotao) {
        // the operator asked for the rows: they come now, not at the next tick
        atualiza();
        gvContas->setFocus();
    }
}

// Refreshes when the last reading is old enough, the window is active and no group of rows is
// selected. A tick that is turned down changes nothing, so the refresh stays due and happens at
// the first tick that passes the tests.
void T_fmDLEdicaoDeContas_VW::tmAtualizacaoTimer()
{
    if (Agora() - ultimaAtualizacao_ <= intervalo_ + 10 * kUmSegundo) return;
    if (EstaAtiva && !EstaAtiva()) return;
    // Reading the list again would lose a selection of several rows while the operator is still
    // making it.
    if (gvContas->selectionModel() && gvContas->selectionModel()->selectedRows().size() > 1) return;
    atualiza();
}

// Closes and opens the query again, keeping the current account in place, then sums the footer and
// sets the time of the next reading. If it fails, the title and the cursor are put back before the
// error goes on, and the time is still noted so that the timer waits.
void T_fmDLEdicaoDeContas_VW::atualiza()
{
    const TDateTime inicio = Agora();
    const QString titulo = windowTitle();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(u"Consultando..."_s);
    try {
        QVariant conta;
        // The account has to be read before the query closes, as it is used to find the row again
        // afterwards.
        if (qeContas->Active() && !qeContas->IsEmpty()) conta = qeContas->FieldByName(u"Conta"_s)->Value();
        if (qeContas->Active()) DataBase::FechaDataSet(qeContas);
        // Checked before opening: a Natureza field that is absent or has no caption shows that the
        // columns haven't been set up yet. Later refreshes skip that work and keep the columns as
        // they are.
        const bool primeira = !qeContas->FindField(u"Natureza"_s) || qeContas->FieldByName(u"Natureza"_s)->DisplayLabel.isEmpty();
        DataBase::AbreDataSet(qeContas);
        if (primeira || gvContas->Model()->DataSource() != dsContas) {
            // column captions and formats, once the query's fields exist
            const struct {
                const char *campo, *titulo;
            } colunas[] = {{"Natureza", "Natureza"}, {"Conta", "Conta"}, {"Unidade", "Unidade"},
                           {"Histórico", "Histórico"}, {"Favorecido", "Favorecido"}, {"NF", "NF"},
                           {"DataDeEmissão", "Emissão"}, {"DataDeVencimento", "Vencimento"},
                           {"ValorDaConta", "Valor"}, {"FormaDePagamento", "FP"}, {"DataDePagamento", "Pagamento"},
                           {"Atraso", "Atraso"}, {"Acréscimos", "Acres"}, {"Descontos", "Desc"},
                           {"ValorPagoCalc", "Vlr. Total"}, {"Memorando", "Memorando"}, {"ContaCorrente", "CC"},
                           {"Complemento", "Complemento"}, {"Lançamento", "Lançamento"}};
            // Everything is hidden first and the listed columns are shown after, so fields that
            // serve the order or the calculations, such as Situação and DataDaOrdem, don't appear
            // in the grid. The array's order is the order of the columns.
            for (TField *f : qeContas->Fields()) f->Visible = false;
            int indice = 0;
            for (const auto &c : colunas) {
                TField *f = qeContas->FieldByName(QString::fromUtf8(c.campo));
                f->Visible = f->FieldName() != u"Complemento"_s;
                f->DisplayLabel = QString::fromUtf8(c.titulo);
                f->SetIndex(indice++);
            }
            // Shows the sign instead of the number: -1 becomes "-", 1 becomes "+" and null stays
            // blank.
            qeContas->FieldByName(u"Natureza"_s)->OnGetText = [](TField *f, QString &texto, bool) {
                texto = f->IsNull() ? QString() : f->AsInteger() < 0 ? u"-"_s : f->AsInteger() > 0 ? u"+"_s : u"0"_s;
            };
            for (const char *n : {"Conta", "Lançamento"})
                qeContas->FieldByName(QString::fromUtf8(n))->OnGetText = [](TField *f, QString &texto, bool) {
                    texto = f->IsNull() ? QString() : FuncoesGerais::MultID(f->AsInteger());
                };
            for (const char *n : {"DataDeEmissão", "DataDeVencimento", "DataDePagamento"})
                qeContas->FieldByName(QString::fromUtf8(n))->DisplayFormat = u"dd/mm/yyyy"_s;
            for (const char *n : {"ValorDaConta", "Acréscimos", "Descontos", "ValorPago", "ValorPagoCalc"})
                qeContas->FieldByName(QString::fromUtf8(n))->DisplayFormat = u",0.00"_s;
            // The grid gets its source here, not in the constructor. Taking it off and putting it
            // back after the fields are set lets it start from their final order and captions, and
            // the widths are applied last.
            gvContas->SetDataSource(nullptr);
            gvContas->SetDataSource(dsContas);
            gvContas->ApplyFieldWidths();
        }
        // Locate itself moves to the account, so the first branch has nothing left to do. If the
        // account is no longer in the list, the first row becomes current.
        if (!Funcoes::VarIsNullOrEmpty(conta) && qeContas->Locate(u"Conta"_s, conta)) {
        } else if (!qeContas->IsEmpty()) {
            qeContas->First();
        }
        somaRodape();
    } catch (...) {
        setWindowTitle(titulo);
        QGuiApplication::restoreOverrideCursor();
        ultimaAtualizacao_ = Agora();
        throw;
    }
    setWindowTitle(titulo);
    QGuiApplication::restoreOverrideCursor();
    ++atualizacoes_;
    const TDateTime fim = Agora();
    intervalo_ = fim - inicio;
    // A slow query is repeated far less often. One of 0.5 s comes back after 0.5 + 10 = 10.5 s,
    // but one of 6 s waits 600 + 10 = 610 s, the ten seconds being added in tmAtualizacaoTimer.
    if (intervalo_ > 5 * kUmSegundo) intervalo_ *= 100;
    ultimaAtualizacao_ = fim;
    linhaMudou();
}

// The footer's count and sums come from the server over the same condition, so a long list
// is never read whole to add it up.
void T_fmDLEdicaoDeContas_VW::somaRodape()
{
    // Keeps the part from FROM up to ORDER BY. The order must go because it uses aliases of the
    // dropped column list, and the line break in the search text ties the match to the line of
    // SelectBase that starts with FROM. If either is missing, the footer is left blank.
    const qsizetype de = sql_.indexOf(u"\nFROM ("_s), ate = sql_.lastIndexOf(u"\nORDER BY"_s);
    if (de < 0 || ate < de) {
        lbRodape->clear();
        return;
    }
    const QString acrescimos = FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s);
    const QString descontos = FuncoesFinanceiras::ContasQueryDescontos(u"L"_s, u"C"_s);
    // The last sum is the SQL form of ValorPagoCalc: ValorPago for settled accounts, value plus
    // increases less discounts for open ones.
    const QString sql = u"SELECT COUNT(*), SUM(C.ValorDaConta), SUM("_s + acrescimos + u"), SUM("_s + descontos +
                        u"), SUM("_s +
                        DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s,
                                         u"C.ValorDaConta + "_s + acrescimos + u" - "_s + descontos, u"C.ValorPago"_s) +
                        u")"_s + sql_.mid(de, ate - de);
    QVariantList valores;
    // The condition is copied whole, so the query's own parameter values serve again, in the same
    // order.
    for (int i = 0; i < qeContas->Parameters().Count(); ++i) valores << qeContas->Parameters().Items(i).Value;
    const TSqlRows r = qeContas->ActiveConnection()->Select(sql, valores);
    if (r.rows.isEmpty()) return;
    const auto &l = r.rows.first();
    const auto moeda = [](const QVariant &v) { return Funcoes::FormatFloat(u",0.00"_s, Funcoes::VarAsCurrency(v).toDouble()); };
    // The positions follow the SELECT above: 0 is the count, then value, increases, discounts and
    // total. A new column there must go at the end or these indexes shift.
    lbRodape->setText(Funcoes::Concorda(u"%c conta*s"_s, QChar(), Funcoes::VarAsInteger(l.value(0))) + u"   Valor: "_s +
                      moeda(l.value(1)) + u"   Acres: "_s + moeda(l.value(2)) + u"   Desc: "_s + moeda(l.value(3)) +
                      u"   Vlr. Total: "_s + moeda(l.value(4)));
}

// Sets the buttons by the current record: its nature and payment date go into each question about
// rights, an open account giving an empty date. Without rows they are all disabled and no right is
// asked. acOperacaoExecute repeats the check, since a selection may hold rows other than the
// current one.
void T_fmDLEdicaoDeContas_VW::linhaMudou()
{
    const bool linhas = qeContas->Active() && !qeContas->IsEmpty();
    int natureza = 0;
    TDateTime pagamento;
    if (linhas) {
        natureza = qeContas->FieldByName(u"Natureza"_s)->AsInteger();
        pagamento = qeContas->FieldByName(u"DataDePagamento"_s)->AsDateTime();
    }
    const auto pode = [&](int direito) { return linhas && FuncoesCaixa::AcessoFinanceiro2(quint8(direito), natureza, pagamento); };
    acEditar->setEnabled(pode(2));
    acExcluir->setEnabled(pode(3));
    acBaixar->setEnabled(pode(4));
    acBaixarParcialmente->setEnabled(pode(4));
    acDesfazerBaixa->setEnabled(pode(6));
    acVisualizar->setEnabled(linhas);
    acPreview->setEnabled(linhas);
}

// Reads the selected rows by their row number, so the current record doesn't matter. The result is
// empty when nothing is selected, and callers then turn to the current record. The order is that
// of the selection model, which need not be the order on screen.
QList<TSelecionada> T_fmDLEdicaoDeContas_VW::Selecionadas() const
{
    QList<TSelecionada> r;
    if (!qeContas->Active() || qeContas->IsEmpty()) return r;
    auto *que = const_cast<TQuery *>(qeContas);
    const TField *conta = qeContas->FieldByName(u"Conta"_s);
    const TField *lancamento = qeContas->FieldByName(u"Lançamento"_s);
    const TField *natureza = qeContas->FieldByName(u"Natureza"_s);
    const TField *pagamento = qeContas->FieldByName(u"DataDePagamento"_s);
    const QModelIndexList linhas = gvContas->selectionModel() ? gvContas->selectionModel()->selectedRows() : QModelIndexList();
    for (const QModelIndex &i : linhas) {
        const QVariant c = que->RowValue(i.row(), conta);
        // A row whose account can't be read is left out instead of being sent on as account 0.
        if (Funcoes::VarIsNullOrEmpty(c)) continue;
        TSelecionada l;
        l.Conta = Funcoes::VarAsInteger(c);
        l.Lancamento = Funcoes::VarAsInteger(que->RowValue(i.row(), lancamento));
        l.Natureza = Funcoes::VarAsInteger(que->RowValue(i.row(), natureza));
        l.Efetivada = !Funcoes::VarIsNullOrEmpty(que->RowValue(i.row(), pagamento));
        r << l;
    }
    return r;
}

// Runs one operation on the selected rows or, with none selected, on the current record. The state
// of the rows is checked first and the rights after, both before EditarConta is called, so a batch
// is refused as a whole and never half done by these checks. A transfer starts from no account and
// skips the rows.
void T_fmDLEdicaoDeContas_VW::acOperacaoExecute(int Operacao)
{
    QList<qint32> lancamentos, contas;
    int natureza = 0;
    QList<TSelecionada> linhas;
    if (Operacao == ContasEstados::opTransferir) {
        // the rights are asked again here: a disabled button is no guard
        if (!FuncoesCaixa::AcessoFinanceiro2(4, 1, TDateTime()) || !FuncoesCaixa::AcessoFinanceiro2(4, -1, TDateTime()))
            Funcoes::MyExcept(u"Desculpe, usuário/computador não habilitado para baixar contas."_s);
    } else {
        if (!qeContas->Active() || qeContas->IsEmpty()) return;
        linhas = Selecionadas();
        if (!linhas.isEmpty()) {
            const QString recusa = Recusa(Operacao, linhas);
            if (!recusa.isEmpty()) Funcoes::MyExcept(recusa);
            // Editing and viewing send 0 because their rows may differ in nature. For the others
            // Recusa has already ruled out a mix, or there is just one nature to take, so the
            // first row speaks for all.
            natureza = Operacao == ContasEstados::opModificar || Operacao == ContasEstados::opVisualizar
                           ? 0
                           : linhas.first().Natureza;
        } else {
            TSelecionada l;
            l.Conta = qeContas->FieldByName(u"Conta"_s)->AsInteger();
            l.Lancamento = qeContas->FieldByName(u"Lançamento"_s)->AsInteger();
            l.Natureza = qeContas->FieldByName(u"Natureza"_s)->AsInteger();
            l.Efetivada = !qeContas->FieldByName(u"DataDePagamento"_s)->IsNull();
            linhas << l;
            const QString recusa = Recusa(Operacao, linhas);
            if (!recusa.isEmpty()) Funcoes::MyExcept(recusa);
        }
        const int direito = DireitoDaOperacao(Operacao);
        // Asked for every row with its own nature and state, as a user may hold the right for
        // receipts but not for expenses. One row without the right stops the batch.
        if (direito > 0)
            for (const TSelecionada &l : linhas)
                if (!FuncoesCaixa::AcessoFinanceiro2(quint8(direito), l.Natureza, l.Efetivada ? Agora() : TDateTime()))
                    Funcoes::MyExcept(u"Desculpe, usuário/computador não habilitado para "_s +
                                      ContasEstados::NomeDaOperacao(Operacao).toLower() + u" esta conta."_s);
        for (const TSelecionada &l : linhas) {
            lancamentos << l.Lancamento;
            contas << l.Conta;
        }
    }
    QVariantList lista;
    for (qint32 c : contas) lista << c;
    // A single account goes as a plain value and several as a list. A transfer has none and sends
    // an empty list.
    const qint32 resultado = FuncoesBusca::EditarConta(
        this, contas.size() == 1 ? QVariant(contas.first()) : QVariant(lista), qint16(natureza), QString(), QVariant(),
        quint8(Operacao));
    // A positive result is the account to stand on afterwards; otherwise the list is left as it
    // was. busca doesn't open the query here, so atualiza has to follow, and the search for the
    // row comes last, once the rows are there.
    if (resultado > 0) {
        busca(true, false);
        atualiza();
        focaConta(resultado);
    }
}

// Makes the account current if it is in the list; when the filter leaves it out, the record chosen
// by atualiza stays. The selection is cleared so that the next operation falls back on the current
// record.
void T_fmDLEdicaoDeContas_VW::focaConta(qint32 Conta)
{
    if (Conta > 0 && qeContas->Active()) qeContas->Locate(u"Conta"_s, Conta);
    gvContas->clearSelection();
}

// One of the two natures is enough to open the dialog. The filter hasn't changed, so atualiza
// alone is enough, without busca. A dialog that ends without an account leaves the list untouched.
void T_fmDLEdicaoDeContas_VW::acAdicionarExecute()
{
    if (!FuncoesCaixa::AcessoFinanceiro2(1, 1, TDateTime()) && !FuncoesCaixa::AcessoFinanceiro2(1, -1, TDateTime()))
        Funcoes::MyExcept(u"Desculpe, usuário/computador não habilitado para adicionar contas."_s);
    T_dlContas dialogo(this);
    dialogo.ExecuteInsert(QString(), QVariant(), false);
    if (dialogo.Conta > 0) {
        atualiza();
        focaConta(dialogo.Conta);
    }
}

void T_fmDLEdicaoDeContas_VW::acAdicionarCopiaExecute()
{
    if (!FuncoesCaixa::AcessoFinanceiro2(1, 1, TDateTime()) && !FuncoesCaixa::AcessoFinanceiro2(1, -1, TDateTime()))
        Funcoes::MyExcept(u"Desculpe, usuário/computador não habilitado para adicionar contas."_s);
    const QList<TSelecionada> linhas = Selecionadas();
    // The source is the first selected row, else the current record, else 0 when the list is
    // empty.
    const qint32 origem = !linhas.isEmpty() ? linhas.first().Conta
                          : qeContas->Active() && !qeContas->IsEmpty() ? qeContas->FieldByName(u"Conta"_s)->AsInteger()
                                                                       : 0;
    T_dlContas dialogo(this);
    dialogo.CopiarConta(origem);
    dialogo.ExecuteInsert(QString(), QVariant(), false);
    // A dialog that still holds the source account has added nothing, so the list is read again
    // only for a different one.
    if (dialogo.Conta > 0 && dialogo.Conta != origem) {
        atualiza();
        focaConta(dialogo.Conta);
    }
}

// Needs both a successful return and an account before refreshing; the list then stands on the
// account the dialog reports.
void T_fmDLEdicaoDeContas_VW::acAdicionarParcelamentoExecute()
{
    if (!FuncoesCaixa::AcessoFinanceiro2(1, 1, TDateTime()) && !FuncoesCaixa::AcessoFinanceiro2(1, -1, TDateTime()))
        Funcoes::MyExcept(u"Desculpe, usuário/computador não habilitado para adicionar contas."_s);
    T_dlContas3 dialogo(this);
    if (dialogo.ExecuteInsert(QString(), QVariant(), true) && dialogo.Conta > 0) {
        atualiza();
        focaConta(dialogo.Conta);
    }
}

// Applies the conditions from the query dialog in place of those of the panel. It does nothing
// under a fixed filter, even if called without the action, and a cancelled dialog keeps the
// present list.
void T_fmDLEdicaoDeContas_VW::acConsultarExecute()
{
    if (temFiltro_) return;
    // Created on first use and kept, so later calls meet the same dialog. The window owns it.
    if (!consulta_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        consulta_ = new T_fmDLEdicaoDeContas_LC(this);
        QGuiApplication::restoreOverrideCursor();
    }
    if (!consulta_->Consulta()) return;
    const TCondicoes &c = consulta_->Condicoes();
    // No WHERE is added here, unlike in Sql, so the dialog's lines must bring their own when they
    // hold conditions.
    aplicaSql((SelectBase() + c.Linhas + QStringList{Ordem()}).join(u'\n'), c.Parametros, c.Valores);
    atualiza();
}

// Gives the report the same FROM and WHERE as the list, with the same values, so that both cover
// the same accounts. The text comes from sql_, so a query must have been applied before; the
// column list and the order are left out.
void T_fmDLEdicaoDeContas_VW::acPreviewExecute(int Tag)
{
    const qsizetype de = sql_.indexOf(u"FROM ("_s), ate = sql_.lastIndexOf(u"ORDER BY"_s);
    if (de < 0 || ate < de) Funcoes::Nunca(u"A consulta de contas não tem FROM ou ORDER BY."_s);
    QVariantList valores;
    for (int i = 0; i < qeContas->Parameters().Count(); ++i) valores << qeContas->Parameters().Items(i).Value;
    T_diContas_RL relatorio;
    relatorio.SetDeOnde(sql_.mid(de, ate - de).trimmed(), valores);
    diContas::Mostra(relatorio, Tag);
}

// Acts just when the one selected row is also the current record. An open account goes to
// settlement and a settled one to viewing. Going through the actions keeps the rights: if the
// button is disabled, nothing happens.
void T_fmDLEdicaoDeContas_VW::gvContasDblClick()
{
    if (!qeContas->Active() || qeContas->IsEmpty() || !gvContas->selectionModel()) return;
    const QModelIndexList linhas = gvContas->selectionModel()->selectedRows();
    // Grid rows count from 0 and RecNo from 1, so row 4 matches RecNo 5.
    if (linhas.size() != 1 || linhas.first().row() != qeContas->RecNo() - 1) return;
    if (qeContas->FieldByName(u"DataDePagamento"_s)->IsNull()) {
        if (acBaixar->isEnabled()) acBaixar->trigger();
    } else if (acVisualizar->isEnabled()) {
        acVisualizar->trigger();
    }
}
