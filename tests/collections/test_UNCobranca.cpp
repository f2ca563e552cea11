// The slip issue run on both engines: how accounts group into slips, how a slip is numbered,
// what its instruction box says, what is recorded (once) and checked back, and the refusals that
// leave nothing written.

#include "FixtureCobranca.h"

#include "collections/BankUtils.h"
#include "StationProcess.h"
#include "core/db/DataBaseTransacoes.h"

#include <iostream>

#include <QtCore/QSet>

namespace TestesDaCobranca {

using namespace UNCobranca;

namespace {

// Each TEST_P below runs once per engine on the tables, accounts and message boxes that CobrancaDb
// provides. The tests make accounts with contas(), issue them through emite(), then compare the
// returned slips with the rows written.
class Cobranca : public CobrancaDb {
protected:
    // Writes the agent into the options as well as passing it, so the two places EnvieCobranca
    // receives it in agree. The options are taken by value, so the caller's copy keeps its own
    // agent. An empty list of codes leaves the selection to the filters in o.
    QList<TInfoBoleto> emite(const QList<qint32> &codigos, qint32 agente = 1, TParametrosDeEnvio o = {})
    {
        o.AgenteCobrador = agente;
        return EnvieCobranca(codigos, agente, o);
    }
};

TEST_P(Cobranca, SeventyAccountsOfOneCustomerAndDayMakeSlipsOf63And7)
{
    if (!Pronto()) return;
    const QList<qint32> codigos = contas(70);
    const QList<TInfoBoleto> b = emite(codigos);
    // ASSERT rather than EXPECT, because b[0] and b[1] are indexed right after and a shorter list
    // must stop the test here.
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].QtdeDeContas, 63);
    EXPECT_EQ(b[1].QtdeDeContas, 7);
    // The set shows that the slips divide the accounts between them: a code met twice fails inside
    // the loop, and 70 distinct codes at the end mean none was dropped.
    QSet<qint32> vistas;
    for (const TInfoBoleto &x : b)
        for (const TContaDoBoleto &k : x.Contas) {
            EXPECT_FALSE(vistas.contains(k.Conta)) << k.Conta;
            vistas.insert(k.Conta);
        }
    EXPECT_EQ(vistas.size(), 70);
    // 63 accounts of 100,00 each come to 6300,00 on the full slip.
    EXPECT_EQ(b[0].ValorDaConta, Currency(6300));
    EXPECT_NE(b[0].CodigoCompleto, b[1].CodigoCompleto);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Cobranças")), 2);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas_CB")), 70);
    // Distinct codes are counted, so the result follows the number of slips however many rows a
    // code has in Contas_BL.
    EXPECT_EQ(numero(u8("SELECT COUNT(DISTINCT CódigoDeBaixa) FROM Contas_BL")), 2);
    EXPECT_EQ(impressos.size(), 2);
    EXPECT_TRUE(VerificaRetorno(b[0]));
    EXPECT_TRUE(VerificaRetorno(b[1]));
}

TEST_P(Cobranca, DueDatesAndCustomersSplitSlips)
{
    if (!Pronto()) return;
    QList<qint32> codigos = contas(1);
    TContaNova outra;
    // outra keeps this April date when its customer changes below. The first and second accounts
    // therefore differ only by date, the second and third only by customer, and each rule has to
    // split on its own.
    outra.vencimento = QDate(2026, 4, 10);
    codigos << contas(1, outra);
    outra.cliente = 8;
    codigos << contas(1, outra);
    const QList<TInfoBoleto> b = emite(codigos);
    ASSERT_EQ(b.size(), 3);
    // Sorted by customer name, then due date.
    EXPECT_EQ(b[0].Sacado, u8("ANA"));
    EXPECT_EQ(b[0].DataDeVencimento.date(), QDate(2026, 3, 10));
    EXPECT_EQ(b[1].DataDeVencimento.date(), QDate(2026, 4, 10));
    EXPECT_EQ(b[2].Sacado, u8("BETO"));
    EXPECT_EQ(b[0].CEP, 50000100);
    // Eleven digits do not fit in 32 bits; a double still holds them exactly, being far below
    // 2^53, so comparing for equality is sound.
    EXPECT_EQ(b[0].CPF, 12345678909.0);
}

