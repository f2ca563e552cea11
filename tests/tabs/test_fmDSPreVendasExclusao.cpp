// Deleting from an open tab on both engines: an advance, a whole order or one line through the
// screen's delete command, and a whole tab through its dialog typed as an operator types it.
// What is written (the tab, its orders, lines, advances and receivables, the audit row), what
// the printers receive (the voucher, the replacement and cancellation tickets, the fiscal
// printer's table) and that nothing is written or printed when the supervisor refuses, the
// user lacks the right, or another station marked the tab for closing meanwhile.

#include "AtendimentoDeTeste.h"
#include "JanelaModal.h"
#include "SimuladorTEF.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "cash/TEFOperacoes.h"
#include "shell/Caixa.h"
#include "shell/DBControls.h"
#include "core/db/DataSetSQL.h"
#include "shell/fmDLLookup.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasExcluir.h"
#include "tabs/fmDSPreVendasExclusao.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

using atendimento_de_teste::AtendimentoDeTeste;
using namespace Qt::StringLiterals;

// Builds small tabs in a test database, deletes part or all of them, and checks the stored rows
// and the paper together. Orders, lines and advances go through
// `DialogosDoAtendimento::ExcluirPedido`, whose last three arguments select an order, an item of
// it or an advance; whole tabs go through the modal dialog, typed by `JanelaModal`. The fixtures
// form a chain, so the later ones inherit `outraEstacaoMarca`, which starts this test program's
// own `ExclusoesEstacao` test as a second station. The tests share the `durante` hook, which runs
// between the reading of the tab and the write and must be emptied before the next deletion.
class ExclusoesDoAtendimento : public AtendimentoDeTeste {
protected:
    // Another station (a process of its own) marks the tab for closing, as its cashier does.
    void outraEstacaoMarca(qint32 lancamento)
    {
        // The first argument is the suite and name of the test below, so renaming that test means
        // changing this string too. The pairs that follow are what the child reads back with
        // `Station::Var`.
        StationProcess b(u"ExclusoesEstacao.MarcaParaFechamento"_s, db().connectionString(), 1,
                         {{u"LANCAMENTO"_s, QString::number(lancamento)}});
        b.Start();
        // Finishing here, before the function returns, puts the mark in the database before the
        // deletion that called the hook goes on. A child that fails shows its own output in the
        // message.
        EXPECT_TRUE(b.Finish()) << b.Output().toStdString();
    }
};

// The other station: marks the tab named for closing by its own connection.
TEST(ExclusoesEstacao, MarcaParaFechamento)
{
    // In an ordinary run of the whole suite this test skips itself; it does its work only in the
    // process that `outraEstacaoMarca` starts.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    ASSERT_TRUE(Station::WaitForStart());
    EXPECT_TRUE(FuncoesRestaurante::Reserva(Station::Var(u"LANCAMENTO"_s).toInt(), true, true));
}

// ---------------------------------------------------------------------------------------------
// The delete command

