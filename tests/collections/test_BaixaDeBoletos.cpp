// Settling an account at the counter from a typed or scanned code, on both engines: the five
// fields of a typeable line from either form, the code, date and value read back from them, the
// refusals before any query, and the payment written over the one account found.

#include "FixtureCobranca.h"

#include "collections/BankUtils.h"
#include "collections/UNBaixaDeBoletos.h"
#include "collections/fmDLBaixaDeBoletos2.h"
#include "cash/UNPagamento.h"
#include "Teclado.h"
#include "shell/DBControls.h"
#include "core/db/dm.h"
#include "shell/fm.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include "shell/dmVendas.h"
#include "shell/WaitWindows.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Exception.h"
#include <QtCore/QScopeGuard>

namespace TestesDaBaixaDeBoletos {

using namespace UNBaixaDeBoletos;

namespace {

// An amount such as 123.45 has no exact binary form, so the scaled product is rounded to the
// nearest unit; cutting it off could lose one.
Currency Reais(double v) { return Currency::fromRaw(qint64(std::llround(v * Currency::Scale))); }

// The bar code and the typeable line of a slip of bank 104, portfolio 1.
void Slip104(QDate vencimento, Currency valor, qint64 nosso, QString &codigo, QString &linha)
{
    BankUtils::TInfoBoletoBanco b;
    b.Banco = 104;
    b.Agencia = 1234;
    b.Conta = 5678;
    b.Cedente = 123456;
    b.Carteira = 1;
    // The number given here is not the settlement code read back later: 123456789 returns as
    // 110400123456789.
    b.CodigoDeBaixa = nosso;
    b.DataDeVencimento = TDateTime::fromDate(vencimento);
    b.ValorDaConta = valor;
    b.QtdeDeContas = 1;
    // CodigoDeBarras also fills these two; they are dropped because the tests need just the code
    // and the line.
    QString agencia, nossoNumero;
    BankUtils::CodigoDeBarras(b, agencia, codigo, nossoNumero);
    // Derives the line from the bar code, so it has to come after the call that fills codigo.
    BankUtils::LinhaDigitavel(1, 104, codigo, linha);
}

// Adds to the collection fixture a cheque form, unrestricted access rights, and helpers for an
// account with a settlement code and for one payment.
class BaixaDeBoletos : public CobrancaDb {
protected:
    void SetUp() override
    {
        CobrancaDb::SetUp();
        // The base SetUp may have returned early, and its inserts and connection cannot then be
        // relied on.
        if (!Pronto()) return;
        conn().Execute(u8("INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                          "(2, 'CHEQUE', 1, 'CHQ', 2)"));
        // Grants every access request, so rights do not interfere with the settlement; the expense
        // test replaces this hook to refuse one right.
        TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    }
    void TearDown() override
    {
        // The hook is static and would otherwise stay in force for later tests.
        TDireitos::UserAccessHook = nullptr;
        CobrancaDb::TearDown();
    }
    // Makes one open account and ties it to a settlement code through Contas_BL. Nothing here
    // keeps the code unique: two calls with the same one put two accounts under it.
    qint32 conta(Currency valor, qint64 codigoDeBaixa)
    {
        TContaNova c;
        c.valor = valor;
        const qint32 k = contas(1, c).first();
        conn().Execute(u8("INSERT INTO Contas_BL (Conta, CódigoDeBaixa) VALUES (:C, :B)"), {k, codigoDeBaixa});
        return k;
    }
    static FuncoesGrava::TInfoConta pagamento(qint16 forma, Currency valor)
    {
        FuncoesGrava::TInfoConta p;
        p.FormaDePagamento = forma;
        p.ValorDaConta = valor;
        // The payment falls on the default due date of the accounts, which also carry no interest
        // or fine, so the amounts in the tests need no late charges.
        p.DataDePagamento = TDateTime::encode(2026, 3, 10, 10, 0);
        return p;
    }
};

// The bar code's fields serve as the reference, and the typed line must give the same five, with
// or without blanks around it.
TEST_P(BaixaDeBoletos, BarCodeAndTypeableLineFillTheFieldsAlike)
{
    if (!Pronto()) return;
    QString codigo, linha;
    Slip104({2025, 3, 10}, Reais(123.45), 123456789, codigo, linha);
    // Stops here if the code has the wrong length, since the comparisons below would then say
    // nothing useful.
    ASSERT_EQ(codigo.size(), 44);
    const TCampos a = Reconhece(codigo), b = Reconhece(linha), c = Reconhece(u8(" ") + linha + u8(" "));
    for (const TCampos &x : {b, c}) {
        EXPECT_EQ(x.Campo1, a.Campo1);
        EXPECT_EQ(x.Campo2, a.Campo2);
        EXPECT_EQ(x.Campo3, a.Campo3);
        EXPECT_EQ(x.Campo4, a.Campo4);
        EXPECT_EQ(x.Campo5, a.Campo5);
    }
    EXPECT_TRUE(a.Linha());
    // Just the first three fields are checked, because in a typeable line they are the ones with a
    // check digit of their own.
    for (const QString &f : {a.Campo1, a.Campo2, a.Campo3}) EXPECT_NO_THROW(VerificaCampo(f));
    // A slip due after the factor restart reads its own date, not one 9,000 days earlier.
    const TCodigo d = Decodifica(a, TDateTime::encode(2025, 3, 12));
    // The due factor restarted at 1000 on 22 February 2025, so 10 March 2025 is 1016. The same
    // 1016 counted from the old base is 19 July 2000; the reference date passed to Decodifica
    // settles which one is meant.
    EXPECT_EQ(d.Vencimento.date(), QDate(2025, 3, 10));
    EXPECT_EQ(d.Valor, Reais(123.45));
    EXPECT_EQ(d.Banco, 104);
    // The number 123456789 passed to Slip104 comes back behind the digits 110400. An account must
    // be stored under this longer code to be found from the slip.
    EXPECT_EQ(d.CodigoDeBaixa, 110400123456789LL);
}

// Runs each bad input through one table of action and expected message, then tries the two numbers
// on either side of the limit between account and settlement codes.
TEST_P(BaixaDeBoletos, TypedTextsAreReadOrRefusedBeforeAnyQuery)
{
    if (!Pronto()) return;
    QString codigo, linha;
    Slip104({2026, 3, 10}, Reais(10), 1, codigo, linha);
    TCampos errado = Reconhece(linha);
    // Moves the digit at index 10 to the next one, with 9 going round to 0, so the result differs
    // from the right digit whatever that was.
    errado.Campo2[10] = QChar(u'0' + (errado.Campo2[10].digitValue() + 1) % 10);
    TCampos letras;
    letras.Campo1 = u8("12A");
    // The actions capture errado and letras by reference, so both must outlive the loop. The first
    // two cases use the same bad field and show that VerificaCampo and Decodifica word the refusal
    // differently.
    struct TCaso {
        const char *nome;
        std::function<void()> f;
        const char *mensagem;
    } casos[] = {
        {"wrong check digit", [&] { VerificaCampo(errado.Campo2); }, "Desculpe, o dígito de auto correção é inválido."},
        {"field not matching", [&] { Decodifica(errado, TDateTime::today()); }, "Desculpe, o campo digitado está incorreto."},
        {"letters", [&] { Decodifica(letras, TDateTime::today()); }, "Desculpe, \"12A\" não é um valor numérico válido."},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        int n = 0;
        QString m;
        // MessageOf catches the refusal inside the counted block, so one run yields both the text
        // and the number of SQL statements sent.
        n = statements([&] { m = MessageOf(c.f); });
        EXPECT_EQ(m, u8(c.mensagem));
        EXPECT_EQ(n, 0);
    }
    // Account codes up to 2,147,483,646; above, settlement codes.
    TCampos t;
    t.Campo1 = u8("2147483646");
    EXPECT_EQ(Decodifica(t, TDateTime::today()).Conta, 2147483646);
    t.Campo1 = u8("2147483647");
    const TCodigo grande = Decodifica(t, TDateTime::today());
    // A number read as a settlement code leaves Conta at 0, which tells the two kinds apart.
    EXPECT_EQ(grande.Conta, 0);
    EXPECT_EQ(grande.CodigoDeBaixa, 2147483647LL);
}

// Builds a well-formed code by hand, so that the portfolio is what gets refused and not the length
// or a check digit.
TEST_P(BaixaDeBoletos, Bank1WithoutPortfolio18IsRefusedBeforeAnyQuery)
{
    if (!Pronto()) return;
    // A line of bank 1 built field by field: free field with portfolio 17 in its last digits.
    const QString livre = u8("0000001234567") + u8("0000001234") + u8("17");
    // The parts are 4 digits of bank and currency, 4 of due factor, 10 of value in cents
    // (0000010000 is 100.00) and 25 of free field: 43 in all.
    QString codigo = u8("0019") + QString::number(BankUtils::FatorDeVencimento(TDateTime::encode(2026, 3, 10)))
                     + u8("0000010000") + livre;
    // The check digit is worked out over the 43 digits and then inserted as the fifth, giving 44.
    // Computing it after the insertion would count the digit itself.
    codigo.insert(4, QString::number(BankUtils::DVAC(codigo)));
    ASSERT_EQ(codigo.size(), 44);
    // Reconhece accepts the code; the refusal comes from Decodifica, which is why only that call
    // is measured.
    const TCampos c = Reconhece(codigo);
    QString m;
    const int n = statements([&] { m = MessageOf([&] { Decodifica(c, TDateTime::today()); }); });
    EXPECT_EQ(m, u8("Desculpe, carteira de cobrança não reconhecida pelo sistema."));
    EXPECT_EQ(n, 0);
}

// Here Reconhece itself refuses, and the answer depends on how many rows Recibos_Contas holds for
// the receipt.
TEST_P(BaixaDeBoletos, ReceiptCodeOfTwoAccountsIsRefused)
{
    if (!Pronto()) return;
    const QList<qint32> k = contas(2);
    conn().Execute(u8("INSERT INTO Recibos (Unidade) VALUES (1)"));
    const int recibo = numero(u8("SELECT MAX(Código) FROM Recibos"));
    for (qint32 c : k) conn().Execute(u8("INSERT INTO Recibos_Contas (Recibo, Conta) VALUES (:R, :C)"), {recibo, c});
    // A receipt code is 00010 followed by the receipt number padded to ten digits: receipt 7 gives
    // 000100000000007.
    const QString texto = u8("00010") + QString::number(recibo).rightJustified(10, u'0');
    EXPECT_EQ(MessageOf([&] { Reconhece(texto); }),
              u8("Desculpe, recibo de múltiplas contas, não é possível baixar em bloco."));
    // With one account left, the same text is accepted and replaced by that account's code, as if
    // the code had been typed.
    conn().Execute(u8("DELETE FROM Recibos_Contas WHERE Conta = :C"), {k[1]});
    EXPECT_EQ(Reconhece(texto).Campo1, QString::number(k[0]));
}

// Pays 100.00 as 60.00 in cash and 40.00 by cheque. The found account is reduced to the first
// part, and a second account under the same launch takes the rest.
TEST_P(BaixaDeBoletos, CashAndChequeOverOneAccountSplitItInTwoPaidAccounts)
{
    if (!Pronto()) return;
    const qint32 k = conta(Reais(100), 990000000123LL);
    TCodigo codigo;
    // Conta stays unset, so Procura has the settlement code to search by.
    codigo.CodigoDeBaixa = 990000000123LL;
    const TBaixa b = Procura(codigo);
    ASSERT_EQ(b.Contas.size(), 1);
    EXPECT_EQ(b.ValorDoDocumento, Reais(100));
    EXPECT_EQ(b.Vencimento.date(), QDate(2026, 3, 10));
    // Drops the text up to the first space and compares the name that follows it.
    EXPECT_EQ(b.Sacado.section(u' ', 1), u8("ANA"));
    const QList<qint32> gravadas = Grava(b, {pagamento(1, Reais(60)), pagamento(2, Reais(40))}, {}, {});
    ASSERT_EQ(gravadas.size(), 2);
    // The first payment must keep the original account's code, so existing references to it still
    // hold.
    EXPECT_EQ(gravadas[0], k);
    // Sorting by code puts the original account first, because the account made for the second
    // payment gets a higher code.
    const TSqlRows r = conn().Select(
        u8("SELECT ValorDaConta, ValorPago, FormaDePagamento, Lançamento FROM Contas WHERE Código IN (:A, :B) ORDER BY Código"),
        {gravadas[0], gravadas[1]});
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[0][0]), Reais(60));
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[0][1]), Reais(60));
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[0][2]), 1);
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[1][0]), Reais(40));
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[1][2]), 2);
    // Both parts must belong to the same launch, or the sale would no longer add up to 100.00.
    EXPECT_EQ(r.rows[0][3], r.rows[1][3]);
}

