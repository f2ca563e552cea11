// A batch of receivables over 2,000 customers with one contract each, for three months: the
// customer query of each month read, 6,000 launches and accounts prepared and written, each pair
// in a transaction of its own; beside the bare customer SELECT of the same rows through the
// driver alone and the bare inserts of the same launches and accounts in one transaction. One
// database per engine, kept for the run.
#include "BenchDatabase.h"
#include "collections/dlGerarContas.h"
#include "core/db/DataBase.h"
#include "core/values/Utf8.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// Customers, with one contract each: over the three months below, a batch must give 2,000 x 3 =
// 6,000 accounts, the count checked after the timed run.
constexpr int loteClientes = 2000;
constexpr int loteMeses = 3;

struct TBaseDoLote {
    std::unique_ptr<bench::Banco> banco;
};

// The first call for an engine creates and fills its database; later calls only activate it again
// and return the same entry, so the benchmarks share its rows and each must leave Contas and
// Lançamentos empty. The reference stays valid while other engines are added, since a std::map
// does not move its elements.
TBaseDoLote &baseDoLote(TProvider motor)
{
    static std::map<int, TBaseDoLote> bases;
    TBaseDoLote &b = bases[int(motor)];
    if (b.banco) {
        b.banco->Ativa();
        return b;
    }
    b.banco = std::make_unique<bench::Banco>(motor);
    TConnection &c = b.banco->conexao();
    for (const char *sql : {
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
             "('170', 'MENSALIDADE', '170', 1, 1, 70, 2147483647)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (4, 'BOLETO', 1, 'BOL', 4)",
             "INSERT INTO TiposDeCliente (Código, Descrição, Status, Desconto, ValorDoDesconto) VALUES (1, 'NORMAL', 0, 0, 0)",
             "INSERT INTO Categorias (Código, Descrição) VALUES (901, 'SERVIÇOS')",
             "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo) VALUES "
             "(9001, 'MENSALIDADE', 'S', 901, 'UN', 'UN', 80, 1)",
         })
        c.Execute(u8(sql));
    c.Execute(u8("BEGIN"));
    {
        // Each inner block destroys its Insercao before the COMMIT, so whatever it does at its end
        // falls inside the transaction. The zero-padded names make name order equal code order: i
        // = 10 gives customer 110, CLIENTE 00010.
        bench::Insercao clientes(c, "INSERT INTO Clientes (Código, Nome, Ativo, Unidade, TipoDeCliente)", 5);
        for (int i = 0; i < loteClientes; ++i)
            clientes.linha({100 + i, QStringLiteral("CLIENTE %1").arg(i, 5, 10, QLatin1Char('0')), 1, 1, 1});
    }
    {
        bench::Insercao contratos(c, "INSERT INTO Contratos (Código, Status, Cliente, Produto, Histórico, Qde, Valor, "
                                     "Início, Ativo, PrimeiraConta, DiaDoVencimento)",
                                  11);
        const QVariant inicio = QVariant::fromValue(TDateTime::encode(2026, 1, 1));
        // Every third contract has a null Valor and the others 50 to 56; the due day stays within
        // 1 to 28, so it exists in every month. For i = 4: contract 5 of customer 104, at 54, due
        // on day 5.
        for (int i = 0; i < loteClientes; ++i)
            contratos.linha({1 + i, 0, 100 + i, 9001, u8("170"), 1, i % 3 == 0 ? QVariant() : QVariant(50 + i % 7), inicio,
                             1, inicio, 1 + i % 28});
    }
    c.Execute(u8("COMMIT"));
    // The lambda reaches bases without a capture because it is static. Erasing the entry destroys
    // the Banco it owns, so no reference returned earlier may be used after that.
    bench::AoTerminar([motor] { bases.erase(int(motor)); });
    return b;
}

GerarContas::TParametros parametrosDoLote()
{
    GerarContas::TParametros p;
    p.Historico = u8("170");
    p.FormaDePagamento = 4;
    p.DataDeEmissao = TDateTime::encode(2026, 2, 1);
    p.DataDeVencimento = TDateTime::encode(2026, 2, 10);
    p.Contas = loteMeses;
    return p;
}

