// Rights on the real schema: three groups, users with enabled, disabled and Null-status
// memberships, rights present and removed. The menu walk, the access bits, the checks of another
// user, the registers' bits, and the check of a user's name and password with the login's wait.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "security/FuncoesCripto.h"
#include "security/FuncoesSeguranca.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "shell/DataBaseForm.h"
#include "shell/dmVendas.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtCore/QScopeGuard>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

const QString Senha = QStringLiteral("Segredo#1");

} // namespace

class Direitos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        sessao_ = Funcoes::InfoSessao();
        serverNow_ = TDateTime::now();
        DataBase::SetServerClock([this] { return serverNow_; });
        FuncoesSeguranca::Instala();
        dlLogin::LimpaUsuario();

        for (const char *sql : {"INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')",
                                "INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                                "INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')"})
            conn().Execute(u8(sql));
        // Status: 0 enabled, 1 disabled, -1 Null.
        addUser(10, u8("MARIA"), {{1, 0}});
        addUser(11, u8("JOÃO"), {{2, 0}, {3, 0}});
        addUser(12, u8("PEDRO"), {{1, 1}, {3, 1}, {2, 1}});   // a removed administrator
        addUser(13, u8("ANA"), {{2, -1}});
        addUser(14, u8("BETO"), {{3, 0}}, false);              // inactive
        addUser(15, u8("D'ÁVILA"), {{3, 0}});
        // Group, option, status, bits.
        addRight(2, "meCadProdutos", 0, 2);
        addRight(3, "mecadprodutos", 0, 4);      // the same item spelled otherwise
        addRight(2, "meCadBancos", 1, 1);        // removed
        addRight(3, "meMovCaixa", 1, 1);         // removed
        addRight(3, "opEstoqueRat", -1, 1);      // Null status: counts through an enabled membership only
        addRight(2, "opVendasTxs", 0, 1);
        addRight(3, "opVendasDsc", 0, 1);

        // File: Sair (Tag 1); Cadastros: Produtos, Bancos; Movimento: Caixa.
        auto *arquivo = menu_.addMenu(u8("&Arquivo"));
        item(arquivo, "meArqSair")->setProperty("Tag", 1);
        auto *cadastros = menu_.addMenu(u8("&Cadastros"));
        cadastros->menuAction()->setObjectName(u8("meCadastros"));
        item(cadastros, "meCadProdutos");
        item(cadastros, "meCadBancos");
        auto *movimento = menu_.addMenu(u8("&Movimento"));
        movimento->menuAction()->setObjectName(u8("meMovimento"));
        item(movimento, "meMovCaixa");
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            FuncoesSeguranca::Desinstala();
            DataBaseForm::ClearDataForms();
            DataBase::SetServerClock({});
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }

    void addUser(int code, const QString &name, QList<QPair<int, int>> groups, bool ativo = true,
                 const QString &stored = {})
    {
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, :A, 1, :S)"),
                       {code, name, ativo ? 1 : 0, stored.isEmpty() ? Senhas::HashSenha(Senha, 1000) : stored});
        for (auto [regra, status] : groups)
            conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, :S)"),
                           {code, regra, status < 0 ? Funcoes::VarNull() : QVariant(status)});
    }
    void addRight(int regra, const char *opcao, int status, int bits)
    {
        QVariantList v{regra, u8(opcao), status < 0 ? Funcoes::VarNull() : QVariant(status)};
        for (int i = 0; i < 7; ++i) v << ((bits >> i) & 1);
        conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0, Direito_1, "
                          "Direito_2, Direito_3, Direito_4, Direito_5, Direito_6) VALUES (:R, 1, :O, :S, :D0, :D1, "
                          ":D2, :D3, :D4, :D5, :D6)"),
                       v);
    }
    QAction *item(QMenu *menu, const char *name)
    {
        QAction *a = menu->addAction(QString::fromLatin1(name));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    }
    QAction *action(const char *name) const { return menu_.findChild<QAction *>(QString::fromLatin1(name)); }
    void logIn(const QString &name)
    {
        advance(60000);   // past the wait of an earlier failure
        bool ok = false;
        dlLogin::VerifyUser(ok, name, Senha);
        ASSERT_TRUE(ok) << name.toStdString();
        Funcoes::InfoSessao().Logado = true;
    }
    void advance(int ms) { serverNow_ = serverNow_ + ms / 86400000.0; }
    QString grant(const QString &opcao, const QString &user, const QString &password)
    {
        return MessageOf([&] { FuncoesSeguranca::GrantAccess(opcao, user, password); });
    }
    int auditRows(const QString &procedimento)
    {
        return conn().Select(u8("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = :P"), {procedimento}).rows.first().at(0).toInt();
    }

    QMenuBar menu_;
    TDateTime serverNow_;
    Funcoes::TInfoSessao sessao_;
};

