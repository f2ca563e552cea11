// A workstation saving while the PostgreSQL server is restarted under it, as an administrator
// restarts it on a busy night: the station goes on by itself, loses at most the save that was
// under way (and is told so), and nothing it was told saved is missing.

#include "StationProcess.h"
#include "TestHelpers.h"
#include "core/db/Conexao.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

namespace {

const QString EstacaoQueGrava = QStringLiteral("ReconexaoStation.SavesRounds");

// Runs the tests' server script; its output.
QString pgScript(const QStringList &arguments, bool *ok)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(GESTAOBAR_PG_SCRIPT)} + arguments);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()) + QString::fromLocal8Bit(p.readAllStandardError());
}

// A private server of the test's own, stopped and removed when the object goes.
class PrivateServer {
public:
    PrivateServer()
    {
        bool ok = false;
        const QString out = pgScript({QStringLiteral("start")}, &ok);
        const auto value = [&](const char *name) {
            return QRegularExpression(QString::fromLatin1(name) + QStringLiteral("=(\\S+)")).match(out).captured(1);
        };
        dir_ = value("GESTAOBAR_PGDIR");
        port_ = value("PGPORT");
        started_ = ok && !dir_.isEmpty();
        if (!started_) std::cerr << qPrintable(out);
    }
    ~PrivateServer()
    {
        bool ok = false;
        if (!dir_.isEmpty()) pgScript({QStringLiteral("stop"), dir_}, &ok);
    }
    bool Started() const { return started_; }
    bool Halt()
    {
        bool ok = false;
        const QString out = pgScript({QStringLiteral("halt"), dir_}, &ok);
        if (!ok) std::cerr << qPrintable(out);
        return ok;
    }
    bool Restart()
    {
        bool ok = false;
        const QString out = pgScript({QStringLiteral("restart"), dir_}, &ok);
        if (!ok) std::cerr << qPrintable(out);
        return ok;
    }
    QString ConnectionString() const
    {
        return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=postgres;User ID=postgres").arg(port_);
    }

private:
    QString dir_, port_;
    bool started_ = false;
};

template <typename F> bool pollUntil(F condition, int msecs)
{
    for (QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }(); t.elapsed() < msecs; QThread::msleep(20))
        if (condition()) return true;
    return condition();
}

int linesOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count('\n'));
}

// Whether round r is stored, asked again while the server comes back.
bool gravada(TConnection &c, int r)
{
    for (int vez = 0;; ++vez) {
        try {
            return c.Select(QStringLiteral("SELECT COUNT(*) FROM Rodadas WHERE Numero = :N"), {r}).rows.value(0).value(0).toInt() > 0;
        } catch (const EDatabaseError &) {
            if (vez >= 100) throw;
            QThread::msleep(100);
        }
    }
}

} // namespace

// The station: saves its rounds one after another, each a transaction of two statements, and
// writes down each round once its commit returned. A round refused for a lost connection is
// saved again, as the operator would after reading the message.
TEST(ReconexaoStation, SavesRounds)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    TConnection c(Station::Var(QStringLiteral("DB")));
    c.Open();
    const int rodadas = Station::Var(QStringLiteral("RODADAS")).toInt();
    QFile salvas(Station::Var(QStringLiteral("SALVAS")));
    ASSERT_TRUE(salvas.open(QIODevice::Append));
    QSet<QString> mensagens;
    for (int r = 1; r <= rodadas; ++r) {
        for (int tentativa = 1;; ++tentativa) {
            try {
                c.BeginTransaction();
                c.Execute(QStringLiteral("INSERT INTO Rodadas (Numero) VALUES (:N)"), {r});
                c.Execute(QStringLiteral("UPDATE Total SET Rodadas = Rodadas + 1, Ultima = :N"), {r});
                c.Commit();
                break;
            } catch (const EDatabaseError &e) {
                if (c.InTransaction()) c.Rollback();
                mensagens << e.message();
                // told the round may be stored: looked up, as the operator is asked to, and
                // saved again only when it is not there
                if (e.kind() == EDatabaseError::Unconfirmed && gravada(c, r)) break;
                ASSERT_TRUE(e.kind() == EDatabaseError::ConnectionFailure || e.kind() == EDatabaseError::Unconfirmed)
                    << qPrintable(e.message());
                ASSERT_LT(tentativa, 50) << qPrintable(e.message());
                QThread::msleep(100);
            }
        }
        salvas.write(QByteArray::number(r) + '\n');
        salvas.flush();
        ::fsync(salvas.handle());
        QThread::msleep(5);
    }
    for (const QString &m : std::as_const(mensagens)) std::cout << "mensagem: " << qPrintable(m) << std::endl;
}

