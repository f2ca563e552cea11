#include "stock/fmCNProdutos_Fornecedores.h"

T_fmCNProdutos_Fornecedores::T_fmCNProdutos_Fornecedores(QWidget *parent) : T_ds(parent) {}
