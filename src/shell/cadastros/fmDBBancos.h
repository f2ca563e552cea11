#pragma once
// fmDBBancos: the register of banks by their clearing number (0 to 999), typed by the
// operator.

#include "shell/cadastros/fmDBSimples.h"

class T_fmDBBancos : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBBancos(QWidget *parent = nullptr);
};
