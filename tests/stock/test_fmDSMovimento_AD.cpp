// The stock entry dialogs typed as a stock keeper types them, on both engines: lines numbered
// with the newest on top and saved in item order, the quantity checks, the IPI of a loaded line
// counted once, the histories of each kind, a pending entry closed short (the remainder kept,
// dropped or the save abandoned), a save refused after another station's, a document deleted
// elsewhere, a purchase's price rises audited only with its save and its prices kept, the
// payments that must add up to the total, a branch's quotation with its supplier quotes, and
// the stock window opening the dialogs it finds registered.
//
// Branch 1 with sector 1; supplier 5; products 10 (CAFÉ, whole units, bought at 2.00) and 11
// (FARINHA, sold in fractions).

#include "JanelaModal.h"
#include "SpoolDeTeste.h"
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
#include "printing/ImpressoraDoCaixa.h"
#include "shell/DBControls.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "stock/Estoque.h"
#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSMovimento.h"
#include "stock/fmDSMovimento_AD_CT.h"
#include "stock/fmDSMovimento_AD_ES.h"
#include "stock/fmDSMovimento_AD_ES_CM.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace MovimentoDeEstoque;

namespace {

// Turns UTF-8 bytes into a QString. SQL and messages with accented letters go through here, and so
// do the const char * columns of the case tables, which a _s literal could not serve.
QString u8d(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Fixture shared by the dialog tests. It holds one dialog at a time in dialogo_, and linha,
// naLinha, cabecalho, digitaLinha and confirma act on that dialog, so abre has to come before
// them. The database helpers (valor, inteiro, linhas, entradaPendente) work through conn() and
// need no dialog. A test types through the first group and checks what was stored through the
// second.
class DialogosDeEstoque : public SchemaDatabaseTest {
protected:
    // The base class comes first because the inserts below need its connection. When it skipped
    // the test or failed fatally, the rest is left out, and TearDown makes the matching check for
    // a skip.
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // rows a test before this one read from its own database answer for none of these, and
        // the cost look-ups it prepared were written for its engine
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::FinalizaCusto();
        Constantes::InitConstantes();
        // Master rows the tests count on by number. Categories go in before the products that name
        // them, and supplier 0 has a row of its own because a new entry starts with it. The
        // histories are counted by a test (two offered to entries, one to exits), so another row
        // of those kinds changes its result.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (0, 'NENHUM')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (5, 'MOINHO SUL')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DI', 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (1, 'À VISTA', 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('200', 'COTAÇÕES', '200', 1, 200)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('201', 'COMPRAS', '201', 1, 201)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('205', 'ENTRADAS', '205', 1, 205)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('206', 'SAÍDAS', '206', 1, 206)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('209', 'DEVOLUÇÕES', '209', 1, 209)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 2, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (11, 'FARINHA', 'P', 1, 'KG', 'KG', 3, 1)",
             })
            conn().Execute(u8d(sql));
        Funcoes::ResetConfig();
        // Lets the search code find the data field behind a control. It receives a plain QObject,
        // so anything that is not a widget answers null instead of being cast blindly. TearDown
        // empties the hook again, since it outlives the fixture otherwise.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        boxes().clear();
    }
    // The order matters: the dialog goes while its connection still exists, then the hooks and the
    // cached look-ups, and the database last in the base class. After a skip the set-up never
    // reached these objects, so just the base class runs.
    void TearDown() override
    {
        if (!IsSkipped()) {
            // Null when the test already deleted its dialog, because dialogo_ is a QPointer, and
            // deleting null does nothing.
            delete dialogo_.data();
            FuncoesBusca::FieldForControl = {};
            // The purchase test installs a lambda that captures its local variables by reference.
            // Those are gone once the test body ends, so the hook must not stay for a later test.
            fmDLSenha::SetSabeDaSenha({});
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
            FuncoesGerais::FinalizaCusto();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // The dialog shown as the stock window shows it, but without waiting for it.
    template <typename D> D *abre(quint8 modo = 1, qint32 lancamento = 0, qint32 pedido = 0, bool conferir = false)
    {
        // The dialog belongs to the test: either it deletes it or TearDown does. A test that opens
        // several must delete the one before, as dialogo_ follows just the latest and an earlier
        // one would be left without an owner.
        auto *d = new D;
        dialogo_ = d;
        // The mode and the document codes are set before show(), because showing is what makes the
        // dialog act on them: a document that is missing is reported and the dialog hidden before
        // show() returns. The tests use 1 to add, 2 to modify and 4 to view.
        d->FModo = modo;
        d->FConferir = conferir;
        d->FCodigoLancamento = lancamento;
        d->FCodigoPedido = pedido;
        d->show();
        // A dialog that refused its document is already hidden here. Waiting for it to become
        // active would run into the timeout and fail a test that expects the refusal.
        if (!d->isVisible()) return d;
        d->activateWindow();
        // Typed keys go to the focused widget of the active window, so typing before activation
        // would be lost or land elsewhere.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // A button an earlier test left pressed would make the keyboard's entry into the grid
        // read as a click (which opens no line).
        for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
            if (QGuiApplication::mouseButtons() & b) QTest::mouseRelease(d, b);
        return d;
    }
    // Field of the grid's current line. After a line is posted the current line is the new one on
    // top, so a posted line has to be read with naLinha.
    TField *linha(const char *nome) { return dialogo_->tbProdutos->FieldByName(u8d(nome)); }
    // Reads a line by its place in the grid, 0 being the top. In add mode row 0 is the blank line
    // opened after a post and row 1 the line just typed; a document loaded to be modified has its
    // line at row 0.
    QVariant naLinha(int r, const char *nome) { return dialogo_->tbProdutos->RowValue(r, linha(nome)); }
    TField *cabecalho(const char *nome) { return dialogo_->tbLancamentos->FieldByName(u8d(nome)); }

    // A whole line typed into the grid: the product (with its quantity), Enter, then Down to
    // end a line that Enter did not post (Enter posts it from the line's last box).
    void digitaLinha(const QString &texto, bool termina = true)
    {
        // These ASSERTs return from the helper alone; the test that called it goes on, already
        // marked as failed.
        dialogo_->edProduto->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(dialogo_->edProduto->hasFocus());
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Return);
        // When Enter posted the line, the current line is the new one with no product and Down is
        // not wanted. When the product is still there, the line is open and Down ends it. With
        // termina false the line stays as Enter left it, for tests that go on to type a quantity
        // or a price.
        if (termina && !linha("Produto")->IsNull()) Teclado::Pressiona(Qt::Key_Down);
    }
    // Focus into a field's box as by Tab, then on with Tab.
    void entra(QWidget *w)
    {
        // The box must be entered as by keyboard, since several boxes propose their value on
        // entry; the Tab then leaves it so that the value reaches the field.
        w->setFocus(Qt::TabFocusReason);
        Teclado::Pressiona(Qt::Key_Tab);
    }
    // Text typed into a box, replacing what it shows, and on with Tab.
    void digita(QWidget *w, const QString &texto)
    {
        // A disabled box takes no focus, and the keys would go to whichever box had it before.
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        w->setFocus(Qt::TabFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(w)) e->selectAll();
        // Typing over a selection replaces it, but an empty text types nothing, so the selected
        // content has to be removed with Delete for the box to be emptied.
        if (texto.isEmpty()) Teclado::Pressiona(Qt::Key_Delete);
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Tab);
    }

    // First column of the first row. value(0) on an empty list gives a default value, so a query
    // without rows and one that returns NULL look the same to the caller: a null QVariant.
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return conn().Select(sql, params).rows.value(0).value(0);
    }
    // Used mostly for codes and counts. MAX(Código) over an empty table is NULL, which is why
    // callers test for a result above 0 before trusting that a document was saved.
    int inteiro(const QString &sql, const QVariantList &params = {}) { return Funcoes::VarAsInteger(valor(sql, params)); }
    // Items and quantities of a document's lines, "1:5 2:3".
    QString linhas(qint32 lancamento)
    {
        // Each line reads item:quantity@total, so item 1 with 5 units and a total of 10.00 gives
        // "1:5@10". Numbers pass through double, which drops trailing zeros: 11.50 is written
        // 11.5.
        QStringList r;
        // Lines belong to an order and not directly to the document, hence the join. A document
        // with several orders yields the lines of all of them together, so a quotation with more
        // than one quote would show repeated item numbers.
        const TSqlRows rows = conn().Select(u8d("SELECT PP.Item, PP.QDE, PP.PreçoTotal FROM Pedidos_Produtos PP JOIN "
                                                "Pedidos P ON P.Código = PP.Pedido WHERE P.Lançamento = :L ORDER BY PP.Item"),
                                            {lancamento});
        for (const auto &row : rows.rows)
            r << row.value(0).toString() + u':' + QString::number(Funcoes::VarAsFloat(row.value(1))) + u'@'
                     + QString::number(Funcoes::VarAsFloat(row.value(2)));
        return r.join(u' ');
    }
    // A pending entry of the lines given (product, quantity, price), saved as another station would.
    qint32 entradaPendente(const QList<std::tuple<qint32, double, const char *>> &itens, const char *ipi = "0")
    {
        // Goes straight to Grava without a dialog, so a test starts from a stored document that no
        // typing has touched. No check or emission date is filled in, which is what leaves the
        // entry pending.
        TGravacao g;
        TDocumento &d = g.Documento;
        d.Lancamento.Tipo = TipoDoModulo(3);
        d.Lancamento.Status = 512;
        d.Lancamento.Unidade = 1;
        d.Lancamento.Historico = u"205"_s;
        d.Lancamento.Fornecedor = u"5"_s;
        d.Lancamento.DataDeRequisicao = TDateTime::now() - 1;
        d.Pedido.Natureza = 1;
        d.Pedido.Unidade = 1;
        d.Pedido.Setor = 1;
        d.Pedido.DataDaRequisicao = d.Lancamento.DataDeRequisicao;
        qint16 item = 0;
        for (const auto &[produto, qde, preco] : itens) {
            FuncoesGrava::TInfoPedido_Produto l;
            // Items are numbered from 1 in the order of the list given.
            l.Item = ++item;
            l.Produto = produto;
            l.Qde = qde;
            l.Fator = 1;
            l.Setor = 1;
            l.Preco = Currency::fromString(u8d(preco));
            l.IPI = Currency::fromString(u8d(ipi));
            // The stored total of a line includes its IPI, an amount and not a rate: 5 × 2.00 +
            // 1.50 = 11.50. The dialog shows the line without it, so a test comparing the two has
            // to expect 10 in the grid and 11.5 in the database.
            l.PrecoTotal = TotalDaLinha(l.Preco, qde) + l.IPI;
            // The header's value is built from the same line totals, so the header and its lines
            // agree from the start.
            d.Lancamento.ValorDoLancamento += l.PrecoTotal;
            d.Linhas << l;
        }
        Grava(g);
        // Grava writes the new code back into the document it was given, and that code is what the
        // tests open.
        return g.Documento.Lancamento.Codigo;
    }
    // The header's dates as the operator gives them: entering each empty box proposes now.
    void data(TDBEdit *e)
    {
        // The emission date can be entered just after the check date, so callers give the check
        // date first. In the wrong order this check stops with the name of the disabled box.
        ASSERT_TRUE(e->isEnabled()) << e->objectName().toStdString();
        entra(e);
        ASSERT_FALSE(e->Field()->IsNull()) << e->objectName().toStdString();
    }
    // click() does not move the focus, so text still being typed is not taken over by leaving its
    // box. Tests end a line with Down or a box with Tab before they confirm.
    void confirma() { dialogo_->findChild<QPushButton *>(u"buOK"_s)->click(); }

    // Turns null by itself when a test deletes the dialog, which lets TearDown delete it without
    // knowing which tests already did.
    QPointer<T_fmDSMovimento_AD> dialogo_;
};

