// Dates: edit masks, period boundaries, business days with holidays, stamps, period titles,
// typed-date completion and two-digit years. The test main sets the Brazilian locale.

#include "TestDatabase.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Shortens the tables below: parts left out are zero, so dt(2009, 1, 7) is midnight at the start
// of that day.
TDateTime dt(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0, int ms = 0)
{
    return TDateTime::encode(y, m, d, hh, nn, ss, ms);
}

// Turns a value into text down to the millisecond. Comparing these texts ignores tiny differences
// in the underlying fraction of a day and makes a failure readable.
std::string show(TDateTime D) { return D.toQDateTime().toString(u"dd/MM/yyyy HH:mm:ss.zzz").toStdString(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Edit masks

TEST(FuncoesDatasMasks, BrazilianMasksAndWeekdayFormat)
{
    InitFuncoes();
    EXPECT_EQ(DateEditMask(), u"99/99/9999;1;_");
    EXPECT_EQ(TimeEditMask(), u"99:99;1;_");
    EXPECT_EQ(DateTimeEditMask(), u"99/99/9999 99:99;1;_");
    EXPECT_EQ(DateFormatWithWeekDay(), u"dd/MM/yyyy, ddd");
}

// A group with an odd number of letters gains one position, so a single d still leaves room for
// two digits. The last group keeps its length: "d.M.y" becomes "99/99/9", with d and M padded and
// y left alone.
TEST(FuncoesDatasMasks, OddGroupsArePaddedButNotTheLast)
{
    // sep splits the format and maskSep is what the mask gets between its groups, so a format with
    // points or hyphens still comes out with slashes.
    const struct { const char16_t *format; char16_t sep, maskSep; const char16_t *expected; } cases[] = {
        {u"d/M/yyyy", u'/', u'/', u"99/99/9999"},
        {u"dd/MM/yyyy", u'/', u'/', u"99/99/9999"},
        {u"d/M/yy", u'/', u'/', u"99/99/99"},
        {u"d.M.y", u'.', u'/', u"99/99/9"},
        {u"yyyy-MM-dd", u'-', u'/', u"9999/99/99"},
        {u"H:mm:ss", u':', u':', u"99:99:99"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildEditMask(QString::fromUtf16(c.format), c.sep, c.maskSep), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.format).toStdString();
}

// ---------------------------------------------------------------------------------------------
// Boundaries

TEST(FuncoesDatasBoundaries, DaysWeeksMonthsYears)
{
    // Seconds and milliseconds are both set, so a boundary function that forgets to clear one of
    // them is caught.
    const TDateTime afternoon = dt(2009, 1, 7, 13, 45, 27, 300);   // a Wednesday
    // Weeks run from Sunday to Saturday: Wednesday the 7th lies between the 4th and the 10th, and
    // a Sunday begins its own week. The flag of EndOfDay chooses between 23:59:59 and
    // 23:59:59.500; week, month and year ends carry the half second. An end may lie before its
    // input, as .900 on the last day goes back to .500.
    const struct { const char *what; TDateTime actual, expected; } cases[] = {
        {"BeginOfDay", BeginOfDay(afternoon), dt(2009, 1, 7)},
        {"EndOfDay", EndOfDay(false, afternoon), dt(2009, 1, 7, 23, 59, 59)},
        {"EndOfDay half", EndOfDay(true, afternoon), dt(2009, 1, 7, 23, 59, 59, 500)},
        {"BeginOfWeek", BeginOfWeek(afternoon), dt(2009, 1, 4)},
        {"BeginOfWeek Sunday", BeginOfWeek(dt(2009, 1, 4, 10)), dt(2009, 1, 4)},
        {"BeginOfWeek Saturday", BeginOfWeek(dt(2009, 1, 10)), dt(2009, 1, 4)},
        {"EndOfWeek", EndOfWeek(afternoon), dt(2009, 1, 10, 23, 59, 59, 500)},
        {"EndOfWeek Saturday", EndOfWeek(dt(2009, 1, 10, 8)), dt(2009, 1, 10, 23, 59, 59, 500)},
        {"EndOfWeek Sunday", EndOfWeek(dt(2009, 1, 4)), dt(2009, 1, 10, 23, 59, 59, 500)},
        {"BeginOfMonth", BeginOfMonth(afternoon), dt(2009, 1, 1)},
        {"EndOfMonth leap", EndOfMonth(dt(2008, 2, 10)), dt(2008, 2, 29, 23, 59, 59, 500)},
        {"EndOfMonth last day", EndOfMonth(dt(2009, 12, 31, 23, 59, 59, 900)), dt(2009, 12, 31, 23, 59, 59, 500)},
        {"BeginOfYear", BeginOfYear(afternoon), dt(2009, 1, 1)},
        {"EndOfYear", EndOfYear(afternoon), dt(2009, 12, 31, 23, 59, 59, 500)},
        {"CutSeconds", CutSeconds(afternoon), dt(2009, 1, 7, 13, 45)},
        // before 30/12/1899 the value is negative and the time still counts forward
        {"BeginOfMonth 1899", BeginOfMonth(dt(1899, 12, 15, 10)), dt(1899, 12, 1)},
        {"EndOfDay 1899", EndOfDay(true, dt(1899, 12, 29, 6)), dt(1899, 12, 29, 23, 59, 59, 500)},
        // 0 is today
        {"BeginOfDay today", BeginOfDay(), TDateTime::today()},
        {"EndOfDay today", EndOfDay(true), TDateTime::today() + 86399.5 / 86400},
    };
    for (const auto &c : cases) EXPECT_EQ(show(c.actual), show(c.expected)) << c.what;
}

// ---------------------------------------------------------------------------------------------
// Business days and period boundaries on the database

class FuncoesDatasDb : public DatabaseTest {
protected:
    // Prepares the database and connects DiaUtil to its holidays. The reader is installed after
    // the skip check, since a skipped test has no database to read from.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        SetHolidayReader(DataBase::Feriados);
    }
    // The holiday reader is process-wide, so it is removed while the connection still exists, and
    // tests outside this fixture do not query through it.
    void TearDown() override
    {
        SetHolidayReader({});
        DatabaseTest::TearDown();
    }
    // Not part of SetUp, because two tests depend on the table being absent at first. The date
    // itself is the primary key, so a day can be registered once.
    void createFeriados()
    {
        conn().Execute(QStringLiteral("CREATE TABLE Feriados (Código TIMESTAMP(3) PRIMARY KEY, "
                                      "Descrição VARCHAR(60), Funcional SMALLINT, Bancário SMALLINT)"));
    }
    // The values are listed in the order of the placeholders in the statement. The two flags are
    // independent: a day may be an official holiday, a banking holiday, both or neither.
    void addFeriado(TDateTime day, int funcional, int bancario)
    {
        conn().Execute(QStringLiteral("INSERT INTO Feriados (Código, Descrição, Funcional, Bancário) "
                                      "VALUES (:Código, :Descrição, :Funcional, :Bancário)"),
                       {QVariant::fromValue(day), QStringLiteral("feriado"), funcional, bancario});
    }
};

// Either flag closes a day, and a registered date with both at 0 remains a working day. Days are
// skipped one after another until an open one is found.
TEST_P(FuncoesDatasDb, NextBusinessDaySkipsWeekendsAndHolidays)
{
    createFeriados();
    addFeriado(dt(2009, 4, 10), 0, 1);   // Friday: banks closed only
    addFeriado(dt(2009, 4, 13), 1, 0);   // Monday: official holiday
    addFeriado(dt(2009, 4, 14), 0, 0);   // a registered date that is neither
    addFeriado(dt(2009, 4, 21), 1, 1);   // Tuesday

    // Traced from Friday the 10th: banks are closed, the 11th and 12th are a weekend, the 13th is
    // a holiday, and the 14th is registered with both flags at 0, so it is the answer. A day that
    // is already open is returned as it is.
    const struct { const char *what; TDateTime day, expected; } cases[] = {
        {"working day", dt(2009, 4, 9), dt(2009, 4, 9)},
        {"banking holiday on a Friday, holiday Monday", dt(2009, 4, 10), dt(2009, 4, 14)},
        {"Saturday", dt(2009, 4, 4), dt(2009, 4, 6)},
        {"Sunday before a holiday", dt(2009, 4, 12), dt(2009, 4, 14)},
        {"holiday on a Tuesday", dt(2009, 4, 21), dt(2009, 4, 22)},
        // holidays are whole dates: a time of day matches none
        {"holiday with a time", dt(2009, 4, 10, 8), dt(2009, 4, 10, 8)},
    };
    for (const auto &c : cases) EXPECT_EQ(show(DiaUtil(c.day)), show(c.expected)) << c.what;
}

// A null date given to DiaUtil is not a question but a request to refresh the holiday list; it
// returns null.
TEST_P(FuncoesDatasDb, RefreshCallRereadsOnlyAListInUse)
{
    // Before any question the refresh call reads nothing (the table does not even exist yet).
    EXPECT_TRUE(DiaUtil(TDateTime()).isNull());

    createFeriados();
    // The first real question loads the still empty list, so Wednesday the 15th is a working day.
    EXPECT_EQ(show(DiaUtil(dt(2009, 4, 15))), show(dt(2009, 4, 15)));
    // Written straight to the table, so the list in memory does not know about it and the next
    // answer is unchanged.
    addFeriado(dt(2009, 4, 15), 1, 0);
    EXPECT_EQ(show(DiaUtil(dt(2009, 4, 15))), show(dt(2009, 4, 15))) << "the list is kept for the run";
    EXPECT_TRUE(DiaUtil(TDateTime()).isNull());
    // After the refresh the 15th is seen as a holiday and the answer moves on to Thursday the
    // 16th.
    EXPECT_EQ(show(DiaUtil(dt(2009, 4, 15))), show(dt(2009, 4, 16)));
}

TEST_P(FuncoesDatasDb, HolidayQueryErrorsReachTheCallerAndAreNotRemembered)
{
    // The table does not exist yet, so the query fails and the error passes through DiaUtil
    // unchanged.
    EXPECT_THROW(DiaUtil(dt(2009, 4, 10)), EDatabaseError);
    createFeriados();
    addFeriado(dt(2009, 4, 10), 0, 1);
    // Had the failure been kept as an empty list, Friday the 10th would come back as a working
    // day. The list is read again instead, and the banking holiday and the weekend lead to Monday
    // the 13th.
    EXPECT_EQ(show(DiaUtil(dt(2009, 4, 10))), show(dt(2009, 4, 13)));
}

// A period ends at 23:59:59.500: a row stamped in the last second of the month is inside, one
// at midnight of the next day is not, on both engines.
TEST_P(FuncoesDatasDb, PeriodEndHoldsTheLastSecondOfTheDay)
{
    // TIMESTAMP(3) keeps milliseconds, which the stamps ending in .499 and .999 need to stay on
    // their own side of the boundary.
    conn().Execute(QStringLiteral("CREATE TABLE Vendas (Código INTEGER PRIMARY KEY, Data TIMESTAMP(3))"));
    // Codes 1 to 5 follow this order. The first three are inside January, the first of them
    // exactly on its start; the fourth is midnight after the end and the fifth one millisecond
    // before the start.
    const TDateTime stamps[] = {dt(2009, 1, 1), dt(2009, 1, 31, 23, 59, 59), dt(2009, 1, 31, 23, 59, 59, 499),
                                dt(2009, 2, 1), dt(2008, 12, 31, 23, 59, 59, 999)};
    int code = 0;
    for (TDateTime stamp : stamps)
        conn().Execute(QStringLiteral("INSERT INTO Vendas (Código, Data) VALUES (:Código, :Data)"),
                       {++code, QVariant::fromValue(stamp)});
    // A moment in the middle of the month, from which both bounds are derived: 01/01 at 00:00 and
    // 31/01 at 23:59:59.500. BETWEEN includes both ends, so the row stamped exactly at the start
    // counts.
    const TDateTime day = dt(2009, 1, 20, 15, 30);
    const TSqlRows rows =
        conn().Select(QStringLiteral("SELECT Código FROM Vendas WHERE Data BETWEEN :Início AND :Fim ORDER BY Código"),
                      {QVariant::fromValue(BeginOfMonth(day)), QVariant::fromValue(EndOfMonth(day))});
    QList<int> codes;
    for (const auto &row : rows.rows) codes << row.at(0).toInt();
    // The outer parentheses are needed because the macro would otherwise take the commas in the
    // braces as separators of its own arguments.
    EXPECT_EQ(codes, (QList<int>{1, 2, 3}));
}

// Parameterised tests do not run until their fixture is instantiated, so this line is what makes
// the TEST_P cases above run.
INSTANTIATE_ENGINES(FuncoesDatasDb);

// ---------------------------------------------------------------------------------------------
// Stamps

TEST(FuncoesDatasStamps, MyFormatDateTime)
{
    // The parts present decide the form: a null value gives an empty text, midnight drops the
    // time, and a time without a day drops the date. Seconds are cut and not rounded, so 14:05:59
    // is shown as 14:05.
    const struct { TDateTime value; const char16_t *expected; } cases[] = {
        {TDateTime(), u""},
        {dt(2009, 1, 5), u"05/01/2009"},
        {dt(2009, 1, 5, 14, 5, 59), u"05/01/2009 14:05"},
        {TDateTime::fromTime(QTime(14, 5)), u"14:05"},
    };
    for (const auto &c : cases) EXPECT_EQ(MyFormatDateTime(c.value), QString::fromUtf16(c.expected)) << show(c.value);
}

TEST(FuncoesDatasStamps, DataAbreviadissima)
{
    const TDateTime reference = dt(2009, 3, 15);
    // On the reference day the time alone is enough, except at midnight, where the date is shown
    // instead. The year appears once the distance passes 360 days, in either direction: 11/03/2010
    // is 361 days ahead.
    const struct { TDateTime value; const char16_t *expected; } cases[] = {
        {dt(2009, 3, 15, 14, 5), u"14:05"},
        {dt(2009, 3, 15), u"15/mar"},
        {dt(2009, 3, 14, 14, 5), u"14/mar 14:05"},
        {dt(2008, 3, 20), u"20/mar"},          // 360 days back: still without the year
        {dt(2008, 3, 19), u"19/mar/2008"},     // 361 days back
        {dt(2010, 3, 11, 9, 30), u"11/mar/2010 09:30"},
        {TDateTime(), u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataAbreviadissima(c.value, reference), QString::fromUtf16(c.expected)) << show(c.value);
    // 14/24 and 5/1440 of a day add 14 hours and 5 minutes to today's midnight.
    EXPECT_EQ(DataAbreviadissima(TDateTime::today() + 14.0 / 24 + 5.0 / 1440), u"14:05") << "reference 0 is today";
}

TEST(FuncoesDatasStamps, MyDecodeDate2)
{
    const TDateTime when = dt(2009, 3, 15, 10, 0);
    // The second line appears when there is a label and at least one whole minute has passed: 30
    // seconds give none, 60 seconds give "1 minuto", and an empty label suppresses it. The third
    // argument does not show up in any of the expected texts.
    const struct { QString label; TDateTime reference; const char16_t *expected; } cases[] = {
        {u"há "_qs, dt(2009, 3, 16, 11, 30), u"Pedido 15/mar às 10:00\nhá 1 dia e 1 hora e 30 minutos"},
        {u"há "_qs, dt(2009, 3, 15, 10, 0, 30), u"Pedido 15/mar às 10:00"},
        {u"há "_qs, dt(2009, 3, 15, 10, 1), u"Pedido 15/mar às 10:00\nhá 1 minuto"},
        {QString(), dt(2009, 3, 16, 11, 30), u"Pedido 15/mar às 10:00"},
        {u"há "_qs, dt(2010, 3, 10, 10, 0), u"Pedido 15/mar/2009 às 10:00\nhá 360 dias"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MyDecodeDate2(u"Pedido "_qs, c.label, u"não usado"_qs, when, c.reference), QString::fromUtf16(c.expected))
            << show(c.reference);
    // The date part depends on the day of the run, so just the ending is compared.
    EXPECT_TRUE(MyDecodeDate2({}, u"há "_qs, {}, TDateTime::now() - 2.0 / 24, {}).endsWith(u"há 2 horas"))
        << "reference 0 is now";
}

TEST(FuncoesDatasStamps, DateDiffDes)
{
    // The star in a label marks where the plural begins: "dia*s" gives "1 dia" but "2 dias". Parts
    // that are zero are left out, the rest are joined with "e", and less than a minute gives an
    // empty text. The last row subtracts two stamps, whose difference may fall a hair short of a
    // minute as a floating-point number and must still count as one.
    const struct { double days; const char16_t *expected; } cases[] = {
        {1.5, u"1 dia e 12 horas"},
        {2 + 1.0 / 24 + 1.0 / 1440, u"2 dias e 1 hora e 1 minuto"},
        {3.0 / 24, u"3 horas"},
        {1 + 5.0 / 1440, u"1 dia e 5 minutos"},
        {1000, u"1.000 dias"},
        {30.0 / 86400, u""},
        {dt(2009, 3, 15, 10, 1) - dt(2009, 3, 15, 10, 0), u"1 minuto"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateDiffDes(u"dia*s"_qs, u"hora*s"_qs, u"minuto*s"_qs, c.days), QString::fromUtf16(c.expected)) << c.days;
}

// ---------------------------------------------------------------------------------------------
// Period titles

TEST(FuncoesDatasTitles, AmaciaPeriodo)
{
    // Mode 0 titles dates and mode 1 adds times. Whole months and years are named as such, and
    // parts shared by both ends are written once: the 5th to the 20th of January becomes "de 5 a
    // 20/jan/2009", with month and year at the end. A null end, or one equal to the start, gives a
    // single date. Seconds are shown when the flag is set and they are not zero, so 08:00 stays
    // short beside 18:00:30.
    const struct { quint8 mode; bool seconds; TDateTime start, end; const char16_t *expected; } cases[] = {
        {0, true, dt(2009, 1, 1), dt(2009, 1, 31), u"em jan/2009"},
        {0, true, dt(2009, 1, 5), dt(2009, 1, 20), u"de 5 a 20/jan/2009"},
        {0, true, dt(2009, 1, 5), dt(2009, 2, 20), u"de 05/jan a 20/fev/2009"},
        {0, true, dt(2009, 1, 5), dt(2009, 2, 3), u"de 05/jan a 03/fev/2009"},
        {0, true, dt(2008, 12, 5), dt(2009, 1, 10), u"de 05/dez/2008 a 10/jan/2009"},
        {0, true, dt(2009, 1, 1), dt(2009, 12, 31), u"em 2009"},
        {0, true, dt(2008, 1, 1), dt(2009, 12, 31), u"de 2008 a 2009"},
        {0, true, dt(2009, 1, 1), dt(2009, 2, 28), u"de jan/2009 a fev/2009"},
        {0, true, dt(2008, 11, 1), dt(2009, 2, 28), u"de nov/2008 a fev/2009"},
        {0, true, dt(2009, 1, 5), dt(2009, 1, 5), u"em 05/jan/2009"},
        {0, true, dt(2009, 1, 5), TDateTime(), u"em 05/jan/2009"},
        // dates only: the times given are dropped
        {0, true, dt(2009, 1, 5, 10), dt(2009, 1, 20, 8), u"de 5 a 20/jan/2009"},
        {0, true, BeginOfMonth(dt(2009, 1, 5)), EndOfMonth(dt(2009, 1, 5)), u"em jan/2009"},

        {1, true, dt(2009, 1, 5, 8), dt(2009, 1, 5, 12, 30), u"em 05/jan/2009 de 08:00 às 12:30"},
        {1, true, dt(2009, 1, 5, 8), TDateTime(), u"em 05/jan/2009 às 08:00"},
        {1, true, dt(2009, 1, 5, 8), dt(2009, 1, 5, 8), u"em 05/jan/2009 às 08:00"},
        {1, true, dt(2009, 1, 5, 8), dt(2009, 1, 20, 18, 0, 30), u"de 05/jan às 08:00 a 20/jan/2009 às 18:00:30"},
        {1, false, dt(2009, 1, 5, 8), dt(2009, 1, 20, 18, 0, 30), u"de 05/jan às 08:00 a 20/jan/2009 às 18:00"},
        {1, true, dt(2008, 12, 30, 22), dt(2009, 1, 2, 6), u"de 30/dez/2008 às 22:00 a 02/jan/2009 às 06:00"},
        {1, true, dt(2009, 1, 1), dt(2009, 1, 31, 18), u"de 01/jan às 00:00 a 31/jan/2009 às 18:00"},
        // whole days given with times are titled as dates, whichever end-of-day form they carry
        {1, true, dt(2009, 1, 1), dt(2009, 1, 31, 23, 59, 59), u"em jan/2009"},
        {1, true, dt(2009, 1, 1), dt(2009, 1, 31, 23, 59, 59, 500), u"em jan/2009"},
        {1, true, dt(2009, 1, 1), dt(2009, 1, 31, 23, 59, 59, 999), u"em jan/2009"},
        {1, true, dt(2009, 1, 1), dt(2009, 12, 31, 23, 59, 59, 999), u"em 2009"},
        {1, true, dt(2009, 1, 5), dt(2009, 1, 5, 23, 59, 59), u"em 05/jan/2009"},
    };
    // The mode is converted to int because a quint8 would be printed as a character.
    for (const auto &c : cases)
        EXPECT_EQ(AmaciaPeriodo(c.mode, c.seconds, c.start, c.end), QString::fromUtf16(c.expected))
            << int(c.mode) << " " << show(c.start) << " - " << show(c.end);
}

TEST(FuncoesDatasTitles, ShortMonthNamesWithoutPoint)
{
    // The names are separated by line feeds, with none after the last.
    EXPECT_EQ(StrShortMonthList(), u"jan\nfev\nmar\nabr\nmai\njun\njul\nago\nset\nout\nnov\ndez");
}

// ---------------------------------------------------------------------------------------------
// Typed dates and two-digit years

TEST(FuncoesDatasTyped, CompleteADataFillsFromToday)
{
    // The expected texts are built from the day of the run, as the missing parts come from today.
    // Month and day are plain numbers without a leading zero, just as the function fills them in.
    const QDate today = QDate::currentDate();
    const QString m = QString::number(today.month()), y = QString::number(today.year());
    const QString d = QString::number(today.day());
    const QString mask = u"99/99/9999;1;_"_qs;
    // Missing parts are filled in: "5" gets today's month and year, "/4" today's day and year.
    // Underscores left by the mask count as blank, while "0" or a wholly blank mask gives an empty
    // text. Text that does not fit the pattern, such as "123", "5 4" or four parts, comes back
    // unchanged, and a two-digit year is kept as typed.
    const struct { QString text, mask, expected; } cases[] = {
        {u"5"_qs, mask, u"5/"_qs + m + u'/' + y},
        {u"12"_qs, mask, u"12/"_qs + m + u'/' + y},
        {u"5/4"_qs, mask, u"5/4/"_qs + y},
        {u"05/04/__"_qs, mask, u"05/04/"_qs + y},   // a mask edit's text
        {u"/4"_qs, mask, d + u"/4/"_qs + y},
        {u"5/4/08"_qs, u"99/99/99;1;_"_qs, u"5/4/08"_qs},
        {u"5/4/08"_qs, u"00/00/00"_qs, u"5/4/08"_qs},
        {u"123"_qs, mask, u"123"_qs},
        {u"0"_qs, mask, QString()},
        {u"__/__/____"_qs, mask, QString()},
        {u"5 4"_qs, mask, u"5 4"_qs},
        {u"5/4"_qs, u"!99/99/0000"_qs, u"5/4"_qs},
        {u"5/4/2009/1"_qs, mask, u"5/4/2009/1"_qs},
    };
    for (const auto &c : cases) EXPECT_EQ(CompleteAData(c.text, c.mask), c.expected) << c.text.toStdString();
}

// The window is a global that says how many years back the hundred-year range starts.
TEST(FuncoesDatasTyped, TwoDigitYearsFollowTheCenturyWindow)
{
    // The rows below are worked out for a window of 50, so with another value the test stops here
    // instead of reporting misleading failures.
    ASSERT_EQ(TwoDigitYearCenturyWindow, 50);
    // With 2009 as the current year the range is 1959 to 2058, so 58 gives 2058 and 59 gives 1959.
    // In 2051 it runs from 2001 to 2100, which sends 0 to 2100 and not to 2000.
    const struct { int year, current, expected; } cases[] = {
        {8, 2009, 2008}, {58, 2009, 2058}, {59, 2009, 1959}, {99, 2009, 1999}, {0, 2009, 2000},
        {74, 2025, 2074}, {75, 2025, 1975}, {0, 2051, 2100},
    };
    for (const auto &c : cases) EXPECT_EQ(ExpandTwoDigitYear(c.year, c.current), c.expected) << c.year << "/" << c.current;

    // At 0 the window is switched off: 99 becomes 2099, where the window of 50 gave 1999.
    TwoDigitYearCenturyWindow = 0;   // the current century
    EXPECT_EQ(ExpandTwoDigitYear(99, 2009), 2099);
    // Put back for the tests that follow, since two-digit years are read through the same global.
    TwoDigitYearCenturyWindow = 50;
}

TEST(FuncoesDatasTyped, MyStrToDateReadsTypedDates)
{
    // The century of a typed 08 depends on the year of the run, so the expectation goes through
    // the same expansion instead of a fixed year.
    const int year08 = ExpandTwoDigitYear(8, QDate::currentDate().year());
    // The day comes first, so 5/4 is the 5th of April. Leading zeros, the time and its seconds are
    // optional, and 29/02 is accepted in a leap year.
    const struct { const char16_t *text; TDateTime expected; } cases[] = {
        {u"5/4/2008", dt(2008, 4, 5)},
        {u"05/04/2008 13:45", dt(2008, 4, 5, 13, 45)},
        {u"5/4/2008 13:45:10", dt(2008, 4, 5, 13, 45, 10)},
        {u"5/4/08", dt(year08, 4, 5)},
        {u"29/02/2008", dt(2008, 2, 29)},
    };
    for (const auto &c : cases) EXPECT_EQ(show(MyStrToDate(QString::fromUtf16(c.text))), show(c.expected));

    // What a date edit with a two-digit year mask gives, completed and read.
    const QString typed = CompleteAData(u"5/4/08"_qs, u"99/99/99;1;_"_qs);
    // CompleteAData leaves "5/4/08" as it is under a two-digit mask, so the century is decided
    // here, when the text is read.
    EXPECT_EQ(show(MyStrToDate(typed)), show(dt(year08, 4, 5)));

    // MyStrToDate does not complete a date: "5/4" is refused here, although CompleteAData would
    // have added the year. Days and hours that do not exist, empty text and an unfilled mask are
    // refused as well.
    for (const char16_t *bad : {u"31/02/2009", u"5/4", u"abc", u"", u"5/4/2008 25:00", u"__/__/____"}) {
        try {
            MyStrToDate(QString::fromUtf16(bad));
            // Reached when no exception was thrown, so a text accepted by mistake fails the test
            // and is named.
            ADD_FAILURE() << "accepted " << QString::fromUtf16(bad).toStdString();
        } catch (const EConvertError &e) {
            // The message quotes the text exactly as it was given, even when it is empty.
            EXPECT_EQ(e.message(), u"'"_qs + QString::fromUtf16(bad) + u"' não é uma data válida."_qs);
        }
    }
}
