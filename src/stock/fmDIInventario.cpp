/*
 * Prints the stock of products at a chosen instant in four forms: a count sheet, a plain
 * inventory, and two segmented ones with up to nine branches or sectors as columns. The dialog
 * gathers its controls into a TCriterios, from which Sql or SqlSegmentado builds the statement and
 * the list of values bound to it by position. One report class serves forms 1 and 2 and another
 * forms 3 and 4; both work out prices and add up sums while the rows are being printed. Statement,
 * price kind, instant and the call to Contagem or Colunas therefore all have to be in place before
 * the report is shown.
 */
#include "stock/fmDIInventario.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The expression behind the Preço column. Sale and purchase prices come straight from the product;
// any other choice gives a constant, so the column exists in every statement. For 1 the purchase
// price only fills the column, since the reports ask PrecoDeCusto for the cost of each product.
QString ivPreco(int Preco)
{
    if (Preco == 3) return u"D.PreçoDeVenda"_s;
    if (Preco == 1 || Preco == 2) return u"D.PreçoDeCompra"_s;
    return DataBase::SrvCur(Currency());
}

// The product filters, each closed by ") AND", then the kinds and the situation.
QString ivFiltros(const fmDIInventario::TCriterios &c, QVariantList &Valores)
{
    // Each optional condition ends in AND and the kinds condition is written in every case, so the
    // clause stays well formed with no filter chosen. The situation comes after the kinds and
    // therefore brings its own AND in front.
    QStringList s;
    if (c.Categoria > 0) s << u"(D.Categoria = %1) AND"_s.arg(c.Categoria);
    if (!c.Fornecedor.isEmpty()) {
        // The value is appended at the moment its placeholder is written, because ivAssocia
        // matches them by position. Another parameter must keep that pairing. toLongLong gives 0
        // if the text is not a number.
        s << u"(D.Fornecedor = :Fornecedor) AND"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor).toLongLong();
    }
    // A negative Consignado means no filter; 1 keeps consigned products and 0 the others.
    if (c.Consignado >= 0) s << u"(D.Consignado = "_s + DataBase::SrvBool(c.Consignado == 1) + u") AND"_s;
    s << u"(D.Tipo IN ("_s + RelatoriosDeEstoque::TiposSql(c.Tipos) + u"))"_s;
    if (c.Situacao > 0) s << u"AND (D.Ativo = "_s + DataBase::SrvBool(c.Situacao == 1) + u')';
    return s.join(u'\n');
}

// Turns the choice in cbQDE into a condition. The empty first entry makes the index equal to the
// combo's number: 5 with alias TT gives "AND (TT.QDE < D.EstoqueMínimo)". Anything outside 1 to 6
// gives an empty text, which the callers skip. The last two need Produtos under the alias D.
QString ivQuantidade(const QString &Alias, int Qde)
{
    static const char *const condicoes[] = {"", "<> 0", "< 0", "= 0", "> 0", "< D.EstoqueMínimo", "> D.EstoqueMáximo"};
    if (Qde < 1 || Qde > 6) return {};
    return u"AND ("_s + Alias + u".QDE "_s + QString::fromUtf8(condicoes[Qde]) + u')';
}

// Grupo leads because the reports open a new group whenever its value changes; unsorted rows would
// split one group into several. The code settles ties between equal descriptions, so the order
// stays the same from one run to the next.
QString ivOrdem(int Ordem)
{
    return u"ORDER BY Grupo, "_s + (Ordem == 1 ? u"D.Código"_s : DataBase::SrvOrderText(u"D.Descrição"_s) + u", D.Código"_s);
}

// The join for a report without grouping. Its condition compares F.Código with a fixed code and
// never mentions the product, so all rows get the same name and fall into one group. Being a LEFT
// JOIN, it keeps the rows even if no such supplier exists.
QString ivGeral() { return u"LEFT JOIN Fornecedores F ON "_s + FuncoesGerais::SrvDelimitedFornecedor(u"0"_s) + u" = F.Código"_s; }

// The text goes in first, since the parameters belong to it. Values are then given by position,
// stopping at the shorter of the two lists.
void ivAssocia(TQuery *Query, const QString &Sql, const QVariantList &Valores)
{
    Query->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < Query->Parameters().Count(); ++i) Query->Parameters().Items(i).Value = Valores.at(i);
}

} // namespace

