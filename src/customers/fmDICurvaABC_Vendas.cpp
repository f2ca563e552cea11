/*
 * Ranks products by quantity or by revenue and prints the share of each, either as one list with
 * accumulated percentages or split into groups such as branch, customer or month. Two statements
 * are built from the same options: one sums the sold lines by group and product, the other the
 * discounts, surcharges and fees of the launches. The dialog collects the options, binds both
 * statements and fills the report's public fields before showing it. The report then reads the
 * rows, works out cost and profit, sorts them and writes text lines. One group code picks the SQL
 * expression, the join and the printed title, so these must be changed together.
 */
#include "customers/fmDICurvaABC_Vendas.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;
using LinhasDoRelatorio::TLinha;

namespace CurvaABC {

// The order here is the order in the box, but the numbers are what counts: they are saved as the
// user's choice and select the cases in the functions below, so renumbering one would change the
// meaning of a saved setting.
QList<QPair<int, QString>> Agrupamentos()
{
    return {{0, u"(Nenhum)"_s},      {1, u"Unidade"_s},   {2, u"Setor"_s},      {3, u"Categoria"_s},
            {4, Funcoes::Nomenclatura2(u"Vendedor"_s)}, {7, u"Cliente"_s},   {8, u"UF-Cidade-Bairro"_s},
            {12, u"Forma de atendimento"_s}, {21, u"Horário"_s}, {31, u"Data"_s}, {32, u"Dia da semana"_s},
            {33, u"Semana"_s},       {34, u"Quinzena"_s}, {35, u"Mês"_s},       {36, u"Trimestre"_s},
            {37, u"Quadrimestre"_s}, {38, u"Ano"_s}};
}

namespace {

// Casting gives the Grupo column a text value even for dates and numbers, so the report can read
// it with AsString in all cases; TituloDoGrupo turns it back into a number where it needs one.
QString comoTexto(const QString &x) { return DataBase::SrvCast(x, Funcoes::varString); }
QString parte(const QString &p, const QString &x) { return DataBase::SrvDatePart(p, x); }

} // namespace

// The result is pasted into the select list, the grouping and the sort. Where it names G,
// JuncaoDoGrupo must supply a table under that alias for the same code; the groupings by date,
// hour or type use L alone.
QString ExpressaoDoGrupo(int g)
{
    const QString inclusao = u"L.DataDaInclusão"_s, emissao = u"L.DataDeEmissão"_s;
    switch (g) {
    case 1: return u"G.Nome"_s;
    case 2: case 3: return u"G.Descrição"_s;
    case 4: case 7: return u"G.Nome"_s;
    case 8:
        // One null in a concatenation makes the whole text null, so each missing part gets a
        // placeholder: a customer without a city becomes SP-<Cidade>-Centro.
        return DataBase::SrvIsNull(u"G.UF"_s, u"'<UF>'"_s) + u" || '-' || "_s + DataBase::SrvIsNull(u"G.Cidade"_s, u"'<Cidade>'"_s) +
               u" || '-' || "_s + DataBase::SrvIsNull(u"G.Bairro"_s, u"'<Bairro>'"_s);
    case 12: return comoTexto(u"L.Tipo"_s);
    case 21: return comoTexto(parte(u"hh"_s, inclusao));
    case 31: return comoTexto(DataBase::SrvForceDate(inclusao));
    case 32: return comoTexto(parte(u"dw"_s, inclusao));
    case 33:
        // Relies on whole-number division. Day 10 gives (10 - 1) / 7 = 1, plus 1 is week 2; days
        // 22 to 31 all go to week 4, so a month has no fifth week.
        return comoTexto(u"CASE WHEN "_s + parte(u"dd"_s, inclusao) + u" <= 21 THEN (("_s + parte(u"dd"_s, inclusao) +
                         u" - 1) / 7) + 1 ELSE 4 END"_s);
    // Day 15 still belongs to the first half of the month, day 16 to the second.
    case 34: return comoTexto(u"CASE WHEN "_s + parte(u"dd"_s, inclusao) + u" <= 15 THEN 1 ELSE 2 END"_s);
    // two digits, so that the months sort in their order
    case 35: return comoTexto(parte(u"mm"_s, inclusao) + u" + 100"_s);
    // With whole-number division May gives (5 - 1) / 3 = 1, plus 1 is quarter 2.
    case 36: return comoTexto(u"(("_s + parte(u"mm"_s, emissao) + u" - 1) / 3) + 1"_s);
    // Same method with blocks of four months: April gives 3 / 4 = 0 and so block 1, May gives 4 /
    // 4 = 1 and so block 2.
    case 37: return comoTexto(u"(("_s + parte(u"mm"_s, emissao) + u" - 1) / 4) + 1"_s);
    case 38: return comoTexto(parte(u"yyyy"_s, inclusao));
    default: return u"G.Nome"_s;
    }
}

// The joined table is called G in every case, which lets ExpressaoDoGrupo ignore where the name
// comes from. The empty result is for groupings that need no table besides those of the sale.
QString JuncaoDoGrupo(int g)
{
    switch (g) {
    // This and the next two are inner joins: a line whose branch, sector or category has no match
    // drops out of the grouped report. The left joins below keep such lines under a group without
    // a name.
    case 1: return u" INNER JOIN Unidades G ON L.Unidade = G.Código"_s;
    case 2: return u" INNER JOIN Setores G ON R.Setor = G.Código"_s;
    case 3: return u" INNER JOIN Categorias G ON D.Categoria = G.Código"_s;
    // Sellers are read from Fornecedores. A sale without one compares as 0 and stays in the result
    // through the left join.
    case 4: return u" LEFT JOIN Fornecedores G ON "_s + DataBase::SrvIsNull(u"P.Vendedor"_s, u"0"_s) + u" = G.Código"_s;
    case 7: case 8: return u" LEFT JOIN Clientes G ON "_s + DataBase::SrvIsNull(u"L.Cliente"_s, u"0"_s) + u" = G.Código"_s;
    // Without grouping the expression is still G.Nome, so a G must exist. The constant condition
    // does not depend on the sale, so all rows get the same group value.
    case 0: return u" LEFT JOIN Fornecedores G ON 0 = G.Código"_s;
    default: return {};
    }
}

// Turns the text produced by ExpressaoDoGrupo into the words printed above and below a group;
// names from tables pass through unchanged.
QString TituloDoGrupo(int g, const QString &v)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // Text that is no number, or an empty one, gives 0, which the weekday and month cases print as
    // not informed.
    int n = v.trimmed().toInt();
    switch (g) {
    case 12: return FuncoesGerais::DescricaoDoTipo(n, false);
    case 21: return QString::number(n).rightJustified(2, u'0') + u" hora(s)"_s;
    case 31: return v.left(10);
    // The value counts from Sunday = 1, QLocale from Monday = 1 to Sunday = 7. So 1 becomes 7, 2
    // becomes 1 and 7 becomes 6.
    case 32: return n >= 1 && n <= 7 ? br.dayName(n == 1 ? 7 : n - 1, QLocale::LongFormat) : u"(não informado)"_s;
    case 33: return QString::number(n) + u"ª semana"_s;
    case 34: return QString::number(n) + u"ª quinzena"_s;
    // Undoes the 100 added in the expression: March arrives as 103, its last two digits are 03,
    // and n becomes 3.
    case 35: return (n = v.trimmed().right(2).toInt()) >= 1 && n <= 12 ? br.monthName(n, QLocale::LongFormat) : u"(não informado)"_s;
    case 36: return QString::number(n) + u"° trimestre"_s;
    case 37: return QString::number(n) + u"° quadrimestre"_s;
    case 38: return u"Ano de "_s + v.trimmed();
    default: return v;
    }
}

