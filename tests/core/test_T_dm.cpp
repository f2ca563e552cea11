// The start-up data module: System.ini, the structure built on an empty database and
// completed on an incomplete one, this computer's row, the session row and its exit time.
#include "T_dm.h"

#include "DataBase.h"
#include "Funcoes.h"
#include "FuncoesArquivos.h"
#include "FuncoesConfig.h"
#include "SchemaFile.h"
#include "SchemaModel.h"
#include "SchemaSync.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "fmDLSyncSchema.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace Funcoes;

namespace {

// Literals are decoded as UTF-8 because table names, column names and messages carry accents, such
// as Código and Conexões.
QString q(const char *text) { return QString::fromUtf8(text); }

// The path is resolved from the folder of the running executable, two levels up, so the working
// directory does not matter. The schema source below is found from this source file instead.
QString shippedSchemaFile() { return QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs")); }

// The program's schema, from its source.
const SchemaModel::TSchema &programSchema()
{
    // The schema is loaded on the first call and shared by every later one. It is handed out as
    // const, so a test that needs a different schema edits a copy, as buildFrom does.
    static const SchemaModel::TSchema schema = SchemaModel::LoadSchemaFiles(
        SchemaModel::SchemaFilesIn(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(q("../../schema"))));
    return schema;
}

// What only the owner may do with a file or folder, and what others may: the mode's bits.
QFileDevice::Permissions modeOf(const QString &path)
{
    // Qt also reports the current user's own rights as separate flags. Without this mask they
    // would be part of the value, and the equality checks against owner-only modes would fail.
    const QFileDevice::Permissions mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo(path).permissions() & mask;
}

// The first start of a user without System.ini: it is written in the configuration folder,
// private to its owner, and every reader of System.ini finds it there.
TEST(T_dmSystemIni, FirstRunWritesAPrivateFileThatEveryReaderFinds)
{
    // The test needs a start that finds no System.ini, which it cannot produce while one exists at
    // this path.
    if (QFileInfo::exists(ArqSis(q("System.ini")))) GTEST_SKIP() << "a System.ini lies beside the test program";
    QTemporaryDir home, temp;
    ASSERT_TRUE(home.isValid() && temp.isValid());
    // Both variables are redirected before the first path is resolved, so everything the test
    // creates lands under the temporary home and not in the real user's folders.
    ScopedEnv configHome("XDG_CONFIG_HOME"), dataHome("XDG_DATA_HOME");
    configHome.Set(home.filePath(q("config")));
    dataHome.Set(home.filePath(q("data")));
    CloseConfigIniFile();

    const QString ini = T_dm::SystemIniFile();
    EXPECT_TRUE(ini.startsWith(home.filePath(q("config/")))) << ini.toStdString();
    EXPECT_EQ(SystemIniFileName(), ini);
    // The file is read back through a separate reader, and the database path is cut out of the
    // connection string. That path must follow the data folder while the file itself follows the
    // configuration folder.
    const QString connectionString = TIniFile(ini).ReadString(q("ADOConnection"), q("ConnectionString"), {});
    const QString database = StrParamValue(connectionString, q("Data Source"));
    EXPECT_TRUE(database.startsWith(home.filePath(q("data/")))) << connectionString.toStdString();
    // The file gets read and write for its owner and nothing else. The two folders need the
    // execute bit as well, since a folder cannot be entered without it.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(modeOf(ini), ownerOnly);
    EXPECT_EQ(modeOf(QFileInfo(ini).absolutePath()), ownerOnly | QFileDevice::ExeOwner);
    EXPECT_EQ(modeOf(QFileInfo(database).absolutePath()), ownerOnly | QFileDevice::ExeOwner);

    // Found again, not written again; the temporary folder and the synchronisation dialog read it.
    TIniFile(ini).WriteString(q("AppInfo"), q("TempDir"), temp.path());
    // The second call has to return the same path and keep the TempDir key just added. The next
    // check shows the key survived: SubTempPath gives that folder with a closing slash.
    EXPECT_EQ(T_dm::SystemIniFile(), ini);
    EXPECT_EQ(SubTempPath(), temp.path() + u'/');
    // The default connection is set aside so that the dialog has to open one of its own from
    // System.ini. With the old default in place the data source check would prove nothing.
    TConnection *previous = TConnection::Default();
    TConnection::SetDefault(nullptr);
    {
        ScriptedMessageBoxes::install();
        T_fmDLSyncSchema dialog;
        ASSERT_NE(TConnection::Default(), nullptr);
        EXPECT_EQ(TConnection::Default()->DataSource(), database);
        EXPECT_TRUE(TConnection::Default()->Connected());
    }
    // The connection is still the default after the dialog is gone, so the test takes charge of
    // it. The former default is put back before the delete, which keeps the default from pointing
    // at a destroyed object.
    TConnection *opened = TConnection::Default();
    TConnection::SetDefault(previous);
    delete opened;
    CloseConfigIniFile();
}

TEST(T_dmRules, FreeDiskSpaceAndIsolation)
{
    // The limit lies at 16 percent of the total: 159 of 1000 is low and 160 of 1000 is not. A
    // total of zero or a negative amount available is not reported as low, so neither leads to a
    // warning.
    struct DiskCase { qint64 available, total; bool low; };
    for (const DiskCase &c : std::vector<DiskCase>{{159, 1000, true}, {160, 1000, false}, {0, 1000, true},
                                                   {500, 0, false}, {-1, 1000, false}})
        EXPECT_EQ(T_dm::EspacoEmDiscoBaixo(c.available, c.total), c.low) << c.available << "/" << c.total;

    // The value must match as a whole, and "ru" shows that case does not matter. An inner space,
    // an extra letter or an empty value leaves the isolation as it was.
    struct IsolationCase { const char *value; bool readUncommitted; };
    for (const IsolationCase &c : std::vector<IsolationCase>{{"RU", true}, {"ReadUncommitted", true}, {"ru", true},
                                                             {"read uncommitted", false}, {"", false}, {"rux", false}})
        EXPECT_EQ(T_dm::IsolamentoSemBloqueio(q(c.value)), c.readUncommitted) << c.value;
}

// These two texts are how the tests tell a build on an empty database from the completion of an
// existing one. They must equal what start-up passes to ShowStatus, letter for letter.
const QString kCriando = QStringLiteral("Criando a estrutura do banco de dados...");
const QString kAtualizando = QStringLiteral("Atualizando a estrutura do banco de dados...");

// Each test runs once per database engine, on the database that DatabaseTest provides. The fixture
// replaces the login, the disk reading and the status display with hooks, so a start-up runs with
// no user and no dependence on the machine.
class T_dmStartup : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When the base class skips, nothing below may run. TearDown makes the same test, so it
        // undoes only what was really set up.
        if (IsSkipped()) return;
        boxes_ = &ScriptedMessageBoxes::install();
        DataBaseCompare::SetShippedSchemaFile(shippedSchemaFile());
        // The session data is global to the process. It is reset here so that a code left by an
        // earlier test cannot pass for the result of this one.
        InfoSessao().NomeDaRede = q("CAIXA1");
        InfoSessao().CodigoDoUsuario.clear();
        InfoSessao().Logado = false;
        InfoSessao().Sessao = 0;
        login_ = true;
        status_.clear();
        // The hook reads login_ when it is called, not now, so a test can refuse the login by
        // changing the member after SetUp.
        T_dm::DoLogin = [this] { return login_; };
        // Plenty of room, whatever the disk of the machine running the tests holds.
        T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
        T_dm::ShowStatus = [this](const QString &text) { status_ << text; };
        ini_ = writeIni(db().connectionString());
    }
    void TearDown() override
    {
        if (IsSkipped()) return DatabaseTest::TearDown();
        // The hooks are static while the lambdas hold this fixture's address or a test's locals.
        // They are cleared before the fixture is destroyed, or the next start-up in the process
        // would call into a dead object.
        T_dm::DoLogin = nullptr;
        T_dm::EspacoEmDisco = nullptr;
        T_dm::ShowStatus = nullptr;
        DataBaseCompare::SetShippedSchemaFile({});
        SetApplicationTag(0);
        // Start-ups in the test may have moved the default connection, so the fixture's own is
        // made the default again before the base class cleans up.
        TConnection::SetDefault(&conn());
        DatabaseTest::TearDown();
    }
    QString writeIni(const QString &connectionString)
    {
        const QString path = dir_.filePath(q("System.ini"));
        // The old file is removed first, so an empty connection string leaves a path with no file
        // behind it. That is how a test gets a start without a connection.
        QFile::remove(path);
        if (!connectionString.isEmpty())
            TIniFile(path).WriteString(q("ADOConnection"), q("ConnectionString"), connectionString);
        return path;
    }
    // A whole run: start-up, then the end of the program. Returns the session code.
    int run()
    {
        // The return value is read while dm is still alive. The module is then destroyed on the
        // way out, and that is the end of the program for these tests: the exit time is in the row
        // once run() has returned.
        T_dm dm(ini_);
        // A fatal ASSERT is not possible in a function that returns a value, so a failure is only
        // recorded here. Callers that depend on the session check the returned code themselves.
        EXPECT_TRUE(dm.DMCreate()) << boxes_->texts().join(u'|').toStdString();
        return InfoSessao().Sessao;
    }
    TSqlRows select(const QString &sql, const QVariantList &params = {})
    {
        // A start-up works on a connection of its own, so the helpers that look at the database
        // name the fixture's connection again before each use.
        TConnection::SetDefault(&conn());
        return conn().Select(sql, params);
    }

