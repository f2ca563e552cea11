// Instalments: the shares and due dates of a split, and the instalment dialog as the operator
// uses it on both engines: the contract history turning the options, the cheque numbers, one
// launch or one a month, and the sums that must still match the total.

#include "FixtureFinanceira.h"
#include "core/db/DataBase.h"
#include "finance/dlContas3.h"
#include "shell/dmVendas.h"
#include "core/db/dm.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

// Two fixed decimals and one space between the values let a whole split be compared as one string.
// An empty list gives an empty string, which is what the case of 50 in 0 instalments expects.
QString texto(const QList<Currency> &valores)
{
    QStringList l;
    for (Currency v : valores) l << QString::number(v.toDouble(), 'f', 2);
    return l.join(u' ');
}

QString texto(const QList<TDateTime> &datas)
{
    QStringList l;
    for (TDateTime d : datas) l << d.date().toString(QStringLiteral("dd/MM/yyyy"));
    return l.join(u' ');
}

} // namespace

TEST(Parcelamento, SharesCutToTheCentWithTheRemainderOnTheFirst)
{
    // In 100 / 3 the share is cut to 33.33, three of them make 99.99, and the missing 0.01 goes to
    // the first, giving 33.34. In 0.02 / 3 the three raised shares add up to 0.03, so a split may
    // exceed its total; ASumThatMissesTheTotalIsRefused relies on the dialog catching that.
    const struct {
        double total;
        int n;
        const char *esperado;
    } casos[] = {
        {100, 3, "33.34 33.33 33.33"},
        {10, 4, "2.50 2.50 2.50 2.50"},
        {0.02, 3, "0.01 0.01 0.01"},   // raised to a cent; the negative remainder is dropped
        {1000, 1, "1000.00"},
        {50, 0, ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(texto(dlContas3::Valores(Currency::fromDouble(c.total), c.n)), QString::fromLatin1(c.esperado))
            << c.total << " / " << c.n;
}

TEST(Parcelamento, MonthlyDueDatesKeepTheShortenedDay)
{
    // Each monthly date is reckoned from the one before it, not from the start: 31/01 becomes
    // 28/02, and March then stays on 28 instead of going back to 31. With a fixed interval the
    // days are simply added, so 31/01/2026 plus 30 is 02/03. The first date is the start itself.
    const struct {
        TDateTime inicio;
        bool mensal;
        int dias;
        const char *esperado;
    } casos[] = {
        {TDateTime::encode(2026, 1, 31), true, 0, "31/01/2026 28/02/2026 28/03/2026 28/04/2026"},
        {TDateTime::encode(2028, 1, 31), true, 0, "31/01/2028 29/02/2028 29/03/2028 29/04/2028"},
        {TDateTime::encode(2026, 1, 31), false, 30, "31/01/2026 02/03/2026 01/04/2026 01/05/2026"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(texto(dlContas3::Vencimentos(c.inicio, 4, c.mensal, c.dias)), QString::fromLatin1(c.esperado));
}

// Drives the instalment dialog through its own widgets. A test passes parcela an action; the
// action fills the fields with preenche, presses OK once to generate the rows, which linhas reads
// back, and once more to confirm and save them. Tests that do not end in a save close the window
// with cancela. After parcela returns, the test checks the database and the message boxes.
class ParcelasDb : public FinanceiroDb {
protected:
    using Acao = std::function<void(T_dlContas3 *)>;
    // JanelaModal::Com receives both the call that opens the modal dialog and the action that
    // operates it, so everything a test does to the window belongs inside the action.
    void parcela(const Acao &acao)
    {
        T_dlContas3 dl;
        JanelaModal::Com<T_dlContas3>([&] { dl.ExecuteInsert({}, {}, true); }, acao);
        // Read while the dialog object still exists, since it is destroyed at the end of this
        // method. After a saved split it holds the lowest account code written.
        primeira_ = dl.Conta;
    }
    void ok(T_dlContas3 *w) { QTest::mouseClick(w->buOK, Qt::LeftButton); }
    void cancela(T_dlContas3 *w)
    {
        // An action may reach this with the dialog already closed; a hidden window must not be
        // clicked.
        if (w->isVisible()) QTest::mouseClick(w->buCancelar, Qt::LeftButton);
    }
    // Supplier 5 and the date 31/01/2026 for both issue and due date are fixed here, and the
    // expected dates in the tests depend on them. The interval is left out on purpose: the test
    // must still type edDias or click chMensal before pressing OK.
    void preenche(T_dlContas3 *w, const char *historico, const char *total, const char *parcelas, const char *forma)
    {
        digita(w, "edHistorico", u8(historico));
        digita(w, "edFornecedor", QStringLiteral("5"));
        digitaData(w, "edDataDeEmissao", QStringLiteral("31/01/2026"));
        digitaData(w, "edDataDeVencimento", QStringLiteral("31/01/2026"));
        digita(w, "edValorDaConta", u8(total));
        digita(w, "edFormaDePagamento", u8(forma));
        digita(w, "edNumeroDeParcelas", u8(parcelas));
    }
    // The generated rows: value and due date of each.
    QString linhas(T_dlContas3 *w)
    {
        QStringList l;
        // This walks the dialog's own table, not a copy, so the current record is left at the end.
        // A caller that needs a certain row must select it afterwards.
        TMemTable *t = w->adParcelas;
        for (t->First(); !t->Eof(); t->Next())
            l << t->FieldByName(QStringLiteral("Parcela"))->DisplayText() + u' '
                     + QString::number(t->FieldByName(QStringLiteral("ValorDaConta"))->AsFloat(), 'f', 2) + u' '
                     + t->FieldByName(QStringLiteral("DataDeVencimento"))->AsDateTime().date().toString(
                         QStringLiteral("dd/MM"));
        return l.join(QStringLiteral(", "));
    }
    qint32 primeira_ = 0;
};

// "Visualizar" shows the split; OK there asks and saves; the first account is the result.
TEST_P(ParcelasDb, MonthlyInstalmentsFromTheThirtyFirst)
{
    // The answer has to be ready before the dialog runs, because the question appears inside the
    // second OK, while the action is still executing.
    caixas().answer(Funcoes::IDYES);
    parcela([&](T_dlContas3 *w) {
        preenche(w, "2.01", "100", "3", "1");
        QTest::mouseClick(w->chMensal, Qt::LeftButton);
        ASSERT_TRUE(w->tbParametros->FieldByName(QStringLiteral("Dias_MesmoDia"))->AsBoolean());
        // A monthly split takes its dates from the calendar, so the number of days has no use and
        // its edit is closed.
        EXPECT_FALSE(w->edDias->isEnabled());
        ok(w);
        EXPECT_EQ(w->pcPaginas->currentWidget(), w->tsVisualizar);
        EXPECT_EQ(linhas(w), QStringLiteral("1/3 33.34 31/01, 2/3 33.33 28/02, 3/3 33.33 28/03"));
        ok(w);
    });
    EXPECT_EQ(caixas().texts(), QStringList{u8("Você realmente deseja realizar este parcelamento?")});
    EXPECT_EQ(conta(), 3);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT MIN(Código) FROM Contas"))), primeira_);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT COUNT(*) FROM Contas WHERE Parcelas = 3 AND Natureza = -1"))), 3);
}

