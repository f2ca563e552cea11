// Cost prices, the ideal price, account balances and the stock and commission views, run on
// the schema database: each source of a product's cost, the minute-long cost cache, recipes
// (their purchase-unit factor, recipes that contain themselves, large recipes and errors
// inside them), the stock balance of a month with its closing question, and commissions.

#include "RecordsDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"

#include <gtest/gtest.h>
#include <map>

using namespace FuncoesGerais;

namespace {

// 15 March 2009 at noon: the moment the cost and stock cases are asked at.
const TDateTime Dia15 = TDateTime::encode(2009, 3, 15, 12);

} // namespace

class FuncoesCusto : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        SetPercentualDeCustoIndireto(0);
        exec("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')");
    }
    void TearDown() override
    {
        TConnection::SetStatementTrace({});
        EncerrarPeriodo = {};
        SetPercentualDeCustoIndireto(0);
        RecordsDatabaseTest::TearDown();
    }
    void exec(const char *sql, const QVariantList &params = {}) { conn().Execute(q(sql), params); }
    void exec(const QString &sql, const QVariantList &params = {}) { conn().Execute(sql, params); }

    void produto(qint32 codigo, const char *tipo, double precoDeCompra = 0, double unaFator = 1,
                 double percentualDeCusto = 0)
    {
        exec(q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, UNAFator, PreçoDeCompra, "
               "PercentualDeCusto) VALUES (:C, :D, :T, 1, 'UN', 'UN', :F, :P, :PC)"),
             {codigo, QStringLiteral("PRODUTO %1").arg(codigo), q(tipo), unaFator, precoDeCompra, percentualDeCusto});
    }
    void componente(qint32 receita, qint32 item, double qde)
    {
        exec("INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES (:P, :P2, :Q)", {receita, item, qde});
    }
    // A launch of a type with one round of a nature, delivered (when given) at a moment.
    void rodada(qint32 codigo, int tipo, const char *emissao, int natureza, const char *entrega = nullptr,
                int status = 0, double abatimento = 0, double comissao = 0)
    {
        if (!existe(codigo))
            exec("INSERT INTO Lançamentos (Código, Unidade, Tipo, DataDeEmissão, Status, Abatimento_Percentual) "
                 "VALUES (:C, 1, :T, :E, :S, :A)",
                 {codigo, tipo, emissao ? QVariant(q(emissao)) : QVariant(), status, abatimento});
        exec("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega, Comissão) "
             "VALUES (:C, :L, :N, 1, :E, :CO)",
             {codigo, codigo, natureza, entrega ? QVariant(q(entrega)) : QVariant(), comissao});
    }
    bool existe(qint32 lancamento) { return contagem(q("Lançamentos WHERE Código = %1").arg(lancamento)) > 0; }
    void linha(qint32 pedido, int item, qint32 produto, double qde, double fator, const char *preco,
               const char *precoTotal, int subItem = 0, int status = 0, int setor = 0)
    {
        exec(q("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, "
               "Status, Setor) VALUES (:P, :I, :S, :PR, :Q, :F, :PU, :PT, :ST, :SE)"),
             {pedido, item, subItem, produto, qde, fator, dinheiro(preco).toDouble(), dinheiro(precoTotal).toDouble(),
              status, setor});
    }
    // The rows of a query: the first column's whole number gives each row's other columns.
    std::map<qint64, QVariantList> rows(const QString &sql)
    {
        std::map<qint64, QVariantList> result;
        DataBase::TConsultaAvulsa query(sql);
        for (query->First(); !query->Eof(); query->Next()) {
            QVariantList values;
            for (int i = 1; i < query->Fields().size(); ++i) values << query->Fields().at(i)->Value();
            result[query->Fields().first()->AsInteger()] = values;
        }
        return result;
    }
    // Every product of the case and where its cost comes from.
    void quatroFontes()
    {
        // 11: bought inside the 30 days before 15/03 (13/02 onwards).
        produto(11, "P", 99, 1, 5);
        rodada(10001, 201, "2009-03-01 10:00:00.000", +1);
        linha(10001, 1, 11, 2, 1, "4,50", "9");
        rodada(10002, 209, "2009-03-10 10:00:00.000", +1);
        linha(10002, 1, 11, 1, 1, "1", "1");
        rodada(10003, 16, "2009-03-11 10:00:00.000", -1);   // a sale: not a purchase
        linha(10003, 1, 11, 1, 1, "50", "50");
        rodada(10004, 201, "2009-02-10 10:00:00.000", +1);  // before the 30 days
        linha(10004, 1, 11, 1, 1, "70", "70");
        // 12: bought in February before the 30 days; the last purchase of that month counts.
        produto(12, "P", 99);
        linha(10004, 2, 12, 1, 2, "6", "6");
        rodada(10005, 223, "2009-02-05 10:00:00.000", +1);
        linha(10005, 1, 12, 1, 2, "8", "8");
        // 13: no purchase; the closed monthly price of January (Status 64) counts.
        produto(13, "B", 99, 1, 2.5);
        exec("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')");
        exec("INSERT INTO Produtos_Preços (Produto, Período, Unidade, Status, Preço) VALUES "
             "(13, 20081200, 1, 64, 5), (13, 20090100, 1, 64, 7), (13, 20090100, 2, 0, 40), (13, 20090200, 1, 64, 90)");
        // 14: nothing but its register: PreçoDeCompra per purchase unit of 6.
        produto(14, "I", 12, 6);
    }
};

