#pragma once
// "Faturamento dos Caixas": one line per day of a period with what the cash registers took
// in: the receivables of the day's sales in up to six columns of payment species, the charges
// and delivery fees, the vouchers, the total received, the amounts paid with three payment
// plans, the launches and the people; then the totals and the averages over the days with
// receipts. Days can be restricted to chosen weekdays and months.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "customers/LinhasDoRelatorio.h"
#include "shell/fmDI.h"
#include "shell/relatorios/RL.h"

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;

namespace Faturamento {

struct TOpcoes {
    int Competencia = 1;   // 1 cash (emission date), 2 the day the cash session opened
    TDateTime Inicio, Fim;
    QVariant Unidade, Computador, ContaCorrente;
    std::array<int, 6> Especies{1, 2, 3, 4, 7, 0};
    std::array<int, 3> Planos{};
    std::array<bool, 7> Dias{true, true, true, true, true, true, true};   // Sunday first
    std::array<bool, 12> Meses{true, true, true, true, true, true, true, true, true, true, true, true};
};

// The column of a species among the six (0-based): the first column with it, else the sixth.
int ColunaDaEspecie(const std::array<int, 6> &Especies, int Especie);

} // namespace Faturamento

class T_fmDIFaturamento_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDIFaturamento_RL(QObject *parent = nullptr);

    Faturamento::TOpcoes Opcoes;
    std::array<QString, 3> NomesDosPlanos;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    LinhasDoRelatorio::TCorpo corpo_;
};

class T_fmDIFaturamento : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIFaturamento(QWidget *parent = nullptr);

    QComboBox *lcUnidade, *lcComputador, *lcContaCorrente, *cbDataInicial;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    std::array<QComboBox *, 6> lcES;
    std::array<QComboBox *, 3> lcPP;
    // Monday to Sunday, January to December.
    std::array<QCheckBox *, 7> cbDias;
    std::array<QCheckBox *, 12> cbMeses;
    QCheckBox *chSTodos, *chMTodos;

    Faturamento::TOpcoes Opcoes() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void todos(QCheckBox *Todos, const QList<QCheckBox *> &Caixas);
    bool guarda_ = false;
};
