// The stock reports over a month of 200,000 movement lines of 2,000 products after a closed
// month: the statement of every product, the movement, the stock balance, the valued
// inventory and the cost of goods sold, each one's data (its queries and the figures it works
// out per product, no layout) beside the bare aggregate SELECT of the same lines fetched
// whole, and the layouts written to a PDF file.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "records/FuncoesGerais.h"
#include "stock/fmDIBalancete.h"
#include "stock/fmDICMV.h"
#include "stock/fmDIExtrato.h"
#include "stock/fmDIInventario.h"
#include "stock/fmDIMovimento.h"

#include <QtCore/QTemporaryDir>

namespace relatoriosdeestoque {

// Documents times lines per document gives the 200,000 movement lines (2,000 x 100). The yardstick
// statements repeat the month's dates as literals, so a change of period has to reach them as well
// as inicio(), fim() and preparaCMV().
constexpr int kProdutos = 2000;
constexpr int kDocumentos = 2000;
constexpr int kLinhasPorDocumento = 100;

// Purchases, sales, entries and exits in turn, every day of March 2024; February closed with
// 100 of every product in the bar.
void insereMes(TConnection &c)
{
    // One transaction holds all the inserts, so the 200,000 lines are not committed statement by
    // statement.
    c.BeginTransaction();
    const bool pg = c.Provider() == prPostgreSQL;
    // Both forms yield a column n running from 1 to %1, so the INSERT ... SELECT statements below
    // are written once for the two engines. The %1 stays open until each use fills in its own row
    // count with arg().
    const QString serie = pg ? QStringLiteral("generate_series(1, %1) AS s(n)")
                             : QStringLiteral("(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) SELECT n FROM s) s");
    // n % 31 is 0 to 30 days after 1 March, so document 31 falls on the 1st and document 30 on the
    // 31st, at 10:00. No document leaves March.
    const QString dia = pg ? QStringLiteral("TIMESTAMP '2024-03-01 10:00' + ((n % 31) * INTERVAL '1 day')")
                           : QStringLiteral("strftime('%Y-%m-%d 10:00:00.000', '2024-03-01', '+' || (n % 31) || ' days')");
    for (const char *sql : {"INSERT INTO Setores (Código, Descrição) VALUES (1, 'BAR')",
                            "INSERT INTO Fornecedores (Código, Nome) VALUES (0, '(GERAL)')",
                            "INSERT INTO Históricos (Código, Descrição, Nível) VALUES ('1', 'MOVIMENTO', '1')",
                            "INSERT INTO Períodos (Código) VALUES (20240200)"})
        c.Execute(QString::fromUtf8(sql));
    // Product codes are n + 1, so they run from 2 to 2001; the movement lines below must stay
    // inside that range.
    c.Execute(QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PreçoDeVenda) "
                                "SELECT n + 1, 'PRODUTO ' || n, 'P', 1, 'UN', 'UN', 1 + n % 9, 3 + n % 9 FROM ") +
              serie.arg(kProdutos));
    // The period code is year x 10000 + month x 100, so 20240200 is February 2024, the same code
    // inserted in Períodos above.
    c.Execute(QString::fromUtf8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) "
                                "SELECT n + 1, 20240200, 1, 1, 100 FROM ") +
              serie.arg(kProdutos));
    // The type follows n % 4 and the sign in Pedidos follows n % 2, so the two agree: even
    // documents (201 and 205) get Natureza 1, odd ones (16 and 206) get -1. A change to one CASE
    // needs the matching change in the other.
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Status, DataDeEmissão) SELECT n, 1, "
                                "CASE n % 4 WHEN 0 THEN 201 WHEN 1 THEN 16 WHEN 2 THEN 205 ELSE 206 END, '1', 0, ") +
              dia + QStringLiteral(" FROM ") + serie.arg(kDocumentos));
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaRequisição, DataDaEntrega) "
                                "SELECT n, n, CASE WHEN n % 2 = 0 THEN 1 ELSE -1 END, 1, ") +
              dia + QStringLiteral(", ") + dia + QStringLiteral(" FROM ") + serie.arg(kDocumentos));
    // Line n = 250 becomes document 1 + 249 / 100 = 3, item 1 + 249 % 100 = 50, product 2 + 1750 %
    // 1999 = 1752, quantity 1, price 1 + 2 % 4 = 3, total 3. The divisions rely on integer
    // arithmetic in SQL. Products reach 2 to 2000, so 2001 has stock but no movement. Both arg()
    // calls bind to this text before serie is appended; applied after the join, they would also
    // fill the %1 of the series and cut it to 100 rows.
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) "
                                "SELECT 1 + (n - 1) / %1, 1 + (n - 1) % %1, 0, 2 + ((n * 7) % %2), 1, 1 + n % 5, 1, "
                                "1 + ((n / %1) % 4), (1 + n % 5) * (1 + ((n / %1) % 4)) FROM ")
                  .arg(kLinhasPorDocumento)
                  .arg(kProdutos - 1) +
              serie.arg(kDocumentos * kLinhasPorDocumento));
    c.Commit();
    // Run after the load, so that the planner's statistics can reflect the filled tables and not
    // the empty ones.
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// Each benchmark builds one before its timing loop, so creating and filling the database stays out
// of the measured time. The first benchmark argument selects the engine, and the temporary folder
// with its PDF goes away with the object.
struct Mes {
    explicit Mes(benchmark::State &state) : banco(TProvider(state.range(0))) { insereMes(banco.conexao()); }
    bench::Banco banco;
    QTemporaryDir pasta;
};

