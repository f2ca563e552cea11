// A branch's package of 100,000 launches with one payment line each: its export (select, mark,
// recordset XML, hashes and signature) and its import at the head office (every check before
// the writing, then the look-up and insert of each row in one transaction), beside the bare
// SELECT of the same rows and a bare INSERT transaction of them through the driver alone.
#include "BenchDatabase.h"

#include "core/db/ChavesDasReplicacoes.h"
#include "core/values/Utf8.h"
#include "security/FuncoesReplicacao.h"
#include "security/PacoteDaReplicacao.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// Each benchmark opens a bench::Banco and fills what it needs before its timed loop, then moves
// the same launches and lines either as a package or through plain driver statements.
// preparaFilial sets the database up as the exporting branch; tornaMatriz rewrites the replication
// rows of that same database and empties the movement so that it can take the package in. The
// import therefore depends on the order prepare, export, turn, import, with one secret kept on
// both sides. All four count two rows per launch, 200,000 per iteration, so their items per second
// compare directly.
constexpr int Lancamentos = 100000;
// The launches get the codes 300000000 + n, so 300000001..300100000 for n = 1..100000, inside the
// Int range given here. A larger Lancamentos must stay within it.
const QString kFaixa3 = QStringLiteral("SmallInt=3001..3999;Int=300000001..399999999");

// Payment lines go first because they hold the code of their launch; the other order would leave
// lines pointing at deleted launches between the two statements.
void apagaMovimento(TConnection &c)
{
    c.Execute(u8("DELETE FROM Lançamentos_PlanosDePagamento"));
    c.Execute(u8("DELETE FROM Lançamentos"));
}

// The database as the replica of unit 3, its launches and their lines.
void preparaFilial(TConnection &c, const QByteArray &segredo)
{
    c.Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (3, 'LOJA 3')"));
    // There is no WHERE, so every computer row moves to unit 3, whichever one this session runs
    // under.
    c.Execute(u8("UPDATE Computadores SET Unidade = 3"));
    c.Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'DINHEIRO')"));
    c.Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) VALUES (3, 0, 4, :P)"), {kFaixa3});
    ChavesDasReplicacoes::Guarda(3, 0, segredo, &c);
    c.BeginTransaction();
    // Both forms yield one column n with 1..N from a single :N, so the two INSERT ... SELECT below
    // stay the same for each engine. In the recursive form a row n adds n + 1 only while n < :N:
    // the row 99999 adds 100000, and that one adds nothing.
    const QString serie = c.Provider() == prPostgreSQL
        ? QStringLiteral("FROM generate_series(1, :N) AS s(n)")
        : QStringLiteral("FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT n FROM s)");
    c.Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, Memorando) SELECT 300000000 + n, 16, 3, 'VENDA' ") + serie,
              {Lancamentos});
    // One line for each launch, with the same code expression as above. ValorPago varies with the
    // row: n = 3 gives 1.5, as in the bare INSERT benchmark.
    c.Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) "
                 "SELECT 300000000 + n, 1, 1, n * 0.5 ")
                  + serie,
              {Lancamentos});
    c.Commit();
    // These two calls come last, after the unit, computer and replication rows are stored;
    // tornaMatriz ends with the same pair after changing those rows.
    Funcoes::ResetConfig();
    Funcoes::Unidade_Replicacao(true);
}

// The same database turned into the head office that knows the replica of unit 3.
void tornaMatriz(TConnection &c, const QByteArray &segredo)
{
    // The branch's own row for unit 3 has Status 4 and must go before the same unit and
    // publication are inserted again below with Status 0.
    c.Execute(u8("DELETE FROM Replicações"));
    // The head office's ranges stay clear of unit 3's: 1..199 against 3001..3999, and
    // 100001..119999999 against 300000001..399999999.
    c.Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) VALUES (1, 0, 4, "
                 "'SmallInt=1..199;Int=100001..119999999')"));
    c.Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) VALUES (3, 0, 0, :P)"), {kFaixa3});
    // This has to be the secret preparaFilial stored before the export, since the package was made
    // with it.
    ChavesDasReplicacoes::Guarda(3, 0, segredo, &c);
    // With the movement gone, the import inserts its rows instead of finding them already there.
    apagaMovimento(c);
    Funcoes::ResetConfig();
    Funcoes::Unidade_Replicacao(true);
}

void BM_ExportaLancamentos(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    preparaFilial(banco.conexao(), ChavesDasReplicacoes::Nova());
    QTemporaryDir pasta;
    for (auto _ : state) {
        PacoteDaReplicacao::TExportacao e;
        e.Caminho = pasta.path();
        benchmark::DoNotOptimize(PacoteDaReplicacao::Exporta(e));
    }
    state.SetItemsProcessed(state.iterations() * Lancamentos * 2);
}

