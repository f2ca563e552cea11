// A round of ten lines sent by a waiter, saved on an open tab by the round writer in its one
// transaction (the guarded update that holds the tab, the order and its ten lines, the tab's
// value summed again from every stored line and written), beside the engine's bare one-row
// commit through its own C library on a database of its own: what the waiter waits for against
// the least any write costs. One family, BM_Rodada10/..., so that the ways a round is saved are
// measured beside one yardstick: the round writer alone, and the order entry window's save that
// builds the round from its typed lines and hands it to the writer (its tickets are measured
// with the tickets).
#include "BenchDatabase.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendasProdutos_MS.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGrava.h"

#include <benchmark/benchmark.h>

using namespace FuncoesGrava;

namespace {

// A tab takes this many rounds before it is closed and the table's next one opened: the sum
// of its lines stays that of a busy evening's table instead of growing with the run.
constexpr int RodadasPorMesa = 20;

// An evening's history before the rounds: closed tables' tabs, each with a round of ten lines,
// and the engine's statistics taken, as a working database has them. On an empty table a plan
// kept from the first round reads every stored line of every tab for the sum.
void historicoDeMesas(bench::Banco &banco)
{
    constexpr int fechadas = 1000;
    TConnection &c = banco.conexao();
    c.BeginTransaction();
    {
        const QVariant emissao = QVariant::fromValue(TDateTime::now());
        bench::Insercao lancamentos(c, "INSERT INTO Lançamentos (Código, Tipo, Unidade, Atendimento, Cliente, "
                                       "DataDeEmissão)",
                                    6);
        for (int m = 0; m < fechadas; ++m)
            lancamentos.linha({20000 + m, 17, 1, 1 + m % 300, QStringLiteral("0"), emissao});
    }
    {
        bench::Insercao pedidos(c, "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade)", 4);
        for (int m = 0; m < fechadas; ++m) pedidos.linha({200000 + m, 20000 + m, -1, 1});
    }
    {
        bench::Insercao linhas(c, "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, "
                                  "PreçoTotal, Status)",
                               9);
        for (int m = 0; m < fechadas; ++m)
            for (int i = 1; i <= 10; ++i) linhas.linha({200000 + m, i, 0, 1, 1, 1, 6.5, 6.5, 0});
    }
    c.Commit();
    c.Execute(QStringLiteral("ANALYZE"));
}

void gravaRodadaDe10(TInfoLancamento &comanda)
{
    TInfoPedido pedido;
    pedido.Atendimento = comanda.Atendimento;
    pedido.Natureza = -1;
    pedido.Unidade = comanda.Unidade;
    TAInfoPedido_Produto linhas(10);
    for (int i = 0; i < linhas.size(); ++i) {
        linhas[i].Item = qint16(i + 1);
        linhas[i].Produto = 1;
        linhas[i].Qde = 1;
        linhas[i].Fator = 1;
        linhas[i].Preco = linhas[i].PrecoTotal = Currency::fromRaw(65000 + 100 * i);
    }
    GravaRodada(comanda, pedido, linhas);
}

void BM_Rodada10_GravaRodada(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    historicoDeMesas(banco);
    TInfoLancamento comanda = banco.NovaComanda(10);
    // The first round also asks once what the tables number themselves: not timed.
    gravaRodadaDe10(comanda);
    int rodadas = 1;
    for (auto _ : state) {
        if (rodadas++ % RodadasPorMesa == 0) {
            state.PauseTiming();
            banco.conexao().Execute(QStringLiteral("UPDATE Lançamentos SET DataDeEmissão = ") + DataBase::SrvNow()
                                        + QStringLiteral(" WHERE Código = :C"),
                                    {comanda.Codigo});
            comanda = banco.NovaComanda(10);
            state.ResumeTiming();
        }
        gravaRodadaDe10(comanda);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}

// The in-house order window of a table with ten lines typed: its save, timed alone.
class PedidoDaBancada : public T_fmDSPreVendasProdutos_MS {
public:
    void Digita(const TInfoLancamento &Comanda)
    {
        InfoLancamento = Comanda;
        InfoPedido = {};
        const bool carregando = std::exchange(Carregando, true);
        tbPedidos->FieldByName(QStringLiteral("Atendimento"))->SetAsInteger(Comanda.Atendimento);
        tbProdutos->EmptyTable();
        for (int i = 1; i <= 10; ++i) {
            tbProdutos->Append();
            const Currency preco = Currency::fromRaw(65000 + 100 * i);
            for (const auto &[campo, valor] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"Seqüencial", i}, {"Produto", 1}, {"Tipo", QStringLiteral("P")}, {"QDE", 1.0},
                     {"UNFator", 1.0}, {"Preço", preco.toDouble()}, {"Total", preco.toDouble()}})
                tbProdutos->FieldByName(u8(campo))->SetValue(valor);
            tbProdutos->Post();
        }
        Carregando = carregando;
    }
    // What the confirmation gives a new order before the save.
    void Grava()
    {
        InfoPedido = {};
        InfoPedido.Unidade = 1;
        InfoPedido.Natureza = -1;
        InfoPedido.DataDaRequisicao = InfoPedido.DataDaEntrega = TDateTime::now();
        // The confirmation saves with the lines' controls still, as here.
        tbProdutos->DisableControls();
        Gravar();
        tbProdutos->EnableControls();
    }
};

