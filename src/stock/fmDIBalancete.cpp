/*
 * Prints a stock balance per product over a period: opening quantity, receipts and issues by kind,
 * and closing quantity, with group and grand totals. Sql stacks the movement sums of
 * SqlDosMovimentos on the stock held before the period and adds the two up per product.
 * T_fmDIBalancete_RL lays out the bands and accumulates the totals while the lines print.
 * T_fmDIBalancete collects the filters into TCriterios, and its buOKClick hands the SQL and its
 * values to the report together, since values are matched to parameters by position.
 */
#include "stock/fmDIBalancete.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtWidgets/QCheckBox>
#include <algorithm>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The quantity columns, in print order, with their heads.
const struct {
    // The field name also forms the names of the printed items. Opening stock must stay first and
    // closing stock last, because the layout picks those two by position for marking negatives.
    const char *campo, *titulo;
} blColunas[] = {{"EstoqueInicial", "Inicial"}, {"CM", "Compras"},   {"EN", "Entradas"},  {"TRE", "Transf. +"},
                 {"AJE", "Ajustes +"},          {"VN", "Vendas"},    {"SD", "Saídas"},    {"TRS", "Transf. -"},
                 {"AJS", "Ajustes -"},          {"EstoqueFinal", "Final"}};

} // namespace

