/*
 * Removes an advance, an order or one order line from an open tab in three stages: read and ask
 * for the password, write in one transaction, then drive the devices. What the device steps need
 * (sectors, printers, lines, receivables) is read before the transaction, since the rows are
 * deleted or voided by it. The tab's own UPDATE carries a guard and has to touch one row, which
 * refuses a tab closed or changed while the password dialog was open. After the commit nothing is
 * undone: TPassosAposExclusao runs the device steps one by one and tells the failures in a single
 * message.
 */
#include "tabs/fmDSPreVendasExclusao.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "cash/TEFOperacoes.h"
#include "core/db/Auditoria.h"
#include "core/db/Autorizacao.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "shell/ImpressoraDoCaixa.h"
#include "tabs/DialogosDoAtendimento.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace fmDSPreVendasExclusao {

namespace {

// Produtos_Ambientes may name the printer of a product in an environment; else the product's.
QString impressoraDaLinha() { return DataBase::SrvIsNull(u"A.Impressora"_s, u"D.Impressora"_s); }

// With no printer, or one narrower than 40 columns, the text is laid out for 40; a printer of 48
// columns gives 48.
int larguraDaExclusao()
{
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    return std::max(40, caixa ? caixa->Colunas() : 0);
}

// The cast gives null both without a printer and with one of another class, so the result has to
// be tested before EhRestaurante is asked.
TCustomImpressoraDoCaixa *caixaDaExclusao() { return dynamic_cast<TCustomImpressoraDoCaixa *>(ImpressoraDoCaixa::Atual()); }

// The device steps that follow a committed deletion: each one runs even when one before it
// failed, and the failures are told together, saying that the deletion itself is stored.
class TPassosAposExclusao {
public:
    // A failed step adds its name and lets the next one run. An aborted step adds nothing but its
    // name; of the other failures only the first message that is not empty is kept, as later ones
    // are often longer lists than the operator can use at once.
    void Executa(const QString &OQue, const std::function<void()> &Passo)
    {
        try {
            Passo();
        } catch (const EAbort &) {
            falhas_.append(OQue);
        } catch (const Exception &e) {
            falhas_.append(OQue);
            if (erro_.isEmpty()) erro_ = e.message();
        } catch (const std::exception &e) {
            falhas_.append(OQue);
            if (erro_.isEmpty()) erro_ = QString::fromUtf8(e.what());
        }
    }
    // Two failed steps after an order give "O pedido foi excluído, mas falhou a impressora fiscal,
    // o comprovante." followed by a blank line and the first error text, if there was one. Without
    // failures nothing is shown.
    void Avisa(const QString &OQueFoiExcluido) const
    {
        if (falhas_.isEmpty()) return;
        Funcoes::Alerta(OQueFoiExcluido + u" foi excluído, mas falhou "_s + falhas_.join(u", "_s) + u'.'
                        + (erro_.isEmpty() ? QString() : u"\r\n\r\n"_s + erro_));
    }

private:
    // Step names in the order the steps ran, joined by commas in the message.
    QStringList falhas_;
    QString erro_;
};

// The tab's edit time touched under the guard of a tab still open, unmarked and as read.
QString guardaDoLancamento()
{
    // Status is compared with the value read before the password was asked, so a flag set
    // meanwhile by another station makes the UPDATE match no row. The caller binds the tab's code
    // first and that Status second.
    return u" WHERE (Código = :L) AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL) AND (Status = :S)"_s;
}

// Belongs inside the transaction: a count other than one has to stop the method before its Commit,
// so that the audit row and the earlier updates are not kept.
void exigeUma(int Linhas, const QString &Detalhe)
{
    if (Linhas != 1) DataBase::ImpossivelGravar2(Detalhe);
}

// The voucher of an order or line deletion: the authorisation's text, room to sign and the
// authorising user's name under the line.
QString textoDoComprovante(const fmDLSenha::TAutorizacao &Autorizacao, int Largura)
{
    // At a width of 40 the line takes 30 columns, and the name is centred in the same 30 before
    // both are padded to 40, which keeps the name under the line. The floor of 0 covers widths
    // below 10.
    const int assinatura = std::max(0, Largura - 10);
    return Autorizacao.Mensagem + u"\n\n\n"_s + Funcoes::PadL(Funcoes::Repl(u"_"_s, assinatura), Largura)
           + u"\n"_s + Funcoes::PadL(Funcoes::PadC(Autorizacao.Usuario, assinatura), Largura);
}

// One destination of a production ticket. The query that fills it is DISTINCT, so two lines going
// to the same sector and printer give one ticket.
struct TSetorDaExclusao {
    qint32 Setor = 0;
    qint32 Impressora = 0;
};

// A main line as it stood before the DELETE; the fiscal printer's table needs its product and
// quantity once the row no longer exists.
struct TLinhaDaExclusao {
    qint16 Item = 0;
    qint32 Produto = 0;
    double Qde = 0;
};

// Condicao is joined into the SQL as it is and refers to the table as C; values go through
// Valores. Call it before the receivables are voided: the callers filter on Natureza, which the
// voiding sets to 0.
QList<qint32> contasDoLancamento(const QString &Condicao, const QVariantList &Valores)
{
    QList<qint32> contas;
    for (const QVariantList &r : TConnection::Default()->Select(u"SELECT C.Código FROM Contas C WHERE "_s + Condicao, Valores).rows)
        contas.append(Funcoes::VarAsInteger(r.value(0)));
    return contas;
}

} // namespace

