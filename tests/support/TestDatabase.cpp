/*
 * Gives a test case a database of its own on SQLite or PostgreSQL and removes it afterwards. The
 * fixture creates a TestDatabase, which copies a template that templateOf builds once per process,
 * then opens a connection and makes it the default; TearDown undoes this in reverse. Database
 * names carry the process id, so test processes running side by side do not meet. Templates stay
 * until DropTemplates, which belongs after the last test. TemporaryRole adds a PostgreSQL login
 * for its lifetime by pointing the process at a password file of its own.
 */
#include "TestDatabase.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace {

bool underCI() { return qgetenv("CI") == "true"; }
bool haveServer() { return !qEnvironmentVariableIsEmpty("PGHOST"); }

QString serverSource()
{
    QString host = qEnvironmentVariable("PGHOST");
    const QString port = qEnvironmentVariable("PGPORT");
    // PGHOST=db with PGPORT=5433 gives db:5433; without a port the host stands alone.
    if (!port.isEmpty()) host += u':' + port;
    return host;
}

QString pgConnectionString(const QString &catalog)
{
    QString s = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2")
                    .arg(serverSource(), catalog);
    // No password goes into the string: libpq finds it in PGPASSWORD or the password file, which
    // is what TemporaryRole relies on.
    const QString user = qEnvironmentVariable("PGUSER");
    if (!user.isEmpty()) s += QStringLiteral(";User ID=") + user;
    return s;
}

// Opens the connection. The test server, shared by every test process of a run, can be slow
// to take a connection while a loaded machine runs many of them at once: a connection it did
// not take is tried again a few times before the test fails on it.
void openConnection(TConnection &c)
{
    for (int attempt = 1;; ++attempt) {
        try {
            c.Open();
            return;
        } catch (const EDatabaseError &e) {
            // The third failure is passed on, so there are at most two pauses, one second in all.
            // SQLite errors and other kinds of error are passed on at the first attempt.
            if (e.kind() != EDatabaseError::ConnectionFailure || c.Provider() != prPostgreSQL || attempt == 3) throw;
            QThread::msleep(500);
        }
    }
}

// The templates this process built: SQLite files and PostgreSQL databases, by engine and name.
struct Templates {
    QMutex mutex;
    QHash<QString, QString> built;   // "<engine>/<name>" -> file or database
    QStringList postgres;            // to drop at the end
};
Templates &templates()
{
    static Templates t;
    return t;
}

void dropPostgresDatabase(const QString &name)
{
    TConnection admin(pgConnectionString(QStringLiteral("postgres")));
    openConnection(admin);
    // FORCE ends sessions still connected to the database, which would otherwise make the server
    // refuse the drop.
    admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

// A name the engines take unquoted: letters, digits and underscores, lower case.
QString plainName(const QString &name)
{
    QString out;
    // "Modelo-Ação 1" becomes "modelo_a__o_1". Template names of one process must still differ
    // after this, since files and databases are named by the result.
    for (const QChar c : name.toLower()) out += (c.isLetterOrNumber() && c.unicode() < 128) ? c : u'_';
    return out;
}

// The template's file or database, built the first time it is asked for.
QString templateOf(TProvider provider, const QString &name, const TemplateBuilder &build)
{
    Templates &t = templates();
    // Held during the build too, so a second thread waits for the template instead of building it
    // again. The mutex is not recursive: build must not ask for another template.
    QMutexLocker lock(&t.mutex);
    const QString key = QString::number(int(provider)) + u'/' + name;
    const auto found = t.built.constFind(key);
    if (found != t.built.cend()) return *found;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QString where;
    if (provider == prSQLite) {
        where = QDir::tempPath() + QStringLiteral("/gestaobar-modelo-%1-%2.db").arg(pid, plainName(name));
        // Process ids come round again, and a file left by an earlier process would otherwise be
        // built upon.
        QFile::remove(where);
        TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + where);
        openConnection(c);
        build(c);
        // Closed before anyone copies the file, so that SQLite has finished with it and the copy
        // is whole.
        c.Close();
    } else {
        where = QStringLiteral("gb_modelo_%1_%2").arg(pid, plainName(name));
        {
            TConnection admin(pgConnectionString(QStringLiteral("postgres")));
            openConnection(admin);
            admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(where));
            // PostgreSQL accepts an encoding other than the template's own only when copying
            // template0.
            admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(where));
        }
        // Noted before the build, so that DropTemplates also removes a database whose build threw.
        t.postgres << where;
        // No connection may stay on a template while a copy is made of it.
        TConnection c(pgConnectionString(where));
        openConnection(c);
        build(c);
        c.Close();
    }
    // Reached only after a successful build; a failed one is tried again from the start at the
    // next request.
    t.built.insert(key, where);
    return where;
}

} // namespace

