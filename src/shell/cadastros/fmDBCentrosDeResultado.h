#pragma once
// fmDBCentrosDeResultado: the register of result centres, the headings that revenues and
// expenses are reported under. The only register of the family that shows its tool bar and
// index combo. Codes are numbered; a new centre is active.

#include "shell/cadastros/fmDBSimples.h"

class T_fmDBCentrosDeResultado : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBCentrosDeResultado(QWidget *parent = nullptr);

protected:
    void tbDadosNewRecord(TDataSet *DataSet) override;
};
