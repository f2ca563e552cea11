// The product register driven from the keyboard on both engines: the control rules of the
// record, the price edits of the price tables, the code suggestion and the typed code, the
// pending distribution rows of a new product, the checks and questions of a save with the
// commission of pending sales, and the deletion with its transfer of references.
//
// Two branches with two rooms each; products 10 (9.99 bought, 25 % profit, no price), 11
// (bought at 0), 20 (a service) and 30 (a product sold at 5.00, not commissioned, with Status
// 512|1024|32).

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "shell/fmCNZExclusao.h"
#include "shell/fmDLLookup.h"
#include "stock/fmCNProdutos.h"
#include "stock/fmCNProdutos_Composicao.h"
#include "stock/fmCNProdutos_Fornecedores.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using FuncoesInfo::TInfoProduto;

namespace {

// Drives the product window through key presses and checks the outcome both in the fields of its
// dataset and, through valor(), in the rows of the database. SetUp fills the schema and installs
// two global hooks, which TearDown takes out again. A test then opens the window with abre(),
// loads a product with busca() or starts one with an action, types with digita() and escolhe(),
// and saves with ok(). Answers to message boxes are queued before the key that raises the box. Two
// further fixtures derive from this one and add sales with their lines, then rows that refer to
// the products.
class CadastroDeProdutos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or a fatal failure in the base returns from the base method alone, so this one
        // has to look for itself before it writes any row.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The same answer for whatever form name is asked, so the tests need no rows of access
        // rights.
        TDireitos::MyFormAccessHook = [](const QString &) { return -1; };
        // An object that is not a widget has no field and gives null; the others are looked up
        // among the window's bound controls.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Rows that others name come first: the second branch before its rooms, the category
        // before the products. Branch 1 is used by the rooms but not inserted, so the schema has
        // to bring it. The 1568 of product 30 is 1024 + 512 + 32, and the tests of the option
        // boxes count on those bits.
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome, Sigla) VALUES (2, 'FILIAL', 'FIL')",
                 "INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'SALÃO')",
                 "INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 2, 'VARANDA')",
                 "INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (2, 1, 'SALÃO')",
                 "INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (2, 2, 'BAR')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'COZINHA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'BAR')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, "
                 "Peso) VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 9.99, 25, 0.2)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, "
                 "Peso) VALUES (11, 'BRINDE', 'P', 1, 'UN', 'UN', 0, 25, 0.1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Peso) "
                 "VALUES (20, 'LAVAGEM', 'S', 1, 'UN', 'UN', 3, 0.1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Comissionado, Status, "
                 "Peso) VALUES (30, 'SUCO', 'P', 1, 'UN', 'UN', 5, 0, 1568, 0.3)",
             })
            conn().Execute(QString::fromUtf8(sql));
        Funcoes::ResetConfig();
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the database it works with are still there.
        // When a test has already deleted it the QPointer is null, and deleting null does nothing.
        delete form;
        TDireitos::MyFormAccessHook = {};
        FuncoesBusca::FieldForControl = {};
        FuncoesGerais::PrecoDeCusto(0);
        TInfoProduto p;
        FuncoesInfo::GetInfoProduto(-1, p);
        // the next test's database is another: no row read here may answer for it
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // First column of the first row. No row at all gives an invalid QVariant, which reads as 0 or
    // as an empty text, so a NULL, a zero and a missing row look alike through toInt().
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return conn().Select(sql, params).rows.value(0).value(0);
    }
    // Writes the setting and drops the configuration already read, so that the next reader finds
    // the new value. The tests call it before abre(), so the window is built with the setting in
    // place.
    template <typename V> void configura(const char *chave, V v)
    {
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QString::fromUtf8(chave), v);
        Funcoes::ResetConfig();
    }

    // Replaces the pointer without deleting what it held, so a test that opens a second window
    // deletes the first one itself. The wait matters because the helpers below check the focus
    // widget of the application, which is null while no window is active.
    void abre()
    {
        form = new T_fmCNProdutos;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    // Reports a wrong name as a failure and still returns null, which foca() turns into a fatal
    // one.
    QWidget *controle(const QString &nome) const
    {
        QWidget *w = form->findChild<QWidget *>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }
    // Gives the focus and proves it arrived. A control that is disabled, or that sits on a tab
    // page not being shown, does not become the focus widget, so a test has to bring its page to
    // the front first. The fatal failure ends this helper, not the test that called it.
    void foca(const QString &nome)
    {
        QWidget *w = controle(nome);
        ASSERT_TRUE(w && w->isEnabled()) << nome.toStdString();
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w) << nome.toStdString();
    }
    // Types into the control, replacing what it holds, and leaves it with Tab.
    void digita(const QString &nome, const QString &texto)
    {
        // Focus comes before the selection because entering a field can itself fill it, as the
        // price edit does with the ideal price; selecting everything afterwards makes the typed
        // text replace that too.
        foca(nome);
        if (auto *ed = qobject_cast<QLineEdit *>(controle(nome))) ed->selectAll();
        if (auto *cb = qobject_cast<QComboBox *>(controle(nome)); cb && cb->lineEdit()) cb->lineEdit()->selectAll();
        // Typing an empty text would leave the selected content as it was, so an empty value is
        // entered by deleting the selection.
        if (texto.isEmpty()) Teclado::Pressiona(Qt::Key_Delete);
        else Teclado::Digita(texto);
        // Leaving the control is part of the entry: the rules that depend on a finished value,
        // such as the question about a code in use, are checked by the tests after this key.
        Teclado::Pressiona(Qt::Key_Tab);
    }
    // Back to the first page, the window active again as the operator leaves it.
    void paginaGeral()
    {
        form->pcCampos->setCurrentWidget(form->tsCampos);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        foca(u"edDescricao"_s);
    }
    // A list item chosen by its first letter, as a new search of the list.
    void escolhe(const QString &nome, const QString &letra)
    {
        QTest::qWait(QApplication::keyboardInputInterval() + 20);
        foca(nome);
        // Home goes to the first item; a letter then goes to the next item it begins.
        Teclado::Pressiona(Qt::Key_Home);
        auto *lista = static_cast<QComboBox *>(controle(nome));
        // When Home has already landed on an item with this letter, typing it would move on to the
        // next item that shares it, so the key is left out.
        if (!lista->currentText().startsWith(letra)) Teclado::Digita(letra);
    }
    // Space flips the box and does not set it, so the outcome depends on its state before: a box
    // already ticked is cleared by this call.
    void marca(const QString &nome)
    {
        foca(nome);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    // Loads a product by typing a slash and its code, for example /10, into the search field and
    // pressing Return. The check on the loaded code stops a failed search from passing for the
    // product that was there before.
    void busca(int codigo)
    {
        foca(u"dbedbCodigo"_s);
        static_cast<QLineEdit *>(controle(u"dbedbCodigo"_s))->selectAll();
        Teclado::Digita(u'/' + QString::number(codigo));
        Teclado::Pressiona(Qt::Key_Return);
        ASSERT_EQ(form->CodigoCarregado(), codigo);
    }
    // Sends the action's own shortcut, so a changed key needs no change here. A disabled action
    // would swallow the key silently, hence the check first. The key goes to the focused control,
    // or to the window when nothing has the focus, and events still queued are handled before the
    // caller goes on.
    void atalho(QAction *acao)
    {
        ASSERT_TRUE(acao->isEnabled()) << acao->objectName().toStdString();
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : form.data(), acao->shortcut());
        QApplication::processEvents();
    }
    void ok() { Teclado::Pressiona(Qt::Key_F12); }
    // The field of the record being shown, with whatever was entered and not yet saved; the stored
    // value is read with valor() instead. The names carry accents, so they are converted from
    // UTF-8.
    TField *campo(const char *nome) const { return form->qeDados->FieldByName(QString::fromUtf8(nome)); }

    // Turns null by itself when the window is destroyed, which lets a test delete the window
    // midway and leave the rest to TearDown.
    QPointer<T_fmCNProdutos> form;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Control rules

