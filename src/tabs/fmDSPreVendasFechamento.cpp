/*
 * Closes the tabs held by this session, or records a counter sale, with several payment rows. The
 * namespace functions load the tabs, do the arithmetic and write the result; the form copies the
 * load into memory tables, keeps the totals up to date through field events, and Gravar gathers
 * everything into a TGravacao that Grava stores in one transaction. On a fiscal printer the coupon
 * advances while items and payments are entered, so cancelling the header also cancels an open
 * coupon. Carregando and calculando_ hold the field events back while the code itself writes
 * fields. The receipt is printed after the commit and can be retried without storing again.
 */
#include "tabs/fmDSPreVendasFechamento.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaPedidos.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmDefault.h"
#include "shell/fmAguarde.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Produtos.Status: a product never merged with another line of it.
constexpr qint32 ProdutoSeparado = 512;
// Lançamentos.Status of a closed tab, of a bill printed and of the service charge kept.
constexpr qint32 TabEncerrada = 0x300;
// Tested by imprime on the launches closed, to choose the receipt's options.
constexpr qint32 FechamentoContaImpressa = 32;
// Gravar clears this bit, and the charge with it, when the first payment plan is not Comissionado.
constexpr qint32 FechamentoComServico = 64;
// Status of a counter sale paid at once; a pending one is stored with Status 0.
constexpr qint32 VendaDeBalcao = 0x404;
// Status of the new launch that gathers several tabs closed together.
constexpr qint32 Agrupamento = 8;
// TImpDocumento flags: every bill printed (simplified voucher), a pending counter sale.
constexpr quint16 TodasAsContas = 16;
constexpr quint16 VendaPendente = 122;
// The pending counter sale's pseudo-plan.
constexpr qint16 PlanoPendente = -1;
// Lançamentos_PlanosDePagamento.Status of a row paid with the customer's advance credit.
constexpr qint16 PagoComCredito = 0x80;
// FormCreate sets this limit, with both signs, on the quantity and the total of a line.
constexpr double MaiorValorDaLinha = 922337203685477.0;

const QString Conflito = u"Lançamento modificado por outra conexão"_s;

Currency fechCentavos(bool arredonda, Currency v) { return Funcoes::Rounded(arredonda, 2, v); }

// Zeros on the left make text order agree with number order: 12 becomes 0000012 and sorts before
// 0000100, while "12" alone would come after "100".
QString fechSete(qint64 n) { return Funcoes::IntToStrZero(7, true, double(n)); }

// Reports each finished step to the hook, when one is set. The calls Grava makes before its Commit
// run inside the transaction, so an exception from the hook there stops the closing at that step.
void fechPasso(const QString &nome)
{
    if (fmDSPreVendasFechamento::PassoDoFechamento) fmDSPreVendasFechamento::PassoDoFechamento(nome);
}

// Raises an error instead of letting the callers use a null connection.
TConnection &fechConexao()
{
    TConnection *c = TConnection::Default();
    if (!c) throw EAssertionFailed(u"Sem conexão com o banco de dados."_s);
    return *c;
}

// The columns are read by position, so their order is part of the contract with
// CarregaLancamentos, and the ORDER BY is too: the loader recognises a new tab or order by the
// code changing from one row to the next. The conditions on P.Natureza and R.SubItem also drop
// tabs without an order or main line, in spite of the LEFT JOINs.
QString fechTextoDosItens()
{
    return QStringList{
        u"SELECT P.Lançamento, L.Tipo, L.CheckIn, R.Pedido, P.Vendedor, P.Comissão, R.Item, R.Produto, R.Preço, "
        "R.QDE, R.PreçoTotal, LV.ValorDaComissão"_s,
        u"FROM ((Lançamentos L LEFT JOIN Pedidos P ON L.Código = P.Lançamento) LEFT JOIN Pedidos_Produtos R ON "
        "P.Código = R.Pedido) LEFT JOIN ("_s
            + FuncoesGerais::ViewComissao(true, u8("L.DataDeEmissão IS NULL")) + u") LV ON L.Código = LV.Lançamento"_s,
        u"WHERE (L.ConexãoDaEmissão = :P) AND (L.DataDeEmissão IS NULL) AND (P.Natureza = -1) AND (R.SubItem = 0)"_s,
        u"ORDER BY P.Lançamento, R.Pedido, R.Item"_s,
    }.join(u'\n');
}

// One row per payment plan; the loader adds the rows up into a single figure.
QString fechTextoDosAdiantamentos()
{
    return u"SELECT P.PlanoDePagamento, SUM(P.ValorPago) ValorPago "
           "FROM Lançamentos L INNER JOIN Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento "
           "WHERE (L.ConexãoDaEmissão = :P) AND (L.DataDeEmissão IS NULL) "
           "GROUP BY P.PlanoDePagamento ORDER BY P.PlanoDePagamento"_s;
}

// Forms outside the table, and form 0, give 0, so ATD_TIPOS is not read out of its range.
int fechTipoBase(int Tipo)
{
    const int forma = Constantes::TipoToFormaDeAtendimento(Tipo);
    return forma > 0 && forma < Constantes::ATD_COUNT ? Constantes::ATD_TIPOS.at(forma) : 0;
}

} // namespace

// =============================================================================================
// Grouping, order, totals and the discount

