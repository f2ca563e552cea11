#pragma once
// fmDB: the register form (T_fmDB) that keeps one table of the database through its table
// dataset tbDados: a page of data controls ("Campos") and a read-only grid ("Planilha"), a
// tool bar of record actions with continuous entry (after OK the next record of the same
// action starts at once), an index combo that orders the table, a record counter, a filter
// to given key values, automatic numbering of a single integer key, printing and preview of
// the table, its properties (visible fields, filter), the rule editor of a row's Regras and
// an analysis of the table's rows in a spreadsheet.
//
// Descendants put their data controls on the scroll box's page (sbCampos->widget()) and set
// the table name of tbDados (and their own fields) before showing the form. Every simple
// register of the system derives from it.

#include "shell/ds.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolButton;
class TDBGrid;
class TTable;

// The lookup control that edits a field: the table of its list, the list's key field and its
// display field or fields (";"-separated); all empty when the field has none.
struct TLookupInfo {
    QString TableName;
    QString KeyField;
    QString DisplayField;
};

namespace fmDB {
// Depth first over Control and its children: the first lookup combo that edits Field and whose
// list has a dataset gives the list's table (DataBase::GetTableName), key and display field.
// Info stays untouched when there is none.
void GetLookupInfo(QWidget *Control, TField *Field, TLookupInfo &Info);
// The object whose look-up queries a register form reopens after it wrote rows of their
// table: the application's data module; tests put one of their own.
extern std::function<QObject *()> DataModule;
} // namespace fmDB

class T_fmDB : public T_ds {
    Q_OBJECT
public:
    // A descendant that reads its table through a table class of its own gives it here; the
    // form takes it over.
    explicit T_fmDB(QWidget *parent = nullptr, TTable *table = nullptr);
    ~T_fmDB() override;

    TTable *tbDados;
    TTable *FormTable() const;

    // Record actions started in a row since the last cancel.
    int ContaClick = 0;
    // ";"-separated fields: the table is filtered to FormKeyValues on show and the posted row
    // found again by them after each OK.
    QString FormKeyFields;
    QVariant FormKeyValues;
    // ";"-separated fields filled in every new row with DefaultValues.
    QString DefaultFields;
    QVariant DefaultValues;
    // Without a key filter, the last row is shown on opening (the default).
    void SetGoToLast(bool value) { goToLast_ = value; }

    // The record action in progress: 0 none, 1 add, 2 add a copy, 3 modify, 4 delete, 5 locate.
    enum TPendingAction : int { paNenhuma = 0, paAdicionar, paAdicionarCopia, paModificar, paExcluir, paLocalizar };
    int PendingAction() const { return pendingAction_; }
    // A row of the table was posted or deleted since the look-up queries were last reopened.
    bool TableChanged() const { return tableChanged_; }

    // Filters tbDados to FormKeyValues.
    void DoFormFilter();
    TLookupInfo GetLookupField(TField *Field);
    // When the table changed: reopens every open look-up query of the data module whose main
    // table is this form's table.
    void RefreshLookupQueries();
    // The statement of the analysis: the visible data fields of the table (a field edited by a
    // lookup combo gives the lookup's display field, joined), in the table's order. The rows
    // are then narrowed by the dataset's own filter in memory.
    QString AnaliseSQL();
    // Writes the rows the form shows, in the columns of AnaliseSQL, to a new spreadsheet in
    // the export folder and opens it. Returns the file written.
    QString AnalisarDados();

    // ---- components
    QTabWidget *pcCampos;
    QWidget *tsCampos;
    QScrollArea *sbCampos;
    QWidget *tsPlanilha;
    TDBGrid *grPlanilha;
    QFrame *pnMovimento;
    QLabel *lbRegistro;
    QToolButton *buPrimeiro, *buAnterior, *buProximo, *buUltimo;
    QWidget *tbFerramentas;
    QFrame *pnFerramentas;
    QWidget *bdIndice;   // the band of the index combo, hidden by default
    QComboBox *cbIndices;
    QToolButton *buPropriedades, *buAdicionar, *buModificar, *buExcluir, *buLocalizar, *buImprimir, *buVisualizar,
        *buAnalizarComOExcel, *buSeguranca;
    QMenu *pmAdicionar;
    QTimer *tmComandos;
    QAction *acPropriedades, *acAdicionar, *acAdicionarCopia, *acModificar, *acExcluir, *acLocalizar, *acImprimir,
        *acVisualizar, *acSeguranca, *acPrimeiro, *acAnterior, *acProximo, *acUltimo, *acIndice;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    virtual void FormDeactivate();
    void changeEvent(QEvent *event) override;
    void done(int result) override;
    void buOKClick() override;
    void buCancelarClick() override;

    virtual void dsDadosDataChange(TField *Field);
    virtual void dsDadosStateChange();
    virtual void cbIndicesChange();
    virtual void acAdicionarExecute();
    virtual void acAdicionarCopiaExecute();
    virtual void acModificarExecute();
    virtual void acExcluirExecute();
    virtual void acLocalizarExecute();
    virtual void acImprimirExecute(bool imprimir);
    virtual void acPropriedadesExecute();
    virtual void acSegurancaExecute();
    virtual void tbDadosNewRecord(TDataSet *DataSet);
    virtual void tbDadosBeforeCancel(TDataSet *DataSet);
    // Descendants check and complete a row here; raising refuses the post.
    virtual void tbDadosBeforePost(TDataSet *DataSet) {}
    // The row is in the table: the claimed number is kept and the table marked as changed.
    virtual void tbDadosAfterPost(TDataSet *DataSet);
    virtual void tbDadosAfterDelete(TDataSet *DataSet);
    virtual void tmComandosTimer();

private:
    void buildActions();
    void buildLayout();
    void loadIndexes();
    void setKeyRange();
    // The single integer key numbered from claims, or none.
    TField *numberedKey() const;
    void updateCaption();
    void updateActions();
    void showCampos();
    void focusFirst();
    // Ends the record action in progress without closing (Cancel outside browsing).
    void cancelAction();

    bool goToLast_ = true;
    bool tableChanged_ = false;
    int pendingAction_ = paNenhuma;
    bool indexesLoaded_ = false;
    bool commandDone_ = false;
    int claimed_ = 0;   // the key claimed for the row being inserted
};
