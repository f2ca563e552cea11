// The recipe line dialog on the register's line query of one product, driven from the keyboard
// on both engines: a series of components through one Novo with the new-line defaults and the
// figures shown beside them, the related-product rules and what they store, a component whose
// recipe leads back to the product refused at any depth, and the query handed back untouched.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "stock/fmCNProdutos_Composicao.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>
#include <utility>
#include <memory>

namespace {

using TComposicao = T_fmCNProdutos_Composicao;

// Each test opens the dialog through `abre`, which loads a product's recipe lines into `linhas`,
// hands that query to a fresh dialog and lets a lambda press keys in it. What was stored is then
// read back with `inteiro`, and the messages shown are compared as one whole list. Session text
// rules, caches and the lookup hook are shared by the process, so they are set or emptied in SetUp
// and put back in TearDown.
class ComposicaoDoProduto : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to stop by
        // itself before it uses the connection.
        if (IsSkipped()) return;
        // The same product codes return in each test with other data: product 12, for one, has a
        // purchase price in a single test. What was remembered about them has to go before the
        // rows are written.
        esquece();
        caixaAlta_ = std::exchange(Funcoes::InfoSessao().CaixaAlta, false);
        semAcentuacao_ = std::exchange(Funcoes::InfoSessao().SemAcentuacao, false);
        // Order matters: the products name category 1 and the recipe lines name products. 10 is
        // the product most tests edit, 20 and 21 become its nested recipes, 30 and 31 hold each
        // other, and 32 has no lines.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Peso) VALUES "
                 "(10, 'BOLO', 'C', 1, 'UN', 'UN', 0), (11, 'FARINHA', 'I', 1, 'KG', 'KG', 1), "
                 "(12, 'OVO', 'I', 1, 'UN', 'UN', 0.35), (13, 'AÇÚCAR', 'I', 1, 'KG', 'KG', 1), "
                 "(20, 'MASSA', 'F', 1, 'KG', 'KG', 1), (21, 'RECHEIO', 'F', 1, 'KG', 'KG', 1), "
                 "(30, 'VELHO A', 'F', 1, 'UN', 'UN', 0), (31, 'VELHO B', 'F', 1, 'UN', 'UN', 0), "
                 "(32, 'TORTA', 'C', 1, 'UN', 'UN', 0)",
                 // a cycle stored before the check existed
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES (30, 31, 1), (31, 30, 1)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Tests compare the complete list of messages, so it has to start empty.
        boxes().clear();
    }
    void TearDown() override
    {
        // The session's text rules as the next test expects them.
        Funcoes::InfoSessao().CaixaAlta = caixaAlta_;
        // Restored ahead of the skip check, since TearDown runs for a skipped test too.
        Funcoes::InfoSessao().SemAcentuacao = semAcentuacao_;
        if (!IsSkipped()) {
            // One test installs a lambda that refers to its own local list; left in place, it
            // would point at a dead variable once that test ends.
            FuncoesBusca::LookupDialog = {};
            linhas.reset();
            esquece();
        }
        SchemaDatabaseTest::TearDown();
    }
    // Used at both ends of a test, so that neither an earlier test's data nor this one's is
    // answered from memory later.
    static void esquece()
    {
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesGerais::Esvazia();
        FuncoesGerais::PrecoDeCusto(0);   // the cost prices kept for the minute
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // With nothing focused this gives an empty string, so a focus check fails with a readable
    // difference instead of following a null pointer.
    static QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    QVariant valor(const QString &sql) { return conn().Select(sql).rows.value(0).value(0); }
    // Callers leave out the SELECT: "COUNT(*) FROM ..." or "QDE FROM ... WHERE ..." is completed
    // here, and the first column of the first row is the result.
    int inteiro(const char *sql) { return Funcoes::VarAsInteger(valor(u8("SELECT ") + u8(sql))); }

    // The lines of one product, read as the register reads them.
    TQuery *abreLinhas(int produto)
    {
        // Assigning frees the query of the previous call, so a pointer obtained from an earlier
        // `abreLinhas` or `abre` is no longer valid.
        linhas = std::make_unique<TQuery>();
        linhas->setObjectName(QStringLiteral("qeComposicao"));
        linhas->SetSQL(u8("SELECT Produto, Produto2, DataDeEdição, Status, QDE, Fator, Baixar, Observações, "
                          "ProdutoRelacionado, AtendimentosRelacionados, PreçoZero\n"
                          "FROM Produtos_Composições\n"
                          "WHERE Produto = :P"));
        // The value has to be there before Open, because the WHERE clause selects by it.
        linhas->Parameters().ParamByName(u8("P")).Value = produto;
        linhas->Open();
        return linhas.get();
    }
    // One opening of the dialog as a button of the register does it.
    bool abre(int produto, const std::function<bool(TComposicao &)> &modo, const std::function<void(TComposicao *)> &acao)
    {
        TQuery *q = abreLinhas(produto);
        // A local, so the dialog is destroyed when `abre` returns, while the query lives on in the
        // fixture and can still be detached from.
        TComposicao dialogo;
        dialogo.SetFormDataSet(q);
        bool confirmado = false;
        // `modo` opens the dialog in insert or edit mode, and `acao` acts on it while it is open;
        // the result is known only once the dialog has closed.
        JanelaModal::Com<TComposicao>([&] { confirmado = modo(dialogo); }, acao);
        return confirmado;
    }
    // Types a component and its quantity into a new line and presses OK (F12).
    static void linha(TComposicao *d, const QString &componente, const QString &qde)
    {
        // A failing ASSERT leaves this function only, and the caller's next steps still run. The
        // check also proves that the dialog is waiting on a new line.
        ASSERT_EQ(foco(), u8("edProduto2"));
        EXPECT_EQ(d->edProduto2->text(), u8("*")) << "entered empty, the field offers the whole list";
        // The typed code takes the place of the "*" rather than following it.
        Teclado::Digita(componente);
        Teclado::Pressiona(Qt::Key_Tab);
        ASSERT_EQ(foco(), u8("edQDE"));
        Teclado::Digita(qde);
        Teclado::Pressiona(Qt::Key_F12);
    }

    // Esc as often as it takes: the first one only restores an edit the operator changed.
    static void fecha(TComposicao *d)
    {
        // An untouched line closes on the first Esc, a changed one on the second. The limit of two
        // keeps a dialog that will not close from looping forever.
        for (int i = 0; i < 2 && d->isVisible(); ++i) Teclado::Pressiona(Qt::Key_Escape);
    }

    // Owned here rather than by the dialog, and must outlive each dialog that is given it.
    std::unique_ptr<TQuery> linhas;
    // These initial values are what TearDown writes back if SetUp returned before saving the
    // session's own.
    bool caixaAlta_ = true, semAcentuacao_ = true;
};

