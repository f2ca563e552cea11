// The settlement of accounts as the operator uses it, on both engines: several accounts settled
// together with one receipt, part of an account paid, the refusals, the charges by percentage,
// the next cheque, and two stations settling the same account.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/dm.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "collections/BankUtils.h"
#include "finance/ServicosFinanceiros.h"
#include "finance/fmDLEdicaoDeContas_BX.h"
#include "finance/fmDLEdicaoDeContas_BX_ED.h"
#include "finance/fmDLEdicaoDeContas_BX_EN.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <cstdio>
#include <QtWidgets/QTreeWidget>

using fmDLEdicaoDeContas_BX::TBaixa;
using fmDLEdicaoDeContas_BX::TConta;

namespace {

// Fixture for the settlement tests. SetUp seeds one small set of bank accounts, payment forms and
// launches, and the tests add their own open accounts under those launches with conta. Most then
// go through baixa, which opens the real dialog and hands it to a lambda that types and presses
// keys; the outcome is read back from the database with campo, moeda, paga and recibos. Rights,
// settings and scripted message boxes are state shared across the process, so SetUp sets them
// afresh for each test.
class Baixa : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested here
        // before anything touches a database that may not be there. TearDown mirrors the same
        // condition.
        if (IsSkipped()) return;
        // The kept statements and answers belong to the previous test's database and engine.
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
        // Launch 500 is a receivable from client 30 under history 101 (Natureza 1), and 600 a
        // payable to supplier 20 under history 201 (Natureza -1). Bank account 4 and payment form
        // 6 are inactive on purpose, for the refusals. The tests type these codes literally, so
        // renumbering a row here breaks them.
        for (const char *sql : {
                 "INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO UM')",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'CAIXA', 1, 'C')",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo, Banco, Agência, Conta, DVConta) "
                 "VALUES (3, 'BANCO UM', 1, 'B', 1, 123, 4567, 'X')",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (4, 'ENCERRADA', 0, 'C')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                 "(1, 'DINHEIRO', 1, 'DIN', 1), (2, 'CHEQUE', 1, 'CHQ', 2), (3, 'CARTÃO', 1, 'CAR', 3), "
                 "(4, 'BOLETO', 1, 'BOL', 4), (6, 'ANTIGA', 0, 'ANT', 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES ('101', 'VENDAS', '101', 1, 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES ('201', 'ALUGUEL', '201', 1, -1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (30, 'JOSÉ DA SILVA', 1)",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'IMOBILIÁRIA CENTRO')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) "
                 "VALUES (500, 1, '101', '30', '2026-12-01 10:00:00')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, DataDeEmissão) "
                 "VALUES (600, 1, '201', '20', '2026-12-01 10:00:00')",
             })
            conn().Execute(u8(sql));
        // With this setting at 1 a settlement needs no open cash session, so the tests need not
        // open one. ResetConfig has to follow the write, so that a value already cached is not
        // used instead.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("BaixarSemCaixaAberto"), 1);
        Funcoes::ResetConfig();
        // The default rights cover settling both receivables and payables; a test that needs a
        // refusal replaces this list with a shorter one.
        direitos({u8("opParcRBai_001"), u8("opParcDBai_001"), u8("opParcRAcr"), u8("opParcRDes")});
        boxes().clear();
    }
    void TearDown() override
    {
        // The kept statements and the hook live outside the fixture object. They are dropped
        // before the base TearDown, while the database of this test is still there, and so that no
        // right granted here reaches the next test.
        if (!IsSkipped()) {
            FuncoesGrava::FinalizaFuncoesGrava();
            TDireitos::UserAccessHook = {};
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::Esvazia();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Installs the whole list of granted rights: a second call replaces the first and does not add
    // to it. The list is captured by value because the hook outlives the call, and the hook's
    // second argument is ignored.
    static void direitos(const QStringList &opcoes)
    {
        TDireitos::UserAccessHook = [opcoes](const QString &opcao, const QString &) { return opcoes.contains(opcao); };
    }

    // Inserts an open account due on 10/12/2026 and returns its generated code. DataDePagamento is
    // left out of the insert, which is what makes the account open. The caller must pair natureza
    // with the launch: 1 with 500, -1 with 600. The value is decimal text such as "100".
    qint32 conta(qint32 lancamento, int natureza, const char *valor, int forma = 4, int status = 0)
    {
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Contas (Lançamento, Natureza, Status, FormaDePagamento, DataDeVencimento, ValorDaConta, ValorPago) "
               "VALUES (:L, :N, :S, :F, '2026-12-10 00:00:00', :V, 0)"),
            QVariantList{lancamento, natureza, status, forma, QString::fromUtf8(valor)}, u8("Código")));
    }
    // The column name is pasted into the statement because an identifier cannot be bound as a
    // parameter; the callers pass literals only. The code itself is bound.
    QVariant campo(qint32 codigo, const char *coluna)
    {
        return DataBase::ResultQuery(u8("SELECT %1 FROM Contas WHERE Código = :C").arg(u8(coluna)), codigo);
    }
    Currency moeda(qint32 codigo, const char *coluna) { return Funcoes::VarAsCurrency(campo(codigo, coluna)); }
    // The payment date alone decides whether an account counts as settled. ValorPago cannot serve,
    // because the open remainder of a part payment carries a value there too.
    bool paga(qint32 codigo) { return !Funcoes::VarIsNull(campo(codigo, "DataDePagamento")); }
    int contagem(const char *sql, const QVariant &p = {})
    {
        return Funcoes::VarAsInteger(DataBase::ResultQuery(u8(sql), p));
    }
    // The accounts each receipt covers, "recibo:conta,conta", receipts in order.
    QStringList recibos()
    {
        const TSqlRows r = conn().Select(u8("SELECT Recibo, Conta FROM Recibos_Contas ORDER BY Recibo, Conta"));
        // The map groups the rows by receipt and walks them in ascending order, while the query
        // keeps the accounts of each in order. The receipt number serves only as the key: rows
        // (7,1), (7,2), (8,3) give the two entries "1,2" and "3". The length of the list is
        // therefore the number of receipts that cover an account.
        QMap<int, QStringList> m;
        for (const auto &l : r.rows) m[Funcoes::VarAsInteger(l.at(0))] << QString::number(Funcoes::VarAsInteger(l.at(1)));
        QStringList s;
        for (auto it = m.cbegin(); it != m.cend(); ++it) s << it.value().join(u',');
        return s;
    }

    // Opens the dialog through the finance services, as the account dispatcher does, and lets
    // acao drive it.
    bool baixa(int operacao, const QList<qint32> &contas, const std::function<void(T_fmDLEdicaoDeContas_BX *)> &acao)
    {
        bool ok = false;
        ServicosFinanceiros::TServicosFinanceiros servicos;
        // BaixaContas returns only once the dialog has closed, so its result is stored through the
        // reference while acao runs in between, with the dialog open. Operation 4 settles whole
        // accounts and 5 settles part of one. The result is true when the settlement was confirmed
        // and false when acao ended in reject.
        JanelaModal::Com<T_fmDLEdicaoDeContas_BX>([&] { ok = servicos.BaixaContas(operacao, contas); }, acao);
        return ok;
    }
    static void digita(QWidget *w, const char *nome, const QString &texto) { JanelaModal::Digita(w, u8(nome), texto); }
    // The usual fields of a settlement: cash, today, the cash box.
    static void preenche(T_fmDLEdicaoDeContas_BX *w, const char *forma = "1", const char *pagamento = "05/12/2026 10:30",
                         const char *cc = "2")
    {
        // The defaults name seeded rows, form 1 (DINHEIRO) and bank account 2 (CAIXA), both
        // active. The date is typed as day/month/year with the time.
        digita(w, "edFormaDePagamento", u8(forma));
        digita(w, "edDataDePagamento", u8(pagamento));
        digita(w, "edContaCorrente", u8(cc));
    }
    static void ok(QWidget *w)
    {
        // Focus moves to the window itself first, so a field still being edited loses it before
        // F12 confirms the dialog.
        w->setFocus();
        Teclado::Pressiona(Qt::Key_F12);
    }
};

} // namespace

