// Backups: the schedule's text, the daily check with a fake runner and clock, real copies on
// each engine that restore to the same rows, the private files and folders, failures that
// are counted down, audited and told to the next administrator, the main window waiting for a
// copy, and the schedule's dialog driven by the keyboard.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/CopiaDoBanco.h"
#include "core/db/DataBase.h"
#include "core/schema/SchemaSync.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "security/Backups.h"
#include "security/fmDLBackup.h"
#include "shell/fmPR.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>
#include <atomic>
#include <sys/stat.h>

namespace {

// Returns the permission bits of the path itself: lstat does not follow a symbolic link, so a link
// never passes for the file it points to. A path that cannot be examined gives 0, which fails the
// comparisons with 0600 and 0700.
mode_t modo(const QString &caminho)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// The tables the copies are compared on, and their rows.
const QStringList kTabelas = {q("Unidades"), q("Computadores"), q("Conexões"), q("Auditoria"), q("Computadores_Configs")};

// Keyed by table name, so one EXPECT_EQ between two maps compares all the tables at once. The
// connection is a parameter because the same counts are taken on the live database and on the
// restored one.
QMap<QString, int> contagens(TConnection &c)
{
    QMap<QString, int> r;
    for (const QString &t : kTabelas) r[t] = c.Select(q("SELECT COUNT(*) FROM ") + t).rows.first().value(0).toInt();
    return r;
}

// Replaces only the value of the Initial Catalog item and leaves server, user and password as they
// were, which lets a test reach another database on the same server. The item's name is matched in
// any case; a string without it comes back unchanged.
QString comCatalogo(const QString &cs, const QString &catalogo)
{
    QStringList itens = cs.split(u';');
    for (QString &i : itens)
        if (i.startsWith(q("Initial Catalog="), Qt::CaseInsensitive)) i = q("Initial Catalog=") + catalogo;
    return itens.join(u';');
}

// Hidden entries are listed too, so a partial copy left under a dotted name would spoil the
// counts. A folder that does not exist gives an empty list, not an error.
QStringList arquivosEm(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Fixture for the tests that need a database. The clock, the starter and the copier of Backups are
// replaceable globals: a test sets the ones it needs and TearDown empties them all.
class Backup : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip in the base class does not leave this method by itself, so the rest has to be
        // passed over here.
        if (IsSkipped()) return;
        ASSERT_TRUE(pastas_.isValid());
        // Kept by value, since tests change the user and the letter rules in the shared session
        // object; TearDown writes this copy back.
        session_ = Funcoes::InfoSessao();
    }
    void TearDown() override
    {
        // A copy a failed assertion left running ends before the database goes.
        EXPECT_TRUE(QTest::qWaitFor([] { return Backups::RunningBackups() == 0; }, 60000));
        // Several of these functions capture a test's local variables by reference. They are
        // emptied only after the wait above, so no running copy loses its replacement, and before
        // the next test could call one that refers to dead variables.
        Backups::Relogio = {};
        Backups::IniciaBackup = {};
        Backups::Copiador = {};
        T_fmPR::RunningBackups = {};
        Funcoes::InfoSessao() = session_;
        SchemaDatabaseTest::TearDown();
    }
    // Stores the schedule for computer 0, the one the checks read, and resets the configuration so
    // that the next read does not answer with values kept from before the write.
    void agenda(const QString &texto)
    {
        Funcoes::WriteSystemConfig(0, Backups::Secao, Backups::ValorAgendamento, texto);
        Funcoes::ResetConfig();
    }
    // Resets before reading, because the value asked for may have been stored by a copy or a
    // dialog since the last read. An absent setting gives an empty text.
    QString setting(const QString &valor)
    {
        Funcoes::ResetConfig();
        return Funcoes::ReadSystemConfig(0, Backups::Secao, valor, QString());
    }
    // Counts every failure audited in this database so far, so a test with several failures must
    // compare it with a running total.
    int falhasAuditadas()
    {
        return DataBase::ResultQuery(q("SELECT COUNT(*) FROM Auditoria WHERE Local2 = 'Backups' AND Procedimento2 = 'Falha'"))
            .toInt();
    }
    // qWaitFor keeps handling events while it waits, unlike a plain sleep. The ASSERT leaves only
    // this helper: after a timeout the test is marked as failed but its next lines still run.
    void esperaOsBackups()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return Backups::RunningBackups() == 0; }, 60000)) << "a copy never ended";
    }
    // Only builds the path. The folder is not created, so a copy sent there has to make it, and
    // its mode can then be checked.
    QString pasta(const QString &nome) const { return pastas_.path() + u'/' + nome; }

    QTemporaryDir pastas_;
    Funcoes::TInfoSessao session_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The schedule's text

