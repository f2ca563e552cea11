// The open-tabs screen as waiters and cashiers use it: the tree's icons against the server's
// clock, the marks of this and other stations, the content list with its totals, the timer, and
// the commands typed into the screen, on both engines. The tab dialogs are fakes that note how
// they were called.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "shell/fmDLMyInputBox.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendas.h"

#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using PreVendas::PapelDados;
using PreVendas::PapelEstado;
using PreVendas::PapelImagem;

namespace {

struct CaixaAbertoFalso : TInterfaceDoCaixa {
    CaixaAbertoFalso() { Sessao = 3; }
    int Colunas() const override { return 48; }
};

constexpr double Minuto = 1.0 / 1440;

} // namespace

class TelaDeAtendimentos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones) VALUES (0, '(GERAL)', 1, NULL)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones, Endereço, Número, Bairro, Cidade, UF) VALUES "
                 "(40, 'JOÃO DA SILVA', 1, '9999-1234', 'RUA A', 10, 'CENTRO', 'RECIFE', 'PE')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (2, 'PIZZA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO CheckIns (Código, Descrição, Tipo, Consumação, Ingresso_Preço) VALUES (1, 'PISTA', 1, 30, 0)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (1, 'DINHEIRO', 'DIN', 1, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) VALUES (1, 'À VISTA', 1, 1)",
             })
            conn().Execute(u8(sql));
        for (int n : {5, 7, 12}) atendimento(n, 1);
        atendimento(20, 5);
        // Counter, tables, cards and delivery are in use here.
        for (const char *tipo : {"0", "1", "5", "6"})
            Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u8(tipo), u"PREÇO=0"_s);
        Funcoes::ResetConfig();
        FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);
        Funcoes::InfoSessao().Sessao = 70;
        TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
        ImpressoraDoCaixa::Instala(std::make_unique<CaixaAbertoFalso>());
        agora_ = 1000;
        T_fmDSPreVendas::Relogio = [this] { return agora_; };
        servidor_ = DataBase::ServerNow();
        if (qEnvironmentVariableIsSet("TRACE_SQL")) TConnection::SetStatementTrace([](const QString &q) { qWarning().noquote() << q; });
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            delete tela_.data();
            DialogosDoAtendimento::Restaura();
            fmDLSenha::SetSabeDaSenha({});
            TDireitos::UserAccessHook = {};
            ImpressoraDoCaixa::Libera();
            T_fmDSPreVendas::Relogio = [] { return qint64(1); };
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);
            Funcoes::ResetConfig();
            Funcoes::InfoSessao().Sessao = 0;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    void atendimento(int numero, int tipo, int status = 0)
    {
        conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, :N, :T, :S)"),
                       {numero, tipo, status});
    }
    QVariant antes(double minutos) const { return (servidor_ - minutos * Minuto).toQDateTime(); }
    // An open tab of the kind's Tipo, opened an hour ago.
    qint32 aba(int tipo, int numero, int status = 0, int conexao = 0, double editadaHa = 60, const QString &cliente = u"0"_s)
    {
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente, Histórico, DataDaInclusão, "
               "DataDeEdição, ConexãoDaEmissão) VALUES (:T, 1, :A, :S, :C, '1.01', :I, :E, :X)"),
            QVariantList{tipo, numero, status, cliente, antes(60), antes(editadaHa), conexao ? QVariant(conexao) : QVariant()},
            u8("Código")));
    }
    qint32 pedido(qint32 lancamento, double ha)
    {
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade, DataDaInclusão, DataDeEdição) VALUES (:L, -1, 1, :D, :D)"),
            QVariantList{lancamento, antes(ha)}, u8("Código")));
    }
    void linha(qint32 ped, int item, int produto, double qde, const char *preco, const char *observacoes = nullptr)
    {
        const double p = QString::fromLatin1(preco).toDouble();
        conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Observações) "
                          "VALUES (:P, :I, 0, :R, :Q, :U, :T, :O)"),
                       {ped, item, produto, qde, p, p * qde, observacoes ? QVariant(u8(observacoes)) : QVariant()});
    }

    T_fmDSPreVendas *abre()
    {
        tela_ = new T_fmDSPreVendas;
        tela_->show();
        tela_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela_));
        return tela_;
    }
    QTreeWidgetItem *no(qint32 lancamento) { return tela_->SubNodeFromLancamento2(tela_->tvLancamentos->topLevelItem(0), lancamento); }
    int imagem(qint32 lancamento)
    {
        QTreeWidgetItem *n = no(lancamento);
        return n ? n->data(0, PapelImagem).toInt() : -1;
    }
    int estado(qint32 lancamento)
    {
        QTreeWidgetItem *n = no(lancamento);
        return n ? n->data(0, PapelEstado).toInt() : -1;
    }
    void seleciona(qint32 lancamento)
    {
        QTreeWidgetItem *n = no(lancamento);
        ASSERT_NE(n, nullptr);
        tela_->tvLancamentos->setCurrentItem(n);
    }
    // The list's rows as "image|caption|total".
    QStringList lista()
    {
        QStringList l;
        QTreeWidget *lv = tela_->lvPedidos;
        for (int i = 0; i < lv->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = lv->topLevelItem(i);
            l << QStringLiteral("%1|%2|%3").arg(it->data(0, PapelImagem).toInt()).arg(it->text(0), it->text(4));
        }
        return l;
    }
    qint32 marca(qint32 lancamento)
    {
        return DataBase::ResultQuery(u8("SELECT ConexãoDaEmissão FROM Lançamentos WHERE Código = :L"), QVariantList{lancamento}).toInt();
    }
    // The screen active again (a closed modal box leaves no active window offscreen), the tree
    // focused.
    void ativa()
    {
        tela_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela_));
        tela_->tvLancamentos->setFocus();
    }
    // Types into the screen what opens the number box, then the rest of the answer and Enter.
    void digita(const QString &texto)
    {
        ativa();
        JanelaModal::Com<T_fmDLMyInputBox>([&] { Teclado::Digita(texto.left(1)); },
                                           [&](T_fmDLMyInputBox *box) {
                                               EXPECT_EQ(box->windowTitle(), u"Busca"_s);
                                               EXPECT_EQ(box->edRetorno->text(), texto.left(1));
                                               Teclado::Digita(texto.mid(1));
                                               Teclado::Pressiona(Qt::Key_Return);
                                           });
    }

    QPointer<T_fmDSPreVendas> tela_;
    qint32 soltaAntes_ = 0;   // a tab another station releases while the supervisor is asked
    qint64 agora_ = 0;
    TDateTime servidor_;
    FuncoesInfo::TInfoTipoAtendimento tipoLido_;
};