// Three receivables settled together: three updates, each with its own value, the stored Status
// kept, one receipt for the three.
TEST_P(Baixa, SeveralAccountsAreSettledInPlaceWithOneReceiptAndTheirStatusKept)
{
    ASSERT_TRUE(Pronto());
    // Only the first account carries a Status, 2 + 1024 + 4096 + 8192 = 13314, so a settlement
    // that rebuilt the field or dropped a single bit would show in the check at the end. The other
    // two start at 0.
    const qint32 a = conta(500, 1, "100", 4, 2 | 1024 | 4096 | 8192), b = conta(500, 1, "50"), c = conta(500, 1, "30");
    const bool confirmado = baixa(4, {a, b, c}, [&](T_fmDLEdicaoDeContas_BX *w) {
        EXPECT_EQ(w->windowTitle(), u8("Baixar"));
        // The dialog opens with the sum of the list, 100 + 50 + 30 = 180, before anything is
        // typed.
        EXPECT_EQ(w->tbParametros->FieldByName(u8("ValorDaConta"))->AsCurrency(), Currency(180));
        EXPECT_FALSE(w->edValorDaConta->isEnabled()) << "several accounts: the value comes from the list";
        preenche(w);
        ok(w);
    });
    EXPECT_TRUE(confirmado) << boxes().texts().join(u8(" | ")).toStdString();
    for (const auto &[codigo, valor] : std::initializer_list<std::pair<qint32, int>>{{a, 100}, {b, 50}, {c, 30}}) {
        EXPECT_TRUE(paga(codigo)) << codigo;
        EXPECT_EQ(moeda(codigo, "ValorPago"), Currency(valor)) << codigo;
        EXPECT_EQ(Funcoes::VarAsInteger(campo(codigo, "FormaDePagamento")), 1);
        EXPECT_EQ(Funcoes::VarAsInteger(campo(codigo, "ContaCorrente")), 2);
    }
    EXPECT_EQ(Funcoes::VarAsInteger(campo(a, "Status")), 2 | 1024 | 4096 | 8192);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Contas"), 3) << "no account inserted";
    // A list with a single entry proves there is one receipt, and the entry proves that it covers
    // all three. The accounts were inserted in the order a, b, c, so their codes ascend in that
    // order, as the query returns them.
    EXPECT_EQ(recibos(), QStringList{QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c)});
}

