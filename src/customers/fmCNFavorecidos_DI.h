#pragma once
// "Posição": the report dialog of the payee shown in a customer or supplier register. For a
// supplier it prints the financial position; for a customer also the overdue accounts
// ("Pendências financeiras") and the consumption statement with its running balance
// ("Consumo"). The register sets the dynamic properties "Natureza" (+1, -1) and "Codigo"
// before showing it. It stays open after each report.

#include "shell/di.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class T_R_;

class T_fmCNFavorecidos_DI : public T_di {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidos_DI(QWidget *parent = nullptr);

    QComboBox *cbRelatorio;
    QCheckBox *chInformacoesDoEmitente, *chOcorrencias, *chHistorico, *chEmissao, *chContas, *chVencimento, *chPagamento,
        *chPedidos;
    QComboBox *lcHistorico;
    QDateEdit *dpEmissaoInicial, *dpEmissaoFinal, *dpVencimentoInicial, *dpVencimentoFinal, *dpPagamentoInicial,
        *dpPagamentoFinal;

    int Natureza() const;
    QString Codigo() const;

    // The statement of "Pendências financeiras" for the customer bound as :Cliente, today as
    // :Hoje.
    static QString SqlDasPendencias();

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;

private:
    void regras();
};

namespace FavorecidosDI {
// Shows a prepared layout: 0 preview, 1 print. Tests put their own.
extern std::function<void(T_R_ &Relatorio, int Tag)> Mostra;
}
