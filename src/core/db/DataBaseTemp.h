#pragma once
// DataBase: the temporary database and the SQL trace.
//
// The temporary database holds the scratch tables of forms (DataBaseSchema.h). It is a new,
// empty SQLite file made at the first request of each run in the run's private temporary
// folder (mode 0600), so no other user or program shares it and nothing of a previous run
// survives in it.
//
// The SQL trace writes each statement the default connection runs to a log file of the day
// in the user's data folder, readable only by its owner. It is on while an authenticated
// administrator (the policy the program installs: a logged-in user in the administrators'
// group, never a user name) holds Shift and Ctrl. Parameter values never reach the trace, and every
// literal of the statement text (quoted text and numbers) is written as "?": statements
// that touch passwords or card data must not leave them in a file.
//
// Transaction completion: the classic data module sent SQL Server session statements after
// each begin, commit and rollback (BEGIN TRANSACTION, WHILE @@TRANCOUNT > 0 COMMIT/ROLLBACK,
// SET IMPLICIT_TRANSACTIONS OFF, the isolation level). SQLite and PostgreSQL have no
// transaction count, implicit-transaction mode or session isolation left to restore: the
// connection's own BEGIN/COMMIT/ROLLBACK is the whole transaction, so nothing is sent.

#include "core/db/Conexao.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <functional>

namespace DataBase {

// The temporary connection, made on first use with a fresh database file and left closed
// (open it with the counted ConnectDataBase). Raises EDatabaseError when the file cannot be
// made; the next request tries again.
TConnection *TemporaryConnection();
// Closes the temporary connection and deletes its file; the next request makes a new one.
// The program calls it at its end, before its temporary folder is removed.
void CloseTemporaryConnection();

// The trace file of a day: "~zq" + yyyymmdd + ".stc" in the user's data folder.
QString SqlTraceFileName(const QDate &date = QDate::currentDate());
// The statement as the trace writes it: quoted texts become '?' and numbers ?; names,
// `:Name` parameters and comments stay.
QString MaskSqlLiterals(const QString &sql);
// Who may trace: the policy answers true for an authenticated administrator; without a
// policy nobody traces.
void SetSqlTracePolicy(std::function<bool()> isAuthenticatedAdmin);
// Whether a statement is traced now, with these keyboard modifiers held.
bool SqlTraceWanted(Qt::KeyboardModifiers modifiers);
// Appends "[hh:nn:ss.zzz]" and the masked statement to today's trace file. A file that
// cannot be written is skipped silently: tracing never stops a statement.
void TraceSql(const QString &sql);
// Hooks (true) or unhooks the trace on the default connection's statements.
void InstallSqlTrace(bool install = true);

} // namespace DataBase
