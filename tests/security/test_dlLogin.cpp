// The login on the real schema: the user checks, the groups, the command line, the dialog's
// three attempts with their growing waits, the first administrator and the change of the
// initial password, and the workstation profile.

#include "ScriptedMessageBoxes.h"
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/schema/SchemaModel.h"
#include "core/values/Funcoes.h"
#include "core/values/TDateTime.h"
#include "security/EntradaDeUmaVez.h"
#include "security/FuncoesCripto.h"
#include "security/FuncoesReplicacao.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "security/dlNovaSenha.h"
#include "shell/WaitWindows.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>
#include <utility>

using namespace Funcoes;

namespace {

// A password file as /S: wants it: only its owner may read it.
QString passwordFile(const QTemporaryDir &dir, const QByteArray &contents)
{
    const QString path = dir.filePath(QStringLiteral("senha"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(contents);
    f.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// A key as the keyboard gives it, to the focused control.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &up);
}

// Gives the control of the form named so the focus, as a click would, and types the text over
// what it holds, one key event per character (accents included), through the form's typing
// rules.
void typeInto(QWidget *form, const char *name, const QString &text)
{
    auto *control = form->findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control) << name;
    if (qobject_cast<QLineEdit *>(control)) press(Qt::Key_A, Qt::ControlModifier);   // select all: typing replaces it
    for (QChar c : text) press(0, Qt::NoModifier, QString(c));
}

} // namespace

class LoginDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        SetUpFromTemplate(QStringLiteral("tabelas"), CreateSchemaTables);
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.path());
        dataHome_.Set(home_.filePath(QStringLiteral("dados")));
        CloseConfigIniFile();
        ResetConfig();
        Unidade_Replicacao(true);   // this fresh database takes part in no replication
        SetComputadorLocal(0);
        InfoSessao().NomeDaRede = QStringLiteral("CAIXA1");
        InfoSessao().Computador = 0;
        dlLogin::LimpaUsuario();
        // The server's clock and the dialog's countdown clock move only when a test says so.
        serverNow_ = TDateTime::now();
        clock_ = 1000000;
        DataBase::SetServerClock([this] { return serverNow_; });
        WaitWindows::SetClock([this] { return clock_; });
        pedeNovaSenhaPadrao_ = dlLogin::PedeNovaSenha;
        dlLogin::PedeNovaSenha = [] { return QStringLiteral("Nova#2026"); };
        savedTyping_ = {InfoSessao().CaixaAlta, InfoSessao().SemAcentuacao};
        InfoSessao().CaixaAlta = true;
        InfoSessao().SemAcentuacao = true;
        boxes().clear();
    }
    void TearDown() override
    {
        if (IsSkipped()) return DatabaseTest::TearDown();
        dlLogin::LimpaUsuario();
        dlLogin::PedeNovaSenha = pedeNovaSenhaPadrao_;
        DataBase::SetServerClock({});
        WaitWindows::SetClock({});
        fm::UserIsAdministrator = {};
        InfoSessao().CaixaAlta = savedTyping_.first;
        InfoSessao().SemAcentuacao = savedTyping_.second;
        CloseConfigIniFile();
        configHome_.Restore();
        dataHome_.Restore();
        SetComputadorLocal(0);
        InfoSessao().Computador = 0;
        InfoSessao().NomeDaRede.clear();
        DatabaseTest::TearDown();
    }
    // Time passes for the server and for the dialog alike.
    void advance(int ms)
    {
        serverNow_ = serverNow_ + ms / 86400000.0;
        clock_ += ms;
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
    // Runs the dialog through DoLogin, the script acting on it once it is shown; whatever the
    // script leaves open is cancelled.
    TResultadoLogin login(const std::function<void(T_dlLogin *)> &script, const QStringList &args = {}, bool shift = false)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            T_dlLogin *d = OpenWindow<T_dlLogin>();
            shown = d != nullptr;
            if (!d) return;
            script(d);
            if (d->isVisible()) d->buCancelar->click();
        });
        const TResultadoLogin resultado = dlLogin::DoLogin(args, shift);
        EXPECT_TRUE(shown);
        return resultado;
    }
    bool dialog(const std::function<void(T_dlLogin *)> &script, const QStringList &args = {}, bool shift = false)
    {
        return login(script, args, shift) == TResultadoLogin::Entrou;
    }
    // The operator types the name and the password and clicks OK.
    static void submit(T_dlLogin *d, const QString &user, const QString &password)
    {
        typeInto(d, "edUsuario", user);
        typeInto(d, "edSenha", password);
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
    ScopedEnv dataHome_{"XDG_DATA_HOME"};
    TDateTime serverNow_;
    qint64 clock_ = 0;
    std::function<QString()> pedeNovaSenhaPadrao_;
    std::pair<bool, bool> savedTyping_{true, true};   // the session's CaixaAlta, SemAcentuacao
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
        advance(60000);   // past the wait of an earlier failure
        EXPECT_EQ(verify(q(c.user), q(c.password)), q(c.error));
        if (*c.error) continue;
        EXPECT_EQ(InfoSessao().NomeDoUsuario, q(c.user));
        EXPECT_EQ(InfoSessao().Direitos, c.mask);
        EXPECT_EQ(InfoSessao().Administrador(), c.admin);
    }
}

