/*
 * Binds Qt widgets to the fields of a dataset. A single-field control owns a TFieldDataLink, which
 * listens to a TDataSource and calls the control's hooks to reload from the field, write the text
 * back or refresh the read-only state. A text key first asks the link for edit mode and then marks
 * it modified; the text reaches the field when focus leaves or the source emits updateData, while
 * check boxes, lookup lists and the calendar write at once. The two grids keep their current row
 * in step with the dataset's record number, and flags stop one side's move from echoing back to
 * the other.
 */
#include "shell/DBControls.h"
#include "core/db/DataSetFilter.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyledItemDelegate>

using namespace Funcoes;

namespace {

void beep() { CurrentMessageBoxPresenter().beep(0); }

// A key that types a character.
bool isTyping(const QKeyEvent *e)
{
    const QString text = e->text();
    // Control characters, DEL (127) and presses with Ctrl or Alt held are left out: "a" and "A"
    // count as typing, while Backspace and Ctrl+C do not, though they may carry a text of their
    // own.
    return !text.isEmpty() && text[0] >= u' ' && text[0] != QChar(127) &&
           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Keys that change an edit's text: they need the record in edit mode first.
bool changesText(const QKeyEvent *e)
{
    if (isTyping(e) || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) return true;
    // These are matched as key sequences because isTyping refuses a press with Ctrl held. Without
    // them a paste or a cut would go to the edit without asking for the record's edit mode.
    return e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
           e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
           e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord);
}

// Keys that choose another item of a combo box.
bool choosesItem(const QKeyEvent *e)
{
    const int k = e->key();
    return k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown ||
           k == Qt::Key_Home || k == Qt::Key_End;
}

// The types for which IsValidChar takes digits and signs but refuses the decimal and thousands
// separators.
bool isWholeNumber(TFieldType t)
{
    return t == TFieldType::Smallint || t == TFieldType::Integer || t == TFieldType::Word ||
           t == TFieldType::LargeInt || t == TFieldType::AutoInc;
}

// A focus change that leaves a control for good (not a menu or another window).
bool leavesControl(const QFocusEvent *e)
{
    // A popup or a switch of windows hands the focus back later, so the callers leave the pending
    // text as it is and do not try to write it to the field at that point.
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

// Two values that both count as null or empty are equal, and one of them differs from a value that
// holds something. Settling this first means CompareValues gets two values that are both filled.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (VarIsNullOrEmpty(a) || VarIsNullOrEmpty(b)) return VarIsNullOrEmpty(a) && VarIsNullOrEmpty(b);
    return DataSetDetail::CompareValues(a, b, false) == 0;
}

} // namespace

// =============================================================================================
// Routines

namespace DBControls {

void UpdateRecord(TDataSet *dataSet)
{
    if (dataSet) dataSet->UpdateRecord();
}

// The grids call this before they move to another record. A null or closed dataset is left alone,
// so callers need not test for either.
void CheckBrowseMode(TDataSet *dataSet)
{
    if (dataSet && dataSet->Active()) dataSet->CheckBrowseMode();
}

// Splits a mask of the form "body;save literals;blank" and translates the body to Qt's mask
// letters. For "!99/99/0000;1;_" the "!" is dropped, the result is "00/00/9999;_", literals are
// saved, and the literal list is true at the third and sixth of its ten places, where the slashes
// stand.
TEditMask ConvertEditMask(const QString &editMask)
{
    TEditMask m;
    // The mask proper ends at the first ";" not quoted by "\".
    QString body;
    int i = 0;
    const int n = int(editMask.size());
    for (; i < n; ++i) {
        const QChar c = editMask[i];
        // An escaped pair is copied with its backslash, so that "\;" does not end the body here
        // and the second loop still sees that the character is a literal.
        if (c == u'\\' && i + 1 < n) {
            body += c;
            body += editMask[++i];
        } else if (c == u';') {
            break;
        } else {
            body += c;
        }
    }
    if (i < n) {
        const QStringList rest = editMask.mid(i + 1).split(u';');
        // The literals are dropped from the value when the second part is exactly "0"; an empty
        // part keeps them. A missing or empty third part leaves the blank character at its
        // default.
        m.saveLiterals = rest.value(0).trimmed() != u"0";
        if (rest.size() > 1 && !rest[1].isEmpty()) m.blank = rest[1][0];
    }

    // Characters with a meaning in Qt's masks. As literals they need a backslash, which goes into
    // the mask text but not into the literal list, because that list must keep one entry for each
    // character displayed.
    static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb<>!{}[]\\;");
    QString out;
    // Holds -1 for lower case, 1 for upper case and 0 for no change. It is handed on only when the
    // mask has no input positions, since otherwise Qt's own "<", ">" and "!" in the output do the
    // conversion.
    int letterCase = 0;
    bool positions = false;
    const auto literal = [&](QChar c) {
        if (qtMeta.contains(c)) out += u'\\';
        out += c;
        m.literal.append(true);
    };
    const auto position = [&](QChar qt) {
        out += qt;
        m.literal.append(false);
        positions = true;
    };
    for (int k = 0; k < body.size(); ++k) {
        const QChar c = body[k];
        switch (c.unicode()) {
        case u'\\':
            // A backslash that ends the body has nothing to escape and produces no output.
            if (k + 1 < body.size()) literal(body[++k]);
            break;
        case u'<':
            // "<>" ends the case conversion, which Qt writes as a single "!". The extra step skips
            // the ">", which would otherwise be read as a switch to upper case.
            if (k + 1 < body.size() && body[k + 1] == u'>') {
                out += u'!';
                letterCase = 0;
                ++k;
            } else {
                out += u'<';
                letterCase = -1;
            }
            break;
        case u'>': out += u'>'; letterCase = 1; break;
        // Dropped on purpose of the translation: copied as it stands, Qt would read it as the end
        // of case conversion.
        case u'!': break;
        case u'L': position(u'A'); break;
        case u'l': position(u'a'); break;
        case u'A': position(u'N'); break;
        case u'a': position(u'n'); break;
        case u'C': position(u'X'); break;
        case u'c': position(u'x'); break;
        // The two digit codes trade places. In Qt's masks 9 demands a digit and 0 merely permits
        // one, so a source "0" becomes a required digit and a source "9" an optional one.
        case u'0': position(u'9'); break;
        case u'9': position(u'0'); break;
        case u'#': position(u'#'); break;
        case u'_': literal(u' '); break;
        default: literal(c); break;
        }
    }
    // A body such as ">" has no place to type in, so no input mask is set and any literals are
    // forgotten. The case alone is kept, here 1, and TDBEdit::keyPressEvent applies it to the
    // typed characters.
    if (positions) {
        m.inputMask = out + u';' + m.blank;
    } else {
        m.literal.clear();
        m.letterCase = letterCase;
    }
    return m;
}

// Reduces the displayed text to the field's value by walking it beside the literal list, which
// works only when both have the same length; otherwise the text is returned unchanged. With "_" as
// blank, "05/__/____" gives "05/  /" when literals are saved and "05" when they are not. If no
// position was filled the result is empty, so bare separators do not become a value.
QString TEditMask::FieldText(const QString &displayText) const
{
    if (inputMask.isEmpty() || literal.size() != displayText.size()) return displayText;
    QString text;
    bool typed = false;
    for (int i = 0; i < displayText.size(); ++i) {
        const QChar c = displayText[i];
        if (literal[i]) {
            if (saveLiterals) text += c;
        } else if (c == blank) {
            if (saveLiterals) text += u' ';
        } else {
            text += c;
            typed = true;
        }
    }
    return typed ? text.trimmed() : QString();
}

// A missing field and control characters pass. A field's own ValidChars decide next, with digits
// also allowed for numeric fields; a non-numeric field without such a list takes any character. An
// Integer field therefore accepts "-" and refuses ",", while a numeric field with decimals accepts
// the locale's two separators.
bool IsValidChar(const TField *field, QChar ch)
{
    if (!field || ch < u' ') return true;
    if (!field->ValidChars.isEmpty())
        return field->ValidChars.contains(ch) || (field->IsNumeric() && ch.isDigit());
    if (!field->IsNumeric()) return true;
    if (ch.isDigit() || ch == u'+' || ch == u'-') return true;
    if (isWholeNumber(field->DataType())) return false;
    const QLocale locale;
    return ch == locale.decimalPoint().front() || ch == locale.groupSeparator().front();
}

} // namespace DBControls

