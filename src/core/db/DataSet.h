#pragma once
// The dataset layer: an abstract TDataSet (state machine, current record, events, fields,
// filter, ordering, bookmarks), TField objects per column, the in-memory TMemTable and the
// TDataSource that data-aware widgets and grids observe.
//
// Rows are vectors of QVariant in the program's types (QString, int, qint64, double,
// Currency, TDateTime, bool, QByteArray; Null is Funcoes::VarNull()). A row holds the data
// columns in the order of FieldDefs followed by one column per calculated or lookup field.
//
// Errors of the layer are raised as EDatabaseError (Conexao.h) with the dataset's name in
// front ("Clientes: Campo 'X' não encontrado."); the required-field refusal ("Por favor,
// preencha o campo '%s'", every empty one named at once) and the range refusal carry no
// prefix, since the operator reads them.
//
// Text comparisons (filters, Locate with loCaseInsensitive, ordering) ignore case, as the
// servers' collation does: foCaseInsensitive is part of the default FilterOptions.
//
// Datasets, like the connections under them, are used from the user-interface thread only
// (see Conexao.h): a thread of its own opens a connection of its own and reads through it.

#include "core/db/Conexao.h"
#include "core/db/FieldTypes.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;
class TField;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TLocateOption : int { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;
enum TFilterOption : int { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;
// What OnPostError decides: raise the error (daFail), end silently (daAbort) or try again.
enum TDataAction { daFail, daAbort, daRetry };

// Opaque and stable across sorting, filtering, inserts and deletes of other rows; 0 is none.
using TBookmark = qint64;

struct TFieldDef {
    QString name;
    TFieldType type = TFieldType::String;
    int size = 0;              // length of texts
    bool required = false;
    bool readOnly = false;
    bool primaryKey = false;
    bool autoIncrement = false;
};

using TDataSetNotifyEvent = std::function<void(TDataSet *)>;
using TFilterRecordEvent = std::function<void(TDataSet *, bool &accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet *, const Exception &, TDataAction &)>;
using TFieldNotifyEvent = std::function<void(TField *)>;
using TFieldGetTextEvent = std::function<void(TField *, QString &text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField *, const QString &text)>;

// ---------------------------------------------------------------------------------------------

class TField : public QObject {
    Q_OBJECT
public:
    // Fields belong to their dataset (TDataSet::AddField or the dataset's Open make them).
    TField(TDataSet *dataSet, const QString &name, TFieldType type, TFieldKind kind, int size = 0);

    TDataSet *DataSet() const { return dataSet_; }
    const QString &FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    int Size() const { return size_; }
    QString DisplayName() const { return DisplayLabel.isEmpty() ? name_ : DisplayLabel; }
    bool IsNumeric() const;
    bool IsDateTime() const;

    // Position in the dataset's Fields; assigning moves the field.
    int Index() const;
    void SetIndex(int index);

    // Plain properties
    QString DisplayLabel;
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    Qt::Alignment Alignment = Qt::AlignLeft;
    int DisplayWidth = 0;            // characters; 0 = the field's natural width
    QString DisplayFormat;           // numbers ",0.00;(,0.00);-" or dates "dd/mm/yyyy hh:nn"
    QString EditFormat;
    QString EditMask;                // "99/99/9999;1;_" and the like, applied by the widgets
    QString ValidChars;              // empty = any character
    double MinValue = 0;             // both 0: no range check
    double MaxValue = 0;
    int Tag = 0;
    bool Currency = false;           // shows money with the currency symbol
    QString DisplayValues;           // Booleans: "Sim;Não"
    // Lookup fields: the value of LookupResultField in LookupDataSet where LookupKeyFields
    // equal this dataset's KeyFields ("A;B").
    QString KeyFields;
    QPointer<TDataSet> LookupDataSet;   // forgotten when that dataset goes
    QString LookupKeyFields;
    QString LookupResultField;

