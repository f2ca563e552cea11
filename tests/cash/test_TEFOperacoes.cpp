// The TEF operations of a fiscal till on the emulated model 1 printer: card payments of a
// coupon confirmed after it closes and their receipts on linked receipts, the undoing of what
// a killed program left, the manual cancellation against the log, and card numbers masked in
// the log. A small responder stands for the manager: it answers each request written into the
// request folder during the exchange's waits, by scenario, and records what it was asked.

#include "../printing/test_IFBMComum.h"
#include "RespondedorTEF.h"
#include "Teclado.h"
#include "cash/T_TEF_Cancelamento.h"
#include "cash/TEFOperacoes.h"
#include "core/config/FuncoesConfigCache.h"
#include "shell/Caixa.h"
#include "core/db/DataSetSQL.h"
#include "shell/DBControls.h"
#include "shell/fmAguarde.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QMap>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <functional>

namespace {

using respondedor::Cartao;
using respondedor::TPedido;
using respondedor::TResponder;

// The responder is installed as the TEF clock, so it gets its turn inside the component's own
// waits and the tests need no second thread. Each test then compares three records: the requests
// in Pedidos, the rows of the TEFs table and the printed tape.
class TEFOperacoes : public ifbm::IFBMTeste {
protected:
    void SetUp() override
    {
        ifbm::IFBMTeste::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before anything relies on the printer or the database.
        if (IsSkipped()) return;
        ASSERT_TRUE(pastas_.isValid());
        // Managers are numbered from 1, and the same number indexes the responder's folders and
        // forms the configuration key, as in "Gestor1.Requisicao".
        for (int g = 1; g <= 2; ++g) {
            const QString base = pastas_.path() + QStringLiteral("/gestor%1/").arg(g);
            QDir().mkpath(base + QStringLiteral("req"));
            QDir().mkpath(base + QStringLiteral("resp"));
            responder->Requisicao[g] = base + QStringLiteral("req/");
            responder->Resposta[g] = base + QStringLiteral("resp/");
            const QString chave = QStringLiteral("Gestor%1.").arg(g);
            // The component and the responder must be given the same folders, or requests would be
            // written where nobody looks for them.
            Funcoes::WriteLocalConfig(QStringLiteral("TEF"), chave + QStringLiteral("Requisicao"), responder->Requisicao[g]);
            Funcoes::WriteLocalConfig(QStringLiteral("TEF"), chave + QStringLiteral("Resposta"), responder->Resposta[g]);
        }
        // This has to come before the first exchange: without the responder as clock, the
        // component would wait for a manager that never answers.
        TEF::InstalaRelogioTEF(responder);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("TEF"), 1);
        // The settings are written first and the loaded ones dropped after, so the component
        // created later reads the folders of this test and not those of an earlier one.
        Funcoes::ResetConfig();
        TEF::EsqueceTEFs();
        // Forms 2 and 3 are the cheque and the card used throughout these tests; both are tied to
        // administrator 1.
        conn().Execute(u8("UPDATE FormasDePagamento SET Administradora = 1 WHERE Código IN (2, 3)"));
        FuncoesInfo::FinalizaFuncoesInfo();
        // A function is installed rather than a pointer, so the till asks for the current
        // component each time and keeps none that LiberaTEF has released.
        Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
        liga();
    }
    void TearDown() override
    {
        // After a skipped SetUp nothing was installed, so only the base part is undone. Otherwise
        // the hook goes before the component it returns, and all of this before the base class
        // takes down the printer and database.
        if (!IsSkipped()) {
            Caixa::InstalaTEF({});
            TEF::LiberaTEF();
            TEF::InstalaRelogioTEF(nullptr);
            // The question installed by a test captures that test's local variables by reference,
            // so it must not outlive the test.
            TEF::TTEFOperacoes::SetPerguntaCancelamento({});
            TEF::EsqueceTEFs();
        }
        ifbm::IFBMTeste::TearDown();
    }

