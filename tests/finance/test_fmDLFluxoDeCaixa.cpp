// The cash flow over a fixture month on both engines: settled accounts on their payment day
// (EF), open ones on their due day (PR), the running balances with open amounts counting as
// effected only after today, the opening balance, transfers left out, the accounts behind a
// cell, the selection's sum, the printed total and the spreadsheet read back.

#include "shell/FuncoesForm.h"
#include "FixtureFinanceira.h"
#include "Planilha.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "finance/fmDLFluxoDeCaixa.h"
#include "shell/DataBaseForm.h"
#include "shell/relatorios/Relatorio.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLabel>

using fmDLFluxoDeCaixa::TDia;
using fmDLFluxoDeCaixa::TOpcoes;

namespace {

// Fixture for the cash-flow tests, on top of the financial database. SetUp pins today to noon of
// 15 December 2026 through the Hoje hook and adds eight accounts whose dates fall before, inside
// and after the points that matter to the calculation. The tests call Calcula and Detalhe
// directly, or open the window, and compare what comes back through texto() and contas(), which
// turn rows and conditions into short comparable values. TearDown puts the shared hooks back,
// since some of them capture this object or a test's locals.
class Fluxo : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        // The base SetUp can skip or fail when its engine is not usable; returning here keeps the
        // inserts off a database that was not prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        hoje_ = TDateTime::encode(2026, 12, 15, 12, 0);
        // Captures this and reads hoje_ at call time, so a test may move the day after SetUp and
        // the window follows. It must not outlive the fixture.
        fmDLFluxoDeCaixa::Hoje = [this] { return hoje_; };
        // Order matters: the launches 500, 600 and 700 go in before the accounts that name them,
        // and history 1.90 before launch 700, which uses it.
        for (const char *sql : {
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'BANCO', 1, 'B')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('1.90', 'TRANSFERÊNCIA', '190', 1, 0, 210, 2147483647)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente) VALUES (500, 1, '1.01', '7')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor) VALUES (600, 1, '2.01', '5')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico) VALUES (700, 1, '1.90')",
                 // 1 received on the 5th; 2 paid on the 5th; 3 open, due on the 10th (past);
                 // 4 open payable due on the 20th (future); 5 open, due in November; 6 received
                 // in November; 7 and 8 a transfer on the 8th
                 "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "ValorPago, DataDePagamento, ContaCorrente) VALUES "
                 "(1, 500, 1, 1, '2026-12-03 00:00:00.000', 100, 100, '2026-12-05 10:00:00.000', 1), "
                 "(2, 600, -1, 1, '2026-12-05 00:00:00.000', 30, 30, '2026-12-05 16:00:00.000', 1), "
                 "(3, 500, 1, 1, '2026-12-10 00:00:00.000', 50, NULL, NULL, NULL), "
                 "(4, 600, -1, 1, '2026-12-20 00:00:00.000', 40, NULL, NULL, NULL), "
                 "(5, 500, 1, 1, '2026-11-20 00:00:00.000', 70, NULL, NULL, NULL), "
                 "(6, 500, 1, 1, '2026-11-25 00:00:00.000', 200, 200, '2026-11-25 09:00:00.000', 1), "
                 "(7, 700, -1, 1, '2026-12-08 00:00:00.000', 500, 500, '2026-12-08 11:00:00.000', 1), "
                 "(8, 700, 1, 1, '2026-12-08 00:00:00.000', 500, 500, '2026-12-08 11:00:00.000', 2)",
             })
            conn().Execute(u8(sql));
    }
    // GoogleTest runs this after a skipped SetUp as well, so it just resets hooks and needs
    // nothing SetUp created.
    void TearDown() override
    {
        fmDLFluxoDeCaixa::Hoje = [] { return TDateTime::now(); };
        // The window test stores lambdas here and in OpenSpreadsheet that capture its locals by
        // reference; left in place, a later call would write to dead variables.
        fmDLFluxoDeCaixa::MostraContas = {};
        DataBaseForm::OpenSpreadsheet = {};
        FinanceiroDb::TearDown();
    }
    // "dd ER ED ET AR AD TT" per row, amounts in whole reais.
    static QStringList texto(const QList<TDia> &linhas)
    {
        QStringList r;
        // A row without a positive date is the opening balance and prints as "SI". The first arg
        // fills %1, and the call with six strings fills %2 to %7 in one pass.
        for (const TDia &l : linhas)
            r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(l.Data.value() <= 0 ? QStringLiteral("SI") : l.Data.date().toString(QStringLiteral("dd")))
                     .arg(l.ER.toString(), l.ED.toString(), l.ET.toString(), l.AR.toString(), l.AD.toString(),
                          l.TT.toString());
        return r;
    }
    // Runs a cell's conditions against the database and returns the account codes in order, so a
    // drill-down is judged by the rows it finds and not by its SQL text.
    QList<int> contas(const fmDLEdicaoDeContas_LC::TCondicoes &c)
    {
        TQuery q;
        // The condition lines are joined by line breaks alone, so they must bring their own
        // connectives, and there must be at least one or WHERE would be left empty. Aliases C and
        // L are the names they can use.
        q.SetSQL(u8("SELECT C.Código FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código WHERE ") +
                 c.Linhas.join(u'\n') + u8(" ORDER BY C.Código"));
        // Parametros and Valores run in parallel: the position of a name in the first picks its
        // value in the second, whatever order the query lists its parameters in.
        for (int i = 0; i < q.Parameters().Count(); ++i)
            q.Parameters().Items(i).Value = c.Valores.value(int(c.Parametros.indexOf(q.Parameters().Items(i).Name)));
        q.Open();
        QList<int> r;
        for (q.First(); !q.Eof(); q.Next()) r << q.Fields().first()->AsInteger();
        return r;
    }
    TDateTime hoje_;
};