TEST_P(DialogosDeEstoque, LinesAreNumberedNewestOnTopAndSavedInItemOrder)
{
    auto *d = abre<T_fmDSMovimento_AD_ES_EN>();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), u"Entradas"_s);
    EXPECT_EQ(cabecalho("Favorecido")->AsString(), u"0"_s) << "a new entry starts with supplier 0";
    EXPECT_EQ(cabecalho("Histórico")->AsString(), u"205"_s);

    // A quantity typed with the product skips the quantity box; a product alone stops there.
    digitaLinha(u"5*10"_s);
    // Row 1, since posting the line opened a new one at row 0.
    EXPECT_EQ(Funcoes::VarAsFloat(naLinha(1, "QDE")), 5);
    // No quantity is typed with the product, so Enter stops at the quantity box and the line must
    // stay open for the next keys.
    digitaLinha(u"11"_s, false);
    EXPECT_TRUE(d->edQDE->hasFocus());
    Teclado::DigitaTeclas(u"2"_s);
    Teclado::Pressiona(Qt::Key_Down);
    digitaLinha(u"3*10"_s);
    QStringList itens;
    for (int r = 0; r < d->tbProdutos->RecordCount(); ++r) itens << naLinha(r, "Item").toString();
    EXPECT_EQ(itens, (QStringList{u"4"_s, u"3"_s, u"2"_s, u"1"_s})) << "a new line numbered 4 on top";
    // Itens1 adds up quantities and not lines: 5 + 2 + 3 = 10.
    EXPECT_EQ(cabecalho("Itens1")->AsInteger(), 10);
    EXPECT_EQ(cabecalho("SubTotal1")->AsCurrency().toString(), u"22"_s) << "8 × 2.00 + 2 × 3.00";

    data(d->edDataDaRequisicao);
    confirma();
    // The database starts each test without documents, so the highest code is the one just saved.
    // If the save was refused the result is not above 0 and the failure prints the boxes shown.
    const qint32 lancamento = inteiro(u8d("SELECT MAX(Código) FROM Lançamentos"));
    ASSERT_GT(lancamento, 0) << boxes().texts().join(u'\n').toStdString();
    // The grid runs from item 4 down to 1, while the stored lines run from 1 up. The totals are 5
    // × 2.00, 2 × 3.00 and 3 × 2.00.
    EXPECT_EQ(linhas(lancamento), u"1:5@10 2:2@6 3:3@6"_s) << "the empty line 4 is dropped";
    EXPECT_EQ(inteiro(u8d("SELECT Tipo FROM Lançamentos WHERE Código = :L"), {lancamento}), 205);
    EXPECT_EQ(inteiro(u8d("SELECT Natureza FROM Pedidos WHERE Lançamento = :L"), {lancamento}), 1);
    EXPECT_TRUE(d->isVisible()) << "add mode stays open for the next document";
    EXPECT_TRUE(d->Confirmed);
    EXPECT_EQ(d->FCodigoLancamento, lancamento);
    // Both outcomes are accepted: a cleared grid, or one that already holds the blank first line
    // of the next document.
    EXPECT_TRUE(d->tbProdutos->IsEmpty() || d->tbProdutos->RecordCount() == 1);
}