namespace {

// The conditions both statements share: period, not cancelled, sales, branch, workstation,
// service kind and service numbers.
void comuns(const TOpcoes &O, TCondicoes &C)
{
    // Only conditions on the launch may go in here, because Resumo selects from Lançamentos alone;
    // one on the order, its lines or the product would break that statement.
    DialogosDeVendas::CondicaoDeVendas(C, DialogosDeVendas::pvPeriodo | DialogosDeVendas::pvNaoCancelada |
                                              DialogosDeVendas::pvTiposDeVenda,
                                       O.Inicio, O.Fim);
    if (O.Unidade.isValid() && !O.Unidade.isNull()) C.Adiciona(u"(L.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u')');
    // A launch is tied to a connection, not to a workstation, so the filter goes from the
    // workstation to its sessions and from there to their connections.
    if (O.Computador.isValid() && !O.Computador.isNull())
        C.Adiciona(u"(L.ConexãoDaEmissão IN (SELECT X.Conexão FROM Sessões S INNER JOIN Sessões_Conexões X ON S.Código = X.Sessão "
                   "WHERE S.Computador = "_s +
                   C.Valor(u"Computador"_s, O.Computador.toInt()) + u"))"_s);
}

void atendimento(const TOpcoes &O, TCondicoes &C)
{
    // An empty condition means that the chosen kind sets no limit, and nothing may be added then.
    if (const QString a = DialogosDeVendas::CondicaoDeAtendimento(O.FormaDeAtendimento); !a.isEmpty()) C.Adiciona(a);
    // The first number switches the filter on; when it is blank or 0 the second is ignored.
    if (O.AtendimentoInicial > 0)
        C.Adiciona(u"(L.Atendimento BETWEEN "_s + C.Valor(u"AtendimentoInicial"_s, O.AtendimentoInicial) + u" AND "_s +
                   C.Valor(u"AtendimentoFinal"_s, O.AtendimentoFinal) + u')');
}

// Tells a choice from the entry for all. A value of 0 counts as chosen, since its text is not
// empty; the payment plan is therefore tested for more than 0 as well.
bool escolhido(const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }

} // namespace

// Builds the text and leaves the values in C, so the caller has to bind C to the same query. The
// filters are added only when set, and C ends up with just the parameters that the text names.
QString Consulta(const TOpcoes &O, TCondicoes &C)
{
    const QString grupo = ExpressaoDoGrupo(O.Agrupar);
    comuns(O, C);
    // Kept out of the shared conditions because they are meant for this statement only, which
    // joins the orders and their lines.
    DialogosDeVendas::CondicaoDeVendas(C, DialogosDeVendas::pvRodadaDeVenda | DialogosDeVendas::pvLinhaPrincipal);
    // EXISTS rather than a join: a sale with two payments in the same plan would otherwise return
    // its product lines twice and double the sums. The sale counts in full even if the plan paid
    // only a part of it.
    if (escolhido(O.PlanoDePagamento) && O.PlanoDePagamento.toInt() > 0)
        C.Adiciona(u"EXISTS(SELECT * FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = L.Código) AND (PlanoDePagamento = "_s +
                   C.Valor(u"Plano"_s, O.PlanoDePagamento.toInt()) + u"))"_s);
    if (escolhido(O.Vendedor)) C.Adiciona(u"(P.Vendedor = "_s + C.Valor(u"Vendedor"_s, O.Vendedor.toInt()) + u')');
    atendimento(O, C);
    if (escolhido(O.Setor)) C.Adiciona(u"(R.Setor = "_s + C.Valor(u"Setor"_s, O.Setor.toInt()) + u')');
    // A single product overrides category and supplier, which are then not even looked at.
    if (O.Produto > 0) {
        C.Adiciona(u"(R.Produto = "_s + C.Valor(u"Produto"_s, O.Produto) + u')');
    } else {
        if (escolhido(O.Categoria)) C.Adiciona(u"(D.Categoria = "_s + C.Valor(u"Categoria"_s, O.Categoria.toInt()) + u')');
        if (escolhido(O.Fornecedor)) C.Adiciona(u"(D.Fornecedor = "_s + C.Valor(u"Fornecedor"_s, O.Fornecedor.toInt()) + u')');
    }
    // The box has three states: checked keeps only consigned products, unchecked only the others,
    // and the middle state sets no condition.
    if (O.Consignado != Qt::PartiallyChecked)
        C.Adiciona(u"(D.Consignado = "_s + DataBase::SrvBool(O.Consignado == Qt::Checked) + u')');
    if (!O.PrecoZero) C.Adiciona(u"(R.Preço > 0.00)"_s);
    // Sorted by group only; the ranking inside a group is made in memory by the report, which
    // knows the chosen measure. A price of 24.00 with factor 12 enters the average as 2.00, and 3
    // such packs count as 36 units.
    return QStringList{u"SELECT"_s, grupo + u" AS Grupo,"_s,
                       u"D.Código, D.Descrição, D.UNE AS UN, AVG(R.Preço / "_s + DataBase::SrvNullIf(u"R.Fator"_s, u"0"_s) +
                           u") AS PreçoDeVenda, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS TotalVendido"_s,
                       u"FROM (((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
                       "P.Código = R.Pedido) INNER JOIN Produtos D ON D.Código = R.Produto)"_s +
                           JuncaoDoGrupo(O.Agrupar),
                       u"WHERE"_s, C.Sql(), u"GROUP BY "_s + grupo + u", D.Código, D.Descrição, D.UNE"_s,
                       u"ORDER BY "_s + grupo}
        .join(u'\n');
}

// An aggregate without grouping returns one row even when nothing matches, with a count of 0 and
// null sums, so the report can read the fields without testing for an end.
QString Resumo(const TOpcoes &O, TCondicoes &C)
{
    comuns(O, C);
    atendimento(O, C);
    // launch totals cannot be split by line: a line filter leaves the summary at zero
    if (O.Produto > 0 || escolhido(O.Setor) || escolhido(O.Categoria) || escolhido(O.Fornecedor) || escolhido(O.Vendedor) ||
        O.Consignado != Qt::PartiallyChecked)
        C.Adiciona(DataBase::SrvNeverCond());
    // The whole select list has to stay on one line: the report removes the first line of this
    // text and reuses the rest, from FROM on, as a subquery.
    return QStringList{u"SELECT COUNT(*) AS Lançamentos, SUM(L.Abatimento) AS Abatimento, SUM(L.Encargos) AS Encargos, "
                       "SUM(L.ValorDoFrete) AS ValorDoFrete, SUM(L.ContraVale) AS ContraVale, SUM(L.Consumação) AS Consumação"_s,
                       u"FROM Lançamentos L"_s, u"WHERE"_s, C.Sql()}
        .join(u'\n');
}

} // namespace CurvaABC

