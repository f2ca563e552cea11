#pragma once
// grContratos: the contracts ("Contratos") that bind a customer to a service billed every month
// by the batch generation of receivables. The browser T_grContratos lists them on three pages
// (all, active, inactive) and, embedded in the customer register on the master field
// "Cliente", lists one customer's; the dialog T_grContratos_DL edits one contract.
//
// A contract without a value of its own bills its product's sale price: the dialog and the
// browser show that price as "(Padrão: ...)".

#include "shell/dg.h"
#include "shell/gr.h"

class QComboBox;
class QLabel;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;

namespace Contratos {
// The browser's query: the page's condition (0 all, 1 active, 2 inactive) and, embedded, the
// master field's (bound as a parameter named after it).
QString SQLDosContratos(int Pagina, const QString &MasterField);
// The first free contract code at or above Inicio; Inicio 0 or below starts one above the most
// recently included contract's code.
qint32 ProximoCodigo(qint32 Inicio);
// The text of an empty value: the product's sale price.
QString ValorPadrao(qint32 Produto);
} // namespace Contratos

class T_grContratos : public T_gr {
    Q_OBJECT
public:
    explicit T_grContratos(QWidget *parent = nullptr);

    QWidget *tsAtivos, *tsInativos;

protected:
    void FormShow() override;
    void pcGradeChange() override;

private:
    void monta();
};

class T_grContratos_DL : public T_dg {
    Q_OBJECT
public:
    explicit T_grContratos_DL(QWidget *parent = nullptr);
    ~T_grContratos_DL() override;

    TQuery *qeDados;
    TQuery *qeHistoricos;
    TDBEdit *edCodigo, *edCliente, *edProduto, *edQde, *edValor, *edDesconto, *edInicio, *edTermino, *edPrimeiraConta;
    QLabel *lbClienteNome, *lbProdutoDescricao;
    TDBLookupComboBox *lcHistorico;
    TDBCheckBox *ckAtivo;
    TDBLookupComboBox *cbDiaDoVencimento;
    TDBMemo *meObservacoes;

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;

private:
    void aplicaRegras(TField *Field);
    void antesDeGravar(TDataSet *DataSet);
    void codigoSetText(TField *Sender, const QString &Text);
    bool aplicando_ = false;
};
