// Species and payment terms, the account value expressions inside a real query on both engines
// (the server functions' rules, with and without the functions) and the Price table factor.

#include "SchemaDatabase.h"
#include "Texto.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>
#include <optional>

using namespace FuncoesFinanceiras;

namespace {

// Amounts are written as decimal text, so a value such as 1000.1234 is not passed through a binary
// double in the tables below.
Currency money(const char *text) { return Currency::fromString(q(text)); }

// A null pointer stands for a database Null, which the cases keep apart from a stored "0".
QVariant moneyOrNull(const char *text) { return text ? QVariant::fromValue(money(text)) : Funcoes::VarNull(); }

// An amount read back: numeric on PostgreSQL, a real or a whole number on SQLite.
Currency asMoney(const QVariant &v)
{
    // The type is tested from the most exact form down, because the same expression comes back
    // differently per engine. A Null variant reaches the last line and reads as 0.
    if (v.metaType().id() == qMetaTypeId<Currency>()) return v.value<Currency>();
    if (v.metaType().id() == QMetaType::Double) return Currency::fromDouble(v.toDouble());
    return Currency::fromUnits(v.toLongLong());
}

} // namespace

// The rate is a percentage per period and the factor is i / (1 - (1 + i)^-n), rounded to four
// decimals. For 12 instalments at 2 %: 0.02 / (1 - 0.788493) = 0.094559, which gives 0.0946.
TEST(FuncoesFinanceiras, FatorPrice)
{
    const struct { qint32 parcelas; double taxa; double fator; } cases[] = {
        {12, 2, 0.0946},   // 0.094559...
        {1, 10, 1.1},
        {3, 5, 0.3672},    // 0.367208...
        {24, 1.5, 0.0499}, // 0.049924...
        {12, 0, 0},        // not 1 / 12
        {0, 2, 0},
        {-3, 2, 0},        // no instalments either
    };
    // The comparison allows only a few units in the last place, so an unrounded 0.094559 would
    // fail against 0.0946.
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(FatorPrice(c.parcelas, c.taxa), c.fator) << c.parcelas << " x " << c.taxa;
}

// Fixture run once per engine. It adds the clean-up of what the two function units remember, and
// one query that returns the four account values together.
class FuncoesFinanceirasDb : public SchemaDatabaseTest {
protected:
    void TearDown() override
    {
        // What these units remember outlives a single test. One test drops the server functions,
        // so a stale answer about them must not reach the next test. Both are cleared before the
        // base fixture tears down.
        FinalizaFuncoesFinanceiras();
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }
    void exec(const char *sql, const QVariantList &params = {}) { conn().Execute(q(sql), params); }
    // Every account with its four values as the expressions give them, in a query that joins
    // the accounts with their launches as the callers do.
    QList<QVector<QVariant>> values()
    {
        // The four expressions become columns 1 to 4, after the code in column 0. The aliases C
        // and L in the FROM clause must match those given to the expressions. The inner join
        // leaves out an account without a launch, and the order by code lets callers match rows to
        // the order they inserted them.
        const QString sql = QStringLiteral("SELECT C.Código, %1 AS V1, %2 AS V2, %3 AS V3, %4 AS V4 "
                                           "FROM Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código "
                                           "ORDER BY C.Código")
                                .arg(ContasQueryValor(LPrefix(), QStringLiteral("C")),
                                     ContasQueryValorPrincipal(LPrefix(), QStringLiteral("C")),
                                     ContasQueryAcrescimos(LPrefix(), QStringLiteral("C")),
                                     ContasQueryDescontos(LPrefix(), QStringLiteral("C")));
        return conn().Select(sql).rows;
    }
};

