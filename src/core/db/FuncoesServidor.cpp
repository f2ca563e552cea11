#include "core/db/FuncoesServidor.h"

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QCollator>
#include <QtCore/QStringDecoder>
#include <QtCore/QVarLengthArray>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The search fold: each letter of the first list becomes the letter at the same place of the
// second, every other character stays. One table for the C++ side and PostgreSQL's translate(),
// so a search in memory keeps exactly the rows the server's would.
#define GB_FOLD_FROM "ABCDEFGHIJKLMNOPQRSTUVWXYZÀÁÂÃÄÅàáâãäåÇçÈÉÊËèéêëÌÍÎÏìíîïÑñÒÓÔÕÖòóôõöÙÚÛÜùúûüÝýÿ"
#define GB_FOLD_TO "abcdefghijklmnopqrstuvwxyzaaaaaaaaaaaacceeeeeeeeiiiiiiiinnoooooooooouuuuuuuuyyy"

namespace {

// ---------------------------------------------------------------------------------------------
// SQLite side

QString textArg(sqlite3_value *v)
{
    const auto *p = static_cast<const char16_t *>(sqlite3_value_text16(v));
    return p ? QString::fromUtf16(p, sqlite3_value_bytes16(v) / 2) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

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

// A date-time argument: the stored text, or a number of days (TDateTime); false when neither.
bool dateArg(sqlite3_value *v, TDateTime *d)
{
    const int kind = sqlite3_value_numeric_type(v);
    if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
        *d = TDateTime(sqlite3_value_double(v));
        return true;
    }
    return SqlDateTimeFromText(textArg(v), d);
}

void fnDatePart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    TDateTime d;
    if (!dateArg(argv[1], &d)) return sqlite3_result_error(ctx, "DATEPART: data inválida", -1);
    const QString part = textArg(argv[0]).trimmed().toLower();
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
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 x = sqlite3_value_int64(argv[0]);
        if (digits >= 0) return sqlite3_result_int64(ctx, x);
        if (digits < -18) return sqlite3_result_int64(ctx, 0);
        sqlite3_int64 p = 1;
        for (int i = 0; i < -digits; ++i) p *= 10;
        const sqlite3_int64 a = x < 0 ? -x : x;
        const sqlite3_int64 r = truncate ? a / p * p : (a + p / 2) / p * p;
        return sqlite3_result_int64(ctx, x < 0 ? -r : r);
    }
    const double x = sqlite3_value_double(argv[0]);
    const double p = std::pow(10.0, std::abs(digits));
    double y = digits >= 0 ? x * p : x / p;
    y = std::strtod(QByteArray::number(y, 'g', 15).constData(), nullptr);
    y = truncate ? std::trunc(y) : (y < 0 ? -std::floor(-y + 0.5) : std::floor(y + 0.5));
    sqlite3_result_double(ctx, digits >= 0 ? y / p : y * p);
}

void fnCeiling(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    sqlite3_result_double(ctx, std::ceil(sqlite3_value_double(argv[0])));
}

void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    sqlite3_result_int(ctx, int(n));
}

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
    qsizetype pi = 0, si = 0, starP = -1, starS = -1;
    while (si < text.size()) {
        if (pi < pattern.size()) {
            QChar c = pattern[pi];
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
        if (starP < 0) return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < pattern.size() && pattern[pi] == u'%') ++pi;
    return pi == pattern.size();
}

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

void fnTextoDeBusca(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, TextoDeBusca(textArg(argv[0])));
}

