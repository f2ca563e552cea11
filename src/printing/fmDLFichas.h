#pragma once
// fmDLFichas: the technician's visit slip ("FICHA DE VISITA"): who asked, what was done, by
// whom, when and for how much, with a line for the supervisor's signature. Confirming prints
// two copies on a text printer; nothing is stored in the database. The printer, the customer
// company and the supervisor are remembered for the next slip.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/dt.h"

#include <functional>

class QPushButton;
class TDBComboBox;
class TDBEdit;
class TDBMemo;
class TTextPrinter;

namespace fmDLFichas {

// What one slip prints.
struct TFicha {
    QString Produto;       // the program's title
    int Conexao = 0;       // this run's Conexões row
    QString Usuario;       // the logged-in user's name
    QString Empresa;
    QString Requisicao;
    QString Solucao;
    QString Tecnico;
    TDateTime Inicio;
    TDateTime Termino;
    Currency Valor;        // 0: not charged, no value line
    QString Supervisor;
};

// Prints the slip on the printer and ends the document with two copies, eject and bell.
void Imprime(TTextPrinter &Impressora, const TFicha &Ficha);

// The time of the first connection today of the user (Conexões), 0 when there is none or the
// database cannot tell.
TDateTime PrimeiraConexaoDeHoje(const QString &Usuario);

// The clock of the slip's date and of Término (the system clock unless replaced; an empty
// function restores it).
void SetRelogio(std::function<TDateTime()> Relogio);

} // namespace fmDLFichas

class T_fmDLFichas : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLFichas(QWidget *parent = nullptr);

    TDBEdit *edImpressora;
    QPushButton *buImpressora;
    TDBEdit *edEmpresa;
    TDBEdit *edRequisicao;
    TDBEdit *edInicio;
    TDBEdit *edTermino;
    TDBComboBox *cbTecnico;
    TDBMemo *meSolucao;
    TDBEdit *edSupervisor;
    TDBEdit *edValor;

protected:
    void FormCreate() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void buImpressoraClick();
};
