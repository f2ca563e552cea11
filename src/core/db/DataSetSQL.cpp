/*
 * Runs the SQL behind queries, tables and commands: picks the connection, keeps the parameters,
 * opens a result whole or in parts and writes changed rows back. InternalOpen asks for one row
 * more than WholeFetch() to learn whether a result is large, and InternalCount and InternalFetch
 * then read it through statements built by partSql. readTable takes the main table's columns and
 * key from the engine's catalogue, and InternalPost and InternalDelete rely on the table_,
 * written_ and key_ it leaves. Statement texts are examined through topWords, not a full SQL
 * parser.
 */
#include "core/db/DataSetSQL.h"

#include "core/db/DataSetFilter.h"

#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"

using namespace Funcoes;

namespace {

const QString kUnknownConnection = QStringLiteral("A conexão '%1' não é reconhecida pelo sistema.");
const QString kNoConnection = QStringLiteral("Desculpe, não há conexão com o banco de dados.");
const QString kParamNotFound = QStringLiteral("Parâmetro '%1' não encontrado.");
const QString kRowChanged = QStringLiteral("Desculpe, o registro foi modificado ou excluído por outra conexão.");
const QString kNoTable = QStringLiteral("Desculpe, esta consulta não pode ser alterada.");
const QString kNotWritten = QStringLiteral("Desculpe, o registro não foi gravado.");

// Letters of all scripts count, so accented names stay whole. A dot ends a word, so T.X gives the
// two words T and X.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// PostgreSQL folds unquoted names to lower case, ASCII letters only.
QString foldedName(const QString &name)
{
    // For example CAFÉ becomes cafÉ: the accented letter is outside ASCII and stays as written.
    QString s = name;
    for (QChar &c : s)
        if (c.unicode() < 128) c = c.toLower();
    return s;
}

// The words of a statement outside parentheses, quotes and comments, with where they start.
struct TopWord {
    // Kept in upper case, so callers compare it with upper-case words and no case option.
    QString word;
    int at;
};

// One pass that jumps over quoted texts and comments and counts parentheses, so clauses of a
// subquery are not taken for the statement's own. "SELECT (SELECT 1 FROM a) FROM b" gives SELECT
// at 0, FROM at 25 and B at 30. With commas given, the positions of the commas outside parentheses
// are added to it.
QList<TopWord> topWords(const QString &s, QList<int> *commas = nullptr)
{
    QList<TopWord> words;
    const int n = int(s.size());
    int depth = 0;
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote needs no special case: 'a''b' is passed as two quoted texts side by
            // side. An unclosed quote or block comment takes the rest of the statement.
            const int close = int(s.indexOf(c, i + 1));
            i = close < 0 ? n : close + 1;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const int end = int(s.indexOf(u'\n', i));
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = int(s.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == u'(' || c == u')') {
            depth += c == u'(' ? 1 : -1;
            ++i;
        } else if (isNameChar(c)) {
            int j = i;
            while (j < n && isNameChar(s[j])) ++j;
            if (depth == 0) words << TopWord{s.mid(i, j - i).toUpper(), i};
            i = j;
        } else {
            if (c == u',' && depth == 0 && commas) *commas << i;
            ++i;
        }
    }
    return words;
}

// Where the first of the statement's own `word` starts (-1: none).
int topWordAt(const QList<TopWord> &words, QStringView word)
{
    for (const TopWord &w : words)
        if (w.word == word) return w.at;
    return -1;
}

