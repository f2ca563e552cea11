// Two text reports of the tab screen over a busy house, each beside the bare SELECT of the rows
// it lists, read through the driver alone:
// - the delivery fees of a month holding 60,000 closed launches (a third deliveries, a third
//   pre-orders, a third tables; one in fifty cancelled), after a previous month as large;
// - the production schedule of 300 open pre-orders, three lines each, whose 30 products have
//   recipes of three inputs, with the stock of last month's closing and this month's movement
//   (20,000 lines) behind the stock figures, among the same 120,000 closed launches.
// One database per engine, built by the engine itself from a series and kept for the run.
#include "BenchDatabase.h"
#include "core/db/DataBase.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "tabs/fmDSPreVendasRL_AgendaDeProducao.h"
#include "tabs/fmDSPreVendasRL_TaxasDeEntrega.h"

#include <QtCore/QDate>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int RaLancamentosPorMes = 60000;
constexpr int RaEntregadores = 20;
constexpr int RaEncomendas = 300, RaLinhasPorEncomenda = 3;
constexpr int RaProdutos = 30, RaInsumos = 20, RaInsumosPorProduto = 3;
constexpr int RaMovimento = 20000;
// Launch codes: the month before the report's, then its month, then the pre-orders.
constexpr qint32 RaPrimeiroDoMes = 10000 + RaLancamentosPorMes, RaPrimeiraEncomenda = 10000 + 2 * RaLancamentosPorMes;

// The report's month is last month, closed launches spread over it; the pre-orders are asked
// for tomorrow and the stock is read now, as the kitchen does.
QDate raMes() { return QDate::currentDate().addMonths(-1).addDays(1 - QDate::currentDate().day()); }

QString raSerie(TConnection &c)
{
    return c.Provider() == prPostgreSQL
               ? u8("generate_series(1, :N) AS s(n)")
               : u8("(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT n FROM s) AS s");
}

// A date-time expression `minutos` minutes after the start of `dia`, on the engine.
QString raMomento(TConnection &c, const QDate &dia, const QString &minutos)
{
    const QString inicio = dia.toString(u8("yyyy-MM-dd")) + u8(" 00:00");
    return c.Provider() == prPostgreSQL
               ? u8("TIMESTAMP '") + inicio + u8("' + (") + minutos + u8(") * INTERVAL '1 minute'")
               : u8("strftime('%Y-%m-%d %H:%M:%S.000', '") + inicio + u8("', '+' || (") + minutos + u8(") || ' minutes')");
}

