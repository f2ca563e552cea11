// "Segurança" driven as an administrator drives it, on the real schema: the visit is written
// only at "&Aplicar" or OK; memberships are switched, never deleted; the administrators are
// the members of group 1, protected as a role (never by a name); passwords are typed into
// empty fields and stored as hashes. Then the rights editor of a group, over a small main
// menu of our own and the rights option list.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "security/FuncoesSeguranca.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "security/fmDLSeguranca.h"
#include "security/fmDLSegurancaRegras.h"
#include "security/fmDLSegurancaRegrasOpcoes.h"
#include "security/fmDLSegurancaUsuarios.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <gtest/gtest.h>
#include <functional>

using namespace fmDLSegurancaRegrasOpcoes;

namespace {

// One password for every user made by addUser, so logIn needs nothing but the name.
const QString Senha = QStringLiteral("Segredo#1");

// Waits until the form is the active window, because the simulated keys follow the focus. On
// failure the ASSERT leaves this helper alone; the caller goes on.
void ativa(QWidget *form)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
}

// Gives the control the focus, as a click would, and types the text over what it holds.
void typeInto(QWidget *form, const char *name, const QString &text)
{
    auto *control = form->findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    ativa(form);
    control->setFocus(Qt::MouseFocusReason);
    // A disabled or hidden control does not take the focus, and the keys would land in another
    // field; the test stops here instead.
    ASSERT_EQ(QApplication::focusWidget(), control) << name;
    // The field is emptied explicitly because the text may be empty: typing "" sends no key, and
    // the old content would otherwise remain.
    Teclado::Pressiona(Qt::Key_A, Qt::ControlModifier);
    Teclado::Pressiona(Qt::Key_Delete);
    Teclado::Digita(text);
}

// Picks the entry of a combo or a list as the keyboard does: its text typed into the control
// (the arrow keys move between controls in these windows).
void procura(QWidget *form, QWidget *controle, const QString &texto)
{
    ativa(form);
    // Both choosing helpers pass through here; they differ in how they check where the search
    // ended.
    controle->setFocus(Qt::MouseFocusReason);
    // A search begins afresh once the keyboard rested for the interval.
    QTest::qWait(QApplication::keyboardInputInterval() + 10);
    Teclado::Digita(texto);
}

void escolhe(QWidget *form, QListWidget *lista, const QString &texto)
{
    procura(form, lista, texto);
    // A keyboard search stops at the first entry that begins with the typed text, so the whole
    // caption is compared. Typing ADMIN, for example, could stop at ADMINISTRADORES.
    ASSERT_TRUE(lista->currentItem() && lista->currentItem()->text() == texto) << qPrintable(texto);
    // The move buttons act on the selected entries, so one left selected from before would be
    // moved as well.
    ASSERT_EQ(lista->selectedItems().size(), 1);
}

void escolhe(QWidget *form, QComboBox *combo, const QString &texto)
{
    procura(form, combo, texto);
    ASSERT_EQ(combo->currentText(), texto);
}

QStringList textos(const QListWidget *l)
{
    // Keeps the order on screen, so comparing the result checks the sorting as well as the
    // content.
    QStringList r;
    for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
    return r;
}

// Runs acao, which opens a modal dialog of class W; the script acts on it once it shows, and
// what the script leaves open is cancelled. A dialog that never shows fails the test.
template <typename W> void comDialogo(const std::function<void(W *)> &script, const std::function<void()> &acao)
{
    bool visto = false;
    int tentativas = 0;
    // acao does not return while the modal dialog is open, so the script has to run from a timer
    // served by the dialog's own event loop.
    QTimer t;
    t.setInterval(5);
    QObject::connect(&t, &QTimer::timeout, [&] {
        W *w = OpenWindow<W>();
        if (!w) {
            // After 600 empty ticks of 5 ms, about 3 seconds, whatever modal window is open gets
            // closed, so acao returns and the test fails instead of hanging.
            if (++tentativas > 600)
                if (QWidget *m = QApplication::activeModalWidget()) m->close();
            return;
        }
        // Stopped before the script runs, since the script processes events itself and another
        // tick would start it a second time.
        t.stop();
        visto = true;
        script(w);
        // A refusal leaves the dialog open after its message. Cancelling it ends the modal loop,
        // without which acao would not return.
        if (w->isVisible()) w->buCancelar->click();
    });
    t.start();
    acao();
    // Needed when acao returned without opening the dialog: the timer would still be running.
    t.stop();
    EXPECT_TRUE(visto) << W::staticMetaObject.className();
}

} // namespace

// Fixture on the real schema with three groups and one user in each: MARIA in 1, JOÃO in 2, PEDRO
// in 3. A test logs in, opens the dialog with abre, changes things through its controls, ends with
// fecha and then reads the tables with membros or senhaGravada.
class Seguranca : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        // The session and the TDireitos lists are global, so their values are kept before being
        // replaced and are put back in TearDown.
        sessao_ = Funcoes::InfoSessao();
        opcoes_ = TDireitos::Opcoes;
        TDireitos::Opcoes = dmVendas::OpcoesDeDireitos();
        TDireitos::SubTables = dmVendas::SubTablesProc;
        FuncoesSeguranca::Instala();
        // Capitals on and accents kept: "josé" typed becomes JOSÉ and "garçons" becomes GARÇONS.
        // Several expected texts below depend on this pair.
        Funcoes::InfoSessao().CaixaAlta = true;
        Funcoes::InfoSessao().SemAcentuacao = false;
        // Application-wide value, saved so that TearDown can restore it.
        intervalo_ = QApplication::keyboardInputInterval();
        // shorter than the default, longer than a busy machine may take between two keys of a name
        QApplication::setKeyboardInputInterval(300);
        for (const char *sql : {"INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')",
                                "INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                                "INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')"})
            conn().Execute(u8(sql));
        // MARIA is the one administrator at the start; tests that need a second one add JOÃO to
        // group 1 themselves.
        addUser(10, u8("MARIA"), {1});
        addUser(11, u8("JOÃO"), {2});
        addUser(12, u8("PEDRO"), {3});
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The dialog goes first, while the hooks and the rights lists it was opened with are
            // still in place. If it is already gone the pointer is null and nothing happens.
            delete dialogo_;
            QApplication::setKeyboardInputInterval(intervalo_);
            // A test's hook captures its local variables by reference, so it must not remain set
            // after that test.
            T_fmDLSegurancaRegrasOpcoes::MostraArquivo = {};
            FuncoesSeguranca::Desinstala();
            TDireitos::Opcoes = opcoes_;
            TDireitos::SubTables = {};
            fm::SetMainForm(nullptr);
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    void addUser(int code, const QString &name, QList<int> groups)
    {
        // Ativo and Usuário are both 1, an active person who is also a user. The password goes in
        // as a hash, so logIn checks it as a real login does.
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {code, name, Senhas::HashSenha(Senha, 1000)});
        // Status 0 is an enabled membership; an empty list creates a user without groups.
        for (int regra : groups)
            conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"), {code, regra});
    }
    void logIn(const QString &name)
    {
        bool ok = false;
        // Goes through the real password check instead of setting the session by hand, so the
        // groups in the session come from the membership rows.
        dlLogin::VerifyUser(ok, name, Senha);
        ASSERT_TRUE(ok);
        Funcoes::InfoSessao().Logado = true;
        // Loaded after the user is set, since the granted options depend on who is logged in.
        FuncoesSeguranca::CarregaOpcoesConcedidas();
    }
    // "Segurança" on screen, as the menu shows it.
    T_fmDLSeguranca *abre()
    {
        // Each call starts a new visit: an earlier dialog is destroyed, and its pending changes go
        // with it.
        delete dialogo_;
        dialogo_ = new T_fmDLSeguranca;
        dialogo_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialogo_));
        return dialogo_;
    }
    void fecha(bool ok)
    {
        ASSERT_TRUE(dialogo_);
        (ok ? dialogo_->buOK : dialogo_->buCancelar)->click();
        QApplication::processEvents();
    }
