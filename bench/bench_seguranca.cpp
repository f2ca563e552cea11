// Users and groups on a large installation (500 users, 40 groups, 20,000 rights rows), on both
// engines: opening "Segurança" (its reads and its lists); building the rights tree of a group
// over the restaurant edition's menu and saving it, every pass flipping the group's rights so
// that each save writes its rows; beside them the bare SELECTs of the four tables and a bare
// update transaction of one group's rights rows through the driver alone.
#include "BenchDatabase.h"
#include "security/FuncoesSeguranca.h"
#include "security/fmDLSeguranca.h"
#include "security/fmDLSegurancaRegrasOpcoes.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmPRRestaurante.h"

#include <QtGui/QAction>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

// Fills a database with users, groups and rights, then times the security windows and, beside
// them, plain statements on the same tables. Every benchmark calls Prepara on its own Banco before
// the loop and Limpa after it, because the logged-in user and the main form are shared by the
// whole process and would reach the next benchmark. The window benchmarks go through the
// application's own classes, while the two yardsticks open a separate driver connection.
constexpr int Usuarios = 500, Grupos = 40, DireitosPorGrupo = 500;
// The group whose rights are edited.
constexpr int GrupoEditado = 7;

// The installation: groups 1..40, users 1000.. in two groups each, 500 rights per group; the
// session is user 1000, an administrator.
void Prepara(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    // One transaction covers the 21,040 inserts below; committing each by itself would make the
    // preparation far slower.
    c.BeginTransaction();
    for (int g = 1; g <= Grupos; ++g)
        c.Execute(QStringLiteral("INSERT INTO Regras (Código, Descrição) VALUES (:C, :D)"),
                  {g, g == 1 ? QStringLiteral("ADMINISTRADORES") : QStringLiteral("GRUPO %1").arg(g)});
    for (int u = 0; u < Usuarios; ++u) {
        c.Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, 'x')"),
                  {1000 + u, QStringLiteral("USUARIO %1").arg(u, 3, 10, QLatin1Char('0'))});
        // The two groups differ for every user, since 7 is not a multiple of 40, so no pair
        // repeats: u = 0 gets groups 1 and 8, u = 39 gets 40 and 7.
        c.Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0), (:F2, :R2, 0)"),
                  {1000 + u, 1 + u % Grupos, 1000 + u, 1 + (u + 7) % Grupos});
    }
    // Options are named opBench000 to opBench499 in each group. BM_SegurancaUpdateSimples builds
    // the same names to find its rows, so the padding must match there.
    for (int g = 1; g <= Grupos; ++g)
        for (int o = 0; o < DireitosPorGrupo; ++o)
            c.Execute(QStringLiteral("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0) VALUES (:R, 1, :O, 0, 1)"),
                      {g, QStringLiteral("opBench%1").arg(o, 3, 10, QLatin1Char('0'))});
    c.Commit();
    // User 1000 is the row inserted for u = 0, a member of group 1, ADMINISTRADORES.
    Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("1000"), QStringLiteral("USUARIO 000"), 1u | 2u);
    Funcoes::InfoSessao().Logado = true;
}

void Limpa()
{
    // The form set by BM_SegurancaResponsabilidades is a local already destroyed by now, so the
    // pointer must not stay behind.
    fm::SetMainForm(nullptr);
    Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
    Funcoes::InfoSessao().Logado = false;
}

void BM_SegurancaAbre(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    for (auto _ : state) {
        T_fmDLSeguranca d;
        d.show();
        // Delivers the events that show() has queued, so that their work falls within the pass;
        // building and destroying the window are timed as well.
        QApplication::processEvents();
        benchmark::DoNotOptimize(d.cbUsuarios->count());
        d.hide();
    }
    state.counters["direitos"] = Grupos * DireitosPorGrupo;
    Limpa();
}