TEST_P(ExclusoesDoAtendimento, AdvancesOrdersAndLinesAreDeletedWithTheirTicketsAndVoucher)
{
    if (!Pronto()) return;
    // One row of the table: how to build the tab, which tickets and voucher are expected, and a
    // last look at the database. The loop below does everything the rows have in common.
    struct TCaso {
        const char *caso;
        // Puts the tab in place and gives what is selected: order, item, advance.
        std::function<std::tuple<qint32, qint16, qint16>(qint32 lancamento)> prepara;
        // Counts of ticket headings, not of lines on them. Removing the fries from an order that
        // keeps its pizza is 1, 0, 0: one replacement in the kitchen and no cancellation. The bar
        // has no column for replacements because the loop expects none there in any row.
        int substituicoesNaCozinha, cancelamentosNaCozinha, cancelamentosNoBar;
        // Also tells the loop which authorisation to expect: with a voucher it checks
        // `opVendasExc` itself, without one the row checks its own in `confere`.
        bool comprovante;
        // The second argument is the order that `prepara` returned, so it is 0 for the advance,
        // which belongs to no order.
        std::function<void(qint32 lancamento, qint32 pedido)> confere;
    };
    const TCaso casos[] = {
        {"the last line of the only order cancels the tab and its advance",
         [&](qint32 l) {
             const qint32 p = pedido(l);
             linha(p, 1, Pizza, 1, 40, Cozinha);
             // A sub-item of item 1 at no price. Only item 1 is selected for deletion, yet the
             // order must end with no lines, so the sub-item has to go with its item.
             linha(p, 1, Massa, 1, 0, Cozinha, 1);
             adiantamento(l, 201, 1, 25);
             return std::tuple{p, qint16(1), qint16(0)};
         },
         0, 1, 0, true,
         [&](qint32 l, qint32 p) {
             // Only the lowest bit is tested because the status carries others: the tab left open
             // in the next case reads 64, and a cancelled one reads 64 + 1 = 65 in the dialog's
             // test.
             EXPECT_EQ(conta("SELECT Status FROM Lançamentos WHERE Código = :L", {l}) & 1, 1);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NOT NULL", {l}), 1);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Código = :P AND Natureza = 0 AND Status = 1", {p}), 1);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos_Produtos WHERE Pedido = :P", {p}), 0);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L", {l}), 0);
             // The receivable is voided, not removed: its row stays with Natureza 0 and Status 1,
             // while the advance it came from is gone from Lançamentos_PlanosDePagamento.
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas WHERE Lançamento = :L AND Natureza = 0 AND Status = 1", {l}), 1);
         }},
        {"one of two lines leaves the order with the other",
         [&](qint32 l) {
             const qint32 p = pedido(l);
             linha(p, 1, Pizza, 1, 40, Cozinha);
             linha(p, 2, Batata, 2, 9, Cozinha);
             adiantamento(l, 201, 1, 25);
             return std::tuple{p, qint16(2), qint16(0)};
         },
         1, 0, 0, true,
         [&](qint32 l, qint32 p) {
             // The date condition makes one query check two things: the status, and that the tab
             // is still open, since a closed tab would give no row.
             EXPECT_EQ(conta("SELECT Status FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NULL", {l}), 64);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Código = :P AND Natureza = -1 AND Status = 0", {p}), 1);
             EXPECT_EQ(conta("SELECT Produto FROM Pedidos_Produtos WHERE Pedido = :P", {p}), Pizza);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas WHERE Lançamento = :L AND Natureza = 1", {l}), 1);
         }},
        {"a whole order of a tab with another keeps the tab and its advance",
         [&](qint32 l) {
             const qint32 p1 = pedido(l);
             linha(p1, 1, Chope, 2, 8.5, Bar);
             const qint32 p2 = pedido(l);
             linha(p2, 1, Batata, 1, 9, Cozinha);
             linha(p2, 2, Suco, 1, 7, Bar);
             adiantamento(l, 201, 1, 25);
             // An order with item 0 and advance 0 means the whole order. This one has a line for
             // the kitchen and one for the bar, hence one cancellation in each; the beer of the
             // first order stays and prints nothing.
             return std::tuple{p2, qint16(0), qint16(0)};
         },
         0, 1, 1, true,
         [&](qint32 l, qint32 p) {
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NULL", {l}), 1);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Código = :P AND Natureza = 0", {p}), 1);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos_Produtos WHERE Pedido = :P", {p}), 0);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L AND ValorPago = 25", {l}), 1);
         }},
        {"an advance gets 0.00 and its receivable is voided, without voucher or ticket",
         [&](qint32 l) {
             const qint32 p = pedido(l);
             linha(p, 1, Chope, 2, 8.5, Bar);
             adiantamento(l, 201, 1, 25);
             adiantamento(l, 202, 1, 10);
             return std::tuple{qint32(0), qint16(0), qint16(201)};
         },
         0, 0, 0, false,
         [&](qint32 l, qint32) {
             // An advance deleted on its own keeps its row with 0 paid, unlike the first case,
             // where emptying the tab removes the row.
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L AND SP = 201 "
                             "AND ValorPago = 0",
                             {l}),
                       1);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas WHERE Lançamento = :L AND SP = 201 AND Natureza = 0 AND Status = 1", {l}), 1);
             // The second advance is the control: it must keep Natureza 1, which shows that the
             // deletion went by SP and not by tab.
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas WHERE Lançamento = :L AND SP = 202 AND Natureza = 1", {l}), 1);
             EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NULL", {l}), 1);
             ASSERT_EQ(autorizacoes.size(), 1);
             EXPECT_EQ(autorizacoes[0].Local, u"Lançamentos_PlanosDePagamento"_s);
             EXPECT_EQ(autorizacoes[0].Direito, u"opVendasAdt"_s);
             EXPECT_EQ(autorizacoes[0].Mensagem, u"À VISTA: 25,00\r\n"_s);
         }},
    };
    for (const TCaso &k : casos) {
        SCOPED_TRACE(k.caso);
        // Every case opens its tab on table 5, which is why the loop closes the tab again at its
        // end.
        const qint32 l = aba(5);
        const auto [p, item, sp] = k.prepara(l);
        autorizacoes.clear();
        caixa_->documentos.clear();
        boxes().clear();
        // Audit rows of earlier cases are still there, so the check is for one more than before
        // and not for a total.
        const int auditadas = conta("SELECT COUNT(*) FROM Auditoria");
        EXPECT_TRUE(DialogosDoAtendimento::ExcluirPedido(l, p, item, sp));
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
        // The expected counts are per case, not running totals: kitchen cancellations go 1, 0, 1,
        // 0 down the table. Each printer is read once and the text kept for all the checks that
        // follow.
        const QString cozinha = impresso(Cozinha), bar = impresso(Bar);
        EXPECT_EQ(faixas(cozinha, u"SUBSTITUI"_s), k.substituicoesNaCozinha) << cozinha.toStdString();
        EXPECT_EQ(faixas(cozinha, u"CANCELAMENTO"_s), k.cancelamentosNaCozinha) << cozinha.toStdString();
        EXPECT_EQ(faixas(bar, u"CANCELAMENTO"_s), k.cancelamentosNoBar) << bar.toStdString();
        EXPECT_EQ(faixas(bar, u"SUBSTITUI"_s), 0) << bar.toStdString();
        // A replacement ticket shows what is left of the order, so the pizza is on it and the
        // deleted fries are not.
        if (k.substituicoesNaCozinha) {
            EXPECT_TRUE(cozinha.contains(u"PIZZA"_s));
            EXPECT_FALSE(cozinha.contains(u"BATATA"_s));
        }
        // One audit row in the authoriser's name, written with the deletion.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria"), auditadas + 1);
        EXPECT_EQ(conta("SELECT Usuário FROM Auditoria WHERE Código = (SELECT MAX(Código) FROM Auditoria)"), 20);
        if (k.comprovante) {
            ASSERT_EQ(caixa_->documentos.size(), 1);
            EXPECT_EQ(caixa_->documentos[0].first, u"EXCLUSÃO"_s);
            const QStringList linhas = caixa_->documentos[0].second.split(u'\n');
            EXPECT_TRUE(caixa_->documentos[0].second.contains(u"Motivo: CLIENTE DESISTIU"_s));
            ASSERT_GE(linhas.size(), 2);
            // The signature block fills 40 columns. The rule is 10 blanks and 30 underscores; the
            // name is centred under it, and as GERENTE has 7 letters the 23 columns left over
            // split into 11 before and 12 after, giving 10 + 11 + 7 + 12 = 40.
            EXPECT_EQ(linhas[linhas.size() - 2], QString(10, u' ') + QString(30, u'_'));
            EXPECT_EQ(linhas.last(), QString(10 + 11, u' ') + u"GERENTE"_s + QString(12, u' '));
            ASSERT_EQ(autorizacoes.size(), 1);
            EXPECT_EQ(autorizacoes[0].Direito, u"opVendasExc"_s);
            // The table named to the supervisor follows the selection: an item above 0 is a line,
            // otherwise it is the whole order.
            EXPECT_EQ(autorizacoes[0].Local, item > 0 ? u"Pedidos_Produtos"_s : u"Pedidos"_s);
        } else {
            EXPECT_TRUE(caixa_->documentos.isEmpty());
        }
        k.confere(l, p);
        // Closes the tab so that the next case finds table 5 free. It must come after `confere`,
        // since three of the cases check that the tab still has no issue date.
        conn().Execute(u8("UPDATE Lançamentos SET DataDeEmissão = :D WHERE Código = :L"), {TDateTime::now().toQDateTime(), l});
    }
}