namespace fmDIInventario {

QString Sql(const TCriterios &c, QVariantList &Valores)
{
    // Emptied first, so that a list used before cannot push the values out of step with the
    // placeholders.
    Valores.clear();
    // Only these two groupings need to know where the stock lies, so only they ask the view for
    // rows by place; the others join its rows to the products as they come.
    const bool porLugar = c.Agrupar == 2 || c.Agrupar == 3;
    QString estoque = FuncoesGerais::ViewEstoque(c.Unidade, c.Setor, 0, c.Momento, false, porLugar ? 0 : 1);
    // By branch (or by sector) a row is a product in that place: the view's rows, one per
    // branch and sector, are added up over the other one.
    if (porLugar) {
        // With Agrupar 2, a product holding 3 in sector 1 and 4 in sector 2 of the same branch
        // becomes one row of 7. Mov is summed too, because the count sheet filters on it.
        const QString lugar = c.Agrupar == 2 ? u"Unidade"_s : u"Setor"_s;
        estoque = u"SELECT Produto, "_s + lugar + u", SUM(QDE) AS QDE, SUM(Mov) AS Mov FROM ("_s + estoque + u") V GROUP BY Produto, "_s +
                  lugar;
    }
    QString grupo = u"F.Nome"_s, juncao = ivGeral();
    // The INNER JOIN leaves out products whose category does not exist. The two cases below read
    // TT.Unidade and TT.Setor, which the subquery offers only for its own grouping.
    if (c.Agrupar == 1) grupo = u"C.Descrição"_s, juncao = u"INNER JOIN Categorias C ON D.Categoria = C.Código"_s;
    else if (c.Agrupar == 2) grupo = u"U.Nome"_s, juncao = u"INNER JOIN Unidades U ON TT.Unidade = U.Código"_s;
    else if (c.Agrupar == 3) grupo = u"S.Descrição"_s, juncao = u"INNER JOIN Setores S ON TT.Setor = S.Código"_s;
    // The report reads these columns by name, among them Grupo, Preço, QDE and UNE, so an alias
    // changed here has to change in its controls too.
    QStringList s{u"SELECT"_s, grupo, u"AS Grupo,"_s,
                  u"D.Código, D.Descrição, D.Tipo, "_s + ivPreco(c.Preco) +
                      u" AS Preço, D.PercentualDeCusto, D.Consignado, D.UNAFator, D.UNE, "_s,
                  // the count sheet reads a zero, the inventory the stock
                  c.Formulario == 1 ? u"0.0 AS QDE"_s : u"TT.QDE"_s,
                  u"FROM (("_s + estoque + u") TT INNER JOIN Produtos D ON TT.Produto = D.Código)"_s, juncao, u"WHERE"_s,
                  ivFiltros(c, Valores)};
    // the count sheet: whatever ever moved, zero stock included, whatever the quantity filter
    if (c.Formulario == 1) s << u"AND (TT.Mov <> 0)"_s;
    else if (const QString q = ivQuantidade(u"TT"_s, c.Qde); !q.isEmpty()) s << q;
    s << ivOrdem(c.Ordem);
    return s.join(u'\n');
}

// Counts the columns filled from the first one on and stops at the first gap: codes 3, 5, 0, 7
// give 2. The bound is tested before the element, so the array is never read past its ninth place.
int ColunasEscolhidas(const TCriterios &c)
{
    int n = 0;
    while (n < 9 && c.Colunas[size_t(n)] > 0) ++n;
    return n;
}

// Works in three levels: one row per product and place, then one per product, then the product's
// own data. With columns for branches 3 and 5, a product with 4 in branch 3 and 6 in branch 7 ends
// with Qde 10, Qde1 4 and Qde2 0. The total thus includes places that have no column.
QString SqlSegmentado(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    const QString d = c.Formulario == 3 ? u"Unidade"_s : u"Setor"_s;
    QStringList interna{u"SELECT Produto, "_s + d + u", SUM(Qde) Qde,"_s};
    // All nine columns are written even when fewer are chosen, because the report reads Qde1 to
    // Qde9 by name. An unchosen one compares the place with 0.
    for (int n = 1; n <= 9; ++n)
        interna << SrvIIf(d + u" = "_s + QString::number(c.Colunas[size_t(n - 1)]), u"SUM(Qde)"_s, u"0"_s) + u" Qde"_s +
                       QString::number(n) + (n < 9 ? u","_s : QString());
    // The place has to be in the GROUP BY, since the columns above test it outside the SUM.
    interna << u"FROM ("_s + FuncoesGerais::ViewEstoque(c.Unidade, c.Setor, 0, c.Momento, false, 0) + u") Z"_s
            << u"GROUP BY Produto, "_s + d;
    QStringList externa{u"SELECT Produto, SUM(Qde) AS Qde,"_s};
    for (int n = 1; n <= 9; ++n) externa << u"SUM(Qde%1) Qde%1"_s.arg(n) + (n < 9 ? u","_s : QString());
    externa << u"FROM ("_s + interna.join(u'\n') + u") X"_s << u"GROUP BY Produto"_s;
    // Only the category makes groups here; any other choice takes the single general group, as the
    // places are already the columns.
    QStringList s{u"SELECT"_s, c.Agrupar == 1 ? u"C.Descrição"_s : u"F.Nome"_s, u"AS Grupo,"_s,
                  u"D.Código, D.Descrição, D.Tipo, "_s + ivPreco(c.Preco) + u" AS Preço, D.PercentualDeCusto, D.Consignado, D.UNE AS UN,"_s,
                  u"T.Qde,"_s};
    for (int n = 1; n <= 9; ++n) s << u"T.Qde%1"_s.arg(n) + (n < 9 ? u","_s : QString());
    s << u"FROM (("_s + externa.join(u'\n') + u") T INNER JOIN Produtos D ON T.Produto = D.Código)"_s
      << (c.Agrupar == 1 ? u"INNER JOIN Categorias C ON D.Categoria = C.Código"_s : ivGeral()) << u"WHERE"_s
      << ivFiltros(c, Valores);
    // The quantity test looks at the product's total over the places read, not at the single
    // columns.
    if (const QString q = ivQuantidade(u"T"_s, c.Qde); !q.isEmpty()) s << q;
    s << ivOrdem(c.Ordem);
    return s.join(u'\n');
}

} // namespace fmDIInventario

// ---------------------------------------------------------------------------------------------
// Forms 1 and 2

