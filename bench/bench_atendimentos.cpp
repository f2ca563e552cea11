// The open-tabs screen's refresh with 1,000 open tabs (tables, each with two orders) among
// 200,000 closed launches with an order each: the statement, every row read, the tree updated
// in place; beside the bare SELECT of the same rows fetched whole.

#include "BenchDatabase.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "shell/dmVendas.h"
#include "tabs/fmDSPreVendas.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QTreeWidget>
#include <memory>

namespace {

// Both benchmarks build their own database with registros and then time one thing: the first the
// refresh of a form already shown, the second the bare statement run through LeituraPura.
// registros needs the Banco made first, because the settings it writes go through the default
// connection. Each benchmark compares its last count with Abertos, so a load or filter that lost
// tabs ends in an error instead of a plausible time.
constexpr int Abertos = 1000;
constexpr int Fechados = 200000;
constexpr int Lote = 500;

void registros(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    c.Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)"));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u8("1"), u8("PREÇO=0"));
    // One transaction holds 806 batched statements (2 + 400 launches, 4 + 400 orders); left to
    // commit singly, each would wait for the disk.
    c.BeginTransaction();
    const TDateTime inicio = TDateTime::encode(2020, 1, 1, 8, 0);
    const TDateTime hoje = TDateTime::now();
    for (int base = 1; base <= Abertos; base += Lote) {
        QStringList tuplas;
        QVariantList valores;
        for (int a = base; a < base + Lote && a <= Abertos; ++a) {
            // arg replaces both %1 marks, so the code also makes the parameter name unique within
            // the statement: a = 1 gives code 10001 and :d10001.
            tuplas << u"(%1, 17, 1, %2, 0, '0', '1.01', :d%1)"_qs.arg(10000 + a).arg(a);
            valores << QVariant::fromValue(TDateTime(hoje.value() - 0.05));
        }
        // DataDeEmissão is left out and stays null, which is how the bare SELECT tells an open tab
        // from a closed launch.
        c.Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, Atendimento, Status, Cliente, Histórico, "
                     "DataDaInclusão) VALUES ")
                      + tuplas.join(u", "_qs),
                  valores);
    }
    for (int base = 1; base <= Fechados; base += Lote) {
        QStringList tuplas;
        QVariantList valores;
        for (int f = base; f < base + Lote && f <= Fechados; ++f) {
            // The date value counts days, so 200 launches fall on each day and the last one 1,000
            // days after the first date. The divisor must stay a double, or the times of day would
            // be lost.
            const TDateTime quando(inicio.value() + f / 200.0);
            tuplas << u"(%1, 17, 1, %2, 0, '0', '1.01', :i%1, :e%1)"_qs.arg(20000 + f).arg(1 + f % 300);
            valores << QVariant::fromValue(quando) << QVariant::fromValue(TDateTime(quando.value() + 0.04));
        }
        c.Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, Atendimento, Status, Cliente, Histórico, "
                     "DataDaInclusão, DataDeEmissão) VALUES ")
                      + tuplas.join(u", "_qs),
                  valores);
    }
    // Orders: two per open tab, one per closed launch.
    auto pedidos = [&](int primeiro, int quantos, int porLancamento, int codigoBase) {
        // Integer division shares the orders out: with two per launch, i = 0 and 1 go to launch
        // primeiro, 2 and 3 to the next.
        for (int base = 0; base < quantos * porLancamento; base += Lote) {
            QStringList tuplas;
            for (int i = base; i < base + Lote && i < quantos * porLancamento; ++i)
                tuplas << u"(%1, %2, -1, 1)"_qs.arg(codigoBase + i).arg(primeiro + i / porLancamento);
            c.Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES ") + tuplas.join(u", "_qs));
        }
    };
    // The code ranges must not meet: open tabs take orders 100000 to 101999, closed launches
    // 200000 to 399999.
    pedidos(10001, Abertos, 2, 100000);
    pedidos(20001, Fechados, 1, 200000);
    c.Commit();
    // A working database has its statistics; a plan made before any would be measured instead.
    c.Execute(u8("ANALYZE"));
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
    Funcoes::ResetConfig();
}

void BM_TelaDeAtendimentosAtualiza(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    registros(banco);
    // The hook is global, so it is emptied after the form is destroyed; otherwise later benchmarks
    // would inherit it.
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    auto tela = std::make_unique<T_fmDSPreVendas>();
    tela->show();
    int nos = 0;
    for (auto _ : state) {
        tela->SubRefreshAtendimentos(-1);
        // A missing node counts as zero children, which the check after the loop turns into an
        // error.
        nos = tela->NoDaForma(2) ? tela->NoDaForma(2)->childCount() : 0;
        benchmark::DoNotOptimize(nos);
    }
    tela.reset();
    TDireitos::UserAccessHook = {};
    if (nos != Abertos) state.SkipWithError("nós");
}
BENCHMARK(BM_TelaDeAtendimentosAtualiza)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

void BM_TelaDeAtendimentosSelectPuro(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    registros(banco);
    // The join gives two rows per open tab, one for each order; the GROUP BY folds those 2,000
    // back into 1,000.
    const QString sql =
        u8("SELECT L.Código AS Lançamento, L.DataDaInclusão, L.DataDeEdição, L.Status, L.Tipo, L.Atendimento, "
           "L.CheckIn, L.ConexãoDaEmissão, L.Cliente, L.DataDeRequisição, L.Memorando, L.Frete, L.ValorDoFrete, "
           "L.DataDeEnvio, L.Transportador, L.Vendedor, L.Homens, L.Mulheres, L.Crianças, "
           "MAX(P.DataDeEdição) AS ÚltimoPedido, ")
        + DataBase::SrvNow()
        + u8(" AS DataServidor FROM Lançamentos L LEFT JOIN Pedidos P ON L.Código = P.Lançamento "
             "WHERE (L.DataDeEmissão IS NULL) AND (L.Tipo BETWEEN 1 AND 64) AND (L.Unidade = 1) "
             "GROUP BY L.Código, L.DataDaInclusão, L.DataDeEdição, L.Status, L.Tipo, L.Atendimento, L.CheckIn, "
             "L.ConexãoDaEmissão, L.Cliente, L.DataDeRequisição, L.Memorando, L.Frete, L.ValorDoFrete, L.DataDeEnvio, "
             "L.Transportador, L.Vendedor, L.Homens, L.Mulheres, L.Crianças");
    // 21 is the number of selected columns; change it with the list, or some values go unfetched.
    if (bench::LeituraPura(state, banco, u"atendimentos"_qs, sql, 21) != Abertos) state.SkipWithError("linhas");
}
BENCHMARK(BM_TelaDeAtendimentosSelectPuro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

} // namespace