TEST_P(Fluxo, TheMonthPlacesEffectedAndProjectedAndCarriesBothBalances)
{
    if (IsSkipped()) return;
    TOpcoes o;
    // Traced with today on the 15th: day 5 gives 100 - 30 = 70 in both balances; on day 10 the
    // open 50 lifts just the projected one to 120; on day 20 the open 40 lowers both, to 30 and
    // 80.
    EXPECT_EQ(texto(fmDLFluxoDeCaixa::Calcula(o, hoje_)),
              (QStringList{u8("05 100 30 70 0 0 70"), u8("10 0 0 70 50 0 120"), u8("20 0 0 30 0 40 80")}))
        << "the open amount of the 20th counts as effected, the 10th's does not";
    // With the opening balance, November's 200 received and 70 still open come first as 200 and
    // 270, and each later balance rises by the same amounts: day 20 goes from 30 and 80 to 230 and
    // 350.
    o.Acumulado = true;
    EXPECT_EQ(texto(fmDLFluxoDeCaixa::Calcula(o, hoje_)),
              (QStringList{u8("SI 200 0 200 70 0 270"), u8("05 100 30 270 0 0 340"), u8("10 0 0 270 50 0 390"),
                           u8("20 0 0 230 0 40 350")}));
    o.Acumulado = false;
    // The two halves of the transfer add a row for day 8 with 500 in and 500 out, which leaves
    // both balances at 70.
    o.Transferencias = true;
    EXPECT_EQ(texto(fmDLFluxoDeCaixa::Calcula(o, hoje_)),
              (QStringList{u8("05 100 30 70 0 0 70"), u8("08 500 500 70 0 0 70"), u8("10 0 0 70 50 0 120"),
                           u8("20 0 0 30 0 40 80")}));
    o.Transferencias = false;
    // Accounts 3 and 4 have no ContaCorrente while they are open, so filtering on account 1 drops
    // them and leaves the two settled on day 5.
    o.ContaCorrente = 1;
    EXPECT_EQ(texto(fmDLFluxoDeCaixa::Calcula(o, hoje_)), (QStringList{u8("05 100 30 70 0 0 70")}));
    o = TOpcoes();
    o.Periodo = 2;
    // Both ends are midnight of the 5th, yet payments at 10:00 and 16:00 must appear: the end date
    // covers its whole day.
    o.De = o.Ate = TDateTime::encode(2026, 12, 5);
    EXPECT_EQ(texto(fmDLFluxoDeCaixa::Calcula(o, hoje_)), (QStringList{u8("05 100 30 70 0 0 70")}));
}

