#pragma once
// Manufacturing and processing: products turned into other products inside one branch and
// sector. One document with two orders: order 1 the lines of set 1 (the products made, or the
// product processed) and order 2 those of set 2 (the components used, or the products
// obtained). Manufacturing fills set 2 from the recipes of set 1 as it is typed; processing
// shares the processed product's cost among the products obtained by their weight.

#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento_AD.h"

#include <optional>

class T_fmDSMovimento_AD_TN : public T_fmDSMovimento_AD {
    Q_OBJECT
public:
    T_fmDSMovimento_AD_TN(QWidget *parent, quint8 Modulo);

    // Line set 2 with its grid.
    TMemTable *tbProdutos2 = nullptr;
    TDataSource *dsPedidos_Produtos2 = nullptr;
    TDBCtrlGrid2 *cgProdutos2 = nullptr;
    TDBEdit *edItem2 = nullptr, *edProduto2 = nullptr, *edProdutoDescricao2 = nullptr, *edUN2 = nullptr;
    TDBNumericEdit *edEstoque2 = nullptr, *edQDE2 = nullptr, *edPreco2 = nullptr, *edPrecoTotal2 = nullptr;

    // The signs of the orders of set 1 and set 2.
    qint16 Sinal(int n) const;
    // Applies the stock-taking recipe of Produto with a change of x units to line set 2.
    void AplicaReceita(qint32 Produto, double x);
    // Shares the processed product's cost among the products obtained (processing only).
    void RateiaCusto();

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void Carrega() override;
    void Grava() override;
    void DepoisDeGravar() override;
    void ProdutoSetText(int n, TField *Sender, const QString &Text) override;
    void ProdutosBeforePost(int n) override;
    void HabilitaColunas() override;
    void Habilita() override;

private:
    struct TLinhaAntiga {
        qint32 Produto = 0;
        double Qde = 0;   // in stock units (the quantity over its factor)
    };
    std::optional<TLinhaAntiga> antiga_;   // the line of set 1 as it was before its edit
    bool habilitando_ = false;
    bool aplicando_ = false;
    MovimentoDeEstoque::TDocumentoDePedidos carregado_;

    void criaLinhas2();
    // The lines of a set that hold a product, as row numbers.
    QList<int> linhas(TMemTable *t) const;
    QVariant valor(TMemTable *t, int r, const QString &Campo) const;
    void descartaLinhaEmBranco(TMemTable *t);
};

class T_fmDSMovimento_AD_TN_FB : public T_fmDSMovimento_AD_TN {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_TN_FB(QWidget *parent = nullptr);
};

class T_fmDSMovimento_AD_TN_BN : public T_fmDSMovimento_AD_TN {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_TN_BN(QWidget *parent = nullptr);
};
