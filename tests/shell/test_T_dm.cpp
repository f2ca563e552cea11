// The start-up data module: System.ini, the structure built on an empty database and
// completed on an incomplete one, this computer's row, the session row and its exit time;
// what a start refused for a file, a folder or a right tells the operator; the permissions
// of the files it creates.
#include "Texto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "shell/T_dm.h"

#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/schema/SchemaFile.h"
#include "core/schema/SchemaModel.h"
#include "core/schema/SchemaSync.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "shell/fmDLSyncSchema.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <atomic>

#include <functional>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Funcoes;

namespace {

// Permissions as the octal mode of the owner, group and others (0600, 0700...).
int modo(const QString &path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    int mode = 0;
    const std::pair<QFileDevice::Permission, int> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    for (const auto &[flag, value] : bits)
        if (p & flag) mode |= value;
    return mode;
}

// Runs f as an ordinary user would and returns its text. Root reads and writes whatever the
// permissions say, so under root f runs in a child process that became "nobody" first.
// skipped: the child could not drop its rights.
QString comoUsuarioComum(const std::function<QString()> &f, bool *skipped)
{
    *skipped = false;
    if (geteuid() != 0) return f();
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const QByteArray out = f().toUtf8();
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0) _exit(4);
            done += n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        *skipped = true;
        return {};
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process ended with " << status;
    return QString::fromUtf8(out);
}

QString shippedSchemaFile() { return QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs")); }

// The program's schema, from its source.
const SchemaModel::TSchema &programSchema()
{
    static const SchemaModel::TSchema schema = SchemaModel::LoadSchemaFiles(
        SchemaModel::SchemaFilesIn(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(q("../../schema"))));
    return schema;
}

// What only the owner may do with a file or folder, and what others may: the mode's bits.
QFileDevice::Permissions modeOf(const QString &path)
{
    const QFileDevice::Permissions mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo(path).permissions() & mask;
}

// The first start of a user without System.ini: it is written in the configuration folder,
// private to its owner, and every reader of System.ini finds it there.
TEST(T_dmSystemIni, FirstRunWritesAPrivateFileThatEveryReaderFinds)
{
    if (QFileInfo::exists(ArqSis(q("System.ini")))) GTEST_SKIP() << "a System.ini lies beside the test program";
    QTemporaryDir home, temp;
    ASSERT_TRUE(home.isValid() && temp.isValid());
    ScopedEnv configHome("XDG_CONFIG_HOME"), dataHome("XDG_DATA_HOME");
    configHome.Set(home.filePath(q("config")));
    dataHome.Set(home.filePath(q("data")));
    CloseConfigIniFile();

    const QString ini = T_dm::SystemIniFile();
    EXPECT_TRUE(ini.startsWith(home.filePath(q("config/")))) << ini.toStdString();
    EXPECT_EQ(SystemIniFileName(), ini);
    const QString connectionString = TIniFile(ini).ReadString(q("ADOConnection"), q("ConnectionString"), {});
    const QString database = StrParamValue(connectionString, q("Data Source"));
    EXPECT_TRUE(database.startsWith(home.filePath(q("data/")))) << connectionString.toStdString();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(modeOf(ini), ownerOnly);
    EXPECT_EQ(modeOf(QFileInfo(ini).absolutePath()), ownerOnly | QFileDevice::ExeOwner);
    EXPECT_EQ(modeOf(QFileInfo(database).absolutePath()), ownerOnly | QFileDevice::ExeOwner);

    // Found again, not written again; the temporary folder and the synchronisation dialog read it.
    TIniFile(ini).WriteString(q("AppInfo"), q("TempDir"), temp.path());
    EXPECT_EQ(T_dm::SystemIniFile(), ini);
    EXPECT_EQ(SubTempPath(), temp.path() + u'/');
    TConnection *previous = TConnection::Default();
    TConnection::SetDefault(nullptr);
    {
        ScriptedMessageBoxes::install();
        T_fmDLSyncSchema dialog;
        ASSERT_NE(TConnection::Default(), nullptr);
        EXPECT_EQ(TConnection::Default()->DataSource(), database);
        EXPECT_TRUE(TConnection::Default()->Connected());
    }
    TConnection *opened = TConnection::Default();
    TConnection::SetDefault(previous);
    delete opened;
    CloseConfigIniFile();
}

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

const QString kCriando = QStringLiteral("Criando a estrutura do banco de dados...");
const QString kAtualizando = QStringLiteral("Atualizando a estrutura do banco de dados...");

class T_dmStartup : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        boxes_ = &ScriptedMessageBoxes::install();
        DataBaseCompare::SetShippedSchemaFile(shippedSchemaFile());
        InfoSessao().NomeDaRede = q("CAIXA1");
        InfoSessao().CodigoDoUsuario.clear();
        InfoSessao().Logado = false;
        InfoSessao().Sessao = 0;
        login_ = TResultadoLogin::Entrou;
        status_.clear();
        T_dm::DoLogin = [this] { return login_; };
        // Plenty of room, whatever the disk of the machine running the tests holds.
        T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
        T_dm::ShowStatus = [this](const QString &text) { status_ << text; };
        ini_ = writeIni(db().connectionString());
        prepared_ = true;
    }
    void TearDown() override
    {
        // The hooks point into this fixture: they are cleared after every test, one that
        // skipped itself included, or a later test would call into a freed fixture.
        T_dm::DoLogin = nullptr;
        T_dm::EspacoEmDisco = nullptr;
        T_dm::UnidadeExclusiva = nullptr;
        T_dm::Publicacao = nullptr;
        T_dm::ReplicacaoAtiva = nullptr;
        T_dm::VerificaBackups = nullptr;
        T_dm::ShowStatus = nullptr;
        DataBaseCompare::SetShippedSchemaFile({});
        SetApplicationTag(0);
        if (prepared_) TConnection::SetDefault(&conn());
        DatabaseTest::TearDown();
    }
    QString writeIni(const QString &connectionString)
    {
        const QString path = dir_.filePath(q("System.ini"));
        QFile::remove(path);
        // empty: a readable file without the connection key
        if (connectionString.isEmpty())
            TIniFile(path).WriteString(q("ADOConnection"), q("Isolation"), q("ru"));
        else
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

    // Builds the database from the program's schema as `change` leaves it, as an older
    // program or a first start cut short left it.
    void buildFrom(const std::function<void(SchemaModel::TSchema &)> &change)
    {
        SchemaModel::TSchema schema = programSchema();
        change(schema);
        TConnection::SetDefault(&conn());
        conn().BeginTransaction();
        for (const QString &sql : SchemaModel::CreateSchemaSql(schema, GetParam())) conn().Execute(sql);
        conn().Commit();
    }
    int count(const QString &sql) { return select(sql).rows.value(0).value(0).toInt(); }
    // A start on the incomplete database: at the login the structure is whole.
    void expectCompletedBeforeTheLogin()
    {
        EXPECT_FALSE(T_dm::EstruturaBasica());
        bool completeAtLogin = false;
        T_dm::DoLogin = [&] {
            completeAtLogin = DataBase::TableExists(q("Regras_Direitos")) && DataBase::FieldExists(q("Grupos"), q("Favorito"))
                              && DataBase::ResultQuery(q("SELECT COUNT(*) FROM Computadores WHERE Computador = 'CAIXA1'")).toInt() == 1;
            return TResultadoLogin::Entrou;
        };
        ASSERT_GT(run(), 0);
        EXPECT_TRUE(completeAtLogin);
        EXPECT_TRUE(status_.contains(kAtualizando)) << status_.join(u'|').toStdString();
        EXPECT_FALSE(status_.contains(kCriando));
        EXPECT_TRUE(missing().isEmpty()) << missing().join(u'|').toStdString();
        EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Sucesso = 0")), 0);
        EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
    }
    QStringList missing()
    {
        TConnection::SetDefault(&conn());
        return DataBaseCompare::MissingStructure(shippedSchemaFile());
    }

    QTemporaryDir dir_;
    QString ini_;
    bool prepared_ = false;   // SetUp ran to its end
    TResultadoLogin login_ = TResultadoLogin::Entrou;
    ScriptedMessageBoxes *boxes_ = nullptr;
    QStringList status_;
};