// One run with a single account, then two runs with a pair each. The single account uses up no
// sequence number, so the first pair still gets the first one.
TEST_P(Cobranca, OneAccountTakesItsCodeAndSeveralTakeTheSequence)
{
    if (!Pronto()) return;
    // Prefix "99": nine free digits, account codes up to 899,999,999 serve as numbers.
    const QList<qint32> uma = contas(1);
    const QList<TInfoBoleto> b1 = emite(uma);
    ASSERT_EQ(b1.size(), 1);
    // The full code has 15 digits: a 1, then 001, then the eleven digits of CodigoDeBaixa, which
    // open with the prefix 99. The sum is 100199000000000, whose last nine zeros are the room left
    // for the number itself.
    const qint64 base = 100000000000000LL + 1 * 100000000000LL + 99LL * 1000000000LL;
    EXPECT_EQ(cobranca.Base, base);
    EXPECT_EQ(cobranca.LimiteDaConta, 899999999);
    EXPECT_EQ(b1[0].CodigoCompleto, base + uma[0]);
    // The remainder by 10^11 drops the leading 1001 and keeps the last eleven digits: account 1234
    // would give 99000001234.
    EXPECT_EQ(b1[0].CodigoDeBaixa, (base + uma[0]) % 100000000000LL);
    const QList<TInfoBoleto> b2 = emite(contas(2));
    ASSERT_EQ(b2.size(), 1);
    // The sequence starts one above LimiteDaConta, so a number drawn from it cannot equal one made
    // from an account code under the same prefix.
    EXPECT_EQ(b2[0].CodigoCompleto, base + 900000000);
    const QList<TInfoBoleto> b3 = emite(contas(2));
    EXPECT_EQ(b3[0].CodigoCompleto, base + 900000001);
}

TEST_P(Cobranca, ASixDigitAgreementNumbersFromTheFirstSequenceNumber)
{
    if (!Pronto()) return;
    // Agent 3: empty prefix -> the agreement 123456, five free digits: the sequence from UNB 5.
    const QList<TInfoBoleto> b = emite(contas(1), 3);
    ASSERT_EQ(b.size(), 1);
    // With SomenteSequencia even a single account draws from the sequence, where agent 1 would
    // have used the account's own code.
    EXPECT_TRUE(cobranca.SomenteSequencia);
    EXPECT_EQ(cobranca.Agente.PNB, u8("123456"));
    // The agreement followed by a five-digit number: 123456 * 100000 + 5 = 12345600005.
    EXPECT_EQ(b[0].CodigoDeBaixa, 12345600005LL);
    EXPECT_EQ(b[0].CodigoCompleto, 100000000000000LL + 100000000000LL + 12345600005LL);
    // A registered collection: its remittance file is not available yet, and says so.
    EXPECT_EQ(caixas().texts(), QStringList{u8("Desculpe, os arquivos de remessa não estão disponíveis nesta instalação.")});
    EXPECT_EQ(emite(contas(1), 3)[0].CodigoDeBaixa, 12345600006LL);
    QString ac, codigo, nosso, linha;
    CodigosDoBoleto(b[0], codigo, linha, nosso, ac);
    // The check digit is worked out over the eleven plain digits, without the dots that group them
    // in print.
    EXPECT_EQ(nosso, u8("12.345.600.005-") + BankUtils::DVBB(u8("12345600005")));
    EXPECT_EQ(codigo.size(), 44);
}

TEST_P(Cobranca, MisconfiguredAgentsAreRefusedBeforeAnythingIsWritten)
{
    if (!Pronto()) return;
    const QList<qint32> codigos = contas(1);
    FuncoesInfo::TInfoAgenteCobrador a;
    // Agent 1 as configured is the starting point. Each case alters a fresh copy of it, so one
    // wrong setting cannot hide the next.
    FuncoesInfo::GetInfoAgenteCobrador(1, a);
    struct Caso {
        void (*muda)(FuncoesInfo::TInfoAgenteCobrador &);
        const char *mensagem;
    } const casos[] = {
        {[](FuncoesInfo::TInfoAgenteCobrador &x) { x.Banco = 341, x.Carteira = 175, x.PNB = u8("123456789012"); },
         "Desculpe, o código de baixa está configurado incorretamente."},
        {[](FuncoesInfo::TInfoAgenteCobrador &x) { x.CodigoDoCedente = 0; }, "Por favor, informe o código do cedente."},
        {[](FuncoesInfo::TInfoAgenteCobrador &x) { x.Carteira = 0; }, "Carteira não informada."},
        {[](FuncoesInfo::TInfoAgenteCobrador &x) { x.FormaDeEnvio = 2; }, "Desculpe, boleto pré-impresso desativado."},
    };
    for (const Caso &c : casos) {
        FuncoesInfo::TInfoAgenteCobrador x = a;
        c.muda(x);
        EXPECT_EQ(MessageOf([&] { PreparaCobranca(x, {}); }), u8(c.mensagem));
    }
    // A bank-1 prefix that does not begin with "9" for a 7-digit agreement.
    FuncoesInfo::TInfoAgenteCobrador x = a;
    x.PNB = u8("12");
    // This refusal is an assertion, hence the other exception type, and only a part of its text is
    // compared.
    EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { PreparaCobranca(x, {}); }).contains(u8("PNB inválido")));
    // The same refusal through the whole issue: the setting now sits in the agent's row, so
    // EnvieCobranca has to read it there and stop.
    conn().Execute(u8("UPDATE AgentesCobradores SET FormaDeEnvio = 2 WHERE Código = 1"));
    FuncoesInfo::GetInfoAgenteCobrador(-1, a);
    EXPECT_EQ(MessageOf([&] { emite(codigos); }), u8("Desculpe, boleto pré-impresso desativado."));
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Cobranças")), 0);
    // The sequences are checked besides the slips, because a number drawn before the refusal would
    // leave a row here even with no slip written.
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Seqüências WHERE Tabela IN ('#AGC001', 'Cobranças')")), 0);
}