TEST_P(ComposicaoDoProduto, OneNovoAddsComponentsUntilClosedWithTheNewLineDefaults)
{
    if (IsSkipped()) return;
    // Set before the dialog opens, as the cost figures checked below are worked out from it.
    conn().Execute(u8("UPDATE Produtos SET PreçoDeCompra = 0.5 WHERE Código = 12"));
    // With false as the last argument each OK goes on to another new line; the tests that pass
    // true are done after one saved line.
    const bool confirmado = abre(10, [](TComposicao &d) { return d.ExecuteInsert(u8("Produto"), 10, false); }, [](TComposicao *d) {
        EXPECT_EQ(d->windowTitle(), u8("Ingredientes (incluindo)"));
        EXPECT_FALSE(d->tsProdutoRelacionado->isVisible());
        // the figures beside the component follow what is typed
        ASSERT_EQ(foco(), u8("edProduto2"));
        Teclado::Digita(u8("12"));
        // Leaving the field is what looks the code up and fills the description and unit.
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(d->lbProduto2Descricao->text(), u8("OVO"));
        EXPECT_EQ(d->lbUN->text(), u8("UN"));
        EXPECT_EQ(d->lbCusto->text(), QString()) << "no quantity, no cost";
        Teclado::Digita(u8("3"));
        Teclado::Pressiona(Qt::Key_Tab);
        // 3 x 0.35 = 1.05, shown with three decimals, and 3 x 0.5 = 1.5, shown with four.
        EXPECT_EQ(d->lbPeso->text(), u8("1,050 KG"));
        EXPECT_EQ(d->lbPrecoDeCusto->text(), u8("0,5000"));
        EXPECT_EQ(d->lbCusto->text(), u8("1,5000"));
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(), QStringList{});

        linha(d, u8("11"), u8("0,5"));
        linha(d, u8("13"), u8("0,25"));
        EXPECT_EQ(boxes().texts(), QStringList{});
        ASSERT_EQ(foco(), u8("edProduto2")) << "each OK starts the next line";
        fecha(d);
    });
    // The last key was Esc, yet the call reports true: three lines had been saved before it.
    EXPECT_TRUE(confirmado);
    EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Composições WHERE Produto = 10"), 3) << "the line left open is not kept";
    // Typed in the order 12, 11, 13, so the sort is needed to match the expected rows.
    const TSqlRows r = conn().Select(u8("SELECT Produto2, QDE, Fator, Status, Baixar, PreçoZero, ProdutoRelacionado, "
                                        "AtendimentosRelacionados FROM Produtos_Composições WHERE Produto = 10 "
                                        "ORDER BY Produto2"));
    // Only the first two columns were typed. The rest are defaults: factor 1, status 0, deduction
    // on, and no zero price, related product or kinds.
    const QList<QList<double>> esperado = {{11, 0.5, 1, 0, 1, 0, 0, 0}, {12, 3, 1, 0, 1, 0, 0, 0}, {13, 0.25, 1, 0, 1, 0, 0, 0}};
    // Has to stop here on a different count, since the loop indexes both lists by the same row.
    ASSERT_EQ(r.rows.size(), esperado.size());
    for (int i = 0; i < esperado.size(); ++i)
        for (int c = 0; c < esperado[i].size(); ++c)
            EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(r.rows[i][c]), esperado[i][c]) << "line " << i << " column " << c;
    // Each new line also receives its edit date without the operator entering one.
    EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Composições WHERE Produto = 10 AND DataDeEdição IS NULL"), 0);
}