    // The till starts: the model 1 printer becomes this computer's cash printer.
    void liga()
    {
        // The component is released before the printer it works with, so that none is kept that
        // still belongs to the previous printer.
        TEF::LiberaTEF();
        ImpressoraDoCaixa::Libera();
        modelo1();
        // The plain pointer is taken before the move, since caixa is empty afterwards. Ownership
        // passes to ImpressoraDoCaixa, and the pointer is good only until the next Libera.
        impressora = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
    }
    TCustomImpressoraDoCaixa &c() { return *impressora; }
    // The component is looked up on every call instead of being stored, because liga and LiberaTEF
    // replace it in the middle of a test.
    TEF::TTEFOperacoes &tef()
    {
        TEF::TTEFOperacoes *t = TEF::TEFComp();
        EXPECT_NE(t, nullptr);
        return *t;
    }

    // Reads the log afresh on each call, ordered by code, so copies taken before and after a step
    // can be compared. The tests use positions: 0 code, 1 operation, 2 status, 3 network, 4
    // transaction, 5 command, 6 cancellation.
    QList<QVariantList> tefs()
    {
        QList<QVariantList> r;
        DataBase::TConsultaAvulsa q(u8("SELECT Código, Operação, Status, Rede, Transação, Comando, Cancelamento FROM TEFs ORDER BY Código"));
        for (q->First(); !q->Eof(); q->Next()) {
            QVariantList l;
            for (const char *f : {"Código", "Operação", "Status", "Rede", "Transação", "Comando", "Cancelamento"})
                l << q->FieldByName(u8(f))->Value();
            r << l;
        }
        return r;
    }
    // Gives each request as header and identification, such as "CNF/51", in the order the
    // responder received them, so one comparison checks both content and sequence.
    QStringList cabecalhos() const
    {
        QStringList r;
        for (const TPedido &p : responder->Pedidos) r << p["000-000"] + u'/' + p["001-000"];
        return r;
    }
    // Lists the responses the component has set aside in a manager's folder under its own "~zq_"
    // names, which is how a pending transaction shows on disk.
    QStringList arquivados(int g) const
    {
        return QDir(responder->Resposta[g]).entryList({QStringLiteral("~zq_*.tmp")}, QDir::Files);
    }

    // A coupon paid with two cards of 6.00 and 4.00, closed on the printer.
    qint32 cupomComDoisCartoes(bool fechar = true)
    {
        c().AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
        c().VendeItem(ifbm::item("10.00", 1));
        c().Totaliza(0, cur("10.00"), {}, {}, {}, {}, 0, {}, {});
        // The number is read while the coupon is open, because it ties the card transactions to
        // this coupon.
        const qint32 cupom = static_cast<TImpressoraDoCaixa_IF &>(c()).NumeroDoCupom(true);
        qint32 codigo = 0;
        EXPECT_TRUE(TEF::TEF_TEF(1, codigo, cupom, 3, cur("6.00")));
        EXPECT_GT(codigo, 0);
        // Stops with the coupon open and only the 6.00 card approved, so a test can make the
        // second request its own way.
        if (!fechar) return cupom;
        EXPECT_TRUE(TEF::TEF_TEF(1, codigo, cupom, 3, cur("4.00")));
        // The printer sees one payment of 10.00 in form 3, the sum of the 6.00 and 4.00 cards; the
        // split exists only in the transactions.
        TImpPagamento p = ifbm::pagamento(3, "10.00");
        c().EfetuaPagamento(p);
        TImpDocumento d;
        d.Tipo = tdVenda;
        // Closing the coupon is what prints the card receipts and confirms the transaction still
        // pending.
        c().FechaDocumento(d);
        return cupom;
    }

    // Shared ownership, because the installed TEF clock holds the same object that the tests
    // inspect.
    std::shared_ptr<TResponder> responder = std::make_shared<TResponder>();
    TCustomImpressoraDoCaixa *impressora = nullptr;

private:
    QTemporaryDir pastas_;
};

