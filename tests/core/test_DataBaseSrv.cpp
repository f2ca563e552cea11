// The SQL dialect builders: the classic forms as text, ours through the engines.

#include "TestDatabase.h"
#include "core/db/DataBase.h"
#include "core/db/FuncoesServidor.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

using namespace DataBase;
using Funcoes::VarAsCurrency;
using Funcoes::VarAsDateTime;
using Funcoes::VarAsFloat;
using Funcoes::VarAsInteger;
using Funcoes::VarAsString;
using Funcoes::VarIsNull;

namespace {

// Midnight on a Saturday. Tests use it where the time part must be zero and where the weekday
// matters.
const TDateTime Jan31 = TDateTime::encode(2009, 1, 31);
// A time on the same day as Jan31, down to the millisecond, so that expected texts differ only in
// their time part.
TDateTime at(int h, int m, int s, int ms) { return TDateTime::encode(2009, 1, 31, h, m, s, ms); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Provider recognition

TEST(DataBaseProvider, RecognisesProviderNamesAndConnectionStrings)
{
    // Accepts a bare provider name or a whole connection string, in any letter case. MSDASQL is a
    // name without a dialect of its own here and falls to prOther.
    const struct { const char *text; int provider; } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=db", prSqlServer},
        {"provider=sqloledb;Data Source=srv", prSqlServer},
        {"Microsoft.Jet.OLEDB.4.0", prJet},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb", prJet},
        {"MSDASQL", prOther},
        {"Provider=SQLite;Data Source=/tmp/x.db", prSQLite},
        {"Provider=PostgreSQL;Data Source=127.0.0.1:5432;Initial Catalog=x", prPostgreSQL},
    };
    for (const auto &c : cases) EXPECT_EQ(ProviderID(QString::fromUtf8(c.text)), c.provider) << c.text;
}

TEST(DataBaseProvider, NoDefaultConnectionIsZeroAndOverrideNests)
{
    // ProviderID() without arguments depends on the default connection, so one left behind by
    // another test would change the answer. Stopping here points to that cause.
    ASSERT_EQ(TConnection::Default(), nullptr);
    EXPECT_EQ(ProviderID(), prNone);
    {
        // While it lives, the object overrides what ProviderID() returns, and its destructor puts
        // the former value back.
        ScopedProvider jet(prJet);
        EXPECT_EQ(ProviderID(), prJet);
        {
            ScopedProvider sql(prSqlServer);
            EXPECT_EQ(ProviderID(), prSqlServer);
        }
        // The end of the inner scope must bring back Jet, not the state without any override.
        EXPECT_EQ(ProviderID(), prJet);
    }
    EXPECT_EQ(ProviderID(), prNone);
}

// ---------------------------------------------------------------------------------------------
// Classic forms as text

struct TextCase {
    const char *name;
    // A function, not finished text, because the builders look at the provider in force when they
    // are called. Text built while the table is filled would not see the ScopedProvider set in the
    // loop.
    std::function<QString()> build;
    const char *jet;
    const char *sqlServer;
};

// Compares text only; no statement reaches a server. In dates, the last second of an hour is
// raised to .997 (10:59:59.000 becomes 10:59:59.997), while elsewhere milliseconds are just capped
// there: .999 becomes .997 and .250 stays. SQL Server's DATETIME keeps steps of about 3 ms, so
// .999 would round up into the next second. Midnight is written as a date alone, and a value
// without a day as a time alone.
TEST(DataBaseSrvText, JetAndSqlServerForms)
{
    // Zero and Null need care: SrvFloat(0) writes NULL, SrvCur writes 0 unless its second argument
    // asks for NULL, and a Null integer parameter becomes 0. SrvByteInByteSet compares with the
    // mask itself when all bits are wanted and with zero when any will do. "TruncatePercent" makes
    // sure that a %2 inside the expression survives and is not taken for a placeholder of
    // QString::arg. TOP goes after SELECT, or after DISTINCT when there is one.
    const std::vector<TextCase> cases = {
        {"QuotedStr", [] { return SrvQuotedStr(QStringLiteral("O'Brien")); }, "'O''Brien'", "'O''Brien'"},
        {"Bool", [] { return SrvBool(true) + SrvBool(false); }, "TRUEFALSE", "10"},
        {"Number", [] { return SrvNumber(1.5); }, "1.5", "1.5"},
        {"Float0", [] { return SrvFloat(0); }, "NULL", "NULL"},
        {"Float", [] { return SrvFloat(-0.25); }, "-0.25", "-0.25"},
        {"Cur0", [] { return SrvCur(Currency()); }, "0", "$0"},
        {"Cur0Null", [] { return SrvCur(Currency(), true); }, "NULL", "NULL"},
        {"Cur", [] { return SrvCur(Currency::fromString(QStringLiteral("1234.5678"))); }, "1234.5678", "$1234.5678"},
        {"DateMidnight", [] { return SrvFDateTime(Jan31); }, "CDATE('2009-01-31')", "CONVERT(DATETIME, '2009-01-31', 121)"},
        {"DateTime", [] { return SrvFDateTime(at(14, 5, 9, 250)); },
         "CDATE('2009-01-31 14:05:09.250')", "CONVERT(DATETIME, '2009-01-31 14:05:09.250', 121)"},
        {"LastSecondOfDay", [] { return SrvFDateTime(at(23, 59, 59, 500)); },
         "CDATE('2009-01-31 23:59:59.997')", "CONVERT(DATETIME, '2009-01-31 23:59:59.997', 121)"},
        {"LastSecondOfHour", [] { return SrvFDateTime(at(10, 59, 59, 0)); },
         "CDATE('2009-01-31 10:59:59.997')", "CONVERT(DATETIME, '2009-01-31 10:59:59.997', 121)"},
        {"MsCapped", [] { return SrvFDateTime(at(10, 30, 0, 999)); },
         "CDATE('2009-01-31 10:30:00.997')", "CONVERT(DATETIME, '2009-01-31 10:30:00.997', 121)"},
        {"TimeOnly", [] { return SrvFDateTime(TDateTime(0.5)); }, "CDATE('12:00:00.000')", "CONVERT(DATETIME, '12:00:00.000', 121)"},
        {"ParamText", [] { return SrvParamValueToStr(QStringLiteral("a'b"), TFieldType::String); }, "'a''b'", "'a''b'"},
        {"ParamNullInt", [] { return SrvParamValueToStr(Funcoes::VarNull(), TFieldType::Integer); }, "0", "0"},
        {"ParamFloat", [] { return SrvParamValueToStr(2.5, TFieldType::Float); }, "2.5", "2.5"},
        {"ParamIntText", [] { return SrvParamValueToStr(QStringLiteral("12"), TFieldType::Integer); }, "12", "12"},
        {"ParamBool", [] { return SrvParamValueToStr(Funcoes::VarNull(), TFieldType::Boolean); }, "FALSE", "0"},
        {"ParamDate", [] { return SrvParamValueToStr(QVariant::fromValue(Jan31), TFieldType::Date); },
         "CDATE('2009-01-31')", "CONVERT(DATETIME, '2009-01-31', 121)"},
        {"ParamBlob", [] { return SrvParamValueToStr(QStringLiteral("x"), TFieldType::Blob); }, "'x'", "'x'"},
        {"Conds", [] { return SrvNeverCond() + u'|' + SrvEverCond(); }, "0 = 1|0 = 0", "0 = 1|0 = 0"},
        {"IIf", [] { return SrvIIf(QStringLiteral("a > 0"), QStringLiteral("1"), QStringLiteral("2")); },
         "IIf(a > 0, 1, 2)", "CASE WHEN a > 0 THEN 1 ELSE 2 END "},
        {"IsNull", [] { return SrvIsNull(QStringLiteral("x"), QStringLiteral("0")); }, "IIf(x IS NULL, 0, x)", "ISNULL(x, 0)"},
        {"NullIf", [] { return SrvNullIf(QStringLiteral("x"), QStringLiteral("0")); }, "IIf(x = 0, NULL, x)", "NULLIF(x, 0)"},
        {"ForceDate", [] { return SrvForceDate(QStringLiteral("D")); }, "CDATE(INT(IIf(D IS NULL, 0, D)))",
         "CONVERT(DATETIME, CONVERT(VARCHAR, ISNULL(D, 0), 112), 112)"},
        {"Date", [] { return SrvDate(); }, "Date()", "CAST(FLOOR(CAST(GETDATE() AS FLOAT)) AS DATETIME)"},
        {"Now", [] { return SrvNow(); }, "Now()", "GETDATE()"},
        {"DatePart", [] { return SrvDatePart(QStringLiteral("year"), QStringLiteral("D")); }, "1", "DATEPART(year, D)"},
        {"CastInt", [] { return SrvCast(QStringLiteral("x"), Funcoes::varInteger); }, "CINT(x)", "CONVERT(INT,x, 121)"},
        {"CastByte", [] { return SrvCast(QStringLiteral("x"), Funcoes::varByte); }, "CINT(x)", "CONVERT(INT,x, 121)"},
        {"CastDouble", [] { return SrvCast(QStringLiteral("x"), Funcoes::varDouble); }, "CDBL(x)", "CONVERT(REAL,x, 121)"},
        {"CastCur", [] { return SrvCast(QStringLiteral("x"), Funcoes::varCurrency); }, "CCUR(x)", "CONVERT(MONEY,x, 121)"},
        {"CastBool", [] { return SrvCast(QStringLiteral("x"), Funcoes::varBoolean); }, "CBOOL(x)", "CONVERT(BIT,x, 121)"},
        {"CastStr", [] { return SrvCast(QStringLiteral("x"), Funcoes::varString, 10); }, "CSTR(x)", "CONVERT(CHAR(10),x, 121)"},
        {"CastVarchar", [] { return SrvCast(QStringLiteral("x"), Funcoes::varString); }, "CSTR(x)", "CONVERT(VARCHAR,x, 121)"},
        {"Truncate", [] { return SrvTruncate(QStringLiteral("x"), 2); }, "x", "ROUND(x, 2, 1)"},
        {"TruncatePercent", [] { return SrvTruncate(QStringLiteral("x %2"), 2); }, "x %2", "ROUND(x %2, 2, 1)"},
        {"Round", [] { return SrvRound(QStringLiteral("x"), -1); }, "x", "ROUND(x, -1)"},
        {"Ceil", [] { return SrvCeil(QStringLiteral("x")); }, "CEILING(x)", "CEILING(x)"},
        {"Statment", [] { return SrvStatment(QStringLiteral("%")); }, "MOD", "%"},
        {"BwOps", [] { return SrvBwAnd() + u'|' + SrvBwOr() + u'|' + SrvBwXor(); }, " AND | OR | XOR ", " & | | | ^ "},
        {"ByteAll", [] { return SrvByteInByteSet(3, QStringLiteral("Status"), true); },
         "((Status  AND  3) = 3)", "((Status  &  3) = 3)"},
        {"ByteAny", [] { return SrvByteInByteSet(4, QStringLiteral("Status"), false); },
         "((Status  AND  4) > 0)", "((Status  &  4) > 0)"},
        {"FirstRows", [] { return SrvFirstRows(QStringLiteral("select Nome FROM T ORDER BY Nome"), 3); },
         "select TOP 3 Nome FROM T ORDER BY Nome", "select TOP 3 Nome FROM T ORDER BY Nome"},
        {"FirstRowsDistinct", [] { return SrvFirstRows(QStringLiteral(" SELECT DISTINCT Nome FROM T;"), 1); },
         "SELECT DISTINCT TOP 1 Nome FROM T;", "SELECT DISTINCT TOP 1 Nome FROM T;"},
    };
    for (const auto &c : cases) {
        {
            // The block ends the Jet override before the next one begins, so each build sees
            // exactly one provider.
            ScopedProvider p(prJet);
            EXPECT_EQ(c.build(), QString::fromUtf8(c.jet)) << c.name << " (Jet)";
        }
        {
            ScopedProvider p(prSqlServer);
            EXPECT_EQ(c.build(), QString::fromUtf8(c.sqlServer)) << c.name << " (SQL Server)";
        }
    }
}

TEST(DataBaseSrvText, DateZeroIsTodayWithoutTime)
{
    ScopedProvider p(prSqlServer);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A zero TDateTime is written as the current date, and without a time part.
    EXPECT_EQ(SrvFDateTime(TDateTime()), QStringLiteral("CONVERT(DATETIME, '%1', 121)").arg(today));
}

TEST(DataBaseSrvText, Refusals)
{
    {
        // SrvCast knows a limited set of types for each provider; one outside it raises an
        // exception and does not return a doubtful expression. The Jet block below shows the same
        // with a date.
        ScopedProvider p(prSqlServer);
        try {
            SrvCast(QStringLiteral("x"), Funcoes::varInt64);
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo não suportado pela função SrvCast"));
        }
    }
    {
        ScopedProvider p(prJet);
        EXPECT_THROW(SrvCast(QStringLiteral("x"), Funcoes::varDate), Exception);
    }
    // With no provider or an unknown one there is no dialect to choose, so the date builder fails
    // an assertion. Any other exception type would pass this catch and fail the test.
    for (int provider : {int(prNone), int(prOther)}) {
        ScopedProvider p(provider);
        try {
            SrvFDateTime(Jan31);
            FAIL();
        } catch (const EAssertionFailed &e) {
            // Only the start of the message is compared; what follows it is left open.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Condição inválida."))) << e.message().toStdString();
        }
    }
    {
        // An integer parameter never carries text into the statement.
        ScopedProvider p(prSqlServer);
        // Integer parameters are written without quotes, as "ParamIntText" shows with 12, so the
        // value has to pass a conversion first.
        EXPECT_THROW(SrvParamValueToStr(QStringLiteral("1; DROP TABLE X"), TFieldType::Integer), EConvertError);
    }
}

TEST(DataBaseSrvText, WildCardsAndDateArithmetic)
{
    // The user's * and ? become the LIKE wildcards % and _; other characters pass through
    // unchanged.
    EXPECT_EQ(SrvWildCard(u'*'), QChar(u'%'));
    EXPECT_EQ(SrvWildCard(u'?'), QChar(u'_'));
    EXPECT_EQ(SrvWildCard(u'a'), QChar(u'a'));

    // Takes the day from the first argument and the time from the second: 08:00 and the year 2001
    // both disappear from the result.
    EXPECT_EQ(SrvEncodeDate(at(8, 0, 0, 0), TDateTime::encode(2001, 5, 5, 14, 5, 9, 250)), at(14, 5, 9, 250));
    // Gives the last whole second before the value. From 10:00:00.000 that is 09:59:59, but from
    // 10:00:00.500 it is 10:00:00, since dropping the milliseconds already goes back. From
    // midnight it crosses into the previous day.
    EXPECT_EQ(SrvPredDateTime(at(10, 0, 0, 0)), at(9, 59, 59, 0));
    EXPECT_EQ(SrvPredDateTime(at(10, 0, 0, 500)), at(10, 0, 0, 0));
    EXPECT_EQ(SrvPredDateTime(Jan31), TDateTime::encode(2009, 1, 30, 23, 59, 59));
}

TEST(DataBaseSrvText, LastIdNeedsTransactionOnSqlServer)
{
    // The override makes the builder act as on SQL Server although the connection below is SQLite.
    // That is enough here, because the refusal depends on the missing transaction.
    ScopedProvider p(prSqlServer);
    TConnection connection(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
    // The function consults the default connection. No transaction is begun on it, which is the
    // condition being tested.
    TConnection::SetDefault(&connection);
    try {
        SrvLastID(QStringLiteral("Contas"), true);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desculpe, é necessário uma transação para a consulta do identificador "
                                              "seqüencial da tabela 'Contas'."));
    }
    // The default must be cleared before the local connection goes out of scope, or it would point
    // to a destroyed object. The provider test above also requires that there is none.
    TConnection::SetDefault(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Our forms, evaluated by the engines

class DataBaseSrvDb : public DatabaseTest {
protected:
    // Prepares what the tests below share: the server functions first, then one table with a
    // column for each kind of value that the literal builders write.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // A failed assertion in the base SetUp, like a skip, ends only that function, so it has to
        // be checked before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        EnsureServerFunctions(conn());
        // TIMESTAMP(3) keeps milliseconds and NUMERIC(19,4) keeps four decimals, so a stored value
        // can equal its literal exactly. With coarser columns the equality tests below would fail.
        conn().Execute(QStringLiteral("CREATE TABLE Lançamentos (Código %1, Data TIMESTAMP(3), Valor NUMERIC(19,4), "
                                      "Ativo SMALLINT, Status INTEGER, Nome VARCHAR(40))")
                           .arg(identityKey()));
    }
    // Lets the engine work out a built expression and returns the value. The tests thus check what
    // the text means to the engine, not how it is spelled.
    QVariant eval(const QString &expression) { return QueryServer(expression); }
};

TEST_P(DataBaseSrvDb, LiteralsReadBackEqualAndMatchStoredValues)
{
    const TDateTime when = at(10, 59, 59, 999);   // exact: no .997 on our engines
    // Negative, with ten digits before the point and all four decimals in use, so that a lost
    // digit or sign would show.
    const Currency money = Currency::fromString(QStringLiteral("-9999999999.9999"));
    // The values go in as parameters, not as literals. The comparisons below then set the builders
    // against data that they did not write themselves.
    InsertQuery(QStringLiteral("Lançamentos"), QStringLiteral("Data;Valor;Ativo;Status;Nome"),
                QVariantList{QVariant::fromValue(when), QVariant::fromValue(money), 1, 6, QStringLiteral("O'Brien")});

    EXPECT_EQ(VarAsDateTime(eval(SrvFDateTime(when))), when);
    EXPECT_EQ(VarAsCurrency(eval(SrvCur(money))), money);
    // Booleans are the numbers 1 and 0 on these engines, matching the SMALLINT column Ativo.
    EXPECT_EQ(VarAsInteger(eval(SrvBool(true))), 1);
    EXPECT_EQ(VarAsString(eval(SrvQuotedStr(QStringLiteral("O'Brien")))), QStringLiteral("O'Brien"));
    EXPECT_DOUBLE_EQ(VarAsFloat(eval(SrvNumber(1.5))), 1.5);
    EXPECT_TRUE(VarIsNull(eval(SrvCur(Currency(), true))));

    // The literals compare equal to the stored values.
    const struct { QString condition; bool found; } cases[] = {
        {QStringLiteral("Data = ") + SrvFDateTime(when), true},
        {QStringLiteral("Data = ") + SrvFDateTime(at(10, 59, 59, 997)), false},
        {QStringLiteral("Data > ") + SrvFDateTime(Jan31), true},
        {QStringLiteral("Valor = ") + SrvCur(money), true},
        {QStringLiteral("Ativo = ") + SrvTrue(), true},
        {QStringLiteral("Ativo = ") + SrvFalse(), false},
        {QStringLiteral("Nome = ") + SrvQuotedStr(QStringLiteral("O'Brien")), true},
        {SrvByteInByteSet(4, QStringLiteral("Status"), false), true},
        {SrvByteInByteSet(6, QStringLiteral("Status"), true), true},
        {SrvByteInByteSet(3, QStringLiteral("Status"), true), false},
        {SrvByteInByteSet(1, QStringLiteral("Status"), false), false},
        {QStringLiteral("Data = ") + SrvParamValueToStr(QVariant::fromValue(when), TFieldType::DateTime), true},
        {QStringLiteral("Valor = ") + SrvParamValueToStr(QVariant::fromValue(money), TFieldType::Currency), true},
        {QStringLiteral("Ativo = ") + SrvParamValueToStr(true, TFieldType::Boolean), true},
        {SrvNeverCond(), false},
        {SrvEverCond(), true},
    };
    // The table has one row, so KeyExists tells whether the condition holds for it. Status is 6,
    // bits 4 and 2: against 4 the result is above zero, against 6 it equals the mask, against 3 it
    // is 2 and so not all bits are set, and against 1 it is 0. The literal with .997 must not
    // match the stored .999.
    for (const auto &c : cases)
        EXPECT_EQ(KeyExists(QStringLiteral("Lançamentos"), c.condition), c.found) << c.condition.toStdString();
}

TEST_P(DataBaseSrvDb, FunctionsEvaluateAsOnTheServer)
{
    // The afternoon time lets SrvForceDate show that it removes the time, and the varDate cast at
    // the end that it keeps it.
    const QString d = SrvFDateTime(at(14, 5, 9, 250));   // a Saturday
    EXPECT_EQ(VarAsInteger(eval(SrvIsNull(QStringLiteral("NULL"), QStringLiteral("5")))), 5);
    EXPECT_EQ(VarAsInteger(eval(SrvIsNull(QStringLiteral("3"), QStringLiteral("5")))), 3);
    EXPECT_EQ(VarAsString(eval(SrvIIf(QStringLiteral("1 = 1"), QStringLiteral("'a'"), QStringLiteral("'b'")))), QStringLiteral("a"));
    EXPECT_EQ(VarAsString(eval(SrvIIf(QStringLiteral("1 = 0"), QStringLiteral("'a'"), QStringLiteral("'b'")))), QStringLiteral("b"));
    EXPECT_TRUE(VarIsNull(eval(SrvNullIf(QStringLiteral("5"), QStringLiteral("5")))));
    EXPECT_EQ(VarAsInteger(eval(SrvNullIf(QStringLiteral("4"), QStringLiteral("5")))), 4);
    EXPECT_EQ(VarAsDateTime(eval(SrvForceDate(d))), Jan31);
    // A Null date counts as day zero and does not stay Null, in line with the ISNULL(D, 0) of the
    // SQL Server form.
    EXPECT_EQ(VarAsDateTime(eval(SrvForceDate(QStringLiteral("NULL")))), TDateTime());
    // Halves round away from zero on both sides: 2.345 gives 2.35 and -2.345 gives -2.35.
    // SrvTruncate cuts instead, so 2.349 gives 2.34.
    EXPECT_EQ(VarAsCurrency(eval(SrvRound(QStringLiteral("2.345"), 2))), Currency::fromString(QStringLiteral("2.35")));
    EXPECT_EQ(VarAsCurrency(eval(SrvRound(QStringLiteral("-2.345"), 2))), Currency::fromString(QStringLiteral("-2.35")));
    EXPECT_EQ(VarAsCurrency(eval(SrvTruncate(QStringLiteral("2.349"), 2))), Currency::fromString(QStringLiteral("2.34")));
    EXPECT_EQ(VarAsInteger(eval(SrvCeil(QStringLiteral("2.1")))), 3);
    EXPECT_EQ(VarAsInteger(eval(SrvDatePart(QStringLiteral("year"), d))), 2009);
    // Weekdays count from Sunday as 1, which makes Saturday 7.
    EXPECT_EQ(VarAsInteger(eval(SrvDatePart(QStringLiteral("weekday"), d))), 7);
    EXPECT_EQ(VarAsInteger(eval(QStringLiteral("7 ") + SrvStatment(QStringLiteral("%")) + QStringLiteral(" 4"))), 3);
    // The form with two operands builds a whole expression and works on both engines: 6 xor 4 is
    // 2. The bare operator is tested separately below.
    EXPECT_EQ(VarAsInteger(eval(SrvBwXor(QStringLiteral("6"), QStringLiteral("4")))), 2);
    EXPECT_EQ(VarAsInteger(eval(QStringLiteral("6") + SrvBwOr() + QStringLiteral("1"))), 7);
    EXPECT_EQ(VarAsDateTime(eval(SrvDate())), TDateTime::today());
    // Only the day is compared, and with "not before", since the clock moves on between the query
    // and the check.
    EXPECT_EQ(VarAsDateTime(eval(SrvNow())).datePart().value() >= TDateTime::today().value(), true);

    // a money amount over a factor: the quotient, the amount itself over 1, Null over 0 or Null
    const struct {
        const char *dinheiro, *divisor;
        double quociente;
    } divisoes[] = {{"12.5", "2.5", 5}, {"7.1", "1", 7.1}, {"-3.3333", "0.5", -6.6666}, {"1", "3", 1.0 / 3}};
    // The operands are cast so that the engine sees a NUMERIC amount over a floating point factor.
    // Getting 1 / 3 right to 1e-12 shows that the quotient is not cut to the four decimals of
    // money.
    for (const auto &d : divisoes) {
        const QString dinheiro = QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(QString::fromLatin1(d.dinheiro));
        const QString divisor = QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(QString::fromLatin1(d.divisor));
        EXPECT_NEAR(VarAsFloat(eval(SrvCast(SrvMoneyOver(dinheiro, divisor), Funcoes::varDouble))), d.quociente, 1e-12) << d.dinheiro << " / " << d.divisor;
    }
    // PostgreSQL raises an error on division by zero, so the expression itself has to turn a zero
    // divisor into Null.
    for (const char *divisor : {"CAST(0 AS DOUBLE PRECISION)", "CAST(NULL AS DOUBLE PRECISION)"})
        EXPECT_TRUE(VarIsNull(eval(SrvMoneyOver(QStringLiteral("CAST(4 AS NUMERIC(19,4))"), QString::fromLatin1(divisor))))) << divisor;

    // The cast cuts towards zero: 2.7 gives 2 and -2.7 gives -2. A plain PostgreSQL cast to
    // INTEGER would round to 3 and -3.
    EXPECT_EQ(VarAsInteger(eval(SrvCast(QStringLiteral("2.7"), Funcoes::varInteger))), 2);
    EXPECT_EQ(VarAsInteger(eval(SrvCast(QStringLiteral("-2.7"), Funcoes::varSmallint))), -2);
    EXPECT_EQ(VarAsCurrency(eval(SrvCast(QStringLiteral("'12.5'"), Funcoes::varCurrency))), Currency::fromString(QStringLiteral("12.5")));
    EXPECT_DOUBLE_EQ(VarAsFloat(eval(SrvCast(QStringLiteral("3"), Funcoes::varDouble))), 3.0);
    // Any number other than zero becomes 1, so 5 does not come through as 5.
    EXPECT_EQ(VarAsInteger(eval(SrvCast(QStringLiteral("5"), Funcoes::varBoolean))), 1);
    EXPECT_EQ(VarAsInteger(eval(SrvCast(QStringLiteral("0"), Funcoes::varBoolean))), 0);
    // With a size the result has a fixed length, counted in characters: "ação" has four and gets
    // two blanks. Counted in UTF-8 bytes it would already have six and get none. Longer text is
    // cut, and without a size nothing is padded.
    EXPECT_EQ(VarAsString(eval(SrvCast(QStringLiteral("'ação'"), Funcoes::varString, 6))), QStringLiteral("ação  "));
    EXPECT_EQ(VarAsString(eval(SrvCast(QStringLiteral("'abcdef'"), Funcoes::varString, 3))), QStringLiteral("abc"));
    EXPECT_EQ(VarAsString(eval(SrvCast(QStringLiteral("12"), Funcoes::varString))), QStringLiteral("12"));
    EXPECT_EQ(VarAsDateTime(eval(SrvCast(d, Funcoes::varDate))), at(14, 5, 9, 250));
}

TEST_P(DataBaseSrvDb, CatalogueBuilders)
{
    // A table with a text key and no numbering, as the counterpart to Lançamentos in the
    // SrvIsSequenced checks.
    conn().Execute(QStringLiteral("CREATE TABLE Caixas (Nome VARCHAR(20) PRIMARY KEY)"));
    EXPECT_TRUE(SrvObjectExists(QStringLiteral("Lançamentos")));
    EXPECT_TRUE(SrvObjectExists(QStringLiteral("CAIXAS")));
    EXPECT_FALSE(SrvObjectExists(QStringLiteral("Nada")));
    EXPECT_TRUE(SrvIsSequenced(QStringLiteral("Lançamentos")));
    EXPECT_FALSE(SrvIsSequenced(QStringLiteral("Caixas")));
    // The index hint is empty on these engines, so a caller can add it to a statement without
    // asking for the provider.
    EXPECT_EQ(SrvWithIndex2(QStringLiteral("Caixas"), QStringLiteral("Nome")), QString());

    // A value that is still free is returned unchanged, with no suffix.
    EXPECT_EQ(SrvExclusiveFieldValue(QStringLiteral("Caixas"), QStringLiteral("Nome"), QStringLiteral("CAIXA")),
              QStringLiteral("CAIXA"));
    QStringList names{QStringLiteral("CAIXA")};
    // Takes CAIXA.B to CAIXA.W, which with CAIXA itself makes 23 names in use.
    for (char c = 'B'; c <= 'W'; ++c) names << QStringLiteral("CAIXA.") + QChar(c);
    for (const QString &n : names) InsertQuery(QStringLiteral("Caixas"), QStringLiteral("Nome"), n);
    // Counting from A as 1, W is 23. With the suffixes up to W taken, the next one is the number
    // 24 and not the letter X.
    EXPECT_EQ(SrvExclusiveFieldValue(QStringLiteral("Caixas"), QStringLiteral("Nome"), QStringLiteral("CAIXA")),
              QStringLiteral("CAIXA.24"));

    // No table-wide "last identity" on our engines: the INSERT itself returns the key.
    EXPECT_EQ(SrvLastID(QStringLiteral("Lançamentos"), false), 0);
    EXPECT_EQ(SrvLastID(), 0);
    const qint64 first = InsertReturningID(QStringLiteral("INSERT INTO Lançamentos (Nome) VALUES (:Nome)"),
                                           QStringLiteral("A"), QStringLiteral("Código"));
    const qint64 second = InsertReturningID(QStringLiteral("INSERT INTO Lançamentos (Nome) VALUES (:Nome)"),
                                            QStringLiteral("B"), QStringLiteral("Código"));
    EXPECT_GT(first, 0);
    // Nothing else inserts between the two calls, so the keys must be neighbours. The lookup that
    // follows confirms that the returned key belongs to the second row.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(VarAsString(LookupQuery(QStringLiteral("Lançamentos"), QStringLiteral("Código"), second,
                                      QStringLiteral("Nome"))), QStringLiteral("B"));
}

