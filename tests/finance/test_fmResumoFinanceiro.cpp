// The financial summary's figures on a fixture dated around "today" on both engines: today's,
// overdue and later-this-month accounts on each side, the last day of a month, February's
// projection, both overdue figures on the server's date, the histories still missing
// launches this month, and a new account of such a history with its six defaults.

#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "finance/fmDLEdicaoDeContas_VW.h"
#include "finance/fmResumoFinanceiro.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

using fmResumoFinanceiro::TValores;

namespace {

// Fills a fixed set of accounts around 15 December 2026 and lets each test choose which day is
// today. The amounts are mostly distinct sums, so a wrong total points to the row that was wrongly
// counted or missed.
class Resumo : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão, ValorTotal) VALUES "
                 "(500, 1, '1.01', '7', '2026-12-01 10:00:00.000', 77)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, DataDeEmissão) VALUES "
                 "(600, 1, '2.01', '5', '2026-12-01 10:00:00.000')",
                 // receivables: 1 today, 2 yesterday, 3 tomorrow, 4 next month, 5 removed,
                 // 6 received yesterday, 7 received today, 8 in November (the projection)
                 // payables: 11 today, 12 yesterday, 13 tomorrow, 14 settled and due today
                 "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "ValorPago, DataDePagamento) VALUES "
                 "(1, 500, 1, 1, '2026-12-15 12:00:00.000', 10, NULL, NULL), "
                 "(2, 500, 1, 1, '2026-12-14 00:00:00.000', 20, NULL, NULL), "
                 "(3, 500, 1, 1, '2026-12-16 00:00:00.000', 40, NULL, NULL), "
                 "(4, 500, 1, 1, '2027-01-02 00:00:00.000', 80, NULL, NULL), "
                 "(5, 500, 0, 1, '2026-12-15 12:00:00.000', 1000, NULL, NULL), "
                 "(6, 500, 1, 1, '2026-12-14 00:00:00.000', 100, 100, '2026-12-14 10:00:00.000'), "
                 "(7, 500, 1, 1, '2026-12-15 00:00:00.000', 200, 200, '2026-12-15 10:00:00.000'), "
                 "(8, 500, 1, 1, '2026-11-10 00:00:00.000', 900, 900, '2026-11-10 10:00:00.000'), "
                 "(11, 600, -1, 1, '2026-12-15 12:00:00.000', 3, NULL, NULL), "
                 "(12, 600, -1, 1, '2026-12-14 00:00:00.000', 5, NULL, NULL), "
                 "(13, 600, -1, 1, '2026-12-16 00:00:00.000', 7, NULL, NULL), "
                 "(14, 600, -1, 1, '2026-12-15 12:00:00.000', 11, 11, '2026-12-15 13:00:00.000')",
             })
            conn().Execute(u8(sql));
    }
    void TearDown() override
    {
        // Puts the real clock back after each test, including one stopped halfway by a fatal
        // assertion.
        fmResumoFinanceiro::Hoje = [] { return TDateTime::now(); };
        FinanceiroDb::TearDown();
    }
    // Joins the ten figures into one text, so a failing case shows them all side by side. The
    // order here must match the order of the expected strings.
    static QString figuras(const TValores &v)
    {
        QStringList s;
        for (const Currency &c : {v.ReceberAtrasado, v.ReceberHoje, v.ReceberNoMes, v.CaixaEBancos, v.ProjecaoDoMes,
                                  v.MaximoGastoDia, v.MediaDosGastosDia, v.PagarAtrasado, v.PagarHoje, v.PagarNoMes})
            s << c.toString();
        return s.join(u' ');
    }
    // Runs the conditions behind a figure as a query of its own and returns the account codes,
    // which shows that the conditions are valid SQL and which rows they choose.
    QList<int> contas(const fmDLEdicaoDeContas_LC::TCondicoes &c)
    {
        TQuery q;
        // The order is fixed so that the result can be compared as a list, whatever order an
        // engine would return by itself.
        q.SetSQL(u8("SELECT C.Código FROM Contas C WHERE ") + c.Linhas.join(u'\n') + u8(" ORDER BY C.Código"));
        // Values are matched by parameter name, since Parametros and Valores run in parallel but
        // need not follow the order in the query. A name not found gives index -1 and therefore an
        // empty value.
        for (int i = 0; i < q.Parameters().Count(); ++i)
            q.Parameters().Items(i).Value = c.Valores.value(int(c.Parametros.indexOf(q.Parameters().Items(i).Name)));
        q.Open();
        QList<int> r;
        for (q.First(); !q.Eof(); q.Next()) r << q.Fields().first()->AsInteger();
        return r;
    }
};

