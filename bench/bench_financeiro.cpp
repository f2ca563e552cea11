// Finance over 100,000 accounts spread over a year (half of them open): the accounts browser's
// search (the button) and its timed refresh, each beside the bare SELECT of the same first rows
// and the bare sums of its footer; the cash flow over the whole year beside its bare grouped
// SELECT of the settled and the open accounts by day.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "finance/fmDLEdicaoDeContas_VW.h"
#include "finance/fmDLFluxoDeCaixa.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QTimer>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>

namespace {

// Fills a database with a year of accounts and times the accounts browser and the cash flow
// against plain SQL over the same rows. Every benchmark starts with an AmbienteFinanceiro, which
// creates the database for the engine in state.range(0), seeds it, and on leaving resets the
// replaced clock and the module caches. The seeded dates are relative to today, so the month shown
// by the browser and the year asked of the cash flow always find rows. The plain versions repeat
// the filters in their own SQL; a change in the seeding reaches both sides, but a change in a
// screen's filter has to be copied here by hand.
constexpr int kContas = 100000;
// Used twice in the seeding: it sets the number of launches (100,000 / 10 = 10,000) and the
// formula that assigns accounts to them. Both must agree, or accounts would point to launches that
// do not exist.
constexpr int kPorLancamento = 10;

// Accounts due from 180 days ago to 184 days ahead, one in two settled on its due day.
void insereContas(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    // Wraps a column list in a SELECT over n = 1..N, so that one statement inserts all the rows
    // inside the engine. The caller has to bind :N. The list is concatenated and not passed
    // through arg(), so its own percent signs are left as they are.
    const auto serie = [pg](const QString &colunas) {
        return pg ? QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM generate_series(1, :N) AS s(n)")
                  : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") +
                        colunas + QStringLiteral(" FROM s");
    };
    const QString inicio = DataBase::SrvFDateTime(TDateTime::today() - 180);
    // n % 365 runs from 0 to 364: n = 365 falls on the first day, 180 days ago, and n = 364 on the
    // last, 184 days ahead. Each day gets 273 or 274 accounts.
    const QString dia = pg ? QStringLiteral("%1::timestamp + (n % 365) * INTERVAL '1 day'").arg(inicio)
                           : QStringLiteral("datetime(%1, '+' || (n % 365) || ' days')").arg(inicio);
    c.BeginTransaction();
    c.Execute(QString::fromUtf8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) "
                                "VALUES ('1', 'RECEITAS', '1', 0, 1, 0, 2147483647), "
                                "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647), "
                                "('2', 'DESPESAS', '2', 0, -1, 0, 2147483647), "
                                "('2.01', 'ALUGUEL', '201', 1, -1, 0, 2147483647)"));
    c.Execute(QString::fromUtf8("INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) "
                                "VALUES (1, 'DINHEIRO', 1, 'DIN', 1)"));
    c.Execute(QString::fromUtf8("INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA', 1, 'C')"));
    // Every third launch takes the expense history 2.01. The accounts below repeat the same test
    // on the launch number, so their Natureza agrees with the history of their launch.
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Histórico, DataDeEmissão) ") +
                  serie(QStringLiteral("n, 1, CASE WHEN n % 3 = 0 THEN '2.01' ELSE '1.01' END, %1").arg(inicio)),
              {kContas / kPorLancamento});
    // Integer division puts ten accounts in a launch. For n = 21 the launch is 20 / 10 + 1 = 3, an
    // expense (-1), worth 10 + 21 = 31 and open because n is odd; n = 22 belongs to the same
    // launch and is settled with 32 on its due day. The modulo signs need the space after them,
    // since arg() would take a percent sign followed by a digit for a place marker.
    c.Execute(QString::fromUtf8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                                "ValorDaConta, ValorPago, DataDePagamento, ContaCorrente) ") +
                  serie(QStringLiteral("n, (n - 1) / %1 + 1, CASE WHEN ((n - 1) / %1 + 1) % 3 = 0 THEN -1 ELSE 1 END, 1, "
                                       "%2, 10 + n % 90, CASE WHEN n % 2 = 0 THEN 10 + n % 90 END, "
                                       "CASE WHEN n % 2 = 0 THEN %2 END, CASE WHEN n % 2 = 0 THEN 1 END")
                            .arg(kPorLancamento)
                            .arg(dia)),
              {kContas});
    c.Commit();
    // Refreshes the planner's statistics after the bulk load, so that the queries are planned for
    // the tables as they are now.
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// The destructor body runs before the member banco is destroyed, so the caches are released while
// the database still exists. It also puts the real clock back, because the refresh benchmark
// leaves a function there that refers to one of its local variables.
struct AmbienteFinanceiro {
    explicit AmbienteFinanceiro(benchmark::State &state) : banco(TProvider(state.range(0))) { insereContas(banco.conexao()); }
    ~AmbienteFinanceiro()
    {
        fmDLEdicaoDeContas_VW::Agora = [] { return TDateTime::now(); };
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
        FuncoesInfo::FinalizaFuncoesInfo();
    }
    bench::Banco banco;
};

