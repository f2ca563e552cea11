// The purchase reports over a month of 200,000 purchase and sale lines of 2,000 products: the
// ABC curve, the price variation and the purchase suggestion, each one's data (its queries
// and the figures it works out per row, no layout) beside the bare aggregate SELECT of the
// same lines fetched whole, and each laid out and written to a PDF file; and 1,000 labels of
// the three-column sheet written to a PDF file.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "records/FuncoesGerais.h"
#include "stock/fmDICurvaABC_Compras.h"
#include "stock/fmDIProdutosEtiquetas.h"
#include "stock/fmDISugestaoDeCompras.h"
#include "stock/fmDIVariacaoDePrecos.h"

#include <QtCore/QTemporaryDir>

namespace relatoriosdeprodutos {

constexpr int kProdutos = 2000;
constexpr int kDocumentos = 2000;   // half purchases, half exits
constexpr int kLinhasPorDocumento = 100;

// Purchases (201, entries) on odd documents, exits (206) on even ones, every day of March 2024.
void insereMes(TConnection &c)
{
    c.BeginTransaction();
    const bool pg = c.Provider() == prPostgreSQL;
    const QString serie = pg ? QStringLiteral("generate_series(1, %1) AS s(n)")
                             : QStringLiteral("(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) SELECT n FROM s) s");
    const QString dia = pg ? QStringLiteral("TIMESTAMP '2024-03-01 10:00' + ((n % 31) * INTERVAL '1 day')")
                           : QStringLiteral("strftime('%Y-%m-%d 10:00:00.000', '2024-03-01', '+' || (n % 31) || ' days')");
    c.Execute(QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PreçoDeVenda, "
                                "EstoqueMínimo) SELECT n + 1, 'PRODUTO ' || n, 'I', 1, 'UN', 'UN', 1 + n % 9, 3 + n % 9, n % 20 FROM ") +
              serie.arg(kProdutos));
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, DataDeEmissão) SELECT n, 1, "
                                "CASE WHEN n % 2 = 1 THEN 201 ELSE 206 END, 0, ") +
              dia + QStringLiteral(" FROM ") + serie.arg(kDocumentos));
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) SELECT n, n, "
                                "CASE WHEN n % 2 = 1 THEN 1 ELSE -1 END, 1 FROM ") +
              serie.arg(kDocumentos));
    // line n: document 1 + n / 100, item 1 + n % 100, product spread over the 2,000, prices
    // that move a little from one document to the next
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) "
                                "SELECT 1 + (n - 1) / %1, 1 + (n - 1) % %1, 0, 2 + ((n * 7) % %2), 1 + n % 5, 1, "
                                "1 + ((n / %1) % 4), (1 + n % 5) * (1 + ((n / %1) % 4)) FROM ")
                  .arg(kLinhasPorDocumento)
                  .arg(kProdutos - 1) +
              serie.arg(kDocumentos * kLinhasPorDocumento));
    // the stock of today reads from last month's closing: that month is closed
    const QDate mesPassado = QDate::currentDate().addMonths(-1);
    c.Execute(QString::fromUtf8("INSERT INTO Períodos (Código) VALUES (:P)"), {mesPassado.year() * 10000 + mesPassado.month() * 100});
    c.Commit();
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

struct Mes {
    explicit Mes(benchmark::State &state) : banco(TProvider(state.range(0))) { insereMes(banco.conexao()); }
    bench::Banco banco;
    QTemporaryDir pasta;
};

TDateTime inicio() { return TDateTime::encode(2024, 3, 1); }
TDateTime fim() { return TDateTime::encode(2024, 3, 31, 23, 59, 59); }

// Opens the layout's query with its parameters and reads it whole.
template <typename R> int abreInteiro(R &relatorio)
{
    relatorio.qeRelatorio->Open();
    relatorio.qeRelatorio->Last();
    return relatorio.qeRelatorio->RecordCount();
}

// ---- The ABC curve

fmDICurvaABC_Compras::TCriterios criteriosDaCurva()
{
    fmDICurvaABC_Compras::TCriterios c;
    c.Inicio = inicio();
    c.Fim = fim();
    return c;
}

