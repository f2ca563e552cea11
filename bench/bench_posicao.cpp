// The cash position of a month: 30 sessions of 10 logins each (so the logins go through a
// subquery) and 200,000 accounts, beside the bare union SELECT that reads the same entries.

#include "BenchDatabase.h"
#include "cash/PosicaoDoCaixa.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"

#include <QtSql/QSqlQuery>

namespace {

// A session's number is also its day in March 2009, so this cannot go above 31.
constexpr int Sessoes = 30;
// Login k starts in hour 8 + k and ends at 9 + k, so the last of the 10 ends at 18:00, before its
// session closes at 23:00.
constexpr int ConexoesPorSessao = 10;
constexpr int Contas = 200000;
constexpr int ContasPorLancamento = 10;

TDateTime diaDoMes(int dia, int hora, int minuto = 0) { return TDateTime::encode(2009, 3, dia, hora, minuto); }

using bench::Insercao;

// Fills the month with sessions, their logins, and 20,000 launches of 10 accounts each. The rows
// are tied together by codes computed from the loop counters, never read back, so the formulas
// repeated in the blocks below have to change together.
void mes(bench::Banco &banco)
{
    TConnection &c = banco.conexao();
    // The UPDATE relies on computer 1 being there already; the sessions and logins below all use
    // that computer.
    for (const char *sql : {
             "INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (5, 'CAIXA 1', 'C')",
             "UPDATE Computadores SET ContaCorrente = 5 WHERE Código = 1",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'Dinheiro', 'DIN', 1)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (2, 'Cheque', 'CHQ', 2)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (3, 'Cartão', 'CAR', 3)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (9, 'A Definir', 'ADF', 9)",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('1', 'VENDAS', '1', 1)",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('2', 'DESPESAS', '2', 1)",
             "INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (7, 'MARIA', 1)",
         })
        c.Execute(u8(sql));
    c.BeginTransaction();
    {
        Insercao sessoes(c, "INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDoEncerramento)", 4);
        for (int s = 1; s <= Sessoes; ++s)
            sessoes.linha({s, 1, QVariant::fromValue(diaDoMes(s, 8)), QVariant::fromValue(diaDoMes(s, 23))});
    }
    {
        Insercao valores(c, "INSERT INTO Sessões_Valores (Sessão, FormaDePagamento, ValorInicial, ValorFinal)", 4);
        for (int s = 1; s <= Sessoes; ++s) valores.linha({s, 1, 100, 100});
    }
    {
        Insercao conexoes(c, "INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador, DataDaInclusão, DataDaSaída)",
                          6);
        // Login codes are 1000 + s * 10 + k, from 1010 to 1309, and stay unique because k is below
        // 10.
        for (int s = 1; s <= Sessoes; ++s)
            for (int k = 0; k < ConexoesPorSessao; ++k)
                conexoes.linha({1000 + s * ConexoesPorSessao + k, 1, 7, 1, QVariant::fromValue(diaDoMes(s, 8 + k, 5)),
                                QVariant::fromValue(diaDoMes(s, 9 + k))});
    }
    {
        Insercao ligacoes(c, "INSERT INTO Sessões_Conexões (Sessão, Conexão)", 2);
        for (int s = 1; s <= Sessoes; ++s)
            for (int k = 0; k < ConexoesPorSessao; ++k) ligacoes.linha({s, 1000 + s * ConexoesPorSessao + k});
    }
    {
        Insercao lancamentos(c, "INSERT INTO Lançamentos (Código, Tipo, Status, Unidade, Histórico, ConexãoDaEmissão, "
                                "DataDeEmissão)",
                             7);
        for (int l = 0; l < Contas / ContasPorLancamento; ++l) {
            // The launch's time falls within its login: l = 37 gives session 8, login 1087 and the
            // 8th at 15:30, between that login's start at 15:05 and its end at 16:00.
            const int s = 1 + l % Sessoes;
            const int conexao = 1000 + s * ConexoesPorSessao + l % ConexoesPorSessao;
            const TDateTime quando = diaDoMes(s, 8 + l % ConexoesPorSessao, 30);
            // One launch in 50 is an expense, 400 of the 20,000. Its Tipo 0 lies outside the 16 to
            // 64 asked for by the first branch of the bare union, which therefore finds its
            // accounts only through their receipt login.
            const bool despesa = l % 50 == 0;
            lancamentos.linha({10000 + l, despesa ? 0 : 16, despesa ? 256 : 0, 1, despesa ? u"2"_qs : u"1"_qs, conexao,
                               QVariant::fromValue(quando)});
        }
    }
    {
        Insercao contas(c, "INSERT INTO Contas (Código, Lançamento, Conexão, Natureza, Status, FormaDePagamento, "
                           "ValorDaConta, ValorPago, DataDeRecebimento, ConexãoDoRecebimento)",
                        10);
        int conta = 10000;
        for (int l = 0; l < Contas / ContasPorLancamento; ++l) {
            // Worked out again just as for the launch, so that each account is received at the
            // time and in the login in which its launch was issued.
            const int s = 1 + l % Sessoes;
            const int conexao = 1000 + s * ConexoesPorSessao + l % ConexoesPorSessao;
            const TDateTime quando = diaDoMes(s, 8 + l % ConexoesPorSessao, 30);
            const bool despesa = l % 50 == 0;
            // The three forms take turns: in each launch, form 1 gets four accounts and forms 2
            // and 3 get three each. Codes run from 10001 to 210000.
            for (int k = 0; k < ContasPorLancamento; ++k)
                contas.linha({++conta, 10000 + l, conexao, despesa ? -1 : 1, 0, 1 + k % 3, 10.5, 10.5,
                               QVariant::fromValue(quando), conexao});
        }
    }
    c.Commit();
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
}

