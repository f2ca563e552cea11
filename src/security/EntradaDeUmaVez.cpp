/*
 * Passes a login between two runs through a token held in two places: its text in a file, its hash
 * in a database row. Emite writes the file first and the row second. Consome checks the path,
 * reads and removes the file, deletes the row, and only then judges computer, age and file
 * permissions. Both ends take the time from the database server, so the workstation's clock plays
 * no part in the age.
 */
#include "security/EntradaDeUmaVez.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace EntradaDeUmaVez {

namespace {

constexpr double Validade = 1.0 / 1440;   // one minute, in days

TConnection &Db() { return *TConnection::Default(); }

// Hashes the 64 hexadecimal digits as text, not the 32 bytes behind them. Trimming makes the line
// end in the file irrelevant.
QString Hash(const QByteArray &Token)
{
    return QString::fromLatin1(QCryptographicHash::hash(Token.trimmed(), QCryptographicHash::Sha256).toHex());
}

QString Computador() { return Funcoes::InfoSessao().NomeDaRede; }

} // namespace

QString Pasta() { return Funcoes::PastaPrivadaDosDados(QStringLiteral("Entradas")); }

QString Emite()
{
    const QString usuario = Funcoes::InfoSessao().CodigoDoUsuario;
    if (usuario.isEmpty()) throw Exception(QStringLiteral("Desculpe, nenhum usuário entrou no sistema."));
    // 32 bytes become 64 digits, the length Consome demands.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    const QByteArray token = bytes.toHex();

    // The name must keep to the pattern in EhArquivoDeEntrada, or Consome refuses the file.
    const QString nome = Pasta() + QStringLiteral("/T") + QString::fromLatin1(token.left(16)) + QStringLiteral(".txt");
    // An existing name, a short write (65 bytes are expected, with the line feed) or a failed
    // flush raises before any row exists.
    QFile arquivo(nome);
    // A new file, owner-only from its first byte.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        || arquivo.write(token + '\n') != token.size() + 1 || !arquivo.flush())
        throw Exception(QStringLiteral("Desculpe, não foi possível gravar o arquivo de entrada \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(nome), arquivo.errorString()));
    arquivo.close();

    const TDateTime agora = DataBase::ServerNow();
    // The cutoff for old rows is an hour, 1.0 / 24 of a day. If either statement fails the file
    // goes too, so none stays behind without its row.
    try {
        // Tokens nobody used are of no use after their minute.
        Db().Execute(QStringLiteral("DELETE FROM EntradasDeUmaVez WHERE DataDaInclusão < :D"),
                     {QVariant::fromValue(TDateTime(agora - 1.0 / 24))});
        Db().Execute(QStringLiteral("INSERT INTO EntradasDeUmaVez (DataDaInclusão, Usuário, Computador, Hash) "
                                    "VALUES (:D, :U, :C, :H)"),
                     {QVariant::fromValue(agora), usuario.toInt(), Computador(), Hash(token)});
    } catch (...) {
        QFile::remove(nome);
        throw;
    }
    return nome;
}

// "T0123456789abcdef.txt" fits; capital digits do not. The folder is compared after resolving
// links, but lstat looks at the file itself, so a link in its place is refused.
bool EhArquivoDeEntrada(const QString &Arquivo)
{
    static const QRegularExpression forma(QStringLiteral("^T[0-9a-f]{16}\\.txt$"));
    const QFileInfo info(Arquivo);
    if (Arquivo.isEmpty() || !forma.match(info.fileName()).hasMatch()) return false;
    const QString pasta = QFileInfo(Pasta()).canonicalFilePath();
    // A missing folder has an empty canonical path; without the first test two missing folders
    // would compare as equal.
    if (pasta.isEmpty() || QFileInfo(info.absolutePath()).canonicalFilePath() != pasta) return false;
    struct stat st;
    return ::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0 && S_ISREG(st.st_mode)
           && st.st_uid == ::geteuid();
}

QString Consome(const QString &Arquivo)
{
    // Only a file this program made for it: any other path given on the command line is left
    // as it is, never removed.
    if (!EhArquivoDeEntrada(Arquivo))
        throw Exception(QStringLiteral("Desculpe, \"%1\" não é um arquivo de entrada deste programa; ele não foi lido "
                                       "nem apagado. Entre com o seu usuário e a sua senha.")
                            .arg(QDir::toNativeSeparators(Arquivo)));
    QFile arquivo(Arquivo);
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther;
    QByteArray token;
    // Read now because the file is gone by the time the answer is used.
    const bool privado = arquivo.exists() && !(arquivo.permissions() & outros);
    if (arquivo.open(QIODevice::ReadOnly)) token = arquivo.readLine(256).trimmed();
    arquivo.close();
    QFile::remove(Arquivo);
    // A file that could not be opened, or holds anything but 64 characters, ends here without
    // asking the database.
    if (token.size() != 64) return {};

    // Removed before it is judged: a token is tried once, whatever the outcome. One that others
    // could read is spent and refused.
    const TSqlRows r = Db().Select(QStringLiteral("DELETE FROM EntradasDeUmaVez WHERE Hash = :H "
                                                  "RETURNING Usuário, Computador, DataDaInclusão"),
                                   {Hash(token)});
    // The row is read and deleted by one statement, so of two runs presenting the same token at
    // most one finds it.
    if (!privado || r.rows.size() != 1) return {};
    const auto &row = r.rows.first();
    if (row.at(1).toString() != Computador()) return {};
    const double idade = DataBase::ServerNow() - Funcoes::VarAsDateTime(row.at(2));
    // Thirty seconds, about 0.00035 of a day, passes the limit of about 0.00069; ninety, about
    // 0.00104, does not. The absolute value also refuses an issue time over a minute ahead, and
    // the negated form refuses an age that is not a number.
    if (!(std::fabs(idade) <= Validade)) return {};
    return row.at(0).toString();
}

} // namespace EntradaDeUmaVez
