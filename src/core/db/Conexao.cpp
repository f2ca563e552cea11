#include "core/db/Conexao.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/FuncoesServidor.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QLocale>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QVarLengthArray>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtSql/QSqlResult>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>
#include <exception>
#include <list>
#include <utility>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

using namespace Funcoes;

namespace {

// The connection layer's messages.
const QString kUnknownProvider = QStringLiteral("Desculpe, o provedor '%1' não é reconhecido pelo sistema.");
const QString kUnreachableServer = QStringLiteral("Desculpe, não foi possível conectar ao servidor '%1': %2");
// A SQLite file: each names the file in full and says what to do; the driver's words go to
// the log and the administrator (EDatabaseError::driverText).
const QString kMissingFolder = QStringLiteral("Desculpe, a pasta '%1' do banco de dados '%2' não existe.\n"
                                              "Crie a pasta ou corrija o caminho do banco de dados no arquivo System.ini.");
const QString kNotAFile = QStringLiteral("Desculpe, '%1' é uma pasta, não um arquivo de banco de dados.\n"
                                         "Corrija o caminho do banco de dados no arquivo System.ini.");
const QString kReadOnlyFile = QStringLiteral("Desculpe, o arquivo do banco de dados '%1' não pode ser gravado pelo usuário "
                                             "'%2' do sistema.\nDê a esse usuário permissão de leitura e gravação no arquivo "
                                             "ou entre no computador com o usuário dono dele.");
const QString kReadOnlyFolder = QStringLiteral("Desculpe, a pasta '%1' do banco de dados '%2' não pode ser gravada pelo usuário "
                                               "'%3' do sistema.\nO banco de dados cria nela os seus arquivos de trabalho: dê a "
                                               "esse usuário permissão de gravação na pasta.");
const QString kCannotCreateFile = QStringLiteral("Desculpe, não foi possível criar o arquivo do banco de dados '%1'.\n"
                                                 "Verifique se há espaço no disco e se o usuário '%2' do sistema pode gravar "
                                                 "na pasta.");
const QString kCannotOpenFile = QStringLiteral("Desculpe, não foi possível abrir o banco de dados '%1'.\n"
                                               "Verifique se o arquivo existe e se o usuário '%2' do sistema pode lê-lo e "
                                               "gravá-lo.");
const QString kNotADatabase = QStringLiteral("Desculpe, o arquivo '%1' não é um banco de dados deste sistema ou está "
                                             "danificado.\nCorrija o caminho do banco de dados no arquivo System.ini ou "
                                             "restaure uma cópia de segurança do banco.");
const QString kFailedTransaction = QStringLiteral(
    "Desculpe, a gravação não foi concluída: uma de suas instruções falhou e o banco de dados desfez todas as "
    "outras.\nNada foi gravado: confira os dados e grave novamente.");
const QString kNonConformingStrings = QStringLiteral(
    "Desculpe, o servidor PostgreSQL '%1' não aceitou tratar a barra invertida dos textos como um caractere comum "
    "(standard_conforming_strings).\nO sistema não trabalha assim: um texto digitado poderia mudar um comando. Peça ao "
    "administrador do banco de dados que ative essa opção.");
const QString kLockWait = QStringLiteral(
    "Desculpe, outra estação de trabalho está usando este registro e não o liberou a tempo.\n"
    "Nada foi gravado: aguarde um instante e tente de novo.");
const QString kConnectionLost = QStringLiteral(
    "Desculpe, a conexão com o banco de dados foi perdida e a operação não foi concluída.\n"
    "Tente de novo: o sistema refaz a conexão sozinho.");
const QString kLostInTransaction = QStringLiteral(
    "Desculpe, a conexão com o banco de dados foi perdida no meio da gravação e nada foi gravado.\n"
    "Confira os dados e grave novamente: o sistema refaz a conexão sozinho.");
// The connection went after a write or a COMMIT left and before the server answered, and the
// server could not tell afterwards: saving again could store the work twice.
const QString kUnconfirmed = QStringLiteral(
    "Desculpe, a conexão com o banco de dados foi perdida durante a gravação, antes da resposta do banco de dados, "
    "e não foi possível saber se ela foi concluída.\nO trabalho pode ter sido gravado: confira antes de gravar de novo.");
// How a refusal without a cause of its own ends: the administrator sees the details.
const QString kGeneralRefusalEnd = QStringLiteral(
    "\nNada foi gravado. Se isso se repetir, avise o administrador do sistema, que vê os detalhes do erro.");
const QString kCannotReconnect = QStringLiteral(
    "Desculpe, a conexão com o servidor '%1' foi perdida e não pôde ser refeita.\n"
    "Verifique se o servidor do banco de dados está no ar e se este computador está em rede; a próxima "
    "operação tenta conectar de novo.");
const QString kNotConnected = QStringLiteral("Desculpe, a conexão com o banco de dados não está aberta.");
const QString kForeignThread = QStringLiteral(
    "Desculpe, esta conexão com o banco de dados foi aberta por outra linha de execução do programa "
    "e só pode ser usada por ela.\nUma tarefa em segundo plano deve abrir uma conexão própria.");

TConnection *g_default = nullptr;
std::function<void(const QString &)> g_statementTrace;

// ---------------------------------------------------------------------------------------------
// `:Name` parameters → positional `?`. Quoted text, comments, PostgreSQL dollar quotes and
// `::` casts are copied untouched. Names are compared without case.

struct ParsedSql {
    QString text;
    QStringList names;    // in order of first appearance
    QList<int> order;     // for each `?`, the index of its name
};

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// SQLite reads ISNULL as its postfix null test, so on SQLite a call ISNULL( becomes IFNULL(,
// which is the same function under SQLite's name.
// numbered: `$1`, `$2`... in order of appearance (libpq's form) instead of `?`.
ParsedSql parseSql(const QString &sql, bool sqlite = false, bool numbered = false)
{
    ParsedSql p;
    const int n = int(sql.size());
    p.text.reserve(n);
    int i = 0;
    auto copyTo = [&](int end) { p.text += QStringView(sql).mid(i, end - i); i = end; };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            const int close = int(sql.indexOf(c, i + 1));   // a doubled quote reopens at once
            copyTo(close < 0 ? n : close + 1);
        } else if (c == u'-' && next == u'-') {
            const int eol = int(sql.indexOf(u'\n', i));
            copyTo(eol < 0 ? n : eol);
        } else if (c == u'/' && next == u'*') {
            const int close = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            copyTo(close < 0 ? n : close + 2);
        } else if (c == u'$' && !next.isDigit()) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            if (j < n && sql[j] == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                const int close = int(sql.indexOf(tag, j + 1));
                copyTo(close < 0 ? n : close + int(tag.size()));
            } else {
                copyTo(i + 1);
            }
        } else if (isNameChar(c)) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            int k = j;
            while (k < n && sql[k].isSpace()) ++k;
            if (sqlite && k < n && sql[k] == u'(' && QStringView(sql).mid(i, j - i).compare(u"ISNULL", Qt::CaseInsensitive) == 0) {
                p.text += QStringLiteral("IFNULL");
                i = j;
            } else {
                copyTo(j);
            }
        } else if (c == u':' && next == u':') {
            copyTo(i + 2);
        } else if (c == u':' && (next.isLetter() || next == u'_')) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int index = 0;
            while (index < p.names.size() && p.names[index].compare(name, Qt::CaseInsensitive) != 0) ++index;
            if (index == p.names.size()) {
                index = int(p.names.size());
                p.names << name;
            }
            p.order << index;
            if (numbered) p.text += u'$' + QString::number(p.order.size());
            else p.text += u'?';
            i = j;
        } else {
            copyTo(i + 1);
        }
    }
    return p;
}

// A program value as the drivers take it.
QVariant bindValue(const QVariant &v)
{
    const QVariant null(QMetaType::fromType<QString>());
    if (!v.isValid() || v.isNull()) return null;
    const int type = v.metaType().id();
    // A null text or byte array, and a date or time that is none, are a null, as the drivers
    // always took them (a variant holding one is not null itself).
    switch (type) {
    case QMetaType::QString:
        if (static_cast<const QString *>(v.constData())->isNull()) return null;
        break;
    case QMetaType::QByteArray:
        if (static_cast<const QByteArray *>(v.constData())->isNull()) return null;
        break;
    case QMetaType::QDateTime:
        if (!v.toDateTime().isValid()) return null;
        break;
    case QMetaType::QDate:
        if (!v.toDate().isValid()) return null;
        break;
    case QMetaType::QTime:
        if (!v.toTime().isValid()) return null;
        break;
    default: break;
    }
    if (type == qMetaTypeId<Currency>()) return v.value<Currency>().toString();
    if (type == qMetaTypeId<TDateTime>()) return SqlDateTimeText(v.value<TDateTime>());
    switch (type) {
    case QMetaType::Bool: return int(v.toBool());
    case QMetaType::QDateTime: return SqlDateTimeText(TDateTime::fromQDateTime(v.toDateTime()));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    default: return v;
    }
}

// The value of a statement's parameter as the drivers take it. A text holding a NUL character
// is refused, naming the parameter: PostgreSQL cannot store one and SQLite would cut the text
// at it on the way back.
QVariant boundValue(const ParsedSql &parsed, int index, const QVariantList &params, const QString &sql)
{
    const QVariant v = bindValue(index < params.size() ? params[index] : VarNull());
    if (v.metaType().id() == QMetaType::QString) RefuseNul(*static_cast<const QString *>(v.constData()), parsed.names.value(index), sql);
    return v;
}

} // namespace

bool EDatabaseError::IsGeneralRefusal() const { return kind_ == Other && message().endsWith(kGeneralRefusalEnd); }

void RefuseNul(const QString &text, const QString &name, const QString &sql)
{
    if (!text.contains(QChar(0))) return;
    throw EDatabaseError((name.isEmpty() ? QStringLiteral("Desculpe, um valor informado tem")
                                         : QStringLiteral("Desculpe, o valor de %1 tem").arg(name))
                             + QStringLiteral(" um caractere nulo (código 0), que o banco de dados não guarda.\nApague esse "
                                              "caractere e grave de novo."),
                         EDatabaseError::Other, sql);
}