TEST_P(T_dmStartup, FreshStartBuildsTheSchemaAndRecordsTheSession)
{
    // Business days count the holidays of the database the module opened.
    TDateTime afterHoliday;
    T_dm::DoLogin = [&] {
        DataBase::SQLExec(q("INSERT INTO Feriados (Código, Descrição, Funcional, Bancário) VALUES (:D, 'Tiradentes', 1, 1)"),
                          QVariantList{QVariant::fromValue(TDateTime::encode(2025, 4, 21))});
        afterHoliday = Funcoes::DiaUtil(TDateTime::encode(2025, 4, 19));   // a Saturday
        return TResultadoLogin::Entrou;
    };
    const int session = run();
    EXPECT_EQ(afterHoliday, TDateTime::encode(2025, 4, 22));
    ASSERT_GT(session, 0);
    TConnection::SetDefault(&conn());
    EXPECT_TRUE(T_dm::EstruturaBasica());

    const TSqlRows computers = select(q("SELECT Código, Descrição FROM Computadores WHERE Computador = 'CAIXA1'"));
    ASSERT_EQ(computers.rows.size(), 1);
    EXPECT_EQ(computers.rows[0][1].toString(), q("CAIXA1"));
    const int computer = computers.rows[0][0].toInt();
    EXPECT_GT(computer, 0);
    // The head office and cash exist from the first start: a profile names the one, a till's
    // opening counts in the other.
    EXPECT_EQ(select(q("SELECT Nome FROM Unidades WHERE Código = 1")).rows.value(0).value(0).toString(), q("MATRIZ"));
    EXPECT_EQ(select(q("SELECT Descrição || '|' || CAST(Espécie AS VARCHAR(3)) || '|' || CAST(Troco AS VARCHAR(3)) "
                       "FROM FormasDePagamento WHERE Código = 1")).rows.value(0).value(0).toString(),
              q("DINHEIRO|1|1"));

    const TSqlRows sessions = select(q("SELECT Código, Computador, Aplicativo, DataDaSaída FROM Conexões"));
    ASSERT_EQ(sessions.rows.size(), 1);
    EXPECT_EQ(sessions.rows[0][0].toInt(), session);
    EXPECT_EQ(sessions.rows[0][1].toInt(), computer);
    EXPECT_EQ(sessions.rows[0][2].toInt(), 1);
    EXPECT_FALSE(VarIsNull(sessions.rows[0][3])) << "the end of the program stamps the exit time";
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
    EXPECT_TRUE(status_.contains(kCriando)) << status_.join(u'|').toStdString();
    EXPECT_TRUE(missing().isEmpty()) << missing().join(u'|').toStdString();
}

