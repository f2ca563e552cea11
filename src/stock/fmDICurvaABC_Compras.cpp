/*
 * Ranks the products bought in a period by amount or quantity and prints them with cost, amount
 * paid, difference and shares, in one list or by group. Criterios reads the dialog, Sql and
 * SqlDoResumo make the statements for the rows and for the documents' totals, and the report runs
 * both. It reads the rows once before the first page, since a share cannot be printed until its
 * divisor is known; the detail band then keeps the running figures row by row. The report's
 * Agrupar and Ordenar must match the criteria its statement was built from.
 */
#include "stock/fmDICurvaABC_Compras.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Purchases and the status bit of a cancelled document.
constexpr int abCompra = 201;
constexpr int abCancelado = 1;

// The group's column, the join that names it and, when the group comes from the document or
// its line rather than from the product, the key the lines are summed by first.
struct abAgrupamento {
    // An empty chave means the lines are summed by product alone, as the group is not taken from
    // the document or line; an empty juncao means grupo needs no joined table.
    QString grupo, juncao, chave;
};

abAgrupamento abGrupo(int Agrupar)
{
    switch (Agrupar) {
    case 1: return {u"G.Nome"_s, u"INNER JOIN Unidades G ON A.Chave = G.Código"_s, u"L.Unidade"_s};
    case 2: return {u"G.Descrição"_s, u"INNER JOIN Setores G ON A.Chave = G.Código"_s, u"R.Setor"_s};
    case 3: return {u"G.Descrição"_s, u"INNER JOIN Categorias G ON D.Categoria = G.Código"_s, {}};
    // Lines without a supplier get key 0, and the LEFT JOIN keeps keys that match no supplier. The
    // inner joins for branch and sector drop lines whose key finds no match.
    case 4: return {u"G.Nome"_s, u"LEFT JOIN Fornecedores G ON A.Chave = G.Código"_s, DataBase::SrvIsNull(u"L.Fornecedor"_s, u"0"_s)};
    // no group: every row is "grouped" under supplier 0's name, read once
    default: return {u"(SELECT G.Nome FROM Fornecedores G WHERE G.Código = 0)"_s, {}, {}};
    }
}

// Shared by both statements, so rows and summary cover the same period and kind of document. It
// opens the WHERE, expects Lançamentos under the alias L, and leaves the callers to append
// conditions with AND. BETWEEN includes both instants.
QString abPeriodo(const fmDICurvaABC_Compras::TCriterios &c)
{
    using namespace DataBase;
    return u"WHERE (L.DataDeEmissão BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u") AND NOT "_s +
           SrvByteInByteSet(abCancelado, u"L.Status"_s, false) + u" AND (L.Tipo = %1)"_s.arg(abCompra);
}

} // namespace

