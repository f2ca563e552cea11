// The supplier line dialog on the register's line query of one product, driven from the
// keyboard on both engines: suppliers typed by code and refused by a name that matches none,
// the new-line defaults, the bar code kept as typed and shown in groups, the reference in upper
// case, a second line of one supplier refused by the key, and the edit time of every save.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "stock/fmCNProdutos_Fornecedores.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>
#include <utility>
#include <memory>

namespace {

using TFornecedores = T_fmCNProdutos_Fornecedores;

// Drives the dialog by keyboard over a query the fixture owns. SetUp fills the tables and replaces
// the supplier lookup, abreLinhas opens the lines of one product, and abre shows the dialog on
// them while a callback types. The query outlives each dialog, so a test can look both at what was
// saved and at the state in which the query came back.
class FornecedoresDoProduto : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        // Runs before the inserts and again in TearDown, so that what these modules keep between
        // calls does not pass from one test's database to the next.
        esquece();
        // With both switches off, the upper case seen later in the reference ("ab-12" becoming
        // "AB-12") has to come from the dialog and not from a rule of the session.
        caixaAlta_ = std::exchange(Funcoes::InfoSessao().CaixaAlta, false);
        semAcentuacao_ = std::exchange(Funcoes::InfoSessao().SemAcentuacao, false);
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES "
                 "(11, 'FARINHA', 'I', 1, 'KG', 'KG'), (12, 'OVO', 'I', 1, 'UN', 'UN')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (5, 'MOINHO SUL'), (6, 'GRANJA NORTE')",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Names that match no supplier: the lookup finds nothing to choose.
        FuncoesBusca::LookupDialog = [this](QObject *, const QString &tabela, const QString &, const QString &texto,
                                            const QString &, const QString &, const QString &, const QString &,
                                            const QString &) {
            // Kept as table and text, so a search for XYZ is recorded as "Fornecedores:XYZ" and a
            // test can tell both what was searched and how often.
            procuras << tabela + u':' + texto;
            return Funcoes::VarNull();
        };
        boxes().clear();
    }
    void TearDown() override
    {
        // The session's text rules as the next test expects them.
        Funcoes::InfoSessao().CaixaAlta = caixaAlta_;
        Funcoes::InfoSessao().SemAcentuacao = semAcentuacao_;
        if (!IsSkipped()) {
            // The lambda captures this fixture, so it has to be removed before the fixture is
            // destroyed.
            FuncoesBusca::LookupDialog = {};
            // The query goes before the base TearDown runs, while the database it reads from is
            // still set up.
            linhas.reset();
            esquece();
        }
        SchemaDatabaseTest::TearDown();
    }
    static void esquece()
    {
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesGerais::Esvazia();
        FuncoesGerais::PrecoDeCusto(0);   // the cost prices kept for the minute
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Gives an empty name when nothing has the focus, so a comparison fails instead of
    // dereferencing null.
    static QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    // The caller passes what follows SELECT, for instance "COUNT(*) FROM ...". Only the first
    // column of the first row is returned, and a result without rows gives an invalid QVariant.
    QVariant valor(const char *sql) { return conn().Select(u8("SELECT ") + u8(sql)).rows.value(0).value(0); }

    // The suppliers of one product, read as the register reads them.
    TQuery *abreLinhas(int produto)
    {
        // A second call destroys the query of the first, so a pointer returned earlier must not be
        // used after it.
        linhas = std::make_unique<TQuery>();
        linhas->setObjectName(QStringLiteral("qeFornecedores"));
        linhas->SetSQL(u8("SELECT Produto, Fornecedor, DataDeEdição, Status, Preço, CódigoDeBarras, Referência "
                          "FROM Produtos_Fornecedores WHERE Produto = :P"));
        // The parameter has to be set before Open, which runs the statement with it.
        linhas->Parameters().ParamByName(u8("P")).Value = produto;
        linhas->Open();
        return linhas.get();
    }
    // The function modo starts the dialog in insert or edit mode, and acao acts on it while it is
    // open. The result is what modo returned. The dialog is local, so it is already destroyed when
    // the caller goes on, and the pointer given to acao must not be kept.
    bool abre(TQuery *q, const std::function<bool(TFornecedores &)> &modo, const std::function<void(TFornecedores *)> &acao)
    {
        TFornecedores dialogo;
        dialogo.SetFormDataSet(q);
        bool confirmado = false;
        JanelaModal::Com<TFornecedores>([&] { confirmado = modo(dialogo); }, acao);
        return confirmado;
    }
    static void digita(const char *texto)
    {
        Teclado::Digita(u8(texto));
        // Leaving the field with Tab is what makes the dialog check the typed text. Without it the
        // text would stay pending in the control and the focus would not move.
        Teclado::Pressiona(Qt::Key_Tab);
    }
    static void fecha(TFornecedores *d)
    {
        // Stops as soon as the dialog is hidden. The limit of two keeps a dialog that stays open
        // from turning this into an endless loop.
        for (int i = 0; i < 2 && d->isVisible(); ++i) Teclado::Pressiona(Qt::Key_Escape);
    }

    std::unique_ptr<TQuery> linhas;
    // Needs no clearing, because googletest builds a new fixture object for each test.
    QStringList procuras;
    // TearDown writes these back even after a skipped SetUp, which returns before the exchange, so
    // the initial true is then the value the session receives.
    bool caixaAlta_ = true, semAcentuacao_ = true;
};

