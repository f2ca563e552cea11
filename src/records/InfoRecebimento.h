#pragma once
// Value lines: what a voucher, a cash-in, a cash-out or a card receipt carries, one line per
// payment form. Shared by the cash printer and the cash register's dialogs.

#include "core/values/Currency.h"

#include <QtCore/QList>
#include <QtCore/QtGlobal>

struct TInfoRecebimento {
    qint32 Cupom = 0;               // 0, or the coupon number of a card receipt
    qint16 FormaDePagamento = 0;    // FormasDePagamento.Código
    Currency Valor;
};
using TAInfoRecebimento = QList<TInfoRecebimento>;
