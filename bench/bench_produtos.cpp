// The product register's activation on a large installation (100,000 products, 2 branches of 3
// rooms each, every distribution row already there) followed by the code suggestion of a new
// product, on both engines, beside the bare COUNT of the distribution rows through the driver
// alone: what completing the distribution and finding a free code cost over one look at the
// table they read.
#include "BenchDatabase.h"

#include "core/db/DataSet.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "stock/fmCNProdutos.h"

using FuncoesInfo::TAInfoUnidadeAmbiente;
using FuncoesInfo::TAInfoUnidade;

namespace {

constexpr int kProdutosCadastrados = 100000;

void preparaProdutos(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    c.BeginTransaction();
    c.Execute(QStringLiteral("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"));
    for (int u = 1; u <= 2; ++u)
        for (int a = 1; a <= 3; ++a)
            c.Execute(QString::fromUtf8("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (:U, :A, 'SALA')"),
                      {u, a});
    // Codes 2 to 100,000, included one second apart: the newest is the highest.
    const QString colunas = QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, "
                                              "DataDaInclusão) ");
    if (c.Provider() == prPostgreSQL)
        c.Execute(colunas + QString::fromUtf8("SELECT n, 'PRODUTO ' || n, 'P', 1, 'UN', 'UN', "
                                              "TIMESTAMP '2026-01-01' + n * INTERVAL '1 second' "
                                              "FROM generate_series(2, :N) AS s(n)"),
                  {kProdutosCadastrados});
    else
        c.Execute(colunas + QString::fromUtf8("WITH RECURSIVE s(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM s WHERE n < :N) "
                                              "SELECT n, 'PRODUTO ' || n, 'P', 1, 'UN', 'UN', "
                                              "strftime('%Y-%m-%d %H:%M:%f', '2026-01-01', '+' || n || ' seconds') FROM s"),
                  {kProdutosCadastrados});
    c.Commit();
    FuncoesGerais::Update_Ambientes();   // every row in place: the activations measured find nothing missing
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

void BM_ProdutosAtivacaoESugestao(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    preparaProdutos(banco);
    TMemTable novo;
    novo.AddFieldDef(QStringLiteral("Código"), TFieldType::Integer);
    novo.Open();
    novo.Append();
    TField *codigo = novo.FieldByName(QStringLiteral("Código"));
    for (auto _ : state) {
        // What every activation of the window runs, then Novo's suggestion.
        FuncoesGerais::Update_Ambientes();
        TAInfoUnidadeAmbiente ambientes;
        FuncoesInfo::GetUnidades_Ambientes(-1, ambientes);
        FuncoesInfo::GetUnidades_Ambientes(0, ambientes);
        TAInfoUnidade unidades;
        FuncoesInfo::GetUnidades(true, unidades);
        FuncoesInfo::GetUnidades(false, unidades);
        T_fmCNProdutos::SugereCodigo(codigo, 0);
    }
    if (codigo->AsInteger() != kProdutosCadastrados + 1) state.SkipWithError("código sugerido errado");
    state.counters["linhas"] = double(kProdutosCadastrados) * 6;
}

// The yardstick: the bare COUNT of the distribution rows, through the driver alone.
void BM_ProdutosContagemSimples(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    preparaProdutos(banco);
    bench::LeituraPura(state, banco, QStringLiteral("bench_produtos"),
                       QString::fromUtf8("SELECT COUNT(*) FROM Produtos_Ambientes"), 1);
    state.counters["linhas"] = double(kProdutosCadastrados) * 6;
}

} // namespace

BENCHMARK(BM_ProdutosAtivacaoESugestao)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProdutosContagemSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
