/*
 * Provides the text routines of Funcoes: character sets, search, filters, padding, number formats,
 * plural markup and configurable words. Every displayed number goes through decimalOf, which
 * produces rounded decimal digits, and then formatDecimal, which adds sign, grouping and the
 * separators of the default locale. Accents are handled one character at a time by plainChar,
 * which PlainText and the plural markup share. Positions passed in or out are mostly 1-based while
 * QString counts from 0, hence the many adjustments by one. The configurable words are the only
 * changeable state kept between calls.
 */
#include "core/values/FuncoesTexto.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"

#include "core/values/Codec.h"

#include <QtCore/QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace Funcoes {

// ---------------------------------------------------------------------------------------------
// Character sets

TCharSet::TCharSet(QStringView members)
{
    // Characters above 255 have no bit and are silently left out of the set.
    for (QChar c : members)
        if (c.unicode() < 256) bits_.set(c.unicode());
}

TCharSet TCharSet::range(char16_t first, char16_t last)
{
    TCharSet set;
    // The counter is wider than char16_t and stops at 255, so a last of 0xFFFF cannot make it wrap
    // and loop for ever. A first above last gives an empty set.
    for (unsigned c = first; c <= last && c < 256; ++c) set.bits_.set(c);
    return set;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Numbers in decimal, for every format routine: the digits are rounded half away from zero
// on their decimal form, so that 2.675 shows as 2,68 even though the real is a little below.

struct DecimalParts {
    bool negative = false;
    QString whole;      // at least one digit, no leading zeros (INF or NAN for such reals)
    QString fraction;   // exactly the decimals asked for

    // Asked after rounding, it decides whether a minus sign or a dash is shown. INF and NAN
    // contain letters, so they do not count as zero.
    bool isZero() const
    {
        auto zeros = [](const QString &s) { return std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'0'; }); };
        return zeros(whole) && zeros(fraction);
    }
};

// `digits` with the decimal point after `wholeDigits` of them (which may lie outside them),
// rounded to `decimals` places.
DecimalParts roundDigits(bool negative, QString digits, int wholeDigits, int decimals)
{
    decimals = std::max(decimals, 0);
    // A value below one gets its missing zeros here: 0.05 arrives as "5000..." with wholeDigits
    // -1, and two zeros in front make it "005000..." with one whole digit.
    if (wholeDigits < 1) {
        digits.prepend(QString(1 - wholeDigits, u'0'));
        wholeDigits = 1;
    }
    const int keep = wholeDigits + decimals;
    if (digits.size() < keep) digits.append(QString(keep - digits.size(), u'0'));
    // Only the first dropped digit decides. The digits are a magnitude without sign, so rounding
    // up means away from zero for negatives too.
    const bool up = digits.size() > keep && digits.at(keep) >= u'5';
    digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        // The carry runs left through the nines. 9.996 at two decimals keeps "999", which turns to
        // "000"; the new leading 1 adds a whole digit and the result is 10.00.
        for (; i >= 0 && digits.at(i) == u'9'; --i) digits[i] = u'0';
        if (i >= 0) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        } else {
            digits.prepend(u'1');
            ++wholeDigits;
        }
    }
    DecimalParts p;
    p.negative = negative;
    p.whole = digits.left(wholeDigits);
    while (p.whole.size() > 1 && p.whole.at(0) == u'0') p.whole.remove(0, 1);
    p.fraction = digits.mid(wholeDigits);
    return p;
}

// A real by its 15 significant digits.
DecimalParts decimalOf(double value, int decimals)
{
    if (!std::isfinite(value)) return {value < 0, std::isnan(value) ? QStringLiteral("NAN") : QStringLiteral("INF"), QString()};
    // Fifteen significant digits hide the binary error: 2.675 is stored slightly low but prints
    // here as 2.67500000000000, so the later rounding sees a true 5.
    const QString e = QString::number(std::fabs(value), 'e', 14);   // d.dddddddddddddde+XX
    const qsizetype ePos = e.indexOf(u'e');
    const QString digits = e.left(1) + e.mid(2, ePos - 2);
    const int exponent = e.mid(ePos + 1).toInt();
    // The exponent places the point: 1234.5 is 1.2345e+03, hence four whole digits.
    return roundDigits(value < 0, digits, exponent + 1, decimals);
}

