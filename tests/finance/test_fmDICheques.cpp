// The cheques report and the cheque copies on both engines: a cheque that paid two accounts is
// one line of their sum and one face with the amount in words and the company's city, a cheque
// without a payee shows "(Sem favorecido)", the agency waits for a bank, and a report lock
// refuses "(Todos)" before anything runs.

#include "AjudaDosRelatorios.h"
#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/values/FuncoesExtenso.h"
#include "finance/fmDICheques.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

using AjudaDosRelatorios::Linha;

// Drives two report dialogs, the cheques list and the cheque copies, as an operator would and
// reads back the text they produce. SetUp seeds four accounts with cheque rows; executa then opens
// a dialog over March 2026, lets the test adjust it, presses OK and returns the captured report.
// The expected strings are worked out from the seeded numbers, so a changed row has to be followed
// through the tests. TearDown puts the report lock back to 0.
class Cheques : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // checked again here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Launches go in before their accounts, and accounts before their cheque rows, since each
        // names the earlier row by code. Accounts 20 and 21 carry the same bank, agency, account,
        // series and number, which makes them one cheque of 60 + 40 = 100; account 22 is unpaid
        // and worth 80 - 5 = 75; account 23 has nature 0.
        for (const char *sql : {
                 "UPDATE Unidades SET Cidade = 'Santos' WHERE Código = 1",
                 "INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO DO BRASIL'), (237, 'BRADESCO')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Fornecedor, DataDeEmissão, Memorando) VALUES "
                 "(800, 1, '2.01', NULL, 5, '2026-03-02 09:00:00.000', 'MARÇO'), (801, 1, '1.01', 7, NULL, '2026-03-03 00:00:00.000', NULL)",
                 // one cheque of ours paid the rent in two accounts; one received from ANA is still open;
                 // a removed account's cheque never shows
                 "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, ContaCorrente, DataDeVencimento, "
                 "ValorDaConta, Descontos, ValorPago, DataDePagamento) VALUES "
                 "(20, 800, -1, 2, 1, '2026-03-05 00:00:00.000', 60, NULL, 60, '2026-03-05 10:00:00.000'), "
                 "(21, 800, -1, 2, 1, '2026-03-06 00:00:00.000', 40, NULL, 40, '2026-03-05 10:00:00.000'), "
                 "(22, 801, 1, 2, 1, '2026-03-07 00:00:00.000', 80, 5, NULL, NULL), "
                 "(23, 801, 0, 2, 1, '2026-03-07 00:00:00.000', 999, NULL, NULL, NULL)",
                 "INSERT INTO Contas_CH (Conta, Banco, Agência, Conta2, DVConta2, Série, Número, DVNúmero, Data, Favorecido) VALUES "
                 "(20, 1, 1234, 55555, '7', 'A', 100, '1', '2026-03-05 00:00:00.000', NULL), "
                 "(21, 1, 1234, 55555, '7', 'A', 100, '1', '2026-03-05 00:00:00.000', NULL), "
                 "(22, 237, 99, 123, 'X', 'B', 4567, '2', '2026-03-07 00:00:00.000', 'OUTRO NOME'), "
                 "(23, 237, 99, 123, 'X', 'B', 9999, '2', '2026-03-07 00:00:00.000', NULL)",
             })
            conn().Execute(u8(sql));
        // Comes after the UPDATE of Unidades, so that the copies show 'Santos' and not a city
        // remembered from before.
        Funcoes::EsqueceDadosDaEmpresa();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            configura("BloquearRelatórios", 0);
            Funcoes::EsqueceDadosDaEmpresa();
        }
        FinanceiroDb::TearDown();
    }
    template <typename D> AjudaDosRelatorios::TMostrado executa(const std::function<void(D &)> &mais = {})
    {
        // Declared before the dialog, so it is destroyed after it and can record for as long as
        // the dialog lives.
        AjudaDosRelatorios::Captura captura;
        D d;
        d.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        AjudaDosRelatorios::DigitaData(&d, "dpDataInicial", u8("01032026"));
        AjudaDosRelatorios::DigitaData(&d, "dpDataFinal", u8("31032026"));
        // The test's changes come after the period and before OK, so they count in the run. This
        // is also the moment to inspect widgets, since the dialog is gone once executa returns.
        if (mais) mais(d);
        d.buOK->click();
        return captura.m;
    }
};

