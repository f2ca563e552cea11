/*
 * Edits the holidays, whose key is the date itself. Entering the empty date control proposes
 * today, and the post cuts any time of day from the key. After a post or a delete the holiday list
 * used by the date routines is reset, so that their calculations follow the change.
 */
#include "shell/cadastros/fmDBFeriados.h"

#include "core/values/FuncoesDatas.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"

T_fmDBFeriados::T_fmDBFeriados(QWidget *parent) : T_fmDBSimples(parent, u8("Feriados"), u8("Feriados"))
{
    Campo("Código", TFieldType::DateTime)->DisplayFormat = u8("dd/mm/yyyy");
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Funcional", TFieldType::Boolean)->Required = true;
    Campo("Bancário", TFieldType::Boolean)->Required = true;
    Campo("Status", TFieldType::Smallint);

    auto *data = Linha(u8("D&ata:"), new TDBDateEdit, "edData");
    data->SetDataSource(dsDados);
    data->SetDataField(u8("Código"));
    // Kept so that ControlEnter can recognise the date control among the others.
    edData = data;
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    auto *ckFuncional = Linha(new TDBCheckBox, "ckFuncional");
    ckFuncional->setText(u8("&Funcional"));
    ckFuncional->SetDataSource(dsDados);
    ckFuncional->SetDataField(u8("Funcional"));
    auto *ckBancario = Linha(new TDBCheckBox, "ckBancario");
    ckBancario->setText(u8("&Bancário"));
    ckBancario->SetDataSource(dsDados);
    ckBancario->SetDataField(u8("Bancário"));
}

void T_fmDBFeriados::ControlEnter(QWidget *Sender)
{
    T_fmDBSimples::ControlEnter(Sender);
    // A new holiday starts from today: the operator usually only moves the day.
    if (Sender != edData || !Editando()) return;
    TField *data = Field("Código");
    // Only an empty, modifiable key is filled, so a date already entered survives a return to the
    // control.
    if (data->IsNull() && data->CanModify()) data->SetAsDateTime(TDateTime::today());
}

void T_fmDBFeriados::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    if (SearchMode()) return;
    // Both flags are required fields: starting them at true means an untouched box still holds a
    // value.
    Field("Funcional")->SetAsBoolean(true);
    Field("Bancário")->SetAsBoolean(true);
}

void T_fmDBFeriados::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // A holiday is the whole day: the business-day routine compares dates at midnight.
    TField *data = DataSet->FieldByName(u8("Código"));
    // A key with 14:30 on it is stored as 00:00 of the same day; left as it was, it would not
    // equal a midnight date.
    if (!data->IsNull()) data->SetAsDateTime(data->AsDateTime().datePart());
}

void T_fmDBFeriados::tbDadosAfterPost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosAfterPost(DataSet);
    Funcoes::ResetFeriados();
}

void T_fmDBFeriados::tbDadosAfterDelete(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosAfterDelete(DataSet);
    // Needed here as well as after a post, or a removed holiday could still be counted.
    Funcoes::ResetFeriados();
}
