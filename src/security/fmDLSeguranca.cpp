/*
 * Edits the security groups, users, memberships and rights of the application as one visit held in
 * memory. Carrega reads the tables into TDadosDeSeguranca, keeping stored values beside the
 * editable ones; the dialog's buttons, lists and child dialogs change that copy, and Aplica writes
 * the differences in one transaction before loading again. New rows live under negative codes
 * until Aplica gives them written ones, and bit 0 of Status marks a membership or right as
 * disabled. After a change to groups or users the dialog refills its combos first and its lists
 * second, both from the visit's data. The enabled state of buAplicar tells OK whether there is
 * something to write.
 */
#include "security/fmDLSeguranca.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "security/FuncoesReplicacao.h"
#include "security/FuncoesSeguranca.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "security/fmDLSegurancaRegras.h"
#include "security/fmDLSegurancaRegrasOpcoes.h"
#include "security/fmDLSegurancaUsuarios.h"
#include "shell/fmPR.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace fmDLSeguranca {

// The 4 is spelled out in the text while ConfereUsuario tests against TamanhoMinimoDaSenha, so the
// two have to be changed together.
const QString MsgSenhaCurta = QStringLiteral("O campo de senha deve conter pelo menos 4 caracteres.");
const QString MsgSenhasDiferentes =
    QStringLiteral("A senha digitada não coincide com a senha confirmada.\r\n\r\nPor favor, digite-as novamente.");

namespace {

// Raised when an UPDATE of a group or user does not hit exactly one row, which is how Aplica
// notices that the row went away meanwhile.
const QString MsgNaoGravou = QStringLiteral("Desculpe, não é possível gravar as alterações.");
const QString MsgSoAdministrador =
    QStringLiteral("Desculpe, somente um administrador pode alterar o grupo de administradores ou os seus membros.");
const QString MsgUltimoSai =
    QStringLiteral("Desculpe, o último administrador não pode deixar o grupo de administradores.");
const QString MsgUltimoInativo = QStringLiteral("Desculpe, o último administrador não pode ser desativado.");
const QString MsgExcluiAdministrador = QStringLiteral("Desculpe, o usuário administrador não pode ser excluído.");

// Dereferences the default connection, so it has to be set before anything here reads or writes.
TConnection &Db() { return *TConnection::Default(); }

// Upper-cases both texts and compares them by the locale's collation, so "Vendas" and "VENDAS" are
// the same name to the duplicate checks.
bool MesmoTexto(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toUpper(), b.toUpper()) == 0;
}

// The value for the Conexão columns: the session number, or a null when the session has no
// positive number.
QVariant Conexao()
{
    const int sessao = Funcoes::InfoSessao().Sessao;
    return sessao > 0 ? QVariant(sessao) : Funcoes::VarNull();
}

// Active users with an enabled membership of group 1, as the database holds them now.
int AdministradoresNoBanco()
{
    // A null Status counts as 0, which is an enabled membership. Called twice by Aplica on the
    // same connection: the second count sees the changes not yet committed.
    return Db().Select(QStringLiteral("SELECT COUNT(*) FROM Fornecedores F INNER JOIN Fornecedores_Regras R"
                                      " ON R.Fornecedor = F.Código WHERE (R.Regra = 1) AND ((COALESCE(R.Status, 0) & 1) = 0)"
                                      " AND (F.Usuário = %1) AND (F.Ativo = %1)")
                           .arg(DataBase::SrvTrue()))
        .rows.value(0)
        .value(0)
        .toInt();
}

} // namespace

// =============================================================================================

void TDadosDeSeguranca::Carrega()
{
    // Everything pending is dropped first, deletions included, so a reload always starts from what
    // the database holds.
    grupos_.clear();
    usuarios_.clear();
    membros_.clear();
    direitos_.clear();
    gruposExcluidos_.clear();
    usuariosExcluidos_.clear();
    // Codes of new rows count down from -1. Groups and users share the counter, so after a new
    // group -1 the next new user is -2.
    proximoNovo_ = -1;

    for (const auto &row : Db().Select(QStringLiteral("SELECT Código, Descrição FROM Regras ORDER BY Código")).rows) {
        TGrupo g;
        g.Codigo = row.at(0).toInt();
        // Each editable value is loaded beside its stored twin. Alterado and Aplica find the
        // changes by comparing the two, so an edit that is undone by hand costs no write.
        g.Descricao = g.DescricaoGravada = row.at(1).toString();
        grupos_.insert(g.Codigo, g);
    }
    for (const auto &row : Db().Select(QStringLiteral("SELECT Código, Nome, Ativo, Senha FROM Fornecedores"
                                                      " WHERE Usuário = %1 ORDER BY Código")
                                           .arg(DataBase::SrvTrue()))
                               .rows) {
        TUsuario u;
        u.Codigo = row.at(0).toInt();
        u.Nome = u.NomeGravado = row.at(1).toString();
        u.Ativo = u.AtivoGravado = row.at(2).toInt() != 0;
        // Only the fact that a password is stored is kept, not its value; ConfereUsuario needs it
        // to decide whether the field may stay empty.
        u.TemSenha = !row.at(3).toString().isEmpty();
        usuarios_.insert(u.Codigo, u);
    }
    for (const auto &row :
         Db().Select(QStringLiteral("SELECT Fornecedor, Regra, COALESCE(Status, 0) FROM Fornecedores_Regras")).rows) {
        // Memberships are read without looking at the user flag, so some may belong to a
        // Fornecedores row that usuarios_ does not hold. Membro leaves those out by asking for
        // both ends.
        TMembro m;
        m.Status = m.StatusGravado = row.at(2).toInt();
        membros_.insert({row.at(0).toInt(), row.at(1).toInt()}, m);
    }
    const TSqlRows direitos = Db().Select(
        QStringLiteral("SELECT Regra, Opção, COALESCE(Status, 0), Direito_0, Direito_1, Direito_2, Direito_3, Direito_4,"
                       " Direito_5, Direito_6 FROM Regras_Direitos WHERE Aplicativo = :A"),
        {Aplicativo});
    for (const auto &row : direitos.rows) {
        TDireito d;
        d.Opcao = row.at(1).toString();
        d.Status = d.StatusGravado = row.at(2).toInt();
        // Column Direito_i becomes bit i: with only Direito_0 and Direito_2 set, Bits is 1 + 4 =
        // 5. Aplica unpacks it in the same order.
        for (int i = 0; i < BitsDeDireito; ++i)
            if (row.at(3 + i).toInt() != 0) d.Bits |= quint8(1u << i);
        d.BitsGravados = d.Bits;
        // The key is upper-cased so that options are found in any case, while Opcao keeps the
        // stored spelling that the UPDATE of Aplica compares with.
        direitos_[row.at(0).toInt()].insert(d.Opcao.toUpper(), d);
    }
    // The administrators' group always exists; it is written with the first apply.
    if (!grupos_.contains(GrupoAdministradores)) {
        TGrupo g;
        g.Codigo = GrupoAdministradores;
        g.Descricao = DataBase::SrvExclusiveFieldValue(QStringLiteral("Regras"), QStringLiteral("Descrição"),
                                                       QStringLiteral("ADMINISTRADORES"));
        // Novo makes Alterado true from the start of the visit. The code is already positive, so
        // Aplica inserts the group under it instead of asking Seq_ID.
        g.Novo = true;
        grupos_.insert(g.Codigo, g);
    }
}

