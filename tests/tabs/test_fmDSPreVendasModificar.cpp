// Changing one ordered line of an open tab, typed as an operator types it, on both engines:
// confirming a weighed item's quantity (nothing asked, audited or printed), changing the
// quantity (the components follow, truncated), changing the product to one made in another
// sector, a billed tab that is not reopened, a change told after the cash printer failed, and
// a tab another station marks for closing meanwhile.

#include "AtendimentoDeTeste.h"
#include "JanelaModal.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "shell/DBControls.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasModificar.h"

#include <QtWidgets/QPushButton>

using atendimento_de_teste::AtendimentoDeTeste;
using namespace Qt::StringLiterals;

// Adds to the shared fixture the steps these tests repeat: opening the dialog on a line, giving
// the manager's authorisation and building a tab whose item has components.
class ModificacaoDeItem : public AtendimentoDeTeste {
protected:
    void TearDown() override
    {
        // The hook is static and its lambda refers to locals of the test that set it, so it is
        // emptied before anything else is torn down.
        fmDSPreVendasModificar::AntesDeGravar = {};
        AtendimentoDeTeste::TearDown();
    }
    // The dialog opened as the screen opens it on a line, acao typed into it.
    bool abre(qint32 lancamento, qint32 pedido, qint16 item, const std::function<void(T_fmDSPreVendasModificar *)> &acao)
    {
        bool mudou = false;
        JanelaModal::Com<T_fmDSPreVendasModificar>(
            [&] { mudou = DialogosDoAtendimento::EditarProduto(lancamento, pedido, item); }, acao);
        return mudou;
    }
    // The manager authorises what was typed and confirms.
    void autorizaEConfirma(T_fmDSPreVendasModificar *f)
    {
        JanelaModal::Digita(f, u"edUsuario"_s, u"GERENTE"_s);
        JanelaModal::Digita(f, u"edSenha"_s, SenhaDoGerente);
        JanelaModal::Digita(f, u"edMotivo"_s, u"CLIENTE PEDIU MAIS"_s);
        f->buOK->click();
    }
    // Table 5 with a pizza for two (dough and a third of cheese per pizza) and fries.
    qint32 mesaComPizza(qint32 &ped)
    {
        const qint32 l = aba(5);
        ped = pedido(l);
        linha(ped, 1, Pizza, 2, 40, Cozinha);
        // The components share item 1 with the pizza and differ by the last argument, the
        // sub-item. They have no price of their own, so only the pizza's line carries an amount.
        linha(ped, 1, Massa, 2, 0, Cozinha, 1);
        linha(ped, 1, Queijo, 0.3333, 0, Cozinha, 2);
        linha(ped, 2, Batata, 1, 9, Cozinha);
        return l;
    }
    QString auditoriaDeEdicao()
    {
        const QStringList a = auditoria();
        // Takes the newest audit entry, or an empty string if there is none, so a missing entry
        // fails the comparison without reading past the list.
        return a.isEmpty() ? QString() : a.last();
    }
};

// The other station: marks the tab named for closing by its own connection.
TEST(ModificacaoEstacao, MarcaParaFechamento)
{
    // An ordinary run of the test program also reaches this test, and there it must do nothing.
    // Only the process started by the last test of this file goes on.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    ASSERT_TRUE(Station::WaitForStart());
    // The tab's code arrives through the variable LANCAMENTO that the starting test passes along.
    EXPECT_TRUE(FuncoesRestaurante::Reserva(Station::Var(u"LANCAMENTO"_s).toInt(), true, true));
}

