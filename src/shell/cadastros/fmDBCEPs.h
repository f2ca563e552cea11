#pragma once
// fmDBCEPs: the register of postal codes. Unlike the other reference tables it stays editable
// in a branch database; the code is typed (the postal code itself, shown 00.000-000), and a
// post first checks this computer's clock against the server's.

#include "shell/cadastros/fmDBSimples.h"

class T_fmDBCEPs : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBCEPs(QWidget *parent = nullptr);

protected:
    void tbDadosBeforePost(TDataSet *DataSet) override;
};
