#pragma once
// CopiaDoBanco: a whole copy of a database into one file of this workstation, the engine's
// part of a backup. SQLite: the online backup API, page by page from a connection of its own,
// so writers of the other connections go on meanwhile. PostgreSQL: pg_dump in its custom
// format, run with a list of arguments (never through a shell); its password comes from the
// PostgreSQL password file or the environment the program inherited, never from its command
// line.
//
// The copy is made into a new file of this user, readable and writable by him only (0600):
// it holds password hashes and customers' data. An existing file or a symbolic link in its
// place is refused, and a failed copy leaves no file behind. The folder is the caller's to
// check.
//
// Every routine may run in any thread: each opens what it needs in the calling thread.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace CopiaDoBanco {

// The database's name as backup files carry it: the Initial Catalog of a PostgreSQL
// connection string, the file name of a SQLite one.
QString NomeDoBanco(const QString &ConnectionString);
// Pasta + "/zzq_" + yyyymmddhhnnss (local time, 24-hour clock) + "." + database name + ".bak".
QString NomeDoArquivo(const QString &Pasta, const QString &Banco, const QDateTime &Quando);

// The arguments of pg_dump for a copy of the connection string's database into Arquivo:
// custom format, no password prompt, the program's lock wait, and the server, port, role and database as one
// connection text whose values are quoted (so a name can never be read as an option). No
// password item of the connection string is ever passed on.
QStringList ArgumentosDoPgDump(const QString &ConnectionString, const QString &Arquivo);
// A client program of the server's major version when it is installed beside the others of
// that version, else the one the search path finds.
QString ProgramaDoPostgres(const QString &Nome, int VersaoDoServidor);

// Copies the database of the connection string into Arquivo (see the header). TempoLimite:
// the longest the copy may take, in seconds (0: no limit). Raises Exception with a
// Portuguese sentence on failure; the engine's or pg_dump's own words follow it.
void Copia(const QString &ConnectionString, const QString &Arquivo, int TempoLimite = 0);

} // namespace CopiaDoBanco
