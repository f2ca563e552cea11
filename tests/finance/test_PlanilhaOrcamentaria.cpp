// The budget on both engines: the forecasts register (a month typed carries into the months
// after it, only analytic histories, what was realised of exactly the row's history), and the
// spreadsheet's three passes over a fixture (month rows and line totals, a month of mixed
// natures, the shares and period totals with the running ones, the transfers left out or
// signed, the branches apart without planned amounts, another mask's levels), written to the
// temporary table and to an .xlsx read back with its criteria in the first cell.

#include "FixtureFinanceira.h"
#include "Planilha.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "finance/PlanilhaOrcamentaria.h"
#include "finance/fmDBPrevisoesOrcamentarias.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

using PlanilhaOrcamentaria::TLinha;
using PlanilhaOrcamentaria::TParametros;

namespace {

// Holds the small budget year that every expected row below is worked out from: sales planned at
// 500 in January, rent at 100 a month, and nine accounts of which seven are paid and not removed.
// Changing an amount here moves month rows, line totals and running totals together, so the
// literals in the tests have to be recalculated with it.
class Orcamento : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked again here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Rows go in parents first: branch and history, then the launches naming them, then the
        // accounts naming the launches. The NULL forecasts of 1.01 count as nothing planned, which
        // is why sales have no February row.
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome, Sigla) VALUES (2, 'FILIAL', 'FIL')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('1.90', 'TRANSFERÊNCIA', '190', 1, 1, 210, 2147483647)",
                 "INSERT INTO Históricos_Previsões (Exercício, Histórico, P01, P02, P03) VALUES "
                 "(2026, '1.01', 500, NULL, NULL), (2026, '2.01', 100, 100, 100)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico) VALUES (500, 1, '1.01'), (501, 1, '1.70'), "
                 "(600, 2, '2.01'), (700, 1, '1.90')",
                 // January: 450 of sales, 100 of rent, a transfer of 300; February: 120 of rent and
                 // the contracts with both natures (80 and 30); one open account, one removed
                 "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "ValorPago, DataDePagamento) VALUES "
                 "(1, 500, 1, 1, '2026-01-10 00:00:00.000', 450, 450, '2026-01-10 10:00:00.000'), "
                 "(2, 600, -1, 2, '2026-01-05 00:00:00.000', 100, 100, '2026-01-05 10:00:00.000'), "
                 "(3, 600, -1, 2, '2026-02-05 00:00:00.000', 120, 120, '2026-02-05 10:00:00.000'), "
                 "(4, 501, 1, 1, '2026-02-07 00:00:00.000', 80, 80, '2026-02-07 10:00:00.000'), "
                 "(5, 501, -1, 1, '2026-02-08 00:00:00.000', 30, 30, '2026-02-08 10:00:00.000'), "
                 "(6, 700, -1, 1, '2026-01-20 00:00:00.000', 300, 300, '2026-01-20 10:00:00.000'), "
                 "(7, 700, 1, 1, '2026-01-20 00:00:00.000', 300, 300, '2026-01-20 10:00:00.000'), "
                 "(8, 500, 1, 1, '2026-01-25 00:00:00.000', 999, NULL, NULL), "
                 "(9, 500, 0, 1, '2026-01-25 00:00:00.000', 999, 999, '2026-01-25 10:00:00.000')",
             })
            conn().Execute(u8(sql));
    }
    // Puts back what lives outside the test object. The mask setting is rewritten for all tests,
    // not just the one that changes it, and before the base TearDown, while the database is still
    // in use; a skipped test has nothing to restore.
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("Históricos\\Formato"), QString());
            Funcoes::ResetConfig();
        }
        // The dialog test installs a lambda that captures a local variable by reference, so the
        // hook must not outlive that test.
        DataBaseForm::OpenSpreadsheet = {};
        FinanceiroDb::TearDown();
    }
    // Basis 3 selects accounts by payment date. Branch, transfers and the splitting by branch keep
    // their defaults, and callers get a copy they can alter freely.
    static TParametros janeiroAFevereiro()
    {
        TParametros p;
        p.Competencia = 3;
        p.MesInicial = 1, p.AnoInicial = 2026, p.MesFinal = 2, p.AnoFinal = 2026;
        return p;
    }
    // "Nível1|Nível3|Ano|Mês|Natureza|Previsto|Realizado|Diferença" per row.
    static QStringList texto(const QList<TLinha> &linhas)
    {
        // A null nature is printed as "-" so that a line total can be told from a month of mixed
        // natures, which prints 0. Percentages, Nível2, branch and payment form are not in the
        // text and are checked through acha instead.
        QStringList r;
        for (const TLinha &l : linhas)
            r << QStringList{l.Nivel1, l.Nivel3, l.Ano, l.Mes, l.Natureza.isNull() ? u8("-") : l.Natureza.toString(),
                             l.Previsto.toString(), l.Realizado.toString(), l.Diferenca.toString()}
                     .join(u'|');
        return r;
    }
    // Returns the first match as a pointer into the caller's list, so the list must be a named
    // variable that outlives it. The result is null when no row matches, hence the ASSERT_NE
    // before each use.
    static const TLinha *acha(const QList<TLinha> &linhas, const char *nivel3, const char *mes)
    {
        for (const TLinha &l : linhas)
            if (l.Nivel3 == u8(nivel3) && l.Mes == u8(mes)) return &l;
        return nullptr;
    }
};

