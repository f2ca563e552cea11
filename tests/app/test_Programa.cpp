// The program itself, started as an operator starts it, on a private X server (Xvfb) and in a
// home folder of its own: the first run builds the settings file and the SQLite database and
// stops at the login; the next one logs in unattended, shows the main window (kept as a
// screenshot under <build>/artifacts) and, ended by SIGTERM as a desktop logout ends it, still
// stamps the session's exit time. Without Xvfb, xwininfo or xdotool the tests are skipped,
// except under CI (CI=true), where that is a failure.

#include "Conexao.h"
#include "Funcoes.h"
#include "FuncoesReplicacao.h"
#include "T_dm.h"
#include "dlLogin.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

namespace {

QString q(const char *utf8) { return QString::fromUtf8(utf8); }

const QString MainTitle = q("GestãoBar");           // the main window and every message box
const QString LoginTitle = q("Entrar GestãoBar");
// A cold start of a debug build on a busy machine, with the database being created.
constexpr int StartTimeout = 60000;

// A private X server; it picks a free display and tells its number on standard output.
class XServer {
public:
    ~XServer()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished();
    }
    // The display (":3"), or empty with the reason in error. Black root window: a screenshot
    // of a window that failed to paint shows as blank.
    QString start(QString &error)
    {
        process_.start(q("Xvfb"), {q("-displayfd"), q("1"), q("-screen"), q("0"), q("1280x800x24"), q("-nolisten"),
                                   q("tcp"), q("-br")});
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && timer.elapsed() < 15000)
            process_.waitForReadyRead(250);
        const QString number = QString::fromLatin1(process_.readLine()).trimmed();
        if (number.isEmpty()) error = q("Xvfb não informou o display: ") + QString::fromLocal8Bit(process_.readAllStandardError());
        return number.isEmpty() ? QString() : u':' + number;
    }

private:
    QProcess process_;
};

struct XWindow {
    QString id, title;
    bool mapped = false;
    bool dialog = false;   // a dialog or a message box, not a main window
    QRect geometry;        // on the screen
};

QString xwininfo(const QString &display, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("DISPLAY"), display);
    env.insert(q("LC_ALL"), q("C.UTF-8"));   // titles as UTF-8, not escaped
    p.setProcessEnvironment(env);
    p.start(q("xwininfo"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The windows of the display with that title, and their state.
QList<XWindow> windows(const QString &display, const QString &title)
{
    static const QRegularExpression line(q(R"re(^\s+(0x[0-9a-fA-F]+) "(.*)": \()re"), QRegularExpression::MultilineOption);
    static const QRegularExpression dialogType(q(R"(^\s+Dialog$)"), QRegularExpression::MultilineOption);
    const auto number = [](const QString &text, const char *label) {
        const QRegularExpression re(q(label) + q(R"(:\s+(-?\d+))"));
        return re.match(text).captured(1).toInt();
    };
    QList<XWindow> found;
    for (auto it = line.globalMatch(xwininfo(display, {q("-root"), q("-tree")})); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2) != title) continue;
        XWindow w;
        w.id = m.captured(1);
        w.title = m.captured(2);
        const QString info = xwininfo(display, {q("-wm"), q("-stats"), q("-id"), w.id});
        w.mapped = info.contains(q("Map State: IsViewable"));
        w.dialog = dialogType.match(info).hasMatch();
        w.geometry = QRect(number(info, "Absolute upper-left X"), number(info, "Absolute upper-left Y"),
                           number(info, "Width"), number(info, "Height"));
        found << w;
    }
    return found;
}