    // Events. OnValidate runs with the new value in place before it is kept (raising refuses
    // and restores the old one); OnChange after it is kept; OnSetText replaces the text
    // conversion of SetText; OnGetText the one of DisplayText (displayText) and EditText.
    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // Values of the dataset's active record
    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const;
    void Clear() { SetValue(Funcoes::VarNull()); }
    QString AsString() const;
    void SetAsString(const QString &v) { SetValue(v); }
    int AsInteger() const;
    void SetAsInteger(int v) { SetValue(v); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v) { SetValue(v); }
    double AsFloat() const;
    void SetAsFloat(double v) { SetValue(v); }
    ::Currency AsCurrency() const;
    void SetAsCurrency(::Currency v) { SetValue(QVariant::fromValue(v)); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime v) { SetValue(QVariant::fromValue(v)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetValue(v); }
    // Text as the operator types it: through OnSetText, else converted to the field's type
    // in the Brazilian forms ("1.234,56", "dd/mm/yyyy hh:nn"); an empty text is Null.
    QString Text() const { return EditText(); }
    void SetText(const QString &text);
    QString DisplayText() const;
    QString EditText() const;

    // Not read-only, a data field (or internal-calc) and the dataset modifiable.
    bool CanModify() const;
    // Asks the bound widget to take the focus (signal focusRequested and the data sources').
    void FocusControl();

    // The value converted to the field's type (Null, and empty text, give Null); raises
    // EConvertError.
    QVariant Convert(const QVariant &value) const;
    // Position of the field's value in the dataset's row vectors (for the dataset layer).
    int Column() const { return col_; }

signals:
    void focusRequested(TField *field);

private:
    friend class TDataSet;
    QString textOf(bool display) const;
    void checkRange(const QVariant &value) const;

    TDataSet *dataSet_;
    QString name_;
    TFieldType type_;
    TFieldKind kind_;
    int size_;
    int col_ = -1;                   // column in the row vectors
};

// ---------------------------------------------------------------------------------------------

class TDataSet;
namespace DataBase {
void AbreDataSet(TDataSet *dataSet);
void FechaDataSet(TDataSet *dataSet);
// The refusal of required fields left empty, naming them by their display labels in the order
// given: "Por favor, preencha o campo 'Código'" for one; every one of several in the same
// sentence ("Por favor, preencha os campos 'Código', 'Impressora' e 'Setor'"), so that one
// OK tells the operator all that is missing, not one more field each time.
QString RequiredFieldsMessage(const QList<TField *> &fields);
}

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    int Tag = 0;                     // free for the code that owns the dataset
    // Opens counted by DataBase::AbreDataSet and not yet given back by FechaDataSet.
    int OpenCount() const { return openCount_; }

    // Column definitions: read by Open from the backend; memory tables fill them in code.
    QList<TFieldDef> FieldDefs;

    // --- state
    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    bool isEditing() const { return state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey; }
    void Open();
    void Close();                    // a pending edit is discarded
    virtual void Requery();          // close and open again (open when closed)
    virtual void Refresh();          // re-read the rows; the current one stays current by key
    bool CanModify() const;
    bool Modified() const { return modified_; }

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);        // rows actually moved
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return viewSize() == 0; }
    int RecordCount() const { return viewSize(); }          // rows passing the filter
    int RecNo() const { return cur_ + 1; }                  // 1-based, 0 when empty
    void SetRecNo(int recNo);

    // --- editing
    void Insert();                   // a new row before the current one
    void Append();                   // a new row at the end
    void Edit();                     // nothing when editing; on an empty dataset appends
    void Post();
    void Cancel();
    void Delete();
    // Posts when modified, else cancels (before scrolling and the like), after the controls
    // wrote what is still typed in them.
    void CheckBrowseMode();
    // Asks the data sources' controls to write their pending text into the fields.
    void UpdateRecord();

