// Block settlements of cheques and cards on both engines: which dates the competence filters on,
// the species that never mix, the card fee booked as a paid expense in the same transaction (none
// when credited in full), the refused amounts, the right the settlement needs, an account settled
// meanwhile by another station undoing the whole batch, and the card dialog as the operator
// fills it.

#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "finance/fmDLBaixa.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The tests create open accounts with nova, then either list them with busca, settle them by
// calling Baixa on a batch from cartoes, or work through the dialogs. Refusals are read through
// recusa, and lancamentos shows whether a settlement left an extra launch behind.
class BaixaRapida : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        // Without this check the inserts below would run even after the base had skipped or
        // failed.
        if (IsSkipped() || HasFatalFailure()) return;
        // The rows the tests refer to later: current account 2 receives the settlements and is
        // picked in the dialog by its initial, supplier 6 is charged with the card fee, and bank
        // 237 has no cheques, so a search for it must come back empty.
        conn().Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'BANCO', 1, 'B')"));
        conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO DO BRASIL'), (237, 'BRADESCO')"));
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (6, 'REDE DE CARTÕES', 1)"));
    }
    // An open receivable of the payment form, due on the day, received (cheques) on another.
    qint32 nova(int forma, double valor, QDate vencimento, QDate recebimento = {}, double acrescimos = 0)
    {
        // The launch goes in first because the account stores its code. Every call adds exactly
        // one launch, which the tests allow for when they count launches.
        conn().Execute(u8("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) VALUES "
                          "(1, 0, 256, 7, '1.01', :E)"),
                       {QVariant::fromValue(TDateTime::encode(2026, 3, 1))});
        // The insert leaves the code to the database, so the new row is found as the highest one.
        // This holds while nothing else inserts between the two statements; the account below is
        // found the same way.
        const qint32 l = Funcoes::VarAsInteger(valor_(u8("SELECT MAX(Código) FROM Lançamentos")));
        // An invalid recebimento is stored as NULL, so an account created without that date has no
        // receipt date at all rather than an arbitrary one.
        conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, DataDeRecebimento, "
                          "FormaDePagamento, ValorDaConta, Acréscimos, Descontos) VALUES (:L, 1, 0, :V, :R, :F, :Va, :A, 0)"),
                       {l, QVariant::fromValue(TDateTime::fromDate(vencimento)),
                        recebimento.isValid() ? QVariant::fromValue(TDateTime::fromDate(recebimento)) : QVariant(), forma,
                        valor, acrescimos});
        const qint32 c = Funcoes::VarAsInteger(valor_(u8("SELECT MAX(Código) FROM Contas")));
        // Forms 2 and 3 also need their detail row, for the cheque or for the card. Form 1 gets
        // neither and stands for an account that both searches must leave out.
        if (forma == 2)
            conn().Execute(u8("INSERT INTO Contas_CH (Conta, Status, Banco, Agência, Número, DVNúmero, Série) VALUES "
                              "(:C, 0, 1, 1234, 1234567, '5', 'A')"),
                           {c});
        if (forma == 3)
            conn().Execute(u8("INSERT INTO Contas_CC (Conta, Status, Autorização, Número) VALUES (:C, 0, 123456, '4111')"), {c});
        return c;
    }
    // Inside nova the amount parameter is also called valor and hides the inherited function, so
    // the queries there go through this forwarding name.
    QVariant valor_(const QString &sql) { return valor(sql); }
    // Returns the account codes, taken from the first column, in the order of the search, so the
    // expectations check the order as well.
    QList<qint32> busca(BaixaEmBloco::TFiltro f)
    {
        QList<qint32> r;
        for (const auto &l : conn().Select(BaixaEmBloco::SQLDaBusca(f)).rows) r << Funcoes::VarAsInteger(l[0]);
        return r;
    }
    // Builds a card batch paid into current account 2. The total is given by the caller and not
    // summed from the accounts, which lets a test pass an empty list with an amount. What total
    // exceeds creditado by is the fee: 100 and 97.5 leave 2.50. History and supplier are filled in
    // even when there is no fee to book.
    static BaixaEmBloco::TBaixa cartoes(QList<qint32> contas, double total, double creditado)
    {
        BaixaEmBloco::TBaixa b;
        b.Especie = BaixaEmBloco::kCartao;
        b.Contas = std::move(contas);
        b.DataDePagamento = TDateTime::encode(2026, 3, 20);
        b.ContaCorrente = 2;
        b.Total = Currency::fromDouble(total);
        b.ValorCreditado = Currency::fromDouble(creditado);
        b.Historico = u8("2.01");
        b.Fornecedor = u8("6");
        return b;
    }
    // Returns the message of the refusal, or an empty text when f goes through, so an operation
    // that should have been refused fails the comparison. Exceptions of other types are not caught
    // here and fail the test by themselves.
    template <typename F> static QString recusa(F f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }
    int lancamentos() { return Funcoes::VarAsInteger(valor(u8("SELECT COUNT(*) FROM Lançamentos"))); }
};

} // namespace