// Every station starting at once after a power cut: one that finds the session table held by
// another longer than the lock wait tries again, and starts.
TEST_P(T_dmStartup, TheSessionIsRegisteredEvenWhenAnotherStationHoldsItsTableForAWhile)
{
    run();
    const int lockWait = TConnection::DefaultLockWait();
    TConnection::SetDefaultLockWait(400);
    std::atomic<bool> held{false}, waiting{false};
    const auto show = T_dm::ShowStatus;
    T_dm::ShowStatus = [&](const QString &text) {
        if (text == q("Aguardando as outras estações...")) waiting = true;
        show(text);
    };
    std::thread station;
    T_dm::DoLogin = [&] {
        station = std::thread([&] {
            auto other = db().connect();
            other->BeginTransaction();
            // PostgreSQL: the table itself; SQLite: the database's write lock
            other->Execute(isPostgres() ? q("LOCK TABLE Conexões IN EXCLUSIVE MODE") : q("DELETE FROM Feriados"));
            held = true;
            // Held past the program's first lock wait, however slowly a loaded machine brings
            // it there, then released while it tries again.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!waiting && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            other->Commit();
        });
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return TResultadoLogin::Entrou;
    };
    const int session = run();
    station.join();
    TConnection::SetDefaultLockWait(lockWait);
    EXPECT_GT(session, 0);
    EXPECT_TRUE(status_.contains(q("Aguardando as outras estações..."))) << status_.join(u'|').toStdString();
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Conexões")), 2);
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
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM Unidades")).rows[0][0].toInt(), 1) << "the head office is made once";
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM FormasDePagamento")).rows[0][0].toInt(), 1) << "cash is made once";
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM Conexões WHERE DataDaSaída IS NULL")).rows[0][0].toInt(), 0);
    // An up-to-date database is left alone.
    EXPECT_EQ(status_.count(kCriando), 1);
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
    const QStringList before = missing();
    EXPECT_TRUE(before.contains(q("Regras_Direitos")) && before.contains(q("Grupos.Favorito"))) << before.join(u'|').toStdString();
    expectCompletedBeforeTheLogin();
}

