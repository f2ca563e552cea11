// Text and number routines: building, searching, filters, accents, padding, rounding,
// formats, plural markup and configurable words.

#include "Texto.h"
#include "core/values/Codec.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Funcoes;

// Runs each routine over a table of inputs with the exact result expected, so a changed rule shows
// up as a row that no longer matches. Positions in the searching and cutting routines count from
// 1, and 0 from a search means not found. Some routines return a new text, while AddStrSep,
// MyStuff and ExcluaCharSet change the variable they are given, so consecutive calls on one
// variable build on each other. The configurable words depend on a reader and a cache shared by
// the whole program; their test installs the reader, empties the cache, and puts both back before
// it ends.
TEST(FuncoesTexto, AddStrSepLeadsWithTheSeparatorOnlyWhenAlwaysAsked)
{
    struct Case {
        const char *s;
        bool always;
        const char *expected;
    };
    // The flag matters just when the text is still empty: true writes the separator first, giving
    // ", x", and false gives a plain "x". Once there is text, both settings give "a, x".
    const Case cases[] = {{"", true, ", x"}, {"", false, "x"}, {"a", false, "a, x"}, {"a", true, "a, x"}};
    for (const Case &c : cases) {
        QString s = q(c.s);
        AddStrSep(s, QStringLiteral(", "), QStringLiteral("x"), c.always);
        EXPECT_EQ(s, q(c.expected)) << c.s << c.always;
    }
    // The three calls grow one string. The first finds it empty and writes no semicolon, the
    // second gives "a;b", and the third joins with a line feed instead.
    QString s;
    AddStrSC(s, QStringLiteral("a"));
    AddStrSC(s, QStringLiteral("b"));
    AddStrLF(s, QStringLiteral("c"));
    EXPECT_EQ(s, QStringLiteral("a;b\nc"));
}

TEST(FuncoesTexto, FindStrIgnoresCaseAndSkipsQuotedText)
{
    struct Case {
        const char *sub, *s;
        char16_t quote;
        int position;
    };
    // In "'ab' b" the quoted stretch fills positions 1 to 4, so with the apostrophe as quote the
    // first free "b" is at 6. With quote 0 the apostrophes are ordinary characters and the "b" at
    // 3 is found.
    const Case cases[] = {
        {"b", "'ab' b", u'\'', 6},
        {"b", "'ab' b", 0, 3},
        {"AB", "xxab", 0, 3},
        {"b", "'a''b'", u'\'', 0},        // two quoted stretches in a row
        {"b", "x'b", u'\'', 0},           // an open quote runs to the end
        {"z", "abc", 0, 0},
        {"ab", "a", 0, 0},
        {"x", "", 0, 0},
    };
    for (const Case &c : cases) {
        // Starts at a value no row expects, so a search that fails without setting the position to
        // 0 is noticed.
        int position = -1;
        EXPECT_EQ(FindStr(q(c.sub), q(c.s), position, QChar(c.quote)), c.position > 0) << c.s;
        EXPECT_EQ(position, c.position) << c.sub << " in " << c.s;
    }
}

