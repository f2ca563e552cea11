/*
 * Classifies the values held in a QVariant and builds conversion, comparison, formatting and
 * delimited-text routines on that classification. VarType gives a type code, kindOf narrows it to
 * a handful of kinds, and the VarAs readers and order choose their path by kind. VarConvert adds
 * range checks and zero values on top of the readers, while CompareVar and the searches built on
 * it turn the EConvertError of order into "not equal". Number and date patterns are parsed by
 * formatNumber and formatDate, which VarToDelimStr applies to each element of an array. The list
 * functions keep no state of their own: a caller walks a text by passing the same Pos back to
 * ExtractStrDelim.
 */
#include "core/values/FuncoesVariantes.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/TDateTime.h"

#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Funcoes {

namespace {

// What a variant holds, as far as conversion and comparison care.
enum class Kind { Empty, Null, Whole, Real, Money, Date, Text, Array, Other };

// Booleans count as Whole, so true converts and compares as 1. A code without a case here, such as
// varVariant, ends as Other, which the readers mostly refuse.
Kind kindOf(const QVariant &V)
{
    const int t = VarType(V);
    // Tested before the switch because an array's code is varArray combined with an element type,
    // which equals none of the case labels.
    if (t & varArray) return Kind::Array;
    switch (t) {
    case varEmpty: return Kind::Empty;
    case varNull: return Kind::Null;
    case varSmallint: case varInteger: case varByte: case varInt64: case varBoolean: return Kind::Whole;
    case varSingle: case varDouble: return Kind::Real;
    case varCurrency: return Kind::Money;
    case varDate: return Kind::Date;
    case varString: return Kind::Text;
    default: return Kind::Other;
    }
}

[[noreturn]] void raiseNotInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
}

[[noreturn]] void raiseNotNumber(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido.").arg(text));
}

// Being noreturn, this lets the readers end on a default branch that calls it without returning a
// value.
[[noreturn]] void raiseCast(const QVariant &V, int target)
{
    throw EConvertError(QStringLiteral("Não foi possível converter a variante do tipo (%1) para o tipo (%2).")
                            .arg(VarTypeAsText(VarType(V)), VarTypeAsText(target)));
}

// Called once toInt64 has already read V, so V is of a kind that VarAsString can write into the
// message.
[[noreturn]] void raiseOverflow(const QVariant &V, int target)
{
    throw EConvertError(QStringLiteral("O valor %1 está fora dos limites do tipo %2.")
                            .arg(VarAsString(V), VarTypeAsText(target)));
}

// Text read as a number in the plain form ("1234.56", as databases and files write it) or
// else in the user's locale ("1.234,56"). A text without a comma is tried plain first, so
// that "1.234" is the same number here as in Currency::fromString.
bool textToDouble(const QString &text, double &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    // ok stays false when there is a comma, so "1.234,56" goes straight to the locale, while
    // "1.234" is taken here as a little over one even where the point groups thousands.
    if (!t.contains(u',')) value = QLocale::c().toDouble(t, &ok);
    if (!ok) value = QLocale().toDouble(t, &ok);
    return ok;
}

// The locale is tried first here, the reverse of textToDouble: where the point groups thousands,
// "1.234" reads as 1234.
bool textToInt64(const QString &text, qint64 &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    value = QLocale().toLongLong(t, &ok);
    if (!ok) value = QLocale::c().toLongLong(t, &ok);
    return ok;
}

// Expects a variant already known to be of Kind::Date, since anything that is not one of the three
// Qt types is taken to hold a TDateTime.
TDateTime dateOf(const QVariant &V)
{
    switch (V.metaType().id()) {
    case QMetaType::QDateTime: return TDateTime::fromQDateTime(V.toDateTime());
    case QMetaType::QDate: return TDateTime::fromDate(V.toDate());
    case QMetaType::QTime: return TDateTime::fromTime(V.toTime());
    default: return V.value<TDateTime>();
    }
}

