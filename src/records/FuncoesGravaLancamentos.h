#pragma once
// Launches: the header row of every sale, tab, stock document and financial launch
// (`Lançamentos`), with its payment split (`Lançamentos_PlanosDePagamento`, positions 1 to 7)
// and its inventory header (`Lançamentos_Inventários`, launch kind 215).
//
// A launch is open while DataDeEmissao is empty. A station about to close a tab first marks it
// by setting ConexaoDaEmissao to its own connection; from then on the only-while-open updates of
// every other station touch no row and fail with "Lançamento modificado por outra conexão".

#include "core/db/Autorizacao.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaPedidos.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QtGlobal>
#include <array>

namespace FuncoesGrava {

// The launch row as it was last read or saved through a record, column by column as the writer
// writes them. An update writes only the columns the record changed since: a change another
// station committed meanwhile to any other column (its note, its number of guests ...) is not
// reverted by a record read before it. Only the writer reads or fills it; a copy of a record
// carries it along.
class TLancamentoLido {
    friend struct TLancamentoLidoAcesso;
    qint32 Codigo = 0;          // the launch it describes; 0: nothing read
    QVariantList Valores;       // in the writer's column order
};

struct TInfoLancamento_Plano {
    qint16 Status = 0;
    qint16 PlanoDePagamento = 0;   // 0 ends the split
    Currency ValorPago;
};

// One launch. Texts hold at most the length noted (longer input is cut on writing and reading);
// an empty text means absent. Date-times: 0 = none.
struct TInfoLancamento {
    qint32 Codigo = 0;              // 0 before the first insert
    TDateTime DataDaInclusao;       // read only: the server's time at insert
    qint32 Status = 0;              // bit set; bit 0 = removed
    qint32 LancamentoOrigem = 0;
    quint8 Tipo = 0;                // 16 and 201 carry a split, 215 an inventory header
    qint32 Atendimento = 0;         // service number
    qint32 CheckIn = 0;
    qint16 Unidade = 0;
    bool EncargosCarregados = false;   // not stored: the terms below are already filled
    qint16 Natureza = 0;               // not stored: 1 customer's terms, -1 supplier's
    double PercentualDeDesconto = 0;
    qint16 DiasParaDesconto = 0;
    double PercentualDeDesconto2 = 0;
    qint16 DiasParaDesconto2 = 0;
    double PercentualDeMulta = 0;
    qint16 DiasParaMulta = 0;
    double PercentualDeJuros = 0;
    QString Historico;              // 10
    qint16 CentroDeResultado = 0;
    QString Cliente;                // 20
    QString Fornecedor;             // 20
    QString Memorando;              // 250
    qint32 NF = 0;
    QString NFSerie;                // 10
    TDateTime DataDeRequisicao;
    TDateTime DataDeConferencia;
    qint32 ConexaoDaConferencia = 0;
    TDateTime DataDeEmissao;        // 0 while open
    qint32 ConexaoDaEmissao = 0;    // 0 while nobody holds it for closing
    TDateTime DataDeEnvio;
    Currency ValorDoLancamento;
    Currency Abatimento;
    Currency Encargos;
    Currency ContraVale;
    Currency Consumacao;
    Currency ValorDoFrete;
    Currency ValorTotal;            // recomputed by SetLancamento
    double Abatimento_Percentual = 0;
    qint32 Frete = 0;
    QString Transportador;          // 20
    // Read only for kinds 16 to 64 (the record keeps its values for other kinds).
    qint32 Vendedor = 0;
    quint8 Homens = 0;
    quint8 Mulheres = 0;            // read only
    quint8 Criancas = 0;            // read only
    Currency Dinheiro;
    Currency Cheque;
    qint16 Cartao = 0;
    QString Cartao_Numero;          // 20; stored masked: only the last four digits
    qint32 Cartao_Validade = 0;
    qint16 Cartao_CS = 0;           // never stored nor read back
    QString Entrega_Nome;           // 60
    qint32 Entrega_CEP = 0;
    QString Entrega_Endereco;       // 30
    qint16 Entrega_Numero = 0;
    QString Entrega_Complemento;    // 20
    QString Entrega_Bairro;         // 20
    QString Entrega_Cidade;         // 20
    QString Entrega_UF;             // 2
    QString Entrega_Telefones;      // 30
    QString Entrega_Referencia;     // 80
    bool RegravarPlanos = false;    // on update, replace the stored split by Planos
    std::array<TInfoLancamento_Plano, 7> Planos{};   // index 0 = position 1
    quint8 Inventario_Tipo = 0;
    qint16 Inventario_Setor = 0;    // 0 = no inventory header
    TDateTime Inventario_DataDoEncerramento;
    TLancamentoLido Lido;           // kept by GetLancamento and SetLancamento
};

// Numero 1 to 9999 is a service number: the open launch of that service in the local branch
// (the oldest when there are several); from 10000 on, the launch code. Numero 0 or below:
// false, the record untouched; not found: false, the record blank. With details, also the
// split (kinds 16 and 201; fails on a row out of positions 1 to 7) and the inventory header
// (kind 215).
bool GetLancamento(qint32 Numero, TInfoLancamento &Info, bool ComDetalhes);

// Procedimento 1 inserts (Codigo comes back with the new key), 2 updates; 3 is refused.
// SomenteAberto adds the open-launch guard, CondicaoExtra one more condition; an update that
// touches no row fails with "Lançamento modificado por outra conexão". Sets ValorTotal and, on
// insert without EncargosCarregados, the payment terms of the customer or supplier.
// An update of a record read by GetLancamento (or saved before) writes only the columns that
// differ from what was read or saved; with none changed it still runs, touching the row's edit
// time, so the guards still refuse a launch closed meanwhile and the row stays held until the
// transaction ends. A record read for another launch, or never read, writes every column. After
// a successful save the record counts as read with the values written: a caller whose own
// transaction is then rolled back reads the launch again before saving it again.
// The row, its split and its inventory header go in a nested transaction of the writer's own:
// all of them or nothing, also for a caller without a transaction.
void SetLancamento(quint8 Procedimento, TInfoLancamento &Info, bool SomenteAberto,
                   const QString &CondicaoExtra = {});

// Saves one round of a tab: all of it or nothing, in a nested transaction of its own (alone it
// commits; inside the caller's transaction it is one level of it). In this order:
//  1. the guarded update of the tab (SetLancamento 2, SomenteAberto) with whatever the caller
//     changed in Comanda: it refuses a tab closed or held for closing meanwhile, before
//     anything is written, and from here to the commit holds the tab's row, so the rounds of
//     other stations wait for this one;
//  2. the order (SetPedido2 1; Pedido.Lancamento becomes the tab's code) and its lines
//     (SetPedidos_Produtos 1; each line's Pedido becomes the new order's code);
//  3. one guarded update that recomputes the tab's value from every stored line of its orders
//     (the PreçoTotal of the lines with SubItem 0) as ValorDoLancamento, ValorTotal as
//     SetLancamento computes it, and gives the row back as it is now that it is held.
// The sum comes after the row is held: taken before, it would miss the rounds other stations
// are committing at that moment, and the update waiting for them would then store the short
// sum over theirs. The row is given back for the same reason: values another station stored
// before the row was held (its value, its discounts) are the ones the total is computed from.
// On success Comanda holds the tab as saved (its Planos and RegravarPlanos as the caller left
// them); a failure raises and leaves nothing of the round.
void GravaRodada(TInfoLancamento &Comanda, TInfoPedido &Pedido, TAInfoPedido_Produto &Itens);

// What a round may carry besides a new order on an open tab.
struct TOpcoesDaRodada {
    // 1 a new order; 2 the saved order Pedido.Codigo: its row updated (SetPedido2 2) and every
    // stored line of it, components included, replaced by Itens. An order that is no longer
    // the tab's (another station moved it meanwhile) fails the round with "Lançamento
    // modificado por outra conexão".
    quint8 ProcedimentoDoPedido = 1;
    // Audit rows of the authorised changes, written in the round's transaction after its lines
    // (dm::NovaAuditagem with Local, Procedimento and Mensagem; the logged-in user acts): a
    // change is never stored without its trail, nor a trail without its change.
    QList<fmDLSenha::TAutorizacao> Auditorias;
};
// The same round, also on a tab that does not exist yet: a Comanda without code is inserted
// (SetLancamento 1) in the round's transaction instead of the guarded update. The open tabs
// of one service number are kept one by a unique index: should another station have opened a
// tab on Comanda.Atendimento meanwhile, the insert (or, the other station still uncommitted
// where the engine does not wait, the count of the number's open tabs that follows it) fails
// the round with "Lançamento modificado por outra conexão" and nothing of it stays.
void GravaRodada(TInfoLancamento &Comanda, TInfoPedido &Pedido, TAInfoPedido_Produto &Itens,
                 const TOpcoesDaRodada &Opcoes);

// Inserts a new tab (SetLancamento 1) that must be alone on its service number: the open tabs
// of one number are kept one by a unique index, so another station's open tab on
// Comanda.Atendimento (or, where the engine does not wait, one it is still committing) fails
// with "Lançamento modificado por outra conexão". Run it inside the caller's transaction, which
// the conflict leaves to be rolled back.
void AbreComanda(TInfoLancamento &Comanda);

// Always 0: launch codes come from the table's identity.
qint32 NovoLancamento();
// `Lançamentos` numbers its rows itself (asked once per run).
bool SequencedLancamentos();

// The card number as stored: every character but the last four replaced by '*', blanks,
// dots and dashes dropped, at most 20 characters ("************1234").
QString MascaraCartao(const QString &Numero);

} // namespace FuncoesGrava