TEST_P(Cobranca, TheSelfCheckSamplesGiveTheirLines)
{
    if (!Pronto()) return;
    // Pairs of bank and carteira. A sample that does not match surfaces as an exception whose text
    // MessageOf returns; NoError means the call ended normally.
    const std::pair<int, int> bancos[] = {{1, 17}, {33, 0}, {104, 1}, {104, 12}, {104, 82}, {237, 9},
                                          {341, 175}, {356, 20}, {399, 2}, {409, 20}, {748, 1}};
    for (const auto &[banco, carteira] : bancos)
        EXPECT_EQ(MessageOf([&] { VerificaCodigos(1, qint16(banco), carteira); }), NoError) << banco;
    EXPECT_EQ(MessageOf([] { VerificaCodigos(200, 0, 0); }), NoError);
}

TEST_P(Cobranca, RebatesDiscountsAndCharges)
{
    if (!Pronto()) return;
    // A rebate (bit 8192) comes off the coded value and makes no discount line.
    TContaNova c;
    c.descontos = 10;
    c.status = StatusAbatimento;
    TInfoBoleto b = emite(contas(1, c))[0];
    EXPECT_EQ(b.Abatimento, Currency(10));
    QString ac, codigo, nosso, linha;
    CodigosDoBoleto(b, codigo, linha, nosso, ac);
    // Ten digits from position 9 of the bar code hold the value in cents: 100,00 less the rebate
    // of 10,00 is 90,00, so 9000 padded with zeros.
    EXPECT_EQ(codigo.mid(9, 10), u8("0000009000"));
    for (const QString &l : b.Instrucoes) EXPECT_FALSE(l.contains(u8("ATÉ"))) << l.toStdString();
    // Without the bit the discount is a line: pay by the due date and be charged 90,00.
    c.status = 0;
    b = emite(contas(1, c))[0];
    CodigosDoBoleto(b, codigo, linha, nosso, ac);
    // The same 10,00 without the status bit leaves the coded value whole, 10000 cents; the payer
    // gets it only through the instruction line.
    EXPECT_EQ(codigo.mid(9, 10), u8("0000010000"));
    EXPECT_TRUE(b.Instrucoes.contains(u8("SE PAGO ATÉ O VENCIMENTO: COBRAR R$ 90,00")))
        << b.Instrucoes.join(u'|').toStdString();
    EXPECT_EQ(b.PrimeiroDesconto, 0);
    // 3 % a month on 100.00 is 0.10 a day; a 2 % fine after 5 days.
    c = {};
    c.juros = 3;
    b = emite(contas(1, c))[0];
    EXPECT_TRUE(b.Instrucoes.contains(u8("SE PAGO APÓS O VENCIMENTO JUROS DE R$ 0,10 AO DIA")))
        << b.Instrucoes.join(u'|').toStdString();
    // c still charges 3 % interest, so fine and interest share one line. The fine is 2 % of 100,00
    // = 2,00, and its date is the due date 10/03/2026 plus 5 days.
    c.multa = 2;
    c.diasMulta = 5;
    b = emite(contas(1, c))[0];
    EXPECT_TRUE(b.Instrucoes.contains(u8("SE PAGO APÓS 15/03/2026 MULTA DE R$ 2,00 MAIS JUROS DE R$ 0,10 AO DIA")))
        << b.Instrucoes.join(u'|').toStdString();
    // Not to be received after the due date: that line instead of the charges.
    TParametrosDeEnvio o;
    // c keeps its interest and fine, so the missing JUROS line below comes from this option and
    // not from an account without charges.
    o.NaoReceberAposOVencimento = true;
    b = emite(contas(1, c), 1, o)[0];
    EXPECT_TRUE(b.Instrucoes.contains(u8("*** NÃO RECEBER APÓS O VENCIMENTO ***")));
    for (const QString &l : b.Instrucoes) EXPECT_FALSE(l.contains(u8("JUROS"))) << l.toStdString();
    // The agent's instruction comes first; the slip says what it is for.
    EXPECT_EQ(b.Instrucoes.value(0), u8("NÃO ACEITAR CHEQUE"));
    EXPECT_TRUE(b.Instrucoes.last().startsWith(u8("Referente a: VENDAS"))) << b.Instrucoes.last().toStdString();
}

