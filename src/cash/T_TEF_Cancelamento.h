#pragma once
// The manual cancellation of a card transaction: the operator names the administrator, the
// transaction's NSU and its value; the TEF operations look the transaction up in the log and
// cancel it.

#include "core/values/Currency.h"
#include "shell/dt.h"

class TDBComboBox;
class TDBEdit;

class T_TEF_Cancelamento : public T_dt {
    Q_OBJECT
public:
    explicit T_TEF_Cancelamento(QWidget *parent = nullptr);

    TDBComboBox *cbAdministradora;
    TDBEdit *edNSU;
    TDBEdit *edValor;

    // Kept by OK.
    qint16 Administradora = 0;
    double NSU = 0;
    Currency Valor;

    // The administrator codes in the order of the list, with their names.
    static QList<QPair<int, QString>> Administradoras();

protected:
    void tbParametrosBeforePost(TDataSet *DataSet) override;
};

namespace TEF {
// Shows the dialog; false when the operator gave up.
bool PerguntaCancelamento(int &Administradora, double &NSU, Currency &Valor);
} // namespace TEF
