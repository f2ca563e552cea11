// Account records on a real database: every payment species written and read back with its
// cheque or card detail, the amount paid on the spot, the details an update keeps or replaces,
// the neutral accounts a launch leaves out, the key the insert itself created, and the delete.

#include "RecordsDatabase.h"
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>

using namespace FuncoesGrava;

namespace {

// The launch that SetUp creates and that the accounts built here belong to.
constexpr qint32 Lancamento = 10000;

// An account of the launch with a cheque and a card detail filled in: the writer keeps only the
// one its payment form's species calls for.
TInfoConta conta(qint16 forma)
{
    TInfoConta c;
    c.Lancamento = Lancamento;
    c.Natureza = 1;
    c.DataDeVencimento = TDateTime(45000);
    c.FormaDePagamento = forma;
    // The amount due is 100 + 2,5 - 0,4999 = 102,0001. The odd discount makes all four decimals
    // count, so rounding to cents anywhere would show up in the tests.
    c.ValorDaConta = dinheiro("100");
    c.Acrescimos = dinheiro("2,5");
    c.Descontos = dinheiro("0,4999");
    c.Documento = QStringLiteral("DOC-") + QString(50, u'9');   // cut to 40
    c.SP = 1;
    c.Parcelas = 3;
    c.Parcela = 2;
    // Both details are always filled in and flagged. Tests that need an account without one of
    // them switch the flag off or clear its fields.
    c.TemCheque = true;
    c.CH.Status = 32;
    c.CH.CMC7 = QStringLiteral("<34112345<0010000015>123456789012:");
    c.CH.Titular = QStringLiteral("JOÃO DA SILVA");
    c.CH.Banco = 341;
    c.CH.Agencia = 1234;
    c.CH.Conta2 = 567890;
    c.CH.DVConta2 = QStringLiteral("X");
    c.CH.Serie = QStringLiteral("AB");
    c.CH.Numero = 850001;
    c.CH.DVNumero = QStringLiteral("7");
    c.CH.Data = TDateTime(45010);
    c.CH.Favorecido = QStringLiteral("BAR DO ZÉ");
    c.TemCartao = true;
    c.CC.TEF = 4321;
    c.CC.Status = 2;
    c.CC.Titular = QStringLiteral("MARIA SOUZA");
    c.CC.Autorizacao = QStringLiteral("AUT123456");
    // The half is noon, so the card's date has to keep its time of day through the database.
    c.CC.Data = TDateTime(45001.5);
    return c;
}

// Compares the cheque read back with the one written, field by field, so a failure names the field
// that was lost or swapped.
void esperaCheque(const TInfoConta::TCheque &lido, const TInfoConta::TCheque &escrito)
{
    EXPECT_EQ(lido.Status, escrito.Status);
    EXPECT_EQ(lido.CMC7, escrito.CMC7);
    EXPECT_EQ(lido.Titular, escrito.Titular);
    EXPECT_EQ(lido.Banco, escrito.Banco);
    EXPECT_EQ(lido.Agencia, escrito.Agencia);
    EXPECT_EQ(lido.Conta2, escrito.Conta2);
    EXPECT_EQ(lido.DVConta2, escrito.DVConta2);
    EXPECT_EQ(lido.Serie, escrito.Serie);
    EXPECT_EQ(lido.Numero, escrito.Numero);
    EXPECT_EQ(lido.DVNumero, escrito.DVNumero);
    EXPECT_EQ(lido.Data.value(), escrito.Data.value());
    EXPECT_EQ(lido.Favorecido, escrito.Favorecido);
}

void esperaCartao(const TInfoConta::TCartao &lido, const TInfoConta::TCartao &escrito)
{
    EXPECT_EQ(lido.TEF, escrito.TEF);
    EXPECT_EQ(lido.Status, escrito.Status);
    EXPECT_EQ(lido.Titular, escrito.Titular);
    EXPECT_EQ(lido.Autorizacao, escrito.Autorizacao);
    // Compared as floating point because this date carries a fraction of a day.
    EXPECT_DOUBLE_EQ(lido.Data.value(), escrito.Data.value());
}

} // namespace

class FuncoesGravaContasDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Form code = species, so that each species has its own form.
        for (int especie : {1, 2, 3, 4, 5, 7, 8, 9, 12})
            conn().Execute(QStringLiteral("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) "
                                          "VALUES (%1, 'FORMA %1', 'F%1', %1)")
                               .arg(especie));
        // Rows the accounts point to: the two banks used by the cheques, the launch under test,
        // and launch 10001, which stands for another station's work.
        for (const char *sql : {
                 "INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAÚ')",
                 "INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BRASIL')",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo) VALUES (10000, 1, 0)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo) VALUES (10001, 1, 0)",
             })
            conn().Execute(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        // The kept statements and look-ups are dropped before the base class takes its own part
        // down.
        FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }
    // Counts the detail rows of one account. The text passed on is whatever follows FROM, so the
    // condition travels together with the table name.
    qint64 detalhes(const char *tabela, qint32 codigo)
    {
        return contagem(QString::fromUtf8(tabela) + QStringLiteral(" WHERE Conta = ") + QString::number(codigo));
    }
};

TEST_P(FuncoesGravaContasDb, EachSpeciesIsWrittenAndReadBackWithItsChequeOrCardDetail)
{
    // Another station's account with a higher code: a table-wide "last identity" would name it.
    conn().Execute(QStringLiteral("INSERT INTO Contas (Código, Lançamento, Natureza, ValorDaConta) VALUES "
                                  "(90000, 10001, 1, 1)"));
    // For each species: whether a cheque detail is written, whether a card detail is written, and
    // whether the amount counts as paid at once. Species 2 and 12 carry a cheque, 3 carries a
    // card, and 7 is paid on the spot without any detail.
    const struct {
        qint16 especie;
        bool cheque, cartao, pagaNoAto;
    } casos[] = {
        {1, false, false, false}, {2, true, false, true},   {3, false, true, true},
        {4, false, false, false}, {5, false, false, false}, {7, false, false, true},
        {8, false, false, false}, {9, false, false, false}, {12, true, false, true},
    };
    for (const auto &c : casos) {
        // Adds the species to every failure message of this round.
        SCOPED_TRACE(c.especie);
        TInfoConta escrita = conta(c.especie);
        escrita.Codigo = 77777;   // not written: the table numbers its rows itself
        // Procedure 1 inserts. It also changes the record passed in, giving it the new key and,
        // where it applies, the amount paid.
        SetConta(1, escrita);
        ASSERT_GT(escrita.Codigo, 0);
        EXPECT_NE(escrita.Codigo, 77777);
        EXPECT_NE(escrita.Codigo, 90000);
        // The species paid on the spot get the full 102,0001 although no payment date was given;
        // the others stay at zero.
        EXPECT_EQ(escrita.ValorPago, c.pagaNoAto ? dinheiro("102,0001") : Currency());
        // The record offers both details every time, so these counts show that the species decides
        // which one is stored.
        EXPECT_EQ(detalhes("Contas_CH", escrita.Codigo), c.cheque ? 1 : 0);
        EXPECT_EQ(detalhes("Contas_CC", escrita.Codigo), c.cartao ? 1 : 0);

        TInfoConta lida;
        ASSERT_TRUE(GetConta(escrita.Codigo, lida));
        EXPECT_EQ(lida.Codigo, escrita.Codigo);
        EXPECT_EQ(lida.Lancamento, Lancamento);
        EXPECT_EQ(lida.Conexao, Funcoes::InfoSessao().Sessao);   // 0 in the record: this login
        EXPECT_EQ(lida.FormaDePagamento, c.especie);
        EXPECT_EQ(lida.ValorDaConta, escrita.ValorDaConta);
        EXPECT_EQ(lida.Acrescimos, escrita.Acrescimos);
        EXPECT_EQ(lida.Descontos, escrita.Descontos);
        EXPECT_EQ(lida.ValorPago, escrita.ValorPago);
        EXPECT_EQ(lida.DataDeVencimento.value(), escrita.DataDeVencimento.value());
        // The caller's record keeps its 54 characters; only the stored text is shortened.
        EXPECT_EQ(lida.Documento, escrita.Documento.left(40));
        EXPECT_EQ(lida.Parcela, 2);
        // The flags read back tell what was stored and not what was offered.
        EXPECT_EQ(lida.TemCheque, c.cheque);
        EXPECT_EQ(lida.TemCartao, c.cartao);
        if (c.cheque) esperaCheque(lida.CH, escrita.CH);
        if (c.cartao) esperaCartao(lida.CC, escrita.CC);
    }
    // Nine species give nine accounts. The one inserted with code 90000 belongs to launch 10001
    // and is not counted.
    EXPECT_EQ(contagem(QStringLiteral("Contas WHERE Lançamento = 10000")), 9);
}