// Rows that break a unique index the older database lacked: the completion is undone, the
// start goes on (the base is there), and the operator is told what is still missing.
TEST_P(T_dmStartup, CompletionThatFailsWarnsAndTheStartGoesOn)
{
    buildFrom([](SchemaModel::TSchema &s) {
        s.table(q("Históricos"))->indexes.removeIf([](const SchemaModel::TSchemaIndex &i) { return i.name == q("UQ_Históricos_Sigla"); });
        s.table(q("Grupos"))->columns.removeIf([](const SchemaModel::TSchemaColumn &c) { return c.name == q("Favorito"); });
    });
    for (const char *code : {"1", "2"})
        conn().Execute(q("INSERT INTO Históricos (Código, Status, Descrição, Nível, Analítico, Sigla) VALUES (:C, 0, 'CAIXA', :C, 1, 'CX')"),
                       {q(code)});
    ASSERT_GT(run(), 0) << "the start goes on";
    ASSERT_EQ(boxes_->shown().size(), 1) << boxes_->texts().join(u'|').toStdString();
    const QString text = boxes_->texts().first();
    EXPECT_TRUE(text.startsWith(q("A estrutura do banco de dados não pôde ser atualizada; continuam faltando: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("Grupos.Favorito")) && text.contains(q("Históricos UQ_Históricos_Sigla"))) << text.toStdString();
    EXPECT_FALSE(text.contains(q("CREATE"))) << "statements are for the log, not the operator";
    EXPECT_TRUE(missing().contains(q("Grupos.Favorito"))) << "all or nothing";
}

// Two open tabs of one table from before the index that allows one: the start goes on with
// the rest of the structure, the operator is told which branch and number repeat (an
// administrator's synchronisation would not help), and no tab changes. Once one is closed,
// the next start makes the index without a word.
TEST_P(T_dmStartup, RepeatedOpenTabsAreNamedAndTheStartGoesOn)
{
    buildFrom([](SchemaModel::TSchema &s) {
        s.table(q("Lançamentos"))->indexes.removeIf([](const SchemaModel::TSchemaIndex &i) { return i.name == q("IX_Lançamentos_Abertos"); });
        s.table(q("Grupos"))->columns.removeIf([](const SchemaModel::TSchemaColumn &c) { return c.name == q("Favorito"); });
    });
    conn().Execute(q("INSERT INTO Unidades (Código, Nome) VALUES (7, 'FILIAL')"));
    for (int i = 0; i < 2; ++i) conn().Execute(q("INSERT INTO Lançamentos (Unidade, Atendimento) VALUES (7, 12)"));
    ASSERT_EQ(missing(), (QStringList{q("Grupos.Favorito"), q("Lançamentos IX_Lançamentos_Abertos")}));

    ASSERT_GT(run(), 0) << "the start goes on";
    ASSERT_EQ(boxes_->shown().size(), 1) << boxes_->texts().join(u'|').toStdString();
    const QString text = boxes_->shown()[0].text;
    EXPECT_TRUE(text.contains(q("continuam faltando: Lançamentos IX_Lançamentos_Abertos."))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("Unidade 7 e Atendimento 12 (2 registros)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(q("administrador"))) << text.toStdString();
    EXPECT_EQ(missing(), QStringList{q("Lançamentos IX_Lançamentos_Abertos")}) << "the rest went in";
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Lançamentos WHERE Unidade = 7 AND Atendimento = 12 AND DataDeEmissão IS NULL")), 2);

    conn().Execute(q("UPDATE Lançamentos SET DataDeEmissão = DataDaInclusão WHERE Código = (SELECT MAX(Código) FROM Lançamentos)"));
    boxes_->clear();
    ASSERT_GT(run(), 0);
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
    EXPECT_TRUE(missing().isEmpty()) << missing().join(u'|').toStdString();
    EXPECT_THROW(conn().Execute(q("INSERT INTO Lançamentos (Unidade, Atendimento) VALUES (7, 12)")), EDatabaseError);
}

TEST_P(T_dmStartup, FirstStartCutShortIsCompletedBeforeTheLogin)
{
    buildFrom([](SchemaModel::TSchema &s) {
        s.tables = s.tables.mid(0, s.tables.size() / 3);
        s.views.clear();
        for (SchemaModel::TSchemaTable &t : s.tables)
            t.foreignKeys.removeIf([&](const SchemaModel::TSchemaForeignKey &fk) { return !s.table(fk.referencedTable); });
    });
    expectCompletedBeforeTheLogin();
}

// A build that fails is undone whole: the next start finds an empty database, not half of one,
// and this one ends with the message.
TEST_P(T_dmStartup, FailedBuildLeavesNothingAndEndsTheStart)
{
    const QString broken = dir_.filePath(q("GestaoBar.zqs"));
    SchemaFile::WriteSchemaFile(
        broken, SchemaFile::ContentsFromSchema(programSchema(), q("GestaoBar"), TDateTime::encode(2024, 3, 1),
                                               {SchemaFile::TSchemaScript{q("Quebrado"), q("*"), TDateTime::encode(2024, 3, 1), {},
                                                                          q("INSERT INTO Inexistente (X) VALUES (1)")}}));
    DataBaseCompare::SetShippedSchemaFile(broken);
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        EXPECT_EQ(dm.ExitStatus(), 1);
    }
    ASSERT_EQ(boxes_->shown().size(), 1);
    EXPECT_TRUE(boxes_->shown()[0].text.startsWith(q("Desculpe, a estrutura do banco de dados é incompatível.")))
        << boxes_->shown()[0].text.toStdString();
    EXPECT_TRUE(SchemaModel::LiveTableNames(conn()).isEmpty());
}

// Two programs starting at once on a new database: one builds the structure, the other waits
// for it and finds nothing left to do.
TEST_P(T_dmStartup, TwoProgramsStartingAtOnceBuildTheStructureOnce)
{
    StationBarrier barrier;
    std::vector<std::unique_ptr<StationProcess>> programs;
    for (int role : {1, 2})
        programs.push_back(std::make_unique<StationProcess>(
            q("T_dmStation.StartsUp"), db().connectionString(), role,
            QMap<QString, QString>{{q("BANCO"), db().connectionString()}, {q("ESQUEMA"), shippedSchemaFile()}}, &barrier));
    for (auto &p : programs) p->Start();
    ASSERT_TRUE(barrier.Release(2));
    for (auto &p : programs) EXPECT_TRUE(p->Finish()) << p->Output().toStdString();

    EXPECT_TRUE(missing().isEmpty());
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Sucesso = 0")), 0);
    EXPECT_GT(count(q("SELECT COUNT(*) FROM Estruturas_Scripts")), 0);
    EXPECT_EQ(count(q("SELECT COUNT(*) - COUNT(DISTINCT Script) FROM Estruturas_Scripts")), 0) << "a script ran twice";
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Conexões")), 2);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Computadores WHERE Computador IN ('CAIXA1', 'CAIXA2')")), 2);
}

// One of the programs above: a whole start-up on the shared database.
TEST(T_dmStation, StartsUp)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    QTemporaryDir dir;
    ScopedEnv configHome("XDG_CONFIG_HOME");
    configHome.Set(dir.filePath(q("config")));
    CloseConfigIniFile();
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::install();
    const QString ini = dir.filePath(q("System.ini"));
    TIniFile(ini).WriteString(q("ADOConnection"), q("ConnectionString"), Station::Var(q("BANCO")));
    DataBaseCompare::SetShippedSchemaFile(Station::Var(q("ESQUEMA")));
    InfoSessao().NomeDaRede = q("CAIXA%1").arg(Station::Role());
    T_dm::DoLogin = [] { return TResultadoLogin::Entrou; };
    T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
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
    for (const auto &[login, status] : {std::pair{TResultadoLogin::Cancelou, 0}, std::pair{TResultadoLogin::Recusado, 1}}) {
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
    EXPECT_TRUE(boxes_->shown()[0].text.contains(q("'") + ini_ + q("'"))) << "names the file it read";
    EXPECT_TRUE(boxes_->shown()[0].text.endsWith(q("O aplicativo será finalizado.")));
}

TEST_P(T_dmStartup, SettingsRowTimeOutAndBackupCheckHaveTheirPlaces)
{
    int backupChecks = 0;
    bool afterLoginBeforeDatasets = false;
    T_dm::VerificaBackups = [&] {
        ++backupChecks;
        afterLoginBeforeDatasets = InfoSessao().Logado && InfoSessao().Sessao > 0
                                   && T_dm::dm()->tbParametros->Connection.isNull();
    };
    {
        T_dm dm(ini_);
        ASSERT_TRUE(dm.DMCreate());
        EXPECT_EQ(dm.tbParametros->SQL(), q("SELECT * FROM Parâmetros"));
        EXPECT_EQ(dm.tbParametros->Connection, dm.cnDefault) << "prepared with the data module's datasets";
        EXPECT_FALSE(dm.tbParametros->Active()) << "without declared fields nothing reads the row";
        EXPECT_EQ(dm.cnDefault->CommandTimeout(), 420);
        // SQLite has no statement time-out; PostgreSQL cancels a statement after 7 minutes.
        if (isPostgres()) {
            EXPECT_EQ(dm.cnDefault->Select(q("SHOW statement_timeout")).rows[0][0].toString(), q("7min"));
        }
    }
    EXPECT_EQ(backupChecks, 1);
    EXPECT_TRUE(afterLoginBeforeDatasets);

    {
        T_dm dm(ini_);
        dm.tbParametros->AddField(q("Código"), TFieldType::Smallint, fkData);   // as a descendant declares it
        ASSERT_TRUE(dm.DMCreate());
        EXPECT_TRUE(dm.tbParametros->Active());
        EXPECT_EQ(dm.tbParametros->OpenCount(), 1) << "the counted open";
        dm.DMDestroy();
        EXPECT_FALSE(dm.tbParametros->Active());
    }

    login_ = TResultadoLogin::Cancelou;
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
    }
    EXPECT_EQ(backupChecks, 2) << "no backup check without a login";
}