// "Baixar Parcialmente" 40 of 100: the code stays open with 60, a settled 40 is inserted under
// the same launch and the receipt is the 40's, never the open remainder's.
TEST_P(Baixa, APartPaymentLeavesTheRemainderOpenAndGivesTheReceiptToThePaidPart)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100", 4, 1024);
    const bool confirmado = baixa(5, {a}, [&](T_fmDLEdicaoDeContas_BX *w) {
        EXPECT_EQ(w->windowTitle(), u8("Baixar Parcialmente"));
        // Operation 5 leaves the value editable; with several accounts under operation 4 it is
        // locked.
        digita(w, "edValorDaConta", u8("40,00"));
        preenche(w);
        ok(w);
    });
    ASSERT_TRUE(confirmado) << boxes().texts().join(u8(" | ")).toStdString();
    EXPECT_FALSE(paga(a));
    // The original code keeps 100 - 40 = 60, along with its Status, so whatever refers to that
    // code still points at the open debt.
    EXPECT_EQ(moeda(a, "ValorDaConta"), Currency(60));
    EXPECT_EQ(Funcoes::VarAsInteger(campo(a, "Status")), 1024);
    // The table holds only this test's accounts, so the single row with another code is the part
    // inserted by the settlement.
    const qint32 nova = Funcoes::VarAsInteger(DataBase::ResultQuery(u8("SELECT Código FROM Contas WHERE Código <> :A"), a));
    EXPECT_TRUE(paga(nova));
    EXPECT_EQ(moeda(nova, "ValorDaConta"), Currency(40));
    EXPECT_EQ(moeda(nova, "ValorPago"), Currency(40));
    EXPECT_EQ(Funcoes::VarAsInteger(campo(nova, "Lançamento")), 500);
    EXPECT_EQ(recibos(), QStringList{QString::number(nova)});
}

// The charges of a part payment: the remainder keeps what was not paid, never below zero; the
// paid part carries the charges typed.
TEST_P(Baixa, ThePartPaymentSplitsTheChargesBetweenThePaidPartAndTheRemainder)
{
    ASSERT_TRUE(Pronto());
    // Lidos are the charges the account had when it was read, Digitados those typed for the paid
    // part, and Resto what must stay on the remainder. First case: 10 - 4 = 6 additions and 6 - 2
    // = 4 discounts. Second case: 3 - 5 and 1 - 4 are both negative, so both stay at 0.
    const struct {
        const char *caso;
        int acrLidos, dscLidos, acrDigitados, dscDigitados;
        int acrResto, dscResto;
    } casos[] = {
        {"charges partly paid", 10, 6, 4, 2, 6, 4},
        {"more paid than owed stays at zero", 3, 1, 5, 4, 0, 0},
    };
    for (const auto &k : casos) {
        const qint32 a = conta(500, 1, "100");
        // This test calls LeContas and Grava directly, without the dialog, so it controls the
        // charges read and the charges typed separately.
        QList<TConta> contas = fmDLEdicaoDeContas_BX::LeContas({a});
        ASSERT_EQ(contas.size(), 1);
        // The row was inserted without charges; the ones "read" exist only in this copy in memory,
        // and Grava works out the remainder from them.
        contas[0].AcrescimosLidos = Currency(k.acrLidos);
        contas[0].DescontosLidos = Currency(k.dscLidos);
        // Valor becomes the part being paid, while the account in the database still holds 100.
        // The 60 expected on the remainder is the difference.
        contas[0].Valor = Currency(40);
        TBaixa b;
        b.Valor = Currency(40);
        b.Acrescimos = Currency(k.acrDigitados);
        b.Descontos = Currency(k.dscDigitados);
        b.FormaDePagamento = 1;
        b.ContaCorrente = 2;
        b.DataDePagamento = TDateTime::now();
        // Grava returns the codes that go on the receipt. For a part payment that is the newly
        // inserted account and not the code passed in, so recibo[0] is used below to read the paid
        // part.
        const QList<qint32> recibo = fmDLEdicaoDeContas_BX::Grava(5, 1, contas, b);
        ASSERT_EQ(recibo.size(), 1) << k.caso;
        EXPECT_EQ(moeda(a, "Acréscimos"), Currency(k.acrResto)) << k.caso;
        EXPECT_EQ(moeda(a, "Descontos"), Currency(k.dscResto)) << k.caso;
        // The remainder's ValorPago is its value with its own charges, although it is still open:
        // 60 + 6 - 4 = 62 in the first case and 60 in the second.
        EXPECT_EQ(moeda(a, "ValorPago"), Currency(60 + k.acrResto - k.dscResto)) << k.caso;
        // The paid part takes the typed charges in full, even beyond what was owed: 40 + 4 - 2 =
        // 42, then 40 + 5 - 4 = 41.
        EXPECT_EQ(moeda(recibo[0], "ValorPago"), Currency(40 + k.acrDigitados - k.dscDigitados)) << k.caso;
    }
}

