// Payments of receivables at the till on a database of 300,000 accounts, one customer holding
// 2,000 open ones: the accounts query of the payments dialog beside the bare indexed SELECT of
// the same rows, and the settlement of 20 accounts beside a bare transaction inserting 20 rows.

#include "BenchDatabase.h"
#include "cash/ImpressoraDoCaixa_DLPagamento.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"

#include <QtSql/QSqlQuery>

namespace {

constexpr int Contas = 300000;
constexpr int ContasPorLancamento = 10;
constexpr int Clientes = 150;       // customer 1 holds 2,000 accounts
constexpr int ContasDoCliente = 2000;

using bench::Insercao;

// 30,000 launches of 10 open receivables each; the first 200 launches are customer 1's.
void carteira(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    for (const char *sql : {
             "INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (5, 'CAIXA 1', 'C')",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'Dinheiro', 'DIN', 1)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Pendente) VALUES (6, 'Fiado', 'FIA', 0, 1)",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('1', 'VENDAS', '1', 1)",
         })
        c.Execute(u8(sql));
    c.BeginTransaction();
    {
        Insercao clientes(c, "INSERT INTO Clientes (Código, Nome)", 2);
        for (int k = 1; k <= Clientes; ++k) clientes.linha({k, QStringLiteral("CLIENTE %1").arg(k)});
    }
    const int lancamentos = Contas / ContasPorLancamento;
    const int doCliente = ContasDoCliente / ContasPorLancamento;
    {
        Insercao l(c, "INSERT INTO Lançamentos (Código, Tipo, Unidade, Histórico, Cliente, DataDeEmissão)", 6);
        for (int i = 0; i < lancamentos; ++i)
            l.linha({10000 + i, 16, 1, u"1"_qs, i < doCliente ? 1 : 2 + i % (Clientes - 1),
                     QVariant::fromValue(TDateTime::encode(2026, 1, 1 + i % 28, 12))});
    }
    {
        Insercao contas(c, "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                           "ValorDaConta)",
                        6);
        int conta = 100000;
        for (int i = 0; i < lancamentos; ++i)
            for (int k = 0; k < ContasPorLancamento; ++k)
                contas.linha({++conta, 10000 + i, 1, 6, QVariant::fromValue(TDateTime::encode(2026, 2, 1 + k, 0)), 10.5});
    }
    c.Commit();
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
}

void BM_PagamentoContasDoCliente(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    carteira(banco);
    TQuery q;
    q.SetSQL(ImpressoraDoCaixa_DLPagamento::SQLContas());
    int linhas = 0;
    for (auto _ : state) {
        q.Parameters().ParamByName(QStringLiteral("C")).Value = 1;
        q.Open();
        linhas = q.RecordCount();
        q.Close();
    }
    if (linhas != ContasDoCliente) state.SkipWithError("linhas");
}
BENCHMARK(BM_PagamentoContasDoCliente)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

// The customer's open accounts by the customer's index, every row fetched through the driver.
void BM_PagamentoContasDoClienteSelectPuro(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    carteira(banco);
    const QString sql = u8("SELECT C.Código, C.Lançamento, L.DataDeEmissão, C.DataDeVencimento, C.ValorDaConta "
                           "FROM Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento "
                           "WHERE L.Cliente = 1 AND C.DataDePagamento IS NULL AND C.Natureza = 1 "
                           "ORDER BY C.DataDeVencimento");
    if (bench::LeituraPura(state, banco, u"pagamento"_qs, sql, 1) != ContasDoCliente) state.SkipWithError("linhas");
}
BENCHMARK(BM_PagamentoContasDoClienteSelectPuro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

// Settling 20 of the customer's accounts with one cash line; each iteration pays the next 20.
void BM_PagamentoDe20Contas(benchmark::State &state)
{
    using namespace ImpressoraDoCaixa_DLPagamento;
    bench::Banco banco(TProvider(state.range(0)));
    carteira(banco);
    int proxima = 100001;
    for (auto _ : state) {
        QList<TContaAberta> contas;
        for (int k = 0; k < 20; ++k) {
            TContaAberta c;
            c.Codigo = proxima;
            c.Lancamento = 10000 + (proxima - 100001) / ContasPorLancamento;
            c.Valor = Currency::fromString(u"10.5"_qs);
            contas << c;
            ++proxima;
        }
        TLinhaDePagamento l;
        l.FormaDePagamento = 1;
        l.DataDeVencimento = TDateTime::today();
        l.Valor = Currency::fromUnits(210);
        benchmark::DoNotOptimize(Baixa({l}, contas, {}, 5));
        if (proxima > 100000 + ContasDoCliente - 20) proxima = 100001;   // wraps only on very long runs
    }
}
BENCHMARK(BM_PagamentoDe20Contas)->Apply(bench::motores)->Unit(benchmark::kMillisecond)->Iterations(50);

// One transaction inserting 20 rows, the yardstick of the settlement.
void BM_PagamentoTransacaoPura(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    carteira(banco);
    TConnection &c = banco.conexao();
    int n = 0;
    for (auto _ : state) {
        c.BeginTransaction();
        for (int k = 0; k < 20; ++k)
            c.Execute(u8("INSERT INTO Marcas (Código, Texto) VALUES (:C, :T)"), {++n, QStringLiteral("X")});
        c.Commit();
    }
}
BENCHMARK(BM_PagamentoTransacaoPura)->Apply(bench::motores)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
