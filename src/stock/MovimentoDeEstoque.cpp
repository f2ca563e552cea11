/*
 * Loads, saves, reopens, cancels and searches stock documents, each a header in Lançamentos with
 * orders in Pedidos and lines in Pedidos_Produtos. Loading also keeps the header's edit time, and
 * saving an existing header makes that time a condition of the update, so a document changed
 * meanwhile is refused. The saving functions work on a copy of the document inside a transaction,
 * writing header, orders and lines in that order because each level needs the code of the one
 * above. The caller's document receives the new codes after the commit. Quotations, inventories
 * and purchase prices have their own variants of this path.
 */
#include "stock/MovimentoDeEstoque.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <algorithm>
#include <cmath>

namespace MovimentoDeEstoque {

using namespace FuncoesGrava;

namespace {

QString u8m(const char *s) { return QString::fromUtf8(s); }

// Tested on the signed value, before the callers cast to size_t: a negative module would otherwise
// become a huge index.
bool moduloValido(int Modulo) { return Modulo >= 0 && Modulo < int(Constantes::TiposDosModulos.size()); }

// The header's edit time as the condition that it is still the one read.
QString condicaoDaEdicao(const QString &EdicaoLida)
{
    // EdicaoLida is pasted into the SQL as it is, so it must already be a literal of the server,
    // as edicaoDoLancamento returns it. A header never edited needs IS NULL, since comparing with
    // = NULL matches no row.
    return EdicaoLida.isEmpty() ? u8m("DataDeEdição IS NULL") : u8m("DataDeEdição = ") + EdicaoLida;
}

// An empty answer stands for a Null edit time and also for an absent row; condicaoDaEdicao turns
// it into IS NULL.
QString edicaoDoLancamento(qint32 Codigo)
{
    const QVariant v = DataBase::ResultQuery(u8m("SELECT DataDeEdição FROM Lançamentos WHERE Código = :Codigo"), Codigo);
    if (v.isNull()) return {};
    return DataBase::SrvFDateTime(Funcoes::VarAsDateTime(v));
}

} // namespace

// Takes the low byte of the module's table entry; a module outside the table gives 0.
quint8 TipoDoModulo(int Modulo)
{
    return moduloValido(Modulo) ? quint8(Constantes::TiposDosModulos[size_t(Modulo)] & 0xFF) : 0;
}

// A module outside the table gets the name of entry 0.
QString NomeDoModulo(int Modulo)
{
    return Constantes::NomesDosModulos[moduloValido(Modulo) ? size_t(Modulo) : 0];
}

qint16 NaturezaDoModulo(int Modulo)
{
    switch (Modulo) {
    case 1:
    case 3: return 1;
    case 2:
    case 4: return -1;
    default: return 0;
    }
}

// The trip through Currency leaves the quantity with that type's fixed decimals. Faltas depends on
// it: repeated subtractions would otherwise leave tiny binary residues that look like quantities
// still missing.
double QdeDaLinha(double Qde) { return Currency::fromDouble(Qde).toDouble(); }

// Converts the quantity the same way as QdeDaLinha, so the total agrees with the quantity kept on
// the line. IPI is not included; Faltas adds it afterwards.
Currency TotalDaLinha(Currency Preco, double Qde)
{
    return Funcoes::Rounded(Funcoes::Arredondar2(), -1, Preco * Currency::fromDouble(Qde));
}

// A whole quantity such as 2.0 returns before the product is read; 1.5 costs a lookup and raises
// unless the product is marked Fracionado.
void ValidaQuantidade(qint32 Produto, double Qde)
{
    const double q = QdeDaLinha(Qde);
    if (q == std::trunc(q)) return;
    FuncoesInfo::TInfoProduto p;
    FuncoesInfo::GetInfoProduto(Produto, p);
    if (!p.Fracionado) Funcoes::MyExcept(u8m("O produto informado não aceita quantidade fracionada."));
}

// For a line of 110.00 with IPI 10.00 the answer is 100.00. An IPI of zero or less leaves the
// total as it is.
Currency TotalSemIPI(const TInfoPedido_Produto &Linha)
{
    return Linha.IPI > Currency() ? Linha.PrecoTotal - Linha.IPI : Linha.PrecoTotal;
}

// Compares the new price P with the former price C; T is the tolerance in percent, and zero or
// less turns the check off. With C 10 and T 10 the limit L is 1: P 12 gives D 2, a rise of 20%; P
// 8.5 gives D -1.5, a reduction of 15%; P 10.5 stays inside the limit and returns the default
// result.
TAvaliacaoDoPreco AvaliaPreco(qint32 Produto, const QString &Descricao, Currency P, Currency C, double T)
{
    TAvaliacaoDoPreco r;
    if (T <= 0) return r;
    const Currency D = P - C;
    const Currency L = C * (T / 100.0);
    // A former price of zero would divide by zero, so the base becomes 1: a new price of 5 is then
    // shown as 500%.
    const double base = C == Currency() ? 1.0 : C.toDouble();
    const double percentual = D.toDouble() * 100.0 / base;
    // The product is read only when a rise has to be reported; the reduction message uses the
    // Descricao received from the caller.
    if (D >= L) {
        FuncoesInfo::TInfoProduto p;
        FuncoesInfo::GetInfoProduto(Produto, p);
        r.Reajuste = TReajuste::Aumento;
        r.Mensagem = u8m("Produto.: ") + Funcoes::FormatFloat(Constantes::FormatoDoProduto, Produto) + u' ' + p.Descricao +
                     u8m("\r\nReajuste: de ") + Funcoes::MyFormatFloat(true, 4, C) + u8m(" para ") +
                     Funcoes::MyFormatFloat(true, 4, P) + u8m(" (") + Funcoes::MyFormatFloat2(false, 4, percentual) +
                     u8m("%)");
    } else if ((D < Currency() ? -D : D) >= L) {
        r.Reajuste = TReajuste::Reducao;
        r.Mensagem = u8m("O produto ") + Descricao + u8m("\r\nsofreu uma diminuição de preço de ") +
                     Funcoes::MyFormatFloat(false, 2, percentual) + u8m("% ") +
                     Funcoes::MyFormatFloat(true, 2, D < Currency() ? -D : D) + u'.';
    }
    return r;
}

// Accepts a document with exactly one order and at least one main line. Documento is cleared first
// and filled step by step, so after false it may be partly filled and only Erro is meaningful.
bool Carrega(qint32 Codigo, TDocumento &Documento, QString &Erro)
{
    Documento = TDocumento();
    if (!GetLancamento(Codigo, Documento.Lancamento, false) || Documento.Lancamento.Codigo != Codigo) {
        Erro = u8m("Lançamento não encontrado");
        return false;
    }
    // Kept as the condition for the later save: Grava passes it back with the header update.
    Documento.EdicaoLida = edicaoDoLancamento(Codigo);
    TAInfoPedido pedidos;
    if (!GetPedidos(Codigo, pedidos)) {
        Erro = u8m("Pedido não encontrado");
        return false;
    }
    if (pedidos.size() > 1) {
        Erro = u8m("Pedido inválido");
        return false;
    }
    Documento.Pedido = pedidos.first();
    TAInfoPedido_Produto linhas;
    GetPedido_Produto(Documento.Pedido.Codigo, 0, 0, linhas);
    // Lines with a SubItem belong under a main line and are left out, here and in the other two
    // loaders.
    for (const TInfoPedido_Produto &l : linhas)
        if (l.SubItem == 0) Documento.Linhas << l;
    if (Documento.Linhas.isEmpty()) {
        Erro = u8m("Produtos não encontrados");
        return false;
    }
    return true;
}

// Returns the loaded lines that still have something to deliver, with the quantity reduced.
// Deliveries are matched by product, not by line, and a product may occupy several lines.
// Delivering more than was loaded, or a product that was not loaded, adds nothing to the result.
TAInfoPedido_Produto Faltas(const TAInfoPedido_Produto &Carregadas, const TAInfoPedido_Produto &Entregues)
{
    TAInfoPedido_Produto restantes = Carregadas;
    for (const TInfoPedido_Produto &entregue : Entregues) {
        double resta = QdeDaLinha(entregue.Qde);
        // Deliveries are taken from the last line backwards, so what is missing stays on the
        // earliest lines. With lines of 5 and 3 of one product and 4 delivered, the second line
        // drops to 0, the remaining 1 comes off the first, and a single line of 4 is missing.
        for (qsizetype i = restantes.size() - 1; i >= 0 && resta > 0; --i) {
            TInfoPedido_Produto &l = restantes[i];
            if (l.Produto != entregue.Produto || l.Qde <= 0) continue;
            if (l.Qde >= resta) {
                l.Qde = QdeDaLinha(l.Qde - resta);
                resta = 0;
            } else {
                resta = QdeDaLinha(resta - l.Qde);
                l.Qde = 0;
            }
        }
    }
    TAInfoPedido_Produto faltas;
    for (qsizetype i = 0; i < restantes.size(); ++i) {
        TInfoPedido_Produto l = restantes[i];
        if (l.Qde <= 0) continue;
        // restantes is a copy of Carregadas and keeps its size and order, so the same index gives
        // the line with its original quantity and IPI. If 4 of 10 units are missing and the IPI
        // was 2.00, the line keeps 0.80.
        const TInfoPedido_Produto &original = Carregadas[i];
        // The IPI goes with the quantity still to come, in proportion.
        if (original.IPI > Currency() && original.Qde > 0)
            l.IPI = Funcoes::Rounded(Funcoes::Arredondar2(), -1, original.IPI * (l.Qde / original.Qde));
        else l.IPI = Currency();
        l.PrecoTotal = TotalDaLinha(l.Preco, l.Qde) + l.IPI;
        faltas << l;
    }
    return faltas;
}

// The number of missing lines, not their quantity, chooses between singular and plural at each '*'
// of the texts.
QString PerguntaDasFaltas(const TAInfoPedido_Produto &Faltas)
{
    const double n = double(Faltas.size());
    QString texto = u8m("Nem todos os itens foram entregues.\r\n \r\n") + Funcoes::Concorda(u8m("Falta*m:"), u'*', n);
    for (const TInfoPedido_Produto &l : Faltas) {
        FuncoesInfo::TInfoProduto p;
        FuncoesInfo::GetInfoProduto(l.Produto, p);
        texto += u8m("\r\n") + QString::number(l.Qde) + u' ' + p.Descricao;
    }
    texto += u8m("\r\n \r\n") +
             Funcoes::Concorda(u8m("Você deseja manter esta*s diferença*s para baixá-la*s depois?"), u'*', n);
    return texto;
}

// Saves one document with its lines, bills and authorizations, all or nothing. With ManterFaltas
// it writes two documents: the delivered part as a new one, and the loaded one reduced to what is
// missing. The mode is then forced to 1, whatever G.Modo says.
void Grava(TGravacao &G)
{
    DataBase::AssertTransaction();
    const quint8 procedimento = G.ManterFaltas ? 1 : G.Modo;
    // The saving calls fill codes into this copy. If one of them fails, G.Documento still holds
    // the codes it had, and a new document is not mistaken for a stored one on the next try.
    TDocumento escrito = G.Documento;
    {
        DataBase::TTransacao transacao;
        // The audit records are written inside the transaction, so a save that fails leaves none
        // of them behind.
        for (const fmDLSenha::TAutorizacao &a : G.Autorizacoes)
            dm::NovaAuditagem(a.Local, a.Procedimento, a.Mensagem, a.Usuario, a.Motivo);

        TInfoLancamento &l = escrito.Lancamento;
        if (procedimento == 1) {
            // A new document, also when it takes the delivered part of a loaded one.
            l.Codigo = 0;
            l.Lido = TLancamentoLido();
            escrito.Pedido.Codigo = 0;
            SetLancamento(1, l, false);
        } else {
            // The header read at load must still be the stored one: a save of another station
            // since then, or its closing, refuses this one.
            SetLancamento(procedimento, l, true, condicaoDaEdicao(G.Carregado.EdicaoLida));
        }
        // The header's code exists only after SetLancamento, and the order's code only after
        // SetPedido2; each is copied down before the next level is written.
        escrito.Pedido.Lancamento = l.Codigo;
        SetPedido2(procedimento, escrito.Pedido);
        for (TInfoPedido_Produto &linha : escrito.Linhas) linha.Pedido = escrito.Pedido.Codigo;
        SetPedidos_Produtos(procedimento, escrito.Linhas, true);

        if (G.ManterFaltas) {
            // The loaded document stays pending with what is still to come, and its value
            // follows its remaining lines.
            TInfoLancamento pendente = G.Carregado.Lancamento;
            // Starts at zero and sums the totals of the missing lines: 12.00 and 8.50 leave the
            // pending document worth 20.50.
            Currency valor;
            TAInfoPedido_Produto faltas = G.FaltasMantidas;
            for (TInfoPedido_Produto &f : faltas) {
                f.Pedido = G.Carregado.Pedido.Codigo;
                valor += f.PrecoTotal;
            }
            pendente.ValorDoLancamento = valor;
            // With ManterFaltas the loaded header was not touched above, so its edit time is
            // checked here. A refusal at this point also undoes the new document already written
            // in the same transaction.
            SetLancamento(2, pendente, true, condicaoDaEdicao(G.Carregado.EdicaoLida));
            SetPedidos_Produtos(2, faltas, true);
        }

        // The bills are always inserted, and they belong to the document written above; with
        // ManterFaltas that is the new one, not the pending one.
        for (TInfoConta &conta : G.Contas) {
            conta.Lancamento = l.Codigo;
            SetConta(1, conta);
        }
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    // Reached only after the commit, so these codes belong to stored rows.
    G.Documento.Lancamento.Codigo = escrito.Lancamento.Codigo;
    G.Documento.Pedido.Codigo = escrito.Pedido.Codigo;
    G.Documento.Pedido.Lancamento = escrito.Lancamento.Codigo;
    G.Documento.Linhas = escrito.Linhas;
    // Cleared only now: a failed save keeps the authorizations for the next try, and a later save
    // does not record them twice.
    G.Autorizacoes.clear();
}

// Loads a document with several orders. Orders with Status bit 1, the one Exclui sets, are
// skipped. A single order without main lines fails the whole load, and Documento may then already
// hold the orders before it.
bool CarregaPedidos(qint32 Codigo, TDocumentoDePedidos &Documento, QString &Erro, int Quantos)
{
    Documento = TDocumentoDePedidos();
    if (!GetLancamento(Codigo, Documento.Lancamento, true) || Documento.Lancamento.Codigo != Codigo) {
        Erro = u8m("Lançamento não encontrado");
        return false;
    }
    Documento.EdicaoLida = edicaoDoLancamento(Codigo);
    TAInfoPedido pedidos;
    TAInfoPedido vivos;
    if (GetPedidos(Codigo, pedidos))
        for (const TInfoPedido &p : pedidos)
            if ((p.Status & 1) == 0) vivos << p;
    // A positive Quantos demands exactly that number of orders after the cancelled ones are
    // dropped; zero or less accepts any number from one up.
    if (vivos.isEmpty() || (Quantos > 0 && vivos.size() != Quantos)) {
        Erro = u8m("Pedidos não encontrados");
        return false;
    }
    // Sorted by code, so the position of an order in Pedidos does not depend on the order in which
    // GetPedidos returns them.
    std::sort(vivos.begin(), vivos.end(), [](const TInfoPedido &a, const TInfoPedido &b) { return a.Codigo < b.Codigo; });
    for (const TInfoPedido &p : vivos) {
        TPedidoComLinhas pl;
        pl.Pedido = p;
        TAInfoPedido_Produto linhas;
        GetPedido_Produto(p.Codigo, 0, 0, linhas);
        for (const TInfoPedido_Produto &l : linhas)
            if (l.SubItem == 0) pl.Linhas << l;
        if (pl.Linhas.isEmpty()) {
            Erro = u8m("Produtos não encontrados");
            return false;
        }
        Documento.Pedidos << pl;
    }
    return true;
}

// Saves a header with all its orders in one transaction. A header without a code is inserted; one
// with a code is updated on condition that its edit time is still the one loaded.
void GravaPedidos(TDocumentoDePedidos &Documento)
{
    DataBase::AssertTransaction();
    TDocumentoDePedidos escrito = Documento;
    {
        DataBase::TTransacao transacao;
        TInfoLancamento &l = escrito.Lancamento;
        if (l.Codigo <= 0) {
            l.Codigo = 0;
            l.Lido = TLancamentoLido();
            // Only this type has its collision translated into a message; the other types are
            // inserted plainly and their errors pass through.
            if (l.Tipo == TipoDoModulo(8)) {
                try {
                    // Two stations opening the unit's inventory at once: the unique index keeps
                    // one, and the other is told in words.
                    DataBase::TFalhaEsperada esperada;
                    SetLancamento(1, l, false);
                } catch (const EDatabaseError &e) {
                    // Any other database error goes on unchanged. Both ways out leave the block
                    // before Commit, so nothing is kept.
                    if (e.kind() != EDatabaseError::UniqueViolation) throw;
                    Funcoes::MyExcept(u8m("Outra estação acaba de abrir o inventário desta unidade; nada foi gravado.\r\n"
                                          "Por favor, feche esta janela e abra-a de novo para incluir esta contagem nele."));
                }
            } else
                SetLancamento(1, l, false);
        } else
            SetLancamento(2, l, true, condicaoDaEdicao(Documento.EdicaoLida));
        for (TPedidoComLinhas &pl : escrito.Pedidos) {
            // Chosen for each order, so one save may mix both: orders with codes 10 and 11 are
            // updated and one with code 0 beside them is inserted.
            const quint8 modo = pl.Pedido.Codigo > 0 ? 2 : 1;
            pl.Pedido.Lancamento = l.Codigo;
            SetPedido2(modo, pl.Pedido);
            for (TInfoPedido_Produto &linha : pl.Linhas) linha.Pedido = pl.Pedido.Codigo;
            SetPedidos_Produtos(modo, pl.Linhas, true);
        }
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    Documento.Lancamento.Codigo = escrito.Lancamento.Codigo;
    // escrito was copied from Documento and its orders were not moved, so equal positions are the
    // same order.
    for (qsizetype i = 0; i < escrito.Pedidos.size(); ++i) {
        Documento.Pedidos[i].Pedido.Codigo = escrito.Pedidos[i].Pedido.Codigo;
        Documento.Pedidos[i].Pedido.Lancamento = escrito.Lancamento.Codigo;
        Documento.Pedidos[i].Linhas = escrito.Pedidos[i].Linhas;
    }
}

// Finds the lowest code among the unit's inventories that are neither emitted nor cancelled. MIN
// always yields one row, holding Null when none matches.
qint32 InventarioAberto(qint16 Unidade)
{
    return Funcoes::VarAsInteger(DataBase::ResultQuery(
        u8m("SELECT MIN(Código) FROM Lançamentos WHERE (Tipo = 215) AND (DataDeEmissão IS NULL) AND ((Status ") +
            DataBase::SrvBwAnd() + u8m(" 1) = 0) AND (Unidade = :Unidade)"),
        int(Unidade)));
}

// No Status test as in InventarioAberto: when Exclui cancels a whole document it also sets
// DataDeEmissão, which already takes it out of this search.
qint32 CotacaoAberta(qint16 Unidade)
{
    return Funcoes::VarAsInteger(DataBase::ResultQuery(
        u8m("SELECT MIN(Código) FROM Lançamentos WHERE (Tipo = 200) AND (DataDeEmissão IS NULL) AND (Unidade = :Unidade)"),
        int(Unidade)));
}

// Three cases. Modo 1 without a code starts a quotation, header and first order. Modo 1 with a
// code adds an order to an existing quotation and leaves its header alone, so EdicaoLida is not
// used. Any other mode updates the header, under the EdicaoLida condition, and the order.
void GravaCotacao(quint8 Modo, TDocumento &Documento, const QString &EdicaoLida)
{
    DataBase::AssertTransaction();
    TDocumento escrito = Documento;
    TInfoLancamento &l = escrito.Lancamento;
    const bool novaCotacao = Modo == 1 && l.Codigo <= 0;
    const bool gravaCabecalho = Modo != 1 || novaCotacao;
    if (gravaCabecalho) {
        // These values are imposed on the header whatever the caller put there, and the same is
        // done below for the order's Natureza, Unidade and Status.
        l.Status = 512;
        l.Tipo = TipoDoModulo(9);
        FuncoesGerais::TipoToHistorico(200, true, l.Historico);
        l.CentroDeResultado = 0;
        l.Fornecedor = QStringLiteral("0");
        l.Cliente.clear();
        l.Natureza = 0;
    }
    TInfoPedido &p = escrito.Pedido;
    p.Natureza = 0;
    p.Unidade = l.Unidade;
    // The first order of a new quotation gets 1024, and every other order written here gets 2048.
    p.Status = novaCotacao ? 1024 : 2048;
    if (novaCotacao) p.Vendedor = 0;
    {
        DataBase::TTransacao transacao;
        if (novaCotacao) {
            try {
                // Two stations starting the branch's quotation at once: the unique index keeps one,
                // and the other is told in words.
                DataBase::TFalhaEsperada esperada;
                SetLancamento(1, l, false);
            } catch (const EDatabaseError &e) {
                if (e.kind() != EDatabaseError::UniqueViolation) throw;
                Funcoes::MyExcept(u8m("Outra estação acaba de abrir a cotação desta unidade; nada foi gravado.\r\n"
                                      "Por favor, feche esta janela e abra-a de novo para informar os preços como os "
                                      "de um fornecedor."));
            }
        } else if (gravaCabecalho) SetLancamento(Modo, l, true, condicaoDaEdicao(EdicaoLida));
        // For an order added to an existing quotation this is the code the caller brought; for a
        // new quotation it is the one just assigned.
        p.Lancamento = l.Codigo;
        SetPedido2(Modo, p);
        for (TInfoPedido_Produto &linha : escrito.Linhas) linha.Pedido = p.Codigo;
        SetPedidos_Produtos(Modo, escrito.Linhas, true);
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    // The whole copy is handed back, so the caller also sees the values imposed above, not only
    // the new codes.
    Documento = escrito;
}

// Setting DataDeEmissão is what closes a quotation. The update asks for it to be still Null, so
// closing twice, or passing the code of another type of document, touches no row and is refused.
void EncerraCotacao(qint32 Codigo)
{
    const QString agora = DataBase::SrvNow();
    DataBase::SQLExec(u8m("UPDATE Lançamentos SET DataDeEdição = ") + agora + u8m(", ConexãoDaEmissão = :Conexao, "
                                                                                "DataDeEmissão = ") +
                          agora + u8m(" WHERE (Código = :Codigo) AND (Tipo = 200) AND (DataDeEmissão IS NULL)"),
                      QVariantList{Funcoes::InfoSessao().Sessao, Codigo});
    if (DataBase::MyRowsAffected() != 1) DataBase::ImpossivelGravar2(u8m("Lançamento modificado por outra conexão"));
}

// Builds the search text and fills Params in the order in which the parameters appear in it:
// Favorecido, Inicio, Fim. Each optional condition ends in AND, because the fixed conditions
// always follow.
QString SqlDaBusca(const TBusca &B, QVariantList &Params)
{
    Params.clear();
    QString sql = u8m("SELECT L.Código, L.DataDaInclusão, L.Unidade, L.Tipo, L.Cliente, ") +
                  DataBase::SrvIsNull(u8m("Cl.Apelido"), u8m("Cl.Nome")) +
                  u8m(" AS Clientes_Nome, Cl.Telefones AS Clientes_Telefones, L.Fornecedor, ") +
                  DataBase::SrvIsNull(u8m("Fr.Apelido"), u8m("Fr.Nome")) +
                  u8m(" AS Fornecedores_Nome, Fr.Telefones AS Fornecedores_Telefones, L.Memorando, "
                      "L.DataDeConferência, L.DataDeEmissão, L.NF, L.NFSérie, L.ValorDoLançamento, L.Abatimento, "
                      "L.Encargos, L.ValorTotal, L.Transportador\n"
                      "FROM (Lançamentos L LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código) "
                      "LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código\n"
                      "WHERE ");
    if (B.Pendentes) sql += u8m("(L.DataDeEmissão IS NULL) AND ");
    const QString favorecido = B.Favorecido.trimmed();
    if (!favorecido.isEmpty() && (B.TipoDeFavorecido == 1 || B.TipoDeFavorecido == 2)) {
        // Both payee columns hold numbers: a code that is none finds nothing.
        bool ok = false;
        const qint32 codigo = favorecido.toInt(&ok);
        if (!ok) sql += DataBase::SrvNeverCond() + u8m(" AND ");
        else {
            sql += B.TipoDeFavorecido == 1 ? u8m("(L.Cliente = :Favorecido) AND ") : u8m("(L.Fornecedor = :Favorecido) AND ");
            Params << codigo;
        }
    }
    // A column name cannot be a parameter, so it comes from this fixed table. Entry 0 only makes
    // the positions agree with Competencia, and the test below keeps the index between 1 and 3.
    static const char *const colunas[] = {"", "DataDaInclusão", "DataDeEdição", "DataDeEmissão"};
    if (!B.Pendentes && B.Competencia >= 1 && B.Competencia <= 3) {
        // The period covers whole days: a start of 3 March 14:30 is cut to 3 March 00:00, and the
        // end is moved to the end of its day. Competencia is ignored when only pending documents
        // are asked for.
        sql += u8m("(L.") + u8m(colunas[B.Competencia]) + u8m(" BETWEEN :Inicio AND :Fim) ");
        Params << QVariant::fromValue(TDateTime(std::trunc(B.DataInicial.value())))
               << QVariant::fromValue(Funcoes::EndOfDay(true, B.DataFinal));
        // A period on DataDeEmissão already drops Nulls, since BETWEEN is not true for them. The
        // other two columns need the test written out, and the order chosen below counts on no
        // pending row being left.
        if (B.Competencia != 3) sql += u8m("AND (L.DataDeEmissão IS NOT NULL) ");
        sql += u8m("AND ");
    }
    // Leaves out types up to 64, cancelled documents and those that point to an originating one.
    sql += u8m("(L.Tipo > 64) AND NOT ") + DataBase::SrvByteInByteSet(1, u8m("L.Status"), false) +
           u8m(" AND (L.LançamentoOrigem IS NULL)\n");
    // The first 1000 of the view's own order: the newest documents, never an arbitrary 1000.
    // A period of emission leaves no pending row, and its index then gives the order; without
    // one the pending rows go last on both engines (they sort Nulls differently).
    const bool soEmitidos = !B.Pendentes && B.Competencia >= 1 && B.Competencia <= 3;
    sql += B.Pendentes   ? u8m("ORDER BY L.Código")
           : soEmitidos ? u8m("ORDER BY L.DataDeEmissão DESC, L.Código DESC")
                        : u8m("ORDER BY CASE WHEN L.DataDeEmissão IS NULL THEN 1 ELSE 0 END, L.DataDeEmissão DESC, "
                              "L.Código DESC");
    return DataBase::SrvFirstRows(sql, 1000);
}

// Takes back the emission of a stock document. Its checks, audit record and updates share one
// transaction, so a refusal at any step leaves the document closed as it was.
void Reabre(qint32 Codigo, const QString &Mensagem, const QString &Usuario)
{
    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        // A code that does not exist gives Null here and passes; it is caught further down, when
        // the update of the header touches no row.
        const QVariant tipo = DataBase::ResultQuery(u8m("SELECT Tipo FROM Lançamentos WHERE Código = :Codigo"), Codigo);
        if (!tipo.isNull() && Funcoes::VarAsInteger(tipo) <= 64)
            Funcoes::MyExcept(u8m("Desculpe, o lançamento ") + Funcoes::MultID(Codigo) +
                              u8m(" não é um documento de estoque: comandas e vendas são reabertas na tela de vendas."));
        // Looks for a bill already paid, since the bills are annulled below. Those with SP from
        // 200 up are ignored, and a Null SP counts as 0.
        const QVariant paga = DataBase::ResultQuery(
            u8m("SELECT MIN(Código) FROM Contas WHERE (Lançamento = :Codigo) AND (Natureza <> 0) AND (") +
                DataBase::SrvIsNull(u8m("SP"), u8m("0")) + u8m(" < 200) AND (DataDePagamento IS NOT NULL)"),
            Codigo);
        if (!paga.isNull())
            Funcoes::MyExcept(u8m("Desculpe, a conta ") + Funcoes::MultID(Funcoes::VarAsInteger(paga)) +
                              u8m(" deste lançamento já foi paga.\r\nPor favor, estorne o pagamento dessa conta antes "
                                  "de reabrir o lançamento."));

        dm::NovaAuditagem(u8m("Lançamentos"), u8m("Reabertura"), Mensagem, Usuario);
        const QString agora = DataBase::SrvNow();
        // The WHERE repeats the conditions for reopening: a stock type, emitted and not cancelled.
        // If another station reopened the document first, no row matches and the call fails.
        DataBase::SQLExec(u8m("UPDATE Lançamentos SET DataDeEdição = ") + agora +
                              u8m(", DataDeEmissão = NULL, ConexãoDaEmissão = NULL, NF = NULL, NFSérie = NULL "
                                  "WHERE (Código = :Codigo) AND (Tipo > 64) AND (DataDeEmissão IS NOT NULL) AND NOT ") +
                              DataBase::SrvByteInByteSet(1, u8m("Status"), false),
                          Codigo);
        if (DataBase::MyRowsAffected() != 1) DataBase::ImpossivelGravar2(u8m("Registro não encontrado."));
        DataBase::SQLExec(u8m("DELETE FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = :Codigo) AND (SP < 200)"),
                          Codigo);
        DataBase::SQLExec(u8m("UPDATE Pedidos SET DataDeEdição = ") + agora +
                              u8m(", DataDaEntrega = NULL WHERE Lançamento = :Codigo"),
                          Codigo);
        // Bills are kept with Natureza 0 and Status bit 1 instead of being deleted. Those already
        // at Natureza 0 are passed over, so their edit time does not change.
        DataBase::SQLExec(u8m("UPDATE Contas SET DataDeEdição = ") + agora + u8m(", Natureza = 0, Status = Status") +
                              DataBase::SrvBwOr() + u8m("1 WHERE (Lançamento = :Codigo) AND (Natureza <> 0) AND (") +
                              DataBase::SrvIsNull(u8m("SP"), u8m("0")) + u8m(" < 200)"),
                          Codigo);
        transacao.Commit();
    }
    DataBase::AssertTransaction();
}

void EscalaExclusao(qint32 Lancamento, qint32 &Pedido, qint16 &Item)
{
    if (Item > 0 &&
        !DataBase::KeyExists(u8m("Pedidos_Produtos"),
                             u8m("(Pedido = ") + QString::number(Pedido) + u8m(") AND (Item <> ") + QString::number(Item) +
                                 u8m(") AND (SubItem = 0) AND (Fator <> 0)")))
        Item = 0;
    if (Item == 0 && !DataBase::KeyExists(u8m("Pedidos"), u8m("(Lançamento = ") + QString::number(Lancamento) +
                                                               u8m(") AND (Código <> ") + QString::number(Pedido) + u')'))
        Pedido = 0;
}

// Deletes a line, an order or a whole document, as EscalaExclusao left the arguments: Pedido 0
// means the document and comes with Item 0, and Item 0 alone means the order. Lines are really
// deleted; headers, orders and bills stay as cancelled rows.
void Exclui(qint32 Lancamento, qint32 Pedido, qint16 Item, qint32 StatusLido, const fmDLSenha::TAutorizacao &A)
{
    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        dm::NovaAuditagem(A.Local, A.Procedimento, A.Mensagem, A.Usuario, A.Motivo);
        const QString agora = DataBase::SrvNow();
        const bool documento = Pedido <= 0;
        // Shared by both header updates: the document must be open, with no emission connection,
        // and still have the Status the caller read.
        const QString guarda = u8m(" WHERE (Código = :Codigo) AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL) "
                                   "AND (Status = :Status)");
        // Cancelling sets Status bit 1 and also an emission date, which keeps the document out of
        // searches for open ones.
        const QString cancela = u8m(", Status = Status") + DataBase::SrvBwOr() + u8m("1, DataDeEmissão = ") + agora;
        // The header is updated even when a single line goes. This applies the guard to every kind
        // of deletion and renews the edit time, so a station holding the older copy is refused
        // when it saves.
        DataBase::SQLExec(u8m("UPDATE Lançamentos SET DataDeEdição = ") + agora + (documento ? cancela : QString()) + guarda,
                          QVariantList{Lancamento, StatusLido});
        if (DataBase::MyRowsAffected() != 1)
            DataBase::ImpossivelGravar2(u8m("Lançamento modificado por outra conexão"));
        // For an order or a line, touching no row means it is already gone, and that is an error;
        // a whole document may have none. It reads the count of the last statement, so it must be
        // called right after the one it checks.
        const auto algum = [documento] {
            if (!documento && DataBase::MyRowsAffected() < 1) DataBase::ImpossivelGravar2(u8m("Registro não encontrado."));
        };
        if (Item <= 0) {
            DataBase::SQLExec(u8m("UPDATE Pedidos SET Natureza = 0, Status = Status") + DataBase::SrvBwOr() +
                                  u8m("1, DataDeEdição = ") + agora + u8m(" WHERE (Lançamento = :Lancamento)") +
                                  (documento ? QString() : u8m(" AND (Código = :Pedido)")),
                              documento ? QVariantList{Lancamento} : QVariantList{Lancamento, Pedido});
            algum();
        }
        if (documento)
            DataBase::SQLExec(u8m("DELETE FROM Pedidos_Produtos\nWHERE\n(Pedido IN (SELECT Código FROM Pedidos WHERE "
                                  "Lançamento = :Lancamento))"),
                              Lancamento);
        else if (Item > 0)
            DataBase::SQLExec(u8m("DELETE FROM Pedidos_Produtos\nWHERE\n(Pedido = :Pedido) AND (Item = :Item)"),
                              QVariantList{Pedido, int(Item)});
        else DataBase::SQLExec(u8m("DELETE FROM Pedidos_Produtos\nWHERE\n(Pedido = :Pedido)"), Pedido);
        algum();
        if (documento) {
            DataBase::SQLExec(u8m("DELETE FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :Lancamento"), Lancamento);
            DataBase::SQLExec(u8m("UPDATE Contas SET Natureza = 0, Status = Status") + DataBase::SrvBwOr() +
                                  u8m("1, DataDeEdição = ") + agora + u8m(" WHERE (Lançamento = :Lancamento)"),
                              Lancamento);
        } else {
            // Both tables have these two columns, so one condition serves for both.
            const QString vivos = u8m("(Lançamento = ") + QString::number(Lancamento) + u8m(") AND (Natureza <> 0)");
            // When no order or bill with a nonzero Natureza remains, the header is cancelled too,
            // so no open document is left with nothing live in it.
            if (!DataBase::KeyExists(u8m("Pedidos"), vivos) && !DataBase::KeyExists(u8m("Contas"), vivos)) {
                // Its header was touched above under the Status read: the same Status holds.
                DataBase::SQLExec(u8m("UPDATE Lançamentos SET DataDeEdição = ") + agora + cancela + guarda,
                                  QVariantList{Lancamento, StatusLido});
                if (DataBase::MyRowsAffected() != 1)
                    DataBase::ImpossivelGravar2(u8m("Lançamento modificado por outra conexão"));
            }
        }
        transacao.Commit();
    }
    DataBase::AssertTransaction();
}

namespace {
// Writes the price of each line to the supplier's row and, with DosProdutos, to the product as
// well. It opens no transaction of its own. If a product appears on several lines, the last one
// decides.
void atualizaPrecos(const QString &Fornecedor, const TAInfoPedido_Produto &Linhas, bool DosProdutos)
{
    const QString agora = DataBase::SrvNow();
    bool ok = false;
    const qint32 fornecedor = Fornecedor.trimmed().toInt(&ok);
    // A supplier that is empty, zero or not a number gets no row; the product's own price may
    // still be written.
    const bool comFornecedor = ok && fornecedor != 0;
    for (const TInfoPedido_Produto &l : Linhas) {
        // A price of zero is stored as Null, not as 0.
        const QVariant preco = l.Preco == Currency() ? QVariant() : QVariant::fromValue(l.Preco);
        if (DosProdutos)
            DataBase::SQLExec(u8m("UPDATE Produtos SET DataDeEdição = ") + agora +
                                  u8m(", PreçoDeCompra = :Preco WHERE (Código = :Produto)"),
                              QVariantList{preco, l.Produto});
        if (!comFornecedor) continue;
        // One statement: the supplier's row is updated, or inserted when absent, so two
        // stations saving purchases of one product from one supplier never collide on the key.
        DataBase::SQLExec(u8m("INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, DataDeEdição, Status, Preço)\n"
                              "VALUES (:Produto, :Fornecedor, ") + agora +
                              u8m(", 0, :Preco)\n"
                                  "ON CONFLICT (Produto, Fornecedor) DO UPDATE SET DataDeEdição = ") + agora +
                              u8m(", Preço = excluded.Preço"),
                          QVariantList{l.Produto, fornecedor, preco});
    }
}

} // namespace

void AtualizaPrecos(const QString &Fornecedor, const TAInfoPedido_Produto &Linhas)
{
    atualizaPrecos(Fornecedor, Linhas, true);
}

// Leaves the price in Produtos alone, so without a valid supplier number it writes nothing.
void AtualizaPrecosDoFornecedor(const QString &Fornecedor, const TAInfoPedido_Produto &Linhas)
{
    atualizaPrecos(Fornecedor, Linhas, false);
}

// Loads one order of a quotation, where Carrega would refuse a document that has several. As
// there, Documento may be partly filled when the answer is false.
bool CarregaCotacao(qint32 Codigo, qint32 Pedido, TDocumento &Documento, QString &Erro)
{
    Documento = TDocumento();
    if (!GetLancamento(Codigo, Documento.Lancamento, false) || Documento.Lancamento.Codigo != Codigo) {
        Erro = u8m("Lançamento não encontrado");
        return false;
    }
    Documento.EdicaoLida = edicaoDoLancamento(Codigo);
    if (Pedido <= 0) {
        // No order designated: the product list, the quotation's first order.
        TAInfoPedido pedidos;
        if (GetPedidos(Codigo, pedidos) && !pedidos.isEmpty()) Pedido = pedidos.first().Codigo;
    }
    // The order code may come from the caller, so it must also belong to this quotation; an order
    // of another document is refused.
    if (!GetPedido(Pedido, Documento.Pedido) || Documento.Pedido.Lancamento != Codigo) {
        Erro = u8m("Pedido não encontrado");
        return false;
    }
    TAInfoPedido_Produto linhas;
    GetPedido_Produto(Pedido, 0, 0, linhas);
    for (const TInfoPedido_Produto &l : linhas)
        if (l.SubItem == 0) Documento.Linhas << l;
    if (Documento.Linhas.isEmpty()) {
        Erro = u8m("Produtos não encontrados");
        return false;
    }
    return true;
}

} // namespace MovimentoDeEstoque