// ---------------------------------------------------------------------------------------------

namespace {

// Three sections for positive, negative and zero: -12.5 prints in parentheses and 0 as a dash.
const QString kDinheiroABC = u",0.00;(,0.00);-"_s;
QString dinheiroABC(double v) { return Funcoes::FormatFloat(kDinheiroABC, v); }
// Expects a value already multiplied by 100; 15 prints as fifteen percent.
QString percentual(double v) { return Funcoes::FormatFloat(u"0.00"_s, v) + u'%'; }

// One product of one group with its cost and profit worked out. The rows are held in memory
// because neither the order nor the shares are known until the last one has been read.
struct TLinhaABC {
    QString Grupo;
    qint32 Codigo = 0;
    QString Descricao, UN;
    double Qde = 0;
    Currency Vendido, Custo, Lucro;
    // Quantity or sold value, as the user chose. Sorting, totals and percentages all use this
    // field, so they cannot disagree about the measure.
    double Medida = 0;
};

} // namespace

T_fmDICurvaABC_Vendas_RL::T_fmDICurvaABC_Vendas_RL(QObject *parent) : T_RL(parent), corpo_(*this)
{
    setObjectName(u"fmDICurvaABC_Vendas_RL"_s);
    qrRelatorio->ReportTitle = u"Curva ABC de vendas"_s;
    largura_ = UsaPapel(QPageSize(QPageSize::A4));
    // Owned by the report as its Qt parent; it has no statement until the dialog sets one, and the
    // printing code checks for that.
    qeResumo = new TQuery(this);
    qeResumo->setObjectName(u"qeResumo"_s);
}