namespace fmDICurvaABC_Compras {

QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    const abAgrupamento g = abGrupo(c.Agrupar);
    // The period's lines summed per product (and per document or line group) first, then named:
    // the products' columns are joined to a row per product, not to every line. The average
    // price goes through as its sum and count, so that groups of one name add up exactly.
    const QString preco = SrvMoneyOver(u"R.Preço"_s, u"R.Fator"_s);
    // Two lines of one branch at 10 and 20 give sum 30 and count 2; a second branch of the same
    // name with a line at 60 gives 60 and 1. Together that is 90 / 3 = 30, while averaging the
    // averages 15 and 60 would give 37.5.
    QStringList linhas{u"SELECT"_s + (g.chave.isEmpty() ? QString() : u' ' + g.chave + u" AS Chave,"_s),
                       u"R.Produto, SUM("_s + preco + u") AS SomaDosPreços, COUNT("_s + preco +
                           u") AS Preços, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS PreçoTotal"_s,
                       u"FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
                       "P.Código = R.Pedido"_s,
                       abPeriodo(c) + u" AND (P.Natureza = 1) AND (R.SubItem = 0)"_s};
    // Conditions on the product wait here for the outer WHERE, which follows the subquery in the
    // text. Their values must therefore be appended after the inner ones: supplier first, then
    // category.
    QStringList doProduto;
    if (c.Unidade > 0) linhas << u"AND (L.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) linhas << u"AND (R.Setor = %1)"_s.arg(c.Setor);
    // A chosen product makes supplier and category be ignored; branch, sector and consignment
    // still apply.
    if (c.Produto > 0) {
        linhas << u"AND (R.Produto = :Produto)"_s;
        Valores << c.Produto;
    } else {
        if (!c.Fornecedor.trimmed().isEmpty()) {
            linhas << u"AND (L.Fornecedor = :Fornecedor)"_s;
            Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor.trimmed()).toLongLong();
        }
        if (c.Categoria > 0) {
            doProduto << u"(D.Categoria = :Categoria)"_s;
            Valores << c.Categoria;
        }
    }
    if (c.Consignado >= 0) doProduto << u"(D.Consignado = "_s + SrvBool(c.Consignado == 1) + u")"_s;
    linhas << u"GROUP BY"_s << (g.chave.isEmpty() ? QString() : g.chave + u", "_s) + u"R.Produto"_s;

    // Grouped by the document or the line, a product comes in once per key and is added up
    // again here; otherwise the lines' sums are already one row per product.
    const bool porChave = !g.chave.isEmpty();
    const auto soma = [porChave](const QString &coluna) { return porChave ? u"SUM(A."_s + coluna + u')' : u"A."_s + coluna; };
    // A price count of 0 becomes null before the division, so the average is null and not a
    // division by zero.
    QStringList s{u"SELECT"_s, g.grupo + u" AS Grupo,"_s,
                  u"D.Código, D.Descrição, D.Tipo, D.UNAFator, D.PreçoDeCompra, D.PercentualDeCusto, D.Consignado, D.UNE AS UN, "_s +
                      SrvCast(soma(u"SomaDosPreços"_s) + u" / "_s + SrvNullIf(soma(u"Preços"_s), u"0"_s), Funcoes::varDouble) +
                      u" AS Preço, "_s + soma(u"QDE"_s) + u" AS QDE, "_s + soma(u"PreçoTotal"_s) + u" AS PreçoTotal"_s,
                  u"FROM ("_s + linhas.join(u'\n') + u") A INNER JOIN Produtos D ON D.Código = A.Produto"_s};
    if (!g.juncao.isEmpty()) s << g.juncao;
    if (!doProduto.isEmpty()) s << u"WHERE "_s + doProduto.join(u" AND "_s);
    // Grouping is by the group's name, not its key, so two keys of one name share a row per
    // product. The product's columns are repeated because SQL wants selected columns that are not
    // aggregated in the GROUP BY.
    if (porChave)
        s << u"GROUP BY"_s << g.grupo + u", D.Código, D.Descrição, D.Tipo, D.UNAFator, D.PreçoDeCompra, D.PercentualDeCusto, "
                                         "D.Consignado, D.UNE"_s;
    // each group's rows by the measure, largest first: the ranking and the curve read them in order
    const QString medida = soma(c.Ordenar == 1 ? u"QDE"_s : u"PreçoTotal"_s);
    // The group leads the order because the group band breaks when the name changes; a scattered
    // group would print in pieces. The product code settles ties.
    s << u"ORDER BY"_s << (c.Agrupar == 0 ? QString() : g.grupo + u", "_s) + medida + u" DESC, D.Código"_s;
    return s.join(u'\n');
}

QString SqlDoResumo(const TCriterios &c)
{
    // These amounts belong to whole documents, so they are summed without joining the lines, which
    // would count a document once per line.
    QStringList s{u"SELECT COUNT(*) AS Lançamentos, SUM(L.Abatimento) AS Abatimento, SUM(L.Encargos) AS Encargos, "
                  "SUM(L.ValorDoFrete) AS ValorDoFrete, SUM(L.ContraVale) AS ContraVale"_s,
                  u"FROM Lançamentos L"_s, abPeriodo(c)};
    if (c.Unidade > 0) s.last() += u" AND (L.Unidade = %1)"_s.arg(c.Unidade);
    // Filters that pick out some of the lines cannot be given their part of a document's discount
    // or freight. The condition that is never true then yields a single row with count 0 and null
    // sums. The branch is filtered on the document itself and does not count here.
    const bool porLinha = c.Produto > 0 || c.Setor > 0 || (c.Produto <= 0 && (c.Categoria > 0 || !c.Fornecedor.trimmed().isEmpty())) ||
                          c.Consignado >= 0;
    if (porLinha) s.last() += u" AND "_s + DataBase::SrvNeverCond();
    return s.join(u'\n');
}