    // Builds the database from the program's schema as `change` leaves it, as an older
    // program or a first start cut short left it.
    void buildFrom(const std::function<void(SchemaModel::TSchema &)> &change)
    {
        // The shared schema is copied before it is changed, otherwise one test's missing tables
        // would carry over into the others.
        SchemaModel::TSchema schema = programSchema();
        change(schema);
        TConnection::SetDefault(&conn());
        // The statements, written for the engine under test, run in one transaction, so the later
        // start-up sees the whole intended structure once it is committed.
        conn().BeginTransaction();
        for (const QString &sql : SchemaModel::CreateSchemaSql(schema, GetParam())) conn().Execute(sql);
        conn().Commit();
    }
    // The value() calls supply defaults, so a query without rows counts as 0 instead of reading
    // past the end.
    int count(const QString &sql) { return select(sql).rows.value(0).value(0).toInt(); }
    // A start on the incomplete database: at the login the structure is whole.
    void expectCompletedBeforeTheLogin()
    {
        // This is the precondition. If the structure already passed as complete, the start would
        // have nothing to add and the checks below would pass for the wrong reason.
        EXPECT_FALSE(T_dm::EstruturaBasica());
        // It starts false, so a start that never reaches the login fails the test too.
        bool completeAtLogin = false;
        // This replaces the hook from SetUp and captures a local by reference, which holds because
        // run() below finishes before this function returns. The state is stored and not asserted
        // here, because what counts is the moment of the login.
        T_dm::DoLogin = [&] {
            completeAtLogin = DataBase::TableExists(q("Regras_Direitos")) && DataBase::FieldExists(q("Grupos"), q("Favorito"))
                              && DataBase::ResultQuery(q("SELECT COUNT(*) FROM Computadores WHERE Computador = 'CAIXA1'")).toInt() == 1;
            return true;
        };
        ASSERT_GT(run(), 0);
        EXPECT_TRUE(completeAtLogin);
        // The incomplete database must go through the update path, and never through the build
        // meant for an empty one.
        EXPECT_TRUE(status_.contains(kAtualizando)) << status_.join(u'|').toStdString();
        EXPECT_FALSE(status_.contains(kCriando));
        EXPECT_TRUE(missing().isEmpty()) << missing().join(u'|').toStdString();
        // Scripts are recorded with their outcome, so no row may be marked as failed.
        EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Sucesso = 0")), 0);
        EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
    }
    QStringList missing()
    {
        // The comparison takes no connection argument, so the default must be the fixture's when
        // it runs.
        TConnection::SetDefault(&conn());
        return DataBaseCompare::MissingStructure(shippedSchemaFile());
    }

