#pragma once
// "Fluxo de Caixa": day by day over a period, the money that moved (settled accounts by
// payment day: effected, "EF") and the money expected (open accounts by due day: projected,
// "PR"), with the running effected and projected balances, an optional opening balance, the
// accounts behind any cell, a printed report and a spreadsheet.
//
// The figures come from a routine of their own, shared by the window, its report and the
// tests; every date and code reaches the statement bound.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "finance/fmDLEdicaoDeContas_LC.h"
#include "shell/fm.h"
#include "shell/relatorios/RL.h"

#include <QtCore/QList>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class TDBGrid;
class TDBLookupComboBox;
class TDataSource;
class TMemTable;
class TQuery;

namespace fmDLFluxoDeCaixa {

struct TOpcoes {
    int Periodo = 1;   // 0 this week, 1 this month, 2 the dates below
    TDateTime De, Ate;
    qint16 ContaCorrente = 0;
    bool Acumulado = false;
    bool Transferencias = false;
};
// One row: Data 0 is the opening balance.
struct TDia {
    TDateTime Data;
    Currency ER, ED, ET, AR, AD, TT;
};
// The period of the options, relative to Hoje.
void Periodo(const TOpcoes &Opcoes, TDateTime Hoje, TDateTime &Inicio, TDateTime &Fim);
// The rows of the period in date order, the opening balance first when asked for.
QList<TDia> Calcula(const TOpcoes &Opcoes, TDateTime Hoje);
// The condition of the accounts behind a cell: the row's day (0: the opening balance) and the
// column ("ER", "ED", "ET", "AR", "AD", "TT").
fmDLEdicaoDeContas_LC::TCondicoes Detalhe(const TOpcoes &Opcoes, TDateTime Hoje, TDateTime Dia, const QString &Coluna);
// The day as the list shows it: "Saldo inicial" or "dd/mm/yyyy, ddd".
QString DiaDaLinha(TDateTime Data);
// Today (tests put their own clock).
extern std::function<TDateTime()> Hoje;
// The accounts browser over a condition (tests put their own).
extern std::function<void(const fmDLEdicaoDeContas_LC::TCondicoes &)> MostraContas;

} // namespace fmDLFluxoDeCaixa

class T_fmDLFluxoDeCaixa : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDLFluxoDeCaixa(QWidget *parent = nullptr);
    ~T_fmDLFluxoDeCaixa() override;

    QRadioButton *rbSemana, *rbMes, *rbEspecificar;
    QDateEdit *edDe, *edAte;
    TDBLookupComboBox *lcContaCorrente;
    QCheckBox *chAcumulado, *chTransferencias;
    QPushButton *buBuscar, *buImprimir, *buVisualizar, *buExportar, *buFechar;
    TDBGrid *gvFluxo;
    QLabel *lbSomaDaSelecao, *lbRodape;
    TMemTable *tbFluxo;
    TDataSource *dsFluxo;

    fmDLFluxoDeCaixa::TOpcoes Opcoes() const;
    const QList<fmDLFluxoDeCaixa::TDia> &Linhas() const { return linhas_; }
    void buBuscarClick();
    // The signed sum of the selected cells of ER, AR (plus) and ED, AD (minus).
    Currency SomaDaSelecao() const;
    // The accounts behind the cell at row, column of the grid.
    void Detalha(int Linha, int Coluna);
    // The rows to a new spreadsheet in the export folder, opened; returns the file.
    QString Exporta();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void periodoMudou();
    void selecaoMudou();

    TMemTable *tbOpcoes;
    TDataSource *dsOpcoes;
    TQuery *qeContasCorrentes;
    TDataSource *dsContasCorrentes;
    QList<fmDLFluxoDeCaixa::TDia> linhas_;
};

class T_fmDLFluxoDeCaixa_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDLFluxoDeCaixa_RL(const QList<fmDLFluxoDeCaixa::TDia> &Linhas, QObject *parent = nullptr);

private:
    QList<fmDLFluxoDeCaixa::TDia> linhas_;
    int atual_ = -1;
    Currency er_, ed_, ar_, ad_;
};
