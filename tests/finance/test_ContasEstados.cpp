// The states of an account recognised by their SQL on both engines (each account in exactly
// one; deleted and negotiated told apart by bit 128 alone), the operations' rights, and the
// writer's rule for the paid amount of an account written without one.

#include "FixtureFinanceira.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "finance/ContasEstados.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>

namespace CE = ContasEstados;

// Needs no database, so it is a plain TEST and runs once. A right depends on the operation and on
// the sign of the nature, while the name depends on the operation alone.
TEST(ContasEstados, RightsOfTheOperations)
{
    // An empty right does not by itself mean an unknown operation: opBaixarParcialmente has a name
    // and no right, while 15 gets an empty string for both.
    const struct {
        int operacao, natureza;
        const char *direito, *nome;
    } casos[] = {
        {CE::opBaixar, 1, "opParcRBai_001", "Baixar"},
        {CE::opCancelarBaixa, -1, "opParcDCBa", "Cancelar Baixa"},
        {CE::opValorDaConta, -1, "opParcDVlc", "Valor da conta"},
        {CE::opAutorizar, -1, "opParcDAtX", "Autorizar"},
        {CE::opBaixarParcialmente, 1, "", "Baixar Parcialmente"},   // enabled by the settlement's right
        {CE::opVisualizar, 1, "", "Visualizar"},
        {15, 1, "", ""},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(CE::Direito(c.operacao, c.natureza), QString::fromLatin1(c.direito)) << c.operacao;
        EXPECT_EQ(CE::NomeDaOperacao(c.operacao), u8(c.nome)) << c.operacao;
    }
}

// Inserts its own few registers and borrows only the static Esquece from FinanceiroDb, so no user
// is logged in and no rights hook is set here.
class ContasEstadosDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so it has to be
        // checked again before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        FinanceiroDb::Esquece();
        // Rows come after those they refer to. Accounts 3 and 4 both have nature 0 and bit 2 set
        // (130 = 128 + 2, 13314 = 8192 + 4096 + 1024 + 2), so only bit 128 separates them. Account
        // 5 has a payment date and is still deleted, because its nature is 0.
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES ('1.01', 'VENDAS', '101', 1, 1)",
                 "INSERT INTO Clientes (Código, Nome) VALUES (7, 'ANA')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DIN', 1), "
                 "(3, 'CARTÃO', 'CAR', 3)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente) VALUES (10001, 1, '1.01', 7)",
                 // 1 open, 2 settled, 3 negotiated, 4 deleted (other bits set), 5 deleted, 6 settled payable
                 "INSERT INTO Contas (Código, Lançamento, Natureza, Status, ValorDaConta, DataDePagamento) VALUES "
                 "(1, 10001, 1, 0, 10, NULL), "
                 "(2, 10001, 1, 1024, 10, '2026-03-10 00:00:00.000'), "
                 "(3, 10001, 0, 130, 10, '2026-03-10 00:00:00.000'), "
                 "(4, 10001, 0, 13314, 10, NULL), "
                 "(5, 10001, 0, 0, 10, '2026-03-10 00:00:00.000'), "
                 "(6, 10001, -1, 128, 10, '2026-03-11 00:00:00.000')",
             })
            conn().Execute(u8(sql));
    }
    void TearDown() override
    {
        if (!IsSkipped()) FinanceiroDb::Esquece();
        SchemaDatabaseTest::TearDown();
    }
    // The condition is pasted in as it stands, so it may use the aliases C and L. The ordering by
    // code lets the result be compared directly with a list in ascending order.
    QList<int> codigos(const QString &condicao)
    {
        QList<int> l;
        for (const auto &r : conn().Select(u8("SELECT C.Código FROM Contas C INNER JOIN Lançamentos L ON L.Código = "
                                              "C.Lançamento WHERE ") + condicao + u8(" ORDER BY C.Código")).rows)
            l << Funcoes::VarAsInteger(r[0]);
        return l;
    }
};

TEST_P(ContasEstadosDb, EachAccountIsInExactlyOneState)
{
    const struct {
        const char *estado;
        QString condicao;
        QList<int> contas;
    } casos[] = {
        {"open", CE::EmAberto(), {1}},
        {"settled", CE::Efetivadas(), {2, 6}},   // bit 128 means nothing while the account is live
        {"negotiated", CE::Negociadas(), {3}},
        {"deleted", CE::Excluidas(), {4, 5}},
        {"live", CE::Vivas(), {1, 2, 6}},
        {"live or negotiated", CE::Vivas(true), {1, 2, 3, 6}},
    };
    QList<int> todas;
    for (const auto &c : casos) {
        EXPECT_EQ(codigos(c.condicao), c.contas) << c.estado << ": " << c.condicao.toStdString();
        // The live conditions overlap the other states and would bring accounts in twice.
        if (QByteArray(c.estado).startsWith("live")) continue;
        // Gathers the expected lists, which the comparison above ties to what the queries return.
        todas << c.contas;
    }
    // The states are joined as 1, 2, 6, 3, 4, 5, hence the sort. An account listed under two
    // states would appear twice and fail the comparison.
    std::sort(todas.begin(), todas.end());
    EXPECT_EQ(todas, (QList<int>{1, 2, 3, 4, 5, 6}));
}

// The writer fills a paid amount of 0 with the total only for a settled account or a species
// paid on the spot (cheque, card, ticket); otherwise 0 stays.
TEST_P(ContasEstadosDb, APaidAmountOfZeroIsFilledOnlyWhenItWasPaid)
{
    const struct {
        qint16 forma;
        bool liquidada;
        double pago;
    } casos[] = {{1, false, 0}, {3, false, 105}, {1, true, 105}};
    for (const auto &c : casos) {
        FuncoesGrava::TInfoConta conta;
        conta.Lancamento = 10001;
        conta.Natureza = 1;
        conta.FormaDePagamento = c.forma;
        conta.DataDeVencimento = TDateTime::encode(2026, 3, 10);
        // Without this date the account is unsettled, and only its payment form can cause the
        // filling.
        if (c.liquidada) conta.DataDePagamento = TDateTime::encode(2026, 3, 10);
        conta.ValorDaConta = Currency::fromDouble(100);
        conta.Acrescimos = Currency::fromDouble(7);
        // The total is 100 + 7 - 2 = 105, the amount expected wherever the zero is replaced.
        conta.Descontos = Currency::fromDouble(2);
        FuncoesGrava::SetConta(1, conta);
        // The code is not assigned here: the test relies on SetConta leaving it in conta.
        const TSqlRows r = conn().Select(u8("SELECT ValorPago FROM Contas WHERE Código = :C"), {conta.Codigo});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(r.rows[0][0]), c.pago) << c.forma << " " << c.liquidada;
    }
}

INSTANTIATE_ENGINES(ContasEstadosDb);
