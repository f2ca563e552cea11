#pragma once
// The "Memória Fiscal" dialog: the period of a reading of the fiscal printer's memory.

#include "core/values/TDateTime.h"
#include "shell/dt.h"

class TDBDateEdit;

class T_ImpressoraDoCaixa_IFDT : public T_dt {
    Q_OBJECT
public:
    explicit T_ImpressoraDoCaixa_IFDT(QWidget *parent = nullptr);

    TDBDateEdit *dpDataInicial;
    TDBDateEdit *dpDataFinal;

    // The period confirmed by OK.
    TDateTime DataInicial;
    TDateTime DataFinal;

protected:
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
};

namespace ImpressoraDoCaixa_IFDT {
// Shows the dialog: the first day of this month up to today unless changed; false when
// cancelled.
bool PedeDatas(TDateTime &DataInicial, TDateTime &DataFinal);
} // namespace ImpressoraDoCaixa_IFDT
