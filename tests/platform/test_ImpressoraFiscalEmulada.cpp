// The emulated fiscal printer as a device: the fiscal day, the documents and their refusals,
// what reaches the journal, the state a killed program leaves, the knobs tests rely on, and the
// privacy of its folder.

#include "platform/ImpressoraFiscalEmulada.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Plataforma;
using E = TImpressoraFiscalEmulada;

// Each test gets its own temporary folder and a clock it moves by hand. Printers opened in one
// test share the folder, so opening a second one stands for a restart of the program on the same
// device.
class ImpressoraFiscalEmulada : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Must be declared after tmp, because members are initialised in order and this one uses
    // tmp.path(). Nothing in the fixture creates the folder: the printer does so when it opens,
    // which is what lets the privacy test check its mode.
    QString pasta = tmp.path() + QStringLiteral("/ecf");
    QDateTime agora = QDateTime(QDate(2026, 3, 10), QTime(10, 0));

    std::unique_ptr<E> abre()
    {
        // The lambda reads agora at each call instead of copying it, so assigning a new value
        // moves the time of a printer that is already open.
        return std::make_unique<E>(pasta, [this] { return agora; });
    }
    // Sells n items of one unit each (1000 thousandths), with codes 1 to n and no discount; at the
    // default price a call with n = 2 adds 5,00. It returns void because ASSERT_TRUE needs that,
    // and a failed assertion leaves this helper, not the test that called it.
    static void vende(E &i, int n = 1, qint64 preco = 250)
    {
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(i.VendeItem(QString::number(k + 1), QStringLiteral("PRODUTO %1").arg(k + 1), QStringLiteral("01"),
                                    1000, preco, 0)
                            .ok());
    }
    // Runs the three closing steps in the order the device demands. pago may exceed the total, and
    // the excess becomes change; a smaller amount makes the last step fail. The lower-case name
    // relies on forms being matched without regard to case.
    static void fechaEmDinheiro(E &i, qint64 pago)
    {
        ASSERT_TRUE(i.IniciaFechamento(0).ok());
        ASSERT_TRUE(i.EfetuaPagamento(QStringLiteral("dinheiro"), pago).ok());
        ASSERT_TRUE(i.TerminaFechamento(QStringLiteral("OBRIGADO")).ok());
    }
    // A refusal is still an answer: Retorno is 1 and ST2 carries the not-executed bit. A silent or
    // unpowered printer gives Retorno 0, so it does not count as refused here.
    static bool recusado(const E::TResposta &r) { return r.Retorno == 1 && (r.St2 & E::St2ComandoNaoExecutado); }
};

TEST_F(ImpressoraFiscalEmulada, ACouponGoesFromItemsToPaymentAndReachesTheJournal)
{
    auto i = abre();
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    const int coo = i->Estado().Coo;
    // Quantities are in thousandths and prices in centavos: 8700 x 50 / 1000 = 435. The next item
    // is 2000 x 450 / 1000 = 900, less a discount of 100.
    ASSERT_TRUE(i->VendeItem(QStringLiteral("0000000000007"), QStringLiteral("SERVICO"), QStringLiteral("01"), 8700, 50, 0).ok());
    ASSERT_TRUE(i->VendeItem(QStringLiteral("0000000000008"), QStringLiteral("REFRIGERANTE"), QStringLiteral("II"), 2000, 450, 100).ok());
    qint64 sub = 0;
    ASSERT_TRUE(i->SubTotal(&sub).ok());
    EXPECT_EQ(sub, 435 + 900 - 100);
    ASSERT_TRUE(i->CancelaItem(2).ok());
    i->SubTotal(&sub);
    EXPECT_EQ(sub, 435);
    EXPECT_TRUE(recusado(i->CancelaItem(2))) << "an item is cancelled once";
    EXPECT_TRUE(recusado(i->TerminaFechamento(QString()))) << "not before payment";
    // A negative value is a discount on the whole coupon: 435 - 300 = 135. The two payments of 100
    // below then exceed it by 65, which is the TROCO line in the journal.
    ASSERT_TRUE(i->IniciaFechamento(-300).ok());
    i->SubTotal(&sub);
    EXPECT_EQ(sub, 135);
    EXPECT_TRUE(recusado(i->VendeItem(QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("01"), 1000, 100, 0)))
        << "no item after the total";
    ASSERT_TRUE(i->EfetuaPagamento(QStringLiteral("Dinheiro"), 100).ok());
    EXPECT_TRUE(recusado(i->TerminaFechamento(QString()))) << "not before it is paid whole";
    ASSERT_TRUE(i->EfetuaPagamento(QStringLiteral("CHEQUE"), 100).ok());
    ASSERT_TRUE(i->TerminaFechamento(QStringLiteral("VOLTE SEMPRE\nSE: 1")).ok());
    EXPECT_EQ(i->Estado().Documento, E::docNenhum);
    EXPECT_EQ(i->Estado().GrandeTotalCentavos, 135);
    // Both forms were used, so the sum is checked rather than the slot the change came out of: 200
    // paid - 65 change = 135.
    EXPECT_EQ(i->Estado().TotaisDasFormas[0] + i->Estado().TotaisDasFormas[1], 135) << "the change leaves the forms";

    const QString bobina = i->Bobina();
    EXPECT_TRUE(bobina.contains(QStringLiteral("COO:%1").arg(coo, 6, 10, QChar(u'0'))));
    EXPECT_TRUE(bobina.contains(QStringLiteral("ITEM 001 0000000000007 SERVICO 8,700 x 0,50 01 4,35"))) << qPrintable(bobina);
    EXPECT_TRUE(bobina.contains(QStringLiteral("DESCONTO ITEM 002 1,00")));
    // The cancelled value is net of the item's own discount: 9,00 - 1,00 = 8,00.
    EXPECT_TRUE(bobina.contains(QStringLiteral("CANCELADO ITEM 002 8,00")));
    EXPECT_TRUE(bobina.contains(QStringLiteral("DESCONTO 3,00")));
    EXPECT_TRUE(bobina.contains(QStringLiteral("TROCO 0,65")));
    EXPECT_TRUE(bobina.contains(QStringLiteral("VOLTE SEMPRE\nSE: 1\n")));
}

