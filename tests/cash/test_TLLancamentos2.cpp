// Cash entries at the till, driven as the operator does: the history decides the nature and
// which payee comes first, the plan rows open one after the other and add up, an expense books
// its supplier, and every refusal or failed write leaves the database as it was.

#include "Dinheiro.h"
#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "cash/ImpressoraDoCaixa_TLLancamentos2.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGravaComum.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <memory>

namespace {

using W = T_ImpressoraDoCaixa_TLLancamentos2;
namespace TL = ImpressoraDoCaixa_TLLancamentos2;

// One call of the authentication hook, copied into plain values so that a test can check it after
// the dialog has closed. The list holds one value per account, in the order the accounts were
// handed over.
struct Autenticada {
    bool flag;
    qint16 modelo;
    QList<Currency> valores;
    qint16 natureza;
};

// Histories: 1 revenue, 2 expense, 3 without nature, 4 a revenue group (not analytic).
// Customer 1 "ANA", supplier 20 "DISTRIBUIDORA SUL"; plans 1 "A VISTA" (cash) and 2 "VALE"
// (a voucher form), both creating accounts.
class TLLancamentos2 : public SchemaDatabaseTest {
protected:
    // Rows go in first, then the helpers are reset and the printer installed, so the dialog opened
    // by a test starts from this data. TearDown undoes the process-wide parts, which would
    // otherwise pass to the next test.
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base may skip the test, and a return is needed here because a skip in the base only
        // leaves the base's own SetUp.
        if (IsSkipped()) return;
        // Plans 3 (inactive) and 5 (creates no accounts) are there to be left out: the dialog must
        // list only 1 and 2.
        for (const char *sql : {
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA 1', 1, 'C')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco, Pendente) VALUES "
                 "(1, 'DINHEIRO', 'DIN', 1, 1, 0), (4, 'VALE', 'VAL', 7, 0, 0)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento, Natureza, Contas, Parcelas) VALUES "
                 "(1, 'A VISTA', 1, 0, 1, 1), (2, 'VALE', 4, 0, 1, 1), (3, 'ANTIGO', 1, 0, 1, 1), "
                 "(5, 'SEM CONTAS', 1, 0, 0, 1)",
                 "UPDATE PlanosDePagamento SET Ativo = 0 WHERE Código = 3",
                 "INSERT INTO Clientes (Código, Nome) VALUES (1, 'ANA')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'DISTRIBUIDORA SUL')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES "
                 "('1', 'RECEITAS DIVERSAS', '1', 1, 1), ('2', 'DESPESAS DIVERSAS', '1', 1, -1), "
                 "('3', 'NEUTRO', '1', 1, 0), ('4', 'GRUPO DE RECEITAS', '1', 0, 1)",
             }) {
            // A failing statement is reported with its SQL and the loop goes on, so one run shows
            // all the rows that could not be inserted.
            try {
                conn().Execute(u8(sql));
            } catch (const std::exception &e) {
                ADD_FAILURE() << sql << ": " << e.what();
            }
        }
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        Funcoes::ResetConfig();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 3);
        ImpressoraDoCaixa::Libera();
        auto caixa = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, QStringLiteral("MEM:"), 1);
        // The session is filled in before the move below, after which this pointer is null.
        caixa->Sessao = 1;
        caixa->AberturaDaSessao = TDateTime::now();
        ImpressoraDoCaixa::Instala(std::move(caixa));
        // The hook stands in for the real authentication and captures the fixture, so TearDown
        // must remove it before the fixture is destroyed.
        TL::SetAutenticacao([this](bool flag, qint16 modelo, const FuncoesGrava::TAInfoConta &contas, qint16 natureza) {
            Autenticada a{flag, modelo, {}, natureza};
            for (const auto &c : contas) {
                a.valores << c.ValorDaConta;
                EXPECT_GT(c.Codigo, 0) << "the accounts are handed over as written";
            }
            autenticadas << a;
        });
        boxes().clear();
        // the history list is searched by its code typed key by key: each pick starts afresh
        intervalo_ = QApplication::keyboardInputInterval();
        // Qt joins keys typed within this interval into one search, so "2" followed quickly by "1"
        // would look for "21". One millisecond lets the short wait in historico separate two
        // picks.
        QApplication::setKeyboardInputInterval(1);
    }
    void TearDown() override
    {
        // After a skip the saved interval is still 0 and nothing was installed, so restoring here
        // would overwrite the application's own setting.
        if (!IsSkipped()) {
            QApplication::setKeyboardInputInterval(intervalo_);
            TL::SetAutenticacao({});
            // A test may leave a hook that refers to its local variables, already gone by now; it
            // must be removed before another write calls it.
            TL::SetGravaConta({});
            ImpressoraDoCaixa::Libera();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGrava::FinalizaFuncoesGrava();
            Funcoes::ResetConfig();
            Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // Opens the dialog and leaves it to the test; closed with Esc when the test leaves it open.
    void abre(const std::function<void(W *)> &acao)
    {
        // An ASSERT inside acao returns only from that lambda, so the closing steps still run, and
        // so do the checks the test makes after abre.
        JanelaModal::Com<W>([] { TL::Caixa_Lancamento(); },
                            [&](W *w) {
                                acao(w);
                                // Esc leaves as the operator would; reject is the fallback if the
                                // dialog ignores it. Without one of them the modal call would not
                                // return and the test would hang.
                                if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
                                if (w->isVisible()) w->reject();
                            });
    }
    // Picks a history in the list by typing its code.
    static void historico(W *w, const char *codigo)
    {
        // Five milliseconds outlast the one-millisecond search interval set in SetUp, so the code
        // typed next is not added to the previous one.
        QTest::qWait(5);
        w->lcHistorico->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(QString::fromLatin1(codigo));
        // Leaving the list completes the choice; the tests read the history's fields and the payee
        // order only after this.
        Teclado::Pressiona(Qt::Key_Tab);
    }
    // The field belongs to the open dialog's table, so use it only inside the action given to
    // abre.
    static TField *campo(W *w, const char *nome) { return w->tbParametros->FieldByName(u8(nome)); }
    // Above the other on the screen.
    static bool acima(QWidget *a, QWidget *b) { return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y(); }

    // Each call runs a new query, so it sees what the database holds now. The table name is joined
    // into the SQL as it stands: pass only literals.
    int linhas(const char *tabela)
    {
        DataBase::TConsultaAvulsa q(u8("SELECT COUNT(*) AS N FROM ") + u8(tabela));
        return q->FieldByName(QStringLiteral("N"))->AsInteger();
    }

    // Filled by the hook in call order. Each test has its own fixture object and so starts empty,
    // but a test that opens the dialog several times accumulates entries.
    QList<Autenticada> autenticadas;
    int intervalo_ = 0;
};

TEST_P(TLLancamentos2, TheHistoryOrdersThePayeesAndThePlanRowsOpenInTurnAndAddUp)
{
    abre([&](W *w) {
        // the active plans that create accounts, plan 1 first
        ASSERT_EQ(w->lcPlanoDePagamento[0]->count(), 2);
        EXPECT_EQ(w->lcPlanoDePagamento[0]->itemText(0), QStringLiteral("A VISTA"));
        EXPECT_EQ(w->lcPlanoDePagamento[0]->itemText(1), QStringLiteral("VALE"));
        EXPECT_TRUE(acima(w->edCliente, w->edFornecedor)) << "the customer comes first at the start";
        EXPECT_FALSE(w->edClienteNome->isEnabled());
        historico(w, "2");
        EXPECT_EQ(campo(w, "Natureza")->AsInteger(), -1);
        // Qt recalculates positions later, from the event loop. Activating the outer layout and
        // then the inner one applies the new order at once, so that acima compares current
        // coordinates.
        w->layout()->activate();
        w->pnCampos->layout()->activate();
        EXPECT_TRUE(acima(w->edFornecedor, w->edCliente)) << "an expense puts the supplier first";
        // The focus chain must follow the order on the screen, or Tab would lead to the payee
        // shown second.
        EXPECT_EQ(w->lcHistorico->nextInFocusChain(), w->edFornecedor);
        // entering an empty payee proposes the search for every entry
        w->edFornecedor->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(w->edFornecedor->text(), QStringLiteral("*"));
        // The asterisk is selected so that the first key typed replaces it.
        EXPECT_EQ(w->edFornecedor->selectedText(), QStringLiteral("*"));
        historico(w, "1");
        w->pnCampos->layout()->activate();
        EXPECT_TRUE(acima(w->edCliente, w->edFornecedor)) << "a revenue puts the customer back first";
        EXPECT_EQ(w->lcHistorico->nextInFocusChain(), w->edCliente);

        // The widget arrays count from 0 while object names and fields count from 1: index 1 here
        // is the row typed below as edPlanoDePagamento2. A row's plan waits for the row before it,
        // and its value waits for its own plan.
        EXPECT_FALSE(w->edPlanoDePagamento[1]->isEnabled());
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        EXPECT_TRUE(w->edPlanoDePagamento[1]->isEnabled());
        EXPECT_FALSE(w->edValorPago[1]->isEnabled());
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("10"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento2"), QStringLiteral("2"));
        EXPECT_TRUE(w->edValorPago[1]->isEnabled());
        EXPECT_TRUE(campo(w, "ValorPago2")->Required);
        JanelaModal::Digita(w, QStringLiteral("edValorPago2"), QStringLiteral("5"));
        // The total follows each value as it is entered: 10 + 5 = 15 here, then 17 once row 3 adds
        // 2.
        EXPECT_EQ(campo(w, "TotalPago")->AsCurrency(), cur("15.00"));
        EXPECT_TRUE(w->edValorPagoTotal->font().bold());
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento3"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago3"), QStringLiteral("2"));
        EXPECT_EQ(campo(w, "TotalPago")->AsCurrency(), cur("17.00"));

        // clearing plan 2 clears its value and row 3
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento2"), QString());
        EXPECT_TRUE(campo(w, "PlanoDePagamento2")->IsNull());
        EXPECT_TRUE(campo(w, "ValorPago2")->IsNull());
        EXPECT_TRUE(campo(w, "PlanoDePagamento3")->IsNull());
        EXPECT_TRUE(campo(w, "ValorPago3")->IsNull());
        EXPECT_FALSE(w->edPlanoDePagamento[2]->isEnabled());
        EXPECT_FALSE(w->edValorPago[1]->isEnabled());
        EXPECT_FALSE(campo(w, "ValorPago2")->Required);
        // Of the 17, the 5 of row 2 and the 2 of row 3 are gone, leaving row 1's 10.
        EXPECT_EQ(campo(w, "TotalPago")->AsCurrency(), cur("10.00"));
        // The payment object keeps its own lines beside the table's fields, so both must be
        // checked: a line left behind would not show in the total field.
        EXPECT_EQ(w->Pagamento->ValorDasParcelas({}, 0), cur("10.00")) << "the cleared slots' lines went with them";

        // a new plan in row 1 begins its value again
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("2"));
        EXPECT_TRUE(campo(w, "ValorPago1")->IsNull());
        // With no value left in any row the total is null, not zero.
        EXPECT_TRUE(campo(w, "TotalPago")->IsNull());
    });
    EXPECT_EQ(linhas("Lançamentos"), 0);
}

