// Manufacturing, processing, transfers and inventory documents typed as a stock keeper types
// them and opened through the stock window's dispatch, on both engines: a recipe applied to
// the components as the products made are typed, changed and deleted; the processed product's
// cost shared by weight; a transfer moving stock only once closed; the counts of a branch
// gathered in its one open inventory without moving stock.
//
// Branch 1 with sectors 1 (ESTOQUE) and 2 (BAR). Products: 20 PÃO (made, recipe 0.25 FARINHA
// and 0.25 OVO), 23 BOLO (made, recipe 1 OVO), 24 SUCO (made, nothing taken from stock), 21
// FARINHA (fractions), 22 OVO (whole units), 30 BOI (processed, weight 1, cost 100), 31 PICANHA
// (weight 1), 32 COSTELA (weight 2), 10 CAFÉ (bought at 2.00).

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "stock/Estoque.h"
#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento.h"
#include "stock/fmDSMovimento_AD_IN.h"
#include "stock/fmDSMovimento_AD_TN.h"
#include "stock/fmDSMovimento_AD_TR.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace MovimentoDeEstoque;

namespace {

// Decodes the UTF-8 literals, so that accented SQL names, window titles and messages compare as
// the same text.
QString u8p(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Every test types into a real dialog or builds a document and then reads two things: the line
// sets held in memory (conjunto) and the stored orders (gravado). abre() keeps the dialog in
// dialogo_, which confirma() and TearDown use, so one dialog is meant to be open at a time.
class DocumentosDeProducao : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base SetUp may skip or fail, and its return does not end this function, so nothing
        // may be inserted before this check.
        if (IsSkipped() || HasFatalFailure()) return;
        FuncoesInfo::FinalizaFuncoesInfo();
        Constantes::InitConstantes();
        // Products come after their category and recipes after both products they name. Baixar
        // tells whether a component leaves the stock: SUCO (24) has a recipe, but its one line has
        // Baixar 0, so there is nothing to take. The weights 1 and 2 and the 100 of BOI are the
        // figures behind the shared costs.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'BAR')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (0, 'NENHUM')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('210', 'TRANSFERÊNCIAS', '210', 1, 210)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('215', 'INVENTÁRIOS', '215', 1, 215)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('221', 'FABRICAÇÃO', '221', 1, 221)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('223', 'BENEFICIAMENTO', '223', 1, 223)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 2, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (20, 'PÃO', 'F', 1, 'UN', 'UN', 1, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (21, 'FARINHA', 'P', 1, 'KG', 'KG', 4, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (22, 'OVO', 'P', 1, 'UN', 'UN', 0.5, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (23, 'BOLO', 'F', 1, 'UN', 'UN', 10, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (24, 'SUCO', 'F', 1, 'UN', 'UN', 3, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado, Peso) "
                 "VALUES (30, 'BOI', 'B', 1, 'UN', 'UN', 100, 0, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado, Peso) "
                 "VALUES (31, 'PICANHA', 'P', 1, 'UN', 'UN', 1, 0, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado, Peso) "
                 "VALUES (32, 'COSTELA', 'P', 1, 'UN', 'UN', 1, 0, 2)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Fator, Baixar) VALUES (20, 21, 0.25, 1, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Fator, Baixar) VALUES (20, 22, 0.25, 1, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Fator, Baixar) VALUES (23, 22, 1, 1, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Fator, Baixar) VALUES (24, 10, 1, 1, 0)",
             })
            conn().Execute(u8p(sql));
        // The month before is closed (empty): balances start from this month.
        const QDate mes = QDate::currentDate().addMonths(-1);
        // Year, month and two zeros: in March 2024 this closes 20240200. Going through addMonths
        // makes January fall back to December of the year before.
        conn().Execute(u8p("INSERT INTO Períodos (Código, Status) VALUES (:C, 384)"), {mes.year() * 10000 + mes.month() * 100});
        FuncoesGerais::FinalizaCusto();
        Funcoes::ResetConfig();
        // Lets the search functions find the field behind a box. They pass a QObject, and one that
        // is not a widget has no field.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The dialog goes first, while the modules and hooks it may use are still in place. If
            // a test already deleted it, the QPointer is null and nothing happens.
            delete dialogo_.data();
            FuncoesBusca::FieldForControl = {};
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // Opens a dialog of the given class. Mode 1 without codes starts a new document; the tests
    // pass 2 or 4 with a launch code to open a stored one. The caller must check isVisible(),
    // because a dialog that refuses to open is returned as well. Delete the previous dialog before
    // calling again, since dialogo_ remembers only the last one.
    template <typename D> D *abre(quint8 modo = 1, qint32 lancamento = 0, qint32 pedido = 0)
    {
        auto *d = new D;
        // Remembered before show(), so TearDown deletes the dialog even if showing it fails.
        dialogo_ = d;
        // Mode and codes have to be set before show(), which is when the dialog decides what to
        // load and whether to stay open.
        d->FModo = modo;
        d->FCodigoLancamento = lancamento;
        d->FCodigoPedido = pedido;
        d->show();
        // A hidden window never becomes active, so waiting for it would only add a failure that
        // has nothing to do with the test.
        if (!d->isVisible()) return d;
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        return d;
    }
    // A line typed into a grid's product box (with its quantity), Enter, then Down.
    void digitaLinha(TDBEdit *produto, const QString &texto)
    {
        // The text is a product or "quantity*product". Enter looks the product up and Down ends
        // the line, which is when the other set has been brought up to date. An ASSERT in this
        // helper ends only the helper, not the test that called it.
        produto->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(produto->window()));
        produto->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(produto->hasFocus()) << produto->objectName().toStdString();
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
    }
    // The quantity of the current line of set 1 typed over.
    void mudaQuantidade(TDBEdit *qde, const QString &texto)
    {
        // Works on whatever line is current, so the caller has to locate the product first. The
        // old figure is selected to be replaced by the typed one.
        qde->setFocus(Qt::TabFocusReason);
        qde->selectAll();
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
    }
    // Passes through a date box without typing, entering and leaving it by Tab, so that the box
    // keeps the date it proposes on entry. A disabled box is reported by name, since its keys
    // would otherwise be lost silently.
    void entra(QWidget *w)
    {
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        w->setFocus(Qt::TabFocusReason);
        Teclado::Pressiona(Qt::Key_Tab);
    }
    // Finds the button by name, so it serves each dialog class opened through abre().
    void confirma() { dialogo_->findChild<QPushButton *>(u"buOK"_s)->click(); }

    // "product:quantity@total" of a line set, in product order.
    static QString conjunto(TMemTable *t)
    {
        // The map sorts by product, so the result does not depend on the order of typing. It also
        // means that two lines of one product show up as one, the later replacing the earlier; a
        // test that cares about repeated lines must count them itself.
        QMap<int, QString> r;
        TField *p = t->FieldByName(u"Produto"_s), *q = t->FieldByName(u"QDE"_s), *total = t->FieldByName(u"PreçoTotal"_s);
        for (int i = 0; i < t->RecordCount(); ++i) {
            const int produto = Funcoes::VarAsInteger(t->RowValue(i, p));
            // The blank line the grid opens for the next product has no code and is left out.
            if (produto <= 0) continue;
            r.insert(produto, QString::number(produto) + u':' + QString::number(Funcoes::VarAsFloat(t->RowValue(i, q))) + u'@'
                                  + QString::number(Funcoes::VarAsFloat(t->RowValue(i, total))));
        }
        return QStringList(r.values()).join(u' ');
    }
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        // value(0) on both levels gives a null value instead of failing when the query finds no
        // row.
        return conn().Select(sql, params).rows.value(0).value(0);
    }
    int inteiro(const QString &sql, const QVariantList &params = {}) { return Funcoes::VarAsInteger(valor(sql, params)); }
    // "natureza:product:quantity" of every stored line of a document.
    QString gravado(qint32 lancamento)
    {
        // The sector of the order follows after a slash, so "-1:10:5/1" reads as 5 of product 10
        // leaving sector 1. Sorting by sign and product keeps the text equal on both engines.
        QStringList r;
        const TSqlRows rows = conn().Select(u8p("SELECT P.Natureza, PP.Produto, PP.QDE, P.Setor FROM Pedidos_Produtos PP JOIN "
                                                "Pedidos P ON P.Código = PP.Pedido WHERE P.Lançamento = :L "
                                                "ORDER BY P.Natureza, PP.Produto"),
                                            {lancamento});
        for (const auto &row : rows.rows)
            r << row.value(0).toString() + u':' + row.value(1).toString() + u':'
                     + QString::number(Funcoes::VarAsFloat(row.value(2))) + u'/' + row.value(3).toString();
        return r.join(u' ');
    }

    // Turns null when a test deletes the dialog itself, which keeps TearDown from deleting it
    // twice.
    QPointer<T_fmDSMovimento_AD> dialogo_;
};

