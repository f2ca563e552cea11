// Closing twelve stock months and the position of a stock count, on a year of business: 2,000
// products, 30,000 rounds (one in ten a purchase) and 300,000 order lines. The closing of the
// year beside the bare aggregate SELECT of that year grouped by month, product, branch and
// sector; the count position over every product beside the bare comparison query.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesPedidos.h"
#include "stock/Balancos.h"
#include "stock/EncerramentoDePeriodo.h"

namespace BenchEncerramento {

// The lines are ten times the rounds, and the insert of the lines depends on that ratio to fill
// every order with exactly ten.
constexpr int kProdutos = 2000;
constexpr int kRodadas = 30000;
constexpr int kLinhas = 300000;
constexpr int kPrimeiroProduto = 2;
constexpr int kPrimeiraRodada = 10000;

// Fills the year inside one transaction, parents before children, and gathers the planner's
// statistics after the commit.
void insereDados(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    const auto serie = [pg](const QString &colunas) {
        return pg ? QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM generate_series(1, :N) AS s(n)")
                  : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") +
                        colunas + QStringLiteral(" FROM s");
    };
    // The rounds of March 2008 to February 2009, at noon.
    const QString data = pg ? QStringLiteral("TIMESTAMP '2008-03-01 12:00:00' + ((n * 364) / %1) * INTERVAL '1 day'").arg(kRodadas)
                            : QStringLiteral("strftime('%Y-%m-%d 12:00:00.000', '2008-03-01', '+' || ((n * 364) / %1) || ' days')")
                                  .arg(kRodadas);
    c.BeginTransaction();
    c.Execute(QString::fromUtf8("INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')"));
    c.Execute(QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) ") +
                  serie(QStringLiteral("%1 + n - 1, 'INSUMO ' || n, 'I', 1, 'UN', 'UN', 3").arg(kPrimeiroProduto)),
              {kProdutos});
    // The day offset is n * 364 / 30000 in whole numbers: n = 1 gives 0, which is 1 March 2008,
    // and n = 30000 gives 364, which is 28 February 2009. No round falls outside the twelve months
    // being closed.
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Tipo, DataDeEmissão) ") +
                  serie(QStringLiteral("%1 + n, 1, CASE WHEN n % 10 = 0 THEN 201 ELSE 16 END, %2").arg(kPrimeiraRodada).arg(data)),
              {kRodadas});
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Setor, DataDaEntrega) ") +
                  serie(QStringLiteral("%1 + n, %1 + n, CASE WHEN n % 10 = 0 THEN 1 ELSE -1 END, 1, 1, %2")
                            .arg(kPrimeiraRodada)
                            .arg(data)),
              {kRodadas});
    // For n = 1 this gives item 1 of order 10001, product 2 + 7919 % 2000 = 1921, quantity 2,
    // price 6 and total 12. 7919 has no factor in common with 2000, so the lines spread evenly,
    // 150 to each product. The total repeats the expressions of quantity and price, so the three
    // must change together.
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) ") +
                  serie(QStringLiteral("%1 + (n - 1) / 10 + 1, (n - 1) % 10 + 1, 0, %2 + ((n % %3) * 7919) % %3, 1, 1 + n % 3, 1, "
                                       "5 + n % 7, (1 + n % 3) * (5 + n % 7)")
                            .arg(kPrimeiraRodada)
                            .arg(kPrimeiroProduto)
                            .arg(kProdutos)),
              {kLinhas});
    // February 2008, the month just before the first round, is registered as a period, so the
    // closing has a predecessor to start from.
    c.Execute(QString::fromUtf8("INSERT INTO Períodos (Código) VALUES (20080200)"));
    c.Commit();
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// Each call of a benchmark function gets a freshly filled database, built outside the timing. The
// destructor's body finalises the record modules before the member banco is destroyed.
struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0))) { insereDados(banco.conexao()); }
    ~Ambiente()
    {
        FuncoesPedidos::FinalizaFuncoesPedidos();
        FuncoesGerais::FinalizaCusto();
        FuncoesGerais::Esvazia();
    }
    bench::Banco banco;
};

void BM_EncerraDozeMeses(benchmark::State &state)
{
    Ambiente ambiente(state);
    int meses = 0;
    // Both ends are first days of months and both months are closed: March 2008 to February 2009
    // makes the twelve that the check below expects.
    for (auto _ : state)
        meses = EncerramentoDePeriodo::Encerra(TDateTime::encode(2008, 3, 1), TDateTime::encode(2009, 2, 1), 0);
    if (meses != 12) state.SkipWithError("meses");
}

