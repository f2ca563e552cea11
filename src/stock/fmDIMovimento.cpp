/*
 * Prints the movement of products over a period: order lines summed per nature and product, with
 * averages, subtotals and a closing balance. The dialog gathers the filters into a criteria
 * struct, Sql turns that into one statement plus a list of values to bind, and the report layout
 * runs the statement and adds up totals while its bands print. The values are bound by position,
 * so the order in which Sql appends them must follow the order of the placeholders in the text.
 * The report breaks its groups on changes between neighbouring rows, so it also depends on the
 * statement's ORDER BY. The dialog's choices live partly in combos and partly in the tbListagem
 * record, and most of them are saved when that record is posted.
 */
#include "stock/fmDIMovimento.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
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
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDIMovimento {

// Any value outside 1 to 5, such as the 9 of "(Todas)", gives an empty string, and Sql then leaves
// the period condition out. Values 1 to 3 name columns of L, a table Sql joins on demand, so its
// test for that join must cover the same values; 4 and 5 are columns of P, which is joined in
// every case.
QString ColunaDaCompetencia(int Competencia)
{
    // each value stands for one fixed column: nothing of the combo's text reaches the statement
    switch (Competencia) {
    case 1: return u"L.DataDaInclusão"_s;
    case 2: return u"L.DataDeEdição"_s;
    case 3: return u"L.DataDeEmissão"_s;
    case 4: return u"P.DataDaRequisição"_s;
    case 5: return u"P.DataDaEntrega"_s;
    default: return {};
    }
}

// Builds the statement in two layers: s sums the order lines, then r wraps s as the derived table
// M and joins the names. Because s sits in the FROM of r, its placeholders come first in the text,
// and the values run customer, document supplier, product supplier.
QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    // Leftover values from an earlier call would shift every later one to the wrong placeholder.
    Valores.clear();
    // The lines are summed per nature and product (and party, when grouped by it) first, and
    // only those sums meet the product's register and the group's name: the names and the
    // product's own filters cost one look-up per product, not one per line. The average
    // price goes through as its sum and count. The document is read only when a filter or the
    // group asks for it: every order belongs to one.
    const bool porFavorecido = c.Agrupamento == 2;
    // The alias L exists in the statement only when this is true. A new filter or group that reads
    // L must be added here too, or the statement would name a table it does not join.
    const bool documento = (c.Competencia >= 1 && c.Competencia <= 3) || !c.Historico.trimmed().isEmpty() ||
                           c.PlanoDePagamento > 0 || !Funcoes::VarIsNullOrEmpty(c.Cliente) ||
                           !Funcoes::VarIsNullOrEmpty(c.Fornecedor) || porFavorecido;
    // The same expression goes into SUM and COUNT, and both skip nulls, so a line without a price
    // weighs on neither side of the average.
    const QString preco = SrvMoneyOver(u"R.Preço"_s, u"R.Fator"_s);
    QStringList s{u"SELECT"_s, u"R.Produto, P.Natureza,"_s};
    if (porFavorecido) s << u"L.Fornecedor, L.Cliente,"_s;
    s << u"SUM("_s + preco + u") AS SomaDosPreços, COUNT("_s + preco +
             u") AS Preços, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS PreçoTotal"_s
      << (documento ? u"FROM (Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código) INNER JOIN Lançamentos L ON P.Lançamento "
                        "= L.Código"_s
                      : u"FROM Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código"_s)
      << u"WHERE"_s;
    // BETWEEN takes in both ends. A line whose chosen date is null fails the test and drops out of
    // the report.
    if (const QString coluna = ColunaDaCompetencia(c.Competencia); !coluna.isEmpty())
        s << u"("_s + coluna + u" BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u") AND"_s;
    if (c.Unidade > 0) s << u"(P.Unidade = %1) AND"_s.arg(c.Unidade);
    if (!c.Historico.trimmed().isEmpty()) s << FuncoesGerais::FiltraHistorico(u"L.Histórico"_s, c.Historico.trimmed()) + u" AND"_s;
    // EXISTS rather than a join: a document with two matching rows in the plan table would
    // otherwise repeat its order lines and double their sums.
    if (c.PlanoDePagamento > 0)
        s << u"EXISTS(SELECT * FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = L.Código) AND (PlanoDePagamento = %1)) AND"_s.arg(
            c.PlanoDePagamento);
    // The code is bound as a number. The condition and its value are added together, which keeps
    // text and list in step.
    if (!Funcoes::VarIsNullOrEmpty(c.Cliente)) {
        s << u"(L.Cliente = :Cliente) AND"_s;
        Valores << FuncoesGerais::SrvDelimitedCliente(c.Cliente.toString()).toLongLong();
    }
    if (!Funcoes::VarIsNullOrEmpty(c.Fornecedor)) {
        s << u"(L.Fornecedor = :Fornecedor) AND"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor.toString()).toLongLong();
    }
    if (c.Setor > 0) s << u"(R.Setor = %1) AND"_s.arg(c.Setor);
    // These conditions close the chain, as each optional one before them ends in AND. Natures of
    // zero are dropped since they have no sign to apply, and lines of zero quantity therefore do
    // not count in the average price either.
    s << u"(P.Natureza <> 0) AND (R.QDE <> 0)"_s;
    s << (porFavorecido ? u"GROUP BY R.Produto, P.Natureza, L.Fornecedor, L.Cliente"_s : u"GROUP BY R.Produto, P.Natureza"_s);
    const QString somas = s.join(u'\n');

    // With no grouping, one fixed supplier record lends its name to all rows, so the layout still
    // finds a Grupo column and prints a single group per nature. The join is on a constant and is
    // an inner one, so that record has to exist for rows to come out.
    QString grupo = u"Fr.Nome"_s;
    QString juncao = u"INNER JOIN Fornecedores Fr ON "_s + FuncoesGerais::SrvDelimitedFornecedor(u"0"_s) + u" = Fr.Código"_s;
    if (c.Agrupamento == 1) {
        grupo = u"C.Descrição"_s;
        juncao = u"INNER JOIN Categorias C ON Pr.Categoria = C.Código"_s;
    } else if (porFavorecido) {
        // Takes the supplier's name, or the customer's where there is no supplier name. Both joins
        // are LEFT because an inner join would discard documents that lack one of the two parties.
        // The closing parenthesis inside the join text pairs with the second one opened in "FROM
        // ((" below.
        grupo = SrvIsNull(u"Fr.Nome"_s, u"Cl.Nome"_s);
        juncao = u"LEFT JOIN Fornecedores Fr ON M.Fornecedor = Fr.Código) LEFT JOIN Clientes Cl ON M.Cliente = Cl.Código"_s;
    }
    // by party the sums of two parties of one name meet in one row; otherwise each is a row
    // (the sign of the nature, one per row of sums, is put on them here)
    const auto soma = [porFavorecido](const QString &coluna) { return porFavorecido ? u"SUM("_s + coluna + u')' : coluna; };
    // The average is the plain mean of the line prices, not weighted by quantity: lines at 10 and
    // 20 give 30 / 2 = 15 whatever their quantities. When parties merge, sums of 30 over 2 lines
    // and 60 over 1 give 90 / 3 = 30, while averaging 15 and 60 would give 37.5. The factor 1.0
    // avoids integer division, and a count of zero becomes null instead of a division by zero. A
    // nature of -1 with 5 units yields -5.
    QStringList r{u"SELECT"_s, u"M.Natureza,"_s, grupo, u"AS Grupo,"_s,
                  u"Pr.Código, Pr.Descrição, "_s +
                      SrvCast(soma(u"M.SomaDosPreços"_s) + u" * 1.0 / "_s + SrvNullIf(soma(u"M.Preços"_s), u"0"_s), Funcoes::varDouble) +
                      u" AS PreçoMédio, "_s + soma(u"M.Natureza * M.QDE"_s) + u" AS QDE, "_s +
                      soma(u"M.Natureza * M.PreçoTotal"_s) + u" AS PreçoTotal"_s,
                  (porFavorecido ? u"FROM (("_s : u"FROM ("_s) + u"("_s + somas + u") M"_s,
                  u"INNER JOIN Produtos Pr ON M.Produto = Pr.Código)"_s, juncao, u"WHERE"_s};
    if (c.Categoria > 0) r << u"(Pr.Categoria = %1) AND"_s.arg(c.Categoria);
    // This placeholder stands in the outer WHERE, after the whole inner text, so its value must be
    // appended last. EXISTS keeps a product with several suppliers from being repeated.
    if (!c.Fornecedor2.trimmed().isEmpty()) {
        r << u"EXISTS(SELECT * FROM Produtos_Fornecedores WHERE (Produto = Pr.Código) AND (Fornecedor = :Fornecedor2)) AND"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor2.trimmed()).toLongLong();
    }
    // Present in every statement, so the WHERE has at least one condition and the ANDs before it
    // have something to join to.
    r << u"(Pr.Tipo IN ("_s + RelatoriosDeEstoque::TiposSql(c.Tipos) + u"))"_s;
    // The group's expression is repeated here because the alias Grupo cannot be relied on in a
    // GROUP BY.
    if (porFavorecido) r << u"GROUP BY"_s << u"M.Natureza,"_s << grupo << u", Pr.Código, Pr.Descrição"_s;
    // Nature and group must lead the order, as the two group bands start anew whenever their value
    // changes; unsorted rows would split a group into several. The code settles the order of
    // products with equal descriptions.
    r << u"ORDER BY"_s << u"M.Natureza,"_s << grupo << u", "_s + SrvOrderText(u"Pr.Descrição"_s) + u", Pr.Código"_s;
    return r.join(u'\n');
}

} // namespace fmDIMovimento