void BM_Rodada10_Gravar(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    historicoDeMesas(banco);
    TConnection &c = banco.conexao();
    c.Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)"));
    // The local branch, where the new database has none of its own.
    c.Execute(u8("INSERT INTO Unidades (Código, Nome) SELECT 1, 'MATRIZ' WHERE NOT EXISTS (SELECT 1 FROM Unidades "
                 "WHERE Código = 1)"));
    c.Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo) VALUES (1, 10, 1)"));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u8("1"), u8("PREÇO=0"));
    Funcoes::ResetConfig();
    FuncoesInfo::TInfoTipoAtendimento tipo;
    FuncoesInfo::GetInfoTipoAtendimento(-1, tipo);
    // The tickets go to the printers in their own measure.
    DialogosDoAtendimento::ImprimaPedido2 = [](quint8, qint32, quint8, qint32, qint32, qint32, qint32) {};
    TInfoLancamento comanda = banco.NovaComanda(10);
    {
        PedidoDaBancada pedido;
        pedido.Modo = 1;
        pedido.FormaDeAtendimento = 2;
        pedido.show();
        pedido.Digita(comanda);
        pedido.Grava();
        int rodadas = 1;
        for (auto _ : state) {
            if (rodadas++ % RodadasPorMesa == 0) {
                state.PauseTiming();
                c.Execute(QStringLiteral("UPDATE Lançamentos SET DataDeEmissão = ") + DataBase::SrvNow()
                              + QStringLiteral(" WHERE Código = :C"),
                          {pedido.InfoLancamento.Codigo});
                comanda = banco.NovaComanda(10);
                pedido.Digita(comanda);
                state.ResumeTiming();
            }
            pedido.Grava();
        }
        pedido.hide();
    }
    DialogosDoAtendimento::Restaura();
    FuncoesInfo::GetInfoTipoAtendimento(-1, tipo);
    Funcoes::ResetConfig();
    state.SetItemsProcessed(state.iterations() * 10);
}

void BM_Rodada10_BareCommit(benchmark::State &state) { bench::CommitPuro(state, TProvider(state.range(0))); }

[[maybe_unused]] const auto *const g_rodada10GravaRodada =
    benchmark::RegisterBenchmark("BM_Rodada10/GravaRodada", BM_Rodada10_GravaRodada)->Apply(bench::motores);
[[maybe_unused]] const auto *const g_rodada10Gravar =
    benchmark::RegisterBenchmark("BM_Rodada10/Gravar", BM_Rodada10_Gravar)->Apply(bench::motores);
[[maybe_unused]] const auto *const g_rodada10BareCommit =
    benchmark::RegisterBenchmark("BM_Rodada10/BareCommit", BM_Rodada10_BareCommit)->Apply(bench::motores);

} // namespace