TEST_P(ExclusoesDoAtendimento, ARefusedAuthorisationWritesAndPrintsNothing)
{
    if (!Pronto()) return;
    const qint32 l = aba(5);
    const qint32 p = pedido(l);
    linha(p, 1, Pizza, 1, 40, Cozinha);
    linha(p, 2, Chope, 1, 8.5, Bar);
    adiantamento(l, 201, 1, 25);
    const QString antes = tabelas();
    autoriza = false;
    for (const auto &[item, sp] : {std::pair{qint16(0), qint16(0)}, {qint16(2), qint16(0)}, {qint16(0), qint16(201)}}) {
        EXPECT_FALSE(DialogosDoAtendimento::ExcluirPedido(l, p, item, sp));
        EXPECT_EQ(tabelas(), antes);
    }
    // One request per attempt: the deletions stopped because the supervisor was asked and said no,
    // not because of an earlier check.
    EXPECT_EQ(autorizacoes.size(), 3);
    EXPECT_TRUE(impresso(Cozinha).isEmpty());
    EXPECT_TRUE(impresso(Bar).isEmpty());
    EXPECT_TRUE(caixa_->documentos.isEmpty());
}

// A device that fails once the deletion is stored is told to the operator; the deletion stays.
TEST_P(ExclusoesDoAtendimento, AFailingCashPrinterIsToldAndTheDeletionStays)
{
    if (!Pronto()) return;
    const qint32 l = aba(5);
    const qint32 p = pedido(l);
    linha(p, 1, Pizza, 1, 40, Cozinha);
    linha(p, 2, Batata, 1, 9, Cozinha);
    // Only the cash printer, which receives the voucher, fails; the kitchen's printer keeps
    // working, so the last check can tell the two apart.
    caixa_->falhar = true;
    EXPECT_TRUE(DialogosDoAtendimento::ExcluirPedido(l, p, 2, 0));
    // A single box has to carry both facts, that the deletion was made and why the printer failed,
    // so that the operator doesn't delete again.
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.contains(u"foi excluído"_s)) << boxes().last().text.toStdString();
    EXPECT_TRUE(boxes().last().text.contains(u"Impressora sem papel."_s));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos_Produtos WHERE Pedido = :P", {p}), 1);
    EXPECT_EQ(faixas(impresso(Cozinha), u"SUBSTITUI"_s), 1) << "the tickets still go";
}