// Switching the automatic deduction off makes the component a related product; "(Todos)" is
// stored as 255; with the deduction on, the component is no related product at all.
TEST_P(ComposicaoDoProduto, TheRelatedProductFollowsTheDeductionAndTheKinds)
{
    if (IsSkipped()) return;
    abre(10, [](TComposicao &d) { return d.ExecuteInsert(u8("Produto"), 10, true); }, [](TComposicao *d) {
        EXPECT_FALSE(d->ckProdutoRelacionado->isEnabled()) << "deducted with the sale";
        Teclado::Digita(u8("11"));
        Teclado::Pressiona(Qt::Key_Tab);
        Teclado::Digita(u8("1"));
        Teclado::Pressiona(Qt::Key_Tab);
        ASSERT_EQ(foco(), u8("ckBaixar"));
        ASSERT_TRUE(d->ckBaixar->isChecked());
        // Space toggles the focused check box; this one change is expected to tick the related
        // product and enable the kinds.
        Teclado::Pressiona(Qt::Key_Space);
        EXPECT_FALSE(d->ckBaixar->isChecked());
        EXPECT_TRUE(d->ckProdutoRelacionado->isChecked());
        EXPECT_TRUE(d->ckProdutoRelacionado->isEnabled());
        EXPECT_TRUE(d->ckTodos->isEnabled());
        EXPECT_TRUE(d->ckDelivery->isEnabled());
        Teclado::Pressiona(Qt::Key_F12);
    });
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("Baixar FROM Produtos_Composições WHERE Produto = 10 AND Produto2 = 11"), 0);
    EXPECT_EQ(inteiro("ProdutoRelacionado FROM Produtos_Composições WHERE Produto = 10 AND Produto2 = 11"), 1);
    // The kinds became available but none was ticked, so the line is a related product with 0
    // stored.
    EXPECT_EQ(inteiro("AtendimentosRelacionados FROM Produtos_Composições WHERE Produto = 10 AND Produto2 = 11"), 0);

    // Stored lines edited: what the boxes show and what a save stores.
    struct Caso {
        const char *nome;
        // What is written to the row before the dialog opens.
        int baixar, relacionado, atendimentos;
        // What the boxes must show on opening; `kindsEnabled` is checked on `ckMesas` alone.
        bool todos, delivery, kindsEnabled;
        // The kinds expected after saving, which can differ from those stored before.
        int salvo;
    };
    // 255 ticks "all" and locks the single kinds. 64 | 128 = 192 is not all, so the kinds stay
    // open and the value survives. In the deducted line, 34 shows as nothing ticked and is saved
    // as 0.
    const Caso casos[] = {
        {"all kinds", 0, 1, 255, true, true, false, 255},
        {"delivery and orders", 0, 1, 64 | 128, false, true, true, 64 | 128},
        {"deducted", 1, 1, 34, false, false, false, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the line of the previous case, so that 10 with 12 is inserted once and the edit
        // finds exactly that row.
        conn().Execute(u8("DELETE FROM Produtos_Composições WHERE Produto = 10"));
        conn().Execute(u8("INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar, ProdutoRelacionado, "
                          "AtendimentosRelacionados) VALUES (10, 12, 2, :B, :R, :A)"),
                       {c.baixar, c.relacionado, c.atendimentos});
        abre(10, [](TComposicao &d) { return d.ExecuteEdit(u8("Produto2"), 12); }, [&](TComposicao *d) {
            EXPECT_FALSE(d->edProduto2->isEnabled()) << "the component is the line's key";
            EXPECT_EQ(d->ckTodos->isChecked(), c.todos);
            EXPECT_EQ(d->ckDelivery->isChecked(), c.delivery);
            EXPECT_EQ(d->ckMesas->isEnabled(), c.kindsEnabled);
            ASSERT_EQ(foco(), u8("edQDE"));
            // Replaces the stored 2, so 4 is saved and not 24. Only the quantity is changed; any
            // other difference in the row comes from the save itself.
            Teclado::Digita(u8("4"));
            Teclado::Pressiona(Qt::Key_F12);
        });
        EXPECT_EQ(boxes().texts(), QStringList{});
        EXPECT_EQ(inteiro("QDE FROM Produtos_Composições WHERE Produto = 10 AND Produto2 = 12"), 4);
        // The deducted case starts with related product 1 and must end with 0, although nobody
        // touched that box.
        EXPECT_EQ(inteiro("AtendimentosRelacionados FROM Produtos_Composições WHERE Produto = 10 AND Produto2 = 12"), c.salvo);
        EXPECT_EQ(inteiro("ProdutoRelacionado FROM Produtos_Composições WHERE Produto = 10 AND Produto2 = 12"),
                  c.baixar ? 0 : c.relacionado);
    }
}