TEST_P(DialogosDeEstoque, ALineIsCheckedForItsProductQuantityAndRoundedTotal)
{
    struct Caso {
        const char *texto;       // typed into the product box
        int arredondar;          // the rounding setting
        const char *preco;       // typed price, empty to keep the product's
        const char *total;       // line total shown, empty when refused
        const char *mensagem;    // the box shown, empty when none
    };
    // Product 10 does not take fractions, so 2.5 of it is refused. For product 11, 3 × 1.333 =
    // 3.999: with the setting at 0 the total is cut to 3.99, with 1 it is rounded to 4.00. The 2 ×
    // 2.00 row shows that an ordinary line passes without a box.
    const Caso casos[] = {
        {"2,5*10", 0, "", "", "O produto informado não aceita quantidade fracionada."},
        {"2*10", 0, "", "4", ""},
        {"3*11", 0, "1,333", "3.99", ""},
        {"3*11", 1, "1,333", "4", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto + std::string(" ") + std::to_string(c.arredondar));
        // The setting is written first and the cached configuration dropped after it, both before
        // the dialog opens. Otherwise the case could run with the value of the previous one.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"Arredondar"_s, c.arredondar);
        Funcoes::ResetConfig();
        boxes().clear();
        auto *d = abre<T_fmDSMovimento_AD_ES_EN>();
        // The price box can be typed in just while the price column is open. It is opened for
        // every case, so the cases differ in their data alone.
        d->chPreco->setChecked(true);
        digitaLinha(u8d(c.texto), false);
        if (*c.preco) {
            d->edPreco->setFocus(Qt::TabFocusReason);
            d->edPreco->selectAll();
            Teclado::DigitaTeclas(u8d(c.preco));
            Teclado::Pressiona(Qt::Key_Tab);
        }
        Teclado::Pressiona(Qt::Key_Down);
        if (*c.mensagem) {
            // value(0) gives an empty string when no box was shown, so a missing message fails the
            // comparison instead of stopping the run.
            EXPECT_EQ(boxes().texts().value(0), u8d(c.mensagem));
            EXPECT_TRUE(d->tbProdutos->isEditing()) << "the line stays in edit";
        } else {
            EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'\n').toStdString();
            // Currency prints with a point and without trailing zeros, though the operator types a
            // comma: "1,333" goes in and "3.99" or "4" comes out.
            EXPECT_EQ(naLinha(1, "PreçoTotal").value<Currency>().toString(), u8d(c.total));
        }
        delete d;
    }
}

TEST_P(DialogosDeEstoque, TabAndEnterWalkTheHeaderToTheFirstLinesProduct)
{
    // From the branch, the first of the header, key after key: every field in turn, never a
    // lock box (Enter would stay on one), and then the product of a first line the grid opens.
    struct Caso {
        bool compra;
        int tecla;
    };
    const Caso casos[] = {{false, Qt::Key_Tab}, {false, Qt::Key_Return}, {true, Qt::Key_Tab}, {true, Qt::Key_Return}};
    // Each round deletes its dialog at the end and opens a fresh one, so the walk starts from an
    // untouched header.
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.compra ? "purchase " : "entry ") + (c.tecla == Qt::Key_Tab ? "Tab" : "Enter"));
        boxes().clear();
        T_fmDSMovimento_AD *d = c.compra ? static_cast<T_fmDSMovimento_AD *>(abre<T_fmDSMovimento_AD_ES_CM>())
                                         : abre<T_fmDSMovimento_AD_ES_EN>();
        d->lcUnidade->setFocus(Qt::TabFocusReason);
        QStringList caminho;
        // The limit of 40 steps ends the loop if the focus goes round without reaching the
        // product; the ASSERT after it then prints the path taken.
        for (int guarda = 0; guarda < 40 && !d->edProduto->hasFocus(); ++guarda) {
            QWidget *f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            // A look-up reached by Enter drops its list: Enter there takes the item shown.
            if (!d->isAncestorOf(f)) {
                Teclado::Pressiona(Qt::Key_Return);
                continue;
            }
            caminho << f->objectName();
            EXPECT_EQ(qobject_cast<QCheckBox *>(f), nullptr) << "stopped on " << f->objectName().toStdString();
            Teclado::Pressiona(c.tecla);
        }
        ASSERT_TRUE(d->edProduto->hasFocus()) << caminho.join(u' ').toStdString();
        EXPECT_TRUE(caminho.contains(u"edMemorando"_s)) << caminho.join(u' ').toStdString();
        EXPECT_EQ(d->tbProdutos->State(), dsInsert) << "the grid opens the first line";
        EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'\n').toStdString();
        // Each letter goes to one box only: Alt+P the expected delivery, every time, Alt+O the
        // product.
        for (int vez = 0; vez < 2; ++vez) {
            // Pressed twice because Qt moves between widgets that share a letter: the first press
            // could reach the right box and the second another one. Staying on the same box both
            // times shows the letter is not shared.
            QTest::keyClick(d, Qt::Key_P, Qt::AltModifier);
            EXPECT_TRUE(d->edDataDaRequisicao->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
        }
        QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
        EXPECT_TRUE(d->edProduto->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
        // The boxes are still the operator's, by their letter.
        const bool antes = d->chMemorando->isChecked();
        QTest::keyClick(d, Qt::Key_M, Qt::AltModifier);
        // A button reached by its letter is clicked through a short animation, so the tick changes
        // a moment after the key. The loop waits for up to 20 × 50 ms, one second, and stops as
        // soon as the state differs.
        for (int espera = 0; espera < 20 && d->chMemorando->isChecked() == antes; ++espera) QTest::qWait(50);
        EXPECT_NE(d->chMemorando->isChecked(), antes) << "Alt+M ticks or unticks the memo's box";
        delete d;
    }
}

TEST_P(DialogosDeEstoque, EnterOnALinesLastBoxPostsItAndOpensTheNextOnTop)
{
    // Each typed text followed by Enter; the last Enter lands on the line's last box.
    struct Caso {
        bool compra;
        bool preco;              // the price column open in an entry
        QStringList teclas;
        const char *linha;       // the posted line, quantity@price
    };
    // Which box is the line's last depends on the dialog and on the open columns: the IPI in a
    // purchase, the price when its column is open, and otherwise the quantity, or the product
    // itself if the quantity came with it. Lines without a typed price take the product's: 2.00
    // for 10 and 3.00 for 11.
    const Caso casos[] = {
        {true, true, {u"5*10"_s, u"2,5"_s, u""_s}, "5@2.5"},   // product, price, the IPI left empty
        {false, false, {u"5*10"_s}, "5@2"},                   // the product its only box
        {false, false, {u"11"_s, u"2"_s}, "2@3"},             // the quantity the last
        {false, true, {u"3*11"_s, u"1,5"_s}, "3@1.5"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.teclas.join(u' ').toStdString());
        boxes().clear();
        T_fmDSMovimento_AD *d = c.compra ? static_cast<T_fmDSMovimento_AD *>(abre<T_fmDSMovimento_AD_ES_CM>())
                                         : abre<T_fmDSMovimento_AD_ES_EN>();
        // The purchase is left as it opens; its price box is reached without touching this tick.
        if (!c.compra) d->chPreco->setChecked(c.preco);
        d->edProduto->setFocus(Qt::TabFocusReason);
        for (const QString &t : c.teclas) {
            // Checked before each text, so a line that posts one Enter too soon is reported with
            // the text it was about to receive.
            ASSERT_EQ(d->tbProdutos->RecordCount(), 1) << "posted too early, at " << t.toStdString();
            // A box may already show a proposed value, such as the product's price, and the
            // selection makes the typed text replace it. An empty text leaves the box as it was.
            if (auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget())) e->selectAll();
            Teclado::DigitaTeclas(t);
            Teclado::Pressiona(Qt::Key_Return);
        }
        EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'\n').toStdString();
        ASSERT_EQ(d->tbProdutos->RecordCount(), 2) << "the line posted, a new one on top";
        EXPECT_EQ(d->tbProdutos->State(), dsInsert);
        EXPECT_EQ(linha("Item")->AsInteger(), 2);
        EXPECT_TRUE(d->edProduto->hasFocus()) << "typing goes on in the new line's product";
        EXPECT_EQ(QString::number(Funcoes::VarAsFloat(naLinha(1, "QDE"))) + u'@'
                      + naLinha(1, "Preço").value<Currency>().toString(),
                  u8d(c.linha));
        // One line has been posted and the new one has no quantity yet, so the header's total of
        // units has to equal that line's quantity, such as 5 for "5*10".
        EXPECT_EQ(cabecalho("Itens1")->AsInteger(), Funcoes::VarAsInteger(naLinha(1, "QDE")));
        delete d;
    }
}

