#pragma once
// Data-aware widgets: edits, memo, check box, combo boxes, date and numeric edits, label and
// grids bound to a field of a TDataSource's dataset.
//
// Every field control owns one TFieldDataLink (find it with TFieldDataLink::Of), which follows
// the data source's signals, loads the control from the field, tracks the operator's pending
// input and writes it into the field when the control is left and when the dataset posts.
// Keys that type start editing when the data source allows automatic editing; a control
// whose record cannot be edited refuses them.
//
// Per-control key behaviour lives here (Esc in a changed edit restores the field's value;
// Space in a date edit gives today or steps the date); the form-level conventions (Enter as
// Tab, arrows between edits, upper case) belong to the base form, which may call the public
// routines below. Keys inside an item grid's panel go to the grid first: a form-level key
// preview offers them to TDBCtrlGrid::ChildKey before acting on them.

#include "core/db/DataSet.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableView>
#include <functional>

class QScrollBar;

namespace DBControls {

// What a form's datasets do before they leave a record: every data source of the dataset
// asks its controls to write their pending input (OnUpdateData, then updateData).
void UpdateRecord(TDataSet *dataSet);

// Posts a record with changes (pending input included), cancels one without.
void CheckBrowseMode(TDataSet *dataSet);

// An edit mask in the classic syntax ("99/99/9999;1;_", "99\.999\-999;0;_", ">") read for
// QLineEdit. Mask characters: 0 digit, 9 optional digit, # optional digit or sign, L/l
// letter, A/a letter or digit, C/c any character (upper case required, lower case optional),
// \ quotes the next character, > upper case, < lower case, <> no case change, ! ignored.
// After the first ";": "0" keeps only the typed characters in the field (literals dropped);
// after the second: the character shown in blank positions.
struct TEditMask {
    QString inputMask;          // QLineEdit::inputMask, empty when there are no positions
    bool saveLiterals = true;
    QChar blank = u'_';
    int letterCase = 0;         // for a mask without positions (">"): 1 upper, -1 lower
    QList<bool> literal;        // per position of inputMask's text: a fixed character

    bool IsEmpty() const { return inputMask.isEmpty() && letterCase == 0; }
    // The field text for a masked edit's display text: "" when nothing was typed; the
    // literals kept or dropped by saveLiterals; blank positions dropped.
    QString FieldText(const QString &displayText) const;
};
TEditMask ConvertEditMask(const QString &editMask);

// Whether the operator may type ch into a control bound to field: the field's ValidChars
// when set (digits always count for numbers), else digits, signs and, for real numbers,
// the decimal and thousands separators for numeric fields, anything for the others.
bool IsValidChar(const TField *field, QChar ch);

} // namespace DBControls

// ---------------------------------------------------------------------------------------------

class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QWidget *control);
    // The link of a field control; nullptr for other widgets.
    static TFieldDataLink *Of(const QObject *control);

    QWidget *Control() const { return control_; }
    TDataSource *DataSource() const { return source_; }
    void SetDataSource(TDataSource *source);
    const QString &DataField() const { return fieldName_; }
    void SetDataField(const QString &name);
    // The field named DataField in the source's dataset (also while it is closed); nullptr
    // without a source, dataset or such field.
    TField *Field() const;
    TDataSet *DataSet() const { return source_ ? source_->DataSet() : nullptr; }
    bool Active() const { return DataSet() && DataSet()->Active(); }
    bool Editing() const { return DataSet() && DataSet()->isEditing(); }

    bool ReadOnly = false;       // the control's own flag
    // Not read-only and the field can be modified.
    bool CanModify() const;
    // Starts editing through the data source (AutoEdit); true when the record is being
    // edited afterwards.
    bool Edit();
    // The operator changed the control's value; it is written by UpdateRecord.
    void Modified() { modified_ = true; }
    bool IsModified() const { return modified_; }
    // Loads the control from the field again, dropping pending input.
    void Reset();
    // Writes pending input into the field; raises what the field raises (input stays).
    void UpdateRecord();
    // For a key that changes the control's value: Edit, false when the key must be dropped
    // (the record cannot be edited: a beep; starting to edit failed: the error is shown).
    bool StartEditing();
    // UpdateRecord as the operator leaves the control: false when it failed (the error is
    // shown and the focus brought back to the control, input kept).
    bool WriteOnLeave();

    // Set by the control: load from the field (Field() may be nullptr), write into it, and
    // follow the dataset's state (read-only look).
    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnStateChange;

private:
    void connectSource();
    QWidget *control_;
    QPointer<TDataSource> source_;
    QString fieldName_;
    bool modified_ = false;
    QList<QMetaObject::Connection> connections_;
};