    // --- fields
    const QList<TField *> &Fields() const { return fields_; }
    int FieldCount() const { return int(fields_.size()); }
    TField *FieldByName(const QString &name) const;   // case-insensitive; raises when absent
    TField *FindField(const QString &name) const;     // nullptr when absent
    QList<TField *> GetFieldList(const QString &names) const;   // "A;B", raising when absent
    QStringList GetDataFieldNames() const;            // data fields only, in order
    // Adds a field; before Open for calculated and lookup fields, or for data fields whose
    // properties must exist before the first Open (Open reuses fields of the same name).
    TField *AddField(const QString &name, TFieldType type, TFieldKind kind = fkCalculated, int size = 0);
    // "A;B": one value, or a QVariantList of values for several fields.
    QVariant FieldValues(const QString &names) const;
    void SetFieldValues(const QString &names, const QVariant &values);

    // --- search
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);
    // The value (QVariantList for several "A;B") of resultFields in the first row matching; Null
    // when none. The current row does not move.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // --- bookmarks
    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark bookmark);            // raises "Registro não encontrado."
    bool BookmarkValid(TBookmark bookmark) const;
    void FreeBookmark(TBookmark) {}

    // --- filter and ordering
    QString Filter() const { return filterText_; }
    void SetFilter(const QString &text);              // compiled now: a bad expression raises
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &names);    // "A;B"
    QString Sort() const { return sort_; }
    void SetSort(const QString &sort);                // "A, B DESC"
    // Rebuilds the visible rows after OnFilterRecord changed its mind.
    void Refilter();

    // --- controls
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    const QList<TDataSource *> &DataSources() const { return sources_; }

    // --- rows for grids: row is 0-based in the visible order
    QVariant RowValue(int row, const TField *field) const;
    QString RowDisplayText(int row, TField *field);

    // --- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforePost, AfterPost;
    TDataSetNotifyEvent BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    TDataSetNotifyEvent AfterScroll, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError;

    // Raises EDatabaseError "<Name>: message".
    [[noreturn]] void DatabaseError(const QString &message) const;

    class FilterExpr;   // compiled filter expressions (internal, DataSetFilter.h)

    // Rows read at once by a dataset whose backend reads parts of its result. A result of
    // more than `whole` rows is not read whole at open: the dataset counts it and reads `page`
    // rows at a time around the rows the program and its grids look at (the defaults: 1,000
    // and 200; tests make them small to cross many pages on small tables).
    static void SetFetchSizes(int whole, int page);
    static int WholeFetch();
    static int PageFetch();
    // Whether the rows are read as needed (a large result) rather than all held.
    bool Partial() const { return paged_; }