TDateTime inicio() { return TDateTime::encode(2024, 3, 1); }
// The time matters: the documents of the 31st are at 10:00, and an end at midnight would leave
// them out.
TDateTime fim() { return TDateTime::encode(2024, 3, 31, 23, 59, 59); }

// Moves to the last row before counting, so the whole result is fetched inside the timing. The
// cursor is left at the end, which is why callers that walk the rows start again with First().
template <typename R> int abreInteiro(R &relatorio)
{
    relatorio.qeRelatorio->Open();
    relatorio.qeRelatorio->Last();
    return relatorio.qeRelatorio->RecordCount();
}

// The caller must have set the report's SQL and options already. A failed Prepare() skips the
// export, and either failure marks the benchmark as failed. Every iteration writes to the same
// path in the temporary folder, and paginas keeps the count of the latest one.
template <typename R> void pdf(benchmark::State &state, Mes &mes, R &r, const char *arquivo, int &paginas)
{
    r.AuditCount = 1;
    if (!r.Prepare() || !r.qrRelatorio->ExportToPdf(mes.pasta.filePath(QString::fromLatin1(arquivo))))
        state.SkipWithError("PDF não gravado");
    paginas = r.qrRelatorio->PageCount();
}

// The bare yardstick: a statement read whole.
void simples(benchmark::State &state, const char *sql)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        // The query is created inside the loop, so its construction, opening and release are
        // timed, as the report objects are in the other benchmarks.
        TQuery q;
        q.LockType = ltReadOnly;
        q.SetSQL(QString::fromUtf8(sql));
        q.Open();
        q.Last();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

// Shared by the movement, balance and cost yardsticks. Grouping by product and sign gives at most
// two rows per product, one of entries and one of exits, so its row count need not match the
// reports'. On SQLite the dates are ISO text, and comparing them as text still gives date order.
const char *const kMovimentosPorProduto =
    "SELECT R.Produto, P.Natureza, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS PreçoTotal FROM Pedidos_Produtos R "
    "INNER JOIN Pedidos P ON R.Pedido = P.Código WHERE (P.DataDaEntrega BETWEEN '2024-03-01' AND '2024-03-31 23:59:59') "
    "AND (P.Natureza <> 0) GROUP BY R.Produto, P.Natureza";

// ---- The statement

fmDIExtrato::TCriterios criteriosDoExtrato()
{
    fmDIExtrato::TCriterios c;
    c.Inicio = inicio();
    c.Fim = fim();
    // 9 goes together with the disabled group band in BM_Extrato_PDF, as it does in preparaCMV;
    // change them together.
    c.Agrupar = 9;
    return c;
}