TEST_P(DataBaseSrvDb, XorOperatorOnlyWhereTheEngineHasOne)
{
    // SQLite has no xor operator, so there is no text to return and the call raises an exception.
    // Code for both engines should pass the operands, as in SrvBwXor(a, b).
    if (isPostgres())
        EXPECT_EQ(VarAsInteger(eval(QStringLiteral("6") + SrvBwXor() + QStringLiteral("4"))), 2);
    else
        EXPECT_THROW(SrvBwXor(), Exception);
}

TEST_P(DataBaseSrvDb, FirstRowsLimitTheResult)
{
    // Inserted out of order, so the first rows are right only if the limit applies after the
    // sorting.
    for (const char *name : {"C", "A", "D", "B"})
        InsertQuery(QStringLiteral("Lançamentos"), QStringLiteral("Nome"), QString::fromUtf8(name));
    // The limit goes at the end of the statement on these engines. The closing semicolon has to be
    // removed first, or LIMIT would stand after the end of the statement.
    const QString sql = SrvFirstRows(QStringLiteral("SELECT DISTINCT Nome FROM Lançamentos ORDER BY Nome;"), 2);
    EXPECT_EQ(sql, QStringLiteral("SELECT DISTINCT Nome FROM Lançamentos ORDER BY Nome LIMIT 2"));
    EXPECT_EQ(DataSetToStr(sql, {}, QStringLiteral("|"), QStringLiteral(","), false), QStringLiteral("A|B"));
    EXPECT_EQ(VarAsString(ResultQuery(SrvFirstRows(QStringLiteral("SELECT Nome FROM Lançamentos ORDER BY Nome DESC"), 1))),
              QStringLiteral("D"));
    // Only a SELECT can be limited; another statement is refused and not returned unchanged.
    EXPECT_THROW(SrvFirstRows(QStringLiteral("DELETE FROM Lançamentos"), 1), Exception);
}