TEST_P(T_dmStartup, BranchStartBringsTheNumberingIntoItsRange)
{
    run();   // the head office's database
    conn().Execute(q("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"));
    conn().Execute(q("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) "
                     "VALUES (2, 1, 4, 'SmallInt=101..200;Int=1001..2000')"));
    T_dm::UnidadeExclusiva = [] { return 2; };
    T_dm::Publicacao = [] { return 1; };
    T_dm::ReplicacaoAtiva = [] { return false; };
    const int inactive = run();
    EXPECT_LT(inactive, 1001) << "a replication that is not active keeps the numbering";

    T_dm::ReplicacaoAtiva = [] { return true; };
    const int session = run();
    EXPECT_GE(session, 1001);
    EXPECT_LE(session, 2000);
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
}

TEST_P(T_dmStartup, PostgreSQLRoleThatMayNotCreateTheTablesIsToldToOwnTheDatabase)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no roles: an unwritable file is refused before it opens (T_dmArquivos)";
    const QString role = q("gb_sem_criar_%1").arg(QCoreApplication::applicationPid());
    const QString database = conn().Catalog();
    const TemporaryRole dropRole(conn(), role);

    ini_ = writeIni(q("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3")
                        .arg(conn().DataSource(), database, role));
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        EXPECT_EQ(dm.ExitStatus(), 1);
    }
    ASSERT_EQ(boxes_->shown().size(), 1) << boxes_->texts().join(u'|').toStdString();
    const QString text = boxes_->shown()[0].text;
    EXPECT_TRUE(text.startsWith(q("Desculpe, o usuário '%1' do PostgreSQL não tem permissão para criar as tabelas no "
                                  "banco '%2'. O banco de dados precisa pertencer a esse usuário (ALTER DATABASE %2 OWNER "
                                  "TO %1).").arg(role, database)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(q("permission denied"))) << "the driver's words are not the operator's";
    EXPECT_FALSE(InfoSessao().Logado) << "refused before the login";
    EXPECT_EQ(select(q("SELECT COUNT(*) FROM pg_class WHERE relname = 'gb_verifica_permissao'")).rows[0][0].toInt(), 0);

    // What the message asks for is enough.
    conn().Execute(q("ALTER DATABASE %1 OWNER TO %2").arg(database, role));
    boxes_->clear();
    SetApplicationTag(0);
    EXPECT_GT(run(), 0);
}