// A plain TEST: both functions are static and work on their arguments alone, so neither an engine
// nor a dialog is needed.
TEST(ComposicaoDoProdutoRegras, TheRelatedKindsStoredAreTheTickedOnesOrAll)
{
    struct Caso {
        bool relacionado, todos;
        int marcados, esperado;
    };
    // Not related gives 0 whatever is ticked, and "all" gives 255 whatever else is ticked.
    // Otherwise the ticked bits are kept, 1 + 2 + 32 = 35, except that 16 is dropped: 16 + 64 = 80
    // comes back as 64.
    for (const Caso &c : {Caso{false, true, 2, 0}, Caso{true, false, 0, 0}, Caso{true, true, 0, 255},
                          Caso{true, true, 1 | 64, 255}, Caso{true, false, 1 | 2 | 32, 35}, Caso{true, false, 16 | 64, 64}})
        EXPECT_EQ(TComposicao::AtendimentosRelacionados(c.relacionado, c.todos, c.marcados), c.esperado)
            << c.relacionado << c.todos << " " << c.marcados;
    // Decimals past the third are cut, not rounded up: 0.0015 gives 0.001 and 7 x 0.1429 = 1.0003
    // gives 1.0. Yet 3 x 0.35 must give 1.05, even if the binary product falls just short of it.
    for (const auto &[qde, peso, esperado] : {std::tuple{3.0, 0.35, 1.05}, std::tuple{0.0, 0.35, 0.0}, std::tuple{1.0, 0.0015, 0.001},
                                              std::tuple{7.0, 0.1429, 1.0}})
        EXPECT_DOUBLE_EQ(TComposicao::PesoTotal(qde, peso), esperado) << qde << " x " << peso;
}

