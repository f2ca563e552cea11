// Barter at the till on the emulated model 1 fiscal printer: the bartered value and the plan's
// value must agree to the cent, the barter histories decide between one launch and two linked
// ones, a plan may not change once the value is in, and a card taken through the TEF manager
// is confirmed once the barter is written and undone when it is not or the dialog is left. A
// cash entry's card slot, beside it, never reaches the manager.

#include "../printing/test_IFBMComum.h"
#include "JanelaModal.h"
#include "RespondedorTEF.h"
#include "SimuladorTEF.h"
#include "cash/ImpressoraDoCaixa_TLLancamentos2.h"
#include "cash/ImpressoraDoCaixa_TLPermuta.h"
#include "cash/TEFOperacoes.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSetSQL.h"
#include "records/FuncoesGravaComum.h"
#include "core/db/DataSet.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "shell/Caixa.h"
#include "shell/DBControls.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <memory>

namespace {

using W = T_ImpressoraDoCaixa_TLPermuta;

// The exchange's waits, a tenth as long: the simulated manager answers from its own thread.
class RelogioDaPermuta : public TEF::TRelogioTEF {
public:
    void Espera(int ms) override { TEF::TRelogioTEF::Espera(std::max(1, ms / 10)); }
};

// The operations the simulated manager was asked, in order ("CRT", "CNF"...).
QStringList operacoes(const SimuladorTEF &sim)
{
    QStringList r;
    for (const SimuladorTEF::TRequisicao &q : sim.Requisicoes())
        for (const QString &l : q.Linhas)
            if (l.startsWith(QStringLiteral("000-000 = "))) r << l.mid(10);
    return r;
}

// Supplier 20; plans 1 cash and 3 card create accounts (the card through the TEF manager when
// a test turns TEF on); the printer has an open session on cash account 1.
class TLPermuta : public ifbm::IFBMTeste {
protected:
    void SetUp() override
    {
        ifbm::IFBMTeste::SetUp();
        if (IsSkipped()) return;
        for (const char *sql : {
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA 1', 1, 'C')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'DISTRIBUIDORA SUL')",
                 "UPDATE PlanosDePagamento SET Contas = 1, Parcelas = 1, Natureza = 0 WHERE Código IN (1, 3)",
                 "UPDATE PlanosDePagamento SET TEF = 1 WHERE Código = 3",
                 "UPDATE FormasDePagamento SET Administradora = 1 WHERE Código = 3",
             }) {
            try {
                conn().Execute(u8(sql));
            } catch (const std::exception &e) {
                ADD_FAILURE() << sql << ": " << e.what();
            }
        }
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesGerais::Esvazia();
        Funcoes::ResetConfig();
        ImpressoraDoCaixa::Libera();
        modelo1();
        caixa->Sessao = 1;
        caixa->AberturaDaSessao = TDateTime::now();
        impressora = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            ImpressoraDoCaixa_TLPermuta::SetGravaConta({});
            Caixa::InstalaTEF({});
            TEF::LiberaTEF();
            TEF::InstalaRelogioTEF(nullptr);
            TEF::EsqueceTEFs();
            FuncoesGerais::Esvazia();
            FuncoesGrava::FinalizaFuncoesGrava();
        }
        ifbm::IFBMTeste::TearDown();
    }

