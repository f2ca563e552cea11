/*
 * Produces a cost-of-goods-sold report for a delivery period: opening stock, entries, exits and
 * closing stock per product, and under the totals the cost of goods sold set against the sales.
 * The dialog turns its controls into criteria, from which the first functions build the SQL for
 * the product list, the movements and the sales. The report walks the product list, but reads
 * balances, movements, sales and cost prices into memory before the first band prints. Each detail
 * band then works out its product's figures and adds them to the group and grand totals, and the
 * summary derives the final cost from the grand totals. The criteria and the product statement
 * must therefore be set before the report is shown.
 */
#include "stock/fmDICMV.h"

#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/LeituraParalela.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include <QtCore/QSet>
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "stock/fmDIExtrato.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The period starts at midnight of its first day, and that instant belongs to it.
TDateTime cmInicio(const fmDICMV::TCriterios &c) { return TDateTime::fromDate(c.Inicio); }
// the first instant after the period
TDateTime cmDepois(const fmDICMV::TCriterios &c) { return TDateTime::fromDate(c.Fim.addDays(1)); }

// A half-open test, so times of day on the last day count: 1 to 30 June becomes >= 1 June 00:00
// and < 1 July 00:00. Testing <= 30 June would lose whatever happened after that day's midnight.
QString cmPeriodo(const QString &Coluna, const fmDICMV::TCriterios &c)
{
    return u"("_s + Coluna + u" >= "_s + DataBase::SrvFDateTime(cmInicio(c)) + u") AND ("_s + Coluna + u" < "_s +
           DataBase::SrvFDateTime(cmDepois(c)) + u')';
}

} // namespace

namespace fmDICMV {

QString SqlDosProdutos(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    // SetSql binds by position, so Valores must hold one value for each placeholder, in the order
    // they appear in the text.
    Valores.clear();
    const QString porFornecedor = SrvIsNull(u"O.Nome"_s, SrvQuotedStr(u" <Sem fornecedor>"_s));
    // Any grouping other than 1 or 2, such as the dialog's 9, leaves this constant, which puts all
    // rows in a single group.
    QString grupo = SrvQuotedStr(u"(GERAL)"_s);
    if (c.Agrupar == 1) grupo = u"O.Descrição"_s;
    else if (c.Agrupar == 2) grupo = porFornecedor;
    QStringList s{u"SELECT"_s, grupo,
                  u"AS Grupo, D.Código, D.Descrição, D.Tipo, D.UNA AS UN, D.UNAFator, D.PreçoDeCompra, D.PercentualDeCusto, "
                  "D.Consignado"_s,
                  u"FROM Produtos D"_s};
    // The join must match the expression chosen for Grupo, as both use the alias O. Suppliers take
    // a LEFT JOIN so that a product without one stays in the list, under the substitute name.
    if (c.Agrupar == 1) s << u"INNER JOIN Categorias O ON D.Categoria = O.Código"_s;
    else if (c.Agrupar == 2) s << u"LEFT JOIN Fornecedores O ON D.Fornecedor = O.Código"_s;
    s << u"WHERE (D.Tipo IN ('P','I')) AND (D.Ativo = "_s + SrvBool(true) + u')';
    if (c.Categoria > 0) s << u"AND (D.Categoria = %1)"_s.arg(c.Categoria);
    if (!c.Fornecedor.isEmpty()) {
        s << u"AND (D.Fornecedor = :Fornecedor)"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor).toLongLong();
    }
    // A negative value means no filter; 1 keeps the consigned products and 0 the others.
    if (c.Consignado >= 0) s << u"AND (D.Consignado = "_s + SrvBool(c.Consignado == 1) + u')';
    // The group has to sort first: the header band restarts whenever Grupo changes, so scattered
    // rows of one group would print as several groups with partial totals. The product code
    // settles equal descriptions.
    QString ordem = u"ORDER BY "_s;
    if (c.Agrupar == 1) ordem += SrvOrderText(u"O.Descrição"_s) + u", "_s;
    else if (c.Agrupar == 2) ordem += SrvOrderText(porFornecedor) + u", "_s;
    s << ordem + SrvOrderText(u"D.Descrição"_s) + u", D.Código"_s;
    return s.join(u'\n');
}