TEST_P(FuncoesCusto, EachSourceOfACostStopsWhereItFindsAPrice)
{
    if (!Pronto()) return;
    quatroFontes();
    SetPercentualDeCustoIndireto(10);
    const struct { qint32 produto; const char *custo; } cases[] = {
        {11, "3,8333"},   // 10 / 3 = 3.3333 × 1.15
        {12, "3,3"},      // 6 / 2 × 1.10
        {13, "7,875"},    // 7 × 1.125
        {14, "2,2"},      // 12 / 6 × 1.10
    };
    for (const auto &c : cases) EXPECT_EQ(PrecoDeCusto(c.produto, 0, Dia15), dinheiro(c.custo)) << c.produto;
}

TEST_P(FuncoesCusto, AShorterAveragingPeriodSkipsTheAverage)
{
    if (!Pronto()) return;
    quatroFontes();
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("CálculoDoPreçoDeCusto"), 20);
    // Without the average, product 11's last purchase of March (10/03, 1.00) counts.
    EXPECT_EQ(PrecoDeCusto(11, 0, Dia15), dinheiro("1,05"));
}

TEST_P(FuncoesCusto, CostsAskedAgainWithinAMinuteComeFromTheCache)
{
    if (!Pronto()) return;
    quatroFontes();
    TDateTime agora = TDateTime::encode(2009, 3, 15, 9);
    SetRelogioDoCusto([&agora] { return agora; });

    EXPECT_GT(statements([] { PrecoDeCusto(12, 0, Dia15); }), 0);
    agora += 50.0 / 86400;
    EXPECT_EQ(statements([] { EXPECT_EQ(PrecoDeCusto(12, 0, Dia15), dinheiro("3")); }), 0);
    // Within a second of the reference moment is the same moment.
    EXPECT_EQ(statements([] { PrecoDeCusto(12, 0, Dia15 + 0.5 / 86400); }), 0);

    // Product 0 empties the cache; so does another moment and the end of the minute.
    EXPECT_EQ(PrecoDeCusto(0), Currency());
    EXPECT_GT(statements([] { PrecoDeCusto(12, 0, Dia15); }), 0);
    EXPECT_GT(statements([] { PrecoDeCusto(12, 0, Dia15 + 1.0 / 24); }), 0);
    agora += 61.0 / 86400;
    EXPECT_GT(statements([] { PrecoDeCusto(12, 0, Dia15 + 1.0 / 24); }), 0);
}

TEST_P(FuncoesCusto, RecipesCostTheirComponentsPerPurchaseUnit)
{
    if (!Pronto()) return;
    produto(21, "I", 2.5);
    produto(22, "I", 5);
    produto(20, "C", 0, 4);   // a recipe that makes 4 sale units
    componente(20, 21, 2);
    componente(20, 22, 1);
    produto(30, "C");         // contains itself
    componente(30, 30, 1);
    componente(30, 21, 2);
    produto(31, "F");         // contains 32, which contains 31
    produto(32, "C");
    componente(31, 32, 1);
    componente(32, 31, 3);
    componente(32, 22, 1);
    const struct { qint32 produto; const char *custo; } cases[] = {
        {20, "2,5"},
        {30, "5"},
        {31, "5"},
    };
    for (const auto &c : cases) EXPECT_EQ(PrecoDeCusto(c.produto, 0, Dia15), dinheiro(c.custo)) << c.produto;
}