namespace fmDIBalancete {

// Gives one row per product, with each order line added to the column its sign and entry type
// select. Within a sign the conditions do not overlap, and EN and SD take the types not named by
// the others. Quantities are summed without the sign; Sql subtracts the outgoing columns later.
QString SqlDosMovimentos(const TCriterios &c)
{
    using namespace DataBase;
    // Builds one conditional sum: a line that meets the condition adds QDE times Fator, so 2 with
    // a Fator of 12 adds 24, and any other adds 0. The last column leaves out the comma, as FROM
    // follows it.
    const auto soma = [](const QString &condicao, const char *coluna, bool ultima = false) {
        return u"SUM("_s + SrvIIf(condicao, u"R.QDE * R.Fator"_s, u"0"_s) + u") "_s + QString::fromLatin1(coluna) +
               (ultima ? QString() : u","_s);
    };
    // This is the first half of a UNION ALL, so its names and column order hold for both halves;
    // the opening stock is a constant 0 here and comes from the other half.
    QStringList s{u"SELECT"_s, u"R.Produto,"_s, u"0 AS EstoqueInicial,"_s,
                  soma(u"(P.Natureza = +1) AND (L.Tipo = 201)"_s, "CM"),
                  soma(u"(P.Natureza = +1) AND (L.Tipo = 210)"_s, "TRE"),
                  soma(u"(P.Natureza = +1) AND (L.Tipo = 215)"_s, "AJE"),
                  soma(u"(P.Natureza = +1) AND (L.Tipo NOT IN (201, 210, 215))"_s, "EN"),
                  soma(u"(P.Natureza = -1) AND (L.Tipo BETWEEN 16 AND 64)"_s, "VN"),
                  soma(u"(P.Natureza = -1) AND (L.Tipo = 210)"_s, "TRS"),
                  soma(u"(P.Natureza = -1) AND (L.Tipo = 215)"_s, "AJS"),
                  soma(u"(P.Natureza = -1) AND (L.Tipo NOT BETWEEN 16 AND 64) AND (L.Tipo NOT IN (215, 210))"_s, "SD", true),
                  u"FROM (Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código) INNER JOIN Lançamentos L ON "
                  "P.Lançamento = L.Código"_s,
                  u"WHERE (P.DataDaEntrega BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u") AND "_s};
    // Zero means no filter. Each optional condition ends in AND, and the test on Natureza that is
    // always added closes the chain.
    if (c.Setor > 0) s << u"(R.Setor = %1) AND "_s.arg(c.Setor);
    if (c.Unidade > 0) s << u"(P.Unidade = %1) AND "_s.arg(c.Unidade);
    s << u"(P.Natureza <> 0) "_s << u"GROUP BY R.Produto"_s;
    return s.join(u'\n');
}

// Returns the text and fills Valores with what its parameters need; the list is emptied first, so
// a reused one carries nothing over.
QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    // the stock before the period: what was delivered strictly before its first instant
    const QString inicial = QStringList{u"SELECT Produto, SUM(QDE) AS QDE, 0, 0, 0, 0, 0, 0, 0, 0"_s,
                                        u"FROM ("_s + FuncoesGerais::ViewEstoque(c.Unidade, c.Setor, 0, c.Inicio, true, 1) +
                                            u") ES"_s,
                                        u"GROUP BY Produto"_s}
                                .join(u'\n');
    // The same expression goes into the SELECT and the GROUP BY. With Agrupar other than 1, the
    // supplier join compares against one fixed code instead of the product's own, so all products
    // share one group; being a LEFT JOIN, it keeps them even when no such supplier exists.
    const QString grupo = c.Agrupar == 1 ? u"O.Descrição"_s : u"O.Nome"_s;
    // The closing stock is worked out in an outer SELECT because the sums cannot be used by alias
    // in the list that defines them. An opening 10 with 5 bought and 8 sold closes at 7.
    QStringList s{u"SELECT B.*, (B.EstoqueInicial + B.CM + B.EN + B.TRE + B.AJE - (B.VN + B.SD + B.TRS + B.AJS)) AS "
                  "EstoqueFinal"_s,
                  u"FROM ("_s,
                  u"SELECT"_s,
                  grupo,
                  u"AS Grupo,"_s,
                  u"D.Código, D.Descrição, D.UNE, D.PreçoDeCompra, SUM(M.EstoqueInicial) EstoqueInicial, SUM(M.CM) CM, "
                  "SUM(M.EN) EN, SUM(M.TRE) TRE, SUM(M.AJE) AJE, SUM(M.VN) VN, SUM(M.SD) SD, SUM(M.TRS) TRS, SUM(M.AJS) AJS"_s,
                  u"FROM (("_s + SqlDosMovimentos(c) + u"\nUNION ALL\n"_s + inicial +
                      u") M INNER JOIN Produtos D ON M.Produto = D.Código)"_s,
                  c.Agrupar == 1 ? u"INNER JOIN Categorias O ON D.Categoria = O.Código"_s
                                 : u"LEFT JOIN Fornecedores O ON "_s + FuncoesGerais::SrvDelimitedFornecedor(u"0"_s) +
                                       u" = O.Código"_s,
                  // a transfer in and out of one amount cancels in a sum, not in its absolute values
                  u"WHERE ((ABS(M.EstoqueInicial) + ABS(M.CM) + ABS(M.EN) + ABS(M.TRE) + ABS(M.AJE) + ABS(M.VN) + "
                  "ABS(M.SD) + ABS(M.TRS) + ABS(M.AJS)) <> 0)"_s,
                  u"AND (D.Tipo IN ("_s + RelatoriosDeEstoque::TiposSql(c.Tipos) + u"))"_s};
    if (c.Categoria > 0) s << u"AND (D.Categoria = %1)"_s.arg(c.Categoria);
    if (!c.Fornecedor.isEmpty()) {
        // A subquery rather than a join: a product with several lines for the supplier would
        // otherwise have its quantities counted once for each.
        s << u"AND (D.Código IN (SELECT Produto FROM Produtos_Fornecedores WHERE Fornecedor = :Fornecedor))"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor).toLongLong();
    }
    // A negative Consignado means no filter; 1 asks for consigned products and 0 for the others.
    if (c.Consignado >= 0) s << u"AND (D.Consignado = "_s + SrvBool(c.Consignado == 1) + u')';
    s << u"GROUP BY"_s << grupo << u", D.Código, D.Descrição, D.UNE, D.PreçoDeCompra) B"_s;
    // Grupo must lead the order, because the report starts a new group whenever its value changes.
    // The code after the description settles the order of equal descriptions.
    s << u"ORDER BY B.Grupo, "_s + (c.Ordem == 1 ? u"B.Código"_s : SrvOrderText(u"B.Descrição"_s) + u", B.Código"_s);
    return s.join(u'\n');
}

} // namespace fmDIBalancete

// ---------------------------------------------------------------------------------------------
// The layout

