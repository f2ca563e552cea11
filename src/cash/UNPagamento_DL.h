#pragma once
// The instalment dialog of the payment split: the lines of one payment slot, one at a time,
// with their value, due date and cheque or card details. OK posts the line and moves on to
// the next; closing with unconfirmed cheque or card lines asks whether to confirm them.

#include "shell/ds.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;
class T_UNPagamento;

class T_UNPagamento_DL : public T_ds {
    Q_OBJECT
public:
    T_UNPagamento_DL(T_UNPagamento &Modulo, QWidget *parent = nullptr);
    ~T_UNPagamento_DL() override;

    TDBLookupComboBox *cbFormaDePagamento;
    TDBEdit *edValor;
    TDBEdit *edDataDeVencimento;
    TDBLookupComboBox *lcContaCorrente;
    TDBEdit *edTitular;
    QStackedWidget *pcDetalhes;
    QWidget *tsCH;
    QWidget *tsCC;
    TDBEdit *edCMC7;
    QLabel *lbExemploCMC7;
    TDBEdit *edBanco;
    TDBLookupComboBox *lcBanco;
    TDBEdit *edAgencia;
    TDBEdit *edSerie;
    TDBEdit *edNumeroDaConta;
    TDBEdit *edDVConta2;
    TDBEdit *edNumero;
    TDBEdit *edDVNumero;
    TDBEdit *edAutorizacao;
    QPushButton *buNovo;
    QPushButton *buEditar;
    QPushButton *buExcluir;
    QPushButton *buAnterior;
    QPushButton *buProximo;

    void done(int result) override;

protected:
    void FormShow() override;
    void buOKClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void novaLinha();
    void regras();
    void botoes();

    T_UNPagamento &modulo_;
    TQuery *qeFormaDePagamento;
    TQuery *qeContasCorrentes;
    TQuery *qeBancos;
};

namespace UNPagamento_DL {
// Shows the dialog on the module's lines (filtered to the current slot) and releases it.
void Mostra(T_UNPagamento &Modulo);
} // namespace UNPagamento_DL