TEST_P(DialogosDeEstoque, FecharClearsTypedChangesFirstAndClosesANewDocumentAtOnce)
{
    // What the dialog proposes by itself (totals, dates left empty) is no change of the
    // operator's: "Fechar" closes at once; after a line typed it clears first, then closes.
    enum Tipo { Entrada, Saida, Compra };
    for (const Tipo tipo : {Entrada, Saida, Compra}) {
        SCOPED_TRACE(int(tipo));
        // The untouched round expects a single click to close. The round with a line expects two:
        // after the first the dialog is still there and the unit count is back to 0, after the
        // second it is gone. Neither may show a question.
        for (const bool digitada : {false, true}) {
            SCOPED_TRACE(digitada ? "a line typed" : "untouched");
            boxes().clear();
            T_fmDSMovimento_AD *d = tipo == Compra  ? static_cast<T_fmDSMovimento_AD *>(abre<T_fmDSMovimento_AD_ES_CM>())
                                    : tipo == Saida ? static_cast<T_fmDSMovimento_AD *>(abre<T_fmDSMovimento_AD_ES_SD>())
                                                    : abre<T_fmDSMovimento_AD_ES_EN>();
            auto *fechar = d->findChild<QPushButton *>(u"buCancelar"_s);
            if (digitada) {
                digitaLinha(u"5*10"_s);
                fechar->click();
                EXPECT_TRUE(d->isVisible()) << "the first Fechar only clears";
                EXPECT_EQ(cabecalho("Itens1")->AsInteger(), 0);
            }
            fechar->click();
            EXPECT_FALSE(d->isVisible());
            EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'\n').toStdString();
            delete d;
        }
    }
}

TEST_P(DialogosDeEstoque, EntriesOfferTheirTwoHistoryKindsAndExitsTheirOwn)
{
    auto *en = abre<T_fmDSMovimento_AD_ES_EN>();
    // The query and the list on screen are both counted, so a history found but not shown, or
    // shown twice, is noticed. The counts rest on the rows inserted in SetUp.
    EXPECT_EQ(en->qeHistoricos->RecordCount(), 2);
    EXPECT_EQ(en->lcHistorico->count(), 2);
    // Deleted before the exit dialog opens, because cabecalho below has to read from the second
    // one.
    delete en;
    auto *sd = abre<T_fmDSMovimento_AD_ES_SD>();
    EXPECT_EQ(sd->windowTitle(), u8d("Saídas"));
    EXPECT_EQ(sd->qeHistoricos->RecordCount(), 1);
    EXPECT_EQ(cabecalho("Histórico")->AsString(), u"206"_s);
}

TEST_P(DialogosDeEstoque, AStoredLineWithIpiIsCountedOnceWhenLoadedAndSavedAgain)
{
    // One line of 5 × 2.00 with 1.50 of IPI, stored with a total of 11.50.
    const qint32 pendente = entradaPendente({{10, 5, "2.00"}}, "1.50");
    EXPECT_EQ(linhas(pendente), u"1:5@11.5"_s);
    abre<T_fmDSMovimento_AD_ES_EN>(2, pendente);
    // The grid shows the line without the IPI, 10.00, and the header's subtotal adds it once,
    // 11.50. Had the stored total been taken as it stands and the IPI added again, the subtotal
    // would be 13.00.
    EXPECT_EQ(naLinha(0, "PreçoTotal").value<Currency>().toString(), u"10"_s);
    EXPECT_EQ(cabecalho("SubTotal1")->AsCurrency().toString(), u"11.5"_s);
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'\n').toStdString();
    // Loading and saving without a change must bring back the same stored total; an IPI added or
    // dropped on the way would move it at every save.
    EXPECT_EQ(linhas(pendente), u"1:5@11.5"_s);
}

TEST_P(DialogosDeEstoque, ClosingAnEntryShortKeepsDropsOrAbandonsTheRemainder)
{
    struct Caso {
        int resposta;
        const char *carregado;   // the loaded document afterwards
        bool fechado;            // the loaded document is the one closed
        bool novo;               // a new closed document holds the delivery
    };
    // Ten units ordered and seven delivered, at 2.00. Yes leaves the missing 3 (6.00) pending in
    // the loaded document and puts the 7 (14.00) in a new closed one. No closes the loaded
    // document with 7 and forgets the rest. Cancel saves nothing, so the 10 (20.00) remain.
    for (const Caso &c : {Caso{Funcoes::IDYES, "1:3@6", false, true}, Caso{Funcoes::IDNO, "1:7@14", true, false},
                          Caso{Funcoes::IDCANCEL, "1:10@20", false, false}}) {
        SCOPED_TRACE(c.resposta);
        boxes().clear();
        const qint32 pendente = entradaPendente({{10, 10, "2.00"}});
        auto *d = abre<T_fmDSMovimento_AD_ES_EN>(2, pendente);
        ASSERT_TRUE(d->isVisible());
        // The loaded line is already the current one, so its quantity box can be used without
        // choosing a line.
        d->edQDE->setFocus(Qt::TabFocusReason);
        d->edQDE->selectAll();
        Teclado::DigitaTeclas(u"7"_s);
        Teclado::Pressiona(Qt::Key_Down);
        // Both dates together are what turn the save into a closing, and with it bring the
        // question about undelivered items. The check date goes first because it opens the
        // emission box.
        data(d->edDataDeConferencia);
        data(d->edDataDeEmissao);
        // Queued before confirming, since the question is answered while the save is still
        // running.
        boxes().answer(c.resposta);
        confirma();
        ASSERT_FALSE(boxes().texts().isEmpty());
        EXPECT_TRUE(boxes().texts().first().startsWith(u"Nem todos os itens foram entregues.\r\n \r\nFalta:\r\n3 CAFÉ"_s))
            << boxes().texts().first().toStdString();
        EXPECT_EQ(linhas(pendente), u8d(c.carregado));
        // The emission date tells a closed document from a pending one, so it has to be null
        // exactly in the cases that do not close the loaded document.
        EXPECT_EQ(valor(u8d("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :L"), {pendente}).isNull(), !c.fechado);
        // Codes grow, so a document created by this save has a higher code than the pending one.
        // With none the result is not above 0.
        const qint32 novo = inteiro(u8d("SELECT MAX(Código) FROM Lançamentos WHERE Código > :L"), {pendente});
        EXPECT_EQ(novo > 0, c.novo);
        if (c.novo) {
            EXPECT_EQ(linhas(novo), u"1:7@14"_s);
            // 3 × 2.00 = 6.00. The header must be revalued along with its line, or it would still
            // carry the 20.00 of the full order.
            EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8d("SELECT ValorDoLançamento FROM Lançamentos WHERE Código = :L"),
                                                   {pendente}))
                          .toString(),
                      u"6"_s)
                << "the remainder has its own value";
        }
        EXPECT_EQ(d->isVisible(), c.resposta == Funcoes::IDCANCEL) << "a modify closes after its save";
        delete d;
        // Lines, then orders, then documents, so no row is left pointing at a deleted parent. Each
        // case starts again without documents.
        conn().Execute(u8d("DELETE FROM Pedidos_Produtos"));
        conn().Execute(u8d("DELETE FROM Pedidos"));
        conn().Execute(u8d("DELETE FROM Lançamentos"));
    }
}