// What the dialog refuses at OK, each with nothing written and the dialog left open.
TEST_P(Baixa, RefusalsWriteNothing)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100"), b = conta(500, 1, "50");
    // Each case drives the dialog into one refusal and names the exact message expected. The
    // accounts are shared by all the cases, which works only because a refusal must leave them
    // untouched.
    const struct {
        const char *caso;
        int operacao;
        QList<qint32> contas;
        std::function<void(T_fmDLEdicaoDeContas_BX *)> acao;
        const char *mensagem;
    } casos[] = {
        {"every account unchecked", 4, {a, b},
         [](T_fmDLEdicaoDeContas_BX *w) {
             preenche(w);
             // The accounts start out checked, so Space on the first row, Down, and Space on the
             // second leave none checked. The list needs the focus and a current row for the keys
             // to reach it.
             w->lvContas->setFocus();
             w->lvContas->setCurrentItem(w->lvContas->topLevelItem(0));
             Teclado::Pressiona(Qt::Key_Space);
             Teclado::Pressiona(Qt::Key_Down);
             Teclado::Pressiona(Qt::Key_Space);
             ok(w);
         },
         "Por favor, selecione pelo menos uma conta para baixa."},
        {"more than the account", 5, {a},
         [](T_fmDLEdicaoDeContas_BX *w) {
             preenche(w);
             // No F12 follows: the refusal is expected from entering the value itself, as 120 is
             // above the account's 100. The form is filled in first so that the value is the last
             // thing typed.
             digita(w, "edValorDaConta", u8("120,00"));
         },
         "Perdão, o valor desta conta não pode ser superior a 100,00."},
        {"an inactive payment form", 4, {a},
         [](T_fmDLEdicaoDeContas_BX *w) {
             // Form 6 exists but is seeded with Ativo 0, so the refusal is about its being
             // inactive and not about an unknown code. Bank account 4 plays the same part in the
             // next case.
             preenche(w, "6");
             ok(w);
         },
         "Por favor, informe uma forma de pagamento ativa."},
        {"an inactive bank account", 4, {a},
         [](T_fmDLEdicaoDeContas_BX *w) {
             preenche(w, "1", "05/12/2026 10:30", "4");
             ok(w);
         },
         "Por favor, informe uma conta corrente ativa."},
    };
    for (const auto &k : casos) {
        // Messages pile up across dialogs; without clearing them, a case could pass on the text of
        // the one before.
        boxes().clear();
        const bool confirmado = baixa(k.operacao, k.contas, [&](T_fmDLEdicaoDeContas_BX *w) {
            k.acao(w);
            // Visibility is checked before reject, which closes the dialog and lets the call in
            // baixa return. A refusal that closed the window by itself would fail here.
            EXPECT_TRUE(w->isVisible()) << k.caso;
            w->reject();
        });
        EXPECT_FALSE(confirmado) << k.caso;
        EXPECT_TRUE(boxes().texts().contains(u8(k.mensagem))) << k.caso << ": " << boxes().texts().join(u8(" | ")).toStdString();
        // Counts over the whole table, so it covers both accounts and also any settled account
        // that a refused attempt might have inserted.
        EXPECT_EQ(contagem("SELECT COUNT(*) FROM Contas WHERE DataDePagamento IS NOT NULL"), 0) << k.caso;
        EXPECT_EQ(moeda(a, "ValorDaConta"), Currency(100)) << k.caso;
    }
}

// Without the settlement right, or with the cash closed and settling without one not allowed,
// the dialog refuses whatever its opener checked.
TEST_P(Baixa, TheRightAndTheCashSessionAreCheckedAtSave)
{
    ASSERT_TRUE(Pronto());
    // A payable, so the right that matters is opParcDBai_001; holding only the one for receivables
    // must not be enough.
    const qint32 a = conta(600, -1, "100");
    // Each case lacks exactly one thing: the first allows settling without a cash session but
    // lacks the right, the second has the right but neither a session nor the permission to do
    // without one. The message therefore shows which check refused.
    const struct {
        const char *caso;
        QStringList direitos;
        int semCaixa;
        const char *mensagem;
    } casos[] = {
        {"no right for payables", {u8("opParcRBai_001")}, 1, "Desculpe, você não tem autorização para baixar contas a pagar."},
        {"no open cash session", {u8("opParcDBai_001")}, 0,
         "Desculpe, é preciso um caixa aberto neste computador para baixar contas."},
    };
    for (const auto &k : casos) {
        boxes().clear();
        direitos(k.direitos);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("BaixarSemCaixaAberto"), k.semCaixa);
        Funcoes::ResetConfig();
        const bool confirmado = baixa(4, {a}, [&](T_fmDLEdicaoDeContas_BX *w) {
            preenche(w);
            ok(w);
            // The refusal leaves the dialog open after F12, so it has to be closed here for baixa
            // to return.
            w->reject();
        });
        EXPECT_FALSE(confirmado) << k.caso;
        EXPECT_TRUE(boxes().texts().contains(u8(k.mensagem))) << k.caso << ": " << boxes().texts().join(u8(" | ")).toStdString();
        EXPECT_FALSE(paga(a)) << k.caso;
    }
}