// Whoever logs in, every reader of the session answers him: a new login replaces the whole
// user, and the logout leaves nobody.
TEST_P(LoginDb, EachLoginReplacesTheWholeSessionUser)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"), true, {{1, 0}, {3, 0}});
    addUser(12, QStringLiteral("BETO"), QStringLiteral("SENHA2"), true, {{2, 0}});
    // Code, name, group mask, the data layer's group set and its administrators' test.
    const auto session = [] {
        const TInfoSessao &s = InfoSessao();
        return QStringList{s.CodigoDoUsuario, s.NomeDoUsuario, QString::number(s.Direitos),
                           QString::number(DataBase::GroupSet()),
                           DataBase::Grupo_Administradores() ? QStringLiteral("admin") : QStringLiteral("-")};
    };

    ASSERT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("Segredo1")), QString());
    EXPECT_EQ(session(), (QStringList{q("10"), q("ANA"), q("11"), q("11"), q("admin")}));

    // Another operator logs in through the dialog, nobody having logged out.
    ASSERT_TRUE(dialog([](T_dlLogin *d) { submit(d, QStringLiteral("beto"), QStringLiteral("SENHA2")); }));
    EXPECT_EQ(session(), (QStringList{q("12"), q("BETO"), q("5"), q("5"), q("-")}));

    dlLogin::LimpaUsuario();
    EXPECT_EQ(session(), (QStringList{QString(), QString(), q("0"), q("0"), q("-")}));
}

TEST_P(LoginDb, EveryPasswordIsComparedAndOnlyTheLoggedInUserIsReloaded)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"), true, {{3, 0}});
    // A control character is a password like any other, from the dialog or from a file.
    const QString controle(QChar(2));
    EXPECT_EQ(verify(QStringLiteral("ANA"), controle), q("Senha inválida."));
    QTemporaryDir dir;
    const QString arquivo = passwordFile(dir, "\x02\n");
    ASSERT_FALSE(arquivo.isEmpty());
    advance(60000);   // past the wait of the failure above
    EXPECT_EQ(MessageOf([&] { dlLogin::DoLogin({QStringLiteral("/U:ANA"), QStringLiteral("/S:") + arquivo}, false); }),
              q("Senha inválida."));
    EXPECT_TRUE(InfoSessao().NomeDoUsuario.isEmpty());

    // The logged-in user's groups change: his fields are read again, no password asked; only
    // his, and only once he proved his password.
    EXPECT_EQ(MessageOf([] { dlLogin::RecarregaUsuario(); }), q("Desculpe, nenhum usuário entrou no sistema."));
    advance(60000);
    ASSERT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("Segredo1")), QString());
    EXPECT_EQ(InfoSessao().Direitos, 1u | 8u);
    conn().Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (10, 1, 0)"));
    dlLogin::RecarregaUsuario();
    EXPECT_EQ(InfoSessao().Direitos, 1u | 2u | 8u);
    EXPECT_TRUE(InfoSessao().Administrador());
    EXPECT_TRUE(DataBase::Grupo_Administradores());
    conn().Execute(QStringLiteral("UPDATE Fornecedores SET Ativo = :A WHERE Código = 10"), {0});
    EXPECT_EQ(MessageOf([] { dlLogin::RecarregaUsuario(); }), q("Desculpe, o usuário 'ANA' está inativo."));
    EXPECT_EQ(auditRows(q("SENHA INVÁLIDA")), 2);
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
    EXPECT_EQ(dlLogin::DoLogin({QStringLiteral("/u:\"ANA\""), QStringLiteral("/S:") + privado, QStringLiteral("/c:CAIXA")}, false),
              TResultadoLogin::Entrou);
    EXPECT_EQ(ComputadorLocal(), 1);
    EXPECT_EQ(InfoSessao().Computador, 1);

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
    EXPECT_TRUE(InfoSessao().NomeDoUsuario.isEmpty());

    for (const Refused &r : refused) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        advance(60000);   // past the wait of the previous failure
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

