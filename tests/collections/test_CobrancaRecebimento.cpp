// Settling the lines of the banks' return files on both engines: how a payment spreads over the
// accounts of its slip, which differences are refused, how fines and interest are charged, that a
// line is written whole or not at all, and the tariffs booked per credit date.

#include "FixtureCobranca.h"
#include "LinhaFixa.h"

#include "collections/UNCobrancaRecebimento.h"
#include "collections/UNCobranca_AT.h"
#include "collections/fmDLCobrancaRecebimento2.h"
#include "collections/fmDLCobrancaRecebimento2_RL.h"
#include "Planilha.h"
#include "SmtpSink.h"
#include "core/config/FuncoesEmail.h"
#include "Teclado.h"
#include "shell/DataBaseForm.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"
#include "core/db/DataBaseTransacoes.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace TestesDoRecebimento {

using namespace UNCobrancaRecebimento;

namespace {

// Comes to 110400000000000, so slip 11 carries code 110400000000011. The return files built below
// hold just the short number: 0000000071 in a bank 104 file has to turn into Base104 + 71 for the
// account to be found.
constexpr qint64 Base104 = 100000000000000LL + 104LL * 100000000000LL;

// Rounds to the nearest raw unit instead of truncating: a double such as 102.03 times Scale can
// land just below the whole number, and a plain cast would then lose one unit and break the exact
// comparisons.
Currency Reais(double v) { return Currency::fromRaw(qint64(std::llround(v * Currency::Scale))); }

// Each test builds its accounts with conta, feeds TRecebimento a record from linha or a whole
// file, then reads the tables back through valor, aberta and usados. What the settling reports is
// therefore checked against what was really written.
class Recebimento : public CobrancaDb {
protected:
    // Returning from here does not stop the test body from running, which is why the tests repeat
    // the Pronto() check before touching the database.
    void SetUp() override
    {
        CobrancaDb::SetUp();
        if (!Pronto()) return;
        // Booking a tariff needs a history and a supplier to point at: the group '2' with its
        // child '2.01', and supplier 5. Nature -1 is also what the tariff test expects to find on
        // the booked account.
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('2', 'DESPESAS', '2', 0, -1, 0, 2147483647), ('2.01', 'TARIFAS', '201', 1, -1, 0, 2147483647)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'CAIXA', 1)",
             })
            conn().Execute(u8(sql));
        // These codes must match the rows inserted above. Both are kept as text, even though the
        // supplier's code is a number in its table.
        parametros.HistoricoDaTarifa = u8("2.01");
        parametros.FornecedorDaTarifa = u8("5");
    }

    // An open receivable of the value, due on 10 March 2026, with a slip of code Base104 + n.
    qint32 conta(Currency valor, qint64 n, TContaNova c = {})
    {
        // The value argument replaces whatever c.valor held, so a caller passes c only for the
        // other fields, such as the fine, the interest or the due date.
        c.valor = valor;
        const qint32 codigo = contas(1, c).first();
        // The slip exists only as this link between account and code. Calling conta twice with the
        // same n puts two accounts on one slip: conta(60, 11) and conta(40, 11) make a slip of
        // 100.
        conn().Execute(u8("INSERT INTO Contas_BL (Conta, CódigoDeBaixa) VALUES (:C, :B)"), {codigo, Base104 + n});
        return codigo;
    }
    // A collection record for the slip made by conta with the same n. DataDeVencimento is left as
    // constructed, so a test that wants the due date compared has to fill it in.
    static TRegistroDeRetorno linha(qint64 n, Currency pago, QDate pagamento = {2026, 3, 10})
    {
        TRegistroDeRetorno r;
        r.Tipo = 1;
        r.Banco = 104;
        r.CodigoDeBaixa = Base104 + n;
        r.ValorRecebido = pago;
        r.DataDePagamento = TDateTime::fromDate(pagamento);
        // The credit falls one day after the payment: paid on 10 March, credited on 11 March.
        // Keeping the two dates apart lets a test tell which of them was written to the account.
        r.DataDoRepasse = TDateTime::fromDate(pagamento.addDays(1));
        return r;
    }
    // The column name is joined into the statement because a parameter can stand only for a value,
    // not for a column. The account must exist, since the first row is read without a check.
    Currency valor(const char *coluna, qint32 c)
    {
        return Funcoes::VarAsCurrency(
            conn().Select(u8("SELECT ") + u8(coluna) + u8(" FROM Contas WHERE Código = :C"), {c}).rows[0][0]);
    }
    // An account counts as open while its payment date is null; the value paid plays no part in
    // it.
    bool aberta(qint32 c)
    {
        return conn().Select(u8("SELECT DataDePagamento FROM Contas WHERE Código = :C"), {c}).rows[0][0].isNull();
    }
    // Counts over the whole table rather than for one slip, so the expected number has to cover
    // all the slips the test has created up to that point.
    int usados() { return numero(u8("SELECT COUNT(*) FROM Contas_BL WHERE UsadoParaBaixa = ") + DataBase::SrvTrue()); }

    // Filled again by SetUp for each test. A test that needs another tolerance changes it before
    // it constructs its TRecebimento.
    TParametros parametros;
};