// =============================================================================================
// TFieldDataLink

TFieldDataLink::TFieldDataLink(QWidget *control) : QObject(control), control_(control)
{
    setObjectName(QStringLiteral("DataLink"));
}

// The link is created as a child of its control, so a search of the direct children by type finds
// it without a separate table. A widget without a link, or null, gives null, which is how
// TDBCtrlGrid tells data controls from labels and containers.
TFieldDataLink *TFieldDataLink::Of(const QObject *control)
{
    return control ? control->findChild<TFieldDataLink *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The state hook runs before the reload because the reload depends on it: a lookup list must be
// bound to its rows before the field's key can be found among them. Changing the source also drops
// a pending text, since Reset clears the modified mark without writing.
void TFieldDataLink::SetDataSource(TDataSource *source)
{
    if (source_ == source) return;
    source_ = source;
    connectSource();
    if (OnStateChange) OnStateChange();
    Reset();
}

void TFieldDataLink::SetDataField(const QString &name)
{
    if (fieldName_ == name) return;
    fieldName_ = name;
    if (OnStateChange) OnStateChange();
    Reset();
}

// Looked up by name at each call and not kept, so the result follows a change of dataset or of its
// fields. It is null without a dataset or a name, and callers must test for that.
TField *TFieldDataLink::Field() const
{
    TDataSet *ds = DataSet();
    return ds && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

void TFieldDataLink::connectSource()
{
    // Without this the previous source would go on driving the control next to the new one.
    for (const auto &c : connections_) disconnect(c);
    connections_.clear();
    if (!source_) return;
    connections_ << connect(source_, &TDataSource::dataChanged, this, [this](TField *field) {
        // A null field stands for a change of the whole record; a change that names another field
        // does not touch this control or its pending text.
        if (!field || field == Field()) Reset();
    });
    connections_ << connect(source_, &TDataSource::stateChanged, this, [this] {
        if (OnStateChange) OnStateChange();
        // A dataset that has closed leaves no value to show, so the control is reloaded. While it
        // stays open the reload is skipped, because a mere change of state must not discard what
        // is being typed.
        if (!Active()) Reset();
    });
    // The connection is direct because the sender is collecting the controls' texts: the pending
    // one has to be in the field by the time the signal returns, and a queued call would come too
    // late.
    connections_ << connect(source_, &TDataSource::updateData, this, [this] { UpdateRecord(); },
                            Qt::DirectConnection);
    connections_ << connect(source_, &TDataSource::focusControl, this, [this](TField *field) {
        if (field && field == Field() && control_->isVisible()) control_->setFocus(Qt::OtherFocusReason);
    });
    connections_ << connect(source_, &QObject::destroyed, this, [this] {
        if (OnStateChange) OnStateChange();
        Reset();
    });
}

bool TFieldDataLink::CanModify() const
{
    const TField *field = Field();
    if (ReadOnly || !field) return false;
    if (field->FieldKind() != fkLookup) return field->CanModify();
    // A lookup field is changed through its key fields.
    const QStringList keys = field->KeyFields.split(u';', Qt::SkipEmptyParts);
    for (const QString &name : keys) {
        const TField *key = field->DataSet()->FindField(name);
        if (!key || !key->CanModify()) return false;
    }
    // With no key fields the loop has checked nothing, so an empty list must be refused here. With
    // "A;B" both fields have to exist and be modifiable before this point is reached.
    return !keys.isEmpty();
}

// The right to modify is tested before the source is asked, so a read-only control does not put
// the record in edit mode. A record already being edited is accepted without a second request.
// Exceptions pass through to the caller; StartEditing is the variant that catches them.
bool TFieldDataLink::Edit()
{
    if (!CanModify()) return false;
    if (Editing()) return true;
    return source_ && source_->Edit();
}

// Drops a pending change and shows the field again. This is both the reaction to new data and the
// way Esc undoes typing, so it must not be called while a typed text still has to be kept.
void TFieldDataLink::Reset()
{
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateRecord()
{
    if (!modified_) return;
    if (Field() && OnUpdateData) OnUpdateData();
    // Cleared after the hook, not before: if the field refuses the text and throws, the mark stays
    // set, the text remains pending, and the next attempt to leave or to update the record tries
    // it again.
    modified_ = false;
}

// The form for key handlers, which swallow the key on false. An exception is handled here and a
// plain refusal beeps, so the caller has nothing more to report.
bool TFieldDataLink::StartEditing()
{
    try {
        if (Edit()) return true;
    } catch (...) {
        fm::HandleException();
        return false;
    }
    beep();
    return false;
}

bool TFieldDataLink::WriteOnLeave()
{
    try {
        UpdateRecord();
    } catch (...) {
        fm::HandleException();
        // The focus comes back to the control whose text was refused, so that it can be corrected.
        // The link is still modified at this point, because UpdateRecord left through the
        // exception.
        control_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// =============================================================================================
// TDBEdit

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent), TDataAwareControl(this)
{
    link_->OnDataChange = [this] {
        // The mask goes first: loadFromField chooses between edit and display text, and compares
        // the old text with the new, by looking at the mask in force.
        applyMask();
        loadFromField();
    };
    link_->OnUpdateData = [this] { Field()->SetText(TextForField()); };
    link_->OnStateChange = [this] { QLineEdit::setReadOnly(!link_->CanModify()); };
    // textEdited is used and not textChanged because Qt does not emit it for setText; loading a
    // value from the field therefore does not mark the control as modified.
    connect(this, &QLineEdit::textEdited, this, [this] { link_->Modified(); });
    // Nothing can be changed until a source and a field are set; the state hook then lifts this if
    // the field allows it.
    QLineEdit::setReadOnly(true);
}

void TDBEdit::SetReadOnly(bool readOnly)
{
    link_->ReadOnly = readOnly;
    QLineEdit::setReadOnly(!link_->CanModify());
}

// The control's own mask comes first, then the field's, then the class default. An own mask counts
// even when it is empty, so SetEditMask with an empty string turns off a mask that the field
// defines.
QString TDBEdit::EditMask() const
{
    if (hasOwnMask_) return ownMask_;
    const TField *field = Field();
    if (field && !field->EditMask.isEmpty()) return field->EditMask;
    return defaultMask_;
}

void TDBEdit::SetEditMask(const QString &mask)
{
    ownMask_ = mask;
    hasOwnMask_ = true;
    link_->Reset();
}

void TDBEdit::applyMask()
{
    const QString mask = EditMask();
    // This runs at each reload of the field, so the mask is converted and set again only when its
    // text has changed.
    if (mask != appliedMask_) {
        appliedMask_ = mask;
        mask_ = DBControls::ConvertEditMask(mask);
        setInputMask(mask_.inputMask);
    }
    // Only real changes: setting the length again resets the text and its selection.
    const TField *field = Field();
    // A String field of size 8 limits typing to 8 characters; other types and unsized strings get
    // 32767, Qt's own default. With an input mask the mask fixes the length, and the limit is left
    // alone.
    const int size = field && field->DataType() == TFieldType::String ? field->Size() : 0;
    const int maxLength = size > 0 ? size : 32767;
    if (mask_.inputMask.isEmpty() && this->maxLength() != maxLength) setMaxLength(maxLength);
    const Qt::Alignment alignment = (field ? field->Alignment & Qt::AlignHorizontal_Mask : Qt::AlignLeft) | Qt::AlignVCenter;
    // forceRight_ is set by TDBNumericEdit, whose right alignment must survive the alignment the
    // field asks for.
    if (!forceRight_ && this->alignment() != alignment) setAlignment(alignment);
}

void TDBEdit::loadFromField()
{
    const TField *field = Field();
    QString text;
    // A masked control needs the edit text at all times, because its positions are matched against
    // the mask. Without a mask the edit text is shown while the operator is in a control that can
    // be changed, and the formatted display text otherwise.
    if (field)
        text = !mask_.inputMask.isEmpty() || (hasFocus() && link_->CanModify()) ? field->EditText()
                                                                               : field->DisplayText();
    // The field's size limits what is typed, not what is shown: a display text with its
    // separators (a postal code's 50.010-230 over eight digits) is not cut.
    if (mask_.inputMask.isEmpty()) {
        const int size = field && field->DataType() == TFieldType::String ? field->Size() : 0;
        // Set before the text, since QLineEdit cuts what exceeds its limit. A field of size 8 with
        // a display text of ten characters gets 10; once the focus brings back an edit text of
        // eight, the limit is 8 again.
        const int limite = size > 0 ? std::max<int>(size, int(text.size())) : 32767;
        if (maxLength() != limite) setMaxLength(limite);
    }
    // The same text is not set again: the cursor and the selection the operator is typing
    // over stay (starting to edit reloads every control of the record).
    const QString shown = mask_.inputMask.isEmpty() ? this->text() : mask_.FieldText(displayText());
    if (shown != text) setText(text);
}

QString TDBEdit::TextForField() const
{
    if (!mask_.inputMask.isEmpty()) return mask_.FieldText(displayText());
    return text();
}

// Esc works in two steps. The first press drops the pending text and selects the restored one; the
// next finds nothing modified, returns false, and the key handler lets it travel on.
bool TDBEdit::EscapeKey()
{
    if (!link_->IsModified()) return false;
    link_->Reset();
    selectAll();
    return true;
}

// Space puts today into an empty date field, or moves a filled one by a day: 10 March becomes 11
// March, or 9 March with Shift. False means the key was not used and is handled as ordinary
// typing, which covers other field types, time masks and a record that cannot be edited. After an
// exception it returns true, so the space is not typed as well.
bool TDBEdit::DateSpace(bool back)
{
    TField *field = Field();
    if (!field || (field->DataType() != TFieldType::Date && field->DataType() != TFieldType::DateTime)) return false;
    if (EditMask() == Funcoes::TimeEditMask()) return false;
    try {
        if (!link_->Edit()) return false;
        if (field->IsNull()) field->SetAsDateTime(TDateTime::today());
        else field->SetAsDateTime(field->AsDateTime() + (back ? -1 : 1));
    } catch (...) {
        fm::HandleException();
    }
    return true;
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_Escape && !(mods & (Qt::AltModifier | Qt::ControlModifier))) {
        if (EscapeKey()) event->accept();
        else event->ignore();   // the dialog's Cancel
        return;
    }
    if (event->key() == Qt::Key_Space && !(mods & (Qt::AltModifier | Qt::ControlModifier)) &&
        DateSpace(mods & Qt::ShiftModifier)) {
        event->accept();
        return;
    }
    if (changesText(event)) {
        const bool typing = isTyping(event);
        // The characters are tested before edit mode is requested, so a refused character beeps
        // and leaves a browsing record as it was.
        if (typing)
            for (const QChar ch : event->text())
                if (!DBControls::IsValidChar(Field(), ch)) {
                    beep();
                    event->accept();
                    return;
                }
        if (!link_->StartEditing()) {
            event->accept();
            return;
        }
        // Reached for masks that carry a case but no input positions. With ">" a typed "a" is
        // inserted as "A" and replaces any selection; the event ends here so that the base class
        // does not add the original letter too.
        if (typing && mask_.letterCase != 0) {
            insert(mask_.letterCase > 0 ? event->text().toUpper() : event->text().toLower());
            link_->Modified();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    // Qt has already moved the focus when it delivers this event, so hasFocus() is true and
    // loadFromField can pick the edit text. A pending change is not overwritten.
    if (!link_->IsModified()) loadFromField();   // the edit text while focused
    QLineEdit::focusInEvent(event);
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!leavesControl(event)) return;
    // WriteOnLeave has pulled the focus back if the field refused the text, and selecting all lets
    // the operator type over it. After a successful write the control is reloaded, since a link
    // with nothing modified writes nothing and would leave the edit text standing.
    if (!link_->WriteOnLeave()) selectAll();
    else if (!link_->IsModified()) loadFromField();   // the display text
}

// ---------------------------------------------------------------------------------------------

TDBNumericEdit::TDBNumericEdit(QWidget *parent) : TDBEdit(parent)
{
    forceRight_ = true;
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TDBNumericEdit::focusInEvent(QFocusEvent *event)
{
    // The base class may replace the text on entry, so the selection is made after it.
    TDBEdit::focusInEvent(event);
    selectAll();
}

// ---------------------------------------------------------------------------------------------

TDBDateEdit::TDBDateEdit(QWidget *parent) : TDBEdit(parent)
{
    // The lowest in rank of the masks: it applies when neither the control nor its field defines
    // one.
    defaultMask_ = Funcoes::DateEditMask();
    QAction *calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Calendário"));
    connect(calendar, &QAction::triggered, this, &TDBDateEdit::ShowCalendar);
}

QString TDBDateEdit::TextForField() const
{
    // An untouched or emptied mask must give an empty value; without this test the separators
    // alone would be passed on to be completed as a date.
    if (TDBEdit::TextForField().isEmpty()) return {};
    QString text = this->text();   // blanks dropped, literals kept: "5//" for a lone day
    // The hook takes the place of the standard completion and changes the text where it stands.
    // Either way the completed date is what OnUpdateData writes to the field.
    if (OnGetValidDateString) OnGetValidDateString(text);
    else text = Funcoes::CompleteAData(text, EditMask());
    return text;
}

void TDBDateEdit::ShowCalendar()
{
    TField *field = Field();
    if (!field || !DataLink()->CanModify()) return;
    auto *popup = new QCalendarWidget(this);
    popup->setWindowFlags(Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    if (!field->IsNull()) popup->setSelectedDate(field->AsDateTime().date());
    // The field is looked up again when a day is clicked, because the dataset may have changed
    // while the calendar was open, and edit mode is requested only then: opening the calendar and
    // closing it again leaves the record untouched.
    connect(popup, &QCalendarWidget::clicked, this, [this, popup](const QDate &date) {
        popup->close();
        TField *f = Field();
        try {
            if (!f || !DataLink()->Edit()) return;
            // The click replaces the day and keeps the time: 10 March 14:30 with the 12th clicked
            // becomes 12 March 14:30. An empty field has no time to keep.
            const TDateTime time = f->IsNull() ? TDateTime() : f->AsDateTime().timePart();
            f->SetAsDateTime(TDateTime::fromDate(date) + time.value());
        } catch (...) {
            fm::HandleException();
        }
    });
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

// =============================================================================================
// TDBMemo

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent), TDataAwareControl(this)
{
    link_->OnDataChange = [this] {
        // QPlainTextEdit emits textChanged for setPlainText as well as for typing. The flag tells
        // the two apart; without it each load from the field would mark the memo as modified.
        loading_ = true;
        const TField *field = Field();
        setPlainText(field ? field->AsString() : QString());
        loading_ = false;
    };
    link_->OnUpdateData = [this] { Field()->SetText(toPlainText()); };
    link_->OnStateChange = [this] { setReadOnly(!link_->CanModify()); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) link_->Modified();
    });
    setReadOnly(true);
}

void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        if (link_->IsModified()) {
            link_->Reset();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    // Return and Enter insert a line here but carry a control character as text, which changesText
    // does not count, so they are named.
    if (changesText(event) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!link_->StartEditing()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (leavesControl(event)) link_->WriteOnLeave();
}

// =============================================================================================
// TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent), TDataAwareControl(this)
{
    link_->OnDataChange = [this] {
        const TField *field = Field();
        // The third state stands for a null field, no field, or a text found in neither list, so
        // an unknown value is not shown as unchecked.
        Qt::CheckState state = Qt::PartiallyChecked;
        if (field && !field->IsNull()) {
            if (field->DataType() == TFieldType::Boolean) {
                state = field->AsBoolean() ? Qt::Checked : Qt::Unchecked;
            } else if (field->IsNumeric() && ValueChecked == u"True" && ValueUnchecked == u"False") {
                state = field->AsFloat() != 0 ? Qt::Checked : Qt::Unchecked;
            } else {
                const QString text = field->Text();
                // Both values may list several texts, compared without regard to case: with
                // "S;Sim" as ValueChecked, a field holding "sim" shows as checked. The checked
                // list is searched first and wins if a text stands in both.
                const auto listed = [&](const QString &values) {
                    for (const QString &v : values.split(u';'))
                        if (v.compare(text, Qt::CaseInsensitive) == 0) return true;
                    return false;
                };
                if (listed(ValueChecked)) state = Qt::Checked;
                else if (listed(ValueUnchecked)) state = Qt::Unchecked;
            }
        }
        setTristate(state == Qt::PartiallyChecked);
        setCheckState(state);
    };
}

// Replaces Qt's own toggle. The new value goes to the field and the check mark is not set here but
// in OnDataChange, so the box shows what the field holds. A box in the third state counts as not
// checked, so the first click ticks it.
void TDBCheckBox::nextCheckState()
{
    TField *field = Field();
    try {
        if (!field || !link_->Edit()) {
            beep();
            return;
        }
        const bool checked = checkState() != Qt::Checked;
        // The cases follow the order in which OnDataChange reads them, so that a written value
        // reads back as the same state. Where a list of texts is given the first is written:
        // "S;Sim" stores "S".
        if (field->DataType() == TFieldType::Boolean)
            field->SetAsBoolean(checked);
        else if (field->IsNumeric() && ValueChecked == u"True" && ValueUnchecked == u"False")
            field->SetAsInteger(checked ? 1 : 0);
        else
            field->SetText((checked ? ValueChecked : ValueUnchecked).section(u';', 0, 0));
    } catch (...) {
        fm::HandleException();
        link_->Reset();
    }
}

// =============================================================================================
// TDBComboBox

TDBComboBox::TDBComboBox(QWidget *parent) : QComboBox(parent), TDataAwareControl(this)
{
    setEditable(true);
    // Without this Qt would add a typed text to the list when Enter is pressed.
    setInsertPolicy(QComboBox::NoInsert);
    link_->OnDataChange = [this] { loadFromField(); };
    link_->OnUpdateData = [this] { Field()->SetText(currentText()); };
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { link_->Modified(); });
    connect(this, &QComboBox::activated, this, [this](int) {
        try {
            if (!link_->Edit()) {
                loadFromField();
                return;
            }
            link_->Modified();
            // A box that only offers its list writes the choice at once. One that allows typing
            // leaves its text pending, as an edit does, until the focus leaves or the record is
            // updated.
            if (!isEditable()) link_->UpdateRecord();
        } catch (...) {
            fm::HandleException();
            link_->Reset();
        }
    });
}

void TDBComboBox::SetDropDown(bool typing)
{
    // Returning early also keeps the same line edit from being connected a second time.
    if (typing == isEditable()) return;
    setEditable(typing);
    if (typing) {   // a new line edit
        setInsertPolicy(QComboBox::NoInsert);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { link_->Modified(); });
    }
    loadFromField();
}

void TDBComboBox::loadFromField()
{
    const TField *field = Field();
    const QString text = field ? field->Text() : QString();
    if (isEditable()) setEditText(text);
    else setCurrentIndex(findText(text));
}

void TDBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && link_->IsModified()) {
        link_->Reset();
        event->accept();
        return;
    }
    if (changesText(event) || choosesItem(event)) {
        // isTyping has made sure that the text is not empty, so front() has a character to return.
        if (isTyping(event) && !DBControls::IsValidChar(Field(), event->text().front())) {
            beep();
            event->accept();
            return;
        }
        if (!link_->StartEditing()) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void TDBComboBox::firstUse()
{
    if (!firstUse_) return;
    // The function is moved out and the member emptied before the call. The list is then filled
    // once at most, even if filling throws or brings the focus back here while it is still
    // running.
    const std::function<void()> fill = std::move(firstUse_);
    firstUse_ = {};
    try {
        fill();
    } catch (...) {
        fm::HandleException();
    }
}

void TDBComboBox::focusInEvent(QFocusEvent *event)
{
    firstUse();
    QComboBox::focusInEvent(event);
}

void TDBComboBox::showPopup()
{
    firstUse();
    QComboBox::showPopup();
}

void TDBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (leavesControl(event)) link_->WriteOnLeave();
}

// =============================================================================================
// TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent)
    : QComboBox(parent), TDataAwareControl(this), lookupSource_(new TDataSource(this))
{
    link_->OnDataChange = [this] { loadFromField(); };
    // Binding is repeated on a change of state because the field decides which dataset fills the
    // list: a lookup field brings its own, another field uses ListSource.
    link_->OnStateChange = [this] { bindList(); };
    connect(this, &QComboBox::activated, this, &TDBLookupComboBox::choose);
}

void TDBLookupComboBox::SetDataField(const QString &name)
{
    link_->SetDataField(name);
    bindList();
}

// The list is refilled after this setter and after those of the key and list fields, so they can
// be called in any order. As long as one of the two columns cannot be found the list stays empty.
void TDBLookupComboBox::SetListSource(TDataSource *source)
{
    listSource_ = source;
    bindList();
}

void TDBLookupComboBox::SetKeyField(const QString &name)
{
    keyField_ = name;
    RefreshList();
}

void TDBLookupComboBox::SetListField(const QString &name)
{
    listField_ = name;
    RefreshList();
}

// This method, keyName and listName answer together: for a lookup field all three take the
// dataset, key and result field from the field's definition, and otherwise from what was set on
// the control. A change to the test in one has to be made in all.
TDataSet *TDBLookupComboBox::listDataSet() const
{
    const TField *field = Field();
    if (field && field->FieldKind() == fkLookup) return field->LookupDataSet;
    return listSource_ ? listSource_->DataSet() : nullptr;
}

QString TDBLookupComboBox::keyName() const
{
    const TField *field = Field();
    return field && field->FieldKind() == fkLookup ? field->LookupKeyFields : keyField_;
}

QString TDBLookupComboBox::listName() const
{
    const TField *field = Field();
    if (field && field->FieldKind() == fkLookup) return field->LookupResultField;
    // Of several list fields the first is shown, so "Nome;Cidade" lists "Nome". With none set the
    // key itself is the text.
    return listField_.isEmpty() ? keyField_ : listField_.section(u';', 0, 0);
}

void TDBLookupComboBox::bindList()
{
    for (const auto &c : listConnections_) disconnect(c);
    listConnections_.clear();
    const TField *field = Field();
    TDataSource *watched = listSource_;
    if (field && field->FieldKind() == fkLookup) {
        // A lookup field names a dataset, not a source. The control's private source is put in
        // front of it so that the same signals can be watched in both cases.
        lookupSource_->SetDataSet(field->LookupDataSet);
        watched = lookupSource_;
    }
    if (watched) {
        const auto refresh = [this] { RefreshList(); };
        listConnections_ << connect(watched, &TDataSource::recordsReset, this, refresh);
        listConnections_ << connect(watched, &TDataSource::rowInserted, this, refresh);
        listConnections_ << connect(watched, &TDataSource::rowRemoved, this, refresh);
        listConnections_ << connect(watched, &TDataSource::stateChanged, this, refresh);
        listConnections_ << connect(watched, &TDataSource::dataChanged, this, [this](TField *f) {
            // A change without a field does not refill the list; only an edited value can alter a
            // row's text or key.
            if (f) RefreshList();
        });
    }
    RefreshList();
}

// Rebuilds all items, with the display text as caption and the key as item data, then selects the
// field's value again. Signals are blocked because clearing and adding move the current index,
// which must not look like a change of value to listeners. Of a compound key the first field is
// used.
void TDBLookupComboBox::RefreshList()
{
    const QSignalBlocker block(this);
    clear();
    TDataSet *ds = listDataSet();
    if (ds && ds->Active()) {
        TField *key = ds->FindField(keyName().section(u';', 0, 0));
        TField *shown = ds->FindField(listName());
        if (key && shown)
            for (int r = 0; r < ds->RecordCount(); ++r) addItem(ds->RowDisplayText(r, shown), ds->RowValue(r, key));
    }
    loadFromField();
}

// Null when no item is chosen, including when the field holds a key that the list does not
// contain.
QVariant TDBLookupComboBox::KeyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : VarNull();
}

void TDBLookupComboBox::loadFromField()
{
    const TField *field = Field();
    QVariant value = VarNull();
    if (field) {
        if (field->FieldKind() == fkLookup) {
            value = field->DataSet()->FieldValues(field->KeyFields);
            // Several key fields come back as an array, and the items carry just the first key, so
            // the first element is the one compared.
            if (VarIsArray(value)) value = value.toList().value(0);
        } else {
            value = field->Value();
        }
    }
    // The first item with an equal key is taken. A null or empty value, or a key missing from the
    // list, leaves -1: the box shows nothing chosen while the field stays unchanged.
    int index = -1;
    for (int i = 0; i < count() && index < 0 && !VarIsNullOrEmpty(value); ++i)
        if (sameValue(itemData(i), value)) index = i;
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

void TDBLookupComboBox::choose(int index)
{
    TField *field = Field();
    try {
        if (!field || index < 0 || !link_->Edit()) {
            loadFromField();
            return;
        }
        // Read through the index that was passed in, because entering edit mode may have reloaded
        // the control and put its current index back on the old value. For a lookup field the key
        // goes to its key fields, not to the lookup field itself.
        const QVariant key = itemData(index);
        if (field->FieldKind() == fkLookup) field->DataSet()->SetFieldValues(field->KeyFields, key);
        else field->SetValue(key);
    } catch (...) {
        fm::HandleException();
        loadFromField();
    }
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    if (isTyping(event) || choosesItem(event)) {
        if (!link_->StartEditing()) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

// =============================================================================================
// TDBText

TDBText::TDBText(QWidget *parent) : QLabel(parent), TDataAwareControl(this)
{
    // Only the reload hook is set: a label has nothing to write back and no read-only state to
    // follow.
    link_->OnDataChange = [this] {
        const TField *field = Field();
        setText(field ? field->DisplayText() : QString());
        if (field) setAlignment((field->Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    };
}

// =============================================================================================
// TDataSetModel

TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSource(TDataSource *source)
{
    for (const auto &c : connections_) disconnect(c);
    connections_.clear();
    source_ = source;
    if (source_) {
        connections_ << connect(source_, &TDataSource::recordsReset, this, &TDataSetModel::reset);
        connections_ << connect(source_, &TDataSource::rowInserted, this, [this](int row) {
            // The flag is up while the view reacts to the new row. TDBGrid::currentChanged reads
            // it through Updating() and so does not take the view's own shift of the current cell
            // for a choice of the operator.
            const QScopedValueRollback updating(updating_, true);
            // Limited to the range the model can announce: with five rows known, a row number of 7
            // is inserted as 5, at the end.
            row = std::clamp(row, 0, rows_);
            beginInsertRows({}, row, row);
            ++rows_;
            endInsertRows();
        });
        connections_ << connect(source_, &TDataSource::rowRemoved, this, [this](int row) {
            // A row the model does not know means that it and the dataset no longer agree on the
            // count, so everything is read again.
            if (row < 0 || row >= rows_) return reset();
            const QScopedValueRollback updating(updating_, true);
            beginRemoveRows({}, row, row);
            --rows_;
            endRemoveRows();
        });
        connections_ << connect(source_, &TDataSource::dataChanged, this, [this](TField *) {
            // The whole table is announced whichever field changed, since other cells and their
            // colours may depend on it. An empty table has no valid corner indexes to announce.
            if (rows_ > 0 && !columns_.isEmpty())
                emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
        });
        connections_ << connect(source_, &QObject::destroyed, this, &TDataSetModel::reset);
    }
    reset();
}

void TDataSetModel::reset()
{
    const QScopedValueRollback updating(updating_, true);
    beginResetModel();
    columns_.clear();
    rows_ = 0;
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (ds && ds->Active()) {
        // Columns are the visible fields in the dataset's order, read at each reset. A change of a
        // field's visibility therefore shows after the next reset, and column numbers must not be
        // kept across one.
        for (TField *f : ds->Fields())
            if (f->Visible) columns_.append(f);
        rows_ = ds->RecordCount();
    }
    endResetModel();
}

TField *TDataSetModel::FieldAt(int column) const
{
    // The range test also covers an invalid index, whose column is -1, so data, flags and setData
    // can pass their index on without testing it first.
    return column >= 0 && column < columns_.size() ? columns_[column].data() : nullptr;
}

int TDataSetModel::ColumnOf(const TField *field) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i] == field) return i;
    return -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }
int TDataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    TField *field = FieldAt(index.column());
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (!field || !ds || !ds->Active()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return ds->RowDisplayText(index.row(), field);
    case Qt::EditRole:
        // A field object holds the values of the current record, so its edit text is valid for
        // that row alone. RecNo counts from 1 and rows from 0: with RecNo 3 the edit text belongs
        // to row 2, and the other rows give their display text.
        return index.row() == ds->RecNo() - 1 ? field->EditText() : ds->RowDisplayText(index.row(), field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((field->Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        // An invalid value, also the answer when no hook is set, leaves the colour to the
        // delegate.
        return CellColor ? CellColor(index.row(), field, role) : QVariant();
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const TField *field = FieldAt(section);
    return field ? field->DisplayName() : QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField *field = FieldAt(index.column());
    if (ReadOnly || !field) return flags;
    if (field->FieldKind() == fkLookup) {
        // A lookup column is edited through its key field, with the lookup's list.
        const TField *key = field->LookupDataSet && !field->KeyFields.contains(u';')
                                ? field->DataSet()->FindField(field->KeyFields)
                                : nullptr;
        if (key && key->CanModify()) flags |= Qt::ItemIsEditable;
    } else if (field->CanModify()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *field = FieldAt(index.column());
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (role != Qt::EditRole || !field || !ds || ReadOnly) return false;
    try {
        // The dataset has to stand on the edited row before the field is written, or the value
        // would land in another record. With RecNo 2 and an edit in row 4, the open record is
        // settled first and RecNo becomes 5.
        if (index.row() != ds->RecNo() - 1) {
            DBControls::CheckBrowseMode(ds);
            ds->SetRecNo(index.row() + 1);
        }
        if (!source_->Edit()) return false;
        field->SetText(value.toString());
    } catch (...) {
        fm::HandleException();
        return false;
    }
    return true;
}

// =============================================================================================
// TDBGrid

namespace {

// Adds two things to Qt's delegate: a drop-down editor for lookup cells and the row colours. For a
// lookup cell createEditor fills the list, setEditorData selects the current key, and a choice
// emits commitData, which brings the view to setModelData. Other cells go through the base class.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A lookup column of one key field: its cell is a list of the lookup's rows, and the row
    // chosen sets the key field.
    static TField *lookupDaCelula(const QModelIndex &index)
    {
        const auto *model = qobject_cast<const TDataSetModel *>(index.model());
        TField *f = model ? model->FieldAt(index.column()) : nullptr;
        if (!f || f->FieldKind() != fkLookup || !f->LookupDataSet) return nullptr;
        if (f->KeyFields.contains(u';') || f->LookupKeyFields.contains(u';')) return nullptr;
        return f;
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TField *f = lookupDaCelula(index);
        if (!f) return QStyledItemDelegate::createEditor(parent, option, index);
        auto *lista = new QComboBox(parent);
        lista->setObjectName(QStringLiteral("cbLookup_") + f->FieldName());
        try {
            TDataSet *lookup = f->LookupDataSet;
            if (!lookup->Active()) lookup->Open();
            TField *chave = lookup->FindField(f->LookupKeyFields);
            TField *texto = lookup->FindField(f->LookupResultField);
            if (chave && texto) {
                // The blank first entry lets the operator empty the key; its invalid value makes
                // setModelData clear the field. Rows of the lookup start at index 1.
                lista->addItem(QString(), QVariant());
                for (int r = 0; r < lookup->RecordCount(); ++r)
                    lista->addItem(lookup->RowDisplayText(r, texto), lookup->RowValue(r, chave));
            }
        } catch (...) {
            // The editor is still returned after a failure, with the rows added so far.
            fm::HandleException();
        }
        // The row chosen goes to the record at once (Enter in a dialog also reaches its buttons).
        auto *delegado = const_cast<GridDelegate *>(this);
        // Connected after the filling, so the items added above do not commit anything. The
        // property "carregando" does the same for the selection made by setEditorData. The
        // const_cast is needed because Qt declares this method const and commitData is not.
        QObject::connect(lista, &QComboBox::currentIndexChanged, delegado, [delegado, lista] {
            if (!lista->property("carregando").toBool()) emit delegado->commitData(lista);
        });
        return lista;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        TField *f = lookupDaCelula(index);
        auto *lista = qobject_cast<QComboBox *>(editor);
        if (!f || !lista) return QStyledItemDelegate::setEditorData(editor, index);
        const TField *chave = f->DataSet()->FindField(f->KeyFields);
        const QString atual = chave && !chave->IsNull() ? chave->AsString() : QString();
        int escolhido = 0;
        // Keys are compared as text, so a number and a string with the same digits match. With
        // keys 10, 20 and 30 in entries 1 to 3, a field holding 20 selects entry 2. A null or
        // unknown key leaves entry 0, the blank.
        for (int i = 1; i < lista->count(); ++i)
            if (!atual.isEmpty() && Funcoes::VarAsString(lista->itemData(i)) == atual) escolhido = i;
        lista->setProperty("carregando", true);
        lista->setCurrentIndex(escolhido);
        lista->setProperty("carregando", false);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        TField *f = lookupDaCelula(index);
        auto *lista = qobject_cast<QComboBox *>(editor);
        auto *dados = qobject_cast<TDataSetModel *>(model);
        if (!f || !lista || !dados || !dados->DataSource()) return QStyledItemDelegate::setModelData(editor, model, index);
        TDataSet *ds = f->DataSet();
        try {
            // As in the model's setData, the dataset is brought to the edited row before anything
            // is written.
            if (index.row() != ds->RecNo() - 1) {
                DBControls::CheckBrowseMode(ds);
                ds->SetRecNo(index.row() + 1);
            }
            if (!dados->DataSource()->Edit()) return;
            // The lookup column has no value of its own to store: the choice goes to the key
            // field. FieldByName stands inside the try block, so a failure to find the field is
            // handled there too.
            TField *chave = ds->FieldByName(f->KeyFields);
            const QVariant valor = lista->currentData();
            if (Funcoes::VarIsNullOrEmpty(valor)) chave->Clear();
            else chave->SetValue(valor);
        } catch (...) {
            fm::HandleException();
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *view = qobject_cast<const QAbstractItemView *>(option->widget);
        // Read before the selected flag is removed below, otherwise a selected cell would lose its
        // focus colour.
        const bool focused = (view && view->currentIndex() == index) || (option->state & QStyle::State_Selected);
        const QVariant fundo = index.data(Qt::BackgroundRole);
        const QVariant texto = index.data(Qt::ForegroundRole);
        // The focused cell's colour wins over one given by the model, and that wins over the
        // striping, in which rows 1, 3, 5 and so on take the alternate colour.
        option->backgroundBrush = focused                    ? FuncoesForm::GridFocusColor
                                  : fundo.canConvert<QColor>() ? fundo.value<QColor>()
                                  : index.row() % 2          ? FuncoesForm::GridAltRowColor
                                                             : FuncoesForm::GridRowColor();
        option->state &= ~QStyle::State_Selected;   // the text keeps the window-text colour
        option->palette.setColor(QPalette::Text, texto.canConvert<QColor>() ? texto.value<QColor>()
                                                                             : option->palette.color(QPalette::WindowText));
    }
};

} // namespace

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), model_(new TDataSetModel(this))
{
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::DoubleClicked);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // A reset can change the columns and makes the view lose its current cell, so the widths are
    // set first and the cell is then put back on the dataset's record.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        ApplyFieldWidths();
        followDataSet();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TDBGrid::followDataSet);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TDBGrid::followDataSet);
}

void TDBGrid::SetDataSource(TDataSource *source)
{
    if (DataSource()) disconnect(DataSource(), nullptr, this, nullptr);
    // The model connects to the source before the grid does. Qt calls slots in the order of
    // connection, so on a signal that both receive the model is up to date when followDataSet
    // runs.
    model_->SetDataSource(source);
    if (source) {
        connect(source, &TDataSource::currentChanged, this, &TDBGrid::followDataSet);
        connect(source, &TDataSource::dataChanged, this, [this](TField *field) {
            if (!field) followDataSet();
        });
    }
}

void TDBGrid::SetReadOnly(bool readOnly) { model_->ReadOnly = readOnly; }

void TDBGrid::ApplyFieldWidths()
{
    const int charWidth = fontMetrics().averageCharWidth();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const TField *field = model_->FieldAt(c);
        // A field without a width counts as 10 characters; the title sets the minimum and 80 the
        // maximum. A width of 4 under a nine-letter title gives 9, which at 7 pixels a character
        // makes 9 * 7 + 10 = 73 pixels.
        int chars = field->DisplayWidth > 0 ? field->DisplayWidth : 10;
        chars = std::min(std::max(chars, int(field->DisplayName().size())), 80);
        setColumnWidth(c, chars * charWidth + 10);
    }
}

// Moves the view to the dataset's record and keeps the column. It does nothing without a record or
// when the model has not yet got that row; the model's rowsInserted signal calls it again once the
// row is there.
void TDBGrid::followDataSet()
{
    TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->RecNo() < 1 || model_->columnCount() == 0) return;
    const int row = ds->RecNo() - 1;
    if (row >= model_->rowCount()) return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (currentIndex().row() == row && currentIndex().column() == column) return;
    // Tells currentChanged that this move came from the dataset, so that it is not sent back as a
    // request to change the record.
    syncing_ = true;
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    viewport()->update();
    // While the model follows the dataset the view moves its current cell itself: that is no
    // choice of the operator's and must not move the dataset.
    if (syncing_ || model_->Updating() || !current.isValid()) return;
    TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active() || current.row() == ds->RecNo() - 1) return;
    try {
        DBControls::CheckBrowseMode(ds);
        ds->SetRecNo(current.row() + 1);
    } catch (...) {
        fm::HandleException();
        // Queued because the view is still in the middle of changing its current cell. Once that
        // has finished, the cell returns to the record the dataset stayed on.
        QMetaObject::invokeMethod(this, &TDBGrid::followDataSet, Qt::QueuedConnection);
    }
}

