// The transfer between tabs typed as a cashier types it, on both engines: a whole table into
// another with its advance renumbered, quantities of a product taken from the newest rounds
// and split with their components, a round dropped on another tab, a service number without a
// tab opened by the transfer itself; the refusals of the dialog; another station marking the
// destination, taking from the origin or opening the destination's number before OK (nothing
// written, no tab left behind); the "TRANSFERÊNCIA" voucher, and the restaurant-mode fiscal
// printer's tables following the transfer.

#include "AtendimentoDeTeste.h"
#include "JanelaModal.h"
#include "Teclado.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesGravaLancamentos.h"
#include "shell/DBControls.h"
#include "tabs/fmDSPreVendasTransferencia.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using atendimento_de_teste::AtendimentoDeTeste;
using namespace Qt::StringLiterals;

class Transferencia : public AtendimentoDeTeste {
protected:
    void SetUp() override
    {
        AtendimentoDeTeste::SetUp();
        if (!Pronto()) return;
        // GERENTE may transfer; MARIA, logged in, may not, but takes tables.
        conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0, Direito_1, Direito_2, "
                          "Direito_3, Direito_4, Direito_5, Direito_6) VALUES (3, 1, 'opVendasTra', 0, 1, 0, 0, 0, 0, 0, 0)"));
        TDireitos::UserAccessHook = [this](const QString &opcao, const QString &) {
            return concedidos.contains(opcao, Qt::CaseInsensitive);
        };
        // Table 8 without a tab; card 9 of a kind MARIA does not take.
        conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 8, 1, 0)"));
        conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 9, 5, 0)"));
        Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"5"_s, u"PREÇO=0"_s);
        Funcoes::ResetConfig();
        FuncoesInfo::TInfoTipoAtendimento vazio;
        FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
    }
    void TearDown() override
    {
        fmDSPreVendasTransferencia::AntesDeGravar = {};
        AtendimentoDeTeste::TearDown();
    }

    using Janela = T_fmDSPreVendasTransferencia;
    // The dialog opened through the screen's hook, acao typed into it.
    bool transfere(qint32 origem, qint32 ped, qint32 produto, double qde, qint32 &destino,
                   const std::function<void(Janela *)> &acao)
    {
        bool feito = false;
        JanelaModal::Com<Janela>([&] { feito = DialogosDoAtendimento::Transferir2(origem, ped, produto, qde, destino); },
                                 acao);
        return feito;
    }
    static void fecha(QWidget *w)
    {
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    }
    static void tipo(Janela *w, int t)
    {
        w->cbTransferir->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Home);
        for (int i = 1; i < t; ++i) Teclado::Pressiona(Qt::Key_PageDown);
    }
    static void adiciona(Janela *w, const QString &produto, const QString &qde)
    {
        JanelaModal::Digita(w, u"edProduto"_s, produto);
        JanelaModal::Digita(w, u"edQDE"_s, qde);
        w->buAd->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space);
    }
    static void autorizaGerente(Janela *w)
    {
        JanelaModal::Digita(w, u"edUsuario"_s, u"GERENTE"_s);
        JanelaModal::Digita(w, u"edSenha"_s, SenhaDoGerente);
    }
    static void ok() { Teclado::Pressiona(Qt::Key_F12); }
    QString caixas() const { return ScriptedMessageBoxes::current().texts().join(u'|'); }
    // One refusal told, the dialog still open.
    void recusa(Janela *w, const QString &texto)
    {
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(boxes().texts().size(), 1) << caixas().toStdString();
        EXPECT_TRUE(boxes().texts()[0].contains(texto, Qt::CaseInsensitive)) << caixas().toStdString();
        boxes().clear();
    }
    // The tables without the audit trail, which records refused passwords too.
    QString dados() { return tabelas().section(u'\n', 0, -2); }
    double soma(const char *sql, const QVariantList &valores)
    {
        return Funcoes::VarAsFloat(conn().Select(u8(sql), valores).rows.value(0).value(0));
    }

    QStringList concedidos{u"opVendasAMs"_s};
};