TEST_P(Resumo, TheFiguresOfADayOfTheMonth)
{
    if (IsSkipped()) return;
    // Cash counts what was settled before today: on the 15th 100 + 900 = 1000, without the 200
    // received and the 11 paid that same day. From the 31st on it is 100 + 200 + 900 - 11 = 1189.
    struct Caso {
        const char *nome;
        // With the server on the 16th, overdue grows to 20 + 10 = 30 and 5 + 3 = 8, while the
        // figures of today stay at 10 and 3 because they follow the station's date.
        TDateTime hoje, servidor;
        const char *figuras;   // overdue, today, month, cash, projection | max, average, overdue, today, month
    } casos[] = {
        {"the 15th", TDateTime::encode(2026, 12, 15, 9, 0), TDateTime::encode(2026, 12, 15, 9, 0),
         "20 10 40 1000 310 11 5 5 3 7"},
        // the server already on the 16th: both overdue figures take its day
        {"the server a day ahead", TDateTime::encode(2026, 12, 15, 23, 0), TDateTime::encode(2026, 12, 16, 0, 30),
         "30 10 40 1000 310 11 5 8 3 7"},
        // the last day: nothing is due later this month
        {"the 31st", TDateTime::encode(2026, 12, 31, 9, 0), TDateTime::encode(2026, 12, 31, 9, 0),
         "70 0 0 1189 310 0 6.5 15 0 0"},
        // February of a common year: the daily average times 28
        {"February", TDateTime::encode(2027, 2, 10, 9, 0), TDateTime::encode(2027, 2, 10, 9, 0),
         "150 0 0 1189 420 0 0 15 0 0"},
    };
    // By the 31st the accounts of the 14th to the 16th are overdue, 70 and 15. By February the 80
    // due on 2 January has joined them, making 150. The projections are 31 times 10 and 28 times
    // 15.
    for (const Caso &c : casos)
        EXPECT_EQ(figuras(fmResumoFinanceiro::Calcula(c.hoje, c.servidor)), u8(c.figuras)) << c.nome;
}

TEST_P(Resumo, EachFigureListsItsAccounts)
{
    if (IsSkipped()) return;
    // The hour is nine while accounts 1 and 11 fall due at noon, so a comparison by instant
    // instead of by day would still have to place them under today.
    const TDateTime hoje = TDateTime::encode(2026, 12, 15, 9, 0);
    // Account 6 has the same due date but was received, so it is not listed as overdue.
    EXPECT_EQ(contas(fmResumoFinanceiro::Condicao(0, 1, hoje, hoje)), QList<int>{2});
    // Account 5 falls due at the same moment, but its nature is 0, and account 7 was already
    // received. Neither may appear.
    EXPECT_EQ(contas(fmResumoFinanceiro::Condicao(1, 1, hoje, hoje)), QList<int>{1});
    EXPECT_EQ(contas(fmResumoFinanceiro::Condicao(2, 1, hoje, hoje)), QList<int>{3});
    EXPECT_EQ(contas(fmResumoFinanceiro::Condicao(0, -1, hoje, hoje)), QList<int>{12});
    // Account 14 falls due at the same time as 11 and is left out because it is settled.
    EXPECT_EQ(contas(fmResumoFinanceiro::Condicao(1, -1, hoje, hoje)), QList<int>{11});
    EXPECT_EQ(contas(fmResumoFinanceiro::Condicao(2, -1, hoje, hoje)), QList<int>{13});
}