// ---------------------------------------------------------------------------------------------
// The layout

T_fmDIMovimento_RL::T_fmDIMovimento_RL(QObject *parent) : T_RL_G2(parent)
{
    using namespace RelatoriosDeEstoque;
    setObjectName(u"fmDIMovimento_RL"_s);
    qrRelatorio->ReportTitle = u"Movimentação dos Produtos"_s;
    const double largura = UsaPapel(QPageSize(QPageSize::A4));
    Shading = true;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    // Columns are placed from the right edge, so the product text takes up whatever width is left.
    // With a width of 190 they start at 112, 138 and 164; price and quantity are 25 wide, which
    // leaves a gap of 1 before the next column.
    const double xPreco = largura - 78, xQde = largura - 52, xTotal = largura - 26;
    // Captures campo by value because it is called while printing, long after this constructor has
    // returned.
    const auto natureza = [campo] {
        return FuncoesGerais::DescricaoDaNatureza(campo(u"Natureza"_s)->AsInteger(), 1, true).toUpper();
    };

    qrbnCabecalho->Height = 5;
    Rotulo(qrbnCabecalho, u"Grupo"_s, 0, 0.5, xPreco);
    Rotulo(qrbnCabecalho, u"Prc. Médio"_s, xPreco, 0.5, 25, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"QDE"_s, xQde, 0.5, 25, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"Total"_s, xTotal, 0.5, 26, Qt::AlignRight);

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Natureza"_s)->AsInteger(); };
    Valor(qrgrGrupo, u"qrexNatureza"_s, 0, 1, largura, natureza)->Font = Relatorio::ReportFont(10, true);
    // The sums of a nature start from zero at its header. The header also counts the natures met,
    // which the summary band uses to decide whether to print.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) {
        natureza_ = {};
        ++naturezas_;
    };
    qrgr2->Height = 5;
    qrgr2->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    Valor(qrgr2, u"qrdbGrupo"_s, 2, 0.5, largura - 2, [campo] { return campo(u"Grupo"_s)->AsString(); });
    // Resets the inner sums alone; those of the nature keep growing across its groups.
    qrgr2->BeforePrint = [this](TQRBand *, bool &) { grupo_ = {}; };

    qrbnDetalhe->Height = 4;
    qrbnDetalhe->Font = Relatorio::ReportFont(7);
    Valor(qrbnDetalhe, u"qrexProduto"_s, 4, 0, xPreco - 5, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    // The parts of the mask are for positive, negative and zero values, so a zero average prints
    // as a dash.
    Valor(qrbnDetalhe, u"qrdbPrecoMedio"_s, xPreco, 0, 25, [campo] { return campo(u"PreçoMédio"_s)->AsFloat(); }, u",0.00;;-"_s,
          Qt::AlignRight);
    // The negative part of the mask has no minus sign: -5 prints as 5, and the nature in the
    // group's heading tells the direction. The total and the footers do the same.
    Valor(qrbnDetalhe, u"qrdbQDE"_s, xQde, 0, 25, [campo] { return campo(u"QDE"_s)->AsFloat(); }, u",0.####;,0.####;-"_s,
          Qt::AlignRight);
    Valor(qrbnDetalhe, u"qrdbPrecoTotal"_s, xTotal, 0, 26, [campo] { return campo(u"PreçoTotal"_s)->AsFloat(); },
          u",0.00;,0.00;-"_s, Qt::AlignRight);
    // Keeps the handler already set on the band, which the new one calls first. Assigning without
    // this copy would lose whatever it does.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, campo](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        const double qde = campo(u"QDE"_s)->AsFloat(), total = campo(u"PreçoTotal"_s)->AsFloat();
        // One row feeds all three levels at once, with its sign. The general sums therefore end as
        // a balance: 10 in and -4 out leave 6.
        for (TSomas *s : {&natureza_, &grupo_, &geral_}) s->Qde += qde, s->Total += total;
    };

    // Sets up a footer for either level. It may capture by reference because it is called only
    // inside this constructor, but the value functions it creates run later, so they copy the
    // pointer to the sums, which has to point at a member and not at a local.
    const auto rodape = [&](TQRBand *banda, const QString &prefixo, TSomas *somas, std::function<QString()> titulo) {
        banda->Height = 5;
        banda->Font = Relatorio::ReportFont(7, true);
        Valor(banda, prefixo + u"Titulo"_s, 2, 0.5, xQde - 2, std::move(titulo));
        Valor(banda, prefixo + u"QDE"_s, xQde, 0.5, 25, [somas] { return somas->Qde; }, u",0.##;,0.##;-"_s, Qt::AlignRight);
        Valor(banda, prefixo + u"Total"_s, xTotal, 0.5, 26, [somas] { return somas->Total; }, u",0.00;,0.00;-"_s, Qt::AlignRight);
    };
    rodape(qrbnRodape2, u"qrexGrupo"_s, &grupo_,
           [campo] { return u"Total de "_s + campo(u"Grupo"_s)->AsString() + u":"_s; });
    rodape(qrbnGrupoRodape, u"qrexNatureza"_s, &natureza_, [natureza] { return u"Total de "_s + natureza() + u":"_s; });

    // the balance only means something with both natures
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    Rotulo(qrbnSumario, u"Saldo:"_s, 2, 1, 30)->Font = Relatorio::ReportFont(8, true);
    // Unlike the footers, the balance must show its sign, so negatives go in parentheses.
    auto *qde = Valor(qrbnSumario, u"qrexSaldoQDE"_s, xQde, 1, 25, [this] { return geral_.Qde; }, u",0.00;(,0.00);-"_s, Qt::AlignRight);
    auto *total = Valor(qrbnSumario, u"qrexSaldoTotal"_s, xTotal, 1, 26, [this] { return geral_.Total; }, u",0.00;(,0.00);-"_s,
                        Qt::AlignRight);
    // With a single nature the band would only repeat that nature's footer. The highlighting is
    // done here because the sums are complete only once the last row has printed.
    qrbnSumario->BeforePrint = [this, qde, total](TQRBand *, bool &imprime) {
        imprime = naturezas_ > 1;
        T_RL::HighlightNegatives({qde, total});
    };
}