QTime parseTime(const QString &text)
{
    // Each format must match the whole text, so "10:20" fails the first two and is read by the
    // third. An invalid QTime tells the caller that none fitted.
    for (const char *format : {"H:mm:ss.zzz", "H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid()) return t;
    }
    return {};
}

// "dd/MM/yyyy[ hh:mm[:ss]]", ISO "yyyy-MM-dd[ hh:mm:ss[.zzz]]" (also with "T"), or a time alone.
bool textToDate(const QString &text, TDateTime &value)
{
    QString t = text.trimmed();
    // With the "T" turned into a blank, both ISO spellings go through the same split below.
    if (t.size() > 10 && t[10] == u'T') t[10] = u' ';
    const QStringList parts = t.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2) return false;
    if (parts.size() == 1 && parts[0].contains(u':')) {
        const QTime time = parseTime(parts[0]);
        // value is written even when the time is invalid, so callers may use it only after a true
        // result.
        value = TDateTime::fromTime(time);
        return time.isValid();
    }
    // Day first, with one or two digits for day and month, then ISO. The two cannot be confused
    // because their separators differ.
    QDate date = QDate::fromString(parts[0], QStringLiteral("d/M/yyyy"));
    if (!date.isValid()) date = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    // A date alone means midnight, but a second part that is no time makes the whole text invalid.
    const QTime time = parts.size() == 2 ? parseTime(parts[1]) : QTime(0, 0);
    if (!date.isValid() || !time.isValid()) return false;
    value = TDateTime::encode(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                              time.second(), time.msec());
    return true;
}

QString dateText(TDateTime value)
{
    // The date is dropped only when it is zero and there is a time to show. A value that is zero
    // in both parts still prints its date, so the result is not blank.
    const bool hasTime = value.timePart().value() != 0;
    QString text;
    if (value.datePart().value() != 0 || !hasTime) text = value.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (hasTime) AddStr(text, value.time().toString(QStringLiteral("hh:mm:ss")), QStringLiteral(" "));
    return text;
}

// A real as the platform writes it: 15 significant digits (7 for singles), the locale's point.
QString realText(double value, int digits)
{
    // Limiting the digits hides binary noise: 0.1 + 0.2 prints as 0.3 with 15 digits. The 'g' form
    // also drops trailing zeros and turns to an exponent for very large or small values.
    return QString::number(value, 'g', digits).replace(u'.', QLocale().decimalPoint());
}

// Any whole-valued variant (whole types, reals rounded halves to even, text) as 64 bits.
qint64 toInt64(const QVariant &V)
{
    switch (kindOf(V)) {
    case Kind::Empty: case Kind::Null: return 0;
    case Kind::Whole: return V.toLongLong();
    // Text must itself read as a whole number; it does not pass through the rounding used for
    // reals below.
    case Kind::Text: {
        qint64 n = 0;
        if (!textToInt64(V.toString(), n)) raiseNotInteger(V.toString());
        return n;
    }
    case Kind::Real: case Kind::Money: case Kind::Date: {
        // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
        const double r = std::nearbyint(VarAsFloat(V));
        // The limit lies just under 2^63, beyond which the cast would be undefined. Written as a
        // negated "less than", the test also catches NaN, for which every comparison is false.
        if (!(std::abs(r) < 9.2e18)) raiseNotInteger(VarAsString(V));
        return qint64(r);
    }
    default: raiseCast(V, varInt64);
    }
}

// Gives -1, 0 or 1 by comparing instead of subtracting, so operands far apart cannot overflow.
template <typename T> int sign(T a, T b) { return (a > b) - (a < b); }

// The ordering of two variants; raises EConvertError when they cannot be ordered.
int order(const QVariant &A, const QVariant &B)
{
    const Kind a = kindOf(A);
    const Kind b = kindOf(B);
    const auto special = [](Kind k) { return k == Kind::Empty || k == Kind::Null || k == Kind::Array || k == Kind::Other; };
    // Empty equals Empty and Null equals Null, but Empty against Null, or either against a real
    // value, raises. Arrays raise too, which is why CompareVar handles an array on its left before
    // coming here.
    if (special(a) || special(b)) {
        if (a == b && (a == Kind::Empty || a == Kind::Null)) return 0;
        throw EConvertError(QStringLiteral("Não é possível comparar um valor do tipo (%1) com um do tipo (%2).")
                                .arg(VarTypeAsText(VarType(A)), VarTypeAsText(VarType(B))));
    }
    // Two texts compare by character code, case significant, even when both look like numbers:
    // "10" comes before "9".
    if (a == Kind::Text && b == Kind::Text) return sign(QString::compare(A.toString(), B.toString()), 0);
    // One date is enough to have the other side read as a date: text is parsed by textToDate and a
    // number is taken as a TDateTime value.
    if (a == Kind::Date || b == Kind::Date) return sign(VarAsDateTime(A).value(), VarAsDateTime(B).value());
    const auto exact = [](Kind k) { return k == Kind::Whole || k == Kind::Money; };
    // Whole and money values are compared as scaled integers, so no cent is lost in a double. The
    // 128 bits leave room for a large whole number multiplied by Currency::Scale.
    if (exact(a) && exact(b)) {
        const auto raw = [](const QVariant &V, Kind k) {
            return k == Kind::Money ? __int128(V.value<Currency>().raw()) : __int128(V.toLongLong()) * Currency::Scale;
        };
        return sign(raw(A, a), raw(B, b));
    }
    return sign(VarAsFloat(A), VarAsFloat(B));   // text is read as a number here
}

