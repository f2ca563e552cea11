#pragma once
// ReplicaDoBanco: the engine's side of making a branch's database out of the head office's:
// a whole copy of the database under a new name beside it, and the shrink after the copy has
// lost most of its rows.
//
// PostgreSQL: pg_dump -Fc of the owner's database into a private temporary folder, a new
// database made through the owner's connection (the role needs CREATEDB) and pg_restore into
// it. The programs are the ones of the server's major version when installed in the usual
// place, else the ones on the PATH; they get an argument list, never a password: they read it
// from the PostgreSQL password file or the environment, as the program's connections do.
// SQLite: the online backup API into a new file beside the owner's, readable by its owner only.

#include <QtCore/QString>

class TConnection;

namespace ReplicaDoBanco {

// The name of the connection's database: PostgreSQL's catalogue; SQLite's file name without
// its extension. Empty when the connection names none.
QString NomeDoBanco(const TConnection &Connection);
// Where a database named Nome beside the connection's lies, for the operator: PostgreSQL's
// name; SQLite's file path.
QString Local(const TConnection &Connection, const QString &Nome);
// The connection string of the database named Nome beside the connection's, with the same
// server and role (PostgreSQL) or in the same folder and with the same extension (SQLite).
QString ConnectionStringDaCopia(const TConnection &Connection, const QString &Nome);
// Whether a database named Nome exists beside the connection's.
bool Existe(TConnection &Connection, const QString &Nome);

// Copies the connection's database into a new database named Nome; NomeDoArquivo names the
// intermediate dump file (PostgreSQL), which is removed afterwards. A copy that fails half-way
// is removed. Raises EDatabaseError with a Portuguese message; its sql() tells what was run.
void Copia(TConnection &Connection, const QString &Nome, const QString &NomeDoArquivo);

// Gives the space of deleted rows back (SQLite: VACUUM; PostgreSQL: VACUUM FULL). Outside a
// transaction.
void Encolhe(TConnection &Connection);

} // namespace ReplicaDoBanco
