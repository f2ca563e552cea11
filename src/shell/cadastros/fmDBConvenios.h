#pragma once
// fmDBConvenios: the agreements with partner companies. The address hangs on the postal
// code: typing one fills the address from the postal-code register, an address needs one,
// and a new postal code joins that register once the agreement is saved.

#include "shell/cadastros/fmDBSimples.h"

class TDBEdit;
class TDBComboBox;

class T_fmDBConvenios : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBConvenios(QWidget *parent = nullptr);

    // The address fields the postal code fills, in the order of the postal-code routines.
    static const QString CamposDoEndereco;

    TDBEdit *edCEP;
    TDBComboBox *cbUF;

protected:
    void FormCreate() override;
    void dsDadosDataChange(TField *Field) override;
    void tbDadosAfterPost(TDataSet *DataSet) override;

private:
    void atualizaEndereco();
};