TEST_P(FuncoesCusto, ALargeRecipeCostsItsWholeSum)
{
    if (!Pronto()) return;
    // 300 portions, each a recipe of its own: every one is a recipe expansion of one question.
    produto(21, "I", 2.5);
    produto(40, "C");
    QStringList produtos, receita, porcoes;
    for (int i = 1; i <= 300; ++i) {
        produtos << QStringLiteral("(%1, 'PORÇÃO %1', 'C', 1, 'UN', 'UN')").arg(1000 + i);
        receita << QStringLiteral("(40, %1, 1)").arg(1000 + i);
        porcoes << QStringLiteral("(%1, 21, 1)").arg(1000 + i);
    }
    exec(q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES ") + produtos.join(u','));
    exec(q("INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES ") + receita.join(u','));
    exec(q("INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES ") + porcoes.join(u','));
    EXPECT_EQ(PrecoDeCusto(40, 0, Dia15), dinheiro("750"));
}

// The costs of a whole report's products asked at once are each product's own cost, from
// every rung of the ladder (average, last purchase of the month with its tie on the price,
// monthly price, register), for recipes and for a code with no register, with and without the
// averaging period; and they take a few statements, not several per product.
TEST_P(FuncoesCusto, ManyCostsAskedAtOnceEqualEachProductsOwn)
{
    if (!Pronto()) return;
    quatroFontes();
    // 15: two lines of one instant in February: the higher price counts, per its own factor.
    produto(15, "P", 99, 1, 1);
    rodada(10006, 201, "2009-02-07 10:00:00.000", +1);
    linha(10006, 1, 15, 1, 3, "6", "6");
    linha(10006, 2, 15, 1, 2, "9", "9");
    produto(21, "I", 2.5);
    produto(22, "I", 5);
    produto(20, "C", 0, 4);
    componente(20, 21, 2);
    componente(20, 22, 1);
    SetPercentualDeCustoIndireto(10);
    const QList<qint32> produtos{11, 12, 13, 14, 15, 20, 21, 22, 99, 0, 11};
    const struct {
        int periodo;
        const char *custo15;
    } casos[] = {
        {30, "4,995"},    // February's last purchase: 9 / 2 × 1.11
        {20, "109,89"},   // no purchase in March: the register's 99 × 1.11
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.periodo);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("CálculoDoPreçoDeCusto"), c.periodo);
        FinalizaCusto();
        const QHash<qint32, Currency> juntos = PrecosDeCusto(produtos, Dia15);
        EXPECT_EQ(juntos.size(), 9);
        for (const qint32 p : produtos) {
            if (p == 0) continue;
            PrecoDeCusto(0);
            EXPECT_EQ(juntos.value(p), PrecoDeCusto(p, 0, Dia15)) << p;
        }
        EXPECT_EQ(juntos.value(15), dinheiro(c.custo15));
        // without recipes: the register and the three rungs of prices, whatever the count
        EXPECT_LE(statements([] { PrecosDeCusto({11, 12, 13, 14, 15, 21, 22, 99}, Dia15); }), 4);
        // A long list has the period's average read for every product bought and keeps the
        // listed ones: 11, bought in the period but not asked for, stays out.
        QList<qint32> longa{12, 13, 14, 15, 20, 21, 22, 99};
        for (int i = 5001; i <= 5300; ++i) longa << i;
        FinalizaCusto();
        const QHash<qint32, Currency> todos = PrecosDeCusto(longa, Dia15);
        EXPECT_EQ(todos.size(), longa.size());
        EXPECT_FALSE(todos.contains(11));
        for (const qint32 p : {12, 13, 14, 15, 20, 21, 22, 99}) EXPECT_EQ(todos.value(p), juntos.value(p)) << p;
    }
}

TEST_P(FuncoesCusto, ADatabaseErrorInsideARecipeReachesTheCaller)
{
    if (!Pronto()) return;
    produto(21, "I", 2.5);
    produto(20, "C");
    componente(20, 21, 2);
    // The component's monthly price cannot be read.
    exec("DROP TABLE Produtos_Preços");
    EXPECT_THROW(PrecoDeCusto(20, 0, Dia15), EDatabaseError);
}

TEST_P(FuncoesCusto, IdealPriceFollowsTheSitesRounding)
{
    if (!Pronto()) return;
    EXPECT_EQ(PrecoIdeal(dinheiro("10"), 33.333), dinheiro("13,33"));
    EXPECT_EQ(PrecoIdeal(dinheiro("10"), 33.35), dinheiro("13,33"));   // 13.335 cut
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("Arredondar"), 1);
    Funcoes::ResetConfig();
    EXPECT_EQ(PrecoIdeal(dinheiro("10"), 33.35), dinheiro("13,34"));   // 13.335 rounded
    Funcoes::ResetConfig();
}

