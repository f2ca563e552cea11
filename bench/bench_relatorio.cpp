// A report of a month of sales (200,000 lines), grouped by day and summed by product, laid
// out and written to a PDF file; the same report from a report definition file (read, run on
// the read-only connection, laid out, written); beside the bare aggregate SELECT of the same
// rows fetched whole.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "shell/relatorios/Definicao.h"
#include "shell/relatorios/RL_G1.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QFile>

#include <QtCore/QTemporaryDir>

namespace {

// With 400 products and 31 days, which share no common factor, the pair of n % 31 and n % 400
// repeats only after 12,400 rows. So 200,000 lines cover every day and product pair, each 16 or 17
// times.
constexpr int kLinhas = 200000;
constexpr int kProdutos = 400;

// Both the report built in code and the bare SELECT run this text, and the definition below
// repeats it, so a change here must be made there too or the timings stop being comparable. The
// aliases keep the field names the columns ask for, and the ORDER BY keeps the rows of one day
// together for the group on Dia.
const QString Agregado = QString::fromUtf8(
    "SELECT Dia, Produto, SUM(Quantidade) AS Quantidade, SUM(Valor) AS Valor FROM LinhasDoMes "
    "GROUP BY Dia, Produto ORDER BY Dia, Produto");

void insereLinhas(TConnection &c)
{
    c.Execute(QString::fromUtf8("CREATE TABLE LinhasDoMes (Código INTEGER NOT NULL, Dia TIMESTAMP(3) NOT NULL, "
                                "Produto VARCHAR(20) NOT NULL, Quantidade NUMERIC(19,4), Valor NUMERIC(19,4))"));
    const QString colunas = QString::fromUtf8("INSERT INTO LinhasDoMes (Código, Dia, Produto, Quantidade, Valor) ");
    c.BeginTransaction();
    // The values are listed in the order in which the names first appear in each text: :P before
    // :N for PostgreSQL, :N before :P for SQLite. Both branches make the same rows: n = 31 falls
    // on 1 March (31 % 31 = 0), and product 7 becomes 'PRODUTO 0007', padded so that text order is
    // number order.
    if (c.Provider() == prPostgreSQL)
        c.Execute(colunas + QStringLiteral("SELECT n, TIMESTAMP '2024-03-01' + ((n % 31) * INTERVAL '1 day'), "
                                           "'PRODUTO ' || lpad((n % :P)::text, 4, '0'), 1 + n % 3, 2.5 * (1 + n % 7) "
                                           "FROM generate_series(1, :N) AS s(n)"),
                  {kProdutos, kLinhas});
    else
        c.Execute(colunas + QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) "
                                           "SELECT n, strftime('%Y-%m-%d 00:00:00.000', '2024-03-01', '+' || (n % 31) || ' days'), "
                                           "'PRODUTO ' || substr('0000' || (n % :P), -4, 4), 1 + n % 3, 2.5 * (1 + n % 7) FROM s"),
                  {kLinhas, kProdutos});
    c.Commit();
    // Runs after the commit, so that the planner's statistics can take the loaded rows into
    // account.
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// Built before the timing loop, so the load is not measured. The folder goes with its files when
// the benchmark function returns.
struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0))) { insereLinhas(banco.conexao()); }
    bench::Banco banco;
    QTemporaryDir pasta;
};

// A mask also aligns the text to the right, the date's included; without one the alignment stays
// as the band made it.
TQRDBText *campo(TQRBand *band, TQuery *query, const char *name, double left, double width, const char *mask = nullptr)
{
    auto *text = band->Add<TQRDBText>(QString::fromUtf8(name));
    text->DataSet = query;
    text->DataField = QString::fromUtf8(name);
    text->Left = left;
    text->Width = width;
    if (mask) {
        text->Mask = QString::fromUtf8(mask);
        text->Alignment = Qt::AlignRight;
    }
    return text;
}