TEST_P(ModificacaoDeItem, ConfirmingAWeightAsksAuditsAndPrintsNothingAndMarksTheLine)
{
    if (!Pronto()) return;
    const qint32 l = aba(5);
    const qint32 p = pedido(l);
    // Half a unit at 80.00 each. The dialog opens in confirming mode for this line, which is why
    // the manager's fields are closed.
    linha(p, 1, Picanha, 0.5, 80, Cozinha);
    const bool mudou = abre(l, p, 1, [&](T_fmDSPreVendasModificar *f) {
        EXPECT_EQ(f->windowTitle(), u"Modifica Produto"_s);
        EXPECT_TRUE(f->tbParametros->FieldByName(u"Confirmar"_s)->AsBoolean());
        for (QWidget *w : {static_cast<QWidget *>(f->edUsuario), static_cast<QWidget *>(f->edSenha),
                           static_cast<QWidget *>(f->edMotivo), static_cast<QWidget *>(f->edPedido),
                           static_cast<QWidget *>(f->edPrecoTotal)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(f->edProdutos_Descricao->text(), u"PICANHA"_s);
        // The weight read on the scale, typed without its comma, is corrected.
        boxes().answer(Funcoes::IDYES);
        JanelaModal::Digita(f, u"edQDE"_s, u"620"_s);
        // With the correction accepted, 620 becomes 0.620, and 0.62 x 80.00 = 49.60.
        EXPECT_EQ(f->edPrecoTotal->text(), u"49,60"_s);
        f->buOK->click();
    });
    EXPECT_TRUE(mudou);
    EXPECT_EQ(boxes().texts(), QStringList{u"Você não informou a qde fracionária.\r\n\r\nCorrigir?"_s});
    const auto r = conn().Select(u8("SELECT QDE, PreçoTotal, Status FROM Pedidos_Produtos WHERE Pedido = :P"), {p}).rows;
    ASSERT_EQ(r.size(), 1);
    EXPECT_DOUBLE_EQ(r[0][0].toDouble(), 0.62);
    EXPECT_EQ(Funcoes::VarAsCurrency(r[0][1]), Currency::fromDouble(49.6));
    // Bit 32 marks the line as confirmed. The mask leaves the other status bits out of the check.
    EXPECT_EQ(r[0][2].toInt() & 32, 32);
    // A confirmed weight leaves no trace beyond the line itself: no audit entry, no document on
    // the cash printer and no ticket in either sector.
    EXPECT_TRUE(auditoria().isEmpty());
    EXPECT_TRUE(caixa_->documentos.isEmpty());
    EXPECT_TRUE(impresso(Cozinha).isEmpty());
    EXPECT_TRUE(impresso(Bar).isEmpty());
}

TEST_P(ModificacaoDeItem, TwoToThreeScalesTheComponentsTruncatedWithOneReplacementTicket)
{
    if (!Pronto()) return;
    qint32 p = 0;
    const qint32 l = mesaComPizza(p);
    const bool mudou = abre(l, p, 1, [&](T_fmDSPreVendasModificar *f) {
        EXPECT_TRUE(f->edUsuario->isEnabled());
        EXPECT_FALSE(f->edPreco->isEnabled()) << "the pizza's price is not typed";
        // Going from 2 to 3 multiplies every component by 1.5.
        JanelaModal::Digita(f, u"edQDE"_s, u"3"_s);
        autorizaEConfirma(f);
    });
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(mudou);
    const auto r = conn().Select(u8("SELECT SubItem, QDE, PreçoTotal FROM Pedidos_Produtos WHERE Pedido = :P AND Item = 1 "
                                    "ORDER BY SubItem"),
                                 {p})
                       .rows;
    ASSERT_EQ(r.size(), 3);
    EXPECT_DOUBLE_EQ(r[0][1].toDouble(), 3);
    // 3 pizzas at 40.00 make 120.00, while the dough goes from 2 to 3 with them.
    EXPECT_EQ(Funcoes::VarAsCurrency(r[0][2]), Currency::fromDouble(120));
    EXPECT_DOUBLE_EQ(r[1][1].toDouble(), 3);
    // 0.3333 x 1.5 = 0.49995, which is cut to 0.4999 at four decimals. Rounding would give 0.5.
    EXPECT_DOUBLE_EQ(r[2][1].toDouble(), 0.4999) << "0.3333 x 1.5 truncated, not rounded";
    const QString cozinha = impresso(Cozinha);
    // Three rows changed, but the kitchen gets one replacement ticket for the whole item.
    EXPECT_EQ(faixas(cozinha, u"SUBSTITUI"_s), 1) << cozinha.toStdString();
    EXPECT_TRUE(impresso(Bar).isEmpty());
    // Stops the test if the document is missing, since the next line reads the first one by index.
    ASSERT_EQ(titulosDoCaixa(), QStringList{u"EDIÇÃO DE PEDIDO"_s});
    const QString texto = caixa_->documentos[0].second;
    EXPECT_TRUE(texto.contains(u"Novos valores:"_s));
    EXPECT_EQ(texto.count(u"Motivo: "_s), 1);
    EXPECT_TRUE(texto.endsWith(u"\nMotivo: CLIENTE PEDIU MAIS"_s)) << texto.toStdString();
    // The audit entry repeats the printed text word for word, so the paper and the record cannot
    // tell different stories.
    EXPECT_EQ(auditoriaDeEdicao(), u"Pedidos|Edição|"_s + texto + u"|20"_s);
}

TEST_P(ModificacaoDeItem, AProductOfAnotherSectorWarnsBothSectors)
{
    if (!Pronto()) return;
    const qint32 l = aba(5);
    const qint32 p = pedido(l);
    linha(p, 1, Chope, 1, 8.5, Bar);
    // The fries are the line to be changed, made in the kitchen. The beer on item 1 is already in
    // the bar, the sector the new product belongs to.
    linha(p, 2, Batata, 1, 9, Cozinha);
    const bool mudou = abre(l, p, 2, [&](T_fmDSPreVendasModificar *f) {
        JanelaModal::Digita(f, u"edProduto"_s, QString::number(Suco));
        EXPECT_EQ(f->edProdutos_Descricao->text(), u"SUCO"_s);
        JanelaModal::Digita(f, u"edQDE"_s, u"2"_s);
        autorizaEConfirma(f);
    });
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(mudou);
    const auto r = conn().Select(u8("SELECT Produto, QDE, Setor FROM Pedidos_Produtos WHERE Pedido = :P AND Item = 2"), {p}).rows;
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toInt(), Suco);
    EXPECT_DOUBLE_EQ(r[0][1].toDouble(), 2);
    // The sector is stored again from the new product. With the old one kept, the line would still
    // point to the kitchen.
    EXPECT_EQ(r[0][2].toInt(), Bar);
    const QString cozinha = impresso(Cozinha), bar = impresso(Bar);
    // The old sector is told to stop and the new one gets the replacement with the product's name.
    // One ticket alone would leave a sector working on the wrong order.
    EXPECT_EQ(faixas(cozinha, u"CANCELAMENTO"_s), 1) << cozinha.toStdString();
    EXPECT_EQ(faixas(bar, u"SUBSTITUI"_s), 1) << bar.toStdString();
    EXPECT_TRUE(bar.contains(u"SUCO"_s));
}

TEST_P(ModificacaoDeItem, ABilledTabNotReopenedIsRefusedWithTheHint)
{
    if (!Pronto()) return;
    const qint32 l = aba(5, 64 | 32);
    const qint32 p = pedido(l);
    linha(p, 1, Batata, 1, 9, Cozinha);
    // A picture of the tables before the attempt. Comparing it at the end shows that the refusal
    // changed nothing in them.
    const QString antes = tabelas();
    // The reopening is offered and the operator declines it.
    int ofertas = 0;
    // Takes the place of the reopening dialog. Returning false is the operator declining, and the
    // counter shows that the offer was made exactly once.
    DialogosDoAtendimento::Reabrir = [&](qint32 &, bool) {
        ++ofertas;
        return false;
    };
    const bool mudou = abre(l, p, 1, [&](T_fmDSPreVendasModificar *f) {
        JanelaModal::Digita(f, u"edQDE"_s, u"2"_s);
        autorizaEConfirma(f);
        EXPECT_TRUE(f->isVisible());
        // The refusal leaves the dialog open, so it has to be cancelled for abre to return, and
        // mudou stays false.
        f->buCancelar->click();
    });
    EXPECT_FALSE(mudou);
    EXPECT_EQ(ofertas, 1);
    EXPECT_EQ(boxes().texts(), QStringList{u"Desculpe, mesa: 005 ("_s + FuncoesGerais::MultID(l) + u") teve conta impressa."_s
                                           + u"\r\n\r\nUse a opção de reabertura para a liberação do atendimento."_s});
    EXPECT_EQ(tabelas(), antes);
    EXPECT_TRUE(caixa_->documentos.isEmpty());
    EXPECT_TRUE(impresso(Cozinha).isEmpty());
}

// Reopened on the way, the change is guarded by the status the reopening left.
TEST_P(ModificacaoDeItem, ABilledTabReopenedTakesTheChange)
{
    if (!Pronto()) return;
    const qint32 l = aba(5, 64 | 32);
    const qint32 p = pedido(l);
    linha(p, 1, Batata, 1, 9, Cozinha);
    int reaberturas = 0;
    // Does what a reopening does to the tab: Status goes from 96 back to 64. The save that follows
    // must expect this new status, or it would take the reopening for a change by someone else.
    DialogosDoAtendimento::Reabrir = [&](qint32 &numero, bool) {
        ++reaberturas;
        EXPECT_EQ(numero, l);
        conn().Execute(u8("UPDATE Lançamentos SET Status = 64 WHERE Código = :L"), {l});
        return true;
    };
    const bool mudou = abre(l, p, 1, [&](T_fmDSPreVendasModificar *f) {
        JanelaModal::Digita(f, u"edQDE"_s, u"2"_s);
        autorizaEConfirma(f);
    });
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(mudou);
    EXPECT_EQ(reaberturas, 1);
    EXPECT_EQ(conta("SELECT QDE FROM Pedidos_Produtos WHERE Pedido = :P AND Item = 1", {p}), 2);
    EXPECT_EQ(faixas(impresso(Cozinha), u"SUBSTITUI"_s), 1);
}

TEST_P(ModificacaoDeItem, AFailingCashPrinterIsToldAfterTheChangeIsStored)
{
    if (!Pronto()) return;
    qint32 p = 0;
    const qint32 l = mesaComPizza(p);
    // Makes the cash printer of the fixture fail with the message about missing paper.
    caixa_->falhar = true;
    const bool mudou = abre(l, p, 2, [&](T_fmDSPreVendasModificar *f) {
        JanelaModal::Digita(f, u"edQDE"_s, u"4"_s);
        autorizaEConfirma(f);
    });
    // The change counts as done although printing failed: the quantity is 4, the kitchen has its
    // ticket, and the one message only reports the printer.
    EXPECT_TRUE(mudou);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.contains(u"Impressora sem papel."_s)) << boxes().last().text.toStdString();
    EXPECT_EQ(conta("SELECT QDE FROM Pedidos_Produtos WHERE Pedido = :P AND Item = 2", {p}), 4);
    EXPECT_EQ(faixas(impresso(Cozinha), u"SUBSTITUI"_s), 1);
}

