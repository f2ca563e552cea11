#pragma once
// The supplier line dialog ("Fornecedores") of the product register: one supplier of the
// loaded product with its price, bar code and reference, written on OK through the register's
// line query.
//
// The register hands its query over with SetFormDataSet before opening the dialog in a mode;
// the dialog keeps the query's new-line defaults, the supplier entry and the bar code's
// display until it goes.

#include "shell/ds.h"
#include "stock/LinhasDoProduto.h"

class QLabel;

class T_fmCNProdutos_Fornecedores : public T_ds {
    Q_OBJECT
public:
    explicit T_fmCNProdutos_Fornecedores(QWidget *parent = nullptr);
    ~T_fmCNProdutos_Fornecedores() override;

    // The register's query of the product's suppliers ("WHERE Produto = :P"); its handlers and
    // field settings are the dialog's while it lives and given back afterwards.
    void SetFormDataSet(TDataSet *dataSet);

    // A bar code as shown: its digits (at least 13) in groups of 1, 6 and 6 joined by hyphens,
    // a longer code keeping the extra digits in the first group; empty for none.
    static QString CodigoDeBarrasTexto(const QVariant &Codigo);

    TDBEdit *edFornecedor, *edPreco, *edCodigoDeBarras, *edReferencia;
    QLabel *lbFornecedores_Nome;

protected:
    void FormShow() override;

private:
    void tbNewRecord(TDataSet *DataSet);
    void tbBeforePost(TDataSet *DataSet);
    void MostraNome();

    LinhasDoProduto::TGanchos ganchos_;
};
