#pragma once
// fmDLSenha: a supervisor's authorisation of one procedure ("Exclusão" of an account, opening
// the cash drawer...). The dialog that asks for the supervisor's name, password and reason
// belongs to the security subsystem, which installs it (wired in src/app); until then every
// authorisation is refused, saying why, so nothing that needs one is ever done unchecked.

#include <QtCore/QString>
#include <functional>

namespace fmDLSenha {

// What the supervisor's answer carries: place and procedure (up to 32 characters each), the
// authorising user's name (up to 60) and the reason given (up to 120).
struct TAutorizacao {
    QString Local;
    QString Procedimento;
    QString Usuario;
    QString Motivo;
};

using TSabeDaSenha = std::function<bool(const QString &Local, const QString &Procedimento, const QString &Mensagem,
                                        const QString &Direito, TAutorizacao &Autorizacao)>;

// Asks a supervisor who holds the right Direito to authorise Procedimento at Local, showing
// Mensagem; true when authorised, with Autorizacao filled.
bool SabeDaSenha(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Direito,
                 TAutorizacao &Autorizacao);
// Installs the dialog (empty: back to refusing).
void SetSabeDaSenha(TSabeDaSenha Dialogo);

} // namespace fmDLSenha