namespace fmDSPreVendasFechamento {

std::function<void(const QString &)> PassoDoFechamento;

// Compares order, then item, then product as one text key. Merged groups carry order 0 and item 0,
// so they come first, sorted by product: a merged product 40 comes before product 7 of order 12.
int CompareItens(const TItem &A, const TItem &B)
{
    const QString a = fechSete(A.Pedido) + fechSete(A.Item) + fechSete(A.Produto);
    const QString b = fechSete(B.Pedido) + fechSete(B.Item) + fechSete(B.Produto);
    return a.compare(b, Qt::CaseInsensitive);
}

// Turns tab lines into bill lines. Product 7 at 5.00 with quantities 2 and 1 ends as one group of
// quantity 3 and total 15.00; the same product at 6.00 starts another group. Products marked as
// separate, those sold by KG and fractional quantities get a group of their own.
void AgrupaItem(QList<TItem> &Grupos, const TItem &Linha, qint32 StatusDoProduto, const QString &UNA)
{
    const bool quilo = UNA.compare(u"KG"_s, Qt::CaseInsensitive) == 0;
    const bool fracionado = Linha.QDE != std::trunc(Linha.QDE);
    // A negative quantity does not enter here even for a separate or weighed product: it goes on
    // to the merging below and lowers the matching group.
    if (Linha.QDE >= 0 && ((StatusDoProduto & ProdutoSeparado) || quilo || fracionado)) {
        TItem g = Linha;
        // Only a line kept apart by its product keeps its round and item: a fractional
        // quantity alone sorts with the merged lines.
        if (!(StatusDoProduto & ProdutoSeparado) && !quilo) g.Pedido = 0, g.Item = 0;
        Grupos.append(g);
        return;
    }
    for (TItem &g : Grupos) {
        // A group with an order or item number was kept apart on purpose and takes no other line.
        if (g.Pedido != 0 || g.Item != 0 || g.Produto != Linha.Produto || g.Preco != Linha.Preco) continue;
        // A lone fractional quantity has order 0 and item 0 like a merged group, so it has to be
        // recognised by its quantity to stay alone.
        if (g.QDE != std::trunc(g.QDE)) continue;
        g.QDE += Linha.QDE;
        g.Total += Linha.Total;
        return;
    }
    // The zeros mark the group as open to later lines of the same product and price.
    TItem g = Linha;
    g.Pedido = 0;
    g.Item = 0;
    Grupos.append(g);
}

// The advance is left out: what the customer has already paid does not lower the amount a discount
// percentage applies to. A subtotal of 100.00 with 10.00 of service and 5.00 of delivery gives
// 115.00.
Currency BaseDoDesconto(const TTotais &T) { return T.SubTotal + T.TaxaDeServico + T.Consumacao + T.TaxaDeEntrega; }

// With subtotal 100.00, service 10.00, delivery 5.00, advance 30.00 and discount 11.50 the result
// is 73.50. It is not limited at zero, so an advance above the bill gives a negative total.
Currency TotalAPagar(const TTotais &T, bool Arredondar)
{
    return fechCentavos(Arredondar, T.SubTotal - T.Adiantamento + T.TaxaDeServico + T.Consumacao + T.TaxaDeEntrega
                                    - T.Descontos);
}

// 10% of a base of 115.00 gives 11.50.
Currency CalculaDesconto(double Percentual, Currency Base, bool Arredondar)
{
    return fechCentavos(Arredondar, Currency::fromDouble(Percentual / 100.0 * Base.toDouble()));
}

// Cut, not rounded, to two decimals: 10.00 on a base of 30.00 gives 33.33. A base of zero or less
// gives 0 and avoids the division, and the result stops at 100.
double PercentualDoDesconto(Currency Valor, Currency Base)
{
    if (!(Base > Currency())) return 0;
    const Currency p = Funcoes::MyTrunc(2, Currency::fromDouble(Valor.toDouble() / Base.toDouble() * 100.0));
    return std::min(100.0, p.toDouble());
}

// Only what is missing to reach the minimum plus the entry price is charged. With a minimum of
// 50.00, an entry of 20.00 and items of 45.00 the charge is 25.00; with items of 80.00 it is 0.
Currency ConsumacaoDoCheckIn(const FuncoesInfo::TInfoCheckIn &CheckIn, Currency Itens)
{
    const Currency falta = CheckIn.Consumacao + CheckIn.Ingresso_Preco - Itens;
    return falta > Currency() ? falta : Currency();
}

// An expected value of 0 means the caller has nothing to compare, so it is not a conflict.
// Otherwise a difference counts unless it is negligible.
bool ConflitoDeValores(Currency Esperado, Currency Carregado)
{
    return Esperado > Currency() && !Funcoes::DiferencaIrrisoria(Esperado - Carregado);
}

// =============================================================================================
// The load

TCarga CarregaLancamentos(qint32 Conexao)
{
    // Element 0 is a blank launch reserved for the one that will group the tabs, and the tabs
    // follow from index 1. With one tab the blank is removed at the end, so the tab becomes the
    // first; with no tab it stays alone with code 0, which Gravar refuses when closing tabs.
    TCarga c;
    c.Lancamentos.append(FuncoesGrava::TInfoLancamento());
    TConnection &db = fechConexao();
    const auto linhas = db.Select(fechTextoDosItens(), {Conexao}).rows;

    QList<TItem> grupos;
    QString vendedorLido;
    bool primeiro = true;
    FuncoesInfo::TInfoCheckIn checkIn;
    bool temCheckIn = false;
    QStringList memorandos;
    // No row gives -1, so the first row of a tab is taken as a new order.
    qint32 pedidoAtual = -1;

    // Finishes the last tab in the list once its lines are summed: the minimum consumption depends
    // on the complete item value. It runs when the next tab begins and once more after the loop;
    // the size test skips the call made before the first tab.
    const auto fechaLancamento = [&] {
        if (c.Lancamentos.size() < 2) return;
        FuncoesGrava::TInfoLancamento &l = c.Lancamentos.last();
        if (temCheckIn) l.Consumacao = ConsumacaoDoCheckIn(checkIn, l.ValorDoLancamento);
        l.ValorTotal = l.ValorDoLancamento - l.Abatimento + l.Encargos + l.ContraVale + l.Consumacao + l.ValorDoFrete;
        c.Consumacao += l.Consumacao;
        c.Encargos += l.Encargos;
        c.TaxaDeEntrega += l.ValorDoFrete;
        c.Abatimento += l.Abatimento;
        // The first tab with a freight code decides it for the whole closing.
        if (c.Frete <= 0 && l.Frete > 0) c.Frete = l.Frete;
    };

    for (const QVector<QVariant> &r : linhas) {
        const qint32 lancamento = Funcoes::VarAsInteger(r.value(0));
        if (c.Lancamentos.size() < 2 || c.Lancamentos.last().Codigo != lancamento) {
            fechaLancamento();
            FuncoesGrava::TInfoLancamento l;
            FuncoesGrava::GetLancamento(lancamento, l, false);
            bool ok = false;
            const qint32 cliente = l.Cliente.trimmed().toInt(&ok);
            // The closing keeps a customer only when all its tabs share it: 12 and 12 give 12,
            // while 12 and 15 give 0, no customer. Once at 0 it stays there, and text that is not
            // a number also counts as 0.
            if (primeiro) c.Cliente = ok ? cliente : 0;
            else if (c.Cliente != (ok ? cliente : 0)) c.Cliente = 0;
            primeiro = false;
            if (!l.Memorando.isEmpty()) memorandos.append(l.Memorando);
            // The values are worked out again from the rows being read, so the bill agrees with
            // its lines. The discount and the freight value stay as GetLancamento brought them.
            // The service value repeats on the rows of a tab, so it is taken once, here.
            l.ValorDoLancamento = Currency();
            l.Encargos = Funcoes::VarAsCurrency(r.value(11));
            l.ContraVale = Currency();
            l.Consumacao = Currency();
            l.ValorTotal = Currency();
            temCheckIn = false;
            // A check-in counts only when its type is the base type of the tab; otherwise no
            // minimum consumption is charged.
            if (l.CheckIn > 0) {
                FuncoesInfo::GetInfoCheckIn(qint16(l.CheckIn), checkIn);
                temCheckIn = checkIn.Codigo > 0 && checkIn.Tipo == fechTipoBase(l.Tipo);
            }
            c.Lancamentos.append(l);
            pedidoAtual = -1;
        }
        const qint32 pedido = Funcoes::VarAsInteger(r.value(3));
        // The order's data repeats on each of its lines, so it is handled only when the order code
        // changes.
        if (pedido != pedidoAtual) {
            pedidoAtual = pedido;
            const qint32 vendedor = Funcoes::VarAsInteger(r.value(4));
            if (pedido > 0) {
                FuncoesGrava::TInfoPedido p;
                p.Codigo = pedido;
                p.Lancamento = lancamento;
                p.Vendedor = vendedor;
                c.Pedidos.append(p);
            }
            // A null seller gives an empty text and is not looked up; a run of orders by the same
            // seller is looked up once.
            const QString v = r.value(4).isNull() ? QString() : QString::number(vendedor);
            if (!v.isEmpty() && v != vendedorLido) {
                vendedorLido = v;
                FuncoesInfo::TInfoFavorecido f;
                FuncoesInfo::GetInfoFornecedor(vendedor, f);
                if (!f.Nome.isEmpty() && !c.Garcons.contains(f.Nome)) c.Garcons.append(f.Nome);
            }
            // The highest commission among the orders becomes the service percentage of the
            // closing.
            c.PercentualDaTaxaDeServico = std::max(c.PercentualDaTaxaDeServico, Funcoes::VarAsFloat(r.value(5)));
        }
        const qint32 produto = Funcoes::VarAsInteger(r.value(7));
        if (produto > 0) {
            FuncoesInfo::TInfoProduto info;
            FuncoesInfo::GetInfoProduto(produto, info);
            TItem item;
            item.Pedido = pedido;
            item.Item = qint16(Funcoes::VarAsInteger(r.value(6)));
            item.Produto = produto;
            item.Preco = Funcoes::VarAsCurrency(r.value(8));
            item.QDE = Funcoes::VarAsFloat(r.value(9));
            item.Total = Funcoes::VarAsCurrency(r.value(10));
            AgrupaItem(grupos, item, info.Status, info.UNA);
            // The line total is cut to cents before it is added, so 3.339 adds 3.33 and a tab's
            // value is a sum of whole cents.
            c.Lancamentos.last().ValorDoLancamento += Funcoes::MyTrunc(2, item.Total);
        }
    }
    // No later row follows the last tab to finish it, so it is finished here.
    fechaLancamento();
    if (c.Lancamentos.size() == 2) c.Lancamentos.removeFirst();

    // Stable, because two merged groups of one product at different prices have equal keys and
    // should keep the order they were read in.
    std::stable_sort(grupos.begin(), grupos.end(), [](const TItem &a, const TItem &b) { return CompareItens(a, b) < 0; });
    c.Itens = grupos;
    c.Memorando = memorandos.join(u';');

    Currency adiantamento;
    for (const QVector<QVariant> &r : db.Select(fechTextoDosAdiantamentos(), {Conexao}).rows)
        adiantamento += Funcoes::VarAsCurrency(r.value(1));
    // A negative sum of advances is treated as no advance, so it does not raise the amount to pay.
    c.Adiantamento = adiantamento > Currency() ? adiantamento : Currency();

    QStringList descricoes;
    // The code test leaves the blank element 0 out of the title.
    for (const FuncoesGrava::TInfoLancamento &l : std::as_const(c.Lancamentos))
        if (l.Codigo > 0) descricoes.append(FuncoesGerais::DescricaoDoLancamento(l));
    c.Titulo = u"Fechamento: "_s + descricoes.join(u';');
    return c;
}

// =============================================================================================
// Payments

QList<TPagamento> Preenchidos(const QList<TPagamento> &Linhas)
{
    // Reading stops at the first row without a plan: with rows 1 and 3 filled only row 1 counts.
    // The pending plan is -1, not 0, so it is returned too.
    QList<TPagamento> r;
    for (const TPagamento &p : Linhas) {
        if (p.Plano == 0) break;
        r.append(p);
    }
    return r;
}

QList<Currency> ValoresGravados(const QList<TPagamento> &Linhas, Currency Troco)
{
    // The result has one value per input row in the same order, as Gravar pairs both lists by
    // index. The change comes out of rows whose FormaDePagamento is 1: a card of 50.00 and cash of
    // 60.00 with 10.00 of change give 50.00 and 50.00. Cash rows of 5.00 and 20.00 with 10.00 of
    // change give 0.00 and 15.00.
    QList<Currency> valores;
    Currency troco = Troco > Currency() ? Troco : Currency();
    for (const TPagamento &p : Linhas) {
        Currency v = p.Valor;
        if (p.Info.FormaDePagamento == 1 && troco > Currency()) {
            if (!(v > troco)) {
                troco -= v;
                v = Currency();
            } else {
                v -= troco;
                troco = Currency();
            }
        }
        valores.append(v);
    }
    return valores;
}

void ValidaTEF(const QList<TPagamento> &Linhas, int N, Currency Total)
{
    // N counts from 1, and rows after N are not looked at. An N outside the list is accepted
    // without a check.
    if (N < 1 || N > Linhas.size()) return;
    const TPagamento &linha = Linhas.at(N - 1);
    bool tefAntes = false;
    for (int i = 0; i < N - 1; ++i) tefAntes = tefAntes || Linhas.at(i).Info.TEF;
    // Looks at the row just before N. Together with the refusal of a second TEF payment below, a
    // TEF row with a value ends the list of paid rows.
    if (N > 1 && !linha.Info.TEF && Linhas.at(N - 2).Info.TEF)
        Funcoes::MyExcept(u"Desculpe, após uma transação TEF só são permitido transações do tipo TEF."_s);
    if (!linha.Info.TEF || !(linha.Valor > Currency())) return;
    if (tefAntes) Funcoes::MyExcept(u"Desculpe, não é permitido mais de uma transação TEF."_s);
    // The rows up to N have to reach the total. For a total of 100.00, cash of 40.00 and TEF of
    // 60.00 pass, and cash of 40.00 with TEF of 50.00 is refused.
    Currency ate;
    for (int i = 0; i < N; ++i) ate += Linhas.at(i).Valor;
    if (ate < Total) Funcoes::MyExcept(u"Desculpe, o valor informado não cobre o total da venda."_s);
    // Only the TEF value itself is compared: cash of 50.00 and TEF of 60.00 on a total of 100.00
    // pass, and the 10.00 of change comes out of the cash row.
    if (linha.Valor > Total) Funcoes::MyExcept(u"Desculpe, não é permitido troco para transações TEF."_s);
}

// =============================================================================================
// The writes

void Grava(TGravacao &G)
{
    if (G.Lancamentos.isEmpty()) Funcoes::MyExcept(u"Desculpe, lançamentos não informados."_s);
    TConnection &db = fechConexao();
    // A grouping or a counter sale inserts element 0 as a new launch; otherwise the elements are
    // all existing tabs to be updated.
    const bool novo = G.Agrupa || G.Balcao;
    // Existing tabs are updated only while still open and held by this session, so one released or
    // closed by another station is not overwritten.
    const QString guarda = u"(DataDeEmissão IS NULL) AND (ConexãoDaEmissão = "_s + QString::number(G.Conexao) + u')';

    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    // The orders this closing knows about. An order of a tab that is not in this list was stored
    // after the load.
    QList<qint32> conhecidos;
    for (const FuncoesGrava::TInfoPedido &p : std::as_const(G.Pedidos)) conhecidos.append(p.Codigo);

    // Tells the loop below that the typed round has already created element 0, which then needs an
    // update and not a second insert.
    bool inserido = false;
    if (!G.Itens.isEmpty() && novo) {
        // The typed round of a new launch is written as a round of a new open tab; the
        // closing's values are written over that launch below.
        FuncoesGrava::TInfoLancamento aberto = G.Lancamentos.first();
        // The date and session are cleared only in this copy, because a round is written to an
        // open tab. The element in G keeps its closing values for the update in the loop.
        aberto.DataDeEmissao = TDateTime();
        aberto.ConexaoDaEmissao = 0;
        FuncoesGrava::TOpcoesDaRodada opcoes;
        FuncoesGrava::GravaRodada(aberto, G.Pedido, G.Itens, opcoes);
        fechPasso(u"Rodada"_s);
        // The code and the stored state come back from the copy, so the later update reaches the
        // launch the round has just created.
        G.Lancamentos.first().Codigo = aberto.Codigo;
        G.Lancamentos.first().Lido = aberto.Lido;
        inserido = true;
    } else if (!G.Itens.isEmpty()) {
        // A tab held for closing takes no round through the open-tab writer: its order and
        // lines go straight in, and the tab's own guarded update below stands for the tab.
        G.Pedido.Lancamento = G.Lancamentos.first().Codigo;
        // The order goes first: its code is copied to the lines before they are written.
        FuncoesGrava::SetPedido2(1, G.Pedido);
        for (FuncoesGrava::TInfoPedido_Produto &linha : G.Itens) linha.Pedido = G.Pedido.Codigo;
        FuncoesGrava::SetPedidos_Produtos(1, G.Itens, false);
        fechPasso(u"Rodada"_s);
    }
    // Without this the check for unknown orders below would take the round written here for one of
    // another station.
    if (!G.Itens.isEmpty()) conhecidos.append(G.Pedido.Codigo);

    // Element 0 has to be written first: when grouping, the tabs after it store its code as their
    // origin.
    for (qsizetype i = 0; i < G.Lancamentos.size(); ++i) {
        FuncoesGrava::TInfoLancamento &l = G.Lancamentos[i];
        if (i == 0 && novo && !inserido) {
            FuncoesGrava::SetLancamento(1, l, false);
        } else {
            if (G.Agrupa && i > 0) l.LancamentoOrigem = G.Lancamentos.first().Codigo;
            // A new launch the typed round inserted in this transaction is no other station's.
            FuncoesGrava::SetLancamento(2, l, false, novo && i == 0 ? QString() : guarda);
            // A round stored on the tab since it was loaded is not on this receipt.
            if (!(novo && i == 0)) {
                // The tab's code is the first value and the known orders follow as :K0, :K1 and so
                // on, in the order of their markers. With no known order the NOT IN part is left
                // out, as an empty list is not valid SQL.
                QStringList marcas;
                QVariantList valores{l.Codigo};
                for (qsizetype k = 0; k < conhecidos.size(); ++k) {
                    marcas << u":K"_s + QString::number(k);
                    valores << conhecidos.at(k);
                }
                const QString fora = marcas.isEmpty() ? QString() : u" AND (P.Código NOT IN ("_s + marcas.join(u',') + u"))"_s;
                // Only live orders with at least one main line count, so an empty order does not
                // stop the closing.
                const int novos = Funcoes::VarAsInteger(
                    db.Select(u"SELECT COUNT(*) FROM Pedidos P WHERE (P.Lançamento = :L) AND (P.Natureza = -1)"_s + fora
                                  + u" AND EXISTS (SELECT 1 FROM Pedidos_Produtos R WHERE (R.Pedido = P.Código) AND "
                                    "(R.SubItem = 0))"_s,
                              valores)
                        .rows.value(0)
                        .value(0));
                if (novos > 0) DataBase::ImpossivelGravar2(Conflito);
            }
        }
        fechPasso(u"Lançamento "_s + QString::number(i));
        // Tipo 16, the one Gravar gives a new launch, has its three low bits at zero and is
        // skipped; 17 gives 1 and goes on to its orders.
        if (((l.Tipo ^ 16) & 7) == 0) continue;
        for (const FuncoesGrava::TInfoPedido &p : std::as_const(G.Pedidos)) {
            if (p.Lancamento != l.Codigo) continue;
            // A delivery date already stored is kept; only a null one takes G.Entrega. A count
            // other than 1 means the order was cancelled or moved since the load, and the closing
            // stops.
            const int n = db.Execute(u"UPDATE Pedidos SET DataDeEdição = "_s + DataBase::SrvNow() + u", DataDaEntrega = "_s
                                         + DataBase::SrvIsNull(u"DataDaEntrega"_s, u":D"_s)
                                         + u" WHERE (Código = :C) AND (Lançamento = :L) AND (Natureza = -1)"_s,
                                     {G.Entrega.toQDateTime(), p.Codigo, l.Codigo});
            if (n != 1) DataBase::ImpossivelGravar2(u"Registro não encontrado."_s);
            fechPasso(u"Pedido "_s + QString::number(p.Codigo));
        }
    }
    // Added only after the loop, so the new round, which already carries its own delivery date, is
    // not stamped there. Callers then find it in G.Pedidos.
    if (!G.Itens.isEmpty()) G.Pedidos.append(G.Pedido);

    // The receivables hang on the first launch: the grouping one, the counter sale or the only
    // tab. Its code is known only after the loop.
    for (FuncoesGrava::TInfoConta &conta : G.Contas) {
        conta.Lancamento = G.Lancamentos.first().Codigo;
        FuncoesGrava::SetConta(1, conta);
        fechPasso(u"Conta"_s);
    }
    if (G.Autorizacao) {
        dm::NovaAuditagem(G.Autorizacao->Local, G.Autorizacao->Procedimento, G.Autorizacao->Mensagem,
                          G.Autorizacao->Usuario);
        fechPasso(u"Auditoria"_s);
    }
    // Comes last before the commit, so the printer records the launch when the other writes have
    // succeeded; an exception from it prevents the commit.
    if (G.AntesDoCommit) {
        G.AntesDoCommit(G.Lancamentos.first().Codigo);
        fechPasso(u"Cupom"_s);
    }
    transacao.Commit();
    fechPasso(u"Commit"_s);
}

// =============================================================================================
// The entry point

bool Fechamento(int Modo, qint32 &Lancamento, Currency Esperado)
{
    if (TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global()) caixa->VerificaFechamentoDiario(false);
    // Zero passes and means no comparison; only a negative value is refused, before the form is
    // built.
    if (Esperado < Currency())
        Funcoes::MyExcept(u"Desculpe, "_s + u"o valor da conta '"_s + QString::number(Esperado.toDouble(), 'f', 2)
                          + u"' é inválido para recebimento financeiro."_s);
    std::unique_ptr<T_fmDSPreVendasFechamento> form(new T_fmDSPreVendasFechamento(Modo == 1, Esperado));
    form->exec();
    // Without a stored closing Lancamento keeps the value the caller gave it.
    if (!form->Gravou()) return false;
    // FormCreate starts Resultado at 0 and Gravar fills it for a pending counter sale, so a paid
    // closing hands back 0 in Lancamento.
    Lancamento = form->Resultado;
    return true;
}

} // namespace fmDSPreVendasFechamento

using namespace fmDSPreVendasFechamento;

// =============================================================================================
// The form

namespace {

// Rows are numbered from 1. dataChange reads the number back from the last character of the name,
// so the scheme holds for single-digit rows only.
QString fechNome(const char *nome, int n) { return QString::fromUtf8(nome) + QString::number(n); }

} // namespace