TEST_P(TEFOperacoes, TwoCardPaymentsAreConfirmedAfterTheCouponAndPrintTwoCopiesOnOneLinkedReceipt)
{
    cupomComDoisCartoes();
    // Two cards give two CRT and two CNF. This is an ASSERT because the checks below index into
    // the list.
    ASSERT_EQ(responder->Pedidos.size(), 4) << qPrintable(cabecalhos().join(u' '));
    const auto r = tefs();
    ASSERT_EQ(r.size(), 2);
    const qint32 id1 = r[0][0].toInt(), id2 = r[1][0].toInt();
    // The first is confirmed when the second is requested; the second after the coupon.
    EXPECT_EQ(cabecalhos(), (QStringList{QStringLiteral("CRT/%1").arg(id1), QStringLiteral("CNF/%1").arg(id1 + 10),
                                         QStringLiteral("CRT/%1").arg(id2), QStringLiteral("CNF/%1").arg(id2 + 10)}));
    // The confirmation repeats the NSU from the first card's answer, which is how the manager
    // knows which transaction is meant.
    EXPECT_EQ(responder->Pedidos[1]["012-000"], u"123456");
    for (const QVariantList &l : r) {
        EXPECT_EQ(l[1].toInt(), 3);
        EXPECT_EQ(l[2].toInt(), 1);
        EXPECT_EQ(l[3].toInt(), 1);
        // The cancellation column stays null until a transaction has been reversed; the other
        // tests rely on this to tell the two apart.
        EXPECT_TRUE(l[6].isNull());
        // The card number reaches the log as its last four digits; protocol fields stay whole.
        EXPECT_FALSE(l[5].toString().contains(QString::fromLatin1(Cartao)));
        // The 16-digit number keeps its last four digits behind 12 asterisks, so the line still
        // tells which card was used.
        EXPECT_TRUE(l[5].toString().contains(u8("029-002 = CARTAO ************1111"))) << qPrintable(l[5].toString());
        // The prefix 12345 matches both NSUs, 123456 and 123457, so one check serves the two rows.
        EXPECT_TRUE(l[5].toString().contains(u8("012-000 = 12345")));
    }
    // One linked receipt for the coupon and the card form, each receipt twice.
    const QString b = bobina();
    // Two cards with two copies each make four receipts on the tape.
    EXPECT_EQ(b.count(u8("COMPROVANTE TEF")), 4) << qPrintable(b);
    // The line break in front keeps the closing line, which ends in the same words after "FIM",
    // from being counted as a second opening.
    EXPECT_EQ(b.count(u8("\nCOMPROVANTE NAO FISCAL VINCULADO\n")), 1) << qPrintable(b);
    EXPECT_EQ(b.count(u8("\nFIM COMPROVANTE NAO FISCAL VINCULADO\n")), 1) << qPrintable(b);
    EXPECT_GE(boxes().beeps(), 2);
    // Everything confirmed: nothing is left in the managers' folders.
    EXPECT_TRUE(arquivados(1).isEmpty());
    EXPECT_FALSE(QFile::exists(responder->Resposta[1] + QStringLiteral("IntPos.001")));
    EXPECT_TRUE(tef().Transacoes.empty());
}

TEST_P(TEFOperacoes, TheFirstCardIsSetAsideWhenTheSecondIsRequestedAndAnApprovalWithoutLinesIsNeverConfirmed)
{
    // With no receipt lines the responder still approves the payments, but there is nothing to
    // print.
    responder->Comprovante.clear();
    const qint32 cupom = cupomComDoisCartoes(false);
    qint32 codigo = 0;
    // Administrator 10 belongs to manager 2, while the first card went through administrator 1 and
    // manager 1, so the two responses lie in different folders.
    ASSERT_TRUE(TEF::TEF_TEF(10, codigo, cupom, 3, cur("4.00")));
    // The first went to manager 1 and is set aside there; the second to manager 2.
    EXPECT_EQ(arquivados(1).size(), 1);
    ASSERT_EQ(responder->Pedidos.size(), 2) << qPrintable(cabecalhos().join(u' '));
    EXPECT_EQ(responder->Pedidos[0].Gestor, 1);
    EXPECT_EQ(responder->Pedidos[1].Gestor, 2);
    bool impresso = false;
    // impresso starts as false and is passed by reference, so the true checked below can only come
    // from the call. It is true here although there was nothing to print.
    TEF::TEF_Confirmar(cupom, impresso);
    EXPECT_TRUE(impresso);
    // Without receipt lines nothing is confirmed, and the files are gone.
    EXPECT_EQ(responder->Pedidos.size(), 2);
    EXPECT_TRUE(arquivados(1).isEmpty());
    EXPECT_FALSE(QFile::exists(responder->Resposta[2] + QStringLiteral("IntPos.001")));
}