TEST_P(DialogosDeEstoque, AFutureEmissionIsQuestionedAndAnotherStationsSaveRefusesThisOne)
{
    const qint32 pendente = entradaPendente({{10, 5, "2.00"}});
    auto *d = abre<T_fmDSMovimento_AD_ES_EN>(2, pendente);
    data(d->edDataDeConferencia);
    // Tomorrow: Yes gives the field back to be typed again.
    boxes().answer(Funcoes::IDYES);
    d->edDataDeEmissao->setFocus(Qt::TabFocusReason);
    d->edDataDeEmissao->selectAll();
    // Typed as bare digits, day, month, year and then 23:00. Late tomorrow is in the future
    // whatever the hour at which the test runs.
    Teclado::DigitaTeclas(Funcoes::FormatDateTime(u"ddmmyyyy"_s, TDateTime::now() + 1) + u"2300"_s);
    Teclado::Pressiona(Qt::Key_Tab);
    ASSERT_FALSE(boxes().texts().isEmpty());
    EXPECT_TRUE(boxes().texts().first().startsWith(u8d("Desculpe, não é recomendável lançamentos posteriores a data atual ")));
    EXPECT_TRUE(boxes().texts().first().endsWith(u8d("Você deseja informar outra data?")));
    EXPECT_LE(cabecalho("DataDeEmissão")->AsDateTime(), TDateTime::now()) << "tomorrow was refused";
    boxes().clear();
    // The emission is emptied and the box left, so the save further down is that of a pending
    // document and its first box is the refusal, not a question about the date.
    d->edDataDeEmissao->setText({});
    d->edDataDeConferencia->setFocus(Qt::TabFocusReason);

    // Another station saves the document meanwhile: this save is refused, nothing written.
    TDocumento outro;
    QString erro;
    // Read from the database as a second station would, after this dialog loaded its own copy.
    // From here on there are two copies of one document.
    ASSERT_TRUE(Carrega(pendente, outro, erro));
    TGravacao g;
    g.Modo = 2;
    g.Documento = outro;
    // Carregado keeps the document as it was read and Documento holds the changes, so the save can
    // compare the two with what is stored.
    g.Carregado = outro;
    g.Documento.Linhas[0].Qde = 6;
    g.Documento.Linhas[0].PrecoTotal = Currency::fromString(u"12"_s);
    // Puts a few milliseconds between the saves, so that times recorded for them do not come out
    // equal.
    QTest::qWait(5);
    Grava(g);
    d->edQDE->setFocus(Qt::TabFocusReason);
    d->edQDE->selectAll();
    Teclado::DigitaTeclas(u"7"_s);
    Teclado::Pressiona(Qt::Key_Down);
    confirma();
    EXPECT_TRUE(boxes().texts().value(0).contains(u8d("Lançamento modificado por outra conexão")))
        << boxes().texts().join(u'\n').toStdString();
    // The other station's 6 units (12.00) stand. If this dialog's 7 had been written the line
    // would read 1:7@14.
    EXPECT_EQ(linhas(pendente), u"1:6@12"_s);
    EXPECT_TRUE(d->isVisible()) << "what was typed stays";
}

TEST_P(DialogosDeEstoque, CheckingLeavesOnlyQuantitiesAndTheCheckDateAndAnEmptyCheckDateEmptiesTheEmission)
{
    const qint32 pendente = entradaPendente({{10, 5, "2.00"}});
    auto *d = abre<T_fmDSMovimento_AD_ES_EN>(2, pendente, 0, true);
    // The price column is opened by hand first, so a disabled price box below is due to the
    // checking mode and not to a closed column.
    d->chPreco->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{d->lcUnidade, d->lcHistorico, d->edFavorecido, d->edMemorando,
                                                       d->edDataDaRequisicao, d->edDataDeEmissao, d->edProduto, d->edPreco,
                                                       d->chUnidade, d->chPreco})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d->edQDE->isEnabled());
    EXPECT_TRUE(d->edDataDeConferencia->isEnabled());
    EXPECT_FALSE(d->cgProdutos->AllowInsert);
    delete d;

    // From here the same document is opened to be modified as usual, without the checking flag,
    // because the invoice boxes are needed.
    d = abre<T_fmDSMovimento_AD_ES_EN>(2, pendente);
    data(d->edDataDeConferencia);
    data(d->edDataDeEmissao);
    // The dates come before the invoice. Once a number is there, the series box opens and its
    // field becomes required.
    digita(d->edNF, u"123"_s);
    ASSERT_TRUE(d->edNFSerie->isEnabled());
    EXPECT_TRUE(cabecalho("NFSérie")->Required) << "a series goes with the invoice";
    digita(d->edNFSerie, u"A"_s);
    // An empty text makes digita delete the content. Clearing the check date has to carry the
    // emission, the invoice and its series with it, as they make no sense on goods not yet
    // checked.
    digita(d->edDataDeConferencia, QString());
    EXPECT_TRUE(cabecalho("DataDeConferência")->IsNull());
    EXPECT_TRUE(cabecalho("DataDeEmissão")->IsNull());
    EXPECT_TRUE(cabecalho("NF")->IsNull());
    EXPECT_TRUE(cabecalho("NFSérie")->IsNull());
    EXPECT_FALSE(d->edDataDeEmissao->isEnabled());
}

TEST_P(DialogosDeEstoque, ADocumentDeletedElsewhereIsToldAndTheDialogCloses)
{
    const qint32 pendente = entradaPendente({{10, 5, "2.00"}});
    // Removes the document behind the dialog's back, children first, while the test still holds
    // its code.
    conn().Execute(u8d("DELETE FROM Pedidos_Produtos"));
    conn().Execute(u8d("DELETE FROM Pedidos"));
    conn().Execute(u8d("DELETE FROM Lançamentos"));
    // abre returns early here because the dialog hides itself during show(). The object still
    // exists and can be asked whether it is visible.
    auto *d = abre<T_fmDSMovimento_AD_ES_EN>(4, pendente);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(boxes().texts(), QStringList{u8d("Lançamento não encontrado.")});
    EXPECT_FALSE(boxes().texts().value(0).contains(u"finalizado"_s));
}

TEST_P(DialogosDeEstoque, APurchaseAuditsItsAuthorisedRisesOnlyWithItsSaveAndKeepsThePrices)
{
    // Tolerated rise, in percent. Over a price of 2.00, 2.20 is exactly 10% and already needs
    // permission, while 2.19 is 9.5% and passes.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8d("ReajusteDeDespesaTolerável"), 10);
    Funcoes::ResetConfig();
    QStringList pedidos;
    // Stands in for the password dialog: it fills in the authorisation, grants it, and notes the
    // right asked for with the second line of the message, where the price rise is. pedidos
    // therefore holds one entry for each permission requested.
    fmDLSenha::SetSabeDaSenha([&](const QString &local, const QString &procedimento, const QString &mensagem,
                                  const QString &direito, fmDLSenha::TAutorizacao &a) {
        pedidos << direito + u' ' + mensagem.section(u"\r\n"_s, 1, 1);
        a.Local = local;
        a.Procedimento = procedimento;
        a.Mensagem = mensagem;
        a.Usuario = u"SUPERVISOR"_s;
        return true;
    });
    // Counts stored audit rows, as against pedidos, which counts permissions asked. The gap
    // between the two is what the test is about.
    const auto auditorias = [this] {
        return inteiro(u8d("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Reajuste'"));
    };
    // Types one line of each product with the prices given. It goes through dialogo_ and not d, so
    // it serves whichever dialog is open when it is called.
    const auto compra = [this](const char *preco1, const char *preco2) {
        dialogo_->chPreco->setChecked(true);
        for (const auto &[produto, preco] : {std::pair{"4*10", preco1}, std::pair{"2*11", preco2}}) {
            digitaLinha(u8d(produto), false);
            dialogo_->edPreco->setFocus(Qt::TabFocusReason);
            dialogo_->edPreco->selectAll();
            Teclado::DigitaTeclas(u8d(preco));
            // Tab leaves the price box with the new price, and Down then posts the line and opens
            // the next.
            Teclado::Pressiona(Qt::Key_Tab);
            Teclado::Pressiona(Qt::Key_Down);
        }
    };

    // Closed without saving: the rises leave no audit row.
    auto *d = abre<T_fmDSMovimento_AD_ES_CM>();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), u"Compras"_s);
    compra("2,20", "3,50");
    // Permission is asked while typing, before any save: 2.00 to 2.20 is 10% and 3.00 to 3.50
    // about 16.7%.
    EXPECT_EQ(pedidos.size(), 2) << pedidos.join(u'\n').toStdString();
    EXPECT_TRUE(pedidos.value(0).startsWith(u"opEstoqueRat Reajuste: de R$"_s)) << pedidos.value(0).toStdString();
    d->close();
    delete d;
    EXPECT_EQ(auditorias(), 0);

    // Saved: two rises, two audit rows; 2.19 asks nothing, 1.80 only warns.
    pedidos.clear();
    d = abre<T_fmDSMovimento_AD_ES_CM>();
    digita(d->edFavorecido, u"5"_s);
    EXPECT_EQ(cabecalho("FavorecidoNome")->AsString(), u"MOINHO SUL"_s);
    compra("2,19", "2,50");
    EXPECT_TRUE(pedidos.isEmpty());
    // (2.50 − 3.00) / 3.00 = −16.67%. A fall beyond the tolerance shows a warning but asks for no
    // permission.
    EXPECT_TRUE(boxes().texts().value(0).contains(u8d("sofreu uma diminuição de preço de -16,67%"))) << boxes().texts().join(u'\n').toStdString();
    boxes().clear();
    data(d->edDataDaRequisicao);
    confirma();
    EXPECT_EQ(auditorias(), 0);
    const qint32 primeira = inteiro(u8d("SELECT MAX(Código) FROM Lançamentos"));
    ASSERT_GT(primeira, 0) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(inteiro(u8d("SELECT Status FROM Lançamentos WHERE Código = :L"), {primeira}), 768);
    // The purchase is still pending, with no check or emission date, and yet its prices are
    // recorded: on the product, and on the pair of product and supplier.
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8d("SELECT PreçoDeCompra FROM Produtos WHERE Código = 10"))).toString(), u"2.19"_s);
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8d("SELECT Preço FROM Produtos_Fornecedores WHERE Produto = 11 AND Fornecedor = 5")))
                  .toString(),
              u"2.5"_s);

    // The supplier's recorded price is proposed; rises over it need the supervisor.
    boxes().clear();
    // The dialog stays open after a save in add mode, so this is a second purchase typed into the
    // same window. From 2.19 to 2.50 is about 14%, and from 2.50 to 2.80 is 12%; both pass the
    // 10%.
    compra("2,50", "2,80");
    EXPECT_EQ(pedidos.size(), 2) << pedidos.join(u'\n').toStdString();
    data(d->edDataDaRequisicao);
    confirma();
    // The count was 0 after the first saved purchase, so both rows come from this save.
    EXPECT_EQ(auditorias(), 2);
}