void T_fmDIMovimento_RL::SetSql(const QString &Sql, const QVariantList &Valores)
{
    // The statement goes in before the values, since the parameters filled below belong to it.
    // Position i of the list goes to parameter i, and the loop stops at the shorter of the two.
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

void T_fmDIMovimento_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Without this reset a second run of the same report object would add to the sums of the
    // first, and a leftover count of natures could bring up the balance for a single one.
    natureza_ = grupo_ = geral_ = {};
    naturezas_ = 0;
    T_RL_G2::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------
// The dialog

T_fmDIMovimento::T_fmDIMovimento(QWidget *parent)
    : T_fmDIFiltrosDeEstoque(parent, u"fmDIMovimento"_s, u"Movimento do Estoque"_s)
{
    using namespace ControlesLigados;
    using RelatoriosDeEstoque::Combo;
    tbListagem->AddFieldDef(u"Histórico"_s, TFieldType::String, 10);
    tbListagem->AddField(u"Histórico"_s, TFieldType::String, fkData, 10);
    tbListagem->AddFieldDef(u"PlanoDePagamento"_s, TFieldType::Smallint);
    tbListagem->AddField(u"PlanoDePagamento"_s, TFieldType::Smallint, fkData);
    // Each party gets a code and a companion name field for display. The document's supplier has a
    // field name of its own, apart from the product's supplier that Criterios takes from
    // Fornecedor().
    for (const QString &nome : {u"Cliente"_s, u"FornecedorDoDocumento"_s}) {
        tbListagem->AddFieldDef(nome, TFieldType::Integer);
        tbListagem->AddField(nome, TFieldType::Integer, fkData);
        tbListagem->AddFieldDef(nome + u"Nome"_s, TFieldType::String, 60);
        tbListagem->AddField(nome + u"Nome"_s, TFieldType::String, fkData, 60);
    }
    // Defaults are filled in whenever the dataset starts a new record.
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };

    QWidget *p = pnCampos;
    // The numbers are the values ColunaDaCompetencia switches on, and they are also what is saved
    // in the configuration; renumbering them would change the meaning of saved choices.
    cbCompetencia = Combo(p, "cbCompetencia", {{9, u"(Todas)"_s}, {1, u"Inclusão"_s}, {2, u"Edição"_s}, {3, u"Emissão"_s},
                                               {4, u"Requisição"_s}, {5, u"Entrega"_s}});
    CriaPeriodo();
    qeHistoricos_ = Lista(this, "qeHistoricos", u"SELECT Código, Descrição FROM Históricos ORDER BY Código"_s);
    qePlanos_ = Lista(this, "qePlanos", u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY "_s +
                                            DataBase::SrvOrderText(u"Descrição"_s));
    lcHistorico = Consulta(p, "lcHistorico", dsDados, u"Histórico"_s, qeHistoricos_, u"Descrição"_s, u"(Todos)"_s);
    lcPlanoDePagamento = Consulta(p, "lcPlanoDePagamento", dsDados, u"PlanoDePagamento"_s, qePlanos_, u"Descrição"_s, u"(Todos)"_s);
    edCliente = Ligado<TDBEdit>(p, "edCliente", dsDados, u"Cliente"_s);
    edClienteNome = Ligado<TDBEdit>(p, "edClienteNome", dsDados, u"ClienteNome"_s);
    edFornecedor = Ligado<TDBEdit>(p, "edFornecedor", dsDados, u"FornecedorDoDocumento"_s);
    edFornecedorNome = Ligado<TDBEdit>(p, "edFornecedorNome", dsDados, u"FornecedorDoDocumentoNome"_s);
    // The names cannot be typed: the handlers below fill them from the codes.
    for (TDBEdit *e : {edClienteNome, edFornecedorNome}) e->setEnabled(false);
    TField *cliente = tbListagem->FieldByName(u"Cliente"_s);
    cliente->OnSetText = [this](TField *f, const QString &texto) {
        TField *nome = tbListagem->FieldByName(u"ClienteNome"_s);
        if (texto.trimmed().isEmpty()) {
            f->Clear();
        } else {
            QVariant resultado;
            FuncoesBusca::ClienteSetText(edCliente, nullptr, texto.trimmed(), false, {}, u"Código;Nome"_s, {}, u"Código"_s, resultado);
            const QVariantList v = resultado.toList();
            if (v.isEmpty() || Funcoes::VarIsNullOrEmpty(v.value(0))) f->Clear();
            else f->SetValue(v.value(0));
            nome->SetValue(v.value(1));
        }
        if (f->IsNull()) nome->SetAsString(u"(Todos)"_s);
    };
    TField *fornecedor = tbListagem->FieldByName(u"FornecedorDoDocumento"_s);
    fornecedor->OnSetText = [this](TField *f, const QString &texto) {
        TField *nome = tbListagem->FieldByName(u"FornecedorDoDocumentoNome"_s);
        if (texto.trimmed().isEmpty()) {
            f->Clear();
        } else {
            QVariant resultado;
            // Here the field itself is passed to the search and the code is not set afterwards,
            // unlike the customer's handler. An empty name is taken as nothing found and clears
            // the field.
            FuncoesBusca::FornecedorSetText(edFornecedor, f, texto.trimmed(), {}, resultado);
            const QVariant v = resultado.toList().value(1);
            if (Funcoes::VarIsNullOrEmpty(v)) f->Clear();
            nome->SetValue(v);
        }
        if (f->IsNull()) nome->SetAsString(u"(Todos)"_s);
    };
    // Sql compares against these numbers: 1 joins the categories, 2 the parties, and anything else
    // falls to the single group.
    cbAgrupamento = Combo(p, "cbAgrupamento", {{0, u"(Nenhum)"_s}, {1, u"Categoria"_s}, {2, u"Favorecido"_s}});
    // This report has no such filter: Criterios does not read the box.
    chConsignado->hide();

    auto *formulario = new QFormLayout;
    auto *competencia = new QLabel(u"Competência "_s, p);
    QFont negrito = competencia->font();
    negrito.setBold(true);
    competencia->setFont(negrito);
    auto *linhaDoPeriodo = new QHBoxLayout;
    linhaDoPeriodo->addWidget(cbCompetencia);
    linhaDoPeriodo->addWidget(FuncoesForm::Rotulo(u"de:"_s, dpDataInicial, p));
    linhaDoPeriodo->addWidget(dpDataInicial);
    linhaDoPeriodo->addWidget(dpHoraInicial);
    linhaDoPeriodo->addWidget(FuncoesForm::Rotulo(u"a:"_s, dpDataFinal, p));
    linhaDoPeriodo->addWidget(dpDataFinal);
    linhaDoPeriodo->addWidget(dpHoraFinal);
    competencia->setBuddy(cbCompetencia);
    formulario->addRow(competencia, linhaDoPeriodo);
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Histórico:"_s, lcHistorico);
    formulario->addRow(u"&Plano de pgto:"_s, lcPlanoDePagamento);
    // The code box is capped at 90 pixels and the name takes the rest of the row.
    const auto linha = [](QWidget *a, QWidget *b) {
        auto *l = new QHBoxLayout;
        l->addWidget(a);
        l->addWidget(b, 1);
        a->setMaximumWidth(90);
        return l;
    };
    formulario->addRow(FuncoesForm::Rotulo(u"&Cliente:"_s, edCliente), linha(edCliente, edClienteNome));
    formulario->addRow(FuncoesForm::Rotulo(u"&Fornecedor:"_s, edFornecedor), linha(edFornecedor, edFornecedorNome));
    formulario->addRow(u"&Setor:"_s, lcSetor);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(FuncoesForm::Rotulo(u"F&ornecedor\ndo produto:"_s, lcFornecedor), lcFornecedor);
    formulario->addRow(FuncoesForm::Rotulo(u"&Tipos:"_s, clTipos), clTipos);
    formulario->addRow(u"&Agrupamento:"_s, cbAgrupamento);
    // A widget holds one layout at a time and Qt refuses a second, so the existing one goes first.
    // Deleting a layout leaves its widgets alive, and they are placed again through the new one.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { periodo(); });
}