// The statement's data: the products, every opening balance at once, and every product's
// movements read at once, walked product by product as its band walks them.
void BM_Extrato_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        const auto c = criteriosDoExtrato();
        T_fmDIExtrato_RL r;
        QVariantList valores;
        // SqlDosProdutos fills valores with the parameter values of the text it returns, so the
        // two belong together and the list starts empty in every iteration.
        r.SetSql(fmDIExtrato::SqlDosProdutos(c, valores), valores);
        abreInteiro(r);
        const QHash<qint32, double> saldos = fmDIExtrato::SaldosIniciais(0, 0, c.Inicio);
        fmDIExtrato::TMovimentos movimentos;
        movimentos.Abre(r.qeMovimentos, c);
        double saldo = 0;
        // Reset per iteration, so the counter reports the lines of one pass and not the sum of all
        // passes.
        linhas = 0;
        // The field is looked up once and follows the cursor, which keeps a search by name out of
        // the loop over the products.
        TField *codigo = r.qeRelatorio->FieldByName(QStringLiteral("Código"));
        for (r.qeRelatorio->First(); !r.qeRelatorio->Eof(); r.qeRelatorio->Next()) {
            // Each product starts from its own opening balance, and one missing from the hash
            // starts from 0. From 100, an entry of 3 and an exit of 2 leave 101.
            saldo = saldos.value(codigo->AsInteger());
            // Comeca() selects the product, then Proximo() advances line by line until it returns
            // false; Entrada() and Saida() refer to the line just reached.
            for (movimentos.Comeca(codigo->AsInteger()); movimentos.Proximo(); ++linhas)
                saldo += movimentos.Entrada() - movimentos.Saida();
        }
        // Uses the result, so the compiler cannot drop the balance arithmetic being timed.
        benchmark::DoNotOptimize(saldo);
    }
    state.counters["rows"] = linhas;
}

// The yardstick: every movement line of the month with what the statement prints of it.
void BM_Extrato_Simples(benchmark::State &state)
{
    // All 200,000 inserted lines pass this filter, since every document is dated in March and has
    // a sign of 1 or -1.
    simples(state, "SELECT R.Produto, P.DataDaEntrega, R.Pedido, P.Natureza, R.QDE * R.Fator AS QDE FROM Pedidos_Produtos R "
                   "INNER JOIN Pedidos P ON R.Pedido = P.Código WHERE (P.DataDaEntrega BETWEEN '2024-03-01' AND "
                   "'2024-03-31 23:59:59') AND (P.Natureza <> 0) ORDER BY R.Produto, P.DataDaEntrega");
}

void BM_Extrato_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDIExtrato_RL r;
        // The layout gets the criteria themselves besides the SQL, and the SQL is built from that
        // same copy so that the two cannot disagree.
        r.Criterios = criteriosDoExtrato();
        QVariantList valores;
        r.SetSql(fmDIExtrato::SqlDosProdutos(r.Criterios, valores), valores);
        r.qrgrGrupo->Enabled = false;
        pdf(state, mes, r, "extrato.pdf", paginas);
    }
    state.counters["pages"] = paginas;
}

// ---- The movement

fmDIMovimento::TCriterios criteriosDoMovimento()
{
    // One set of criteria serves both the data and the PDF benchmark, so the two measure the same
    // selection and their difference comes from the layout work.
    fmDIMovimento::TCriterios c;
    c.Competencia = 5;
    c.Inicio = inicio();
    c.Fim = fim();
    return c;
}

void BM_Movimento_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        T_fmDIMovimento_RL r;
        QVariantList valores;
        r.SetSql(fmDIMovimento::Sql(criteriosDoMovimento(), valores), valores);
        linhas = abreInteiro(r);
    }
    state.counters["rows"] = linhas;
}

void BM_Movimento_Simples(benchmark::State &state) { simples(state, kMovimentosPorProduto); }

// The pages counter shows how much output the time paid for; it is the page count of the last
// iteration.
void BM_Movimento_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDIMovimento_RL r;
        QVariantList valores;
        r.SetSql(fmDIMovimento::Sql(criteriosDoMovimento(), valores), valores);
        pdf(state, mes, r, "movimento.pdf", paginas);
    }
    state.counters["pages"] = paginas;
}

// ---- The stock balance

fmDIBalancete::TCriterios criteriosDoBalancete()
{
    // Used by both balance benchmarks, so the data and PDF timings cover the same period.
    fmDIBalancete::TCriterios c;
    c.Inicio = inicio();
    c.Fim = fim();
    return c;
}

void BM_Balancete_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        T_fmDIBalancete_RL r;
        QVariantList valores;
        r.SetSql(fmDIBalancete::Sql(criteriosDoBalancete(), valores), valores);
        linhas = abreInteiro(r);
    }
    state.counters["rows"] = linhas;
}

void BM_Balancete_Simples(benchmark::State &state) { simples(state, kMovimentosPorProduto); }

void BM_Balancete_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDIBalancete_RL r;
        QVariantList valores;
        r.SetSql(fmDIBalancete::Sql(criteriosDoBalancete(), valores), valores);
        pdf(state, mes, r, "balancete.pdf", paginas);
    }
    state.counters["pages"] = paginas;
}

// ---- The valued inventory, at the purchase price

