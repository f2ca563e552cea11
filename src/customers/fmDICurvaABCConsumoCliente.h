#pragma once
// "Curva ABC de Consumo por Cliente": what each customer (or one) consumed in a period, per
// customer with e-mail and phones and per day of emission, the products with quantity and
// value, with totals per day and per customer.

#include "core/values/TDateTime.h"
#include "shell/fmNI.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/RL.h"

class QDateEdit;
class QLineEdit;

namespace ConsumoPorCliente {
// The statement; the period bound as :Inicio and :Fim, the customer, when given, as :Cliente.
QString Consulta(bool UmCliente);
}

class T_fmDICurvaABCConsumoCliente_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDICurvaABCConsumoCliente_RL(QObject *parent = nullptr);

    TQRBand *QRGrupo, *QRGrupoRodape, *QRGrData, *QRGrDataRodape;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TSomas {
        double Qde = 0, Vendido = 0;
        int N = 0;
    } cliente_, dia_;
};

class T_fmDICurvaABCConsumoCliente : public T_fmNI {
    Q_OBJECT
public:
    explicit T_fmDICurvaABCConsumoCliente(QWidget *parent = nullptr);

    QDateEdit *dpDataInicial, *dpDataFinal;
    QLineEdit *edCliente, *edCliente_Nome;

protected:
    void FormCreate() override;
    void buOKClick() override;
};
