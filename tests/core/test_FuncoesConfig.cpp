// Local settings (the ini file per server and database) and the shared settings store in
// Computadores_Configs.

#include "TestDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QCoreApplication>
#include <cmath>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

using namespace Funcoes;

namespace {

// Checks two settings stores: an ini file on disk, written and read by the local functions, and
// rows in Computadores_Configs, used by the shared ones. LocalConfig supplies a private folder and
// a default connection that gives the ini file its name, while SharedConfig creates the tables in
// a test database. Both stores find their connection through TConnection's default, so tests that
// replace it set it back before they end. Many tests write a value as one type and read it as
// another, because the two stores differ in what they do with defaults, zeros and Booleans.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A private configuration folder and a default connection that has a connection string
// (never opened: local settings need only its name).
class LocalConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its private settings.
        ASSERT_TRUE(settings_.Set());
    }
    void TearDown() override { settings_.Restore(); }
    QString configFolder() const { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }

    // Server "srv01:5433" and database "Bar" lead to the file name srv01:5433.Bar.ini used below.
    PrivateLocalSettings settings_{QStringLiteral("Provider=PostgreSQL;Data Source=srv01:5433;Initial Catalog=Bar;User ID=caixa")};
};

} // namespace

TEST(FuncoesConfig, IniFileIsNamedAfterServerAndDatabase)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The name is the last part of Data Source after a slash or backslash, then the database, then
    // ".ini". So "SRV01\SQLEXPRESS" with "Bar" gives SQLEXPRESS.Bar.ini. A server of "." stands
    // for this machine's name, an absent part is left out along with its dot, and with neither
    // part the program's own file name is used.
    const struct {
        QString connectionString;
        QString expected;
    } cases[] = {
        {q("Provider=PostgreSQL;Data Source=srv01:5433;Initial Catalog=Bar;User ID=caixa"), q("srv01:5433.Bar.ini")},
        {q("Provider=SQLite;Data Source=/var/lib/gestão/dados.db"), q("dados.db.ini")},
        {q("Data Source=SRV01\\SQLEXPRESS;Initial Catalog=Bar"), q("SQLEXPRESS.Bar.ini")},
        {q("Data Source=SRV01"), q("SRV01.ini")},
        {q("Data Source=.;Initial Catalog=Bar"), QSysInfo::machineHostName() + q(".Bar.ini")},
        {q("Initial Catalog=Bar"), q("Bar.ini")},
        {q("Provider=SQLite"), exe + q(".ini")},
    };
    for (const auto &c : cases) EXPECT_EQ(ConfigIniFileName(c.connectionString), c.expected) << c.connectionString.toStdString();
}

// A key or section that would read back as something else is refused and the file stays
// as it was.
TEST(FuncoesConfig, KeysAndSectionsThatWouldBreakTheFileAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Teste.ini"));
    // An equals sign is harmless in a value, as the line is split at the first one; it is refused
    // only in a key.
    Funcoes::TIniFile(path).WriteString(QStringLiteral("Geral"), QStringLiteral("Nome"), QStringLiteral("a=b"));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();
    // Each key would be read back differently: "a=b" as key "a", one with a line break as several
    // lines, a blank one as no key, "[Seção]" as a section header and ";nota" as a comment.
    const QStringList keys = {QStringLiteral("a=b"), QStringLiteral("x\n[Outra]\ny"), QStringLiteral("x\ry"),
                              QStringLiteral(" "), QStringLiteral("[Seção]"), QStringLiteral(";nota")};
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        // A new object for each key, so that nothing held in memory from one attempt can affect
        // the next.
        Funcoes::TIniFile ini(path);
        EXPECT_THROW(ini.WriteString(QStringLiteral("Geral"), key, QStringLiteral("1")), Exception);
    }
    // A "]" would end the header early, a line break would split it, and an empty name would give
    // no section to find again.
    for (const QString &section : {QStringLiteral("A]B"), QStringLiteral("A\nB"), QString()}) {
        Funcoes::TIniFile ini(path);
        EXPECT_THROW(ini.WriteString(section, QStringLiteral("Chave"), QStringLiteral("1")), Exception);
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compares whole files byte by byte, so even a rewrite with the same settings in another
    // layout would be noticed.
    EXPECT_EQ(after.readAll(), original);
    EXPECT_EQ(Funcoes::TIniFile(path).ReadString(QStringLiteral("Geral"), QStringLiteral("Nome"), {}), QStringLiteral("a=b"));
}