void BM_PosicaoDoMes(benchmark::State &state)
{
    // The filling stays outside the timed loop, but the library may call this function several
    // times while it settles the number of iterations, and each call builds the database anew.
    bench::Banco banco(TProvider(state.range(0)));
    mes(banco);
    TOpcoesDaPosicao o;
    o.DetalhamentoDaSessao = o.PosicaoFinanceira = o.OutrasEntradas = o.Resumo = true;
    QString texto;
    for (auto _ : state) {
        // The interval takes in all 30 sessions and must stay equal to the literal dates in the
        // bare union's subquery, or the two would read different entries.
        ImpressoraDoCaixa::GetPosicaoDoCaixa(40, 0, {}, 0, 0, 0, {}, diaDoMes(1, 0), diaDoMes(31, 23, 59), o, texto);
        benchmark::DoNotOptimize(texto);
    }
    if (!texto.contains(u"TOTAL VENDIDO"_qs)) state.SkipWithError("nada vendido");
}
BENCHMARK(BM_PosicaoDoMes)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

// The entries' union alone, every row fetched through the driver.
void BM_PosicaoDoMesUniaoPura(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    mes(banco);
    const QString colunas =
        u8("C.Código AS Conta, C.Conexão, L.ConexãoDaEmissão, L.DataDeEmissão, C.DataDeEdição, C.Natureza, C.Status, "
           "L.Tipo, L.Histórico, L.Cliente, L.Fornecedor, L.Memorando, C.DataDeRecebimento, C.ConexãoDoRecebimento, "
           "C.DataDePagamento, C.ConexãoDoPagamento, C.FormaDePagamento, C.ValorDaConta, C.Acréscimos, C.Descontos, "
           "C.ValorPago");
    const QString conexoes = u8("SELECT C.Conexão FROM Sessões S INNER JOIN Sessões_Conexões C ON S.Código = C.Sessão "
                                "WHERE (S.DataDaInclusão BETWEEN '2009-03-01 00:00:00' AND '2009-03-31 23:59:00')");
    // UNION, not UNION ALL, keeps the count right: the 196,000 sale accounts match both the issue
    // and the receipt branch with identical columns and must come out once. With the 4,000 expense
    // accounts that makes 200,000; UNION ALL would give 396,000. The payment branch adds no rows,
    // as the filling sets no payment login.
    const QString sql = u8("SELECT ") + colunas
                        + u8(" FROM Lançamentos L INNER JOIN Contas C ON C.Lançamento = L.Código WHERE "
                             "(L.ConexãoDaEmissão IN (")
                        + conexoes + u8(")) AND (L.Tipo BETWEEN 16 AND 64) AND (L.DataDeEmissão IS NOT NULL) UNION SELECT ")
                        + colunas
                        + u8(" FROM Contas C INNER JOIN Lançamentos L ON L.Código = C.Lançamento WHERE "
                             "(C.ConexãoDoRecebimento IN (")
                        + conexoes + u8(")) UNION SELECT ") + colunas
                        + u8(" FROM Contas C INNER JOIN Lançamentos L ON L.Código = C.Lançamento WHERE "
                             "(C.ConexãoDoPagamento IN (")
                        + conexoes + u8("))");
    {
        // The block ends the lives of db and the queries before removeDatabase below; Qt requires
        // that no copy of the connection is still in use when its name is removed.
        QSqlDatabase db = banco.Driver(u"posicao"_qs);
        db.open();
        int linhas = 0;
        for (auto _ : state) {
            QSqlQuery q(db);
            // Set before exec, as Qt requires, so that rows need not be cached for moving
            // backwards.
            q.setForwardOnly(true);
            q.exec(sql);
            // Reset on each pass, so the check after the loop compares the rows of one pass with
            // Contas.
            linhas = 0;
            while (q.next()) {
                benchmark::DoNotOptimize(q.value(0));
                ++linhas;
            }
        }
        if (linhas != Contas) state.SkipWithError("linhas");
    }
    QSqlDatabase::removeDatabase(u"posicao"_qs);
}
BENCHMARK(BM_PosicaoDoMesUniaoPura)->Apply(bench::motores)->Unit(benchmark::kMillisecond);

} // namespace
