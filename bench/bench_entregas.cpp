// The two reads of the delivery order form that grow with the house's history, each beside
// the bare indexed SELECT of the same rows through the driver alone:
// - the customer found by the telephone typed, among 100,000 customers;
// - the previous sales of a customer with 2,000 sale lines among 500,000 lines.
// One database per engine, built by the engine itself from a series and kept for the run.
#include "BenchDatabase.h"
#include "core/db/DataBase.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "tabs/fmDSPreVendasProdutos_TL.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// These counts fix the results that the benchmarks check. 250,000 sales at one in 250 give the
// regular customer 1,000 sales, and a change to either number changes what his query returns.
constexpr int EntregasClientes = 100000;
constexpr int EntregasVendas = 250000;   // two lines each: 500,000 lines
constexpr int EntregasCadaVendaDoCliente = 250;   // one sale in 250 is his: 1,000 sales, 2,000 lines
constexpr int EntregasClienteFiel = 777;
constexpr int EntregasClienteProcurado = 61234;

// The telephone of customer n: eight digits, "-" before the last four, all of one length.
QString entregasTelefone(int n)
{
    // n = 1 gives 20000097, written 2000-0097; customer 61234 gives 2593-9698; the last one,
    // 100000, gives 2970-0000. The number therefore never leaves eight digits, and no two
    // customers share one.
    const QString digitos = QString::number(20000000 + n * 97);
    return digitos.left(4) + u'-' + digitos.mid(4);
}

// Returns only what follows FROM, a source s with the column n, so each insert writes its own
// SELECT in front of it. SQLite needs the recursive query wrapped in parentheses as a subquery;
// PostgreSQL has a function for it.
QString entregasSerie(TConnection &c)
{
    return c.Provider() == prPostgreSQL
               ? u8("generate_series(1, :N) AS s(n)")
               : u8("(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT n FROM s) AS s");
}

void entregasPreenche(TConnection &c)
{
    const QString serie = entregasSerie(c);
    const bool pg = c.Provider() == prPostgreSQL;
    c.BeginTransaction();
    // The same formula as entregasTelefone, written in SQL. The two must stay equal, or the search
    // would ask for a telephone that no customer has.
    const QString telefone = u8("CAST(20000000 + n * 97 AS TEXT)");
    c.Execute(u8("INSERT INTO Clientes (Código, Nome, Endereço, Bairro, Cidade, UF, Telefones) SELECT n, "
                 "'CLIENTE ' || n, 'RUA ' || (n % 900), 'BAIRRO ' || (n % 100), 'SAO PAULO', 'SP', substr(")
                  + telefone + u8(", 1, 4) || '-' || substr(") + telefone + u8(", 5, 4) FROM ") + serie,
              {EntregasClientes});
    // One minute apart, so no two sales share a date and the order from newest to oldest is fully
    // determined. The last sale falls some 173 days after the first.
    const QString emissao = pg ? u8("TIMESTAMP '2020-01-01 08:00' + n * INTERVAL '1 minute'")
                               : u8("strftime('%Y-%m-%d %H:%M:%S.000', '2020-01-01 08:00', '+' || n || ' minutes')");
    // Every 250th sale goes to customer 777. The others go to 1000 + n % 99000, which runs from
    // 1000 to 99999, so none of them can add to his 1,000 sales.
    c.Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Status, Cliente, DataDeEmissão) "
                 "SELECT 10000 + n, 1, 22, 0, 0, CASE WHEN n % %1 = 0 THEN %2 ELSE 1000 + n % 99000 END, ")
                      .arg(EntregasCadaVendaDoCliente)
                      .arg(EntregasClienteFiel)
                  + emissao + u8(" FROM ") + serie,
              {EntregasVendas});
    // Orders are numbered n while launches are 10000 + n, so the two codes differ and only the
    // Lançamento column ties them together.
    c.Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) SELECT n, 10000 + n, -1, 1 FROM ") + serie,
              {EntregasVendas});
    // One insert per item number, each adding a line to every sale: 250,000 lines a pass.
    for (int item : {1, 2})
        c.Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, "
                     "Status) SELECT n, %1, 0, 1, 1, 1, 6.5, 6.5, 0 FROM ")
                          .arg(item)
                      + serie,
                  {EntregasVendas});
    c.Commit();
    // Placed after the commit, since PostgreSQL does not accept VACUUM inside a transaction.
    c.Execute(pg ? u8("VACUUM ANALYZE") : u8("ANALYZE"));
    FuncoesInfo::FinalizaFuncoesInfo();
}

