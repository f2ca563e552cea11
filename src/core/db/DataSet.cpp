/*
 * Keeps rows in memory behind a cursor, with browse, edit and insert states, filters, ordering,
 * calculated fields and notices to attached sources. rows_ owns the row objects; view_, or
 * segments_ when a large result is read in pages, holds raw pointers to them in visible order, and
 * cur_ is a position in that order. An edit works on buffer_ and reaches its row in Post, once
 * InternalPost has accepted it. Navigation and reordering first go through CheckBrowseMode, which
 * saves or cancels a pending edit. Field values are read through activeValues, where override_ can
 * substitute another row without moving the cursor.
 */
#include "core/db/DataSet.h"
#include "core/db/DataSetFilter.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <algorithm>

using namespace Funcoes;
using DataSetDetail::CompareValues;

namespace {

// Restores a member on leaving the scope, exceptions included.
template <typename T>
class Restore {
public:
    // Takes a copy of the current value and holds a reference to the member, so the guard must be
    // created before the member is changed and must not outlive its owner.
    explicit Restore(T &ref) : ref_(ref), saved_(ref) {}
    ~Restore() { ref_ = saved_; }
private:
    T &ref_;
    T saved_;
};

// Splits on semicolons, trims each name and drops blank parts: " A ; ;B" gives "A" and "B". The
// order is kept because key values are paired with these names by position.
QStringList splitNames(const QString &names)
{
    QStringList list;
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty()) list.append(n.trimmed());
    return list;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, notifications

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

// A source may outlive its dataset. Clearing its pointer here keeps ~TDataSource and SetDataSet
// from reaching into the list of a destroyed dataset.
TDataSet::~TDataSet()
{
    for (TDataSource *source : sources_) source->dataSet_ = nullptr;
}

// Does not return: it throws in every case. Callers such as FieldByName and checkActive rely on
// that and carry on as if the check had passed.
void TDataSet::DatabaseError(const QString &message) const
{
    throw EDatabaseError(Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message);
}

// Calls f for each enabled source, or for none while controls are disabled. The loop runs over a
// copy of the list, so a handler may attach or detach sources without disturbing it; a source
// attached meanwhile is not called in this round.
template <typename F>
void TDataSet::notify(F f)
{
    if (disableCount_ > 0) return;
    // a handler may destroy another source of this dataset
    QList<QPointer<TDataSource>> sources;
    for (TDataSource *source : sources_) sources.append(source);
    for (const QPointer<TDataSource> &source : sources)
        if (source && source->enabled_) f(source.data());
}

void TDataSet::notifyState()
{
    notify([](TDataSource *s) {
        if (s->OnStateChange) s->OnStateChange(s);
        emit s->stateChanged();
    });
}

void TDataSet::notifyData(TField *field)
{
    notify([field](TDataSource *s) {
        if (s->OnDataChange) s->OnDataChange(s, field);
        emit s->dataChanged(field);
    });
}

void TDataSet::notifyReset()
{
    notify([](TDataSource *s) { emit s->recordsReset(); });
}

void TDataSet::notifyFocus(TField *field)
{
    notify([field](TDataSource *s) { emit s->focusControl(field); });
}

void TDataSet::Recalculate()
{
    CheckBrowseMode();
    calcAll();
    notifyReset();
    notifyData(nullptr);
}

void TDataSet::EnableControls()
{
    // An unmatched call does nothing, and with nested disabling only the last call goes on: a
    // count of 2 drops to 1 and returns. Notices sent while disabled were dropped rather than
    // stored, so the sources are told to reread everything.
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    notifyReset();
    notifyState();
    notifyData(nullptr);
}

void TDataSet::setState(TDataSetState state)
{
    // Notifies at once, and only on a real change. Open, doInsert and Delete assign state_
    // directly instead, because their cursor, buffer or view is not yet ready for a handler to
    // look at.
    if (state_ == state) return;
    state_ = state;
    notifyState();
}

void TDataSet::checkActive() const
{
    if (state_ == dsInactive)
        DatabaseError(QStringLiteral("Não é possível executar esta operação em um conjunto de dados fechado."));
}

void TDataSet::checkNotEmpty() const
{
    if (viewSize() == 0)
        DatabaseError(QStringLiteral("Não é possível executar esta operação em um conjunto de dados vazio."));
}

QVector<QVariant> *TDataSet::activeValues() const
{
    // The order of the tests matters. An override comes first, so that calculation, filtering and
    // lookup can read another row even during an edit; then the edit buffer; then the stored
    // current row. Null means that there is no row to read, as in an empty view.
    if (override_) return override_;
    if (state_ == dsEdit || state_ == dsInsert) return const_cast<QVector<QVariant> *>(&buffer_);
    if (cur_ >= 0 && cur_ < viewSize()) return &rowAt(cur_)->values;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Fields

TField *TDataSet::FindField(const QString &name) const
{
    // The search starts just after the last field found and wraps round, so code that reads fields
    // in their own order hits on the first comparison. With 5 fields and the last hit at 1, it
    // tries 2, 3, 4, 0, 1. The modulo also keeps an old lastFound_ in range after the field list
    // has shrunk, and an empty list never enters the loop.
    const QStringView n = QStringView(name).trimmed();
    const qsizetype count = fields_.size();
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype i = (lastFound_ + 1 + k) % count;
        TField *f = fields_[i];
        // names that differ only in case have the same length
        if (f->name_.size() == n.size() && f->name_.compare(n, Qt::CaseInsensitive) == 0) {
            lastFound_ = i;
            return f;
        }
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f) DatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name.trimmed()));
    return f;
}

QList<TField *> TDataSet::GetFieldList(const QString &names) const
{
    // Raises on the first unknown name, so a returned list matches the given names one for one.
    QList<TField *> list;
    for (const QString &n : splitNames(names)) list.append(FieldByName(n));
    return list;
}

QStringList TDataSet::GetDataFieldNames() const
{
    QStringList names;
    for (TField *f : fields_)
        if (f->kind_ == fkData) names.append(f->name_);
    return names;
}

TField *TDataSet::AddField(const QString &name, TFieldType type, TFieldKind kind, int size)
{
    if (FindField(name)) DatabaseError(QStringLiteral("Campo '%1' duplicado.").arg(name));
    // Data fields take their columns from FieldDefs when the dataset opens, so only calculated and
    // lookup fields can join an open one.
    if (kind == fkData && Active())
        DatabaseError(QStringLiteral("Não é possível incluir um campo de dados com o conjunto aberto."));
    auto *f = new TField(this, name, type, kind, size);
    fields_.append(f);
    if (Active()) {   // a calculated column for every row
        // The new field takes the column after the highest one in use. Each stored row and the
        // edit buffer must grow with it, since fields index straight into those vectors.
        int cols = 0;
        for (TField *g : fields_) cols = std::max(cols, g->col_ + 1);
        f->col_ = cols;
        for (auto &row : rows_) row->values.append(VarNull());
        buffer_.append(VarNull());
        calcAll();
    }
    return f;
}

void TDataSet::buildFields()
{
    // Gives data fields the columns 0 to n-1 in FieldDefs order and puts the others after them: 3
    // definitions and 2 calculated fields get 0, 1, 2 and 3, 4. Post, Delete and DataRows depend
    // on this when they cut the first n values out of a row. A field that already exists is kept,
    // with its handlers, and takes only type and size from the definition.
    QList<TField *> data, other;
    for (int i = 0; i < FieldDefs.size(); ++i) {
        const TFieldDef &def = FieldDefs[i];
        TField *f = FindField(def.name);
        if (f && f->kind_ != fkData) DatabaseError(QStringLiteral("Campo '%1' duplicado.").arg(def.name));
        if (!f) {
            f = new TField(this, def.name, def.type, fkData, def.size);
            // A column that numbers itself is not marked required, otherwise Post would refuse a
            // new row whose number is still null.
            f->Required = def.required && !def.autoIncrement;
            f->ReadOnly = def.readOnly;
        } else {
            f->type_ = def.type;
            f->size_ = def.size;
        }
        f->col_ = i;
        data.append(f);
    }
    int col = int(FieldDefs.size());
    for (TField *f : fields_) {
        if (data.contains(f)) continue;
        if (f->kind_ == fkData) { delete f; continue; }   // a column the backend no longer has
        f->col_ = col++;
        other.append(f);
    }
    fields_ = data + other;
}