// Icons against the server's clock and the default limits (15 minutes for an order, 5 for a
// bill), and the state of the marks.
TEST_P(TelaDeAtendimentos, TheTreeShowsWaitingTimesBillsDispatchAndMarks)
{
    const qint32 semPedidos = aba(17, 5);
    const qint32 vinteMinutos = aba(17, 7);
    pedido(vinteMinutos, 20);
    const qint32 cincoMinutos = aba(17, 12);
    pedido(cincoMinutos, 5);
    const qint32 conta = aba(21, 20, 32, 0, 6);
    pedido(conta, 2);
    const qint32 entrega = aba(22, 0, 32);
    conn().Execute(u8("UPDATE Lançamentos SET DataDeEnvio = :D WHERE Código = :L"), {antes(1), entrega});
    const qint32 marcadaAqui = aba(22, 0, 0, 70);
    const qint32 marcadaFora = aba(22, 0, 0, 71);
    abre();
    EXPECT_EQ(imagem(semPedidos), 8);
    EXPECT_EQ(imagem(vinteMinutos), 8);
    EXPECT_EQ(imagem(cincoMinutos), 7);
    EXPECT_EQ(imagem(conta), 10);
    EXPECT_EQ(imagem(entrega), 11);
    EXPECT_EQ(estado(semPedidos), 0);
    EXPECT_EQ(estado(marcadaAqui), 1);
    EXPECT_EQ(estado(marcadaFora), 2);
    EXPECT_EQ(no(cincoMinutos)->text(0), u"012"_s);
    // At the smallest screen the program supports every tool bar button is shown whole.
    tela_->resize(1280, 700);
    QApplication::processEvents();
    for (QAction *a : tela_->tbFerramentas->actions()) {
        QWidget *botao = tela_->tbFerramentas->widgetForAction(a);
        ASSERT_NE(botao, nullptr);
        EXPECT_TRUE(botao->isVisible()) << a->text().toStdString();
        EXPECT_LE(botao->geometry().right(), tela_->tbFerramentas->width()) << a->text().toStdString();
    }

    // A longer limit makes the 20-minute tab recent at the next refresh.
    Funcoes::Pedido_TempoLimite(30);
    tela_->SubRefreshAtendimentos(-1);
    EXPECT_EQ(imagem(vinteMinutos), 7);

    seleciona(marcadaFora);
    EXPECT_TRUE(tela_->lbInformacoes->text().contains(u"Encerrando em outro perfil"_s));
    EXPECT_FALSE(tela_->acContaEncerrar->isEnabled());
    seleciona(marcadaAqui);
    EXPECT_TRUE(tela_->lbInformacoes->text().contains(u"Em encerramento"_s));
    EXPECT_TRUE(tela_->acContaEncerrar->isEnabled());
}

