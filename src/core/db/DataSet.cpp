#include "core/db/DataSet.h"
#include "core/db/DataSetFilter.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QStringList>
#include <algorithm>

using namespace Funcoes;
using DataSetDetail::CompareValues;

namespace {

// Restores a member on leaving the scope, exceptions included.
template <typename T>
class Restore {
public:
    explicit Restore(T &ref) : ref_(ref), saved_(ref) {}
    ~Restore() { ref_ = saved_; }
private:
    T &ref_;
    T saved_;
};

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

TDataSet::~TDataSet()
{
    for (TDataSource *source : sources_) source->dataSet_ = nullptr;
}

void TDataSet::DatabaseError(const QString &message) const
{
    throw EDatabaseError(Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message);
}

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
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    notifyReset();
    notifyState();
    notifyData(nullptr);
}

void TDataSet::setState(TDataSetState state)
{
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
    if (view_.isEmpty())
        DatabaseError(QStringLiteral("Não é possível executar esta operação em um conjunto de dados vazio."));
}

QVector<QVariant> *TDataSet::activeValues() const
{
    if (override_) return override_;
    if (state_ == dsEdit || state_ == dsInsert) return const_cast<QVector<QVariant> *>(&buffer_);
    if (cur_ >= 0 && cur_ < view_.size()) return &view_[cur_]->values;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Fields

TField *TDataSet::FindField(const QString &name) const
{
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
    if (kind == fkData && Active())
        DatabaseError(QStringLiteral("Não é possível incluir um campo de dados com o conjunto aberto."));
    auto *f = new TField(this, name, type, kind, size);
    fields_.append(f);
    if (Active()) {   // a calculated column for every row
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
    QList<TField *> data, other;
    for (int i = 0; i < FieldDefs.size(); ++i) {
        const TFieldDef &def = FieldDefs[i];
        TField *f = FindField(def.name);
        if (f && f->kind_ != fkData) DatabaseError(QStringLiteral("Campo '%1' duplicado.").arg(def.name));
        if (!f) {
            f = new TField(this, def.name, def.type, fkData, def.size);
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
    if (v.size() != list.size())
        DatabaseError(QStringLiteral("Número de valores diferente do número de campos em '%1'.").arg(names));
    for (int i = 0; i < list.size(); ++i) list[i]->SetValue(v[i]);
}

void TDataSet::setFieldValue(TField *field, const QVariant &value)
{
    if (state_ == dsCalcFields) {
        if (field->kind_ == fkData)
            DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão."));
    } else if (!isEditing()) {
        DatabaseError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão."));
    }
    if (field->ReadOnly && field->kind_ == fkData && state_ != dsSetKey)
        DatabaseError(QStringLiteral("O campo '%1' não pode ser modificado.").arg(field->DisplayName()));
    const QVariant converted = field->Convert(value);
    field->checkRange(converted);
    QVector<QVariant> *values = activeValues();
    if (!values || field->col_ < 0 || field->col_ >= values->size()) return;
    const QVariant old = (*values)[field->col_];
    (*values)[field->col_] = converted;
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
    if (isEditing()) calcRow(buffer_);
    notifyData(field);
}

// ---------------------------------------------------------------------------------------------
// Calculated and lookup fields

void TDataSet::calcRow(QVector<QVariant> &values)
{
    bool any = bool(OnCalcFields);
    for (TField *f : fields_) any = any || f->kind_ == fkLookup;
    if (!any) return;
    Restore<QVector<QVariant> *> keepOverride(override_);
    Restore<TDataSetState> keepState(state_);
    override_ = &values;
    state_ = dsCalcFields;
    for (TField *f : fields_) {
        if (f->kind_ != fkLookup) continue;
        QVariant v = VarNull();
        if (f->LookupDataSet && f->LookupDataSet->Active()) {
            const QVariant keys = FieldValues(f->KeyFields);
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
    rows_.clear();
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
    InternalOpen(defs, rows);
    FieldDefs = defs;
    buildFields();
    state_ = dsBrowse;   // calculated fields may read the dataset while the rows are set
    try {
        SetRows(rows);
        rebuildView(nullptr);
    } catch (...) {
        state_ = dsInactive;
        rows_.clear();
        view_.clear();
        InternalClose();
        throw;
    }
    cur_ = view_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.isEmpty();
    modified_ = false;
    notifyReset();
    notifyState();
    notifyData(nullptr);
    if (AfterOpen) AfterOpen(this);
    if (!view_.isEmpty() && AfterScroll) AfterScroll(this);
}

void TDataSet::Close()
{
    if (!Active()) return;
    if (BeforeClose) BeforeClose(this);
    InternalClose();
    state_ = dsInactive;
    view_.clear();
    rows_.clear();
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

void TDataSet::InternalPost(QVector<QVariant> &, const QVector<QVariant> *) {}
void TDataSet::InternalDelete(const QVector<QVariant> &) {}

void TDataSet::InternalRefresh(QList<QVector<QVariant>> &rows)
{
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
    QVector<QVariant> key;
    if (cur_ >= 0)
        for (int c : keyCols) key.append(view_[cur_]->values[c]);
    const int oldCur = cur_;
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
    if (!view_.isEmpty()) moveTo(0);
    bof_ = true;
    eof_ = view_.isEmpty();
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    if (!view_.isEmpty()) moveTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.isEmpty();
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (view_.isEmpty()) { bof_ = eof_ = true; return 0; }
    const int target = std::clamp(cur_ + distance, 0, int(view_.size()) - 1);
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
    if (recNo < 1 || recNo > view_.size() || recNo - 1 == cur_) return;
    moveTo(recNo - 1);
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::CheckBrowseMode()
{
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    UpdateRecord();   // text still in a control makes the row modified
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
    Row *previous = cur_ >= 0 ? view_[cur_] : nullptr;
    Row *row = newRow();   // at the physical end; moved before the current row for Insert
    int at = int(view_.size());
    if (!append && previous) {
        at = cur_;
        auto it = std::find_if(rows_.begin(), rows_.end(), [previous](const auto &r) { return r.get() == previous; });
        std::rotate(it, rows_.end() - 1, rows_.end());
    }
    view_.insert(at, row);
    cur_ = at;
    bof_ = eof_ = false;
    editRow_ = row;
    beforeInsert_ = previous;
    buffer_ = row->values;
    state_ = dsInsert;
    try {
        if (OnNewRecord) OnNewRecord(this);
        calcRow(buffer_);
    } catch (...) {
        view_.removeAt(at);
        rows_.erase(std::find_if(rows_.begin(), rows_.end(), [row](const auto &r) { return r.get() == row; }));
        cur_ = previous ? int(view_.indexOf(previous)) : -1;
        editRow_ = beforeInsert_ = nullptr;
        state_ = dsBrowse;
        throw;
    }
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
    if (view_.isEmpty()) { Append(); return; }
    if (!CanModify()) DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura."));
    if (BeforeEdit) BeforeEdit(this);
    editRow_ = view_[cur_];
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
    QList<TField *> missing;
    for (TField *f : fields_)
        if (f->kind_ == fkData && f->Required && !f->ReadOnly && VarIsNullOrEmpty(buffer_.value(f->col_))) missing << f;
    if (!missing.isEmpty()) {
        missing.first()->FocusControl();
        throw EDatabaseError(DataBase::RequiredFieldsMessage(missing));
    }
    const int n = int(FieldDefs.size());
    QVector<QVariant> values = buffer_.mid(0, n);
    const QVector<QVariant> original = editRow_->values.mid(0, n);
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
    for (int i = 0; i < n; ++i) buffer_[i] = values[i];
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
        const int at = int(view_.indexOf(row));
        view_.removeAt(at);
        rows_.erase(std::find_if(rows_.begin(), rows_.end(), [row](const auto &r) { return r.get() == row; }));
        const int back = beforeInsert_ ? int(view_.indexOf(beforeInsert_)) : -1;
        cur_ = back >= 0 ? back : std::min(at, int(view_.size()) - 1);
        notify([at](TDataSource *s) { emit s->rowRemoved(at); });
    }
    editRow_ = beforeInsert_ = nullptr;
    buffer_.clear();
    modified_ = false;
    eof_ = bof_ = view_.isEmpty();
    setState(dsBrowse);
    const int row = cur_;
    notify([row](TDataSource *s) { emit s->currentChanged(row); });
    notifyData(nullptr);
    if (AfterCancel) AfterCancel(this);
}

void TDataSet::Delete()
{
    checkActive();
    if (state_ == dsInsert) { Cancel(); return; }
    checkNotEmpty();
    if (!CanModify()) DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura."));
    if (BeforeDelete) BeforeDelete(this);
    Row *row = view_[cur_];
    InternalDelete(row->values.mid(0, FieldDefs.size()));
    const int at = cur_;
    view_.removeAt(at);
    rows_.erase(std::find_if(rows_.begin(), rows_.end(), [row](const auto &r) { return r.get() == row; }));
    editRow_ = nullptr;
    buffer_.clear();
    modified_ = false;
    cur_ = std::min(at, int(view_.size()) - 1);
    eof_ = bof_ = view_.isEmpty();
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
    if (VarIsNullOrEmpty(key) || VarIsNullOrEmpty(v)) return VarIsNullOrEmpty(key) && VarIsNullOrEmpty(v);
    const Qt::CaseSensitivity cs = options & loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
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
    for (int r = 0; r < view_.size(); ++r) {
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
    Restore<QVector<QVariant> *> keep(override_);
    override_ = &view_[r]->values;
    return FieldValues(resultFields);
}

TBookmark TDataSet::GetBookmark() const
{
    return cur_ >= 0 && cur_ < view_.size() ? view_[cur_]->id : 0;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    return bookmark != 0 && std::any_of(view_.cbegin(), view_.cend(), [bookmark](Row *r) { return r->id == bookmark; });
}

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    checkActive();
    CheckBrowseMode();
    for (int r = 0; r < view_.size(); ++r)
        if (view_[r]->id == bookmark) { moveTo(r); return; }
    DatabaseError(QStringLiteral("Registro não encontrado."));
}

// ---------------------------------------------------------------------------------------------
// Filter and ordering

bool TDataSet::acceptRow(Row *row)
{
    if (!filtered_) return true;
    Restore<QVector<QVariant> *> keepOverride(override_);
    override_ = &row->values;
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

void TDataSet::rebuildView(Row *keep)
{
    if (filter_ && filtered_) filter_->Bind(this);
    QVector<Row *> view;
    for (auto &row : rows_)
        if (acceptRow(row.get())) view.append(row.get());
    const QList<SortKey> keys = !sort_.isEmpty() ? parseSort(sort_, true) : parseSort(indexFieldNames_, false);
    if (!keys.isEmpty())
        std::stable_sort(view.begin(), view.end(),
                         [&](const Row *a, const Row *b) { return compareRows(a, b, keys, true) < 0; });
    view_ = view;
    const int at = keep ? int(view_.indexOf(keep)) : -1;
    cur_ = at >= 0 ? at : (view_.isEmpty() ? -1 : 0);
}

void TDataSet::Refilter()
{
    if (!Active()) return;
    CheckBrowseMode();
    rebuildView(nullptr);
    bof_ = true;
    eof_ = view_.isEmpty();
    notifyReset();
    notifyData(nullptr);
    if (!view_.isEmpty() && AfterScroll) AfterScroll(this);
}

void TDataSet::SetFilter(const QString &text)
{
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
    rebuildView(cur_ >= 0 ? view_[cur_] : nullptr);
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
    rebuildView(cur_ >= 0 ? view_[cur_] : nullptr);
    notifyReset();
    notifyData(nullptr);
}

void TDataSet::SortRowsPhysically(const QList<TField *> &fields, bool caseInsensitive, bool descending)
{
    QList<SortKey> keys;
    for (TField *f : fields) keys.append({f, descending});
    std::stable_sort(rows_.begin(), rows_.end(), [&](const auto &a, const auto &b) {
        return compareRows(a.get(), b.get(), keys, caseInsensitive) < 0;
    });
    rebuildView(cur_ >= 0 ? view_[cur_] : nullptr);
    notifyReset();
    notifyData(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Rows for grids

QVariant TDataSet::RowValue(int row, const TField *field) const
{
    if (row < 0 || row >= view_.size() || !field || field->col_ < 0) return VarNull();
    const QVector<QVariant> &values = (row == cur_ && isEditing()) ? buffer_ : view_[row]->values;
    return values.value(field->col_, VarNull());
}

QString TDataSet::RowDisplayText(int row, TField *field)
{
    if (row < 0 || row >= view_.size() || !field) return {};
    Restore<QVector<QVariant> *> keep(override_);
    override_ = (row == cur_ && isEditing()) ? &buffer_ : &view_[row]->values;
    return field->DisplayText();
}

// ---------------------------------------------------------------------------------------------
// TMemTable

void TMemTable::AddFieldDef(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    def.autoIncrement = type == TFieldType::AutoInc;
    FieldDefs.append(def);
}

void TMemTable::InternalOpen(QList<TFieldDef> &, QList<QVector<QVariant>> &) {}

void TMemTable::EmptyTable()
{
    if (!Active()) return;
    if (isEditing()) Cancel();
    SetRows({});
    Refilter();
}

void TMemTable::Refresh()
{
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
    if (dataSet_) dataSet_->sources_.removeAll(this);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->sources_.removeAll(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->sources_.append(this);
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
    emit recordsReset();
    emit stateChanged();
    emit dataChanged(nullptr);
}

bool TDataSource::Edit()
{
    if (!dataSet_ || !dataSet_->Active()) return false;
    if (AutoEdit && dataSet_->State() == dsBrowse) dataSet_->Edit();
    return dataSet_->isEditing();
}
