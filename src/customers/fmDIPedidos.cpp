/*
 * Prints orders in one of two ways: a detailed list with the items under each order, or a summary
 * by a chosen grouping. The dialog's buOKClick takes a TOpcoes from the widgets, picks the report
 * by the grouping code 9, and gives it SQL from Detalhada or Agrupada with the values collected in
 * a TCondicoes. Both reports turn the result into prepared lines in corpo_ before printing starts,
 * walking the rows once and closing a block whenever its title or nature changes. That walk
 * depends on the ORDER BY of the matching statement.
 */
#include "customers/fmDIPedidos.h"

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

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;
using LinhasDoRelatorio::TLinha;

namespace RelatorioDePedidos {

namespace {

// Indexed by the date code, in the order of the combo items. The alias is part of the entry
// because inclusion, edit and emission belong to the launch (L), while request and delivery belong
// to the order (P).
const QString kDatas[] = {QString(), u"L.DataDaInclusão"_s, u"L.DataDeEdição"_s, u"L.DataDeEmissão"_s, u"P.DataDaRequisição"_s,
                          u"P.DataDaEntrega"_s};
// A list choice counts as set unless it is invalid, null or empty text; a code of 0 therefore
// still filters.
bool tem(const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }

// Code 9, the "(Todas)" item, falls outside 1 to 5 and adds nothing, so the range test is both the
// no-filter case and the guard of the array index. The periods use separate names, De/Ate and
// De2/Ate2, because both can be in one statement: codes 3 and 5 together ask for orders issued in
// the first period and delivered in the second.
void periodos(const TOpcoes &O, TCondicoes &C)
{
    if (O.Competencia < 1 || O.Competencia > 5) return;
    C.Adiciona(u"("_s + kDatas[O.Competencia] + u" BETWEEN "_s + C.Valor(u"De"_s, QVariant::fromValue(O.De)) + u" AND "_s +
               C.Valor(u"Ate"_s, QVariant::fromValue(O.Ate)) + u')');
    // the second period only narrows the first
    if (O.Competencia2 >= 1 && O.Competencia2 <= 5)
        C.Adiciona(u"("_s + kDatas[O.Competencia2] + u" BETWEEN "_s + C.Valor(u"De2"_s, QVariant::fromValue(O.De2)) + u" AND "_s +
                   C.Valor(u"Ate2"_s, QVariant::fromValue(O.Ate2)) + u')');
}

// Adds the filters both statements share. Agrupada tells whether the caller's FROM joins the items
// as R, and this decides how the sector is tested.
void comuns(const TOpcoes &O, TCondicoes &C, bool Agrupada)
{
    if (tem(O.Unidade)) C.Adiciona(u"(P.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u')');
    // In the detailed list a row is an order, so the sector is tested with EXISTS. A join would
    // repeat the order once per matching item: two items in the sector would print it twice and
    // add its value twice.
    if (tem(O.Setor) && !Agrupada)
        C.Adiciona(u"EXISTS(SELECT * FROM Pedidos_Produtos R WHERE (R.Pedido = P.Código) AND (R.Setor = "_s +
                   C.Valor(u"Setor"_s, O.Setor.toInt()) + u"))"_s);
    if (tem(O.Historico)) C.Adiciona(FuncoesGerais::FiltraHistorico(u"L.Histórico"_s, O.Historico.toString()));
    // EXISTS again, so a launch with several payment plans still gives a single row per order or
    // item.
    if (tem(O.PlanoDePagamento))
        C.Adiciona(u"EXISTS(SELECT * FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = L.Código) AND (PlanoDePagamento = "_s +
                   C.Valor(u"Plano"_s, O.PlanoDePagamento.toInt()) + u"))"_s);
    if (O.Cliente > 0) C.Adiciona(u"(L.Cliente = "_s + C.Valor(u"Cliente"_s, O.Cliente) + u')');
    // Group and type of customer go through subqueries because Agrupada joins Clientes only when
    // grouping by party; a condition on a joined alias would fail in the other groupings.
    if (tem(O.Grupo))
        C.Adiciona(u"(L.Cliente IN (SELECT Código FROM Clientes WHERE Grupo = "_s + C.Valor(u"Grupo"_s, O.Grupo.toString()) + u"))"_s);
    if (tem(O.TipoDeCliente))
        C.Adiciona(u"(L.Cliente IN (SELECT Código FROM Clientes WHERE TipoDeCliente = "_s +
                   C.Valor(u"TipoDeCliente"_s, O.TipoDeCliente.toInt()) + u"))"_s);
    if (O.Fornecedor > 0) C.Adiciona(u"(L.Fornecedor = "_s + C.Valor(u"Fornecedor"_s, O.Fornecedor) + u')');
    // In the summary a row is an item, so the sector picks items directly: of an order with three
    // items, two in the sector, just those two are summed. Detalhada has no outer R, so this form
    // would not work there.
    if (tem(O.Setor) && Agrupada) C.Adiciona(u"(R.Setor = "_s + C.Valor(u"Setor"_s, O.Setor.toInt()) + u')');
}

} // namespace

// One row per order. The caller must attach C to the query that gets this text, and C should be
// new, since conditions pile up in it.
QString Detalhada(const TOpcoes &O, TCondicoes &C)
{
    // A flag of 0 or 1 worked out from the delivery date. It appears in both the select list and
    // the ORDER BY, and the report reads it back under the name Competência.
    const QString entregue = DataBase::SrvIIf(u"P.DataDaEntrega IS NULL"_s, u"0"_s, u"1"_s);
    periodos(O, C);
    // The boxes restrict only when they differ: outgoing orders have nature -1, incoming ones +1.
    // With both or neither checked, the condition on nature below is what remains.
    if (O.Saidas != O.Entradas) C.Adiciona(O.Saidas ? u"(P.Natureza = -1)"_s : u"(P.Natureza = +1)"_s);
    if (O.EmAberto != O.Entregues) C.Adiciona(O.Entregues ? u"(P.DataDaEntrega IS NOT NULL)"_s : u"(P.DataDaEntrega IS NULL)"_s);
    comuns(O, C, false);
    C.Adiciona(u"(P.Natureza <> 0)"_s);
    // The value comes from a view through a LEFT JOIN, so an order without a row there is still
    // listed, with a NULL value. The sort puts undelivered before delivered and then outgoing
    // before incoming, so that the four possible blocks of the report each come out in one piece.
    return QStringList{u"SELECT "_s + entregue +
                           u" AS Competência, P.Natureza, P.DataDaRequisição, L.DataDeEmissão, P.DataDaEntrega, PV.ValorDoPedido, "
                           "P.Código AS Pedido, U.Sigla AS Unidade, H.Descrição AS Histórico, Cl.Nome AS Cliente, Fr.Nome AS Fornecedor, "
                           "L.NF, L.Memorando"_s,
                       u"FROM (((((Pedidos P INNER JOIN Lançamentos L ON P.Lançamento = L.Código) INNER JOIN Unidades U ON P.Unidade = "
                       "U.Código) INNER JOIN Históricos H ON L.Histórico = H.Código) LEFT JOIN vw_Pedidos_Valores PV ON P.Código = "
                       "PV.Pedido) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código) LEFT JOIN Fornecedores Fr ON L.Fornecedor = "
                       "Fr.Código"_s,
                       u"WHERE"_s, C.Sql(),
                       u"ORDER BY "_s + entregue + u", P.Natureza, P.DataDaEntrega, L.DataDeEmissão, P.Código"_s}
        .join(u'\n');
}

// One row per nature and group. Each case supplies a grouping expression together with the join it
// needs, so the two must be changed as a pair; the join is appended after R because several of
// them refer to R.Produto.
QString Agrupada(const TOpcoes &O, TCondicoes &C)
{
    QString grupo, juncao;
    const QString produto = u" INNER JOIN Produtos ON R.Produto = Produtos.Código"_s;
    switch (O.Agrupar) {
    case 1: grupo = u"Unidades.Nome"_s, juncao = u" INNER JOIN Unidades ON P.Unidade = Unidades.Código"_s; break;
    case 2: grupo = u"Históricos.Descrição"_s, juncao = u" INNER JOIN Históricos ON L.Histórico = Históricos.Código"_s; break;
    case 3:
        // The party may be a client or a supplier, hence two LEFT JOINs and the first name that is
        // not NULL.
        grupo = DataBase::SrvIsNull(u"Clientes.Nome"_s, u"Fornecedores.Nome"_s);
        juncao = u" LEFT JOIN Clientes ON L.Cliente = Clientes.Código LEFT JOIN Fornecedores ON L.Fornecedor = Fornecedores.Código"_s;
        break;
    case 5:
        // Orders without a carrier are kept by the LEFT JOIN and gathered under a label instead of
        // a NULL group.
        grupo = DataBase::SrvIsNull(u"Fornecedores.Nome"_s, DataBase::SrvQuotedStr(u"(Não Informada)"_s));
        juncao = u" LEFT JOIN Fornecedores ON L.Transportador = Fornecedores.Código"_s;
        break;
    case 6: grupo = u"Produtos.Descrição"_s, juncao = produto; break;
    case 7: grupo = u"Categorias.Descrição"_s, juncao = produto + u" INNER JOIN Categorias ON Produtos.Categoria = Categorias.Código"_s; break;
    // Serves code 8, the supplier of the product, which is a different person from the supplier of
    // the launch used for the party grouping.
    default:
        grupo = DataBase::SrvIsNull(u"Fornecedores.Nome"_s, DataBase::SrvQuotedStr(u"(Não Informado)"_s));
        juncao = produto + u" LEFT JOIN Fornecedores ON Produtos.Fornecedor = Fornecedores.Código"_s;
    }
    periodos(O, C);
    comuns(O, C, true);
    // Lines with zero quantity and lines with a nonzero SubItem are kept out of the sums and of
    // the average price.
    C.Adiciona(u"(P.Natureza <> 0) AND (R.QDE <> 0) AND (R.SubItem = 0)"_s);
    // The average is taken over item lines and not weighted by quantity: unit prices 10 and 20
    // give 15 even if 9 were sold at 10 and 1 at 20. A zero factor becomes NULL, which avoids a
    // division by zero and is skipped by AVG. Quantity and total carry the sign of the nature, so
    // 3 boxes with factor 12 going out give -36.
    return QStringList{u"SELECT P.Natureza, "_s + grupo + u" AS Grupo, AVG(R.Preço / "_s + DataBase::SrvNullIf(u"R.Fator"_s, u"0"_s) +
                           u") AS PreçoMédio, SUM(P.Natureza * R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal * P.Natureza) AS Total"_s,
                       u"FROM Pedidos P INNER JOIN Lançamentos L ON P.Lançamento = L.Código INNER JOIN Pedidos_Produtos R ON P.Código = "
                       "R.Pedido"_s +
                           juncao,
                       u"WHERE"_s, C.Sql(), u"GROUP BY P.Natureza, "_s + grupo, u"ORDER BY P.Natureza, "_s + grupo}
        .join(u'\n');
}

} // namespace RelatorioDePedidos

// ---------------------------------------------------------------------------------------------

namespace {
// A missing date, such as the delivery of an open order, prints as blank.
QString dataPedido(const TField *f) { return f->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, f->AsDateTime()); }
QString valorPedido(double v) { return Funcoes::FormatFloat(u",0.00"_s, v); }
} // namespace