TEST(BackupAgendamento, ReadsEachItemAsTheDialogWroteItOrAsAnOlderVersionLeftIt)
{
    // Longer than the 260 characters a folder may have when read; the last case expects the first
    // 260 and no error.
    const QString longa = QString(300, u'p');
    struct Caso {
        QString texto;
        bool ativo;
        int remover;
        QString pasta;
    } casos[] = {
        {{}, true, 12, {}},                                                   // no setting: on
        {q("Ativo=0;Periodo=1D;Remover=30D;Pastas=\"/srv/copias\""), false, 30, q("/srv/copias")},
        {q("Ativo=1;Remover=30D"), true, 30, {}},
        {q("Ativo=x;Remover=trinta"), true, 12, {}},                         // anything but 0 is on
        {q("Remover=7"), true, 7, {}},
        {q("Pastas=\"(default)\""), true, 12, {}},
        {q("Pastas=/sem/aspas"), true, 12, q("/sem/aspas")},
        {q("Pastas=\"") + longa + u'"', true, 12, longa.left(260)},
    };
    // A missing or unreadable item falls back on its own without spoiling the others:
    // "Remover=trinta" gives 12 days, while "Remover=7" is accepted without its D. The folder is
    // read with or without quotes, and "(default)" in any case of letters tried here means the
    // empty folder.
    for (const Caso &c : casos) {
        const Backups::TAgendamento a = Backups::LeAgendamento(c.texto);
        EXPECT_EQ(a.Ativo, c.ativo) << c.texto.toStdString();
        EXPECT_EQ(a.Remover, c.remover) << c.texto.toStdString();
        EXPECT_EQ(a.Pasta, c.pasta) << c.texto.toStdString();
    }
}

// The folder is the last, quoted item of a text split by semicolons, so both characters are
// dropped from it: /srv/có;pias "novas" is stored as /srv/cópias novas. Days that are no number,
// "abc" or empty, are written as 12D.
TEST(BackupAgendamento, WritesTheItemsInOrderWithoutQuotesOrSemicolonsInTheFolder)
{
    struct Caso {
        bool ativo;
        QString remover, pasta, texto;
    } casos[] = {
        {true, q("30"), q("(Default)"), q("Ativo=1;Periodo=1D;Remover=30D;Pastas=\"\"")},
        {false, q("abc"), q("/srv/có;pias \"novas\""), q("Ativo=0;Periodo=1D;Remover=12D;Pastas=\"/srv/cópias novas\"")},
        {true, q(""), q("/b"), q("Ativo=1;Periodo=1D;Remover=12D;Pastas=\"/b\"")},
    };
    for (const Caso &c : casos) {
        // The days go in as the text typed in the dialog, not as a number, so the fallback to 12
        // belongs to this function and not to its caller.
        const QString texto = Backups::TextoDoAgendamento(c.ativo, c.remover, c.pasta);
        EXPECT_EQ(texto, c.texto);
        // and it reads back as written
        EXPECT_EQ(Backups::LeAgendamento(texto).Ativo, c.ativo);
    }
}