// Follows one line of the products made through all its changes and checks the component set after
// each. Component totals are quantity times purchase price: for 10 PÃO, 2.5 FARINHA at 4 make 10
// and 3 OVO at 0.5 make 1.5. Only the set in memory is looked at; nothing is saved.
TEST_P(DocumentosDeProducao, ManufacturingAppliesTheRecipeAsTheProductsMadeAreTypedChangedAndDeleted)
{
    auto *d = abre<T_fmDSMovimento_AD_TN_FB>();
    ASSERT_TRUE(d->isVisible()) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(d->windowTitle(), u8p("Fabricação"));
    // 10 bread: flour in fractions (2.5), eggs in whole units (2.5 rounds up to 3).
    digitaLinha(d->edProduto, u"10*20"_s);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(conjunto(d->tbProdutos2), u"21:2.5@10 22:3@1.5"_s);

    // 10 → 6 takes off the share of 4: flour 1.5, eggs 3 − 1 = 2.
    d->tbProdutos->Locate(u"Produto"_s, 20);
    mudaQuantidade(d->edQDE, u"6"_s);
    EXPECT_EQ(conjunto(d->tbProdutos2), u"21:1.5@6 22:2@1"_s);

    // Changing the product swaps the components: the bread's go, the cake's come.
    d->tbProdutos->Locate(u"Produto"_s, 20);
    d->edProduto->setFocus(Qt::TabFocusReason);
    d->edProduto->selectAll();
    // Typed over the selected product code, this sets product and quantity in one go. 6 cakes take
    // 6 x 1 eggs, at 0.5 each a total of 3.
    Teclado::DigitaTeclas(u"6*23"_s);
    Teclado::Pressiona(Qt::Key_Return);
    Teclado::Pressiona(Qt::Key_Down);
    EXPECT_EQ(conjunto(d->tbProdutos2), u"22:6@3"_s) << "6 cakes of 1 egg; the bread's 2 eggs and flour taken back";

    // Setting the product line to 0 removes the component line.
    d->tbProdutos->Locate(u"Produto"_s, 23);
    // A quantity of zero empties the component set as well, since the 6 eggs it held all came from
    // this line.
    mudaQuantidade(d->edQDE, u"0"_s);
    EXPECT_EQ(conjunto(d->tbProdutos2), QString());
}