T_fmDIInventario_RL::T_fmDIInventario_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace RelatoriosDeEstoque;
    setObjectName(u"fmDIInventario_RL"_s);
    qrRelatorio->ReportTitle = u"Inventário"_s;
    // The columns are laid out from the right edge and the product takes what is left. If the
    // width were 190, Preço would start at 98 and Prc. Total at 164, its 26 ending exactly at the
    // edge.
    const double largura = UsaPapel(QPageSize(QPageSize::A4));
    Shading = true;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    // Produto | Preço | Estoque | UN | Prc. Total
    const double xPreco = largura - 92, xEstoque = largura - 64, xUN = largura - 36, xTotal = largura - 26;

    qrbnCabecalho->Height = 5;
    Rotulo(qrbnCabecalho, u"Produto"_s, 0, 0.5, xPreco);
    Rotulo(qrbnCabecalho, u"Preço"_s, xPreco, 0.5, 26, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"Estoque"_s, xEstoque, 0.5, 26, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"UN"_s, xUN + 1, 0.5, 9);
    auto *cabecalhoTotal = Rotulo(qrbnCabecalho, u"Prc. Total"_s, xTotal, 0.5, 26, Qt::AlignRight);
    // Contagem finds this heading by its name in order to change the caption.
    cabecalhoTotal->setObjectName(u"qrlbPrecoTotal"_s);

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    Valor(qrgrGrupo, u"qrdbGrupo"_s, 0, 1, largura, [campo] { return campo(u"Grupo"_s)->AsString(); })->Font =
        Relatorio::ReportFont(9, true);
    // The group's sums restart with its heading, before calcula adds the first row; the general
    // sums run on.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = {}; };

    qrbnDetalhe->Height = 4.5;
    qrbnDetalhe->Font = Relatorio::ReportFont(7);
    Valor(qrbnDetalhe, u"qrexProduto"_s, 0, 0, xPreco - 1, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    Valor(qrbnDetalhe, u"qrexPreco"_s, xPreco, 0, 26, [this] { return preco_; }, u",0.0000;(,0.0000);-"_s, Qt::AlignRight);
    auto *estoque = Valor(qrbnDetalhe, u"qrexEstoque"_s, xEstoque, 0, 26, [campo] { return campo(u"QDE"_s)->AsFloat(); }, {},
                          Qt::AlignRight);
    // The number format depends on the unit of each row, so the text is made at print time instead
    // of by a fixed format. On the count sheet it is blanked, or the constant zero from the
    // statement would be printed where the count is written.
    estoque->OnPrint = [this, campo](TQRPrintable *, QString &v) {
        v = contagem_ ? QString() : Funcoes::FormatFloat(FuncoesGerais::DF_UN(campo(u"UNE"_s)->AsString()), campo(u"QDE"_s)->AsFloat());
    };
    auto *regua = qrbnDetalhe->Add<TQRShape>(u"qrshContagem"_s);
    regua->Left = xEstoque + 2, regua->Top = 4.2, regua->Width = 24, regua->Height = 0.3;
    regua->Enabled = false;
    Valor(qrbnDetalhe, u"qrdbUNE"_s, xUN + 1, 0, 9, [campo] { return campo(u"UNE"_s)->AsString(); });
    auto *total = Valor(qrbnDetalhe, u"qrexPrecoTotal"_s, xTotal, 0, 26, [this] { return total_; }, u",0.00"_s, Qt::AlignRight);
    // The list Contagem goes through to hide what a count sheet must not show. The footers below
    // add their own sums to it, so a new quantity or total belongs here as well.
    quantidades_ = {estoque, total, regua};
    // The handler already on the band is kept and called first, since assigning a new one would
    // otherwise drop it.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, estoque, total](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        // Has to come before the row's controls are read, because price and total print what it
        // leaves in preco_ and total_. It also adds to the sums, so it may run only once per row.
        calcula();
        if (!contagem_) T_RL::HighlightNegatives({estoque, total});
    };

    // Builds a footer for either set of sums. The inner functions copy the pointer to the sums
    // rather than their values, so they read what has been added up when the band prints. They
    // must not capture the constructor's locals by reference, as they outlive it.
    const auto rodape = [&](TQRBand *banda, const QString &prefixo, TSomas *somas, std::function<QString()> titulo) {
        banda->Height = 5;
        banda->Font = Relatorio::ReportFont(7, true);
        Valor(banda, prefixo + u"Titulo"_s, 0, 0.5, xPreco - 30, std::move(titulo));
        Valor(banda, prefixo + u"Itens"_s, xPreco - 30, 0.5, 29, [somas] { return RelatoriosDeEstoque::Itens(somas->Itens); }, {},
              Qt::AlignRight);
        auto *qde = Valor(banda, prefixo + u"Qde"_s, xEstoque, 0.5, 26, [somas] { return somas->Qde; }, u",0.000"_s, Qt::AlignRight);
        auto *valor = Valor(banda, prefixo + u"Total"_s, xTotal, 0.5, 26, [somas] { return somas->Total; }, u",0.00"_s, Qt::AlignRight);
        quantidades_ << qde << valor;
        banda->BeforePrint = [qde, valor](TQRBand *, bool &) { T_RL::HighlightNegatives({qde, valor}); };
    };
    rodape(qrbnGrupoRodape, u"qrexGrupo"_s, &grupo_,
           [campo] { return u"Total de "_s + campo(u"Grupo"_s)->AsString().trimmed() + u":"_s; });
    rodape(qrbnSumario, u"qrexGeral"_s, &geral_, [] { return u"Total Geral:"_s; });
}

