// A slip run over 2,000 open receivables of one customer, each due on a day of its own: the
// accounts selected, grouped into 2,000 slips, each numbered and recorded in its own nested
// transaction, checked back and laid out two a page into a PDF; beside the bare SELECT of the
// same rows through the driver alone and the bare inserts of the same slip rows (Cobranças,
// Contas_CB and Contas_BL in one transaction). One database per engine, kept for the run.
#include "BenchDatabase.h"
#include "collections/UNCobranca.h"
#include "collections/UNCobranca_MG.h"
#include "core/db/DataBase.h"
#include "core/values/Utf8.h"

#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// An even number, since the PDF check expects exactly half as many pages as slips.
constexpr int cobrancaContas = 2000;

struct TBaseDaCobranca {
    std::unique_ptr<bench::Banco> banco;
};

// Returns the engine's database, creating and filling it on the first call only. The reference
// stays valid when another engine is added, because std::map does not move its elements.
TBaseDaCobranca &baseDaCobranca(TProvider motor)
{
    static std::map<int, TBaseDaCobranca> bases;
    TBaseDaCobranca &b = bases[int(motor)];
    if (b.banco) {
        // Another engine's database may have been in use since; the PDF benchmark works through
        // TConnection::Default(), so this one has to be made current again.
        b.banco->Ativa();
        return b;
    }
    b.banco = std::make_unique<bench::Banco>(motor);
    TConnection &c = b.banco->conexao();
    // Rows come before those that refer to them: the bank before its collecting agent, the agent
    // before customer 30, and the history and customer before entry 500, to which all the accounts
    // belong.
    for (const char *sql : {
             "INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO DO BRASIL')",
             "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Banco, Agência, Conta, "
             "CódigoDoCedente, Carteira, PNB) VALUES (1, 'BB', 1, 3, 1, 1234, 567890, 1234567, 18, '99')",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES ('101', 'VENDAS', '101', 1, 1)",
             "INSERT INTO Clientes (Código, Nome, Ativo, AgenteCobrador, Endereço, Número, Cidade, UF, CEP) VALUES "
             "(30, 'JOSÉ DA SILVA', 1, 1, 'RUA A', 10, 'RECIFE', 'PE', '50000100')",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (4, 'BOLETO', 1, 'BOL', 4)",
             "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão, PercentualDeMulta, DiasParaMulta, "
             "PercentualDeJuros) VALUES (500, 1, '101', 30, '2026-01-01 10:00:00', 2, 1, 3)",
         })
        c.Execute(u8(sql));
    c.Execute(u8("BEGIN"));
    {
        // The inner block destroys the batch before COMMIT, so whatever its destructor still has
        // to write belongs to the transaction.
        bench::Insercao contas(c, "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                                  "ValorDaConta)",
                               6);
        // Account i has code 10001 + i, value 100 + i and falls due i days after 1 January 2026.
        // The last, i = 1999, is account 12000, worth 2099 and due on 23 June 2031.
        for (int i = 0; i < cobrancaContas; ++i)
            contas.linha({10001 + i, 500, 1, 4, QVariant::fromValue(TDateTime::fromDate(QDate(2026, 1, 1).addDays(i))),
                          100 + i});
    }
    c.Execute(u8("COMMIT"));
    // Erasing the map entry destroys the database through its unique_ptr; the engine is captured
    // by value because the callback outlives this call.
    bench::AoTerminar([motor] { bases.erase(int(motor)); });
    return b;
}