// On a restaurant-mode fiscal printer the table follows the deletion, and only a stored one.
TEST_P(ExclusoesDoAtendimento, TheFiscalPrintersTableFollowsOnlyAStoredDeletion)
{
    if (!Pronto()) return;
    modelo2();
    // A failed ASSERT inside a helper leaves only the helper, so the test has to look for it and
    // stop by itself. The other tests that set up the fiscal printer do the same.
    if (HasFatalFailure()) return;
    const qint32 l = aba(5);
    const qint32 p = pedido(l);
    linha(p, 1, Pizza, 1, 40, Cozinha);
    linha(p, 2, Chope, 2, 8.5, Bar);
    naMesa(l, 5, {{Pizza, 1}, {Chope, 2}});
    // The printer's table holds quantities in thousandths: 1 pizza reads 1000 and 2 beers read
    // 2000.
    ASSERT_EQ(mesaNaImpressora(5), (QMap<qint64, qint64>{{Pizza, 1000}, {Chope, 2000}}));

    // Marked for closing while the supervisor was asked: nothing changes anywhere.
    const QString antes = tabelas();
    // Sets the mark directly from the test's own connection; 999 merely has to differ from the
    // connection doing the deletion. The test after this one repeats the conflict with a real
    // second process.
    durante = [&] { conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = :L"), {l}); };
    EXPECT_TRUE(mensagem([&] { DialogosDoAtendimento::ExcluirPedido(l, p, 2, 0); })
                    .contains(u"Lançamento modificado por outra conexão"_s));
    // The hook has to be emptied and the mark removed before going on: the snapshot was taken
    // without the mark, and the two deletions below would otherwise be refused as well.
    durante = {};
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {l});
    EXPECT_EQ(tabelas(), antes);
    EXPECT_EQ(mesaNaImpressora(5), (QMap<qint64, qint64>{{Pizza, 1000}, {Chope, 2000}}));

    // One line: that item leaves the table.
    EXPECT_TRUE(DialogosDoAtendimento::ExcluirPedido(l, p, 2, 0));
    EXPECT_EQ(mesaNaImpressora(5), (QMap<qint64, qint64>{{Pizza, 1000}}));
    // The last one empties the tab: the table is cleared.
    EXPECT_TRUE(DialogosDoAtendimento::ExcluirPedido(l, p, 1, 0));
    EXPECT_TRUE(mesaNaImpressora(5).isEmpty());
    EXPECT_EQ(conta("SELECT Status FROM Lançamentos WHERE Código = :L", {l}) & 1, 1);
}