// The curve's data: its statement read whole, the totals and the products' costs read ahead,
// and per row the cost of the quantities bought and the shares.
void BM_CurvaABC_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        T_fmDICurvaABC_Compras_RL r;
        QVariantList valores;
        const auto c = criteriosDaCurva();
        r.SetSql(fmDICurvaABC_Compras::Sql(c, valores), valores, fmDICurvaABC_Compras::SqlDoResumo(c));
        linhas = abreInteiro(r);
        double total = 0, acumulado = 0, custo = 0;
        TField *pago = r.qeRelatorio->FieldByName(QString::fromUtf8("PreçoTotal"));
        TField *codigo = r.qeRelatorio->FieldByName(QString::fromUtf8("Código"));
        QList<qint32> produtos;
        for (r.qeRelatorio->First(); !r.qeRelatorio->Eof(); r.qeRelatorio->Next()) {
            total += pago->AsFloat();
            produtos << codigo->AsInteger();
        }
        const QHash<qint32, Currency> custos = FuncoesGerais::PrecosDeCusto(produtos);
        for (r.qeRelatorio->First(); !r.qeRelatorio->Eof(); r.qeRelatorio->Next()) {
            custo += custos.value(codigo->AsInteger()).toDouble();
            acumulado += pago->AsFloat() * 100 / total;
        }
        r.qeResumo->Open();
        benchmark::DoNotOptimize(acumulado + custo);
    }
    state.counters["rows"] = linhas;
}

void BM_CurvaABC_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDICurvaABC_Compras_RL r;
        QVariantList valores;
        const auto c = criteriosDaCurva();
        r.SetSql(fmDICurvaABC_Compras::Sql(c, valores), valores, fmDICurvaABC_Compras::SqlDoResumo(c));
        r.AuditCount = 1;
        if (!r.Prepare() || !r.qrRelatorio->ExportToPdf(mes.pasta.filePath(QStringLiteral("curva.pdf"))))
            state.SkipWithError("PDF não gravado");
        paginas = r.qrRelatorio->PageCount();
    }
    state.counters["pages"] = paginas;
}

// The yardstick: the same purchase lines summed per product, fetched whole.
void BM_CurvaABC_Simples(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        q.SetSQL(QString::fromUtf8(
            "SELECT R.Produto, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS PreçoTotal FROM (Lançamentos L INNER JOIN "
            "Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE "
            "(L.DataDeEmissão BETWEEN '2024-03-01' AND '2024-03-31 23:59:59') AND (L.Tipo = 201) AND (P.Natureza = 1) "
            "GROUP BY R.Produto ORDER BY SUM(R.PreçoTotal) DESC"));
        q.Open();
        q.Last();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

// ---- The price variation

fmDIVariacaoDePrecos::TCriterios criteriosDaVariacao()
{
    fmDIVariacaoDePrecos::TCriterios c;
    c.Inicio = inicio();
    c.Fim = fim();
    return c;
}

// Its data: both statements read whole, each product's first and last purchase kept.
void BM_VariacaoDePrecos_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        T_fmDIVariacaoDePrecos_RL r;
        QVariantList valores, precos;
        const auto c = criteriosDaVariacao();
        r.SetSql(fmDIVariacaoDePrecos::Sql(c, valores), valores, fmDIVariacaoDePrecos::SqlDosPrecos(c, precos), precos);
        linhas = abreInteiro(r);
        QHash<qint32, std::pair<double, double>> compras;
        r.qePrecos->Open();
        TField *produto = r.qePrecos->FieldByName(QStringLiteral("Produto"));
        TField *preco = r.qePrecos->FieldByName(QString::fromUtf8("Preço"));
        for (r.qePrecos->First(); !r.qePrecos->Eof(); r.qePrecos->Next()) {
            const qint32 p = produto->AsInteger();
            const double v = preco->AsFloat();
            auto it = compras.find(p);
            if (it == compras.end()) it = compras.insert(p, {v, v});
            it->second = v;
        }
        benchmark::DoNotOptimize(compras.size());
    }
    state.counters["rows"] = linhas;
}

void BM_VariacaoDePrecos_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDIVariacaoDePrecos_RL r;
        QVariantList valores, precos;
        const auto c = criteriosDaVariacao();
        r.SetSql(fmDIVariacaoDePrecos::Sql(c, valores), valores, fmDIVariacaoDePrecos::SqlDosPrecos(c, precos), precos);
        r.AuditCount = 1;
        if (!r.Prepare() || !r.qrRelatorio->ExportToPdf(mes.pasta.filePath(QStringLiteral("variacao.pdf"))))
            state.SkipWithError("PDF não gravado");
        paginas = r.qrRelatorio->PageCount();
    }
    state.counters["pages"] = paginas;
}