// Changing a product's quantity adjusts the component lines that are there and does not bring back
// one the operator removed. 8 PÃO take 2 FARINHA and 2 OVO; going down to 4 takes off 4 x 0.25 = 1
// egg, leaving 1 at 0.50.
TEST_P(DocumentosDeProducao, AComponentDeletedByHandStaysGoneAndOnlyTheOthersFollowTheProduct)
{
    auto *d = abre<T_fmDSMovimento_AD_TN_FB>();
    digitaLinha(d->edProduto, u"8*20"_s);
    EXPECT_EQ(conjunto(d->tbProdutos2), u"21:2@8 22:2@1"_s);
    ASSERT_TRUE(d->tbProdutos2->Locate(u"Produto"_s, 21));
    // A line still being edited is given up first, so that the delete below acts on a stored line.
    // The product is then located again, as cancelling may leave another line current.
    if (d->tbProdutos2->isEditing()) d->tbProdutos2->Cancel();
    ASSERT_TRUE(d->tbProdutos2->Locate(u"Produto"_s, 21));
    d->edQDE2->setFocus(Qt::TabFocusReason);
    // Ctrl+Delete in a box of the grid deletes the current line.
    Teclado::Pressiona(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(conjunto(d->tbProdutos2), u"22:2@1"_s) << boxes().texts().join(u'\n').toStdString();
    d->tbProdutos->Locate(u"Produto"_s, 20);
    mudaQuantidade(d->edQDE, u"4"_s);
    EXPECT_EQ(conjunto(d->tbProdutos2), u"22:1@0.5"_s) << "the flour stays gone, the eggs follow";
}

// The two refusals have different causes: CAFÉ (10) is not of the type that is made, while SUCO
// (24) is, but its recipe takes nothing from the stock. Afterwards an accepted line is saved,
// which must give one order for the components and one for the product.
TEST_P(DocumentosDeProducao, ManufacturingRefusesProductsItCannotMakeAndSavesBothOrders)
{
    struct Caso {
        const char *texto;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"10", "Por favor, informe um produto de fabricação."},
        {"24", "Desculpe, o produto informado não tem itens a serem baixados no estoque em sua composição."},
    };
    auto *d = abre<T_fmDSMovimento_AD_TN_FB>();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        boxes().clear();
        d->edProduto->setFocus(Qt::TabFocusReason);
        d->edProduto->selectAll();
        Teclado::DigitaTeclas(u8p(c.texto));
        Teclado::Pressiona(Qt::Key_Return);
        EXPECT_EQ(boxes().texts().value(0), u8p(c.mensagem));
        EXPECT_EQ(conjunto(d->tbProdutos2), QString());
        // Drops the refused line, so the next case and the accepted line below begin without an
        // edit left open.
        if (d->tbProdutos->isEditing()) d->tbProdutos->Cancel();
    }
    boxes().clear();
    digitaLinha(d->edProduto, u"4*20"_s);
    // Passing through both boxes fills requisition and emission dates. The emission date closes
    // the document, and that is why the balances change at once.
    entra(d->edDataDaRequisicao);
    entra(d->edDataDeEmissao);
    // Answers the question asked after saving; it has to be queued before the click that leads to
    // it.
    boxes().answer(Funcoes::IDNO);
    confirma();
    const qint32 l = inteiro(u8p("SELECT MAX(Código) FROM Lançamentos"));
    ASSERT_GT(l, 0) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(inteiro(u8p("SELECT Tipo FROM Lançamentos WHERE Código = :L"), {l}), 221);
    // 4 PÃO take 4 x 0.25 = 1 FARINHA and 1 OVO. They leave under sign -1 and the bread enters
    // under 1, all in sector 1.
    EXPECT_EQ(gravado(l), u"-1:21:1/1 -1:22:1/1 1:20:4/1"_s);
    EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(20, 1, 1), 4) << "closed: the bread entered";
    // No egg was ever entered, so the balance goes below zero.
    EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(22, 1, 1), -1) << "and the egg left";
}