// Booleans and dates are left out on purpose of the caller's choice: VarToDelimStr writes a
// Boolean as its word and sends dates to formatDate.
bool isNumberType(int type)
{
    switch (type) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varByte: case varInt64: return true;
    default: return false;
    }
}

// Splits a format at ";" outside quotes.
QStringList formatSections(const QString &format)
{
    // Starting with one empty section guarantees that sections[0] exists, even for an empty
    // format.
    QStringList sections(1);
    QChar quote;
    for (const QChar c : format) {
        // The quotes stay in the section text, because formatNumber still needs them to tell
        // literals from pattern characters.
        if (!quote.isNull()) { if (c == quote) quote = QChar(); }
        else if (c == u'"' || c == u'\'') quote = c;
        else if (c == u';') { sections.append(QString()); continue; }
        sections.last() += c;
    }
    return sections;
}

// A number in a numeric pattern: sections positive;negative;zero, "0" (digit always shown)
// and "#" (digit when significant), "," anywhere before the point for thousands, "." the
// decimal point; other characters and quoted text are written before or after the digits.
QString formatNumber(double value, const QString &format)
{
    const QStringList sections = formatSections(format);
    const QLocale locale;
    QString section = sections[0];
    bool minus = false;
    if (value < 0) {
        // A negative section replaces the minus sign: the digits come from the absolute value, so
        // "0;(0)" shows -5 as "(5)". Without that section the sign is added at the end.
        if (sections.size() > 1 && !sections[1].isEmpty()) section = sections[1];
        else minus = true;
    }
    QString prefix, suffix;
    bool grouping = false, inFraction = false, digitsSeen = false;
    int minInt = 0, minDec = 0, maxDec = 0;
    // Where a literal lands depends only on whether a digit place came before it, so one standing
    // between digit places ends up behind the whole number.
    const auto literal = [&](const QString &s) { (digitsSeen ? suffix : prefix) += s; };
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const int close = section.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the section as literal text.
            const int end = close < 0 ? section.size() : close;
            literal(section.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'0' || c == u'#') {
            digitsSeen = true;
            // minDec takes the position of the last "0", not a count of zeros: "0.0#" gives at
            // most 2 and at least 1 decimals, while "0.#0" gives 2 for both.
            if (inFraction) { ++maxDec; if (c == u'0') minDec = maxDec; }
            else if (c == u'0') ++minInt;
        } else if (c == u',' && !inFraction) {
            grouping = true;
        } else if (c == u'.' && !inFraction) {
            inFraction = true;
        } else {
            literal(QString(c));
        }
    }
    // The digits rounded as every number format of the system rounds them.
    const QString text = MyFormatFloat2(false, maxDec, std::abs(value));
    const QString point = locale.decimalPoint();
    const int at = maxDec > 0 ? text.lastIndexOf(point) : -1;
    // The separators put in by MyFormatFloat2 come out here, so that only a pattern with "," gets
    // them back. With a comma locale, 1234.5 in "#,##0.00" arrives as "1.234,50", splits into
    // "1234" and "50", and is regrouped below.
    QString whole = text.left(at < 0 ? text.size() : at).remove(locale.groupSeparator());
    QString fraction = at < 0 ? QString() : text.mid(at + point.size());
    const QString digits = whole + fraction;
    // Zero is judged on the rounded digits, so 0.004 with two decimals counts as zero, takes the
    // third section if there is one, and -0.004 does not get a lone minus sign.
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
    // The third section has already been split at its semicolons, so the nested call sees a single
    // section and cannot recurse again.
    if (zero && sections.size() > 2 && !sections[2].isEmpty()) return formatNumber(0, sections[2]);
    while (fraction.size() > minDec && fraction.endsWith(u'0')) fraction.chop(1);
    // Without a "0" before the point, a zero whole part disappears: 0.5 in "#.0" is the decimal
    // separator followed by 5.
    if (whole == u"0" && minInt == 0) whole.clear();
    whole = whole.rightJustified(minInt, u'0');
    // Works from right to left, so an insertion does not move the positions still to come:
    // "1234567" is cut at 4, then at 1.
    if (grouping)
        for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, locale.groupSeparator());
    return (minus && !zero ? QStringLiteral("-") : QString()) + prefix + whole
        + (fraction.isEmpty() ? QString() : point + fraction) + suffix;
}