TEST_F(ImpressoraFiscalEmulada, RoundsOrTruncatesAsProgrammed)
{
    auto i = abre();
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    // 1005 x 333 / 1000 is 334,665 centavos, a value that tells the two modes apart: rounding
    // gives 335 and truncation 334.
    ASSERT_TRUE(i->VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("01"), 1005, 333, 0).ok());   // 3.34665
    EXPECT_EQ(i->Estado().Itens[0].TotalCentavos, 335);
    ASSERT_TRUE(i->CancelaCupom().ok());
    // auto makes a copy, so changing p does nothing to the device until Programa hands it back.
    // The other tests that change the programming follow the same steps.
    auto p = i->Programacao();
    p.Trunca = true;
    i->Programa(p);
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    ASSERT_TRUE(i->VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("01"), 1005, 333, 0).ok());
    EXPECT_EQ(i->Estado().Itens[0].TotalCentavos, 334);
}

TEST_F(ImpressoraFiscalEmulada, RefusesWhatTheDocumentInProgressDoesNotAllow)
{
    auto i = abre();
    struct Caso {
        const char *nome;
        std::function<E::TResposta(E &)> comando;
        int st1, st2;
    };
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    // The rows run in order on one coupon that must stay open and empty. "total with no item"
    // depends on the two sale rows before it having been refused, and the discount row is one
    // centavo over its item: 101 against 100.
    const Caso comCupom[] = {
        {"second coupon", [](E &x) { return x.AbreCupom(QString()); }, E::St1CupomAberto, E::St2ComandoNaoExecutado},
        {"X reading", [](E &x) { return x.LeituraX(); }, E::St1CupomAberto, E::St2ComandoNaoExecutado},
        {"Z reduction", [](E &x) { return x.ReducaoZ(); }, E::St1CupomAberto, E::St2ComandoNaoExecutado},
        {"report", [](E &x) { return x.RelatorioGerencial(QStringLiteral("A")); }, E::St1CupomAberto, E::St2ComandoNaoExecutado},
        {"cash-in", [](E &x) { return x.Suprimento(100, QString()); }, E::St1CupomAberto, E::St2ComandoNaoExecutado},
        {"unknown tax slot", [](E &x) { return x.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("09"), 1000, 1, 0); },
         0, E::St2AliquotaNaoProgramada | E::St2ComandoNaoExecutado},
        {"discount above the item", [](E &x) { return x.VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("01"), 1000, 100, 101); },
         0, E::St2TipoDeParametro | E::St2ComandoNaoExecutado},
        {"total with no item", [](E &x) { return x.IniciaFechamento(0); }, 0, E::St2ComandoNaoExecutado},
        {"payment before the total", [](E &x) { return x.EfetuaPagamento(QStringLiteral("Dinheiro"), 100); }, 0, E::St2ComandoNaoExecutado},
    };
    for (const Caso &c : comCupom) {
        const auto r = c.comando(*i);
        // Both bytes are compared whole, not bit by bit. The open-coupon bit is expected just
        // where the open coupon itself forbids the command; the rows with 0 are refused for
        // another reason, though the coupon is open there too.
        EXPECT_EQ(r.St1, c.st1) << c.nome;
        EXPECT_EQ(r.St2, c.st2) << c.nome;
        EXPECT_EQ(i->UltimaResposta().St2, c.st2) << c.nome << ": the status call tells the same";
    }
    ASSERT_TRUE(i->CancelaCupom().ok());
    EXPECT_TRUE(recusado(i->CancelaCupom())) << "a cancelled coupon is not cancelled again";
    // Has to be read before the next command, whose answer replaces this one.
    EXPECT_EQ(i->UltimaResposta().St2, E::St2CancelamentoNaoPermitido | E::St2ComandoNaoExecutado);
    EXPECT_TRUE(recusado(i->UsaComprovanteVinculado(QStringLiteral("X")))) << "no receipt open";
}