void BM_RelatorioDoMes(benchmark::State &state)
{
    Ambiente ambiente(state);
    int paginas = 0;
    for (auto _ : state) {
        T_RL_G1 relatorio;
        relatorio.Shading = true;
        relatorio.qrRelatorio->ReportTitle = QStringLiteral("Vendas do mês por dia e produto");
        relatorio.qeRelatorio->SetSQL(Agregado);
        TQuery *q = relatorio.qeRelatorio;
        // Read again for each row the report is on: a new value of Dia starts a new group. The
        // captured query belongs to the report and lives as long as it does.
        relatorio.qrgrGrupo->Expression = [q] { return q->FieldByName(QStringLiteral("Dia"))->Value(); };
        campo(relatorio.qrgrGrupo, q, "Dia", 0, 40, "dd/mm/yyyy");
        // Left plus width leaves a gap of 5 between columns: 5 to 65, 70 to 100, 105 to 140.
        campo(relatorio.qrbnDetalhe, q, "Produto", 5, 60);
        campo(relatorio.qrbnDetalhe, q, "Quantidade", 70, 30, ",0.00");
        campo(relatorio.qrbnDetalhe, q, "Valor", 105, 35, ",0.00");
        if (!relatorio.Prepare()) state.SkipWithError("nada a imprimir");
        paginas = relatorio.qrRelatorio->PageCount();
        if (!relatorio.qrRelatorio->ExportToPdf(ambiente.pasta.filePath(QStringLiteral("mes.pdf"))))
            state.SkipWithError("PDF não gravado");
    }
    state.counters["pages"] = paginas;
}

// The report above as a definition file: the same statement, group, columns and masks, with
// the sums of the day and of the month.
const char *DefinicaoDoMes = R"({
  "formato": 1,
  "titulo": "Vendas do mês por dia e produto",
  "sql": "SELECT Dia, Produto, SUM(Quantidade) AS Quantidade, SUM(Valor) AS Valor FROM LinhasDoMes GROUP BY Dia, Produto ORDER BY Dia, Produto",
  "colunas": [
    { "campo": "Produto", "largura": 60 },
    { "campo": "Quantidade", "largura": 30, "alinhamento": "direita", "formato": ",0.00" },
    { "campo": "Valor", "largura": 35, "alinhamento": "direita", "formato": ",0.00" }
  ],
  "grupo": { "campo": "Dia", "titulo": "Dia" },
  "totais": [ { "campo": "Quantidade" }, { "campo": "Valor" } ]
})";

void BM_RelatorioDoMesDefinido(benchmark::State &state)
{
    Ambiente ambiente(state);
    const QString arquivo = ambiente.pasta.filePath(QStringLiteral("mes.json"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(DefinicaoDoMes) < 0) state.SkipWithError("definição não gravada");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Opened once outside the loop, and declared after the database so that it is destroyed first.
    funcoes2::TConexaoLeitura leitura(ambiente.banco.conexao());
    int paginas = 0;
    for (auto _ : state) {
        // Reading and parsing the definition is inside the loop, so it counts in the time.
        TRelatorioDefinido relatorio(Definicao::LeArquivo(arquivo));
        relatorio.AuditCount = 1;
        // Prepare lays out the rows Abre has opened, so it runs only when Abre succeeds.
        if (!relatorio.Abre(leitura, {}) || !relatorio.Prepare()) state.SkipWithError("nada a imprimir");
        paginas = relatorio.qrRelatorio->PageCount();
        if (!relatorio.qrRelatorio->ExportToPdf(ambiente.pasta.filePath(QStringLiteral("mes-definido.pdf"))))
            state.SkipWithError("PDF não gravado");
    }
    state.counters["pages"] = paginas;
}

void BM_RelatorioDoMesSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        q.SetSQL(Agregado);
        q.Open();
        // Going to the last row brings in the whole result before it is counted: 12,400 rows, one
        // per day and product.
        q.Last();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

} // namespace

// The three share the engine list, so each report can be read against the bare SELECT on the same
// engine.
BENCHMARK(BM_RelatorioDoMes)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelatorioDoMesDefinido)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelatorioDoMesSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