// Covers two refusals by Grava: a code shared by two accounts, and an account that was paid
// between Procura and Grava.
TEST_P(BaixaDeBoletos, OnlyOneOpenAccountUnchangedSinceReadingIsWritten)
{
    if (!Pronto()) return;
    conta(Reais(60), 990000000200LL);
    conta(Reais(40), 990000000200LL);
    TCodigo dois;
    dois.CodigoDeBaixa = 990000000200LL;
    const TBaixa b = Procura(dois);
    // Procura accepts both accounts and adds them up, 60.00 + 40.00; the limit of one account is
    // applied on writing.
    EXPECT_EQ(b.ValorDoDocumento, Reais(100));
    EXPECT_EQ(MessageOf([&] { Grava(b, {pagamento(1, Reais(100))}, {}, {}); }),
              u8("Desculpe, só é possível a inclusão de um item."));

    const qint32 k = conta(Reais(100), 990000000300LL);
    TCodigo um;
    um.CodigoDeBaixa = 990000000300LL;
    const TBaixa achada = Procura(um);
    // Another station settles the account after it was found.
    auto outra = db().connect();
    // Goes through a second connection after Procura has returned, so achada still describes an
    // open account while the table no longer does.
    outra->Execute(u8("UPDATE Contas SET DataDePagamento = :D, ValorPago = 100 WHERE Código = :C"),
                   {QVariant::fromValue(TDateTime::encode(2026, 3, 9)), k});
    EXPECT_EQ(MessageOf([&] { Grava(achada, {pagamento(1, Reais(100))}, {}, {}); }),
              u8("Desculpe, a conta ") + FuncoesGerais::MultID(k)
                  + u8(" não está mais em aberto. Nenhum pagamento foi efetivado."));
    // The fixture makes accounts with form 4, so a row with form 1 could only come from a refused
    // Grava that had written something.
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas WHERE FormaDePagamento = 1")), 0);
}