TEST_F(ImpressoraFiscalEmulada, TheLastCouponIsCancelledUntilAnotherDocumentFollows)
{
    auto i = abre();
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    vende(*i, 2);
    fechaEmDinheiro(*i, 1000);
    // Read before the cancellation, which takes a number of its own; the journal line checked
    // below names the cancelled coupon by this earlier number.
    const int cupom = i->Estado().Coo;
    ASSERT_TRUE(i->CancelaCupom().ok());
    EXPECT_EQ(i->Estado().Coo, cupom + 1) << "the cancellation is a document of its own";
    EXPECT_EQ(i->Estado().CuponsCancelados, 1);
    // Two items make 5,00 and 10,00 was paid, so the slot held 5,00 after the change; cancelling
    // takes that out again.
    EXPECT_EQ(i->Estado().TotaisDasFormas[0], 0);
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("CUPOM CANCELADO COO:%1 TOTAL 5,00").arg(cupom, 6, 10, QChar(u'0'))));

    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    vende(*i);
    fechaEmDinheiro(*i, 250);
    ASSERT_TRUE(i->LeituraX().ok());
    EXPECT_TRUE(recusado(i->CancelaCupom())) << "an X reading came after it";
}

TEST_F(ImpressoraFiscalEmulada, TheFiscalDayRunsFromMovementToTheReductionAndWaitsForTheNextDate)
{
    auto i = abre();
    EXPECT_EQ(i->Estado().Dia, E::dfSemMovimento);
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    EXPECT_EQ(i->Estado().Dia, E::dfAberto);
    vende(*i);
    fechaEmDinheiro(*i, 250);

    // The same printer object goes on to 11 March with the movement of 10 March still open. The
    // pending state shows up once a command meets the new date.
    agora = agora.addDays(1);   // midnight passed without a reduction
    EXPECT_TRUE(recusado(i->AbreCupom(QString())));
    EXPECT_EQ(i->Estado().Dia, E::dfReducaoPendente);
    EXPECT_TRUE(i->LeituraX().ok()) << "readings still print";
    // Made on 11 March, this reduction closes the movement of the 10th but also uses up the 11th,
    // so sales start again on the 12th. The day's gross sale returns to zero while the grand total
    // keeps its 250.
    ASSERT_TRUE(i->ReducaoZ().ok());
    EXPECT_EQ(i->Estado().Crz, 1);
    EXPECT_EQ(i->Estado().VendaBrutaDoDiaCentavos, 0);
    EXPECT_EQ(i->Estado().GrandeTotalCentavos, 250);
    EXPECT_TRUE(recusado(i->AbreCupom(QString()))) << "the day is closed";
    EXPECT_TRUE(recusado(i->ReducaoZ())) << "one reduction a day";

    agora = agora.addDays(1);
    EXPECT_TRUE(i->AbreCupom(QString()).ok());
    EXPECT_EQ(i->Estado().Dia, E::dfAberto);
    EXPECT_EQ(i->Estado().DataDoMovimento, agora.date());
}

