// Files and folders: the program's folders, this run's private temporary folder, temporary
// names, texts shown in the desktop's viewer, the logo path, the session record and the
// module's end.

#include "TestDatabase.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Funcoes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Runs the file and folder helpers against real temporary folders and compares the resulting
// paths, contents and permissions. SystemIni swaps in a settings file for the length of a scope,
// and OpenedFiles catches the file URLs that would otherwise go to the desktop. FilesDb adds the
// two settings tables for the tests that need a database. The run's private folder is shared
// state: TempPath keeps returning the same one until FinalizeFunctions deletes it, after which the
// next call makes another.
QString readText(const QString &path)
{
    // A file that cannot be opened gives the same empty string as an empty file, so callers here
    // compare with text that is not empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// System.ini beside the executable for one test; whatever was there comes back afterwards.
class SystemIni {
public:
    // Written where the program looks when none lies beside it: this process's own settings
    // folder. Beside the test program it would be read by every test process running at the
    // same time.
    explicit SystemIni(const QString &text)
        : path_(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("System.ini")))
    {
        // Opening a file for writing does not create missing folders, so the folder has to exist
        // first.
        QDir().mkpath(QFileInfo(path_).path());
        if (QFile::exists(path_)) {
            QFile f(path_);
            if (f.open(QIODevice::ReadOnly)) saved_ = f.readAll();
            // Tells an existing empty file from no file at all, since saved_ is empty in both
            // cases and the destructor must treat them differently.
            had_ = true;
        }
        QFile f(path_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    }
    ~SystemIni()
    {
        // Deletes the file if there was none before; otherwise writes the saved bytes over the
        // test's text.
        QFile f(path_);
        if (!had_) {
            f.remove();
        } else if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(saved_);
        }
    }

private:
    QString path_;
    QByteArray saved_;
    bool had_ = false;
};

} // namespace

// Receives the files the desktop would open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Qt finds the slot by the name "open", so renaming it or dropping Q_OBJECT would break the
    // capture without a compile error here.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler registration refers to this object, so it must be withdrawn before the object is
    // gone.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public slots:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

TEST(FuncoesArquivos, FoldersEndWithTheirSeparator)
{
    // The separator is added only when absent: "/tmp" gains one and "/tmp/" is left as it is.
    EXPECT_EQ(AdjustFolderTerm(q("/tmp")), q("/tmp/"));
    EXPECT_EQ(AdjustFolderTerm(q("/tmp/")), q("/tmp/"));
    EXPECT_EQ(ArqSis(q("System.ini")), QCoreApplication::applicationDirPath() + q("/System.ini"));
    EXPECT_EQ(UserProfile(), QDir::homePath());
}

TEST(FuncoesArquivos, TheTemporaryFolderComesFromSystemIniOrTheSystem)
{
    QTemporaryDir configured;
    ASSERT_TRUE(configured.isValid());
    {
        // Section and key are in lower case here and in mixed case in the next block, so both
        // spellings must be found. The inner scope ends SystemIni before the next one writes the
        // same file.
        SystemIni ini(q("[appinfo]\ntempdir=%1\n").arg(configured.path()));
        EXPECT_EQ(SubTempPath(), configured.path() + u'/');
    }
    {
        SystemIni ini(q("[AppInfo]\nTempDir=\n"));
        // An empty TempDir counts as not configured. The changed answer also shows that the
        // setting is read again and not kept from the first block.
        EXPECT_EQ(SubTempPath(), QDir::tempPath() + u'/');
    }
}

TEST(FuncoesArquivos, TemporaryFilesLiveInAPrivateFolderOfThisRun)
{
    const QString folder = TempPath();
    // A second call must give the same folder, or files of one run would be spread over several.
    EXPECT_EQ(TempPath(), folder);
    EXPECT_TRUE(folder.startsWith(SubTempPath() + q("~zq_"))) << folder.toStdString();
    const QFileInfo info(folder);
    ASSERT_TRUE(info.isDir());
    // Masks out the group and other bits and expects none of them set; the owner's bits are not
    // looked at.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());

    const QString name = RandomName();
    // Four characters of prefix and 17 digits of time: 8 for the date, 6 for the time of day and 3
    // for milliseconds.
    EXPECT_EQ(name.size(), 21);
    EXPECT_TRUE(QDateTime::fromString(name.mid(4), q("yyyyMMddhhmmsszzz")).isValid()) << name.toStdString();

    // Names taken within one millisecond must not make the next file fail.
    QSet<QString> paths;
    // Five calls in a row can easily fall within one millisecond, so the time stamp alone cannot
    // keep the names apart.
    for (int i = 0; i < 5; ++i) {
        const QString path = ArqTemp(q("sql"));
        EXPECT_TRUE(QRegularExpression(q("^~zq_\\d{17}\\.sql$")).match(QFileInfo(path).fileName()).hasMatch())
            << path.toStdString();
        EXPECT_EQ(QFileInfo(path).path() + u'/', folder);
        // ArqTemp returns a file that already exists and is empty, so the name is taken by the
        // time the caller has it.
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(QFileInfo(path).size(), 0);
        paths << path;
    }
    // A set drops duplicates, so a size of 5 means that the five paths differ.
    EXPECT_EQ(paths.size(), 5);

    QTemporaryDir other;
    const QString nested = other.path() + q("/a/b");
    // Neither "a" nor "a/b" existed, so ArqTemp has to create the whole chain.
    EXPECT_EQ(QFileInfo(ArqTemp(q("txt"), nested)).path(), nested);
}