void T_fmDIInventario_RL::SetSql(const QString &Sql, const QVariantList &Valores) { ivAssocia(qeRelatorio, Sql, Valores); }

// Turns the inventory into a count sheet. Of the quantities only the stock, which then prints
// blank, and the line to write on stay enabled; the footers lose their sums, and the last heading
// becomes a place for remarks. The price column is not touched.
void T_fmDIInventario_RL::Contagem()
{
    contagem_ = true;
    for (TQRPrintable *c : quantidades_) c->Enabled = c->objectName() == u"qrshContagem" || c->objectName() == u"qrexEstoque";
    for (TQRPrintable *c : qrbnCabecalho->Controls())
        if (c->objectName() == u"qrlbPrecoTotal") static_cast<TQRLabel *>(c)->Caption = u"Obs"_s;
}

void T_fmDIInventario_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Cleared at the start of each run, so that printing the same object again does not add to the
    // sums of the run before.
    grupo_ = geral_ = {};
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Prices one row and adds it to the group and general sums. For the cost it asks PrecoDeCusto for
// each product as of Momento; otherwise it takes the price from the statement. Preco and Momento
// must be set by then.
void T_fmDIInventario_RL::calcula()
{
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    preco_ = Preco == 1 ? FuncoesGerais::PrecoDeCusto(campo(u"Código"_s)->AsInteger(), 0, Momento).toDouble()
                        : campo(u"Preço"_s)->AsFloat();
    const double qde = campo(u"QDE"_s)->AsFloat();
    // Each line is rounded before it is summed, so the footer equals the sum of the printed lines.
    // At a price of 0.333, three lines of 4 units print 1.33 each and total 3.99, where unrounded
    // values would give 4.00.
    total_ = contagem_ ? 0 : Funcoes::Rounded(true, 2, Currency::fromDouble(preco_ * qde)).toDouble();
    for (TSomas *s : {&grupo_, &geral_}) {
        ++s->Itens;
        s->Qde += qde;
        s->Total += total_;
    }
}

// ---------------------------------------------------------------------------------------------
// Forms 3 and 4

namespace {
// Left edges of the columns. Place column n, counted from 0, starts at 128 + 14n and is 13 wide,
// so the ninth runs from 240 to 253.
constexpr double isProduto = 0, isPreco = 62, isTotal = 80, isUN = 98, isValor = 106, isColunas = 128, isColuna = 14;
}

