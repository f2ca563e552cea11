#pragma once
// Receipts: a printed receipt (`Recibos`) and its links to the accounts it covers
// (`Recibos_Contas`). The caller checks the connection, opens a transaction, writes the receipt
// and one link per account, and commits; each writer alone is already all or nothing.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace FuncoesGrava {

struct TInfoRecibo {
    qint32 Codigo = 0;          // 0 before the insert
    qint16 Natureza = 0;        // +1 receivable, -1 payable
    qint16 Unidade = 0;
    TDateTime DataDePagamento;
    Currency ValorPago;
    QString Favorecido;         // 40
    QString Memorando;          // 120
};

struct TInfoRecibo_Conta {
    qint32 Recibo = 0;
    qint32 Conta = 0;
};

// `Recibos` numbers its rows itself (asked once per run).
bool SequencedRecibos();
// 0 when the table numbers itself; otherwise a number claimed in the local branch's range.
qint32 SubNovoRecibo();

// Procedimento 1 inserts (Codigo comes back with the new number), 2 updates, 3 deletes the
// receipt together with its account links (a receipt that does not exist fails and nothing is
// deleted). A number claimed for the insert and the insert itself, or the links and the receipt
// deleted, go in a nested transaction of the writer's own.
void SetRecibo(quint8 Procedimento, TInfoRecibo &Info);

// Procedimento 1 only: links the account to the receipt, inside a nested transaction (alone it
// commits at once; inside the caller's transaction it is undone with it).
void SetRecibo_Conta(quint8 Procedimento, const TInfoRecibo_Conta &Info);

} // namespace FuncoesGrava
