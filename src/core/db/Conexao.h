#pragma once
// The one owner of database connections. Nothing outside the access layer touches Qt SQL.
//
// Connection strings (System.ini [ADOConnection] ConnectionString):
//   Provider=SQLite;Data Source=<file>
//   Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=<db>;User ID=<role>
// Passwords never live here: PostgreSQL reads them from its password file or environment.
//
// Threads: the program's connections and the datasets over them are used from the
// user-interface thread only. A connection belongs to the thread that opened it; running a
// statement on it from any other thread raises EDatabaseError. Work that runs in a thread of
// its own (a backup) opens a TConnection of its own there.

#include "core/db/FieldTypes.h"
#include "core/values/Exception.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Provider identifiers: the classic two keep theirs; ours are 3 and 4.
enum TProvider : int {
    prNone = 0,        // no default connection
    prJet = 1,
    prSqlServer = 2,
    prSQLite = 3,
    prPostgreSQL = 4,
    prOther = -1,
};

// The provider of a connection string (its Provider item) or of a bare provider name:
// "SQLite"/"QSQLITE" 3, "PostgreSQL"/"QPSQL" 4 (compared without case), names beginning with
// "Microsoft.Jet.OLEDB" 1 or "SQLOLEDB" 2, anything else prOther.
TProvider ProviderOf(const QString &connectionString);

// A database failure. The message is a Portuguese sentence for the kind of failure, the one
// the operator reads; the statement and the driver's own words travel apart (sql, driverText),
// for the log and the administrator's SQL viewer only.
// `kind` lets callers recognise a key or reference violation on any engine.
// Permissao: the engine refused for want of a right (PostgreSQL's insufficient privilege, a
// SQLite file or folder this user cannot write).
// LockWait: another connection held what the statement needed longer than the lock wait
// (also a deadlock or a serialization refusal); nothing of the statement was done.
// Conversion: a value that does not fit its column's type or length.
// ConnectionFailure: the connection could not be opened, or was lost, and what was under way
// is known not to be stored.
// Unconfirmed: the connection was lost after a write or a COMMIT reached the server and before
// its answer came back, and the server could not tell afterwards whether it was stored: it may
// have been. Never to be saved again blindly.
// DiskFull: the disk that holds the database (a SQLite file, a PostgreSQL server) is full;
// nothing of the statement was stored.
class EDatabaseError : public Exception {
public:
    enum Kind { Other, UniqueViolation, ForeignKeyViolation, NotNullViolation, ConnectionFailure, Permissao, LockWait, Conversion,
                Unconfirmed, DiskFull };
    EDatabaseError(const QString &message, Kind kind = Other, QString sql = {}, QString nativeCode = {},
                   QString driverText = {})
        : Exception(message), kind_(kind), sql_(std::move(sql)), nativeCode_(std::move(nativeCode)),
          driverText_(std::move(driverText)) {}
    Kind kind() const { return kind_; }
    // The engine refused without a cause the program knows: the message only says that
    // nothing was saved and to warn the administrator, who sees the details.
    bool IsGeneralRefusal() const;
    bool isIntegrityViolation() const { return kind_ == UniqueViolation || kind_ == ForeignKeyViolation || kind_ == NotNullViolation; }
    const QString &sql() const { return sql_; }
    const QString &nativeCode() const { return nativeCode_; }
    const QString &driverText() const { return driverText_; }
    // Whether the statement and the driver's words were already handed to the log and the
    // viewer, so that whoever shows the message later does not hand them over twice.
    bool Registered() const { return registered_; }
    void SetRegistered() const { registered_ = true; }
    // Whether an administrator already read them in the failing-statement viewer.
    bool ShownInViewer() const { return shownInViewer_; }
    void SetShownInViewer() const { shownInViewer_ = true; }

private:
    Kind kind_;
    QString sql_;
    QString nativeCode_;
    QString driverText_;
    mutable bool registered_ = false;
    mutable bool shownInViewer_ = false;
};

// Refuses a text holding a NUL character, which PostgreSQL cannot store and SQLite would cut
// the text at on its way back: EDatabaseError naming the value (`name`: a field or parameter;
// empty for a value without one), the same for a bound value and for a quoted literal.
void RefuseNul(const QString &text, const QString &name, const QString &sql = {});

struct TColumnInfo {
    QString name;          // as the engine returns it (PostgreSQL: folded to lower case)
    TFieldType type = TFieldType::Unknown;
    int size = 0;          // declared length of texts
    QString table;         // base table when the engine knows it
};