fmDIInventario::TCriterios criteriosDoInventario()
{
    fmDIInventario::TCriterios c;
    // The inventory is taken at one moment, the end of the month, and not over a period, so there
    // is no start date.
    c.Momento = fim();
    c.Preco = 2;
    return c;
}

void BM_Inventario_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        T_fmDIInventario_RL r;
        QVariantList valores;
        r.SetSql(fmDIInventario::Sql(criteriosDoInventario(), valores), valores);
        linhas = abreInteiro(r);
        double total = 0;
        // Values the stock as price times quantity per row: 3 x 120 adds 360. The fields are
        // searched by name on every row, and that cost is part of the time.
        for (r.qeRelatorio->First(); !r.qeRelatorio->Eof(); r.qeRelatorio->Next())
            total += r.qeRelatorio->FieldByName(QString::fromUtf8("Preço"))->AsFloat() *
                     r.qeRelatorio->FieldByName(QStringLiteral("QDE"))->AsFloat();
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows"] = linhas;
}

// The yardstick: the month's movements summed per product.
void BM_Inventario_Simples(benchmark::State &state)
{
    // There is no lower date limit, and Natureza gives the sign: an entry of 4 and an exit of 3
    // sum to 1. The opening 100 per product is not added, and product 2001, which never moves,
    // gives no row, so 1,999 rows come back.
    simples(state, "SELECT R.Produto, SUM(P.Natureza * R.QDE * R.Fator) AS QDE FROM Pedidos_Produtos R INNER JOIN Pedidos P ON "
                   "R.Pedido = P.Código WHERE (P.DataDaEntrega <= '2024-03-31 23:59:59') GROUP BY R.Produto");
}

void BM_Inventario_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDIInventario_RL r;
        QVariantList valores;
        const auto c = criteriosDoInventario();
        r.SetSql(fmDIInventario::Sql(c, valores), valores);
        // The price choice and the moment are set on the layout separately from the SQL; both come
        // from the same c, so the printed report matches the rows selected.
        r.Preco = c.Preco;
        r.Momento = c.Momento;
        pdf(state, mes, r, "inventario.pdf", paginas);
    }
    state.counters["pages"] = paginas;
}

// ---- The cost of goods sold

// March of the benchmark's month, ungrouped.
void preparaCMV(T_fmDICMV_RL &r)
{
    // These criteria take plain dates without a time, unlike the other reports, so fim() is not
    // used here. They must be filled before SqlDosProdutos reads them below.
    r.Criterios.Inicio = QDate(2024, 3, 1);
    r.Criterios.Fim = QDate(2024, 3, 31);
    r.Criterios.Agrupar = 9;
    QVariantList valores;
    r.SetSql(fmDICMV::SqlDosProdutos(r.Criterios, valores), valores);
    r.qrgrGrupo->Enabled = false;
}

void BM_CMV_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDICMV_RL r;
        // Only the setup is shared with BM_CMV_Dados; LeDados() and Calcula() are not called
        // directly here.
        preparaCMV(r);
        pdf(state, mes, r, "cmv.pdf", paginas);
    }
    state.counters["pages"] = paginas;
}

// The data: the period's figures read for every product at once, then each product's worked out.
void BM_CMV_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        T_fmDICMV_RL r;
        preparaCMV(r);
        // The period's figures must be loaded before the loop, because Calcula() works from them.
        r.LeDados();
        linhas = abreInteiro(r);
        // Calcula() takes no product, so it depends on the cursor of qeRelatorio standing on the
        // row to be worked out; the walk restarts at First() because abreInteiro left it at the
        // end.
        for (r.qeRelatorio->First(); !r.qeRelatorio->Eof(); r.qeRelatorio->Next()) r.Calcula();
        // Reading a total after the last row keeps the computed figures in use, so the work is not
        // optimized away.
        benchmark::DoNotOptimize(r.Totais()[7]);
    }
    state.counters["rows"] = linhas;
}

void BM_CMV_Simples(benchmark::State &state) { simples(state, kMovimentosPorProduto); }

} // namespace relatoriosdeestoque

// bench::motores supplies the argument that Mes reads with state.range(0) to choose the engine, so
// a registration without it would leave the fixture with no provider. The unit affects only how
// times are shown.
BENCHMARK(relatoriosdeestoque::BM_Extrato_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Extrato_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Extrato_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Movimento_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Movimento_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Movimento_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Balancete_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Balancete_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Balancete_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Inventario_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Inventario_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_Inventario_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_CMV_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_CMV_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeestoque::BM_CMV_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
