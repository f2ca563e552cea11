#pragma once
// ChaveDaInstalacao: the installation's secret, shared by every workstation of one database,
// with which the workstation messenger signs and checks its datagrams; and the check that a
// sender's login is still open.
//
// The key is made once per database: 32 random bytes, stored in hexadecimal in the one row of
// ChaveDaInstalação. Workstations that start at the same moment may each make one: the insert
// adds a row only when none is there, and everyone then reads the row that stayed. The key
// never goes into the shared settings (replication and the settings editor carry those) nor
// into any message or trace: statements carry it as a bound value only.

#include <QtCore/QByteArray>

namespace ChaveDaInstalacao {

// The size of the key in bytes.
inline constexpr int Tamanho = 32;

// The key of the default connection's database, made when there is none yet. Kept for the
// connection once read. Raises the database's error when the table cannot be read or written.
QByteArray Chave();

// Forgets the key read (another database opened in the same run, tests).
void Esquece();

// Whether Conexao is a row of Conexões of the default connection's database that has not
// been closed (no DataDaSaída).
bool ConexaoAberta(int Conexao);

} // namespace ChaveDaInstalacao
