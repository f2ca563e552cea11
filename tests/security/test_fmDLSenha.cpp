// The authorisation dialog driven as an operator drives it, on the real schema: the logged-in
// user who holds the option types only his password; a supervisor types his name; each refusal
// keeps the dialog open with the focus on the control to mend; the audit row or the record.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "security/FuncoesSeguranca.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "security/fmDLSenha.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Every user that addUser creates gets this password. The refusal cases spell it out again as a
// literal, so changing it here means changing it there too.
const QString Senha = QStringLiteral("Segredo#1");

// Gives the control the focus, as a click would, and types the text over what it holds.
void typeInto(QWidget *form, const char *name, const QString &text)
{
    // Controls are found by object name, so the names passed in must match those set on the
    // dialog. A failed ASSERT here returns from this helper only; the calling script carries on
    // with its next step.
    auto *control = form->findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    form->activateWindow();
    // QApplication reports a focus widget only for the active window, so the focus check below
    // would fail if it ran before activation has gone through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control) << name;
    Teclado::Pressiona(Qt::Key_A, Qt::ControlModifier);   // select all: typing replaces it
    // Typing an empty text sends no key that would replace the selection, so the old content has
    // to be deleted explicitly.
    if (text.isEmpty()) Teclado::Pressiona(Qt::Key_Delete);
    Teclado::Digita(text);
}

} // namespace