T_fmDIInventario_Segmentado_RL::T_fmDIInventario_Segmentado_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace RelatoriosDeEstoque;
    setObjectName(u"fmDIInventario_Segmentado_RL"_s);
    qrRelatorio->ReportTitle = u"Inventário segmentado"_s;
    // Letter paper laid on its side, to hold nine place columns. ExactMatch stops Qt from swapping
    // the size for a standard one that is merely close or turned upright.
    const double largura =
        UsaPapel(QPageSize(QSizeF(279.4, 215.9), QPageSize::Millimeter, u"Carta"_s, QPageSize::ExactMatch));
    Shading = true;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    // The three sections are for positive, negative and zero; the dash keeps the many empty places
    // quiet beside real quantities.
    const QString qdes = u",0;-,0;-"_s, valores = u",0.00;-,0.00;-"_s;

    qrbnCabecalho->Height = 5;
    Rotulo(qrbnCabecalho, u"Produto"_s, isProduto, 0.5, isPreco);
    Rotulo(qrbnCabecalho, u"Prc. custo"_s, isPreco, 0.5, 17, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"Total"_s, isTotal, 0.5, 17, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"UN"_s, isUN + 1, 0.5, 7);
    Rotulo(qrbnCabecalho, u"Est. Total"_s, isValor, 0.5, 21, Qt::AlignRight);
    for (int n = 0; n < 9; ++n) {
        // The headings are blank until Colunas fills them. Their names end in Qde and the column
        // number, like those of the rows and footers, and Colunas relies on that ending.
        lbQde[size_t(n)] = Rotulo(qrbnCabecalho, QString(), isColunas + n * isColuna, 0.5, isColuna - 1, Qt::AlignRight);
        lbQde[size_t(n)]->setObjectName(u"lbQde%1"_s.arg(n + 1));
    }

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    Valor(qrgrGrupo, u"qrdbGrupo"_s, 0, 1, largura, [campo] { return campo(u"Grupo"_s)->AsString(); })->Font =
        Relatorio::ReportFont(9, true);
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = {}; };

    qrbnDetalhe->Height = 4.5;
    qrbnDetalhe->Font = Relatorio::ReportFont(7);
    Valor(qrbnDetalhe, u"qrexProduto"_s, isProduto, 0, isPreco - 1, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    Valor(qrbnDetalhe, u"qrexPreco"_s, isPreco, 0, 17, [this] { return preco_; }, valores, Qt::AlignRight);
    QList<TQRPrintable *> vermelhos;
    vermelhos << Valor(qrbnDetalhe, u"qrdbQde"_s, isTotal, 0, 17, [campo] { return campo(u"Qde"_s)->AsFloat(); }, qdes, Qt::AlignRight);
    Valor(qrbnDetalhe, u"qrdbUN"_s, isUN + 1, 0, 7, [campo] { return campo(u"UN"_s)->AsString(); });
    vermelhos << Valor(qrbnDetalhe, u"qrexQde_Valor"_s, isValor, 0, 21, [this] { return valor_; }, valores, Qt::AlignRight);
    for (int n = 0; n < 9; ++n) {
        const QString nome = u"Qde%1"_s.arg(n + 1);
        vermelhos << Valor(qrbnDetalhe, u"qrdb"_s + nome, isColunas + n * isColuna, 0, isColuna - 1,
                           [campo, nome] { return campo(nome)->AsFloat(); }, qdes, Qt::AlignRight);
    }
    auto zebra = qrbnDetalhe->BeforePrint;
    // Does for the segmented rows what calcula does for the plain ones: price, value and sums
    // first, then the red marking. The controls print preco_ and valor_, so both must be set here,
    // before the band is printed.
    qrbnDetalhe->BeforePrint = [this, zebra, vermelhos, campo](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        const qint32 produto = campo(u"Código"_s)->AsInteger();
        if (Preco == 1) {
            preco_ = FuncoesGerais::PrecoDeCusto(produto, 0, Momento).toDouble();
        } else {
            // the segmented forms value at the purchase price whatever else was chosen
            FuncoesInfo::TInfoProduto info;
            FuncoesInfo::GetInfoProduto(produto, info);
            preco_ = info.PrecoDeCompra.toDouble();
        }
        const double qde = campo(u"Qde"_s)->AsFloat();
        // The value is not rounded here as it is in calcula, so the footers add up the exact
        // products.
        valor_ = qde * preco_;
        for (TSomas *s : {&grupo_, &geral_}) {
            ++s->Itens;
            s->Qde += qde;
            s->Valor += valor_;
            // The arrays count from 0 and the fields from 1. Unchosen columns can be read as well,
            // since the statement delivers all nine.
            for (int n = 0; n < 9; ++n) s->Colunas[size_t(n)] += campo(u"Qde%1"_s.arg(n + 1))->AsFloat();
        }
        T_RL::HighlightNegatives(vermelhos);
    };

    const auto rodape = [&](TQRBand *banda, const QString &prefixo, TSomas *somas, std::function<QString()> titulo) {
        banda->Height = 5;
        banda->Font = Relatorio::ReportFont(7, true);
        Valor(banda, prefixo + u"Titulo"_s, 0, 0.5, isPreco - 22, std::move(titulo));
        Valor(banda, prefixo + u"Itens"_s, isPreco - 22, 0.5, 21, [somas] { return RelatoriosDeEstoque::Itens(somas->Itens); }, {},
              Qt::AlignRight);
        QList<TQRPrintable *> somados;
        // Collected so that the footer marks each negative sum, the nine columns included. The
        // list is copied into the handler because it is local to this function.
        somados << Valor(banda, prefixo + u"Qde"_s, isTotal, 0.5, 17, [somas] { return somas->Qde; }, qdes, Qt::AlignRight);
        somados << Valor(banda, prefixo + u"Valor"_s, isValor, 0.5, 21, [somas] { return somas->Valor; }, qdes, Qt::AlignRight);
        for (int n = 0; n < 9; ++n)
            somados << Valor(banda, prefixo + u"Qde%1"_s.arg(n + 1), isColunas + n * isColuna, 0.5, isColuna - 1,
                             [somas, n] { return somas->Colunas[size_t(n)]; }, qdes, Qt::AlignRight);
        banda->BeforePrint = [somados](TQRBand *, bool &) { T_RL::HighlightNegatives(somados); };
    };
    rodape(qrbnGrupoRodape, u"qrexGrupo"_s, &grupo_,
           [campo] { return u"Total de "_s + campo(u"Grupo"_s)->AsString().trimmed() + u":"_s; });
    rodape(qrbnSumario, u"qrexGeral"_s, &geral_, [] { return u"Total Geral:"_s; });
}

void T_fmDIInventario_Segmentado_RL::SetSql(const QString &Sql, const QVariantList &Valores) { ivAssocia(qeRelatorio, Sql, Valores); }

void T_fmDIInventario_Segmentado_RL::Colunas(const QStringList &Titulos)
{
    // The number of titles decides what is left. QString() stands in for titles past the end, so
    // the surplus headings are blank before they are disabled. With four columns the last one ends
    // at 183, which still fits an upright Letter page of 215.9.
    const int n = int(Titulos.size());
    for (int i = 0; i < 9; ++i) lbQde[size_t(i)]->Caption = Titulos.value(i);
    // columns past the chosen ones go away: heads, rows and sums
    for (TQRBand *banda : {qrbnCabecalho, qrbnDetalhe, qrbnGrupoRodape, qrbnSumario})
        for (TQRPrintable *c : banda->Controls()) {
            const QString nome = c->objectName();
            for (int i = n; i < 9; ++i) {
                // With three titles the endings Qde4 to Qde9 are switched off, such as lbQde4,
                // qrdbQde4 and qrexGrupoQde4. The totals, whose names end in Qde without a number,
                // stay.
                const QString sufixo = u"Qde%1"_s.arg(i + 1);
                if (nome.endsWith(sufixo) && !nome.endsWith(u"_Valor"_s)) c->Enabled = false;
            }
        }
    // with few columns the page stands upright
    if (n + 1 <= 5) UsaPapel(QPageSize(QPageSize::Letter));
}

