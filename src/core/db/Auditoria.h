#pragma once
// dm: the audit trail. One routine writes every row of `Auditoria`, whoever asks: the login,
// the authorisations, the reports and the windows of every subsystem.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace dm {

// Writes one row of Auditoria on the default connection: the server's time, status 0, the
// acting user (Null for the logged-in user, else the code of the user named `Usuario`, Null
// when no user has that name), this run's connection (Conexões row; Null before it exists),
// the place, the procedure and the message, followed by a line "Motivo: " + the reason when
// a reason is given. The key is claimed in the branch's range (Constantes::PrimeiroID, UltimoID) when the table does not number
// itself. Values are bound, never written into the statement. A failure reaches the caller.
void NovaAuditagem(const QString &Local, const QString &Procedimento, const QString &Mensagem,
                   const QString &Usuario = {}, const QString &Motivo = {});
// The same row for a user known by his code (Null: none), as the login writes it before
// anyone is logged in: its waits count a user's failures by that code.
void AuditagemDoUsuario(const QVariant &CodigoDoUsuario, const QString &Local, const QString &Procedimento,
                        const QString &Mensagem);
// Whether Auditoria numbers its own rows; asked once per run (per default connection).
bool SequencedAuditoria();

} // namespace dm