TEST_P(BaixaRapida, TheCompetenceChoosesTheDateAndSpeciesNeverMix)
{
    if (IsSkipped()) return;
    // The two cheques are told apart by their dates: both were received in March, but only ch1 is
    // due in March. A filter that read the wrong date would return the other cheque or both.
    const qint32 ch1 = nova(2, 50, {2026, 3, 10}, {2026, 3, 2});
    const qint32 ch2 = nova(2, 60, {2026, 4, 10}, {2026, 3, 3});
    const qint32 cc = nova(3, 100, {2026, 3, 12});
    nova(1, 70, {2026, 3, 10});   // cash: in no list
    // criterio means a bank when searching cheques and a payment form when searching cards; left
    // at 0 it narrows nothing. The cases that pass empty dates rely on competence 9 ignoring the
    // period.
    const auto filtro = [](int especie, int competencia, QDate de, QDate ate, qint32 criterio = 0) {
        BaixaEmBloco::TFiltro f;
        f.Especie = especie;
        f.Competencia = competencia;
        f.De = TDateTime::fromDate(de);
        // The last day is taken up to its final moment, so a period from the 3rd to the 3rd covers
        // that whole day.
        f.Ate = TDateTime::fromQDateTime(QDateTime(ate, QTime(23, 59, 59, 997)));
        f.Criterio = criterio;
        return f;
    };
    struct Caso {
        BaixaEmBloco::TFiltro f;
        QList<qint32> esperado;
        const char *nome;
    };
    const Caso casos[] = {
        {filtro(2, 9, {2000, 1, 1}, {2000, 1, 1}), {ch1, ch2}, "any date ignores the period"},
        {filtro(2, 4, {2026, 3, 1}, {2026, 3, 31}), {ch1}, "due in March"},
        {filtro(2, 5, {2026, 3, 3}, {2026, 3, 3}), {ch2}, "received on the 3rd"},
        {filtro(2, 9, {}, {}, 237), {}, "another bank"},
        {filtro(2, 9, {}, {}, 1), {ch1, ch2}, "the bank"},
        {filtro(3, 9, {}, {}, 3), {cc}, "the card form"},
        {filtro(3, 9, {}, {}, 1), {}, "the cash form given as the card"},
        {filtro(3, 9, {}, {}, 2), {}, "the cheque form given as the card"},
    };
    for (const Caso &c : casos) EXPECT_EQ(busca(c.f), c.esperado) << c.nome;
}