// No payment date: the accounts are rewritten with the values typed and stay open; no receipt.
// A document stored on the account is cleared when none is typed.
TEST_P(Baixa, WithoutAPaymentDateTheAccountStaysOpenWithoutReceipt)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100");
    conn().Execute(u8("UPDATE Contas SET Documento = 'DOC-1' WHERE Código = :C"), {a});
    const bool confirmado = baixa(4, {a}, [&](T_fmDLEdicaoDeContas_BX *w) {
        digita(w, "edAcrescimos", u8("5,00"));
        digita(w, "edFormaDePagamento", u8("1"));
        digita(w, "edContaCorrente", u8("2"));
        // Reaching the payment date proposes now; the operator clears it.
        digita(w, "edDataDePagamento", QString());
        EXPECT_TRUE(w->tbParametros->FieldByName(u8("DataDePagamento"))->IsNull());
        ok(w);
    });
    ASSERT_TRUE(confirmado) << boxes().texts().join(u8(" | ")).toStdString();
    EXPECT_FALSE(paga(a));
    EXPECT_EQ(moeda(a, "Acréscimos"), Currency(5));
    EXPECT_TRUE(Funcoes::VarIsNull(campo(a, "Documento")));
    // Counts the receipts themselves and not the accounts linked to them, so a receipt created
    // with no account would be caught too.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Recibos"), 0);
}

// "Encargos": 2 % additions over both listed accounts, redrawn and summed.
TEST_P(Baixa, ChargesByPercentageApplyToEveryListedAccount)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100"), b = conta(500, 1, "50");
    const bool confirmado = baixa(4, {a, b}, [&](T_fmDLEdicaoDeContas_BX *w) {
        // A second modal window opens inside the lambda that drives the first: click returns only
        // after the charges' window has closed, and by then the list must already show the result.
        JanelaModal::Com<T_fmDLEdicaoDeContas_BX_EN>([&] { w->buEncargos->click(); },
                                                      [](T_fmDLEdicaoDeContas_BX_EN *en) {
                                                          EXPECT_EQ(en->windowTitle(), u8("Encargos"));
                                                          digita(en, "edAcrescimos", u8("2"));
                                                          ok(en);
                                                      });
        // The list's window has the keys again once the charges' window is gone.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // Column 2 of the list holds the additions. The percentage is applied to each account's
        // own value, 2 % of 100 = 2,00 and 2 % of 50 = 1,00, and the header adds them up to 3, for
        // a total of 150 + 3 = 153.
        EXPECT_EQ(w->lvContas->topLevelItem(0)->text(2), u8("2,00"));
        EXPECT_EQ(w->lvContas->topLevelItem(1)->text(2), u8("1,00"));
        EXPECT_EQ(w->tbParametros->FieldByName(u8("Acréscimos"))->AsCurrency(), Currency(3));
        EXPECT_EQ(w->tbParametros->FieldByName(u8("ValorTotal"))->AsCurrency(), Currency(153));
        preenche(w);
        ok(w);
    });
    ASSERT_TRUE(confirmado) << boxes().texts().join(u8(" | ")).toStdString();
    EXPECT_EQ(moeda(a, "ValorPago"), Currency(102));
    EXPECT_EQ(moeda(b, "ValorPago"), Currency(51));
}

