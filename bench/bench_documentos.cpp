// Stock documents: the stock window's refresh over 100,000 documents (a tenth of them pending)
// beside the bare SELECT of the same first 1000 codes; loading and saving a purchase of 200
// lines beside the bare select of its lines and the bare insert of header, order and lines in
// one transaction.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "stock/MovimentoDeEstoque.h"

namespace {


// kLinhas serves twice: it is the number of products inserted and the number of lines of the
// purchase, so each line names a product of its own.
constexpr int kDocumentos = 100000;
constexpr int kLinhas = 200;
// Far above the codes the writers hand out, so the saves measured never meet them.
constexpr int kPrimeiroDocumento = 1000000;

// Fills the tables that the window and the purchase need: supplier 5, the documents and the
// products. Statistics are gathered after the commit, over the complete rows.
void insereDocumentos(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    const auto serie = [pg](const QString &colunas) {
        return pg ? QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM generate_series(1, :N) AS s(n)")
                  : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") +
                        colunas + QStringLiteral(" FROM s");
    };
    const QString agora = DataBase::SrvFDateTime(TDateTime::now());
    c.BeginTransaction();
    c.Execute(QString::fromUtf8("INSERT INTO Fornecedores (Código, Nome) VALUES (5, 'MOINHO SUL')"));
    // A null DataDeEmissão marks a pending document: n % 10 = 0 gives 10,000 of them. The other
    // 90,000 share the present moment as their date, so all of them fall in the 15-day view. The
    // space in "n % 3" keeps QString::arg from taking it for a place marker.
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, Fornecedor, DataDeEmissão) ") +
                  serie(QStringLiteral("%1 + n, 1, CASE WHEN n % 3 = 0 THEN 205 ELSE 201 END, 512, 5, "
                                       "CASE WHEN n % 10 = 0 THEN NULL ELSE %2 END")
                            .arg(kPrimeiroDocumento)
                            .arg(agora)),
              {kDocumentos});
    // Codes 1001 to 1200, exactly those that compra() puts on its lines as 1000 + i. Changing one
    // range without the other leaves lines naming products that do not exist.
    c.Execute(QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) ") +
                  serie(QStringLiteral("1000 + n, 'INSUMO ' || n, 'I', 1, 'UN', 'UN', 3")),
              {kLinhas});
    c.Commit();
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// A database of its own for each call of a benchmark function, because some of them write to it.
// The library may call a function several times while it settles the number of iterations, and
// each call fills the tables anew, outside the timed loop.
struct AmbienteDeDocumentos {
    explicit AmbienteDeDocumentos(benchmark::State &state) : banco(TProvider(state.range(0)))
    {
        insereDocumentos(banco.conexao());
    }
    // The destructor's body runs before the members are destroyed, so both record modules are
    // finalised while banco still exists.
    ~AmbienteDeDocumentos()
    {
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
    }
    bench::Banco banco;
};

void BM_AtualizaNavegadorDeEstoque(benchmark::State &state)
{
    AmbienteDeDocumentos ambiente(state);
    // The window's two views: the pending documents, and those emitted in the last 15 days.
    MovimentoDeEstoque::TBusca busca;
    busca.Competencia = 3;
    busca.DataInicial = TDateTime::today() - 15;
    busca.DataFinal = TDateTime::today();
    int linhas = 0;
    for (auto _ : state) {
        // Flipping the flag makes successive iterations alternate between the two views, so the
        // reported time is an average of both rather than the cost of either.
        busca.Pendentes = !busca.Pendentes;
        QVariantList params;
        const QString sql = MovimentoDeEstoque::SqlDaBusca(busca, params);
        DataBase::TConsultaAvulsa q(sql, params);
        // Walking to the end makes the cost of reading the rows part of the measure, not just that
        // of opening the query.
        for (q->First(); !q->Eof(); q->Next()) ++linhas;
    }
    benchmark::DoNotOptimize(linhas);
}

void BM_AtualizaNavegadorDeEstoqueSimples(benchmark::State &state)
{
    AmbienteDeDocumentos ambiente(state);
    // Starts false and is flipped first, so the first iteration reads the pending documents.
    bool pendentes = false;
    int linhas = 0;
    for (auto _ : state) {
        pendentes = !pendentes;
        const QString sql =
            pendentes ? QString::fromUtf8("SELECT Código FROM Lançamentos WHERE DataDeEmissão IS NULL AND Tipo > 64 "
                                          "ORDER BY Código LIMIT 1000")
                      : QString::fromUtf8("SELECT Código FROM Lançamentos WHERE DataDeEmissão BETWEEN :I AND :F AND "
                                          "Tipo > 64 ORDER BY DataDeEmissão DESC LIMIT 1000");
        // Only the dated query has placeholders, so the other gets an empty list. The upper bound
        // is tomorrow at midnight because today() carries no time of day: with today as the limit,
        // documents issued during the day would be left out.
        linhas += int(ambiente.banco.conexao()
                          .Select(sql, pendentes ? QVariantList{}
                                                 : QVariantList{QVariant::fromValue(TDateTime::today() - 15),
                                                                QVariant::fromValue(TDateTime::today() + 1)})
                          .rows.size());
    }
    benchmark::DoNotOptimize(linhas);
}

