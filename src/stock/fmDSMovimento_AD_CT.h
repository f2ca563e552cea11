#pragma once
// Supplier quotations: one pending document per branch. Its first order lists the products to
// quote; every further order is one supplier's quote of them, and saving it records that
// supplier's prices. The stock window closes the quotation.

#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento_AD.h"

class TDBLookupComboBox;
class TQuery;

class T_fmDSMovimento_AD_CT : public T_fmDSMovimento_AD {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_CT(QWidget *parent = nullptr);

    TDBEdit *edFornecedor, *edFornecedorNome;

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void Carrega() override;
    void Grava() override;
    void DepoisDeGravar() override;
    void HabilitaColunas() override;
    void ProdutoSetText(int n, TField *Sender, const QString &Text) override;

private:
    void habilita();
    QString fornecedor() const;   // the quoting supplier; empty for none or "0"
    MovimentoDeEstoque::TDocumento carregado_;
    MovimentoDeEstoque::TDocumento gravado_;
    bool habilitando_ = false;
};