// Portuguese alphabetical order (ICU's, as PostgreSQL's collation ptbr): one collator per
// connection, as a connection belongs to one thread.
// A sort compares each text many times: both are decoded into buffers kept by the thread, not
// into new strings.
int collatePtBr(void *collator, int len1, const void *p1, int len2, const void *p2)
{
    thread_local QVarLengthArray<char16_t, 256> a, b;
    const auto decode = [](QVarLengthArray<char16_t, 256> &into, int len, const void *p) {
        into.resize(len);   // UTF-16 never takes more units than UTF-8 takes bytes
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar *inicio = reinterpret_cast<QChar *>(into.data());
        QChar *fim = utf8.appendToBuffer(inicio, QByteArrayView(static_cast<const char *>(p), len));
        return QStringView(inicio, fim);
    };
    const QStringView va = decode(a, len1, p1);
    const QStringView vb = decode(b, len2, p2);
    return static_cast<QCollator *>(collator)->compare(va, vb);
}

// Registered for UTF-8, the encoding of our databases, so that it replaces the built-in one.
int collateNoCase(void *, int len1, const void *p1, int len2, const void *p2)
{
    const QString a = QString::fromUtf8(static_cast<const char *>(p1), len1);
    const QString b = QString::fromUtf8(static_cast<const char *>(p2), len2);
    return a.compare(b, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------------------------
// Account values: fn_Contas_ValorTotal, fn_Contas_ValorPrincipal, fn_Contas_Acrescimos and
// fn_Contas_Descontos. Their rules (see Contas in schema/documentos.schema) are written twice,
// here and in the PostgreSQL functions below, with the same exact arithmetic: percentages to
// four decimals as the server reads a real, each charge to the cent by one integer division.

// The arguments of fn_Contas_ValorTotal, in order; the other three take a subset.
enum ContaArg {
    caNatureza, caStatus, caHoje, caVencimento, caPagamento, caValor, caDescontos, caAcrescimos, caValorPago,
    caDiasParaMulta, caMulta, caJuros, caDiasParaDesconto, caDesconto, caDiasParaDesconto2, caDesconto2, caCount
};

struct ContaValores {
    Currency principal, acrescimos, descontos, total;
};

using Int128 = __int128;

// num / den (den > 0) to a whole number with the system's ties: halves up for positive
// amounts, to the even neighbour for negative ones (as MyRound).
Int128 roundDiv(Int128 num, Int128 den)
{
    Int128 q = num / den;
    const Int128 r = num % den;
    const Int128 twice = 2 * (r < 0 ? -r : r);
    if (twice > den || (twice == den && (num > 0 || q % 2 != 0))) q += num < 0 ? -1 : 1;
    return q;
}

// A percentage in ten-thousandths: kept between 0 and 99999.9999, read as the server turns a
// real into a decimal (15 significant digits), then rounded half away from zero.
qint64 percentual(double p)
{
    if (!(p > 0)) return 0;   // negative, zero or not a number
    p = std::min(p, 99999.9999);
    char text[32];
    std::snprintf(text, sizeof text, "%.14e", p);   // d.dddddddddddddde-XX: 15 digits
    Int128 digits = text[0] - '0';
    for (int i = 2; i < 16; ++i) digits = digits * 10 + (text[i] - '0');
    const int shift = 10 - std::atoi(text + 17);    // p = digits / 10^14 * 10^exponent
    if (shift > 30) return 0;
    Int128 scale = 1;
    for (int i = 0; i < shift; ++i) scale *= 10;
    return qint64(digits / scale + (2 * (digits % scale) >= scale ? 1 : 0));
}

Currency moneyArg(sqlite3_value *v)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return Currency::fromUnits(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Currency::fromDouble(sqlite3_value_double(v));
    default: return Currency::fromString(textArg(v));
    }
}

// The values of an account; a[i] is argument i, nullptr when the function does not take it.
// False (the error set) when a date cannot be read.
bool contaValores(sqlite3_context *ctx, sqlite3_value *const *a, ContaValores &r)
{
    const auto null = [&](int i) { return !a[i] || sqlite3_value_type(a[i]) == SQLITE_NULL; };
    const auto number = [&](int i) { return null(i) ? 0 : sqlite3_value_int64(a[i]); };
    const auto money = [&](int i) { return null(i) ? Currency() : moneyArg(a[i]); };
    const auto percent = [&](int i) { return Int128(null(i) ? 0 : percentual(sqlite3_value_double(a[i]))); };
    const auto days = [&](int i) { return std::max<qint64>(number(i), 0); };
    // (amount × percentage, both in ten-thousandths, × days) / divisor, to the cent
    const auto charge = [](Int128 product, Int128 divisor) {
        return Currency::fromRaw(qint64(roundDiv(product, divisor * 100000000) * 100));
    };

    r.principal = money(caValor);
    r.acrescimos = money(caAcrescimos);
    r.descontos = money(caDescontos);
    if (!null(caPagamento)) {
        r.total = null(caValorPago) ? r.principal + r.acrescimos - r.descontos : money(caValorPago);
        return true;
    }
    if (number(caNatureza) != 0 && (number(caStatus) & 1) == 0 && !null(caHoje) && !null(caVencimento)) {
        TDateTime hoje, vencimento;
        if (!dateArg(a[caHoje], &hoje) || !dateArg(a[caVencimento], &vencimento)) {
            sqlite3_result_error(ctx, "fn_Contas: data inválida", -1);
            return false;
        }
        const qint64 atraso = vencimento.date().daysTo(hoje.date());
        const Int128 valor = r.principal.raw();
        if (atraso > 0) {
            if (atraso > days(caDiasParaMulta)) r.acrescimos += charge(valor * percent(caMulta), 1);
            r.acrescimos += charge(valor * percent(caJuros) * atraso, 30);   // monthly rate, per day
        } else {
            Int128 taxa = 0;
            if (-atraso >= days(caDiasParaDesconto)) taxa = percent(caDesconto);
            if (-atraso >= days(caDiasParaDesconto2)) taxa = std::max(taxa, percent(caDesconto2));
            r.descontos += charge(valor * taxa, 1);
        }
    }
    r.total = r.principal + r.acrescimos - r.descontos;
    return true;
}

// Always a real: the reader types an expression column by its first value, and a whole
// number there would make the next rows whole numbers too.
void resultMoney(sqlite3_context *ctx, Currency c) { sqlite3_result_double(ctx, c.toDouble()); }

// Runs the rules with the function's arguments placed by `order` and returns one value.
void contaResult(sqlite3_context *ctx, int argc, sqlite3_value **argv, std::initializer_list<ContaArg> order,
                 Currency ContaValores::*value)
{
    sqlite3_value *a[caCount] = {};
    int i = 0;
    for (ContaArg k : order)
        if (i < argc) a[k] = argv[i++];
    ContaValores r;
    if (contaValores(ctx, a, r)) resultMoney(ctx, r.*value);
}

void fnContasValorTotal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    contaResult(ctx, argc, argv,
                {caNatureza, caStatus, caHoje, caVencimento, caPagamento, caValor, caDescontos, caAcrescimos,
                 caValorPago, caDiasParaMulta, caMulta, caJuros, caDiasParaDesconto, caDesconto,
                 caDiasParaDesconto2, caDesconto2},
                &ContaValores::total);
}