// January's total is 500 - 100 = 400 planned and 450 - 100 = 350 realised. February realises -120,
// not -10: the 110 of contracts has nature 0 and adds nothing to the signed total. The running
// totals are then 400 - 100 = 300 and 350 - 120 = 230. The difference is realised less planned for
// income (450 - 500 = -50) and planned less realised for expenses (100 - 120 = -20).
TEST_P(Orcamento, TheThreePassesMakeMonthsLineTotalsSharesAndRunningTotals)
{
    if (IsSkipped()) return;
    const QList<TLinha> linhas = PlanilhaOrcamentaria::Calcula(janeiroAFevereiro());
    const QStringList t = texto(linhas);
    for (const char *esperada : {
             // natures +1 and -1 in one month: nature 0, no difference
             "1 RECEITAS|CONTRATOS|2026|fevereiro|0|0|110|0", "1 RECEITAS|CONTRATOS|Total|.|-|0|110|0",
             // February had nothing planned nor realised for sales: no month row
             "1 RECEITAS|VENDAS|2026|janeiro|1|500|450|-50", "1 RECEITAS|VENDAS|Total|.|-|500|450|0",
             "2 DESPESAS|ALUGUEL|2026|janeiro|-1|100|100|0", "2 DESPESAS|ALUGUEL|2026|fevereiro|-1|100|120|-20",
             "2 DESPESAS|ALUGUEL|Total|.|-|200|220|0",
             // the periods' signed totals and the running ones
             "Total|.|2026|janeiro|0|400|350|-50", "Total Acumulado|.|2026|janeiro|0|400|350|-50",
             "Total|.|2026|fevereiro|0|-100|-120|-20", "Total Acumulado|.|2026|fevereiro|0|300|230|-70",
             // the line totals' period: nothing of their own, the running totals of all
             "Total|.|Total|.|0|0|0|0", "Total Acumulado|.|Total|.|0|300|230|-70"})
        EXPECT_TRUE(t.contains(u8(esperada))) << esperada << "\n" << t.join(u'\n').toStdString();
    // Two rows for contracts, two for sales and three for rent make seven; a total and a running
    // total for January, February and the line totals' period add six.
    EXPECT_EQ(t.size(), 13) << t.join(u'\n').toStdString();
    EXPECT_FALSE(t.join(u'\n').contains(u8("TRANSFERÊNCIA")));

    const TLinha *aluguel = acha(linhas, "ALUGUEL", "janeiro");
    ASSERT_NE(aluguel, nullptr);
    // Shares are taken within the row's own group: rent is the one expense planned in January, so
    // it is 100% of it.
    EXPECT_DOUBLE_EQ(aluguel->PercentualPrevisto, 100);
    // The share of revenue divides by January's realised income, 100 / 450 or about 22.2%. The 300
    // received as a transfer is not part of that base.
    EXPECT_NEAR(aluguel->PercentualReceita, 100.0 / 450 * 100, 1e-9);
    const TLinha *vendas = acha(linhas, "VENDAS", "janeiro");
    ASSERT_NE(vendas, nullptr);
    EXPECT_DOUBLE_EQ(vendas->PercentualRealizado, 100);
    // An income row has no share of revenue, even though sales are all of January's income.
    EXPECT_DOUBLE_EQ(vendas->PercentualReceita, 0);
    EXPECT_EQ(vendas->Nivel2, u8("VENDAS"));
}