// The price tables configured decide the price edits shown, each labelled with its table.
TEST_P(CadastroDeProdutos, OnlyThePriceTablesInUseGetAnEditLabelledWithTheirName)
{
    // The number of labels is also the number of price tables expected in use.
    struct Caso {
        const char *tabelas;
        QStringList rotulos;
    };
    // A count without names gives a numbered label, a count followed by names gives the names.
    const Caso casos[] = {
        {"1", {u"Preço 1:"_s}},
        {"3;\"VAREJO\";\"ATACADO\";\"DELIVERY\"", {u"VAREJO:"_s, u"ATACADO:"_s, u"DELIVERY:"_s}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabelas);
        configura("PreçosDeVenda", QString::fromUtf8(c.tabelas));
        abre();
        // Edits and labels run in parallel: the same index is the same price table in both lists
        // and in the expected labels.
        const QStringList edits = {u"edPrecoDeVenda"_s, u"edPrecoDeVenda2"_s, u"edPrecoDeVenda3"_s, u"edPrecoDeVenda4"_s,
                                   u"edPrecoDeVenda5"_s};
        const QStringList rotulos = {u"laPrecoDeVenda"_s, u"laPrecoDeVenda2"_s, u"laPrecoDeVenda3"_s,
                                     u"laPrecoDeVenda4"_s, u"laPrecoDeVenda5"_s};
        busca(30);
        atalho(form->acEditar);
        for (int i = 0; i < 5; ++i) {
            // With three tables, indexes 0 to 2 must be shown and 3 and 4 hidden; with one table
            // only index 0 is shown.
            const bool usado = i < c.rotulos.size();
            EXPECT_EQ(controle(edits[i])->isVisibleTo(form), usado) << i;
            EXPECT_EQ(controle(rotulos[i])->isVisibleTo(form), usado) << i;
            if (usado) {
                EXPECT_EQ(static_cast<QLabel *>(controle(rotulos[i]))->text(), c.rotulos[i]);
            }
            // The first price field has no number and the others count from 2, so index 0 is
            // PreçoDeVenda and index 1 is PreçoDeVenda2.
            const char *nome = i == 0 ? "PreçoDeVenda" : nullptr;
            const QByteArray campoPreco = nome ? QByteArray(nome) : "PreçoDeVenda" + QByteArray::number(i + 1);
            EXPECT_EQ(campo(campoPreco.constData())->Required, usado) << "a hidden table is never required";
        }
        Teclado::Pressiona(Qt::Key_Escape);
        delete form;
    }
}

