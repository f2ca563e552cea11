// "Nova Senha" driven as a user drives it, on the real schema: the current password is checked
// with the waits after failures (on an injected server clock), the new one is compared exactly
// with its confirmation, stored as a hash in the user's own row or not at all, and the next
// authorisation takes it at once.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "security/FuncoesSeguranca.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "security/fmDLNovaSenha.h"
#include "security/fmDLSenha.h"
#include "shell/dmVendas.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

const QString Senha = QStringLiteral("Segredo#1");

void typeInto(QWidget *form, const char *name, const QString &text)
{
    auto *control = form->findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control) << name;
    Teclado::Pressiona(Qt::Key_A, Qt::ControlModifier);
    Teclado::Pressiona(Qt::Key_Delete);
    Teclado::Digita(text);
}

} // namespace

class NovaSenha : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        sessao_ = Funcoes::InfoSessao();
        serverNow_ = TDateTime::now();
        DataBase::SetServerClock([this] { return serverNow_; });
        FuncoesSeguranca::Instala();
        fmDLSenha::Instala();
        // Names typed with their accents.
        Funcoes::InfoSessao().CaixaAlta = true;
        Funcoes::InfoSessao().SemAcentuacao = false;
        conn().Execute(u8("INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')"));
        for (auto [codigo, nome] : {std::pair{10, "MARIA"}, std::pair{11, "JOÃO"}}) {
            conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                           {codigo, u8(nome), Senhas::HashSenha(Senha, 1000)});
            conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, 2, 0)"), {codigo});
        }
        bool ok = false;
        dlLogin::VerifyUser(ok, u8("MARIA"), Senha);
        ASSERT_TRUE(ok);
        Funcoes::InfoSessao().Logado = true;
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            delete dialogo_;
            T_fmDLNovaSenha::AntesDeGravar = {};
            fmDLSenha::SetSabeDaSenha({});
            FuncoesSeguranca::Desinstala();
            DataBase::SetServerClock({});
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    void advance(int ms) { serverNow_ = serverNow_ + ms / 86400000.0; }

    T_fmDLNovaSenha *abre()
    {
        delete dialogo_;
        dialogo_ = new T_fmDLNovaSenha;
        dialogo_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialogo_));
        return dialogo_;
    }
    // Types the three passwords and presses OK.
    void tenta(T_fmDLNovaSenha *d, const QString &atual, const QString &nova, const QString &confirma)
    {
        typeInto(d, "edSenhaAtual", atual);
        typeInto(d, "edNovaSenha", nova);
        typeInto(d, "edConfirmaNovaSenha", confirma);
        d->buOK->click();
    }
    QString senhaGravada(int codigo)
    {
        return conn().Select(u8("SELECT Senha FROM Fornecedores WHERE Código = :C"), {codigo}).rows.value(0).value(0).toString();
    }
    QString ultimaMensagem() { return boxes().shown().isEmpty() ? QString() : boxes().last().text; }

    QPointer<T_fmDLNovaSenha> dialogo_;
    TDateTime serverNow_;
    Funcoes::TInfoSessao sessao_;
};

// Each refusal names its cause, leaves the dialog open with the focus to mend, and writes no
// password.
TEST_P(NovaSenha, RefusalsKeepTheStoredPassword)
{
    const QString antes = senhaGravada(10);
    const struct {
        const char *atual, *nova, *confirma, *mensagem, *foco;
    } casos[] = {
        {"Segredo#1", "", "", "Por favor, especifique uma nova senha.", "edNovaSenha"},
        {"Segredo#1", "NovaSenha#2", "novasenha#2", "A nova senha não confere com a senha digitada.", "edConfirmaNovaSenha"},
        {"Segredo#1", "abc", "abc", "O campo de senha deve conter pelo menos 4 caracteres.", "edNovaSenha"},
        {"segredo#1", "NovaSenha#2", "NovaSenha#2", "Desculpe MARIA, o usuário ou a senha não conferem.", "edSenhaAtual"},
    };
    for (const auto &c : casos) {
        T_fmDLNovaSenha *d = abre();
        EXPECT_EQ(d->windowTitle(), u8("Nova Senha"));
        EXPECT_EQ(d->edUsuario->text(), u8("MARIA"));
        boxes().clear();
        tenta(d, u8(c.atual), u8(c.nova), u8(c.confirma));
        EXPECT_EQ(ultimaMensagem(), u8(c.mensagem)) << c.mensagem;
        EXPECT_TRUE(d->isVisible()) << c.mensagem;
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), u8(c.foco));
        EXPECT_EQ(d->Falhas(), 1);
        EXPECT_EQ(senhaGravada(10), antes) << c.mensagem;
    }
}