// The same right missing for the completion of a database in use: the role may read and write
// the tables but does not own them. With the base there the start goes on and says so; with a
// base column missing it ends with the same words, not with "incompatible structure".
TEST_P(T_dmStartup, PostgreSQLRoleThatMayNotCompleteTheTablesIsToldToOwnTheDatabase)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no roles: an unwritable file is refused before it opens (T_dmArquivos)";
    ASSERT_GT(run(), 0);   // built by the owner
    const QString role = q("gb_sem_dono_%1").arg(QCoreApplication::applicationPid());
    const QString database = conn().Catalog();
    const TemporaryRole dropRole(conn(), role);
    // Everything a station does with the data, and (for the fatal case) room to create its own
    // objects, so that only the ownership of the existing tables is lacking.
    conn().Execute(q("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ") + role);
    conn().Execute(q("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO ") + role);
    conn().Execute(q("GRANT CREATE ON SCHEMA public TO ") + role);
    ini_ = writeIni(q("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3")
                        .arg(conn().DataSource(), database, role));
    const QString semPermissao = T_dm::SemPermissaoParaAlterar(role, database);

    conn().Execute(q("ALTER TABLE Grupos DROP COLUMN Favorito"));
    boxes_->clear();
    ASSERT_GT(run(), 0) << "the base is there: the start goes on";
    ASSERT_EQ(boxes_->shown().size(), 1) << boxes_->texts().join(u'|').toStdString();
    QString text = boxes_->shown()[0].text;
    EXPECT_TRUE(text.contains(q("continuam faltando: Grupos.Favorito"))) << text.toStdString();
    EXPECT_TRUE(text.contains(semPermissao)) << text.toStdString();
    EXPECT_FALSE(text.contains(q("sincronize as estruturas"))) << "an administrator's synchronisation would fail the same way";
    EXPECT_FALSE(text.contains(q("must be owner"))) << "the driver's words are not the operator's";

    conn().Execute(q("ALTER TABLE Conexões DROP COLUMN S_Usuário"));
    boxes_->clear();
    SetApplicationTag(0);
    InfoSessao().Logado = false;
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        EXPECT_EQ(dm.ExitStatus(), 1);
    }
    ASSERT_EQ(boxes_->shown().size(), 1) << boxes_->texts().join(u'|').toStdString();
    text = boxes_->shown()[0].text;
    EXPECT_TRUE(text.startsWith(semPermissao)) << text.toStdString();
    EXPECT_FALSE(InfoSessao().Logado);
}