// 97.50 credited for 100.00 of card sales: the sales are settled into the bank account and the
// 2.50 fee is a paid expense of the administrator, all in one go; credited in full, no fee.
TEST_P(BaixaRapida, TheCardFeeIsAPaidExpenseAndNoneWhenCreditedInFull)
{
    if (IsSkipped()) return;
    const qint32 a = nova(3, 60, {2026, 3, 12}, {}, 0);
    const qint32 b = nova(3, 35, {2026, 3, 12}, {}, 5);   // 35 + 5 of additions
    // The fee is a percentage of the total, not of the amount credited: (100 - 97.50) / 100 =
    // 2.5%, shown with four decimals.
    EXPECT_EQ(BaixaEmBloco::TextoDaTaxa(BaixaEmBloco::TaxaPercentual(Currency::fromUnits(100), Currency::fromDouble(97.5))),
              u8("2,5000%"));
    // Baixa returns the code of the launch created for the fee, which the query further down uses
    // to find the expense; a return of 0 means that no fee was booked.
    const qint32 taxa = BaixaEmBloco::Baixa(cartoes({a, b}, 100, 97.5));
    ASSERT_GT(taxa, 0);
    // Natureza = 1 keeps the fee's own account, which is paid too, out of this list. Ordering by
    // code puts a before b.
    const auto pagas = conn().Select(u8("SELECT Código, ValorPago, ContaCorrente FROM Contas WHERE Natureza = 1 AND "
                                        "DataDePagamento IS NOT NULL ORDER BY Código"));
    ASSERT_EQ(pagas.rows.size(), 2);
    EXPECT_EQ(Funcoes::VarAsCurrency(pagas.rows[0][1]), Currency::fromUnits(60));
    // The amount paid includes the additions: 35 + 5 = 40, not the 35 of the account itself.
    EXPECT_EQ(Funcoes::VarAsCurrency(pagas.rows[1][1]), Currency::fromUnits(40));
    EXPECT_EQ(Funcoes::VarAsInteger(pagas.rows[1][2]), 2);
    const auto despesa = conn().Select(
        u8("SELECT L.Status, L.Fornecedor, L.Histórico, C.Natureza, C.ValorDaConta, C.ValorPago, C.ContaCorrente, "
           "C.FormaDePagamento FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código WHERE L.Código = :L"),
        {taxa});
    ASSERT_EQ(despesa.rows.size(), 1);
    const auto &d = despesa.rows[0];
    EXPECT_EQ(Funcoes::VarAsInteger(d[0]), 256);
    EXPECT_EQ(Funcoes::VarAsInteger(d[1]), 6);
    EXPECT_EQ(Funcoes::VarAsString(d[2]), u8("2.01"));
    EXPECT_EQ(Funcoes::VarAsInteger(d[3]), -1);
    // Amount due and amount paid are both the 2.50 difference, so the expense is born settled and
    // leaves nothing open to pay.
    EXPECT_EQ(Funcoes::VarAsCurrency(d[4]), Currency::fromDouble(2.5));
    EXPECT_EQ(Funcoes::VarAsCurrency(d[5]), Currency::fromDouble(2.5));
    EXPECT_EQ(Funcoes::VarAsInteger(d[6]), 2);
    EXPECT_EQ(Funcoes::VarAsInteger(d[7]), 1);

    const qint32 c = nova(3, 80, {2026, 3, 12});
    // Counted after nova has added its own launch, so a difference can only come from the
    // settlement.
    const int antes = lancamentos();
    EXPECT_EQ(BaixaEmBloco::Baixa(cartoes({c}, 80, 80)), 0);
    EXPECT_EQ(lancamentos(), antes);
    EXPECT_EQ(conta("DataDePagamento IS NULL"), 0);
}

TEST_P(BaixaRapida, RefusedAmountsAndAMissingRightWriteNothing)
{
    if (IsSkipped()) return;
    const qint32 a = nova(3, 100, {2026, 3, 12});
    struct Caso {
        BaixaEmBloco::TBaixa b;
        const char *negado;
        const char *mensagem;
    };
    // The order of the checks shows here: an empty list with 0.01 credited against a total of 0 is
    // refused for the amount, while 10 against 10 passes that check and is refused for having no
    // accounts. The second right is denied in a case with a fee, 90 credited out of 100, where an
    // expense would have to be booked.
    const Caso casos[] = {
        {cartoes({a}, 100, 0), nullptr, "Desculpe, o valor creditado deve ser igual ou inferior ao valor total das contas."},
        {cartoes({a}, 100, 100.01), nullptr,
         "Desculpe, o valor creditado deve ser igual ou inferior ao valor total das contas."},
        {cartoes({}, 0, 0.01), nullptr, "Desculpe, o valor creditado deve ser igual ou inferior ao valor total das contas."},
        {cartoes({}, 10, 10), nullptr, "Por favor, selecione as contas para a baixa."},
        {cartoes({a}, 100, 100), "opParcRBai_001", "Desculpe, usuário/computador não habilitado para baixar contas."},
        {cartoes({a}, 100, 90), "opParcDBai_001", "Desculpe, usuário/computador não habilitado para baixar contas."},
    };
    for (const Caso &c : casos) {
        // The denied rights outlive a single case, so they are cleared each time to keep one
        // refusal from causing the next, and once more after the loop.
        Negados().clear();
        if (c.negado) Negados() << u8(c.negado);
        EXPECT_EQ(recusa([&] { BaixaEmBloco::Baixa(c.b); }), u8(c.mensagem));
    }
    Negados().clear();
    EXPECT_EQ(conta("DataDePagamento IS NOT NULL"), 0);
    // The one launch is the receivable created at the start; a fee booked before a refusal would
    // make it two.
    EXPECT_EQ(lancamentos(), 1);
}