// For each kind of selection, a separate process marks the tab while the deletion waits for its
// authorisation. The deletion must then end in the conflict message and leave tables and printers
// as they were.
TEST_P(ExclusoesDoAtendimento, AMarkByAnotherStationLeavesEveryDeletionUndone)
{
    if (!Pronto()) return;
    for (const auto &[item, sp] : {std::pair{qint16(0), qint16(0)}, {qint16(2), qint16(0)}, {qint16(0), qint16(201)}}) {
        SCOPED_TRACE(sp ? "advance" : item ? "line" : "order");
        // The refused deletion of the previous round left its tab open, so it is closed here
        // before table 5 is used again.
        conn().Execute(u8("UPDATE Lançamentos SET DataDeEmissão = :D WHERE DataDeEmissão IS NULL"), {TDateTime::now().toQDateTime()});
        const qint32 l = aba(5);
        const qint32 p = pedido(l);
        linha(p, 1, Pizza, 1, 40, Cozinha);
        linha(p, 2, Chope, 1, 8.5, Bar);
        adiantamento(l, 201, 1, 25);
        // Taken after the tab is complete and before the hook can run, so any difference found
        // later comes from the deletion or from the mark.
        const QString antes = tabelas();
        durante = [&] { outraEstacaoMarca(l); };
        boxes().clear();
        caixa_->documentos.clear();
        const QString erro = mensagem([&] { DialogosDoAtendimento::ExcluirPedido(l, p, item, sp); });
        durante = {};
        EXPECT_TRUE(erro.contains(u"Lançamento modificado por outra conexão"_s)) << erro.toStdString();
        // Only the other station's mark differs.
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {l});
        EXPECT_EQ(tabelas(), antes);
        EXPECT_TRUE(impresso(Cozinha).isEmpty());
        EXPECT_TRUE(impresso(Bar).isEmpty());
        EXPECT_TRUE(caixa_->documentos.isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// Deleting a whole tab

class ExclusaoDeAtendimento : public ExclusoesDoAtendimento {
protected:
    // A table with two orders: a beer and a pizza, then fries.
    qint32 mesaComDoisPedidos(int numero)
    {
        const qint32 l = aba(numero);
        const qint32 p1 = pedido(l);
        linha(p1, 1, Chope, 2, 8.5, Bar);
        linha(p1, 2, Pizza, 1, 40, Cozinha);
        linha(p1, 2, Massa, 1, 0, Cozinha, 1);
        const qint32 p2 = pedido(l);
        linha(p2, 1, Batata, 1, 9, Cozinha);
        return l;
    }
    // The dialog opened on `lancamento`, acao typed into it.
    bool abre(qint32 &lancamento, const std::function<void(T_fmDSPreVendasExcluir *)> &acao)
    {
        // `lancamento` works in both directions: it goes in as the tab the dialog proposes and
        // comes back as the tab that was deleted. `acao` runs while the dialog is open and must
        // close it, by confirming or cancelling, for this call to return.
        bool excluiu = false;
        JanelaModal::Com<T_fmDSPreVendasExcluir>([&] { excluiu = DialogosDoAtendimento::ExcluirAtendimento(lancamento); },
                                                 acao);
        return excluiu;
    }
    // Fills in the dialog without confirming it, so that a test can still change the database
    // between the reading of the tab and OK. `atendimento` is typed as a table number; when empty,
    // the tab box is left alone.
    void preenche(T_fmDSPreVendasExcluir *f, const QString &usuario, const QString &atendimento)
    {
        JanelaModal::Digita(f, u"edUsuario"_s, usuario);
        JanelaModal::Digita(f, u"edSenha"_s, SenhaDoGerente);
        if (!atendimento.isEmpty()) JanelaModal::Digita(f, u"edLancamento"_s, atendimento);
        JanelaModal::Digita(f, u"edMotivo"_s, u"MESA ABERTA POR ENGANO"_s);
    }
};

TEST_P(ExclusaoDeAtendimento, TheTabIsCancelledWithItsOrdersAndEachSectorGetsOneTicketPerOrder)
{
    if (!Pronto()) return;
    const qint32 outra = mesaComDoisPedidos(7);
    const qint32 l = mesaComDoisPedidos(5);
    // The dialog is opened on table 7's tab and the operator then types table 5. This shows that
    // the typed table wins over the proposal, and the proposed tab is checked below to be still
    // open.
    qint32 lancamento = outra;
    const bool excluiu = abre(lancamento, [&](T_fmDSPreVendasExcluir *f) {
        EXPECT_EQ(f->windowTitle(), u"Excluir Atendimento"_s);
        EXPECT_EQ(f->meDescricao->toPlainText(), u"Produtos a serem processados"_s);
        JanelaModal::Digita(f, u"edUsuario"_s, u"GERENTE"_s);
        JanelaModal::Digita(f, u"edSenha"_s, SenhaDoGerente);
        // Entering the tab box proposes the tab the dialog was opened with.
        EXPECT_TRUE(f->edLancamento->hasFocus());
        EXPECT_EQ(f->edLancamento->text(), QString::number(outra));
        // The table number typed instead finds that table's open tab.
        Teclado::Digita(u"5"_s);
        Teclado::Pressiona(Qt::Key_Tab);
        // Leaving the box rewrites the table number with three digits, so 5 becomes 005.
        EXPECT_EQ(f->edLancamento->text(), u"005"_s);
        EXPECT_TRUE(f->meDescricao->toPlainText().contains(u"PIZZA"_s)) << f->meDescricao->toPlainText().toStdString();
        JanelaModal::Digita(f, u"edMotivo"_s, u"MESA ABERTA POR ENGANO"_s);
        f->buOK->click();
    });
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    ASSERT_TRUE(excluiu);
    EXPECT_EQ(lancamento, l);
    // 65 is the open tab's 64 plus the cancellation bit 1.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NOT NULL AND Status = 65", {l}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L AND Natureza = 0 AND Status = 1", {l}), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NULL", {outra}), 1);
    const QString cozinha = impresso(Cozinha), bar = impresso(Bar);
    // The kitchen had a pizza in the first order and fries in the second, so two tickets; the
    // pasta is a sub-item of the pizza and gets none of its own. The bar had only the beer, so
    // one.
    EXPECT_EQ(faixas(cozinha, u"CANCELAMENTO"_s), 2) << cozinha.toStdString();
    EXPECT_EQ(faixas(bar, u"CANCELAMENTO"_s), 1) << bar.toStdString();
    EXPECT_EQ(titulosDoCaixa(), QStringList{u"EXCLUSÃO DE ATENDIMENTO"_s});
    const QStringList a = auditoria();
    ASSERT_EQ(a.size(), 1);
    EXPECT_TRUE(a[0].startsWith(u"Lançamentos|Exclusão|"_s));
    // The audit text ends with the reason as typed, and the last field is the acting user's code,
    // 20, the user whose name and password were given in the dialog.
    EXPECT_TRUE(a[0].endsWith(u"\r\nMotivo: MESA ABERTA POR ENGANO|20"_s)) << a[0].toStdString();
}

TEST_P(ExclusaoDeAtendimento, AUserWithoutTheRightIsRefusedAndNothingIsPrintedOrWritten)
{
    if (!Pronto()) return;
    const qint32 l = mesaComDoisPedidos(5);
    const QString antes = tabelas();
    qint32 lancamento = l;
    const bool excluiu = abre(lancamento, [&](T_fmDSPreVendasExcluir *f) {
        // MARIA is typed with the same password as GERENTE, and the message expected below speaks
        // of permission, not of a wrong password: it is her missing right that stops her.
        preenche(f, u"MARIA"_s, u"5"_s);
        f->buOK->click();
        EXPECT_TRUE(f->isVisible());
        Teclado::Pressiona(Qt::Key_Escape);
        // The dialog is modal, so it has to be closed here whether or not Escape did it; otherwise
        // `abre` would not return.
        if (f->isVisible()) f->buCancelar->click();
    });
    EXPECT_FALSE(excluiu);
    EXPECT_TRUE(boxes().texts().join(u'|').contains(
        u"Desculpe MARIA, você não tem permissão para executar a operação requisitada."_s))
        << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(impresso(Cozinha).isEmpty());
    EXPECT_TRUE(impresso(Bar).isEmpty());
    EXPECT_TRUE(caixa_->documentos.isEmpty());
    // The refused password check leaves its own trail; the tab and its orders stay.
    conn().Execute(u8("DELETE FROM Auditoria"));
    QString depois = tabelas();
    QString semAuditoria = antes;
    // `section` from 0 to -2 keeps all but the last line of each snapshot, leaving the audit part
    // out of the comparison.
    EXPECT_EQ(depois.section(u'\n', 0, -2), semAuditoria.section(u'\n', 0, -2));
}

TEST_P(ExclusaoDeAtendimento, ATabMarkedByAnotherStationMeanwhileStaysAndNothingIsPrinted)
{
    if (!Pronto()) return;
    const qint32 l = mesaComDoisPedidos(5);
    const QString antes = tabelas();
    qint32 lancamento = l;
    abre(lancamento, [&](T_fmDSPreVendasExcluir *f) {
        preenche(f, u"GERENTE"_s, u"5"_s);
        // The mark must fall exactly here: the dialog has already read the tab when its number was
        // typed, and OK has not been pressed yet.
        outraEstacaoMarca(l);
        f->buOK->click();
        EXPECT_TRUE(f->isVisible());
        f->buCancelar->click();
    });
    EXPECT_TRUE(boxes().texts().join(u'|').contains(u"Lançamento modificado por outra conexão"_s))
        << boxes().texts().join(u'|').toStdString();
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {l});
    EXPECT_EQ(tabelas(), antes);
    EXPECT_TRUE(impresso(Cozinha).isEmpty());
    EXPECT_TRUE(impresso(Bar).isEmpty());
    EXPECT_TRUE(caixa_->documentos.isEmpty());
}

TEST_P(ExclusaoDeAtendimento, AStarListsTheOpenTabsNewestFirst)
{
    if (!Pronto()) return;
    const qint32 sete = mesaComDoisPedidos(7);
    const qint32 cinco = mesaComDoisPedidos(5);
    // Replaces the lookup's pause with one that returns at once; it is shared by all lookups, so
    // it is put back to empty after the dialog closes.
    fmDLLookup::Sleep = [](int) {};
    QList<qint32> listados;
    qint32 lancamento = 0;
    abre(lancamento, [&](T_fmDSPreVendasExcluir *f) {
        QTimer lista;
        lista.setInterval(20);
        // Typing the star opens the list as a second modal window, and `Digita` does not return
        // until that window closes. The list therefore has to be answered from a timer, which
        // looks every 20 ms whether the active modal window is the lookup.
        QObject::connect(&lista, &QTimer::timeout, [&] {
            auto *l = qobject_cast<T_fmDLLookup *>(QApplication::activeModalWidget());
            if (!l || !l->isVisible()) return;
            // Stopped before any key is sent, so that the timer cannot fire again while the list
            // is handling the keys.
            lista.stop();
            for (int r = 0; r < l->qeLookup->RecordCount(); ++r)
                listados << l->qeLookup->RowValue(r, l->qeLookup->FieldByName(u"Código"_s)).toInt();
            // The second one, the older tab, is taken: the keys go to the list itself. Sent to
            // whatever has the focus, they reach the dialog beneath when an earlier window kept
            // the activation, and its Enter types "*" again and opens a list nobody answers.
            l->grLookup->setFocus();
            // The list opens on its first row, the newest tab, which is table 5's; Down moves to
            // table 7's and Enter takes it.
            for (const int tecla : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
                QKeyEvent aperta(QEvent::KeyPress, tecla, Qt::NoModifier);
                QApplication::sendEvent(l->grLookup, &aperta);
                QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier);
                QApplication::sendEvent(l->grLookup, &solta);
            }
        });
        lista.start();
        JanelaModal::Digita(f, u"edLancamento"_s, u"*"_s);
        // Needed when no list ever appeared: the timer would otherwise keep polling during the
        // checks and the closing of the dialog.
        lista.stop();
        EXPECT_EQ(f->edLancamento->text(), u"007"_s);
        EXPECT_EQ(f->InfoLancamento.Codigo, sete);
        f->buCancelar->click();
    });
    fmDLLookup::Sleep = {};
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // Table 7's tab was created first and table 5's second, so newest first puts `cinco` ahead of
    // `sete`.
    EXPECT_EQ(listados, (QList<qint32>{cinco, sete}));
}

