// DataBase: scratch tables, structure questions, SQL-text parsers and the identity repair.

#include "core/db/DataBaseSchema.h"

#include "core/db/DataBase.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QRandomGenerator>

#include <algorithm>

namespace DataBase {

namespace {

const QString kUnknownClause = QStringLiteral("Cláusula '%1' desconhecida.");
const QString kCannotMoveIdentity = QStringLiteral("a numeração da tabela '%1' não pode ser levada ao intervalo de %2 a %3.");

// ResolveConnection's result is dereferenced at once, so whatever is built on this needs a default
// connection to exist.
TConnection &defaultConnection() { return *ResolveConnection(nullptr, QString()); }

bool isPostgres(const TConnection &c) { return c.Provider() == prPostgreSQL; }

// isLetterOrNumber takes accented letters too, so "Replicações" stays one word in the SQL parser
// instead of being split at "ç".
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// An identifier in DDL: quoted, since field names may be words of SQL. SQLite compares
// quoted names without case just as unquoted ones.
QString quoted(const QString &name)
{
    // Works on a copy because replace changes the string in place. An inner quote is doubled: a"b
    // becomes "a""b".
    QString s = name;
    return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The first column of every row, in the schema's spelling.
QStringList names(const TSqlRows &rows, int column = 0)
{
    QStringList list;
    for (const auto &row : rows.rows) list << CanonicalName(row[column].toString());
    return list;
}

// ---------------------------------------------------------------------------------------------
// Scratch tables

// The declared type that reads back as the field's type.
QString columnType(TFieldType type, int size)
{
    // The types are written for the scratch database, which is SQLite. AutoInc has to come out as
    // exactly INTEGER: followed by PRIMARY KEY, that word makes the column the row id that SQLite
    // numbers itself. A String without a size gets 255, Bytes without a size becomes a BLOB, and
    // an unlisted type falls to TEXT.
    switch (type) {
    case TFieldType::String: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case TFieldType::Memo: return QStringLiteral("TEXT");
    case TFieldType::Smallint:
    case TFieldType::Word: return QStringLiteral("SMALLINT");
    case TFieldType::Integer:
    case TFieldType::AutoInc: return QStringLiteral("INTEGER");
    case TFieldType::LargeInt: return QStringLiteral("BIGINT");
    case TFieldType::Boolean: return QStringLiteral("BOOLEAN");
    case TFieldType::Float: return QStringLiteral("DOUBLE");
    case TFieldType::Currency:
    case TFieldType::BCD: return QStringLiteral("NUMERIC(19,4)");
    case TFieldType::Date: return QStringLiteral("DATE");
    case TFieldType::Time: return QStringLiteral("TIME");
    case TFieldType::DateTime: return QStringLiteral("TIMESTAMP");
    case TFieldType::Bytes: return size > 0 ? QStringLiteral("BINARY(%1)").arg(size) : QStringLiteral("BLOB");
    case TFieldType::Blob: return QStringLiteral("BLOB");
    case TFieldType::Guid: return QStringLiteral("UNIQUEIDENTIFIER");
    default: return QStringLiteral("TEXT");
    }
}

// Builds the CREATE TABLE text from the dataset's own description. With no index fields, an
// AutoInc "Id" and a 40-character "Nome" give ("Id" INTEGER PRIMARY KEY, "Nome" VARCHAR(40)).
QString createTableSql(const TDataSet *dataSet, const QString &table)
{
    struct Column { QString name; TFieldType type; int size; };
    QList<Column> columns;
    // Field definitions win when there are any. Otherwise the field objects are used, restricted
    // to fkData, since the other kinds have no column of their own to store.
    if (!dataSet->FieldDefs.isEmpty()) {
        for (const TFieldDef &d : dataSet->FieldDefs) columns << Column{d.name, d.type, d.size};
    } else {
        for (const TField *f : dataSet->Fields())
            if (f->FieldKind() == fkData) columns << Column{f->FieldName(), f->DataType(), f->Size()};
    }
    const QString keys = dataSet->IndexFieldNames().trimmed();
    QStringList parts;
    for (const Column &c : columns) {
        QString part = quoted(c.name) + u' ' + columnType(c.type, c.size);
        // SQLite numbers a lone INTEGER PRIMARY KEY itself
        if (c.type == TFieldType::AutoInc && keys.isEmpty()) part += QStringLiteral(" PRIMARY KEY");
        parts << part;
    }
    // Index field names such as "A;B" become one named table constraint. The AutoInc branch above
    // tests for empty keys because a table accepts a single PRIMARY KEY, on a column or as a
    // constraint, not both.
    if (!keys.isEmpty()) {
        QStringList keyNames;
        for (const QString &k : keys.split(u';', Qt::SkipEmptyParts)) keyNames << quoted(k.trimmed());
        parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(quoted(QStringLiteral("PK_") + table), keyNames.join(u", "));
    }
    // Both values go into one arg call, which substitutes them in a single pass; with chained
    // calls, a "%2" inside a table name would be taken for a placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), parts.join(QStringLiteral(", ")));
}

// ---------------------------------------------------------------------------------------------
// SQL text

const QStringList &clauses()
{
    // The order of this list is a rule, not a convenience: ExtractSQLClause ends a clause at
    // keywords listed after it and ignores those listed before it. Moving or inserting an entry
    // changes what it returns. Entries are upper case with single blanks, the form in which the
    // clause is looked up.
    static const QStringList list = {
        QStringLiteral("SELECT"),   QStringLiteral("FROM"),     QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"),
        QStringLiteral("RIGHT JOIN"), QStringLiteral("WHERE"),  QStringLiteral("ORDER BY"),   QStringLiteral("OUTER JOIN"),
        QStringLiteral("GROUP BY"), QStringLiteral("UNION"),
    };
    return list;
}

// A half-open span of the statement text: start is the first character, end is one past the last.
// The positions hold just for the string that was scanned.
struct Word {
    qsizetype start, end;
};

// Returns the position after the closing quote, which may be ' or ". In 'O''Brien' the first call
// stops after 'O' and the scanner, finding another quote there, calls again for 'Brien'. Text left
// open runs to the end of the string.
qsizetype quotedEnd(const QString &s, qsizetype open)
{
    const qsizetype close = s.indexOf(s[open], open + 1);   // a doubled quote reopens at once
    return close < 0 ? s.size() : close + 1;
}

// The words of a statement that may be keywords: outside quoted text and sub-SELECTs.
QList<Word> keywordCandidates(const QString &s)
{
    QList<Word> words;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            i = quotedEnd(s, i);
        } else if (c == u'(') {
            // A parenthesis is skipped whole when its first word is SELECT; the name-character
            // test keeps a name like SELECTED from counting. Other parentheses are merely stepped
            // into, so the joins in "FROM (A INNER JOIN B ...)" are still seen.
            qsizetype j = i + 1;
            while (j < n && s[j].isSpace()) ++j;
            const bool subSelect = QStringView(s).mid(j, 6).compare(u"SELECT", Qt::CaseInsensitive) == 0
                                   && (j + 6 >= n || !isNameChar(s[j + 6]));
            if (!subSelect) {
                ++i;
                continue;
            }
            // Walks to the matching parenthesis by depth, jumping over quoted text so that a ")"
            // inside a string does not close the sub-SELECT. If it is left open, i reaches the end
            // and the outer loop stops.
            int depth = 0;
            while (i < n) {
                if (s[i] == u'\'' || s[i] == u'"') {
                    i = quotedEnd(s, i);
                    continue;
                }
                if (s[i] == u'(') ++depth;
                else if (s[i] == u')' && --depth == 0) break;
                ++i;
            }
            ++i;
        } else if (isNameChar(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(s[j])) ++j;
            words << Word{i, j};
            i = j;
        } else {
            ++i;
        }
    }
    return words;
}

// The first occurrence of a keyword at or after `from`: its words in sequence, separated by
// blanks only. "LEFT JOIN" and "RIGHT JOIN" take an OUTER between their words.
bool findKeyword(const QString &s, const QList<Word> &words, const QString &keyword, qsizetype from, Word &found)
{
    // Words are compared without case, and blanks in the keyword are normalised first, so "order
    // by" is looked up as "ORDER", "BY".
    const QStringList parts = keyword.simplified().split(u' ');
    auto is = [&](const Word &w, const QString &text) {
        return QStringView(s).mid(w.start, w.end - w.start).compare(text, Qt::CaseInsensitive) == 0;
    };
    auto blanksBetween = [&](const Word &a, const Word &b) {
        return QStringView(s).mid(a.end, b.start - a.end).trimmed().isEmpty();
    };
    const bool outerAllowed = parts.size() == 2 && (parts[0].compare(u"LEFT", Qt::CaseInsensitive) == 0
                                                    || parts[0].compare(u"RIGHT", Qt::CaseInsensitive) == 0);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // `from` is compared with the start of the first word. A caller looking for what follows a
        // keyword passes that keyword's end.
        if (words[i].start < from || !is(words[i], parts[0])) continue;
        qsizetype k = i;
        bool match = true;
        for (qsizetype p = 1; p < parts.size() && match; ++p) {
            // k moves over an optional OUTER before the second word is tested, so "LEFT OUTER
            // JOIN" matches "LEFT JOIN" and the found span covers the three words. blanksBetween
            // rejects words parted by a comma, a parenthesis or a quoted text.
            if (outerAllowed && k + 1 < words.size() && is(words[k + 1], QStringLiteral("OUTER")) && blanksBetween(words[k], words[k + 1]))
                ++k;
            match = k + 1 < words.size() && is(words[k + 1], parts[p]) && blanksBetween(words[k], words[k + 1]);
            ++k;
        }
        if (match) {
            found = Word{words[i].start, words[k].end};
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Identity ranges

struct Range {
    // Both bounds are inclusive. After readRange they satisfy 1 <= low <= high <= the maximum of
    // the column type.
    qint64 low = 0, high = 0;
};

// Reads one "low..high" item of the parameters text: "1000..1999" gives low 1000 and high 1999,
// with blanks around the numbers allowed. `maximum` is the largest value the column type can hold.
Range readRange(const QString &parameters, const QString &name, qint64 maximum)
{
    const QString text = Funcoes::StrParamValue(parameters, name).trimmed();
    const qsizetype dots = text.indexOf(QStringLiteral(".."));
    // The lines after this one rely on SubErro raising: with dots at -1 the cuts below would be
    // meaningless.
    if (dots < 0) SubErro();
    bool lowOk = false, highOk = false;
    const Range r{text.left(dots).trimmed().toLongLong(&lowOk), text.mid(dots + 2).trimmed().toLongLong(&highOk)};
    // Refuses text that is not a number, zero or negative bounds, a high beyond the type and an
    // inverted range. Equal bounds pass, a range of one key.
    if (!lowOk || !highOk || r.low <= 0 || r.high <= 0 || r.high > maximum || r.low > r.high) SubErro();
    return r;
}

// The number of a range trigger's "-- Intervalo: N.." line; 0 when there is none.
qint64 triggerNumber(const QString &text)
{
    static const QString mark = QStringLiteral("-- Intervalo: ");
    // The first marked line decides. "-- Intervalo: 5000..9999" gives 5000; without ".." the whole
    // rest of the line is read, and text that is not a number gives 0, which cannot raise the seed
    // in restoreIdentity.
    for (const QString &line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.startsWith(mark)) continue;
        const QString rest = t.mid(mark.size());
        const qsizetype dots = rest.indexOf(QStringLiteral(".."));
        return (dots < 0 ? rest : rest.left(dots)).trimmed().toLongLong();
    }
    return 0;
}

// One table whose key the engine numbers. `type` is "integer" for SQLite and the catalogue's type
// name for PostgreSQL; RestoreIdentity picks the range by it.
struct Identity {
    QString table, column, type, sequence;   // sequence: PostgreSQL
    bool autoIncrement = false;              // SQLite
};

QList<Identity> identities(TConnection &c)
{
    QList<Identity> list;
    if (isPostgres(c)) {
        // pg_get_serial_sequence parses its first argument as an identifier but takes the column
        // literally, hence quote_ident on the schema and table and not on the column. It returns
        // NULL for a column without a sequence, which drops that table. The name it returns is
        // already quoted as needed, so it can stand in a FROM clause.
        const TSqlRows rows = c.Select(QStringLiteral(
            "SELECT c.relname, a.attname, format_type(a.atttypid, NULL), s.seq"
            " FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid"
            " JOIN pg_namespace n ON n.oid = c.relnamespace"
            " JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = i.indkey[0]"
            " CROSS JOIN LATERAL (SELECT pg_get_serial_sequence(quote_ident(n.nspname) || '.' || quote_ident(c.relname),"
            " a.attname) AS seq) s"
            " WHERE i.indisprimary AND n.nspname = current_schema() AND s.seq IS NOT NULL ORDER BY c.relname"));
        for (const auto &r : rows.rows)
            list << Identity{r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString()};
    } else {
        // SQLite's identity is a lone INTEGER PRIMARY KEY (the row id).
        const TSqlRows rows = c.Select(QStringLiteral(
            "SELECT m.name, p.name, m.sql FROM sqlite_master m JOIN pragma_table_info(m.name) p"
            " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND p.pk = 1"
            " AND UPPER(p.type) = 'INTEGER' AND (SELECT COUNT(*) FROM pragma_table_info(m.name) WHERE pk > 0) = 1"
            " ORDER BY m.name"));
        for (const auto &r : rows.rows)
            list << Identity{r[0].toString(), r[1].toString(), QStringLiteral("integer"), QString(),
                             r[2].toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive)};
    }
    return list;
}

// The text of the table's first range trigger by name, or empty. SQLite stores the whole trigger
// statement; in PostgreSQL the body belongs to the trigger's function, so prosrc is read.
// Underscores are escaped because LIKE takes a bare one for any character; PostgreSQL has the
// backslash as its default escape, SQLite needs it named.
QString rangeTriggerText(TConnection &c, const QString &table)
{
    const TSqlRows rows = isPostgres(c)
        ? c.Select(QStringLiteral("SELECT p.prosrc FROM pg_trigger t JOIN pg_proc p ON p.oid = t.tgfoid"
                                  " JOIN pg_class c ON c.oid = t.tgrelid WHERE c.relname = :T AND pg_table_is_visible(c.oid)"
                                  " AND t.tgname ILIKE 'tr\\_r\\_%\\_intervalo' ORDER BY t.tgname"), {table})
        : c.Select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = :T COLLATE NOCASE"
                                  " AND name LIKE 'TR\\_R\\_%\\_Intervalo' ESCAPE '\\' ORDER BY name"), {table});
    return rows.rows.isEmpty() ? QString() : rows.rows.first()[0].toString();
}