// This workstation's cash printer, with its session open, so a purchase may be closed here,
// and a logged-in user: every user holds the first rule, which the plans are open to.
class CaixaAbertoDeTeste {
public:
    // Stops at once if the spool cannot be set up, leaving Instalado() false for the test to
    // check. Session 7 is used in three places that must agree: its row, the link to this
    // connection, and the printer object.
    explicit CaixaAbertoDeTeste(TConnection &conn)
    {
        if (!spool_.Instala()) return;
        conn.Execute(u8d("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (1, 'CAIXA 1', 'C')"));
        conn.Execute(u8d("INSERT INTO Sessões (Código, Computador) VALUES (7, 1)"));
        conn.Execute(u8d("INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (7, :C)"), {Funcoes::InfoSessao().Sessao});
        // The printer writes to a file inside the test's spool folder, so nothing is sent to a
        // real device.
        auto caixa = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, spool_.Pasta() + u"/caixa.prn;DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"_s, 1);
        caixa->Sessao = 7;
        caixa->AberturaDaSessao = TDateTime::now();
        // Ownership passes to the module here, so the session data has to be set on the object
        // before this line.
        ImpressoraDoCaixa::Instala(std::move(caixa));
        instalado_ = true;
    }
    // Undoes the set-up for the tests that follow. The printer is released before the spool it
    // writes into is removed, and the user's rights go back to what they were.
    ~CaixaAbertoDeTeste()
    {
        Funcoes::InfoSessao().Direitos = direitos_;
        ImpressoraDoCaixa::Libera();
        spool_.Desinstala();
    }
    // A copy would restore the rights and take down the spool a second time.
    CaixaAbertoDeTeste(const CaixaAbertoDeTeste &) = delete;
    CaixaAbertoDeTeste &operator=(const CaixaAbertoDeTeste &) = delete;
    bool Instalado() const { return instalado_; }

private:
    SpoolDeTeste spool_;
    bool instalado_ = false;
    // Runs as a member initialiser, before the constructor's body: it sets the rights to 1 and
    // keeps the old value. The destructor can thus restore them even when the constructor returned
    // early.
    quint32 direitos_ = std::exchange(Funcoes::InfoSessao().Direitos, 1u);
};

TEST_P(DialogosDeEstoque, AClosedPurchaseNeedsThePaymentsToAddUpToItsTotal)
{
    // Has to live for the whole test, since the purchase can be closed just while the cash is
    // open. Leaving the scope closes it, also after a failed ASSERT.
    const CaixaAbertoDeTeste caixa(conn());
    ASSERT_TRUE(caixa.Instalado());

    auto *d = abre<T_fmDSMovimento_AD_ES_CM>();
    d->chPreco->setChecked(true);
    digitaLinha(u"5*10"_s, false);
    digita(d->edPreco, u"20"_s);
    Teclado::Pressiona(Qt::Key_Down);
    EXPECT_EQ(cabecalho("Total")->AsCurrency().toString(), u"100"_s);
    EXPECT_FALSE(d->edPlanoDePagamento[0]->isEnabled()) << "a pending purchase has no plans";
    // The three dates turn the pending purchase into one being closed, and that opens the payment
    // plans checked next.
    data(d->edDataDaRequisicao);
    data(d->edDataDeConferencia);
    data(d->edDataDeEmissao);
    ASSERT_TRUE(d->edPlanoDePagamento[0]->isEnabled());
    digita(d->edPlanoDePagamento[0], u"1"_s);
    // 60.00 of the 100.00 is covered, so a second slot opens for the rest. A first payment of the
    // whole total would leave nothing for it.
    digita(d->edValorPago[0], u"60"_s);
    ASSERT_TRUE(d->edPlanoDePagamento[1]->isEnabled()) << "40.00 still to pay";
    digita(d->edPlanoDePagamento[1], u"1"_s);
    d->edValorPago[1]->setFocus(Qt::TabFocusReason);
    // Entering the box proposes what is missing: 100.00 − 60.00 = 40.00. The box shows a comma and
    // two decimals, unlike Currency's own text.
    EXPECT_EQ(d->edValorPago[1]->text(), u"40,00"_s) << "what the other slot leaves";
    // One cent short on purpose: 60.00 + 39.99 = 99.99, and the message has to name the difference
    // of 0,01.
    digita(d->edValorPago[1], u"39,99"_s);
    EXPECT_EQ(cabecalho("TotalPago")->AsCurrency().toString(), u"99.99"_s);
    boxes().clear();
    boxes().answer(Funcoes::IDNO);   // no voucher
    confirma();
    EXPECT_EQ(boxes().texts().value(0), u8d("Perdão, o valor informado 0,01 não corresponde ao valor total do lançamento."));
    // The refusal comes before anything is written; no header may be left behind without its
    // payments.
    EXPECT_EQ(inteiro(u8d("SELECT COUNT(*) FROM Lançamentos")), 0);

    boxes().clear();
    boxes().answer(Funcoes::IDNO);
    // The dialog kept what was typed, so correcting this one value is enough for the same purchase
    // to be saved.
    digita(d->edValorPago[1], u"40"_s);
    confirma();
    const qint32 compra = inteiro(u8d("SELECT MAX(Código) FROM Lançamentos"));
    ASSERT_GT(compra, 0) << boxes().texts().join(u'\n').toStdString();
    EXPECT_FALSE(valor(u8d("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :L"), {compra}).isNull());
    EXPECT_EQ(inteiro(u8d("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L"), {compra}), 2);
    // The payables must add up to the purchase's 100.00, whatever number of accounts the two plans
    // produce.
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8d("SELECT SUM(ValorDaConta) FROM Contas WHERE Lançamento = :L AND Natureza = -1"),
                                           {compra}))
                  .toString(),
              u"100"_s)
        << "the payables in the purchase's transaction";
}

