#pragma once
// DataBaseCompare: brings the live database in step with the schema file (.zqs) without
// losing data. It reads the structure of both sides through the same rowset readers, then
// creates missing tables, adds missing columns, widens or retypes columns, makes columns
// NOT NULL after filling their empty values, adds indexes, primary keys and foreign keys,
// drops indexes the file no longer has, and runs the file's upgrade scripts. It never drops
// tables, columns or foreign keys. A failing statement goes to the failure report and the run
// goes on. A filtered unique index whose rows already repeat what it forbids is left out, the
// repeated values named in the report (TSyncResult::indexesLeftOut), and tried again next time:
// no row is changed to make room for it.
//
// SQLite cannot alter a column, a primary key or a foreign key of an existing table: there the
// table is rebuilt (new table, rows copied, old table dropped, new one renamed, indexes and
// triggers recreated) in one transaction with foreign-key enforcement off, and the rebuild is
// undone unless every row is still there and PRAGMA foreign_key_check finds nothing.
//
// Upgrade-script runs are recorded in the database itself (table Estruturas_Scripts): a
// script runs when this database has no successful run of it at its modification time or
// later; a run with a failing batch is recorded as failed and runs again next time.
//
// Who may synchronise: the additive completion (RunAdditive) runs for anyone, at every
// start-up, before any user has logged in: it only adds what the database lacks, so it
// creates an empty database, completes one an interrupted first start left partial, and
// brings an older database up to an upgraded program. Any other synchronisation needs an
// authenticated administrator (SetSchemaSyncPolicy). Either way the file must be the shipped
// one: its SHA-256 must equal the shipped file's.
//
// The additive completion is one transaction (all or nothing) that first takes the database's
// structure lock (SQLite: the writer lock, BEGIN IMMEDIATE, retried while the database is
// locked; PostgreSQL: a transaction-level advisory lock), then reads the structure again: of
// two programs starting at once on a new database, the second waits and finds nothing to do.
// A first build on a slow disk outlasts the busy time-out, so the wait is bounded by
// TStructureLockWait (5 minutes) instead; a lock that never comes ends the completion with
// lockTimedOut set, nothing changed.

#include "core/db/Conexao.h"
#include "core/db/FieldTypes.h"
#include "core/schema/SchemaFile.h"
#include "core/schema/SchemaModel.h"
#include "core/values/Exception.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace DataBaseCompare {

// =============================================================================================
// Structure records, read alike from the file's sections and from the live database

struct TInfoTable {
    QString name;          // TABLE_NAME
    quint8 kind = 1;       // 1: a table ("TABLE"); 2: anything else (not kept by the readers)
};
struct TInfoColumn {
    QString table;
    QString column;
    bool notNull = false;
    QString defaultValue;  // COLUMN_DEFAULT in the schema's neutral form; empty when Null
    int dataType = 0;      // DATA_TYPE (data-type code)
    int size = 0;          // CHARACTER_MAXIMUM_LENGTH; 0 when Null
    int precision = 0;
    int scale = 0;
    int flags = 0;         // COLUMN_FLAGS
};
struct TInfoIndex {
    QString table;
    QString name;
    QString columns;       // "A;B" in key order
    bool primary = false;
    bool unique = false;
    QString filter;        // FILTER_CONDITION: the condition of a filtered index; empty for the others
};
struct TInfoRelationship {
    QString table;               // the referencing table
    QString name;
    QString columns;             // "A;B"
    QString referencedTable;
    QString referencedColumns;   // in the same order
    bool deferrable = true;      // DEFERRABILITY other than 3 (not deferrable), or none given
};
using TAInfoTable = QList<TInfoTable>;
using TAInfoColumn = QList<TInfoColumn>;
using TAInfoIndex = QList<TInfoIndex>;
using TAInfoRelationship = QList<TInfoRelationship>;

// Readers of a rowset (a file section or the live rowsets). Tables: rows whose TABLE_TYPE is
// "TABLE". The others keep the rows of one table (names compared without case, as both
// engines do) in ordinal order; indexes and foreign keys group consecutive rows of one name.
TAInfoTable GetInfoTables(const TSqlRows &tables);
TAInfoColumn GetInfoColumns(const TSqlRows &columns, const QString &table);
TAInfoIndex GetInfoIndexes(const TSqlRows &indexes, const QString &table);
TAInfoRelationship GetInfoRelationships(const TSqlRows &foreignKeys, const QString &table);
// The same for the default connection's database.
TAInfoTable GetInfoTables();
TAInfoColumn GetInfoColumns(const QString &table);
TAInfoIndex GetInfoIndexes(const QString &table);
TAInfoRelationship GetInfoRelationships(const QString &table);

