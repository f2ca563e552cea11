// The removal of accents when an installation turns accents off, over 100,000 customers with
// accented names and cities, on both engines; beside it the bare yardstick: one UPDATE of the
// same column through the driver alone. Before each pass the accents are put back, untimed.
#include "BenchDatabase.h"
#include "security/FuncoesAcentuacao.h"

#include <QtSql/QSqlQuery>

namespace {

constexpr int Clientes = 100000;

void Prepara(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    c.BeginTransaction();
    for (int i = 1; i <= Clientes; ++i)
        c.Execute(QString::fromUtf8("INSERT INTO Clientes (Código, Nome, Cidade, Bairro) VALUES (:C, :N, 'SÃO PAULO', "
                                    "'CENTRO')"),
                  {i, QString::fromUtf8("JOSÉ DA CONCEIÇÃO %1").arg(i)});
    c.Commit();
}

void Acentua(bench::Banco &banco)
{
    banco.conexao().Execute(QString::fromUtf8("UPDATE Clientes SET Nome = REPLACE(Nome, 'JOSE', 'JOSÉ'), "
                                              "Cidade = 'SÃO PAULO'"));
}

void BM_ConfiguracoesEliminaAcentuacao(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    for (auto _ : state) {
        state.PauseTiming();
        Acentua(banco);
        state.ResumeTiming();
        const bool gravou = FuncoesAcentuacao::EliminaAcentuacao([](const QString &, int, int) { return true; },
                                                                 [] { return true; });
        benchmark::DoNotOptimize(gravou);
    }
    state.counters["clientes"] = Clientes;
}

void BM_ConfiguracoesUpdateSimples(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    {
        QSqlDatabase db = banco.Driver(QStringLiteral("bench_configuracoes"));
        db.open();
        QSqlQuery q(db);
        for (auto _ : state) {
            state.PauseTiming();
            Acentua(banco);
            state.ResumeTiming();
            db.transaction();
            q.exec(QString::fromUtf8("UPDATE Clientes SET Nome = REPLACE(Nome, 'É', 'E')"));
            db.commit();
        }
        state.counters["clientes"] = Clientes;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_configuracoes"));
}

} // namespace

BENCHMARK(BM_ConfiguracoesEliminaAcentuacao)->Apply(bench::motores)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfiguracoesUpdateSimples)->Apply(bench::motores)->Iterations(3)->Unit(benchmark::kMillisecond);