// One fallback for two cases: no row at all, and a row holding NULL, which is what MAX gives over
// an empty table.
qint64 firstValue(const TSqlRows &rows, qint64 nullValue)
{
    if (rows.rows.isEmpty() || Funcoes::VarIsNull(rows.rows.first()[0])) return nullValue;
    return rows.rows.first()[0].toLongLong();
}

// Makes the next generated key of one table fall within its range, or raises when that cannot be
// done. A numbering that already gives a key from the seed to the high bound is left as it is, so
// running it again changes nothing.
void restoreIdentity(TConnection &c, const Identity &id, const Range &range)
{
    // The seed is the lowest acceptable next key: the largest of the low bound, the trigger's
    // number and the highest key up to the high bound plus 1. With range 1000..1999, no trigger
    // and keys 5, 1200 and 3000, MAX gives 1200 and the seed is 1201.
    qint64 seed = std::max(range.low, triggerNumber(rangeTriggerText(c, id.table)));
    // past the highest key already in the range (a key at the high bound counts too)
    const QString maxSql = QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 <= :H").arg(id.column, id.table);
    seed = std::max(seed, firstValue(c.Select(maxSql, {range.high}), 0) + 1);

    auto cannotMove = [&] {
        Funcoes::MyExcept_Sorry(kCannotMoveIdentity.arg(CanonicalName(id.table)).arg(range.low).arg(range.high));
    };
    // The range is used up: with key 1999 present in 1000..1999 the seed is 2000. This comes
    // before either engine's branch, so nothing has been written when it raises.
    if (seed > range.high) cannotMove();

    if (isPostgres(c)) {
        // What the next nextval will give: a sequence that has not been called yet hands out
        // last_value itself, otherwise last_value plus the increment. The sequence name serves
        // twice, as the relation to read and as the regclass to look up.
        const qint64 next = firstValue(c.Select(QStringLiteral(
            "SELECT CASE WHEN q.is_called THEN q.last_value + s.seqincrement ELSE q.last_value END"
            " FROM %1 q, pg_sequence s WHERE s.seqrelid = CAST(:S AS regclass)").arg(id.sequence), {id.sequence}), 0);
        // With seed 1201 and high 1999, a next value of 1500 stays, though it leaves a gap, while
        // 300 or 3000 is reset. The false argument makes the following nextval return the seed
        // itself rather than the one after it.
        if (next < seed || next > range.high)
            c.Select(QStringLiteral("SELECT setval(CAST(:S AS regclass), :V, false)"), {id.sequence, seed});
        return;
    }
    // SQLite gives a new row the highest row id (or, with AUTOINCREMENT, the highest ever
    // given) plus 1; only the AUTOINCREMENT counter can be set, and only above every row.
    const qint64 highest = firstValue(c.Select(QStringLiteral("SELECT MAX(%1) FROM %2").arg(id.column, id.table)), 0);
    qint64 given = 0;
    // A table that has had no insert yet has no row in sqlite_sequence, and given stays 0.
    if (id.autoIncrement)
        given = firstValue(c.Select(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :T"), {id.table}), 0);
    const qint64 next = std::max(highest, given) + 1;
    if (next >= seed && next <= range.high) return;
    // Rows of another database above the range (an import): the range guard moves each row
    // the engine numbers past them to the range's next key.
    if (highest > range.high && !rangeTriggerText(c, id.table).isEmpty()) return;
    // By now the next key is outside the range. Without AUTOINCREMENT there is no counter to move,
    // and a counter set below the highest row would have no effect, because SQLite numbers after
    // the larger of the two.
    if (!id.autoIncrement || highest >= seed) cannotMove();
    // The counter holds the last key given, hence seed - 1: with a highest row of 5 and seed 1000
    // it becomes 999 and the next row gets 1000. sqlite_sequence has no unique key on name, so the
    // row is updated first and inserted just when no row was there to update.
    if (c.Execute(QStringLiteral("UPDATE sqlite_sequence SET seq = :V WHERE name = :T"), {seed - 1, id.table}) == 0)
        c.Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (:T, :V)"), {id.table, seed - 1});
}

} // namespace

// =============================================================================================
// Scratch tables

void TemporaryTable(TTable *dataSet, bool create)
{
    // With create true, a successful call leaves the temporary connection connected, and the call
    // with create false undoes it after closing the dataset. Callers must pair the two.
    TConnection *temporary = TemporaryConnection();
    if (!create) {
        DropTempTable(dataSet);
        DisConnectDataBase(temporary);
        return;
    }
    ConnectDataBase(temporary);
    try {
        CreateTempTable(dataSet);
    } catch (...) {
        // The caller gets the error and no open table to give back, so the connection made above
        // is undone here before the error goes on.
        DisConnectDataBase(temporary);
        throw;
    }
}

// Points the dataset at the temporary database and gives it an empty table there. The dataset is
// left closed, for the caller to open. It uses the temporary connection without connecting it;
// TemporaryTable does that first.
void CreateTempTable(TTable *dataSet)
{
    TConnection *temporary = TemporaryConnection();
    dataSet->Close();
    dataSet->Connection = temporary;
    dataSet->ConnectionString.clear();

    QStringList tables;
    for (const auto &row : temporary->Select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")).rows)
        tables << row[0].toString();
    // SQLite table names ignore case, so "Temp_A" and "temp_a" are the same table here too.
    auto listed = [&](const QString &name) { return tables.contains(name, Qt::CaseInsensitive); };

    QString name = dataSet->TableName().trimmed();
    bool create = true;
    // An unnamed dataset gets "temp_" plus nine random characters, drawn again while the name is
    // taken. A named one whose table is already there has the rows deleted instead, and the table
    // keeps the columns it was created with.
    if (name.isEmpty()) {
        do name = QStringLiteral("temp_") + DecriptNumber();
        while (listed(name));
    } else {
        create = !listed(name);
    }
    // A failure carries the statement (EDatabaseError::sql) to whoever shows it.
    temporary->Execute(create ? createTableSql(dataSet, name) : QStringLiteral("DELETE FROM ") + quoted(name));
    // Set after the statement has succeeded, so a failure does not leave the dataset with a
    // generated name that has no table.
    dataSet->SetTableName(name);
}

// Cancels a pending edit and closes the dataset; no DROP is run. The table stays in the temporary
// database until a CreateTempTable under the same name empties it.
void DropTempTable(TTable *dataSet)
{
    if (dataSet->isEditing()) dataSet->Cancel();
    dataSet->Close();
}

// Nine random characters out of 36, about 10^14 combinations. Nothing here makes the result
// unique; the loop in CreateTempTable checks it against the existing tables.
QString DecriptNumber()
{
    static const QString pool = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString s;
    for (int i = 0; i < 9; ++i) s += pool[QRandomGenerator::global()->bounded(int(pool.size()))];
    return s;
}

// =============================================================================================
// Structure

bool TableExists(const QString &table)
{
    // Ordinary and partitioned tables count, views do not. In PostgreSQL the table must also be
    // visible through the search path, so a namesake in another schema is not found.
    TConnection &c = defaultConnection();
    const TSqlRows r = isPostgres(c)
        ? c.Select(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relkind IN ('r', 'p') AND pg_table_is_visible(oid)"
                                  " AND lower(relname) = lower(:N)"), {table})
        : c.Select(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :N COLLATE NOCASE"), {table});
    return firstValue(r, 0) > 0;
}

// True when the table, or a view, has every one of the names separated by ";". An empty list is
// true for any relation with columns. An error, such as a lost connection, answers false like a
// missing column does.
bool FieldExists(const QString &table, const QString &fields)
{
    QStringList columns;
    try {
        // the catalogue, not a trial SELECT: a failed statement would abort a PostgreSQL
        // transaction of the caller
        TConnection &c = defaultConnection();
        // Dropped columns stay in pg_attribute and system columns have numbers below 1, so both
        // are filtered out. In SQLite hidden = 1 marks the hidden columns of virtual tables;
        // generated columns carry other values and count as existing.
        const TSqlRows r = isPostgres(c)
            ? c.Select(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid"
                                      " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND pg_table_is_visible(c.oid)"
                                      " AND lower(c.relname) = lower(:T) AND a.attnum > 0 AND NOT a.attisdropped"), {table})
            : c.Select(QStringLiteral("SELECT name FROM pragma_table_xinfo(:T) WHERE hidden <> 1"), {table});
        columns = names(r);
    } catch (const std::exception &) {
        return false;
    }
    if (columns.isEmpty()) return false;
    for (const QString &f : fields.split(u';', Qt::SkipEmptyParts))
        if (!columns.contains(f.trimmed(), Qt::CaseInsensitive)) return false;
    return true;
}

bool ProcedureExists(const QString &name, bool function)
{
    TConnection &c = defaultConnection();
    // SQLite has no stored procedures, so that question is false without a query. Its function
    // list holds the built-in functions as well as those registered on the connection.
    if (!isPostgres(c)) {
        if (!function) return false;
        return firstValue(c.Select(QStringLiteral("SELECT COUNT(*) FROM pragma_function_list WHERE name = :N COLLATE NOCASE"),
                                   {name}), 0) > 0;
    }
    return firstValue(c.Select(QStringLiteral("SELECT COUNT(*) FROM pg_proc WHERE prokind = :K AND pg_function_is_visible(oid)"
                                              " AND lower(proname) = lower(:N)"),
                               {function ? QStringLiteral("f") : QStringLiteral("p"), name}), 0) > 0;
}

// The key columns joined by ";", in the order of the key and not of the table: PRIMARY KEY (B, A)
// gives "B;A". ORDINALITY keeps each column's place in PostgreSQL, and SQLite's pk is that place
// counted from 1. Without a primary key the result is empty.
QString GetPrimaryKeys(const QString &table)
{
    TConnection &c = defaultConnection();
    const TSqlRows r = isPostgres(c)
        ? c.Select(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid"
                                  " CROSS JOIN LATERAL unnest(CAST(i.indkey AS int2[])) WITH ORDINALITY k(attnum, ord)"
                                  " JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum"
                                  " WHERE i.indisprimary AND pg_table_is_visible(c.oid) AND lower(c.relname) = lower(:T)"
                                  " ORDER BY k.ord"), {table})
        : c.Select(QStringLiteral("SELECT name FROM pragma_table_info(:T) WHERE pk > 0 ORDER BY pk"), {table});
    return names(r).join(u';');
}

