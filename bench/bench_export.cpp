// A spreadsheet of 100,000 customers beside the bare SELECT of the same rows: the export's own
// cost (the rows in the program's types, the cells, the file in constant memory, the zip) over what reading
// the rows costs anyway. The customers are inserted outside the timed loop; each export's file
// is removed outside the timing.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QFile>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

namespace {

// Serves as the row count of the insert, the count the bare SELECT must reach and the items
// reported for each pass.
constexpr int Clientes = 100000;

// Shared by both benchmarks. Its seven columns are the seven values the bare loop reads, so a
// column added here needs that loop changed too.
const QString kConsulta = QStringLiteral("SELECT Código, Nome, Cidade, Crédito, PercentualDeDesconto, DataDeNascimento, "
                                         "DataDaInclusão FROM Clientes ORDER BY Código");

// The engine generates the rows itself from one statement. Customer 9001 gets credit 11251.25,
// discount 1, birth on 1980-01-02, as 9001 % 9000 = 1, and inclusion 9,001 minutes after the
// start, on 2024-01-07 at 14:01.
void insereClientes(TConnection &c)
{
    const QString colunas = QStringLiteral("Código, Nome, Cidade, Crédito, PercentualDeDesconto, DataDeNascimento, "
                                           "DataDaInclusão, Ativo, Status");
    c.BeginTransaction();
    // The branches differ in the row source and in the dates: PostgreSQL adds to typed values,
    // while the other engine stores text that strftime() must write with its milliseconds.
    if (c.Provider() == prPostgreSQL)
        c.Execute(QStringLiteral("INSERT INTO Clientes (%1) SELECT n, 'CLIENTE ' || n, 'SÃO JOSÉ', n * 1.25, n % 10, "
                                 "DATE '1980-01-01' + (n % 9000), TIMESTAMP '2024-01-01 08:00' + n * INTERVAL '1 minute', "
                                 "1, 0 FROM generate_series(1, :N) AS s(n)")
                      .arg(colunas),
                  {Clientes});
    else
        c.Execute(QStringLiteral("INSERT INTO Clientes (%1) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                                 "WHERE n < :N) SELECT n, 'CLIENTE ' || n, 'SÃO JOSÉ', n * 1.25, n % 10, "
                                 "strftime('%Y-%m-%d 00:00:00.000', '1980-01-01', '+' || (n % 9000) || ' days'), "
                                 "strftime('%Y-%m-%d %H:%M:%S.000', '2024-01-01 08:00', '+' || n || ' minutes'), 1, 0 FROM s")
                      .arg(colunas),
                  {Clientes});
    c.Commit();
}

void BM_ExportCustomers(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    insereClientes(banco.conexao());
    // A stub that only reports success takes the place of the opener during the run. The hook is
    // static, so it is cleared after the loop.
    DataBaseForm::OpenSpreadsheet = [](const QString &) { return true; };
    TQuery consulta;
    consulta.SetSQL(kConsulta);
    for (auto _ : state) {
        const QString arquivo = DataBaseForm::ExportDatasetToExcel(&consulta, QStringLiteral("Clientes"));
        // Reading the size and deleting the file stay off the clock. The counter keeps the size of
        // the last export.
        state.PauseTiming();
        state.counters["bytes"] = double(QFile(arquivo).size());
        QFile::remove(arquivo);
        state.ResumeTiming();
    }
    DataBaseForm::OpenSpreadsheet = {};
    state.SetItemsProcessed(state.iterations() * Clientes);
}

// The same rows through a forward-only QSqlQuery of the driver, each value read.
void BM_BareSelectCustomers(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    insereClientes(banco.conexao());
    const QString nome = QStringLiteral("bench-export");
    {
        // A separate connection under its own name; the block destroys it before removeDatabase()
        // is called with that name.
        QSqlDatabase db = banco.Driver(nome);
        if (!db.open()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
        } else {
            for (auto _ : state) {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                if (!q.exec(kConsulta)) {
                    state.SkipWithError(qPrintable(q.lastError().text()));
                    // SkipWithError() only marks the run as failed; the break is what leaves the
                    // loop.
                    break;
                }
                int linhas = 0;
                while (q.next()) {
                    // Reading all the values makes the driver convert each column, as an export
                    // must.
                    for (int i = 0; i < 7; ++i) benchmark::DoNotOptimize(q.value(i));
                    ++linhas;
                }
                // A short read would look like a fast one, so the run fails instead.
                if (linhas != Clientes) {
                    state.SkipWithError("linhas a menos");
                    break;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(nome);
    state.SetItemsProcessed(state.iterations() * Clientes);
}

// Adds the unit to the common list of engines, so both benchmarks report alike.
void motoresEmMilissegundos(benchmark::internal::Benchmark *b)
{
    bench::motores(b);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ExportCustomers)->Apply(motoresEmMilissegundos);
BENCHMARK(BM_BareSelectCustomers)->Apply(motoresEmMilissegundos);

} // namespace