namespace {

// SQLite's result code without its extended part; -1 for a PostgreSQL SQLSTATE (five
// characters) or no code.
int sqlitePrimaryCode(const QString &code)
{
    bool numeric = false;
    const int n = code.toInt(&numeric);
    return numeric && code.size() < 5 ? (n & 0xff) : -1;
}

// What the engine said about a failure: its code (PostgreSQL's SQLSTATE or SQLite's extended
// result code), its words, and the table and columns it named where it names them.
struct FailureFacts {
    QString code;
    QString text;
    QString table;
    QStringList columns;
    bool lost = false;   // the connection itself failed
};

EDatabaseError::Kind classify(const FailureFacts &f)
{
    const QString &code = f.code;
    const int sqlite = sqlitePrimaryCode(code);
    // disk_full; SQLite: the file could not grow (SQLITE_FULL)
    if (code == u"53100" || sqlite == SQLITE_FULL) return EDatabaseError::DiskFull;
    // insufficient_privilege; SQLite: a read-only database (SQLITE_READONLY) or access refused (SQLITE_PERM)
    if (code == u"42501" || sqlite == SQLITE_READONLY || sqlite == SQLITE_PERM) return EDatabaseError::Permissao;
    if (code == u"23505" || code == u"2067" || code == u"1555") return EDatabaseError::UniqueViolation;
    if (code == u"23503" || code == u"787") return EDatabaseError::ForeignKeyViolation;
    if (code == u"23502" || code == u"1299") return EDatabaseError::NotNullViolation;
    // lock_not_available (lock_timeout), deadlock_detected, serialization_failure; SQLite busy or locked
    if (code == u"55P03" || code == u"40P01" || code == u"40001" || sqlite == SQLITE_BUSY || sqlite == SQLITE_LOCKED)
        return EDatabaseError::LockWait;
    // data exceptions (a text too long, a number out of range, a text that is no number or
    // date); a value of the wrong type; SQLite: a type mismatch or a value too big
    if ((code.startsWith(u"22") && code != u"22012") || code == u"42804" || sqlite == SQLITE_MISMATCH || sqlite == SQLITE_TOOBIG)
        return EDatabaseError::Conversion;
    // connection exceptions, and the server ending the session (administrator, crash, shutdown)
    if (f.lost || code.startsWith(u"08") || code == u"57P01" || code == u"57P02" || code == u"57P03")
        return EDatabaseError::ConnectionFailure;
    return EDatabaseError::Other;
}

// The program's spelling of names the engine gave (PostgreSQL folds them to lower case).
QString spelled(const QString &name, const QString &sql) { return CanonicalName(name.trimmed().remove(u'"'), sql); }

// "o mesmo Código", "os mesmos valores de Tabela, Tipo e ID", "o mesmo valor"
QString sameValueOf(const QStringList &columns)
{
    if (columns.isEmpty()) return QStringLiteral("o mesmo valor");
    if (columns.size() == 1) return QStringLiteral("o mesmo ") + columns.first();
    return QStringLiteral("os mesmos valores de ") + columns.mid(0, columns.size() - 1).join(QStringLiteral(", "))
           + QStringLiteral(" e ") + columns.last();
}

// The first word of a statement, in capitals.
QString firstWord(const QString &sql)
{
    static const QRegularExpression word(QStringLiteral(R"(^\s*([A-Za-z]+))"));
    return word.match(sql).captured(1).toUpper();
}

// The sentence the operator reads for a failure of the engine: the kind of failure and, where
// the engine named them, the table and the fields; never the statement or the driver's words.
QString sentenceFor(EDatabaseError::Kind kind, const FailureFacts &f, const QString &sql)
{
    const QString table = f.table.isEmpty() ? QString() : spelled(f.table, sql);
    QStringList columns;
    for (const QString &c : f.columns) columns << spelled(c, sql);
    const QString in = table.isEmpty() ? QString() : QStringLiteral(" em ") + table;
    switch (kind) {
    case EDatabaseError::UniqueViolation:
        return QStringLiteral("Desculpe, já existe%1 um registro com %2, que não pode se repetir.\n"
                              "Nada foi gravado: altere o valor e grave novamente.")
            .arg(in, sameValueOf(columns));
    case EDatabaseError::ForeignKeyViolation:
        if (firstWord(sql) == u"DELETE")
            return table.isEmpty()
                       ? QStringLiteral("Desculpe, este registro não pode ser excluído: há outros registros ligados a ele.\n"
                                        "Exclua ou altere esses registros antes.")
                       : QStringLiteral("Desculpe, este registro não pode ser excluído: há registros de %1 ligados a ele.\n"
                                        "Exclua ou altere esses registros antes.")
                             .arg(table);
        if (firstWord(sql) == u"INSERT")
            return QStringLiteral("Desculpe, o registro se refere a %1 que não existe.\n"
                                  "Nada foi gravado: confira os códigos informados e grave novamente.")
                .arg(columns.size() == 1 ? QStringLiteral("um ") + columns.first() : QStringLiteral("um código"));
        return QStringLiteral("Desculpe, a gravação foi recusada: o registro se refere a um código que não existe, ou há "
                              "outros registros ligados ao código que mudou.\nNada foi gravado: confira os dados e grave "
                              "novamente.");
    case EDatabaseError::NotNullViolation:
        if (columns.isEmpty())
            return QStringLiteral("Desculpe, um campo obrigatório%1 ficou vazio.\nNada foi gravado: preencha-o e grave novamente.")
                .arg(in);
        return QStringLiteral("Desculpe, o campo %1%2 precisa ser preenchido.\nNada foi gravado: preencha-o e grave novamente.")
            .arg(columns.first(), in);
    case EDatabaseError::Conversion:
        if (f.code == u"22001")
            return QStringLiteral("Desculpe, um texto é mais longo do que o seu campo permite.\n"
                                  "Nada foi gravado: encurte o texto e grave novamente.");
        if (f.code == u"22003")
            return QStringLiteral("Desculpe, um número é grande demais para o seu campo.\n"
                                  "Nada foi gravado: confira os valores e grave novamente.");
        return QStringLiteral("Desculpe, um valor não pôde ser convertido para o tipo do seu campo (número, data ou hora).\n"
                              "Nada foi gravado: confira os dados e tente de novo.");
    case EDatabaseError::LockWait: return kLockWait;
    case EDatabaseError::ConnectionFailure: return kConnectionLost;
    case EDatabaseError::Unconfirmed: return kUnconfirmed;
    // the connection names the file or the server (TConnection::diskFull)
    case EDatabaseError::DiskFull:
        return QStringLiteral("Desculpe, o disco do banco de dados está cheio.\nNada foi gravado: libere espaço no disco e grave "
                              "novamente.");
    case EDatabaseError::Permissao:
        return QStringLiteral("Desculpe, o usuário do banco de dados não tem permissão para esta operação.\n"
                              "Peça ao administrador do banco de dados que dê essa permissão.");
    case EDatabaseError::Other: break;
    }
    // A replication guard's refusal (PostgreSQL: the guards' own SQLSTATE; SQLite:
    // SQLITE_CONSTRAINT_TRIGGER, which only a trigger's refusal gives) is written for the
    // operator: its words are the message.
    if (f.code == u"R0001" || f.code == QString::number(SQLITE_CONSTRAINT_TRIGGER)) return f.text.section(u'\n', 0, 0).trimmed();
    if (f.code == u"57014")   // query_canceled: the statement time-out
        return QStringLiteral("Desculpe, o banco de dados demorou demais para responder e a operação foi cancelada.\n"
                              "Nada foi gravado: tente de novo em instantes.");
    return (f.code.isEmpty() ? QStringLiteral("Desculpe, o banco de dados recusou a operação.")
                             : QStringLiteral("Desculpe, o banco de dados recusou a operação (erro %1).").arg(f.code))
           + kGeneralRefusalEnd;
}

[[noreturn]] void raise(FailureFacts f, const QString &sql)
{
    // The fields a key or null refusal names, where the engine did not give them apart:
    // SQLite's "UNIQUE constraint failed: Grupos.Código, ..." and PostgreSQL's detail
    // "Key (código)=(Z1) ..." (in whatever language the server speaks).
    if (f.columns.isEmpty()) {
        static const QRegularExpression sqliteNames(QStringLiteral(R"(constraint failed: (.+)$)"));
        static const QRegularExpression keyNames(QStringLiteral(R"(\(([^()]+)\)=\()"));
        if (const auto m = sqliteNames.match(f.text); m.hasMatch()) {
            for (const QString &item : m.captured(1).split(u',')) {
                const qsizetype dot = item.indexOf(u'.');
                if (dot < 0) continue;
                if (f.table.isEmpty()) f.table = item.left(dot).trimmed();
                f.columns << item.mid(dot + 1).trimmed();
            }
        } else if (const auto k = keyNames.match(f.text); k.hasMatch()) {
            for (const QString &item : k.captured(1).split(u',')) f.columns << item.trimmed();
        }
    }
    const EDatabaseError::Kind kind = classify(f);
    throw EDatabaseError(sentenceFor(kind, f, sql), kind, sql, f.code, f.text);
}

[[noreturn]] void raise(const QSqlError &e, const QString &sql)
{
    FailureFacts f;
    f.code = e.nativeErrorCode();
    f.text = e.databaseText().trimmed();
    if (f.text.isEmpty()) f.text = e.text().trimmed();
    // SQLite's driver files a statement that failed while running under its connection
    // errors; a SQLite file has no connection to lose
    f.lost = e.type() == QSqlError::ConnectionError && sqlitePrimaryCode(f.code) < 0;
    raise(std::move(f), sql);
}

// The parsed form of a statement text, kept per thread (a background thread's connection
// parses its own), so that a text run again is not scanned again.
ParsedSql parsedSql(const QString &sql, bool sqlite, bool numbered = false)
{
    thread_local QHash<QString, ParsedSql> kept[3];
    QHash<QString, ParsedSql> &cache = kept[numbered ? 2 : sqlite ? 1 : 0];
    const auto it = cache.constFind(sql);
    if (it != cache.constEnd()) return *it;
    if (cache.size() >= 2048) cache.clear();   // texts built with values in them never repeat
    return *cache.insert(sql, parseSql(sql, sqlite, numbered));
}

// What a statement is, by its first word: a structure change (which outdates what was kept
// about tables and statements), a statement worth keeping prepared, transaction control, or
// anything else.
enum class StatementKind { Other, Structure, Data, Control };

StatementKind kindOf(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    for (;;) {
        while (i < n && (text[i].isSpace() || text[i] == u'(')) ++i;
        if (i + 1 < n && text[i] == u'-' && text[i + 1] == u'-') {
            const int eol = int(text.indexOf(u'\n', i));
            if (eol < 0) return StatementKind::Other;
            i = eol;
        } else if (i + 1 < n && text[i] == u'/' && text[i + 1] == u'*') {
            const int close = int(text.indexOf(QStringLiteral("*/"), i + 2));
            if (close < 0) return StatementKind::Other;
            i = close + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && text[j].isLetter()) ++j;
    const QStringView word = QStringView(text).mid(i, j - i);
    const auto is = [&](const char *w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; };
    if (is("SELECT") || is("INSERT") || is("UPDATE") || is("DELETE") || is("WITH") || is("VALUES") || is("REPLACE"))
        return StatementKind::Data;
    if (is("CREATE") || is("ALTER") || is("DROP")) return StatementKind::Structure;
    if (is("BEGIN") || is("COMMIT") || is("END") || is("ROLLBACK") || is("SAVEPOINT") || is("RELEASE"))
        return StatementKind::Control;
    return StatementKind::Other;
}

// Whether running a statement twice leaves the data as running it once: reads and session
// settings. A WITH that holds a data change is a write.
bool readsOnly(const QString &sql)
{
    static const QRegularExpression read(QStringLiteral(R"(^\s*(SELECT|VALUES|SHOW|SET|EXPLAIN|TABLE|WITH)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = read.match(sql);
    if (!m.hasMatch()) return false;
    if (m.captured(1).compare(u"WITH", Qt::CaseInsensitive) != 0) return true;
    static const QRegularExpression change(QStringLiteral(R"(\b(INSERT|UPDATE|DELETE|MERGE)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !change.match(sql).hasMatch();
}

// Whether the server ended the session while the connection lay idle: what it said on its way
// out and its close wait unread on the socket. A look that finds nothing costs one poll.
bool endedWhileIdle(PGconn *pg)
{
    for (int reads = 0; reads < 4 && PQstatus(pg) != CONNECTION_BAD; ++reads) {
        pollfd socket{PQsocket(pg), POLLIN, 0};
        if (::poll(&socket, 1, 0) <= 0) break;
        if (!PQconsumeInput(pg)) break;
    }
    return PQstatus(pg) == CONNECTION_BAD;
}

PGconn *pgConnection(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    // the driver's handle is named after the struct behind libpq's typedef
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        throw EDatabaseError(kNotConnected, EDatabaseError::ConnectionFailure);
    return *static_cast<PGconn *const *>(h.data());
}

// A statement under a savepoint of its own, for callers who catch its failure and go on
// (TConnection::TToleratedFailures): on PostgreSQL a failed statement gives up the whole
// transaction, where SQLite undoes only that statement. Declared after the statement's query,
// so that a failed statement is undone before that query is given back.
class StatementSavepoint {
public:
    StatementSavepoint(const QSqlDatabase &db, bool wanted, const QString &sql) : db_(db), active_(wanted)
    {
        // the caller's own transaction control (savepoints included) runs as it is
        static const QRegularExpression control(QStringLiteral(R"(^\s*(BEGIN|START|COMMIT|END|ROLLBACK|ABORT|SAVEPOINT|RELEASE)\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (active_ && control.match(sql).hasMatch()) active_ = false;
        if (active_) exec("SAVEPOINT gb_statement", true);
    }
    ~StatementSavepoint()
    {
        if (!active_) return;
        exec("ROLLBACK TO SAVEPOINT gb_statement", false);
        exec("RELEASE SAVEPOINT gb_statement", false);
    }
    void release()
    {
        if (!active_) return;
        active_ = false;
        exec("RELEASE SAVEPOINT gb_statement", true);
    }

private:
    void exec(const char *sql, bool raising)
    {
        QSqlQuery q(db_);
        if (!q.exec(QLatin1String(sql)) && raising) raise(q.lastError(), QLatin1String(sql));
    }
    QSqlDatabase db_;
    bool active_;
};

// ---------------------------------------------------------------------------------------------
// Column types and values read back.

TFieldType typeFromPostgres(int oid)
{
    switch (oid) {
    case 16: return TFieldType::Boolean;
    case 20: return TFieldType::LargeInt;
    case 21: return TFieldType::Smallint;
    case 23: return TFieldType::Integer;
    case 25: return TFieldType::Memo;
    case 1042:
    case 1043: return TFieldType::String;
    case 700:
    case 701: return TFieldType::Float;
    case 1700: return TFieldType::Currency;
    case 1082: return TFieldType::Date;
    case 1083: return TFieldType::Time;
    case 1114:
    case 1184: return TFieldType::DateTime;
    case 17: return TFieldType::Blob;
    case 2950: return TFieldType::Guid;
    default: return TFieldType::String;
    }
}

// The type of a SQLite expression column, from the storage class of its first value.
TFieldType typeFromValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 n = v.toLongLong();
        return n == qint64(int(n)) ? TFieldType::Integer : TFieldType::LargeInt;
    }
    case QMetaType::Double: return TFieldType::Float;
    case QMetaType::QByteArray: return TFieldType::Blob;
    default: {
        // GETDATE(), MAX(Data) and the like: text in the stored date-time form
        // ("2009-03-05 09:00:00.000", a last line break allowed) is a date-time
        static constexpr char form[] = "9999-99-99 99:99:99.999";
        const QString text = v.toString();
        const qsizetype n = text.size();
        if (n != 23 && !(n == 24 && text.back() == u'\n')) return TFieldType::String;
        for (int i = 0; i < 23; ++i) {
            const char16_t c = text.at(i).unicode();
            if (form[i] == '9' ? c < u'0' || c > u'9' : c != char16_t(form[i])) return TFieldType::String;
        }
        return TFieldType::DateTime;
    }
    }
}

// The type that holds values of both number types without loss; Variant (each value kept as
// it is) when one of them is not a number.
TFieldType widerNumber(TFieldType a, TFieldType b)
{
    auto rank = [](TFieldType t) {
        switch (t) {
        case TFieldType::Integer: return 1;
        case TFieldType::LargeInt: return 2;
        case TFieldType::Float: return 3;
        default: return 0;
        }
    };
    const int ra = rank(a), rb = rank(b);
    if (ra == 0 || rb == 0) return TFieldType::Variant;
    return ra > rb ? a : b;
}

bool isText(const QVariant &v) { return v.metaType().id() == QMetaType::QString; }

QVariant toProgram(const QVariant &v, TFieldType type)
{
    if (!v.isValid() || v.isNull()) return VarNull();
    switch (type) {
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Guid: return v.toString();
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc: return isText(v) ? int(v.toString().toDouble()) : v.toInt();
    case TFieldType::LargeInt: {
        if (!isText(v)) return v.toLongLong();
        const qint64 n = v.toString().toLongLong();
        return n == qint64(int(n)) ? QVariant(int(n)) : QVariant(n);
    }
    case TFieldType::Boolean:
        if (isText(v)) return v.toString() == u"1" || v.toString().compare(u"true", Qt::CaseInsensitive) == 0 || v.toString() == u"t";
        return v.toBool();
    case TFieldType::Float: return isText(v) ? v.toString().toDouble() : v.toDouble();
    case TFieldType::Currency:
    case TFieldType::BCD:
        switch (v.metaType().id()) {
        case QMetaType::Double: return QVariant::fromValue(Currency::fromDouble(v.toDouble()));
        case QMetaType::LongLong:
        case QMetaType::Int: return QVariant::fromValue(Currency::fromUnits(v.toLongLong()));
        default: {
            bool ok = false;
            const Currency c = Currency::fromString(v.toString(), &ok);
            return ok ? QVariant::fromValue(c) : v;
        }
        }
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        if (v.metaType() == QMetaType::fromType<TDateTime>()) return v;
        switch (v.metaType().id()) {
        case QMetaType::QDateTime: return QVariant::fromValue(TDateTime::fromQDateTime(v.toDateTime()));
        case QMetaType::QDate: return QVariant::fromValue(TDateTime::fromDate(v.toDate()));
        case QMetaType::QTime: return QVariant::fromValue(TDateTime::fromTime(v.toTime()));
        case QMetaType::Double:
        case QMetaType::LongLong:
        case QMetaType::Int: return QVariant::fromValue(TDateTime(v.toDouble()));
        default: {
            TDateTime d;
            if (SqlDateTimeFromText(v.toString(), &d)) return QVariant::fromValue(d);
            const QTime t = QTime::fromString(v.toString(), Qt::ISODateWithMs);
            return t.isValid() ? QVariant::fromValue(TDateTime::fromTime(t)) : v;
        }
        }
    case TFieldType::Bytes:
    case TFieldType::Blob: return v.toByteArray();
    default:
        if (v.metaType().id() == QMetaType::LongLong) {
            const qint64 n = v.toLongLong();
            return n == qint64(int(n)) ? QVariant(int(n)) : v;
        }
        return v;
    }
}

QString systemUserName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Why a PostgreSQL server refused a connection, in the operator's words, for the causes met
// in practice; any other cause in the driver's own words (no statement is in them).
QString connectionCause(const QString &driverText, const QSqlDatabase &db)
{
    const struct {
        const char *words;
        const char *cause;
    } causes[] = {
        {"Connection refused", "o servidor não está no ar ou não aceita conexões na porta %2."},
        {"could not translate host name", "o nome do servidor não foi encontrado na rede."},
        {"timeout expired", "o servidor não respondeu a tempo."},
        {"password authentication failed", "a senha do usuário '%1' foi recusada. Confira a senha guardada no arquivo "
                                           "~/.pgpass (ou na variável PGPASSWORD)."},
        {"no password supplied", "o servidor pede a senha do usuário '%1' e nenhuma foi encontrada. Guarde-a no arquivo "
                                 "~/.pgpass (ou na variável PGPASSWORD)."},
        {"no pg_hba.conf entry", "o servidor não aceita conexões deste computador com o usuário '%1' (pg_hba.conf)."},
        {"the database system is starting up", "o servidor está sendo iniciado. Tente de novo em instantes."},
        {"the database system is shutting down", "o servidor está sendo desligado."},
        {"too many clients", "o servidor já atende o número máximo de conexões."},
        {"remaining connection slots", "o servidor já atende o número máximo de conexões."},
    };
    for (const auto &c : causes)
        if (driverText.contains(QLatin1String(c.words), Qt::CaseInsensitive))
            return QString::fromUtf8(c.cause)
                .replace(QStringLiteral("%1"), db.userName())
                .replace(QStringLiteral("%2"), QString::number(db.port()));
    static const QRegularExpression missingDatabase(QStringLiteral(R"(database "[^"]*" does not exist)"));
    static const QRegularExpression missingRole(QStringLiteral(R"(role "[^"]*" does not exist)"));
    if (missingDatabase.match(driverText).hasMatch())
        return QStringLiteral("o banco de dados '%1' não existe no servidor.").arg(db.databaseName());
    if (missingRole.match(driverText).hasMatch())
        return QStringLiteral("o usuário '%1' não existe no servidor.").arg(db.userName());
    return driverText;
}

// What SQLite needs before a file is opened: the folder exists and this user may write in it
// (the -wal and -shm files live beside the database), the file, when it exists, is a file
// this user may read and write, and so are its working files left by an earlier run. Checked
// before opening, since an attempt that fails half-way leaves working files behind. A file
// that does not exist yet is created empty (SQLite makes a new database of it), readable by
// its owner only: it will hold password hashes and business data.
void checkSqliteFile(const QString &file)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    const QString user = systemUserName();
    const auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
    if (!QFileInfo(folder).isDir())
        throw EDatabaseError(kMissingFolder.arg(native(folder), native(file)), EDatabaseError::ConnectionFailure);
    if (info.exists() && !info.isFile())
        throw EDatabaseError(kNotAFile.arg(native(file)), EDatabaseError::ConnectionFailure);
    for (const QString &path : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                                file + QStringLiteral("-journal")}) {
        const QFileInfo f(path);
        if (f.exists() && (!f.isReadable() || !f.isWritable()))
            throw EDatabaseError(kReadOnlyFile.arg(native(path), user), EDatabaseError::Permissao);
    }
    if (!QFileInfo(folder).isWritable())
        throw EDatabaseError(kReadOnlyFolder.arg(native(folder), native(file), user), EDatabaseError::Permissao);
    if (info.exists()) return;
    QFile created(file);
    if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        created.close();
        Funcoes::TornaPrivado(file);
    } else if (!QFileInfo::exists(file)) {   // not another program that made it meanwhile
        throw EDatabaseError(kCannotCreateFile.arg(native(file), user), EDatabaseError::ConnectionFailure, {}, {},
                             created.errorString());
    }
}

// A failure of the first statements on a SQLite file, in words about the file.
[[noreturn]] void refuseSqliteFile(const EDatabaseError &e, const QString &file)
{
    const QString path = QDir::toNativeSeparators(file);
    QString message;
    EDatabaseError::Kind kind = EDatabaseError::ConnectionFailure;
    switch (sqlitePrimaryCode(e.nativeCode())) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: message = kNotADatabase.arg(path); break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        message = kReadOnlyFile.arg(path, systemUserName());
        kind = EDatabaseError::Permissao;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message = QStringLiteral("Desculpe, o banco de dados '%1' ficou ocupado por outra estação de trabalho além do tempo "
                                 "de espera.\nAguarde um instante e abra o sistema novamente.")
                      .arg(path);
        kind = EDatabaseError::LockWait;
        break;
    default: message = kCannotOpenFile.arg(path, systemUserName()); break;
    }
    throw EDatabaseError(message, kind, e.sql(), e.nativeCode(), e.driverText().isEmpty() ? e.message() : e.driverText());
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(h.data());
}

sqlite3_stmt *sqliteStatement(const QSqlQuery &q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.data());
}

// A failure of SQLite itself, in the form the driver gives its own (the extended result code,
// which classify() reads).
[[noreturn]] void raiseSqlite(sqlite3 *db, const QString &sql)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    raise(QSqlError(text, text, QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db))), sql);
}

// A value as bindValue() gives it, bound as the driver binds it. Texts and bytes are not
// copied: `v` outlives the statement's run.
void bindNative(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::QByteArray: {
        const QByteArray *bytes = static_cast<const QByteArray *>(v.constData());
        sqlite3_bind_blob(st, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
        return;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar: sqlite3_bind_int(st, index, v.toInt()); return;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: sqlite3_bind_int64(st, index, v.toLongLong()); return;
    case QMetaType::Float:
    case QMetaType::Double: sqlite3_bind_double(st, index, v.toDouble()); return;
    case QMetaType::QString: {
        const QString *text = static_cast<const QString *>(v.constData());
        sqlite3_bind_text16(st, index, text->utf16(), int(text->size()) * 2, SQLITE_STATIC);
        return;
    }
    default: {
        const QString text = v.toString();
        sqlite3_bind_text16(st, index, text.utf16(), int(text.size()) * 2, SQLITE_TRANSIENT);
        return;
    }
    }
}

// A column of the current row, as the driver reads it: integers as 64 bits, reals as double.
QVariant nativeValue(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT: return sqlite3_column_double(st, column);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st, column));
        return QByteArray(bytes, sqlite3_column_bytes(st, column));
    }
    default: {
        // the text first, then its length in that form
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(st, column));
        return QString(text, sqlite3_column_bytes16(st, column) / 2);
    }
    }
}

