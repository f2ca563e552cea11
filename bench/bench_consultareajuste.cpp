// The counter's product query and the price readjustment on a year of business: 100,000
// products, 30,000 rounds (one in ten a purchase) and 300,000 order lines over five sectors of
// the branch, last month closed. A product typed in "Consulta Produtos" until its list is filled
// (the branch and its five sectors), beside the bare SELECT of the product's row and the SUM of
// its lines per sector; "->" of "Reajuste de preços" over the 10,000 products of a category
// (cost and ideal price of each), beside the bare SELECT of those rows.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesPedidos.h"
#include "shell/FuncoesForm.h"
#include "stock/fmDLConsultaProdutos.h"
#include "stock/fmDLReajusteDePrecos.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <map>
#include <memory>

namespace {

// The order lines are ten times the rounds and three times the products, and the arithmetic of the
// bulk inserts relies on both ratios. One product in ten goes to category 2, which is why
// crDaCategoria must stay a tenth of crProdutos: BM_ReajustePreenche checks its list against it.
constexpr int crProdutos = 100000;
constexpr int crDaCategoria = 10000;   // category 2: the readjusted ones
constexpr int crRodadas = 30000;
constexpr int crLinhas = 300000;
constexpr int crPrimeiroProduto = 2;   // product 1 is the fixture's
constexpr int crPrimeiraRodada = 10000;

// Fills an empty fixture database with set-based inserts, so the engine itself generates the rows
// instead of receiving them one by one. Parents go in before the rows that name them: category and
// sectors, products, launches, orders, lines, then the closed period and its stock.
void crPreenche(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    // Both engines get a row source s with one column n running from 1 to :N, and the caller
    // writes its columns as expressions of n. The count stays a bound parameter, hence the single
    // value passed beside each statement.
    const auto serie = [pg](const QString &colunas) {
        return pg ? u8("SELECT ") + colunas + u8(" FROM generate_series(1, :N) AS s(n)")
                  : u8("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") + colunas +
                        u8(" FROM s");
    };
    // Round n on day n × 365 / rounds of the year that ends today, at midnight.
    const QString data = pg ? u8("CURRENT_DATE - (365 - (n * 365) / %1) * INTERVAL '1 day'").arg(crRodadas)
                            : u8("strftime('%Y-%m-%d 00:00:00.000', 'now', 'localtime', '-' || (365 - (n * 365) / %1) || ' days')")
                                  .arg(crRodadas);
    // addMonths clamps the day to the length of the target month, so even from the 31st the result
    // falls in the previous month, and January steps back to December of the year before. The
    // period code is year, month and two zeros: a run in March 2009 gives 2009 × 10000 + 2 × 100 =
    // 20090200.
    const QDate mes = QDate::currentDate().addMonths(-1);
    const int periodo = mes.year() * 10000 + mes.month() * 100;
    c.BeginTransaction();
    c.Execute(u8("INSERT INTO Categorias (Código, Descrição) VALUES (2, 'REAJUSTADOS')"));
    for (int s = 1; s <= 5; ++s)
        c.Execute(u8("INSERT INTO Setores (Código, Descrição, Unidade) VALUES (:C, :D, 1)"), {s, u8("SETOR %1").arg(s)});
    // Row n becomes product n + 1, so n = 10 makes product 11 in category 2 and n = 11 makes
    // product 12 in category 1.
    c.Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, PreçoDeVenda) ") +
                  serie(u8("%1 + n - 1, 'PRODUTO ' || n, 'P', CASE WHEN n % 10 = 0 THEN 2 ELSE 1 END, 'UN', 'UN', 3, 40, 5")
                            .arg(crPrimeiroProduto)),
              {crProdutos});
    // Launches take the codes 10001 to 40000. Every tenth one gets type 201, and the same test on
    // n gives its order a Natureza of 1 below, so type and sign agree.
    c.Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, DataDeEmissão) ") +
                  serie(u8("%1 + n, 1, CASE WHEN n % 10 = 0 THEN 201 ELSE 16 END, %2").arg(crPrimeiraRodada).arg(data)),
              {crRodadas});
    c.Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) ") +
                  serie(u8("%1 + n, %1 + n, CASE WHEN n % 10 = 0 THEN 1 ELSE -1 END, 1, %2").arg(crPrimeiraRodada).arg(data)),
              {crRodadas});
    // Ten lines per order: n = 1 to 10 are items 1 to 10 of order 10001, and n = 300000 is item 10
    // of order 40000. Since 7919 shares no factor with 100,000, each product gets exactly three
    // lines, all in one sector, with quantities 1, 2 and 3 in some order. Taking n % %3 before
    // multiplying keeps the product below 792 million, within 32 bits; 300000 × 7919 would not
    // fit.
    c.Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) ") +
                  serie(u8("%1 + (n - 1) / 10 + 1, (n - 1) % 10 + 1, 0, %2 + ((n % %3) * 7919) % %3, 1 + n % 5, 1 + n % 3, 1, 5, "
                           "(1 + n % 3) * 5")
                            .arg(crPrimeiraRodada)
                            .arg(crPrimeiroProduto)
                            .arg(crProdutos)),
              {crLinhas});
    c.Execute(u8("INSERT INTO Períodos (Código) VALUES (:P)"), {periodo});
    // One opening quantity of 100 per product, in a single sector: n = 1 is product 2 in sector 2.
    c.Execute(u8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) ") +
                  serie(u8("%1 + n - 1, %2, 1, 1 + n % 5, 100").arg(crPrimeiroProduto).arg(periodo)),
              {crProdutos});
    c.Commit();
    // Must follow the commit, because PostgreSQL refuses VACUUM inside a transaction block. The
    // statistics let the planner choose its plans for the filled tables rather than for empty
    // ones.
    c.Execute(pg ? u8("VACUUM ANALYZE") : u8("ANALYZE"));
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
    FuncoesGerais::NumeroDeUnidades(true);
}