// Another station settled one of the ticked accounts after the list was read: the batch is
// undone, the fee too, and the account is named.
TEST_P(BaixaRapida, AnAccountSettledMeanwhileUndoesTheBatch)
{
    if (IsSkipped()) return;
    const qint32 a = nova(3, 60, {2026, 3, 12});
    const qint32 b = nova(3, 40, {2026, 3, 12});
    // Plays the other station by settling b directly in the database, while the batch below still
    // includes it.
    conn().Execute(u8("UPDATE Contas SET DataDePagamento = :D, ValorPago = ValorDaConta WHERE Código = :C"),
                   {QVariant::fromValue(TDateTime::encode(2026, 3, 15)), b});
    const int antes = lancamentos();
    // The credited 97.50 matters: it gives the batch a fee to book, so the launch count below can
    // tell whether that was undone too.
    EXPECT_EQ(recusa([&] { BaixaEmBloco::Baixa(cartoes({a, b}, 100, 97.5)); }),
              u8("Desculpe, a conta ") + FuncoesGerais::MultID(b) + u8(" não está mais em aberto. Nenhum pagamento foi efetivado."));
    EXPECT_EQ(lancamentos(), antes);
    // The account still open is a. It comes first in the batch, and had its settlement been kept
    // when b was refused, the count would be 0.
    EXPECT_EQ(conta("DataDePagamento IS NULL"), 1);
}

// The card dialog as the operator fills it: the card, a search over every date, the amount
// credited with its fee shown, the fee's history and supplier, the bank account; OK settles,
// says so and lists nothing ticked.
TEST_P(BaixaRapida, TheCardDialogSettlesWhatWasTicked)
{
    if (IsSkipped()) return;
    nova(3, 60, {2026, 3, 12});
    nova(3, 40, {2026, 3, 13});
    DataBaseForm::AddDataForm(u8("T_fmDLBaixaCC"), nullptr);
    // The guard clears the registered form however the test ends, so it does not reach the tests
    // that follow. Declared before the dialog, it runs after the dialog is destroyed.
    const auto esquece = qScopeGuard([] { DataBaseForm::ClearDataForms(); });
    T_fmDLBaixaCC dialogo;
    // exec blocks until the dialog closes, so the second function does the operator's work while
    // it is open and has to end with reject.
    JanelaModal::Com<T_fmDLBaixaCC>([&] { dialogo.exec(); },
                                    [&](T_fmDLBaixaCC *w) {
                                        w->lcCriterio->setFocus();
                                        Teclado::Digita(u8("C"));
                                        w->lcCompetencia->setFocus();
                                        // The bracket picks the entry that stands for every date,
                                        // which is why the period field is expected to be disabled
                                        // next.
                                        Teclado::Digita(u8("("));
                                        EXPECT_FALSE(w->edDe->isEnabled());
                                        QTest::mouseClick(w->buBuscar, Qt::LeftButton);
                                        ASSERT_EQ(w->lbContas->count(), 2) << caixas().texts().join(u'|').toStdString();
                                        // The search ticks what it finds, so the summary already
                                        // shows 60 + 40 = 100,00 without a click on the list.
                                        EXPECT_TRUE(w->lbSelecionado->text().contains(u8("100,00")))
                                            << w->lbSelecionado->text().toStdString();
                                        digita(w, "edValorCreditado", u8("97,50"));
                                        EXPECT_EQ(w->edTaxaDeServicoP->text(), u8("2,5000%"));
                                        w->lcHistorico->setFocus();
                                        Teclado::Digita(u8("A"));
                                        digita(w, "edFornecedor", u8("6"));
                                        EXPECT_EQ(w->edFornecedorNome->text(), u8("REDE DE CARTÕES"));
                                        digitaData(w, "edDataDePagamento", u8("20032026"));
                                        w->lcContaCorrente->setFocus();
                                        Teclado::Digita(u8("B"));
                                        // The answer is queued before F12 because the success
                                        // message opens during the settlement and needs a reply
                                        // for the code to go on.
                                        caixas().answer(Funcoes::IDOK);
                                        Teclado::Pressiona(Qt::Key_F12);
                                        QApplication::processEvents();
                                        // Comparing the whole list of messages also proves that no
                                        // warning or question came up besides this one.
                                        EXPECT_EQ(caixas().texts(), QStringList{u8("Baixa efetuada com sucesso.")});
                                        EXPECT_EQ(w->lbContas->count(), 0);
                                        w->reject();
                                    });
    // Read from the database after the dialog has closed: both sales are paid into account 2, the
    // one chosen by typing its initial.
    EXPECT_EQ(conta("Natureza = 1 AND DataDePagamento IS NOT NULL AND ContaCorrente = 2"), 2);
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8("SELECT ValorPago FROM Contas WHERE Natureza = -1"))), Currency::fromDouble(2.5));
}