// SP is looked at first, so a call with both an advance and an order deletes the advance and
// leaves the order alone. A tab code of 0 or less, or neither an advance nor an order, returns
// false before any query.
bool ExcluirPedido(qint32 Lancamento, qint32 Pedido, qint16 Item, qint16 SP)
{
    if (Lancamento <= 0) return false;
    if (SP > 0) return ExcluirAdiantamento(Lancamento, SP);
    if (Pedido <= 0) return false;
    return ExcluirPedidoOuItem(Lancamento, Pedido, Item);
}

// False means nothing was written: the tab or advance was not found, or the password was refused.
// A conflict found while writing is raised as an error instead.
bool ExcluirAdiantamento(qint32 Lancamento, qint16 SP)
{
    FuncoesGrava::TInfoLancamento info;
    if (!FuncoesGrava::GetLancamento(Lancamento, info, false)) return false;
    TConnection *c = TConnection::Default();
    const auto adiantamento = c->Select(u"SELECT P.PlanoDePagamento, P.ValorPago, D.Descrição FROM "
                                        "Lançamentos_PlanosDePagamento P LEFT JOIN PlanosDePagamento D ON "
                                        "P.PlanoDePagamento = D.Código WHERE (P.Lançamento = :L) AND (P.SP = :S)"_s,
                                        {Lancamento, SP})
                                  .rows;
    if (adiantamento.isEmpty()) return false;
    const QVariantList &a = adiantamento.first();
    const QString mensagem = Funcoes::VarAsString(a.value(2)) + u": "_s
                             + Funcoes::FormatFloat(u"0.00"_s, Funcoes::VarAsCurrency(a.value(1)).toDouble()) + u"\r\n"_s;
    fmDLSenha::TAutorizacao autorizacao;
    if (!fmDLSenha::SabeDaSenha(u"Lançamentos_PlanosDePagamento"_s, u"Exclusão"_s, mensagem, u"opVendasAdt"_s,
                                autorizacao))
        return false;
    // Read now because the UPDATE below sets Natureza to 0, after which this condition would find
    // no receivable to reverse.
    const QList<qint32> contas =
        contasDoLancamento(u"(C.Lançamento = :L) AND (C.Natureza = 1) AND (C.SP = :S)"_s, {Lancamento, SP});

    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        // The audit row is written inside the transaction, so it is not kept when the guard below
        // fails.
        dm::NovaAuditagem(u"Lançamentos_PlanosDePagamento"_s, u"Exclusão"_s, autorizacao.Mensagem, autorizacao.Usuario);
        exigeUma(c->Execute(u"UPDATE Lançamentos SET DataDeEdição = "_s + DataBase::SrvNow() + guardaDoLancamento(),
                            {Lancamento, info.Status}),
                 u"Lançamento modificado por outra conexão"_s);
        // The row stays with value 0.00 instead of being deleted; it is also checked again here,
        // as it may have gone while the password was being typed.
        exigeUma(c->Execute(u"UPDATE Lançamentos_PlanosDePagamento SET DataDeEdição = "_s + DataBase::SrvNow()
                                + u", ValorPago = 0.00 WHERE (Lançamento = :L) AND (SP = :S)"_s,
                            {Lancamento, SP}),
                 u"Registro não encontrado."_s);
        // The count is not checked: an advance may have no receivable at all.
        c->Execute(u"UPDATE Contas SET DataDeEdição = "_s + DataBase::SrvNow()
                       + u", Natureza = 0, Status = Status | 1 WHERE (Lançamento = :L) AND (SP = :S)"_s,
                   {Lancamento, SP});
        transacao.Commit();
    }
    if (!contas.isEmpty()) {
        TPassosAposExclusao passos;
        passos.Executa(u"o estorno do cartão"_s, [&] { TEF::TEF_Estornar(Lancamento, contas); });
        passos.Avisa(u"O adiantamento"_s);
    }
    return true;
}

