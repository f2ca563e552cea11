/*
 * Wires an in-memory table's events to virtual handlers and makes it the form's dataset, so that a
 * descendant works with its parameters by overriding those handlers.
 */
#include "shell/fmDT.h"

#include "core/db/DataSet.h"
#include "shell/dt.h"

T_fmDT::T_fmDT(QWidget *parent) : T_fmDS(parent)
{
    tbParametros = new TMemTable(this);
    tbParametros->setObjectName(QStringLiteral("tbParametros"));
    tbParametros->BeforeInsert = [this](TDataSet *d) { tbParametrosBeforeInsert(d); };
    tbParametros->AfterInsert = [this](TDataSet *d) { tbParametrosAfterInsert(d); };
    tbParametros->OnNewRecord = [this](TDataSet *d) { tbParametrosNewRecord(d); };
    tbParametros->BeforePost = [this](TDataSet *d) { tbParametrosBeforePost(d); };
    tbParametros->AfterPost = [this](TDataSet *d) { tbParametrosAfterPost(d); };
    SetFormDataSet(tbParametros);
}

void T_fmDT::FormShow()
{
    T_fmDS::FormShow();
    // A descendant that defined no fields has no row to edit, so this step is skipped.
    if (dt::HasFields(tbParametros)) {
        dt::EditParameters(tbParametros);
        Engine.FocusFirst();
    }
}

void T_fmDT::tbParametrosAfterPost(TDataSet *)
{
    if (!CloseAfterOK) tbParametros->Edit();
}