// A contract history turns the monthly split on and the single launch off.
TEST_P(ParcelasDb, AContractHistoryMakesTheSplitMonthly)
{
    parcela([&](T_dlContas3 *w) {
        // The single launch is switched on first; otherwise finding it off later would not show
        // that the contract history turned it off.
        QTest::mouseClick(w->chMesmaCompetencia, Qt::LeftButton);
        ASSERT_TRUE(w->tbParametros->FieldByName(u8("Dias_MesmaEmissão"))->AsBoolean());
        digita(w, "edHistorico", QStringLiteral("1.70"));
        EXPECT_TRUE(w->tbParametros->FieldByName(QStringLiteral("Dias_MesmoDia"))->AsBoolean());
        EXPECT_FALSE(w->tbParametros->FieldByName(u8("Dias_MesmaEmissão"))->AsBoolean());
        EXPECT_EQ(w->cbNatureza->currentText(), QStringLiteral("Receita"));
        cancela(w);
    });
}

// One launch for the whole split, or one launch per instalment a month apart.
TEST_P(ParcelasDb, SameCompetenceWritesOneLaunchOtherwiseOneAMonth)
{
    for (const bool mesma : {true, false}) {
        // Each pass starts from empty tables so that the counts below belong to it alone. Accounts
        // go before the launches they refer to.
        conn().Execute(QStringLiteral("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos"));
        caixas().answer(Funcoes::IDYES);
        parcela([&](T_dlContas3 *w) {
            preenche(w, "2.01", "90", "3", "1");
            digita(w, "edDias", QStringLiteral("10"));
            // A click toggles the box instead of setting it, so it is clicked just when its state
            // differs from the one this pass needs.
            if (mesma != w->tbParametros->FieldByName(u8("Dias_MesmaEmissão"))->AsBoolean())
                QTest::mouseClick(w->chMesmaCompetencia, Qt::LeftButton);
            ok(w);
            // The due dates are ten days apart in both passes: the option changes the launches,
            // not the instalments.
            EXPECT_EQ(linhas(w), QStringLiteral("1/3 30.00 31/01, 2/3 30.00 10/02, 3/3 30.00 20/02"));
            ok(w);
        });
        EXPECT_EQ(conta(), 3) << mesma;
        const TSqlRows r = conn().Select(u8("SELECT DataDeEmissão, ValorDoLançamento FROM Lançamentos ORDER BY DataDeEmissão"));
        if (mesma) {
            ASSERT_EQ(r.rows.size(), 1);
            EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(r.rows[0][1]), 90);
        } else {
            ASSERT_EQ(r.rows.size(), 3);
            QStringList emissoes;
            for (const auto &l : r.rows) {
                // The launches step by month from 31/01 even though the due dates step by ten
                // days, and they keep the shortened day: 28/02, then 28/03.
                emissoes << l[0].value<TDateTime>().date().toString(QStringLiteral("dd/MM"));
                EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(l[1]), 30);
            }
            EXPECT_EQ(emissoes, (QStringList{QStringLiteral("31/01"), QStringLiteral("28/02"), QStringLiteral("28/03")}));
        }
    }
}

