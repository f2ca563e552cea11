#include "shell/dt.h"

#include "core/db/DataSet.h"

namespace dt {

bool HasFields(const TDataSet *table) { return table->FieldCount() > 0 || !table->FieldDefs.isEmpty(); }

void EditParameters(TDataSet *table)
{
    if (!table->Active()) table->Open();
    table->Edit();
}

} // namespace dt

T_dt::T_dt(QWidget *parent) : T_ds(parent)
{
    tbParametros = new TMemTable(this);
    tbParametros->setObjectName(QStringLiteral("tbParametros"));
    tbParametros->BeforeInsert = [this](TDataSet *d) { tbParametrosBeforeInsert(d); };
    tbParametros->AfterInsert = [this](TDataSet *d) { tbParametrosAfterInsert(d); };
    tbParametros->OnNewRecord = [this](TDataSet *d) { tbParametrosNewRecord(d); };
    tbParametros->BeforePost = [this](TDataSet *d) { tbParametrosBeforePost(d); };
    tbParametros->AfterPost = [this](TDataSet *d) { tbParametrosAfterPost(d); };
    SetFormDataSet(tbParametros);
    // The one row of parameters is never followed by a new one: an OK that keeps the dialog
    // open runs again on the same values.
    SetAutoInsert(false);
}

void T_dt::FormShow()
{
    T_ds::FormShow();
    // a dialog whose data source does not edit by itself shows its parameters read-only
    // until the descendant puts the row in edit
    const TDataSetState state = dsDados->State();
    const bool editing = state == dsEdit || state == dsInsert || state == dsSetKey;
    if (dsDados->AutoEdit && !editing && dt::HasFields(tbParametros)) {
        dt::EditParameters(tbParametros);
        Engine.FocusFirst();
    }
}

void T_dt::tbParametrosAfterPost(TDataSet *)
{
    if (!CloseAfterOK) tbParametros->Edit();
}