TEST_P(TEFOperacoes, ANewStartAfterAKillUndoesTheUnconfirmedCardAndCancelsTheConfirmedOne)
{
    const qint32 cupom = cupomComDoisCartoes(false);
    qint32 codigo = 0;
    // The second request confirms the first card, so at this point one transaction is confirmed
    // and the other is still open, the two states a restart must treat differently.
    ASSERT_TRUE(TEF::TEF_TEF(1, codigo, cupom, 3, cur("4.00")));
    const auto antes = tefs();
    ASSERT_EQ(antes.size(), 2);
    // The program dies here: the list is lost, the files stay.
    TEF::LiberaTEF();
    responder->Pedidos.clear();
    boxes().clear();
    // The answer is queued before the restart because the box appears inside Inicia, which does
    // not return until it has been answered.
    boxes().answer(Funcoes::IDOK);
    liga();
    static_cast<TImpressoraDoCaixa_IF &>(c()).Inicia();
    QStringList feitos = cabecalhos();
    ASSERT_GE(feitos.size(), 3) << qPrintable(feitos.join(u' '));
    // The card still open is undone first, with an NCN that carries its own identification plus
    // 10, the same offset a CNF uses.
    EXPECT_EQ(feitos[0], QStringLiteral("NCN/%1").arg(antes[1][0].toInt() + 10));
    EXPECT_TRUE(feitos[1].startsWith(u"CNC/"));
    // The confirmed card can no longer be undone and needs a CNC, a new transaction that names the
    // old one by its NSU, here 123456 of the first card.
    EXPECT_EQ(responder->Pedidos[1]["012-000"], u"123456");
    const QStringList t = boxes().texts();
    EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const QString &s) {
        return s.startsWith(u8("A última transação TEF foi cancelada.\n\nRede:\t\tREDECARD\nNSU:\t\t123457\nValor:\t\tR$ 4,00"));
    })) << qPrintable(t.join(u'|'));
    // The cancellation's receipt prints as a management report, and the confirmed transaction
    // is marked cancelled so it is never reversed again.
    EXPECT_TRUE(bobina().contains(u8("TEF"))) << qPrintable(bobina());
    const auto depois = tefs();
    // Only the old row of the confirmed card gets a cancellation; the reversal itself is a new
    // last row, logged with operation 99.
    EXPECT_FALSE(depois[0][6].isNull());
    EXPECT_EQ(depois.last()[1].toInt(), 99);
    EXPECT_TRUE(tef().Transacoes.empty());
    EXPECT_TRUE(arquivados(1).isEmpty());
}

TEST_P(TEFOperacoes, AReceiptThatFailsMidwayIsPrintedAgainWholeAsAManagementReport)
{
    const qint32 cupom = cupomComDoisCartoes(false);
    qint32 codigo = 0;
    ASSERT_TRUE(TEF::TEF_TEF(1, codigo, cupom, 3, cur("4.00")));
    TImpPagamento p = ifbm::pagamento(3, "10.00");
    c().EfetuaPagamento(p);
    // The printer fails on the line after the first tear-off pause; the operator answers Yes.
    bool quebrada = false;
    // The hook runs during the component's waits. It acts once, on the first 100 ms wait after a
    // beep, which places the fault between two receipts and not at the start of printing.
    responder->AntesDeAtender = [&](int ms) {
        if (quebrada || ms != 100 || boxes().beeps() == 0) return;
        quebrada = true;
        // Longer than the driver's own waits: the line fails.
        dispositivo()->Falhas().Silencio = 40;
    };
    boxes().clear();
    // How many retries the failure causes is not fixed by the test, so there are plenty of Yes
    // answers in the queue.
    for (int i = 0; i < 30; ++i) boxes().answer(Funcoes::IDYES);
    // The tape so far is kept so that its length can be cut off later and only what closing the
    // coupon printed is counted.
    const QString antes = bobina();
    // Closing the coupon prints the receipts and confirms the transactions.
    TImpDocumento d;
    d.Tipo = tdVenda;
    c().FechaDocumento(d);
    // Without this check the test could pass on a run in which the fault never happened.
    ASSERT_TRUE(quebrada);
    EXPECT_TRUE(boxes().texts().contains(u8("A impressora fiscal não responde.\r\n\r\nTentar novamente?")))
        << qPrintable(boxes().texts().join(u'|')) << qPrintable(bobina().mid(antes.size()))
        << qPrintable(boxes().texts().join(u'|'));
    // The linked receipt was closed as it stood, then everything printed in one report "TEF",
    // each receipt twice.
    const QString depois = bobina().mid(antes.size());
    EXPECT_EQ(depois.count(u8("\nCOMPROVANTE NAO FISCAL VINCULADO\n")), 1) << qPrintable(depois);
    // The search begins at the end of the linked receipt, so a report printed before it would not
    // count.
    const qsizetype relatorio = depois.indexOf(u8("\nRELATORIO GERENCIAL\n"), depois.indexOf(u8("FIM COMPROVANTE NAO FISCAL VINCULADO")));
    ASSERT_GE(relatorio, 0) << qPrintable(depois);
    // All four receipts must appear inside the report, whatever had already been printed before
    // the fault.
    EXPECT_EQ(depois.mid(relatorio).count(u8("COMPROVANTE TEF")), 4) << qPrintable(depois);
    // Both confirmed after the report.
    const QStringList feitos = cabecalhos();
    EXPECT_TRUE(feitos.last().startsWith(u"CNF/")) << qPrintable(feitos.join(u' '));
    // The request list is not cleared in this test, so the count covers the whole exchange: one
    // CNF for each card and no repeat after the reprint.
    EXPECT_EQ(feitos.filter(QStringLiteral("CNF/")).size(), 2) << qPrintable(feitos.join(u' '));
}

