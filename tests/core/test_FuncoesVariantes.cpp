// Variants, parameter strings, delimited lists, small sets and code tables.

#include "TestHelpers.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Checks how values held in QVariant are classified, read, converted, compared and joined, and how
// delimited texts, small sets and code tables are searched. The small builders here let one table
// mix money, dates, arrays and accented text. Null and Empty are separate states throughout, and a
// null that carries a type still counts as Null. Conversions that fail raise EConvertError, and
// the tests compare its message. The routines that walk a delimited text keep their place in a
// position variable of the caller, so the order of calls on it matters.
QVariant money(const char *text) { return QVariant::fromValue(Currency::fromString(QString::fromUtf8(text))); }
// Without an hour the value is midnight, which is written as a date with no time.
QVariant date(int y, int m, int d, int h = 0, int mi = 0) { return QVariant::fromValue(TDateTime::encode(y, m, d, h, mi)); }
// Gives one QVariant that holds a list, the form these routines treat as an array; it can be
// nested inside another list.
QVariant list(std::initializer_list<QVariant> values) { return QVariantList(values); }
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(FuncoesVariantes, NullEmptyAndTypeCodes)
{
    // Null and Empty exclude each other, so code that accepts either has to ask VarIsNullOrEmpty.
    EXPECT_TRUE(VarIsNull(VarNull()));
    EXPECT_FALSE(VarIsEmpty(VarNull()));
    EXPECT_TRUE(VarIsEmpty(VarEmpty()));
    EXPECT_FALSE(VarIsNull(VarEmpty()));
    EXPECT_TRUE(VarIsNullOrEmpty(VarEmpty()));
    // Database drivers give nulls typed with the column's type.
    const QVariant typedNull{QMetaType::fromType<int>()};
    EXPECT_TRUE(VarIsNull(typedNull));
    // The code is varNull, not varInteger: the type a driver attached to the null does not show
    // through.
    EXPECT_EQ(VarType(typedNull), varNull);
    // An empty text is a value, not Null.
    EXPECT_FALSE(VarIsNullOrEmpty(QVariant(QString())));

    struct Case {
        QVariant value;
        int type;
    };
    // The code follows the C++ type stored. A bare literal is stored as int or double, so the
    // short, 64-bit, byte and single rows need an explicit type. TDateTime, QDate and QDateTime
    // share varDate, and an array combines two codes with a bitwise or.
    const Case cases[] = {
        {VarEmpty(), varEmpty},
        {VarNull(), varNull},
        {QVariant::fromValue<short>(1), varSmallint},
        {1, varInteger},
        {QVariant::fromValue<qint64>(1), varInt64},
        {QVariant::fromValue<uchar>(1), varByte},
        {QVariant::fromValue(1.5f), varSingle},
        {1.5, varDouble},
        {money("1.5"), varCurrency},
        {date(2024, 1, 5), varDate},
        {QDate(2024, 1, 5), varDate},
        {QDateTime(QDate(2024, 1, 5), QTime(1, 2)), varDate},
        {true, varBoolean},
        {QStringLiteral("x"), varString},
        {list({1, 2}), varArray | varVariant},
    };
    for (const Case &c : cases) EXPECT_EQ(VarType(c.value), c.type) << qPrintable(c.value.metaType().name());
}

TEST(FuncoesVariantes, ReadersGiveZeroForNullAndEmpty)
{
    // The last value is a null that carries the text type. It reads as zero like the others,
    // whereas an empty text that is not null is refused by the number readers.
    for (const QVariant &v : {VarNull(), VarEmpty(), QVariant(QMetaType::fromType<QString>())}) {
        EXPECT_EQ(VarAsString(v), QString());
        // The character reader falls back to a blank, not to a NUL character.
        EXPECT_EQ(VarAsChar(v), QChar(u' '));
        EXPECT_EQ(VarAsInteger(v), 0);
        EXPECT_EQ(VarAsCurrency(v), Currency());
        EXPECT_EQ(VarAsFloat(v), 0.0);
        EXPECT_EQ(VarAsDateTime(v), TDateTime());
        EXPECT_FALSE(VarAsBoolean(v));
    }
}