public:
    // This and the helpers after it are public because the case tables call moveGrupo through a
    // plain Seguranca pointer from lambdas inside the derived test classes, where C++ refuses a
    // protected member.
    void abaUsuarios(T_fmDLSeguranca *d) { d->pcCampos->setCurrentWidget(d->tsUsuarios); }
    // Moves the group between the user's lists ("&>" from the available ones, "&<" back).
    void moveGrupo(T_fmDLSeguranca *d, const QString &usuario, const QString &grupo, bool associar)
    {
        // The tab comes first, because controls on a hidden page cannot take the focus; then the
        // user, because the two lists show the groups of the one chosen.
        abaUsuarios(d);
        escolhe(d, d->cbUsuarios, usuario);
        escolhe(d, associar ? d->lsbxGruposDisponiveis : d->lsbxGruposAssociados, grupo);
        (associar ? d->buUsuariosGruposIncluir : d->buUsuariosGruposExcluir)->click();
    }
    // The membership rows (status) of a user in a group.
    QList<int> membros(int usuario, int grupo)
    {
        // An empty list means no row, {0} one enabled row and {1} one disabled row. A second
        // element would reveal a duplicate membership, which is why a list is returned and not a
        // single status.
        QList<int> r;
        for (const auto &row : conn().Select(u8("SELECT COALESCE(Status, 0) FROM Fornecedores_Regras WHERE Fornecedor = :F AND Regra = :R"),
                                             {usuario, grupo})
                                   .rows)
            r << row.at(0).toInt();
        return r;
    }
    QString senhaGravada(const QString &nome)
    {
        // value() gives an empty default when there is no such row, so an unknown name yields an
        // empty text instead of a crash.
        return conn().Select(u8("SELECT Senha FROM Fornecedores WHERE Nome = :N"), {nome}).rows.value(0).value(0).toString();
    }
    QString ultimaMensagem() { return boxes().shown().isEmpty() ? QString() : boxes().last().text; }

protected:
    // A QPointer turns null if the dialog is deleted elsewhere, so abre and TearDown can delete it
    // without checking.
    QPointer<T_fmDLSeguranca> dialogo_;
    Funcoes::TInfoSessao sessao_;
    QStringList opcoes_;
    int intervalo_ = 400;
};

// Without a group 1 the visit shows "ADMINISTRADORES"; Cancel leaves the database as it was,
// OK writes it.
TEST_P(Seguranca, WithoutGroupOneTheVisitCreatesTheAdministratorsAndCancelWritesNothing)
{
    // Removes the group's row alone. MARIA's membership of group 1 remains, so she can still log
    // in as administrator.
    conn().Execute(u8("DELETE FROM Regras WHERE Código = 1"));
    logIn(u8("MARIA"));
    // Cancel goes first, while the row is still missing; after the OK pass the group exists and
    // the case could not be repeated.
    for (bool ok : {false, true}) {
        T_fmDLSeguranca *d = abre();
        EXPECT_GE(d->cbGrupos->findText(u8("ADMINISTRADORES")), 0);
        // The missing group is added as a pending change of the visit, so there is something to
        // apply before anything is touched.
        EXPECT_TRUE(d->buAplicar->isEnabled());
        fecha(ok);
        const TSqlRows r = conn().Select(u8("SELECT Descrição FROM Regras WHERE Código = 1"));
        EXPECT_EQ(r.rows.size(), ok ? 1 : 0) << ok;
    }
    EXPECT_TRUE(boxes().shown().isEmpty()) << qPrintable(boxes().texts().join(u'|'));
}

// Out and in again in one visit: one row, enabled. Out in one visit and applied: the same row
// disabled; in again in the next: the same row enabled.
TEST_P(Seguranca, AMembershipRemovedAndAddedAgainKeepsOneRow)
{
    logIn(u8("MARIA"));
    T_fmDLSeguranca *d = abre();
    moveGrupo(d, u8("JOÃO"), u8("CAIXAS"), false);
    // CAIXAS returns to its alphabetical place between the other two, not to the end.
    EXPECT_EQ(textos(d->lsbxGruposDisponiveis), (QStringList{u8("ADMINISTRADORES"), u8("CAIXAS"), u8("GERENTES")}));
    moveGrupo(d, u8("JOÃO"), u8("CAIXAS"), true);
    moveGrupo(d, u8("JOÃO"), u8("GERENTES"), true);
    EXPECT_EQ(textos(d->lsbxGruposAssociados), (QStringList{u8("CAIXAS"), u8("GERENTES")}));
    EXPECT_EQ(membros(11, 3), QList<int>{}) << "nothing is written before OK";
    fecha(true);
    EXPECT_EQ(membros(11, 2), QList<int>{0});
    EXPECT_EQ(membros(11, 3), QList<int>{0});

    d = abre();
    // A new visit, so the removal now meets a stored row: it turns Status to 1, whereas in the
    // first visit out and in cancelled each other before anything was written.
    moveGrupo(d, u8("JOÃO"), u8("CAIXAS"), false);
    d->buAplicar->click();
    EXPECT_EQ(membros(11, 2), QList<int>{1});
    // Applying leaves nothing pending, yet the dialog stays open and the same visit can go on.
    EXPECT_FALSE(d->buAplicar->isEnabled());
    moveGrupo(d, u8("JOÃO"), u8("CAIXAS"), true);
    fecha(true);
    EXPECT_EQ(membros(11, 2), QList<int>{0});
    EXPECT_TRUE(boxes().shown().isEmpty()) << qPrintable(boxes().texts().join(u'|'));
}