// The rules that follow the type, the units and the sale flag, typed into a new product.
TEST_P(CadastroDeProdutos, TheTypeTheUnitsAndTheSaleFlagRuleTheFields)
{
    abre();
    atalho(form->acNovo);
    ASSERT_EQ(form->qeDados->State(), dsInsert);

    // Type P to I: one unit per unit.
    digita(u"cbUNA"_s, u"CX"_s);
    digita(u"edUNAFator"_s, u"12"_s);
    EXPECT_TRUE(form->cbUNE->isEnabled()) << "another factor lets the stock unit differ";
    // The unit CX and the factor 12 were typed just before, so the values checked next can only
    // come from the change of type.
    escolhe(u"cbTipo"_s, u"I"_s);
    EXPECT_EQ(campo("Tipo")->AsString(), u"I"_s);
    EXPECT_EQ(campo("UNA")->AsString(), u"UN"_s);
    EXPECT_EQ(campo("UNAFator")->AsFloat(), 1.0);
    EXPECT_EQ(campo("UNE")->AsString(), u"UN"_s);
    EXPECT_FALSE(form->cbUNE->isEnabled());

    // Back to P; the factor set back to 1 copies the acquisition unit into the stock unit.
    escolhe(u"cbTipo"_s, u"P"_s);
    // The factor is moved away from 1 before the unit changes. With 6 in place, choosing CX leaves
    // the stock unit at UN; setting the factor to 1 afterwards is what carries CX over.
    digita(u"edUNAFator"_s, u"6"_s);
    digita(u"cbUNA"_s, u"CX"_s);
    EXPECT_EQ(campo("UNE")->AsString(), u"UN"_s);
    digita(u"edUNAFator"_s, u"1"_s);
    EXPECT_EQ(campo("UNE")->AsString(), u"CX"_s);

    // A service has no shelf life, calories or weight.
    digita(u"edPeso"_s, u"0,250"_s);
    // The window keeps this page hidden, so the test shows it and brings it to the front; the
    // shelf life and calorie edits could not take the focus otherwise.
    form->pcCampos->setTabVisible(form->pcCampos->indexOf(form->tsVendas), true);
    form->pcCampos->setCurrentWidget(form->tsVendas);
    digita(u"edValidade"_s, u"5"_s);
    digita(u"edValorCalorico"_s, u"120"_s);
    paginaGeral();
    // Weight is required while the type is still P, which shows that the change to S below lifts
    // the requirement and does not merely find it absent.
    EXPECT_TRUE(campo("Peso")->Required);
    escolhe(u"cbTipo"_s, u"S"_s);
    for (const char *nome : {"Validade", "ValorCalórico", "Peso"}) EXPECT_TRUE(campo(nome)->IsNull()) << nome;
    EXPECT_FALSE(campo("Peso")->Required);
    EXPECT_FALSE(form->edPeso->isEnabled());
    EXPECT_FALSE(form->edValidade->isEnabled());

    // Not for sale: no prices, nothing to tick.
    escolhe(u"cbTipo"_s, u"P"_s);
    // The comma is the decimal sign, so 7,5 is stored as 7.50. A price has to be there first for
    // its removal to show.
    digita(u"edPrecoDeVenda"_s, u"7,5"_s);
    EXPECT_EQ(campo("PreçoDeVenda")->AsCurrency(), Currency::fromDouble(7.5));
    // A new product starts as available, so this one press of Space clears the box.
    marca(u"chDisponivel"_s);
    EXPECT_FALSE(campo("Disponível")->AsBoolean());
    EXPECT_TRUE(campo("PreçoDeVenda")->IsNull());
    EXPECT_FALSE(form->edPrecoDeVenda->isEnabled());
    EXPECT_FALSE(form->chEditarPreco->isEnabled());
    EXPECT_FALSE(campo("PreçoDeVenda")->Required);
    EXPECT_FALSE(campo("ImprimirAProdução")->AsBoolean()) << "a new product prints to production as it is sold";
    Teclado::Pressiona(Qt::Key_Escape);
}

// The ideal price from the cost and the profit, proposed in an empty price edit.
TEST_P(CadastroDeProdutos, AnEmptyPriceEditIsOfferedTheIdealPrice)
{
    struct Caso {
        int arredondar;
        double ideal;
    };
    // A cost of 9.99 with 25 % profit gives 12.4875. With rounding on that becomes 12.49; with it
    // off the digits past the cents are cut, leaving 12.48.
    for (const Caso c : {Caso{1, 12.49}, Caso{0, 12.48}}) {
        SCOPED_TRACE(c.arredondar);
        configura("Arredondar", c.arredondar);
        FuncoesGerais::PrecoDeCusto(0);
        abre();
        busca(10);
        EXPECT_EQ(campo("PreçoDeCusto")->AsCurrency(), Currency::fromDouble(9.99));
        EXPECT_EQ(campo("PreçoIdeal")->AsCurrency(), Currency::fromDouble(c.ideal));
        atalho(form->acEditar);
        // Nothing is typed here: entering the empty edit is enough to put the ideal price into the
        // field.
        foca(u"edPrecoDeVenda"_s);
        EXPECT_EQ(campo("PreçoDeVenda")->AsCurrency(), Currency::fromDouble(c.ideal));
        // The whole proposal is selected, so the first digit the operator types replaces it.
        EXPECT_EQ(form->edPrecoDeVenda->selectedText(), form->edPrecoDeVenda->text());
        Teclado::Pressiona(Qt::Key_Escape);
        form->buCancelar->click();
        delete form;
    }

    // Nothing for a product bought at 0, nor for a new composition.
    abre();
    // Product 11 has the same 25 % profit as product 10, so the cost of 0 is what makes the
    // difference. The price stays null instead of becoming 0.
    busca(11);
    atalho(form->acEditar);
    foca(u"edPrecoDeVenda"_s);
    EXPECT_TRUE(campo("PreçoDeVenda")->IsNull());
    form->buCancelar->click();
    atalho(form->acNovo);
    escolhe(u"cbTipo"_s, u"C"_s);
    // The profit is entered so that the empty price cannot be put down to a missing percentage.
    digita(u"edLucroPercentual"_s, u"25"_s);
    foca(u"edPrecoDeVenda"_s);
    EXPECT_TRUE(campo("PreçoDeVenda")->IsNull());
    form->buCancelar->click();
}

// Which pages each type shows.
TEST_P(CadastroDeProdutos, ThePricesAndStockPagesFollowTheType)
{
    struct Caso {
        const char *tipo;
        bool precos, estoque;
    };
    const Caso casos[] = {{"P", true, true}, {"I", true, true}, {"B", true, true}, {"C", false, true},
                          {"F", false, true}, {"S", true, false}, {"T", true, false}};
    abre();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        // The type is written straight to the table, past the window, so the pages seen come from
        // loading the record and not from the rules that run when the type is edited.
        conn().Execute(u"UPDATE Produtos SET Tipo = :T WHERE Código = 10"_s, {QString::fromUtf8(c.tipo)});
        // Loading another product in between makes the second search a fresh load of product 10,
        // with the type just written.
        busca(11);
        busca(10);
        EXPECT_EQ(form->pcCampos->isTabVisible(form->pcCampos->indexOf(form->tsPrecos)), c.precos);
        EXPECT_EQ(form->pcCampos->isTabVisible(form->pcCampos->indexOf(form->tsEstoque)), c.estoque);
        // These two pages stay hidden for each of the seven types, which is why tests that type
        // into the sales page switch it on themselves.
        EXPECT_FALSE(form->pcCampos->isTabVisible(form->pcCampos->indexOf(form->tsVendas)));
        EXPECT_FALSE(form->pcCampos->isTabVisible(form->pcCampos->indexOf(form->tsObservacoes)));
    }
}

// ---------------------------------------------------------------------------------------------
// A new product

