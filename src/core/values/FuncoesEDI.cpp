/*
 * Writes numbers, texts, dates and money as fixed-width exchange fields and parses such fields
 * back. Numbers and money end in IntToStrZero, texts in PlainText and PadR, so the width rules
 * live in Funcoes. Money crosses in both directions as whole cents, one cent being 100 raw units
 * of Currency. The date reader cuts the field by position first and checks the calendar
 * afterwards; text it cannot read raises EConvertError.
 */
#include "core/values/FuncoesEDI.h"

#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/TDateTime.h"

namespace FuncoesEDI {

namespace {

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

[[noreturn]] void notAnInteger(const QString &S)
{
    throw EConvertError(u'\'' + S + QStringLiteral("' não é um valor inteiro válido."));
}

} // namespace

QString DS_Int(int Width, double Value)
{
    // Cut is on, so a number that is too long loses its leading digits: 1234567 at Width 5 gives
    // "34567". The size test catches a negative Width, for which the field comes back empty.
    const QString field = Funcoes::IntToStrZero(Width, true, Value);
    if (field.size() != Width) Funcoes::Nunca(QStringLiteral("Função IntToStrZero com resultado inválido."));
    return field;
}

QString DS_IntLeft(int Width, double Value) { return Funcoes::IntToStrZero(Width, true, Value); }

QString DS_Str(const QString &S, int Width)
{
    QString field;
    // Upper-casing has to precede the filter, since lower-case letters lie outside both ranges and
    // would be dropped. A character that fails the filter, such as "_", is removed rather than
    // blanked, so the text after it moves left.
    for (QChar c : Funcoes::PlainText(S, true).toUpper())
        if ((c >= u' ' && c <= u'?') || (c >= u'A' && c <= u'Z')) field += c;
    return Funcoes::PadR(field, Width);
}

QString DS_DateTime(int Layout, bool WithTime, TDateTime Value)
{
    const bool none = Value.value() <= 0;
    const QDate d = Value.date();
    QString field;
    switch (Layout) {
    case 0:
        field = none ? QString(8, u'0') : QString::number(d.year()).rightJustified(4, u'0') + twoDigits(d.month()) + twoDigits(d.day());
        break;
    case 1:
        field = none ? QString(8, u'0') : twoDigits(d.day()) + twoDigits(d.month()) + QString::number(d.year()).rightJustified(4, u'0');
        break;
    case 2:
        field = none ? QString(6, u'0') : twoDigits(d.day()) + twoDigits(d.month()) + twoDigits(d.year() % 100);
        break;
    default:
        break;
    }
    if (WithTime) {
        const QTime t = Value.time();
        field += none ? QString(6, u'0') : twoDigits(t.hour()) + twoDigits(t.minute()) + twoDigits(t.second());
    }
    return field;
}

// Raw units are ten-thousandths, and the integer division drops what is below a cent: 12,3456 is
// raw 123456, becomes 1234 and at Width 8 is written "00001234".
QString DS_Curr(int Width, Currency Value) { return DS_IntLeft(Width, double(Value.raw() / 100)); }
QString DS_Curr(int Width, double Value) { return DS_Curr(Width, Currency::fromDouble(Value)); }

int DR_Int(const QString &S)
{
    bool ok = false;
    const int value = S.toInt(&ok);
    if (!ok) notAnInteger(S);
    return value;
}

qint64 DR_Int64(const QString &S)
{
    bool ok = false;
    const qint64 value = S.toLongLong(&ok);
    if (!ok) notAnInteger(S);
    return value;
}

TDateTime DR_DateTime(const QString &S, int Layout, int CurrentYear)
{
    bool isNumber = false;
    // A field of zeros is no date whatever its length. Blanks do not convert to a number, so a
    // blank field goes on to part() and fails there.
    if (S.toLongLong(&isNumber) == 0 && isNumber) return {};

    const auto fail = [&S]() -> EConvertError {
        return EConvertError(QStringLiteral("Erro ao converter ") + S + QStringLiteral(" para data."));
    };
    // A part of the field: 1-based position, digits only.
    const auto part = [&](int position, int length) {
        // mid() returns less text when the field is too short, and IsDigit accepts empty text, so
        // the length has to be tested as well.
        const QString digits = S.mid(position - 1, length);
        if (digits.size() != length || !Funcoes::IsDigit(digits)) throw fail();
        return digits.toInt();
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    switch (Layout) {
    case 0:
        year = part(1, 4);
        month = part(5, 2);
        day = part(7, 2);
        break;
    case 1:
        day = part(1, 2);
        month = part(3, 2);
        year = part(5, 4);
        // The time is optional, but once a ninth character exists all six digits are required.
        if (S.size() > 8) {
            hour = part(9, 2);
            minute = part(11, 2);
            second = part(13, 2);
        }
        break;
    case 2:
        day = part(1, 2);
        month = part(3, 2);
        year = part(5, 2);
        // With day and month both zero the year is left alone, so a zero year does not turn into a
        // real one and "no date" stays recognisable.
        if (month != 0 || day != 0) year = Funcoes::ExpandTwoDigitYear(year, CurrentYear);
        break;
    default:
        break;
    }
    const bool hasDate = year != 0 || month != 0 || day != 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if ((hasDate && !date.isValid()) || !time.isValid()) throw fail();
    TDateTime result;
    // A zero date with a time is still a value: "00000000083000" in layout 1 gives 08:30 without a
    // date part.
    if (hasDate) result = TDateTime::encode(year, month, day, hour, minute, second);
    else if (hour != 0 || minute != 0 || second != 0) result = TDateTime::fromTime(time);
    return result;
}

TDateTime DR_DateTime(const QString &S, int Layout)
{
    return DR_DateTime(S, Layout, QDate::currentDate().year());
}

Currency DR_Curr(const QString &S)
{
    const qint64 cents = DR_Int64(S);
    std::int64_t raw = 0;
    // Cents times 100 gives raw units ("1234" becomes raw 123400, which is 12,34). A product
    // beyond 64 bits is reported like malformed text instead of wrapping round.
    if (__builtin_mul_overflow(cents, std::int64_t(100), &raw)) notAnInteger(S);
    return Currency::fromRaw(raw);
}

QString ComDateTimeToStr(TDateTime D)
{
    const QDate d = D.date();
    const QTime t = D.time();
    return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d:%03d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

} // namespace FuncoesEDI