    QTemporaryDir dir_;
    QString ini_;
    bool login_ = true;
    // It is set in SetUp and stays null when the test is skipped.
    ScriptedMessageBoxes *boxes_ = nullptr;
    QStringList status_;
};


TEST_P(T_dmStartup, FreshStartBuildsTheSchemaAndRecordsTheSession)
{
    const int session = run();
    ASSERT_GT(session, 0);
    TConnection::SetDefault(&conn());
    EXPECT_TRUE(T_dm::EstruturaBasica());

    const TSqlRows computers = select(q("SELECT Código, Descrição FROM Computadores WHERE Computador = 'CAIXA1'"));
    ASSERT_EQ(computers.rows.size(), 1);
    // Nobody else uses the name yet, so the description is the network name without a number.
    EXPECT_EQ(computers.rows[0][1].toString(), q("CAIXA1"));
    const int computer = computers.rows[0][0].toInt();
    EXPECT_GT(computer, 0);

    const TSqlRows sessions = select(q("SELECT Código, Computador, Aplicativo, DataDaSaída FROM Conexões"));
    ASSERT_EQ(sessions.rows.size(), 1);
    // The returned code, the session row and the computer row have to agree, which ties the
    // session to the machine that opened it.
    EXPECT_EQ(sessions.rows[0][0].toInt(), session);
    EXPECT_EQ(sessions.rows[0][1].toInt(), computer);
    EXPECT_EQ(sessions.rows[0][2].toInt(), 1);
    EXPECT_FALSE(VarIsNull(sessions.rows[0][3])) << "the end of the program stamps the exit time";
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
    EXPECT_TRUE(status_.contains(kCriando)) << status_.join(u'|').toStdString();
    EXPECT_TRUE(missing().isEmpty()) << missing().join(u'|').toStdString();
}

