// Closing stock months on both engines: the month's row, its closing stock without the
// balances that net to zero, one reference price per product (the month's last purchase, else
// the previous closing's, else the purchase price, never below 0.0001), one product rewritten
// alone, a cancelled run leaving no month of it, and the dialog from the menu and from a stock
// view that needs a month no one ever closed.
//
// Branch 1, sector 1. Products 10 CAFÉ, 11 FARINHA (no purchase price), 12 AÇÚCAR, 13 SAL and 14
// TAXA (a delivery fee, never closed). December 2025 is closed: CAFÉ 4 in stock, AÇÚCAR at 7.00,
// FARINHA and SAL at 0.00, SAL 3 in stock. In January 2026 two purchases of CAFÉ at one instant (9.50, then 10.00 in the
// later order) and SAL's 3 leave.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/fmDLEncerrarPeriodo.h"
#include "stock/EncerramentoDePeriodo.h"
#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDLEncerrarPeriodo.h"

#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The SQL and messages hold accented names such as Preço and Código in narrow literals, so their
// bytes have to be decoded as UTF-8 for table and column names to match.
QString u8q(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Every test starts from the same seeded December and reads the outcome back from the tables as
// short strings, so an expected month fits on one line. The documents go through GravaPedidos and
// not through plain inserts, so a closing works on movements written by the application's own
// code.
class EncerramentoDeMeses : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The same finalizers run in TearDown. Calling them here as well keeps a test from
        // depending on what ran earlier in the process.
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::FinalizaCusto();
        Constantes::InitConstantes();
        // Parents go in before the rows that refer to them. The gaps matter: CAFÉ has no December
        // price, AÇÚCAR no December stock, and FARINHA no purchase price besides a December price
        // of 0. Each product thus reaches its reference price by a different route.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (0, 'NENHUM')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 2)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (11, 'FARINHA', 'P', 1, 'KG', 'KG')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) VALUES (12, 'AÇÚCAR', 'P', 1, 'UN', 'UN', 3)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) VALUES (13, 'SAL', 'P', 1, 'UN', 'UN', 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) VALUES (14, 'TAXA', 'G', 1, 'UN', 'UN', 5)",
                 "INSERT INTO Períodos (Código, Status) VALUES (20251200, 384)",
                 "INSERT INTO Produtos_Preços (Produto, Período, Unidade, Status, Preço) VALUES (12, 20251200, 1, 64, 7)",
                 "INSERT INTO Produtos_Preços (Produto, Período, Unidade, Status, Preço) VALUES (11, 20251200, 1, 64, 0)",
                 "INSERT INTO Produtos_Preços (Produto, Período, Unidade, Status, Preço) VALUES (13, 20251200, 1, 64, 0)",
                 "INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, Status, QDE) VALUES (10, 20251200, 1, 1, 0, 4)",
                 "INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, Status, QDE) VALUES (13, 20251200, 1, 1, 0, 3)",
             })
            conn().Execute(u8q(sql));
        // The row is inserted only when the schema has not already brought branch 1, as a second
        // one would duplicate the code.
        if (inteiro(u8q("SELECT COUNT(*) FROM Unidades WHERE Código = 1")) == 0)
            conn().Execute(u8q("INSERT INTO Unidades (Código, Nome) VALUES (1, 'MATRIZ')"));
        // A TDateTime counts days, so 10 hours are 10.0 / 24. The decimal point is needed: 10 / 24
        // in integers is 0 and would give midnight.
        const TDateTime instante = TDateTime::encode(2026, 1, 10) + 10.0 / 24;
        // The order of these calls is part of the test. Both purchases of CAFÉ carry the same
        // instant, so only the order of writing makes 10.00 the last price.
        documento(201, 1, instante, {{10, 1, "9.50"}, {14, 1, "5"}});
        documento(201, 1, instante, {{10, 1, "10.00"}});
        documento(206, -1, instante, {{13, 3, "0"}});
        Funcoes::ResetConfig();
        // The tests compare the texts shown, so anything raised while seeding must not be counted.
        boxes().clear();
    }
    void TearDown() override
    {
        // After a skip SetUp returned before preparing any of this, so there is nothing to undo
        // but the base's part.
        if (!IsSkipped()) {
            // These two hooks are static and outlive the fixture. Left set, they would let a later
            // test open the dialog from a stock view.
            FuncoesGerais::EncerrarPeriodo = {};
            fmDLEncerrarPeriodo::Dialogo = {};
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::FinalizaCusto();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // A closed document of one order delivered at Instante.
    void documento(quint8 tipo, int natureza, TDateTime instante, const QList<std::tuple<qint32, double, const char *>> &itens)
    {
        // natureza is the sign of the movement: 1 brings stock in, -1 takes it out. Each tuple is
        // product, quantity and unit price, the price as text so that it becomes Currency without
        // passing through a double.
        MovimentoDeEstoque::TDocumentoDePedidos d;
        d.Lancamento.Status = 512;
        d.Lancamento.Tipo = tipo;
        d.Lancamento.Unidade = 1;
        // Supplier 0 is the NENHUM row seeded in SetUp.
        d.Lancamento.Fornecedor = u"0"_s;
        d.Lancamento.DataDeEmissao = instante;
        MovimentoDeEstoque::TPedidoComLinhas pl;
        pl.Pedido.Natureza = qint16(natureza);
        pl.Pedido.Unidade = 1;
        pl.Pedido.Setor = 1;
        // Issue, request and delivery share one instant, so a document falls in the same month
        // whichever date is looked at.
        pl.Pedido.DataDaRequisicao = instante;
        pl.Pedido.DataDaEntrega = instante;
        qint16 item = 0;
        for (const auto &[produto, qde, preco] : itens) {
            FuncoesGrava::TInfoPedido_Produto l;
            // Items are numbered from 1 within the document.
            l.Item = ++item;
            l.Produto = produto;
            l.Qde = qde;
            l.Fator = 1;
            l.Setor = 1;
            l.Preco = Currency::fromString(u8q(preco));
            // The price is not multiplied by Qde: 2 AÇÚCAR at 5 are written with 5 here.
            l.PrecoTotal = l.Preco;
            pl.Linhas << l;
        }
        d.Pedidos << pl;
        MovimentoDeEstoque::GravaPedidos(d);
    }
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        // value(0) gives a default value where an index would fail, so a query without rows yields
        // an invalid QVariant.
        return conn().Select(sql, params).rows.value(0).value(0);
    }
    int inteiro(const QString &sql, const QVariantList &params = {}) { return Funcoes::VarAsInteger(valor(sql, params)); }
    // "product:price" of a month's prices, and "product:unit:sector:quantity" of its stock.
    QString precos(qint32 periodo)
    {
        QStringList r;
        for (const auto &row : conn().Select(u8q("SELECT Produto, Preço, Status, Unidade FROM Produtos_Preços WHERE Período = :P ORDER BY Produto"),
                                             {periodo})
                                   .rows) {
            // Status and branch are checked here and left out of the text, so each comparison of
            // prices covers them too. A mismatch fails the test but the string is still built.
            EXPECT_EQ(row.value(2).toInt(), 64);
            EXPECT_EQ(row.value(3).toInt(), 1);
            r << row.value(0).toString() + u':' + Funcoes::VarAsCurrency(row.value(1)).toString();
        }
        return r.join(u' ');
    }
    QString estoque(qint32 periodo)
    {
        // Sorting by product alone settles the text as long as a product has one row a month,
        // which holds here with one branch and one sector.
        QStringList r;
        for (const auto &row : conn().Select(u8q("SELECT Produto, Unidade, Setor, QDE FROM Produtos_Inventários WHERE Período = :P "
                                                 "ORDER BY Produto"),
                                             {periodo})
                                   .rows)
            r << row.value(0).toString() + u':' + row.value(1).toString() + u':' + row.value(2).toString() + u':' +
                     QString::number(Funcoes::VarAsFloat(row.value(3)));
        return r.join(u' ');
    }
};

