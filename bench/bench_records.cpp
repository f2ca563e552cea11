// A waiter's station writes a round to a tab and reads tabs back all evening: a round of ten
// lines added to an open tab (the guarded launch update, the order and its ten lines in one
// transaction) and a tab of five such rounds read back (the launch with its details, its
// orders and every line), beside the engine's bare one-row insert transaction (BEGIN, one
// INSERT, COMMIT) as the yardstick: once through our connection, once through the engine's own
// C library on the same file or server (what the access layer adds to a commit). And the
// client's CPU per write statement of the records layer beside a bare QSqlQuery prepared once.
// SQLite on a temporary file, in WAL mode with synchronous FULL on every connection; PostgreSQL
// only when PGHOST names a server (PGPORT, PGUSER as for the tests).
#include "BenchDatabase.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/FuncoesServidor.h"
#include "core/schema/SchemaModel.h"
#include "core/values/Currency.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace FuncoesGrava;

namespace {

using bench::Banco;
using bench::motores;
using bench::pgConnectionString;

// One round as the tab window writes it, in one transaction.
void adicionaRodada(TInfoLancamento &comanda, int itens)
{
    DataBase::TTransacao transacao;
    TInfoPedido pedido;
    pedido.Lancamento = comanda.Codigo;
    pedido.Atendimento = comanda.Atendimento;
    pedido.Natureza = -1;
    pedido.Unidade = comanda.Unidade;
    TAInfoPedido_Produto linhas(itens);
    Currency valor;
    for (int i = 0; i < itens; ++i) {
        linhas[i].Item = qint16(i + 1);
        linhas[i].Produto = 1;
        linhas[i].Qde = 1;
        linhas[i].Fator = 1;
        linhas[i].Preco = linhas[i].PrecoTotal = Currency::fromRaw(65000 + 100 * i);
        valor += linhas[i].PrecoTotal;
    }
    comanda.ValorDoLancamento += valor;
    SetLancamento(2, comanda, true);
    SetPedido2(1, pedido);
    for (auto &l : linhas) l.Pedido = pedido.Codigo;
    SetPedidos_Produtos(1, linhas, false);
    transacao.Commit();
}

void BM_TabRoundOfTenLines(benchmark::State &state)
{
    Banco banco(TProvider(state.range(0)));
    TInfoLancamento comanda = banco.NovaComanda(10);
    // The evening's first round also asks once what the tables number themselves: not timed.
    adicionaRodada(comanda, 10);
    // On a server that logs every statement, the rounds' statements are those between the marks.
    const bool marca = banco.motor() == prPostgreSQL;
    if (marca) banco.conexao().Select(QStringLiteral("SELECT 'gb-mark-start'"));
    for (auto _ : state) adicionaRodada(comanda, 10);
    if (marca) banco.conexao().Select(QStringLiteral("SELECT 'gb-mark-end'"));
    state.SetItemsProcessed(state.iterations() * 10);
}

void BM_TabReadBack(benchmark::State &state)
{
    Banco banco(TProvider(state.range(0)));
    TInfoLancamento comanda = banco.NovaComanda(20);
    for (int r = 0; r < 5; ++r) adicionaRodada(comanda, 10);
    qint64 linhasLidas = 0;
    for (auto _ : state) {
        TInfoLancamento l;
        TAInfoPedido pedidos;
        if (!GetLancamento(comanda.Codigo, l, true) || !GetPedidos(comanda.Codigo, pedidos)) {
            state.SkipWithError("tab not found");
            break;
        }
        for (const TInfoPedido &p : pedidos) {
            TAInfoPedido_Produto linhas;
            GetPedido_Produto(p.Codigo, 0, -1, linhas);
            linhasLidas += linhas.size();
        }
    }
    state.SetItemsProcessed(linhasLidas);
}

void BM_BareOneRowInsertTransaction(benchmark::State &state)
{
    Banco banco(TProvider(state.range(0)));
    TConnection &c = banco.conexao();
    int n = 0;
    for (auto _ : state) {
        c.BeginTransaction();
        c.Execute(QStringLiteral("INSERT INTO Marcas (Código, Texto) VALUES (:C, :T)"), {++n, QStringLiteral("X")});
        c.Commit();
    }
}

// The engine's own C library, on the file the program's connection uses and with its settings.
void BM_BareSqliteCommit(benchmark::State &state)
{
    Banco banco(prSQLite);
    sqlite3 *db = nullptr;
    const auto falha = [&](const char *onde) {
        state.SkipWithError((std::string(onde) + ": " + sqlite3_errmsg(db)).c_str());
    };
    if (sqlite3_open_v2(QFile::encodeName(banco.arquivo()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 10000; PRAGMA journal_mode = WAL;"
                            " PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        falha("open");
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt *begin = nullptr, *insert = nullptr, *commit = nullptr;
    if (sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "INSERT INTO Marcas (Código, Texto) VALUES (?1, ?2)", -1, &insert, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr) != SQLITE_OK) {
        falha("prepare");
    } else {
        int n = 0;
        for (auto _ : state) {
            sqlite3_bind_int(insert, 1, ++n);
            sqlite3_bind_text(insert, 2, "X", 1, SQLITE_STATIC);
            const bool ok = sqlite3_step(begin) == SQLITE_DONE && sqlite3_step(insert) == SQLITE_DONE
                            && sqlite3_step(commit) == SQLITE_DONE;
            sqlite3_reset(begin);
            sqlite3_reset(insert);
            sqlite3_reset(commit);
            if (!ok) {
                falha("commit");
                break;
            }
        }
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(insert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}

// libpq on the same server (PGHOST, PGPORT and PGUSER come from the environment).
void BM_BareLibpqCommit(benchmark::State &state)
{
    Banco banco(prPostgreSQL);
    const QByteArray catalogo = banco.catalogo().toUtf8();
    const char *const chaves[] = {"dbname", nullptr};
    const char *const valores[] = {catalogo.constData(), nullptr};
    PGconn *pg = PQconnectdbParams(chaves, valores, 0);
    const auto comando = [&](PGresult *r) {
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) state.SkipWithError(PQerrorMessage(pg));
        PQclear(r);
        return ok;
    };
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
    } else if (comando(PQprepare(pg, "insere", "INSERT INTO Marcas (Código, Texto) VALUES ($1, $2)", 2, nullptr))) {
        int n = 0;
        for (auto _ : state) {
            const QByteArray chave = QByteArray::number(++n);
            const char *const parametros[] = {chave.constData(), "X"};
            if (!comando(PQexec(pg, "BEGIN"))
                || !comando(PQexecPrepared(pg, "insere", 2, parametros, nullptr, nullptr, 0))
                || !comando(PQexec(pg, "COMMIT")))
                break;
        }
    }
    PQfinish(pg);
}

// One write statement as every record writer sends it, inside the caller's transaction, next
// to the same text and values through a bare QSqlQuery prepared once: the client's CPU per
// statement (the process's, the engine's own work included on SQLite).
const QString kInsereMarca = QStringLiteral("INSERT INTO Marcas (Código, Texto) VALUES (:C, :T)");

void BM_RecordsStatementCpu(benchmark::State &state)
{
    Banco banco(TProvider(state.range(0)));
    DataBase::TTransacao transacao;
    int n = 0;
    for (auto _ : state) FuncoesGrava::Executa(kInsereMarca, {++n, QStringLiteral("X")});
    transacao.Commit();
}

void BM_BareQSqlQueryCpu(benchmark::State &state)
{
    Banco banco(TProvider(state.range(0)));
    const QString nome = QStringLiteral("bench-qsqlquery");
    {
        QSqlDatabase db = banco.Driver(nome);
        if (banco.motor() == prSQLite) db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        bool ok = db.open();
        if (ok && banco.motor() == prSQLite) {
            QSqlQuery pragma(db);
            for (const char *sql : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"})
                ok = ok && pragma.exec(QString::fromLatin1(sql));
        }
        QSqlQuery q(db);
        if (!ok || !db.transaction() || !q.prepare(kInsereMarca)) {
            state.SkipWithError(qPrintable(db.lastError().text() + u' ' + q.lastError().text()));
        } else {
            int n = 0;
            for (auto _ : state) {
                q.bindValue(0, ++n);
                q.bindValue(1, QStringLiteral("X"));
                if (!q.exec()) {
                    state.SkipWithError(qPrintable(q.lastError().text()));
                    break;
                }
            }
            q.finish();
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase(nome);
}


// GESTAOBAR_BENCH_ROUNDS=N runs exactly N rounds: what a statement log is read against.
void rodadas(benchmark::internal::Benchmark *b)
{
    motores(b);
    if (const int n = qEnvironmentVariableIntValue("GESTAOBAR_BENCH_ROUNDS"); n > 0) b->Iterations(n);
}

// One launch read back with its details, among few or many: a tab opened on the screen.
// Its cost should not grow with the table.
void BM_GetLancamento(benchmark::State &state)
{
    Banco banco(TProvider(state.range(0)));
    const int outros = int(state.range(1));
    {
        DataBase::TTransacao transacao;
        for (int i = 0; i < outros; ++i) banco.NovaComanda(100 + i % 500);
        transacao.Commit();
    }
    const TInfoLancamento comanda = banco.NovaComanda(20);
    for (auto _ : state) {
        TInfoLancamento l;
        if (!GetLancamento(comanda.Codigo, l, true)) {
            state.SkipWithError("tab not found");
            break;
        }
    }
}

BENCHMARK(BM_BareOneRowInsertTransaction)->Apply(motores);
BENCHMARK(BM_BareSqliteCommit)->Unit(benchmark::kMicrosecond);
[[maybe_unused]] const bool comLibpq = !qEnvironmentVariableIsEmpty("PGHOST")
                      && benchmark::RegisterBenchmark("BM_BareLibpqCommit", BM_BareLibpqCommit)
                             ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TabRoundOfTenLines)->Apply(rodadas);
BENCHMARK(BM_TabReadBack)->Apply(motores);
BENCHMARK(BM_GetLancamento)->Apply([](benchmark::internal::Benchmark *b) {
    b->ArgNames({"engine", "launches"})->Unit(benchmark::kMicrosecond);
    for (const int launches : {10, 10000}) {
        b->Args({prSQLite, launches});
        if (!qEnvironmentVariableIsEmpty("PGHOST")) b->Args({prPostgreSQL, launches});
    }
});
BENCHMARK(BM_RecordsStatementCpu)->Apply(motores)->MeasureProcessCPUTime();
BENCHMARK(BM_BareQSqlQueryCpu)->Apply(motores)->MeasureProcessCPUTime();

} // namespace

void bench::CommitPuro(benchmark::State &state, TProvider motor)
{
    if (motor == prSQLite) BM_BareSqliteCommit(state);
    else BM_BareLibpqCommit(state);
}