TEST_P(ModificacaoDeItem, ATabMarkedByAnotherStationMeanwhileStaysAndNothingIsPrinted)
{
    if (!Pronto()) return;
    qint32 p = 0;
    const qint32 l = mesaComPizza(p);
    const QString antes = tabelas();
    // Runs while the change is being saved. A second process marks the tab through its own
    // connection, and Finish waits for it, so the mark is in place before the save continues.
    fmDSPreVendasModificar::AntesDeGravar = [&](qint32 lancamento) {
        StationProcess b(u"ModificacaoEstacao.MarcaParaFechamento"_s, db().connectionString(), 1,
                         {{u"LANCAMENTO"_s, QString::number(lancamento)}});
        b.Start();
        EXPECT_TRUE(b.Finish()) << b.Output().toStdString();
    };
    const bool mudou = abre(l, p, 1, [&](T_fmDSPreVendasModificar *f) {
        JanelaModal::Digita(f, u"edQDE"_s, u"3"_s);
        autorizaEConfirma(f);
        // The dialog survives the conflict, as with the tab that was not reopened, and is closed
        // by cancelling.
        EXPECT_TRUE(f->isVisible());
        f->buCancelar->click();
    });
    EXPECT_FALSE(mudou);
    EXPECT_TRUE(boxes().texts().join(u'|').contains(u"Lançamento modificado por outra conexão"_s))
        << boxes().texts().join(u'|').toStdString();
    // The other station's mark is still on the tab, so undoing this change did not remove it.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND ConexãoDaEmissão IS NOT NULL", {l}), 1);
    // The mark is the one difference expected from the earlier picture. It is cleared so that the
    // comparison below covers all the rest.
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {l});
    EXPECT_EQ(tabelas(), antes);
    EXPECT_TRUE(caixa_->documentos.isEmpty());
    EXPECT_TRUE(impresso(Cozinha).isEmpty());
}

// Creates the runs of the TEST_P cases for each engine. ModificacaoEstacao is a plain TEST and is
// not repeated by it.
INSTANTIATE_ENGINES(ModificacaoDeItem);