// Column names in table order, joined by ";". Generated columns are left out, unlike in
// FieldExists, so the list holds the columns a statement may write to.
QString GetFieldNames(const QString &table)
{
    TConnection &c = defaultConnection();
    const TSqlRows r = isPostgres(c)
        ? c.Select(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid"
                                  " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND pg_table_is_visible(c.oid)"
                                  " AND lower(c.relname) = lower(:T) AND a.attnum > 0 AND NOT a.attisdropped"
                                  " AND a.attgenerated = '' ORDER BY a.attnum"), {table})
        : c.Select(QStringLiteral("SELECT name FROM pragma_table_xinfo(:T) WHERE hidden = 0 ORDER BY cid"), {table});
    return names(r).join(u';');
}

// Appends to list, without clearing it, one "table;column" entry for each column that refers to
// `table`; a foreign key of two columns gives two entries. Lower-cased names under the "C"
// collation sort by byte, as SQLite does by default, so both engines give the same order.
void GetRelationships(const QString &table, QStringList &list)
{
    TConnection &c = defaultConnection();
    const TSqlRows r = isPostgres(c)
        ? c.Select(QStringLiteral("SELECT c.relname, a.attname FROM pg_constraint f"
                                  " JOIN pg_class p ON p.oid = f.confrelid JOIN pg_class c ON c.oid = f.conrelid"
                                  " CROSS JOIN LATERAL unnest(f.conkey) k(attnum)"
                                  " JOIN pg_attribute a ON a.attrelid = f.conrelid AND a.attnum = k.attnum"
                                  " WHERE f.contype = 'f' AND pg_table_is_visible(p.oid) AND lower(p.relname) = lower(:T)"
                                  " ORDER BY lower(c.relname) COLLATE \"C\", a.attnum"), {table})
        : c.Select(QStringLiteral("SELECT m.name, f.\"from\" FROM sqlite_master m"
                                  " JOIN pragma_foreign_key_list(m.name) f JOIN pragma_table_info(m.name) t ON t.name = f.\"from\""
                                  " WHERE m.type = 'table' AND f.\"table\" = :T COLLATE NOCASE"
                                  " ORDER BY lower(m.name), t.cid"), {table});
    for (const auto &row : r.rows)
        list << CanonicalName(row[0].toString()) + u';' + CanonicalName(row[1].toString());
}

