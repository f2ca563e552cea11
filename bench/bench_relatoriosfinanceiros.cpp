// The finance reports over their heaviest usual periods: the entries report over a month of
// sales (3,000 launches with a round of three items, an account and a payment plan each, read
// through the pooled per-launch statements) and the current account statement over a year of
// movements (36,500 accounts settled through one cash account), each laid out whole, beside
// the bare SELECTs of the same rows fetched whole.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "finance/RelatoriosFinanceiros.h"
#include "finance/fmDIContaCorrente.h"
#include "finance/fmDILancamentos.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

namespace {

constexpr int kLancamentos = 3000;
// Keep this a multiple of 10: insereMovimentos makes kMovimentos / 10 launches and gives ten
// accounts to each. With 36505 there would still be 3650 launches, yet the last account would
// point to launch 36504 / 10 + 1 = 3651.
constexpr int kMovimentos = 36500;
// insereVendas spreads the sales over n % 31 days from here, which fits a 31-day month. A shorter
// month would push some of them past the end that umMes works out.
const TDateTime kInicioDoMes = TDateTime::encode(2026, 3, 1);
const TDateTime kInicioDoAno = TDateTime::encode(2025, 1, 1);

// Gives a complete SELECT of colunas for n from 1 to :N, so it can follow an INSERT's column list;
// the caller binds :N. The two forms differ at zero: generate_series(1, 0) gives no row, while the
// recursive one still gives n = 1, because its first row is made before the limit is tested.
QString serie(bool pg, const QString &colunas)
{
    return pg ? QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM generate_series(1, :N) AS s(n)")
              : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") +
                    colunas + QStringLiteral(" FROM s");
}

// n days (and a fraction) after Inicio, as the engine writes it.
QString diaMais(bool pg, TDateTime Inicio, const QString &dias)
{
    const QString inicio = DataBase::SrvFDateTime(Inicio);
    // The brackets around %2 hold a sum together. Without them PostgreSQL would multiply just the
    // last term by the interval, and SQLite would join text before adding, since || binds tighter
    // than +.
    return pg ? QStringLiteral("%1::timestamp + (%2) * INTERVAL '1 day'").arg(inicio, dias)
              : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', %1, '+' || (%2) || ' days')").arg(inicio, dias);
}

// Runs inside the caller's transaction, ahead of the rows that use these codes. History 1.01,
// payment form 1, plan 1, cash account 1 and customer 7 are repeated as literals in the inserts of
// insereVendas and insereMovimentos, so a code changed here must change there too.
void insereCadastros(TConnection &c)
{
    for (const char *sql : {
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
             "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (1, 'DINHEIRO', 1, 'DIN', 1)",
             "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'A VISTA')",
             "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA', 1, 'C')",
             "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (7, 'ANA', 1)",
             "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (2, 'AGUA', 'P', 1, 'UN', 'UN'), "
             "(3, 'PASTEL', 'P', 1, 'UN', 'UN')",
         })
        c.Execute(QString::fromUtf8(sql));
}

// A month of table sales: a round of three items, an account and a payment plan each.
void insereVendas(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    c.BeginTransaction();
    insereCadastros(c);
    // n % 31 picks the day and n % 600 the time, in thousandths of a day, so no sale is later than
    // 0.599 of a day, about 14:22. Sale 700 falls 18.1 days after the start: 19 March at 02:24.
    const QString dia = diaMais(pg, kInicioDoMes, QStringLiteral("(n % 31) + (n % 600) / 1000.0"));
    // The amounts agree across the tables: three items at 10 make 30, charges of 3 make 33, and
    // the account and the payment plan below carry the same 33.
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Tipo, Atendimento, Status, "
                                "DataDeEmissão, ValorDoLançamento, Encargos, ValorTotal) ") +
                  serie(pg, QStringLiteral("n, 1, '1.01', 7, 17, n % 50 + 1, 64, %1, 30, 3, 33").arg(dia)),
              {kLancamentos});
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) ") + serie(pg, QStringLiteral("n, n, -1, 1")),
              {kLancamentos});
    // The one argument fills both places of %1, the item number and the product code, so item 2
    // sells product 2.
    for (int item = 1; item <= 3; ++item)
        c.Execute(QString::fromUtf8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, "
                                    "Fator, Status) ") +
                      serie(pg, QStringLiteral("n, %1, 0, %1, 1, 10, 10, 1, 64").arg(item)),
                  {kLancamentos});
    c.Execute(QString::fromUtf8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                                "ValorDaConta, ValorPago, DataDePagamento, ContaCorrente) ") +
                  serie(pg, QStringLiteral("n, n, 1, 1, %1, 33, 33, %1, 1").arg(dia)),
              {kLancamentos});
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) ") +
                  serie(pg, QStringLiteral("n, 1, 1, 33")),
              {kLancamentos});
    c.Commit();
    // Comes after the load so that the planner has statistics of the filled tables before anything
    // is timed.
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// A year of movements through the cash account: a hundred a day, one in three a payment.
void insereMovimentos(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    c.BeginTransaction();
    insereCadastros(c);
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) ") +
                  serie(pg, QStringLiteral("n, 1, '1.01', 7, %1").arg(DataBase::SrvFDateTime(kInicioDoAno))),
              {kMovimentos / 10});
    // n / 100 is a whole-number division on both engines and gives the day; n % 100 adds
    // hundredths of a day, 14.4 minutes each. Movement 250 falls 2.5 days after the start, at noon
    // on 3 January.
    const QString dia = diaMais(pg, kInicioDoAno, QStringLiteral("(n / 100) + (n % 100) / 100.0"));
    // Accounts 1 to 10 go to launch 1, account 11 to launch 2. The amounts stay positive, from 10
    // to 99; a payment is told apart by Natureza -1.
    c.Execute(QString::fromUtf8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                                "ValorDaConta, ValorPago, DataDePagamento, ContaCorrente) ") +
                  serie(pg, QStringLiteral("n, (n - 1) / 10 + 1, CASE WHEN n % 3 = 0 THEN -1 ELSE 1 END, 1, %1, 10 + n % 90, "
                                           "10 + n % 90, %1, 1")
                                .arg(dia)),
              {kMovimentos});
    c.Commit();
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