// The code after the most recently included product's, past the codes in use.
TEST_P(CadastroDeProdutos, ANewProductIsOfferedTheCodeAfterTheNewestFreeOne)
{
    // Product 500 has the latest date but not the highest code. Counting on from it meets 501 and
    // 502, both taken, and stops at 503.
    for (const auto &[codigo, data] : {std::pair{501, "2026-01-01 10:00:00"}, std::pair{502, "2026-01-02 10:00:00"},
                                       std::pair{500, "2026-03-01 10:00:00"}})
        conn().Execute(u"INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, DataDaInclusão) "
                       "VALUES (:C, :D, 'P', 1, 'UN', 'UN', :I)"_s,
                       {codigo, u"P"_s + QString::number(codigo), QString::fromUtf8(data)});
    // The products of SetUp were inserted without a date; giving them an old one keeps them from
    // counting as the newest.
    conn().Execute(u"UPDATE Produtos SET DataDaInclusão = '2020-01-01 00:00:00' WHERE Código < 500"_s);
    abre();
    atalho(form->acNovo);
    EXPECT_EQ(campo("Código")->AsInteger(), 503);
    EXPECT_TRUE(form->edCodigo->isEnabled());

    // A typed code in use: Yes gives the first free code above it, not the first free one.
    for (int codigo : {12, 13})
        conn().Execute(u"INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) "
                       "VALUES (:C, 'X', 'P', 1, 'UN', 'UN')"_s,
                       {codigo});
    // Queued before the typing, because the question comes up while digita() is still leaving the
    // field with Tab.
    boxes().answer(Funcoes::IDYES);
    digita(u"edCodigo"_s, u"12"_s);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, u"Você já tem um produto com o código \"12\".\n\n"
                                   "Deseja que o sistema sugira o primeiro código subseqüente disponível?"_s);
    // 12 and 13 are taken and 14 is free. The lowest free code of the whole table would have been
    // 1.
    EXPECT_EQ(campo("Código")->AsInteger(), 14);

    // No keeps it, and the save fails on the key, in Portuguese.
    boxes().answer(Funcoes::IDNO);
    digita(u"edCodigo"_s, u"12"_s);
    EXPECT_EQ(campo("Código")->AsInteger(), 12);
    // The other fields are filled in properly so that the code is the one thing left for the save
    // to fail on.
    digita(u"edDescricao"_s, u"CHÁ"_s);
    escolhe(u"cbCategoria"_s, u"G"_s);
    digita(u"edPeso"_s, u"0,1"_s);
    digita(u"edPrecoDeVenda"_s, u"4"_s);
    // Forgets the questions already answered, so the count after the save covers the save alone.
    boxes().clear();
    ok();
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.contains(u"Código"_s) || boxes().last().text.contains(u"registro"_s))
        << boxes().last().text.toStdString();
    // The refused record remains open as a new one, and the row that already owned code 12 keeps
    // its description.
    EXPECT_EQ(form->qeDados->State(), dsInsert);
    EXPECT_EQ(valor(u"SELECT Descrição FROM Produtos WHERE Código = 12"_s).toString(), u"X"_s);
    EXPECT_EQ(valor(u"SELECT COUNT(*) FROM Produtos_Ambientes WHERE Produto = 12"_s).toInt(), 0)
        << "nothing of the refused save stays";
    form->buCancelar->click();
}

// The rows of every room of both branches wait in the grids; Cancel leaves none, OK writes
// them with the sectors chosen.
TEST_P(CadastroDeProdutos, ANewProductsDistributionRowsAreWrittenWithItOrNotAtAll)
{
    abre();
    atalho(form->acNovo);
    const int codigo = campo("Código")->AsInteger();
    // Two branches with two rooms each make four room rows; the other grid has one row for each
    // branch.
    EXPECT_EQ(form->dsAmbientes->DataSet()->RecordCount(), 4);
    EXPECT_EQ(form->dsUnidades->DataSet()->RecordCount(), 2);
    form->buCancelar->click();
    EXPECT_EQ(valor(u"SELECT COUNT(*) FROM Produtos_Ambientes WHERE Produto = :P"_s, {codigo}).toInt(), 0);
    EXPECT_EQ(valor(u"SELECT COUNT(*) FROM Produtos_Unidades WHERE Produto = :P"_s, {codigo}).toInt(), 0);
    EXPECT_EQ(valor(u"SELECT COUNT(*) FROM Produtos WHERE Código = :P"_s, {codigo}).toInt(), 0);

    // The cancelled product left no row behind, so the same code is offered again, and codigo goes
    // on naming the product that is saved below.
    atalho(form->acNovo);
    digita(u"edDescricao"_s, u"CHÁ"_s);
    escolhe(u"cbCategoria"_s, u"G"_s);
    digita(u"edPeso"_s, u"0,1"_s);
    digita(u"edPrecoDeVenda"_s, u"4"_s);
    // The bar's room of the second branch is served by the bar.
    form->pcCampos->setCurrentWidget(form->tsDistribuicao);
    TDataSet *ambientes = form->dsAmbientes->DataSet();
    ASSERT_TRUE(ambientes->Locate(u"Unidade;Ambiente"_s, QVariantList{2, 2}));
    // Records are numbered from 1 and the rows of the grid's model from 0.
    const int linha = ambientes->RecNo() - 1;
    const int coluna = form->grAmbientes->Model()->ColumnOf(ambientes->FieldByName(u"Setor"_s));
    form->grAmbientes->setFocus();
    form->grAmbientes->setCurrentIndex(form->grAmbientes->Model()->index(linha, coluna));
    // F2 opens the cell's editor, the sector is entered by its code, and Tab closes the editor and
    // takes the value over.
    Teclado::Pressiona(Qt::Key_F2);
    Teclado::Digita(u"2"_s);
    Teclado::Pressiona(Qt::Key_Tab);
    // The cell shows the description of sector 2, not the code that was typed.
    EXPECT_EQ(form->grAmbientes->Model()->data(form->grAmbientes->Model()->index(linha, coluna), Qt::DisplayRole),
              u"BAR"_s);
    // Back on the first page (a grid keeps its keys), OK.
    form->pcCampos->setCurrentWidget(form->tsCampos);
    foca(u"edDescricao"_s);
    ok();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // Typed as CHÁ and stored as CHA: text entered in the window loses its accent on the way to
    // the table, while rows inserted directly, such as CAFÉ, keep theirs.
    ASSERT_EQ(valor(u"SELECT Descrição FROM Produtos WHERE Código = :P"_s, {codigo}).toString(), u"CHA"_s);
    // The save goes straight on to another new product, with four fresh room rows waiting, so that
    // one has to be cancelled before the stored rows are read.
    EXPECT_EQ(form->qeDados->State(), dsInsert) << "the next new product";
    EXPECT_EQ(form->dsAmbientes->DataSet()->RecordCount(), 4);
    form->buCancelar->click();
    const auto linhas =
        conn().Select(u"SELECT Unidade, Ambiente, Setor FROM Produtos_Ambientes WHERE Produto = :P ORDER BY Unidade, Ambiente"_s,
                      {codigo})
            .rows;
    ASSERT_EQ(linhas.size(), 4);
    // Ordered by branch and room, the last of the four rows is room 2 of branch 2, the one given a
    // sector. The first row was left alone and must hold null, not 0.
    EXPECT_EQ(linhas[3].value(2).toInt(), 2);
    EXPECT_TRUE(linhas[0].value(2).isNull());
    EXPECT_EQ(valor(u"SELECT COUNT(*) FROM Produtos_Unidades WHERE Produto = :P AND Ativo = 1"_s, {codigo}).toInt(), 2);
    // Nobody typed this value; a new product gets it by default.
    EXPECT_EQ(valor(u"SELECT Tributação FROM Produtos WHERE Código = :P"_s, {codigo}).toString(), u"I"_s);
}

