#pragma once
// ds: the record dialog (T_ds) that edits one row of one table through its data source
// dsDados, on the bottom-bar dialog base. Callers open it in a mode (new record, edit, delete,
// view) that paints its colour and names itself in the caption. On its first show it learns
// the table, the primary key and the unique indexes from the database; it enables the fields
// by the dataset's state and the key, names the field a repeated unique value conflicts with,
// refuses a deletion that related rows forbid, and offers a search mode in which the operator
// types a key to move to a record.
//
// The engine is shared with the side-button twin T_fmDS (module fmDS): TRecordEngine.

#include "core/db/DataBaseSchema.h"
#include "core/db/DataSet.h"
#include "shell/dl.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <functional>

class TDataSet;
class TDataSource;
class TField;

// Locates AFieldValues by the fields AFormPrimaryKeyFields in the form's dataset.
using TLocateEvent = std::function<void(const QString &AFormPrimaryKeyFields, const QVariant &AFieldValues, bool &Found)>;

namespace ds {
// Record dialog modes.
enum TMode : quint8 { mdNone = 0, mdInsert = 1, mdEdit = 2, mdDelete = 3, mdView = 4 };
// The lookup dialog the search mode opens under a control: searches SearchField of Table,
// showing ShowFields, and answers the values of ResultFields of the chosen row (a
// QVariantList for several; Null when nothing was chosen). Installed by the lookup dialog;
// while it is empty the search by name says it is not available yet.
extern std::function<QVariant(QWidget *Control, const QString &Table, const QString &SearchField,
                              const QString &ShowFields, const QString &ResultFields)> LookupDialog;
// The colour of a colour number written as blue, green, red bytes (0x8000 is green).
QColor ColorOf(int number);
} // namespace ds

// What both record dialogs do with their dataset; the dialog forwards its handlers here.
class TRecordEngine {
public:
    TRecordEngine(TOkCancelDialog *form, bool bottomBar);
    // Takes back the handlers it put on a dataset the form does not own (a caller's query):
    // left there, they would call into a destroyed form at the next post error or delete.
    ~TRecordEngine();
    TRecordEngine(const TRecordEngine &) = delete;
    TRecordEngine &operator=(const TRecordEngine &) = delete;

    TDataSource *dsDados;
    quint8 Mode = ds::mdNone;
    bool SearchMode = false;
    bool AutoInsert = true;
    bool FormControlsEnabled = false;
    QString FormTableName;
    QList<DataBase::TIndexDef> FormIndexDefs;   // unique only, the primary key first
    QString FormPrimaryKeyFields;
    QList<TField *> FormPrimaryKey;
    QString FormFindKeyFields;
    TLocateEvent LocateEvent;

    TDataSet *FormDataSet() const;
    void SetFormDataSet(TDataSet *dataSet);
    TDataSet *CheckedFormDataSet() const;
    void SetSearchMode(bool value);
    void EnableFormControls();
    void CtrlEnabled(QWidget *Control, TField *Field, bool &Handled);
    void FormDataSetLocate(const QString &fields, const QVariant &values, bool &found);

    // The first show's discovery and the state of the controls.
    void Show();
    void DataChange(TField *field);
    // The search branch of OK; the dataset is in insert state in search mode.
    void SearchBranch();
    void FocusFirst();
    // Asks and deletes; false when the operator said no.
    bool ConfirmDelete();
    void PostEditing();

private:
    void loadIndexes();
    void findKeyFields();
    struct TPostErrorHook;
    struct TBeforeDeleteHook;
    void postError(TDataSet *dataSet, const Exception &e, TDataAction &action);
    bool keyConflict(const QString &fields);
    void beforeDelete(TDataSet *dataSet);

    TOkCancelDialog *form_;
    bool bottomBar_;
    QPointer<TDataSet> hooked_;   // the dataset that holds this engine's handlers
};

class T_ds : public T_dl {
    Q_OBJECT
public:
    explicit T_ds(QWidget *parent = nullptr);

    TRecordEngine Engine;
    TDataSource *dsDados;

    TDataSet *FormDataSet() const { return Engine.FormDataSet(); }
    void SetFormDataSet(TDataSet *dataSet) { Engine.SetFormDataSet(dataSet); }
    const QString &FormTableName() const { return Engine.FormTableName; }
    const QList<DataBase::TIndexDef> &FormIndexDefs() const { return Engine.FormIndexDefs; }
    const QString &FormPrimaryKeyFields() const { return Engine.FormPrimaryKeyFields; }
    const QList<TField *> &FormPrimaryKey() const { return Engine.FormPrimaryKey; }
    const QString &FormFindKeyFields() const { return Engine.FormFindKeyFields; }
    bool FormControlsEnabled() const { return Engine.FormControlsEnabled; }
    bool SearchMode() const { return Engine.SearchMode; }
    void SetSearchMode(bool value) { Engine.SetSearchMode(value); }
    void SetAutoInsert(bool value) { Engine.AutoInsert = value; }
    quint8 Mode() const { return Engine.Mode; }
    bool FormReadOnly = false;
    QWidget *LinkForm = nullptr;
    const QString &KeyFieldNames() const { return keyFieldNames_; }
    const QVariant &KeyFieldValues() const { return keyFieldValues_; }
    QString DefaultFieldNames;
    QVariant DefaultFieldValues = 0;

    // Each shows the dialog modally and answers whether it was confirmed.
    bool ExecuteInsert(const QString &DefaultFieldNames, const QVariant &DefaultFieldValues, bool CloseAfterOK);
    bool ExecuteEdit(const QString &KeyFieldNames, const QVariant &KeyFieldValues);
    bool ExecuteDelete(const QString &KeyFieldNames, const QVariant &KeyFieldValues);
    bool ExecuteView(const QString &KeyFieldNames, const QVariant &KeyFieldValues, const QString &Caption = {},
                     int Color = 0);
    // Moves the form dataset to the record; an apology when the key is not given or not found.
    void LocateKey(const QString &KeyFieldNames, const QVariant &KeyFieldValues);
    void EnableFormControls() { Engine.EnableFormControls(); }
    void DisableFormControls() { Engine.FormControlsEnabled = false; }
    TDataSet *CheckedFormDataSet() const { return Engine.CheckedFormDataSet(); }

    void done(int result) override;

protected:
    // Called before a record is located: a descendant prepares its dataset here.
    virtual void Registro_BeforeLocate(const QString &KeyFieldNames, const QVariant &KeyFieldValues) {}
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void buCancelarClick() override;

private:
    bool run(quint8 mode, int color, const std::function<void()> &prepare);

    QString keyFieldNames_;
    QVariant keyFieldValues_ = 0;
    QString baseCaption_;
    bool captionKept_ = false;
};
