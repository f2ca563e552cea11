#pragma once
// A login handed from one run of the program to the next on this computer, without a password
// on the command line: the closing of the cash restarts the program this way.
//
// The token is 32 random bytes. The database keeps only its SHA-256 with the user, the computer's
// network name and the server time it was issued; the token itself goes to a new file that only
// this user can read, in an owner-only folder of his data. The new run names that file with /T:
// and consumes the token: it is removed from the database and the file at the first attempt,
// right or wrong, and logs in only on the same computer within a minute of the issue.

#include <QtCore/QString>

namespace EntradaDeUmaVez {

// Issues a token for the user logged in now on this computer and returns the file that holds
// it. Raises when nobody is logged in or the file cannot be written.
QString Emite();

// Whether the path names a token file as Emite makes them: in Pasta(), named "T" + 16
// hexadecimal digits + ".txt", a regular file (not a link) of this user.
bool EhArquivoDeEntrada(const QString &Arquivo);

// Consumes the token in that file: the code of its user when it is valid (same computer, within
// a minute of its issue, not used before), empty otherwise; the file is removed. A path that is
// not a token file (EhArquivoDeEntrada) is neither read nor removed: it raises, saying so.
QString Consome(const QString &Arquivo);

// The folder of the token files (created, owner-only).
QString Pasta();

} // namespace EntradaDeUmaVez