// Compares current values with the stored ones. A new password has no stored twin and counts
// whenever it is filled. A new membership counts even after Desassocia, because its entry stays in
// membros_ with the disabled bit set.
bool TDadosDeSeguranca::Alterado() const
{
    if (!gruposExcluidos_.isEmpty() || !usuariosExcluidos_.isEmpty()) return true;
    for (const TGrupo &g : grupos_)
        if (g.Novo || g.Descricao != g.DescricaoGravada) return true;
    for (const TUsuario &u : usuarios_)
        if (u.Novo || u.Nome != u.NomeGravado || u.Ativo != u.AtivoGravado || !u.NovaSenha.isEmpty()) return true;
    for (const TMembro &m : membros_)
        if (m.Novo || m.Status != m.StatusGravado) return true;
    for (const auto &grupo : direitos_)
        for (const TDireito &d : grupo)
            if (d.Novo || d.Status != d.StatusGravado || d.Bits != d.BitsGravados) return true;
    return false;
}

// Writes the visit in dependency order: groups and users first, since their final codes are needed
// by memberships and rights. An exception on the way skips both Commit and Carrega, so the pending
// edits stay in memory and the administrator can try again; the codes obtained are local to the
// call and are asked for anew.
void TDadosDeSeguranca::Aplica()
{
    DataBase::AssertDateTime();
    DataBase::AssertTransaction();

    // What only an administrator may change: group 1's members, an administrator's row.
    bool protegido = false;
    for (auto it = membros_.cbegin(); it != membros_.cend() && !protegido; ++it)
        protegido = it.key().second == GrupoAdministradores && (it->Novo || it->Status != it->StatusGravado);
    // eraAdministrador judges by the stored state. A user who was an administrator when loaded
    // stays protected here even if his membership or active flag has since been changed in memory.
    for (int u : usuariosExcluidos_) protegido = protegido || eraAdministrador(u);
    for (const TUsuario &u : usuarios_)
        if (!u.Novo && (u.Nome != u.NomeGravado || u.Ativo != u.AtivoGravado || !u.NovaSenha.isEmpty()))
            protegido = protegido || eraAdministrador(u.Codigo);

    TConnection &c = Db();
    // Declared before the role check and the first count, so that these reads and the writes that
    // follow belong to one transaction.
    DataBase::TTransacao t;
    // The role as the database holds it now: another workstation may have taken it away.
    if (protegido && !(SessaoAdministradora() && FuncoesSeguranca::IsUserAdministrator()))
        throw Exception(MsgSoAdministrador);
    // Kept for the last check before Commit: only an installation that had an administrator is
    // refused for ending with none. One that starts with zero can still be saved.
    const int administradoresAntes = AdministradoresNoBanco();
    const QVariant conexao = Conexao();
    // A server expression, not a value: it goes into the statement text through arg, while names,
    // codes and bits are passed as parameters.
    const QString agora = DataBase::SrvNow();

    QHash<int, int> codigoDoGrupo, codigoDoUsuario;   // a new row's code in memory -> its code written
    // Deletions go before the insertions, so a new group may take over the description of one
    // deleted in the same visit.
    for (int g : gruposExcluidos_) c.Execute(QStringLiteral("DELETE FROM Regras WHERE Código = :C"), {g});
    for (const TGrupo &g : grupos_) {
        if (g.Novo) {
            // A new group with a positive code is the administrators' group made by Carrega and
            // keeps its code. The others carry a negative one and get theirs from Seq_ID.
            const int codigo = g.Codigo > 0 ? g.Codigo
                                            : DataBase::Seq_ID(QStringLiteral("Regras"), QStringLiteral("Código"), 1, 32768);
            codigoDoGrupo.insert(g.Codigo, codigo);
            c.Execute(QStringLiteral("INSERT INTO Regras (Código, Descrição, DataDaInclusão, DataDeEdição, Status, Conexão)"
                                     " VALUES (:C, :D, %1, %1, 0, :X)")
                          .arg(agora),
                      {codigo, g.Descricao, conexao});
        } else if (g.Descricao != g.DescricaoGravada) {
            // Anything but one row touched means the group is no longer there under this code, and
            // the whole visit is refused rather than written in part.
            if (c.Execute(QStringLiteral("UPDATE Regras SET Descrição = :D, DataDeEdição = %1, Conexão = :X WHERE Código = :C")
                              .arg(agora),
                          {g.Descricao, conexao, g.Codigo})
                != 1)
                throw Exception(MsgNaoGravou);
        }
    }
    // Maps a code in memory to the written one and falls back to the code itself: if new group -1
    // was written as 57, then -1 gives 57, while a stored 12 stays 12.
    const auto grupoGravado = [&](int g) { return codigoDoGrupo.value(g, g); };

    // The number of rows is not checked, unlike in the updates: a user already deleted elsewhere
    // needs nothing more.
    for (int u : usuariosExcluidos_)
        c.Execute(QStringLiteral("DELETE FROM Fornecedores WHERE (Código = :C) AND (Usuário = %1)").arg(DataBase::SrvTrue()), {u});
    for (const TUsuario &u : usuarios_) {
        if (u.Novo) {
            int primeiro = 0, ultimo = 0;
            // The code of a new user is taken from the range of the current unit, whose two ends
            // are passed on to Seq_ID.
            Constantes::IntervaloDaUnidade(Funcoes::Unidade_Exclusiva2(), primeiro, ultimo);
            const int codigo = DataBase::Seq_ID(QStringLiteral("Fornecedores"), QStringLiteral("Código"), primeiro, ultimo);
            codigoDoUsuario.insert(u.Codigo, codigo);
            c.Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome, DataDaInclusão, DataDeEdição, Status, Ativo,"
                                     " Usuário, Senha) VALUES (:C, :N, %1, %1, 0, :A, 1, :S)")
                          .arg(agora),
                      {codigo, u.Nome, u.Ativo ? 1 : 0, u.NovaSenha});
        } else if (u.Nome != u.NomeGravado || u.Ativo != u.AtivoGravado || !u.NovaSenha.isEmpty()) {
            // The values follow the order of the parameters in the text: name, active flag, the
            // password only when there is a new one, then the code. The password clause is placed
            // right after :A, so it must also be appended right here, before the code.
            QVariantList valores{u.Nome, u.Ativo ? 1 : 0};
            QString senha;
            if (!u.NovaSenha.isEmpty()) {
                senha = QStringLiteral(", Senha = :S");
                valores << u.NovaSenha;
            }
            valores << u.Codigo;
            // Deleted or no longer a user elsewhere meanwhile: nothing of the visit is written.
            if (c.Execute(QStringLiteral("UPDATE Fornecedores SET Nome = :N, Ativo = :A%1, DataDeEdição = %2"
                                         " WHERE (Código = :C) AND (Usuário = %3)")
                              .arg(senha, agora, DataBase::SrvTrue()),
                          valores)
                != 1)
                throw Exception(MsgNaoGravou);
        }
    }
    // The same mapping as grupoGravado, for users.
    const auto usuarioGravado = [&](int u) { return codigoDoUsuario.value(u, u); };

    // Only differences are written. The insert maps both codes because either end may be new in
    // this visit; the update uses them as they are, since a stored membership has stored ends.
    for (auto it = membros_.cbegin(); it != membros_.cend(); ++it) {
        const auto [usuario, grupo] = it.key();
        // Deleting a stored user or group leaves its memberships in membros_. Writing them now
        // would refer to a row deleted above.
        if (usuariosExcluidos_.contains(usuario) || gruposExcluidos_.contains(grupo)) continue;
        if (it->Novo)
            c.Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, DataDeEdição, Status, Conexão)"
                                     " VALUES (:F, :R, %1, :S, :X)")
                          .arg(agora),
                      {usuarioGravado(usuario), grupoGravado(grupo), it->Status, conexao});
        else if (it->Status != it->StatusGravado)
            c.Execute(QStringLiteral("UPDATE Fornecedores_Regras SET Status = :S, DataDeEdição = %1, Conexão = :X"
                                     " WHERE (Fornecedor = :F) AND (Regra = :R)")
                          .arg(agora),
                      {it->Status, conexao, usuario, grupo});
    }

    // The two statements take their parameters in different orders: the insert begins with group,
    // application and option, the update ends with them. The value lists built in the loop have to
    // follow each one.
    const QString insereDireito =
        QStringLiteral("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, DataDeEdição, Status, Conexão, Direito_0,"
                       " Direito_1, Direito_2, Direito_3, Direito_4, Direito_5, Direito_6)"
                       " VALUES (:R, :A, :O, %1, :S, :X, :D0, :D1, :D2, :D3, :D4, :D5, :D6)")
            .arg(agora);
    const QString alteraDireito =
        QStringLiteral("UPDATE Regras_Direitos SET Status = :S, DataDeEdição = %1, Conexão = :X, Direito_0 = :D0,"
                       " Direito_1 = :D1, Direito_2 = :D2, Direito_3 = :D3, Direito_4 = :D4, Direito_5 = :D5,"
                       " Direito_6 = :D6 WHERE (Regra = :R) AND (Aplicativo = :A) AND (Opção = :O)")
            .arg(agora);
    for (auto g = direitos_.cbegin(); g != direitos_.cend(); ++g) {
        // Rights of a deleted stored group are still in direitos_, as ExcluiGrupo drops only those
        // of a new one; they must not be written.
        if (gruposExcluidos_.contains(g.key())) continue;
        for (const TDireito &d : *g) {
            if (!d.Novo && d.Status == d.StatusGravado && d.Bits == d.BitsGravados) continue;
            QVariantList bits;
            // The reverse of the packing in Carrega: Bits 5 gives 1, 0, 1, 0, 0, 0, 0.
            // BitsDeDireito has to match the seven Direito_ columns named in both statements.
            for (int i = 0; i < BitsDeDireito; ++i) bits << ((d.Bits >> i) & 1);
            if (d.Novo)
                c.Execute(insereDireito, QVariantList{grupoGravado(g.key()), Aplicativo, d.Opcao, d.Status, conexao} + bits);
            else
                c.Execute(alteraDireito, QVariantList{d.Status, conexao} + bits + QVariantList{g.key(), Aplicativo, d.Opcao});
        }
    }

    // Whatever happened elsewhere meanwhile, the visit never leaves the installation without an
    // administrator it had.
    if (administradoresAntes > 0 && AdministradoresNoBanco() == 0) throw Exception(MsgUltimoSai);
    t.Commit();
    // Loading again replaces negative codes by the written ones and makes every current value the
    // stored one, so Alterado starts afresh. Codes and pointers obtained before the apply must not
    // be used after it.
    Carrega();
}