// What a tab holds: the summary by product, the totals with discount, service, consumption and
// advances, then the orders and lines with their buttons; a tab held elsewhere has no buttons.
TEST_P(TelaDeAtendimentos, TheListShowsTheTabsContentAndTotals)
{
    const qint32 l = aba(17, 5);
    const qint32 p = pedido(l, 3);
    linha(p, 1, 1, 2, "30.00", "sem gelo");
    linha(p, 2, 2, 1, "40.00");
    conn().Execute(u8("UPDATE Lançamentos SET Abatimento = 12.34 WHERE Código = :L"), {l});
    conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, Status, PlanoDePagamento, ValorPago) "
                      "VALUES (:L, 201, 0, 1, 20)"),
                   {l});
    abre();
    seleciona(l);
    const QStringList esperado{
        u"14|001 CHOPE|60,00"_s,      u"14|002 PIZZA|40,00"_s,
        u"-1|Sub-total:|100,00"_s,    u"-1|Desconto de 12,4%:|12,34"_s,
        u"-1|Total:|87,66"_s,         u"15|À VISTA|20,00"_s,
        u"-1|Restante:|67,66"_s,      u"-1||"_s,
        u"12|"_s + FuncoesGerais::MultID(p) + u"|"_s,
        u"13|001 CHOPE (sem gelo)|60,00"_s, u"13|002 PIZZA|40,00"_s,
    };
    EXPECT_EQ(lista(), esperado);
    EXPECT_EQ(tela_->TotalDoAtendimento(), Currency::fromString(u"87.66"_s));
    QTreeWidgetItem *linhaDaLista = tela_->lvPedidos->topLevelItem(9);
    EXPECT_EQ(linhaDaLista->data(PreVendas::colModificar, PapelImagem).toInt(), 16);
    EXPECT_EQ(linhaDaLista->data(PreVendas::colExcluir, PapelImagem).toInt(), 17);
    // The tip of a line tells its order and product.
    const QRect area = tela_->lvPedidos->visualItemRect(linhaDaLista);
    QHelpEvent dica(QEvent::ToolTip, area.center(), tela_->lvPedidos->viewport()->mapToGlobal(area.center()));
    QApplication::sendEvent(tela_->lvPedidos->viewport(), &dica);
    EXPECT_TRUE(QToolTip::text().contains(u"Pedido: "_s + FuncoesGerais::MultID(p))) << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains(u"Produto: CHOPE"_s));
    EXPECT_TRUE(QToolTip::text().contains(u"Comissionado: Não"_s));

    // A check-in's consumption of 30.00 on a tab of 12.00 adds 18.00.
    const qint32 c = aba(17, 7);
    conn().Execute(u8("UPDATE Lançamentos SET CheckIn = 1 WHERE Código = :L"), {c});
    linha(pedido(c, 3), 1, 1, 1, "12.00");
    tela_->SubRefreshAtendimentos(c);
    EXPECT_TRUE(lista().contains(u"-1|Consumação:|18,00"_s)) << lista().join(u'\n').toStdString();
    EXPECT_EQ(tela_->TotalDoAtendimento(), Currency::fromString(u"30.00"_s));

    // A note edited to a text of the same length and first letter, and two quantities of one
    // product at one price swapped, change nothing a sum of the values would see; the list
    // shows them at once.
    const qint32 dois = pedido(l, 2);
    linha(dois, 1, 1, 2, "10.00");
    linha(dois, 2, 1, 1, "10.00");
    tela_->SubRefreshAtendimentos(l);
    auto quantidades = [&] {
        QStringList q;
        for (int i = 0; i < tela_->lvPedidos->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = tela_->lvPedidos->topLevelItem(i);
            if (it->data(0, PapelImagem).toInt() == 13) q << it->text(0) + u'=' + it->text(PreVendas::colQde);
        }
        return q.join(u' ');
    };
    EXPECT_EQ(quantidades(), u"001 CHOPE (sem gelo)=2 002 PIZZA=1 001 CHOPE=2 001 CHOPE=1"_s);
    conn().Execute(u8("UPDATE Pedidos_Produtos SET QDE = 3 - QDE, PreçoTotal = 30 - PreçoTotal WHERE Pedido = :P"), {dois});
    conn().Execute(u8("UPDATE Pedidos_Produtos SET Observações = 'sem gola' WHERE Pedido = :P AND Item = 1"), {p});
    tela_->SubRefreshAtendimentos(l);
    EXPECT_EQ(quantidades(), u"001 CHOPE (sem gola)=2 002 PIZZA=1 001 CHOPE=1 001 CHOPE=2"_s);

    // Held by another station: no buttons.
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 71 WHERE Código = :L"), {l});
    tela_->SubRefreshAtendimentos(l);
    for (int i = 0; i < tela_->lvPedidos->topLevelItemCount(); ++i)
        EXPECT_EQ(tela_->lvPedidos->topLevelItem(i)->data(PreVendas::colModificar, PapelImagem).toInt(), 0);
}