TEST_F(ImpressoraFiscalEmulada, ReportsReceiptsAndNonFiscalDocuments)
{
    auto i = abre();
    ASSERT_TRUE(i->RelatorioGerencial(QStringLiteral("LINHA 1\nLINHA 2")).ok());
    EXPECT_EQ(i->Estado().Documento, E::docRelatorioGerencial);
    // The first call opened the report; this one adds to it. The journal text checked below has
    // one heading and one footer around the three lines.
    ASSERT_TRUE(i->RelatorioGerencial(QStringLiteral("LINHA 3")).ok());
    EXPECT_TRUE(recusado(i->AbreCupom(QString())));
    ASSERT_TRUE(i->FechaRelatorioGerencial().ok());
    EXPECT_TRUE(i->FechaRelatorioGerencial().ok()) << "closing nothing is harmless";
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("RELATORIO GERENCIAL\nLINHA 1\nLINHA 2\nLINHA 3\nFIM RELATORIO GERENCIAL")));

    EXPECT_TRUE(recusado(i->AbreComprovanteVinculado(QStringLiteral("Cartao"), 0, 0))) << "no coupon to link to";
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    vende(*i, 4);
    // The closing is spelled out here instead of using fechaEmDinheiro because the linked receipt
    // needs a coupon paid by card: it is accepted for a form the last coupon used, matched without
    // regard to case, and refused for another.
    ASSERT_TRUE(i->IniciaFechamento(0).ok());
    ASSERT_TRUE(i->EfetuaPagamento(QStringLiteral("Cartao"), 1000).ok());
    ASSERT_TRUE(i->TerminaFechamento(QString()).ok());
    EXPECT_TRUE(recusado(i->AbreComprovanteVinculado(QStringLiteral("Dinheiro"), 0, 0))) << "not paid in cash";
    ASSERT_TRUE(i->AbreComprovanteVinculado(QStringLiteral("CARTAO"), 0, 0).ok());
    ASSERT_TRUE(i->UsaComprovanteVinculado(QStringLiteral("VIA DO CLIENTE\n")).ok());
    ASSERT_TRUE(i->FechaComprovanteVinculado().ok());
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("COMPROVANTE NAO FISCAL VINCULADO\n")));
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("VIA DO CLIENTE\nFIM COMPROVANTE")));

    EXPECT_TRUE(recusado(i->RecebimentoNaoFiscal(2, 100, QStringLiteral("Dinheiro")))) << "slot not named";
    // Commands number the slots from 1 while the lists count from 0, so slot 2 is Totalizadores[1]
    // and TotaisNaoFiscais[1].
    ASSERT_TRUE(i->NomeiaTotalizador(2, QStringLiteral("Recebimentos")).ok());
    EXPECT_TRUE(recusado(i->NomeiaTotalizador(2, QStringLiteral("Outro")))) << "a named slot keeps its name";
    EXPECT_EQ(i->Programacao().Totalizadores[1], QStringLiteral("Recebimentos"));
    ASSERT_TRUE(i->RecebimentoNaoFiscal(2, 1234, QStringLiteral("Dinheiro")).ok());
    EXPECT_EQ(i->Estado().TotaisNaoFiscais[1], 1234);
    ASSERT_TRUE(i->Suprimento(1050, QStringLiteral("Dinheiro")).ok());
    ASSERT_TRUE(i->Sangria(50).ok());
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("RECEBIMENTO Recebimentos 12,34")));
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("SUPRIMENTO Dinheiro 10,50")));
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("SANGRIA 0,50")));
    ASSERT_TRUE(i->AcionaGaveta().ok());
    EXPECT_EQ(i->Estado().Gaveta, 1);

    // Programming made by a command is the device's from then on.
    auto outra = abre();
    // The first printer is still alive and Programa was never called, so the name can have come to
    // the second one just through what the command itself wrote to the folder.
    EXPECT_EQ(outra->Programacao().Totalizadores[1], QStringLiteral("Recebimentos"));
}

TEST_F(ImpressoraFiscalEmulada, AnUnknownPaymentFormTakesTheFirstFreeSlot)
{
    auto i = abre();
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    vende(*i);
    ASSERT_TRUE(i->IniciaFechamento(0).ok());
    ASSERT_TRUE(i->EfetuaPagamento(QStringLiteral("Ticket"), 250).ok());
    // The first three slots are already taken in the initial programming. Index 3 is slot 4, the
    // number that Pagamentos records in Forma.
    EXPECT_EQ(i->Programacao().FormasDePagamento[3], QStringLiteral("Ticket"));
    // Accepted although the 250 were already paid; the extra 10 becomes change when the coupon
    // closes.
    ASSERT_TRUE(i->EfetuaPagamento(QStringLiteral("  ticket "), 10).ok());
    EXPECT_EQ(i->Estado().Pagamentos.last().Forma, 4) << "found again ignoring case and blanks";
    auto p = i->Programacao();
    // Fills the slots that are still empty, so that a name matching none of them has nowhere to
    // go. The repeated "F" does not matter, since no payment asks for it.
    for (auto &f : p.FormasDePagamento)
        if (f.isEmpty()) f = QStringLiteral("F");
    i->Programa(p);
    ASSERT_TRUE(i->TerminaFechamento(QString()).ok());
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    vende(*i);
    ASSERT_TRUE(i->IniciaFechamento(0).ok());
    EXPECT_TRUE(recusado(i->EfetuaPagamento(QStringLiteral("Vale"), 250))) << "all 16 slots programmed";
}