// A in B, then B in A: refused, as is a component whose recipe holds the product two levels
// down; stored cycles of other products do not keep the search from ending.
TEST_P(ComposicaoDoProduto, AComponentWhoseRecipeLeadsBackToTheProductIsRefused)
{
    if (IsSkipped()) return;
    // Builds the chain 10 > 20 > 21 through the dialog itself, which also shows that harmless
    // nesting is accepted.
    abre(10, [](TComposicao &d) { return d.ExecuteInsert(u8("Produto"), 10, true); }, [](TComposicao *d) { linha(d, u8("20"), u8("1")); });
    abre(20, [](TComposicao &d) { return d.ExecuteInsert(u8("Produto"), 20, true); }, [](TComposicao *d) { linha(d, u8("21"), u8("2")); });
    EXPECT_EQ(boxes().texts(), QStringList{});
    // The refusals below mean something only if both links were stored.
    ASSERT_EQ(inteiro("COUNT(*) FROM Produtos_Composições WHERE Produto IN (10, 20)"), 2);

    struct Caso {
        int produto;
        const char *componente;
    };
    // In turn: 10 directly holds 20, 10 reaches 21 through 20, and 21 is put into itself.
    for (const Caso &c : {Caso{20, "10"}, Caso{21, "10"}, Caso{21, "21"}}) {
        SCOPED_TRACE(c.componente);
        boxes().clear();
        abre(c.produto, [&](TComposicao &d) { return d.ExecuteInsert(u8("Produto"), c.produto, true); }, [&](TComposicao *d) {
            linha(d, u8(c.componente), u8("1"));
            ASSERT_TRUE(d->isVisible()) << "the dialog stays on the line";
            EXPECT_EQ(foco(), u8("edProduto2"));
            EXPECT_EQ(d->edProduto2->text(), u8(c.componente));
            // The refused line still holds typed values, so the first Esc undoes them and the
            // second closes.
            fecha(d);
        });
        EXPECT_EQ(boxes().texts(), QStringList{u8("Desculpe, este produto não pode fazer parte da composição dele mesmo.")});
        // The stored cycle of 30 and 31 matches neither condition, so any row counted here would
        // be a refused line that was saved.
        EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Composições WHERE Produto2 = 10 OR Produto = Produto2"), 0);
    }

    struct Par {
        int produto, componente;
        bool ciclo;
    };
    // 10 may take 21 directly though it already has it through 20: sharing a component is no
    // cycle. For 30 in 32 the search goes 30, 31, 30 without meeting 32, and must still end with
    // false.
    for (const Par &p : {Par{10, 10, true}, Par{20, 10, true}, Par{21, 10, true}, Par{21, 20, true}, Par{10, 21, false},
                         Par{32, 30, false}, Par{30, 31, true}, Par{32, 10, false}})
        EXPECT_EQ(TComposicao::FormaCiclo(p.produto, p.componente), p.ciclo) << p.componente << " in " << p.produto;
}

// A code that matches no product empties the field without a word of its own; the line is then
// refused for its missing component.
TEST_P(ComposicaoDoProduto, AnUnknownComponentLeavesTheFieldEmpty)
{
    if (IsSkipped()) return;
    abre(10, [](TComposicao &d) { return d.ExecuteInsert(u8("Produto"), 10, true); }, [](TComposicao *d) {
        // leaving a required field empty, the form asks whether to go on
        boxes().answer(Funcoes::IDYES);
        Teclado::Digita(u8("999"));
        // The code is looked up and cleared on leaving, which then raises the required-field
        // question. Its answer was queued beforehand because the box appears during this key
        // press.
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(boxes().texts(), QStringList{u8("Perdão, o campo 'Produto' deve ser preenchido.\n\nVocê deseja prosseguir?")});
        // The field is null, not 999 or 0, which is what the save below stumbles on.
        EXPECT_TRUE(d->FormDataSet()->FieldByName(u8("Produto2"))->IsNull());
        EXPECT_EQ(d->lbProduto2Descricao->text(), QString());
        ASSERT_EQ(foco(), u8("edQDE"));
        boxes().clear();
        Teclado::Digita(u8("1"));
        // Saving gives no choice to go on, unlike leaving the field: it names the missing field
        // and keeps the dialog open.
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(), QStringList{u8("Por favor, preencha o campo 'Produto'")});
        EXPECT_TRUE(d->isVisible());
        fecha(d);
    });
    EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Composições WHERE Produto = 10"), 0);
}