void T_fmDIInventario_Segmentado_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    grupo_ = geral_ = {};
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------
// The dialog

T_fmDIInventario::T_fmDIInventario(QWidget *parent) : T_fmDIFiltrosDeEstoque(parent, u"fmDIInventario"_s, u"Inventário"_s)
{
    using namespace ControlesLigados;
    using RelatoriosDeEstoque::Combo;
    // The column choices are fields of the same record as the filters, and must exist before the
    // lookups further down are bound to them and their OnChange is set.
    for (int n = 1; n <= 9; ++n)
        for (const QString &nome : {u"Unidade%1"_s.arg(n), u"Setor%1"_s.arg(n)}) {
            tbListagem->AddFieldDef(nome, TFieldType::Smallint);
            tbListagem->AddField(nome, TFieldType::Smallint, fkData);
        }
    // This handler reads the shared filters through LeFiltros as well as the choices added here.
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };

    pgPaginas = new QTabWidget(pnCampos);
    pgPaginas->setObjectName(u"pgPaginas"_s);
    // The pages have no parent yet; addTab hands them over to the tab widget, which then owns
    // them.
    auto *campos = new QWidget;
    auto *unidades = new QWidget;
    auto *setores = new QWidget;
    auto *mais = new QWidget;
    QWidget *p = campos;
    // The numbers paired with the texts are both what the settings store and what the statement
    // builders test. Texts may change freely; numbers may not.
    cbFormulario = Combo(p, "cbFormulario", {{1, u"Contagem"_s}, {2, u"Inventário"_s}, {3, u"Inventário segmentado por unidade"_s},
                                             {4, u"Inventário segmentado por setor"_s}});
    dpDataFinal = new QDateEdit(p);
    dpDataFinal->setObjectName(u"dpDataFinal"_s);
    dpDataFinal->setDisplayFormat(u"dd/MM/yyyy"_s);
    dpHoraFinal = new QTimeEdit(p);
    dpHoraFinal->setObjectName(u"dpHoraFinal"_s);
    dpHoraFinal->setDisplayFormat(u"HH:mm:ss"_s);
    cbAgrupar = Combo(p, "cbAgrupar", {{0, u"(Nenhum)"_s}, {1, u"Categoria"_s}, {2, u"Unidade"_s}, {3, u"Setor"_s}});
    cbOrdem = Combo(p, "cbOrdem", {{1, u"Código"_s}, {2, u"Descrição"_s}});
    cbSituacao = Combo(p, "cbSituacao", {{0, u"(Todas)"_s}, {1, u"Ativos"_s}, {2, u"Inativos"_s}});
    cbQDE = Combo(p, "cbQDE", {{0, u"(Todas)"_s}, {1, u"Diferente de Zero"_s}, {2, u"Negativo"_s}, {3, u"Zero"_s}, {4, u"Positivo"_s},
                               {5, u"Abaixo do Mínimo"_s}, {6, u"Acima do Máximo"_s}});
    cbPreco = Combo(p, "cbPreco", {{0, u"(Nenhum)"_s}, {1, u"Custo"_s}, {2, u"Compra"_s}, {3, u"Venda"_s}});
    // These controls are moved from the panel to the first page, to share its form layout.
    // chConsignado moves once more, to the last page.
    for (QWidget *w : std::initializer_list<QWidget *>{lcUnidade, lcSetor, lcCategoria, lcFornecedor, chConsignado}) w->setParent(campos);
    // the main supplier of the product, as the statement filters by it
    qeFornecedores_->SetSQL(u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos P WHERE "
                            "P.Fornecedor = F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));

    auto *formulario = new QFormLayout(campos);
    formulario->addRow(u"&Relatório:"_s, cbFormulario);
    auto *em = new QHBoxLayout;
    em->addWidget(dpDataFinal);
    em->addWidget(dpHoraFinal);
    formulario->addRow(FuncoesForm::Rotulo(u"&Em:"_s, dpDataFinal), em);
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(u"&Agrupamento:"_s, cbAgrupar);
    formulario->addRow(u"&Ordenar por:"_s, cbOrdem);
    formulario->addRow(u"&Preço:"_s, cbPreco);
    formulario->addRow(FuncoesForm::Rotulo(u"Quantidade:"_s, cbQDE), cbQDE);

    auto *formUnidades = new QFormLayout(unidades);
    auto *formSetores = new QFormLayout(setores);
    for (int n = 1; n <= 9; ++n) {
        // The byte arrays are named so that constData stays valid during the calls below.
        const QByteArray u = "lcUnidade" + QByteArray::number(n), s = "lcSetor" + QByteArray::number(n);
        lcUnidades[size_t(n - 1)] = Consulta(unidades, u.constData(), dsDados, u"Unidade%1"_s.arg(n), qeUnidades_, u"Nome"_s, u"(Nenhum)"_s);
        lcSetores[size_t(n - 1)] = Consulta(setores, s.constData(), dsDados, u"Setor%1"_s.arg(n), qeSetores_, u"Descrição"_s, u"(Nenhum)"_s);
        formUnidades->addRow(u"Unidade &%1:"_s.arg(n), lcUnidades[size_t(n - 1)]);
        formSetores->addRow(u"Setor &%1:"_s.arg(n), lcSetores[size_t(n - 1)]);
        // a column cleared or changed clears the ones after it
        for (const QString &prefixo : {u"Unidade"_s, u"Setor"_s}) {
            TField *f = tbListagem->FieldByName(prefixo + QString::number(n));
            // Clears just the next column, whose own OnChange carries the clearing on: a change in
            // Unidade2 empties Unidade3 and then those after it. An empty neighbour ends the
            // chain. prefixo and n are captured by value because the loop variables are gone when
            // this runs.
            f->OnChange = [this, prefixo, n](TField *) {
                if (n < 9) {
                    TField *seguinte = tbListagem->FieldByName(prefixo + QString::number(n + 1));
                    if (!seguinte->IsNull()) seguinte->Clear();
                }
                regras();
            };
        }
    }
    clTipos->setParent(mais);
    auto *formMais = new QFormLayout(mais);
    formMais->addRow(FuncoesForm::Rotulo(u"&Tipos:"_s, clTipos), clTipos);
    formMais->addRow(u"&Situação:"_s, cbSituacao);
    formMais->addRow(QString(), chConsignado);
    chConsignado->setParent(mais);
    pgPaginas->addTab(campos, u"Campos"_s);
    pgPaginas->addTab(unidades, u"Unidades"_s);
    pgPaginas->addTab(setores, u"Setores"_s);
    pgPaginas->addTab(mais, u"Mais filtros"_s);
    // The old layout has to be deleted before the panel can take the one that holds the tabs.
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addWidget(pgPaginas);
    // Connected last, because regras touches the tabs and all eighteen lookups, which have to
    // exist by then.
    connect(cbFormulario, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

void T_fmDIInventario::FormShow()
{
    T_fmDIFiltrosDeEstoque::FormShow();
    // Repeated after the base method, when the record's values can be read to decide which columns
    // are open.
    regras();
}

// Matches tabs and controls to the chosen form. It runs on showing, on a change of form and on a
// change of any column, so it must give the same result however often it is called.
void T_fmDIInventario::regras()
{
    const int formulario = cbFormulario->currentData().toInt();
    // Tab indexes follow the order of the addTab calls: 1 is Unidades and 2 is Setores. The
    // visibility is set even while the dataset is closed.
    pgPaginas->setTabVisible(1, formulario == 3);
    pgPaginas->setTabVisible(2, formulario == 4);
    cbQDE->setEnabled(formulario >= 2);
    if (!tbListagem->Active()) return;
    for (int n = 0; n < 9; ++n) {
        // n counts from 0 and the fields from 1, so field n is the column before lookup n: for n =
        // 2, the third lookup, Unidade2 is tested. Opening a column only after the one before it
        // is filled keeps gaps out, which ColunasEscolhidas depends on.
        const bool anteriorU = n == 0 || tbListagem->FieldByName(u"Unidade%1"_s.arg(n))->AsInteger() > 0;
        const bool anteriorS = n == 0 || tbListagem->FieldByName(u"Setor%1"_s.arg(n))->AsInteger() > 0;
        lcUnidades[size_t(n)]->setEnabled(formulario == 3 && anteriorU);
        lcSetores[size_t(n)]->setEnabled(formulario == 4 && anteriorS);
    }
}

void T_fmDIInventario::novosParametros()
{
    using RelatoriosDeEstoque::Escolhe;
    LeFiltros();
    RelatoriosDeEstoque::Escolhe(cbFormulario, ReadFormConfig(u"cbFormulario"_s, 2));
    // The instant is not taken from the settings: a new record starts at the end of the current
    // day.
    dpDataFinal->setDate(QDate::currentDate());
    dpHoraFinal->setTime(QTime(23, 59, 59, 997));
    Escolhe(cbAgrupar, ReadFormConfig(u"cbAgrupar"_s, 0));
    Escolhe(cbOrdem, ReadFormConfig(u"cbOrdem"_s, 2));
    Escolhe(cbSituacao, ReadFormConfig(u"cbSituacao"_s, 0));
    Escolhe(cbQDE, ReadFormConfig(u"cbQDE"_s, 0));
    Escolhe(cbPreco, ReadFormConfig(u"cbPreco"_s, 1));
    // The ascending order matters. Setting a column clears the one after it, so loading Unidade3
    // before Unidade2 would lose Unidade3 again.
    for (int n = 1; n <= 9; ++n)
        for (const QString &nome : {u"Unidade%1"_s.arg(n), u"Setor%1"_s.arg(n)})
            if (const int valor = ReadFormConfig(u"lc"_s + nome, 0); valor > 0) tbListagem->FieldByName(nome)->SetAsInteger(valor);
}

void T_fmDIInventario::tbListagemBeforePost(TDataSet *d)
{
    T_fmDIFiltrosDeEstoque::tbListagemBeforePost(d);
    WriteFormConfig(u"cbFormulario"_s, cbFormulario->currentData().toInt());
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"cbOrdem"_s, cbOrdem->currentData().toInt());
    WriteFormConfig(u"cbSituacao"_s, cbSituacao->currentData().toInt());
    WriteFormConfig(u"cbQDE"_s, cbQDE->currentData().toInt());
    // "(Nenhum)" is a choice of this run only
    if (cbPreco->currentData().toInt() > 0) WriteFormConfig(u"cbPreco"_s, cbPreco->currentData().toInt());
    // An empty column is stored as 0, which novosParametros takes as nothing to load.
    for (int n = 1; n <= 9; ++n)
        for (const QString &nome : {u"Unidade%1"_s.arg(n), u"Setor%1"_s.arg(n)})
            WriteFormConfig(u"lc"_s + nome, d->FieldByName(nome)->AsInteger());
}

fmDIInventario::TCriterios T_fmDIInventario::Criterios() const
{
    fmDIInventario::TCriterios c;
    c.Formulario = cbFormulario->currentData().toInt();
    // Date and time are joined into the single instant used for both the stock and the cost.
    c.Momento = DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataFinal->date()), TDateTime::fromTime(dpHoraFinal->time()));
    c.Unidade = Unidade();
    c.Setor = Setor();
    c.Categoria = Categoria();
    c.Fornecedor = Fornecedor();
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.Ordem = cbOrdem->currentData().toInt();
    c.Tipos = TiposMarcados();
    c.Situacao = cbSituacao->currentData().toInt();
    // The count sheet carries no quantity filter, matching the disabled combo, so a choice left
    // over from another form does not reach the description text either.
    c.Qde = c.Formulario >= 2 ? cbQDE->currentData().toInt() : 0;
    c.Preco = cbPreco->currentData().toInt();
    c.Consignado = Consignado();
    // The columns are read from the page of the chosen form only; an empty field becomes 0 and
    // ends the count in ColunasEscolhidas. Forms 1 and 2 leave the array as it was created.
    const QString prefixo = c.Formulario == 3 ? u"Unidade"_s : u"Setor"_s;
    if (c.Formulario >= 3)
        for (int n = 0; n < 9; ++n) c.Colunas[size_t(n)] = qint16(tbListagem->FieldByName(prefixo + QString::number(n + 1))->AsInteger());
    return c;
}