// A slip of 100 made of 60 and 40 is paid with 103. The extra 3 is shared by value: 60 % of it,
// 1.80, goes to the first account and 40 %, 1.20, to the second, giving 61.80 + 41.20 = 103.
TEST_P(Recebimento, PaymentSpreadsOverTheSlipsAccountsByValue)
{
    if (!Pronto()) return;
    const qint32 a = conta(60, 11), b = conta(40, 11);
    TRecebimento rec(parametros);
    TRegistroDeRetorno r = linha(11, 103);
    ASSERT_TRUE(rec.Baixa(r));
    // Trabalho receives one entry for each account of the slip, not one for each line of the bank,
    // so a single line yields two entries here.
    ASSERT_EQ(rec.Trabalho.size(), 2);
    for (const TRegistroDeRetorno &x : rec.Trabalho) {
        EXPECT_EQ(x.Ocorrencia, u8("Baixa normal $"));
        EXPECT_TRUE(x.Valido);
        // Drops the first word of Favorecido and compares the remainder, so the test does not
        // depend on what stands before the name.
        EXPECT_EQ(x.Favorecido.section(u' ', 1), u8("ANA"));
    }
    EXPECT_EQ(valor("Acréscimos", a), Reais(1.80));
    EXPECT_EQ(valor("Acréscimos", b), Reais(1.20));
    // The sum is compared with the amount received, because shares rounded one by one could
    // otherwise add up to a cent more or less than the bank paid.
    EXPECT_EQ(valor("ValorPago", a) + valor("ValorPago", b), Reais(103));
    // Without a receipt account the credit date is the payment date written.
    EXPECT_EQ(Funcoes::VarAsDateTime(conn().Select(u8("SELECT DataDePagamento FROM Contas WHERE Código = :C"), {a}).rows[0][0]).date(),
              QDate(2026, 3, 11));
    EXPECT_EQ(usados(), 2);
}

// Each case pays a slip of 100. Paying 95 is refused with no tolerance but becomes a discount of 5
// when the tolerance is 5. An excess of 9 is taken as an addition, while an excess of 20 is
// refused; the exact limit between the two is not pinned here.
TEST_P(Recebimento, DifferencesFromTheOpenValueAreRefusedOrTakenAsDiscountWithinTheTolerance)
{
    if (!Pronto()) return;
    struct TCaso {
        const char *nome;
        double tolerancia, pago;
        bool baixa;
        double descontos, acrescimos;
    } casos[] = {
        {"5 % short, no tolerance", 0, 95, false, 0, 0},
        {"5 % short, 5 % tolerance", 5, 95, true, 5, 0},
        {"20 % over, no fine or interest", 0, 120, false, 0, 0},
        {"9 % over, no fine or interest", 0, 109, true, 0, 9},
    };
    int n = 20;
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A new number for each case, 21 to 24, gives it a slip of its own, so an account settled
        // by one case cannot be found by the next.
        const qint32 k = conta(100, ++n);
        parametros.Tolerancia = Reais(c.tolerancia);
        TRecebimento rec(parametros);
        TRegistroDeRetorno r = linha(n, Reais(c.pago));
        EXPECT_EQ(rec.Baixa(r), c.baixa);
        ASSERT_EQ(rec.Trabalho.size(), 1);
        if (c.baixa) {
            // On success the line's own Ocorrencia stays empty; the outcome text is found in the
            // entries of Trabalho.
            EXPECT_TRUE(r.Ocorrencia.isEmpty());
            EXPECT_EQ(valor("Descontos", k), Reais(c.descontos));
            EXPECT_EQ(valor("Acréscimos", k), Reais(c.acrescimos));
            EXPECT_EQ(valor("ValorPago", k), Reais(c.pago));
        } else {
            // A refusal is told at two levels: the line gets the general message, and the entry of
            // the account gets the precise reason.
            EXPECT_EQ(r.Ocorrencia, u8("Impossível realizar a baixa"));
            EXPECT_EQ(rec.Trabalho[0].Ocorrencia, u8("Difere do valor em aberto"));
            EXPECT_FALSE(rec.Trabalho[0].Valido);
            EXPECT_TRUE(aberta(k));
            // The slip must stay unmarked along with the open account, or the refusal would have
            // left half of a settlement behind.
            EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas_BL WHERE (Conta = :C) AND (UsadoParaBaixa = ") +
                                 DataBase::SrvTrue() + u8(")"),
                             {k}),
                      0);
        }
    }
}

TEST_P(Recebimento, LatePaymentOwesTheFineAndTheDailyInterest)
{
    if (!Pronto()) return;
    TContaNova c;
    c.multa = 2;
    c.juros = 1;
    const qint32 k = conta(100, 31, c);
    TRecebimento rec(parametros);
    // Due on Tuesday 10 March; paid on the 11th: one day of interest at 1 % a month.
    TRegistroDeRetorno r = linha(31, Reais(102.03), {2026, 3, 11});
    ASSERT_TRUE(rec.Baixa(r));
    // The charge is checked both in the work entry and in the account's column, since the report
    // reads the first and the database keeps the second.
    EXPECT_EQ(rec.Trabalho[0].AcrescimosDaConta, Reais(2.03));
    EXPECT_EQ(valor("Acréscimos", k), Reais(2.03));
}

// One TRecebimento takes all four lines, and Trabalho grows with each, hence last(). The order
// matters: the wrong due date has to be tried while the account is still open, and the repeated
// line only means something after the good one.
TEST_P(Recebimento, UnknownCodesPaidAccountsAndChangedDueDatesAreNotSettled)
{
    if (!Pronto()) return;
    const qint32 k = conta(100, 41);
    TRecebimento rec(parametros);
    TRegistroDeRetorno desconhecida = linha(99, 100);
    EXPECT_FALSE(rec.Baixa(desconhecida));
    EXPECT_EQ(rec.Trabalho.last().Ocorrencia, u8("Código não encontrado"));
    TRegistroDeRetorno outroVencimento = linha(41, 100);
    // The account falls due on 10 March, so a single day's difference is enough to refuse the
    // line, although code and value both match.
    outroVencimento.DataDeVencimento = TDateTime::encode(2026, 3, 9);
    EXPECT_FALSE(rec.Baixa(outroVencimento));
    EXPECT_EQ(rec.Trabalho.last().Ocorrencia, u8("Vencimentos diferentes"));
    TRegistroDeRetorno certa = linha(41, 100);
    EXPECT_TRUE(rec.Baixa(certa));
    TRegistroDeRetorno repetida = linha(41, 100);
    EXPECT_FALSE(rec.Baixa(repetida));
    EXPECT_EQ(rec.Trabalho.last().Ocorrencia, u8("Já efetivada"));
    // Still 100 after the repeated line: a second reading must not add to or overwrite what the
    // first one paid.
    EXPECT_EQ(valor("ValorPago", k), Reais(100));
}

