// The split of a cheque's CMC-7 line: the three accepted lengths (blanks ignored), the
// normalised line, the fields taken from it, and every output cleared on a refusal.

#include "collections/BankUtils.h"

#include <gtest/gtest.h>

namespace {

const QString Normal = QStringLiteral("<34101234<0180001235>700012345671:");

} // namespace

// The accepted rows carry one and the same cheque, cut as 341 0123 4 for bank and branch, 018
// 000123 5 for clearing code and cheque number, and 7 000123456 7 1 for the account. The digits 4,
// 5, 7 and 1 around those numbers do not come back in any output.
TEST(BankUtils, CMC7Campos2SplitsTheLineInItsThreeLengths)
{
    struct Caso {
        const char *linha;
        // Does double duty: it is the text the line must be rewritten to, and a null marks the row
        // as refused, which picks the branch taken in the loop.
        const char *normal;   // nullptr: refused
    };
    const Caso casos[] = {
        {"341012340180001235700012345671", "<34101234<0180001235>700012345671:"},        // 30 digits
        {"34101234 0180001235 700012345671", "<34101234<0180001235>700012345671:"},      // blanks between
        {"34101234<0180001235>700012345671", "<34101234<0180001235>700012345671:"},      // 32 characters
        {"34101234 X 0180001235 Y 700012345671", "<34101234<0180001235>700012345671:"},  // 32, any separators
        {"<34101234<0180001235>700012345671:", "<34101234<0180001235>700012345671:"},    // 34 characters
        {" <34101234<0180001235>700012345671; ", "<34101234<0180001235>700012345671:"},  // last one set
        {"<3410123A<0180001235>700012345671:", nullptr},                                  // a letter
        {"<00001234<0180001235>700012345671:", nullptr},                                  // bank 0
        {"<34100004<0180001235>700012345671:", nullptr},                                  // agency 0
        {"<34101234<0180000005>700012345671:", nullptr},                                  // cheque 0
        {"<34101234<0180001235>700000000001:", nullptr},                                  // account 0
        {"<34101234>0180001235<700012345671:", nullptr},                                  // separators swapped
        {"34101234018000123570001234567", nullptr},                                       // 29 digits
        {"", nullptr},
    };
    for (const Caso &c : casos) {
        // A fresh copy per row, because the call rewrites its first argument into the 34-character
        // form.
        QString linha = QString::fromUtf8(c.linha);
        // Nonzero numbers and "x" texts go in so that a refusal has to clear them; starting from 0
        // and empty text, an untouched output would pass unnoticed.
        quint16 banco = 9, agencia = 9;
        quint32 cheque = 9, conta = 9;
        QString compensacao = QStringLiteral("x"), dvCheque = QStringLiteral("x"), dvConta = QStringLiteral("x");
        const bool ok = BankUtils::CMC7Campos2(linha, banco, agencia, compensacao, dvCheque, cheque, dvConta, conta);
        if (!c.normal) {
            EXPECT_FALSE(ok) << c.linha;
            EXPECT_EQ(banco, 0) << c.linha;
            EXPECT_EQ(agencia, 0) << c.linha;
            EXPECT_EQ(cheque, 0u) << c.linha;
            EXPECT_EQ(conta, 0u) << c.linha;
            EXPECT_TRUE(compensacao.isEmpty() && dvCheque.isEmpty() && dvConta.isEmpty()) << c.linha;
            continue;
        }
        // Fatal on purpose: after an unexpected refusal the field checks below would only repeat
        // the same failure.
        ASSERT_TRUE(ok) << c.linha;
        EXPECT_EQ(linha, QString::fromUtf8(c.normal)) << c.linha;
        // Fixed values, so a new accepted row must describe this same cheque or bring its own
        // expectations.
        EXPECT_EQ(banco, 341);
        EXPECT_EQ(agencia, 123);
        EXPECT_EQ(compensacao, QStringLiteral("018"));
        EXPECT_EQ(cheque, 123u);
        EXPECT_EQ(conta, 123456u);
        EXPECT_EQ(dvCheque, QStringLiteral("*"));
        EXPECT_EQ(dvConta, QStringLiteral("*"));
    }
}
