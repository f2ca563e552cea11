// The register form opened on a table of 100,000 rows until it shows its first record (the
// last row, ordered by the primary key, with its counter and actions), beside the bare SELECT
// of the same rows through the same dataset layer: the yardstick of what the form costs.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "shell/DBControls.h"
#include "shell/fmDB.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kLinhas = 100000;

void insereLinhas(TConnection &c)
{
    c.Execute(QStringLiteral("CREATE TABLE RegistroGrande (Código INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(60) NOT NULL, "
                             "Grupo INTEGER NOT NULL)"));
    c.BeginTransaction();
    if (c.Provider() == prPostgreSQL)
        c.Execute(QStringLiteral("INSERT INTO RegistroGrande (Código, Nome, Grupo) SELECT n, 'NOME ' || n, n % 7 "
                                 "FROM generate_series(1, :N) AS s(n)"),
                  {kLinhas});
    else
        c.Execute(QStringLiteral("INSERT INTO RegistroGrande (Código, Nome, Grupo) WITH RECURSIVE s(n) AS (SELECT 1 "
                                 "UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT n, 'NOME ' || n, n % 7 FROM s"),
                  {kLinhas});
    c.Commit();
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

class Registro : public T_fmDB {
public:
    Registro()
    {
        setWindowTitle(QStringLiteral("Registro grande"));
        tbDados->SetTableName(QStringLiteral("RegistroGrande"));
        auto *layout = new QVBoxLayout(sbCampos->widget());
        for (const char *name : {"Código", "Nome", "Grupo"}) {
            auto *ed = new TDBEdit;
            ed->SetDataSource(dsDados);
            ed->SetDataField(QString::fromUtf8(name));
            layout->addWidget(ed);
        }
        SaveWindowState = false;
    }
};

struct Ambiente {
    explicit Ambiente(benchmark::State &state) : banco(TProvider(state.range(0))) { insereLinhas(banco.conexao()); }
    bench::Banco banco;
};

void BM_RegistroAbertura(benchmark::State &state)
{
    Ambiente ambiente(state);
    int registro = 0, registros = 0;
    bool contador = false;
    for (auto _ : state) {
        Registro form;
        form.show();
        registro = form.tbDados->RecNo();
        registros = form.tbDados->RecordCount();
        contador = !form.lbRegistro->text().isEmpty();
        form.hide();
    }
    // The counts themselves, not their text: its digits are grouped as the program formats them.
    if (registro != kLinhas || registros != kLinhas || !contador)
        state.SkipWithError(qPrintable(QStringLiteral("registro %1/%2").arg(registro).arg(registros)));
}

void BM_RegistroAberturaSimples(benchmark::State &state)
{
    Ambiente ambiente(state);
    int linhas = 0;
    for (auto _ : state) linhas = bench::LeTabelaInteira(QStringLiteral("RegistroGrande"));
    state.counters["rows"] = linhas;
}

} // namespace

BENCHMARK(BM_RegistroAbertura)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistroAberturaSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