protected:
    // ---- Backend hooks. The base class keeps the rows, the state machine and the events;
    // a backend only reads and writes.
    // Reads the column definitions and all rows (each row has defs.size() values).
    virtual void InternalOpen(QList<TFieldDef> &defs, QList<QVector<QVariant>> &rows) = 0;
    virtual void InternalClose() {}
    // Writes a posted row: original is nullptr for an insert. values (data columns only, in
    // FieldDefs order) may be changed to write back generated keys or defaults. Raise to refuse.
    virtual void InternalPost(QVector<QVariant> &values, const QVector<QVariant> *original);
    // Removes a row (its values as last read or posted). Raise to refuse.
    virtual void InternalDelete(const QVector<QVariant> &values);
    virtual bool InternalCanModify() const { return true; }
    // Reads the rows again for Refresh (default: InternalOpen; defs must not change).
    virtual void InternalRefresh(QList<QVector<QVariant>> &rows);

    // ---- Backends that read parts of their result. InternalOpen may then stop after
    // WholeFetch() rows and answer InternalHasMore; the dataset reads the rest as needed, in a
    // complete order (the ordering fields, then InternalUniqueKey), through InternalCount and
    // InternalFetch. InternalRefresh reads every row whenever the dataset needs them all (a
    // filter the backend cannot apply, OnFilterRecord).
    struct TMatch {
        TField *field;
        QVariant value;
        TLocateOptions options;
    };
    struct TPart {
        QList<int> columns;                      // the complete order: data columns
        QList<bool> descending;
        // Rows after this key in the order (its values in `columns` order); at it too when
        // `inclusive`. Empty: from the first row.
        QVector<QVariant> after;
        bool inclusive = false;
        QVector<QVariant> before;                // rows before this key; empty: to the last row
        bool backwards = false;                  // read from the end (or from `before`) down
        qint64 offset = 0;
        int limit = -1;
        const FilterExpr *filter = nullptr;      // the dataset's filter, when filtered
        QList<TMatch> match;                     // a Locate's or Lookup's values
    };
    virtual bool InternalHasMore() const { return false; }
    // Columns that tell every row apart (empty: the rows cannot be read in parts).
    virtual QList<int> InternalUniqueKey() const { return {}; }
    // The result's own order as data columns (false: an order the dataset cannot repeat).
    virtual bool InternalNaturalOrder(QList<int> &, QList<bool> &) const { return false; }
    // Whether InternalCount and InternalFetch can apply the filter (and the matches) themselves.
    virtual bool InternalCanFilter(const FilterExpr *) const { return false; }
    virtual qint64 InternalCount(const TPart &) { return 0; }
    virtual void InternalFetch(const TPart &, QList<QVector<QVariant>> &) {}

    // For subclasses that replace all rows (memory tables): rows and defs become the data.
    void SetRows(const QList<QVector<QVariant>> &rows);
    QList<QVector<QVariant>> DataRows() const;        // data columns of every row, physical order
    // Physical reordering by fields (memory tables).
    void SortRowsPhysically(const QList<TField *> &fields, bool caseInsensitive, bool descending);
    // Computes the calculated fields of every row again and tells the observers.
    void Recalculate();

private:
    friend class TField;
    friend class TDataSource;
    friend void DataBase::AbreDataSet(TDataSet *dataSet);
    friend void DataBase::FechaDataSet(TDataSet *dataSet);
    int openCount_ = 0;
    struct Row {
        qint64 id;
        QVector<QVariant> values;
        bool local = false;          // inserted here: not in the backend's order
    };
    // A partial view: loaded rows, and gaps of rows not read yet (gap > 0, rows empty).
    struct Segment {
        QVector<Row *> rows;
        qint64 gap = 0;
    };
    struct SortKey {
        TField *field;
        bool descending;
    };
    QVector<QVariant> *activeValues() const;         // the record fields read and write
    void setFieldValue(TField *field, const QVariant &value);
    void checkActive() const;
    // The visible rows, whole or partial: position i (loaded on demand), count, insertion.
    int viewSize() const { return paged_ ? int(pagedCount_) : int(view_.size()); }
    Row *rowAt(int index) const;
    int viewIndexOf(const Row *row) const;
    void viewInsert(int at, Row *row);
    void viewRemoveAt(int at);
    // Partial views
    bool canPage();
    // count: the rows the view has when known (the order changed, not the rows), else -1
    void pagedStart(Row *keep, qint64 count = -1);
    void pagedCountChanged();
    void pagedTrim(const Row *justRead);
    void pagedLoad(size_t segment, qint64 offset);
    int pagedSeek(const QVector<QVariant> &values);
    QVector<QVariant> orderKey(const Row *row) const;
    TPart partOf() const;
    void addFetched(QList<QVector<QVariant>> &fetched, QVector<Row *> &out);
    void pagedNormalize();
    void pagedRead();
    void checkNotEmpty() const;
    Row *newRow();
    void buildFields();
    void rebuildView(Row *keep, bool sameRows = false);
    bool acceptRow(Row *row);
    void calcRow(QVector<QVariant> &values);
    void calcAll();
    void moveTo(int index, bool fireScroll = true);
    void doInsert(bool append);
    int compareRows(const Row *a, const Row *b, const QList<SortKey> &keys, bool caseInsensitive) const;
    QList<SortKey> parseSort(const QString &text, bool sortSyntax) const;
    void setState(TDataSetState state);
    int findRow(const QList<TField *> &fields, const QVariantList &values, TLocateOptions options);
    bool matchValue(const TField *field, const QVariant &v, const QVariant &key, TLocateOptions options) const;

    // Notifications to the data sources (nothing while controls are disabled)
    template <typename F> void notify(F f);
    void notifyState();
    void notifyData(TField *field);
    void notifyReset();
    void notifyFocus(TField *field);

    TDataSetState state_ = dsInactive;
    std::vector<std::unique_ptr<Row>> rows_;         // physical order
    QVector<Row *> view_;                            // visible order (filter, ordering)
    bool paged_ = false;                             // the visible rows are read as needed
    mutable std::vector<Segment> segments_;          // their order when partial
    mutable qint64 pagedCount_ = 0;
    QList<int> pageColumns_;                         // the complete order of a partial view
    QList<bool> pageDescending_;
    // Bookmarks given in a partial view: the row's values, to find it again once let go.
    mutable QHash<TBookmark, QVector<QVariant>> bookmarks_;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    bool modified_ = false;
    qint64 nextId_ = 1;
    QVector<QVariant> buffer_;                       // values of the row being edited
    Row *editRow_ = nullptr;                         // the row in Edit or Insert
    Row *beforeInsert_ = nullptr;                    // current row before an Insert
    QVector<QVariant> *override_ = nullptr;          // calc/filter/grid record
    QList<TField *> fields_;
    // Where the last look-up by name found its field: a record of a hundred columns is read by
    // name, column after column, so the next search starts just after it.
    mutable qsizetype lastFound_ = -1;
    QString filterText_;
    std::shared_ptr<FilterExpr> filter_;
    bool filtered_ = false;
    TFilterOptions filterOptions_ = foCaseInsensitive;
    QString indexFieldNames_, sort_;
    int disableCount_ = 0;
    QList<TDataSource *> sources_;
};