TEST_F(ImpressoraFiscalEmulada, KeepsItsMemoryAcrossRunsAndItsProgrammingInAFile)
{
    {
        auto i = abre();
        auto p = i->Programacao();
        p.NumeroDeSerie = QStringLiteral("BE0123456789012");
        p.Aliquotas[4] = {250, true};
        // In seconds: the printer's clock runs 40 minutes behind the one it is given, so 10:00
        // reads as 09:20.
        p.DiferencaDoRelogio = -2400;
        i->Programa(p);
        ASSERT_TRUE(i->AbreCupom(QString()).ok());
        // The coupon is left open on purpose when this scope ends; the printer opened next has to
        // find it with its three items.
        vende(*i, 3);
    }
    auto i = abre();
    EXPECT_EQ(i->Programacao().NumeroDeSerie, QStringLiteral("BE0123456789012"));
    EXPECT_EQ(i->Programacao().Aliquotas[4].Centesimos, 250);
    EXPECT_TRUE(i->Programacao().Aliquotas[4].Iss);
    EXPECT_EQ(i->DataHora(), agora.addSecs(-2400));
    EXPECT_EQ(i->Estado().Documento, E::docCupom);
    EXPECT_EQ(i->Estado().Itens.size(), 3);
    const QString ini = QString::fromUtf8([&] {
        QFile f(i->ArquivoDaProgramacao());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // The file numbers rates from 01, so index 4 is entry 05; the flag set to true is written as S
    // and 250 as four digits.
    EXPECT_TRUE(ini.contains(QStringLiteral("05=S0250")));
    EXPECT_TRUE(ini.contains(QStringLiteral("01=Dinheiro")));
}

// A program killed between two commands, or in the middle of one, leaves the device as the
// last command that completed left it.
TEST_F(ImpressoraFiscalEmulada, AProgramKilledMidCouponLeavesTheCouponOpen)
{
    { auto i = abre(); }
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    // The child reports through its exit code, not through assertions. ::_exit skips the exit
    // handlers inherited from the parent, and catch (...) keeps an exception from unwinding into
    // the test framework, where the child would go on running tests as a second copy.
    if (filho == 0) {
        try {
            E i(pasta);
            if (!i.AbreCupom(QString()).ok()) ::_exit(3);
            for (int k = 0; k < 2; ++k)
                if (!i.VendeItem(QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("01"), 1000, 100, 0).ok()) ::_exit(4);
            ::kill(::getpid(), SIGKILL);
        } catch (...) {
        }
        ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    // An ordinary exit means the child failed before the kill: 3 if the coupon did not open, 4 if
    // a sale was refused, 5 after an exception.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    auto i = abre();
    EXPECT_EQ(i->Estado().Documento, E::docCupom);
    EXPECT_EQ(i->Estado().Itens.size(), 2);
    int st1 = 0, st2 = 0;
    i->VerificaEstado(&st1, &st2);
    EXPECT_TRUE(st1 & E::St1CupomAberto);
    EXPECT_TRUE(i->CancelaCupom().ok()) << "the next start cancels it";
}

TEST_F(ImpressoraFiscalEmulada, AKillAtAnyMomentLeavesAStateThatReadsBack)
{
    { auto i = abre(); }
    qsizetype impressosAntes = 0, itensAntes = 0;
    // The rounds share one folder, so each goes on with the coupon the last one left open. The
    // wait before the kill grows from 20 to 57 and 94 ms, to interrupt the selling at different
    // points.
    for (int rodada = 0; rodada < 3; ++rodada) {
        // The pipe tells the parent when selling is about to start. The parent closes its copy of
        // the write end before reading, so a child that dies early gives end of file, and a failed
        // assertion, instead of a read that blocks for good.
        int pronto[2];
        ASSERT_EQ(::pipe(pronto), 0);
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            ::close(pronto[0]);
            try {
                E i(pasta);
                if (i.Estado().Documento != E::docCupom) i.AbreCupom(QString());
                // Selling from here on: the parent kills at some point of it.
                if (::write(pronto[1], "x", 1) != 1) ::_exit(4);
                for (;;) i.VendeItem(QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("01"), 1000, 100, 0);
            } catch (...) {
            }
            ::_exit(3);
        }
        ::close(pronto[1]);
        char c = 0;
        ASSERT_EQ(::read(pronto[0], &c, 1), 1);
        ::close(pronto[0]);
        ::usleep(20000 + 37000 * rodada);
        ::kill(filho, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(filho, &status, 0), filho);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";
        auto i = abre();   // raises if the state were half written
        EXPECT_EQ(i->Estado().Documento, E::docCupom);
        // The leading line break counts just the lines that begin with ITEM, leaving out others
        // that mention an item, such as a discount. Subtracting the earlier total leaves what this
        // round printed.
        const qsizetype impressos = i->Bobina().count(QStringLiteral("\nITEM ")) - impressosAntes;
        const qsizetype itens = i->Estado().Itens.size() - itensAntes;
        // The journal prints an item before the memory keeps it: at most one more on paper.
        EXPECT_GE(impressos, itens);
        // The limit is for one round. Each kill may leave one more item on paper than in memory,
        // so over three rounds the journal may be up to three ahead, which is why both counts are
        // carried forward separately.
        EXPECT_LE(impressos, itens + 1);
        impressosAntes += impressos;
        itensAntes += itens;
        // The leftovers have names that begin with a dot, and entryList leaves those out unless
        // QDir::Hidden is given.
        const QStringList sobras = QDir(pasta).entryList(QStringList{QStringLiteral(".*.tmp")}, QDir::Hidden | QDir::Files);
        EXPECT_TRUE(sobras.isEmpty()) << "what the kill interrupted is removed at the next start";
    }
}

TEST_F(ImpressoraFiscalEmulada, KnobsSilenceNakAndStatusBits)
{
    auto i = abre();
    // The knobs are counters that commands use up: Consulta and AbreCupom take the two silences,
    // and the third command is answered.
    i->Falhas().Silencio = 2;
    EXPECT_EQ(i->Consulta().Retorno, 0);
    EXPECT_EQ(i->AbreCupom(QString()).Retorno, 0);
    EXPECT_EQ(i->Estado().Documento, E::docNenhum) << "a silent device does nothing";
    EXPECT_EQ(i->Consulta().Retorno, 1);

    i->Falhas().Nak = 1;
    const auto nak = i->AbreCupom(QString());
    // A NAK is still an answer, so Retorno stays 1 and Ack is what tells it from an accepted
    // command.
    EXPECT_EQ(nak.Retorno, 1);
    EXPECT_EQ(nak.Ack, E::Nak);
    EXPECT_EQ(i->UltimaResposta().Ack, E::Nak);
    EXPECT_EQ(i->Estado().Documento, E::docNenhum);

    i->Falhas().St2 = E::St2MemoriaFiscalLotada;
    // ComStatus says how many commands get the injected bits. St1 and St2 alone would not say when
    // to stop, so the test sets it again for each case.
    i->Falhas().ComStatus = 1;
    const auto lotada = i->AbreCupom(QString());
    EXPECT_EQ(lotada.St2, E::St2MemoriaFiscalLotada);
    EXPECT_EQ(i->Estado().Documento, E::docCupom) << "a warning bit does not stop the command";
    EXPECT_TRUE(i->Consulta().ok()) << "only for the commands asked";

    i->Falhas().St1 = E::St1ImpressoraEmErro;
    // Unlike the warning above, this bit also keeps the command from running: the coupon stays
    // open with no item in it.
    i->Falhas().St2 = E::St2ComandoNaoExecutado;
    i->Falhas().ComStatus = 1;
    const auto erro = i->VendeItem(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("01"), 1000, 100, 0);
    EXPECT_EQ(erro.St1, E::St1ImpressoraEmErro);
    EXPECT_EQ(erro.St2, E::St2ComandoNaoExecutado);
    EXPECT_TRUE(i->Estado().Itens.isEmpty()) << "command not executed";

    vende(*i);
    i->Falhas().RecusaCancelamento = 1;
    const auto recusa = i->CancelaCupom();
    EXPECT_EQ(recusa.St1, 0);
    EXPECT_EQ(recusa.St2, E::St2ComandoNaoExecutado);
    EXPECT_EQ(i->Estado().Documento, E::docCupom);
    EXPECT_TRUE(i->CancelaCupom().ok()) << "only the cancellations asked are refused";
}

TEST_F(ImpressoraFiscalEmulada, LosingPowerMidCouponKeepsWhatWasDone)
{
    auto i = abre();
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    // Set after the coupon is opened, so the two sales are the commands counted; the third finds
    // the printer off and gets no answer.
    i->Falhas().PerdeEnergiaApos = 2;
    vende(*i, 2);
    EXPECT_EQ(i->VendeItem(QStringLiteral("9"), QStringLiteral("X"), QStringLiteral("01"), 1000, 1, 0).Retorno, 0);
    EXPECT_FALSE(i->Ligada());
    EXPECT_EQ(i->Consulta().Retorno, 0);
    i->LigaEnergia();
    EXPECT_TRUE(i->Ligada());
    EXPECT_EQ(i->Estado().Documento, E::docCupom);
    EXPECT_EQ(i->Estado().Itens.size(), 2);
    EXPECT_EQ(i->Estado().Cro, 1);
}

TEST_F(ImpressoraFiscalEmulada, PaperSensorAndEndOfPaper)
{
    auto i = abre();
    // Starts at -1 so that the 0 expected below must have been written by the call.
    qint64 linhas = -1;
    ASSERT_TRUE(i->MonitoramentoPapel(&linhas).ok());
    EXPECT_EQ(linhas, 0);
    i->DefinePoucoPapel(1);
    ASSERT_TRUE(i->LeituraX().ok());
    i->MonitoramentoPapel(&linhas);
    EXPECT_GT(linhas, 1) << "counts the lines printed since";
    int st1 = 0, st2 = 0;
    i->VerificaEstado(&st1, &st2);
    EXPECT_EQ(st1, E::St1PoucoPapel);
    i->DefineSemPapel(true);
    const auto r = i->LeituraX();
    EXPECT_EQ(r.St1, E::St1FimDePapel);
    EXPECT_TRUE(r.St2 & E::St2ComandoNaoExecutado);
    EXPECT_TRUE(i->AcionaGaveta().ok()) << "the drawer needs no paper";
}

TEST_F(ImpressoraFiscalEmulada, RestaurantTablesKeepRegistrationsAndCancellations)
{
    auto i = abre();
    // Three beers at 6,50 make 19,50 and one water at 3,00 less 0,50 makes 2,50, hence the 22,00
    // in the conference. The flag set to true on the water shows as "D" in the serial record.
    E::TRegistroDeMesa cerveja{QStringLiteral("00000000000012"), QStringLiteral("CERVEJA"), QStringLiteral("01"), 3000, 650, 0, false, u'R'};
    E::TRegistroDeMesa agua{QStringLiteral("00000000000013"), QStringLiteral("AGUA"), QStringLiteral("II"), 1000, 300, 50, true, u'R'};
    ASSERT_TRUE(i->RegistraVenda(12, cerveja).ok()) << "a table takes items with no document open";
    ASSERT_TRUE(i->AbreConferenciaMesa(12).ok());
    ASSERT_TRUE(i->RegistraVenda(12, agua).ok());
    EXPECT_TRUE(recusado(i->RegistraVenda(13, agua))) << "another table during a conference";
    ASSERT_TRUE(i->FechaConferenciaMesa(-100).ok());
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("SUBTOTAL 22,00\nDESCONTO 1,00\nTOTAL 21,00\nFIM CONFERENCIA DE MESA 0012")))
        << qPrintable(i->Bobina());

    auto menos = cerveja;
    menos.Milesimos = 1000;
    // Leaves two beers by adding a record, not by editing the first: the serial list still shows
    // the 3000 registered and ends with a separate "C" record for 1000. The attempt with 5000 is
    // measured against the net 2000.
    ASSERT_TRUE(i->CancelaVenda(12, menos).ok());
    menos.Milesimos = 5000;
    EXPECT_TRUE(recusado(i->CancelaVenda(12, menos))) << "more than the table holds";
    // table, price, "D", discount, quantity, code, description, tax index, state
    EXPECT_EQ(i->RegistroVendaSerial(12),
              QStringLiteral("0012" "00000650" " " "00000000" "003000" "00000000000012" "CERVEJA          " "01" "R,\r\n"
                             "0012" "00000300" "D" "00000050" "001000" "00000000000013" "AGUA             " "II" "R,\r\n"
                             "0012" "00000650" " " "00000000" "001000" "00000000000012" "CERVEJA          " "01" "C"));
    // The field widths are 4 + 8 + 1 + 8 + 6 + 14 + 17 + 2 + 1 = 61. The comma and line break
    // stand between records, with none after the last.
    for (const QString &r : i->RegistroVendaSerial(12).split(QStringLiteral(",\r\n"))) EXPECT_EQ(r.size(), 61);

    ASSERT_TRUE(i->AbreCupomRestaurante(12, QString()).ok());
    ASSERT_EQ(i->Estado().Itens.size(), 2) << "the table's net items open the coupon";
    EXPECT_EQ(i->Estado().Itens[0].Milesimos, 2000);
    agua.Milesimos = 2000;
    ASSERT_TRUE(i->RegistraVenda(12, agua).ok());
    EXPECT_EQ(i->Estado().Itens.size(), 3) << "a registration goes into the coupon too";
    // With the coupon open, the cancellation comes off its items: 2000 - 1500 leaves 500 of beer,
    // worth 325. The waters are 250 and 2 x 300 - 50 = 550, so the subtotal is 1125.
    menos.Milesimos = 1500;
    ASSERT_TRUE(i->CancelaVenda(12, menos).ok());
    qint64 sub = 0;
    i->SubTotal(&sub);
    EXPECT_EQ(sub, 325 + 250 + 550) << "half a beer, a water, and two waters less their discount";
    ASSERT_TRUE(i->IniciaFechamento(0).ok());
    ASSERT_TRUE(i->EfetuaPagamento(QStringLiteral("Dinheiro"), sub).ok());
    ASSERT_TRUE(i->TerminaFechamento(QString()).ok());
    EXPECT_FALSE(i->Estado().Mesas.contains(12)) << "a paid table leaves the memory";
}

