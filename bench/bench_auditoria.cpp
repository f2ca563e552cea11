// The audit report over a month of 200,000 audit rows (messages of one to three printed
// lines), laid out with its tally and written to a PDF file; beside the bare SELECT of the
// same rows fetched whole.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "security/fmDLAuditoria.h"
#include "security/fmDLAuditoria_RL.h"

#include <QtCore/QTemporaryDir>

namespace {

// The two benchmarks send the same statement and parameters, prepared by Ambiente, through
// different consumers: the report, which lays out pages and writes them, and a plain query that
// only reads to the end. The difference between their times is therefore the cost of the layout
// and the PDF. criterios has to run before liga, which only copies the text and values it left in
// the struct.
constexpr int kLinhas = 200000;

void insereAuditoria(TConnection &c)
{
    c.Execute(QString::fromUtf8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (10, 'ANA', 1, 1)"));
    // Every audit row points at connection 900, which leads on to user 10 and computer 1.
    c.Execute(QString::fromUtf8("INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador) VALUES (900, 1, 10, 1)"));
    const QString colunas = QString::fromUtf8("INSERT INTO Auditoria (DataDaInclusão, Status, Conexão, Local2, Procedimento2, Mensagem) ");
    c.BeginTransaction();
    // Each engine generates the same rows in its own dialect. At 13 seconds apart, row 200,000
    // falls on 31 March at 02:13:20, still inside the period of criterios. The message is repeated
    // 1 + n % 20 times; SQLite does it by turning each 00 of a hexed zero blob into one copy, so n
    // = 21 gives two.
    if (c.Provider() == prPostgreSQL)
        c.Execute(colunas + QString::fromUtf8("SELECT TIMESTAMP '2024-03-01' + (n * INTERVAL '13 seconds'), 0, 900, "
                                              "'Tabela ' || (n % 7), 'Operação ' || (n % 5), "
                                              "repeat('mensagem ' || n || ' ', 1 + n % 20) FROM generate_series(1, :N) AS s(n)"),
                  {kLinhas});
    else
        c.Execute(colunas + QString::fromUtf8("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) "
                                              "SELECT strftime('%Y-%m-%d %H:%M:%f', '2024-03-01', '+' || (n * 13) || ' seconds'), 0, 900, "
                                              "'Tabela ' || (n % 7), 'Operação ' || (n % 5), "
                                              "replace(hex(zeroblob(1 + n % 20)), '00', 'mensagem ' || n || ' ') FROM s"),
                  {kLinhas});
    c.Commit();
    // Statistics are refreshed after the load, so that the planner knows the table's real size.
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0))) { insereAuditoria(banco.conexao()); }
    bench::Banco banco;
    QTemporaryDir pasta;
    QString sql;
    QVariantMap parametros;
    void criterios()
    {
        T_fmDLAuditoria::TCriterios c;
        c.Inicio = TDateTime::encode(2024, 3, 1);
        c.Fim = TDateTime::encode(2024, 3, 31, 23, 59, 59, 997);
        sql = T_fmDLAuditoria::SQL(c, parametros);
    }
    void liga(TQuery *q)
    {
        q->SetSQL(sql);
        // Values are matched by name, so the order of the map does not matter.
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) q->Parameters().ParamByName(it.key()).Value = it.value();
    }
};

void BM_RelatorioDeAuditoria(benchmark::State &state)
{
    Ambiente ambiente(state);
    ambiente.criterios();
    int paginas = 0;
    for (auto _ : state) {
        // The report is created inside the loop, so its construction and destruction are part of
        // the measured time.
        T_fmDLAuditoria_RL relatorio;
        relatorio.AuditCount = 1;
        ambiente.liga(relatorio.qeRelatorio);
        relatorio.qrlbDescricao->Caption = QStringLiteral("em mar/2024");
        if (!relatorio.Prepare()) state.SkipWithError("nada a imprimir");
        paginas = relatorio.qrRelatorio->PageCount();
        if (!relatorio.qrRelatorio->ExportToPdf(ambiente.pasta.filePath(QStringLiteral("auditoria.pdf"))))
            state.SkipWithError("PDF não gravado");
    }
    state.counters["pages"] = paginas;
}

void BM_RelatorioDeAuditoriaSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    ambiente.criterios();
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        ambiente.liga(&q);
        q.Open();
        // Moving to the last row makes the query read the whole result before the rows are
        // counted.
        q.Last();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

} // namespace

// One iteration is fixed here, so the reported time is a single sample; the plain query leaves the
// count to the library.
BENCHMARK(BM_RelatorioDeAuditoria)->Apply(bench::motores)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RelatorioDeAuditoriaSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
