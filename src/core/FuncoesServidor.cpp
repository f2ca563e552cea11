/*
 * Gives SQLite and PostgreSQL the same set of SQL functions, so that one query text can run on
 * both. The table kFunctions drives everything: RegisterServerFunctions installs its C++ callbacks
 * on a SQLite connection, and EnsureServerFunctions runs its CREATE statements on PostgreSQL.
 * SQLite keeps such functions per connection, so each new one must be registered before its first
 * query, while PostgreSQL stores them in the database. The two date conversions at the end fix the
 * text form of dates that the SQLite callbacks write and read.
 */
#include "FuncoesServidor.h"

#include <QtCore/QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>

namespace {

// ---------------------------------------------------------------------------------------------
// SQLite side

QString textArg(sqlite3_value *v)
{
    // The text must be fetched before its size: sqlite3_value_text16 may convert the value, and
    // the byte count has to be that of the converted text. Halving it gives UTF-16 units. SQL NULL
    // becomes a null string.
    const auto *p = static_cast<const char16_t *>(sqlite3_value_text16(v));
    return p ? QString::fromUtf16(p, sqlite3_value_bytes16(v) / 2) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the string's buffer may be
    // gone once the callback returns. The length is in bytes, two per UTF-16 unit.
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// The callbacks that take arguments start with this test, so one NULL argument makes the whole
// result NULL.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, SqlDateTimeText(TDateTime::now()));
}

void fnDatePart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    TDateTime d;
    // A number, or a text that reads as one, goes to TDateTime as it is; other text, such as
    // '2024-01-31', must parse as a date or the statement fails with an error.
    const int kind = sqlite3_value_numeric_type(argv[1]);
    if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) d = TDateTime(sqlite3_value_double(argv[1]));
    else if (!SqlDateTimeFromText(textArg(argv[1]), &d)) return sqlite3_result_error(ctx, "DATEPART: data inválida", -1);
    const QString part = textArg(argv[0]).trimmed().toLower();
    // True when the requested part, already trimmed and in lower case, is one of the accepted
    // spellings. They must match the list in the PostgreSQL version of datepart below.
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (part == QLatin1String(n)) return true;
        return false;
    };
    const QDate date = d.date();
    const QTime time = d.time();
    int r;
    if (is({"year", "yy", "yyyy"})) r = date.year();
    else if (is({"month", "mm", "m"})) r = date.month();
    else if (is({"day", "dd", "d"})) r = date.day();
    else if (is({"hour", "hh"})) r = time.hour();
    else if (is({"minute", "mi", "n"})) r = time.minute();
    else if (is({"second", "ss", "s"})) r = time.second();
    else if (is({"weekday", "dw"})) r = date.dayOfWeek() % 7 + 1;   // Sunday = 1
    else return sqlite3_result_error(ctx, "DATEPART: parte de data inválida", -1);
    sqlite3_result_int(ctx, r);
}

// ROUND(x, d) rounds half away from zero; ROUND(x, d, f) with f <> 0 truncates. A double is
// first brought to 15 significant digits, so 2.675 rounds to 2.68 as its decimal text says.
void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const int digits = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    // Integers stay in 64-bit arithmetic, since a double would lose digits above 2^53.
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 x = sqlite3_value_int64(argv[0]);
        if (digits >= 0) return sqlite3_result_int64(ctx, x);
        // 10^18 is the largest power of ten that fits in 64 bits, so the loop below never goes
        // past it.
        if (digits < -18) return sqlite3_result_int64(ctx, 0);
        sqlite3_int64 p = 1;
        for (int i = 0; i < -digits; ++i) p *= 10;
        // Working on the magnitude and restoring the sign afterwards sends halves away from zero.
        // ROUND(-1250, -2) has p = 100 and a = 1250: (1250 + 50) / 100 * 100 = 1300, returned as
        // -1300; truncating gives -1200.
        const sqlite3_int64 a = x < 0 ? -x : x;
        const sqlite3_int64 r = truncate ? a / p * p : (a + p / 2) / p * p;
        return sqlite3_result_int64(ctx, x < 0 ? -r : r);
    }
    const double x = sqlite3_value_double(argv[0]);
    // The power is kept positive and divided by when digits is negative, because 0.01 has no exact
    // double while 100 has.
    const double p = std::pow(10.0, std::abs(digits));
    double y = digits >= 0 ? x * p : x / p;
    // Removes the binary residue left by the scaling. 1.005 * 100 yields 100.49999999999999, which
    // 15 digits turn into 100.5, so the next step reaches 101 and the result is 1.01 instead of 1.
    y = std::strtod(QByteArray::number(y, 'g', 15).constData(), nullptr);
    y = truncate ? std::trunc(y) : (y < 0 ? -std::floor(-y + 0.5) : std::floor(y + 0.5));
    sqlite3_result_double(ctx, digits >= 0 ? y / p : y * p);
}