void BM_SegurancaResponsabilidades(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    // TDireitos::Opcoes is static: the list is kept here and put back after the loop, so later
    // benchmarks find it as it was.
    const QStringList opcoes = TDireitos::Opcoes;
    TDireitos::Opcoes = dmVendas::OpcoesDeDireitos();
    {
        T_fmPRRestaurante principal;
        fm::SetMainForm(&principal);
        fmDLSeguranca::TDadosDeSeguranca dados;
        // Loaded once, outside the timing, and kept across passes. Each new editor starts from the
        // rights the previous pass left, so the toggle reverses them every time.
        dados.Carrega();
        int gravados = 0;
        for (auto _ : state) {
            T_fmDLSegurancaRegrasOpcoes editor(dados, GrupoEditado);
            // The root toggled: every node of the tree flips, and so does every stored row.
            editor.Alterna(editor.tvAcessos->topLevelItem(0));
            // click() runs the button's directly connected handlers before it returns, so Aplica
            // comes after the editor has finished with dados.
            editor.buOK->click();
            dados.Aplica();
            gravados = dados.QuantosDireitos();
        }
        state.counters["direitos"] = gravados;
    }
    TDireitos::Opcoes = opcoes;
    Limpa();
}

void BM_SegurancaSelectSimples(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    {
        QSqlDatabase db = banco.Driver(QStringLiteral("bench_seguranca"));
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        int linhas = 0;
        for (auto _ : state) {
            // Counts one pass only. Prepara's rows account for 40 groups + 500 users + 1,000
            // memberships + 20,000 rights = 21,540.
            linhas = 0;
            for (const char *sql : {"SELECT Código, Descrição FROM Regras ORDER BY Código",
                                    "SELECT Código, Nome, Ativo, Senha FROM Fornecedores WHERE Usuário = 1 ORDER BY Código",
                                    "SELECT Fornecedor, Regra, COALESCE(Status, 0) FROM Fornecedores_Regras",
                                    "SELECT Regra, Opção, COALESCE(Status, 0), Direito_0, Direito_1, Direito_2, Direito_3,"
                                    " Direito_4, Direito_5, Direito_6 FROM Regras_Direitos WHERE Aplicativo = 1"}) {
                // The same query object is executed again, which drops the previous result;
                // forward-only mode spares it from keeping rows already read.
                q.exec(QString::fromUtf8(sql));
                while (q.next()) {
                    benchmark::DoNotOptimize(q.value(1));
                    ++linhas;
                }
            }
        }
        state.counters["linhas"] = linhas;
    }
    // The block above has ended the query and the connection object, as Qt requires before a
    // connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("bench_seguranca"));
    Limpa();
}

void BM_SegurancaUpdateSimples(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    {
        QSqlDatabase db = banco.Driver(QStringLiteral("bench_seguranca_upd"));
        db.open();
        QSqlQuery q(db);
        int status = 0;
        for (auto _ : state) {
            // Rows start with Status 0, so the passes write 1, 0, 1 and so on: every update
            // changes the stored value.
            status ^= 1;
            db.transaction();
            // Prepared once per pass, inside the transaction and the timing, then executed 500
            // times with new values.
            q.prepare(QString::fromUtf8("UPDATE Regras_Direitos SET Status = ?, Direito_0 = 1 WHERE Regra = ? AND Aplicativo = 1"
                                        " AND Opção = ?"));
            for (int o = 0; o < DireitosPorGrupo; ++o) {
                q.bindValue(0, status);
                q.bindValue(1, GrupoEditado);
                q.bindValue(2, QStringLiteral("opBench%1").arg(o, 3, 10, QLatin1Char('0')));
                q.exec();
            }
            db.commit();
        }
        state.counters["linhas"] = DireitosPorGrupo;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_seguranca_upd"));
    Limpa();
}

} // namespace

// Each is registered for the engines bench::motores adds, whose value arrives as state.range(0).
// No iteration count is set, so the library chooses it.
BENCHMARK(BM_SegurancaAbre)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegurancaResponsabilidades)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegurancaSelectSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegurancaUpdateSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
