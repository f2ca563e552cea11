// The sales reports over a year of sales: 100,000 launches of 20,000 customers, each with a
// round of three lines (300,000 lines of 200 products) and a cash account. The ABC curve laid
// out whole, the sales analysis's two pages read whole, and the daily turnover laid out day by
// day over the year, each beside the bare SELECT of the same rows fetched whole.
#include "BenchDatabase.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "customers/fmDICurvaABC_Vendas.h"
#include "customers/fmDIFaturamento.h"
#include "customers/fmDLAnaliseDeVendas.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/relatorios/DialogosDeVendas.h"

namespace {

constexpr int kVendasDoAno = 100000;
constexpr int kClientesDoAno = 20000;
constexpr int kProdutosDoAno = 200;
const TDateTime kInicioDoAnoDeVendas = TDateTime::encode(2025, 1, 1);
const TDateTime kFimDoAnoDeVendas = TDateTime::encode(2025, 12, 31, 23, 59, 59, 997);

QString serieDeVendas(bool pg, const QString &colunas)
{
    return pg ? QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM generate_series(1, :N) AS s(n)")
              : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :N) SELECT ") +
                    colunas + QStringLiteral(" FROM s");
}

// n days (and a fraction) after the year's start, as the engine writes it.
QString diaDaVenda(bool pg, const QString &dias)
{
    const QString inicio = DataBase::SrvFDateTime(kInicioDoAnoDeVendas);
    return pg ? QStringLiteral("%1::timestamp + (%2) * INTERVAL '1 day'").arg(inicio, dias)
              : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', %1, '+' || (%2) || ' days')").arg(inicio, dias);
}

// A year of sales: about 274 launches a day, each closed up to a few hours after it opened,
// tables, counters and deliveries by turns, each of one of 20,000 customers, a round of three lines and an account.
void insereAnoDeVendas(TConnection &c)
{
    const bool pg = c.Provider() == prPostgreSQL;
    c.BeginTransaction();
    for (const char *sql : {
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
             "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (11, 'DINHEIRO', 1, 'DIN', 1), "
             "(12, 'CARTAO', 1, 'CRT', 3)",
             "INSERT INTO Categorias (Código, Descrição) VALUES (2, 'SALGADOS'), (3, 'PIZZAS'), (4, 'DOCES')",
             "INSERT INTO Fornecedores (Código, Nome, Ativo, Vendedor) VALUES (1, 'JOAO', 1, 1), (2, 'MARIA', 1, 1)",
         })
        c.Execute(QString::fromUtf8(sql));
    c.Execute(QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) ") +
                  serieDeVendas(pg, QStringLiteral("n + 1, 'PRODUTO ' || n, 'P', n % 4 + 1, 'UN', 'UN', 2 + n % 7")),
              {kProdutosDoAno});
    c.Execute(QString::fromUtf8("INSERT INTO Clientes (Código, Nome, Ativo, Telefones) ") +
                  serieDeVendas(pg, QStringLiteral("n, 'CLIENTE ' || n, 1, '3' || n")), {kClientesDoAno});
    const QString emissao = diaDaVenda(pg, QStringLiteral("(n - 1) * 365.0 / %1 + (n % 7) / 100.0").arg(kVendasDoAno));
    const QString inclusao = diaDaVenda(pg, QStringLiteral("(n - 1) * 365.0 / %1").arg(kVendasDoAno));
    c.Execute(QString::fromUtf8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Tipo, Atendimento, Status, "
                                "DataDaInclusão, DataDeEmissão, ValorDoLançamento, Encargos, ValorDoFrete, ValorTotal) ") +
                  serieDeVendas(pg, QStringLiteral("n, 1, '1.01', n % %1 + 1, CASE n % 3 WHEN 0 THEN 17 WHEN 1 THEN 16 ELSE 22 END, "
                                                   "n % 50 + 1, 0, %2, %3, 30, 3, CASE n % 3 WHEN 2 THEN 5 ELSE 0 END, 33")
                                        .arg(kClientesDoAno)
                                        .arg(inclusao, emissao)),
              {kVendasDoAno});
    c.Execute(QString::fromUtf8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor) ") +
                  serieDeVendas(pg, QStringLiteral("n, n, -1, 1, n % 2 + 1")),
              {kVendasDoAno});
    for (int item = 1; item <= 3; ++item)
        c.Execute(QString::fromUtf8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Fator) ") +
                      serieDeVendas(pg, QStringLiteral("n, %1, 0, (n * %1) % %2 + 1, 1, 10, 10, 1").arg(item).arg(kProdutosDoAno)),
                  {kVendasDoAno});
    c.Execute(QString::fromUtf8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                                "ValorDaConta, ValorPago, DataDePagamento) ") +
                  serieDeVendas(pg, QStringLiteral("n, n, 1, 11 + n % 2, %1, 33, 33, %1").arg(emissao)),
              {kVendasDoAno});
    c.Commit();
    c.Execute(pg ? QStringLiteral("ANALYZE") : QStringLiteral("PRAGMA optimize"));
}