std::vector<TProvider> TestEngines() { return {prSQLite, prPostgreSQL}; }

std::string EngineName(const ::testing::TestParamInfo<TProvider> &info)
{
    return info.param == prPostgreSQL ? "PostgreSQL" : "SQLite";
}

TestDatabase::TestDatabase(TProvider provider, const QString &templateName, const TemplateBuilder &build)
    : provider_(provider)
{
    static QAtomicInt counter;
    // The counter gives its old value: in process 4120 the third database has n = 2 and is named
    // gb_test_4120_2.
    const int n = counter.fetchAndAddOrdered(1);
    // Without a template name the database starts blank and build is not called.
    const QString model = templateName.isEmpty() ? QString() : templateOf(provider, templateName, build);
    if (provider == prSQLite) {
        path_ = QDir::tempPath() + QStringLiteral("/gestaobar-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
        QDir().mkpath(path_);
        const QString file = path_ + QStringLiteral("/dados.db");
        if (!model.isEmpty() && !QFile::copy(model, file))
            throw std::runtime_error("could not copy the template database " + model.toStdString());
        connectionString_ = QStringLiteral("Provider=SQLite;Data Source=") + file;
        return;
    }
    name_ = QStringLiteral("gb_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
    TConnection admin(pgConnectionString(QStringLiteral("postgres")));
    openConnection(admin);
    admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name_));
    admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8'")
                      .arg(name_, model.isEmpty() ? QStringLiteral("template0") : model));
    connectionString_ = pgConnectionString(name_);
}

void TestDatabase::DropTemplates()
{
    Templates &t = templates();
    QMutexLocker lock(&t.mutex);
    for (const QString &name : std::as_const(t.postgres)) {
        // Caught one by one, so that a failed drop does not keep the others from being tried.
        try {
            dropPostgresDatabase(name);
        } catch (const std::exception &) {
            // left behind, it dies with the private cluster
        }
    }
    t.postgres.clear();
    // The table holds both kinds: SQLite entries are absolute paths, PostgreSQL ones plain names
    // such as gb_modelo_4120_x, which the slash test passes over.
    for (const QString &where : std::as_const(t.built))
        if (where.startsWith(u'/')) QFile::remove(where);
    t.built.clear();
}

TestDatabase::~TestDatabase()
{
    if (provider_ == prSQLite) {
        QDir(path_).removeRecursively();
        return;
    }
    // An exception leaving a destructor would end the whole test process.
    try {
        dropPostgresDatabase(name_);
    } catch (const std::exception &) {
        // a database left behind dies with the private cluster
    }
}

std::unique_ptr<TConnection> TestDatabase::connect() const
{
    auto c = std::make_unique<TConnection>(connectionString_);
    openConnection(*c);
    return c;
}

void DatabaseTest::SetUp() { SetUpFromTemplate({}, {}); }

