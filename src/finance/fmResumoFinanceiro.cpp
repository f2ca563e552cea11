/*
 * Computes the financial summary (open bills overdue, due today and due later this month, cash
 * balance, spending and income averages) and shows it with the products at or under minimum stock
 * and the histories launched less often than planned. The condition builder serves both the sums
 * and the detail buttons, so a button lists bills chosen by the same filter as its figure. The
 * constructor only builds widgets and wires handlers; the queries get their SQL and run when the
 * form is created. Export and e-mail reuse the stock query already open in the grid, while
 * printing runs the same SQL in the report's own query.
 */
#include "finance/fmResumoFinanceiro.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/fmDLEdicaoDeContas_VW.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/Janelas.h"
#include "shell/fm.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace fmResumoFinanceiro {

// These four are variables, not functions, so a caller can replace the clock, the server date, the
// bill browser or the e-mail step without touching the form.
std::function<TDateTime()> Hoje = [] { return TDateTime::now(); };
// Asks the database on each call, so it costs a query and can throw; callers fetch it once and
// pass the value on.
std::function<TDateTime()> Servidor = [] {
    return Funcoes::VarAsDateTime(DataBase::QueryServer(DataBase::SrvDate()));
};
std::function<void(const fmDLEdicaoDeContas_LC::TCondicoes &)> MostraContas = fmDLEdicaoDeContas_VW::ViewContas;
std::function<void(const QString &)> EnviaEstoqueMinimo = [](const QString &Anexo) {
    // the e-mail dialog of the stock subsystem, the file just exported attached
    std::unique_ptr<QWidget> janela(Janelas::Cria(u"T_fmDLEstoqueMinimo"_s, fm::MainForm()));
    // The property must be set before exec, which returns only when the dialog closes. The window
    // is destroyed on leaving, and one that is not a QDialog is never shown.
    janela->setProperty("Anexo", Anexo);
    if (auto *dialogo = qobject_cast<QDialog *>(janela.get())) dialogo->exec();
};

namespace {

// Runs a query and takes the first column of its first row as money. No row at all gives zero, as
// with a "largest bill" query on a day without bills; a SUM over nothing still answers one row,
// holding NULL, which goes through VarAsCurrency.
Currency somaDoResumo(const QString &sql, const QVariantList &valores)
{
    const TSqlRows r = TConnection::Default()->Select(sql, valores);
    if (r.rows.isEmpty() || r.rows.first().isEmpty()) return {};
    return Funcoes::VarAsCurrency(r.rows.first().value(0));
}

QVariant dataDoResumo(TDateTime d) { return QVariant::fromValue(d); }

} // namespace

// Builds the filter for one figure: 0 is overdue, 1 is due today, any other is from tomorrow to
// the end of the month. A positive Natureza selects receivables; zero or less selects payables.
// Linhas are joined into one WHERE, so every line but the last ends in AND, and Parametros and
// Valores must keep the same order. The parameters Hoje and Servidor hide the namespace variables
// of the same names.
fmDLEdicaoDeContas_LC::TCondicoes Condicao(int Figura, int Natureza, TDateTime Hoje, TDateTime Servidor)
{
    fmDLEdicaoDeContas_LC::TCondicoes r;
    const QString natureza = Natureza > 0 ? u"(C.Natureza > 0)"_s : u"(C.Natureza < 0)"_s;
    switch (Figura) {
    case 0:
        // Overdue counts from the server's day, not from Hoje. With the server at 15 March 10:30
        // the limit is 15 March 00:00, so a bill due on the 14th is overdue and one due on the
        // 15th is not.
        r.Linhas << u"(C.DataDePagamento IS NULL) AND"_s << u"(C.DataDeVencimento < :Inicio) AND"_s << natureza;
        r.Parametros << u"Inicio"_s;
        r.Valores << dataDoResumo(Funcoes::BeginOfDay(Servidor));
        break;
    case 1:
        r.Linhas << u"(C.DataDeVencimento BETWEEN :Inicio AND :Fim) AND"_s << u"(C.DataDePagamento IS NULL) AND"_s << natureza;
        r.Parametros << u"Inicio"_s << u"Fim"_s;
        r.Valores << dataDoResumo(Funcoes::BeginOfDay(Hoje)) << dataDoResumo(Funcoes::EndOfDay(true, Hoje));
        break;
    default:
        r.Linhas << u"(C.DataDeVencimento BETWEEN :Inicio AND :Fim) AND"_s << u"(C.DataDePagamento IS NULL) AND"_s << natureza;
        r.Parametros << u"Inicio"_s << u"Fim"_s;
        // With Hoje on 15 March the range runs from 16 March 00:00 to the end of 31 March. On 31
        // March it would start on 1 April, after its own end, and a BETWEEN with reversed limits
        // matches nothing.
        r.Valores << dataDoResumo(Funcoes::BeginOfDay(Hoje + 1)) << dataDoResumo(Funcoes::EndOfMonth(Hoje));
        break;
    }
    return r;
}