// Money by its exact value.
DecimalParts decimalOf(Currency value, int decimals)
{
    const std::int64_t raw = value.raw();
    // The negation is done unsigned because the smallest 64-bit value has no positive counterpart
    // and negating it signed would overflow.
    const std::uint64_t magnitude = raw < 0 ? 0 - std::uint64_t(raw) : std::uint64_t(raw);
    // Five digits guarantee one whole digit before the four decimals: raw 500 becomes "00500",
    // which reads 0.0500.
    const QString digits = QString::number(magnitude).rightJustified(5, u'0');
    return roundDigits(raw < 0, digits, int(digits.size()) - 4, decimals);
}

// The text of a number: a minus sign unless it rounded to zero, the whole part zero-filled to
// minWhole digits and optionally grouped by thousands, the locale's decimal separator.
QString formatDecimal(const DecimalParts &p, bool thousands, int minWhole = 1)
{
    // Zeros are filled in before grouping, so they are grouped too, and the fraction is added
    // afterwards so that thousands are counted from the end of the whole part.
    QString text = p.whole.rightJustified(minWhole, u'0');
    const QLocale locale;
    if (thousands)
        for (qsizetype i = text.size() - 3; i > 0; i -= 3) text.insert(i, locale.groupSeparator());
    if (!p.fraction.isEmpty()) text += locale.decimalPoint() + p.fraction;
    if (p.negative && !p.isZero()) text.prepend(u'-');
    return text;
}

// The sections of the money patterns: positives and zero may carry the currency symbol,
// a value that rounds to zero may show as "-".
QString formatSections(const DecimalParts &p, bool showCurrency, bool zeroAsDash)
{
    // The test sees the rounded digits, so 0.004 at two decimals also shows as a dash.
    if (zeroAsDash && p.isZero()) return QStringLiteral("-");
    const QString text = formatDecimal(p, true);
    if (showCurrency && !text.startsWith(u'-')) return QLocale().currencySymbol() + u' ' + text;
    return text;
}

// ---------------------------------------------------------------------------------------------
// Accents

// What each Windows-1252 character becomes without its accent (0: no such letter).
constexpr std::array<char16_t, 256> plainLetters = [] {
    // Each letter maps to exactly one character, ligatures included, so replacing accents does not
    // change the length of a text. Entries left at 0 become a blank in plainChar.
    std::array<char16_t, 256> t{};
    auto fill = [&t](int from, int to, char16_t c) {
        for (int i = from; i <= to; ++i) t[size_t(i)] = c;
    };
    fill(170, 170, u'a');
    fill(171, 171, u'<');
    fill(176, 176, u'o');
    fill(187, 187, u'>');
    fill(192, 198, u'A');
    fill(199, 199, u'C');
    fill(200, 203, u'E');
    fill(204, 207, u'I');
    fill(209, 209, u'N');
    fill(210, 216, u'O');
    fill(217, 220, u'U');
    fill(221, 221, u'Y');
    fill(224, 230, u'a');
    fill(231, 231, u'c');
    fill(232, 235, u'e');
    fill(236, 239, u'i');
    fill(241, 241, u'n');
    fill(242, 246, u'o');
    fill(249, 252, u'u');
    fill(253, 253, u'y');
    return t;
}();

// The Windows-1252 characters the printers' code page 850 also holds.
bool heldByCodePage850(int code)
{
    static constexpr std::array<int, 24> held = {193, 225, 194, 226, 195, 227, 201, 233,
                                                 202, 234, 205, 237, 213, 245, 212, 244,
                                                 218, 250, 199, 231, 220, 252, 187, 171};
    return std::find(held.begin(), held.end(), code) != held.end();
}

