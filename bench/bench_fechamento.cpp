// Five tables closed together at the end of a busy evening, each with ten rounds of ten lines:
// the closing's load of the marked tabs (their lines merged by product and price, rounds,
// charges, advances) and its one transaction (the grouping launch with its payment, the five
// tabs under their guard, the fifty rounds stamped), beside the bare SELECT of the same lines
// through the driver and a bare transaction of as many single-row inserts as the closing
// writes rows. One family, BM_FechamentoDeGrupo/..., both engines.
#include "BenchDatabase.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGrava.h"
#include "tabs/fmDSPreVendasFechamento.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

// Times the closing of a group of tabs and two floors for it that use the driver alone.
// fgCadastros must run first, because the launches and lines made by fgAbreMesas name its history,
// unit and products. fgFechaGrupo is not told which tabs to close: it finds them through the
// connection number that fgAbreMesas wrote on them. A closing uses up its input, so the timed
// benchmark opens new tabs before each pass with the clock stopped, while the bare SELECT opens
// them once and reads them again and again.
constexpr int FgMesas = 5, FgRodadas = 10, FgLinhas = 10;
// Written to ConexãoDaEmissão when the tabs are opened and handed to CarregaLancamentos as the key
// of the load; both sides have to use the same number.
constexpr qint32 FgConexao = 70;
// Rows the closing writes: the grouping launch, its payment, the tabs and their rounds.
constexpr int FgLinhasGravadas = 1 + 1 + FgMesas + FgMesas * FgRodadas;

// The rows of code 1 are inserted only when the database lacks them. The history 1.01 and the
// products have no such guard, so this runs once for each Banco.
void fgCadastros(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    for (const char *sql : {
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
             "INSERT INTO Unidades (Código, Nome) SELECT 1, 'MATRIZ' WHERE NOT EXISTS (SELECT 1 FROM Unidades WHERE "
             "Código = 1)",
             "INSERT INTO Categorias (Código, Descrição) SELECT 1, 'GERAL' WHERE NOT EXISTS (SELECT 1 FROM Categorias "
             "WHERE Código = 1)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) SELECT 1, 'DINHEIRO', 'DIN', 1, 1 "
             "WHERE NOT EXISTS (SELECT 1 FROM FormasDePagamento WHERE Código = 1)",
             "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) SELECT 1, 'DINHEIRO', 0, 1 "
             "WHERE NOT EXISTS (SELECT 1 FROM PlanosDePagamento WHERE Código = 1)",
         })
        c.Execute(u8(sql));
    // The 7 is the number of columns in the statement, and each linha() call below passes as many
    // values in the same order.
    bench::Insercao produtos(c, "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda)", 7);
    for (int p = 1; p <= FgLinhas; ++p)
        produtos.linha({100 + p, QStringLiteral("PRODUTO %1").arg(p), QStringLiteral("P"), 1, QStringLiteral("UN"),
                        QStringLiteral("UN"), 5.0});
}

// The five tables, open and marked by the till, with their rounds and lines.
QList<qint32> fgAbreMesas(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    QList<qint32> abas;
    // One transaction around all the tabs, so the 555 rows (5 launches, 50 rounds, 500 lines) cost
    // one commit.
    c.BeginTransaction();
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    for (int m = 1; m <= FgMesas; ++m) {
        // The generated key is needed at once: the rounds point to their launch through it, and
        // the bare SELECT filters by it. Status 64 is also what the lines of the tab receive.
        const qint32 aba = qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente, Histórico, DataDaInclusão, "
               "ConexãoDaEmissão) VALUES (17, 1, :A, 64, '0', '1.01', :I, :X)"),
            QVariantList{m, agora, FgConexao}, u8("Código")));
        abas << aba;
        bench::Insercao linhas(c, "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, "
                                  "Status)",
                               8);
        for (int r = 0; r < FgRodadas; ++r) {
            const qint32 pedido = qint32(DataBase::InsertReturningID(
                u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade, DataDaInclusão) VALUES (:L, -1, 1, :D)"),
                QVariantList{aba, agora}, u8("Código")));
            // Each round repeats the same ten products at the same price, which gives the merge by
            // product and price something to do. All the lines together are worth 5 x 10 x 10 x
            // 5.00 = 2,500.00.
            for (int i = 1; i <= FgLinhas; ++i) linhas.linha({pedido, i, 0, 100 + i, 1.0, 5.0, 5.0, 64});
        }
    }
    c.Commit();
    return abas;
}