// Rows read by a SELECT, values already in the program's types: QString, int/qint64,
// Currency (money and exact decimals), double, TDateTime, bool, QByteArray; Null is Funcoes::VarNull().
struct TSqlRows {
    QList<TColumnInfo> columns;
    QList<QVector<QVariant>> rows;
    int indexOf(const QString &column) const;   // case-insensitive, -1 when absent
};

// PostgreSQL folds unquoted names to lower case, so "Preço" comes back as "preço". Column
// names read from it take the spelling the statement itself wrote or, for names the statement
// does not spell out (SELECT *), the spelling registered here by the schema.
void RegisterCanonicalNames(const QStringList &names);
QString CanonicalName(const QString &name, const QString &sql = {});

class QSqlDatabase;
class TConnection;
namespace DataBase {
void ConnectDataBase(TConnection *connection);
void DisConnectDataBase(TConnection *connection);
}

class TConnection : public QObject {
    Q_OBJECT
public:
    explicit TConnection(const QString &connectionString = {}, QObject *parent = nullptr);
    ~TConnection() override;

    // The program's default connection (none until the data module sets it).
    static TConnection *Default();
    static void SetDefault(TConnection *connection);

    QString ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString &connectionString);   // closes an open connection
    TProvider Provider() const { return provider_; }
    // Data Source and Initial Catalog of the connection string.
    QString DataSource() const;
    QString Catalog() const;

    // Opens (raising EDatabaseError with a Portuguese message on failure) or closes.
    // A PostgreSQL connection lost under a statement (the server restarted, the backend was
    // ended) is opened again by the next statement. A statement that cannot change data twice
    // (a read, or a write under TSafeToRepeat) then runs again as if nothing happened, as does
    // a transaction still to send its first statement. A write outside a transaction is sent
    // again only when the connection was found broken before it left: one whose answer was
    // lost may have been stored, and raises Unconfirmed. A transaction that had done work is
    // lost with the connection: its statements, and its commit, raise until the caller rolls
    // it back; the statement after that reconnects. A COMMIT whose answer was lost is settled
    // on the new connection (see Commit). Reconnecting forgets the kept statements and the
    // catalogue rows.
    // SQLite: the file and its folder are checked before anything is opened, so a refused
    // attempt leaves no -wal or -shm file behind; a new database file is created readable
    // and writable by its owner only (its -wal and -shm take the file's permissions).
    void Open();
    void Close();
    bool Connected() const;

    // Free for the code that owns the connection; the system keeps nothing of its own here.
    int Tag = 0;
    // Opens counted by DataBase::ConnectDataBase and not yet given back.
    int ConnectCount() const { return connectCount_; }

    // The longest a statement may run, in seconds (0: no limit), applied at each open and at
    // once when open. PostgreSQL cancels a statement that runs longer (statement_timeout);
    // SQLite has no statement time-out: there the value is kept and nothing else happens
    // (its busy time-out only bounds the wait for another writer's lock).
    int CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(int seconds);

    // The longest a statement waits for a lock another connection holds, in milliseconds,
    // the same on both engines: PostgreSQL's lock_timeout, SQLite's busy time-out. On SQLite a
    // statement outside a transaction, and the start of a transaction, that could not have
    // the database's write lock are tried again within that time (SQLite sometimes gives up
    // before its time-out). Applied at each open and at once when open; new connections take
    // the default (10 s).
    int LockWait() const { return lockWaitMs_; }
    void SetLockWait(int milliseconds);
    static int DefaultLockWait();
    static void SetDefaultLockWait(int milliseconds);
    // How long a statement waits for a lost PostgreSQL server to take connections again before
    // it gives up (10 s); a server that never came back in that time is tried once by each
    // later statement.
    static int ReconnectWait();
    static void SetReconnectWait(int milliseconds);

    // Runs a statement; `:Name` parameters are bound from params in order of first
    // appearance (a name used twice takes one value). Returns the rows touched.
    int Execute(const QString &sql, const QVariantList &params = {});
    TSqlRows Select(const QString &sql, const QVariantList &params = {});
    // The same SELECT read forward, one row at a time, without keeping its rows: `columns`
    // (when given) once, before the first row; then `row` for each row, in the program's types
    // as Select gives them, until it answers false. A SQLite expression column (no declared
    // type) is typed by each value as it comes, where Select types it by all of them: a column
    // mixing whole and fractional numbers gives each as it is. The row handed is reused for the
    // next one: a handler keeps what it needs by copying it. The handlers run no statement on
    // this connection (on PostgreSQL the rows are still arriving on it). Rows already handed
    // are never handed again: a connection lost after the first one raises ConnectionFailure.
    void SelectEach(const QString &sql, const QVariantList &params,
                    const std::function<bool(const QVector<QVariant> &row)> &row,
                    const std::function<void(const QList<TColumnInfo> &columns)> &columns = {});
    // The key of a row of `table` that an INSERT ... RETURNING read back as `returned`. On SQLite
    // a replication range guard may have moved the row into this database's range after the
    // engine numbered it (GuardasDaReplicacao); PostgreSQL numbers inside the range already.
    qint64 InsertedKey(const QString &table, qint64 returned) const;
    // Names of the parameters of a statement in order of first appearance.
    static QStringList ParameterNames(const QString &sql);
    // Whether the statement yields rows (a SELECT in any case or form, WITH ... SELECT,
    // VALUES, an answering PRAGMA, INSERT ... RETURNING), as the engine compiles it, without
    // running it. Raises EDatabaseError when the engine refuses the statement.
    bool ReturnsRows(const QString &sql);

    // Plain transactions of the engine; nesting belongs to the transaction routines above this.
    // A PostgreSQL transaction one of whose statements failed can only be undone: Commit then
    // rolls it back and raises instead of reporting success (see TToleratedFailures).
    // A PostgreSQL COMMIT whose answer was lost with the connection is settled on a new one,
    // once the old session has ended: by the server's status of the transaction's id (read in
    // the same round trip as the COMMIT) or, when that id never came back, by the checks the
    // writers gave (AddCommitCheck). Stored: Commit returns as usual. Not stored: it raises
    // ConnectionFailure ("nada foi gravado"). Not to be known: it raises Unconfirmed.
    void BeginTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;
    // A question for the open transaction, asked on a new connection only when its COMMIT's
    // answer was lost and the server cannot tell: whether its work is stored (for a round, that
    // its order's row exists). Forgotten when the transaction ends.
    void AddCommitCheck(std::function<bool(TConnection &)> check);

    // While one lives, writes run outside a transaction are sent again on a new connection
    // after a lost one, as reads are: for writes that change nothing when run twice (an
    // insert-if-absent, an update to fixed values).
    class TSafeToRepeat {
    public:
        explicit TSafeToRepeat(TConnection &connection) : connection_(connection) { ++connection_.safeToRepeat_; }
        ~TSafeToRepeat() { --connection_.safeToRepeat_; }
        TSafeToRepeat(const TSafeToRepeat &) = delete;
        TSafeToRepeat &operator=(const TSafeToRepeat &) = delete;

    private:
        TConnection &connection_;
    };

    // For tests that break a connection at the moment of a PostgreSQL COMMIT: called with the
    // connection's socket once the COMMIT has been sent (Sent) and once the transaction's id
    // has been read back, the COMMIT's own answer still unread (IdRead).
    enum class TCommitStage { Sent, IdRead };
    void SetCommitHook(std::function<void(TCommitStage, int socket)> hook) { commitHook_ = std::move(hook); }

    // PostgreSQL gives up a whole transaction when one of its statements fails, where SQLite
    // undoes only that statement. While one of these lives, each statement the connection runs
    // inside a transaction runs under a savepoint of its own on PostgreSQL, so that a caller
    // who catches a failed statement and goes on keeps what the transaction did before it.
    // It costs two round trips per statement: only code that catches and goes on asks for it.
    class TToleratedFailures {
    public:
        explicit TToleratedFailures(TConnection &connection) : connection_(connection) { ++connection_.tolerated_; }
        ~TToleratedFailures() { --connection_.tolerated_; }
        TToleratedFailures(const TToleratedFailures &) = delete;
        TToleratedFailures &operator=(const TToleratedFailures &) = delete;

    private:
        TConnection &connection_;
    };

    // Statements are kept prepared per connection, by their text, while it stays open (the
    // most recent few hundred): a statement run again is only bound and executed. Each time
    // the engine compiles a statement text this counts one (the access layer's trace).
    int PrepareCount() const { return prepareCount_; }

    // Rows read from the engine's catalogue about one table, kept per connection under `key`:
    // `read` runs the first time only. Any statement that changes the structure (CREATE,
    // ALTER, DROP) run on this connection forgets them all, as does ForgetCatalogue.
    TSqlRows Catalogue(const QString &key, const std::function<TSqlRows()> &read);
    void ForgetCatalogue();

    // Called with the text of each statement the default connection is about to run (the
    // SQL trace); never with parameter values. An empty function removes it.
    static void SetStatementTrace(std::function<void(const QString &sql)> trace);

    // Name of the underlying Qt connection (for the access layer only).
    QString QtConnectionName() const { return qtName_; }