T_fmDIBalancete_RL::T_fmDIBalancete_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace RelatoriosDeEstoque;
    setObjectName(u"fmDIBalancete_RL"_s);
    qrRelatorio->ReportTitle = u"Balancete"_s;
    const double largura =
        UsaPapel(QPageSize(QSizeF(279.4, 215.9), QPageSize::Millimeter, u"Carta"_s, QPageSize::ExactMatch));
    Shading = true;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    // The product takes a fixed 80 and the quantity columns share the rest evenly: with ten
    // columns and a width of 260, each gets 18.
    const double produto = 80, coluna = (largura - produto) / Colunas;
    const auto esquerda = [&](int i) { return produto + i * coluna; };

    qrbnCabecalho->Height = 5;
    Rotulo(qrbnCabecalho, u"Produto"_s, 0, 0.5, produto);
    for (int i = 0; i < Colunas; ++i)
        Rotulo(qrbnCabecalho, QString::fromUtf8(blColunas[i].titulo), esquerda(i), 0.5, coluna - 1, Qt::AlignRight);

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    Valor(qrgrGrupo, u"qrdbGrupo"_s, 0, 1, largura, [campo] { return campo(u"Grupo"_s)->AsString(); })->Font =
        Relatorio::ReportFont(9, true);
    // The group's sums restart when its header prints, ahead of its first line; the grand totals
    // are left alone here.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) {
        itensDoGrupo_ = 0;
        std::fill(std::begin(grupo_), std::end(grupo_), 0.0);
    };

    qrbnDetalhe->Height = 4;
    qrbnDetalhe->Font = Relatorio::ReportFont(7);
    Valor(qrbnDetalhe, u"qrexProduto"_s, 0, 0, produto - 1, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    // Collects the opening and closing items, the only two checked for negatives on each line.
    QList<TQRPrintable *> extremos;
    for (int i = 0; i < Colunas; ++i) {
        const QString nome = QString::fromLatin1(blColunas[i].campo);
        auto *e = Valor(qrbnDetalhe, u"qrex"_s + nome, esquerda(i), 0, coluna - 1, [campo, nome]() -> QVariant {
            const double q = campo(nome)->AsFloat();
            return q;
        }, {}, Qt::AlignRight);
        // each quantity in its unit's format, no unit after it
        e->OnPrint = [campo, nome](TQRPrintable *, QString &v) {
            v = FuncoesGerais::FormatQde(campo(u"UNE"_s)->AsString(), false, campo(nome)->AsFloat());
        };
        if (i == 0 || i == Colunas - 1) extremos << e;
    }
    // The handler already on the band is kept and called first, as assigning a new one would
    // otherwise discard its work.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, extremos, campo](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        T_RL::HighlightNegatives(extremos);
        // The sums grow as each detail line is about to print, so a footer printed after the lines
        // finds them complete.
        ++itensDoGrupo_, ++itens_;
        for (int i = 0; i < Colunas; ++i) {
            const double q = campo(QString::fromLatin1(blColunas[i].campo))->AsFloat();
            grupo_[i] += q, geral_[i] += q;
        }
    };

    // The three parts are for positive, negative and zero: -3 prints as (3) and 0 as a dash.
    const QString mascara = u",0.##;(,0.##);-"_s;
    // Builds a footer for either level. The sums and the count come in as pointers to the report's
    // members, so the items read the values at print time and not the ones present while the
    // layout is built.
    const auto rodape = [&](TQRBand *banda, const QString &prefixo, double *somas, int *itens,
                            std::function<QString()> titulo) {
        banda->Height = 5;
        banda->Font = Relatorio::ReportFont(7, true);
        Valor(banda, prefixo + u"Titulo"_s, 0, 0.5, produto - 22, std::move(titulo));
        // The title and the item count share the product column: of its 80, the title takes the
        // first 58 and the count 21 from there.
        Valor(banda, prefixo + u"Itens"_s, produto - 22, 0.5, 21, [itens] { return RelatoriosDeEstoque::Itens(*itens); }, {},
              Qt::AlignRight);
        QList<TQRPrintable *> negativos;
        for (int i = 0; i < Colunas; ++i) {
            auto *e = Valor(banda, prefixo + QString::fromLatin1(blColunas[i].campo), esquerda(i), 0.5, coluna - 1,
                            [somas, i] { return somas[i]; }, mascara, Qt::AlignRight);
            if (i == 0 || i == Colunas - 1) negativos << e;
        }
        banda->BeforePrint = [negativos](TQRBand *, bool &) { T_RL::HighlightNegatives(negativos); };
    };
    rodape(qrbnGrupoRodape, u"qrexGrupo"_s, grupo_, &itensDoGrupo_,
           [campo] { return u"Total de "_s + campo(u"Grupo"_s)->AsString().trimmed() + u":"_s; });
    rodape(qrbnSumario, u"qrexGeral"_s, geral_, &itens_, [] { return u"Total Geral:"_s; });
}

