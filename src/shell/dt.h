#pragma once
// dt: the parameter dialog on the bottom-bar record dialog (T_dt). Its one record is the row
// of the in-memory table tbParametros, whose fields are the dialog's parameters: OK posts the
// row, and the descendant's tbParametrosBeforePost checks the parameters and performs the
// action (a transfer, reopening a tab, generating accounts...). An exception there keeps the
// dialog open with what the operator typed. With CloseAfterOK off the row goes back into edit
// after each post, so the dialog runs again with the same values.
//
// Descendants define the parameters as field definitions of tbParametros in their
// constructor, fill defaults in tbParametrosNewRecord and call the inherited hooks.

#include "shell/ds.h"

class TMemTable;

namespace dt {
// Whether a parameter table has its parameters: fields, or definitions to make them from.
bool HasFields(const TDataSet *table);
// Opens the table when it has parameters and puts its one row in edit (on an empty table
// the row is appended).
void EditParameters(TDataSet *table);
} // namespace dt

class T_dt : public T_ds {
    Q_OBJECT
public:
    explicit T_dt(QWidget *parent = nullptr);

    TMemTable *tbParametros;

protected:
    void FormShow() override;
    // Hooks of tbParametros for the descendants.
    virtual void tbParametrosBeforeInsert(TDataSet *DataSet) {}
    virtual void tbParametrosAfterInsert(TDataSet *DataSet) {}
    virtual void tbParametrosNewRecord(TDataSet *DataSet) {}
    virtual void tbParametrosBeforePost(TDataSet *DataSet) {}
    virtual void tbParametrosAfterPost(TDataSet *DataSet);
};
