// The program itself, started as an operator starts it, up to the moment its login window is
// on the screen: what a person waits for, the process's own start (libraries, the application,
// the splash) included. Fresh: a new home folder each time, so the settings file and the
// database are made (the first start of an installation); existing: the same folder again.
// Against the bare dialog: the later start beside a bare Qt program showing one dialog (the
// process's own weight, which every Qt window carries), in one run, in pairs.
// On a private X server (Xvfb), the window looked for with xdotool, as the program's own tests
// do; left out without them.
#include "core/values/Utf8.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct XServer {
    QProcess process;
    ~XServer()
    {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished();
    }
};

// A private X server for the whole run, started at the first use; empty without Xvfb.
QString display()
{
    static std::unique_ptr<XServer> x;
    static QString number;
    if (x) return number;
    x = std::make_unique<XServer>();
    QProcess *server = &x->process;
    if (QStandardPaths::findExecutable(u8("Xvfb")).isEmpty() || QStandardPaths::findExecutable(u8("xdotool")).isEmpty())
        return {};
    server->start(u8("Xvfb"), {u8("-displayfd"), u8("1"), u8("-screen"), u8("0"), u8("1280x800x24"), u8("-nolisten"), u8("tcp"), u8("-noreset")});
    QElapsedTimer timer;
    timer.start();
    while (!server->canReadLine() && server->state() != QProcess::NotRunning && timer.elapsed() < 15000)
        server->waitForReadyRead(250);
    const QString read = QString::fromLatin1(server->readLine()).trimmed();
    if (!read.isEmpty()) number = u':' + read;
    return number;
}

bool loginShown(const QString &x)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u8("DISPLAY"), x);
    env.insert(u8("LC_ALL"), u8("C.UTF-8"));
    tool.setProcessEnvironment(env);
    tool.start(u8("xdotool"), {u8("search"), u8("--onlyvisible"), u8("--name"), u8("^Entrar Gest")});
    tool.waitForFinished(10000);
    return tool.exitCode() == 0 && !tool.readAllStandardOutput().trimmed().isEmpty();
}

// Seconds from the program's start to its login window in that home folder; -1 when it ended
// or took a minute without showing it. The bare dialog's title is found by the same search.
double start(const QString &x, const QString &home, const char *executable = GESTAOBAR_PROGRAM)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u8("HOME"), home);
    env.insert(u8("XDG_CONFIG_HOME"), home + u8("/.config"));
    env.insert(u8("XDG_DATA_HOME"), home + u8("/.local/share"));
    env.insert(u8("XDG_CACHE_HOME"), home + u8("/.cache"));
    env.insert(u8("XDG_RUNTIME_DIR"), home);
    env.insert(u8("DISPLAY"), x);
    env.insert(u8("QT_QPA_PLATFORM"), u8("xcb"));
    program.setProcessEnvironment(env);
    // what it says (its "ended by a signal" included) is not the measure
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(u8(executable), {});
    double seconds = -1;
    while (clock.elapsed() < 60000 && program.state() != QProcess::NotRunning) {
        if (loginShown(x)) {
            seconds = double(clock.nsecsElapsed()) / 1e9;
            break;
        }
    }
    program.terminate();
    if (!program.waitForFinished(10000)) program.kill();
    program.waitForFinished();
    return seconds;
}

void BM_ProgramStartFresh(benchmark::State &state)
{
    const QString x = display();
    if (x.isEmpty()) {
        state.SkipWithError("sem Xvfb ou xdotool");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir home;
        const double seconds = start(x, home.path());
        if (seconds < 0) {
            state.SkipWithError("a janela de login não apareceu");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ProgramStartFresh)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ProgramStartExisting(benchmark::State &state)
{
    const QString x = display();
    if (x.isEmpty()) {
        state.SkipWithError("sem Xvfb ou xdotool");
        return;
    }
    QTemporaryDir home;
    if (start(x, home.path()) < 0) state.SkipWithError("a janela de login não apareceu");
    for (auto _ : state) {
        const double seconds = start(x, home.path());
        if (seconds < 0) {
            state.SkipWithError("a janela de login não apareceu");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ProgramStartExisting)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The later start against the bare dialog's, each pair's order the other way round from the
// last one's, so that a moment of load on the machine or a cache the first start warms falls
// on both alike. The goal is the ratio of their medians (the counter "ratio"); the time shown
// is the program's.
void BM_ProgramStartVsBareDialog(benchmark::State &state)
{
    const QString x = display();
    if (x.isEmpty()) {
        state.SkipWithError("sem Xvfb ou xdotool");
        return;
    }
    // The first start makes the settings file and the database; the dialog's first start
    // brings the Qt libraries into the page cache as the program's did.
    QTemporaryDir home;
    if (start(x, home.path()) < 0 || start(x, home.path(), GESTAOBAR_BARE_DIALOG) < 0) {
        state.SkipWithError("a janela de login ou o diálogo puro não apareceu");
        return;
    }
    std::vector<double> program, dialog;
    for (auto _ : state) {
        double p = -1, d = -1;
        if (program.size() % 2 == 0) {
            p = start(x, home.path());
            d = start(x, home.path(), GESTAOBAR_BARE_DIALOG);
        } else {
            d = start(x, home.path(), GESTAOBAR_BARE_DIALOG);
            p = start(x, home.path());
        }
        if (p < 0 || d < 0) {
            state.SkipWithError("a janela de login ou o diálogo puro não apareceu");
            break;
        }
        program.push_back(p);
        dialog.push_back(d);
        state.SetIterationTime(p);
    }
    if (program.empty()) return;
    const double p = median(program), d = median(dialog);
    state.counters["ratio"] = p / d;
    state.counters["program_ms"] = p * 1e3;
    state.counters["dialog_ms"] = d * 1e3;
}
BENCHMARK(BM_ProgramStartVsBareDialog)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