QString TextoDosCriterios(const TCriterios &c)
{
    QStringList partes{u"Ordem: "_s + (c.Ordenar == 1 ? u"QDE"_s : u"Faturamento"_s)};
    if (c.Unidade > 0) partes << u"Unidade: "_s + c.NomeDaUnidade;
    if (c.Setor > 0) partes << u"Setor: "_s + c.NomeDoSetor;
    // Follows Sql: with a product chosen, category and supplier did not filter and are not listed.
    if (c.Produto > 0) {
        partes << u"Produto: "_s + c.DescricaoDoProduto;
    } else {
        if (c.Categoria > 0) partes << u"Categoria: "_s + c.NomeDaCategoria;
        if (!c.Fornecedor.trimmed().isEmpty()) partes << u"Fornecedor: "_s + c.NomeDoFornecedor;
    }
    QString texto = partes.join(u';');
    if (c.Consignado >= 0) texto += u", "_s + (c.Consignado == 1 ? u"C"_s : u"Não c"_s) + u"onsignados"_s;
    return texto + u";Emitidos "_s + Funcoes::AmaciaPeriodo(1, false, c.Inicio, c.Fim);
}

QString Posicao(int Rank) { return Funcoes::IntToStrZero(3, true, Rank) + u"°"_s; }

} // namespace fmDICurvaABC_Compras

