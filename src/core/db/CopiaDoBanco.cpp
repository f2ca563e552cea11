#include "core/db/CopiaDoBanco.h"

#include "core/db/Conexao.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace CopiaDoBanco {

using Funcoes::StrParamValue;

namespace {

const QString kSemArquivo = QStringLiteral("Desculpe, não foi possível criar o arquivo da cópia de segurança \"%1\": %2.");
const QString kFalhou = QStringLiteral("Desculpe, a cópia de segurança do banco de dados \"%1\" falhou:\n%2");
const QString kSemPrograma = QStringLiteral("Desculpe, o programa \"%1\" da cópia de segurança não pôde ser executado: %2");
const QString kDemorou = QStringLiteral("Desculpe, a cópia de segurança do banco de dados \"%1\" não terminou em %2 segundos "
                                        "e foi interrompida.");
const QString kSemBanco = QStringLiteral("Desculpe, não há arquivo de banco de dados a copiar.");
const QString kProvedor = QStringLiteral("Desculpe, não há rotina de cópia de segurança para este banco de dados.");

// The engine's or the program's own words, cut to what a message box and an audit row hold.
QString palavrasDoMotor(QString texto)
{
    texto = texto.trimmed();
    if (texto.size() > 2000) texto = texto.left(2000) + QStringLiteral("...");
    return texto;
}

// The new file, this user's alone, made here so that nothing else's permissions or a link
// planted in its place can reach it.
void criaArquivo(const QString &Arquivo)
{
    const QByteArray nome = QFile::encodeName(Arquivo);
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw Exception(kSemArquivo.arg(Arquivo, QString::fromLocal8Bit(std::strerror(errno))));
    // the process's umask may have taken more than it should; it never adds
    const bool ok = ::fchmod(fd, 0600) == 0;
    const int erro = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(nome.constData());
        throw Exception(kSemArquivo.arg(Arquivo, QString::fromLocal8Bit(std::strerror(erro))));
    }
}

// Removes what a failed copy left of the file it made.
struct TArquivoNovo {
    QString arquivo;
    bool pronto = false;
    ~TArquivoNovo()
    {
        if (!pronto) ::unlink(QFile::encodeName(arquivo).constData());
    }
};

struct FechaSqlite {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using TSqlite = std::unique_ptr<sqlite3, FechaSqlite>;

TSqlite abreSqlite(const QString &Arquivo, const QString &Banco)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(Arquivo).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    TSqlite dono(db);
    if (rc != SQLITE_OK)
        throw Exception(kFalhou.arg(Banco, palavrasDoMotor(db ? QString::fromUtf8(sqlite3_errmsg(db))
                                                                : QString::fromUtf8(sqlite3_errstr(rc)))));
    // Another connection's write may hold the file for a moment.
    sqlite3_busy_timeout(db, 10000);
    return dono;
}

void copiaSqlite(const QString &ConnectionString, const QString &Arquivo, int TempoLimite)
{
    const QString fonte = StrParamValue(ConnectionString, QStringLiteral("Data Source")).trimmed();
    if (fonte.isEmpty() || fonte == u":memory:") throw Exception(kSemBanco);
    const QString origem = QFileInfo(fonte).absoluteFilePath();
    const QString banco = QFileInfo(origem).fileName();
    if (!QFileInfo(origem).isFile()) throw Exception(kFalhou.arg(banco, QStringLiteral("o arquivo \"%1\" não existe.").arg(origem)));
    const TSqlite de = abreSqlite(origem, banco);
    const TSqlite para = abreSqlite(Arquivo, banco);
    sqlite3_backup *copia = sqlite3_backup_init(para.get(), "main", de.get(), "main");
    if (!copia) throw Exception(kFalhou.arg(banco, palavrasDoMotor(QString::fromUtf8(sqlite3_errmsg(para.get())))));
    // One step copies every page under one read transaction of the source: the copy is the
    // database as it was at that moment, and writers of WAL connections go on meanwhile.
    const QDeadlineTimer prazo = TempoLimite > 0 ? QDeadlineTimer(qint64(TempoLimite) * 1000) : QDeadlineTimer::Forever;
    int rc;
    for (;;) {
        rc = sqlite3_backup_step(copia, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || prazo.hasExpired()) break;
        QThread::msleep(50);
    }
    sqlite3_backup_finish(copia);
    if (rc != SQLITE_DONE) {
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw Exception(kDemorou.arg(banco).arg(TempoLimite));
        const int erro = sqlite3_errcode(para.get());
        throw Exception(kFalhou.arg(banco, palavrasDoMotor(QString::fromUtf8(
                                               erro != SQLITE_OK ? sqlite3_errmsg(para.get()) : sqlite3_errstr(rc)))));
    }
    // One file, which opens by itself: no write-ahead log beside it.
    char *erro = nullptr;
    if (sqlite3_exec(para.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, &erro) != SQLITE_OK) {
        const QString texto = QString::fromUtf8(erro ? erro : "");
        sqlite3_free(erro);
        throw Exception(kFalhou.arg(banco, palavrasDoMotor(texto)));
    }
}