void T_fmDIMovimento::FormShow()
{
    // The lists are opened before the base class shows the form, so the look-ups have their rows
    // by then. The test avoids opening them again on a later show.
    for (TQuery *q : {qeHistoricos_, qePlanos_})
        if (!q->Active()) q->Open();
    T_fmDIFiltrosDeEstoque::FormShow();
    // The combo signals only a change of index, so a restored choice equal to the current one
    // would not have updated the date boxes.
    periodo();
}

void T_fmDIMovimento::periodo()
{
    // The boxes are disabled but keep their dates, which return to use when another choice is
    // made.
    const bool comPeriodo = cbCompetencia->currentData().toInt() != 9;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal})
        w->setEnabled(comPeriodo);
}

void T_fmDIMovimento::novosParametros()
{
    LeFiltros();
    // Without a saved choice the period applies to the date of issue, value 3.
    RelatoriosDeEstoque::Escolhe(cbCompetencia, ReadFormConfig(u"cbCompetencia"_s, 3));
    const QDate hoje = QDate::currentDate();
    // The default end is the last day of the current month, almost at midnight, so that the
    // inclusive BETWEEN takes in that whole day. In a leap-year February this is the 29th.
    PeriodoPadrao(QDate(hoje.year(), hoje.month(), hoje.daysInMonth()), QTime(23, 59, 59, 997));
    // The field is left unset when there is no saved plan, which Sql treats as no filter.
    if (const int plano = ReadFormConfig(u"lcPlanoDePagamento"_s, 0); plano > 0)
        tbListagem->FieldByName(u"PlanoDePagamento"_s)->SetAsInteger(plano);
    if (const QString historico = ReadFormConfig(u"lcHistorico"_s, QString()); !historico.isEmpty())
        tbListagem->FieldByName(u"Histórico"_s)->SetAsString(historico);
    // each run starts with no customer and no supplier
    tbListagem->FieldByName(u"ClienteNome"_s)->SetAsString(u"(Todos)"_s);
    tbListagem->FieldByName(u"FornecedorDoDocumentoNome"_s)->SetAsString(u"(Todos)"_s);
    RelatoriosDeEstoque::Escolhe(cbAgrupamento, ReadFormConfig(u"cbAgrupamento"_s, 0));
}