// Each column code narrows the day in its own way: ER to receipts, ED to payments, ET to both, AR
// to open receivables. A cell that showed one sum and listed other accounts would fail here.
TEST_P(Fluxo, ACellListsExactlyItsAccounts)
{
    if (IsSkipped()) return;
    TOpcoes o;
    const TDateTime dia5 = TDateTime::encode(2026, 12, 5), dia8 = TDateTime::encode(2026, 12, 8);
    const TDateTime dia10 = TDateTime::encode(2026, 12, 10);
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, dia5, u8("ER"))), QList<int>{1});
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, dia5, u8("ED"))), QList<int>{2});
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, dia5, u8("ET"))), (QList<int>{1, 2}));
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, dia10, u8("AR"))), QList<int>{3});
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, dia8, u8("ET"))), QList<int>{}) << "transfers off";
    // An empty date stands for the opening row, so the search reaches back before the month:
    // account 6 was received in November and account 5, due then, is still open. Acumulado is off
    // here and does not matter.
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, TDateTime(), u8("ER"))), QList<int>{6});
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, TDateTime(), u8("AR"))), QList<int>{5});
    // Same cell as the empty one above, now with transfers on: both halves, 7 and 8, are listed.
    o.Transferencias = true;
    EXPECT_EQ(contas(fmDLFluxoDeCaixa::Detalhe(o, hoje_, dia8, u8("ET"))), (QList<int>{7, 8}));
}

