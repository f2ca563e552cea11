/*
 * Runs the window that edits one record: it opens the datasets, brings the record into the state
 * an operation needs, then posts, deletes or cancels and closes the datasets again. T_ds is the
 * modal dialog and TRecordEngine does the work on its dataset; the engine listens through dsDados,
 * decides which fields and buttons are enabled and explains refused posts and deletes. An Execute
 * method passes a prepare step to run, which calls it before exec; FormShow then lets the engine
 * discover the table and its keys, and the OK button returns to the engine. Mode, SearchMode and
 * the dataset's state steer these steps together. Show has to come before a search, a conflict
 * check or a delete check, because these depend on the table and key names it finds.
 */
#include "shell/ds.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QCollator>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <algorithm>

using namespace FuncoesForm;

namespace ds {

// Empty until something assigns it, so SearchBranch tests it first. It receives the control, the
// table, the field searched, the search fields and the fields to return; the key comes first in a
// returned list, and a single value is taken as the key itself.
std::function<QVariant(QWidget *, const QString &, const QString &, const QString &, const QString &)> LookupDialog;

// The lowest byte is red and the third is blue: 0x288BE6 gives red 230, green 139, blue 40, and
// 128 alone is a dark red. Bits above the third byte are ignored.
QColor ColorOf(int number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }

} // namespace ds

namespace {

const QString kNoDataSet = QStringLiteral("Informe um DataSet válido para este formulário.");

bool sameNames(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Null for a dataset that is no query, and for a null one; callers then skip the work that needs
// SQL or a connection.
TQuery *queryOf(TDataSet *dataSet) { return qobject_cast<TQuery *>(dataSet); }

} // namespace

// =============================================================================================

// The engine's handlers on its dataset, of types of their own so that the engine can tell
// them from handlers somebody else put there.
struct TRecordEngine::TPostErrorHook {
    // Compared in the destructor, so that an engine does not take off the hook another engine put
    // on the same dataset.
    TRecordEngine *engine;
    void operator()(TDataSet *s, const Exception &e, TDataAction &a) const { engine->postError(s, e, a); }
};
struct TRecordEngine::TBeforeDeleteHook {
    TRecordEngine *engine;
    void operator()(TDataSet *s) const { engine->beforeDelete(s); }
};

TRecordEngine::~TRecordEngine()
{
    // hooked_ is set by Show when it looks for the table. Hooks left on a dataset that outlives
    // the window would call a destroyed engine, hence the removal here; handlers of other types
    // stay.
    if (!hooked_) return;
    if (const auto *h = hooked_->OnPostError.target<TPostErrorHook>(); h && h->engine == this) hooked_->OnPostError = nullptr;
    if (const auto *h = hooked_->BeforeDelete.target<TBeforeDeleteHook>(); h && h->engine == this) hooked_->BeforeDelete = nullptr;
}

TRecordEngine::TRecordEngine(TOkCancelDialog *form, bool bottomBar) : form_(form), bottomBar_(bottomBar)
{
    dsDados = new TDataSource(form);
    dsDados->setObjectName(QStringLiteral("dsDados"));
    dsDados->OnDataChange = [this](TDataSource *, TField *field) { DataChange(field); };
    // the pending text of the focused control is written by leaving it; a control that keeps
    // the focus (its exit check refused) abandons the post silently
    dsDados->OnUpdateData = [this](TDataSource *) {
        QWidget *focused = QApplication::focusWidget();
        // Focus outside the field panel, on a button for instance, means that no field text is
        // pending.
        if (!focused || !form_->pnCampos->isAncestorOf(focused)) return;
        form_->buOK->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() == focused) throw EAbort();
    };
    // The default search. LocateKey and SearchBranch both go through LocateEvent, so a replacement
    // assigned to it serves both.
    LocateEvent = [this](const QString &fields, const QVariant &values, bool &found) { FormDataSetLocate(fields, values, found); };
    form->CtrlEnabledRule = [this](QWidget *c, TField *f, bool &handled) { CtrlEnabled(c, f, handled); };
}