void T_fmDIMovimento::tbListagemBeforePost(TDataSet *d)
{
    // The keys written below must match those novosParametros reads, or a choice would not come
    // back. Customer and document supplier are left out on purpose of starting each run without
    // them.
    T_fmDIFiltrosDeEstoque::tbListagemBeforePost(d);
    WriteFormConfig(u"cbCompetencia"_s, cbCompetencia->currentData().toInt());
    WriteFormConfig(u"lcPlanoDePagamento"_s, d->FieldByName(u"PlanoDePagamento"_s)->AsInteger());
    WriteFormConfig(u"lcHistorico"_s, d->FieldByName(u"Histórico"_s)->AsString(), true);
    WriteFormConfig(u"cbAgrupamento"_s, cbAgrupamento->currentData().toInt());
}

fmDIMovimento::TCriterios T_fmDIMovimento::Criterios() const
{
    // Copies everything into a plain struct, so Sql can build its statement without touching the
    // dialog's controls.
    fmDIMovimento::TCriterios c;
    c.Competencia = cbCompetencia->currentData().toInt();
    c.Inicio = Inicio();
    c.Fim = Fim();
    c.Unidade = Unidade();
    c.Setor = Setor();
    c.Categoria = Categoria();
    c.PlanoDePagamento = qint16(tbListagem->FieldByName(u"PlanoDePagamento"_s)->AsInteger());
    c.Historico = tbListagem->FieldByName(u"Histórico"_s)->AsString();
    // The party values are kept as variants, so that an unset field stays null and can be told
    // apart from a code.
    c.Cliente = tbListagem->FieldByName(u"Cliente"_s)->Value();
    c.Fornecedor = tbListagem->FieldByName(u"FornecedorDoDocumento"_s)->Value();
    c.Fornecedor2 = Fornecedor();
    c.Tipos = TiposMarcados();
    c.Agrupamento = cbAgrupamento->currentData().toInt();
    return c;
}