// Two tables marked here show both, each under its heading, with one summary and one total.
TEST_P(TelaDeAtendimentos, TabsMarkedTogetherShowAsOne)
{
    const qint32 a = aba(17, 5, 0, 70);
    linha(pedido(a, 3), 1, 1, 1, "10.00");
    const qint32 b = aba(17, 7, 0, 70);
    linha(pedido(b, 3), 1, 1, 2, "10.00");
    abre();
    seleciona(b);
    const QStringList l = lista();
    EXPECT_EQ(l.filter(QRegularExpression(u"^7\\|"_s)).size(), 2) << l.join(u'\n').toStdString();
    EXPECT_TRUE(l.contains(u"14|001 CHOPE|30,00"_s));
    EXPECT_EQ(tela_->TotalDoAtendimento(), Currency::fromString(u"30.00"_s));
}

// The timer: the countdown with " F5  " only while the screen is active, nothing during a
// transaction, a refresh once a minute has passed.
TEST_P(TelaDeAtendimentos, TheTimerCountsDownAndRefreshesAfterAMinute)
{
    abre();
    agora_ += 10'500;
    tela_->tmTimerTimer();
    EXPECT_EQ(tela_->lbStatus->text(), u" F5  49"_s);
    const qint32 nova = aba(17, 5);
    DataBase::MyBeginTransaction();
    agora_ += 60'000;
    tela_->tmTimerTimer();
    EXPECT_EQ(no(nova), nullptr);
    DataBase::MyRollBackTransaction();
    const qint32 outra = aba(17, 7);
    tela_->tmTimerTimer();
    EXPECT_NE(no(outra), nullptr);
    QWidget outraJanela;
    outraJanela.show();
    outraJanela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outraJanela));
    agora_ += 2'000;
    tela_->tmTimerTimer();
    EXPECT_EQ(tela_->lbStatus->text(), u"58"_s);
}

// Closing the screen gives back this station's marks only.
TEST_P(TelaDeAtendimentos, ClosingTheScreenUnmarksThisStationsTabsOnly)
{
    const qint32 minha = aba(17, 5, 0, 70);
    const qint32 outra = aba(17, 7, 0, 71);
    abre();
    tela_->close();
    EXPECT_EQ(marca(minha), 0);
    EXPECT_EQ(marca(outra), 71);
}