// Builds in an order the parts depend on: the extra fields first, then the controls bound to them
// by name, and the event handlers last, when the widgets they use exist.
T_fmDSPreVendasFechamento::T_fmDSPreVendasFechamento(bool Balcao_, Currency Esperado_, QWidget *parent)
    : T_fmDSL(parent), Balcao(Balcao_), Esperado(Esperado_)
{
    setWindowTitle(u"Fechamento"_s);
    setObjectName(u"fmDSPreVendasFechamento"_s);
    Pagamento = new T_UNPagamento(this);
    for (auto &i : infos_) i = new TInfoPagamento;

    // The number the printer gave the item on the coupon, kept per line because it can differ from
    // the line's position in the grid; linhaExcluindo needs it to cancel the right item.
    tbProdutos->AddFieldDef(u"ItemDoCupom"_s, TFieldType::Integer);
    tbProdutos->AddField(u"ItemDoCupom"_s, TFieldType::Integer, fkData);

    const struct {
        const char *nome;
        TFieldType tipo;
        int tamanho;
    } campos[] = {
        {"Cliente", TFieldType::String, 20},
        {"ClienteNome", TFieldType::String, 40},
        {"ClienteSenha", TFieldType::String, 16},
        {"Vendedor", TFieldType::Integer, 0},
        {"Adiantamento", TFieldType::BCD, 0},
        {"PercentualDaTaxaDeServiço", TFieldType::BCD, 0},
        {"TaxaDeServiço", TFieldType::BCD, 0},
        {"Frete", TFieldType::Integer, 0},
        {"TaxaDeEntrega", TFieldType::BCD, 0},
        {"Consumação", TFieldType::BCD, 0},
        {"DescontoPercentual", TFieldType::BCD, 0},
        {"Descontos", TFieldType::BCD, 0},
        {"Total", TFieldType::BCD, 0},
        {"TotalPago", TFieldType::BCD, 0},
        {"Troco", TFieldType::BCD, 0},
        {"Memorando", TFieldType::String, 60},
    };
    for (const auto &c : campos) {
        tbPedidos->AddFieldDef(QString::fromUtf8(c.nome), c.tipo, c.tamanho);
        tbPedidos->AddField(QString::fromUtf8(c.nome), c.tipo, fkData, c.tamanho);
    }
    for (int n = 1; n <= Linhas; ++n) {
        for (const auto &[nome, tipo] : {std::pair{"PlanoDePagamento", TFieldType::Smallint},
                                         std::pair{"Parcelas", TFieldType::Smallint},
                                         std::pair{"ValorPago", TFieldType::BCD}}) {
            tbPedidos->AddFieldDef(fechNome(nome, n), tipo);
            tbPedidos->AddField(fechNome(nome, n), tipo, fkData);
        }
    }
    // Zero and negative amounts are real values in these fields: Troco, for instance, is negative
    // while the payment does not cover the total.
    for (const char *nome : {"Adiantamento", "Consumação", "Frete", "Total", "TotalPago", "Troco"})
        campo(QString::fromUtf8(nome))->Tag = ZeroEhValor | ComSinal;
    // The sign has to be accepted because the pending sale is plan -1.
    campo(u"PlanoDePagamento1"_s)->Tag = ComSinal;
    for (const char *nome : {"Adiantamento", "TaxaDeServiço", "TaxaDeEntrega", "Consumação", "Descontos", "Total",
                             "TotalPago"})
        campo(QString::fromUtf8(nome))->DisplayFormat = u",0.00"_s;
    // The format has a section each for positive, negative and zero, so no change shows as a plain
    // 0.
    campo(u"Troco"_s)->DisplayFormat = u",0.00;-,0.00;0"_s;
    campo(u"DescontoPercentual"_s)->DisplayFormat = u"0.00"_s;
    campo(u"DescontoPercentual"_s)->MaxValue = 100;
    campo(u"DescontoPercentual"_s)->MinValue = 0;
    for (int n = 1; n <= Linhas; ++n) campo(fechNome("PlanoDePagamento", n))->DisplayFormat = u"000"_s;

    // Filled in FormShow. Besides feeding the combo boxes it is the list planoValidate checks a
    // typed code against.
    tbPlanos = new TMemTable(this);
    tbPlanos->setObjectName(u"qePlanosDePagamento"_s);
    tbPlanos->AddFieldDef(u"Código"_s, TFieldType::Integer);
    tbPlanos->AddFieldDef(u"Descrição"_s, TFieldType::String, 60);
    tbPlanos->AddFieldDef(u"FormaDePagamento"_s, TFieldType::Integer);
    for (const char *nome : {"Código", "FormaDePagamento"}) tbPlanos->AddField(QString::fromUtf8(nome), TFieldType::Integer, fkData);
    tbPlanos->AddField(u"Descrição"_s, TFieldType::String, fkData, 60);
    dsPlanos = new TDataSource(this);
    dsPlanos->SetDataSet(tbPlanos);

    // ---- The controls: the customer and charges above the grid, the payment below it.
    edObservacoes = Caixa<TDBEdit>(cgProdutos->Panel(), u"edObservacoes"_s, dsPedidos_Produtos, u"Observações"_s);
    AcrescentaColuna(edObservacoes, u"&Observações:"_s);

    auto *raiz = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    auto *cabecalho = new QGridLayout;
    const auto rotulo = [this](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, pnCampos);
        l->setBuddy(buddy);
        return l;
    };
    edCliente = Caixa<TDBEdit>(pnCampos, u"edCliente"_s, dsPedidos, u"Cliente"_s);
    edClienteNome = Caixa<TDBEdit>(pnCampos, u"edClienteNome"_s, dsPedidos, u"ClienteNome"_s);
    edClienteSenha = Caixa<TDBEdit>(pnCampos, u"edClienteSenha"_s, dsPedidos, u"ClienteSenha"_s);
    edClienteSenha->setEchoMode(QLineEdit::Password);
    edVendedor = Caixa<TDBEdit>(pnCampos, u"edVendedor"_s, dsPedidos, u"Vendedor"_s);
    // Bound to the same field as edVendedor, so choosing a name and typing a code are two ways to
    // set one value.
    lcVendedor = new TDBLookupComboBox(pnCampos);
    lcVendedor->setObjectName(u"lcVendedor"_s);
    lcVendedor->SetDataSource(dsPedidos);
    lcVendedor->SetDataField(u"Vendedor"_s);
    lcVendedor->setMaxVisibleItems(12);
    // The waiters' list of the shared data module is used when there is one; otherwise the form
    // makes its own read-only query, which FormShow opens.
    if (auto *dados = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas())) {
        lcVendedor->SetListSource(dados->dsGarcons);
    } else {
        qeGarcons_ = new TQuery(this);
        qeGarcons_->setObjectName(u"qeGarcons"_s);
        qeGarcons_->LockType = ltReadOnly;
        qeGarcons_->SetSQL(u"SELECT Código, Nome FROM Vendedores WHERE (Ativo = "_s + DataBase::SrvTrue()
                           + u") AND (Garçon = "_s + DataBase::SrvTrue() + u") ORDER BY "_s
                           + DataBase::SrvOrderText(u"Nome"_s));
        auto *garcons = new TDataSource(this);
        garcons->SetDataSet(qeGarcons_);
        lcVendedor->SetListSource(garcons);
    }
    lcVendedor->SetKeyField(u"Código"_s);
    lcVendedor->SetListField(u"Nome"_s);
    edMemorando = Caixa<TDBEdit>(pnCampos, u"edMemorando"_s, dsPedidos, u"Memorando"_s);
    edClienteNome->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{edCliente, edClienteSenha, edVendedor}) w->setMaximumWidth(120);
    cabecalho->addWidget(rotulo(u"&Cliente:"_s, edCliente), 0, 0);
    cabecalho->addWidget(edCliente, 0, 1);
    cabecalho->addWidget(edClienteNome, 0, 2, 1, 3);
    cabecalho->addWidget(rotulo(u"S&enha:"_s, edClienteSenha), 0, 5);
    cabecalho->addWidget(edClienteSenha, 0, 6);
    cabecalho->addWidget(rotulo(u"&Vendedor:"_s, edVendedor), 1, 0);
    cabecalho->addWidget(edVendedor, 1, 1);
    cabecalho->addWidget(lcVendedor, 2, 1);
    cabecalho->addWidget(rotulo(u"&Palavras chave para busca:"_s, edMemorando), 1, 2);
    cabecalho->addWidget(edMemorando, 1, 3, 1, 4);
    raiz->insertLayout(0, cabecalho);

    auto *valores = new QGridLayout;
    const struct {
        TDBNumericEdit **edit;
        const char *nome, *campo, *rotulo;
    } numericos[] = {
        {&edAdiantamento, "edAdiantamento", "Adiantamento", "Adiantamento:"},
        {&edTaxaDeServico, "edTaxaDeServico", "TaxaDeServiço", "Tx de serviço:"},
        {&edConsumacao, "edConsumacao", "Consumação", "Consumação:"},
        {&edTaxaDeEntrega, "edTaxaDeEntrega", "TaxaDeEntrega", "Tx Entre&ga:"},
        {&edDescontoPercentual, "edDescontoPercentual", "DescontoPercentual", "Desconto %:"},
        {&edDesconto, "edDesconto", "Descontos", "&Desconto:"},
        {&edTotal, "edTotal", "Total", "Total:"},
        {&edTotalPago, "edTotalPago", "TotalPago", "Total pago:"},
        {&edTroco, "edTroco", "Troco", "Troco:"},
    };
    // The charges and the discount on one row, the totals below them, two columns each: the
    // window fits a 1024-pixel screen.
    int coluna = 0;
    // The table's order matters: the first six entries go to the upper row and the last three are
    // the totals.
    for (const auto &n : numericos) {
        *n.edit = Caixa<TDBNumericEdit>(pnCampos, QString::fromUtf8(n.nome), dsPedidos, QString::fromUtf8(n.campo));
        QLabel *l = rotulo(QString::fromUtf8(n.rotulo), *n.edit);
        // Kept because totais switches this label between change and missing amount; habilita also
        // takes it as the sign that the controls exist.
        if (*n.edit == edTroco) lbTroco = l;
        const bool total = *n.edit == edTotal || *n.edit == edTotalPago || *n.edit == edTroco;
        const int linha = total ? 2 : 0;
        // The totals are entries 6, 7 and 8, which gives columns 0, 2 and 4, each two columns
        // wide, under the six charges.
        const int col = total ? 2 * (coluna - 6) : coluna;
        valores->addWidget(l, linha, col, 1, total ? 2 : 1);
        valores->addWidget(*n.edit, linha + 1, col, 1, total ? 2 : 1);
        (*n.edit)->setMaximumWidth(total ? 240 : 120);
        ++coluna;
    }
    valores->setColumnStretch(6, 1);
    for (TDBNumericEdit *e : {edTotal, edTotalPago, edTroco}) {
        e->SetReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        QFont f = e->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        e->setFont(f);
    }
    raiz->addLayout(valores);

    auto *caixaDePagamento = new QGroupBox(u"Pagamento"_s, pnCampos);
    caixaDePagamento->setObjectName(u"sbPlanosDePagamento"_s);
    auto *grade = new QGridLayout(caixaDePagamento);
    // n numbers the fields from 1 and k indexes the control arrays from 0.
    for (int n = 1; n <= Linhas; ++n) {
        const int k = n - 1;
        edPlanoDePagamento[k] = Caixa<TDBEdit>(caixaDePagamento, fechNome("edPlanoDePagamento", n), dsPedidos,
                                               fechNome("PlanoDePagamento", n));
        lcPlanoDePagamento[k] = new TDBLookupComboBox(caixaDePagamento);
        lcPlanoDePagamento[k]->setObjectName(fechNome("lcPlanoDePagamento", n));
        lcPlanoDePagamento[k]->SetDataSource(dsPedidos);
        lcPlanoDePagamento[k]->SetDataField(fechNome("PlanoDePagamento", n));
        lcPlanoDePagamento[k]->SetListSource(dsPlanos);
        lcPlanoDePagamento[k]->SetKeyField(u"Código"_s);
        lcPlanoDePagamento[k]->SetListField(u"Descrição"_s);
        lcPlanoDePagamento[k]->setFocusPolicy(Qt::ClickFocus);
        edParcelas[k] = Caixa<TDBNumericEdit>(caixaDePagamento, fechNome("edParcelas", n), dsPedidos, fechNome("Parcelas", n));
        edValorPago[k] = Caixa<TDBNumericEdit>(caixaDePagamento, fechNome("edValorPago", n), dsPedidos, fechNome("ValorPago", n));
        buValorPago[k] = new QPushButton(u"..."_s, caixaDePagamento);
        buValorPago[k]->setObjectName(fechNome("buValorPago", n));
        buValorPago[k]->setToolTip(u"Clique aqui para ver os valores informados."_s);
        buValorPago[k]->setFocusPolicy(Qt::NoFocus);
        // In a dialog an auto-default button may be pressed by Enter; here Enter in a value box
        // should not open the details.
        buValorPago[k]->setAutoDefault(false);
        grade->addWidget(edPlanoDePagamento[k], k, 0);
        grade->addWidget(lcPlanoDePagamento[k], k, 1);
        grade->addWidget(edParcelas[k], k, 2);
        grade->addWidget(edValorPago[k], k, 3);
        grade->addWidget(buValorPago[k], k, 4);
        edPlanoDePagamento[k]->setMaximumWidth(80);
        lcPlanoDePagamento[k]->setMaximumWidth(240);
        edParcelas[k]->setMaximumWidth(60);
        edValorPago[k]->setMaximumWidth(130);
        // The error is shown here because an exception must not pass through Qt's signal delivery.
        connect(buValorPago[k], &QPushButton::clicked, this, [this, n] {
            try {
                definePagamento(n, true);
            } catch (...) {
                fm::HandleException();
            }
        });
    }
    grade->setColumnStretch(5, 1);
    raiz->addWidget(caixaDePagamento);

    // The combo boxes of the plans and the read-only totals are left out, so the keyboard goes
    // from plan code to instalments to value.
    QList<QWidget *> ordem{edCliente, edClienteSenha, edVendedor, lcVendedor, edMemorando, edProduto, edQDE, edPreco, edObservacoes,
                           edDescontoPercentual, edDesconto};
    for (int k = 0; k < Linhas; ++k) ordem << edPlanoDePagamento[k] << edParcelas[k] << edValorPago[k];
    ordem << buOK << buCancelar;
    for (qsizetype i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    resize(900, 600);

    // ---- Events
    dsPedidos->OnDataChange = [this](TDataSource *, TField *f) { dataChange(f); };
    // A null field means the current line changed. Apart from that only Status matters, as it
    // decides whether the price can be typed.
    dsPedidos_Produtos->OnDataChange = [this](TDataSource *, TField *f) {
        if (!f || f->FieldName() == u"Status") produtosDataChange();
    };
    tbPedidos->BeforeCancel = [this](TDataSet *) { cancelaCupom(); };
    tbProdutos->BeforeDelete = [this](TDataSet *) { linhaExcluindo(); };
    tbProdutos->BeforeEdit = [this](TDataSet *) { linhaEditando(); };
    campo(u"Cliente"_s)->OnSetText = [this](TField *f, const QString &t) { clienteSetText(f, t); };
    campo(u"ClienteSenha"_s)->OnValidate = [this](TField *f) { clienteSenhaValidate(f); };
    campo(u"DescontoPercentual"_s)->OnChange = [this](TField *) { descontoPercentualChange(); };
    campo(u"Descontos"_s)->OnChange = [this](TField *) { descontosChange(); };
    // A text reduced to nothing is stored as null, not as an empty string.
    tbProdutos->FieldByName(u"Observações"_s)->OnSetText = [](TField *f, const QString &t) {
        QString resultado;
        FuncoesRestaurante::VerificaObservacoes(t, resultado);
        if (resultado.isEmpty()) f->Clear();
        else f->SetAsString(resultado);
    };
    for (int n = 1; n <= Linhas; ++n) {
        campo(fechNome("PlanoDePagamento", n))->OnValidate = [this, n](TField *f) { planoValidate(n, f); };
        campo(fechNome("Parcelas", n))->OnValidate = [this, n](TField *f) { parcelasValidate(n, f); };
        campo(fechNome("ValorPago", n))->OnValidate = [this, n](TField *f) { valorPagoValidate(n, f); };
        // definePagamento writes this same field, so without the test its own change would start
        // it again.
        campo(fechNome("ValorPago", n))->OnChange = [this, n](TField *) {
            if (calculando_) return;
            definePagamento(n, false);
        };
    }
    // The signal belongs to the whole application, so focus changes in other windows arrive too;
    // the window is compared before the colours are updated, and a hidden form ignores them.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        if (!agora || !isVisible()) return;
        try {
            if (agora->window() == window()) ControleAtivoMudou(agora);
            if (agora == edPlanoDePagamento[0]) planoEnter();
            for (int k = 0; k < Linhas; ++k)
                if (agora == edValorPago[k]) valorPagoEnter(k + 1);
            // Entering an empty customer box proposes 0, no customer, already selected so that
            // typing replaces it.
            if (agora == edCliente && tbPedidos->isEditing() && edCliente->text().isEmpty()) {
                campo(u"Cliente"_s)->SetAsString(u"0"_s);
                edCliente->selectAll();
            }
        } catch (...) {
            fm::HandleException();
        }
    });
}

