// The sessions list over 10,000 sessions of four registers ("Consultar >>" without filters:
// the statement, every row fetched, the grid refilled), beside the bare SELECT of the same rows.

#include "BenchDatabase.h"
#include "cash/fmDLSessoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <memory>

namespace {

constexpr int Sessoes = 10000;
constexpr int Lote = 250;

void registros(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    // The bare SELECT further down reaches units and accounts by inner joins, so a register
    // without an account would lose its sessions: computer 1 gets account 5 here, and 2 to 4 are
    // created with accounts 6, 5 and 6.
    for (const char *sql : {
             "INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (5, 'CAIXA 1', 'C'), (6, 'CAIXA 2', 'C')",
             "UPDATE Computadores SET ContaCorrente = 5 WHERE Código = 1",
             "INSERT INTO Computadores (Código, Descrição, Computador, Unidade, ContaCorrente) VALUES "
             "(2, 'CAIXA 2', 'CAIXA2', 1, 6), (3, 'CAIXA 3', 'CAIXA3', 1, 5), (4, 'CAIXA 4', 'CAIXA4', 1, 6)",
         })
        c.Execute(u8(sql));
    c.BeginTransaction();
    const TDateTime inicio = TDateTime::encode(2000, 1, 1, 8, 0);
    // Each pass binds 250 rows of four values, 1,000 in one statement, so 40 passes fill the table
    // within one transaction.
    for (int base = 1; base <= Sessoes; base += Lote) {
        QStringList tuplas;
        QVariantList valores;
        for (int s = base; s < base + Lote && s <= Sessoes; ++s) {
            tuplas << u"(:c%1, :m%1, :a%1, :e%1)"_qs.arg(s);
            // Integer division: the opening moves on by one at every fourth session, 0 for
            // sessions 1 to 3, 1 for 4 to 7, up to 2,500 for session 10,000.
            const TDateTime abertura(inicio.value() + s / 4);
            // The values follow the order of the tuple's placeholders. Session 4 goes to computer
            // 1, session 5 to computer 2; sessions 9,997 to 10,000, one per computer, stay open
            // with a null closing.
            valores << s << 1 + s % 4 << QVariant::fromValue(abertura)
                    << (s > Sessoes - 4 ? QVariant() : QVariant::fromValue(TDateTime(abertura.value() + 0.5)));
        }
        c.Execute(u8("INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDoEncerramento) VALUES ")
                      + tuplas.join(u", "_qs),
                  valores);
    }
    c.Commit();
    // A working database has its statistics; a plan made before any would be measured instead.
    c.Execute(u8("ANALYZE"));
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
}

void BM_ListaDeSessoes(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    registros(banco);
    auto janela = std::make_unique<T_fmDLSessoes>();
    janela->show();
    janela->chPendentes->setChecked(false);
    janela->chDataInicial->setChecked(false);
    // setChecked() does not emit clicked(), so the handler is called by hand once both boxes are
    // off.
    janela->chPendentesClick();
    int linhas = 0;
    for (auto _ : state) {
        janela->buConsultarClick();
        linhas = janela->qeSessoes->RecordCount();
        benchmark::DoNotOptimize(linhas);
    }
    janela.reset();
    // The last pass's count: a shorter list would give a time that cannot be compared with the
    // bare SELECT's.
    if (linhas != Sessoes) state.SkipWithError("linhas");
}
BENCHMARK(BM_ListaDeSessoes)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

void BM_ListaDeSessoesSelectPuro(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    registros(banco);
    // Eight columns, the 8 passed to LeituraPura below.
    const QString sql = u8("SELECT S.Código, S.DataDaInclusão, S.Computador, C.Descrição Computador_Nome, U.Nome AS "
                           "Unidade, C.ContaCorrente, Cr.Descrição ContaCorrente_Nome, S.DataDoEncerramento FROM "
                           "((Sessões S INNER JOIN Computadores C ON S.Computador = C.Código) INNER JOIN Unidades U ON "
                           "C.Unidade = U.Código) INNER JOIN ContasCorrentes Cr ON C.ContaCorrente = Cr.Código WHERE "
                           "1 = 1 ORDER BY S.DataDaInclusão, S.Código");
    if (bench::LeituraPura(state, banco, u"sessoes"_qs, sql, 8) != Sessoes) state.SkipWithError("linhas");
}
BENCHMARK(BM_ListaDeSessoesSelectPuro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

} // namespace