TEST_P(FornecedoresDoProduto, SuppliersAreTypedByCodeAndOneSupplierHasOneLine)
{
    if (IsSkipped()) return;
    const bool confirmado = abre(abreLinhas(11), [](TFornecedores &d) { return d.ExecuteInsert(u8("Produto"), 11, false); }, [&](TFornecedores *d) {
        EXPECT_EQ(d->windowTitle(), u8("Fornecedores (incluindo)"));
        ASSERT_EQ(foco(), u8("edFornecedor"));
        EXPECT_EQ(d->edFornecedor->text(), u8("*"));
        digita("XYZ");
        // One search and one message are expected: the null answer of the scripted lookup counts
        // as no supplier, and the focus stays on the field for another try.
        EXPECT_EQ(procuras, QStringList{u8("Fornecedores:XYZ")});
        EXPECT_EQ(boxes().texts(), QStringList{u8("Fornecedor 'XYZ' não encontrado.")});
        EXPECT_EQ(foco(), u8("edFornecedor"));
        // A code that exists is resolved without a message, fills in the name and lets the focus
        // move on to the price.
        digita("5");
        EXPECT_EQ(d->lbFornecedores_Nome->text(), u8("MOINHO SUL"));
        ASSERT_EQ(foco(), u8("edPreco"));
        // The comma is the decimal separator here; the row read at the end must hold 4.5.
        digita("4,5");
        // Thirteen digits typed without separators. The hyphens belong to the display only, since
        // the stored value is compared further down with the plain number 7891234567895.
        digita("7891234567895");
        EXPECT_EQ(d->edCodigoDeBarras->text(), u8("7-891234-567895"));
        digita("ab-12");
        EXPECT_EQ(d->edReferencia->text(), u8("AB-12"));
        // F12 saves the line and leaves the dialog open on a new one, which is why the supplier
        // field is expected to have the focus next.
        Teclado::Pressiona(Qt::Key_F12);

        // the next line: a name that matches nothing keeps the supplier typed before it
        boxes().clear();
        ASSERT_EQ(foco(), u8("edFornecedor"));
        digita("6");
        JanelaModal::Digita(d, u8("edFornecedor"), u8("XYZ"));
        EXPECT_EQ(boxes().texts(), QStringList{u8("Fornecedor 'XYZ' não encontrado.")});
        // The refused text must change neither the field nor the name beside it; both still belong
        // to supplier 6.
        EXPECT_EQ(d->FormDataSet()->FieldByName(u8("Fornecedor"))->AsInteger(), 6);
        EXPECT_EQ(d->lbFornecedores_Nome->text(), u8("GRANJA NORTE"));

        // the first supplier again: refused by the line's key, the dialog stays on the line
        boxes().clear();
        // Product 11 already has a saved line for supplier 5, so the pair Produto;Fornecedor would
        // occur twice.
        JanelaModal::Digita(d, u8("edFornecedor"), u8("5"));
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(), QStringList{u8("Os campos 'Produto;Fornecedor' não podem ser repetidos.")});
        ASSERT_TRUE(d->isVisible());
        // Putting supplier 6 back makes the pending line valid again. F12 stores it as the second
        // row, and the empty line that follows is abandoned by fecha.
        JanelaModal::Digita(d, u8("edFornecedor"), u8("6"));
        Teclado::Pressiona(Qt::Key_F12);
        fecha(d);
    });
    // The dialog was left with Escape, yet the result is true because lines had been saved before
    // that.
    EXPECT_TRUE(confirmado);
    // Reads the table itself rather than the dialog's query. The order by supplier puts supplier 5
    // in row 0 and supplier 6 in row 1.
    const TSqlRows r = conn().Select(u8("SELECT Fornecedor, Status, Preço, CódigoDeBarras, Referência, DataDeEdição "
                                        "FROM Produtos_Fornecedores WHERE Produto = 11 ORDER BY Fornecedor"));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[0][0]), 5);
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[0][1]), 0);
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(r.rows[0][2]), 4.5);
    EXPECT_EQ(r.rows[0][3].toLongLong(), 7891234567895LL);
    EXPECT_EQ(Funcoes::VarAsString(r.rows[0][4]), u8("AB-12"));
    EXPECT_FALSE(Funcoes::VarIsNullOrEmpty(r.rows[0][5]));
    EXPECT_EQ(Funcoes::VarAsInteger(r.rows[1][0]), 6);
    EXPECT_TRUE(Funcoes::VarIsNullOrEmpty(r.rows[1][3]));
}