// The handlers capture this form, so they are detached before the data sets close behind it, and
// the application's focus signal is cut first. Cancelling the header needs BeforeCancel still
// attached, as that is what cancels the open coupon, so the handlers are cleared only afterwards.
T_fmDSPreVendasFechamento::~T_fmDSPreVendasFechamento()
{
    disconnect(qApp, nullptr, this, nullptr);
    // The header still being edited is cancelled while the tables close: the open coupon
    // goes with it.
    try {
        if (tbPedidos->Active() && tbPedidos->isEditing()) tbPedidos->Cancel();
    } catch (...) {
    }
    dsPedidos->OnDataChange = nullptr;
    dsPedidos_Produtos->OnDataChange = nullptr;
    tbPedidos->BeforeCancel = nullptr;
    tbProdutos->BeforeDelete = nullptr;
    tbProdutos->BeforeEdit = nullptr;
    for (TField *f : tbPedidos->Fields()) {
        f->OnSetText = nullptr;
        f->OnValidate = f->OnChange = nullptr;
    }
    tbProdutos->FieldByName(u"Observações"_s)->OnSetText = nullptr;
    for (auto *i : infos_) delete i;
}

TField *T_fmDSPreVendasFechamento::campo(const QString &Nome) const { return tbPedidos->FieldByName(Nome); }
Currency T_fmDSPreVendasFechamento::valor(const QString &Nome) const { return campo(Nome)->AsCurrency(); }

bool T_fmDSPreVendasFechamento::fiscal() const
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    return caixa && caixa->EhFiscal();
}

// False on a printer that is not fiscal, so there the discount and the lines stay editable until
// the sale is stored.
bool T_fmDSPreVendasFechamento::totalizado() const
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    return caixa && caixa->EhFiscal() && (caixa->Estado & edTotalizado);
}

QList<TPagamento> T_fmDSPreVendasFechamento::pagamentos() const
{
    // Returns all the rows, empty ones too, so entry N - 1 is row N. Info is read only for plans
    // above 0; the pending plan keeps the default Info.
    QList<TPagamento> linhas;
    for (int n = 1; n <= Linhas; ++n) {
        TPagamento p;
        p.Plano = qint16(campo(fechNome("PlanoDePagamento", n))->AsInteger());
        p.Valor = campo(fechNome("ValorPago", n))->AsCurrency();
        if (p.Plano > 0) FuncoesInfo::GetInfoPlanoDePagamento(p.Plano, p.Info);
        linhas.append(p);
    }
    return linhas;
}

// ---------------------------------------------------------------------------------------------
// Creating, showing, loading

void T_fmDSPreVendasFechamento::FormCreate()
{
    Resultado = 0;
    Finalidade = FuncoesBusca::fiVenda;
    UsarAmbiente = true;
    PerguntarImpressao = Funcoes::ConfirmarImpressao();
    // Zero is accepted as a price, so a line given for free can be entered.
    tbProdutos->FieldByName(u"Preço"_s)->Tag |= ZeroEhValor;
    tbProdutos->FieldByName(u"PreçoDeVenda"_s)->Tag |= ZeroEhValor;
    T_fmDSL::FormCreate();
    // Set after the base class has prepared its fields, so that these limits are the ones in
    // force. Both signs are allowed.
    for (const QString &nome : {u"QDE"_s, u"Total"_s}) {
        TField *f = tbProdutos->FieldByName(nome);
        f->Tag |= ComSinal | ZeroEhValor;
        f->MaxValue = MaiorValorDaLinha;
        f->MinValue = -MaiorValorDaLinha;
    }
}