// Both accounts are open when the line is read, and one is paid before the line is written. The
// write has to notice this and undo the account already done, so that a slip is settled whole or
// not at all.
TEST_P(Recebimento, AccountSettledElsewhereMeanwhileUndoesTheWholeLine)
{
    if (!Pronto()) return;
    const qint32 a = conta(60, 51), b = conta(40, 51);
    // A second connection is needed so that the competing update is committed outside the
    // transaction that Baixa opens.
    auto outra = db().connect();
    // Another station settles the second account between this line's reading and its writing.
    bool feito = false;
    TConnection::SetStatementTrace([&](const QString &sql) {
        // The first BEGIN marks the gap wanted: the accounts have been read, and nothing has been
        // written yet.
        if (feito || !sql.startsWith(u8("BEGIN"))) return;
        // Set before the update runs, so that a trace call caused by that update, or any later
        // BEGIN, returns at once and the payment is made a single time.
        feito = true;
        outra->Execute(u8("UPDATE Contas SET DataDePagamento = :D, ValorPago = 40 WHERE Código = :C"),
                       {QVariant::fromValue(TDateTime::encode(2026, 3, 10)), b});
    });
    TRecebimento rec(parametros);
    TRegistroDeRetorno r = linha(51, 100);
    const bool baixou = rec.Baixa(r);
    // Removed before the first ASSERT, because the lambda refers to local variables and an early
    // return would leave the trace pointing at them after they are gone.
    TConnection::SetStatementTrace({});
    EXPECT_FALSE(baixou);
    EXPECT_EQ(r.Ocorrencia, u8("Impossível realizar a baixa"));
    ASSERT_EQ(rec.Trabalho.size(), 2);
    // The first account had nothing wrong with it, so it gets the general message; the one paid
    // elsewhere meanwhile is the one that names the cause.
    EXPECT_EQ(rec.Trabalho[0].Ocorrencia, u8("Impossível realizar a baixa"));
    EXPECT_EQ(rec.Trabalho[1].Ocorrencia, u8("Conta não encontrada"));
    // An open first account and no slip marked as used together show that the transaction was
    // rolled back, not merely stopped halfway.
    EXPECT_TRUE(aberta(a));
    EXPECT_EQ(usados(), 0);
}

// Three slips carry a tariff of 1.50 each. Two are credited on 11 March and one on 12 March, so
// two bookings are expected, of 3.00 and 1.50, instead of three.
TEST_P(Recebimento, TariffsAreBookedOncePerCreditDate)
{
    if (!Pronto()) return;
    for (int n : {61, 62, 63}) conta(100, n);
    // Bank 104 CNAB 400: number 63-72, code 21, paid 111-116, credited 294-299.
    const auto detalhe = [](int n, const char *credito, int sequencia) {
        return Linha(400)
            .em(1, "1")
            .em(63, QString::number(n).rightJustified(10, u'0'))
            .em(109, "21")
            .em(111, "100326")
            .em(176, "0000000000150")
            .em(254, "0000000010000")
            .em(294, credito)
            .em(395, QString::number(sequencia).rightJustified(6, u'0'))
            .s();
    };
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(u8("R1.ret"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString &l : {Linha(400).em(1, "02RETORNO01COBRANCA").em(77, "104").em(395, "000001").s(),
                                 detalhe(61, "110326", 2), detalhe(62, "110326", 3), detalhe(63, "120326", 4),
                                 Linha(400).em(1, "9").em(395, "000005").s()})
            f.write(l.toLatin1() + "\r\n");
    }
    TRecebimento rec(parametros);
    TCobrancaRetorno_CNAB400 leitor;
    EXPECT_TRUE(rec.ProcessaArquivo(leitor, arquivo));
    // Ordering by payment date fixes which booking is row 0: the two slips credited on 11 March
    // come first, then the single one of the 12th.
    const TSqlRows r = conn().Select(
        u8("SELECT L.Memorando, L.Fornecedor, C.ValorDaConta, C.ValorPago, C.Natureza, C.DataDePagamento, C.FormaDePagamento "
           "FROM Lançamentos L JOIN Contas C ON C.Lançamento = L.Código WHERE L.Histórico = '2.01' ORDER BY C.DataDePagamento"));
    ASSERT_EQ(r.rows.size(), 2);
    // The memo carries the number of lines and the bare file name, without its folder, and its
    // wording changes between plural and singular, as the second row shows.
    EXPECT_EQ(Funcoes::VarAsString(r.rows[0][0]), u8("2 registros de cobrança do R1.ret"));
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[0][2]), Reais(3));
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[0][3]), Reais(3));
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[0][4]), -1);
    EXPECT_EQ(Funcoes::VarAsDateTime(r.rows[0][5]).date(), QDate(2026, 3, 11));
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[0][6]), 4);
    EXPECT_EQ(Funcoes::VarAsString(r.rows[1][0]), u8("1 registro de cobrança do R1.ret"));
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[1][2]), Reais(1.5));
    EXPECT_EQ(Funcoes::VarAsDateTime(r.rows[1][5]).date(), QDate(2026, 3, 12));
}

