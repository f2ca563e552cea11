#pragma once
// "Editar": one account of the settlement list with its launch, read-only, and its additions
// and discounts to change for this settlement only.

#include "shell/dt.h"

namespace fmDLEdicaoDeContas_BX {
struct TConta;
}
class QLabel;
class TDBEdit;

class T_fmDLEdicaoDeContas_BX_ED : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLEdicaoDeContas_BX_ED(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDataDeVencimento, *edValorDaConta, *edAcrescimos, *edDescontos, *edValorTotal;
    QLabel *lbLancamento;

    // Shows the account; on OK its charges take the values typed. True when confirmed.
    static bool Edita(fmDLEdicaoDeContas_BX::TConta &Conta);

protected:
    void FormShow() override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    fmDLEdicaoDeContas_BX::TConta *conta_ = nullptr;
};
