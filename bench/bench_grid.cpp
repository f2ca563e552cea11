// The grid browser over 100,000 rows: the window opened to its first shown record (the query,
// the grid's model and columns, the stored column arrangement, the first paint), beside the
// bare SELECT of the same rows through the same dataset layer, the yardstick of what the
// window itself costs.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "shell/DBControls.h"
#include "shell/gr.h"

#include <QtWidgets/QApplication>

namespace {

// Opens a browser window and a plain dataset over the same generated table, so that the difference
// between the two times is the cost of the window. insereLinhas builds the table once per
// benchmark, outside the loop, and both sides run kSelect. Each pass makes a new window or query,
// so nothing held by the previous object shortens the next opening.
constexpr int kLinhas = 100000;
const char *const kSelect = "SELECT Código, Cliente, Descrição, Valor FROM GradeOcorrencias ORDER BY Código";

void insereLinhas(TConnection &c)
{
    c.Execute(QStringLiteral("CREATE TABLE GradeOcorrencias (Código INTEGER PRIMARY KEY, Cliente INTEGER NOT NULL, "
                             "Descrição VARCHAR(60) NOT NULL, Valor NUMERIC(19,4))"));
    // The order has to follow the column list of the INSERT. Row 502 gets client 2 and the value
    // 627.50.
    const QString colunas = QStringLiteral("n, n % 500, 'OCORRÊNCIA ' || n, n * 1.25");
    c.BeginTransaction();
    if (c.Provider() == prPostgreSQL)
        c.Execute(QStringLiteral("INSERT INTO GradeOcorrencias (Código, Cliente, Descrição, Valor) SELECT %1 "
                                 "FROM generate_series(1, :N) AS s(n)")
                      .arg(colunas),
                  {kLinhas});
    else
        c.Execute(QStringLiteral("INSERT INTO GradeOcorrencias (Código, Cliente, Descrição, Valor) WITH RECURSIVE "
                                 "s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT %1 FROM s")
                      .arg(colunas),
                  {kLinhas});
    c.Commit();
    // Run after the commit, so the statistics describe the full table.
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

class T_grBench : public T_gr {
public:
    T_grBench()
    {
        setWindowTitle(QStringLiteral("Ocorrências"));
        // The window lives on the stack; with this attribute on, close() would have Qt delete an
        // object that it does not own.
        setAttribute(Qt::WA_DeleteOnClose, false);
        // Set in the constructor, so the statement is in place before show() is called.
        qeDados->SetSQL(QString::fromUtf8(kSelect));
    }
};

void BM_GridBrowserOpen(benchmark::State &state)
{
    bench::Banco banco{TProvider(state.range(0))};
    insereLinhas(banco.conexao());
    int linhas = 0;
    for (auto _ : state) {
        T_grBench browser;
        browser.show();
        QApplication::processEvents();   // the first paint
        // Row 0 has to be current; a window that came up without its data would otherwise give a
        // fast but worthless time.
        if (browser.grGrade->currentIndex().row() != 0) state.SkipWithError("no first record shown");
        linhas = browser.grGrade->Model()->rowCount();
        // Closing and destroying the window happen inside the loop and so belong to the measured
        // time.
        browser.close();
    }
    state.counters["rows"] = linhas;
}

void BM_GridBrowserOpenSimples(benchmark::State &state)
{
    bench::Banco banco{TProvider(state.range(0))};
    insereLinhas(banco.conexao());
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        // Chosen before Open(), as nothing is edited here.
        q.LockType = ltReadOnly;
        q.SetSQL(QString::fromUtf8(kSelect));
        q.Open();
        linhas = q.RecordCount();
    }
    state.counters["rows"] = linhas;
}

} // namespace

BENCHMARK(BM_GridBrowserOpen)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridBrowserOpenSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
