#pragma once
// "Resumo Financeiro": the company's position on one screen, computed once when it opens:
// money overdue, due today and due later this month on both sides, the cash and bank total,
// two expense indicators and a projection of the month's revenue; the products at or below
// their minimum stock; and the analytic histories whose expected launches of the month are
// missing. Each open-account figure lists its accounts in the accounts browser.
//
// Overdue receivables and payables are both measured against the server's date, so the two
// figures never disagree about which day it is; every date and code is bound.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "finance/fmDLEdicaoDeContas_LC.h"
#include "shell/fm.h"
#include "shell/relatorios/RL.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDBGrid;
class TDataSource;
class TQuery;

namespace fmResumoFinanceiro {

struct TValores {
    Currency ReceberAtrasado, ReceberHoje, ReceberNoMes, CaixaEBancos, ProjecaoDoMes;
    Currency MaximoGastoDia, MediaDosGastosDia, PagarAtrasado, PagarHoje, PagarNoMes;
};
// The ten figures with Hoje as the workstation's day and Servidor as the server's.
TValores Calcula(TDateTime Hoje, TDateTime Servidor);
// The condition of a figure's accounts: 0 overdue, 1 today, 2 later this month; Natureza +1
// receivables, -1 payables.
fmDLEdicaoDeContas_LC::TCondicoes Condicao(int Figura, int Natureza, TDateTime Hoje, TDateTime Servidor);
// The statement of the histories not launched this month and its values.
QString SqlDosHistoricos();
QVariantList ValoresDosHistoricos(TDateTime Hoje);
// The six defaults of a new account of the history: names and values.
void NovaContaDoHistorico(const QString &Historico, TDateTime Agora, QString &Campos, QVariantList &Valores);

// Clocks (tests put their own): the workstation's and the server's.
extern std::function<TDateTime()> Hoje;
extern std::function<TDateTime()> Servidor;
// The accounts browser over a condition.
extern std::function<void(const fmDLEdicaoDeContas_LC::TCondicoes &)> MostraContas;
// The minimum-stock e-mail with the spreadsheet just exported as its attachment.
extern std::function<void(const QString &Anexo)> EnviaEstoqueMinimo;

} // namespace fmResumoFinanceiro

class T_fmResumoFinanceiro : public T_fm {
    Q_OBJECT
public:
    explicit T_fmResumoFinanceiro(QWidget *parent = nullptr);
    ~T_fmResumoFinanceiro() override;

    QTabWidget *pcPaginas;
    QLineEdit *cxCurrencyReceberATZ, *cxCurrencyReceberHOJ, *cxCurrencyReceberMES, *cxCurrencyTTCaixa,
        *cxCurrencyPMediaMes, *cxCurrencyMaxGasto, *cxCurrencyMedGastosDIA, *cxCurrencyPagATZ, *cxCurrencyPagHOJ,
        *cxCurrencyPagMES;
    QToolButton *sbAtrasaoReceber, *sbHojeAReceber, *sbFuturoAReceber, *sbAtrasadoAPagar, *sbHojeAPagar, *sbFuturoAPagar;
    TDBGrid *gvEstoque, *gvHistoricos;
    QToolButton *buExportar, *buImprimir, *buEmail;
    QCheckBox *chExibirAoIniciar;
    QPushButton *buFechar;
    TQuery *qeEstoque, *qeHistoricos;
    TDataSource *dsEstoque, *dsHistoricos;

    // The stock list to a new spreadsheet in the export folder; returns the file.
    QString ExportaEstoque();
    void buEmailClick();
    void gvHistoricosDblClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString sqlDoEstoque() const;
};

class T_fmResumoFinanceiro_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmResumoFinanceiro_RL(QObject *parent = nullptr);
};
