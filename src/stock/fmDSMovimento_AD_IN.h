#pragma once
// Inventory documents: the counts of products made in one branch. While a branch has an open
// inventory every new count joins it as a further order; the first order of a new inventory
// carries Status 4096. The orders are neutral (Natureza 0): counting never moves stock.

#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento_AD.h"

class QComboBox;

class T_fmDSMovimento_AD_IN : public T_fmDSMovimento_AD {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_IN(QWidget *parent = nullptr);

    QComboBox *cbTipoDeContagem = nullptr;
    QCheckBox *chDataDaRequisicao = nullptr, *chTipoDeContagem = nullptr;

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void Carrega() override;
    void Grava() override;
    void DepoisDeGravar() override;
    void Habilita() override;

private:
    MovimentoDeEstoque::TDocumentoDePedidos carregado_;
    bool habilitando_ = false;
};