QVariant TDataSet::FieldValues(const QString &names) const
{
    // One name gives the plain value, several give a list in the order of the names. Lookup and
    // calcRow use the same convention for keys and results.
    const QList<TField *> list = GetFieldList(names);
    if (list.size() == 1) return list[0]->Value();
    QVariantList values;
    for (TField *f : list) values.append(f->Value());
    return values;
}

void TDataSet::SetFieldValues(const QString &names, const QVariant &values)
{
    const QList<TField *> list = GetFieldList(names);
    if (list.size() == 1 && !VarIsArray(values)) { list[0]->SetValue(values); return; }
    const QVariantList v = values.toList();
    // The counts are compared before the first assignment, so a mismatch leaves all the fields as
    // they were.
    if (v.size() != list.size())
        DatabaseError(QStringLiteral("Número de valores diferente do número de campos em '%1'.").arg(names));
    for (int i = 0; i < list.size(); ++i) list[i]->SetValue(v[i]);
}

void TDataSet::setFieldValue(TField *field, const QVariant &value)
{
    // While calculated fields are being worked out, only fields that are not data fields may be
    // written, because the target is then a stored row and not an edit buffer.
    if (state_ == dsCalcFields) {
        if (field->kind_ == fkData)
            DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão."));
    } else if (!isEditing()) {
        DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão."));
    }
    if (field->ReadOnly && field->kind_ == fkData && state_ != dsSetKey)
        DatabaseError(QStringLiteral("O campo '%1' não pode ser modificado.").arg(field->DisplayName()));
    // Conversion and range check come before the store, so a value that fails either leaves the
    // row and modified_ untouched.
    const QVariant converted = field->Convert(value);
    field->checkRange(converted);
    QVector<QVariant> *values = activeValues();
    if (!values || field->col_ < 0 || field->col_ >= values->size()) return;
    // The new value is stored before OnValidate runs, so that the handler can read it through the
    // field. The old one is kept to be put back if the handler raises.
    const QVariant old = (*values)[field->col_];
    (*values)[field->col_] = converted;
    // A calculated value does not count as a modification and runs no field events or notices;
    // otherwise each recalculation would mark the row as changed.
    if (state_ == dsCalcFields) return;
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            (*activeValues())[field->col_] = old;
            throw;
        }
    }
    modified_ = true;
    if (field->OnChange) field->OnChange(field);
    // Recalculated after OnChange, so that the calculated fields also reflect what the handler
    // wrote to other fields.
    if (isEditing()) calcRow(buffer_);
    notifyData(field);
}

// ---------------------------------------------------------------------------------------------
// Calculated and lookup fields

void TDataSet::calcRow(QVector<QVariant> &values)
{
    // Without lookup fields or an OnCalcFields handler there is nothing to compute, which spares
    // the work for each row loaded.
    bool any = bool(OnCalcFields);
    for (TField *f : fields_) any = any || f->kind_ == fkLookup;
    if (!any) return;
    // Both guards are needed: the override makes field reads and writes land in the given row, and
    // the state lets calculated fields be written. Being guards, they also put things back when a
    // handler raises.
    Restore<QVector<QVariant> *> keepOverride(override_);
    Restore<TDataSetState> keepState(state_);
    override_ = &values;
    state_ = dsCalcFields;
    // Lookup fields are filled in field order and before OnCalcFields, so the handler can use
    // their results, and a lookup may take an earlier lookup field as its key.
    for (TField *f : fields_) {
        if (f->kind_ != fkLookup) continue;
        QVariant v = VarNull();
        if (f->LookupDataSet && f->LookupDataSet->Active()) {
            const QVariant keys = FieldValues(f->KeyFields);
            // A key with a null part is not searched at all, and the field becomes null, as it
            // does when no row matches.
            if (!NullInVar(keys)) v = f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
        }
        values[f->col_] = VarIsArray(v) ? VarNull() : f->Convert(v);
    }
    if (OnCalcFields) OnCalcFields(this);
}

void TDataSet::calcAll()
{
    for (auto &row : rows_) calcRow(row->values);
}

// ---------------------------------------------------------------------------------------------
// Open, close, refresh

TDataSet::Row *TDataSet::newRow()
{
    // rows_ holds each row through a unique_ptr, so a Row pointer stays valid when the vector
    // grows, rotates or is sorted, until the row itself is erased. The id serves as its bookmark.
    // All columns start as null, wide enough for the highest column in use.
    auto row = std::make_unique<Row>();
    row->id = nextId_++;
    int cols = 0;
    for (TField *f : fields_) cols = std::max(cols, f->col_ + 1);
    row->values.fill(VarNull(), cols);
    Row *p = row.get();
    rows_.push_back(std::move(row));
    return p;
}

void TDataSet::SetRows(const QList<QVector<QVariant>> &rows)
{
    // Replaces the row objects and ends paging, but leaves view_ as it was, with pointers to the
    // rows just freed. The caller has to rebuild the view before anything reads it. Missing
    // trailing values stay null and surplus ones are ignored.
    rows_.clear();
    paged_ = false;
    segments_.clear();
    pagedCount_ = 0;
    const int n = int(FieldDefs.size());
    for (const QVector<QVariant> &values : rows) {
        Row *row = newRow();
        for (int i = 0; i < n && i < values.size(); ++i) row->values[i] = values[i];
    }
    calcAll();
}

QList<QVector<QVariant>> TDataSet::DataRows() const
{
    QList<QVector<QVariant>> list;
    for (const auto &row : rows_) list.append(row->values.mid(0, FieldDefs.size()));
    return list;
}

void TDataSet::Open()
{
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(this);
    QList<TFieldDef> defs = FieldDefs;
    QList<QVector<QVariant>> rows;
    // Runs before the state changes: if the backend raises here, the dataset is still closed and
    // its FieldDefs are unchanged.
    InternalOpen(defs, rows);
    FieldDefs = defs;
    buildFields();
    state_ = dsBrowse;   // calculated fields may read the dataset while the rows are set
    try {
        // InternalHasMore tells that the rows delivered are not the whole result. If the view can
        // be paged they are dropped, and pagedStart counts and reads afresh; if not,
        // InternalRefresh fetches the full set.
        if (InternalHasMore() && canPage()) {
            SetRows({});
            rows.clear();
            pagedStart(nullptr);
        } else {
            if (InternalHasMore()) InternalRefresh(rows);   // every row, after all
            SetRows(rows);
            rebuildView(nullptr);
        }
    } catch (...) {
        // Once the state says open, a failure has to undo all of it by hand, including the
        // backend's side, so that a later Open starts from nothing.
        state_ = dsInactive;
        rows_.clear();
        view_.clear();
        segments_.clear();
        paged_ = false;
        pagedCount_ = 0;
        InternalClose();
        throw;
    }
    cur_ = viewSize() == 0 ? -1 : 0;
    bof_ = true;
    eof_ = viewSize() == 0;
    modified_ = false;
    notifyReset();
    notifyState();
    notifyData(nullptr);
    if (AfterOpen) AfterOpen(this);
    if (viewSize() > 0 && AfterScroll) AfterScroll(this);
}

void TDataSet::Close()
{
    // A pending edit is neither posted nor cancelled here: the buffer is simply cleared. Code that
    // wants it saved must call Post or CheckBrowseMode first.
    if (!Active()) return;
    if (BeforeClose) BeforeClose(this);
    InternalClose();
    state_ = dsInactive;
    view_.clear();
    rows_.clear();
    segments_.clear();
    bookmarks_.clear();
    paged_ = false;
    pagedCount_ = 0;
    buffer_.clear();
    editRow_ = beforeInsert_ = nullptr;
    cur_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    notifyReset();
    notifyState();
    if (AfterClose) AfterClose(this);
}

