#pragma once
// fmDBSetores: the register of sectors (stock locations and production sectors). Sector codes
// are typed by the operator. The number of sectors decides what other windows offer, so it is
// counted again when the register closes.

#include "shell/cadastros/fmDBSimples.h"

class T_fmDBSetores : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBSetores(QWidget *parent = nullptr);

protected:
    void FormHide() override;
};