TEST_P(Orcamento, TransfersBranchesAndTheRangeChangeTheRows)
{
    if (IsSkipped()) return;
    // Each case alters a fresh copy of the January to February parameters, then lists rows that
    // must appear and rows that must not. Cases with more to prove than the row text shows are
    // recognised by their parameters inside the loop.
    struct Caso {
        const char *nome;
        std::function<void(TParametros &)> muda;
        QStringList presentes, ausentes;
    } casos[] = {
        {"transfers shown are signed by each account's side",
         [](TParametros &p) { p.Transferencias = true; },
         // -300 and +300: nothing left (unsigned, it would read 600)
         {u8("1 RECEITAS|TRANSFERÊNCIA|Total|.|-|0|0|0")},
         {}},
        {"branches apart: realised only, per branch and payment form",
         [](TParametros &p) { p.DistinguirUnidades = true; },
         {u8("2 DESPESAS|ALUGUEL|2026|janeiro|-1|0|100|-100")},
         {u8("1 RECEITAS|VENDAS|2026|janeiro|1|500|450|-50")}},
        {"one branch", [](TParametros &p) { p.Unidade = 2; },
         {u8("2 DESPESAS|ALUGUEL|2026|janeiro|-1|100|100|0")},
         {u8("1 RECEITAS|CONTRATOS|Total|.|-|0|110|0")}},
        {"a single month without anything gives no line total",
         [](TParametros &p) { p.MesInicial = p.MesFinal = 3; },
         {u8("2 DESPESAS|ALUGUEL|2026|março|-1|100|0|100"), u8("Total|.|2026|março|0|-100|0|100")},
         {u8("1 RECEITAS|VENDAS|Total|.|-|0|0|0"), u8("Total Acumulado|.|2026|março|0|-100|0|100")}},
        {"emission basis counts the open account too",
         [](TParametros &p) { p.Competencia = 1; },
         {},
         {}},
    };
    // The fixture leaves the emission date of its launches unset, so the emission case needs one.
    // The other cases select by payment date and are not affected.
    conn().Execute(u8("UPDATE Lançamentos SET DataDeEmissão = '2026-01-10 09:00:00.000'"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TParametros p = janeiroAFevereiro();
        c.muda(p);
        const QList<TLinha> linhas = PlanilhaOrcamentaria::Calcula(p);
        const QStringList t = texto(linhas);
        for (const QString &s : c.presentes) EXPECT_TRUE(t.contains(s)) << s.toStdString() << "\n" << t.join(u'\n').toStdString();
        for (const QString &s : c.ausentes) EXPECT_FALSE(t.contains(s)) << s.toStdString();
        if (p.DistinguirUnidades) {
            // The forecasts are stored by year and history with no branch, so nothing planned can
            // be attributed once branches are apart. January rent then shows 0 planned and a
            // difference of 0 - 100 = -100.
            for (const TLinha &l : linhas) EXPECT_TRUE(l.Previsto.isZero()) << l.Nivel3.toStdString();
            const TLinha *aluguel = acha(linhas, "ALUGUEL", "janeiro");
            ASSERT_NE(aluguel, nullptr);
            // The branch comes from the rent's launch, 600 in branch 2, while the payment form
            // comes from the account itself, which carries form 2.
            EXPECT_EQ(aluguel->Unidade, u8("FIL"));
            EXPECT_EQ(aluguel->FormaDePagamento, u8("CHEQUE"));
        }
        if (p.Competencia == 1) {
            const TLinha *vendas = acha(linhas, "VENDAS", "janeiro");
            ASSERT_NE(vendas, nullptr);
            // The account with nature 0 is also 999 and belongs to the same launch; had it been
            // counted the sum would be 2448.
            EXPECT_EQ(vendas->Realizado.toString(), u8("1449"));   // 450 + the open 999
        }
    }
}

// Another mask groups by its own lengths: "00.000" has top levels of two digits.
TEST_P(Orcamento, AnotherMaskGroupsByItsOwnLevels)
{
    if (IsSkipped()) return;
    // The mask must be stored and the configuration reset before Calcula runs, because the
    // grouping lengths are taken from it.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("Históricos\\Formato"), u8("00.000"));
    Funcoes::ResetConfig();
    FinanceiroDb::Esquece();
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                      "('10', 'GRUPO DEZ', '10', 0, -1, 0, 2147483647), "
                      "('10.001', 'ÁGUA', '10001', 1, -1, 0, 2147483647)"));
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Histórico) VALUES (800, 1, '10.001')"));
    conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                      "ValorPago, DataDePagamento) VALUES (20, 800, -1, 1, '2026-01-03 00:00:00.000', 40, 40, "
                      "'2026-01-03 10:00:00.000')"));
    const QList<TLinha> linhas = PlanilhaOrcamentaria::Calcula(janeiroAFevereiro());
    const TLinha *agua = acha(linhas, "ÁGUA", "janeiro");
    ASSERT_NE(agua, nullptr) << texto(linhas).join(u'\n').toStdString();
    // The level 10001 is cut after two digits, giving 10 and its description. Cut after one digit,
    // as under the usual mask, it would land in group 1, RECEITAS.
    EXPECT_EQ(agua->Nivel1, u8("10 GRUPO DEZ"));
    EXPECT_EQ(agua->Nivel2, u8("ÁGUA"));
}

