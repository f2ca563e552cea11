#pragma once
// fmDBFormasDePagamento: the register of payment forms (cash, cheque, card, boleto...) with the
// current account where each is settled. What a form asks for follows its kind of money:
// cards and vouchers take a fee and a supplier (the administrator), cards a number mask,
// cheques and cards a network; a card or voucher that is not left pending must name its
// settlement account. Every station reads the forms through the cached look-up (103).

#include "core/values/FuncoesVariantes.h"
#include "shell/cadastros/fmDBSimples.h"

#include <QtCore/QList>
#include <QtCore/QVariant>
#include <span>
#include <utility>

class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class QLabel;

class T_fmDBFormasDePagamento : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBFormasDePagamento(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao, *edSigla, *edTaxa, *edMascara, *edFornecedor, *edFornecedor_Nome;
    TDBLookupComboBox *cbEspecie, *cbContaCorrente, *cbAdministradora;
    TDBCheckBox *ckTroco, *ckPendente, *ckAtivo;
    QLabel *lbExemploDeMascara;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void dsDadosDataChange(TField *Field) override;
};