// Builds in memory the purchase that the save and load benchmarks share: launch and order carry
// opposite signs of Natureza, and the order takes the launch's request date, so both hold the same
// instant.
MovimentoDeEstoque::TDocumento compra()
{
    MovimentoDeEstoque::TDocumento d;
    d.Lancamento.Tipo = MovimentoDeEstoque::TipoDoModulo(1);
    d.Lancamento.Status = 768;
    d.Lancamento.Unidade = 1;
    d.Lancamento.Fornecedor = QStringLiteral("5");
    d.Lancamento.Natureza = -1;
    d.Lancamento.DataDeRequisicao = TDateTime::now();
    d.Pedido.Natureza = 1;
    d.Pedido.Unidade = 1;
    d.Pedido.DataDaRequisicao = d.Lancamento.DataDeRequisicao;
    // Every line is 2 units at 3, total 6, and the launch's value grows with it: 200 × 6 = 1,200.
    // Items count from 1, and product 1000 + i exists thanks to insereDocumentos.
    for (int i = 1; i <= kLinhas; ++i) {
        FuncoesGrava::TInfoPedido_Produto l;
        l.Item = qint16(i);
        l.Produto = 1000 + i;
        l.Qde = 2;
        l.Fator = 1;
        l.Preco = Currency::fromUnits(3);
        l.PrecoTotal = Currency::fromUnits(6);
        d.Linhas << l;
        d.Lancamento.ValorDoLancamento += l.PrecoTotal;
    }
    return d;
}

void BM_GravaCompraDe200Linhas(benchmark::State &state)
{
    AmbienteDeDocumentos ambiente(state);
    const MovimentoDeEstoque::TDocumento d = compra();
    for (auto _ : state) {
        // A fresh copy for each save, because Grava writes the new codes into the document it
        // receives, as the loading benchmarks show by reading them back. Reusing g would hand the
        // second save a document that already has its codes.
        MovimentoDeEstoque::TGravacao g;
        g.Documento = d;
        MovimentoDeEstoque::Grava(g);
    }
}

void BM_GravaCompraDe200LinhasSimples(benchmark::State &state)
{
    AmbienteDeDocumentos ambiente(state);
    TConnection &c = ambiente.banco.conexao();
    // Raised before use, so the first purchase is 500001. The range starts far below the bulk
    // documents at 1000001, and each iteration needs a new code because its rows are committed and
    // stay.
    qint32 codigo = 500000;
    for (auto _ : state) {
        ++codigo;
        c.BeginTransaction();
        c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, Fornecedor) VALUES (:C, 1, 201, 768, 5)"),
                  {codigo});
        // The values are matched to the placeholders by position, so a :C that appears twice needs
        // codigo twice. Order and launch share the same code here.
        c.Execute(QString::fromUtf8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (:C, :C, 1, 1)"),
                  {codigo, codigo});
        // One statement per line, 200 in all, inside the same transaction as the header and the
        // order: a single commit covers the whole purchase.
        for (int i = 1; i <= kLinhas; ++i)
            c.Execute(QString::fromUtf8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, "
                                        "PreçoTotal) VALUES (:P, :I, 0, :R, 2, 1, 3, 6)"),
                      {codigo, i, 1000 + i});
        c.Commit();
    }
}

void BM_CarregaCompraDe200Linhas(benchmark::State &state)
{
    AmbienteDeDocumentos ambiente(state);
    MovimentoDeEstoque::TGravacao g;
    g.Documento = compra();
    MovimentoDeEstoque::Grava(g);
    // The purchase is saved once, untimed, and its code is known only after Grava has run.
    const qint32 codigo = g.Documento.Lancamento.Codigo;
    MovimentoDeEstoque::TDocumento d;
    QString erro;
    for (auto _ : state)
        if (!MovimentoDeEstoque::Carrega(codigo, d, erro)) state.SkipWithError("não carregou");
}

void BM_CarregaCompraDe200LinhasSimples(benchmark::State &state)
{
    AmbienteDeDocumentos ambiente(state);
    MovimentoDeEstoque::TGravacao g;
    g.Documento = compra();
    MovimentoDeEstoque::Grava(g);
    // The lines refer to the order, not to the launch, so it is the order's code that is needed
    // here.
    const qint32 pedido = g.Documento.Pedido.Codigo;
    size_t linhas = 0;
    for (auto _ : state)
        linhas += ambiente.banco.conexao()
                      .Select(QString::fromUtf8("SELECT * FROM Pedidos_Produtos WHERE Pedido = :P"), {pedido})
                      .rows.size();
    benchmark::DoNotOptimize(linhas);
}

} // namespace

BENCHMARK(BM_AtualizaNavegadorDeEstoque)->Apply(bench::motores);
BENCHMARK(BM_AtualizaNavegadorDeEstoqueSimples)->Apply(bench::motores);
BENCHMARK(BM_GravaCompraDe200Linhas)->Apply(bench::motores);
BENCHMARK(BM_GravaCompraDe200LinhasSimples)->Apply(bench::motores);
BENCHMARK(BM_CarregaCompraDe200Linhas)->Apply(bench::motores);
BENCHMARK(BM_CarregaCompraDe200LinhasSimples)->Apply(bench::motores);
