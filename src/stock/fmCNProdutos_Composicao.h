#pragma once
// The recipe line dialog ("Ingredientes") of the product register: one line of the loaded
// product's composition, written on OK through the register's line query.

#include "shell/ds.h"

class T_fmCNProdutos_Composicao : public T_ds {
    Q_OBJECT
public:
    explicit T_fmCNProdutos_Composicao(QWidget *parent = nullptr);
};