// A column's name as the driver gives it: without quotes and without a "table." before it.
QString nativeColumnName(sqlite3_stmt *st, int column)
{
    QString name = QString::fromUtf8(sqlite3_column_name(st, column)).remove(u'"');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// A failure of the server, with its SQLSTATE, in the driver's form. Clears `r`.
// What the server said about a failure, with the table and the column it names.
FailureFacts postgresFacts(PGconn *pg, const PGresult *r)
{
    FailureFacts f;
    f.code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    f.text = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
    if (f.text.isEmpty()) f.text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    if (const char *detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) f.text += u'\n' + QString::fromUtf8(detail).trimmed();
    f.table = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_TABLE_NAME));
    if (const char *column = PQresultErrorField(r, PG_DIAG_COLUMN_NAME)) f.columns << QString::fromUtf8(column);
    f.lost = PQstatus(pg) == CONNECTION_BAD;
    return f;
}

[[noreturn]] void raisePostgres(PGconn *pg, PGresult *r, const QString &sql)
{
    FailureFacts f = postgresFacts(pg, r);
    PQclear(r);
    raise(std::move(f), sql);
}

// A failure of a query run through the driver: on PostgreSQL from the server's own answer,
// which the driver keeps until the query runs again, for the table and column it names.
[[noreturn]] void raiseQuery(const QSqlQuery &q, PGconn *pg, const QString &sql)
{
    const QVariant h = pg && q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && (qstrcmp(h.typeName(), "pg_result*") == 0 || qstrcmp(h.typeName(), "PGresult*") == 0)) {
        if (const PGresult *r = *static_cast<PGresult *const *>(h.data()); r && PQresultStatus(r) == PGRES_FATAL_ERROR)
            raise(postgresFacts(pg, r), sql);
    }
    raise(q.lastError(), sql);
}

