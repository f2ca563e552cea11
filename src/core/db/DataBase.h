#pragma once
// DataBase: the one door through which the system runs SQL on the default connection.
//
// - Query helpers: the shared query and command, one-row reads (LookupQuery, ResultQuery,
//   QueryServer, KeyExists), the UPDATE/INSERT/DELETE builders, the rows-affected counter,
//   a pool of 255 reusable queries and commands for loops, counted opening of datasets and
//   small dataset utilities.
// - SQL dialect builders (Srv...): fragments that are right for the provider of the default
//   connection. Jet (1) and SQL Server (2) keep their classic forms; SQLite (3) and
//   PostgreSQL (4) get forms with the results the SQL Server form gives there. Without a
//   default connection (0) or with an unknown provider (-1) the SQL Server form is written.
//
// SQL is text; values from outside enter as `:Name` parameters or through SrvQuotedStr.
// Field lists are names separated by ";"; a QVariant holds one value for one name or a
// QVariantList (indexed from 0) for several.
//
// Like the connections and datasets it works on (see Conexao.h), the module is used from the
// user-interface thread only: its shared query, command and pool are not guarded. A thread of
// its own (a backup) works on a TConnection it opened itself, not through this module.

#include "core/db/Conexao.h"
#include "core/db/FieldTypes.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>
#include <initializer_list>
#include <vector>

class TDataSet;
class TDataSource;
class TField;
class TQuery;
class TCommand;