// Takes the same 60.00 and 40.00 split through the keyboard and mouse, from the typed line to the
// rows in the database.
TEST_P(BaixaDeBoletos, TypedLineIsPaidInCashAndChequeThroughTheWindow)
{
    if (!Pronto()) return;
    // The descriptions start with different letters, so typing D or C in the plan list is enough
    // to choose between them.
    conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Parcelas, Dias) VALUES "
                      "(1, 'DINHEIRO', 1, 1, 1, 0), (2, 'CHEQUE', 1, 2, 1, 0)"));
    QString codigo, linha;
    Slip104({2026, 3, 10}, Reais(100), 123456789, codigo, linha);
    // Stored under the code Decodifica reads from the line, 110400 followed by the slip's
    // 123456789, or the window would not find it.
    const qint32 k = conta(Reais(100), 110400123456789LL);
    // Queued before the window opens, because the confirmation appears while exec() is running and
    // the test cannot step in then.
    caixas().answer(Funcoes::IDYES);
    QStringList vistos;
    QList<qint32> gravadas;
    T_fmDLBaixaDeBoletos2 w;
    // Replaces the payment detail dialogue, which would otherwise wait for a user.
    w.Pagamento->MostraDialogo = [](T_UNPagamento &) {};
    // exec() blocks until the window closes, so the steps are queued first and run inside its
    // event loop.
    QTimer::singleShot(0, &w, [&] {
        (void)QTest::qWaitForWindowActive(&w);
        w.edCampo[0]->setFocus();
        Teclado::Digita(linha);
        Teclado::Pressiona(Qt::Key_Tab);
        // The totals must not be highlighted yet, which gives the colour checks after the move to
        // payment a state to differ from.
        EXPECT_NE(w.edValorTotal->palette().color(QPalette::Base), QColor(0, 0, 128));
        // The first OK searches for the typed code and moves to the payment step; the second one,
        // further down, writes the payment.
        QTest::mouseClick(w.buOK, Qt::LeftButton);
        QApplication::processEvents();
        // Keeps the boxes shown so far; the confirmation comes later and would hide whether the
        // search itself raised one.
        vistos << caixas().texts();
        EXPECT_TRUE(w.PassoDoPagamento());
        EXPECT_EQ(w.tbParametros->FieldByName(u8("Sacado"))->AsString().section(u' ', 1), u8("ANA"));
        EXPECT_EQ(w.tbParametros->FieldByName(u8("ValorTotal"))->AsCurrency(), Reais(100));
        w.lcPlanoDePagamento[0]->setFocus();
        // On the payment the totals light up.
        EXPECT_EQ(w.edValorTotal->palette().color(QPalette::Base), QColor(0, 0, 128));
        EXPECT_EQ(w.edTotalPago->palette().color(QPalette::Base), QColor(0, 128, 0));
        Teclado::Digita(u8("D"));
        w.edValorPago[0]->setFocus();
        Teclado::Digita(u8("60"));
        // Leaving the amount leaves 40.00 to pay: the second row opens.
        Teclado::Pressiona(Qt::Key_Tab);
        w.lcPlanoDePagamento[1]->setFocus();
        Teclado::Digita(u8("C"));
        w.edValorPago[1]->setFocus();
        Teclado::Digita(u8("40"));
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(w.tbParametros->FieldByName(u8("TotalPago"))->AsCurrency(), Reais(100));
        QTest::mouseClick(w.buOK, Qt::LeftButton);
        QApplication::processEvents();
        // Copied while the window is still on screen, for the checks after exec() returns.
        gravadas = w.Gravadas;
        // After a successful payment the window goes back to waiting for a code instead of
        // closing, so the test has to close it.
        EXPECT_FALSE(w.PassoDoPagamento());
        w.reject();
    });
    w.exec();
    EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'|').toStdString();
    EXPECT_TRUE(caixas().texts().contains(u8("Você deseja efetivar este pagamento?"))) << caixas().texts().join(u'|').toStdString();
    // Paid, nothing more is said: the emptied row waits for the next code.
    EXPECT_EQ(caixas().texts(), QStringList{u8("Você deseja efetivar este pagamento?")});
    // Stops before gravadas[0] and gravadas[1] are used if the window wrote some other number of
    // accounts.
    ASSERT_EQ(gravadas.size(), 2);
    EXPECT_EQ(gravadas[0], k);
    const TSqlRows r = conn().Select(u8("SELECT ValorDaConta, FormaDePagamento FROM Contas WHERE Código IN (:A, :B) ORDER BY Código"),
                                     {gravadas[0], gravadas[1]});
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[0][0]), Reais(60));
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[0][1]), 1);
    EXPECT_EQ(Funcoes::VarAsCurrency(r.rows[1][0]), Reais(40));
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[1][1]), 2);
}