// The driver's own statements leave no result behind them, but a failed one may: it is read
// to its end before the connection is used directly.
void settlePostgres(PGconn *pg)
{
    if (PQtransactionStatus(pg) != PQTRANS_ACTIVE) return;
    while (PGresult *r = PQgetResult(pg)) PQclear(r);
}

// A value as bindValue() gives it, in the server's text form (bytes in binary form); the
// format code. A null stays a null text.
int postgresParameter(const QVariant &v, QByteArray &text)
{
    if (v.isNull()) {
        text = QByteArray();
        return 0;
    }
    switch (v.metaType().id()) {
    case QMetaType::QByteArray:
        text = v.toByteArray();
        if (text.isNull()) text = QByteArray("");
        return 1;
    case QMetaType::Float:
    case QMetaType::Double: {
        // the shortest text that reads back as the same double, in the server's spelling
        const double d = v.toDouble();
        if (std::isnan(d)) text = "NaN";
        else if (std::isinf(d)) text = d > 0 ? "Infinity" : "-Infinity";
        else text = QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
        return 0;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: text = QByteArray::number(v.toLongLong()); return 0;
    case QMetaType::QString: text = static_cast<const QString *>(v.constData())->toUtf8(); return 0;
    default: text = v.toString().toUtf8(); return 0;
    }
}

// A column of a row as the driver read it: by the column's type, numerics as their text.
QVariant postgresValue(PGresult *r, int row, int column)
{
    if (PQgetisnull(r, row, column)) return QVariant(QMetaType::fromType<QString>());
    const char *value = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (int(PQftype(r, column))) {
    case 16: return value[0] == 't';
    case 20: return QByteArray::fromRawData(value, length).toLongLong();
    case 21:
    case 23: return QByteArray::fromRawData(value, length).toInt();
    case 26: return QByteArray::fromRawData(value, length).toUInt();
    case 700:
    case 701: return QByteArray::fromRawData(value, length).toDouble();
    case 1082: return QDate::fromString(QString::fromLatin1(value, length), Qt::ISODate);
    case 1083: return QTime::fromString(QString::fromLatin1(value, length), Qt::ISODateWithMs);
    case 1114:
    case 1184: {
        // A timestamp as the server writes it, "2009-03-05 09:00:00" with up to three digits of
        // a second, is read straight into the program's type; other forms (an offset, more
        // digits, "infinity") go through QDateTime.
        if (PQftype(r, column) == 1114 && (length == 19 || (length > 20 && length <= 23 && value[19] == '.'))) {
            int fields[7] = {0, 0, 0, 0, 0, 0, 0};
            static constexpr char form[] = "9999-99-99 99:99:99.999";
            bool plain = true;
            for (int i = 0, f = 0; i < length && plain; ++i) {
                const char c = value[i];
                if (form[i] == '9') {
                    if (c < '0' || c > '9') plain = false;
                    else fields[f] = fields[f] * 10 + (c - '0');
                } else if (c != form[i]) {
                    plain = false;
                } else {
                    ++f;
                }
            }
            if (plain) {
                for (int i = length; i < 23; ++i) fields[6] *= 10;   // ".5" is 500 ms
                const QDate date(fields[0], fields[1], fields[2]);
                if (date.isValid() && QTime::isValid(fields[3], fields[4], fields[5], fields[6]))
                    return QVariant::fromValue(
                        TDateTime::encode(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]));
            }
        }
        QString text = QString::fromLatin1(value, length);
        if (text.size() <= 10) return text;   // "infinity": nothing a date can hold
        text[10] = u'T';
        // the server writes "+00" for an offset in whole hours, which ISO reading wants as "+00:00"
        static const QRegularExpression shortOffset(QStringLiteral("([+-]\\d\\d)$"));
        text.replace(shortOffset, QStringLiteral("\\1:00"));
        QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
        return PQftype(r, column) == 1184 ? d.toLocalTime() : d;
    }
    case 17: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &size);
        const QByteArray result(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return result;
    }
    default: return QString::fromUtf8(value, length);
    }
}

// A numeric's text as the server writes it ("-1234.5000") straight into money, when it holds
// at most four decimals and fits; false leaves every other form to the general reading.
bool postgresMoney(const char *value, int length, Currency &money)
{
    int i = 0;
    const bool negative = length > 0 && value[0] == '-';
    if (negative) ++i;
    std::int64_t n = 0;
    int whole = 0, decimals = -1;
    for (; i < length; ++i) {
        const char c = value[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
        if (decimals >= 0) {
            if (++decimals > 4) return false;
        } else if (++whole > 14) {
            return false;
        }
    }
    if (whole == 0 && decimals <= 0) return false;
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) n *= 10;
    money = Currency::fromRaw(negative ? -n : n);
    return true;
}

// A column of a row in the program's type for a column typed `type`: a null and a numeric
// that is money without passing through a text; the rest as postgresValue and toProgram give it.
QVariant postgresProgramValue(PGresult *r, int row, int column, TFieldType type)
{
    if (PQgetisnull(r, row, column)) return VarNull();
    if ((type == TFieldType::Currency || type == TFieldType::BCD) && PQftype(r, column) == 1700) {
        Currency money;
        if (postgresMoney(PQgetvalue(r, row, column), PQgetlength(r, row, column), money))
            return QVariant::fromValue(money);
    }
    return toProgram(postgresValue(r, row, column), type);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What an open connection keeps: its Qt handle, its prepared statements by text (most recent
// first) and the catalogue rows read about its tables.

// A statement that fails inside a PostgreSQL transaction without a savepoint of its own gives
// the transaction up: the connection remembers it for the commit.
struct TConnection::FailureWatch {
    TConnection &c;
    const bool watching;
    const bool savepoint;
    const int exceptions = std::uncaught_exceptions();
    explicit FailureWatch(TConnection &connection)
        : c(connection), watching(c.provider_ == prPostgreSQL && c.inTransaction_),
          savepoint(watching && c.tolerated_ > 0)
    {
    }
    ~FailureWatch()
    {
        // a BEGIN still waiting means the server has no transaction for the failure to end
        if (watching && !savepoint && !c.pendingBegin_ && std::uncaught_exceptions() > exceptions) c.givenUp_ = true;
    }
};

struct TConnection::TKept {
    struct Statement {
        QString sql;
        ParsedSql parsed;
        sqlite3_stmt *native = nullptr;      // SQLite: bound and stepped without the driver's bookkeeping
        QByteArray pgName;                   // PostgreSQL: prepared on the server under this name
        bool stale = false;                  // PostgreSQL: to be prepared again (a table changed under it)
        int reprepared = 0;                  // SQLite: compilations the engine made by itself, when its columns were read
        bool busy = false;   // running now: a statement run meanwhile (a nested call) gets its own query
        // The columns of a query, worked out at its first run.
        bool columnsKnown = false;
        QList<TColumnInfo> columns;
        QList<bool> byValue;   // SQLite expression columns, typed by their values at each run
        Statement() = default;
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;
        ~Statement() { sqlite3_finalize(native); }
    };
    static constexpr int kCapacity = 256;

    QSqlDatabase db;
    sqlite3 *sqlite = nullptr;
    PGconn *pg = nullptr;
    int names = 0;   // PostgreSQL statement names handed out
    sqlite3_stmt *schemaVersion = nullptr;   // SQLite: asks the file's structure version
    int catalogueVersion = -1;               // the version the catalogue rows were read at
    TKept() = default;
    TKept(const TKept &) = delete;
    TKept &operator=(const TKept &) = delete;
    ~TKept() { sqlite3_finalize(schemaVersion); }
    std::list<Statement> statements;
    QHash<QString, std::list<Statement>::iterator> bySql;
    QHash<QString, TSqlRows> catalogue;

    void forgetStatements()
    {
        // a running statement stays until it ends; it is forgotten with the next change
        for (auto it = statements.begin(); it != statements.end();) {
            if (it->busy) {
                ++it;
                continue;
            }
            it = erase(it);
        }
    }

    // A PostgreSQL statement is freed on the server too (inside a transaction it gave up the
    // server refuses, and the statement stays there until the connection ends).
    std::list<Statement>::iterator erase(std::list<Statement>::iterator it)
    {
        if (!it->pgName.isEmpty()) PQclear(PQexec(pg, ("DEALLOCATE " + it->pgName).constData()));
        bySql.remove(it->sql);
        return statements.erase(it);
    }
};

// The query one statement runs on: a kept one (given back at the end) or one of its own.
struct TConnection::TLease {
    TKept::Statement *kept = nullptr;
    std::unique_ptr<QSqlQuery> own;
    QSqlQuery *query = nullptr;       // null for a kept SQLite statement
    sqlite3_stmt *native = nullptr;   // a kept SQLite statement
    int step = SQLITE_DONE;           // what its first step answered
    QByteArray pgName;                // a kept PostgreSQL statement
    PGresult *pgResult = nullptr;     // and what it answered
    bool rowByRow = false;            // PostgreSQL: asked to answer one row at a time (single-row mode)
    bool streaming = false;           // and so answering: pgResult is its first row, the rest still to come
    ParsedSql parsed;
    QVarLengthArray<QVariant, 16> bound;   // what the native statement's parameters point into
    TLease() = default;
    TLease(const TLease &) = delete;
    TLease &operator=(const TLease &) = delete;
    ~TLease()
    {
        PQclear(pgResult);
        if (!kept) return;
        // SQLite: the statement lets go of the database (its read lock) at once
        if (native) {
            sqlite3_reset(native);
            sqlite3_clear_bindings(native);   // they point into `bound`
        }
        kept->busy = false;
    }
};

// One statement's run: the watch over its failure, the savepoint a tolerated failure needs
// (taken before anything reaches the server, the statement's preparation included) and the
// query it ran on, in that order.
struct TConnection::TRun {
    FailureWatch watch;
    StatementSavepoint savepoint;
    TLease lease;
    TRun(TConnection &c, const QString &sql, const QVariantList &params, bool rowByRow = false)
        : watch(c), savepoint(c.savepointOn(watch.savepoint), watch.savepoint, sql)
    {
        c.lease(lease, sql, true);
        lease.rowByRow = rowByRow;
        c.runLease(lease, sql, params);
    }
};

const QSqlDatabase &TConnection::savepointOn(bool wanted)
{
    if (wanted) beginNow();
    return kept().db;
}

TConnection::TKept &TConnection::kept() const
{
    if (!kept_ || !kept_->db.isOpen()) throw EDatabaseError(kNotConnected, EDatabaseError::ConnectionFailure);
    return *kept_;
}

void TConnection::lease(TLease &l, const QString &sql, bool running)
{
    TKept &k = kept();
    const bool sqlite = provider_ == prSQLite;
    if (const auto found = k.bySql.constFind(sql); found != k.bySql.constEnd()) {
        TKept::Statement &st = **found;
        if (st.stale && !st.busy) {
            k.erase(*found);
        } else if (!st.busy) {
            k.statements.splice(k.statements.begin(), k.statements, *found);
            st.busy = true;
            l.kept = &st;
            l.native = st.native;
            l.pgName = st.pgName;
            l.parsed = st.parsed;
            return;
        }
    }
    l.parsed = parsedSql(sql, sqlite);
    const StatementKind kind = kindOf(l.parsed.text);
    if (running && kind == StatementKind::Structure) {
        k.catalogue.clear();
        k.forgetStatements();
    }
    // PostgreSQL answers a statement without parameters in one round trip as it is, and its
    // PREPARE takes only single data statements: only statements with parameters are kept
    // there. SQLite compiles every statement: its data and transaction statements are kept.
    const bool keep = !k.bySql.contains(sql) &&
                      (sqlite ? kind == StatementKind::Data || kind == StatementKind::Control
                              : kind == StatementKind::Data && !l.parsed.order.isEmpty());
    if (!keep) {
        l.own = std::make_unique<QSqlQuery>(k.db);
        l.own->setForwardOnly(true);
        if (!sqlite) l.own->setNumericalPrecisionPolicy(QSql::HighPrecision);
        l.query = l.own.get();
        return;
    }
    ++prepareCount_;
    sqlite3_stmt *native = nullptr;
    QByteArray pgName;
    if (sqlite) {
        const QByteArray text = l.parsed.text.toUtf8();
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(k.sqlite, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &native, &tail) != SQLITE_OK) {
            sqlite3_finalize(native);
            raiseSqlite(k.sqlite, sql);
        }
        // A second statement in the text would be left unrun without a word: refused, as the
        // driver refused it.
        if (tail && !QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";") {
            sqlite3_finalize(native);
            throw EDatabaseError(QStringLiteral("Desculpe, o comando tem mais de uma instrução; execute uma de cada vez."),
                                 EDatabaseError::Other, sql, {}, QStringLiteral("Unable to execute multiple statements at a time"));
        }
    } else {
        settlePostgres(k.pg);
        pgName = "gb_" + QByteArray::number(++k.names);
        PGresult *r = PQprepare(k.pg, pgName.constData(), parsedSql(sql, false, true).text.toUtf8().constData(), 0, nullptr);
        const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!prepared) raisePostgres(k.pg, r, sql);
        PQclear(r);
    }
    while (int(k.statements.size()) >= TKept::kCapacity) {
        auto last = std::prev(k.statements.end());
        while (last->busy && last != k.statements.begin()) --last;
        if (last->busy) break;
        k.erase(last);
    }
    k.statements.emplace_front();
    TKept::Statement &st = k.statements.front();
    st.sql = sql;
    st.parsed = l.parsed;
    st.native = native;
    st.pgName = pgName;
    k.bySql.insert(sql, k.statements.begin());
    st.busy = true;
    l.kept = &st;
    l.native = native;
    l.pgName = pgName;
}