// Dragging the chosen entries of one list onto the other moves them as the arrow buttons do;
// a drop from a list with nothing chosen, or of something that is no list's entry, does nothing.
TEST_P(Seguranca, DraggingBetweenTheListsMovesTheChosenEntries)
{
    logIn(u8("MARIA"));
    T_fmDLSeguranca *d = abre();
    abaUsuarios(d);
    escolhe(d, d->cbUsuarios, u8("JOÃO"));
    // Plays the two events Qt would deliver to the list. The drop is sent only if the enter was
    // accepted, as in a real drag, and the return value tells whether it was.
    const auto solta = [](QListWidget *destino, QMimeData *dados) {
        const QPoint meio = destino->viewport()->rect().center();
        QDragEnterEvent entra(meio, Qt::CopyAction | Qt::MoveAction, dados, Qt::LeftButton, Qt::NoModifier);
        // Item views receive drag events on their viewport, not on the outer widget.
        QApplication::sendEvent(destino->viewport(), &entra);
        const bool aceito = entra.isAccepted();
        QDropEvent solto(QPointF(meio), Qt::CopyAction | Qt::MoveAction, dados, Qt::LeftButton, Qt::NoModifier);
        if (aceito) QApplication::sendEvent(destino->viewport(), &solto);
        return aceito;
    };
    // Builds the same data the list would put into a drag of its selected entries. The caller owns
    // the object, hence the unique_ptr below.
    const auto dadosDe = [](QListWidget *l) {
        QModelIndexList escolhidos;
        for (QListWidgetItem *i : l->selectedItems()) escolhidos << l->model()->index(l->row(i), 0);
        return l->model()->mimeData(escolhidos);
    };
    escolhe(d, d->lsbxGruposDisponiveis, u8("GERENTES"));
    std::unique_ptr<QMimeData> dados(dadosDe(d->lsbxGruposDisponiveis));
    EXPECT_TRUE(solta(d->lsbxGruposAssociados, dados.get()));
    EXPECT_EQ(textos(d->lsbxGruposAssociados), (QStringList{u8("CAIXAS"), u8("GERENTES")}));

    // Back again onto the available ones.
    escolhe(d, d->lsbxGruposAssociados, u8("CAIXAS"));
    dados.reset(dadosDe(d->lsbxGruposAssociados));
    EXPECT_TRUE(solta(d->lsbxGruposDisponiveis, dados.get()));
    EXPECT_EQ(textos(d->lsbxGruposAssociados), (QStringList{u8("GERENTES")}));

    // Nothing chosen in the other list, or plain text: refused.
    d->lsbxGruposDisponiveis->clearSelection();
    dados.reset(dadosDe(d->lsbxGruposDisponiveis));
    EXPECT_FALSE(solta(d->lsbxGruposAssociados, dados.get()));
    QMimeData texto;
    texto.setText(u8("ADMINISTRADORES"));
    // An entry is chosen in the other list this time, so the refusal must come from the dropped
    // data being plain text, not from an empty selection.
    escolhe(d, d->lsbxGruposDisponiveis, u8("ADMINISTRADORES"));
    EXPECT_FALSE(solta(d->lsbxGruposAssociados, &texto));
    EXPECT_EQ(textos(d->lsbxGruposAssociados), (QStringList{u8("GERENTES")}));
    fecha(true);
    // JOÃO gained GERENTES, an enabled row, and lost CAIXAS, whose row stays with Status 1.
    EXPECT_EQ(membros(11, 3), QList<int>{0});
    EXPECT_EQ(membros(11, 2), QList<int>{1});
}

// The logged-in administrator, one of two, leaves group 1: once applied he is no longer one,
// and group 1 is closed to him.
TEST_P(Seguranca, TheLoggedInUserLeavingGroupOneIsNoAdministratorAfterApplying)
{
    // JOÃO becomes a second administrator; without him MARIA would be the last one and could not
    // leave.
    conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (11, 1, 0)"));
    logIn(u8("MARIA"));
    ASSERT_TRUE(Funcoes::InfoSessao().Administrador());
    T_fmDLSeguranca *d = abre();
    moveGrupo(d, u8("MARIA"), u8("ADMINISTRADORES"), false);
    EXPECT_TRUE(Funcoes::InfoSessao().Administrador()) << "until applied";
    d->buAplicar->click();
    EXPECT_FALSE(Funcoes::InfoSessao().Administrador());
    // Checked twice because the two can differ: the session's own answer, then the one from
    // FuncoesSeguranca.
    EXPECT_FALSE(FuncoesSeguranca::IsUserAdministrator());
    EXPECT_EQ(membros(10, 1), QList<int>{1});
    // The same dialog is still open, so her right is judged at the time of the click, not at the
    // opening of the visit.
    moveGrupo(d, u8("MARIA"), u8("ADMINISTRADORES"), true);
    EXPECT_EQ(ultimaMensagem(),
              u8("Desculpe, somente um administrador pode alterar o grupo de administradores ou os seus membros."));
    fecha(true);
    // OK after the refusal writes nothing for her: the row remains disabled.
    EXPECT_EQ(membros(10, 1), QList<int>{1});
}