// The table named after the statement's own FROM ("" when none); `throughParentheses`: also
// the first table of a join written in parentheses, never a subquery.
QString tableAfterFrom(const QString &sql, bool throughParentheses)
{
    const int from = topWordAt(topWords(sql), u"FROM");
    if (from < 0) return {};
    const int n = int(sql.size());
    // Starts after the four letters of FROM. The name may hold dots, so a schema prefix stays part
    // of it. A quoted name or, without throughParentheses, an opening parenthesis stops the scan
    // at once and gives "".
    int at = from + 4;
    while (at < n && (sql[at].isSpace() || (throughParentheses && sql[at] == u'('))) ++at;
    int end = at;
    while (end < n && (isNameChar(sql[end]) || sql[end] == u'.')) ++end;
    const QString table = sql.mid(at, end - at);
    // With the parentheses passed over, a subquery shows its first word where a table name would
    // be, and that word is not a table.
    for (const char *word : {"SELECT", "WITH", "VALUES"})
        if (table.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return {};
    return table;
}

// Where the statement's own ORDER BY starts (-1: none).
int orderByAt(const QList<TopWord> &words)
{
    // Searches from the end, so the last ORDER BY outside parentheses counts. With fewer than two
    // words the loop does not run.
    for (int i = int(words.size()) - 2; i >= 0; --i)
        if (words[i].word == u"ORDER" && words[i + 1].word == u"BY") return words[i].at;
    return -1;
}

// A plain SELECT whose result can be read in parts, wrapped in a statement of ours: none of
// the clauses that would change what the wrapping means.
bool wrappable(const QList<TopWord> &words)
{
    if (words.isEmpty() || words.first().word != u"SELECT") return false;
    // The test is on words alone, so a column named Limit also makes this false. The cost is only
    // that the query is read whole.
    for (const TopWord &w : words)
        for (const char *word : {"LIMIT", "OFFSET", "UNION", "INTERSECT", "EXCEPT", "FETCH", "FOR", "INTO"})
            if (w.word == QLatin1String(word)) return false;
    return true;
}

// More SQL is put after or around the statement, so its closing semicolons must go: "SELECT 1 ; ;"
// becomes "SELECT 1".
QString withoutEnd(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(u';')) sql = sql.chopped(1).trimmed();
    return sql;
}

// Here an empty text and Null differ, unlike in filters, so replacing one with the other counts as
// a change to be written.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// The tag decides before the assigned object: "default" or "segurança", in upper or lower case,
// gives the default connection even when another is assigned, and an unknown tag raises. Only a
// blank tag keeps the assigned connection, or the default one when none is assigned. The result is
// never null.
TConnection *ResolveConnection(TConnection *assigned, const QString &connectionTag)
{
    const QString tag = connectionTag.trimmed();
    TConnection *c = assigned;
    if (tag.compare(u"default", Qt::CaseInsensitive) == 0 || tag.compare(u"segurança", Qt::CaseInsensitive) == 0)
        c = TConnection::Default();
    else if (!tag.isEmpty())
        throw Exception(kUnknownConnection.arg(connectionTag));
    else if (!c)
        c = TConnection::Default();
    if (!c) throw EDatabaseError(kNoConnection, EDatabaseError::ConnectionFailure);
    return c;
}

// ---------------------------------------------------------------------------------------------

TParameter &TParameters::Items(int index) { return items_[index]; }
const TParameter &TParameters::Items(int index) const { return items_[index]; }