TEST_P(Orcamento, TheDialogFillsTheTemporaryTableAndTheSpreadsheet)
{
    if (IsSkipped()) return;
    QString aberta;
    // Stands in for opening the file on the desktop: it records the path and reports success, so
    // the test can compare it with the dialog's own Arquivo.
    DataBaseForm::OpenSpreadsheet = [&](const QString &f) {
        aberta = f;
        return true;
    };
    T_fmDLPlanilhaOrcamentaria d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The basis and the transfers box are checked but never set, so the run uses the same choices
    // as janeiroAFevereiro and must give the same 13 rows.
    EXPECT_EQ(d.cbCompetencia->currentText(), u8("Pagamento"));
    EXPECT_FALSE(d.chTransferencias->isChecked());
    d.cbMesInicial->setCurrentIndex(0);
    d.spExercicioInicial->setValue(2026);
    d.cbMesFinal->setCurrentIndex(1);
    d.spExercicioFinal->setValue(2026);
    d.buOK->click();
    ASSERT_FALSE(d.Arquivo.isEmpty()) << caixas().texts().join(u'|').toStdString();
    EXPECT_EQ(aberta, d.Arquivo);
    QByteArray textos;
    // An .xlsx is a package of several XML parts and cell texts may be kept apart from the sheet,
    // so all parts are joined before searching.
    for (const QByteArray &parte : Planilha::Partes(d.Arquivo)) textos += parte;
    const QString periodo = u8("Pagamento ") + Funcoes::AmaciaPeriodo(1, false, TDateTime::encode(2026, 1, 1),
                                                                       Funcoes::EndOfMonth(TDateTime::encode(2026, 2, 1)));
    EXPECT_TRUE(textos.contains(periodo.toUtf8())) << periodo.toStdString();
    for (const char *s : {"Nível1", "PercentualReceita", "Total Acumulado", "fevereiro"})
        EXPECT_TRUE(textos.contains(s)) << s;
    // the criteria come first, the titles on the second row
    const QByteArray folha = Planilha::Partes(d.Arquivo, u8("xl/worksheets/sheet1.xml")).value(u8("xl/worksheets/sheet1.xml"));
    // A filter range beginning at A2 shows that the titles are on row 2, below the criteria. The
    // end of the range is left open, as it depends on the rows and columns written.
    EXPECT_TRUE(folha.contains("<autoFilter ref=\"A2:")) << folha.left(2000).constData();

    d.tbPlanilha->Open();
    EXPECT_EQ(d.tbPlanilha->RecordCount(), 13);
    d.tbPlanilha->Close();
    // a second run empties the table first
    d.buOK->click();
    d.tbPlanilha->Open();
    // Rows left over from the first run would make this 26.
    EXPECT_EQ(d.tbPlanilha->RecordCount(), 13);
    d.tbPlanilha->Close();
}

