#pragma once
// fmDBFeriados: the register of holidays, keyed by their date. A holiday is a whole day: the
// key keeps no time of day. The business-day routine reads the list again after every change.

#include "shell/cadastros/fmDBSimples.h"

class T_fmDBFeriados : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBFeriados(QWidget *parent = nullptr);

protected:
    void ControlEnter(QWidget *Sender) override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void tbDadosAfterPost(TDataSet *DataSet) override;
    void tbDadosAfterDelete(TDataSet *DataSet) override;

private:
    QWidget *edData;
};