TEST(FuncoesVariantes, ReadersConvertText)
{
    // Brazilian and plain number forms.
    EXPECT_EQ(VarAsFloat(QStringLiteral("1.234,56")), 1234.56);
    // With no comma present the dot is the decimal mark. When there is a comma, as in the line
    // before, the dots are thousands marks and are dropped.
    EXPECT_EQ(VarAsFloat(QStringLiteral("1234.56")), 1234.56);
    EXPECT_EQ(VarAsFloat(QStringLiteral(" -0,5 ")), -0.5);
    EXPECT_EQ(VarAsInteger(QStringLiteral("42")), 42);
    // raw() counts ten-thousandths, so 1.234,5678 is 12345678 and 0.0001 is 1.
    EXPECT_EQ(VarAsCurrency(QStringLiteral("1.234,5678")).raw(), 12345678);
    EXPECT_EQ(VarAsCurrency(money("0.0001")).raw(), 1);
    EXPECT_EQ(VarAsDateTime(QStringLiteral("05/01/2024 13:04")), TDateTime::encode(2024, 1, 5, 13, 4));
    EXPECT_EQ(VarAsDateTime(QStringLiteral("2024-01-05 13:04:05.250")), TDateTime::encode(2024, 1, 5, 13, 4, 5, 250));
    EXPECT_EQ(VarAsDateTime(QDate(2024, 1, 5)), TDateTime::encode(2024, 1, 5));
    EXPECT_TRUE(VarAsBoolean(QStringLiteral("true")));
    EXPECT_FALSE(VarAsBoolean(QStringLiteral("0")));
    EXPECT_EQ(VarAsChar(QStringLiteral("Sim")), QChar(u'S'));
    // Reals round to the nearest whole number, halves to even.
    EXPECT_EQ(VarAsInteger(2.5), 2);
    // 2.5 and 3.5 both lie halfway; the even neighbours are 2 and 4. Rounding halves up would give
    // 3 for the first.
    EXPECT_EQ(VarAsInteger(3.5), 4);
    EXPECT_EQ(VarAsInteger(money("-7.6")), -8);

    EXPECT_EQ(MessageOf<EConvertError>([] { VarAsInteger(QStringLiteral("abc")); }), text("'abc' não é um valor inteiro válido."));
    // Text has to be a whole number already: "12,5" is refused, although the real number 2.5 is
    // rounded.
    EXPECT_EQ(MessageOf<EConvertError>([] { VarAsInteger(QStringLiteral("12,5")); }), text("'12,5' não é um valor inteiro válido."));
    // 1 shifted by 40 is 1099511627776, beyond a 32-bit integer. It is refused, not cut to its low
    // bits.
    EXPECT_EQ(MessageOf<EConvertError>([] { VarAsInteger(QVariant::fromValue<qint64>(1LL << 40)); }),
              text("'1099511627776' não é um valor inteiro válido."));
    EXPECT_EQ(MessageOf<EConvertError>([] { VarAsFloat(QStringLiteral("1x")); }), text("'1x' não é um valor numérico válido."));
    // An empty text is a value and not a number, so it is an error here, where Null would give
    // zero.
    EXPECT_EQ(MessageOf<EConvertError>([] { VarAsCurrency(QString()); }), text("'' não é um valor numérico válido."));
    EXPECT_EQ(MessageOf<EConvertError>([] { VarAsDateTime(QStringLiteral("31/02/2024")); }), text("'31/02/2024' não é uma data válida."));
    // An array has no single text. Just the fact of an error is checked, by comparing with the
    // marker for no error.
    EXPECT_NE(MessageOf<EConvertError>([] { VarAsString(list({1})); }), NoError);
}

TEST(FuncoesVariantes, TextOfValues)
{
    struct Case {
        QVariant value;
        const char *text;
    };
    // As a double, 0.1 + 0.2 is 0.30000000000000004, so the text must use fewer digits than the
    // exact value to give "0,3". Numbers get a decimal comma and no thousands marks. A date at
    // midnight is written without a time; any other hour brings the seconds too.
    const Case cases[] = {
        {1234567, "1234567"},
        {1234.5, "1234,5"},
        {0.1 + 0.2, "0,3"},
        {money("-12.5"), "-12,5"},
        {true, "True"},
        {date(2024, 1, 5), "05/01/2024"},
        {date(2024, 1, 5, 13, 4), "05/01/2024 13:04:00"},
        {QStringLiteral("texto"), "texto"},
    };
    for (const Case &c : cases) EXPECT_EQ(VarAsString(c.value), text(c.text)) << c.text;
}