// A date in a date pattern: d dd ddd dddd, m mm mmm mmmm (minutes right after an hour),
// yy yyyy, h hh, n nn, s ss, z zzz; quoted text and other characters as they are.
QString formatDate(TDateTime value, const QString &format)
{
    QString qt;   // the same pattern in Qt's syntax, literals quoted
    QString pendingLiteral;
    // Neighbouring literals are gathered into one quoted run. Written as separate runs, the
    // closing and opening quotes would meet and Qt would read the pair as an apostrophe.
    const auto flush = [&] {
        if (pendingLiteral.isEmpty()) return;
        qt += u'\'' + QString(pendingLiteral).replace(u'\'', QStringLiteral("''")) + u'\'';
        pendingLiteral.clear();
    };
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        // Pattern letters are matched in lower case, so "MM" and "mm" mean the same. Literals are
        // copied from format itself and keep their case.
        const QChar c = format[i].toLower();
        if (c == u'"' || c == u'\'') {
            const int close = format.indexOf(format[i], i + 1);
            const int end = close < 0 ? format.size() : close;
            pendingLiteral += format.mid(i + 1, end - i - 1);
            // For an unclosed quote, end is the size of the format, so this step ends the loop.
            i = end + 1;
            continue;
        }
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c) ++run;
        QString token;
        switch (c.unicode()) {
        case u'd': token = QString(std::min(run, 4), u'd'); break;
        case u'y': token = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        // The capital H asks Qt for the 24-hour clock.
        case u'h': token = run == 1 ? QStringLiteral("H") : QStringLiteral("HH"); break;
        case u'n': token = run == 1 ? QStringLiteral("m") : QStringLiteral("mm"); break;
        case u's': token = run == 1 ? QStringLiteral("s") : QStringLiteral("ss"); break;
        case u'z': token = run < 3 ? QStringLiteral("z") : QStringLiteral("zzz"); break;
        case u'm':
            // "hh:mm" becomes "HH:mm" but "dd/mm" becomes "dd/MM". Three or more letters mean the
            // month name even after an hour.
            token = afterHour && run <= 2 ? QString(run, u'm') : QString(std::min(run, 4), u'M');
            break;
        default: break;
        }
        if (token.isEmpty()) {
            pendingLiteral += format.mid(i, run);
        } else {
            flush();
            qt += token;
            // Set only by real tokens, so the ":" between hour and minutes does not clear it,
            // while a minutes token does.
            afterHour = c == u'h';
        }
        i += run;
    }
    flush();
    // UTC has no daylight saving changes, so every time of day exists and is printed as stored.
    // Month and day names come from the user's locale.
    return QLocale().toString(QDateTime(value.date(), value.time(), Qt::UTC), qt);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Null, Empty and type codes

QVariant VarNull()
{
    // A valid variant holding a null pointer, as distinct from the invalid QVariant that VarType
    // reports as Empty.
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

bool VarIsArray(const QVariant &V)
{
    return V.metaType().id() == QMetaType::QVariantList;
}

int VarType(const QVariant &V)
{
    // Has to come before isNull, which is also true for an invalid variant; the other order would
    // report Empty as Null.
    if (!V.isValid()) return varEmpty;
    // Comes before the type tests, so a null variant reads as Null whatever type it was made with.
    if (V.isNull()) return varNull;
    const QMetaType type = V.metaType();
    // These types get their ids at run time, so they cannot be case labels in the switch below.
    if (type == QMetaType::fromType<Currency>()) return varCurrency;
    if (type == QMetaType::fromType<TDateTime>()) return varDate;
    switch (type.id()) {
    case QMetaType::Bool: return varBoolean;
    case QMetaType::Short: case QMetaType::SChar: return varSmallint;
    case QMetaType::Char: case QMetaType::UChar: return varByte;
    // An unsigned type moves up to the next wider signed code so that its whole range fits: UShort
    // to Integer, UInt to Int64.
    case QMetaType::Int: case QMetaType::UShort: return varInteger;
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: return varInt64;
    case QMetaType::Float: return varSingle;
    case QMetaType::Double: return varDouble;
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime: return varDate;
    case QMetaType::QString: case QMetaType::QChar: return varString;
    case QMetaType::QVariantList: return varArray | varVariant;
    default: return varVariant;
    }
}

QString VarTypeAsText(int VarType)
{
    // Removes the array flag and names the element type, giving "Array Variant" for a list.
    if (VarType & varArray) return QStringLiteral("Array ") + VarTypeAsText(VarType & ~varArray);
    switch (VarType) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varByte: return QStringLiteral("Byte");
    case varInt64: return QStringLiteral("Int64");
    case varString: return QStringLiteral("String");
    default: return QStringLiteral("Unknown");
    }
}

