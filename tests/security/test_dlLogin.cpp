// The login on the real schema: the user checks, the groups, the command line, the dialog's
// three attempts with their growing waits, the first administrator and the workstation profile.

#include "DataBase.h"
#include "Funcoes.h"
#include "FuncoesArquivos.h"
#include "FuncoesConfig.h"
#include "FuncoesCripto.h"
#include "FuncoesReplicacao.h"
#include "SchemaModel.h"
#include "ScriptedMessageBoxes.h"
#include "Senhas.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "dlLogin.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

QString q(const char *utf8) { return QString::fromUtf8(utf8); }

QString schemaDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../../schema"));
}

T_dlLogin *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T_dlLogin *>(w); d && d->isVisible()) return d;
    return nullptr;
}

} // namespace

class LoginDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        static const SchemaModel::TSchema schema = SchemaModel::LoadSchemaFiles(SchemaModel::SchemaFilesIn(schemaDir()));
        for (const QString &sql : SchemaModel::CreateSchemaSql(schema, GetParam())) conn().Execute(sql);
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.path());
        CloseConfigIniFile();
        ResetConfig();
        Unidade_Replicacao(true);   // this fresh database takes part in no replication
        SetComputadorLocal(0);
        InfoSessao().NomeDaRede = QStringLiteral("CAIXA1");
        dlLogin::LimpaUsuario();
        waits_.clear();
        dlLogin::Espera = [this](int ms) { waits_.append(ms); };
        dlLogin::PedeNovaSenha = [] { return QStringLiteral("Nova#2026"); };
        boxes().clear();
    }
    void TearDown() override
    {
        dlLogin::LimpaUsuario();
        fm::UserIsAdministrator = {};
        CloseConfigIniFile();
        configHome_.Restore();
        SetComputadorLocal(0);
        InfoSessao().NomeDaRede.clear();
        DatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // A user with a hashed password (or a stored value as given) and his memberships.
    void addUser(int code, const QString &name, const QString &password, bool ativo = true,
                 QList<QPair<int, int>> groups = {}, bool hash = true)
    {
        conn().Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, :A, 1, :S)"),
                       {code, name, ativo ? 1 : 0, hash ? Senhas::HashSenha(password, 1000) : password});
        for (auto [regra, status] : groups)
            conn().Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, :S)"),
                           {code, regra, status});
    }
    void addProfile(int code, const QString &descricao, const QString &computador = QStringLiteral("CAIXA1"))
    {
        conn().Execute(QStringLiteral("INSERT INTO Computadores (Código, Descrição, Computador) VALUES (:C, :D, :M)"),
                       {code, descricao, computador});
    }
    QString verify(const QString &user, const QString &password)
    {
        try {
            bool ok = false;
            dlLogin::VerifyUser(ok, user, password);
            return ok ? QString() : QStringLiteral("(sem Ok)");
        } catch (const Exception &e) {
            return e.message();
        }
    }
    // Runs the dialog through DoLogin, the script acting on it once it is shown.
    bool dialog(const std::function<void(T_dlLogin *)> &script, const QStringList &args = {}, bool shift = false)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            T_dlLogin *d = openDialog();
            shown = d != nullptr;
            if (!d) return;
            script(d);
            if (d->isVisible()) d->buCancelar->click();
        });
        const bool ok = dlLogin::DoLogin(args, shift);
        EXPECT_TRUE(shown);
        return ok;
    }
    static void submit(T_dlLogin *d, const QString &user, const QString &password)
    {
        d->edUsuario->setText(user);
        d->edSenha->setText(password);
        d->buOK->click();
    }
    int auditRows(const QString &procedimento)
    {
        return conn().Select(QStringLiteral("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = :P"), {procedimento})
            .rows.first().at(0).toInt();
    }
    QString storedPassword(const QString &name)
    {
        return conn().Select(QStringLiteral("SELECT Senha FROM Fornecedores WHERE Nome = :N"), {name}).rows.first().at(0).toString();
    }

    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    QList<int> waits_;
};

TEST_P(LoginDb, VerifyUserChecksAndFillsTheUser)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"), true, {{1, 0}, {3, 0}, {5, 1}, {31, 0}});
    addUser(11, QStringLiteral("BETO"), QStringLiteral("x"), false);
    addUser(12, q("JOÃO"), QStringLiteral("abc"), true, {{1, 1}, {2, 0}});
    struct Case {
        const char *user, *password, *error;
        quint32 mask;
        bool admin;
    } cases[] = {
        {"CARLA", "x", "Desculpe, 'CARLA' não é um usuário do sistema.", 0, false},
        {"BETO", "x", "Desculpe, o usuário 'BETO' está inativo.", 0, false},
        {"ANA", "segredo1", "Senha inválida.", 0, false},   // case counts now
        {"ANA", "Segredo1", "", 1 | 2 | 8, true},          // 5 disabled, 31 beyond the mask
        {"JOÃO", "abc", "", 1 | 4, false},                  // disabled group 1: no role
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(verify(q(c.user), q(c.password)), q(c.error));
        if (*c.error) continue;
        EXPECT_EQ(dlLogin::Usuario().Nome, q(c.user));
        EXPECT_EQ(dlLogin::Usuario().MascaraDeRegras, c.mask);
        EXPECT_EQ(dlLogin::Usuario().Administrador, c.admin);
        EXPECT_EQ(fm::UserIsAdministrator(), c.admin);
        EXPECT_EQ(DataBase::GroupSet(), c.mask);
    }
    // The reserved value reloads the user without a password.
    EXPECT_EQ(verify(QStringLiteral("ANA"), dlLogin::SemSenha), QString());
}

