#include "core/db/dm.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"

#include <QtCore/QLocale>
#include <cmath>
#include <limits>

namespace dm {

namespace {

const QString kFileName = QStringLiteral("FILE NAME=");

bool isIntegerType(TFieldType t)
{
    return t == TFieldType::Smallint || t == TFieldType::Integer || t == TFieldType::Word ||
           t == TFieldType::AutoInc;
}

bool isExactType(TFieldType t) { return t == TFieldType::Currency || t == TFieldType::BCD; }

// Fields whose typed text is a calculation. Large integers (keys, codes) are stored as typed:
// a real would lose their last digits.
bool isCalculated(TFieldType t) { return isIntegerType(t) || isExactType(t) || t == TFieldType::Float; }

QString separatorOf(const QString &format, QChar fallback)
{
    for (QChar c : format)
        if (!c.isLetter()) return c;
    return fallback;
}

QString dateSeparator() { return separatorOf(QLocale().dateFormat(QLocale::ShortFormat), u'/'); }
QString timeSeparator() { return separatorOf(QLocale().timeFormat(QLocale::ShortFormat), u':'); }

[[noreturn]] void notANumber(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido.").arg(text));
}

// A number as the workstation writes it: "1234,5", "1.234,5", "-3".
double parseReal(const QString &text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) notANumber(text);
    return v;
}

constexpr double kMaxMoney = 922337203685477.5807;

Currency parseMoney(const QString &text)
{
    const double real = parseReal(text);
    if (std::fabs(real) > kMaxMoney) notANumber(text);
    const QLocale locale;
    QString plain = text;
    plain.remove(locale.groupSeparator());
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const Currency exact = Currency::fromString(plain, &ok);
    return ok ? exact : Currency::fromDouble(real);   // exponent forms ("1e3")
}

[[noreturn]] void divisionByZero() { throw Exception(QStringLiteral("Divisão por zero.")); }

// The arithmetic of the two kinds of result.
struct RealOps {
    using N = double;
    static N parse(const QString &s) { return parseReal(s); }
    static N percent(N running, N n, bool ofRunning) { return ofRunning ? running * (n / 100) : n / 100; }
    static N multiply(N a, N b) { return a * b; }
    static N divide(N a, N b)
    {
        if (b == 0) divisionByZero();
        return a / b;
    }
};

struct MoneyOps {
    using N = Currency;
    static N parse(const QString &s) { return parseMoney(s); }
    // The product first, so that "12,345%" keeps its digits beyond the fourth decimal.
    static N percent(N running, N n, bool ofRunning) { return ofRunning ? (running * n) / 100.0 : n / 100.0; }
    static N multiply(N a, N b) { return a * b; }
    static N divide(N a, N b)
    {
        if (b.isZero()) divisionByZero();
        return a / b.toDouble();
    }
};

bool isOperator(QChar c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; }

template <typename Ops> typename Ops::N calcule(QString text)
{
    using N = typename Ops::N;
    text.removeIf([](QChar c) { return c.isSpace(); });
    N a{};
    QChar pending;   // none before the first operand
    while (!text.isEmpty()) {
        // A leading sign belongs to the number.
        const qsizetype from = text[0] == u'+' || text[0] == u'-' ? 1 : 0;
        qsizetype at = -1;
        for (qsizetype i = from; i < text.size() && at < 0; ++i)
            if (isOperator(text[i])) at = i;
        const QString operand = at < 0 ? text : text.left(at);
        const QChar op = at < 0 ? QChar() : text[at];
        text = at < 0 ? QString() : text.mid(at + 1);

        N v;
        if (operand.endsWith(u'%'))
            v = Ops::percent(a, Ops::parse(operand.chopped(1)), pending == u'+' || pending == u'-');
        else
            v = Ops::parse(operand);

        if (pending == u'*') a = Ops::multiply(a, v);
        else if (pending == u'+') a = a + v;
        else if (pending == u'-') a = a - v;
        else if (pending == u'/') a = Ops::divide(a, v);
        else a = v;
        pending = op;
    }
    return a;
}

// The characters a numeric field accepts before the calculation signs are added: what the
// platform's numeric fields accept (no exponent: the calculation has no use for it).
QString numericChars(const TField *field)
{
    QString chars = QStringLiteral("+-0123456789");
    if (!isIntegerType(field->DataType()) && field->DataType() != TFieldType::LargeInt)
        chars += QLocale().decimalPoint();
    return chars;
}

void setRange(TField *f)
{
    const bool real = f->DataType() == TFieldType::Float;
    const double highest = real ? 1.7e308 : kMaxMoney;
    if (f->Tag & 2) {
        f->MinValue = real ? std::numeric_limits<double>::denorm_min() : -kMaxMoney;
        f->MaxValue = highest;
    } else if (f->MinValue == 0 && f->MaxValue == 0) {
        f->MaxValue = highest;   // values from 0 up
    } else if (f->MinValue == 0 && f->MaxValue == -1) {
        f->MaxValue = 0;         // no check
    }
}

void bind(TQuery *query)
{
    const QString tag = query->ConnectionString;
    if (tag == u"Default" || (tag.isEmpty() && !query->Connection) || tag == u"Segurança") {
        if (TConnection *c = TConnection::Default()) query->Connection = c;
    } else if (tag == u"Temporary") {
        query->Connection = DataBase::TemporaryConnection();
        query->ConnectionString.clear();
    } else if (tag.left(kFileName.size()).compare(kFileName, Qt::CaseInsensitive) == 0) {
        // A design leftover: a data-link file. The string may name private paths or hold a
        // password, so only the dataset is named; the bare prefix keeps it failing when opened.
        query->Connection = nullptr;
        query->ConnectionString = kFileName;
        Funcoes::MyMessageBox(QStringLiteral("%1: a conexão aponta para um arquivo de vínculo de dados e foi ignorada.")
                                  .arg(query->Name()),
                              Funcoes::MB_OK);
    } else if (tag == u"Virtual") {
        if (auto *table = qobject_cast<TTable *>(query)) DataBase::TemporaryTable(table, true);
    }
}

// The text as the field itself converts typed text (a Boolean's display values, a text's
// size), without the handler that called this.
void storeText(TField *field, const QString &text)
{
    struct Restore {
        TField *field;
        TFieldSetTextEvent handler;
        ~Restore() { field->OnSetText = std::move(handler); }
    } restore{field, std::exchange(field->OnSetText, {})};
    field->SetText(text);
}

} // namespace

