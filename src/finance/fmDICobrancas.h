#pragma once
// "Cobranças": the customers who owe overdue receivables (open, due before today, not paid by
// card), from one set of filters as a printed list of debtors, as collection letters merged
// from the operator's HTML template into one document, or as a collection spreadsheet of one
// row per account. The letters and the spreadsheet are written from the exchange table
// CartasDeCobrança of the temporary database, which each run fills anew; both files are
// owner-only in the spreadsheet folder and open with the desktop's programs.
//
// The dialog prints customers' addresses and debts: each run asks its own menu right first.
// Every code, date and count is bound.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "finance/RelatoriosFinanceiros.h"
#include "shell/fmDI.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDBLookupComboBox;
class TQuery;
class TTable;

namespace fmDICobrancas {

using RelatoriosFinanceiros::TEscolha;

struct TParametros {
    TEscolha Historico;
    int Competencia = 2;   // 0 "(Todas)", 1 Emissão, 2 Vencimento
    TDateTime De, Ate;     // days: from 00:00 to 23:59:59.500
    int DiasInicial = 0, DiasFinal = 0;
    int ParcelasInicial = 0, ParcelasFinal = 0;
    TEscolha Situacao, Unidade, Grupo, TipoDeCliente, AgenteCobrador, Convenio;
    int Agrupar = 1;       // 9 none, 1 branch, 2 group, 3 customer type, 4 collecting agent, 5 agreement
    int Relatorio = 1;     // 1 debtors, 2 letters, 3 spreadsheet
    QString Arquivo;       // the letters' template
    TDateTime Hoje;        // 0: today
};

// The debtors' statement with its bound values and the criteria line.
QString Sql(const TParametros &P, RelatoriosFinanceiros::TCondicoes &C);

// The exchange table's columns, made on Tabela (a table of the temporary database).
void DefineTabela(TTable *Tabela);
// Fills the exchange table from the debtors' query, already open: one row per customer with
// its letter's sentence and table of accounts (Cartas), or one row per account. Progresso,
// when given, hears the rows read and their total and stops the run (EAbort) by answering false.
void Preenche(TQuery *Devedores, TTable *Tabela, bool Cartas,
              const std::function<bool(int Lidas, int Total)> &Progresso = {});
// The sentence and the table of accounts of a letter.
QString EmAberto(const QList<TDateTime> &Vencimentos);
QString Parcelas(const QList<qint32> &Contas, const QList<TDateTime> &Vencimentos, const QList<Currency> &Valores);

// A new template with every field of the exchange table, written owner-only at Arquivo.
void CriaModelo(const QString &Arquivo);

// The debtors' list layout of the customer reports: the statement, its values, the criteria
// and the tag (0 preview, 1 print). Empty until the program installs it.
extern std::function<void(const QString &Sql, const QVariantMap &Valores, const QString &Criterios, int Tag)>
    ClientesDevedores;
// The template chooser; tests answer it. Empty answer: nothing chosen.
extern std::function<QString(QWidget *Pai, const QString &Inicial)> EscolheModelo;

} // namespace fmDICobrancas

class T_fmDICobrancas : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDICobrancas(QWidget *parent = nullptr);

    TDBLookupComboBox *lcHistorico, *lcSituacao, *lcUnidade, *lcGrupo, *lcTipoDeCliente, *lcAgenteCobrador, *lcConvenio;
    QComboBox *cbCompetencia, *cbAgrupar, *cbRelatorio;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QSpinBox *edDiasInicial, *edDiasFinal, *edParcelasInicial, *edParcelasFinal;
    QLineEdit *edArquivo;
    QPushButton *buArquivo;

    fmDICobrancas::TParametros Parametros() const;
    // The files of the last letters or spreadsheet run.
    QString Documento;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    void novoRegistro();
    QList<TQuery *> listas_;
};
