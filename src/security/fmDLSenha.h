#pragma once
// fmDLSenha: the dialog "Autenticação", in which a user approves one procedure on the spot with
// his password and a reason. With a right key, whoever holds it may approve: the logged-in
// user himself when he does (his name is filled in and skipped by Tab), else a supervisor
// types his name. Without a key, the logged-in user confirms with his own password.
//
// Passwords are checked as the login checks them (exact, against the stored value read from
// the database, an older scrambled value replaced by a hash), failures count towards the
// login's growing wait for that user and are audit rows; no password ever reaches a message
// or the audit trail. An error keeps the dialog open with the focus on the control to mend;
// Cancel writes nothing.
//
// Installed from src/app behind fmDLSenha::SabeDaSenha (core/db/Autorizacao.h).

#include "core/db/Autorizacao.h"
#include "shell/fmDL.h"

#include <QtCore/QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace fmDLSenha {

// Raises "A senha digitada é inválida." unless the edit holds the logged-in user's password.
void VerificaSenha(QLineEdit *Edit);
// The heading of an option: its path in the rights option list (the headings above it and
// its caption, joined by "\"); else the caption of the main window's menu item of that name;
// else "ID Procedimento: " and the option.
QString CaminhoDaOpcao(const QStringList &Opcoes, const QString &Opcao);
// The text the audit row takes: the message's lines, each ending with a line feed, then
// "Motivo: " and the reason.
QString MensagemDeAuditoria(const QString &Mensagem, const QString &Motivo);
// The dialog as the authorisation hook runs it: true when confirmed, with Registro filled.
bool Executa(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Opcao,
             TInfoAutorizacao &Registro);
// Installs Executa behind fmDLSenha::SabeDaSenha.
void Instala();

} // namespace fmDLSenha

class T_fmDLSenha : public T_fmDL {
    Q_OBJECT
public:
    T_fmDLSenha(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Opcao,
                QWidget *parent = nullptr);

    QLabel *lbProcedimento;
    QTextEdit *meMensagem;
    QLineEdit *edUsuario;
    QLineEdit *edSenha;
    QPlainTextEdit *edMotivo;

    // What the confirmation gave (valid once Confirmed).
    const fmDLSenha::TInfoAutorizacao &Registro() const { return registro_; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;

private:
    QString local_, procedimento_, mensagem_, opcao_;
    fmDLSenha::TInfoAutorizacao registro_;
};