void fnContasValorPrincipal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    contaResult(ctx, argc, argv, {caNatureza, caStatus, caHoje, caVencimento, caPagamento, caValor, caDescontos},
                &ContaValores::principal);
}

void fnContasAcrescimos(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    contaResult(ctx, argc, argv,
                {caNatureza, caStatus, caHoje, caVencimento, caPagamento, caValor, caDescontos, caAcrescimos,
                 caDiasParaMulta, caMulta, caJuros},
                &ContaValores::acrescimos);
}

void fnContasDescontos(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    contaResult(ctx, argc, argv,
                {caNatureza, caStatus, caHoje, caVencimento, caPagamento, caValor, caDescontos, caAcrescimos,
                 caDiasParaDesconto, caDesconto, caDiasParaDesconto2, caDesconto2},
                &ContaValores::descontos);
}

// ---------------------------------------------------------------------------------------------
// The one list. `sqlite` null: native on SQLite (or a PostgreSQL helper of the entries after
// it); `postgres` null: native on PostgreSQL. PostgreSQL checks an SQL function's body when it
// is created: helpers come before their callers.

using SqliteFunction = void (*)(sqlite3_context *, int, sqlite3_value **);

struct ServerFunction {
    const char *name;
    int args;
    SqliteFunction sqlite;
    bool deterministic;
    const char *postgres;
};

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
    // Searches that ignore case and accents compare fn_TextoDeBusca of both sides.
    {"fn_textodebusca", 1, fnTextoDeBusca, true,
     "CREATE OR REPLACE FUNCTION fn_textodebusca(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
     "AS $$SELECT translate($1, '" GB_FOLD_FROM "', '" GB_FOLD_TO "')$$"},
    // The collation of alphabetical lists (SQLite: registered below with the functions).
    {"ptbr", 0, nullptr, true, "CREATE COLLATION IF NOT EXISTS ptbr (provider = icu, locale = 'pt-BR')"},

    // Account values: the rules of fnContas* above, in the same order and arithmetic.
    {"fn_contas_percentual", 1, nullptr, true,
     "CREATE OR REPLACE FUNCTION fn_contas_percentual(double precision) RETURNS numeric LANGUAGE sql IMMUTABLE "
     "AS $$SELECT round(CAST(LEAST(GREATEST(COALESCE($1, 0), 0), 99999.9999) AS numeric), 4)$$"},
    // n / d to the cent, exactly, with the system's ties (halves up, negative ones to even).
    {"fn_contas_centavos", 2, nullptr, true,
     "CREATE OR REPLACE FUNCTION fn_contas_centavos(n numeric, d numeric) RETURNS numeric "
     "LANGUAGE plpgsql IMMUTABLE STRICT AS $$\n"
     "DECLARE\n"
     "  a numeric := n * 100;\n"
     "  q numeric := div(a, d);\n"
     "  r numeric := abs(mod(a, d));\n"
     "BEGIN\n"
     "  IF 2 * r > d OR (2 * r = d AND (a > 0 OR mod(q, 2) <> 0)) THEN q := q + sign(a); END IF;\n"
     "  RETURN q * 0.01;\n"
     "END $$"},
    {"fn_contas_valores", 16, nullptr, true,
     "CREATE OR REPLACE FUNCTION fn_contas_valores(natureza integer, status integer, hoje timestamp, "
     "vencimento timestamp, pagamento timestamp, valor numeric, descontos numeric, acrescimos numeric, "
     "valorpago numeric, diasparamulta integer, percentualdemulta double precision, "
     "percentualdejuros double precision, diasparadesconto integer, percentualdedesconto double precision, "
     "diasparadesconto2 integer, percentualdedesconto2 double precision, OUT principal numeric, "
     "OUT acrescimo numeric, OUT desconto numeric, OUT total numeric) LANGUAGE plpgsql IMMUTABLE AS $$\n"
     "DECLARE\n"
     "  atraso integer;\n"
     "  taxa numeric := 0;\n"
     "BEGIN\n"
     "  principal := round(COALESCE(valor, 0), 4);\n"
     "  acrescimo := round(COALESCE(acrescimos, 0), 4);\n"
     "  desconto := round(COALESCE(descontos, 0), 4);\n"
     "  IF pagamento IS NOT NULL THEN\n"
     "    total := COALESCE(round(valorpago, 4), principal + acrescimo - desconto);\n"
     "    RETURN;\n"
     "  END IF;\n"
     "  IF COALESCE(natureza, 0) <> 0 AND COALESCE(status, 0) & 1 = 0 AND hoje IS NOT NULL AND vencimento IS NOT NULL THEN\n"
     "    atraso := CAST(hoje AS date) - CAST(vencimento AS date);\n"
     "    IF atraso > 0 THEN\n"
     "      IF atraso > GREATEST(COALESCE(diasparamulta, 0), 0) THEN\n"
     "        acrescimo := acrescimo + fn_contas_centavos(principal * fn_contas_percentual(percentualdemulta), 100);\n"
     "      END IF;\n"
     "      acrescimo := acrescimo + fn_contas_centavos(principal * fn_contas_percentual(percentualdejuros) * atraso, 3000);\n"
     "    ELSE\n"
     "      IF -atraso >= GREATEST(COALESCE(diasparadesconto, 0), 0) THEN\n"
     "        taxa := fn_contas_percentual(percentualdedesconto);\n"
     "      END IF;\n"
     "      IF -atraso >= GREATEST(COALESCE(diasparadesconto2, 0), 0) THEN\n"
     "        taxa := GREATEST(taxa, fn_contas_percentual(percentualdedesconto2));\n"
     "      END IF;\n"
     "      desconto := desconto + fn_contas_centavos(principal * taxa, 100);\n"
     "    END IF;\n"
     "  END IF;\n"
     "  total := principal + acrescimo - desconto;\n"
     "END $$"},
    {"fn_contas_valortotal", 16, fnContasValorTotal, true,
     "CREATE OR REPLACE FUNCTION fn_contas_valortotal(integer, integer, timestamp, timestamp, timestamp, numeric, "
     "numeric, numeric, numeric, integer, double precision, double precision, integer, double precision, integer, "
     "double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$SELECT CAST(total AS numeric(19,4)) "
     "FROM fn_contas_valores($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)$$"},
    {"fn_contas_valorprincipal", 7, fnContasValorPrincipal, true,
     "CREATE OR REPLACE FUNCTION fn_contas_valorprincipal(integer, integer, timestamp, timestamp, timestamp, "
     "numeric, numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$SELECT CAST(principal AS numeric(19,4)) "
     "FROM fn_contas_valores($1, $2, $3, $4, $5, $6, $7, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)$$"},
    {"fn_contas_acrescimos", 11, fnContasAcrescimos, true,
     "CREATE OR REPLACE FUNCTION fn_contas_acrescimos(integer, integer, timestamp, timestamp, timestamp, numeric, "
     "numeric, numeric, integer, double precision, double precision) RETURNS numeric LANGUAGE sql IMMUTABLE "
     "AS $$SELECT CAST(acrescimo AS numeric(19,4)) "
     "FROM fn_contas_valores($1, $2, $3, $4, $5, $6, $7, $8, NULL, $9, $10, $11, NULL, NULL, NULL, NULL)$$"},
    {"fn_contas_descontos", 12, fnContasDescontos, true,
     "CREATE OR REPLACE FUNCTION fn_contas_descontos(integer, integer, timestamp, timestamp, timestamp, numeric, "
     "numeric, numeric, integer, double precision, integer, double precision) RETURNS numeric LANGUAGE sql "
     "IMMUTABLE AS $$SELECT CAST(desconto AS numeric(19,4)) "
     "FROM fn_contas_valores($1, $2, $3, $4, $5, $6, $7, $8, NULL, NULL, NULL, NULL, $9, $10, $11, $12)$$"},
};

