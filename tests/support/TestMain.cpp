// The main of every test executable. Test discovery runs the binaries without their
// environment (no display), so the QApplication exists only when tests really run.
//
// Each test process works in a private folder that stands for its home, configuration, data,
// cache and temporary folders, removed when the process ends: whatever a test (or the code it
// drives) writes "in the user's folders" never reaches the real ones, and nothing is left in
// the system's temporary folder. Its runtime folder (where running copies of the program meet)
// is private too, and the test's station processes, which inherit it, share their parent's.

#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray g_privateRoot;
pid_t g_owner = 0;

void removePrivateRoot()
{
    // Forked workers end through exit() too; only the process that made the folder removes it.
    if (g_privateRoot.isEmpty() || ::getpid() != g_owner) return;
    QDir(QString::fromLocal8Bit(g_privateRoot)).removeRecursively();
}

void usePrivateFolders()
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty()) base = "/tmp";
    QByteArray root = base + "/gestaobar-teste-XXXXXX";
    if (!::mkdtemp(root.data())) return;
    g_privateRoot = root;
    g_owner = ::getpid();
    std::atexit(removePrivateRoot);
    const std::pair<const char *, const char *> folders[] = {
        {"HOME", "/home"}, {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"}, {"TMPDIR", "/tmp"}};
    // The root and the temporary folder may be crossed (not listed) by others: tests that
    // prove a refusal for want of rights run a child as another user on folders of their own.
    ::chmod(root.constData(), 0711);
    for (const auto &[variable, folder] : folders) {
        const QByteArray path = root + folder;
        ::mkdir(path.constData(), qstrcmp(variable, "TMPDIR") == 0 ? 0711 : 0700);
        qputenv(variable, path);
    }
    // A station started by a test keeps the runtime folder its parent made (marked so that a
    // real one is never taken for it); any other process makes its own.
    const QByteArray inherited = qgetenv("XDG_RUNTIME_DIR");
    if (inherited.isEmpty() || inherited != qgetenv("GESTAOBAR_TESTE_RUNTIME")) {
        const QByteArray runtime = root + "/runtime";
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("GESTAOBAR_TESTE_RUNTIME", runtime);
    }
}

// Every test starts with a fresh scripted presenter: no queued answer, recorded box or onShow
// callback (which may hold a finished test's locals) of another test reaches it.
class FreshMessageBoxes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { ScriptedMessageBoxes::install(); }
};

// The template databases this process built are dropped once its tests are over, while the
// application still lives.
class TemplateDatabases : public ::testing::Environment {
    void TearDown() override { TestDatabase::DropTemplates(); }
};

} // namespace

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    usePrivateFolders();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The delivery map's tests run the browser engine, in CI as root in a container without a
    // GPU: its sandbox refuses root and its GPU process finds nothing to draw on.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GestãoBar"));
    ScriptedMessageBoxes::install();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMessageBoxes);
    ::testing::AddGlobalTestEnvironment(new TemplateDatabases);
    return RUN_ALL_TESTS();
}
