#pragma once
// "Comissões Distribuídas": per seller, what was sold and the commission earned, split into
// the shares of the waiter, the pantry, the kitchen and the cash-shortage fund by the seller's
// parts; a summary with one line per seller for the period and a detail per seller and day,
// each with the attendances, the people served, the averages and the items.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "customers/LinhasDoRelatorio.h"
#include "shell/di.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/RL.h"

#include <array>

class QComboBox;
class QDateEdit;
class QTimeEdit;

namespace Comissoes {

struct TOpcoes {
    int Competencia = 1;   // 0 every date, 1 emission
    TDateTime Inicio, Fim;
    QVariant Vendedor, Unidade, Categoria, PlanoDePagamento;
};
// Rows per seller and day with the seller's name, rate and parts; values in Condicoes.
QString Consulta(const TOpcoes &O, DialogosDeVendas::TCondicoes &Condicoes);
// The four printed shares and the fifth of a commission: parts 2 to 5 are Total x part / rate
// cut to cents (a rate of 0 counts as 1), the first takes the rest.
std::array<Currency, 5> Partes(Currency Total, double Comissao, const std::array<double, 5> &Partes);

} // namespace Comissoes

class T_fmDIComissoes_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDIComissoes_RL(QObject *parent = nullptr);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    LinhasDoRelatorio::TCorpo corpo_;
};

class T_fmDIComissoes : public T_di {
    Q_OBJECT
public:
    explicit T_fmDIComissoes(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *lcVendedor, *lcUnidade, *lcCategoria, *lcPlanoDePagamento;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;

    Comissoes::TOpcoes Opcoes() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
};