TEST_F(ImpressoraFiscalEmulada, TablesMoveWholeOrByItemAndTheOpenOnesAreListed)
{
    auto i = abre();
    E::TRegistroDeMesa a{QStringLiteral("00000000000001"), QStringLiteral("A"), QStringLiteral("01"), 2000, 100, 0, false, u'R'};
    E::TRegistroDeMesa b{QStringLiteral("00000000000002"), QStringLiteral("B"), QStringLiteral("01"), 1000, 200, 0, false, u'R'};
    ASSERT_TRUE(i->RegistraVenda(1, a).ok());
    ASSERT_TRUE(i->RegistraVenda(1, b).ok());
    auto um = a;
    um.Milesimos = 1000;
    // Table 1 keeps one A and one B, 3,00 in all, and table 2 gets one A, 1,00. Those are the
    // totals listed after table 1 moves whole to 9345.
    ASSERT_TRUE(i->TransferenciaItem(1, um, 2).ok());
    auto tres = a;
    tres.Milesimos = 3000;
    EXPECT_TRUE(recusado(i->TransferenciaItem(1, tres, 2))) << "more than the table holds";
    ASSERT_TRUE(i->TransferenciaMesa(1, 9345).ok());
    EXPECT_FALSE(i->Estado().Mesas.contains(1));
    EXPECT_TRUE(recusado(i->TransferenciaMesa(1, 2))) << "an empty table";
    EXPECT_EQ(i->RelatorioMesasAbertasSerial(), QStringLiteral("RELATORIO DE MESAS ABERTAS\r\nMESA  TOTAL\r\n"
                                                               "----------------\r\n0002 000000000100\r\n"
                                                               "----------------\r\n9345 000000000300\r\n"));
    ASSERT_TRUE(i->RelatorioMesasAbertas().ok());
    EXPECT_TRUE(i->Bobina().contains(QStringLiteral("MESA 0002 1,00\nMESA 9345 3,00")));
    // The exit sweep: each open table's coupon opened and cancelled.
    for (int m : {2, 9345}) {
        // Opening the coupon takes the table's items into it, and cancelling it does not give them
        // back, so the sweep ends with no table in memory.
        ASSERT_TRUE(i->AbreCupomRestaurante(m, QString()).ok());
        ASSERT_TRUE(i->CancelaCupom().ok());
    }
    EXPECT_TRUE(i->Estado().Mesas.isEmpty());
}