// The last active administrator stays one, whatever is tried; the other one may go.
TEST_P(Seguranca, TheLastAdministratorCannotBeDeletedDeactivatedOrRemoved)
{
    conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (11, 1, 0)"));
    logIn(u8("MARIA"));
    // Four ways to take the role from JOÃO: deleting him, deactivating him, removing the group
    // from the user and removing the user from the group. Each has to meet the rule, since each
    // goes through its own button.
    const struct {
        const char *caso;
        std::function<void(Seguranca *, T_fmDLSeguranca *)> tenta;
        const char *mensagem;
    } casos[] = {
        {"excluir",
         [](Seguranca *, T_fmDLSeguranca *d) {
             d->pcCampos->setCurrentWidget(d->tsUsuarios);
             escolhe(d, d->cbUsuarios, u8("JOÃO"));
             d->buExcluirUsuario->click();
         },
         "Desculpe, o usuário administrador não pode ser excluído."},
        {"desativar",
         [](Seguranca *, T_fmDLSeguranca *d) {
             d->pcCampos->setCurrentWidget(d->tsUsuarios);
             escolhe(d, d->cbUsuarios, u8("JOÃO"));
             comDialogo<T_fmDLSegurancaUsuarios>(
                 [](T_fmDLSegurancaUsuarios *u) {
                     // Space toggles the focused check box, so the window must be active before
                     // the key is sent.
                     ativa(u);
                     u->ckAtivo->setFocus();
                     Teclado::Pressiona(Qt::Key_Space);
                     EXPECT_FALSE(u->ckAtivo->isChecked());
                     u->buOK->click();
                 },
                 [d] { d->buEditarUsuario->click(); });
         },
         "Desculpe, o último administrador não pode ser desativado."},
        {"tirar do grupo",
         [](Seguranca *t, T_fmDLSeguranca *d) { t->moveGrupo(d, u8("JOÃO"), u8("ADMINISTRADORES"), false); },
         "Desculpe, o último administrador não pode deixar o grupo de administradores."},
        {"pelo grupo",
         [](Seguranca *, T_fmDLSeguranca *d) {
             d->pcCampos->setCurrentWidget(d->tsGrupos);
             escolhe(d, d->cbGrupos, u8("ADMINISTRADORES"));
             escolhe(d, d->lsbxUsuariosAssociados, u8("JOÃO"));
             d->buGruposUsuariosExcluir->click();
         },
         "Desculpe, o último administrador não pode deixar o grupo de administradores."},
    };
    for (const auto &c : casos) {
        // Needed in every round: the previous one applied MARIA's departure, which left her
        // session without the role. Her membership row is enabled again at the end of each round.
        logIn(u8("MARIA"));
        T_fmDLSeguranca *d = abre();
        // She leaves: JOÃO is the last one of the visit.
        moveGrupo(d, u8("MARIA"), u8("ADMINISTRADORES"), false);
        boxes().clear();
        c.tenta(this, d);
        EXPECT_EQ(ultimaMensagem(), u8(c.mensagem)) << c.caso;
        // OK is accepted: MARIA's departure is written, while JOÃO keeps both his membership and
        // his Ativo flag.
        fecha(true);
        EXPECT_EQ(membros(11, 1), QList<int>{0}) << c.caso;
        EXPECT_EQ(conn().Select(u8("SELECT Ativo FROM Fornecedores WHERE Código = 11")).rows.value(0).value(0).toInt(), 1);
        // Back in for the next case.
        conn().Execute(u8("UPDATE Fornecedores_Regras SET Status = 0 WHERE Fornecedor = 10 AND Regra = 1"));
    }
}

// Nobody joins group 1 by his name; a user without the role, even holding the dialog's menu
// right, neither adds anybody to it nor changes an administrator.
TEST_P(Seguranca, AdministratorsAreARoleNotANameNorAMenuRight)
{
    // A user called ADMIN who belongs to CAIXAS alone: the name must not give him the role.
    addUser(20, u8("ADMIN"), {2});
    // Gives JOÃO's group the menu right to the security dialog, so what is tested is the role and
    // not access to the window.
    conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Direito_0) VALUES (2, 1, 'meArqSegPermissoes', 1)"));
    logIn(u8("JOÃO"));
    T_fmDLSeguranca *d = abre();
    EXPECT_FALSE(d->Dados.Membro(20, 1));
    // Opening the visit must leave nothing pending, so no user was quietly put into group 1
    // because of his name.
    EXPECT_FALSE(d->buAplicar->isEnabled());
    moveGrupo(d, u8("PEDRO"), u8("ADMINISTRADORES"), true);
    EXPECT_EQ(ultimaMensagem(),
              u8("Desculpe, somente um administrador pode alterar o grupo de administradores ou os seus membros."));
    boxes().clear();
    d->pcCampos->setCurrentWidget(d->tsGrupos);
    // The same attempt from the group's side, where the user is chosen in a list of the group.
    escolhe(d, d->cbGrupos, u8("ADMINISTRADORES"));
    escolhe(d, d->lsbxUsuariosDisponiveis, u8("ADMIN"));
    d->buGruposUsuariosIncluir->click();
    EXPECT_EQ(boxes().shown().size(), 1);
    boxes().clear();
    abaUsuarios(d);
    escolhe(d, d->cbUsuarios, u8("MARIA"));
    // Both clicks are made without comDialogo because neither may open a dialog: each is answered
    // with a message, hence two boxes.
    d->buEditarUsuario->click();
    d->buExcluirUsuario->click();
    EXPECT_EQ(boxes().shown().size(), 2) << qPrintable(boxes().texts().join(u'|'));
    // What he may change is written: a group of his own.
    moveGrupo(d, u8("PEDRO"), u8("CAIXAS"), true);
    fecha(true);
    // No row at all, not even a disabled one, for the two users he tried to promote; the change to
    // CAIXAS made in the same visit is written.
    EXPECT_EQ(membros(12, 1), QList<int>{});
    EXPECT_EQ(membros(20, 1), QList<int>{});
    EXPECT_EQ(membros(12, 2), QList<int>{0});
    EXPECT_EQ(membros(10, 1), QList<int>{0});
}