TEST_P(T_dmStartup, SecondRunKeepsTheComputerAndStampsOnlyItsOwnSession)
{
    // This run is over when the next one starts, so its row already has an exit time and cannot be
    // among the open ones below.
    const int first = run();
    {
        // The block keeps the second program running while the open sessions are counted: exactly
        // one, its own. Leaving the block ends it, and the count drops to zero.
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
    // An up-to-date database is left alone.
    EXPECT_EQ(status_.count(kCriando), 1);
    // status_ is cleared only in SetUp, so it holds the texts of both runs: one build from the
    // first and nothing from the second.
    EXPECT_EQ(status_.count(kAtualizando), 0) << status_.join(u'|').toStdString();
}

// An older program's database, or one a first start cut short, is completed before this
// computer is registered and before the login, by anyone.
TEST_P(T_dmStartup, MissingBaseTableAndColumnAreAddedBeforeTheLogin)
{
    buildFrom([](SchemaModel::TSchema &s) {
        s.tables.removeIf([](const SchemaModel::TSchemaTable &t) { return t.name == q("Regras_Direitos"); });
        s.table(q("Grupos"))->columns.removeIf([](const SchemaModel::TSchemaColumn &c) { return c.name == q("Favorito"); });
    });
    // Both gaps must be visible beforehand, a table under its name and a column as table and
    // column joined by a dot. This also proves that the comparison can report them, so an empty
    // list afterwards means something.
    const QStringList before = missing();
    EXPECT_TRUE(before.contains(q("Regras_Direitos")) && before.contains(q("Grupos.Favorito"))) << before.join(u'|').toStdString();
    expectCompletedBeforeTheLogin();
}

TEST_P(T_dmStartup, FirstStartCutShortIsCompletedBeforeTheLogin)
{
    buildFrom([](SchemaModel::TSchema &s) {
        // The division is whole, so 100 tables would leave the first 33. Views are dropped because
        // they may read tables that are gone.
        s.tables = s.tables.mid(0, s.tables.size() / 3);
        s.views.clear();
        // A key to a removed table could not be created, so it is taken out. A table that refers
        // to itself keeps that key, because the lookup still finds it.
        for (SchemaModel::TSchemaTable &t : s.tables)
            t.foreignKeys.removeIf([&](const SchemaModel::TSchemaForeignKey &fk) { return !s.table(fk.referencedTable); });
    });
    expectCompletedBeforeTheLogin();
}

// A build that fails is undone whole: the next start finds an empty database, not half of one,
// and this one ends with the message.
TEST_P(T_dmStartup, FailedBuildLeavesNothingAndEndsTheStart)
{
    // The package holds the complete schema plus one script that inserts into a table that does
    // not exist. The tables alone would build without trouble, so the script is what makes the
    // start fail.
    const QString broken = dir_.filePath(q("GestaoBar.zqs"));
    SchemaFile::WriteSchemaFile(
        broken, SchemaFile::ContentsFromSchema(programSchema(), q("GestaoBar"), TDateTime::encode(2024, 3, 1),
                                               {SchemaFile::TSchemaScript{q("Quebrado"), q("*"), TDateTime::encode(2024, 3, 1), {},
                                                                          q("INSERT INTO Inexistente (X) VALUES (1)")}}));
    DataBaseCompare::SetShippedSchemaFile(broken);
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        // An error ends with status 1, while a refused login ends with 0.
        EXPECT_EQ(dm.ExitStatus(), 1);
    }
    ASSERT_EQ(boxes_->shown().size(), 1);
    EXPECT_TRUE(boxes_->shown()[0].text.startsWith(q("Desculpe, a estrutura do banco de dados é incompatível.")))
        << boxes_->shown()[0].text.toStdString();
    // The table list comes from the database itself. One table left over would make the next start
    // treat the database as incomplete instead of empty.
    EXPECT_TRUE(SchemaModel::LiveTableNames(conn()).isEmpty());
}