TEST_P(LoginDb, AOneTimeLoginEntersOnceOnThisComputerWithinAMinute)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    addProfile(1, QStringLiteral("CAIXA"));
    // Issued by a run where the user proved his password.
    auto emite = [&](const QString &user, const QString &password) {
        EXPECT_EQ(verify(user, password), QString());
        const QString arquivo = EntradaDeUmaVez::Emite();
        dlLogin::LimpaUsuario();
        return arquivo;
    };
    const QString arquivo = emite(QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    QFile f(arquivo);
    EXPECT_TRUE(f.exists());
    EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray token = f.readAll().trimmed();
    f.close();
    EXPECT_EQ(token.size(), 64);
    // The database keeps only the token's hash.
    const TSqlRows guardada = conn().Select(QStringLiteral("SELECT Usuário, Computador, Hash FROM EntradasDeUmaVez"));
    ASSERT_EQ(guardada.rows.size(), 1);
    EXPECT_EQ(guardada.rows[0].at(0).toInt(), 10);
    EXPECT_EQ(guardada.rows[0].at(1).toString(), QStringLiteral("CAIXA1"));
    EXPECT_NE(guardada.rows[0].at(2).toString().toLatin1(), token);

    const QStringList args{QStringLiteral("/C:CAIXA"), QStringLiteral("/T:") + arquivo};
    advance(59000);
    EXPECT_EQ(dlLogin::DoLogin(args, false), TResultadoLogin::Entrou);
    EXPECT_EQ(InfoSessao().NomeDoUsuario, QStringLiteral("ANA"));
    EXPECT_EQ(InfoSessao().Computador, 1);
    EXPECT_FALSE(QFile::exists(arquivo));
    dlLogin::LimpaUsuario();

    // Once only: the same token again, even rewritten into its file, opens the dialog.
    auto reescreve = [&](const QString &nome, const QByteArray &valor) {
        QFile w(nome);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(valor + '\n');
        w.close();
        QFile::setPermissions(nome, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    reescreve(arquivo, token);
    EXPECT_EQ(login([](T_dlLogin *) {}, args), TResultadoLogin::Cancelou);

    struct Caso {
        const char *nome;
        std::function<void(const QString &)> antes;
    } casos[] = {
        {"depois de um minuto", [&](const QString &) { advance(61000); }},
        {"em outro computador", [&](const QString &) { InfoSessao().NomeDaRede = QStringLiteral("CAIXA2"); }},
        {"arquivo legível por outros",
         [&](const QString &a) { QFile::setPermissions(a, QFile::permissions(a) | QFileDevice::ReadOther); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString outro = emite(QStringLiteral("ANA"), QStringLiteral("Segredo1"));
        c.antes(outro);
        EXPECT_EQ(login([](T_dlLogin *) {}, {QStringLiteral("/T:") + outro}), TResultadoLogin::Cancelou);
        EXPECT_TRUE(InfoSessao().NomeDoUsuario.isEmpty());
        EXPECT_FALSE(QFile::exists(outro));
        InfoSessao().NomeDaRede = QStringLiteral("CAIXA1");
    }
    // Every attempt spent its token; the database keeps none.
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM EntradasDeUmaVez")).rows.first().at(0).toInt(), 0);

    // A user made inactive since the issue does not enter.
    const QString inativo = emite(QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    conn().Execute(QStringLiteral("UPDATE Fornecedores SET Ativo = :A WHERE Código = 10"), {0});
    EXPECT_EQ(login([](T_dlLogin *) {}, {QStringLiteral("/T:") + inativo}), TResultadoLogin::Cancelou);
}

// /T: takes only a token file the program made: any other path, even one holding a valid
// token, is refused with a message, neither read nor removed, and the token stays unspent.
TEST_P(LoginDb, AOneTimeLoginRefusesAndLeavesAloneAnyOtherFile)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("Segredo1")), QString());
    const QString arquivo = EntradaDeUmaVez::Emite();
    dlLogin::LimpaUsuario();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray token = f.readAll();
    f.close();
    const QString pasta = EntradaDeUmaVez::Pasta();
    const auto escreve = [](const QString &nome, const QByteArray &conteudo) {
        QFile w(nome);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(conteudo);
        w.close();
        QFile::setPermissions(nome, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const QString privado = home_.filePath(QStringLiteral("qualquer.txt"));
    const QString outroNome = pasta + QStringLiteral("/entrada.txt");
    const QString ligacao = pasta + QStringLiteral("/T0123456789abcdef.txt");
    ASSERT_NO_FATAL_FAILURE(escreve(privado, token));
    ASSERT_NO_FATAL_FAILURE(escreve(outroNome, token));
    ASSERT_TRUE(QFile::link(privado, ligacao));
    for (const QString &dado : {privado, outroNome, ligacao, pasta + QStringLiteral("/../Entradas/") + QFileInfo(arquivo).fileName() + u'x'}) {
        SCOPED_TRACE(dado.toStdString());
        boxes().clear();
        EXPECT_EQ(login([](T_dlLogin *) {}, {QStringLiteral("/T:") + dado}), TResultadoLogin::Cancelou);
        EXPECT_TRUE(InfoSessao().NomeDoUsuario.isEmpty());
        ASSERT_FALSE(boxes().texts().isEmpty());
        EXPECT_EQ(boxes().texts().first(), q("Desculpe, \"%1\" não é um arquivo de entrada deste programa; ele não foi "
                                             "lido nem apagado. Entre com o seu usuário e a sua senha.")
                                               .arg(dado));
    }
    for (const QString &nome : {privado, outroNome}) {
        QFile r(nome);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly)) << nome.toStdString();
        EXPECT_EQ(r.readAll(), token);
    }
    EXPECT_TRUE(QFileInfo(ligacao).isSymLink());
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM EntradasDeUmaVez")).rows.first().at(0).toInt(), 1);

    // The token's own file still logs in.
    EXPECT_EQ(dlLogin::DoLogin({QStringLiteral("/T:") + arquivo}, false), TResultadoLogin::Entrou);
    EXPECT_EQ(InfoSessao().NomeDoUsuario, QStringLiteral("ANA"));
    EXPECT_FALSE(QFile::exists(arquivo));
}

TEST_P(LoginDb, ThreeFailuresEndTheLoginAndTheWaitGrowsAcrossRuns)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    addProfile(1, QStringLiteral("CAIXA"));
    int tentativas = 0;
    QStringList esperas;
    EXPECT_EQ(login([&](T_dlLogin *d) {
        for (int i = 0; i < 3; ++i) {
            submit(d, QStringLiteral("ANA"), QStringLiteral("errada"));
            if (!d->isVisible()) break;
            esperas << d->lbEspera->text();
            advance(1000 << i);
            d->tmEsperaTimer();
        }
        tentativas = d->Tentativas();
        EXPECT_FALSE(d->isVisible());
    }), TResultadoLogin::Recusado);
    EXPECT_EQ(tentativas, 3);
    EXPECT_EQ(esperas, (QStringList{QStringLiteral("Aguarde 1 s..."), QStringLiteral("Aguarde 2 s...")}));
    ASSERT_EQ(boxes().texts().size(), 3);
    EXPECT_EQ(boxes().texts().at(0), QStringLiteral("Senha inválida."));
    EXPECT_EQ(boxes().texts().at(2), q("Senha inválida.\n\nDesculpe, 'ANA' não é um usuário habilitado."));
    EXPECT_EQ(auditRows(q("SENHA INVÁLIDA")), 3);

    // A restart a second later keeps the series: 4 s from the last failure. The dialog opens
    // with OK waiting for the remembered user; the command line refuses and says how long.
    advance(1000);
    WriteLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("edUsuario"), QStringLiteral("ANA"));
    EXPECT_EQ(login([&](T_dlLogin *d) {
        EXPECT_FALSE(d->buOK->isEnabled());
        EXPECT_EQ(d->lbEspera->text(), QStringLiteral("Aguarde 3 s..."));
    }), TResultadoLogin::Cancelou);
    QTemporaryDir dir;
    const QString arquivo = passwordFile(dir, "Segredo1\n");
    ASSERT_FALSE(arquivo.isEmpty());
    const QString espera = q("Desculpe, houve senhas inválidas para 'ANA': aguarde 3 s e tente de novo.");
    EXPECT_EQ(MessageOf([&] { dlLogin::DoLogin({QStringLiteral("/U:ANA"), QStringLiteral("/S:") + arquivo}, false); }), espera);
    EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("Segredo1")), espera);
    EXPECT_EQ(auditRows(q("SENHA INVÁLIDA")), 3) << "nothing was checked";

    // Once the wait is over the right password ends the series, and the next login waits for nothing.
    advance(3000);
    EXPECT_EQ(dlLogin::EsperaRestante(QStringLiteral("ANA")), 0);
    EXPECT_EQ(dlLogin::DoLogin({QStringLiteral("/U:ANA"), QStringLiteral("/S:") + arquivo}, false), TResultadoLogin::Entrou);
    EXPECT_EQ(auditRows(QStringLiteral("ENTRADA")), 1);
    EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("errada")), QStringLiteral("Senha inválida."));
    EXPECT_EQ(dlLogin::EsperaRestante(QStringLiteral("ANA")), 1000);

    // Failures long ago delay nothing after a restart, however many they were.
    for (int i = 0; i < 6; ++i) {
        advance(30000);
        EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("errada")), QStringLiteral("Senha inválida."));
    }
    EXPECT_EQ(dlLogin::EsperaRestante(QStringLiteral("ANA")), 30000);
    advance(10 * 60 * 1000);
    EXPECT_EQ(dlLogin::EsperaRestante(QStringLiteral("ANA")), 0);
    EXPECT_EQ(verify(QStringLiteral("ANA"), QStringLiteral("Segredo1")), QString());

    EXPECT_EQ(dlLogin::Atraso(0), 0);
    EXPECT_EQ(dlLogin::Atraso(1), 1000);
    EXPECT_EQ(dlLogin::Atraso(5), 16000);
    EXPECT_EQ(dlLogin::Atraso(6), 30000);
    EXPECT_EQ(dlLogin::Atraso(100), 30000);
}

