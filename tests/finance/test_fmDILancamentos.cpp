// The entries report on both engines: a launch code overrides every other filter, a cash
// session replaces the period, a service charge without the commission bit is marked, rounds
// and accounts of no nature are hidden, removed launches never show, and the summary counts
// the launches by service kind.

#include "AjudaDosRelatorios.h"
#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataSetSQL.h"
#include "finance/fmDILancamentos.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

using AjudaDosRelatorios::Linha;

class Lancamentos : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conexao_ = valor(u8("SELECT MAX(Código) FROM Conexões")).toInt();
        for (const QString &sql : {
                 u8("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"),
                 u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (10, 'CERVEJA', 'P', 1, 'UN', "
                    "'UN'), (11, 'AGUA', 'P', 1, 'UN', 'UN'), (12, 'PICANHA', 'P', 1, 'KG', 'KG')"),
                 u8("INSERT INTO Sessões (Código) VALUES (77)"),
                 u8("INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (77, ") + QString::number(conexao_) + u8(")"),
                 // a table without the commission bit; one with it; a delivery; one of last month
                 // emitted by the session's connection; a removed one
                 u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Tipo, Atendimento, Status, DataDeEmissão, "
                    "ConexãoDaEmissão, ValorDoLançamento, Encargos, ValorTotal, Memorando) VALUES "
                    "(500, 1, '1.01', 7, 17, 12, 0, '2026-03-05 20:00:00.000', NULL, 100, 10, 110, 'JANTAR'), "
                    "(501, 1, '1.01', NULL, 17, 13, 64, '2026-03-06 21:00:00.000', NULL, 50, 5, 55, NULL), "
                    "(502, 1, '1.01', 8, 22, 14, 0, '2026-03-07 00:00:00.000', NULL, 30, 0, 30, NULL), "
                    "(503, 1, '1.01', NULL, 17, 15, 0, '2026-02-01 10:00:00.000', ") + QString::number(conexao_) +
                     u8(", 20, 0, 20, NULL), "
                        "(504, 1, '1.01', NULL, 17, 16, 1, '2026-03-08 10:00:00.000', NULL, 999, 0, 999, NULL)"),
                 u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (900, 500, -1, 1), (901, 500, 0, 1), "
                    "(902, 501, -1, 1)"),
                 u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Fator, Status) "
                    "VALUES (900, 1, 0, 10, 2, 5, 10, 1, 64), (900, 2, 0, 12, 1.25, 80, 100, 1, 0), (901, 1, 0, 11, 3, 2, 6, "
                    "1, 0), (902, 1, 0, 10, 1, 5, 5, 1, 64)"),
                 u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                    "ValorPago, DataDePagamento) VALUES "
                    "(30, 500, 1, 1, '2026-03-05 00:00:00.000', 110, 110, '2026-03-05 20:00:00.000'), "
                    "(31, 500, 0, 1, '2026-03-05 00:00:00.000', 777, NULL, NULL)"),
             })
            conn().Execute(sql);
    }
    AjudaDosRelatorios::TMostrado executa(const std::function<void(T_fmDILancamentos &)> &mais = {})
    {
        AjudaDosRelatorios::Captura captura;
        T_fmDILancamentos d;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        AjudaDosRelatorios::DigitaData(&d, "dpDataInicial", u8("01032026"));
        AjudaDosRelatorios::DigitaData(&d, "dpDataFinal", u8("31032026"));
        if (mais) mais(d);
        d.buOK->click();
        return captura.m;
    }
    int conexao_ = 0;
};

TEST_P(Lancamentos, ThePeriodListsRoundsItemsAndAccountsOfLiveNaturesAndCountsByKind)
{
    if (IsSkipped()) return;
    const auto m = executa();
    ASSERT_EQ(m.Vezes, 1);
    const QString &t = m.Texto;
    EXPECT_EQ(m.Titulo, u8("Lançamentos"));
    // the service charge without the commission bit marks the launch, never its items
    EXPECT_TRUE(Linha(t, FuncoesGerais::MultID(500)).endsWith(u8(", JANTAR **SEM COMISSÃO**"))) << t.toStdString();
    EXPECT_TRUE(Linha(t, u8("0010 CERVEJA")).startsWith(u8("0010 CERVEJA"))) << t.toStdString();
    // with the bit, the items that earn commission are marked and the launch is not
    EXPECT_FALSE(Linha(t, FuncoesGerais::MultID(501)).contains(u8("SEM COMISSÃO"))) << t.toStdString();
    EXPECT_EQ(Linha(t, u8("#0010")), u8("#0010 CERVEJA 5,00 1 UN 5,00")) << t.toStdString();
    // the weight unit's three decimals
    EXPECT_EQ(Linha(t, u8("0012 PICANHA")), u8("0012 PICANHA 80,00 1,250 KG 100,00")) << t.toStdString();
    // the round of no nature, its water and the account of no nature are hidden
    EXPECT_FALSE(t.contains(u8("AGUA"))) << t.toStdString();
    EXPECT_FALSE(t.contains(u8("777"))) << t.toStdString();
    EXPECT_TRUE(Linha(t, FuncoesGerais::MultID(30) + u8(" Cr")).startsWith(FuncoesGerais::MultID(30) + u8(" Cr 05/03/2026 110,00 DIN")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(u8("Total das contas: 1"))) << t.toStdString();
    // last month's and the removed launch are out
    EXPECT_FALSE(t.contains(FuncoesGerais::MultID(503) + u' ')) << t.toStdString();
    EXPECT_FALSE(t.contains(FuncoesGerais::MultID(504) + u' ')) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("TOTAL GERAL: 2 mesas; 1 delivery"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("Valor: 180,00"))) << t.toStdString();
}

