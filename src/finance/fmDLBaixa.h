#pragma once
// fmDLBaixa: the block settlement of receivables paid by cheque or card ("Baixa Rápida").
// A card administrator credits one amount for many sales, a bank clears many cheques at once:
// the dialog lists the open receivables of the species, the operator ticks those credited and
// settles them all into one bank account. The card variant books the administrator's fee (the
// ticked total less the amount credited) as a paid expense in the same transaction.
//
// Each ticked account is settled by its own guarded update: one settled or removed meanwhile by
// another station undoes the whole batch, names the account, and the list is searched again.

#include "shell/fmDT.h"

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTimeEdit;
class TDBEdit;
class TDBLookupComboBox;
class TDBNumericEdit;
class TQuery;

namespace BaixaEmBloco {

// Payment species of the two variants.
inline constexpr int kCheque = 2;
inline constexpr int kCartao = 3;

struct TFiltro {
    int Especie = kCheque;
    int Competencia = 4;    // 9 any date, 1 inclusion, 2 edit, 3 emission, 4 due, 5 received
    TDateTime De, Ate;
    qint16 Unidade = 0;
    qint32 Criterio = 0;    // bank (cheques) or card payment form (cards)
};

// The search: the open receivables of the species' payment forms.
QString SQLDaBusca(const TFiltro &Filtro);

struct TBaixa {
    int Especie = kCheque;
    QList<qint32> Contas;
    TDateTime DataDePagamento;
    qint16 ContaCorrente = 0;
    qint16 Unidade = 0;
    // Cards: the ticked total, the amount credited, and the fee's history and supplier.
    Currency Total, ValorCreditado;
    QString Historico, Fornecedor;
};

// The fee of a card batch and its share of the total in percent (a total of 0 counts as 1).
Currency Taxa(Currency Total, Currency Creditado);
double TaxaPercentual(Currency Total, Currency Creditado);
// "2,5000%".
QString TextoDaTaxa(double Percentual);

// Refuses a user who may not settle receivables here (nor, when a fee is booked, payables).
void VerificaDireito(bool ComTaxa);
// The checks of OK before anything is written.
void Verifica(const TBaixa &B);
// Settles the batch in one transaction; answers the fee's launch (0 when none).
qint32 Baixa(const TBaixa &B);

} // namespace BaixaEmBloco

class T_fmDLBaixa : public T_fmDT {
    Q_OBJECT
public:
    ~T_fmDLBaixa() override;

    TDBLookupComboBox *lcCompetencia, *lcUnidade, *lcCriterio, *lcContaCorrente;
    QDateEdit *edDe, *edAte;
    QTimeEdit *edHoraDe, *edHoraAte;
    QPushButton *buBuscar, *buMarcar, *buDesmarcar;
    QListWidget *lbContas;
    QLabel *lbSelecionado;
    TDBEdit *edDataDePagamento;

    // The variant's description of the current row of the search.
    virtual QString InfoDaConta(TDataSet *Linha) const = 0;
    // Runs the search; Marcar ticks every row found.
    void Buscar(bool Marcar);
    QList<qint32> Marcadas() const;

protected:
    T_fmDLBaixa(int Especie, QWidget *parent);
    TField *Campo(const char *Nome, TFieldType Tipo, int Tamanho = 0);
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;
    virtual void Criterio_Restaura(qint32 Criterio) {}
    virtual void Variante_Prepara(BaixaEmBloco::TBaixa &B) {}
    virtual void Variante_Lembra(qint32 Criterio) {}
    virtual void Totais();
    virtual void regras();

    int especie_;
    TQuery *qeContas, *qeCriterios, *qeUnidades, *qeContasCorrentes;
    bool aplicando_ = false;
    bool baixou_ = false;
};

class T_fmDLBaixaCH : public T_fmDLBaixa {
    Q_OBJECT
public:
    explicit T_fmDLBaixaCH(QWidget *parent = nullptr);
    QString InfoDaConta(TDataSet *Linha) const override;
};

class T_fmDLBaixaCC : public T_fmDLBaixa {
    Q_OBJECT
public:
    explicit T_fmDLBaixaCC(QWidget *parent = nullptr);
    QString InfoDaConta(TDataSet *Linha) const override;

    TDBNumericEdit *edValorCreditado, *edTaxaDeServico;
    TDBEdit *edTaxaDeServicoP, *edFornecedor, *edFornecedorNome;
    TDBLookupComboBox *lcHistorico;

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void Criterio_Restaura(qint32 Criterio) override;
    void Variante_Prepara(BaixaEmBloco::TBaixa &B) override;
    void Variante_Lembra(qint32 Criterio) override;

private:
    TQuery *qeHistoricos;
};