TEST_P(LoginDb, OkWaitsWithACountdownWhileTheWindowLives)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    addProfile(1, QStringLiteral("CAIXA"));
    EXPECT_EQ(login([&](T_dlLogin *d) {
        EXPECT_TRUE(d->buOK->isEnabled());
        EXPECT_FALSE(d->lbEspera->isVisible());
        submit(d, QStringLiteral("ANA"), QStringLiteral("errada"));
        EXPECT_EQ(boxes().texts(), QStringList{QStringLiteral("Senha inválida.")});
        EXPECT_FALSE(d->buOK->isEnabled());
        EXPECT_TRUE(d->lbEspera->isVisible());
        EXPECT_EQ(d->lbEspera->text(), QStringLiteral("Aguarde 1 s..."));
        EXPECT_TRUE(d->tmEspera->isActive()) << "the event loop counts down; nothing sleeps";

        // OK during the wait checks nothing: neither a click nor F12 (which presses it anyway).
        typeInto(d, "edSenha", QStringLiteral("Segredo1"));
        d->buOK->click();
        press(Qt::Key_F12);
        // Enter, twice, neither moves on past the disabled OK nor reaches Cancelar.
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d->edSenha);
        EXPECT_EQ(d->Tentativas(), 1);
        EXPECT_EQ(boxes().texts().size(), 1);
        EXPECT_EQ(auditRows(q("SENHA INVÁLIDA")), 1);

        advance(400);
        d->tmEsperaTimer();
        EXPECT_FALSE(d->buOK->isEnabled());
        advance(600);
        d->tmEsperaTimer();
        EXPECT_TRUE(d->buOK->isEnabled());
        EXPECT_FALSE(d->lbEspera->isVisible());
        EXPECT_FALSE(d->tmEspera->isActive());

        // Each failure starts the countdown of the next attempt, longer each time.
        submit(d, QStringLiteral("ANA"), QStringLiteral("errada2"));
        EXPECT_EQ(d->lbEspera->text(), QStringLiteral("Aguarde 2 s..."));
        advance(1000);
        d->tmEsperaTimer();
        EXPECT_EQ(d->lbEspera->text(), QStringLiteral("Aguarde 1 s..."));
        EXPECT_FALSE(d->buOK->isEnabled());
        advance(1000);
        d->tmEsperaTimer();
        EXPECT_TRUE(d->buOK->isEnabled());
        submit(d, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
        EXPECT_FALSE(d->isVisible());
    }), TResultadoLogin::Entrou);
    EXPECT_EQ(auditRows(QStringLiteral("ENTRADA")), 1);
}

