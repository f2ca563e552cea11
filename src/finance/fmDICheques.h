#pragma once
// "Cheques": one line per cheque that accounts were (or are to be) paid or received with,
// grouped by nature and position with a total and a count per group. A cheque that pays several
// accounts is one line of their sum: an open account counts its value less its discounts, a
// settled one what was paid. The dialog stays open after each report.
//
// "Cópias de Cheque": the face of each cheque the company issued to pay its expenses (amount
// in figures and in words, payee, current account, place and date) and the accounts it paid,
// with grand totals.
//
// Every code, check digit and date is bound.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "finance/RelatoriosFinanceiros.h"
#include "shell/fmDI.h"
#include "shell/relatorios/RL_G1.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDICheques {

using RelatoriosFinanceiros::TEscolha;

struct TParametros {
    bool Receitas = true, Despesas = true, EmAberto = true, Efetivadas = true;
    int Competencia = 2;   // 0 "(Todos)", 1 Emissão, 2 Vencimento, 3 Pagamento, 4 Data do Cheque
    TDateTime De, Ate;     // whole days: from 00:00 to 23:59:59.500
    TEscolha Unidade, Historico, ContaCorrente, Banco;
    int Agencia = 0, Conta2 = 0;   // applied only under a bank, and an agency
    QString DVConta2;              // applied only under an account
};
QStringList Competencias();
RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P);
QString Sql(const RelatoriosFinanceiros::TCondicoes &C);

// The copies: the same kinds and period, branch, history and current account.
RelatoriosFinanceiros::TCondicoes CondicoesDasCopias(const TParametros &P);
QString SqlDasCopias(const RelatoriosFinanceiros::TCondicoes &C);

// 0"."000"."000: at least seven digits, a dot before each group of three from the right.
QString Milhares(qint64 Numero);
// "São Paulo, 5 de março de 2026".
QString LocalEData(const QString &Cidade, TDateTime Data);

} // namespace fmDICheques

class T_fmDICheques_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDICheques_RL(QObject *parent = nullptr);
    QString TituloDoGrupo() const;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    Currency soma_;
    int cheques_ = 0;
    QString titulo_;
};

class T_fmDICopiasDeCheques_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDICopiasDeCheques_RL(QObject *parent = nullptr);
    // The amount of the current row's cheque: what its accounts paid (0 for an open one).
    Currency ValorDoCheque() const;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    QString chave(int Linha) const;
    Currency valor_, somaValor_, somaAcrescimos_, somaDescontos_, somaPago_;
    int contas_ = 0;
};

// The dialog of both reports: Copias chooses the cheque copies, which have no nature, position
// nor cheque filters.
class T_fmDICheques : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDICheques(QWidget *parent = nullptr, bool Copias = false);

    QCheckBox *chReceitas = nullptr, *chDespesas = nullptr, *chEmAberto = nullptr, *chEfetivadas = nullptr;
    QComboBox *cbCompetencia;
    QDateEdit *dpDataInicial, *dpDataFinal;
    TDBLookupComboBox *lcUnidade, *lcHistorico, *lcContaCorrente, *lcBanco = nullptr;
    TDBEdit *edBanco = nullptr, *edAgencia = nullptr, *edConta2 = nullptr, *edDVConta2 = nullptr;

    fmDICheques::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    const bool copias_;
    QList<TQuery *> listas_;
};

class T_fmDICopiasDeCheques : public T_fmDICheques {
    Q_OBJECT
public:
    explicit T_fmDICopiasDeCheques(QWidget *parent = nullptr) : T_fmDICheques(parent, true) {}
};