TEST_P(Cobranca, TheValueIsBroughtToCentsOnceForPrintAndCode)
{
    if (!Pronto()) return;
    TContaNova c;
    c.valor = Currency::fromRaw(123450);   // 12.345
    for (const bool arredonda : {true, false}) {
        // The setting is written and the configuration reset before the issue, so that each round
        // works under its own mode.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("Arredondar"), arredonda ? 1 : 0);
        Funcoes::ResetConfig();
        const TInfoBoleto b = emite(contas(1, c))[0];
        QString ac, codigo, nosso, linha;
        CodigosDoBoleto(b, codigo, linha, nosso, ac);
        // A Currency counts ten-thousandths. 12,345 rounds to 12,35 (raw 123500) or is cut to
        // 12,34 (raw 123400), and the bar code must carry that same figure in cents.
        EXPECT_EQ(b.ValorDaConta, Currency::fromRaw(arredonda ? 123500 : 123400)) << arredonda;
        EXPECT_EQ(codigo.mid(9, 10), arredonda ? u8("0000001235") : u8("0000001234")) << arredonda;
        // The check has to accept the slip in both modes, although its value differs from the
        // 12,345 the account was created with.
        EXPECT_TRUE(VerificaRetorno(b)) << arredonda;
    }
}

TEST_P(Cobranca, IssuingAgainAddsNoSecondRowAndTheCheckCatchesAnAlteredRow)
{
    if (!Pronto()) return;
    const QList<qint32> codigos = contas(1);
    const TInfoBoleto b = emite(codigos)[0];
    // The same account again: same own code, the rows already there are kept as they are.
    const TInfoBoleto de_novo = emite(codigos)[0];
    EXPECT_EQ(de_novo.CodigoCompleto, b.CodigoCompleto);
    EXPECT_EQ(de_novo.Cobranca, b.Cobranca);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Cobranças")), 1);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas_CB")), 1);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas_BL")), 1);
    EXPECT_TRUE(VerificaRetorno(b));
    // VerificaRetorno compares the slip with what the tables hold now, so a value changed from 100
    // to 99 after the issue makes it fail.
    conn().Execute(u8("UPDATE Contas SET ValorDaConta = 99 WHERE Código = :C"), {codigos[0]});
    EXPECT_FALSE(VerificaRetorno(b));
    // The value is put back first, so the next failure can only come from the missing Contas_BL
    // row.
    conn().Execute(u8("UPDATE Contas SET ValorDaConta = 100 WHERE Código = :C"), {codigos[0]});
    conn().Execute(u8("DELETE FROM Contas_BL"));
    EXPECT_FALSE(VerificaRetorno(b));
    // Marked as printed.
    Boleto_ConfirmaImpressao({b});
    // An exact comparison: the account started with no status bits, so the printed mark must be
    // the only one set.
    EXPECT_EQ(numero(u8("SELECT Status FROM Contas WHERE Código = :C"), {codigos[0]}), StatusImpresso);
}

TEST_P(Cobranca, AnEmptySelectionSaysSoWithTheFilters)
{
    if (!Pronto()) return;
    contas(1);
    TParametrosDeEnvio o;
    // The one account belongs to another customer, so this filter matches nothing. With a
    // description the message ends in a colon and the filters; without one it ends in a full stop.
    o.Cliente = u8("8");
    o.Descricao = u8("Unidade: MATRIZ");
    EXPECT_TRUE(emite({}, 1, o).isEmpty());
    o.Descricao.clear();
    EXPECT_TRUE(emite({}, 1, o).isEmpty());
    EXPECT_EQ(caixas().texts(),
              (QStringList{u8("Desculpe, nenhum registro de cobrança com os critérios informados:\n\nUnidade: MATRIZ"),
                           u8("Desculpe, nenhum registro de cobrança com os critérios informados.")}));
    // Only slip-species receivables are billed; a filter on the due date finds the account.
    TContaNova dinheiro;
    dinheiro.forma = 1;
    contas(1, dinheiro);
    o = {};
    // The default due date, 10 March 2026, falls inside this interval and outside the April one
    // below. Resetting o has also dropped the customer filter.
    o.Vencimento = {TDateTime::encode(2026, 3, 1), TDateTime::encode(2026, 3, 31)};
    EXPECT_EQ(emite({}, 1, o).size(), 1);
    o.Vencimento = {TDateTime::encode(2026, 4, 1), TDateTime::encode(2026, 4, 30)};
    // Cleared so that the count below covers the April run alone.
    caixas().clear();
    EXPECT_TRUE(emite({}, 1, o).isEmpty());
    EXPECT_EQ(caixas().texts().size(), 1);
}

