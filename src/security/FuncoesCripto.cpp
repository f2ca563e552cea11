/*
 * Scrambles text with a positional XOR mask over its Windows-1252 bytes. CriptoStr255 masks the
 * text, reverses it and masks it again through EncodeStr255 and ReverseStr; each step undoes
 * itself and their order is symmetric, so DeCriptoStr255 can run the very same steps. No state is
 * kept between calls.
 */
#include "security/FuncoesCripto.h"

#include "core/values/Codec.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"

#include <algorithm>

namespace Funcoes {

namespace {

// Decides the stored form of every scrambled password, so it never changes.
const QString DefaultKey = QStringLiteral("73915284607");

int keyValue(QChar c)
{
    const QString plain = PlainText(QString(c).toUpper());
    const QChar p = plain.isEmpty() ? QChar() : plain.at(0);
    if (p >= u'0' && p <= u'9') return p.unicode() - u'0';
    if (p >= u'A' && p <= u'Z') return p.unicode() - u'A' + 10;
    return 0;
}

} // namespace

void EncodeStr255(const QString &S, const QString &Key, QString &Result)
{
    Result.clear();
    const QString key = Key.isEmpty() ? DefaultKey : Key;
    const SingleByteCodec ansi = SingleByteCodec::ansi();
    QByteArray bytes = ansi.encode(S);
    for (qsizetype i = 1; i <= bytes.size(); ++i) {
        const unsigned char t = static_cast<unsigned char>(bytes[i - 1]);
        // The 1-based i makes the mask start at the second key character: with key "AB", byte 1
        // takes 'B' (11) and byte 2 takes 'A' (10), so "a" (97) becomes 106. Another index would
        // make stored values unreadable.
        const unsigned char masked = t ^ static_cast<unsigned char>(keyValue(key.at(i % key.size())));
        if (masked == 0) MyExcept(QStringLiteral("Caractere zero encontrado na criptografia."));
        bytes[i - 1] = char(masked);
    }
    Result = ansi.decode(bytes);
}

QString ReverseStr(const QString &S)
{
    QList<uint> chars = S.toUcs4();   // keeps a surrogate pair in its order
    std::reverse(chars.begin(), chars.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), chars.size());
}

QString CriptoStr255(const QString &S, const QString &Key)
{
    QString once, result;
    EncodeStr255(S, Key, once);
    EncodeStr255(ReverseStr(once), Key, result);
    return result;
}

QString DeCriptoStr255(const QString &S, const QString &Key) { return CriptoStr255(S, Key); }

} // namespace Funcoes
