// The statistics and listings of a month's cash position: 30 sessions of 10 logins each (the
// logins go through a subquery, as the position passes them beyond 255), 20,000 sales of 10
// order lines each (200,000 lines), their payment plans and audit rows; beside the bare
// aggregate SELECTs that read the same sums.

#include "BenchDatabase.h"
#include "cash/EstatisticasDaPosicao.h"
#include "cash/PosicaoDoCaixa.h"
#include "core/values/Utf8.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"

#include <QtSql/QSqlQuery>

namespace {

// Each session number doubles as a day of March 2009, so this may not pass 31. It also sets how
// quando() and conexaoDe() spread the sales.
constexpr int Sessoes = 30;
// The login number k is added both to the login's code, in steps of ten per session, and to the
// hour 8 of its opening. Thirty sessions of ten give 300 logins.
constexpr int ConexoesPorSessao = 10;
constexpr int Vendas = 20000;
constexpr int LinhasPorVenda = 10;

TDateTime diaDoMes(int dia, int hora, int minuto = 0) { return TDateTime::encode(2009, 3, dia, hora, minuto); }

using bench::Insercao;

// The day comes from the sale number modulo 30 and the hour from it modulo 12, always at half
// past. Sale 41 falls on day 1 + 11 = 12 at 9 + 5 = 14:30. The hours run from 9 to 20, inside the
// 8:00 to 23:00 of the day's session.
TDateTime quando(int venda) { return diaDoMes(1 + venda % Sessoes, 9 + venda % 12, 30); }

// Gives a login of the session that is open on the day quando() gives the same sale. Sale 41 is in
// session 12 and gets 1000 + 120 + 1 = 1121. The formula has to match the codes mes() inserts in
// Conexões and Sessões_Conexões, or the sale drops out of the position. As 10 divides 30, the
// sales of one session all land on the same login.
int conexaoDe(int venda) { return 1000 + (1 + venda % Sessoes) * ConexoesPorSessao + venda % ConexoesPorSessao; }

// Fills an empty month for one engine, before the timed loop of either benchmark. Parents go in
// before the rows that point to them, and the codes are computed by formula on both sides, so no
// key is read back.
void mes(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    // Plan 1 has Contas = 1 and plan 2 has Contas = 0, which is what the first bare SELECT filters
    // on. Suppliers 30 to 32 are the sellers of the orders, and 31 is also the carrier of the
    // deliveries.
    for (const char *sql : {
             "INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (5, 'CAIXA 1', 'C')",
             "UPDATE Computadores SET ContaCorrente = 5 WHERE Código = 1",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'Dinheiro', 'DIN', 1)",
             "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) VALUES (1, 'A VISTA', 1, 1)",
             "INSERT INTO PlanosDePagamento (Código, Descrição, Contas) VALUES (2, 'CORTESIA', 0)",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('1', 'VENDAS', '1', 1)",
             "INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (7, 'MARIA', 1)",
             "INSERT INTO Fornecedores (Código, Nome) VALUES (30, 'PEDRO'), (31, 'CARLOS'), (32, 'ANA')",
             "INSERT INTO Clientes (Código, Nome) VALUES (0, 'CONSUMIDOR')",
             "INSERT INTO Categorias (Código, Descrição) VALUES (2, 'PRATOS'), (3, 'SOBREMESAS')",
         })
        c.Execute(u8(sql));
    // One transaction covers all the bulk rows. Each Insercao has a block of its own, so it is
    // destroyed before the next one starts and before the Commit.
    c.BeginTransaction();
    {
        // The last argument is the number of columns in the list and must equal the number of
        // values in each linha().
        Insercao produtos(c, "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda)", 7);
        // Codes 2 to 200 make 199 products, the same 199 that the order lines use as their
        // modulus.
        for (int p = 2; p <= 200; ++p)
            produtos.linha({p, u"PRODUTO %1"_qs.arg(p), u"P"_qs, 1 + p % 3, u"UN"_qs, u"UN"_qs, 5 + p % 20});
    }
    {
        Insercao sessoes(c, "INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDoEncerramento)", 4);
        for (int s = 1; s <= Sessoes; ++s)
            sessoes.linha({s, 1, QVariant::fromValue(diaDoMes(s, 8)), QVariant::fromValue(diaDoMes(s, 23))});
    }
    {
        // The ten logins of a session open hourly from 8:05 to 17:05.
        Insercao conexoes(c, "INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador, DataDaInclusão)", 5);
        for (int s = 1; s <= Sessoes; ++s)
            for (int k = 0; k < ConexoesPorSessao; ++k)
                conexoes.linha({1000 + s * ConexoesPorSessao + k, 1, 7, 1, QVariant::fromValue(diaDoMes(s, 8 + k, 5))});
    }
    {
        // The subquery of the position reaches the logins through these pairs; a login left out
        // here would take its sales and audit rows out of the sums.
        Insercao ligacoes(c, "INSERT INTO Sessões_Conexões (Sessão, Conexão)", 2);
        for (int s = 1; s <= Sessoes; ++s)
            for (int k = 0; k < ConexoesPorSessao; ++k) ligacoes.linha({s, 1000 + s * ConexoesPorSessao + k});
    }
    {
        Insercao lancamentos(c, "INSERT INTO Lançamentos (Código, Tipo, Status, Unidade, Histórico, ConexãoDaEmissão, "
                                "DataDeEmissão, Abatimento, Encargos, Homens, Mulheres, Transportador, ValorDoFrete)",
                             13);
        for (int v = 0; v < Vendas; ++v) {
            // One sale in five is a delivery: type 22 with carrier 31 and a freight of 4. The
            // others are type 17 with both columns null, so they fail the test ValorDoFrete > 0 of
            // the carriers' SELECT.
            const bool entrega = v % 5 == 0;
            // Sale 35 is a delivery with a discount of 1.5, since 35 divides by 5 and by 7, and
            // has 35 % 3 = 2 in Homens and 35 % 2 = 1 in Mulheres.
            lancamentos.linha({10000 + v, entrega ? 22 : 17, 0, 1, u"1"_qs, conexaoDe(v), QVariant::fromValue(quando(v)),
                               v % 7 == 0 ? 1.5 : 0, 2.5, v % 3, v % 2, entrega ? QVariant(31) : QVariant(),
                               entrega ? QVariant(4) : QVariant()});
        }
    }
    {
        // One order per sale, 20000 + v for launch 10000 + v. The two code ranges overlap, which
        // does no harm as they are keys of different tables.
        Insercao pedidos(c, "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega, Vendedor, "
                            "Comissão)",
                         7);
        for (int v = 0; v < Vendas; ++v)
            pedidos.linha({20000 + v, 10000 + v, -1, 1, QVariant::fromValue(quando(v)), 30 + v % 3, 10});
    }
    {
        // Even sales take plan 1 and odd ones plan 2, so the SELECT on Contas = 0 reads 10,000
        // rows. The 52.5 is fixed and not derived from the order lines.
        Insercao planos(c, "INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago)", 4);
        for (int v = 0; v < Vendas; ++v) planos.linha({10000 + v, 1, 1 + v % 2, 52.5});
    }
    {
        Insercao linhas(c, "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, "
                           "Status)",
                        9);
        for (int v = 0; v < Vendas; ++v)
            for (int i = 1; i <= LinhasPorVenda; ++i) {
                const int produto = 2 + (v * LinhasPorVenda + i) % 199;
                // Quantities repeat as 2, 3, 1, so the ten lines of an order hold 20 units and add
                // up to 105. SubItem 0 keeps them in the products' SELECT.
                linhas.linha({20000 + v, i, 0, produto, 1 + i % 3, 1, 5.25, 5.25 * (1 + i % 3), 64});
            }
    }
    {
        // A hundred audit rows per session, half of each kind, tied to logins by the formula of
        // the sales. The message holds a line break, so the listing has text of more than one line
        // to deal with.
        Insercao auditoria(c, "INSERT INTO Auditoria (DataDaInclusão, Conexão, Local2, Procedimento2, Mensagem)", 5);
        for (int a = 0; a < 3000; ++a)
            auditoria.linha({QVariant::fromValue(diaDoMes(1 + a % Sessoes, 10)), conexaoDe(a), u"Pedidos"_qs,
                             a % 2 ? u"Cancelamento"_qs : u"Desconto"_qs, u"Item cancelado\nTotal geral: 2 15,50"_qs});
    }
    c.Commit();
    // A working database has its statistics; a plan made before any would be measured instead.
    c.Execute(u8("ANALYZE"));
    // The rows above were written by plain SQL, past these static helpers, whose state can outlive
    // one Banco. Both are reset after the last write and before anything is measured.
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
}