// Gathers the ten figures, one query each, from the two dates given, so all of them share the same
// idea of today. Any query that throws abandons the whole set; no partly filled result is
// returned.
TValores Calcula(TDateTime Hoje, TDateTime Servidor)
{
    TValores v;
    // Sums the open bills of one figure with the conditions the detail buttons use. The query
    // names the table without an alias, so the "C." prefixes are stripped; a new condition whose
    // text holds "C." for another reason would be damaged by that.
    const auto aberta = [](int figura, int natureza, TDateTime hoje, TDateTime servidor) {
        const auto c = Condicao(figura, natureza, hoje, servidor);
        // the browser's alias C is the table here
        QString where = c.Linhas.join(u'\n');
        where.replace(u"C."_s, QString());
        const Currency r = somaDoResumo(u"SELECT SUM(ValorDaConta) AS TTConta\nFROM Contas\nWHERE\n"_s + where, c.Valores);
        // tomorrow past the month's end leaves nothing "later this month"
        if (figura == 2 && Funcoes::BeginOfDay(hoje + 1) > Funcoes::EndOfMonth(hoje)) return Currency();
        return r;
    };
    v.ReceberAtrasado = aberta(0, 1, Hoje, Servidor);
    v.ReceberHoje = aberta(1, 1, Hoje, Servidor);
    v.ReceberNoMes = aberta(2, 1, Hoje, Servidor);
    v.PagarAtrasado = aberta(0, -1, Hoje, Servidor);
    v.PagarHoje = aberta(1, -1, Hoje, Servidor);
    v.PagarNoMes = aberta(2, -1, Hoje, Servidor);
    // Each payment is signed by its Natureza, so with signs 1 and -1, 100.00 received and 40.00
    // paid leave 60.00. The sum has no lower date limit: it is the balance of all payments up to
    // the start of today.
    v.CaixaEBancos = somaDoResumo(u"SELECT SUM(ValorPago * Natureza) AS TTConta\nFROM Contas\nWHERE\n"
                          "(DataDePagamento <= :Hoje) AND (DataDePagamento IS NOT NULL)"_s,
                          {dataDoResumo(Funcoes::BeginOfDay(Hoje))});
    // The largest single bill due today, not the day's total: bills of 50.00, 200.00 and 80.00
    // give 200.00. The descending order is what makes the first row the largest.
    v.MaximoGastoDia = somaDoResumo(DataBase::SrvFirstRows(u"SELECT ValorDaConta\nFROM Contas\nWHERE\n"
                                                   "(Natureza < 0) AND (DataDeVencimento BETWEEN :Inicio AND :Fim)\n"
                                                   "ORDER BY ValorDaConta DESC"_s,
                                                   1),
                            {dataDoResumo(Funcoes::BeginOfDay(Hoje)), dataDoResumo(Funcoes::EndOfDay(true, Hoje))});
    // AVG works per bill, not per day: two payables of 100.00 and 300.00 due since the first of
    // the month give 200.00, however many days have passed. Paid and unpaid bills both count.
    v.MediaDosGastosDia = somaDoResumo(u"SELECT AVG(ValorDaConta) AS TTConta\nFROM Contas\nWHERE\n"
                               "(Natureza < 0) AND (DataDeVencimento BETWEEN :Inicio AND :Fim)"_s,
                               {dataDoResumo(Funcoes::BeginOfMonth(Hoje)), dataDoResumo(Funcoes::BeginOfDay(Hoje))});
    // The projection takes the receivables due in the 90 days before this month as a daily average
    // and multiplies it by the days of the current month. A total of 9,000.00 gives 100.00 a day,
    // so 3,100.00 in a month of 31 days.
    const TDateTime primeiro = Funcoes::BeginOfMonth(Hoje);
    // a decimal divisor: an engine dividing whole numbers would drop the cents of the average
    const Currency media = somaDoResumo(u"SELECT SUM(ValorDaConta) / 90.0 Vl\nFROM Contas\nWHERE\n"
                                "(Natureza > 0) AND (DataDeVencimento BETWEEN :Inicio AND :Fim)"_s,
                                {dataDoResumo(primeiro - 90), dataDoResumo(primeiro)});
    v.ProjecaoDoMes = media * Funcoes::EndOfMonth(Hoje).date().day();
    return v;
}