// ---------------------------------------------------------------------------------------------
// Typed readers

QString VarAsString(const QVariant &V)
{
    switch (kindOf(V)) {
    case Kind::Empty: case Kind::Null: return {};
    case Kind::Whole:
        // Booleans share Kind::Whole with the integers and must be caught first, or they would
        // print as 1 and 0.
        if (V.metaType().id() == QMetaType::Bool) return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // Unsigned 64-bit values have their own path because those from 2^63 up would turn
        // negative as qint64.
        return V.metaType().id() == QMetaType::ULongLong ? QString::number(V.toULongLong())
                                                         : QString::number(V.toLongLong());
    case Kind::Real: return realText(V.toDouble(), V.metaType().id() == QMetaType::Float ? 7 : 15);
    case Kind::Money: return V.value<Currency>().toString().replace(u'.', QLocale().decimalPoint());
    case Kind::Date: return dateText(dateOf(V));
    case Kind::Text: return V.toString();
    case Kind::Other: if (V.canConvert<QString>()) return V.toString(); break;
    case Kind::Array: break;
    }
    raiseCast(V, varString);
}

QChar VarAsChar(const QVariant &V)
{
    const QString text = VarAsString(V);
    return text.isEmpty() ? QChar(u' ') : text[0];
}

int VarAsInteger(const QVariant &V)
{
    // toInt64 does the reading and rounding; the check below makes a value beyond 32 bits raise
    // instead of wrapping round.
    const qint64 n = toInt64(V);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        raiseNotInteger(VarAsString(V));
    return int(n);
}

Currency VarAsCurrency(const QVariant &V)
{
    switch (kindOf(V)) {
    case Kind::Empty: case Kind::Null: return {};
    // Whole values skip the double, which could not hold the largest 64-bit numbers exactly.
    case Kind::Whole: return Currency::fromUnits(V.toLongLong());
    case Kind::Money: return V.value<Currency>();
    case Kind::Real: case Kind::Date: return Currency::fromDouble(VarAsFloat(V));
    case Kind::Text: {
        bool ok = false;
        const Currency value = Currency::fromString(V.toString(), &ok);
        if (!ok) raiseNotNumber(V.toString());
        return value;
    }
    default: raiseCast(V, varCurrency);
    }
}

double VarAsFloat(const QVariant &V)
{
    switch (kindOf(V)) {
    case Kind::Empty: case Kind::Null: return 0;
    case Kind::Whole: case Kind::Real: return V.toDouble();
    case Kind::Money: return V.value<Currency>().toDouble();
    // A date reads as its TDateTime number, which is how dates pass through toInt64, VarAsCurrency
    // and VarAsBoolean.
    case Kind::Date: return dateOf(V).value();
    case Kind::Text: {
        double value = 0;
        if (!textToDouble(V.toString(), value)) raiseNotNumber(V.toString());
        return value;
    }
    default: raiseCast(V, varDouble);
    }
}

TDateTime VarAsDateTime(const QVariant &V)
{
    switch (kindOf(V)) {
    case Kind::Empty: case Kind::Null: return {};
    case Kind::Date: return dateOf(V);
    case Kind::Whole: case Kind::Real: case Kind::Money: return TDateTime(VarAsFloat(V));
    case Kind::Text: {
        TDateTime value;
        // Empty text raises here as well. Callers that want it to count as the zero date go
        // through VarConvert.
        if (!textToDate(V.toString(), value))
            throw EConvertError(QStringLiteral("'%1' não é uma data válida.").arg(V.toString()));
        return value;
    }
    default: raiseCast(V, varDate);
    }
}

bool VarAsBoolean(const QVariant &V)
{
    switch (kindOf(V)) {
    case Kind::Empty: case Kind::Null: return false;
    case Kind::Whole: case Kind::Real: case Kind::Money: case Kind::Date: return VarAsFloat(V) != 0;
    case Kind::Text: {
        // The words true and false are accepted in any case, then any number, where only zero is
        // false. Empty text is neither and raises.
        const QString text = V.toString().trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
        if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
        double value = 0;
        if (!textToDouble(text, value))
            throw EConvertError(QStringLiteral("'%1' não é um valor booleano válido.").arg(V.toString()));
        return value != 0;
    }
    default: raiseCast(V, varBoolean);
    }
}