// ---- Groups

const TGrupo *TDadosDeSeguranca::Grupo(int codigo) const
{
    // Null for an unknown or deleted code. The pointer leads into grupos_, so it must not be kept
    // across an edit or a reload.
    auto it = grupos_.constFind(codigo);
    return it == grupos_.cend() ? nullptr : &*it;
}

// Looks for the exact spelling first and only then for the same text in another case, so that an
// exact match wins over a similar one. Returns 0 when there is none; new groups have negative
// codes, so 0 cannot be one of them.
int TDadosDeSeguranca::GrupoPorDescricao(const QString &descricao) const
{
    for (const TGrupo &g : grupos_)
        if (g.Descricao == descricao) return g.Codigo;
    for (const TGrupo &g : grupos_)
        if (MesmoTexto(g.Descricao, descricao)) return g.Codigo;
    return 0;
}

// Checks a description without changing anything; codigo is 0 for a group yet to be created. The
// administrators' group accepts only the description it already has. A group may change the case
// of its own description, since the match found is then itself, and the description of a deleted
// group is free again.
void TDadosDeSeguranca::ConfereGrupo(int codigo, const QString &descricao) const
{
    const QString d = descricao.trimmed();
    if (codigo == GrupoAdministradores && d != grupos_.value(codigo).Descricao)
        throw Exception(QStringLiteral("Desculpe, ") + QStringLiteral("edição não permitida."));
    if (d.isEmpty()) throw Exception(QStringLiteral("Por favor, preencha o campo 'Descrição'."));
    const int outro = GrupoPorDescricao(d);
    if (outro != 0 && outro != codigo && MesmoTexto(grupos_.value(outro).Descricao, d))
        throw Exception(QStringLiteral("Perdão, você já tem um grupo chamado '%1'.").arg(d));
}

// Adds the group under a provisional negative code, which is returned so that the caller can find
// it. The description is stored trimmed, the form in which ConfereGrupo compared it.
int TDadosDeSeguranca::NovoGrupo(const QString &descricao)
{
    ConfereGrupo(0, descricao);
    TGrupo g;
    g.Codigo = proximoNovo_--;
    g.Descricao = descricao.trimmed();
    g.Novo = true;
    grupos_.insert(g.Codigo, g);
    return g.Codigo;
}

// DescricaoGravada is left alone, so Aplica sees the difference, and giving the old description
// back cancels the change.
void TDadosDeSeguranca::AlteraGrupo(int codigo, const QString &descricao)
{
    if (!grupos_.contains(codigo)) throw Exception(QStringLiteral("Grupo não encontrado."));
    ConfereGrupo(codigo, descricao);
    grupos_[codigo].Descricao = descricao.trimmed();
}

