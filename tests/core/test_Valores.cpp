// The value types: money, date-times and single-byte code pages.

#include "core/values/Codec.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

TEST(CurrencyValue, ParsesTextExactly)
{
    // raw is the amount in ten-thousandths, so 1234.5678 is stored as 12345678.
    struct Case {
        const char *text;
        std::int64_t raw;
        bool ok;
    };
    // When both separators appear, the last one marks the decimals, so 1.234,56 and 1,234.56 are
    // the same amount. A separator that repeats is for thousands. A fifth decimal of 5 rounds up:
    // 0.00005 becomes 1 raw unit, unlike the products below, where ties go to even.
    const Case cases[] = {
        {"1234.5678", 12345678, true}, {"-0,5", -5000, true},     {"1.234,56", 12345600, true},
        {"1,234.56", 12345600, true},  {" 7 ", 70000, true},      {"0.00005", 1, true},
        {"0.00004", 0, true},          {"1.000.000", 10000000000, true},
        {"", 0, false},                {"abc", 0, false},         {"1,2,3.4.5", 0, false},
        {"-", 0, false},
    };
    for (const Case &c : cases) {
        // ok starts as the opposite of what is expected, so the test fails if fromString leaves it
        // untouched.
        bool ok = !c.ok;
        const Currency v = Currency::fromString(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v.raw(), c.raw) << c.text;
    }
}

TEST(CurrencyValue, ArithmeticStaysExact)
{
    // 0.1 + 0.2 is exactly 0.3 in money, unlike reals.
    EXPECT_EQ(Currency::fromString("0.1") + Currency::fromString("0.2"), Currency::fromString("0.3"));
    // 0.29 has no exact binary form, so the conversion must round to the nearest unit; cutting off
    // could give 2899.
    EXPECT_EQ(Currency::fromDouble(0.29).raw(), 2900);
    // Product rounded to four decimals, ties to even.
    EXPECT_EQ((Currency::fromRaw(5) * Currency::fromRaw(5000)).raw(), 2);   // 0.00025 -> 0.0002
    // 15 times 5000 over 10000 is 7.5 units and goes to 8, while 2.5 above goes to 2. The negative
    // tie mirrors the positive one.
    EXPECT_EQ((Currency::fromRaw(15) * Currency::fromRaw(5000)).raw(), 8);  // 0.00075 -> 0.0008
    EXPECT_EQ((Currency::fromRaw(-15) * Currency::fromRaw(5000)).raw(), -8);
    EXPECT_EQ((Currency(3) * 4).raw(), 120000);
    EXPECT_DOUBLE_EQ(Currency(10) / Currency(4), 2.5);
    EXPECT_EQ(Currency::fromString("-12.5").toString(), QStringLiteral("-12.5"));
    EXPECT_EQ(Currency::fromRaw(-1).toString(), QStringLiteral("-0.0001"));
    EXPECT_EQ(Currency(3).toString(), QStringLiteral("3"));
    EXPECT_LT(Currency::fromRaw(-1), Currency());
    QVariant v = QVariant::fromValue(Currency::fromRaw(77));
    EXPECT_EQ(v.value<Currency>().raw(), 77);
}

TEST(DateTimeValue, ConvertsBothWays)
{
    EXPECT_EQ(TDateTime::fromDate(QDate(1899, 12, 30)).value(), 0.0);
    EXPECT_EQ(TDateTime::fromDate(QDate(2009, 1, 27)).value(), 39840.0);
    const TDateTime t = TDateTime::encode(2009, 1, 27, 15, 30, 12, 345);
    EXPECT_EQ(t.date(), QDate(2009, 1, 27));
    EXPECT_EQ(t.time(), QTime(15, 30, 12, 345));
    EXPECT_EQ(TDateTime::fromQDateTime(t.toQDateTime()), t);
    EXPECT_EQ(t.datePart().value(), 39840.0);
    EXPECT_NEAR(t.timePart().value(), (15 * 3600 + 30 * 60 + 12.345) / 86400.0, 1e-12);
    // Before the epoch the fraction still counts forward from midnight.
    const TDateTime before(-1.25);
    EXPECT_EQ(before.date(), QDate(1899, 12, 29));
    // For -1.25 the whole part goes one day back from 30 December 1899 and the fraction .25 is
    // 06:00, so the value means 06:00 on the 29th, not 18:00 on the 28th.
    EXPECT_EQ(before.time(), QTime(6, 0));
    EXPECT_EQ(TDateTime::encode(1899, 12, 29, 6), before);
    // 0 is "no date"; an impossible date gives 0.
    EXPECT_FALSE(TDateTime().toQDateTime().isValid());
    EXPECT_TRUE(TDateTime::encode(2009, 2, 30).isNull());
    // The last instant of a day never shows as 24:00.
    const TDateTime almost(39840.0 + 0.99999999999);
    // The value is under a microsecond short of midnight, so rounding to milliseconds reaches the
    // next day. The date has to move along with the time.
    EXPECT_EQ(almost.date(), QDate(2009, 1, 28));
    EXPECT_EQ(almost.time(), QTime(0, 0));
}

TEST(SingleByteText, EncodesAndDecodesByName)
{
    const SingleByteCodec ansi = SingleByteCodec::ansi();
    const SingleByteCodec dos(QStringLiteral("IBM850"));
    ASSERT_TRUE(ansi.isValid());
    ASSERT_TRUE(dos.isValid());
    const QString text = QStringLiteral("Ação €5 Âé");
    // The literal is split after \x80 because the compiler would otherwise take the 5 as another
    // hex digit.
    EXPECT_EQ(ansi.encode(text), QByteArray("A\xE7\xE3o \x80" "5 \xC2\xE9"));
    EXPECT_EQ(dos.encode(text), QByteArray("A\x87\xC6o ?5 \xB6\x82"));  // no euro in CP850
    EXPECT_EQ(ansi.decode(ansi.encode(text)), text);
    // Every byte of both code pages comes back as itself.
    for (const SingleByteCodec &c : {ansi, dos})
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            // 0xFFFD marks a byte with no character in the code page, which cannot make the round
            // trip.
            if (c.charOf(uchar(b)) != 0xFFFD) {
                EXPECT_EQ(c.encode(c.decode(one)), one) << b;
            }
        }
    // Outside the code page: one '?' per character, surrogate pairs included.
    EXPECT_EQ(ansi.encode(QString::fromUtf8("a中😀b")), QByteArray("a??b"));
    // Other spellings and code page numbers lead to one canonical name.
    EXPECT_EQ(SingleByteCodec(QStringLiteral("cp850")).name(), QStringLiteral("IBM850"));
    EXPECT_EQ(SingleByteCodec::forCodePage(1252).name(), QStringLiteral("windows-1252"));
    EXPECT_FALSE(SingleByteCodec(QStringLiteral("no-such-page")).isValid());
}
