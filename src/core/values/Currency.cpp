/*
 * Converts amounts between text, doubles and a 64-bit count of ten-thousandths, and does their
 * multiplication and division. Products of two amounts are computed in 128-bit integers, while a
 * double factor or divisor goes through floating point. Arithmetic rounds ties to even (nearbyint
 * does so in the default rounding mode), but text input rounds a fifth decimal half away from
 * zero.
 */
#include "core/values/Currency.h"

#include <cmath>

namespace {

// Rounds a/b to the nearest whole number, ties to even (b > 0).
std::int64_t divRoundEven(__int128 a, __int128 b)
{
    // Division truncates toward zero, so the correction moves away from zero: 25/10 stays 2, 35/10
    // becomes 4 and -35/10 becomes -4.
    __int128 q = a / b;
    __int128 r = a % b;
    if (r < 0) r = -r;
    const bool negative = a < 0;
    if (2 * r > b || (2 * r == b && (q % 2) != 0))
        q += negative ? -1 : 1;
    return std::int64_t(q);
}

} // namespace

Currency Currency::fromDouble(double value)
{
    return fromRaw(std::int64_t(std::nearbyint(value * Scale)));
}

Currency Currency::fromString(const QString &text, bool *ok)
{
    // Cleared first, so every early return reports failure along with a zero amount.
    if (ok) *ok = false;
    QString s = text.trimmed();
    if (s.isEmpty()) return {};
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    // Decide the decimal point: the last of '.' or ',' when the other appears before it;
    // a single kind of separator appearing once is the decimal point.
    const int lastDot = s.lastIndexOf(u'.');
    const int lastComma = s.lastIndexOf(u',');
    QChar decimal;
    QChar grouping;
    if (lastDot >= 0 && lastComma >= 0) {
        // "1.234,56" reads as 1234.56. A lone separator is decimal, so "1.234" is 1.234, while
        // "1.234.567" is 1234567.
        decimal = lastDot > lastComma ? u'.' : u',';
        grouping = lastDot > lastComma ? u',' : u'.';
    } else if (lastDot >= 0) {
        decimal = s.count(u'.') == 1 ? u'.' : QChar();
        grouping = s.count(u'.') == 1 ? QChar() : u'.';
    } else if (lastComma >= 0) {
        decimal = s.count(u',') == 1 ? u',' : QChar();
        grouping = s.count(u',') == 1 ? QChar() : u',';
    }
    __int128 whole = 0;
    __int128 frac = 0;
    int fracDigits = 0;
    bool inFraction = false;
    bool anyDigit = false;
    bool roundUp = false;
    for (QChar c : s) {
        // Once in the fraction, any separator falls through to the digit test and rejects the
        // text.
        if (!grouping.isNull() && c == grouping && !inFraction) continue;
        if (!decimal.isNull() && c == decimal && !inFraction) { inFraction = true; continue; }
        if (c < u'0' || c > u'9') return {};
        anyDigit = true;
        const int d = c.unicode() - u'0';
        if (!inFraction) {
            whole = whole * 10 + d;
            // Tested after each digit, so an overlong number is refused before the 128-bit
            // accumulator can overflow.
            if (whole > __int128(INT64_MAX / Scale)) return {};
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == 4) {
            // Later digits must still be digits but do not affect rounding.
            roundUp = d >= 5;   // fifth decimal: half away from zero, as text input is read
            ++fracDigits;
        }
    }
    if (!anyDigit) return {};
    // Pads to ten-thousandths: "12,5" has fraction 5, which becomes 5000, giving raw 125000.
    while (fracDigits < 4) { frac *= 10; ++fracDigits; }
    std::int64_t raw = std::int64_t(whole * Scale + frac + (roundUp ? 1 : 0));
    if (ok) *ok = true;
    return fromRaw(negative ? -raw : raw);
}

QString Currency::toString() const
{
    // Digit by digit into a buffer: every amount a statement writes goes through here.
    char text[32];
    char *const end = text + sizeof text;
    char *p = end;
    const bool negative = raw_ < 0;
    // Negating as unsigned gives the most negative raw value a valid magnitude too.
    unsigned long long units = negative ? 0ULL - static_cast<unsigned long long>(raw_) : static_cast<unsigned long long>(raw_);
    unsigned long long fraction = units % Scale;
    units /= Scale;
    if (fraction != 0) {
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        // Counting digits keeps leading zeros: raw 10500 has fraction 500, trimmed to 5 with two
        // digits, so it prints "1.05".
        for (int i = 0; i < digits; ++i) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (negative) *--p = '-';
    return QString::fromLatin1(p, end - p);
}

Currency operator*(Currency a, Currency b)
{
    // Both raw values carry the scale, so one factor is divided out: 15000 * 20000 / 10000 =
    // 30000, that is 1.5 * 2 = 3.
    return Currency::fromRaw(divRoundEven(__int128(a.raw()) * b.raw(), Currency::Scale));
}

Currency operator*(Currency a, double f)
{
    return Currency::fromRaw(std::int64_t(std::nearbyint(double(a.raw()) * f)));
}

Currency operator/(Currency a, double d)
{
    return Currency::fromRaw(std::int64_t(std::nearbyint(double(a.raw()) / d)));
}