// Sets up title and paper; the contents are produced later, in qrRelatorioBeforePrint.
T_fmDIPedidos_RL::T_fmDIPedidos_RL(QObject *parent) : T_RL(parent), corpo_(*this)
{
    setObjectName(u"fmDIPedidos_RL"_s);
    qrRelatorio->ReportTitle = u"Pedidos"_s;
    UsaPapel(QPageSize(QPageSize::Letter));
}

// Builds the whole report body as lines. One query supplies the orders, and a further query is run
// for the items of each order.
void T_fmDIPedidos_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The base goes first and may refuse the printing, in which case nothing is opened or built.
    T_RL::qrRelatorioBeforePrint(PrintReport);
    if (!PrintReport) return;
    // Lines from an earlier run of the same object would otherwise stay in front of the new ones.
    corpo_.Limpa();
    if (!LinhasDoRelatorio::Abre(*this, *qeRelatorio)) {
        PrintReport = false;
        return;
    }
    auto &L = corpo_.Linhas;
    L.push_back(TLinha()
                    .Celula(u"Emissão"_s, 0, 20, Qt::AlignLeft, true)
                    .Celula(u"Requisição"_s, 22, 20, Qt::AlignLeft, true)
                    .Celula(u"Entrega"_s, 44, 20, Qt::AlignLeft, true)
                    .Celula(u"Pedido"_s, 66, 100, Qt::AlignLeft, true)
                    .Celula(u"Valor"_s, 168, 24, Qt::AlignRight, true));
    QString grupo;
    double soma = 0;
    int n = 0;
    bool sombra = false;
    // Closes the current block using the variables as they stand, so it must run before they are
    // reset. An empty grupo means no block was opened yet, which covers both the first row and a
    // result with no rows.
    const auto rodape = [&] {
        if (grupo.isEmpty()) return;
        L.push_back(TLinha()
                        .Celula(u"Total de "_s + grupo + u':', 0, 120, Qt::AlignLeft, true)
                        .Celula(Funcoes::FormatFloat(u",0"_s, n) + u" Pedido"_s + (n > 1 ? u"s"_s : QString()), 120, 40, Qt::AlignLeft, true)
                        .Celula(valorPedido(soma), 168, 24, Qt::AlignRight, true));
    };
    for (qeRelatorio->First(); !qeRelatorio->Eof(); qeRelatorio->Next()) {
        const auto f = [this](const char *nome) { return qeRelatorio->FieldByName(QString::fromUtf8(nome)); };
        const int natureza = f("Natureza")->AsInteger();
        const bool entregue = f("Competência")->AsInteger() == 1;
        // The wording depends on nature and delivery flag: -1 with flag 0 ends in "A ENTREGAR", +1
        // with flag 1 in "RECEBIDAS". The finished title doubles as the break key, so both facts
        // are compared at once.
        const QString titulo = (FuncoesGerais::DescricaoDaNaturezaPedidos(natureza, true) + u' ' +
                                (natureza < 0 ? (entregue ? u"entregues"_s : u"a entregar"_s) : (entregue ? u"recebidas"_s : u"a receber"_s)))
                                   .toUpper();
        // The footer of the previous block comes before the reset, then the new title. Shading
        // restarts too, so the first order of a block is white.
        if (titulo != grupo) {
            rodape();
            grupo = titulo, soma = 0, n = 0, sombra = false;
            L.push_back(TLinha::Com(5).Celula(titulo, 0, 190, Qt::AlignLeft, true));
        }
        // Joins number, branch, history and party into one cell, using the supplier when the
        // client's name is empty. Invoice number and memo are appended only when present, and an
        // invoice number of 0 counts as absent.
        QString d = Funcoes::MultID(qint64(f("Pedido")->AsFloat())) + u' ' + f("Unidade")->AsString() + u", "_s + f("Histórico")->AsString() +
                    u" de "_s + (f("Cliente")->AsString().isEmpty() ? f("Fornecedor")->AsString() : f("Cliente")->AsString());
        if (!f("NF")->IsNull() && f("NF")->AsFloat() != 0) d += u", nf "_s + f("NF")->AsString();
        if (!f("Memorando")->AsString().isEmpty()) d += u", "_s + f("Memorando")->AsString();
        // The colour alternates per order and not per printed line; the item lines below reuse
        // fundo, so an order and its items read as one strip.
        const QColor fundo = sombra ? AlternateRowColor() : QColor(Qt::white);
        sombra = !sombra;
        TLinha l;
        l.Fundo = fundo;
        // A NULL value is left blank here instead of being printed as 0,00.
        l.Celula(dataPedido(f("DataDeEmissão")), 0, 20)
            .Celula(dataPedido(f("DataDaRequisição")), 22, 20)
            .Celula(dataPedido(f("DataDaEntrega")), 44, 20)
            .Celula(d, 66, 100)
            .Celula(f("ValorDoPedido")->IsNull() ? QString() : valorPedido(f("ValorDoPedido")->AsFloat()), 168, 24, Qt::AlignRight);
        L.push_back(l);
        // The block total adds the order values from the view, not the item totals worked out
        // below. An order without a value still counts in n.
        soma += f("ValorDoPedido")->AsFloat(), ++n;
        // the round's items, in its colour
        TQuery q;
        q.SetSQL(u"SELECT R.Produto, D.Descrição AS ProdutoD, D.UNE AS UN, R.Preço, R.QDE, R.PreçoTotal\nFROM Pedidos_Produtos R INNER "
                 "JOIN Produtos D ON R.Produto = D.Código\nWHERE (R.Pedido = :P)"_s +
                 (Setor.isValid() && !Setor.isNull() ? u" AND (R.Setor = :Setor)"_s : QString()) + u"\nORDER BY R.Item"_s);
        q.Parameters().ParamByName(u"P"_s).Value = f("Pedido")->AsInteger();
        // The parameter exists only if the sector clause was added above, so it is looked up with
        // FindParam and tested.
        if (TParameter *s = q.Parameters().FindParam(u"Setor"_s)) s->Value = Setor.toInt();
        DataBase::AbreDataSet(&q);
        // An order without items gets neither the item header nor a total line. Skipping ahead is
        // harmless to the outer loop, as Next is in its for header.
        if (q.Eof()) continue;
        L.push_back(TLinha()
                        .Celula(u"Produto/Serviço"_s, 70, 80, Qt::AlignLeft, true)
                        .Celula(u"QDE"_s, 120, 20, Qt::AlignRight, true)
                        .Celula(u"Unitário"_s, 144, 22, Qt::AlignRight, true)
                        .Celula(u"Prc. Total"_s, 168, 24, Qt::AlignRight, true));
        // The line was already moved into the list, so the colour is set on the stored copy.
        L.back().Fundo = fundo;
        int itens = 0;
        double qde = 0, total = 0;
        for (; !q.Eof(); q.Next()) {
            TLinha i;
            i.Fundo = fundo;
            const QString un = q.FieldByName(u"UN"_s)->AsString();
            // The number of decimals of the quantity follows the unit of the product, which is why
            // the unit is read first.
            i.Celula(FuncoesGerais::CodigoDoProduto(q.FieldByName(u"Produto"_s)->Value()) + u' ' + q.FieldByName(u"ProdutoD"_s)->AsString(), 70, 48)
                .Celula(Funcoes::FormatFloat(FuncoesGerais::DF_UN(un), q.FieldByName(u"QDE"_s)->AsFloat()), 120, 20, Qt::AlignRight)
                .Celula(valorPedido(q.FieldByName(u"Preço"_s)->AsFloat()), 144, 22, Qt::AlignRight)
                .Celula(valorPedido(q.FieldByName(u"PreçoTotal"_s)->AsFloat()), 168, 24, Qt::AlignRight);
            L.push_back(i);
            // These sums belong to one order and restart with the next; they do not feed the block
            // footer.
            ++itens, qde += q.FieldByName(u"QDE"_s)->AsFloat(), total += q.FieldByName(u"PreçoTotal"_s)->AsFloat();
        }
        TLinha t;
        t.Fundo = fundo;
        t.Celula(u"Total: "_s + Funcoes::Concorda(u"%c produto*s"_s, u'*', itens), 70, 48, Qt::AlignLeft, true)
            .Celula(Funcoes::FormatFloat(u",0.###"_s, qde), 120, 20, Qt::AlignRight, true)
            .Celula(valorPedido(total), 168, 24, Qt::AlignRight, true);
        L.push_back(t);
    }
    // The loop closes a block only when another begins, so the last one is closed here.
    rodape();
}