// The cost of the processed product is spread over the results by quantity times weight. 3 PICANHA
// of weight 1 and 1 COSTELA of weight 2 make 5, so each unit of weight bears 100 / 5 = 20. PICANHA
// gets 3 x 20 = 60 and COSTELA 2 x 20 = 40.
TEST_P(DocumentosDeProducao, ProcessingSharesTheCostByWeightAndTakesOneProduct)
{
    auto *d = abre<T_fmDSMovimento_AD_TN_BN>();
    EXPECT_EQ(d->windowTitle(), u"Beneficiamento"_s);
    digitaLinha(d->edProduto, u"1*30"_s);
    ASSERT_EQ(conjunto(d->tbProdutos), u"30:1@100"_s) << boxes().texts().join(u'\n').toStdString();
    digitaLinha(d->edProduto2, u"3*31"_s);
    // The second result changes the share of the first as well, so totals are compared only after
    // both lines are in.
    digitaLinha(d->edProduto2, u"1*32"_s);
    EXPECT_EQ(conjunto(d->tbProdutos2), u"31:3@60 32:1@40"_s);
    d->tbProdutos2->Locate(u"Produto"_s, 31);
    // The unit price is the share divided by the quantity: 60 / 3 = 20 for PICANHA, 40 / 1 = 40
    // for COSTELA.
    EXPECT_EQ(d->tbProdutos2->FieldByName(u"Preço"_s)->AsCurrency().toString(), u"20"_s);
    d->tbProdutos2->Locate(u"Produto"_s, 32);
    EXPECT_EQ(d->tbProdutos2->FieldByName(u"Preço"_s)->AsCurrency().toString(), u"40"_s);

    // A second processed product (Insert opens a line over the first): nothing is shared any
    // more, and no further line is taken in either set.
    boxes().clear();
    d->edProduto->setFocus(Qt::TabFocusReason);
    Teclado::Pressiona(Qt::Key_Insert);
    Teclado::DigitaTeclas(u"1*30"_s);
    Teclado::Pressiona(Qt::Key_Return);
    Teclado::Pressiona(Qt::Key_Down);
    // Counted row by row because both lines hold product 30, and conjunto() would show them as
    // one.
    int processados = 0;
    for (int r = 0; r < d->tbProdutos->RecordCount(); ++r)
        if (Funcoes::VarAsInteger(d->tbProdutos->RowValue(r, d->tbProdutos->FieldByName(u"Produto"_s))) > 0) ++processados;
    EXPECT_EQ(processados, 2);
    EXPECT_EQ(boxes().texts().value(0), u8p("Desculpe, não é possível a inclusão de mais de um produto no beneficiamento."));
    boxes().clear();
    // Called on the table itself, not through keys, so that the refusal arrives here as an
    // exception whose message can be compared.
    try {
        d->tbProdutos2->Insert();
        ADD_FAILURE() << "a line taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u8p("Desculpe, não é possível a inclusão de mais de um produto no beneficiamento."));
    }
    // The refused line left the earlier shares as they were.
    EXPECT_EQ(conjunto(d->tbProdutos2), u"31:3@60 32:1@40"_s);
}