struct AmbienteDeVendas {
    explicit AmbienteDeVendas(benchmark::State &state) : banco(TProvider(state.range(0))) { insereAnoDeVendas(banco.conexao()); }
    ~AmbienteDeVendas()
    {
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
        FuncoesInfo::FinalizaFuncoesInfo();
    }
    bench::Banco banco;
};

QString periodoDoAno(const QString &coluna)
{
    return QStringLiteral("%1 BETWEEN %2 AND %3")
        .arg(coluna, DataBase::SrvFDateTime(kInicioDoAnoDeVendas), DataBase::SrvFDateTime(kFimDoAnoDeVendas));
}

// The ABC curve of the year by turnover, with its summary, laid out as the dialog shows it.
void BM_CurvaABCDeVendasDeUmAno(benchmark::State &state)
{
    AmbienteDeVendas ambiente(state);
    CurvaABC::TOpcoes o;
    o.Inicio = kInicioDoAnoDeVendas;
    o.Fim = kFimDoAnoDeVendas;
    int paginas = 0;
    for (auto _ : state) {
        T_fmDICurvaABC_Vendas_RL r;
        r.Agrupar = o.Agrupar;
        r.Ordenar = o.Ordenar;
        r.FimDoPeriodo = o.Fim;
        DialogosDeVendas::TCondicoes c, cr;
        r.qeRelatorio->SetSQL(CurvaABC::Consulta(o, c));
        c.LigaEm(r.qeRelatorio);
        r.qeResumo->SetSQL(CurvaABC::Resumo(o, cr));
        cr.LigaEm(r.qeResumo);
        r.qrlbDescricao->Caption = QStringLiteral("Emitidos em 2025");
        r.Prepare();
        paginas = r.qrRelatorio->PageCount();
    }
    state.counters["paginas"] = paginas;
}

// The year's sale lines with their products, fetched whole.
void BM_CurvaABCDeVendasDeUmAnoSimples(benchmark::State &state)
{
    AmbienteDeVendas ambiente(state);
    const QString sql = QString::fromUtf8("SELECT R.Produto, D.Descrição, R.QDE, R.PreçoTotal FROM ((Lançamentos L INNER JOIN "
                                          "Pedidos P ON P.Lançamento = L.Código) INNER JOIN Pedidos_Produtos R ON R.Pedido = "
                                          "P.Código) INNER JOIN Produtos D ON D.Código = R.Produto WHERE ") +
                        periodoDoAno(QString::fromUtf8("L.DataDeEmissão"));
    state.counters["linhas"] = bench::LeituraPura(state, ambiente.banco, QStringLiteral("curvaabc"), sql, 4);
}

AnaliseDeVendas::TOpcoes anoDaAnalise()
{
    AnaliseDeVendas::TOpcoes o;
    o.Competencia = 2;
    o.Inicio = kInicioDoAnoDeVendas;
    o.Fim = kFimDoAnoDeVendas;
    return o;
}

