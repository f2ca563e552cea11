/*
 * Copies a whole database under a new name beside the original, and works out the name, place and
 * connection string of such a copy. Each public function branches on the provider: PostgreSQL goes
 * through pg_dump and pg_restore run as child processes, any other provider is handled as a SQLite
 * file copied by the backup API. Both ways first create the target, refusing a name already taken,
 * and only then fill it; so what a failure removes is what this call made. Failures surface as
 * EDatabaseError, carrying the command that was run and the tool's or library's own text.
 */
#include "core/db/ReplicaDoBanco.h"

#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ReplicaDoBanco {

namespace {

// How long one of the server's programs may run: the command time-out of the creation.
constexpr int kEsperaMs = 1200 * 1000;

bool isPostgres(const TConnection &c) { return c.Provider() == prPostgreSQL; }

QString arquivoDoBanco(const TConnection &c) { return QFileInfo(c.DataSource().trimmed()).absoluteFilePath(); }

// The copy stays in the owner's folder with the owner's last extension: "/dados/matriz.db" and
// "filial" give "/dados/filial.db". An owner without extension gives the bare name.
QString arquivoDaCopia(const TConnection &c, const QString &nome)
{
    const QFileInfo dono(arquivoDoBanco(c));
    const QString extensao = dono.suffix();
    return dono.absoluteDir().filePath(nome + (extensao.isEmpty() ? QString() : u'.' + extensao));
}

// Doubles inner quotes, so D'Oeste becomes 'D''Oeste'. Needed because CREATE DATABASE takes no
// bound parameters.
QString literal(const QString &text)
{
    QString s = text;
    return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A database name as PostgreSQL keeps it: exactly as the connection names it.
QString identificador(const QString &name)
{
    QString s = name;
    return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// `what` fills the error's sql() and `detail` its driver text; the native code stays empty.
[[noreturn]] void falha(const QString &message, const QString &what, const QString &detail = {})
{
    throw EDatabaseError(message, EDatabaseError::Other, what, {}, detail);
}

// --------------------------------------------------------------------------------------------
// PostgreSQL

// The server's program `name`: the one of its major version, else the PATH's.
QString programa(TConnection &c, const QString &name)
{
    const TSqlRows r = c.Select(QStringLiteral("SELECT current_setting('server_version_num')"));
    // 160004 / 10000 gives 16. With no row, major is 0 and the search goes straight to the PATH.
    const int major = r.rows.isEmpty() ? 0 : r.rows.first()[0].toString().toInt() / 10000;
    const QString own = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(major).arg(name);
    // The matching version is preferred because pg_dump refuses a server newer than itself.
    if (major > 0 && QFileInfo(own).isExecutable()) return own;
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        falha(QStringLiteral("Desculpe, o programa %1 do PostgreSQL não foi encontrado neste computador.").arg(name), name);
    return found;
}

// -h host -p port [-U role]: the connection's server and role, never a password.
QStringList servidor(const TConnection &c)
{
    const QString source = c.DataSource().trimmed();
    QString host = source, port;
    // "servidor:5433" splits into host and port; when what follows the last colon is not a number,
    // the whole text stays the host.
    const qsizetype colon = source.lastIndexOf(u':');
    if (colon > 0) {
        bool ok = false;
        source.mid(colon + 1).toInt(&ok);
        if (ok) {
            host = source.left(colon);
            port = source.mid(colon + 1);
        }
    }
    // Makes the program fail at once when a password is missing, instead of asking for one nobody
    // can type.
    QStringList args{QStringLiteral("--no-password")};
    if (!host.isEmpty()) args << QStringLiteral("--host") << host;
    if (!port.isEmpty()) args << QStringLiteral("--port") << port;
    const QString user = Funcoes::StrParamValue(c.ConnectionString(), QStringLiteral("User ID")).trimmed();
    if (!user.isEmpty()) args << QStringLiteral("--username") << user;
    return args;
}

void executa(const QString &program, const QStringList &args, const QString &message)
{
    const QString what = QFileInfo(program).fileName() + u' ' + args.join(u' ');
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted()) falha(message, what, p.errorString());
    // The limit is 1,200,000 ms, 20 minutes for each program. The second wait lets the killed
    // process end before the caller starts to clean up.
    if (!p.waitForFinished(kEsperaMs)) {
        p.kill();
        p.waitForFinished();
        falha(message, what, QStringLiteral("tempo esgotado"));
    }
    // A crash and a non-zero exit code both count as failure, with the program's error output as
    // the detail.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        falha(message, what, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
}

void copiaPostgres(TConnection &c, const QString &nome, const QString &nomeDoArquivo)
{
    // Both programs are looked up before anything is created, so a missing one leaves nothing to
    // undo.
    const QString pgDump = programa(c, QStringLiteral("pg_dump"));
    const QString pgRestore = programa(c, QStringLiteral("pg_restore"));
    // the dump holds the users' password hashes and the customers' data: a folder of this
    // user alone (QTemporaryDir makes it 0700), removed with what it holds
    QTemporaryDir pasta(QDir::temp().filePath(QStringLiteral("gestaobar-replica-XXXXXX")));
    if (!pasta.isValid()) falha(QStringLiteral("Desculpe, não foi possível criar uma pasta temporária para a cópia."), {});
    // Only the last part of the given name is used, so a path in it cannot lead out of the
    // temporary folder.
    const QString arquivo = pasta.filePath(QFileInfo(nomeDoArquivo).fileName());

    // The new database first: a role without the right to make one hears it before the copy.
    // It takes the owner's encoding and collation.
    const TSqlRows r = c.Select(QStringLiteral("SELECT pg_encoding_to_char(encoding), datcollate, datctype FROM pg_database"
                                               " WHERE datname = current_database()"));
    // template0 is the template that accepts an encoding and collation different from its own. The
    // four values go in one arg() call, so a "%2" inside a name is not taken for a place marker.
    const QString sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING %2 LC_COLLATE %3 LC_CTYPE %4")
                            .arg(identificador(nome), literal(r.rows.first()[0].toString()), literal(r.rows.first()[1].toString()),
                                 literal(r.rows.first()[2].toString()));
    // Kept apart from the try below on purpose: when the name is already taken, creation fails
    // here and the DROP further down never touches the existing database.
    try {
        c.Execute(sql);
    } catch (const EDatabaseError &e) {
        if (e.kind() != EDatabaseError::Permissao) throw;
        throw EDatabaseError(QStringLiteral("Desculpe, o usuário do banco de dados não tem permissão para criar bancos de dados "
                                            "(CREATEDB).\nPeça ao administrador do banco de dados que dê essa permissão."),
                             EDatabaseError::Permissao, e.sql(), e.nativeCode(), e.driverText());
    }
    try {
        executa(pgDump, servidor(c) << QStringLiteral("--format=custom") << QStringLiteral("--file") << arquivo << c.Catalog(),
                QStringLiteral("Desculpe, não foi possível copiar o banco de dados [%1].").arg(c.Catalog()));
        QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Without --exit-on-error pg_restore goes on past errors and could leave an incomplete
        // copy. --no-owner gives the restored objects to the connecting role.
        executa(pgRestore, servidor(c) << QStringLiteral("--no-owner") << QStringLiteral("--exit-on-error")
                                       << QStringLiteral("--dbname") << nome << arquivo,
                QStringLiteral("Desculpe, não foi possível restaurar a cópia no banco de dados [%1].").arg(nome));
    } catch (...) {
        // a half-made copy would stop the next attempt: it goes
        try {
            // FORCE ends sessions still open on the copy, which would block the drop. A failure
            // here is swallowed so that the first error is the one reported.
            c.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(identificador(nome)));
        } catch (const std::exception &) {
        }
        throw;
    }
}

// --------------------------------------------------------------------------------------------
// SQLite

void copiaSqlite(TConnection &c, const QString &nome)
{
    const QString origem = arquivoDoBanco(c);
    const QString destino = arquivoDaCopia(c, nome);
    const QString what = QStringLiteral("sqlite3_backup %1 %2").arg(origem, destino);
    const QString message = QStringLiteral("Desculpe, não foi possível copiar o banco de dados para [%1].").arg(destino);
    // the copy holds the users' password hashes and the customers' data: its owner alone reads it
    const QByteArray path = QFile::encodeName(destino);
    // O_EXCL refuses an existing file, so no database is overwritten, and returning here removes
    // nothing. Creating the file before SQLite opens it fixes its mode at 0600 from the start.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) falha(message, what, QString::fromLocal8Bit(strerror(errno)));
    ::close(fd);

    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    QString erro;
    // SQLite hands back a handle even when opening fails, which is why its message can be read
    // here and both handles are closed below.
    if (sqlite3_open_v2(QFile::encodeName(origem).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        erro = QString::fromUtf8(sqlite3_errmsg(from));
    else if (sqlite3_open_v2(path.constData(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        erro = QString::fromUtf8(sqlite3_errmsg(to));
    else {
        sqlite3_busy_timeout(from, 10000);
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            erro = QString::fromUtf8(sqlite3_errmsg(to));
        } else {
            // -1 copies all pages in one call, so anything but SQLITE_DONE, a lingering lock
            // included, is a failure.
            const int rc = sqlite3_backup_step(backup, -1);
            if (rc != SQLITE_DONE) erro = QString::fromUtf8(sqlite3_errstr(rc));
            // Finish runs whatever the step gave, since it releases the backup; its error is kept
            // only if the step left none.
            if (sqlite3_backup_finish(backup) != SQLITE_OK && erro.isEmpty()) erro = QString::fromUtf8(sqlite3_errmsg(to));
        }
    }
    // Closed only now, with the messages already copied into erro, and before the files are
    // removed. Closing a null handle does nothing.
    sqlite3_close_v2(to);
    sqlite3_close_v2(from);
    if (!erro.isEmpty()) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(destino + suffix);
        falha(message, what, erro);
    }
}

} // namespace

// Cuts only the last extension: "loja.sul.db" gives "loja.sul", which arquivoDaCopia turns back
// into the same file.
QString NomeDoBanco(const TConnection &c)
{
    if (isPostgres(c)) return c.Catalog().trimmed();
    const QString file = c.DataSource().trimmed();
    return file.isEmpty() || file == u":memory:" ? QString() : QFileInfo(file).completeBaseName();
}

QString Local(const TConnection &c, const QString &Nome) { return isPostgres(c) ? Nome : arquivoDaCopia(c, Nome); }

// Only provider, server, name and role are carried over; a password or any other setting in the
// owner's string is left out.
QString ConnectionStringDaCopia(const TConnection &c, const QString &Nome)
{
    if (!isPostgres(c)) return QStringLiteral("Provider=SQLite;Data Source=") + arquivoDaCopia(c, Nome);
    QString s = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2").arg(c.DataSource().trimmed(), Nome);
    const QString user = Funcoes::StrParamValue(c.ConnectionString(), QStringLiteral("User ID")).trimmed();
    if (!user.isEmpty()) s += QStringLiteral(";User ID=") + user;
    return s;
}

bool Existe(TConnection &c, const QString &Nome)
{
    if (!isPostgres(c)) {
        const QFileInfo file(arquivoDaCopia(c, Nome));
        // exists() follows links and is false for a dangling one, yet such a link would still make
        // the copy's open fail; hence the second test.
        return file.exists() || file.isSymLink();
    }
    return !c.Select(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :N"), {Nome}).rows.isEmpty();
}

// Existe need not be asked first, as a taken name fails by itself. SQLite has no intermediate
// file, so NomeDoArquivo is ignored there.
void Copia(TConnection &c, const QString &Nome, const QString &NomeDoArquivo)
{
    if (isPostgres(c)) copiaPostgres(c, Nome, NomeDoArquivo);
    else copiaSqlite(c, Nome);
}

// Works on the database c is connected to, so shrinking a copy takes a connection opened on that
// copy.
void Encolhe(TConnection &c) { c.Execute(isPostgres(c) ? QStringLiteral("VACUUM FULL") : QStringLiteral("VACUUM")); }

} // namespace ReplicaDoBanco
