/*
 * Edits a single row of financial parameters in a data set that may be shared with the rest of the
 * program. The constructor picks the data set and binds six numeric fields to it; FormShow opens
 * it if needed and starts a first row when there is none; FormHide discards an unfinished edit and
 * reads the data again. T_fmPAVendas hooks the data source's change event to open or close the day
 * fields by their percentages.
 */
#include "security/fmPA.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/T_dm.h"
#include "shell/fm.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

namespace {

TDataSet *parametrosDoModulo()
{
    T_dm *dm = T_dm::dm();
    return dm ? dm->tbParametros : nullptr;
}

} // namespace

T_fmPA::T_fmPA(QWidget *parent, TDataSet *Parametros) : T_fmDS(parent)
{
    setObjectName(QStringLiteral("fmPA"));
    setWindowTitle(u8("Parâmetros"));
    if (!Parametros) Parametros = parametrosDoModulo();
    if (!Parametros) {
        // Without a data module (a tool, a test) the dialog keeps a copy of its own.
        auto *copia = new TQuery(this);
        copia->SetSQL(u8("SELECT * FROM Parâmetros"));
        Parametros = copia;
    }
    SetFormDataSet(Parametros);
    Mode = ds::mdEdit;
    CloseAfterOK = CloseAfterCancel = true;
    SaveWindowState = false;

    auto *form = new QFormLayout(pnCampos);
    // Builds one bound field with its label. The label's buddy lets the letter after the ampersand
    // move the focus to the field.
    const auto edicao = [&](const char *rotulo, const char *nome, const char *campo) {
        auto *edit = new TDBNumericEdit(pnCampos);
        edit->setObjectName(QString::fromLatin1(nome));
        edit->SetDataSource(dsDados);
        edit->SetDataField(u8(campo));
        auto *label = new QLabel(u8(rotulo), pnCampos);
        label->setBuddy(edit);
        form->addRow(label, edit);
        return edit;
    };
    edPercentualDeDesconto = edicao("&Desconto:", "edPercentualDeDesconto", "PercentualDeDesconto");
    edDiasParaDesconto = edicao("A&té:", "edDiasParaDesconto", "DiasParaDesconto");
    edPercentualDeMulta = edicao("&Multa:", "edPercentualDeMulta", "PercentualDeMulta");
    edDiasParaMulta = edicao("A&pós:", "edDiasParaMulta", "DiasParaMulta");
    edPercentualDeJuros = edicao("&Juros:", "edPercentualDeJuros", "PercentualDeJuros");
    edPercentualDeCustoIndireto = edicao("Custo &indireto:", "edPercentualDeCustoIndireto", "PercentualDeCustoIndireto");
}

void T_fmPA::FormShow()
{
    TDataSet *d = CheckedFormDataSet();
    // A data set that is already open is used as it stands, not reopened.
    if (!d->Active()) d->Open();
    // The installation's one row is Código 1; a database without it gets it at the first OK.
    if (d->IsEmpty() && d->State() == dsBrowse) {
        // Mode was set to edit in the constructor and is switched before the base class's FormShow
        // runs. The browse test above keeps a row already being inserted from being started twice.
        Mode = ds::mdInsert;
        d->Append();
        d->FieldByName(u8("Código"))->SetAsInteger(1);
    }
    T_fmDS::FormShow();
    Engine.FocusFirst();
}

void T_fmPA::FormHide()
{
    T_fmDS::FormHide();
    // What was not saved is dropped: the program goes on with the row as stored.
    TDataSet *d = FormDataSet();
    if (!d) return;
    try {
        // The pending edit is cancelled before closing; closing and opening then fetch the row
        // anew. An error here goes to fm::HandleException, so it does not leave FormHide.
        if (d->isEditing()) d->Cancel();
        d->Close();
        d->Open();
    } catch (...) {
        fm::HandleException();
    }
}

// ---------------------------------------------------------------------------------------------

T_fmPAVendas::T_fmPAVendas(QWidget *parent, TDataSet *Parametros) : T_fmPA(parent, Parametros)
{
    setObjectName(QStringLiteral("fmPAVendas"));
    // Assigning OnDataChange replaces the handler already there, so that one is saved and called
    // first.
    auto base = dsDados->OnDataChange;
    dsDados->OnDataChange = [this, base](TDataSource *source, TField *field) {
        if (base) base(source, field);
        dsDadosDataChange(field);
    };
}

void T_fmPAVendas::FormShow()
{
    T_fmPA::FormShow();
    // A null field means both pairs, which sets the day fields for the row just shown.
    dsDadosDataChange(nullptr);
}

void T_fmPAVendas::dsDadosDataChange(TField *Field)
{
    TDataSet *d = FormDataSet();
    // Changes can be reported before the row is open or while the form's controls are off; they
    // are ignored then.
    if (!d || !d->Active() || !FormControlsEnabled()) return;
    const QString nome = Field ? Field->FieldName() : QString();
    // The days count only with a percentage: without one they are emptied and closed.
    const auto dependente = [&](const char *percentual, TDBEdit *dias) {
        // A named field concerns only its own pair: a change of PercentualDeMulta leaves
        // edDiasParaDesconto alone.
        if (Field && nome.compare(u8(percentual), Qt::CaseInsensitive) != 0) return;
        TField *p = d->FieldByName(u8(percentual));
        // Null and 0 both count as no percentage: 2.5 opens the days, 0 closes them.
        const bool tem = !p->IsNull() && p->AsFloat() != 0;
        CtrlAccess({dias}, tem);
    };
    dependente("PercentualDeDesconto", edDiasParaDesconto);
    dependente("PercentualDeMulta", edDiasParaMulta);
}

// ---------------------------------------------------------------------------------------------

T_fmPARestaurante::T_fmPARestaurante(QWidget *parent, TDataSet *Parametros) : T_fmPAVendas(parent, Parametros)
{
    setObjectName(QStringLiteral("fmPARestaurante"));
    setWindowTitle(u8("Restaurante"));
}