// A settings file that cannot be written (here the process may not make files above a few
// bytes, as a full disk refuses them): the change is kept for the run, the file keeps what it
// had, and the operator is told once, naming the file and the setting; the next change that
// can be written is, and a later failure is told again.
TEST(FuncoesConfig, ASettingThatCouldNotBeWrittenIsToldOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Teste.ini"));
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("Geral"), QStringLiteral("Nome"), QStringLiteral("a"));
    const QByteArray original = readAll(path);
    auto &boxes = ScriptedMessageBoxes::current();
    // The box counts further down, 1 and then 2, are totals since this point.
    boxes.clear();
    struct rlimit antes {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    // By default this signal ends the process. When it is ignored, the write returns an error that
    // the code under test can handle.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead
    struct rlimit pequeno = antes;
    // Lowers only the soft limit; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    pequeno.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &pequeno), 0);
    // One value of 100 characters is already more than the 64 bytes allowed, so any file holding
    // it must fail to be written.
    const QString longo(100, u'x');
    ini.WriteString(q("Janela"), q("Posição"), longo);
    ini.WriteString(q("Janela"), q("Largura"), longo);   // the disk still full: not told again
    ::setrlimit(RLIMIT_FSIZE, &antes);
    // The limit and the handler are put back before the checks, because the limit covers every
    // file this process writes, including redirected test output.
    std::signal(SIGXFSZ, sinal);

    // A failed write must not leave a shortened or empty file in place of the old one.
    EXPECT_EQ(readAll(path), original);
    // Read from the same object, which still holds the change in memory.
    EXPECT_EQ(ini.ReadString(q("Janela"), q("Posição"), {}), longo) << "kept for the run";
    ASSERT_EQ(boxes.shown().size(), 1);
    // The message names Posição, the first setting that failed; the failure of Largura right after
    // it adds no box.
    EXPECT_EQ(boxes.last().text, q("Desculpe, as configurações deste computador não puderam ser gravadas no arquivo '%1'.\n"
                                   "A alteração de [Janela] Posição vale só até o sistema ser fechado. Libere espaço no disco, ou "
                                   "confira se o arquivo e a sua pasta podem ser gravados, e altere a configuração de novo.")
                                     .arg(path));
    // room again: the next change writes everything kept
    ini.WriteString(q("Janela"), q("Largura"), longo);
    // A new object has to read the file, so Posição is on disk now although only Largura was
    // written again.
    EXPECT_EQ(TIniFile(path).ReadString(q("Janela"), q("Posição"), {}), longo);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &pequeno), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    ini.WriteString(q("Janela"), q("Altura"), longo);
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);
    // The write that worked in between ended the silence, so the failure of Altura brings a second
    // box.
    EXPECT_EQ(boxes.shown().size(), 2) << "a new failure after a write that worked";
}

