/*
 * Decides what a user may do, from the membership and right rows in the database and from a list
 * of the logged-in user's options kept in memory. Instala hands the checks to TDireitos.
 * CarregaOpcoesConcedidas has to run after a login before that list can answer anything, and
 * UserAccess and GrantAccess turn to the database where the list does not settle the matter.
 * GrantAccess first resolves the name, then has ConfereSenha check the password, and looks at the
 * right last.
 */
#include "security/FuncoesSeguranca.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "shell/DataBaseForm.h"
#include "shell/dmVendas.h"

#include <QtCore/QSet>
#include <QtGui/QAction>

namespace FuncoesSeguranca {

namespace {

// Every right this program writes and reads belongs to application 1.
constexpr int Aplicativo = 1;

// The default connection must exist before any check that reads the database: the pointer is used
// without a test.
TConnection &Db() { return *TConnection::Default(); }

const Funcoes::TInfoSessao &Sessao() { return Funcoes::InfoSessao(); }

bool Administrador() { return Sessao().Administrador(); }

// One list for the whole process: CarregaOpcoesConcedidas fills it, NaListaConcedida searches it
// and Desinstala empties it.
QStringList &Concedidas()
{
    static QStringList l;
    return l;
}

// The joins and conditions of a user's counting rights: the membership and the right are
// tested each on its own, so that a Null status on one never hides the bit on the other.
const QString RightsFrom = QStringLiteral("FROM Fornecedores_Regras R INNER JOIN Regras_Direitos D ON D.Regra = R.Regra\n"
                                          "WHERE (R.Fornecedor = :U) AND (D.Aplicativo = :A)"
                                          " AND ((COALESCE(R.Status, 0) & 1) = 0) AND ((COALESCE(D.Status, 0) & 1) = 0)");

// The same comparison the login makes: names match ignoring case, accented letters included.
bool MesmoNome(const QString &a, const QString &b) { return QString::localeAwareCompare(a.toUpper(), b.toUpper()) == 0; }

// Reads by position, so the order must stay that of ColunasDoUsuario: code, name, active,
// password.
TUsuario UsuarioDaLinha(const QVector<QVariant> &row)
{
    return {row.at(0).toString(), row.at(1).toString(), row.at(2).toInt() != 0, row.at(3).toString()};
}

const QString ColunasDoUsuario = QStringLiteral("SELECT Código, Nome, Ativo, Senha FROM Fornecedores WHERE (Usuário = %1)");

// Whether the user of that code holds the option in the database: a counting right, or an
// enabled membership of group 1.
bool TemNoBanco(const QString &codigo, const QString &opcao)
{
    // Bound in the type of the code column, which UserIDNumeric finds out, so that text is not
    // compared with a number.
    const QVariant u = UserIDParam(codigo);
    const TSqlRows r = Db().Select(QStringLiteral("SELECT COUNT(*)\n") + RightsFrom + QStringLiteral(" AND (UPPER(D.Opção) = :O)"),
                                   {u, Aplicativo, opcao.toUpper()});
    if (!r.rows.isEmpty() && r.rows.first().at(0).toInt() > 0) return true;
    return Db().Select(QStringLiteral("SELECT COUNT(*) FROM Fornecedores_Regras"
                                      " WHERE (Fornecedor = :U) AND (Regra = 1) AND ((COALESCE(Status, 0) & 1) = 0)"),
                       {u})
               .rows.value(0)
               .value(0)
               .toInt()
           > 0;
}

bool NaListaConcedida(const QString &opcao)
{
    return Concedidas().contains(opcao, Qt::CaseInsensitive);
}

// The answer of UserIDNumeric per default connection.
const TConnection *g_numericoEm = nullptr;
// Holds the answer until UserIDNumeric has probed a connection, and is what it returns while there
// is no default connection.
bool g_numerico = true;

} // namespace

// An exact spelling ends the search; otherwise the first name equal but for case wins, in the
// order of Código. With "ana" as code 5 and "Ana" as code 9, typing "Ana" finds 9 and typing "ANA"
// finds 5. Without the ORDER BY the second answer could vary from one query to the next.
bool ProcuraUsuario(const QString &Nome, TUsuario &Usuario)
{
    if (Nome.isEmpty()) return false;
    // The few accounts are compared here: neither engine's UPPER folds accented letters.
    const TSqlRows r = Db().Select(ColunasDoUsuario.arg(DataBase::SrvTrue()) + QStringLiteral(" ORDER BY Código"));
    const QVector<QVariant> *achada = nullptr;
    for (const auto &row : r.rows) {
        const QString nome = row.at(1).toString();
        if (nome == Nome) {
            achada = &row;
            break;
        }
        if (!achada && MesmoNome(nome, Nome)) achada = &row;
    }
    if (!achada) return false;
    Usuario = UsuarioDaLinha(*achada);
    return true;
}

// Goes by the session's code, so another account whose name differs only in case is never taken
// for the logged-in user. Usuario is left as it was when the result is false.
bool UsuarioLogado(TUsuario &Usuario)
{
    const QString codigo = Sessao().CodigoDoUsuario;
    if (codigo.isEmpty()) return false;
    const TSqlRows r = Db().Select(ColunasDoUsuario.arg(DataBase::SrvTrue()) + QStringLiteral(" AND (Código = :C)"),
                                   {UserIDParam(codigo)});
    if (r.rows.isEmpty()) return false;
    Usuario = UsuarioDaLinha(r.rows.first());
    return true;
}

QStringList CarregaOpcoesConcedidas()
{
    QStringList &l = Concedidas();
    l.clear();
    const QString codigo = Sessao().CodigoDoUsuario;
    // The list stays empty for an administrator because the checks test that role before they look
    // at the list.
    if (codigo.isEmpty() || Administrador()) return l;
    const TSqlRows r = Db().Select(QStringLiteral("SELECT DISTINCT D.Opção\n") + RightsFrom + QStringLiteral("\nORDER BY D.Opção"),
                                   {UserIDParam(codigo), Aplicativo});
    for (const auto &row : r.rows) l << row.at(0).toString();
    return l;
}

QStringList OpcoesConcedidas() { return Concedidas(); }

// Without a name only the session and the list answer; with the user's own name the database is
// asked as well. The name is compared exactly here, so his name typed in another case takes the
// path of another user, through ProcuraUsuario and the database alone.
bool UserAccess(const QString &Opcao, const QString &Usuario)
{
    const bool logado = Usuario.isEmpty() || Usuario == Sessao().NomeDoUsuario;
    if (logado) {
        if (Sessao().CodigoDoUsuario.isEmpty()) return false;
        if (Administrador() || NaListaConcedida(Opcao)) return true;
        // Named, his rights are read again: a menu item's name is no key of the list.
        return !Usuario.isEmpty() && TemNoBanco(Sessao().CodigoDoUsuario, Opcao);
    }
    TUsuario u;
    if (!ProcuraUsuario(Usuario, u) || !u.Ativo) return false;
    return TemNoBanco(u.Codigo, Opcao);
}

int MenuAccess(const QString &Opcao)
{
    const QString codigo = Sessao().CodigoDoUsuario;
    if (codigo.isEmpty()) return 0;
    if (Administrador()) return TodosOsDireitos;
    const TSqlRows r = Db().Select(QStringLiteral("SELECT D.Direito_0, D.Direito_1, D.Direito_2, D.Direito_3, D.Direito_4,"
                                                  " D.Direito_5, D.Direito_6\n")
                                       + RightsFrom + QStringLiteral(" AND (UPPER(D.Opção) = :O)"),
                                   {UserIDParam(codigo), Aplicativo, Opcao.toUpper()});
    // Direito_0 gives bit 1 and Direito_6 gives 64. Rights of several groups add up: one group
    // with Direito_0 and Direito_4 (17) and another with Direito_1 (2) give 19.
    int bits = 0;
    for (const auto &row : r.rows)
        for (int i = 0; i < 7; ++i)
            if (row.at(i).toInt() != 0) bits |= 1 << i;
    return bits;
}

// The rights belong to the menu item, so a window class is first translated to its item's
// objectName. In -1 every bit is set, so a test of any access bit passes.
int MyFormAccess(const QString &FormClass)
{
    if (QAction *item = DataBaseForm::FormMenuItem(FormClass)) return MenuAccess(item->objectName());
    // Registered without a menu item: the callers take -1 as every bit. Never registered:
    // nothing vouches for it.
    if (DataBaseForm::FormRegistrada(FormClass) || Administrador()) return -1;
    return 0;
}

// Counts the membership rows now, where Administrador() repeats what the session holds, so a
// change made after the login shows here.
bool IsUserAdministrator()
{
    const QString codigo = Sessao().CodigoDoUsuario;
    if (codigo.isEmpty()) return false;
    return Db().Select(QStringLiteral("SELECT COUNT(*) FROM Fornecedores_Regras"
                                      " WHERE (Fornecedor = :U) AND (Regra = 1) AND ((COALESCE(Status, 0) & 1) = 0)"),
                       {UserIDParam(codigo)})
               .rows.value(0)
               .value(0)
               .toInt()
           > 0;
}

bool UserIDNumeric()
{
    const TConnection *c = TConnection::Default();
    if (c && c != g_numericoEm) {
        // The condition 0 = 1 brings no rows, yet the result still describes the column, and its
        // type is all that is wanted. The answer is kept for the connection's pointer, so a new
        // default connection is probed again.
        const TSqlRows r = Db().Select(QStringLiteral("SELECT Código FROM Fornecedores WHERE 0 = 1"));
        const TFieldType t = r.columns.isEmpty() ? TFieldType::Unknown : r.columns.first().type;
        g_numerico = t != TFieldType::String && t != TFieldType::Memo;
        g_numericoEm = c;
    }
    return g_numerico;
}

// With a numeric column the text comes back as it is, so it must already be a valid number when it
// is put into a statement.
QString QuotedUserID(const QString &Codigo) { return UserIDNumeric() ? Codigo : DataBase::SrvQuotedStr(Codigo); }

QVariant UserIDParam(const QString &Codigo)
{
    if (!UserIDNumeric()) return Codigo;
    bool ok = false;
    const qint64 n = Codigo.toLongLong(&ok);
    // With a numeric column "12" is bound as the number 12; text that does not convert is bound as
    // text.
    return ok ? QVariant(n) : QVariant(Codigo);
}

// The order counts: the wait is tested before the password, and the failures are read before a new
// one is recorded, so after two failures the audit text says 3. The wait goes by the user's name,
// while the failures are counted by his code.
void ConfereSenha(const TUsuario &Usuario, const QString &Senha, const QString &Falha, const QString &Contexto)
{
    // While the wait runs nothing is checked, so guessing gains nothing from trying faster.
    if (const int espera = dlLogin::EsperaRestante(Usuario.Nome); espera > 0)
        throw ERecusa(ERecusa::Espera, dlLogin::MensagemDeEspera(Usuario.Nome, espera));
    const int falhas = dlLogin::QuantasFalhas(Usuario.Codigo);
    if (!Senhas::VerificaSenha(Senha, Usuario.Senha)) {
        dlLogin::RegistraFalha(Usuario.Codigo, QStringLiteral("Senha inválida para '%1' em %2 (falha %3 seguida).")
                                                   .arg(Usuario.Nome, Contexto)
                                                   .arg(falhas + 1));
        throw ERecusa(ERecusa::SenhaErrada, Falha);
    }
    // A success is recorded only when it ends a series of failures; an ordinary success leaves no
    // row from here.
    if (falhas > 0)
        dlLogin::RegistraAcerto(Usuario.Codigo,
                                QStringLiteral("Senha de '%1' aceita em %2 após %3 falha(s).").arg(Usuario.Nome, Contexto).arg(falhas));
    // Reached only once the password proved right, because the new hash is made from the typed
    // text. An empty result means that the stored value may stay.
    const QString nova = Senhas::SenhaAtualizada(Senha, Usuario.Senha);
    if (!nova.isEmpty())
        Db().Execute(QStringLiteral("UPDATE Fornecedores SET Senha = :S WHERE Código = :C"), {nova, UserIDParam(Usuario.Codigo)});
}

TUsuario GrantAccess(const QString &Opcao, const QString &Usuario, const QString &Senha)
{
    // The logged-in user is read by his code, any other by name. An empty name counts as another
    // user and ends in the refusal below.
    const bool logado = !Usuario.isEmpty() && Usuario == Sessao().NomeDoUsuario;
    TUsuario u;
    const bool achado = logado ? UsuarioLogado(u) : ProcuraUsuario(Usuario, u);
    const QString recusa = QStringLiteral("Desculpe %1, o usuário ou a senha não conferem.").arg(Usuario);
    const QString contexto = Opcao.isEmpty() ? QStringLiteral("uma autorização") : QStringLiteral("uma autorização de ") + Opcao;
    if (!achado || !u.Ativo) {
        // A password is checked all the same, so that the answer takes as long as for a name
        // that exists.
        static const QString referencia = Senhas::HashSenha(QStringLiteral("referência"));
        Senhas::VerificaSenha(Senha, referencia);
        // An unknown name is recorded with an empty code, since there is no account to count the
        // failure against.
        dlLogin::RegistraFalha(achado ? u.Codigo : QString(),
                               QStringLiteral("%1 '%2' em %3.")
                                   .arg(achado ? QStringLiteral("Usuário inativo") : QStringLiteral("Usuário inexistente"),
                                        Usuario, contexto));
        throw ERecusa(ERecusa::SenhaErrada, recusa);
    }
    // The password comes before the right, so the sentence about missing permission reaches only
    // someone who typed the right password.
    ConfereSenha(u, Senha, recusa, contexto);
    if (!Opcao.isEmpty()) {
        // For the logged-in user the session's role and the list are tried before the database;
        // for anyone else the database alone decides.
        const bool permitido = u.Codigo == Sessao().CodigoDoUsuario
                                   ? Administrador() || NaListaConcedida(Opcao) || TemNoBanco(u.Codigo, Opcao)
                                   : TemNoBanco(u.Codigo, Opcao);
        if (!permitido)
            throw ERecusa(ERecusa::SemPermissao,
                          QStringLiteral("Desculpe %1, você não tem permissão para executar a operação requisitada.\n\n*ID: %2")
                              .arg(Usuario, Opcao.toUpper()));
    }
    return u;
}

void Instala()
{
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &usuario) { return UserAccess(opcao, usuario); };
    TDireitos::MenuAccessHook = MenuAccess;
    TDireitos::MyFormAccessHook = MyFormAccess;
    // The hook is the function that reads the list again, so asking TDireitos for the options also
    // refreshes what UserAccess finds.
    TDireitos::OpcoesConcedidasHook = CarregaOpcoesConcedidas;
}

void Desinstala()
{
    TDireitos::UserAccessHook = {};
    TDireitos::MenuAccessHook = {};
    TDireitos::MyFormAccessHook = {};
    TDireitos::OpcoesConcedidasHook = {};
    // Without this the last user's options would stay in memory after the checks are taken out.
    Concedidas().clear();
}

} // namespace FuncoesSeguranca