// Uses one document from start to end: refused while source and destination are the same, saved as
// pending once the sectors differ, then opened again and closed. Balances are read at both stages,
// since only the closing may change them.
TEST_P(DocumentosDeProducao, ATransferMovesStockOnlyOnceClosedAndNeedsTwoPlaces)
{
    auto *d = abre<T_fmDSMovimento_AD_TR>();
    ASSERT_TRUE(d->isVisible()) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(d->windowTitle(), u8p("Transferências"));
    d->lcUnidadeDestino->setFocus(Qt::OtherFocusReason);
    // Each letter picks an entry by its beginning: M for MATRIZ and E for ESTOQUE. Source and
    // destination both end up as sector 1 of branch 1, which is the case to be refused.
    Teclado::Digita(u"M"_s);
    d->lcSetorDestino->setFocus(Qt::OtherFocusReason);
    Teclado::Digita(u"E"_s);
    d->lcSetor->setFocus(Qt::OtherFocusReason);
    Teclado::Digita(u"E"_s);
    digitaLinha(d->edProduto, u"5*10"_s);
    // The requisition date proposed on entering its box; the emission date is left empty.
    d->edDataDaRequisicao->setFocus(Qt::TabFocusReason);
    d->edMemorando->setFocus(Qt::TabFocusReason);
    confirma();
    EXPECT_EQ(boxes().texts().value(0), u8p("Por favor, escolha unidades/setores distintos para transferência."));
    EXPECT_EQ(inteiro(u8p("SELECT COUNT(*) FROM Lançamentos")), 0);

    // Another sector of the same branch: pending, nothing moves.
    boxes().clear();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    // A new search in the list, not a continuation of the last one.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    d->lcSetorDestino->setFocus(Qt::OtherFocusReason);
    Teclado::Digita(u"B"_s);
    Teclado::Pressiona(Qt::Key_Tab);
    // Makes sure the new destination reached the record and not just the list, or the save below
    // would be refused again.
    ASSERT_EQ(d->tbLancamentos->FieldByName(u"SetorDestino"_s)->AsInteger(), 2);
    boxes().answer(Funcoes::IDNO);
    confirma();
    const qint32 pendente = inteiro(u8p("SELECT MAX(Código) FROM Lançamentos"));
    ASSERT_GT(pendente, 0) << boxes().texts().join(u'\n').toStdString();
    // A transfer is stored as two orders of one launch: 5 leave sector 1 and 5 enter sector 2.
    // Without a delivery date neither of them counts yet.
    EXPECT_EQ(gravado(pendente), u"-1:10:5/1 1:10:5/2"_s);
    EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(10, 1, 1), 0);
    EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(10, 1, 2), 0);
    // Deleted before the next abre(), which makes dialogo_ point to the new dialog.
    delete d;

    // Closing it moves the quantity from the source to the destination.
    auto *m = abre<T_fmDSMovimento_AD_TR>(2, pendente);
    ASSERT_TRUE(m->isVisible()) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(conjunto(m->tbProdutos), u"10:5@10"_s);
    // The emission date was the one thing left empty; filling it closes the transfer.
    entra(m->edDataDeEmissao);
    boxes().answer(Funcoes::IDNO);
    confirma();
    EXPECT_FALSE(m->isVisible()) << boxes().texts().join(u'\n').toStdString();
    // Both orders have to be delivered together. If only one were, the quantity would leave one
    // sector without reaching the other.
    EXPECT_EQ(inteiro(u8p("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L AND DataDaEntrega IS NOT NULL"), {pendente}), 2);
    // Sector 1 had no CAFÉ, so it ends at -5, and the sum over both sectors stays zero.
    EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(10, 1, 1), -5);
    EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(10, 1, 2), 5);
}