// One character without its accent; `kept` is what to write when it stays as it is.
QString plainChar(char32_t ch, QStringView kept, bool controlsToBlank, bool codePage850)
{
    // Printable ASCII returns first and never reaches the codec. What follows is ordered from kept
    // to lost: control characters, characters outside Windows-1252 (a blank), those the printer
    // can show, and finally the table.
    if (ch >= 32 && ch <= 126) return kept.toString();
    if (ch < 32) return controlsToBlank ? QStringLiteral(" ") : kept.toString();
    static const SingleByteCodec ansi = SingleByteCodec::ansi();
    const int code = ansi.byteOf(ch);
    if (code < 0) return QStringLiteral(" ");
    if (codePage850 && heldByCodePage850(code)) return kept.toString();
    const char16_t plain = plainLetters[size_t(code)];
    return QString(QChar(plain ? plain : u' '));
}

QChar plainOf(QChar c)
{
    // Taking the first character is sound because plainChar answers one unit with one unit.
    return plainChar(c.unicode(), QStringView(&c, 1), false, false).at(0);
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The whole number of a text field, as an integer conversion reads it.
qint64 wholeNumberOf(const QString &text, bool *ok)
{
    return text.trimmed().toLongLong(ok);
}

// The reader and the words it has answered, shared by the whole program. Nothing locks them, so
// callers must stay on one thread.
struct NomenclaturaState {
    SharedSettingReader reader;
    // Term and configured word; a null word: nothing configured, the term is the word.
    std::vector<std::pair<QString, QString>> words;
};

NomenclaturaState &nomenclaturas()
{
    // Built on first use, so a reader can be installed even while other static objects are being
    // initialised.
    static NomenclaturaState state;
    return state;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// String building

void AddStr(QString &S, const QString &Add) { S += Add; }

// The separator depends only on S: an empty Add to a non-empty S still appends one.
void AddStr(QString &S, const QString &Add, const QString &Sep)
{
    if (S.isEmpty())
        S = Add;
    else
        S += Sep + Add;
}

void StrAdd(QString &S, const QString &Add, const QString &Sep) { AddStr(S, Add, Sep); }
void AddStrLF(QString &S, const QString &Add) { AddStr(S, Add, QStringLiteral("\n")); }
void AddStrSC(QString &S, const QString &Add) { AddStr(S, Add, QStringLiteral(";")); }

// With Always the separator is written even in front of the first piece, which gives a leading
// separator.
void AddStrSep(QString &S, const QString &Sep, const QString &Add, bool Always)
{
    if (S.isEmpty() && !Always)
        S = Add;
    else
        S += Sep + Add;
}

// ---------------------------------------------------------------------------------------------
// Search and comparison

bool FindStr(const QString &Sub, const QString &S, int &Position, QChar Quote)
{
    // The result is 1-based and 0 means not found, so a position left from an earlier call must be
    // cleared.
    Position = 0;
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Quoted stretches are passed over whole, one after the other.
        while (!Quote.isNull() && i < n && S.at(i) == Quote) {
            // A quote that is never closed hides the rest of the text. With "'" as Quote, "x" in
            // "'x' x" is found at 5, not at 2.
            const qsizetype close = S.indexOf(Quote, i + 1);
            i = close < 0 ? n : close + 1;
        }
        if (i >= n) break;
        if (QStringView(S).mid(i, Sub.size()).compare(Sub, Qt::CaseInsensitive) == 0) {
            Position = int(i + 1);
            break;
        }
    }
    return Position > 0;
}

QString StrTrans(const QString &S, const QString &Old, const QString &New, QChar Quote)
{
    QString result = S;
    // A New that contains Old would be found again in its own replacement and the loop below would
    // never end, so S comes back unchanged.
    if (Old.isEmpty() || New.contains(Old, Qt::CaseInsensitive)) return result;
    const bool deletes = New.isEmpty() || New == QString(QChar(0));
    // Each search starts again from the beginning, so a match formed by an earlier replacement is
    // handled too: deleting "ab" from "aabb" leaves nothing.
    int position = 0;
    while (FindStr(Old, result, position, Quote)) result.replace(position - 1, Old.size(), deletes ? QString() : New);
    return result;
}

bool MyLeftSame(const QString &S, const QString &Prefix) { return S.startsWith(Prefix, Qt::CaseInsensitive); }
bool BeginWith(const QString &S, const QString &Prefix) { return MyLeftSame(S, Prefix); }
// The prefix comes first here and case matters, both unlike MyLeftSame.
bool MyLikeText(const QString &Prefix, const QString &S) { return S.startsWith(Prefix, Qt::CaseSensitive); }
bool BetWeenInt(qint64 Value, qint64 Low, qint64 High) { return Low <= Value && Value <= High; }
bool BetWeenFloat(double Value, double Low, double High) { return Low <= Value && Value <= High; }

// ---------------------------------------------------------------------------------------------
// Character filters

QString FilteredChars(const QString &S, const TCharSet &Set)
{
    QString r;
    for (QChar c : S)
        if (Set.contains(c)) r += c;
    return r;
}

QString DeleteChars(const QString &S, const TCharSet &Set)
{
    QString r;
    for (QChar c : S)
        if (!Set.contains(c)) r += c;
    return r;
}

// Empty text passes, as no character breaks the rule; ContainsChars answers false for it.
bool ValidateChars(const QString &S, const TCharSet &Set)
{
    return std::all_of(S.begin(), S.end(), [&](QChar c) { return Set.contains(c); });
}

bool ContainsChars(const QString &S, const TCharSet &Set)
{
    return std::any_of(S.begin(), S.end(), [&](QChar c) { return Set.contains(c); });
}

// Empty text counts as digits, so a caller that needs a number must check the length too.
bool IsDigit(const QString &S) { return std::all_of(S.begin(), S.end(), isAsciiDigit); }

QString PlainText(const QString &S, bool ControlsToBlank, int CodePage)
{
    QString r;
    r.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        char32_t ch = S.at(i).unicode();
        qsizetype len = 1;
        // A surrogate pair is handled as one character, so an emoji becomes one blank and not two.
        if (S.at(i).isHighSurrogate() && i + 1 < S.size() && S.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(S.at(i), S.at(i + 1));
            len = 2;
        }
        r += plainChar(ch, QStringView(S).mid(i, len), ControlsToBlank, CodePage == 850);
        // The loop itself adds the last step, so only the second half of a pair is skipped here.
        i += len - 1;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Cutting, padding and small routines

QString CortaTexto(const QString &S, int N)
{
    if (N <= 0) return {};
    qsizetype units = 0;
    // N counts characters while units counts UTF-16 units. A pair adds two units at once, so the
    // cut never falls between its halves.
    for (int characters = 0; characters < N && units < S.size(); ++characters)
        units += S.at(units).isHighSurrogate() && units + 1 < S.size() && S.at(units + 1).isLowSurrogate() ? 2 : 1;
    return units >= S.size() ? S : S.left(units);
}

QString MyLeft(const QString &S, int N) { return N > 0 ? S.left(N) : QString(); }
QString MyRight(const QString &S, int N) { return N > 0 ? S.right(N) : QString(); }

QString MySubs(const QString &S, int Start, int Count)
{
    if (Count <= 0) return {};
    // A Start below 1 is moved to 1 without shortening Count: Start 0 and Count 2 on "abcd" give
    // "ab".
    return S.mid(std::max(Start, 1) - 1, Count);
}

// From counts from the right end and marks the last character taken; Count extends to the left of
// it. From 2 and Count 3 on "abcdef" give end 5 and start 3, so "cde".
QString tbRCopy(const QString &S, int From, int Count)
{
    const qsizetype n = S.size();
    if (From > n || Count <= 0) return {};
    const qsizetype end = std::min<qsizetype>(n, n - From + 1);   // 1-based, inclusive
    const qsizetype start = std::max<qsizetype>(1, end - Count + 1);
    return S.mid(start - 1, end - start + 1);
}

// Control characters are trimmed along with blanks, but a no-break space stays.
QString AllTrim(const QString &S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S.at(b).unicode() <= 32) ++b;
    while (e > b && S.at(e - 1).unicode() <= 32) --e;
    return S.mid(b, e - b);
}

void MyStuff(QString &S, int Pos, const QString &Str, int Count)
{
    // A Count of 0 means overwrite as many characters as Str has: "XY" at 3 in "abcdef" gives
    // "abXYef". A negative Count removes nothing and so inserts.
    if (Count == 0) Count = int(Str.size());
    // A position past the end is moved to just after the last character, so the text is appended.
    const qsizetype at = std::clamp<qsizetype>(Pos, 1, S.size() + 1) - 1;
    S.replace(at, std::max(Count, 0), Str);
}

QString PadL(const QString &S, int Len, QChar Ch)
{
    if (Len <= 0) return {};
    // A text that is too long loses its left part here, whereas PadR and PadC keep the left part.
    return S.size() >= Len ? S.right(Len) : S.rightJustified(Len, Ch);
}

QString PadR(const QString &S, int Len, QChar Ch)
{
    if (Len <= 0) return {};
    return S.leftJustified(Len, Ch, true);
}

QString PadC(const QString &S, int Len, QChar Ch)
{
    if (Len <= 0) return {};
    if (S.size() >= Len) return S.left(Len);
    // When the padding is odd the extra character goes to the right: "abc" in 6 gets one in front
    // and two behind.
    const qsizetype left = (Len - S.size()) / 2;
    return QString(left, Ch) + S + QString(Len - S.size() - left, Ch);
}

QString tbPadL(const QString &S, int Len, const QString &Fill)
{
    if (Len <= 0) return {};
    QString r = S;
    // An empty fill adds nothing (rather than looping for ever).
    if (!Fill.isEmpty())
        while (r.size() < Len) r.prepend(Fill);
    // Whole copies of Fill may overshoot, and the excess is cut on the left: "7" to 4 with "ab"
    // grows to "abab7" and returns "bab7". The same cut shortens an S that is too long.
    return r.right(Len);
}

QString Space(int N) { return N > 0 ? QString(N, u' ') : QString(); }
QString Repl(const QString &S, int N) { return N > 0 ? S.repeated(N) : QString(); }

// Dest must have room for MaxLen + 1 characters, as the terminator comes on top of MaxLen.
void MyStrCopy(QChar *Dest, int MaxLen, const QString &Source, bool Clear)
{
    if (!Dest || MaxLen < 0) return;
    if (Clear) std::fill(Dest, Dest + MaxLen + 1, QChar(0));
    const qsizetype n = std::min<qsizetype>(MaxLen, Source.size());
    std::copy(Source.begin(), Source.begin() + n, Dest);
    Dest[n] = QChar(0);
}

QChar StrToChar(const QString &S) { return S.isEmpty() ? QChar(u' ') : S.at(0); }

QString PrimeiraLetraCaps(const QString &S)
{
    if (S.isEmpty()) return S;
    return S.left(1).toUpper() + S.mid(1);
}

QString Quoted(const QString &S)
{
    QString inner = S;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString DescricaoMinima(const QString &S, int MaxLen)
{
    // A text that fits is whole (one of exactly MaxLen characters fits too).
    if (S.size() <= MaxLen) return S;
    // A MaxLen of -1 asks for the first word alone. Text that starts with a blank or has none
    // comes back whole.
    if (MaxLen == -1) {
        const qsizetype blank = S.indexOf(u' ');
        return blank <= 0 ? S : S.left(blank);
    }
    if (MaxLen < 0) return S;
    // The blank right after the last word that fits, at position MaxLen + 1 at the latest.
    const qsizetype blank = S.lastIndexOf(u' ', MaxLen);
    // With no blank to cut at, the text is returned whole even though it exceeds MaxLen. "Casa
    // Grande Azul" at 11 has a blank at index 11 and gives "Casa Grande".
    return blank < 0 ? S : S.left(blank);
}

// Cuts at exactly Width characters without regard to words. Breaks already in the text start a new
// count, and a single break at the very end is not written out.
QString MyWrapText(const QString &S, int Width)
{
    if (Width <= 0) return {};
    QString result;
    bool first = true;
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i;
        while (j < n && j - i < Width && S.at(j) != u'\r' && S.at(j) != u'\n') ++j;
        // The flag is used rather than a test for an empty result, so that an empty first line
        // keeps its break.
        if (!first) result += u'\n';
        result += QStringView(S).mid(i, j - i);
        first = false;
        i = j;
        // CR, LF and the pair CR LF each count as one break. It is consumed right after the piece,
        // so a line of exactly Width characters gains no empty line.
        if (i < n && S.at(i) == u'\r') {
            ++i;
            if (i < n && S.at(i) == u'\n') ++i;
        } else if (i < n && S.at(i) == u'\n') {
            ++i;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Numbers and money

namespace {

// Ten-thousandths per unit of the last place kept; 0 when the value stays as it is.
std::int64_t placeOf(int decimals)
{
    if (decimals == -1) decimals = 2;   // the currency's decimals
    if (decimals < 0 || decimals > 4) return 0;
    std::int64_t q = 1;
    // Currency holds four decimals, so two decimals give 100, none gives 10000 and four give 1,
    // which callers treat as nothing to do.
    for (int i = decimals; i < 4; ++i) q *= 10;
    return q;
}

} // namespace

Currency MyRound(int Decimals, Currency Value)
{
    const std::int64_t q = placeOf(Decimals);
    // This also covers the 0 that placeOf returns for unsupported decimals, which would otherwise
    // be a division by zero below.
    if (q <= 1) return Value;
    const std::int64_t raw = Value.raw();
    std::int64_t units = raw / q;   // toward zero
    const std::int64_t rest = raw % q;
    // The remainder carries the sign of raw, so its magnitude is compared. At two decimals 1.005
    // gives 1.01, -1.005 stays at -1.00 because 100 is even, and -1.015 goes to -1.02.
    const std::int64_t twice = 2 * (rest < 0 ? -rest : rest);
    const int sign = raw < 0 ? -1 : 1;
    // Beyond half: away from zero. Exactly half: up for positives, to the even neighbour for
    // negatives.
    if (twice > q || (twice == q && (raw > 0 || units % 2 != 0))) units += sign;
    return Currency::fromRaw(units * q);
}

Currency MyTrunc(int Decimals, Currency Value)
{
    const std::int64_t q = placeOf(Decimals);
    if (q <= 1) return Value;
    // Integer division drops digits toward zero, so -1.019 at two decimals becomes -1.01.
    return Currency::fromRaw(Value.raw() / q * q);
}

Currency Rounded(bool Round, int Decimals, Currency Value)
{
    return Round ? MyRound(Decimals, Value) : MyTrunc(Decimals, Value);
}

bool DiferencaIrrisoria(double X) { return std::fabs(X) < 0.01; }
// One cent is 100 raw units and is itself no longer negligible, matching the strict comparison for
// reals.
bool DiferencaIrrisoria(Currency X) { return X.raw() > -100 && X.raw() < 100; }
// A zero divisor is taken as 1, so the dividend itself is returned rather than an infinity.
double MyDivision(double Dividend, double Divisor) { return Dividend / OneIfZero(Divisor); }
double OneIfZero(double X) { return X == 0 ? 1 : X; }
// An exponent outside 0 to 60 gives 0, which keeps the shift within the signed 64-bit range.
qint64 Power2(int N) { return N >= 0 && N <= 60 ? qint64(1) << N : 0; }

double MyStrToFloat(const QString &S)
{
    const QString decimalPoint = QLocale().decimalPoint();
    QString number;
    // Only digits and the decimal separator survive, so currency symbol and grouping vanish: with
    // Brazilian settings "R$ 1.234,50" reads as 1234.5. Empty text, or a second decimal separator,
    // fails to convert and gives 0.
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (isAsciiDigit(S.at(i))) {
            number += S.at(i);
        } else if (QStringView(S).mid(i).startsWith(decimalPoint)) {
            number += u'.';
            i += decimalPoint.size() - 1;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

// ---------------------------------------------------------------------------------------------
// Number and text formats

QString MyFormatFloat(bool ShowCurrency, int Decimals, double Value)
{
    return formatSections(decimalOf(Value, Decimals), ShowCurrency, false);
}

QString MyFormatFloat(bool ShowCurrency, int Decimals, Currency Value)
{
    return formatSections(decimalOf(Value, Decimals), ShowCurrency, false);
}

QString MyFormatFloat2(bool ZeroAsDash, int Decimals, double Value)
{
    return formatSections(decimalOf(Value, Decimals), false, ZeroAsDash);
}

QString MyFormatFloat2(bool ZeroAsDash, int Decimals, Currency Value)
{
    return formatSections(decimalOf(Value, Decimals), false, ZeroAsDash);
}

QString MyFormatInt(double Value) { return formatDecimal(decimalOf(Value, 0), true); }

// At least five digits are shown and the filling zeros are grouped as well: with Brazilian
// settings 42 gives "00.042".
QString MultID(qint64 Code) { return formatDecimal(decimalOf(double(Code), 0), true, 5); }

QString IntToStrZero(int Width, bool Cut, double Value)
{
    if (Width > 18) MyExcept(QStringLiteral("Número muito grande."));
    Width = std::max(Width, 0);
    // Truncating before the sign is taken means -0.5 becomes zero and gets no minus.
    const double whole = std::trunc(Value);
    const bool negative = whole < 0;
    QString digits = QString::number(std::fabs(whole), 'f', 0);
    // The sign goes in front of the zeros, so that the field still reads as the number.
    const int room = negative ? std::max(Width - 1, 0) : Width;
    if (digits.size() > room && Cut) digits = digits.right(room);
    digits = digits.rightJustified(room, u'0');
    // A cut field of width 0 stays empty instead of holding a lone sign.
    return negative && (Width > 0 || !Cut) ? u'-' + digits : digits;
}

QString MyCEP(const QVariant &CEP)
{
    // Only a typed null gives empty text. An invalid variant goes on, like text that is no number,
    // and is formatted as zero.
    if (CEP.isValid() && CEP.isNull()) return {};
    bool ok = false;
    qint64 number = wholeNumberOf(CEP.toString(), &ok);
    if (!ok) number = 0;
    QString text = formatDecimal(decimalOf(double(number), 0), false, 8);
    // Marks are inserted from right to left, and each offset from the end includes the marks
    // already placed: "01234567" becomes "01234-567", then "01.234-567".
    text.insert(text.size() - 3, u'-');
    text.insert(text.size() - 7, u'.');
    return text;
}

QString MyCNPJ(double CNPJ)
{
    QString text = formatDecimal(decimalOf(CNPJ, 0), false, 14);
    // The offsets again count the marks inserted so far: "12345678000195" ends as
    // "12.345.678/0001-95".
    text.insert(text.size() - 2, u'-');
    text.insert(text.size() - 7, u'/');
    text.insert(text.size() - 11, u'.');
    text.insert(text.size() - 15, u'.');
    return text;
}

QString MyEndereco2(const QString &Street, int Number, const QString &Complement)
{
    QString r = AllTrim(Street);
    // Without a street nothing is written, even when a number or complement is given.
    if (r.isEmpty()) return r;
    if (Number > 0) r += QStringLiteral(", ") + QString::number(Number);
    const QString complement = AllTrim(Complement);
    if (!complement.isEmpty()) r += u' ' + complement;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Plural markup and configurable words

void ExcluaCharSet(QString &S, QChar Mark, const TCharSet &Set)
{
    // Membership of the mark in Set selects the mode: if it belongs, the mark goes together with
    // the run after it; if not, the mark stays and only the run goes.
    const bool markInSet = Set.contains(Mark);
    for (qsizetype p = S.indexOf(Mark); p >= 0; p = S.indexOf(Mark, p)) {
        if (markInSet)
            S.remove(p, 1);
        else
            ++p;   // the mark stays and is not looked at again
        // The run is tested on unaccented letters, so an ending such as "ções" is removed whole,
        // while the text removed is the original.
        qsizetype end = p;
        while (end < S.size() && Set.contains(plainOf(S.at(end)))) ++end;
        S.remove(p, end - p);
    }
}

QString Concorda(const QString &Text, QChar Selector, double Count)
{
    const TCharSet letters = TCharSet::range(u'A', u'Z') + TCharSet::range(u'a', u'z');
    QString s = Text;
    // "+" introduces a singular ending and "*" a plural one, and the ending that does not apply is
    // deleted. "m+ês*eses" gives "meses" for 2 and "mês" for 1. Any count other than exactly 1 is
    // plural, 0 and 1.5 included.
    if (Count != 1)
        ExcluaCharSet(s, u'+', letters + u"^~");
    else
        ExcluaCharSet(s, u'*', letters);
    // "~" and "^" introduce two alternatives and the one not selected is deleted: "d~o^a" gives
    // "do" for "~" and "da" otherwise. The plural marks are still in the text, so they must count
    // as part of the run.
    ExcluaCharSet(s, Selector == u'~' ? u'^' : u'~', letters + u"*+");
    // Marks go last because the steps above need them as boundaries. "|" has no meaning of its own
    // but ends a run, which protects the letters after it.
    for (QChar mark : QStringView(u"~^*+|")) ExcluaCharSet(s, mark, TCharSet(QStringView(&mark, 1)));
    // The number is inserted after the markup is resolved, so its characters are never taken for
    // marks. Only the first "%c" is replaced.
    const qsizetype count = s.indexOf(QStringLiteral("%c"));
    if (count >= 0) s.replace(count, 2, MyFormatInt(Count));
    return s;
}

// Words already remembered are kept; ResetNomenclaturaCache has to be called for a new reader to
// be asked about them.
void SetSharedSettingReader(SharedSettingReader reader) { nomenclaturas().reader = std::move(reader); }

void ResetNomenclaturaCache() { nomenclaturas().words.clear(); }

QString Nomenclatura2(const QString &Term)
{
    NomenclaturaState &state = nomenclaturas();
    // The null check separates a remembered "not configured" from a word. In that case the
    // caller's own spelling is returned, not the one first stored.
    for (const auto &[term, word] : state.words)
        if (term.compare(Term, Qt::CaseInsensitive) == 0) return word.isNull() ? Term : word;
    const QString word = state.reader ? state.reader(QStringLiteral("NOMENCLATURAS"), Term) : QString();
    // A missing word is remembered too, so the reader is asked once per term until the cache is
    // cleared.
    state.words.emplace_back(Term, word.isEmpty() ? QString() : word);
    return word.isEmpty() ? Term : word;
}

// Collects the numbers that follow the label, at most one per line, into a list separated by
// commas.
QString TEMPZUBMatriculas(const QString &Text)
{
    static const QString label = QStringLiteral("Matrícula anterior: ");
    QString result;
    for (QStringView line : QStringView(Text).split(u'\n')) {
        const qsizetype at = line.indexOf(label);
        if (at < 0) continue;
        // The run takes digits and apostrophes and stops at anything else. A label with nothing
        // usable after it adds no entry.
        qsizetype end = at + label.size();
        while (end < line.size() && (isAsciiDigit(line.at(end)) || line.at(end) == u'\'')) ++end;
        const QStringView run = line.mid(at + label.size(), end - at - label.size());
        if (!run.isEmpty()) AddStr(result, run.toString(), QStringLiteral(", "));
    }
    return result;
}

} // namespace Funcoes