// ---------------------------------------------------------------------------------------------
// Saving

namespace {

// Sales still open with their lines: product and Status of each line.
class GravacaoDeProdutos : public CadastroDeProdutos {
protected:
    // Writes one sale in three levels, header, order and lines, each taking the key of the one
    // before. The defaults make a sale that counts as open: type 17 with no issue date. A date
    // makes it closed, and another type makes it something other than a sale.
    void vendaAberta(const QList<std::pair<int, int>> &linhas, int tipo = 17, const char *emissao = nullptr)
    {
        // A missing date is passed as an invalid QVariant, so the column is left NULL and not
        // filled with an empty text.
        const qint64 lancamento = conn().Select(u"INSERT INTO Lançamentos (Tipo, Unidade, DataDeEmissão) VALUES (:T, 1, :E) "
                                                "RETURNING Código"_s,
                                                {tipo, emissao ? QVariant(QString::fromUtf8(emissao)) : QVariant()})
                                      .rows.value(0)
                                      .value(0)
                                      .toLongLong();
        const qint64 pedido =
            conn().Select(u"INSERT INTO Pedidos (Lançamento, Natureza, Unidade) VALUES (:L, -1, 1) RETURNING Código"_s,
                          {lancamento})
                .rows.value(0)
                .value(0)
                .toLongLong();
        int item = 0;
        // Lines are numbered from 1 in the order given, which leaves higher item numbers free for
        // a line added later to the same order.
        for (const auto &[produto, status] : linhas)
            conn().Execute(u"INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Status) VALUES (:P, :I, 0, :R, :S)"_s,
                           {pedido, ++item, produto, status});
        ultimoPedido = pedido;
    }
    // Counts the product's lines that have bit 64 set in Status, whatever other bits they carry.
    // The condition text comes from the database layer, so the same test serves both engines.
    int comissionadas(int produto)
    {
        return valor(u"SELECT COUNT(*) FROM Pedidos_Produtos WHERE Produto = :P AND "_s
                         + DataBase::SrvByteInByteSet(64, u"Status"_s, false),
                     {produto})
            .toInt();
    }
    // Order written by the latest vendaAberta() call, for tests that add a line to it afterwards.
    qint64 ultimoPedido = 0;
};

} // namespace

// The open sales are told before a save; No keeps the product in edit, unchanged.
TEST_P(GravacaoDeProdutos, PendingSalesAreToldAndNoKeepsEditing)
{
    // Two lines of one sale count as two: the question speaks of lines, not of sales.
    vendaAberta({{10, 0}, {10, 0}});
    vendaAberta({{10, 0}}, 17, "2026-01-01 10:00:00");   // closed: not pending
    vendaAberta({{10, 0}}, 200);                          // a stock document: not a sale
    abre();
    busca(10);
    atalho(form->acEditar);
    digita(u"edDescricao"_s, u"EXPRESSO"_s);
    // Product 10 is stored without a price, and entering the edit would propose the ideal one; the
    // 6 typed over it is what gets saved.
    digita(u"edPrecoDeVenda"_s, u"6"_s);
    boxes().answer(Funcoes::IDNO);
    ok();
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text,
              u"Desculpe, há 2 registros de venda pendentes para este produto.\n\nContinuar?"_s);
    EXPECT_EQ(form->qeDados->State(), dsEdit);
    EXPECT_EQ(valor(u"SELECT Descrição FROM Produtos WHERE Código = 10"_s).toString(), u"CAFÉ"_s);
    // Nothing is typed again before the second attempt, so the new description found in the table
    // shows that the first No kept the entries.
    boxes().answer(Funcoes::IDYES);
    ok();
    EXPECT_EQ(form->qeDados->State(), dsBrowse);
    EXPECT_EQ(valor(u"SELECT Descrição FROM Produtos WHERE Código = 10"_s).toString(), u"EXPRESSO"_s);
}

