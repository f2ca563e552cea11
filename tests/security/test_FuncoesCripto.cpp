#include "TestHelpers.h"
#include "core/values/Codec.h"
#include "security/FuncoesCripto.h"

#include <gtest/gtest.h>

using namespace Funcoes;

namespace {
const QString ZeroChar = QStringLiteral("Caractere zero encontrado na criptografia.");
}

// Known answers worked out independently of this code from the mask's definition, so that a wrong key position,
// a missing reversal or a wrong key value shows.
TEST(FuncoesCripto, KnownScrambledForms)
{
    struct Case {
        QString plain, key, scrambled;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Senha1"), {}, QStringLiteral(":jljnX")},
        {QStringLiteral("QUILBORNE"), {}, QStringLiteral("FAWBBALZR")},
        {QStringLiteral("QUILBORNE"), QStringLiteral("73915284607"), QStringLiteral("FAWBBALZR")},
        // Key letters count 10..35 with case and accents ignored; other characters count 0.
        {QStringLiteral("QUILBORNE"), QStringLiteral("Zé9"), QStringLiteral("hN\x7f" "bBadU|")},
        {QStringLiteral("QUILBORNE"), QStringLiteral("Z-9"), QStringLiteral("fNqlBojUr")},
        {QStringLiteral("ação"), {}, QStringLiteral("iëïg")},
        {QString(), {}, QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CriptoStr255(c.plain, c.key), c.scrambled) << c.plain.toStdString();
        EXPECT_EQ(DeCriptoStr255(c.scrambled, c.key), c.plain) << c.plain.toStdString();
    }
}

// Every byte of the code page that can be scrambled comes back, including the codes the code
// page leaves undefined, which masked accented letters can reach.
TEST(FuncoesCripto, EveryCharacterComesBack)
{
    const SingleByteCodec ansi = SingleByteCodec::ansi();
    QByteArray all;
    for (int b = 36; b < 256; ++b) all.append(char(b));   // above every key value: never zero
    const QString text = ansi.decode(all);
    const QString scrambled = CriptoStr255(text);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(CriptoStr255(scrambled), text);
    EXPECT_EQ(DeCriptoStr255(scrambled), CriptoStr255(scrambled));
}

TEST(FuncoesCripto, OneCharacterIsMaskedTwiceWithTheSameValue)
{
    for (const QString &s : {QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("7")})
        EXPECT_EQ(CriptoStr255(s), s);
}

// With the default key the first character uses the key's second digit (3): chr(3) XOR 3 is 0.
TEST(FuncoesCripto, ZeroCharacterRaisesAndLeavesNoResult)
{
    QString result = QStringLiteral("antes");
    EXPECT_EQ(MessageOf([&] { EncodeStr255(QString(QChar(3)) + QStringLiteral("bc"), {}, result); }), ZeroChar);
    EXPECT_TRUE(result.isEmpty());
    // Line feed masked by 9 at the end becomes 3, which the second pass meets at the start.
    EXPECT_EQ(MessageOf([] { CriptoStr255(QStringLiteral("a\n")); }), ZeroChar);
    EncodeStr255(QString(QChar(3)), QStringLiteral("12"), result);   // key value 2 here
    EXPECT_EQ(result, QString(QChar(1)));
}

TEST(FuncoesCripto, ReverseStr)
{
    EXPECT_EQ(ReverseStr(QStringLiteral("abç")), QStringLiteral("çba"));
    EXPECT_EQ(ReverseStr(QString()), QString());
    EXPECT_EQ(ReverseStr(QStringLiteral("a\U0001F600b")), QStringLiteral("b\U0001F600a"));
}
