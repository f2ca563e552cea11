#pragma once
// "Consulta de Contas": the accounts browser where every account operation starts. It lists
// payables and receivables with their launch data, filtered by a date of the operator's
// choice, nature, position, payment form and bank account, and adds, copies, splits into
// instalments, edits, deletes, views, settles, undoes settlements and transfers through the
// account dispatcher. While it is the active window with at most one row selected it reads
// its rows again, at most once per the time the last reading took plus ten seconds.
//
// Opened with a condition (ViewContas) it lists only the accounts behind a figure of the cash
// flow or the financial summary: the condition then replaces every filter. Conditions reach
// the statement only with their values bound, never pasted into its text.
//
// The list is read in pages: its order is made of result columns only, so a browser over a
// large table holds what it shows, not the table.

#include "core/values/TDateTime.h"
#include "finance/fmDLEdicaoDeContas_LC.h"
#include "shell/fm.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolBar;
class T_fmDLEdicaoDeContas_LC;
class TDBGrid;
class TDBLookupComboBox;
class TDataSource;
class TMemTable;
class TQuery;

namespace fmDLEdicaoDeContas_VW {

using TCondicoes = fmDLEdicaoDeContas_LC::TCondicoes;

// The filters of the tool panel.
struct TFiltros {
    int Data = 4;   // 0 "(Todas)", 1 "Inclusão", 2 "Edição", 3 "Emissão", 4 "Vencimento", 5 "Pagamento"
    TDateTime De, Ate;
    bool Receitas = true, Despesas = true, Transferencias = false;
    bool EmAberto = true, Efetivadas = false;
    qint16 FormaDePagamento = 0, ContaCorrente = 0;
};

// The SELECT list and the FROM line of the browser (aliases C, L, U, H, O, F, Cl, Fr, Ci, Cb).
QStringList SelectBase();
// "ORDER BY ...": nature, payment date, due-or-payment date, account, all result columns.
QString Ordem();
// The condition lines of the filters (without "WHERE"), ending with "(C.Natureza <> 0)", and
// the values of their parameters.
TCondicoes Condicoes(const TFiltros &Filtros);
// The whole statement: base, "WHERE", the condition lines, the order.
QString Sql(const QStringList &Linhas);

// One selected row as an operation sees it.
struct TSelecionada {
    qint32 Conta = 0;
    qint32 Lancamento = 0;
    int Natureza = 0;
    bool Efetivada = false;
};
// Why the operation cannot run over the rows ("Perdão, ..."), empty when it can.
QString Recusa(int Operacao, const QList<TSelecionada> &Linhas);
// The right an operation needs (AcessoFinanceiro2's action), 0 for none.
int DireitoDaOperacao(int Operacao);

// Opens the browser modally over the accounts of the condition and frees it.
void ViewContas(const TCondicoes &Filtro);

// The clock of the automatic refresh (tests put their own).
extern std::function<TDateTime()> Agora;

} // namespace fmDLEdicaoDeContas_VW

class T_fmDLEdicaoDeContas_VW : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDLEdicaoDeContas_VW(QWidget *parent = nullptr);
    ~T_fmDLEdicaoDeContas_VW() override;

    // Before the first show: the condition that replaces every filter.
    void SetFiltro(const fmDLEdicaoDeContas_VW::TCondicoes &Filtro);
    bool TemFiltro() const { return temFiltro_; }

    QFrame *pnFerramentas;
    QComboBox *cbData;
    QDateEdit *edDe;
    QDateEdit *edAte;
    QCheckBox *chReceitas, *chDespesas, *chTransferencias;
    QCheckBox *chEmAberto, *chEfetivadas;
    TDBLookupComboBox *lcFormaDePagamento;
    TDBLookupComboBox *lcContaCorrente;
    QPushButton *buBuscar;
    QToolBar *tbAcoes;
    QAction *acAdicionar, *acAdicionarCopia, *acAdicionarParcelamento, *acEditar, *acExcluir, *acVisualizar,
        *acConsultar, *acPreview, *acBaixar, *acBaixarParcialmente, *acDesfazerBaixa, *acTransferir, *acFechar;
    TDBGrid *gvContas;
    QLabel *lbRodape;
    TQuery *qeContas;
    TDataSource *dsContas;
    QTimer *tmAtualizacao;

    // Whether the window counts as the active one for the automatic refresh (tests put their
    // own).
    std::function<bool()> EstaAtiva;

    // The handlers, as the window runs them.
    void buBuscarClick();
    void tmAtualizacaoTimer();
    void acOperacaoExecute(int Operacao);
    void acAdicionarExecute();
    void acAdicionarCopiaExecute();
    void acAdicionarParcelamentoExecute();
    void acConsultarExecute();
    void acPreviewExecute(int Tag = 0);
    void gvContasDblClick();
    // The filters as the tool panel holds them.
    fmDLEdicaoDeContas_VW::TFiltros Filtros() const;
    // The rows selected in the grid in selection order (the current row when none is).
    QList<fmDLEdicaoDeContas_VW::TSelecionada> Selecionadas() const;
    int Atualizacoes() const { return atualizacoes_; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormCloseDataSets() override;

private:
    void busca(bool PeloTimer, bool PeloBotao);
    void atualiza();
    void cbDataChange();
    void linhaMudou();
    void focaConta(qint32 Conta);
    void somaRodape();
    void preparaCampos();
    void qeContasCalcFields();
    void aplicaSql(const QString &Sql, const QStringList &Nomes, const QVariantList &Valores);

    TMemTable *tbFiltros;
    TDataSource *dsFiltros;
    TQuery *qeFormas, *qeContasCorrentes;
    TDataSource *dsFormas, *dsContasCorrentes;
    T_fmDLEdicaoDeContas_LC *consulta_ = nullptr;
    fmDLEdicaoDeContas_VW::TCondicoes filtro_;
    bool temFiltro_ = false;
    QString sql_;
    QStringList nomes_;
    QVariantList valores_;
    TDateTime ultimaAtualizacao_;
    double intervalo_ = 0;   // days
    int atualizacoes_ = 0;
};