// Does the report's whole work before the first page: reads and sorts the rows, writes headings,
// groups, products and totals as lines in corpo_, then adds the summary. It depends on the public
// fields and both statements being set already.
void T_fmDICurvaABC_Vendas_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL::qrRelatorioBeforePrint(PrintReport);
    if (!PrintReport) return;
    // Lines are only appended from here on, so a second run without this would print the old ones
    // again.
    corpo_.Limpa();
    const bool agrupado = Agrupar != 0;
    if (agrupado) qrRelatorio->ReportTitle = u"Estatística de Vendas"_s;
    // When the query cannot be opened for the report, printing is called off before any line is
    // written.
    if (!LinhasDoRelatorio::Abre(*this, *qeRelatorio)) {
        PrintReport = false;
        return;
    }
    // the rows with their cost at the period's end, sorted by group and measure, largest first
    std::vector<TLinhaABC> linhas;
    double total = 0;
    for (qeRelatorio->First(); !qeRelatorio->Eof(); qeRelatorio->Next()) {
        const auto f = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
        TLinhaABC l;
        // Left empty without grouping, so the sort below compares by measure alone and no heading
        // is printed.
        l.Grupo = agrupado ? f("Grupo")->AsString() : QString();
        l.Codigo = f("Código")->AsInteger();
        l.Descricao = f("Descrição")->AsString();
        l.UN = f("UN")->AsString();
        l.Qde = f("QDE")->AsFloat();
        l.Vendido = f("TotalVendido")->AsCurrency();
        // The unit cost is looked up for the end of the period, once per row, and multiplied by
        // the quantity. With a cost of 2.00, 10 units sold for 35.00 cost 20.00 and leave a profit
        // of 15.00.
        l.Custo = FuncoesGerais::PrecoDeCusto(l.Codigo, 0, FimDoPeriodo) * l.Qde;
        l.Lucro = l.Vendido - l.Custo;
        // Only 1 means quantity; any other value ranks by revenue.
        l.Medida = Ordenar == 1 ? l.Qde : l.Vendido.toDouble();
        total += l.Medida;
        linhas.push_back(l);
    }
    qeRelatorio->First();
    // Rows of a group must end up side by side, as the loop below closes a group on the first
    // different name. Groups compare as text, and products with equal measures keep the order in
    // which the query returned them.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinhaABC &a, const TLinhaABC &b) {
        if (a.Grupo != b.Grupo) return a.Grupo < b.Grupo;
        return a.Medida > b.Medida;
    });
    // a total of zero (only free lines) gives shares of zero
    const double divisor = total == 0 ? 1 : total;

    auto &L = corpo_.Linhas;
    const double xs[] = {0, 82, 100, 116, 134, 152, 168, 184};
    const double ws[] = {80, 16, 14, 16, 16, 14, 14, 8};
    {
        TLinha h;
        // The last two numeric columns change their meaning: with groups they show the share of
        // the group and of the whole, without groups the share of the whole and the running total.
        const QStringList cab{u"Produto"_s, u"Custo"_s, u"QDE"_s, u"Vendido"_s, u"Lucro brto"_s,
                              agrupado ? u"%Grupo"_s : u"% Total"_s, agrupado ? u"%Total"_s : u"% Acm."_s, u"UN"_s};
        for (int i = 0; i < 8; ++i) h.Celula(cab[i], xs[i], ws[i], i >= 1 && i <= 6 ? Qt::AlignRight : Qt::AlignLeft, true);
        L.push_back(h);
    }
    // Running sums for one footer. Two are kept, one restarted with each group and one for the
    // whole report; N counts printed products, not units.
    struct TSoma {
        double Qde = 0;
        Currency Vendido, Custo, Lucro;
        int N = 0;
        void mais(const TLinhaABC &l) { Qde += l.Qde, Vendido += l.Vendido, Custo += l.Custo, Lucro += l.Lucro, ++N; }
    };
    // Writes a bold total line under the columns, with a loss in red. The percentage goes under
    // the second percentage column and is left out when the text is empty, as in the grand total.
    const auto rodape = [&](const QString &rotulo, const TSoma &s, const QString &pct) {
        TLinha t;
        t.Celula(rotulo + u' ' + Funcoes::FormatFloat(u",0"_s, s.N) + Funcoes::Concorda(u" Ite+m*ns"_s, u'*', s.N), 0, 80,
                 Qt::AlignLeft, true)
            .Celula(dinheiroABC(s.Custo.toDouble()), xs[1], ws[1], Qt::AlignRight, true)
            .Celula(Funcoes::FormatFloat(u",0.##;(,0.##);-"_s, s.Qde), xs[2], ws[2], Qt::AlignRight, true)
            .Celula(dinheiroABC(s.Vendido.toDouble()), xs[3], ws[3], Qt::AlignRight, true)
            .Celula(dinheiroABC(s.Lucro.toDouble()), xs[4], ws[4], Qt::AlignRight, true, s.Lucro < Currency() ? Qt::red : Qt::black);
        if (!pct.isEmpty()) t.Celula(pct, xs[6], ws[6], Qt::AlignRight, true);
        L.push_back(t);
    };
    TSoma geral, grupo;
    double acumulado = 0, totalDoGrupo = 0;
    QString grupoAtual;
    // The flag is needed because a group name may itself be empty, for sales without a customer
    // for instance. It would equal the initial grupoAtual, and the first group would get no
    // heading.
    bool primeiro = true, sombra = false;
    int posicao = 0;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const TLinhaABC &l = linhas[i];
        // A new name first prints the footer of the group that ended, with its sums still intact,
        // and only then clears them for the next.
        if (agrupado && (primeiro || l.Grupo != grupoAtual)) {
            if (!primeiro)
                rodape(u"Total de "_s + CurvaABC::TituloDoGrupo(Agrupar, grupoAtual) + u':', grupo,
                       percentual(totalDoGrupo / divisor * 100));
            grupoAtual = l.Grupo, grupo = TSoma(), sombra = false;
            totalDoGrupo = 0;
            // Looks ahead over the group's rows, since its first product already needs the group's
            // total for its percentage. With measures 30 and 10 the total is 40, and the first
            // line shows 75%.
            for (size_t k = i; k < linhas.size() && linhas[k].Grupo == l.Grupo; ++k) totalDoGrupo += linhas[k].Medida;
            L.push_back(TLinha::Com(5).Celula(CurvaABC::TituloDoGrupo(Agrupar, l.Grupo), 0, largura_, Qt::AlignLeft, true));
        }
        primeiro = false;
        // Share of the whole report, groups or not: 30 out of 200 is 15%.
        const double share = l.Medida / divisor * 100;
        QString produto = FuncoesGerais::CodigoDoProduto(l.Codigo) + u' ' + l.Descricao;
        QString p1, p2;
        if (agrupado) {
            // A group made up only of rows without value has a total of 0; dividing by 1 instead
            // prints 0%.
            p1 = percentual(l.Medida / (totalDoGrupo == 0 ? 1 : totalDoGrupo) * 100);
            p2 = percentual(share);
        } else {
            // The running total only makes sense over rows sorted from largest to smallest: shares
            // of 50, 30 and 20 print as 50, 80 and 100. The position number is likewise given only
            // to the ungrouped list.
            acumulado += share;
            produto = Funcoes::IntToStrZero(3, true, ++posicao) + u"° "_s + produto;
            p1 = percentual(share);
            p2 = percentual(acumulado);
        }
        TLinha d;
        // Shading alternates by line and starts on white again in each group, as the flag is
        // cleared there.
        d.Fundo = sombra ? AlternateRowColor() : QColor(Qt::white);
        sombra = !sombra;
        d.Celula(produto, xs[0], ws[0])
            .Celula(dinheiroABC(l.Custo.toDouble()), xs[1], ws[1], Qt::AlignRight)
            .Celula(Funcoes::FormatFloat(FuncoesGerais::DF_UN(l.UN), l.Qde), xs[2], ws[2], Qt::AlignRight)
            .Celula(dinheiroABC(l.Vendido.toDouble()), xs[3], ws[3], Qt::AlignRight)
            .Celula(dinheiroABC(l.Lucro.toDouble()), xs[4], ws[4], Qt::AlignRight, false, l.Lucro < Currency() ? Qt::red : Qt::black)
            .Celula(p1, xs[5], ws[5], Qt::AlignRight)
            .Celula(p2, xs[6], ws[6], Qt::AlignRight)
            .Celula(l.UN, xs[7], ws[7]);
        L.push_back(d);
        grupo.mais(l);
        geral.mais(l);
    }
    // The loop closes a group only when another follows, so the last one is closed here. With no
    // rows primeiro is still true and there is nothing to close.
    if (agrupado && !primeiro)
        rodape(u"Total de "_s + CurvaABC::TituloDoGrupo(Agrupar, grupoAtual) + u':', grupo, percentual(totalDoGrupo / divisor * 100));
    L.push_back(TLinha::Regra());
    rodape(u"Total Geral:"_s, geral, QString());

    // the summary of the period's launches
    L.push_back(TLinha::Com(6).Celula(u"RESUMO:"_s, 0, 60, Qt::AlignLeft, true));
    // One line of the summary, label on the left and value on the right; the calls below set its
    // order.
    const auto item = [&](const QString &rotulo, const QString &valor) {
        L.push_back(TLinha().Celula(rotulo, 20, 60).Celula(valor, 82, 30, Qt::AlignRight));
    };
    // With a payment plan chosen, prints how much was paid in that plan by the launches of the
    // summary. It needs the summary's statement and values, which the dialog has already set.
    if (PlanoDePagamento > 0 && !qeResumo->SQL().isEmpty()) {
        QStringList s = qeResumo->SQL().split(u'\n');
        // Drops the SELECT line and keeps FROM and WHERE, which then choose the launches inside
        // the new statement.
        s.removeFirst();
        TQuery q;
        q.SetSQL(u"SELECT SUM(P.ValorPago) V\nFROM Lançamentos_PlanosDePagamento P\nWHERE (P.Lançamento IN (SELECT Código\n"_s +
                 s.join(u'\n') + u")) AND (P.PlanoDePagamento = :PlanoDoResumo)"_s);
        // The reused conditions bring their parameters along by name, so each value is copied from
        // qeResumo. The plan has a name of its own and cannot clash with one of those.
        for (int i = 0; i < q.Parameters().Count(); ++i) {
            TParameter &p = q.Parameters().Items(i);
            if (p.Name == u"PlanoDoResumo"_s) p.Value = PlanoDePagamento;
            else if (TParameter *o = qeResumo->Parameters().FindParam(p.Name)) p.Value = o->Value;
        }
        DataBase::AbreDataSet(&q);
        item(NomeDoPlano + u':', dinheiroABC(q.FieldByName(u"V"_s)->AsFloat()));
    }
    // These stay at zero when no summary statement was set, and the lines below then print zeros.
    double lancamentos = 0;
    Currency abatimento, encargos, frete, contraVale, consumacao;
    if (!qeResumo->SQL().isEmpty()) {
        DataBase::AbreDataSet(qeResumo);
        const auto f = [this](const char *n) { return qeResumo->FieldByName(QString::fromUtf8(n)); };
        lancamentos = f("Lançamentos")->AsFloat();
        abatimento = f("Abatimento")->AsCurrency(), encargos = f("Encargos")->AsCurrency();
        frete = f("ValorDoFrete")->AsCurrency(), contraVale = f("ContraVale")->AsCurrency();
        consumacao = f("Consumação")->AsCurrency();
        // Closed as soon as the values are copied, so that another run opens it anew.
        qeResumo->Close();
    }
    // Discounts are taken off and the rest added: 1,000.00 sold, 50.00 off, 20.00 in surcharges
    // and 10.00 for delivery give 980.00. With a line filter the launch sums are empty, and the
    // net equals what was sold.
    const Currency liquido = geral.Vendido - abatimento + encargos + frete + contraVale + consumacao;
    const auto dois = [](Currency c) { return Funcoes::FormatFloat(u",0.00"_s, c.toDouble()); };
    item(u"Descontos (-):"_s, dois(abatimento));
    item(u"Acréscimos (+):"_s, dois(encargos));
    item(u"Taxas de entrega (+):"_s, dois(frete));
    item(u"Contra-Vales (+):"_s, dois(contraVale));
    item(u"Consumação (+):"_s, dois(consumacao));
    item(u"Total Geral (=):"_s, dois(geral.Vendido));
    item(u"Total Líquido (=):"_s, dois(liquido));
    item(Funcoes::Concorda(u"%c lancamento*s"_s, u'*', lancamentos), QString());
    // 980.00 over 49 launches is 20.00. Without a launch the divisor is 1, which avoids dividing
    // by zero.
    item(u"Média por atendimento:"_s, Funcoes::FormatFloat(u",0.00"_s, liquido.toDouble() / (lancamentos == 0 ? 1 : lancamentos)));
}

