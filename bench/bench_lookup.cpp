// The lookup dialog over 100,000 customers: its first opening on "MA" (the query that ignores
// case and accents, in Portuguese order, and the grid's columns), its narrowing in memory as
// the operator types on, and a fresh search query; each beside the bare SELECT of the same
// rows (a plain condition on a group column, plain order), the yardstick of what the folding,
// the collation and the dialog cost.
//
// Names by n % 6: 0 "MARIA n", 1 "Márcio n", 2 "JOSÉ n", 3 "ANA n", 4 "Mateus n", 5 "João n":
// "MA" finds groups 0, 1 and 4; "MAR" groups 0 and 1; "MAT" group 4.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "shell/fmDLLookup.h"

#include <QtWidgets/QLineEdit>

namespace {

constexpr int kClientes = 100000;

void insereClientes(TConnection &c)
{
    c.Execute(QStringLiteral("CREATE TABLE BuscaClientes (Código INTEGER PRIMARY KEY, Nome VARCHAR(60) NOT NULL, "
                             "Grupo INTEGER NOT NULL)"));
    const QString nome = QStringLiteral(
        "CASE n % 6 WHEN 0 THEN 'MARIA ' WHEN 1 THEN 'Márcio ' WHEN 2 THEN 'JOSÉ ' WHEN 3 THEN 'ANA ' "
        "WHEN 4 THEN 'Mateus ' ELSE 'João ' END || n, n % 6");
    c.BeginTransaction();
    if (c.Provider() == prPostgreSQL)
        c.Execute(QStringLiteral("INSERT INTO BuscaClientes (Código, Nome, Grupo) SELECT n, %1 FROM generate_series(1, :N) AS s(n)")
                      .arg(nome),
                  {kClientes});
    else
        c.Execute(QStringLiteral("INSERT INTO BuscaClientes (Código, Nome, Grupo) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL "
                                 "SELECT n + 1 FROM s WHERE n < :N) SELECT n, %1 FROM s")
                      .arg(nome),
                  {kClientes});
    c.Commit();
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// The dialog as LookupResult fills it, before the first text.
std::unique_ptr<T_fmDLLookup> dialogo()
{
    auto d = std::make_unique<T_fmDLLookup>();
    d->Table = QStringLiteral("BuscaClientes");
    d->SearchField = QStringLiteral("Nome");
    d->ResultFields = QStringLiteral("Código;Nome");
    d->DisplayFields = QStringLiteral("Nome;Código");
    return d;
}

// The bare query of the same rows through the same dataset layer.
int abreSimples(const QString &grupos)
{
    TQuery q;
    q.LockType = ltReadOnly;
    q.SetSQL(QStringLiteral("SELECT Código, Nome FROM BuscaClientes WHERE Grupo IN (%1) ORDER BY Nome, Código").arg(grupos));
    q.Open();
    return q.RecordCount();
}

struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0)))
    {
        insereClientes(banco.conexao());
        fmDLLookup::Sleep = [](int) {};   // the operators' waits are not what is measured
    }
    ~Ambiente() { fmDLLookup::Sleep = {}; }
    bench::Banco banco;
};

void BM_LookupPrimeiraAbertura(benchmark::State &state)
{
    Ambiente ambiente(state);
    int linhas = 0;
    for (auto _ : state) {
        auto d = dialogo();
        d->edLookup->setText(QStringLiteral("MA"));
        linhas = d->qeLookup->RecordCount();
    }
    state.counters["rows"] = linhas;
}

void BM_LookupPrimeiraAberturaSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    int linhas = 0;
    for (auto _ : state) linhas = abreSimples(QStringLiteral("0, 1, 4"));
    state.counters["rows"] = linhas;
}

void BM_LookupEstreitamento(benchmark::State &state)
{
    Ambiente ambiente(state);
    auto d = dialogo();
    d->edLookup->setText(QStringLiteral("MA"));
    bool mar = false;
    int linhas = 0;
    for (auto _ : state) {
        mar = !mar;
        d->edLookup->setText(mar ? QStringLiteral("MAR") : QStringLiteral("MAT"));   // each narrows the "MA" rows
        linhas = d->qeLookup->RecordCount();
    }
    state.counters["rows"] = linhas;
}

void BM_LookupEstreitamentoSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    bool mar = false;
    int linhas = 0;
    for (auto _ : state) {
        mar = !mar;
        linhas = abreSimples(mar ? QStringLiteral("0, 1") : QStringLiteral("4"));
    }
    state.counters["rows"] = linhas;
}

void BM_LookupConsultaNova(benchmark::State &state)
{
    Ambiente ambiente(state);
    const QString sql = T_fmDLLookup::LookupSQL(QStringLiteral("BuscaClientes"), QStringLiteral("Nome"),
                                                QStringLiteral("Código;Nome"), QStringLiteral("Nome;Código"), {},
                                                QStringLiteral("MAR"), {QStringLiteral("Nome")});
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        q.LockType = ltReadOnly;
        q.SetSQL(sql);
        q.Open();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

void BM_LookupConsultaNovaSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    int linhas = 0;
    for (auto _ : state) linhas = abreSimples(QStringLiteral("0, 1"));
    state.counters["rows"] = linhas;
}

} // namespace

BENCHMARK(BM_LookupPrimeiraAbertura)->Apply(bench::motores);
BENCHMARK(BM_LookupPrimeiraAberturaSimples)->Apply(bench::motores);
BENCHMARK(BM_LookupEstreitamento)->Apply(bench::motores);
BENCHMARK(BM_LookupEstreitamentoSimples)->Apply(bench::motores);
BENCHMARK(BM_LookupConsultaNova)->Apply(bench::motores);
BENCHMARK(BM_LookupConsultaNovaSimples)->Apply(bench::motores);
