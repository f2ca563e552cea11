// A backup of a database holding 200,000 audit rows (SQLite: the online backup API;
// PostgreSQL: pg_dump in its custom format), beside a plain copy of a file of the same data
// (SQLite: the database file itself; PostgreSQL: one dump made beforehand).
#include "BenchDatabase.h"

#include "core/db/CopiaDoBanco.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

// Each iteration writes one new file, named by novoArquivo, and deletes it with the clock stopped,
// so only the copying is timed and the copies do not pile up on the disk. The bytes counter gives
// the size of the last backup in one benchmark and of the copied source in the other, which lets
// the two times be compared per byte.
constexpr int kLinhas = 200000;

void insereAuditoria(TConnection &c)
{
    const QString colunas = QString::fromUtf8("INSERT INTO Auditoria (DataDaInclusão, Status, Local2, Procedimento2, Mensagem) ");
    c.BeginTransaction();
    // Both branches produce the same texts, of 1 to 20 repetitions: n = 19 gives twenty, n = 20
    // only one.
    if (c.Provider() == prPostgreSQL)
        c.Execute(colunas + QString::fromUtf8("SELECT TIMESTAMP '2024-03-01' + (n * INTERVAL '13 seconds'), 0, "
                                              "'Tabela ' || (n % 7), 'Operação ' || (n % 5), "
                                              "repeat('mensagem ' || n || ' ', 1 + n % 20) FROM generate_series(1, :N) AS s(n)"),
                  {kLinhas});
    else
        c.Execute(colunas + QString::fromUtf8("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) "
                                              "SELECT strftime('%Y-%m-%d %H:%M:%f', '2024-03-01', '+' || (n * 13) || ' seconds'), 0, "
                                              "'Tabela ' || (n % 7), 'Operação ' || (n % 5), "
                                              "replace(hex(zeroblob(1 + n % 20)), '00', 'mensagem ' || n || ' ') FROM s"),
                  {kLinhas});
    c.Commit();
    // In WAL mode committed rows may still sit in the side file; the checkpoint moves them into
    // the main file, which is the only one the plain copy takes. It has to follow the commit.
    if (c.Provider() == prSQLite) c.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0))) { insereAuditoria(banco.conexao()); }
    bench::Banco banco;
    QTemporaryDir pasta;
    int n = 0;
    // The counter gives copia1.bak, copia2.bak and so on; a fresh name matters because QFile::copy
    // refuses to overwrite an existing file.
    QString novoArquivo() { return pasta.filePath(QStringLiteral("copia%1.bak").arg(++n)); }
};

void BM_Backup(benchmark::State &state)
{
    Ambiente ambiente(state);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString arquivo = ambiente.novoArquivo();
        try {
            CopiaDoBanco::Copia(ambiente.banco.conexao().ConnectionString(), arquivo);
        } catch (const Exception &e) {
            // The failure is reported and the loop left, so one failed backup does not bring down
            // the whole run.
            state.SkipWithError(e.what());
            break;
        }
        state.PauseTiming();
        bytes = QFileInfo(arquivo).size();
        QFile::remove(arquivo);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
}

void BM_BackupCopiaDeArquivo(benchmark::State &state)
{
    Ambiente ambiente(state);
    QString origem = ambiente.banco.arquivo();
    // A PostgreSQL database is not a single file to copy, so one dump is made before the clock
    // starts. It takes copia1.bak, and the timed copies begin at copia2.bak.
    if (ambiente.banco.motor() == prPostgreSQL) {
        origem = ambiente.novoArquivo();
        CopiaDoBanco::Copia(ambiente.banco.conexao().ConnectionString(), origem);
    }
    for (auto _ : state) {
        const QString arquivo = ambiente.novoArquivo();
        if (!QFile::copy(origem, arquivo)) state.SkipWithError("cópia não feita");
        state.PauseTiming();
        QFile::remove(arquivo);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFileInfo(origem).size());
}

} // namespace

BENCHMARK(BM_Backup)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupCopiaDeArquivo)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
