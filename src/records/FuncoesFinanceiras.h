#pragma once
// Small financial rules shared by several windows: the species of a payment form, the default
// terms of a launch taken from its customer or supplier, the SQL expressions giving an
// account's current value inside a query, and the Price table instalment factor.
//
// The account values are worked out by the server, row by row inside the caller's query, by
// the four fn_Contas_* functions (rules in schema/documentos.schema beside Contas). Whether
// each one exists is asked once per run; without it the expression is the stored column.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace FuncoesFinanceiras {

// Species of a payment form (1 Dinheiro, 2 Cheque, 3 Cartão, 4 Boleto, ...): form 1 is always
// cash without a look-up; 0 for a form not registered or a code 0 or below.
quint8 Especie(qint16 FormaDePagamento);

// Default terms of a launch: those of the customer (Natureza 1) or the supplier (Natureza -1);
// zero terms when there is no such payee. The second discount tier always comes back 0.
void EncargosFinanceiros(qint16 Natureza, const QString &Cliente, const QString &Fornecedor,
                         double &PercentualDeMulta, qint16 &DiasParaMulta, double &PercentualDeJuros,
                         double &PercentualDeDesconto, qint16 &DiasParaDesconto,
                         double &PercentualDeDesconto2, qint16 &DiasParaDesconto2);

// SQL expressions of an account's current value, principal, additions and discounts, as of
// today. Terms: the alias of the launch (Lançamentos) whose terms apply; Contas: the alias of
// the account. Callers join Contas C with Lançamentos L and pass (LPrefix(), "C").
QString ContasQueryValor(const QString &Terms, const QString &Contas);
QString ContasQueryValorPrincipal(const QString &Terms, const QString &Contas);
QString ContasQueryAcrescimos(const QString &Terms, const QString &Contas);
QString ContasQueryDescontos(const QString &Terms, const QString &Contas);

// The alias queries give Lançamentos: "L".
QString LPrefix();

// Factor of the constant instalment of the Price table (instalment = debt × factor), to four
// decimals: 12 instalments at 2 % give 0.0946. No instalments or a rate of 0 give 0.
double FatorPrice(qint32 Parcelas, double Taxa);

// Thanks the payer of a settled account by e-mail ("Confirmação de baixa"): the launch's
// customer, or its supplier when it has none. Sends nothing, and asks nothing, when mail is not
// set up, the account or its launch is missing, the account is still open or the payer has no
// address. Look-up errors reach the caller; sending failures are warned about by the sender.
// The second argument is not used.
void Notifica_Baixa(qint32 Conta, bool NaoUsado, bool ShowProgress);

// Forgets whether the server functions exist, so that the next expression asks again (the
// program's end, and tests between databases).
void FinalizaFuncoesFinanceiras();

} // namespace FuncoesFinanceiras
