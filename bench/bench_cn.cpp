// "Próximo" of the master-record form over 100,000 customers along the name index: one
// indexed look-up of the next code and the reload of that record through the search row,
// beside the bare one-row indexed SELECT of the driver, prepared once: the yardstick of what
// the form adds to each step.
#include "BenchDatabase.h"

#include "core/db/DataSetSQL.h"
#include "shell/DBControls.h"
#include "shell/fmCN.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QVBoxLayout>

namespace {

// The names carry unpadded numbers and sort as text: "CLIENTE 1" is followed by "CLIENTE 10", not
// by "CLIENTE 2".
constexpr int kClientes = 100000;

void insereClientes(TConnection &c)
{
    c.Execute(QStringLiteral("CREATE TABLE ClientesCN (Código INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(60) NOT NULL, "
                             "Cidade VARCHAR(30))"));
    // Uniqueness matters to the walk: a step that looks for the next greater name would pass over
    // customers sharing one.
    c.Execute(QStringLiteral("CREATE UNIQUE INDEX UQ_ClientesCNNome ON ClientesCN (Nome)"));
    c.BeginTransaction();
    if (c.Provider() == prPostgreSQL)
        c.Execute(QStringLiteral("INSERT INTO ClientesCN (Código, Nome, Cidade) SELECT n, 'CLIENTE ' || n, 'SANTOS' "
                                 "FROM generate_series(1, :N) AS s(n)"),
                  {kClientes});
    else
        c.Execute(QStringLiteral("INSERT INTO ClientesCN (Código, Nome, Cidade) WITH RECURSIVE s(n) AS (SELECT 1 "
                                 "UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT n, 'CLIENTE ' || n, 'SANTOS' FROM s"),
                  {kClientes});
    c.Commit();
    c.Execute(c.Provider() == prPostgreSQL ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// A minimal register over ClientesCN: the constructor supplies the code field, the one-record
// query and two bound edits, and the navigation comes from T_fmCN.
class CadastroClientes : public T_fmCN {
public:
    CadastroClientes()
    {
        SaveWindowState = false;
        TField *code = SetCodeField(QStringLiteral("Código"), TFieldType::Integer);
        // One leading slash is dropped before the conversion, so "/25" and "25" both give 25; text
        // that is not a number gives 0.
        code->OnSetText = [](TField *f, const QString &text) { f->SetValue(text.mid(text.startsWith(u'/') ? 1 : 0).toInt()); };
        // The parameter bears the code field's name, and the primary key limits the result to one
        // record.
        qeDados->SetSQL(QStringLiteral("SELECT Código, Nome, Cidade FROM ClientesCN WHERE Código = :Código"));
        auto *layout = new QVBoxLayout(tsCampos);
        // Edits bound to the data source make the controls' refresh part of each measured step.
        for (const char *name : {"Nome", "Cidade"}) {
            auto *ed = new TDBEdit;
            ed->SetDataSource(dsDados);
            ed->SetDataField(QString::fromUtf8(name));
            layout->addWidget(ed);
        }
    }
};

void BM_CadastroProximo(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    insereClientes(banco.conexao());
    CadastroClientes form;
    form.show();
    // The index is chosen before the first move, because the navigation that follows is meant to
    // run by name.
    form.cbIndices->setCurrentIndex(form.cbIndices->findData(QStringLiteral("Nome")));
    form.NavigateByIndex(T_fmCN::nvPrimeiro);
    const QString primeiro = form.qeDados->FieldByName(QStringLiteral("Nome"))->AsString();
    // Stops the measurement if the walk does not begin at the first name; after SkipWithError the
    // loop below does not run.
    if (primeiro != QStringLiteral("CLIENTE 1")) state.SkipWithError(qPrintable(QStringLiteral("primeiro: ") + primeiro));
    qint64 passos = 0;
    for (auto _ : state) {
        // An unchanged code after the move is the sign of the last record. That pass then makes a
        // second navigation, back to the first, but still counts as one step.
        const int antes = form.CodeField()->AsInteger();
        form.NavigateByIndex(T_fmCN::nvProximo);
        if (form.CodeField()->AsInteger() == antes) form.NavigateByIndex(T_fmCN::nvPrimeiro);   // the end: start again
        ++passos;
    }
    // With fewer steps than customers the walk cannot have come full circle, so ending on code 1
    // after two or more steps means it never advanced. Longer runs may return there rightly and
    // are exempt.
    if (passos > 1 && form.CodeField()->AsInteger() == 1 && passos < kClientes) state.SkipWithError("não saiu do lugar");
    form.hide();
    state.SetItemsProcessed(passos);
}

// The same step as the driver takes it: the next name's code, one row, prepared once.
void BM_CadastroProximoSimples(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    insereClientes(banco.conexao());
    const QString nome = QStringLiteral("bench-cn");
    {
        // The connection and the query live in this inner block because both must be gone before
        // removeDatabase is called on their name.
        QSqlDatabase db = banco.Driver(nome);
        if (!db.open()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT Código, Nome FROM ClientesCN WHERE Nome > ? ORDER BY Nome LIMIT 1"));
            QString atual = QStringLiteral("CLIENTE 1");
            for (auto _ : state) {
                // Only the bound name changes between passes: "CLIENTE 1" finds "CLIENTE 10",
                // whose name is bound next.
                q.bindValue(0, atual);
                if (!q.exec()) {
                    state.SkipWithError(qPrintable(q.lastError().text()));
                    break;
                }
                if (q.next()) {
                    benchmark::DoNotOptimize(q.value(0));
                    atual = q.value(1).toString();
                } else {
                    // Past the last name no row comes back, and the next pass starts over from the
                    // first name.
                    atual = QStringLiteral("CLIENTE 1");
                }
                // Releases the result while keeping the statement prepared for the next execution.
                q.finish();
            }
        }
    }
    QSqlDatabase::removeDatabase(nome);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_CadastroProximo)->Apply(bench::motores);
BENCHMARK(BM_CadastroProximoSimples)->Apply(bench::motores);