// Tariffs are booked with an active payment form of kind 4. With none active the user must be told
// what to register, so the full text of the message is compared.
TEST_P(Recebimento, TariffsNeedAnActiveSlipPaymentForm)
{
    if (!Pronto()) return;
    conn().Execute(u8("UPDATE FormasDePagamento SET Ativo = 0 WHERE Espécie = 4"));
    Esquece();
    EXPECT_EQ(MessageOf([] { TRecebimento::FormaDaTarifa(); }),
              u8("Desculpe, informe uma forma de pagamento da espécie 'Boleto' e que esteja ativa, na tabela de formas "
                 "de pagamento."));
}

// What a bank answers to the slips of a remittance: the file and lot headers, a segment T and a
// segment U for each slip, where T carries back the own-number field of the slip's segment P.
struct TResposta {
    QString nossoNumero;    // positions 38-57 of the slip's segment P
    // Copied into both segments of the slip. The test below uses 06 for slips that were paid and
    // 03 for one the bank rejected.
    const char *movimento;
    Currency pago;
};

// Builds the lines in the order the bank sends them: file header, lot header, a T and U pair for
// each answer, lot trailer, file trailer. It returns them without line ends, which the caller adds
// when writing.
QStringList RetornoCnab240(const QString &banco, const QString &agencia5, const QString &conta8,
                           const QString &convenio7, const QList<TResposta> &respostas)
{
    QStringList l;
    Linha cabecalho(240);
    cabecalho.em(1, banco).em(4, "00000").em(53, agencia5).em(143, "2");
    Linha lote(240);
    lote.em(1, banco).em(4, "0001").em(8, "1").em(54, agencia5);
    // For bank 001 the agreement and the account are written in both headers, and the account
    // again in each segment T. For the other bank these positions are left unfilled.
    if (banco == u8("001")) {
        cabecalho.em(35, convenio7).em(63, conta8);
        lote.em(36, convenio7).em(64, conta8);
    }
    l << cabecalho.s() << lote.s();
    // Counts segments, not slips: the first slip takes 00001 and 00002, the second 00003 and
    // 00004.
    int n = 0;
    for (const TResposta &r : respostas) {
        // Raw units divided by Scale / 100 give cents, so 95.00 becomes 9500 and is padded to
        // 000000000009500.
        const QString valor = QString::number(r.pago.raw() / (Currency::Scale / 100)).rightJustified(15, u'0');
        // Segment T identifies the slip and carries the tariff, here 1.50; the amount paid and the
        // dates come only in segment U, so a reader has to join the two.
        l << Linha(240)
                 .em(1, banco)
                 .em(4, "0001")
                 .em(8, "3")
                 .em(9, QString::number(++n).rightJustified(5, u'0'))
                 .em(14, "T")
                 .em(16, r.movimento)
                 .em(18, agencia5)
                 .em(28, banco == u8("001") ? conta8 : QString())
                 .em(38, r.nossoNumero)
                 .em(97, "00101234")
                 .em(131, "09")
                 .em(199, "000000000000150")
                 .s();
        // Payment on 10 March and credit on 11 March, written as day, month and year, the same
        // pair of dates that linha uses by default.
        l << Linha(240)
                 .em(1, banco)
                 .em(4, "0001")
                 .em(8, "3")
                 .em(9, QString::number(++n).rightJustified(5, u'0'))
                 .em(14, "U")
                 .em(16, r.movimento)
                 .em(78, valor)
                 .em(138, "10032026")
                 .em(146, "11032026")
                 .s();
    }
    l << Linha(240).em(1, banco).em(4, "0001").em(8, "5").s() << Linha(240).em(1, banco).em(4, "9999").em(8, "9").s();
    return l;
}

// Reading as Latin-1 keeps one character for each byte, so fixed positions still hold when a line
// has accents. A file that cannot be opened gives an empty list.
QStringList LeLinhas(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList l = QString::fromLatin1(f.readAll()).split(u8("\r\n"));
    // The line end after the last record would otherwise leave an empty string at the end of the
    // list.
    l.removeAll(QString());
    return l;
}