TEST_F(ImpressoraFiscalEmulada, ItsFolderAndFilesAreTheUsersAlone)
{
    auto i = abre();
    ASSERT_TRUE(i->AbreCupom(QString()).ok());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pasta).constData(), &st), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits as well, so none of them may be
    // set either.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    for (const QString &f : {i->ArquivoDaProgramacao(), i->ArquivoDoEstado(), i->ArquivoDaBobina()}) {
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << qPrintable(f);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << qPrintable(f);
    }
    // A folder others could open is closed again.
    ::chmod(QFile::encodeName(pasta).constData(), 0755);
    // Opening is enough: the printer is destroyed at once, and the mode must already have been put
    // back when it was built.
    abre();
    ::stat(QFile::encodeName(pasta).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ImpressoraFiscalEmulada, RefusesAFolderOrFileReachedThroughALink)
{
    { auto i = abre(); }
    const QString link = tmp.path() + QStringLiteral("/atalho");
    ASSERT_TRUE(QFile::link(pasta, link));
    EXPECT_THROW(E(link, {}), EImpressoraEmulada);

    const QString outro = tmp.path() + QStringLiteral("/alheio.json");
    // The link will lead to a copy of the device's own state, so the content is no reason to
    // refuse it; what remains is that the file is reached through a link.
    QFile::copy(pasta + QStringLiteral("/estado.json"), outro);
    QFile::remove(pasta + QStringLiteral("/estado.json"));
    ASSERT_TRUE(QFile::link(outro, pasta + QStringLiteral("/estado.json")));
    EXPECT_THROW(abre(), EImpressoraEmulada);
}

} // namespace