void BM_LoteDeContratosTresMeses(benchmark::State &state)
{
    // Called for its effect alone: Prepara and Grava are handed no connection, so this engine's
    // database has to be the active one before they run.
    baseDoLote(TProvider(state.range(0)));
    TConnection &c = *TConnection::Default();
    int gravadas = 0;
    for (auto _ : state) {
        GerarContas::TLote lote = GerarContas::Prepara(parametrosDoLote());
        gravadas = int(GerarContas::Grava(lote).size());
        // The clean-up is kept out of the measured time. Accounts go before the launches they
        // point to, and no WHERE is needed because baseDoLote puts no rows in either table.
        state.PauseTiming();
        c.Execute(u8("DELETE FROM Contas"));
        c.Execute(u8("DELETE FROM Lançamentos"));
        state.ResumeTiming();
    }
    if (gravadas != loteClientes * loteMeses) state.SkipWithError("contas");
}
BENCHMARK(BM_LoteDeContratosTresMeses)->Apply(bench::motores)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoteSelectPuro(benchmark::State &state)
{
    TBaseDoLote &b = baseDoLote(TProvider(state.range(0)));
    const QString sql = u8("SELECT Cl.Código, Cl.Nome, Cl.Unidade, T.ValorDoDesconto, Cl.TipoDeCliente, Cl.Convênio, "
                           "Cl.PercentualDoConvênio, Cn.Histórico, Cn.Desconto, Cn.DiaDoVencimento, Cn.Valor, Pr.PreçoDeVenda "
                           "FROM Clientes Cl JOIN TiposDeCliente T ON Cl.TipoDeCliente = T.Código JOIN Contratos Cn ON "
                           "Cl.Código = Cn.Cliente JOIN Produtos Pr ON Cn.Produto = Pr.Código WHERE Cn.Ativo = 1 ORDER BY "
                           "Cl.Nome");
    // One contract per customer, inner-joined to a type and a product that both exist, gives one
    // row per customer; any other count is reported as an error.
    if (bench::LeituraPura(state, *b.banco, u8("lote_puro"), sql, 12) != loteClientes) state.SkipWithError("linhas");
}
BENCHMARK(BM_LoteSelectPuro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

// The same launches and accounts written bare: one transaction, batched inserts, then removed.
void BM_LoteInsercoesPuras(benchmark::State &state)
{
    TBaseDoLote &b = baseDoLote(TProvider(state.range(0)));
    TConnection &c = b.banco->conexao();
    const QVariant emissao = QVariant::fromValue(TDateTime::encode(2026, 2, 1));
    const QVariant vencimento = QVariant::fromValue(TDateTime::encode(2026, 2, 10));
    for (auto _ : state) {
        c.Execute(u8("BEGIN"));
        {
            bench::Insercao lancamentos(c, "INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, Cliente, Histórico, "
                                           "DataDeEmissão, ValorDoLançamento)",
                                        8);
            // Codes run from 800000 to 805999 while the customers go round three times: i = 2000
            // is customer 100 again. Each account below takes the code of its launch.
            for (int i = 0; i < loteClientes * loteMeses; ++i)
                lancamentos.linha({800000 + i, 1, 16, 0, 100 + i % loteClientes, u8("170"), emissao, 80});
        }
        {
            bench::Insercao contas(c, "INSERT INTO Contas (Código, Lançamento, Natureza, Status, DataDeVencimento, "
                                      "FormaDePagamento, ValorDaConta)",
                                   7);
            for (int i = 0; i < loteClientes * loteMeses; ++i) contas.linha({800000 + i, 800000 + i, 1, 0, vencimento, 4, 80});
        }
        c.Execute(u8("COMMIT"));
        state.PauseTiming();
        // The next pass writes the same codes again, so these rows must be gone before it starts.
        c.Execute(u8("DELETE FROM Contas WHERE Código >= 800000"));
        c.Execute(u8("DELETE FROM Lançamentos WHERE Código >= 800000"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoteInsercoesPuras)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

} // namespace