TEST_P(DialogosDeEstoque, APurchaseGoesByKeyboardFromItsLinesToItsFirstPaymentPlan)
{
    const CaixaAbertoDeTeste caixa(conn());
    ASSERT_TRUE(caixa.Instalado());
    auto *d = abre<T_fmDSMovimento_AD_ES_CM>();
    // The dates are given first here, so the payment plans are already open when the keyboard
    // reaches them; a closed plan box would be passed over.
    data(d->edDataDaRequisicao);
    data(d->edDataDeConferencia);
    data(d->edDataDeEmissao);
    // A line by Enter (its IPI the last box), then an empty product and Enter leave the grid
    // onto the charges; Tab goes on to the discount and the first plan, no frame between.
    d->edProduto->setFocus(Qt::TabFocusReason);
    // Product with quantity, price, and an IPI left empty. The third Enter posts the line and
    // opens a blank one.
    for (const QString &t : {u"5*10"_s, u"2,5"_s, QString()}) {
        Teclado::DigitaTeclas(t);
        Teclado::Pressiona(Qt::Key_Return);
    }
    Teclado::Pressiona(Qt::Key_Return);
    EXPECT_EQ(d->tbProdutos->RecordCount(), 1) << "the empty line dropped";
    EXPECT_TRUE(d->edAcrescimos->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    Teclado::Pressiona(Qt::Key_Tab);
    EXPECT_TRUE(d->edDescontos->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    Teclado::Pressiona(Qt::Key_Tab);
    EXPECT_TRUE(d->edPlanoDePagamento[0]->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    Teclado::DigitaTeclas(u"1"_s);
    Teclado::Pressiona(Qt::Key_Tab);
    EXPECT_EQ(cabecalho("PlanoDePagamento1")->AsInteger(), 1);
    // The plan's list drops open on the way; Enter keeps the plan.
    if (!d->isAncestorOf(QApplication::focusWidget())) Teclado::Pressiona(Qt::Key_Return);
    if (!d->edValorPago[0]->hasFocus()) Teclado::Pressiona(Qt::Key_Tab);
    ASSERT_TRUE(d->edValorPago[0]->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    // 5 × 2.50 = 12.50, the whole total, as no other slot holds a payment.
    EXPECT_EQ(d->edValorPago[0]->text(), u"12,50"_s) << "the total proposed";
    // The proposal taken as it stands, by Tab: the purchase is paid and closes.
    Teclado::Pressiona(Qt::Key_Tab);
    // Leaving the box must store the proposal although no key was typed in it; otherwise the
    // amount would be seen on screen and missing from the total paid.
    EXPECT_EQ(cabecalho("ValorPago1")->AsCurrency().toString(), u"12.5"_s);
    EXPECT_EQ(cabecalho("TotalPago")->AsCurrency().toString(), u"12.5"_s);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'\n').toStdString();
    boxes().answer(Funcoes::IDNO);   // no voucher
    confirma();
    const qint32 compra = inteiro(u8d("SELECT MAX(Código) FROM Lançamentos"));
    ASSERT_GT(compra, 0) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8d("SELECT SUM(ValorDaConta) FROM Contas WHERE Lançamento = :L AND Natureza = -1"),
                                           {compra}))
                  .toString(),
              u"12.5"_s);
}

// No CaixaAbertoDeTeste is created here, unlike in the two tests above, so the purchase can be
// typed and totalled but its emission and its plans stay closed.
TEST_P(DialogosDeEstoque, APurchaseIsClosedOnlyWithTheCashOpen)
{
    auto *d = abre<T_fmDSMovimento_AD_ES_CM>();
    d->chPreco->setChecked(true);
    digitaLinha(u"5*10"_s, false);
    d->edPreco->setFocus(Qt::TabFocusReason);
    d->edPreco->selectAll();
    Teclado::DigitaTeclas(u"20"_s);
    Teclado::Pressiona(Qt::Key_Tab);
    Teclado::Pressiona(Qt::Key_Down);
    EXPECT_EQ(cabecalho("Total")->AsCurrency().toString(), u"100"_s);
    EXPECT_FALSE(d->edDataDeEmissao->isEnabled()) << "no check date yet, and no cash open";
    EXPECT_FALSE(d->edPlanoDePagamento[0]->isEnabled()) << "a pending purchase has no plans";
}

TEST_P(DialogosDeEstoque, TheFirstQuotationListsTheProductsAndEachSupplierAddsAQuote)
{
    auto *d = abre<T_fmDSMovimento_AD_CT>();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), u8d("Cotação"));
    EXPECT_FALSE(d->edFornecedor->isEnabled()) << "the product list has no supplier";
    EXPECT_EQ(cabecalho("Fornecedor")->AsString(), u"0"_s);
    digitaLinha(u"8*10"_s);
    data(d->edDataDaRequisicao);
    confirma();
    // Asks for the open quotation of branch 1. The dialog does not hand over the code, and a
    // result of 0 or less means nothing was saved.
    const qint32 cotacao = CotacaoAberta(1);
    ASSERT_GT(cotacao, 0) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(inteiro(u8d("SELECT Status FROM Pedidos WHERE Lançamento = :L"), {cotacao}), 1024);
    // A missing supplier may be stored as NULL or as 0, and both are accepted.
    EXPECT_TRUE(valor(u8d("SELECT Vendedor FROM Pedidos WHERE Lançamento = :L"), {cotacao}).isNull()
                || inteiro(u8d("SELECT Vendedor FROM Pedidos WHERE Lançamento = :L"), {cotacao}) == 0);
    // Kept to compare after the supplier's quote: adding a quote must leave the quotation's own
    // header, and so its edition time, as it was.
    const QVariant edicao = valor(u8d("SELECT DataDeEdição FROM Lançamentos WHERE Código = :L"), {cotacao});

    // The dialog now shows the open quotation: its fields stay, the supplier is asked.
    EXPECT_EQ(cabecalho("Lançamento")->AsInteger(), cotacao);
    EXPECT_TRUE(d->edFornecedor->isEnabled());
    EXPECT_FALSE(d->lcUnidade->isEnabled());
    // The quotation exists now, so what is typed next becomes a quote of supplier 5 and no longer
    // a list of products.
    digita(d->edFornecedor, u"5"_s);
    EXPECT_EQ(cabecalho("FornecedorNome")->AsString(), u"MOINHO SUL"_s);
    d->chPreco->setChecked(true);
    digitaLinha(u"8*10"_s, false);
    d->edPreco->setFocus(Qt::TabFocusReason);
    d->edPreco->selectAll();
    Teclado::DigitaTeclas(u"2,75"_s);
    Teclado::Pressiona(Qt::Key_Tab);
    Teclado::Pressiona(Qt::Key_Down);
    data(d->edDataDaRequisicao);
    confirma();
    // The product list has status 1024 and a supplier's quote 2048, so this counts the new quote
    // apart from the list saved before it.
    EXPECT_EQ(inteiro(u8d("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L AND Status = 2048 AND Vendedor = 5"), {cotacao}), 1)
        << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(valor(u8d("SELECT DataDeEdição FROM Lançamentos WHERE Código = :L"), {cotacao}), edicao) << "header untouched";
    // The quoted price is remembered for this supplier and product, while the product's purchase
    // price, checked next, stays at 2.00.
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8d("SELECT Preço FROM Produtos_Fornecedores WHERE Produto = 10 AND Fornecedor = 5")))
                  .toString(),
              u"2.75"_s);
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8d("SELECT PreçoDeCompra FROM Produtos WHERE Código = 10"))).toString(), u"2"_s)
        << "a quote is no purchase";
}