// The pointer leads into items_, so it must not be kept across ParseSQL, which replaces the list.
// The first of two equal names wins.
TParameter *TParameters::FindParam(const QString &name)
{
    for (TParameter &p : items_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

TParameter &TParameters::ParamByName(const QString &name)
{
    if (TParameter *p = FindParam(name)) return *p;
    throw EDatabaseError(kParamNotFound.arg(name));
}

void TParameters::SetAllNull()
{
    for (TParameter &p : items_) p.Value = VarNull();
}

// The values come in the order ParseSQL listed the names, and the statements receive them as a
// plain list.
QVariantList TParameters::Values() const
{
    QVariantList values;
    for (const TParameter &p : items_) values << p.Value;
    return values;
}

// Keeps the values of names that stay: going from :A and :B to :B and :C keeps B's value and
// leaves C unassigned. The new list is built apart because FindParam still searches the old one
// meanwhile.
void TParameters::ParseSQL(const QString &sql)
{
    QList<TParameter> items;
    for (const QString &name : TConnection::ParameterNames(sql)) {
        const TParameter *old = FindParam(name);
        items << TParameter{name, old ? old->Value : QVariant()};
    }
    items_ = items;
}

// ---------------------------------------------------------------------------------------------

void TQuery::SetSQL(const QString &sql)
{
    // Closing comes first, because the table and key held while open describe the old statement.
    Close();
    sql_ = sql;
    params_.ParseSQL(sql);
}

// A parenthesised join or a subquery after FROM gives "", and InternalCanModify then makes the
// query read only.
QString TQuery::MainTable() const
{
    return tableAfterFrom(sql_, false);
}

bool TQuery::InternalCanModify() const
{
    return LockType != ltReadOnly && !MainTable().isEmpty();
}

void TQuery::InternalOpen(QList<TFieldDef> &defs, QList<QVector<QVariant>> &rows)
{
    TConnection *c = ActiveConnection();
    // A large result is not read whole: the first rows tell whether it is large. A grouped or
    // distinct result, or one read from a subquery, has no table key to read it in parts by,
    // and would be run twice, its first rows and then all: it is read whole at once.
    const QList<TopWord> words = topWords(sql_);
    bool partial = wrappable(words) && !tableAfterFrom(sql_, true).isEmpty();
    for (const TopWord &w : words)
        if (w.word == u"GROUP" || w.word == u"DISTINCT" || w.word == u"HAVING") partial = false;
    // With a WholeFetch() of 1000 the statement asks for 1001 rows: if 1001 arrive there are more,
    // and with 1000 or fewer the result is complete and nothing is run again.
    TSqlRows r = partial ? c->Select(withoutEnd(sql_) + QStringLiteral(" LIMIT %1").arg(WholeFetch() + 1), params_.Values())
                               : c->Select(sql_, params_.Values());
    // Kept so that posts, deletes and later parts go to the connection the rows came from, even if
    // another one is assigned meanwhile.
    openedOn_ = c;
    hasMore_ = partial && r.rows.size() > WholeFetch();
    readTable(*c, r.columns, defs, hasMore_);
    // For a large result rows is left untouched, and the rows read as a probe are dropped.
    // InternalFetch reads the parts.
    if (!hasMore_) rows = std::move(r.rows);
}

// Runs the whole statement again with the current parameter values. Only the rows are taken, so
// the field definitions made on opening stay.
void TQuery::InternalRefresh(QList<QVector<QVariant>> &rows)
{
    rows = ActiveConnection()->Select(sql_, params_.Values()).rows;
}

// Forgets all that InternalOpen and readTable found. Without openedOn_, a post, delete, count or
// fetch raises the error for a missing connection.
void TQuery::InternalClose()
{
    openedOn_ = nullptr;
    hasMore_ = false;
    pageKey_.clear();
    table_.clear();
    written_.clear();
    identity_ = -1;
    key_.clear();
}

// Column definitions, and which columns belong to the main table and make its key, from the
// engine's catalogue.
void TQuery::readTable(TConnection &c, const QList<TColumnInfo> &columns, QList<TFieldDef> &defs, bool wantKey)
{
    // All is cleared before the early returns below, which would otherwise leave the table and key
    // of an earlier statement in force.
    table_.clear();
    written_.clear();
    identity_ = -1;
    key_.clear();
    pageKey_.clear();
    defs.clear();
    for (const TColumnInfo &col : columns) {
        TFieldDef d;
        d.name = col.name;
        d.type = col.type;
        d.size = col.size;
        defs << d;
    }
    const bool modifiable = InternalCanModify();
    QString table = MainTable();
    // rows of a join are told apart by the key of its first table, read only
    if (table.isEmpty() && wantKey) table = tableAfterFrom(sql_, true);
    // A read-only result that fits whole needs neither column names nor a key, so the catalogue is
    // not asked.
    if (table.isEmpty() || (!modifiable && !wantKey)) return;
    table_ = table;

    // A required column is one the user must fill: it refuses Null, has no default and is not
    // numbered by the engine.
    struct TableColumn { QString name; bool key, identity, required; };
    QList<TableColumn> tableColumns;
    if (c.Provider() == prPostgreSQL) {
        // read once per connection and table: every open of an editable query asks
        const TSqlRows info = c.Catalogue(table_, [&] { return c.Select(QStringLiteral(
            "SELECT c.column_name, c.is_identity = 'YES' OR c.column_default LIKE 'nextval(%' AS ident, "
            "c.is_nullable = 'NO' AND c.column_default IS NULL AS req, "
            "EXISTS (SELECT 1 FROM information_schema.table_constraints t "
            "JOIN information_schema.key_column_usage k ON k.constraint_schema = t.constraint_schema "
            "AND k.constraint_name = t.constraint_name "
            "WHERE t.constraint_type = 'PRIMARY KEY' AND t.table_schema = c.table_schema "
            "AND t.table_name = c.table_name AND k.column_name = c.column_name) AS pk "
            "FROM information_schema.columns c WHERE c.table_schema = current_schema() AND c.table_name = :T "
            "ORDER BY c.ordinal_position"), {foldedName(table_)}); });
        // The row's columns are name, ident, req and pk, in another order than TableColumn's
        // members, hence the mixed indexes.
        for (const auto &row : info.rows)
            tableColumns << TableColumn{row[0].toString(), row[3].toBool(), row[1].toBool(), row[2].toBool() && !row[1].toBool()};
    } else {
        for (const QChar ch : table_)
            if (!isNameChar(ch)) {   // only a plain name reaches the pragma
                // An editable query keeps its table name, but written_ stays empty, so posts and
                // deletes are still refused.
                if (!modifiable) table_.clear();
                return;
            }
        const TSqlRows info = c.Catalogue(table_, [&] { return c.Select(QStringLiteral("PRAGMA table_info(%1)").arg(table_)); });
        const int name = info.indexOf(QStringLiteral("name")), type = info.indexOf(QStringLiteral("type"));
        const int pk = info.indexOf(QStringLiteral("pk")), notNull = info.indexOf(QStringLiteral("notnull"));
        const int dflt = info.indexOf(QStringLiteral("dflt_value"));
        int keyCount = 0;
        // In SQLite pk is the column's place in the key, counted from 1, and 0 outside it, so this
        // counts the key's columns. The count is needed before the next loop, as no column of a
        // composite key is the row id.
        for (const auto &row : info.rows) keyCount += row[pk].toInt() > 0;
        for (const auto &row : info.rows) {
            const bool key = row[pk].toInt() > 0;
            // a lone INTEGER PRIMARY KEY is the row id: the engine numbers it
            const bool identity = key && keyCount == 1 && row[type].toString().compare(u"INTEGER", Qt::CaseInsensitive) == 0;
            tableColumns << TableColumn{row[name].toString(), key, identity,
                                        row[notNull].toInt() != 0 && row[dflt].isNull() && !identity};
        }
    }

    QList<Column> keyFound;
    QList<Column> writable;
    bool keyComplete = true;
    // Finds for each table column the first result column of that name that comes from this table,
    // or whose table is not known. Result columns that pair with none, such as expressions, are
    // thus never written.
    for (const TableColumn &tc : tableColumns) {
        int index = -1;
        for (int i = 0; i < columns.size() && index < 0; ++i)
            if (columns[i].name.compare(tc.name, Qt::CaseInsensitive) == 0
                && (columns[i].table.isEmpty() || columns[i].table.compare(table_, Qt::CaseInsensitive) == 0))
                index = i;
        // A missing column matters only if it is part of the key: pageKey_ then stays empty and
        // key_ falls back to the written columns.
        if (index < 0) {
            keyComplete &= !tc.key;
            continue;
        }
        // Two table columns whose names differ only in case would find the same result column,
        // which may be written only once.
        const bool already = std::any_of(writable.begin(), writable.end(), [&](const Column &w) { return w.index == index; });
        if (already) continue;
        writable << Column{index, tc.name};
        if (tc.key) keyFound << Column{index, tc.name};
        // A read-only query is here just for its paging key, so its field definitions are left
        // alone.
        if (!modifiable) continue;
        TFieldDef &d = defs[index];
        d.primaryKey = tc.key;
        d.autoIncrement = tc.identity;
        if (tc.identity) identity_ = index;
        d.required = tc.required;
    }
    // Rows are told apart by the main table's key, when the result names every column of it
    // once (a column name twice would be ambiguous to the statements that read parts).
    if (keyComplete && !keyFound.isEmpty()) {
        bool unique = true;
        for (int i = 0; i < defs.size() && unique; ++i)
            for (int j = i + 1; j < defs.size() && unique; ++j)
                unique = defs[i].name.compare(defs[j].name, Qt::CaseInsensitive) != 0;
        if (unique)
            for (const Column &k : keyFound) pageKey_ << k.index;
    }
    // The table served only to find pageKey_. With its name cleared, InternalPost and
    // InternalDelete refuse the query.
    if (!modifiable) {
        table_.clear();
        return;
    }
    written_ = writable;
    // Without a complete key a row is identified by the values of all its written columns.
    key_ = keyComplete && !keyFound.isEmpty() ? keyFound : written_;
}

// Numbering goes on from what params already holds: after two changed columns, :p0 and :p1, the
// first key value is :p2. Null gets IS NULL and no parameter, because an equality with Null
// matches no row. The values must be those the row was read with.
QString TQuery::whereKey(const QVector<QVariant> &values, QVariantList &params) const
{
    QStringList parts;
    for (const Column &k : key_) {
        const QVariant &v = values[k.index];
        if (v.isNull()) {
            parts << k.name + QStringLiteral(" IS NULL");
        } else {
            parts << QStringLiteral("%1 = :p%2").arg(k.name).arg(params.size());
            params << v;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// Without original the row is inserted, otherwise updated. An insert leaves out Null values and
// reads all written columns back, so defaults set by the engine appear in the row. An update
// writes only the columns that changed and finds the row by its original values, so a changed key
// still reaches it.
void TQuery::InternalPost(QVector<QVariant> &values, const QVector<QVariant> *original)
{
    if (!openedOn_) throw EDatabaseError(kNoConnection, EDatabaseError::ConnectionFailure);
    if (table_.isEmpty() || written_.isEmpty()) DatabaseError(kNoTable);
    QVariantList params;
    if (!original) {
        QStringList names, marks, returned;
        for (const Column &w : written_) {
            returned << w.name;
            if (values[w.index].isNull()) continue;   // the column's default applies
            names << w.name;
            marks << QStringLiteral(":p%1").arg(params.size());
            params << values[w.index];
        }
        // With every value Null there is no column to name, and an INSERT with empty lists is not
        // valid, hence the DEFAULT VALUES form.
        const QString sql = names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table_, returned.join(u", "))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(table_, names.join(u", "), marks.join(u", "), returned.join(u", "));
        const TSqlRows r = openedOn_->Select(sql, params);
        // no row back: the table dropped the row (a trigger), nothing was written
        if (r.rows.isEmpty()) throw EDatabaseError(kNotWritten, EDatabaseError::Other, sql);
        // RETURNING lists the columns in the order of written_, so both are read with the same
        // index.
        for (int i = 0; i < written_.size(); ++i) values[written_[i].index] = r.rows[0][i];
        if (identity_ >= 0 && !values[identity_].isNull())
            values[identity_] = openedOn_->InsertedKey(table_, values[identity_].toLongLong());
        return;
    }
    QStringList sets;
    for (const Column &w : written_) {
        if (sameValue(values[w.index], (*original)[w.index])) continue;
        sets << QStringLiteral("%1 = :p%2").arg(w.name).arg(params.size());
        params << values[w.index];
    }
    // Nothing changed, so no statement is sent and a row gone meanwhile is not noticed here.
    if (sets.isEmpty()) return;
    // The SET values are already in params at this point, and whereKey adds its own after them, in
    // the order the statement names them.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(table_, sets.join(u", ")) + whereKey(*original, params);
    // No row touched means that none has the original key values any longer.
    if (openedOn_->Execute(sql, params) == 0) throw EDatabaseError(kRowChanged, EDatabaseError::Other, sql);
}

// Finds the row by the values it was read with, as an update does, and raises when no row was
// deleted.
void TQuery::InternalDelete(const QVector<QVariant> &values)
{
    if (!openedOn_) throw EDatabaseError(kNoConnection, EDatabaseError::ConnectionFailure);
    if (table_.isEmpty() || written_.isEmpty()) DatabaseError(kNoTable);
    QVariantList params;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(table_) + whereKey(values, params);
    if (openedOn_->Execute(sql, params) == 0) throw EDatabaseError(kRowChanged, EDatabaseError::Other, sql);
}

// ---------------------------------------------------------------------------------------------
// Parts of a large result: the query wrapped in a statement that filters, orders, bounds and
// counts on the engine, in a complete order whose edges are keys, so that a page reads from
// the row where its neighbour ended with the engine's indexes. SQLite orders Null first,
// PostgreSQL last (its indexes' own order): each engine's bounds follow its own.

bool TQuery::InternalNaturalOrder(QList<int> &columns, QList<bool> &descending) const
{
    // Gives the result columns of the statement's own ORDER BY, or true with both lists untouched
    // when it has none. False means that some item is not a plain result column, and the lists may
    // then already hold the items before it.
    QList<int> commas;
    const QString sql = withoutEnd(sql_);
    const QList<TopWord> words = topWords(sql, &commas);
    int from = -1;   // just after ORDER BY
    for (int i = int(words.size()) - 2; i >= 0 && from < 0; --i)
        if (words[i].word == u"ORDER" && words[i + 1].word == u"BY") from = words[i + 1].at + 2;
    if (from < 0) return true;   // no order of its own: the key's
    // The columns the select list takes as they are from a table ("T.X" or "T.X AS Y"): an
    // order by "T.X" is an order by their result column, and by nothing else.
    QMap<QString, QString> qualified;
    const int fromAt = topWordAt(words, u"FROM");
    if (fromAt > 0) {
        static const QRegularExpression item(QStringLiteral("^(\\w+)\\.(\\w+)(?:\\s+(?:AS\\s+)?(\\w+))?$"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        // withoutEnd has trimmed the text, so SELECT fills positions 0 to 5. Each comma before
        // FROM ends one item of the select list, and FROM ends the last one.
        int start = 6;   // after SELECT
        QList<int> ends;
        for (int c : commas)
            if (c < fromAt) ends << c;
        ends << fromAt;
        for (int end : ends) {
            const QString text = sql.mid(start, end - start).simplified();
            start = end + 1;
            const QRegularExpressionMatch m = item.match(text);
            // "C.Name AS Client" maps c.name to Client, and a plain "C.Name" maps it to Name.
            // Expressions do not match and are left out.
            if (m.hasMatch())
                qualified.insert((m.captured(1) + u'.' + m.captured(2)).toLower(), m.captured(3).isEmpty() ? m.captured(2) : m.captured(3));
        }
    }
    // Only commas after BY separate order items, and the end of the text closes the last one.
    QList<int> cuts;
    for (int c : commas)
        if (c > from) cuts << c;
    cuts << int(sql.size());
    for (int cut : cuts) {
        QString item = sql.mid(from, cut - from).trimmed();
        from = cut + 1;
        bool desc = false;
        // The blank is part of the suffix, so a column whose name merely ends in DESC is not cut.
        // With it, five characters are removed, or four for ASC.
        if (item.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive)) {
            desc = true;
            item.chop(5);
        } else if (item.endsWith(QStringLiteral(" ASC"), Qt::CaseInsensitive)) {
            item.chop(4);
        }
        item = item.trimmed();
        if (item.contains(u'.')) {
            const auto found = qualified.constFind(item.toLower());
            // The column is not taken as it is into the result, so the wrapped statement could not
            // order by it.
            if (found == qualified.constEnd()) return false;
            item = *found;
        }
        // Function calls, operators, COLLATE or NULLS FIRST leave characters that no plain name
        // has, and the order is then refused.
        if (item.isEmpty() || !std::all_of(item.begin(), item.end(), isNameChar)) return false;
        int column = -1;
        for (int i = 0; i < FieldDefs.size() && column < 0; ++i)
            if (FieldDefs[i].name.compare(item, Qt::CaseInsensitive) == 0) column = i;
        if (column < 0) return false;
        columns << column;
        descending << desc;
    }
    return true;
}

// A trial run of the translation, its text and values thrown away. The arguments must stay the
// same as in partSql, which does not test the result of its own call and so needs a filter that
// passed here.
bool TQuery::InternalCanFilter(const FilterExpr *filter) const
{
    QString sql;
    QVariantList params;
    return DataSetDetail::FilterToSql(*filter, openedOn_ && openedOn_->Provider() == prPostgreSQL, FilterOptions(),
                                      [](const TField *f) { return QStringLiteral("q.") + f->FieldName(); }, sql, params);
}

// Makes the original statement, without its ORDER BY, a subquery named q, and puts the filter,
// matches, bounds, order and limits around it. params begins with the statement's own values, as
// the inner text comes first, and each later value must be bound in the order it is written.
QString TQuery::partSql(const TPart &part, bool count, QVariantList &params) const
{
    const bool postgres = openedOn_ && openedOn_->Provider() == prPostgreSQL;
    const QString sql = withoutEnd(sql_);
    const QList<TopWord> words = topWords(sql);
    const int order = orderByAt(words);
    const QString inner = order < 0 ? sql : sql.left(order).trimmed();
    params = params_.Values();
    auto column = [&](int index) { return QStringLiteral("q.") + FieldDefs[index].name; };
    // The name follows from the position: after two parameters of the statement's own, the first
    // value bound here is :gbp3.
    auto bind = [&](const QVariant &value) {
        params << value;
        return QStringLiteral(":gbp%1").arg(params.size());
    };
    QStringList where;
    if (part.filter) {
        QString text;
        QVariantList values;
        DataSetDetail::FilterToSql(*part.filter, postgres, FilterOptions(),
                                   [](const TField *f) { return QStringLiteral("q.") + f->FieldName(); }, text, values);
        // the filter's values take names of ours, in order
        int next = 0;
        QString renamed;
        // FilterToSql hands over literals apart from the text, so each question mark found stands
        // for the next value in the list.
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'?') renamed += bind(values.value(next++));
            else renamed += text[i];
        }
        where << u'(' + renamed + u')';
    }
    for (const TMatch &m : part.match) {
        const QString c = column(m.field->Column());
        const bool text = DataSetDetail::IsTextType(m.field->DataType());
        if (Funcoes::VarIsNullOrEmpty(m.value)) {
            where << (text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c) : c + QStringLiteral(" IS NULL"));
        } else if (text) {
            const QString v = Funcoes::VarAsString(m.value);
            const bool ci = m.options & loCaseInsensitive;
            if (m.options & loPartialKey) {
                QString pattern = v;
                pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
                const QString p = bind(pattern + u'%');
                if (postgres) where << QStringLiteral("%1 %2 %3 ESCAPE '\\'").arg(c, ci ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"), p);
                else if (ci) where << QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(c, p);
                else where << QStringLiteral("substr(%1, 1, %2) = %3").arg(c).arg(v.size()).arg(bind(v));
            } else if (ci) {
                where << (postgres ? QStringLiteral("lower(%1) = lower(%2)") : QStringLiteral("%1 = %2 COLLATE NOCASE")).arg(c, bind(v));
            } else {
                where << QStringLiteral("%1 = %2").arg(c, bind(v));
            }
        } else {
            QVariant v;
            try {
                v = m.field->Convert(m.value);
            } catch (const EConvertError &) {
                where << QStringLiteral("1 = 0");   // nothing matches a value of another kind
                continue;
            }
            // Dates held as text in SQLite can differ in form for the same moment, so both sides
            // are compared as day numbers.
            if (!postgres && m.field->IsDateTime()) where << QStringLiteral("julianday(%1) = julianday(%2)").arg(c, bind(v));
            else where << QStringLiteral("%1 = %2").arg(c, bind(v));
        }
    }
    // A key bound: rows after (or before) `key` in the order.
    auto bound = [&](const QVector<QVariant> &key, bool after, bool inclusive) {
        // the first column alone bounds what the engine reads in its index, where Null is
        // on the other side (or not at all: the key)
        QString hint;
        if (!key.isEmpty() && !key[0].isNull()) {
            // Going forward in a descending column leads to smaller values, and going backward in
            // it to larger ones.
            const bool larger = after != part.descending[0];
            const bool notNull = pageKey_.contains(part.columns[0]);
            // The hint may not drop rows the full condition wants. In SQLite Null lies before all
            // values, so >= loses nothing, but in PostgreSQL it lies after them and >= would lose
            // those rows, unless the column is in the key. The equal sign stays because ties are
            // decided by the later columns.
            if (larger && (notNull || !postgres)) hint = QStringLiteral("%1 >= %2 AND ").arg(column(part.columns[0]), bind(key[0]));
            else if (!larger && (notNull || postgres)) hint = QStringLiteral("%1 <= %2 AND ").arg(column(part.columns[0]), bind(key[0]));
        }
        // Every value is bound where it is written: the engine takes them in that order.
        auto equal = [&](int i) {
            const QString c = column(part.columns[i]);
            return key[i].isNull() ? c + QStringLiteral(" IS NULL") : QStringLiteral("%1 = %2").arg(c, bind(key[i]));
        };
        // past key[i] towards larger values, in the engine's order of Null (empty: no row)
        auto past = [&](int i, bool probe) {
            // The probe only asks whether any row can lie past this value, and binds nothing. Its
            // "x" never reaches the SQL.
            const QString c = column(part.columns[i]);
            const QVariant &v = key[i];
            const bool null = v.isNull();
            const bool larger = after != part.descending[i];
            // In PostgreSQL Null is the largest: nothing lies past it, and any other value has the
            // Nulls after it. The SQLite branches mirror this, with Null as the smallest.
            if (larger && postgres) return null ? QString() : probe ? QStringLiteral("x") : QStringLiteral("(%1 > %2 OR %1 IS NULL)").arg(c, bind(v));
            if (larger) return null ? c + QStringLiteral(" IS NOT NULL") : probe ? QStringLiteral("x") : QStringLiteral("%1 > %2").arg(c, bind(v));
            if (postgres) return null ? c + QStringLiteral(" IS NOT NULL") : probe ? QStringLiteral("x") : QStringLiteral("%1 < %2").arg(c, bind(v));
            return null ? QString() : probe ? QStringLiteral("x") : QStringLiteral("(%1 < %2 OR %1 IS NULL)").arg(c, bind(v));
        };
        QStringList alternatives;
        const int n = int(std::min(part.columns.size(), key.size()));
        // Compares the columns as one composite key. For A and B ascending with the key 5, 7 it
        // gives (A > 5) OR (A = 5 AND B > 7), and an inclusive bound adds (A = 5 AND B = 7).
        for (int i = 0; i < n; ++i) {
            // Tested before any equal(j) is called: those bind values, and dropping the
            // alternative afterwards would leave values without a place in the text.
            if (past(i, true).isEmpty()) continue;
            QStringList terms;
            for (int j = 0; j < i; ++j) terms << equal(j);
            terms << past(i, false);
            alternatives << u'(' + terms.join(QStringLiteral(" AND ")) + u')';
        }
        if (inclusive) {
            QStringList terms;
            for (int j = 0; j < n; ++j) terms << equal(j);
            alternatives << u'(' + terms.join(QStringLiteral(" AND ")) + u')';
        }
        // With no alternative left, as after a Null in the only ascending column on PostgreSQL,
        // the bound must give no rows and not vanish.
        return u'(' + hint + (alternatives.isEmpty() ? QStringLiteral("1 = 0") : u'(' + alternatives.join(QStringLiteral(" OR ")) + u')') + u')';
    };
    if (!part.after.isEmpty()) where << bound(part.after, true, part.inclusive);
    if (!part.before.isEmpty()) where << bound(part.before, false, false);
    // Counted without conditions, the statement's own rows: the engine counts its table (or
    // the smallest index) without reading each row.
    if (count && where.isEmpty()) {
        const int fromAt = topWordAt(words, u"FROM");
        // FROM has to come before ORDER BY. A DISTINCT or GROUP makes the result's rows fewer than
        // the rows read, so such a statement is counted wrapped.
        bool plain = fromAt > 0 && fromAt < (order < 0 ? sql.size() : order);
        for (const TopWord &w : words)
            for (const char *word : {"DISTINCT", "GROUP", "HAVING", "WINDOW"})
                plain = plain && w.word != QLatin1String(word);
        if (plain) return QStringLiteral("SELECT COUNT(*) ") + inner.mid(fromAt);
    }
    QString out = (count ? QStringLiteral("SELECT COUNT(*) FROM (") : QStringLiteral("SELECT * FROM (")) + inner + QStringLiteral(") q");
    if (!where.isEmpty()) out += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (count) return out;
    QStringList orderBy;
    // Reading backwards turns every direction round, so that a limit takes the rows nearest to the
    // bound. InternalFetch returns them in that reversed order.
    for (int i = 0; i < part.columns.size(); ++i)
        orderBy << column(part.columns[i]) + (part.descending[i] != part.backwards ? QStringLiteral(" DESC") : QString());
    if (!orderBy.isEmpty()) out += QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", "));
    // A negative limit means none, while 0 asks for no rows. SQLite takes OFFSET only after a
    // LIMIT, so -1 stands there for no limit.
    if (part.limit >= 0) out += QStringLiteral(" LIMIT %1").arg(part.limit);
    else if (part.offset > 0 && !postgres) out += QStringLiteral(" LIMIT -1");
    if (part.offset > 0) out += QStringLiteral(" OFFSET %1").arg(part.offset);
    return out;
}

// Needs an open query. A result without rows counts as 0.
qint64 TQuery::InternalCount(const TPart &part)
{
    if (!openedOn_) throw EDatabaseError(kNoConnection, EDatabaseError::ConnectionFailure);
    QVariantList params;
    const QString sql = partSql(part, true, params);
    const TSqlRows r = openedOn_->Select(sql, params);
    return r.rows.isEmpty() ? 0 : r.rows[0].value(0).toLongLong();
}

void TQuery::InternalFetch(const TPart &part, QList<QVector<QVariant>> &rows)
{
    if (!openedOn_) throw EDatabaseError(kNoConnection, EDatabaseError::ConnectionFailure);
    QVariantList params;
    const QString sql = partSql(part, false, params);
    TSqlRows r = openedOn_->Select(sql, params);
    // A column the wrapping left without its declared type comes typed by its values: back to
    // the field's type.
    QList<TField *> convert;
    // The columns to convert are picked once for the whole part. When a name occurs twice,
    // FindField gives one field, and the test on Column() keeps it from being applied to the other
    // position.
    for (int i = 0; i < r.columns.size() && i < FieldDefs.size(); ++i)
        if (r.columns[i].type != FieldDefs[i].type)
            if (TField *f = FindField(FieldDefs[i].name); f && f->Column() == i) convert << f;
    // Null is left as it is, and only real values are converted.
    for (QVector<QVariant> &row : r.rows)
        for (TField *f : convert)
            if (!row[f->Column()].isNull()) row[f->Column()] = f->Convert(row[f->Column()]);
    rows = std::move(r.rows);
}

// ---------------------------------------------------------------------------------------------

void TTable::SetTableName(const QString &name)
{
    // The name goes into the statement as written and also becomes its MainTable. SetSQL closes
    // the table if it was open.
    tableName_ = name;
    SetSQL(QStringLiteral("SELECT * FROM %1").arg(name));
}

// Parameters whose names occur in the new text as well keep their values.
void TCommand::SetCommandText(const QString &text)
{
    text_ = text;
    params_.ParseSQL(text);
}

// The connection is resolved on each call, so a changed Connection or ConnectionString takes
// effect at the next execution.
int TCommand::Execute()
{
    return ResolveConnection(Connection, ConnectionString)->Execute(text_, params_.Values());
}