TEST_P(EncerramentoDeMeses, AMonthFreezesItsStockAndOnePricePerProduct)
{
    // Product 0 means all products. The dates only pick months: the 1st to the 31st is one month,
    // and so is the 1st to the 1st further down.
    EXPECT_EQ(EncerramentoDePeriodo::Encerra(TDateTime::encode(2026, 1, 1), TDateTime::encode(2026, 1, 31), 0), 1);
    // A month's code is year * 10000 + month * 100, so January 2026 is 20260100. The closed month
    // gets the same status as the seeded December.
    EXPECT_EQ(inteiro(u8q("SELECT Status FROM Períodos WHERE Código = 20260100")), 384);
    // CAFÉ: the later order's 10.00 (the greatest text would have given 9.50); FARINHA: no price
    // anywhere, the least one; AÇÚCAR: December's; SAL: its purchase price. No fee.
    EXPECT_EQ(precos(20260100), u"10:10 11:0.0001 12:7 13:1"_s);
    // CAFÉ is December's 4 plus the two purchases of 1. SAL is 3 - 3, and a zero balance gets no
    // row.
    EXPECT_EQ(estoque(20260100), u"10:1:1:6"_s) << "SAL nets to zero; the fee is never closed";

    // A month without movements still gets its row; its stock and prices come from January.
    EXPECT_EQ(EncerramentoDePeriodo::Encerra(TDateTime::encode(2026, 2, 1), TDateTime::encode(2026, 2, 1), 0), 1);
    EXPECT_EQ(inteiro(u8q("SELECT COUNT(*) FROM Períodos WHERE Código = 20260200")), 1);
    EXPECT_EQ(precos(20260200), u"10:10 11:0.0001 12:7 13:1"_s);
    EXPECT_EQ(estoque(20260200), u"10:1:1:6"_s);
}