int distinctColours(const QImage &image, const QRect &area)
{
    const QRect r = area.intersected(image.rect());
    QSet<QRgb> colours;
    for (int y = r.top(); y <= r.bottom() && colours.size() < 16; ++y)
        for (int x = r.left(); x <= r.right(); ++x) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

class Programa : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xwininfo", "xdotool"})
            if (QStandardPaths::findExecutable(q(tool)).isEmpty()) {
                if (qgetenv("CI") == "true") FAIL() << tool << " não está instalado (tools/deps.sh)";
                GTEST_SKIP() << tool << " não está instalado (tools/deps.sh)";
            }
        ASSERT_TRUE(home_.isValid());
        const QString beside = QFileInfo(q(GESTAOBAR_PROGRAM)).dir().filePath(q("System.ini"));
        ASSERT_FALSE(QFileInfo::exists(beside)) << beside.toStdString() << " would be used instead of the test's own";
        QString error;
        display_ = x_.start(error);
        ASSERT_FALSE(display_.isEmpty()) << error.toStdString();
    }

    QString path(const char *relative) const { return QDir(home_.path()).filePath(q(relative)); }
    QString database() const { return path(".local/share/GestaoBar/gestaobar.db"); }
    std::unique_ptr<TConnection> connect() const
    {
        auto conn = std::make_unique<TConnection>(q("Provider=SQLite;Data Source=") + database());
        conn->Open();
        return conn;
    }

    // Starts the program in the test's home folder and display, input on its standard input.
    void start(QProcess &program, const QStringList &args, const QByteArray &input = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(q("HOME"), home_.path());
        env.insert(q("XDG_CONFIG_HOME"), path(".config"));
        env.insert(q("XDG_DATA_HOME"), path(".local/share"));
        env.insert(q("XDG_CACHE_HOME"), path(".cache"));
        env.insert(q("XDG_RUNTIME_DIR"), home_.path());   // private: mode 0700
        env.insert(q("DISPLAY"), display_);
        env.insert(q("QT_QPA_PLATFORM"), q("xcb"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(q(GESTAOBAR_PROGRAM), args);
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
        if (!input.isEmpty()) program.write(input);
        program.closeWriteChannel();
    }
    static std::string output(QProcess &program) { return program.readAll().toStdString(); }

    // The program warns before anything else when the disk that holds it is nearly full, as
    // a build machine's may be: then the test answers that box with Enter, as the operator
    // would, and the start goes on. Read just before the program reads it.
    static bool diskWarningDue()
    {
        const QStorageInfo volume(QFileInfo(q(GESTAOBAR_PROGRAM)).absolutePath());
        return volume.isValid() && volume.isReady()
               && T_dm::EspacoEmDiscoBaixo(volume.bytesAvailable(), volume.bytesTotal());
    }
    void answerDiskWarning(QProcess &program, bool due)
    {
        if (!due) return;
        const std::optional<XWindow> box = waitForWindow(program, MainTitle, true);
        ASSERT_TRUE(box) << "no low-disk warning " << output(program);
        pressEnter(box->id);
        EXPECT_TRUE(waitFor(program, MainTitle, [&](const QList<XWindow> &open) {
            return std::none_of(open.begin(), open.end(), [&](const XWindow &w) { return w.id == box->id && w.mapped; });
        })) << "the low-disk warning stayed open after Enter";
    }
    void pressEnter(const QString &window)
    {
        QProcess key;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(q("DISPLAY"), display_);
        key.setProcessEnvironment(env);
        key.setProcessChannelMode(QProcess::MergedChannels);
        key.start(q("xdotool"), {q("windowfocus"), window, q("key"), q("Return")});
        ASSERT_TRUE(key.waitForFinished(10000) && key.exitCode() == 0) << output(key);
    }

    // Waits until a window of the program with that title is on screen.
    std::optional<XWindow> waitForWindow(QProcess &program, const QString &title, bool dialog)
    {
        std::optional<XWindow> found;
        waitFor(program, title, [&](const QList<XWindow> &open) {
            for (const XWindow &w : open)
                if (w.mapped && w.dialog == dialog) found = w;
            return found.has_value();
        });
        return found;
    }
    // Looks at the program's windows with that title until done says so, the program ends or
    // the time runs out; true when done.
    bool waitFor(QProcess &program, const QString &title, const std::function<bool(const QList<XWindow> &)> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < StartTimeout && program.state() != QProcess::NotRunning) {
            if (done(windows(display_, title))) return true;
            program.waitForFinished(250);
        }
        return false;
    }

    // Keeps a picture of the screen in <build>/artifacts and checks that the window's area
    // shows something: a window just mapped may need a moment to paint.
    void screenshot(const char *name, const QRect &area)
    {
        const QString file = QDir(q(GESTAOBAR_ARTIFACTS)).filePath(q(name));
        ASSERT_TRUE(QDir().mkpath(q(GESTAOBAR_ARTIFACTS)));
        int colours = 0;
        for (int attempt = 0; attempt < 20 && colours < 3; ++attempt) {
            if (attempt > 0) QThread::msleep(250);
            QFile::remove(file);
            QProcess grab;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(q("DISPLAY"), display_);
            env.insert(q("QT_QPA_PLATFORM"), q("xcb"));
            grab.setProcessEnvironment(env);
            grab.setProcessChannelMode(QProcess::MergedChannels);
            grab.start(q(GESTAOBAR_SCREENSHOT), {file});
            ASSERT_TRUE(grab.waitForFinished(30000) && grab.exitCode() == 0) << output(grab);
            const QImage image(file);
            ASSERT_FALSE(image.isNull()) << file.toStdString();
            colours = distinctColours(image, area);
        }
        std::cout << "Captura de tela: " << file.toStdString() << std::endl;
        EXPECT_GE(colours, 3) << "window area blank in " << file.toStdString();
    }

    // SIGTERM (QProcess::terminate), then the exit code of an orderly end.
    static int terminate(QProcess &program)
    {
        program.terminate();
        if (!program.waitForFinished(StartTimeout)) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "no end after SIGTERM";
            return -1;
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed by the signal";
        return program.exitCode();
    }

    QTemporaryDir home_;
    XServer x_;
    QString display_;
};