// A wrong current password makes the next check wait (nothing is checked meanwhile, the
// right password included); the third failure closes the dialog unconfirmed.
TEST_P(NovaSenha, WrongCurrentPasswordsWaitAndTheThirdFailureCloses)
{
    const QString antes = senhaGravada(10);
    T_fmDLNovaSenha *d = abre();
    tenta(d, u8("errada"), u8("NovaSenha#2"), u8("NovaSenha#2"));
    EXPECT_EQ(ultimaMensagem(), u8("Desculpe MARIA, o usuário ou a senha não conferem."));
    advance(500);
    tenta(d, Senha, u8("NovaSenha#2"), u8("NovaSenha#2"));
    EXPECT_EQ(ultimaMensagem(), u8("Desculpe, houve senhas inválidas para 'MARIA': aguarde 1 s e tente de novo."));
    EXPECT_TRUE(d->isVisible());
    advance(600);
    tenta(d, u8("errada"), u8("NovaSenha#2"), u8("NovaSenha#2"));
    EXPECT_EQ(ultimaMensagem(), u8("Desculpe MARIA, o usuário ou a senha não conferem."));
    EXPECT_EQ(d->Falhas(), 3);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->Confirmed);
    EXPECT_EQ(senhaGravada(10), antes);
}

// The user's row stopped being a login meanwhile: no row changes, the message shows and the
// transaction leaves the database as it was.
TEST_P(NovaSenha, NoRowChangedWritesNothing)
{
    const QString antes = senhaGravada(10);
    T_fmDLNovaSenha::AntesDeGravar = [this] {
        conn().Execute(u8("UPDATE Fornecedores SET Usuário = 0 WHERE Código = 10"));
    };
    T_fmDLNovaSenha *d = abre();
    tenta(d, Senha, u8("NovaSenha#2"), u8("NovaSenha#2"));
    EXPECT_EQ(ultimaMensagem(), u8("Desculpe, não é possível gravar as alterações."));
    EXPECT_FALSE(d->Confirmed);
    EXPECT_EQ(senhaGravada(10), antes);
    EXPECT_EQ(conn().Select(u8("SELECT Usuário FROM Fornecedores WHERE Código = 10")).rows.value(0).value(0).toInt(), 1);
    EXPECT_FALSE(conn().InTransaction());
}

// A password changed here is the one the next authorisation asks for, without a new login;
// another user's password is changed by whoever knows it, and only his row changes.
TEST_P(NovaSenha, TheNextAuthorisationTakesTheNewPassword)
{
    const QString nova = u8("Outra#Senha12");
    T_fmDLNovaSenha *d = abre();
    tenta(d, Senha, nova, nova);
    EXPECT_TRUE(boxes().shown().isEmpty()) << qPrintable(boxes().texts().join(u'|'));
    EXPECT_TRUE(d->Confirmed);
    EXPECT_TRUE(Senhas::VerificaSenha(nova, senhaGravada(10)));
    EXPECT_TRUE(Funcoes::InfoSessao().Senha.isEmpty()) << "the session keeps no password";
    EXPECT_TRUE(Senhas::VerificaSenha(Senha, senhaGravada(11)));

    const auto autoriza = [&](const QString &senha) {
        bool visto = false;
        QTimer::singleShot(0, [&] {
            T_fmDLSenha *s = OpenWindow<T_fmDLSenha>();
            visto = s != nullptr;
            if (!s) {
                if (QWidget *m = QApplication::activeModalWidget()) m->close();
                return;
            }
            typeInto(s, "edSenha", senha);
            typeInto(s, "edMotivo", u8("conferência"));
            s->buOK->click();
            if (s->isVisible()) s->buCancelar->click();
        });
        const bool ok = fmDLSenha::SabeDaSenha(u8("Caixa"), u8("Gaveta"), u8("Abrir"), QString());
        EXPECT_TRUE(visto);
        return ok;
    };
    boxes().clear();
    EXPECT_FALSE(autoriza(Senha));
    EXPECT_EQ(ultimaMensagem(), u8("A senha digitada é inválida."));
    advance(60000);
    EXPECT_TRUE(autoriza(nova));

    // JOÃO's password, by whoever knows it.
    d = abre();
    typeInto(d, "edUsuario", u8("JOÃO"));
    tenta(d, Senha, u8("Nova#Joao1"), u8("Nova#Joao1"));
    EXPECT_TRUE(d->Confirmed);
    EXPECT_TRUE(Senhas::VerificaSenha(u8("Nova#Joao1"), senhaGravada(11)));
    EXPECT_TRUE(Senhas::VerificaSenha(nova, senhaGravada(10)));
}

INSTANTIATE_ENGINES(NovaSenha);
