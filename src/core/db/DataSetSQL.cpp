#include "core/db/DataSetSQL.h"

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

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// PostgreSQL folds unquoted names to lower case, ASCII letters only.
QString foldedName(const QString &name)
{
    QString s = name;
    for (QChar &c : s)
        if (c.unicode() < 128) c = c.toLower();
    return s;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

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

QVariantList TParameters::Values() const
{
    QVariantList values;
    for (const TParameter &p : items_) values << p.Value;
    return values;
}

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
    Close();
    sql_ = sql;
    params_.ParseSQL(sql);
}

QString TQuery::MainTable() const
{
    const QString &s = sql_;
    const int n = int(s.size());
    int depth = 0;
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const int close = int(s.indexOf(c, i + 1));
            i = close < 0 ? n : close + 1;
        } else if (c == u'(' || c == u')') {
            depth += c == u'(' ? 1 : -1;
            ++i;
        } else if (isNameChar(c)) {
            int j = i;
            while (j < n && isNameChar(s[j])) ++j;
            if (depth == 0 && QStringView(s).mid(i, j - i).compare(u"FROM", Qt::CaseInsensitive) == 0) {
                while (j < n && s[j].isSpace()) ++j;
                int k = j;
                while (k < n && (isNameChar(s[k]) || s[k] == u'.')) ++k;
                return s.mid(j, k - j);
            }
            i = j;
        } else {
            ++i;
        }
    }
    return {};
}

bool TQuery::InternalCanModify() const
{
    return LockType != ltReadOnly && !MainTable().isEmpty();
}

void TQuery::InternalOpen(QList<TFieldDef> &defs, QList<QVector<QVariant>> &rows)
{
    TConnection *c = ActiveConnection();
    const TSqlRows r = c->Select(sql_, params_.Values());
    openedOn_ = c;
    readTable(*c, r.columns, defs);
    rows = r.rows;
}

void TQuery::InternalRefresh(QList<QVector<QVariant>> &rows)
{
    rows = ActiveConnection()->Select(sql_, params_.Values()).rows;
}

void TQuery::InternalClose()
{
    openedOn_ = nullptr;
    table_.clear();
    written_.clear();
    identity_ = -1;
    key_.clear();
}

// Column definitions, and which columns belong to the main table and make its key, from the
// engine's catalogue.
void TQuery::readTable(TConnection &c, const QList<TColumnInfo> &columns, QList<TFieldDef> &defs)
{
    table_.clear();
    written_.clear();
    identity_ = -1;
    key_.clear();
    defs.clear();
    for (const TColumnInfo &col : columns) {
        TFieldDef d;
        d.name = col.name;
        d.type = col.type;
        d.size = col.size;
        defs << d;
    }
    if (!InternalCanModify()) return;
    table_ = MainTable();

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
        for (const auto &row : info.rows)
            tableColumns << TableColumn{row[0].toString(), row[3].toBool(), row[1].toBool(), row[2].toBool() && !row[1].toBool()};
    } else {
        for (const QChar ch : table_)
            if (!isNameChar(ch)) return;   // only a plain name reaches the pragma
        const TSqlRows info = c.Catalogue(table_, [&] { return c.Select(QStringLiteral("PRAGMA table_info(%1)").arg(table_)); });
        const int name = info.indexOf(QStringLiteral("name")), type = info.indexOf(QStringLiteral("type"));
        const int pk = info.indexOf(QStringLiteral("pk")), notNull = info.indexOf(QStringLiteral("notnull"));
        const int dflt = info.indexOf(QStringLiteral("dflt_value"));
        int keyCount = 0;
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
    bool keyComplete = true;
    for (const TableColumn &tc : tableColumns) {
        int index = -1;
        for (int i = 0; i < columns.size() && index < 0; ++i)
            if (columns[i].name.compare(tc.name, Qt::CaseInsensitive) == 0
                && (columns[i].table.isEmpty() || columns[i].table.compare(table_, Qt::CaseInsensitive) == 0))
                index = i;
        if (index < 0) {
            keyComplete &= !tc.key;
            continue;
        }
        const bool already = std::any_of(written_.begin(), written_.end(), [&](const Column &w) { return w.index == index; });
        if (already) continue;
        written_ << Column{index, tc.name};
        TFieldDef &d = defs[index];
        d.primaryKey = tc.key;
        d.autoIncrement = tc.identity;
        if (tc.identity) identity_ = index;
        d.required = tc.required;
        if (tc.key) keyFound << Column{index, tc.name};
    }
    key_ = keyComplete && !keyFound.isEmpty() ? keyFound : written_;
}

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
        const QString sql = names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table_, returned.join(u", "))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(table_, names.join(u", "), marks.join(u", "), returned.join(u", "));
        const TSqlRows r = openedOn_->Select(sql, params);
        // no row back: the table dropped the row (a trigger), nothing was written
        if (r.rows.isEmpty()) throw EDatabaseError(kNotWritten, EDatabaseError::Other, sql);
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
    if (sets.isEmpty()) return;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(table_, sets.join(u", ")) + whereKey(*original, params);
    if (openedOn_->Execute(sql, params) == 0) throw EDatabaseError(kRowChanged, EDatabaseError::Other, sql);
}

void TQuery::InternalDelete(const QVector<QVariant> &values)
{
    if (!openedOn_) throw EDatabaseError(kNoConnection, EDatabaseError::ConnectionFailure);
    if (table_.isEmpty() || written_.isEmpty()) DatabaseError(kNoTable);
    QVariantList params;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(table_) + whereKey(values, params);
    if (openedOn_->Execute(sql, params) == 0) throw EDatabaseError(kRowChanged, EDatabaseError::Other, sql);
}

// ---------------------------------------------------------------------------------------------

void TTable::SetTableName(const QString &name)
{
    tableName_ = name;
    SetSQL(QStringLiteral("SELECT * FROM %1").arg(name));
}

void TCommand::SetCommandText(const QString &text)
{
    text_ = text;
    params_.ParseSQL(text);
}

int TCommand::Execute()
{
    return ResolveConnection(Connection, ConnectionString)->Execute(text_, params_.Values());
}