// F2 on a listed account opens it with its launch; the charges typed there count for this
// settlement.
TEST_P(Baixa, TheDetailOfOneAccountChangesItsCharges)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100"), b = conta(500, 1, "50");
    const bool confirmado = baixa(4, {a, b}, [&](T_fmDLEdicaoDeContas_BX *w) {
        w->lvContas->setFocus();
        // F2 acts on the current row, so the second account is made current first; the checks at
        // the end show that the first one kept its value.
        w->lvContas->setCurrentItem(w->lvContas->topLevelItem(1));
        JanelaModal::Com<T_fmDLEdicaoDeContas_BX_ED>([&] { Teclado::Pressiona(Qt::Key_F2); },
                                                      [](T_fmDLEdicaoDeContas_BX_ED *ed) {
                                                          EXPECT_EQ(ed->windowTitle(), u8("Editar"));
                                                          EXPECT_TRUE(ed->lbLancamento->text().contains(u8("JOSÉ DA SILVA")));
                                                          EXPECT_FALSE(ed->edValorDaConta->isEnabled());
                                                          digita(ed, "edAcrescimos", u8("7,00"));
                                                          digita(ed, "edDescontos", u8("2,00"));
                                                          // 50 + 7 - 2 = 55, recalculated while the window is
                                                          // still open. Back in the list, column 4 shows this
                                                          // total and the header becomes 100 + 55 = 155.
                                                          EXPECT_EQ(ed->edValorTotal->text(), u8("55,00"));
                                                          ok(ed);
                                                      });
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(w->lvContas->topLevelItem(1)->text(4), u8("55,00"));
        EXPECT_EQ(w->tbParametros->FieldByName(u8("ValorTotal"))->AsCurrency(), Currency(155));
        preenche(w);
        ok(w);
    });
    ASSERT_TRUE(confirmado) << boxes().texts().join(u8(" | ")).toStdString();
    EXPECT_EQ(moeda(a, "ValorPago"), Currency(100));
    EXPECT_EQ(moeda(b, "ValorPago"), Currency(55));
    EXPECT_EQ(moeda(b, "Acréscimos"), Currency(7));
}

// A payable paid by cheque from a bank account: bank data and the cheque after the highest one
// issued are proposed, the authorisation of a card stays text, and the cheque is offered.
TEST_P(Baixa, APayableByChequeGetsTheNextChequeAndIsAskedToPrintIt)
{
    ASSERT_TRUE(Pronto());
    const qint32 emitido = conta(600, -1, "10", 2);
    // Two cheques are already issued on the same bank, branch and account as bank account 3: AA 41
    // and AB 7. The higher number sits in the lower series, which tells ordering by series apart
    // from ordering by number alone.
    conn().Execute(u8("INSERT INTO Contas_CH (Conta, Status, Banco, Agência, Conta2, DVConta2, Série, Número) VALUES "
                      "(:C, 0, 1, 123, 4567, 'X', 'AA', 41), (:C2, 0, 1, 123, 4567, 'X', 'AB', 7)"),
                   {emitido, conta(600, -1, "10", 2)});
    fmDLEdicaoDeContas_BX::TProximoCheque ch;
    ASSERT_TRUE(fmDLEdicaoDeContas_BX::ProximoCheque(3, ch));
    EXPECT_EQ(ch.Banco, 1);
    EXPECT_EQ(ch.Agencia, 123);
    EXPECT_EQ(ch.Conta2, 4567);
    // Series ranks before number: AB comes after AA, so the next cheque is AB 7 + 1 = 8 and not
    // 42.
    EXPECT_EQ(ch.Serie, u8("AB"));
    EXPECT_EQ(ch.Numero, 8);

    // The account starts out as cash; choosing form 2 and bank account 3 in the dialog is what
    // brings in the cheque proposal.
    const qint32 a = conta(600, -1, "100", 1);
    // The answer is queued before the dialog opens, because the question about printing comes up
    // during the confirmation, when the test can no longer step in. Answering No keeps the test
    // away from printing.
    boxes().answer(Funcoes::IDNO);
    const bool confirmado = baixa(4, {a}, [&](T_fmDLEdicaoDeContas_BX *w) {
        preenche(w, "2", "05/12/2026 10:30", "3");
        EXPECT_EQ(w->edCheque_Serie->text(), u8("AB"));
        ok(w);
    });
    ASSERT_TRUE(confirmado) << boxes().texts().join(u8(" | ")).toStdString();
    EXPECT_TRUE(boxes().texts().contains(u8("Você deseja imprimir o cheque?")));
    // The cheque stored for the account is the one proposed, although the test never typed a
    // number.
    EXPECT_EQ(Funcoes::VarAsInteger(DataBase::ResultQuery(u8("SELECT Número FROM Contas_CH WHERE Conta = :C"), a)), 8);
}

// The value mixes leading zeros with a letter, so passing it through a number at any point would
// lose part of it. It is read back from Contas_CC, where the card data of an account is kept.
TEST_P(Baixa, TheCardAuthorisationIsKeptAsText)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100", 3);
    const bool confirmado = baixa(4, {a}, [&](T_fmDLEdicaoDeContas_BX *w) {
        preenche(w, "3");
        digita(w, "edCartao_Autorizacao", u8("00A12345"));
        ok(w);
    });
    ASSERT_TRUE(confirmado) << boxes().texts().join(u8(" | ")).toStdString();
    EXPECT_EQ(Funcoes::VarAsString(DataBase::ResultQuery(u8("SELECT Autorização FROM Contas_CC WHERE Conta = :C"), a)),
              u8("00A12345"));
}

