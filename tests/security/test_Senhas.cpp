#include "security/FuncoesCripto.h"
#include "security/Senhas.h"

#include <QtCore/QStringList>
#include <gtest/gtest.h>

using namespace Senhas;

namespace {
constexpr int Poucas = 1000;   // keeps the tests quick; the format carries the count
}

TEST(Senhas, HashFormatAndRandomSalt)
{
    const QString a = HashSenha(QStringLiteral("segredo"), Poucas);
    const QString b = HashSenha(QStringLiteral("segredo"), Poucas);
    const QStringList parts = a.split(u'$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1], QStringLiteral("1000"));
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_NE(a, b);   // a fresh salt for each password
    EXPECT_TRUE(EhHash(a));
    EXPECT_TRUE(VerificaSenha(QStringLiteral("segredo"), a));
    EXPECT_TRUE(VerificaSenha(QStringLiteral("segredo"), b));
}

// Values computed elsewhere (the standard's test vector, and a password with accents given as
// UTF-8 in composed form) verify: the stored format is the documented one.
TEST(Senhas, KnownHashesVerify)
{
    EXPECT_TRUE(VerificaSenha(QStringLiteral("passwd"),
                              QStringLiteral("pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=")));
    const QString accented =
        QStringLiteral("pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$my+9weXp8wUQ/cKbhWUETKPLHrA5Q/sRIpLibGk7ywo=");
    EXPECT_TRUE(VerificaSenha(QStringLiteral("Maçã 2024"), accented));
    EXPECT_TRUE(VerificaSenha(QStringLiteral("Mac\u0327a\u0303 2024"), accented));   // typed decomposed
    EXPECT_FALSE(VerificaSenha(QStringLiteral("maçã 2024"), accented));                // case counts
    EXPECT_FALSE(VerificaSenha(QStringLiteral("Maçã 2024 "), accented));
}

TEST(Senhas, WrongPasswordsAndDamagedValuesAreRefused)
{
    const QString stored = HashSenha(QStringLiteral("Segredo"), Poucas);
    for (const QString &typed : {QStringLiteral("segredo"), QStringLiteral("SEGREDO"), QStringLiteral("Segred"),
                                 QString(), QStringLiteral("Segredo\u0001")})
        EXPECT_FALSE(VerificaSenha(typed, stored)) << typed.toStdString();

    const QStringList p = stored.split(u'$');
    const QStringList damaged = {
        QStringList{p[0], p[1], p[2]}.join(u'$'),                          // no hash
        QStringList{p[0], QStringLiteral("0"), p[2], p[3]}.join(u'$'),     // no iterations
        QStringList{p[0], QStringLiteral("-5"), p[2], p[3]}.join(u'$'),
        QStringList{p[0], QStringLiteral("999999999"), p[2], p[3]}.join(u'$'),   // absurd work
        QStringList{p[0], p[1], QStringLiteral("!!!"), p[3]}.join(u'$'),  // salt not base64
        QStringList{p[0], p[1], QString(), p[3]}.join(u'$'),
        QStringList{p[0], p[1], p[2], p[3].left(20)}.join(u'$'),          // short hash
        QStringList{QStringLiteral("pbkdf2-sha1"), p[1], p[2], p[3]}.join(u'$'),
        QString(),
    };
    for (const QString &value : damaged) {
        EXPECT_FALSE(EhHash(value)) << value.toStdString();
        EXPECT_FALSE(VerificaSenha(QStringLiteral("Segredo"), value)) << value.toStdString();
    }
}

// Values written by older versions: the scrambled form, compared exactly.
TEST(Senhas, OldScrambledValuesVerify)
{
    const QString old = Funcoes::CriptoStr255(QStringLiteral("Quilborne"));
    EXPECT_FALSE(EhHash(old));
    EXPECT_TRUE(VerificaSenha(QStringLiteral("Quilborne"), old));
    EXPECT_FALSE(VerificaSenha(QStringLiteral("QUILBORNE"), old));   // no longer ignores case
    EXPECT_FALSE(VerificaSenha(QStringLiteral("Quilborn"), old));
    // A typed character that cannot be scrambled is a wrong password, not an error.
    EXPECT_FALSE(VerificaSenha(QString(QChar(3)), old));
    // Empty stays empty in the old form.
    EXPECT_TRUE(VerificaSenha(QString(), QString()));
    EXPECT_FALSE(VerificaSenha(QStringLiteral("x"), QString()));
}

TEST(Senhas, UpgradeAtNextSuccessfulLogin)
{
    const QString typed = QStringLiteral("Quilborne");
    const QString fromOld = SenhaAtualizada(typed, Funcoes::CriptoStr255(typed));
    ASSERT_TRUE(EhHash(fromOld));
    EXPECT_EQ(fromOld.section(u'$', 1, 1).toInt(), IteracoesPadrao);
    EXPECT_TRUE(VerificaSenha(typed, fromOld));
    EXPECT_FALSE(VerificaSenha(QStringLiteral("quilborne"), fromOld));

    EXPECT_TRUE(SenhaAtualizada(typed, fromOld).isEmpty());   // already current

    const QString weak = HashSenha(typed, Poucas);             // fewer iterations than today's
    const QString strengthened = SenhaAtualizada(typed, weak);
    EXPECT_EQ(strengthened.section(u'$', 1, 1).toInt(), IteracoesPadrao);
    EXPECT_TRUE(VerificaSenha(typed, strengthened));
}
