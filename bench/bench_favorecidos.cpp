// The customer register's accounts and launches pages for a customer with 5,000 of 500,000
// accounts (100 customers, 500 launches each, ten accounts a launch): opening each page as
// the operator does, beside the bare SELECTs of the same rows.
#include "BenchDatabase.h"

#include "shell/dmVendas.h"
#include "customers/fmCNFavorecidosClientes.h"

#include <QtWidgets/QTabWidget>

namespace {

constexpr int kClientes = 100;
constexpr int kLancamentos = 50000;
// Sets the size of the page under test: 50,000 launches × 10 accounts / 100 customers gives 5,000
// accounts for each customer.
constexpr int kContasPorLancamento = 10;
// Has to lie between 1 and kClientes, or there is no customer to load.
constexpr int kCliente = 7;

// Customer 7 owns launches 7, 107, 207 and so on up to 49907, which makes 500. Launch 7 is dated
// today, as 7 / 100 is 0, launch 107 yesterday and the last one 499 days back, so no two of a
// customer's launches share a date. Accounts 61 to 70 belong to launch 7, as (61 - 1) / 10 + 1 =
// 7.
void insereContasDosFavorecidos(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    // Wraps a list of expressions on n in a SELECT that gives rows 1 to :N, in the form each
    // engine accepts. The caller binds :N as the statement's only parameter.
    const auto serie = [pg](const QString &colunas) {
        return pg ? QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM generate_series(1, :N) AS s(n)")
                  : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") +
                        colunas + QStringLiteral(" FROM s");
    };
    // SQL text for today's date, pasted into the accounts' insert as the due date of all of them
    // and the payment date of the even ones.
    const QString hoje = DataBase::SrvFDateTime(TDateTime::today());
    c.BeginTransaction();
    // The rows that customers, launches and accounts refer to, so they go in first.
    for (const char *sql : {
             "INSERT INTO Grupos (Código, Descrição, Favorito) VALUES ('G1', 'GERAL', 1)",
             "INSERT INTO TiposDeCliente (Código, Descrição, Favorito) VALUES (1, 'VAREJO', 1)",
             "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança) VALUES (1, 'CARTEIRA', 0)",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
             "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (1, 'DINHEIRO', 1, 'DIN', 1)",
         })
        c.Execute(QString::fromUtf8(sql));
    c.Execute(QString::fromUtf8("INSERT INTO Clientes (Código, Nome, Ativo, Unidade, Grupo, TipoDeCliente, AgenteCobrador) ") +
                  serie(QStringLiteral("n, 'CLIENTE ' || n, %1, 1, 'G1', 1, 1").arg(DataBase::SrvTrue())),
              {kClientes});
    // Launch n belongs to customer ((n - 1) mod 100) + 1, one a day backwards.
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) ") +
                  serie(QStringLiteral("n, 1, '1.01', ((n - 1) % %1) + 1, %2")
                            .arg(kClientes)
                            .arg(pg ? QStringLiteral("CURRENT_DATE - (n / %1)").arg(kClientes)
                                    : QStringLiteral("date('now', '-' || (n / %1) || ' days')").arg(kClientes))),
              {kLancamentos});
    // Account n of launch ((n - 1) / 10) + 1; every other one paid.
    c.Execute(QString::fromUtf8("INSERT INTO Contas (Código, Lançamento, Natureza, Status, FormaDePagamento, "
                                "DataDeVencimento, ValorDaConta, DataDePagamento, ValorPago) ") +
                  serie(QStringLiteral("n, ((n - 1) / %1) + 1, 1, 0, 1, %2, 10, CASE WHEN n % 2 = 0 THEN %2 ELSE NULL END, "
                                       "CASE WHEN n % 2 = 0 THEN 10 ELSE NULL END")
                            .arg(kContasPorLancamento)
                            .arg(hoje)),
              {kLancamentos * kContasPorLancamento});
    c.Commit();
    // Runs after the commit, so that the planner's statistics come from the full tables.
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// The customer window open on customer 7 over a filled database, ready before the timed loop. The
// bare benchmarks use it too, so both sides start from the same state.
struct AmbienteDeClientes {
    explicit AmbienteDeClientes(benchmark::State &state) : banco(TProvider(state.range(0)))
    {
        insereContasDosFavorecidos(banco.conexao());
        // Fixed answers to the two rights questions, whatever the form or user, so the window does
        // not depend on rights rows in the database. They are set before the form is built.
        TDireitos::MyFormAccessHook = [](const QString &) { return -1; };
        TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
        form = std::make_unique<T_fmCNFavorecidosClientes_DL>();
        form->SaveWindowState = false;
        form->show();
        // Setting the code is what loads the customer, as when the operator types it. The name is
        // then compared, because an empty window would give quick and meaningless times.
        form->CodeField()->SetValue(kCliente);
        if (form->qeDados->FieldByName(QStringLiteral("Nome"))->AsString() != QStringLiteral("CLIENTE %1").arg(kCliente))
            state.SkipWithError("o cliente não foi carregado");
    }
    ~AmbienteDeClientes()
    {
        // The form goes first, while the hooks and the database it uses are still there. The hooks
        // are static and would otherwise stay in force for later benchmarks.
        form.reset();
        TDireitos::MyFormAccessHook = {};
        TDireitos::UserAccessHook = {};
    }
    // Declared before the form, so it is built first and destroyed last.
    bench::Banco banco;
    std::unique_ptr<T_fmCNFavorecidosClientes_DL> form;
};