// ---------------------------------------------------------------------------------------------

T_fmDICurvaABC_Vendas::T_fmDICurvaABC_Vendas(QWidget *parent) : T_di(parent)
{
    setObjectName(u"fmDICurvaABC_Vendas"_s);
    setWindowTitle(u"Curva ABC"_s);
    tbListagem->AddFieldDef(u"Agrupar"_s, TFieldType::Smallint);
    auto *paginas = new QTabWidget(pnCampos);
    paginas->setObjectName(u"pcCampos"_s);
    auto *filtro = new QWidget;
    auto *mais = new QWidget;
    paginas->addTab(filtro, u"Filtro"_s);
    paginas->addTab(mais, u"Mais filtros"_s);
    auto *f = new QFormLayout(filtro);
    auto *f2 = new QFormLayout(mais);
    namespace E = EscolhasDosRelatorios;
    dpDataInicial = E::Data(filtro, u"dpDataInicial"_s);
    dpHoraInicial = E::Hora(filtro, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(filtro, u"dpDataFinal"_s);
    dpHoraFinal = E::Hora(filtro, u"dpHoraFinal"_s);
    const auto par = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        return h;
    };
    auto *lbDe = new QLabel(u"&Emitidos de:"_s, filtro);
    lbDe->setBuddy(dpDataInicial);
    f->addRow(lbDe, par(dpDataInicial, dpHoraInicial));
    f->addRow(u"até:"_s, par(dpDataFinal, dpHoraFinal));
    // Creates a list with its label and makes the list the label's buddy, so the letter marked
    // with & in the label moves the focus to it.
    const auto lista = [](QWidget *p, QFormLayout *fl, const char *nome, const QString &sql, const QString &vazio,
                          const QString &rotulo) {
        auto *c = EscolhasDosRelatorios::Lista(p, QString::fromLatin1(nome), sql, vazio);
        auto *lb = new QLabel(rotulo, p);
        lb->setBuddy(c);
        fl->addRow(lb, c);
        return c;
    };
    lcUnidade = lista(filtro, f, "lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"&Unidade:"_s);
    lcSetor = lista(filtro, f, "lcSetor", u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s, u"(Todos)"_s, u"&Setor:"_s);
    lcCategoria = lista(filtro, f, "lcCategoria", u"SELECT Código, Descrição FROM Categorias ORDER BY Descrição"_s, u"(Todas)"_s,
                        u"C&ategoria:"_s);
    // Offers only suppliers that some product refers to; others could never match a sale.
    lcFornecedor = lista(filtro, f, "lcFornecedor",
                         u"SELECT Código, Nome FROM Fornecedores WHERE Código IN (SELECT Fornecedor FROM Produtos) ORDER BY Nome"_s,
                         u"(Todos)"_s, u"&Fornecedor:"_s);
    lcVendedor = lista(filtro, f, "lcVendedor", u"SELECT Código, Nome FROM Vendedores ORDER BY Nome"_s, u"(Todos)"_s,
                       DialogosDeVendas::RotuloDoVendedor());
    cbAgrupar = new QComboBox(filtro);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    // The group code travels as item data. Reading and restoring go by that code, not by position,
    // so entries can be reordered freely.
    for (const auto &[v, t] : CurvaABC::Agrupamentos()) cbAgrupar->addItem(t, v);
    auto *lbAgrupar = new QLabel(u"A&grupar:"_s, filtro);
    lbAgrupar->setBuddy(cbAgrupar);
    f->addRow(lbAgrupar, cbAgrupar);
    cbOrdenar = new QComboBox(filtro);
    cbOrdenar->setObjectName(u"cbOrdenar"_s);
    // These two numbers are what the report compares with; 1 must remain quantity.
    cbOrdenar->addItem(u"QDE"_s, 1);
    cbOrdenar->addItem(u"Faturamento"_s, 2);
    auto *lbOrdenar = new QLabel(u"&Ordenar:"_s, filtro);
    lbOrdenar->setBuddy(cbOrdenar);
    f->addRow(lbOrdenar, cbOrdenar);
    edProduto = new QLineEdit(filtro);
    edProduto->setObjectName(u"edProduto"_s);
    edProduto_Descricao = new QLineEdit(filtro);
    edProduto_Descricao->setObjectName(u"edProduto_Descricao"_s);
    edProduto_Descricao->setReadOnly(true);
    edProduto_Descricao->setEnabled(false);
    auto *lbProduto = new QLabel(u"&Produto:"_s, filtro);
    lbProduto->setBuddy(edProduto);
    f->addRow(lbProduto, par(edProduto, edProduto_Descricao));

    // The workstation's name may be null, which would turn the whole label into null, so it is
    // replaced by an empty text.
    lcComputador = lista(mais, f2, "lcComputador",
                         u"SELECT Código, Descrição || ' (' || "_s + DataBase::SrvIsNull(u"Computador"_s, u"''"_s) +
                             u" || ')' FROM Computadores ORDER BY Descrição"_s,
                         u"(Todos)"_s, u"Co&mputador:"_s);
    lcPlanoDePagamento = lista(mais, f2, "lcPlanoDePagamento", u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY Descrição"_s,
                               u"(Todos)"_s, u"P&lano de pagamento:"_s);
    cbFormaDeAtendimento = new QComboBox(mais);
    cbFormaDeAtendimento->setObjectName(u"cbFormaDeAtendimento"_s);
    f2->addRow(u"Atendimento:"_s, cbFormaDeAtendimento);
    edAtendimentoInicial = new QLineEdit(mais);
    edAtendimentoInicial->setObjectName(u"edAtendimentoInicial"_s);
    edAtendimentoFinal = new QLineEdit(mais);
    edAtendimentoFinal->setObjectName(u"edAtendimentoFinal"_s);
    f2->addRow(u"Número:"_s, par(edAtendimentoInicial, edAtendimentoFinal));
    chConsignado = new QCheckBox(u"Consignados"_s, mais);
    chConsignado->setObjectName(u"chConsignado"_s);
    chConsignado->setTristate(true);
    chPrecoZero = new QCheckBox(u"&Preço Zero"_s, mais);
    chPrecoZero->setObjectName(u"chPrecoZero"_s);
    f2->addRow(chConsignado);
    f2->addRow(chPrecoZero);
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    // Qt accepts a new layout on a widget only after the old one is gone, so one of another kind
    // is deleted first; the tabs would otherwise not be laid out.
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(paginas);

    buExportar = new QPushButton(u"E&xportar"_s, pnBotoes);
    buExportar->setObjectName(u"buExportar"_s);
    FuncoesForm::SetTag(buExportar, 2);
    if (auto *b = qobject_cast<QBoxLayout *>(pnBotoes->layout())) b->insertWidget(2, buExportar);
    // Export takes the same path as OK with itself as the sender; the tag set above is how the
    // last step tells the buttons apart.
    fm::Handle(buExportar, &QPushButton::clicked, this, [this] { ClickOK(buExportar); });
    // a description or barcode typed into the box resolves first; the description follows the code
    EscolhasDosRelatorios::Busca(edProduto, EscolhasDosRelatorios::buProduto);
    // Waits until the entry is finished instead of looking up each keystroke. Anything that is not
    // a positive number clears the description, and the rules run again because a product locks
    // two other filters.
    connect(edProduto, &QLineEdit::editingFinished, this, [this] {
        FuncoesInfo::TInfoProduto p;
        const qint32 codigo = edProduto->text().trimmed().toInt();
        if (codigo > 0) FuncoesInfo::GetInfoProduto(codigo, p);
        edProduto_Descricao->setText(codigo > 0 ? p.Descricao : QString());
        regras();
    });
    // The last attendance number opens or closes as soon as the first is typed or erased.
    connect(edAtendimentoInicial, &QLineEdit::textChanged, this, [this] { regras(); });
}

void T_fmDICurvaABC_Vendas::FormCreate()
{
    T_di::FormCreate();
    CloseAfterOK = false;
    // The list must be filled before its saved choice is looked up further down, or the search
    // would find nothing.
    DialogosDeVendas::PreencheAtendimentos(cbFormaDeAtendimento);
    // Asked once when the dialog opens; regras uses the answer on each change without going back
    // to the database.
    haAtendimentos_ = DataBase::LookupQuery(u"Atendimentos"_s, u"COUNT(*)"_s).toInt() > 0;
    EscolhasDosRelatorios::LePeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    // the period is not remembered: each opening proposes the current month
    const QDate hoje = QDate::currentDate();
    dpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dpDataFinal->setDate(QDate(hoje.year(), hoje.month(), 1).addMonths(1).addDays(-1));
    dpHoraInicial->setTime(QTime(0, 0));
    dpHoraFinal->setTime(DialogosDeVendas::FimDoDia());
    for (QComboBox *c : {lcUnidade, lcSetor, lcCategoria, lcFornecedor, lcVendedor, lcComputador, lcPlanoDePagamento})
        EscolhasDosRelatorios::Le(this, c);
    // A saved code that is no longer in the list gives -1, which would leave the box without a
    // selection; max turns it into the first entry. The same holds for the next two boxes.
    cbAgrupar->setCurrentIndex(std::max(0, int(cbAgrupar->findData(ReadControlConfig(cbAgrupar, 0)))));
    cbOrdenar->setCurrentIndex(std::max(0, int(cbOrdenar->findData(ReadControlConfig(cbOrdenar, 2)))));
    cbFormaDeAtendimento->setCurrentIndex(std::max(0, int(cbFormaDeAtendimento->findData(ReadControlConfig(cbFormaDeAtendimento, -1)))));
    // Numbers are saved with 0 for blank. 7 comes back as 007, and 0 leaves the box empty rather
    // than showing 000.
    const int ini = ReadControlConfig(edAtendimentoInicial, 0), fim = ReadControlConfig(edAtendimentoFinal, 0);
    edAtendimentoInicial->setText(ini > 0 ? QString::number(ini).rightJustified(3, u'0') : QString());
    edAtendimentoFinal->setText(fim > 0 ? QString::number(fim).rightJustified(3, u'0') : QString());
    // The middle state sets no filter. This box is not among the saved choices, so each opening
    // starts from here.
    chConsignado->setCheckState(Qt::PartiallyChecked);
    chPrecoZero->setChecked(ReadControlConfig(chPrecoZero, true));
    // Last, because it reads the boxes filled above and haAtendimentos_.
    regras();
}

// Brings the controls in line with each other after loading, after a product has been entered and
// whenever the first attendance number changes. It can run any number of times, since it depends
// only on the present contents.
void T_fmDICurvaABC_Vendas::regras()
{
    DialogosDeVendas::HabilitaUnidadeESetor(lcUnidade, lcSetor);
    // A locked box goes back to its first entry, because Opcoes reads the boxes whether enabled or
    // not and an old choice would go on filtering unseen.
    if (!lcUnidade->isEnabled()) lcUnidade->setCurrentIndex(0);
    if (!lcSetor->isEnabled()) lcSetor->setCurrentIndex(0);
    const bool inicial = edAtendimentoInicial->text().trimmed().toInt() > 0;
    edAtendimentoFinal->setEnabled(haAtendimentos_ && inicial);
    // a product chosen makes its category and supplier meaningless
    const bool produto = edProduto->text().trimmed().toInt() > 0;
    for (QComboBox *c : {lcCategoria, lcFornecedor}) {
        if (produto) c->setCurrentIndex(0);
        c->setEnabled(!produto);
    }
}

// Takes a snapshot of the controls without checking it. Numeric boxes that are blank or hold other
// text give 0, which the statements take as no filter.
CurvaABC::TOpcoes T_fmDICurvaABC_Vendas::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    CurvaABC::TOpcoes o;
    o.Inicio = E::Limite(dpDataInicial, dpHoraInicial);
    o.Fim = E::Limite(dpDataFinal, dpHoraFinal);
    o.Unidade = E::Valor(lcUnidade), o.Setor = E::Valor(lcSetor), o.Categoria = E::Valor(lcCategoria);
    o.Fornecedor = E::Valor(lcFornecedor), o.Vendedor = E::Valor(lcVendedor), o.Computador = E::Valor(lcComputador);
    o.PlanoDePagamento = E::Valor(lcPlanoDePagamento);
    o.Agrupar = cbAgrupar->currentData().toInt();
    o.Ordenar = cbOrdenar->currentData().toInt();
    o.Produto = edProduto->text().trimmed().toInt();
    o.FormaDeAtendimento = cbFormaDeAtendimento->currentData().toInt();
    o.AtendimentoInicial = edAtendimentoInicial->text().trimmed().toInt();
    o.AtendimentoFinal = edAtendimentoFinal->text().trimmed().toInt();
    o.Consignado = chConsignado->checkState();
    o.PrecoZero = chPrecoZero->isChecked();
    return o;
}

