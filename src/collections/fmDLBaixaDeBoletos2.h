#pragma once
// "Baixa de contas": one account settled at the counter from a typed or scanned code (see
// UNBaixaDeBoletos). Two steps on the one parameter row: OK on the code finds and checks the
// account and opens the payment rows; OK on the payment writes it, authenticates it and goes
// back to an empty code. Cancel on the payment goes back to the code.

#include "collections/UNBaixaDeBoletos.h"
#include "shell/dt.h"

#include <QtCore/QHash>
#include <array>

class QPushButton;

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
    std::array<TDBEdit *, 4> edPlanoDePagamento;
    std::array<TDBLookupComboBox *, 4> lcPlanoDePagamento;
    std::array<TDBEdit *, 4> edValorPago;
    std::array<QPushButton *, 4> buValorPago;
    T_UNPagamento *Pagamento;

    bool PassoDoPagamento() const { return pagamento_; }
    // The accounts written by the last settlement.
    QList<qint32> Gravadas;
    // Each nature's default plan, read from the shared settings once per run (by nature).
    static inline QHash<int, qint16> PlanosPadrao;
    static qint16 PlanoPadrao(int Natureza);

protected:
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void buCancelarClick() override;

private:
    void Passo(bool Pagamento);
    void Totais();
    void Habilita();
    // Whether a control of the record is open now (1) or closed (0); -1 for the others.
    int Regra(QWidget *Controle) const;
    // The defaults of the payment row being entered: the nature's plan, the amount left.
    void Entra(QWidget *Foco);
    void DefineLinha(int n, bool Detalhar = false);
    void Baixa();
    void Cores(QWidget *Foco);
    bool pagamento_ = false;
    bool ajustando_ = false;
    bool direitoAcrescimos_ = false, direitoDescontos_ = false;
    UNBaixaDeBoletos::TBaixa baixa_;
    TQuery *qePlanos_;
};