TEST_P(TLLancamentos2, AnExpenseGivenBothPartiesBooksTheSupplierAndIsAuthenticated)
{
    abre([&](W *w) {
        historico(w, "2");
        // The customer is typed first and is valid, so the supplier booked below is chosen by the
        // expense's nature and not because the other was missing.
        JanelaModal::Digita(w, QStringLiteral("edCliente"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QStringLiteral("20"));
        EXPECT_EQ(w->edFornecedorNome->text(), u8("DISTRIBUIDORA SUL"));
        EXPECT_EQ(w->edClienteNome->text(), u8("ANA"));
        JanelaModal::Digita(w, QStringLiteral("edMemorando"), QStringLiteral("GELO"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("30"));
        // The pointer is dereferenced on the next line, hence an ASSERT; it leaves only this
        // lambda and abre still closes the dialog.
        ASSERT_NE(w->Pagamento->Info(), nullptr);
        EXPECT_EQ(w->Pagamento->Info()->Titular, u8("DISTRIBUIDORA SUL")) << "the slot is labelled with the supplier";
        EXPECT_FALSE(w->edCliente->focusPolicy() & Qt::TabFocus) << "with the supplier given, Tab passes the customer";
        EXPECT_TRUE(w->edFornecedor->focusPolicy() & Qt::TabFocus);
        Teclado::Pressiona(Qt::Key_F12);
        // If OK was refused, the messages shown are printed as the reason.
        EXPECT_FALSE(w->isVisible()) << boxes().texts().join(u'|').toStdString();
    });
    DataBase::TConsultaAvulsa l(u8("SELECT Código, Status, Histórico, Cliente, Fornecedor, Memorando, ValorDoLançamento, "
                                   "DataDeEmissão FROM Lançamentos"));
    ASSERT_EQ(l->RecordCount(), 1);
    EXPECT_EQ(l->FieldByName(u8("Fornecedor"))->AsString(), QStringLiteral("20"));
    EXPECT_TRUE(l->FieldByName(u8("Cliente"))->AsString().isEmpty()) << "an expense's launch does not name the customer";
    EXPECT_EQ(l->FieldByName(u8("Histórico"))->AsString().trimmed(), QStringLiteral("2"));
    EXPECT_EQ(l->FieldByName(u8("Memorando"))->AsString(), QStringLiteral("GELO"));
    // Only this bit is tested; other bits of the status may be set without failing the test.
    EXPECT_TRUE(l->FieldByName(u8("Status"))->AsInteger() & 256);
    EXPECT_EQ(l->FieldByName(u8("ValorDoLançamento"))->AsCurrency(), cur("30.00"));
    EXPECT_FALSE(l->FieldByName(u8("DataDeEmissão"))->IsNull());
    // The launch's code is given during the write, so it is read back to check that the account
    // points to this launch.
    const qint32 codigo = l->FieldByName(u8("Código"))->AsInteger();
    DataBase::TConsultaAvulsa c(u8("SELECT Natureza, ValorDaConta, Lançamento FROM Contas"));
    ASSERT_EQ(c->RecordCount(), 1);
    EXPECT_EQ(c->FieldByName(u8("Natureza"))->AsInteger(), -1);
    EXPECT_EQ(c->FieldByName(u8("ValorDaConta"))->AsCurrency(), cur("30.00"));
    EXPECT_EQ(c->FieldByName(u8("Lançamento"))->AsInteger(), codigo);
    // The size is asserted because the lines below index the list.
    ASSERT_EQ(autenticadas.size(), 1);
    EXPECT_FALSE(autenticadas[0].flag);
    EXPECT_EQ(autenticadas[0].modelo, 1);
    EXPECT_EQ(autenticadas[0].natureza, -1);
    EXPECT_EQ(autenticadas[0].valores, (QList<Currency>{cur("30.00")}));
}

TEST_P(TLLancamentos2, ARevenueBooksTheCustomerAndAloneTheSupplierStandsInForHim)
{
    // With both given, a revenue keeps customer 1 and leaves the supplier blank. With supplier 20
    // alone, he is booked in his own column and the customer stays blank.
    struct Caso {
        const char *cliente, *fornecedor, *esperadoCliente, *esperadoFornecedor;
    } casos[] = {{"1", "20", "1", ""}, {"", "20", "", "20"}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.fornecedor);
        // Accounts refer to their launch, so they are deleted first. Clearing both lets each case
        // expect exactly one launch.
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos"));
        abre([&](W *w) {
            historico(w, "1");
            // An empty string means the field is never touched, not that it is typed empty.
            if (*k.cliente) JanelaModal::Digita(w, QStringLiteral("edCliente"), QString::fromLatin1(k.cliente));
            JanelaModal::Digita(w, QStringLiteral("edFornecedor"), QString::fromLatin1(k.fornecedor));
            JanelaModal::Digita(w, QStringLiteral("edMemorando"), QStringLiteral("TROCO DEVOLVIDO"));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("12"));
            Teclado::Pressiona(Qt::Key_F12);
        });
        DataBase::TConsultaAvulsa l(u8("SELECT Cliente, Fornecedor FROM Lançamentos"));
        ASSERT_EQ(l->RecordCount(), 1);
        EXPECT_EQ(l->FieldByName(u8("Cliente"))->AsString(), QString::fromLatin1(k.esperadoCliente));
        EXPECT_EQ(l->FieldByName(u8("Fornecedor"))->AsString(), QString::fromLatin1(k.esperadoFornecedor));
    }
    // The list is not cleared between the cases, so index 1 is the second one: the nature stays 1
    // even when a supplier is booked.
    ASSERT_EQ(autenticadas.size(), 2);
    EXPECT_EQ(autenticadas[1].natureza, 1);
}