TEST_P(Resumo, HistoriesMissingLaunchesAndANewAccountOfOne)
{
    if (IsSkipped()) return;
    // The parent history 1 also gets a monthly quantity, to show that it stays off the list even
    // when it has one.
    conn().Execute(u8("UPDATE Históricos SET Qde_Mensal = 3 WHERE Código IN ('1.01', '1')"));
    // Together with launch 500 of the fixture this makes two launches in December, one short of
    // the three required.
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, DataDeEmissão, ValorTotal) VALUES "
                      "(501, 1, '1.01', '2026-12-20 10:00:00.000', 55)"));
    // Writes each row as code, required quantity and launches found, so 1.01 3/2 reads as two of
    // three. It is called again after each change to the data.
    const auto lista = [&] {
        const TSqlRows r = conn().Select(fmResumoFinanceiro::SqlDosHistoricos(),
                                         fmResumoFinanceiro::ValoresDosHistoricos(TDateTime::encode(2026, 12, 22)));
        QStringList s;
        for (const auto &l : r.rows)
            s << Funcoes::VarAsString(l[0]) + u' ' + QString::number(Funcoes::VarAsInteger(l[3])) + u'/' +
                     QString::number(Funcoes::VarAsInteger(l[4]));
        return s;
    };
    EXPECT_EQ(lista(), QStringList{u8("1.01 3/2")}) << "the synthetic history never shows";
    // The third launch meets the quantity and the history leaves the list. It has no total on
    // purpose, for the check of the new account's value below.
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, DataDeEmissão) VALUES "
                      "(502, 1, '1.01', '2026-12-21 10:00:00.000')"));
    EXPECT_EQ(lista(), QStringList());

    QString campos;
    QVariantList valores;
    const TDateTime agora = TDateTime::encode(2026, 12, 22, 10, 0);
    fmResumoFinanceiro::NovaContaDoHistorico(u8("1.01"), agora, campos, valores);
    EXPECT_EQ(campos, u8("Histórico;ValorDaConta;Cliente;Fornecedor;DataDeEmissão;DataDeVencimento"));
    // Names and values travel in parallel, so index 5 below is DataDeVencimento and index 3 is the
    // supplier.
    ASSERT_EQ(valores.size(), 6);
    EXPECT_EQ(Funcoes::VarAsString(valores[0]), u8("1.01"));
    // Launch 501 has a total of 55, but an older launch is not searched for a value when the
    // latest has none.
    EXPECT_TRUE(Funcoes::VarIsNullOrEmpty(valores[1])) << "the latest launch (502) has no value";
    // The due date is thirty days after the given moment, hour included: 22 December at ten gives
    // 21 January at ten.
    EXPECT_EQ(Funcoes::VarAsDateTime(valores[5]).value(), (agora + 30).value());
    // Both output variables are used again, so the call has to replace the previous six values
    // rather than add to them.
    fmResumoFinanceiro::NovaContaDoHistorico(u8("2.01"), agora, campos, valores);
    EXPECT_EQ(Funcoes::VarAsString(valores[3]), u8("5")) << "the supplier of the latest launch";
}