void BM_CobrancaDuasMilContasEmPdf(benchmark::State &state)
{
    baseDaCobranca(TProvider(state.range(0)));
    QTemporaryDir pasta;
    UNCobranca::Saidas() = {};
    UNCobranca_MG::Instala();
    int boletos = 0;
    int paginas = 0;
    const auto mostra = UNCobranca_MG::Mostra;
    // Stands in for the report's display hook: it sends the report at once and notes its page
    // count. It captures locals by reference, so the former hook must be back in place before this
    // function returns.
    UNCobranca_MG::Mostra = [&](T_UNCobranca_MG &l) {
        l.Envia();
        paginas = l.qrRelatorio->PageCount();
    };
    TConnection &c = *TConnection::Default();
    for (auto _ : state) {
        UNCobranca::TParametrosDeEnvio o;
        o.AgenteCobrador = 1;
        o.Formulario = 2;
        o.Destino = u8("PDF=") + pasta.filePath(QStringLiteral("boletos.pdf"));
        boletos = int(UNCobranca::EnvieCobranca({}, 1, o).size());
        // Each run issues the slips anew.
        state.PauseTiming();
        // The rows linking accounts to slips go before the slips themselves, and the accounts
        // return to status 0 for the next run. This also leaves the shared database as the other
        // benchmarks expect it.
        for (const char *sql : {"DELETE FROM Contas_BL", "DELETE FROM Contas_CB", "DELETE FROM Cobranças",
                                "UPDATE Contas SET Status = 0"})
            c.Execute(u8(sql));
        state.ResumeTiming();
    }
    UNCobranca_MG::Mostra = mostra;
    UNCobranca::Saidas() = {};
    // The figures are those of the last run: 2,000 slips on 1,000 pages.
    if (boletos != cobrancaContas || paginas != cobrancaContas / 2) state.SkipWithError("boletos");
}
BENCHMARK(BM_CobrancaDuasMilContasEmPdf)->Apply(bench::motores)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CobrancaSelectPuro(benchmark::State &state)
{
    TBaseDaCobranca &b = baseDaCobranca(TProvider(state.range(0)));
    // The filter matches every seeded account: none has a payment date, and all have Natureza 1
    // and FormaDePagamento 4.
    const QString sql = u8("SELECT C.Código, C.Lançamento, C.Status, L.PercentualDeMulta, L.DiasParaMulta, "
                           "L.PercentualDeJuros, C.DataDeVencimento, C.ValorDaConta, L.DataDeEmissão, L.Histórico, "
                           "C.Descontos, L.Cliente, Cl.Nome, Cl.Endereço, Cl.CEP "
                           "FROM (Contas C JOIN Lançamentos L ON C.Lançamento = L.Código) LEFT JOIN Clientes Cl ON "
                           "L.Cliente = Cl.Código WHERE (C.DataDePagamento IS NULL) AND (C.Natureza = 1) AND "
                           "(C.FormaDePagamento = 4)");
    // The timed loop is left to LeituraPura, which receives the state; 15 is the number of columns
    // in the SELECT, and the two must change together.
    if (bench::LeituraPura(state, *b.banco, u8("cobranca_pura"), sql, 15) != cobrancaContas) state.SkipWithError("linhas");
}
BENCHMARK(BM_CobrancaSelectPuro)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

// The same slip rows written bare: one transaction, batched inserts, then removed (untimed).
void BM_CobrancaInsercoesPuras(benchmark::State &state)
{
    TBaseDaCobranca &b = baseDaCobranca(TProvider(state.range(0)));
    TConnection &c = b.banco->conexao();
    for (auto _ : state) {
        c.Execute(u8("BEGIN"));
        {
            // Slips take codes 900000 to 901999, a range the clean-up relies on to find them. The
            // 9 matches the columns listed, as do the 3 and the 4 of the next batches.
            bench::Insercao cobrancas(c, "INSERT INTO Cobranças (Código, Status, Tipo, Banco, Agência, Conta, Cedente, "
                                         "Carteira, CódigoDeBaixa)",
                                      9);
            for (int i = 0; i < cobrancaContas; ++i)
                cobrancas.linha({900000 + i, 0, 7, 1, 1234, 567890, 1234567, 18, qint64(99000000000LL + i)});
        }
        {
            bench::Insercao cb(c, "INSERT INTO Contas_CB (Conta, Cobrança, Status)", 3);
            // Pairs account 10001 + i with slip 900000 + i, so the slips have to be written first.
            for (int i = 0; i < cobrancaContas; ++i) cb.linha({10001 + i, 900000 + i, 0});
        }
        {
            bench::Insercao bl(c, "INSERT INTO Contas_BL (Conta, CódigoDeBaixa, Status, UsadoParaBaixa)", 4);
            for (int i = 0; i < cobrancaContas; ++i) bl.linha({10001 + i, qint64(7099000000000LL + i), 0, 0});
        }
        c.Execute(u8("COMMIT"));
        state.PauseTiming();
        // The next pass inserts the same keys again, so these rows must go. The bounds are the
        // first values used above, and the slips are removed last, after the rows of Contas_CB
        // that name them.
        c.Execute(u8("DELETE FROM Contas_BL WHERE CódigoDeBaixa >= 7099000000000"));
        c.Execute(u8("DELETE FROM Contas_CB WHERE Cobrança >= 900000"));
        c.Execute(u8("DELETE FROM Cobranças WHERE Código >= 900000"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CobrancaInsercoesPuras)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

} // namespace