TEST_F(LocalConfig, ValuesOfEveryTypeRoundTripThroughAReadableFile)
{
    const QString section = q("CONFIGURAÇÕES");
    // The value contains " = ", which must come back whole and with its spaces.
    WriteLocalConfig(section, q("Descrição"), q("Café com açúcar = doce"));
    WriteLocalConfig(section, q("Largura"), 640);
    WriteLocalConfig(section, q("Visível"), true);
    WriteLocalConfig(section, q("Fator"), -1234.5);

    // The file lies in the user's configuration folder, named after server and database.
    const QString path = QDir(configFolder()).filePath(q("srv01:5433.Bar.ini"));
    ASSERT_EQ(ConfigIniFile()->FileName(), path);
    const QString text = QString::fromUtf8(readAll(path));
    EXPECT_TRUE(text.contains(q("[CONFIGURAÇÕES]\n"))) << text.toStdString();
    // Numbers are stored with a decimal comma, and the point of the C++ literal must not appear in
    // the file.
    EXPECT_TRUE(text.contains(q("Fator=-1234,5\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("Visível=1\n")));

    // Read back after the file was freed: what was written is on disk; names ignore case.
    CloseConfigIniFile();
    EXPECT_EQ(ReadLocalConfig(q("configurações"), q("DESCRIÇÃO"), "x"), q("Café com açúcar = doce"));
    EXPECT_EQ(ReadLocalConfig(section, q("Largura"), 0), 640);
    EXPECT_TRUE(ReadLocalConfig(section, q("Visível"), false));
    EXPECT_DOUBLE_EQ(ReadLocalConfig(section, q("Fator"), 0.0), -1234.5);
    // Absent keys, and keys that do not hold the type asked for, give the Default.
    EXPECT_EQ(ReadLocalConfig(section, q("Nada"), "padrão"), q("padrão"));
    // "Café com açúcar = doce" is not a number, so the Default 7 is returned and not 0; the
    // Boolean read on the next line works the same way.
    EXPECT_EQ(ReadLocalConfig(section, q("Descrição"), 7), 7);
    EXPECT_TRUE(ReadLocalConfig(section, q("Descrição"), true));
    EXPECT_DOUBLE_EQ(ReadLocalConfig(section, q("Nada"), 2.5), 2.5);
}

TEST_F(LocalConfig, DeleteFlagsRemoveKeysAndBooleansAreAlwaysWritten)
{
    const QString s = q("T_fmProdutos");
    WriteLocalConfig(s, q("Texto"), "a");
    // The last argument asks for an empty value to delete the key. Without it, as two lines
    // further down, the key stays and holds an empty text.
    WriteLocalConfig(s, q("Texto"), "", true);
    EXPECT_FALSE(ConfigIniFile()->ValueExists(s, q("Texto")));
    WriteLocalConfig(s, q("Texto"), "");
    EXPECT_TRUE(ConfigIniFile()->ValueExists(s, q("Texto")));

    WriteLocalConfig(s, q("Topo"), 10);
    WriteLocalConfig(s, q("Topo"), 0, true);
    // The unusual Default -1 shows that the key is gone, since a stored 0 would be returned as 0.
    EXPECT_EQ(ReadLocalConfig(s, q("Topo"), -1), -1);
    // Fator was never written in this test, so deleting an absent key must pass quietly.
    WriteLocalConfig(s, q("Fator"), 0.0, true);
    EXPECT_FALSE(ConfigIniFile()->ValueExists(s, q("Fator")));

    WriteLocalConfig(s, q("Marcado"), false, true);   // the flag never deletes a Boolean
    EXPECT_EQ(ConfigIniFile()->ReadString(s, q("Marcado"), q("?")), q("0"));
    WriteLocalConfig(s, q("Marcado"), 5);
    // The local store takes 5 as true; the shared store accepts only 1 after rounding.
    EXPECT_TRUE(ReadLocalConfig(s, q("Marcado"), false));   // any non-zero whole number
}

TEST_F(LocalConfig, WithoutConnectionStringReadersGiveZeroValuesAndWritersNothing)
{
    WriteLocalConfig(q("S"), q("K"), "guardado");
    // Lets go of the open file, so that the next call has to work out its file from the new
    // default connection.
    CloseConfigIniFile();
    TConnection none;
    TConnection::SetDefault(&none);
    EXPECT_EQ(ConfigIniFile(), nullptr);
    WriteLocalConfig(q("S"), q("K"), "outro");
    // Without a file the Default is ignored: the readers give an empty text, 0, false and 0.0,
    // although other values were passed in.
    EXPECT_EQ(ReadLocalConfig(q("S"), q("K"), "padrão"), QString());
    EXPECT_EQ(ReadLocalConfig(q("S"), q("K"), 9), 0);
    EXPECT_FALSE(ReadLocalConfig(q("S"), q("K"), true));
    EXPECT_EQ(ReadLocalConfig(q("S"), q("K"), 1.5), 0.0);

    // Also takes the default away from the local variable none before that is destroyed. Reading
    // "guardado" shows that the write of "outro" went nowhere.
    TConnection::SetDefault(&settings_.Connection());   // tried again on the next call
    EXPECT_EQ(ReadLocalConfig(q("S"), q("K"), "padrão"), q("guardado"));
}

TEST_F(LocalConfig, NewDatabaseStartsFromThePreferencesTemplate)
{
    // No setting has been written yet in this test, so the folder may not exist.
    ASSERT_TRUE(QDir().mkpath(configFolder()));
    QFile preferences(QDir(configFolder()).filePath(q("Preferências.ini")));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(q("[Geral]\nImpressora=Balcão\n").toUtf8());
    preferences.close();

    // The database has no ini file of its own yet, so its first use takes over the template's
    // contents; section and key match regardless of case.
    EXPECT_EQ(ReadLocalConfig(q("geral"), q("impressora"), ""), q("Balcão"));
    // Goes to the database's own file, as the check of the template's bytes below confirms.
    WriteLocalConfig(q("Geral"), q("Impressora"), "Cozinha");
    // The template itself is never changed.
    EXPECT_EQ(QString::fromUtf8(readAll(preferences.fileName())), q("[Geral]\nImpressora=Balcão\n"));
}

// ---------------------------------------------------------------------------------------------
// Shared settings

namespace {

// Creates both settings tables on the engine under test, so each case starts with no stored
// settings and no computer rows. The column widths matter to the tests: 255 characters for short
// text and 120 for the key.
class SharedConfig : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // The base SetUp can skip or fail without stopping this one, so both outcomes are checked
        // before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // On PostgreSQL a time without a precision keeps microseconds; three digits limit it to
        // milliseconds.
        const QString ts = isPostgres() ? q("TIMESTAMP(3)") : q("TIMESTAMP");
        conn().Execute(q("CREATE TABLE Computadores (Código INTEGER PRIMARY KEY, Descrição VARCHAR(60), "
                         "DataDaInclusão %1, DataDeEdição %1, Ativo SMALLINT, Status INTEGER, Computador VARCHAR(60))")
                           .arg(ts));
        // The primary key allows one row for each computer and key, so a second write has to
        // update the row and cannot add another.
        conn().Execute(q("CREATE TABLE Computadores_Configs (Computador INTEGER, Chave VARCHAR(120), DataDeEdição %1, "
                         "ValorString VARCHAR(255), ValorReal %2, ValorMemo TEXT, ValorBytes %3, Status INTEGER, "
                         "PRIMARY KEY (Computador, Chave))")
                           .arg(ts, isPostgres() ? q("DOUBLE PRECISION") : q("REAL"),
                                isPostgres() ? q("BYTEA") : q("BLOB")));
    }
    // The stored row of computer 0 and the key: ValorString, ValorMemo, ValorReal, ValorBytes,
    // Status, DataDeEdição; empty when there is no row.
    QVariantList row(const QString &key, int computer = 0)
    {
        const TSqlRows r = conn().Select(q("SELECT ValorString, ValorMemo, ValorReal, ValorBytes, Status, DataDeEdição "
                                           "FROM Computadores_Configs WHERE Computador = :C AND Chave = :K"),
                                         {computer, key});
        // Copied element by element into the list type the tests use.
        return r.rows.isEmpty() ? QVariantList() : QVariantList(r.rows[0].begin(), r.rows[0].end());
    }
};

} // namespace

TEST_P(SharedConfig, FirstUseCreatesTheAllComputersRowOnce)
{
    EXPECT_EQ(ComputadorDefault(), 0);
    // No row for computer 0 exists yet; this write creates it along with the setting.
    WriteSystemConfig(0, q("CONFIGURAÇÕES"), q("Enter"), true);
    EXPECT_TRUE(ReadSystemConfig(0, q("CONFIGURAÇÕES"), q("Enter"), false));
    const TSqlRows r = conn().Select(q("SELECT Código, Descrição, Ativo, Status, Computador, DataDaInclusão, "
                                       "DataDeEdição FROM Computadores"));
    // One write and one read have taken place, and still there must be a single row.
    ASSERT_EQ(r.rows.size(), 1);
    const auto &c = r.rows[0];
    EXPECT_EQ(VarAsInteger(c[0]), 0);
    EXPECT_EQ(VarAsString(c[1]), q("(GERAL)"));
    EXPECT_EQ(VarAsInteger(c[2]), 1);
    EXPECT_EQ(VarAsInteger(c[3]), 0);
    EXPECT_EQ(VarAsString(c[4]), q("..."));
    EXPECT_GT(VarAsDateTime(c[5]).value(), 0);
    // Both dates must come from one reading of the clock; two readings could differ by a few
    // milliseconds.
    EXPECT_EQ(VarAsDateTime(c[5]), VarAsDateTime(c[6]));
}

TEST_P(SharedConfig, AnExistingAllComputersRowIsKept)
{
    // The description differs from the "(GERAL)" given to a row created automatically, so an
    // overwrite would show.
    conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Ativo, Status, Computador) "
                     "VALUES (0, 'Todos', 1, 0, 'x')"));
    WriteSystemConfig(0, q("S"), q("N"), "v");
    const TSqlRows r = conn().Select(q("SELECT Descrição FROM Computadores"));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(VarAsString(r.rows[0][0]), q("Todos"));
}