    // The barter histories of the case: one per nature given.
    void historicos(std::initializer_list<int> naturezas)
    {
        int n = 0;
        for (int natureza : naturezas)
            conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo) "
                              "VALUES (:C, :D, '1', 1, :N, 151)"),
                           {QStringLiteral("P%1").arg(++n), QStringLiteral("PERMUTA %1").arg(n), natureza});
        FuncoesGerais::Esvazia();
        FuncoesInfo::FinalizaFuncoesInfo();
    }

    // The TEF manager stand-in answering during the exchange's waits.
    void comTEF()
    {
        ASSERT_TRUE(pastas_.isValid());
        const QString base = pastas_.path() + QStringLiteral("/gestor1/");
        QDir().mkpath(base + QStringLiteral("req"));
        QDir().mkpath(base + QStringLiteral("resp"));
        responder->Requisicao[1] = base + QStringLiteral("req/");
        responder->Resposta[1] = base + QStringLiteral("resp/");
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Requisicao"), responder->Requisicao[1]);
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Resposta"), responder->Resposta[1]);
        TEF::InstalaRelogioTEF(responder);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("TEF"), 1);
        Funcoes::ResetConfig();
        TEF::EsqueceTEFs();
        Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
        TEF::LiberaTEF();
    }

    // The simulated TEF manager 1, already running, as this computer's manager.
    void comSimulador(SimuladorTEF &sim)
    {
        sim.Inicia();
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Requisicao"), sim.Requisicao());
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Resposta"), sim.Resposta());
        TEF::InstalaRelogioTEF(std::make_shared<RelogioDaPermuta>());
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("TEF"), 1);
        Funcoes::ResetConfig();
        TEF::EsqueceTEFs();
        Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
        TEF::LiberaTEF();
    }

    // Opens the dialog and leaves it to the test; closed with Esc when the test leaves it open.
    void abre(const std::function<void(W *)> &acao)
    {
        JanelaModal::Com<W>([] { ImpressoraDoCaixa_TLPermuta::Caixa_Permuta(); },
                            [&](W *w) {
                                acao(w);
                                if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
                                if (w->isVisible()) w->reject();
                            });
    }
    // Supplier 20, the bartered value, the plan and its value, then OK.
    void permuta(const char *valor, qint16 plano, const char *pago, bool confirma = true)
    {
        abre([&](W *w) {
            JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
            JanelaModal::Digita(w, QStringLiteral("edValor"), QString::fromLatin1(valor));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QString::number(plano));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QString::fromLatin1(pago));
            if (confirma) Teclado::Pressiona(Qt::Key_F12);
        });
    }
    int linhas(const char *tabela)
    {
        DataBase::TConsultaAvulsa q(u8("SELECT COUNT(*) AS N FROM ") + u8(tabela));
        return q->FieldByName(QStringLiteral("N"))->AsInteger();
    }

    QTemporaryDir pastas_;
    std::shared_ptr<respondedor::TResponder> responder = std::make_shared<respondedor::TResponder>();
    TCustomImpressoraDoCaixa *impressora = nullptr;
};

TEST_P(TLPermuta, TheValuesMustAgreeToTheCent)
{
    historicos({0});
    struct Caso {
        const char *valor, *pago, *mensagem;
    } casos[] = {
        {"100", "99,995", nullptr},
        {"100", "99,98", "Por favor, informe valores iguais para permuta e pagamento."},
        {"0", "10", "Por favor, preencha o campo 'Valor'"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.pago);
        boxes().clear();
        permuta(k.valor, 1, k.pago);
        if (k.mensagem)
            EXPECT_TRUE(boxes().texts().contains(u8(k.mensagem))) << boxes().texts().join(u'|').toStdString();
        else
            EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
        EXPECT_EQ(linhas("Lançamentos"), k.mensagem ? 0 : 1);
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos"));
    }
}

TEST_P(TLPermuta, TheBarterHistoriesDecideBetweenOneLaunchAndTwoLinkedOnes)
{
    struct Caso {
        std::initializer_list<int> naturezas;
        int lancamentos;
    } casos[] = {{{0}, 1}, {{-1, 1}, 2}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.lancamentos);
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos"));
        conn().Execute(u8("DELETE FROM Históricos"));
        historicos(k.naturezas);
        boxes().clear();
        permuta("80", 1, "80");
        EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();

        DataBase::TConsultaAvulsa l(u8("SELECT Código, Tipo, Histórico, Fornecedor, LançamentoOrigem FROM Lançamentos "
                                       "ORDER BY Código"));
        ASSERT_EQ(l->RecordCount(), k.lancamentos);
        QList<qint32> codigos;
        QStringList historicosGravados;
        for (l->First(); !l->Eof(); l->Next()) {
            codigos << l->FieldByName(u8("Código"))->AsInteger();
            historicosGravados << l->FieldByName(u8("Histórico"))->AsString().trimmed();
            EXPECT_EQ(l->FieldByName(u8("Tipo"))->AsInteger(), 151);
            EXPECT_EQ(l->FieldByName(u8("Fornecedor"))->AsString(), QStringLiteral("20"));
        }
        if (k.lancamentos == 2) {
            l->Last();
            EXPECT_EQ(l->FieldByName(u8("LançamentoOrigem"))->AsInteger(), codigos[0]) << "the revenue points to the expense";
            EXPECT_EQ(historicosGravados, (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
        }
        // the expense settled from the register's cash, the revenue on the plan's form
        DataBase::TConsultaAvulsa c(u8("SELECT Lançamento, Natureza, FormaDePagamento, ValorDaConta, ValorPago, "
                                       "ContaCorrente, DataDePagamento FROM Contas ORDER BY Natureza"));
        ASSERT_EQ(c->RecordCount(), 2);
        c->First();
        EXPECT_EQ(c->FieldByName(u8("Natureza"))->AsInteger(), -1);
        EXPECT_EQ(c->FieldByName(u8("Lançamento"))->AsInteger(), codigos[0]);
        EXPECT_EQ(c->FieldByName(u8("ValorPago"))->AsCurrency(), cur("80.00"));
        EXPECT_EQ(c->FieldByName(u8("ContaCorrente"))->AsInteger(), 1);
        EXPECT_FALSE(c->FieldByName(u8("DataDePagamento"))->IsNull());
        c->Next();
        EXPECT_EQ(c->FieldByName(u8("Natureza"))->AsInteger(), 1);
        EXPECT_EQ(c->FieldByName(u8("Lançamento"))->AsInteger(), codigos.last());
        EXPECT_EQ(c->FieldByName(u8("ValorDaConta"))->AsCurrency(), cur("80.00"));
        // the voucher on the printer, named after the supplier
        EXPECT_TRUE(bobina().contains(u8("DISTRIBUIDORA SUL"))) << bobina().toStdString();
    }
}

TEST_P(TLPermuta, MissingBarterHistoriesAreNamedAndNothingIsWritten)
{
    struct Caso {
        std::initializer_list<int> naturezas;
        const char *mensagem;
    } casos[] = {
        {{1}, "Desculpe, informe um histórico de permuta com a natureza despesa."},
        {{-1}, "Desculpe, informe um histórico de permuta com a natureza receita."},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.mensagem);
        conn().Execute(u8("DELETE FROM Históricos"));
        historicos(k.naturezas);
        boxes().clear();
        permuta("50", 1, "50");
        EXPECT_TRUE(boxes().texts().contains(u8(k.mensagem))) << boxes().texts().join(u'|').toStdString();
        EXPECT_EQ(linhas("Lançamentos"), 0);
        EXPECT_EQ(linhas("Contas"), 0);
    }
}