// What every field control has besides its widget base: its TFieldDataLink (a child of the
// control) and the binding's accessors.
class TDataAwareControl {
public:
    TFieldDataLink *DataLink() const { return link_; }
    TDataSource *DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource *source) { link_->SetDataSource(source); }
    QString DataField() const { return link_->DataField(); }
    void SetDataField(const QString &name) { link_->SetDataField(name); }
    TField *Field() const { return link_->Field(); }

protected:
    explicit TDataAwareControl(QWidget *control) : link_(new TFieldDataLink(control)) {}
    ~TDataAwareControl() = default;
    TFieldDataLink *const link_;
};

// ---------------------------------------------------------------------------------------------

// The data edit: the field's edit text (through its edit mask) while focused, its display
// text otherwise; writes the field's Text when left and when the dataset posts.
class TDBEdit : public QLineEdit, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    bool ReadOnly() const { return link_->ReadOnly; }
    void SetReadOnly(bool readOnly);

    // The operator changed the text since it was loaded from the field.
    bool IsModified() const { return link_->IsModified(); }
    // Esc: restores the field's value into a changed edit; false (key not used) otherwise.
    bool EscapeKey();
    // Space in a date or date-time field (not one with the time mask): a null field becomes
    // today, otherwise the date moves one day forward (back when back). False when the field
    // is not such a field or the record cannot be edited.
    bool DateSpace(bool back);
    // The classic mask in effect (the field's EditMask unless set here).
    QString EditMask() const;
    void SetEditMask(const QString &mask);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Text for the field from the edit (the date edit completes typed dates here).
    virtual QString TextForField() const;
    void loadFromField();
    QString defaultMask_;       // the mask when neither the edit nor the field has one
    bool forceRight_ = false;   // right-aligned whatever the field's alignment

private:
    void applyMask();
    QString ownMask_, appliedMask_;
    DBControls::TEditMask mask_;
    bool hasOwnMask_ = false;
};

// A data edit for numbers: right-aligned, its text selected on entry.
class TDBNumericEdit : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBNumericEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// A data edit for dates: the date mask unless the field has one, a calendar button, and a
// partly typed date completed from today when the edit is left.
class TDBDateEdit : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget *parent = nullptr);
    // Turns the typed text into a valid date text before it is written (the default
    // completes a partial date from today).
    std::function<void(QString &text)> OnGetValidDateString;
    void ShowCalendar();

protected:
    QString TextForField() const override;
};

// ---------------------------------------------------------------------------------------------

class TDBMemo : public QPlainTextEdit, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool loading_ = false;
};

// A check box on a Boolean field, or on another field whose text is ValueChecked or
// ValueUnchecked (numbers: any value but 0 is checked when the defaults are kept). Null
// shows the partial state. A click writes the field at once.
class TDBCheckBox : public QCheckBox, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);
    QString ValueChecked = QStringLiteral("True");      // several values separated by ";"
    QString ValueUnchecked = QStringLiteral("False");

protected:
    void nextCheckState() override;
};

// A combo box on a field's text. Drop-down (editable) combos write when left; drop-down-list
// combos when an item is chosen.
class TDBComboBox : public QComboBox, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);
    // Typing allowed (drop-down) or choosing only (drop-down list).
    void SetDropDown(bool typing);
    // Work that fills the items, run when the combo first takes the focus or opens its list
    // (a list of a table's values costs a reading of the table, which the window's opening
    // does not wait for).
    void SetFirstUse(std::function<void()> fill) { firstUse_ = std::move(fill); }
    bool FirstUsePending() const { return bool(firstUse_); }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void loadFromField();
    void firstUse();
    std::function<void()> firstUse_;
};

// A combo box choosing a row of ListSource: shows ListField, writes KeyField's value into
// DataField. Bound to a lookup field, the lookup field's dataset, key and result are used
// and its key fields are written.
class TDBLookupComboBox : public QComboBox, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    // Also binds the list to a lookup field's dataset.
    void SetDataField(const QString &name);
    TDataSource *ListSource() const { return listSource_; }
    void SetListSource(TDataSource *source);
    QString KeyField() const { return keyField_; }
    void SetKeyField(const QString &name);
    QString ListField() const { return listField_; }
    void SetListField(const QString &name);
    // The key value of the row shown (Null when none).
    QVariant KeyValue() const;
    // Rebuilds the items from the list dataset.
    void RefreshList();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDataSet *listDataSet() const;
    QString keyName() const;
    QString listName() const;
    void bindList();
    void loadFromField();
    void choose(int index);
    QPointer<TDataSource> listSource_;
    TDataSource *lookupSource_;     // follows a lookup field's dataset
    QString keyField_, listField_;
    QList<QMetaObject::Connection> listConnections_;
};