TEST_P(FuncoesCusto, AccountBalanceCountsWhatWasPaidUpToTheDate)
{
    if (!Pronto()) return;
    exec("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (1, 'CAIXA', 'C'), (2, 'BANCO', 'B')");
    exec("INSERT INTO Lançamentos (Código, Unidade) VALUES (10001, 1)");
    exec("INSERT INTO Contas (Lançamento, Natureza, ValorPago, DataDePagamento, ContaCorrente) VALUES "
         "(10001, 1, 100, '2009-03-01 10:00:00.000', 1), (10001, -1, 30.5, '2009-03-15 12:00:00.000', 1), "
         "(10001, 1, 1000, '2009-03-16 10:00:00.000', 1), (10001, 1, 7, NULL, 1), (10001, 1, 50, '2009-03-01 10:00:00.000', 2)");
    EXPECT_EQ(SaldoAtual(1, Dia15), dinheiro("69,5"));
    EXPECT_EQ(SaldoAtual(2, Dia15), dinheiro("50"));
    EXPECT_EQ(SaldoAtual(3, Dia15), Currency());
}

class FuncoesCustoEstoque : public FuncoesCusto {
protected:
    void movimentos()
    {
        produto(14, "I", 12, 6);
        produto(21, "I", 2.5);
        exec("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES "
             "(14, 20090200, 1, 0, 10), (14, 20090100, 1, 0, 99), (21, 20090200, 1, 0, 3)");
        rodada(10001, 201, nullptr, +1, "2009-03-01 00:00:00.000");
        linha(10001, 1, 14, 5, 2, "1", "10");
        rodada(10002, 16, nullptr, -1, "2009-03-15 12:00:00.000");
        linha(10002, 1, 14, 4, 1, "1", "4");
        linha(10002, 2, 14, 1, 1, "1", "1", 0, 0, 2);   // sector 2
        rodada(10003, 16, nullptr, -1, "2009-03-16 08:00:00.000");
        linha(10003, 1, 14, 50, 1, "1", "50");
        rodada(10004, 16, nullptr, -1, "2009-02-28 23:00:00.000");
        linha(10004, 1, 14, 60, 1, "1", "60");
        rodada(10005, 16, nullptr, -1);                   // not delivered
        linha(10005, 1, 14, 70, 1, "1", "70");
    }
};

TEST_P(FuncoesCustoEstoque, StockIsTheClosedMonthPlusTheDeliveriesUpToTheDate)
{
    if (!Pronto()) return;
    exec("INSERT INTO Períodos (Código) VALUES (20090200)");
    movimentos();

    auto totais = rows(ViewEstoque(0, 0, 0, Dia15, false, 1));
    ASSERT_EQ(totais.size(), 2u);
    EXPECT_DOUBLE_EQ(totais[14].at(0).toDouble(), 10 + 10 - 4 - 1);
    EXPECT_DOUBLE_EQ(totais[14].at(1).toDouble(), 10 + 10 + 4 + 1);
    EXPECT_DOUBLE_EQ(totais[21].at(0).toDouble(), 3);

    totais = rows(ViewEstoque(0, 0, 14, Dia15, true, 1));
    ASSERT_EQ(totais.size(), 1u);
    EXPECT_DOUBLE_EQ(totais[14].at(0).toDouble(), 10 + 10);

    // Per branch and sector: the sector 2 line stands apart (columns Unidade, Setor, QDE).
    auto porSetor = rows(ViewEstoque(1, 2, 0, Dia15, false, 0));
    ASSERT_EQ(porSetor.size(), 1u);
    EXPECT_EQ(porSetor[14].at(1).toInt(), 2);
    EXPECT_DOUBLE_EQ(porSetor[14].at(2).toDouble(), -1);
}

