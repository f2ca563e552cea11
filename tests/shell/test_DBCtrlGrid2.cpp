// The item grid driven from the keyboard: entering an empty grid, Enter as Tab inside the
// row's panel, Up and Down ending the row being typed before they move.

#include "ScriptedMessageBoxes.h"
#include "shell/DBCtrlGrid2.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Each test gets a fresh window with an edit before the grid, two bound controls in the grid's
// panel and an edit after it, all over one small table. The outer edits give Tab somewhere to come
// from and Ctrl+Tab somewhere to go. The tests send keys to these controls and then compare the
// table's state, record count and record number, and which control has the focus.
class DBCtrlGrid2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The boxes are shared between tests, and one test counts exactly one box shown, so
        // leftovers would spoil its count.
        ScriptedMessageBoxes::current().clear();
        itens = new TMemTable(&window);
        itens->setObjectName(QStringLiteral("Itens"));
        // The closing true makes Produto required: a row without it is refused when posted.
        // Quantidade has no such mark and may stay empty.
        itens->AddFieldDef(QStringLiteral("Produto"), TFieldType::String, 20, true);
        itens->AddFieldDef(QStringLiteral("Quantidade"), TFieldType::Integer);
        itens->CreateDataSet();
        source = new TDataSource(&window);
        source->SetDataSet(itens);

        // Qt's default tab order follows the order in which widgets join their parent, so edAntes
        // goes in before the grid and edDepois after it.
        auto *layout = new QVBoxLayout(&window);
        antes = new QLineEdit;
        antes->setObjectName(QStringLiteral("edAntes"));
        layout->addWidget(antes);
        grid = new TDBCtrlGrid2;
        grid->setObjectName(QStringLiteral("grItens"));
        grid->SetDataSource(source);
        // A fixed height makes the panel's place predictable: the first record's slot is at y = 0,
        // the second's at y = 40.
        grid->SetPanelHeight(40);
        auto *row = new QHBoxLayout(grid->Panel());
        produto = new TDBEdit;
        produto->setObjectName(QStringLiteral("edProduto"));
        produto->SetDataSource(source);
        produto->SetDataField(QStringLiteral("Produto"));
        quantidade = new TDBNumericEdit;
        quantidade->setObjectName(QStringLiteral("edQuantidade"));
        quantidade->SetDataSource(source);
        quantidade->SetDataField(QStringLiteral("Quantidade"));
        // Produto goes in first, so Tab into the grid lands on it and Enter then leads to
        // Quantidade.
        row->addWidget(produto);
        row->addWidget(quantidade);
        layout->addWidget(grid);
        depois = new QLineEdit;
        depois->setObjectName(QStringLiteral("edDepois"));
        layout->addWidget(depois);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in the active window. A failure here is fatal, so gtest skips
        // the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Stores a row through the table itself, without the grid or its keys, and leaves the table
    // browsing with nothing half typed.
    void addRow(const QString &product, int quantity)
    {
        itens->Append();
        itens->FieldByName(QStringLiteral("Produto"))->SetAsString(product);
        itens->FieldByName(QStringLiteral("Quantidade"))->SetAsInteger(quantity);
        itens->Post();
    }
    TField *field(const QString &name) { return itens->FieldByName(name); }

    // Owns the table, the data source and, through the layouts, the widgets. The pointers below
    // only refer to them.
    QWidget window;
    TMemTable *itens = nullptr;
    TDataSource *source = nullptr;
    TDBCtrlGrid2 *grid = nullptr;
    QLineEdit *antes = nullptr, *depois = nullptr;
    TDBEdit *produto = nullptr;
    TDBNumericEdit *quantidade = nullptr;
};

} // namespace

// Enters an empty grid in two ways, by click and by Tab, then repeats the Tab with one stored row
// to show that it adds nothing.
TEST_F(DBCtrlGrid2Test, TabIntoAnEmptyGridStartsARowAndAClickDoesNot)
{
    QTest::mouseClick(produto, Qt::LeftButton);
    EXPECT_TRUE(produto->hasFocus());
    EXPECT_EQ(itens->State(), dsBrowse);
    EXPECT_EQ(itens->RecordCount(), 0);

    // The focus goes back outside first, since only a Tab that comes into the grid starts a row.
    // The unposted row already counts, hence one record.
    antes->setFocus();
    QTest::keyClick(antes, Qt::Key_Tab);
    EXPECT_TRUE(produto->hasFocus());
    EXPECT_EQ(itens->State(), dsInsert);
    EXPECT_EQ(itens->RecordCount(), 1);

    // A grid with rows is entered as it is.
    itens->Cancel();
    // The Cancel above took the unposted row away, so this is the only record and the count must
    // still be 1 after the Tab.
    addRow(QStringLiteral("CAFÉ"), 1);
    antes->setFocus();
    QTest::keyClick(antes, Qt::Key_Tab);
    EXPECT_EQ(itens->State(), dsBrowse);
    EXPECT_EQ(itens->RecordCount(), 1);
}