// Closes the circle: a remittance is really written, the own-number field is taken from its
// segments P, and a return built with those fields must lead back to the same accounts. Nothing
// but the file's content links the two halves.
TEST_P(Recebimento, SlipsSentByRemittanceComeBackSettledFromTheBanksReturn)
{
    if (!Pronto()) return;
    // The two agents differ in bank and in FormaDeEnvio, so the round trip is made for two ways of
    // sending. Both outputs are replaced below so that either way the path of the file ends in
    // remessa.
    conn().Execute(u8("INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Banco, Agência, "
                      "Conta, CódigoDoCedente, Carteira, PNB, UNB, Parâmetros) VALUES "
                      "(4, 'CAIXA', 1, 1, 104, 1234, 5678, 123456, 1, NULL, 0, NULL), "
                      "(5, 'BB 17', 1, 3, 1, 1234, 567890, 1234567, 17, '99', 0, :P)"),
                   {u8("VARIAÇÃO=19")});
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString trabalho = Funcoes::InfoSessao().PastaDeTrabalho;
    Funcoes::InfoSessao().PastaDeTrabalho = pasta.path() + u'/';
    QString remessa;
    UNCobranca::Saidas().ArquivoTexto = [&](const UNCobranca::TInfoCobranca &i, const QList<UNCobranca::TInfoBoleto> &b) {
        remessa = UNCobranca_AT::EnviaCobranca(i, b);
    };
    UNCobranca::Saidas().Registrada = [&](const UNCobranca::TInfoCobranca &i, const QList<UNCobranca::TInfoBoleto> &b) {
        remessa = UNCobranca_CR::EnviaCobranca(i, b);
    };
    struct TAgente {
        int codigo;
        const char *banco, *agencia5, *conta8, *convenio7;
    } agentes[] = {{4, "104", "01234", "", ""}, {5, "001", "01234", "00567890", "1234567"}};
    for (const TAgente &ag : agentes) {
        SCOPED_TRACE(ag.banco);
        // A, B and C: one slip each (three due dates).
        QList<qint32> k;
        for (int d : {10, 11, 12}) {
            TContaNova c;
            c.vencimento = QDate(2026, 3, d);
            k << contas(1, c);
        }
        caixas().answer(Funcoes::IDNO);
        UNCobranca::TParametrosDeEnvio o;
        o.AgenteCobrador = ag.codigo;
        // Cleared for each agent, so that a remittance that was not produced cannot be hidden by
        // the path left from the agent before.
        remessa.clear();
        const QList<UNCobranca::TInfoBoleto> boletos = UNCobranca::EnvieCobranca(k, ag.codigo, o);
        ASSERT_EQ(boletos.size(), 3);
        ASSERT_FALSE(remessa.isEmpty());
        QStringList p;
        // Offsets here start at 0 where the layout counts from 1: character 7 is position 8, the
        // record type; 13 is position 14, the segment letter; and 37 with length 20 covers
        // positions 38 to 57.
        for (const QString &l : LeLinhas(remessa))
            if (l.mid(7, 1) == u8("3") && l.mid(13, 1) == u8("P")) p << l.mid(37, 20);
        ASSERT_EQ(p.size(), 3);
        QTemporaryDir retorno;
        const QString arquivo = retorno.filePath(u8("R1.ret"));
        {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // One answer of each kind: A paid in full, B short by 5, C rejected with no amount.
            // The payment on 10 March is not late for any of them, as they fall due on the 10th,
            // 11th and 12th, so no fine or interest disturbs the values.
            for (const QString &l : RetornoCnab240(u8(ag.banco), u8(ag.agencia5), u8(ag.conta8), u8(ag.convenio7),
                                                   {{p[0], "06", Reais(100)}, {p[1], "06", Reais(95)}, {p[2], "03", {}}}))
                f.write(l.toLatin1() + "\r\n");
        }
        TRecebimento rec(parametros);
        TCobrancaRetorno_CNAB240 leitor;
        rec.ProcessaArquivo(leitor, arquivo);
        ASSERT_EQ(rec.Trabalho.size(), 3);
        EXPECT_EQ(rec.Trabalho[0].Ocorrencia, u8("Baixa normal $"));
        // Finding the account itself, and not just a good outcome, is what proves that the number
        // survived the way out and back.
        EXPECT_EQ(rec.Trabalho[0].Conta, k[0]);
        EXPECT_EQ(rec.Trabalho[1].Ocorrencia, u8("Difere do valor em aberto"));
        EXPECT_EQ(rec.Trabalho[1].Conta, k[1]);
        EXPECT_EQ(rec.Trabalho[2].Ocorrencia, u8("03-Entrada rejeitada"));
        EXPECT_FALSE(aberta(k[0]));
        EXPECT_TRUE(aberta(k[1]));
        EXPECT_TRUE(aberta(k[2]));
        const auto usado = [&](qint32 c) {
            return numero(u8("SELECT COUNT(*) FROM Contas_BL WHERE (Conta = :C) AND (UsadoParaBaixa = ") + DataBase::SrvTrue()
                              + u8(")"),
                          {c});
        };
        EXPECT_EQ(usado(k[0]), 1);
        EXPECT_EQ(usado(k[1]), 0);
        // With 5 % of tolerance the short payment settles B with a discount.
        TParametros tolerante = parametros;
        tolerante.Tolerancia = Reais(5);
        TRecebimento rec5(tolerante);
        // The same file is read again, as an operator would after raising the tolerance. A was
        // settled the first time and is only reported, B is now settled with a discount of 5, and
        // C stays rejected.
        rec5.ProcessaArquivo(leitor, arquivo);
        ASSERT_EQ(rec5.Trabalho.size(), 3);
        EXPECT_EQ(rec5.Trabalho[0].Ocorrencia, u8("Já efetivada"));
        EXPECT_EQ(rec5.Trabalho[1].Ocorrencia, u8("Baixa normal $"));
        EXPECT_EQ(valor("Descontos", k[1]), Reais(5));
        EXPECT_EQ(usado(k[1]), 1);
        EXPECT_EQ(usado(k[2]), 0);
    }
    Funcoes::InfoSessao().PastaDeTrabalho = trabalho;
}