// A stored group is remembered for Aplica to delete; its memberships stay in membros_ but Membro
// no longer counts them, because the group is gone from grupos_. A group created in this visit has
// no row to delete, so it is simply forgotten, together with all that refers to its negative code.
void TDadosDeSeguranca::ExcluiGrupo(int codigo)
{
    if (!grupos_.contains(codigo)) throw Exception(QStringLiteral("Grupo não encontrado."));
    if (codigo == GrupoAdministradores)
        throw Exception(QStringLiteral("Desculpe, o grupo de administradores não pode ser excluído."));
    const TGrupo g = grupos_.take(codigo);
    if (g.Novo) {
        // erase returns the next entry, so the iterator advances by itself only when nothing was
        // erased.
        for (auto it = membros_.begin(); it != membros_.end();) it = it.key().second == codigo ? membros_.erase(it) : ++it;
        direitos_.remove(codigo);
    } else {
        gruposExcluidos_ << codigo;
    }
}

// ---- Users

const TUsuario *TDadosDeSeguranca::Usuario(int codigo) const
{
    auto it = usuarios_.constFind(codigo);
    return it == usuarios_.cend() ? nullptr : &*it;
}

// Two passes as in GrupoPorDescricao, exact spelling first; inactive users are found as well, so
// their names remain taken.
int TDadosDeSeguranca::UsuarioPorNome(const QString &nome) const
{
    for (const TUsuario &u : usuarios_)
        if (u.Nome == nome) return u.Codigo;
    for (const TUsuario &u : usuarios_)
        if (MesmoTexto(u.Nome, nome)) return u.Codigo;
    return 0;
}

// Covers both who was an administrator when loaded and who is one now in memory. Disabling an
// administrator's membership first therefore does not open his row to other sessions.
void TDadosDeSeguranca::ConfereAdministrador(int usuario) const
{
    if ((eraAdministrador(usuario) || Administrador(usuario)) && !SessaoAdministradora())
        throw Exception(MsgSoAdministrador);
}

// All the rules for a user, checked without changing anything; codigo is 0 for a new one. The
// order decides which message is shown: existence, right to touch an administrator, name,
// duplicate, password, last administrator. A new user cannot leave the password empty, since there
// is no stored one to keep.
void TDadosDeSeguranca::ConfereUsuario(int codigo, const QString &nome, bool ativo, const QString &senha) const
{
    const TUsuario *u = codigo ? Usuario(codigo) : nullptr;
    if (codigo && !u) throw Exception(QStringLiteral("Usuário não encontrado."));
    if (u) ConfereAdministrador(codigo);
    const QString n = nome.trimmed();
    if (n.isEmpty()) throw Exception(QStringLiteral("Por favor, preencha o campo 'Nome'."));
    const int outro = UsuarioPorNome(n);
    if (outro != 0 && outro != codigo && MesmoTexto(usuarios_.value(outro).Nome, n))
        throw Exception(QStringLiteral("Perdão, você já tem um usuário chamado '%1'.").arg(n));
    // Left empty, the stored password stays: only a user who has one may leave it empty.
    if (senha.isEmpty() ? !(u && (u->TemSenha)) : senha.size() < TamanhoMinimoDaSenha) throw Exception(MsgSenhaCurta);
    // With two active administrators either one may be deactivated; once the count is 1 and this
    // user is that one, the change is refused.
    if (u && !ativo && Administrador(codigo) && QuantosAdministradores() == 1) throw Exception(MsgUltimoInativo);
}

int TDadosDeSeguranca::NovoUsuario(const QString &nome, const QString &senha)
{
    ConfereUsuario(0, nome, true, senha);
    TUsuario u;
    u.Codigo = proximoNovo_--;
    u.Nome = nome.trimmed();
    // The password is hashed as soon as it is accepted, so the visit's data keeps the result and
    // not the typed text. Aplica writes it as it stands.
    u.NovaSenha = Senhas::HashSenha(senha);
    u.TemSenha = true;
    u.Novo = true;
    usuarios_.insert(u.Codigo, u);
    return u.Codigo;
}

// The check has to come first: it refuses an unknown code, for which the [] below would insert an
// empty user, and a refusal leaves the user as he was.
void TDadosDeSeguranca::AlteraUsuario(int codigo, const QString &nome, bool ativo, const QString &senha)
{
    ConfereUsuario(codigo, nome, ativo, senha);
    TUsuario &u = usuarios_[codigo];
    u.Nome = nome.trimmed();
    u.Ativo = ativo;
    // An empty password means no change: NovaSenha stays as it was, and without one Aplica leaves
    // the Senha column out of the update.
    if (!senha.isEmpty()) {
        u.NovaSenha = Senhas::HashSenha(senha);
        u.TemSenha = true;
    }
}

// Refuses the logged-in user himself, then the last administrator, then an administrator when the
// session is not one. Only after these checks is anything removed from memory.
void TDadosDeSeguranca::ExcluiUsuario(int codigo)
{
    if (!usuarios_.contains(codigo)) throw Exception(QStringLiteral("Usuário não encontrado."));
    // The session holds the user's code as text, hence the conversion before comparing.
    if (QString::number(codigo) == Funcoes::InfoSessao().CodigoDoUsuario)
        throw Exception(QStringLiteral("Desculpe, você não pode excluir a si mesmo do cadastro de usuários."));
    if (Administrador(codigo) && QuantosAdministradores() == 1) throw Exception(MsgExcluiAdministrador);
    ConfereAdministrador(codigo);
    const TUsuario u = usuarios_.take(codigo);
    // As with groups: a user never written is forgotten along with his memberships, a stored one
    // is left for Aplica to delete.
    if (u.Novo) {
        for (auto it = membros_.begin(); it != membros_.end();) it = it.key().first == codigo ? membros_.erase(it) : ++it;
    } else {
        usuariosExcluidos_ << codigo;
    }
}

// ---- Memberships

bool TDadosDeSeguranca::Membro(int usuario, int grupo) const
{
    // An entry in membros_ is not enough: it must be enabled and both its ends must still be in
    // the visit. That is what hides the memberships left behind by deleted users and groups.
    auto it = membros_.constFind({usuario, grupo});
    return it != membros_.cend() && !(it->Status & 1) && usuarios_.contains(usuario) && grupos_.contains(grupo);
}

// Enables a membership, creating the entry when there is none. An existing entry only has bit 0
// cleared and keeps the other bits, so undoing a removal brings Status back to its stored value
// and nothing is written.
void TDadosDeSeguranca::Associa(int usuario, int grupo)
{
    if (!usuarios_.contains(usuario)) throw Exception(QStringLiteral("Usuário não encontrado."));
    if (!grupos_.contains(grupo)) throw Exception(QStringLiteral("Grupo não encontrado."));
    if (grupo == GrupoAdministradores && !SessaoAdministradora()) throw Exception(MsgSoAdministrador);
    auto it = membros_.find({usuario, grupo});
    if (it == membros_.end()) {
        TMembro m;
        m.Novo = true;
        membros_.insert({usuario, grupo}, m);
    } else {
        it->Status &= ~1;
    }
}