// First checks which commands the stock window offers, then takes two counts through the inventory
// dialog as separate sessions. The first count creates the branch's inventory; the second must
// find it and add its line to the same launch and the same order.
TEST_P(DocumentosDeProducao, TheStockWindowOpensEveryNewKindAndCountsJoinTheBranchsOpenInventory)
{
    // Grants every right, so the commands depend only on the kinds of document installed.
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    Estoque::Instala();
    // The access hook and the registered window classes belong to the process, not to this test.
    // The guard removes them even when an ASSERT returns early, so later tests do not inherit
    // them.
    const auto restaura = qScopeGuard([] {
        TDireitos::UserAccessHook = {};
        for (const QString &c : {u"T_fmDSMovimento_AD_TR"_s, u"T_fmDSMovimento_AD_TN_FB"_s, u"T_fmDSMovimento_AD_TN_BN"_s,
                                 u"T_fmDSMovimento_AD_IN"_s, u"T_fmDSMovimento_AD_ES_EN"_s, u"T_fmDSMovimento_AD_ES_SD"_s,
                                 u"T_fmDSMovimento_AD_ES_CM"_s, u"T_fmDSMovimento_AD_CT"_s})
            Janelas::Remove(c);
    });
    {
        T_fmDSMovimento_E janela;
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        for (QChar letra : {u'T', u'F', u'B'}) EXPECT_TRUE(janela.Adicionar.value(letra)->isEnabled()) << letra.toLatin1();
        EXPECT_FALSE(janela.Adicionar.value(u'I')->isEnabled()) << "no add command offers an inventory";
    }
    // The inventory's dialog as the window opens a module's: by the class it maps the module to.
    const auto abreModulo = [](int modulo) {
        // Cria returns a widget nobody else owns here, because its parent is null; the unique_ptr
        // deletes it when the modal run ends.
        std::unique_ptr<QWidget> janela(Janelas::Cria(T_fmDSMovimento_E::ClasseDoModulo(modulo), nullptr));
        auto *dialogo = dynamic_cast<TDialogoDeEstoque *>(janela.get());
        // Inside a lambda this returns from the lambda only; the test itself goes on and fails at
        // the checks that follow.
        ASSERT_NE(dialogo, nullptr);
        dialogo->Executa(1, false, false, 0, 0);
    };
    // Enters one count from opening to saving, with a line such as "7*10" for 7 of product 10. The
    // requisition date is entered and left with its proposed value. Cancel after OK makes sure
    // that the dialog is closed, since the modal call would not return otherwise.
    const auto conta = [&](const char *linha) {
        JanelaModal::Com<T_fmDSMovimento_AD_IN>([&] { abreModulo(8); },
                                                [&](T_fmDSMovimento_AD_IN *d) {
                                                    EXPECT_EQ(d->windowTitle(), u8p("Inventário"));
                                                    d->lcSetor->setFocus(Qt::OtherFocusReason);
                                                    Teclado::Digita(u"E"_s);
                                                    d->edProduto->setFocus(Qt::TabFocusReason);
                                                    Teclado::DigitaTeclas(u8p(linha));
                                                    Teclado::Pressiona(Qt::Key_Return);
                                                    Teclado::Pressiona(Qt::Key_Down);
                                                    d->edDataDaRequisicao->setFocus(Qt::TabFocusReason);
                                                    Teclado::Pressiona(Qt::Key_Tab);
                                                    boxes().answer(Funcoes::IDNO);
                                                    d->findChild<QPushButton *>(u"buOK"_s)->click();
                                                    d->buCancelar->click();
                                                });
    };
    conta("7*10");
    const qint32 inventario = InventarioAberto(1);
    ASSERT_GT(inventario, 0) << boxes().texts().join(u'\n').toStdString();
    // The order of an inventory carries status 4096; the check further down uses it to show that
    // the second count did not add another order.
    EXPECT_EQ(inteiro(u8p("SELECT Status FROM Pedidos WHERE Lançamento = :L"), {inventario}), 4096);
    conta("3*22");
    EXPECT_EQ(InventarioAberto(1), inventario);
    EXPECT_EQ(inteiro(u8p("SELECT COUNT(*) FROM Lançamentos")), 1) << "the second count joins the open inventory";
    // Sign 0 marks both lines as counts, neither entries nor exits.
    EXPECT_EQ(gravado(inventario), u"0:10:7/1 0:22:3/1"_s);
    EXPECT_EQ(inteiro(u8p("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L AND Status = 4096"), {inventario}), 1);
    EXPECT_EQ(inteiro(u8p("SELECT Setor FROM Lançamentos_Inventários WHERE Lançamento = :L"), {inventario}), 1);
    // A delivery date is set by hand because an order without one moves nothing anyway. Only with
    // it does the zero balance show that the sign 0 keeps the counts out of the stock.
    conn().Execute(u8p("UPDATE Pedidos SET DataDaEntrega = DataDaRequisição WHERE Lançamento = :L"), {inventario});
    EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(10, 1, 1), 0) << "counts move nothing";
}