// Sums quantity times Fator for each product and Natureza, so 3 units with a factor of 12 count as
// 36. The sums keep the sign of the quantities; Natureza alone tells entries from exits, and
// LeDados separates them. The category, supplier and consignment filters are not applied here:
// rows of unlisted products are read but never looked up.
QString SqlDosMovimentos(const TCriterios &c)
{
    // the branch of the order and the sector of the line, as the stock balances read them
    // The launch is joined only to leave transfers out: every order has its launch.
    QStringList s{u"SELECT R.Produto, P.Natureza, SUM(R.QDE * R.Fator) AS QDE FROM "_s +
                      (c.IgnorarTransferencias ? u"(Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento)"_s : u"Pedidos P"_s) +
                      u" INNER JOIN Pedidos_Produtos R ON R.Pedido = P.Código"_s,
                  u"WHERE "_s + cmPeriodo(u"P.DataDaEntrega"_s, c) + u" AND (P.Natureza <> 0)"_s};
    if (c.Unidade > 0) s << u"AND (P.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) s << u"AND (R.Setor = %1)"_s.arg(c.Setor);
    // The alias L exists only when the launch was joined above, so both places must test the same
    // flag.
    if (c.IgnorarTransferencias) s << u"AND (L.Tipo <> 210)"_s;
    s << u"GROUP BY R.Produto, P.Natureza"_s;
    return s.join(u'\n');
}

// A single sum of the sale lines' total price. It selects by the launch's issue date, whereas the
// movements go by the order's delivery date, so a sale issued in June and delivered in July counts
// here in June and there in July.
QString SqlDasVendas(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    // the products' register only where its category or supplier filters the lines
    QStringList s{u"SELECT SUM(R.PreçoTotal) FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN "
                  "Pedidos_Produtos R ON P.Código = R.Pedido"_s};
    if (c.Categoria > 0 || !c.Fornecedor.isEmpty()) s << u"INNER JOIN Produtos D ON D.Código = R.Produto"_s;
    // Takes launches whose lowest Status bit is clear and whose Tipo is 1 to 64, exits alone
    // (Natureza -1), and lines with SubItem 0.
    s << u"WHERE "_s + cmPeriodo(u"L.DataDeEmissão"_s, c) + u" AND ((L.Status"_s + SrvBwAnd() +
             u"1) = 0) AND (L.Tipo BETWEEN 1 AND 64) AND (P.Natureza = -1) AND (R.SubItem = 0)"_s;
    if (c.Unidade > 0) s << u"AND (L.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) s << u"AND (R.Setor = %1)"_s.arg(c.Setor);
    if (c.Categoria > 0) s << u"AND (D.Categoria = %1)"_s.arg(c.Categoria);
    if (!c.Fornecedor.isEmpty()) {
        s << u"AND (D.Fornecedor = :Fornecedor)"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor).toLongLong();
    }
    // The seller narrows this sum alone; stock and movements have no such filter. Its value goes
    // after the supplier's, as its placeholder does.
    if (!c.Vendedor.isEmpty()) {
        s << u"AND (P.Vendedor = :Vendedor)"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Vendedor).toLongLong();
    }
    return s.join(u'\n');
}

// Cost as a percentage of sales: 300 over 1200 gives 25. With no sales the divisor becomes 1 to
// avoid dividing by zero, so a cost of 50 gives 5000.
double Percentual(double Custo, double Vendas) { return Custo / (Vendas == 0 ? 1 : Vendas) * 100; }

} // namespace fmDICMV