// Disables a membership but never erases it, so Aplica turns it into an UPDATE of Status. Where
// there is nothing to disable it returns before the role is even checked.
void TDadosDeSeguranca::Desassocia(int usuario, int grupo)
{
    auto it = membros_.find({usuario, grupo});
    if (it == membros_.end() || (it->Status & 1)) return;
    if (grupo == GrupoAdministradores) {
        if (!SessaoAdministradora()) throw Exception(MsgSoAdministrador);
        // Only an active administrator can be the last one: an inactive member of the group may
        // leave it whatever the count, since Administrador is false for him.
        if (Administrador(usuario) && QuantosAdministradores() == 1) throw Exception(MsgUltimoSai);
    }
    it->Status |= 1;
}

// ---- Rights

const TDireito *TDadosDeSeguranca::Direito(int grupo, const QString &opcao) const
{
    // Looks up by the upper-cased option and returns null when the group has no entry for it.
    // Disabled rights are returned too, so the caller has to look at bit 0 of Status.
    auto g = direitos_.constFind(grupo);
    if (g == direitos_.cend()) return nullptr;
    auto d = g->constFind(opcao.toUpper());
    return d == g->cend() ? nullptr : &*d;
}

// Disables the rights of the group and keeps their bits. An enabled right granted again with the
// same bits by ConcedeDireito equals its stored state once more, and Aplica skips it.
void TDadosDeSeguranca::RemoveDireitos(int grupo)
{
    auto g = direitos_.find(grupo);
    if (g == direitos_.end()) return;
    for (TDireito &d : *g) d.Status |= 1;
}

// Enables the right, creating it if needed, and replaces only the bits named by mascara. With Bits
// 5, mascara 3 and bits 2, the part kept is 4 and the part set is 2, giving 6: bit 2 survives
// because the mask does not cover it.
void TDadosDeSeguranca::ConcedeDireito(int grupo, const QString &opcao, quint8 bits, quint8 mascara)
{
    QHash<QString, TDireito> &g = direitos_[grupo];
    auto it = g.find(opcao.toUpper());
    if (it == g.end()) {
        TDireito d;
        d.Opcao = opcao;
        d.Novo = true;
        it = g.insert(opcao.toUpper(), d);
    }
    it->Status &= ~1;
    it->Bits = quint8((it->Bits & ~mascara) | (bits & mascara));
}

// Counts entries, not rights in force: disabled ones are included, and so are those of stored
// groups deleted in this visit.
int TDadosDeSeguranca::QuantosDireitos() const
{
    int n = 0;
    for (const auto &g : direitos_) n += int(g.size());
    return n;
}

// ---- Administrators

bool TDadosDeSeguranca::Administrador(int usuario) const
{
    // The state as edited so far: present, active and an enabled member of group 1.
    // eraAdministrador answers the same question for the stored state.
    const TUsuario *u = Usuario(usuario);
    return u && u->Ativo && Membro(usuario, GrupoAdministradores);
}

// When this is 1 and Administrador is true for a user, he is the last one; the checks on
// deactivating, deleting and dissociating all rely on that pair.
int TDadosDeSeguranca::QuantosAdministradores() const
{
    int n = 0;
    for (const TUsuario &u : usuarios_) n += Administrador(u.Codigo) ? 1 : 0;
    return n;
}

// New users have negative codes and were never administrators. For a user deleted in the visit
// there is no row left in usuarios_, so his stored membership alone decides.
bool TDadosDeSeguranca::eraAdministrador(int usuario) const
{
    if (usuario <= 0) return false;
    const TUsuario *u = Usuario(usuario);
    if (u && (u->Novo || !u->AtivoGravado)) return false;
    auto it = membros_.constFind({usuario, GrupoAdministradores});
    return it != membros_.cend() && !it->Novo && !(it->StatusGravado & 1);
}

// Reads only the session data held in memory, which is enough while editing. Before writing
// protected changes Aplica also calls IsUserAdministrator.
bool TDadosDeSeguranca::SessaoAdministradora()
{
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    return !s.CodigoDoUsuario.isEmpty() && s.Administrador();
}

} // namespace fmDLSeguranca

// =============================================================================================

using namespace fmDLSeguranca;

namespace {
// The dialog built last, for Instance; it is a plain pointer that owns nothing, and the destructor
// clears it.
T_fmDLSeguranca *g_aberto = nullptr;

// The list sorts itself, so a row number says nothing about the order of insertion; that is why
// each entry carries its code in Qt::UserRole.
QListWidget *lista(const char *nome)
{
    auto *l = new QListWidget;
    l->setObjectName(QString::fromLatin1(nome));
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setSortingEnabled(true);
    return l;
}

QPushButton *botao(const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto);
    b->setObjectName(QString::fromLatin1(nome));
    // An auto-default button takes the Enter key when it has the focus, which is not wanted for
    // the side buttons of a dialog.
    b->setAutoDefault(false);
    return b;
}

QLabel *rotulo(const QString &texto, QWidget *buddy)
{
    auto *l = new QLabel(texto);
    // With a buddy set, the & shortcut in the label's text moves the focus to the list.
    l->setBuddy(buddy);
    return l;
}

// One tab: the combo with its three buttons, then the two lists with the arrows between them.
QWidget *aba(QComboBox *combo, QPushButton *novo, QPushButton *editar, QPushButton *excluir, const QString &titulo,
             QListWidget *esquerda, const QString &rotuloEsquerda, QListWidget *direita, const QString &rotuloDireita,
             QPushButton *paraDireita, QPushButton *paraEsquerda)
{
    // The widgets passed in have no parent yet. The layouts set on w adopt them, so they are
    // destroyed with the tab.
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    auto *topo = new QHBoxLayout;
    topo->addWidget(combo, 1);
    topo->addWidget(novo);
    topo->addWidget(editar);
    topo->addWidget(excluir);
    v->addLayout(topo);
    v->addWidget(new QLabel(titulo));
    auto *g = new QGridLayout;
    g->addWidget(rotulo(rotuloEsquerda, esquerda), 0, 0);
    g->addWidget(rotulo(rotuloDireita, direita), 0, 2);
    g->addWidget(esquerda, 1, 0);
    auto *setas = new QVBoxLayout;
    setas->addStretch(1);
    setas->addWidget(paraDireita);
    setas->addWidget(paraEsquerda);
    setas->addStretch(1);
    g->addLayout(setas, 1, 1);
    g->addWidget(direita, 1, 2);
    v->addLayout(g, 1);
    return w;
}

} // namespace