// "Contas", "&Todas": the 5,000 accounts of the customer with their sums.
void BM_PaginaDeContasDoCliente(benchmark::State &state)
{
    AmbienteDeClientes ambiente(state);
    T_fmCNFavorecidosClientes_DL &form = *ambiente.form;
    // Chosen before the loop, so the change of inner tab is not timed.
    form.pcContas->setCurrentIndex(T_fmCNFavorecidos::spTodas);
    qint64 linhas = 0;
    for (auto _ : state) {
        // Going to the page is what loads it. Each pass returns to the first tab, because
        // selecting a page that is already current emits no change signal in Qt and would load
        // nothing. The time covers both moves.
        form.pcCampos->setCurrentWidget(form.tsContas);
        linhas += form.qeContas->RecordCount();
        form.pcCampos->setCurrentIndex(0);
    }
    // Expects 5,000 rows per pass. The cast comes first so that the product is computed in 64
    // bits: in 32 bits, 500,000 per pass would overflow after some 4,300 passes. The test on
    // iterations also keeps the division in the message from dividing by zero.
    if (state.iterations() > 0 && linhas != qint64(state.iterations()) * kLancamentos * kContasPorLancamento / kClientes)
        state.SkipWithError(qPrintable(QStringLiteral("contas: %1").arg(linhas / state.iterations())));
    state.SetItemsProcessed(linhas);
}

// The floor for the page above: the same accounts through one plain join with the customer's code
// bound, all rows fetched and only counted.
void BM_PaginaDeContasDoClienteSimples(benchmark::State &state)
{
    AmbienteDeClientes ambiente(state);
    TConnection &c = ambiente.banco.conexao();
    qint64 linhas = 0;
    for (auto _ : state)
        linhas += c.Select(QString::fromUtf8("SELECT C.Lançamento, C.Código, C.Natureza, L.DataDeEmissão, C.DataDeVencimento, "
                                             "C.ValorDaConta, C.DataDePagamento, C.ValorPago FROM Lançamentos L JOIN Contas C "
                                             "ON L.Código = C.Lançamento WHERE L.Cliente = :C ORDER BY L.DataDeEmissão DESC, "
                                             "C.Código"),
                           {kCliente})
                      .rows.size();
    state.SetItemsProcessed(linhas);
}

// The page's own statement through the connection alone: what the window adds beyond it is
// the dataset, the grid and the sums.
void BM_PaginaDeContasDoClienteSQL(benchmark::State &state)
{
    AmbienteDeClientes ambiente(state);
    TConnection &c = ambiente.banco.conexao();
    // Built once, outside the loop, so only running the statement is timed. It asks for the same
    // customer and the same spTodas view as the page.
    const QString sql =
        T_fmCNFavorecidos::SQLDasContas(1, QStringLiteral("Cliente"), QString::number(kCliente), T_fmCNFavorecidos::spTodas);
    qint64 linhas = 0;
    for (auto _ : state) linhas += c.Select(sql).rows.size();
    state.SetItemsProcessed(linhas);
}

// "Lançamentos": the newest 100 launches and the accounts of the newest launches (the grid
// reads 1,000 and shows those of the focused launch).
void BM_PaginaDeLancamentosDoCliente(benchmark::State &state)
{
    AmbienteDeClientes ambiente(state);
    T_fmCNFavorecidosClientes_DL &form = *ambiente.form;
    qint64 linhas = 0;
    for (auto _ : state) {
        form.pcCampos->setCurrentWidget(form.tsLancamentos);
        // Two datasets are filled by one page change, and both counts are added: 100 launches plus
        // the 10 accounts of the focused one, 110 per pass.
        linhas += form.qeLLancamentos->RecordCount() + form.qeLContas->RecordCount();
        form.pcCampos->setCurrentIndex(0);
    }
    // The grid shows the 100 launches and the accounts of the focused one.
    if (state.iterations() > 0 && linhas / state.iterations() != 100 + kContasPorLancamento)
        state.SkipWithError(qPrintable(QStringLiteral("linhas: %1").arg(linhas / state.iterations())));
    state.SetItemsProcessed(linhas);
}

// Reads 1,100 rows per pass where the page reports 110, so compare the time per pass and not the
// items per second.
void BM_PaginaDeLancamentosDoClienteSimples(benchmark::State &state)
{
    AmbienteDeClientes ambiente(state);
    TConnection &c = ambiente.banco.conexao();
    qint64 linhas = 0;
    for (auto _ : state) {
        linhas += c.Select(QString::fromUtf8("SELECT Código, DataDeEmissão, ValorTotal FROM Lançamentos WHERE Cliente = :C "
                                             "ORDER BY DataDeEmissão DESC LIMIT 100"),
                           {kCliente})
                      .rows.size();
        // With ten accounts per launch and a date of its own for each launch, the first 1,000
        // accounts are exactly those of the 100 launches read just before.
        linhas += c.Select(QString::fromUtf8("SELECT C.Lançamento, C.Código, C.ValorDaConta, C.DataDePagamento FROM "
                                             "Lançamentos L JOIN Contas C ON L.Código = C.Lançamento WHERE L.Cliente = :C "
                                             "ORDER BY L.DataDeEmissão DESC, C.DataDePagamento DESC, C.DataDeVencimento DESC "
                                             "LIMIT 1000"),
                           {kCliente})
                      .rows.size();
    }
    state.SetItemsProcessed(linhas);
}

} // namespace

// Each registration runs once per entry of the common engine list and fills a database of its own,
// so the page and its bare SELECTs can be compared engine by engine.
BENCHMARK(BM_PaginaDeContasDoCliente)->Apply(bench::motores);
BENCHMARK(BM_PaginaDeContasDoClienteSimples)->Apply(bench::motores);
BENCHMARK(BM_PaginaDeContasDoClienteSQL)->Apply(bench::motores);
BENCHMARK(BM_PaginaDeLancamentosDoCliente)->Apply(bench::motores);
BENCHMARK(BM_PaginaDeLancamentosDoClienteSimples)->Apply(bench::motores);