TEST_P(Orcamento, TheRegisterCarriesAMonthOnAndShowsWhatWasRealised)
{
    if (IsSkipped()) return;
    T_fmDBPrevisoesOrcamentarias w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.tbDados->Locate(u8("Histórico"), u8("2.01")));
    QCoreApplication::processEvents();
    // Moving to a row does not compute what was realised; the boxes hold "-" until the button is
    // pressed, and a month without payments keeps it, as March does below.
    EXPECT_EQ(w.edRealizados.at(0)->text(), u8("-"));
    // paid rent: January and February of exactly this history
    w.cbCompetencia->setCurrentIndex(2);
    w.buVerRealizado->click();
    EXPECT_EQ(w.edRealizados.at(0)->text(), u8("100,00"));
    EXPECT_EQ(w.edRealizados.at(1)->text(), u8("120,00"));
    EXPECT_EQ(w.edRealizados.at(2)->text(), u8("-"));
    // The list is indexed from zero, so 1 is February. Both natures are added without sign, 80 +
    // 30 = 110.
    EXPECT_EQ(Funcoes::VarAsCurrency(fmDBPrevisoesOrcamentarias::Realizado(2026, u8("1.70"), 3).at(1)), Currency(110));
    // Without a basis chosen the month is null rather than zero, although payments exist.
    EXPECT_TRUE(fmDBPrevisoesOrcamentarias::Realizado(2026, u8("1.70"), 0).at(1).isNull());

    // March typed: April to December take it
    w.tbDados->Edit();
    digita(&w, "ed03", u8("250"));
    // Field names carry a two-digit month, P03 to P12, hence the zero padding. The months before
    // the one typed keep their values, as P02 shows.
    for (int m = 3; m <= 12; ++m)
        EXPECT_EQ(w.tbDados->FieldByName(QStringLiteral("P%1").arg(m, 2, 10, QChar(u'0')))->AsCurrency().toString(),
                  u8("250"))
            << m;
    EXPECT_EQ(w.tbDados->FieldByName(u8("P02"))->AsCurrency().toString(), u8("100"));
    w.tbDados->Post();
    // Read back with a separate query, so it proves that the carried months reached the table and
    // not just the edit buffer.
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8("SELECT P12 FROM Históricos_Previsões WHERE Histórico = '2.01'"))), Currency(250));

    // a synthetic history is refused and nothing is written
    w.tbDados->Append();
    w.tbDados->FieldByName(u8("Exercício"))->SetAsInteger(2027);
    w.tbDados->FieldByName(u8("Histórico"))->SetAsString(u8("2"));
    try {
        w.tbDados->Post();
        // Reaching this line means the post was accepted; without it the test would pass when no
        // exception is raised.
        ADD_FAILURE() << "posted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u8("Por favor, informe um histórico analítico."));
    }
    // The refused record is still being inserted, so it is dropped before the window goes away.
    // The two rows counted next are the fixture's own forecasts.
    w.tbDados->Cancel();
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Históricos_Previsões")).toInt(), 2);
}

INSTANTIATE_ENGINES(Orcamento);

} // namespace