// Mesa 5 whole into Mesa 7, which holds an advance 201: every round moves, Mesa 5 is closed as
// cancelled, its advance and receivable become 202 of Mesa 7; the audit row and the voucher.
TEST_P(Transferencia, AWholeTableMovesWithItsAdvanceAfterTheDestinations)
{
    if (!Pronto()) return;
    const qint32 l5 = aba(5), l7 = aba(7);
    const qint32 p5 = pedido(l5);
    linha(p5, 1, Chope, 2, 8.5, Bar);
    linha(p5, 2, Pizza, 1, 40, Cozinha);
    linha(p5, 2, Massa, 1, 0, Cozinha, 1);
    const qint32 cancelado = pedido(l5);
    conn().Execute(u8("UPDATE Pedidos SET Natureza = 0, Status = 1 WHERE Código = :P"), {cancelado});
    const qint32 p7 = pedido(l7);
    linha(p7, 1, Batata, 1, 9, Cozinha);
    const qint32 conta5 = adiantamento(l5, 201, 1, 25);
    adiantamento(l7, 201, 1, 10);

    qint32 destino = 0;
    const bool feito = transfere(0, 0, 0, 0, destino, [&](Janela *w) {
        EXPECT_EQ(w->windowTitle(), u"Transferência"_s);
        EXPECT_EQ(w->cbTransferir->currentText(), u"Item"_s) << "nothing preset: items";
        EXPECT_EQ(w->cbTransferir->itemText(0), u"Atendimento"_s);
        JanelaModal::Digita(w, u"edAtendimentoOrigem"_s, u"5"_s);
        EXPECT_EQ(w->cbTransferir->itemText(0), u"Mesa"_s);
        EXPECT_TRUE(w->lbInformacoesOrigem->text().startsWith(u"mesa: "_s)) << w->lbInformacoesOrigem->text().toStdString();
        tipo(w, 1);
        EXPECT_EQ(w->cbTransferir->currentText(), u"Mesa"_s);
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"7"_s);
        autorizaGerente(w);
        w->findChild<QWidget *>(u"chImprimir"_s)->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space);
        ok();
        EXPECT_FALSE(w->isVisible()) << caixas().toStdString();
        fecha(w);
    });
    ASSERT_TRUE(feito) << caixas().toStdString();
    EXPECT_EQ(destino, 7);
    EXPECT_EQ(caixas(), QString());
    EXPECT_EQ(conta("SELECT Status FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NOT NULL", {l5}), 65);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L", {l7}), 3) << "cancelled rounds move too";
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L", {l5}), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L", {l5}), 0);
    EXPECT_EQ(soma("SELECT ValorPago FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L AND SP = 201", {l7}), 10);
    EXPECT_EQ(soma("SELECT ValorPago FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L AND SP = 202", {l7}), 25);
    EXPECT_EQ(conta("SELECT SP FROM Contas WHERE Código = :C AND Lançamento = :L", {conta5, l7}), 202);

    QStringList trilha = auditoria().filter(u"|Transferência|"_s);
    ASSERT_EQ(trilha.size(), 1);
    FuncoesGrava::TInfoLancamento mesa7;
    ASSERT_TRUE(FuncoesGrava::GetLancamento(l7, mesa7, false));
    EXPECT_TRUE(trilha[0].startsWith(u"Lançamentos|Transferência|Origem: \r\n"_s)) << trilha[0].toStdString();
    EXPECT_TRUE(trilha[0].endsWith(u"\r\nDestino: "_s + FuncoesGerais::DescricaoDoLancamento(mesa7) + u"|20"_s))
        << trilha[0].toStdString();
    EXPECT_TRUE(trilha[0].contains(u"CHOPE"_s));
    ASSERT_EQ(titulosDoCaixa(), QStringList{u"TRANSFERÊNCIA"_s});
    const QString voucher = caixa_->documentos[0].second;
    EXPECT_TRUE(voucher.startsWith(u"Origem: \r\n"_s)) << voucher.toStdString();
    EXPECT_TRUE(voucher.contains(Funcoes::Space(10) + Funcoes::Repl(u"_"_s, 30))) << voucher.toStdString();
    EXPECT_TRUE(voucher.contains(Funcoes::Space(10) + Funcoes::PadC(u"GERENTE"_s, 30))) << voucher.toStdString();
}