// Builds and wires the widgets only. Nothing is read from the database here: the data come with
// FormCreate and the lists with FormShow.
T_fmDLSeguranca::T_fmDLSeguranca(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("_fmDLSeguranca"));
    setWindowTitle(QStringLiteral("Segurança"));
    resize(520, 400);
    g_aberto = this;

    cbGrupos = new QComboBox;
    cbGrupos->setObjectName(QStringLiteral("cbGrupos"));
    buNovoGrupo = botao("buNovoGrupo", QStringLiteral("No&vo..."));
    buEditarGrupo = botao("buEditarGrupo", QStringLiteral("&Editar..."));
    buExcluirGrupo = botao("buExcluirGrupo", QStringLiteral("E&xcluir"));
    lsbxUsuariosDisponiveis = lista("lsbxUsuariosDisponiveis");
    lsbxUsuariosAssociados = lista("lsbxUsuariosAssociados");
    buGruposUsuariosIncluir = botao("buGruposUsuariosIncluir", QStringLiteral("&>"));
    buGruposUsuariosExcluir = botao("buGruposUsuariosExcluir", QStringLiteral("&<"));

    cbUsuarios = new QComboBox;
    cbUsuarios->setObjectName(QStringLiteral("cbUsuarios"));
    buNovoUsuario = botao("buNovoUsuario", QStringLiteral("No&vo..."));
    buEditarUsuario = botao("buEditarUsuario", QStringLiteral("&Editar..."));
    buExcluirUsuario = botao("buExcluirUsuario", QStringLiteral("E&xcluir"));
    lsbxGruposAssociados = lista("lsbxGruposAssociados");
    lsbxGruposDisponiveis = lista("lsbxGruposDisponiveis");
    buUsuariosGruposIncluir = botao("buUsuariosGruposIncluir", QStringLiteral("&>"));
    buUsuariosGruposExcluir = botao("buUsuariosGruposExcluir", QStringLiteral("&<"));

    pcCampos = new QTabWidget;
    pcCampos->setObjectName(QStringLiteral("pcCampos"));
    tsGrupos = aba(cbGrupos, buNovoGrupo, buEditarGrupo, buExcluirGrupo, QStringLiteral("Usuários do grupo"),
                   lsbxUsuariosDisponiveis, QStringLiteral("&Disponíveis:"), lsbxUsuariosAssociados,
                   QStringLiteral("&Associados:"), buGruposUsuariosIncluir, buGruposUsuariosExcluir);
    tsGrupos->setObjectName(QStringLiteral("tsGrupos"));
    tsUsuarios = aba(cbUsuarios, buNovoUsuario, buEditarUsuario, buExcluirUsuario, QStringLiteral("Grupos do usuário"),
                     lsbxGruposAssociados, QStringLiteral("&Associados:"), lsbxGruposDisponiveis,
                     QStringLiteral("&Disponíveis:"), buUsuariosGruposIncluir, buUsuariosGruposExcluir);
    tsUsuarios->setObjectName(QStringLiteral("tsUsuarios"));
    pcCampos->addTab(tsGrupos, QStringLiteral("Grupos"));
    pcCampos->addTab(tsUsuarios, QStringLiteral("Usuários"));
    auto *campos = new QVBoxLayout(pnCampos);
    campos->addWidget(pcCampos);

    buAplicar = botao("buAplicar", QStringLiteral("&Aplicar"));
    buAplicar->setEnabled(false);
    buDireitosDoGrupo = botao("buDireitosDoGrupo", QStringLiteral("Responsabilidades..."));
    for (QPushButton *b : {buAplicar, buDireitosDoGrupo}) b->setMinimumSize(75, 25);
    // The width limits of the panel are lifted to make room for the two extra buttons.
    pnBotoes->setMinimumWidth(0);
    pnBotoes->setMaximumWidth(QWIDGETSIZE_MAX);
    if (auto *botoes = qobject_cast<QHBoxLayout *>(pnBotoes->layout())) {
        botoes->insertWidget(0, buDireitosDoGrupo);
        // The stretch right after the first button keeps it at the left edge and pushes the others
        // to the right.
        botoes->insertStretch(1, 1);
        botoes->addWidget(buAplicar);
    }

    fm::Handle(buNovoGrupo, &QPushButton::clicked, this, [this] { novoGrupo(); });
    fm::Handle(buEditarGrupo, &QPushButton::clicked, this, [this] { editaGrupo(); });
    fm::Handle(buExcluirGrupo, &QPushButton::clicked, this, [this] { excluiGrupo(); });
    fm::Handle(buNovoUsuario, &QPushButton::clicked, this, [this] { novoUsuario(); });
    fm::Handle(buEditarUsuario, &QPushButton::clicked, this, [this] { editaUsuario(); });
    fm::Handle(buExcluirUsuario, &QPushButton::clicked, this, [this] { excluiUsuario(); });
    // The second argument follows from the source list: entries leaving an available list are
    // associated, those leaving an associated list are dissociated. Double clicks and drops keep
    // the same rule.
    fm::Handle(buGruposUsuariosIncluir, &QPushButton::clicked, this, [this] { move(lsbxUsuariosDisponiveis, true); });
    fm::Handle(buGruposUsuariosExcluir, &QPushButton::clicked, this, [this] { move(lsbxUsuariosAssociados, false); });
    fm::Handle(buUsuariosGruposIncluir, &QPushButton::clicked, this, [this] { move(lsbxGruposDisponiveis, true); });
    fm::Handle(buUsuariosGruposExcluir, &QPushButton::clicked, this, [this] { move(lsbxGruposAssociados, false); });
    for (QListWidget *l : {lsbxUsuariosDisponiveis, lsbxGruposDisponiveis})
        fm::Handle(l, &QListWidget::itemDoubleClicked, this, [this, l] { move(l, true); });
    for (QListWidget *l : {lsbxUsuariosAssociados, lsbxGruposAssociados})
        fm::Handle(l, &QListWidget::itemDoubleClicked, this, [this, l] { move(l, false); });
    for (QListWidget *l : {lsbxUsuariosDisponiveis, lsbxUsuariosAssociados, lsbxGruposAssociados, lsbxGruposDisponiveis}) {
        l->setDragEnabled(true);
        l->setAcceptDrops(true);
        l->setDragDropMode(QAbstractItemView::DragDrop);
        // A copy, never a move: the lists are rebuilt from the visit's data after each change.
        l->setDefaultDropAction(Qt::CopyAction);
        // Item views receive drag and drop events on their viewport, so a filter on the list
        // itself would not see them.
        l->viewport()->installEventFilter(this);
    }
    fm::Handle(buAplicar, &QPushButton::clicked, this, [this] { buAplicarClick(); });
    fm::Handle(buDireitosDoGrupo, &QPushButton::clicked, this, [this] { direitosDoGrupo(); });
    for (QComboBox *cb : {cbGrupos, cbUsuarios})
        fm::Handle(cb, &QComboBox::currentIndexChanged, this, [this] {
            // Clearing and filling a combo changes its current index several times. Without the
            // flag each change would rebuild the lists from a half-filled combo.
            if (!preenchendo_) atualizaListas();
        });
    // atualizaListas fills only the lists of the visible tab, so the other tab is brought up to
    // date when it is opened.
    fm::Handle(pcCampos, &QTabWidget::currentChanged, this, [this] { atualizaListas(); });
}