TEST(FuncoesVariantes, ZeroValueAndConvert)
{
    // The zero value keeps the type asked for; any other code gives Null.
    for (int type : {varSmallint, varInteger, varByte, varInt64, varSingle, varDouble, varCurrency, varDate,
                     varBoolean, varString}) {
        const QVariant zero = VarZeroValue(type);
        EXPECT_EQ(VarType(zero), type) << type;
        // Going through varDouble lets one comparison serve numbers, dates, booleans and text
        // alike.
        EXPECT_EQ(VarAsFloat(VarConvert(zero, varDouble)), 0.0) << type;
    }
    EXPECT_TRUE(VarIsNull(VarZeroValue(varVariant)));

    // Null converts to the zero of the type asked for and is no longer Null afterwards.
    EXPECT_EQ(VarType(VarConvert(VarNull(), varInteger)), varInteger);
    // VarConvert takes an empty text as zero, while VarAsCurrency raises an error for the same
    // text. Swapping one routine for the other changes what a blank field does.
    EXPECT_EQ(VarConvert(QString(), varCurrency).value<Currency>(), Currency());
    const QVariant n = VarConvert(QStringLiteral("12"), varSmallint);
    EXPECT_EQ(VarType(n), varSmallint);
    EXPECT_EQ(VarAsInteger(n), 12);
    EXPECT_EQ(VarConvert(QStringLiteral("1,25"), varCurrency).value<Currency>().raw(), 12500);
    EXPECT_EQ(VarConvert(12.5, varString).toString(), QStringLiteral("12,5"));
    // A byte ends at 255. The error takes the place of a silent wrap, which would turn 300 into
    // 44.
    EXPECT_EQ(MessageOf<EConvertError>([] { VarConvert(300, varByte); }), text("O valor 300 está fora dos limites do tipo Byte."));
}

TEST(FuncoesVariantes, CompareVar)
{
    struct Case {
        QVariant a, b;
        bool equal;
    };
    // Null equals Null of any type and nothing else, and Empty likewise equals just Empty; neither
    // equals 0. Money is compared without tolerance, so 0.0001 differs from 0. The array rule
    // depends on the order of the arguments: {1} against {1, 2} is equal because one element is
    // looked at, {1, 2} against {1} is not. An empty first array has nothing to compare and so
    // equals even the number 5.
    const Case cases[] = {
        {QStringLiteral("1"), 1, true},              // text read as a number
        {QStringLiteral("a"), 1, false},             // cannot be compared: unequal, no error
        {1, 1.0, true},
        {QVariant::fromValue<qint64>(3), QVariant::fromValue<uchar>(3), true},
        {money("1.5"), 1.5, true},
        {money("0.0001"), 0, false},
        {money("2"), 2, true},
        {QStringLiteral("abc"), QStringLiteral("ABC"), false},   // case-sensitive
        {QStringLiteral("abc"), QStringLiteral("abc"), true},
        {VarNull(), VarNull(), true},
        {VarNull(), QVariant(QMetaType::fromType<QString>()), true},
        {VarNull(), 0, false},
        {VarNull(), VarEmpty(), false},
        {VarEmpty(), VarEmpty(), true},
        {VarEmpty(), 0, false},
        {date(2024, 1, 5), QStringLiteral("05/01/2024"), true},
        {date(2024, 1, 5), QDate(2024, 1, 5), true},
        {1, list({1}), false},
        // Arrays compare element by element over the first one's bounds.
        {list({1, QStringLiteral("x")}), list({1.0, QStringLiteral("x")}), true},
        {list({1, 2}), list({1, 3}), false},
        {list({1, 2}), list({1}), false},
        {list({1, 2}), 1, false},
        {list({}), 5, true},
        {list({1}), list({1, 2}), true},
    };
    // The row number is the label of a failure, as the rows have no common text to print.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CompareVar(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
}

