// DataBaseCompare: the comparison of the schema file with the live database and the
// statements that bring the database in step.

#include "core/schema/SchemaSync.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/FuncoesServidor.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <QtCore/QThread>

#include <algorithm>
#include <chrono>
#include <sqlite3.h>

namespace DataBaseCompare {

using SchemaModel::TSchemaColumn;
using SchemaModel::TSchemaForeignKey;
using SchemaModel::TSchemaIndex;
using SchemaModel::TSchemaTable;

namespace {

// Empty until SetSchemaSyncPolicy is called. CheckSyncAllowed takes an empty policy as a refusal,
// so without one Run goes on only when the database has no tables and no views.
std::function<bool()> g_syncPolicy;
// When set, this replaces DoBackup's own copy altogether. When empty, DoBackup can still copy a
// SQLite database but refuses any other engine, which stops Run before its first change.
std::function<void()> g_backup;
// Empty means ShippedSchemaFile falls back to the default file name.
QString g_shippedFile;
// Held in lower case because IsShippedSchemaFile compares it exactly with sha256Of, whose hex
// digits are lower case. Empty means the shipped file is hashed at the moment of the comparison
// instead.
QString g_shippedChecksum;

// The limit of the wait for the structure lock, with an optional clock and sleep of the caller's.
// On SQLite the wait ends only when this clock has moved past limitMs, so a replaced clock has to
// advance, for instance with each replaced sleep; one that stands still keeps the loop turning
// while the lock is held.
TStructureLockWait g_lockWait;

// Ends the additive completion at its first failure (already in the report): it is all or
// nothing, and PostgreSQL refuses every later statement of a failed transaction anyway.
struct AtomicStop {};

// The effect of a statement that changes rows only.
const std::function<void(SchemaModel::TSchema &)> noChange = [](SchemaModel::TSchema &) {};

// Where a failure of the additive completion outside any one table is reported.
const QString kStructureName = QStringLiteral("ESTRUTURA DO BANCO DE DADOS");

// Another connection holds the SQLite database's lock: SQLITE_BUSY or SQLITE_LOCKED.
bool isSqliteBusy(const EDatabaseError &e)
{
    // A native code that is not a number (empty, say) leaves numeric false, and then the message
    // text decides.
    bool numeric = false;
    const int code = e.nativeCode().toInt(&numeric);
    // Extended result codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff gives 5, SQLITE_BUSY. Comparing the whole number would miss the extended
    // forms.
    if (numeric) return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
    return e.message().contains(u"database is locked", Qt::CaseInsensitive);
}

// PostgreSQL gave up waiting for a lock: lock_not_available (lock_timeout) or query_canceled
// (statement_timeout).
bool isPgLockTimeout(const EDatabaseError &e) { return e.nativeCode() == u"55P03" || e.nativeCode() == u"57014"; }

// Only differences between two readings mean anything. The steady clock is used because a change
// of the system time during the wait would otherwise lengthen it or cut it short.
qint64 lockClockMs()
{
    if (g_lockWait.clockMs) return g_lockWait.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void lockSleepMs(int ms)
{
    if (g_lockWait.sleepMs) g_lockWait.sleepMs(ms);
    else QThread::msleep(ulong(ms));
}

// Writes a wait for the operator. Minutes are cut down and seconds rounded up: 90000 ms gives "1
// minuto", 1500 ms gives (1500 + 999) / 1000 = "2 segundos", and 0 is raised to "1 segundo".
QString waitLength(int ms)
{
    if (ms >= 60000) return ms / 60000 == 1 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(ms / 60000);
    const int seconds = qMax(1, (ms + 999) / 1000);
    return seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
}

// Folds the case of accented letters too, so "CONEXÕES" equals "Conexões". MissingStructure
// compares lower-cased UTF-8 bytes instead, where only ASCII letters fold.
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
// The schema writes the current date and time as the word now, and DefaultSql turns it into the
// engine's expression. Such a default is not a constant, which matters to addColumnSql on SQLite.
bool isNow(const QString &defaultValue) { return defaultValue.compare(u"now", Qt::CaseInsensitive) == 0; }

// The callers use the result without a test, so the lack of a connection has to leave by exception
// here; the line after the check dereferences the pointer.
TConnection &defaultConnection()
{
    TConnection *c = TConnection::Default();
    if (!c) Funcoes::MyExcept_Sorry(QStringLiteral("a aplicação não está conectada ao banco de dados."));
    return *c;
}

// ---------------------------------------------------------------------------------------------
// Rowset access

struct Rowset {
    // Only a reference is held: the rows have to outlive this wrapper, so it must not be built
    // over a temporary that ends with the statement.
    const TSqlRows &rows;
    // The three readers below take a negative index as a column the rowset does not have and
    // answer with empty text, 0 or false. An optional column can therefore be read without a test
    // by the caller.
    int at(const char *column) const { return rows.indexOf(QLatin1String(column)); }
    static QString text(const QVector<QVariant> &row, int i)
    {
        return i < 0 || Funcoes::VarIsNull(row[i]) ? QString() : Funcoes::VarAsString(row[i]);
    }
    static int number(const QVector<QVariant> &row, int i) { return i < 0 || Funcoes::VarIsNull(row[i]) ? 0 : row[i].toInt(); }
    static bool flag(const QVector<QVariant> &row, int i)
    {
        // Flags arrive as booleans, numbers or text depending on the source. "True", "1" and "-1"
        // count as set; null, "0", "false" and any other text that is not a number count as unset.
        if (i < 0 || Funcoes::VarIsNull(row[i])) return false;
        const QString s = row[i].toString();
        return sameName(s, QStringLiteral("true")) || s.toInt() != 0;
    }
    // The rows whose `column` names the table, in the order of the sort keys.
    QList<QVector<QVariant>> of(const char *column, const QString &table,
                                std::function<bool(const QVector<QVariant> &, const QVector<QVariant> &)> less) const
    {
        // Filters one table's rows and sorts them. Without the named column the list is empty, and
        // the stable sort leaves rows with equal keys in the order the rowset had them.
        const int t = at(column);
        QList<QVector<QVariant>> list;
        for (const auto &r : rows.rows)
            if (t >= 0 && sameName(text(r, t), table)) list << r;
        std::stable_sort(list.begin(), list.end(), less);
        return list;
    }
};

// Consecutive rows of one name form one record; a row of the same name whose ordinal is 1 or
// below after columns were collected starts a new one.
template <typename Record, typename Fill>
QList<Record> grouped(const QList<QVector<QVariant>> &rows, int nameAt, int ordinalAt, Fill fill)
{
    // The rows have to come sorted by name and then by ordinal, as both callers sort them. Rows
    // (A,1), (A,2), (B,1) give two records: fill gets true for (A,1) and (B,1), where it sets the
    // record's own fields, and false for (A,2), where it only appends a column.
    QList<Record> list;
    QString current;
    bool open = false;
    for (const auto &r : rows) {
        const QString name = Rowset::text(r, nameAt);
        // Names are compared exactly here, with regard to case. A null ordinal reads as 0, so each
        // row without one becomes a record of its own.
        if (!open || name != current || Rowset::number(r, ordinalAt) <= 1) {
            list << Record{};
            current = name;
            open = true;
            fill(list.last(), r, true);
        } else {
            fill(list.last(), r, false);
        }
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Reporting

QStringList cut80(const QString &message)
{
    // Breaks each line into pieces of at most 80 characters: a line of 200 gives pieces of 80, 80
    // and 40.
    QStringList lines;
    for (const QString &line : message.split(u'\n')) {
        // The inner loop yields nothing for an empty line, so blank lines of the message would
        // vanish without this.
        if (line.isEmpty()) lines << QString();
        for (qsizetype i = 0; i < line.size(); i += 80) lines << line.mid(i, 80);
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// SQLite statements of a script batch: the engine runs one statement per call.

bool hasSqlText(const QString &sql)
{
    // Tells whether anything but comments and a lone semicolon is left. The comments are cut from
    // a copy, and callers pass on the statement untouched, so a "--" inside a text literal does no
    // harm to what is executed.
    QString s = sql;
    static const QRegularExpression comments(QStringLiteral(R"(--[^\n]*|/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    return !s.remove(comments).trimmed().isEmpty() && s.trimmed() != u";";
}

QStringList sqliteStatements(const QString &batch)
{
    // Works on UTF-8 because sqlite3_complete takes bytes; the byte of ';' is never part of a
    // longer UTF-8 character. In "INSERT INTO T VALUES ('a;b'); DELETE FROM T" the first semicolon
    // leaves an incomplete piece, the second completes the INSERT, and the DELETE is picked up
    // after the loop.
    const QByteArray utf8 = batch.toUtf8();
    QStringList list;
    qsizetype start = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != ';') continue;
        const QByteArray piece = utf8.mid(start, i - start + 1);
        if (!sqlite3_complete(piece.constData())) continue;   // inside text, a comment or a trigger body
        const QString statement = QString::fromUtf8(piece).trimmed();
        if (hasSqlText(statement)) list << statement;
        start = i + 1;
    }
    // The last statement needs no semicolon. Text that never became complete, such as an unclosed
    // literal, is also handed over here, so that the engine reports it instead of it being dropped
    // in silence.
    const QString rest = QString::fromUtf8(utf8.mid(start)).trimmed();
    if (hasSqlText(rest)) list << rest;
    return list;
}

// ---------------------------------------------------------------------------------------------
// Models

TSchemaColumn modelColumn(const TInfoColumn &c)
{
    // Turns a rowset column back into the model's form, so that SubColumnDef can use the same SQL
    // writer as the rest of the synchronisation. The writer takes the name, nullability and
    // default from the three assignments below.
    TSchemaColumn m = SchemaFile::ColumnFromRowset(c.dataType, c.size, c.precision, c.scale, c.flags);
    m.name = c.column;
    // An identity column counts as NOT NULL even when the rowset says otherwise, the same rule as
    // in liveForm.
    m.notNull = c.notNull || m.identity;
    m.defaultValue = c.defaultValue;
    return m;
}

// A table holding one column, so that the column's definition can be written alone.
TSchemaTable tableOf(const QString &table, const TSchemaColumn &column)
{
    TSchemaTable t;
    t.name = table;
    t.columns << column;
    // A numbered column gets a primary key of its own here, because its definition may depend on
    // the table's key: on SQLite only the lone key column can be the numbered row id.
    if (column.identity) t.indexes << TSchemaIndex{QStringLiteral("PK_") + table, {column.name}, true, true, {}};
    return t;
}

// The same form as TInfoIndex::columns, so the two can be compared as text. The order counts:
// "A;B" and "B;A" are different keys.
QString keyText(const QStringList &columns) { return columns.join(u';'); }

// PostgreSQL keeps the first 63 bytes of a name.
QString engineName(const QString &name, TProvider provider)
{
    // The limit is in bytes but whole characters are removed: 62 ASCII letters followed by "ç"
    // make 64 bytes, and the "ç" goes entirely, which leaves 62. Asking the database for the uncut
    // name would look for something it does not hold.
    if (provider != prPostgreSQL) return name;
    QString s = name;
    while (s.toUtf8().size() > 63) s.chop(1);
    return s;
}

// The order in which the catalogue lists a table's indexes after its primary key, and
// PostgreSQL a table's foreign keys: by name, as the engine sorts names (bytes; PostgreSQL keeps
// them folded to lower case).
QByteArray catalogueOrder(const QString &name, TProvider provider)
{
    // By bytes "Zeta" comes before "alfa", because capitals have the lower codes; folded to lower
    // case, "alfa" comes first. The effects insert at this place so that the cached structure
    // matches one read from the catalogue.
    const QByteArray bytes = name.toUtf8();
    return provider == prPostgreSQL ? bytes.toLower() : bytes;
}

// Column names as the table spells them; false when one of them is not a column of it.
bool spelledAs(const TSchemaTable &table, QStringList &columns)
{
    // Corrects the list in place. When it returns false some names may already have been replaced,
    // so the caller has to drop the list, as both callers do by returning an empty effect.
    for (QString &c : columns) {
        const TSchemaColumn *column = table.column(c);
        if (!column) return false;
        c = column->name;
    }
    return true;
}

// A table in the form the live side has it: the rowsets' round trip (types as the engines keep
// them), identity seeds unread, identity columns NOT NULL.
TSchemaTable liveForm(TSchemaTable table)
{
    // The cached live structure is compared and reused as though it came from the catalogue, so
    // whatever exists only in a schema file (its name, the line, the seed) is reset before the
    // round trip.
    table.fileName.clear();
    table.line = 0;
    for (TSchemaColumn &c : table.columns) {
        c.identitySeed = 1;
        if (c.identity) c.notNull = true;
    }
    SchemaModel::TSchema one;
    one.tables << table;
    // The trip through the same four rowsets as a real read lets the types settle into the form
    // such a read would give. Nothing of the table may be lost here, since columnAdded and
    // columnChanged replace the cached table with the result.
    const SchemaModel::TSchema back = SchemaFile::SchemaFromRowsets(SchemaFile::TablesRowset(one), SchemaFile::ColumnsRowset(one),
                                                                     SchemaFile::IndexesRowset(one), SchemaFile::ForeignKeysRowset(one));
    return back.tables.value(0);
}

// One table's rows of a file rowset split by table (none: an empty rowset of its columns).
TSqlRows fileRows(const QHash<QString, TSqlRows> &split, const TSqlRows &all, const QString &table)
{
    // The key is folded exactly as Load folds it when it splits the rowsets; the two have to stay
    // alike or no table would find its rows.
    const auto at = split.constFind(table.toCaseFolded());
    if (at != split.constEnd()) return *at;
    TSqlRows none;
    // The column names are kept even without rows, so the readers still find their column
    // positions and simply return an empty list.
    none.columns = all.columns;
    return none;
}

// One live table as a schema of its own, for the rowset readers.
SchemaModel::TSchema schemaOf(const TSchemaTable *table)
{
    // A null table gives a schema without tables, so the live readers return empty lists for a
    // table the database does not have, with no special case.
    SchemaModel::TSchema one;
    if (table) one.tables << *table;
    return one;
}

// A statement of a script whose effect on the structure is known: a view dropped or created
// (as the view scripts do), or rows changed. Anything else (or more than one statement in a
// batch) may change the structure in any way.
struct ScriptStatement {
    // Unknown is the starting value, so every early return of an empty ScriptStatement leads to a
    // new read of the structure rather than to a wrong assumption about it.
    enum Kind { Unknown, Data, DropView, CreateView } kind = Unknown;
    QString view;
};

ScriptStatement scriptStatement(const QString &statement)
{
    // One closing semicolon is allowed; any other, even inside a text literal, makes the result
    // Unknown. So does a leading comment, since the patterns are anchored at the start. Being too
    // cautious costs one more read of the catalogue, while a wrong guess would leave the cached
    // structure false.
    QString s = statement.trimmed();
    if (s.endsWith(u';')) s.chop(1);
    if (s.contains(u';')) return {};
    static const QRegularExpression dropView(QStringLiteral(R"(^DROP\s+VIEW\s+IF\s+EXISTS\s+(\S+)$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // AS has to follow the name directly: "CREATE VIEW V AS SELECT..." matches, while "CREATE VIEW
    // V (A, B) AS..." does not and stays Unknown.
    static const QRegularExpression createView(QStringLiteral(R"(^CREATE\s+VIEW\s+([^\s(]+)\s+AS\s)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression data(QStringLiteral(R"(^(INSERT|UPDATE|DELETE)\s)"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = dropView.match(s); m.hasMatch()) return {ScriptStatement::DropView, m.captured(1)};
    if (const auto m = createView.match(s); m.hasMatch()) return {ScriptStatement::CreateView, m.captured(1)};
    if (data.match(s).hasMatch()) return {ScriptStatement::Data, {}};
    return {};
}

QString sha256Of(const QString &fileName)
{
    // An unreadable file gives an empty text. IsShippedSchemaFile therefore demands a known sum
    // that is not empty, or two unreadable files would count as equal.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}


// The values of some attributes of every row of one section of a schema file, read straight
// from its text (one row per line): start-up compares names at every start and needs nothing
// else of the file, so it does without the whole reader.
QList<QList<QByteArray>> sectionAttributes(const QByteArray &text, const QString &marker, std::initializer_list<const char *> names)
{
    // The marker's opening bracket is replaced to form the end: "[X]" is closed by "[/X]". Both
    // have to stand at the start of a line after a line break, so a marker on the very first line
    // of the text is not found.
    const QByteArray begin = '\n' + marker.toUtf8(), end = "\n[/" + marker.toUtf8().mid(1);
    const qsizetype from = text.indexOf(begin);
    const qsizetype to = from < 0 ? -1 : text.indexOf(end, from + 1);
    // A section that is missing or not closed is refused rather than read as empty: an empty one
    // would make the comparison say that nothing is missing.
    if (from < 0 || to < 0) Funcoes::MyExcept_Sorry(QStringLiteral("arquivo inválido, sessão %1 não encontrada.").arg(marker));
    QList<QList<QByteArray>> rows;
    // Rows that begin at or after the section's end are left out; the search runs over the whole
    // text, so the bound on `at` is what keeps the next section's rows away.
    for (qsizetype at = text.indexOf("<z:row ", from); at >= 0 && at < to; at = text.indexOf("<z:row ", at + 1)) {
        const qsizetype lineEnd = text.indexOf('\n', at);
        const QByteArrayView line = QByteArrayView(text).sliced(at, (lineEnd < 0 ? text.size() : lineEnd) - at);
        QList<QByteArray> row;
        for (const char *name : names) {
            QByteArray value;
            // The values come in the order of `names`, and an absent attribute gives an empty
            // value so that positions hold. Either kind of quote is accepted, and only the same
            // kind ends the value. The blank before the name keeps TABLE_NAME from matching inside
            // FK_TABLE_NAME.
            for (const char quote : {'\'', '"'}) {
                const QByteArray key = ' ' + QByteArray(name) + '=' + quote;
                const qsizetype start = line.indexOf(key);
                if (start < 0) continue;
                const qsizetype stop = line.indexOf(quote, start + key.size());
                value = line.sliced(start + key.size(), (stop < 0 ? line.size() : stop) - start - key.size()).toByteArray();
                break;
            }
            // The ampersand is decoded last: "&amp;lt;" stands for the text "&lt;", and decoding
            // it first would turn that into "<".
            if (value.contains('&'))
                value.replace("&apos;", "'").replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
            row << value;
        }
        rows << row;
    }
    return rows;
}

} // namespace

// =============================================================================================
// Readers

TAInfoTable GetInfoTables(const TSqlRows &tables)
{
    // Only rows whose type is exactly TABLE are taken, so the views listed in the same rowset do
    // not reach the table passes of the synchronisation.
    const Rowset rs{tables};
    const int name = rs.at("TABLE_NAME"), type = rs.at("TABLE_TYPE");
    TAInfoTable list;
    for (const auto &r : tables.rows)
        if (Rowset::text(r, type) == u"TABLE") list << TInfoTable{Rowset::text(r, name), 1};
    return list;
}

TAInfoColumn GetInfoColumns(const TSqlRows &columns, const QString &table)
{
    // The rowset's IS_NULLABLE is turned round into notNull, so a null there reads as NOT NULL.
    // Each record carries the table name as the caller wrote it, not as the rowset spells it.
    const Rowset rs{columns};
    const int ordinal = rs.at("ORDINAL_POSITION");
    const int name = rs.at("COLUMN_NAME"), def = rs.at("COLUMN_DEFAULT"), nullable = rs.at("IS_NULLABLE"),
              type = rs.at("DATA_TYPE"), size = rs.at("CHARACTER_MAXIMUM_LENGTH"), precision = rs.at("NUMERIC_PRECISION"),
              scale = rs.at("NUMERIC_SCALE"), flags = rs.at("COLUMN_FLAGS");
    TAInfoColumn list;
    const auto rows = rs.of("TABLE_NAME", table, [&](const auto &a, const auto &b) {
        return Rowset::number(a, ordinal) < Rowset::number(b, ordinal);
    });
    for (const auto &r : rows)
        list << TInfoColumn{table,
                            Rowset::text(r, name),
                            !Rowset::flag(r, nullable),
                            Rowset::text(r, def),
                            Rowset::number(r, type),
                            Rowset::number(r, size),
                            Rowset::number(r, precision),
                            Rowset::number(r, scale),
                            Rowset::number(r, flags)};
    return list;
}

TAInfoIndex GetInfoIndexes(const TSqlRows &indexes, const QString &table)
{
    // Sorts the primary key first, then by name, then by ordinal, and joins the columns with ';'.
    // Rows (IX,2,B), (PK,1,Id), (IX,1,A) give PK with "Id" and then IX with "A;B". Without the
    // ordinal in the sort the key order could come out reversed and the index would seem to
    // differ.
    const Rowset rs{indexes};
    const int name = rs.at("INDEX_NAME"), ordinal = rs.at("ORDINAL_POSITION"), primary = rs.at("PRIMARY_KEY"),
              unique = rs.at("UNIQUE"), column = rs.at("COLUMN_NAME"), filter = rs.at("FILTER_CONDITION");
    const auto rows = rs.of("TABLE_NAME", table, [&](const auto &a, const auto &b) {
        const bool pa = Rowset::flag(a, primary), pb = Rowset::flag(b, primary);
        if (pa != pb) return pa;
        const int byName = Rowset::text(a, name).compare(Rowset::text(b, name));
        if (byName != 0) return byName < 0;
        return Rowset::number(a, ordinal) < Rowset::number(b, ordinal);
    });
    // The key, uniqueness and filter of an index are taken from its first row alone; the later
    // rows add only their column.
    return grouped<TInfoIndex>(rows, name, ordinal, [&](TInfoIndex &ix, const QVector<QVariant> &r, bool first) {
        if (first)
            ix = TInfoIndex{table, Rowset::text(r, name), {}, Rowset::flag(r, primary), Rowset::flag(r, unique), Rowset::text(r, filter)};
        else ix.columns += u';';
        ix.columns += Rowset::text(r, column);
    });
}

TAInfoRelationship GetInfoRelationships(const TSqlRows &foreignKeys, const QString &table)
{
    // The two column lists grow together, so position n of columns refers to position n of
    // referencedColumns. Callers split both on ';' and rely on the lists being equally long.
    const Rowset rs{foreignKeys};
    const int name = rs.at("FK_NAME"), ordinal = rs.at("ORDINAL"), column = rs.at("FK_COLUMN_NAME"),
              referenced = rs.at("PK_TABLE_NAME"), referencedColumn = rs.at("PK_COLUMN_NAME"),
              deferrability = rs.at("DEFERRABILITY");
    // By name, then ordinal: sorted by ordinal alone, the columns of two keys would interleave.
    const auto rows = rs.of("FK_TABLE_NAME", table, [&](const auto &a, const auto &b) {
        const int byName = Rowset::text(a, name).compare(Rowset::text(b, name));
        if (byName != 0) return byName < 0;
        return Rowset::number(a, ordinal) < Rowset::number(b, ordinal);
    });
    return grouped<TInfoRelationship>(rows, name, ordinal, [&](TInfoRelationship &fk, const QVector<QVariant> &r, bool first) {
        // A DEFERRABILITY of 3 is read as not deferrable and every other value as deferrable. A
        // null or absent value reads as 0 and so counts as deferrable.
        if (first) {
            fk = TInfoRelationship{table, Rowset::text(r, name), {}, Rowset::text(r, referenced), {},
                                   Rowset::number(r, deferrability) != 3};
        } else {
            fk.columns += u';';
            fk.referencedColumns += u';';
        }
        fk.columns += Rowset::text(r, column);
        fk.referencedColumns += Rowset::text(r, referencedColumn);
    });
}

// Each of these four calls reads the rowsets of the live database again. Within a run the members
// of TSchemaSync answer the same questions from the cached structure.
TAInfoTable GetInfoTables() { return GetInfoTables(SchemaFile::LiveRowsets(defaultConnection()).tables); }
TAInfoColumn GetInfoColumns(const QString &table) { return GetInfoColumns(SchemaFile::LiveRowsets(defaultConnection()).columns, table); }
TAInfoIndex GetInfoIndexes(const QString &table) { return GetInfoIndexes(SchemaFile::LiveRowsets(defaultConnection()).indexes, table); }
TAInfoRelationship GetInfoRelationships(const QString &table)
{
    return GetInfoRelationships(SchemaFile::LiveRowsets(defaultConnection()).foreignKeys, table);
}

// =============================================================================================
// Searches

bool FindInfoTable(const TAInfoTable &list, const QString &name, TInfoTable *found)
{
    // `found` may be null in all these searches, and it is left as it was when nothing matches.
    // The first match wins.
    for (const TInfoTable &t : list)
        if (sameName(t.name, name)) {
            if (found) *found = t;
            return true;
        }
    return false;
}

bool FindInfoColumn(const TAInfoColumn &list, const QString &table, const QString &column, TInfoColumn *found)
{
    for (const TInfoColumn &c : list)
        if (sameName(c.table, table) && sameName(c.column, column)) {
            if (found) *found = c;
            return true;
        }
    return false;
}

bool FindInfoIndex(const TAInfoIndex &list, const QString &table, const QString &columns, TInfoIndex *found)
{
    // Looks for an index without a filter: the probe's filter is empty, so filtered indexes over
    // the same columns do not match.
    return FindInfoIndex(list, TInfoIndex{table, {}, columns, false, false, {}}, found);
}

bool FindInfoIndex(const TAInfoIndex &list, const TInfoIndex &index, TInfoIndex *found)
{
    // An index is known by its table and its columns in order, not by its name, so one created
    // under a substitute name is still recognised. For indexes without a filter neither uniqueness
    // nor primary is compared, so a primary key on the same columns satisfies a plain index.
    for (const TInfoIndex &ix : list) {
        if (!sameName(ix.table, index.table) || !sameName(ix.columns, index.columns)) continue;
        // A filtered index covers only some rows, so it cannot stand for an unfiltered one, nor
        // the other way round.
        if (ix.filter.isEmpty() != index.filter.isEmpty()) continue;
        // Between two filtered indexes uniqueness and the condition have to agree as well, since
        // they decide which rows are forbidden. A primary key counts as unique.
        if (!index.filter.isEmpty()
            && ((ix.unique || ix.primary) != (index.unique || index.primary) || !SchemaModel::SamePredicate(ix.filter, index.filter)))
            continue;
        if (found) *found = ix;
        return true;
    }
    return false;
}

bool FindIndex(const TAInfoIndex &list, const QString &name)
{
    return std::any_of(list.begin(), list.end(), [&](const TInfoIndex &ix) { return sameName(ix.name, name); });
}

bool FindInfoRelationship(const TAInfoRelationship &list, const QString &table, const QString &columns,
                          const QString &referencedTable, TInfoRelationship *found)
{
    // Matches on the table, its columns and the referenced table. The key's name and the
    // referenced columns take no part, so a key renamed in the database is not added a second
    // time.
    for (const TInfoRelationship &fk : list)
        if (sameName(fk.table, table) && sameName(fk.columns, columns) && sameName(fk.referencedTable, referencedTable)) {
            if (found) *found = fk;
            return true;
        }
    return false;
}

bool FindRelationship(const TAInfoRelationship &list, const QString &name)
{
    return std::any_of(list.begin(), list.end(), [&](const TInfoRelationship &fk) { return sameName(fk.name, name); });
}

// =============================================================================================
// Builders

TFieldType ADOTypeToFieldType(int adoType, int provider)
{
    // Groups the ADO types into the classes SynchronizeTable compares. Types of one class count as
    // the same, so 130 on one side and 202 on the other, both String, cause no change of the
    // column. The provider matters to 20 and 21 alone: Jet has no 64-bit integer here and
    // SubColumnDef writes 20 as FLOAT for it.
    switch (adoType) {
    case 2: case 16: return TFieldType::Smallint;
    case 3: case 10: case 19: return TFieldType::Integer;
    case 17: case 18: return TFieldType::Word;
    case 4: case 5: return TFieldType::Float;
    case 20: case 21: return provider == prJet ? TFieldType::Float : TFieldType::LargeInt;
    case 6: case 14: case 131: case 139: return TFieldType::BCD;
    case 7: case 64: case 133: case 134: case 135: case 137: return TFieldType::DateTime;
    case 8: case 129: case 130: case 200: case 202: return TFieldType::String;
    case 201: case 203: return TFieldType::Memo;
    case 11: return TFieldType::Boolean;
    case 12: case 138: return TFieldType::Variant;
    case 72: return TFieldType::Guid;
    case 128: case 204: return TFieldType::Bytes;
    case 205: return TFieldType::Blob;
    default: return TFieldType::Unknown;   // interfaces and nested datasets never reach a column
    }
}

QString SubColumnDef(int provider, bool sameProvider, const TInfoColumn &column, bool inlineDefault, bool withConstraints)
{
    // SQLite and PostgreSQL share the writer of the schema model, and sameProvider and
    // inlineDefault have no part there. The rest of the method writes the types of Jet and SQL
    // Server itself.
    if (provider == prSQLite || provider == prPostgreSQL) {
        const TSchemaColumn c = modelColumn(column);
        return SchemaModel::ColumnDefinitionSql(tableOf(column.table, c), c, TProvider(provider), withConstraints);
    }
    const bool jet = provider == prJet;
    const int size = column.size;
    QString type;
    switch (column.dataType) {
    case 2: case 18: type = QStringLiteral("SMALLINT"); break;
    case 3:
        type = QStringLiteral("INTEGER");
        // The whole flags value has to equal flIsFixedLength. With any further flag set, the
        // column is written as a plain INTEGER.
        if (!jet && column.flags == SchemaFile::flIsFixedLength) type += QStringLiteral(" IDENTITY (1, 1)");
        break;
    case 4: type = QStringLiteral("REAL"); break;
    case 5: type = QStringLiteral("FLOAT"); break;
    case 6: type = QStringLiteral("MONEY"); break;
    case 7: case 133: case 134: case 135: type = QStringLiteral("DATETIME"); break;
    case 11: type = QStringLiteral("BIT"); break;
    case 17: type = QStringLiteral("TINYINT"); break;
    case 20: type = jet ? QStringLiteral("FLOAT") : QStringLiteral("BIGINT"); break;
    case 72: type = QStringLiteral("UNIQUEIDENTIFIER"); break;
    case 128: type = QStringLiteral("IMAGE"); break;
    case 129: case 200:
        // Text longer than 255 becomes an unbounded type: a size of 50 gives VARCHAR(50), or
        // CHAR(50) on Jet, and a size of 300 gives TEXT on both.
        type = size > 255 ? QStringLiteral("TEXT") : (jet ? QStringLiteral("CHAR(%1)") : QStringLiteral("VARCHAR(%1)")).arg(size);
        break;
    case 130:
        type = size > 255 ? (jet ? QStringLiteral("TEXT") : QStringLiteral("NTEXT"))
                          : (jet ? QStringLiteral("CHAR(%1)") : QStringLiteral("NVARCHAR(%1)")).arg(size);
        break;
    case 131: type = QStringLiteral("DECIMAL(%1, %2)").arg(column.precision).arg(column.scale); break;
    default: break;
    }
    QString s = column.column + u' ' + type;
    if (withConstraints && column.notNull) s += QStringLiteral(" NOT NULL");
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // Only SQL Server gets its default written here. A default that comes from another engine is
    // carried over only when it is all digits: "0" means the same everywhere, while a function
    // call or a quoted text may not.
    if (!column.defaultValue.isEmpty() && provider == prSqlServer && withConstraints
        && (sameProvider || digits.match(column.defaultValue).hasMatch())) {
        // The constraint gets a fixed name built from table and column, so that a later run can
        // find it and drop it before adding the new default.
        const QString name = QStringLiteral("DF_%1_%2").arg(column.table, column.column);
        if (inlineDefault) {
            s += QStringLiteral(" CONSTRAINT %1 DEFAULT %2").arg(name, column.defaultValue);
        } else {
            // With inlineDefault false the result is more than a column definition: whole ALTER
            // TABLE statements follow on new lines. The caller has to put it at the end of its own
            // statement, not inside a column list.
            if (DataBase::SrvObjectExists(name)) s += QStringLiteral("\nALTER TABLE %1 DROP CONSTRAINT %2").arg(column.table, name);
            s += QStringLiteral("\nALTER TABLE %1 ADD CONSTRAINT %2 DEFAULT %3 FOR %4").arg(column.table, name, column.defaultValue, column.column);
        }
    }
    return s;
}

QString SubColumnDefault(int provider, const TInfoColumn &column)
{
    // Gives an SQL expression, quotes included, for filling rows when a column becomes NOT NULL
    // and the schema has no default for it: 0 for numbers, the current time for dates, '*' for
    // texts. An empty text means the type has no such value.
    switch (column.dataType) {
    case 2: case 3: case 4: case 5: case 6: case 11: case 17: case 18: case 20: case 131: return QStringLiteral("0");
    case 7: case 133: case 134: case 135:
        if (provider == prJet) return QStringLiteral("NOW()");
        if (provider == prSqlServer) return QStringLiteral("GETDATE()");
        return SchemaModel::DefaultSql(QStringLiteral("now"), TProvider(provider));
    case 72: return provider == prSqlServer ? QStringLiteral("NEWID()") : QString();
    case 129: case 130: case 200: case 202: return QStringLiteral("'*'");
    default: return {};
    }
}

QStringList ScriptBatches(const QString &script)
{
    // Cuts a script at lines that hold nothing but GO, in any case and with blanks around it; "GO
    // 5" is ordinary text. The lines are not parsed, so a GO alone on a line inside a comment or
    // literal cuts there too. Batches of blanks are dropped.
    QString text = script;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(u'\r');
    QStringList batches, lines;
    auto flush = [&] {
        const QString batch = lines.join(u'\n');
        if (!batch.trimmed().isEmpty()) batches << batch;
        lines.clear();
    };
    for (const QString &line : text.split(u'\n')) {
        if (line.trimmed().compare(u"GO", Qt::CaseInsensitive) == 0) flush();
        else lines << line;
    }
    // The last batch has no GO after it and would be lost without this call.
    flush();
    return batches;
}

// =============================================================================================
// Who may synchronise

void SetSchemaSyncPolicy(std::function<bool()> isAuthenticatedAdmin) { g_syncPolicy = std::move(isAuthenticatedAdmin); }
void SetShippedSchemaFile(const QString &fileName) { g_shippedFile = fileName; }
void SetStructureLockWait(TStructureLockWait wait) { g_lockWait = std::move(wait); }
QString ShippedSchemaFile() { return g_shippedFile.isEmpty() ? Funcoes::ArqSis(QStringLiteral("GestaoBar.zqs")) : g_shippedFile; }
void SetShippedSchemaChecksum(const QString &sha256Hex) { g_shippedChecksum = sha256Hex.toLower(); }

bool IsShippedSchemaFile(const QString &fileName)
{
    // The shipped file itself, with no checksum to hold it to, is what it is: a second read of
    // 200 KB to compare it with itself would only slow the first start.
    if (g_shippedChecksum.isEmpty() && QFileInfo(fileName) == QFileInfo(ShippedSchemaFile()))
        return QFileInfo(fileName).isReadable();
    // Once a checksum is set, even the shipped file itself is hashed and has to match it. Without
    // one the sum is taken from the shipped file, so any copy with the same content passes under
    // any name.
    const QString known = g_shippedChecksum.isEmpty() ? sha256Of(ShippedSchemaFile()) : g_shippedChecksum;
    const QString mine = sha256Of(fileName);
    return !known.isEmpty() && mine == known;
}

void CheckSyncAllowed(const QString &fileName, bool emptyDatabase)
{
    // An empty database has nothing to lose, so the administrator is asked for only when there are
    // tables or views. The file is checked in both cases. Either refusal leaves by exception, and
    // Run counts on that to stop ahead of the backup.
    if (!emptyDatabase && !(g_syncPolicy && g_syncPolicy()))
        Funcoes::MyExcept_Sorry(QStringLiteral(
            "somente um administrador autenticado pode sincronizar as estruturas de um banco de dados que já tem tabelas."));
    if (!IsShippedSchemaFile(fileName))
        Funcoes::MyExcept_Sorry(QStringLiteral("o arquivo de sincronização não é o fornecido com o programa."));
}

void SetBackupRoutine(std::function<void()> backup) { g_backup = std::move(backup); }

void DoBackup()
{
    if (g_backup) {
        g_backup();
        return;
    }
    TConnection &c = defaultConnection();
    // Only SQLite can be copied with one statement here. For the other engines the lack of a
    // routine is an error, not a skipped step, so that Run does not alter a database without a
    // copy.
    if (c.Provider() != prSQLite)
        Funcoes::MyExcept_Sorry(QStringLiteral("não há rotina de cópia de segurança para este banco de dados."));
    // The copy goes beside the database: bar.db becomes zzq_, the date and time to the second,
    // then .bar.db.bak. VACUUM INTO refuses a target that already has content and cannot run
    // inside a transaction; the exception passes through Run and ends it before any change.
    const QFileInfo db(c.DataSource());
    const QString target = db.absolutePath() + QStringLiteral("/zzq_")
                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + u'.' + db.fileName()
                           + QStringLiteral(".bak");
    c.Execute(QStringLiteral("VACUUM INTO ") + DataBase::SrvQuotedStr(target));
}

// =============================================================================================
// The run

TSchemaSync::TSchemaSync(TSyncProgress progress) : progress_(std::move(progress)) {}

void TSchemaSync::step(const QString &text) const
{
    if (progress_.step) progress_.step(text);
}

void TSchemaSync::row(int position, int count) const
{
    if (progress_.row) progress_.row(position, count);
}

// Reading the whole catalogue costs a statement or more per table: it is read when the run
// starts and then only after a change whose effect is not known (SubExecSQL).
const SchemaModel::TSchema &TSchemaSync::liveSchema()
{
    // The result refers to the cache, and so do pointers taken from it. The next statement with an
    // effect, or a new read, can alter or replace what they point to, so copy a table before
    // running statements on it, as SynchronizeTable does.
    if (liveStale_) {
        const SchemaFile::TLiveRowsets live = SchemaFile::LiveRowsets(defaultConnection());
        liveSchema_ = SchemaFile::SchemaFromRowsets(live.tables, live.columns, live.indexes, live.foreignKeys);
        // Cleared only after the read has succeeded; if reading throws, the cache stays marked as
        // stale and the next call tries again.
        liveStale_ = false;
        ++liveReads_;
    }
    return liveSchema_;
}

TAInfoTable TSchemaSync::liveTables()
{
    TAInfoTable list;
    for (const TSchemaTable &t : liveSchema().tables) list << TInfoTable{t.name, 1};
    return list;
}

TAInfoColumn TSchemaSync::liveColumns(const QString &table)
{
    // Goes through the same rowset form and the same reader as the file's columns, so that both
    // sides of a comparison have had the same conversions. The two methods below do likewise for
    // indexes and keys.
    return GetInfoColumns(SchemaFile::ColumnsRowset(schemaOf(liveSchema().table(table))), table);
}

TAInfoIndex TSchemaSync::liveIndexes(const QString &table)
{
    return GetInfoIndexes(SchemaFile::IndexesRowset(schemaOf(liveSchema().table(table))), table);
}

TAInfoRelationship TSchemaSync::liveRelationships(const QString &table)
{
    return GetInfoRelationships(SchemaFile::ForeignKeysRowset(schemaOf(liveSchema().table(table))), table);
}

// ---------------------------------------------------------------------------------------------
// Effects. Each gives the structure as the catalogue would read it back after the statement
// (SchemaModel::ReadLiveSchema): names as created on SQLite and in the file's spelling on
// PostgreSQL, which folds them. A name PostgreSQL would give back in another spelling (one the
// file does not have) has no known effect: the structure is read again.

TSchemaSync::Effect TSchemaSync::tableCreated(const TSchemaTable &created) const
{
    // CREATE TABLE makes no index but the primary key. The others are removed from the expected
    // structure and come back one by one through indexCreated; left in, they would count as
    // present and not be made.
    TSchemaTable live = created;
    live.indexes.clear();
    if (const TSchemaIndex *pk = created.primaryKey()) {
        TSchemaIndex key = *pk;
        if (provider_ == prSQLite) {
            // SQLite keeps no name for it, and lists its columns as the table spells them.
            key.name = QStringLiteral("PK_") + created.name;
            for (QString &c : key.columns)
                if (const TSchemaColumn *column = created.column(c)) c = column->name;
        } else if (key.name.toUtf8().size() > 63) {
            // PostgreSQL would cut the name, and the cut form is not worked out here. The empty
            // effect makes SubExecSQL mark the structure for a new read.
            return {};
        }
        live.indexes << key;
    }
    if (provider_ == prPostgreSQL) live.foreignKeys.clear();   // they come with ALTER TABLE
    live = liveForm(live);
    // The finished table is captured by value, because the effect runs after this method has
    // returned, once the statement has succeeded.
    return [live](SchemaModel::TSchema &schema) { schema.tables << live; };
}

TSchemaSync::Effect TSchemaSync::columnAdded(const QString &table, const TSchemaColumn &column) const
{
    // The new column goes last, where ALTER TABLE puts it. The whole table then passes through
    // liveForm again, so the column ends up with the same types a catalogue read would give.
    return [table, column](SchemaModel::TSchema &schema) {
        TSchemaTable *t = schema.table(table);
        if (!t) return;
        t->columns << column;
        *t = liveForm(*t);
    };
}

TSchemaSync::Effect TSchemaSync::columnChanged(const QString &table, const QString &column,
                                               std::function<void(TSchemaColumn &)> change) const
{
    // Applies `change` to the column of that name, for statements that alter one property in
    // place. A table or column that is not in the cache is passed over without an error.
    return [table, column, change](SchemaModel::TSchema &schema) {
        TSchemaTable *t = schema.table(table);
        if (!t) return;
        for (TSchemaColumn &c : t->columns)
            if (sameName(c.name, column)) change(c);
        *t = liveForm(*t);
    };
}

TSchemaSync::Effect TSchemaSync::indexCreated(const QString &table, const TSchemaIndex &index) const
{
    TSchemaIndex live = index;
    if (provider_ == prPostgreSQL) {
        // PostgreSQL gives folded names, which are shown in the file's spelling. The file
        // therefore has to know the index by name.
        const TSchemaTable *fileTable = fileSchema_.table(table);
        if (!fileTable || index.name.toUtf8().size() > 63) return {};
        const auto known = std::find_if(fileTable->indexes.begin(), fileTable->indexes.end(),
                                        [&](const TSchemaIndex &ix) { return sameName(ix.name, index.name); });
        // This happens when freeName had to choose a substitute: its spelling after a real read is
        // not known here, so the structure is read again.
        if (known == fileTable->indexes.end()) return {};
        live.name = known->name;
        if (!spelledAs(*fileTable, live.columns)) return {};
    }
    const TProvider provider = provider_;
    return [table, live, provider](SchemaModel::TSchema &schema) {
        TSchemaTable *t = schema.table(table);
        if (!t) return;
        TSchemaIndex ix = live;
        // SQLite lists an index's columns as the table spells them.
        if (provider == prSQLite)
            for (QString &c : ix.columns)
                if (const TSchemaColumn *column = t->column(c)) c = column->name;
        const QByteArray order = catalogueOrder(ix.name, provider);
        // The primary key stays at the front, and the new index goes before the first one whose
        // name sorts after it: between IX_A and IX_C, IX_B lands second. This is the order a fresh
        // read of the catalogue would give.
        auto at = t->indexes.begin();
        while (at != t->indexes.end() && (at->primary || catalogueOrder(at->name, provider) < order)) ++at;
        t->indexes.insert(at, ix);
    };
}

TSchemaSync::Effect TSchemaSync::indexDropped(const QString &table, const QString &index) const
{
    // The primary key is spared even if the name matches. Its removal runs as a constraint
    // statement without an effect and is read back instead.
    return [table, index](SchemaModel::TSchema &schema) {
        if (TSchemaTable *t = schema.table(table))
            t->indexes.removeIf([&](const TSchemaIndex &ix) { return !ix.primary && sameName(ix.name, index); });
    };
}

// PostgreSQL only: SQLite takes a key on an existing table by rebuilding it.
TSchemaSync::Effect TSchemaSync::foreignKeyAdded(const QString &table, const TSchemaForeignKey &key) const
{
    // Both tables have to be in the file, since the referenced table and its columns are given
    // back in the file's spelling too. An empty result, as for a substitute name, leads to a new
    // read.
    const TSchemaTable *fileTable = fileSchema_.table(table);
    const TSchemaTable *referenced = fileSchema_.table(key.referencedTable);
    if (provider_ != prPostgreSQL || !fileTable || !referenced || key.name.toUtf8().size() > 63) return {};
    TSchemaForeignKey live = key;
    const auto known = std::find_if(fileTable->foreignKeys.begin(), fileTable->foreignKeys.end(),
                                    [&](const TSchemaForeignKey &fk) { return sameName(fk.name, key.name); });
    if (known == fileTable->foreignKeys.end()) return {};
    live.name = known->name;
    live.referencedTable = referenced->name;
    if (!spelledAs(*fileTable, live.columns) || !spelledAs(*referenced, live.referencedColumns)) return {};
    const TProvider provider = provider_;
    return [table, live, provider](SchemaModel::TSchema &schema) {
        TSchemaTable *t = schema.table(table);
        if (!t) return;
        const QByteArray order = catalogueOrder(live.name, provider);
        auto at = t->foreignKeys.begin();
        while (at != t->foreignKeys.end() && catalogueOrder(at->name, provider) < order) ++at;
        t->foreignKeys.insert(at, live);
    };
}

TSchemaSync::Effect TSchemaSync::foreignKeyDeferrable(const QString &table, const QString &key) const
{
    return [table, key](SchemaModel::TSchema &schema) {
        if (TSchemaTable *t = schema.table(table))
            for (TSchemaForeignKey &fk : t->foreignKeys)
                if (sameName(fk.name, key)) fk.deferrable = true;
    };
}

TSchemaSync::Effect TSchemaSync::scriptEffect(const QString &statement) const
{
    // Maps a script statement to its effect on the cache. Unknown gives the empty effect, which
    // means read again; Data gives an effect that does nothing, which is different: it tells
    // SubExecSQL that the cache is still right.
    const ScriptStatement s = scriptStatement(statement);
    QString view = s.view;
    if (s.kind == ScriptStatement::Unknown) return {};
    if (s.kind == ScriptStatement::Data) return [](SchemaModel::TSchema &) {};
    if (provider_ == prPostgreSQL) {
        // Read back in the file's spelling, when the file has the view.
        const SchemaModel::TSchemaView *known = fileSchema_.view(view);
        if (!known || view.toUtf8().size() > 63) return {};
        view = known->name;
    }
    if (s.kind == ScriptStatement::DropView)
        return [view](SchemaModel::TSchema &schema) {
            schema.views.removeIf([&](const SchemaModel::TSchemaView &v) { return sameName(v.name, view); });
        };
    // The cached view holds its name and no text. That is enough for RunScripts, which only asks
    // whether the view exists.
    return [view](SchemaModel::TSchema &schema) { schema.views << SchemaModel::TSchemaView{view, {}, {}, 0}; };
}

void TSchemaSync::reportFailure(ReportKind kind, const QString &name, const QString &sql, const QString &message)
{
    report_ << QString(80, u'-') << name;
    // A Command report shows the statement above the error; a Table report shows only the table's
    // name and the message.
    if (kind == ReportKind::Command)
        report_ << QStringLiteral("COMANDO:") << QString() << sql << QString() << QStringLiteral("ERRO:") << QString();
    report_ << cut80(message);
    // While the additive completion runs, nothing after a call to reportFailure is reached.
    // AtomicStop is not an Exception, so the handlers for Exception on the way up let it pass and
    // it arrives at runAdditive. Whatever has to be noted about a failure must be noted before the
    // call.
    if (atomic_) throw AtomicStop{};
}

bool TSchemaSync::SubExecSQL(const QString &sql, ReportKind kind, const QString &name, const Effect &effect)
{
    // Recorded before it runs, so the list also holds statements that failed.
    // keepPlannerStatistics and runAdditive take an empty list to mean that nothing was attempted.
    statements_ << sql;
    try {
        DataBase::ExecSQL(sql, false);
    } catch (const Exception &e) {
        // What a failed statement left behind (part of a batch, say) is not known.
        liveStale_ = true;
        // This has to come before reportFailure, which may throw AtomicStop; after it, a refused
        // permission would be missing from the result.
        noteCause(e);
        reportFailure(kind, name, sql, e.message());
        return false;
    }
    // No effect means the result is not known, so the structure is read again at its next use. If
    // it is already due to be read, the effect is skipped: applied to an outdated cache it would
    // be lost anyway, and the read will show the change.
    if (!effect) liveStale_ = true;
    else if (!liveStale_) effect(liveSchema_);
    return true;
}

// SQLite gathers planner statistics only when asked: once the structure changed (new indexes
// among the changes), it analyses what needs it. A failure here costs only speed.
void TSchemaSync::keepPlannerStatistics()
{
    // With no statement run the structure is as it was, and the analysis would only cost time.
    if (provider_ != prSQLite || statements_.isEmpty()) return;
    try {
        defaultConnection().Execute(QStringLiteral("PRAGMA optimize"));
    } catch (const Exception &) {
        // the run's outcome stands
    }
}

void TSchemaSync::noteCause(const Exception &e)
{
    // Any error that is not the database's, or is of another kind, leaves the flag as it was. Once
    // set it stays until the next run clears it, so one refusal among many failures is still seen.
    const auto *databaseError = dynamic_cast<const EDatabaseError *>(&e);
    if (databaseError && databaseError->kind() == EDatabaseError::Permissao) permissionDenied_ = true;
}

// Opens a transaction that holds the structure lock. True means the transaction is open and the
// caller has to commit it or roll it back; false means the wait ran out and no transaction is left
// open. Any other failure is thrown.
bool TSchemaSync::beginUnderStructureLock(TConnection &c)
{
    const qint64 start = lockClockMs();
    // The result may be zero or negative once the limit has passed, which is why its uses below
    // are clamped before they become a wait.
    const auto left = [&] { return g_lockWait.limitMs - (lockClockMs() - start); };
    if (provider_ == prSQLite) {
        // BEGIN IMMEDIATE waits the busy time-out for the writer lock; another station building
        // a new database on a slow disk may hold it longer, so it is tried again until the
        // wait runs out. Each try waits no longer than the wait has left.
        const int busy = c.LockWait();
        // Puts the connection's own time-out back on every way out: success, the limit reached, or
        // an exception. Without it, later statements would keep the shortened wait of the last
        // try.
        struct RestoreBusy {
            TConnection &c;
            int busy;
            ~RestoreBusy() { c.SetLockWait(busy); }
        } restore{c, busy};
        // The first try does not wait, so that the operator is told at once.
        for (bool first = true;; first = false) {
            // With a busy time-out of 5000 ms and 1200 ms left, this try waits 1200. The upper
            // bound keeps one try from waiting longer than the connection normally does.
            c.SetLockWait(int(first ? 0 : std::clamp<qint64>(left(), 0, busy)));
            try {
                c.BeginTransaction();
                return true;
            } catch (const EDatabaseError &e) {
                // Only a held lock is worth another try; any other error would come back each time
                // until the limit.
                if (!isSqliteBusy(e)) throw;
            }
            // After the first failure the remaining time is not tested, so there are at least two
            // tries, even with a limit of 0.
            if (first) step(kWaitingForStructure);
            else if (left() <= 0) return false;
            // A pause of 1 to 500 ms between tries. The lower bound also covers a time left that
            // is zero or negative.
            lockSleepMs(int(std::clamp<qint64>(left(), 1, 500)));
        }
    }
    // On PostgreSQL the transaction has to be open first, since the lock taken below belongs to it
    // and is released by its commit or rollback; there is no unlock to call.
    c.BeginTransaction();
    if (provider_ != prPostgreSQL) return true;
    try {
        // The try answers at once with true or false, so the waiting message appears only when
        // another connection really holds the lock.
        if (!c.Select(QStringLiteral("SELECT pg_try_advisory_xact_lock(:Chave)"), {kStructureLockKey}).rows.value(0).value(0).toBool()) {
            // The text has to be shown before the blocking call further down, which does not
            // return until the lock is granted or the time-out strikes. SET LOCAL keeps the
            // setting within this transaction, and the value is at least 1 because 0 would switch
            // the time-out off.
            step(kWaitingForStructure);
            // A lock_timeout of the server or the role would cut the wait short.
            c.Execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(1, g_lockWait.limitMs)));
            c.Select(QStringLiteral("SELECT pg_advisory_xact_lock(:Chave)"), {kStructureLockKey});
            // back to the connection's lock wait (DEFAULT would be the server's: often none)
            c.Execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(1, c.LockWait())));
        }
    } catch (const EDatabaseError &e) {
        // A failed statement has already spoiled the transaction, so it is ended in either case. A
        // time-out becomes false, which runAdditive reports as another station still at work;
        // everything else goes up as an error.
        c.Rollback();
        if (isPgLockTimeout(e)) return false;
        throw;
    }
    return true;
}

// `wanted` when it is free, else base, base2, base3... A name is taken by an index of the
// table (still listed even when the engine has not made it) or by any object of the database.
QString TSchemaSync::freeName(const QString &wanted, const QString &base, const QStringList &taken)
{
    // Both sources are needed: the database does not know a name whose creation failed in this
    // run, and the list of one table does not know the names of other tables.
    auto isFree = [&](const QString &name) {
        return !taken.contains(name, Qt::CaseInsensitive) && !DataBase::SrvObjectExists(name);
    };
    if (!wanted.isEmpty() && isFree(engineName(wanted, provider_))) return engineName(wanted, provider_);
    QString name = engineName(base, provider_);
    // With IX_T_A taken, IX_T_A2 is tried, then IX_T_A3.
    for (int n = 2; !isFree(name); ++n) {
        const QString suffix = QString::number(n);
        // Starts again from the base each time, so that the numbers do not pile up. On PostgreSQL
        // the base is shortened to make room: one of 63 ASCII letters loses its last letter before
        // "2" is added, or the engine would cut off the number itself and the name would clash
        // again.
        name = engineName(base, provider_);
        while (provider_ == prPostgreSQL && (name + suffix).toUtf8().size() > 63) name.chop(1);
        name += suffix;
    }
    return name;
}

// The engines whose structure this module knows how to change.
TProvider TSchemaSync::checkedProvider()
{
    const TProvider provider = defaultConnection().Provider();
    if (provider != prSQLite && provider != prPostgreSQL)
        Funcoes::MyExcept_Sorry(QStringLiteral("a sincronização de estruturas não está disponível para este banco de dados."));
    return provider;
}

void TSchemaSync::Load(const SchemaFile::TSchemaFileContents &contents)
{
    // Takes in the file's content in two forms: the schema model, from which SQL is written, and
    // rowsets split by table, which are compared with the live ones. Both have to come from the
    // same contents. No table may be synchronised before this has run.
    provider_ = checkedProvider();
    file_ = contents;
    fileSchema_ = SchemaFile::SchemaFromRowsets(file_.tables, file_.columns, file_.indexes, file_.foreignKeys);
    // The readers scan a whole rowset for one table's rows: split once, not once per table.
    const auto byTable = [](const TSqlRows &rows, const char *tableColumn) {
        QHash<QString, TSqlRows> split;
        const int t = rows.indexOf(QLatin1String(tableColumn));
        for (const auto &r : rows.rows) {
            // Rows are gathered under the folded table name, the key fileRows looks up; rows
            // without a table name fall under the empty key. The reference creates the entry at
            // its first use, which is when it receives the column names.
            TSqlRows &of = split[(t < 0 || Funcoes::VarIsNull(r[t]) ? QString() : Funcoes::VarAsString(r[t])).toCaseFolded()];
            if (of.columns.isEmpty()) of.columns = rows.columns;
            of.rows << r;
        }
        return split;
    };
    fileColumns_ = byTable(file_.columns, "TABLE_NAME");
    fileIndexes_ = byTable(file_.indexes, "TABLE_NAME");
    fileKeys_ = byTable(file_.foreignKeys, "FK_TABLE_NAME");
    fileTables_ = GetInfoTables(file_.tables);
    SchemaModel::RegisterSchemaNames(fileSchema_);
    // A structure read before this file was loaded is not kept, as Run does one such read to see
    // whether the database is empty. The file's names are registered by now, and the next read
    // finds them.
    liveStale_ = true;
}

QString TSchemaSync::fillOf(const TInfoColumn &fileColumn, const TSchemaColumn &target) const
{
    return target.defaultValue.isEmpty() ? SubColumnDefault(provider_, fileColumn) : SchemaModel::DefaultSql(target.defaultValue, provider_);
}

void TSchemaSync::createTable(const QString &table)
{
    // The caller has to make sure that the file has the table, since the pointer is used without a
    // test; completeTable and SynchronizeTable both return earlier when it is missing.
    const TSchemaTable *fileTable = fileSchema_.table(table);
    TSchemaTable create = *fileTable;
    // SQLite takes foreign keys only here: those whose table exists or comes with the file.
    // PostgreSQL gets them with the other tables' keys.
    create.foreignKeys.clear();
    // A key whose table is neither in the database nor in the file is left out. One whose table
    // the file creates later may stay, since SQLite accepts a reference to a table that does not
    // exist yet.
    if (provider_ == prSQLite) {
        const TAInfoTable &fileTables = fileTables_;
        for (const TSchemaForeignKey &fk : fileTable->foreignKeys)
            if (liveSchema().table(fk.referencedTable) || FindInfoTable(fileTables, fk.referencedTable))
                create.foreignKeys << fk;
    }
    // The seed is set only if the table was made. It changes nothing in the cached structure,
    // because liveForm does not keep seeds.
    if (SubExecSQL(SchemaModel::CreateTableSql(create, provider_), ReportKind::Table, table, tableCreated(create)))
        if (const QString seed = SchemaModel::IdentitySeedSql(create, provider_); !seed.isEmpty())
            SubExecSQL(seed, ReportKind::Table, table, noChange);
}

QList<TSchemaSync::Statement> TSchemaSync::addColumnSql(const QString &table, const TSchemaTable &fileTable,
                                                        const TSchemaColumn &target, const QString &fill) const
{
    // An empty list means that SQLite cannot add the column in place: completeTable then leaves it
    // for the full synchronisation, and SynchronizeTable rebuilds the table. The PostgreSQL branch
    // below has no such case.
    if (provider_ == prSQLite) {
        // SQLite adds in place only a column whose rows can all take one constant value.
        const bool constantDefault = !target.defaultValue.isEmpty() && !isNow(target.defaultValue);
        // NOT NULL with default 0 can be added in place. NOT NULL without a default cannot,
        // because the old rows would have no value, and neither can a column whose default is now,
        // nor a numbered one.
        const bool plain = !target.identity && (target.notNull ? constantDefault : !isNow(target.defaultValue));
        if (!plain) return {};
        return {{QStringLiteral("ALTER TABLE %1\nADD COLUMN %2").arg(table, SchemaModel::ColumnDefinitionSql(fileTable, target, provider_)),
                 columnAdded(table, target)}};
    }
    // A default fills the rows already there as the column is added.
    const bool withDefault = !target.defaultValue.isEmpty() || target.identity;
    TSchemaColumn added = target;   // without a default, only name and type at first
    if (!withDefault) {
        added.notNull = false;
        added.defaultValue.clear();
    }
    QList<Statement> sql{{QStringLiteral("ALTER TABLE %1\nADD %2").arg(table, SchemaModel::ColumnDefinitionSql(fileTable, target, provider_, withDefault)),
                          columnAdded(table, added)}};
    // A NOT NULL column without a default takes three steps on PostgreSQL: add it as nullable,
    // fill the rows, then set NOT NULL. The order is needed, since the engine refuses NOT NULL
    // while a row still holds a null. Each step has its own effect, so the cache is right between
    // them.
    if (target.notNull && !withDefault) {
        sql << Statement{QStringLiteral("UPDATE %1 SET\n%2 = %3\nWHERE %2 IS NULL").arg(table, target.name, fill), noChange};
        sql << Statement{QStringLiteral("ALTER TABLE %1\nALTER COLUMN %2 SET NOT NULL").arg(table, target.name),
                         columnChanged(table, target.name, [](TSchemaColumn &c) { c.notNull = true; })};
    }
    return sql;
}

void TSchemaSync::completeTable(const QString &table, QStringList &leftForFullSync)
{
    // Adds what an existing table lacks and creates a table that is missing. Types, nullability
    // and keys of what is already there are not compared here; that is left to SynchronizeTable.
    const TAInfoColumn fileColumns = GetInfoColumns(fileRows(fileColumns_, file_.columns, table), table);
    const TSchemaTable *fileTable = fileSchema_.table(table);
    if (fileColumns.isEmpty() || !fileTable) return;
    QStringList missing;   // columns this completion cannot add
    if (!liveSchema().table(table)) {
        createTable(table);
    } else {
        const TAInfoColumn columns = liveColumns(table);
        QList<Statement> statements;
        for (const TInfoColumn &fc : fileColumns) {
            // A column that exists under this name is taken as it is, whatever its type.
            if (FindInfoColumn(columns, table, fc.column)) continue;
            const TSchemaColumn target = *fileTable->column(fc.column);
            const QList<Statement> add = addColumnSql(table, *fileTable, target, fillOf(fc, target));
            // The column goes into two lists: `missing` holds back the indexes over it below, and
            // leftForFullSync tells the caller what remains, written as "table.column".
            if (add.isEmpty()) {
                missing << target.name;
                leftForFullSync << table + u'.' + target.name;
            }
            statements << add;
        }
        // The statements run only after all columns have been compared, so the comparison works on
        // one unchanged list of live columns.
        for (const Statement &st : statements) SubExecSQL(st.sql, ReportKind::Table, table, st.effect);
    }
    // The key of an existing table is the full synchronisation's; so is an index over a column
    // still missing.
    TAInfoIndex liveIndexes = this->liveIndexes(table);
    // Indexes are matched by columns and condition, so one that already exists under another name
    // is not made again. The primary key of a table made just now came with its CREATE TABLE.
    for (const TInfoIndex &ix : GetInfoIndexes(fileRows(fileIndexes_, file_.indexes, table), table)) {
        if (ix.primary || FindInfoIndex(liveIndexes, ix)) continue;
        const QStringList columns = ix.columns.split(u';');
        if (std::any_of(columns.begin(), columns.end(), [&](const QString &c) { return missing.contains(c, Qt::CaseInsensitive); }))
            continue;
        createIndex(table, ix, liveIndexes);
    }
}

void TSchemaSync::SynchronizeTable(const QString &table)
{
    // The full comparison of one table: columns first, then SQLite's key, then the indexes.
    // PostgreSQL changes columns one statement at a time, while SQLite may have to rebuild the
    // table. Columns the database has and the file does not are kept as they are.
    const TAInfoColumn fileColumns = GetInfoColumns(fileRows(fileColumns_, file_.columns, table), table);
    const TSchemaTable *fileTable = fileSchema_.table(table);
    if (fileColumns.isEmpty() || !fileTable) return;
    const bool sqlite = provider_ == prSQLite;

    if (!liveSchema().table(table)) {
        createTable(table);
    } else {
        const TAInfoColumn liveColumns = this->liveColumns(table);
        // A copy on purpose: the statements run below alter the cached structure that liveSchema
        // returns.
        const TSchemaTable liveTable = *liveSchema().table(table);
        TSchemaTable desired = liveTable;            // SQLite: the table as rebuilt
        QHash<QString, QString> copy;                // SQLite: new column <- expression on the old row
        // At the start each live column is copied from itself; the entries changed below are the
        // ones that need an expression.
        for (const TSchemaColumn &c : liveTable.columns) copy.insert(c.name.toCaseFolded(), c.name);
        bool rebuild = false;
        QList<Statement> statements;                 // run in order when no rebuild is needed

        for (const TInfoColumn &fc : fileColumns) {
            const TSchemaColumn target = *fileTable->column(fc.column);
            const QString fill = fillOf(fc, target);
            TInfoColumn lc;
            if (!FindInfoColumn(liveColumns, table, fc.column, &lc)) {
                const QList<Statement> add = addColumnSql(table, *fileTable, target, fill);
                // SQLite prepares both ways at once, the statements in place and the table as
                // rebuilt, because a later column may still force the rebuild. Which of them is
                // used is settled after the last column and the key.
                if (sqlite) {
                    if (add.isEmpty()) rebuild = true;
                    desired.columns << target;
                    // A new column without an entry in `copy` is not named in the INSERT, so its
                    // rows take the declared default or null. Only NOT NULL without a default
                    // needs a value given here.
                    if (target.notNull && target.defaultValue.isEmpty()) copy.insert(target.name.toCaseFolded(), fill);
                }
                statements << add;
                continue;
            }
            // A column is not narrowed for its size alone: 50 in the file against 100 in the
            // database counts as the same, while 100 against 50 is a change. A live size of 0 or
            // less means no length is known, and any size fits.
            const bool sameType = ADOTypeToFieldType(lc.dataType, provider_) == ADOTypeToFieldType(fc.dataType, provider_)
                                  && (lc.size <= 0 || fc.size <= lc.size);
            // Booleans are exempt: a difference in nullability alone does not change such a
            // column.
            const bool nullsAgree = lc.notNull == fc.notNull || ADOTypeToFieldType(lc.dataType, provider_) == TFieldType::Boolean;
            if (sameType && nullsAgree) continue;
            const bool needsFill = fc.notNull && !lc.notNull;
            if (sqlite) {
                rebuild = true;
                // The whole definition is replaced by the file's, so the type, nullability and
                // default change together in the rebuild.
                for (TSchemaColumn &d : desired.columns)
                    if (sameName(d.name, target.name)) d = target;
                // The old rows may hold nulls that the new definition forbids: for a column Qtd
                // with fill 0 the copy reads COALESCE(Qtd, 0). Without a need for filling, the
                // entry set at the start copies the column unchanged.
                if (needsFill) copy.insert(target.name.toCaseFolded(), QStringLiteral("COALESCE(%1, %2)").arg(lc.column, fill));
                continue;
            }
            QStringList changes;
            // The type and the dropping of NOT NULL go into one ALTER TABLE. The explicit CAST
            // lets PostgreSQL convert between types for which it has no implicit conversion; a
            // value that cannot be converted makes the statement fail, and the failure is
            // reported.
            if (!sameType) {
                const QString type = SchemaModel::ColumnTypeSql(target, provider_);
                changes << QStringLiteral("ALTER COLUMN %1 TYPE %2 USING CAST(%1 AS %2)").arg(target.name, type);
            }
            if (!fc.notNull && lc.notNull) changes << QStringLiteral("ALTER COLUMN %1 DROP NOT NULL").arg(target.name);
            // A new type rewrites the column's default in the engine's own way: its effect is
            // read back.
            if (!changes.isEmpty())
                statements << Statement{QStringLiteral("ALTER TABLE %1\n").arg(table) + changes.join(QStringLiteral(",\n")), {}};
            // The nulls are filled first, or SET NOT NULL would be refused. The file's default is
            // set in the same statement, so that new rows which leave the column out still pass.
            if (needsFill) {
                statements << Statement{QStringLiteral("UPDATE %1 SET\n%2 = %3\nWHERE %2 IS NULL").arg(table, target.name, fill), noChange};
                QString notNull = QStringLiteral("ALTER TABLE %1\nALTER COLUMN %2 SET NOT NULL").arg(table, target.name);
                if (!target.defaultValue.isEmpty())
                    notNull += QStringLiteral(",\nALTER COLUMN %1 SET DEFAULT %2").arg(target.name, SchemaModel::DefaultSql(target.defaultValue, provider_));
                const QString defaultValue = target.defaultValue;
                statements << Statement{notNull, columnChanged(table, target.name, [defaultValue](TSchemaColumn &c) {
                                            c.notNull = true;
                                            if (!defaultValue.isEmpty()) c.defaultValue = defaultValue;
                                        })};
            }
        }

        // SQLite's primary key is part of the table: a different one means a rebuild.
        if (sqlite) {
            const TSchemaIndex *filePk = fileTable->primaryKey();
            const TSchemaIndex *livePk = liveTable.primaryKey();
            const QString fileKey = filePk ? keyText(filePk->columns) : QString();
            // The order of the columns counts, and two missing keys agree as empty texts. A key
            // the file does not have is removed by the rebuild as well.
            if (!sameName(fileKey, livePk ? keyText(livePk->columns) : QString())) {
                rebuild = true;
                desired.indexes.removeIf([](const TSchemaIndex &ix) { return ix.primary; });
                if (filePk) desired.indexes.prepend(TSchemaIndex{QStringLiteral("PK_") + table, filePk->columns, true, true, {}});
            }
        }

        if (rebuild) {
            // Only the lone key column can be SQLite's numbered row id.
            const TSchemaIndex *pk = desired.primaryKey();
            // A numbered column that is not the table's lone key column loses its numbering in the
            // rebuilt table, since SQLite has no other place for it.
            for (TSchemaColumn &d : desired.columns)
                if (d.identity && !(pk && pk->columns.size() == 1 && sameName(pk->columns.first(), d.name))) d.identity = false;
            // The rebuild covers all the column changes at once, so the prepared statements are
            // not run. It also brings back the table's old indexes; synchronizeIndexes below then
            // drops and adds what differs.
            rebuildSqliteTable(desired, copy, ReportKind::Table, table);
        } else {
            for (const Statement &st : statements) SubExecSQL(st.sql, ReportKind::Table, table, st.effect);
        }
    }
    synchronizeIndexes(table);
}

void TSchemaSync::synchronizeIndexes(const QString &table)
{
    // Removes the live indexes the file does not have, then creates the ones that are missing.
    // Dropping first frees their names, so a changed index can be made again under the file's own
    // name.
    const bool sqlite = provider_ == prSQLite;
    const TAInfoIndex fileIndexes = GetInfoIndexes(fileRows(fileIndexes_, file_.indexes, table), table);
    TAInfoIndex liveIndexes = this->liveIndexes(table);
    // SQLite's primary key changes with the table (rebuild), never as an index.
    for (const TInfoIndex &ix : TAInfoIndex(liveIndexes)) {
        // The loop runs over a copy because entries are removed from liveIndexes on the way.
        if ((sqlite && ix.primary) || FindInfoIndex(fileIndexes, ix)) continue;
        // A primary key is a constraint and cannot be dropped as an index. No effect is passed, so
        // the structure is read again afterwards.
        if (ix.primary) SubExecSQL(QStringLiteral("ALTER TABLE %1\nDROP CONSTRAINT %2").arg(table, ix.name), ReportKind::Table, table);
        else SubExecSQL(QStringLiteral("DROP INDEX ") + ix.name, ReportKind::Table, table, indexDropped(table, ix.name));
        // The entry goes even when the drop failed. If the name is still in use then, freeName
        // learns it from the database and chooses another.
        liveIndexes.removeIf([&](const TInfoIndex &l) { return l.name == ix.name; });
    }
    for (const TInfoIndex &ix : fileIndexes)
        if (!(sqlite && ix.primary) && !FindInfoIndex(liveIndexes, ix)) createIndex(table, ix, liveIndexes);
}

void TSchemaSync::createIndex(const QString &table, const TInfoIndex &ix, TAInfoIndex &liveIndexes)
{
    QStringList taken;
    for (const TInfoIndex &l : liveIndexes) taken << l.name;
    // Restores the list that GetInfoIndexes joined: "A;B" becomes A and B, in key order.
    const QStringList columns = ix.columns.split(u';');
    TSchemaIndex index{{}, columns, ix.primary, ix.unique || ix.primary, ix.filter};
    if (ix.primary) {
        // The file's own name for the key is not used: it is PK_ and the table's name, with a
        // number added if that is taken.
        index.name = freeName({}, QStringLiteral("PK_") + table, taken);
        // A new key also makes its columns NOT NULL: read back.
        SubExecSQL(SchemaModel::AddPrimaryKeySql(table, index, provider_), ReportKind::Table, table);
    } else {
        // The file's own name, unless another object has it.
        index.name = freeName(ix.name, QStringLiteral("IX_%1_%2").arg(table, columns.join(u'_')), taken);
        // The check is limited to unique indexes with a condition; an ordinary unique index that
        // fails on repeated rows is reported as a failed statement. The copy carries the file's
        // name, so the message names the index the schema speaks of and not a substitute.
        if (index.unique && !index.filter.isEmpty()) {
            TSchemaIndex named = index;
            named.name = ix.name;
            if (rowsRepeat(table, named)) return;
        }
        SubExecSQL(SchemaModel::CreateIndexSql(table, index, provider_), ReportKind::Table, table, indexCreated(table, index));
    }
    // Listed even when the statement failed, so that its name is not given to another index of
    // this table and a second file index over the same columns is not attempted.
    liveIndexes << TInfoIndex{table, index.name, ix.columns, ix.primary, ix.unique, ix.filter};
}

// A filtered unique index guards rows the operators change all day (open tabs): rows from
// before it that repeat what it forbids are theirs to resolve, not the synchronisation's, and
// must not keep the rest of the structure from going in. Only the index waits.
bool TSchemaSync::rowsRepeat(const QString &table, const TSchemaIndex &index)
{
    // Rows with an empty column never repeat for a unique index, on either engine.
    QStringList filled;
    // Looks for rows the new index would refuse. For columns A and B the added condition is "A IS
    // NOT NULL AND B IS NOT NULL", because a unique index does not treat nulls as equal. True
    // means that the index must not be created now.
    for (const QString &c : index.columns) filled << c + QStringLiteral(" IS NOT NULL");
    const QString columns = index.columns.join(QStringLiteral(", "));
    // Eleven groups are asked for although ten are shown: the eleventh only tells that there are
    // more.
    const QString sql = QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE (%3) AND %4 GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1 LIMIT 11")
                            .arg(columns, table, index.filter, filled.join(QStringLiteral(" AND ")));
    TSqlRows repeated;
    try {
        repeated = defaultConnection().Select(sql);
    } catch (const Exception &e) {
        // A failed check also answers true, so that the index is not attempted over rows that
        // could not be examined. The cause is noted first, as in SubExecSQL, because reportFailure
        // may throw.
        noteCause(e);
        reportFailure(ReportKind::Command, table, sql, e.message());
        return true;
    }
    if (repeated.rows.isEmpty()) return false;
    QStringList groups;
    // Each group reads like "Mesa 5 (2 registros)": the index's columns with their values, then
    // the count, which the query returns after the last column.
    for (qsizetype i = 0; i < qMin<qsizetype>(repeated.rows.size(), 10); ++i) {
        const auto &r = repeated.rows[i];
        QStringList values;
        for (int c = 0; c < index.columns.size(); ++c)
            values << QStringLiteral("%1 %2").arg(index.columns[c], Funcoes::VarAsString(r[c]));
        groups << QStringLiteral("%1 (%2 registros)").arg(values.join(QStringLiteral(" e ")), Funcoes::VarAsString(r[index.columns.size()]));
    }
    if (repeated.rows.size() > 10) groups << QStringLiteral("e outros");
    const QString message =
        QStringLiteral("O índice único %1 da tabela %2 não foi criado porque há registros repetidos onde %3: %4. Resolva a "
                       "repetição (feche ou corrija os registros repetidos) e o índice será criado na próxima abertura do sistema. "
                       "A sincronização não alterou esses registros.")
            .arg(index.name, table, index.filter, groups.join(QStringLiteral("; ")));
    // The message goes to two places: the run's report and the separate list in the result, from
    // which a caller can tell a postponed index from a failure.
    indexesLeftOut_ << message;
    // In the report, but not as a failure: the completion goes on.
    report_ << QString(80, u'-') << table << cut80(message);
    return true;
}

void TSchemaSync::SynchronizeForeignKeys(const QString &table)
{
    // Adds the file's keys that the table lacks; live keys unknown to the file are left alone. It
    // has to run after all tables have been handled, since a key whose referenced table does not
    // exist is skipped.
    const TAInfoTable liveTables = this->liveTables();
    const TSchemaTable *fileTable = fileSchema_.table(table);
    if (!fileTable || !FindInfoTable(liveTables, table)) return;   // its creation failed and was reported
    const TAInfoRelationship fileKeys = GetInfoRelationships(fileRows(fileKeys_, file_.foreignKeys, table), table);
    TAInfoRelationship liveKeys = liveRelationships(table);
    // Copied because the missing keys are added to it below, and the cached table must not show
    // them before they exist.
    TSchemaTable desired = provider_ == prSQLite ? *liveSchema().table(table) : TSchemaTable{};
    bool rebuild = false;
    for (const TInfoRelationship &fk : fileKeys) {
        if (FindInfoRelationship(liveKeys, table, fk.columns, fk.referencedTable) || !FindInfoTable(liveTables, fk.referencedTable))
            continue;
        TSchemaForeignKey key{{}, fk.columns.split(u';'), fk.referencedTable, fk.referencedColumns.split(u';'), false};
        // Whether rows are deleted in cascade is not part of TInfoRelationship, so it is looked up
        // in the file's model by the key's name. Without this the new key would lack its cascade.
        for (const TSchemaForeignKey &m : fileTable->foreignKeys)
            if (m.name == fk.name) key.cascadeDelete = m.cascadeDelete;
        QStringList taken;
        for (const TInfoRelationship &l : liveKeys) taken << l.name;
        key.name = freeName(fk.name, QStringLiteral("FK_%1_%2").arg(table, fk.referencedTable), taken);
        // SQLite collects all the missing keys and then rebuilds the table once. PostgreSQL adds
        // each with its own statement, so one failing key does not hold back the others in a full
        // run.
        if (provider_ == prSQLite) {
            desired.foreignKeys << key;
            rebuild = true;
        } else {
            SubExecSQL(SchemaModel::AddForeignKeySql(table, key, provider_), ReportKind::Command, table, foreignKeyAdded(table, key));
        }
        // Keeps the name from being given to a second key of this table, whether or not the
        // statement succeeded.
        liveKeys << TInfoRelationship{table, key.name, fk.columns, fk.referencedTable, fk.referencedColumns};
    }
    if (rebuild) {
        // No column changes here, so each one is copied from itself.
        QHash<QString, QString> copy;
        for (const TSchemaColumn &c : desired.columns) copy.insert(c.name.toCaseFolded(), c.name);
        rebuildSqliteTable(desired, copy, ReportKind::Command, table);
    }
    MakeForeignKeysDeferrable(table);
}

void TSchemaSync::MakeForeignKeysDeferrable(const QString &table)
{
    // Both sides have to have the table: the list of deferrable keys comes from the file, and a
    // live table may be missing because its creation failed.
    if (provider_ != prPostgreSQL || !fileSchema_.table(table) || !liveSchema().table(table)) return;
    const TAInfoRelationship fileKeys = GetInfoRelationships(fileRows(fileKeys_, file_.foreignKeys, table), table);
    const TAInfoRelationship liveKeys = liveRelationships(table);
    for (const TInfoRelationship &fk : fileKeys) {
        TInfoRelationship live;
        // Keys are matched by columns and referenced table, and the live name goes into the
        // statement, as the key may have been created under a substitute name. Keys that are
        // already deferrable cost no statement.
        if (!FindInfoRelationship(liveKeys, table, fk.columns, fk.referencedTable, &live) || live.deferrable) continue;
        // Altered in place: the key stays, so its rows are not checked again.
        SubExecSQL(SchemaModel::DeferrableForeignKeySql(table, live.name, provider_), ReportKind::Command, table,
                   foreignKeyDeferrable(table, live.name));
    }
}

bool TSchemaSync::rebuildSqliteTable(const TSchemaTable &desired, const QHash<QString, QString> &copy, ReportKind kind,
                                     const QString &reportName)
{
    // Rebuilds in one transaction: create the new table under a temporary name, copy the rows,
    // drop the old table, rename the new one, restore indexes and triggers, check, commit. A
    // failure before the commit rolls back to the old table. The keys of `copy` are folded column
    // names, its values expressions on the old row.
    TConnection &c = defaultConnection();
    const QString table = desired.name;
    // Set before anything is done, so that the structure is read again whichever way this method
    // ends.
    liveStale_ = true;
    QString current;
    if (c.InTransaction()) {
        reportFailure(kind, reportName, {}, QStringLiteral("Desculpe, a tabela não pode ser reconstruída dentro de uma transação."));
        return false;
    }
    // The table goes away for a moment: its references must not act on that (cascades) nor
    // be checked before the new one is in place.
    const bool foreignKeysOn = c.Select(QStringLiteral("PRAGMA foreign_keys")).rows.value(0).value(0).toInt() != 0;
    c.Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Renaming must not check the views that read the table while it is missing.
    c.Execute(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    bool ok = true;
    try {
        c.BeginTransaction();
        auto exec = [&](const QString &sql, const QVariantList &params = {}) {
            // Kept for the report: when a statement throws, `current` still names it.
            current = sql;
            statements_ << sql;
            c.Execute(sql, params);
        };
        auto count = [&] { return c.Select(QStringLiteral("SELECT COUNT(*) FROM ") + table).rows.value(0).value(0).toLongLong(); };
        const qint64 rowsBefore = count();
        // The counter of a numbered table, which SQLite keeps only once such a table exists.
        const bool counters = !c.Select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")).rows.isEmpty();
        // The counter has to be read before DROP TABLE, which removes the table's row from
        // sqlite_sequence. If the last row has number 7 but 10 was already given out, the MAX
        // further down sets the counter to 10 again and the next row gets 11.
        const TSqlRows sequence = counters ? c.Select(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :T COLLATE NOCASE"), {table})
                                           : TSqlRows{};
        // Dropping the table also drops its triggers, so their texts are taken first and run again
        // once the new table bears the name.
        const TSqlRows triggers = c.Select(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = :T COLLATE NOCASE"), {table});

        TSchemaTable fresh = desired;
        fresh.name = QStringLiteral("zq_novo_") + table;
        exec(SchemaModel::CreateTableSql(fresh, prSQLite));
        // The two lists are filled together, so each target lines up with its source: "INSERT INTO
        // zq_novo_T (A, B) SELECT A, COALESCE(B, 0) FROM T". Columns without an entry in `copy`
        // are left out of both.
        QStringList targets, sources;
        for (const TSchemaColumn &col : desired.columns)
            if (copy.contains(col.name.toCaseFolded())) {
                targets << col.name;
                sources << copy.value(col.name.toCaseFolded());
            }
        exec(QStringLiteral("INSERT INTO %1 (%2)\nSELECT %3 FROM %4").arg(fresh.name, targets.join(u", "), sources.join(u", "), table));
        exec(QStringLiteral("DROP TABLE ") + table);
        exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh.name, table));
        // Index names are unique in the whole database, so these can be made only after the old
        // table and its indexes are gone. The primary key is skipped because CREATE TABLE has made
        // it.
        for (const TSchemaIndex &ix : desired.indexes)
            if (!ix.primary) exec(SchemaModel::CreateIndexSql(table, ix, prSQLite));
        for (const auto &t : triggers.rows) exec(t[0].toString());
        // Numbers of removed rows stay used.
        if (!sequence.rows.isEmpty())
            exec(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, :Seq) WHERE name = :T COLLATE NOCASE"),
                 {sequence.rows[0][0], table});
        // The checks that follow belong to no single statement, so the report must not blame the
        // last one that ran.
        current.clear();
        // The last look before the commit: if the number of rows differs, the exception leads to
        // the rollback and the old table stays.
        if (count() != rowsBefore)
            Funcoes::MyExcept_Sorry(QStringLiteral("a reconstrução da tabela %1 perderia registros.").arg(table));
        // With foreign keys switched off nothing has checked the copied rows. One without its
        // counterpart would go unnoticed from here on, so it stops the rebuild, and the message
        // gives the number of such rows.
        const TSqlRows orphans = c.Select(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_check(:T)"), {table});
        if (orphans.rows.value(0).value(0).toLongLong() > 0)
            Funcoes::MyExcept_Sorry(QStringLiteral("a tabela %1 tem %2 registro(s) sem correspondente na tabela referenciada.")
                                        .arg(table)
                                        .arg(orphans.rows[0][0].toLongLong()));
        c.Commit();
    } catch (const Exception &e) {
        if (c.InTransaction()) c.Rollback();
        reportFailure(kind, reportName, current, e.message());
        ok = false;
    }
    // Both settings belong to the connection and not to the transaction, so neither commit nor
    // rollback restores them. This point is reached after a reported failure as well.
    c.Execute(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    if (foreignKeysOn) c.Execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    return ok;
}

void TSchemaSync::SynchronizeScript(const QString &name, const QString &script)
{
    // SQLite takes the statements of a batch one by one, and in a full run a failing one does not
    // stop those after it. PostgreSQL gets the batch whole; one with several statements has an
    // unknown effect, so the structure is read again after it.
    for (const QString &batch : ScriptBatches(script)) {
        if (provider_ == prSQLite)
            for (const QString &statement : sqliteStatements(batch))
                SubExecSQL(statement, ReportKind::Command, name, scriptEffect(statement));
        else
            SubExecSQL(batch, ReportKind::Command, name, scriptEffect(batch));
    }
}

bool TSchemaSync::scriptRanBefore(const SchemaFile::TSchemaScript &script)
{
    // A run counts when it succeeded and its recorded modification time is not older than the
    // script's. A script changed in the file since then runs again, and so does one whose last run
    // failed.
    const TSqlRows done = defaultConnection().Select(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Script = :Script AND Sucesso = 1 AND Modificação >= :Modificação").arg(kScriptRunsTable),
        {script.name, QVariant::fromValue(script.modified)});
    return done.rows.value(0).value(0).toLongLong() > 0;
}

void TSchemaSync::recordScriptRun(const SchemaFile::TSchemaScript &script, int reportLinesBefore)
{
    // The run is judged by the report: if it is as long as before the script, no statement failed.
    // The lines added since then are stored as the reason of the failure.
    const bool ok = report_.size() == reportLinesBefore;
    const QVariant failures = ok ? Funcoes::VarNull() : QVariant(report_.mid(reportLinesBefore).join(u'\n'));
    try {
        // Run directly and not through SubExecSQL, so the record does not appear among the
        // statements of the result and does not touch the cached structure.
        defaultConnection().Execute(
            QStringLiteral("INSERT INTO %1 (Script, Modificação, Sucesso, Falhas) VALUES (:Script, :Modificação, :Sucesso, :Falhas)")
                .arg(kScriptRunsTable),
            {script.name, QVariant::fromValue(script.modified), ok ? 1 : 0, failures});
    } catch (const Exception &e) {
        reportFailure(ReportKind::Table, kScriptRunsTable, {}, e.message());
    }
}

void TSchemaSync::RunScripts(bool views)
{
    // Runs either the view scripts or all the others, told apart by the prefix of their names. The
    // two calls are made at different points because views need finished tables, while the other
    // scripts may prepare them.
    QList<SchemaFile::TSchemaScript> scripts;
    for (const auto &s : SchemaFile::ScriptsFromRowset(file_.scripts))
        if (s.name.startsWith(SchemaFile::kViewScriptPrefix, Qt::CaseInsensitive) == views) scripts << s;
    if (scripts.isEmpty()) return;
    // In the additive completion this failure ends the whole run by AtomicStop; in a full run only
    // the scripts are skipped.
    if (!liveSchema().table(kScriptRunsTable)) {
        // Without the record a script would run again at every synchronisation.
        reportFailure(ReportKind::Table, kScriptRunsTable, {},
                      QStringLiteral("A tabela %1 não existe: os scripts não foram executados.").arg(kScriptRunsTable));
        return;
    }
    for (int i = 0; i < scripts.size(); ++i) {
        const SchemaFile::TSchemaScript &s = scripts[i];
        row(i + 1, int(scripts.size()));
        step(QStringLiteral("Verificando o script ") + s.name);
        // A script that names systems is passed over unless "*" is among them; one that names none
        // runs.
        if (!s.systems.isEmpty() && !s.systems.contains(u'*')) continue;
        // Taken before anything of this script can be reported, so that recordScriptRun sees only
        // the script's own lines.
        const int before = int(report_.size());
        try {
            // A view the database lacks is made again, whatever the record says.
            const bool viewMissing = views && !liveSchema().view(s.name.mid(SchemaFile::kViewScriptPrefix.size()).trimmed());
            if (!viewMissing && scriptRanBefore(s)) continue;
            // The script's condition is a query that has to answer 1. Otherwise the script is
            // skipped without a record, so the question is put again at the next run.
            if (!s.constraint.trimmed().isEmpty()
                && Funcoes::VarAsString(DataBase::ResultQuery(s.constraint)) != u"1")
                continue;
        } catch (const Exception &e) {
            // A condition that cannot be evaluated counts as not met: the failure is reported and
            // the script does not run.
            reportFailure(ReportKind::Command, s.name, s.constraint, e.message());
            continue;
        }
        SynchronizeScript(s.name, s.command);
        recordScriptRun(s, before);
    }
}

void TSchemaSync::loadFile(const QString &fileName)
{
    const QStringList lines = SchemaFile::ReadLines(fileName);
    // The header is checked before any section is read, so a file of another kind is refused as
    // invalid before its sections are searched.
    if (!SchemaFile::ProviderIsValid(SchemaFile::HeaderValue(lines, QStringLiteral("Provider"))))
        Funcoes::MyExcept_Sorry(QStringLiteral("arquivo de sincronização inválido."));
    step(QStringLiteral("Lendo o esquema de estruturas."));
    SchemaFile::TSchemaFileContents contents;
    contents.scripts = SchemaFile::SubReadSectionInfo(lines, SchemaFile::kScripts);
    contents.tables = SchemaFile::SubReadSectionInfo(lines, SchemaFile::kTables);
    contents.columns = SchemaFile::SubReadSectionInfo(lines, SchemaFile::kColumns);
    contents.indexes = SchemaFile::SubReadSectionInfo(lines, SchemaFile::kIndexes);
    contents.foreignKeys = SchemaFile::SubReadSectionInfo(lines, SchemaFile::kForeignKeys);
    Load(contents);
}

TSyncResult TSchemaSync::Run(const QString &fileName)
{
    // The full synchronisation. It works without a transaction around the whole: each statement
    // that fails goes into the report and the run carries on, so a report with failures may stand
    // beside changes that were made. The checks up to CheckSyncAllowed throw and leave the
    // database as it was.
    if (fileName.trimmed().isEmpty())
        Funcoes::MyExcept_Please(QStringLiteral("informe o nome do arquivo de sincronização."));
    if (!QFileInfo(fileName).isFile())
        Funcoes::MyExcept_Sorry(QStringLiteral("o arquivo de sincronização não foi encontrado."));
    provider_ = checkedProvider();
    report_.clear();
    statements_.clear();
    indexesLeftOut_.clear();
    permissionDenied_ = false;
    liveStale_ = true;
    liveReads_ = 0;
    TSyncResult result;
    // Empty means neither tables nor views. This reads the live structure before the file is
    // loaded, and Load has it read again afterwards.
    result.createdFromEmpty = liveSchema().tables.isEmpty() && liveSchema().views.isEmpty();
    CheckSyncAllowed(fileName, result.createdFromEmpty);
    // An empty database is built all at once: an interrupted build leaves nothing behind.
    if (result.createdFromEmpty) return runAdditive(fileName);

    if (progress_.phase) progress_.phase(1);
    step(QStringLiteral("Efetuando um backup."));
    // An exception here ends the run while nothing has been changed yet.
    DoBackup();

    if (progress_.phase) progress_.phase(2);
    loadFile(fileName);

    // What the start-up writes right after the synchronisation, and the record of script runs,
    // come before any script.
    if (progress_.phase) progress_.phase(3);
    // The tables named here are handled again in the pass over all tables below; by then they
    // agree with the file and cost only the comparison.
    for (const char *table : {"Computadores", "Computadores_Configs", "Conexões"}) SynchronizeTable(QString::fromUtf8(table));
    SynchronizeTable(kScriptRunsTable);
    // The server functions that statements, scripts and views call (created or replaced as
    // they are, on every run: nothing to compare).
    try {
        // A failure is reported and the run goes on; statements that call a missing function will
        // then show up with their own errors.
        EnsureServerFunctions(*TConnection::Default());
    } catch (const Exception &e) {
        reportFailure(ReportKind::Command, QStringLiteral("FUNÇÕES DO SERVIDOR"), QString(), e.message());
    }
    RunScripts(false);

    const TAInfoTable tables = GetInfoTables(file_.tables);
    if (progress_.phase) progress_.phase(4);
    for (int i = 0; i < tables.size(); ++i) {
        row(i + 1, int(tables.size()));
        step(QStringLiteral("Verificando a estrutura de ") + tables[i].name);
        SynchronizeTable(tables[i].name);
    }
    if (progress_.phase) progress_.phase(5);
    // A second pass over the same tables: a key may refer to a table that comes later in the list,
    // so all the tables have to be in place first.
    for (int i = 0; i < tables.size(); ++i) {
        row(i + 1, int(tables.size()));
        step(QStringLiteral("Verificando a estrutura de ") + tables[i].name);
        SynchronizeForeignKeys(tables[i].name);
    }
    // Views read the tables: they come once every table and key is in place.
    RunScripts(true);
    keepPlannerStatistics();

    // The title is added only when there is something below it, so an empty report still means
    // that there was nothing to tell.
    if (!report_.isEmpty()) report_.prepend(kReportTitle);
    result.report = report_;
    result.statements = statements_;
    result.permissionDenied = permissionDenied_;
    result.indexesLeftOut = indexesLeftOut_;
    return result;
}

TSyncResult TSchemaSync::RunAdditive(const QString &fileName)
{
    if (fileName.trimmed().isEmpty())
        Funcoes::MyExcept_Please(QStringLiteral("informe o nome do arquivo de sincronização."));
    if (!QFileInfo(fileName).isFile())
        Funcoes::MyExcept_Sorry(QStringLiteral("o arquivo de sincronização não foi encontrado."));
    provider_ = checkedProvider();
    // The administrator is not asked for here, as this run only adds what is missing. The file
    // still has to be the shipped one.
    if (!IsShippedSchemaFile(fileName))
        Funcoes::MyExcept_Sorry(QStringLiteral("o arquivo de sincronização não é o fornecido com o programa."));
    liveReads_ = 0;
    return runAdditive(fileName);
}

TSyncResult TSchemaSync::runAdditive(const QString &fileName)
{
    TConnection &c = defaultConnection();
    // The transaction opened below has to be this method's own: it commits or rolls back
    // everything, which must not include the work of a caller.
    if (c.InTransaction())
        Funcoes::MyExcept_Sorry(QStringLiteral("a estrutura do banco de dados não pode ser completada dentro de uma transação."));
    report_.clear();
    statements_.clear();
    indexesLeftOut_.clear();
    permissionDenied_ = false;
    TSyncResult result;
    if (progress_.phase) progress_.phase(2);
    loadFile(fileName);

    // Another program may be building or completing the same structure: wait for it, then
    // look again, so that what it did is not done twice.
    bool locked = false;
    // atomic_ is still false in this block, so reportFailure returns normally and the result is
    // filled in and handed back instead of an exception leaving the method.
    try {
        locked = beginUnderStructureLock(c);
        if (!locked) {
            result.lockTimedOut = true;
            reportFailure(ReportKind::Table, kStructureName,
                          {}, QStringLiteral("Outra estação está criando ou atualizando a estrutura do banco de dados e não "
                                             "terminou em %1.").arg(waitLength(g_lockWait.limitMs)));
        }
    } catch (const Exception &e) {
        noteCause(e);
        reportFailure(ReportKind::Table, kStructureName, {}, e.message());
    }
    if (locked) {
        // From here on the first failure throws AtomicStop and undoes everything. It is set only
        // with the lock held, and each way out below clears it.
        atomic_ = true;
        try {
            // Whatever was read before the lock may be outdated: the other program may have
            // finished the structure during the wait.
            liveStale_ = true;
            // The list as it was before the first statement. It decides later which tables are
            // new, so it must be a copy and not a view of the cache.
            const TAInfoTable before = liveTables();
            result.createdFromEmpty = before.isEmpty();

            const TAInfoTable tables = GetInfoTables(file_.tables);
            if (progress_.phase) progress_.phase(4);
            for (int i = 0; i < tables.size(); ++i) {
                row(i + 1, int(tables.size()));
                step(QStringLiteral("Verificando a estrutura de ") + tables[i].name);
                completeTable(tables[i].name, result.leftForFullSync);
            }
            // The functions are created only when something was changed; a structure already
            // complete causes no such statement.
            if (!statements_.isEmpty()) EnsureServerFunctions(c);
            // Upgrade scripts change what a database in use holds: on an empty one they run now
            // (nothing to change, and they are then recorded as run); otherwise an administrator
            // runs them with the full synchronisation.
            if (result.createdFromEmpty) RunScripts(false);
            // The foreign keys of new tables (SQLite has them from CREATE TABLE). A new table has
            // no rows, so its keys cannot fail on old data; keys of existing tables wait.
            if (progress_.phase) progress_.phase(5);
            // Keys of existing tables made before keys were deferrable become deferrable: that
            // changes no row and checks none.
            if (provider_ == prPostgreSQL)
                for (const TInfoTable &t : tables) {
                    // A table absent from the earlier list was created in this transaction and
                    // gets its keys now. One that was there only has its existing keys made
                    // deferrable; keys it lacks are not added here.
                    if (!FindInfoTable(before, t.name)) SynchronizeForeignKeys(t.name);
                    else MakeForeignKeysDeferrable(t.name);
                }
            RunScripts(true);
            // Cleared before the commit, since nothing after it may end in AtomicStop. The
            // statistics are gathered after the commit, so they see the finished structure and
            // cannot undo it.
            atomic_ = false;
            c.Commit();
            keepPlannerStatistics();
        } catch (const AtomicStop &) {
            // The failure is already in the report. Only the state is put in order here: the cache
            // described changes that the rollback removes.
            atomic_ = false;
            liveStale_ = true;   // undone
            if (c.InTransaction()) c.Rollback();
        } catch (const Exception &e) {
            // This has to come first: with atomic_ still true, the reportFailure below would throw
            // AtomicStop out of this handler.
            atomic_ = false;
            liveStale_ = true;
            if (c.InTransaction()) c.Rollback();
            noteCause(e);
            reportFailure(ReportKind::Table, kStructureName, {}, e.message());
        }
    }
    if (!report_.isEmpty()) report_.prepend(kReportTitle);
    // After a rollback the statements listed are those that were attempted, not changes that still
    // stand.
    result.report = report_;
    result.statements = statements_;
    result.permissionDenied = permissionDenied_;
    result.indexesLeftOut = indexesLeftOut_;
    return result;
}

// ---------------------------------------------------------------------------------------------
// The cheap comparison of start-up

QStringList MissingStructure(const QString &fileName, bool *emptyDatabase)
{
    // Compares by name, without looking at types or nullability, and changes nothing. An empty
    // list means the completion has nothing to add. Entries read "table", "table.column", or
    // "table name" for an index or a key, in the file's spelling.
    TConnection &c = defaultConnection();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) Funcoes::MyExcept_Sorry(QStringLiteral("o arquivo de sincronização não foi encontrado."));
    const QByteArray text = file.readAll();

    // The live names in one statement, a row per table (with its columns), view and index
    // (with its table and columns in key order, and a filtered one's condition and uniqueness;
    // the primary key among them, as the completion counts it). Both engines take unquoted
    // names without regard to ASCII case, and only that.
    const bool postgres = c.Provider() == prPostgreSQL;
    // Both statements return the same five columns: kind, table or view name, list of columns,
    // condition, uniqueness. The code below reads them by position, so a change in one statement
    // has to be made in the other as well.
    const TSqlRows live = postgres
        ? c.Select(QStringLiteral(
              "SELECT CASE WHEN k.relkind = 'v' THEN 'view' ELSE 'table' END,"
              " k.relname, CASE WHEN k.relkind IN ('r', 'p') THEN (SELECT string_agg(a.attname, ',') FROM pg_attribute a"
              " WHERE a.attrelid = k.oid AND a.attnum > 0 AND NOT a.attisdropped) END, NULL, NULL"
              " FROM pg_class k"
              " WHERE k.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())"
              " AND k.relkind IN ('r', 'p', 'v')"
              " UNION ALL"
              " SELECT 'index', t.relname, (SELECT string_agg(a.attname, ',' ORDER BY k.ord)"
              " FROM unnest(CAST(x.indkey AS int2[])) WITH ORDINALITY k(attnum, ord)"
              " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum),"
              " pg_get_expr(x.indpred, x.indrelid), x.indisunique"
              " FROM pg_index x JOIN pg_class t ON t.oid = x.indrelid"
              " WHERE t.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())"))
        : c.Select(QStringLiteral(
              "SELECT m.type, m.name,"
              " CASE WHEN m.type = 'table' THEN (SELECT group_concat(p.name, ',') FROM pragma_table_info(m.name) p) END,"
              " NULL, NULL"
              " FROM sqlite_master m"
              " WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
              " UNION ALL"
              " SELECT 'index', m.name,"
              " (SELECT group_concat(i.name, ',') FROM (SELECT name FROM pragma_index_info(l.name) ORDER BY seqno) i),"
              " CASE WHEN l.partial THEN (SELECT x.sql FROM sqlite_master x WHERE x.type = 'index' AND x.name = l.name) END,"
              " l.\"unique\""
              " FROM sqlite_master m JOIN pragma_index_list(m.name) l"
              " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
              " UNION ALL"
              " SELECT 'index', m.name,"
              " (SELECT group_concat(k.name, ',') FROM (SELECT name FROM pragma_table_info(m.name) WHERE pk > 0 ORDER BY pk) k),"
              " NULL, 1"
              " FROM sqlite_master m"
              " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    // A filtered index counts with its condition in canonical form and its uniqueness.
    const auto filtered = [](const QString &condition, bool unique) {
        // Both the live and the file's conditions pass through here, so differences of spelling do
        // not matter. A condition that cannot be parsed falls back to its text with blanks
        // simplified and case folded. The prefix "|unique " or "| " keeps unique and ordinary ones
        // apart.
        QString form;
        try {
            form = SchemaModel::CanonicalPredicate(condition);
        } catch (const Exception &) {
            form = condition.simplified().toCaseFolded();
        }
        return (unique ? QByteArray("|unique ") : QByteArray("| ")) + form.toUtf8();
    };
    QSet<QByteArray> tables, views, indexes, columns;
    for (const auto &r : live.rows) {
        const QString kind = r[0].toString();
        // Names are lower-cased as bytes, which folds ASCII letters and leaves accented ones
        // alone, as both engines do. The file's names go through `key` to arrive at the same form.
        const QByteArray name = r[1].toString().toUtf8().toLower();
        const QByteArray list = r[2].toString().toUtf8().toLower();
        if (kind == u"table") {
            tables << name;
            // Columns are kept with their table, as "table.column", since one set serves all the
            // tables.
            for (const QByteArray &column : list.split(',')) columns << name + '.' + column;
        } else if (kind == u"view") {
            views << name;
        } else if (!list.isEmpty()) {
            QByteArray index = name + '.' + list;   // "table.a,b"
            if (!Funcoes::VarIsNull(r[3]) && !r[3].toString().isEmpty()) {
                // PostgreSQL gives the condition alone, while SQLite gives the whole CREATE INDEX
                // text, from which the condition has to be taken out first.
                const QString condition = postgres ? r[3].toString() : SchemaModel::IndexSqlPredicate(r[3].toString());
                if (!condition.isEmpty()) index += filtered(condition, r[4].toBool() || r[4].toInt() != 0);
            }
            indexes << index;
        }
    }
    // Only tables count here: a database that holds nothing but views is reported as empty, while
    // Run asks for both to be absent.
    if (emptyDatabase) *emptyDatabase = tables.isEmpty();
    // PostgreSQL keeps the first 63 bytes of a name.
    const auto key = [&](const QByteArray &name) {
        // Shortens only what is over the limit, so that the common case avoids the conversion to
        // QString and back.
        return (postgres && name.size() > 63 ? engineName(QString::fromUtf8(name), prPostgreSQL).toUtf8() : name).toLower();
    };

    QStringList missing;
    // Rows of any type but TABLE are looked for among the views, so a missing view is reported as
    // well.
    for (const auto &r : sectionAttributes(text, SchemaFile::kTables, {"TABLE_NAME", "TABLE_TYPE"}))
        if (!(r[1] == "TABLE" ? tables : views).contains(key(r[0]))) missing << QString::fromUtf8(r[0]);
    // The columns of a missing table are not listed one by one; the table itself is already in the
    // list.
    for (const auto &r : sectionAttributes(text, SchemaFile::kColumns, {"TABLE_NAME", "COLUMN_NAME"}))
        if (tables.contains(key(r[0])) && !columns.contains(key(r[0]) + '.' + key(r[1])))
            missing << QString::fromUtf8(r[0] + '.' + r[1]);
    // The file's indexes, a row per column: their columns in key order, the indexes in the
    // file's order.
    struct FileIndex {
        QByteArray table, name;
        bool primary = false;
        QByteArray filter;               // filtered(...) of its condition; empty for the others
        QMap<int, QByteArray> columns;   // by ordinal
    };
    QList<FileIndex> fileIndexes;
    // Holds positions in fileIndexes and not pointers, because the list may move its elements as
    // it grows.
    QHash<QByteArray, qsizetype> indexAt;
    for (const auto &r : sectionAttributes(text, SchemaFile::kIndexes,
                                           {"TABLE_NAME", "INDEX_NAME", "PRIMARY_KEY", "ORDINAL_POSITION", "COLUMN_NAME",
                                            "FILTER_CONDITION", "UNIQUE"})) {
        const QByteArray id = r[0].toLower() + ' ' + r[1].toLower();
        auto at = indexAt.constFind(id);
        if (at == indexAt.constEnd()) {
            at = indexAt.insert(id, fileIndexes.size());
            // The names stay as the file writes them, for the message; `key` is applied only when
            // comparing. The condition takes the same form as a live index's.
            fileIndexes << FileIndex{r[0], r[1], r[2] == "1" || r[2].toLower() == "true",
                                     r[5].isEmpty() ? QByteArray() : filtered(QString::fromUtf8(r[5]), r[6] == "1" || r[6].toLower() == "true"),
                                     {}};
        }
        // The map sorts by ordinal, so rows that arrive as (2,b), (1,a) still give "a,b".
        fileIndexes[*at].columns.insert(r[3].toInt(), key(r[4]));
    }
    for (const FileIndex &ix : fileIndexes) {
        // A missing primary key is not reported, as the completion does not add one to an existing
        // table, and the indexes of a missing table come with it.
        if (ix.primary || !tables.contains(key(ix.table))) continue;
        // Compared by content, for instance "t.a,b" with the condition appended, and not by name:
        // an index created under a substitute name counts as present.
        if (!indexes.contains(key(ix.table) + '.' + QList<QByteArray>(ix.columns.values()).join(',') + ix.filter))
            missing << QString::fromUtf8(ix.table + ' ' + ix.name);
    }
    // What follows concerns deferrable keys, which the synchronisation changes on PostgreSQL
    // alone.
    if (!postgres) return missing;

    // Keys that cannot wait for the commit, as "table>referenced.a,b": the file's keys of the
    // same columns and referenced table are to be made deferrable.
    const TSqlRows fixed = c.Select(QStringLiteral(
        "SELECT t.relname, r.relname, (SELECT string_agg(a.attname, ',' ORDER BY k.ord)"
        " FROM unnest(f.conkey) WITH ORDINALITY k(att, ord) JOIN pg_attribute a ON a.attrelid = f.conrelid AND a.attnum = k.att)"
        " FROM pg_constraint f JOIN pg_class t ON t.oid = f.conrelid JOIN pg_class r ON r.oid = f.confrelid"
        " WHERE f.contype = 'f' AND NOT f.condeferrable"
        " AND t.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())"));
    // Once every key is deferrable the file's foreign keys need not be read at all.
    if (fixed.rows.isEmpty()) return missing;
    QSet<QByteArray> notDeferrable;
    for (const auto &r : fixed.rows)
        notDeferrable << r[0].toString().toUtf8().toLower() + '>' + r[1].toString().toUtf8().toLower() + '.'
                             + r[2].toString().toUtf8().toLower();
    struct FileKey {
        QByteArray table, name, referenced;
        QMap<int, QByteArray> columns;   // by ordinal
    };
    QList<FileKey> fileKeys;
    QHash<QByteArray, qsizetype> keyAt;
    for (const auto &r : sectionAttributes(text, SchemaFile::kForeignKeys,
                                           {"FK_TABLE_NAME", "FK_NAME", "ORDINAL", "FK_COLUMN_NAME", "PK_TABLE_NAME"})) {
        const QByteArray id = r[0].toLower() + ' ' + r[1].toLower();
        auto at = keyAt.constFind(id);
        if (at == keyAt.constEnd()) {
            at = keyAt.insert(id, fileKeys.size());
            // The referenced table is stored ready for comparison, whereas the table and the key's
            // name keep the file's spelling because they appear in the message.
            fileKeys << FileKey{r[0], r[1], key(r[4]), {}};
        }
        fileKeys[*at].columns.insert(r[2].toInt(), key(r[3]));
    }
    // Reports only keys that exist and cannot be deferred. A key missing from the database
    // altogether is not mentioned, because the completion does not add keys to existing tables.
    for (const FileKey &fk : fileKeys)
        if (notDeferrable.contains(key(fk.table) + '>' + fk.referenced + '.' + QList<QByteArray>(fk.columns.values()).join(',')))
            missing << QString::fromUtf8(fk.table + ' ' + fk.name);
    return missing;
}

} // namespace DataBaseCompare