TEST_P(FuncoesGravaContasDb, AmountPaidIsFilledOnlyForSettledOrPaidOnTheSpot)
{
    // A payment date of 0 means open. A settled account, or a form paid on the spot, gets the full
    // amount when none was given, but an amount already filled in is kept: the card with 50 stays
    // at 50. An open cash account stays at zero.
    const struct {
        const char *nome;
        qint16 forma;
        double pagamento;
        const char *pago, *esperado;
    } casos[] = {
        {"cash, open", 1, 0, "0", "0"},
        {"cash, settled", 1, 45005, "0", "102,0001"},
        {"slip, settled", 4, 45005, "0", "102,0001"},
        {"card, open", 3, 0, "0", "102,0001"},
        {"voucher, open", 7, 0, "0", "102,0001"},
        {"card, partly paid", 3, 0, "50", "50"},
        {"returned cheque", 12, 0, "0", "102,0001"},
    };
    for (const auto &c : casos) {
        TInfoConta a = conta(c.forma);
        // The details are switched off, which shows that the amount depends on the form and the
        // date and not on a cheque or card being present.
        a.TemCheque = a.TemCartao = false;
        a.DataDePagamento = TDateTime(c.pagamento);
        a.ValorPago = dinheiro(c.pago);
        SetConta(1, a);
        // Checked in the caller's record here and in the stored row below, as both must agree.
        EXPECT_EQ(a.ValorPago, dinheiro(c.esperado)) << c.nome;
        TInfoConta lida;
        ASSERT_TRUE(GetConta(a.Codigo, lida));
        EXPECT_EQ(lida.ValorPago, dinheiro(c.esperado)) << c.nome;
    }
}