TEST_P(TEFOperacoes, ReversingASaleCancelsItsCardAndChequeTransactions)
{
    const qint32 cupom = cupomComDoisCartoes(false);
    qint32 cheque = 0;
    // Form 2 makes this a cheque transaction, so the sale holds one of each kind: 6.00 on a card
    // and 4.00 by cheque.
    ASSERT_TRUE(TEF::TEF_TEF(1, cheque, cupom, 2, cur("4.00")));
    TImpPagamento p = ifbm::pagamento(3, "6.00");
    c().EfetuaPagamento(p);
    p = ifbm::pagamento(2, "4.00");
    c().EfetuaPagamento(p);
    TImpDocumento d;
    d.Tipo = tdVenda;
    c().FechaDocumento(d);
    const auto r = tefs();
    ASSERT_EQ(r.size(), 2);
    const qint32 cartao = r[0][0].toInt();
    // Fixes which log row belongs to which payment, because the codes are written into the
    // accounts below.
    ASSERT_EQ(r[1][0].toInt(), cheque);
    // The sale's receivables name their transactions; another sale's card stays.
    for (const char *sql : {"INSERT INTO Lançamentos (Código, Unidade) VALUES (30001, 1)",
                            "INSERT INTO Lançamentos (Código, Unidade) VALUES (30002, 1)",
                            "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, ValorDaConta, SP) "
                            "VALUES (31, 30001, 1, 3, 6, 1)",
                            "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, ValorDaConta, SP) "
                            "VALUES (32, 30001, 1, 2, 4, 2)",
                            "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, ValorDaConta, SP) "
                            "VALUES (33, 30002, 1, 3, 6, 1)"})
        conn().Execute(u8(sql));
    // The card account 31 finds its transaction through Contas_CC and the cheque account 32
    // through Contas_CH, so a reversal has to look in both tables.
    conn().Execute(u8("INSERT INTO Contas_CC (Conta, TEF) VALUES (31, :T)"), {cartao});
    conn().Execute(u8("INSERT INTO Contas_CH (Conta, TEF) VALUES (32, :T)"), {cheque});
    // Account 33 belongs to sale 30002 and must not be touched when 30001 is reversed.
    conn().Execute(u8("INSERT INTO Contas_CC (Conta, TEF) VALUES (33, 999999)"));

    // Later, in another run of the program.
    TEF::LiberaTEF();
    responder->Pedidos.clear();
    boxes().clear();
    boxes().answer(Funcoes::IDOK);
    TEF::TEF_Estornar(30001, {});
    const QStringList feitos = cabecalhos();
    // One CNC for the card and one for the cheque; a third would mean that the other sale had been
    // drawn in.
    EXPECT_EQ(feitos.filter(QStringLiteral("CNC/")).size(), 2) << qPrintable(feitos.join(u' '));
    const auto depois = tefs();
    EXPECT_FALSE(depois[0][6].isNull());
    EXPECT_FALSE(depois[1][6].isNull());
    // Reversed again, nothing more is asked of the manager.
    responder->Pedidos.clear();
    TEF::LiberaTEF();
    // The component is released first, so what stops a second reversal must come from the
    // cancellation stored in the log and not from memory.
    TEF::TEF_Estornar(30001, {});
    EXPECT_TRUE(responder->Pedidos.isEmpty()) << qPrintable(cabecalhos().join(u' '));
}