// With the fields prepared as the program prepares every window's (money from 0 up unless
// marked otherwise), the account found leaves the change below zero until it is paid: no box,
// and what is still owed shows in brackets.
TEST_P(BaixaDeBoletos, TheChangeShowsWhatIsStillOwedBeforeThePayment)
{
    if (!Pronto()) return;
    conta(Reais(100), 990000000500LL);
    // The hook is global; the guard puts the old one back even if an assertion leaves the test
    // early.
    const auto antes = fm::PrepareDataSets;
    // Installed before the window is built, so its fields are prepared under the program's own
    // rules.
    fm::PrepareDataSets = [](T_fm *f) { dm::PrepareDataSets(f); };
    const auto restaura = qScopeGuard([antes] { fm::PrepareDataSets = antes; });
    QStringList vistos;
    QString troco;
    bool pagamento = false;
    T_fmDLBaixaDeBoletos2 w;
    w.Pagamento->MostraDialogo = [](T_UNPagamento &) {};
    QTimer::singleShot(0, &w, [&] {
        (void)QTest::qWaitForWindowActive(&w);
        w.edCampo[0]->setFocus();
        // Above 2,147,483,646, so the typed number is taken as a settlement code and not as an
        // account code.
        Teclado::Digita(u8("990000000500"));
        QTest::mouseClick(w.buOK, Qt::LeftButton);
        QApplication::processEvents();
        vistos = caixas().texts();
        pagamento = w.PassoDoPagamento();
        troco = w.edTroco->text();
        w.reject();
    });
    w.exec();
    EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'|').toStdString();
    EXPECT_TRUE(pagamento);
    // With nothing paid yet the change is 0 - 100.00 = -100.00, and the field shows the negative
    // as brackets.
    EXPECT_EQ(troco, u8("(100,00)"));
}

