/*
 * Gives a dataset column its value access, type conversion and text forms. A field keeps no value:
 * reads go through the dataset's active record at the field's column, and writes are handed to the
 * dataset's setFieldValue. Typed text enters through SetText, which cleans it before the same
 * write path. DisplayText and EditText share one formatter that starts from the current value,
 * unless an OnGetText handler supplies the text.
 */
#include "core/db/DataSet.h"
#include "core/db/DataSetFilter.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QLocale>
#include <cmath>

using namespace Funcoes;

TField::TField(TDataSet *dataSet, const QString &name, TFieldType type, TFieldKind kind, int size)
    : QObject(dataSet), dataSet_(dataSet), name_(name), type_(type), kind_(kind), size_(size)
{
    setObjectName(name);
    if (IsNumeric()) Alignment = Qt::AlignRight;
    // Only String takes its size as the display width; the other types, Memo included, start at 0.
    DisplayWidth = type == TFieldType::String ? size : 0;
}

bool TField::IsNumeric() const
{
    switch (type_) {
    case TFieldType::Smallint: case TFieldType::Integer: case TFieldType::Word:
    case TFieldType::LargeInt: case TFieldType::AutoInc: case TFieldType::Float:
    case TFieldType::Currency: case TFieldType::BCD:
        return true;
    default:
        return false;
    }
}

bool TField::IsDateTime() const
{
    return type_ == TFieldType::Date || type_ == TFieldType::Time || type_ == TFieldType::DateTime;
}

int TField::Index() const
{
    return int(dataSet_->fields_.indexOf(const_cast<TField *>(this)));
}

void TField::SetIndex(int index)
{
    QList<TField *> &fields = dataSet_->fields_;
    const int from = Index();
    // Out-of-range positions go to the nearest end: among 5 fields, SetIndex(9) moves the field to
    // position 4.
    const int to = std::clamp(index, 0, int(fields.size()) - 1);
    if (from == to) return;
    // Only the order of the field list changes. col_ stays as it was, so the row vectors need no
    // rearranging.
    fields.move(from, to);
    dataSet_->notifyReset();
}

QVariant TField::Value() const
{
    const QVector<QVariant> *values = dataSet_->activeValues();
    // With no active record, or while col_ is still -1, the field reads as Null instead of
    // indexing outside the row.
    if (!values || col_ < 0 || col_ >= values->size()) return VarNull();
    return (*values)[col_];
}

void TField::SetValue(const QVariant &value)
{
    dataSet_->setFieldValue(this, value);
}

bool TField::IsNull() const { return VarIsNullOrEmpty(Value()); }
QString TField::AsString() const { return VarAsString(Value()); }
int TField::AsInteger() const { return VarAsInteger(Value()); }
double TField::AsFloat() const { return VarAsFloat(Value()); }
::Currency TField::AsCurrency() const { return VarAsCurrency(Value()); }
TDateTime TField::AsDateTime() const { return VarAsDateTime(Value()); }
bool TField::AsBoolean() const { return VarAsBoolean(Value()); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (VarIsNullOrEmpty(v)) return 0;
    // Integers skip the double conversion below, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int) return v.toLongLong();
    return qint64(std::llround(VarAsFloat(v)));
}

QVariant TField::Convert(const QVariant &value) const
{
    if (VarIsNullOrEmpty(value)) return VarNull();
    switch (type_) {
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Guid: {
        // An empty text is Null, as the servers' drivers store it: Required refuses it.
        const QString s = VarAsString(value);
        if (s.isEmpty()) return VarNull();
        // A longer text is cut without an error: size 3 turns "ABCDE" into "ABC". Size 0 means no
        // limit, and Memo and Guid are not cut.
        return type_ == TFieldType::String && size_ > 0 ? s.left(size_) : s;
    }
    case TFieldType::Smallint: case TFieldType::Integer: case TFieldType::Word:
        return VarAsInteger(value);
    case TFieldType::LargeInt: case TFieldType::AutoInc: {
        const int id = value.metaType().id();
        // Taken directly so that large keys don't lose digits through a double.
        if (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt)
            return value.toLongLong();
        return qint64(std::llround(VarAsFloat(value)));
    }
    case TFieldType::Boolean:
        return VarAsBoolean(value);
    case TFieldType::Float:
        return VarAsFloat(value);
    case TFieldType::Currency: case TFieldType::BCD:
        return QVariant::fromValue(VarAsCurrency(value));
    case TFieldType::Date:
        return QVariant::fromValue(VarAsDateTime(value).datePart());
    case TFieldType::Time:
        return QVariant::fromValue(VarAsDateTime(value).timePart());
    case TFieldType::DateTime:
        return QVariant::fromValue(VarAsDateTime(value));
    case TFieldType::Bytes: case TFieldType::Blob:
        return value.toByteArray();
    default:
        return value;
    }
}