void TDataSet::Requery()
{
    Close();
    Open();
}

// By default a save or a deletion needs no backend and always succeeds, so the change lives only
// in the rows held here.
void TDataSet::InternalPost(QVector<QVariant> &, const QVector<QVariant> *) {}
void TDataSet::InternalDelete(const QVector<QVariant> &) {}

void TDataSet::InternalRefresh(QList<QVector<QVariant>> &rows)
{
    // Works on a copy of the definitions, because the existing fields and their columns stay in
    // force during a refresh.
    QList<TFieldDef> defs = FieldDefs;
    InternalOpen(defs, rows);
}

void TDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    // The current row is found again by its primary key, else by its position.
    QList<int> keyCols;
    for (int i = 0; i < FieldDefs.size(); ++i)
        if (FieldDefs[i].primaryKey) keyCols.append(i);
    // The key values are copied now because the rows they come from are freed further down.
    QVector<QVariant> key;
    if (cur_ >= 0)
        for (int c : keyCols) key.append(rowAt(cur_)->values[c]);
    // Used when the row cannot be found again: with the cursor at 7 and 5 rows left, the clamp
    // puts it at 4.
    const int oldCur = cur_;
    if (paged_) {
        Row *keep = cur_ >= 0 ? rowAt(cur_) : nullptr;
        pagedStart(keep);
        if (cur_ < 0 && pagedCount_ > 0) cur_ = std::clamp(oldCur, 0, int(pagedCount_) - 1);
        eof_ = bof_ = pagedCount_ == 0;
        notifyReset();
        notifyData(nullptr);
        return;
    }
    QList<QVector<QVariant>> rows;
    InternalRefresh(rows);
    SetRows(rows);
    Row *keep = nullptr;
    if (!key.isEmpty())
        for (const auto &row : rows_) {
            bool same = true;
            for (int i = 0; i < keyCols.size() && same; ++i)
                same = CompareValues(row->values[keyCols[i]], key[i], false) == 0;
            if (same) { keep = row.get(); break; }
        }
    rebuildView(keep);
    // rebuildView falls back to the first row when it has nothing to keep. This replaces that with
    // the old position, held within the new size.
    if (!keep) cur_ = view_.isEmpty() ? -1 : std::clamp(oldCur, 0, int(view_.size()) - 1);
    eof_ = bof_ = view_.isEmpty();
    notifyReset();
    notifyData(nullptr);
}

