#include "stock/fmCNProdutos_Composicao.h"

T_fmCNProdutos_Composicao::T_fmCNProdutos_Composicao(QWidget *parent) : T_ds(parent) {}
