// The real program under a private X server, for the tests that walk it as an operator
// does: the X server, the window finder, the typing with xdotool, screenshots and the
// fixture that starts the program in a home folder of its own. Each walk lives in a test file
// of its own area and shares this fixture.

#pragma once


#include "SmtpSink.h"
#include "StationProcess.h"
#include "Texto.h"
#include "app/Programa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "platform/BarramentoLocal.h"
#include "shell/dmVendas.h"
#include "core/db/Conexao.h"
#include "core/values/TDateTime.h"
#include "shell/T_dm.h"

#include <QtCore/QCryptographicHash>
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
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

// The program's own start-up pieces, under a name the fixture below does not hide.
namespace Inicio = Programa;

namespace programa_real {

// Every message box; the main window, once the cash printer names it, as
// "<computer> ~ GestãoBar ~ <company>".
const QString MainTitle = q("GestãoBar");
const QString LoginTitle = q("Entrar GestãoBar");
const QString NewPasswordTitle = q("Nova senha");
// Mixed case, an accent, a cedilla and a symbol: what the typing rules of ordinary fields
// would change, and a password must keep.
const QString ChosenPassword = q("Teste#Ação1");
// A cold start of a debug build on a busy machine, with the database being created.
constexpr int StartTimeout = 60000;

// A private X server; it picks a free display and tells its number on standard output.
class XServer {
public:
    ~XServer() { stop(); }
    // The display (":3"), or empty with the reason in error. Black root window: a screenshot
    // of a window that failed to paint shows as blank. A display is handed over only once a
    // client has connected to it, and a server that takes no client is replaced. -noreset: by
    // default the server resets when its last client leaves, refusing connections meanwhile,
    // so the program, started just after the probe (or after the previous start) left, could
    // find no display on a busy machine.
    QString start(QString &error)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) stop();
            process_.start(q("Xvfb"), {q("-displayfd"), q("1"), q("-screen"), q("0"), q("1280x800x24"),
                                       q("-nolisten"), q("tcp"), q("-br"), q("-noreset")});
            QElapsedTimer timer;
            timer.start();
            while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && timer.elapsed() < 15000)
                process_.waitForReadyRead(250);
            const QString number = QString::fromLatin1(process_.readLine()).trimmed();
            if (number.isEmpty()) {
                error = q("Xvfb não informou o display: ") + QString::fromLocal8Bit(process_.readAllStandardError());
                continue;
            }
            const QString display = u':' + number;
            for (timer.restart(); timer.elapsed() < 15000 && process_.state() == QProcess::Running;
                 QThread::msleep(100))
                if (accepts(display)) return display;
            error = q("Xvfb em ") + display + q(" não aceitou clientes: ")
                    + QString::fromLocal8Bit(process_.readAllStandardError());
        }
        return {};
    }

private:
    void stop()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished();
    }
    static bool accepts(const QString &display)
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(q("DISPLAY"), display);
        probe.setProcessEnvironment(env);
        probe.start(q("xwininfo"), {q("-root")});
        return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    QProcess process_;
};

struct XWindow {
    QString id, title;
    bool mapped = false;
    bool dialog = false;   // a dialog or a message box, not a main window
    QRect geometry;        // on the screen
};

inline QString xwininfo(const QString &display, const QStringList &args)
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

// The windows of the display with that title (or, for the program's title, the main window
// named after the workstation and the company; with prefix, any title that begins with it, as
// a register's caption gains "[Filtrado]"), and their state.
inline QList<XWindow> windows(const QString &display, const QString &title, bool prefix = false)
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
        if (m.captured(2) != title && !m.captured(2).contains(q(" ~ ") + title + q(" ~ "))
            && !(prefix && m.captured(2).startsWith(title)))
            continue;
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