T_fmDLSeguranca::~T_fmDLSeguranca()
{
    // Another dialog may have been built since and taken the place; its pointer must not be
    // cleared.
    if (g_aberto == this) g_aberto = nullptr;
}

// Null while no dialog exists.
T_fmDLSeguranca *T_fmDLSeguranca::Instance() { return g_aberto; }

void T_fmDLSeguranca::FormCreate()
{
    DataBase::AssertDateTime();
    DataBase::AssertTransaction();
    // Must come before preencheCombos, which reads the groups and users from Dados.
    Dados.Carrega();
    T_dl::FormCreate();
    preencheCombos();
}

void T_fmDLSeguranca::FormShow()
{
    T_dl::FormShow();
    atualizaListas();
    // A group 1 created for this visit is written with the first apply: OK writes it too.
    if (Dados.Alterado()) HabilitaAplicar();
}

// Besides allowing the click, the enabled button is the mark that something is pending: buOKClick
// writes only if it is on.
void T_fmDLSeguranca::HabilitaAplicar() { buAplicar->setEnabled(true); }

// An empty combo gives code 0, which is not a group, so calling this with nothing chosen raises
// instead of returning a false code.
int T_fmDLSeguranca::GrupoAtual() const
{
    const int codigo = cbGrupos->currentData().toInt();
    if (!Dados.Grupo(codigo)) throw Exception(QStringLiteral("Grupo não encontrado."));
    return codigo;
}

int T_fmDLSeguranca::UsuarioAtual() const
{
    const int codigo = cbUsuarios->currentData().toInt();
    if (!Dados.Usuario(codigo)) throw Exception(QStringLiteral("Usuário não encontrado."));
    return codigo;
}

// Refills both combos in name order and chooses again, by code, what was chosen before. The lists
// are not touched, because the index handler is held off meanwhile, so the caller has to see that
// atualizaListas runs afterwards.
void T_fmDLSeguranca::preencheCombos()
{
    preenchendo_ = true;
    const int grupo = cbGrupos->currentData().toInt(), usuario = cbUsuarios->currentData().toInt();
    cbGrupos->clear();
    cbUsuarios->clear();
    QList<const TGrupo *> grupos;
    for (const TGrupo &g : Dados.Grupos()) grupos << &g;
    std::sort(grupos.begin(), grupos.end(), [](auto *a, auto *b) { return a->Descricao.localeAwareCompare(b->Descricao) < 0; });
    for (const TGrupo *g : grupos) cbGrupos->addItem(g->Descricao, g->Codigo);
    QList<const TUsuario *> usuarios;
    for (const TUsuario &u : Dados.Usuarios()) usuarios << &u;
    std::sort(usuarios.begin(), usuarios.end(), [](auto *a, auto *b) { return a->Nome.localeAwareCompare(b->Nome) < 0; });
    for (const TUsuario *u : usuarios) cbUsuarios->addItem(u->Nome, u->Codigo);
    // findData gives -1 for a code that is no longer there, deleted or replaced by its written
    // one; the choice then falls on the first entry.
    cbGrupos->setCurrentIndex(qMax(0, cbGrupos->findData(grupo)));
    cbUsuarios->setCurrentIndex(qMax(0, cbUsuarios->findData(usuario)));
    preenchendo_ = false;
    habilitaBotoes();
}

void T_fmDLSeguranca::habilitaBotoes()
{
    const bool grupos = cbGrupos->count() > 0, usuarios = cbUsuarios->count() > 0;
    buEditarGrupo->setEnabled(grupos);
    buExcluirGrupo->setEnabled(grupos);
    buDireitosDoGrupo->setEnabled(grupos);
    buEditarUsuario->setEnabled(usuarios);
    buExcluirUsuario->setEnabled(usuarios);
    // The rights belong to the group in cbGrupos, so the button is shown only while that combo is
    // in view.
    buDireitosDoGrupo->setVisible(pcCampos->currentWidget() == tsGrupos);
    buGruposUsuariosIncluir->setEnabled(lsbxUsuariosDisponiveis->count() > 0);
    buGruposUsuariosExcluir->setEnabled(lsbxUsuariosAssociados->count() > 0);
    buUsuariosGruposIncluir->setEnabled(lsbxGruposDisponiveis->count() > 0);
    buUsuariosGruposExcluir->setEnabled(lsbxGruposAssociados->count() > 0);
}

// Rebuilds the two lists of the visible tab by asking Dados.Membro for every user or group, so
// they always show the data and not the result of past moves.
void T_fmDLSeguranca::atualizaListas()
{
    const bool deGrupo = pcCampos->currentWidget() == tsGrupos;
    QListWidget *associados = deGrupo ? lsbxUsuariosAssociados : lsbxGruposAssociados;
    QListWidget *disponiveis = deGrupo ? lsbxUsuariosDisponiveis : lsbxGruposDisponiveis;
    // Read before clearing, which loses the current rows. If row 4 of five entries was current and
    // one has left, min(4, 3) puts it on the new last row.
    const int linhaA = qMax(0, associados->currentRow()), linhaD = qMax(0, disponiveis->currentRow());
    associados->clear();
    disponiveis->clear();
    QComboBox *combo = deGrupo ? cbGrupos : cbUsuarios;
    // With an empty combo GrupoAtual and UsuarioAtual would raise; the lists just stay empty.
    if (combo->count() > 0) {
        const auto item = [](const QString &texto, int codigo) {
            auto *i = new QListWidgetItem(texto);
            i->setData(Qt::UserRole, codigo);
            return i;
        };
        if (deGrupo) {
            const int grupo = GrupoAtual();
            for (const TUsuario &u : Dados.Usuarios())
                (Dados.Membro(u.Codigo, grupo) ? associados : disponiveis)->addItem(item(u.Nome, u.Codigo));
        } else {
            const int usuario = UsuarioAtual();
            for (const TGrupo &g : Dados.Grupos())
                (Dados.Membro(usuario, g.Codigo) ? associados : disponiveis)->addItem(item(g.Descricao, g.Codigo));
        }
    }
    for (auto [l, linha] : {std::pair{associados, linhaA}, std::pair{disponiveis, linhaD}})
        if (l->count() > 0) l->setCurrentRow(qMin(linha, l->count() - 1));
    habilitaBotoes();
}