// Each zero is built in the exact C++ type, so that VarType of the result gives back the requested
// code; a plain 0 would turn Smallint or Byte into Integer. Codes without a zero of their own give
// Null.
QVariant VarZeroValue(int VarType)
{
    switch (VarType) {
    case varSmallint: return QVariant::fromValue<short>(0);
    case varInteger: return QVariant(0);
    case varByte: return QVariant::fromValue<uchar>(0);
    case varInt64: return QVariant::fromValue<qint64>(0);
    case varSingle: return QVariant::fromValue<float>(0);
    case varDouble: return QVariant(0.0);
    case varCurrency: return QVariant::fromValue(Currency());
    case varDate: return QVariant::fromValue(TDateTime());
    case varBoolean: return QVariant(false);
    case varString: return QVariant(QString());
    default: return VarNull();
    }
}

QVariant VarConvert(const QVariant &V, int VarType)
{
    // Empty, Null and empty text all become the target's zero value before any reader runs, so
    // none of them can raise. Conversion to varVariant or varEmpty therefore gives Null for them.
    if (V.isNull() || (kindOf(V) == Kind::Text && V.toString().isEmpty())) return VarZeroValue(VarType);
    // Reads the value as 64 bits first and checks the limits before narrowing: 300 to varByte
    // raises instead of becoming 44.
    const auto ranged = [&](qint64 low, qint64 high) {
        const qint64 n = toInt64(V);
        if (n < low || n > high) raiseOverflow(V, VarType);
        return n;
    };
    switch (VarType) {
    case varSmallint: return QVariant::fromValue(short(ranged(-32768, 32767)));
    case varInteger: return VarAsInteger(V);
    case varByte: return QVariant::fromValue(uchar(ranged(0, 255)));
    case varInt64: return QVariant::fromValue(toInt64(V));
    case varSingle: return QVariant::fromValue(float(VarAsFloat(V)));
    case varDouble: return VarAsFloat(V);
    case varCurrency: return QVariant::fromValue(VarAsCurrency(V));
    case varDate: return QVariant::fromValue(VarAsDateTime(V));
    case varBoolean: return VarAsBoolean(V);
    case varString: return VarAsString(V);
    case varVariant: return V;
    case varNull: return VarNull();
    case varEmpty: return VarEmpty();
    default: raiseCast(V, VarType);
    }
}

// ---------------------------------------------------------------------------------------------
// Comparison and search

bool CompareVar(const QVariant &A, const QVariant &B)
{
    // With an array on the left the comparison is a prefix match and not symmetric: [1, 2] matches
    // [1, 2, 3], but not the other way round. An empty A matches anything, even a single value.
    if (VarIsArray(A)) {
        const QVariantList a = A.toList();
        if (a.isEmpty()) return true;
        if (!VarIsArray(B)) return false;
        const QVariantList b = B.toList();
        if (b.size() < a.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!CompareVar(a[i], b[i])) return false;
        return true;
    }
    try {
        // Values that cannot be ordered, such as Null and 0 or "abc" and 1, count as different
        // instead of raising.
        return order(A, B) == 0;
    } catch (const EConvertError &) {
        return false;
    }
}

QVariant NullIfVar(const QVariant &V, const QVariant &X)
{
    // V is the left operand, so an empty array in V gives Null whatever X is.
    return CompareVar(V, X) ? VarNull() : V;
}

bool NullInVar(const QVariant &V)
{
    // A single value is treated as a set of one; an empty array holds no Null and gives false.
    if (!VarIsArray(V)) return VarIsNull(V);
    const QVariantList values = V.toList();
    return std::any_of(values.cbegin(), values.cend(), VarIsNull);
}

int VarScan(const QVariant &Values, const QVariant &V)
{
    // A missing set simply contains nothing, while a single value in place of an array is a
    // caller's error and raises.
    if (VarIsNullOrEmpty(Values)) return -1;
    if (!VarIsArray(Values)) throw Exception(QStringLiteral("One-dimensional variant array expected"));
    const QVariantList values = Values.toList();
    for (qsizetype i = 0; i < values.size(); ++i)
        if (CompareVar(values[i], V)) return int(i);
    return -1;
}

bool InVarSet(const QVariant &Values, const QVariant &V)
{
    return VarScan(Values, V) >= 0;
}

bool BetWeen(const QVariant &Value, const QVariant &Low, const QVariant &High)
{
    // Both ends are included. Unlike CompareVar, a value that cannot be ordered raises here,
    // though High is not looked at once Value is below Low.
    return order(Low, Value) <= 0 && order(Value, High) <= 0;
}