// The replication guards' switch (GuardasDaReplicacao): one flag per connection, set by
// fn_suspende_guardas(1) inside a transaction, read by every guard through
// fn_guardas_suspensas(), and cleared when any transaction of the connection ends.
struct GuardSwitch {
    int suspended = 0;
};

void fnGuardasSuspensas(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, static_cast<GuardSwitch *>(sqlite3_user_data(ctx))->suspended);
}

void fnSuspendeGuardas(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *flag = static_cast<GuardSwitch *>(sqlite3_user_data(ctx));
    flag->suspended = sqlite3_value_int(argv[0]) != 0 ? 1 : 0;
    sqlite3_result_int(ctx, flag->suspended);
}

int clearGuardSwitch(void *flag)
{
    static_cast<GuardSwitch *>(flag)->suspended = 0;
    return 0;   // a commit goes on
}

// A guard's refusal with a message built from the row (SQLite's RAISE takes only a constant
// text); it carries SQLITE_CONSTRAINT_TRIGGER, as RAISE(ABORT, ...) does, so the statement is
// undone whole and the access layer shows the message itself.
void fnRecusa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QByteArray message = textArg(argv[0]).toUtf8();
    sqlite3_result_error(ctx, message.constData(), int(message.size()));
    sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_TRIGGER);
}

