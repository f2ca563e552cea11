#pragma once
// "Encargos": additions and discounts as percentages of each listed account's value, for the
// whole settlement list at once. Each field is open only to the user with its right; an empty
// field leaves that charge as it is.

#include "shell/dt.h"

class TDBEdit;

class T_fmDLEdicaoDeContas_BX_EN : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLEdicaoDeContas_BX_EN(QWidget *parent = nullptr);

    TDBEdit *edAcrescimos;
    TDBEdit *edDescontos;

    // Shows the dialog; true when confirmed, with each percentage given or -1 when left empty.
    static bool Pergunta(bool ComAcrescimos, bool ComDescontos, double &Acrescimos, double &Descontos);

protected:
    void FormShow() override;

private:
    bool comAcrescimos_ = false;
    bool comDescontos_ = false;
};