T_fmDICurvaABC_Compras_RL::T_fmDICurvaABC_Compras_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDICurvaABC_Compras_RL"_s);
    qrRelatorio->ReportTitle = u"Curva ABC de compras"_s;
    const double largura = UsaPapel(QPageSize(QPageSize::A4));
    qrRelatorio->CustomPaper = false;
    Shading = true;
    qeResumo = new TQuery(this);
    qeResumo->setObjectName(u"qeResumo"_s);
    qeResumo->LockType = ltReadOnly;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    struct TColuna {
        const char *titulo;
        double esquerda, largura;
    };
    // The columns stand 1 apart, and the last takes the width left from 164 on. The indexes given
    // to texto, and 5 and 6 for the two headings kept below, follow this order.
    const TColuna colunas[] = {{"Produto", 0, 62},   {"Custo", 63, 20},     {"QDE", 84, 18},     {"Comprado", 103, 20},
                               {"Diferença", 124, 20}, {"% Acm.", 145, 18}, {"% Total", 164, largura - 164}};
    QList<TQRLabel *> titulos;
    for (const TColuna &c : colunas) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura;
        l->Alignment = c.esquerda == 0 ? Qt::AlignLeft : Qt::AlignRight;
        titulos << l;
    }
    qrlbAcumulado_ = titulos[5];
    qrlbParte_ = titulos[6];
    // The column table is captured by reference, which holds because the helper is used in the
    // constructor alone. The expressions it stores are evaluated later and must capture by value.
    const auto texto = [&colunas](TQRBand *banda, const QString &nome, int coluna, std::function<QVariant()> e) {
        auto *t = banda->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Left = colunas[coluna].esquerda, t->Width = colunas[coluna].largura;
        t->Alignment = coluna == 0 ? Qt::AlignLeft : Qt::AlignRight;
        return t;
    };
    const QString dinheiro = u",0.00;(,0.00);-"_s, quantidade = u",0.##;(,0.##);-"_s;
    const auto pct = [](double v) { return Funcoes::FormatFloat(u"0.00"_s, v) + u'%'; };
    texto(qrbnDetalhe, u"qrexProduto"_s, 0, [this, campo] {
        const QString produto = FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
        return Agrupar == 0 ? fmDICurvaABC_Compras::Posicao(posicao_) + u' ' + produto : produto;
    });
    texto(qrbnDetalhe, u"qrexTotalCusto"_s, 1, [this, dinheiro] { return Funcoes::FormatFloat(dinheiro, custo_); });
    texto(qrbnDetalhe, u"qrdbQDE"_s, 2, [campo] {
        return Funcoes::FormatFloat(FuncoesGerais::DF_UN(campo(u"UN"_s)->AsString()), campo(u"QDE"_s)->AsFloat());
    });
    texto(qrbnDetalhe, u"qrdbPrecoTotal"_s, 3, [campo, dinheiro] { return Funcoes::FormatFloat(dinheiro, campo(u"PreçoTotal"_s)->AsFloat()); });
    auto *diferenca = texto(qrbnDetalhe, u"qrexDiferenca"_s, 4, [this, campo, dinheiro] {
        return Funcoes::FormatFloat(dinheiro, campo(u"PreçoTotal"_s)->AsFloat() - custo_);
    });
    // The column has two meanings: the running share in the ungrouped list, otherwise the row's
    // share of its group, so 50 in a group of 200 shows 25%.
    texto(qrbnDetalhe, u"qrexAcumulado"_s, 5, [this, pct] {
        if (Agrupar == 0) return pct(acumulado_);
        const double doGrupo = totaisDosGrupos_.value(qeRelatorio->FieldByName(u"Grupo"_s)->AsString());
        return pct(medida() * 100 / (doGrupo == 0 ? 1 : doGrupo));
    });
    texto(qrbnDetalhe, u"qrexParte"_s, 6, [this, pct] { return pct(parte_); });
    // Assigning BeforePrint replaces the handler already there, so that one is kept and called
    // first.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, campo, diferenca](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        // The counters move on at each call, so the band must be prepared once per row and in the
        // query's order, or positions and totals go wrong.
        ++posicao_;
        // Ten units at a unit cost of 3 make 30. If 36 was paid the difference is 6; if 25 was
        // paid it is -5 and prints in red.
        custo_ = custos_.value(campo(u"Código"_s)->AsInteger()).toDouble() * campo(u"QDE"_s)->AsFloat();
        const double pago = campo(u"PreçoTotal"_s)->AsFloat();
        // With a total of 200, rows of 100, 60 and 40 have shares of 50, 30 and 20 and running
        // shares of 50, 80 and 100. A total of 0 is replaced by 1 as divisor.
        parte_ = medida() * 100 / (total_ == 0 ? 1 : total_);
        acumulado_ += parte_;
        diferenca->FontColor = pago - custo_ < 0 ? QColor(Qt::red) : QColor(Qt::black);
        for (TSomas *s : {&grupo_, &geral_}) {
            ++s->Itens;
            s->Custo += custo_;
            s->QDE += campo(u"QDE"_s)->AsFloat();
            s->Comprado += pago;
            s->Diferenca += pago - custo_;
        }
    };

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    texto(qrgrGrupo, u"qrdbGrupo"_s, 0, [campo] { return campo(u"Grupo"_s)->AsString(); })->Font = Relatorio::ReportFont(9, true);
    // Emptied with the group's heading, before its first row is added; geral_ runs on.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = {}; };
    // The expressions hold a pointer to the totals and not a copy, so they print what has been
    // summed when they are evaluated. It must point to a member of the report, not to a local.
    const auto somas = [&, dinheiro, quantidade](TQRBand *banda, const QString &prefixo, const TSomas *s,
                                                 std::function<QString()> titulo) {
        banda->Height = 6;
        banda->Font = Relatorio::ReportFont(8, true);
        texto(banda, prefixo + u"Titulo"_s, 0, [s, titulo] {
            return titulo() + u' ' + Funcoes::MyFormatInt(s->Itens) + Funcoes::Concorda(u" Ite+m*ns"_s, u' ', s->Itens);
        });
        texto(banda, prefixo + u"Custo"_s, 1, [s, dinheiro] { return Funcoes::FormatFloat(dinheiro, s->Custo); });
        texto(banda, prefixo + u"QDE"_s, 2, [s, quantidade] { return Funcoes::FormatFloat(quantidade, s->QDE); });
        texto(banda, prefixo + u"Comprado"_s, 3, [s, dinheiro] { return Funcoes::FormatFloat(dinheiro, s->Comprado); });
        texto(banda, prefixo + u"Diferenca"_s, 4, [s, dinheiro] { return Funcoes::FormatFloat(dinheiro, s->Diferenca); });
    };
    somas(qrbnGrupoRodape, u"qrexGrupo"_s, &grupo_, [this, campo, pct] {
        const double doGrupo = totaisDosGrupos_.value(campo(u"Grupo"_s)->AsString());
        return u"Total de "_s + campo(u"Grupo"_s)->AsString() + u": "_s + pct(doGrupo * 100 / (total_ == 0 ? 1 : total_));
    });
    somas(qrbnSumario, u"qrexGeral"_s, &geral_, [] { return u"Total Geral:"_s; });
    // the documents' summary under the totals
    qrbnSumario->Height = 6 + 5 * 4.5;
    // Line n starts at 6 + n * 4.5, below the totals row, and the fifth ends at 28.5, the height
    // just given to the band. That height must be set after somas, which sets 6.
    const auto linha = [this](const QString &nome, int n, std::function<QString()> e) {
        auto *t = qrbnSumario->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Top = 6 + n * 4.5, t->Width = 120, t->Height = 4.5;
        t->Font = Relatorio::ReportFont(8, n == 0);
        return t;
    };
    // The summary query is not opened when its text is empty, and the figures then read as 0.
    const auto valor = [this](const char *n) { return qeResumo->Active() ? qeResumo->FieldByName(QString::fromUtf8(n))->AsFloat() : 0.0; };
    const auto dois = [](double v) { return Funcoes::MyFormatFloat2(false, 2, v); };
    linha(u"qrexResumo"_s, 0, [valor] { return Funcoes::Concorda(u"RESUMO: %c lancamento*s"_s, u' ', valor("Lançamentos")); });
    linha(u"qrexResumoTotal"_s, 1, [this, dois] { return u"Total Geral (=): "_s + dois(geral_.Comprado); });
    linha(u"qrexResumoDescontos"_s, 2, [valor, dois] { return u"Descontos (-): "_s + dois(valor("Abatimento")); });
    linha(u"qrexResumoAcrescimos"_s, 3, [valor, dois] { return u"Acréscimos (+): "_s + dois(valor("Encargos")); });
    // Freight is added and ContraVale taken off here without lines of their own: 1000 - 50 + 20 +
    // 30 - 10 gives 990.
    linha(u"qrexResumoLiquido"_s, 4, [this, valor, dois] {
        return u"Total Líquido (=): "_s +
               dois(geral_.Comprado - valor("Abatimento") + valor("Encargos") + valor("ValorDoFrete") - valor("ContraVale"));
    });
}

