// Fixed-width fields: writers and readers.

#include "Texto.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

using namespace FuncoesEDI;

// Checks fixed-width text fields in both directions: the DS_ functions write numbers, money, text
// and dates as fields, and the DR_ functions read such fields back into values. Number and text
// writers fill or cut to the asked width, while readers throw EConvertError for input they cannot
// convert. Several tests push a table of cases through one function, so a new rule usually needs
// just one more row.
TEST(FuncoesEDI, NumberFieldsAreZeroFilledAndCut)
{
    struct Case {
        QString field;
        const char *expected;
    };
    // The low digits survive a cut and a minus sign keeps the first position: -123456 in width 4
    // is the sign plus 456. Money is written as cents without a separator, so 12345.67 becomes
    // 1234567 and width 3 leaves 567. The 0.29 row guards the scaling, because 0.29 * 100 in
    // double falls just under 29 and would truncate to 28.
    const Case cases[] = {
        {DS_Int(3, 12345), "345"},
        {DS_Int(5, 7), "00007"},
        {DS_Int(5, -7), "-0007"},
        {DS_Int(4, -123456), "-456"},
        {DS_Int(0, 5), ""},
        {DS_IntLeft(3, 12.99), "012"},
        {DS_Curr(13, 1.13), "0000000000113"},
        {DS_Curr(13, 0.0), "0000000000000"},
        {DS_Curr(5, 0.29), "00029"},
        {DS_Curr(5, 10.999), "01099"},           // third decimal dropped, not rounded
        {DS_Curr(3, 12345.67), "567"},
        {DS_Curr(6, -1.5), "-00150"},
        {DS_Curr(8, Currency::fromString("12.3456")), "00001234"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.field, q(c.expected));
    // Too large a width is refused with an exception, whereas too large a value is silently cut.
    EXPECT_THROW(DS_Int(19, 1), Exception);
}

TEST(FuncoesEDI, TextFieldsAreUpperCasePlainAndFilled)
{
    struct Case {
        const char *s;
        int width;
        const char *expected;
    };
    // Cutting happens on the right here, unlike the number fields. The ordinal sign turns into a
    // blank, which is why two blanks stand between N and 5.
    const Case cases[] = {
        {"Conceição nº 5", 16, "CONCEICAO N  5  "},
        {"Conceição nº 5", 9, "CONCEICAO"},
        {"a\tb@c_d[e]", 10, "A BCDE    "},     // control -> blank; characters outside the set dropped
        {"R$ 10,00; 50%?", 14, "R$ 10,00; 50%?"},
        {"", 3, "   "},
        {"abc", 0, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(DS_Str(q(c.s), c.width), q(c.expected)) << c.s;
}

TEST(FuncoesEDI, DateFieldsInEachLayout)
{
    const TDateTime t = TDateTime::encode(2009, 1, 27, 15, 30, 12);
    struct Case {
        int layout;
        bool withTime;
        TDateTime value;
        const char *expected;
    };
    // Layout 0 is year-month-day, 1 is day-month-year and 2 is the same with a two-digit year; the
    // time adds six digits. An empty or negative date gives zeros over the full width.
    const Case cases[] = {
        {0, false, t, "20090127"},     {1, false, t, "27012009"},   {2, true, t, "270109153012"},
        {1, true, t, "27012009153012"}, {2, true, TDateTime(), "000000000000"},
        {0, false, TDateTime(-3), "00000000"},
    };
    for (const Case &c : cases) EXPECT_EQ(DS_DateTime(c.layout, c.withTime, c.value), q(c.expected)) << c.expected;
}

TEST(FuncoesEDI, DR_DateTimeReadsEachLayout)
{
    struct Case {
        const char *s;
        int layout;
        TDateTime expected;
    };
    const Case cases[] = {
        {"00000000", 0, TDateTime()},
        {"000000", 2, TDateTime()},
        {"20090127", 0, TDateTime::encode(2009, 1, 27)},
        {"27012009", 1, TDateTime::encode(2009, 1, 27)},
        {"27012009153012", 1, TDateTime::encode(2009, 1, 27, 15, 30, 12)},
        {"27012009000000", 1, TDateTime::encode(2009, 1, 27)},
        {"270108", 2, TDateTime::encode(2008, 1, 27)},
        {"270158", 2, TDateTime::encode(2058, 1, 27)},   // (2009 - 50) .. (2009 + 49)
        {"270159", 2, TDateTime::encode(1959, 1, 27)},
        {"27012009", 7, TDateTime()},                    // unknown layout: no date
    };
    for (const Case &c : cases) EXPECT_EQ(DR_DateTime(q(c.s), c.layout, 2009), c.expected) << c.s;
}

TEST(FuncoesEDI, DR_DateTimeNamesTheBadField)
{
    const struct {
        const char *s;
        int layout;
    } cases[] = {{"2009013A", 0}, {"31022009", 1}, {"2009", 0}, {"2701200925", 1},
                 {"27012009250000", 1}, {"", 1}, {" 1012009", 1}};
    // An empty field is an error, while a field of zeros reads as no date.
    for (const auto &c : cases) {
        try {
            DR_DateTime(q(c.s), c.layout, 2009);
            // ADD_FAILURE lets the loop go on, so one run reports each bad case.
            ADD_FAILURE() << "no exception for " << c.s;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Erro ao converter ") + q(c.s) + QStringLiteral(" para data."));
        }
    }
}

TEST(FuncoesEDI, NumberAndMoneyReaders)
{
    EXPECT_EQ(DR_Int(QStringLiteral("00123")), 123);
    EXPECT_EQ(DR_Int64(QStringLiteral("12345678901234")), Q_INT64_C(12345678901234));
    // The last two digits are the cents: 12345 reads as 123.45.
    EXPECT_EQ(DR_Curr(QStringLiteral("0000000012345")), Currency::fromString(QStringLiteral("123.45")));
    EXPECT_EQ(DR_Curr(QStringLiteral("-0000000000005")), Currency::fromString(QStringLiteral("-0.05")));
    try {
        DR_Int(QStringLiteral("12a"));
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), q("'12a' não é um valor inteiro válido."));
    }
    EXPECT_THROW(DR_Int(QStringLiteral("9999999999")), EConvertError);   // beyond 32 bits
    EXPECT_THROW(DR_Curr(QStringLiteral("999999999999999999")), EConvertError);
}

TEST(FuncoesEDI, ComDateTimeToStrWritesMilliseconds)
{
    EXPECT_EQ(ComDateTimeToStr(TDateTime::encode(2009, 1, 7, 5, 3, 2, 45)), QStringLiteral("2009/01/07 05:03:02:045"));
}
