#pragma once
// The instalment dialog ("Contas parceladas"): a new payable or receivable split into
// instalments from a total, a number of instalments, an initial due date and either a number
// of days between them or one a month. The instalments are shown on "Visualizar" for review
// and editing and then written under one launch ("Mesma competência") or one launch per
// instalment a month apart, optionally already paid, in one transaction; the receivables
// billed by bank slip may have their slips printed afterwards.

#include "core/values/Currency.h"
#include "finance/dlContas.h"

#include <QtCore/QList>

class QCheckBox;
class TDBCheckBox;
class TDBGrid;

namespace dlContas3 {

// The shares of Total in N instalments: the quotient rounded to the ten-thousandth, cut to
// the currency's decimals and at least 0.01; the first share also takes the remainder when it
// is 0.01 or more. Empty for N 0 or less.
QList<Currency> Valores(Currency Total, int N);
// The N due dates from Inicial: one calendar month apart (the same day, cut to the end of a
// shorter month, each step from the previous date) when Mensal, else Dias days apart.
QList<TDateTime> Vencimentos(TDateTime Inicial, int N, bool Mensal, int Dias);
// Installs the dialog's window class.
void Registra();

} // namespace dlContas3

class T_dlContas3 : public T_dlContas {
    Q_OBJECT
public:
    explicit T_dlContas3(QWidget *parent = nullptr);
    ~T_dlContas3() override;

    QWidget *tsVisualizar;
    TDBEdit *edNumeroDeParcelas, *edDias;
    TDBCheckBox *chMensal, *chMesmaCompetencia, *chLancaPaga;
    TDBGrid *grParcelas;
    TMemTable *adParcelas;

    // Generates the instalments from the row (after checking its required fields).
    void GeraParcelas();

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;
    void buOKClick() override;
    void Regras(TField *Campo) override;
    void Mudou(TField *Campo) override;

private:
    void paginaMudou(int Indice);
    void guardaOpcoes();
    int paginaAnterior_ = 0;
    bool trocandoPagina_ = false;
    QList<qint32> boletos_;
};