private:
    friend void DataBase::ConnectDataBase(TConnection *connection);
    friend void DataBase::DisConnectDataBase(TConnection *connection);
    struct TKept;
    struct TLease;
    struct FailureWatch;
    struct TRun;
    void applyCommandTimeout();
    void applyLockWait();
    // Runs one statement's work, reconnecting a lost PostgreSQL connection and trying again
    // when nothing is lost by it (see Open), and trying a SQLite statement outside a
    // transaction again while the lock wait lasts. `retry`: false for the end of a
    // transaction, which must never run again on a new connection.
    // Never: the end of a transaction, which must never run again on a new connection.
    // IfUnchanging: a statement, sent again when it cannot change data twice.
    // Always: work that runs nothing (a statement's description).
    enum class Repeat { Never, IfUnchanging, Always };
    template <typename Work>
    auto guarded(const QString &sql, Repeat repeat, Work &&work) -> decltype(work());
    // The operator's sentence for a full disk, naming the database's file or server.
    EDatabaseError diskFull(const EDatabaseError &e) const;
    // The PostgreSQL COMMIT, with the transaction's id read in the same round trip.
    void commitPostgres();
    // Whether a transaction is stored whose COMMIT's answer was lost: 1 yes, 0 no, -1 unknown.
    int settleLostCommit(bool idKnown, const QByteArray &id, int backend, const QString &backendStart,
                         const QList<std::function<bool(TConnection &)>> &checks);
    // Opens again a connection lost earlier; raises while a transaction lost with it is open.
    void reconnectIfLost();
    // Lets go of a connection found broken, keeping what the caller believes of transactions.
    void dropBroken();
    bool broken() const;
    int executeNow(const QString &sql, const QVariantList &params);
    TSqlRows selectNow(const QString &sql, const QVariantList &params);
    void selectEachNow(const QString &sql, const QVariantList &params,
                       const std::function<bool(const QVector<QVariant> &)> &row,
                       const std::function<void(const QList<TColumnInfo> &)> &columns, bool &handed);
    // The columns of a statement just run: `fromValue` marks the SQLite expression columns,
    // whose type their values tell.
    void describeColumns(TLease &lease, const QString &sql, QList<TColumnInfo> &columns, QList<bool> &fromValue);
    TKept &kept() const;
    // Finds or prepares the query the statement runs on; `running`: it is about to run (a
    // structure change then forgets what was kept).
    void lease(TLease &lease, const QString &sql, bool running);
    void runLease(TLease &lease, const QString &sql, const QVariantList &params);
    void forgetStatements();
    // The database a statement's savepoint is taken on, after sending a BEGIN still waiting
    // when one is wanted.
    const QSqlDatabase &savepointOn(bool wanted);
    void beginNow();   // PostgreSQL: sends a BEGIN still waiting for the transaction's first statement
    // Raises when the calling thread is not the one that opened the connection.
    void checkThread() const;

    QString connectionString_;
    TProvider provider_ = prOther;
    QString qtName_;
    std::unique_ptr<TKept> kept_;   // while open
    int prepareCount_ = 0;
    int tolerated_ = 0;
    bool givenUp_ = false;
    bool pendingBegin_ = false;   // a statement failed in this PostgreSQL transaction
    bool inTransaction_ = false;
    int commandTimeout_ = 0;
    int lockWaitMs_ = 0;
    bool lost_ = false;               // PostgreSQL: the connection broke; the next statement reconnects
    bool lostTransaction_ = false;    // and a transaction with work in it went with it
    bool unreachable_ = false;        // and the last reconnection waited in vain
    int running_ = 0;                 // statements under way (a nested one never reconnects)
    int safeToRepeat_ = 0;
    QList<std::function<bool(TConnection &)>> commitChecks_;
    std::function<void(TCommitStage, int)> commitHook_;
    QString backendStart_;            // PostgreSQL: when the server started this session
    int connectCount_ = 0;
    // The thread that opened it; read by any thread that tries to use it.
    std::atomic<std::thread::id> owner_{};
};