// =============================================================================================
// TDBCtrlGrid

TDBCtrlGrid::TDBCtrlGrid(QWidget *parent)
    : QWidget(parent), panel_(new QWidget(this)), scrollBar_(new QScrollBar(Qt::Vertical, this))
{
    // One real panel of controls lies over the current record's slot, and the other records are
    // painted to look like it. Moving to another record therefore moves the panel, and the
    // controls in it reload through their links.
    panel_->setObjectName(QStringLiteral("Panel"));
    panel_->setAutoFillBackground(true);
    // Watching the panel catches its ChildAdded events, through which the controls put on it later
    // come under the same key filter.
    panel_->installEventFilter(this);
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (layingOut_) return;
        TDataSet *ds = source_ ? source_->DataSet() : nullptr;
        if (!ds || !ds->Active()) return;
        const int cur = ds->RecNo() - 1;
        // Scrolling takes the record along only as far as needed to keep it in view. With four
        // rows, record index 2 and a scroll to 5, the window is 5 to 8 and the record becomes 5;
        // an index of 6 would stay.
        const int target = std::clamp(cur, value, value + rowCount_ - 1);
        // Set before the record moves: the move itself triggers layoutPanel, which would otherwise
        // work from the old first row.
        top_ = value;
        try {
            if (target != cur) {
                DBControls::CheckBrowseMode(ds);
                ds->SetRecNo(target + 1);
            }
        } catch (...) {
            fm::HandleException();
        }
        layoutPanel();
    });
    connect(qApp, &QApplication::focusChanged, this, &TDBCtrlGrid::focusChanged);
    setMinimumHeight(panelHeight_);
}