// Takes over drag and drop between the lists of a pair. Returning true keeps the event from the
// list, which would otherwise insert a copy of the entry on its own without any change to the
// data.
bool T_fmDLSeguranca::eventFilter(QObject *Objeto, QEvent *Evento)
{
    const QEvent::Type tipo = Evento->type();
    if (tipo != QEvent::DragEnter && tipo != QEvent::DragMove && tipo != QEvent::Drop) return T_dl::eventFilter(Objeto, Evento);
    // The list dropped on, and the one of its pair the entries come from.
    const struct {
        QListWidget *destino, *origem;
        bool associar;
    } pares[] = {{lsbxUsuariosAssociados, lsbxUsuariosDisponiveis, true},
                 {lsbxUsuariosDisponiveis, lsbxUsuariosAssociados, false},
                 {lsbxGruposAssociados, lsbxGruposDisponiveis, true},
                 {lsbxGruposDisponiveis, lsbxGruposAssociados, false}};
    for (const auto &p : pares) {
        if (Objeto != p.destino->viewport()) continue;
        // Qt derives the drag enter and drag move events from QDropEvent, so one cast serves all
        // three types.
        auto *e = static_cast<QDropEvent *>(Evento);
        // Only entries of the other list of the pair, and only while it has some chosen.
        const bool daOutraLista = e->mimeData() && e->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))
                                  && (e->source() == p.origem || e->source() == p.origem->viewport() || !e->source())
                                  && p.origem->count() > 0 && !p.origem->selectedItems().isEmpty();
        if (!daOutraLista) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // What is moved is the selection of the source list; the dragged data is only checked for
        // its format and not read.
        if (tipo == QEvent::Drop) move(p.origem, p.associar);
        return true;
    }
    return T_dl::eventFilter(Objeto, Evento);
}

// Applies the change to each selected entry and then rebuilds the lists. On the groups tab the
// entries are users and the combo gives the group; on the other tab it is the reverse.
void T_fmDLSeguranca::move(QListWidget *origem, bool associar)
{
    QList<QListWidgetItem *> selecionados = origem->selectedItems();
    if (selecionados.isEmpty()) return;
    const bool deGrupo = pcCampos->currentWidget() == tsGrupos;
    // Taken now because atualizaListas clears the list, and with it the selected items these
    // pointers lead to.
    const int primeiraLinha = origem->row(selecionados.first());
    std::sort(selecionados.begin(), selecionados.end(),
              [origem](auto *a, auto *b) { return origem->row(a) > origem->row(b); });
    try {
        for (QListWidgetItem *i : selecionados) {
            const int outro = i->data(Qt::UserRole).toInt();
            const int usuario = deGrupo ? outro : UsuarioAtual();
            const int grupo = deGrupo ? GrupoAtual() : outro;
            if (associar) Dados.Associa(usuario, grupo);
            else Dados.Desassocia(usuario, grupo);
            // Inside the loop on purpose: if the third entry is refused, the first two have
            // already changed the data and must remain possible to apply.
            HabilitaAplicar();
        }
    } catch (...) {
        // Entries handled before the refusal stay changed, so the lists are rebuilt to show them
        // before the exception goes on.
        atualizaListas();
        throw;
    }
    atualizaListas();
    if (origem->count() > 0) {
        origem->clearSelection();
        // Selects the neighbour, so that repeated clicks go on down the list: with first row 3 and
        // three entries left, min(3, 2) chooses row 2.
        origem->setCurrentRow(qMin(primeiraLinha, origem->count() - 1));
    }
}

void T_fmDLSeguranca::novoGrupo()
{
    // Code 0 asks the dialog for a new group, following the convention of ConfereGrupo.
    T_fmDLSegurancaRegras d(Dados, 0, this);
    d.exec();
    if (!d.Confirmed) return;
    HabilitaAplicar();
    preencheCombos();
    // The combos must be refilled first, or the new code would not be found. The call after this
    // line is still needed: when the index does not change, the combo sends no signal and the
    // lists would stay old.
    cbGrupos->setCurrentIndex(cbGrupos->findData(d.Codigo()));
    atualizaListas();
}

void T_fmDLSeguranca::editaGrupo()
{
    T_fmDLSegurancaRegras d(Dados, GrupoAtual(), this);
    d.exec();
    if (!d.Confirmed) return;
    HabilitaAplicar();
    preencheCombos();
    atualizaListas();
}

void T_fmDLSeguranca::excluiGrupo()
{
    // A refusal raises here, before the button is enabled or anything is redrawn.
    Dados.ExcluiGrupo(GrupoAtual());
    HabilitaAplicar();
    preencheCombos();
    atualizaListas();
}

void T_fmDLSeguranca::novoUsuario()
{
    T_fmDLSegurancaUsuarios d(Dados, 0, this);
    d.exec();
    if (!d.Confirmed) return;
    HabilitaAplicar();
    preencheCombos();
    cbUsuarios->setCurrentIndex(cbUsuarios->findData(d.Codigo()));
    atualizaListas();
}

void T_fmDLSeguranca::editaUsuario()
{
    const int codigo = UsuarioAtual();
    // Checked before the dialog opens, so that the operator is refused before typing and not on
    // confirming.
    Dados.ConfereAdministrador(codigo);
    T_fmDLSegurancaUsuarios d(Dados, codigo, this);
    d.exec();
    if (!d.Confirmed) return;
    HabilitaAplicar();
    preencheCombos();
    atualizaListas();
}

void T_fmDLSeguranca::excluiUsuario()
{
    Dados.ExcluiUsuario(UsuarioAtual());
    HabilitaAplicar();
    preencheCombos();
    atualizaListas();
}

void T_fmDLSeguranca::direitosDoGrupo()
{
    const int grupo = GrupoAtual();
    T_fmDLSegurancaRegrasOpcoes d(Dados, grupo, this);
    d.exec();
    // Confirming the rights without changing any leaves nothing to write, hence the extra question
    // to Alterado.
    if (d.Confirmed && Dados.Alterado()) HabilitaAplicar();
}

// If Aplica raises, the button stays enabled and the pending changes remain, so the same click can
// be repeated after correcting them.
void T_fmDLSeguranca::buAplicarClick()
{
    Dados.Aplica();
    buAplicar->setEnabled(false);
    // Group changes that touch the logged-in user take effect at once: his role and groups,
    // his granted options and the main menu.
    if (!Funcoes::InfoSessao().CodigoDoUsuario.isEmpty()) {
        dlLogin::RecarregaUsuario();
        FuncoesSeguranca::CarregaOpcoesConcedidas();
        if (T_fmPR *principal = T_fmPR::Instance()) principal->LoadMenu();
    }
    preencheCombos();
    atualizaListas();
    // Disabling a button that has the focus takes the focus away from it; the tabs receive it so
    // that the keyboard keeps working in the dialog.
    if (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget())) pcCampos->setFocus();
}

void T_fmDLSeguranca::buOKClick()
{
    // An exception while writing leaves the method before the base class handles OK, so the
    // confirmation does not go through with changes unwritten.
    if (buAplicar->isEnabled()) buAplicarClick();
    T_dl::buOKClick();
}