// Must pick the measure Sql ordered by, or the running share would not follow the ranking. In both
// places an Ordenar other than 1 means the amount.
double T_fmDICurvaABC_Compras_RL::medida() const
{
    return qeRelatorio->FieldByName(Ordenar == 1 ? u"QDE"_s : u"PreçoTotal"_s)->AsFloat();
}

void T_fmDICurvaABC_Compras_RL::SetSql(const QString &Sql, const QVariantList &Valores, const QString &Resumo)
{
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
    // The summary needs no values, since SqlDoResumo writes its criteria into the text.
    qeResumo->SetSQL(Resumo);
}

void T_fmDICurvaABC_Compras_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    if (Agrupar != 0) {
        qrlbAcumulado_->Caption = u"%Grupo"_s;
        qrlbParte_->Caption = u"%Total"_s;
    } else {
        qrgrGrupo->Enabled = false;
    }
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
    // Cleared at the start of a run, so that running the same report again does not add to the
    // earlier figures.
    grupo_ = geral_ = {};
    totaisDosGrupos_.clear();
    total_ = acumulado_ = 0;
    posicao_ = 0;
    // Tested after the base's call, which receives PrintReport by reference and may change it;
    // without open rows there is nothing to read ahead.
    if (!PrintReport || !qeRelatorio->Active()) return;
    // the totals of the measure, each group's and the grand one, read ahead once, and the
    // products' costs asked all together
    TField *grupo = qeRelatorio->FieldByName(u"Grupo"_s);
    TField *codigo = qeRelatorio->FieldByName(u"Código"_s);
    QList<qint32> produtos;
    for (qeRelatorio->First(); !qeRelatorio->Eof(); qeRelatorio->Next()) {
        // medida reads the query's current row, so it follows the loop. A product found in several
        // groups enters the list of codes more than once.
        totaisDosGrupos_[grupo->AsString()] += medida();
        total_ += medida();
        produtos << codigo->AsInteger();
    }
    custos_ = FuncoesGerais::PrecosDeCusto(produtos);
    // The loop leaves the query past its last row, so it must go back before the bands print.
    qeRelatorio->First();
    if (!qeResumo->SQL().isEmpty()) qeResumo->Open();
}