void fnCeiling(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    // An integer is already its own ceiling; returning it directly keeps its type and all its
    // digits.
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    sqlite3_result_double(ctx, std::ceil(sqlite3_value_double(argv[0])));
}

// Trailing spaces do not count, as with rtrim in the PostgreSQL version: 'ab  ' has length 2 and a
// text of spaces only has length 0.
void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    sqlite3_result_int(ctx, int(n));
}

// Replaces SQLite's own upper, which changes only ASCII letters: here 'ação' becomes 'AÇÃO'.
void fnUpper(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

// LIKE with % and _, ignoring case in any alphabet (accents still count).
bool likeMatch(const QString &pattern, const QString &text, QChar escape)
{
    // pi and si walk the pattern and the text. starP is the position just after the last % met, or
    // -1, and starS is where the text matched by that % currently ends.
    qsizetype pi = 0, si = 0, starP = -1, starS = -1;
    while (si < text.size()) {
        if (pi < pattern.size()) {
            QChar c = pattern[pi];
            // An escape character makes the next one literal, and the pair is stepped over
            // together. At the very end of the pattern it has nothing to escape and stands for
            // itself.
            const bool escaped = !escape.isNull() && c == escape && pi + 1 < pattern.size();
            if (escaped) c = pattern[pi + 1];
            if (!escaped && c == u'%') {
                starP = ++pi;
                starS = si;
                continue;
            }
            if ((!escaped && c == u'_') || c == text[si]) {
                pi += escaped ? 2 : 1;
                ++si;
                continue;
            }
        }
        // On a mismatch the last % takes one more character and matching resumes after it. '%ab'
        // against 'aab' fails at the second 'a', retries from text position 1 and succeeds. Going
        // back to an earlier % is unnecessary, as what lies between was matched at its first
        // possible place.
        if (starP < 0) return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < pattern.size() && pattern[pi] == u'%') ++pi;
    // The text is used up, so only % may remain in the pattern; an empty text matches just an
    // empty pattern or one made of %.
    return pi == pattern.size();
}

// Registered under the name like, it also serves the LIKE operator itself; the third argument
// comes from an ESCAPE clause.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    QChar escape;
    if (argc > 2) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = e[0];
    }
    // like(pattern, text): the operator's right side comes first
    sqlite3_result_int(ctx, likeMatch(textArg(argv[0]).toCaseFolded(), textArg(argv[1]).toCaseFolded(), escape));
}