// The text of a PDF, as its pages lay it out.
QString PdfEmTexto(const QString &arquivo)
{
    QProcess p;
    p.start(u8("pdftotext"), {u8("-layout"), arquivo, u8("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Drives the real window with the mouse and records the list after each click. The orders are
// gathered inside the window's event loop and compared once it has closed.
TEST_P(Recebimento, TheFileListSortsByTheClickedColumnAndReversesOnASecondClick)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Banco, Agência, "
                      "Conta, CódigoDoCedente, Carteira) VALUES (4, 'CAIXA 104', 1, 1, 104, 1234, 5678, 123456, 1)"));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Names whose order differs from their dates' order; one name in capitals.
    for (const auto &[nome, dia] : {std::pair{"b.ret", 1}, {"A.ret", 3}, {"c.txt", 2}}) {
        QFile f(pasta.filePath(u8(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\r\n");
        f.flush();   // written before the time is set, so closing keeps it
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, dia), QTime(10, 0)), QFileDevice::FileModificationTime));
    }
    // Stands in for the system's folder dialog, which would wait for a person. The hook is static
    // and refers to pasta, so the guard below puts the real dialog back however the test ends.
    T_fmDLCobrancaRecebimento2::EscolhePasta = [&](QWidget *, const QString &, const QString &) { return pasta.path(); };
    const auto restaura = qScopeGuard([] {
        T_fmDLCobrancaRecebimento2::EscolhePasta = [](QWidget *pai, const QString &titulo, const QString &inicial) {
            return QFileDialog::getExistingDirectory(pai, titulo, inicial);
        };
    });
    T_fmDLCobrancaRecebimento2 w;
    QStringList vistas;
    // The timer fires once exec() has started its event loop. exec() blocks until the window
    // closes, so everything done to the window must be queued beforehand and must end with
    // reject().
    QTimer::singleShot(0, &w, [&] {
        (void)QTest::qWaitForWindowActive(&w);
        w.lcAgenteCobrador->setFocus();
        // Typing the first letter picks the agent whose description starts with it, here CAIXA
        // 104.
        Teclado::Digita(u8("C"));
        QTest::mouseClick(w.buPastaDeRetorno, Qt::LeftButton);
        const auto ordem = [&w] {
            QStringList l;
            for (int i = 0; i < w.lvArquivos->topLevelItemCount(); ++i) l << w.lvArquivos->topLevelItem(i)->text(0);
            return l.join(u' ');
        };
        QHeaderView *cabecalho = w.lvArquivos->header();
        const auto clica = [&](int coluna) {
            // Aims 10 pixels inside the column and at half the header's height, away from the
            // border between columns, where a press would start a resize instead of a sort.
            QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {},
                              QPoint(cabecalho->sectionViewportPosition(coluna) + 10, cabecalho->height() / 2));
            return ordem();
        };
        // The operands of << are evaluated from left to right since C++17, so the clicks happen in
        // the order written, after the first look at the untouched list.
        vistas << ordem() << clica(0) << clica(0) << clica(1) << clica(1) << clica(0);
        w.reject();
    });
    w.exec();
    EXPECT_EQ(vistas, (QStringList{u8("A.ret c.txt b.ret"),     // scanned: newest first
                                   u8("A.ret b.ret c.txt"),     // by name, capitals aside
                                   u8("c.txt b.ret A.ret"),     // the same column again
                                   u8("b.ret c.txt A.ret"),     // by date, oldest first
                                   u8("A.ret c.txt b.ret"),
                                   u8("A.ret b.ret c.txt")}));  // a new column starts ascending
}