void T_fmDSPreVendasFechamento::FormShow()
{
    // The plan list: the pending pseudo-plan of a counter sale on a text printer, and the
    // active plans of the user's groups while the cash is open.
    tbPlanos->CreateDataSet();
    // Emptied first, so showing the form again does not list the plans twice.
    tbPlanos->EmptyTable();
    if (TDataSet *garcons = lcVendedor->ListSource() ? lcVendedor->ListSource()->DataSet() : nullptr)
        if (!garcons->Active()) DataBase::AbreDataSet(garcons);
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // A pending sale exists only for the counter on a printer that is not fiscal; a fiscal coupon
    // would already be open.
    if (Balcao && caixa && !caixa->EhFiscal()) {
        tbPlanos->Append();
        tbPlanos->FieldByName(u"Código"_s)->SetAsInteger(PlanoPendente);
        tbPlanos->FieldByName(u"Descrição"_s)->SetAsString(u"(Balcão pendente)"_s);
        tbPlanos->FieldByName(u"FormaDePagamento"_s)->SetAsInteger(0);
        tbPlanos->Post();
    }
    // With the cash closed no ordinary plan is listed, and planoValidate then refuses anything
    // except a listed pending plan.
    if (caixa && caixa->CaixaAberto()) {
        // Only active plans with Natureza 0 or 1 whose Regras match the rights of the user.
        const auto linhas = fechConexao()
                                .Select(u"SELECT Código, Descrição, FormaDePagamento FROM PlanosDePagamento WHERE "_s
                                        + DataBase::SrvByteInByteSet(int(Funcoes::InfoSessao().Direitos), u"Regras"_s, false)
                                        + u" AND (Ativo = "_s + DataBase::SrvTrue() + u") AND (Natureza IN (0, 1))"_s)
                                .rows;
        for (const QVector<QVariant> &r : linhas) {
            tbPlanos->Append();
            tbPlanos->FieldByName(u"Código"_s)->SetAsInteger(Funcoes::VarAsInteger(r.value(0)));
            tbPlanos->FieldByName(u"Descrição"_s)->SetAsString(r.value(1).toString());
            tbPlanos->FieldByName(u"FormaDePagamento"_s)->SetAsInteger(Funcoes::VarAsInteger(r.value(2)));
            tbPlanos->Post();
        }
    }
    tbPlanos->SortOnFields(u"Descrição"_s);
    for (auto *lc : lcPlanoDePagamento) lc->RefreshList();

    T_fmDSL::FormShow();
    // Loading comes after the base class has shown the form, because it fills the header and lines
    // that must be open for editing by then.
    try {
        CarregaLancamentos();
    } catch (...) {
        // The load's error ends the closing: the coupon it opened is cancelled with the header.
        FuncoesForm::SetTag(this, -1);
        QTimer::singleShot(0, this, [this] { reject(); });
        throw;
    }
    // The operator declined the conflict of values. The rejection waits for the event loop so that
    // showing the dialog finishes before it closes.
    if (Desistiu) {
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    if (!Balcao) {
        ExigirProdutos = -1;
        // Nothing has to be typed when closing tabs, so the focus leaves the lines and goes to the
        // first payment row that is enabled. With a total of zero no row may be enabled, and the
        // focus stays on the discount or where it was.
        if (cgProdutos->isAncestorOf(QApplication::focusWidget())) edDescontoPercentual->setFocus();
        for (auto *e : edPlanoDePagamento)
            if (e->isEnabled()) {
                e->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
}

// Clears what the previous sale left: the payment details, the price level and the load. Carga
// keeps one blank launch, because Gravar takes the first element as the counter sale's launch.
void T_fmDSPreVendasFechamento::tbPedidosNewRecord(TDataSet *DataSet)
{
    T_fmDSL::tbPedidosNewRecord(DataSet);
    Pagamento->Limpa();
    NivelDePreco = 0;
    campo(u"Cliente"_s)->SetAsString(u"0"_s);
    edProduto->setEnabled(true);
    edQDE->setEnabled(Funcoes::HabilitarQDE());
    edObservacoes->setEnabled(Funcoes::HabilitarObservacoes());
    Carga = TCarga();
    Carga.Lancamentos.append(FuncoesGrava::TInfoLancamento());
}

// Copies the tabs into the form's tables and, on a fiscal printer, opens the coupon and prints the
// items on the way. A counter sale has nothing to load and returns with the blank launch.
void T_fmDSPreVendasFechamento::CarregaLancamentos()
{
    Carga = TCarga();
    Carga.Lancamentos.append(FuncoesGrava::TInfoLancamento());
    if (Balcao) {
        setWindowTitle(u"Balcão"_s);
        return;
    }
    {
        // While this is set the line events skip their checks and their printing; lines are sent
        // to the coupon explicitly below.
        const QScopedValueRollback carregando(Carregando, true);
        fmAguarde::Aguarde_Ative();
        // Takes the waiting window away on every way out of the block, including the errors raised
        // inside it.
        const auto fimDaEspera = qScopeGuard([] { fmAguarde::Aguarde_Desative(); });
        avisoDaCarga(u"Consultando os lançamentos..."_s);
        Carga = fmDSPreVendasFechamento::CarregaLancamentos(Funcoes::InfoSessao().Sessao);
        TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
        const bool ehFiscal = caixa && caixa->EhFiscal();
        // The size is above 1 only with two or more tabs, since the blank element is removed for a
        // single one. It is checked before the coupon opens, so no coupon is left to cancel.
        if (ehFiscal && caixa->EhRestaurante() && Carga.Lancamentos.size() > 1)
            Funcoes::MyExcept(
                u"Desculpe, é impossível o fechamento de vários atendimentos em uma impressora fiscal de restaurante."_s);
        // A coupon already open is used as it is. Only a restaurant printer is told the tab's code
        // and number.
        if (ehFiscal && !(caixa->Estado & edAberto)) {
            const bool restaurante = caixa->EhRestaurante();
            const FuncoesGrava::TInfoLancamento &l = Carga.Lancamentos.first();
            caixa->AbreDocumento(tdVenda, odRegistrar, restaurante ? l.Codigo : 0, restaurante ? l.Atendimento : 0, true);
            fechPasso(u"AbreCupom"_s);
        }
        const TLinhasSuspensas suspensas(tbProdutos, false);
        int numero = 0;
        // The number advances before the line is tested, so skipped groups leave a gap: with the
        // second of three groups at quantity 0 the grid shows 1 and 3.
        for (const TItem &g : std::as_const(Carga.Itens)) {
            ++numero;
            if (ehFiscal) {
                FuncoesInfo::TInfoProduto produto;
                FuncoesInfo::GetInfoProduto(g.Produto, produto);
                avisoDaCarga(u"Lançando: \nProduto:\t"_s + produto.Descricao + u"\nQDE:\t"_s + QLocale().toString(g.QDE)
                             + u"\nPreço total:\t"_s + QLocale().toCurrencyString(g.Total.toDouble()));
            }
            if (!(g.QDE > 0)) continue;
            tbProdutos->Append();
            // Order 1 marks a line that came from the tabs. linhaEditando and linhaExcluindo
            // refuse such lines, and the credit check counts only lines with order 0.
            tbProdutos->FieldByName(u"Pedido"_s)->SetAsInteger(1);
            tbProdutos->FieldByName(u"Seqüencial"_s)->SetAsInteger(numero);
            // Set as text, so the product lookup runs as for typed input. Price, quantity and
            // total follow, so the tab's values are the ones that remain.
            tbProdutos->FieldByName(u"Produto"_s)->SetText(u'/' + QString::number(g.Produto));
            tbProdutos->FieldByName(u"Preço"_s)->SetAsCurrency(g.Preco);
            tbProdutos->FieldByName(u"QDE"_s)->SetAsFloat(g.QDE);
            tbProdutos->FieldByName(u"Total"_s)->SetAsCurrency(g.Total);
            // Called before the Post because it stores the coupon's item number in the line still
            // being inserted; the BeforePost event returns early during the load.
            if (ehFiscal) lancaItem();
            tbProdutos->Post();
        }
        campo(u"TaxaDeServiço"_s)->SetAsCurrency(Carga.Encargos);
        campo(u"Consumação"_s)->SetAsCurrency(Carga.Consumacao);
        campo(u"Frete"_s)->SetAsInteger(Carga.Frete);
        campo(u"TaxaDeEntrega"_s)->SetAsCurrency(Carga.TaxaDeEntrega);
        campo(u"Descontos"_s)->SetAsCurrency(Carga.Abatimento);
        // Cut to the size of the field.
        if (!Carga.Memorando.isEmpty()) campo(u"Memorando"_s)->SetAsString(Carga.Memorando.left(60));
        avisoDaCarga(u"Totalizando os adiantamentos..."_s);
        campo(u"Adiantamento"_s)->SetAsCurrency(Carga.Adiantamento);
    }
    AtualizarTotais();
    tbProdutos->Last();
    // Goes through clienteSetText, which takes "/0" as no customer and otherwise looks the
    // customer up and shows the balance.
    campo(u"Cliente"_s)->SetText(u'/' + QString::number(Carga.Cliente));
    if (Carga.PercentualDaTaxaDeServico > 0)
        campo(u"PercentualDaTaxaDeServiço"_s)->SetAsFloat(Carga.PercentualDaTaxaDeServico);
    // The discount came with the tabs, so only its percentage is worked out, here on the subtotal:
    // 10.00 on 80.00 shows 12.50. calculando_ keeps the percentage from changing the discount
    // value in return.
    if (Carga.Abatimento > Currency()) {
        const QScopedValueRollback calculando(calculando_, true);
        campo(u"DescontoPercentual"_s)->SetAsFloat(PercentualDoDesconto(valor(u"Descontos"_s), valor(u"SubTotal"_s)));
    }
    totais(true, true);
    // The advance is not subtracted, so the expected value is compared with the whole bill and not
    // with what is left to pay.
    const Currency carregado = valor(u"SubTotal"_s) + valor(u"Consumação"_s) + valor(u"TaxaDeServiço"_s)
                               + valor(u"TaxaDeEntrega"_s) - valor(u"Descontos"_s);
    if (ConflitoDeValores(Esperado, carregado)
        && !Funcoes::Confirma(
            u"Desculpe, não é recomendável fechar esta conta pois há conflito de valores.\r\n\r\nContinuar?"_s, true,
            false)) {
        // FormShow sees this after the return and closes the form.
        Desistiu = true;
        return;
    }
    setWindowTitle(Carga.Titulo);
}

// ---------------------------------------------------------------------------------------------
// The header: customer, discount, totals and what is enabled

void T_fmDSPreVendasFechamento::clienteSetText(TField *Sender, const QString &Text)
{
    const QString texto = Text.trimmed();
    if (texto == u"0" || texto == u"/0") {
        // Customer 0 is "no customer" (the tab of a table nobody named): nothing to look up,
        // also where the register has no row 0.
        Sender->SetAsString(u"0"_s);
        campo(u"ClienteNome"_s)->Clear();
    } else {
        QVariant resultado;
        FuncoesBusca::ClienteSetText(edCliente, Sender, Text, true, {}, {}, {}, {}, resultado);
    }
    // Reset before the early return, so the price level of the previous customer does not stay
    // when the customer is removed.
    NivelDePreco = 0;
    const QString codigo = Sender->AsString();
    mostraSaldo(codigo);
    if (codigo.isEmpty() || codigo == u"0") return;
    FuncoesInfo::TInfoFavorecido cliente;
    FuncoesInfo::GetInfoCliente(codigo, cliente);
    if (!Carregando && !cliente.Ativo) Funcoes::MyExcept(u"Desculpe, "_s + u"este cliente está desativado."_s);
    // A customer with a type buys at that type's price level; without one the level stays 0.
    if (cliente.TipoDeCliente > 0) {
        FuncoesInfo::TInfoTipoDeCliente tipo;
        FuncoesInfo::GetInfoTipoDeCliente(cliente.TipoDeCliente, tipo);
        NivelDePreco = tipo.Preco;
    }
}

void T_fmDSPreVendasFechamento::mostraSaldo(const QString &Cliente)
{
    // The balance is looked up only for a real customer; an empty or zero code clears the hint.
    const Currency saldo =
        Cliente.isEmpty() || Cliente == u"0" ? Currency() : FuncoesCaixa::SaldoDeAntecipacao(Cliente);
    if (saldo > Currency()) {
        const QString dica = u"Saldo atual: "_s + QLocale().toString(saldo.toDouble(), 'f', 2);
        edClienteNome->setToolTip(dica);
        // Shown once the focus has moved on: a change of focus closes a hint at once.
        QTimer::singleShot(0, this, [this, dica] {
            // If another customer was chosen before this runs, the tooltip text differs and the
            // old balance is not shown.
            if (edClienteNome->isVisible() && edClienteNome->toolTip() == dica)
                QToolTip::showText(edClienteNome->mapToGlobal(QPoint(0, edClienteNome->height())), dica, edClienteNome);
        });
    } else {
        edClienteNome->setToolTip(QString());
        QToolTip::hideText();
    }
}

void T_fmDSPreVendasFechamento::produtosDataChange()
{
    if (!tbProdutos->Active()) return;
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Without a printer, or with one that does not allow price changes, the price box is disabled;
    // otherwise a line whose Status lacks bit 0x80 shows the price read-only and leaves it out of
    // the Tab order.
    if (!caixa || !caixa->PodeEditarPreco()) {
        edPreco->setEnabled(false);
        return;
    }
    const bool digitado = tbProdutos->FieldByName(u"Status"_s)->AsInteger() & 0x80;
    edPreco->SetReadOnly(!digitado);
    edPreco->setFocusPolicy(digitado ? Qt::StrongFocus : Qt::ClickFocus);
}

void T_fmDSPreVendasFechamento::avisoDaCarga(const QString &Texto) const
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Shown only on a fiscal printer, where the load also prints each item and therefore takes
    // longer.
    if (caixa && caixa->EhFiscal()) fmAguarde::Aguarde_Processe(u"lista.avi"_s, QApplication::applicationName(), Texto);
}

void T_fmDSPreVendasFechamento::clienteSenhaValidate(TField *Sender)
{
    const QString senha = Sender->AsString();
    // An empty password passes at this point; habilita marks the field as required when the
    // customer has one, so it is missed when the record is posted.
    if (senha.isEmpty()) return;
    FuncoesInfo::TInfoFavorecido cliente;
    FuncoesInfo::GetInfoCliente(campo(u"Cliente"_s)->AsString(), cliente);
    if (!cliente.Senha.isEmpty()) FuncoesBusca::ConfirmPassword(cliente, senha);
}

void T_fmDSPreVendasFechamento::CalculaDesconto()
{
    // After the coupon is totalled the discount can no longer change, so the fields are left
    // alone.
    if (Carregando || calculando_ || totalizado()) return;
    const QScopedValueRollback calculando(calculando_, true);
    TField *percentual = campo(u"DescontoPercentual"_s);
    // The advance and the discount are left at zero because BaseDoDesconto does not use them.
    const TTotais t{valor(u"SubTotal"_s), {}, valor(u"TaxaDeServiço"_s), valor(u"Consumação"_s), valor(u"TaxaDeEntrega"_s), {}};
    // No percentage means no discount value either. With 10% on a base of 115.00 the field
    // receives 11.50, and calculando_ keeps descontosChange from working the percentage out again.
    if (percentual->IsNull()) campo(u"Descontos"_s)->Clear();
    else campo(u"Descontos"_s)->SetAsCurrency(fmDSPreVendasFechamento::CalculaDesconto(percentual->AsFloat(), BaseDoDesconto(t), Funcoes::Arredondar2()));
}

void T_fmDSPreVendasFechamento::descontoPercentualChange()
{
    CalculaDesconto();
    habilita();
}

void T_fmDSPreVendasFechamento::descontosChange()
{
    // The opposite way of CalculaDesconto, with the same flag between them. Without the flag a
    // typed discount of 10.00 on 30.00 would give 33.33% and come back as 9.999.
    if (Carregando || calculando_ || totalizado()) return;
    const QScopedValueRollback calculando(calculando_, true);
    TField *descontos = campo(u"Descontos"_s);
    const TTotais t{valor(u"SubTotal"_s), {}, valor(u"TaxaDeServiço"_s), valor(u"Consumação"_s), valor(u"TaxaDeEntrega"_s), {}};
    // With a base of zero the percentage is left as it is, since there is nothing to relate the
    // discount to.
    if (descontos->IsNull()) campo(u"DescontoPercentual"_s)->Clear();
    else if (BaseDoDesconto(t) > Currency())
        campo(u"DescontoPercentual"_s)->SetAsFloat(PercentualDoDesconto(descontos->AsCurrency(), BaseDoDesconto(t)));
}

void T_fmDSPreVendasFechamento::VerificaTotalizacao()
{
    // Used by the events that edit or delete lines, as a totalled coupon takes no more changes to
    // its items.
    if (totalizado()) Funcoes::MyExcept(u"Desculpe, não é possível concluir a requisição o cupom já foi totalizado."_s);
}

// The flags choose what is summed again, the amount to pay or the amount paid; the change is
// worked out in both cases. The writes are covered by calculando_, so they do not come back
// through dataChange.
void T_fmDSPreVendasFechamento::totais(bool Total, bool Pago)
{
    if (!tbPedidos->isEditing()) return;
    const QScopedValueRollback calculando(calculando_, true);
    if (Total) {
        const TTotais t{valor(u"SubTotal"_s),      valor(u"Adiantamento"_s),  valor(u"TaxaDeServiço"_s),
                        valor(u"Consumação"_s),    valor(u"TaxaDeEntrega"_s), valor(u"Descontos"_s)};
        campo(u"Total"_s)->SetAsCurrency(TotalAPagar(t, Funcoes::Arredondar2()));
    }
    // A null amount paid is filled even when not asked for, because the change below needs it.
    if (Pago || campo(u"TotalPago"_s)->IsNull()) {
        Currency pago;
        for (int n = 1; n <= Linhas; ++n) pago += valor(fechNome("ValorPago", n));
        campo(u"TotalPago"_s)->SetAsCurrency(pago);
    }
    // A payment of 50.00 on a total of 73.50 gives -23.50, and the label then reads "Falta:" for
    // the missing amount.
    campo(u"Troco"_s)->SetAsCurrency(valor(u"TotalPago"_s) - valor(u"Total"_s));
    lbTroco->setText(valor(u"Troco"_s) < Currency() ? u"Falta:"_s : u"Troco:"_s);
    // Called so that the colour of the change box follows its new value without waiting for the
    // focus to move.
    ControleAtivoMudou(QApplication::focusWidget());
}

void T_fmDSPreVendasFechamento::ControleAtivoMudou(QWidget *Ativo)
{
    if (!tbPedidos->Active() || !Ativo || !isAncestorOf(Ativo)) return;
    // These are object names, so renaming a control in the constructor or the base form means
    // changing this list as well.
    static const QStringList daDigitacao{u"edCliente"_s, u"edClienteNome"_s, u"edClienteSenha"_s, u"edVendedor"_s,
                                         u"lcVendedor"_s, u"cgProdutos"_s, u"edProduto"_s, u"edProdutoDes"_s,
                                         u"edQDE"_s, u"edUN"_s, u"edPreco"_s, u"edPrecoTotal"_s, u"edObservacoes"_s};
    const bool quieto = daDigitacao.contains(Ativo->objectName()) || cgProdutos->isAncestorOf(Ativo);
    const auto pinta = [](QWidget *w, const QColor &fundo, const QColor &letra) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, fundo);
        p.setColor(QPalette::Text, letra);
        w->setPalette(p);
    };
    const QColor fundoDoPai = pnCampos->palette().color(QPalette::Window);
    // While the customer or the lines are being typed the totals blend into the panel; in the
    // payment part they stand out in colour.
    if (quieto) {
        pinta(edTotal, fundoDoPai, palette().color(QPalette::WindowText));
        pinta(edTotalPago, fundoDoPai, palette().color(QPalette::PlaceholderText));
        pinta(edTroco, fundoDoPai, palette().color(QPalette::PlaceholderText));
        return;
    }
    pinta(edTotal, QColor(0, 0, 128), Qt::white);
    pinta(edTotalPago, QColor(0, 128, 0), Qt::white);
    // Bright red when there is change to give back, dark red otherwise.
    pinta(edTroco, valor(u"Troco"_s) > Currency() ? QColor(255, 0, 0) : QColor(128, 0, 0), Qt::white);
}