TEST(Reconexao, AStationGoesOnAfterTheServerRestartsUnderIt)
{
    if (qEnvironmentVariableIsEmpty("PGHOST")) GTEST_SKIP() << "needs PostgreSQL (PGHOST)";
    PrivateServer server;
    ASSERT_TRUE(server.Started());
    {
        TConnection c(server.ConnectionString());
        c.Open();
        c.Execute(QStringLiteral("CREATE TABLE Rodadas (Numero INTEGER PRIMARY KEY)"));
        c.Execute(QStringLiteral("CREATE TABLE Total (Rodadas INTEGER NOT NULL, Ultima INTEGER NOT NULL)"));
        c.Execute(QStringLiteral("INSERT INTO Total VALUES (0, 0)"));
    }
    QTemporaryDir pasta;
    const QString salvas = pasta.filePath(QStringLiteral("salvas.txt"));
    constexpr int rodadas = 400;
    StationProcess estacao(EstacaoQueGrava, server.ConnectionString(), 1,
                           {{QStringLiteral("RODADAS"), QString::number(rodadas)}, {QStringLiteral("SALVAS"), salvas}});
    estacao.Start();
    ASSERT_TRUE(pollUntil([&] { return linesOf(salvas) >= 30; }, 60000)) << qPrintable(estacao.Output());
    ASSERT_TRUE(server.Restart());
    const int antes = linesOf(salvas);
    ASSERT_TRUE(estacao.Finish()) << qPrintable(estacao.Output());
    EXPECT_LT(antes, rodadas) << "the station ended before the restart: make it save more rounds";

    // Every round once, each told saved, the total counting each once.
    TConnection c(server.ConnectionString());
    c.Open();
    EXPECT_EQ(linesOf(salvas), rodadas);
    const auto numbers = [&](const QString &sql) {
        QList<int> n;
        for (const QVariant &v : c.Select(sql).rows.value(0)) n << v.toInt();
        return n;
    };
    EXPECT_EQ(numbers(QStringLiteral("SELECT COUNT(*), MIN(Numero), MAX(Numero) FROM Rodadas")), (QList<int>{rodadas, 1, rodadas}));
    EXPECT_EQ(numbers(QStringLiteral("SELECT Rodadas, Ultima FROM Total")), (QList<int>{rodadas, rodadas}));
    // What the station was told, if anything: only the connection's sentences, never "not open".
    for (const QString &line : estacao.Output().split(u'\n')) {
        if (line.startsWith(QStringLiteral("mensagem: "))) {
            EXPECT_TRUE(line.contains(QStringLiteral("a conexão com o banco de dados foi perdida"))) << qPrintable(line);
        }
    }
    EXPECT_FALSE(estacao.Output().contains(QStringLiteral("não está aberta")));
}

// A server that went down and stays down: the first statement waits for it a while, then says
// so in Portuguese; later statements try once each instead of waiting again (the program still
// closes in moments); the server back, the next statement runs.
TEST(Reconexao, AServerThatStaysDownIsWaitedForOnceThenTriedAtEachStatement)
{
    if (qEnvironmentVariableIsEmpty("PGHOST")) GTEST_SKIP() << "needs PostgreSQL (PGHOST)";
    PrivateServer server;
    ASSERT_TRUE(server.Started());
    // The wait, 10 s in the program, is shortened: what is checked is that it happens once.
    constexpr int wait = 2000;
    const int programWait = TConnection::ReconnectWait();
    TConnection::SetReconnectWait(wait);
    const auto restore = qScopeGuard([&] { TConnection::SetReconnectWait(programWait); });
    TConnection c(server.ConnectionString());
    c.Open();
    const QString sql = QStringLiteral("SELECT 1");
    c.Select(sql);
    ASSERT_TRUE(server.Halt());
    const QString cannot = QStringLiteral("Desculpe, a conexão com o servidor '127.0.0.1:");
    for (const bool first : {true, false}) {
        QElapsedTimer t;
        t.start();
        const QString message = MessageOf<EDatabaseError>([&] { c.Select(sql); });
        EXPECT_TRUE(message.startsWith(cannot)) << qPrintable(message);
        EXPECT_TRUE(message.contains(QStringLiteral("foi perdida e não pôde ser refeita"))) << qPrintable(message);
        if (first) {
            EXPECT_GE(t.elapsed(), wait / 2) << "the server is given a while to come back";
        } else {
            EXPECT_LT(t.elapsed(), wait / 2) << "waited again";
        }
    }
    EXPECT_TRUE(c.Connected());
    ASSERT_TRUE(server.Restart());
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { c.Select(sql); }), NoError);
}