TEST(FuncoesArquivos, ArqTempRefusesAFolderThatCannotBeMade)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(q("arquivo")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Uses a regular file as the parent folder. That makes creation fail whatever rights the user
    // has, where a read-only folder would not stop an administrator.
    const QString folder = blocker.fileName() + q("/sub/");
    try {
        ArqTemp(q("tmp"), folder);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), q("Desculpe, não é possível criar um arquivo temporário em \"%1\".").arg(folder));
    }
}

TEST(FuncoesArquivos, TheEndRemovesOnlyThisRunsFolder)
{
    const QString folder = TempPath();
    const QString mine = ArqTemp(q("tmp"));
    // Another program's temporary file in the shared folder, two hours old.
    QFile foreign(SubTempPath() + RandomName() + q(".outro"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    // The time can be set only while the file is open, hence before close().
    foreign.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime);
    foreign.close();

    FinalizeFunctions();
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(foreign.exists());
    // FinalizeFunctions leaves this file alone, so the test has to remove it.
    foreign.remove();

    const QString next = TempPath();   // a later use makes a new private folder
    EXPECT_TRUE(QFileInfo(next).isDir());
    EXPECT_NE(next, folder);
}

TEST(FuncoesArquivos, TextsAreSavedAsLinesAndShownThroughTheDesktop)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(q("relatório.txt"));
    EXPECT_TRUE(SaveText2(file, q("SELECT *\r\nFROM Vendas\rWHERE ação = 1")));
    // Both "\r\n" and a lone "\r" become "\n", and the last line gets an ending of its own.
    EXPECT_EQ(readText(file), q("SELECT *\nFROM Vendas\nWHERE ação = 1\n"));
    // SaveText2 does not create the missing folder "falta"; it reports false.
    EXPECT_FALSE(SaveText2(dir.filePath(q("falta/x.txt")), q("x")));

    OpenedFiles opened;
    // With false the first argument is the text itself, which goes into a new .txt file; with
    // true, as further down, it is the path of a file to open as it is.
    EditText(q("Falhou: SELECT 1"), false);
    ASSERT_EQ(opened.paths.size(), 1);
    EXPECT_TRUE(opened.paths[0].endsWith(q(".txt")));
    EXPECT_EQ(readText(opened.paths[0]), q("Falhou: SELECT 1\n"));

    EditText(file, true);
    ASSERT_EQ(opened.paths.size(), 2);
    EXPECT_EQ(opened.paths[1], file);

    const QString empty = dir.filePath(q("vazio.txt"));
    ASSERT_TRUE(SaveText2(empty, QString()));
    EditText(empty, true);
    EditText(dir.filePath(q("inexistente.txt")), true);
    // Neither the empty file nor the missing one is opened, so the count stays at 2.
    EXPECT_EQ(opened.paths.size(), 2);
}

TEST(FuncoesArquivos, TornaPrivadoLeavesOnlyTheOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(q("senhas.ini"));
    const QString folder = dir.filePath(q("dados"));
    // Read, write and execute for owner, user, group and others, so that every right to be removed
    // is there to begin with.
    const auto all = QFileDevice::Permissions(0x7777);
    ASSERT_TRUE(SaveText2(file, q("x")));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(file, all);
    QFile::setPermissions(folder, all);

    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_TRUE(TornaPrivado(file));
    EXPECT_TRUE(TornaPrivado(folder));
    EXPECT_EQ(QFileInfo(file).permissions() & (owner | QFileDevice::ExeOwner | others), owner);
    // A folder keeps the owner's execute bit, because without it the owner could not enter the
    // folder; a plain file loses it.
    EXPECT_EQ(QFileInfo(folder).permissions() & (owner | QFileDevice::ExeOwner | others), owner | QFileDevice::ExeOwner);
    EXPECT_FALSE(TornaPrivado(dir.filePath(q("não-existe"))));
}