// The browser on its defaults (open accounts due this month), shown.
std::unique_ptr<T_fmDLEdicaoDeContas_VW> navegador()
{
    auto w = std::make_unique<T_fmDLEdicaoDeContas_VW>();
    // The window counts as active whatever the window system says, so a refresh does not depend on
    // the benchmark having the focus.
    w->EstaAtiva = [] { return true; };
    w->show();
    // Stopped after show(), so that a start made while showing is undone too. From here on a
    // refresh happens only when a benchmark calls the handler itself.
    w->tmAtualizacao->stop();
    return w;
}

void BM_NavegadorDeContasBusca(benchmark::State &state)
{
    AmbienteFinanceiro ambiente(state);
    auto w = navegador();
    for (auto _ : state) w->buBuscarClick();
    // The total since the window was created, so it can include updates made on opening, which the
    // refresh benchmark subtracts.
    state.counters["atualizacoes"] = w->Atualizacoes();
}

void BM_NavegadorDeContasAtualizacao(benchmark::State &state)
{
    AmbienteFinanceiro ambiente(state);
    // a clock a minute further at every tick: each tick refreshes
    TDateTime relogio = TDateTime::now();
    // Set before the window is created, so the window lives on this clock from its opening. The
    // capture by reference lets the loop move the time forward.
    fmDLEdicaoDeContas_VW::Agora = [&relogio] { return relogio; };
    auto w = navegador();
    const int antes = w->Atualizacoes();
    for (auto _ : state) {
        // A TDateTime counts in days, so 1.0 / 1440 is one minute.
        relogio = relogio + 1.0 / 1440;
        w->tmAtualizacaoTimer();
    }
    state.counters["atualizacoes"] = w->Atualizacoes() - antes;
}

