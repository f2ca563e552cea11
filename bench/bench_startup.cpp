// Start-up time to the login dialog, measured in-process from the construction of the data
// module to the moment its login hook is called: settings file, connection, structure check
// (with the schema built on an empty database), this computer's row. The hook stops the clock
// and refuses, so nothing after the login is measured; the splash window is left out (no hook
// installed), and so are the writing of System.ini, the new folder and the module's end.
// Fresh: an empty database each iteration, the first start of an installation. Existing: the
// same database again, every later start.
#include "core/config/FuncoesConfig.h"
#include "core/schema/SchemaSync.h"
#include "security/FuncoesReplicacao.h"
#include "shell/dmDefault.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <utility>

namespace {

// One start-up on the database of that folder; the seconds to the login, or -1 when it was
// abandoned before (the message is in the log).
double startup(const QTemporaryDir &dir)
{
    const QString ini = dir.filePath(QStringLiteral("System.ini"));
    Funcoes::TIniFile(ini).WriteString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"),
                                       QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("gestaobar.db")));
    DataBaseCompare::SetShippedSchemaFile(QStringLiteral(GESTAOBAR_SCHEMA_FILE));
    // The program's replication hooks; the state is read again by each start, as each run
    // of the program reads it once.
    static bool reload = true;
    reload = true;
    T_dm::UnidadeExclusiva = [] {
        Funcoes::Unidade_Replicacao(std::exchange(reload, false));
        return Funcoes::Unidade_Exclusiva2();
    };
    T_dm::Publicacao = [] { return int(Funcoes::Unidade_Replicacao().Publicacao); };
    double seconds = -1;
    QElapsedTimer clock;
    T_dm::DoLogin = [&] {
        seconds = double(clock.nsecsElapsed()) / 1e9;
        return TResultadoLogin::Cancelou;
    };
    clock.start();
    T_dmDefault dm(ini);
    dm.DMCreate();
    T_dm::DoLogin = nullptr;
    return seconds;
}

void BM_StartupFreshDatabase(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const double seconds = startup(dir);
        if (seconds < 0) {
            state.SkipWithError("start-up abandoned before the login");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartupFreshDatabase)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupExistingDatabase(benchmark::State &state)
{
    QTemporaryDir dir;
    if (startup(dir) < 0) state.SkipWithError("start-up abandoned before the login");
    for (auto _ : state) {
        const double seconds = startup(dir);
        if (seconds < 0) {
            state.SkipWithError("start-up abandoned before the login");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartupExistingDatabase)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