// Searches; a copy of the record found goes to `found` when given. Names compare without
// case: both engines take unquoted names that way, so "clientes" and "Clientes" are one table.
bool FindInfoTable(const TAInfoTable &list, const QString &name, TInfoTable *found = nullptr);
bool FindInfoColumn(const TAInfoColumn &list, const QString &table, const QString &column, TInfoColumn *found = nullptr);
// An index without a condition over these columns.
bool FindInfoIndex(const TAInfoIndex &list, const QString &table, const QString &columns, TInfoIndex *found = nullptr);
// An index that does the work of `index`: of its table, over the same columns in the same
// order, with a condition that means the same (SchemaModel::SamePredicate) or none when it has
// none; a filtered index must also be as unique as it (it is there to forbid repeats).
bool FindInfoIndex(const TAInfoIndex &list, const TInfoIndex &index, TInfoIndex *found = nullptr);
bool FindIndex(const TAInfoIndex &list, const QString &name);
bool FindInfoRelationship(const TAInfoRelationship &list, const QString &table, const QString &columns,
                          const QString &referencedTable, TInfoRelationship *found = nullptr);
bool FindRelationship(const TAInfoRelationship &list, const QString &name);

// =============================================================================================
// Builders

// The field type of a data-type code, only to tell whether two columns have the same type:
// char, varchar and their wide forms are all String. Jet reads 64-bit integers as Float.
TFieldType ADOTypeToFieldType(int adoType, int provider);
// The column's definition: name and type, with constraints also NOT NULL. On Jet and SQL
// Server as those servers declare it (a default written only on SQL Server, when the file
// came from the same provider or the default is all digits; inline as a named constraint or
// as the lines that replace that constraint). On SQLite and PostgreSQL from the schema model
// (defaults in the neutral form suit both).
QString SubColumnDef(int provider, bool sameProvider, const TInfoColumn &column, bool inlineDefault,
                     bool withConstraints);
// The value that fills a column's empty rows before it becomes NOT NULL: 0 for numbers and
// Booleans, the server's clock for dates, '*' for texts, NEWID() for SQL Server GUIDs; empty
// for other types (the UPDATE then fails and is reported).
QString SubColumnDefault(int provider, const TInfoColumn &column);
// An upgrade script's batches: split at lines that hold only "GO" (any case, blanks around);
// "GO" lines are not sent; a text without a final "GO" still gives its last batch; empty
// batches are left out.
QStringList ScriptBatches(const QString &script);

// =============================================================================================
// Who may synchronise

// Answers true when an administrator is logged in (filled by the login). Without one, only a
// database without tables can be synchronised.
void SetSchemaSyncPolicy(std::function<bool()> isAuthenticatedAdmin);
// The schema file shipped with the program; ArqSis("GestaoBar.zqs") unless set.
void SetShippedSchemaFile(const QString &fileName);
QString ShippedSchemaFile();
// The shipped file's SHA-256 in hexadecimal, when the program knows it from its build; unset,
// it is computed from ShippedSchemaFile().
void SetShippedSchemaChecksum(const QString &sha256Hex);
// The file is the shipped one: the same SHA-256.
bool IsShippedSchemaFile(const QString &fileName);
// Raises the refusal when the synchronisation of `fileName` on the default connection's
// database is not allowed (see the header comment).
void CheckSyncAllowed(const QString &fileName, bool emptyDatabase);

// The backup made before a database that holds tables is changed. Unset: SQLite writes
// "zzq_" + yyyymmddhhnnss + "." + file name + ".bak" beside the database file (VACUUM INTO);
// PostgreSQL refuses, as only the backup module knows how to back a server database up.
void SetBackupRoutine(std::function<void()> backup);
void DoBackup();

// =============================================================================================
// The run

struct TSyncProgress {
    std::function<void(const QString &text)> step;       // the current step
    std::function<void(int position, int count)> row;    // the row within the phase
    std::function<void(int phase)> phase;                // 1 to 5
};

