// The rights walk of the main menu: a user outside the administrators, in two groups that grant
// every other item of the restaurant edition's menu, on both engines; beside it the bare SELECT
// of his rights through the driver alone.
#include "BenchDatabase.h"
#include "security/FuncoesSeguranca.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmPRRestaurante.h"

#include <QtGui/QAction>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>

namespace {

// DISTINCT matters because two groups may grant the same option. Bit 1 of Status excludes a
// membership or a right, and COALESCE makes a null Status count as 0, hence included. The
// placeholder is positional because the statement goes straight to QSqlQuery.
const QString SelectDosDireitos =
    QStringLiteral("SELECT DISTINCT D.Opção FROM Fornecedores_Regras R INNER JOIN Regras_Direitos D ON D.Regra = R.Regra "
                   "WHERE (R.Fornecedor = ?) AND (D.Aplicativo = 1) AND ((COALESCE(R.Status, 0) & 1) = 0) "
                   "AND ((COALESCE(D.Status, 0) & 1) = 0) ORDER BY D.Opção");

// The user 20, in groups 2 and 3, each granting half of the granted items; his session.
void PreparaUsuario(bench::Banco &banco, const QList<QAction *> &itens)
{
    TConnection &c = banco.conexao();
    c.Execute(QStringLiteral("INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS'), (3, 'GERENTES')"));
    c.Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (20, 'JOAO', 1, 1)"));
    c.Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (20, 2, 0), (20, 3, 0)"));
    int n = 0;
    for (QAction *a : itens) {
        // The order of the tests matters: n advances only for named items without a submenu, so
        // "every other" is counted among those alone. Accepted items leave n at 1, 3, 5, and (n /
        // 2) % 2 then gives 0, 1, 0: groups 2, 3, 2 in turn.
        if (a->objectName().isEmpty() || a->menu() || (n++ % 2)) continue;
        c.Execute(QStringLiteral("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Direito_0) VALUES (:R, 1, :O, 1)"),
                  {2 + (n / 2) % 2, a->objectName()});
    }
    Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("20"), QStringLiteral("JOAO"), 1u | 4u | 8u);
    Funcoes::InfoSessao().Logado = true;
}

void BM_LoadMenu(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    FuncoesSeguranca::Instala();
    {
        // The inner block destroys the form before the main form pointer is cleared and the rights
        // module uninstalled, and while the database still exists.
        T_fmPRRestaurante principal;
        PreparaUsuario(banco, principal.findChildren<QAction *>());
        const QList<QAction *> menu = principal.menuBar()->actions();
        for (auto _ : state) benchmark::DoNotOptimize(TDireitos::LoadMenu(menu));
        state.counters["itens"] = double(principal.findChildren<QAction *>().size());
    }
    fm::SetMainForm(nullptr);
    FuncoesSeguranca::Desinstala();
    // The session outlives the benchmark, so user 20 is logged out to keep him from the next one.
    Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
    Funcoes::InfoSessao().Logado = false;
}

void BM_LoadMenuSelectSimples(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    {
        // This form only supplies the action names for the grants, the same ones as in
        // BM_LoadMenu, and is gone before the timing starts.
        T_fmPRRestaurante principal;
        PreparaUsuario(banco, principal.findChildren<QAction *>());
    }
    fm::SetMainForm(nullptr);
    {
        // The connection and the query live in this block because Qt requires both to be destroyed
        // before removeDatabase drops the connection by name.
        QSqlDatabase db = banco.Driver(QStringLiteral("bench_direitos"));
        db.open();
        QSqlQuery q(db);
        q.prepare(SelectDosDireitos);
        int linhas = 0;
        for (auto _ : state) {
            q.bindValue(0, 20);
            q.exec();
            // Reset on each pass, so the counter reports the rights of one reading and not the sum
            // of them.
            linhas = 0;
            while (q.next()) {
                benchmark::DoNotOptimize(q.value(0).toString());
                ++linhas;
            }
        }
        state.counters["direitos"] = linhas;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_direitos"));
    Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
    Funcoes::InfoSessao().Logado = false;
}

} // namespace

BENCHMARK(BM_LoadMenu)->Apply(bench::motores);
BENCHMARK(BM_LoadMenuSelectSimples)->Apply(bench::motores);