bench::Banco &entregasBanco(TProvider motor)
{
    static std::map<int, std::unique_ptr<bench::Banco>> bancos;
    static bool limpeza = false;
    if (!limpeza) {
        limpeza = true;
        // The databases are released by a hook registered on the first call only. The lambda
        // reaches the map without a capture because the map is static.
        bench::AoTerminar([] { bancos.clear(); });
    }
    std::unique_ptr<bench::Banco> &b = bancos[motor];
    // Null means that this engine has no database yet. The four benchmarks only read, so one
    // filling serves them all.
    if (!b) {
        b = std::make_unique<bench::Banco>(motor);
        entregasPreenche(b->conexao());
    }
    b->Ativa();
    return *b;
}

void BM_EntregaClientePeloTelefone(benchmark::State &state)
{
    entregasBanco(TProvider(state.range(0)));
    const QString telefone = entregasTelefone(EntregasClienteProcurado);
    qsizetype achados = 0;
    for (auto _ : state) {
        const auto linhas = fmDSPreVendasProdutos_TL::ClientesPeloTelefone(telefone);
        achados = linhas.size();
        benchmark::DoNotOptimize(linhas);
    }
    // Telephones are unique, so any result but one means that the generated data and the search
    // disagree on the format.
    if (achados != 1) state.SkipWithError("clientes");
}
BENCHMARK(BM_EntregaClientePeloTelefone)->Apply(bench::motores);

void BM_EntregaClienteSelectPuro(benchmark::State &state)
{
    bench::Banco &banco = entregasBanco(TProvider(state.range(0)));
    // The telephone is written into the text because LeituraPura is given a finished statement,
    // with no values to bind.
    const QString sql = u8("SELECT Código, Nome, Ativo, CEP, Endereço, Número, Complemento, Bairro, Cidade, UF, "
                           "Referência, Telefones, EMail, Contato, DataDeNascimento FROM Clientes WHERE Telefones = '")
                        + entregasTelefone(EntregasClienteProcurado) + u'\'';
    // 15 is the number of columns selected and must follow any change to the list above. The row
    // count returned is compared with the single customer expected.
    if (bench::LeituraPura(state, banco, u8("entregas_cliente"), sql, 15) != 1) state.SkipWithError("clientes");
}
BENCHMARK(BM_EntregaClienteSelectPuro)->Apply(bench::motores);

void BM_EntregaVendasAnteriores(benchmark::State &state)
{
    entregasBanco(TProvider(state.range(0)));
    qsizetype linhas = 0;
    for (auto _ : state) {
        const auto vendas = fmDSPreVendasProdutos_TL::VendasAnteriores(EntregasClienteFiel);
        linhas = vendas.size();
        benchmark::DoNotOptimize(vendas);
    }
    // The customer has 2,000 lines, so 1,000 rows means that the reading stops at a limit, the
    // same one as in the bare SELECT.
    if (linhas != 1000) state.SkipWithError("linhas");
}
BENCHMARK(BM_EntregaVendasAnteriores)->Apply(bench::motores);

void BM_EntregaVendasAnterioresSelectPuro(benchmark::State &state)
{
    bench::Banco &banco = entregasBanco(TProvider(state.range(0)));
    // With two lines to a sale, the limit of 1000 covers his 500 newest sales. Ordering by date,
    // launch and item keeps the lines of one sale together.
    const QString sql = u8("SELECT P.Lançamento, L.DataDeEmissão, R.Item, R.Produto, R.Preço, R.Observações, R.QDE, "
                           "R.PreçoTotal "
                           "FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN "
                           "Pedidos_Produtos R ON P.Código = R.Pedido "
                           "WHERE (L.Cliente = %1) AND (L.DataDeEmissão IS NOT NULL) AND (P.Natureza = -1) AND "
                           "(R.SubItem = 0) "
                           "ORDER BY L.DataDeEmissão DESC, P.Lançamento DESC, R.Item LIMIT 1000")
                            .arg(EntregasClienteFiel);
    if (bench::LeituraPura(state, banco, u8("entregas_vendas"), sql, 8) != 1000) state.SkipWithError("linhas");
}
BENCHMARK(BM_EntregaVendasAnterioresSelectPuro)->Apply(bench::motores);

} // namespace