void T_fmDSPreVendasFechamento::dataChange(TField *Campo)
{
    // A null field means the record as a whole changed, and then the totals are worked out again
    // as well.
    if (!tbPedidos->Active() || calculando_) return;
    const QString nome = Campo ? Campo->FieldName() : QString();
    static const QStringList dosTotais{u"SubTotal"_s, u"Adiantamento"_s, u"TaxaDeEntrega"_s, u"TaxaDeServiço"_s,
                                       u"Consumação"_s, u"Descontos"_s};
    // Comes before the totals, so that a new subtotal first updates the discount and the total
    // then uses it.
    if (nome == u"SubTotal") CalculaDesconto();
    if (!Campo || dosTotais.contains(nome)) totais(true, false);
    if (nome.startsWith(u"ValorPago"_s)) totais(false, true);
    // A plan or its instalments changed: the row's value goes.
    if (!calculando_ && (nome.startsWith(u"PlanoDePagamento"_s) || nome.startsWith(u"Parcelas"_s))) {
        const QString valorDaLinha = u"ValorPago"_s + nome.right(1);
        // On a fiscal printer the value stays, because the payment may already be on the coupon.
        if (!campo(valorDaLinha)->IsNull() && !fiscal()) {
            const QScopedValueRollback calculando(calculando_, true);
            campo(valorDaLinha)->Clear();
            totais(false, true);
        }
        if (nome.startsWith(u"PlanoDePagamento"_s)) {
            const int n = nome.right(1).toInt();
            TField *parcelas = campo(fechNome("Parcelas", n));
            const QScopedValueRollback calculando(calculando_, true);
            if (Campo->AsInteger() > 0) {
                FuncoesInfo::TInfoPlanoDePagamento p;
                FuncoesInfo::GetInfoPlanoDePagamento(qint16(Campo->AsInteger()), p);
                // Proposes the plan's highest number of instalments; a plan with 0 is paid in one.
                parcelas->SetAsInteger(p.Parcelas == 0 ? 1 : p.Parcelas);
            } else if (Campo->AsInteger() == PlanoPendente) {
                parcelas->SetAsInteger(1);
            }
        }
    }
    habilita();
    // With card payments through TEF, a TEF row that completes the payment confirms at once.
    if (nome.startsWith(u"ValorPago"_s) && Funcoes::UsaTEF() && valor(u"TotalPago"_s) > Currency()
        && !(valor(u"Total"_s) > valor(u"TotalPago"_s)) && !clicandoOK_) {
        // Only a TEF payment confirms by itself. The flag keeps a second confirmation from being
        // queued, and the timer lets the change of the field finish before the record is posted.
        for (const TPagamento &p : Preenchidos(pagamentos())) {
            if (!p.Info.TEF) continue;
            clicandoOK_ = true;
            QTimer::singleShot(0, this, [this] {
                clicandoOK_ = false;
                try {
                    buOKClick();
                } catch (...) {
                    fm::HandleException();
                }
            });
            break;
        }
    }
}

