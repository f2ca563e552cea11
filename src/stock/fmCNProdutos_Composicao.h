#pragma once
// The recipe line dialog ("Ingredientes") of the product register: one line of the loaded
// product's composition, written on OK through the register's line query.
//
// The register hands its query over with SetFormDataSet before opening the dialog in a mode;
// the dialog then keeps the query's new-line defaults, the related-product rules and the
// check that refuses a component whose recipe leads back to the product, until it goes.

#include "shell/ds.h"
#include "stock/LinhasDoProduto.h"

#include <QtCore/QList>
#include <QtCore/QPair>

class QCheckBox;
class QLabel;
class TDBCheckBox;

class T_fmCNProdutos_Composicao : public T_ds {
    Q_OBJECT
public:
    explicit T_fmCNProdutos_Composicao(QWidget *parent = nullptr);
    ~T_fmCNProdutos_Composicao() override;

    // The register's query of the product's lines ("WHERE Produto = :P"); its handlers and
    // field settings are the dialog's while it lives and given back afterwards.
    void SetFormDataSet(TDataSet *dataSet);

    // The service kinds a related product applies to, by the base codes of the kinds.
    static constexpr int atBalcao = 1, atMesas = 2, atApartamentos = 4, atCartoes = 32, atDelivery = 64,
                         atEncomendas = 128, atTodos = 255;
    // AtendimentosRelacionados as a line is saved: 0 for a product that is not related, 255
    // with "(Todos)" whatever the kinds show, otherwise the sum of the kinds ticked.
    static int AtendimentosRelacionados(bool Relacionado, bool Todos, int Marcados);
    // Whether Componente may not enter Produto's recipe: it is the product itself, or a recipe
    // reached from it, at any depth, holds the product (the sale of either would then nest
    // without end). Cycles already stored do not keep the search from ending.
    static bool FormaCiclo(qint32 Produto, qint32 Componente);
    // The weight of Qde units of a component weighing Peso kg, cut to the gram.
    static double PesoTotal(double Qde, double Peso);

    TDBEdit *edProduto2, *edQDE, *edObservacoes;
    QLabel *lbProduto2Descricao, *lbPrecoDeCusto, *lbUN, *lbCusto, *lbPeso;
    TDBCheckBox *ckBaixar, *ckPrecoZero, *ckProdutoRelacionado;
    QCheckBox *ckTodos, *ckBalcao, *ckMesas, *ckCartoes, *ckApartamentos, *ckDelivery, *ckEncomendas;
    // The related-product page: its controls keep their rules, but the dialog does not show it.
    QWidget *tsProdutoRelacionado;

protected:
    void FormShow() override;

private:
    void tbNewRecord(TDataSet *DataSet);
    void tbBeforePost(TDataSet *DataSet);
    void BaixarChange(TField *Sender);
    void dsDataChange(TField *Field);
    void AplicaRegras();
    void LimpaRelacionado();
    void MostraValores();
    int AtendimentosMarcados() const;
    bool editando() const;

    LinhasDoProduto::TGanchos ganchos_;
    QList<QPair<QCheckBox *, int>> atendimentos_;
    bool aplicando_ = false;
};
