#pragma once
// "Conta corrente": the statement of each bank or cash account over a period. Every account
// is listed, also without movements, with its balance before the period (what was paid
// through it strictly before the start), the accounts settled through it in the order of
// their payment with a running balance, its credits and debits, and for all accounts together
// the grand totals and the final balance. The dialog stays open after each report.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "finance/RelatoriosFinanceiros.h"
#include "shell/fmDI.h"
#include "shell/relatorios/RL_G1.h"

class QComboBox;
class QDateEdit;
class QTimeEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDIContaCorrente {

struct TParametros {
    qint16 ContaCorrente = 0;   // 0: every account
    TDateTime Inicio, Fim;
    QChar Ordem = u'C';         // C account, H history, F payee, V value
};
// The statement of the layout with its bound values (:Inicio, :Fim, :ContaCorrente).
QString Sql(const TParametros &P);
QVariantMap Valores(const TParametros &P);
// The balance of an account from everything paid through it strictly before Inicio.
Currency SaldoAnterior(qint16 ContaCorrente, TDateTime Inicio, int &Slot);
// A slip's settlement code as printed: 0"/"000"-"00"."000"."000"."000.
QString CodigoDeBaixa(qint64 Codigo);

} // namespace fmDIContaCorrente

class T_fmDIContaCorrente_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIContaCorrente_RL(QObject *parent = nullptr);
    ~T_fmDIContaCorrente_RL() override;

    TDateTime Inicio;   // the period's start, for the balances before it

    // The texts of the current row's date and description columns.
    QString TextoDaData();
    QString Descricao();

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    int conta_ = -1;
    Currency saldo_, saldoGeral_, creditos_, debitos_, creditosGerais_, debitosGerais_, anterior_;
    QString ultimaChave_;
    int slotSaldo_ = 0, slotProdutos_ = 0, slotBaixa_ = 0;
};

class T_fmDIContaCorrente : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIContaCorrente(QWidget *parent = nullptr);

    TDBLookupComboBox *llContaCorrente;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    QComboBox *cb2aOrdem;

    fmDIContaCorrente::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    QList<TQuery *> listas_;
};