// The range guards' numbering (GuardasDaReplicacao): SQLite numbers a new row past the highest
// key of its table, which after an import can be another database's. The guard's BEFORE
// trigger notes, per table, whether the engine is numbering the row (NEW key -1 there); when
// that number falls outside the range, the AFTER trigger moves the row to the range's next
// key and records the move here, for the access layer that read the first number back.
struct Numbering {
    QHash<QString, bool> automatic;                    // table (lower case) → engine-numbered row
    QHash<QString, QPair<qint64, qint64>> moved;        // table → (engine's number, range's)
};

QMutex &numberingLock()
{
    static QMutex lock;
    return lock;
}

QHash<sqlite3 *, Numbering *> &numberings()
{
    static QHash<sqlite3 *, Numbering *> map;
    return map;
}

Numbering *numberingOf(sqlite3_context *ctx) { return static_cast<Numbering *>(sqlite3_user_data(ctx)); }

void fnChaveAutomatica(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString table = textArg(argv[0]).toLower();
    Numbering *n = numberingOf(ctx);
    n->automatic.insert(table, sqlite3_value_int64(argv[1]) != 0);
    n->moved.remove(table);
    sqlite3_result_int(ctx, 0);
}

void fnTomaChaveAutomatica(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, numberingOf(ctx)->automatic.take(textArg(argv[0]).toLower()) ? 1 : 0);
}