bool TDataSet::CanModify() const
{
    return Active() && InternalCanModify();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TDataSet::moveTo(int index, bool fireScroll)
{
    // Clears both end flags, so First and Last set theirs only after this call. The position is
    // copied for the notices, so that each source hears the same row even if a handler moves the
    // cursor.
    cur_ = index;
    bof_ = eof_ = false;
    const int row = cur_;
    notify([row](TDataSource *s) { emit s->currentChanged(row); });
    notifyData(nullptr);
    if (fireScroll && AfterScroll) AfterScroll(this);
}

void TDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    if (viewSize() > 0) moveTo(0);
    bof_ = true;
    eof_ = viewSize() == 0;
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    if (viewSize() > 0) moveTo(viewSize() - 1);
    eof_ = true;
    bof_ = viewSize() == 0;
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (viewSize() == 0) { bof_ = eof_ = true; return 0; }
    // With 10 rows, the cursor at 8 and a distance of 5, the target is clamped to 9, the result is
    // 1 and eof_ is set because fewer rows were passed than asked. A Next on the last row moves
    // nothing but still sets eof_, which is what ends a loop that runs until the end.
    const int target = std::clamp(cur_ + distance, 0, viewSize() - 1);
    const int moved = target - cur_;
    if (moved != 0) moveTo(target);
    if (distance > 0 && moved < distance) eof_ = true;
    if (distance < 0 && moved > distance) bof_ = true;
    return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    // Record numbers start at 1 while cur_ starts at 0. A number out of range is ignored without
    // an error.
    if (recNo < 1 || recNo > viewSize() || recNo - 1 == cur_) return;
    moveTo(recNo - 1);
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::CheckBrowseMode()
{
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    UpdateRecord();   // text still in a control makes the row modified
    // An edit without changes is cancelled, so an untouched new row disappears. Post may raise;
    // the dataset then stays in its edit state and the calling operation does not go ahead.
    if (modified_) Post();
    else Cancel();
}

void TDataSet::UpdateRecord()
{
    if (state_ != dsEdit && state_ != dsInsert) return;
    notify([](TDataSource *s) {
        if (s->OnUpdateData) s->OnUpdateData(s);
        emit s->updateData();
    });
}

void TDataSet::doInsert(bool append)
{
    checkActive();
    if (!CanModify()) DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura."));
    if (BeforeInsert) BeforeInsert(this);
    CheckBrowseMode();
    // Taken after CheckBrowseMode, which may have saved or removed a row and moved the cursor.
    Row *previous = cur_ >= 0 ? rowAt(cur_) : nullptr;
    Row *row = newRow();   // at the physical end; moved before the current row for Insert
    row->local = true;
    int at = viewSize();
    if (!append && previous) {
        at = cur_;
        // Keeps the physical order in step with the view, so that a later unsorted rebuild leaves
        // the new row in place. Inserting N before B in A B C first gives A B C N, and the
        // rotation turns it into A N B C. In a paged view the segments hold the order, so rows_
        // needs none.
        if (!paged_) {
            auto it = std::find_if(rows_.begin(), rows_.end(), [previous](const auto &r) { return r.get() == previous; });
            std::rotate(it, rows_.end() - 1, rows_.end());
        }
    }
    viewInsert(at, row);
    cur_ = at;
    bof_ = eof_ = false;
    editRow_ = row;
    beforeInsert_ = previous;
    buffer_ = row->values;
    state_ = dsInsert;
    // OnNewRecord already works on the buffer of the new row. If it raises, the row is taken out
    // again and the cursor returns to the previous row, before any source has heard of the
    // insertion.
    try {
        if (OnNewRecord) OnNewRecord(this);
        calcRow(buffer_);
    } catch (...) {
        viewRemoveAt(at);
        rows_.erase(std::find_if(rows_.begin(), rows_.end(), [row](const auto &r) { return r.get() == row; }));
        cur_ = previous ? viewIndexOf(previous) : -1;
        editRow_ = beforeInsert_ = nullptr;
        state_ = dsBrowse;
        throw;
    }
    // Reset after OnNewRecord, so default values filled in by the handler do not count as changes
    // and CheckBrowseMode still drops a row the user never touched.
    modified_ = false;
    notify([at](TDataSource *s) { emit s->rowInserted(at); emit s->currentChanged(at); });
    notifyState();
    notifyData(nullptr);
    if (AfterInsert) AfterInsert(this);
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::Insert() { doInsert(false); }
void TDataSet::Append() { doInsert(true); }

void TDataSet::Edit()
{
    checkActive();
    if (isEditing()) return;
    // An empty dataset has no row to edit, so the call starts a new one instead.
    if (viewSize() == 0) { Append(); return; }
    if (!CanModify()) DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura."));
    if (BeforeEdit) BeforeEdit(this);
    editRow_ = rowAt(cur_);
    // The edit works on a copy. The stored row is unchanged until Post, which is why Cancel has
    // nothing to restore for an edit.
    buffer_ = editRow_->values;
    modified_ = false;
    setState(dsEdit);
    notifyData(nullptr);
    if (AfterEdit) AfterEdit(this);
}

void TDataSet::Post()
{
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    UpdateRecord();
    if (BeforePost) BeforePost(this);
    if (state_ != dsEdit && state_ != dsInsert) return;   // BeforePost saved or cancelled itself
    // All the missing required fields are collected first, so the message can name them together;
    // the focus goes to the first of them.
    QList<TField *> missing;
    for (TField *f : fields_)
        if (f->kind_ == fkData && f->Required && !f->ReadOnly && VarIsNullOrEmpty(buffer_.value(f->col_))) missing << f;
    if (!missing.isEmpty()) {
        missing.first()->FocusControl();
        throw EDatabaseError(DataBase::RequiredFieldsMessage(missing));
    }
    const int n = int(FieldDefs.size());
    QVector<QVariant> values = buffer_.mid(0, n);
    // The data values as they were before the edit, given to InternalPost beside the new ones. An
    // insertion passes null instead, which is how the backend tells the two cases apart.
    const QVector<QVariant> original = editRow_->values.mid(0, n);
    // Repeats only while OnPostError answers daRetry. EAbort passes through without asking the
    // handler, and daAbort turns the error into one. Whenever an exception leaves the loop, the
    // state and buffer are kept, so the user can correct the values and post again.
    for (;;) {
        try {
            InternalPost(values, state_ == dsInsert ? nullptr : &original);
            break;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            TDataAction action = daFail;
            if (OnPostError) OnPostError(this, e, action);
            if (action == daRetry) continue;
            if (action == daAbort) throw EAbort();
            throw;
        }
    }
    // InternalPost receives the values by reference, so whatever it changed in them is carried
    // into the stored row.
    for (int i = 0; i < n; ++i) buffer_[i] = values[i];
    // A saved change to an ordering column means that the row no longer stands where the backend
    // would put it. Marked local, it keeps its place on screen but is not used as a key to read
    // neighbouring pages and is not given back to a gap.
    if (paged_ && !editRow_->local) {
        Row posted{0, buffer_, false};
        editRow_->local = orderKey(&posted) != orderKey(editRow_);
    }
    // The row stays at its current position even if its new values no longer fit the filter or the
    // order; that is settled when the view is next rebuilt.
    editRow_->values = buffer_;
    calcRow(editRow_->values);
    editRow_ = beforeInsert_ = nullptr;
    modified_ = false;
    setState(dsBrowse);
    notifyData(nullptr);
    if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel()
{
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    if (BeforeCancel) BeforeCancel(this);
    if (state_ == dsInsert) {
        Row *row = editRow_;
        const int at = viewIndexOf(row);
        viewRemoveAt(at);
        rows_.erase(std::find_if(rows_.begin(), rows_.end(), [row](const auto &r) { return r.get() == row; }));
        // Looked up after the removal, so the index is already the right one. When there was no
        // previous row, the cursor takes the nearest remaining position, or -1 in an empty view.
        const int back = beforeInsert_ ? viewIndexOf(beforeInsert_) : -1;
        cur_ = back >= 0 ? back : std::min(at, viewSize() - 1);
        notify([at](TDataSource *s) { emit s->rowRemoved(at); });
    }
    editRow_ = beforeInsert_ = nullptr;
    buffer_.clear();
    modified_ = false;
    eof_ = bof_ = viewSize() == 0;
    setState(dsBrowse);
    const int row = cur_;
    notify([row](TDataSource *s) { emit s->currentChanged(row); });
    notifyData(nullptr);
    if (AfterCancel) AfterCancel(this);
}

void TDataSet::Delete()
{
    checkActive();
    // A row still being inserted is not in the backend, so deleting it amounts to cancelling it.
    // Deleting during an edit discards the edit and passes the stored values, not the buffer.
    if (state_ == dsInsert) { Cancel(); return; }
    checkNotEmpty();
    if (!CanModify()) DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura."));
    if (BeforeDelete) BeforeDelete(this);
    Row *row = rowAt(cur_);
    // The backend goes first: if it raises, the row is still in the view and nothing here has
    // changed.
    InternalDelete(row->values.mid(0, FieldDefs.size()));
    const int at = cur_;
    viewRemoveAt(at);
    rows_.erase(std::find_if(rows_.begin(), rows_.end(), [row](const auto &r) { return r.get() == row; }));
    editRow_ = nullptr;
    buffer_.clear();
    modified_ = false;
    // The cursor stays in place, so the following row becomes current. Deleting the last of 5 rows
    // gives min(4, 3) = 3, and deleting the only row gives -1.
    cur_ = std::min(at, viewSize() - 1);
    eof_ = bof_ = viewSize() == 0;
    state_ = dsBrowse;
    const int current = cur_;
    notify([at, current](TDataSource *s) { emit s->rowRemoved(at); emit s->currentChanged(current); });
    notifyState();
    notifyData(nullptr);
    if (AfterDelete) AfterDelete(this);
    if (AfterScroll) AfterScroll(this);
}

// ---------------------------------------------------------------------------------------------
// Locate, Lookup, bookmarks

bool TDataSet::matchValue(const TField *field, const QVariant &v, const QVariant &key, TLocateOptions options) const
{
    // Null and empty count as the same value, and they match only each other. Without this test a
    // partial search for an empty text would match each row, since any text starts with it.
    if (VarIsNullOrEmpty(key) || VarIsNullOrEmpty(v)) return VarIsNullOrEmpty(key) && VarIsNullOrEmpty(v);
    const Qt::CaseSensitivity cs = options & loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Only text fields honour the partial and case options: with loPartialKey the key "Jo" finds
    // "Joana". Other types compare the converted key, and a key that cannot be converted is a
    // plain mismatch, not an error.
    if (DataSetDetail::IsTextType(field->DataType())) {
        const QString a = VarAsString(v), b = VarAsString(key);
        return options & loPartialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    try {
        return CompareValues(v, field->Convert(key), false) == 0;
    } catch (const EConvertError &) {
        return false;
    }
}

int TDataSet::findRow(const QList<TField *> &fields, const QVariantList &values, TLocateOptions options)
{
    if (values.size() != fields.size())
        DatabaseError(QStringLiteral("Número de valores diferente do número de campos."));
    if (paged_) {
        // the first matching row in the order, asked of the backend
        TPart part = partOf();
        for (int i = 0; i < fields.size(); ++i) {
            // The backend does the search in a paged view and knows nothing of calculated or
            // lookup columns.
            if (fields[i]->kind_ != fkData) DatabaseError(QStringLiteral("Campo '%1' não pode ser usado na busca.").arg(fields[i]->FieldName()));
            part.match.append(TMatch{fields[i], values[i], options});
        }
        part.limit = 1;
        QList<QVector<QVariant>> found;
        InternalFetch(part, found);
        return found.isEmpty() ? -1 : pagedSeek(found.first());
    }
    for (int r = 0; r < view_.size(); ++r) {
        // The row being edited is compared by its buffer, so a Lookup made during an edit sees the
        // values not yet saved.
        const QVector<QVariant> &row = (r == cur_ && isEditing()) ? buffer_ : view_[r]->values;
        bool ok = true;
        for (int i = 0; i < fields.size() && ok; ++i)
            ok = matchValue(fields[i], row[fields[i]->col_], values[i], options);
        if (ok) return r;
    }
    return -1;
}

namespace {
QVariantList keyList(int fieldCount, const QVariant &keyValues)
{
    if (fieldCount == 1 && !VarIsArray(keyValues)) return {keyValues};
    return keyValues.toList();
}
} // namespace

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QList<TField *> fields = GetFieldList(keyFields);
    // The pending edit has been settled by now even if nothing is found; in that case the cursor
    // is not moved to another row.
    const int r = findRow(fields, keyList(int(fields.size()), keyValues), options);
    if (r < 0) return false;
    moveTo(r);
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    checkActive();
    const QList<TField *> fields = GetFieldList(keyFields);
    const int r = findRow(fields, keyList(int(fields.size()), keyValues), 0);
    if (r < 0) return VarNull();
    // Reads the found row through the override instead of moving to it, so a lookup neither posts
    // a pending edit nor fires scroll events. calcRow depends on this when it calls another
    // dataset for each row.
    Restore<QVector<QVariant> *> keep(override_);
    override_ = &rowAt(r)->values;
    return FieldValues(resultFields);
}

TBookmark TDataSet::GetBookmark() const
{
    // Returns 0 for no current row, which BookmarkValid treats as invalid. Loading rows anew gives
    // them new ids, so a bookmark does not survive a refresh.
    if (cur_ < 0 || cur_ >= viewSize()) return 0;
    const Row *row = rowAt(cur_);
    // a partial view may let the row go: it is found again by its values
    if (paged_ && !row->local) bookmarks_.insert(row->id, row->values);
    return row->id;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    if (bookmark == 0) return false;
    if (!paged_) return std::any_of(view_.cbegin(), view_.cend(), [bookmark](Row *r) { return r->id == bookmark; });
    for (const Segment &s : segments_)
        for (const Row *r : s.rows)
            if (r->id == bookmark) return true;
    return bookmarks_.contains(bookmark);
}

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    checkActive();
    CheckBrowseMode();
    if (!paged_) {
        for (int r = 0; r < view_.size(); ++r)
            if (view_[r]->id == bookmark) { moveTo(r); return; }
    } else {
        // Adds up segment sizes to turn a place within a segment into a view position: after a gap
        // of 100, the second row read stands at 101.
        int at = 0;
        for (const Segment &s : segments_) {
            for (int i = 0; i < s.rows.size(); ++i)
                if (s.rows[i]->id == bookmark) { moveTo(at + i); return; }
            at += int(s.gap + s.rows.size());
        }
        // a row let go since: read again, under the same bookmark
        if (const auto kept = bookmarks_.constFind(bookmark); kept != bookmarks_.constEnd()) {
            const QVector<QVariant> values = *kept;
            const int found = pagedSeek(values);
            if (found >= 0) {
                // pagedSeek gives a position even when the row itself is gone, with a neighbour
                // standing there, so the unique key has to be compared. On a match the freshly
                // read row takes over the old id, and the bookmark keeps working.
                Row *row = rowAt(found);
                bool same = true;
                for (int c : InternalUniqueKey()) same = same && CompareValues(row->values.value(c), values.value(c), false) == 0;
                if (same) {
                    row->id = bookmark;
                    moveTo(found);
                    return;
                }
            }
        }
    }
    DatabaseError(QStringLiteral("Registro não encontrado."));
}

// ---------------------------------------------------------------------------------------------
// Filter and ordering

bool TDataSet::acceptRow(Row *row)
{
    if (!filtered_) return true;
    Restore<QVector<QVariant> *> keepOverride(override_);
    override_ = &row->values;
    // The filter text is tried first and the handler is asked only about rows that pass it; a row
    // needs both. The state dsFilter is in force only during the handler.
    if (filter_ && !filter_->Eval(row->values, filterOptions_)) return false;
    if (OnFilterRecord) {
        Restore<TDataSetState> keepState(state_);
        state_ = dsFilter;
        bool accept = true;
        OnFilterRecord(this, accept);
        return accept;
    }
    return true;
}

QList<TDataSet::SortKey> TDataSet::parseSort(const QString &text, bool sortSyntax) const
{
    QList<SortKey> keys;
    // Sort uses commas and IndexFieldNames semicolons, but suffixes and brackets are read the same
    // way in both. "[Data Nasc] DESC, Nome" gives Data Nasc descending, then Nome ascending. The
    // suffix must follow a space, so a name that merely ends in those letters stays whole. An
    // unknown field raises.
    for (QString part : text.split(sortSyntax ? u',' : u';', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool descending = false;
        for (const QString &suffix : {QStringLiteral(" DESC"), QStringLiteral(" ASC")})
            if (part.endsWith(suffix, Qt::CaseInsensitive)) {
                descending = suffix == QStringLiteral(" DESC");
                part = part.chopped(suffix.size()).trimmed();
            }
        if (part.startsWith(u'[') && part.endsWith(u']')) part = part.mid(1, part.size() - 2);
        if (!part.isEmpty()) keys.append({FieldByName(part), descending});
    }
    return keys;
}

int TDataSet::compareRows(const Row *a, const Row *b, const QList<SortKey> &keys, bool caseInsensitive) const
{
    for (const SortKey &k : keys) {
        const int c = CompareValues(a->values[k.field->col_], b->values[k.field->col_], caseInsensitive);
        if (c != 0) return k.descending ? -c : c;
    }
    return 0;
}

void TDataSet::rebuildView(Row *keep, bool sameRows)
{
    // The filter is bound to the fields of this dataset before rows are tested against it.
    if (filter_ && filtered_) filter_->Bind(this);
    if (paged_) {
        if (canPage()) {
            // A change of order leaves the set of rows as it is, so the count already known is
            // reused; -1 makes pagedStart ask the backend.
            pagedStart(keep, sameRows ? pagedCount_ : -1);
            return;
        }
        // an order or a filter only the dataset itself can apply: every row, after all
        QList<QVector<QVariant>> rows;
        QVector<QVariant> key;
        const QList<int> unique = InternalUniqueKey();
        // keep points into the rows that SetRows is about to free, so its unique key is copied
        // here and the matching new row is searched for afterwards.
        if (keep) for (int c : unique) key.append(keep->values[c]);
        InternalRefresh(rows);
        SetRows(rows);
        keep = nullptr;
        if (!key.isEmpty())
            for (const auto &row : rows_) {
                bool same = true;
                for (int i = 0; i < unique.size() && same; ++i)
                    same = CompareValues(row->values[unique[i]], key[i], false) == 0;
                if (same) { keep = row.get(); break; }
            }
    }
    QVector<Row *> view;
    for (auto &row : rows_)
        if (acceptRow(row.get())) view.append(row.get());
    // Sort takes precedence over IndexFieldNames, and the setter of each clears the other. The
    // sort is stable, so rows with equal keys keep their physical order, and without keys the view
    // is simply that order.
    const QList<SortKey> keys = !sort_.isEmpty() ? parseSort(sort_, true) : parseSort(indexFieldNames_, false);
    if (!keys.isEmpty())
        std::stable_sort(view.begin(), view.end(),
                         [&](const Row *a, const Row *b) { return compareRows(a, b, keys, true) < 0; });
    view_ = view;
    // A kept row that the filter now hides gives way to the first row. The end flags and the
    // notices are left to the caller.
    const int at = keep ? int(view_.indexOf(keep)) : -1;
    cur_ = at >= 0 ? at : (view_.isEmpty() ? -1 : 0);
}

void TDataSet::Refilter()
{
    if (!Active()) return;
    CheckBrowseMode();
    rebuildView(nullptr);
    bof_ = true;
    eof_ = viewSize() == 0;
    notifyReset();
    notifyData(nullptr);
    if (viewSize() > 0 && AfterScroll) AfterScroll(this);
}

void TDataSet::SetFilter(const QString &text)
{
    // Compiled before the text is stored: if compiling raises, the previous filter and its text
    // both remain.
    filter_ = text.trimmed().isEmpty() ? nullptr : FilterExpr::Compile(text);
    filterText_ = text;
    if (filtered_) Refilter();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered_ == filtered) return;
    filtered_ = filtered;
    Refilter();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    filterOptions_ = options;
    if (filtered_) Refilter();
}

void TDataSet::SetIndexFieldNames(const QString &names)
{
    if (Active()) parseSort(names, false);   // a missing field raises before anything changes
    indexFieldNames_ = names;
    sort_.clear();
    if (!Active()) return;
    CheckBrowseMode();
    rebuildView(cur_ >= 0 ? rowAt(cur_) : nullptr, true);
    notifyReset();
    notifyData(nullptr);
}

void TDataSet::SetSort(const QString &sort)
{
    if (Active()) parseSort(sort, true);
    sort_ = sort;
    indexFieldNames_.clear();
    if (!Active()) return;
    CheckBrowseMode();
    rebuildView(cur_ >= 0 ? rowAt(cur_) : nullptr, true);
    notifyReset();
    notifyData(nullptr);
}

void TDataSet::SortRowsPhysically(const QList<TField *> &fields, bool caseInsensitive, bool descending)
{
    QList<SortKey> keys;
    for (TField *f : fields) keys.append({f, descending});
    // Sorting rows_ itself moves only the owning pointers, so the current row can still be passed
    // on as the one to keep. The result shows through while no Sort or IndexFieldNames is set,
    // since rebuildView would apply those on top.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const auto &a, const auto &b) {
        return compareRows(a.get(), b.get(), keys, caseInsensitive) < 0;
    });
    rebuildView(cur_ >= 0 ? rowAt(cur_) : nullptr);
    notifyReset();
    notifyData(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Partial views: a result larger than WholeFetch() rows is counted, and read PageFetch() rows
// at a time where the program or a grid looks, in a complete order (the ordering fields, then
// the backend's unique key), so that a page follows its neighbour by key whatever was read
// before. Positions far from any read row are read by offset from the nearer end.

namespace {
// Shared by all datasets of the program.
int g_wholeFetch = 1000;
int g_pageFetch = 200;
} // namespace

void TDataSet::SetFetchSizes(int whole, int page)
{
    // Both sizes are held at 1 or more: a page of 0 would make pagedLoad ask for no rows and never
    // fill a gap.
    g_wholeFetch = std::max(1, whole);
    g_pageFetch = std::max(1, page);
}

int TDataSet::WholeFetch() { return g_wholeFetch; }
int TDataSet::PageFetch() { return g_pageFetch; }

// Whether the visible rows can be read in parts: a unique key, an order of data fields and
// no filter only the dataset can apply. Sets the complete order.
bool TDataSet::canPage()
{
    const QList<int> unique = InternalUniqueKey();
    if (unique.isEmpty()) return false;
    if (filtered_ && filter_) filter_->Bind(this);
    // OnFilterRecord is program code and cannot be evaluated by the backend; a filter expression
    // can only be paged when the backend says it can apply it.
    if (filtered_ && (OnFilterRecord || (filter_ && !InternalCanFilter(filter_.get())))) return false;
    QList<int> columns;
    QList<bool> descending;
    const QList<SortKey> keys = !sort_.isEmpty() ? parseSort(sort_, true) : parseSort(indexFieldNames_, false);
    if (!keys.isEmpty()) {
        for (const SortKey &k : keys) {
            if (k.field->kind_ != fkData || k.field->col_ < 0) return false;
            columns << k.field->col_;
            descending << k.descending;
        }
    } else if (!InternalNaturalOrder(columns, descending)) {
        return false;
    }
    // The unique key completes the order, so that no two rows tie. Ordered by Nome with key ID,
    // the columns become Nome, ID; two rows named "Ana" then have a definite sequence, and "the
    // rows after this one" neither skips nor repeats any.
    for (int c : unique)
        if (!columns.contains(c)) {
            columns << c;
            descending << false;
        }
    pageColumns_ = columns;
    pageDescending_ = descending;
    return true;
}

TDataSet::TPart TDataSet::partOf() const
{
    TPart part;
    part.columns = pageColumns_;
    part.descending = pageDescending_;
    // The part only borrows the filter, so it must not be kept beyond the next SetFilter.
    if (filtered_ && filter_) part.filter = filter_.get();
    return part;
}

QVector<QVariant> TDataSet::orderKey(const Row *row) const
{
    // The values stand in the same order as pageColumns_, as the before and after limits of a part
    // expect.
    QVector<QVariant> key;
    key.reserve(pageColumns_.size());
    for (int c : pageColumns_) key.append(row->values.value(c));
    return key;
}

void TDataSet::addFetched(QList<QVector<QVariant>> &fetched, QVector<Row *> &out)
{
    const int n = int(FieldDefs.size());
    out.reserve(out.size() + fetched.size());
    for (QVector<QVariant> &values : fetched) {
        // Row objects belong to rows_ while out receives plain pointers; the caller must place
        // these in segments_ for the rows to become visible.
        Row *row = newRow();
        for (int i = 0; i < n && i < values.size(); ++i) row->values[i] = std::move(values[i]);
        calcRow(row->values);
        out.append(row);
    }
}

// Counts the visible rows and starts a view of one gap; the row `keep` (or the first) becomes
// current, read with its page.
void TDataSet::pagedStart(Row *keep, qint64 count)
{
    QVector<QVariant> keepValues;
    // Copied because keep points into rows_, which is cleared a few lines below.
    if (keep) keepValues = keep->values;
    paged_ = true;
    view_.clear();
    rows_.clear();
    segments_.clear();
    bookmarks_.clear();
    editRow_ = beforeInsert_ = nullptr;
    pagedCount_ = count >= 0 ? count : InternalCount(partOf());
    // At first the whole view is one gap: its size is known but none of its rows. rowAt fills it
    // where somebody looks.
    if (pagedCount_ > 0) segments_.push_back(Segment{{}, pagedCount_});
    cur_ = pagedCount_ > 0 ? 0 : -1;
    // the kept row found again by its place in the order (its neighbour when it is gone)
    if (!keepValues.isEmpty() && pagedCount_ > 0) cur_ = std::max(0, pagedSeek(keepValues));
}

// The views learn later that rows another station removed left the view shorter.
void TDataSet::pagedCountChanged()
{
    // The count changes in the middle of a read such as rowAt, whose caller is still working with
    // positions, so the reset is queued to the event loop. By then the dataset may have been
    // closed, hence the test.
    QMetaObject::invokeMethod(this, [this] {
        if (!Active()) return;
        notifyReset();
        notifyData(nullptr);
    }, Qt::QueuedConnection);
}

// Merges neighbouring gaps and drops empty parts.
void TDataSet::pagedNormalize()
{
    // Restores the rule that a segment is either a gap or a run of rows, and that neighbours
    // differ in kind: gaps of 50 and 30 become one of 80. It also recomputes pagedCount_ from the
    // parts. Segment indexes taken before the call are no longer valid after it.
    std::vector<Segment> out;
    for (Segment &s : segments_) {
        if (s.gap == 0 && s.rows.isEmpty()) continue;
        if (!out.empty() && ((out.back().gap > 0 && s.gap > 0) || (out.back().gap == 0 && s.gap == 0))) {
            out.back().gap += s.gap;
            out.back().rows += s.rows;
            continue;
        }
        out.push_back(std::move(s));
    }
    segments_ = std::move(out);
    qint64 count = 0;
    for (const Segment &s : segments_) count += s.gap + s.rows.size();
    pagedCount_ = count;
}

TDataSet::Row *TDataSet::rowAt(int index) const
{
    if (!paged_) return view_[index];
    auto *self = const_cast<TDataSet *>(this);
    // Loading replaces segments, so the walk starts again after each load and normally returns on
    // the second pass. The limit stops it when the backend keeps delivering fewer rows than were
    // counted.
    for (int attempt = 0; attempt < 3; ++attempt) {
        qint64 at = 0;
        for (size_t i = 0; i < segments_.size(); ++i) {
            const Segment &s = segments_[i];
            const qint64 size = s.gap + s.rows.size();
            if (index < at + size) {
                if (s.gap == 0) return s.rows[int(index - at)];
                const int current = cur_;
                self->pagedLoad(i, index - at);
                // the view may have become shorter: the current row moved with it
                if (index == current) index = cur_;
                index = int(std::min<qint64>(index, pagedCount_ - 1));
                break;
            }
            at += size;
        }
        if (index < 0) break;
    }
    // Rows another station removed meanwhile left the view shorter: the nearest row stands in.
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it)
        if (!it->rows.isEmpty()) return it->rows.last();
    // Stands in when no row is left at all, so callers need not test for null. It is filled with
    // nulls on each use because callers get a writable pointer, and its width covers the columns
    // of the fields and definitions together.
    static Row empty{0, {}, false};
    empty.values.fill(VarNull(), int(fields_.size() + FieldDefs.size()));
    return &empty;
}

// Reads the rows of gap `segment` around its `offset`-th row.
void TDataSet::pagedLoad(size_t segment, qint64 offset)
{
    const int page = g_pageFetch;
    const qint64 gap = segments_[segment].gap;
    // the nearest rows of the backend's order on each side (rows inserted here are not)
    auto edge = [&](size_t from, bool last) -> const Row * {
        // Local rows are skipped because their place was decided here; their key would start the
        // page at the wrong point of the backend's order.
        const QVector<Row *> &rows = segments_[from].rows;
        for (int k = 0; k < rows.size(); ++k) {
            const Row *r = rows[last ? rows.size() - 1 - k : k];
            if (!r->local) return r;
        }
        return nullptr;
    };
    const Row *prev = segment > 0 ? edge(segment - 1, true) : nullptr;
    const Row *next = segment + 1 < segments_.size() ? edge(segment + 1, false) : nullptr;
    const bool first = segment == 0, last = segment + 1 == segments_.size();
    TPart part = partOf();
    qint64 start = 0;            // offset in the gap of the first row read
    qint64 count = std::min<qint64>(gap, page);
    bool forward = true;
    // Near the start of the gap, the page is read forward from the preceding row's key. With a gap
    // of 1000 and pages of 200, offset 50 reads places 0 to 199. When the page covers the whole
    // gap, the key on the far side is added as a limit, so rows added by others are not read past
    // it.
    if (offset < page && (prev || first)) {
        if (prev) part.after = orderKey(prev);
        if (gap <= page && next) part.before = orderKey(next);
    } else if (gap - offset <= page && (next || last)) {
        forward = false;
        // Near the end of the gap, the page is read backwards from the following row's key: in a
        // gap of 1000 with pages of 200 it starts at 800.
        start = gap - count;
        part.backwards = true;
        if (next) part.before = orderKey(next);
        if (gap <= page && prev) part.after = orderKey(prev);
    } else {
        // far from every row read: by position, from the nearer end of the whole view
        qint64 before = 0;
        for (size_t i = 0; i < segment; ++i) before += segments_[i].gap + segments_[i].rows.size();
        // Centres the page on the row wanted. In an unread view of 1000 with pages of 200, offset
        // 700 gives start 600. That is past the middle, so it is read backwards with offset 1000 -
        // 600 - 200 = 200, skipping 200 rows from the end instead of 600 from the beginning.
        start = std::clamp<qint64>(offset - page / 2, 0, gap - count);
        const qint64 position = before + start;
        if (position > pagedCount_ / 2) {
            forward = false;
            part.backwards = true;
            part.offset = std::max<qint64>(0, pagedCount_ - position - count);
        } else {
            part.offset = position;
        }
    }
    part.limit = int(count);
    QList<QVector<QVariant>> fetched;
    InternalFetch(part, fetched);
    // A backward read arrives last row first, and the segments hold rows in view order.
    if (!forward) std::reverse(fetched.begin(), fetched.end());
    Segment loaded;
    addFetched(fetched, loaded.rows);
    const qint64 got = loaded.rows.size();
    // A short read means the backend has fewer rows on that side than counted: the gap ends there.
    qint64 left = start, right = gap - start - count;
    if (got < count) {
        if (forward) right = 0;
        else left = 0;
    }
    // The gap is replaced by up to three parts: what remains unread before the page, the page, and
    // what remains after it.
    std::vector<Segment> replaced;
    if (left > 0) replaced.push_back(Segment{{}, left});
    replaced.push_back(std::move(loaded));
    if (right > 0) replaced.push_back(Segment{{}, right});
    qint64 before = 0;
    for (size_t i = 0; i < segment; ++i) before += segments_[i].gap + segments_[i].rows.size();
    const qint64 oldCount = pagedCount_;
    const Row *justRead = loaded.rows.isEmpty() ? nullptr : loaded.rows.first();
    segments_.erase(segments_.begin() + qint64(segment));
    segments_.insert(segments_.begin() + qint64(segment), std::make_move_iterator(replaced.begin()),
                     std::make_move_iterator(replaced.end()));
    pagedNormalize();
    pagedTrim(justRead);
    if (pagedCount_ != oldCount) {
        // rows gone from the backend: positions after them move up
        const qint64 removed = oldCount - pagedCount_;
        // Keeps the cursor on its row when the view shrinks: behind the gap it moves up by the
        // number removed, so 900 becomes 860 when 40 rows are gone. Inside the gap it is held to a
        // place that still exists, and an empty view ends at -1.
        if (cur_ >= before + gap) cur_ = int(cur_ - removed);
        else if (cur_ >= before && forward) cur_ = int(std::min<qint64>(cur_, before + start + got - 1));
        else if (cur_ >= before) cur_ = int(std::max<qint64>(before, cur_ - removed));
        cur_ = int(std::min<qint64>(cur_, pagedCount_ - 1));
        pagedCountChanged();
    }
}

// Keeps a partial view's memory bounded whatever is walked (an export, a long continuous
// modification): past a number of rows read, the parts farthest from the current row go back
// to gaps. Never the part just read, the current row's, the row being edited or rows inserted
// here (their places are not the backend's).
void TDataSet::pagedTrim(const Row *justRead)
{
    // With pages of 200 the limit is 5000 rows. Trimming goes down to half of it, so that it does
    // not run again with each page that follows.
    const qint64 cap = qint64(g_pageFetch) * 25;
    qint64 held = 0;
    for (const Segment &s : segments_) held += s.rows.size();
    if (held <= cap) return;
    struct Candidate {
        size_t index;
        qint64 distance;
    };
    std::vector<Candidate> candidates;
    qint64 at = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const Segment &s = segments_[i];
        const qint64 size = s.gap + s.rows.size();
        if (s.gap == 0) {
            const bool keep = std::any_of(s.rows.cbegin(), s.rows.cend(), [&](const Row *r) {
                return r == justRead || r == editRow_ || r == beforeInsert_ || r->local;
            }) || (cur_ >= at && cur_ < at + size);
            // The distance runs from the cursor to the nearest end of the segment: for rows 100 to
            // 199 it is 60 from a cursor at 40, and 51 from one at 250. The largest distances are
            // given up first.
            if (!keep) candidates.push_back({i, cur_ < at ? at - cur_ : cur_ - (at + size - 1)});
        }
        at += size;
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) { return a.distance > b.distance; });
    QSet<const Row *> gone;
    for (const Candidate &c : candidates) {
        if (held <= cap / 2) break;
        Segment &s = segments_[c.index];
        held -= s.rows.size();
        for (const Row *r : s.rows) gone.insert(r);
        // The gap takes the number of rows before they are cleared, so all positions, the cursor's
        // included, stay as they were.
        s.gap = s.rows.size();
        s.rows.clear();
    }
    if (gone.isEmpty()) return;
    // The row objects are freed only here, once no segment refers to them. A bookmark to one of
    // them still works because GetBookmark stored its values.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const std::unique_ptr<Row> &r) { return gone.contains(r.get()); }),
                rows_.end());
    pagedNormalize();
}

