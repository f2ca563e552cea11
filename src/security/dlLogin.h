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
// and /S:- from the first line of standard input. /T:<file> names a one-time login of this
// computer (EntradaDeUmaVez.h): valid, it logs its user in; spent or late, the dialog opens.
// Holding Shift at start-up ignores the switches.
//
// After failed passwords a user waits before the next check, longer with each failure (1, 2,
// 4 ... up to 30 seconds) until he logs in; each failure and the login that ends a series are
// rows of Auditoria, so restarting the program does not reset the wait. The wait runs from the
// server's time of his last failure: nothing sleeps; a password typed during the wait is not
// checked. The dialog disables OK and counts the seconds down; the command line refuses and
// says how long to wait.
//
// The first administrator: on a database without any user, the name "ADMIN" (any case) creates
// the account, in one transaction, with the initial password of the shared setting
// CONFIGURAÇÕES\SenhaInicial ("QUILBORNE" by default) and the membership in group 1. Whoever
// logs in with that initial password is asked for a new one before the login completes.

#include "shell/T_dm.h"
#include "shell/dl.h"

#include <QtCore/QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace dlLogin {

// The logged-in user is the user part of the session record (Funcoes::InfoSessao: code, name,
// groups, administrators' role), which the login below writes whole and nothing else does.
// Forgets the logged-in user (the session ends; the next login starts afresh).
void LimpaUsuario();

// The name of the installation's first account.
inline const QString NomeAdministrador = QStringLiteral("ADMIN");
// The password given to the first account: shared setting, default "QUILBORNE".
QString SenhaInicial();

// Runs the command-line login or the dialog: Entrou when a user was verified, Cancelou when the
// operator cancelled the dialog, Recusado when the dialog gave up after three failures. A
// failure of the command-line login raises with the message of the failed test.
TResultadoLogin DoLogin();
// DoLogin with explicit arguments (the program's own, without the executable) and Shift state.
TResultadoLogin DoLogin(const QStringList &Argumentos, bool ShiftPressionado);

// Looks the user up, checks him and his password (plain text, always compared) and fills
// the session record's user (code, name, groups). Raises "Desculpe, '<User>'
// não é um usuário do sistema.", "Desculpe, o usuário '<User>' está inativo.", the wait still
// due after failed passwords (nothing is checked then) or "Senha inválida."; Ok is set only
// on success.
void VerifyUser(bool &Ok, const QString &User, const QString &Password);
// Reads again the fields, groups and role of the user who proved his password in this run
// (after the users and groups were changed). Raises when nobody did, and like VerifyUser when
// he is no longer an active user.
void RecarregaUsuario();

// Creates the first administrator when the database has no user at all and User is the
// default name; true when it did.
bool CriaAdministrador(const QString &User);
// Stores a new password (as a hash) for the user of that code; returns the rows changed (1,
// or 0 when there is no such user).
int GravaSenha(const QString &Codigo, const QString &Senha);

// The wait before checking the password of a user with that many failures in a row, in ms,
// counted from his last failure.
int Atraso(int Falhas);
// What is left of that wait for the user named (server clock), in ms; 0 when none is due or
// there is no such user.
int EsperaRestante(const QString &User);
// Other checks of a user's password (a supervisor's authorisation) share the login's count of
// failures and so its waits: a failed password of the user of that code, a right one that ends
// his series, the failures of his series so far, and the sentence that tells the wait.
void RegistraFalha(const QString &Codigo, const QString &Mensagem);
void RegistraAcerto(const QString &Codigo, const QString &Mensagem);
int QuantasFalhas(const QString &Codigo);
QString MensagemDeEspera(const QString &User, int ms);
// Asks the operator for the new password that replaces the initial one: empty when he gives
// up. By default the dialog T_dlNovaSenha.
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
    // "Aguarde N s..." while OK waits after failed passwords; hidden otherwise.
    QLabel *lbEspera;
    // Ticks each second during the wait.
    QTimer *tmEspera;
    int Tentativas() const { return tentativas_; }
    // Three failures closed the dialog: the login refused the user.
    bool Recusado() const { return recusado_; }
    // Seconds the countdown still shows (0: OK is free).
    int EsperaSegundos() const;

    // Disables OK for the wait of ms milliseconds, counting the seconds down on the login's
    // clock (WaitWindows::Now); 0 or less frees OK at once.
    void IniciaEspera(int ms);
    // The countdown's tick: updates the seconds and frees OK when they run out.
    void tmEsperaTimer();

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void buCancelarClick() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;

private:
    int perfil_;
    int tentativas_ = 0;
    bool recusado_ = false;
    qint64 fimDaEspera_ = 0;   // WaitWindows::Now() when OK is free again
};