TEST_F(Programa, FirstRunsBuildTheDatabaseThenWorkUntilSIGTERM)
{
    // A fresh home: settings file, database and tables are created, then the login asks. The
    // signal there ends the start-up as a cancelled login does.
    {
        QProcess program;
        const bool warning = diskWarningDue();
        ASSERT_NO_FATAL_FAILURE(start(program, {}));
        ASSERT_NO_FATAL_FAILURE(answerDiskWarning(program, warning));
        ASSERT_TRUE(waitForWindow(program, LoginTitle, true)) << output(program);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }
    ASSERT_TRUE(QFileInfo::exists(path(".config/GestaoBar/System.ini")));
    ASSERT_TRUE(QFileInfo::exists(database()));
    {
        // The first administrator, as the login dialog creates it on a database without users
        // (the command line verifies users, it creates none).
        const auto conn = connect();
        TConnection::SetDefault(conn.get());
        EXPECT_EQ(conn->Select(q("SELECT COUNT(*) FROM Conexões")).rows[0][0].toInt(), 0);
        Funcoes::Unidade_Replicacao(true);
        const bool created = dlLogin::CriaAdministrador(q("admin"));
        // The initial password is refused without a dialog to replace it: give it a new one,
        // as the first login in the dialog does.
        if (created)
            dlLogin::GravaSenha(conn->Select(q("SELECT Código FROM Fornecedores WHERE Usuário = 1")).rows[0][0].toString(),
                                q("Teste#2026"));
        TConnection::SetDefault(nullptr);
        ASSERT_TRUE(created);
    }

    // Unattended login, the main window, and SIGTERM instead of "Sair": no window manager
    // here to close it, as at a desktop logout.
    {
        QProcess program;
        const bool warning = diskWarningDue();
        ASSERT_NO_FATAL_FAILURE(start(program, {q("/U:admin"), q("/S:-")}, "Teste#2026\n"));
        ASSERT_NO_FATAL_FAILURE(answerDiskWarning(program, warning));
        const std::optional<XWindow> main = waitForWindow(program, MainTitle, false);
        ASSERT_TRUE(main) << output(program);
        EXPECT_GT(main->geometry.width(), 100);
        screenshot("main-window.png", main->geometry);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }

    const auto conn = connect();
    const QString host = QSysInfo::machineHostName().isEmpty() ? q("..") : QSysInfo::machineHostName();
    const TSqlRows computers = conn->Select(q("SELECT Código FROM Computadores WHERE Computador = :M"), {host});
    ASSERT_EQ(computers.rows.size(), 1) << "one row for this host over both runs";
    const TSqlRows sessions = conn->Select(
        q("SELECT c.Computador, f.Nome, c.DataDaSaída FROM Conexões c JOIN Fornecedores f ON f.Código = c.Usuário"));
    ASSERT_EQ(sessions.rows.size(), 1);
    EXPECT_EQ(sessions.rows[0][0].toInt(), computers.rows[0][0].toInt());
    EXPECT_EQ(sessions.rows[0][1].toString(), q("ADMIN"));
    EXPECT_FALSE(sessions.rows[0][2].isNull()) << "the end by signal stamps the exit time";
}

TEST_F(Programa, SystemIniWithoutConnectionStringEndsAfterItsMessage)
{
    ASSERT_TRUE(QDir().mkpath(path(".config/GestaoBar")));
    QFile ini(path(".config/GestaoBar/System.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ADOConnection]\nIsolation=ru\n");
    ini.close();

    QProcess program;
    const bool warning = diskWarningDue();
    ASSERT_NO_FATAL_FAILURE(start(program, {}));
    ASSERT_NO_FATAL_FAILURE(answerDiskWarning(program, warning));
    const std::optional<XWindow> box = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(box) << output(program);
    screenshot("fatal-message.png", box->geometry);
    // Nobody is there to press OK: the signal answers the box as Escape does, and the
    // abandoned start-up ends with its failure status.
    EXPECT_EQ(terminate(program), 1) << output(program);
    EXPECT_FALSE(QFileInfo::exists(database()));
}

} // namespace