void fnChaveRenumerada(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    numberingOf(ctx)->moved.insert(textArg(argv[0]).toLower(),
                                   {sqlite3_value_int64(argv[1]), sqlite3_value_int64(argv[2])});
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[2]));
}

// The key a row numbered by this statement has now: the range's when the guard moved it.
void fnChaveFinal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Numbering *n = numberingOf(ctx);
    const auto moved = n->moved.constFind(textArg(argv[0]).toLower());
    if (sqlite3_value_type(argv[1]) == SQLITE_INTEGER && moved != n->moved.constEnd()
        && moved->first == sqlite3_value_int64(argv[1]))
        sqlite3_result_int64(ctx, moved->second);
    else
        sqlite3_result_value(ctx, argv[1]);   // any other key, of any type, as it is
}

bool registerNumberingFunctions(sqlite3 *db)
{
    auto *n = new Numbering;
    {
        QMutexLocker locker(&numberingLock());
        numberings().insert(db, n);
    }
    auto forget = [](void *p) {
        QMutexLocker locker(&numberingLock());
        for (auto i = numberings().begin(); i != numberings().end(); ++i)
            if (i.value() == p) {
                numberings().erase(i);
                break;
            }
        delete static_cast<Numbering *>(p);
    };
    bool ok = sqlite3_create_function_v2(db, "fn_chave_automatica", 2, SQLITE_UTF8, n, fnChaveAutomatica, nullptr, nullptr,
                                         forget) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "fn_toma_chave_automatica", 1, SQLITE_UTF8, n, fnTomaChaveAutomatica, nullptr,
                                     nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "fn_chave_final", 2, SQLITE_UTF8, n, fnChaveFinal, nullptr, nullptr, nullptr)
          == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "fn_chave_renumerada", 3, SQLITE_UTF8, n, fnChaveRenumerada, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    return ok;
}

