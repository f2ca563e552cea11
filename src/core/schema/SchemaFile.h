#pragma once
// SchemaFile: the schema file (.zqs) that creates and upgrades the database.
//
// A UTF-8 text file: header lines "Name=Value" (Layout, Database, DateTime "yyyymmddhhnnss",
// Provider) and five sections, each between a line holding its marker and a line holding the
// end marker ("[TABLES]" ... "[/TABLES]"). Each section is a recordset in the persisted XML
// form of the classic data-access rowsets (schema s:Schema of AttributeTypes, then rs:data
// with one z:row per row, Null values left out), one row per line.
//
// The four structure sections are the schema rowsets of the same names, so a comparison reads
// the file and the live database (LiveRowsets) with the same routines:
//   [TABLES]       TABLE_NAME, TABLE_TYPE ("TABLE" or "VIEW")
//   [COLUMNS]      TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, COLUMN_DEFAULT, IS_NULLABLE,
//                  DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, COLUMN_FLAGS,
//                  IDENTITY_SEED (the identity's first number when above 1, else Null; the live
//                  side leaves it Null: it matters only when a table is created)
//   [INDEXES]      TABLE_NAME, INDEX_NAME, ORDINAL_POSITION, PRIMARY_KEY, UNIQUE, COLUMN_NAME,
//                  FILTER_CONDITION (the condition of a filtered index on each of its rows, as the
//                  source writes it; Null for the others; files without the column have none)
//   [FOREIGNKEYS]  FK_TABLE_NAME, FK_NAME, ORDINAL, FK_COLUMN_NAME, PK_TABLE_NAME, PK_COLUMN_NAME,
//                  DELETE_RULE ("CASCADE" or "NO ACTION")
//   [SCRIPTS]      SCRIPT_NAME, SCRIPT_SYSTEMS, SCRIPT_MODIFIED, SCRIPT_CONSTRAINT, SCRIPT_COMMAND
//
// DATA_TYPE holds the data-type codes below and describes the column as both engines store it
// (bit and tinyint are SMALLINT there, so 2; money is NUMERIC(19,4), so 131 with 19 and 4),
// which is what the live side reads back. COLUMN_FLAGS: an identity column has exactly
// ISFIXEDLENGTH (16); other columns WRITEUNKNOWN, ISFIXEDLENGTH for fixed-size types,
// ISNULLABLE|MAYBENULL when nullable, ISLONG for text and blob. Texts are wide (130): varchar
// with its length, char with ISFIXEDLENGTH, text with ISLONG and length 1073741823.
// COLUMN_DEFAULT is in the neutral form of SchemaModel (a number, 'text' or now).
//
// Views travel as scripts named "VIEW " + view name whose command drops and creates the view
// ("DROP VIEW IF EXISTS v", "GO", "CREATE VIEW v AS ..."): they read tables, so a synchronisation
// runs them after the tables and foreign keys exist. They come after the other scripts.

#include "core/db/Conexao.h"
#include "core/schema/SchemaModel.h"
#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace SchemaFile {

// Data-type codes of the rowsets.
enum TAdoType : int {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
    adBoolean = 11, adUnsignedTinyInt = 17, adUnsignedSmallInt = 18, adBigInt = 20, adGUID = 72,
    adBinary = 128, adChar = 129, adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134,
    adDBTimeStamp = 135, adVarChar = 200, adVarWChar = 202,
};
// Column flags.
enum TColumnFlag : int {
    flWriteUnknown = 0x08, flIsFixedLength = 0x10, flIsNullable = 0x20, flMayBeNull = 0x40, flIsLong = 0x80,
};
constexpr int kLongTextSize = 1073741823;
constexpr int kLongBinarySize = 2147483647;

const QString kScripts = QStringLiteral("[SCRIPTS]");
const QString kTables = QStringLiteral("[TABLES]");
const QString kColumns = QStringLiteral("[COLUMNS]");
const QString kIndexes = QStringLiteral("[INDEXES]");
const QString kForeignKeys = QStringLiteral("[FOREIGNKEYS]");
const QString kViewScriptPrefix = QStringLiteral("VIEW ");
// The Provider of a file written from the schema source: its defaults are neutral and suit
// either engine. ProviderIsValid accepts it.
const QString kSourceProvider = QStringLiteral("GestaoBar.Schema.1");
const QString kLayout = QStringLiteral("1");

struct TSchemaScript {
    QString name;
    QString systems;             // empty or containing "*": every installation
    TDateTime modified;
    QString constraint;          // a query whose first value must be "1"; empty: run
    QString command;             // batches separated by lines holding only "GO"
};

