#pragma once
// fmDLSeguranca: users, groups and who belongs to which group, the dialog "Segurança".
//
// A visit is all-or-nothing, and short for the database: the dialog reads users (Fornecedores
// flagged Usuário), groups (Regras), memberships (Fornecedores_Regras) and the rights of
// application 1 (Regras_Direitos) once, keeps every change in memory (TDadosDeSeguranca) and
// writes them in one short transaction at "&Aplicar" or OK; Cancel writes nothing. A
// transaction held open for the whole visit would stop every other writer of a SQLite
// database until the operator closed the dialog.
//
// Memberships and rights are never deleted: bit 0 of Status disables them. New users and
// groups get their codes from the identifier claims when they are written.
//
// The administrators are the members of group 1 ("ADMINISTRADORES"), never a name:
//   - only the logged-in administrator (his role in this session, checked again in the
//     database when the changes are written) changes group 1's members, or an administrator's
//     row or password; the menu right to this dialog makes nobody an administrator;
//   - the last active administrator can be neither deleted, nor deactivated, nor taken out of
//     group 1; he may be renamed.
// Passwords are stored as salted hashes (Senhas.h): the user dialog never shows the stored
// value; its two fields start empty and, left empty, keep it.

#include "shell/dl.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

class QComboBox;
class QPushButton;
class QTabWidget;
class QListWidget;
class QListWidgetItem;

namespace fmDLSeguranca {

// The shortest password accepted.
constexpr int TamanhoMinimoDaSenha = 4;
// The longest password the fields take (typed and confirmation alike).
constexpr int TamanhoMaximoDaSenha = 128;
// The administrators' group.
constexpr int GrupoAdministradores = 1;
// Every right this program writes and reads belongs to application 1.
constexpr int Aplicativo = 1;
// The access bits a right row carries (Direito_0 ... Direito_6).
constexpr int BitsDeDireito = 7;

struct TGrupo {
    int Codigo = 0;   // below 0: a new group, numbered when written
    QString Descricao;
    QString DescricaoGravada;
    bool Novo = false;
    bool Excluido = false;
};

struct TUsuario {
    int Codigo = 0;   // below 0: a new user, numbered when written
    QString Nome;
    QString NomeGravado;
    bool Ativo = true;
    bool AtivoGravado = true;
    QString NovaSenha;   // the hash of a password typed in this visit; empty: the stored one stays
    bool TemSenha = false;   // a password is stored (or typed) for him
    bool Novo = false;
    bool Excluido = false;
};

struct TMembro {
    int Status = 0;
    int StatusGravado = 0;
    bool Novo = false;
};

struct TDireito {
    QString Opcao;
    int Status = 0;
    int StatusGravado = 0;
    quint8 Bits = 0;   // bit n: Direito_n
    quint8 BitsGravados = 0;
    bool Novo = false;
};

// The users, groups, memberships and rights of one visit, changed in memory and written at once.
class TDadosDeSeguranca {
public:
    // Reads the four tables; a missing group 1 is added as "ADMINISTRADORES" (written with the
    // first apply).
    void Carrega();
    // Writes every change in one transaction and takes the written state as the new start.
    // Raises (and writes nothing) when anything fails.
    void Aplica();
    // Whether anything differs from what was read (or last written).
    bool Alterado() const;

    // ---- Groups, by code (new ones below 0)
    const QMap<int, TGrupo> &Grupos() const { return grupos_; }
    const TGrupo *Grupo(int codigo) const;
    // The group of that description (case ignored) still in the visit, or 0.
    int GrupoPorDescricao(const QString &descricao) const;
    int NovoGrupo(const QString &descricao);
    void AlteraGrupo(int codigo, const QString &descricao);
    void ExcluiGrupo(int codigo);

    // ---- Users
    const QMap<int, TUsuario> &Usuarios() const { return usuarios_; }
    const TUsuario *Usuario(int codigo) const;
    int UsuarioPorNome(const QString &nome) const;
    // Senha: the typed password (empty: keep the stored one; a new user must have one).
    int NovoUsuario(const QString &nome, const QString &senha);
    void AlteraUsuario(int codigo, const QString &nome, bool ativo, const QString &senha);
    void ExcluiUsuario(int codigo);
    // Checks what AlteraUsuario / NovoUsuario check (codigo 0: a new user) without changing
    // anything; raises with the message the operator reads.
    void ConfereUsuario(int codigo, const QString &nome, bool ativo, const QString &senha) const;
    void ConfereGrupo(int codigo, const QString &descricao) const;