// A cheque number given for the split numbers the instalments' cheques one after another.
TEST_P(ParcelasDb, ChequeNumbersFollowEachOther)
{
    conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (341, 'BANCO TRES')"));
    caixas().answer(Funcoes::IDYES);
    parcela([&](T_dlContas3 *w) {
        preenche(w, "2.01", "300", "3", "2");
        digita(w, "edDias", QStringLiteral("30"));
        // a payable's cheque is written on the bank account: its page comes forward
        digita(w, "edContaCorrente", QStringLiteral("1"));
        ASSERT_EQ(w->pcPaginas->currentWidget(), w->tsCheque);
        digita(w, "edCheque_Banco", QStringLiteral("341"));
        digita(w, "edCheque_Agencia", QStringLiteral("1234"));
        digita(w, "edCheque_Conta2", QStringLiteral("56789"));
        digita(w, "edCheque_DVConta2", QStringLiteral("1"));
        digita(w, "edCheque_Serie", QStringLiteral("A"));
        digita(w, "edCheque_Numero", QStringLiteral("1001"));
        digita(w, "edCheque_DVNumero", QStringLiteral("7"));
        digita(w, "edCheque_Titular", QStringLiteral("BAR DO PORTO"));
        digita(w, "edCheque_Favorecido", QStringLiteral("BEBIDAS SA"));
        ok(w);
        ASSERT_EQ(w->pcPaginas->currentWidget(), w->tsVisualizar);
        ok(w);
    });
    EXPECT_EQ(caixas().texts(), QStringList{u8("Você realmente deseja realizar este parcelamento?")});
    const TSqlRows r = conn().Select(u8("SELECT H.Número, H.DVNúmero, H.Banco FROM Contas_CH H "
                                        "INNER JOIN Contas C ON C.Código = H.Conta ORDER BY C.Parcela"));
    ASSERT_EQ(r.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Funcoes::VarAsInteger(r.rows[i][0]), 1001 + i);
        // The digit 7 typed for the first cheque is not carried over; all three are stored with X.
        EXPECT_EQ(Funcoes::VarAsString(r.rows[i][1]), QStringLiteral("X"));
        EXPECT_EQ(Funcoes::VarAsInteger(r.rows[i][2]), 341);
    }
}