TEST_P(SharedConfig, TextMovesBetweenTheShortAndTheLongColumn)
{
    // The stored key is a backslash, the section, another backslash and the name. The name may
    // contain backslashes itself, as here.
    const QString key = q("\\CONFIGURAÇÕES\\Logotipo\\Caminho");
    const QString section = q("CONFIGURAÇÕES"), name = q("Logotipo\\Caminho");
    // Starts from a row with a number, bytes and status 7, so that the text written next has
    // something to clear.
    conn().Execute(q("INSERT INTO Computadores_Configs (Computador, Chave, ValorReal, ValorBytes, Status) "
                     "VALUES (0, :K, 3, :B, 7)"),
                   {key, QByteArray("\x01\x02", 2)});

    const QString longText = QString(255, u'ç') + u'!';   // 256 characters, 513 bytes in UTF-8
    // With 256 characters the text is one too long for ValorString, so it goes to ValorMemo and
    // ValorString becomes null.
    WriteSystemConfig(0, section, name, longText);
    QVariantList r = row(key);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(VarIsNull(r[0]));
    EXPECT_EQ(VarAsString(r[1]), longText);
    EXPECT_TRUE(VarIsNull(r[2]));
    EXPECT_TRUE(VarIsNull(r[3]));
    EXPECT_EQ(VarAsInteger(r[4]), 7);   // an edited row keeps its status
    // TDateTime counts in days, so 1/24 is one hour; the edit time must lie within an hour of now.
    EXPECT_LT(std::abs(VarAsDateTime(r[5]) - TDateTime::now()), 1.0 / 24);
    EXPECT_EQ(ReadSystemConfig(0, section, name, "padrão"), longText);

    const QString fits(255, u'ã');   // counts characters, not bytes
    // At 255 characters the text fits exactly and moves to ValorString, and the old long text must
    // be cleared, or the row would hold two values.
    WriteSystemConfig(0, section, name, fits);
    r = row(key);
    EXPECT_EQ(VarAsString(r[0]), fits);
    EXPECT_TRUE(VarIsNull(r[1]));

    WriteSystemConfig(0, section, name, "/srv/logo.png");
    r = row(key);
    EXPECT_EQ(VarAsString(r[0]), q("/srv/logo.png"));
    EXPECT_TRUE(VarIsNull(r[1]));
    EXPECT_EQ(ReadSystemConfig(0, section, name, "padrão"), q("/srv/logo.png"));
}

