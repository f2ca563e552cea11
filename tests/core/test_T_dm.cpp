// The start-up data module: System.ini, the structure check on an empty database, this
// computer's row, the session row and its exit time.
#include "T_dm.h"

#include "DataBase.h"
#include "Funcoes.h"
#include "FuncoesArquivos.h"
#include "FuncoesConfig.h"
#include "SchemaSync.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

QString q(const char *text) { return QString::fromUtf8(text); }

TEST(T_dmRules, FreeDiskSpaceAndIsolation)
{
    struct DiskCase { qint64 available, total; bool low; };
    for (const DiskCase &c : std::vector<DiskCase>{{159, 1000, true}, {160, 1000, false}, {0, 1000, true},
                                                   {500, 0, false}, {-1, 1000, false}})
        EXPECT_EQ(T_dm::EspacoEmDiscoBaixo(c.available, c.total), c.low) << c.available << "/" << c.total;

    struct IsolationCase { const char *value; bool readUncommitted; };
    for (const IsolationCase &c : std::vector<IsolationCase>{{"RU", true}, {"ReadUncommitted", true}, {"ru", true},
                                                             {"read uncommitted", false}, {"", false}, {"rux", false}})
        EXPECT_EQ(T_dm::IsolamentoSemBloqueio(q(c.value)), c.readUncommitted) << c.value;
}

class T_dmStartup : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        boxes_ = &ScriptedMessageBoxes::install();
        DataBaseCompare::SetShippedSchemaFile(
            QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs")));
        InfoSessao().NomeDaRede = q("CAIXA1");
        InfoSessao().CodigoDoUsuario.clear();
        InfoSessao().Logado = false;
        InfoSessao().Sessao = 0;
        login_ = TResultadoLogin::Entrou;
        T_dm::DoLogin = [this] { return login_; };
        // Plenty of room, whatever the disk of the machine running the tests holds.
        T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
        ini_ = writeIni(db().connectionString());
    }
    void TearDown() override
    {
        if (IsSkipped()) return DatabaseTest::TearDown();
        T_dm::DoLogin = nullptr;
        T_dm::EspacoEmDisco = nullptr;
        DataBaseCompare::SetShippedSchemaFile({});
        SetApplicationTag(0);
        TConnection::SetDefault(&conn());
        DatabaseTest::TearDown();
    }
    QString writeIni(const QString &connectionString)
    {
        const QString path = dir_.filePath(q("System.ini"));
        QFile::remove(path);
        if (!connectionString.isEmpty())
            TIniFile(path).WriteString(q("ADOConnection"), q("ConnectionString"), connectionString);
        return path;
    }
    // A whole run: start-up, then the end of the program. Returns the session code.
    int run()
    {
        T_dm dm(ini_);
        EXPECT_TRUE(dm.DMCreate()) << boxes_->texts().join(u'|').toStdString();
        return InfoSessao().Sessao;
    }
    TSqlRows select(const QString &sql, const QVariantList &params = {})
    {
        TConnection::SetDefault(&conn());
        return conn().Select(sql, params);
    }

    QTemporaryDir dir_;
    QString ini_;
    TResultadoLogin login_ = TResultadoLogin::Entrou;
    ScriptedMessageBoxes *boxes_ = nullptr;
};

TEST_P(T_dmStartup, FreshStartBuildsTheSchemaAndRecordsTheSession)
{
    const int session = run();
    ASSERT_GT(session, 0);
    TConnection::SetDefault(&conn());
    EXPECT_TRUE(T_dm::EstruturaBasica());

    const TSqlRows computers = select(q("SELECT Código, Descrição FROM Computadores WHERE Computador = 'CAIXA1'"));
    ASSERT_EQ(computers.rows.size(), 1);
    EXPECT_EQ(computers.rows[0][1].toString(), q("CAIXA1"));
    const int computer = computers.rows[0][0].toInt();
    EXPECT_GT(computer, 0);

    const TSqlRows sessions = select(q("SELECT Código, Computador, Aplicativo, DataDaSaída FROM Conexões"));
    ASSERT_EQ(sessions.rows.size(), 1);
    EXPECT_EQ(sessions.rows[0][0].toInt(), session);
    EXPECT_EQ(sessions.rows[0][1].toInt(), computer);
    EXPECT_EQ(sessions.rows[0][2].toInt(), 1);
    EXPECT_FALSE(VarIsNull(sessions.rows[0][3])) << "the end of the program stamps the exit time";
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
}

