#include "security/Senhas.h"

#include "core/values/Funcoes.h"
#include "security/FuncoesCripto.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QStringList>
#include <array>
#include <openssl/evp.h>
#include <optional>

namespace Senhas {

namespace {

const QString Esquema = QStringLiteral("pbkdf2-sha256");
constexpr int TamanhoSal = 16;
constexpr int TamanhoHash = 32;
// A stored value asking for more work than this is refused rather than computed.
constexpr int IteracoesMaximas = 10000000;

struct THash {
    int iteracoes = 0;
    QByteArray sal;
    QByteArray hash;
};

// The same password typed in composed or decomposed form gives the same bytes. OpenSSL's
// PBKDF2 gives the standard's result, as any other, about five times faster than Qt's: a login
// costs the iterations it asks for and nothing more.
QByteArray derivar(const QString &senha, const QByteArray &sal, int iteracoes)
{
    const QByteArray bytes = senha.normalized(QString::NormalizationForm_C).toUtf8();
    QByteArray chave(TamanhoHash, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                                     reinterpret_cast<const unsigned char *>(sal.constData()), int(sal.size()), iteracoes,
                                     EVP_sha256(), TamanhoHash, reinterpret_cast<unsigned char *>(chave.data()));
    Funcoes::MyAssert(ok == 1, QStringLiteral("Não foi possível calcular o hash da senha."));
    return chave;
}

std::optional<QByteArray> base64(const QString &text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

std::optional<THash> lerHash(const QString &armazenada)
{
    const QStringList partes = armazenada.split(u'$');
    if (partes.size() != 4 || partes[0] != Esquema) return std::nullopt;
    bool ok = false;
    const int iteracoes = partes[1].toInt(&ok);
    if (!ok || iteracoes < 1 || iteracoes > IteracoesMaximas) return std::nullopt;
    const auto sal = base64(partes[2]);
    const auto hash = base64(partes[3]);
    if (!sal || !hash || hash->size() != TamanhoHash) return std::nullopt;
    return THash{iteracoes, *sal, *hash};
}

// Time independent of where the values differ; only their lengths show.
bool iguais(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) return false;
    volatile unsigned char diferenca = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diferenca = diferenca | (a[i] ^ b[i]);
    return diferenca == 0;
}

QByteArrayView bytesDe(const QString &s)
{
    return QByteArrayView(reinterpret_cast<const char *>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
}

} // namespace

QString HashSenha(const QString &senha, int iteracoes)
{
    Funcoes::MyAssert(iteracoes >= 1 && iteracoes <= IteracoesMaximas, QStringLiteral("Número de iterações inválido."));
    std::array<quint32, TamanhoSal / 4> aleatorio;
    QRandomGenerator::system()->fillRange(aleatorio.data(), aleatorio.size());
    const QByteArray sal(reinterpret_cast<const char *>(aleatorio.data()), TamanhoSal);
    return QStringList{Esquema, QString::number(iteracoes), QString::fromLatin1(sal.toBase64()),
                       QString::fromLatin1(derivar(senha, sal, iteracoes).toBase64())}
        .join(u'$');
}

bool EhHash(const QString &armazenada) { return lerHash(armazenada).has_value(); }

bool VerificaSenha(const QString &senha, const QString &armazenada)
{
    if (const auto h = lerHash(armazenada)) return iguais(derivar(senha, h->sal, h->iteracoes), h->hash);
    QString embaralhada;
    try {
        embaralhada = Funcoes::CriptoStr255(senha);
    } catch (const Exception &) {
        return false;   // a character no scrambled value can hold
    }
    return iguais(bytesDe(embaralhada), bytesDe(armazenada));
}

QString SenhaAtualizada(const QString &senha, const QString &armazenada)
{
    const auto h = lerHash(armazenada);
    if (h && h->iteracoes >= IteracoesPadrao) return {};
    return HashSenha(senha);
}

} // namespace Senhas