void T_fmDIBalancete_RL::SetSql(const QString &Sql, const QVariantList &Valores)
{
    // The text goes in first, since the parameters filled below belong to it.
    qeRelatorio->SetSQL(Sql);
    // Values go in by position and the loop stops at the shorter of the two lists.
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

void T_fmDIBalancete_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Cleared at the start of each printing, so that running the same report again does not add to
    // the earlier totals. The group sums are cleared by the group header.
    itens_ = itensDoGrupo_ = 0;
    std::fill(std::begin(geral_), std::end(geral_), 0.0);
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------
// The dialog

T_fmDIBalancete::T_fmDIBalancete(QWidget *parent)
    : T_fmDIFiltrosDeEstoque(parent, u"fmDIBalancete"_s, u"Balancete"_s)
{
    using namespace RelatoriosDeEstoque;
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };
    QWidget *p = pnCampos;
    CriaPeriodo();
    cbAgrupar = Combo(p, "cbAgrupar", {{0, u"(Nenhum)"_s}, {1, u"Por Categoria"_s}});
    cbOrdem = Combo(p, "cbOrdem", {{1, u"Código"_s}, {2, u"Descrição"_s}});
    buExportar = new QPushButton(u"E&xportar"_s, pnBotoes);
    buExportar->setObjectName(u"buExportar"_s);
    buExportar->setMinimumSize(75, 25);
    // This tag is how buOKClick tells an export from an ordinary OK, as both buttons go through
    // the same click path.
    FuncoesForm::SetTag(buExportar, 2);
    pnBotoes->setFixedHeight(136);
    if (auto *b = qobject_cast<QBoxLayout *>(pnBotoes->layout())) b->insertWidget(2, buExportar);
    fm::Handle(buExportar, &QPushButton::clicked, this, [this] { ClickOK(buExportar); });

    auto *formulario = new QFormLayout;
    LinhaDoPeriodo(formulario);
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(FuncoesForm::Rotulo(u"&Tipos:"_s, clTipos), clTipos);
    formulario->addRow(QString(), chConsignado);
    formulario->addRow(u"&Agrupamento:"_s, cbAgrupar);
    formulario->addRow(u"&Ordem:"_s, cbOrdem);
    // A widget that already has a layout does not take another, so the old one goes first.
    // Deleting a layout leaves its widgets alive.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDIBalancete::novosParametros()
{
    LeFiltros();
    PeriodoPadrao(QDate::currentDate(), QTime(23, 59, 59, 997));
    // Until a choice has been saved, the report starts ungrouped and ordered by description.
    RelatoriosDeEstoque::Escolhe(cbAgrupar, ReadFormConfig(u"cbAgrupar"_s, 0));
    RelatoriosDeEstoque::Escolhe(cbOrdem, ReadFormConfig(u"cbOrdem"_s, 2));
}

void T_fmDIBalancete::tbListagemBeforePost(TDataSet *d)
{
    T_fmDIFiltrosDeEstoque::tbListagemBeforePost(d);
    // The item's data is saved rather than its position, matching what novosParametros reads back
    // for the next opening.
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"cbOrdem"_s, cbOrdem->currentData().toInt());
}

fmDIBalancete::TCriterios T_fmDIBalancete::Criterios() const
{
    fmDIBalancete::TCriterios c;
    c.Inicio = Inicio();
    c.Fim = Fim();
    c.Unidade = Unidade();
    c.Setor = Setor();
    c.Categoria = Categoria();
    c.Fornecedor = Fornecedor();
    c.Tipos = TiposMarcados();
    c.Consignado = Consignado();
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.Ordem = cbOrdem->currentData().toInt();
    return c;
}

void T_fmDIBalancete::buOKClick()
{
    // Sql puts the ticked types inside an IN list, so the check for them comes before anything
    // else.
    ExigeTipos();
    T_fmDIFiltrosDeEstoque::buOKClick();
    const fmDIBalancete::TCriterios c = Criterios();
    T_fmDIBalancete_RL relatorio;
    QVariantList valores;
    // SetSql takes the values by reference, so it sees the list as Sql has filled it, whichever
    // argument is evaluated first.
    relatorio.SetSql(fmDIBalancete::Sql(c, valores), valores);
    QString texto = u"Entrega: "_s + Funcoes::AmaciaPeriodo(1, false, c.Inicio, c.Fim);
    // A filter text that brings its own leading comma is appended as it is; any other gets a
    // semicolon before it.
    if (const QString filtros = TextoDosFiltros(); !filtros.isEmpty()) texto += (filtros.startsWith(u',') ? u""_s : u";"_s) + filtros;
    relatorio.qrlbDescricao->Caption = texto;
    const int tag = OKSender() ? FuncoesForm::Tag(OKSender()) : 0;
    // Export takes precedence over the Preview setting: tag 2 passes 2, otherwise Preview passes 0
    // and its absence 1. With no sender button the tag counts as 0.
    RelatoriosDeEstoque::Mostra(relatorio, tag == 2 ? 2 : (Preview ? 0 : 1));
}