TEST(BackupAgendamento, AFolderTooLongForTheSettingsKeyIsNamedByItsHash)
{
    // The default folder uses the bare name; another folder is appended to it, which gives each
    // folder a last copy date of its own.
    EXPECT_EQ(Backups::ValorDoUltimo({}), q("Último"));
    EXPECT_EQ(Backups::ValorDoUltimo(q("/srv/b")), q("Último/srv/b"));
    // Two folders of 200 characters each must both fit the limit of 120 and still give different
    // names; with a shared name, a copy in one folder would count as done for the other.
    const QString a = Backups::ValorDoUltimo(QString(200, u'a')), b = Backups::ValorDoUltimo(QString(200, u'b'));
    EXPECT_LE(a.size() + Backups::Secao.size() + 2, 120);
    EXPECT_NE(a, b);
}

// ---------------------------------------------------------------------------------------------
// The copy's file name and pg_dump's arguments

TEST(CopiaDoBanco, NamesTheFileByTheLocalTimeAndTheDatabase)
{
    const QDateTime quando(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The stamp is year to second without separators: 4 March 2026, 05:06:07 becomes
    // 20260304050607. The next line shows that a folder ending in a slash does not get a second
    // one.
    EXPECT_EQ(CopiaDoBanco::NomeDoArquivo(q("/srv/b"), q("gestao"), quando), q("/srv/b/zzq_20260304050607.gestao.bak"));
    EXPECT_EQ(CopiaDoBanco::NomeDoArquivo(q("/srv/b/"), q("gestao"), quando), q("/srv/b/zzq_20260304050607.gestao.bak"));
    EXPECT_EQ(CopiaDoBanco::NomeDoBanco(q("Provider=PostgreSQL;Data Source=h;Initial Catalog=gestao;User ID=u")), q("gestao"));
    // An SQLite connection has no catalog, so the name is the last part of the file's path,
    // extension included.
    EXPECT_EQ(CopiaDoBanco::NomeDoBanco(q("Provider=SQLite;Data Source=/var/lib/bar/dados.db")), q("dados.db"));
}

TEST(CopiaDoBanco, PgDumpArgumentsNeverCarryAPasswordAndQuoteEveryValue)
{
    struct Caso {
        QString conexao, esperado;
    } casos[] = {
        {q("Provider=PostgreSQL;Data Source=srv:6543;Initial Catalog=gestao;User ID=caixa;Password=segredo"),
         q("--dbname=host='srv' port='6543' user='caixa' dbname='gestao'")},
        {q("Provider=PostgreSQL;Data Source=/run/postgresql;Initial Catalog=gestao;Password=segredo"),
         q("--dbname=host='/run/postgresql' dbname='gestao'")},
        // a name that would be an option or a second item stays one quoted value
        {q("Provider=PostgreSQL;Data Source=srv;Initial Catalog=x' password='segredo;User ID=-W"),
         q("--dbname=host='srv' user='-W' dbname='x\\' password=\\'segredo'")},
    };
    for (const Caso &c : casos) {
        // The order of the arguments matters outside this test as well: the restore further down
        // takes the last one as the connection to hand to pg_restore.
        const QStringList args = CopiaDoBanco::ArgumentosDoPgDump(c.conexao, q("/srv/b/zzq.bak"));
        EXPECT_EQ(args.mid(0, 3), (QStringList{q("--format=custom"), q("--no-password"), q("--file=/srv/b/zzq.bak")}));
        EXPECT_EQ(args.value(3), QStringLiteral("--lock-wait-timeout=%1").arg(TConnection::DefaultLockWait()));
        EXPECT_EQ(args.value(4), c.esperado) << c.conexao.toStdString();
        EXPECT_EQ(args.size(), 5);
        // The third case has the word inside its database name, where it rightly appears in the
        // arguments, so the search for the password is made only in the others.
        if (!c.conexao.contains(q("password='"))) {
            for (const QString &a : args) EXPECT_FALSE(a.contains(q("segredo"))) << a.toStdString();
        }
    }
}

TEST(CopiaDoBanco, NeverOverwritesAFileNorLeavesOneAfterAFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existente = dir.filePath(q("existente.bak"));
    QFile f(existente);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Six bytes of known content: the refused copies below must leave exactly these, and the size
    // check after the link case relies on that number.
    f.write("antigo");
    f.close();
    const QString banco = dir.filePath(q("dados.db"));
    {
        // A real database, closed before it is copied. With a valid source, the only reason left
        // for the next two calls to throw is the destination.
        TConnection c(q("Provider=SQLite;Data Source=") + banco);
        c.Open();
        c.Execute(q("CREATE TABLE T (A INTEGER)"));
        c.Close();
    }
    EXPECT_THROW(CopiaDoBanco::Copia(q("Provider=SQLite;Data Source=") + banco, existente), Exception);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antigo"));
    f.close();
    // A link planted where the copy goes is refused, and its target left alone.
    const QString link = dir.filePath(q("link.bak"));
    ASSERT_TRUE(QFile::link(existente, link));
    EXPECT_THROW(CopiaDoBanco::Copia(q("Provider=SQLite;Data Source=") + banco, link), Exception);
    EXPECT_EQ(QFileInfo(existente).size(), 6);
    // A database that is not there: the new file goes too.
    const QString novo = dir.filePath(q("novo.bak"));
    // Here the source is what is wrong and the destination is free, so this reaches the clean-up
    // of a file the copy itself would have made.
    EXPECT_THROW(CopiaDoBanco::Copia(q("Provider=SQLite;Data Source=") + dir.filePath(q("nenhum.db")), novo), Exception);
    EXPECT_FALSE(QFileInfo::exists(novo));
}

// ---------------------------------------------------------------------------------------------
// The daily check

TEST_P(Backup, TheScheduleDecidesWhetherAStartMakesACopy)
{
    // A TDateTime counts days, with the time as the fraction: adding 0.5 gives noon, 0.5 / 24
    // gives 00:30 and 23.9 / 24 gives 23:54. The day itself is arbitrary, since the clock is
    // replaced too.
    const TDateTime hoje = TDateTime::encode(2026, 5, 20);
    const TDateTime ontem = hoje - 1.0;
    const QString padrao = q("Último"), outra = q("Último/srv/outra");
    struct Caso {
        const char *nome;
        QString agendamento;
        QString valorDoUltimo;   // empty: no date stored
        TDateTime ultimo;
        TDateTime agora;
        bool copia;
        QString pasta;
    } casos[] = {
        {"no setting at all", {}, {}, {}, hoje + 0.5, true, {}},
        {"switched off", q("Ativo=0;Periodo=1D;Remover=12D;Pastas=\"\""), {}, {}, hoje + 0.5, false, {}},
        // yesterday 23:00 is stored as yesterday: 00:30 today is more than a day after it
        {"yesterday's copy, 00:30 today", {}, padrao, ontem, hoje + 0.5 / 24, true, {}},
        {"second start today", {}, padrao, hoje, hoje + 0.5 / 24, false, {}},
        {"late start today", {}, padrao, hoje, hoje + 23.9 / 24, false, {}},
        {"the date of another folder", q("Ativo=1;Periodo=1D;Remover=12D;Pastas=\"/srv/outra\""), padrao, hoje,
         hoje + 0.5, true, q("/srv/outra")},
        {"that folder's own date", q("Ativo=1;Periodo=1D;Remover=12D;Pastas=\"/srv/outra\""), outra, hoje, hoje + 0.5,
         false, {}},
    };
    // With only the day stored, yesterday's copy is 1.02 days old at 00:30 and a new one is due;
    // today's is 0.996 days old at 23:54 and still counts.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the schedule and the dates under every folder's name, so that no case inherits
        // the date of the one before.
        conn().Execute(q("DELETE FROM Computadores_Configs WHERE Computador = 0"));
        Funcoes::ResetConfig();
        if (!c.agendamento.isEmpty()) agenda(c.agendamento);
        // Stored as a whole number of days, the form in which a real copy leaves it; the time of
        // day is lost on purpose.
        if (!c.valorDoUltimo.isEmpty()) Funcoes::WriteSystemConfig(0, Backups::Secao, c.valorDoUltimo, int(c.ultimo.value()));
        Funcoes::ResetConfig();
        QStringList iniciados;
        Backups::Relogio = [&] { return c.agora; };
        // Only notes the folder it was asked for, so the decision is tested without making a copy.
        // The references captured here are used within this turn of the loop.
        Backups::IniciaBackup = [&](const QString &p) { iniciados << p; };
        Backups::VerificaBackups();
        EXPECT_EQ(iniciados.size(), c.copia ? 1 : 0);
        if (c.copia && !iniciados.isEmpty()) {
            EXPECT_EQ(iniciados.first(), c.pasta);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Real copies

TEST_P(Backup, ARealCopyRestoresToTheSameRowsInAPrivateFile)
{
    // Gives Auditoria a known load with accented text, so that the comparison after the restore is
    // not made on empty tables.
    for (int i = 0; i < 40; ++i)
        DataBase::SQLExec(q("INSERT INTO Auditoria (Local2, Procedimento2, Mensagem) VALUES (:L, :P, :M)"),
                          QVariantList{q("Teste"), q("Carga"), q("linha ção %1").arg(i)});
    const QString destino = pasta(q("copias"));
    agenda(Backups::TextoDoAgendamento(true, q("12"), destino));
    // Taken after the schedule is stored, which adds a row to Computadores_Configs, and before the
    // copy starts, because a finished copy stores its date in that same table. Moving this line
    // either way would make the counts differ.
    const QMap<QString, int> antes = contagens(conn());
    // One fixed instant serves the file name, the stored date and the second check at the end, so
    // a run that crosses midnight or a second gives the same result.
    const TDateTime agora = TDateTime::now();
    Backups::Relogio = [&] { return agora; };
    Backups::VerificaBackups();
    // The copy is already counted when the check returns, without waiting for events; whoever asks
    // right after a start sees it.
    EXPECT_EQ(Backups::RunningBackups(), 1);
    esperaOsBackups();
    EXPECT_EQ(falhasAuditadas(), 0) << setting(Backups::ValorFalha).toStdString();

    const QStringList arquivos = arquivosEm(destino);
    ASSERT_EQ(arquivos.size(), 1) << arquivos.join(u',').toStdString();
    const QString arquivo = destino + u'/' + arquivos.first();
    EXPECT_EQ(arquivos.first(), QFileInfo(CopiaDoBanco::NomeDoArquivo(destino, CopiaDoBanco::NomeDoBanco(db().connectionString()),
                                                                       agora.toQDateTime()))
                                    .fileName());
    // Only the owner may read the copy or enter the folder, which the copy had to create.
    EXPECT_EQ(modo(arquivo), mode_t(0600));
    EXPECT_EQ(modo(destino), mode_t(0700));
    EXPECT_EQ(setting(Backups::ValorDoUltimo(destino)).toInt(), int(agora.datePart().value()));

    // The copy opens as the database it was.
    if (!isPostgres()) {
        const QString restaurado = pasta(q("restaurado.db"));
        // The test opens a duplicate, so the backup file itself stays as the copy left it.
        ASSERT_TRUE(QFile::copy(arquivo, restaurado));
        TConnection c(q("Provider=SQLite;Data Source=") + restaurado);
        c.Open();
        EXPECT_EQ(contagens(c), antes);
        c.Close();
    } else {
        // The process number keeps two test runs on the same server from using the same database.
        const QString nome = QStringLiteral("gb_restaurado_%1").arg(QCoreApplication::applicationPid());
        // PostgreSQL cannot drop the database a connection is in, so creating and dropping are
        // done from the postgres one.
        TConnection admin(comCatalogo(db().connectionString(), q("postgres")));
        admin.Open();
        admin.Execute(q("DROP DATABASE IF EXISTS ") + nome);
        // template0 holds no local additions that could clash with the restored objects, and it is
        // the template that accepts another encoding.
        admin.Execute(q("CREATE DATABASE ") + nome + q(" TEMPLATE template0 ENCODING 'UTF8'"));
        // The server gives its version as one number, 160004 for 16.4; dividing by 10000 leaves
        // the major version, by which the matching pg_restore is chosen.
        const int versao = conn().Select(q("SHOW server_version_num")).rows.first().value(0).toString().toInt() / 10000;
        // Reuses the connection argument built for pg_dump, with the new database's name in it.
        // Without the owners, the restore does not need the original roles.
        const QStringList args = {CopiaDoBanco::ArgumentosDoPgDump(comCatalogo(db().connectionString(), nome), arquivo).last(),
                                  q("--no-owner"), arquivo};
        QProcess restauracao;
        restauracao.start(CopiaDoBanco::ProgramaDoPostgres(q("pg_restore"), versao), args);
        ASSERT_TRUE(restauracao.waitForFinished(120000));
        EXPECT_EQ(restauracao.exitCode(), 0) << restauracao.readAllStandardError().toStdString();
        {
            // Closed before the DROP below, which PostgreSQL refuses while another session is in
            // the database.
            TConnection c(comCatalogo(db().connectionString(), nome));
            c.Open();
            EXPECT_EQ(contagens(c), antes);
            c.Close();
        }
        admin.Execute(q("DROP DATABASE ") + nome);
        admin.Close();
    }

    // The next start the same day makes none.
    int iniciados = 0;
    // Counts the starts in place of making them. The clock still gives the same instant, so the
    // date stored by the copy above is what holds this one back.
    Backups::IniciaBackup = [&](const QString &) { ++iniciados; };
    Backups::VerificaBackups();
    EXPECT_EQ(iniciados, 0);
}

TEST_P(Backup, TheSynchronisationsCopyGoesToTheSameDefaultFolderAsTheSchedule)
{
    DataBaseCompare::SetBackupRoutine([] { DataBase::DoBackup(QString()); });
    const QString padrao = Backups::PastaPadrao();
    // Emptied first, because the test expects exactly one file there and another test may have
    // used the default folder.
    QDir(padrao).removeRecursively();
    try {
        DataBaseCompare::DoBackup();
    } catch (...) {
        // The fixture does not reset this routine, so it is removed on the way out of a failure as
        // well as after a success.
        DataBaseCompare::SetBackupRoutine({});
        throw;
    }
    DataBaseCompare::SetBackupRoutine({});
    EXPECT_EQ(Backups::PastaDeDestino(QString()), padrao);
    EXPECT_TRUE(padrao.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << "tests keep to their private folders";
    const QStringList arquivos = arquivosEm(padrao);
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos.first().startsWith(q("zzq_")));
    EXPECT_EQ(modo(padrao + u'/' + arquivos.first()), mode_t(0600));
    QDir(padrao).removeRecursively();
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_P(Backup, AFailureIsCountedDownAuditedAndToldToTheNextAdministratorOnly)
{
    const QString real = pasta(q("real"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString link = pasta(q("atalho"));
    ASSERT_TRUE(QFile::link(real, link));
    const QString arquivoComum = pasta(q("arquivo"));
    {
        QFile f(arquivoComum);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Caso {
        const char *nome;
        QString pasta;
        std::function<void()> prepara;
        const char *motivo;
    } casos[] = {
        {"a folder that is a symbolic link", link, {}, "link simbólico"},
        {"a file where the folder should be", arquivoComum, {}, "não é uma pasta"},
        {"the engine refuses", real,
         [] {
             // Stands in for the engine, so the failure comes from the copy itself after the
             // folder was accepted.
             Backups::Copiador = [](const QString &, const QString &, int) {
                 throw Exception(q("Desculpe, o disco está cheio."));
             };
         },
         "disco está cheio"},
        {"no connection to copy (before the copy begins)", real, [] { TConnection::SetDefault(nullptr); },
         "não há conexão"},
    };
    int esperadas = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case begins with the real copier, otherwise the full disk of the third case would
        // also answer in the fourth.
        Backups::Copiador = {};
        if (c.prepara) c.prepara();
        // No pointer is kept: from here the test follows the copy only through the count of
        // running ones.
        new ThBackup(c.pasta);
        // The fourth case takes the default connection away just for the construction above. It
        // has to be back before the audit and the settings are read.
        TConnection::SetDefault(&conn());
        esperaOsBackups();
        ++esperadas;
        EXPECT_EQ(falhasAuditadas(), esperadas);
        EXPECT_TRUE(setting(Backups::ValorFalha).contains(q(c.motivo))) << setting(Backups::ValorFalha).toStdString();
        EXPECT_TRUE(setting(Backups::ValorDoUltimo(c.pasta)).isEmpty()) << "a failure leaves the date";
        // Checked for every case: the link leads to this folder, so a copy that followed it would
        // show here, as would a partial file after the engine's error.
        EXPECT_TRUE(arquivosEm(real).isEmpty());
    }
    Backups::Copiador = {};
    // Newest first, so the row read is that of the last case.
    EXPECT_TRUE(DataBase::ResultQuery(q("SELECT Mensagem FROM Auditoria WHERE Local2 = 'Backups' ORDER BY Código DESC"))
                    .toString()
                    .contains(q("não há conexão")));

    // The next start: a user who is no administrator is told nothing, and the warning waits.
    Backups::IniciaBackup = [](const QString &) {};
    auto &caixas = ScriptedMessageBoxes::current();
    // The two users differ in rights by the second bit, which only the administrator below has.
    Funcoes::InfoSessao().TrocaUsuario(q("7"), q("CAIXA"), 1u);
    Backups::VerificaBackups();
    EXPECT_TRUE(caixas.shown().isEmpty());
    EXPECT_FALSE(setting(Backups::ValorFalha).isEmpty());
    // The administrator is told once.
    Funcoes::InfoSessao().TrocaUsuario(q("1"), q("ADMIN"), 1u | (1u << 1));
    Backups::VerificaBackups();
    ASSERT_EQ(caixas.shown().size(), 1);
    EXPECT_TRUE(caixas.last().text.contains(q("falhou"))) << caixas.last().text.toStdString();
    EXPECT_TRUE(caixas.last().text.contains(q("não há conexão")));
    EXPECT_TRUE(setting(Backups::ValorFalha).isEmpty());
    // Telling the administrator cleared the stored failure, so a further check has nothing to show
    // and the count of messages stays at 1.
    Backups::VerificaBackups();
    EXPECT_EQ(caixas.shown().size(), 1);
}

TEST_P(Backup, TheMainWindowClosesOnlyAfterTheRunningCopyAndAFailedOneLetsItClose)
{
    // The main window learns of running copies only through this function; it is connected here
    // because the window is created by the test itself.
    T_fmPR::RunningBackups = Backups::RunningBackups;
    // Atomic because the copier runs outside the main thread, while the timer that releases it and
    // the checks run in it.
    std::atomic<bool> solto{false};
    std::atomic<bool> terminou{false};
    Backups::Copiador = [&](const QString &, const QString &, int) {
        while (!solto) QThread::msleep(5);
        terminou = true;
    };
    const QString destino = pasta(q("lenta"));
    {
        T_fmPR principal;
        principal.show();
        new ThBackup(destino);
        // The copy cannot end before this fires, and it fires only if close() goes on handling
        // events while it waits. A close() that simply blocked would hang here.
        QTimer::singleShot(300, [&] { solto = true; });
        EXPECT_TRUE(principal.close());
        EXPECT_TRUE(terminou);
        EXPECT_EQ(Backups::RunningBackups(), 0);
    }
    EXPECT_FALSE(setting(Backups::ValorDoUltimo(destino)).isEmpty()) << "recorded before the window went";

    // A copy that fails at once: the counter is down again and the window closes.
    Backups::Copiador = [](const QString &, const QString &, int) { throw Exception(q("Desculpe, falhou.")); };
    {
        T_fmPR principal;
        principal.show();
        new ThBackup(destino);
        EXPECT_TRUE(principal.close());
        EXPECT_EQ(Backups::RunningBackups(), 0);
    }
    EXPECT_EQ(falhasAuditadas(), 1);
}

// ---------------------------------------------------------------------------------------------
// The schedule's dialog

namespace {

// Waits for the window and then for the control, since activation arrives through events and keys
// typed too early would go elsewhere. The focus is given as by the Tab key, like a user moving
// through the dialog.
void foca(QWidget *form, QWidget *control)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([control] { return QApplication::focusWidget() == control; }))
        << control->objectName().toStdString();
}

} // namespace

TEST_P(Backup, TheDialogShowsTheScheduleAndStoresWhatIsTyped)
{
    agenda(q("Ativo=1;Periodo=1D;Remover=30D;Pastas=\"\""));
    {
        T_fmDLBackup dlg;
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), q("Backup's (Cópias de segurança)"));
        EXPECT_EQ(dlg.cbBackup->text(), q("&Backup diário"));
        EXPECT_EQ(dlg.lbRemover->text(), q("Remover backups antigos após: "));
        EXPECT_EQ(dlg.lbRemover2->text(), q("dia(s)"));
        EXPECT_TRUE(dlg.cbBackup->isChecked());
        EXPECT_EQ(dlg.edRemover->text(), q("30"));
        EXPECT_EQ(dlg.edPasta->text(), q("(Default)"));
        // Entering the folder empties "(Default)"; a folder typed with a semicolon and quotes
        // keeps its case and accents, whatever the session's rules for letters.
        Funcoes::InfoSessao().CaixaAlta = true;
        Funcoes::InfoSessao().SemAcentuacao = true;
        foca(&dlg, dlg.edPasta);
        EXPECT_TRUE(dlg.edPasta->text().isEmpty());
        Teclado::Digita(q("/srv/cópias;\"2026\""));
        foca(&dlg, dlg.edRemover);
        // The 30 already there has to be selected, so that the typed 45 replaces it.
        dlg.edRemover->selectAll();
        Teclado::Digita(q("45"));
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(dlg.Confirmed);
    }
    // The semicolon and the quotes are gone from the folder and the accent is kept, although the
    // session asked for capitals without accents.
    EXPECT_EQ(setting(Backups::ValorAgendamento), q("Ativo=1;Periodo=1D;Remover=45D;Pastas=\"/srv/cópias2026\""));

    // A number that is none shows as 12; leaving the folder empty gives "(Default)" back.
    agenda(q("Ativo=1;Periodo=1D;Remover=xD;Pastas=\"/srv/b\""));
    {
        T_fmDLBackup dlg;
        dlg.show();
        // The dialog shows the fallback, but opening it writes nothing: the check after the
        // refused F12 still finds the xD.
        EXPECT_EQ(dlg.edRemover->text(), q("12"));
        foca(&dlg, dlg.edPasta);
        dlg.edPasta->selectAll();
        Teclado::Pressiona(Qt::Key_Backspace);
        foca(&dlg, dlg.edRemover);
        EXPECT_EQ(dlg.edPasta->text(), q("(Default)"));
        // Days left empty: the message names the field, focuses it and nothing is stored.
        dlg.edRemover->selectAll();
        Teclado::Pressiona(Qt::Key_Backspace);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_FALSE(dlg.Confirmed);
        ASSERT_FALSE(ScriptedMessageBoxes::current().shown().isEmpty());
        EXPECT_EQ(ScriptedMessageBoxes::current().last().text, q("Por favor, preencha o campo 'Dias para remoção'."));
        EXPECT_EQ(QApplication::focusWidget(), dlg.edRemover);
        EXPECT_EQ(setting(Backups::ValorAgendamento), q("Ativo=1;Periodo=1D;Remover=xD;Pastas=\"/srv/b\""));
        // Switched off, OK stores the rest as it stands, unchecked.
        foca(&dlg, dlg.cbBackup);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, q(" "));
        EXPECT_FALSE(dlg.cbBackup->isChecked());
        EXPECT_FALSE(dlg.edRemover->isEnabled());
        EXPECT_FALSE(dlg.edPasta->isEnabled());
        EXPECT_FALSE(dlg.lbRemover2->isEnabled());
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(dlg.Confirmed);
    }
    // Unchecked, the empty days no longer stop F12. They are stored as 12D, and the "(Default)" in
    // the folder field becomes an empty folder, as in the cases of TextoDoAgendamento above.
    EXPECT_EQ(setting(Backups::ValorAgendamento), q("Ativo=0;Periodo=1D;Remover=12D;Pastas=\"\""));
}

// Runs the TEST_P cases above on the engines; the ones that differ between them ask isPostgres()
// at run time.
INSTANTIATE_ENGINES(Backup);