    // ---- Memberships
    bool Membro(int usuario, int grupo) const;   // an enabled membership
    void Associa(int usuario, int grupo);
    void Desassocia(int usuario, int grupo);
    const QMap<QPair<int, int>, TMembro> &Membros() const { return membros_; }

    // ---- Rights of application 1, per group, by option (case ignored)
    const TDireito *Direito(int grupo, const QString &opcao) const;
    // Sets bit 0 of Status on every right of the group.
    void RemoveDireitos(int grupo);
    // The right of the group on the option counts again (bit 0 of Status cleared) with these
    // bits: the bits in mascara are set from bits, the others kept. A missing row is added.
    void ConcedeDireito(int grupo, const QString &opcao, quint8 bits, quint8 mascara);
    int QuantosDireitos() const;

    // ---- Administrators
    // An active user with an enabled membership of group 1, in the visit as it stands.
    bool Administrador(int usuario) const;
    int QuantosAdministradores() const;
    // Whether the session's user may change group 1 and the administrators: his role in this
    // session.
    static bool SessaoAdministradora();
    // Raises unless the session may change that user: an administrator (as read, or as the
    // visit stands) is changed by an administrator only.
    void ConfereAdministrador(int usuario) const;

private:
    void exigeAdministrador(const QString &mensagem) const;
    bool eraAdministrador(int usuario) const;   // as read (or last written)

    QMap<int, TGrupo> grupos_;
    QMap<int, TUsuario> usuarios_;
    QMap<QPair<int, int>, TMembro> membros_;   // (user, group)
    QHash<int, QHash<QString, TDireito>> direitos_;   // group -> upper-case option -> right
    QList<int> gruposExcluidos_, usuariosExcluidos_;
    int proximoNovo_ = -1;
};

// What the visit's messages say.
extern const QString MsgSenhaCurta;
extern const QString MsgSenhasDiferentes;

} // namespace fmDLSeguranca

class T_fmDLSeguranca : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLSeguranca(QWidget *parent = nullptr);
    ~T_fmDLSeguranca() override;

    // The dialog open now (one at a time), or nullptr.
    static T_fmDLSeguranca *Instance();

    fmDLSeguranca::TDadosDeSeguranca Dados;

    QTabWidget *pcCampos;
    QWidget *tsGrupos, *tsUsuarios;
    QComboBox *cbGrupos;
    QPushButton *buNovoGrupo, *buEditarGrupo, *buExcluirGrupo;
    QListWidget *lsbxUsuariosDisponiveis, *lsbxUsuariosAssociados;
    QPushButton *buGruposUsuariosIncluir, *buGruposUsuariosExcluir;
    QComboBox *cbUsuarios;
    QPushButton *buNovoUsuario, *buEditarUsuario, *buExcluirUsuario;
    QListWidget *lsbxGruposAssociados, *lsbxGruposDisponiveis;
    QPushButton *buUsuariosGruposIncluir, *buUsuariosGruposExcluir;
    QPushButton *buAplicar, *buDireitosDoGrupo;

    // Enables "&Aplicar" (the edit dialogs and the rights editor call it after a change).
    void HabilitaAplicar();
    // Writes the visit's changes and reloads the logged-in user and the menu's rights.
    void buAplicarClick();
    // The group / user the combo names ("Grupo não encontrado." / "Usuário não encontrado.").
    int GrupoAtual() const;
    int UsuarioAtual() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    // Dragging entries from one list onto the other moves them as "&>" and "&<" do.
    bool eventFilter(QObject *Objeto, QEvent *Evento) override;

private:
    void preencheCombos();
    void atualizaListas();
    void habilitaBotoes();
    void move(QListWidget *origem, bool associar);
    void novoGrupo();
    void editaGrupo();
    void excluiGrupo();
    void novoUsuario();
    void editaUsuario();
    void excluiUsuario();
    void direitosDoGrupo();
    bool preenchendo_ = false;
};