// ---------------------------------------------------------------------------------------------
// Variant arrays and their text

QVariant MyVarArrayCreate(int N, const QVariant &V)
{
    return QVariantList(std::max(N, 0), V);
}

int MyVarArrayLowBound(const QVariant &V)
{
    return 0;
}

int MyVarArrayHighBound(const QVariant &V)
{
    // Anything that is not an array gives -1, like an empty one, so a loop from the low to the
    // high bound does not run.
    return VarIsArray(V) ? int(V.toList().size()) - 1 : -1;
}

void VarAdd(QVariant &A, const QVariant &V)
{
    // A value in A that is not an array is discarded, not kept as the first element.
    QVariantList values = VarIsArray(A) ? A.toList() : QVariantList();
    values.append(V);
    A = values;
}

QString FormatFloat(const QString &Format, double Value)
{
    return formatNumber(Value, Format);
}

QString FormatDateTime(const QString &Format, TDateTime Value)
{
    return formatDate(Value, Format);
}

QString VarToDelimStr(const QVariant &V, const QString &Sep, const QString &Format)
{
    if (VarIsArray(V)) {
        QString text;
        // Nested arrays use the same Sep, so they flatten into one list with no mark of where each
        // began.
        for (const QVariant &element : V.toList()) AddStr(text, VarToDelimStr(element, Sep, Format), Sep);
        return text;
    }
    // Format touches only numbers and dates. Text, Booleans and Null fall through to VarAsString,
    // so a Null stays empty instead of being formatted as zero.
    if (!Format.isEmpty()) {
        const int type = VarType(V);
        if (isNumberType(type)) return formatNumber(VarAsFloat(V), Format);
        if (type == varDate) return formatDate(VarAsDateTime(V), Format);
    }
    return VarAsString(V);
}

// ---------------------------------------------------------------------------------------------
// Parameter strings

QString StrParamValue(const QString &Text, const QString &Name, const QString &Default, QChar Separator)
{
    const QString key = Name + u'=';
    const qsizetype n = Text.size();
    for (qsizetype start = 0; start < n;) {
        // The item runs to the next separator outside double quotes, so that a quoted value
        // holding "Name=..." is never taken for an item of its own.
        qsizetype end = start;
        for (bool quoted = false; end < n && (quoted || Text[end] != Separator); ++end)
            if (Text[end] == u'"') quoted = !quoted;
        // The length test keeps the key from matching across the end of the item. Case is ignored
        // but blanks are not trimmed, so a name with a blank before it is not found.
        if (end - start >= key.size() && QStringView(Text).mid(start, key.size()).compare(key, Qt::CaseInsensitive) == 0) {
            QString value = Text.mid(start + key.size(), end - start - key.size());
            // An item with nothing after "=" is passed over and the search goes on, so a later
            // item of the same name or Default can answer. To give an empty value on purpose,
            // write a pair of quotes, which is not empty at this point.
            if (!value.isEmpty()) {
                if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
                return value;
            }
        }
        start = end + 1;
    }
    return Default;
}