// Four pizzas out of one-line rounds of 2 (older) and 3 (newer): the newer moves whole and is
// cancelled; the older keeps one, its components in proportion and its total recomputed.
TEST_P(Transferencia, ItemsComeFromTheNewestRoundsAndALineIsSplitWithItsComponents)
{
    if (!Pronto()) return;
    const qint32 l5 = aba(5), l7 = aba(7);
    const qint32 antigo = pedido(l5);
    linha(antigo, 1, Pizza, 2, 40, Cozinha);
    linha(antigo, 1, Massa, 2, 0, Cozinha, 1);
    linha(antigo, 1, Queijo, 0.6, 0, Cozinha, 2);
    const qint32 novo = pedido(l5);
    linha(novo, 1, Pizza, 3, 40, Cozinha);
    linha(novo, 1, Massa, 3, 0, Cozinha, 1);
    linha(novo, 1, Queijo, 0.9, 0, Cozinha, 2);
    linha(pedido(l7), 1, Batata, 1, 9, Cozinha);

    qint32 destino = 0;
    const bool feito = transfere(l5, 0, 0, 0, destino, [&](Janela *w) {
        EXPECT_EQ(w->edAtendimentoOrigem->text(), u"005"_s) << "the caller's tab";
        if (auto *imprimir = w->findChild<QCheckBox *>(u"chImprimir"_s); imprimir->isChecked()) {
            imprimir->setFocus(Qt::OtherFocusReason);
            Teclado::Pressiona(Qt::Key_Space);
        }
        tipo(w, 3);
        adiciona(w, u"2"_s, u"3"_s);
        adiciona(w, u"2"_s, u"1"_s);   // the same product adds up on its entry
        EXPECT_EQ(w->lvProdutos->topLevelItemCount(), 1);
        EXPECT_EQ(w->Itens(), (QList<std::pair<qint32, double>>{{Pizza, 4}}));
        adiciona(w, u"2"_s, u"2"_s);
        recusa(w, u"não tem quantidade suficiente para transferência."_s);
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"7"_s);
        autorizaGerente(w);
        ok();
        EXPECT_FALSE(w->isVisible()) << caixas().toStdString();
        fecha(w);
    });
    ASSERT_TRUE(feito) << caixas().toStdString();
    EXPECT_EQ(destino, 7);
    // the newer round: emptied and cancelled
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos_Produtos WHERE Pedido = :P", {novo}), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Código = :P AND Natureza = 0 AND Status = 1", {novo}), 1);
    // the older keeps one pizza with its share of the components
    EXPECT_EQ(soma("SELECT QDE FROM Pedidos_Produtos WHERE Pedido = :P AND SubItem = 0", {antigo}), 1);
    EXPECT_EQ(soma("SELECT PreçoTotal FROM Pedidos_Produtos WHERE Pedido = :P AND SubItem = 0", {antigo}), 40);
    EXPECT_EQ(soma("SELECT QDE FROM Pedidos_Produtos WHERE Pedido = :P AND SubItem = 1", {antigo}), 1);
    EXPECT_DOUBLE_EQ(soma("SELECT QDE FROM Pedidos_Produtos WHERE Pedido = :P AND SubItem = 2", {antigo}), 0.3);
    EXPECT_EQ(conta("SELECT Natureza FROM Pedidos WHERE Código = :P", {antigo}), -1);
    // the destination: 3 and 1, totals 120 and 40, components with them
    QStringList linhas;
    for (const QVariantList &r :
         conn().Select(u8("SELECT R.Produto, R.QDE, R.PreçoTotal, R.Item FROM Pedidos P INNER JOIN Pedidos_Produtos R ON "
                          "P.Código = R.Pedido WHERE P.Lançamento = :L AND P.Natureza = -1 AND R.Produto <> :B "
                          "ORDER BY R.Produto, R.QDE"),
                       {l7, Batata})
             .rows)
        linhas << QString::number(Funcoes::VarAsInteger(r[0])) + u'x' + QString::number(Funcoes::VarAsFloat(r[1])) + u'='
                      + QString::number(Funcoes::VarAsFloat(r[2])) + u'#' + QString::number(Funcoes::VarAsInteger(r[3]));
    EXPECT_EQ(linhas, (QStringList{u"2x1=40#1"_s, u"2x3=120#1"_s, u"3x1=0#1"_s, u"3x3=0#1"_s, u"4x0.3=0#1"_s, u"4x0.9=0#1"_s}))
        << linhas.join(u' ').toStdString();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L", {l7}), 3)
        << "a round of the destination that holds the item number takes no second line of it";
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NULL", {l5}), 1);
    EXPECT_TRUE(titulosDoCaixa().isEmpty()) << "no voucher asked for";
}