TEST_P(TLLancamentos2, RefusalsNameTheirReasonAndWriteNothing)
{
    // Each case breaks one rule and fills in the rest correctly, so the message can only come from
    // that rule.
    struct Caso {
        const char *nome, *historico, *cliente, *valor, *mensagem;
    } casos[] = {
        {"no payee", "1", "", "10", "Por favor, informe o favorecido deste lançamento."},
        {"not analytic", "4", "1", "10", "Por favor, informe um histórico analítico."},
        {"total of 0", "1", "1", "0", "Por favor, preencha o campo 'Total pago'"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // Otherwise a message left by an earlier case could satisfy the check for this one.
        boxes().clear();
        abre([&](W *w) {
            historico(w, k.historico);
            if (*k.cliente) JanelaModal::Digita(w, QStringLiteral("edCliente"), QString::fromLatin1(k.cliente));
            JanelaModal::Digita(w, QStringLiteral("edMemorando"), QStringLiteral("X"));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QString::fromLatin1(k.valor));
            // QByteArray compares the text; comparing the two char pointers directly would compare
            // addresses.
            if (QByteArray(k.valor) == "0") {
                EXPECT_TRUE(campo(w, "ValorPago1")->IsNull()) << "a zero empties the value";
                EXPECT_TRUE(campo(w, "TotalPago")->IsNull());
            }
            Teclado::Pressiona(Qt::Key_F12);
            // A refused OK must keep the dialog open; abre then closes it with Esc, and the counts
            // below cover that exit too.
            EXPECT_TRUE(w->isVisible());
        });
        EXPECT_TRUE(boxes().texts().contains(u8(k.mensagem))) << boxes().texts().join(u'|').toStdString();
        EXPECT_EQ(linhas("Lançamentos"), 0);
        EXPECT_EQ(linhas("Contas"), 0);
    }
    EXPECT_TRUE(autenticadas.isEmpty());
}