// Describes the position to print: which sections, which sessions and which logins. The range from
// day 1 at 0:00 to day 31 at 23:59 takes in all 30 sessions.
TContextoDaPosicao contextoDoMes()
{
    TContextoDaPosicao c;
    // Must agree with the COLUNAS=40 given to the printer in the benchmark.
    c.Colunas = 40;
    c.Opcoes.PosicaoFinanceira = c.Opcoes.Produtos = c.Opcoes.Auditoria = true;
    // The alias S is the one the query in Conexoes gives to Sessões, and the two names after the
    // colons are the keys inserted in Parametros.
    c.FiltroDeSessoes = u8("(S.DataDaInclusão BETWEEN :DataInicial AND :DataFinal)");
    c.Parametros.insert(u8("DataInicial"), QVariant::fromValue(diaDoMes(1, 0)));
    c.Parametros.insert(u8("DataFinal"), QVariant::fromValue(diaDoMes(31, 23, 59)));
    // The logins are handed over as the text of a query, not as a list of codes. It still carries
    // the two date parameters, so whoever runs it has to bind Parametros.
    c.Conexoes = u8("SELECT C.Conexão FROM Sessões S INNER JOIN Sessões_Conexões C ON S.Código = C.Sessão WHERE ")
                 + c.FiltroDeSessoes;
    return c;
}