// Lists the histories with fewer launches this period than their monthly plan. The first half of
// the union brings the plan with a zero count, the second the launches counted with a zero plan,
// and the outer sums put both on one row. A plan of 3 with 1 launch stays (3 > 1); with 3 launches
// it drops out, as does a history with launches but no plan (0 > n is false).
QString SqlDosHistoricos()
{
    return QStringList{u"SELECT H.Código, H.Natureza, H.Descrição, SUM(Qde_Históricos) Qde_Históricos, SUM(Qde_Contas) Qde_Contas"_s,
                       u"FROM"_s,
                       u"(SELECT H.Código Histórico, Qde_Mensal Qde_Históricos, 0 Qde_Contas"_s,
                       u"FROM Históricos H"_s,
                       u"WHERE "_s + DataBase::SrvIsNull(u"Qde_Mensal"_s, u"0"_s) + u" > 0 and (H.Analítico = 1)"_s,
                       u"UNION ALL"_s,
                       u"SELECT L.Histórico, 0 AS Qde_Históricos, COUNT(*) AS Qde_Contas"_s,
                       u"FROM Lançamentos L"_s,
                       u"WHERE L.DataDeEmissão BETWEEN :Inicio AND :Fim"_s,
                       u"GROUP BY L.Histórico) X JOIN Históricos H ON X.Histórico = H.Código"_s,
                       u"GROUP BY H.Código, H.Natureza, H.Descrição"_s,
                       u"HAVING SUM(Qde_Históricos) > SUM(Qde_Contas)"_s}
        .join(u'\n');
}

// The order must follow :Inicio and :Fim in SqlDosHistoricos, because FormCreate assigns them by
// position. The range is the whole month, including days still to come.
QVariantList ValoresDosHistoricos(TDateTime Hoje)
{
    return {dataDoResumo(Funcoes::BeginOfMonth(Hoje)), dataDoResumo(Funcoes::EndOfMonth(Hoje))};
}

// Prepares the starting values of a new bill for a history. Campos is a semicolon list and Valores
// must follow it item by item, so a field added to one needs its value at the same place in the
// other.
void NovaContaDoHistorico(const QString &Historico, TDateTime Agora, QString &Campos, QVariantList &Valores)
{
    // the latest launch of the history gives the value and the payee
    const TSqlRows r = TConnection::Default()->Select(
        DataBase::SrvFirstRows(u"SELECT DataDeEmissão, ValorTotal, Cliente, Fornecedor FROM Lançamentos "
                               "WHERE Histórico = :Historico AND DataDeEmissão IS NOT NULL ORDER BY DataDeEmissão DESC"_s,
                               1),
        {Historico});
    // A history never launched gets four empty values, so the new bill opens without value, client
    // or supplier but still with its history and dates.
    const QVariantList ultimo = r.rows.isEmpty() ? QVariantList{QVariant(), QVariant(), QVariant(), QVariant()}
                                                 : QVariantList(r.rows.first().begin(), r.rows.first().end());
    Campos = u"Histórico;ValorDaConta;Cliente;Fornecedor;DataDeEmissão;DataDeVencimento"_s;
    // Column 0, the issue date, served only to sort and is not copied. The new bill is issued now
    // and falls due 30 days later: 10 March gives 9 April.
    Valores = {Historico, ultimo.value(1), ultimo.value(2), ultimo.value(3), dataDoResumo(Agora), dataDoResumo(Agora + 30)};
}

} // namespace fmResumoFinanceiro