// A label showing the field's display text.
class TDBText : public QLabel, public TDataAwareControl {
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr);
};

// ---------------------------------------------------------------------------------------------

// The rows of a data source's dataset as a table: one column per visible field (header =
// display name, alignment = the field's), one row per record (RecordCount), display texts.
// Follows the data source's notifications; editing a cell sets the field's Text on the
// current record.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr);
    TDataSource *DataSource() const { return source_; }
    void SetDataSource(TDataSource *source);
    TField *FieldAt(int column) const;
    int ColumnOf(const TField *field) const;
    bool ReadOnly = false;
    // A window's own colours for a cell (Qt::ForegroundRole, Qt::BackgroundRole): today's row
    // marked, a negative amount in red. An empty answer keeps the grid's colours.
    std::function<QVariant(int row, const TField *field, int role)> CellColor;
    // The model is following a change of the dataset (rows coming or going, a reset).
    bool Updating() const { return updating_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    void reset();
    QPointer<TDataSource> source_;
    QList<QPointer<TField>> columns_;
    int rows_ = 0;
    bool updating_ = false;
    QList<QMetaObject::Connection> connections_;
};

// A grid of a data source's records. The current row follows the dataset's record and
// choosing a row moves the dataset (pending input is posted first); the focused cell is
// painted in FuncoesForm::GridFocusColor and odd rows in GridAltRowColor.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    TDataSetModel *Model() const { return model_; }
    TDataSource *DataSource() const { return model_->DataSource(); }
    void SetDataSource(TDataSource *source);
    bool ReadOnly() const { return model_->ReadOnly; }
    void SetReadOnly(bool readOnly);
    // Column widths from the fields' DisplayWidth (characters).
    void ApplyFieldWidths();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followDataSet();
    TDataSetModel *model_;
    bool syncing_ = false;
};

// ---------------------------------------------------------------------------------------------

// Key actions of the control grid.
enum TDBCtrlGridKey {
    gkNull, gkEditMode, gkPriorTab, gkNextTab, gkPriorRow, gkNextRow, gkFirst, gkLast,
    gkInsert, gkAppend, gkDelete, gkCancel,
};

// The control grid: one panel of data controls (Panel(), where a form puts them) repeated for
// RowCount records. The live panel stands at the current record; the other records are
// painted from the same controls' fields. Keys of the panel's controls reach the grid first
// (OnKeyDown may change or consume them): Tab and Shift+Tab move inside the panel, Ctrl+Tab
// leaves the grid, Up and Down move between records (Down past the last one appends when
// AllowInsert), Insert starts a record before the current one, Ctrl+Del deletes the current
// one (AllowInsert, AllowDelete), Esc cancels the record's changes. OnEnter runs when the focus comes into the
// grid from outside.
class TDBCtrlGrid : public QWidget {
    Q_OBJECT
public:
    explicit TDBCtrlGrid(QWidget *parent = nullptr);
    ~TDBCtrlGrid() override;

    TDataSource *DataSource() const { return source_; }
    void SetDataSource(TDataSource *source);
    QWidget *Panel() const { return panel_; }
    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows);
    int PanelHeight() const { return panelHeight_; }
    void SetPanelHeight(int height);
    bool AllowInsert = true;
    bool AllowDelete = true;

    // (Sender, key as Qt::Key, modifiers): set key to 0 to consume it, or to another key.
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QObject *sender)> OnEnter;

    void DoKey(TDBCtrlGridKey key);
    // A key press for a control inside the panel: true when the grid used it (the event is
    // then accepted and must go no further). The grid watches its panel's controls itself; a
    // form-level key preview that runs before them offers each press here first, and the
    // grid's own filter then lets that press, and any text the form sends again for it, pass.
    bool ChildKey(QObject *receiver, QKeyEvent *event);
    // The control grid whose panel holds widget, if any.
    static TDBCtrlGrid *GridOf(const QWidget *widget);
    // First visible record and the slot of the live panel.
    int TopRow() const { return top_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool childKey(QObject *receiver, QKeyEvent *event);
    void watch(QObject *object);
    void focusChanged(QWidget *old, QWidget *now);
    void layoutPanel();
    void selectNext(bool forward);
    void leaveGrid(bool forward);
    void moveRows(int distance);
    QRect slotRect(int slot) const;

    QPointer<TDataSource> source_;
    // The last press offered through ChildKey that the grid did not take.
    QPointer<QObject> offeredTo_;
    int offeredKey_ = 0;
    Qt::KeyboardModifiers offeredModifiers_;
    QWidget *panel_;
    QScrollBar *scrollBar_;
    int rowCount_ = 3;
    int panelHeight_ = 72;
    int top_ = 0;
    bool layingOut_ = false;
    QList<QMetaObject::Connection> connections_;
};
