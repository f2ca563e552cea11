// Opening the settlement dialog on 500 open receivables: the dialog created, its accounts read
// by its query with today's charges from the server functions, the list and the sums filled,
// shown and closed; beside the bare SELECT of the same 500 rows (the stored columns, no server
// function) through the driver alone. One database per engine, kept for the run.
#include "BenchDatabase.h"
#include "core/db/DataBase.h"
#include "core/values/Utf8.h"
#include "finance/fmDLEdicaoDeContas_BX.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int baixaContas = 500;

struct TBaseDaBaixa {
    std::unique_ptr<bench::Banco> banco;
    QList<qint32> contas;
};

// The accounts of one customer's launch, with fine and interest terms so that the functions
// have something to compute; built once per engine.
TBaseDaBaixa &baseDaBaixa(TProvider motor)
{
    static std::map<int, TBaseDaBaixa> bases;
    TBaseDaBaixa &b = bases[int(motor)];
    if (b.banco) {
        b.banco->Ativa();
        return b;
    }
    b.banco = std::make_unique<bench::Banco>(motor);
    TConnection &c = b.banco->conexao();
    for (const char *sql : {
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES ('101', 'VENDAS', '101', 1, 1)",
             "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (30, 'JOSÉ DA SILVA', 1)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (4, 'BOLETO', 1, 'BOL', 4)",
             "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão, PercentualDeMulta, DiasParaMulta, "
             "PercentualDeJuros, PercentualDeDesconto, DiasParaDesconto) VALUES (500, 1, '101', '30', '2026-01-01 10:00:00', "
             "2, 1, 3, 5, 2)",
         })
        c.Execute(u8(sql));
    c.Execute(u8("BEGIN"));
    for (int i = 0; i < baixaContas; ++i)
        c.Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta) "
                     "VALUES (:C, 500, 1, 4, :V, :X)"),
                  {10001 + i, QVariant::fromValue(TDateTime::fromDate(QDate(2026, 1, 1).addDays(i))), 100 + i});
    c.Execute(u8("COMMIT"));
    for (int i = 0; i < baixaContas; ++i) b.contas << 10001 + i;
    bench::AoTerminar([motor] { bases.erase(int(motor)); });
    return b;
}

void BM_BaixaAbreQuinhentasContas(benchmark::State &state)
{
    TBaseDaBaixa &b = baseDaBaixa(TProvider(state.range(0)));
    int linhas = 0;
    for (auto _ : state) {
        T_fmDLEdicaoDeContas_BX dialogo;
        dialogo.Operacao = 4;
        dialogo.Codigos = b.contas;
        dialogo.show();
        QApplication::processEvents();
        linhas = int(dialogo.Contas().size());
        dialogo.reject();
    }
    if (linhas != baixaContas) state.SkipWithError("contas");
}
BENCHMARK(BM_BaixaAbreQuinhentasContas)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

void BM_BaixaSelectPuro(benchmark::State &state)
{
    TBaseDaBaixa &b = baseDaBaixa(TProvider(state.range(0)));
    const QString sql = u8("SELECT C.Lançamento, C.Código, C.Conexão, C.Natureza, C.Status, H.Descrição, Cl.Nome, Fr.Nome, "
                           "C.FormaDePagamento, C.DataDeVencimento, C.ValorDaConta, C.Acréscimos, C.Descontos, "
                           "C.DataDeRecebimento, C.ConexãoDoRecebimento, C.ContaCorrente, C.SP, C.Parcelas, C.Parcela "
                           "FROM (((Contas C JOIN Lançamentos L ON C.Lançamento = L.Código) JOIN Históricos H ON "
                           "L.Histórico = H.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código) LEFT JOIN Fornecedores "
                           "Fr ON L.Fornecedor = Fr.Código WHERE C.Código BETWEEN 10001 AND 10500 ORDER BY C.Código");
    if (bench::LeituraPura(state, *b.banco, u8("baixa_pura"), sql, 19) != baixaContas) state.SkipWithError("linhas");
}
BENCHMARK(BM_BaixaSelectPuro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

} // namespace