TEST_P(TEFOperacoes, ManualCancellationIsCheckedAgainstTheLog)
{
    cupomComDoisCartoes();
    const auto r = tefs();
    ASSERT_EQ(r.size(), 2);
    // Sets the second card back to a state that does not count as confirmed, which the second case
    // below needs.
    conn().Execute(u8("UPDATE TEFs SET Status = 2 WHERE Código = :C"), {r[1][0]});
    // The order matters: the fourth case succeeds and cancels NSU 123456, and the fifth repeats it
    // to meet the row already cancelled. A null message marks the case that must succeed.
    struct Caso {
        int Administradora;
        double NSU;
        const char *Valor;
        const char *Mensagem;
    } casos[] = {
        {1, 999999, "6.00", "Desculpe, transação TEF não encontrada."},
        {1, 123457, "4.00", "Desculpe, a transação TEF informada não foi confirmada."},
        {1, 123456, "5.00", "Desculpe, a transação TEF informada não corresponde ao valor digitado."},
        {1, 123456, "6.00", nullptr},
        {1, 123456, "6.00", "Desculpe, a transação TEF informada já foi cancelada."},
    };
    for (const Caso &k : casos) {
        boxes().clear();
        responder->Pedidos.clear();
        // Stands in for the dialog: it fills the three values through references and returns true,
        // as if the operator had accepted.
        TEF::TTEFOperacoes::SetPerguntaCancelamento([&](int &a, double &n, Currency &v) {
            a = k.Administradora;
            n = k.NSU;
            v = cur(k.Valor);
            return true;
        });
        TEF::TEF_CancelamentoManual();
        if (k.Mensagem) {
            // A refusal is one box and no request, so a wrong entry is stopped by the log before
            // the manager hears of it.
            ASSERT_EQ(boxes().shown().size(), 1) << k.Mensagem;
            EXPECT_EQ(boxes().last().text, u8(k.Mensagem));
            EXPECT_TRUE(responder->Pedidos.isEmpty());
        } else {
            // The accepted case sends the cancellation and then confirms it, as with a payment.
            EXPECT_EQ(cabecalhos().size(), 2) << qPrintable(cabecalhos().join(u' '));
            EXPECT_TRUE(cabecalhos().value(0).startsWith(u"CNC/"));
            EXPECT_TRUE(cabecalhos().value(1).startsWith(u"CNF/"));
            EXPECT_FALSE(tefs()[0][6].isNull());
        }
    }
}

TEST_P(TEFOperacoes, TheCancellationDialogRefusesAnNsuOfThirteenDigits)
{
    QString recusa;
    boxes().onShow = [&](const ShownBox &b) { recusa = b.text; };
    // The timer must be set before the dialog opens, because PerguntaCancelamento blocks in its
    // own event loop; the function runs as soon as that loop starts.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<T_TEF_Cancelamento *>(QApplication::activeModalWidget());
        if (!d) return;
        d->cbAdministradora->setFocus();
        QTest::keyClick(d->cbAdministradora, Qt::Key_Down);   // the second network, as the arrow key picks it
        // Thirteen digits, one more than the limit of 12, while the other two fields are filled in
        // so that only the NSU can be refused.
        QTest::keyClicks(d->edNSU, QStringLiteral("1234567890123"));
        QTest::keyClicks(d->edValor, QStringLiteral("6"));
        QTest::keyClick(d, Qt::Key_Return);
        // The refusal leaves the dialog open, so it has to be closed here or the call under test
        // would not return; this is also why the call gives false.
        d->reject();
    });
    int a = 0;
    double n = 0;
    Currency v;
    EXPECT_FALSE(TEF::PerguntaCancelamento(a, n, v));
    EXPECT_EQ(recusa, u8("Por favor, informe um número de no máximo 12 dígitos."));
}