// A key longer than its column is refused on both engines, counted in characters; one that
// fits exactly is written.
TEST_P(SharedConfig, KeysLongerThanTheColumnAreRefusedOnBothEngines)
{
    const QString section = q("S");
    const QString fits = QString(117, u'ç');   // "\S\" and 117 characters: 120
    WriteSystemConfig(0, section, fits, "sim");
    // The two backslashes and "S" take 3 characters, so 117 more make exactly 120, the widest key
    // allowed.
    EXPECT_EQ(ReadSystemConfig(0, section, fits, "não"), q("sim"));
    const QString longer = fits + u'x';
    // One character more makes 121. The message quotes the full key, with its section, so the
    // operator can see which setting was meant.
    EXPECT_EQ(MessageOf([&] { WriteSystemConfig(0, section, longer, "sim"); }),
              q("Desculpe, a chave de configuração '\\S\\%1' tem 121 caracteres e o máximo é 120.").arg(longer));
    // Only the key that fitted is stored; the refused one left no row.
    EXPECT_EQ(conn().Select(q("SELECT COUNT(*) FROM Computadores_Configs WHERE Computador = 0 AND Chave <> ''")).rows[0][0].toInt(), 1);
}

TEST_P(SharedConfig, NumbersAndBooleansLiveInValorReal)
{
    const QString s = q("CONFIGURAÇÕES");
    // Puts text in the row first, so the number written next has to clear ValorString as well as
    // set ValorReal.
    WriteSystemConfig(0, s, q("Taxa"), "texto antigo");
    WriteSystemConfig(0, s, q("Taxa"), 12.5);
    QVariantList r = row(q("\\CONFIGURAÇÕES\\Taxa"));
    EXPECT_TRUE(VarIsNull(r[0]));
    EXPECT_TRUE(VarIsNull(r[1]));
    EXPECT_DOUBLE_EQ(VarAsFloat(r[2]), 12.5);
    EXPECT_EQ(VarAsInteger(r[4]), 0);   // a new row's status
    // Read as text, a number takes a decimal comma; a whole number such as 40 below comes without
    // decimals.
    EXPECT_EQ(ReadSystemConfig(0, s, q("Taxa"), ""), q("12,5"));
    EXPECT_DOUBLE_EQ(ReadSystemConfig(0, s, q("Taxa"), 0.0), 12.5);

    WriteSystemConfig(0, s, q("Mesas"), 40);
    EXPECT_EQ(ReadSystemConfig(0, s, q("Mesas"), ""), q("40"));
    EXPECT_EQ(ReadSystemConfig(0, s, q("Mesas"), 0), 40);

    WriteSystemConfig(0, s, q("CaixaAlta"), true);
    EXPECT_DOUBLE_EQ(VarAsFloat(row(q("\\CONFIGURAÇÕES\\CaixaAlta"))[2]), 1.0);
    EXPECT_TRUE(ReadSystemConfig(0, s, q("CaixaAlta"), false));
    WriteSystemConfig(0, s, q("CaixaAlta"), 2);
    // The stored 2 is neither true nor absent: a shared Boolean is true only when the number
    // rounds to 1, and the Default true is not used because the row exists.
    EXPECT_FALSE(ReadSystemConfig(0, s, q("CaixaAlta"), true));

    // Whole numbers round halves to even.
    const struct {
        double stored;
        int expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.6, 3}, {0.5, 0}};
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0, while 2.6 simply
    // rounds to 3. The Default 99 would show up if the row were not found.
    for (const auto &c : cases) {
        WriteSystemConfig(0, s, q("Arredonda"), c.stored);
        EXPECT_EQ(ReadSystemConfig(0, s, q("Arredonda"), 99), c.expected) << c.stored;
    }
    // A Boolean read of 1.4 rounds to 1.
    WriteSystemConfig(0, s, q("Arredonda"), 1.4);
    EXPECT_TRUE(ReadSystemConfig(0, s, q("Arredonda"), false));
}