// Saves two documents that were both prepared as new inventories of branch 1 and sector 1. The
// second must fail as a whole, leaving neither a launch nor an order behind.
TEST_P(DocumentosDeProducao, TwoStationsStartingABranchsInventoryMakeOne)
{
    // A function and not one shared document, so each station has its own copy and the first save
    // cannot alter the second.
    const auto documento = [] {
        TDocumentoDePedidos d;
        d.Lancamento.Status = 512;
        // Takes the launch type from the module number, 8 being the inventory; the query at the
        // end finds it as 215.
        d.Lancamento.Tipo = TipoDoModulo(8);
        d.Lancamento.Unidade = 1;
        d.Lancamento.Historico = u"215"_s;
        d.Lancamento.Fornecedor = u"0"_s;
        d.Lancamento.Inventario_Tipo = 1;
        d.Lancamento.Inventario_Setor = 1;
        TPedidoComLinhas pl;
        pl.Pedido.Unidade = 1;
        pl.Pedido.Setor = 1;
        pl.Pedido.Status = 4096;
        pl.Pedido.DataDaRequisicao = TDateTime::now();
        FuncoesGrava::TInfoPedido_Produto l;
        l.Item = 1;
        l.Produto = 10;
        l.Qde = 1;
        l.Fator = 1;
        l.Setor = 1;
        pl.Linhas << l;
        d.Pedidos << pl;
        return d;
    };
    // Both read "no open inventory" before either saved.
    TDocumentoDePedidos primeira = documento(), segunda = documento();
    GravaPedidos(primeira);
    EXPECT_THROW(GravaPedidos(segunda), Exception);
    EXPECT_EQ(inteiro(u8p("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 215")), 1);
    EXPECT_EQ(inteiro(u8p("SELECT COUNT(*) FROM Pedidos")), 1) << "the loser wrote nothing";
}