// Types a whole row from the keyboard. The first Down only ends the row, and it takes a second one
// to move.
TEST_F(DBCtrlGrid2Test, DownPostsTheTypedRowThenMovesOn)
{
    antes->setFocus();
    QTest::keyClick(antes, Qt::Key_Tab);
    QTest::keyClicks(produto, QStringLiteral("SUCO"));
    QTest::keyClick(produto, Qt::Key_Return);   // Enter moves like Tab inside the row
    ASSERT_TRUE(quantidade->hasFocus());
    QTest::keyClicks(quantidade, QStringLiteral("3"));

    // The row is still in insert, so this Down posts it: the state returns to browse while the
    // record number stays 1.
    QTest::keyClick(quantidade, Qt::Key_Down);
    EXPECT_EQ(itens->State(), dsBrowse);
    EXPECT_EQ(itens->RecordCount(), 1);
    EXPECT_EQ(itens->RecNo(), 1);
    EXPECT_EQ(field("Produto")->AsString(), QStringLiteral("SUCO"));
    EXPECT_EQ(field("Quantidade")->AsInteger(), 3);
    EXPECT_TRUE(quantidade->hasFocus());

    // Browsing, Down moves on; past the last row it starts a new one.
    QTest::keyClick(quantidade, Qt::Key_Down);
    // Record 1 of 1 was the last, so Down appended: two records, the second current and not yet
    // posted.
    EXPECT_EQ(itens->State(), dsInsert);
    EXPECT_EQ(itens->RecordCount(), 2);
    EXPECT_EQ(itens->RecNo(), 2);
}

// Starts on the middle one of three rows, so a move made too early shows in either direction: the
// record number would be 1 or 3 instead of 2.
TEST_F(DBCtrlGrid2Test, UpOrDownEndRowWithoutMovingAndOnlyThenMove)
{
    addRow(QStringLiteral("CAFÉ"), 1);
    addRow(QStringLiteral("CHÁ"), 2);
    addRow(QStringLiteral("SUCO"), 3);
    itens->SetRecNo(2);
    EXPECT_EQ(produto->text(), QStringLiteral("CHÁ"));
    // One panel height down, with the first record at the top: (2 - 1) * 40 = 40.
    EXPECT_EQ(grid->Panel()->y(), 40);   // the live panel stands at the record's slot

    quantidade->setFocus();
    // Selected so that the typed 5 replaces the stored 2 instead of joining it as a second digit.
    quantidade->selectAll();
    QTest::keyClicks(quantidade, QStringLiteral("5"));
    QTest::keyClick(quantidade, Qt::Key_Up);
    EXPECT_EQ(itens->State(), dsBrowse);
    EXPECT_EQ(itens->RecNo(), 2);
    EXPECT_EQ(field("Quantidade")->AsInteger(), 5);

    // The edit has been posted, so the same key now moves to record 1 and the panel follows it to
    // y = 0.
    QTest::keyClick(quantidade, Qt::Key_Up);
    EXPECT_EQ(itens->RecNo(), 1);
    EXPECT_EQ(produto->text(), QStringLiteral("CAFÉ"));
    EXPECT_EQ(grid->Panel()->y(), 0);
    // Nothing is being typed, so each Down moves one record: 1 to 2, then 2 to 3.
    QTest::keyClick(quantidade, Qt::Key_Down);
    QTest::keyClick(quantidade, Qt::Key_Down);
    EXPECT_EQ(itens->RecNo(), 3);
}

// The count goes from 1 to 2 and back to 1. A row with nothing typed is dropped, not posted;
// posting it would be refused, because Produto is required and empty.
TEST_F(DBCtrlGrid2Test, UpOnAnUntouchedNewRowCancelsIt)
{
    addRow(QStringLiteral("CAFÉ"), 1);
    produto->setFocus();
    QTest::keyClick(produto, Qt::Key_Down);   // a new row after the last
    ASSERT_EQ(itens->State(), dsInsert);
    ASSERT_EQ(itens->RecordCount(), 2);
    QTest::keyClick(produto, Qt::Key_Up);
    EXPECT_EQ(itens->State(), dsBrowse);
    EXPECT_EQ(itens->RecordCount(), 1);
    EXPECT_EQ(produto->text(), QStringLiteral("CAFÉ"));
}