// Today's date is red with white text, a negative amount red; every other cell keeps the
// grid's colours.
TEST_P(Fluxo, TodaysDateAndNegativeAmountsStandOut)
{
    if (IsSkipped()) return;
    // Moved to the 10th because account 3 gives that day a row; the 15th has none, so no date cell
    // could be red. It is set before the window is built.
    hoje_ = TDateTime::encode(2026, 12, 10, 12, 0);
    // paid on the 9th beyond what came in: the effected balance goes negative
    conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                      "ValorPago, DataDePagamento, ContaCorrente) VALUES "
                      "(9, 600, -1, 1, '2026-12-09 00:00:00.000', 200, 200, '2026-12-09 10:00:00.000', 1)"));
    T_fmDLFluxoDeCaixa w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *m = w.gvFluxo->model();
    const int data = w.gvFluxo->Model()->ColumnOf(w.tbFluxo->FieldByName(u8("Data")));
    QStringList vermelhos, hoje;
    for (int r = 0; r < m->rowCount(); ++r) {
        // The date cell's text begins with the two-digit day, which labels the row in both lists.
        const QString dia = m->data(m->index(r, data)).toString().left(2);
        if (m->data(m->index(r, data), Qt::BackgroundRole).value<QColor>() == FuncoesForm::MyMoneyRed()) {
            EXPECT_EQ(m->data(m->index(r, data), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
            hoje << dia;
        }
        for (int c = 0; c < m->columnCount(); ++c) {
            if (c == data) continue;
            // Holds for today's row too: the red background belongs to the date cell alone.
            EXPECT_FALSE(m->data(m->index(r, c), Qt::BackgroundRole).isValid());
            if (m->data(m->index(r, c), Qt::ForegroundRole).value<QColor>() == FuncoesForm::MyMoneyRed())
                vermelhos << dia + u':' + m->data(m->index(r, c)).toString();
        }
    }
    EXPECT_EQ(hoje, QStringList{u8("10")});
    // Day 5 left 70 and the 200 paid on the 9th takes it to -130, shown in parentheses.
    EXPECT_TRUE(vermelhos.contains(u8("09:(130,00)"))) << vermelhos.join(u' ').toStdString();
    // The converse check: a red amount without a parenthesis would be a positive one coloured by
    // mistake.
    for (const QString &v : std::as_const(vermelhos)) EXPECT_TRUE(v.contains(u'(')) << v.toStdString();
}

TEST_P(Fluxo, TheWindowSumsTheSelectionDrillsDownPrintsAndExports)
{
    if (IsSkipped()) return;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Points the session's working folder at a temporary directory, deleted when pasta goes out of
    // scope.
    Funcoes::InfoSessao().PastaDeTrabalho = pasta.path() + u'/';
    QString aberta;
    // Replaces opening the file with noting its path, so no spreadsheet program starts during the
    // test.
    DataBaseForm::OpenSpreadsheet = [&](const QString &f) {
        aberta = f;
        return true;
    };
    fmDLEdicaoDeContas_LC::TCondicoes detalhe;
    fmDLFluxoDeCaixa::MostraContas = [&](const fmDLEdicaoDeContas_LC::TCondicoes &c) { detalhe = c; };
    T_fmDLFluxoDeCaixa w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Days 5, 10 and 20; the transfer's day 8 stays out by default.
    ASSERT_EQ(w.Linhas().size(), 3);
    EXPECT_EQ(w.gvFluxo->model()->rowCount(), 3);
    // ER and ED of the 5th: 100 - 30
    auto *m = w.gvFluxo->model();
    // every day ("dd/mm/yyyy, ddd") and amount shows whole in its column
    const QFontMetrics metricas(w.gvFluxo->font());
    for (int c = 0; c < m->columnCount(); ++c)
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString texto = m->data(m->index(r, c)).toString();
            // Strictly greater, so a text exactly as wide as its column, which would leave no
            // margin, also fails.
            EXPECT_GT(w.gvFluxo->columnWidth(c), metricas.horizontalAdvance(texto)) << texto.toStdString();
        }
    // Columns are found through their fields, so the test survives a change in the grid's column
    // order.
    const int er = w.gvFluxo->Model()->ColumnOf(w.tbFluxo->FieldByName(u8("ER")));
    const int ed = w.gvFluxo->Model()->ColumnOf(w.tbFluxo->FieldByName(u8("ED")));
    w.gvFluxo->selectionModel()->select(m->index(0, er), QItemSelectionModel::Select);
    // Select without Clear adds to the selection, so both cells count; the expense enters with a
    // minus sign, giving 70 and not 130.
    w.gvFluxo->selectionModel()->select(m->index(0, ed), QItemSelectionModel::Select);
    EXPECT_EQ(w.SomaDaSelecao().toString(), u8("70"));
    EXPECT_TRUE(w.lbSomaDaSelecao->text().endsWith(u8("70,00"))) << w.lbSomaDaSelecao->text().toStdString();

    // Goes through the MostraContas hook, which leaves the cell's conditions in detalhe for
    // contas() to run.
    w.Detalha(0, er);
    EXPECT_EQ(contas(detalhe), QList<int>{1});

    T_fmDLFluxoDeCaixa_RL relatorio(w.Linhas());
    ASSERT_TRUE(relatorio.Prepare());
    const QString impresso = relatorio.qrRelatorio->AsText();
    EXPECT_TRUE(impresso.contains(u8("Total:"))) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains(u8("05/12/2026"))) << impresso.toStdString();

    const QString arquivo = w.Exporta();
    EXPECT_EQ(aberta, arquivo);
    QByteArray textos;
    // Joins the parts of the file, so the check does not depend on which one holds the texts.
    for (const QByteArray &parte : Planilha::Partes(arquivo)) textos += parte;
    EXPECT_TRUE(textos.contains("Receitas (EF)")) << textos.constData();
    EXPECT_TRUE(textos.contains("20/12/2026")) << textos.constData();

    // Esc in the list presses "Fechar", as in every report dialog, and the window closes.
    w.gvFluxo->setFocus();
    QTest::keyClick(w.gvFluxo, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible()) << "Esc left the cash flow open";
}

// A TEST_P suite runs nothing until it is instantiated; this line gives the tests above their
// engines.
INSTANTIATE_ENGINES(Fluxo);

} // namespace