// A product made commissioned offers to commission its open sales; the option and day boxes
// are written back keeping the bits this window does not edit; every window sees it.
TEST_P(GravacaoDeProdutos, CommissioningOpenSalesAndTheOptionBitsGoWithTheSave)
{
    // One of the three lines already has bit 64, so the first question counts three pending lines
    // and the second counts two to commission.
    vendaAberta({{30, 0}, {30, 64}, {30, 0}});
    abre();
    busca(30);
    // Ticked from bit 32 of the stored Status; the press of Space further down therefore clears
    // it.
    EXPECT_TRUE(form->chConfirmarQDE->isChecked());
    atalho(form->acEditar);
    marca(u"chComissionado"_s);
    marca(u"chConfirmarQDE"_s);
    marca(u"chEditarPreco"_s);
    form->pcCampos->setTabVisible(form->pcCampos->indexOf(form->tsVendas), true);
    form->pcCampos->setCurrentWidget(form->tsVendas);
    marca(u"chD1"_s);
    marca(u"chD7"_s);
    paginaGeral();
    // One answer for each question, in the order they appear: first the pending sales, then the
    // commission.
    boxes().answer({Funcoes::IDYES, Funcoes::IDYES});
    ok();
    ASSERT_EQ(boxes().texts(),
              (QStringList{u"Desculpe, há 3 registros de venda pendentes para este produto.\n\nContinuar?"_s,
                           u"Há 2 registros de venda não comissionadas pendentes para este produto.\n\n"
                           "Você deseja comissioná-los?"_s}));
    EXPECT_EQ(form->qeDados->State(), dsBrowse);
    EXPECT_EQ(comissionadas(30), 3);
    const auto linha = conn().Select(u"SELECT Status, Dias, Comissionado FROM Produtos WHERE Código = 30"_s).rows.value(0);
    // Stored as 512 + 1024 + 32, it ends as 512 + 1024 + 128: one box took 32 away, the other
    // added 128, and the two high bits went through untouched.
    EXPECT_EQ(linha.value(0).toInt(), 512 | 1024 | 128);
    // 130 is 2 + 128, bits 1 and 7, matching the two day boxes ticked.
    EXPECT_EQ(linha.value(1).toInt(), 130);
    EXPECT_EQ(linha.value(2).toInt(), 1);
    TInfoProduto info;
    // The shared product lookup has to answer with the new values too, not with any it read before
    // the save.
    FuncoesInfo::GetInfoProduto(30, info);
    EXPECT_TRUE(info.Comissionado);
    EXPECT_EQ(info.Status, 512 | 1024 | 128);
}

// A line another workstation adds after the count stops the save: nothing of it stays.
TEST_P(GravacaoDeProdutos, ALineAddedAfterTheCountStopsTheSaveWithNothingKept)
{
    vendaAberta({{30, 0}, {30, 0}});
    // A separate connection, so the extra line is written from outside the one used by the rest of
    // the test.
    auto outra = db().connect();
    // The line goes in while the commission question is on screen, after its two lines were
    // counted and before they are updated. The first question starts with another word and does
    // not match. Item 9 keeps clear of items 1 and 2 of the same order.
    boxes().onShow = [&](const ShownBox &box) {
        if (box.text.startsWith(u"Há 2"_s))
            outra->Execute(u"INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Status) VALUES (:P, 9, 0, 30, 0)"_s,
                           {ultimoPedido});
    };
    abre();
    busca(30);
    atalho(form->acEditar);
    marca(u"chComissionado"_s);
    digita(u"edDescricao"_s, u"SUCO DE UVA"_s);
    // The third answer is for the error message that ends the save.
    boxes().answer({Funcoes::IDYES, Funcoes::IDYES, Funcoes::IDOK});
    ok();
    // The handler refers to local variables of this test, so it is taken off before they go out of
    // scope.
    boxes().onShow = {};
    ASSERT_EQ(boxes().shown().size(), 3);
    EXPECT_TRUE(boxes().last().text.contains(u"Registro não encontrado."_s)) << boxes().last().text.toStdString();
    EXPECT_EQ(form->qeDados->State(), dsEdit);
    // The two lines that had been counted must be without the mark as well: the commission is
    // undone together with the product's own changes.
    EXPECT_EQ(comissionadas(30), 0);
    EXPECT_EQ(valor(u"SELECT Descrição FROM Produtos WHERE Código = 30"_s).toString(), u"SUCO"_s);
    EXPECT_EQ(valor(u"SELECT Comissionado FROM Produtos WHERE Código = 30"_s).toInt(), 0);
    form->buCancelar->click();
}

// What a save checks and sets by the type.
TEST_P(GravacaoDeProdutos, ServicesAreCountedInUnitsAndIngredientsAreNotForSale)
{
    abre();
    busca(20);
    atalho(form->acEditar);
    // Any unit other than UN is refused for a service; the window stays in edit and the stored
    // unit does not change.
    digita(u"cbUNA"_s, u"CX"_s);
    boxes().answer(Funcoes::IDOK);
    ok();
    EXPECT_EQ(boxes().texts(), QStringList{u"A quantidade quando serviço deve ser 'UN' e o fator '1'."_s});
    EXPECT_EQ(form->qeDados->State(), dsEdit);
    EXPECT_EQ(valor(u"SELECT UNA FROM Produtos WHERE Código = 20"_s).toString(), u"UN"_s);
    digita(u"cbUNA"_s, u"UN"_s);
    ok();
    EXPECT_EQ(form->qeDados->State(), dsBrowse);

    busca(30);
    atalho(form->acEditar);
    // Only the type is changed by hand. The sale flag found at 0 afterwards is the work of the
    // type's rule.
    escolhe(u"cbTipo"_s, u"I"_s);
    ok();
    EXPECT_EQ(form->qeDados->State(), dsBrowse) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(valor(u"SELECT Disponível FROM Produtos WHERE Código = 30"_s).toInt(), 0);
    EXPECT_EQ(valor(u"SELECT Tipo FROM Produtos WHERE Código = 30"_s).toString(), u"I"_s);
}

// ---------------------------------------------------------------------------------------------
// Deleting