TEST_P(FuncoesFinanceirasDb, EspecieOfThePaymentForm)
{
    // Only forms 3 and 6 are inserted here, and 6 has a Null species, so the lookup has to cope
    // with both a missing row and an empty column.
    exec("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (3, 'CARTÃO', 'CC', 3), "
         "(6, 'OUTROS', 'OU', NULL)");
    // A result of 0 covers the Null species of form 6, the unregistered 99, and the codes 0 and
    // -3.
    const struct { qint16 forma; quint8 especie; } cases[] = {
        {1, 1},    // cash even though form 1 is not registered
        {3, 3}, {6, 0}, {99, 0}, {0, 0}, {-3, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(Especie(c.forma), c.especie) << c.forma;
}

TEST_P(FuncoesFinanceirasDb, EncargosFinanceirosFromTheCustomerOrTheSupplier)
{
    // The second discount tier is filled in on purpose (4 % and 3 days): the zeros expected for it
    // at the end of the test could not otherwise show that it is ignored.
    exec("INSERT INTO Clientes (Código, Nome, PercentualDeDesconto, DiasParaDesconto, PercentualDeDesconto2, "
         "DiasParaDesconto2, PercentualDeMulta, DiasParaMulta, PercentualDeJuros) VALUES (7, 'ANA', 5, 10, 4, 3, 2, 1, 1.5)");
    // Each term differs from the customer's, so reading the wrong party shows up in the
    // comparison.
    exec("INSERT INTO Fornecedores (Código, Nome, PercentualDeDesconto, DiasParaDesconto, PercentualDeMulta, "
         "DiasParaMulta, PercentualDeJuros) VALUES (8, 'BETA', 3, 5, 10, 2, 0.5)");
    // The member order follows the output arguments of EncargosFinanceiros, not the column order
    // of the inserts: fine, fine days, interest, discount, discount days.
    struct Terms {
        double multa; qint16 diasMulta; double juros; double desconto; qint16 diasDesconto;
        bool operator==(const Terms &) const = default;
    };
    const Terms cliente{2, 1, 1.5, 5, 10}, fornecedor{10, 2, 0.5, 3, 5}, nada{};
    // The sign of the nature picks the party: 1 reads the customer and -1 the supplier. There is
    // no fallback to the other one, so an empty or unknown code gives zero terms.
    const struct { const char *what; qint16 natureza; const char *cliente, *fornecedor; Terms terms; } cases[] = {
        {"receivable: the customer's", 1, "7", "8", cliente},
        {"payable: the supplier's", -1, "7", "8", fornecedor},
        {"receivable without a customer, even with a supplier", 1, "", "8", nada},
        {"payable without a supplier", -1, "7", "", nada},
        {"nature 0", 0, "7", "8", nada},
        {"customer not registered", 1, "99", "", nada},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 proves that the outputs are overwritten with 0 even when no party
        // applies; starting from 0 would hide an output left untouched.
        Terms t{-1, -1, -1, -1, -1};
        double desconto2 = -1;
        qint16 diasDesconto2 = -1;
        EncargosFinanceiros(c.natureza, q(c.cliente), q(c.fornecedor), t.multa, t.diasMulta, t.juros, t.desconto,
                            t.diasDesconto, desconto2, diasDesconto2);
        EXPECT_TRUE(t == c.terms) << t.multa << " " << t.diasMulta << " " << t.juros << " " << t.desconto << " "
                                  << t.diasDesconto;
        // Payees' second tier is never carried over.
        EXPECT_EQ(desconto2, 0);
        EXPECT_EQ(diasDesconto2, 0);
    }
}

// The expressions call the server functions when they exist (by the bare name on our engines,
// in the dbo schema on the classic server) and read the stored columns where they do not
// (Jet never has them).
TEST_P(FuncoesFinanceirasDb, ExpressionText)
{
    for (const char *name : {"fn_Contas_ValorTotal", "fn_Contas_ValorPrincipal", "fn_Contas_Acrescimos", "fn_Contas_Descontos"})
        EXPECT_TRUE(DataBase::ProcedureExists(q(name), true)) << name << " created with the schema";

    // Builds the expected call: seven arguments common to the four functions, then the tail
    // particular to one. Descontos belongs to the common part, so it comes before Acréscimos.
    const auto expected = [](const QString &function, const char *tail) {
        // The date literal is produced at each call, under whichever provider is in force at that
        // moment, so the expected text follows the provider switch below.
        return function + q("(C.Natureza, C.Status, ") + DataBase::SrvFDateTime(TDateTime()) +
               q(", C.DataDeVencimento, C.DataDePagamento, C.ValorDaConta, C.Descontos") + q(tail) + u')';
    };
    // Checks the four expressions with one schema prefix. It runs once with no prefix and once
    // with "dbo.", while the argument lists stay the same.
    const auto all = [&](const char *schema) {
        const QString s = q(schema);
        EXPECT_EQ(ContasQueryValor(q("L"), q("C")),
                  expected(s + q("fn_Contas_ValorTotal"),
                           ", C.Acréscimos, C.ValorPago, L.DiasParaMulta, L.PercentualDeMulta, L.PercentualDeJuros, "
                           "L.DiasParaDesconto, L.PercentualDeDesconto, L.DiasParaDesconto2, L.PercentualDeDesconto2"));
        EXPECT_EQ(ContasQueryValorPrincipal(q("L"), q("C")), expected(s + q("fn_Contas_ValorPrincipal"), ""));
        // the aliases given qualify the columns
        EXPECT_EQ(ContasQueryAcrescimos(q("T"), q("A")),
                  expected(s + q("fn_Contas_Acrescimos"),
                           ", C.Acréscimos, L.DiasParaMulta, L.PercentualDeMulta, L.PercentualDeJuros")
                      .replace(q("C."), q("A.")).replace(q("L."), q("T.")));
        EXPECT_EQ(ContasQueryDescontos(q("L"), q("C")),
                  expected(s + q("fn_Contas_Descontos"),
                           ", C.Acréscimos, L.DiasParaDesconto, L.PercentualDeDesconto, L.DiasParaDesconto2, "
                           "L.PercentualDeDesconto2"));
    };
    all("");
    {
        // The inner braces end this provider before the Jet one is set up.
        const DataBase::ScopedProvider sqlServer(prSqlServer);
        all("dbo.");
    }
    // Forgets that the functions were found above, so that the question is asked again under Jet.
    FinalizaFuncoesFinanceiras();
    const DataBase::ScopedProvider jet(prJet);
    // On Jet the total is the same text as the principal: stored additions and discounts do not
    // enter it. IIf turns a Null into 0 before CCUR converts it.
    EXPECT_EQ(ContasQueryValor(q("L"), q("C")), q("CCUR(IIf(C.ValorDaConta IS NULL, 0, C.ValorDaConta))"));
    EXPECT_EQ(ContasQueryValorPrincipal(q("L"), q("C")), q("CCUR(IIf(C.ValorDaConta IS NULL, 0, C.ValorDaConta))"));
    EXPECT_EQ(ContasQueryAcrescimos(q("L"), q("C")), q("CCUR(IIf(C.Acréscimos IS NULL, 0, C.Acréscimos))"));
    EXPECT_EQ(ContasQueryDescontos(q("L"), q("C")), q("CCUR(IIf(C.Descontos IS NULL, 0, C.Descontos))"));
}

// The rules of the server functions, the same table on both engines. Terms unless a case says
// otherwise: fine 2 % from the first day late, interest 1 % a month, discount 5 % until 10 days
// before the due date and 2 % until the due date.
TEST_P(FuncoesFinanceirasDb, AccountValuesAsOfToday)
{
    // Variants, so that a term can be Null. A discount tier holds while the days left are at least
    // its count, and the larger discount wins instead of being summed: 10 days ahead both default
    // tiers hold, and 1000 gets 50 off, not 70.
    struct Terms {
        QVariant diasMulta = 0, multa = 2.0, juros = 1.0, diasDesconto = 10, desconto = 5.0, diasDesconto2 = 0,
                 desconto2 = 2.0;
    };
    const Terms padrao, nenhum{Funcoes::VarNull(), Funcoes::VarNull(), Funcoes::VarNull(), Funcoes::VarNull(),
                               Funcoes::VarNull(), Funcoes::VarNull(), Funcoes::VarNull()};
    // Changes a copy of the default terms, so a case names only what differs and cannot affect the
    // others.
    const auto with = [&](auto change) {
        Terms t = padrao;
        change(t);
        return t;
    };
    // Filled by position, so a new member belongs at the end with a default; inserted earlier, it
    // would shift the values of the existing cases.
    struct Case {
        const char *what;
        // A fraction is a time of day: 0.9 is still today, and must not count as late or as a day
        // ahead.
        std::optional<double> vence;   // days from today; none: Null
        const char *valor;
        const char *total, *principal, *acrescimos, *descontos;
        Terms terms = {};
        // Natures 1 and -1 run alike. With nature 0 or status 1025 no fine, interest or discount
        // accrues, but stored additions still count: 1000 + 4 = 1004.
        int natureza = 1, status = 0;
        const char *acr = nullptr, *dsc = nullptr;
        // Sets the payment date to today, which stops the accrual. The total is then the amount
        // paid if there is one, otherwise the stored sum: 1000 + 10 - 3 = 1007.
        bool pago = false;
        const char *valorPago = nullptr;
    };
    // Interest runs at a thirtieth of the monthly rate per day, without compounding: 400 days on
    // 1000 give 133.33, plus the fine of 20, so 153.33. The fine starts once the days late exceed
    // its grace: with 5 days of grace, day 5 has interest only (1.67) and day 6 has 20 + 2 = 22.
    // Accrued amounts are rounded to cents: 2 % of 10.25 is 0.205 and gives 0.21, while -0.205
    // gives -0.2. The principal keeps four decimals: 1000.1234 - 50.01 = 950.1134.
    const std::vector<Case> cases = {
        {"due today: tier 2 until the due date", 0, "1000", "980", "1000", "0", "20"},
        {"due later today is not late", 0.9, "1000", "980", "1000", "0", "20"},
        {"10 days before: tier 1", 10, "1000", "950", "1000", "0", "50"},
        {"9 days before: tier 2 only", 9, "1000", "980", "1000", "0", "20"},
        {"the better tier in force", 12, "1000", "970", "1000", "0", "30",
         with([](Terms &t) { t.desconto = 1.0; t.diasDesconto = 0; t.desconto2 = 3.0; t.diasDesconto2 = 10; })},
        {"1 day late: fine and a day's interest", -1, "1000", "1020.33", "1000", "20.33", "0"},
        {"10 days late", -10, "1000", "1023.33", "1000", "23.33", "0"},
        {"400 days late: simple interest", -400, "1000", "1153.33", "1000", "153.33", "0"},
        {"within the fine's grace: interest only", -5, "1000", "1001.67", "1000", "1.67", "0",
         with([](Terms &t) { t.diasMulta = 5; })},
        {"grace passed", -6, "1000", "1022", "1000", "22", "0", with([](Terms &t) { t.diasMulta = 5; })},
        {"stored additions and discounts stay", -1, "1000", "1023.33", "1000", "25.33", "2", padrao, 1, 0, "5", "2"},
        {"payable alike", -10, "1000", "1023.33", "1000", "23.33", "0", padrao, -1},
        {"settled: stored values, the amount paid", -30, "1000", "1010", "1000", "10", "0", padrao, 1, 0, "10",
         nullptr, true, "1010"},
        {"settled without amount paid: the sum", -30, "1000", "1007", "1000", "10", "3", padrao, 1, 0, "10", "3", true},
        {"cancelled: nothing runs", -10, "1000", "1004", "1000", "4", "0", padrao, 1, 1025, "4"},
        {"nature 0: nothing runs", -10, "1000", "1000", "1000", "0", "0", padrao, 0},
        {"no due date", std::nullopt, "1000", "1000", "1000", "0", "0"},
        {"Null value and terms", -10, nullptr, "0", "0", "0", "0", nenhum},
        {"Null terms late", -10, "1000", "1000", "1000", "0", "0", nenhum},
        {"Null terms ahead", 20, "1000", "1000", "1000", "0", "0", nenhum},
        {"negative rates count 0", -10, "1000", "1000", "1000", "0", "0",
         with([](Terms &t) { t.multa = -2.0; t.juros = -1.0; })},
        {"negative days count 0: no discount once late", -1, "1000", "1020.33", "1000", "20.33", "0",
         with([](Terms &t) { t.diasMulta = -3; t.diasDesconto = -5; t.diasDesconto2 = -5; })},
        {"half a cent of fine rounds up", -1, "10.25", "10.46", "10.25", "0.21", "0",
         with([](Terms &t) { t.juros = 0.0; })},
        {"half a cent of interest rounds up", -1, "15", "15.01", "15", "0.01", "0",
         with([](Terms &t) { t.multa = 0.0; })},
        {"negative amount: half a cent to even", -1, "-10.25", "-10.45", "-10.25", "-0.2", "0",
         with([](Terms &t) { t.juros = 0.0; })},
        {"rate read to four decimals", -1, "10000", "10123.46", "10000", "123.46", "0",
         with([](Terms &t) { t.multa = 1.23455; t.juros = 0.0; })},
        {"four decimals kept", 10, "1000.1234", "950.1134", "1000.1234", "0", "50.01"},
    };

    // Read once, so the due and payment dates of the whole table share the same base day.
    const TDateTime today = TDateTime::today();
    int launch = 20000;
    for (const Case &c : cases) {
        const Terms &t = c.terms;
        // The launch number is raised here, as the first parameter, and the account inserted next
        // uses the same number to join to it.
        exec("INSERT INTO Lançamentos (Código, Unidade, DiasParaMulta, PercentualDeMulta, PercentualDeJuros, "
             "DiasParaDesconto, PercentualDeDesconto, DiasParaDesconto2, PercentualDeDesconto2) "
             "VALUES (:C, 1, :DM, :M, :J, :DD, :D, :DD2, :D2)",
             {++launch, t.diasMulta, t.multa, t.juros, t.diasDesconto, t.desconto, t.diasDesconto2, t.desconto2});
        // The account code is left to the database. The checks below rely on codes growing in
        // insertion order, since rows are matched to cases by position.
        exec("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, DataDePagamento, ValorDaConta, "
             "Acréscimos, Descontos, ValorPago) VALUES (:L, :N, :S, :V, :P, :VC, :A, :D, :VP)",
             {launch, c.natureza, c.status,
              c.vence ? QVariant::fromValue(today + *c.vence) : Funcoes::VarNull(),
              c.pago ? QVariant::fromValue(today) : Funcoes::VarNull(), moneyOrNull(c.valor), moneyOrNull(c.acr),
              moneyOrNull(c.dsc), moneyOrNull(c.valorPago)});
    }
    const QList<QVector<QVariant>> rows = values();
    // Stops the test on a mismatch, because the loop below indexes the rows by case number.
    ASSERT_EQ(rows.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QVector<QVariant> &r = rows[qsizetype(i)];
        EXPECT_EQ(asMoney(r[1]), money(c.total)) << asMoney(r[1]).toString().toStdString();
        EXPECT_EQ(asMoney(r[2]), money(c.principal)) << asMoney(r[2]).toString().toStdString();
        EXPECT_EQ(asMoney(r[3]), money(c.acrescimos)) << asMoney(r[3]).toString().toStdString();
        EXPECT_EQ(asMoney(r[4]), money(c.descontos)) << asMoney(r[4]).toString().toStdString();
        // With an amount paid the total is taken from that amount, so the sum is required only
        // where none is stored.
        if (!c.valorPago) {
            EXPECT_EQ(asMoney(r[1]), asMoney(r[2]) + asMoney(r[3]) - asMoney(r[4])) << "principal + additions - discounts";
        }
    }
}

// Without the functions (an older database) the expressions are the stored columns, Null as
// 0, whatever the due date; whether they exist is asked once per run.
TEST_P(FuncoesFinanceirasDb, WithoutTheFunctionsTheStoredColumns)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite registers the functions on every connection";
    // Fine and interest are set, and the accounts below are 30 days late, so live functions would
    // add 20 and 10 to the first one. Getting only the stored 5 shows that nothing was calculated.
    exec("INSERT INTO Lançamentos (Código, Unidade, PercentualDeMulta, PercentualDeJuros) VALUES (20001, 1, 2, 1)");
    // Both rows use the one :V value. Between them they have a Null in each of the three amount
    // columns.
    exec("INSERT INTO Contas (Lançamento, Natureza, DataDeVencimento, ValorDaConta, Acréscimos, Descontos) "
         "VALUES (20001, 1, :V, 1000, 5, NULL), (20001, 1, :V, NULL, NULL, 3)",
         {QVariant::fromValue(TDateTime::today() - 30)});
    // This call must come before the drop: it makes the unit ask for the functions and remember
    // that they exist.
    EXPECT_TRUE(ContasQueryValor(LPrefix(), q("C")).startsWith(q("fn_Contas_ValorTotal(")));
    // The names are in lower case because PostgreSQL folds unquoted identifiers that way.
    for (const char *name : {"fn_contas_valortotal", "fn_contas_valorprincipal", "fn_contas_acrescimos", "fn_contas_descontos"})
        conn().Execute(q("DROP FUNCTION %1").arg(q(name)));
    EXPECT_TRUE(ContasQueryValor(LPrefix(), q("C")).startsWith(q("fn_Contas_ValorTotal("))) << "asked once";

    // Without this the query would still call the dropped functions and fail.
    FinalizaFuncoesFinanceiras();
    const QList<QVector<QVariant>> rows = values();
    ASSERT_EQ(rows.size(), 2);
    // Columns are total, principal, additions and discounts. The total is the stored account value
    // alone: 1000 and not 1005 in the first row, 0 and not -3 in the second.
    const Currency expected[2][4] = {{1000, 1000, 5, 0}, {0, 0, 0, 3}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(asMoney(rows[i][j + 1]), expected[i][j]) << i << ", " << j;
}

// Supplies the engine parameter; the TEST_P bodies above do not run without an instantiation.
INSTANTIATE_ENGINES(FuncoesFinanceirasDb);