// A second program on a new database while another builds it: it waits for the structure
// lock past the busy time-out, shows that it waits, and when the lock never comes it names
// the other station instead of an incompatible structure. Once the other lets go, it starts.
TEST_P(T_dmStartup, StructureLockThatNeverComesNamesTheOtherStation)
{
    auto other = db().connect();
    if (isPostgres()) other->Select(q("SELECT pg_advisory_lock(:K)"), {DataBaseCompare::kStructureLockKey});
    else other->BeginTransaction();   // BEGIN IMMEDIATE: the writer lock
    struct RestoreWait {
        ~RestoreWait() { DataBaseCompare::SetStructureLockWait({}); }
    } restoreWait;
    DataBaseCompare::SetStructureLockWait({300, {}, {}});
    {
        T_dm dm(ini_);
        EXPECT_FALSE(dm.DMCreate());
        EXPECT_EQ(dm.ExitStatus(), 1);
    }
    ASSERT_EQ(boxes_->shown().size(), 1) << boxes_->texts().join(u'|').toStdString();
    const QString text = boxes_->shown()[0].text;
    EXPECT_TRUE(text.startsWith(q("Desculpe, a estrutura do banco de dados ainda não está pronta.\n\nOutra estação está "
                                  "criando ou atualizando a estrutura do banco de dados")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(q("incompatível"))) << text.toStdString();
    EXPECT_TRUE(status_.contains(DataBaseCompare::kWaitingForStructure)) << status_.join(u'|').toStdString();

    if (isPostgres()) other->Select(q("SELECT pg_advisory_unlock(:K)"), {DataBaseCompare::kStructureLockKey});
    else other->Rollback();
    boxes_->clear();
    SetApplicationTag(0);
    EXPECT_GT(run(), 0);
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
}

// What the completion leaves missing without failing is not looked for again in silence at
// every start: an index under another name is found by its columns (nothing to do, no
// warning); a column only a rebuild adds (SQLite) is named to the operator.
TEST_P(T_dmStartup, WhatTheCompletionCannotAddIsNamedAndARenamedIndexIsNoGap)
{
    buildFrom([](SchemaModel::TSchema &s) {
        for (SchemaModel::TSchemaIndex &i : s.table(q("Históricos"))->indexes)
            if (i.name == q("UQ_Históricos_Sigla")) i.name = q("UQ_Outro_Nome");
    });
    EXPECT_TRUE(missing().isEmpty()) << missing().join(u'|').toStdString();
    ASSERT_GT(run(), 0);
    EXPECT_FALSE(status_.contains(kAtualizando)) << status_.join(u'|').toStdString();
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();

    if (isPostgres()) return;   // PostgreSQL adds any column in place
    // Grupos.Descrição is NOT NULL without a default: SQLite adds it only by rebuilding Grupos.
    conn().Execute(q("DROP TABLE Grupos"));
    conn().Execute(q("CREATE TABLE Grupos (Código VARCHAR(10) NOT NULL PRIMARY KEY, Favorito BIT DEFAULT 0, "
                     "DataDaInclusão DATETIME, DataDeEdição DATETIME, Status SMALLINT DEFAULT 0)"));
    ASSERT_EQ(missing(), QStringList{q("Grupos.Descrição")});
    status_.clear();
    ASSERT_GT(run(), 0) << "the start goes on";
    EXPECT_TRUE(status_.contains(kAtualizando));
    ASSERT_EQ(boxes_->shown().size(), 1) << boxes_->texts().join(u'|').toStdString();
    EXPECT_TRUE(boxes_->shown()[0].text.contains(q("continuam faltando: Grupos.Descrição.")))
        << boxes_->shown()[0].text.toStdString();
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

// ---------------------------------------------------------------------------------------------
// The files of a SQLite installation: System.ini, the database and its folder, the local
// settings.

class T_dmArquivos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // an ordinary user (see comoUsuarioComum) must reach the files of each case
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther);
        boxes_ = &ScriptedMessageBoxes::install();
        // a settings file an earlier test left open belongs to another home and database
        CloseConfigIniFile();
        DataBaseCompare::SetShippedSchemaFile(
            QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs")));
        InfoSessao().NomeDaRede = q("CAIXA1");
        InfoSessao().Logado = false;
        T_dm::DoLogin = [] { return TResultadoLogin::Entrou; };
        T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
    }
    void TearDown() override
    {
        // folders a case made read-only must not keep the temporary folder from going
        for (const QString &folder : made_)
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        T_dm::DoLogin = nullptr;
        T_dm::EspacoEmDisco = nullptr;
        DataBaseCompare::SetShippedSchemaFile({});
        SetApplicationTag(0);
        CloseConfigIniFile();
        TConnection::SetDefault(nullptr);
    }
    // A folder of the case, open to everybody unless told otherwise.
    QString folder(const char *name, QFileDevice::Permissions permissions = QFileDevice::Permissions(0x7777))
    {
        const QString path = dir_.filePath(q(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, permissions);
        made_ << path;
        return path;
    }
    // A real database with one table, closed again (its -wal and -shm go with the close).
    static void criaBanco(const QString &file)
    {
        TConnection c(q("Provider=SQLite;Data Source=") + file);
        c.Open();
        c.Execute(q("CREATE TABLE Teste (Código INTEGER PRIMARY KEY)"));
        c.Close();
    }
    QString systemIni(const QString &folderPath, const QString &database)
    {
        const QString path = QDir(folderPath).filePath(q("System.ini"));
        TIniFile(path).WriteString(q("ADOConnection"), q("ConnectionString"), q("Provider=SQLite;Data Source=") + database);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        return path;
    }
    // A start with that System.ini: the texts shown, and "LOGIN" when the login ran.
    static QString partida(const QString &ini)
    {
        ScriptedMessageBoxes::current().clear();
        SetApplicationTag(0);
        InfoSessao().Logado = false;
        {
            T_dm dm(ini);
            dm.DMCreate();
        }
        QStringList out = ScriptedMessageBoxes::current().texts();
        if (InfoSessao().Logado) out << q("LOGIN");
        return out.join(u'|');
    }

    QTemporaryDir dir_;
    QStringList made_;
    ScriptedMessageBoxes *boxes_ = nullptr;
};

TEST_F(T_dmArquivos, RefusedFilesAreNamedWithWhatToDoBeforeTheLogin)
{
    const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const auto rx = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
    struct Caso {
        const char *nome;
        QString ini;
        QString banco;        // whose -wal and -shm must not appear
        QStringList esperado;
    };
    QList<Caso> casos;

    {   // a database file the user may read but not write
        const QString f = folder("arquivo-protegido");
        const QString db = QDir(f).filePath(q("dados.db"));
        criaBanco(db);
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadOther);
        casos << Caso{"arquivo somente leitura", systemIni(f, db), db,
                      {q("Desculpe, o arquivo do banco de dados '%1' não pode ser gravado pelo usuário").arg(db),
                       q("Dê a esse usuário permissão de leitura e gravação no arquivo")}};
    }
    {   // a writable database in a folder the user may not write in
        const QString f = folder("pasta-protegida");
        const QString db = QDir(f).filePath(q("dados.db"));
        criaBanco(db);
        QFile::setPermissions(db, rw);
        const QString ini = systemIni(dir_.path(), db);
        QFile::setPermissions(f, rx);
        casos << Caso{"pasta somente leitura", ini, db,
                      {q("Desculpe, a pasta '%1' do banco de dados '%2' não pode ser gravada pelo usuário").arg(f, db),
                       q("dê a esse usuário permissão de gravação na pasta")}};
    }
    {
        const QString f = folder("sem-pasta");
        const QString db = QDir(f).filePath(q("não/existe/dados.db"));
        casos << Caso{"pasta inexistente", systemIni(f, db), QString(),
                      {q("Desculpe, a pasta '%1' do banco de dados '%2' não existe.").arg(QFileInfo(db).absolutePath(), db),
                       q("Crie a pasta ou corrija o caminho do banco de dados no arquivo System.ini.")}};
    }
    {
        const QString f = folder("texto");
        const QString db = QDir(f).filePath(q("dados.db"));
        SaveText2(db, q("Isto é uma lista de compras, não um banco de dados.\n").repeated(40));
        QFile::setPermissions(db, rw);
        casos << Caso{"arquivo que não é um banco", systemIni(f, db), db,
                      {q("Desculpe, o arquivo '%1' não é um banco de dados deste sistema ou está danificado.").arg(db),
                       q("restaure uma cópia de segurança do banco.")}};
    }
    {
        const QString f = folder("sem-ini");
        casos << Caso{"System.ini inexistente", QDir(f).filePath(q("System.ini")), QString(),
                      {q("Perdão, o arquivo de configuração '%1' não foi encontrado.").arg(QDir(f).filePath(q("System.ini")))}};
    }
    {
        const QString f = folder("ini-fechado");
        const QString ini = systemIni(f, QDir(f).filePath(q("dados.db")));
        QFile::setPermissions(ini, QFileDevice::WriteOwner);
        casos << Caso{"System.ini ilegível", ini, QString(),
                      {q("Perdão, o arquivo de configuração '%1' não pode ser lido.").arg(ini),
                       q("Dê ao seu usuário do sistema permissão de leitura")}};
    }

    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        bool skipped = false;
        const QString shown = comoUsuarioComum([&] { return partida(c.ini); }, &skipped);
        if (skipped) GTEST_SKIP() << "could not run as an ordinary user";
        for (const QString &part : c.esperado) EXPECT_TRUE(shown.contains(part)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(q("|LOGIN"))) << "refused before the login";
        EXPECT_FALSE(shown.contains(u'|')) << "one message: " << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(q("O aplicativo será finalizado."))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(q("em rede"))) << "a local file has nothing to do with the network";
        if (!c.banco.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.banco + q("-wal"))) << "no working file left behind";
            EXPECT_FALSE(QFileInfo::exists(c.banco + q("-shm"))) << "no working file left behind";
        }
    }
}