TDataSet *TRecordEngine::FormDataSet() const { return dsDados->DataSet(); }

void TRecordEngine::SetFormDataSet(TDataSet *dataSet)
{
    if (dsDados->DataSet() != dataSet) dsDados->SetDataSet(dataSet);
}

TDataSet *TRecordEngine::CheckedFormDataSet() const
{
    if (!FormDataSet()) Funcoes::MyExcept_Sorry(QStringLiteral("nenhum dataset vinculado a este formulário."));
    return FormDataSet();
}

void TRecordEngine::FormDataSetLocate(const QString &fields, const QVariant &values, bool &found)
{
    found = CheckedFormDataSet()->Locate(fields, values);
}

// Entering search mode opens a new record that carries the key of the current one, ready to be
// typed over. Leaving it only clears the flag; ending the record in progress is left to the
// caller, as SearchBranch and buCancelarClick do.
void TRecordEngine::SetSearchMode(bool value)
{
    if (value == SearchMode) return;
    SearchMode = value;
    if (!value) return;
    TDataSet *d = CheckedFormDataSet();
    // Read before Append, which leaves the current row.
    const QVariant key = FormPrimaryKeyFields.isEmpty() ? Funcoes::VarNull() : d->FieldValues(FormPrimaryKeyFields);
    d->Append();
    if (!Funcoes::VarIsNull(key) && !FormPrimaryKeyFields.isEmpty()) d->SetFieldValues(FormPrimaryKeyFields, key);
    FocusFirst();
}

// Works once. Until then DataChange ignores its events, so the state change and the refresh that
// came too early are made up for here.
void TRecordEngine::EnableFormControls()
{
    if (FormControlsEnabled) return;
    FormControlsEnabled = true;
    if (dsDados->OnStateChange) dsDados->OnStateChange(dsDados);
    DataChange(nullptr);
}

void TRecordEngine::CtrlEnabled(QWidget *Control, TField *Field, bool &Handled)
{
    Handled = false;
    TDataSet *d = FormDataSet();
    // Handled stays false for a control without a field or with a field of another dataset: this
    // rule does not decide about it.
    if (!Field || !d || Field->DataSet() != d) return;
    const bool key = FormPrimaryKey.contains(Field);
    // A negative Tag on the control or bit 4 in the field's Tag keeps it disabled in every state:
    // a field Tag of 6 (4 + 2) blocks, a Tag of 3 does not.
    bool enabled = Tag(Control) >= 0 && !(Field->Tag & 4) && Field->CanModify();
    if (enabled) {
        switch (d->State()) {
        // While browsing with AutoEdit on, key fields are closed and the others open; in dsEdit
        // the key stays closed too, so an existing record keeps its key. An insert opens
        // everything, except in search mode, where only the key can be typed.
        case dsBrowse: enabled = !(dsDados->AutoEdit && dsDados->DataSet() == Field->DataSet()) || !key; break;
        case dsEdit: enabled = !key; break;
        case dsInsert: enabled = !SearchMode || key; break;
        default: enabled = false;
        }
    }
    Handled = true;
    Control->setEnabled(enabled);
}

