// Amounts in words and the modulus-11 check digit.

#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesExtenso.h"

#include <gtest/gtest.h>

using namespace Funcoes;

namespace {
// Checks the wording of numbers and money in Portuguese and a modulus-11 check digit, each through
// tables of input and expected result. The words are built up in stages, from single digits
// through groups below a thousand to full amounts with unit names. This helper decodes the UTF-8
// literals so accented words compare correctly.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }
}

TEST(FuncoesExtenso, WordsOfOneToNineHundredNinetyNine)
{
    struct Case {
        int n;
        const char *words;
    };
    // Exactly 100 is "Cem", but it becomes "Cento" once something follows. Zero gives an empty
    // text, and values outside the range give a marker text instead of an exception.
    const Case cases[] = {
        {0, ""}, {7, "Sete"}, {10, "Dez"}, {14, "Quatorze"}, {40, "Quarenta"}, {99, "Noventa e Nove"},
        {100, "Cem"}, {101, "Cento e Um"}, {111, "Cento e Onze"}, {115, "Cento e Quinze"},
        {210, "Duzentos e Dez"}, {600, "Seiscentos"}, {999, "Novecentos e Noventa e Nove"},
        {1000, "<Erro Extenso1_999>"}, {-1, "<Erro Extenso1_999>"},
    };
    for (const Case &c : cases) EXPECT_EQ(Extenso1_999(c.n), text(c.words)) << c.n;
    EXPECT_EQ(ExtensoDigito(u'3', 3), QStringLiteral("Trezentos"));
    // The second argument chooses the word series: 1 is ten to nineteen, so digit 0 reads "Dez",
    // and 3 is the hundreds.
    EXPECT_EQ(ExtensoDigito(u'0', 1), QStringLiteral("Dez"));
    EXPECT_EQ(ExtensoDigito(u'3', 4), QStringLiteral("<Erro ExtensoDigito>"));
    EXPECT_EQ(ExtensoDigito(u'x', 0), QStringLiteral("<Erro ExtensoDigito>"));
}

TEST(FuncoesExtenso, AmountsInReais)
{
    struct Case {
        const char *amount;
        const char *words;
    };
    // "de" appears before the unit only when nothing follows the millions or billions: "Um Milhão
    // de Reais", but "Um Milhão e Quinhentos Mil Reais". The largest amount accepted is one cent
    // below a trillion (10^12).
    const Case cases[] = {
        {"0", ""},
        {"0.01", "Um Centavo"},
        {"0.5", "Cinquenta Centavos"},
        {"1", "Um Real"},
        {"1.50", "Um Real e Cinquenta Centavos"},
        {"1.99", "Um Real e Noventa e Nove Centavos"},
        {"2", "Dois Reais"},
        {"100", "Cem Reais"},
        {"600.60", "Seiscentos Reais e Sessenta Centavos"},
        {"1001", "Um Mil e Um Reais"},
        {"1250.10", "Um Mil, Duzentos e Cinquenta Reais e Dez Centavos"},
        {"1000000", "Um Milhão de Reais"},
        {"1500000", "Um Milhão e Quinhentos Mil Reais"},
        {"2000000", "Dois Milhões de Reais"},
        {"2000000.01", "Dois Milhões de Reais e Um Centavo"},
        {"1000000000", "Um Bilhão de Reais"},
        {"1001000000", "Um Bilhão e Um Milhão de Reais"},
        {"999999999999.99", "Novecentos e Noventa e Nove Bilhões, Novecentos e Noventa e Nove Milhões, "
                            "Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove Reais e "
                            "Noventa e Nove Centavos"},
        {"1000000000000", "Valor muito grande"},
        // Cents are rounded half away from zero; the unit name follows the rounded amount.
        {"0.285", "Vinte e Nove Centavos"},
        {"0.004", ""},
        {"1.9999", "Dois Reais"},
    };
    for (const Case &c : cases) EXPECT_EQ(ExtensoDeGrana(Currency::fromString(c.amount)), text(c.words)) << c.amount;
}

TEST(FuncoesExtenso, NamesAreOptionalAndNegativesRefused)
{
    // Without names the cents are still spoken, as a bare number.
    EXPECT_EQ(Extenso(21.5), QStringLiteral("Vinte e Um e Cinquenta"));
    EXPECT_EQ(Extenso(3, QStringLiteral("Litro"), QStringLiteral("Litros")), text("Três Litros"));
    EXPECT_EQ(Extenso(1.01, QString(), QString(), QStringLiteral("Centavo")), QStringLiteral("Um e Um Centavo"));
    EXPECT_THROW(Extenso(-5), EConvertError);
    EXPECT_THROW(ExtensoDeGrana(Currency::fromString("-0.01")), EConvertError);
}

TEST(FuncoesExtenso, CheckDigitModulusEleven)
{
    struct Case {
        QVariant value;
        int digit;
    };
    // Digits are weighted 9, 8, 7 and so on from the right, starting again at 9 after 2, and the
    // digit is the sum modulo 11, with 10 written as 0. For 237: 7*9 + 3*8 + 2*7 = 101, remainder
    // 2. For 104: 36 + 0 + 7 = 43, remainder 10, so 0.
    const Case cases[] = {
        {1, 9},
        {237, 2},
        {QStringLiteral("237"), 2},
        {104, 0},
        {341, 7},
        {QStringLiteral("001"), 9},
        {99999, 7},                                   // sum 315
        {QStringLiteral("9999999999"), 0},            // sum 549, remainder 10
        {QString(), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(DV11(c.value), c.digit) << qPrintable(c.value.toString());
    // Only plain digits are accepted; a separator, a sign or a fraction throws.
    EXPECT_THROW(DV11(QStringLiteral("12-3")), EConvertError);
    EXPECT_THROW(DV11(-5), EConvertError);
    EXPECT_THROW(DV11(1.5), EConvertError);
}