// On a restaurant-mode fiscal printer the table is cleared once the tab is cancelled, and not
// when the cancellation fails.
TEST_P(ExclusaoDeAtendimento, TheFiscalPrintersTableIsClearedOnlyAfterTheCancellation)
{
    if (!Pronto()) return;
    modelo2();
    if (HasFatalFailure()) return;
    const qint32 l = mesaComDoisPedidos(5);
    naMesa(l, 5, {{Chope, 2}, {Pizza, 1}, {Batata, 1}});
    const QMap<qint64, qint64> cheia{{Chope, 2000}, {Pizza, 1000}, {Batata, 1000}};
    ASSERT_EQ(mesaNaImpressora(5), cheia);
    // The marked round must come first: it is refused and leaves the tab open and the printer's
    // table full for the second round. The other way round there would be no tab left to refuse.
    for (bool marcada : {true, false}) {
        SCOPED_TRACE(marcada ? "marked meanwhile" : "cancelled");
        qint32 lancamento = l;
        boxes().clear();
        abre(lancamento, [&](T_fmDSPreVendasExcluir *f) {
            preenche(f, u"GERENTE"_s, u"5"_s);
            if (marcada) conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = :L"), {l});
            f->buOK->click();
            if (f->isVisible()) f->buCancelar->click();
        });
        if (marcada) {
            EXPECT_TRUE(boxes().texts().join(u'|').contains(u"Lançamento modificado por outra conexão"_s));
            EXPECT_EQ(mesaNaImpressora(5), cheia);
            // Without removing the mark the second round would run into the same conflict.
            conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {l});
        } else {
            EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
            EXPECT_TRUE(mesaNaImpressora(5).isEmpty());
        }
    }
}