QVariant ParamValueStrDelim(const QString &Text, const QString &Name, int VarType)
{
    const QString value = StrParamValue(Text, Name);
    // Text is returned as found; for other types VarConvert turns an empty value into the type's
    // zero.
    if (VarType == varString) return value;
    try {
        return VarConvert(value, VarType);
    } catch (EConvertError &e) {
        // The exception is caught by reference, so the bare throw below passes on this same object
        // with its new message.
        e.setMessage(QStringLiteral("O valor '%1' do parâmetro '%2' não pode ser convertido para o tipo '%3'.")
                         .arg(value, Name, VarTypeAsText(VarType))
                     + QStringLiteral("\r\n\r\nVerifique o parâmetro digitado e tente novamente."));
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Delimited lists

bool ExtractStrDelim(const QString &Text, QString &Part, int &Pos, const QString &Delimiter)
{
    // Pos is the only state of a walk: start it at 1 and pass it back unchanged until the result
    // is false.
    if (Pos < 1) Pos = 1;
    if (Pos > Text.size()) {
        Part.clear();
        return false;
    }
    // A delimiter with a line break cuts even inside quotes, so a lone apostrophe in one line
    // cannot swallow the lines after it.
    const bool lineBreak = Delimiter.contains(u'\r') || Delimiter.contains(u'\n');
    const int start = Pos - 1;
    int i = start;
    // A quote closes only with the character that opened it: "it's;x" stays one part.
    QChar quote;
    for (; i < Text.size(); ++i) {
        // An empty Delimiter never matches, which makes the whole rest of the text one part.
        if (!Delimiter.isEmpty() && (quote.isNull() || lineBreak) && QStringView(Text).mid(i).startsWith(Delimiter)) break;
        const QChar c = Text[i];
        if (quote.isNull()) {
            if (c == u'"' || c == u'\'') quote = c;
        } else if (c == quote) {
            quote = QChar();
        }
    }
    Part = Text.mid(start, i - start);
    // Only a surrounding pair of double quotes is removed; apostrophes protect the delimiter too
    // but stay in the part.
    if (Part.size() >= 2 && Part.startsWith(u'"') && Part.endsWith(u'"')) Part = Part.mid(1, Part.size() - 2);
    // Turns the 0-based i into a 1-based position behind the delimiter. In "a;b" Pos goes 1, 3, 5,
    // and 5 is past the end, so the third call returns false. In "a;" it goes to 3, so a trailing
    // delimiter adds no empty part.
    Pos = i + 1 + int(Delimiter.size());
    return true;
}

QString ExtractStrDelim(const QString &Text, int &Pos, const QString &Delimiter)
{
    QString part;
    // The end of the text and an empty part both come back as empty here; Pos beyond the text's
    // size before the call tells them apart.
    ExtractStrDelim(Text, part, Pos, Delimiter);
    return part;
}

bool StrInStrDelim(const QString &Str, const QString &List, const QString &Delimiter)
{
    // Parts are compared without their double quotes and ignoring case, but blanks count. An empty
    // List has no parts, so even an empty Str is not found in it.
    QString part;
    for (int pos = 1; ExtractStrDelim(List, part, pos, Delimiter);)
        if (part.compare(Str, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString StringPart(const QString &Text, QChar Separator, int N)
{
    // A plain split that gives quotes no meaning, unlike ExtractStrDelim. N counts from 1, and a
    // number past the last part gives an empty text.
    return N < 1 ? QString() : Text.split(Separator).value(N - 1);
}

// ---------------------------------------------------------------------------------------------
// Small sets

bool IntInSet(const QList<int> &Values, int Value, int &Index)
{
    // Index is written in both cases, -1 when Value is absent.
    Index = int(Values.indexOf(Value));
    return Index >= 0;
}

bool IntInSet(const QList<int> &Values, int Value)
{
    return Values.contains(Value);
}

// Returns the position of Value whether it was there or has just been appended, so repeated calls
// never add a duplicate.
int AddIntInSet(QList<int> &Values, int Value)
{
    int index = 0;
    if (IntInSet(Values, Value, index)) return index;
    Values.append(Value);
    return int(Values.size()) - 1;
}

QString IntArrayToStr(const QList<int> &Values, const QString &Sep)
{
    QStringList texts;
    for (const int value : Values) texts.append(QString::number(value));
    return texts.join(Sep);
}

bool StrInSet(const QStringList &Values, const QString &S, int &Index)
{
    // Case matters here, unlike in StrInStrDelim.
    Index = int(Values.indexOf(S));
    return Index >= 0;
}

bool StrInSet(const QStringList &Values, const QString &S)
{
    return Values.contains(S);
}

// ---------------------------------------------------------------------------------------------
// Code-and-description records

TInfoDesc InfoDesc(qint32 Code, std::span<const TInfoDesc> Table)
{
    // The first record with the code wins, and a default-built record stands for "not found".
    const auto it = std::find_if(Table.begin(), Table.end(), [&](const TInfoDesc &d) { return d.Código == Code; });
    return it == Table.end() ? TInfoDesc() : *it;
}

TInfoDesc InfoDesc(const QString &Description, std::span<const TInfoDesc> Table)
{
    const auto it = std::find_if(Table.begin(), Table.end(), [&](const TInfoDesc &d) { return d.Descrição == Description; });
    return it == Table.end() ? TInfoDesc() : *it;
}

void DecodeInfoDesc(std::span<const TInfoDesc> Table, QStringList &Codes, QStringList &Descriptions)
{
    // Both lists are emptied and refilled together, so the same index in each belongs to the same
    // record.
    Codes.clear();
    Descriptions.clear();
    for (const TInfoDesc &d : Table) {
        Codes.append(QString::number(d.Código));
        Descriptions.append(d.Descrição);
    }
}

void DecodeInfoDesc(std::span<const TInfoDesc> Table, QList<QPair<QString, int>> &Items)
{
    Items.clear();
    // The pair holds the description first and the code second, the reverse of the list parameters
    // in the other overload.
    for (const TInfoDesc &d : Table) Items.append({d.Descrição, d.Código});
}

} // namespace Funcoes