// ---------------------------------------------------------------------------------------------
// The layout

namespace {
// Horizontal positions in millimetres. The eight figures start at 80 and take 24 each, so they end
// at 272, within the 297 of the landscape page.
constexpr double cmProduto = 0, cmUN = 55, cmCusto = 62, cmBlocos = 80, cmColuna = 24;
// Quantity and value pairs for opening stock, entries, exits and closing stock. The order is
// shared with figura_, grupo_, geral_ and the array in Calcula: even indexes are quantities, odd
// ones values. Changing it means changing the fixed indexes of the summary too.
const char *const cmFiguras[] = {"IQ", "IP", "EQ", "EP", "SQ", "SP", "FQ", "FP"};
} // namespace

// Lays out the bands once. The values are given as functions that run at print time, long after
// this constructor has returned, so they capture this, copies or pointers to members, never
// references to locals.
T_fmDICMV_RL::T_fmDICMV_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace RelatoriosDeEstoque;
    setObjectName(u"fmDICMV_RL"_s);
    qrRelatorio->ReportTitle = u"CMV (Custo da Mercadoria Vendida)"_s;
    const double largura = UsaPapel(QPageSize(QSizeF(297, 210), QPageSize::Millimeter, u"A4"_s, QPageSize::ExactMatch));
    Shading = true;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    const auto x = [](int i) { return cmBlocos + i * cmColuna; };

    qrbnCabecalho->Height = 9;
    Rotulo(qrbnCabecalho, u"Produto"_s, cmProduto, 4.5, cmUN);
    Rotulo(qrbnCabecalho, u"UN"_s, cmUN, 4.5, 7);
    Rotulo(qrbnCabecalho, u"Custo"_s, cmCusto, 4.5, 17, Qt::AlignRight);
    const char *const blocos[] = {"ESTOQUE INICIAL", "ENTRADAS", "SAÍDAS", "ESTOQUE FINAL"};
    for (int b = 0; b < 4; ++b) {
        Rotulo(qrbnCabecalho, QString::fromUtf8(blocos[b]), x(2 * b), 0, 2 * cmColuna - 1, Qt::AlignHCenter);
        Rotulo(qrbnCabecalho, u"QDE"_s, x(2 * b), 4.5, cmColuna - 1, Qt::AlignRight);
        Rotulo(qrbnCabecalho, u"Preço Total"_s, x(2 * b + 1), 4.5, cmColuna - 1, Qt::AlignRight);
    }

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    Valor(qrgrGrupo, u"qrdbGrupo"_s, 0, 1, largura, [campo] { return campo(u"Grupo"_s)->AsString().trimmed(); })->Font =
        Relatorio::ReportFont(9, true);
    // The group's count and sums start again with each group header; the grand totals are left
    // running.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) {
        itensDoGrupo_ = 0;
        std::fill(std::begin(grupo_), std::end(grupo_), 0.0);
    };

    qrbnDetalhe->Height = 4;
    qrbnDetalhe->Font = Relatorio::ReportFont(7);
    Valor(qrbnDetalhe, u"qrexProduto"_s, cmProduto, 0, cmUN - 1, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    Valor(qrbnDetalhe, u"qrdbUN"_s, cmUN, 0, 7, [campo] { return campo(u"UN"_s)->AsString(); });
    QList<TQRPrintable *> numeros;
    numeros << Valor(qrbnDetalhe, u"qrexPrecoDeCusto"_s, cmCusto, 0, 17, [this] { return custo_; }, u",0.0000;-,0.0000"_s,
                     Qt::AlignRight);
    for (int i = 0; i < Figuras; ++i)
        numeros << Valor(qrbnDetalhe, u"qrex"_s + QString::fromLatin1(cmFiguras[i]), x(i), 0, cmColuna - 1,
                         [this, i] { return figura_[i]; }, i % 2 == 0 ? u",0.####;-,0.####;-"_s : u",0.00"_s, Qt::AlignRight);
    // The band's existing handler is kept and called first, since assigning a new one would
    // otherwise discard it.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, numeros](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        // Must run once per row and before the values print: it fills figura_ and custo_, which
        // they read, and also adds to the totals, so a second call would count the product twice.
        // The highlighting follows it to see this row's numbers.
        Calcula();
        T_RL::HighlightNegatives(numeros);
    };

    // Builds the same totals line for the group footer and the summary. somas and itens point to
    // members of the report, so the functions stored here read the sums as they stand when the
    // band prints.
    const auto rodape = [&](TQRBand *banda, const QString &prefixo, double *somas, int *itens, std::function<QString()> titulo) {
        banda->Font = Relatorio::ReportFont(7, true);
        banda->Height = 5;
        Valor(banda, prefixo + u"Titulo"_s, 0, 0.5, cmCusto - 1, std::move(titulo));
        Valor(banda, prefixo + u"Itens"_s, cmCusto, 0.5, 17, [itens] { return RelatoriosDeEstoque::Itens(*itens); }, {}, Qt::AlignRight);
        QList<TQRPrintable *> somados;
        for (int i = 0; i < Figuras; ++i)
            somados << Valor(banda, prefixo + QString::fromLatin1(cmFiguras[i]), x(i), 0.5, cmColuna - 1, [somas, i] { return somas[i]; },
                             i % 2 == 0 ? u",0.#;(,0.#);-"_s : u",0.00;-,0.00"_s, Qt::AlignRight);
        banda->BeforePrint = [somados](TQRBand *, bool &) { T_RL::HighlightNegatives(somados); };
    };
    rodape(qrbnGrupoRodape, u"qrexGrupo"_s, grupo_, &itensDoGrupo_,
           [campo] { return u"Total de "_s + campo(u"Grupo"_s)->AsString().trimmed() + u":"_s; });
    rodape(qrbnSumario, u"qrexGeral"_s, geral_, &itens_, [] { return u"Total Geral:"_s; });

    // the calculation of the cost of goods sold, under the totals
    qrbnSumario->Height = 5 + 8 * 4.5;
    // The block starts below the totals line. Its five rows begin at 12 and step by 4.5, and the
    // percentage comes at 34.5, inside the band's height of 41.
    const double y0 = 7;
    Rotulo(qrbnSumario, u"C Á L C U L O   D O   C M V"_s, 80, y0, 120)->Font = Relatorio::ReportFont(8, true);
    // The odd indexes are values: 1 is the opening stock, 3 the entries and 7 the closing stock.
    // The last two rows show the resulting cost and the sales.
    const struct {
        const char *sinal;
        std::function<double()> valor;
    } linhas[] = {
        {"(+)", [this] { return geral_[1]; }},
        {"(+)", [this] { return geral_[3]; }},
        {"(-)", [this] { return geral_[7]; }},
        {"", [this] { return cmv_; }},
        {"", [this] { return vendas_; }},
    };
    for (int i = 0; i < 5; ++i) {
        const double y = y0 + 5 + i * 4.5;
        Rotulo(qrbnSumario, QString::fromLatin1(linhas[i].sinal), 80, y, 8);
        legendas_ << Rotulo(qrbnSumario, QString(), 88, y, 80);
        // Copied so that the stored function owns it; the table it comes from ends with the
        // constructor.
        auto valor = linhas[i].valor;
        Valor(qrbnSumario, u"qrexCalculo%1"_s.arg(i), 170, y, 30, [valor] { return Funcoes::MyFormatFloat(false, 2, valor()); }, {},
              Qt::AlignRight);
    }
    // Provisional captions; qrRelatorioBeforePrint replaces them with ones that name the period.
    legendas_[1]->Caption = u"Compras"_s;
    legendas_[4]->Caption = u"Vendas"_s;
    const double y = y0 + 5 + 5 * 4.5;
    Rotulo(qrbnSumario, u"CMV:"_s, 88, y, 80)->Font = Relatorio::ReportFont(8, true);
    Valor(qrbnSumario, u"qrexCMV"_s, 170, y, 30, [this] { return fmDICMV::Percentual(cmv_, vendas_); }, u",0.00\"%\";-,0.00\"%\""_s,
          Qt::AlignRight)
        ->Font = Relatorio::ReportFont(8, true);
    // Adds to the handler that rodape set, which highlights negative totals, instead of replacing
    // it.
    auto somas = qrbnSumario->BeforePrint;
    qrbnSumario->BeforePrint = [this, somas](TQRBand *b, bool &imprime) {
        if (somas) somas(b, imprime);
        // Opening stock plus entries minus closing stock: 1000 + 500 - 900 = 600. It can be
        // computed only here, when every detail row has been added to geral_, and it must precede
        // the printing of the rows and the percentage that read cmv_.
        cmv_ = Funcoes::Rounded(true, 4, Currency::fromDouble(geral_[1] + geral_[3] - geral_[7])).toDouble();
    };
}