TEST_P(LoginDb, OldScrambledPasswordIsUpgradedAtLogin)
{
    addUser(10, QStringLiteral("ANA"), CriptoStr255(QStringLiteral("SENHA")), true, {}, false);
    EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("SENHA")), QString());
    const QString stored = storedPassword(QStringLiteral("ANA"));
    EXPECT_TRUE(Senhas::EhHash(stored));
    EXPECT_TRUE(Senhas::VerificaSenha(QStringLiteral("SENHA"), stored));
}

TEST_P(LoginDb, CommandLine)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    addProfile(1, QStringLiteral("CAIXA"));
    addProfile(2, QStringLiteral("BAR"));
    addProfile(3, QStringLiteral("BAR"));
    QTemporaryDir dir;
    const QString privado = dir.filePath(QStringLiteral("senha")), aberto = dir.filePath(QStringLiteral("aberta"));
    for (const QString &f : {privado, aberto}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Segredo1\n");
    }
    QFile::setPermissions(privado, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(aberto, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    // Unattended: quotes dropped, lower-case switch, this machine's profile.
    EXPECT_TRUE(dlLogin::DoLogin({QStringLiteral("/u:\"ANA\""), QStringLiteral("/S:") + privado, QStringLiteral("/c:CAIXA")}, false));
    EXPECT_EQ(ComputadorLocal(), 1);

    struct Refused {
        QStringList args;
        const char *error;
    } refused[] = {
        {{QStringLiteral("/U:ANA"), QStringLiteral("/P:Segredo1")}, "Senha inválida."},   // never from the arguments
        {{QStringLiteral("/U:ANA"), QStringLiteral("/K:Segredo1")}, "Senha inválida."},
        {{QStringLiteral("/U:ANA"), QStringLiteral("/S:") + aberto},
         "Desculpe, o arquivo de senha \"%1\" não existe ou pode ser lido por outros usuários."},
    };
    // The initial password cannot be replaced without a dialog: an unattended start refuses it.
    addUser(11, QStringLiteral("BETO"), dlLogin::SenhaInicial());
    QFile inicial(dir.filePath(QStringLiteral("inicial")));
    ASSERT_TRUE(inicial.open(QIODevice::WriteOnly));
    inicial.write(dlLogin::SenhaInicial().toUtf8() + "\n");
    inicial.close();
    QFile::setPermissions(inicial.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        dlLogin::DoLogin({QStringLiteral("/U:BETO"), QStringLiteral("/S:") + inicial.fileName()}, false);
        ADD_FAILURE() << "aceito";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), q("Desculpe, a senha inicial precisa ser trocada: entre uma vez pelo diálogo."));
    }
    EXPECT_TRUE(dlLogin::Usuario().Nome.isEmpty());

    for (const Refused &r : refused) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        try {
            dlLogin::DoLogin(r.args, false);
            ADD_FAILURE() << "aceito";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), q(r.error).replace(QStringLiteral("%1"), aberto));
        }
    }

    // Shift held, or an ambiguous profile: the dialog is shown (and cancelled here).
    const QStringList completo{QStringLiteral("/U:ANA"), QStringLiteral("/S:") + privado};
    EXPECT_FALSE(dialog([](T_dlLogin *) {}, completo, true));
    EXPECT_FALSE(dialog([](T_dlLogin *) {}, completo + QStringList{QStringLiteral("/C:BAR")}, false));
}

TEST_P(LoginDb, ThreeFailuresEndTheLoginAndTheWaitGrowsAcrossRuns)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    addProfile(1, QStringLiteral("CAIXA"));
    int tentativas = 0;
    EXPECT_FALSE(dialog([&](T_dlLogin *d) {
        for (int i = 0; i < 3; ++i) submit(d, QStringLiteral("ANA"), QStringLiteral("errada"));
        tentativas = d->Tentativas();
        EXPECT_FALSE(d->isVisible());
    }));
    EXPECT_EQ(tentativas, 3);
    ASSERT_EQ(boxes().texts().size(), 3);
    EXPECT_EQ(boxes().texts().at(0), QStringLiteral("Senha inválida."));
    EXPECT_EQ(boxes().texts().at(2), q("Senha inválida.\n\nDesculpe, 'ANA' não é um usuário habilitado."));
    EXPECT_EQ(waits_, (QList<int>{1000, 2000}));
    EXPECT_EQ(auditRows(q("SENHA INVÁLIDA")), 3);

    // A restart keeps the series: the right password waits, then ends it.
    waits_.clear();
    EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("Segredo1")), QString());
    EXPECT_EQ(waits_, QList<int>{4000});
    EXPECT_EQ(auditRows(QStringLiteral("ENTRADA")), 1);
    waits_.clear();
    EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("Segredo1")), QString());
    EXPECT_TRUE(waits_.isEmpty());

    EXPECT_EQ(dlLogin::Atraso(0), 0);
    EXPECT_EQ(dlLogin::Atraso(6), 30000);
    EXPECT_EQ(dlLogin::Atraso(100), 30000);
}

