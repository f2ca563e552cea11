#pragma once
// "Ocorrências": the printed list of occurrences chosen by up to two date filters, branch,
// type, party, customer group and type, employee, party kind and position, optionally
// grouped, with counts per group and in total.

#include "core/values/TDateTime.h"
#include "shell/di.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/RL_G1.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace RelatorioDeOcorrencias {

struct TOpcoes {
    int Competencia = 3, Competencia2 = 0;   // 0 none, 1 inclusion, 2 edit, 3 request, 4 start, 5 conclusion
    TDateTime De, Ate, De2, Ate2;
    int Agrupar = 0;   // 0 none, 1 user, 2 branch, 3 type, 4 party, 6 start, 7 conclusion
    QVariant Unidade, TipoDeOcorrencia, Grupo, TipoDeCliente;
    qint32 Cliente = 0, Fornecedor = 0, Funcionario = 0;
    bool Clientes = true, Fornecedores = true, Pendentes = true, Concluidos = true;
};
// The statement, every value bound through Condicoes.
QString Consulta(const TOpcoes &O, DialogosDeVendas::TCondicoes &Condicoes);

} // namespace RelatorioDeOcorrencias

class T_fmDIOcorrencias_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIOcorrencias_RL(QObject *parent = nullptr);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    int grupo_ = 0, total_ = 0;
};

class T_fmDIOcorrencias : public T_di {
    Q_OBJECT
public:
    explicit T_fmDIOcorrencias(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *cbCompetencia2, *cbAgrupar, *lcUnidade, *lcTipoDeOcorrencia, *lcGrupo, *lcTipoDeCliente;
    QDateEdit *dpDataInicial, *dpDataFinal, *dpDataInicial2, *dpDataFinal2;
    QTimeEdit *dpHoraInicial, *dpHoraFinal, *dpHoraInicial2, *dpHoraFinal2;
    QLineEdit *edCliente, *edFornecedor, *edFuncionario;
    QCheckBox *chClientes, *chFornecedores, *chPendentes, *chConcluidos;

    RelatorioDeOcorrencias::TOpcoes Opcoes() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
};