TEST(FuncoesTexto, StrTransReplacesEveryOccurrenceOutsideQuotes)
{
    struct Case {
        const char *s, *old, *replacement;
        char16_t quote;
        const char *expected;
    };
    // Restarting after each change takes "aaaa" through "aaa" and "aa" to "a", where a single pass
    // would stop at "aa". The same restart would never end if the new text contained the old one,
    // so such a call returns the text as it came. That check ignores case as the search does:
    // replacing "ab" by "AB" changes nothing. An empty old text also leaves the input alone.
    const Case cases[] = {
        {"Ab ab", "ab", "xy", 0, "xy xy"},
        {"Ab ab", "ab", "AB", 0, "Ab ab"},     // New contains Old: unchanged
        {"Ab ab", "", "xy", 0, "Ab ab"},
        {"a-b-c", "-", "", 0, "abc"},
        {"'ab' ab", "ab", "xy", u'\'', "'ab' xy"},
        {"aaaa", "aa", "a", 0, "a"},           // the search starts again after each change
        {"SELECT * FROM T", "from", "DE", 0, "SELECT * DE T"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrTrans(q(c.s), q(c.old), q(c.replacement), QChar(c.quote)), q(c.expected)) << c.s;
    // A replacement made of one NUL character counts as nothing: the hyphen goes and no NUL is
    // left in the result.
    EXPECT_EQ(StrTrans(QStringLiteral("a-b"), QStringLiteral("-"), QString(QChar(0))), QStringLiteral("ab"));
}

// The argument order differs between the two families: MyLeftSame and BeginWith take the text
// first and the prefix second, MyLikeText takes the prefix first. MyLeftSame ignores case,
// accented letters included, but MyLikeText wants the same case and the same accents. Both ends of
// the BetWeen ranges belong to the range.
TEST(FuncoesTexto, PrefixesWithAndWithoutCase)
{
    EXPECT_TRUE(MyLeftSame(q("ÁGUA mineral"), q("água")));
    EXPECT_TRUE(BeginWith(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(MyLeftSame(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_TRUE(MyLikeText(QStringLiteral("Ag"), QStringLiteral("Agua")));
    EXPECT_FALSE(MyLikeText(QStringLiteral("ag"), QStringLiteral("Agua")));
    EXPECT_FALSE(MyLikeText(q("Á"), QStringLiteral("Agua")));
    EXPECT_TRUE(BetWeenInt(5, 5, 7));
    EXPECT_FALSE(BetWeenInt(8, 5, 7));
    EXPECT_TRUE(BetWeenFloat(7.0, 5, 7));
}

// An empty text passes ValidateChars, because no character breaks the rule, and fails
// ContainsChars, because no character meets it. The character U+0131 has the low byte 0x31, which
// is "1", so a set that looked at the low byte alone would wrongly find it.
TEST(FuncoesTexto, CharacterSetFilters)
{
    const TCharSet digits = TCharSet::range(u'0', u'9');
    // Each character of the literal becomes a member of the set, and the plus sign further down
    // joins two sets.
    const TCharSet sep = u".-/";
    EXPECT_EQ(FilteredChars(QStringLiteral("12.345-678"), digits), QStringLiteral("12345678"));
    EXPECT_EQ(DeleteChars(QStringLiteral("12.345-678/0"), sep), QStringLiteral("123456780"));
    EXPECT_TRUE(ValidateChars(QString(), digits));
    EXPECT_TRUE(ValidateChars(QStringLiteral("12.3"), digits + sep));
    EXPECT_FALSE(ValidateChars(QStringLiteral("12a"), digits));
    EXPECT_TRUE(ContainsChars(QStringLiteral("ab1"), digits));
    EXPECT_FALSE(ContainsChars(QString(), digits));
    // Characters beyond U+00FF are never members, not aliases of their low byte.
    EXPECT_FALSE(ContainsChars(QString(QChar(0x0131)), TCharSet(u"1")));
    // An empty text counts as digits, so a caller that needs at least one digit has to test for
    // emptiness itself.
    EXPECT_TRUE(IsDigit(QString()));
    EXPECT_TRUE(IsDigit(QStringLiteral("0123")));
    EXPECT_FALSE(IsDigit(QStringLiteral("12 ")));
    EXPECT_FALSE(IsDigit(q("١٢")));   // other scripts' digits are not "0" to "9"
}

TEST(FuncoesTexto, PlainTextRemovesAccentsOneCharacterForEach)
{
    struct Case {
        const char *s;
        bool controlsToBlank;
        const char *expected;
    };
    // Each character of the input gives one character of output, so column positions survive. What
    // has no plain form becomes a blank: "日本" gives two blanks, and the emoji gives one although
    // QString stores it in two units. The two ordinal signs differ: "ª" turns into "a" while "º"
    // turns into a blank, and the degree sign turns into "o". A tab stays unless the flag asks for
    // blanks, but 0x7F is blanked even without it.
    const Case cases[] = {
        {"Pão de Açúcar", false, "Pao de Acucar"},
        {"ÀÉÎÕÜÇÑÝ àéîõüçñý", false, "AEIOUCNY aeioucny"},
        {"nº 5", false, "n  5"},           // the ordinal sign is not a letter here
        {"ª«°»", false, "a<o>"},
        {"€ 5", false, "  5"},
        {"a\tb\x7f", false, "a\tb "},
        {"a\tb", true, "a b"},
        {"日本", false, "  "},
        {"x😀y", false, "x y"},            // one blank for one character, however stored
    };
    for (const Case &c : cases) EXPECT_EQ(PlainText(q(c.s), c.controlsToBlank), q(c.expected)) << c.s;
}

// The third argument names the code page the text is meant for, and characters from its table are
// kept instead of losing their accents. The results are encoded before the comparison, so what is
// checked is the bytes: "ç" as 0x87, "ã" as 0xC6, "é" as 0x82.
TEST(FuncoesTexto, PlainTextForCodePage850KeepsWhatThatPageHolds)
{
    const SingleByteCodec cp850 = SingleByteCodec::forCodePage(850);
    EXPECT_EQ(cp850.encode(PlainText(q("Â"), false, 850)), QByteArray("\xB6"));
    // A hexadecimal escape takes in every hexadecimal digit that follows it. "\xC6o" works because
    // "o" is not one; a letter from a to f there would need the literal split in two.
    EXPECT_EQ(cp850.encode(PlainText(q("Ação «é»"), false, 850)), QByteArray("A\x87\xC6o \xAE\x82\xAF"));
    // Letters outside the table still lose their accents.
    EXPECT_EQ(PlainText(q("èñ"), false, 850), QStringLiteral("en"));
}

TEST(FuncoesTexto, CuttingAndPadding)
{
    // Three fill characters are needed and the odd one goes to the right: one before, two after.
    EXPECT_EQ(PadC(QStringLiteral("ab"), 5, u'*'), QStringLiteral("*ab**"));
    EXPECT_EQ(PadC(QStringLiteral("abcdef"), 3, u'*'), QStringLiteral("abc"));
    // When the text is too long, PadL keeps its end and PadR its beginning, so "12345" cut to 3
    // gives "345" or "123". A negative width gives an empty text.
    EXPECT_EQ(PadL(QStringLiteral("12345"), 3), QStringLiteral("345"));
    EXPECT_EQ(PadL(QStringLiteral("7"), 3, u'0'), QStringLiteral("007"));
    EXPECT_EQ(PadR(QStringLiteral("12345"), 3), QStringLiteral("123"));
    EXPECT_EQ(PadR(QStringLiteral("7"), 3), QStringLiteral("7  "));
    EXPECT_EQ(PadL(QStringLiteral("7"), -1), QString());
    // The fill pattern is lined up with the text at its right end. Three characters are missing,
    // so "ab" repeated is cut on the left to "bab". With an empty pattern the width cannot be
    // reached and the text comes back short.
    EXPECT_EQ(tbPadL(QStringLiteral("7"), 4, QStringLiteral("ab")), QStringLiteral("bab7"));
    EXPECT_EQ(tbPadL(QStringLiteral("12345"), 3), QStringLiteral("345"));
    EXPECT_EQ(tbPadL(QStringLiteral("7"), 3, QString()), QStringLiteral("7"));   // no endless fill

    EXPECT_EQ(MyLeft(QStringLiteral("abc"), -1), QString());
    EXPECT_EQ(MyRight(QStringLiteral("abc"), 2), QStringLiteral("bc"));
    EXPECT_EQ(MyRight(QStringLiteral("abc"), -2), QString());
    EXPECT_EQ(MySubs(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(MySubs(QStringLiteral("abc"), 5, 3), QString());
    // The second argument counts from the right and marks the last character taken; the third is
    // how many to take, ending there. In "abcdef", position 3 from the right is "d", so two
    // characters give "cd". Position 5 is "b", and asking for 9 gives just the "ab" that exists. A
    // position before the beginning gives an empty text.
    EXPECT_EQ(tbRCopy(QStringLiteral("abcdef"), 1, 2), QStringLiteral("ef"));
    EXPECT_EQ(tbRCopy(QStringLiteral("abcdef"), 3, 2), QStringLiteral("cd"));
    EXPECT_EQ(tbRCopy(QStringLiteral("abcdef"), 5, 9), QStringLiteral("ab"));
    EXPECT_EQ(tbRCopy(QStringLiteral("abc"), 4, 1), QString());
    // The control character 0x01 is trimmed at the ends along with blanks, tabs and line breaks;
    // the blank inside stays.
    EXPECT_EQ(AllTrim(QStringLiteral(" \t\r\nab c\x01 ")), QStringLiteral("ab c"));

    // Without a count, MyStuff overwrites as many characters as the new text has: "XY" at 2
    // replaces "bc". With a count of 3, "aXY" is removed and a single "-" put in its place. A
    // start beyond the end, 9 in a text of 4, appends and adds no blanks to fill the gap.
    QString s = QStringLiteral("abcdef");
    MyStuff(s, 2, QStringLiteral("XY"));
    EXPECT_EQ(s, QStringLiteral("aXYdef"));
    MyStuff(s, 1, QStringLiteral("-"), 3);
    EXPECT_EQ(s, QStringLiteral("-def"));
    MyStuff(s, 9, QStringLiteral("!"));
    EXPECT_EQ(s, QStringLiteral("-def!"));

    EXPECT_EQ(Space(3), QStringLiteral("   "));
    EXPECT_EQ(Repl(QStringLiteral("ab"), 2), QStringLiteral("abab"));
    EXPECT_EQ(Repl(QStringLiteral("ab"), -1), QString());
    EXPECT_EQ(StrToChar(QString()), QChar(u' '));
    EXPECT_EQ(PrimeiraLetraCaps(q("érica")), q("Érica"));
    EXPECT_EQ(Quoted(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

TEST(FuncoesTexto, MyStrCopyStopsAtTheBufferAndTerminates)
{
    QChar buffer[6];
    // The filler shows which cells a copy writes. The buffer has one cell more than the limit of
    // 5, because the terminator comes after the last character copied.
    std::fill(std::begin(buffer), std::end(buffer), QChar(u'#'));
    MyStrCopy(buffer, 5, QStringLiteral("abcdefgh"));
    EXPECT_EQ(QString(buffer, 5), QStringLiteral("abcde"));
    EXPECT_EQ(buffer[5], QChar(0));
    // The short copy writes "xy" and its terminator over the first three cells and leaves "de" and
    // the old terminator from the previous call. The explicit length of 6 in the comparison makes
    // these leftovers visible; reading up to the first NUL would hide them. The flag in the next
    // call clears the cells after the text as well.
    MyStrCopy(buffer, 5, QStringLiteral("xy"));
    EXPECT_EQ(QString(buffer, 6), QString(QStringLiteral("xy")) + QChar(0) + QStringLiteral("de") + QChar(0));
    MyStrCopy(buffer, 5, QStringLiteral("xy"), true);
    EXPECT_EQ(QString(buffer, 6), QString(QStringLiteral("xy")) + QString(4, QChar(0)));
}

TEST(FuncoesTexto, DescricaoMinimaKeepsWholeWords)
{
    struct Case {
        const char *s;
        int maxLen;
        const char *expected;
    };
    // The blanks of "Coca Cola Lata" are at positions 5 and 10. The cut is made at the last blank
    // found up to maxLen + 1: a limit of 9 looks as far as 10 and gives "Coca Cola", a limit of 4
    // looks as far as 5 and gives "Coca". When no blank is in reach the whole text is returned, so
    // the result may be longer than the limit. A limit of -1 keeps the first word, and a blank at
    // the very start does not count as its end.
    const Case cases[] = {
        {"Coca Cola Lata", 9, "Coca Cola"},
        {"Coca Cola Lata", 3, "Coca Cola Lata"},   // no blank at or before position 4
        {"Coca Cola Lata", -1, "Coca"},
        {"Coca Cola Lata", 20, "Coca Cola Lata"},
        {"Coca Cola Lata", 14, "Coca Cola Lata"},  // exactly fits
        {"Coca Cola Lata", 12, "Coca Cola"},
        {"Coca Cola Lata", 4, "Coca"},
        {" Coca", -1, " Coca"},
        {"Coca", -1, "Coca"},
    };
    for (const Case &c : cases) EXPECT_EQ(DescricaoMinima(q(c.s), c.maxLen), q(c.expected)) << c.s << c.maxLen;
}

TEST(FuncoesTexto, MyWrapTextCutsAtWidthAndKeepsBreaks)
{
    struct Case {
        const char *s;
        int width;
        const char *expected;
    };
    // CR LF, a lone CR and a lone LF each come out as one line feed. Lines are cut at the width
    // without regard to words. Two breaks in a row keep the empty line between them, but a break
    // at the end opens no further line. Width 0 gives an empty text.
    const Case cases[] = {
        {"abcdefg", 3, "abc\ndef\ng"},
        {"ab\r\ncd\ref\ngh", 5, "ab\ncd\nef\ngh"},
        {"abc\ndef", 3, "abc\ndef"},        // the break right after a full line is its own
        {"ab\n\ncd", 5, "ab\n\ncd"},
        {"\nab", 5, "\nab"},
        {"ab\n", 5, "ab"},
        {"abc", 0, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(MyWrapText(q(c.s), c.width), q(c.expected)) << c.s;
}

TEST(FuncoesTexto, MyRoundTiesUpForPositivesAndToEvenForNegatives)
{
    struct Case {
        int decimals;
        const char *value, *rounded, *truncated;
    };
    // Ties differ by sign: 2.345 goes up to 2.35, while -2.345 goes to -2.34 and -2.355 to -2.36,
    // the even neighbours. Past the half the sign makes no difference, so -2.3451 gives -2.35.
    // Truncation moves toward zero. A negative number of decimals acts as 2, and from 4 on nothing
    // changes, since Currency holds four decimals.
    const Case cases[] = {
        {2, "2.345", "2.35", "2.34"},   {2, "2.355", "2.36", "2.35"},   {2, "0.125", "0.13", "0.12"},
        {2, "-2.345", "-2.34", "-2.34"}, {2, "-2.355", "-2.36", "-2.35"}, {2, "-0.125", "-0.12", "-0.12"},
        {2, "2.3449", "2.34", "2.34"},  {2, "-2.3451", "-2.35", "-2.34"}, {-1, "2.345", "2.35", "2.34"},
        {0, "2.5", "3", "2"},           {0, "-2.5", "-2", "-2"},         {0, "-3.5", "-4", "-3"},
        {3, "1.0005", "1.001", "1"},    {4, "1.2345", "1.2345", "1.2345"}, {6, "1.2345", "1.2345", "1.2345"},
    };
    for (const Case &c : cases) {
        // Read from text, the value is an exact count of ten-thousandths, so these ties are real
        // ones. A double cannot hold 2.345 exactly and would blur the rule under test.
        const Currency value = Currency::fromString(QString::fromLatin1(c.value));
        EXPECT_EQ(MyRound(c.decimals, value), Currency::fromString(QString::fromLatin1(c.rounded))) << c.value;
        EXPECT_EQ(MyTrunc(c.decimals, value), Currency::fromString(QString::fromLatin1(c.truncated))) << c.value;
        EXPECT_EQ(Rounded(false, c.decimals, value), MyTrunc(c.decimals, value));
    }
}

TEST(FuncoesTexto, SmallNumberRoutines)
{
    // 60 is the highest exponent answered here; 61 and negative ones give 0 instead of an error.
    EXPECT_EQ(Power2(61), 0);
    EXPECT_EQ(Power2(-1), 0);
    // The cast comes before the shift because a plain 1 is a 32-bit int, too narrow to be shifted
    // by 40.
    EXPECT_EQ(Power2(40), qint64(1) << 40);
    EXPECT_EQ(Power2(60), qint64(1) << 60);
    // A zero divisor gives back the dividend, so no division by zero takes place.
    EXPECT_EQ(MyDivision(6, 0), 6);
    EXPECT_EQ(MyDivision(6, 4), 1.5);
    // The limit of 0.01 is itself not negligible, and the sign is ignored. The raw values say the
    // same in ten-thousandths: 99 is 0.0099 and 100 is 0.01.
    EXPECT_TRUE(DiferencaIrrisoria(-0.0099));
    EXPECT_FALSE(DiferencaIrrisoria(0.01));
    EXPECT_TRUE(DiferencaIrrisoria(Currency::fromRaw(-99)));
    EXPECT_FALSE(DiferencaIrrisoria(Currency::fromRaw(100)));

    struct Case {
        const char *s;
        double value;
    };
    // The comma is the decimal mark and the dots are dropped. The minus sign is dropped too, so
    // "-12,5" reads as 12.5. Text that makes no number, such as one with two commas, gives 0
    // without an exception.
    const Case cases[] = {{"R$ 1.234,56", 1234.56}, {"-12,5", 12.5}, {"abc", 0}, {"", 0},
                          {"1,2,3", 0},              {",5", 0.5},    {"10", 10}};
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(MyStrToFloat(q(c.s)), c.value) << c.s;
}

TEST(FuncoesTexto, NumberFormatsRoundHalvesAwayFromZero)
{
    // The field holds the finished text, since the calls run while the table is built. That lets
    // one table mix routines and the double and Currency overloads.
    struct Case {
        QString text;
        const char *expected;
    };
    // The double nearest 2.675 lies slightly below it, so rounding has to follow the decimal value
    // to reach "2,68". Halves move away from zero for both signs, unlike MyRound. The currency
    // flag puts "R$ " before zero and positive values but not before negative ones. In
    // MyFormatFloat2 the flag writes "-" for what rounds to zero: 0.004 does, 0.005 gives "0,01".
    // MyCEP pads a number to eight digits, turns text that is not a number into zeros, and gives
    // an empty text for Null.
    const Case cases[] = {
        {MyFormatFloat(false, 2, 2.675), "2,68"},
        {MyFormatFloat(false, 2, -2.675), "-2,68"},
        {MyFormatFloat(false, 2, 1.005), "1,01"},
        {MyFormatFloat(false, 2, 1234567.891), "1.234.567,89"},
        {MyFormatFloat(false, 0, 999.5), "1.000"},
        {MyFormatFloat(false, 3, 0.0), "0,000"},
        {MyFormatFloat(false, 2, -0.001), "0,00"},    // rounds to zero: no minus sign
        {MyFormatFloat(false, 2, 1e-300), "0,00"},
        {MyFormatFloat(false, 2, 1e20), "100.000.000.000.000.000.000,00"},
        {MyFormatFloat(false, 2, -std::numeric_limits<double>::infinity()), "-INF"},
        {MyFormatFloat(true, 2, 1234.56), "R$ 1.234,56"},
        {MyFormatFloat(true, 2, -1234.56), "-1.234,56"},
        {MyFormatFloat(true, 2, 0.0), "R$ 0,00"},
        {MyFormatFloat(true, 2, Currency::fromString("-0.005")), "-0,01"},
        {MyFormatFloat(false, 2, Currency::fromString("2.675")), "2,68"},
        {MyFormatFloat(false, 6, Currency::fromString("-1.5")), "-1,500000"},
        {MyFormatFloat(false, 2, Currency::fromRaw(INT64_MAX)), "922.337.203.685.477,58"},
        {MyFormatFloat2(true, 2, 0.0), "-"},
        {MyFormatFloat2(true, 2, 0.004), "-"},
        {MyFormatFloat2(true, 2, 0.005), "0,01"},
        {MyFormatFloat2(false, 2, 0.0), "0,00"},
        {MyFormatFloat2(true, 2, Currency()), "-"},
        {MyFormatInt(1234), "1.234"},
        {MyFormatInt(-1234567.5), "-1.234.568"},
        {MultID(7), "00.007"},
        {MultID(1234567), "1.234.567"},
        {MyCEP(QVariant(QStringLiteral("01310100"))), "01.310-100"},
        {MyCEP(QVariant(1310100)), "01.310-100"},
        {MyCEP(QVariant(QStringLiteral("01310-100"))), "00.000-000"},
        {MyCEP(QVariant(QMetaType::fromType<QString>())), ""},
        {MyCNPJ(12345678000195.0), "12.345.678/0001-95"},
        {MyCNPJ(191.0), "00.000.000/0001-91"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.text, q(c.expected));
}

TEST(FuncoesTexto, IntToStrZeroFillsCutsAndKeepsTheSign)
{
    struct Case {
        int width;
        bool cut;
        double value;
        const char *expected;
    };
    // The fraction is dropped, not rounded, so 12.9 gives "0012" and -0.9 gives zeros with no
    // sign. A minus sign takes one place of the width: -123456 cut to 4 is the sign and the last
    // three digits. Without the cut a number too wide is written whole.
    const Case cases[] = {
        {4, false, 12.9, "0012"},   {3, true, 12345, "345"},  {3, false, 12345, "12345"},
        {4, true, -5, "-005"},      {4, true, -123456, "-456"}, {4, false, -123456, "-123456"},
        {3, true, -0.9, "000"},     {0, true, 5, ""},         {18, true, 1e17, "100000000000000000"},
    };
    for (const Case &c : cases) EXPECT_EQ(IntToStrZero(c.width, c.cut, c.value), q(c.expected)) << c.value;
    // The exception is caught by hand because its message is compared as well. 18 is the widest
    // width accepted, and FAIL ends the test if 19 raises nothing.
    try {
        IntToStrZero(19, true, 1);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), q("Número muito grande."));
    }
}

// The parts are trimmed before they are joined. Number 0 and a blank complement are left out
// together with their separators, and a blank street empties the whole result, whatever the other
// parts hold.
TEST(FuncoesTexto, MyEndereco2)
{
    EXPECT_EQ(MyEndereco2(QStringLiteral(" Rua A "), 10, QStringLiteral(" fundos ")), QStringLiteral("Rua A, 10 fundos"));
    EXPECT_EQ(MyEndereco2(QStringLiteral("Rua A"), 0, QStringLiteral("  ")), QStringLiteral("Rua A"));
    EXPECT_EQ(MyEndereco2(QStringLiteral("  "), 10, QStringLiteral("x")), QString());
}

TEST(FuncoesTexto, ConcordaChoosesSingularOrPlural)
{
    struct Case {
        const char *text;
        double count;
        const char *expected;
    };
    // After "*" comes the plural ending; a "+" before it opens the singular one. So "balc+ão*ões"
    // is the stem "balc" with "ão" or "ões". An ending runs to the next blank or to "|", which is
    // dropped; this lets the "!" in "foi exclu+ído*ídos|!" follow both forms. Just 1 is singular,
    // so 0 takes the plural. "%c" is replaced by the count with thousands dots.
    const Case cases[] = {
        {"registro*s", 1, "registro"},
        {"registro*s", 2, "registros"},
        {"mesa*s", 0, "mesas"},
        {"balc+ão*ões", 1, "balcão"},
        {"balc+ão*ões", 2, "balcões"},
        {"Ite+m*ns", 1, "Item"},
        {"Ite+m*ns", 0, "Itens"},
        {"%c registro*s relacionado*s na tabela '", 1234, "1.234 registros relacionados na tabela '"},
        {"%c registro*s relacionado*s na tabela '", 1, "1 registro relacionado na tabela '"},
        {"%c pedido*s|, %c", 0, "0 pedidos, %c"},       // only the first count
        {"foi exclu+ído*ídos|!", 1, "foi excluído!"},
        {"foi exclu+ído*ídos|!", 3, "foi excluídos!"},
        {"~oculto visível^", 2, " visível"},
        {"a|b^c", 1, "abc"},
    };
    for (const Case &c : cases) EXPECT_EQ(Concorda(q(c.text), u';', c.count), q(c.expected)) << c.text << c.count;
}

TEST(FuncoesTexto, ExcluaCharSetKeepsAMarkOutsideTheSet)
{
    // The letters after each mark are removed while they belong to the set, and the mark itself
    // goes if it is a member too. With a to z alone, "cd" and "ef" go and both asterisks stay.
    const TCharSet letters = TCharSet::range(u'a', u'z');
    QString s = q("ab*cd*ef gh");
    ExcluaCharSet(s, u'*', letters);
    EXPECT_EQ(s, QStringLiteral("ab** gh"));
    // With the mark in the set it goes as well. The accented "çã" is removed although the set
    // names just a to z, and the "1" ends the stretch.
    s = q("ab*çã1");
    ExcluaCharSet(s, u'*', letters + u"*");
    EXPECT_EQ(s, QStringLiteral("ab1"));
}

TEST(FuncoesTexto, Nomenclatura2ReadsEachTermOnceAndKeepsIt)
{
    QStringList reads;
    QHash<QString, QString> configured{{QStringLiteral("Garçom"), QStringLiteral("Atendente")}};
    // The reader keeps references to the two locals above, so it has to be taken out before this
    // test returns.
    SetSharedSettingReader([&](const QString &section, const QString &name) {
        reads << section + u'\\' + name;
        // A name that is not configured gives an empty text, and the term then stands for itself.
        return configured.value(name);
    });
    // A term cached by earlier code would be answered without a call to the reader, and the list
    // of reads would come out short.
    ResetNomenclaturaCache();
    EXPECT_EQ(Nomenclatura2(q("Garçom")), QStringLiteral("Atendente"));
    EXPECT_EQ(Nomenclatura2(QStringLiteral("Mesas")), QStringLiteral("Mesas"));
    configured[QStringLiteral("Mesas")] = QStringLiteral("Comandas");   // read already: kept
    // The cache ignores case, so neither of these two calls reads again. A term without a setting
    // comes back in the spelling just asked for, "mesas", not in the "Mesas" first read.
    EXPECT_EQ(Nomenclatura2(q("GARÇOM")), QStringLiteral("Atendente"));
    EXPECT_EQ(Nomenclatura2(QStringLiteral("mesas")), QStringLiteral("mesas"));
    EXPECT_EQ(reads, (QStringList{q("NOMENCLATURAS\\Garçom"), QStringLiteral("NOMENCLATURAS\\Mesas")}));

    SetSharedSettingReader({});
    ResetNomenclaturaCache();
    EXPECT_EQ(Nomenclatura2(QStringLiteral("Vendedor")), QStringLiteral("Vendedor"));
}

TEST(FuncoesTexto, TEMPZUBMatriculasCollectsTheNumbers)
{
    // A number runs from the label to the next blank or line end, so the apostrophe in 123'45 is
    // kept and "fim" is not. A label with nothing after it adds nothing, not even a separator, and
    // a label in the middle of a line counts.
    const QString text = q("Nome: X\r\nMatrícula anterior: 123'45 fim\nnada\nMatrícula anterior: \n"
                           "ver Matrícula anterior: 9");
    EXPECT_EQ(TEMPZUBMatriculas(text), QStringLiteral("123'45, 9"));
    EXPECT_EQ(TEMPZUBMatriculas(QString()), QString());
}

// A text cut to a column's length keeps whole characters: an emoji counts as one and is never
// split into half a character.
TEST(FuncoesTexto, CortaTextoKeepsWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\xBA");   // one character, two UTF-16 units
    struct Case {
        QString text;
        int n;
        QString expected;
    };
    // "ab", the emoji and "c" are four characters in five units. A limit of 3 therefore keeps four
    // units; counting units would stop in the middle of the emoji.
    const std::vector<Case> cases = {
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("ab") + emoji + QStringLiteral("c"), 3, QStringLiteral("ab") + emoji},
        {QStringLiteral("ab") + emoji + QStringLiteral("c"), 2, QStringLiteral("ab")},
        {emoji + emoji, 1, emoji},
        {QString::fromUtf8("ação"), 3, QString::fromUtf8("açã")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Funcoes::CortaTexto(c.text, c.n), c.expected);
    }
}