namespace {

// Gives the products references of two kinds. Product 11 has rows that belong to it, a supplier
// and a price, and nothing that uses it; product 10 is used by others, in the recipe of product 30
// and on a sale line. The first can be deleted outright, the second needs a target for its
// references.
class ExclusaoDeProdutos : public GravacaoDeProdutos {
protected:
    void SetUp() override
    {
        GravacaoDeProdutos::SetUp();
        // Checked again because the return in the base SetUp leaves that method only and would let
        // these inserts run.
        if (IsSkipped() || HasFatalFailure()) return;
        conn().Execute(u"INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'DISTRIBUIDORA', 1)"_s);
        conn().Execute(u"INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, Preço) VALUES (11, 5, 1)"_s);
        conn().Execute(u"INSERT INTO Produtos_Preços (Produto, Período, Unidade, Status, Preço) VALUES (11, 20260100, 1, 64, 1)"_s);
        // Product 10 stands in the component column, so it is the one being used; product 30 owns
        // the recipe.
        conn().Execute(u"INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES (30, 10, 1)"_s);
        vendaAberta({{10, 0}});
    }
    // The column is a parameter because a product is named by different columns: Código in its own
    // table, Produto in side rows and Produto2 as a component. Table and column go into the SQL
    // text as they are and are meant to be literals of the tests; the code is bound.
    int linhas(const char *tabela, const char *coluna, int produto)
    {
        return valor(u"SELECT COUNT(*) FROM "_s + QString::fromUtf8(tabela) + u" WHERE "_s + QString::fromUtf8(coluna)
                         + u" = :P"_s,
                     {produto})
            .toInt();
    }
    // Excluir confirmed; the transfer dialog, when it shows, gets `destino` typed (empty: none).
    bool exclui(const QString &destino)
    {
        bool mostrado = false;
        // The delete shortcut does not return while the transfer dialog is open, so the dialog is
        // operated from a timer that fires inside its event loop.
        QTimer partida;
        partida.setInterval(5);
        QObject::connect(&partida, &QTimer::timeout, [&] {
            auto *d = FuncoesForm::FindForm<T_fmCNZExclusao>();
            // Being visible is not enough: until the parameter grid is in edit, the typed code
            // would not reach its cell. The timer simply tries again 5 ms later.
            if (!d || !d->isVisible() || !d->tbParametros->isEditing()) return;
            // Stopped before the wait below, which handles events and would otherwise let the
            // timer enter this function a second time.
            partida.stop();
            mostrado = true;
            d->activateWindow();
            if (!QTest::qWaitForWindowActive(d)) ADD_FAILURE() << "the dialog never became active";
            if (destino.isEmpty()) Teclado::Pressiona(Qt::Key_Delete);
            else Teclado::Digita(destino);
            Teclado::Pressiona(Qt::Key_F12);
            // A dialog that did not accept the key is closed by force after the failure is noted;
            // left open, it would keep the shortcut from returning and the test would hang.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->reject();
            }
        });
        partida.start();
        // The answer and the running timer both have to be in place before the shortcut, which
        // returns only when the deletion has ended.
        boxes().answer(Funcoes::IDYES);
        atalho(form->acExcluir);
        return mostrado;
    }
};

} // namespace

// A product nothing uses goes with its side rows, without the transfer dialog.
TEST_P(ExclusaoDeProdutos, AnUnusedProductGoesWithItsSideRows)
{
    abre();
    // SetUp wrote no room rows; opening the window was enough to create one for each of the four
    // rooms.
    ASSERT_EQ(linhas("Produtos_Ambientes", "Produto", 11), 4) << "the register completes the distribution";
    busca(11);
    EXPECT_FALSE(exclui({}));
    // The one box is the confirmation itself.
    EXPECT_EQ(boxes().shown().size(), 1) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(linhas("Produtos", "Código", 11), 0);
    for (const char *tabela : {"Produtos_Ambientes", "Produtos_Unidades", "Produtos_Fornecedores", "Produtos_Preços"})
        EXPECT_EQ(linhas(tabela, "Produto", 11), 0) << tabela;
}

// A product on a sale line and in a recipe: its references move to the product chosen and
// it goes; without a target the relationship check refuses and nothing changes.
TEST_P(ExclusaoDeProdutos, AUsedProductMovesItsReferencesOrStays)
{
    abre();
    busca(10);
    EXPECT_TRUE(exclui({}));
    // The confirmation and then the refusal.
    ASSERT_EQ(boxes().shown().size(), 2);
    EXPECT_TRUE(boxes().last().text.startsWith(u"Desculpe, não é possível a exclusão do registro solicitado pois violaria"_s))
        << boxes().last().text.toStdString();
    EXPECT_EQ(linhas("Produtos", "Código", 10), 1);
    EXPECT_EQ(linhas("Pedidos_Produtos", "Produto", 10), 1);
    EXPECT_EQ(linhas("Produtos_Composições", "Produto2", 10), 1);
    EXPECT_EQ(linhas("Produtos_Ambientes", "Produto", 10), 4);

    // Starts the count again for the second attempt, and the window is made active because the
    // dialog had taken that from it.
    boxes().clear();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    busca(10);
    EXPECT_TRUE(exclui(u"11"_s));
    EXPECT_EQ(boxes().shown().size(), 1) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(linhas("Produtos", "Código", 10), 0);
    // Product 11 had no sale line and was in no recipe, so each single row found under it is the
    // one that product 10 had.
    EXPECT_EQ(linhas("Pedidos_Produtos", "Produto", 11), 1);
    EXPECT_EQ(linhas("Produtos_Composições", "Produto2", 11), 1);
    EXPECT_EQ(linhas("Produtos_Ambientes", "Produto", 10), 0);
}

// ---------------------------------------------------------------------------------------------
// From another window's product field