TEST_P(Direitos, LoadMenuShowsWhatTheEnabledRightsGrant)
{
    struct Case {
        const char *user;
        QStringList visible;   // of the items below
        QStringList granted;
    };
    const QStringList all{u8("meArqSair"), u8("meCadastros"), u8("meCadProdutos"), u8("meCadBancos"),
                          u8("meMovimento"), u8("meMovCaixa")};
    const Case cases[] = {
        {"MARIA", all, {}},
        // Bancos and Caixa removed: the Movimento menu has nothing left.
        {"JOÃO", {u8("meArqSair"), u8("meCadastros"), u8("meCadProdutos")},
         {u8("meCadProdutos"), u8("mecadprodutos"), u8("opEstoqueRat"), u8("opVendasDsc"), u8("opVendasTxs")}},
        // Every membership disabled, whatever the rights' status: only the Tag 1 item.
        {"PEDRO", {u8("meArqSair")}, {}},
        // A membership of Null status counts.
        {"ANA", {u8("meArqSair"), u8("meCadastros"), u8("meCadProdutos")}, {u8("meCadProdutos"), u8("opVendasTxs")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        logIn(u8(c.user));
        EXPECT_TRUE(TDireitos::LoadMenu(menu_.actions()));
        for (const QString &name : all) {
            SCOPED_TRACE(name.toStdString());
            QAction *a = action(name.toLatin1().constData());
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->isVisible(), c.visible.contains(name));
            if (!a->menu()) {
                EXPECT_EQ(a->isEnabled(), c.visible.contains(name)) << "the action follows its item";
            }
        }
        QStringList granted = FuncoesSeguranca::OpcoesConcedidas();
        std::sort(granted.begin(), granted.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0 || (a.compare(b, Qt::CaseInsensitive) == 0 && a < b);
        });
        EXPECT_EQ(granted, c.granted);
    }
}

TEST_P(Direitos, AccessBitsAndChecksOfTheLoggedInUser)
{
    struct Case {
        const char *user, *opcao;
        int bits;
        bool access;   // UserAccess of the logged-in user
    };
    const Case cases[] = {
        {"JOÃO", "meCadProdutos", 2 | 4, true},   // Direito_1 and Direito_2 through two groups
        {"JOÃO", "MECADPRODUTOS", 2 | 4, true},
        {"JOÃO", "meCadBancos", 0, false},         // removed right
        {"JOÃO", "opEstoqueRat", 1, true},
        {"JOÃO", "opVendasChn", 0, false},
        {"ANA", "opVendasTxs", 1, true},           // Null-status membership
        {"PEDRO", "opEstoqueRat", 0, false},       // disabled membership, Null-status right
        {"PEDRO", "meCadProdutos", 0, false},
        {"MARIA", "qualquerCoisa", 127, true},
        {"JOÃO", "x') OR (1 = 1", 0, false},       // bound, not pasted
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.opcao);
        logIn(u8(c.user));
        TDireitos::LoadMenu(menu_.actions());
        EXPECT_EQ(TDireitos::MenuAccess(u8(c.opcao)), c.bits);
        EXPECT_EQ(TDireitos::UserAccess(u8(c.opcao)), c.access);
    }
    // The administrators' role, asked of the database.
    for (const auto &[user, admin] : {std::pair{"MARIA", true}, std::pair{"PEDRO", false}, std::pair{"JOÃO", false}}) {
        logIn(u8(user));
        EXPECT_EQ(FuncoesSeguranca::IsUserAdministrator(), admin) << user;
    }
}

// Another user is asked of the database: the logged-in user's granted list has no say, and a
// removed administrator passes nothing.
TEST_P(Direitos, AnotherUsersAccessComesFromTheDatabase)
{
    logIn(u8("JOÃO"));
    ASSERT_TRUE(TDireitos::LoadMenu(menu_.actions()));
    ASSERT_TRUE(TDireitos::UserAccess(u8("opEstoqueRat")));
    struct Case {
        const char *user, *opcao;
        bool access;
    };
    const Case cases[] = {
        {"PEDRO", "opEstoqueRat", false},   // in JOÃO's list, not PEDRO's
        {"PEDRO", "opVendasDsc", false},    // his group 1 membership is disabled
        {"MARIA", "opVendasChn", true},     // in nobody's list: her group 1 membership holds it
        {"ana", "OPVENDASTXS", true},       // the name as the login resolves it
        {"BETO", "opEstoqueRat", false},    // inactive
        {"CARLA", "opEstoqueRat", false},   // no such user
        {"d'ávila", "opEstoqueRat", true},
        {"x' OR '1' = '1", "opEstoqueRat", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.opcao);
        EXPECT_EQ(TDireitos::UserAccess(u8(c.opcao), u8(c.user)), c.access);
    }
    // A right granted after the menu was loaded: his list does not hold it, his name asks again.
    addRight(3, "opVendasChn", 0, 1);
    EXPECT_FALSE(TDireitos::UserAccess(u8("opVendasChn")));
    EXPECT_TRUE(TDireitos::UserAccess(u8("opVendasChn"), u8("JOÃO")));
}