void BM_EncerraDozeMesesSelectPuro(benchmark::State &state)
{
    Ambiente ambiente(state);
    const bool pg = ambiente.banco.motor() == prPostgreSQL;
    // Dates are text on SQLite, so the first seven characters serve as the month: '2008-03-01
    // 12:00:00.000' gives '2008-03'. PostgreSQL truncates the timestamp instead. The same
    // expression has to appear in the GROUP BY.
    const QString mes = pg ? QStringLiteral("date_trunc('month', P.DataDaEntrega)") : QStringLiteral("substr(P.DataDaEntrega, 1, 7)");
    // The range is half-open, up to but excluding 1 March 2009, so the noon deliveries of the last
    // day are counted. The closing above names February's first day instead, because it takes
    // months rather than limits.
    const QString sql = QStringLiteral("SELECT ") + mes +
                        QString::fromUtf8(" AS Mes, R.Produto, P.Unidade, R.Setor, SUM(P.Natureza * R.Qde * R.Fator) AS ES\n"
                                          "FROM Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código\n"
                                          "WHERE (P.DataDaEntrega >= ") +
                        DataBase::SrvFDateTime(TDateTime::encode(2008, 3, 1)) + QStringLiteral(") AND (P.DataDaEntrega < ") +
                        DataBase::SrvFDateTime(TDateTime::encode(2009, 3, 1)) +
                        QStringLiteral(")\nGROUP BY ") + mes + QStringLiteral(", R.Produto, P.Unidade, R.Setor");
    // The final 5 is the number of columns in the SELECT.
    const int linhas = bench::LeituraPura(state, ambiente.banco, QStringLiteral("encerramento_puro"), sql, 5);
    if (linhas == 0) state.SkipWithError("sem linhas");
}

// A count of every product of the sector on 15/02/2009, each product counted once.
Balancos::TBalanco balanco(Ambiente &ambiente)
{
    // The steps depend on each other: eleven months are closed, leaving February 2009 open for the
    // count, then the count is opened, read back to learn its code, and filled under that code.
    EncerramentoDePeriodo::Encerra(TDateTime::encode(2008, 3, 1), TDateTime::encode(2009, 1, 1), 0);
    // 23:00 comes after the noon deliveries of that day, so they precede the moment of the count.
    Balancos::Abre(1, 1, TDateTime::encode(2009, 2, 15, 23), 1, 3);
    Balancos::TBalanco b;
    Balancos::Aberto(b);
    QList<QPair<qint32, double>> linhas;
    // Quantities cycle through 0 to 4 over products 2 to 2001, so one product in five is counted
    // as zero.
    for (int i = 0; i < kProdutos; ++i) linhas << qMakePair(kPrimeiroProduto + i, double(i % 5));
    Balancos::GravaInventario(b.Codigo, {}, linhas);
    Q_UNUSED(ambiente);
    return b;
}

void BM_PosicaoDoBalanco(benchmark::State &state)
{
    Ambiente ambiente(state);
    const Balancos::TBalanco b = balanco(ambiente);
    qsizetype n = 0;
    for (auto _ : state) {
        FuncoesGerais::PrecoDeCusto(0);
        n = Balancos::Posicao(b).size();
    }
    if (n == 0) state.SkipWithError("sem linhas");
}

void BM_PosicaoDoBalancoSelectPuro(benchmark::State &state)
{
    Ambiente ambiente(state);
    const Balancos::TBalanco b = balanco(ambiente);
    const QString estoque = FuncoesGerais::ViewEstoque(1, 1, 0, b.DataDoEncerramento, false, 1);
    // The expected stock arrives in QDE_E with a zero QDE_I, the counted quantity the other way
    // round, and the outer sums fold the two rows into one per product: (0, 40) and (3, 0) become
    // (3, 40). The call to arg applies only to the last literal, so a percent sign in the stock
    // view's text would be left alone.
    const QString sql = QString::fromUtf8("SELECT C.Produto, D.Descrição, D.UNE AS UN, SUM(C.QDE_I) AS QDE_I, SUM(C.QDE_E) AS QDE_E\n"
                                          "FROM (SELECT Produto, 0.00 AS QDE_I, QDE AS QDE_E FROM (") +
                        estoque +
                        QString::fromUtf8(") X WHERE (QDE <> 0)\nUNION\nSELECT R.Produto, SUM(R.QDE) AS QDE_I, 0.00 AS QDE_E "
                                          "FROM Inventários_Produtos R INNER JOIN Inventários I ON R.Inventário = I.Código "
                                          "WHERE (I.Balanço = %1) GROUP BY R.Produto) C INNER JOIN Produtos D ON C.Produto = D.Código\n"
                                          "GROUP BY C.Produto, D.Descrição, D.UNE\nORDER BY D.Descrição")
                            .arg(b.Codigo);
    const int linhas = bench::LeituraPura(state, ambiente.banco, QStringLiteral("posicao_pura"), sql, 5);
    if (linhas == 0) state.SkipWithError("sem linhas");
}

} // namespace BenchEncerramento

// Held to a single iteration because the closing changes the database it is measured on: a second
// pass would meet months that are already closed.
BENCHMARK(BenchEncerramento::BM_EncerraDozeMeses)->Apply(bench::motores)->Iterations(1);
BENCHMARK(BenchEncerramento::BM_EncerraDozeMesesSelectPuro)->Apply(bench::motores);
BENCHMARK(BenchEncerramento::BM_PosicaoDoBalanco)->Apply(bench::motores);
BENCHMARK(BenchEncerramento::BM_PosicaoDoBalancoSelectPuro)->Apply(bench::motores);
