#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

using namespace DataBase;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QStringList tablesOf(TConnection &c)
{
    QStringList names;
    for (const auto &row : c.Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).rows)
        names << row[0].toString();
    return names;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Temporary database

TEST(DataBaseTemp, TemporaryDatabaseIsPrivateToTheRunAndReplacedByTheNext)
{
    TConnection *first = TemporaryConnection();
    EXPECT_EQ(first, TemporaryConnection()) << "one temporary connection per run";
    EXPECT_FALSE(first->Connected());
    const QString file = first->DataSource();
    EXPECT_TRUE(file.startsWith(Funcoes::TempPath())) << file.toStdString();
    EXPECT_EQ(QFile(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), kOwnerOnly);

    ConnectDataBase(first);
    EXPECT_TRUE(tablesOf(*first).isEmpty()) << "a new database holds nothing";
    first->Execute(QStringLiteral("CREATE TABLE Rascunho (Código INTEGER)"));
    first->Execute(QStringLiteral("INSERT INTO Rascunho VALUES (1)"));
    DisConnectDataBase(first);

    // The program ends, and runs again.
    CloseTemporaryConnection();
    EXPECT_FALSE(QFile::exists(file)) << "the run's database goes with it";
    Funcoes::FinalizeFunctions();

    TConnection *second = TemporaryConnection();
    EXPECT_NE(second->DataSource(), file);
    ConnectDataBase(second);
    EXPECT_TRUE(tablesOf(*second).isEmpty()) << "nothing of the previous run survives";
    DisConnectDataBase(second);
    CloseTemporaryConnection();
}