void TRecordEngine::FocusFirst()
{
    // the fields are made after the panels, so the chain reaches them from the form itself
    for (QWidget *w = form_->nextInFocusChain(); w && w != form_; w = w->nextInFocusChain()) {
        if (!form_->pnCampos->isAncestorOf(w)) continue;
        // isVisibleTo asks whether the control will show once the window does, so the choice also
        // works before the window is on screen.
        if (w->isEnabled() && w->isVisibleTo(form_) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TRecordEngine::Show()
{
    TDataSet *d = FormDataSet();
    if (!d) {
        // The rejection is queued because the window is still in the middle of being shown; it
        // closes when the event loop runs again, after the exception has left this method.
        QMetaObject::invokeMethod(form_, [f = form_] { f->reject(); }, Qt::QueuedConnection);
        Funcoes::MyException(kNoDataSet);
    }
    // An empty table name marks the discovery as still to be done. Once a name is found, later
    // openings keep the keys and the hooks.
    if (FormTableName.isEmpty()) {
        // A handler already on the dataset has precedence; the engine fills only empty places.
        if (!d->OnPostError) d->OnPostError = TPostErrorHook{this};
        if (!d->BeforeDelete) d->BeforeDelete = TBeforeDeleteHook{this};
        hooked_ = d;
        if (TQuery *q = queryOf(d)) {
            auto *t = qobject_cast<TTable *>(q);
            FormTableName = t ? t->TableName() : q->MainTable();
        }
        if (!FormTableName.isEmpty()) {
            loadIndexes();
            for (const DataBase::TIndexDef &index : FormIndexDefs)
                if (index.Primary) {
                    FormPrimaryKeyFields = index.Fields;
                    FormPrimaryKey.clear();
                    // A key column the dataset lacks is left out of FormPrimaryKey, while
                    // FormPrimaryKeyFields still names it, so the two can differ in length.
                    for (const QString &name : index.Fields.split(u';', Qt::SkipEmptyParts))
                        if (TField *f = d->FindField(name)) FormPrimaryKey << f;
                    break;
                }
            findKeyFields();
        }
    }
    EnableFormControls();
}

// Keeps the unique indexes only, since they are the ones a post can violate. Their order also
// decides which conflict postError reports first.
void TRecordEngine::loadIndexes()
{
    TQuery *q = queryOf(FormDataSet());
    FormIndexDefs.clear();
    if (!q) return;
    for (const DataBase::TIndexDef &index : DataBase::GetIndexDefs(*q->ActiveConnection(), FormTableName))
        if (index.Unique) FormIndexDefs << index;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // the primary key first, the others by name
    std::stable_sort(FormIndexDefs.begin(), FormIndexDefs.end(), [&](const auto &a, const auto &b) {
        const QString ka = a.Primary ? QStringLiteral(" ") : a.Name, kb = b.Primary ? QStringLiteral(" ") : b.Name;
        return collator.compare(ka, kb) < 0;
    });
}

// Picks the fields to search by when no key is typed: the unique index that starts with the field
// right after the primary key. With the fields Codigo, Nome, Cidade, the key Codigo and a unique
// index "Nome;Cidade", the result is "Nome;Cidade"; without such an index it stays the primary
// key.
void TRecordEngine::findKeyFields()
{
    TDataSet *d = FormDataSet();
    FormFindKeyFields = FormPrimaryKeyFields;
    const int count = int(FormPrimaryKey.size());
    if (count < 1 || count >= d->FieldCount()) return;
    const int next = FormPrimaryKey.last()->Index() + 1;
    if (next >= d->FieldCount()) return;
    const QString nextName = d->Fields()[next]->FieldName();
    for (const DataBase::TIndexDef &index : FormIndexDefs)
        if (!index.Primary && sameNames(index.Fields.section(u';', 0, 0), nextName)) {
            FormFindKeyFields = index.Fields;
            return;
        }
}

void TRecordEngine::DataChange(TField *field)
{
    // A non-null field means that just one value changed, which affects neither the enabled state
    // nor the captions.
    if (field || !FormControlsEnabled) return;
    WinControlsAccess(form_->pnCampos, form_->CtrlEnabledRule);
    const TDataSetState state = dsDados->State();
    const bool editing = state == dsEdit || state == dsInsert || state == dsSetKey;
    for (QPushButton *b : form_->pnBotoes->findChildren<QPushButton *>()) {
        if (b == form_->buCancelar) {
            b->setEnabled(editing || state == dsBrowse);
            b->setText(state == dsBrowse && Mode != ds::mdDelete ? QStringLiteral("Fechar") : QStringLiteral("Cancelar"));
        } else {
            // Deleting and viewing happen in browse state, where nothing is being edited, so the
            // mode has to open the buttons there.
            b->setEnabled(editing || Mode == ds::mdDelete || (bottomBar_ && Mode == ds::mdView));
        }
    }
}

// Does nothing unless the record is being edited. Any refusal, from the pending text, the required
// fields or the database, is raised again so that buOKClick stops before closing the window; the
// focus is brought back if it was lost from the window.
void TRecordEngine::PostEditing()
{
    TDataSet *d = CheckedFormDataSet();
    if (!d->isEditing()) return;
    try {
        d->UpdateRecord();   // the text still being typed counts for the required fields
        FormCheckRequiredFields(form_, d);
        d->Post();
    } catch (...) {
        if (!QApplication::focusWidget() || !form_->isAncestorOf(QApplication::focusWidget())) FocusFirst();
        throw;
    }
    if (!QApplication::focusWidget() || !form_->isAncestorOf(QApplication::focusWidget())) FocusFirst();
}

// False when the user declines. A delete refused by beforeDelete leaves as an exception, so true
// means that the row was deleted.
bool TRecordEngine::ConfirmDelete()
{
    if (!Funcoes::Confirma(QStringLiteral("O registro atual será permanentemente excluído.\n\nVocê deseja continuar?"), false, true))
        return false;
    CheckedFormDataSet()->Delete();
    return true;
}

void TRecordEngine::SearchBranch()
{
    TDataSet *d = CheckedFormDataSet();
    d->UpdateRecord();   // the key still being typed
    QVariant v = FormPrimaryKeyFields.isEmpty() ? Funcoes::VarNull() : d->FieldValues(FormPrimaryKeyFields);
    // With no key typed and a key of one column, the user may search by the field findKeyFields
    // chose, provided it differs from the key itself.
    if (Funcoes::VarIsNull(v) && FormPrimaryKey.size() == 1 && !sameNames(FormFindKeyFields, FormPrimaryKeyFields)) {
        const QString first = FormFindKeyFields.section(u';', 0, 0);
        if (QWidget *control = ControlForField(form_->pnCampos, d, first)) {
            if (!ds::LookupDialog) {
                Funcoes::Alerta(QStringLiteral("A pesquisa por '%1' ainda não está disponível nesta versão. Informe o código.")
                                    .arg(d->FieldByName(first)->DisplayName()));
                return;   // stays in search mode on the typed record
            }
            // The key is requested ahead of the search fields, which is why the first element of a
            // returned list is the key.
            const QVariant result = ds::LookupDialog(control, FormTableName, first, FormFindKeyFields,
                                                     FormPrimaryKeyFields + u';' + FormFindKeyFields);
            v = result.typeId() == QMetaType::QVariantList ? result.toList().value(0, Funcoes::VarNull()) : result;
        }
    }
    // The typed record was only a search form: it is cancelled, and the dataset is reopened to
    // read its rows anew before the search. Without a key the method ends here, out of search
    // mode.
    SearchMode = false;
    d->Cancel();
    d->Close();
    d->Open();
    if (Funcoes::VarIsNull(v) || !v.isValid()) return;
    try {
        bool found = false;
        LocateEvent(FormPrimaryKeyFields, v, found);
        if (!found) Funcoes::MyException(QStringLiteral("Valor de procura não encontrado."));
    } catch (...) {
        // Not found, or the search failed: the user is back in search mode on a blank record.
        // Setting the flag directly avoids the copy of the current row's key that SetSearchMode
        // makes.
        SearchMode = true;
        d->Append();
        throw;
    }
}

// A refused post: when the database names a repeated unique value, the index it repeats is
// found by asking for each unique index whether another row holds the record's values.
void TRecordEngine::postError(TDataSet *, const Exception &e, TDataAction &action)
{
    const auto *db = dynamic_cast<const EDatabaseError *>(&e);
    // Other errors leave action as it came, and so does a repeated value for which no index is
    // found below.
    if (!db || db->kind() != EDatabaseError::UniqueViolation) return;
    for (const DataBase::TIndexDef &index : FormIndexDefs)
        if (keyConflict(index.Fields)) {
            TDataSet *d = FormDataSet();
            const QStringList fields = index.Fields.split(u';', Qt::SkipEmptyParts);
            if (TField *f = d->FindField(fields.value(0))) {
                if (QWidget *c = ControlForField(form_->pnCampos, d, f->FieldName())) MyFocusControl(c);
                else f->FocusControl();
            }
            const QString labels = DataBase::GetDisplayLabels(d, index.Fields);
            Funcoes::Erro(fields.size() == 1 ? QStringLiteral("O campo '%1' não pode ser repetido.").arg(labels)
                                             : QStringLiteral("Os campos '%1' não podem ser repetidos.").arg(labels));
            action = daAbort;
            return;
        }
}

// Looks for rows that already hold the record's values in these fields. For an insert one such row
// is a conflict; for an edit the record's own row may turn up, so primary keys are compared: while
// editing key 7, row 7 does not count and row 9 does.
bool TRecordEngine::keyConflict(const QString &fields)
{
    TDataSet *d = FormDataSet();
    TQuery *q = queryOf(d);
    if (!q || FormPrimaryKeyFields.isEmpty()) return false;
    QVariantList params;
    for (const QString &name : fields.split(u';', Qt::SkipEmptyParts)) {
        TField *f = d->FindField(name);
        if (!f) return false;
        params << f->Value();
    }
    const QString sql = QStringLiteral("SELECT ") + QString(FormPrimaryKeyFields).replace(u';', u',') + u' '
        + QStringLiteral("FROM ") + FormTableName + u' ' + QStringLiteral("WHERE\n") + DataBase::QueryKey(fields);
    const TSqlRows rows = q->ActiveConnection()->Select(sql, params);
    if (rows.rows.isEmpty()) return false;
    if (d->State() == dsInsert) return true;
    const QVariant mine = d->FieldValues(FormPrimaryKeyFields);
    for (const auto &row : rows.rows) {
        // A key of one column is compared as a plain value, a longer one as a list of its columns.
        const QVariant theirs = row.size() == 1 ? row[0] : QVariant(QVariantList(row.begin(), row.end()));
        if (!Funcoes::CompareVar(mine, theirs)) return true;
    }
    return false;
}

// Refuses the delete while other tables refer to the record. Each relation reads "table;column",
// and the rows holding the key in that column are counted. All relations are gone through before
// raising, so one message names every table in the way.
void TRecordEngine::beforeDelete(TDataSet *d)
{
    if (FormTableName.isEmpty() || FormPrimaryKeyFields.isEmpty()) return;
    QStringList relations;
    DataBase::GetRelationships(FormTableName, relations);
    const QVariant key = d->FieldValues(FormPrimaryKeyFields);
    QStringList lines;
    for (const QString &relation : relations) {
        const QString table = relation.section(u';', 0, 0), column = relation.section(u';', 1, 1);
        const int count = DataBase::LookupQuery(table, column, key, QStringLiteral("COUNT(*)")).toInt();
        if (count > 0)
            lines << QStringLiteral("  *")
                         + Funcoes::Concorda(QStringLiteral("%c registro*s relacionado*s na tabela '%1'.").arg(table), QChar(), count);
    }
    if (lines.isEmpty()) return;
    Funcoes::MyException(Funcoes::Concorda(QStringLiteral("Desculpe, não é possível a exclusão do registro solicitado pois "
                                                          "violaria a*s seguinte*s regra*s de relacionamento:"),
                                           QChar(), lines.size())
                         + QStringLiteral("\n\n") + lines.join(u'\n'));
}

// =============================================================================================

T_ds::T_ds(QWidget *parent) : T_dl(parent), Engine(this, true), dsDados(Engine.dsDados)
{
}

void T_ds::FormCreate()
{
    // Creation runs at the first opening: what the caller chose after constructing the dialog
    // (the mode of the opening operation, FormReadOnly, which starts False) stays as chosen.
    DataBase::AssertDateTime();
    DataBase::ExecutePendings();
    T_dl::FormCreate();
}

void T_ds::FormShow()
{
    T_dl::FormShow();
    // Raises when no dataset is set, so the code below can use d without a test.
    Engine.Show();
    // The caption is taken once, without its suffix; otherwise a second opening would give "X
    // (editando) (editando)".
    if (!captionKept_) {
        captionKept_ = true;
        baseCaption_ = windowTitle();
    }
    TDataSet *d = FormDataSet();
    QString suffix;
    switch (Engine.Mode) {
    case ds::mdInsert:
        // ExecuteInsert has already appended and filled in the given values; the state test keeps
        // a second Append from replacing that record.
        if (d->State() == dsBrowse) d->Append();
        suffix = QStringLiteral("incluindo");
        break;
    case ds::mdEdit:
        if (d->State() == dsBrowse) d->Edit();
        suffix = QStringLiteral("editando");
        break;
    case ds::mdDelete:
        buOK->setText(QStringLiteral("Excluir"));
        suffix = QStringLiteral("excluindo");
        break;
    case ds::mdView: suffix = QStringLiteral("visualizando"); break;
    default: break;
    }
    setWindowTitle(suffix.isEmpty() ? baseCaption_ : baseCaption_ + QStringLiteral(" (") + suffix + u')');
    // A record being typed starts on its first field, not on the buttons made before the
    // fields: the operator types at once.
    if (d->isEditing() && !pnCampos->isAncestorOf(QApplication::focusWidget())) Engine.FocusFirst();
}

// Tries the rows already loaded first. If that fails and the query has parameters, the values
// become its parameters and it is read again, as its rows may belong to another key; a closed
// dataset is opened only after that, so it opens with the right parameters.
void T_ds::LocateKey(const QString &names, const QVariant &values)
{
    keyFieldNames_ = names;
    keyFieldValues_ = values;
    if (names.trimmed().isEmpty()) Funcoes::MyExcept_Sorry(QStringLiteral("campos da chave de busca não informados."));
    if (Funcoes::VarIsNull(values) || !values.isValid())
        Funcoes::MyExcept_Sorry(QStringLiteral("valores da chave de busca não informados."));
    Registro_BeforeLocate(names, values);
    TDataSet *d = CheckedFormDataSet();
    bool found = false;
    if (d->Active()) Engine.LocateEvent(names, values, found);
    if (found) return;
    if (TQuery *q = queryOf(d); q && q->Parameters().Count() > 0) {
        DataBase::SetParameters(q, values);
        if (q->Active()) q->Requery();
    }
    if (!d->Active()) d->Open();
    Engine.LocateEvent(names, values, found);
    if (!found) Funcoes::MyExcept_Sorry(QStringLiteral("chave de busca não encontrada."));
}

// The frame common to the four operations: datasets opened, prepare, the window centred, exec,
// datasets closed in reverse order. An exception from prepare, such as a key not found, closes
// them too and goes on to the caller; the window is then not shown.
bool T_ds::run(quint8 mode, int color, const std::function<void()> &prepare)
{
    SaveWindowState = false;
    Engine.Mode = mode;
    GProcColor = ds::ColorOf(color);
    OpenDBCtrlDataSets(this);
    OpenComponentDataSets(this);
    try {
        prepare();
        // Centred by the size it will show with: before the first show a window not resized
        // by hand still has the toolkit's nominal size, not its layout's, and a big dialog
        // centred by that one ran off the screen's right and bottom.
        if (QScreen *screen = QApplication::primaryScreen()) {
            const QRect tela = screen->availableGeometry();
            const QSize tamanho = testAttribute(Qt::WA_Resized) ? size() : sizeHint().expandedTo(minimumSize());
            QPoint canto = tela.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2);
            // A window larger than the screen keeps its top left corner visible: 1500 wide on a
            // screen from 0 to 1365, it would start at 682 - 750 = -68 and is moved to 0.
            canto.setX(qMax(tela.left(), canto.x()));
            canto.setY(qMax(tela.top(), canto.y()));
            move(canto);
        }
        exec();
    } catch (...) {
        CloseComponentDataSets(this);
        CloseDBCtrlDataSets(this);
        throw;
    }
    CloseComponentDataSets(this);
    CloseDBCtrlDataSets(this);
    return Confirmed;
}

bool T_ds::ExecuteInsert(const QString &names, const QVariant &values, bool closeAfterOK)
{
    CloseAfterOK = closeAfterOK;
    return run(ds::mdInsert, 0x8000, [&] {
        TDataSet *d = CheckedFormDataSet();
        if (!d->Active()) d->Open();
        d->Append();
        if (!names.isEmpty()) {
            // Kept for buOKClick, which fills the same values into the next record when inserting
            // goes on.
            DefaultFieldNames = names;
            DefaultFieldValues = values;
            d->SetFieldValues(names, values);
        }
    });
}

bool T_ds::ExecuteEdit(const QString &names, const QVariant &values)
{
    CloseAfterOK = CloseAfterCancel = true;
    return run(ds::mdEdit, 0x288BE6, [&] {
        LocateKey(names, values);
        if (!FormDataSet()->isEditing()) FormDataSet()->Edit();
    });
}

bool T_ds::ExecuteDelete(const QString &names, const QVariant &values)
{
    CloseAfterOK = CloseAfterCancel = true;
    return run(ds::mdDelete, 128, [&] {
        LocateKey(names, values);
        // The record is only shown for confirmation, so the data source must not start an edit by
        // itself.
        dsDados->AutoEdit = false;
    });
}

bool T_ds::ExecuteView(const QString &names, const QVariant &values, const QString &caption, int color)
{
    CloseAfterOK = CloseAfterCancel = true;
    return run(ds::mdView, color ? color : 0x800000, [&] {
        LocateKey(names, values);
        dsDados->AutoEdit = false;
        if (!caption.isEmpty()) {
            setWindowTitle(caption);
            baseCaption_ = caption;
            // Tells FormShow that the base caption is already settled; it still adds its suffix to
            // it.
            captionKept_ = true;
        }
    });
}

void T_ds::buOKClick()
{
    DataBase::AssertDateTime();
    TDataSet *d = CheckedFormDataSet();
    if (Engine.SearchMode && d->State() == dsInsert) {
        Engine.SearchBranch();
        return;
    }
    if (Engine.Mode != ds::mdDelete) {
        // Read before posting, because a successful post ends the insert state.
        const bool inserting = d->State() == dsInsert;
        Engine.PostEditing();
        T_dl::buOKClick();
        // Continuous entry: as long as the window stays open after OK, a new record with the same
        // defaults follows at once.
        if (inserting && Engine.AutoInsert && !CloseAfterOK) {
            d->Append();
            if (!DefaultFieldNames.isEmpty()) d->SetFieldValues(DefaultFieldNames, DefaultFieldValues);
            Engine.FocusFirst();
        }
        return;
    }
    if (Engine.ConfirmDelete()) {
        T_dl::buOKClick();
        if (isVisible()) done(Accepted);
    }
}

void T_ds::buCancelarClick()
{
    // Cleared before Cancel, since the refresh it sets off reads both: the button says "Fechar" in
    // browse state only when the mode is not delete.
    Engine.Mode = ds::mdNone;
    Engine.SearchMode = false;
    TDataSet *d = FormDataSet();
    if (d && d->isEditing()) {
        d->Cancel();
        Engine.FocusFirst();
        // Without CloseAfterCancel the first click only drops the changes and a second one closes
        // the window.
        if (CloseAfterCancel) T_dl::buCancelarClick();
        return;
    }
    T_dl::buCancelarClick();
}

// Accepting, rejecting and the Esc key all end here, so an unfinished edit is dropped before run
// closes the datasets. A record already posted is no longer being edited and stays as saved.
void T_ds::done(int result)
{
    if (TDataSet *d = FormDataSet(); d && d->isEditing()) d->Cancel();
    T_dl::done(result);
}
