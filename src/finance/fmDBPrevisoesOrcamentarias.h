#pragma once
// The budget: "Previsões orçamentárias", one row per year and analytic history with twelve
// planned monthly amounts and, beside each month, what was actually paid; and the
// "Planilha Orçamentária" dialog, which compares planned and realised amounts over a range of
// months in a spreadsheet.

#include "core/values/Currency.h"
#include "finance/PlanilhaOrcamentaria.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/fmDT.h"

#include <QtCore/QList>
#include <QtCore/QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TQuery;
class TTable;

namespace fmDBPrevisoesOrcamentarias {
// The amounts paid per month (index 0 January) of exactly one history in one year, by the
// date basis (1 emission, 2 due date, 3 payment; anything else: nothing); null where a month
// has none.
QList<QVariant> Realizado(int Exercicio, const QString &Historico, int Competencia);
} // namespace fmDBPrevisoesOrcamentarias

class T_fmDBPrevisoesOrcamentarias : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBPrevisoesOrcamentarias(QWidget *parent = nullptr);

    TDBEdit *edExercicio;
    TDBLookupComboBox *lcHistorico;
    QList<TDBEdit *> edMeses;      // ed01 .. ed12
    QList<QLineEdit *> edRealizados;   // edR01 .. edR12
    QComboBox *cbCompetencia;
    QPushButton *buVerRealizado;

    void buVerRealizadoClick();

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent *event) override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;

private:
    void limpaRealizados();
    void habilita();
    TQuery *qeHistoricos;
    bool copiando_ = false;
};

class T_fmDLPlanilhaOrcamentaria : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDLPlanilhaOrcamentaria(QWidget *parent = nullptr);
    ~T_fmDLPlanilhaOrcamentaria() override;

    TDBLookupComboBox *lcUnidade;
    QComboBox *cbCompetencia, *cbMesInicial, *cbMesFinal;
    QSpinBox *spExercicioInicial, *spExercicioFinal;
    QCheckBox *chDistinguirUnidades, *chTransferencias;
    // The temporary table the last run filled.
    TTable *tbPlanilha;
    // The spreadsheet the last run wrote.
    QString Arquivo;

    PlanilhaOrcamentaria::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    TQuery *qeUnidades;
};