TEST_P(FuncoesGravaContasDb, ZeroAndEmptyValuesAreWrittenAsNull)
{
    // Only the fields the insert is meant to need are set; the rest keep the defaults of the
    // record.
    TInfoConta a;
    a.Lancamento = Lancamento;
    a.Natureza = -1;
    a.FormaDePagamento = 1;
    a.ValorDaConta = dinheiro("10");
    SetConta(1, a);
    // One condition for every column that must be Null, so a single matching row proves them all.
    const QString nulos = QStringLiteral(
        "Acréscimos IS NULL AND Descontos IS NULL AND DataDeRecebimento IS NULL AND ConexãoDoRecebimento IS NULL "
        "AND DataDePagamento IS NULL AND ConexãoDoPagamento IS NULL AND ContaCorrente IS NULL AND Documento IS NULL "
        "AND Documento_Banco IS NULL AND SP IS NULL AND Parcelas IS NULL AND Parcela IS NULL");
    EXPECT_EQ(contagem(QStringLiteral("Contas WHERE Código = %1 AND ").arg(a.Codigo) + nulos), 1);
    // Written as they are.
    EXPECT_EQ(contagem(QStringLiteral("Contas WHERE Código = %1 AND ValorPago = 0 AND Status = 0 AND "
                                      "DataDeVencimento IS NOT NULL AND DataDaInclusão IS NOT NULL")
                           .arg(a.Codigo)),
              1);

    // Cheque detail: only the identifying data given, the rest Null.
    TInfoConta ch;
    ch.Lancamento = Lancamento;
    ch.Natureza = 1;
    ch.FormaDePagamento = 2;
    ch.TemCheque = true;
    // The bank alone is enough to identify the cheque, so the detail is written even without its
    // CMC7.
    ch.CH.Banco = 1;
    SetConta(1, ch);
    EXPECT_EQ(contagem(QStringLiteral("Contas_CH WHERE Conta = %1 AND Banco = 1 AND Status = 0 AND TEF IS NULL AND "
                                      "CMC7 IS NULL AND Titular IS NULL AND Agência IS NULL AND Número IS NULL AND "
                                      "Data IS NULL AND Favorecido IS NULL AND DataDeEdição IS NOT NULL")
                           .arg(ch.Codigo)),
              1);
}

TEST_P(FuncoesGravaContasDb, DetailsWithoutTheirIdentifyingDataAreNeitherWrittenNorDeleted)
{
    // A card without TEF transaction nor authorisation writes no detail.
    TInfoConta cartao = conta(3);
    // The flag stays true, so only the missing transaction and authorisation can keep the detail
    // from being written.
    cartao.CC.TEF = 0;
    cartao.CC.Autorizacao.clear();
    SetConta(1, cartao);
    EXPECT_EQ(detalhes("Contas_CC", cartao.Codigo), 0);
    TInfoConta lida;
    ASSERT_TRUE(GetConta(cartao.Codigo, lida));
    EXPECT_FALSE(lida.TemCartao);

    // A cheque account without its detail row reads TemCheque false.
    TInfoConta cheque = conta(2);
    cheque.TemCheque = false;
    SetConta(1, cheque);
    EXPECT_EQ(detalhes("Contas_CH", cheque.Codigo), 0);
    lida = {};
    // Set to true beforehand to prove that reading turns it off, instead of leaving what the
    // caller's record held.
    lida.TemCheque = true;
    ASSERT_TRUE(GetConta(cheque.Codigo, lida));
    EXPECT_FALSE(lida.TemCheque);

    // The detail written, an update without CMC7 and bank leaves it as it was ...
    cheque.TemCheque = true;
    // Procedure 2 updates, and it also creates the detail when the account had none.
    SetConta(2, cheque);
    ASSERT_EQ(detalhes("Contas_CH", cheque.Codigo), 1);
    TInfoConta semDados = cheque;
    semDados.CH = {};
    // The holder alone does not identify a cheque, so this change must not reach the stored
    // detail.
    semDados.CH.Titular = QStringLiteral("OUTRO");
    SetConta(2, semDados);
    ASSERT_TRUE(GetConta(cheque.Codigo, lida));
    ASSERT_TRUE(lida.TemCheque);
    // Compared with the first cheque and not with the record just sent: the name OUTRO must not
    // appear.
    esperaCheque(lida.CH, cheque.CH);

    // ... and an update with them replaces it.
    TInfoConta outro = cheque;
    // CMC7 is emptied and only the bank identifies the cheque. The new detail replaces the old one
    // as a whole, so the old CMC7 must not survive, and the account still has one detail row.
    outro.CH.CMC7.clear();
    outro.CH.Banco = 1;
    outro.CH.Numero = 7;
    SetConta(2, outro);
    EXPECT_EQ(detalhes("Contas_CH", cheque.Codigo), 1);
    ASSERT_TRUE(GetConta(cheque.Codigo, lida));
    esperaCheque(lida.CH, outro.CH);
}