// The window as the operator meets it: the figures on the first page, a figure's accounts, the
// e-mail of the stock list carrying the very file just exported, and a double click on a
// missing history entering an account with its six defaults.
TEST_P(Resumo, TheWindowShowsListsMailsAndEntersAnAccount)
{
    if (IsSkipped()) return;
    fmResumoFinanceiro::Hoje = [] { return TDateTime::encode(2026, 12, 15, 9, 0); };
    // The current hooks are kept because the test replaces them and has to put back exactly what
    // was there.
    const auto servidor = fmResumoFinanceiro::Servidor;
    const auto envia = fmResumoFinanceiro::EnviaEstoqueMinimo;
    fmResumoFinanceiro::Servidor = [] { return TDateTime::encode(2026, 12, 15, 9, 0); };
    conn().Execute(u8("UPDATE Históricos SET Qde_Mensal = 3 WHERE Código = '1.01'"));
    fmDLEdicaoDeContas_LC::TCondicoes mostrada;
    // In place of opening the list of accounts, the conditions are copied out, so they can be run
    // through contas() after the click.
    fmResumoFinanceiro::MostraContas = [&](const fmDLEdicaoDeContas_LC::TCondicoes &c) { mostrada = c; };
    QString anexo;
    QByteArray bytes;
    // The file is read inside the hook, while the call is in progress, so the check does not
    // depend on the file remaining afterwards.
    fmResumoFinanceiro::EnviaEstoqueMinimo = [&](const QString &arquivo) {
        anexo = arquivo;
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    };
    QStringList campos;
    QVariantList valores;
    // Returning false reports that no account was entered. The fields and values are noted first,
    // which is all this test needs from the entry window.
    FuncoesBusca::JanelasDeContas.InsereConta = [&](const QStringList &c, const QVariantList &v, qint32 &) {
        campos = c;
        valores = v;
        return false;
    };
    // last month's stock period is closed: the stock list reads without asking
    const QDate anterior = QDate::currentDate().addMonths(-1);
    // The period's code is the year and month followed by two zeros, so November 2026 gives
    // 20261100. It is taken from the real date, not from the fixed one in Hoje.
    conn().Execute(u8("INSERT INTO Períodos (Código) VALUES (:C)"), {anterior.year() * 10000 + anterior.month() * 100});
    {
        // The window lives in a block of its own so that it is destroyed before the hooks it calls
        // are put back.
        T_fmResumoFinanceiro w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.pcPaginas->currentIndex(), 0);
        EXPECT_EQ(w.cxCurrencyReceberHOJ->text(), u8("10,00"));
        EXPECT_EQ(w.cxCurrencyPagATZ->text(), u8("5,00"));
        QTest::mouseClick(w.sbHojeAReceber, Qt::LeftButton);
        EXPECT_EQ(contas(mostrada), QList<int>{1});
        w.buEmailClick();
        EXPECT_FALSE(anexo.isEmpty());
        // PK opens a ZIP archive, the container of modern spreadsheet files, so this tells a real
        // export from an empty or missing file.
        EXPECT_TRUE(bytes.startsWith("PK")) << "the spreadsheet itself, just written";
        ASSERT_TRUE(w.qeHistoricos->Active());
        // History 1.01 needs three launches and has only launch 500 this month.
        ASSERT_EQ(w.qeHistoricos->RecordCount(), 1);
        w.gvHistoricosDblClick();
        EXPECT_EQ(campos, u8("Histórico;ValorDaConta;Cliente;Fornecedor;DataDeEmissão;DataDeVencimento").split(u';'));
        ASSERT_EQ(valores.size(), 6);
        EXPECT_EQ(Funcoes::VarAsString(valores[0]), u8("1.01"));
        // The value and the customer come from launch 500, the latest of this history here.
        EXPECT_EQ(Funcoes::VarAsCurrency(valores[1]).toString(), u8("77"));
        EXPECT_EQ(Funcoes::VarAsString(valores[2]), u8("7"));
        EXPECT_EQ(caixas().texts(), QStringList());
    }
    // The replaced hooks hold references to this test's local variables, so none of them may stay
    // installed once it returns.
    fmResumoFinanceiro::Servidor = servidor;
    fmResumoFinanceiro::MostraContas = fmDLEdicaoDeContas_VW::ViewContas;
    fmResumoFinanceiro::EnviaEstoqueMinimo = envia;
    FuncoesBusca::JanelasDeContas = {};
}

INSTANTIATE_ENGINES(Resumo);

} // namespace
