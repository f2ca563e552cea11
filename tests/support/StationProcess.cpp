/*
 * Starts the test executable again as child processes and lets them set off together. The test
 * side puts the connection string, the role, the barrier folder and the test's own values in the
 * child's environment under one prefix, and the Station functions read them back in the child. The
 * barrier is a folder both sides poll: a waiting child creates a ready file, Release counts these
 * and creates the start file. What the child prints gathers in output_, where Finish looks for the
 * proof that its test passed.
 */
#include "StationProcess.h"

#include "SchemaDatabase.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/schema/SchemaModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

namespace {

// Defined first because the names below are built from it, and the constants of a file are
// initialised in the order they stand.
const QString Prefix = QStringLiteral("GESTAOBAR_STATION_");
const QString DatabaseVar = Prefix + QStringLiteral("DB");
const QString RoleVar = Prefix + QStringLiteral("ROLE");
const QString BarrierVar = Prefix + QStringLiteral("BARRIER");

// Role 2 gives ready-2, which the pattern ready-* in Release counts. Stations sharing a barrier
// need different roles, or they would be counted as one.
QString ReadyFile(const QString &barrier, int role) { return barrier + QStringLiteral("/ready-%1").arg(role); }
QString StartFile(const QString &barrier) { return barrier + QStringLiteral("/start"); }

// Polls until the condition holds or the time is up.
template <class F>
bool PollUntil(F condition, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    // The condition is checked before the clock, so it gets one try even with no time left.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

bool StationBarrier::Release(int stations, int msecs)
{
    const bool ready = PollUntil(
        [&] { return QDir(dir_.path()).entryList({QStringLiteral("ready-*")}, QDir::Files).size() >= stations; },
        msecs);
    // Opened even when some are missing, so that the others do not wait for nothing.
    QFile start(StartFile(dir_.path()));
    if (!start.open(QIODevice::WriteOnly)) return false;
    return ready;
}

StationProcess::StationProcess(QString test, QString connectionString, int role, QMap<QString, QString> vars,
                               const StationBarrier *barrier)
    : test_(std::move(test))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The station is one test of its own: no report file, no share of a sharded run.
    for (const char *name : {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_FILTER"})
        env.remove(QString::fromLatin1(name));
    env.insert(DatabaseVar, connectionString);
    env.insert(RoleVar, QString::number(role));
    // Only the path goes to the station, so the barrier, whose folder is temporary, must outlive
    // the wait.
    if (barrier) env.insert(BarrierVar, barrier->Path());
    // Inserted last: a key of DB, ROLE or BARRIER here would replace the value set above.
    for (auto it = vars.cbegin(); it != vars.cend(); ++it) env.insert(Prefix + it.key(), it.value());
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

StationProcess::~StationProcess()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

void StationProcess::SetSystemVariable(const QString &name, const QString &value)
{
    // processEnvironment returns a copy, so the changed one has to be set again; QProcess uses it
    // when it starts.
    QProcessEnvironment env = process_.processEnvironment();
    env.insert(name, value);
    process_.setProcessEnvironment(env);
}

void StationProcess::Start()
{
    // Returns without waiting. A start that fails shows up in Finish, which then finds no OK line.
    process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test_});
}

void StationProcess::Kill()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

bool StationProcess::Running()
{
    if (process_.state() != QProcess::NotRunning) process_.waitForFinished(0);
    // Appended, since readAll empties the buffer: the OK line may arrive in one of these calls,
    // and Finish must still find it in output_.
    output_ += QString::fromLocal8Bit(process_.readAll());
    return process_.state() != QProcess::NotRunning;
}

QString StationProcess::Abandon()
{
    Kill();
    output_ += QString::fromLocal8Bit(process_.readAll());
    return QStringLiteral("--- %1 (%2):\n%3\n").arg(test_, process_.processEnvironment().value(RoleVar), output_);
}

bool StationProcess::Finish(int msecs)
{
    // A station may have ended already while the test ran the event loop: waitForFinished
    // tells false for a process that is no longer running.
    const bool ended = process_.state() == QProcess::NotRunning || process_.waitForFinished(msecs);
    output_ += QString::fromLocal8Bit(process_.readAll());
    // The station is left running here; Abandon, Kill or the destructor ends it.
    if (!ended) {
        output_ += QStringLiteral("\n(a estação não terminou a tempo)");
        return false;
    }
    // Exit code 0 alone would also be a filter that matched nothing, or a skipped station.
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 &&
           output_.contains(QStringLiteral("[       OK ] ") + test_);
}

namespace Station {

bool Active() { return qEnvironmentVariableIsSet(qPrintable(DatabaseVar)); }

int Role() { return qEnvironmentVariableIntValue(qPrintable(RoleVar)); }

QString Var(const QString &name) { return qEnvironmentVariable(qPrintable(Prefix + name)); }

bool WaitForStart(int msecs)
{
    const QString barrier = qEnvironmentVariable(qPrintable(BarrierVar));
    if (barrier.isEmpty()) return true;
    QFile ready(ReadyFile(barrier, Role()));
    if (!ready.open(QIODevice::WriteOnly)) return false;
    ready.close();
    return PollUntil([&] { return QFile::exists(StartFile(barrier)); }, msecs);
}

} // namespace Station

StationSession::StationSession()
{
    // Column names as the schema spells them, whatever the engine returns.
    static const SchemaModel::TSchema schema =
        SchemaModel::LoadSchemaFiles(SchemaModel::SchemaFilesIn(SchemaDatabaseTest::SchemaDir()));
    Q_UNUSED(schema);
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    Funcoes::CloseConfigIniFile();
    conn_ = std::make_unique<TConnection>(qEnvironmentVariable(qPrintable(DatabaseVar)));
    conn_->Open();
    // InsertReturningID below is given no connection, so the default one must be in place first.
    TConnection::SetDefault(conn_.get());
    Funcoes::InfoSessao().Computador = 1;
    // The new row's key becomes the session number; the destructor leaves the row in the database.
    Funcoes::InfoSessao().Sessao = int(DataBase::InsertReturningID(
        QStringLiteral("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {}, QStringLiteral("Código")));
    Funcoes::SetComputadorLocal(1);
    Funcoes::ResetConfig();
}

StationSession::~StationSession()
{
    Funcoes::InfoSessao().Computador = 0;
    Funcoes::InfoSessao().Sessao = 0;
    Funcoes::SetComputadorLocal(0);
    Funcoes::CloseConfigIniFile();
    Funcoes::ResetConfig();
    // Cleared before conn_ is destroyed with the members, so that no pointer to a dead connection
    // stays behind; another default set meanwhile is kept.
    if (TConnection::Default() == conn_.get()) TConnection::SetDefault(nullptr);
}