// Each page of the sales analysis read whole: every sale of the year with its customer, and
// one line per customer with the visits, the last and the largest sale.
void BM_AnaliseDeVendasDeUmAno(benchmark::State &state)
{
    AmbienteDeVendas ambiente(state);
    DialogosDeVendas::TCondicoes c;
    const QString cond = AnaliseDeVendas::Condicoes(anoDaAnalise(), c);
    const QString sql = state.range(1) == 0 ? AnaliseDeVendas::ConsultaDasVendas(cond) : AnaliseDeVendas::ConsultaDoResumo(cond);
    int linhas = 0;
    for (auto _ : state) {
        TQuery q;
        q.SetSQL(sql);
        c.LigaEm(&q);
        DataBase::AbreDataSet(&q);
        linhas = 0;
        for (; !q.Eof(); q.Next()) {
            benchmark::DoNotOptimize(q.Fields().at(0)->Value());
            ++linhas;
        }
    }
    state.counters["linhas"] = linhas;
}

// The same sales and their customers by a bare SELECT; and one line per customer.
void BM_AnaliseDeVendasDeUmAnoSimples(benchmark::State &state)
{
    AmbienteDeVendas ambiente(state);
    const QString sql =
        state.range(1) == 0
            ? QString::fromUtf8("SELECT L.Cliente, Cl.Nome, Cl.Telefones, Cl.Sexo, L.Tipo, L.Código, L.Atendimento, L.DataDaInclusão, "
                                "L.DataDeEmissão, L.ValorTotal, L.Memorando FROM Lançamentos L LEFT JOIN Clientes Cl ON L.Cliente "
                                "= Cl.Código WHERE ") +
                  periodoDoAno(QString::fromUtf8("L.DataDeEmissão")) + QString::fromUtf8(" ORDER BY L.DataDaInclusão")
            : QString::fromUtf8("SELECT L.Cliente, MIN(Cl.Nome), MIN(Cl.Telefones), COUNT(*), MAX(L.DataDeEmissão), "
                                "MAX(L.ValorTotal) FROM Lançamentos L LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código WHERE ") +
                  periodoDoAno(QString::fromUtf8("L.DataDeEmissão")) + QString::fromUtf8(" GROUP BY L.Cliente");
    state.counters["linhas"] = bench::LeituraPura(state, ambiente.banco, QStringLiteral("analise"), sql, 6);
}

// The daily turnover of the year: a line per day from the day's accounts, launches and plans.
void BM_FaturamentoDiarioDeUmAno(benchmark::State &state)
{
    AmbienteDeVendas ambiente(state);
    int paginas = 0;
    for (auto _ : state) {
        T_fmDIFaturamento_RL r;
        r.Opcoes.Inicio = kInicioDoAnoDeVendas;
        r.Opcoes.Fim = kFimDoAnoDeVendas;
        r.qrlbDescricao->Caption = QStringLiteral("Emissão em 2025");
        r.Prepare();
        paginas = r.qrRelatorio->PageCount();
    }
    state.counters["paginas"] = paginas;
}

// The year's accounts and launches by day, by a bare SELECT.
void BM_FaturamentoDiarioDeUmAnoSimples(benchmark::State &state)
{
    AmbienteDeVendas ambiente(state);
    const QString sql = QString::fromUtf8("SELECT L.DataDeEmissão, C.FormaDePagamento, C.ValorDaConta, L.Encargos, L.ValorDoFrete, "
                                          "L.ContraVale FROM Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento WHERE ") +
                        periodoDoAno(QString::fromUtf8("L.DataDeEmissão")) +
                        QString::fromUtf8(" AND C.Natureza = 1 ORDER BY L.DataDeEmissão");
    state.counters["linhas"] = bench::LeituraPura(state, ambiente.banco, QStringLiteral("faturamento"), sql, 6);
}

void paginasDaAnalise(benchmark::internal::Benchmark *b)
{
    QList<int> motores{int(prSQLite)};
    if (!qEnvironmentVariableIsEmpty("PGHOST")) motores << int(prPostgreSQL);
    for (int motor : motores)
        for (int pagina : {0, 1}) b->Args({motor, pagina});
    b->ArgNames({"engine", "pagina"});
}

} // namespace

BENCHMARK(BM_CurvaABCDeVendasDeUmAno)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvaABCDeVendasDeUmAnoSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnaliseDeVendasDeUmAno)->Apply(paginasDaAnalise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnaliseDeVendasDeUmAnoSimples)->Apply(paginasDaAnalise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaturamentoDiarioDeUmAno)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaturamentoDiarioDeUmAnoSimples)->Apply(bench::motores)->Unit(benchmark::kMillisecond);