// The driver's words of a refused file reach the log and an administrator's SQL viewer,
// never the operator's message.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text) { g_log << text; }

TEST_F(T_dmArquivos, DriversWordsGoToTheLogAndTheAdministrator)
{
    const QString f = folder("texto");
    const QString db = QDir(f).filePath(q("dados.db"));
    SaveText2(db, q("Isto é uma lista de compras, não um banco de dados.\n").repeated(40));
    QStringList viewer;
    DataBase::SetSqlViewerPolicy([] { return true; });
    DataBase::SetSqlViewer([&](const QString &text) { viewer << text; });
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    const QString shown = partida(systemIni(f, db));
    qInstallMessageHandler(previous);
    DataBase::SetSqlViewerPolicy({});
    DataBase::SetSqlViewer({});

    const QString driver = q("file is not a database");
    EXPECT_FALSE(shown.contains(driver)) << shown.toStdString();
    EXPECT_TRUE(g_log.join(u'\n').contains(driver)) << g_log.join(u'\n').toStdString();
    ASSERT_EQ(viewer.size(), 1);
    EXPECT_TRUE(viewer[0].contains(driver)) << viewer[0].toStdString();
}

TEST_F(T_dmArquivos, FirstStartKeepsTheDatabaseAndTheLocalSettingsPrivate)
{
    ScopedEnv configHome("XDG_CONFIG_HOME");
    const QString config = dir_.filePath(q("casa/.config"));   // made by the program
    configHome.Set(config);
    const QString db = QDir(folder("casa-dados", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
                           .filePath(q("gestaobar.db"));
    const QString ini = systemIni(dir_.path(), db);
    // With no umask at all, only the permissions the program sets itself keep others out.
    const mode_t previous = umask(0);
    struct RestoreUmask {
        mode_t m;
        ~RestoreUmask() { umask(m); }
    } restore{previous};

    T_dm dm(ini);
    ASSERT_TRUE(dm.DMCreate()) << boxes_->texts().join(u'|').toStdString();
    for (const QString &file : {db, db + q("-wal"), db + q("-shm")}) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(modo(file), 0600) << file.toStdString();
    }

    WriteLocalConfig(q("Teste"), q("Chave"), q("valor"));
    const QString settings = ConfigIniFile()->FileName();
    ASSERT_TRUE(settings.startsWith(config)) << settings.toStdString();
    ASSERT_TRUE(QFileInfo::exists(settings));
    EXPECT_EQ(modo(settings), 0600);
    // every folder the program made on the way
    for (QString f = QFileInfo(settings).absolutePath(); f.size() >= config.size(); f = QFileInfo(f).absolutePath())
        EXPECT_EQ(modo(f), 0700) << f.toStdString();
    EXPECT_EQ(TIniFile(settings).ReadString(q("Teste"), q("Chave"), QString()), q("valor"));
}

} // namespace
