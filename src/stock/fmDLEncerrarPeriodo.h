#pragma once
// The period closing dialog ("Encerrar Período"): one month or a range of months, all products
// or one. From the menu every choice is free; called for a month the stock view needs, it
// proposes that month (from January 2001 when no month was ever closed) with the choices fixed.

#include "core/values/TDateTime.h"
#include "shell/fmDT.h"

class QDateEdit;
class QRadioButton;
class TDBEdit;

class T_fmDLEncerrarPeriodo : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDLEncerrarPeriodo(QWidget *parent = nullptr);

    TDateTime Data;            // the month asked for; 0 from the menu
    TDateTime UltimoMes;
    QRadioButton *rbUmPeriodo, *rbVariosPeriodos;
    QDateEdit *dpPeriodo, *dpPeriodoInicial, *dpPeriodoFinal;
    TDBEdit *edProduto, *edProdutos_Descricao;
    int Resultado = 0;         // months closed by the last run; -1 cancelled

    // Shows the dialog for a month; true when the operator confirmed.
    static bool EncerrarPeriodo(TDateTime Mes);

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    void habilita();
};