INSTANTIATE_ENGINES(ExclusoesDoAtendimento);
INSTANTIATE_ENGINES(ExclusaoDeAtendimento);

// ---------------------------------------------------------------------------------------------
// Card payments of the advances

namespace {

class RelogioRapidoDoTEF : public TEF::TRelogioTEF {
public:
    // Cuts each wait to a tenth so the card tests run quickly, but never to zero: 250 ms becomes
    // 25, and 5 ms, which divides to 0, becomes 1.
    void Espera(int ms) override { TEF::TRelogioTEF::Espera(std::max(1, ms / 10)); }
};

// The operations the simulated manager was asked, in order ("CNC"...).
QStringList operacoesDoGestor(const SimuladorTEF &sim)
{
    // Each request is a list of text lines, and the operation stands on the one beginning with
    // "000-000 = ". That prefix has 10 characters, so "000-000 = CNC" gives "CNC".
    QStringList r;
    for (const SimuladorTEF::TRequisicao &q : sim.Requisicoes())
        for (const QString &l : q.Linhas)
            if (l.startsWith(u"000-000 = "_s)) r << l.mid(10);
    return r;
}

} // namespace

class EstornoDosAdiantamentos : public ExclusoesDoAtendimento {
protected:
    void TearDown() override
    {
        // The TEF factory, component and clock are global and would carry over into later tests,
        // so they are undone here, before the base fixture takes down the rest. A skipped test
        // installed none of them.
        if (!IsSkipped()) {
            Caixa::InstalaTEF({});
            TEF::LiberaTEF();
            TEF::InstalaRelogioTEF(nullptr);
            TEF::EsqueceTEFs();
        }
        ExclusoesDoAtendimento::TearDown();
    }
    // The fiscal till with the simulated TEF manager 1 running.
    void comSimulador(SimuladorTEF &sim)
    {
        modelo2();
        sim.Inicia();
        Funcoes::WriteLocalConfig(u"TEF"_s, u"Gestor1.Requisicao"_s, sim.Requisicao());
        Funcoes::WriteLocalConfig(u"TEF"_s, u"Gestor1.Resposta"_s, sim.Resposta());
        TEF::InstalaRelogioTEF(std::make_shared<RelogioRapidoDoTEF>());
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"TEF"_s, 1);
        // The cached settings and the known TEFs are dropped only after the new settings are
        // written, so that the next use reads the simulator's files and not what was loaded
        // before.
        Funcoes::ResetConfig();
        TEF::EsqueceTEFs();
        Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
        TEF::LiberaTEF();
    }
    // A card advance approved and confirmed by the manager: the receivable names its transaction.
    qint32 adiantamentoNoCartao(qint32 lancamento, int sp, qint64 nsu)
    {
        const qint32 conta = adiantamento(lancamento, sp, 3, 25);
        // The row is inserted without its log text because that text must contain the row's own
        // key, in field 001-000; the key is known only after the insert, and the update below
        // completes the row.
        const qint32 tef = qint32(DataBase::InsertReturningID(
            u8("INSERT INTO TEFs (Operação, Status, Rede, Transação, Transação_DataHora) VALUES (1, 1, 1, :N, 1512143000)"),
            QVariantList{nsu}, u8("Código")));
        // The manager's approval as the log keeps it, identified by the log row.
        const QStringList comando{u"000-000 = CRT"_s,         u"001-000 = "_s + QString::number(tef), u"003-000 = 2500"_s,
                                  u"009-000 = 0"_s,           u"010-000 = REDECARD"_s, u"012-000 = "_s + QString::number(nsu),
                                  u"015-000 = 1512143000"_s, u"027-000 = FIN1"_s,      u"999-999 = 0"_s};
        // The logged approval has to agree with the rows around it: 2500 is the advance of 25.00
        // in cents, and field 012-000 is the same number stored in Transação.
        conn().Execute(u8("UPDATE TEFs SET Comando = :C WHERE Código = :T"), {comando.join(u"\r\n"_s), tef});
        // This link is how a receivable leads to its card transaction; a cash advance made by the
        // other tests has no such row.
        conn().Execute(u8("INSERT INTO Contas_CC (Conta, TEF) VALUES (:C, :T)"), {conta, tef});
        return tef;
    }
};