TEST(FuncoesArquivos, SessionRecordAdministratorAndDebugFlag)
{
    // Filled in on purpose, to show that InitFunctions clears the user name of an earlier session.
    InfoSessao().NomeDoUsuario = q("alguém");
    InitFunctions();
    EXPECT_FALSE(InfoSessao().NomeDaRede.isEmpty());
    EXPECT_FALSE(InfoSessao().UsuarioDoSistema.isEmpty());
    EXPECT_EQ(InfoSessao().PastaInicial, QDir::currentPath());
    EXPECT_TRUE(InfoSessao().NomeDoUsuario.isEmpty());

    // The name must match as a whole, ignoring case: "admin" passes, while the longer
    // "ADMINISTRADOR" and the empty name do not.
    const struct {
        const char *user;
        bool admin;
    } cases[] = {{"ADMIN", true}, {"admin", true}, {"ADMINISTRADOR", false}, {"", false}};
    for (const auto &c : cases) {
        InfoSessao().NomeDoUsuario = q(c.user);
        EXPECT_EQ(IsAdmin(), c.admin) << c.user;
    }
    InfoSessao().NomeDoUsuario.clear();

    const bool saved = DebugMode();
    // The order of these calls matters: 1 switches the mode on, -1 finds it on, 2 turns it off,
    // and the call without an argument then sees it off.
    EXPECT_TRUE(InDebug(1));
    EXPECT_TRUE(InDebug(-1));
    EXPECT_FALSE(InDebug(2));
    EXPECT_FALSE(InDebug());
    SetDebugMode(saved);
}

// ---------------------------------------------------------------------------------------------

namespace {

class FilesDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // A fatal assertion inside the base SetUp only returns from that function, so it is
        // checked here before any SQL runs.
        if (IsSkipped() || HasFatalFailure()) return;
        conn().Execute(q("CREATE TABLE Computadores (Código INTEGER PRIMARY KEY, Descrição VARCHAR(60), "
                         "DataDaInclusão TIMESTAMP, DataDeEdição TIMESTAMP, Ativo SMALLINT, Status INTEGER, "
                         "Computador VARCHAR(60))"));
        // One row for each computer and key. The type of ValorBytes is filled in because
        // PostgreSQL calls it BYTEA and the other engine BLOB.
        conn().Execute(q("CREATE TABLE Computadores_Configs (Computador INTEGER, Chave VARCHAR(120), "
                         "DataDeEdição TIMESTAMP, ValorString VARCHAR(255), ValorReal DOUBLE PRECISION, "
                         "ValorMemo TEXT, ValorBytes %1, Status INTEGER, PRIMARY KEY (Computador, Chave))")
                           .arg(isPostgres() ? q("BYTEA") : q("BLOB")));
    }
};

} // namespace

TEST_P(FilesDb, TheLogoPathIsReadOnceUntilReset)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(q("logo.png")), second = dir.filePath(q("marca.png"));
    // The files stay empty; it is enough for this test that they exist.
    for (const QString &path : {first, second}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString section = q("CONFIGURAÇÕES"), name = q("Logotipo\\Caminho");
    WriteSystemConfig(0, section, name, first);
    // Drops a path kept from an earlier test or engine, so the next call reads the store.
    LogoFileName(true);
    EXPECT_EQ(LogoFileName(), first);

    // The kept path now points to a missing file, so the answer is empty although the store
    // already names an existing one.
    QFile::remove(first);
    WriteSystemConfig(0, section, name, second);
    EXPECT_EQ(LogoFileName(), QString());   // the path read stays until a reset
    // The resetting call itself gives an empty string; only the call after it reads the new path.
    EXPECT_EQ(LogoFileName(true), QString());
    EXPECT_EQ(LogoFileName(), second);
    LogoFileName(true);
}

TEST_P(FilesDb, TheEndRollsBackAnOpenTransaction)
{
    // Created before the transaction begins, so the rollback takes back the inserted row and
    // leaves the table to be queried.
    conn().Execute(q("CREATE TABLE Marcas (Código INTEGER PRIMARY KEY)"));
    conn().BeginTransaction();
    conn().Execute(q("INSERT INTO Marcas (Código) VALUES (1)"));
    // Called with the transaction still open; the row must be gone afterwards, which a commit at
    // the end would not give.
    FinalizeFunctions();
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_TRUE(conn().Select(q("SELECT Código FROM Marcas")).rows.isEmpty());
}

// Gives the TEST_P cases above their parameters; without an instantiation they would have no runs.
INSTANTIATE_ENGINES(FilesDb);

#include "test_FuncoesArquivos.moc"