TEST_P(TLPermuta, AFailedWriteRollsBothLaunchesBackWithTheDialogOpen)
{
    historicos({-1, 1});
    int gravadas = 0;
    ImpressoraDoCaixa_TLPermuta::SetGravaConta([&](quint8 procedimento, FuncoesGrava::TInfoConta &c) {
        if (++gravadas == 2) Funcoes::MyExcept(u8("Falha ao gravar a conta."));
        FuncoesGrava::SetConta(procedimento, c);
    });
    abre([&](W *w) {
        JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
        JanelaModal::Digita(w, QStringLiteral("edValor"), QStringLiteral("40"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("40"));
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(w->isVisible());
    });
    EXPECT_TRUE(boxes().texts().contains(u8("Falha ao gravar a conta."))) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(linhas("Lançamentos"), 0);
    EXPECT_EQ(linhas("Contas"), 0);
}

TEST_P(TLPermuta, OnAFiscalPrinterThePlanIsNotChangedOnceTheValueIsIn)
{
    historicos({0});
    abre([&](W *w) {
        JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
        JanelaModal::Digita(w, QStringLiteral("edValor"), QStringLiteral("30"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("9"));
        EXPECT_TRUE(w->tbParametros->FieldByName(QStringLiteral("PlanoDePagamento1"))->IsNull())
            << "a plan outside the list is refused";
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("FormaDePagamento1"))->AsInteger(), 1);
        // entering the empty value proposes the bartered one, taken on leaving
        w->edValorPago1->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(w->edValorPago1->text(), QLocale().toString(30.0, 'f', 2));
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("ValorPago1"))->AsCurrency(), cur("30.00"));
        EXPECT_EQ(w->Pagamento->ValorDasParcelas({}, 1), cur("30.00"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("3"));
        EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("PlanoDePagamento1"))->AsInteger(), 1);
    });
    EXPECT_EQ(boxes().texts(), QStringList{u8("Desculpe, o cupom fiscal já foi totalizado.")});
    EXPECT_EQ(linhas("Lançamentos"), 0);
}

