#pragma once
// "Baixa de contas": one account settled at the counter from a typed or scanned code (see
// UNBaixaDeBoletos). Two steps on the one parameter row: OK on the code finds and checks the
// account and opens the payment rows; OK on the payment writes it, authenticates it and goes
// back to an empty code. Cancel on the payment goes back to the code.

#include "collections/UNBaixaDeBoletos.h"
#include "shell/dt.h"

#include <array>

class T_UNPagamento;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

class T_fmDLBaixaDeBoletos2 : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLBaixaDeBoletos2(QWidget *parent = nullptr);
    ~T_fmDLBaixaDeBoletos2() override;

    std::array<TDBEdit *, 5> edCampo;
    TDBEdit *edSacado, *edVencimento, *edValorDoDocumento, *edAcrescimos, *edDescontos, *edValorTotal, *edMemorando,
        *edTotalPago, *edTroco;
    std::array<TDBLookupComboBox *, 4> lcPlanoDePagamento;
    std::array<TDBEdit *, 4> edValorPago;
    T_UNPagamento *Pagamento;

    bool PassoDoPagamento() const { return pagamento_; }
    // The accounts written by the last settlement.
    QList<qint32> Gravadas;

protected:
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void buCancelarClick() override;

private:
    void Passo(bool Pagamento);
    void Totais();
    void DefineLinha(int n);
    void Baixa();
    void Cores(QWidget *Foco);
    bool pagamento_ = false;
    bool ajustando_ = false;
    UNBaixaDeBoletos::TBaixa baixa_;
    TQuery *qePlanos_;
};