TEST_P(Direitos, RegistersGetTheBitsOfTheirMenuItem)
{
    DataBaseForm::AddDataForm(u8("T_fmDBProdutos"), action("meCadProdutos"));
    DataBaseForm::AddDataForm(u8("T_fmDBSemMenu"), nullptr);
    struct Case {
        const char *user, *classe;
        int bits;
    };
    const Case cases[] = {
        {"JOÃO", "T_fmDBProdutos", 6},  {"JOÃO", "T_fmDBSemMenu", -1}, {"JOÃO", "T_fmNuncaRegistrada", 0},
        {"PEDRO", "T_fmDBProdutos", 0}, {"MARIA", "T_fmDBProdutos", 127}, {"MARIA", "T_fmNuncaRegistrada", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.classe);
        logIn(u8(c.user));
        EXPECT_EQ(TDireitos::MyFormAccess(u8(c.classe)), c.bits);
    }
}

TEST_P(Direitos, GrantAccessChecksTheNamePasswordAndOption)
{
    logIn(u8("ANA"));
    struct Case {
        const char *opcao, *user, *password, *error;
    };
    const Case cases[] = {
        // A name that is no active user is answered as a wrong password is.
        {"opVendasDsc", "CARLA", "Segredo#1", "Desculpe CARLA, o usuário ou a senha não conferem."},
        {"opVendasDsc", "BETO", "Segredo#1", "Desculpe BETO, o usuário ou a senha não conferem."},
        {"opVendasDsc", "joão", "segredo#1", "Desculpe joão, o usuário ou a senha não conferem."},   // case counts
        {"opVendasChn", "JOÃO", "Segredo#1",
         "Desculpe JOÃO, você não tem permissão para executar a operação requisitada.\n\n*ID: OPVENDASCHN"},
        {"opVendasDsc", "PEDRO", "Segredo#1",
         "Desculpe PEDRO, você não tem permissão para executar a operação requisitada.\n\n*ID: OPVENDASDSC"},
        {"opVendasDsc", "joão", "Segredo#1", ""},
        {"opVendasDsc", "D'ÁVILA", "Segredo#1", ""},
        {"opQualquer", "MARIA", "Segredo#1", ""},
        {"", "PEDRO", "Segredo#1", ""},   // without an option: name and password only
        {"opVendasDsc", "ANA", "Segredo#1",
         "Desculpe ANA, você não tem permissão para executar a operação requisitada.\n\n*ID: OPVENDASDSC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.opcao);
        advance(60000);
        const QString msg = grant(u8(c.opcao), u8(c.user), u8(c.password));
        EXPECT_EQ(msg, *c.error ? u8(c.error) : NoError);
    }
    // No password, typed or stored, reaches a message or the audit trail.
    for (const auto &row : conn().Select(u8("SELECT Mensagem FROM Auditoria")).rows) {
        EXPECT_FALSE(row.at(0).toString().contains(u8("egredo"), Qt::CaseInsensitive)) << row.at(0).toString().toStdString();
        EXPECT_FALSE(row.at(0).toString().contains(u8("pbkdf2"))) << row.at(0).toString().toStdString();
    }
    // The audit trail tells the three refusals apart.
    EXPECT_EQ(auditRows(u8("SENHA INVÁLIDA")), 3);
    QStringList refusals;
    for (const auto &row : conn().Select(u8("SELECT Mensagem FROM Auditoria WHERE Procedimento2 = 'SENHA INVÁLIDA' "
                                            "ORDER BY Código")).rows)
        refusals << row.at(0).toString();
    // each names the computer it came from, whose failures alone count towards its waits
    const QString computador = u8("Computador %1: ").arg(Funcoes::InfoSessao().NomeDaRede);
    EXPECT_EQ(refusals, (QStringList{computador + u8("Usuário inexistente 'CARLA' em uma autorização de opVendasDsc."),
                                     computador + u8("Usuário inativo 'BETO' em uma autorização de opVendasDsc."),
                                     computador + u8("Senha inválida para 'JOÃO' em uma autorização de opVendasDsc (falha 1 seguida).")}));
}

// A failed password counts towards the login's wait for that user: during the wait nothing is
// checked, and the right password afterwards ends the series.
TEST_P(Direitos, FailuresShareTheLoginsGrowingWait)
{
    logIn(u8("ANA"));
    const QString wrong = u8("Desculpe JOÃO, o usuário ou a senha não conferem.");
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), u8("errada")), wrong);
    EXPECT_EQ(dlLogin::EsperaRestante(u8("JOÃO")), 1000);
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), Senha),
              u8("Desculpe, houve senhas inválidas para 'JOÃO': aguarde 1 s e tente de novo."));
    advance(1000);
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), u8("errada2")), wrong);
    EXPECT_EQ(dlLogin::EsperaRestante(u8("JOÃO")), 2000) << "the second failure in a row";
    EXPECT_EQ(auditRows(u8("SENHA INVÁLIDA")), 2) << "nothing was checked during the wait";
    advance(2000);
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), Senha), NoError);
    EXPECT_EQ(dlLogin::QuantasFalhas(u8("11")), 0);
    const TSqlRows r = conn().Select(u8("SELECT Usuário, Mensagem FROM Auditoria ORDER BY Código"));
    ASSERT_EQ(r.rows.size(), 3);
    for (const auto &row : r.rows) EXPECT_EQ(row.at(0).toInt(), 11);
    EXPECT_FALSE(r.rows.last().at(1).toString().contains(u8("errada")));
}

