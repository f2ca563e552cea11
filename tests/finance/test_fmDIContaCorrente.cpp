// The current account statement on both engines: the balance before the period counts what
// was paid strictly before its start (a payment at 23:59:59.700 the day before included, one
// at the start itself a movement), the date printed once per day and page, midnight without a
// time, the slip's settlement code only where a settlement row exists, every account under
// "(Todas)" with the summary, and a chosen account without it.

#include "AjudaDosRelatorios.h"
#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/values/FuncoesDatas.h"
#include "finance/fmDIContaCorrente.h"
#include "shell/relatorios/Relatorio.h"

#include <QtWidgets/QPushButton>

namespace {

using AjudaDosRelatorios::Linha;

class Extrato : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'BANCO X', 1, 'B')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (10, 'CERVEJA', 'P', 1, 'UN', 'UN'), "
                 "(11, 'AGUA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Fornecedor, DataDeEmissão, Memorando, NF, "
                 "NFSérie) VALUES (800, 1, '1.01', 7, NULL, '2026-03-09 20:00:00.000', 'MESA 3', 1234, 'A'), "
                 "(801, 1, '2.01', NULL, 5, '2026-03-01 00:00:00.000', NULL, NULL, NULL)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (900, 800, -1, 1)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Fator) VALUES "
                 "(900, 1, 0, 10, 2, 5, 10, 1), (900, 2, 0, 11, 0, 0, 0, 1)",
                 // 100 paid the day before, 700 ms before midnight; 40 and 15 at midnight; 25 and 30
                 // by slip in the afternoon, only the second with its settlement row
                 "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, ContaCorrente, DataDeVencimento, "
                 "ValorDaConta, ValorPago, DataDePagamento) VALUES "
                 "(10, 800, 1, 1, 1, '2026-03-09 00:00:00.000', 100, 100, '2026-03-09 23:59:59.700'), "
                 "(11, 800, 1, 1, 1, '2026-03-10 00:00:00.000', 40, 40, '2026-03-10 00:00:00.000'), "
                 "(12, 801, -1, 1, 1, '2026-03-10 00:00:00.000', 15, 15, '2026-03-10 00:00:00.000'), "
                 "(13, 800, 1, 4, 1, '2026-03-10 00:00:00.000', 25, 25, '2026-03-10 14:30:00.000'), "
                 "(14, 800, 1, 4, 1, '2026-03-10 00:00:00.000', 30, 30, '2026-03-10 14:45:00.000'), "
                 "(15, 800, 0, 1, 1, '2026-03-10 00:00:00.000', 999, 999, '2026-03-10 15:00:00.000')",
                 "INSERT INTO Contas_BL (Conta, CódigoDeBaixa, UsadoParaBaixa) VALUES (14, 123456789012345, 1)",
             })
            conn().Execute(u8(sql));
    }
    // The dialog over 10/03/2026, typed as the operator types it; its report.
    AjudaDosRelatorios::TMostrado executa(const std::function<void(T_fmDIContaCorrente &)> &mais = {})
    {
        AjudaDosRelatorios::Captura captura;
        T_fmDIContaCorrente d;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        AjudaDosRelatorios::DigitaData(&d, "dpDataInicial", u8("10032026"));
        AjudaDosRelatorios::DigitaData(&d, "dpDataFinal", u8("10032026"));
        EXPECT_EQ(d.dpDataInicial->date(), QDate(2026, 3, 10));
        EXPECT_EQ(d.dpHoraFinal->time(), QTime(23, 59, 59));
        if (mais) mais(d);
        d.buOK->click();
        return captura.m;
    }
};