// Instalments whose sum differs from the total are refused, nothing written: the shares of
// 0.02 in three, and a share edited in the grid.
TEST_P(ParcelasDb, ASumThatMissesTheTotalIsRefused)
{
    const QString recusa = u8("Desculpe, o valor total das parcelas não coincide com o campo \"Valor total\".");
    caixas().answer(Funcoes::IDYES);
    parcela([&](T_dlContas3 *w) {
        // Three shares of 0.01 make 0.03 against a total of 0.02, so the generated rows themselves
        // miss the total without any editing.
        preenche(w, "2.01", "0,02", "3", "1");
        digita(w, "edDias", QStringLiteral("30"));
        ok(w);
        EXPECT_EQ(linhas(w), QStringLiteral("1/3 0.01 31/01, 2/3 0.01 02/03, 3/3 0.01 01/04"));
        ok(w);
        EXPECT_TRUE(w->isVisible());
        cancela(w);
    });
    // The order matters: the sum is checked after the operator has confirmed, so the question
    // comes before the refusal.
    EXPECT_EQ(caixas().texts(), (QStringList{u8("Você realmente deseja realizar este parcelamento?"), recusa}));
    EXPECT_EQ(conta(), 0);

    caixas().clear();
    // One yes for the save that is refused and one for the save that goes through.
    caixas().answer({Funcoes::IDYES, Funcoes::IDYES});
    parcela([&](T_dlContas3 *w) {
        preenche(w, "2.01", "100", "2", "1");
        digita(w, "edDias", QStringLiteral("30"));
        ok(w);
        // the second share typed over in the grid
        TDBGrid *g = w->grParcelas;
        // The keyboard calls below name no widget, so the grid must have the focus before F2 opens
        // the cell.
        g->setFocus();
        // The column is found by its heading, so the test does not depend on the order of the
        // grid's columns.
        int visivel = 0;
        while (visivel < g->model()->columnCount()
               && g->model()->headerData(visivel, Qt::Horizontal).toString() != QStringLiteral("Valor"))
            ++visivel;
        g->setCurrentIndex(g->model()->index(1, visivel));
        Teclado::Pressiona(Qt::Key_F2);
        Teclado::Digita(QStringLiteral("60"));
        Teclado::Pressiona(Qt::Key_Return);
        // 50 + 60 is 110 against a total of 100, and the first share is not adjusted to make up
        // for it.
        EXPECT_EQ(linhas(w), QStringLiteral("1/2 50.00 31/01, 2/2 60.00 02/03"));
        ok(w);
        EXPECT_TRUE(w->isVisible());
        // the total is where the operator mends it; the next OK splits it again
        EXPECT_EQ(w->pcPaginas->currentWidget(), w->tsConta);
        ok(w);
        // Splitting again discards the typed 60.
        EXPECT_EQ(linhas(w), QStringLiteral("1/2 50.00 31/01, 2/2 50.00 02/03"));
        ok(w);
    });
    EXPECT_EQ(caixas().texts(), (QStringList{u8("Você realmente deseja realizar este parcelamento?"), recusa,
                                             u8("Você realmente deseja realizar este parcelamento?")}));
    EXPECT_EQ(conta(), 2);
}

// Each instalment's payment form shows by name in the grid and is picked from its list in the
// cell, typed by its first letters; the row keeps the form's code.
TEST_P(ParcelasDb, AnInstalmentsPaymentFormIsPickedByNameInTheGrid)
{
    // Declared outside the action so that it outlives the dialog, with its data sets prepared
    // before the dialog opens.
    T_dmVendas modulo;
    dm::PrepareDataSets(&modulo);
    parcela([&](T_dlContas3 *w) {
        preenche(w, "2.01", "100", "2", "1");
        digita(w, "edDias", QStringLiteral("30"));
        ok(w);
        ASSERT_EQ(w->pcPaginas->currentWidget(), w->tsVisualizar);
        TDBGrid *g = w->grParcelas;
        int coluna = 0;
        while (coluna < g->model()->columnCount()
               && g->model()->headerData(coluna, Qt::Horizontal).toString() != QStringLiteral("Forma"))
            ++coluna;
        // If no heading matches, the loop ends at the column count, which is no valid column; the
        // test stops here instead of reading an empty cell.
        ASSERT_LT(coluna, g->model()->columnCount()) << "no column names the payment form";
        EXPECT_EQ(g->model()->data(g->model()->index(0, coluna)).toString(), QStringLiteral("DINHEIRO"));
        g->setFocus();
        g->setCurrentIndex(g->model()->index(1, coluna));
        Teclado::Pressiona(Qt::Key_F2);
        // F2 moves the focus into the cell's editor. The cast gives null when that editor is not a
        // combo box.
        auto *lista = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_NE(lista, nullptr) << "the cell offers no list";
        Teclado::Digita(u8("CART"));
        EXPECT_EQ(lista->currentText(), u8("CARTÃO"));
        Teclado::Pressiona(Qt::Key_Return);
        QApplication::processEvents();   // the view takes the cell's value once the key is done
        EXPECT_EQ(g->model()->data(g->model()->index(1, coluna)).toString(), u8("CARTÃO"));
        TMemTable *t = w->adParcelas;
        t->First();
        // The first row still has code 1, so the choice made in the second row touched that row
        // alone.
        EXPECT_EQ(t->FieldByName(QStringLiteral("FormaDePagamento"))->AsInteger(), 1);
        t->Next();
        EXPECT_EQ(t->FieldByName(QStringLiteral("FormaDePagamento"))->AsInteger(), 3);
        cancela(w);
    });
}

// Supplies the engines to the TEST_P cases of ParcelasDb. The two Parcelamento tests are plain
// TESTs on pure calculations and need no database.
INSTANTIATE_ENGINES(ParcelasDb);