void raPreenche(TConnection &c)
{
    const QString serie = raSerie(c);
    const bool pg = c.Provider() == prPostgreSQL;
    c.BeginTransaction();
    c.Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Entregador) SELECT 100 + n, 'ENTREGADOR ' || n, 1, 1 "
                 "FROM ")
                  + serie,
              {RaEntregadores});
    c.Execute(u8("INSERT INTO Clientes (Código, Nome, Ativo, Telefones) SELECT n, 'CLIENTE ' || n, 1, '3333-' || n FROM ")
                  + serie,
              {RaEncomendas});
    // Launches of the month before and of the report's month, a minute apart at most (60,000 in
    // 30 days), their type and delivery man by turns.
    for (int mes : {0, 1}) {
        const QDate dia = raMes().addMonths(mes - 1);
        // two minutes for three launches: 40,000 minutes, under 28 days (and within 32 bits)
        const QString minuto = u8("(n * 2 / 3)");
        c.Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Status, Cliente, Transportador, "
                     "Frete, ValorDoFrete, DataDaInclusão, DataDeEmissão, DataDeEnvio) SELECT %1 + n, 1, "
                     "CASE n % 3 WHEN 0 THEN 22 WHEN 1 THEN 23 ELSE 17 END, 0, CASE WHEN n % 50 = 0 THEN 1 ELSE 0 END, "
                     "0, CASE WHEN n % 3 = 2 OR n % 7 = 0 THEN NULL ELSE 101 + n % %2 END, NULL, "
                     "CASE WHEN n % 3 = 2 THEN NULL ELSE 5 END, ")
                          .arg(10000 + mes * RaLancamentosPorMes)
                          .arg(RaEntregadores)
                      + raMomento(c, dia, minuto) + u8(", ") + raMomento(c, dia, minuto + u8(" + 1")) + u8(", ")
                      + u8("CASE WHEN n % 5 = 0 THEN NULL ELSE ") + raMomento(c, dia, minuto) + u8(" END FROM ") + serie,
                  {RaLancamentosPorMes});
    }

    // Products 2 to 31 made of inputs 101 to 120, three each; the categories by tens.
    c.Execute(u8("INSERT INTO Categorias (Código, Descrição) SELECT n + 1, 'CATEGORIA ' || n FROM ") + serie, {3});
    c.Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) SELECT n + 1, 'PRATO ' || n, 'F', "
                 "2 + (n - 1) / 10, 'UN', 'UN' FROM ")
                  + serie,
              {RaProdutos});
    c.Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) SELECT 100 + n, 'INSUMO ' || n, "
                 "'I', 1, 'KG', 'KG' FROM ")
                  + serie,
              {RaInsumos});
    for (int k = 0; k < RaInsumosPorProduto; ++k)
        c.Execute(u8("INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) SELECT n + 1, 101 + (n + %1) % %2, "
                     "0.25, 1 FROM ")
                          .arg(k * 7)
                          .arg(RaInsumos)
                      + serie,
                  {RaProdutos});

    // The stock: last month closed, every product and input counted; this month's movement.
    const QDate mesPassado = QDate::currentDate().addMonths(-1);
    const int periodo = mesPassado.year() * 10000 + mesPassado.month() * 100;
    c.Execute(u8("INSERT INTO Períodos (Código) VALUES (:P)"), {periodo});
    c.Execute(u8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) SELECT Código, :P, 1, 1, 40 "
                 "FROM Produtos WHERE Código > 1"),
              {periodo});
    const QDate inicioDoMes = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    c.Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) SELECT n, %1 + n % %2, -1, "
                 "1, ")
                      .arg(RaPrimeiroDoMes)
                      .arg(RaLancamentosPorMes)
                  + raMomento(c, inicioDoMes, u8("0")) + u8(" FROM ") + serie,
              {RaMovimento / 2});
    for (int item : {1, 2})
        c.Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, Setor, "
                     "Status) SELECT n, %1, 0, CASE WHEN n % 2 = 0 THEN 2 + n % %2 ELSE 101 + n % %3 END, 1, 1, 10, 10, "
                     "1, 0 FROM ")
                          .arg(item)
                          .arg(RaProdutos - 1)
                          .arg(RaInsumos)
                      + serie,
                  {RaMovimento / 2});

    // The 300 pre-orders, open, asked for tomorrow, with their rounds and three lines each.
    const QDate amanha = QDate::currentDate().addDays(1);
    c.Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Status, Cliente, Memorando, "
                 "DataDaInclusão, DataDeRequisição) SELECT %1 + n, 1, 23, 0, 0, n, 'SEM PRESSA', ")
                      .arg(RaPrimeiraEncomenda)
                  + raMomento(c, QDate::currentDate(), u8("0")) + u8(", ") + raMomento(c, amanha, u8("480 + n"))
                  + u8(" FROM ") + serie,
              {RaEncomendas});
    c.Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) SELECT 100000 + n, %1 + n, -1, 1 FROM ")
                      .arg(RaPrimeiraEncomenda)
                  + serie,
              {RaEncomendas});
    for (int item = 1; item <= RaLinhasPorEncomenda; ++item)
        c.Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, Setor, "
                     "Status, Observações) SELECT 100000 + n, %1, 0, 2 + (n * %1) % %2, %1, 1, 10, 10, 1, 0, "
                     "CASE WHEN n % 4 = 0 THEN 'SEM SAL' ELSE NULL END FROM ")
                          .arg(item)
                          .arg(RaProdutos)
                      + serie,
                  {RaEncomendas});
    c.Commit();
    c.Execute(pg ? u8("VACUUM ANALYZE") : u8("ANALYZE"));
    FuncoesInfo::FinalizaFuncoesInfo();
}

bench::Banco &raBanco(TProvider motor)
{
    static std::map<int, std::unique_ptr<bench::Banco>> bancos;
    static bool limpeza = false;
    if (!limpeza) {
        limpeza = true;
        bench::AoTerminar([] { bancos.clear(); });
    }
    std::unique_ptr<bench::Banco> &b = bancos[motor];
    if (!b) {
        b = std::make_unique<bench::Banco>(motor);
        raPreenche(b->conexao());
    }
    b->Ativa();
    return *b;
}

