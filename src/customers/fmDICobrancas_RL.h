#pragma once
// "Clientes Devedores": open receivables already due, grouped by a grouping value and by
// customer, with the delay in days and the cheque, card or bank-slip detail of each account.
// The caller sets the query (rows ordered by group and customer name), its parameters and the
// criteria line, and may switch the group footer and the summary off.

#include "core/values/Currency.h"
#include "shell/relatorios/RL_G1.h"

class T_fmDICobrancas_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDICobrancas_RL(QObject *parent = nullptr);

    // The customer's group inside the grouping value.
    TQRBand *qrgrCliente;
    TQRBand *qrbnClienteRodape;

    // Whole days between the due date and today when the due date is before today; 0 otherwise.
    static int Atraso(TDateTime Vencimento, TDateTime Hoje);
    // The first column of the current row.
    QString TextoDaConta() const;

private:
    struct TSomas {
        Currency Valor, Acrescimos;
        int N = 0;
    };
    void rodape(TQRBand *Banda, const QString &Rotulo, TSomas *Somas);
    TSomas grupo_, cliente_, geral_;
};