// The summary counterpart of the detailed report, fed by Agrupada; it needs no further queries
// while printing.
T_fmDIPedidos_RL2::T_fmDIPedidos_RL2(QObject *parent) : T_RL(parent), corpo_(*this)
{
    setObjectName(u"fmDIPedidos_RL2"_s);
    qrRelatorio->ReportTitle = u"Pedidos Resumidos"_s;
    UsaPapel(QPageSize(QPageSize::Letter));
}

// Prints one line per group under a title for each nature, with a total per nature and a balance
// at the end.
void T_fmDIPedidos_RL2::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL::qrRelatorioBeforePrint(PrintReport);
    if (!PrintReport) return;
    corpo_.Limpa();
    if (!LinhasDoRelatorio::Abre(*this, *qeRelatorio)) {
        PrintReport = false;
        return;
    }
    auto &L = corpo_.Linhas;
    L.push_back(TLinha()
                    .Celula(u"Grupo"_s, 0, 110, Qt::AlignLeft, true)
                    .Celula(u"Prc. Médio"_s, 112, 24, Qt::AlignRight, true)
                    .Celula(u"QDE"_s, 138, 24, Qt::AlignRight, true)
                    .Celula(u"Total"_s, 164, 28, Qt::AlignRight, true));
    // 99 marks that no nature was opened yet. The rows' own natures decide the breaks, and
    // naturezas counts how many blocks were opened.
    int natureza = 99, naturezas = 0;
    double qde = 0, total = 0, qdeGeral = 0, totalGeral = 0;
    QString titulo;
    bool sombra = false;
    // Writes the totals of the block just ended, and nothing when the marker is still in place, as
    // with an empty result.
    const auto rodape = [&] {
        if (natureza == 99) return;
        L.push_back(TLinha()
                        .Celula(u"Total de "_s + titulo + u':', 0, 110, Qt::AlignLeft, true)
                        .Celula(Funcoes::FormatFloat(u",0.###"_s, qde), 138, 24, Qt::AlignRight, true)
                        .Celula(valorPedido(total), 164, 28, Qt::AlignRight, true));
    };
    for (qeRelatorio->First(); !qeRelatorio->Eof(); qeRelatorio->Next()) {
        const auto f = [this](const char *nome) { return qeRelatorio->FieldByName(QString::fromUtf8(nome)); };
        // Relies on the rows being sorted by nature; unsorted rows would open the same block
        // several times and raise naturezas wrongly.
        if (f("Natureza")->AsInteger() != natureza) {
            rodape();
            natureza = f("Natureza")->AsInteger(), qde = total = 0, sombra = false, ++naturezas;
            titulo = FuncoesGerais::DescricaoDaNatureza(natureza, 1, true).toUpper();
            L.push_back(TLinha::Com(5).Celula(titulo, 0, 190, Qt::AlignLeft, true));
        }
        TLinha l;
        l.Fundo = sombra ? AlternateRowColor() : QColor(Qt::white);
        sombra = !sombra;
        // Quantities and totals are printed with the sign the statement gave them, so those of
        // outgoing orders come out negative. The average price is not signed.
        l.Celula(f("Grupo")->AsString(), 0, 110)
            .Celula(valorPedido(f("PreçoMédio")->AsFloat()), 112, 24, Qt::AlignRight)
            .Celula(Funcoes::FormatFloat(u",0.###"_s, f("QDE")->AsFloat()), 138, 24, Qt::AlignRight)
            .Celula(valorPedido(f("Total")->AsFloat()), 164, 28, Qt::AlignRight);
        L.push_back(l);
        // Two sets of sums run side by side: the first is cleared at each break, the second runs
        // to the end for the balance.
        qde += f("QDE")->AsFloat(), total += f("Total")->AsFloat();
        qdeGeral += f("QDE")->AsFloat(), totalGeral += f("Total")->AsFloat();
    }
    rodape();
    // With a single nature the balance would repeat the block total, so it appears only from two
    // on. As outgoing amounts are negative, plain addition gives the difference: 500 in and -300
    // out leave 200, while 300 in and -500 out leave -200, printed in red.
    if (naturezas > 1)
        L.push_back(TLinha()
                        .Celula(u"Saldo:"_s, 0, 110, Qt::AlignLeft, true)
                        .Celula(Funcoes::FormatFloat(u",0.###"_s, qdeGeral), 138, 24, Qt::AlignRight, true, qdeGeral < 0 ? Qt::red : Qt::black)
                        .Celula(valorPedido(totalGeral), 164, 28, Qt::AlignRight, true, totalGeral < 0 ? Qt::red : Qt::black));
}