TDBCtrlGrid::~TDBCtrlGrid()
{
    // QWidget's destructor deletes the panel's editors after this part is gone; the one holding
    // the focus then hands it away and the application reports the change, which must no longer
    // reach focusChanged (nor OnEnter) of a grid whose members are already destroyed.
    disconnect(qApp, nullptr, this, nullptr);
}

void TDBCtrlGrid::SetDataSource(TDataSource *source)
{
    for (const auto &c : connections_) disconnect(c);
    connections_.clear();
    source_ = source;
    if (source_) {
        const auto relayout = [this] { layoutPanel(); };
        connections_ << connect(source_, &TDataSource::recordsReset, this, relayout);
        connections_ << connect(source_, &TDataSource::rowInserted, this, relayout);
        connections_ << connect(source_, &TDataSource::rowRemoved, this, relayout);
        connections_ << connect(source_, &TDataSource::currentChanged, this, relayout);
        connections_ << connect(source_, &TDataSource::stateChanged, this, relayout);
        connections_ << connect(source_, &TDataSource::dataChanged, this, relayout);
    }
    layoutPanel();
}

void TDBCtrlGrid::SetRowCount(int rows)
{
    // At least one row, since the scroll handler clamps between the first and last visible rows
    // and needs the last not to lie before the first.
    rowCount_ = std::max(1, rows);
    layoutPanel();
    updateGeometry();
}