struct TSchemaFileContents {
    QString layout, database, dateTime, provider;   // header values as written
    TSqlRows scripts, tables, columns, indexes, foreignKeys;
};

// ---------------------------------------------------------------------------------------------
// Reading

// The file's lines (UTF-8; CR LF or LF). Raises "Desculpe, o arquivo de sincronização não foi
// encontrado." when it does not exist.
QStringList ReadLines(const QString &fileName);
// The value of the first line "name=value" whose name matches without case; empty when none.
QString HeaderValue(const QStringList &lines, const QString &name);
// The DateTime header ("yyyymmddhhnnss") as a date-time; 0 when missing or invalid.
TDateTime HeaderDateTime(const QStringList &lines);
// HeaderDateTime in the local short date and long time formats, or "?" when missing.
QString HeaderDateTimeText(const QStringList &lines);
// The Provider value names a provider the file may come from: our own source provider, or
// one whose ProviderOf is 1 or more.
bool ProviderIsValid(const QString &provider);
// One section's recordset. The marker line is found without case, then the first end-marker
// line ("[" + "/" + rest) after it. Raises "Desculpe, arquivo inválido, sessão <marker> não
// encontrada." or "Desculpe, arquivo inválido, sessão <end marker> não finalizada."; a section
// that is not a valid recordset raises the reader's error.
TSqlRows SubReadSectionInfo(const QStringList &lines, const QString &marker);
// The header and the five sections.
TSchemaFileContents ReadSchemaFile(const QString &fileName);

// A persisted XML recordset: columns with their types (TFieldType by the XML data type, size
// from maxLength) and rows with values in the program's types (QString, int, qint64, bool,
// double, TDateTime; absent attribute = Null). Raises Exception "Recordset XML inválido: ..."
// on malformed input.
TSqlRows ReadRowset(const QString &xml);
// The persisted XML form of a recordset, one row per line (newlines in values escaped).
QString WriteRowset(const TSqlRows &rows);

// ---------------------------------------------------------------------------------------------
// Writing

void WriteSchemaFile(const QString &fileName, const TSchemaFileContents &contents);
// The contents for a schema from its source: header (Layout kLayout, Database, DateTime of
// `made`, Provider kSourceProvider), the structure rowsets, the given scripts followed by one
// script per view (modified `made`).
TSchemaFileContents ContentsFromSchema(const SchemaModel::TSchema &schema, const QString &database, TDateTime made,
                                       const QList<TSchemaScript> &scripts = {});

// ---------------------------------------------------------------------------------------------
// Rowsets and the model

TSqlRows TablesRowset(const SchemaModel::TSchema &schema);
TSqlRows ColumnsRowset(const SchemaModel::TSchema &schema);
TSqlRows IndexesRowset(const SchemaModel::TSchema &schema);
TSqlRows ForeignKeysRowset(const SchemaModel::TSchema &schema);
TSqlRows ScriptsRowset(const QList<TSchemaScript> &scripts);
QList<TSchemaScript> ScriptsFromRowset(const TSqlRows &rows);
// The scripts that create the views (see above).
QList<TSchemaScript> ViewScripts(const SchemaModel::TSchema &schema, TDateTime modified);

// One column's rowset values and back.
int AdoType(const SchemaModel::TSchemaColumn &column);
int ColumnFlags(const SchemaModel::TSchemaColumn &column);
int CharacterMaximumLength(const SchemaModel::TSchemaColumn &column);   // 0 = Null in the rowset
// The model's column from DATA_TYPE, length, precision, scale and flags (smallint for 2, 17
// and 18; money for numeric(19,4); char for fixed texts, text for long ones).
SchemaModel::TSchemaColumn ColumnFromRowset(int adoType, int size, int precision, int scale, int flags);

// The tables (TABLE_TYPE "TABLE") of the four structure rowsets as a model: columns in
// ORDINAL_POSITION order, indexes and foreign keys grouped by name in ordinal order. Views
// come from TABLE_TYPE "VIEW" rows without their SELECT.
SchemaModel::TSchema SchemaFromRowsets(const TSqlRows &tables, const TSqlRows &columns, const TSqlRows &indexes,
                                       const TSqlRows &foreignKeys);

// The live database's four structure rowsets (SchemaModel::ReadLiveSchema in rowset form;
// pass the file's schema as `spelling` so that PostgreSQL's folded names read as the file's).
struct TLiveRowsets {
    TSqlRows tables, columns, indexes, foreignKeys;
};
TLiveRowsets LiveRowsets(TConnection &connection, const SchemaModel::TSchema *spelling = nullptr);

} // namespace SchemaFile
