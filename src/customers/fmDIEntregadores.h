#pragma once
// "Taxas de Entrega": per delivery man and day, the delivery and pre-order launches he
// carried, the value sold in them and the delivery fees charged, with totals per delivery man
// and overall. The fee is the launch's delivery-fee value or, where the site sells the fee as
// a service, the price of its lines of product kind 'G'.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/fmDI.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/RL_G1.h"

class QComboBox;
class QDateEdit;
class QTimeEdit;

namespace Entregadores {

struct TOpcoes {
    int Competencia = 1;   // 1 emission, 9 every date
    TDateTime Inicio, Fim;
    QVariant Vendedor, Unidade, PlanoDePagamento, TaxaDeEntrega;
    QString Historico;
    bool FreteEServico = false;
};
// The statement, its values in Condicoes. Each launch counts once, however many sellers its
// rounds had.
QString Consulta(const TOpcoes &O, DialogosDeVendas::TCondicoes &Condicoes);

} // namespace Entregadores

class T_fmDIEntregadores_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIEntregadores_RL(QObject *parent = nullptr);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TSomas {
        int Dias = 0;
        double Qde = 0;
        Currency Venda, Taxa;
    } grupo_, geral_;
    bool primeiraDoGrupo_ = true;
};

class T_fmDIEntregadores : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIEntregadores(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *lcVendedor, *lcUnidade, *lcHistorico, *lcPlanoDePagamento, *lcTaxaDeEntrega;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;

    Entregadores::TOpcoes Opcoes() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
};