// Two programs starting at once on a new database: one builds the structure, the other waits
// for it and finds nothing left to do.
TEST_P(T_dmStartup, TwoProgramsStartingAtOnceBuildTheStructureOnce)
{
    StationBarrier barrier;
    // Separate processes are needed because the session data, the default connection and the hooks
    // are global to a process, so two programs cannot run side by side in one.
    std::vector<std::unique_ptr<StationProcess>> programs;
    // The roles become the computer names CAIXA1 and CAIXA2, and the two variables are what the
    // station reads with Station::Var.
    for (int role : {1, 2})
        programs.push_back(std::make_unique<StationProcess>(
            q("T_dmStation.StartsUp"), db().connectionString(), role,
            QMap<QString, QString>{{q("BANCO"), db().connectionString()}, {q("ESQUEMA"), shippedSchemaFile()}}, &barrier));
    // Both are started before the barrier is released for two, so they set out together. Run one
    // after the other, the second would find a finished structure and nothing would be tested.
    for (auto &p : programs) p->Start();
    ASSERT_TRUE(barrier.Release(2));
    // A plain EXPECT lets the loop go on to the second program when the first one fails, and shows
    // the output of both.
    for (auto &p : programs) EXPECT_TRUE(p->Finish()) << p->Output().toStdString();

    EXPECT_TRUE(missing().isEmpty());
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Sucesso = 0")), 0);
    EXPECT_GT(count(q("SELECT COUNT(*) FROM Estruturas_Scripts")), 0);
    // The difference is zero only when each script has a single row: 5 rows with 4 distinct names
    // would give 1.
    EXPECT_EQ(count(q("SELECT COUNT(*) - COUNT(DISTINCT Script) FROM Estruturas_Scripts")), 0) << "a script ran twice";
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Conexões")), 2);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Computadores WHERE Computador IN ('CAIXA1', 'CAIXA2')")), 2);
}