// The visit's refusals, each with its message, and nothing of them written.
TEST_P(Seguranca, TheRefusalsAndTheirMessages)
{
    logIn(u8("MARIA"));
    // A null nome means a new user, for whom the name CARLOS is typed; otherwise the user is
    // chosen and edited. The dialog stays open after a refusal and comDialogo cancels it.
    const auto editaUsuario = [](T_fmDLSeguranca *d, const char *nome, const QString &senha, const QString &confirma) {
        d->pcCampos->setCurrentWidget(d->tsUsuarios);
        if (nome) escolhe(d, d->cbUsuarios, u8(nome));
        comDialogo<T_fmDLSegurancaUsuarios>(
            [&](T_fmDLSegurancaUsuarios *u) {
                if (!nome) typeInto(u, "edNome", u8("CARLOS"));
                typeInto(u, "edSenha", senha);
                typeInto(u, "edConfirma", confirma);
                u->buOK->click();
            },
            [&] { (nome ? d->buEditarUsuario : d->buNovoUsuario)->click(); });
    };
    // Works like editaUsuario: a null grupo opens the dialog for a new group, any other value
    // edits that one.
    const auto editaGrupo = [](T_fmDLSeguranca *d, const char *grupo, const QString &descricao) {
        d->pcCampos->setCurrentWidget(d->tsGrupos);
        if (grupo) escolhe(d, d->cbGrupos, u8(grupo));
        comDialogo<T_fmDLSegurancaRegras>(
            [&](T_fmDLSegurancaRegras *g) {
                typeInto(g, "edDescricao", descricao);
                g->buOK->click();
            },
            [&] { (grupo ? d->buEditarGrupo : d->buNovoGrupo)->click(); });
    };
    // Each case must give exactly one message and leave the visit without changes. The repeated
    // names are typed in small letters and still collide, because the typing rule turns them into
    // capitals. The differing confirmation, abcdef against abcdeF, shows that case counts in
    // passwords.
    const struct {
        const char *caso;
        std::function<void(T_fmDLSeguranca *)> tenta;
        const char *mensagem;
    } casos[] = {
        {"excluir a si mesmo",
         [](T_fmDLSeguranca *d) {
             d->pcCampos->setCurrentWidget(d->tsUsuarios);
             escolhe(d, d->cbUsuarios, u8("MARIA"));
             d->buExcluirUsuario->click();
         },
         "Desculpe, você não pode excluir a si mesmo do cadastro de usuários."},
        {"excluir o grupo 1",
         [](T_fmDLSeguranca *d) {
             // No tab is selected here, as each case has a newly opened dialog and the groups are
             // on the page it starts with.
             escolhe(d, d->cbGrupos, u8("ADMINISTRADORES"));
             d->buExcluirGrupo->click();
         },
         "Desculpe, o grupo de administradores não pode ser excluído."},
        {"renomear o grupo 1", [&](T_fmDLSeguranca *d) { editaGrupo(d, "ADMINISTRADORES", u8("CHEFES")); },
         "Desculpe, edição não permitida."},
        {"grupo repetido", [&](T_fmDLSeguranca *d) { editaGrupo(d, nullptr, u8("caixas")); },
         "Perdão, você já tem um grupo chamado 'CAIXAS'."},
        {"usuário repetido",
         [&](T_fmDLSeguranca *d) {
             d->pcCampos->setCurrentWidget(d->tsUsuarios);
             comDialogo<T_fmDLSegurancaUsuarios>(
                 [&](T_fmDLSegurancaUsuarios *u) {
                     typeInto(u, "edNome", u8("pedro"));
                     typeInto(u, "edSenha", u8("abcd"));
                     typeInto(u, "edConfirma", u8("abcd"));
                     u->buOK->click();
                 },
                 [&] { d->buNovoUsuario->click(); });
         },
         "Perdão, você já tem um usuário chamado 'PEDRO'."},
        {"senha curta", [&](T_fmDLSeguranca *d) { editaUsuario(d, "PEDRO", u8("abc"), u8("abc")); },
         "O campo de senha deve conter pelo menos 4 caracteres."},
        {"novo usuário sem senha", [&](T_fmDLSeguranca *d) { editaUsuario(d, nullptr, QString(), QString()); },
         "O campo de senha deve conter pelo menos 4 caracteres."},
        {"confirmação diferente", [&](T_fmDLSeguranca *d) { editaUsuario(d, "PEDRO", u8("abcdef"), u8("abcdeF")); },
         "A senha digitada não coincide com a senha confirmada.\r\n\r\nPor favor, digite-as novamente."},
    };
    // The stored hash itself is compared later, so even the same password hashed again would be
    // noticed.
    const QString antes = senhaGravada(u8("PEDRO"));
    for (const auto &c : casos) {
        T_fmDLSeguranca *d = abre();
        boxes().clear();
        c.tenta(d);
        EXPECT_EQ(ultimaMensagem(), u8(c.mensagem)) << c.caso;
        EXPECT_EQ(boxes().shown().size(), 1) << c.caso;
        EXPECT_FALSE(d->Dados.Alterado()) << c.caso;
        // OK and not Cancel: the checks after the loop would prove little if the visit had been
        // thrown away.
        fecha(true);
    }
    EXPECT_EQ(senhaGravada(u8("PEDRO")), antes);
    // Three groups and three users, as SetUp left them.
    EXPECT_EQ(conn().Select(u8("SELECT COUNT(*) FROM Regras")).rows.value(0).value(0).toInt(), 3);
    EXPECT_EQ(conn().Select(u8("SELECT COUNT(*) FROM Fornecedores WHERE Usuário = 1")).rows.value(0).value(0).toInt(), 3);
}