TInfoTable GetTableInfo(const QString &table) { return TInfoTable{table, GetPrimaryKeys(table)}; }

// Partial and expression indexes are left out, since a plain list of columns would not describe
// them. SQLite keeps no separate index for a lone INTEGER PRIMARY KEY, so the UNION adds a
// primary, unique entry named "PK_" plus the table when no index has origin 'pk'. The fifth SQLite
// column serves the sort alone.
QList<TIndexDef> GetIndexDefs(TConnection &c, const QString &table)
{
    // rows of (index, primary, unique, column), by index name and column position
    const TSqlRows r = c.Catalogue(QStringLiteral("índices:") + table, [&] {
        return isPostgres(c)
            ? c.Select(QStringLiteral("SELECT ci.relname, i.indisprimary, i.indisunique, a.attname FROM pg_index i"
                                      " JOIN pg_class c ON c.oid = i.indrelid JOIN pg_class ci ON ci.oid = i.indexrelid"
                                      " CROSS JOIN LATERAL unnest(CAST(i.indkey AS int2[])) WITH ORDINALITY k(attnum, ord)"
                                      " JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum"
                                      " WHERE pg_table_is_visible(c.oid) AND lower(c.relname) = lower(:T)"
                                      " AND i.indpred IS NULL AND i.indexprs IS NULL"
                                      " ORDER BY lower(ci.relname) COLLATE \"C\", k.ord"), {table})
            : c.Select(QStringLiteral("SELECT l.name, l.origin = 'pk', l.\"unique\", i.name, i.seqno FROM pragma_index_list(:T) l"
                                      " JOIN pragma_index_info(l.name) i WHERE l.partial = 0"
                                      " AND NOT EXISTS (SELECT 1 FROM pragma_index_info(l.name) x WHERE x.name IS NULL)"
                                      " UNION ALL SELECT 'PK_' || :T, 1, 1, t.name, t.pk FROM pragma_table_info(:T) t"
                                      " WHERE t.pk > 0 AND NOT EXISTS (SELECT 1 FROM pragma_index_list(:T) WHERE origin = 'pk')"
                                      " ORDER BY 1, 5"), {table});
    });
    QList<TIndexDef> defs;
    // Consecutive rows with the same index name are folded into one definition, which is why the
    // queries must sort by name first. Two rows for PK_X with columns A and B give one entry with
    // Fields "A;B".
    for (const auto &row : r.rows) {
        const QString name = row[0].toString();
        if (defs.isEmpty() || defs.last().Name != name) defs << TIndexDef{name, {}, row[1].toBool(), row[2].toBool()};
        defs.last().Fields += (defs.last().Fields.isEmpty() ? QString() : QStringLiteral(";")) + CanonicalName(row[3].toString());
    }
    return defs;
}