// The folder typed by an operator whose session writes in capitals: the name is kept as typed,
// so the folder's files are listed (in capitals it would name a folder that does not exist).
TEST_P(Recebimento, TheFolderTypedKeepsItsNameAndListsItsFiles)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Banco, Agência, "
                      "Conta, CódigoDoCedente, Carteira) VALUES (4, 'CAIXA 104', 1, 1, 104, 1234, 5678, 123456, 1)"));
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    // Small letters and spaces in the name make any change of case visible, and on a file system
    // that minds case it would also leave the list empty.
    const QString pasta = raiz.filePath(u8("retornos do banco"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    {
        QFile f(QDir(pasta).filePath(u8("r1.ret")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\r\n");
    }
    const bool caixaAlta = Funcoes::InfoSessao().CaixaAlta;
    // Turned on before the window is built, so that its fields are created under the capitals
    // setting. The guard restores the session's value, which later tests share.
    Funcoes::InfoSessao().CaixaAlta = true;
    const auto restaura = qScopeGuard([caixaAlta] { Funcoes::InfoSessao().CaixaAlta = caixaAlta; });
    QString digitada;
    QStringList listados;
    T_fmDLCobrancaRecebimento2 w;
    QTimer::singleShot(0, &w, [&] {
        (void)QTest::qWaitForWindowActive(&w);
        w.lcAgenteCobrador->setFocus();
        Teclado::Digita(u8("C"));
        w.edPastaDeRetorno->setFocus();
        Teclado::Digita(pasta);
        // Leaving the field is what hands the typed text over to tbParametros; the events are then
        // processed so that the list is filled before it is read.
        Teclado::Pressiona(Qt::Key_Tab);
        QApplication::processEvents();
        digitada = w.tbParametros->FieldByName(u8("PastaDeRetorno"))->AsString();
        for (int i = 0; i < w.lvArquivos->topLevelItemCount(); ++i) listados << w.lvArquivos->topLevelItem(i)->text(0);
        w.reject();
    });
    w.exec();
    EXPECT_EQ(digitada, pasta);
    EXPECT_EQ(listados, QStringList{u8("r1.ret")});
    EXPECT_TRUE(caixas().texts().isEmpty()) << caixas().texts().join(u'|').toStdString();
}

// Follows one whole use of the window: choose the folder, be refused with no file ticked, settle,
// see the analysis and the spreadsheet, then open the window again and find the state remembered.
TEST_P(Recebimento, ReceiptWindowSettlesTheTickedFilesAndRemembersThem)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Banco, Agência, "
                      "Conta, CódigoDoCedente, Carteira) VALUES (4, 'CAIXA 104', 1, 1, 104, 1234, 5678, 123456, 1)"));
    conn().Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'BANCO', 1, 'B')"));
    const qint32 k = conta(100, 71);
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const auto grava = [&](const char *nome, const QStringList &linhas) {
        QFile f(pasta.filePath(u8(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString &l : linhas) f.write(l.toLatin1() + "\r\n");
    };
    // A valid file for slip 71, beside a text that is no return file and a .doc that should not be
    // listed at all. The list, the outcomes and the saved status are all measured against these
    // three.
    grava("R1.ret", {Linha(400).em(1, "02RETORNO01COBRANCA").em(77, "104").em(395, "000001"),
                     Linha(400)
                         .em(1, "1")
                         .em(63, "0000000071")
                         .em(109, "21")
                         .em(111, "100326")
                         .em(176, "0000000000150")
                         .em(254, "0000000010000")
                         .em(294, "110326")
                         .em(395, "000002"),
                     Linha(400).em(1, "9").em(395, "000003")});
    grava("R0.txt", {u8("LIXO"), u8("MAIS LIXO")});
    grava("notas.doc", {u8("ignorado")});
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    QStringList abertas;
    // Keeps the path instead of starting the desktop's program, and answers true as if the
    // spreadsheet had been opened.
    DataBaseForm::OpenSpreadsheet = [&](const QString &f) {
        abertas << f;
        return true;
    };
    T_fmDLCobrancaRecebimento2::EscolhePasta = [&](QWidget *, const QString &titulo, const QString &) {
        EXPECT_EQ(titulo, u8("Pasta de Retorno"));
        return pasta.path();
    };
    // The window is built and destroyed at each call, so what the second call shows can only come
    // from what the first one saved, not from the window's memory.
    const auto abre = [](const std::function<void(T_fmDLCobrancaRecebimento2 *)> &acao) {
        T_fmDLCobrancaRecebimento2 w;
        QTimer::singleShot(0, &w, [&] {
            (void)QTest::qWaitForWindowActive(&w);
            acao(&w);
            w.reject();
        });
        w.exec();
    };
    // Puts each row into one text: name, tick and, where the second column ends in an asterisk, a
    // star. A file that was not recognised thus reads "R0.txt [ ] *".
    const auto arquivos = [](T_fmDLCobrancaRecebimento2 *w) {
        QStringList l;
        for (int i = 0; i < w->lvArquivos->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = w->lvArquivos->topLevelItem(i);
            l << it->text(0) + (it->checkState(0) == Qt::Checked ? u8(" [x]") : u8(" [ ]"))
                     + (it->text(1).endsWith(u'*') ? u8(" *") : QString());
        }
        // Sorted by name so that the comparison does not depend on file times, which are nearly
        // equal here and decide the window's own first order.
        l.sort();
        return l;
    };
    QList<TRegistroDeRetorno> trabalho;
    QString planilha;
    int paginas = 0;
    QStringList totais, grupos;
    QString pdf;
    QTemporaryDir saida;
    ASSERT_TRUE(saida.isValid());
    // Takes the place of the preview, which would wait for the user. The report exists only during
    // this call, so all that is checked later is copied out to local variables here.
    T_fmDLCobrancaRecebimento2::MostraAnalise = [&](T_R_ &r) {
        auto &rl = static_cast<T_fmDLCobrancaRecebimento2_RL &>(r);
        // The footers and the files' headers are read as they print.
        rl.qrbnGrupoRodape->BeforePrint = [&](TQRBand *, bool &) { totais << rl.exTotal->Expression().toString(); };
        rl.qrgrArquivo->BeforePrint = [&](TQRBand *, bool &) {
            grupos << QFileInfo(rl.exArquivo->Expression().toString()).fileName();
        };
        EXPECT_NE(rl.qrbnDetalhe->findChild<TQRExpr *>(u8("qrex10")), nullptr);
        ASSERT_TRUE(rl.Prepare());
        paginas = rl.qrRelatorio->PageCount();
        // Read after Prepare() has run through all the groups, when the grand total is complete,
        // which also makes it the last entry of totais.
        totais << rl.exGTotal->Expression().toString();
        const QString arquivo = saida.filePath(u8("analise.pdf"));
        ASSERT_TRUE(rl.qrRelatorio->ExportToPdf(arquivo));
        pdf = PdfEmTexto(arquivo);
    };
    abre([&](T_fmDLCobrancaRecebimento2 *w) {
        w->lcAgenteCobrador->setFocus();
        Teclado::Digita(u8("C"));
        QTest::mouseClick(w->buPastaDeRetorno, Qt::LeftButton);
        EXPECT_EQ(arquivos(w), (QStringList{u8("R0.txt [x]"), u8("R1.ret [x]")}));
        w->cbFormaDeRetorno->setFocus();
        Teclado::Digita(u8("CNAB4"));
        w->lcHistoricoDaTarifaDeCobranca->setFocus();
        Teclado::Digita(u8("T"));
        w->lcFornecedorDaTarifaDeCobranca->setFocus();
        Teclado::Digita(u8("C"));
        w->lcContaCorrenteDeDeposito->setFocus();
        Teclado::Digita(u8("B"));
        EXPECT_EQ(w->tbParametros->FieldByName(u8("FormaDeRetorno"))->AsInteger(), 5);
        EXPECT_EQ(w->tbParametros->FieldByName(u8("HistóricoDaTarifaDeCobrança"))->AsString(), u8("2.01"));
        // With nothing ticked, OK has to explain and leave the account open. The message is
        // cleared afterwards so that the next check for no messages covers only the real run.
        QTest::mouseClick(w->buNenhum, Qt::LeftButton);
        QTest::mouseClick(w->buOK, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(caixas().texts(), QStringList{u8("Por favor, informe pelo menos um arquivo.")});
        EXPECT_TRUE(aberta(k));
        caixas().clear();
        QTest::mouseClick(w->buTodos, Qt::LeftButton);
        QTest::mouseClick(w->buOK, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(caixas().texts().isEmpty()) << caixas().texts().join(u'|').toStdString();
        // Both files lose their tick once handled, so a second OK would not read them again, but
        // only the unrecognised one gets the star.
        EXPECT_EQ(arquivos(w), (QStringList{u8("R0.txt [ ] *"), u8("R1.ret [ ]")}));
        // Copied out because the window is destroyed when abre returns.
        trabalho = w->Trabalho;
        planilha = w->Planilha;
    });
    EXPECT_FALSE(aberta(k));
    EXPECT_EQ(valor("ValorPago", k), Reais(100));
    QStringList vistas;
    for (const TRegistroDeRetorno &r : trabalho) vistas << QString::number(r.Registro) + u8(" ") + r.Ocorrencia;
    vistas.sort();
    // The unrecognised file also gets an entry, with record 0, since it has no line to refer to;
    // the operator sees it in the analysis instead of having it silently skipped.
    EXPECT_EQ(vistas, (QStringList{u8("0 Arquivo não reconhecido"), u8("1 Baixa normal $")}));
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Lançamentos WHERE Histórico = '2.01'")), 1);
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(totais, (QStringList{u8("Total de Baixa normal $: 1   Valor 100,00   Acr 0,00   Dsc 0,00   Pago 100,00   Tarifa 1,50"),
                                   u8("Total de Arquivo não reconhecido: 1   Valor 0,00   Acr 0,00   Dsc 0,00   Pago 0,00   Tarifa 0,00"),
                                   u8("Total geral: 2   Valor 100,00   Acr 0,00   Dsc 0,00   Pago 100,00   Tarifa 1,50")}));
    // Inside each outcome, each file's lines under its name; the same in the PDF.
    EXPECT_EQ(grupos, (QStringList{u8("R1.ret"), u8("R0.txt")}));
    for (const char *texto : {"Baixa de Contas", "R1.ret", "R0.txt", "Baixa normal $", "Total geral: 2"})
        EXPECT_TRUE(pdf.contains(u8(texto))) << texto << "\n" << pdf.toStdString();
    EXPECT_LT(pdf.indexOf(u8("R1.ret")), pdf.indexOf(u8("R0.txt"))) << pdf.toStdString();
    // The analysis went to a spreadsheet in the return folder, opened by the desktop.
    EXPECT_EQ(abertas, QStringList{planilha});
    EXPECT_EQ(QFileInfo(planilha).absolutePath(), QFileInfo(pasta.path()).absoluteFilePath());
    // A spreadsheet may keep its texts in the shared table or inside the sheet, so both parts are
    // joined and searched together.
    const QByteArray textos = Planilha::Parte(planilha, u8("xl/sharedStrings.xml")) + Planilha::Parte(planilha, u8("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(textos.contains("Baixa normal $")) << textos.left(400).toStdString();
    EXPECT_TRUE(textos.contains(QString(u8("Arquivo não reconhecido")).toUtf8()));
    // The state lives in the return folder itself, with one section for each file name: status 1
    // for the file that was processed, 2 for the one not recognised.
    QSettings estado(pasta.filePath(u8("~info.ini")), QSettings::IniFormat);
    EXPECT_EQ(estado.value(u8("R1.ret/Status")).toInt(), 1);
    EXPECT_EQ(estado.value(u8("R0.txt/Status")).toInt(), 2);
    // Opened again: the agent's folder and settings come back, processed files unticked.
    abre([&](T_fmDLCobrancaRecebimento2 *w) {
        EXPECT_EQ(w->tbParametros->FieldByName(u8("AgenteCobrador"))->AsInteger(), 4);
        EXPECT_EQ(w->tbParametros->FieldByName(u8("FormaDeRetorno"))->AsInteger(), 5);
        EXPECT_EQ(w->tbParametros->FieldByName(u8("ContaCorrenteDeDepósito"))->AsInteger(), 1);
        EXPECT_EQ(arquivos(w), (QStringList{u8("R0.txt [ ] *"), u8("R1.ret [ ]")}));
    });
    // The hooks are static and some refer to variables of this test, so they are put back before
    // it ends; otherwise a later test would call into variables that no longer exist.
    TDireitos::UserAccessHook = nullptr;
    DataBaseForm::OpenSpreadsheet = {};
    T_fmDLCobrancaRecebimento2::MostraAnalise = [](T_R_ &r) { r.Preview(); };
    T_fmDLCobrancaRecebimento2::EscolhePasta = [](QWidget *pai, const QString &titulo, const QString &inicial) {
        return QFileDialog::getExistingDirectory(pai, titulo, inicial);
    };
}

// Slip 81 has two accounts and slip 82 one, and all three settled entries lead to the same
// address. One message is expected, not one for each account or slip.
TEST_P(Recebimento, EachPayerOfTheSettledLinesIsThankedOnce)
{
    if (!Pronto()) return;
    conn().Execute(u8("UPDATE Clientes SET EMail = 'ana@exemplo.com.br' WHERE Código = 7"));
    conta(60, 81);
    conta(40, 81);
    conta(100, 82);
    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {}});
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("EMAIL"),
                               u8("Remetente_Nome=Bar;Remetente_Email=financeiro@bar.com.br;"
                                  "Servidor_SMTP=127.0.0.1;Servidor_SMTP_Porta=25"));
    // The settings name port 25, as in real use, and the connection is diverted to the sink, so no
    // message leaves the machine and no privileged port is needed.
    FuncoesEmail::SetRedirecionamentos({sink.redirecionamento(25)});
    // Replaces the wait between messages with nothing, so that the test does not have to sit
    // through it.
    FuncoesEmail::SetPausa([](int) {});
    TRecebimento rec(parametros);
    TRegistroDeRetorno a = linha(81, 100), b = linha(82, 100), recusada = linha(82, 50);
    ASSERT_TRUE(rec.Baixa(a));
    ASSERT_TRUE(rec.Baixa(b));
    // Slip 82 has just been settled, so this line is refused. Its entry stays in Trabalho, making
    // 2 + 1 + 1 = 4, and must not cause another message.
    EXPECT_FALSE(rec.Baixa(recusada));
    ASSERT_EQ(rec.Trabalho.size(), 4);
    Agradece(rec.Trabalho);
    const QList<SmtpSink::Mensagem> m = sink.mensagens();
    // The diversion and the pause are global, so they are undone before the first ASSERT that
    // could leave the test early.
    FuncoesEmail::SetRedirecionamentos({});
    FuncoesEmail::SetPausa({});
    ASSERT_EQ(m.size(), 1) << caixas().texts().join(u'|').toStdString();
    EXPECT_TRUE(m[0].para.join(u',').contains(u8("ana@exemplo.com.br")));
}

// A TEST_P only defines a pattern; this line is what makes every test above run, once for each
// engine.
INSTANTIATE_ENGINES(Recebimento);

} // namespace

} // namespace TestesDoRecebimento
