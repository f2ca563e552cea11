#pragma once
// fmDBCategorias: the register of product categories, by codes the operator types.

#include "shell/cadastros/fmDBSimples.h"

class T_fmDBCategorias : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBCategorias(QWidget *parent = nullptr);
};
