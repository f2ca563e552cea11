#pragma once
// "Receitas": what customers owe and paid. The analytic list goes per group and customer, the
// synthetic table sums each group's overdue and not-yet-due amounts, open and paid, and the
// financial position hands the same filters to the payee position layout of the customer
// reports (through Posicao, filled by the program; until then the dialog says the report is
// not available). The dialog stays open after each report.
//
// Every code, date and history pattern is bound; the grouping texts are built by the dialect's
// concatenation.

#include "core/values/TDateTime.h"
#include "finance/RelatoriosFinanceiros.h"
#include "shell/di.h"
#include "shell/relatorios/RL_G1.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class QTabWidget;
class TDBLookupComboBox;
class TDataSource;
class TQuery;

namespace fmDIReceitas {

using RelatoriosFinanceiros::TEscolha;

struct TParametros {
    int Relatorio = 1;      // 1 analytic, 2 synthetic, 5 financial position
    int Competencia = 2;    // 0 "(Todas)", 1 Inclusão, 2 Edição, 3 Emissão, 4 Vencimento, 5 Recebimento, 6 Pagamento
    TDateTime De, Ate;
    int Competencia2 = 0;   // the date column by the same numbers; 0 "(Outro filtro)"
    TDateTime De2, Ate2;
    TEscolha Unidade, Historico, CentroDeResultado, ContaCorrente, Situacao, Grupo, TipoDeCliente, AgenteCobrador,
        Convenio;
    int Agrupar = 1;        // 0 to 9
    TDateTime Hoje;         // the day overdue amounts are counted against (0: today)
};

// The captions of the date bases and of the groupings.
QStringList Bases();
QStringList Agrupamentos();
// The grouping's expression and its join (Sintetico: the customer's branch for grouping 1).
QString ExpressaoDoGrupo(int Agrupar);
QString JuncaoDoGrupo(int Agrupar, bool Sintetico);
// The conditions of the analytic and synthetic reports, ending with "(C.Natureza = +1)".
RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P, bool Sintetico);
// The whole statements.
QString SqlAnalitico(const TParametros &P, const RelatoriosFinanceiros::TCondicoes &C);
QString SqlSintetico(const TParametros &P, const RelatoriosFinanceiros::TCondicoes &C);

// What the position layout of the customer reports takes from this dialog.
struct TPosicao {
    int Natureza = +1;
    bool Cabecalho = true, Contas = true, Pedidos = false, Precos = false;
    QString Historico;
    // the range of the first basis: 0 none, 3 emission, 4 due date, 6 payment
    int Faixa = 0;
    TDateTime De, Ate;
    // the payee conditions over "F" with their bound values
    QStringList Filtros;
    QVariantMap Valores;
    QString Criterios;
};
TPosicao Posicao(const TParametros &P);
// Shows or prints (Tag 1) the position layout. Empty until the program installs it.
extern std::function<void(const TPosicao &Posicao, int Tag)> PosicaoFinanceira;

} // namespace fmDIReceitas

class T_fmDIReceitas_RL_Analiticas : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIReceitas_RL_Analiticas(QObject *parent = nullptr);
    TQRBand *qrgrCliente, *qrbnClienteRodape;
    QString TextoDaConta() const;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TSomas {
        Currency Valor, Acrescimos, Descontos, Pago;
        int Contas = 0;
    };
    TSomas grupo_, cliente_, geral_;
};

class T_fmDIReceitas_RL_Sinteticas : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDIReceitas_RL_Sinteticas(QObject *parent = nullptr);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    Currency va_, ve_, aa_, ae_;
};

class T_fmDIReceitas : public T_di {
    Q_OBJECT
public:
    explicit T_fmDIReceitas(QWidget *parent = nullptr);

    QComboBox *cbRelatorio, *cbCompetencia, *cbCompetencia2, *cbAgrupar;
    QDateEdit *dpDataInicial, *dpDataFinal, *dpDataInicial2, *dpDataFinal2;
    QTimeEdit *dpHoraInicial, *dpHoraFinal, *dpHoraInicial2, *dpHoraFinal2;
    TDBLookupComboBox *lcUnidade, *lcHistorico, *lcCentroDeResultado, *lcContaCorrente, *lcSituacao, *lcGrupo,
        *lcTipoDeCliente, *lcAgenteCobrador, *lcConvenio;
    QTabWidget *pcFiltros;

    fmDIReceitas::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    void novoRegistro();
    QList<TQuery *> listas_;
};