TEST_P(LoginDb, FirstAdministratorOnlyOnADatabaseWithoutUsers)
{
    // A person named ADMIN that is no user is not promoted, and is no obstacle.
    conn().Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome) VALUES (500, 'ADMIN')"));
    addProfile(1, QStringLiteral("CAIXA"));
    EXPECT_TRUE(dialog([](T_dlLogin *d) { submit(d, QStringLiteral("admin"), QStringLiteral("QUILBORNE")); }))
        << boxes().texts().join('|').toStdString();
    EXPECT_TRUE(InfoSessao().Administrador());
    EXPECT_EQ(InfoSessao().Direitos, 3u);
    EXPECT_NE(InfoSessao().CodigoDoUsuario, QStringLiteral("500"));
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT Descrição FROM Regras WHERE Código = 1")).rows.first().at(0).toString(),
              QStringLiteral("ADMINISTRADORES"));
    // The initial password was replaced at this first login.
    EXPECT_EQ(verify(QStringLiteral("ADMIN"), QStringLiteral("QUILBORNE")), QStringLiteral("Senha inválida."));
    advance(1000);
    EXPECT_EQ(verify(QStringLiteral("ADMIN"), QStringLiteral("Nova#2026")), QString());
    // The name was typed in capitals (the typing rules hold for names).
    EXPECT_EQ(ReadLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("edUsuario"), QString()), QStringLiteral("ADMIN"));

    // With a user present the name creates nothing.
    conn().Execute(QStringLiteral("DELETE FROM Fornecedores_Regras"));
    conn().Execute(QStringLiteral("DELETE FROM Auditoria"));
    conn().Execute(QStringLiteral("DELETE FROM Fornecedores WHERE Nome = 'ADMIN'"));
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    EXPECT_FALSE(dlLogin::CriaAdministrador(QStringLiteral("ADMIN")));
    EXPECT_EQ(verify(QStringLiteral("ADMIN"), QStringLiteral("QUILBORNE")), q("Desculpe, 'ADMIN' não é um usuário do sistema."));

    // Giving up the change of the initial password logs nobody in, and is no failed attempt:
    // three times over, the dialog still waits for a password.
    conn().Execute(QStringLiteral("DELETE FROM Fornecedores"));
    dlLogin::PedeNovaSenha = [] { return QString(); };
    boxes().clear();
    EXPECT_FALSE(dialog([](T_dlLogin *d) {
        for (int i = 0; i < 3; ++i) submit(d, QStringLiteral("ADMIN"), QStringLiteral("QUILBORNE"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Tentativas(), 0);
        EXPECT_TRUE(d->edSenha->text().isEmpty());
        EXPECT_TRUE(InfoSessao().NomeDoUsuario.isEmpty()) << "nobody is logged in with the initial password";
    }));
    EXPECT_EQ(boxes().texts(), QStringList(3, QStringLiteral("Desculpe, a senha inicial precisa ser trocada.")));
    EXPECT_TRUE(InfoSessao().NomeDoUsuario.isEmpty());
}