// A new user with a 12-character password: the fields take it whole, the database keeps a hash
// of it; edited again with the password fields left empty, the hash stays; a new group and a
// rename are written too.
TEST_P(Seguranca, AConfirmedLongPasswordIsStoredAsAHashAndEmptyFieldsKeepIt)
{
    logIn(u8("MARIA"));
    const QString longa = u8("Doze#Letras9");
    ASSERT_EQ(longa.size(), 12);
    T_fmDLSeguranca *d = abre();
    abaUsuarios(d);
    // Starts as "?" so that an empty value afterwards proves that the script ran and read the
    // field.
    QString identificacao = u8("?");
    comDialogo<T_fmDLSegurancaUsuarios>(
        [&](T_fmDLSegurancaUsuarios *u) {
            EXPECT_EQ(u->windowTitle(), u8("Usuários"));
            EXPECT_TRUE(u->edSenha->text().isEmpty());
            // Typed in small letters; the user appears below as JOSÉ.
            typeInto(u, "edNome", u8("josé"));
            typeInto(u, "edSenha", longa);
            typeInto(u, "edConfirma", longa);
            // The password field has to keep all 12 characters in the case typed, although the
            // capitals rule is on for the name.
            EXPECT_EQ(u->edConfirma->text(), longa);
            // A new user has no code before the visit is written, so the field must be empty; the
            // edit further down shows the code.
            identificacao = u->edIdentificacao->text();
            u->buOK->click();
        },
        [&] { d->buNovoUsuario->click(); });
    EXPECT_TRUE(identificacao.isEmpty());
    // The user just created becomes the current one, so the group can be given to him before he
    // exists in the database.
    EXPECT_EQ(d->cbUsuarios->currentText(), u8("JOSÉ"));
    moveGrupo(d, u8("JOSÉ"), u8("CAIXAS"), true);
    fecha(true);
    EXPECT_TRUE(boxes().shown().isEmpty()) << qPrintable(boxes().texts().join(u'|'));
    const TSqlRows r = conn().Select(u8("SELECT Código, Senha, Ativo FROM Fornecedores WHERE Nome = :N AND Usuário = 1"), {u8("JOSÉ")});
    ASSERT_EQ(r.rows.size(), 1);
    const int codigo = r.rows.first().at(0).toInt();
    const QString hash = r.rows.first().at(1).toString();
    EXPECT_TRUE(Senhas::EhHash(hash));
    EXPECT_TRUE(Senhas::VerificaSenha(longa, hash));
    // The first ten characters alone must fail, which shows that the password was not cut before
    // hashing.
    EXPECT_FALSE(Senhas::VerificaSenha(longa.left(10), hash));
    EXPECT_EQ(membros(codigo, 2), QList<int>{0});
    bool ok = false;
    // Also logs in through the real path, which replaces the session's user; the session is
    // cleared and MARIA is logged in again before the next visit.
    dlLogin::VerifyUser(ok, u8("JOSÉ"), longa);
    EXPECT_TRUE(ok);
    dlLogin::LimpaUsuario();
    logIn(u8("MARIA"));

    d = abre();
    abaUsuarios(d);
    escolhe(d, d->cbUsuarios, u8("JOSÉ"));
    comDialogo<T_fmDLSegurancaUsuarios>(
        [&](T_fmDLSegurancaUsuarios *u) {
            EXPECT_EQ(u->edIdentificacao->text(), QString::number(codigo));
            EXPECT_TRUE(u->edSenha->text().isEmpty()) << "the stored password is never shown";
            EXPECT_TRUE(u->edConfirma->text().isEmpty());
            // The name is the sole field typed. Empty password fields on an existing user mean no
            // change, whereas for a new one they are refused as too short.
            typeInto(u, "edNome", u8("JOSÉ SILVA"));
            u->buOK->click();
        },
        [&] { d->buEditarUsuario->click(); });
    d->pcCampos->setCurrentWidget(d->tsGrupos);
    comDialogo<T_fmDLSegurancaRegras>(
        [&](T_fmDLSegurancaRegras *g) {
            typeInto(g, "edDescricao", u8("garçons"));
            g->buOK->click();
        },
        [&] { d->buNovoGrupo->click(); });
    EXPECT_EQ(d->cbGrupos->currentText(), u8("GARÇONS"));
    fecha(true);
    // The very same hash under the new name: the rename did not hash anything again.
    EXPECT_EQ(senhaGravada(u8("JOSÉ SILVA")), hash);
    EXPECT_EQ(conn().Select(u8("SELECT COUNT(*) FROM Regras WHERE Descrição = :D"), {u8("GARÇONS")}).rows.value(0).value(0).toInt(), 1);
}

// =============================================================================================
// The rights editor

namespace {

// A main window with a small menu: a submenu of commands with a separator and a command every
// user may use, a register with the access bits, and a nested submenu.
struct JanelaDeTeste {
    QMainWindow janela;
    QMenu *cadastros, *relatorios;
    QAction *clientes, *produtos, *calculadora, *bancos, *vendas, *caixa;
    JanelaDeTeste()
    {
        // Builds a command as the rights editor sees it: the object name is the key stored in
        // Opção, the text without its & is the caption in the tree, and the tag sets the kind. In
        // this menu 0 is a plain command, 1 one that every user may use and 8 a register with its
        // own access bits.
        auto item = [](QMenu *m, const char *nome, const char *texto, int tag) {
            QAction *a = m->addAction(QString::fromUtf8(texto));
            a->setObjectName(QString::fromLatin1(nome));
            FuncoesForm::SetTag(a, tag);
            return a;
        };
        cadastros = janela.menuBar()->addMenu(u8("&Cadastros"));
        cadastros->menuAction()->setObjectName(QStringLiteral("meCadastros"));
        clientes = item(cadastros, "meCadClientes", "&Clientes", 0);
        produtos = item(cadastros, "meCadProdutos", "&Produtos", 0);
        // Appears in the tree as a node captioned "-", which holds no check.
        cadastros->addSeparator();
        calculadora = item(cadastros, "meCadCalculadora", "C&alculadora", 1);
        bancos = item(cadastros, "meTabBancos", "&Bancos", 8);
        relatorios = cadastros->addMenu(u8("&Relatórios"));
        relatorios->menuAction()->setObjectName(QStringLiteral("meCadRelatorios"));
        vendas = item(relatorios, "meRelVendas", "&Vendas", 0);
        caixa = item(relatorios, "meRelCaixa", "Cai&xa", 0);
        // The window must be the main form before an editor opens, so this is done once the menu
        // is complete.
        fm::SetMainForm(&janela);
    }
    // Runs before the members are destroyed, so the global pointer does not outlive the window.
    ~JanelaDeTeste() { fm::SetMainForm(nullptr); }
};

// The node of that path of captions below the root.
QTreeWidgetItem *no(QTreeWidget *tv, const QStringList &caminho)
{
    // An empty path returns the root itself. A part that is not found makes n null, and the
    // remaining parts then keep it null.
    QTreeWidgetItem *n = tv->topLevelItem(0);
    for (const QString &parte : caminho) {
        QTreeWidgetItem *achado = nullptr;
        for (int i = 0; n && i < n->childCount() && !achado; ++i)
            if (n->child(i)->text(0) == parte) achado = n->child(i);
        n = achado;
    }
    return n;
}

int estado(QTreeWidget *tv, const QStringList &caminho)
{
    QTreeWidgetItem *n = no(tv, caminho);
    // A path that leads nowhere gives -99, so a misspelt caption fails the comparison instead of
    // crashing on a null node.
    return n ? T_fmDLSegurancaRegrasOpcoes::Estado(n) : -99;
}

// Space on the node, as the operator presses it with the node selected.
void espaco(T_fmDLSegurancaRegrasOpcoes *e, const QStringList &caminho)
{
    QTreeWidgetItem *n = no(e->tvAcessos, caminho);
    ASSERT_NE(n, nullptr) << qPrintable(caminho.join(u'\\'));
    ativa(e);
    e->tvAcessos->setFocus();
    // Space acts on the current node, so the node is made current once the tree has the focus.
    e->tvAcessos->setCurrentItem(n);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
}

} // namespace