void T_fmDIMovimento::buOKClick()
{
    // Checked first, because the statement's IN list is built from the marked types.
    ExigeTipos();
    T_fmDIFiltrosDeEstoque::buOKClick();
    // Read after the base handler has finished, so the criteria reflect the record as it was left
    // by it.
    const fmDIMovimento::TCriterios c = Criterios();
    T_fmDIMovimento_RL relatorio;
    QVariantList valores;
    // Sql fills valores while the arguments are being evaluated. This works in either order of
    // evaluation because SetSql takes the list by reference; by value, it could be copied while
    // still empty.
    relatorio.SetSql(fmDIMovimento::Sql(c, valores), valores);
    QString texto;
    const auto soma = [&texto](const QString &parte) { Funcoes::AddStrSep(texto, u";"_s, parte); };
    // Each part of the description appears under the same condition as its filter, so the printed
    // text names what narrowed the rows. With 9 there is no date condition and the period is not
    // mentioned.
    if (c.Competencia != 9)
        soma(cbCompetencia->currentText() + u' ' + Funcoes::AmaciaPeriodo(0, false, c.Inicio, c.Fim));
    if (c.Unidade > 0) soma(u"Unidade: "_s + lcUnidade->currentText());
    if (!c.Historico.isEmpty()) soma(u"Histórico: "_s + lcHistorico->currentText());
    if (c.PlanoDePagamento > 0) soma(u"Plano de Pagamento: "_s + lcPlanoDePagamento->currentText());
    if (!Funcoes::VarIsNullOrEmpty(c.Cliente)) soma(u"Cliente: "_s + tbListagem->FieldByName(u"ClienteNome"_s)->AsString());
    if (!Funcoes::VarIsNullOrEmpty(c.Fornecedor))
        soma(u"Fornecedor: "_s + tbListagem->FieldByName(u"FornecedorDoDocumentoNome"_s)->AsString());
    if (c.Setor > 0) soma(u"Setor: "_s + lcSetor->currentText());
    if (c.Categoria > 0) soma(u"Categoria: "_s + lcCategoria->currentText());
    if (!c.Fornecedor2.isEmpty()) soma(u"Fornecedor: "_s + lcFornecedor->currentText());
    relatorio.qrlbDescricao->Caption = texto;
    // The report is a local object, so it must be finished with by the time this call returns.
    RelatoriosDeEstoque::Mostra(relatorio, Preview ? 0 : 1);
}