TEST_P(EncerramentoDeMeses, OneProductRewritesOnlyItsOwnRows)
{
    EncerramentoDePeriodo::Encerra(TDateTime::encode(2026, 1, 1), TDateTime::encode(2026, 1, 1), 0);
    // 99 is a marker no rule could produce: if the run for product 12 touched CAFÉ, its price
    // would return to 10.
    conn().Execute(u8q("UPDATE Produtos_Preços SET Preço = 99 WHERE Produto = 10 AND Período = 20260100"));
    // This purchase is written after January was closed, so only a second closing can pick it up.
    documento(201, 1, TDateTime::encode(2026, 1, 20), {{12, 2, "5"}});
    EXPECT_EQ(EncerramentoDePeriodo::Encerra(TDateTime::encode(2026, 1, 1), TDateTime::encode(2026, 1, 1), 12), 1);
    // AÇÚCAR goes from December's 7 to the new purchase's 5, and gains a stock row of 2 where it
    // had none.
    EXPECT_EQ(precos(20260100), u"10:99 11:0.0001 12:5 13:1"_s);
    EXPECT_EQ(estoque(20260100), u"10:1:1:6 12:1:1:2"_s);
    // Closing a month again must reuse its row in Períodos.
    EXPECT_EQ(inteiro(u8q("SELECT COUNT(*) FROM Períodos WHERE Código = 20260100")), 1);
}

TEST_P(EncerramentoDeMeses, ACancelledRunLeavesNoMonthOfIt)
{
    int vistos = 0;
    // The callback decides whether the run continues. It returns false on reaching month 6 of 12,
    // when earlier months have already been worked through.
    const int r = EncerramentoDePeriodo::Encerra(TDateTime::encode(2026, 1, 1), TDateTime::encode(2026, 12, 1), 0,
                                                 [&](int mes, int meses, TDateTime, int, int, const QString &) {
                                                     EXPECT_EQ(meses, 12);
                                                     // The maximum is kept because the callback may be
                                                     // called several times for one month.
                                                     vistos = std::max(vistos, mes);
                                                     return mes < 6;
                                                 });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(vistos, 6);
    // The months before the sixth must vanish as well: the run is all or nothing, and the last
    // check makes sure no transaction stays open.
    EXPECT_EQ(inteiro(u8q("SELECT COUNT(*) FROM Períodos")), 1) << "only December 2025";
    EXPECT_EQ(inteiro(u8q("SELECT COUNT(*) FROM Produtos_Preços")), 3) << "December's only";
    EXPECT_FALSE(TConnection::Default()->InTransaction());
}