namespace DataBase {

// =============================================================================================
// Provider

// The provider of a provider name or of a whole connection string (its Provider item).
int ProviderID(const QString &text);
// The provider of the default connection; 0 when there is none.
int ProviderID();

// Makes ProviderID() answer `provider` while the object lives (nests). For writing the
// dialect of another provider as text, without a connection to it.
class ScopedProvider {
public:
    explicit ScopedProvider(int provider);
    ~ScopedProvider();
    ScopedProvider(const ScopedProvider &) = delete;
    ScopedProvider &operator=(const ScopedProvider &) = delete;

private:
    int previous_;
};

// =============================================================================================
// The logged-in user's groups, read from the session record (Funcoes::InfoSessao), and the
// failing-SQL viewer

quint32 GroupSet();   // bit n: the user belongs to rule n
// The user belongs to the administrators' rule (code 1).
bool Grupo_Administradores();

// The text of a failing statement is shown only when the policy answers true (an
// authenticated administrator); without a policy nobody sees SQL.
void SetSqlViewerPolicy(std::function<bool()> isAuthenticatedAdmin);
// What the policy answers now: whether statements may be shown to the logged-in user.
bool SqlViewerAllowed();
// What shows the text (a text viewer window); without one nothing is shown. It gets one
// text: the failing statement and, after a blank line, the driver's own words.
void SetSqlViewer(std::function<void(const QString &sql)> viewer);
// A failure the program tells the operator in words of its own (a connection refused at
// start-up): the driver's words, with the statement when there is one, go to the program's
// log and to the SQL viewer as above, never into the operator's message. An error with neither
// statement nor driver's words is the program's own refusal (a required field left empty, a
// filter it cannot read): the engine refused nothing, so it goes to neither. True when the
// viewer showed the failure.
bool RegistraFalha(const EDatabaseError &e);
// While one lives, a statement that fails is not shown in the viewer the moment it fails: for
// code that expects the refusal and answers it itself (a key another station took first). A
// failure it lets through reaches the viewer where it is told to the operator (RegistraFalha).
class TFalhaEsperada {
public:
    TFalhaEsperada();
    ~TFalhaEsperada();
    TFalhaEsperada(const TFalhaEsperada &) = delete;
    TFalhaEsperada &operator=(const TFalhaEsperada &) = delete;
};

// =============================================================================================
// Query helpers

// Text builders (no database involved).
QString QueryKey(const QString &keyFields);   // "(A = :A) AND (B = :B)"
QString SelectStr(const QString &fields, const QString &table, const QString &condition = {},
                  const QString &order = {});
QString LookupQueryText(const QString &table, const QString &keyFields, const QString &fields,
                        const QString &condition = {}, const QString &order = {});
// The UPDATE text; params receives the values of its parameters in order of appearance.
QString UpdateQueryText(const QString &table, const QString &keyFields, const QVariant &keyValues,
                        const QString &fields, const QVariant &values, const QString &condition,
                        QVariantList &params);
QString InsertQueryText(const QString &table, const QString &fields);
QString DeleteQueryText(const QString &table, const QString &keyFields, const QString &condition = {});
// The values of `count` parameters: none; the whole value for one; the elements for several.
QVariantList ParameterValues(int count, const QVariant &values);

// The shared read-only query and the shared command on the default connection.
TQuery *QueryObject();
TCommand *CheckADOCommand();
// Fills the parameters of a query or command by the rule of ParameterValues.
void SetParameters(TQuery *query, const QVariant &values);
void SetParameters(TCommand *command, const QVariant &values);

// The first row: one value for one field, a QVariantList for several, Nulls when no row.
QVariant LookupQuery(const QString &table, const QString &keyFields, const QVariant &keyValues,
                     const QString &fields, const QString &condition = {}, const QString &order = {});
// The first row where condition holds. It takes no order: with one, four texts would read as
// (table, fields, condition, order) and a text key passed to the form above would silently
// become a condition. Give an order through the form above with empty key fields.
QVariant LookupQuery(const QString &table, const QString &fields, const QString &condition = {});
QVariant QueryServer(const QString &expression);   // "SELECT " + expression
QVariant ResultQuery(const QString &sql, const QVariant &params = {});
bool KeyExists(const QString &table, const QString &keyFields, const QVariant &keyValues,
               const QString &condition = {});
bool KeyExists(const QString &table, const QString &condition);

void UpdateQuery(const QString &table, const QString &keyFields, const QVariant &keyValues,
                 const QString &fields, const QVariant &values, const QString &condition = {});
void InsertQuery(const QString &table, const QString &fields, const QVariant &values);
void DeleteQuery(const QString &table, const QString &keyFields, const QVariant &keyValues,
                 const QString &condition = {});
void SQLExec(const QString &sql, const QVariant &params = {});
void ExecSQL(const QString &sql, bool showOnError = false);
// A value of -1 or more is stored first; below -1 only reads. Returns the counter.
int MyRowsAffected(int value = -2);

// Runs an INSERT and returns the key the same statement generated (INSERT ... RETURNING).
// The way to learn a new row's identity on our engines (see SrvLastID).
qint64 InsertReturningID(const QString &insertSql, const QVariant &params, const QString &keyColumn);

// =============================================================================================
// The pool of 255 reusable queries and commands (slots 1 to 255)

constexpr int PoolSize = 255;
enum TPoolKind : int { pkFree = 0, pkSelect = 1, pkQuery = 2, pkCommand = 3 };
// Lock and cursor types of the data-access layer.
enum TPoolLockType : int { pltReadOnly = 1, pltPessimistic = 2, pltOptimistic = 3, pltBatchOptimistic = 4 };
enum TPoolCursorType : int { pctForwardOnly = 1, pctKeyset = 2, pctDynamic = 3, pctStatic = 4 };

// Slot below 1: takes the lowest free slot for `sql` and stores its number in slot. The
// statement is a query when the engine says it yields rows (kind 1 when its text begins with
// SELECT, else 2), otherwise a command (3). Then runs it with params: returns the query or
// nullptr (a command, or a free slot).
TQuery *RecursiveQuery(int &slot, const QVariant &params, const QString &sql,
                       int lockType = pltReadOnly, int cursorType = pctStatic, bool prepared = false);
// A new slot, opened without parameters; free it with RecursiveQueryFree(RecursiveQuerySlot(query)).
TQuery *RecursiveQuery(const QString &sql, int lockType = pltReadOnly, int cursorType = pctStatic,
                       const QVariant &params = {});
// The query of a slot; nullptr below 1; raises beyond 255 or for a slot without a query.
TQuery *RecursiveQuery(int slot);
QVariant RecursiveQueryValues(int slot);
void RecursiveQueryFree(int slot);
// The slot that holds a query of the pool; 0 for any other query.
int RecursiveQuerySlot(const TQuery *query);

// A query opened in a fresh slot for one read, its slot given back when the holder goes,
// errors included.
class TConsultaAvulsa {
public:
    explicit TConsultaAvulsa(const QString &sql, const QVariant &params = {})
        : query_(RecursiveQuery(sql, pltReadOnly, pctStatic, params)) {}
    ~TConsultaAvulsa();
    TConsultaAvulsa(const TConsultaAvulsa &) = delete;
    TConsultaAvulsa &operator=(const TConsultaAvulsa &) = delete;
    TQuery *operator->() const { return query_; }
    TQuery *get() const { return query_; }

private:
    TQuery *query_;
};
int LocateIndex();                                  // the lowest free slot; 0 when none
int CreateQuery(const QString &sql, int lockType, int cursorType, bool prepared);
int PoolKind(int slot);                             // for tests and diagnostics

// =============================================================================================
// Datasets and connections

void AbreDataSet(TDataSet *dataSet);
void FechaDataSet(TDataSet *dataSet);
void OpenDataSets(std::initializer_list<TDataSet *> dataSets);
void CloseDataSets(std::initializer_list<TDataSet *> dataSets);
void ConnectDataBase(TConnection *connection);
void DisConnectDataBase(TConnection *connection);

QString FieldNames(TDataSet *dataSet);
QString GetDataFieldNames(TDataSet *query, const QString &separator);
QString GetDisplayLabels(TDataSet *dataSet, const QString &fieldList);
void MyClearFields(TDataSet *dataSet, const QString &fieldList);
int RecordsInDataSource(TDataSource *dataSource);
// The fields that are null (with all false, only the required ones among them) refuse with
// RequiredFieldsMessage naming every one; the first is asked to focus its control.
void CheckRequiredFields(std::initializer_list<TField *> fields, bool all);
void CheckRequiredFields(TDataSet *dataSet);
void MyCheckRange(TField *field, double minimum, double maximum);
void MyCheckRange(TField *field, double value, double minimum, double maximum);
void CheckEmptyQuery(std::initializer_list<TQuery *> queries);
QString DataSetToStr(const QString &sql, const QVariant &params, const QString &lineSeparator,
                     const QString &fieldSeparator, bool withHeader);
QString DataSetToStr(TDataSet *dataSet, const QString &lineSeparator, const QString &fieldSeparator,
                     bool withHeader);
[[noreturn]] void ImpossivelGravar2(const QString &detail);

// =============================================================================================
// SQL dialect builders

QString SrvQuotedStr(const QString &text);   // 'O''Brien'
QString SrvQuoted(const QString &text);
QString SrvBool(bool value);
QString SrvTrue();
QString SrvFalse();
QString SrvNumber(double value);             // 1.5 whatever the local decimal separator
QString SrvFloat(double value);              // 0 gives NULL
QString SrvCur(Currency value, bool nullIfZero = false);
// A date-time literal; 0 is today. Jet and SQL Server round to their precision (.997);
// SQLite and PostgreSQL keep the exact milliseconds.
QString SrvFDateTime(TDateTime value);
// A parameter value as a literal of the field type.
QString SrvParamValueToStr(const QVariant &value, TFieldType type);
QString SrvNeverCond();
QString SrvEverCond();
QChar SrvWildCard(QChar c);
// The condition "expression LIKE pattern" ignoring case and accents, the pattern being the
// operator's text with % and _ (quoted here). SQLite and PostgreSQL compare fn_TextoDeBusca
// of the expression (PostgreSQL: cast to text) with the pattern folded the same way, without
// an escape character; Jet and SQL Server write the plain LIKE (their collation ignores both).
QString SrvLikeFolded(const QString &expression, const QString &pattern);
// The same with the pattern bound: "expression LIKE :param" ignoring case and accents, the
// parameter's value made by SrvLikeFoldedText from the operator's text, whose "%" and "_" stand
// for themselves ("*" and "?" are the wildcards, as in SrvLikeText).
QString SrvLikeFoldedParam(const QString &expression, const QString &param);
QString SrvLikeFoldedText(const QString &typed);
// The operator's text as a bound LIKE pattern: "%", "_" and the escape character itself stand
// for themselves, "*" and "?" are the wildcards (SrvWildCard). Use the value with
// SrvLikeParam's condition, which names the same escape character (Jet: brackets instead).
QString SrvLikeText(const QString &typed);
// "expression LIKE :param" with the escape character of SrvLikeText, ignoring case as the
// server collation does (PostgreSQL: ILIKE; SQLite's LIKE ignores case already).
QString SrvLikeParam(const QString &expression, const QString &param);
// The bounds of every text that starts with a typed number of digits and "-" (a telephone):
// "3333-4449" gives from "3333-4449" to before "3333-445". "expression >= :from AND
// expression < :to" beside the LIKE then reads a range of the column's index instead of every
// row. The range holds every such text in byte order and in a language's collation too, where
// "-" may weigh nothing (hence an upper bound of digits alone); it may hold a few more, which
// the LIKE drops. False for any other text (no bounds); an empty upTo when the number is all
// nines (no upper bound).
bool SrvNumberPrefixBounds(const QString &typed, QString &from, QString &upTo);
// The day of a date-time as text, "dd/mm/yyyy" (Sortable false), or in a form that sorts in
// calendar order, "yyyy.mm.dd" (Sortable true).
QString SrvDayText(const QString &expression, bool Sortable);
// An ORDER BY item of text in Portuguese alphabetical order: "Nome" or "Nome DESC" gets the
// collation ptbr before its direction on SQLite and PostgreSQL ("Nome COLLATE ptbr DESC");
// the classic forms are the item itself. Text expressions only: PostgreSQL refuses a
// collation on numbers and dates.
QString SrvOrderText(const QString &item);

QString SrvIIf(const QString &condition, const QString &thenExpr, const QString &elseExpr);
// The sale kinds of a launch, "(+L.Tipo BETWEEN 16 AND 64)" for the alias L. The range is
// almost every launch, so it must not pick the index: SQLite would take the kind and date
// index for it and read every sale ever made instead of a day's or a month's by their date.
// The unary plus (same value on every engine) keeps the column out of the plan.
QString SrvTiposDeVenda(const QString &alias = QStringLiteral("L"));
QString SrvIsNull(const QString &expression, const QString &defaultExpr);
QString SrvNullIf(const QString &expression, const QString &value);
// A money amount over a floating-point divisor (a line's price over its factor), Null where
// the divisor is 0 or Null. PostgreSQL divides exactly, in NUMERIC, and takes the amount as it
// is where the divisor is 1: turning a NUMERIC into a double goes through its text there,
// which costs more than the rest of a grouped statement over many lines.
QString SrvMoneyOver(const QString &money, const QString &divisor);
// The texts joined end to end: "a + b" on SQL Server, "a & b" on Jet, "a || b" on SQLite and
// PostgreSQL. A Null part makes the whole Null: wrap parts that may be Null in SrvIsNull.
QString SrvConcat(const QStringList &parts);
QString SrvForceDate(const QString &expression);   // the day, at midnight; Null is day 0
QString SrvDate();
QString SrvNow();
QString SrvDatePart(const QString &part, const QString &expression);
QString SrvCast(const QString &expression, int varType, int size = 0);
QString SrvTruncate(const QString &expression, qint16 decimals);
QString SrvRound(const QString &expression, qint16 decimals);
QString SrvCeil(const QString &expression);
QString SrvStatment(const QString &op);

QString SrvBwAnd();
QString SrvBwOr();
// The exclusive-or operator. SQLite has none: there only the two-argument form works.
QString SrvBwXor();
QString SrvBwXor(const QString &a, const QString &b);
QString SrvByteInByteSet(int mask, const QString &expression, bool all);

bool SrvObjectExists(const QString &name);
bool SrvIsSequenced(const QString &table);
// SQL Server only: the table's current identity (or the session's last one). Our engines
// answer 0: a table-wide or session-wide last identity can be another workstation's row;
// the key of a new row comes from the INSERT itself (InsertReturningID, TQuery posts).
qint64 SrvLastID(const QString &table, bool needsTransaction);
qint64 SrvLastID();
QString SrvWithIndex2(const QString &table, const QString &columns);
// The SELECT statement limited to its first `rows` rows: "TOP n" after SELECT (after
// DISTINCT when there is one) on Jet, SQL Server and unknown providers, " LIMIT n" at the end
// on SQLite and PostgreSQL (a trailing ";" is dropped first). A statement not beginning with
// SELECT raises: the limit has no place in it.
QString SrvFirstRows(const QString &select, int rows);
QString SrvExclusiveFieldValue(const QString &table, const QString &field, const QString &base);

TDateTime SrvEncodeDate(TDateTime date, TDateTime time);
TDateTime SrvPredDateTime(TDateTime value);

// The official and banking holidays of `Feriados` on the default connection: the reader of
// business days (Funcoes::SetHolidayReader) that the data module installs.
std::vector<TDateTime> Feriados();

} // namespace DataBase

// Identifier claims and transactions, the temporary database and SQL trace, and the schema
// questions live in files of their own in the same namespace; DataBase.h is the module's one
// header.
#include "core/db/DataBaseSchema.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/DataBaseTransacoes.h"