QList<TIndexDef> GetIndexDefs(const QString &table) { return GetIndexDefs(defaultConnection(), table); }

// =============================================================================================
// SQL text

QString ExtractSQLClause(const QString &sql, const QString &clause)
{
    QString text = sql;
    // Done before the scan, because the word positions must refer to the very string that is cut
    // below.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    const QList<Word> words = keywordCandidates(text);
    Word at{};
    if (!findKeyword(text, words, clause, 0, at)) return {};
    const qsizetype index = clauses().indexOf(clause.simplified().toUpper());
    if (index < 0) Funcoes::MyException(kUnknownClause.arg(clause));
    // Cut at whichever later keyword comes first in the text.
    qsizetype end = text.size();
    // Each later-listed keyword is tried and the smallest start kept, since the list order need
    // not be the text order. The search starts at at.end, so an earlier occurrence cannot cut the
    // clause.
    for (qsizetype k = index + 1; k < clauses().size(); ++k) {
        Word next{};
        if (findKeyword(text, words, clauses()[k], at.end, next)) end = std::min(end, next.start);
    }
    return text.mid(at.end, end - at.end).trimmed();
}

// Opening parentheses are removed for nested joins: "FROM (A INNER JOIN B ..." is cut at INNER
// JOIN to "(A" and returned as "A". An alias stays: "FROM Clientes C" gives "Clientes C".
QString ExtractSQLTableName(const QString &sql)
{
    return ExtractSQLClause(sql, QStringLiteral("FROM")).remove(u'(');
}