void BM_ImportaLancamentos(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    const QByteArray segredo = ChavesDasReplicacoes::Nova();
    preparaFilial(banco.conexao(), segredo);
    QTemporaryDir pasta;
    PacoteDaReplicacao::TExportacao e;
    e.Caminho = pasta.path();
    // The export runs once, outside the timing, and has to finish before tornaMatriz deletes the
    // rows it reads. The package stays on disk for all iterations because pasta outlives the loop.
    const QString pacote = PacoteDaReplicacao::Exporta(e).Pasta;
    tornaMatriz(banco.conexao(), segredo);
    for (auto _ : state) {
        const auto r = PacoteDaReplicacao::Importa(pacote);
        state.PauseTiming();
        // 100,000 launches plus 100,000 lines must count as included; a pass with fewer would look
        // faster than it is, so it is reported as an error.
        if (r.Contagem.Incluidos < Lancamentos * 2) state.SkipWithError("linhas a menos");
        apagaMovimento(banco.conexao());
        // tornaMatriz leaves this date unset, so clearing it gives each pass the state the first
        // one had.
        banco.conexao().Execute(u8("UPDATE Replicações SET Importação_Data = NULL"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lancamentos * 2);
}

// The same rows through a forward-only QSqlQuery of the driver, each value read.
void BM_BareSelectLancamentos(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    preparaFilial(banco.conexao(), ChavesDasReplicacoes::Nova());
    const QString nome = QStringLiteral("bench-replicacao-select");
    {
        QSqlDatabase db = banco.Driver(nome);
        if (!db.open()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
        } else {
            for (auto _ : state) {
                for (const char *tabela : {"Lançamentos", "Lançamentos_PlanosDePagamento"}) {
                    QSqlQuery q(db);
                    q.setForwardOnly(true);
                    if (!q.exec(QStringLiteral("SELECT * FROM ") + u8(tabela))) {
                        state.SkipWithError(qPrintable(q.lastError().text()));
                        break;
                    }
                    const int colunas = q.record().count();
                    while (q.next())
                        for (int i = 0; i < colunas; ++i) benchmark::DoNotOptimize(q.value(i));
                }
            }
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when it is removed; the inner
    // block above ends them first.
    QSqlDatabase::removeDatabase(nome);
    state.SetItemsProcessed(state.iterations() * Lancamentos * 2);
}

// The same rows inserted by a prepared INSERT of the driver in one transaction.
void BM_BareInsertLancamentos(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    banco.conexao().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'DINHEIRO')"));
    banco.conexao().Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (3, 'LOJA 3')"));
    const QString nome = QStringLiteral("bench-replicacao-insert");
    {
        QSqlDatabase db = banco.Driver(nome);
        if (!db.open()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
        } else {
            for (auto _ : state) {
                db.transaction();
                // Both statements are prepared anew in each pass, so their preparation is part of
                // the time measured.
                QSqlQuery l(db), p(db);
                l.prepare(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, Memorando) VALUES (?, 16, 3, 'VENDA')"));
                p.prepare(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) "
                             "VALUES (?, 1, 1, ?)"));
                for (int n = 1; n <= Lancamentos; ++n) {
                    l.bindValue(0, 300000000 + n);
                    p.bindValue(0, 300000000 + n);
                    p.bindValue(1, n * 0.5);
                    if (!l.exec() || !p.exec()) {
                        state.SkipWithError(qPrintable(l.lastError().text() + p.lastError().text()));
                        break;
                    }
                }
                // The commit must come before apagaMovimento, which works through another
                // connection and could not see or delete uncommitted rows.
                db.commit();
                state.PauseTiming();
                apagaMovimento(banco.conexao());
                state.ResumeTiming();
            }
        }
    }
    QSqlDatabase::removeDatabase(nome);
    state.SetItemsProcessed(state.iterations() * Lancamentos * 2);
}

void motoresEmSegundos(benchmark::internal::Benchmark *b)
{
    // bench::motores supplies the argument that the benchmarks read as their TProvider. The count
    // is fixed at two because one pass already handles 200,000 rows.
    bench::motores(b);
    b->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_ExportaLancamentos)->Apply(motoresEmSegundos);
BENCHMARK(BM_ImportaLancamentos)->Apply(motoresEmSegundos);
BENCHMARK(BM_BareSelectLancamentos)->Apply(motoresEmSegundos);
BENCHMARK(BM_BareInsertLancamentos)->Apply(motoresEmSegundos);

} // namespace