void DatabaseTest::SetUpFromTemplate(const QString &templateName, const TemplateBuilder &build)
{
    // FAIL and GTEST_SKIP return from this function only, with db_ and conn_ still null. A fixture
    // that does more after calling it must check for that itself; TearDown copes with the null
    // pointers.
    if (GetParam() == prPostgreSQL && !haveServer()) {
        if (underCI()) FAIL() << "PostgreSQL is required under CI: PGHOST is not set";
        GTEST_SKIP() << "PGHOST not set: PostgreSQL cases skipped";
    }
    db_ = std::make_unique<TestDatabase>(GetParam(), templateName, build);
    conn_ = db_->connect();
    TConnection::SetDefault(conn_.get());
}

void DatabaseTest::TearDown()
{
    if (TConnection::Default() == conn_.get()) TConnection::SetDefault(nullptr);
    // The connection goes before its database, which is removed in the next step.
    conn_.reset();
    db_.reset();
}

TemporaryRole::TemporaryRole(TConnection &admin, const QString &name, const QString &options)
    : admin_(admin), name_(name)
{
    QByteArray password;
    // Up to 64 hexadecimal digits, with no quote, colon or backslash, so the password needs no
    // escaping in the SQL or in the password file.
    for (int i = 0; i < 4; ++i) password += QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    admin_.Execute(QStringLiteral("DROP ROLE IF EXISTS ") + name_);
    admin_.Execute(QStringLiteral("CREATE ROLE %1 LOGIN %2 PASSWORD '%3'")
                       .arg(name_, options, QString::fromLatin1(password)));

    // Whether each variable was set is kept beside its value, because set but empty is not the
    // same as unset when restoring.
    hadPassFile_ = qEnvironmentVariableIsSet("PGPASSFILE");
    savedPassFile_ = qgetenv("PGPASSFILE");
    hadPassword_ = qEnvironmentVariableIsSet("PGPASSWORD");
    savedPassword_ = qgetenv("PGPASSWORD");
    // libpq takes PGPASSWORD before the file, for every user: it becomes the file's last line.
    QByteArray lines = "*:*:*:" + name_.toUtf8() + ':' + password + '\n';
    // libpq takes the first line that matches: the role's own, then the earlier PGPASSWORD for
    // every other user, then the lines of the earlier file.
    if (hadPassword_) lines += "*:*:*:*:" + savedPassword_ + '\n';
    QFile earlier(hadPassFile_ ? QString::fromLocal8Bit(savedPassFile_) : QDir::homePath() + QStringLiteral("/.pgpass"));
    if (earlier.open(QIODevice::ReadOnly)) lines += earlier.readAll();
    folder_ = QDir::tempPath() + QStringLiteral("/gestaobar-papel-%1-%2").arg(QCoreApplication::applicationPid()).arg(name_);
    QDir().mkpath(folder_);
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(folder_ + QStringLiteral("/pgpass"));
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size())
        throw std::runtime_error("could not write the role's password file");
    file.close();
    // libpq ignores a password file that the group or others can read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", file.fileName().toLocal8Bit());
    qunsetenv("PGPASSWORD");
}

TemporaryRole::~TemporaryRole()
{
    if (hadPassFile_) qputenv("PGPASSFILE", savedPassFile_);
    else qunsetenv("PGPASSFILE");
    // No else is needed: the constructor already left the variable unset.
    if (hadPassword_) qputenv("PGPASSWORD", savedPassword_);
    QDir(folder_).removeRecursively();
    try {
        // The order matters: PostgreSQL refuses to drop a role that still owns objects or holds
        // privileges. The first step hands its objects over, the second removes its grants. Both
        // act on the database admin_ is connected to, so that connection must still be open here.
        admin_.Execute(QStringLiteral("REASSIGN OWNED BY ") + name_ + QStringLiteral(" TO CURRENT_USER"));
        admin_.Execute(QStringLiteral("DROP OWNED BY ") + name_);
        admin_.Execute(QStringLiteral("DROP ROLE ") + name_);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
}