// Fixture that gives each test the same three users and a clock it controls. A test logs one of
// them in with logIn, drives the dialog through authorise and reads the outcome from audit() and
// boxes(). SetUp changes process-wide state (session, option list, server clock), which TearDown
// puts back so that later tests are not affected.
class Autenticacao : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip raised inside the base SetUp returns from that function only, so it has to be
        // tested here before anything touches the database.
        if (IsSkipped()) return;
        sessao_ = Funcoes::InfoSessao();
        serverNow_ = TDateTime::now();
        // The clock stands still at serverNow_ until advance() moves it. The lambda holds this
        // fixture's pointer, so TearDown must remove it before the object is destroyed.
        DataBase::SetServerClock([this] { return serverNow_; });
        opcoes_ = TDireitos::Opcoes;
        TDireitos::Opcoes = dmVendas::OpcoesDeDireitos();
        FuncoesSeguranca::Instala();
        fmDLSenha::Instala();
        // Names typed with their accents, in upper case.
        Funcoes::InfoSessao().CaixaAlta = true;
        Funcoes::InfoSessao().SemAcentuacao = false;
        // Only group 3 is given opVendasDsc. JOÃO is the one user placed in it; PEDRO and ANA are
        // in group 2, which gets no option, so they can log in but cannot approve a discount.
        for (const char *sql : {"INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')",
                                "INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                                "INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')",
                                "INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Direito_0) VALUES (3, 1, 'opVendasDsc', 1)"})
            conn().Execute(u8(sql));
        addUser(11, u8("JOÃO"), {3});
        addUser(12, u8("PEDRO"), {2});
        addUser(13, u8("ANA"), {2});
        // Starts the list of message boxes empty, so that a test sees only those its own steps
        // raise.
        boxes().clear();
    }
    void TearDown() override
    {
        // After a skipped SetUp, sessao_ and opcoes_ were never filled; restoring them would
        // overwrite the global session and option list with empty values.
        if (!IsSkipped()) {
            fmDLSenha::SetSabeDaSenha({});
            FuncoesSeguranca::Desinstala();
            TDireitos::Opcoes = opcoes_;
            DataBase::SetServerClock({});
            fm::SetMainForm(nullptr);
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // Inserts the person, then one link row per group. Options are never given to the user
    // directly: they follow from the groups listed, so {3} is what makes JOÃO a supervisor.
    void addUser(int code, const QString &name, QList<int> groups)
    {
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {code, name, Senhas::HashSenha(Senha, 1000)});
        for (int regra : groups)
            conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"), {code, regra});
    }
    void logIn(const QString &name)
    {
        bool ok = false;
        // Goes through the real login check, so the stored hash is verified as well. The session
        // is marked as logged in and the granted options are loaded only after that check has
        // succeeded.
        dlLogin::VerifyUser(ok, name, Senha);
        ASSERT_TRUE(ok);
        Funcoes::InfoSessao().Logado = true;
        FuncoesSeguranca::CarregaOpcoesConcedidas();
    }
    // TDateTime counts in days, so milliseconds are divided by those in a day: 60000 ms adds about
    // 0.00069. The divisor is a double because an integer division would give 0.
    void advance(int ms) { serverNow_ = serverNow_ + ms / 86400000.0; }

    // Runs the authorisation, the script acting on the dialog once it shows; whatever the
    // script leaves open is cancelled. A dialog that never shows fails the test.
    bool authorise(const std::function<void(T_fmDLSenha *)> &script, const QString &mensagem, const QString &opcao,
                   fmDLSenha::TInfoAutorizacao *registro = nullptr, const QString &local = u8("Vendas"),
                   const QString &procedimento = u8("Desconto"))
    {
        bool shown = false;
        // Must be queued before SabeDaSenha is called, since that call returns only when the
        // dialog has closed. The zero-delay timer fires in the event loop that runs while the
        // dialog is open.
        QTimer::singleShot(0, [&] {
            T_fmDLSenha *d = OpenWindow<T_fmDLSenha>();
            shown = d != nullptr;
            if (!d) {
                // Some other modal window may be up instead of the dialog. Closing it lets the
                // blocked call return, and the test fails on shown rather than hanging.
                if (QWidget *m = QApplication::activeModalWidget()) m->close();
                return;
            }
            script(d);
            // A refused attempt leaves the dialog visible, and without this click the call would
            // never return. The script must therefore read whatever it needs from the dialog
            // before it ends.
            if (d->isVisible()) d->buCancelar->click();
        });
        // The overload with a record fills it and leaves the audit table alone; the one without
        // writes the audit row itself.
        const bool ok = registro ? fmDLSenha::SabeDaSenha(local, procedimento, mensagem, opcao, *registro)
                                 : fmDLSenha::SabeDaSenha(local, procedimento, mensagem, opcao);
        EXPECT_TRUE(shown);
        return ok;
    }
    TSqlRows audit()
    {
        // Ordered by Código so that tests can compare rows by position.
        return conn().Select(u8("SELECT Usuário, Local2, Procedimento2, Mensagem FROM Auditoria ORDER BY Código"));
    }

    // Time reported as the server's; it changes only through advance().
    TDateTime serverNow_;
    // Session as it was before the test, written back whole in TearDown.
    Funcoes::TInfoSessao sessao_;
    QStringList opcoes_;
};