// Built before the timed loop, so loading the data is not measured. state.range(0) chooses the
// engine and dados fills the database; the codes it inserts are fixed, so it must run once per
// database.
struct Ambiente {
    Ambiente(benchmark::State &state, void (*dados)(TConnection &)) : banco(TProvider(state.range(0))) { dados(banco.conexao()); }
    // Members are destroyed after this body has run, so both modules are finalised while banco
    // still exists.
    ~Ambiente()
    {
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
        FuncoesInfo::FinalizaFuncoesInfo();
    }
    bench::Banco banco;
};

// The report and its bare SELECT both take their period from here, which keeps them on the same
// launches. Ate reaches the end of the last day because the sales of 31 March run into the
// afternoon.
fmDILancamentos::TParametros umMes()
{
    fmDILancamentos::TParametros p;
    p.Competencia = 3;
    p.De = kInicioDoMes;
    p.Ate = Funcoes::EndOfDay(true, Funcoes::EndOfMonth(kInicioDoMes));
    return p;
}

void BM_RelatorioDeLancamentosDeUmMes(benchmark::State &state)
{
    Ambiente ambiente(state, insereVendas);
    const auto c = fmDILancamentos::Condicoes(umMes());
    int paginas = 0;
    // Each pass makes a new report, so its construction and destruction are timed along with the
    // query and the layout. The page count is copied out before r goes out of scope, and the
    // counter shows the last pass.
    for (auto _ : state) {
        T_fmDILancamentos_RL r;
        r.qeRelatorio->SetSQL(fmDILancamentos::Sql(c));
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, c.Valores);
        r.qrlbDescricao->Caption = QStringLiteral("Emissão");
        r.Prepare();
        paginas = r.qrRelatorio->PageCount();
    }
    state.counters["paginas"] = paginas;
}