TEST_P(TLPermuta, CancellingAfterACardSlotCancelsTheCard)
{
    historicos({0});
    comTEF();
    abre([&](W *w) {
        JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
        JanelaModal::Digita(w, QStringLiteral("edValor"), QStringLiteral("25"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("3"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("25"));
        ASSERT_EQ(w->Pagamento->tbPagamentos->RecordCount(), 1);
        EXPECT_GT(w->Pagamento->tbPagamentos->RowValue(0, w->Pagamento->Campo(UNPagamento::fTEF)).toInt(), 0);
        // the manager's wait window took the activation while it talked to the manager
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->edFornecedor->setFocus();
        Teclado::Pressiona(Qt::Key_Escape);
    });
    QStringList operacoes;
    for (const respondedor::TPedido &p : responder->Pedidos) operacoes << p["000-000"];
    EXPECT_EQ(operacoes.count(QStringLiteral("CRT")), 1) << operacoes.join(u' ').toStdString();
    ASSERT_FALSE(operacoes.isEmpty());
    EXPECT_EQ(operacoes.last(), QStringLiteral("NCN")) << "the card not yet confirmed is undone";
    EXPECT_EQ(linhas("Lançamentos"), 0);
}

// The card taken for a barter is the manager's to confirm once the barter is written, and to
// undo when it is not: left pending, the next card request would confirm it unrecorded.
TEST_P(TLPermuta, ACardIsConfirmedOnceAfterTheCommitAndUndoneWhenTheWriteFails)
{
    historicos({-1, 1});
    struct Caso {
        const char *caso;
        bool falha;
        QStringList pedidos;
        int lancamentos;
    } casos[] = {
        {"written", false, {QStringLiteral("CRT"), QStringLiteral("CNF")}, 2},
        {"the second account refused", true, {QStringLiteral("CRT"), QStringLiteral("NCN")}, 0},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.caso);
        conn().Execute(u8("DELETE FROM Contas_CC"));
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos"));
        SimuladorTEF sim;
        comSimulador(sim);
        int gravadas = 0;
        ImpressoraDoCaixa_TLPermuta::SetGravaConta([&](quint8 procedimento, FuncoesGrava::TInfoConta &c) {
            if (++gravadas == 2 && k.falha) Funcoes::MyExcept(u8("Falha ao gravar a conta."));
            FuncoesGrava::SetConta(procedimento, c);
        });
        boxes().clear();
        abre([&](W *w) {
            JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
            JanelaModal::Digita(w, QStringLiteral("edValor"), QStringLiteral("25"));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("3"));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("25"));
            ASSERT_EQ(w->Pagamento->tbPagamentos->RecordCount(), 1);
            EXPECT_GT(w->Pagamento->tbPagamentos->RowValue(0, w->Pagamento->Campo(UNPagamento::fTEF)).toInt(), 0);
            // the manager's wait window took the activation while it talked to the manager
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->edFornecedor->setFocus();
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_EQ(w->isVisible(), k.falha);
            if (!k.falha) return;
            EXPECT_EQ(operacoes(sim), k.pedidos) << "the manager is told at once, the dialog still open";
            // the slot is empty: a new OK cannot write the undone card
            EXPECT_TRUE(w->tbParametros->FieldByName(QStringLiteral("ValorPago1"))->IsNull());
            EXPECT_EQ(w->Pagamento->tbPagamentos->RecordCount(), 0);
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->edFornecedor->setFocus();
            Teclado::Pressiona(Qt::Key_Escape);
        });
        EXPECT_EQ(operacoes(sim), k.pedidos) << boxes().texts().join(u'|').toStdString();   // leaving adds nothing
        EXPECT_EQ(linhas("Lançamentos"), k.lancamentos);
        if (k.falha) {
            EXPECT_TRUE(boxes().texts().contains(u8("Falha ao gravar a conta."))) << boxes().texts().join(u'|').toStdString();
        }
        ImpressoraDoCaixa_TLPermuta::SetGravaConta({});
        Caixa::InstalaTEF({});
        TEF::LiberaTEF();
    }
}