// One database per engine, built at its first use and kept for the run.
bench::Banco &crBanco(TProvider motor)
{
    static std::map<int, std::unique_ptr<bench::Banco>> bancos;
    static bool limpeza = false;
    if (!limpeza) {
        limpeza = true;
        // Registered once however many engines are used. The record modules are finalised before
        // the map is cleared, while the databases still exist.
        bench::AoTerminar([] {
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesGerais::FinalizaCusto();
            FuncoesBusca::FinalizaFuncoesBusca();
            bancos.clear();
        });
    }
    // operator[] creates an empty pointer for an engine not seen before, so null means "not built
    // yet". Holding it by reference is what stores the new database in the map.
    std::unique_ptr<bench::Banco> &b = bancos[motor];
    if (!b) {
        b = std::make_unique<bench::Banco>(motor);
        crPreenche(b->conexao());
    }
    // Activated on every call, not just after building, since the previous benchmark may have run
    // on the other engine.
    b->Ativa();
    return *b;
}

// The product of the i-th question, spread over the register.
qint32 crProduto(int i) { return crPrimeiroProduto + (i * 7919) % crProdutos; }

void BM_ConsultaProdutos(benchmark::State &state)
{
    crBanco(TProvider(state.range(0)));
    // The search module finds a control's field through this hook. Objects that are not widgets
    // yield null, and the hook is emptied again at the end of the benchmark.
    FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
        auto *widget = qobject_cast<QWidget *>(control);
        return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
    };
    T_fmDLConsultaProdutos w;
    w.show();
    QApplication::processEvents();
    TField *produto = w.tbParametros->FieldByName(u8("Produto"));
    int i = 0;
    // Setting the field's text is the whole timed step, standing for the typed code. The products
    // run 2, 7921, 15840 and so on, so consecutive questions never ask for the same one.
    for (auto _ : state) produto->SetText(QString::number(crProduto(i++)));
    // One row for the branch plus five for its sectors. Only the list left by the last product is
    // examined, outside the timing.
    if (w.lvEstoque->topLevelItemCount() != 6) state.SkipWithError("a lista não tem a unidade e os cinco setores");
    w.close();
    FuncoesBusca::FieldForControl = {};
}

void BM_ConsultaProdutosSimples(benchmark::State &state)
{
    bench::Banco &banco = crBanco(TProvider(state.range(0)));
    const QString linha = u8("SELECT Código, Descrição, Tipo, UNE, PreçoDeVenda FROM Produtos WHERE Código = :P");
    // Natureza is 1 for purchases and -1 for the rest, so the sum is the net movement of each
    // sector. It starts at the first day of the current month, right after the closed one.
    const QString soma = u8("SELECT R.Setor, SUM(P.Natureza * R.Qde * R.Fator) FROM Pedidos_Produtos R JOIN Pedidos P ON R.Pedido = P.Código "
                            "WHERE (R.Produto = :P) AND (P.Unidade = 1) AND (P.DataDaEntrega >= ") +
                         DataBase::SrvFDateTime(Funcoes::BeginOfMonth(TDateTime::today())) + u8(") GROUP BY R.Setor");
    int i = 0;
    for (auto _ : state) {
        const qint32 p = crProduto(i++);
        benchmark::DoNotOptimize(banco.conexao().Select(linha, {p}).rows.size());
        benchmark::DoNotOptimize(banco.conexao().Select(soma, {p}).rows.size());
    }
}

void BM_ReajustePreenche(benchmark::State &state)
{
    crBanco(TProvider(state.range(0)));
    T_fmDLReajusteDePrecos w;
    w.show();
    QApplication::processEvents();
    w.tbParametros->FieldByName(u8("Categoria"))->SetAsInteger(2);
    // The category is set before the loop, so only the filling is timed. The exact count
    // afterwards would also expose a list that grew with each pass instead of being refilled.
    for (auto _ : state) w.Preenche();
    if (w.lvProdutos->topLevelItemCount() != crDaCategoria) state.SkipWithError("a lista não tem os produtos da categoria");
    state.counters["linhas"] = w.lvProdutos->topLevelItemCount();
    w.close();
}

void BM_ReajusteSimples(benchmark::State &state)
{
    bench::Banco &banco = crBanco(TProvider(state.range(0)));
    // The bulk insert gives no value for Ativo and Disponível, so this filter finds the 10,000
    // products only as long as the table's defaults for both are true.
    const QString sql = u8("SELECT Código, Descrição, PreçoDeVenda, PercentualDeLucro FROM Produtos WHERE (Ativo = ") + DataBase::SrvTrue() +
                        u8(") AND (Disponível = ") + DataBase::SrvTrue() + u8(") AND (Categoria = :C) ORDER BY Descrição");
    qsizetype linhas = 0;
    for (auto _ : state) linhas = banco.conexao().Select(sql, {2}).rows.size();
    state.counters["linhas"] = double(linhas);
}

} // namespace

BENCHMARK(BM_ConsultaProdutos)->Apply(bench::motores);
BENCHMARK(BM_ConsultaProdutosSimples)->Apply(bench::motores);
BENCHMARK(BM_ReajustePreenche)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReajusteSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