// Adds to Seguranca the menu window and the means to open the editor of a group and read back its
// rows in Regras_Direitos. The tests check nodes in the tree, end the editor with OK and then look
// at the rows, which are written with the visit and not by the editor.
class Responsabilidades : public Seguranca {
protected:
    // The rights editor of the group, opened from "Segurança" by "Responsabilidades...".
    void editor(const char *grupo, const std::function<void(T_fmDLSegurancaRegrasOpcoes *)> &script, T_fmDLSeguranca *d)
    {
        d->pcCampos->setCurrentWidget(d->tsGrupos);
        // The group must be chosen before the click, since the button opens the editor for the
        // current one.
        escolhe(d, d->cbGrupos, u8(grupo));
        EXPECT_TRUE(d->buDireitosDoGrupo->isVisible());
        comDialogo<T_fmDLSegurancaRegrasOpcoes>(script, [d] { d->buDireitosDoGrupo->click(); });
    }
    TSqlRows direitos(int grupo)
    {
        // A null Status counts as 0, a row in force. The bits start at column 2, after the option
        // and its status.
        return conn().Select(u8("SELECT Opção, COALESCE(Status, 0), Direito_0, Direito_1, Direito_2, Direito_3, Direito_4, Direito_5,"
                                " Direito_6 FROM Regras_Direitos WHERE Regra = :R AND Aplicativo = 1 ORDER BY Opção"),
                             {grupo});
    }
    // The row of an option: status and the seven bits as text ("0:1111011"); "-" without a row.
    QString direito(int grupo, const QString &opcao)
    {
        for (const auto &row : direitos(grupo).rows)
            if (row.at(0).toString() == opcao) {
                QString bits;
                // Columns 2 to 8 are Direito_0 to Direito_6, so the leftmost digit is bit 0.
                for (int i = 2; i < 9; ++i) bits += QString::number(row.at(i).toInt());
                return row.at(1).toString() + u':' + bits;
            }
        return QStringLiteral("-");
    }
    // A member, so it exists before SetUp and is destroyed after TearDown has deleted the dialog.
    JanelaDeTeste menu;
};

// Group 1: everything checked, Space changes nothing, OK writes nothing; the export lists the
// tree with one tab per level.
TEST_P(Responsabilidades, TheAdministratorsGroupIsAllCheckedAndCannotChange)
{
    logIn(u8("MARIA"));
    T_fmDLSeguranca *d = abre();
    QString exportado;
    // Takes the place of showing the exported file: the text is kept for the checks below and the
    // file is removed.
    T_fmDLSegurancaRegrasOpcoes::MostraArquivo = [&](const QString &arquivo) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) exportado = QString::fromUtf8(f.readAll());
        f.close();
        QFile::remove(arquivo);
    };
    editor("ADMINISTRADORES",
           [&](T_fmDLSegurancaRegrasOpcoes *e) {
               EXPECT_EQ(e->windowTitle(), u8("Responsabilidades"));
               EXPECT_EQ(estado(e->tvAcessos, {}), esMarcado);
               EXPECT_EQ(estado(e->tvAcessos, {u8("Cadastros"), u8("Bancos"), u8("Planilha")}), esMarcado);
               EXPECT_EQ(estado(e->tvAcessos, {u8("Vendas"), u8("Pedidos"), u8("Adicionar")}), esMarcado);
               // Tries a command, a whole submenu and a branch of the option list, so each kind of
               // node is shown to resist Space.
               espaco(e, {u8("Cadastros"), u8("Clientes")});
               espaco(e, {u8("Cadastros")});
               espaco(e, {u8("Vendas")});
               EXPECT_EQ(estado(e->tvAcessos, {u8("Cadastros"), u8("Clientes")}), esMarcado);
               EXPECT_EQ(estado(e->tvAcessos, {u8("Vendas")}), esMarcado);
               e->buExportar->click();
               e->buOK->click();
           },
           d);
    // The root has no tab, its children one and theirs two; the access bits of Bancos and the
    // options of Pedidos lie one level deeper, with three.
    EXPECT_TRUE(exportado.contains(u8("\n\tCadastros\n\t\tClientes\n")));
    EXPECT_TRUE(exportado.contains(u8("\n\t\tBancos\n\t\t\tPropriedades\n")));
    EXPECT_TRUE(exportado.contains(u8("\n\t\tPedidos\n\t\t\tAdicionar\n")));
    EXPECT_FALSE(d->Dados.Alterado());
    EXPECT_FALSE(d->buAplicar->isEnabled());
    fecha(true);
    // Group 1 gets no rows: its full access does not depend on anything stored here.
    EXPECT_TRUE(direitos(1).rows.isEmpty());
    EXPECT_TRUE(boxes().shown().isEmpty()) << qPrintable(boxes().texts().join(u'|'));
}