// The position of a row of the backend (its values as read), reading its page when it is not
// read yet.
int TDataSet::pagedSeek(const QVector<QVariant> &values)
{
    const QList<int> unique = InternalUniqueKey();
    auto same = [&](const Row *row) {
        for (int c : unique)
            if (CompareValues(row->values.value(c), values.value(c), false) != 0) return false;
        return true;
    };
    int at = 0;
    // Rows already read are searched first, by unique key, which avoids asking the backend.
    for (const Segment &s : segments_) {
        for (int i = 0; i < s.rows.size(); ++i)
            if (same(s.rows[i])) return at + int(s.gap) + i;
        at += int(s.gap + s.rows.size());
    }
    Row probe{0, values, false};
    TPart part = partOf();
    part.before = orderKey(&probe);
    // The number of rows ordered before this one is its position, counted from 0: with 42 rows
    // before it, the row stands at 42.
    const qint64 position = InternalCount(part);
    // the gap holding that position, read from the row on
    qint64 start = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        Segment &s = segments_[i];
        const qint64 size = s.gap + s.rows.size();
        if (position < start + size && s.gap > 0) {
            const qint64 offset = position - start;
            TPart read = partOf();
            read.after = orderKey(&probe);
            // The reading includes the key itself, so the row sought comes first. If it has been
            // removed, the next row in the order takes that place.
            read.inclusive = true;
            read.limit = int(std::min<qint64>(s.gap - offset, g_pageFetch));
            QList<QVector<QVariant>> fetched;
            InternalFetch(read, fetched);
            if (fetched.isEmpty()) break;
            Segment loaded;
            addFetched(fetched, loaded.rows);
            const qint64 got = loaded.rows.size();
            // A short read means that the backend has no more rows there. In a gap of 500 with
            // offset 100 and a limit of 200, only 150 rows arriving leaves 0 to the right, and 500
            // - 250 = 250 places disappear from the view.
            const qint64 right = got < read.limit ? 0 : s.gap - offset - got;
            if (const qint64 removed = s.gap - (offset + got + right); removed > 0) {
                // rows gone from the backend after the ones read: the current row moves up
                const qint64 end = start + offset + got;
                if (cur_ >= end) cur_ = int(std::max(end - 1, cur_ - removed));
                pagedCountChanged();
            }
            std::vector<Segment> replaced;
            if (offset > 0) replaced.push_back(Segment{{}, offset});
            replaced.push_back(std::move(loaded));
            if (right > 0) replaced.push_back(Segment{{}, right});
            segments_.erase(segments_.begin() + qint64(i));
            segments_.insert(segments_.begin() + qint64(i), std::make_move_iterator(replaced.begin()),
                             std::make_move_iterator(replaced.end()));
            pagedNormalize();
            return int(position);
        }
        start += size;
    }
    // The view and the backend disagree (rows added or removed meanwhile): read it again
    // around that row.
    pagedRead();
    const qint64 count = pagedCount_;
    if (count == 0) return -1;
    // The row may have stood past the present end. With 10 rows left and position 10, the offset
    // becomes 9; if nothing is read, gaps of 9 and 1 merge into one of 10 and the result is 9.
    const qint64 offset = std::min(position, count - 1);
    segments_.clear();
    TPart read = partOf();
    read.after = orderKey(&probe);
    read.inclusive = true;
    read.limit = int(std::min<qint64>(count - offset, g_pageFetch));
    QList<QVector<QVariant>> fetched;
    InternalFetch(read, fetched);
    Segment loaded;
    addFetched(fetched, loaded.rows);
    const qint64 right = std::max<qint64>(0, count - offset - loaded.rows.size());
    pagedCountChanged();
    if (offset > 0) segments_.push_back(Segment{{}, offset});
    segments_.push_back(std::move(loaded));
    if (right > 0) segments_.push_back(Segment{{}, right});
    pagedNormalize();
    return int(std::min(offset, pagedCount_ - 1));
}