// ---------------------------------------------------------------------------------------------

T_fmDIPedidos::T_fmDIPedidos(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDIPedidos"_s);
    setWindowTitle(u"Pedidos"_s);
    tbListagem->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    namespace E = EscolhasDosRelatorios;
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    auto *gbPedidos = new QGroupBox(u"Pedidos"_s, pagina);
    auto *lpe = new QHBoxLayout(gbPedidos);
    chEntradas = new QCheckBox(u"&Entradas"_s, gbPedidos), chSaidas = new QCheckBox(u"&Saídas"_s, gbPedidos);
    chEntradas->setObjectName(u"chEntradas"_s), chSaidas->setObjectName(u"chSaidas"_s);
    lpe->addWidget(chEntradas), lpe->addWidget(chSaidas);
    auto *gbPosicao = new QGroupBox(u"Posição "_s, pagina);
    auto *lpo = new QHBoxLayout(gbPosicao);
    chEmAberto = new QCheckBox(u"Em &aberto"_s, gbPosicao), chEntregues = new QCheckBox(u"E&ntregues"_s, gbPosicao);
    chEmAberto->setObjectName(u"chEmAberto"_s), chEntregues->setObjectName(u"chEntregues"_s);
    lpo->addWidget(chEmAberto), lpo->addWidget(chEntregues);
    f->addRow(gbPedidos);
    f->addRow(gbPosicao);
    // Items carry their code as data: 9 for "(Todas)" at index 0, then 1 to 5. Code and index are
    // not interchangeable for the first item, so the rest of the class reads currentData.
    const auto combo = [&](const char *nome) {
        auto *c = new QComboBox(pagina);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItem(u"(Todas)"_s, 9);
        const QStringList t{u"Inclusão"_s, u"Edição"_s, u"Emissão"_s, u"Requisição"_s, u"Entrega"_s};
        for (int i = 0; i < t.size(); ++i) c->addItem(t[i], i + 1);
        return c;
    };
    cbCompetencia = combo("cbCompetencia"), cbCompetencia2 = combo("cbCompetencia2");
    dpDataInicial = E::Data(pagina, u"dpDataInicial"_s), dpHoraInicial = E::Hora(pagina, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(pagina, u"dpDataFinal"_s), dpHoraFinal = E::Hora(pagina, u"dpHoraFinal"_s);
    dpDataInicial2 = E::Data(pagina, u"dpDataInicial2"_s), dpHoraInicial2 = E::Hora(pagina, u"dpHoraInicial2"_s);
    dpDataFinal2 = E::Data(pagina, u"dpDataFinal2"_s), dpHoraFinal2 = E::Hora(pagina, u"dpHoraFinal2"_s);
    const auto par = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a), h->addWidget(b);
        return h;
    };
    // Font settings pass down to child widgets, so the check boxes inside the two group boxes turn
    // bold as well.
    auto *lbComp = new QLabel(u"Competência "_s, pagina);
    QFont negrito = lbComp->font();
    negrito.setBold(true);
    lbComp->setFont(negrito), gbPedidos->setFont(negrito), gbPosicao->setFont(negrito);
    f->addRow(lbComp, cbCompetencia);
    f->addRow(FuncoesForm::Rotulo(u"&Entre:"_s, dpDataInicial), par(dpDataInicial, dpHoraInicial));
    f->addRow(FuncoesForm::Rotulo(u"&e:"_s, dpDataFinal), par(dpDataFinal, dpHoraFinal));
    f->addRow(u"e:"_s, cbCompetencia2);
    f->addRow(u"Entre:"_s, par(dpDataInicial2, dpHoraInicial2));
    f->addRow(u"e:"_s, par(dpDataFinal2, dpHoraFinal2));
    const auto lista = [&](const char *nome, const QString &sql, const QString &vazio, const QString &rotulo) {
        auto *c = E::Lista(pagina, QString::fromLatin1(nome), sql, vazio);
        f->addRow(rotulo, c);
        return c;
    };
    lcUnidade = lista("lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"Unidade:"_s);
    // Sorted by level and not by description, unlike the neighbouring lists.
    lcHistorico = lista("lcHistorico", u"SELECT Código, Descrição FROM Históricos ORDER BY Nível"_s, u"(Todos)"_s, u"Histórico:"_s);
    lcPlanoDePagamento = lista("lcPlanoDePagamento", u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY Descrição"_s, u"(Todos)"_s,
                               u"Plano de pagamento:"_s);
    lcSetor = lista("lcSetor", u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s, u"(Todos)"_s, u"Setor:"_s);
    edCliente = new QLineEdit(pagina);
    edCliente->setObjectName(u"edCliente"_s);
    f->addRow(u"Cliente:"_s, edCliente);
    lcGrupo = lista("lcGrupo", u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s, u"(Todos)"_s, u"Grupo:"_s);
    lcTipoDeCliente = lista("lcTipoDeCliente", u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s, u"(Todos)"_s,
                            u"Tipo de cliente:"_s);
    edFornecedor = new QLineEdit(pagina);
    edFornecedor->setObjectName(u"edFornecedor"_s);
    f->addRow(u"Fornecedor:"_s, edFornecedor);
    EscolhasDosRelatorios::Busca(edCliente, EscolhasDosRelatorios::buCliente);
    EscolhasDosRelatorios::Busca(edFornecedor, EscolhasDosRelatorios::buFornecedor);
    cbAgrupar = new QComboBox(pagina);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    // The numbers are the cases of Agrupada, with 8 reaching its default branch; 9 never gets
    // there, because buOKClick takes it as the detailed report. Code 4 is not offered.
    const QList<QPair<int, QString>> grupos{{9, u"(Não Agrupar)"_s}, {1, u"Unidade"_s},   {2, u"Histórico"_s}, {3, u"Favorecido"_s},
                                            {5, u"Transportadora"_s}, {6, u"Produto"_s}, {7, u"Categoria"_s}, {8, u"Fornecedor"_s}};
    for (const auto &[v, t] : grupos) cbAgrupar->addItem(t, v);
    auto *lbAgrupar = new QLabel(u"&Agrupar por:"_s, pagina);
    // The buddy is what makes the mnemonic in the label move the focus to the combo.
    lbAgrupar->setBuddy(cbAgrupar);
    f->addRow(lbAgrupar, cbAgrupar);
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    // Setting a layout has no effect while the widget holds another, so one of a different type is
    // removed before the new one is made.
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
    // Connected after the combos are filled and the date fields exist, because filling changes the
    // index and regras uses those fields.
    for (QComboBox *c : {cbCompetencia, cbCompetencia2}) connect(c, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

void T_fmDIPedidos::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    for (QCheckBox *c : {chEntradas, chSaidas, chEmAberto, chEntregues}) c->setChecked(ReadControlConfig(c, true));
    // An unknown saved code makes findData return -1, which is raised to 0 and shows "(Todas)".
    // The emission date is the choice when nothing was saved.
    cbCompetencia->setCurrentIndex(std::max(0, int(cbCompetencia->findData(ReadControlConfig(cbCompetencia, 3)))));
    // The second filter starts switched off each time; buOKClick does not store it either.
    cbCompetencia2->setCurrentIndex(0);
    cbAgrupar->setCurrentIndex(std::max(0, int(cbAgrupar->findData(ReadControlConfig(cbAgrupar, 9)))));
    const QDate hoje = QDate::currentDate();
    for (QDateEdit *d : {dpDataInicial, dpDataInicial2}) d->setDate(QDate(hoje.year(), hoje.month(), 1));
    // The last day of the current month is found by going one month ahead from the 1st and one day
    // back, which handles month lengths and leap years: 1 February 2024 gives 1 March, then 29
    // February.
    for (QDateEdit *d : {dpDataFinal, dpDataFinal2}) d->setDate(QDate(hoje.year(), hoje.month(), 1).addMonths(1).addDays(-1));
    for (QTimeEdit *t : {dpHoraInicial, dpHoraInicial2}) t->setTime(QTime(0, 0));
    for (QTimeEdit *t : {dpHoraFinal, dpHoraFinal2}) t->setTime(DialogosDeVendas::FimDoDia());
    DialogosDeVendas::HabilitaUnidadeESetor(lcUnidade, nullptr);
    // Called directly because a combo whose index did not change sent no signal.
    regras();
}

void T_fmDIPedidos::regras()
{
    // Date and time fields of the first period are usable unless "(Todas)" is chosen.
    const bool primeira = cbCompetencia->currentData().toInt() != 9;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal}) w->setEnabled(primeira);
    const int c2 = cbCompetencia2->currentData().toInt();
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial2, dpHoraInicial2, dpDataFinal2, dpHoraFinal2})
        w->setEnabled(c2 >= 1 && c2 <= 8);
}