// Describes the filters in words for the report's header. It has to follow the same tests as
// Consulta, so a filter added there needs its line here too.
QString T_fmDICurvaABC_Vendas::Criterios(const CurvaABC::TOpcoes &o) const
{
    namespace E = EscolhasDosRelatorios;
    DialogosDeVendas::TCriterios c;
    c.Adiciona(u"Ordem: "_s, cbOrdenar->currentText());
    if (o.Agrupar) c.Adiciona(u"Agrupamento: "_s, cbAgrupar->currentText());
    c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
    c.Adiciona(u"Computador: "_s, E::Texto(lcComputador));
    c.Adiciona(u"PlanoDePagamento: "_s, E::Texto(lcPlanoDePagamento));
    c.Adiciona(u"Vendedor: "_s, E::Texto(lcVendedor));
    // The saved default of -1 stands for no particular kind, so only codes from 0 on are named.
    if (o.FormaDeAtendimento >= 0) c.Adiciona(u"Forma de atendimento: "_s, cbFormaDeAtendimento->currentText());
    if (o.AtendimentoInicial > 0)
        c.Adiciona(u"Atendimento de: "_s + QString::number(o.AtendimentoInicial) + u", a: "_s + QString::number(o.AtendimentoFinal));
    c.Adiciona(u"Setor: "_s, E::Texto(lcSetor));
    // As in the statement, a product takes the place of category and supplier.
    if (o.Produto > 0) c.Adiciona(u"Produto: "_s, edProduto_Descricao->text());
    else {
        c.Adiciona(u"Categoria: "_s, E::Texto(lcCategoria));
        c.Adiciona(u"Fornecedor: "_s, E::Texto(lcFornecedor));
    }
    if (o.Consignado != Qt::PartiallyChecked)
        c.Adiciona((o.Consignado == Qt::Checked ? u"C"_s : u"Não c"_s) + u"onsignados"_s);
    if (!o.PrecoZero) c.Adiciona(u"Preço maior que zero"_s);
    c.AdicionaPeriodo(u"Emitidos"_s, o.Inicio, o.Fim, 1);
    return c.Texto();
}