// Overpays by cheque and expects the second OK to be refused, with the window still on the payment
// step and the account still open.
TEST_P(BaixaDeBoletos, ChangeIsOnlyGivenBackFromCash)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Parcelas, Dias) VALUES "
                      "(2, 'CHEQUE', 1, 2, 1, 0)"));
    const qint32 k = conta(Reais(100), 990000000400LL);
    T_fmDLBaixaDeBoletos2 w;
    w.Pagamento->MostraDialogo = [](T_UNPagamento &) {};
    QTimer::singleShot(0, &w, [&] {
        (void)QTest::qWaitForWindowActive(&w);
        w.edCampo[0]->setFocus();
        Teclado::Digita(u8("990000000400"));
        QTest::mouseClick(w.buOK, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(w.PassoDoPagamento());
        w.lcPlanoDePagamento[0]->setFocus();
        Teclado::Digita(u8("C"));
        w.edValorPago[0]->setFocus();
        Teclado::Digita(u8("120"));
        Teclado::Pressiona(Qt::Key_Tab);
        // 120.00 against a document of 100.00 leaves 20.00. The amount itself is accepted; the
        // refusal waits until OK.
        EXPECT_EQ(w.tbParametros->FieldByName(u8("Troco"))->AsCurrency(), Reais(20));
        QTest::mouseClick(w.buOK, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(w.PassoDoPagamento());
        w.reject();
    });
    w.exec();
    // Exactly one box, so the refusal came before the confirmation question was asked.
    EXPECT_EQ(caixas().texts(), QStringList{u8("Desculpe, só é permitido o troco para valores em dinheiro.")});
    EXPECT_TRUE(conn().Select(u8("SELECT DataDePagamento FROM Contas WHERE Código = :C"), {k}).rows[0][0].isNull());
}

// Follows which of the four payment rows are open as amounts are typed, changed and cancelled, and
// what each row proposes.
TEST_P(BaixaDeBoletos, PaymentRowsOpenInCascadeWithTheDefaultPlanAndWhatIsLeftToPay)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Parcelas, Dias) VALUES "
                      "(1, 'DINHEIRO', 1, 1, 1, 0), (2, 'CHEQUE', 1, 2, 1, 0)"));
    // The receivables' default plan, for every computer; read once per run.
    Funcoes::WriteSystemConfig(0, u8("Receitas"), u8("PlanoDePagamento"), 2);
    // Emptied after the setting is written, so the window reads plan 2 rather than a value kept
    // from an earlier test.
    T_fmDLBaixaDeBoletos2::PlanosPadrao.clear();
    // Emptied again on leaving, or later tests would start with plan 2 as their default.
    const auto esquece = qScopeGuard([] { T_fmDLBaixaDeBoletos2::PlanosPadrao.clear(); });
    conta(Reais(100), 990000000400LL);
    T_fmDLBaixaDeBoletos2 w;
    int detalhes = 0;
    // Counts the requests for the detail dialogue instead of showing it.
    w.Pagamento->MostraDialogo = [&](T_UNPagamento &) { ++detalhes; };
    // Which controls of the four rows are open: plan, amount, details.
    const auto abertas = [&w] {
        QStringList r;
        // Gives three characters per row: PVD is fully open, P-- has just the plan open, and ---
        // is closed. P needs both the plan's code field and its list enabled.
        for (int i = 0; i < 4; ++i)
            r << QString(w.edPlanoDePagamento[size_t(i)]->isEnabled() && w.lcPlanoDePagamento[size_t(i)]->isEnabled() ? u8("P") : u8("-"))
                     + (w.edValorPago[size_t(i)]->isEnabled() ? u8("V") : u8("-"))
                     + (w.buValorPago[size_t(i)]->isEnabled() ? u8("D") : u8("-"));
        return r.join(u' ');
    };
    const auto campo = [&w](const char *nome) { return w.tbParametros->FieldByName(u8(nome)); };
    QTimer::singleShot(0, &w, [&] {
        (void)QTest::qWaitForWindowActive(&w);
        EXPECT_EQ(abertas(), u8("--- --- --- ---")) << "no payment before the code";
        w.edCampo[0]->setFocus();
        Teclado::Digita(u8("990000000400"));
        QTest::mouseClick(w.buOK, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(w.PassoDoPagamento());
        // The first plan takes the default plan, and the amount after it proposes the whole
        // total, selected: typing replaces it.
        EXPECT_EQ(campo("PlanoDePagamento1")->AsInteger(), 2);
        EXPECT_TRUE(w.edValorPago[0]->hasFocus());
        EXPECT_EQ(campo("ValorPago1")->AsCurrency(), Reais(100));
        EXPECT_EQ(abertas(), u8("PVD --- --- ---")) << "nothing left to pay";
        Teclado::Digita(u8("60"));
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(campo("ValorPago1")->AsCurrency(), Reais(60));
        // 60.00 of 100.00 leaves 40.00 owing, so the second row opens, but its amount stays closed
        // until it has a plan.
        EXPECT_EQ(abertas(), u8("PVD P-- --- ---"));
        w.edPlanoDePagamento[1]->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(campo("PlanoDePagamento2")->IsNull()) << "the default is the first row's only";
        Teclado::Digita(u8("1"));
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(campo("PlanoDePagamento2")->AsInteger(), 1);
        w.edValorPago[1]->setFocus(Qt::TabFocusReason);
        // Entering the amount proposes 100.00 - 60.00 = 40.00. That covers the total, so the third
        // row stays closed.
        EXPECT_EQ(campo("ValorPago2")->AsCurrency(), Reais(40)) << "what the other rows leave";
        EXPECT_EQ(abertas(), u8("PVD PVD --- ---"));
        EXPECT_EQ(campo("TotalPago")->AsCurrency(), Reais(100));
        // The detail button shows the row's lines; typing an amount does not.
        const int antes = detalhes;
        // Compared with the count just before the click, so earlier calls do not matter.
        QTest::mouseClick(w.buValorPago[0], Qt::LeftButton);
        EXPECT_EQ(detalhes, antes + 1);
        ASSERT_NE(w.Pagamento->Info(), nullptr);
        EXPECT_TRUE(w.Pagamento->Info()->Detalhar);
        EXPECT_EQ(w.Pagamento->Info()->SP, 1);
        // Choosing another plan for a row empties its amount.
        w.edPlanoDePagamento[1]->setFocus(Qt::TabFocusReason);
        // Selects the old 1 so that the typed 2 replaces it instead of joining it.
        w.edPlanoDePagamento[1]->selectAll();
        Teclado::Digita(u8("2"));
        Teclado::Pressiona(Qt::Key_Tab);
        // An emptied amount may be either null or zero; both count as nothing paid.
        EXPECT_TRUE(campo("ValorPago2")->IsNull() || campo("ValorPago2")->AsCurrency() == Currency());
        // Back to the code: every row closes again.
        QTest::mouseClick(w.buCancelar, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(w.PassoDoPagamento());
        EXPECT_EQ(abertas(), u8("--- --- --- ---"));
        w.reject();
    });
    w.exec();
}

// Turns on payment authorisation and looks up the same expense twice: first with the right refused
// until time runs out, then with it granted.
TEST_P(BaixaDeBoletos, AnExpenseIsSettledOnlyOnceAuthorised)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (35, 'MOINHO SUL', 1)"));
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                      "('2.01', 'COMPRAS', '201', 1, -1, 0, 2147483647)"));
    conn().Execute(u8("INSERT INTO Lançamentos (Unidade, Tipo, Status, Fornecedor, Histórico, DataDeEmissão) VALUES "
                      "(1, 0, 256, '35', '2.01', '2026-02-10 00:00:00')"));
    // The account takes its launch from the highest code, so it must directly follow the insert of
    // that launch. Nature -1 marks it as an expense.
    conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, DataDeVencimento, FormaDePagamento, ValorDaConta) "
                      "SELECT MAX(Código), -1, '2026-03-10 00:00:00', 1, 80 FROM Lançamentos"));
    const qint32 despesa = numero(u8("SELECT MAX(Código) FROM Contas"));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("AutorizaçãoDePagamento"), 1);
    // Drops the configuration already read, so the setting just written takes effect.
    Funcoes::ResetConfig();
    qint64 agora = 5'000'000;
    // Time comes from agora, and each wait moves it forward instead of sleeping, so the time limit
    // passes at once.
    WaitWindows::SetClock([&agora] { return agora; });
    FuncoesCaixa::SetEsperaDaAutorizacao([&agora](int msecs) { agora += msecs; });
    // Both hooks refer to the local agora. The guard is declared after it and therefore runs
    // first, removing them while agora still exists.
    const auto restaura = qScopeGuard([] {
        WaitWindows::SetClock({});
        FuncoesCaixa::SetEsperaDaAutorizacao({});
    });
    // Queries the account on each call, so it shows the stamp at that moment.
    const auto carimbo = [&] {
        return conn().Select(u8("SELECT Autorização_Conexão FROM Contas WHERE Código = :C"), {despesa}).rows[0][0];
    };
    TCodigo codigo;
    codigo.Conta = despesa;
    // Nobody answers in time: refused before anything is shown or written.
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &) { return opcao != u8("opParcDAtX"); };
    QString erro;
    // If Procura throws nothing, erro stays empty and the comparison below fails.
    try {
        Procura(codigo);
    } catch (const Exception &e) {
        erro = e.message();
    }
    EXPECT_EQ(erro, u8("Despesa não autorizada em tempo hábil.\r\n\r\nPor favor, tente novamente."));
    // The refused attempt must leave no stamp, or the account would look authorised on the next
    // try.
    EXPECT_TRUE(carimbo().isNull());
    // Whoever may authorise stamps it at once, and the settlement goes on.
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    const TBaixa b = Procura(codigo);
    EXPECT_EQ(b.Natureza, -1);
    ASSERT_EQ(b.Contas.size(), 1);
    // The stamp is the number of the current session, which shows who authorised the expense.
    EXPECT_EQ(Funcoes::VarAsInteger(carimbo()), Funcoes::InfoSessao().Sessao);
}

// Runs the tests above on each engine; a TEST_P that is not instantiated does not run.
INSTANTIATE_ENGINES(BaixaDeBoletos);

} // namespace

} // namespace TestesDaBaixaDeBoletos