// The yardstick of both: the first rows of the same accounts and the footer's count and sums.
void BM_NavegadorDeContasSimples(benchmark::State &state)
{
    AmbienteFinanceiro ambiente(state);
    const TDateTime hoje = TDateTime::today();
    const QString periodo = QStringLiteral("C.DataDeVencimento BETWEEN %1 AND %2")
                                .arg(DataBase::SrvFDateTime(Funcoes::BeginOfMonth(hoje)),
                                     DataBase::SrvFDateTime(Funcoes::EndOfMonth(hoje)));
    // Shared by the row query and the sums, so that both cover exactly the same accounts.
    const QString onde = QString::fromUtf8(" FROM Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código WHERE ") +
                         periodo + QStringLiteral(" AND C.DataDePagamento IS NULL AND C.Natureza <> 0");
    // The limit is one row above WholeFetch(). The arg() call binds to the last literal alone, so
    // the text before it is not searched for markers.
    const QString linhas = QString::fromUtf8("SELECT C.Código, C.Natureza, L.Histórico, C.DataDeVencimento, C.ValorDaConta") +
                           onde + QStringLiteral(" ORDER BY C.Natureza DESC, C.DataDeVencimento, C.Código LIMIT %1")
                                      .arg(TDataSet::WholeFetch() + 1);
    const QString somas = QStringLiteral("SELECT COUNT(*), SUM(C.ValorDaConta)") + onde;
    int lidas = 0;
    {
        // db must be gone before removeDatabase is called, hence the block around it.
        QSqlDatabase db = ambiente.banco.Driver(QStringLiteral("navegador"));
        db.open();
        for (auto _ : state) {
            for (const QString &sql : {linhas, somas}) {
                QSqlQuery q(db);
                // Forward-only reading spares the driver from keeping rows already passed, which
                // keeps the yardstick low.
                q.setForwardOnly(true);
                q.exec(sql);
                while (q.next()) {
                    benchmark::DoNotOptimize(q.value(0));
                    ++lidas;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("navegador"));
    benchmark::DoNotOptimize(lidas);
}

// Both ends count: 180 days back, today and 184 ahead make 365 days, the same span the accounts
// were spread over.
fmDLFluxoDeCaixa::TOpcoes umAno()
{
    fmDLFluxoDeCaixa::TOpcoes o;
    o.Periodo = 2;
    o.De = TDateTime::today() - 180;
    o.Ate = TDateTime::today() + 184;
    return o;
}

void BM_FluxoDeCaixaDeUmAno(benchmark::State &state)
{
    AmbienteFinanceiro ambiente(state);
    const fmDLFluxoDeCaixa::TOpcoes o = umAno();
    int dias = 0;
    // Each pass overwrites dias, and the counter shows the size of the last result.
    for (auto _ : state) dias = int(fmDLFluxoDeCaixa::Calcula(o, TDateTime::today()).size());
    state.counters["dias"] = dias;
}

// Its yardstick: the settled accounts by payment day and the open ones by due day, grouped.
void BM_FluxoDeCaixaDeUmAnoSimples(benchmark::State &state)
{
    AmbienteFinanceiro ambiente(state);
    const fmDLFluxoDeCaixa::TOpcoes o = umAno();
    const bool pg = ambiente.banco.motor() == prPostgreSQL;
    // Cuts the time off a column in the engine's own syntax, so that all the accounts of one day
    // fall into one group.
    const auto dia = [pg](const char *coluna) {
        return pg ? QStringLiteral("CAST(%1 AS date)").arg(QString::fromUtf8(coluna))
                  : QStringLiteral("date(%1)").arg(QString::fromUtf8(coluna));
    };
    // BETWEEN includes its ends, so the upper one is moved to the end of the day; otherwise
    // accounts later on the last day would drop out.
    const QString de = DataBase::SrvFDateTime(o.De), ate = DataBase::SrvFDateTime(Funcoes::EndOfDay(true, o.Ate));
    // The two halves cannot overlap: the first needs a payment date and the second needs it to be
    // null. The four values go into a single arg() call, which replaces all markers in one pass
    // and does not search the inserted text again.
    const QString sql =
        QStringLiteral("SELECT %1 AS Dia, C.Natureza, SUM(C.ValorPago) FROM Contas C WHERE C.DataDePagamento BETWEEN %2 "
                       "AND %3 AND C.Natureza <> 0 GROUP BY %1, C.Natureza UNION ALL SELECT %4, C.Natureza, "
                       "SUM(C.ValorDaConta) FROM Contas C WHERE C.DataDePagamento IS NULL AND C.DataDeVencimento "
                       "BETWEEN %2 AND %3 AND C.Natureza <> 0 GROUP BY %4, C.Natureza")
            .arg(dia("C.DataDePagamento"), de, ate, dia("C.DataDeVencimento"));
    // The 3 matches the columns of the SELECT: day, Natureza and sum.
    state.counters["linhas"] = bench::LeituraPura(state, ambiente.banco, QStringLiteral("fluxo"), sql, 3);
}

} // namespace

// Apply supplies the engine argument that AmbienteFinanceiro reads from state.range(0), so these
// functions cannot be registered without it.
BENCHMARK(BM_NavegadorDeContasBusca)->Apply(bench::motores);
BENCHMARK(BM_NavegadorDeContasAtualizacao)->Apply(bench::motores);
BENCHMARK(BM_NavegadorDeContasSimples)->Apply(bench::motores);
BENCHMARK(BM_FluxoDeCaixaDeUmAno)->Apply(bench::motores);
BENCHMARK(BM_FluxoDeCaixaDeUmAnoSimples)->Apply(bench::motores);