// An account settled elsewhere after the list was read: the whole settlement is undone (the
// other account stays open too), the operator is told which account, the list is read again.
TEST_P(Baixa, AnAccountChangedElsewhereUndoesTheWholeSettlement)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100"), b = conta(500, 1, "50");
    const bool confirmado = baixa(4, {a, b}, [&](T_fmDLEdicaoDeContas_BX *w) {
        preenche(w);
        // The value changes from 50 to 55 behind the open dialog, which still holds the account as
        // it was read. Grava has to notice the difference when it saves.
        conn().Execute(u8("UPDATE Contas SET ValorDaConta = 55 WHERE Código = :C"), {b});
        ok(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->lvContas->topLevelItem(1)->text(1), u8("55,00")) << "the list shows the account as it is now";
        w->reject();
    });
    EXPECT_FALSE(confirmado);
    // Nobody touched the first account and it could have been settled by itself; it stays open
    // because the settlement is all or nothing.
    EXPECT_FALSE(paga(a));
    EXPECT_FALSE(paga(b));
    const QString texto = boxes().texts().join(u8(" | "));
    // The message has to name the account that changed, with its code written the way MultID
    // formats it.
    EXPECT_TRUE(texto.contains(Funcoes::MultID(b))) << texto.toStdString();
}

// Two stations settle the same account at once: exactly one wins, the other is told and
// writes nothing.
TEST_P(Baixa, TwoStationsSettlingOneAccountOnlyOneWins)
{
    ASSERT_TRUE(Pronto());
    const qint32 a = conta(500, 1, "100");
    // Declared before the processes, which hold a pointer to it, so it is destroyed after them.
    StationBarrier barreira;
    std::vector<std::unique_ptr<StationProcess>> estacoes;
    for (int papel : {1, 2}) {
        // The process runs the BaixaEstacao.Baixa test below, found by this name, so renaming one
        // means renaming the other. The account code travels in the CONTA variable, since the
        // processes share nothing but the database and the barrier.
        estacoes.push_back(std::make_unique<StationProcess>(u8("BaixaEstacao.Baixa"), db().connectionString(), papel,
                                                            QMap<QString, QString>{{u8("CONTA"), QString::number(a)}},
                                                            &barreira));
        estacoes.back()->Start();
    }
    // Lets the two stations go together once both have arrived; starting them one after the other
    // would not make them compete.
    ASSERT_TRUE(barreira.Release(2));
    int venceu = 0, recusada = 0;
    for (auto &e : estacoes) {
        EXPECT_TRUE(e->Finish()) << e->Output().toStdString();
        // The outcome is read from the text each station prints, so these words must match the
        // ones in BaixaEstacao. Finish has to succeed for the loser as well: being refused is an
        // expected result, not a failed station.
        venceu += e->Output().contains(u8("BAIXA GRAVADA")) ? 1 : 0;
        recusada += e->Output().contains(u8("BAIXA RECUSADA")) ? 1 : 0;
    }
    EXPECT_EQ(venceu, 1);
    EXPECT_EQ(recusada, 1);
    // Operation 4 updates in place, so a second row would mean that the losing station had written
    // something.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Contas"), 1);
    EXPECT_EQ(moeda(a, "ValorPago"), Currency(100));
}

TEST(BaixaEstacao, Baixa)
{
    // This is the body of one station and not a test in its own right; in an ordinary run it has
    // no database or account to work on and skips.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    const qint32 a = Station::Var(u8("CONTA")).toInt();
    // The account is read before waiting for the start, so both stations hold the same unsettled
    // copy. Reading it after the wait could let the slower one see an account already settled, and
    // the conflict at save would not be exercised.
    const QList<TConta> contas = fmDLEdicaoDeContas_BX::LeContas({a});
    ASSERT_EQ(contas.size(), 1);
    TBaixa b;
    b.Valor = contas[0].Valor;
    b.FormaDePagamento = 1;
    b.ContaCorrente = 2;
    b.DataDePagamento = TDateTime::now();
    ASSERT_TRUE(Station::WaitForStart());
    try {
        fmDLEdicaoDeContas_BX::Grava(4, 1, contas, b);
        std::printf("BAIXA GRAVADA\n");
    } catch (const FuncoesGrava::EContaModificada &e) {
        EXPECT_EQ(e.Conta, a);
        std::printf("BAIXA RECUSADA\n");
    }
    // Output to a pipe is buffered in blocks, so it is pushed out here for the parent to read.
    std::fflush(stdout);
}

