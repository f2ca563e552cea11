#pragma once
// fmDBCheckIns: the register of check-in types, the kinds of entrance the check-in at the door
// offers: what a customer entering with one pays as entry ticket (a product and its price), the
// minimum consumption and the consumption limit of his tab, which sex it is meant for, and
// which user groups may apply it without an authorisation. Types apply to consumption cards.
// Every station reads them through the cached look-up (130), emptied here and on the running
// stations after each save; the check-in dialog reads them afresh at each opening.

#include "shell/cadastros/fmDBSimples.h"

class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

class T_fmDBCheckIns : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBCheckIns(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao, *edIngresso, *edIngresso_Descricao, *edIngresso_Preco, *edConsumacao, *edCredito;
    TDBLookupComboBox *cbTipo, *cbSexo;
    TDBCheckBox *ckAtivo;

protected:
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void dsDadosDataChange(TField *Field) override;
};