// Enter on the "*" the empty field offers lists every product; the one chosen is the component.
TEST_P(ComposicaoDoProduto, TheStarListsEveryProductInTheLookup)
{
    if (IsSkipped()) return;
    QStringList procuras;
    // Takes the place of the lookup window: it notes table, search text and filter, and answers at
    // once with a code, description and kind as if 13 had been chosen.
    FuncoesBusca::LookupDialog = [&procuras](QObject *, const QString &tabela, const QString &, const QString &texto,
                                             const QString &, const QString &, const QString &, const QString &filtro,
                                             const QString &) {
        procuras << tabela + u':' + texto + u':' + filtro;
        return QVariant(QVariantList{13, u8("AÇÚCAR"), u8("I")});
    };
    abre(10, [](TComposicao &d) { return d.ExecuteInsert(u8("Produto"), 10, true); }, [](TComposicao *d) {
        ASSERT_EQ(d->edProduto2->text(), u8("*"));
        Teclado::Pressiona(Qt::Key_Return);
        EXPECT_EQ(d->FormDataSet()->FieldByName(u8("Produto2"))->AsInteger(), 13);
        EXPECT_EQ(d->lbProduto2Descricao->text(), u8("AÇÚCAR"));
        // The choice was only placed in the new line; closing with Esc drops it.
        fecha(d);
    });
    // Nothing after the last colon means an empty filter, and a single entry means the lookup
    // opened once.
    EXPECT_EQ(procuras, QStringList{u8("Produtos:*:")}) << "every product, whatever its kind";
}

// The register keeps its query: open, with none of the dialog's handlers once it went.
TEST_P(ComposicaoDoProduto, TheQueryIsHandedBackAsItWas)
{
    if (IsSkipped()) return;
    // Opened without `abre`, because the query has to be examined before, during and after the
    // dialog's life.
    TQuery *q = abreLinhas(31);
    TField *componente = q->FieldByName(u8("Produto2"));
    // Read before the dialog receives the query, to compare once it is gone.
    const bool requerido = componente->Required;
    {
        // The inner block ends the dialog's life before the checks below, as its destruction is
        // what must remove the handlers.
        TComposicao dialogo;
        dialogo.SetFormDataSet(q);
        // Handlers are attached as soon as the query is handed over, before any Execute call.
        EXPECT_TRUE(q->OnNewRecord);
        EXPECT_TRUE(componente->OnSetText);
        boxes().answer(Funcoes::IDYES);
        // F12 confirms the deletion, and the queued yes answers the question that follows.
        JanelaModal::Com<TComposicao>([&] { EXPECT_TRUE(dialogo.ExecuteDelete(u8("Produto2"), 30)); },
                            [](TComposicao *) { Teclado::Pressiona(Qt::Key_F12); });
        EXPECT_EQ(boxes().texts(), QStringList{u8("O registro atual será permanentemente excluído.\n\nVocê deseja continuar?")});
    }
    // This was the only line of 31; the opposite one, 31 in 30, is outside this query.
    EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Composições WHERE Produto = 31"), 0);
    EXPECT_TRUE(q->Active());
    EXPECT_FALSE(q->OnNewRecord);
    EXPECT_FALSE(q->BeforePost);
    EXPECT_FALSE(q->OnPostError);
    EXPECT_FALSE(q->BeforeDelete);
    EXPECT_FALSE(componente->OnSetText);
    EXPECT_EQ(componente->Required, requerido);
}

// Runs each TEST_P of the fixture on both engines; the plain TEST of the rules is not part of it.
INSTANTIATE_ENGINES(ComposicaoDoProduto);

} // namespace