// Sets the statement before filling its parameters, which are matched by position. The loop stops
// at the shorter of the two lists.
void T_fmDICMV_RL::SetSql(const QString &Sql, const QVariantList &Valores)
{
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

// Loads the data before the base class goes on with the print, because LeDados sets inicio_ and
// fim_, which the captions use, and the tables Calcula reads for each row.
void T_fmDICMV_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    LeDados();
    const QString periodo = Funcoes::AmaciaPeriodo(0, false, inicio_, TDateTime::fromDate(Criterios.Fim));
    // One minute is 1/1440 of a day: a period starting on 1 June shows its opening stock as of 31
    // May 23:59. The closing caption does the same with fim_, which is the midnight after the last
    // day.
    legendas_[0]->Caption = u"Valor do Estoque até %1:"_s.arg(Funcoes::MyFormatDateTime(inicio_ - 1.0 / 1440));
    legendas_[1]->Caption = u"Compras %1:"_s.arg(periodo);
    legendas_[2]->Caption = u"Valor do Estoque em %1:"_s.arg(Funcoes::MyFormatDateTime(fim_ - 1.0 / 1440));
    legendas_[4]->Caption = u"Vendas %1:"_s.arg(periodo);
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Reads everything the rows need except the product list itself, so that Calcula works mostly from
// memory.
void T_fmDICMV_RL::LeDados()
{
    // Totals accumulate during printing, so they are cleared here for each run; otherwise printing
    // again would add to the previous figures.
    itens_ = itensDoGrupo_ = 0;
    std::fill(std::begin(geral_), std::end(geral_), 0.0);
    inicio_ = TDateTime::fromDate(Criterios.Inicio);
    fim_ = TDateTime::fromDate(Criterios.Fim.addDays(1));
    // The period's movements, the longest statement, are summed on a connection of their own
    // while this one reads the balances before the period, the sales and the cost prices. Each
    // is read whole at once: a dataset would read a result this large in parts, running the
    // grouped statement again for them.
    TLeituraParalela leitura(TConnection::Default(), fmDICMV::SqlDosMovimentos(Criterios));
    saldos_ = fmDIExtrato::SaldosIniciais(Criterios.Unidade, Criterios.Setor, inicio_);
    QVariantList valores;
    const TSqlRows vendas = TConnection::Default()->Select(fmDICMV::SqlDasVendas(Criterios, valores), valores);
    vendas_ = vendas.rows.isEmpty() ? 0 : Funcoes::VarAsFloat(vendas.rows.first().value(0));
    // The cost prices at both instants of every product that had stock or moved, each read in
    // a few grouped statements: those with stock first, those that only moved once the
    // movements are in; a product listed without either is looked up alone.
    const auto custos = [this](const QList<qint32> &lista) {
        // With nothing to look up, no price statement is run.
        if (lista.isEmpty()) return;
        // Half a second before the period begins, so a price that takes effect exactly at its
        // first instant does not value the opening stock. The closing price is likewise taken half
        // a second before fim_, still within the last day.
        custosAntes_.insert(FuncoesGerais::PrecosDeCusto(lista, inicio_ - 0.5 / 86400));
        custosNoFim_.insert(FuncoesGerais::PrecosDeCusto(lista, fim_ - 0.5 / 86400));
    };
    custosAntes_.clear();
    custosNoFim_.clear();
    custos(saldos_.keys());
    movimentos_.clear();
    const TSqlRows linhas = leitura.Linhas();
    const int cProduto = linhas.indexOf(u"Produto"_s), cNatureza = linhas.indexOf(u"Natureza"_s), cQde = linhas.indexOf(u"QDE"_s);
    movimentos_.reserve(linhas.rows.size());
    for (const QVector<QVariant> &r : linhas.rows) {
        // A product seen for the first time starts at zero for both sums: first is what entered,
        // second what left. Several rows may belong to one product, one for each Natureza, hence
        // the adding.
        auto &m = movimentos_[Funcoes::VarAsInteger(r.at(cProduto))];
        const double qde = Funcoes::VarAsFloat(r.at(cQde));
        // The statement excludes Natureza 0, so the other branch receives negative ones. Exits are
        // stored unsigned by Natureza and subtracted later, in Calcula.
        if (Funcoes::VarAsInteger(r.at(cNatureza)) > 0) m.first += qde;
        else m.second += qde;
    }
    // Products with an opening balance already have their prices; asking again would repeat the
    // work.
    QList<qint32> soMovidos;
    for (auto i = movimentos_.cbegin(); i != movimentos_.cend(); ++i)
        if (!saldos_.contains(i.key())) soMovidos << i.key();
    custos(soMovidos);
}

// Computes the current row's figures and adds them to the group and grand totals, so calling it
// has a lasting effect. The returned array is the report's own and is overwritten by the next row.
const double *T_fmDICMV_RL::Calcula()
{
    const qint32 produto = qeRelatorio->FieldByName(u"Código"_s)->AsInteger();
    // The same two instants LeDados used, so a price looked up singly agrees with those read in
    // bulk.
    const TDateTime antes = inicio_ - 0.5 / 86400, fim = fim_ - 0.5 / 86400;
    const auto custo = [produto](const QHash<qint32, Currency> &lidos, TDateTime momento) {
        const auto i = lidos.constFind(produto);
        return (i != lidos.cend() ? *i : FuncoesGerais::PrecoDeCusto(produto, 0, momento)).toDouble();
    };
    const double preco0 = custo(custosAntes_, antes);
    const double preco1 = custo(custosNoFim_, fim);
    custo_ = preco1;
    const auto m = movimentos_.value(produto);
    // A product missing from either table yields zeros, so one without stock or movement prints
    // with zero quantities.
    const double iq = saldos_.value(produto), eq = m.first, sq = m.second, fq = iq + eq - sq;
    // The opening stock is valued at the cost before the period, everything else at the cost at
    // its end. With 10 in stock at 2.00, then 5 in and 8 out at 2.50, the values are 20, 12.50, 20
    // and 17.50 for the 7 left, and the product adds 20 + 12.50 - 17.50 = 15 to the cost of goods
    // sold.
    const double valores[Figuras] = {iq, iq * preco0, eq, eq * preco1, sq, sq * preco1, fq, fq * preco1};
    ++itensDoGrupo_, ++itens_;
    for (int i = 0; i < Figuras; ++i) {
        figura_[i] = valores[i];
        grupo_[i] += valores[i];
        geral_[i] += valores[i];
    }
    return figura_;
}

// ---------------------------------------------------------------------------------------------
// The dialog

T_fmDICMV::T_fmDICMV(QWidget *parent) : T_fmDIFiltrosDeEstoque(parent, u"fmDICMV"_s, u"CMV (Custo da Mercadoria Vendida)"_s)
{
    using namespace ControlesLigados;
    tbListagem->AddFieldDef(u"Vendedor"_s, TFieldType::Integer);
    tbListagem->AddField(u"Vendedor"_s, TFieldType::Integer, fkData);
    // Each new parameter record starts from the remembered choices.
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };
    // Offers just the suppliers that some product refers to; another could not match a row.
    qeFornecedores_->SetSQL(u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos P WHERE "
                            "P.Fornecedor = F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));
    QWidget *p = pnCampos;
    qeVendedores_ = Lista(this, "qeVendedores", u"SELECT Código, Nome FROM Fornecedores WHERE Vendedor = "_s +
                                                    DataBase::SrvBool(true) + u" ORDER BY "_s + DataBase::SrvOrderText(u"Nome"_s));
    lcVendedor = Consulta(p, "lcVendedor", dsDados, u"Vendedor"_s, qeVendedores_, u"Nome"_s, u"(Todos)"_s);
    dpDataInicial = new QDateEdit(p);
    dpDataInicial->setObjectName(u"dpDataInicial"_s);
    dpDataFinal = new QDateEdit(p);
    dpDataFinal->setObjectName(u"dpDataFinal"_s);
    for (QDateEdit *e : {dpDataInicial, dpDataFinal}) e->setDisplayFormat(u"dd/MM/yyyy"_s);
    // These numbers are the Agrupar codes that SqlDosProdutos tests, and they are also what is
    // stored as the remembered choice.
    cbAgrupar = RelatoriosDeEstoque::Combo(p, "cbAgrupar", {{9, u"Não Agrupar"_s}, {1, u"Por Categoria"_s}, {2, u"Por Fornecedor"_s}});
    chIgnorarTransferencias = new QCheckBox(u"&Ignorar transferências"_s, p);
    chIgnorarTransferencias->setObjectName(u"chIgnorarTransferencias"_s);
    chConsignado->setText(u"C&onsignado"_s);
    // The product types are fixed in the report's SQL, so a choice here would have no effect.
    clTipos->hide();

    auto *formulario = new QFormLayout;
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(dpDataInicial);
    periodo->addWidget(FuncoesForm::Rotulo(u"a:"_s, dpDataFinal, p));
    periodo->addWidget(dpDataFinal);
    formulario->addRow(FuncoesForm::Rotulo(u"&Entrega de:"_s, dpDataInicial), periodo);
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    // Alt+V is "Visualizar": a name that starts with V takes its mnemonic on its third letter
    QString vendedor = Funcoes::Nomenclatura2(u"Vendedor"_s);
    // "Vendedor" becomes "Ve&ndedor", giving Alt+N, while a name such as "Representante" takes its
    // first letter. The length test keeps the insertion within very short names.
    vendedor.insert(vendedor.startsWith(u'V', Qt::CaseInsensitive) && vendedor.size() > 2 ? 2 : 0, u'&');
    formulario->addRow(FuncoesForm::Rotulo(vendedor + u":"_s, lcVendedor), lcVendedor);
    formulario->addRow(QString(), chConsignado);
    formulario->addRow(u"&Agrupar:"_s, cbAgrupar);
    formulario->addRow(QString(), chIgnorarTransferencias);
    // A widget accepts a new layout only when it has none, so the existing one must go first.
    // Deleting a layout leaves its widgets alive, as they belong to the panel.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDICMV::FormShow()
{
    // Opened once, and before the base class carries on with showing the form.
    if (!qeVendedores_->Active()) qeVendedores_->Open();
    T_fmDIFiltrosDeEstoque::FormShow();
}

// Restores the choices saved by tbListagemBeforePost, under the same keys; without saved ones it
// groups by supplier and ignores transfers. The dates are not remembered: they run from the first
// of the current month to today.
void T_fmDICMV::novosParametros()
{
    LeFiltros();
    // Zero stands for no seller chosen, and then the field is left unset.
    if (const int vendedor = ReadFormConfig(u"lcVendedor"_s, 0); vendedor > 0) tbListagem->FieldByName(u"Vendedor"_s)->SetAsInteger(vendedor);
    RelatoriosDeEstoque::Escolhe(cbAgrupar, ReadFormConfig(u"cbAgrupar"_s, 2));
    chIgnorarTransferencias->setChecked(ReadFormConfig(u"chIgnorarTransferencias"_s, true));
    const QDate hoje = QDate::currentDate();
    dpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dpDataFinal->setDate(hoje);
}

void T_fmDICMV::tbListagemBeforePost(TDataSet *d)
{
    T_fmDIFiltrosDeEstoque::tbListagemBeforePost(d);
    WriteFormConfig(u"lcVendedor"_s, d->FieldByName(u"Vendedor"_s)->AsInteger());
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"chIgnorarTransferencias"_s, chIgnorarTransferencias->isChecked());
}

// Gathers the choices in one plain value, which the SQL functions and the report use without
// touching the controls. The seller comes from the record, the dates and the grouping from their
// own controls.
fmDICMV::TCriterios T_fmDICMV::Criterios() const
{
    fmDICMV::TCriterios c;
    c.Inicio = dpDataInicial->date();
    c.Fim = dpDataFinal->date();
    c.Unidade = Unidade();
    c.Setor = Setor();
    c.Categoria = Categoria();
    c.Fornecedor = Fornecedor();
    c.Vendedor = tbListagem->FieldByName(u"Vendedor"_s)->AsString().trimmed();
    c.Consignado = Consignado();
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.IgnorarTransferencias = chIgnorarTransferencias->isChecked();
    return c;
}

void T_fmDICMV::buOKClick()
{
    // The base class handles the click before the criteria are read.
    T_fmDIFiltrosDeEstoque::buOKClick();
    const fmDICMV::TCriterios c = Criterios();
    T_fmDICMV_RL relatorio;
    // LeDados reads these when printing starts, so they must be the same criteria the product
    // statement is built from.
    relatorio.Criterios = c;
    QVariantList valores;
    relatorio.SetSql(fmDICMV::SqlDosProdutos(c, valores), valores);
    // Without grouping, the header would print just the constant group name.
    if (c.Agrupar == 9) relatorio.qrgrGrupo->Enabled = false;
    QString texto;
    const auto soma = [&texto](const QString &parte) { Funcoes::AddStrSep(texto, u";"_s, parte); };
    if (c.Categoria > 0) soma(u"Categoria: "_s + lcCategoria->currentText());
    if (!c.Fornecedor.isEmpty()) soma(u"Fornecedor: "_s + lcFornecedor->currentText());
    if (!c.Vendedor.isEmpty()) soma(Funcoes::Nomenclatura2(u"Vendedor"_s) + u": "_s + lcVendedor->currentText());
    if (c.Consignado >= 0) texto += c.Consignado == 1 ? u", Consignados"_s : u", Não consignados"_s;
    // Both ends count: 1 to 30 June is 29 days apart, so 30 days.
    const int dias = int(c.Inicio.daysTo(c.Fim)) + 1;
    soma(u"Entrega "_s + Funcoes::AmaciaPeriodo(0, false, TDateTime::fromDate(c.Inicio), TDateTime::fromDate(c.Fim)) +
         Funcoes::Concorda(u" (%c dia*s)"_s, u' ', dias));
    relatorio.qrlbDescricao->Caption = texto;
    // The report is a local object, so it lasts only until this function returns.
    RelatoriosDeEstoque::Mostra(relatorio, Preview ? 0 : 1);
}
