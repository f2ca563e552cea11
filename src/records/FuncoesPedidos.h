#pragma once
// FuncoesPedidos: the stock side of sales. The stock balance of a product at a moment, and
// the expansion of a sold composed product into the lines of its components (its recipe, with
// the components' loss), so that selling a dish takes its ingredients out of stock.
//
// User-interface thread only.

#include "core/values/TDateTime.h"
#include "records/FuncoesGravaPedidos.h"

namespace FuncoesPedidos {

// The balance of a product for a branch and a sector (0: all) at a moment (0: now); 0 for a
// kind that keeps no stock or a product not registered, without asking the database.
double SaldoDoProduto(qint32 Produto, qint16 Unidade, qint16 Setor, TDateTime Momento = TDateTime());
// Appends to Linhas the component lines of Quantidade of Produto sold in line Item of order
// Pedido, following composed components through at most six nested levels. SubItem is the
// last sub-item number used; each line appended takes the next.
void SubItens(FuncoesGrava::TAInfoPedido_Produto &Linhas, qint32 Pedido, qint16 Item, qint16 &SubItem,
              qint32 Produto, qint16 Setor, double Quantidade, qint32 Ambiente);
// Frees the kept component queries.
void FinalizaFuncoesPedidos();

} // namespace FuncoesPedidos