// A station issuing slips of two accounts each, one run per pair, for agent 1.
TEST(CobrancaEstacao, EmiteBoletos)
{
    // The test binary is started again as a child process to run just this test; in an ordinary
    // run there is no station and it steps aside.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    // A plain TEST has no CobrancaDb behind it, so the constants and output hooks are set up here
    // by hand. The empty Boletos hook lets the issue finish without printing.
    Constantes::InitConstantes();
    Saidas() = {};
    Saidas().Boletos = [](const TInfoCobranca &, QList<TInfoBoleto> &, int) {};
    QList<qint32> contas;
    for (const QString &c : Station::Var(QStringLiteral("CONTAS")).split(u',')) contas << c.toInt();
    // The wait comes after the session and account list are ready, so that both stations start
    // issuing together.
    ASSERT_TRUE(Station::WaitForStart());
    int emitidos = 0;
    try {
        // Takes the codes two at a time: 16 codes give 8 runs. The bound i + 1 keeps an odd last
        // code from being read as half a pair.
        for (int i = 0; i + 1 < contas.size(); i += 2) {
            TParametrosDeEnvio o;
            o.AgenteCobrador = 1;
            emitidos += int(EnvieCobranca({contas[i], contas[i + 1]}, 1, o).size());
        }
        std::cout << "RESULTADO=" << emitidos << std::endl;
    } catch (const Exception &e) {
        // A failure is printed instead of thrown, so the parent finds no RESULTADO=8 and shows
        // this text in its own message.
        std::cout << "RESULTADO=FALHOU " << qPrintable(e.message()) << std::endl;
    }
    Saidas() = {};
    FuncoesInfo::FinalizaFuncoesInfo();
}

TEST_P(Cobranca, TwoStationsIssuingAtOnceNeverShareANumber)
{
    if (!Pronto()) return;
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> estacoes;
    for (int e = 1; e <= 2; ++e) {
        // Each pair of accounts shares a due date of its own: one slip of two accounts a run,
        // numbered from the agent's sequence.
        QStringList codigos;
        for (int par = 0; par < 8; ++par) {
            TContaNova c;
            // Station 1 gets 21 to 28 March and station 2 gets 10 to 17 April, so no two pairs
            // fall on the same date.
            c.vencimento = QDate(2026, 3, 1).addDays(e * 20 + par);
            for (qint32 k : contas(2, c)) codigos << QString::number(k);
        }
        estacoes.push_back(std::make_unique<StationProcess>(QStringLiteral("CobrancaEstacao.EmiteBoletos"),
                                                            db().connectionString(), e,
                                                            QMap<QString, QString>{{QStringLiteral("CONTAS"), codigos.join(u',')}},
                                                            &largada));
        estacoes.back()->Start();
    }
    ASSERT_TRUE(largada.Release(2));
    // Both processes must have finished before the rows are counted. A count of 8 means each of a
    // station's runs made one slip.
    for (auto &e : estacoes) {
        EXPECT_TRUE(e->Finish()) << qPrintable(e->Output());
        EXPECT_TRUE(e->Output().contains(QStringLiteral("RESULTADO=8"))) << qPrintable(e->Output());
    }
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Cobranças")), 16);
    // Equal to the total of 16 slips, 2 stations by 8 runs, so no number was used twice; two
    // accounts a slip give the 32 rows in Contas_CB.
    EXPECT_EQ(numero(u8("SELECT COUNT(DISTINCT CódigoDeBaixa) FROM Cobranças")), 16);
    EXPECT_EQ(numero(u8("SELECT COUNT(DISTINCT CódigoDeBaixa) FROM Contas_BL")), 16);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas_CB")), 32);
}

INSTANTIATE_ENGINES(Cobranca);

} // namespace

} // namespace TestesDaCobranca