TEST_P(EstornoDosAdiantamentos, EmptyingATabReversesItsCardAdvancesAfterTheCommit)
{
    if (!Pronto()) return;
    SimuladorTEF sim;
    comSimulador(sim);
    if (HasFatalFailure()) return;
    ASSERT_NE(TEF::TEFComp(), nullptr);
    const qint32 l = aba(5);
    const qint32 p = pedido(l);
    linha(p, 1, Batata, 1, 9, Cozinha);
    const qint32 tef = adiantamentoNoCartao(l, 201, 4321);
    // Answers prepared in advance for the boxes the reversal may show, since nobody is there to
    // press OK.
    boxes().answer({Funcoes::IDOK, Funcoes::IDOK, Funcoes::IDOK});
    // Item 1 is the only line of the only order, so deleting it cancels the tab, and its card
    // advance must be reversed along with it.
    EXPECT_TRUE(DialogosDoAtendimento::ExcluirPedido(l, p, 1, 0));
    EXPECT_TRUE(operacoesDoGestor(sim).contains(u"CNC"_s)) << operacoesDoGestor(sim).join(u' ').toStdString() << " "
                                                           << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TEFs WHERE Código = :T AND Cancelamento IS NOT NULL", {tef}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L", {l}), 0);
}

TEST_P(EstornoDosAdiantamentos, OneAdvanceReversesOnlyItsCardAndARefusedDeletionNone)
{
    if (!Pronto()) return;
    SimuladorTEF sim;
    comSimulador(sim);
    if (HasFatalFailure()) return;
    const qint32 l = aba(5);
    const qint32 p = pedido(l);
    linha(p, 1, Batata, 1, 9, Cozinha);
    const qint32 primeiro = adiantamentoNoCartao(l, 201, 4321);
    const qint32 segundo = adiantamentoNoCartao(l, 202, 4322);
    boxes().answer({Funcoes::IDOK, Funcoes::IDOK, Funcoes::IDOK});

    // Marked for closing meanwhile: nothing is written, and no card is touched.
    durante = [&] { conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = :L"), {l}); };
    EXPECT_TRUE(mensagem([&] { DialogosDoAtendimento::ExcluirPedido(l, 0, 0, 202); })
                    .contains(u"Lançamento modificado por outra conexão"_s));
    durante = {};
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {l});
    // Not even a request that was later withdrawn is allowed: after a refused deletion the manager
    // must have been asked nothing at all.
    EXPECT_TRUE(operacoesDoGestor(sim).isEmpty()) << operacoesDoGestor(sim).join(u' ').toStdString();

    EXPECT_TRUE(DialogosDoAtendimento::ExcluirPedido(l, 0, 0, 202));
    // The total is 1 for the whole test, so together with the two queries below it shows that only
    // the second card was reversed and the first one was left as paid.
    EXPECT_EQ(operacoesDoGestor(sim).count(u"CNC"_s), 1) << operacoesDoGestor(sim).join(u' ').toStdString();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TEFs WHERE Código = :T AND Cancelamento IS NOT NULL", {segundo}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TEFs WHERE Código = :T AND Cancelamento IS NULL", {primeiro}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L AND SP = 202 AND ValorPago = 0", {l}), 1);
}

// A parameterised suite runs only for the fixture it is instantiated for, so each derived fixture
// needs its own line, even though its base already has one.
INSTANTIATE_ENGINES(EstornoDosAdiantamentos);
