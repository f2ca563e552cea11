// Deleting a register row that nothing references still makes the engine look for rows that
// reference it in every table with a foreign key to it: a supplier (Fornecedores) is named by
// the launches as supplier, seller and carrier. With launches counted in millions, that look-up
// must go through an index, or every deletion of a supplier reads every launch. The launches
// (all of them naming supplier 1) are bulk-inserted outside the timed loop; each iteration
// deletes supplier 2 inside a transaction that is then rolled back, so the row is there again
// for the next one.
#include "BenchDatabase.h"

#include <QtCore/QElapsedTimer>

namespace {

void insereLancamentos(TConnection &c, qint64 quantos)
{
    c.BeginTransaction();
    c.Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome) VALUES (1, 'FORNECEDOR DOS LANÇAMENTOS'), "
                             "(2, 'FORNECEDOR SEM LANÇAMENTOS')"));
    const QString colunas = QStringLiteral("Unidade, Tipo, Status, Fornecedor, Vendedor, Transportador, Atendimento");
    const QString valores = QStringLiteral("1, 16, 0, 1, 1, 1, 1 + n % 200");
    if (c.Provider() == prPostgreSQL)
        c.Execute(QStringLiteral("INSERT INTO Lançamentos (%1) SELECT %2 FROM generate_series(1, :N) AS s(n)")
                      .arg(colunas, valores),
                  {quantos});
    else
        c.Execute(QStringLiteral("INSERT INTO Lançamentos (%1) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                                 "WHERE n < :N) SELECT %2 FROM s")
                      .arg(colunas, valores),
                  {quantos});
    c.Commit();
    // The planner's statistics, as a database in use has them.
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

void BM_DeleteParent(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    TConnection &c = banco.conexao();
    insereLancamentos(c, state.range(1));
    QElapsedTimer relogio;
    for (auto _ : state) {
        c.BeginTransaction();
        relogio.start();
        c.Execute(QStringLiteral("DELETE FROM Fornecedores WHERE Código = :C"), {2});
        state.SetIterationTime(double(relogio.nsecsElapsed()) / 1e9);
        c.Rollback();
    }
}

// engine:3 SQLite, engine:4 PostgreSQL (left out without PGHOST); a thousand and a million
// launches.
void motoresELancamentos(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"engine", "launches"})->UseManualTime()->Unit(benchmark::kMicrosecond);
    std::vector<TProvider> motores{prSQLite};
    if (!qEnvironmentVariableIsEmpty("PGHOST")) motores.push_back(prPostgreSQL);
    for (TProvider motor : motores)
        for (int lancamentos : {1000, 1000000}) b->Args({motor, lancamentos});
}

BENCHMARK(BM_DeleteParent)->Apply(motoresELancamentos);

} // namespace