// Works out from the current values which controls are open and which fields are required. It is
// called again after changes, and it may itself clear payment rows that no longer apply.
void T_fmDSPreVendasFechamento::habilita()
{
    if (!tbPedidos->Active() || !lbTroco) return;
    const bool editando = tbPedidos->isEditing();
    const bool tot = totalizado();
    for (TDBNumericEdit *e : {edAdiantamento, edTaxaDeServico, edConsumacao, edTaxaDeEntrega}) e->setEnabled(false);
    FuncoesInfo::TInfoTipoAtendimento balcao;
    // Only the counter reads its settings; when closing tabs the record keeps its defaults, and
    // the seller stays disabled.
    if (Balcao) FuncoesInfo::GetInfoTipoAtendimento(0, balcao);
    edCliente->setEnabled(Funcoes::InformaOCliente() && (!Balcao || balcao.InformarOCliente));
    edVendedor->setEnabled(Balcao && balcao.InformarOAtendente && !tot);
    lcVendedor->setEnabled(edVendedor->isEnabled());
    const bool descontos = Balcao && Funcoes::PermiteDescontos();
    edDescontoPercentual->setEnabled(descontos && !tot);
    // The value of the discount can be typed only once a percentage has been given.
    edDesconto->setEnabled(descontos && !tot && !campo(u"DescontoPercentual"_s)->IsNull());
    const bool pendente = campo(u"PlanoDePagamento1"_s)->AsInteger() == PlanoPendente;
    edMemorando->setEnabled(Balcao && pendente);
    // A pending sale has to carry search words.
    campo(u"Memorando"_s)->Required = Balcao && pendente;
    FuncoesInfo::TInfoFavorecido cliente;
    const QString codigo = campo(u"Cliente"_s)->AsString();
    if (!codigo.isEmpty() && codigo != u"0") FuncoesInfo::GetInfoCliente(codigo, cliente);
    const bool senha = !cliente.Senha.isEmpty();
    edClienteSenha->setEnabled(senha);
    campo(u"ClienteSenha"_s)->Required = senha;

    const Currency total = valor(u"Total"_s);
    // Holds the sum of the rows above the one being examined: it is compared first and increased
    // at the end of each turn.
    Currency ate;
    for (int n = 1; n <= Linhas; ++n) {
        const int k = n - 1;
        const qint32 plano = campo(fechNome("PlanoDePagamento", n))->AsInteger();
        bool linha;
        if (n == 1) {
            // The first row is open when there is something to pay, and also for a pending sale,
            // whose total does not matter here.
            linha = total > Currency() || pendente;
        } else {
            const qint32 anterior = campo(fechNome("PlanoDePagamento", n - 1))->AsInteger();
            // With a total of 100.00 and 60.00 in row 1, row 2 opens; with 100.00 in row 1 it
            // closes.
            linha = anterior != 0 && valor(fechNome("ValorPago", n - 1)) > Currency() && ate < total;
        }
        // A closed row loses its contents. The next turn reads the cleared plan, so the rows below
        // close in the same pass, and the sum no longer includes them.
        if (!linha && editando && !calculando_) {
            const QScopedValueRollback calculando(calculando_, true);
            for (const char *nome : {"PlanoDePagamento", "Parcelas", "ValorPago"})
                if (!campo(fechNome(nome, n))->IsNull()) campo(fechNome(nome, n))->Clear();
        }
        // A row registered on the fiscal coupon stays as it is.
        const bool registrada = fiscal() && valor(fechNome("ValorPago", n)) > Currency() && tot;
        edPlanoDePagamento[k]->setEnabled(editando && linha && !registrada);
        lcPlanoDePagamento[k]->setEnabled(editando && linha && !registrada);
        campo(fechNome("PlanoDePagamento", n))->Required = n == 1 && linha;
        // The row opens step by step: the plan allows the instalments, and instalments above 0
        // allow the value. The pending plan is below 0, so it asks for neither.
        const bool parcelas = linha && plano > 0;
        edParcelas[k]->setEnabled(editando && parcelas && !registrada);
        campo(fechNome("Parcelas", n))->Required = parcelas;
        const bool comValor = parcelas && campo(fechNome("Parcelas", n))->AsInteger() > 0;
        edValorPago[k]->setEnabled(editando && comValor && !registrada);
        buValorPago[k]->setEnabled(editando && comValor);
        campo(fechNome("ValorPago", n))->Required = comValor;
        ate += valor(fechNome("ValorPago", n));
    }
    // No items can be added once the coupon is totalled.
    if (tot) {
        for (QWidget *w : {static_cast<QWidget *>(edProduto), static_cast<QWidget *>(edQDE),
                           static_cast<QWidget *>(edPreco), static_cast<QWidget *>(edObservacoes)})
            w->setEnabled(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Payment rows

void T_fmDSPreVendasFechamento::planoEnter()
{
    // Proposes a plan only for an empty first row. The proposal is put in the box and not in the
    // field, so it is validated like typed text if the operator accepts it.
    if (!tbPedidos->isEditing() || !campo(u"PlanoDePagamento1"_s)->IsNull()) return;
    qint32 proposto = 0;
    // The way of payment noted on a tab is used only when a single tab is being closed.
    if (Carga.Lancamentos.size() == 1 && Carga.Lancamentos.first().Codigo > 0) {
        const FuncoesGrava::TInfoLancamento &l = Carga.Lancamentos.first();
        qint16 forma = 0;
        // A card takes precedence over a cheque, and a cheque over cash.
        if (l.Cartao >= 1) forma = l.Cartao;
        else if (l.Cheque > Currency()) forma = FuncoesGerais::EspecieToFormaDePagamento(Especies::Cheque, false);
        else if (l.Dinheiro > Currency()) forma = FuncoesGerais::EspecieToFormaDePagamento(Especies::Dinheiro, false);
        if (forma > 0) {
            // Takes the first plan in the list with that form; the list is sorted by description.
            for (int r = 0; r < tbPlanos->RecordCount() && !proposto; ++r)
                if (Funcoes::VarAsInteger(tbPlanos->RowValue(r, tbPlanos->FieldByName(u"FormaDePagamento"_s))) == forma)
                    proposto = Funcoes::VarAsInteger(tbPlanos->RowValue(r, tbPlanos->FieldByName(u"Código"_s)));
        }
    }
    if (!proposto) {
        // The configured default is accepted only if it is in the list, so a plan this user may
        // not use is not proposed.
        const qint32 padrao = Funcoes::ReadSystemConfig(0, u"Receitas"_s, u"PlanoDePagamento"_s, 0);
        for (int r = 0; r < tbPlanos->RecordCount(); ++r)
            if (Funcoes::VarAsInteger(tbPlanos->RowValue(r, tbPlanos->FieldByName(u"Código"_s))) == padrao)
                proposto = padrao;
    }
    if (proposto > 0 && edPlanoDePagamento[0]->text().isEmpty()) {
        edPlanoDePagamento[0]->setText(QString::number(proposto));
        edPlanoDePagamento[0]->selectAll();
    }
}

void T_fmDSPreVendasFechamento::valorPagoEnter(int N)
{
    // A value already stored or typed is not replaced.
    if (!tbPedidos->isEditing() || !campo(fechNome("ValorPago", N))->IsNull() || !edValorPago[N - 1]->text().isEmpty())
        return;
    Currency restante = valor(u"Total"_s);
    for (const FuncoesGrava::TInfoLancamento &l : std::as_const(Carga.Lancamentos)) {
        // What the customer said he would pay in cash beyond the amount due is added to the
        // proposal. With 100.00 in cash noted on a tab of 73.50 and no cheque, 26.50 is added, so
        // the box proposes 100.00 and the change shows at once.
        const Currency levar = l.Dinheiro - (l.ValorTotal - l.Cheque);
        if (l.Codigo > 0 && levar > Currency()) restante += levar;
    }
    // The other rows are subtracted, whether above or below, so the proposal covers only what is
    // still missing.
    for (int n = 1; n <= Linhas; ++n)
        if (n != N) restante -= valor(fechNome("ValorPago", n));
    if (restante > Currency()) {
        edValorPago[N - 1]->setText(QLocale().toString(restante.toDouble(), 'f', 2));
        edValorPago[N - 1]->selectAll();
    }
}

void T_fmDSPreVendasFechamento::planoValidate(int N, TField *Sender)
{
    const qint32 plano = Sender->AsInteger();
    // An empty plan passes; whether one is required is decided in habilita.
    if (plano == 0 || Sender->IsNull()) return;
    bool naLista = false;
    for (int r = 0; r < tbPlanos->RecordCount() && !naLista; ++r)
        naLista = Funcoes::VarAsInteger(tbPlanos->RowValue(r, tbPlanos->FieldByName(u"Código"_s))) == plano;
    // A code outside the list is refused without a message.
    if (!naLista) throw EAbort();
    if (plano == PlanoPendente) {
        // The pending sale is an alternative to paying, so it is taken only in the first row.
        if (N != 1) throw EAbort();
        return;
    }
    FuncoesInfo::TInfoPlanoDePagamento p;
    FuncoesInfo::GetInfoPlanoDePagamento(qint16(plano), p);
    // A plan that creates no receivables cannot complete another payment; it may stand only in the
    // first row.
    if (N > 1 && !p.Contas)
        FuncoesForm::FieldValidateError(Sender, u"Desculpe, só é possível a seleção de um plano de pagamento não financeiro "
                                                "no primeiro plano de pagamento."_s);
    // On a fiscal printer a row with a value may already be registered on the coupon, so its plan
    // stays.
    if (fiscal() && valor(fechNome("ValorPago", N)) > Currency())
        FuncoesForm::FieldValidateError(Sender, u"Desculpe, o cupom fiscal já foi totalizado."_s);
}

void T_fmDSPreVendasFechamento::parcelasValidate(int N, TField *Sender)
{
    const qint32 plano = campo(fechNome("PlanoDePagamento", N))->AsInteger();
    if (plano <= 0) return;
    FuncoesInfo::TInfoPlanoDePagamento p;
    FuncoesInfo::GetInfoPlanoDePagamento(qint16(plano), p);
    // A plan with 3 instalments accepts 0 to 3, and one with 0 counts as 1. A 0 passes here, but
    // habilita keeps the value closed until the number is above 0.
    const int maior = p.Parcelas == 0 ? 1 : p.Parcelas;
    const int parcelas = Sender->AsInteger();
    if (parcelas >= 0 && parcelas <= maior) return;
    if (maior == 1)
        FuncoesForm::FieldValidateError(Sender, u"Desculpe, "_s + u"não é permitido o parcelamento neste plano de pagamento."_s);
    FuncoesForm::FieldValidateError(Sender, u"Por favor, "_s + u"informe um valor entre 1 e "_s
                                                + QLocale().toString(maior) + u"."_s);
}

void T_fmDSPreVendasFechamento::valorPagoValidate(int N, TField *Sender)
{
    // Values written by the code itself, and rows without a plan, are not checked.
    if (calculando_ || campo(fechNome("PlanoDePagamento", N))->AsInteger() == 0) return;
    if (!Funcoes::UsaTEF()) return;
    QList<TPagamento> linhas = pagamentos();
    // The field still holds its old value during validation, so the value being entered is put
    // into the copy by hand.
    linhas[N - 1].Valor = Sender->AsCurrency();
    try {
        ValidaTEF(linhas, N, valor(u"Total"_s));
    } catch (const Exception &e) {
        FuncoesForm::FieldValidateError(Sender, QString::fromUtf8(e.what()));
    }
}

// Completes row N once its value is known: asks for the details of the payment and, on a fiscal
// printer, registers it on the coupon. It runs when the value changes and, with DoBotao, from the
// row's button, which only shows the details.
void T_fmDSPreVendasFechamento::definePagamento(int N, bool DoBotao)
{
    const qint32 plano = campo(fechNome("PlanoDePagamento", N))->AsInteger();
    if (plano <= 0) return;
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    TInfoPagamento &i = *infos_[N - 1];
    // Starts from an empty record, so details of an earlier plan in the same row do not remain.
    i = TInfoPagamento();
    i.Form = this;
    i.Campo = campo(fechNome("ValorPago", N));
    i.SP = quint8(N);
    i.Valor = i.Campo->AsCurrency();
    i.Total = valor(u"Total"_s);
    i.Natureza = 1;
    i.Detalhar = DoBotao;
    i.Titular = campo(u"ClienteNome"_s)->AsString().left(100);
    FuncoesInfo::GetInfoPlanoDePagamento(qint16(plano), i.Plano);
    i.Cupom = caixa ? caixa->NumeroDoCupom(true) : 0;
    {
        // DefinePagamento receives the value field itself, so its changes have to stay out of the
        // field events.
        const QScopedValueRollback calculando(calculando_, true);
        try {
            Pagamento->DefinePagamento(i);
        } catch (const EAbort &) {
            // A card refused: the row stays without value.
            i.Campo->Clear();
            totais(false, true);
            // Raised again after the row is cleared, so the change that started this is abandoned
            // too.
            throw;
        }
    }
    totais(false, true);
    // Nothing goes to the coupon from the button, for a value of zero or on a printer that is not
    // fiscal; imprime sends the payments later in that last case.
    if (DoBotao || i.Campo->AsCurrency().isZero() || !fiscal()) {
        habilita();
        return;
    }
    // The first payment totals the coupon. From then on items, discounts and registered rows are
    // closed to changes, so the values sent here are final.
    if (!(caixa->Estado & edTotalizado)) {
        caixa->Totaliza(campo(u"Frete"_s)->AsInteger(), valor(u"SubTotal"_s), Currency(), valor(u"Descontos"_s),
                        valor(u"Adiantamento"_s), valor(u"TaxaDeEntrega"_s),
                        campo(u"PercentualDaTaxaDeServiço"_s)->AsFloat(), valor(u"TaxaDeServiço"_s),
                        valor(u"Consumação"_s));
        fechPasso(u"Totaliza"_s);
    }
    TImpPagamento p;
    p.PlanoDePagamento = qint16(plano);
    // Read again from the field, after DefinePagamento has had its chance to change it.
    p.Valor = i.Campo->AsCurrency();
    caixa->EfetuaPagamento(p);
    fechPasso(u"Pagamento "_s + QString::number(N));
    habilita();
}

// ---------------------------------------------------------------------------------------------
// Lines typed in the form

void T_fmDSPreVendasFechamento::linhaEditando()
{
    if (Carregando) return;
    // An item already printed can only be cancelled on the coupon, so a correction is a deletion
    // followed by a new line.
    if (fiscal())
        Funcoes::MyExcept(u"Desculpe, edição não permitida para um item impresso.\r\nEm vez de editar, exclua este item e "
                          "inclua novamente."_s);
    VerificaTotalizacao();
    // Lines from the tabs carry order 1 and belong to their stored orders, so they cannot be
    // changed in this form.
    if (tbProdutos->FieldByName(u"Pedido"_s)->AsInteger() == 1)
        Funcoes::MyExcept(u"Desculpe, este item não foi incluido nesta tela."_s);
}

void T_fmDSPreVendasFechamento::linhaExcluindo()
{
    if (Carregando || tbProdutos->IsEmpty()) return;
    VerificaTotalizacao();
    if (tbProdutos->FieldByName(u"Pedido"_s)->AsInteger() == 1)
        Funcoes::MyExcept(u"Desculpe, este item não foi incluido nesta tela."_s);
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // The coupon's own number of the item: lines typed while closing tabs come after the
    // loaded ones on the coupon, whatever their number in the grid.
    const qint32 item = tbProdutos->FieldByName(u"ItemDoCupom"_s)->AsInteger();
    // The item is cancelled before the line goes, so an error from the printer keeps the line in
    // the grid. An item number of 0 means the line was not printed.
    if (caixa && caixa->EhFiscal() && (caixa->Estado & edAberto) && item > 0)
        caixa->Cancela(tdVenda, odRegistrar, item, 0, QString());
}

void T_fmDSPreVendasFechamento::lancaItem()
{
    // Sends the current line to the fiscal printer and does nothing on another one.
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    if (!caixa || !caixa->EhFiscal()) return;
    // At the counter the coupon opens with the first item, not when the form is shown.
    if (!(caixa->Estado & edAberto)) {
        if (caixa->EhRestaurante() && Carga.Lancamentos.size() > 1)
            Funcoes::MyExcept(u"Desculpe, "_s + u"vários atendimentos numa mesma conta."_s);
        caixa->AbreDocumento(tdVenda, odRegistrar, 0, 0, true);
    }
    const auto f = [this](const char *nome) { return tbProdutos->FieldByName(QString::fromUtf8(nome)); };
    TImpProduto p;
    p.Produto = f("Produto")->AsInteger();
    p.Descricao = f("Descrição")->AsString();
    p.Referencia = f("Referência")->AsString();
    p.UN = f("UN")->AsString();
    p.UNFator = float(f("UNFator")->AsFloat());
    p.Tributacao = f("Tributação")->AsString();
    p.Aliquota = float(f("Alíquota")->AsFloat());
    p.Preco = f("Preço")->AsCurrency();
    p.QDE = f("QDE")->AsFloat();
    p.PrecoTotal = f("Total")->AsCurrency();
    const qint32 antes = caixa->ContadorDeItens;
    caixa->VendeItem(p);
    // The number is kept only if the printer's counter moved, so a line that was not registered
    // keeps 0 and is not cancelled later.
    if (caixa->ContadorDeItens != antes) f("ItemDoCupom")->SetAsInteger(caixa->ContadorDeItens);
    fechPasso(u"Item "_s + QString::number(caixa->ContadorDeItens));
}

void T_fmDSPreVendasFechamento::tbProdutosBeforePost(TDataSet *DataSet)
{
    if (Carregando) return;
    // The base class checks the line before it is printed, and an error raised by the printer
    // stops the Post. Only new lines are sent, since linhaEditando refuses edits on a fiscal
    // printer.
    T_fmDSL::tbProdutosBeforePost(DataSet);
    if (fiscal() && tbProdutos->State() == dsInsert) lancaItem();
}

void T_fmDSPreVendasFechamento::tbProdutosAfterPost(TDataSet *DataSet) { T_fmDSL::tbProdutosAfterPost(DataSet); }

void T_fmDSPreVendasFechamento::cancelaCupom()
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // While a stored sale still waits for its receipt the coupon must survive the cancelling of
    // the header, because it belongs to data already committed.
    if (!caixa || !caixa->EhFiscal() || !(caixa->Estado & edAberto) || reciboPendente_) return;
    caixa->Cancela(tdVenda, odRegistrar, 0, 0, QString());
}

// ---------------------------------------------------------------------------------------------
// Confirming

void T_fmDSPreVendasFechamento::buOKClick()
{
    // Set only after the commit and cleared after a complete print. If printing fails again the
    // function stays set, so the next OK tries the receipt once more and does not store the sale
    // twice.
    if (reciboPendente_) {
        // The sale is stored: only its receipt is printed again.
        const auto recibo = reciboPendente_;
        recibo();
        reciboPendente_ = {};
        Confirmed = true;
        {
            // Set so that the events of the lines skip their checks while the header is cancelled.
            const QScopedValueRollback carregando(Carregando, true);
            tbPedidos->Cancel();
        }
        if (!Balcao) {
            done(QDialog::Accepted);
            return;
        }
        // The counter stays open and begins a new sale.
        tbPedidos->EmptyTable();
        tbPedidos->Insert();
        return;
    }
    T_fmDSL::buOKClick();
    // Closing tabs ends the form after one success; the counter goes on to the next sale.
    if (Confirmed && !Balcao) done(QDialog::Accepted);
}

void T_fmDSPreVendasFechamento::buCancelarClick()
{
    // A counter sale with nothing typed yet counts as unchanged: the fields its new record
    // fills by itself are no change of the operator's.
    const bool linhas = tbProdutos->RecordCount() > (tbProdutos->State() == dsInsert ? 1 : 0);
    const bool semNada = !linhas && campo(u"PlanoDePagamento1"_s)->IsNull();
    if (!Balcao || semNada) {
        if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
        // At the counter an earlier sale may already be stored, so the form then reports success
        // even if the last one was abandoned.
        done(Confirmed || aceitou_ ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    T_fmDSL::buCancelarClick();
}

void T_fmDSPreVendasFechamento::closeEvent(QCloseEvent *event)
{
    // Cancelling the header also cancels an open coupon through BeforeCancel. An error is shown,
    // and the window goes on closing.
    if (tbPedidos->Active() && tbPedidos->isEditing()) {
        try {
            tbPedidos->Cancel();
        } catch (...) {
            fm::HandleException();
        }
    }
    T_fmDSL::closeEvent(event);
}

void T_fmDSPreVendasFechamento::tbPedidosBeforePost(TDataSet *DataSet)
{
    // Makes the last checks in a fixed order: amount, discount password, customer's credit and
    // customer's password. An error in any of them stops the Post before anything is stored.
    const qint32 plano1 = campo(u"PlanoDePagamento1"_s)->AsInteger();
    if (plano1 != PlanoPendente && valor(u"Total"_s) > valor(u"TotalPago"_s))
        FuncoesForm::FieldValidateError(campo(u"PlanoDePagamento1"_s),
                                        u"Perdão, o valor informado para pagamento é menor que o total do fechamento."_s);
    // Each attempt asks again, so a permission given for one discount is not used for another
    // typed after a failed Post.
    autorizacao_.reset();
    // Only the counter asks, as habilita leaves the discount closed when tabs are being closed.
    if (Balcao && valor(u"Descontos"_s) > Currency()) {
        fmDLSenha::TAutorizacao a;
        const QString texto = u"Desconto: "_s + QLocale().toCurrencyString(valor(u"Descontos"_s).toDouble()) + u" ("_s
                              + Funcoes::FormatFloat(u",0.00\"%\";-,0.00\"%\""_s, campo(u"DescontoPercentual"_s)->AsFloat())
                              + u")"_s;
        if (!fmDLSenha::SabeDaSenha(u"Lançamentos"_s, u"Desconto"_s, texto, u"opVendasDsc"_s, a)) throw EAbort();
        // Parts the dialog left empty are filled in, so the audit row always says what was
        // authorised.
        if (a.Local.isEmpty()) a.Local = u"Lançamentos"_s;
        if (a.Procedimento.isEmpty()) a.Procedimento = u"Desconto"_s;
        if (a.Mensagem.isEmpty()) a.Mensagem = texto;
        autorizacao_ = a;
    }
    const QString cliente = campo(u"Cliente"_s)->AsString();
    if (!cliente.isEmpty() && cliente != u"0") {
        Currency credito, adiantamento;
        TField *pedido = tbProdutos->FieldByName(u"Pedido"_s);
        TField *total = tbProdutos->FieldByName(u"Total"_s);
        // Only lines typed here, with order 0, count towards the credit needed. With 80.00 typed
        // and 50.00 paid at once by the kinds tested below, 30.00 is left to check against the
        // customer.
        for (int r = 0; r < tbProdutos->RecordCount(); ++r)
            if (Funcoes::VarAsInteger(tbProdutos->RowValue(r, pedido)) == 0)
                credito += Funcoes::VarAsCurrency(tbProdutos->RowValue(r, total));
        for (const TPagamento &p : Preenchidos(pagamentos())) {
            const quint8 especie = FuncoesInfo::Especie(p.Info.FormaDePagamento);
            if (p.Info.Contas && p.Info.Entrada
                && (especie == 1 || especie == 2 || especie == 3 || especie == 7 || especie == 12))
                credito -= p.Valor;
            // Plans that draw on the customer's advance are added up apart and compared with his
            // balance below.
            if (p.Info.Credito && !p.Info.Contas) adiantamento += p.Valor;
        }
        FuncoesCaixa::ValidaCredito(edCliente, cliente, Balcao ? Carga.Lancamentos.first().Codigo : 0, credito, Currency());
        if (adiantamento > Currency()) {
            Currency saldo;
            FuncoesCaixa::ValidaAdiantamento(edCliente, cliente, saldo, adiantamento);
        }
    }
    if (edClienteSenha->isEnabled()) {
        try {
            // Checked again because the customer may have been changed after the password was
            // typed.
            clienteSenhaValidate(campo(u"ClienteSenha"_s));
        } catch (...) {
            edClienteSenha->setFocus();
            throw;
        }
    }
    T_fmDSL::tbPedidosBeforePost(DataSet);
}

void T_fmDSPreVendasFechamento::Gravar()
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const bool ehFiscal = caixa && caixa->EhFiscal();
    if (ehFiscal && caixa->EhRestaurante() && Carga.Lancamentos.size() > 1)
        Funcoes::MyExcept(u"Desculpe, há vários fechamentos."_s);
    // Closing tabs with none loaded (all released meanwhile) has nothing to close.
    if (Carga.Lancamentos.isEmpty() || (!Balcao && Carga.Lancamentos.size() == 1 && Carga.Lancamentos.first().Codigo == 0))
        Funcoes::MyExcept(u"Desculpe, lançamentos não informados."_s);

    const qint16 plano1 = qint16(campo(u"PlanoDePagamento1"_s)->AsInteger());
    const bool pendente = plano1 == PlanoPendente;
    FuncoesInfo::TInfoPlanoDePagamento infoPlano1;
    // A pending sale has no real plan, so this record keeps its defaults.
    if (plano1 > 0) FuncoesInfo::GetInfoPlanoDePagamento(plano1, infoPlano1);
    const QList<TPagamento> linhas = Preenchidos(pagamentos());
    const Currency troco = valor(u"Troco"_s);

    TGravacao g;
    g.Conexao = Funcoes::InfoSessao().Sessao;
    g.Agrupa = !Balcao && Carga.Lancamentos.size() > 1;
    g.Balcao = Balcao;
    g.Pedidos = Carga.Pedidos;
    g.Autorizacao = autorizacao_;
    Pagamento->GetContas(g.Contas, 1, troco > Currency() ? troco : Currency(), valor(u"Adiantamento"_s));

    QString recibo;
    FuncoesCaixa::TInfoValidaPagamento info;
    info.Total = valor(u"Total"_s);
    info.Troco = troco;
    info.Adiantamento = valor(u"Adiantamento"_s);
    for (const TPagamento &p : linhas) info.Pagamentos.append({p.Plano, p.Valor});
    // Skipped for a pending sale, which has no payment to check. It also receives the receipt text
    // and info, whose ContraVale is read just after.
    if (!pendente) FuncoesCaixa::ValidaPagamentoX(edCliente, campo(u"Cliente"_s)->AsString(), g.Contas, recibo, info);
    const Currency contraVale = info.ContraVale;

    // Lines typed here become a round of element 0.
    Currency totalDigitado;
    {
        const TLinhasSuspensas suspensas(tbProdutos, false);
        GetItensDoPedido(g.Itens, 0, 0, totalDigitado, 0);
    }
    // An empty list makes Grava skip the round, so the order's data is filled in only when lines
    // were typed.
    if (!g.Itens.isEmpty()) {
        g.Pedido.Natureza = -1;
        g.Pedido.Unidade = Funcoes::UnidadeLocal();
        g.Pedido.DataDaRequisicao = FuncoesCaixa::DataDeEntregaAjustada(true);
        g.Pedido.DataDaEntrega = FuncoesCaixa::DataDeEntregaAjustada(true);
        if (Balcao && campo(u"Vendedor"_s)->AsInteger() > 0) {
            g.Pedido.Vendedor = campo(u"Vendedor"_s)->AsInteger();
            FuncoesInfo::TInfoFavorecido v;
            FuncoesInfo::GetInfoFornecedor(g.Pedido.Vendedor, v);
            g.Pedido.Comissao = v.Comissao;
        } else {
            // Without a chosen seller the user is taken; a user code that is not a number gives 0.
            g.Pedido.Vendedor = Funcoes::InfoSessao().CodigoDoUsuario.toInt();
        }
    }

    QList<FuncoesGrava::TInfoLancamento> lancamentos = Carga.Lancamentos;
    const bool novo = Balcao || lancamentos.size() > 1;
    for (qsizetype i = 0; i < lancamentos.size(); ++i) {
        FuncoesGrava::TInfoLancamento &l = lancamentos[i];
        // A new launch is filled in separately below; this loop is for tabs that already exist.
        if (novo && i == 0) continue;
        l.Status |= TabEncerrada;
        // When the first plan is not Comissionado the service charge is dropped from the tab, and
        // its bit is cleared with it so both agree.
        if (!infoPlano1.Comissionado) {
            l.Status &= ~FechamentoComServico;
            l.Encargos = Currency();
        }
        if (ehFiscal) l.NF = caixa->NumeroDoCupom(false);
        // The date of issue and the session are what mark a launch as closed, so a pending sale is
        // stored without them.
        if (!pendente) {
            l.DataDeEmissao = FuncoesCaixa::DataDeEmissaoAjustada(true);
            l.ConexaoDaEmissao = g.Conexao;
        }
    }
    // A reference into the local list: changes to it must come before the list is copied into g.
    FuncoesGrava::TInfoLancamento &e0 = lancamentos.first();
    if (novo) {
        e0.Codigo = 0;
        e0.Unidade = Funcoes::UnidadeLocal();
        // With this type Grava does not go through the orders of the new launch.
        e0.Tipo = 16;
        FuncoesGerais::TipoToHistorico(16, true, e0.Historico);
        e0.Natureza = 1;
        e0.Cliente = campo(u"Cliente"_s)->AsString();
        if (ehFiscal) e0.NF = caixa->NumeroDoCupom(false);
        if (!pendente) {
            e0.DataDeEmissao = FuncoesCaixa::DataDeEmissaoAjustada(true);
            e0.ConexaoDaEmissao = g.Conexao;
        }
        if (Balcao) {
            // A pending sale starts with no flag, as it is still to be closed.
            e0.Status = pendente ? 0 : VendaDeBalcao;
            e0.ValorDoLancamento = valor(u"SubTotal"_s);
            e0.Abatimento = valor(u"Descontos"_s);
            e0.Encargos = valor(u"TaxaDeServiço"_s);
            e0.ValorDoFrete = valor(u"TaxaDeEntrega"_s);
            e0.Memorando = campo(u"Memorando"_s)->AsString();
        } else {
            e0.Status = Agrupamento;
            // The grouping launch carries only the lines typed here; the value of the tabs stays
            // on the tabs, so nothing is counted twice.
            e0.ValorDoLancamento = totalDigitado;
            e0.Abatimento = e0.Encargos = e0.ValorDoFrete = Currency();
        }
        e0.Consumacao = Currency();
    } else {
        e0.Cliente = campo(u"Cliente"_s)->AsString();
    }
    if (contraVale > Currency()) e0.ContraVale = contraVale;
    // Worked out last, once the parts and the ContraVale are final. A value of 100.00 with 11.50
    // of discount and 10.00 of service gives 98.50.
    e0.ValorTotal = e0.ValorDoLancamento - e0.Abatimento + e0.Encargos + e0.ValorDoFrete + e0.ContraVale + e0.Consumacao;

    // The payment rows, the change taken out of the cash rows.
    const QList<Currency> gravados = ValoresGravados(linhas, troco);
    e0.Planos = {};
    // Asks for the stored plan rows to be replaced by these, which for a pending sale means none.
    e0.RegravarPlanos = true;
    if (!pendente)
        for (qsizetype n = 0; n < linhas.size() && n < 7; ++n) {
            // At most seven rows are copied, paired by index with the values that already have the
            // change taken out.
            e0.Planos[n].PlanoDePagamento = linhas.at(n).Plano;
            e0.Planos[n].ValorPago = gravados.at(n);
            e0.Planos[n].Status = linhas.at(n).Info.Credito ? PagoComCredito : 0;
        }
    g.Lancamentos = lancamentos;
    g.Entrega = FuncoesCaixa::DataDeEntregaAjustada(false);
    if (ehFiscal) {
        // The coupon's launch is recorded with the closing: a crash after the commit finds the
        // launch to undo with the coupon; one before it finds nothing stored.
        g.AntesDoCommit = [caixa](qint32 Lancamento) { caixa->RegistraLancamentoDoCupom(Lancamento); };
    }
    try {
        Grava(g);
    } catch (...) {
        // Nothing was stored, so the launch noted with the coupon is cleared before the error goes
        // on.
        if (ehFiscal) caixa->RegistraLancamentoDoCupom(0, false);
        throw;
    }
    // Remembered for buCancelarClick, so that leaving after this sale still reports success.
    aceitou_ = true;
    // The tabs' records as stored, should the form be used again.
    Carga.Lancamentos = g.Lancamentos;

    const qint32 codigo = g.Lancamentos.first().Codigo;
    // The production ticket follows the commit, so the kitchen is not asked for a round that was
    // not stored.
    if (!g.Itens.isEmpty())
        FuncoesRestaurante::ImprimaPedido2(1, codigo, g.Lancamentos.first().Tipo, g.Lancamentos.first().Atendimento,
                                           g.Pedido.Codigo, 0, 0);
    // Copies of the data are kept in the function, because the local variables are gone when OK
    // calls it again. If it throws here the function stays set, and buOKClick prints without
    // storing.
    reciboPendente_ = [this, g, contraVale, recibo] { imprime(g, contraVale, recibo); };
    reciboPendente_();
    reciboPendente_ = {};
    // Fechamento hands this code to its caller.
    if (Balcao && pendente) Resultado = codigo;
}

void T_fmDSPreVendasFechamento::imprime(const TGravacao &G, Currency ContraVale, const QString &Recibo)
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Without a printer the sale simply stays stored.
    if (!caixa) return;
    const bool ehFiscal = caixa->EhFiscal();
    const FuncoesGrava::TInfoLancamento &e0 = G.Lancamentos.first();
    const qint16 plano1 = qint16(campo(u"PlanoDePagamento1"_s)->AsInteger());
    const bool pendente = plano1 == PlanoPendente;

    TImpDocumento d;
    // Holds only while the launches all have the printed-bill bit; one without it is enough to
    // turn the option off.
    bool todasAsContas = !Balcao;
    for (const FuncoesGrava::TInfoLancamento &l : G.Lancamentos)
        todasAsContas = todasAsContas && (l.Status & FechamentoContaImpressa);
    d.NaoImprimir = !ImprimirNota;
    d.Tipo = tdVenda;
    if (todasAsContas && Funcoes::ComprovanteSimples() > 1) d.Opcoes |= TodasAsContas;
    // A pending sale has no date of issue, in agreement with what Gravar stored.
    if (pendente) d.Opcoes |= VendaPendente;
    else d.DataDeEmissao = FuncoesCaixa::Agora();
    if (Balcao) {
        FuncoesInfo::TInfoTipoAtendimento balcao;
        FuncoesInfo::GetInfoTipoAtendimento(0, balcao);
        d.ViasAdicionais = balcao.ViasAdicionais;
    }
    d.Lancamento = e0.Codigo;
    if (G.Agrupa) {
        d.Titulo = u"LANÇAMENTO"_s;
    } else {
        d.Titulo = FuncoesGerais::DescricaoDoTipo(e0.Tipo, false).left(50);
        d.TipoDoLancamento = e0.Tipo;
        d.Atendimento = e0.Atendimento;
    }
    if (pendente) d.Titulo = (u"PRÉ-"_s + d.Titulo).left(50);
    d.Cliente = campo(u"Cliente"_s)->AsString().left(20);
    d.NF = e0.NF;
    QStringList notas;
    if (G.Agrupa) {
        QStringList descricoes;
        // Starts at 1 because element 0 is the grouping launch, not one of the tabs.
        for (qsizetype i = 1; i < G.Lancamentos.size(); ++i)
            descricoes << Funcoes::PrimeiraLetraCaps(FuncoesGerais::DescricaoDoLancamento(G.Lancamentos.at(i)));
        notas << descricoes.join(u"; "_s);
    }
    if (!Carga.Garcons.isEmpty())
        notas << Funcoes::Concorda(Funcoes::Nomenclatura2(u"Garço+m*ns"_s), u'*', Carga.Garcons.size()) + u": "_s
                     + Carga.Garcons.join(u", "_s);
    const QString traco = QString(caixa->Colunas(), u'-');
    const QString promocional = Funcoes::MensagemPromocional2();
    if (!promocional.isEmpty()) {
        // The dashed line goes between two parts, so it is left out when nothing comes before.
        if (!notas.isEmpty()) notas << traco;
        notas << promocional;
    }
    if (!Recibo.isEmpty()) {
        if (!notas.isEmpty()) notas << traco;
        notas << Recibo;
    }
    d.Corpo = notas.join(u'\n').left(2048);

    // A fiscal printer has received the items as they were entered; any other printer gets them
    // all now.
    if (!ehFiscal) {
        caixa->AbreDocumento(tdVenda, odRegistrar, e0.Codigo, 0, !pendente);
        const TLinhasSuspensas suspensas(tbProdutos, false);
        // Sorting brings equal products together, which the loop below relies on: it merges only
        // neighbours. Lines of 2 and 1 of product 7 at 5.00 print as 3 for 15.00.
        tbProdutos->SortOnFields(u"Produto"_s);
        TImpProduto atual;
        qint32 statusAtual = 0;
        bool tem = false;
        const auto vende = [&] {
            // A product whose merged total is not positive is left off the receipt unless its
            // Status has bit 0x1000.
            if (tem && (atual.PrecoTotal > Currency() || (statusAtual & 0x1000))) caixa->VendeItem(atual);
        };
        const auto f = [this](const char *nome) { return tbProdutos->FieldByName(QString::fromUtf8(nome)); };
        for (tbProdutos->First(); !tbProdutos->Eof(); tbProdutos->Next()) {
            const qint32 produto = f("Produto")->AsInteger();
            const Currency preco = f("Preço")->AsCurrency();
            if (tem && atual.Produto == produto && atual.Preco == preco) {
                atual.QDE += f("QDE")->AsFloat();
                atual.PrecoTotal += f("Total")->AsCurrency();
                continue;
            }
            vende();
            atual = TImpProduto();
            atual.Produto = produto;
            atual.Descricao = f("Descrição")->AsString();
            atual.UN = f("UN")->AsString();
            atual.UNFator = float(f("UNFator")->AsFloat());
            atual.Tributacao = f("Tributação")->AsString();
            atual.Aliquota = float(f("Alíquota")->AsFloat());
            atual.Preco = preco;
            atual.QDE = f("QDE")->AsFloat();
            atual.PrecoTotal = f("Total")->AsCurrency();
            statusAtual = f("Status")->AsInteger();
            tem = true;
        }
        // The last group has no later line to send it.
        vende();
    }
    // A coupon totalled by definePagamento already has its payments, and sending them again would
    // register them twice. Here the total and the payments go out together for the rest.
    if (!(caixa->Estado & edTotalizado)) {
        caixa->Totaliza(campo(u"Frete"_s)->AsInteger(), valor(u"SubTotal"_s), Currency(), valor(u"Descontos"_s),
                        valor(u"Adiantamento"_s), valor(u"TaxaDeEntrega"_s),
                        campo(u"PercentualDaTaxaDeServiço"_s)->AsFloat(), valor(u"TaxaDeServiço"_s),
                        valor(u"Consumação"_s));
        for (const TPagamento &p : Preenchidos(pagamentos())) {
            // The pending plan is not a payment, so nothing is registered for it.
            if (p.Plano <= 0) break;
            TImpPagamento ip;
            ip.PlanoDePagamento = p.Plano;
            ip.Valor = p.Valor;
            caixa->EfetuaPagamento(ip);
        }
    }
    caixa->FechaDocumento(d);
    fechPasso(u"FechaCupom"_s);
    // The voucher is a document of its own, after the receipt is closed, with the amount in
    // figures and in words. The signature line and the user's name share a width of 30 columns, so
    // the name sits under the line.
    if (ContraVale > Currency()) {
        const int colunas = caixa->Colunas();
        QStringList l;
        l << u"Valor do Contra-Vale: "_s + QLocale().toCurrencyString(ContraVale.toDouble()) + u" ("_s
                 + Funcoes::ExtensoDeGrana(ContraVale) + u")"_s;
        l << u" "_s << u" "_s << u" "_s;
        l << Funcoes::PadL(QString(30, u'_'), colunas);
        l << Funcoes::PadL(Funcoes::PadC(Funcoes::InfoSessao().NomeDoUsuario, 30), colunas);
        caixa->ImprimeDocumento(u"CONTRA-VALE: "_s + Funcoes::MultID(e0.Codigo), l.join(u'\n'), 0, false, 0);
    }
}