// Numbers typed into the screen: one tab, a number with no open tab, grouping, closing and bill.
TEST_P(TelaDeAtendimentos, TypedNumbersSelectMarkCloseAndBill)
{
    const qint32 cinco = aba(17, 5);
    const qint32 sete = aba(17, 7);
    linha(pedido(sete, 3), 1, 1, 1, "10.00");
    linha(pedido(cinco, 3), 1, 1, 1, "5.00");
    abre();
    digita(u"5"_s);
    EXPECT_EQ(tela_->tvLancamentos->currentItem(), no(cinco));
    EXPECT_EQ(tela_->tvLancamentos->currentItem()->text(0), u"005"_s);

    digita(u"12"_s);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.endsWith(u" inacessível."_s)) << boxes().last().text.toUtf8().constData();
    boxes().clear();

    digita(u"5+7"_s);
    EXPECT_EQ(marca(cinco), 70);
    EXPECT_EQ(marca(sete), 70);
    EXPECT_EQ(tela_->tvLancamentos->currentItem(), no(sete));

    QList<std::pair<qint32, Currency>> fechamentos;
    DialogosDoAtendimento::Fechamento = [&](int modo, qint32 &lancamento, Currency total) {
        EXPECT_EQ(modo, 0);
        fechamentos << std::make_pair(lancamento, total);
        return false;
    };
    // The bills are printed: the check before closing asks nothing.
    conn().Execute(u8("UPDATE Lançamentos SET Status = 32, DataDeEdição = :D WHERE Código IN (:A, :B)"), {antes(1), cinco, sete});
    digita(u"5+7+"_s);
    ASSERT_EQ(fechamentos.size(), 1);
    EXPECT_EQ(fechamentos[0].second, Currency::fromString(u"15.00"_s));
    EXPECT_TRUE(boxes().shown().isEmpty());

    QList<qint32> contas;
    DialogosDoAtendimento::ImprimirConta = [&](qint32 &numero, bool fixo) {
        contas << numero;
        EXPECT_FALSE(fixo);
        return false;
    };
    // Shift+F9 gives back this station's marks, not another's; "5-" then prints table 5's bill.
    const qint32 alheia = aba(17, 12, 0, 71);
    ativa();
    Teclado::Pressiona(Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(marca(cinco), 0);
    EXPECT_EQ(marca(sete), 0);
    EXPECT_EQ(marca(alheia), 71);
    digita(u"5-"_s);
    EXPECT_EQ(contas, QList<qint32>{5});
}

// The delivery map has no key of its own: the screen's context menu (the Menu key or the mouse)
// offers it last, and choosing it by the keyboard opens the map's window.
TEST_P(TelaDeAtendimentos, TheContextMenuOpensTheDeliveryMap)
{
    static int aberturas = 0;
    aberturas = 0;
    Janelas::Registra(u"T_fmDSPreVendasMapa"_s, [](QWidget *) -> QWidget * {
        ++aberturas;
        return nullptr;
    });
    struct Remove {
        ~Remove() { Janelas::Remove(u"T_fmDSPreVendasMapa"_s); }
    } remove;
    aba(17, 5);
    abre();
    ativa();
    // What the windowing system makes of the Menu key on the tree.
    QWidget *arvore = tela_->tvLancamentos->viewport();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), arvore->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(arvore, &menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tela_->pmPopup->isVisible(); }, 2000));
    EXPECT_EQ(tela_->pmPopup->actions().constLast()->text(), u"Mapa"_s);
    QTest::keyClick(tela_->pmPopup, Qt::Key_Up);   // from none chosen, the last item
    QTest::keyClick(tela_->pmPopup, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aberturas == 1; }, 2000));
}

