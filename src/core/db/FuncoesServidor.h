#pragma once
// SQL Server functions that the system's SQL text uses, provided on our engines: registered on
// every SQLite connection when it opens, created as functions on PostgreSQL by the schema.
// All of them live in one table in FuncoesServidor.cpp; add new ones there.
//
// Provided: ISNULL(x, d), GETDATE(), DATEPART('part', x) with part year/yy/yyyy, month/mm/m,
// day/dd/d, hour/hh, minute/mi/n, second/ss/s, weekday/dw (Sunday = 1) given as TEXT (no engine
// accepts the bare keyword), ROUND(x, d) (half away from zero, d may be negative),
// ROUND(x, d, f) (f <> 0 truncates), CEILING(x), LEN(text) (trailing blanks not counted).
// The system's own: fn_Contas_ValorTotal, fn_Contas_ValorPrincipal, fn_Contas_Acrescimos and
// fn_Contas_Descontos, an account's current values (rules: Contas in schema/documentos.schema).
// NULLIF and UPPER exist on both engines.
//
// Case: the server compares text ignoring case and keeping accents. SQLite folds only ASCII
// letters, so every SQLite connection also gets Unicode-aware replacements of LIKE (two and
// three arguments, ignoring case), UPPER and LOWER, and of the NOCASE collation (columns
// declared COLLATE NOCASE compare ignoring case in any alphabet). Replacing LIKE stops SQLite
// using an index for a LIKE prefix search; searches here are small, correctness wins.
// PostgreSQL's LIKE is case-sensitive: searches that must ignore case use ILIKE there.
//
// Searches that ignore case and accents (DataBase::SrvLikeFolded) compare fn_TextoDeBusca(x):
// the text with the letters A to Z and the accented Latin-1 letters in lower case without
// their accents, every other character as it was, the same on both engines and in
// TextoDeBusca below. Alphabetical lists order by the collation ptbr (DataBase::SrvOrderText):
// ICU's Portuguese order on both engines ("abel", "Ágata", "Álvaro", "Zé").

#include "core/db/Conexao.h"
#include "core/values/TDateTime.h"

struct sqlite3;

// Registers every function on an open SQLite handle; false when SQLite refused one.
bool RegisterServerFunctions(sqlite3 *db);

// The key a row of `table` has after an INSERT on this SQLite handle that read back `key`: the
// same, unless a replication range guard moved the engine's number into the database's range
// (GuardasDaReplicacao).
qint64 RenumberedKey(sqlite3 *db, const QString &table, qint64 key);

// CREATE OR REPLACE FUNCTION statements for the provider (PostgreSQL); empty for the others.
QStringList ServerFunctionsDDL(TProvider provider);
// Makes sure the functions exist on the connection's database (runs the DDL on PostgreSQL).
void EnsureServerFunctions(TConnection &connection);

// fn_TextoDeBusca in C++: what the server function gives for the same text.
QString TextoDeBusca(const QString &text);
// LIKE with % and _ (no escape character), the characters compared as they are.
bool LikeMatch(const QString &pattern, const QString &text);

// Date-times as SQLite stores them: 'yyyy-MM-dd HH:mm:ss.zzz' (local time).
QString SqlDateTimeText(TDateTime value);
// Reads that text, also without milliseconds or time, with 'T' between date and time; false
// when the text is no date.
bool SqlDateTimeFromText(const QString &text, TDateTime *value);