QVariant Calcule(const QString &text, bool exact)
{
    if (exact) return QVariant::fromValue(calcule<MoneyOps>(text));
    return calcule<RealOps>(text);
}

void PrepareDataSets(QObject *owner)
{
    if (!owner) return;
    for (TDataSet *dataSet : owner->findChildren<TDataSet *>()) PrepareDataSet(dataSet);
}

void PrepareDataSet(TDataSet *dataSet)
{
    if (!dataSet || dataSet->Active()) return;
    if (auto *query = qobject_cast<TQuery *>(dataSet)) bind(query);
    PrepareFields(dataSet);
}

void PrepareFields(TDataSet *dataSet)
{
    for (TField *f : dataSet->Fields()) {
        const TFieldType type = f->DataType();
        if (f->FieldKind() == fkData) {
            if (!f->OnSetText) f->OnSetText = flSetText;
            if (!f->OnValidate) f->OnValidate = flValidate;
        }
        // A yes/no field's "no" is an answer: the databases keep these columns as SMALLINT, so
        // once open the field is a number whose 0 the empty-zero rule would clear.
        if (!f->OnChange && type != TFieldType::Boolean) f->OnChange = flChange;
        if (type == TFieldType::Boolean && !f->OnGetText) f->OnGetText = BooleanGetText;
        if (f->IsNumeric()) {
            if (f->ValidChars.isEmpty()) f->ValidChars = numericChars(f);
            for (QChar c : QStringLiteral("%*+-/"))
                if (!f->ValidChars.contains(c)) f->ValidChars += c;
        }
        if (f->IsDateTime()) {
            const bool time = type == TFieldType::Time;
            if (f->EditMask.isEmpty()) f->EditMask = time ? Funcoes::TimeEditMask() : Funcoes::DateEditMask();
            // A time shown as a date would read 30/12/1899: times get their own format.
            if (f->DisplayFormat.isEmpty()) f->DisplayFormat = time ? QStringLiteral("hh:nn") : QStringLiteral("dd/mm/yyyy");
        }
        if (f->FieldKind() == fkData && (type == TFieldType::Float || isExactType(type))) setRange(f);
    }
}

void flSetText(TField *field, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) field->Clear();
    else if (field->IsDateTime()) SubDateTime(field, t);
    else if (isCalculated(field->DataType())) SubFloatField(field, t);
    else storeText(field, t);
}

void SubDateTime(TField *field, const QString &text)
{
    const QString s = Funcoes::CompleteAData(text, field->EditMask);
    if (s.isEmpty()) {
        field->Clear();
        return;
    }
    if (s.contains(dateSeparator())) field->SetValue(QVariant::fromValue(Funcoes::MyStrToDate(s)));
    else if (s.contains(timeSeparator())) field->SetValue(s);   // a time of day
    else field->SetValue(parseReal(s));                         // a date serial

    if (field->DataType() == TFieldType::Time || field->EditMask == Funcoes::TimeEditMask()) return;
    const double day = std::floor(field->AsDateTime().value());
    if (day >= MinDate && day <= MaxDate) return;
    const QString shown = field->DisplayText();
    field->Clear();
    Funcoes::MyExcept(QStringLiteral("Perdão, '") + shown +
                      QStringLiteral("' não está no intervalo de datas válidas para o sistema, de 01/Jan/1900 a 06/Jun/2079."));
}

void SubFloatField(TField *field, const QString &text)
{
    const bool exact = isExactType(field->DataType());
    const QVariant v = Calcule(text, exact);
    const bool zero = exact ? v.value<Currency>().isZero() : v.toDouble() == 0;
    if (zero && !(field->Tag & 1)) field->Clear();
    else field->SetValue(v);
}

void flChange(TField *field)
{
    if (field->IsNull()) return;
    const TFieldType t = field->DataType();
    if (t == TFieldType::String || t == TFieldType::Memo) {
        if (field->AsString().isEmpty()) field->Clear();
    } else if (field->IsNumeric() && !(field->Tag & 1) && field->AsFloat() == 0) {
        field->Clear();
    }
}

void flValidate(TField *) {}

void BooleanGetText(TField *field, QString &text, bool)
{
    text = !field->IsNull() && field->AsBoolean() ? QStringLiteral("X") : QString();
}

} // namespace dm
