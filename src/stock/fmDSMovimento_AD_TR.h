#pragma once
// Transfers: goods moved from one branch and sector to another on behalf of a customer or a
// supplier. One document with two orders holding the same lines, the source's leaving (-1) and
// the destination's entering (+1); pending, moving nothing, until its emission date closes it
// and delivers both orders at once.

#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento_AD.h"

class QComboBox;
class QGridLayout;

class T_fmDSMovimento_AD_TR : public T_fmDSMovimento_AD {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_TR(QWidget *parent = nullptr);

    TDBLookupComboBox *lcUnidadeDestino = nullptr, *lcSetorDestino = nullptr;
    QComboBox *cbTipoDeFavorecido = nullptr;
    TDBEdit *edFavorecido = nullptr, *edFavorecidoNome = nullptr;
    QCheckBox *chUnidadeDestino = nullptr, *chSetorDestino = nullptr, *chTipoDeFavorecido = nullptr,
              *chFavorecido = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void Carrega() override;
    void Grava() override;
    void DepoisDeGravar() override;
    void Habilita() override;

private:
    MovimentoDeEstoque::TDocumentoDePedidos carregado_;
    bool habilitando_ = false;
    QList<QPair<QCheckBox *, QString>> caixas() const;
    void tipoDeFavorecido(int Indice);
};