// What the closing window does once the cashier typed the cash: load, then one transaction.
void fgFechaGrupo()
{
    using namespace fmDSPreVendasFechamento;
    TCarga carga = CarregaLancamentos(FgConexao);
    Currency total;
    // The payment has to cover what was loaded, so its value is summed from the loaded items
    // instead of being a constant.
    for (const TItem &i : carga.Itens) total += i.Total;
    TGravacao g;
    g.Lancamentos = carga.Lancamentos;
    g.Agrupa = true;
    g.Pedidos = carga.Pedidos;
    g.Conexao = FgConexao;
    g.Entrega = TDateTime::now();
    // A reference, so the assignments below land in g. Entry 0 becomes the grouping launch and the
    // loop further down starts at 1 to leave it alone; the list must therefore not be empty.
    FuncoesGrava::TInfoLancamento &grupo = g.Lancamentos[0];
    grupo.Tipo = 16;
    grupo.Status = 8;
    grupo.Unidade = 1;
    grupo.Cliente = QStringLiteral("0");
    grupo.Historico = QStringLiteral("1.01");
    grupo.DataDeEmissao = g.Entrega;
    grupo.ConexaoDaEmissao = FgConexao;
    // One plan entry carries the whole total, which is the single payment row counted in
    // FgLinhasGravadas.
    grupo.Planos[0] = {0, 1, total};
    grupo.RegravarPlanos = true;
    for (int i = 1; i < g.Lancamentos.size(); ++i) {
        // The bits are added to the status, not put in its place: a tab loaded with 64 (0x40) goes
        // on as 0x340, or 832.
        g.Lancamentos[i].Status |= 0x300;
        g.Lancamentos[i].DataDeEmissao = g.Entrega;
        g.Lancamentos[i].ConexaoDaEmissao = FgConexao;
    }
    Grava(g);
}

void BM_FechamentoDeGrupo_CarregaEGrava(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    fgCadastros(banco);
    for (auto _ : state) {
        state.PauseTiming();
        // The returned keys are not needed, since the closing searches by connection. Nothing is
        // deleted between passes, so the tables grow by 500 lines with every iteration.
        fgAbreMesas(banco);
        state.ResumeTiming();
        fgFechaGrupo();
    }
    // One pass counts as 500 items, so the reported rate is in order lines and not in closings.
    state.SetItemsProcessed(state.iterations() * FgMesas * FgRodadas * FgLinhas);
}

void BM_FechamentoDeGrupo_SelectPuro(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    fgCadastros(banco);
    const QList<qint32> abas = fgAbreMesas(banco);
    QStringList codigos;
    // The keys are integers made by the database, so they can be joined straight into the IN list.
    for (qint32 a : abas) codigos << QString::number(a);
    const int linhas = bench::LeituraPura(
        state, banco, QStringLiteral("fechamento_puro"),
        u8("SELECT P.Lançamento, P.Código, R.Item, R.Produto, R.QDE, R.Preço, R.PreçoTotal, R.Status FROM "
           "Pedidos_Produtos R INNER JOIN Pedidos P ON P.Código = R.Pedido WHERE P.Lançamento IN (")
            + codigos.join(u',') + u8(") ORDER BY R.Produto, R.Preço"),
        8);
    // A wrong count would make the comparison meaningless, so anything but 500 lines marks the run
    // as failed.
    if (linhas != FgMesas * FgRodadas * FgLinhas) state.SkipWithError("the bare SELECT missed lines");
}

void BM_FechamentoDeGrupo_InsercaoPura(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    banco.conexao().Execute(u8("CREATE TABLE Rascunho (A INTEGER, B INTEGER, C VARCHAR(20))"));
    {
        // The inner block ends the life of db and q before removeDatabase below; Qt requires that
        // no copy of the connection and no query on it remain by then.
        QSqlDatabase db = banco.Driver(QStringLiteral("fechamento_insercao"));
        db.open();
        QSqlQuery q(db);
        // Prepared once outside the loop, so a pass pays only for binding and executing.
        q.prepare(QStringLiteral("INSERT INTO Rascunho (A, B, C) VALUES (?, ?, ?)"));
        int n = 0;
        for (auto _ : state) {
            db.transaction();
            // 1 + 1 + 5 + 50 = 57 rows in each transaction; n keeps counting across the passes, so
            // column A never repeats.
            for (int i = 0; i < FgLinhasGravadas; ++i) {
                q.addBindValue(++n);
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("FECHAMENTO"));
                q.exec();
            }
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fechamento_insercao"));
}

// Initialising these constants is what registers the benchmarks, before main runs. The explicit
// call allows a slash in the name, which the BENCHMARK macro could not take from a function name.
[[maybe_unused]] const auto *const g_fgCarregaEGrava =
    benchmark::RegisterBenchmark("BM_FechamentoDeGrupo/CarregaEGrava", BM_FechamentoDeGrupo_CarregaEGrava)
        ->Apply(bench::motores);
[[maybe_unused]] const auto *const g_fgSelectPuro =
    benchmark::RegisterBenchmark("BM_FechamentoDeGrupo/SelectPuro", BM_FechamentoDeGrupo_SelectPuro)->Apply(bench::motores);
[[maybe_unused]] const auto *const g_fgInsercaoPura =
    benchmark::RegisterBenchmark("BM_FechamentoDeGrupo/InsercaoPura", BM_FechamentoDeGrupo_InsercaoPura)
        ->Apply(bench::motores);

} // namespace
