// DataBase: query helpers on the default connection, the pool of reusable queries and
// commands, counted opening of datasets and dataset utilities. The dialect builders live in
// DataBaseSrv.cpp.

#include "core/db/DataBase.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QDebug>

#include <array>
#include <exception>
#include <memory>

namespace DataBase {

namespace {

// ---- module state
std::function<bool()> g_sqlViewerPolicy;
// Receives the text of a failure. It is called after the policy has said yes for that same
// failure, and while either function is unset showToViewer shows nothing.
std::function<void(const QString &)> g_sqlViewer;
int g_falhasEsperadas = 0;   // TFalhaEsperada scopes alive
// One value for the whole module: reads store the rows they brought back, commands the driver's
// count. The next statement overwrites it, so take it through MyRowsAffected before running
// another.
int g_rowsAffected = 0;

// What the viewer shows of a failure: the statement and, after a blank line, the driver's
// own words (either may be missing).
QString failureText(const QString &sql, const QString &driverText)
{
    if (driverText.isEmpty()) return sql;
    if (sql.isEmpty()) return driverText;
    return sql + QStringLiteral("\n\n") + driverText;
}

// The driver's words of the exception being handled; empty outside a handler or for an
// error that is not the database's.
QString driverTextOfCurrentError()
{
    // A bare throw with no exception in flight ends the process through std::terminate, so this
    // test must stay ahead of it.
    if (!std::current_exception()) return {};
    try {
        throw;
    } catch (const EDatabaseError &e) {
        // The rethrow hands over the same exception object and it is caught by reference, so the
        // mark stays on it when the caller throws it onward.
        e.SetRegistered();
        return e.driverText();
    } catch (...) {
        return {};
    }
}

bool showToViewer(const QString &text)
{
    // a failing viewer never hides the original error
    try {
        // Calling an empty std::function throws, so both are tested first. The policy is asked
        // again at each failure, and a change of user therefore takes effect at once.
        if (!g_sqlViewerPolicy || !g_sqlViewer || !g_sqlViewerPolicy()) return false;
        g_sqlViewer(text);
        return true;
    } catch (...) {
        return false;
    }
}

// Shows a failing statement, with the driver's words of the error being handled, to whom the
// policy allows.
void showFailingSql(const QString &sql)
{
    // Inside a TFalhaEsperada scope the function leaves before reading the exception, so the
    // failure is neither shown nor marked as registered here.
    if (g_falhasEsperadas > 0) return;
    // The text is built before the policy is asked, so a database error is marked as registered
    // even when nobody may see it. The second test guards the bare throw below for calls made
    // outside a handler.
    if (!showToViewer(failureText(sql, driverTextOfCurrentError())) || !std::current_exception()) return;
    try {
        throw;
    } catch (const EDatabaseError &e) {
        // Set once the viewer has really taken the text, so code further up can tell that this
        // error was already displayed.
        e.SetShownInViewer();
    } catch (...) {
    }
}

// Callers dereference the result without a test, so MyExcept_Sorry has to raise here. The default
// connection is looked up on every call and not kept.
TConnection *defaultConnection()
{
    TConnection *connection = TConnection::Default();
    if (!connection)
        Funcoes::MyExcept_Sorry(QStringLiteral("a aplicação não está conectada ao banco de dados."));
    return connection;
}

QString semicolonsTo(const QString &list, const QString &separator)
{
    QString s = list;
    return s.replace(u';', separator);
}

// The element of `values` at a list position: the whole value when the list has one item.
QVariant itemValue(const QVariant &values, int position, int itemCount)
{
    // With one item the value goes through untouched, even when it is itself an array. With
    // "A;B;C" and two values, position 2 is not below the size 2 and the call fails; surplus
    // values are ignored.
    if (itemCount == 1) return values;
    const QVariantList list = values.toList();
    if (!Funcoes::VarIsArray(values) || position >= list.size())
        Funcoes::MyExcept_Sorry(QStringLiteral("faltam valores para os %1 campos informados.").arg(itemCount));
    return list[position];
}

// Parameters appended once by name, in order of first appearance, as the connection binds them.
struct ParamList {
    // The two lists run in parallel: names[i] belongs to values[i].
    QStringList names;
    QVariantList values;
    void add(const QString &name, const QVariant &value)
    {
        // A name that appears again adds nothing and its first value stays, because the SQL may
        // repeat a marker while the connection expects one value for it. Names are compared with
        // case.
        if (names.contains(name)) return;
        names << name;
        values << value;
    }
};

// The shape depends on the columns and not on the rows: one column gives the bare value, several
// give a list. Without a row the same shape comes back filled with Null, so a caller that reads
// three fields can index three values either way.
QVariant firstRow(const TSqlRows &result)
{
    const int n = int(result.columns.size());
    const QVector<QVariant> *row = result.rows.isEmpty() ? nullptr : &result.rows.first();
    if (n == 1) return row ? row->at(0) : Funcoes::VarNull();
    QVariantList values;
    for (int i = 0; i < n; ++i) values << (row ? row->at(i) : Funcoes::VarNull());
    return values;
}

QVariant selectFirstRow(const QString &sql, const QVariantList &params)
{
    try {
        const TSqlRows result = defaultConnection()->Select(sql, params);
        // Counts all the rows the select brought back, although the caller receives the first one
        // alone.
        g_rowsAffected = int(result.rows.size());
        return firstRow(result);
    } catch (...) {
        // Has to run inside this handler, since showFailingSql reads the driver's words from the
        // exception in flight. The bare throw then passes on the same object with its marks.
        showFailingSql(sql);
        throw;
    }
}

int execute(const QString &sql, const QVariantList &params, bool showOnError)
{
    try {
        // The count is assigned after Execute returns, so a failing statement leaves the previous
        // one in place.
        g_rowsAffected = defaultConnection()->Execute(sql, params);
        return g_rowsAffected;
    } catch (...) {
        if (showOnError) showFailingSql(sql);
        throw;
    }
}

QVariantList bindValues(const QString &sql, const QVariant &params)
{
    // The connection's own reading of the text decides how many values are needed; they are then
    // matched by position, not by name.
    return ParameterValues(int(TConnection::ParameterNames(sql).size()), params);
}

} // namespace

// =============================================================================================
// Session state

quint32 GroupSet() { return Funcoes::InfoSessao().Direitos; }
bool Grupo_Administradores() { return Funcoes::InfoSessao().Administrador(); }

void SetSqlViewerPolicy(std::function<bool()> isAuthenticatedAdmin) { g_sqlViewerPolicy = std::move(isAuthenticatedAdmin); }
void SetSqlViewer(std::function<void(const QString &)> viewer) { g_sqlViewer = std::move(viewer); }
// Asks the policy alone, so it can be true while no viewer has been set. Without a policy the
// answer is no.
bool SqlViewerAllowed() { return g_sqlViewerPolicy && g_sqlViewerPolicy(); }

// A counter and not a flag, so scopes may nest: leaving the inner one keeps the outer one in
// force. The destructor also runs when an exception leaves the scope.
TFalhaEsperada::TFalhaEsperada() { ++g_falhasEsperadas; }
TFalhaEsperada::~TFalhaEsperada() { --g_falhasEsperadas; }

// Marks, logs and offers a failure to the viewer, and tells whether it was shown. Unlike
// showFailingSql it does not look at the TFalhaEsperada count.
bool RegistraFalha(const EDatabaseError &e)
{
    e.SetRegistered();
    // With neither a statement nor driver text there is nothing to log, so the error is merely
    // marked.
    if (e.sql().isEmpty() && e.driverText().isEmpty()) return false;
    const QString driver = e.driverText().isEmpty() ? e.message() : e.driverText();
    qWarning().noquote() << QStringLiteral("Falha do banco de dados:") << failureText(e.sql(), driver);
    const bool shown = showToViewer(failureText(e.sql(), driver));
    if (shown) e.SetShownInViewer();
    return shown;
}

// =============================================================================================
// Text builders

QString QueryKey(const QString &keyFields)
{
    // Splitting an empty string gives one empty item, which would produce "( = :)"; hence the
    // early return. "A;B" becomes "(A = :A) AND (B = :B)".
    if (keyFields.isEmpty()) return {};
    QStringList parts;
    for (const QString &name : keyFields.split(u';'))
        parts << QStringLiteral("(%1 = :%1)").arg(name);
    return parts.join(QStringLiteral(" AND "));
}

QString SelectStr(const QString &fields, const QString &table, const QString &condition, const QString &order)
{
    // The pieces are pasted as they come: fields and order must already use commas, as the
    // semicolon lists of LookupQueryText are not translated here.
    QString sql = QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + table;
    if (!condition.isEmpty()) sql += QStringLiteral(" WHERE ") + condition;
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

QString LookupQueryText(const QString &table, const QString &keyFields, const QString &fields,
                        const QString &condition, const QString &order)
{
    // With table T, key A, fields "B;C" and condition "X > 1" the text is SELECT B,C FROM T WHERE
    // (A = :A) AND (X > 1). With the condition "X > 1 AND" it is SELECT B,C FROM T WHERE X > 1 AND
    // (A = :A).
    QString sql = QStringLiteral("SELECT ") + semicolonsTo(fields, QStringLiteral(","));
    // No table means a bare expression for the server, the form QueryServer relies on; keys,
    // condition and order are then ignored.
    if (table.isEmpty()) return sql;
    sql += QStringLiteral(" FROM ") + table;
    QString cond = condition;
    if (!keyFields.isEmpty() || !cond.isEmpty()) {
        sql += QStringLiteral(" WHERE ");
        // A condition ending in the word AND joins the key condition that follows it.
        if (cond.endsWith(QLatin1String("AND")) &&
            (cond.size() == 3 || !(cond[cond.size() - 4].isLetterOrNumber() || cond[cond.size() - 4] == u'_'))) {
            // The character before AND must not belong to a word, so a condition ending in BRAND
            // is not taken for a joiner. The match is case-sensitive: a closing "and" in small
            // letters does not count.
            sql += cond + u' ';
            // Emptied because it is already in the text; otherwise the block below would append it
            // a second time.
            cond.clear();
        }
        sql += QueryKey(keyFields);
        if (!cond.isEmpty()) {
            if (!keyFields.isEmpty()) sql += QStringLiteral(" AND ");
            // The brackets keep an OR inside the condition from loosening the key condition next
            // to it.
            sql += u'(' + cond + u')';
        }
    }
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + semicolonsTo(order, QStringLiteral(","));
    return sql;
}

QString UpdateQueryText(const QString &table, const QString &keyFields, const QVariant &keyValues,
                        const QString &fields, const QVariant &values, const QString &condition,
                        QVariantList &params)
{
    // Values are gathered in the order their markers appear in the text, SET before WHERE, because
    // the connection binds by that order. Fields "Nome;Total = Total + 1;Obs" with values x, y, z
    // and key Id give SET Nome = :Nome, Total = Total + 1, Obs = :Obs WHERE Id = :KId, bound to x,
    // z and the key's value; y is skipped but must be there.
    ParamList p;
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    const QStringList items = fields.split(u';');
    QStringList sets;
    for (int i = 0; i < items.size(); ++i) {
        // An item holding "=" is an assignment of its own; it still takes a position.
        if (items[i].contains(u'=')) {
            sets << items[i];
        } else {
            sets << items[i] + QStringLiteral(" = :") + items[i];
            p.add(items[i], itemValue(values, i, int(items.size())));
        }
    }
    sql += sets.join(QStringLiteral(", "));
    if (!keyFields.isEmpty() || !condition.isEmpty()) {
        sql += QStringLiteral(" WHERE ");
        if (!keyFields.isEmpty()) {
            const QStringList keys = keyFields.split(u';');
            QStringList parts;
            for (int i = 0; i < keys.size(); ++i) {
                QString part = keys[i];
                if (!part.contains(u'=')) {
                    // The K prefix keeps the key's old value apart from a new one for the same
                    // column: SET Id = :Id WHERE Id = :KId can change a key.
                    part += QStringLiteral(" = :K") + keys[i];
                    p.add(u'K' + keys[i], itemValue(keyValues, i, int(keys.size())));
                }
                // Several keys are bracketed because an item with its own "=" may be a longer
                // expression that the AND would otherwise split.
                parts << (keys.size() == 1 ? part : u'(' + part + QStringLiteral(") "));
            }
            sql += parts.join(QStringLiteral(" AND "));
        }
        if (!condition.isEmpty()) {
            if (!keyFields.isEmpty()) sql += QStringLiteral(" AND ");
            sql += u'(' + condition + u')';
        }
    }
    // Replaces whatever the caller's list held, so the list always matches the text returned with
    // it.
    params = p.values;
    return sql;
}

QString InsertQueryText(const QString &table, const QString &fields)
{
    // The first colon stands in the fixed text and the others come with the separator: "A;B" gives
    // (A,B) VALUES (:A, :B). Every item must therefore be a plain column name, as it also serves
    // as a parameter name.
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + semicolonsTo(fields, QStringLiteral(",")) +
           QStringLiteral(") VALUES (:") + semicolonsTo(fields, QStringLiteral(", :")) + u')';
}

QString DeleteQueryText(const QString &table, const QString &keyFields, const QString &condition)
{
    QString sql = QStringLiteral("DELETE FROM ") + table;
    // Without keys and without a condition there is no WHERE, and the statement deletes every row
    // of the table.
    if (!keyFields.isEmpty() || !condition.isEmpty()) {
        // QueryKey gives an empty text for no keys, so a lone condition follows WHERE directly.
        sql += QStringLiteral(" WHERE ") + QueryKey(keyFields);
        if (!keyFields.isEmpty() && !condition.isEmpty()) sql += QStringLiteral(" AND ");
        if (!condition.isEmpty()) sql += u'(' + condition + u')';
    }
    return sql;
}

QVariantList ParameterValues(int count, const QVariant &values)
{
    // A statement without parameters accepts any values and ignores them.
    if (count <= 0) return {};
    const bool isArray = Funcoes::VarIsArray(values);
    const QVariantList list = isArray ? values.toList() : QVariantList();
    // An array of one element is unwrapped; a longer one goes whole as the value of the single
    // parameter.
    if (count == 1) return {isArray && list.size() == 1 ? list.first() : values};
    // Three parameters with the list (1, 2) fail with a message that names 3 and 2; a value that
    // is no array is reported as one, an empty one as none. Too long a list is cut to the count
    // below.
    if (!isArray || list.size() < count)
        Funcoes::MyExcept_Sorry(QStringLiteral("a instrução tem %1 parâmetros e recebeu %2 valores.")
                                    .arg(count)
                                    .arg(isArray ? list.size() : (Funcoes::VarIsEmpty(values) ? 0 : 1)));
    return list.mid(0, count);
}

// =============================================================================================
// One-row reads and statements

QVariant LookupQuery(const QString &table, const QString &keyFields, const QVariant &keyValues,
                     const QString &fields, const QString &condition, const QString &order)
{
    const QString sql = LookupQueryText(table, keyFields, fields, condition, order);
    return selectFirstRow(sql, bindValues(sql, keyValues));
}

QVariant LookupQuery(const QString &table, const QString &fields, const QString &condition)
{
    return LookupQuery(table, QString(), QVariant(), fields, condition);
}

QVariant QueryServer(const QString &expression)
{
    // The expression passes through LookupQueryText, so "A;B" selects two expressions and returns
    // a list of two values.
    return LookupQuery(QString(), QString(), QVariant(), expression);
}

QVariant ResultQuery(const QString &sql, const QVariant &params)
{
    return selectFirstRow(sql, bindValues(sql, params));
}

bool KeyExists(const QString &table, const QString &keyFields, const QVariant &keyValues, const QString &condition)
{
    // Selects the constant 1: a matching row gives 1, and no row gives Null, which VarAsInteger
    // must turn into something not above zero for the answer to be false.
    return Funcoes::VarAsInteger(LookupQuery(table, keyFields, keyValues, QStringLiteral("1"), condition)) > 0;
}

bool KeyExists(const QString &table, const QString &condition)
{
    return KeyExists(table, QString(), QVariant(), condition);
}

void UpdateQuery(const QString &table, const QString &keyFields, const QVariant &keyValues,
                 const QString &fields, const QVariant &values, const QString &condition)
{
    QVariantList params;
    const QString sql = UpdateQueryText(table, keyFields, keyValues, fields, values, condition, params);
    // The values already match the markers of the text, so this goes straight to execute; SQLExec
    // would count and match them anew.
    execute(sql, params, true);
}

void InsertQuery(const QString &table, const QString &fields, const QVariant &values)
{
    SQLExec(InsertQueryText(table, fields), values);
}

void DeleteQuery(const QString &table, const QString &keyFields, const QVariant &keyValues, const QString &condition)
{
    SQLExec(DeleteQueryText(table, keyFields, condition), keyValues);
}

void SQLExec(const QString &sql, const QVariant &params)
{
    execute(sql, bindValues(sql, params), true);
}

void ExecSQL(const QString &sql, bool showOnError)
{
    // No values are bound, so the text must not contain parameters.
    execute(sql, {}, showOnError);
}

int MyRowsAffected(int value)
{
    // From -1 up the value is stored and returned; anything lower reads the count without changing
    // it.
    if (value >= -1) g_rowsAffected = value;
    return g_rowsAffected;
}

qint64 InsertReturningID(const QString &insertSql, const QVariant &params, const QString &keyColumn)
{
    // The clause is appended at the very end, so insertSql must not finish with a semicolon or
    // have a RETURNING of its own.
    const QString sql = insertSql + QStringLiteral(" RETURNING ") + keyColumn;
    const QVariant key = selectFirstRow(sql, bindValues(sql, params));
    // Zero stands for no key: the insert returned no row, or a Null key.
    if (Funcoes::VarIsNull(key)) return 0;
    // Finds the table's name after INSERT INTO, with or without an opening quote, and accepts
    // accented letters. It is compiled once and kept.
    static const QRegularExpression into(QStringLiteral(R"(^\s*INSERT\s+INTO\s+\"?([\p{L}\p{N}_]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch table = into.match(insertSql);
    // The connection gets the last word on the key when the table's name could be read; a text of
    // another form yields the returned key as it is.
    return table.hasMatch() ? defaultConnection()->InsertedKey(table.captured(1), key.toLongLong()) : key.toLongLong();
}

// =============================================================================================
// The shared query and command

TQuery *QueryObject()
{
    // No connection assigned: each open takes the default connection of the moment.
    static TQuery *query = [] {
        // Created at first use, shared by all callers and not deleted here, so what one caller
        // leaves in it stays until another replaces it.
        auto *q = new TQuery;
        q->setObjectName(QStringLiteral("QueryObject"));
        q->LockType = ltReadOnly;
        q->CursorType = ctStatic;
        return q;
    }();
    return query;
}

TCommand *CheckADOCommand()
{
    static TCommand *command = new TCommand;
    return command;
}

namespace {

void fillParameters(TParameters &parameters, const QVariant &values)
{
    // The count is checked before the first assignment, so a wrong number of values leaves the
    // parameters as they were.
    const QVariantList list = ParameterValues(parameters.Count(), values);
    for (int i = 0; i < list.size(); ++i) parameters.Items(i).Value = list[i];
}

} // namespace

void SetParameters(TQuery *query, const QVariant &values) { fillParameters(query->Parameters(), values); }
void SetParameters(TCommand *command, const QVariant &values) { fillParameters(command->Parameters(), values); }

// =============================================================================================
// The pool

namespace {

// The kind tells which pointer is filled: the command for pkCommand, the query for pkSelect and
// pkQuery. Code that finds pkFree treats the slot as available whatever the pointers hold.
struct PoolSlot {
    int kind = pkFree;
    std::unique_ptr<TQuery> query;
    std::unique_ptr<TCommand> command;
};
// Numbering from 1 leaves 0 free to mean "no slot" in LocateIndex and RecursiveQuerySlot.
std::array<PoolSlot, PoolSize + 1> g_pool;   // slot 0 is never used

[[noreturn]] void slotNotFound()
{
    Funcoes::MyException(QStringLiteral("Índice de consulta de recursiva não encontrado."));
}

PoolSlot &slotAt(int slot)
{
    if (slot < 1 || slot > PoolSize) slotNotFound();
    return g_pool[slot];
}

} // namespace

int LocateIndex()
{
    // Gives the lowest free slot without reserving it; the slot counts as taken once CreateQuery
    // sets its kind.
    for (int slot = 1; slot <= PoolSize; ++slot)
        if (g_pool[slot].kind == pkFree) return slot;
    return 0;
}

// A number outside the pool reads as free and does not raise, unlike slotAt.
int PoolKind(int slot) { return slot >= 1 && slot <= PoolSize ? g_pool[slot].kind : pkFree; }

int RecursiveQuerySlot(const TQuery *query)
{
    if (!query) return 0;
    // Compares addresses and does not touch the query, so a pointer that was already given back
    // can be asked about and finds no slot.
    for (int slot = 1; slot <= PoolSize; ++slot)
        if (g_pool[slot].query.get() == query) return slot;
    return 0;
}

int CreateQuery(const QString &sql, int lockType, int cursorType, bool prepared)
{
    const int slot = LocateIndex();
    if (slot == 0) Funcoes::MyExcept_Sorry(QStringLiteral("o limite de consultas recursivas foi estourado."));
    // What the engine says the statement yields decides, not its words: an UPDATE whose text
    // holds "SELECT" (a value, a subquery) is a command; WITH ... SELECT, VALUES and
    // INSERT ... RETURNING give rows to read.
    bool returnsRows = false;
    try {
        returnsRows = ResolveConnection(nullptr, QString())->ReturnsRows(sql);
    } catch (...) {
        showFailingSql(sql);   // the engine refused the text: the administrator sees it
        throw;
    }
    PoolSlot &s = g_pool[slot];
    if (!returnsRows) {
        s.command = std::make_unique<TCommand>();
        s.command->Prepared = prepared;
        s.command->SetCommandText(sql);
        // The kind is set last, here and in the other branch: if setting the text throws, the slot
        // still counts as free and its object is replaced at the next use.
        s.kind = pkCommand;
    } else {
        s.query = std::make_unique<TQuery>();
        s.query->setObjectName(QStringLiteral("RecursiveQuery%1").arg(slot));
        // A forward-only cursor overrides the lock the caller asked for.
        if (cursorType == pctForwardOnly) lockType = pltReadOnly;   // server-side, read-only
        s.query->LockType = TLockType(lockType);
        s.query->CursorType = TCursorType(cursorType);
        s.query->Prepared = prepared;
        s.query->SetSQL(sql);
        // Decides how RecursiveQuery refreshes the rows: Requery for a text whose first six
        // letters are SELECT, close and open for the rest. A text that begins with WITH, or with a
        // blank, falls into the second group.
        s.kind = sql.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ? pkSelect : pkQuery;
    }
    return slot;
}

TQuery *RecursiveQuery(int &slot, const QVariant &params, const QString &sql, int lockType, int cursorType,
                       bool prepared)
{
    // The slot is written to the caller's variable before anything is run. A second call with it
    // reuses the query with new parameters and ignores sql and the other options; after a failed
    // open the caller still holds the slot and has to free it.
    if (slot < 1) slot = CreateQuery(sql, lockType, cursorType, prepared);
    // Cleared first, so that a failure further down does not leave an older count behind.
    g_rowsAffected = 0;
    PoolSlot &s = slotAt(slot);
    switch (s.kind) {
    case pkSelect:
    case pkQuery: {
        TQuery *query = s.query.get();
        try {
            SetParameters(query, params);
            if (s.kind == pkSelect) {
                query->Requery();
            } else {
                query->Close();
                query->Open();
            }
        } catch (...) {
            showFailingSql(query->SQL());
            throw;
        }
        g_rowsAffected = query->RecordCount();
        return query;
    }
    case pkCommand:
        // A command runs right here, on every call, and the null result tells the caller there are
        // no rows to read.
        SetParameters(s.command.get(), params);
        g_rowsAffected = s.command->Execute();
        return nullptr;
    // A slot already given back runs nothing: the result is null and the count stays 0.
    case pkFree:
        return nullptr;
    default:
        Funcoes::Nunca(QStringLiteral("Condição inválida."));
    }
}

TQuery *RecursiveQuery(const QString &sql, int lockType, int cursorType, const QVariant &params)
{
    // Asks for a new slot. The caller receives the query and not the number; RecursiveQuerySlot
    // finds it again from the pointer.
    int slot = -1;
    Funcoes::StartWait();
    try {
        TQuery *query = RecursiveQuery(slot, params, sql, lockType, cursorType, false);
        Funcoes::StopWait();
        if (!query) RecursiveQueryFree(slot);   // not a query: nobody could free it
        return query;
    } catch (...) {
        Funcoes::StopWait();
        if (slot >= 1) RecursiveQueryFree(slot);   // the caller never learnt the slot
        throw;
    }
}

TConsultaAvulsa::~TConsultaAvulsa()
{
    // If the query was already given back the search returns 0, and freeing slot 0 does nothing.
    if (query_) RecursiveQueryFree(RecursiveQuerySlot(query_));
}

TQuery *RecursiveQuery(int slot)
{
    // Below 1 means not created yet and gives null, while a command, a free slot or a number
    // beyond the pool raises.
    if (slot < 1) return nullptr;
    PoolSlot &s = slotAt(slot);
    if (s.kind != pkSelect && s.kind != pkQuery) slotNotFound();
    return s.query.get();
}

QVariant RecursiveQueryValues(int slot)
{
    if (slot < 1) return Funcoes::VarNull();
    PoolSlot &s = slotAt(slot);
    // Reads the current record without moving it: the bare value for one field, a list for
    // several, and Null when the slot holds no query.
    if (s.kind != pkSelect && s.kind != pkQuery) return Funcoes::VarNull();
    const QList<TField *> &fields = s.query->Fields();
    if (fields.size() == 1) return fields.first()->Value();
    QVariantList values;
    for (TField *field : fields) values << field->Value();
    return values;
}

void RecursiveQueryFree(int slot)
{
    if (slot <= 0) return;
    PoolSlot &s = slotAt(slot);
    // Closed before it is destroyed, and the slot is marked free at the end: if Close throws, the
    // slot remains taken. The caller's variable keeps its number, so it must be reset before it is
    // used to create another query.
    if (s.query) s.query->Close();
    s.query.reset();
    s.command.reset();
    s.kind = pkFree;
}

void CheckEmptyQuery(std::initializer_list<TQuery *> queries)
{
    for (TQuery *query : queries) {
        try {
            // Nulls go in before the query runs again, and its rows are then tested. The first
            // query that fails ends the check of the ones after it.
            query->Parameters().SetAllNull();
            query->Requery();
            // A query must return nothing when its parameters are Null.
            if (!query->IsEmpty())
                Funcoes::Nunca(QStringLiteral("A consulta '%1' retornou registros com os parâmetros nulos.")
                                   .arg(query->Name()));
        } catch (...) {
            showFailingSql(query->SQL());
            throw;
        }
    }
}

QString DataSetToStr(const QString &sql, const QVariant &params, const QString &lineSeparator,
                     const QString &fieldSeparator, bool withHeader)
{
    int slot = -1;
    try {
        TQuery *query = RecursiveQuery(slot, params, sql, pltOptimistic, pctKeyset, true);
        // The text is built before the slot is freed, because freeing destroys the query. A
        // statement without rows is still executed and gives an empty text.
        const QString text = query ? DataSetToStr(query, lineSeparator, fieldSeparator, withHeader) : QString();
        RecursiveQueryFree(slot);
        return text;
    } catch (...) {
        if (slot >= 1) RecursiveQueryFree(slot);
        throw;
    }
}

// =============================================================================================
// Datasets and connections

namespace {

// Failures while opening or closing name the dataset: "Name:\nmessage".
[[noreturn]] void rethrowNamed(TDataSet *dataSet, Exception &e)
{
    // The message is changed in the exception being handled, and the bare throw keeps its real
    // type, so this may be called from a handler alone. When a lookup dataset fails, every level
    // adds its name: "Outer:\nLookup:\nmessage".
    e.setMessage(dataSet->Name() + QStringLiteral(":\n") + e.message());
    throw;
}

} // namespace

void AbreDataSet(TDataSet *dataSet)
{
    if (!dataSet) return;
    // A dataset that is already active merely gains one more holder; its lookup datasets are not
    // opened or counted again.
    if (!dataSet->Active()) {
        try {
            for (TField *field : dataSet->Fields())
                if (field->FieldKind() == fkLookup) AbreDataSet(field->LookupDataSet);
            dataSet->Open();
        } catch (Exception &e) {
            if (auto *query = qobject_cast<TQuery *>(dataSet)) showFailingSql(query->SQL());
            rethrowNamed(dataSet, e);
        }
    }
    // Reached after a successful open, so a failed one leaves no count to be closed.
    ++dataSet->openCount_;
}

void FechaDataSet(TDataSet *dataSet)
{
    if (!dataSet) return;
    // Only the close that ends the count gives back the lookup datasets it opened: a
    // further close must not take opens that other holders still count on.
    const bool counted = dataSet->openCount_ > 0;
    // After two opens the first close brings the count to 1 and stops there; the second reaches 0
    // and closes. A dataset opened without AbreDataSet has count 0 and closes at once, leaving its
    // lookup datasets alone.
    if (counted) --dataSet->openCount_;
    if (dataSet->openCount_ > 0) return;
    try {
        // Edits not yet posted are discarded.
        if (dataSet->isEditing()) dataSet->Cancel();
        if (counted) {
            // Works on a copy of the list and walks it backwards, so the lookup datasets are given
            // back in the reverse order of their opening.
            const QList<TField *> fields = dataSet->Fields();
            for (auto it = fields.crbegin(); it != fields.crend(); ++it)
                if ((*it)->FieldKind() == fkLookup) FechaDataSet((*it)->LookupDataSet);
        }
        if (dataSet->Active()) dataSet->Close();
    } catch (Exception &e) {
        rethrowNamed(dataSet, e);
    }
}

void OpenDataSets(std::initializer_list<TDataSet *> dataSets)
{
    Funcoes::StartWait();
    try {
        // If one fails, those before it stay open and counted; the caller has to close them.
        for (TDataSet *dataSet : dataSets) AbreDataSet(dataSet);
    } catch (...) {
        Funcoes::StopWait();
        throw;
    }
    Funcoes::StopWait();
}

void CloseDataSets(std::initializer_list<TDataSet *> dataSets)
{
    // An error stops the loop, and the datasets after it keep their counts.
    for (TDataSet *dataSet : dataSets) FechaDataSet(dataSet);
}

void ConnectDataBase(TConnection *connection)
{
    // The count rises after Open succeeds, so a failed connection can be tried again and needs no
    // matching disconnect.
    if (connection->connectCount_ == 0) connection->Open();
    ++connection->connectCount_;
}

void DisConnectDataBase(TConnection *connection)
{
    // A disconnect too many is ignored, which keeps the count from going below zero and upsetting
    // the next connect.
    if (connection->connectCount_ <= 0) return;
    if (--connection->connectCount_ == 0) connection->Close();
}

QString FieldNames(TDataSet *dataSet)
{
    QStringList names;
    // Joined by semicolons, the form the text builders above take as a field list.
    for (TField *field : dataSet->Fields()) names << field->FieldName();
    return names.join(u';');
}

QString GetDataFieldNames(TDataSet *query, const QString &separator)
{
    return query->GetDataFieldNames().join(separator);
}

QString GetDisplayLabels(TDataSet *dataSet, const QString &fieldList)
{
    QStringList labels;
    for (TField *field : dataSet->GetFieldList(fieldList)) labels << field->DisplayName();
    return labels.join(u';');
}

void MyClearFields(TDataSet *dataSet, const QString &fieldList)
{
    for (TField *field : dataSet->GetFieldList(fieldList)) field->Clear();
}

int RecordsInDataSource(TDataSource *dataSource)
{
    // -1 tells a missing dataset from an empty one, whose count is 0.
    if (!dataSource || !dataSource->DataSet()) return -1;
    return dataSource->DataSet()->RecordCount();
}

namespace {

void checkRequired(const QList<TField *> &fields, bool all)
{
    // All the missing fields are collected first, so that one message names them together.
    // Calculated and lookup fields are passed over, and with `all` a field counts even when it is
    // not marked Required.
    QList<TField *> missing;
    for (TField *field : fields)
        if (field->FieldKind() == fkData && field->IsNull() && (all || field->Required)) missing << field;
    if (missing.isEmpty()) return;
    try {
        // Moving the focus is a courtesy: if it fails, the message about the missing fields must
        // still reach the user.
        missing.first()->FocusControl();
    } catch (...) {
    }
    throw EDatabaseError(RequiredFieldsMessage(missing));
}

} // namespace

void CheckRequiredFields(std::initializer_list<TField *> fields, bool all) { checkRequired(QList<TField *>(fields), all); }

void CheckRequiredFields(TDataSet *dataSet) { checkRequired(dataSet->Fields(), false); }

void MyCheckRange(TField *field, double minimum, double maximum)
{
    MyCheckRange(field, field->AsFloat(), minimum, maximum);
}

void MyCheckRange(TField *field, double value, double minimum, double maximum)
{
    // Both limits belong to the range. The test is written for acceptance, so a value that is not
    // a number fails both comparisons and is refused.
    if (value >= minimum && value <= maximum) return;
    const auto g = [](double v) { return Funcoes::VarAsString(v); };   // %g: 15 digits, local decimal point
    throw EDatabaseError(QStringLiteral("Desculpe, %1 não é um valor válido para o campo '%2'.\n"
                                        "A faixa de valores pemitida é de %3 a %4")
                             .arg(g(value), field->DisplayName(), g(minimum), g(maximum)));
}

QString DataSetToStr(TDataSet *dataSet, const QString &lineSeparator, const QString &fieldSeparator, bool withHeader)
{
    QStringList lines;
    if (withHeader) {
        QStringList labels;
        for (TField *field : dataSet->Fields()) labels << field->DisplayName();
        lines << labels.join(fieldSeparator);
    }
    // Walks the dataset from its first record and leaves it at the end; the former position is not
    // restored.
    dataSet->First();
    while (!dataSet->Eof()) {
        QStringList texts;
        for (TField *field : dataSet->Fields()) {
            QString text = field->AsString();
            // Control characters, tabs and line breaks among them, become "~", so a value "a\nb"
            // prints as "a~b" and cannot split its line.
            for (QChar &c : text)
                if (c.unicode() < 32) c = u'~';
            // Null and an empty text look the same in the result.
            texts << (text.isEmpty() ? QStringLiteral("<NULL>") : text);
        }
        lines << texts.join(fieldSeparator);
        dataSet->Next();
    }
    return lines.join(lineSeparator);
}

void ImpossivelGravar2(const QString &detail)
{
    Funcoes::MyExcept(QStringLiteral("Desculpe, no momento é impossível gravar:\r\n\r\n*") + detail +
                      QStringLiteral("\r\n\r\nIsto ocorre quando os dados de referência são modificados por outra "
                                     "instância do sistema.\r\nPor favor, cancele a presente inclusão/edição e "
                                     "tente de novo."));
}

std::vector<TDateTime> Feriados()
{
    // One argument fills both places of %1, since arg replaces every occurrence of the marker. The
    // ORDER BY makes the returned days ascending, and Null codes are left out.
    const TSqlRows rows = ResolveConnection(nullptr, {})->Select(
        QStringLiteral("SELECT Código FROM Feriados WHERE (Funcional = %1) OR (Bancário = %1) ORDER BY Código")
            .arg(SrvTrue()));
    std::vector<TDateTime> days;
    for (const QVector<QVariant> &row : rows.rows)
        if (!Funcoes::VarIsNull(row.at(0))) days.push_back(Funcoes::VarAsDateTime(row.at(0)));
    return days;
}

} // namespace DataBase