TEST_P(Cheques, ACheckThatPaidTwoAccountsIsOneLineOfTheirSum)
{
    if (IsSkipped()) return;
    const auto m = executa<T_fmDICheques>([](T_fmDICheques &d) { AjudaDosRelatorios::Escolhe(&d, "cbCompetencia", u8("Data do Cheque")); });
    ASSERT_EQ(m.Vezes, 1);
    const QString &t = m.Texto;
    EXPECT_EQ(Linha(t, u8("Despesas Efetivadas")), u8("Despesas Efetivadas")) << t.toStdString();
    // Bank 1 is padded to 001, account 55555 with digit 7 becomes 0.055.555-7 and number 100 with
    // digit 1 becomes 0.000.100-1. The payee is NULL in both rows; the name is that of launch
    // 800's supplier.
    EXPECT_EQ(Linha(t, u8("001/1234")), u8("001/1234 cc 0.055.555-7 ch 0.000.100-1 BEBIDAS SA 05/03/2026 100,00")) << t.toStdString();
    // the customer's name wins over the name on the cheque; an open one counts its value less discounts
    EXPECT_EQ(Linha(t, u8("237/0099")), u8("237/0099 cc 0.000.123-X ch 0.004.567-2 ANA 07/03/2026 75,00")) << t.toStdString();
    EXPECT_EQ(Linha(t, u8("Total de Receitas Em aberto:")), u8("Total de Receitas Em aberto: 1 cheque 75,00"));
    // Number 9999 would print as 0.009.999-2, so its grouped tail is what to look for.
    EXPECT_FALSE(t.contains(u8("9.999"))) << "a removed account's cheque";
    EXPECT_TRUE(m.Criterios.startsWith(u8("Data do Cheque "))) << m.Criterios.toStdString();
}

TEST_P(Cheques, TheNatureAndPositionBoxesAndTheNestedChequeFilters)
{
    if (IsSkipped()) return;
    auto m = executa<T_fmDICheques>([](T_fmDICheques &d) {
        // The key goes to the focused box and Space toggles it, so this relies on the box starting
        // checked.
        d.chDespesas->setFocus();
        Teclado::Pressiona(Qt::Key_Space);   // revenues only
        // the agency waits for a bank; a bank typed enables it
        EXPECT_FALSE(d.edAgencia->isEnabled());
        digita(&d, "edBanco", u8("237"));
        EXPECT_TRUE(d.edAgencia->isEnabled());
        EXPECT_FALSE(d.edConta2->isEnabled());
        digita(&d, "edAgencia", u8("99"));
        EXPECT_TRUE(d.edConta2->isEnabled());
    });
    EXPECT_FALSE(m.Texto.contains(u8("BEBIDAS"))) << m.Texto.toStdString();
    EXPECT_TRUE(m.Texto.contains(u8("ANA"))) << m.Texto.toStdString();
    EXPECT_TRUE(m.Criterios.contains(u8("Banco: BRADESCO;Agência: 0099"))) << m.Criterios.toStdString();
}

TEST_P(Cheques, CopiesShowOneFaceWithTheAmountInWords)
{
    if (IsSkipped()) return;
    const auto m = executa<T_fmDICopiasDeCheques>([](T_fmDICopiasDeCheques &d) {
        AjudaDosRelatorios::Escolhe(&d, "cbCompetencia", u8("Pagamento"));
    });
    ASSERT_EQ(m.Vezes, 1);
    const QString &t = m.Texto;
    EXPECT_EQ(m.Titulo, u8("Cópias de Cheques"));
    EXPECT_EQ(t.count(u8("Pague por este cheque a quantia de: ")), 1) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("Pague por este cheque a quantia de: ") + Funcoes::ExtensoDeGrana(Currency(100)))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("=100,00="))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("para: (Sem favorecido)  ou à sua ordem"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("cc: CAIXA Santos, 5 de março de 2026"))) << t.toStdString();
    EXPECT_TRUE(t.contains(FuncoesGerais::MultID(20) + u8(" 02/03/2026 09:00; "))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8(", ALUGUEL de BEBIDAS SA MARÇO"))) << t.toStdString();
    // The total counts accounts, not faces: 20 and 21 make two although they print as one cheque.
    EXPECT_TRUE(t.contains(u8("Total Geral: 2 contas"))) << t.toStdString();
    // revenues are not the company's cheques
    EXPECT_FALSE(t.contains(u8("4.567"))) << t.toStdString();
}

TEST_P(Cheques, AReportLockRefusesAllDatesBeforeAnythingRuns)
{
    if (IsSkipped()) return;
    configura("BloquearRelatórios", 30);
    for (bool copias : {false, true}) {
        // Boxes from the previous pass would otherwise add to the single one expected below.
        caixas().clear();
        AjudaDosRelatorios::TMostrado m;
        if (copias)
            m = executa<T_fmDICopiasDeCheques>([](auto &d) { AjudaDosRelatorios::Escolhe(&d, "cbCompetencia", u8("(Todos)")); });
        else
            m = executa<T_fmDICheques>([](auto &d) { AjudaDosRelatorios::Escolhe(&d, "cbCompetencia", u8("(Todos)")); });
        EXPECT_EQ(m.Vezes, 0) << copias;
        ASSERT_EQ(caixas().shown().size(), 1) << copias;
        EXPECT_EQ(caixas().shown().first().text, u8("Por favor, informe uma data.")) << copias;
    }
}

INSTANTIATE_ENGINES(Cheques);

} // namespace