// A customer's phone finds the delivery; the space bar marks and unmarks; another station's
// mark needs a supervisor, whose release is audited with it.
TEST_P(TelaDeAtendimentos, PhonesSpaceBarAndTheSupervisorsRelease)
{
    const qint32 entrega = aba(22, 0, 0, 0, 60, u"40"_s);
    const qint32 mesa = aba(17, 5);
    conn().Execute(u8("UPDATE Lançamentos SET Homens = 2 WHERE Código = :L"), {mesa});
    const qint32 presa = aba(17, 7, 0, 71);
    abre();
    digita(u"9999-1234"_s);
    EXPECT_EQ(tela_->tvLancamentos->currentItem(), no(entrega));

    // F3 finds a name ignoring case and accents; a typed "%" stands for itself.
    auto localiza = [&](const QString &texto) {
        ativa();
        JanelaModal::Com<T_fmDLMyInputBox>([&] { Teclado::Pressiona(Qt::Key_F3); },
                                           [&](T_fmDLMyInputBox *box) {
                                               EXPECT_EQ(box->lbPrompt->text(), u"Texto:"_s);
                                               Teclado::Digita(texto);
                                               Teclado::Pressiona(Qt::Key_Return);
                                           });
    };
    seleciona(mesa);
    localiza(u"joão"_s);
    EXPECT_EQ(tela_->tvLancamentos->currentItem(), no(entrega));
    seleciona(mesa);
    localiza(u"%"_s);
    EXPECT_EQ(tela_->tvLancamentos->currentItem(), no(mesa));

    seleciona(mesa);
    ativa();
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    EXPECT_EQ(marca(mesa), 70);
    EXPECT_EQ(estado(mesa), 1);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    EXPECT_EQ(marca(mesa), 0);

    QStringList pedidos;
    fmDLSenha::SetSabeDaSenha([&](const QString &local, const QString &proc, const QString &mensagem, const QString &direito,
                                  fmDLSenha::TAutorizacao &a) {
        pedidos << local + u'/' + proc + u'/' + direito;
        if (soltaAntes_)
            conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {soltaAntes_});
        EXPECT_TRUE(mensagem.endsWith(u"em bloqueio por outro perfil"_s));
        a.Local = local;
        a.Procedimento = proc;
        a.Usuario = u"GERENTE"_s;
        a.Mensagem = mensagem + u"\r\nMotivo: travou"_s;
        return true;
    });
    // Released elsewhere while the supervisor was asked: it says so and leaves no trail.
    seleciona(presa);
    soltaAntes_ = presa;
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.contains(u"já não está em bloqueio"_s)) << boxes().last().text.toUtf8().constData();
    EXPECT_EQ(DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Desbloqueio'")).toInt(), 0);
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 71 WHERE Código = :L"), {presa});
    soltaAntes_ = 0;
    pedidos.clear();
    tela_->SubRefreshAtendimentos(presa);
    ativa();
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    EXPECT_EQ(pedidos, QStringList{u"Lançamentos/Desbloqueio/opVendasCEn"_s});
    EXPECT_EQ(marca(presa), 0);
    EXPECT_EQ(DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Desbloqueio' AND Mensagem LIKE '%Motivo: travou%'")).toInt(), 1);
    EXPECT_EQ(estado(presa), 0);
}

// F12 on a table without a printed bill asks first; Cancel leaves it unmarked. F9 with guests
// counted opens the bill dialog instead of the partial bill.
TEST_P(TelaDeAtendimentos, ClosingAsksForTheBillAndF9OpensTheDialogWhenGuestsCount)
{
    const qint32 mesa = aba(17, 5);
    abre();
    seleciona(mesa);
    ativa();
    bool fechou = false;
    DialogosDoAtendimento::Fechamento = [&](int, qint32 &, Currency) { return fechou = true; };
    boxes().answer(Funcoes::IDCANCEL);
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.endsWith(u"sem conta impressa.\r\n\r\nImprimir agora?"_s));
    EXPECT_FALSE(fechou);
    EXPECT_EQ(marca(mesa), 0);

    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u"ContarOsClientes"_s, 1);
    Funcoes::ResetConfig();
    ativa();
    QList<qint32> contas;
    DialogosDoAtendimento::ImprimirConta = [&](qint32 &numero, bool) {
        contas << numero;
        return false;
    };
    DialogosDoAtendimento::ImprimaConta = [](const DialogosDoAtendimento::TConta &) { ADD_FAILURE() << "partial bill"; };
    Teclado::Pressiona(Qt::Key_F9);
    EXPECT_EQ(contas, QList<qint32>{5});
}

INSTANTIATE_ENGINES(TelaDeAtendimentos);