// Counts the visible rows again and forgets every row read.
void TDataSet::pagedRead()
{
    // Frees all the rows read, so Row pointers taken earlier must not be used afterwards. The
    // cursor is not adjusted here.
    rows_.clear();
    segments_.clear();
    pagedCount_ = InternalCount(partOf());
    if (pagedCount_ > 0) segments_.push_back(Segment{{}, pagedCount_});
}

int TDataSet::viewIndexOf(const Row *row) const
{
    // Searches only rows already in memory and never reads a page; -1 means that the row is not in
    // the view.
    if (!paged_) return int(view_.indexOf(const_cast<Row *>(row)));
    int at = 0;
    for (const Segment &s : segments_) {
        const int i = int(s.rows.indexOf(const_cast<Row *>(row)));
        if (i >= 0) return at + int(s.gap) + i;
        at += int(s.gap + s.rows.size());
    }
    return -1;
}

void TDataSet::viewInsert(int at, Row *row)
{
    if (!paged_) {
        view_.insert(at, row);
        return;
    }
    // beside a read row: the current one, or the last for an append
    qint64 start = 0;
    for (Segment &s : segments_) {
        const qint64 size = s.gap + s.rows.size();
        // The upper bound is inclusive, so a row can also be added at the end of a run: rows read
        // at 100 to 119 accept position 120. The shape of the segments does not change, so raising
        // the count is enough.
        if (s.gap == 0 && at >= start && at <= start + size) {
            s.rows.insert(int(at - start), row);
            ++pagedCount_;
            return;
        }
        start += size;
    }
    // An append whose last rows are unread becomes a segment of its own behind the gap, so the end
    // need not be read first.
    if (at >= pagedCount_) segments_.push_back(Segment{{row}, 0});
    else segments_.insert(segments_.begin(), Segment{{row}, 0});
    pagedNormalize();
}

