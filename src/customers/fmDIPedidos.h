#pragma once
// "Pedidos": order rounds by nature and delivery state, each with its dates, value, payee,
// invoice and memo followed by its items; or, grouped, the quantities and values per nature
// and group (branch, history, payee, carrier, product, category or the product's supplier).

#include "core/values/TDateTime.h"
#include "customers/LinhasDoRelatorio.h"
#include "shell/fmDI.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/RL.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace RelatorioDePedidos {

struct TOpcoes {
    bool Entradas = true, Saidas = true, EmAberto = true, Entregues = true;
    int Competencia = 3, Competencia2 = 9;   // 9 none, 1 inclusion, 2 edit, 3 emission, 4 request, 5 delivery
    TDateTime De, Ate, De2, Ate2;
    QVariant Unidade, Historico, PlanoDePagamento, Setor, Grupo, TipoDeCliente;
    qint32 Cliente = 0, Fornecedor = 0;
    int Agrupar = 9;   // 9 detailed; 1 branch, 2 history, 3 payee, 5 carrier, 6 product, 7 category, 8 product's supplier
};
QString Detalhada(const TOpcoes &O, DialogosDeVendas::TCondicoes &C);
QString Agrupada(const TOpcoes &O, DialogosDeVendas::TCondicoes &C);

} // namespace RelatorioDePedidos

// The detailed list: each round followed by its items.
class T_fmDIPedidos_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDIPedidos_RL(QObject *parent = nullptr);
    QVariant Setor;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    LinhasDoRelatorio::TCorpo corpo_;
};

// The summary per nature and group.
class T_fmDIPedidos_RL2 : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDIPedidos_RL2(QObject *parent = nullptr);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    LinhasDoRelatorio::TCorpo corpo_;
};

class T_fmDIPedidos : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIPedidos(QWidget *parent = nullptr);

    QCheckBox *chEntradas, *chSaidas, *chEmAberto, *chEntregues;
    QComboBox *cbCompetencia, *cbCompetencia2, *lcUnidade, *lcHistorico, *lcPlanoDePagamento, *lcSetor, *lcGrupo, *lcTipoDeCliente,
        *cbAgrupar;
    QDateEdit *dpDataInicial, *dpDataFinal, *dpDataInicial2, *dpDataFinal2;
    QTimeEdit *dpHoraInicial, *dpHoraFinal, *dpHoraInicial2, *dpHoraFinal2;
    QLineEdit *edCliente, *edFornecedor;

    RelatorioDePedidos::TOpcoes Opcoes() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
};
