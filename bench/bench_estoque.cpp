// Stock balances and cost prices on a year of business: 2,000 products, 30,000 rounds (one in
// ten a purchase) and 300,000 order lines. The balance of one product at a moment and its
// cost price with the cost cache emptied before each question, beside the bare SELECT SUM of
// the product's lines of the month.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesPedidos.h"

namespace {

constexpr int kProdutos = 2000;
constexpr int kRodadas = 30000;
constexpr int kLinhas = 300000;
constexpr int kPrimeiroProduto = 2;     // product 1 is the fixture's
constexpr int kPrimeiraRodada = 10000;

// The moment the questions are asked at: the last day of the year of data.
const TDateTime Momento = TDateTime::encode(2009, 3, 15, 23);

void insereDados(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    // n from 1 to :N, as a row source both engines read the same way.
    const auto serie = [pg](const QString &colunas, const QString &de) {
        return pg ? QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM generate_series(1, :N) AS s(n)") + de
                  : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") +
                        colunas + QStringLiteral(" FROM s") + de;
    };
    // Day n × 365 / rounds of the year that ends on 15/03/2009, at noon.
    const QString data = pg ? QStringLiteral("TIMESTAMP '2008-03-16 12:00:00' + ((n * 365) / %1) * INTERVAL '1 day'").arg(kRodadas)
                            : QStringLiteral("strftime('%Y-%m-%d 12:00:00.000', '2008-03-16', '+' || ((n * 365) / %1) || ' days')")
                                  .arg(kRodadas);
    c.BeginTransaction();
    c.Execute(QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) ") +
                  serie(QStringLiteral("%1 + n - 1, 'INSUMO ' || n, 'I', 1, 'UN', 'UN', 3").arg(kPrimeiroProduto), {}),
              {kProdutos});
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Tipo, DataDeEmissão) ") +
                  serie(QStringLiteral("%1 + n, 1, CASE WHEN n % 10 = 0 THEN 201 ELSE 16 END, %2").arg(kPrimeiraRodada).arg(data), {}),
              {kRodadas});
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Setor, DataDaEntrega) ") +
                  serie(QStringLiteral("%1 + n, %1 + n, CASE WHEN n % 10 = 0 THEN 1 ELSE -1 END, 1, NULL, %2")
                            .arg(kPrimeiraRodada)
                            .arg(data),
                        {}),
              {kRodadas});
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) ") +
                  serie(QStringLiteral("%1 + (n - 1) / 10 + 1, (n - 1) % 10 + 1, 0, %2 + (n * 7919) % %3, 0, 1 + n % 3, 1, 5, "
                                       "(1 + n % 3) * 5")
                            .arg(kPrimeiraRodada)
                            .arg(kPrimeiroProduto)
                            .arg(kProdutos),
                        {}),
              {kLinhas});
    c.Execute(QString::fromUtf8("INSERT INTO Períodos (Código) VALUES (20090200)"));
    c.Execute(QString::fromUtf8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) ") +
                  serie(QStringLiteral("%1 + n - 1, 20090200, 1, 0, 100").arg(kPrimeiroProduto), {}),
              {kProdutos});
    c.Commit();
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0))) { insereDados(banco.conexao()); }
    ~Ambiente()
    {
        // Their kept queries belong to this database's connection.
        FuncoesPedidos::FinalizaFuncoesPedidos();
        FuncoesGerais::FinalizaCusto();
        FuncoesGerais::Esvazia();
    }
    bench::Banco banco;
};

// The product of the i-th question, spread over the register.
qint32 produto(int i) { return kPrimeiroProduto + (i * 7919) % kProdutos; }

void BM_SaldoDoProduto(benchmark::State &state)
{
    Ambiente ambiente(state);
    int i = 0;
    double saldo = 0;
    for (auto _ : state) saldo = FuncoesPedidos::SaldoDoProduto(produto(i++), 0, 0, Momento);
    if (saldo == 0) state.SkipWithError("sem saldo");
}

void BM_PrecoDeCusto(benchmark::State &state)
{
    Ambiente ambiente(state);
    int i = 0;
    Currency custo;
    for (auto _ : state) {
        FuncoesGerais::PrecoDeCusto(0);
        custo = FuncoesGerais::PrecoDeCusto(produto(i++), 0, Momento);
    }
    if (custo.isZero()) state.SkipWithError("sem custo");
}

void BM_SomaDoMesSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    const QString sql = QString::fromUtf8("SELECT SUM(P.Natureza * R.Qde * R.Fator) FROM Pedidos_Produtos R "
                                          "JOIN Pedidos P ON R.Pedido = P.Código WHERE (R.Produto = :Produto) AND "
                                          "(P.DataDaEntrega >= ") +
                        DataBase::SrvFDateTime(TDateTime::encode(2009, 3, 1)) +
                        QStringLiteral(") AND (P.DataDaEntrega <= ") + DataBase::SrvFDateTime(Momento) + u')';
    int i = 0;
    QVariant soma;
    for (auto _ : state) soma = DataBase::ResultQuery(sql, produto(i++));
    benchmark::DoNotOptimize(soma);
}

} // namespace

BENCHMARK(BM_SaldoDoProduto)->Apply(bench::motores);
BENCHMARK(BM_PrecoDeCusto)->Apply(bench::motores);
BENCHMARK(BM_SomaDoMesSimples)->Apply(bench::motores);