namespace {

// Runs a kept PostgreSQL statement: whole, or only up to its first row when the rows are asked
// one at a time (`streaming` then tells whether the rest is still to come). Each row is then
// its own small answer, read and let go, where the whole answer would first be built in memory.
PGresult *execPrepared(PGconn *pg, const QByteArray &name, int count, const char *const *values, const int *lengths,
                       const int *formats, bool rowByRow, bool &streaming)
{
    if (rowByRow && PQsendQueryPrepared(pg, name.constData(), count, values, lengths, formats, 0)) {
        streaming = PQsetSingleRowMode(pg) == 1;
        PGresult *first = PQgetResult(pg);
        if (!first) first = PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
        // an answer that came whole (no rows) leaves nothing more to read but its end
        if (streaming && PQresultStatus(first) != PGRES_SINGLE_TUPLE && PQresultStatus(first) != PGRES_FATAL_ERROR) {
            while (PGresult *rest = PQgetResult(pg)) PQclear(rest);
            streaming = false;
        }
        return first;
    }
    return PQexecPrepared(pg, name.constData(), count, values, lengths, formats, 0);
}

} // namespace

void TConnection::runLease(TLease &l, const QString &sql, const QVariantList &params)
{
    if (l.native) {
        sqlite3_stmt *st = l.native;
        const int count = int(l.parsed.order.size());
        l.bound.resize(count);
        for (int i = 0; i < count; ++i) {
            const int index = l.parsed.order[i];
            l.bound[i] = boundValue(l.parsed, index, params, sql);
            bindNative(st, i + 1, l.bound[i]);
        }
        // the statement's first step runs a write whole; a query's rows are read by the caller
        l.step = sqlite3_step(st);
        if (l.step != SQLITE_ROW && l.step != SQLITE_DONE) raiseSqlite(kept().sqlite, sql);
        return;
    }
    if (!l.pgName.isEmpty()) {
        PGconn *pg = kept().pg;
        const int count = int(l.parsed.order.size());
        QVarLengthArray<QByteArray, 16> texts(count);
        QVarLengthArray<const char *, 16> values(count);
        QVarLengthArray<int, 16> lengths(count), formats(count);
        for (int i = 0; i < count; ++i) {
            const int index = l.parsed.order[i];
            formats[i] = postgresParameter(boundValue(l.parsed, index, params, sql), texts[i]);
            values[i] = texts[i].isNull() ? nullptr : texts[i].constData();
            lengths[i] = int(texts[i].size());
        }
        settlePostgres(pg);
        if (pendingBegin_ && PQenterPipelineMode(pg)) {
            // the transaction's BEGIN and its first statement in one round trip
            pendingBegin_ = false;
            PQsendQueryParams(pg, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
            PQsendQueryPrepared(pg, l.pgName.constData(), count, values.data(), lengths.data(), formats.data(), 0);
            PQpipelineSync(pg);
            PGresult *answers[2] = {nullptr, nullptr};
            for (PGresult *&answer : answers)
                while (PGresult *r = PQgetResult(pg)) {
                    if (!answer) answer = r;
                    else PQclear(r);
                }
            while (PGresult *r = PQgetResult(pg)) {   // the sync
                const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
                PQclear(r);
                if (synced) break;
            }
            l.pgResult = answers[1];
            if (!PQexitPipelineMode(pg)) {
                // the connection dropped before the answers were all read
                givenUp_ = true;
                PQclear(answers[0]);
                throw EDatabaseError(kConnectionLost, EDatabaseError::ConnectionFailure, sql, {},
                                     QString::fromUtf8(PQerrorMessage(pg)).trimmed());
            }
            if (PQresultStatus(answers[0]) != PGRES_COMMAND_OK) {
                givenUp_ = true;
                raisePostgres(pg, answers[0], QStringLiteral("BEGIN"));
            }
            PQclear(answers[0]);
        } else {
            beginNow();
            l.pgResult = execPrepared(pg, l.pgName, count, values.data(), lengths.data(), formats.data(), l.rowByRow, l.streaming);
        }
        // Another station changed a table under a kept query, whose columns the server then
        // refuses to change (feature_not_supported): outside a transaction it is prepared
        // again and run once more; inside one, whose work is lost anyway, on its next run.
        if (PQresultStatus(l.pgResult) == PGRES_FATAL_ERROR && l.kept
            && qstrcmp(PQresultErrorField(l.pgResult, PG_DIAG_SQLSTATE), "0A000") == 0) {
            l.kept->stale = true;
            if (l.streaming) {
                // the failure ends the answer; the connection is free once it is read
                while (PGresult *rest = PQgetResult(pg)) PQclear(rest);
                l.streaming = false;
            }
            if (!inTransaction_) {
                PQclear(std::exchange(l.pgResult, nullptr));
                PQclear(PQexec(pg, ("DEALLOCATE " + l.pgName).constData()));
                PGresult *r = PQprepare(pg, l.pgName.constData(), parsedSql(sql, false, true).text.toUtf8().constData(), 0, nullptr);
                ++prepareCount_;
                if (PQresultStatus(r) != PGRES_COMMAND_OK) raisePostgres(pg, r, sql);
                PQclear(r);
                l.kept->stale = false;
                l.kept->columnsKnown = false;
                l.pgResult = execPrepared(pg, l.pgName, count, values.data(), lengths.data(), formats.data(), l.rowByRow, l.streaming);
            }
        }
        const ExecStatusType status = PQresultStatus(l.pgResult);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE) {
            if (l.streaming) {
                while (PGresult *rest = PQgetResult(pg)) PQclear(rest);
                l.streaming = false;
            }
            raisePostgres(pg, std::exchange(l.pgResult, nullptr), sql);
        }
        return;
    }
    beginNow();
    QSqlQuery &q = *l.query;
    if (!l.kept && l.parsed.order.isEmpty()) {
        ++prepareCount_;
        if (!q.exec(l.parsed.text)) raiseQuery(q, kept().pg, sql);
        return;
    }
    if (!l.kept) {
        ++prepareCount_;
        if (!q.prepare(l.parsed.text)) raise(q.lastError(), sql);
    }
    for (int i = 0; i < l.parsed.order.size(); ++i) {
        const int index = l.parsed.order[i];
        q.bindValue(i, boundValue(l.parsed, index, params, sql));
    }
    if (!q.exec()) raiseQuery(q, kept().pg, sql);
}

void TConnection::forgetStatements()
{
    if (kept_) {
        kept_->catalogue.clear();
        kept_->forgetStatements();
    }
}

TSqlRows TConnection::Catalogue(const QString &key, const std::function<TSqlRows()> &read)
{
    reconnectIfLost();
    TKept &k = kept();
    if (k.sqlite) {
        // SQLite counts the changes of structure in the file, another program's included
        if (!k.schemaVersion)
            sqlite3_prepare_v3(k.sqlite, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &k.schemaVersion, nullptr);
        if (k.schemaVersion && sqlite3_step(k.schemaVersion) == SQLITE_ROW) {
            const int version = sqlite3_column_int(k.schemaVersion, 0);
            if (version != k.catalogueVersion) k.catalogue.clear();
            k.catalogueVersion = version;
        }
        sqlite3_reset(k.schemaVersion);
    }
    const QString folded = key.toCaseFolded();
    if (const auto it = kept().catalogue.constFind(folded); it != kept().catalogue.constEnd()) return *it;
    TSqlRows rows = read();
    kept().catalogue.insert(folded, rows);
    return rows;
}

void TConnection::ForgetCatalogue()
{
    if (kept_) kept_->catalogue.clear();
}

// ---------------------------------------------------------------------------------------------