TEST_P(Lancamentos, ALaunchCodeOverridesEveryFilterAndASessionReplacesThePeriod)
{
    if (IsSkipped()) return;
    struct TCaso {
        const char *controle, *texto;
        QList<int> mostrados;
    } casos[] = {
        // the code wins over the period and the session
        {"edLancamento", "503", {503}},
        // the session's launches whatever their dates
        {"edSessao", "77", {503}},
        // a removed launch stays out even by its code
        {"edLancamento", "504", {}},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.texto);
        const auto m = executa([&](T_fmDILancamentos &d) {
            digita(&d, c.controle, u8(c.texto));
            if (QString::fromLatin1(c.controle) == u8("edLancamento")) digita(&d, "edSessao", u8("77"));
        });
        for (int l : {500, 501, 502, 503, 504})
            EXPECT_EQ(m.Texto.contains(FuncoesGerais::MultID(l) + u' '), c.mostrados.contains(l)) << l << m.Texto.toStdString();
    }
}

TEST_P(Lancamentos, FiltersAreBoundConditions)
{
    if (IsSkipped()) return;
    struct TCaso {
        const char *nome;
        std::function<void(fmDILancamentos::TParametros &)> ajusta;
        QList<int> lancamentos;
    } casos[] = {
        {"cliente", [](auto &p) { p.Cliente = {7, u8("ANA")}; }, {500}},
        {"produto", [](auto &p) { p.Produto = {10, u8("CERVEJA")}; }, {500, 501}},
        // the water sits in a cancelled round only
        {"produto de rodada cancelada", [](auto &p) { p.Produto = {11, u8("AGUA")}; }, {}},
        {"forma de atendimento", [](auto &p) { p.FormaDeAtendimento = 6, p.NomeDaForma = u8("Delivery"); }, {502}},
        {"atendimento", [](auto &p) { p.Atendimento = 13; }, {501}},
        {"categoria", [](auto &p) { p.Categoria = {1, u8("BEBIDAS")}; }, {500, 501}},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        fmDILancamentos::TParametros p;
        p.Competencia = 3;
        p.De = TDateTime::encode(2026, 3, 1);
        p.Ate = TDateTime::encode(2026, 3, 31, 23, 59, 59, 997);
        c.ajusta(p);
        const auto condicoes = fmDILancamentos::Condicoes(p);
        TQuery q;
        q.SetSQL(fmDILancamentos::Sql(condicoes));
        RelatoriosFinanceiros::AplicaValores(&q, condicoes.Valores);
        DataBase::AbreDataSet(&q);
        QList<int> achados;
        for (q.First(); !q.Eof(); q.Next()) achados << q.FieldByName(u8("Lançamento"))->AsInteger();
        EXPECT_EQ(achados, c.lancamentos);
    }
}

TEST_P(Lancamentos, ARoundCutByAPageBreakHasItsHeadingsAgainOnTheNextPage)
{
    if (IsSkipped()) return;
    // the delivery gets one round long enough for two pages
    conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (903, 502, -1, 1)"));
    for (int i = 1; i <= 80; ++i)
        conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Fator, Status) "
                          "VALUES (903, ") +
                       QString::number(i) + u8(", 0, 11, 1, 2, 2, 1, 0)"));
    const auto m = executa([](T_fmDILancamentos &d) { digita(&d, "edLancamento", u8("502")); });
    ASSERT_EQ(m.Vezes, 1);
    const QStringList paginas = m.Texto.split(u'\f');
    ASSERT_GE(paginas.size(), 2) << m.Texto.toStdString();
    const QString cabecalho = u8("Pedido:") + FuncoesGerais::MultID(903) + u8(";(Saída);");
    for (int n = 1; n < paginas.size(); ++n) {
        SCOPED_TRACE(n);
        const QString &p = paginas[n];
        const qsizetype titulos = p.indexOf(u8("Produto/Serviço Preço QDE UN Prc. Total")), rodada = p.indexOf(cabecalho),
                        item = p.indexOf(u8("0011 AGUA"));
        // the titles, then the round's header, then its items, each once
        ASSERT_GE(titulos, 0) << p.toStdString();
        EXPECT_LT(titulos, rodada) << p.toStdString();
        EXPECT_LT(rodada, item) << p.toStdString();
        EXPECT_EQ(p.count(cabecalho), 1) << p.toStdString();
    }
    // every item printed once, the summary's page included
    EXPECT_EQ(m.Texto.count(u8("0011 AGUA")), 80);
    EXPECT_TRUE(paginas.back().contains(u8("TOTAL GERAL: 1 delivery"))) << paginas.back().toStdString();
}

INSTANTIATE_ENGINES(Lancamentos);

} // namespace
