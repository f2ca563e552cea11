#pragma once
// The supplier line dialog ("Fornecedores") of the product register: one supplier of the
// loaded product with its price, bar code and reference, written on OK through the register's
// line query.

#include "shell/ds.h"

class T_fmCNProdutos_Fornecedores : public T_ds {
    Q_OBJECT
public:
    explicit T_fmCNProdutos_Fornecedores(QWidget *parent = nullptr);
};