TProvider ProviderOf(const QString &connectionString)
{
    const QString name = (connectionString.contains(u'=')
                              ? StrParamValue(connectionString, QStringLiteral("Provider"))
                              : connectionString).trimmed();
    auto is = [&](const char *s) { return name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    auto startsWith = [&](const char *s) { return name.startsWith(QLatin1String(s), Qt::CaseInsensitive); };
    if (is("SQLite") || is("QSQLITE")) return prSQLite;
    if (is("PostgreSQL") || is("QPSQL")) return prPostgreSQL;
    if (startsWith("Microsoft.Jet.OLEDB")) return prJet;
    if (startsWith("SQLOLEDB")) return prSqlServer;
    return prOther;
}

int TSqlRows::indexOf(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Lost connections and lock waits

namespace {
std::atomic<int> g_defaultLockWaitMs{10000};
std::atomic<int> g_reconnectWaitMs{10000};   // how long a lost server is given to come back
}

int TConnection::DefaultLockWait() { return g_defaultLockWaitMs; }
void TConnection::SetDefaultLockWait(int milliseconds) { g_defaultLockWaitMs = qMax(0, milliseconds); }
int TConnection::ReconnectWait() { return g_reconnectWaitMs; }
void TConnection::SetReconnectWait(int milliseconds) { g_reconnectWaitMs = qMax(0, milliseconds); }

void TConnection::SetLockWait(int milliseconds)
{
    lockWaitMs_ = qMax(0, milliseconds);
    if (Connected() && !lost_) applyLockWait();
}

void TConnection::applyLockWait()
{
    TKept &k = kept();
    if (k.sqlite) {
        sqlite3_busy_timeout(k.sqlite, lockWaitMs_);
    } else if (k.pg) {
        // 0 would mean no limit to PostgreSQL: the shortest wait it knows instead
        PQclear(PQexec(k.pg, QByteArray("SET lock_timeout = " + QByteArray::number(qMax(1, lockWaitMs_))).constData()));
    }
}

bool TConnection::broken() const
{
    return provider_ == prPostgreSQL && kept_ && kept_->pg && PQstatus(kept_->pg) == CONNECTION_BAD;
}

void TConnection::dropBroken()
{
    kept_.reset();
    if (QSqlDatabase::contains(qtName_)) {
        QSqlDatabase::database(qtName_, false).close();
        QSqlDatabase::removeDatabase(qtName_);
    }
    lost_ = true;
}

void TConnection::reconnectIfLost()
{
    if (!lost_) return;
    if (lostTransaction_) throw EDatabaseError(kLostInTransaction, EDatabaseError::ConnectionFailure);
    // A server that restarts refuses connections for a moment: it is given a few seconds.
    QElapsedTimer waited;
    waited.start();
    const bool inTransaction = inTransaction_, pendingBegin = pendingBegin_;
    for (int pause = 100;; pause = qMin(pause * 2, 1000)) {
        try {
            // The connection's own settings go outside the caller's transaction, still to
            // begin: inside it they would send its BEGIN, and a rollback would undo them.
            inTransaction_ = pendingBegin_ = false;
            Open();
            inTransaction_ = inTransaction;
            pendingBegin_ = pendingBegin;
            unreachable_ = false;
            return;
        } catch (const EDatabaseError &e) {
            // a failed open closes: the caller's transaction, still to begin, stays his
            lost_ = true;
            inTransaction_ = inTransaction;
            pendingBegin_ = pendingBegin;
            // A server that did not come back in the whole wait is tried once by each later
            // statement, not waited for again: closing the program must not take minutes.
            if (e.kind() != EDatabaseError::ConnectionFailure || unreachable_ || waited.elapsed() + pause > g_reconnectWaitMs) {
                unreachable_ = true;
                throw EDatabaseError(kCannotReconnect.arg(DataSource()), EDatabaseError::ConnectionFailure, {}, {},
                                     e.driverText().isEmpty() ? e.message() : e.driverText());
            }
        }
        QThread::msleep(ulong(pause));
    }
}

template <typename Work>
auto TConnection::guarded(const QString &sql, Repeat repeat, Work &&work) -> decltype(work())
{
    reconnectIfLost();
    // A write outside a transaction is not sent again once it may have run: a connection the
    // server already ended (a restart, an ended session) is found before the write leaves,
    // from what the server said on its way out, so that the write goes on a new one. It costs
    // a read of the socket that finds nothing, on writes only.
    const bool repeatable = repeat == Repeat::Always || (repeat == Repeat::IfUnchanging && (safeToRepeat_ > 0 || readsOnly(sql)));
    if (!repeatable && repeat == Repeat::IfUnchanging && !inTransaction_ && running_ == 0 && kept_ && kept_->pg
        && endedWhileIdle(kept_->pg)) {
        dropBroken();
        reconnectIfLost();
    }
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        // a transaction that has sent nothing yet loses nothing with its connection
        const bool nothingToLose = !inTransaction_ || pendingBegin_;
        const bool waitingBegin = pendingBegin_;
        try {
            ++running_;
            struct Done {
                int &running;
                ~Done() { --running; }
            } done{running_};
            return work();
        } catch (const EDatabaseError &e) {
            if (broken() && running_ == 0) {
                dropBroken();
                if (!nothingToLose) {
                    lostTransaction_ = true;
                    throw EDatabaseError(kLostInTransaction, EDatabaseError::ConnectionFailure, sql, e.nativeCode(),
                                         e.driverText());
                }
                if (repeat == Repeat::Never)
                    throw EDatabaseError(kLostInTransaction, EDatabaseError::ConnectionFailure, sql, e.nativeCode(), e.driverText());
                // the start of a transaction goes again: nothing of it is saved before its COMMIT
                if (!repeatable && !waitingBegin)
                    throw EDatabaseError(kUnconfirmed, EDatabaseError::Unconfirmed, sql, e.nativeCode(), e.driverText());
                if (attempt > 0)
                    throw EDatabaseError(kConnectionLost, EDatabaseError::ConnectionFailure, sql, e.nativeCode(), e.driverText());
                // the transaction starts again, with its BEGIN still to send
                pendingBegin_ = waitingBegin;
                givenUp_ = false;
                reconnectIfLost();
                continue;
            }
            if (e.kind() == EDatabaseError::DiskFull) throw diskFull(e);
            const qint64 left = lockWaitMs_ - waited.elapsed();
            if (repeat != Repeat::Never && e.kind() == EDatabaseError::LockWait && provider_ == prSQLite && !inTransaction_
                && left > 0 && running_ == 0) {
                // SQLite gave up before its time-out: another try, after a short pause
                QThread::msleep(ulong(qMin<qint64>(left, 20 + attempt % 5 * 10)));
                continue;
            }
            throw;
        }
    }
}

TConnection::TConnection(const QString &connectionString, QObject *parent)
    : QObject(parent), connectionString_(connectionString), provider_(ProviderOf(connectionString)),
      lockWaitMs_(g_defaultLockWaitMs)
{
    static QAtomicInt counter;
    qtName_ = QStringLiteral("gestaobar-%1").arg(counter.fetchAndAddOrdered(1));
}

TConnection::~TConnection()
{
    Close();
    if (g_default == this) g_default = nullptr;
}

TConnection *TConnection::Default() { return g_default; }
void TConnection::SetDefault(TConnection *connection) { g_default = connection; }

void TConnection::SetConnectionString(const QString &connectionString)
{
    Close();
    connectionString_ = connectionString;
    provider_ = ProviderOf(connectionString);
}

QString TConnection::DataSource() const { return StrParamValue(connectionString_, QStringLiteral("Data Source")); }
QString TConnection::Catalog() const { return StrParamValue(connectionString_, QStringLiteral("Initial Catalog")); }

void TConnection::Open()
{
    if (QSqlDatabase::contains(qtName_)) checkThread();
    if (kept_ && kept_->db.isOpen()) return;
    // what would run on the new connection would run outside the transaction its caller
    // believes open, and be saved at once
    if (lostTransaction_) throw EDatabaseError(kLostInTransaction, EDatabaseError::ConnectionFailure);
    const TProvider provider = Provider();
    if (provider == prSQLite) {
        // ":memory:" (and an empty name, a private temporary database) is no file of ours
        const QString source = DataSource().trimmed();
        const bool inMemory = source.isEmpty() || source == u":memory:";
        const QString file = inMemory ? source : QFileInfo(source).absoluteFilePath();
        if (!inMemory) checkSqliteFile(file);
        {
            // SQLite counts every allocation under one lock of the whole process by default: two
            // connections reading at once in their threads would take turns at it. Nothing here
            // reads the count; asked before the library starts, or it has no effect.
            static const bool semContagem = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
            Q_UNUSED(semContagem);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qtName_);
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWaitMs_));
            if (!db.open()) {
                const QString text = db.lastError().text();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(qtName_);
                throw EDatabaseError(kCannotOpenFile.arg(QDir::toNativeSeparators(file), systemUserName()),
                                     EDatabaseError::ConnectionFailure, {}, {}, text);
            }
            RegisterServerFunctions(sqliteHandle(db));
            kept_ = std::make_unique<TKept>();
            kept_->db = db;
            kept_->sqlite = sqliteHandle(db);
            lost_ = false;
        }
        owner_ = std::this_thread::get_id();
        try {
            Execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            applyLockWait();
            Select(QStringLiteral("PRAGMA journal_mode = WAL"));
        } catch (const EDatabaseError &e) {
            Close();
            refuseSqliteFile(e, file);
        } catch (...) {
            Close();
            throw;
        }
        return;
    }
    if (provider == prPostgreSQL) {
        const QString source = DataSource();
        QString host = source;
        int port = 5432;
        const int colon = int(source.lastIndexOf(u':'));
        bool ok = false;
        if (colon > 0) {
            const int p = source.mid(colon + 1).toInt(&ok);
            if (ok) {
                host = source.left(colon);
                port = p;
            }
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), qtName_);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(Catalog());
        db.setUserName(StrParamValue(connectionString_, QStringLiteral("User ID")));
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!db.open()) {
            const QString text = db.lastError().databaseText().trimmed();
            const QString message = kUnreachableServer.arg(source, connectionCause(text, db));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName_);
            throw EDatabaseError(message, EDatabaseError::ConnectionFailure, {}, {}, text);
        }
        kept_ = std::make_unique<TKept>();
        kept_->db = db;
        kept_->pg = pgConnection(db);
        lost_ = false;
        owner_ = std::this_thread::get_id();
        try {
            // A backslash in a quoted text is a character like any other, whatever the server
            // or database says by default: otherwise a typed text could end its quotes early
            // and add a command of its own.
            // and when the server started this session, which tells it from a later one that
            // takes its process number (a COMMIT whose answer was lost waits for it to end)
            PGresult *r = PQexec(kept_->pg, QByteArray("SET standard_conforming_strings = on; SET lock_timeout = "
                                                       + QByteArray::number(qMax(1, lockWaitMs_))
                                                       + "; SELECT backend_start::text FROM pg_stat_activity WHERE pid = "
                                                         "pg_backend_pid()").constData());
            backendStart_ = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                                                                                     : QString();
            PQclear(r);
            const char *conforming = PQparameterStatus(kept_->pg, "standard_conforming_strings");
            if (!conforming || qstrcmp(conforming, "on") != 0)
                throw EDatabaseError(kNonConformingStrings.arg(source), EDatabaseError::ConnectionFailure);
            if (commandTimeout_ > 0) applyCommandTimeout();
        } catch (...) {
            Close();
            throw;
        }
        return;
    }
    const QString name = connectionString_.contains(u'=') ? StrParamValue(connectionString_, QStringLiteral("Provider"))
                                                         : connectionString_;
    throw EDatabaseError(kUnknownProvider.arg(name), EDatabaseError::ConnectionFailure);
}

void TConnection::Close()
{
    if (kept_) {
        const std::thread::id owner = owner_.load();
        if (kept_->db.isOpen() && (owner == std::thread::id() || owner == std::this_thread::get_id())) {
            // An open transaction ends as closing would end it, but first: PostgreSQL frees
            // the kept statements only outside a transaction it gave up.
            if (inTransaction_ && !pendingBegin_) QSqlQuery(kept_->db).exec(QStringLiteral("ROLLBACK"));
            // SQLite keeps the planner's statistics up to date from what this connection ran.
            if (provider_ == prSQLite) QSqlQuery(kept_->db).exec(QStringLiteral("PRAGMA optimize"));
        }
        // the kept queries go before their connection
        kept_.reset();
    }
    inTransaction_ = false;
    pendingBegin_ = false;
    lost_ = false;
    lostTransaction_ = false;
    unreachable_ = false;
    owner_ = std::thread::id();
    if (!QSqlDatabase::contains(qtName_)) return;
    QSqlDatabase::database(qtName_, false).close();
    QSqlDatabase::removeDatabase(qtName_);
}

bool TConnection::Connected() const { return lost_ || (kept_ && kept_->db.isOpen()); }

void TConnection::SetCommandTimeout(int seconds)
{
    commandTimeout_ = qMax(0, seconds);
    if (Connected()) applyCommandTimeout();
}

void TConnection::applyCommandTimeout()
{
    // SQLite has no statement time-out (see the header).
    if (Provider() != prPostgreSQL) return;
    Execute(QStringLiteral("SET SESSION statement_timeout = %1").arg(qint64(commandTimeout_) * 1000));
}

void TConnection::SetStatementTrace(std::function<void(const QString &)> trace) { g_statementTrace = std::move(trace); }

// Qt's connections are tied to the thread that made them: from another thread the drivers
// misbehave or answer "not open". Release builds must refuse it too, so this is no assertion.
void TConnection::checkThread() const
{
    const std::thread::id owner = owner_.load();
    if (owner != std::thread::id() && owner != std::this_thread::get_id())
        throw EDatabaseError(kForeignThread, EDatabaseError::Other);
}

int TConnection::Execute(const QString &sql, const QVariantList &params)
{
    checkThread();
    if (g_statementTrace && g_default == this) g_statementTrace(sql);
    return guarded(sql, Repeat::IfUnchanging, [&] { return executeNow(sql, params); });
}