TEST_P(EncerramentoDeMeses, TheDialogFromTheMenuClosesTheChosenMonthsAndSaysSo)
{
    struct Caso {
        bool varios;
        const char *inicial, *final;
        const char *mensagem;
        int periodos;   // rows of Períodos afterwards
    };
    // The cases share one database, so the counts add up: December plus January is 2, then
    // February and March make 4. The last range runs backwards, from May to April, adds no month
    // and still ends in the same message. Singular or plural follows the radio button chosen.
    const Caso casos[] = {
        {false, "012026", "", "Período encerrado com sucesso!", 2},
        {true, "022026", "032026", "Períodos encerrados com sucesso!", 4},
        {true, "052026", "042026", "Períodos encerrados com sucesso!", 4},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.inicial);
        boxes().clear();
        // An empty date is how the menu calls the dialog: no month is imposed, so the choices stay
        // enabled, unlike in the stock view's test.
        JanelaModal::Com<T_fmDLEncerrarPeriodo>([] { T_fmDLEncerrarPeriodo::EncerrarPeriodo(TDateTime()); },
                                                [&](T_fmDLEncerrarPeriodo *d) {
                                                    EXPECT_TRUE(d->rbUmPeriodo->isEnabled());
                                                    QRadioButton *r = c.varios ? d->rbVariosPeriodos : d->rbUmPeriodo;
                                                    // The radio is chosen by keyboard, as a user would,
                                                    // and before any date is typed, because the date
                                                    // fields checked below depend on the choice.
                                                    r->setFocus(Qt::TabFocusReason);
                                                    Teclado::Pressiona(Qt::Key_Space);
                                                    const auto data = [](QDateEdit *e, const char *texto) {
                                                        ASSERT_TRUE(e->isEnabled()) << e->objectName().toStdString();
                                                        e->setFocus(Qt::TabFocusReason);
                                                        // Typing has to begin in the month section: "012026"
                                                        // fills 01 and moves on to the year 2026.
                                                        e->setSelectedSection(QDateTimeEdit::MonthSection);
                                                        QTest::keyClicks(e, u8q(texto));
                                                    };
                                                    if (c.varios) {
                                                        data(d->dpPeriodoInicial, c.inicial);
                                                        data(d->dpPeriodoFinal, c.final);
                                                    } else
                                                        data(d->dpPeriodo, c.inicial);
                                                    d->buOK->click();
                                                });
        EXPECT_EQ(boxes().texts(), QStringList{u8q(c.mensagem)});
        EXPECT_EQ(inteiro(u8q("SELECT COUNT(*) FROM Períodos")), c.periodos);
    }
    // The end of the range is included: March comes from the second case, 02 to 03.
    EXPECT_EQ(inteiro(u8q("SELECT COUNT(*) FROM Períodos WHERE Código = 20260300")), 1);
}

TEST_P(EncerramentoDeMeses, AStockViewNeedingAMonthNeverClosedProposesEveryMonthFrom2001AndGoesOn)
{
    // Prices and stock go before the months they refer to. With December gone too, no closing is
    // left to start from.
    conn().Execute(u8q("DELETE FROM Produtos_Preços"));
    conn().Execute(u8q("DELETE FROM Produtos_Inventários"));
    conn().Execute(u8q("DELETE FROM Períodos"));
    // The view reaches the dialog through two hooks: FuncoesGerais calls the shell function, which
    // calls Dialogo. Both must be set before ViewEstoque runs.
    FuncoesGerais::EncerrarPeriodo = fmDLEncerrarPeriodo::EncerrarPeriodo;
    fmDLEncerrarPeriodo::Dialogo = T_fmDLEncerrarPeriodo::EncerrarPeriodo;
    // The answer is queued beforehand, since ViewEstoque asks its question and waits within the
    // call.
    boxes().answer(Funcoes::IDYES);
    QString sql;
    JanelaModal::Com<T_fmDLEncerrarPeriodo>(
        [&] { sql = FuncoesGerais::ViewEstoque(1, 1, 0, TDateTime::encode(2002, 3, 15), false, 1); },
        [](T_fmDLEncerrarPeriodo *d) {
            EXPECT_TRUE(d->rbVariosPeriodos->isChecked());
            EXPECT_EQ(d->dpPeriodoInicial->date(), QDate(2001, 1, 31));
            EXPECT_EQ(d->dpPeriodoFinal->date(), QDate(2002, 2, 1));
            // Everything but the confirmation is locked, so the user can accept the proposed
            // months but not alter them. The list's type is spelled out because the widgets are of
            // different classes.
            for (QWidget *w : std::initializer_list<QWidget *>{d->rbUmPeriodo, d->rbVariosPeriodos, d->dpPeriodo, d->dpPeriodoInicial,
                                                               d->dpPeriodoFinal, d->edProduto})
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            d->buOK->click();
        });
    EXPECT_FALSE(sql.isEmpty()) << "the view goes on";
    // 12 months of 2001 plus 2 of 2002. The days 31 and 1 of the proposed dates do not matter.
    EXPECT_EQ(inteiro(u8q("SELECT COUNT(*) FROM Períodos")), 14) << "January 2001 to February 2002";
    // Only the first text is compared, as others may follow it; with none shown, value(0) is an
    // empty string and the check fails cleanly.
    EXPECT_EQ(boxes().texts().value(0), u8q("O período de estoque 02/2002 não foi encerrado.\n\nVocê deseja encerrá-lo agora?"));
}

// A TEST_P body runs only when its suite is instantiated; this gives each test above its engines.
INSTANTIATE_ENGINES(EncerramentoDeMeses);
