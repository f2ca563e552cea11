// Products typed into an order line over 50,000 supplier rows (Produtos_Fornecedores), each
// beside the bare indexed SELECT of the same row: a supplier bar code and a supplier reference
// resolved by ProdutoSetText2 (kept queries, the row's fields written).
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "records/FuncoesBusca.h"

namespace {

// Each look-up benchmark has a twin that fetches the same product with one SELECT, so the gap
// between them is what ProdutoSetText2 adds. All four walk the same sequence from produto, whose
// multiplier shares no factor with 50,000: the codes run 1001, 8920, 16839 and do not repeat
// within the first 50,000 look-ups. The product expected last is compared after the loop, outside
// the timing.
constexpr int kLinhas = 50000;
constexpr int kPrimeiro = 1000;                     // product codes kPrimeiro + 1 ...
// Needs 64 bits: product 1001 has the bar code 7890000001001.
constexpr qint64 kCodigoDeBarras = 7890000000000;   // + the product code

void insereLinhas(TConnection &c)
{
    const QString produtos = QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, "
                                               "PreçoDeVenda) ");
    // The supplier rows are derived from the products, so this must run after they are inserted.
    // The :P limit leaves out product 1, which Banco creates; product 1001 gets the reference
    // R1001.
    const QString fornecedores = QString::fromUtf8(
        "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, CódigoDeBarras, Referência) "
        "SELECT Código, 10, :B + Código, 'R' || Código FROM Produtos WHERE Código > :P");
    c.BeginTransaction();
    c.Execute(QString::fromUtf8("INSERT INTO Fornecedores (Código, Nome) VALUES (10, 'DISTRIBUIDORA')"));
    // The values are listed in the order the parameters appear in the text, which differs by
    // engine: :P comes first for PostgreSQL, while :N comes first in SQLite's recursive part.
    // Swapping them would generate the wrong codes and count.
    if (c.Provider() == prPostgreSQL)
        c.Execute(produtos + QStringLiteral("SELECT :P + n, 'PRODUTO ' || n, 'P', 1, 'UN', 'UN', 5 "
                                           "FROM generate_series(1, :N) AS s(n)"),
                  {kPrimeiro, kLinhas});
    else
        c.Execute(produtos + QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) "
                                           "SELECT :P + n, 'PRODUTO ' || n, 'P', 1, 'UN', 'UN', 5 FROM s"),
                  {kLinhas, kPrimeiro});
    c.Execute(fornecedores, {kCodigoDeBarras, kPrimeiro});
    c.Commit();
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// The database together with one in-memory order line, which receives the fields that the look-up
// writes.
struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0)))
    {
        insereLinhas(banco.conexao());
        linha.AddFieldDef(QStringLiteral("Produto"), TFieldType::Integer);
        linha.AddFieldDef(QString::fromUtf8("Preço"), TFieldType::Currency);
        linha.AddFieldDef(QStringLiteral("Qde"), TFieldType::Float);
        linha.AddFieldDef(QString::fromUtf8("CódigoDeBarras"), TFieldType::LargeInt);
        linha.CreateDataSet();
        // The fields must be defined before the data set is created, and a row must be appended
        // before a look-up can write into it.
        linha.Append();
    }
    // This body runs before the members are destroyed, so the kept queries go while their
    // connection still exists.
    ~Ambiente() { FuncoesBusca::FinalizaFuncoesBusca(); }
    bench::Banco banco;
    TMemTable linha;
};

// The product of the i-th look-up, spread over the table.
int produto(int i) { return kPrimeiro + 1 + (i * 7919) % kLinhas; }

// Every call writes over the same row, so after the loop it holds the product of the last look-up.
void digita(Ambiente &a, const QString &texto)
{
    FuncoesBusca::ProdutoSetText2(a.linha.FieldByName(QStringLiteral("Produto")), texto, nullptr,
                                  FuncoesBusca::fiVenda, 0, false, 0, false, 0, 0);
}

void BM_BuscaCodigoDeBarras(benchmark::State &state)
{
    Ambiente a(state);
    int i = 0;
    int esperado = 0;
    for (auto _ : state) {
        esperado = produto(i++);
        digita(a, QString::number(kCodigoDeBarras + esperado));
    }
    if (a.linha.FieldByName(QStringLiteral("Produto"))->AsInteger() != esperado) state.SkipWithError("sem linha");
}

void BM_BuscaCodigoDeBarrasSimples(benchmark::State &state)
{
    Ambiente a(state);
    const QString sql = QString::fromUtf8("SELECT Produto FROM Produtos_Fornecedores WHERE CódigoDeBarras = :P");
    int i = 0;
    int esperado = 0;
    QVariant v;
    for (auto _ : state) {
        esperado = produto(i++);
        // The sum is 64-bit and is bound as a number, not as the text the typed look-up receives.
        v = DataBase::ResultQuery(sql, QVariant(kCodigoDeBarras + esperado));
    }
    if (v.toInt() != esperado) state.SkipWithError("sem linha");
}

void BM_BuscaReferencia(benchmark::State &state)
{
    Ambiente a(state);
    int i = 0;
    int esperado = 0;
    for (auto _ : state) {
        esperado = produto(i++);
        // The text is typed as -r1001 while the table stores R1001, so the final check passes only
        // if the look-up copes with the dash and the lower case. The twin binds the stored form
        // directly.
        digita(a, QStringLiteral("-r%1").arg(esperado));
    }
    if (a.linha.FieldByName(QStringLiteral("Produto"))->AsInteger() != esperado) state.SkipWithError("sem linha");
}

void BM_BuscaReferenciaSimples(benchmark::State &state)
{
    Ambiente a(state);
    const QString sql = QString::fromUtf8("SELECT Produto FROM Produtos_Fornecedores WHERE Referência = :P");
    int i = 0;
    int esperado = 0;
    QVariant v;
    for (auto _ : state) {
        esperado = produto(i++);
        v = DataBase::ResultQuery(sql, QStringLiteral("R%1").arg(esperado));
    }
    if (v.toInt() != esperado) state.SkipWithError("sem linha");
}

} // namespace

// No unit is set here, so these four keep the microseconds chosen by motores.
BENCHMARK(BM_BuscaCodigoDeBarras)->Apply(bench::motores);
BENCHMARK(BM_BuscaCodigoDeBarrasSimples)->Apply(bench::motores);
BENCHMARK(BM_BuscaReferencia)->Apply(bench::motores);
BENCHMARK(BM_BuscaReferenciaSimples)->Apply(bench::motores);