// A cheque read by the CMC-7 reader: the line in any of the reader's forms is put in its
// normal form and split into bank, branch, clearing series, account and number; a line that
// cannot be read is cleared, and so are the parts; an empty line clears the parts.
TEST_P(Baixa, ACMC7LineIsSplitIntoTheChequesParts)
{
    ASSERT_TRUE(Pronto());
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("CMC7"), 1);
    Funcoes::ResetConfig();
    // The function that splits the line is plugged in by hand for this test. TearDown does not
    // remove it, so the last line of the test does.
    FuncoesBusca::CMC7Campos2 = BankUtils::CMC7Campos2;
    struct Caso {
        const char *lida, *linha, *partes;   // partes: bank/branch/series/account/number
    };
    // The first two cases are one cheque, with and without the separators, and must end up in the
    // same normal form. Branch 0123 and number 000123 lose their leading zeros, while series 018
    // keeps its own. The third has a letter where a digit belongs, and the fourth is empty.
    const Caso casos[] = {
        {"34101234 0180001235 700012345671", "<34101234<0180001235>700012345671:", "341/123/018/123456/123"},
        {"<34101234<0180001235>700012345671:", "<34101234<0180001235>700012345671:", "341/123/018/123456/123"},
        {"<3410123A<0180001235>700012345671:", "", "////"},
        {"", "", "////"},
    };
    const qint32 a = conta(500, 1, "100", 2);
    baixa(4, {a}, [&](T_fmDLEdicaoDeContas_BX *w) {
        digita(w, "edFormaDePagamento", u8("2"));
        // With the CMC7 setting on, the cheque is entered through its line, so the bank field is
        // locked and gets its content from the split.
        ASSERT_TRUE(w->edCheque_CMC7->isEnabled());
        EXPECT_FALSE(w->edCheque_Banco->isEnabled());
        TDataSet *d = w->tbParametros;
        // Joins the five parts in the order used by the table of cases; when all are empty only
        // the separators remain, "////".
        const auto partes = [d] {
            QStringList l;
            for (const char *c : {"Cheque_Banco", "Cheque_Agência", "Cheque_Série", "Cheque_Conta2", "Cheque_Número"})
                l << d->FieldByName(u8(c))->AsString();
            return l.join(u'/');
        };
        for (const Caso &c : casos) {
            // each case starts from a cheque read before
            digita(w, "edCheque_CMC7", u8("<34101234<0180001235>700012345671:"));
            // Confirms that the parts are filled before the case is typed; otherwise the cases
            // that expect empty parts could pass without anything having been cleared.
            ASSERT_EQ(partes(), u8("341/123/018/123456/123"));
            digita(w, "edCheque_CMC7", u8(c.lida));
            EXPECT_EQ(d->FieldByName(u8("Cheque_CMC7"))->AsString(), u8(c.linha)) << c.lida;
            EXPECT_EQ(partes(), u8(c.partes)) << c.lida;
        }
        // The last case typed an empty line, so the check digits must be empty too. Reading a
        // valid line again puts "*" in both of them.
        EXPECT_EQ(d->FieldByName(u8("Cheque_DVNúmero"))->AsString(), QString());
        digita(w, "edCheque_CMC7", u8("34101234 0180001235 700012345671"));
        EXPECT_EQ(d->FieldByName(u8("Cheque_DVNúmero"))->AsString(), u8("*"));
        EXPECT_EQ(d->FieldByName(u8("Cheque_DVConta2"))->AsString(), u8("*"));
        w->reject();
    });
    FuncoesBusca::CMC7Campos2 = {};
}

// The lists beside the codes of the payment form and the bank account show the rows typed.
TEST_P(Baixa, TheListsBesideTheCodesShowTheRowsTyped)
{
    ASSERT_TRUE(Pronto());
    // the lists show what the user's group may use, and every bank account to whom may use them all
    const Funcoes::TInfoSessao sessao = Funcoes::InfoSessao();
    // The session is shared by the whole process, so a copy was taken just before and is put back
    // at the end of the test.
    Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("10"), u8("MARIA"), 1);
    direitos({u8("opParcRBai_001"), u8("opTodasCC")});
    // 2147483647 is 2^31 - 1, a value with all 31 lower bits set, so no rule bit hides a row from
    // the user's group.
    conn().Execute(u8("UPDATE FormasDePagamento SET Regras = 2147483647"));
    conn().Execute(u8("UPDATE ContasCorrentes SET Regras = 2147483647"));
    T_dmVendas modulo;
    // The module's data sets are prepared after the rules were opened up and before the dialog is
    // shown, so the lists have rows to display from the start.
    dm::PrepareDataSets(&modulo);
    const qint32 a = conta(500, 1, "100", 1);
    baixa(4, {a}, [&](T_fmDLEdicaoDeContas_BX *w) {
        // Form 1 comes from the account itself, so the list must already show its name before
        // anything is typed. The codes typed next must move each list to the matching row.
        EXPECT_EQ(w->lcFormaDePagamento->currentText(), u8("DINHEIRO"));
        digita(w, "edFormaDePagamento", u8("3"));
        EXPECT_EQ(w->lcFormaDePagamento->currentText(), u8("CARTÃO"));
        digita(w, "edContaCorrente", u8("3"));
        EXPECT_EQ(w->lcContaCorrente->currentText(), u8("BANCO UM"));
        EXPECT_FALSE(w->lcDocumento_Banco->isEnabled());
        EXPECT_EQ(w->lcDocumento_Banco->placeholderText(), u8("(Nenhum)"));
        w->reject();
    });
    Funcoes::InfoSessao() = sessao;
}

// Runs each TEST_P of the fixture once per database engine. BaixaEstacao is a plain TEST and stays
// outside, as its parent hands it the connection to use.
INSTANTIATE_ENGINES(Baixa);
