#pragma once
// FuncoesCaixa: the authentication of settled accounts. One receipt row covers the settled
// accounts of a list; then the payment notices go by e-mail (payments) or the settlement
// confirmations (receipts), and the receipt prints: the printed receipt report (model 8) or
// the cash printer's authentication or receipt (any other model).
//
// Receipt models: 0 none, 1 the model configured for the nature (Despesas or Receitas
// Recibo\Modelo), 8 the printed receipt report, 32 the cash printer's authentication of the
// document, anything else a receipt on the cash printer. With the cash closed every model
// prints the report.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaContas.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <functional>

namespace FuncoesCaixa {

// Authenticates the accounts (codes): reads them, checks they share one nature (Natureza, or
// the first account's when 0; "Desculpe, naturezas diferentes." otherwise, nothing written),
// writes one receipt row with the total of the settled ones and a link to each of them (in
// one transaction; nothing when none is settled) and runs the notice and receipt step
// without asking. The leading flag changes nothing; its callers pass it as they always did.
void Autenticacao(bool Flag, qint16 Modelo, const QList<qint32> &Contas, qint16 Natureza);
// The same for account records: their codes, in order.
void Autenticacao(bool Flag, qint16 Modelo, const FuncoesGrava::TAInfoConta &Contas, qint16 Natureza);
// The notice and receipt step: with the payment authorisation on, the payment notices by
// e-mail (nature -1) or the settlement confirmations (nature +1); then, with a cash printer
// and a receipt model configured for the nature, and (with Perguntar) the operator's Yes, the
// receipt. Recibo is the receipt row's code (0 when none), Sessao the cash session's.
void Autenticacao(bool Perguntar, qint16 Modelo, const QList<qint32> &Contas, qint16 Natureza, qint32 Recibo,
                  qint32 Sessao, TDateTime Data, Currency Valor, const QString &Operador, const QString &Favorecido,
                  const QString &Texto);

// The payment notices of the accounts, one mail per account whose history has an address.
// An error stops the round and asks "Tentar novamente?": Yes goes on from the account that
// failed (the ones already sent are not sent again), No gives up. A mail the server refuses
// is warned of by the sender and the next account goes on. False when the operator gave up.
bool EnviaNotificacoesDePagamento(const QList<qint32> &Contas);

// The printed receipt report of the accounts (the receipts' module installs it; Tipo 0 is one
// receipt per account). Without one, model 8 prints nothing. An empty function removes it.
using TEmiteRecibosDasContas = std::function<void(quint8 Tipo, const QList<qint32> &Contas)>;
void SetEmiteRecibosDasContas(TEmiteRecibosDasContas Emite);

} // namespace FuncoesCaixa