inline int distinctColours(const QImage &image, const QRect &area)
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
    // A failed test keeps a picture of the screen as it was left.
    void TearDown() override
    {
        if (!HasFailure() || display_.isEmpty() || !QDir().mkpath(q(GESTAOBAR_ARTIFACTS))) return;
        const QString file = QDir(q(GESTAOBAR_ARTIFACTS))
                                 .filePath(q(::testing::UnitTest::GetInstance()->current_test_info()->name()) + q("-falha.png"));
        QProcess grab;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(q("DISPLAY"), display_);
        env.insert(q("QT_QPA_PLATFORM"), q("xcb"));
        grab.setProcessEnvironment(env);
        grab.start(q(GESTAOBAR_SCREENSHOT), {file});
        if (grab.waitForFinished(30000) && grab.exitCode() == 0) std::cout << "Tela ao falhar: " << file.toStdString() << std::endl;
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
    // A low-disk warning, when due, is answered before this returns.
    void start(QProcess &program, const QStringList &args, const QByteArray &input = {})
    {
        // Read just before the program reads it.
        const bool warning = diskWarningDue();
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
        ASSERT_NO_FATAL_FAILURE(answerDiskWarning(program, warning));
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
        pressEnter(*box);
        EXPECT_TRUE(waitFor(program, MainTitle, [&](const QList<XWindow> &open) {
            return std::none_of(open.begin(), open.end(), [&](const XWindow &w) { return w.id == box->id && w.mapped; });
        })) << "the low-disk warning stayed open after Enter";
    }
    // xdotool on the test's display: keys typed into the window that has the focus, as a
    // keyboard types them. False, with what it said, when it failed.
    bool tryXdotool(const QStringList &args, QString *said = nullptr)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(q("DISPLAY"), display_);
        env.insert(q("LC_ALL"), q("C.UTF-8"));   // the text to type is UTF-8, whatever the caller's locale
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(q("xdotool"), args);
        const bool ok = tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        if (!ok) tool.kill();
        if (said) *said = QString::fromLocal8Bit(tool.readAll());
        return ok;
    }
    void xdotool(const QStringList &args)
    {
        QString said;
        ASSERT_TRUE(tryXdotool(args, &said)) << "xdotool " << args.join(u' ').toStdString() << ": " << said.toStdString();
    }
    // Focuses the program's window with that title. A window found may be gone a moment later
    // (the program replaced its native window, or the dialog gave way to the next one, as the
    // login gives way to "Nova senha"): then it is looked for again, never assumed, until the
    // time runs out. The window focused, or nothing.
    std::optional<XWindow> focus(QProcess &program, const QString &title, bool dialog)
    {
        QElapsedTimer timer;
        timer.start();
        QString said;
        while (timer.elapsed() < StartTimeout) {
            const std::optional<XWindow> w = waitForWindow(program, title, dialog);
            if (!w) break;
            if (tryXdotool({q("windowfocus"), q("--sync"), w->id}, &said)) return w;
            program.waitForFinished(100);
        }
        ADD_FAILURE() << "could not focus the window \"" << title.toStdString() << "\": " << said.toStdString();
        return {};
    }
    // Presses Enter in a message box; a box already gone needs nothing.
    void pressEnter(const XWindow &box)
    {
        if (tryXdotool({q("windowfocus"), box.id})) tryXdotool({q("key"), q("Return")});
    }
    // Types the text into the window that has the focus. A character the keyboard map lacks
    // (ç, ã) is put by xdotool on a spare key for the moment of its press and release: typed
    // alone, slowly, so that a busy program reads the map while it still holds the character.
    // The rest goes at a typist's pace.
    void type(const QString &text)
    {
        QString run;
        const auto flush = [&] {
            if (!run.isEmpty()) xdotool({q("type"), q("--delay"), q("40"), run});
            run.clear();
        };
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                run += c;
                continue;
            }
            flush();
            ASSERT_NO_FATAL_FAILURE(xdotool({q("type"), q("--delay"), q("400"), QString(c)}));
        }
        flush();
    }
    // Focuses the program's window with that title, then types each text followed by its key
    // (Tab, Return...).
    void typeInto(QProcess &program, const QString &title, bool dialog, const QList<std::pair<QString, QString>> &entries)
    {
        ASSERT_TRUE(focus(program, title, dialog)) << output(program);
        for (const auto &[text, key] : entries) {
            ASSERT_NO_FATAL_FAILURE(type(text));
            if (!key.isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(xdotool({q("key"), key}));
            }
        }
    }
    // The main window or a message box, whichever shows first (both bear the program's title).
    std::optional<XWindow> waitForMainOrBox(QProcess &program)
    {
        std::optional<XWindow> found;
        waitFor(program, MainTitle, [&](const QList<XWindow> &open) {
            for (const XWindow &w : open)
                if (w.mapped) found = w;
            return found.has_value();
        });
        return found;
    }
    // A character typed with xdotool can be lost on a loaded machine: a character the keyboard
    // map lacks is typed on a key xdotool maps for the moment and maps back at once, and the
    // program may read the map after it went back. The dialog then says so ("As senhas não
    // conferem.", "Senha inválida."): the test closes the box and types again, as an operator
    // would, a few times at most.
    static constexpr int TypingAttempts = 5;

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
    bool waitFor(QProcess &program, const QString &title, const std::function<bool(const QList<XWindow> &)> &done,
                 bool prefix = false)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < StartTimeout && program.state() != QProcess::NotRunning) {
            if (done(windows(display_, title, prefix))) return true;
            program.waitForFinished(250);
        }
        return false;
    }
    // A mapped window whose title begins with the text, dialog or not.
    std::optional<XWindow> waitForTitle(QProcess &program, const QString &prefix)
    {
        std::optional<XWindow> found;
        waitFor(
            program, prefix,
            [&](const QList<XWindow> &open) {
                for (const XWindow &w : open)
                    if (w.mapped) found = w;
                return found.has_value();
            },
            true);
        return found;
    }
    // Waits until no mapped window has that title prefix; true when none is left.
    bool waitUntilGone(QProcess &program, const QString &prefix)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < StartTimeout && program.state() != QProcess::NotRunning) {
            const QList<XWindow> open = windows(display_, prefix, true);
            if (std::none_of(open.begin(), open.end(), [](const XWindow &w) { return w.mapped; })) return true;
            program.waitForFinished(250);
        }
        return false;
    }
    // Keys pressed one after another in the window that has the focus (xdotool key names).
    void keys(const QStringList &names)
    {
        for (const QString &k : names) {
            ASSERT_NO_FATAL_FAILURE(xdotool({q("key"), q("--delay"), q("80"), k}));
            QThread::msleep(150);
        }
    }

    // Keeps a picture of the screen in <build>/artifacts and checks that the window's area
    // shows something: a window just mapped may need a moment to paint.
    // A new owner's first start: the initial password, then the chosen one; main is the main
    // window once shown. The new password's box is pictured under passwordShot when given.
    void firstLogin(QProcess &program, std::optional<XWindow> &main, const char *passwordShot = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(start(program, {}));
        const std::optional<XWindow> login = waitForWindow(program, LoginTitle, true);
        ASSERT_TRUE(login) << output(program);
        ASSERT_NO_FATAL_FAILURE(typeInto(program, LoginTitle, true, {{q("admin"), q("Tab")}, {q("QUILBORNE"), q("Return")}}));
        const std::optional<XWindow> change = waitForWindow(program, NewPasswordTitle, true);
        ASSERT_TRUE(change) << output(program);
        for (int attempt = 1; attempt <= TypingAttempts && !main; ++attempt) {
            if (attempt > 1) {
                ASSERT_NO_FATAL_FAILURE(typeInto(program, NewPasswordTitle, true, {{{}, q("shift+Tab")}, {{}, q("ctrl+a")}}));
            }
            ASSERT_NO_FATAL_FAILURE(typeInto(program, NewPasswordTitle, true, {{ChosenPassword, q("Tab")}, {ChosenPassword, {}}}));
            if (attempt == 1 && passwordShot) screenshot(passwordShot, change->geometry);
            ASSERT_NO_FATAL_FAILURE(xdotool({q("key"), q("Return")}));
            const std::optional<XWindow> shown = waitForMainOrBox(program);
            ASSERT_TRUE(shown) << "nothing after the new password " << output(program);
            if (!shown->dialog) main = shown;
            else pressEnter(*shown);
        }
    }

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

    // A report dialog reached from "Relatórios": opened by its menu keys, typed into,
    // "Visualizar" pressed, the screen pictured, the preview closed ("Fechar") and the dialog
    // closed with Esc.
    struct TRelatorio {
        QStringList menu;      // from "Relatórios"
        const char *dialogo;   // the dialog's title
        QStringList teclas;    // typed into it before "Visualizar"
        const char *foto;
    };
    void visualiza(QProcess &program, const XWindow &main, const TRelatorio &r)
    {
        SCOPED_TRACE(r.dialogo);
        ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
        QStringList menu{q("alt+r")};
        menu << r.menu;
        ASSERT_NO_FATAL_FAILURE(keys(menu));
        const std::optional<XWindow> dialogo = waitForTitle(program, q(r.dialogo));
        ASSERT_TRUE(dialogo) << "no dialog " << output(program);
        ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
        ASSERT_NO_FATAL_FAILURE(keys(r.teclas));
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+v")}));
        QThread::msleep(2500);
        screenshot(r.foto, main.geometry);
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
        QThread::msleep(800);
        for (int i = 0; i < 3 && !windows(display_, q(r.dialogo), true).isEmpty(); ++i) {
            if (tryXdotool({q("windowfocus"), q("--sync"), dialogo->id})) tryXdotool({q("key"), q("Escape")});
            program.waitForFinished(700);
        }
        EXPECT_TRUE(waitUntilGone(program, q(r.dialogo))) << output(program);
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

} // namespace programa_real