// A value of a libpq connection text, quoted as libpq reads it.
QString valorDeConexao(const QString &valor)
{
    QString v = valor;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

void copiaPostgres(const QString &ConnectionString, const QString &Arquivo, int TempoLimite)
{
    const QString banco = NomeDoBanco(ConnectionString);
    int versao = 0;
    {
        // The server's version picks the client of the same version: an older pg_dump
        // refuses a newer server.
        TConnection conexao(ConnectionString);
        conexao.Open();
        const TSqlRows r = conexao.Select(QStringLiteral("SHOW server_version_num"));
        if (!r.rows.isEmpty()) versao = r.rows.first().value(0).toString().toInt() / 10000;
        conexao.Close();
    }
    const QString programa = ProgramaDoPostgres(QStringLiteral("pg_dump"), versao);
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(ArgumentosDoPgDump(ConnectionString, Arquivo));
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    if (!ambiente.contains(QStringLiteral("PGCONNECT_TIMEOUT"))) ambiente.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    processo.setProcessEnvironment(ambiente);
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.start();
    if (!processo.waitForStarted(30000)) throw Exception(kSemPrograma.arg(programa, processo.errorString()));
    if (!processo.waitForFinished(TempoLimite > 0 ? TempoLimite * 1000 : -1)) {
        processo.kill();
        processo.waitForFinished(5000);
        throw Exception(kDemorou.arg(banco).arg(TempoLimite));
    }
    const QString palavras = palavrasDoMotor(QString::fromLocal8Bit(processo.readAllStandardError()));
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0)
        throw Exception(kFalhou.arg(banco, palavras.isEmpty() ? processo.errorString() : palavras));
}

} // namespace

QString NomeDoBanco(const QString &ConnectionString)
{
    if (ProviderOf(ConnectionString) == prSQLite)
        return QFileInfo(StrParamValue(ConnectionString, QStringLiteral("Data Source")).trimmed()).fileName();
    return StrParamValue(ConnectionString, QStringLiteral("Initial Catalog"));
}

QString NomeDoArquivo(const QString &Pasta, const QString &Banco, const QDateTime &Quando)
{
    QString pasta = Pasta;
    if (!pasta.isEmpty() && !pasta.endsWith(u'/')) pasta += u'/';
    return pasta + QStringLiteral("zzq_") + Quando.toString(QStringLiteral("yyyyMMddHHmmss")) + u'.' + Banco
           + QStringLiteral(".bak");
}

QStringList ArgumentosDoPgDump(const QString &ConnectionString, const QString &Arquivo)
{
    const QString fonte = StrParamValue(ConnectionString, QStringLiteral("Data Source")).trimmed();
    QString servidor = fonte, porta;
    const int doisPontos = int(fonte.lastIndexOf(u':'));
    bool numero = false;
    if (doisPontos > 0) {
        fonte.mid(doisPontos + 1).toInt(&numero);
        if (numero) {
            servidor = fonte.left(doisPontos);
            porta = fonte.mid(doisPontos + 1);
        }
    }
    // Only these items: whatever else the text holds (a password someone wrote in) stays out.
    QStringList conexao;
    if (!servidor.isEmpty()) conexao << QStringLiteral("host=") + valorDeConexao(servidor);
    if (!porta.isEmpty()) conexao << QStringLiteral("port=") + valorDeConexao(porta);
    const QString papel = StrParamValue(ConnectionString, QStringLiteral("User ID")).trimmed();
    if (!papel.isEmpty()) conexao << QStringLiteral("user=") + valorDeConexao(papel);
    conexao << QStringLiteral("dbname=") + valorDeConexao(StrParamValue(ConnectionString, QStringLiteral("Initial Catalog")));
    // A table another workstation holds locked (a change of structure under way) fails the
    // copy after the program's lock wait, instead of keeping the main window from closing.
    return {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + Arquivo,
            QStringLiteral("--lock-wait-timeout=%1").arg(qMax(1, TConnection::DefaultLockWait())),
            QStringLiteral("--dbname=") + conexao.join(u' ')};
}

QString ProgramaDoPostgres(const QString &Nome, int VersaoDoServidor)
{
    if (VersaoDoServidor > 0) {
        const QString caminho = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(VersaoDoServidor).arg(Nome);
        if (QFileInfo(caminho).isExecutable()) return caminho;
    }
    return Nome;
}

void Copia(const QString &ConnectionString, const QString &Arquivo, int TempoLimite)
{
    const TProvider provedor = ProviderOf(ConnectionString);
    if (provedor != prSQLite && provedor != prPostgreSQL) throw Exception(kProvedor);
    criaArquivo(Arquivo);
    TArquivoNovo novo{Arquivo};
    if (provedor == prSQLite) copiaSqlite(ConnectionString, Arquivo, TempoLimite);
    else copiaPostgres(ConnectionString, Arquivo, TempoLimite);
    novo.pronto = true;
}

} // namespace CopiaDoBanco