TEST_P(T_dmStartup, SecondRunKeepsTheComputerAndStampsOnlyItsOwnSession)
{
    const int first = run();
    {
        T_dm dm(ini_);
        ASSERT_TRUE(dm.DMCreate());
        const int second = InfoSessao().Sessao;
        EXPECT_NE(second, first);
        const TSqlRows open = select(q("SELECT Código FROM Conexões WHERE DataDaSaída IS NULL"));
        ASSERT_EQ(open.rows.size(), 1);
        EXPECT_EQ(open.rows[0][0].toInt(), second);
    }
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM Computadores WHERE Computador = 'CAIXA1'")).rows[0][0].toInt(), 1);
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM Conexões WHERE DataDaSaída IS NULL")).rows[0][0].toInt(), 0);
}

TEST_P(T_dmStartup, TakenDescriptionsGetANumber)
{
    run();
    // Two other machines already use the descriptions this one would get.
    conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Computador, Ativo, Status) VALUES "
                     "(900, 'CAIXA2', 'OUTRA', 1, 0), (901, 'CAIXA2.2', 'MAIS', 1, 0)"));
    InfoSessao().NomeDaRede = q("CAIXA2");
    run();
    EXPECT_EQ(select(q("SELECT Descrição FROM Computadores WHERE Computador = 'CAIXA2'")).rows[0][0].toString(),
              q("CAIXA2.3"));
    TConnection::SetDefault(&conn());
    EXPECT_EQ(T_dm::DescricaoDoComputador(q("CAIXA1"), 3, 12), q("032_CAIXA1"));
}

TEST_P(T_dmStartup, FailedLoginAndMissingConnectionAbandonTheStart)
{
    // Cancelled, the run ends quietly; refused (three failures), it ends as a failure.
    for (const auto [login, status] : {std::pair{TResultadoLogin::Cancelou, 0}, std::pair{TResultadoLogin::Recusado, 1}}) {
        login_ = login;
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        EXPECT_EQ(dm.ExitStatus(), status);
    }
    EXPECT_TRUE(boxes_->shown().isEmpty());
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM Conexões")).rows[0][0].toInt(), 0);

    ini_ = writeIni({});
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        EXPECT_EQ(dm.ExitStatus(), 1);
        EXPECT_FALSE(dm.cnDefault->Connected());
    }
    ASSERT_EQ(boxes_->shown().size(), 1);
    EXPECT_TRUE(boxes_->shown()[0].text.startsWith(
        q("Perdão, não é possível encontrar a chave de conexão \"system.ini\"\\[ADOConnection]\\ConnectionString.")));
    EXPECT_TRUE(boxes_->shown()[0].text.endsWith(q("O aplicativo será finalizado.")));
}

TEST_P(T_dmStartup, LowDiskWarnsAndTheStartGoesOn)
{
    T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/dados"), 150, 1000}; };
    ASSERT_GT(run(), 0);
    ASSERT_EQ(boxes_->shown().size(), 1);
    EXPECT_EQ(boxes_->shown()[0].text,
              q("O espaço livre no disco '/dados' está perigosamente baixo.\nIsto pode causar problemas de lentidão no "
                "sistema.\n\nPor favor, libere mais espaço em disco."));
    EXPECT_TRUE(boxes_->shown()[0].flags & MB_ICONWARNING);
}

TEST_P(T_dmStartup, ConnectionFailureShowsTheFatalMessage)
{
    ini_ = writeIni(q("Provider=SQLite;Data Source=") + dir_.filePath(q("não/existe/banco.db")));
    T_dm dm(ini_);
    EXPECT_FALSE(dm.DMCreate());
    EXPECT_EQ(dm.ExitStatus(), 1);
    ASSERT_EQ(boxes_->shown().size(), 1);
    EXPECT_TRUE(boxes_->shown()[0].text.startsWith(
        q("Desculpe, a conexão com o banco de dados falhou devido ao seguinte erro: \n\n")));
}

INSTANTIATE_ENGINES(T_dmStartup);

} // namespace