TEST_P(DataBaseSrvDb, NumberPrefixBoundsHoldTheSameRowsAsLike)
{
    struct Caso {
        // What the user typed and the two bounds expected from it. A null de marks input for which
        // no bounds can be given.
        const char *digitado, *de, *ate;
    };
    // The lower bound is the typed text and the upper one raises its last digit: 3333-4444 ends at
    // 3333-4445. A final 9 cannot be raised, so it is dropped and the digit before it goes up:
    // 3333-4449 gives 3333-445, and 3339-9999 gives 334, losing the dash too. With nothing but
    // nines the upper bound is empty. Empty input, a trailing dash, a space or a wildcard gives no
    // bounds.
    for (const Caso &c : std::initializer_list<Caso>{
             {"3333-4444", "3333-4444", "3333-4445"}, {"3333-4449", "3333-4449", "3333-445"},
             {"3339-9999", "3339-9999", "334"}, {"9999-9", "9999-9", ""}, {"2", "2", "3"},
             {"3333-", nullptr, nullptr}, {"3333 4444", nullptr, nullptr}, {"*3333", nullptr, nullptr},
             {"", nullptr, nullptr}}) {
        QString de, ate;
        EXPECT_EQ(SrvNumberPrefixBounds(QString::fromUtf8(c.digitado), de, ate), c.de != nullptr) << c.digitado;
        // The bounds have a meaning only when the function returned true, so they are not looked
        // at otherwise.
        if (!c.de) continue;
        EXPECT_EQ(de, QString::fromUtf8(c.de));
        EXPECT_EQ(ate, QString::fromUtf8(c.ate));
    }

    // Numbers around the bounds, with what may follow one: the range beside the LIKE drops none
    // of the rows the LIKE finds, in byte order and in the Portuguese collation.
    for (const char *nome : {"3333-4449", "3333-4449 / 8888-1111", "3333-44490", "3333-4450", "3333-445", "33334449",
                             "3333-444", "3333-4448-9", "3333-4449R22", "3334", "3333-9999", "2999", "9999-9999"})
        InsertQuery(QStringLiteral("Lançamentos"), QStringLiteral("Nome"), QString::fromUtf8(nome));
    // The empty entry compares with the column's own order. On PostgreSQL the range is also tried
    // under the ptbr collation, where punctuation may sort differently from its byte value.
    QStringList colacoes{QString()};
    if (isPostgres()) colacoes << QStringLiteral(" COLLATE ptbr");
    for (const QString &colacao : colacoes) {
        for (const char *digitado : {"3333-4449", "3333-444", "3333-9999", "9999-9999", "3"}) {
            // Names the prefix and the collation in a failure message, which the compared lists
            // alone would not reveal.
            SCOPED_TRACE(std::string(digitado) + colacao.toStdString());
            QString de, ate;
            ASSERT_TRUE(SrvNumberPrefixBounds(QString::fromUtf8(digitado), de, ate));
            const QString nome = QStringLiteral("Nome") + colacao;
            // The range includes its lower bound, because the typed number itself must be found.
            QString faixa = QStringLiteral("SELECT Nome FROM Lançamentos WHERE %1 >= %2").arg(nome, SrvQuotedStr(de));
            // The upper bound is excluded: for the prefix 3 it is 4, which already starts with
            // another digit. For 9999-9999 it is empty, and the range stays open at the top.
            if (!ate.isEmpty()) faixa += QStringLiteral(" AND %1 < %2").arg(nome, SrvQuotedStr(ate));
            const QString padrao = SrvQuotedStr(QString::fromUtf8(digitado) + QLatin1Char('%'));
            const QString like = QStringLiteral("SELECT Nome FROM Lançamentos WHERE Nome LIKE ") + padrao;
            // The range is only an addition to the LIKE, which still decides. Rows that the range
            // lets through in excess do no harm, but a row missing from the first list means that
            // a bound was too narrow. Both queries are sorted so that the lists can be compared as
            // text.
            EXPECT_EQ(DataSetToStr(faixa + QStringLiteral(" AND Nome LIKE ") + padrao + QStringLiteral(" ORDER BY Nome"), {},
                                   QStringLiteral("|"), QStringLiteral(","), false),
                      DataSetToStr(like + QStringLiteral(" ORDER BY Nome"), {}, QStringLiteral("|"), QStringLiteral(","), false));
        }
    }
}

INSTANTIATE_ENGINES(DataBaseSrvDb);
