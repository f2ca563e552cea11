/*
 * Drives a dialog that works on one record of a dataset through its TRecordEngine. FormShow puts
 * the dataset into the state that Mode asks for, so Mode has to be set by then. OK posts, deletes
 * or searches according to mode and dataset state, and Cancel undoes the pending edit before it
 * closes anything.
 */
#include "shell/fmDS.h"

#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"

#include <QtGui/QPalette>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

T_fmDS::T_fmDS(QWidget *parent) : T_fmDL(parent), Engine(this, false), dsDados(Engine.dsDados)
{
    Engine.AutoInsert = false;
    // the record dialog turns the form and its panels white
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(pnCampos), static_cast<QWidget *>(pnConfirmacao)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, Qt::white);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void T_fmDS::FormCreate()
{
    // the mode was set by the caller (or the opening operation) before the dialog runs
    DataBase::AssertDateTime();
    DataBase::ExecutePendings();
    T_fmDL::FormCreate();
}

void T_fmDS::FormShow()
{
    // Decided here because Mode is not yet known in the constructor.
    if (Engine.Mode == ds::mdInsert) Engine.AutoInsert = true;
    T_fmDL::FormShow();
    Engine.Show();
    TDataSet *d = FormDataSet();
    switch (Engine.Mode) {
    case ds::mdInsert: d->Append(); break;
    case ds::mdEdit: d->Edit(); break;
    case ds::mdDelete: buOK->setText(QStringLiteral("Excluir")); break;
    default: break;
    }
}

void T_fmDS::buOKClick()
{
    TDataSet *d = CheckedFormDataSet();
    if (Engine.Mode == ds::mdDelete) {
        if (Engine.ConfirmDelete()) close();
        return;
    }
    if (d->State() == dsInsert && !Engine.SearchMode && Engine.AutoInsert) {
        // This path skips the base handler, so the confirmation is recorded here, before the post.
        Confirmed = true;
        Engine.PostEditing();
        d->Append();
        Engine.FocusFirst();
        return;
    }
    if (!Engine.SearchMode) {
        Engine.PostEditing();
        T_fmDL::buOKClick();
        return;
    }
    if (d->State() == dsInsert) Engine.SearchBranch();
}

void T_fmDS::buCancelarClick()
{
    TDataSet *d = FormDataSet();
    if (d && d->isEditing()) {
        Engine.SearchMode = false;
        d->Cancel();
        Engine.FocusFirst();
        // Without CloseAfterCancel the first Cancel undoes the edit and a second one, finding
        // nothing in edit, reaches the base handler.
        if (!CloseAfterCancel) return;
    } else if (Engine.SearchMode) {
        Engine.SearchMode = false;
        if (d) d->Cancel();
        if (!CloseAfterOK && BorderStyle() != bsNone && BorderStyle() != bsDialog) return;
    }
    T_fmDL::buCancelarClick();
}

void T_fmDS::done(int result)
{
    // Drops a record still in edit when the dialog ends by another way than OK or Cancel.
    if (TDataSet *d = FormDataSet(); d && d->isEditing()) d->Cancel();
    T_fmDL::done(result);
}