// The logged-in user holds the option: his name is there, Tab skips it, the heading is the
// option's path; with a record nothing is written and the fields are cut to their sizes.
TEST_P(Autenticacao, TheUserHoldingTheOptionTypesOnlyHisPasswordAndTheRecordIsFilled)
{
    logIn(u8("JOÃO"));
    // Each text is longer than its field in the record, so that the cut shows: 40 characters
    // become 32 here, the message goes from 5000 to 4096 and the reason from 130 to 120.
    const QString local = QString(40, u'L'), procedimento = QString(40, u'P');
    const QString mensagem = QString(5000, u'm');
    const QString motivo = QString(130, u'R');
    fmDLSenha::TInfoAutorizacao r;
    QString heading, focus;
    // Starts as true, the opposite of what is expected, so the check cannot pass unless the script
    // really read the control.
    bool tabStop = true;
    EXPECT_TRUE(authorise(
        [&](T_fmDLSenha *d) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            EXPECT_EQ(d->windowTitle(), u8("Autenticação"));
            EXPECT_EQ(d->edUsuario->text(), u8("JOÃO"));
            tabStop = d->edUsuario->focusPolicy() & Qt::TabFocus;
            heading = d->lbProcedimento->text();
            // Read before the first typeInto, which moves the focus itself and would hide where
            // the dialog had placed it.
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            typeInto(d, "edSenha", Senha);
            typeInto(d, "edMotivo", motivo);
            d->buOK->click();
        },
        mensagem, u8("opVendasDsc"), &r, local, procedimento));
    EXPECT_FALSE(tabStop) << "his name is outside the tab order";
    EXPECT_EQ(focus, u8("edSenha"));
    // The heading comes from the option's place in the option list, not from the local and
    // procedimento passed in.
    EXPECT_EQ(heading, u8("Vendas\\Acesso a encargos, descontos\\Descontos"));
    EXPECT_EQ(r.Local, QString(32, u'L'));
    EXPECT_EQ(r.Procedimento, QString(32, u'P'));
    EXPECT_EQ(r.Usuario, u8("JOÃO"));
    EXPECT_EQ(r.Motivo, QString(120, u'R'));
    EXPECT_EQ(r.Mensagem.size(), 4096);
    EXPECT_TRUE(r.Mensagem.startsWith(mensagem.left(100)));
    EXPECT_TRUE(audit().rows.isEmpty()) << "the caller writes the row";
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// A supervisor approves for a user who lacks the option: one row with his code and the reason.
TEST_P(Autenticacao, ASupervisorsApprovalWritesOneAuditRow)
{
    logIn(u8("ANA"));
    QString before;
    EXPECT_TRUE(authorise(
        [&](T_fmDLSenha *d) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            before = d->edUsuario->text();
            EXPECT_TRUE(d->edUsuario->focusPolicy() & Qt::TabFocus);
            EXPECT_EQ(QApplication::focusWidget(), d->edUsuario);
            typeInto(d, "edUsuario", u8("joão"));
            typeInto(d, "edSenha", Senha);
            typeInto(d, "edMotivo", u8("cliente d'ávila"));
            d->buOK->click();
        },
        u8("Mesa 5\nDesconto de 10%"), u8("opVendasDsc")));
    EXPECT_TRUE(before.isEmpty());
    const TSqlRows r = audit();
    ASSERT_EQ(r.rows.size(), 1);
    // 11 is JOÃO's code: the row names the person who approved, not ANA (13), who is logged in.
    EXPECT_EQ(r.rows[0].at(0).toInt(), 11);
    EXPECT_EQ(r.rows[0].at(1).toString(), u8("Vendas"));
    EXPECT_EQ(r.rows[0].at(2).toString(), u8("Desconto"));
    // The reason was typed in lower case and is stored in upper case with its accent and
    // apostrophe intact, on a line of its own after the message.
    EXPECT_EQ(r.rows[0].at(3).toString(), u8("Mesa 5\nDesconto de 10%\nMotivo: CLIENTE D'ÁVILA"));
}