// "+" opens the register for one new product; OK asks its suppliers (a product) or its
// recipe (manufactured), and the new code is the field's.
TEST_P(CadastroDeProdutos, PlusInAProductFieldMakesOneProductThenAsksItsLines)
{
    struct Caso {
        const char *tipo;
        bool fornecedores, composicao;
    };
    // Each type must raise its own line dialog and not the other one.
    for (const Caso c : {Caso{"P", true, false}, Caso{"F", false, true}}) {
        SCOPED_TRACE(c.tipo);
        bool fornecedores = false, composicao = false;
        QVariant resultado;
        // The first function opens the window through the lookup and waits for it; the second
        // works on that window while it is open.
        JanelaModal::Com<T_fmCNProdutos>(
            [&] {
                fmDLLookup::Novo(nullptr, fmDLLookup::FormClassOf<T_fmCNProdutos>(), {}, {}, u"Código;Descrição"_s,
                                 resultado);
            },
            [&](T_fmCNProdutos *f) {
                // The typing helpers act on this member, so it borrows the window for as long as
                // the function runs.
                form = f;
                EXPECT_FALSE(f->pnTopo->isVisible());
                EXPECT_EQ(f->qeDados->State(), dsInsert);
                digita(u"edDescricao"_s, u"NOVO "_s + QString::fromUtf8(c.tipo));
                escolhe(u"cbCategoria"_s, u"G"_s);
                escolhe(u"cbTipo"_s, QString::fromUtf8(c.tipo));
                digita(u"edPeso"_s, u"1"_s);
                digita(u"edPrecoDeVenda"_s, u"10"_s);
                // Saving opens the line dialog and waits for it, so a timer watches for whichever
                // dialog becomes the active modal window, records it and closes it. It must be
                // running before ok() is called.
                QTimer linhas;
                linhas.setInterval(5);
                QObject::connect(&linhas, &QTimer::timeout, [&] {
                    QWidget *m = QApplication::activeModalWidget();
                    if (auto *d = qobject_cast<T_fmCNProdutos_Fornecedores *>(m); d && d->isVisible()) {
                        fornecedores = true;
                        // The window behind has already turned to the page whose lines the dialog
                        // is about to ask for.
                        EXPECT_EQ(f->pcCampos->currentWidget(), f->tsFornecedores);
                        d->reject();
                    }
                    if (auto *d = qobject_cast<T_fmCNProdutos_Composicao *>(m); d && d->isVisible()) {
                        composicao = true;
                        EXPECT_EQ(f->pcCampos->currentWidget(), f->tsComposicao);
                        d->reject();
                    }
                });
                linhas.start();
                ok();
                // The window is not this fixture's to delete, so the borrowed pointer is given
                // back before TearDown could act on it.
                form = nullptr;
            });
        EXPECT_EQ(fornecedores, c.fornecedores);
        EXPECT_EQ(composicao, c.composicao);
        // One value for each field asked for in the list, in the same order: the code first, then
        // the description.
        ASSERT_EQ(resultado.toList().size(), 2);
        EXPECT_EQ(resultado.toList().value(1).toString(), u"NOVO "_s + QString::fromUtf8(c.tipo));
        const int codigo = resultado.toList().value(0).toInt();
        EXPECT_EQ(valor(u"SELECT Descrição FROM Produtos WHERE Código = :C"_s, {codigo}).toString(),
                  u"NOVO "_s + QString::fromUtf8(c.tipo));
        // One row for each of the two branches, although the product was made from another
        // window's field.
        EXPECT_EQ(valor(u"SELECT COUNT(*) FROM Produtos_Unidades WHERE Produto = :C"_s, {codigo}).toInt(), 2);
    }
}

// The line buttons: the recipe only for types made of components, none while inserting.
TEST_P(CadastroDeProdutos, TheLineButtonsFollowTheTypeAndTheState)
{
    abre();
    // Ten types: the recipe button must be on for B, C, F and P and off for the other six, while
    // the supplier button is on for all ten.
    for (const char *tipo : {"P", "C", "F", "B", "I", "S", "G", "X", "R", "T"}) {
        SCOPED_TRACE(tipo);
        conn().Execute(u"UPDATE Produtos SET Tipo = :T WHERE Código = 10"_s, {QString::fromUtf8(tipo)});
        // As the type was written behind the window's back, product 10 is loaded again by way of
        // product 11.
        busca(11);
        busca(10);
        form->pcCampos->setCurrentWidget(form->tsComposicao);
        EXPECT_EQ(form->acComposicaoNovo->isEnabled(), QString::fromUtf8("BCFP").contains(QString::fromUtf8(tipo)));
        EXPECT_FALSE(form->acComposicaoEditar->isEnabled()) << "no lines yet";
        EXPECT_TRUE(form->acFornecedoresNovo->isEnabled());
        form->pcCampos->setCurrentWidget(form->tsCampos);
    }
    atalho(form->acNovo);
    EXPECT_FALSE(form->acFornecedoresNovo->isEnabled());
    boxes().answer(Funcoes::IDOK);
    // The direct call goes past the disabled buttons and must be refused all the same. The line
    // after it is reached only if nothing was thrown.
    try {
        form->AbreLinhas(11);
        ADD_FAILURE() << "refused while inserting";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"Perdão, a lista de produtos não pode ser editada no momento."_s);
    }
    form->buCancelar->click();
}

// The product listing and the stock statement are offered once their windows exist.
TEST_P(CadastroDeProdutos, TheListingAndStatementLinksShowOnceTheirWindowsExist)
{
    abre();
    EXPECT_FALSE(form->acEsteProduto->isVisible());
    EXPECT_FALSE(form->acVariosProdutos->isVisible());
    EXPECT_FALSE(form->acExtrato->isVisible());
    // The links are checked again in a new window, opened after the classes have been registered.
    delete form;
    // Plain dialogs are enough, since the test looks only at whether the classes are registered
    // and opens neither of them.
    for (const QString &classe : {u"T_fmDIProdutos"_s, u"T_fmDIExtrato"_s})
        Janelas::Registra(classe, [](QWidget *parent) { return new QDialog(parent); });
    // The registry outlives the test, so the two names are removed on every way out, an early
    // return from a failed assertion included.
    const auto remove = qScopeGuard([] {
        Janelas::Remove(u"T_fmDIProdutos"_s);
        Janelas::Remove(u"T_fmDIExtrato"_s);
    });
    abre();
    EXPECT_TRUE(form->acEsteProduto->isVisible());
    EXPECT_TRUE(form->acVariosProdutos->isVisible());
    EXPECT_TRUE(form->acExtrato->isVisible());
}

// Each fixture is a parameterised suite of its own, and a derived one does not take over the
// engines of its base. A new fixture with TEST_P cases needs its own line here.
INSTANTIATE_ENGINES(CadastroDeProdutos);
INSTANTIATE_ENGINES(GravacaoDeProdutos);
INSTANTIATE_ENGINES(ExclusaoDeProdutos);