TEST_P(FuncoesGravaContasDb, UpdateWritesThisLoginWhenTheConnectionIsZero)
{
    TInfoConta a = conta(1);
    // A connection given by the caller is kept as it is; only zero is replaced by the current
    // login.
    a.Conexao = 55;
    SetConta(1, a);
    TInfoConta lida;
    ASSERT_TRUE(GetConta(a.Codigo, lida));
    EXPECT_EQ(lida.Conexao, 55);
    a.Conexao = 0;
    a.ValorDaConta = dinheiro("80");
    // The payment date settles the account. The amount paid was still zero, so it is worked out
    // from the new value: 80 + 2,5 - 0,4999 = 82,0001.
    a.DataDePagamento = TDateTime(45020);
    SetConta(2, a);
    EXPECT_EQ(a.ValorPago, dinheiro("82,0001"));
    ASSERT_TRUE(GetConta(a.Codigo, lida));
    EXPECT_EQ(lida.Conexao, Funcoes::InfoSessao().Sessao);
    EXPECT_EQ(lida.ValorDaConta, dinheiro("80"));
    EXPECT_EQ(lida.ValorPago, dinheiro("82,0001"));
    EXPECT_EQ(lida.DataDePagamento.value(), 45020);
}

TEST_P(FuncoesGravaContasDb, LaunchAccountsLeaveOutNeutralOnes)
{
    // The list starts with a marker, code -5. A launch without accounts answers false and must not
    // clear or resize what the caller holds.
    TAInfoConta contas(1);
    contas[0].Codigo = -5;
    EXPECT_FALSE(GetContas(Lancamento, contas));
    ASSERT_EQ(contas.size(), 1);   // left as it was
    EXPECT_EQ(contas[0].Codigo, -5);

    TInfoConta cheque = conta(2), neutra = conta(1), dinheiroVivo = conta(1);
    // Nature 0 makes the account neutral. It is stored like the others, but the launch's list
    // leaves it out.
    neutra.Natureza = 0;
    SetConta(1, cheque);
    SetConta(1, neutra);
    SetConta(1, dinheiroVivo);
    ASSERT_TRUE(GetContas(Lancamento, contas));
    // The marker is gone, so a successful read replaces the list instead of adding to it.
    ASSERT_EQ(contas.size(), 2);
    QList<qint32> codigos{contas[0].Codigo, contas[1].Codigo};
    // The codes are sorted before comparing because the test does not rely on the order in which
    // the accounts are read.
    std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos, (QList<qint32>{cheque.Codigo, dinheiroVivo.Codigo}));
    for (const TInfoConta &c : contas)
        if (c.Codigo == cheque.Codigo) {
            // Reading a whole launch must bring the cheque detail too, just as reading one account
            // does.
            EXPECT_TRUE(c.TemCheque);
            esperaCheque(c.CH, cheque.CH);
        }
}