int TConnection::executeNow(const QString &sql, const QVariantList &params)
{
    TKept &k = kept();
    TRun run(*this, sql, params);
    run.savepoint.release();
    const TLease &l = run.lease;
    if (l.native) return sqlite3_changes(k.sqlite);
    if (l.pgResult) return std::max(0, atoi(PQcmdTuples(l.pgResult)));
    return qMax(0, l.query->numRowsAffected());
}

namespace {

QHash<QString, QString> &canonicalNames()
{
    static QHash<QString, QString> names;
    return names;
}

} // namespace

void RegisterCanonicalNames(const QStringList &names)
{
    for (const QString &n : names) canonicalNames().insert(n.toCaseFolded(), n);
}

QString CanonicalName(const QString &name, const QString &sql)
{
    const QString folded = name.toCaseFolded();
    // The statement's own spelling: identifiers outside quoted text.
    QChar quote;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            ++i;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            ++i;
        } else if (isNameChar(c)) {
            qsizetype j = i;
            while (j < sql.size() && isNameChar(sql.at(j))) ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            if (word.size() == name.size() && word.toString().toCaseFolded() == folded) return word.toString();
            i = j;
        } else {
            ++i;
        }
    }
    return canonicalNames().value(folded, name);
}

TSqlRows TConnection::Select(const QString &sql, const QVariantList &params)
{
    checkThread();
    if (g_statementTrace && g_default == this) g_statementTrace(sql);
    return guarded(sql, Repeat::IfUnchanging, [&] { return selectNow(sql, params); });
}

void TConnection::describeColumns(TLease &l, const QString &sql, QList<TColumnInfo> &columns, QList<bool> &fromValue)
{
    const bool postgres = provider_ == prPostgreSQL;
    sqlite3_stmt *stmt = l.native ? l.native : postgres ? nullptr : sqliteStatement(*l.query);

    // The columns: worked out once for a kept statement, and again when SQLite compiled it
    // anew by itself (another connection changed the structure under it).
    const int reprepared = l.native ? sqlite3_stmt_status(l.native, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
    const bool known = l.kept && l.kept->columnsKnown && reprepared == l.kept->reprepared;
    columns.clear();
    fromValue.clear();
    if (known) {
        columns = l.kept->columns;
        fromValue = l.kept->byValue;
    } else if (l.pgResult) {
        for (int i = 0; i < PQnfields(l.pgResult); ++i) {
            TColumnInfo c;
            c.name = CanonicalName(QString::fromUtf8(PQfname(l.pgResult, i)), sql);
            c.type = typeFromPostgres(int(PQftype(l.pgResult, i)));
            // a text's declared length travels with four bytes of header
            if (c.type == TFieldType::String) c.size = qMax(0, PQfmod(l.pgResult, i) - 4);
            columns << c;
            fromValue << false;
        }
    } else if (l.native) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            TColumnInfo c;
            c.name = nativeColumnName(stmt, i);
            const char *declared = sqlite3_column_decltype(stmt, i);
            if (declared) c.type = FieldTypeFromDeclared(QString::fromUtf8(declared), &c.size);
            if (const char *table = sqlite3_column_table_name(stmt, i)) c.table = QString::fromUtf8(table);
            columns << c;
            fromValue << !declared;
        }
    } else {
        const QSqlRecord record = l.query->record();
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            TColumnInfo c;
            c.name = postgres ? CanonicalName(f.name(), sql) : f.name();
            bool byValue = false;
            if (postgres) {
                c.type = typeFromPostgres(f.typeID());
                if (c.type == TFieldType::String) c.size = qMax(0, f.length());
                c.table = f.tableName();
            } else if (stmt) {
                const char *declared = sqlite3_column_decltype(stmt, i);
                if (declared) c.type = FieldTypeFromDeclared(QString::fromUtf8(declared), &c.size);
                else byValue = true;
                if (const char *table = sqlite3_column_table_name(stmt, i)) c.table = QString::fromUtf8(table);
            }
            columns << c;
            fromValue << byValue;
        }
    }
    if (l.kept && !known) {
        l.kept->columns = columns;
        l.kept->byValue = fromValue;
        l.kept->columnsKnown = true;
        l.kept->reprepared = reprepared;
    }
}

TSqlRows TConnection::selectNow(const QString &sql, const QVariantList &params)
{
    TKept &k = kept();
    TRun run(*this, sql, params);
    TLease &l = run.lease;
    sqlite3_stmt *stmt = l.native ? l.native : provider_ == prPostgreSQL ? nullptr : sqliteStatement(*l.query);
    QList<TColumnInfo> columns;
    QList<bool> fromValue;   // SQLite expression columns typed by their values
    describeColumns(l, sql, columns, fromValue);

    TSqlRows r;
    r.columns = columns;
    const int count = int(columns.size());
    if (l.pgResult) {
        const int rows = PQntuples(l.pgResult);
        r.rows.reserve(rows);
        for (int n = 0; n < rows; ++n) {
            QVector<QVariant> row(count);
            for (int i = 0; i < count; ++i) row[i] = postgresValue(l.pgResult, n, i);
            r.rows << row;
        }
    } else if (l.native) {
        int step = l.step;
        for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
            QVector<QVariant> row(count);
            for (int i = 0; i < count; ++i) row[i] = nativeValue(stmt, i);
            r.rows << row;
        }
        if (step != SQLITE_DONE) raiseSqlite(k.sqlite, sql);
    } else {
        QSqlQuery &q = *l.query;
        while (q.next()) {
            QVector<QVariant> row(count);
            for (int i = 0; i < count; ++i) row[i] = q.value(i);
            r.rows << row;
        }
        // a row that failed while being read ends the loop as the last row would
        if (q.lastError().isValid()) raiseQuery(q, k.pg, sql);
    }
    run.savepoint.release();
    for (int i = 0; i < count; ++i) {
        TFieldType type = r.columns.at(i).type;
        if (fromValue[i]) {
            // Every value counts, not only the first: an amount column whose first row is
            // whole would otherwise read 10.25 as 10 further down.
            type = TFieldType::Variant;
            for (const auto &row : std::as_const(r.rows)) {
                if (row[i].isNull()) continue;
                const TFieldType t = typeFromValue(row[i]);
                if (type == TFieldType::Variant || type == t) type = t;
                else type = widerNumber(type, t);
                if (type == TFieldType::Variant) break;
            }
            r.columns[i].type = type;   // the kept description stays shared otherwise
        }
        for (auto &row : r.rows) row[i] = toProgram(row[i], type);
    }
    return r;
}

void TConnection::SelectEach(const QString &sql, const QVariantList &params,
                             const std::function<bool(const QVector<QVariant> &)> &row,
                             const std::function<void(const QList<TColumnInfo> &)> &columns)
{
    checkThread();
    if (g_statementTrace && g_default == this) g_statementTrace(sql);
    bool handed = false;
    const bool waitingBegin = pendingBegin_;
    guarded(sql, Repeat::IfUnchanging, [&] {
        try {
            selectEachNow(sql, params, row, columns, handed);
        } catch (const EDatabaseError &e) {
            // Read again on a new connection, the rows already handed would come twice: the
            // connection is let go here, so that the statement is not tried again, and the
            // next statement opens it anew. A transaction that had done work is the
            // guard's to settle.
            if (handed && broken() && running_ == 1 && (!inTransaction_ || waitingBegin)) {
                dropBroken();
                pendingBegin_ = waitingBegin;
                givenUp_ = false;
                throw EDatabaseError(kConnectionLost, EDatabaseError::ConnectionFailure, sql, e.nativeCode(),
                                     e.driverText());
            }
            throw;
        }
    });
}

void TConnection::selectEachNow(const QString &sql, const QVariantList &params,
                                const std::function<bool(const QVector<QVariant> &)> &each,
                                const std::function<void(const QList<TColumnInfo> &)> &onColumns, bool &handed)
{
    TKept &k = kept();
    TRun run(*this, sql, params, true);
    TLease &l = run.lease;
    // PostgreSQL: rows a handler's failure leaves unread are still on their way; the
    // connection is free again only once they have all come.
    struct Settle {
        TLease &l;
        PGconn *pg;
        const int exceptions = std::uncaught_exceptions();
        ~Settle()
        {
            if (!pg || std::uncaught_exceptions() == exceptions) return;
            if (l.streaming) {
                while (PGresult *rest = PQgetResult(pg)) PQclear(rest);
                l.streaming = false;
            } else if (l.query) {
                l.query->finish();
                settlePostgres(pg);
            }
        }
    } settle{l, k.pg};
    QList<TColumnInfo> columns;
    QList<bool> fromValue;
    describeColumns(l, sql, columns, fromValue);
    const int count = int(columns.size());
    QVarLengthArray<TFieldType, 32> types(count);
    for (int i = 0; i < count; ++i) {
        if (fromValue[i]) columns[i].type = TFieldType::Variant;
        types[i] = columns[i].type;
    }
    if (onColumns) {
        handed = true;
        onColumns(columns);
    }
    QVector<QVariant> row(count);
    // A value in the program's type: by the column's, or by its own for an expression column.
    auto give = [&](int i, const QVariant &v) {
        row[i] = fromValue[i] ? (v.isNull() ? VarNull() : toProgram(v, typeFromValue(v))) : toProgram(v, types[i]);
    };
    auto givePostgres = [&](PGresult *r, int n, int i) {
        if (fromValue[i]) give(i, postgresValue(r, n, i));
        else row[i] = postgresProgramValue(r, n, i, types[i]);
    };
    auto hand = [&] {
        handed = true;
        return each(row);
    };
    if (l.pgResult && l.streaming) {
        // a row per answer, each let go once handed; the end (or a failure) closes the run
        bool stopped = false;
        while (l.pgResult) {
            const ExecStatusType status = PQresultStatus(l.pgResult);
            if (status == PGRES_SINGLE_TUPLE && !stopped) {
                for (int i = 0; i < count; ++i) givePostgres(l.pgResult, 0, i);
                stopped = !hand();
            } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
                PGresult *failed = std::exchange(l.pgResult, nullptr);
                while (PGresult *rest = PQgetResult(k.pg)) PQclear(rest);
                l.streaming = false;
                raisePostgres(k.pg, failed, sql);
            }
            PQclear(l.pgResult);
            l.pgResult = PQgetResult(k.pg);
        }
        l.streaming = false;
    } else if (l.pgResult) {
        const int rows = PQntuples(l.pgResult);
        for (int n = 0; n < rows; ++n) {
            for (int i = 0; i < count; ++i) givePostgres(l.pgResult, n, i);
            if (!hand()) break;
        }
    } else if (l.native) {
        sqlite3_stmt *stmt = l.native;
        int step = l.step;
        for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
            for (int i = 0; i < count; ++i) give(i, nativeValue(stmt, i));
            if (!hand()) {
                step = SQLITE_DONE;
                break;
            }
        }
        if (step != SQLITE_DONE) raiseSqlite(k.sqlite, sql);
    } else {
        QSqlQuery &q = *l.query;
        bool stopped = false;
        while (q.next()) {
            for (int i = 0; i < count; ++i) give(i, q.value(i));
            if (!hand()) {
                stopped = true;
                break;
            }
        }
        if (stopped) {
            // PostgreSQL: the rows not read are still on their way
            q.finish();
            if (k.pg) settlePostgres(k.pg);
        } else if (q.lastError().isValid()) {
            // a row that failed while being read ends the loop as the last row would
            raiseQuery(q, k.pg, sql);
        }
    }
    run.savepoint.release();
}

QStringList TConnection::ParameterNames(const QString &sql) { return parsedSql(sql, false).names; }

