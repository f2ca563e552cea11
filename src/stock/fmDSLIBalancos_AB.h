#pragma once
// The opening of a stock count: asked by the count window when no count is open. The branch,
// the sector, the adjustment date (the book stock is taken at that instant), the price basis of
// the sheets and whether every product of the sector is counted. Confirming opens the count and
// prints its voucher on the cash printer.

#include "shell/fmDT.h"

class QComboBox;
class QRadioButton;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

class T_fmDSLIBalancos_AB : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDSLIBalancos_AB(QWidget *parent = nullptr);

    TQuery *qeUnidades, *qeSetores;
    TDBLookupComboBox *lcUnidade, *lcSetor;
    TDBEdit *edDataDeEncerramento;
    QComboBox *cbPreco;
    QRadioButton *rbTodos, *rbAlguns;
    qint32 Balanco = 0;   // the count opened

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosAfterInsert(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
};

namespace fmDSLIBalancos_AB {

// Shows the opening dialog; true when a count was opened.
bool InicieUmBalanco();

} // namespace fmDSLIBalancos_AB