// Skips Produto but types a quantity, so the row is no longer untouched and Down has to try to
// post it.
TEST_F(DBCtrlGrid2Test, RowThatCannotBePostedStaysBeingTyped)
{
    antes->setFocus();
    QTest::keyClick(antes, Qt::Key_Tab);
    QTest::keyClick(produto, Qt::Key_Return);
    QTest::keyClicks(quantidade, QStringLiteral("2"));
    QTest::keyClick(quantidade, Qt::Key_Down);
    // Fatal, because last() below needs a box to read.
    ASSERT_EQ(ScriptedMessageBoxes::current().shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::current().last().text, QStringLiteral("Por favor, preencha o campo 'Produto'"));
    // The refusal loses nothing: the row is still in insert and the typed 2 is in its field.
    EXPECT_EQ(itens->State(), dsInsert);
    EXPECT_EQ(field("Quantidade")->AsInteger(), 2);
    EXPECT_TRUE(produto->hasFocus());   // the required field asks for its control
}

// With two controls, Tab from the last returns to the first and Shift+Tab from the first goes to
// the last. Ctrl+Tab is the key that reaches edDepois.
TEST_F(DBCtrlGrid2Test, TabGoesRoundThePanelAndCtrlTabLeavesTheGrid)
{
    addRow(QStringLiteral("CAFÉ"), 1);
    produto->setFocus();
    QTest::keyClick(produto, Qt::Key_Tab);
    EXPECT_TRUE(quantidade->hasFocus());
    QTest::keyClick(quantidade, Qt::Key_Tab);
    EXPECT_TRUE(produto->hasFocus());
    QTest::keyClick(produto, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(quantidade->hasFocus());
    QTest::keyClick(quantidade, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(depois->hasFocus());
}

TEST_F(DBCtrlGrid2Test, HandlersOfTheFormCanWrapTheGridOnes)
{
    int seen = 0;
    // The form's handler keeps F5 for itself and hands the other keys to Grid2KeyDown, so Enter
    // must still move to Quantidade.
    grid->OnKeyDown = [&](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        if (key == Qt::Key_F5) {
            ++seen;
            // A key set to 0 counts as used up.
            key = 0;
            return;
        }
        grid->Grid2KeyDown(sender, key, shift);
    };
    produto->setFocus();
    QTest::keyClick(produto, Qt::Key_F5);
    QTest::keyClick(produto, Qt::Key_Return);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(quantidade->hasFocus());
}

namespace {
// A form-level key preview as the base form has one: it offers each press to the grid first
// and retypes letters in upper case.
class Preview : public QObject {
public:
    // Installed on the application, so it sees events before their widget does. Returning true
    // stops the press there; false lets it go on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Lets through the retyped copy sent below, and presses that Qt passes up to a parent when
        // the focused widget leaves them unaccepted. Otherwise one press could be offered to the
        // grid twice.
        if (event->type() != QEvent::KeyPress || retyping || watched != QApplication::focusWidget()) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *w = static_cast<QWidget *>(watched);
        if (TDBCtrlGrid *grid = TDBCtrlGrid::GridOf(w); grid && grid->ChildKey(w, key)) return true;
        // Nothing to retype: a key without text, or text that upper case does not change, such as
        // "4".
        if (key->text().isEmpty() || key->text() == key->text().toUpper()) return false;
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), key->text().toUpper());
        // sendEvent returns only after delivery, so the flag covers the copy's whole trip,
        // including its own pass through this filter.
        retyping = true;
        QApplication::sendEvent(w, &upper);
        retyping = false;
        return true;
    }
    bool retyping = false;
};
} // namespace

// With the preview on, a press can reach the grid both through ChildKey and through normal
// delivery. The handler notes each call, so a key handled twice would appear twice in the list.
TEST_F(DBCtrlGrid2Test, KeysOfferedByAFormPreviewReachTheGridOnce)
{
    QStringList seen;
    grid->OnKeyDown = [&](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        seen << QKeySequence(key).toString();
        grid->Grid2KeyDown(sender, key, shift);
    };
    Preview preview;
    qApp->installEventFilter(&preview);
    antes->setFocus();
    QTest::keyClick(antes, Qt::Key_Tab);   // into the empty grid: a new row
    QTest::keyClicks(produto, QStringLiteral("ab"));
    QTest::keyClick(produto, Qt::Key_Return);
    QTest::keyClicks(quantidade, QStringLiteral("4"));
    QTest::keyClick(quantidade, Qt::Key_Down);
    qApp->removeEventFilter(&preview);
    // Without the preview, the next key still reaches the grid: the last key the grid took
    // from the preview left no mark behind.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    // The Tab is missing because it was pressed in edAntes, outside the grid. The other six
    // presses appear once each, and the letters show as key names whatever their case.
    EXPECT_EQ(seen, QStringList({"A", "B", "Return", "4", "Down", "F5"}));
    EXPECT_EQ(field("Produto")->AsString(), QStringLiteral("AB"));
    EXPECT_EQ(field("Quantidade")->AsInteger(), 4);
    EXPECT_EQ(itens->State(), dsBrowse);
}