using namespace fmResumoFinanceiro;

namespace {

QLineEdit *valorDoResumo(QWidget *parent, const char *nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The second section of the mask shows a negative in parentheses instead of with a minus sign:
// -1234.5 reads as 1,234.50 between parentheses, and zero as 0.00.
QString moedaDoResumo(Currency v) { return Funcoes::FormatFloat(u",0.00;(,0.00)"_s, v.toDouble()); }

} // namespace

T_fmResumoFinanceiro::T_fmResumoFinanceiro(QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmResumoFinanceiro"_s);
    setWindowTitle(u"Resumo Financeiro"_s);
    SetBorderStyle(bsSizeable);
    pcPaginas = new QTabWidget(this);
    pcPaginas->setObjectName(u"pcPaginas"_s);

    // Pages are created without a parent; addTab hands each to the tab widget, which then destroys
    // it.
    auto *tsFinanceiro = new QWidget;
    tsFinanceiro->setObjectName(u"tsFinanceiro"_s);
    auto *lFinanceiro = new QHBoxLayout(tsFinanceiro);
    auto *gbReceitas = new QGroupBox(u"Receitas"_s, tsFinanceiro);
    auto *gbDespesas = new QGroupBox(u"Despesas"_s, tsFinanceiro);
    auto *fReceitas = new QFormLayout(gbReceitas);
    auto *fDespesas = new QFormLayout(gbDespesas);
    lFinanceiro->addWidget(gbReceitas);
    lFinanceiro->addWidget(gbDespesas);
    // Adds one labelled row to a group. When botao is given, the detail button is created here and
    // stored through the pointer, so the form's button members have no value until their row is
    // added; a null botao gives a row with the field alone.
    const auto linha = [](QFormLayout *f, QWidget *pai, const QString &rotulo, QLineEdit *e, QToolButton **botao,
                          const char *nomeDoBotao) {
        auto *h = new QHBoxLayout;
        h->addWidget(e);
        if (botao) {
            *botao = new QToolButton(pai);
            (*botao)->setObjectName(QString::fromLatin1(nomeDoBotao));
            (*botao)->setText(u"..."_s);
            h->addWidget(*botao);
        }
        f->addRow(rotulo, h);
    };
    cxCurrencyReceberATZ = valorDoResumo(gbReceitas, "cxCurrencyReceberATZ");
    cxCurrencyReceberHOJ = valorDoResumo(gbReceitas, "cxCurrencyReceberHOJ");
    cxCurrencyReceberMES = valorDoResumo(gbReceitas, "cxCurrencyReceberMES");
    cxCurrencyTTCaixa = valorDoResumo(gbReceitas, "cxCurrencyTTCaixa");
    cxCurrencyPMediaMes = valorDoResumo(gbReceitas, "cxCurrencyPMediaMes");
    cxCurrencyMaxGasto = valorDoResumo(gbDespesas, "cxCurrencyMaxGasto");
    cxCurrencyMedGastosDIA = valorDoResumo(gbDespesas, "cxCurrencyMedGastosDIA");
    cxCurrencyPagATZ = valorDoResumo(gbDespesas, "cxCurrencyPagATZ");
    cxCurrencyPagHOJ = valorDoResumo(gbDespesas, "cxCurrencyPagHOJ");
    cxCurrencyPagMES = valorDoResumo(gbDespesas, "cxCurrencyPagMES");
    linha(fReceitas, gbReceitas, u"Atrasado a Receber"_s, cxCurrencyReceberATZ, &sbAtrasaoReceber, "sbAtrasaoReceber");
    linha(fReceitas, gbReceitas, u"Hoje a Receber"_s, cxCurrencyReceberHOJ, &sbHojeAReceber, "sbHojeAReceber");
    linha(fReceitas, gbReceitas, u"Futuro a Receber No Mês"_s, cxCurrencyReceberMES, &sbFuturoAReceber, "sbFuturoAReceber");
    linha(fReceitas, gbReceitas, u"Total Caixa + Banco(s)"_s, cxCurrencyTTCaixa, nullptr, nullptr);
    linha(fReceitas, gbReceitas, u"Projeção da Média do Mês"_s, cxCurrencyPMediaMes, nullptr, nullptr);
    linha(fDespesas, gbDespesas, u"Máximo Gasto\\Dia"_s, cxCurrencyMaxGasto, nullptr, nullptr);
    linha(fDespesas, gbDespesas, u"Média dos Gastos\\Dia"_s, cxCurrencyMedGastosDIA, nullptr, nullptr);
    linha(fDespesas, gbDespesas, u"Atrasado a Pagar"_s, cxCurrencyPagATZ, &sbAtrasadoAPagar, "sbAtrasadoAPagar");
    linha(fDespesas, gbDespesas, u"Hoje a Pagar"_s, cxCurrencyPagHOJ, &sbHojeAPagar, "sbHojeAPagar");
    linha(fDespesas, gbDespesas, u"Futuro a Pagar no Mês"_s, cxCurrencyPagMES, &sbFuturoAPagar, "sbFuturoAPagar");
    pcPaginas->addTab(tsFinanceiro, u"Financeiro"_s);

    qeEstoque = new TQuery(this);
    qeEstoque->setObjectName(u"qeEstoque"_s);
    qeEstoque->LockType = ltReadOnly;
    // The sources are tied to their queries here but reach the grids only in FormCreate, once the
    // queries are open and their fields formatted.
    dsEstoque = new TDataSource(this);
    dsEstoque->SetDataSet(qeEstoque);
    dsEstoque->Tag = 1;
    qeHistoricos = new TQuery(this);
    qeHistoricos->setObjectName(u"qeHistoricos"_s);
    qeHistoricos->LockType = ltReadOnly;
    dsHistoricos = new TDataSource(this);
    dsHistoricos->SetDataSet(qeHistoricos);
    dsHistoricos->Tag = 1;

    auto *tsEstoque = new QWidget;
    tsEstoque->setObjectName(u"tsEstoque"_s);
    auto *lEstoque = new QVBoxLayout(tsEstoque);
    auto *gbEstoque = new QGroupBox(u"Produtos com estoque mínimo"_s, tsEstoque);
    auto *lgEstoque = new QVBoxLayout(gbEstoque);
    auto *barra = new QHBoxLayout;
    buExportar = new QToolButton(gbEstoque);
    buExportar->setObjectName(u"buExportar"_s);
    buExportar->setText(u"Excel"_s);
    buExportar->setToolTip(u"Exportar para o excel."_s);
    buImprimir = new QToolButton(gbEstoque);
    buImprimir->setObjectName(u"buImprimir"_s);
    buImprimir->setText(u"Imprimir"_s);
    buEmail = new QToolButton(gbEstoque);
    buEmail->setObjectName(u"buEmail"_s);
    buEmail->setText(u"Email"_s);
    buEmail->setToolTip(u"Envia Email"_s);
    for (QToolButton *b : {buExportar, buImprimir, buEmail}) barra->addWidget(b);
    barra->addStretch();
    lgEstoque->addLayout(barra);
    gvEstoque = new TDBGrid(gbEstoque);
    gvEstoque->setObjectName(u"gvEstoque"_s);
    gvEstoque->SetReadOnly(true);
    gvEstoque->setSelectionBehavior(QAbstractItemView::SelectRows);
    lgEstoque->addWidget(gvEstoque);
    lEstoque->addWidget(gbEstoque);
    pcPaginas->addTab(tsEstoque, u"Estoque"_s);

    auto *tsHistoricos = new QWidget;
    tsHistoricos->setObjectName(u"tsHistoricos"_s);
    auto *lHistoricos = new QVBoxLayout(tsHistoricos);
    gvHistoricos = new TDBGrid(tsHistoricos);
    gvHistoricos->setObjectName(u"gvHistoricos"_s);
    gvHistoricos->SetReadOnly(true);
    gvHistoricos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lHistoricos->addWidget(gvHistoricos);
    pcPaginas->addTab(tsHistoricos, u"Históricos não Lançados"_s);

    chExibirAoIniciar = new QCheckBox(u"Exibir esta tela na inicialização do sistema"_s, this);
    chExibirAoIniciar->setObjectName(u"chExibirAoIniciar"_s);
    buFechar = new QPushButton(u"&Fechar"_s, this);
    buFechar->setObjectName(u"buFechar"_s);
    auto *coluna = new QVBoxLayout(this);
    coluna->addWidget(pcPaginas, 1);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(chExibirAoIniciar, 1);
    baixo->addWidget(buFechar);
    coluna->addLayout(baixo);
    resize(720, 420);

    // Pairs each detail button with the arguments of Condicao: figure 0, 1 or 2 and the sign of
    // the bills. It must come after the rows above, which create the buttons whose pointers it
    // copies.
    const struct {
        QToolButton *botao;
        int figura, natureza;
    } botoes[] = {{sbAtrasaoReceber, 0, 1}, {sbHojeAReceber, 1, 1}, {sbFuturoAReceber, 2, 1},
                  {sbAtrasadoAPagar, 0, -1}, {sbHojeAPagar, 1, -1}, {sbFuturoAPagar, 2, -1}};
    for (const auto &b : botoes)
        fm::Handle(b.botao, &QToolButton::clicked, this, [f = b.figura, n = b.natureza] {
            // The dates are read at the click, not when the form opened. On a form left open past
            // midnight the list follows the new day, while the figures keep the values computed at
            // opening.
            fmResumoFinanceiro::MostraContas(Condicao(f, n, fmResumoFinanceiro::Hoje(), fmResumoFinanceiro::Servidor()));
        });
    fm::Handle(buFechar, &QPushButton::clicked, this, [this] { close(); });
    fm::Handle(buExportar, &QToolButton::clicked, this, [this] {
        // The file is written even when no OpenSpreadsheet handler is set; only the opening is
        // skipped.
        const QString arquivo = ExportaEstoque();
        if (DataBaseForm::OpenSpreadsheet) DataBaseForm::OpenSpreadsheet(arquivo);
    });
    fm::Handle(buEmail, &QToolButton::clicked, this, [this] { buEmailClick(); });
    fm::Handle(buImprimir, &QToolButton::clicked, this, [this] {
        // The report has its own query, so printing reads the stock again and leaves the grid's
        // rows and position alone. The SQL must be set before Preview, since the report has none
        // of its own.
        T_fmResumoFinanceiro_RL r;
        r.qeRelatorio->SetSQL(sqlDoEstoque());
        r.Preview();
    });
    fm::Handle(gvHistoricos, &QAbstractItemView::doubleClicked, this, [this] { gvHistoricosDblClick(); });
}

T_fmResumoFinanceiro::~T_fmResumoFinanceiro() = default;

// Source of the stock grid, the export and the printed report, so a change here reaches all three.
// The comparison includes equality: 5 in stock with a minimum of 5 is listed. The join keeps only
// products that the stock view returns.
QString T_fmResumoFinanceiro::sqlDoEstoque() const
{
    return u"SELECT P.Código, P.Descrição, P.UNA, E.QDE, P.EstoqueMínimo\nFROM ("_s +
           FuncoesGerais::ViewEstoque(0, 0, 0, TDateTime::now(), false, 1) +
           u") E JOIN Produtos P ON E.Produto = P.Código\nWHERE\n  (E.QDE <= P.EstoqueMínimo)"_s;
}

void T_fmResumoFinanceiro::FormCreate()
{
    T_fm::FormCreate();
    // Read outside the try, so the box shows the stored choice even when the figures below fail.
    // closeEvent writes the same key, spelled the same way; changing only one of them would lose
    // the user's choice.
    chExibirAoIniciar->setChecked(Funcoes::ReadLocalConfig(Funcoes::SC_CONFIGURACOES, u"ResumoFinaneiro"_s, false));
    // each part fills what it can: a failure is shown and the parts after it stay empty
    try {
        const TValores v = fmResumoFinanceiro::Calcula(fmResumoFinanceiro::Hoje(), fmResumoFinanceiro::Servidor());
        // Reached only when Calcula has returned every figure, so the ten fields are filled
        // together or, after an error, not at all.
        const std::pair<QLineEdit *, Currency> figuras[] = {
            {cxCurrencyReceberATZ, v.ReceberAtrasado}, {cxCurrencyReceberHOJ, v.ReceberHoje},
            {cxCurrencyReceberMES, v.ReceberNoMes},    {cxCurrencyTTCaixa, v.CaixaEBancos},
            {cxCurrencyPMediaMes, v.ProjecaoDoMes},    {cxCurrencyMaxGasto, v.MaximoGastoDia},
            {cxCurrencyMedGastosDIA, v.MediaDosGastosDia}, {cxCurrencyPagATZ, v.PagarAtrasado},
            {cxCurrencyPagHOJ, v.PagarHoje},           {cxCurrencyPagMES, v.PagarNoMes}};
        for (const auto &[edit, valor] : figuras) edit->setText(moedaDoResumo(valor));

        qeEstoque->SetSQL(sqlDoEstoque());
        DataBase::AbreDataSet(qeEstoque);
        // Fields are looked up after the query is open and a missing one is skipped. fromUtf8 is
        // needed for the accented names, which a Latin-1 reading would garble.
        for (const char *n : {"QDE", "EstoqueMínimo"})
            if (TField *f = qeEstoque->FindField(QString::fromUtf8(n))) f->DisplayFormat = u",0.000"_s;
        gvEstoque->SetDataSource(dsEstoque);

        qeHistoricos->SetSQL(SqlDosHistoricos());
        const QVariantList valores = ValoresDosHistoricos(fmResumoFinanceiro::Hoje());
        // Parameters are filled by position: 0 is the start of the month, 1 its end. A parameter
        // beyond the list would get an empty value rather than read out of range.
        for (int i = 0; i < qeHistoricos->Parameters().Count(); ++i)
            qeHistoricos->Parameters().Items(i).Value = valores.value(i);
        DataBase::AbreDataSet(qeHistoricos);
        const std::pair<const char *, const char *> titulos[] = {
            {"Código", "Código"}, {"Descrição", "Descrição"}, {"Natureza", "Nt"}, {"Qde_Históricos", "Históricos"},
            {"Qde_Contas", "Contas"}};
        for (const auto &[campo, titulo] : titulos)
            if (TField *f = qeHistoricos->FindField(QString::fromUtf8(campo))) f->DisplayLabel = QString::fromUtf8(titulo);
        // Changes only the text shown: a negative Natureza reads "-", a positive one "+", and zero
        // stays blank. The field keeps its number.
        if (TField *f = qeHistoricos->FindField(u"Natureza"_s))
            f->OnGetText = [](TField *c, QString &t, bool) { t = c->AsInteger() < 0 ? u"-"_s : c->AsInteger() > 0 ? u"+"_s : QString(); };
        gvHistoricos->SetDataSource(dsHistoricos);
    } catch (const EAbort &) {
        // the stock period left open and not closed now: the rest stays empty
    } catch (...) {
        fm::HandleException();
    }
}

// Each showing returns to the financial page, whichever tab was left selected.
void T_fmResumoFinanceiro::FormShow()
{
    T_fm::FormShow();
    pcPaginas->setCurrentIndex(0);
}

// The choice is saved on every close, after the base class has handled the event and whether or
// not the event was accepted.
void T_fmResumoFinanceiro::closeEvent(QCloseEvent *event)
{
    T_fm::closeEvent(event);
    Funcoes::WriteLocalConfig(Funcoes::SC_CONFIGURACOES, u"ResumoFinaneiro"_s, chExibirAoIniciar->isChecked());
}

// Writes the rows of the grid's query to a spreadsheet and returns its full name, which the Excel
// and e-mail buttons pass on. An open query is used as it is, so the file holds the stock as read
// when the query was opened; it is opened here only if inactive.
QString T_fmResumoFinanceiro::ExportaEstoque()
{
    const QString arquivo = DataBaseForm::ExportFolder() + DataBaseForm::ExportBaseName(u"Estoque Mínimo"_s) + u".xlsx"_s;
    if (!qeEstoque->Active()) DataBase::AbreDataSet(qeEstoque);
    DataBaseForm::WriteSpreadsheet(qeEstoque, arquivo, u"Produtos com estoque mínimo"_s);
    return arquivo;
}

// The e-mail carries the very file just exported.
void T_fmResumoFinanceiro::buEmailClick()
{
    const QString arquivo = ExportaEstoque();
    EnviaEstoqueMinimo(arquivo);
}

// Opens the bill editor in insert mode for the history on the current row, filled in from its
// latest launch. An unopened or empty list, as after a failed load, is ignored because it has no
// current code to read.
void T_fmResumoFinanceiro::gvHistoricosDblClick()
{
    if (!qeHistoricos->Active() || qeHistoricos->IsEmpty()) return;
    QString campos;
    QVariantList valores;
    NovaContaDoHistorico(qeHistoricos->FieldByName(u"Código"_s)->AsString(), TDateTime::now(), campos, valores);
    FuncoesBusca::EditarConta(this, QVariant(), 0, campos, valores, FuncoesBusca::ocInserir);
}

// ---------------------------------------------------------------------------------------------

T_fmResumoFinanceiro_RL::T_fmResumoFinanceiro_RL(QObject *parent) : T_RL(parent)
{
    setObjectName(u"_fmResumoFinanceiro_RL"_s);
    qrRelatorio->ReportTitle = u"Resumo Financeiro"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    qrlbDescricao->Caption = u"Produtos com Estoque Abaixo do Mínimo"_s;
    qrlbEmpresa->Caption.clear();
    // One row per column of the report: heading, field, left edge, width, alignment and optional
    // number mask. Left plus width must stay below the next left edge or texts overlap: the
    // description runs from 22 to 112 and the stock starts at 114.
    const struct {
        const char *titulo, *campo;
        double esquerda, largura;
        Qt::Alignment alinhamento;
        const char *mascara;
    } colunas[] = {{"Código", "Código", 0, 18, Qt::AlignRight, nullptr},
                   {"Descrição", "Descrição", 22, 90, Qt::AlignLeft, nullptr},
                   {"Estoque", "QDE", 114, 25, Qt::AlignRight, ",0.000"},
                   {"Estoque Mínimo", "EstoqueMínimo", 141, 28, Qt::AlignRight, ",0.000"},
                   {"UN", "Una", 172, 12, Qt::AlignLeft, nullptr}};
    qrbnCabecalho->Height = 5;
    for (const auto &c : colunas) {
        // Heading and field take the same left edge, width and alignment, which keeps each title
        // over its values. The component names are built from the field name, so they differ as
        // long as no field appears twice in the table.
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::fromUtf8(c.campo));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.alinhamento;
        auto *t = qrbnDetalhe->Add<TQRDBText>(u"qrdb"_s + QString::fromUtf8(c.campo));
        t->DataSet = qeRelatorio;
        t->DataField = QString::fromUtf8(c.campo);
        if (c.mascara) t->Mask = QString::fromLatin1(c.mascara);
        t->Left = c.esquerda, t->Width = c.largura, t->Alignment = c.alinhamento;
    }
    // white for odd lines, silver for even ones
    qrbnDetalhe->BeforePrint = [this](TQRBand *b, bool &) {
        // The colour is set for every record, not only the even ones, because the same band is
        // printed again for each row and would otherwise stay silver after the second.
        b->Color = qeRelatorio->RecNo() % 2 == 1 ? QColor(Qt::white) : QColor(192, 192, 192);
    };
}