struct TSyncResult {
    // Empty when everything went in; else starting with "RELATÓRIO DE FALHAS DE SINCRONIZAÇÃO".
    QStringList report;
    // Every statement that ran (a second run on the same file runs none).
    QStringList statements;
    bool createdFromEmpty = false;   // the database had no tables
    // RunAdditive: what only a full synchronisation can do (a SQLite column that needs the
    // table rebuilt), as "table.column"; these stay missing.
    QStringList leftForFullSync;
    // RunAdditive: another program held the structure lock for longer than the wait allows.
    bool lockTimedOut = false;
    // A failure was the engine's refusal for want of a right (EDatabaseError::Permissao).
    bool permissionDenied = false;
    // Filtered unique indexes left out because rows already repeat what they forbid (two open
    // tabs of one number, say): what the operator is to resolve, one message per index naming
    // the repeated values. Also in the report, but not a failure: the rows stay as they are,
    // the rest of the run goes in, and the index is tried again at the next start.
    QStringList indexesLeftOut;
};

// How long the additive completion waits for another program's structure lock, and the clock
// and pause of that wait (tests give their own so they need not wait). Empty functions: the
// steady clock and a real sleep. SetStructureLockWait({}) restores the defaults.
struct TStructureLockWait {
    int limitMs = 5 * 60 * 1000;
    std::function<qint64()> clockMs;
    std::function<void(int ms)> sleepMs;
};
void SetStructureLockWait(TStructureLockWait wait);
// The key of the PostgreSQL advisory lock that serialises changes of the structure ("GBES").
constexpr qint64 kStructureLockKey = 0x47424553;
const QString kWaitingForStructure =
    QStringLiteral("Aguardando outra estação terminar de criar a estrutura do banco de dados...");

// What of the file's structure the live database lacks, compared cheaply (start-up calls it
// every time): tables, their columns and views by name, and indexes other than primary keys
// by their columns, as the completion compares them (an index of the same columns under
// another name, or the primary key's, is there; a filtered index also by its condition and
// uniqueness), and on PostgreSQL the file's foreign keys
// the database holds as not deferrable (by their columns and referenced table); as "table",
// "table.column", "view", "table index" or "table key". `emptyDatabase`, when given, tells
// whether the database has no table at all.
QStringList MissingStructure(const QString &fileName, bool *emptyDatabase = nullptr);

class TSchemaSync {
public:
    explicit TSchemaSync(TSyncProgress progress = {});

    // The whole synchronisation of the default connection's database with the file: checks,
    // backup, reading, base tables, scripts, tables, foreign keys, views. Refusals and the
    // file's errors raise; statement failures go to the report.
    TSyncResult Run(const QString &fileName);
    // The additive completion (see the header comment): missing tables with their indexes and
    // foreign keys, missing columns (SQLite: those it adds in place), missing indexes other
    // than primary keys, PostgreSQL keys made deferrable (MakeForeignKeysDeferrable), the
    // server functions and the views; on a database without tables
    // also the upgrade scripts (there is nothing for them to change yet). Everything else
    // (retyping, NOT NULL on existing columns, keys on existing tables, dropped indexes, the
    // upgrade scripts of a database in use) waits for an administrator's Run. Refused when
    // the file is not the shipped one; any failing statement undoes the whole completion and
    // is in the report.
    TSyncResult RunAdditive(const QString &fileName);

    // The steps, for the run and for tests that drive one table. The file's sections must be
    // loaded (Load).
    void Load(const SchemaFile::TSchemaFileContents &contents);
    void SynchronizeTable(const QString &table);
    void SynchronizeForeignKeys(const QString &table);
    // PostgreSQL: the table's keys of the file that the database holds as not deferrable
    // (made before keys were) become deferrable, checked at each statement as before unless a
    // transaction defers them. A replication package brings registers that point at each
    // other and needs its keys checked at its commit.
    void MakeForeignKeysDeferrable(const QString &table);
    void SynchronizeScript(const QString &name, const QString &script);
    // Runs the file's scripts (views among them or not) that this database has not run yet.
    void RunScripts(bool views);

    const QStringList &Report() const { return report_; }
    const QStringList &Statements() const { return statements_; }
    // The live structure as this object knows it after its last run, kept in step with each
    // change the run made, in the form the catalogue reads back (SchemaFromRowsets of
    // LiveRowsets: views by name only); nullptr when it must be read again (a change whose
    // effect cannot be known, a failed statement, an undone completion).
    const SchemaModel::TSchema *KnownLiveSchema() const { return liveStale_ ? nullptr : &liveSchema_; }
    // How many times the last run read the whole live structure.
    int LiveReads() const { return liveReads_; }

private:
    enum class ReportKind { Table, Command };
    // What a statement that went in did to the live structure, applied to the known one; an
    // empty function: unknown, the structure is read again when next needed.
    using Effect = std::function<void(SchemaModel::TSchema &)>;
    struct Statement {
        QString sql;
        Effect effect;
    };