// Checking spreads down and up; a register's bit unchecked makes it partial and is stored
// false; an option deep in the list is stored by its key; the blank line never is. Once
// applied, a member of the group holds the new bits.
TEST_P(Responsabilidades, ChecksSpreadAndAreStoredByOptionAndBit)
{
    logIn(u8("MARIA"));
    T_fmDLSeguranca *d = abre();
    editor("CAIXAS",
           [&](T_fmDLSegurancaRegrasOpcoes *e) {
               QTreeWidget *tv = e->tvAcessos;
               // Nothing is stored for CAIXAS yet; Calculadora alone is checked, and that is
               // enough to make its parent partial.
               EXPECT_EQ(estado(tv, {u8("Cadastros")}), esParcial) << "the command every user may use is checked";
               EXPECT_EQ(estado(tv, {u8("Cadastros"), u8("Calculadora")}), esMarcado);
               EXPECT_EQ(estado(tv, {u8("Cadastros"), u8("-")}), esNenhum);
               espaco(e, {u8("Cadastros"), u8("Relatórios")});
               EXPECT_EQ(estado(tv, {u8("Cadastros"), u8("Relatórios"), u8("Vendas")}), esMarcado);
               EXPECT_EQ(estado(tv, {u8("Cadastros"), u8("Relatórios"), u8("Caixa")}), esMarcado);
               // Clientes, Produtos and Bancos are still unchecked, so neither the submenu nor the
               // root can be full yet.
               EXPECT_EQ(estado(tv, {u8("Cadastros")}), esParcial);
               EXPECT_EQ(estado(tv, {}), esParcial);
               espaco(e, {u8("Cadastros"), u8("Bancos")});
               EXPECT_EQ(estado(tv, {u8("Cadastros"), u8("Bancos"), u8("Imprimir")}), esMarcado);
               espaco(e, {u8("Cadastros"), u8("Clientes")});
               espaco(e, {u8("Cadastros"), u8("Produtos")});
               // The separator "-" stays without a state and does not keep the submenu from being
               // full.
               EXPECT_EQ(estado(tv, {u8("Cadastros")}), esMarcado) << "every command below it checked";
               // The caption is spelled Exluir in the tree, and the search is by exact text.
               // Unchecking it clears bit 3 and turns Bancos and Cadastros back to partial.
               espaco(e, {u8("Cadastros"), u8("Bancos"), u8("Exluir")});
               EXPECT_EQ(estado(tv, {u8("Cadastros"), u8("Bancos")}), esParcial);
               EXPECT_EQ(estado(tv, {u8("Cadastros")}), esParcial);
               espaco(e, {u8("Vendas"), u8("Pedidos"), u8("Adicionar")});
               EXPECT_EQ(estado(tv, {u8("Vendas"), u8("Pedidos")}), esParcial);
               // An empty caption in the path matches the blank node. It can be checked like
               // another, which is what makes the later check for empty option names meaningful.
               QTreeWidgetItem *branco = no(tv, {u8("Estoque"), QString()});
               ASSERT_NE(branco, nullptr) << "the blank line is a node without caption under Estoque";
               espaco(e, {u8("Estoque"), QString()});
               EXPECT_EQ(T_fmDLSegurancaRegrasOpcoes::Estado(branco), esMarcado);
               e->buOK->click();
           },
           d);
    EXPECT_TRUE(d->buAplicar->isEnabled());
    // OK in the editor hands the checks to the open visit; the table is still empty until Aplicar.
    EXPECT_TRUE(direitos(2).rows.isEmpty()) << "written with the visit";
    d->buAplicar->click();
    // Seven bits with bit 3 off, counted from the left: 1110111. A plain command has bit 0 alone,
    // 1000000.
    EXPECT_EQ(direito(2, u8("meTabBancos")), u8("0:1110111"));
    EXPECT_EQ(direito(2, u8("meCadClientes")), u8("0:1000000"));
    EXPECT_EQ(direito(2, u8("meRelCaixa")), u8("0:1000000"));
    EXPECT_EQ(direito(2, u8("opVendasAdi")), u8("0:1000000"));
    EXPECT_EQ(direito(2, u8("meCadCalculadora")), u8("-")) << "every user may use it: never stored";
    EXPECT_EQ(direito(2, u8("meCadRelatorios")), u8("-")) << "a submenu is its commands";
    for (const auto &row : direitos(2).rows) EXPECT_FALSE(row.at(0).toString().trimmed().isEmpty());
    // The six are Clientes, Produtos, Bancos, the two reports and Adicionar. Calculadora, the
    // Relatórios submenu and the blank line have none.
    EXPECT_EQ(direitos(2).rows.size(), 6);
    fecha(true);

    // JOÃO, of group 2, holds the bits as soon as they are applied.
    logIn(u8("JOÃO"));
    // The same bits as a number: 127 without the 8 of bit 3, that is 119.
    EXPECT_EQ(FuncoesSeguranca::MenuAccess(u8("meTabBancos")), 1 | 2 | 4 | 16 | 32 | 64);
    EXPECT_EQ(FuncoesSeguranca::MenuAccess(u8("meCadProdutos")), 1);
    EXPECT_TRUE(FuncoesSeguranca::UserAccess(u8("opVendasAdi")));
    EXPECT_TRUE(boxes().shown().isEmpty()) << qPrintable(boxes().texts().join(u'|'));
}

// A command unchecked keeps its row, removed; checked again, the same row counts again.
TEST_P(Responsabilidades, AnUncheckedCommandKeepsItsRowAndCheckedAgainReusesIt)
{
    // The row starts in force and with Direito_7 set, a column the editor does not show, to see
    // whether saving preserves it.
    conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Direito_0, Direito_7) VALUES (2, 1, 'meCadClientes', 1, 1)"));
    logIn(u8("MARIA"));
    // Each pass presses Space once on the same command. The first unchecks it, which sets Status
    // to 1 and leaves Direito_0 as it was; the second checks it and sets Status back to 0.
    for (const char *esperado : {"1:1000000", "0:1000000"}) {
        T_fmDLSeguranca *d = abre();
        editor("CAIXAS",
               [&](T_fmDLSegurancaRegrasOpcoes *e) {
                   espaco(e, {u8("Cadastros"), u8("Clientes")});
                   e->buOK->click();
               },
               d);
        fecha(true);
        EXPECT_EQ(direito(2, u8("meCadClientes")), u8(esperado));
        // Still one row after each pass, so checking again did not insert a second one.
        EXPECT_EQ(direitos(2).rows.size(), 1);
    }
    EXPECT_EQ(conn().Select(u8("SELECT Direito_7 FROM Regras_Direitos WHERE Regra = 2")).rows.value(0).value(0).toInt(), 1)
        << "the bit nobody reads stays";
}

INSTANTIATE_ENGINES(Seguranca);
// The derived fixture needs its own instantiation, because the one for Seguranca covers just the
// tests declared on that class.
INSTANTIATE_ENGINES(Responsabilidades);