// A round dropped on another tab: the dialog opens with both and the round, and only that
// round moves, to the waiter chosen; the origin keeps the rest.
TEST_P(Transferencia, ADroppedRoundMovesAloneToTheChosenWaiter)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Comissão) VALUES (40, 'JOÃO', 1, 10)"));
    const qint32 l5 = aba(5), l7 = aba(7);
    const qint32 fica = pedido(l5), vai = pedido(l5);
    linha(fica, 1, Chope, 1, 8.5, Bar);
    linha(vai, 1, Suco, 2, 7, Bar);
    qint32 destino = l7;
    const bool feito = transfere(l5, vai, 0, 0, destino, [&](Janela *w) {
        EXPECT_EQ(w->cbTransferir->currentText(), u"Pedido"_s);
        EXPECT_EQ(w->edAtendimentoDestino->text(), u"007"_s);
        EXPECT_EQ(QApplication::focusWidget(), w->edUsuario);
        JanelaModal::Digita(w, u"edVendedor"_s, u"40"_s);
        autorizaGerente(w);
        ok();
        EXPECT_FALSE(w->isVisible()) << caixas().toStdString();
        fecha(w);
    });
    ASSERT_TRUE(feito) << caixas().toStdString();
    EXPECT_EQ(destino, 7);
    EXPECT_EQ(conta("SELECT Lançamento FROM Pedidos WHERE Código = :P", {vai}), l7);
    EXPECT_EQ(conta("SELECT Vendedor FROM Pedidos WHERE Código = :P", {vai}), 40);
    EXPECT_EQ(soma("SELECT Comissão FROM Pedidos WHERE Código = :P", {vai}), 10) << "a table pays the service charge";
    EXPECT_EQ(conta("SELECT Lançamento FROM Pedidos WHERE Código = :P", {fica}), l5);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Código = :L AND DataDeEmissão IS NULL", {l5}), 1);
}

// A table number without a tab is shown "a criar"; its tab is opened by the transfer with the
// kind of its number, and the consumption lands in it.
TEST_P(Transferencia, ANumberWithoutATabGetsOneOfItsKind)
{
    if (!Pronto()) return;
    const qint32 l5 = aba(5);
    const qint32 p = pedido(l5);
    linha(p, 1, Chope, 2, 8.5, Bar);
    qint32 destino = 0;
    const bool feito = transfere(l5, 0, 0, 0, destino, [&](Janela *w) {
        tipo(w, 1);
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"8"_s);
        EXPECT_EQ(w->lbInformacoesDestino->text(), FuncoesGerais::DescricaoDoAtendimento(8) + u" a criar"_s);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Atendimento = 8"), 0) << "not before OK";
        autorizaGerente(w);
        ok();
        EXPECT_FALSE(w->isVisible()) << caixas().toStdString();
        fecha(w);
    });
    ASSERT_TRUE(feito) << caixas().toStdString();
    EXPECT_EQ(destino, 8);
    const TSqlRows novo =
        conn().Select(u8("SELECT Código, Tipo, Status FROM Lançamentos WHERE Atendimento = 8 AND DataDeEmissão IS NULL"));
    ASSERT_EQ(novo.rows.size(), 1);
    EXPECT_EQ(novo.rows[0][1].toInt(), 17);
    EXPECT_EQ(novo.rows[0][2].toInt(), 64);
    EXPECT_EQ(conta("SELECT Lançamento FROM Pedidos WHERE Código = :P", {p}), novo.rows[0][0].toInt());
}