void T_fmDIInventario::buOKClick()
{
    // the kinds list is on a page of its own: shown before the refusal puts the focus there
    if (TiposMarcados().isEmpty()) pgPaginas->setCurrentIndex(3);
    ExigeTipos();
    const int formulario = cbFormulario->currentData().toInt();
    // Testing the first column is enough, since the others open only after it. Without it a
    // segmented report would have totals but no places.
    if (formulario >= 3 && tbListagem->FieldByName(formulario == 3 ? u"Unidade1"_s : u"Setor1"_s)->AsInteger() <= 0) {
        // The page is brought forward before the focus is set, because a control on a hidden page
        // cannot show it; the message comes last.
        pgPaginas->setCurrentIndex(formulario == 3 ? 1 : 2);
        (formulario == 3 ? lcUnidades[0] : lcSetores[0])->setFocus();
        Funcoes::MyExcept_Please(formulario == 3 ? u"escolha ao menos a \"Unidade 1\" das colunas."_s
                                                 : u"escolha ao menos o \"Setor 1\" das colunas."_s);
    }
    T_fmDIFiltrosDeEstoque::buOKClick();
    const fmDIInventario::TCriterios c = Criterios();
    QString texto;
    if (c.Formulario >= 3) texto = u"Segmentado por "_s + (c.Formulario == 3 ? u"Unidade"_s : u"Setor"_s);
    // The filter text may begin with its own comma, in which case no semicolon is put between it
    // and the segment title.
    if (const QString filtros = TextoDosFiltros(); !filtros.isEmpty())
        texto += (texto.isEmpty() || filtros.startsWith(u',') ? QString() : u";"_s) + filtros;
    if (c.Qde > 0) texto += u", "_s + cbQDE->currentText();
    if (c.Preco > 0) Funcoes::AddStrSep(texto, u";"_s, u"Preço de "_s + cbPreco->currentText());
    Funcoes::AddStrSep(texto, u";"_s, u"Saldo "_s + Funcoes::AmaciaPeriodo(1, false, c.Momento, c.Momento));
    QVariantList valores;
    if (c.Formulario <= 2) {
        T_fmDIInventario_RL relatorio;
        // SetSql takes the list by reference, so it sees the values Sql has filled in, whichever
        // argument is evaluated first.
        relatorio.SetSql(fmDIInventario::Sql(c, valores), valores);
        relatorio.Preco = c.Preco;
        relatorio.Momento = c.Momento;
        if (c.Formulario == 1) relatorio.Contagem();
        relatorio.qrlbDescricao->Caption = texto;
        RelatoriosDeEstoque::Mostra(relatorio, Preview ? 0 : 1);
        return;
    }
    T_fmDIInventario_Segmentado_RL relatorio;
    relatorio.SetSql(fmDIInventario::SqlSegmentado(c, valores), valores);
    relatorio.Preco = c.Preco;
    relatorio.Momento = c.Momento;
    QStringList titulos;
    // Titles follow the column order, so the first belongs to Qde1, and they stop at the first
    // unchosen column. The short names fit the narrow headings.
    for (int n = 0; n < fmDIInventario::ColunasEscolhidas(c); ++n) {
        if (c.Formulario == 3) {
            FuncoesInfo::TInfoUnidade u;
            FuncoesInfo::GetInfoUnidade(c.Colunas[size_t(n)], u);
            titulos << u.Sigla;
        } else {
            FuncoesInfo::TInfoSetor s;
            FuncoesInfo::GetInfoSetor(c.Colunas[size_t(n)], s);
            titulos << s.Sigla;
        }
    }
    // Needed even when all nine are chosen, since the headings have no text before this call.
    relatorio.Colunas(titulos);
    relatorio.qrlbDescricao->Caption = texto;
    RelatoriosDeEstoque::Mostra(relatorio, Preview ? 0 : 1);
}