// Every save stamps the line; a later dialog on the same query refuses a repeated supplier
// with its own handlers, none left behind by the one before.
TEST_P(FornecedoresDoProduto, EverySaveStampsTheLineAndTheQueryIsHandedBack)
{
    if (IsSkipped()) return;
    // Both lines are dated 2020, so a new stamp is easy to tell from the old one. The 14-digit bar
    // code covers the longer display form.
    conn().Execute(u8("INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, DataDeEdição, Preço, CódigoDeBarras) "
                      "VALUES (12, 5, :D, 1, 12345678901234), (12, 6, :D, 2, NULL)"),
                   {QVariant::fromValue(TDateTime::fromDate(QDate(2020, 1, 1)))});
    TQuery *q = abreLinhas(12);
    // Taken before the dialog touches the query, to be compared once the dialog is gone.
    const QString formato = q->FieldByName(u8("Preço"))->DisplayFormat;
    abre(q, [](TFornecedores &d) { return d.ExecuteEdit(u8("Fornecedor"), 5); }, [](TFornecedores *d) {
        EXPECT_FALSE(d->edFornecedor->isEnabled()) << "the supplier is the line's key";
        EXPECT_EQ(d->lbFornecedores_Nome->text(), u8("MOINHO SUL"));
        EXPECT_EQ(d->edCodigoDeBarras->text(), u8("12-345678-901234"));
        ASSERT_EQ(foco(), u8("edPreco"));
        // Three decimals are typed on purpose: the stored price must be 3.125 and not a value
        // rounded to two places.
        digita("3,125");
        Teclado::Pressiona(Qt::Key_F12);
    });
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(valor("Preço FROM Produtos_Fornecedores WHERE Produto = 12 AND Fornecedor = 5")), 3.125);
    EXPECT_GT(Funcoes::VarAsDateTime(valor("DataDeEdição FROM Produtos_Fornecedores WHERE Produto = 12 AND Fornecedor = 5")),
              TDateTime::fromDate(QDate::currentDate()));
    // The query lives longer than the dialog, so a handler still set here could call into a
    // destroyed object. The display format must be the earlier one for the same reason: the
    // query's owner goes on using it.
    EXPECT_FALSE(q->OnPostError);
    EXPECT_FALSE(q->FieldByName(u8("CódigoDeBarras"))->OnGetText);
    EXPECT_EQ(q->FieldByName(u8("Preço"))->DisplayFormat, formato);

    abre(q, [](TFornecedores &d) { return d.ExecuteInsert(u8("Produto"), 12, true); }, [](TFornecedores *d) {
        // Supplier 6 already has a line for product 12. The message list was empty after the edit,
        // so the one message expected below can only come from this save.
        digita("6");
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(), QStringList{u8("Os campos 'Produto;Fornecedor' não podem ser repetidos.")});
        fecha(d);
    });
    EXPECT_EQ(Funcoes::VarAsInteger(valor("COUNT(*) FROM Produtos_Fornecedores WHERE Produto = 12")), 2);
}

// Calls a static function, so it needs neither a database nor an engine. Shorter codes are filled
// with zeros to 13 digits: 12345 becomes 0000000012345 and is shown as 0-000000-012345. A 14-digit
// code has two digits in the first group, and null gives an empty text.
TEST(FornecedoresDoProdutoRegras, TheBarCodeIsShownInGroupsOfOneSixAndSix)
{
    const std::pair<QVariant, const char *> casos[] = {
        {Funcoes::VarNull(), ""},
        {QVariant(7891234567895LL), "7-891234-567895"},
        {QVariant(12345LL), "0-000000-012345"},
        {QVariant(12345678901234LL), "12-345678-901234"},
    };
    for (const auto &[codigo, texto] : casos) EXPECT_EQ(TFornecedores::CodigoDeBarrasTexto(codigo), u8(texto)) << texto;
}

// Runs the TEST_P cases once for each engine; the plain TEST above is not affected.
INSTANTIATE_ENGINES(FornecedoresDoProduto);

} // namespace
