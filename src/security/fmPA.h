#pragma once
// fmPA: the installation's default financial terms, the one row of Parâmetros that the data
// module keeps open for the program's life: discount for early payment and up to how many
// days, fine for late payment and after how many days, interest and the indirect cost added
// to cost prices. The dialog edits that open row; OK writes it, Cancel drops the edit, and on
// hiding the row is read again, so the program goes on with the row as stored.
//
// T_fmPAVendas ties each number of days to its percentage; T_fmPARestaurante is the same
// dialog for the restaurant edition.

#include "shell/fmDS.h"

class TDBEdit;

class T_fmPA : public T_fmDS {
    Q_OBJECT
public:
    // Parametros: the open Parâmetros row to edit (none: the data module's, or without a data
    // module a copy of the dialog's own).
    explicit T_fmPA(QWidget *parent = nullptr, TDataSet *Parametros = nullptr);

    TDBEdit *edPercentualDeDesconto, *edDiasParaDesconto, *edPercentualDeMulta, *edDiasParaMulta,
        *edPercentualDeJuros, *edPercentualDeCustoIndireto;

protected:
    void FormShow() override;
    void FormHide() override;
};

class T_fmPAVendas : public T_fmPA {
    Q_OBJECT
public:
    explicit T_fmPAVendas(QWidget *parent = nullptr, TDataSet *Parametros = nullptr);

protected:
    void FormShow() override;

private:
    void dsDadosDataChange(TField *Field);
};

class T_fmPARestaurante : public T_fmPAVendas {
    Q_OBJECT
public:
    explicit T_fmPARestaurante(QWidget *parent = nullptr, TDataSet *Parametros = nullptr);
};