// ---------------------------------------------------------------------------------------------

std::function<void(T_R_ &, int)> T_fmDICurvaABC_Compras::Mostra = [](T_R_ &Relatorio, int Tag) {
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

T_fmDICurvaABC_Compras::T_fmDICurvaABC_Compras(QWidget *parent)
    : T_fmDIFiltrosDeCompras(parent, u"fmDICurvaABC_Compras"_s, u"Curva ABC de compras"_s, u"(Nenhum)"_s,
                             {u"QDE"_s, u"Faturamento"_s})
{
}

fmDICurvaABC_Compras::TCriterios T_fmDICurvaABC_Compras::Criterios() const
{
    fmDICurvaABC_Compras::TCriterios c;
    // Date and time come from separate controls and are joined into one instant. Both ends belong
    // to the period, so a document issued just after Fim is left out.
    c.Inicio = TDateTime::fromQDateTime(QDateTime(dpDataInicial->date(), dpHoraInicial->time()));
    c.Fim = TDateTime::fromQDateTime(QDateTime(dpDataFinal->date(), dpHoraFinal->time()));
    const auto inteiro = [this](const char *campo) { return tbListagem->FieldByName(QString::fromLatin1(campo))->AsInteger(); };
    c.Unidade = qint16(inteiro("Unidade"));
    c.Setor = qint16(inteiro("Setor"));
    c.Categoria = qint16(inteiro("Categoria"));
    c.Produto = inteiro("Produto");
    c.Fornecedor = tbListagem->FieldByName(u"Fornecedor"_s)->AsString();
    // The box has three states: half checked takes both kinds (-1), checked the consigned (1),
    // unchecked the others (0).
    const Qt::CheckState estado = chConsignado->checkState();
    c.Consignado = estado == Qt::PartiallyChecked ? -1 : estado == Qt::Checked ? 1 : 0;
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.Ordenar = cbOrdenar->currentData().toInt();
    // The names serve the printed description; the statements filter by the codes above.
    c.NomeDaUnidade = lcUnidade->currentText();
    c.NomeDoSetor = lcSetor->currentText();
    c.NomeDaCategoria = lcCategoria->currentText();
    c.NomeDoFornecedor = lcFornecedor->currentText();
    c.DescricaoDoProduto = tbListagem->FieldByName(u"Produto_Descrição"_s)->AsString();
    return c;
}

void T_fmDICurvaABC_Compras::buOKClick()
{
    T_fmDI::buOKClick();
    // One copy of the criteria serves rows, summary, title and description, so they agree with
    // each other.
    const fmDICurvaABC_Compras::TCriterios c = Criterios();
    T_fmDICurvaABC_Compras_RL relatorio;
    QVariantList valores;
    const QString sql = fmDICurvaABC_Compras::Sql(c, valores);
    relatorio.SetSql(sql, valores, fmDICurvaABC_Compras::SqlDoResumo(c));
    // Set before Mostra, because the report reads them while printing: Agrupar for headings and
    // position, Ordenar for the measure.
    relatorio.Agrupar = c.Agrupar;
    relatorio.Ordenar = c.Ordenar;
    relatorio.qrRelatorio->ReportTitle = c.Agrupar == 0 ? u"Curva ABC de compras"_s : u"Estatística de Compras"_s;
    relatorio.qrlbDescricao->Caption = fmDICurvaABC_Compras::TextoDosCriterios(c);
    Mostra(relatorio, Preview ? 0 : 1);
}
