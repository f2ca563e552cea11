#pragma once
// fmDS: the record dialog on the side-button dialog base (T_fmDS), with the engine of T_ds
// but no opening operations: the caller sets Mode before showing it. A new record is the
// default of the mode "new record": after OK the dialog stays open on the next new record.

#include "shell/ds.h"
#include "shell/fmDL.h"

class T_fmDS : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDS(QWidget *parent = nullptr);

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
    void SetLocateEvent(TLocateEvent event) { Engine.LocateEvent = std::move(event); }
    // 0 none, 1 new record, 2 edit, 3 delete (ds::TMode); set before showing.
    quint8 &Mode = Engine.Mode;
    void EnableFormControls() { Engine.EnableFormControls(); }
    TDataSet *CheckedFormDataSet() const { return Engine.CheckedFormDataSet(); }

    void done(int result) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void buCancelarClick() override;
};
