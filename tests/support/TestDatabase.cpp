#include "TestDatabase.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

namespace {

bool underCI() { return qgetenv("CI") == "true"; }
bool haveServer() { return !qEnvironmentVariableIsEmpty("PGHOST"); }

QString serverSource()
{
    QString host = qEnvironmentVariable("PGHOST");
    const QString port = qEnvironmentVariable("PGPORT");
    if (!port.isEmpty()) host += u':' + port;
    return host;
}

QString pgConnectionString(const QString &catalog)
{
    QString s = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2")
                    .arg(serverSource(), catalog);
    const QString user = qEnvironmentVariable("PGUSER");
    if (!user.isEmpty()) s += QStringLiteral(";User ID=") + user;
    return s;
}

} // namespace

std::vector<TProvider> TestEngines() { return {prSQLite, prPostgreSQL}; }

std::string EngineName(const ::testing::TestParamInfo<TProvider> &info)
{
    return info.param == prPostgreSQL ? "PostgreSQL" : "SQLite";
}

TestDatabase::TestDatabase(TProvider provider) : provider_(provider)
{
    static QAtomicInt counter;
    const int n = counter.fetchAndAddOrdered(1);
    if (provider == prSQLite) {
        path_ = QDir::tempPath() + QStringLiteral("/gestaobar-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
        QDir().mkpath(path_);
        connectionString_ = QStringLiteral("Provider=SQLite;Data Source=%1/dados.db").arg(path_);
        return;
    }
    name_ = QStringLiteral("gb_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
    TConnection admin(pgConnectionString(QStringLiteral("postgres")));
    admin.Open();
    admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name_));
    admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name_));
    connectionString_ = pgConnectionString(name_);
}

TestDatabase::~TestDatabase()
{
    if (provider_ == prSQLite) {
        QDir(path_).removeRecursively();
        return;
    }
    try {
        TConnection admin(pgConnectionString(QStringLiteral("postgres")));
        admin.Open();
        admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (const std::exception &) {
        // a database left behind dies with the private cluster
    }
}

std::unique_ptr<TConnection> TestDatabase::connect() const
{
    auto c = std::make_unique<TConnection>(connectionString_);
    c->Open();
    return c;
}

void DatabaseTest::SetUp()
{
    if (GetParam() == prPostgreSQL && !haveServer()) {
        if (underCI()) FAIL() << "PostgreSQL is required under CI: PGHOST is not set";
        GTEST_SKIP() << "PGHOST not set: PostgreSQL cases skipped";
    }
    db_ = std::make_unique<TestDatabase>(GetParam());
    conn_ = db_->connect();
    TConnection::SetDefault(conn_.get());
}

void DatabaseTest::TearDown()
{
    if (TConnection::Default() == conn_.get()) TConnection::SetDefault(nullptr);
    conn_.reset();
    db_.reset();
}