// Each refusal is shown, the dialog stays open and the focus goes where the operator mends it;
// nothing is authorised, the failed passwords are the only rows, and no box shows a password.
TEST_P(Autenticacao, EachRefusalKeepsTheDialogOpenWithTheFocusOnTheControlToMend)
{
    logIn(u8("ANA"));
    struct Case {
        const char *opcao, *user, *password, *motivo, *message, *focus;
    };
    // The order matters, because the audit rows checked at the end follow it. A null user stands
    // for an empty option, where the name is fixed to the logged-in user and only the password and
    // reason are typed.
    const Case cases[] = {
        {"opVendasDsc", "", "x", "r", "Por favor, inform o nome do usuário.", "edUsuario"},
        {"opVendasDsc", "CARLA", "x", "r", "Desculpe CARLA, o usuário ou a senha não conferem.", "edSenha"},
        {"opVendasDsc", "JOÃO", "Errada#7", "r", "Desculpe JOÃO, o usuário ou a senha não conferem.", "edSenha"},
        {"opVendasDsc", "PEDRO", "Segredo#1", "r",
         "Desculpe PEDRO, você não tem permissão para executar a operação requisitada.\n\n*ID: OPVENDASDSC", "edUsuario"},
        {"opVendasDsc", "JOÃO", "Segredo#1", "", "Por favor, informe o motivo deste procedimento.", "edMotivo"},
        {"opVendasDsc", "JOÃO", "Segredo#1", "   ", "Por favor, informe o motivo deste procedimento.", "edMotivo"},
        {"", nullptr, "Errada#8", "r", "A senha digitada é inválida.", "edSenha"},   // his own password
        {"", nullptr, "Segredo#1", "", "Por favor, informe o motivo deste procedimento.", "edMotivo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "(logged in)") + " " + c.message);
        // Puts a minute of server time between one case and the next, so no two attempts happen at
        // the same instant.
        advance(60000);
        boxes().clear();
        bool open = false;
        QString focus, senha;
        EXPECT_FALSE(authorise(
            [&](T_fmDLSenha *d) {
                if (c.user) {
                    typeInto(d, "edUsuario", u8(c.user));
                } else {
                    EXPECT_FALSE(d->edUsuario->isEnabled());
                    EXPECT_EQ(d->edUsuario->text(), u8("ANA"));
                }
                typeInto(d, "edSenha", u8(c.password));
                typeInto(d, "edMotivo", u8(c.motivo));
                d->buOK->click();
                // The state is captured here because authorise cancels the dialog as soon as the
                // script returns.
                open = d->isVisible();
                focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                senha = d->edSenha->text();
            },
            u8("Conta 7"), u8(c.opcao)));
        EXPECT_TRUE(open);
        EXPECT_EQ(boxes().texts(), QStringList{u8(c.message)});
        EXPECT_EQ(focus, u8(c.focus));
        // Matches the three wrong-credential messages (CARLA, JOÃO with Errada#7, ANA with
        // Errada#8). For the other refusals the content of the password box is not checked.
        if (QString(u8(c.message)).contains(u8("senha"))) {
            EXPECT_TRUE(senha.isEmpty()) << "a wrong password is typed again";
        }
    }
    // Each refused name or password (the unknown name first), and the right one that ended its series.
    QStringList procedimentos;
    for (const auto &row : audit().rows) {
        procedimentos << row.at(2).toString();
        EXPECT_FALSE(row.at(3).toString().contains(u8("Errada"))) << row.at(3).toString().toStdString();
        EXPECT_FALSE(row.at(3).toString().contains(Senha)) << row.at(3).toString().toStdString();
    }
    // Traced through the cases: CARLA and JOÃO fail, JOÃO's next correct password gives ENTRADA,
    // then ANA fails and her correct one gives ENTRADA. PEDRO's correct password adds no row, as
    // he had no failure before it, and neither does JOÃO's second correct one.
    EXPECT_EQ(procedimentos, (QStringList{u8("SENHA INVÁLIDA"), u8("SENHA INVÁLIDA"), u8("ENTRADA"), u8("SENHA INVÁLIDA"),
                                          u8("ENTRADA")}));
}

// Cancel writes nothing; a laid-out message keeps its lines and columns in a fixed-pitch font.
TEST_P(Autenticacao, CancelWritesNothingAndALaidOutMessageShowsUnwrapped)
{
    logIn(u8("ANA"));
    struct Case {
        const char *mensagem;
        bool fixa;
    };
    // Runs of spaces mark a message as laid out, even on a single line as in "Total   10,00";
    // "Mesa 5" has only single spaces and keeps the normal font and wrapping.
    for (const Case c : {Case{"Item     Qtd\nChope    2", true}, Case{"Total   10,00", true}, Case{"Mesa 5", false}}) {
        SCOPED_TRACE(c.mensagem);
        QString family, text;
        QTextEdit::LineWrapMode wrap = QTextEdit::WidgetWidth;
        EXPECT_FALSE(authorise(
            [&](T_fmDLSenha *d) {
                family = d->meMensagem->font().family();
                wrap = d->meMensagem->lineWrapMode();
                text = d->meMensagem->toPlainText();
                // The form is filled with details that would be accepted, so the false result can
                // come only from Cancel.
                typeInto(d, "edUsuario", u8("JOÃO"));
                typeInto(d, "edSenha", Senha);
                typeInto(d, "edMotivo", u8("r"));
                d->buCancelar->click();
            },
            u8(c.mensagem), u8("opVendasDsc")));
        EXPECT_EQ(text, u8(c.mensagem));
        // Comparing the two booleans checks both directions: laid-out messages must not wrap, and
        // plain ones must.
        EXPECT_EQ(wrap == QTextEdit::NoWrap, c.fixa);
        EXPECT_EQ(family == u8("DejaVu Sans Mono"), c.fixa) << family.toStdString();
    }
    EXPECT_TRUE(audit().rows.isEmpty());
    EXPECT_TRUE(boxes().shown().isEmpty());
}

// Needs neither database nor login, so it does not use the fixture and has to set and clear the
// main form itself.
TEST(AutenticacaoTextos, TheHeadingIsTheOptionsPathOrTheMenuItemsCaption)
{
    QMainWindow principal;
    auto *gaveta = new QAction(u8("&Acionar gaveta"), &principal);
    // An option missing from the list is looked up by this object name among the main form's
    // actions; the heading is then the caption without its "&".
    gaveta->setObjectName(u8("meMovCxaAcionarGaveta"));
    fm::SetMainForm(&principal);
    const QStringList opcoes = dmVendas::OpcoesDeDireitos();
    struct Case {
        const char *opcao, *heading;
    };
    // Covers a name in another letter case, a name with a suffix (opParcRBai_001 gives
    // "RECEITAS\Baixar"), a menu action, and a name found nowhere, which falls back to "ID
    // Procedimento: " plus the name as given.
    const Case cases[] = {
        {"opVendasDsc", "Vendas\\Acesso a encargos, descontos\\Descontos"},
        {"OPVENDASDSC", "Vendas\\Acesso a encargos, descontos\\Descontos"},
        {"opclieBL", "Clientes\\Emitir Boleto"},
        {"opParcRBai_001", "RECEITAS\\Baixar"},
        {"opParcDAtX", "DESPESAS\\Autorização"},
        {"opEstoqueRat", "Estoque\\Ações\\Aceitar reajuste superior ao tolerável"},
        {"meMovCxaAcionarGaveta", "Acionar gaveta"},
        {"meNada", "ID Procedimento: meNada"},
    };
    for (const Case &c : cases) EXPECT_EQ(fmDLSenha::CaminhoDaOpcao(opcoes, u8(c.opcao)), u8(c.heading)) << c.opcao;
    // Cleared while principal still exists, so the global never points to a destroyed window.
    fm::SetMainForm(nullptr);

    struct Msg {
        const char *mensagem, *motivo, *audit;
    };
    // An empty message gives no blank first line, and line ends are normalised: "a\r\nb\n" becomes
    // "a\nb" before the reason is added, so the trailing break is not doubled.
    for (const Msg &m : {Msg{"", "r", "Motivo: r"}, Msg{"Conta 5", "r", "Conta 5\nMotivo: r"},
                         Msg{"a\r\nb\n", "r", "a\nb\nMotivo: r"}})
        EXPECT_EQ(fmDLSenha::MensagemDeAuditoria(u8(m.mensagem), u8(m.motivo)), u8(m.audit)) << m.mensagem;
}

// Tests written with TEST_P run only once their suite is instantiated; without this line none of
// the Autenticacao tests would execute.
INSTANTIATE_ENGINES(Autenticacao);