TEST_P(TLLancamentos2, AHistoryWithoutNatureIsNotTaken)
{
    abre([&](W *w) {
        historico(w, "3");
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while campo runs.
        EXPECT_TRUE(campo(w, u8("Histórico").toUtf8().constData())->IsNull());
    });
    EXPECT_TRUE(boxes().texts().contains(u8("Por favor, escolha um histórico com natureza informada.")))
        << boxes().texts().join(u'|').toStdString();
}

TEST_P(TLLancamentos2, AFailureAtTheSecondAccountLeavesNothingWithTheDialogOpen)
{
    int gravadas = 0;
    // The first account (10.00) is really written through SetConta and the second (5.00) fails
    // before its write. The empty tables checked below therefore prove that the launch and the
    // first account were rolled back.
    TL::SetGravaConta([&](quint8 procedimento, FuncoesGrava::TInfoConta &c) {
        if (++gravadas == 2) Funcoes::MyExcept(u8("Falha ao gravar a conta."));
        FuncoesGrava::SetConta(procedimento, c);
    });
    abre([&](W *w) {
        historico(w, "1");
        JanelaModal::Digita(w, QStringLiteral("edCliente"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edMemorando"), QStringLiteral("DUAS FORMAS"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("10"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento2"), QStringLiteral("2"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago2"), QStringLiteral("5"));
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(w->isVisible()) << "the dialog stays open with what was typed";
        EXPECT_EQ(campo(w, "TotalPago")->AsCurrency(), cur("15.00"));
    });
    // Exactly two calls show that the failure struck where intended; an earlier refusal would also
    // leave the tables empty, with no call counted.
    EXPECT_EQ(gravadas, 2);
    EXPECT_TRUE(boxes().texts().contains(u8("Falha ao gravar a conta."))) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(linhas("Lançamentos"), 0);
    EXPECT_EQ(linhas("Contas"), 0);
    // Authentication must wait for the whole write: a call after the first account would leave an
    // entry here.
    EXPECT_TRUE(autenticadas.isEmpty());
}

TEST_P(TLLancamentos2, WithoutACashPrinterNothingOpens)
{
    ImpressoraDoCaixa::Libera();
    bool abriu = false;
    // If the dialog did open, the call below would block in its modal loop. The timer keeps firing
    // inside that loop, notes the dialog and closes it, so the test fails instead of hanging.
    QTimer espia;
    QObject::connect(&espia, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            abriu = true;
            w->reject();
        }
    });
    // Started before the call, since nothing after a blocking call would run.
    espia.start(5);
    TL::Caixa_Lancamento();
    EXPECT_FALSE(abriu);
}

} // namespace

// The TEST_P bodies above run only through this instantiation, which repeats them for the engines
// it supplies.
INSTANTIATE_ENGINES(TLLancamentos2);