// Registered for UTF-8, the encoding of our databases, so that it replaces the built-in one.
int collateNoCase(void *, int len1, const void *p1, int len2, const void *p2)
{
    const QString a = QString::fromUtf8(static_cast<const char *>(p1), len1);
    const QString b = QString::fromUtf8(static_cast<const char *>(p2), len2);
    return a.compare(b, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------------------------
// The one list. `sqlite` null: native on SQLite; `postgres` null: native on PostgreSQL.

using SqliteFunction = void (*)(sqlite3_context *, int, sqlite3_value **);

// One function for a given argument count; a name with several counts or argument types takes
// several rows.
struct ServerFunction {
    const char *name;
    int args;
    SqliteFunction sqlite;
    bool deterministic;
    const char *postgres;
};

// Row order matters on PostgreSQL: the three-argument round for double precision calls the numeric
// one, which must already exist when its body is checked. That row has no SQLite callback because
// fnRound handles integers and reals alike.
const ServerFunction kFunctions[] = {
    // SQLite: the connection turns ISNULL( into its IFNULL( (ISNULL is a keyword there).
    {"isnull", 2, nullptr, true,
     "CREATE OR REPLACE FUNCTION isnull(anycompatible, anycompatible) RETURNS anycompatible "
     "LANGUAGE sql IMMUTABLE AS $$SELECT COALESCE($1, $2)$$"},
    {"getdate", 0, fnGetDate, false,
     "CREATE OR REPLACE FUNCTION getdate() RETURNS timestamp LANGUAGE sql STABLE AS $$SELECT LOCALTIMESTAMP(3)$$"},
    {"datepart", 2, fnDatePart, true,
     "CREATE OR REPLACE FUNCTION datepart(text, timestamp) RETURNS integer LANGUAGE plpgsql IMMUTABLE STRICT AS $$\n"
     "BEGIN\n"
     "  CASE lower(trim($1))\n"
     "    WHEN 'year', 'yy', 'yyyy' THEN RETURN EXTRACT(YEAR FROM $2);\n"
     "    WHEN 'month', 'mm', 'm' THEN RETURN EXTRACT(MONTH FROM $2);\n"
     "    WHEN 'day', 'dd', 'd' THEN RETURN EXTRACT(DAY FROM $2);\n"
     "    WHEN 'hour', 'hh' THEN RETURN EXTRACT(HOUR FROM $2);\n"
     "    WHEN 'minute', 'mi', 'n' THEN RETURN EXTRACT(MINUTE FROM $2);\n"
     "    WHEN 'second', 'ss', 's' THEN RETURN floor(EXTRACT(SECOND FROM $2));\n"
     "    WHEN 'weekday', 'dw' THEN RETURN EXTRACT(DOW FROM $2) + 1;\n"
     "    ELSE RAISE EXCEPTION 'DATEPART: parte de data inválida: %', $1;\n"
     "  END CASE;\n"
     "END $$"},
    {"round", 2, fnRound, true,
     "CREATE OR REPLACE FUNCTION round(double precision, integer) RETURNS double precision "
     "LANGUAGE sql IMMUTABLE AS $$SELECT round($1::numeric, $2)::double precision$$"},
    {"round", 3, fnRound, true,
     "CREATE OR REPLACE FUNCTION round(numeric, integer, integer) RETURNS numeric LANGUAGE sql IMMUTABLE "
     "AS $$SELECT CASE WHEN $3 = 0 THEN round($1, $2) ELSE trunc($1, $2) END$$"},
    {"round", 3, nullptr, true,
     "CREATE OR REPLACE FUNCTION round(double precision, integer, integer) RETURNS double precision "
     "LANGUAGE sql IMMUTABLE AS $$SELECT round($1::numeric, $2, $3)::double precision$$"},
    {"ceiling", 1, fnCeiling, true, nullptr},
    {"len", 1, fnLen, true,
     "CREATE OR REPLACE FUNCTION len(text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT length(rtrim($1))$$"},
    {"upper", 1, fnUpper, true, nullptr},
    {"lower", 1, fnLower, true, nullptr},
    {"like", 2, fnLike, true, nullptr},
    {"like", 3, fnLike, true, nullptr},
};

} // namespace

// A failed registration does not stop the others; the result is true only if all of them,
// collation included, succeeded. A null connection gives false.
bool RegisterServerFunctions(sqlite3 *db)
{
    if (!db) return false;
    bool ok = true;
    for (const ServerFunction &f : kFunctions) {
        if (!f.sqlite) continue;
        // The deterministic flag lets SQLite reuse a result for equal arguments. getdate goes
        // without it, as its value changes between calls.
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        ok &= sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.sqlite, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ok &= sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collateNoCase, nullptr) == SQLITE_OK;
    return ok;
}

// Keeps the table's order; the list is empty for any provider but PostgreSQL.
QStringList ServerFunctionsDDL(TProvider provider)
{
    QStringList ddl;
    if (provider != prPostgreSQL) return ddl;
    for (const ServerFunction &f : kFunctions)
        if (f.postgres) ddl << QString::fromUtf8(f.postgres);
    return ddl;
}

// May run again on the same database, since each statement is a CREATE OR REPLACE; on SQLite it
// does nothing.
void EnsureServerFunctions(TConnection &connection)
{
    for (const QString &statement : ServerFunctionsDDL(connection.Provider())) connection.Execute(statement);
}

// Fixed-width fields from year down to millisecond make the texts sort in time order, as in
// '2024-03-05 07:08:09.000'.
QString SqlDateTimeText(TDateTime value)
{
    return value.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Writes to value only on success. The time is optional and its absent parts count as zero, so a
// date alone means midnight.
bool SqlDateTimeFromText(const QString &text, TDateTime *value)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // Pads and cuts the fraction to three digits: '.5' becomes '5000' and then 500 ms, '.1239'
    // gives 123, and no fraction gives 0.
    const int msec = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    // The pattern checks only the shape: '2024-02-30' and '25:00' pass it and are refused here.
    if (!date.isValid() || !QTime::isValid(hour, minute, second, msec)) return false;
    *value = TDateTime::encode(date.year(), date.month(), date.day(), hour, minute, second, msec);
    return true;
}
