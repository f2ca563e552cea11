// The import of the rooms of the old setting on a large installation (5,000 products in 8
// stocks, 5 branches, 4 rooms with two stocks each), on both engines: the whole import in its
// transaction, beside the bare INSERT ... SELECT of the product rooms that is its heaviest
// statement, run through the driver alone.
#include "BenchDatabase.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataSet.h"
#include "security/dlAtivarAmbientes.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

namespace {

constexpr int Produtos = 5000, Unidades = 5;

void Prepara(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    c.BeginTransaction();
    for (int u = 2; u <= Unidades; ++u)
        c.Execute(QStringLiteral("INSERT INTO Unidades (Código, Nome) VALUES (:C, :N)"), {u, QStringLiteral("FILIAL %1").arg(u)});
    for (int s = 1; s <= 4; ++s)
        c.Execute(QStringLiteral("INSERT INTO Setores (Código, Descrição) VALUES (:C, :D)"), {s, QStringLiteral("SETOR %1").arg(s)});
    for (int p = 2; p <= Produtos; ++p)
        c.Execute(QStringLiteral("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Estoque) "
                                 "VALUES (:C, :D, 'P', 1, 'UN', 'UN', :E)"),
                  {p, QStringLiteral("PRODUTO %1").arg(p), 1 + p % 8});
    c.Commit();
    Funcoes::WriteSystemConfig(0, QStringLiteral("AMBIENTES"), QString::fromUtf8("Descrições"),
                               QStringLiteral("1:A;2:B;3:C;4:D;5:E;6:F;7:G;8:H"));
    for (int a = 1; a <= 4; ++a)
        Funcoes::WriteSystemConfig(
            0, QStringLiteral("AMBIENTES"), QString::number(a),
            QStringLiteral("SALA %1|ESTOQUE=%2;SETOR=%3;IMPRESSORA=\"LPT%3\"|ESTOQUE=%4;SETOR=%3;IMPRESSORA=\"LPT%3\"")
                .arg(a)
                .arg(2 * a - 1)
                .arg(a)
                .arg(2 * a));
    Funcoes::ResetConfig();
}

void BM_AmbientesImporta(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    TMemTable tabela;
    const dlAtivarAmbientes::TConfiguracao configuracao = dlAtivarAmbientes::Carrega(&tabela);
    for (auto _ : state) dlAtivarAmbientes::Importa(configuracao, &tabela);
    state.counters["linhas"] = double(Produtos) * Unidades * 4;
}

// The yardstick: the product rooms of every branch written by one bare statement, after the
// rooms are in place, in a transaction of the driver alone.
void BM_AmbientesInsertSelectSimples(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    Prepara(banco);
    for (int u = 1; u <= Unidades; ++u)
        for (int a = 1; a <= 4; ++a)
            banco.conexao().Execute(QString::fromUtf8("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Status, Descrição) "
                                                      "VALUES (:U, :A, 0, 'SALA')"),
                                    {u, a});
    {
        QSqlDatabase db = banco.Driver(QStringLiteral("bench_ambientes"));
        if (!db.open()) state.SkipWithError(qPrintable(db.lastError().text()));
        for (auto _ : state) {
            db.transaction();
            QSqlQuery q(db);
            q.exec(QString::fromUtf8("DELETE FROM Produtos_Ambientes"));
            if (!q.exec(QString::fromUtf8("INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, DataDeEdição, Status) "
                                          "SELECT P.Código, A.Unidade, A.Ambiente, CURRENT_TIMESTAMP, 0 "
                                          "FROM Produtos P CROSS JOIN Unidades_Ambientes A")))
                state.SkipWithError(qPrintable(q.lastError().text()));
            db.commit();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_ambientes"));
    state.counters["linhas"] = double(Produtos) * Unidades * 4;
}

} // namespace

BENCHMARK(BM_AmbientesImporta)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbientesInsertSelectSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
