#pragma once
// "Favorecidos": a customer's consumption statement. Per customer, every debit (products,
// commissions, delivery fees) and credit (discounts, payments, advances) with a running
// balance that starts from the customer's advance balance before the period. The caller sets
// the query (rows ordered by customer, emission date, launch and nature descending), its
// parameters, DataInicial and the criteria line.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/relatorios/RL_G1.h"

class T_fmDIReceitas_RL_Consumo : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIReceitas_RL_Consumo(QObject *parent = nullptr);

    TDateTime DataInicial;

    // The statement of the customer's consumption: six parts joined by UNION, the customer
    // bound as :Cliente and, with Periodo, the emission period as :Inicio and :Fim.
    static QString Consulta(bool Periodo);

    TQRExpr *exData, *exDescricao, *exQde, *exCredito, *exDebito, *exSaldo;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    Currency saldo_, creditos_, debitos_;
    QVariant ultimoLancamento_, ultimoCliente_;
    bool negrito_ = false;
};