// One of the programs above: a whole start-up on the shared database.
TEST(T_dmStation, StartsUp)
{
    // In an ordinary run of the test program this test skips. It does its work only when
    // StationProcess launches it.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    QTemporaryDir dir;
    ScopedEnv configHome("XDG_CONFIG_HOME");
    // Each station gets its own configuration folder, so the two share the database and nothing
    // else of the user's settings.
    configHome.Set(dir.filePath(q("config")));
    CloseConfigIniFile();
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::install();
    const QString ini = dir.filePath(q("System.ini"));
    TIniFile(ini).WriteString(q("ADOConnection"), q("ConnectionString"), Station::Var(q("BANCO")));
    DataBaseCompare::SetShippedSchemaFile(Station::Var(q("ESQUEMA")));
    InfoSessao().NomeDaRede = q("CAIXA%1").arg(Station::Role());
    T_dm::DoLogin = [] { return true; };
    T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
    // All preparation comes before the wait, so that what overlaps between the two processes is
    // the start-up itself.
    ASSERT_TRUE(Station::WaitForStart());
    {
        T_dm dm(ini);
        EXPECT_TRUE(dm.DMCreate()) << boxes.texts().join(u'|').toStdString();
    }
    T_dm::DoLogin = nullptr;
    T_dm::EspacoEmDisco = nullptr;
    DataBaseCompare::SetShippedSchemaFile({});
}

TEST_P(T_dmStartup, TakenDescriptionsGetANumber)
{
    // The first run builds the structure. Without it the insert below would have no table to write
    // to.
    run();
    // Two other machines already use the descriptions this one would get.
    conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Computador, Ativo, Status) VALUES "
                     "(900, 'CAIXA2', 'OUTRA', 1, 0), (901, 'CAIXA2.2', 'MAIS', 1, 0)"));
    // The network name is new, so the second run registers another computer. CAIXA2 and CAIXA2.2
    // are taken as descriptions by other machines, and the next free number is 3.
    InfoSessao().NomeDaRede = q("CAIXA2");
    run();
    EXPECT_EQ(select(q("SELECT Descrição FROM Computadores WHERE Computador = 'CAIXA2'")).rows[0][0].toString(),
              q("CAIXA2.3"));
    TConnection::SetDefault(&conn());
    EXPECT_EQ(T_dm::DescricaoDoComputador(q("CAIXA1"), 3, 12), q("032_CAIXA1"));
}

TEST_P(T_dmStartup, FailedLoginAndMissingConnectionAbandonTheStart)
{
    login_ = false;
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        // Giving up at the login is a normal end: status 0 and no message.
        EXPECT_EQ(dm.ExitStatus(), 0);
    }
    EXPECT_TRUE(boxes_->shown().isEmpty());
    // The query can run because the structure was built before the login was asked for. The
    // refused login leaves no session row.
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM Conexões")).rows[0][0].toInt(), 0);

    ini_ = writeIni({});
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        EXPECT_EQ(dm.ExitStatus(), 1);
        // Without a connection string no connection is attempted at all.
        EXPECT_FALSE(dm.cnDefault->Connected());
    }
    ASSERT_EQ(boxes_->shown().size(), 1);
    EXPECT_TRUE(boxes_->shown()[0].text.startsWith(
        q("Perdão, não é possível encontrar a chave de conexão \"system.ini\"\\[ADOConnection]\\ConnectionString.")));
    EXPECT_TRUE(boxes_->shown()[0].text.endsWith(q("O aplicativo será finalizado.")));
}

TEST_P(T_dmStartup, LowDiskWarnsAndTheStartGoesOn)
{
    // 150 of 1000 is 15 percent, just under the limit, and the path must reappear in the message.
    // Unlike the other messages here, this one does not stop the start.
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
    // SQLite creates a missing file but not missing folders, so opening this path fails whichever
    // engine the test runs for.
    ini_ = writeIni(q("Provider=SQLite;Data Source=") + dir_.filePath(q("não/existe/banco.db")));
    T_dm dm(ini_);
    EXPECT_FALSE(dm.DMCreate());
    EXPECT_EQ(dm.ExitStatus(), 1);
    ASSERT_EQ(boxes_->shown().size(), 1);
    // Only the opening is compared, because the driver's own error text follows it.
    EXPECT_TRUE(boxes_->shown()[0].text.startsWith(
        q("Desculpe, a conexão com o banco de dados falhou devido ao seguinte erro: \n\n")));
}

// Parameterised tests run only when they are instantiated, so this line gives every TEST_P above
// its engines.
INSTANTIATE_ENGINES(T_dmStartup);

} // namespace
