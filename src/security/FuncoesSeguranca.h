#pragma once
// FuncoesSeguranca: who may do what. Rights are granted to groups (Regras), never to single
// users: a row of Regras_Direitos names a main-menu item (its objectName) or a key of the
// rights option list (TDireitos::Opcoes) and carries the access bits 1 properties, 2 add,
// 4 modify, 8 delete, 16 view, 32 print, 64 spreadsheet export. A user holds what the groups
// of his enabled memberships (Fornecedores_Regras) grant through enabled rights: bit 0 of
// Status disables a membership or removes a right, each on its own.
//
// The administrators are the login's role (an enabled membership of group 1): every check
// passes for them. The logged-in user is known by his code from the session, never by his
// name; a name typed by an operator is resolved to one user as the login resolves it (the
// exact spelling first, then ignoring case). Options compare ignoring case. Every value
// reaches SQL as a bound parameter.
//
// Installed from src/app into the rights interface of the shell (TDireitos).

#include "core/values/Exception.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class QAction;

namespace FuncoesSeguranca {

// Every access bit.
constexpr int TodosOsDireitos = 127;

// Why a check of a user refused: the dialog puts the focus by it.
class ERecusa : public Exception {
public:
    enum TMotivo { NaoEUsuario, Espera, SenhaErrada, SemPermissao };
    ERecusa(TMotivo motivo, const QString &message) : Exception(message), Motivo(motivo) {}
    TMotivo Motivo;
};

// A login account as the checks read it.
struct TUsuario {
    QString Codigo;
    QString Nome;
    bool Ativo = false;
    QString Senha;   // stored form: a hash, or an older scrambled value
};

// The user of that name, as the login finds him; false when there is none.
bool ProcuraUsuario(const QString &Nome, TUsuario &Usuario);
// The logged-in user's own row, by his code; false when nobody is logged in or his row is gone.
bool UsuarioLogado(TUsuario &Usuario);

// Reads the logged-in user's granted options again (empty for the administrators) and
// returns them: the options of every counting right, menu items and option keys alike.
QStringList CarregaOpcoesConcedidas();
// The list the last CarregaOpcoesConcedidas read.
QStringList OpcoesConcedidas();

// True when the user named holds the option. Empty or the logged-in user's own name: an
// administrator holds everything, else the granted list answers (and, for his name given,
// the database). Another user: the database alone, by his enabled memberships and rights, an
// enabled membership of group 1 holding everything; an unknown or inactive user holds nothing.
bool UserAccess(const QString &Opcao, const QString &Usuario = {});
// The logged-in user's access bits on the option: the OR over his counting rights; 127 for
// the administrators; 0 when none.
int MenuAccess(const QString &Opcao);
// The access bits on a window class: those of the menu item of the first entry of the
// data-form registry for the class that has one; -1 (every bit) for a class registered
// without a menu item; for a class never registered -1 for an administrator, else 0.
int MyFormAccess(const QString &FormClass);
// Whether the logged-in user has an enabled membership of group 1, asked of the database.
bool IsUserAdministrator();

// Whether Fornecedores.Código is numeric: probed once per default connection.
bool UserIDNumeric();
// A user's code as an SQL literal: unchanged when numeric, quoted otherwise.
QString QuotedUserID(const QString &Codigo);
// A user's code as a bound value of the column's type.
QVariant UserIDParam(const QString &Codigo);

// The typed password of the user against his stored value: nothing is checked while the
// login's wait after failed passwords runs (raises its sentence, ERecusa::Espera); a failure is
// recorded, as the login records it, and raises Falha (ERecusa::SenhaErrada); a right password ends a series of failures and an
// older stored value is replaced by a hash. Contexto says in the audit row what was checked.
void ConfereSenha(const TUsuario &Usuario, const QString &Senha, const QString &Falha, const QString &Contexto);
// Raises ERecusa unless the user named exists and is active, the password is his, and (Opcao not
// empty) he holds the option:
//   "Desculpe <user>, o usuário ou a senha não conferem." (ERecusa::SenhaErrada)
//   "Desculpe <user>, você não tem permissão para executar a operação requisitada.\n\n*ID: <OPÇÃO>"
// A name that is no active user gets the answer of a wrong password, after the same work, so
// that nobody can tell the names that exist by trying them; the audit trail records which it was.
// Returns the user.
TUsuario GrantAccess(const QString &Opcao, const QString &Usuario, const QString &Senha);

// Installs the checks into TDireitos.
void Instala();
// Leaves TDireitos to its defaults again.
void Desinstala();

} // namespace FuncoesSeguranca