TEST_P(Extrato, PreviousBalanceIsEverythingStrictlyBeforeTheStart)
{
    if (IsSkipped()) return;
    const auto m = executa();
    ASSERT_EQ(m.Vezes, 1);
    EXPECT_EQ(m.Tag, 0);
    EXPECT_EQ(m.Titulo, u8("Contas Correntes"));
    const QString &t = m.Texto;
    // the 23:59:59.700 payment is in the balance before; the one at 00:00:00 is a movement
    EXPECT_EQ(Linha(t, u8("CAIXA")), u8("CAIXA 100,00")) << t.toStdString();
    // midnight: the date without a time, and nothing on the repeated day
    EXPECT_EQ(Linha(t, u8("10/03/2026 VENDAS")),
              u8("10/03/2026 VENDAS ANA ") + FuncoesGerais::MultID(11) +
                  u8(" 09/03/2026, MESA 3, nf 1.234A;AGUA;CERVEJA (2) 40,00 - 140,00"))
        << t.toStdString();
    EXPECT_EQ(Linha(t, u8("ALUGUEL")), u8("ALUGUEL BEBIDAS SA ") + FuncoesGerais::MultID(12) + u8(" 01/03/2026 - 15,00 125,00"))
        << t.toStdString();
    // the afternoon: the time alone; a settlement code only where a settlement row exists
    EXPECT_TRUE(Linha(t, u8("14:30")).startsWith(u8("14:30 VENDAS ANA ") + FuncoesGerais::MultID(13) +
                                                u8(" 09/03/2026, MESA 3, nf 1.234A;AGUA")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(u8(", CB 1/234-56.789.012.345;AGUA"))) << t.toStdString();
    EXPECT_EQ(t.count(u8(", CB ")), 1);
    EXPECT_FALSE(t.contains(u8("999"))) << "a removed account is no movement";
    // every account, the one without movements with its header only, and the summary
    EXPECT_EQ(Linha(t, u8("BANCO X")), u8("BANCO X 0,00"));
    EXPECT_EQ(Linha(t, u8("Total:")), u8("Total: 95,00 15,00"));
    EXPECT_EQ(Linha(t, u8("Total Geral:")), u8("Total Geral: 95,00 15,00 180,00"));
    EXPECT_TRUE(m.Criterios.startsWith(u8("Pagamento "))) << m.Criterios.toStdString();
}

TEST_P(Extrato, AChosenAccountPrintsWithoutTheSummary)
{
    if (IsSkipped()) return;
    const auto m = executa([](T_fmDIContaCorrente &d) {
        d.llContaCorrente->setFocus();
        Teclado::Digita(u8("BANCO"));
        Teclado::Pressiona(Qt::Key_Tab);
    });
    EXPECT_FALSE(m.Sumario);
    EXPECT_EQ(Linha(m.Texto, u8("BANCO X")), u8("BANCO X 0,00")) << m.Texto.toStdString();
    EXPECT_FALSE(m.Texto.contains(u8("CAIXA")));
    EXPECT_FALSE(m.Texto.contains(u8("Total Geral:")));
}

TEST_P(Extrato, TheDateComesAgainAfterAPageBreak)
{
    if (IsSkipped()) return;
    // enough movements of one day for a second page
    conn().Execute(u8("DELETE FROM Contas_BL"));
    conn().Execute(u8("DELETE FROM Contas"));
    for (int i = 0; i < 70; ++i)
        conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, ContaCorrente, DataDeVencimento, "
                          "ValorDaConta, ValorPago, DataDePagamento) VALUES (:C, 801, -1, 1, 1, '2026-03-10 00:00:00.000', 1, 1, "
                          "'2026-03-10 10:00:00.000')"),
                       {100 + i});
    const auto m = executa();
    ASSERT_GE(m.Paginas, 2) << m.Texto.toStdString();
    EXPECT_EQ(m.Texto.count(u8("10/03/2026 10:00")), m.Paginas) << m.Texto.toStdString();
    EXPECT_EQ(m.Texto.count(u8("           10:00 ALUGUEL")) + m.Paginas, 70) << m.Texto.toStdString();
}

TEST(ExtratoSemBanco, SettlementCodesAreWrittenInTheirGroups)
{
    const struct {
        qint64 codigo;
        const char *texto;
    } casos[] = {{123456789012345, "1/234-56.789.012.345"}, {5, "0/000-00.000.000.005"}, {98765432109876543, "987/654-32.109.876.543"}};
    for (const auto &c : casos) EXPECT_EQ(fmDIContaCorrente::CodigoDeBaixa(c.codigo), u8(c.texto));
}

INSTANTIATE_ENGINES(Extrato);

} // namespace