TEST_P(TEFOperacoes, AnAdministrativeOperationWaitsForNoPendingTransactionAndLogsACancellationAs99)
{
    // Leaves one approved card that is not yet confirmed, the pending transaction that blocks the
    // administrative module.
    const qint32 cupom = cupomComDoisCartoes(false);
    (void)cupom;
    boxes().clear();
    EXPECT_FALSE(TEF::TEF_Administrativo(1));
    EXPECT_EQ(boxes().last().text, u8("Desculpe, o módulo administrativo não pode ser ativado com transações TEF pendentes."));
    // The pending card is undone first and the open coupon cancelled after it; only then can the
    // second call go through.
    tef().Cancelar(true);
    c().Cancela(tdVenda, odRegistrar, 0, 0, QString());
    // Makes the responder report that the operator cancelled this NSU within the administrative
    // module, so the operation is logged as 99 like a reversal requested by the till.
    responder->NsuCanceladoNoADM = 123456;
    EXPECT_TRUE(TEF::TEF_Administrativo(1));
    EXPECT_EQ(tefs().last()[1].toInt(), 99);
    EXPECT_EQ(tefs().last()[2].toInt(), 1);
}

TEST_P(TEFOperacoes, WithATextCashPrinterThereIsNoTEF)
{
    // The fiscal printer is replaced by the plain text one. The component then does not exist for
    // either way of asking for it, and a payment request returns false without reaching a manager.
    ImpressoraDoCaixa::Libera();
    ImpressoraDoCaixa::Instala(std::make_unique<TInterfaceDoCaixa>());
    qint32 codigo = 0;
    EXPECT_EQ(TEF::TEFComp(), nullptr);
    EXPECT_EQ(Caixa::TEFComp(), nullptr);
    EXPECT_FALSE(TEF::TEF_TEF(1, codigo, 1, 3, cur("1.00")));
    EXPECT_TRUE(responder->Pedidos.isEmpty());
}

TEST_P(TEFOperacoes, TheAdministratorDecidesTheManager)
{
    boxes().clear();
    qint32 codigo = 0;
    // Administrator 0 means that none was given and 5 has no manager behind it. Each has its own
    // message, and both are refused before a request is written.
    EXPECT_FALSE(TEF::TEF_TEF(0, codigo, 1, 3, cur("1.00")));
    EXPECT_EQ(boxes().last().text, u8("Desculpe, adminstradora não informada para esta forma de pagamento."));
    EXPECT_FALSE(TEF::TEF_TEF(5, codigo, 1, 3, cur("1.00")));
    EXPECT_EQ(boxes().last().text, u8("Desculpe, TEF não autorizado para esta administradora."));
    EXPECT_TRUE(responder->Pedidos.isEmpty());
}

// Parameterised tests run only once they are instantiated, so removing this line would drop every
// TEST_P above.
INSTANTIATE_ENGINES(TEFOperacoes);

TEST(MascaraCartoes, OnlyLuhnValidRunsOfThirteenToNineteenDigitsAreMasked)
{
    // 4111111111111111 has a Luhn sum of 30, a multiple of 10, and is masked; ending in 2 the sum
    // is 31 and the text stays. The 21 zeros sum to 0 and would pass the check, so only their
    // length keeps them whole.
    struct {
        const char *Texto, *Esperado;
    } casos[] = {
        {"CARTAO 4111111111111111", "CARTAO ************1111"},
        {"4111111111111112", "4111111111111112"},            // fails the check
        {"411111111111", "411111111111"},                    // 12 digits
        {"NSU 000000000000000000000", "NSU 000000000000000000000"},   // 21 digits
        {"5500000000000004 e 4012888888881881", "************0004 e ************1881"},
        {"", ""},
    };
    for (const auto &k : casos) EXPECT_EQ(TEF::MascaraCartoes(QString::fromLatin1(k.Texto)), QString::fromLatin1(k.Esperado)) << k.Texto;
    // The same digits stay whole in field 012 and are masked in 029: the field number decides,
    // because a masked NSU could no longer be used to confirm or cancel.
    EXPECT_EQ(TEF::MascaraLinhas({QStringLiteral("012-000 = 4111111111111111"), QStringLiteral("029-001 = 4111111111111111")}),
              (QStringList{QStringLiteral("012-000 = 4111111111111111"), QStringLiteral("029-001 = ************1111")}));
}

} // namespace