// What the dialog refuses, each told once with the dialog left open and nothing written.
TEST_P(Transferencia, TheRefusalsLeaveEverythingAsItWas)
{
    if (!Pronto()) return;
    const qint32 l5 = aba(5), l7 = aba(7);
    aba(9);
    conn().Execute(u8("UPDATE Lançamentos SET Tipo = 21 WHERE Atendimento = 9"));
    const qint32 p = pedido(l5);
    // eighteen products on the table
    for (int i = 0; i < 18; ++i) {
        conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, "
                          "Impressora, Tributação) VALUES (:C, :D, 'P', 1, 'UN', 'UN', 5, 2, 2, 'I')"),
                       {100 + i, u"PRODUTO %1"_s.arg(i)});
        linha(p, i + 1, 100 + i, 2, 5, Bar);
    }
    linha(pedido(l7), 1, Batata, 1, 9, Cozinha);
    const QString antes = dados();
    qint32 destino = 0;
    const bool feito = transfere(l5, 0, 0, 0, destino, [&](Janela *w) {
        // the same tab on both sides
        tipo(w, 1);
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"5"_s);
        autorizaGerente(w);
        ok();
        recusa(w, u"os campos de origem e destino devem possuir valores diferentes."_s);
        // a kind MARIA does not take
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"9"_s);
        recusa(w, u"Não é possível realizar esta transferência."_s);
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"7"_s);
        // items: none listed
        tipo(w, 3);
        ok();
        recusa(w, u"Por favor, selecione pelo menos um item."_s);
        // no quantity of nothing, and none below zero
        adiciona(w, u"100"_s, u"0"_s);
        recusa(w, u"Por favor, informe uma quantidade maior que zero."_s);
        // seventeen products are the most
        for (int i = 0; i < 17; ++i) adiciona(w, QString::number(100 + i), u"1"_s);
        EXPECT_EQ(w->lvProdutos->topLevelItemCount(), 17) << caixas().toStdString();
        boxes().clear();
        adiciona(w, u"117"_s, u"1"_s);
        recusa(w, u"Desculpe, há itens demais para tranferência."_s);
        // a zero takes a listed product off
        adiciona(w, u"100"_s, u"0"_s);
        EXPECT_EQ(w->lvProdutos->topLevelItemCount(), 16) << caixas().toStdString();
        // Ctrl+Delete removes the selected entry
        w->lvProdutos->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(w->lvProdutos->topLevelItemCount(), 15);
        EXPECT_EQ(caixas(), QString());

        // the user who authorises must hold the right
        JanelaModal::Digita(w, u"edUsuario"_s, u"MARIA"_s);
        JanelaModal::Digita(w, u"edSenha"_s, SenhaDoGerente);
        ok();
        recusa(w, u"opVendasTra"_s);
        autorizaGerente(w);

        // a billed origin that the operator does not reopen
        conn().Execute(u8("UPDATE Lançamentos SET Status = 96 WHERE Código = :L"), {l5});
        int ofertas = 0;
        DialogosDoAtendimento::Reabrir = [&](qint32 &, bool) {
            ++ofertas;
            return false;
        };
        ok();
        EXPECT_EQ(ofertas, 1);
        recusa(w, u"Use a opção de reabertura para a liberação do atendimento."_s);
        conn().Execute(u8("UPDATE Lançamentos SET Status = 64 WHERE Código = :L"), {l5});
        fecha(w);
    });
    EXPECT_FALSE(feito);
    EXPECT_EQ(dados(), antes);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Transferência'"), 0);
}

// Another station acts before OK: it marks the destination for closing, takes from the origin
// what is listed, or opens the destination's number. Nothing is written and no tab is left.
TEST_P(Transferencia, AnotherStationsChangeBeforeOKLeavesTheTablesUnchanged)
{
    if (!Pronto()) return;
    const qint32 l5 = aba(5), l7 = aba(7);
    const qint32 p = pedido(l5);
    linha(p, 1, Pizza, 2, 40, Cozinha);
    linha(p, 2, Chope, 3, 8.5, Bar);
    linha(pedido(l7), 1, Batata, 1, 9, Cozinha);
    auto outra = db().connect();

    struct TCaso {
        const char *caso;
        const char *destino;
        std::function<void()> antesDoOK, antesDaTransacao;
        const char *fim;
    };
    const TCaso casos[] = {
        {"destination marked for closing while typing", "7",
         [&] { outra->Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = :L"), {l7}); }, {},
         " está bloqueado."},
        {"destination marked for closing after the checks", "7", {},
         [&] { outra->Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = :L"), {l7}); },
         "Lançamento modificado por outra conexão"},
        {"origin reduced while typing", "7",
         [&] { outra->Execute(u8("UPDATE Pedidos_Produtos SET QDE = 1 WHERE Pedido = :P AND Item = 1"), {p}); }, {},
         "não tem quantidade suficiente para transferência."},
        {"origin reduced, destination to be opened", "8",
         [&] { outra->Execute(u8("UPDATE Pedidos_Produtos SET QDE = 1 WHERE Pedido = :P AND Item = 1"), {p}); }, {},
         "não tem quantidade suficiente para transferência."},
        {"destination's number opened elsewhere after the checks", "8", {},
         [&] {
             outra->Execute(u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente, Histórico, "
                               "DataDaInclusão, DataDeEdição) VALUES (17, 1, 8, 64, '0', '1.01', :I, :E)"),
                            {TDateTime::now().toQDateTime(), TDateTime::now().toQDateTime()});
         },
         "Lançamento modificado por outra conexão"},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.caso);
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL"));
        conn().Execute(u8("UPDATE Pedidos_Produtos SET QDE = 2 WHERE Pedido = :P AND Item = 1"), {p});
        conn().Execute(u8("DELETE FROM Lançamentos WHERE Atendimento = 8"));
        boxes().clear();
        QString depois;
        fmDSPreVendasTransferencia::AntesDeGravar = [&] {
            if (c.antesDaTransacao) c.antesDaTransacao();
            depois = dados();
        };
        qint32 destino = 0;
        const bool feito = transfere(l5, 0, 0, 0, destino, [&](Janela *w) {
            tipo(w, 3);
            adiciona(w, u"2"_s, u"2"_s);
            JanelaModal::Digita(w, u"edAtendimentoDestino"_s, QString::fromLatin1(c.destino));
            autorizaGerente(w);
            if (c.antesDoOK) c.antesDoOK();
            if (depois.isEmpty()) depois = dados();
            ok();
            recusa(w, u8(c.fim));
            fecha(w);
        });
        EXPECT_FALSE(feito);
        EXPECT_EQ(dados(), depois) << "nothing of the transfer stays";
        EXPECT_EQ(auditoria().filter(u"|Transferência|"_s), QStringList());
    }
}