void TDBCtrlGrid::SetPanelHeight(int height)
{
    // mousePressEvent divides by this height, so it must not be zero.
    panelHeight_ = std::max(1, height);
    setMinimumHeight(panelHeight_);
    layoutPanel();
    updateGeometry();
}

QRect TDBCtrlGrid::slotRect(int slot) const
{
    const int w = width() - (scrollBar_->isVisible() ? scrollBar_->width() : 0);
    return QRect(0, slot * panelHeight_, std::max(0, w), panelHeight_);
}

// Keeps the current record inside the visible rows and puts the panel on it. With four rows, ten
// records, top_ 0 and record index 5, top_ becomes 5 - 4 + 1 = 2 and the panel goes to slot 3.
// Without records the panel stays in the first slot.
void TDBCtrlGrid::layoutPanel()
{
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    const int count = ds && ds->Active() ? ds->RecordCount() : 0;
    const int cur = ds && ds->Active() ? std::max(0, ds->RecNo() - 1) : 0;
    if (cur < top_) top_ = cur;
    if (cur >= top_ + rowCount_) top_ = cur - rowCount_ + 1;
    top_ = std::clamp(top_, 0, std::max(0, count - rowCount_));
    // Setting the range and the value emits valueChanged, whose handler would move the dataset.
    // The flag separates this adjustment from scrolling by the operator.
    layingOut_ = true;
    scrollBar_->setRange(0, std::max(0, count - rowCount_));
    scrollBar_->setPageStep(rowCount_);
    scrollBar_->setValue(top_);
    // Done before the panel is placed, because slotRect leaves room for the bar only while it is
    // visible.
    scrollBar_->setVisible(count > rowCount_);
    layingOut_ = false;
    scrollBar_->setGeometry(width() - scrollBar_->sizeHint().width(), 0, scrollBar_->sizeHint().width(), height());
    panel_->setGeometry(slotRect(cur - top_));
    update();
}

void TDBCtrlGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

void TDBCtrlGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    const int count = ds && ds->Active() ? ds->RecordCount() : 0;
    const int cur = ds && ds->Active() ? ds->RecNo() - 1 : -1;
    // The other records: each data control's frame with that record's text; other widgets
    // (labels) as they are.
    std::function<void(QWidget *, QPoint, int)> paintControls = [&](QWidget *parent, QPoint origin, int row) {
        for (QObject *child : parent->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            // Visibility is asked relative to the panel, so a control hidden on purpose is left
            // out of the painted copies too, whatever the state of the windows above.
            if (!w || !w->isVisibleTo(panel_)) continue;
            const QRect r(origin + w->pos(), w->size());
            // Three cases: a data control gets a frame and the text this row has for its field, a
            // label its own caption without the mnemonic sign, and a plain container is walked
            // through with its position added to the origin.
            if (const TFieldDataLink *link = TFieldDataLink::Of(w)) {
                TField *field = link->Field();
                painter.setPen(palette().color(QPalette::Mid));
                painter.setBrush(palette().color(QPalette::Base));
                painter.drawRect(r.adjusted(0, 0, -1, -1));
                if (!field) continue;
                painter.setPen(palette().color(QPalette::Text));
                const QString text = ds->RowDisplayText(row, field);
                const QRect inner = r.adjusted(4, 0, -4, 0);
                painter.drawText(inner, int((field->Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                                 painter.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                painter.setPen(palette().color(QPalette::WindowText));
                painter.drawText(r, int(label->alignment()), label->text().remove(u'&'));
            } else {
                paintControls(w, r.topLeft(), row);
            }
        }
    };
    for (int slot = 0; slot < rowCount_; ++slot) {
        const int row = top_ + slot;
        const QRect r = slotRect(slot);
        // The real panel covers this slot, so nothing is painted under it.
        if (row == cur) continue;
        painter.fillRect(r, palette().color(QPalette::Window));
        // Slots past the last record get just the background and the dividing line. The test also
        // guards the dataset pointer: without an open dataset the count is 0, so paintControls is
        // not called.
        if (row < count) paintControls(panel_, r.topLeft(), row);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void TDBCtrlGrid::mousePressEvent(QMouseEvent *event)
{
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // With slots 50 pixels high a click at y 130 falls in slot 2, 30 pixels below its top. That
    // offset is kept so that the same spot can be found on the panel after it has moved.
    const int slot = event->position().toPoint().y() / panelHeight_;
    const int row = top_ + slot;
    if (!ds || !ds->Active() || row >= ds->RecordCount() || row == ds->RecNo() - 1) return;
    const QPoint inPanel = event->position().toPoint() - slotRect(slot).topLeft();
    try {
        DBControls::CheckBrowseMode(ds);
        ds->SetRecNo(row + 1);
    } catch (...) {
        fm::HandleException();
        return;
    }
    // The record change has placed the panel under the mouse by now. The search climbs from the
    // widget hit to one that accepts focus by click, and a result outside the panel is ignored, so
    // one click both changes the record and enters the control.
    QWidget *target = panel_->childAt(inPanel);
    while (target && !(target->focusPolicy() & Qt::ClickFocus)) target = target->parentWidget();
    if (target && panel_->isAncestorOf(target)) target->setFocus(Qt::MouseFocusReason);
}

void TDBCtrlGrid::wheelEvent(QWheelEvent *event)
{
    // A wheel notch is 120 units, positive when turned away from the operator, hence the minus
    // sign below: 240 moves two records back. Anything under one notch gives 0 and is not used.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    try {
        moveRows(-steps);
    } catch (...) {
        fm::HandleException();
    }
}

// Moves by records, and a step forward from the last one appends a new record if that is allowed.
// The open record is settled first, so its changes are dealt with before the position is compared.
// Exceptions are left to the callers.
void TDBCtrlGrid::moveRows(int distance)
{
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (!ds || !ds->Active()) return;
    DBControls::CheckBrowseMode(ds);
    if (distance > 0 && ds->RecNo() >= ds->RecordCount()) {
        if (AllowInsert && ds->CanModify()) ds->Append();
        return;
    }
    ds->MoveBy(distance);
}

// Carries out a grid action directly, whatever key led to it, and does nothing on a closed
// dataset. It catches no exceptions: childKey does that for key presses, and another caller has to
// do so itself.
void TDBCtrlGrid::DoKey(TDBCtrlGridKey key)
{
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (!ds || !ds->Active()) return;
    switch (key) {
    case gkNull: break;
    case gkEditMode:
        // Works as a switch: a record in editing is settled, a browsing one is opened for editing.
        if (ds->isEditing()) DBControls::CheckBrowseMode(ds);
        else source_->Edit();
        break;
    case gkPriorTab: selectNext(false); break;
    case gkNextTab: selectNext(true); break;
    case gkPriorRow: moveRows(-1); break;
    case gkNextRow: moveRows(1); break;
    case gkFirst: DBControls::CheckBrowseMode(ds); ds->First(); break;
    case gkLast: DBControls::CheckBrowseMode(ds); ds->Last(); break;
    case gkInsert:
    case gkAppend:
        if (!AllowInsert || !ds->CanModify()) break;
        DBControls::CheckBrowseMode(ds);
        if (key == gkInsert) ds->Insert();
        else ds->Append();
        break;
    case gkDelete:
        if (AllowDelete && ds->CanModify() && !ds->IsEmpty()) ds->Delete();
        break;
    case gkCancel: ds->Cancel(); break;
    }
}

void TDBCtrlGrid::selectNext(bool forward)
{
    // The focus goes round the panel's controls: tabbing never leaves the record's panel.
    QWidget *start = QApplication::focusWidget();
    if (!start || !panel_->isAncestorOf(start)) start = panel_;
    QWidget *w = start;
    // Qt's focus chain is a ring through the whole window, so the walk ends when it comes back to
    // its start. The limit of 1000 steps ends it if the start is not met again.
    for (int guard = 0; guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start) return;
        if (panel_->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TDBCtrlGrid::leaveGrid(bool forward)
{
    QWidget *w = QApplication::focusWidget();
    for (int guard = 0; w && guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == QApplication::focusWidget()) return;
        // The reverse of selectNext's test: the next control must lie outside the grid, in the
        // same window, and accept the Tab focus. This is where Ctrl+Tab leads, since plain Tab
        // circles within the panel.
        if (!isAncestorOf(w) && w != this && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy() && w->window() == window()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

TDBCtrlGrid *TDBCtrlGrid::GridOf(const QWidget *widget)
{
    // The nearest grid above the widget decides. A widget of the grid that is not on its panel,
    // such as the scroll bar, gives null.
    for (QWidget *p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *grid = qobject_cast<TDBCtrlGrid *>(p)) return grid->panel_->isAncestorOf(widget) ? grid : nullptr;
    return nullptr;
}

// An event filter sees just the object it is installed on, so the whole tree below is covered by
// recursion. A second visit does no harm, since Qt moves a filter already installed and does not
// add another.
void TDBCtrlGrid::watch(QObject *object)
{
    // A ChildAdded event can arrive while the child is still being constructed, when its final
    // class cannot be relied on yet; isWidgetType is valid even then.
    if (!object->isWidgetType()) return;
    object->installEventFilter(this);
    for (QObject *child : object->children()) watch(child);
}

bool TDBCtrlGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        watch(static_cast<QChildEvent *>(event)->child());
    } else if (event->type() == QEvent::KeyPress && watched != panel_ && watched == QApplication::focusWidget()) {
        // The focus test in the condition matters because a key a control ignores travels up
        // through its parents. Those are watched as well, and without the test one press could
        // move several records.
        auto *key = static_cast<QKeyEvent *>(event);
        // The press a form's preview offered (or the text the form made of it and sent again,
        // which keeps its key and modifiers) has been to the grid already: it passes once.
        const bool offered = offeredTo_ && offeredTo_ == watched && offeredKey_ == key->key() &&
                             offeredModifiers_ == key->modifiers();
        // Cleared at the first key press that gets here, matching or not, so a mark cannot outlast
        // the press that follows it.
        offeredTo_ = nullptr;
        if (offered) return false;
        return childKey(watched, key);
    }
    return QWidget::eventFilter(watched, event);
}

// The entry for a form that sees keys before the control does; childKey, which differs by one
// letter's case, does the work for both routes. True means the grid has used the key. Clearing the
// mark first means a press used here leaves none behind.
bool TDBCtrlGrid::ChildKey(QObject *receiver, QKeyEvent *event)
{
    offeredTo_ = nullptr;
    if (childKey(receiver, event)) return true;
    // A press the grid left to the form either goes on to the control, through the grid's own
    // filter, or dies in the form: the mark lives on this grid and names the press, so a form
    // that kept the key can at most let the same key of the same control pass here once more.
    offeredTo_ = receiver;
    offeredKey_ = event->key();
    offeredModifiers_ = event->modifiers();
    return false;
}

// Translates a key press into a grid action. True means the event is finished; false leaves it to
// the control or the form.
bool TDBCtrlGrid::childKey(QObject *receiver, QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int original = event->key();
    int key = original;
    Qt::KeyboardModifiers shift = event->modifiers();
    // Qt reports Shift+Tab as a key of its own. It is turned into Tab with Shift so that the hook
    // and the switch below have one form to handle.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    try {
        if (OnKeyDown) {
            OnKeyDown(receiver, key, shift);
            // The hook can change the key: 0 ends the press here, and another key is treated as if
            // it had been pressed. A key turned into Escape in this way cancels even when the
            // record is not being edited, unlike a real Esc.
            if (key == 0) {
                event->accept();
                return true;
            }
        }
        TDataSet *ds = source_ ? source_->DataSet() : nullptr;
        const bool plain = !(shift & (Qt::ControlModifier | Qt::AltModifier));
        TDBCtrlGridKey gridKey = gkNull;
        switch (key) {
        case Qt::Key_Tab:
            if (shift & Qt::ControlModifier) {
                leaveGrid(!(shift & Qt::ShiftModifier));
                event->accept();
                return true;
            }
            gridKey = shift & Qt::ShiftModifier ? gkPriorTab : gkNextTab;
            break;
        case Qt::Key_Escape:
            // Esc ends the record's editing; in a browsing grid it goes on to the window.
            if (key != original || (ds && ds->isEditing())) gridKey = gkCancel;
            break;
        case Qt::Key_Up:
            if (plain) gridKey = gkPriorRow;
            break;
        case Qt::Key_Down:
            if (plain) gridKey = gkNextRow;
            break;
        case Qt::Key_F2:
            gridKey = gkEditMode;
            break;
        case Qt::Key_Delete:
            // Ctrl+Del drops the record; Del alone stays the box's own.
            if ((shift & Qt::ControlModifier) && !(shift & Qt::AltModifier)) gridKey = gkDelete;
            break;
        case Qt::Key_Insert:
            if (plain) gridKey = gkInsert;
            break;
        default:
            break;
        }
        // Letters, a plain Del and the arrows with Ctrl or Alt end up here and go on to the
        // control.
        if (gridKey == gkNull) return false;
        DoKey(gridKey);
    } catch (...) {
        fm::HandleException();
    }
    // Reached after an exception too: the failed action has been handled, and the control must not
    // act on the same key as well.
    event->accept();
    return true;
}

void TDBCtrlGrid::focusChanged(QWidget *old, QWidget *now)
{
    const bool nowInside = now && isAncestorOf(now);
    const bool oldInside = old && isAncestorOf(old);
    // Reports an entry when the focus crosses from outside into the grid. Moving between two
    // controls of the panel has both ends inside and is not reported; a null old widget counts as
    // outside.
    if (!nowInside || oldInside || !OnEnter) return;
    try {
        OnEnter(this);
    } catch (...) {
        fm::HandleException();
    }
}