// A card slot whose value changes, or that is emptied, or a dialog left, undoes the slot's
// card not yet confirmed before anything else reaches the manager: a new card request would
// confirm it, and the customer would pay a card the barter never records.
TEST_P(TLPermuta, ACardReplacedOrDroppedIsUndoneBeforeTheNextRequest)
{
    historicos({-1, 1});
    const QString CRT = QStringLiteral("CRT"), NCN = QStringLiteral("NCN"), CNF = QStringLiteral("CNF");
    struct Caso {
        const char *caso;
        QStringList pagos;        // typed into the slot's value, in order
        QStringList aoDigitar;    // what the manager received once they are typed
        Qt::Key tecla;            // F12 or Esc
        QStringList pedidos;      // and at the end
        int lancamentos;
    } casos[] = {
        {"value re-entered then OK", {QStringLiteral("20"), QStringLiteral("25")}, {CRT, NCN, CRT}, Qt::Key_F12,
         {CRT, NCN, CRT, CNF}, 2},
        {"slot emptied then OK", {QStringLiteral("25"), QString()}, {CRT, NCN}, Qt::Key_F12, {CRT, NCN}, 0},
        {"value re-entered then cancelled", {QStringLiteral("20"), QStringLiteral("25")}, {CRT, NCN, CRT},
         Qt::Key_Escape, {CRT, NCN, CRT, NCN}, 0},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.caso);
        conn().Execute(u8("DELETE FROM Contas_CC"));
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos"));
        SimuladorTEF sim;
        comSimulador(sim);
        boxes().clear();
        qint32 ultimo = 0;   // the slot's card when the dialog is left
        abre([&](W *w) {
            JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
            JanelaModal::Digita(w, QStringLiteral("edValor"), QStringLiteral("25"));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("3"));
            for (const QString &pago : k.pagos) {
                // the manager's wait window took the activation while it talked to the manager
                w->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                JanelaModal::Digita(w, QStringLiteral("edValorPago1"), pago);
            }
            EXPECT_EQ(operacoes(sim), k.aoDigitar) << "the manager holds no card the dialog does not show";
            TField *ftef = w->Pagamento->Campo(UNPagamento::fTEF);
            if (w->Pagamento->tbPagamentos->RecordCount() > 0)
                ultimo = w->Pagamento->tbPagamentos->RowValue(0, ftef).toInt();
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->edFornecedor->setFocus();
            Teclado::Pressiona(k.tecla);
            if (!w->isVisible()) return;
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->edFornecedor->setFocus();
            Teclado::Pressiona(Qt::Key_Escape);
        });
        EXPECT_EQ(operacoes(sim), k.pedidos) << boxes().texts().join(u'|').toStdString();
        EXPECT_EQ(linhas("Lançamentos"), k.lancamentos);
        if (k.lancamentos > 0) {
            // the card recorded is the one the manager was asked to confirm
            DataBase::TConsultaAvulsa c(u8("SELECT CC.TEF FROM Contas C JOIN Contas_CC CC ON CC.Conta = C.Código"));
            ASSERT_EQ(c->RecordCount(), 1);
            EXPECT_GT(ultimo, 0);
            EXPECT_EQ(c->FieldByName(u8("TEF"))->AsInteger(), ultimo);
        }
        Caixa::InstalaTEF({});
        TEF::LiberaTEF();
    }
}

// A cash entry's card slot carries no coupon: the card is booked as the operator took it and
// never reaches the manager, so nothing is left there waiting for a confirmation.
TEST_P(TLPermuta, ACashEntryPaidByCardLeavesNothingWithTheManager)
{
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) "
                      "VALUES ('R1', 'RECEITAS DIVERSAS', '1', 1, 1)"));
    FuncoesInfo::FinalizaFuncoesInfo();
    SimuladorTEF sim;
    comSimulador(sim);
    const int intervalo = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(1);
    JanelaModal::Com<T_ImpressoraDoCaixa_TLLancamentos2>(
        [] { ImpressoraDoCaixa_TLLancamentos2::Caixa_Lancamento(); },
        [&](T_ImpressoraDoCaixa_TLLancamentos2 *w) {
            w->lcHistorico->setFocus(Qt::OtherFocusReason);
            Teclado::Digita(QStringLiteral("R1"));
            Teclado::Pressiona(Qt::Key_Tab);
            JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
            JanelaModal::Digita(w, QStringLiteral("edMemorando"), QStringLiteral("ACERTO"));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("3"));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("15"));
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_FALSE(w->isVisible()) << boxes().texts().join(u'|').toStdString();
            if (w->isVisible()) w->reject();
        });
    QApplication::setKeyboardInputInterval(intervalo);
    EXPECT_TRUE(operacoes(sim).isEmpty()) << operacoes(sim).join(u' ').toStdString();
    DataBase::TConsultaAvulsa c(u8("SELECT C.FormaDePagamento, C.ValorDaConta, CC.TEF FROM Contas C "
                                   "LEFT JOIN Contas_CC CC ON CC.Conta = C.Código"));
    ASSERT_EQ(c->RecordCount(), 1);
    EXPECT_EQ(c->FieldByName(u8("FormaDePagamento"))->AsInteger(), 3);
    EXPECT_EQ(c->FieldByName(u8("ValorDaConta"))->AsCurrency(), cur("15.00"));
    EXPECT_EQ(c->FieldByName(u8("TEF"))->AsInteger(), 0) << "no TEF transaction behind it";
    Caixa::InstalaTEF({});
    TEF::LiberaTEF();
}

} // namespace

INSTANTIATE_ENGINES(TLPermuta);