// The yardstick: the purchase lines in product and date order, fetched whole.
void BM_VariacaoDePrecos_Simples(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        q.SetSQL(QString::fromUtf8(
            "SELECT R.Produto, L.DataDeEmissão, R.Preço FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) "
            "INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE (L.DataDeEmissão BETWEEN '2024-03-01' AND "
            "'2024-03-31 23:59:59') AND (L.Tipo = 201) AND (P.Natureza = 1) ORDER BY R.Produto, L.DataDeEmissão"));
        q.Open();
        q.Last();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

// ---- The purchase suggestion

fmDISugestaoDeCompras::TCriterios criteriosDaSugestao()
{
    fmDISugestaoDeCompras::TCriterios c;
    c.Tipos = {QStringLiteral("I"), QStringLiteral("P")};
    c.ConsumoDe = inicio();
    c.ConsumoAte = TDateTime::encode(2024, 3, 31);
    c.SoCriticos = false;
    return c;
}

// Its data: the statement read whole and the newest purchase of each product listed, read
// beside the statement for the products it may list, as the report does (on the month's last
// day instead of today).
void BM_Sugestao_Dados(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        T_fmDISugestaoDeCompras_RL r;
        QVariantList valores, dosCandidatos;
        r.SetSql(fmDISugestaoDeCompras::Sql(criteriosDaSugestao(), valores), valores);
        r.qeRelatorio->BeforeOpen = {};
        const QString candidatos = fmDISugestaoDeCompras::SqlDosCandidatos(criteriosDaSugestao(), dosCandidatos);
        fmDISugestaoDeCompras::TUltimasCompras ultimas(0, TDateTime::encode(2024, 4, 1), true, candidatos, dosCandidatos);
        linhas = abreInteiro(r);
        QList<qint32> produtos;
        TField *codigo = r.qeRelatorio->FieldByName(QString::fromUtf8("Código"));
        for (r.qeRelatorio->First(); !r.qeRelatorio->Eof(); r.qeRelatorio->Next()) produtos << codigo->AsInteger();
        const auto compras = ultimas.Le(produtos);
        benchmark::DoNotOptimize(compras.size());
    }
    state.counters["rows"] = linhas;
}

void BM_Sugestao_PDF(benchmark::State &state)
{
    Mes mes(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDISugestaoDeCompras_RL r;
        QVariantList valores;
        r.SetSql(fmDISugestaoDeCompras::Sql(criteriosDaSugestao(), valores), valores);
        r.AuditCount = 1;
        if (!r.Prepare() || !r.qrRelatorio->ExportToPdf(mes.pasta.filePath(QStringLiteral("sugestao.pdf"))))
            state.SkipWithError("PDF não gravado");
        paginas = r.qrRelatorio->PageCount();
    }
    state.counters["pages"] = paginas;
}

// The yardstick: the month's exits summed per product, fetched whole.
void BM_Sugestao_Simples(benchmark::State &state)
{
    Mes mes(state);
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        q.SetSQL(QString::fromUtf8(
            "SELECT R.Produto, SUM(R.QDE * R.Fator) AS Saídas FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = "
            "P.Lançamento) INNER JOIN Pedidos_Produtos R ON R.Pedido = P.Código WHERE (L.DataDeEmissão BETWEEN "
            "'2024-03-01' AND '2024-03-31 23:59:59') AND (P.Natureza = -1) GROUP BY R.Produto"));
        q.Open();
        q.Last();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

// ---- Labels

void BM_Etiquetas310_PDF(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    QTemporaryDir pasta;
    int paginas = 0;
    for (auto _ : state) {
        std::unique_ptr<T_fmDIProdutosEtiquetas_RL> r(T_fmDIProdutosEtiquetas::Layout(310));
        r->Selecao = {TBasicRecInfo{1, 1000}};
        r->AuditCount = 1;
        if (!r->Prepare() || !r->qrRelatorio->ExportToPdf(pasta.filePath(QStringLiteral("etiquetas.pdf"))))
            state.SkipWithError("PDF não gravado");
        paginas = r->qrRelatorio->PageCount();
    }
    state.counters["pages"] = paginas;
}

} // namespace relatoriosdeprodutos

BENCHMARK(relatoriosdeprodutos::BM_CurvaABC_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_CurvaABC_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_CurvaABC_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_VariacaoDePrecos_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_VariacaoDePrecos_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_VariacaoDePrecos_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_Sugestao_Dados)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_Sugestao_Simples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_Sugestao_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(relatoriosdeprodutos::BM_Etiquetas310_PDF)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
