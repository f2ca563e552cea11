#pragma once
// Other workstations for concurrency tests. The record writers keep module state and work on
// the default connection of their process, so stations that really run at the same time are
// separate processes: this test executable started again with one station test selected, and
// the shared database, the station's role and the test's own values in its environment.
//
// In the test:
//     StationBarrier barrier;
//     StationProcess a(QStringLiteral("MySuiteStation.Works"), db().connectionString(), 1,
//                      {{QStringLiteral("LANCAMENTO"), QString::number(code)}}, &barrier);
//     a.Start(); ...                          // every station
//     ASSERT_TRUE(barrier.Release(n));        // all n have their sessions: they start together
//     EXPECT_TRUE(a.Finish()) << a.Output();
// The station test, which does nothing in an ordinary run:
//     TEST(MySuiteStation, Works) {
//         if (!Station::Active()) GTEST_SKIP() << "only as a station process";
//         StationSession session;             // own connection, Conexões row and settings
//         ASSERT_TRUE(Station::WaitForStart());
//         ... Station::Var("LANCAMENTO") ...
//     }

#include "core/db/Conexao.h"

#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <memory>

// A start line for stations: each station says it is ready, then waits until the test lets
// them all go at once.
class StationBarrier {
public:
    QString Path() const { return dir_.path(); }
    // Waits until `stations` stations are ready, then lets them go; false when they were not
    // all ready within the time.
    bool Release(int stations, int msecs = 60000);

private:
    QTemporaryDir dir_;
};

class StationProcess {
public:
    StationProcess(QString test, QString connectionString, int role, QMap<QString, QString> vars = {},
                   const StationBarrier *barrier = nullptr);
    ~StationProcess();   // a station still running is killed
    StationProcess(const StationProcess &) = delete;
    StationProcess &operator=(const StationProcess &) = delete;

    // A variable of the station's environment as the system would give it (LANG=C, a system
    // language...), unlike the test's own values, which Var reads; before Start.
    void SetSystemVariable(const QString &name, const QString &value);
    void Start();
    // Waits for the station to end: true when its test ran and passed.
    bool Finish(int msecs = 180000);
    // What the station printed (its test's output, failures included).
    QString Output() const { return output_; }
    // Ends the station at once (SIGKILL), wherever it is, as a power cut or a crash would, and
    // waits for it to be gone; Finish then tells false.
    void Kill();
    // Whether the station still runs. A station that ended on its own is reaped here, and what
    // it printed so far is kept (QProcess learns of either only when asked, outside an event
    // loop, and a station whose output nobody reads blocks once the pipe is full).
    bool Running();
    // For a test that gives up on its stations: ends the station if it still runs and returns
    // all it printed, headed by its test and role.
    QString Abandon();

private:
    QString test_;
    QProcess process_;
    QString output_;
};

namespace Station {
// Whether this process was started as a station.
bool Active();
// The role the test gave this station (1, 2 ...).
int Role();
// A value the test passed to this station.
QString Var(const QString &name);
// Tells the barrier this station is ready and waits until it is released (false after msecs,
// or at once when the station was started without a barrier: then it starts at once, true).
bool WaitForStart(int msecs = 60000);
} // namespace Station

// The session of a station process for its life: the shared database opened as the default
// connection (schema names registered), local settings in a private folder, computer 1 of
// branch 1 and a `Conexões` row of its own as this login's connection.
class StationSession {
public:
    StationSession();
    ~StationSession();
    StationSession(const StationSession &) = delete;
    StationSession &operator=(const StationSession &) = delete;
    TConnection &conn() { return *conn_; }

private:
    QTemporaryDir home_;
    std::unique_ptr<TConnection> conn_;
};
