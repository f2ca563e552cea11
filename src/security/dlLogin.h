#pragma once
// dlLogin: who works in this run. Every run logs an operator in once, after the connection is
// open and this workstation's profile is known: unattended when the command line names the
// user, otherwise through the dialog "Entrar" (three attempts).
//
// Users are rows of Fornecedores with the flag Usuário. The administrators' role is the
// membership in group 1 of Regras ("ADMINISTRADORES") through Fornecedores_Regras: it is stored
// with the user, never deduced from the name. Passwords are salted hashes (Senhas.h); a value
// scrambled by an older version is accepted and replaced by a hash at that login.
//
// Command line: /U:<user> and /C:<profile> ("." is this machine's own profile), switches in
// any case, a value in double quotes loses them. A password never comes from the arguments:
// /S:<file> reads it from the first line of a file that only its owner may read (or write),
// and /S:- from the first line of standard input. Holding Shift at start-up ignores the switches.
//
// After failed passwords a user waits before the next check, longer with each failure (1, 2,
// 4 ... up to 30 seconds) until he logs in; each failure and the login that ends a series are
// rows of Auditoria, so restarting the program does not reset the wait.
//
// The first administrator: on a database without any user, the name "ADMIN" (any case) creates
// the account, in one transaction, with the initial password of the shared setting
// CONFIGURAÇÕES\SenhaInicial ("QUILBORNE" by default) and the membership in group 1. Whoever
// logs in with that initial password is asked for a new one before the login completes.

#include "dl.h"

#include <QtCore/QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace dlLogin {

// The logged-in user (empty before the login).
struct TUsuario {
    QString Codigo;             // Fornecedores.Código, as text
    QString Nome;               // the login name
    QString Apelido;
    quint32 MascaraDeRegras = 0;   // bit 0 always; bit n for each enabled membership in group n (1..30)
    bool Administrador = false;    // enabled membership in group 1
};
const TUsuario &Usuario();
// Forgets the logged-in user (the session ends; the next login starts afresh).
void LimpaUsuario();

// The name of the installation's first account.
inline const QString NomeAdministrador = QStringLiteral("ADMIN");
// The password given to the first account: shared setting, default "QUILBORNE".
QString SenhaInicial();
// A password that skips the comparison (reloading the logged-in user's fields): a control
// character no typed or stored password holds.
inline const QString SemSenha = QString(QChar(2));

// Runs the command-line login or the dialog; true when a user was verified. A failure of the
// command-line login raises with the message of the failed test.
bool DoLogin();
// DoLogin with explicit arguments (the program's own, without the executable) and Shift state.
bool DoLogin(const QStringList &Argumentos, bool ShiftPressionado);

// Looks the user up, checks him and his password (plain text, or SemSenha) and fills
// Usuario() and the session (user name, groups, administrator). Raises "Desculpe, '<User>'
// não é um usuário do sistema.", "Desculpe, o usuário '<User>' está inativo." or "Senha
// inválida."; Ok is set only on success.
void VerifyUser(bool &Ok, const QString &User, const QString &Password);

// Creates the first administrator when the database has no user at all and User is the
// default name; true when it did.
bool CriaAdministrador(const QString &User);
// Stores a new password (as a hash) for the user of that code.
void GravaSenha(const QString &Codigo, const QString &Senha);

// The wait before checking the password of a user with that many failures in a row, in ms.
int Atraso(int Falhas);
// How the wait is spent (tests replace it); by default the thread sleeps.
extern std::function<void(int ms)> Espera;
// Asks the operator for the new password that replaces the initial one: empty when he gives
// up. By default a pair of masked input boxes.
extern std::function<QString()> PedeNovaSenha;

// Makes the login dialog invisible, shows Msg in the error box and brings the dialog back.
void ShowError(const QString &Msg);

} // namespace dlLogin

class T_dlLogin : public T_dl {
    Q_OBJECT
public:
    // Profile kept by the command line's /C: (0: this machine's profiles).
    explicit T_dlLogin(int Perfil = 0, QWidget *parent = nullptr);

    QLineEdit *edUsuario;
    QLineEdit *edSenha;
    QComboBox *cbPerfil;
    QLabel *edDB;
    int Tentativas() const { return tentativas_; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void buCancelarClick() override;

private:
    int perfil_;
    int tentativas_ = 0;
};
