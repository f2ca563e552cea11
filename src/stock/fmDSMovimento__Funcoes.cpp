/*
 * Prints stock documents on the register's printer, and deletes or reopens them with a signed
 * voucher. ImprimirLancamento loads a document with its orders and accounts, passes a whole type
 * 200 document through PlanoDeCompra, sends the lines as printer items and closes with the text
 * from Rodape. ExcluirSelecao and Reabrir share one order of steps: find the printer, describe the
 * document, obtain the right, change the data, print the voucher. A missing printer is raised as
 * an exception, which callers have to expect.
 */
#include "stock/fmDSMovimento__Funcoes.h"

#include "cash/FuncoesCaixa.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "security/FuncoesSeguranca.h"
#include "stock/MovimentoDeEstoque.h"
#include "core/db/Autorizacao.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fmDSMovimento__Funcoes {

using namespace FuncoesGrava;

namespace {

QString u8p(const char *s) { return QString::fromUtf8(s); }

// Tests the lowest bit alone, so a Status of 5 counts as cancelled and 4 does not.
bool cancelado(qint32 Status) { return (Status & 1) != 0; }

} // namespace

// Picks the cheapest way to cover a request. The order with Vendedor 0 is the request and the
// others are quotes; with no request the list comes back unchanged. If 10 are asked and the quotes
// are 6 at 2.00 and 8 at 2.50, the result keeps 6 of the first and 4 of the second. The request
// itself is not returned, nor are quotes with no line kept, and a quantity the quotes cannot cover
// stays short.
QList<TPedidoImpresso> PlanoDeCompra(const QList<TPedidoImpresso> &Pedidos)
{
    const auto requisicao =
        std::find_if(Pedidos.begin(), Pedidos.end(), [](const TPedidoImpresso &p) { return p.Pedido.Vendedor == 0; });
    if (requisicao == Pedidos.end()) return Pedidos;

    // The quantity asked per product, in the order first asked.
    QList<qint32> produtos;
    std::map<qint32, double> pedidas;
    for (const TInfoPedido_Produto &l : requisicao->Linhas) {
        // The test must come before the sum, because operator[] creates the key and the product
        // would then never be listed. Repeated lines add up: 3 and 4 of one product ask for 7.
        if (!pedidas.count(l.Produto)) produtos << l.Produto;
        pedidas[l.Produto] += l.Qde;
    }
    // Every quote, cheapest first per product; the exact price decides, then the supplier.
    struct TCotada {
        int Pedido;     // index into Pedidos
        int Linha;      // index into its lines
    };
    QList<TCotada> cotadas;
    for (int i = 0; i < Pedidos.size(); ++i) {
        // The request is recognised by its address, not by Vendedor, so its own lines do not
        // compete as quotes.
        if (&Pedidos[i] == &*requisicao) continue;
        for (int j = 0; j < Pedidos[i].Linhas.size(); ++j) cotadas << TCotada{i, j};
    }
    const auto linha = [&](const TCotada &c) -> const TInfoPedido_Produto & { return Pedidos[c.Pedido].Linhas[c.Linha]; };
    std::stable_sort(cotadas.begin(), cotadas.end(), [&](const TCotada &a, const TCotada &b) {
        const TInfoPedido_Produto &la = linha(a), &lb = linha(b);
        if (la.Produto != lb.Produto) return la.Produto < lb.Produto;
        if (la.Preco != lb.Preco) return la.Preco < lb.Preco;
        return Pedidos[a.Pedido].Pedido.Vendedor < Pedidos[b.Pedido].Pedido.Vendedor;
    });

    QList<TPedidoImpresso> plano;
    for (int i = 0; i < Pedidos.size(); ++i) plano << TPedidoImpresso{Pedidos[i].Pedido, {}};
    QList<QList<std::pair<int, TInfoPedido_Produto>>> mantidas(Pedidos.size());
    for (const qint32 produto : std::as_const(produtos)) {
        double resta = pedidas[produto];
        for (const TCotada &c : std::as_const(cotadas)) {
            if (resta <= 0) break;
            TInfoPedido_Produto l = linha(c);
            if (l.Produto != produto) continue;
            // A line larger than what is left is cut and its total worked out again: 8 at 2.50
            // with 4 left becomes 4 with a total of 10.00. Lines taken whole keep the total they
            // were read with.
            if (l.Qde > resta) {
                l.Qde = resta;
                l.PrecoTotal = Funcoes::Rounded(Funcoes::Arredondar2(), -1, l.Preco * Currency::fromDouble(l.Qde));
                resta = 0;
            } else {
                resta -= l.Qde;
            }
            // The line's index travels with it because lines are kept in product order here and
            // must return to their original order below.
            mantidas[c.Pedido] << std::pair{c.Linha, l};
        }
    }
    QList<TPedidoImpresso> r;
    for (int i = 0; i < Pedidos.size(); ++i) {
        auto &m = mantidas[i];
        if (m.isEmpty()) continue;
        // In the order the lines were read.
        std::sort(m.begin(), m.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        TPedidoImpresso p{Pedidos[i].Pedido, {}};
        for (const auto &par : std::as_const(m)) p.Linhas << par.second;
        r << p;
    }
    return r;
}

// With no accounts the footer is a signature line fitted to Colunas. Otherwise it is a table with
// a fixed width of 48 columns, whatever Colunas says.
QString Rodape(const TAInfoConta &Contas, int Colunas)
{
    using namespace Funcoes;
    if (Contas.isEmpty())
        return u8p("\r\n\r\n\r\n") + PadL(Repl(u8p("_"), 30), Colunas) + u8p("\r\n") +
               PadL(PadC(u8p("RESPONSÁVEL"), 30), Colunas);
    QString texto = u8p("Conta      FP Vencimento Valor        Pagamento\r\n"
                        "---------- -- ---------- ------------ ----------");
    for (const TInfoConta &c : Contas) {
        FuncoesInfo::TInfoFormaDePagamento forma;
        FuncoesInfo::GetInfoFormaDePagamento(c.FormaDePagamento, forma);
        // The truncation drops the time of day, which a TDateTime holds as its fraction. The
        // left(2) keeps a longer payment code from pushing the later columns aside.
        texto += u8p("\r\n") + PadL(MultID(c.Codigo), 10) + u' ' + PadR(forma.Sigla, 2).left(2) + u' ' +
                 PadL(MyFormatDateTime(TDateTime(std::trunc(c.DataDeVencimento.value()))), 10) + u' ';
        // A paid account shows what was paid. An open one shows what is due: 100.00 with 5.00 of
        // additions and 2.00 of discounts gives 103.00.
        if (!c.DataDePagamento.isNull())
            texto += PadL(MyFormatFloat(false, 2, c.ValorPago), 12) + u' ' +
                     PadL(MyFormatDateTime(TDateTime(std::trunc(c.DataDePagamento.value()))), 10);
        else
            texto += PadL(MyFormatFloat(false, 2, c.ValorDaConta + c.Acrescimos - c.Descontos), 12) + u' ' +
                     PadL(u8p("<Pendente>"), 10);
    }
    return texto;
}

// Pedido above 0 prints that order alone, otherwise the whole document is printed. A null Caixa
// means the station's own printer. Every refusal comes before AbreDocumento, so none leaves a
// document open on the printer.
void ImprimirLancamento(qint32 Lancamento, qint32 Pedido, TCustomImpressoraDoCaixa *Caixa)
{
    if (!Caixa) Caixa = ImpressoraDoCaixa::Global();
    if (!Caixa) Funcoes::MyExcept_Sorry(u8p("esta estação não tem impressora de caixa."));
    TInfoLancamento l;
    if (!GetLancamento(Lancamento, l, true) || l.Codigo != Lancamento)
        Funcoes::MyExcept_Sorry(u8p("lançamento não encontrado."));
    if (cancelado(l.Status)) Funcoes::MyExcept_Sorry(u8p("lançamento excluído."));
    TAInfoPedido pedidos;
    if (!GetPedidos(Lancamento, pedidos, Pedido > 0 ? Pedido : 0) || pedidos.isEmpty())
        Funcoes::MyExcept_Sorry(u8p("nenhum pedido encontrado."));
    const bool duasOrdens = l.Tipo == 210 || l.Tipo == 221 || l.Tipo == 223;
    // Types 210, 221 and 223 need at least two orders when printed whole; asking for a single
    // order lowers the minimum to one.
    if (pedidos.size() < (duasOrdens && Pedido <= 0 ? 2 : 1)) Funcoes::MyExcept_Sorry(u8p("lançamento inconsistente."));
    TAInfoConta contas;
    GetContas(Lancamento, contas);
    const int modulo = FuncoesCaixa::ModuloDoTipo(l.Tipo);
    if (!Funcoes::Confirma(u8p("Você deseja emitir o relatório de ") + Constantes::NomesDosModulos[size_t(modulo)] + u'?'))
        return;

    QList<TPedidoImpresso> impressos;
    for (const TInfoPedido &p : std::as_const(pedidos)) {
        if (cancelado(p.Status)) continue;
        // For type 210 just the orders with Natureza 1 supply lines. The list pedidos itself stays
        // whole, since the destination is read from its second entry further down.
        if (l.Tipo == 210 && p.Natureza != 1) continue;
        TPedidoImpresso i{p, {}};
        GetPedido_Produto(p.Codigo, 0, 0, i.Linhas);
        impressos << i;
    }
    // The plan compares the request with the quotes, so it makes sense for the whole document; a
    // single order is printed as it was read.
    if (l.Tipo == 200 && Pedido <= 0) impressos = PlanoDeCompra(impressos);

    TImpDocumento d;
    d.Tipo = quint8(modulo);
    d.Lancamento = Lancamento;
    d.NF = l.NF;
    d.NFSerie = l.NFSerie;
    d.Unidade = l.Unidade;
    d.Setor = pedidos.first().Setor;
    if (l.Tipo == 210 && pedidos.size() > 1) {
        d.UnidadeDestino = pedidos[1].Unidade;
        d.SetorDestino = pedidos[1].Setor;
    }
    // One party at most is filled in, and the supplier wins when both are present.
    if (!l.Fornecedor.isEmpty()) d.Fornecedor = l.Fornecedor.left(20);
    else d.Cliente = l.Cliente.left(20);
    d.DataDeEmissao = l.DataDeEmissao;
    d.Memorando = l.Memorando.left(255);
    d.Transportador = l.Transportador.toInt();
    d.Corpo = Rodape(contas, Caixa->Colunas()).left(2048);

    // The balance is looked up while the document is still open, that is, without an emission
    // date, and both unit and sector must be known because the lookup takes them.
    const bool comSaldo = Funcoes::ControlaEstoque() && l.DataDeEmissao.isNull() &&
                          (l.Tipo == 201 || l.Tipo == 205 || l.Tipo == 206) && l.Unidade > 0 && d.Setor > 0;
    const bool fabricacao = l.Tipo == 221 || l.Tipo == 223;
    Currency subTotal;
    Caixa->AbreDocumento(quint8(modulo), 0, 0, 0, false);
    bool primeiro = true;
    qint32 anterior = 0;
    qint16 naturezaAnterior = 0;
    // Sends a ruler item between groups. The first call just clears the flag, so no ruler stands
    // above the first heading.
    const auto fimDoGrupo = [&] {
        if (!primeiro) {
            TImpProduto fim;
            fim.SoRegua = true;
            Caixa->VendeItem(fim);
        }
        primeiro = false;
    };
    const auto cabecalho = [&](const QString &texto) {
        fimDoGrupo();
        TImpProduto c;
        c.Informativo = true;
        c.Descricao = texto;
        Caixa->VendeItem(c);
    };
    for (const TPedidoImpresso &i : std::as_const(impressos)) {
        const TInfoPedido &p = i.Pedido;
        // Type 200 orders pass whatever their Natureza, while the other types need 1 or -1. For
        // 210 the earlier loop has already left just those with 1.
        if (l.Tipo == 210 ? p.Natureza == 0 : (l.Tipo != 200 && p.Natureza != 1 && p.Natureza != -1)) continue;
        if (l.Tipo == 200 && p.Codigo != anterior) {
            FuncoesInfo::TInfoFavorecido f;
            FuncoesInfo::GetInfoFornecedor(p.Vendedor, f);
            cabecalho(FuncoesGerais::NumeroDoFornecedor(QString::number(p.Vendedor)) + u' ' + f.Nome);
        }
        // A heading appears when Natureza changes, so neighbouring orders of the same kind share
        // one: -1, -1, 1 gives >SAÍDAS once and then >ENTRADAS. Starting from 0 makes the first
        // order get its heading.
        if (fabricacao && p.Natureza != naturezaAnterior && (p.Natureza == 1 || p.Natureza == -1))
            cabecalho(p.Natureza == -1 ? u8p(">SAÍDAS") : u8p(">ENTRADAS"));
        anterior = p.Codigo;
        naturezaAnterior = p.Natureza;
        for (const TInfoPedido_Produto &linha : i.Linhas) {
            FuncoesInfo::TInfoProduto produto;
            FuncoesInfo::GetInfoProduto(linha.Produto, produto);
            TImpProduto item;
            item.Produto = linha.Produto;
            item.Descricao = produto.Descricao;
            item.UN = linha.Fator != 1.0 ? produto.UNA : produto.UNE;
            item.UNFator = float(linha.Fator);
            if (comSaldo) item.Estoque = FuncoesPedidos::SaldoDoProduto(linha.Produto, l.Unidade, d.Setor);
            // ISS takes precedence, and ICMS counts when there is no ISS. With neither, the item
            // keeps its default taxation.
            if (linha.ISS > 0) {
                item.Tributacao = u8p("S");
                item.Aliquota = float(linha.ISS);
            } else if (linha.ICMS > 0) {
                item.Tributacao = u8p("C");
                item.Aliquota = float(linha.ICMS);
            }
            item.Preco = linha.Preco;
            item.QDE = linha.Qde;
            item.PrecoTotal = linha.PrecoTotal;
            Caixa->VendeItem(item);
            // Types 16 and 201 alone build up a subtotal; for the others Totaliza receives it as
            // it started.
            if (l.Tipo == 16 || l.Tipo == 201) subTotal += linha.PrecoTotal;
        }
    }
    Caixa->Totaliza(0, subTotal, l.Encargos, l.Abatimento, {}, {}, 0, {}, {});
    Caixa->FechaDocumento(d);
}

// Adds a signature line ten columns shorter than the paper, pushed to the right, with the user's
// name centred under it: 48 columns give a line of 38.
QString TextoAssinado(const QString &Texto, const QString &Usuario, int Colunas)
{
    using namespace Funcoes;
    return Texto + u8p("\r\n\r\n\r\n") + PadL(Repl(u8p("_"), Colunas - 10), Colunas) + u8p("\r\n") +
           PadL(PadC(Usuario, Colunas - 10), Colunas);
}

namespace {

// Called first by both operations below, so a station without a printer stops before any data is
// changed.
TCustomImpressoraDoCaixa &caixaDaEstacao(TCustomImpressoraDoCaixa *Caixa)
{
    if (!Caixa) Caixa = ImpressoraDoCaixa::Global();
    if (!Caixa) Funcoes::MyExcept_Sorry(u8p("esta estação não tem impressora de caixa."));
    return *Caixa;
}

} // namespace

bool ExcluirSelecao(qint32 Lancamento, qint32 Pedido, qint16 Item, TCustomImpressoraDoCaixa *Caixa)
{
    TCustomImpressoraDoCaixa &caixa = caixaDaEstacao(Caixa);
    // The description, the authorization and the deletion below all use the three numbers as they
    // stand after this call.
    MovimentoDeEstoque::EscalaExclusao(Lancamento, Pedido, Item);
    TInfoLancamento l;
    if (!GetLancamento(Lancamento, l, false) || l.Codigo != Lancamento) return false;
    QString descricao;
    // The text has to be taken before the deletion. It is shown when the password is asked for,
    // and the voucher prints the message held by the authorization.
    FuncoesCaixa::DescricaoDoLancamento2(descricao, caixa.Colunas(), Lancamento, Pedido, Item);
    descricao += u8p("\r\n");
    fmDLSenha::TAutorizacao a;
    // Deleting is a right of its own, not merely the user's password.
    if (!fmDLSenha::SabeDaSenha(QString(), u8p("Exclusão"), descricao, u8p("opEstoqueExc"), a)) return false;
    // Status goes along as it was read before the password was asked for.
    MovimentoDeEstoque::Exclui(Lancamento, Pedido, Item, l.Status, a);
    caixa.ImprimeDocumento(u8p("EXCLUSÃO"), TextoAssinado(a.Mensagem, a.Usuario, caixa.Colunas()), 0, true, 0);
    return true;
}

void Reabrir(qint32 Lancamento, const QString &Usuario, const QString &Senha, const QString &Motivo,
             TCustomImpressoraDoCaixa *Caixa)
{
    TCustomImpressoraDoCaixa &caixa = caixaDaEstacao(Caixa);
    // Must precede Reabre. Nothing is tested after it, so a refusal stops the reopening by
    // throwing.
    FuncoesSeguranca::GrantAccess(u8p("opEstoqueDEn"), Usuario, Senha);
    QString texto;
    FuncoesCaixa::DescricaoDoLancamento2(texto, caixa.Colunas(), Lancamento);
    texto += u8p("\r\nMotivo: ") + Motivo;
    // Receives the same text that the voucher prints, description and reason together, so the
    // record and the paper agree.
    MovimentoDeEstoque::Reabre(Lancamento, texto, Usuario);
    caixa.ImprimeDocumento(u8p("REABERTURA"), TextoAssinado(texto, Usuario, caixa.Colunas()), 0, true, 0);
}

} // namespace fmDSMovimento__Funcoes