// ---------------------------------------------------------------------------------------------

// Fields defined in code (FieldDefs, or AddFieldDef) and rows kept in memory.
class TMemTable : public TDataSet {
    Q_OBJECT
public:
    using TDataSet::TDataSet;
    void AddFieldDef(const QString &name, TFieldType type, int size = 0, bool required = false);
    void CreateDataSet() { Open(); }
    void EmptyTable();
    void SortOnFields(const QString &fields, bool caseInsensitive = true, bool descending = false);
    void Refresh() override;

protected:
    void InternalOpen(QList<TFieldDef> &defs, QList<QVector<QVariant>> &rows) override;
};

// ---------------------------------------------------------------------------------------------

// What data-aware widgets observe. Signals are not sent while the dataset's controls are
// disabled or the source is not Enabled; EnableControls at the outer level sends
// recordsReset, stateChanged and dataChanged(nullptr).
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet *dataSet);
    TDataSetState State() const { return dataSet_ ? dataSet_->State() : dsInactive; }
    bool AutoEdit = true;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Tag = 0;
    // Puts the dataset in Edit when AutoEdit allows; false when it is not editing afterwards.
    bool Edit();

    // Handlers in the classic form; they run before the signals of the same name.
    // OnUpdateData may raise (EAbort) to stop a post.
    std::function<void(TDataSource *)> OnStateChange;
    std::function<void(TDataSource *, TField *)> OnDataChange;
    std::function<void(TDataSource *)> OnUpdateData;

signals:
    void stateChanged();
    void dataChanged(TField *field);   // nullptr: the whole current record (also after scroll)
    // Before a post: widgets write their pending text into the fields. Connect directly; a
    // slot that raises stops the post.
    void updateData();
    void recordsReset();               // open, close, filter, ordering, refresh
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);      // -1 when there is no current row
    void focusControl(TField *field);

private:
    friend class TDataSet;
    QPointer<TDataSet> dataSet_;
    bool enabled_ = true;
};