void TField::checkRange(const QVariant &value) const
{
    // Null passes, whatever the range. Setting just one limit leaves the other at 0, so MaxValue =
    // 10 alone also refuses -1.
    if (!IsNumeric() || (MinValue == 0 && MaxValue == 0) || VarIsNullOrEmpty(value)) return;
    const double v = VarAsFloat(value);
    if (v >= MinValue && v <= MaxValue) return;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits hide binary residue: 0.1 + 0.2 is shown as 0.3, with the locale's
    // decimal sign.
    const auto g = [&](double d) { return locale.toString(d, 'g', 15); };
    throw EDatabaseError(QStringLiteral("Desculpe, %1 não é um valor válido para o campo '%2'.\n"
                                        "A faixa de valores pemitida é de %3 a %4")
                             .arg(g(v), DisplayName(), g(MinValue), g(MaxValue)));
}

void TField::SetText(const QString &text)
{
    // The handler replaces everything below, so it must store the value itself.
    if (OnSetText) { OnSetText(this, text); return; }
    // Text is passed on untrimmed, so typed spaces reach SetValue.
    if (DataSetDetail::IsTextType(type_)) { SetValue(text); return; }
    QString t = text.trimmed();
    if (t.isEmpty()) { Clear(); return; }
    if (type_ == TFieldType::Boolean) {
        const QStringList parts = (DisplayValues.isEmpty() ? QStringLiteral("True;False") : DisplayValues).split(u';');
        // With "Sim;Não", "sim" matches part 0 and stores true, "não" part 1 and stores false. A
        // text matching neither goes on to SetValue at the end.
        for (int i = 0; i < parts.size() && i < 2; ++i)
            if (!parts[i].isEmpty() && parts[i].compare(t, Qt::CaseInsensitive) == 0) { SetValue(i == 0); return; }
    }
    if (IsNumeric()) {
        // The percent sign is dropped without scaling, so "12%" gives 12. Removing a currency
        // symbol can leave a leading space, hence the second trim.
        t.remove(QLocale().currencySymbol()).remove(u'%');
        t = t.trimmed();
    }
    SetValue(t);
}

QString TField::textOf(bool display) const
{
    QString text;
    // The handler runs before the Null test, so it can give text for an empty field too.
    if (OnGetText) {
        OnGetText(const_cast<TField *>(this), text, display);
        return text;
    }
    const QVariant v = Value();
    if (VarIsNullOrEmpty(v)) return {};
    if (IsNumeric()) {
        // Editing falls back to DisplayFormat when EditFormat is empty.
        const QString format = display || EditFormat.isEmpty() ? DisplayFormat : EditFormat;
        if (!format.isEmpty()) return FormatFloat(format, VarAsFloat(v));
        // Currency here is the bool member, which hides the type of that name inside the class.
        // The edit text leaves out the currency symbol.
        if (Currency)
            return display ? QLocale().toCurrencyString(VarAsFloat(v)) : FormatFloat(QStringLiteral("0.00"), VarAsFloat(v));
        return VarAsString(v);
    }
    if (IsDateTime()) {
        const TDateTime d = VarAsDateTime(v);
        // EditFormat is not used for dates: editing gets the fixed forms below, whatever
        // DisplayFormat says.
        if (display && !DisplayFormat.isEmpty()) return FormatDateTime(DisplayFormat, d);
        if (type_ == TFieldType::Date) return FormatDateTime(QStringLiteral("dd/mm/yyyy"), d);
        if (type_ == TFieldType::Time) return FormatDateTime(QStringLiteral("hh:nn:ss"), d);
        return VarAsString(QVariant::fromValue(d));
    }
    if (type_ == TFieldType::Boolean && !DisplayValues.isEmpty()) {
        const QStringList parts = DisplayValues.split(u';');
        // value() gives an empty text when DisplayValues has a single part, where indexing would
        // go out of bounds.
        return VarAsBoolean(v) ? parts.value(0) : parts.value(1);
    }
    return VarAsString(v);
}

QString TField::DisplayText() const { return textOf(true); }
QString TField::EditText() const { return textOf(false); }

bool TField::CanModify() const
{
    // Calculated and lookup fields are refused even when the dataset is modifiable.
    return !ReadOnly && (kind_ == fkData || kind_ == fkInternalCalc) && dataSet_->CanModify();
}

void TField::FocusControl()
{
    emit focusRequested(this);
    dataSet_->notifyFocus(this);
}

QString DataBase::RequiredFieldsMessage(const QList<TField *> &fields)
{
    QStringList labels;
    for (const TField *f : fields) labels << u'\'' + f->DisplayName() + u'\'';
    if (labels.size() == 1) return QStringLiteral("Por favor, preencha o campo ") + labels.first();
    // Needs a non-empty list. Taking the last label off leaves the commas to the others; with two
    // labels the join adds none and only " e " separates them.
    const QString last = labels.takeLast();
    return QStringLiteral("Por favor, preencha os campos ") + labels.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}
