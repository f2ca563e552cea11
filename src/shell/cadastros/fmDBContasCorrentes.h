#pragma once
// fmDBContasCorrentes: the register of current accounts, the cash boxes and bank accounts
// where money is settled. Only a bank account keeps bank data (bank, branch, account number,
// check digits, manager, telephones). Every station reads the accounts through the cached
// look-up (104), which is emptied everywhere after a post.

#include "shell/cadastros/fmDBSimples.h"

class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

class T_fmDBContasCorrentes : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBContasCorrentes(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao, *edSigla, *edBanco, *edAgencia, *edDVAgencia, *edConta, *edDVConta, *edGerente,
        *edTelefones;
    TDBLookupComboBox *cbTipo, *cbBanco, *cbProprietario;
    TDBCheckBox *ckAtivo;

protected:
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void dsDadosDataChange(TField *Field) override;
};