TEST_P(FuncoesCustoEstoque, AnOpenPreviousMonthIsClosedFirstOrTheOperationEnds)
{
    if (!Pronto()) return;
    movimentos();
    const QString pergunta = q("O período de estoque 02/2009 não foi encerrado.\n\nVocê deseja encerrá-lo agora?");
    auto &boxes = ScriptedMessageBoxes::current();

    struct Case {
        const char *name;
        QList<int> answers;
        std::function<bool(TDateTime)> hook;
        int questions;
        bool builds;
    };
    int closings = 0;
    const auto fecha = [this, &closings](TDateTime mes) {
        ++closings;
        EXPECT_EQ(mes, TDateTime::encode(2009, 2, 1));
        exec("INSERT INTO Períodos (Código) VALUES (20090200)");
        return true;
    };
    const auto finge = [&closings](TDateTime) { ++closings; return true; };   // says closed, is not
    const std::vector<Case> cases = {
        {"declined", {Funcoes::IDNO}, fecha, 1, false},
        {"without a closing window", {Funcoes::IDYES}, {}, 1, false},
        {"closing failed", {Funcoes::IDYES}, [](TDateTime) { return false; }, 1, false},
        {"still open is asked again", {Funcoes::IDYES, Funcoes::IDNO}, finge, 2, false},
        {"closed now", {Funcoes::IDYES}, fecha, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        for (int a : c.answers) boxes.answer(a);
        EncerrarPeriodo = c.hook;
        QString sql;
        bool aborted = false;
        try {
            sql = ViewEstoque(0, 0, 14, Dia15, false, 1);
        } catch (const EAbort &) {
            aborted = true;
        }
        EXPECT_EQ(aborted, !c.builds);
        ASSERT_EQ(boxes.shown().size(), c.questions);
        for (const ShownBox &box : boxes.shown()) EXPECT_EQ(box.text, pergunta);
        if (c.builds) {
            EXPECT_DOUBLE_EQ(rows(sql)[14].at(0).toDouble(), 10 + 10 - 4 - 1);
        }
    }
    // Once closed, the month is known: no more questions, no more look-ups of Períodos.
    boxes.clear();
    EXPECT_EQ(statements([] { ViewEstoque(0, 0, 14, Dia15, false, 1); }), 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Months up to January 2001 are never asked about.
    EXPECT_NO_THROW(ViewEstoque(0, 0, 14, TDateTime::encode(2001, 2, 10), false, 1));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_P(FuncoesCustoEstoque, CommissionsCountMainLinesMarkedInLineAndLaunch)
{
    if (!Pronto()) return;
    produto(14, "I");
    // Launch 10001 (bit 64, discount 10 %): two rounds at 10 % and 5 %.
    rodada(10001, 17, "2009-03-15 12:00:00.000", -1, nullptr, 64, 10, 10);
    linha(10001, 1, 14, 1, 1, "33,33", "33,33", 0, 64);    // earns
    linha(10001, 2, 14, 1, 1, "50", "50", 0, 0);           // not marked
    linha(10001, 1, 14, 1, 1, "30", "30", 1, 64);          // a component line
    exec("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Comissão) VALUES (10011, 10001, -1, 1, 5)");
    linha(10011, 1, 14, 1, 1, "20", "20", 0, 64);
    exec("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Comissão) VALUES (10012, 10001, 1, 1, 5)");
    linha(10012, 1, 14, 1, 1, "500", "500", 0, 64);        // an entry round
    // Launch 10002 without bit 64: its marked lines earn nothing.
    rodada(10002, 17, "2009-03-15 12:00:00.000", -1, nullptr, 0, 0, 10);
    linha(10002, 1, 14, 1, 1, "80", "80", 0, 64);

    QMap<QString, std::pair<Currency, Currency>> porRodada;
    DataBase::TConsultaAvulsa rodadas(ViewComissao(false));
    for (rodadas->First(); !rodadas->Eof(); rodadas->Next())
        porRodada[rodadas->FieldByName(q("Lançamento"))->AsString() + u'/' + rodadas->FieldByName(q("Comissão"))->AsString()] = {
            rodadas->FieldByName(q("PreçoTotal"))->AsCurrency(), rodadas->FieldByName(q("ValorDaComissão"))->AsCurrency()};
    ASSERT_EQ(porRodada.size(), 3);
    // 33.33 × 10 % × 90 % = 2.9997, cut to 2.99.
    EXPECT_EQ(porRodada.value(q("10001/10")), std::make_pair(dinheiro("83,33"), dinheiro("2,99")));
    EXPECT_EQ(porRodada.value(q("10001/5")), std::make_pair(dinheiro("20"), dinheiro("0,9")));
    EXPECT_EQ(porRodada.value(q("10002/10")), std::make_pair(dinheiro("80"), Currency()));

    const auto porLancamento = rows(ViewComissao(true));
    ASSERT_EQ(porLancamento.size(), 2u);
    EXPECT_EQ(Funcoes::VarAsCurrency(porLancamento.at(10001).at(0)), dinheiro("103,33"));
    EXPECT_EQ(Funcoes::VarAsCurrency(porLancamento.at(10001).at(1)), dinheiro("3,89"));
    EXPECT_EQ(Funcoes::VarAsCurrency(porLancamento.at(10002).at(1)), Currency());
}

INSTANTIATE_ENGINES(FuncoesCusto);
INSTANTIATE_ENGINES(FuncoesCustoEstoque);