// The wait counts the failures of one user on one computer: a station whose operator keeps
// failing the administrator's password (once every 30 s keeps its wait at its longest) makes
// itself wait, never the administrator at his own computer; each computer's series ends with
// a right password on that computer.
TEST_P(Direitos, TheGrowingWaitCountsTheFailuresOfOneUserOnOneComputer)
{
    logIn(u8("ANA"));
    const QString antes = Funcoes::InfoSessao().NomeDaRede;
    const auto volta = qScopeGuard([&] { Funcoes::InfoSessao().NomeDaRede = antes; });
    const auto em = [](const char *computador) { Funcoes::InfoSessao().NomeDaRede = u8(computador); };
    const QString wrong = u8("Desculpe JOÃO, o usuário ou a senha não conferem.");
    em("CAIXA1");
    for (int falha = 1; falha <= 6; ++falha) {
        EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), u8("errada")), wrong);
        advance(30000);
    }
    advance(-30000);
    EXPECT_EQ(dlLogin::EsperaRestante(u8("JOÃO")), 30000);
    em("GERENCIA");
    EXPECT_EQ(dlLogin::EsperaRestante(u8("JOÃO")), 0) << "another computer's failures";
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), u8("errada")), wrong);
    EXPECT_EQ(dlLogin::EsperaRestante(u8("JOÃO")), 1000) << "its own first failure";
    advance(1000);
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), Senha), NoError);
    em("CAIXA1");
    EXPECT_EQ(dlLogin::EsperaRestante(u8("JOÃO")), 29000) << "a right password elsewhere ends no series here";
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("JOÃO"), Senha),
              u8("Desculpe, houve senhas inválidas para 'JOÃO': aguarde 29 s e tente de novo."));
}

TEST_P(Direitos, AnOldScrambledPasswordIsAcceptedOnceAndReplacedByAHash)
{
    addUser(16, u8("LUÍS"), {{3, 0}}, true, Funcoes::CriptoStr255(u8("VELHA1")));
    logIn(u8("ANA"));
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("LUÍS"), u8("velha1")), u8("Desculpe LUÍS, o usuário ou a senha não conferem."));
    advance(60000);
    EXPECT_EQ(grant(u8("opVendasDsc"), u8("LUÍS"), u8("VELHA1")), NoError);
    const QString stored = conn().Select(u8("SELECT Senha FROM Fornecedores WHERE Código = 16")).rows.first().at(0).toString();
    EXPECT_TRUE(Senhas::EhHash(stored));
    EXPECT_TRUE(Senhas::VerificaSenha(u8("VELHA1"), stored));
}

TEST_P(Direitos, UserCodesAreNumericHere)
{
    EXPECT_TRUE(FuncoesSeguranca::UserIDNumeric());
    EXPECT_EQ(FuncoesSeguranca::QuotedUserID(u8("11")), u8("11"));
}

INSTANTIATE_ENGINES(Direitos);
