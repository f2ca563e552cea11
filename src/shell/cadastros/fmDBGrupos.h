#pragma once
// fmDBGrupos: the register of customer groups, by text codes. One group may be the favourite,
// the one new customers are offered.

#include "shell/cadastros/fmDBSimples.h"

class T_fmDBGrupos : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBGrupos(QWidget *parent = nullptr);

protected:
    void tbDadosNewRecord(TDataSet *DataSet) override;
};