// The restaurant-mode fiscal printer: a round and items move main line by main line, an
// emptied table as a table.
TEST_P(Transferencia, TheFiscalPrintersTablesFollowTheTransfer)
{
    if (!Pronto()) return;
    modelo2();
    if (HasFatalFailure()) return;
    const qint32 l5 = aba(5), l7 = aba(7);
    const qint32 p5 = pedido(l5);
    linha(p5, 1, Pizza, 1, 40, Cozinha);
    linha(p5, 2, Chope, 2, 8.5, Bar);
    // a round whose line carries a component that the table also sells on its own
    const qint32 suco = pedido(l5);
    linha(suco, 1, Suco, 1, 7, Bar);
    linha(suco, 1, Chope, 1, 0, Bar, 1);
    linha(pedido(l7), 1, Batata, 1, 9, Cozinha);
    naMesa(l5, 5, {{Pizza, 1}, {Chope, 2}, {Suco, 1}});
    naMesa(l7, 7, {{Batata, 1}});
    ASSERT_EQ(mesaNaImpressora(5), (QMap<qint64, qint64>{{Pizza, 1000}, {Chope, 2000}, {Suco, 1000}}));

    qint32 destino = l7;
    ASSERT_TRUE(transfere(l5, suco, 0, 0, destino, [&](Janela *w) {
        EXPECT_EQ(w->cbTransferir->currentText(), u"Pedido"_s);
        autorizaGerente(w);
        ok();
        fecha(w);
    })) << caixas().toStdString();
    EXPECT_EQ(mesaNaImpressora(5), (QMap<qint64, qint64>{{Pizza, 1000}, {Chope, 2000}})) << "main lines only";
    EXPECT_EQ(mesaNaImpressora(7), (QMap<qint64, qint64>{{Batata, 1000}, {Suco, 1000}}));

    destino = 0;
    ASSERT_TRUE(transfere(l5, 0, Chope, 1, destino, [&](Janela *w) {
        EXPECT_EQ(w->cbTransferir->currentText(), u"Item"_s);
        EXPECT_EQ(w->Itens(), (QList<std::pair<qint32, double>>{{Chope, 1}})) << caixas().toStdString();
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"7"_s);
        autorizaGerente(w);
        ok();
        fecha(w);
    })) << caixas().toStdString();
    EXPECT_EQ(mesaNaImpressora(5), (QMap<qint64, qint64>{{Pizza, 1000}, {Chope, 1000}}));
    EXPECT_EQ(mesaNaImpressora(7), (QMap<qint64, qint64>{{Batata, 1000}, {Suco, 1000}, {Chope, 1000}}));

    destino = 0;
    ASSERT_TRUE(transfere(l5, 0, 0, 0, destino, [&](Janela *w) {
        EXPECT_EQ(w->cbTransferir->currentText(), u"Mesa"_s);
        JanelaModal::Digita(w, u"edAtendimentoDestino"_s, u"7"_s);
        autorizaGerente(w);
        ok();
        fecha(w);
    })) << caixas().toStdString();
    EXPECT_TRUE(mesaNaImpressora(5).isEmpty());
    EXPECT_EQ(mesaNaImpressora(7), (QMap<qint64, qint64>{{Batata, 1000}, {Suco, 1000}, {Chope, 2000}, {Pizza, 1000}}));
    EXPECT_EQ(caixas(), QString());
}

INSTANTIATE_ENGINES(Transferencia);
