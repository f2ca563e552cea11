#pragma once
// fmDBPlanosDePagamento: the register of payment plans, the instalment rules offered at the
// till and in finance. A plan that makes financial entries names its instalments and its
// payment form; the day boxes open as the instalments need them (the first interval from two
// payments on, the following one from three, a down payment counting as one). Every station
// reads the plans through the cached look-up (108).

#include "shell/cadastros/fmDBSimples.h"

class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

class T_fmDBPlanosDePagamento : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBPlanosDePagamento(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao, *edParcelas, *edDias, *edDias2, *edPercentualDaEntrada, *edNFceCNPJOperadora;
    TDBLookupComboBox *cbNatureza, *cbFormaDePagamento, *cbTEF_TipoDeTransacao, *cbNFCeEspecie, *cbNFCeBandeira;
    TDBCheckBox *ckAtivo, *ckComissionado, *ckCredito, *ckContas, *ckEntrada, *ckTEF;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void dsDadosDataChange(TField *Field) override;
};