// Tab walks the card dialog as it reads, top to bottom: past the period (off for every date) to
// "Buscar", the card, the list, the payment date, the bank account and the fee's fields; no
// jump from the bank account back up to the period.
TEST_P(BaixaRapida, TabFollowsTheCardDialogFromTopToBottom)
{
    if (IsSkipped()) return;
    T_fmDLBaixaCC dialogo;
    JanelaModal::Com<T_fmDLBaixaCC>([&] { dialogo.exec(); },
                                    [&](T_fmDLBaixaCC *w) {
                                        w->lcCompetencia->setFocus();
                                        Teclado::Digita(u8("("));
                                        QStringList esperado{u8("buBuscar")};
                                        // Whether the branch can be chosen is not decided in this
                                        // test, so it is expected in the sequence only when it is
                                        // enabled.
                                        if (w->lcUnidade->isEnabled()) esperado << u8("lcUnidade");
                                        esperado << u8("lcCriterio") << u8("lbContas") << u8("buMarcar") << u8("buDesmarcar")
                                                 << u8("edDataDePagamento") << u8("lcContaCorrente")
                                                 << u8("edValorCreditado");
                                        // the keyboard's chain from the competence: what Tab
                                        // reaches (a list also drops down when entered)
                                        QStringList visitados;
                                        // The focus chain is a ring that also holds labels, inner
                                        // widgets and disabled fields. The walk keeps only what
                                        // Tab would stop at, and ends on coming back to the start
                                        // or after as many stops as are expected, so later fields
                                        // are not compared here.
                                        for (QWidget *f = w->lcCompetencia->nextInFocusChain();
                                             f && f != w->lcCompetencia && visitados.size() < esperado.size();
                                             f = f->nextInFocusChain())
                                            if ((f->focusPolicy() & Qt::TabFocus) && f->isEnabled() && f->isVisible()
                                                && w->isAncestorOf(f))
                                                visitados << f->objectName();
                                        EXPECT_EQ(visitados, esperado);
                                        // The fee's fields are checked apart from the walk, and by
                                        // focus policy alone, so their order is verified whether
                                        // or not they are enabled at this point.
                                        QWidget *depois = w->lcHistorico->nextInFocusChain();
                                        while (depois && !(depois->focusPolicy() & Qt::TabFocus)) depois = depois->nextInFocusChain();
                                        EXPECT_EQ(depois, w->edFornecedor);
                                        w->reject();
                                    });
}

// The cheque dialog lists the cheques with their bank, agency, number and series, all ticked by
// the search; "<-" and "->" untick and tick them all and the summary follows.
TEST_P(BaixaRapida, TheChequeListShowsEachChequeAndFollowsTheTicks)
{
    if (IsSkipped()) return;
    const qint32 a = nova(2, 50, {2026, 3, 10});
    nova(2, 25.5, {2026, 3, 11});
    T_fmDLBaixaCH dialogo;
    JanelaModal::Com<T_fmDLBaixaCH>([&] { dialogo.exec(); },
                                    [&](T_fmDLBaixaCH *w) {
                                        w->lcCompetencia->setFocus();
                                        Teclado::Digita(u8("("));
                                        QTest::mouseClick(w->buBuscar, Qt::LeftButton);
                                        ASSERT_EQ(w->lbContas->count(), 2);
                                        // The bank is padded to three digits, the number is
                                        // grouped by thousands and followed by its check digit,
                                        // then comes the series. The cheque due first is at the
                                        // top.
                                        EXPECT_TRUE(w->lbContas->item(0)->text().endsWith(
                                            FuncoesGerais::MultID(a) + u8(" 001/1234 n° 1.234.567-5 A")))
                                            << w->lbContas->item(0)->text().toStdString();
                                        EXPECT_EQ(w->lbSelecionado->text(), u8("Selecionados: 2   75,50"));
                                        QTest::mouseClick(w->buDesmarcar, Qt::LeftButton);
                                        EXPECT_EQ(w->lbSelecionado->text(), u8("Selecionados: 0   0,00"));
                                        // Ticking an item from code has to refresh the summary
                                        // just as the buttons do. The second cheque alone gives
                                        // 25,50, and the label turns singular for exactly one,
                                        // while zero keeps the plural.
                                        w->lbContas->item(1)->setCheckState(Qt::Checked);
                                        EXPECT_EQ(w->lbSelecionado->text(), u8("Selecionado: 1   25,50"));
                                        QTest::mouseClick(w->buMarcar, Qt::LeftButton);
                                        EXPECT_EQ(w->Marcadas().size(), 2);
                                        w->reject();
                                    });
}

// Tests written with TEST_P have no runs of their own until the suite is instantiated with its
// parameters, here the engines.
INSTANTIATE_ENGINES(BaixaRapida);
