#pragma once
// fmDSPreVendasExclusao: the delete command of the open-tabs screen, without the screen. It
// removes one thing from an open tab under a supervisor's authorisation: an advance already
// paid (its value becomes 0.00 and its receivables are voided), a whole order, or one line of
// an order; deleting the last thing of a tab cancels the tab. Each deletion and its audit row
// are one transaction guarded by the tab being open, unmarked and as read; only after the
// commit are the fiscal printer's table, the voucher, the production tickets and the card
// reversals brought into line, and a device that fails then is told to the operator while the
// database keeps the deletion.

#include <QtCore/QtGlobal>

namespace fmDSPreVendasExclusao {

// The screen's command: SP above 0 deletes that advance of the tab; otherwise the order Pedido
// (Item 0) or its line Item. True when something was deleted (the screen refreshes).
bool ExcluirPedido(qint32 Lancamento, qint32 Pedido, qint16 Item, qint16 SP);

// The two kinds of deletion; false when nothing was deleted (refused, cancelled, not found).
bool ExcluirAdiantamento(qint32 Lancamento, qint16 SP);
bool ExcluirPedidoOuItem(qint32 Lancamento, qint32 Pedido, qint16 Item);

} // namespace fmDSPreVendasExclusao