// Saves the choices, builds both statements from one set of options, fills the report and shows
// it.
void T_fmDICurvaABC_Vendas::buOKClick()
{
    T_di::buOKClick();
    // Product, consignment and period are left out on purpose of the saved set: they start afresh
    // when the dialog opens.
    for (QComboBox *c : {lcUnidade, lcSetor, lcCategoria, lcFornecedor, lcVendedor, lcComputador, lcPlanoDePagamento})
        EscolhasDosRelatorios::Grava(this, c);
    WriteControlConfig(cbAgrupar, cbAgrupar->currentData().toInt());
    WriteControlConfig(cbOrdenar, cbOrdenar->currentData().toInt());
    WriteControlConfig(cbFormaDeAtendimento, cbFormaDeAtendimento->currentData().toInt());
    WriteControlConfig(edAtendimentoInicial, edAtendimentoInicial->text().trimmed().toInt(), true);
    WriteControlConfig(edAtendimentoFinal, edAtendimentoFinal->text().trimmed().toInt(), true);
    WriteControlConfig(chPrecoZero, chPrecoZero->isChecked());
    // Read once, so that both statements, the report's fields and the printed criteria describe
    // the same choice.
    const CurvaABC::TOpcoes o = Opcoes();
    T_fmDICurvaABC_Vendas_RL r;
    // These fields are read while the report prepares its lines, so they have to be set before
    // Mostra is called.
    r.Agrupar = o.Agrupar;
    r.Ordenar = o.Ordenar;
    r.FimDoPeriodo = o.Fim;
    // No plan gives 0, and the summary then skips the plan's line.
    r.PlanoDePagamento = qint16(o.PlanoDePagamento.toInt());
    r.NomeDoPlano = EscolhasDosRelatorios::Texto(lcPlanoDePagamento);
    // Each statement gets its own set. Sharing one would carry the conditions on products and
    // order lines into the summary, which does not have those tables.
    DialogosDeVendas::TCondicoes c, cr;
    // Consulta fills c while it builds the text, so the values can be bound only afterwards, and
    // to the query that received that text.
    r.qeRelatorio->SetSQL(CurvaABC::Consulta(o, c));
    c.LigaEm(r.qeRelatorio);
    r.qeResumo->SetSQL(CurvaABC::Resumo(o, cr));
    cr.LigaEm(r.qeResumo);
    r.qrlbDescricao->Caption = Criterios(o);
    // The report and both its queries are local and end with this method; everything has to be
    // bound and captioned by this point.
    DialogosDeVendas::Mostra(r, DialogosDeVendas::TagDoBotao(OKSender()));
}