// An item that is the order's last main line takes the whole order with it, and an order that is
// the tab's last takes the tab. Both cases are decided before the transaction and steer the writes
// and the device steps that follow.
bool ExcluirPedidoOuItem(qint32 Lancamento, qint32 Pedido, qint16 Item)
{
    FuncoesGrava::TInfoLancamento info;
    if (!FuncoesGrava::GetLancamento(Lancamento, info, false)) return false;
    FuncoesGrava::TInfoPedido pedido;
    // The order has to belong to the tab given, or the guard on the tab would protect a different
    // tab from the one losing the order.
    if (!FuncoesGrava::GetPedido(Pedido, pedido) || pedido.Lancamento != Lancamento) return false;
    FuncoesCaixa::ValidaLancamento(nullptr, info, FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);

    const int largura = larguraDaExclusao();
    QString descricao;
    FuncoesCaixa::DescricaoDoLancamento2(descricao, largura, Lancamento, Pedido, Item);
    fmDLSenha::TAutorizacao autorizacao;
    const QString local = Item > 0 ? u"Pedidos_Produtos"_s : u"Pedidos"_s;
    if (!fmDLSenha::SabeDaSenha(local, u"Exclusão"_s, descricao + u"\r\n"_s, u"opVendasExc"_s, autorizacao)) return false;

    TConnection *c = TConnection::Default();
    // The sectors and printers that had what goes: the lines a production ticket prints.
    const QString impressora = impressoraDaLinha();
    // Lines without a printer are left out. Sub-items count only when their product is marked to
    // print in production.
    QString sql = u"SELECT DISTINCT R.Setor, "_s + impressora + u" Impressora\n"_s
                  + u"FROM Pedidos P JOIN Pedidos_Produtos R ON P.Código = R.Pedido JOIN Lançamentos L ON "
                    "P.Lançamento = L.Código JOIN Produtos D ON R.Produto = D.Código LEFT JOIN Produtos_Ambientes A ON "
                    "(A.Produto = R.Produto) AND (A.Unidade = L.Unidade) AND (A.Ambiente = P.Ambiente)\n"_s
                  + u"WHERE (P.Código = :P) AND (P.Natureza = -1) AND ("_s + impressora
                  + u" IS NOT NULL) AND ((R.SubItem = 0) OR (D.ImprimirAProdução = 1))"_s;
    QVariantList valores{Pedido};
    if (Item > 0) {
        sql += u"\nAND (R.Item = :I) AND (R.SubItem = 0)"_s;
        valores << Item;
    }
    QList<TSetorDaExclusao> setores;
    for (const QVariantList &r : c->Select(sql, valores).rows)
        setores.append({Funcoes::VarAsInteger(r.value(0)), Funcoes::VarAsInteger(r.value(1))});

    // With items 1 and 2 in the order, deleting 2 finds item 1 and keeps the order; deleting 1
    // afterwards finds no other line and the whole order goes. Lines with Fator 0 do not keep an
    // order alive.
    const bool outraLinha = Item > 0
                            && !c->Select(u"SELECT Item FROM Pedidos_Produtos WHERE (Pedido = :P) AND (Item <> :I) AND "
                                          "(SubItem = 0) AND (Fator <> 0)"_s,
                                          {Pedido, Item})
                                    .rows.isEmpty();
    const bool todoOPedido = !outraLinha;
    // Only orders with Natureza -1 count, so orders cancelled earlier (Natureza 0) do not keep the
    // tab open.
    const bool esvazia = todoOPedido
                         && c->Select(u"SELECT Código FROM Pedidos WHERE (Lançamento = :L) AND (Código <> :P) AND "
                                      "(Natureza = -1)"_s,
                                      {Lancamento, Pedido})
                                .rows.isEmpty();

    // What the fiscal printer's table loses, and the card payments of the advances an emptied
    // tab loses: both are only known before the rows go.
    QList<TLinhaDaExclusao> linhas;
    {
        QString s = u"SELECT Item, Produto, QDE FROM Pedidos_Produtos WHERE (Pedido = :P) AND (SubItem = 0)"_s;
        QVariantList v{Pedido};
        if (!todoOPedido) {
            s += u" AND (Item = :I)"_s;
            v << Item;
        }
        for (const QVariantList &r : c->Select(s + u" ORDER BY Item"_s, v).rows)
            linhas.append({qint16(Funcoes::VarAsInteger(r.value(0))), Funcoes::VarAsInteger(r.value(1)),
                           Funcoes::VarAsFloat(r.value(2))});
    }
    const QList<qint32> contas =
        esvazia ? contasDoLancamento(u"(C.Lançamento = :L) AND (C.Natureza <> 0)"_s, {Lancamento}) : QList<qint32>();

    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        dm::NovaAuditagem(autorizacao.Local.isEmpty() ? local : autorizacao.Local, u"Exclusão"_s, autorizacao.Mensagem,
                          autorizacao.Usuario);
        const QString agora = DataBase::SrvNow();
        // An emptied tab is marked and closed in the same UPDATE that checks the guard. The WHERE
        // sees the row as it was before the SET, so changing Status here does not disturb the
        // comparison.
        exigeUma(c->Execute(u"UPDATE Lançamentos SET DataDeEdição = "_s + agora
                                + (esvazia ? u", Status = Status | 1, DataDeEmissão = "_s + agora : QString())
                                + guardaDoLancamento(),
                            {Lancamento, info.Status}),
                 u"Lançamento modificado por outra conexão"_s);
        if (esvazia) {
            c->Execute(u"DELETE FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L"_s, {Lancamento});
            c->Execute(u"UPDATE Contas SET DataDeEdição = "_s + agora
                           + u", Natureza = 0, Status = Status | 1 WHERE (Lançamento = :L) AND (Natureza <> 0)"_s,
                       {Lancamento});
        }
        // A cancelled order keeps its header with Natureza 0 while its lines are deleted; when one
        // line goes, only the order's edit time changes.
        if (c->Execute(u"UPDATE Pedidos SET DataDeEdição = "_s + agora
                           + (todoOPedido ? u", Natureza = 0, Status = Status | 1"_s : QString())
                           + u" WHERE (Código = :P) AND (Lançamento = :L)"_s,
                       {Pedido, Lancamento})
            < 1)
            DataBase::ImpossivelGravar2(u"Registro não encontrado."_s);
        // SubItem is not in the condition, so the sub-items stored under the same Item go together
        // with their main line. That is why more than one deleted row is accepted below.
        const int apagadas = todoOPedido ? c->Execute(u"DELETE FROM Pedidos_Produtos WHERE (Pedido = :P)"_s, {Pedido})
                                         : c->Execute(u"DELETE FROM Pedidos_Produtos WHERE (Pedido = :P) AND (Item = :I)"_s,
                                                      {Pedido, Item});
        if (apagadas < 1) DataBase::ImpossivelGravar2(u"Registro não encontrado."_s);
        transacao.Commit();
    }

    TPassosAposExclusao passos;
    TCustomImpressoraDoCaixa *caixa = caixaDaExclusao();
    if (caixa && caixa->EhRestaurante()) {
        passos.Executa(u"a impressora fiscal"_s, [&] {
            // An emptied tab clears the printer's table in one command; otherwise the lines read
            // earlier are cancelled one at a time by product and quantity.
            if (esvazia) {
                caixa->LimpaMesa(Lancamento);
            } else {
                for (const TLinhaDaExclusao &l : std::as_const(linhas)) caixa->CancelaItemDaMesa(Lancamento, l.Produto, l.Qde);
            }
        });
    }
    if (TInterfaceDoCaixa *documento = ImpressoraDoCaixa::Atual())
        passos.Executa(u"o comprovante"_s, [&] {
            documento->ImprimeDocumento(u"EXCLUSÃO"_s, textoDoComprovante(autorizacao, largura), 0, false, 0);
        });
    // A step per sector, so a production printer that fails does not keep the other sectors from
    // being warned.
    for (const TSetorDaExclusao &s : std::as_const(setores))
        passos.Executa(u"a produção do setor "_s + QString::number(s.Setor), [&] {
            DialogosDoAtendimento::ImprimaPedido2(2, Lancamento, info.Tipo, info.Atendimento, Pedido, s.Setor, s.Impressora);
        });
    if (!contas.isEmpty()) passos.Executa(u"o estorno do cartão"_s, [&] { TEF::TEF_Estornar(Lancamento, contas); });
    // Deleting the last line of an order is reported as the order, since that is what went.
    passos.Avisa(Item > 0 && !todoOPedido ? u"O item"_s : u"O pedido"_s);
    return true;
}

} // namespace fmDSPreVendasExclusao