TEST_P(DialogosDeEstoque, ModifyingTheProductListOfAQuotationStoresItAsAQuoteOfSupplierZero)
{
    TDocumento d;
    d.Lancamento.Unidade = 1;
    d.Pedido.Setor = 1;
    d.Pedido.DataDaRequisicao = TDateTime::now();
    FuncoesGrava::TInfoPedido_Produto l;
    l.Item = 1;
    l.Produto = 10;
    l.Qde = 8;
    l.Fator = 1;
    l.Setor = 1;
    d.Linhas << l;
    // Stores the list for branch 1 without a dialog and writes the new code into d. The line has
    // no price, which is why its total reads 0 at the end.
    GravaCotacao(1, d);
    const qint32 cotacao = d.Lancamento.Codigo;
    // The window designates no order: the product list is shown.
    auto *dlg = abre<T_fmDSMovimento_AD_CT>(2, cotacao, 0);
    ASSERT_TRUE(dlg->isVisible()) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(cabecalho("Fornecedor")->AsString(), u"0"_s);
    EXPECT_EQ(dlg->tbProdutos->RecordCount(), 1);
    // Insert opens a new line over the loaded one.
    dlg->edProduto->setFocus(Qt::TabFocusReason);
    // A loaded document shows its line without a blank one above it, so the new line has to be
    // asked for with Insert.
    Teclado::Pressiona(Qt::Key_Insert);
    ASSERT_EQ(dlg->tbProdutos->State(), dsInsert);
    EXPECT_EQ(linha("Item")->AsInteger(), 2) << "numbered after the loaded items";
    digitaLinha(u"2*11"_s);
    confirma();
    EXPECT_FALSE(dlg->isVisible()) << boxes().texts().join(u'\n').toStdString();
    // Saving the list from this dialog makes it a quote, so its status is 2048 and not the 1024 a
    // first quotation gets.
    EXPECT_EQ(inteiro(u8d("SELECT Status FROM Pedidos WHERE Lançamento = :L"), {cotacao}), 2048);
    // The loaded line keeps its zero total and the new one takes the product's price, 2 × 3.00 =
    // 6.00. A list kept beside the quote would show its items here a second time.
    EXPECT_EQ(linhas(cotacao), u"1:8@0 2:2@6"_s) << "the lines as shown";
}

TEST_P(DialogosDeEstoque, TheStockWindowOpensTheRegisteredDialogsToAddAndToView)
{
    // Grants every right asked for, so that the window's buttons depend on its state and not on a
    // user's permissions.
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    Estoque::Instala();
    // Takes back the hook and the registered dialogs however the test ends. It is declared before
    // the window, so it runs after the window has been destroyed.
    const auto restaura = qScopeGuard([] {
        TDireitos::UserAccessHook = {};
        for (const QString &c : {u"T_fmDSMovimento_AD_ES_EN"_s, u"T_fmDSMovimento_AD_ES_SD"_s, u"T_fmDSMovimento_AD_ES_CM"_s,
                                 u"T_fmDSMovimento_AD_CT"_s})
            Janelas::Remove(c);
    });
    // Stored before the window opens, so that it is already there when the window first loads its
    // list.
    const qint32 pendente = entradaPendente({{10, 5, "2.00"}});
    T_fmDSMovimento_E janela;
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    for (QChar letra : {u'C', u'E', u'S', u'O'}) EXPECT_TRUE(janela.Adicionar.value(letra)->isEnabled()) << letra.toLatin1();
    janela.tvLancamentos->setCurrentItem(janela.LocalizaNo(pendente));
    EXPECT_TRUE(janela.acModificar->isEnabled());
    EXPECT_TRUE(janela.acVisualizar->isEnabled());
    // The action opens a modal dialog and does not return until that closes. The checks therefore
    // run in the callback while it is open, and the callback must end by closing it or the test
    // would hang.
    JanelaModal::Com<T_fmDSMovimento_AD_ES_EN>([&] { janela.acVisualizar->trigger(); },
                                               [](T_fmDSMovimento_AD_ES_EN *d) {
                                                   EXPECT_EQ(d->FModo, 4);
                                                   EXPECT_EQ(d->tbProdutos->RecordCount(), 1);
                                                   EXPECT_FALSE(d->edProduto->isEnabled());
                                                   // In view mode the boxes cannot be edited, so the
                                                   // focus belongs on the close button.
                                                   EXPECT_EQ(d->focusWidget(), d->buCancelar);
                                                   d->buCancelar->click();
                                               });
}

// Runs the suite once for each engine. The test written below this line is included too, because
// parameterised tests are expanded after all of them have been registered.
INSTANTIATE_ENGINES(DialogosDeEstoque);

TEST_P(DialogosDeEstoque, TheStockWindowSearchesTheDeliveredByPeriodAndPayeeAndRemembersThem)
{
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    const auto restaura = qScopeGuard([] { TDireitos::UserAccessHook = {}; });
    // Both entries are created for supplier 5, as the helper does it, and one is then moved to
    // supplier 0 so that a filter by supplier has something to leave out.
    const qint32 do5 = entradaPendente({{10, 1, "2.00"}});
    const qint32 do0 = entradaPendente({{10, 1, "2.00"}});
    conn().Execute(u8d("UPDATE Lançamentos SET Fornecedor = '0' WHERE Código = :L"), {do0});
    // An emission date is what makes a document delivered. Copying the inclusion date puts both
    // entries on the day of the run.
    conn().Execute(u8d("UPDATE Lançamentos SET DataDeEmissão = DataDaInclusão"));
    // Codes of the documents listed under "Entradas" in the first branch of the tree, in the order
    // shown. A node's text begins with the code, so the part before the first space is taken;
    // nodes of other kinds are skipped.
    const auto entradas = [](T_fmDSMovimento_E &j) {
        QStringList r;
        for (int i = 0; i < j.tvLancamentos->topLevelItem(0)->childCount(); ++i) {
            QTreeWidgetItem *p = j.tvLancamentos->topLevelItem(0)->child(i);
            if (p->text(0) != u"Entradas"_s) continue;
            for (int k = 0; k < p->childCount(); ++k) r << p->child(k)->text(0).section(u' ', 0, 0);
        }
        return r;
    };
    {
        T_fmDSMovimento_E janela;
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        EXPECT_FALSE(janela.dpDataInicial->isEnabled()) << "the pending view has no period";
        // Plus in the list switches to the delivered documents and minus, used at the end, goes
        // back to the pending ones.
        QTest::keyClicks(janela.tvLancamentos, u"+"_s);
        EXPECT_EQ(janela.cbCompetencia->currentText(), u8d("Emissão"));
        EXPECT_EQ(entradas(janela), (QStringList{FuncoesGerais::MultID(do5), FuncoesGerais::MultID(do0)}));

        // Supplier 5 only, typed as the operator types it.
        janela.cbFavorecido->setFocus();
        Teclado::DigitaTeclas(u"F"_s);
        EXPECT_EQ(janela.cbFavorecido->currentText(), u"Fornecedor"_s);
        ASSERT_TRUE(janela.edFavorecido->isEnabled());
        janela.edFavorecido->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(janela.edFavorecido->text(), u"*"_s) << "a search pattern is offered";
        // Entering by Tab offers the asterisk, and the digit typed replaces it, so the filter
        // holds 5 alone.
        Teclado::DigitaTeclas(u"5"_s);
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(janela.edFavorecido_Nome->text(), u"MOINHO SUL"_s);
        janela.buLocalizar->click();
        EXPECT_EQ(entradas(janela), QStringList{FuncoesGerais::MultID(do5)});

        // A period that ends before it begins is refused, naming the cause.
        janela.dpDataFinal->setDate(janela.dpDataInicial->date().addDays(-1));
        boxes().clear();
        janela.buLocalizar->click();
        EXPECT_EQ(boxes().texts(), QStringList{u8d("Perdão, a data inicial é maior que a data final.")});
        // The period is made valid and searched again, so the last search before the window goes
        // is one that succeeded, with supplier 5 still chosen.
        janela.dpDataFinal->setDate(janela.dpDataInicial->date().addDays(15));
        janela.buLocalizar->click();
    }
    // The delivered view comes back as it was searched.
    T_fmDSMovimento_E janela;
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    QTest::keyClicks(janela.tvLancamentos, u"+"_s);
    EXPECT_EQ(janela.cbFavorecido->currentText(), u"Fornecedor"_s);
    EXPECT_EQ(janela.edFavorecido->text(), u"5"_s);
    // The fields coming back is not enough: the list itself must already be filtered, without a
    // click on the search button.
    EXPECT_EQ(entradas(janela), QStringList{FuncoesGerais::MultID(do5)});
    QTest::keyClicks(janela.tvLancamentos, u"-"_s);
    EXPECT_EQ(janela.cbFavorecido->currentIndex(), 0) << "the pending view starts clean";
}