void BM_EstatisticasDoMes(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    mes(banco);
    const TContextoDaPosicao contexto = contextoDoMes();
    // Declared outside the loop so that the last report can be checked after it.
    QString texto;
    for (auto _ : state) {
        // A new printer in memory for each pass, so the text of one report does not pile up on the
        // one before. Its construction is part of the measured time.
        TTextPrinter impressora(u8("MEM:;COLUNAS=40;DRIVER=") + Impressoras::PrinterCodes(0).Name);
        EstatisticasDaPosicao::Imprime(impressora, contexto);
        texto = impressora.GetText();
        benchmark::DoNotOptimize(texto);
    }
    // Without this check a report that came out empty would pass as a very fast one.
    if (!texto.contains(u8("PRODUTOS E SERVI"))) state.SkipWithError("sem produtos");
}
BENCHMARK(BM_EstatisticasDoMes)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

// The same sums read by the bare aggregate SELECTs: the sales' sums, the tabs by kind, the
// sellers, the products and the audit rows, every row fetched through the driver.
void BM_EstatisticasDoMesAgregadosPuros(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    mes(banco);
    // The same period as contextoDoMes(), written as literals because these statements run without
    // bound values. The two must change together, or the benchmarks stop reading the same rows.
    const QString conexoes = u8("SELECT C.Conexão FROM Sessões S INNER JOIN Sessões_Conexões C ON S.Código = C.Sessão "
                                "WHERE (S.DataDaInclusão BETWEEN '2009-03-01 00:00:00' AND '2009-03-31 23:59:00')");
    // Types 17 and 22 both fall between 16 and 64, so every sale of the month passes.
    const QString vendas = u8("(L.ConexãoDaEmissão IN (") + conexoes
                           + u8(")) AND (L.Tipo BETWEEN 16 AND 64) AND (L.DataDeEmissão IS NOT NULL)");
    // The sales' sums join nothing, so each discount and freight counts once. By kind, the join
    // with the order lines repeats each sale ten times, hence the DISTINCT in its count; the
    // COUNT(*) by seller counts order lines.
    const QStringList sql{
        u8("SELECT P.PlanoDePagamento, COUNT(*), SUM(P.ValorPago) FROM Lançamentos L INNER JOIN "
           "Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento INNER JOIN PlanosDePagamento G ON "
           "P.PlanoDePagamento = G.Código WHERE ")
            + vendas + u8(" AND (G.Contas = 0) GROUP BY P.PlanoDePagamento"),
        u8("SELECT COUNT(*), SUM(L.Abatimento), SUM(L.Encargos), SUM(L.ValorDoFrete), SUM(L.Homens), SUM(L.Mulheres) "
           "FROM Lançamentos L WHERE ")
            + vendas,
        u8("SELECT L.Tipo, COUNT(DISTINCT L.Código), SUM(R.PreçoTotal) FROM Lançamentos L INNER JOIN Pedidos P ON "
           "L.Código = P.Lançamento INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE ")
            + vendas + u8(" GROUP BY L.Tipo"),
        u8("SELECT P.Vendedor, COUNT(*), SUM(R.PreçoTotal) FROM Lançamentos L INNER JOIN Pedidos P ON L.Código = "
           "P.Lançamento INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE ")
            + vendas + u8(" GROUP BY P.Vendedor"),
        u8("SELECT L.Transportador, COUNT(*), SUM(L.ValorDoFrete) FROM Lançamentos L WHERE ") + vendas
            + u8(" AND (L.ValorDoFrete > 0) GROUP BY L.Transportador"),
        u8("SELECT G.Descrição, T.Código, T.Descrição, AVG(R.Preço), SUM(R.QDE * R.Fator), SUM(R.PreçoTotal) FROM "
           "Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento INNER JOIN Pedidos_Produtos R ON P.Código = "
           "R.Pedido INNER JOIN Produtos T ON R.Produto = T.Código INNER JOIN Categorias G ON T.Categoria = G.Código "
           "WHERE ")
            + vendas + u8(" AND (R.SubItem = 0) GROUP BY G.Descrição, T.Código, T.Descrição"),
        u8("SELECT A.DataDaInclusão, A.Procedimento2, A.Local2, A.Mensagem FROM Auditoria A WHERE A.Conexão IN (")
            + conexoes + u8(") ORDER BY A.Procedimento2, A.DataDaInclusão"),
    };
    {
        // The block ends the life of the connection handle and its queries before
        // removeDatabase(), which Qt requires to come last.
        QSqlDatabase db = banco.Driver(u"estatisticas"_qs);
        db.open();
        for (auto _ : state) {
            for (const QString &s : sql) {
                QSqlQuery q(db);
                // Lets the driver drop rows already passed instead of keeping the whole result for
                // moving back.
                q.setForwardOnly(true);
                q.exec(s);
                while (q.next()) benchmark::DoNotOptimize(q.value(0));
            }
        }
    }
    QSqlDatabase::removeDatabase(u"estatisticas"_qs);
}
BENCHMARK(BM_EstatisticasDoMesAgregadosPuros)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

} // namespace
