// DataBase: the SQL dialect builders. Each builder writes the fragment of the default
// connection's provider: Jet and SQL Server keep their classic forms; SQLite and PostgreSQL
// write forms with the results the SQL Server form gives (dates are ISO text on SQLite and
// TIMESTAMP(3) on PostgreSQL, bit columns SMALLINT 0/1, money NUMERIC(19,4)).

#include "core/db/DataBase.h"
#include "core/db/DataBaseOrdem.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include "core/db/FuncoesServidor.h"
#include "core/values/Funcoes.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <climits>
#include <cmath>

namespace DataBase {

namespace {

// Turns expressions, values and names into SQL text for the engine in use, and asks the server a
// few questions about objects and identities. Builders whose text varies by engine call
// ProviderID() each time, so a fragment fits only the provider in force when it was built. This
// variable is the one piece of state behind that choice: INT_MIN means no override, and any other
// value wins over the default connection. Value builders end in SrvQuotedStr or SrvNumber, and
// search patterns must be prepared by the text function that pairs with the LIKE builder used.
int g_providerOverride = INT_MIN;

bool isJet() { return ProviderID() == prJet; }
// The two engines that share the COALESCE, LIMIT, plain-number and COLLATE ptbr forms. prNone is
// neither these nor Jet, so without a connection an if/else builder ends in its SQL Server branch.
bool isOurs(int p) { return p == prSQLite || p == prPostgreSQL; }

// PostgreSQL folds unquoted names to lower case, ASCII letters only.
QString pgFolded(const QString &name)
{
    // Catalogue queries compare with the stored name, so the folding must match the server's:
    // "Código" gives "código", while "É" stays as it is. A full Unicode lower-casing would change
    // that accented capital and miss the name.
    QString s = name;
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Provider

int ProviderID(const QString &text)
{
    return ProviderOf(text);
}

int ProviderID()
{
    if (g_providerOverride != INT_MIN) return g_providerOverride;
    // Read from the connection each time: it is cheap, and a cache keyed by the object could
    // outlive a changed connection string or a new connection at a reused address.
    TConnection *connection = TConnection::Default();
    // Without a default connection the answer is prNone, not an error. Switches below then take
    // their default branch, while SrvFDateTime refuses it.
    return connection ? connection->Provider() : prNone;
}

// Keeps the earlier override, so scopes can nest as long as they end in reverse order of creation.
// Only the answer of ProviderID() changes: TConnection::Default() stays the same, so functions
// that run a query still run it there. The override is a plain global, shared by all threads.
ScopedProvider::ScopedProvider(int provider) : previous_(g_providerOverride)
{
    g_providerOverride = provider;
}

ScopedProvider::~ScopedProvider() { g_providerOverride = previous_; }

// ---------------------------------------------------------------------------------------------
// Literals and constants

QString SrvQuotedStr(const QString &text)
{
    // a literal holds what a bound value holds: a NUL is refused alike, before any SQL runs
    RefuseNul(text, {});
    // Works on a copy because replace() changes the string in place. Doubling the quote keeps it
    // inside the literal: d'água becomes 'd''água'. Backslashes pass through unchanged.
    QString s = text;
    return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString SrvQuoted(const QString &text) { return SrvQuotedStr(text); }

QString SrvBool(bool value) { return value ? SrvTrue() : SrvFalse(); }
QString SrvTrue() { return isJet() ? QStringLiteral("TRUE") : QStringLiteral("1"); }
QString SrvFalse() { return isJet() ? QStringLiteral("FALSE") : QStringLiteral("0"); }

// Rounding to 15 digits hides binary noise: 0.1 + 0.2 is written 0.3. Large magnitudes take
// exponent form, such as 1e+20.
QString SrvNumber(double value)
{
    // The classic float-to-text: 15 significant digits, always with '.'.
    return QString::number(value, 'g', 15);
}

// Zero stands for "no value" here and is written as NULL; use SrvNumber where a real zero must
// reach the statement.
QString SrvFloat(double value)
{
    return value == 0 ? QStringLiteral("NULL") : SrvNumber(value);
}

QString SrvCur(Currency value, bool nullIfZero)
{
    if (nullIfZero && value.isZero()) return QStringLiteral("NULL");
    // Exact to the ten-thousandth: money never passes through a double here.
    const QString number = value.toString();
    // The $ prefix makes a money constant on SQL Server; without it the server would read a plain
    // decimal number. The other engines take the bare number.
    return ProviderID() == prJet || isOurs(ProviderID()) ? number : u'$' + number;
}

QString SrvFDateTime(TDateTime value)
{
    // Zero means "no date given" and becomes today at midnight. This also ensures that the text
    // built below has a date or a time part and is never empty.
    if (value.value() == 0) value = TDateTime::today();
    const int provider = ProviderID();
    if (provider == prSQLite) return SrvQuotedStr(SqlDateTimeText(value));
    if (provider == prPostgreSQL) return QStringLiteral("TIMESTAMP ") + SrvQuotedStr(SqlDateTimeText(value));
    if (provider != prJet && provider != prSqlServer) Funcoes::Nunca(QStringLiteral("Condição inválida."));

    // The classic engines keep time to 1/300 s: .997 is the last millisecond they can hold,
    // and the last second of an hour is pushed to it so that "up to hh:59:59" comparisons
    // take the whole second.
    const double whole = std::trunc(value.value());
    // A value is days before the point and time of day after it. A zero whole part leaves the date
    // out and a zero fraction leaves the time out, so a pure time gives only "hh:mm:ss.mmm" and a
    // pure date only "yyyy-mm-dd".
    const double fraction = value.value() - whole;
    QString text;
    if (whole != 0) text = value.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (fraction != 0) {
        const QTime t = value.time();
        // 10:15:20.999 is written as .997, since a larger figure would be rounded up into the next
        // second by the server. 10:59:59.000 also becomes 10:59:59.997 through the next line,
        // whatever its milliseconds were.
        int ms = std::min(t.msec(), 997);
        if (t.minute() == 59 && t.second() == 59) ms = 997;
        const QString time = QStringLiteral("%1:%2:%3.%4")
                                 .arg(t.hour(), 2, 10, QChar(u'0'))
                                 .arg(t.minute(), 2, 10, QChar(u'0'))
                                 .arg(t.second(), 2, 10, QChar(u'0'))
                                 .arg(ms, 3, 10, QChar(u'0'));
        text = text.isEmpty() ? time : text + u' ' + time;
    }
    return provider == prJet ? QStringLiteral("CDATE(") + SrvQuotedStr(text) + u')'
                             : QStringLiteral("CONVERT(DATETIME, ") + SrvQuotedStr(text) + QStringLiteral(", 121)");
}

// The declared field type, not the type held by the variant, picks the literal's form. A text in
// an integer field therefore goes through the number path and is not quoted.
QString SrvParamValueToStr(const QVariant &value, TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
    case TFieldType::LargeInt: {
        // Whole values are written as they are; anything else is read as a number, so that
        // no text reaches the statement unquoted and a real never shows a decimal comma.
        const int id = value.metaType().id();
        // A null that carries one of these integer types is written as 0, not NULL. Types outside
        // the list, a variant with no type among them, go on to the float conversion below.
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
            id == QMetaType::Short || id == QMetaType::UShort || id == QMetaType::Char ||
            id == QMetaType::UChar || id == QMetaType::SChar)
            return value.isNull() ? QStringLiteral("0") : QString::number(value.toLongLong());
        return SrvNumber(Funcoes::VarAsFloat(value));
    }
    case TFieldType::Float:
        return SrvNumber(Funcoes::VarAsFloat(value));
    case TFieldType::Currency:
    case TFieldType::BCD:
        // Uses the exact decimal text of Currency, without the $ that SrvCur adds on SQL Server
        // and without turning zero into NULL.
        return Funcoes::VarAsCurrency(value).toString();
    case TFieldType::Boolean:
        return SrvBool(Funcoes::VarAsBoolean(value));
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return SrvFDateTime(Funcoes::VarAsDateTime(value));
    default:
        // Texts and every other type: quoted.
        return SrvQuotedStr(Funcoes::VarAsString(value));
    }
}

// A condition that needs no column, so it can stand in a WHERE where some condition is required;
// SrvEverCond is its true counterpart.
QString SrvNeverCond() { return QStringLiteral("0 = 1"); }
QString SrvEverCond() { return QStringLiteral("0 = 0"); }

QChar SrvWildCard(QChar c)
{
    if (c == u'*') return u'%';
    if (c == u'?') return u'_';
    return c;
}

// Both sides must be folded alike: the server function folds the column, and TextoDeBusca folds
// the pattern here before it is quoted. On the other engines neither side is folded and the
// pattern goes in as given. The pattern has no escape character, so text prepared by SrvLikeText
// belongs in SrvLikeFoldedParam instead.
QString SrvLikeFolded(const QString &expression, const QString &pattern)
{
    switch (ProviderID()) {
    case prSQLite:
        return QStringLiteral("fn_TextoDeBusca(") + expression + QStringLiteral(") LIKE ") +
               SrvQuotedStr(TextoDeBusca(pattern));
    case prPostgreSQL:
        // ESCAPE '': a backslash is a character, as on SQLite.
        return QStringLiteral("fn_TextoDeBusca(CAST(") + expression + QStringLiteral(" AS TEXT)) LIKE ") +
               SrvQuotedStr(TextoDeBusca(pattern)) + QStringLiteral(" ESCAPE ''");
    default:
        return expression + QStringLiteral(" LIKE ") + SrvQuotedStr(pattern);
    }
}

// Only the column is folded in the SQL. The caller must bind a value made by SrvLikeFoldedText,
// which folds the text and adds the backslashes that this ESCAPE clause expects. The name may come
// with or without its colon.
QString SrvLikeFoldedParam(const QString &expression, const QString &param)
{
    const QString name = param.startsWith(u':') ? param : u':' + param;
    switch (ProviderID()) {
    case prSQLite:
        return QStringLiteral("fn_TextoDeBusca(") + expression + QStringLiteral(") LIKE ") + name + QStringLiteral(" ESCAPE '\\'");
    case prPostgreSQL:
        return QStringLiteral("fn_TextoDeBusca(CAST(") + expression + QStringLiteral(" AS TEXT)) LIKE ") + name +
               QStringLiteral(" ESCAPE '\\'");
    default: return SrvLikeParam(expression, param);
    }
}

QString SrvLikeFoldedText(const QString &typed)
{
    const int provider = ProviderID();
    // Folding comes before escaping, so that the backslashes and wildcards added by SrvLikeText
    // are not themselves folded.
    return SrvLikeText(provider == prSQLite || provider == prPostgreSQL ? TextoDeBusca(typed) : typed);
}

// Lets a user type * and ? as wildcards while %, _ and the escape character itself match
// literally. Typed 50%* becomes 50\%% on the engines with a backslash escape and 50[%]% on Jet,
// which escapes by brackets. The result is for binding to SrvLikeParam, whose ESCAPE clause must
// keep naming the same character.
QString SrvLikeText(const QString &typed)
{
    const bool jet = isJet();
    QString pattern;
    pattern.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        if (c == u'%' || c == u'_' || (!jet && c == u'\\') || (jet && c == u'[')) {
            pattern += jet ? u'[' + QString(c) + u']' : u'\\' + QString(c);
        } else {
            pattern += SrvWildCard(c);
        }
    }
    return pattern;
}

QString SrvLikeParam(const QString &expression, const QString &param)
{
    const QString name = param.startsWith(u':') ? param : u':' + param;
    switch (ProviderID()) {
    case prJet: return expression + QStringLiteral(" LIKE ") + name;
    // PostgreSQL's LIKE tells upper from lower case, so ILIKE is needed to ignore case.
    case prPostgreSQL: return expression + QStringLiteral(" ILIKE ") + name + QStringLiteral(" ESCAPE '\\'");
    default: return expression + QStringLiteral(" LIKE ") + name + QStringLiteral(" ESCAPE '\\'");
    }
}

// Turns a typed number prefix into text bounds, from inclusive and upTo exclusive, so a search can
// use a range instead of LIKE. It accepts ASCII digits and hyphens ending in a digit; on false
// both outputs keep their old values.
bool SrvNumberPrefixBounds(const QString &typed, QString &from, QString &upTo)
{
    if (typed.isEmpty() || !typed.back().isDigit()) return false;
    for (const QChar c : typed)
        if (!(c >= u'0' && c <= u'9') && c != u'-') return false;
    from = typed;
    upTo = typed;
    // The last digit that is not a nine goes up by one and whatever follows it goes away.
    while (!upTo.isEmpty()) {
        // 123 gives 123 up to 124, and 1299 drops both nines and gives 13. For 99 nothing is left:
        // upTo is empty and the function still returns true, so the caller must read an empty upTo
        // as "no upper limit".
        const QChar last = upTo.back();
        upTo.chop(1);
        if (last >= u'0' && last <= u'8') {
            upTo += QChar(last.unicode() + 1);
            return true;
        }
    }
    return true;
}

// For 5 March 2024 the sortable form is 2024.03.05, whose text order is date order, and the other
// is 05/03/2024, meant for display.
QString SrvDayText(const QString &expression, bool Sortable)
{
    switch (ProviderID()) {
    case prJet:
        return QStringLiteral("Format(") + expression + (Sortable ? QStringLiteral(", 'yyyy.mm.dd')") : QStringLiteral(", 'dd/mm/yyyy')"));
    case prSQLite:
        // strftime takes the format first, so the expression goes last here, unlike on the other
        // engines.
        return QStringLiteral("strftime(") + (Sortable ? QStringLiteral("'%Y.%m.%d', ") : QStringLiteral("'%d/%m/%Y', ")) +
               expression + u')';
    case prPostgreSQL:
        return QStringLiteral("TO_CHAR(") + expression + (Sortable ? QStringLiteral(", 'YYYY.MM.DD')") : QStringLiteral(", 'DD/MM/YYYY')"));
    default:
        return QStringLiteral("CONVERT(VARCHAR(10), ") + expression + (Sortable ? QStringLiteral(", 102)") : QStringLiteral(", 103)"));
    }
}

// Takes a single ORDER BY item, not a list: in "A, B" only B would get the collation.
QString SrvOrderText(const QString &item)
{
    if (!isOurs(ProviderID())) return item;
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = item.trimmed();
    const QRegularExpressionMatch m = direction.match(trimmed);
    // COLLATE belongs to the expression and must stand before the direction: "Nome DESC" becomes
    // "Nome COLLATE ptbr DESC". The pattern demands a space before ASC or DESC, so a column whose
    // name merely ends in those letters is not split.
    const QString expression = m.hasMatch() ? trimmed.left(m.capturedStart()) : trimmed;
    return expression + QStringLiteral(" COLLATE ptbr") + (m.hasMatch() ? u' ' + m.captured(1) : QString());
}

// With DISTINCT, engines such as PostgreSQL and SQL Server accept in ORDER BY only expressions of
// the select list. Wrapping the query lifts that limit, but orderBy can then name only the columns
// the inner SELECT returns, without its table aliases, and selectDistinct must not end in a
// semicolon.
QString SrvDistinctInOrder(const QString &selectDistinct, const QString &orderBy)
{
    return QStringLiteral("SELECT * FROM (\n") + selectDistinct + QStringLiteral("\n) D\nORDER BY ") + orderBy;
}

// ---------------------------------------------------------------------------------------------
// Functions and expressions

QString SrvIIf(const QString &condition, const QString &thenExpr, const QString &elseExpr)
{
    // The arguments go through one arg() call on purpose: chained calls would also replace a %1 or
    // %2 found inside an expression, for instance in a LIKE pattern.
    if (isJet()) return QStringLiteral("IIf(%1, %2, %3)").arg(condition, thenExpr, elseExpr);
    return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END ").arg(condition, thenExpr, elseExpr);
}

QString SrvTiposDeVenda(const QString &alias)
{
    // The unary plus leaves the value unchanged but keeps SQLite from choosing an index on Tipo
    // for this condition. Both ends, 16 and 64, are included, and the alias is required.
    return QStringLiteral("(+%1.Tipo BETWEEN 16 AND 64)").arg(alias);
}

QString SrvIsNull(const QString &expression, const QString &defaultExpr)
{
    const int provider = ProviderID();
    // The Jet form writes the expression twice, so a costly one or one with side effects counts
    // double.
    if (provider == prJet) return QStringLiteral("IIf(%1 IS NULL, %2, %1)").arg(expression, defaultExpr);
    if (isOurs(provider)) return QStringLiteral("COALESCE(%1, %2)").arg(expression, defaultExpr);
    return QStringLiteral("ISNULL(%1, %2)").arg(expression, defaultExpr);
}

QString SrvNullIf(const QString &expression, const QString &value)
{
    if (isJet()) return QStringLiteral("IIf(%1 = %2, NULL, %1)").arg(expression, value);
    return QStringLiteral("NULLIF(%1, %2)").arg(expression, value);
}

QString SrvMoneyOver(const QString &money, const QString &divisor)
{
    // SQLite divides by zero into Null by itself: a NULLIF per row would only cost a call.
    if (ProviderID() == prSQLite) return money + QStringLiteral(" / (") + divisor + u')';
    if (ProviderID() != prPostgreSQL) return money + QStringLiteral(" / ") + SrvNullIf(divisor, QStringLiteral("0"));
    // A divisor of 1 returns the money itself, without a division that would change its number of
    // decimals. Otherwise NULLIF turns a zero divisor into Null, so the result is Null instead of
    // an error; a Null divisor also ends in the ELSE and gives Null.
    return QStringLiteral("CASE WHEN %2 = 1 THEN %1 ELSE %1 / CAST(NULLIF(%2, 0) AS NUMERIC) END").arg(money, divisor);
}

QString SrvForceDate(const QString &expression)
{
    // A Null date becomes day 0: 1900-01-01 on SQL Server, 30/12/1899 (TDateTime 0, "no
    // date") on our engines.
    switch (ProviderID()) {
    case prJet: return QStringLiteral("CDATE(INT(") + SrvIsNull(expression, QStringLiteral("0")) + QStringLiteral("))");
    case prSQLite:
        return QStringLiteral("strftime('%Y-%m-%d 00:00:00.000', ") +
               SrvIsNull(expression, QStringLiteral("'1899-12-30'")) + u')';
    case prPostgreSQL:
        return QStringLiteral("DATE_TRUNC('day', ") +
               SrvIsNull(expression, QStringLiteral("TIMESTAMP '1899-12-30'")) + u')';
    default:
        // The trip through yyyymmdd text drops the time of day, and the outer conversion makes it
        // a date again.
        return QStringLiteral("CONVERT(DATETIME, CONVERT(VARCHAR, ") + SrvIsNull(expression, QStringLiteral("0")) +
               QStringLiteral(", 112), 112)");
    }
}

QString SrvDate()
{
    switch (ProviderID()) {
    case prJet: return QStringLiteral("Date()");
    // Dates are compared as text on SQLite, so this layout must stay the same as the one
    // SrvForceDate writes; otherwise equal days would differ. 'now' is UTC, hence 'localtime'.
    case prSQLite: return QStringLiteral("strftime('%Y-%m-%d 00:00:00.000', 'now', 'localtime')");
    case prPostgreSQL: return QStringLiteral("CAST(CURRENT_DATE AS TIMESTAMP(3))");
    // A DATETIME cast to a number counts days, with the time as fraction, so FLOOR leaves
    // midnight.
    default: return QStringLiteral("CAST(FLOOR(CAST(GETDATE() AS FLOAT)) AS DATETIME)");
    }
}

QString SrvNow()
{
    switch (ProviderID()) {
    case prJet: return QStringLiteral("Now()");
    case prSQLite: return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
    // PostgreSQL fixes this at the start of the transaction: repeated calls inside one transaction
    // give the same moment.
    case prPostgreSQL: return QStringLiteral("LOCALTIMESTAMP(3)");
    default: return QStringLiteral("GETDATE()");
    }
}

QString SrvDatePart(const QString &part, const QString &expression)
{
    const int provider = ProviderID();
    if (provider == prJet) return QStringLiteral("1");
    // Our DATEPART server function takes the part as text: no engine accepts the bare keyword.
    if (isOurs(provider)) return QStringLiteral("DATEPART(%1, %2)").arg(SrvQuotedStr(part), expression);
    return QStringLiteral("DATEPART(%1, %2)").arg(part, expression);
}

// The size counts only for varString outside Jet: above zero it gives a fixed-length text,
// otherwise one of no stated length. varDate has no Jet form and is reported as unsupported.
QString SrvCast(const QString &expression, int varType, int size)
{
    using namespace Funcoes;
    const int provider = ProviderID();
    const auto unsupported = [] { MyException(QStringLiteral("Tipo não suportado pela função SrvCast")); };
    if (provider == prJet) {
        QString function;
        switch (varType) {
        case varSmallint: case varInteger: case varByte: function = QStringLiteral("CINT"); break;
        case varDouble: function = QStringLiteral("CDBL"); break;
        case varCurrency: function = QStringLiteral("CCUR"); break;
        case varBoolean: function = QStringLiteral("CBOOL"); break;
        case varString: function = QStringLiteral("CSTR"); break;
        default: unsupported();
        }
        return function + u'(' + expression + u')';
    }
    if (provider == prSQLite || provider == prPostgreSQL) {
        const bool pg = provider == prPostgreSQL;
        const QString x = expression;
        switch (varType) {
        case varSmallint: case varInteger: case varByte:
            // Whole part, as the server's conversion truncates (PostgreSQL's CAST rounds).
            return pg ? QStringLiteral("CAST(TRUNC(CAST(%1 AS NUMERIC)) AS INTEGER)").arg(x)
                      : QStringLiteral("CAST(%1 AS INTEGER)").arg(x);
        case varDouble:
            return QStringLiteral("CAST(%1 AS %2)").arg(x, pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"));
        case varCurrency:
            return QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(x);
        case varDate:
            return pg ? QStringLiteral("CAST(%1 AS TIMESTAMP(3))").arg(x)
                      : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', %1)").arg(x);
        case varBoolean:
            // Any non-zero number becomes 1, as bit columns store it, and Null stays Null.
            return QStringLiteral("CAST((%1) <> 0 AS INTEGER)").arg(x);
        case varString:
            if (size > 0)
                return pg ? QStringLiteral("CAST(%1 AS CHAR(%2))").arg(x, QString::number(size))
                          // Blank-padded and cut to size; Null stays Null.
                          : QStringLiteral("SUBSTR(CAST(%1 AS TEXT) || printf('%%2s', ''), 1, %2)").arg(x, QString::number(size));
            return QStringLiteral("CAST(%1 AS %2)").arg(x, pg ? QStringLiteral("VARCHAR") : QStringLiteral("TEXT"));
        default: unsupported();
        }
    }
    QString type;
    switch (varType) {
    case varSmallint: case varInteger: case varByte: type = QStringLiteral("INT"); break;
    case varDouble: type = QStringLiteral("REAL"); break;
    case varCurrency: type = QStringLiteral("MONEY"); break;
    case varDate: type = QStringLiteral("DATETIME"); break;
    case varBoolean: type = QStringLiteral("BIT"); break;
    case varString: type = size > 0 ? QStringLiteral("CHAR(%1)").arg(size) : QStringLiteral("VARCHAR"); break;
    default: unsupported();
    }
    // Style 121 is the yyyy-mm-dd hh:mi:ss.mmm form, the same one SrvFDateTime uses for its
    // literals. It matters for conversions between dates and text.
    return QStringLiteral("CONVERT(") + type + u',' + expression + QStringLiteral(", 121)");
}

QString SrvTruncate(const QString &expression, qint16 decimals)
{
    if (isJet()) return expression;
    // A non-zero third argument makes SQL Server's ROUND cut instead of round: 1.239 to 2 decimals
    // gives 1.23.
    return QStringLiteral("ROUND(%1, %2, 1)").arg(expression, QString::number(decimals));
}

QString SrvRound(const QString &expression, qint16 decimals)
{
    // On Jet the expression comes back untouched and decimals is ignored, so the caller receives
    // all its decimals.
    if (isJet()) return expression;
    return QStringLiteral("ROUND(%1, %2)").arg(expression, QString::number(decimals));
}

QString SrvCeil(const QString &expression) { return QStringLiteral("CEILING(") + expression + u')'; }

// Null behaves differently by engine: Jet's & takes it as empty text, while || makes the whole
// result Null. Wrap parts that may be Null in SrvIsNull. An empty list gives an empty string.
QString SrvConcat(const QStringList &parts)
{
    const int p = ProviderID();
    const QString op = p == prJet ? QStringLiteral(" & ") : p == prSqlServer ? QStringLiteral(" + ") : QStringLiteral(" || ");
    return parts.join(op);
}

QString SrvStatment(const QString &op)
{
    // Only the remainder differs; any other operator is the same in every dialect.
    if (op == u"%" && isJet()) return QStringLiteral("MOD");
    return op;
}

// ---------------------------------------------------------------------------------------------
// Bit operators and tests

QString SrvBwAnd() { return isJet() ? QStringLiteral(" AND ") : QStringLiteral(" & "); }
QString SrvBwOr() { return isJet() ? QStringLiteral(" OR ") : QStringLiteral(" | "); }

// SQLite has no such operator, so there the two-operand overload, which builds the whole
// expression, must be used.
QString SrvBwXor()
{
    switch (ProviderID()) {
    case prJet: return QStringLiteral(" XOR ");
    case prPostgreSQL: return QStringLiteral(" # ");
    case prSQLite:
        Funcoes::MyException(QStringLiteral("O SQLite não tem operador de ou exclusivo entre bits: "
                                            "use SrvBwXor com os dois operandos."));
    default: return QStringLiteral(" ^ ");
    }
}

QString SrvBwXor(const QString &a, const QString &b)
{
    // The bits in either operand minus the bits in both leave the exclusive ones: for 6 and 3, 7 -
    // 2 = 5. Each operand is written twice and so may be evaluated twice.
    if (ProviderID() == prSQLite)
        return QStringLiteral("(((%1) | (%2)) - ((%1) & (%2)))").arg(a, b);
    return u'(' + a + SrvBwXor() + b + u')';
}

// With mask 6 and value 4 the AND gives 4: true when any bit is enough, false when all are asked
// for. A zero mask is true for all and false for any. The inner parentheses are needed because
// engines rank & and the comparisons differently.
QString SrvByteInByteSet(int mask, const QString &expression, bool all)
{
    const QString m = QString::number(mask);
    const QString inner = u'(' + expression + u' ' + SrvBwAnd() + u' ' + m + u')';
    return all ? u'(' + inner + QStringLiteral(" = ") + m + u')' : u'(' + inner + QStringLiteral(" > 0)");
}

// ---------------------------------------------------------------------------------------------
// Server objects

bool SrvObjectExists(const QString &name)
{
    using Funcoes::VarAsInteger;
    switch (ProviderID()) {
    case prJet:
        return VarAsInteger(LookupQuery(QStringLiteral("MSysObjects"), QStringLiteral("ID"),
                                        QStringLiteral("Name = ") + SrvQuoted(name))) != 0;
    case prSqlServer:
        return VarAsInteger(QueryServer(QStringLiteral("OBJECT_ID(") + SrvQuoted(name) + u')')) != 0;
    case prSQLite:
        return VarAsInteger(ResultQuery(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = :N COLLATE NOCASE"),
                                        name)) > 0;
    // to_regclass gives Null for an unknown name instead of raising, and folds unquoted names
    // itself, so it takes the name as given. The catalogue columns hold the folded name, hence the
    // second parameter, :F.
    case prPostgreSQL:
        // Relations (tables, views, indexes, sequences), functions, constraints and triggers,
        // as the server's object identifier covers them.
        return VarAsInteger(ResultQuery(QStringLiteral(
            "SELECT CASE WHEN to_regclass(CAST(:N AS TEXT)) IS NOT NULL"
            " OR EXISTS (SELECT 1 FROM pg_proc WHERE proname = :F)"
            " OR EXISTS (SELECT 1 FROM pg_constraint WHERE conname = :F)"
            " OR EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = :F) THEN 1 ELSE 0 END"),
            QVariantList{name, pgFolded(name)})) > 0;
    default: return false;
    }
}

bool SrvIsSequenced(const QString &table)
{
    using Funcoes::VarAsInteger;
    switch (ProviderID()) {
    case prSqlServer:
        return VarAsInteger(QueryServer(QStringLiteral("IDENT_INCR(") + SrvQuotedStr(table) + u')')) > 0;
    // A composite key gives a count of 2 and fails, and so does a key declared INT, since only the
    // exact type INTEGER stands for the row id. A table that does not exist counts 0 and also
    // gives false.
    case prSQLite:
        // The identity of SQLite is a single INTEGER PRIMARY KEY column (the row id).
        return VarAsInteger(ResultQuery(QStringLiteral(
            "SELECT CASE WHEN COUNT(*) = 1 AND UPPER(MAX(type)) = 'INTEGER' THEN 1 ELSE 0 END"
            " FROM pragma_table_info(:T) WHERE pk > 0"), table)) > 0;
    // Covers both ways of numbering: identity columns and columns whose default calls nextval, as
    // serial ones do.
    case prPostgreSQL:
        return VarAsInteger(ResultQuery(QStringLiteral(
            "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = current_schema()"
            " AND table_name = :T AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')"),
            pgFolded(table))) > 0;
    default: return false;
    }
}

// Returns 0 on engines other than SQL Server, which means "not available" rather than a number.
// IDENT_CURRENT gives the table's last identity from any session, which is why callers can demand
// a transaction.
qint64 SrvLastID(const QString &table, bool needsTransaction)
{
    if (ProviderID() != prSqlServer) return 0;
    const TConnection *connection = TConnection::Default();
    if (needsTransaction && !(connection && connection->InTransaction()))
        Funcoes::MyException(QStringLiteral("Desculpe, é necessário uma transação para a consulta do identificador "
                                            "seqüencial da tabela '%1'.").arg(table));
    static int slot = -1;
    RecursiveQuery(slot, table, slot < 1 ? QStringLiteral("SELECT IDENT_CURRENT(:TN)") : QString());
    return RecursiveQueryValues(slot).toLongLong();
}

// @@IDENTITY is the last identity of this session in whatever table, including one filled by a
// trigger; use the overload with a table when that matters.
qint64 SrvLastID()
{
    if (ProviderID() != prSqlServer) return 0;
    static int slot = -1;
    RecursiveQuery(slot, QVariant(), slot < 1 ? QStringLiteral("SELECT @@IDENTITY") : QString());
    return RecursiveQueryValues(slot).toLongLong();
}

// Only the first column of a list is looked up: "A;B" searches for A. When no index is found the
// result is empty, so it can be joined to the FROM clause without a test.
QString SrvWithIndex2(const QString &table, const QString &columns)
{
    if (ProviderID() != prSqlServer) return {};
    const QString column = columns.section(u';', 0, 0);
    const QVariant index = ResultQuery(QStringLiteral(
        "SELECT TOP 1 i.name FROM sys.indexes i"
        " JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"
        " JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id"
        " WHERE i.object_id = OBJECT_ID(:T) AND c.name = :C"), QVariantList{table, column});
    const QString name = Funcoes::VarAsString(index);
    return name.isEmpty() ? QString() : QStringLiteral("WITH (INDEX  = ") + name + u')';
}

// Takes a bare SELECT that has no row limit of its own. Negative counts are treated as 0.
QString SrvFirstRows(const QString &select, int rows)
{
    QString sql = select.trimmed();
    static const QRegularExpression head(QStringLiteral("^SELECT\\s+(DISTINCT\\s+)?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        Funcoes::MyExcept(QStringLiteral("Só um comando SELECT pode ser limitado às primeiras linhas."));
    const QString n = QString::number(qMax(rows, 0));
    if (isOurs(ProviderID())) {
        while (sql.endsWith(u';')) sql = sql.chopped(1).trimmed();
        return sql + QStringLiteral(" LIMIT ") + n;
    }
    // TOP must follow DISTINCT, which is why the match includes it: "SELECT DISTINCT Nome" with 5
    // rows becomes "SELECT DISTINCT TOP 5 Nome".
    return sql.left(m.capturedEnd()) + QStringLiteral("TOP ") + n + u' ' + sql.mid(m.capturedEnd());
}

// Tries base, then base.B (2 + 64 is the letter B) up to base.W at 23, then base.24 and on, until
// KeyExists finds none. The value is looked up, not reserved, and the field needs room for the
// suffix.
QString SrvExclusiveFieldValue(const QString &table, const QString &field, const QString &base)
{
    for (int counter = 1;; ++counter) {
        QString candidate = base;
        if (counter > 1)
            candidate += counter <= 23 ? QStringLiteral(".") + QChar(counter + 64) : u'.' + QString::number(counter);
        if (!KeyExists(table, field, candidate)) return candidate;
    }
}

// ---------------------------------------------------------------------------------------------
// Date-time arithmetic

TDateTime SrvEncodeDate(TDateTime date, TDateTime time)
{
    const QDate d = date.date();
    const QTime t = time.time();
    return TDateTime::encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime SrvPredDateTime(TDateTime value)
{
    // One millisecond back, then the milliseconds are dropped: 10:00:00.000 gives 09:59:59, and
    // midnight gives 23:59:59 of the day before. 10:00:00.500 stays in its second and gives
    // 10:00:00.
    const TDateTime before(value.value() - 1.0 / 86400000.0);
    const QDate d = before.date();
    const QTime t = before.time();
    return TDateTime::encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0);
}

} // namespace DataBase