TEST(DataBaseTemp, FailureToCreateTheTemporaryDatabaseIsReported)
{
    CloseTemporaryConnection();
    Funcoes::FinalizeFunctions();
    // A plain file as the system's temporary folder: nothing can be made in it, not even by root.
    QTemporaryDir scratch;
    const QString plainFile = scratch.filePath(QStringLiteral("arquivo"));
    ASSERT_TRUE(QFile(plainFile).open(QIODevice::WriteOnly));
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", plainFile.toUtf8());

    try {
        TemporaryConnection();
        ADD_FAILURE() << "a temporary database was made where none can be";
        CloseTemporaryConnection();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Desculpe, não é possível criar o banco de dados temporário em")))
            << e.message().toStdString();
    }

    if (savedTmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", savedTmp);
    Funcoes::FinalizeFunctions();
    // The next request tries again.
    TConnection *c = TemporaryConnection();
    ConnectDataBase(c);
    EXPECT_TRUE(c->Connected());
    DisConnectDataBase(c);
    CloseTemporaryConnection();
}

// ---------------------------------------------------------------------------------------------
// SQL trace

TEST(DataBaseTemp, TraceMasksEveryLiteral)
{
    struct Case {
        const char *sql;
        const char *traced;
    };
    const Case cases[] = {
        {"UPDATE Usuários SET Senha = 'segredo' WHERE Código = 12",
         "UPDATE Usuários SET Senha = '?' WHERE Código = ?"},
        {"INSERT INTO Cartões (NúmeroDoCartão, CódigoDeSegurança, Validade) VALUES ('4111 1111 1111 1111', 123, '12/29')",
         "INSERT INTO Cartões (NúmeroDoCartão, CódigoDeSegurança, Validade) VALUES ('?', ?, '?')"},
        // doubled quotes stay inside the literal; backslash escapes inside E'...'
        {"SELECT * FROM T WHERE A = 'O''Brien' AND B = 'x'", "SELECT * FROM T WHERE A = '?' AND B = '?'"},
        {"SELECT E'it\\'s secret', 'ok'", "SELECT E'?', '?'"},
        // SQLite reads "text" as a text when no column has that name
        {"SELECT 1 FROM Usuários WHERE Senha = \"abc\"", "SELECT ? FROM Usuários WHERE Senha = \"?\""},
        {"SELECT $$segredo$$, $t$ outro $t$", "SELECT '?', '?'"},
        // names with digits, parameters, casts and comments are kept
        {"SELECT Campo1, T2.X FROM T2 WHERE Y = :Senha1 AND Z = CAST(W AS NUMERIC(19,4)) -- it's",
         "SELECT Campo1, T2.X FROM T2 WHERE Y = :Senha1 AND Z = CAST(W AS NUMERIC(?,?)) -- it's"},
        {"SELECT 1.5e3, .25, 4111111111111111", "SELECT ?, ?, ?"},
        {"SELECT 'never closed", "SELECT '?'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaskSqlLiterals(QString::fromUtf8(c.sql)), QString::fromUtf8(c.traced)) << c.sql;
}

TEST(DataBaseTemp, TraceOnlyForAnAuthenticatedAdministratorHoldingShiftAndCtrl)
{
    // The role decides, never the name: a user called ADMIN outside the administrators' group
    // does not trace, and without a policy nobody does.
    struct Case {
        const char *user;
        bool administrator;
        Qt::KeyboardModifiers keys;
        bool traced;
    };
    const Case cases[] = {
        {"MARIA", true, Qt::ShiftModifier | Qt::ControlModifier, true},
        {"MARIA", true, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, true},
        {"MARIA", true, Qt::ShiftModifier, false},
        {"MARIA", true, Qt::ControlModifier, false},
        {"MARIA", true, Qt::NoModifier, false},
        {"ADMIN", false, Qt::ShiftModifier | Qt::ControlModifier, false},
        {"", false, Qt::ShiftModifier | Qt::ControlModifier, false},
    };
    const QString saved = Funcoes::InfoSessao().NomeDoUsuario;
    for (const Case &c : cases) {
        Funcoes::InfoSessao().NomeDoUsuario = QString::fromUtf8(c.user);
        SetSqlTracePolicy([&c] { return c.administrator; });
        EXPECT_EQ(SqlTraceWanted(c.keys), c.traced) << c.user << " " << int(c.keys);
    }
    SetSqlTracePolicy({});
    Funcoes::InfoSessao().NomeDoUsuario = QStringLiteral("ADMIN");
    EXPECT_FALSE(SqlTraceWanted(Qt::ShiftModifier | Qt::ControlModifier)) << "no policy: nobody traces";
    Funcoes::InfoSessao().NomeDoUsuario = saved;
}

class DataBaseTempTrace : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // a data folder of this test's own: test processes run in parallel
        dataHome_.Set(dataFolder_.path());
        file_ = SqlTraceFileName();
        QFile::remove(file_);
        SetSqlTracePolicy([] { return true; });
    }
    void TearDown() override
    {
        TConnection::SetStatementTrace({});
        SetSqlTracePolicy({});
        QFile::remove(file_);
        dataHome_.Restore();
        DatabaseTest::TearDown();
    }
    QTemporaryDir dataFolder_;
    ScopedEnv dataHome_{"XDG_DATA_HOME"};
    QString file_;
};

TEST_P(DataBaseTempTrace, StatementsOfTheDefaultConnectionGoToAPrivateFileOfTheDay)
{
    const QString name = QFileInfo(file_).fileName();
    EXPECT_EQ(name, QStringLiteral("~zq") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".stc"));
    EXPECT_EQ(QFileInfo(file_).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    EXPECT_NE(QFileInfo(file_).absolutePath(), Funcoes::UserDesktop());

    // The trace as the keys would switch it on: every statement of the default connection.
    TConnection::SetStatementTrace([](const QString &sql) { TraceSql(sql); });
    conn().Execute(QStringLiteral("CREATE TABLE Usuários (Nome VARCHAR(20), Senha VARCHAR(20))"));
    conn().Execute(QStringLiteral("INSERT INTO Usuários (Nome, Senha) VALUES (:Nome, :Senha)"),
                   {QStringLiteral("MARIA"), QStringLiteral("parametro-secreto")});
    conn().Execute(QStringLiteral("UPDATE Usuários SET Senha = 'literal-secreto'"));
    conn().Select(QStringLiteral("SELECT Nome FROM Usuários"));
    auto other = db().connect();
    other->Select(QStringLiteral("SELECT 'outra conexão'"));

    EXPECT_EQ(QFile(file_).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), kOwnerOnly);
    const QStringList lines = readAll(file_).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8) << readAll(file_).toStdString();
    static const QRegularExpression time(QStringLiteral(R"(^\[\d\d:\d\d:\d\d\.\d{3}\]$)"));
    for (int i = 0; i < lines.size(); i += 2) EXPECT_TRUE(time.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("INSERT INTO Usuários (Nome, Senha) VALUES (:Nome, :Senha)"));
    EXPECT_EQ(lines[5], QStringLiteral("UPDATE Usuários SET Senha = '?'"));
    EXPECT_EQ(lines[7], QStringLiteral("SELECT Nome FROM Usuários"));
    const QString all = readAll(file_);
    EXPECT_FALSE(all.contains(QStringLiteral("secreto")));
    EXPECT_FALSE(all.contains(QStringLiteral("outra"))) << "only the default connection is traced";
}

TEST_P(DataBaseTempTrace, InstalledTraceWritesNothingWithoutTheKeys)
{
    InstallSqlTrace();
    conn().Select(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(QFile::exists(file_));
    InstallSqlTrace(false);
}

INSTANTIATE_ENGINES(DataBaseTempTrace);