// Gathers the widgets into plain values, so the statement builders do not depend on the dialog.
RelatorioDePedidos::TOpcoes T_fmDIPedidos::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    RelatorioDePedidos::TOpcoes o;
    o.Entradas = chEntradas->isChecked(), o.Saidas = chSaidas->isChecked();
    o.EmAberto = chEmAberto->isChecked(), o.Entregues = chEntregues->isChecked();
    o.Competencia = cbCompetencia->currentData().toInt(), o.Competencia2 = cbCompetencia2->currentData().toInt();
    o.De = E::Limite(dpDataInicial, dpHoraInicial), o.Ate = E::Limite(dpDataFinal, dpHoraFinal);
    o.De2 = E::Limite(dpDataInicial2, dpHoraInicial2), o.Ate2 = E::Limite(dpDataFinal2, dpHoraFinal2);
    o.Unidade = E::Valor(lcUnidade), o.Historico = E::Valor(lcHistorico), o.PlanoDePagamento = E::Valor(lcPlanoDePagamento);
    o.Setor = E::Valor(lcSetor), o.Grupo = E::Valor(lcGrupo), o.TipoDeCliente = E::Valor(lcTipoDeCliente);
    // An empty or non-numeric code becomes 0, and comuns adds a condition only above 0.
    o.Cliente = edCliente->text().trimmed().toInt(), o.Fornecedor = edFornecedor->text().trimmed().toInt();
    o.Agrupar = cbAgrupar->currentData().toInt();
    return o;
}