void TDataSet::viewRemoveAt(int at)
{
    if (!paged_) {
        view_.removeAt(at);
        return;
    }
    qint64 start = 0;
    for (Segment &s : segments_) {
        const qint64 size = s.gap + s.rows.size();
        if (at < start + size) {
            // Only takes the pointer out of the view; the caller erases the row object from rows_.
            // Normalizing then drops a segment left empty and corrects the count.
            if (s.gap == 0) s.rows.removeAt(int(at - start));
            break;
        }
        start += size;
    }
    pagedNormalize();
}

// ---------------------------------------------------------------------------------------------
// Rows for grids

QVariant TDataSet::RowValue(int row, const TField *field) const
{
    if (row < 0 || row >= viewSize() || !field || field->col_ < 0) return VarNull();
    // The row being edited shows its buffer, so a grid displays values not yet saved. In a paged
    // view, asking for a row that is not in memory reads its page.
    const QVector<QVariant> &values = (row == cur_ && isEditing()) ? buffer_ : rowAt(row)->values;
    return values.value(field->col_, VarNull());
}

QString TDataSet::RowDisplayText(int row, TField *field)
{
    if (row < 0 || row >= viewSize() || !field) return {};
    Restore<QVector<QVariant> *> keep(override_);
    // The field formats whatever activeValues returns, so the override yields the text of any row
    // with the field's own formatting and without moving the cursor.
    override_ = (row == cur_ && isEditing()) ? &buffer_ : &rowAt(row)->values;
    return field->DisplayText();
}