TEST_P(FuncoesGravaContasDb, DeleteRemovesTheAccountWithItsDetailsAndRefusalsComeFirst)
{
    TInfoConta cheque = conta(2), cartao = conta(3);
    SetConta(1, cheque);
    SetConta(1, cartao);
    // One detail for each account, so the later count of zero really shows a removal.
    ASSERT_EQ(detalhes("Contas_CH", cheque.Codigo) + detalhes("Contas_CC", cartao.Codigo), 2);

    // An account still covered by a receipt is refused by the database and keeps its detail;
    // a code that names no account is refused too: nothing is believed deleted that was not.
    conn().Execute(QStringLiteral("INSERT INTO Recibos (Código, Unidade) VALUES (7, 1)"));
    conn().Execute(QStringLiteral("INSERT INTO Recibos_Contas (Recibo, Conta) VALUES (7, %1)").arg(cheque.Codigo));
    // Procedure 3 deletes. When the receipt link makes the database refuse, the cheque detail must
    // still be there afterwards, so the account is never left without it.
    EXPECT_THROW(SetConta(3, cheque), EDatabaseError);
    EXPECT_EQ(detalhes("Contas_CH", cheque.Codigo), 1);
    conn().Execute(QStringLiteral("DELETE FROM Recibos_Contas"));
    TInfoConta inexistente = conta(1);
    inexistente.Codigo = 987654;
    EXPECT_EQ(MessageOf<Exception>([&] { SetConta(3, inexistente); }),
              QStringLiteral("Desculpe, a conta 987654 não foi encontrada."));

    // The same call succeeds once the receipt link is gone.
    SetConta(3, cheque);
    SetConta(3, cartao);
    TInfoConta lida;
    EXPECT_FALSE(GetConta(cheque.Codigo, lida));
    EXPECT_FALSE(GetConta(cartao.Codigo, lida));
    EXPECT_EQ(contagem(QStringLiteral("Contas_CH")) + contagem(QStringLiteral("Contas_CC")), 0);

    // This record was never inserted and has no code, so updating or deleting it is refused.
    TInfoConta semCodigo = conta(1);
    for (quint8 procedimento : {2, 3})
        EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetConta(procedimento, semCodigo); })
                        .startsWith(QStringLiteral("Conta não informada")))
            << int(procedimento);
    // Procedures outside 1 to 3 are refused by their own message, even though the code is missing
    // here too.
    for (quint8 procedimento : {0, 4})
        EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetConta(procedimento, semCodigo); })
                        .startsWith(QStringLiteral("Procedimento não informado para contas.")))
            << int(procedimento);
    // Both accounts were deleted, and none of the refused calls left a row behind.
    EXPECT_EQ(contagem(QStringLiteral("Contas")), 0);
}

// Instantiates the whole suite, including the test defined below it, because the test framework
// expands the parameters only when the run starts.
INSTANTIATE_ENGINES(FuncoesGravaContasDb);

// A guarded update writes only while its condition holds; otherwise it raises naming the account
// and touches neither the row nor its detail.
TEST_P(FuncoesGravaContasDb, AGuardedUpdateThatFindsNoRowRaisesAndWritesNothing)
{
    TInfoConta c = conta(2);
    SetConta(1, c);
    // The condition is added to the update's own search for the account, and its parameter takes
    // its value from the list passed after it.
    const QString guarda = QStringLiteral("(DataDePagamento IS NULL) AND (Status = :StatusLido)");

    TInfoConta paga = c;
    paga.DataDePagamento = TDateTime(45020);
    // The detail is changed as well, to show that a refused update does not write it either.
    paga.CH.Titular = QStringLiteral("OUTRO");
    try {
        // The stored status is 0, so a guard that expects 7 finds no row.
        SetConta(2, paga, guarda, {7});
        ADD_FAILURE() << "a status that is not the stored one was taken";
    } catch (const EContaModificada &e) {
        // The exception carries the account's code, so a caller can tell which one had changed.
        EXPECT_EQ(e.Conta, c.Codigo);
    }
    TInfoConta lida;
    ASSERT_TRUE(GetConta(c.Codigo, lida));
    // A date read as 0 means that the column is still Null.
    EXPECT_EQ(lida.DataDePagamento.value(), 0);
    EXPECT_EQ(lida.CH.Titular, QStringLiteral("JOÃO DA SILVA"));

    // The same record with the right status goes through, so only the guard stopped it before.
    SetConta(2, paga, guarda, {0});
    ASSERT_TRUE(GetConta(c.Codigo, lida));
    EXPECT_EQ(lida.DataDePagamento.value(), 45020);
    EXPECT_EQ(lida.CH.Titular, QStringLiteral("OUTRO"));
    // Settled now: the same guard refuses a second settlement.
    EXPECT_THROW(SetConta(2, paga, guarda, {0}), EContaModificada);
}
