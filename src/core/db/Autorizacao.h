#pragma once
// fmDLSenha: a supervisor's authorisation of one procedure ("Exclusão" of an account, opening
// the cash drawer...). The dialog that asks for the supervisor's name, password and reason
// belongs to the security subsystem, which installs it (wired in src/app); until then every
// authorisation is refused, saying why, so nothing that needs one is ever done unchecked.

#include <QtCore/QString>
#include <functional>

namespace fmDLSenha {

// What the supervisor's answer carries: place and procedure (up to 32 characters each), the
// authorising user's name (up to 60) and the reason given (up to 120), and the message the
// audit row takes (up to 4,096: the text shown, then "Motivo: " and the reason).
struct TAutorizacao {
    QString Local;
    QString Procedimento;
    QString Usuario;
    QString Motivo;
    QString Mensagem;
};
using TInfoAutorizacao = TAutorizacao;

// The installed dialog: true when authorised, with Autorizacao filled; it writes no audit row.
using TSabeDaSenha = std::function<bool(const QString &Local, const QString &Procedimento, const QString &Mensagem,
                                        const QString &Direito, TAutorizacao &Autorizacao)>;

// Asks a supervisor who holds the right Direito (empty: the logged-in user himself, by his
// password) to authorise Procedimento at Local, showing Mensagem; true when authorised, with
// Autorizacao filled. The caller writes the audit row once the operation succeeded.
bool SabeDaSenha(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Direito,
                 TAutorizacao &Autorizacao);
// The same, the audit row written at once when authorised (dm::NovaAuditagem).
bool SabeDaSenha(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Direito);
// Installs the dialog (empty: back to refusing).
void SetSabeDaSenha(TSabeDaSenha Dialogo);

} // namespace fmDLSenha