// ---------------------------------------------------------------------------------------------
// TMemTable

void TMemTable::AddFieldDef(const QString &name, TFieldType type, int size, bool required)
{
    // Takes effect at the next Open, when buildFields turns the definitions into fields.
    TFieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    def.autoIncrement = type == TFieldType::AutoInc;
    FieldDefs.append(def);
}

// Leaves definitions and rows as given, so the table opens empty with the columns added
// beforehand. Its rows live only as long as it is open.
void TMemTable::InternalOpen(QList<TFieldDef> &, QList<QVector<QVariant>> &) {}

void TMemTable::EmptyTable()
{
    if (!Active()) return;
    // The edit has to end before SetRows frees the row it belongs to; otherwise Refilter would try
    // to post into a row that no longer exists.
    if (isEditing()) Cancel();
    SetRows({});
    Refilter();
}

void TMemTable::Refresh()
{
    // Replaces the inherited version, which would ask InternalOpen for the rows again, get none
    // and so empty the table. Here only the calculated fields are renewed.
    Recalculate();
}

void TMemTable::SortOnFields(const QString &fields, bool caseInsensitive, bool descending)
{
    CheckBrowseMode();
    SortRowsPhysically(GetFieldList(fields), caseInsensitive, descending);
}

// ---------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    // The pointer is null when the dataset was destroyed first, so the two can go in either order.
    if (dataSet_) dataSet_->sources_.removeAll(this);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->sources_.removeAll(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->sources_.append(this);
    // The views are told even when the new dataset is null, so that they drop what they showed.
    // These signals do not pass through notify, so the OnStateChange and OnDataChange handlers are
    // not called.
    if (enabled_) {
        emit recordsReset();
        emit stateChanged();
        emit dataChanged(nullptr);
    }
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // While disabled, the source missed the notices of its dataset, so a full reset is needed on
    // return. The same signals on disabling let views react to the change.
    emit recordsReset();
    emit stateChanged();
    emit dataChanged(nullptr);
}

bool TDataSource::Edit()
{
    if (!dataSet_ || !dataSet_->Active()) return false;
    // Returns whether the caller may now change values. With AutoEdit off, a dataset in browse
    // state is left alone and the answer is false; with it on, Edit can raise if the dataset is
    // read-only.
    if (AutoEdit && dataSet_->State() == dsBrowse) dataSet_->Edit();
    return dataSet_->isEditing();
}