TEST_P(LoginDb, FirstAdministratorOnlyOnADatabaseWithoutUsers)
{
    // A person named ADMIN that is no user is not promoted, and is no obstacle.
    conn().Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome) VALUES (500, 'ADMIN')"));
    addProfile(1, QStringLiteral("CAIXA"));
    EXPECT_TRUE(dialog([](T_dlLogin *d) { submit(d, QStringLiteral("admin"), QStringLiteral("QUILBORNE")); }))
        << boxes().texts().join('|').toStdString();
    EXPECT_TRUE(dlLogin::Usuario().Administrador);
    EXPECT_EQ(dlLogin::Usuario().MascaraDeRegras, 3u);
    EXPECT_NE(dlLogin::Usuario().Codigo, QStringLiteral("500"));
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT Descrição FROM Regras WHERE Código = 1")).rows.first().at(0).toString(),
              QStringLiteral("ADMINISTRADORES"));
    // The initial password was replaced at this first login.
    EXPECT_EQ(verify(QStringLiteral("ADMIN"), QStringLiteral("QUILBORNE")), QStringLiteral("Senha inválida."));
    EXPECT_EQ(verify(QStringLiteral("ADMIN"), QStringLiteral("Nova#2026")), QString());
    EXPECT_EQ(ReadLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("edUsuario"), QString()), QStringLiteral("admin"));

    // With a user present the name creates nothing.
    conn().Execute(QStringLiteral("DELETE FROM Fornecedores_Regras"));
    conn().Execute(QStringLiteral("DELETE FROM Auditoria"));
    conn().Execute(QStringLiteral("DELETE FROM Fornecedores WHERE Nome = 'ADMIN'"));
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    EXPECT_FALSE(dlLogin::CriaAdministrador(QStringLiteral("ADMIN")));
    EXPECT_EQ(verify(QStringLiteral("ADMIN"), QStringLiteral("QUILBORNE")), q("Desculpe, 'ADMIN' não é um usuário do sistema."));

    // Refusing to change the initial password fails the login.
    conn().Execute(QStringLiteral("DELETE FROM Fornecedores"));
    dlLogin::PedeNovaSenha = [] { return QString(); };
    boxes().clear();
    EXPECT_FALSE(dialog([](T_dlLogin *d) { submit(d, QStringLiteral("ADMIN"), QStringLiteral("QUILBORNE")); }));
    ASSERT_FALSE(boxes().texts().isEmpty());
    EXPECT_EQ(boxes().texts().first(), QStringLiteral("Desculpe, a senha inicial precisa ser trocada."));
}

TEST_P(LoginDb, WorkstationProfile)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    addProfile(1, QStringLiteral("CAIXA"));
    addProfile(2, QStringLiteral("BAR"));
    addProfile(3, QStringLiteral("COZINHA"), QStringLiteral("OUTRA"));
    WriteLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("cbPerfil"), QStringLiteral("CAIXA"));
    WriteLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("edUsuario"), QStringLiteral("ANA"));
    QStringList items;
    EXPECT_TRUE(dialog([&](T_dlLogin *d) {
        for (int i = 0; i < d->cbPerfil->count(); ++i) items << d->cbPerfil->itemText(i);
        EXPECT_EQ(d->cbPerfil->currentText(), QStringLiteral("CAIXA"));
        EXPECT_EQ(d->edUsuario->text(), QStringLiteral("ANA"));
        d->cbPerfil->setCurrentIndex(0);   // BAR
        submit(d, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    }));
    EXPECT_EQ(items, (QStringList{QStringLiteral("BAR"), QStringLiteral("CAIXA")}));
    EXPECT_EQ(ComputadorLocal(), 2);
    EXPECT_EQ(ReadLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("cbPerfil"), QString()), QStringLiteral("BAR"));

    // A profile kept by /C: is the only one offered, and a single profile cannot be changed.
    EXPECT_TRUE(dialog([&](T_dlLogin *d) {
        EXPECT_EQ(d->cbPerfil->count(), 1);
        EXPECT_FALSE(d->cbPerfil->isEnabled());
        submit(d, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    }, {QStringLiteral("/C:.")}));
}

INSTANTIATE_ENGINES(LoginDb);