TEST_P(LoginDb, PasswordsKeepWhatIsTypedThroughTheFirstChange)
{
    // The installation's first login, with the session's typing rules on: the name follows
    // them, passwords keep case, accents and symbols in the login and in the new password.
    dlLogin::PedeNovaSenha = pedeNovaSenhaPadrao_;
    addProfile(1, QStringLiteral("CAIXA"));
    const QString nova = q("Teste#Ação1");
    QString nome, caixa, foco;
    bool novaAberta = false, abertaAposErro = false;
    EXPECT_EQ(login([&](T_dlLogin *d) {
        typeInto(d, "edUsuario", QStringLiteral("admin"));
        nome = d->edUsuario->text();
        typeInto(d, "edSenha", dlLogin::SenhaInicial());
        QTimer::singleShot(0, [&] {
            T_dlNovaSenha *n = OpenWindow<T_dlNovaSenha>();
            novaAberta = n != nullptr;
            if (!n) return;
            typeInto(n, "edNovaSenha", nova);
            typeInto(n, "edConfirmacao", q("Teste#Açao1"));
            n->buOK->click();
            // A mistyped confirmation: the box, then the confirmation again, the first kept.
            caixa = boxes().texts().join(u'|');
            abertaAposErro = n->isVisible();
            caixa += u'|' + n->edConfirmacao->text() + u'|' + QString::number(n->edNovaSenha->text() == nova);
            foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            typeInto(n, "edConfirmacao", nova);
            n->buOK->click();
            if (n->isVisible()) n->buCancelar->click();
        });
        d->buOK->click();
    }), TResultadoLogin::Entrou) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(nome, QStringLiteral("ADMIN"));
    EXPECT_TRUE(novaAberta);
    EXPECT_TRUE(abertaAposErro);
    EXPECT_EQ(caixa, q("As senhas não conferem.||1"));
    EXPECT_EQ(foco, QStringLiteral("edConfirmacao"));

    // The next logins: exactly what was typed enters; the text as the rules would turn it does not.
    dlLogin::LimpaUsuario();
    boxes().clear();
    EXPECT_EQ(login([&](T_dlLogin *d) { submit(d, QStringLiteral("ADMIN"), nova); }), TResultadoLogin::Entrou)
        << boxes().texts().join(u'|').toStdString();
    dlLogin::LimpaUsuario();
    EXPECT_EQ(login([&](T_dlLogin *d) { submit(d, QStringLiteral("ADMIN"), QStringLiteral("TESTE#ACAO1")); }),
              TResultadoLogin::Cancelou);
    EXPECT_EQ(boxes().texts(), QStringList{q("Senha inválida.")});
}