fmDSPreVendasRL_TaxasDeEntrega::TCriterios raTaxas()
{
    fmDSPreVendasRL_TaxasDeEntrega::TCriterios c;
    c.Inicio = TDateTime::fromDate(raMes());
    c.Fim = TDateTime::fromDate(raMes().addMonths(1)) - 1.0 / 86400;
    return c;
}

fmDSPreVendasRL_AgendaDeProducao::TCriterios raAgenda()
{
    fmDSPreVendasRL_AgendaDeProducao::TCriterios c;
    c.Inicio = TDateTime::fromDate(QDate::currentDate());
    c.Fim = TDateTime::fromDate(QDate::currentDate().addDays(2));
    return c;
}

// Every delivery and pre-order of the month that was not cancelled.
constexpr int RaLinhasDasTaxas = (RaLancamentosPorMes * 2 / 3) - (RaLancamentosPorMes * 2 / 3) / 50;

void BM_RelatorioTaxasDeEntrega(benchmark::State &state)
{
    raBanco(TProvider(state.range(0)));
    qsizetype linhas = 0;
    for (auto _ : state) {
        const QString texto = fmDSPreVendasRL_TaxasDeEntrega::Texto(raTaxas(), 48);
        linhas = texto.count(u'\n');
        benchmark::DoNotOptimize(texto);
    }
    if (linhas < RaLinhasDasTaxas) state.SkipWithError("linhas");
}
BENCHMARK(BM_RelatorioTaxasDeEntrega)->Apply(bench::motores);

void BM_RelatorioTaxasDeEntregaSelectPuro(benchmark::State &state)
{
    bench::Banco &banco = raBanco(TProvider(state.range(0)));
    const fmDSPreVendasRL_TaxasDeEntrega::TCriterios c = raTaxas();
    const QString sql = u8("SELECT F.Nome, L.Código, L.ValorDoFrete, COALESCE(L.DataDeEnvio, L.DataDeEmissão) "
                           "FROM Lançamentos L LEFT JOIN Fornecedores F ON F.Código = L.Transportador "
                           "WHERE (L.DataDeEmissão BETWEEN ")
                        + DataBase::SrvFDateTime(c.Inicio) + u8(" AND ") + DataBase::SrvFDateTime(c.Fim)
                        + u8(") AND (L.Tipo IN (22, 23)) AND ((L.Status & 1) = 0) ORDER BY F.Nome, 4");
    const int linhas = bench::LeituraPura(state, banco, u8("relatorio_taxas"), sql, 4);
    if (linhas != RaLinhasDasTaxas) state.SkipWithError("linhas");
}
BENCHMARK(BM_RelatorioTaxasDeEntregaSelectPuro)->Apply(bench::motores);

void BM_RelatorioAgendaDeProducao(benchmark::State &state)
{
    raBanco(TProvider(state.range(0)));
    qsizetype linhas = 0;
    for (auto _ : state) {
        const QString texto = fmDSPreVendasRL_AgendaDeProducao::TextoDaAgenda(raAgenda(), 48);
        linhas = texto.count(u'\n');
        benchmark::DoNotOptimize(texto);
    }
    // the schedule, the summary and the details each show every ordered line
    if (linhas < 3 * RaEncomendas * RaLinhasPorEncomenda) state.SkipWithError("linhas");
}
BENCHMARK(BM_RelatorioAgendaDeProducao)->Apply(bench::motores);

void BM_RelatorioAgendaDeProducaoSelectPuro(benchmark::State &state)
{
    bench::Banco &banco = raBanco(TProvider(state.range(0)));
    const QString sql = fmDSPreVendasRL_AgendaDeProducao::SqlDaAgenda(raAgenda());
    const int linhas = bench::LeituraPura(state, banco, u8("relatorio_agenda"), sql, 14);
    if (linhas != RaEncomendas * RaLinhasPorEncomenda * RaInsumosPorProduto) state.SkipWithError("linhas");
}
BENCHMARK(BM_RelatorioAgendaDeProducaoSelectPuro)->Apply(bench::motores);

} // namespace