// Goes through the four dialogs by module number: 5 transfer, 6 manufacturing, 7 processing, 8
// inventory. The path of box names is collected so that a failure shows where the focus went, and
// edMemorando must be on it, which proves that the header was really walked.
TEST_P(DocumentosDeProducao, TabWalksTheHeaderToTheFirstLinesProductPastTheLockBoxes)
{
    // From the branch, key after key: every field of the header in turn, never a lock box
    // (reached by its letter), and then the product of a first line the grid opens.
    for (int modulo : {5, 6, 7, 8}) {
        SCOPED_TRACE(modulo);
        boxes().clear();
        T_fmDSMovimento_AD *d = nullptr;
        switch (modulo) {
        case 5: d = abre<T_fmDSMovimento_AD_TR>(); break;
        case 6: d = abre<T_fmDSMovimento_AD_TN_FB>(); break;
        case 7: d = abre<T_fmDSMovimento_AD_TN_BN>(); break;
        default: d = abre<T_fmDSMovimento_AD_IN>(); break;
        }
        ASSERT_TRUE(d->isVisible()) << boxes().texts().join(u'\n').toStdString();
        d->lcUnidade->setFocus(Qt::TabFocusReason);
        QStringList caminho;
        // The limit of 40 steps turns a focus that goes round in circles into a failed check
        // instead of an endless loop.
        for (int guarda = 0; guarda < 40 && !d->edProduto->hasFocus(); ++guarda) {
            QWidget *f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            if (!d->isAncestorOf(f)) {   // a look-up's list dropped: its item taken
                Teclado::Pressiona(Qt::Key_Return);
                continue;
            }
            caminho << f->objectName();
            // The lock boxes are the check boxes of the header, so landing on one by Tab is the
            // fault looked for here.
            EXPECT_EQ(qobject_cast<QCheckBox *>(f), nullptr) << "stopped on " << f->objectName().toStdString();
            Teclado::Pressiona(Qt::Key_Tab);
        }
        EXPECT_TRUE(d->edProduto->hasFocus()) << caminho.join(u' ').toStdString();
        EXPECT_TRUE(caminho.contains(u"edMemorando"_s)) << caminho.join(u' ').toStdString();
        // The memo's box is still the operator's, by its letter.
        const bool antes = d->chMemorando->isChecked();
        // Alt+M must still reach the box that Tab passes over. The state is compared with the one
        // before because the key toggles it, and the wait allows up to a second for the shortcut
        // to be handled.
        QTest::keyClick(d, Qt::Key_M, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->chMemorando->isChecked() != antes; }, 1000));
        // Frees the dialog before the next one is opened; dialogo_ turns null until abre() sets it
        // again.
        delete d;
    }
}

// Asks each dialog for a launch code that does not exist, as if another station had deleted it.
// The dialog must give exactly one message and not stay open, which abre() allows for by returning
// early when the window is hidden.
TEST_P(DocumentosDeProducao, ADocumentDeletedElsewhereIsToldAndTheDialogCloses)
{
    for (int modulo : {5, 6, 7, 8}) {
        SCOPED_TRACE(modulo);
        boxes().clear();
        T_fmDSMovimento_AD *d = nullptr;
        switch (modulo) {
        case 5: d = abre<T_fmDSMovimento_AD_TR>(4, 999999); break;
        case 6: d = abre<T_fmDSMovimento_AD_TN_FB>(4, 999999); break;
        case 7: d = abre<T_fmDSMovimento_AD_TN_BN>(4, 999999); break;
        // The inventory dialog is also given an order code, and the missing launch must be
        // reported in the same way.
        default: d = abre<T_fmDSMovimento_AD_IN>(4, 999999, 1); break;
        }
        EXPECT_FALSE(d->isVisible());
        // Comparing the whole list, and not just its first text, also rules out a second message
        // following from the failed load.
        EXPECT_EQ(boxes().texts(), QStringList{u8p("Lançamento não encontrado.")});
        delete d;
    }
}

INSTANTIATE_ENGINES(DocumentosDeProducao);