TEST(NovaSenha, RefusesEmptyInitialAndMismatchedPasswords)
{
    struct Case {
        const char *nova, *confirmacao, *recusa;
    } cases[] = {
        {"", "", "Digite a nova senha."},
        {"QUILBORNE", "QUILBORNE", "A nova senha precisa ser diferente da senha inicial."},
        {"quilborne", "quilborne", ""},   // case counts: another password
        {"Teste#Ação1", "Teste#Acao1", "As senhas não conferem."},
        {"Teste#Ação1", "Teste#Ação1", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(T_dlNovaSenha::Recusa(q(c.nova), q(c.confirmacao), QStringLiteral("QUILBORNE")), q(c.recusa)) << c.nova;
}

TEST_P(LoginDb, WorkstationProfile)
{
    addUser(10, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    addProfile(1, QStringLiteral("CAIXA"));
    addProfile(2, QStringLiteral("BAR"));
    addProfile(3, QStringLiteral("COZINHA"), QStringLiteral("OUTRA"));
    WriteLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("cbPerfil"), QStringLiteral("CAIXA"));
    WriteLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("edUsuario"), QStringLiteral("ANA"));
    // The start-up found this machine's first profile.
    InfoSessao().Computador = 1;
    SetComputadorLocal(1);
    SetApplicationTitle(q("GestãoBar"));
    QStringList items;
    QString titulo;
    EXPECT_TRUE(dialog([&](T_dlLogin *d) {
        titulo = d->windowTitle();
        for (int i = 0; i < d->cbPerfil->count(); ++i) items << d->cbPerfil->itemText(i);
        EXPECT_EQ(d->cbPerfil->currentText(), QStringLiteral("CAIXA"));
        EXPECT_EQ(d->edUsuario->text(), QStringLiteral("ANA"));
        typeInto(d, "cbPerfil", QStringLiteral("b"));   // BAR, the second profile
        EXPECT_EQ(d->cbPerfil->currentText(), QStringLiteral("BAR"));
        submit(d, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    }));
    SetApplicationTitle({});
    EXPECT_EQ(titulo, q("Entrar GestãoBar"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("BAR"), QStringLiteral("CAIXA")}));
    // The whole session works as the chosen profile: its record (so its Conexões row) too.
    EXPECT_EQ(ComputadorLocal(), 2);
    EXPECT_EQ(InfoSessao().Computador, 2);
    EXPECT_EQ(ReadLocalConfig(QStringLiteral("_dlLogin"), QStringLiteral("cbPerfil"), QString()), QStringLiteral("BAR"));

    // A profile kept by /C: is the only one offered, and a single profile cannot be changed.
    EXPECT_TRUE(dialog([&](T_dlLogin *d) {
        EXPECT_EQ(d->cbPerfil->count(), 1);
        EXPECT_FALSE(d->cbPerfil->isEnabled());
        submit(d, QStringLiteral("ANA"), QStringLiteral("Segredo1"));
    }, {QStringLiteral("/C:.")}));
}

INSTANTIATE_ENGINES(LoginDb);
