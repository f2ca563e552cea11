#pragma once
// FuncoesCaixa: the checks a sale, a payment or an account operation passes before anything is
// written: the customer's credit limit, the daily and advance credit, the state of a launch,
// the financial rights on accounts, the consistency of a closing's payments and the
// authorisation of an expense being settled. Each check fails by raising an error with its
// message (focusing the control the operator must correct, where one is given); a failing
// check writes nothing.
//
// Customer, launch and account codes always reach the statements as bound values.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>

class QWidget;

namespace FuncoesCaixa {

// The payment species of cards, as the list an SQL "IN" takes: receivables held in these
// forms never count against a customer's credit.
inline const QString EspeciesCartao = QStringLiteral("(3)");

// One payment slot of a closing: a plan of 0 or less is an empty slot.
struct TInfoPagamento2 {
    qint16 PlanoDePagamento = 0;
    Currency Valor;
};
using TAInfoPagamento2 = QList<TInfoPagamento2>;

// What the tab-closing screen hands ValidaPagamentoX.
struct TInfoValidaPagamento {
    qint32 Lancamento = 0;          // the launch being closed (0 when none)
    TAInfoPagamento2 Pagamentos;    // the payment slots in order
    Currency Total;                 // amount to be paid
    Currency Troco;                 // change computed by the screen
    Currency ContraVale;            // out: paid beyond the total in forms that give no change
    Currency Adiantamento;          // advance already paid on the launch
};

// Raises "Desculpe, " + Mensagem.
[[noreturn]] void SubExcept(const QString &Mensagem);

// The customer's credit limit (or the launch's check-in credit when higher; 0 = no limit)
// against Valor plus the customer's open receivables (cards aside) plus what is still open on
// the launch less ValorAnterior. An inactive customer is refused for any value above 0.
void ValidaCredito(QWidget *Controle, const QString &Cliente, qint32 Lancamento, Currency Valor,
                   Currency ValorAnterior);

// The daily credit and the advance balance of a customer against Valor; Saldo is what is left
// of the advance (0 when nothing was checked).
void ValidaAdiantamento(QWidget *Controle, const QString &Cliente, Currency &Saldo, Currency Valor);

// The customer's advances before Data less what was drawn on them (Data 0: now plus one day).
Currency SaldoDeAntecipacao(const QString &Cliente, TDateTime Data = TDateTime());

// The launch's freight plus its items (plus the sellers' commission when ComComissao); with
// Saldo, less what its accounts already carry: the balance still open. The second argument
// is not used.
Currency TotalDoLancamento(qint32 Lancamento, int Reservado, bool ComComissao, bool Saldo);

// The bits of ValidaLancamento.
enum : int {
    vlExiste = 1,         // the launch exists (code above 0)
    vlNaoExcluido = 2,    // not deleted
    vlAberto = 4,         // neither closed nor held by a station for closing
    vlContaNaoImpressa = 128,   // no bill printed
};
// Refuses the launch for the first failing check of Bits ("Desculpe, " + the reason); the
// control, when given, is focused.
void ValidaLancamento(QWidget *Controle, const FuncoesGrava::TInfoLancamento &Lancamento, int Bits);

// Whether the logged-in user may act on an account of nature Natureza (-1 payable, +1
// receivable) paid at Pagamento (0: open): 1 add, 2 modify, 3 delete, 4 settle, 6 cancel a
// settlement, 7 change the value, 8 discount, 9 addition, 13 "Atz", 14 settle an expense
// without authorisation.
bool AcessoFinanceiro2(quint8 Acao, int Natureza, TDateTime Pagamento);

// Checks a closing's payments against its accounts (from the payment split), the customer's
// credit and advance; Texto gets the receipt lines of the advance balance and the signature
// block. Info.ContraVale is computed.
void ValidaPagamentoX(QWidget *Controle, const QString &Cliente, const FuncoesGrava::TAInfoConta &Contas,
                      QString &Texto, TInfoValidaPagamento &Info);

// With payment authorisation in force, an expense (Natureza -1) is settled only once its
// account carries an authorisation: a user with "opParcDAtX" stamps it at once; anybody else
// asks the other stations (station message 1001 with the account and this database) and
// waits, looking at the account once a second, at most 30 seconds per account, in the answer
// window. Only the stamp in Contas counts. Raises at the first account not authorised in
// time.
void SolicitaAutorizacaoDeBaixa(QWidget *Form, int Natureza, const QList<qint32> &Contas);

// What SolicitaAutorizacaoDeBaixa does between two refreshes of its wait: lets the
// application work for up to Msecs milliseconds (tests replace it; empty: the event loop).
void SetEsperaDaAutorizacao(std::function<void(int Msecs)> Espera);

// The station message that asks for the authorisation of an expense's payment.
inline constexpr qint32 MsgAutorizacaoDePagamento = 1001;

} // namespace FuncoesCaixa