TEST_P(SharedConfig, DeleteFlagsRemoveTheRowElseEmptyValuesStay)
{
    const QString s = q("S");
    WriteSystemConfig(0, s, q("T"), "x");
    // Without the delete flag the row stays, but its text and number columns all become null.
    WriteSystemConfig(0, s, q("T"), "");
    QVariantList r = row(q("\\S\\T"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(VarIsNull(r[0]) && VarIsNull(r[1]) && VarIsNull(r[2]));
    // The Default is for a missing row only; a row whose columns are null reads as empty text.
    EXPECT_EQ(ReadSystemConfig(0, s, q("T"), "padrão"), QString());   // a row: no Default

    WriteSystemConfig(0, s, q("T"), "", true);
    EXPECT_TRUE(row(q("\\S\\T")).isEmpty());
    WriteSystemConfig(0, s, q("T"), "", true);   // nothing to delete: still nothing
    EXPECT_TRUE(row(q("\\S\\T")).isEmpty());

    WriteSystemConfig(0, s, q("N"), 3);
    WriteSystemConfig(0, s, q("N"), 0, true);
    EXPECT_TRUE(row(q("\\S\\N")).isEmpty());
    WriteSystemConfig(0, s, q("B"), true);
    // Here the flag does delete a false Boolean, unlike in the local store, where Booleans are
    // kept.
    WriteSystemConfig(0, s, q("B"), false, true);
    EXPECT_TRUE(row(q("\\S\\B")).isEmpty());
    // Without the flag, false is stored like any other value and the row appears again.
    WriteSystemConfig(0, s, q("B"), false);
    EXPECT_FALSE(row(q("\\S\\B")).isEmpty());
}

TEST_P(SharedConfig, AComputerDoesNotFallBackToTheAllComputersRow)
{
    WriteSystemConfig(0, q("S"), q("Impressora"), "Balcão");
    WriteSystemConfig(0, q("S"), q("Colunas"), 48);
    // Computer 5 has no row of its own, so the caller's Default is returned and not "Balcão" from
    // computer 0.
    EXPECT_EQ(ReadSystemConfig(5, q("S"), q("Impressora"), "padrão"), q("padrão"));
    EXPECT_EQ(ReadSystemConfig(5, q("S"), q("Colunas"), 40), 40);
    WriteSystemConfig(5, q("S"), q("Impressora"), "Cozinha");
    EXPECT_EQ(ReadSystemConfig(5, q("S"), q("Impressora"), ""), q("Cozinha"));
    // The write for computer 5 left the row of computer 0 as it was.
    EXPECT_EQ(ReadSystemConfig(0, q("S"), q("Impressora"), ""), q("Balcão"));
    EXPECT_EQ(QryComputer_Configs(5, q("\\S\\Impressora")).rows.size(), 1);
}

TEST_P(SharedConfig, WritesFromTwoWorkstationsOnANewKeyBothSucceed)
{
    // A second connection to the same database plays the other workstation.
    auto other = db().connect();
    WriteSystemConfig(0, q("S"), q("K"), "primeiro");
    // The other workstation did not see the row before writing: the last write wins.
    TConnection::SetDefault(other.get());
    // The key already exists by now, so a plain insert would break the primary key; the write has
    // to replace the value.
    WriteSystemConfig(0, q("S"), q("K"), "segundo");
    // Put back before the second connection goes out of scope, so the default never refers to a
    // destroyed object.
    TConnection::SetDefault(&conn());
    EXPECT_EQ(ReadSystemConfig(0, q("S"), q("K"), ""), q("segundo"));
}

TEST_P(SharedConfig, WithoutAnOpenConnectionTheKeyIsNamed)
{
    // The same message is expected from a read without a default connection and from a write over
    // one that was not opened. It contains the full key, so the setting being asked for is known.
    const QString expected = q("Aplicação não conectada\r\n\r\nChave requerida '\\CONFIGURAÇÕES\\Enter'.");
    TConnection::SetDefault(nullptr);
    try {
        ReadSystemConfig(0, q("CONFIGURAÇÕES"), q("Enter"), true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), expected);
    }
    // Has a connection string but is never opened, which must count as not connected.
    TConnection closed(db().connectionString());
    TConnection::SetDefault(&closed);
    try {
        WriteSystemConfig(0, q("CONFIGURAÇÕES"), q("Enter"), true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), expected);
    }
    // The default still refers to the local variable closed, which is about to be destroyed.
    TConnection::SetDefault(&conn());
}

TEST_P(SharedConfig, ConfigurableWordsAreReadThroughTheStore)
{
    WriteSystemConfig(0, q("NOMENCLATURAS"), q("Mesa"), "Comanda");
    // Makes the lookup of words go to the shared settings, where the section NOMENCLATURAS now
    // holds a replacement for "Mesa".
    InstallSharedSettingsReader();
    // Words already looked up are kept, so without this an earlier answer for "Mesa" could hide
    // the new setting.
    ResetNomenclaturaCache();
    EXPECT_EQ(Nomenclatura2(q("Mesa")), q("Comanda"));
    // A word without a setting comes back unchanged.
    EXPECT_EQ(Nomenclatura2(q("Garçom")), q("Garçom"));
    // Removes the reader and then empties the cache, so that "Comanda" does not turn up in later
    // tests.
    SetSharedSettingReader(nullptr);
    ResetNomenclaturaCache();
}

// Supplies the engines for the SharedConfig cases, so each one runs against every engine set up
// for the tests.
INSTANTIATE_ENGINES(SharedConfig);