// A table answers with its own name and a query with the one parsed from its SQL; another kind of
// dataset, or null, gives an empty string.
QString GetTableName(TDataSet *dataSet)
{
    if (auto *table = qobject_cast<TTable *>(dataSet)) return table->TableName();
    if (auto *query = qobject_cast<TQuery *>(dataSet)) return ExtractSQLTableName(query->SQL());
    return {};
}

// =============================================================================================
// Identity ranges

void SubErro() { Funcoes::MyExcept_Sorry(QStringLiteral("dados de intervalo de numeração não encontrados.")); }

// Brings the generated keys of the default connection's tables into the ranges stored for this
// unit and publication. It does nothing when active is false.
void RestoreIdentity(bool active, int unit, int publication)
{
    if (!active) return;
    const QString parameters = Funcoes::VarAsString(LookupQuery(QStringLiteral("Replicações"), QStringLiteral("Unidade;Publicação"),
                                                                QVariantList{unit, publication}, QStringLiteral("Parâmetros")));
    if (parameters.trimmed().isEmpty()) SubErro();
    // Both ranges are read before any table is touched, so a missing or malformed one stops the
    // work with nothing changed, even if no table uses that type. The limits are the largest
    // 16-bit and 32-bit signed integers.
    const Range smallRange = readRange(parameters, QStringLiteral("SmallInt"), 32767);
    const Range intRange = readRange(parameters, QStringLiteral("Int"), 2147483647);

    TConnection &c = defaultConnection();
    for (const Identity &id : identities(c)) {
        const QString type = id.type.toLower();
        // Ranges exist for these two types alone; a PostgreSQL bigint key, for one, raises here.
        // SQLite identities are reported as "integer" and so take the Int range.
        if (type != u"integer" && type != u"smallint") SubErro();
        restoreIdentity(c, id, type == u"smallint" ? smallRange : intRange);
    }
}

} // namespace DataBase