bool registerGuardFunctions(sqlite3 *db)
{
    auto *flag = new GuardSwitch;
    bool ok = sqlite3_create_function_v2(db, "fn_guardas_suspensas", 0, SQLITE_UTF8, flag, fnGuardasSuspensas, nullptr, nullptr,
                                         [](void *p) { delete static_cast<GuardSwitch *>(p); }) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "fn_suspende_guardas", 1, SQLITE_UTF8, flag, fnSuspendeGuardas, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "fn_recusa", 1, SQLITE_UTF8, nullptr, fnRecusa, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_commit_hook(db, clearGuardSwitch, flag);
    sqlite3_rollback_hook(db, [](void *p) { clearGuardSwitch(p); }, flag);
    return ok;
}

} // namespace

bool RegisterServerFunctions(sqlite3 *db)
{
    if (!db) return false;
    bool ok = true;
    for (const ServerFunction &f : kFunctions) {
        if (!f.sqlite) continue;
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        ok &= sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.sqlite, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ok &= registerGuardFunctions(db);
    ok &= registerNumberingFunctions(db);
    ok &= sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collateNoCase, nullptr) == SQLITE_OK;
    auto *collator = new QCollator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ok &= sqlite3_create_collation_v2(db, "PTBR", SQLITE_UTF8, collator, collatePtBr,
                                      [](void *c) { delete static_cast<QCollator *>(c); }) == SQLITE_OK;
    return ok;
}

qint64 RenumberedKey(sqlite3 *db, const QString &table, qint64 key)
{
    QMutexLocker locker(&numberingLock());
    const Numbering *n = numberings().value(db);
    if (!n) return key;
    const auto moved = n->moved.constFind(table.toLower());
    return moved != n->moved.constEnd() && moved->first == key ? moved->second : key;
}

QStringList ServerFunctionsDDL(TProvider provider)
{
    QStringList ddl;
    if (provider != prPostgreSQL) return ddl;
    for (const ServerFunction &f : kFunctions)
        if (f.postgres) ddl << QString::fromUtf8(f.postgres);
    return ddl;
}

QString TextoDeBusca(const QString &text)
{
    static const QString from = QString::fromUtf8(GB_FOLD_FROM);
    static const QString to = QString::fromUtf8(GB_FOLD_TO);
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < u'A' || u > 0xFF) continue;
        if (const qsizetype i = from.indexOf(c); i >= 0) c = to.at(i);
    }
    return out;
}

bool LikeMatch(const QString &pattern, const QString &text) { return likeMatch(pattern, text, QChar()); }

void EnsureServerFunctions(TConnection &connection)
{
    for (const QString &statement : ServerFunctionsDDL(connection.Provider())) connection.Execute(statement);
}

QString SqlDateTimeText(TDateTime value)
{
    return value.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

bool SqlDateTimeFromText(const QString &text, TDateTime *value)
{
    // The stored form, "2009-03-05 09:00:00.000" (every date-time SQLite keeps), read at once.
    if (text.size() == 23) {
        static constexpr char form[] = "9999-99-99 99:99:99.999";
        int fields[7] = {0, 0, 0, 0, 0, 0, 0};
        bool plain = true;
        for (int i = 0, f = 0; i < 23 && plain; ++i) {
            const char16_t c = text.at(i).unicode();
            if (form[i] == '9') {
                if (c < u'0' || c > u'9') plain = false;
                else fields[f] = fields[f] * 10 + (c - u'0');
            } else if (c != char16_t(form[i])) {
                plain = false;
            } else {
                ++f;
            }
        }
        if (plain) {
            if (!QDate::isValid(fields[0], fields[1], fields[2]) || !QTime::isValid(fields[3], fields[4], fields[5], fields[6]))
                return false;
            *value = TDateTime::encode(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
            return true;
        }
    }
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    const int msec = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    if (!date.isValid() || !QTime::isValid(hour, minute, second, msec)) return false;
    *value = TDateTime::encode(date.year(), date.month(), date.day(), hour, minute, second, msec);
    return true;
}