bool TConnection::ReturnsRows(const QString &sql)
{
    checkThread();
    return guarded(sql, Repeat::Always, [&]() -> bool {
    TKept &k = kept();
    if (provider_ != prPostgreSQL) {
        // SQLite compiles the statement at prepare; its column count is the answer. A data
        // statement stays prepared for the run that follows.
        TLease l;
        lease(l, sql, false);
        if (!l.native) {
            ++prepareCount_;
            if (!l.query->prepare(l.parsed.text)) raise(l.query->lastError(), sql);
        }
        sqlite3_stmt *stmt = l.native ? l.native : sqliteStatement(*l.query);
        return stmt && sqlite3_column_count(stmt) > 0;
    }
    // PostgreSQL: the unnamed statement of the extended protocol, parsed and described but
    // never run. Qt's driver keeps no result pending between our statements (each is read to
    // its end), so the connection is free for it. Asking runs nothing: a refusal does not
    // give up the caller's transaction either, so it is asked under a savepoint there.
    PGconn *pg = k.pg;
    beginNow();
    StatementSavepoint savepoint(k.db, inTransaction_, sql);
    ++prepareCount_;
    PGresult *r = PQprepare(pg, "", parsedSql(sql, false, true).text.toUtf8().constData(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) raisePostgres(pg, r, sql);
    PQclear(r);
    r = PQdescribePrepared(pg, "");
    if (PQresultStatus(r) != PGRES_COMMAND_OK) raisePostgres(pg, r, sql);
    const bool rows = PQnfields(r) > 0;
    PQclear(r);
    savepoint.release();
    return rows;
    });
}

void TConnection::BeginTransaction()
{
    checkThread();
    reconnectIfLost();
    givenUp_ = false;
    commitChecks_.clear();
    if (provider_ == prPostgreSQL) {
        // Sent with the transaction's first statement, in one round trip with it: a BEGIN
        // alone takes no lock and tells nothing, so nothing is lost by waiting.
        kept();
        if (g_statementTrace && g_default == this) g_statementTrace(QStringLiteral("BEGIN"));
        pendingBegin_ = true;
        inTransaction_ = true;
        return;
    }
    // IMMEDIATE takes the write lock at once, so two SQLite writers wait for each other
    // (the lock wait) instead of one failing when it first writes.
    Execute(Provider() == prSQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    inTransaction_ = true;
}

void TConnection::beginNow()
{
    if (!pendingBegin_) return;
    pendingBegin_ = false;
    PGconn *pg = kept().pg;
    settlePostgres(pg);
    PGresult *r = PQexec(pg, "BEGIN");
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        givenUp_ = true;   // what follows must not run outside the transaction the caller asked for
        raisePostgres(pg, r, QStringLiteral("BEGIN"));
    }
    PQclear(r);
}

void TConnection::Commit()
{
    checkThread();
    if (lostTransaction_) {
        // the server ended the transaction with the connection: nothing of it was saved
        lostTransaction_ = false;
        inTransaction_ = false;
        pendingBegin_ = false;
        throw EDatabaseError(kLostInTransaction, EDatabaseError::ConnectionFailure, QStringLiteral("COMMIT"));
    }
    // PostgreSQL answers COMMIT of a transaction that a failed statement gave up with a
    // rollback and no error: what the caller believes saved would be silently lost.
    bool given = givenUp_;
    if (provider_ == prPostgreSQL && inTransaction_ && !pendingBegin_) {
        // also a failure that reached no watch (a caller's own catch of a statement's error)
        PGconn *pg = kept().pg;
        settlePostgres(pg);
        given = given || PQtransactionStatus(pg) == PQTRANS_INERROR;
    }
    if (inTransaction_ && given) {
        Rollback();
        throw EDatabaseError(kFailedTransaction, EDatabaseError::Other, QStringLiteral("COMMIT"));
    }
    inTransaction_ = false;
    if (std::exchange(pendingBegin_, false)) {   // nothing ran in it
        commitChecks_.clear();
        return;
    }
    const QString commit = QStringLiteral("COMMIT");
    if (g_statementTrace && g_default == this) g_statementTrace(commit);
    if (provider_ == prPostgreSQL) {
        commitPostgres();
        return;
    }
    commitChecks_.clear();
    // never run again on a new connection: there it would commit nothing and report success
    guarded(commit, Repeat::Never, [&] { return executeNow(commit, {}); });
}

EDatabaseError TConnection::diskFull(const EDatabaseError &e) const
{
    const QString message =
        provider_ == prSQLite
            ? QStringLiteral("Desculpe, o disco onde fica o arquivo do banco de dados '%1' está cheio.\nNada foi gravado: libere "
                             "espaço nesse disco (apague ou mova para outro disco os arquivos que não são mais necessários) e "
                             "grave novamente.")
                  .arg(QDir::toNativeSeparators(QFileInfo(DataSource().trimmed()).absoluteFilePath()))
            : QStringLiteral("Desculpe, o disco do servidor do banco de dados '%1' está cheio.\nNada foi gravado: peça ao "
                             "administrador do servidor que libere espaço no disco e grave novamente.")
                  .arg(DataSource());
    EDatabaseError full(message, EDatabaseError::DiskFull, e.sql(), e.nativeCode(), e.driverText());
    if (e.Registered()) full.SetRegistered();
    return full;
}

void TConnection::commitPostgres()
{
    const auto checks = std::exchange(commitChecks_, {});
    PGconn *pg = kept().pg;
    settlePostgres(pg);
    const int backend = PQbackendPID(pg);
    // A session the server ended while the transaction waited for its COMMIT (a restart, an
    // administrator, an idle limit) took the transaction with it: the server said so on its
    // way out, and nothing was stored.
    if (endedWhileIdle(pg)) {
        const QString text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        dropBroken();
        throw EDatabaseError(kLostInTransaction, EDatabaseError::ConnectionFailure, QStringLiteral("COMMIT"), {}, text);
    }
    // The transaction's id comes back before the COMMIT runs (a sync between them makes the
    // server send it at once), in the same round trip: the id whose fate the server can tell
    // on another connection if the COMMIT's answer is lost.
    bool sent = PQenterPipelineMode(pg);
    sent = sent && PQsendQueryParams(pg, "SELECT txid_current_if_assigned()", 0, nullptr, nullptr, nullptr, nullptr, 0);
    sent = sent && PQpipelineSync(pg);
    sent = sent && PQsendQueryParams(pg, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
    sent = sent && PQpipelineSync(pg);
    if (sent && commitHook_) commitHook_(TCommitStage::Sent, PQsocket(pg));
    bool idKnown = false, committed = false, rolledBack = false;
    QByteArray id;
    FailureFacts failure;
    bool failed = !sent;
    int syncs = 0, failedAt = -1;
    for (int nulls = 0; sent && syncs < 2 && nulls < 3;) {
        PGresult *r = PQgetResult(pg);
        if (!r) {
            // a null ends each answer; a connection gone gives nothing more
            if (PQstatus(pg) == CONNECTION_BAD) break;
            ++nulls;
            continue;
        }
        nulls = 0;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            if (++syncs == 1 && commitHook_) commitHook_(TCommitStage::IdRead, PQsocket(pg));
        } else if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR || status == PGRES_PIPELINE_ABORTED) {
            if (!failed) {
                failure = postgresFacts(pg, r);
                failedAt = syncs;
            }
            failed = true;
        } else if (syncs == 0 && status == PGRES_TUPLES_OK && PQntuples(r) == 1) {
            idKnown = true;
            if (!PQgetisnull(r, 0, 0)) id = QByteArray(PQgetvalue(r, 0, 0));
        } else if (syncs == 1 && status == PGRES_COMMAND_OK) {
            // a transaction the server had given up answers its COMMIT with a ROLLBACK
            committed = qstrcmp(PQcmdStatus(r), "COMMIT") == 0;
            rolledBack = !committed;
        }
        PQclear(r);
    }
    if (PQstatus(pg) != CONNECTION_BAD) PQexitPipelineMode(pg);
    const bool lost = PQstatus(pg) == CONNECTION_BAD || failure.lost || classify(failure) == EDatabaseError::ConnectionFailure;
    if (committed && !lost) return;
    if (rolledBack && !lost) throw EDatabaseError(kFailedTransaction, EDatabaseError::Other, QStringLiteral("COMMIT"));
    if (!lost) {
        if (!failed) failure.text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        try {
            raise(std::move(failure), QStringLiteral("COMMIT"));
        } catch (const EDatabaseError &e) {
            if (e.kind() == EDatabaseError::DiskFull) throw diskFull(e);
            throw;
        }
    }
    // The answer went with the connection: the server may have stored the transaction.
    const QString driverText = failure.text.isEmpty() ? QString::fromUtf8(PQerrorMessage(pg)).trimmed() : failure.text;
    const QString start = backendStart_;
    dropBroken();
    // The server answers in order and reads nothing after a fatal error: a session it ended
    // while answering the id never ran the COMMIT behind it.
    const bool endedBeforeCommit = !idKnown && failedAt == 0 && !failure.code.isEmpty();
    switch (committed ? 1 : endedBeforeCommit ? 0 : settleLostCommit(idKnown, id, backend, start, checks)) {
    case 1: return;
    case 0:
        throw EDatabaseError(kLostInTransaction, EDatabaseError::ConnectionFailure, QStringLiteral("COMMIT"), failure.code,
                             driverText);
    default:
        throw EDatabaseError(kUnconfirmed, EDatabaseError::Unconfirmed, QStringLiteral("COMMIT"), failure.code, driverText);
    }
}

int TConnection::settleLostCommit(bool idKnown, const QByteArray &id, int backend, const QString &backendStart,
                                  const QList<std::function<bool(TConnection &)>> &checks)
{
    // Nothing to ask without an id, nor any check of the writers.
    if (idKnown && id.isEmpty()) return 1;   // the transaction wrote nothing: nothing was to be stored
    if (!idKnown && checks.isEmpty()) return -1;
    try {
        reconnectIfLost();
        // The old session may still be finishing the COMMIT (a network that broke leaves it
        // running for a while): its outcome is final only once it is gone. It is ended if it
        // lingers; the start time tells it from a new session that took its number.
        const QString alive = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :P AND backend_start::text = :S");
        QElapsedTimer waited;
        waited.start();
        bool ended = backend == 0 || backendStart.isEmpty();
        for (int pause = 20; !ended; pause = qMin(pause * 2, 500)) {
            ended = Select(alive, {backend, backendStart}).rows.value(0).value(0).toInt() == 0;
            if (ended) break;
            if (waited.elapsed() > g_reconnectWaitMs) return -1;
            if (waited.elapsed() > g_reconnectWaitMs / 4)
                Select(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = :P "
                                      "AND backend_start::text = :S"),
                       {backend, backendStart});
            QThread::msleep(ulong(pause));
        }
        if (idKnown) {
            const QString status =
                Select(QStringLiteral("SELECT txid_status(:T)"), {QString::fromLatin1(id).toLongLong()}).rows.value(0).value(0).toString();
            if (status == u"committed") return 1;
            if (status == u"aborted") return 0;
            return -1;
        }
        int stored = 0;
        for (const auto &check : checks) stored += check(*this) ? 1 : 0;
        if (stored == int(checks.size())) return 1;
        if (stored == 0) return 0;
        return -1;
    } catch (const Exception &) {
        return -1;
    }
}

void TConnection::AddCommitCheck(std::function<bool(TConnection &)> check)
{
    if (inTransaction_ && check) commitChecks_ << std::move(check);
}

void TConnection::Rollback()
{
    checkThread();
    givenUp_ = false;
    inTransaction_ = false;
    commitChecks_.clear();
    ForgetCatalogue();   // what was read inside may describe a change now undone
    if (std::exchange(lostTransaction_, false)) {
        pendingBegin_ = false;
        return;   // the server undid it when the connection went
    }
    if (std::exchange(pendingBegin_, false)) return;
    const QString rollback = QStringLiteral("ROLLBACK");
    if (g_statementTrace && g_default == this) g_statementTrace(rollback);
    // SQLite undoes a transaction by itself after some failures (a full disk among them)
    if (provider_ == prSQLite && kept_ && kept_->sqlite && sqlite3_get_autocommit(kept_->sqlite)) return;
    try {
        guarded(rollback, Repeat::Never, [&] { return executeNow(rollback, {}); });
    } catch (const EDatabaseError &e) {
        // a connection that went took its transaction with it: undone all the same
        if (e.kind() != EDatabaseError::ConnectionFailure) throw;
    }
}

bool TConnection::InTransaction() const { return inTransaction_; }

qint64 TConnection::InsertedKey(const QString &table, qint64 returned) const
{
    if (provider_ != prSQLite || !kept_ || !kept_->sqlite) return returned;
    return RenumberedKey(kept_->sqlite, table, returned);
}