    TSyncResult runAdditive(const QString &fileName);
    void loadFile(const QString &fileName);
    void createTable(const QString &table);
    // The statements that add a missing column in place; empty when SQLite can only add it by
    // rebuilding the table.
    QList<Statement> addColumnSql(const QString &table, const SchemaModel::TSchemaTable &fileTable,
                                  const SchemaModel::TSchemaColumn &column, const QString &fill) const;
    // What fills the rows of a column becoming NOT NULL: its default, else its type's filler.
    QString fillOf(const TInfoColumn &fileColumn, const SchemaModel::TSchemaColumn &column) const;
    void completeTable(const QString &table, QStringList &leftForFullSync);
    void createIndex(const QString &table, const TInfoIndex &index, TAInfoIndex &liveIndexes);
    // A filtered unique index the table's rows already break: reported (not as a failure that
    // ends the completion) and true, so that it is left out.
    bool rowsRepeat(const QString &table, const SchemaModel::TSchemaIndex &index);

    static TProvider checkedProvider();
    // One statement; a failure goes to the report under `name` and the run goes on. What it
    // did is applied to the known live structure (`effect`; none: read it again).
    bool SubExecSQL(const QString &sql, ReportKind kind, const QString &name, const Effect &effect = {});
    void reportFailure(ReportKind kind, const QString &name, const QString &sql, const QString &message);
    // The live structure: read once, then kept in step with the run's changes.
    const SchemaModel::TSchema &liveSchema();
    TAInfoTable liveTables();
    TAInfoColumn liveColumns(const QString &table);
    TAInfoIndex liveIndexes(const QString &table);
    TAInfoRelationship liveRelationships(const QString &table);
    // Effects of the statements this module writes, as the catalogue reads them back.
    Effect tableCreated(const SchemaModel::TSchemaTable &created) const;
    Effect columnAdded(const QString &table, const SchemaModel::TSchemaColumn &column) const;
    Effect columnChanged(const QString &table, const QString &column,
                         std::function<void(SchemaModel::TSchemaColumn &)> change) const;
    Effect indexCreated(const QString &table, const SchemaModel::TSchemaIndex &index) const;
    Effect indexDropped(const QString &table, const QString &index) const;
    Effect foreignKeyAdded(const QString &table, const SchemaModel::TSchemaForeignKey &key) const;
    Effect foreignKeyDeferrable(const QString &table, const QString &key) const;
    Effect scriptEffect(const QString &statement) const;
    QString freeName(const QString &wanted, const QString &base, const QStringList &taken);
    void synchronizeIndexes(const QString &table);
    bool rebuildSqliteTable(const SchemaModel::TSchemaTable &desired, const QHash<QString, QString> &fill,
                            ReportKind kind, const QString &reportName);
    bool scriptRanBefore(const SchemaFile::TSchemaScript &script);
    void recordScriptRun(const SchemaFile::TSchemaScript &script, int reportLinesBefore);
    // Begins the completion's transaction once no other program holds the structure lock;
    // false when the wait ran out.
    bool beginUnderStructureLock(TConnection &c);
    void noteCause(const Exception &e);
    void keepPlannerStatistics();
    void step(const QString &text) const;
    void row(int position, int count) const;

    TSyncProgress progress_;
    TProvider provider_ = prNone;
    SchemaFile::TSchemaFileContents file_;
    SchemaModel::TSchema fileSchema_;
    QHash<QString, TSqlRows> fileColumns_, fileIndexes_, fileKeys_;   // the file's rows by folded table name
    TAInfoTable fileTables_;
    SchemaModel::TSchema liveSchema_;
    bool liveStale_ = true;
    int liveReads_ = 0;
    bool atomic_ = false;            // a failure ends the run (the additive completion)
    bool permissionDenied_ = false;
    QStringList report_;
    QStringList statements_;
    QStringList indexesLeftOut_;
};

// The table of recorded upgrade-script runs.
const QString kScriptRunsTable = QStringLiteral("Estruturas_Scripts");
const QString kReportTitle = QStringLiteral("RELATÓRIO DE FALHAS DE SINCRONIZAÇÃO");
const QString kSuccessMessage = QStringLiteral("Parabéns, estruturas sincronizadas com sucesso.");

} // namespace DataBaseCompare