TEST(FuncoesVariantes, NullIfAndNullIn)
{
    // NullIfVar gives Null when its two arguments are equal and otherwise the first one unchanged.
    EXPECT_TRUE(VarIsNull(NullIfVar(0, 0)));
    EXPECT_TRUE(VarIsNull(NullIfVar(QString(), QString())));
    EXPECT_EQ(NullIfVar(5, 0), QVariant(5));
    // The value itself or one of an array's elements may be the Null. Empty does not count as one.
    EXPECT_TRUE(NullInVar(VarNull()));
    EXPECT_FALSE(NullInVar(VarEmpty()));
    EXPECT_TRUE(NullInVar(list({1, VarNull()})));
    EXPECT_FALSE(NullInVar(list({1, 2})));
}

TEST(FuncoesVariantes, BetWeenOrdersLikeCompare)
{
    // Both bounds belong to the range, and 10.5 is compared as it is, not rounded to 10 first.
    EXPECT_TRUE(BetWeen(5, 1, 10));
    EXPECT_TRUE(BetWeen(1, 1, 10));
    EXPECT_TRUE(BetWeen(10, 1, 10));
    EXPECT_FALSE(BetWeen(10.5, 1, 10));
    // The types may be mixed: the text "1" is read as a number because the value is money.
    EXPECT_TRUE(BetWeen(money("9.99"), QStringLiteral("1"), 10));
    EXPECT_TRUE(BetWeen(QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")));
    // Text is ordered by character code, where "B" (66) comes before "a" (97) and so lies below
    // the range.
    EXPECT_FALSE(BetWeen(QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("c")));
    EXPECT_TRUE(BetWeen(date(2024, 1, 5, 12), date(2024, 1, 5), date(2024, 1, 6)));
    // CompareVar can answer "not equal" for values that do not match in kind, but a range needs an
    // order. Text that is no number, or Null, raises an error here.
    EXPECT_THROW(BetWeen(QStringLiteral("a"), 1, 10), EConvertError);
    EXPECT_THROW(BetWeen(VarNull(), 1, 10), EConvertError);
}

TEST(FuncoesVariantes, ArraysScanAndGrow)
{
    // Begins without a value; the first VarAdd turns it into an array of one element. Bounds count
    // from 0, and the high bound is the last index, not the count.
    QVariant names;
    VarAdd(names, QStringLiteral("Mesa"));
    EXPECT_EQ(MyVarArrayLowBound(names), 0);
    EXPECT_EQ(MyVarArrayHighBound(names), 0);
    VarAdd(names, QStringLiteral("Balcão"));
    EXPECT_EQ(MyVarArrayHighBound(names), 1);
    EXPECT_EQ(VarScan(names, QStringLiteral("Balcão")), 1);
    EXPECT_TRUE(InVarSet(names, QStringLiteral("Mesa")));
    EXPECT_FALSE(InVarSet(names, QStringLiteral("mesa")));

    QVariant scalar = 7;   // whatever a non-array held, it becomes a one-element array
    VarAdd(scalar, 8);
    // The 7 is lost: the array holds just the added 8.
    EXPECT_EQ(scalar.toList(), QVariantList{8});

    const QVariant fives = MyVarArrayCreate(3, 5);
    EXPECT_EQ(fives.toList(), (QVariantList{5, 5, 5}));
    // The search compares as CompareVar does, so the text "5" matches the number 5. The first of
    // the three matches is reported.
    EXPECT_EQ(VarScan(fives, QStringLiteral("5")), 0);
    EXPECT_EQ(VarScan(fives, 6), -1);
    // Null and Empty are searched as if they had no elements and give -1. A plain number such as 5
    // raises an error instead.
    EXPECT_EQ(VarScan(VarNull(), 5), -1);
    EXPECT_EQ(VarScan(VarEmpty(), 5), -1);
    EXPECT_EQ(MyVarArrayHighBound(VarEmpty()), -1);
    try {
        VarScan(5, 5);
        FAIL() << "a scalar is not an array";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("One-dimensional variant array expected"));
    }
}

TEST(FuncoesVariantes, VarToDelimStr)
{
    struct Case {
        QVariant value;
        const char *sep;
        const char *format;
        const char *text;
    };
    // Nested arrays are flattened into the same list, and a Null inside adds an empty text but
    // keeps its separator. A number format may have sections for positive, negative and zero,
    // parted by semicolons; with a single section a negative gets a minus sign. "0" forces a digit
    // and "#" does not, so 0.25 with "#.00" gives ",25". A leading comma asks for thousands marks.
    // In dates "mm" after the hour means minutes and elsewhere the month: "hh:mm" gives 13:04.
    // Text inside double quotes is copied.
    const Case cases[] = {
        // While the joined text is empty the next element comes without a separator.
        {list({QString(), QStringLiteral("b")}), ",", "", "b"},
        {list({QStringLiteral("a"), QString(), QStringLiteral("c")}), ",", "", "a,,c"},
        {list({1, list({2, 3}), VarNull(), 4}), ";", "", "1;2;3;;4"},
        {QStringLiteral("x"), ",", "", "x"},
        {1234.5, "", ",0.00;-,0.00", "1.234,50"},
        {-1234.5, "", ",0.00;-,0.00", "-1.234,50"},
        {-3, "", "0.0", "-3,0"},
        {money("2.675"), "", "0.00", "2,68"},
        {1.5, "", "#.##", "1,5"},
        {0.25, "", "#.00", ",25"},
        {7, "", "00000", "00007"},
        {0, "", "0.00;-0.00;\"zero\"", "zero"},
        {12, "", "\"R$ \"0.00", "R$ 12,00"},
        {list({1, 2.5}), "|", "0.0", "1,0|2,5"},
        {date(2024, 1, 5, 13, 4), "", "dd/mm/yyyy hh:nn", "05/01/2024 13:04"},
        {date(2024, 1, 5, 13, 4), "", "hh:mm \"h\" d/m/yy", "13:04 h 5/1/24"},
        {QStringLiteral("12"), "", "0.00", "12"},   // text is written as it is
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarToDelimStr(c.value, text(c.sep), text(c.format)), text(c.text)) << c.text;
}

TEST(FuncoesVariantes, StrParamValue)
{
    struct Case {
        const char *text, *name, *expected;
    };
    // A name has to fill its item from the first character to the equals sign, so "Source=1" is no
    // answer for "Data Source" and a blank after the semicolon hides the item. An empty value
    // without quotes is passed over and the search goes on: "Name=;Name=7" gives 7. Quotes are
    // removed from the value, and separators between them do not end it.
    const Case cases[] = {
        {"Provider=X;data source=SRV01;Initial Catalog=Bar", "Data Source", "SRV01"},   // case ignored
        {"Provider=X; Data Source=SRV01", "Data Source", "<default>"},                  // the blank begins the item
        {"Nome=\"a;b\";X=1", "Nome", "a;b"},
        {"Nome=\"a;b\";X=1", "X", "1"},
        {"Name=;Name=7", "Name", "7"},
        {"Name=", "Name", "<default>"},
        {"Source=1;Data Source=2", "Data Source", "2"},
        {"", "A", "<default>"},
        {"A=1;", "A", "1"},
        {"A=\"\"", "A", ""},   // quotes make a value that is present but empty
        // A quoted value is one item: its inner "Name=" is not an item.
        {"Obs=\"x;Senha=1\";Senha=2", "Senha", "2"},
    };
    // The fallback is a text no row contains, so an absent item can be told from one present with
    // an empty value.
    for (const Case &c : cases)
        EXPECT_EQ(StrParamValue(text(c.text), text(c.name), QStringLiteral("<default>")), text(c.expected)) << c.text;
    EXPECT_EQ(StrParamValue(QStringLiteral("A=1|B=2"), QStringLiteral("B"), QString(), u'|'), QStringLiteral("2"));
}

TEST(FuncoesVariantes, ParamValueStrDelim)
{
    const QString params = QStringLiteral("LINHAS=66;COLUNAS=;TAXA=10,5;DRIVER=Epson;DATA=05/01/2024");
    // The name is found without regard to case, and the result carries the type asked for, not
    // text.
    const QVariant lines = ParamValueStrDelim(params, QStringLiteral("linhas"), varInteger);
    EXPECT_EQ(VarType(lines), varInteger);
    EXPECT_EQ(lines.toInt(), 66);
    // An empty value and a missing name both give the zero of the type, so a caller cannot tell
    // them apart from the result.
    EXPECT_EQ(ParamValueStrDelim(params, QStringLiteral("COLUNAS"), varInteger), QVariant(0));
    EXPECT_EQ(ParamValueStrDelim(params, QStringLiteral("AUSENTE"), varBoolean), QVariant(false));
    EXPECT_EQ(ParamValueStrDelim(params, QStringLiteral("TAXA"), varCurrency).value<Currency>().raw(), 105000);
    EXPECT_EQ(ParamValueStrDelim(params, QStringLiteral("DATA"), varDate).value<TDateTime>(), TDateTime::encode(2024, 1, 5));
    EXPECT_EQ(ParamValueStrDelim(params, QStringLiteral("DRIVER"), varString), QVariant(QStringLiteral("Epson")));
    // The message names the value, the parameter and the type, so that a person who typed the text
    // can find the mistake.
    EXPECT_EQ(MessageOf<EConvertError>([&] { ParamValueStrDelim(params, QStringLiteral("DRIVER"), varInteger); }),
              text("O valor 'Epson' do parâmetro 'DRIVER' não pode ser convertido para o tipo 'Integer'.\r\n\r\n"
                   "Verifique o parâmetro digitado e tente novamente."));
}

TEST(FuncoesVariantes, ExtractStrDelim)
{
    struct Case {
        const char *text, *delimiter;
        QStringList parts;
    };
    // An empty part between two delimiters is kept. Double quotes group text and are removed;
    // apostrophes do neither, so they stay in the part. A quote that is not closed before the line
    // break, or stands alone, is ordinary text. With an empty delimiter the whole text is one
    // part.
    const Case cases[] = {
        {"a;;b", ";", {"", "a", "", "b"}},
        {"\"x;y\";z", ";", {"", "x;y", "z"}},
        {"a;", ";", {"", "a"}},   // a delimiter at the very end yields no further part
        {"", ";", {""}},
        {"'a|b'|c", "|", {"", "'a|b'", "c"}},
        {"\"it's;ok\";x", ";", {"", "it's;ok", "x"}},   // an apostrophe does not close a double quote
        {"\"a\nb\"\nc", "\n", {"", "\"a", "b\"", "c"}},   // a line break ends a part even inside quotes
        {"ab", "", {"", "ab"}},
        {"\"", ";", {"", "\""}},
    };
    for (const Case &c : cases) {
        QStringList parts{QString()};   // first entry: a marker, so that no part at all shows too
        // Filled beforehand because the call that finds no further part must also empty this
        // variable, which is checked after the loop.
        QString part = QStringLiteral("stale");
        // The position counts from 1 and each call moves it past the delimiter, so it must be set
        // anew for each text.
        int pos = 1;
        while (ExtractStrDelim(text(c.text), part, pos, text(c.delimiter))) parts.append(part);
        EXPECT_TRUE(part.isEmpty()) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    // In "1,22,333" position 3 is the first "2". Reading "22" stops at the comma at 5 and leaves
    // the position at 6, where "333" begins. This form returns the part itself, so an empty part
    // and the end of the text look the same.
    int pos = 3;
    EXPECT_EQ(ExtractStrDelim(QStringLiteral("1,22,333"), pos, QStringLiteral(",")), QStringLiteral("22"));
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(ExtractStrDelim(QStringLiteral("1,22,333"), pos, QStringLiteral(",")), QStringLiteral("333"));
    EXPECT_EQ(ExtractStrDelim(QStringLiteral("1,22,333"), pos, QStringLiteral(",")), QString());

    // Whole parts are compared without regard to case: "mesa" is found, "mes" is not. An empty
    // text is not found in an empty list.
    EXPECT_TRUE(StrInStrDelim(QStringLiteral("mesa"), QStringLiteral("Balcão;MESA;Delivery"), QStringLiteral(";")));
    EXPECT_FALSE(StrInStrDelim(QStringLiteral("mes"), QStringLiteral("Balcão;MESA"), QStringLiteral(";")));
    EXPECT_FALSE(StrInStrDelim(QString(), QString(), QStringLiteral(";")));

    // Parts count from 1, and a number outside the range, 0 included, gives an empty text.
    EXPECT_EQ(StringPart(QStringLiteral("a;b;c"), u';', 3), QStringLiteral("c"));
    EXPECT_EQ(StringPart(QStringLiteral("a;b;c"), u';', 4), QString());
    EXPECT_EQ(StringPart(QStringLiteral("\"a;b\";c"), u';', 2), QStringLiteral("b\""));   // no quote handling
    EXPECT_EQ(StringPart(QStringLiteral("a;b"), u';', 0), QString());
}

TEST(FuncoesVariantes, SmallSets)
{
    // The 3 appears twice, so the searches below have to report the first place, 0.
    QList<int> values{3, 5, 3};
    int index = -2;
    EXPECT_TRUE(IntInSet(values, 3, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(IntInSet(values, 4, index));
    // A number already present is not added again and its index, 1, is returned. 9 is new and goes
    // to the end, at index 3; the duplicate 3 stays.
    EXPECT_EQ(AddIntInSet(values, 5), 1);
    EXPECT_EQ(AddIntInSet(values, 9), 3);
    EXPECT_EQ(IntArrayToStr(values, QStringLiteral(", ")), QStringLiteral("3, 5, 3, 9"));
    EXPECT_TRUE(StrInSet({QStringLiteral("a"), QStringLiteral("B")}, QStringLiteral("B"), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(StrInSet({QStringLiteral("a"), QStringLiteral("B")}, QStringLiteral("b")));

    // The second argument is a bit to look for in the first. 6 is 4 + 2 and has bit 2, while 4 has
    // not. The sign bit is not found even when both values have it, but bit 30 is.
    EXPECT_TRUE(ByteInByteSet2(6, 2));
    EXPECT_FALSE(ByteInByteSet2(4, 2));
    EXPECT_FALSE(ByteInByteSet2(qint32(0x80000000u), qint32(0x80000000u)));   // bit 31 alone
    EXPECT_TRUE(ByteInByteSet2(2147483647, 1 << 30));
}

TEST(FuncoesVariantes, InfoDesc)
{
    static const TInfoDesc especies[] = {{0, text("(Outras)"), {}}, {1, text("Dinheiro"), {}}, {2, text("Cheque"), {}}};
    EXPECT_EQ(InfoDesc(2, especies).Descrição, QStringLiteral("Cheque"));
    const TInfoDesc missing = InfoDesc(99, especies);
    // A code that is not in the table gives code 0 with an empty description, not the table's own
    // entry 0, "(Outras)". The description is what tells the two apart.
    EXPECT_EQ(missing.Código, 0);
    EXPECT_TRUE(missing.Descrição.isEmpty());
    // Given a text, the search goes by description and returns the entry with its code.
    EXPECT_EQ(InfoDesc(QStringLiteral("Dinheiro"), especies).Código, 1);
    EXPECT_EQ(InfoDesc(QStringLiteral("dinheiro"), especies).Código, 0);   // case significant

    const TAInfoDesc table{{10, QStringLiteral("Dez"), {}}, {20, QStringLiteral("Vinte"), {}}};
    // The lists begin with an old entry to show that DecodeInfoDesc replaces the contents and does
    // not append. Codes and descriptions keep the table's order, so the same index refers to the
    // same entry in both.
    QStringList codes{QStringLiteral("old")}, descriptions{QStringLiteral("old")};
    DecodeInfoDesc(table, codes, descriptions);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("Dez"), QStringLiteral("Vinte")}));
    QList<QPair<QString, int>> items{{QStringLiteral("old"), 1}};
    // This form gives pairs, description first and the code as a number instead of text.
    DecodeInfoDesc(table, items);
    EXPECT_EQ(items, (QList<QPair<QString, int>>{{QStringLiteral("Dez"), 10}, {QStringLiteral("Vinte"), 20}}));
}