void T_fmDIPedidos::buOKClick()
{
    T_fmDI::buOKClick();
    namespace E = EscolhasDosRelatorios;
    // Choices are stored before the report is built. The dates are not among them, as FormCreate
    // sets them from the current month.
    for (QCheckBox *c : {chEntradas, chSaidas, chEmAberto, chEntregues}) WriteControlConfig(c, c->isChecked());
    WriteControlConfig(cbCompetencia, cbCompetencia->currentData().toInt());
    WriteControlConfig(cbAgrupar, cbAgrupar->currentData().toInt());
    const RelatorioDePedidos::TOpcoes o = Opcoes();
    DialogosDeVendas::TCriterios c;
    // Follows periodos: a second period is described only when there is a first, so the printed
    // criteria match the conditions applied.
    if (o.Competencia != 9) {
        c.AdicionaPeriodo(cbCompetencia->currentText(), o.De, o.Ate, 1);
        if (o.Competencia2 != 9) c.AdicionaPeriodo(cbCompetencia2->currentText(), o.De2, o.Ate2, 1);
    }
    c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
    c.Adiciona(u"Setor: "_s, E::Texto(lcSetor));
    c.Adiciona(u"Histórico: "_s, E::Texto(lcHistorico));
    c.Adiciona(u"Plano de Pagamento: "_s, E::Texto(lcPlanoDePagamento));
    // Looks up the name behind a code for the printed criteria; 0 or less returns empty text and
    // skips the lookup.
    const auto nome = [](bool cliente, qint32 codigo) {
        if (codigo <= 0) return QString();
        FuncoesInfo::TInfoFavorecido f;
        if (cliente) FuncoesInfo::GetInfoCliente(QString::number(codigo), f);
        else FuncoesInfo::GetInfoFornecedor(codigo, f);
        return f.Nome;
    };
    c.Adiciona(u"Cliente: "_s, nome(true, o.Cliente));
    c.Adiciona(u"Grupo: "_s, E::Texto(lcGrupo));
    c.Adiciona(u"Tipo de Cliente: "_s, E::Texto(lcTipoDeCliente));
    c.Adiciona(u"Fornecedor: "_s, nome(false, o.Fornecedor));
    TCondicoes cond;
    // The statement and the report class must be paired, since each report reads column names that
    // only its own statement returns.
    if (o.Agrupar == 9) {
        T_fmDIPedidos_RL r;
        // Handed over separately because the report runs its own item query, which the conditions
        // in cond do not reach.
        r.Setor = o.Setor;
        r.qeRelatorio->SetSQL(RelatorioDePedidos::Detalhada(o, cond));
        // Must come after Detalhada, which is what fills cond.
        cond.LigaEm(r.qeRelatorio);
        r.qrlbDescricao->Caption = c.Texto();
        DialogosDeVendas::Mostra(r, Preview ? 0 : 1);
    } else {
        T_fmDIPedidos_RL2 r;
        r.qeRelatorio->SetSQL(RelatorioDePedidos::Agrupada(o, cond));
        cond.LigaEm(r.qeRelatorio);
        // The grouping leads the description, and the separator is added only if criteria follow,
        // so no stray "; " is left at the end.
        r.qrlbDescricao->Caption = u"Agrupado por: "_s + cbAgrupar->currentText() + (c.Texto().isEmpty() ? QString() : u"; "_s + c.Texto());
        DialogosDeVendas::Mostra(r, Preview ? 0 : 1);
    }
}
