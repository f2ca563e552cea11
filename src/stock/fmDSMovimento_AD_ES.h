#pragma once
// Entries and exits: one-order stock documents on behalf of a customer or a supplier, under an
// accounting history, pending until their emission date closes them. Purchases add their
// payments on top of this dialog. Closing a pending document with fewer quantities than it
// asked may keep the missing ones pending on it.

#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento_AD.h"

class QComboBox;
class QToolButton;
class QGridLayout;
class TDBLookupComboBox;
class TQuery;

class T_fmDSMovimento_AD_ES : public T_fmDSMovimento_AD {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_ES(QWidget *parent = nullptr, quint8 Modulo = 3);

    TQuery *qeHistoricos, *qeTransportadores;
    TDBLookupComboBox *lcHistorico, *lcTransportador;
    QComboBox *cbTipoDeFavorecido;
    TDBEdit *edFavorecido, *edFavorecidoNome;
    TDBEdit *edDataDeConferencia, *edNF, *edNFSerie;
    QCheckBox *chHistorico, *chTipoDeFavorecido, *chFavorecido, *chTransportador, *chNF;
    QToolButton *buNF;

    // The history list's SQL for a module: entries also take the histories of kind 209.
    static QString SqlDosHistoricos(int Modulo);

protected:
    void FormCreate() override;
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void buOKClick() override;
    void Carrega() override;
    void Grava() override;
    void DepoisDeGravar() override;
    void HabilitaColunas() override;

    // Also by the dates.
    void Habilita() override;
    // Whether the emission date may be given here (purchases: only with the cash open).
    virtual bool PodeEmitir() const { return true; }
    // What purchases add to the record to save; they may refuse.
    virtual void Completa(MovimentoDeEstoque::TGravacao &) {}
    // Boxes whose state is remembered, with their defaults.
    virtual QList<QPair<QCheckBox *, bool>> CaixasLembradas() const;

    QGridLayout *grade_ = nullptr;   // the header's rows, for the descendants' additions
    MovimentoDeEstoque::TDocumento carregado_;   // the document as loaded (modify, view)
    bool habilitando_ = false;
    MovimentoDeEstoque::TDocumento ultimoGravado_;   // what the last save wrote

    void tipoDeFavorecido(int Indice);

private:
    void cabecalho();
};

class T_fmDSMovimento_AD_ES_EN : public T_fmDSMovimento_AD_ES {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_ES_EN(QWidget *parent = nullptr);
};

class T_fmDSMovimento_AD_ES_SD : public T_fmDSMovimento_AD_ES {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_ES_SD(QWidget *parent = nullptr);
};
