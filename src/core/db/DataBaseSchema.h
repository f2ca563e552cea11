#pragma once
// DataBase: scratch tables on the temporary database, questions about the structure of the
// default connection's database, small SQL-text parsers and the identity repair of a
// replicated branch database.
//
// Structure questions read the engine's catalogue (SQLite's sqlite_master and pragmas,
// PostgreSQL's pg_catalog in the current search path). Names are compared without case, so
// a name asked as written in the schema ("Código") finds what PostgreSQL keeps folded
// ("código"); names returned take the schema's spelling (CanonicalName, Conexao.h).
// Lists of names are ";"-separated.

#include "core/db/Conexao.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class TDataSet;
class TTable;

namespace DataBase {

// =============================================================================================
// Scratch tables

// Create: opens the temporary connection (counted ConnectDataBase) and runs CreateTempTable.
// Otherwise: DropTempTable, then closes the temporary connection (DisConnectDataBase).
void TemporaryTable(TTable *dataSet, bool create);
// Points the dataset at a table of its own in the temporary database. Its table name names
// the table; without one a new name "temp_" + DecriptNumber() is drawn. An existing table of
// that name is emptied, otherwise it is created from the dataset's field definitions (or,
// without definitions, from its data fields), with the primary key of its IndexFieldNames.
// The caller then opens the dataset.
void CreateTempTable(TTable *dataSet);
// Cancels a pending edit or insert and closes the dataset; the table stays until the
// temporary database goes.
void DropTempTable(TTable *dataSet);
// Nine random lower-case letters and digits.
QString DecriptNumber();

// =============================================================================================
// Structure of the default connection's database

struct TInfoTable {
    QString TableName;            // the table asked for
    QString PrimaryIndexFields;   // "A;B"; empty when the table has no primary key
};

// A table (not a view) of that name exists.
bool TableExists(const QString &table);
// The table or view has every listed column ("A;B"). False when it does not exist; never
// raises, and never disturbs a transaction of the caller.
bool FieldExists(const QString &table, const QString &fields);
// A function (function true) or a procedure of that name exists. SQLite has functions only
// (the built-in ones and those the connection registers), no procedures.
bool ProcedureExists(const QString &name, bool function);
// The primary-key columns in key order.
QString GetPrimaryKeys(const QString &table);
// The columns in table order, without computed (generated) ones.
QString GetFieldNames(const QString &table);
// Adds "Table;Column" for every foreign-key column of any table that references `table`,
// ordered by table and then by column position.
void GetRelationships(const QString &table, QStringList &list);
TInfoTable GetTableInfo(const QString &table);

// One index of a table: its name, its columns in index order ("A;B"), whether it is the
// primary key and whether its values are unique (the primary key is). Partial and expression
// indexes are left out: they do not make their columns unique or searchable as such.
struct TIndexDef {
    QString Name;
    QString Fields;
    bool Primary = false;
    bool Unique = false;
};
// The table's indexes by name, as the engine's catalogue has them (SQLite keeps no index for
// an INTEGER PRIMARY KEY: its primary key is given as an index named "PK_" + table). Read
// once per connection and table; a change of structure reads them again. Empty for a table
// that does not exist.
QList<TIndexDef> GetIndexDefs(TConnection &connection, const QString &table);
QList<TIndexDef> GetIndexDefs(const QString &table);

// =============================================================================================
// SQL text

// The text of a clause of a statement, trimmed: what follows the clause keyword up to the
// next clause keyword. Clauses: "SELECT", "FROM", "INNER JOIN", "LEFT JOIN", "RIGHT JOIN",
// "WHERE", "ORDER BY", "OUTER JOIN", "GROUP BY", "UNION"; the text is cut at the first
// occurrence of any keyword that follows the clause in this list. Keywords are whole words in
// any case; those inside quoted text or a sub-SELECT do not count. Empty when the clause does
// not occur; a clause outside the list that occurs raises "Cláusula '<clause>' desconhecida.".
QString ExtractSQLClause(const QString &sql, const QString &clause);
// The FROM clause without "(": "Clientes A", "Pedidos P".
QString ExtractSQLTableName(const QString &sql);
// The table of a dataset: a TTable's table name, the FROM clause of a TQuery's SQL (as
// ExtractSQLTableName); empty for other datasets.
QString GetTableName(TDataSet *dataSet);

// =============================================================================================
// Identity ranges of a replicated branch

// When the database takes part in an active replication (active, unit and publication as
// the replication record gives them), moves each identity primary key whose next number lies
// outside this branch's range into it: to the range's low bound, or past the highest key
// already in the range, or past the number of the table's range trigger ("-- Intervalo: N..").
// The ranges are the `Parâmetros` of the `Replicações` row of the unit and publication:
// "SmallInt=<low>..<high>;Int=<low>..<high>". PostgreSQL moves the column's sequence; SQLite
// can only raise an AUTOINCREMENT table's counter above its highest row: a table it cannot
// move raises "Desculpe, a numeração da tabela '<table>' não pode ser levada ao intervalo de
// <low> a <high>.".
void RestoreIdentity(bool active, int unit, int publication);
// "Desculpe, dados de intervalo de numeração não encontrados."
[[noreturn]] void SubErro();

} // namespace DataBase
