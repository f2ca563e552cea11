#include "records/FuncoesPedidos.h"

namespace FuncoesPedidos {

double SaldoDoProduto(qint32, qint16, qint16, TDateTime) { return 0; }
void SubItens(FuncoesGrava::TAInfoPedido_Produto &, qint32, qint16, qint16 &, qint32, qint16, double, qint32) {}
void FinalizaFuncoesPedidos() {}

} // namespace FuncoesPedidos