// The same launches, their items and their accounts, each read once by a bare SELECT.
void BM_RelatorioDeLancamentosDeUmMesSimples(benchmark::State &state)
{
    Ambiente ambiente(state, insereVendas);
    const QString periodo = QStringLiteral("L.DataDeEmissão BETWEEN %1 AND %2")
                                .arg(DataBase::SrvFDateTime(umMes().De), DataBase::SrvFDateTime(umMes().Ate));
    // The halves of a UNION ALL need the same number of columns, so each pads with NULL what the
    // other reads: eight columns and two NULLs for items, three columns, five NULLs and two more
    // columns for accounts. A column added to one half needs its partner in the other, and the
    // count of 10 passed below follows.
    const QString sql = QString::fromUtf8(
                            "SELECT L.Código, L.DataDeEmissão, L.ValorTotal, R.Item, R.Produto, D.Descrição, R.QDE, "
                            "R.PreçoTotal, NULL, NULL FROM ((Lançamentos L INNER JOIN Pedidos P ON P.Lançamento = L.Código) "
                            "INNER JOIN Pedidos_Produtos R ON R.Pedido = P.Código) INNER JOIN Produtos D ON D.Código = "
                            "R.Produto WHERE ") +
                        periodo +
                        QString::fromUtf8(" UNION ALL SELECT L.Código, L.DataDeEmissão, L.ValorTotal, NULL, NULL, NULL, NULL, "
                                          "NULL, C.Código, C.ValorPago FROM Lançamentos L INNER JOIN Contas C ON "
                                          "C.Lançamento = L.Código WHERE ") +
                        periodo;
    state.counters["linhas"] = bench::LeituraPura(state, ambiente.banco, QStringLiteral("lancamentos"), sql, 10);
}

// Fim is written out rather than derived from kInicioDoAno, so moving the year means changing
// both. Account 1 is the one insereMovimentos settles its movements through.
fmDIContaCorrente::TParametros umAno()
{
    fmDIContaCorrente::TParametros p;
    p.ContaCorrente = 1;
    p.Inicio = kInicioDoAno;
    p.Fim = Funcoes::EndOfDay(true, TDateTime::encode(2025, 12, 31));
    return p;
}

void BM_ExtratoDeContaCorrenteDeUmAno(benchmark::State &state)
{
    Ambiente ambiente(state, insereMovimentos);
    const fmDIContaCorrente::TParametros p = umAno();
    int paginas = 0;
    for (auto _ : state) {
        T_fmDIContaCorrente_RL r;
        r.qeRelatorio->SetSQL(fmDIContaCorrente::Sql(p));
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, fmDIContaCorrente::Valores(p));
        r.Inicio = p.Inicio;
        r.qrlbDescricao->Caption = QStringLiteral("Pagamento");
        // Switched off before Prepare, so the layout and the page count are taken without this
        // band.
        r.qrbnSumario->Enabled = false;
        r.Prepare();
        paginas = r.qrRelatorio->PageCount();
    }
    state.counters["paginas"] = paginas;
}

void BM_ExtratoDeContaCorrenteDeUmAnoSimples(benchmark::State &state)
{
    Ambiente ambiente(state, insereMovimentos);
    const fmDIContaCorrente::TParametros p = umAno();
    // Customers are joined by LEFT JOIN, so a launch without one would keep its row. Natureza <> 0
    // drops nothing from this data, which holds just 1 and -1.
    const QString sql =
        QString::fromUtf8("SELECT C.Código, C.Natureza, C.DataDePagamento, C.ValorPago, H.Descrição, Cl.Nome, L.DataDeEmissão "
                          "FROM ((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Históricos H ON "
                          "L.Histórico = H.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código WHERE C.ContaCorrente = 1 "
                          "AND C.DataDePagamento BETWEEN %1 AND %2 AND C.Natureza <> 0 ORDER BY C.DataDePagamento, C.Código")
            .arg(DataBase::SrvFDateTime(p.Inicio), DataBase::SrvFDateTime(p.Fim));
    state.counters["linhas"] = bench::LeituraPura(state, ambiente.banco, QStringLiteral("extrato"), sql, 7);
}

} // namespace

// Ambiente reads state.range(0), so each registration needs Apply to supply the engine argument.
BENCHMARK(BM_RelatorioDeLancamentosDeUmMes)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelatorioDeLancamentosDeUmMesSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtratoDeContaCorrenteDeUmAno)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtratoDeContaCorrenteDeUmAnoSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
