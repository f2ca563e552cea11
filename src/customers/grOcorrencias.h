#pragma once
// grOcorrencias: the occurrences of customers and suppliers ("Ocorrências"): dated events with
// the employee who handled them, three moments and a stress level. The browser T_grOcorrencias
// filters them by a date kind, a type and an employee; the dialog T_grOcorrencias_DL edits one.
//
// An occurrence with an employee and a start stands on the employees' agenda: the dialog keeps
// its Agendas row (written, moved or removed) in the transaction that saves it; the row goes
// with the occurrence when it is deleted.

#include "shell/dg.h"
#include "shell/gr.h"

#include <memory>

class QComboBox;
class QDateEdit;
class TDBEdit;
namespace DataBase {
class TTransacao;
}

class T_grOcorrencias : public T_gr {
    Q_OBJECT
public:
    explicit T_grOcorrencias(QWidget *parent = nullptr);

    // The date kinds of the filter, in the list's order.
    enum TData { dtTodas, dtInclusao, dtEdicao, dtRequisicao, dtInicio, dtConclusao, dtNaoIniciados, dtNaoConcluidos };
    struct TFiltro {
        int Data = dtInclusao;
        QDate De, Ate;
        int Tipo = 0;
        int Funcionario = 0;
    };
    // The browser's SQL: the filter's conditions and, as a detail list, the master field's
    // (bound as a parameter named after it).
    static QString SQLDasOcorrencias(const TFiltro &Filtro, const QString &MasterField);

    QComboBox *cbData, *cbTipo, *cbFuncionario;
    QDateEdit *edDe, *edAte;
    QPushButton *buBuscar;

    // Fills the filter bar's lists and reads back the remembered filters.
    void CarregaFiltros();
    // Reads the filter bar and reopens the list.
    void Buscar();

protected:
    void FormShow() override;
};

class T_grOcorrencias_DL : public T_dg {
    Q_OBJECT
public:
    explicit T_grOcorrencias_DL(QWidget *parent = nullptr);
    ~T_grOcorrencias_DL() override;

    // A stress level moved to the nearest ten, halves upwards.
    static int StressArredondado(int Stress);

    TQuery *qeDados;
    TDBEdit *edCodigo, *edTipoDeOcorrencia, *edCliente, *edFornecedor, *edUnidade, *edMemorando, *edFuncionario,
        *edRequisicao, *edInicio, *edConclusao, *edStress;

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;

private:
    void aplicaRegras(TField *Field);
    void antesDeGravar(TDataSet *DataSet);
    void depoisDeGravar(TDataSet *DataSet);
    void conclusaoSetText(TField *Sender, const QString &Text);
    std::unique_ptr<DataBase::TTransacao> transacao_;
};
