// Data-aware widgets driven offscreen: loading, typing, writing, masks, Esc and Space, the
// combos and the grid over a memory table.

#include "ScriptedMessageBoxes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Checks data-bound widgets by acting as the operator on one side and reading the table on the
// other. The fixture builds a window, a memory table with one posted row and a data source joining
// them; a test binds its controls, shows the window, types, and usually moves the focus to the
// plain edit so that the bound control writes its text. Window, table and source are shared by the
// controls of a test, so a change made through one can show in another. The edit mask tests need
// none of this and call the converter directly. Keys sent by sendText carry only their text and a
// key code of 0, so they suit typed characters but not Esc, Space or arrows.
void sendText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// A window holding the controls under test, shown and active so that focus moves as typed.
class DBControlsTest : public ::testing::Test {
protected:
    // Builds the state that the tests count on: the table browsing on one posted row with Nome
    // "CAFÉ", Valor 1234.5 and Qtd 2, and the other fields Null. The fields are looked up for
    // their formats and masks after CreateDataSet, and before a control is bound.
    void SetUp() override
    {
        // The message box recorder is shared between tests, so boxes and beeps left by an earlier
        // one would spoil the counts checked here.
        ScriptedMessageBoxes::current().clear();
        table = new TMemTable(&window);
        table->setObjectName(QStringLiteral("Itens"));
        table->AddFieldDef(QStringLiteral("Nome"), TFieldType::String, 20);
        table->AddFieldDef(QStringLiteral("Valor"), TFieldType::Float);
        table->AddFieldDef(QStringLiteral("Qtd"), TFieldType::Integer);
        table->AddFieldDef(QStringLiteral("Data"), TFieldType::Date);
        table->AddFieldDef(QStringLiteral("Hora"), TFieldType::DateTime);
        table->AddFieldDef(QStringLiteral("CEP"), TFieldType::String, 10);
        table->AddFieldDef(QStringLiteral("Ativo"), TFieldType::Boolean);
        table->AddFieldDef(QStringLiteral("Bit"), TFieldType::Smallint);
        table->AddFieldDef(QStringLiteral("Grupo"), TFieldType::Integer);
        table->CreateDataSet();
        // The two formats differ on purpose: 1234.5 shows as "1.234,50" but is edited as
        // "1234,50", so a test can tell which text a control holds.
        table->FieldByName(QStringLiteral("Valor"))->DisplayFormat = QStringLiteral(",0.00");
        table->FieldByName(QStringLiteral("Valor"))->EditFormat = QStringLiteral("0.00");
        table->FieldByName(QStringLiteral("CEP"))->EditMask = QStringLiteral("99\\.999\\-999;0;_");
        table->FieldByName(QStringLiteral("Data"))->EditMask = DateEditMask();
        table->FieldByName(QStringLiteral("Nome"))->DisplayLabel = QStringLiteral("Nome do item");
        table->Append();
        table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("CAFÉ"));
        table->FieldByName(QStringLiteral("Valor"))->SetAsFloat(1234.5);
        table->FieldByName(QStringLiteral("Qtd"))->SetAsInteger(2);
        table->Post();
        source = new TDataSource(&window);
        source->SetDataSet(table);
        layout = new QVBoxLayout(&window);
        // An unbound edit that gives the focus somewhere to go; focusing it is how the tests make
        // a bound control write what was typed.
        before = add(new QLineEdit, QStringLiteral("edAntes"));
    }

    // The layout is installed on the window, so adding a widget to it makes the window its parent
    // and owner. Tests therefore never delete the controls they create.
    template <typename W> W *add(W *w, const QString &name)
    {
        w->setObjectName(name);
        layout->addWidget(w);
        return w;
    }
    // The control already shows the current record when this returns, even if the window is not
    // shown yet; the label test reads its text straight away.
    template <typename W> W *bound(W *w, const QString &name, const QString &field)
    {
        add(w, name);
        w->SetDataSource(source);
        w->SetDataField(field);
        return w;
    }
    // Focus changes are delivered only in an active window, so tests that depend on them call this
    // first. A failed ASSERT here leaves just this helper, and the test body goes on.
    void show()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    TField *field(const QString &name) { return table->FieldByName(name); }

    // Held by value, and parent of the table, the source and the controls, which go with it. The
    // pointers below own nothing.
    QDialog window;
    QVBoxLayout *layout = nullptr;
    TMemTable *table = nullptr;
    TDataSource *source = nullptr;
    QLineEdit *before = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Edit masks

TEST(DBControlsEditMask, ConvertsClassicMasks)
{
    // A letterCase of 1 means upper case, -1 lower case and 0 no conversion by the edit itself.
    struct Case {
        QString mask, inputMask;
        bool saveLiterals;
        int letterCase;
    };
    // A classic mask has up to three parts split by semicolons: the pattern, whether literals are
    // stored, and the blank character. Left out, they default to storing literals and to "_", as
    // "99:99" shows. The digit codes swap, because 9 is the optional digit in a classic mask and 0
    // is the optional one in Qt. A mask of only ">" or "<" gives no input mask, just a letter
    // case, while inside a longer pattern ">" stays in the mask and letterCase is 0. The pair "<>"
    // becomes Qt's "!", which ends case conversion.
    const std::vector<Case> cases = {
        {"99/99/9999;1;_", "00/00/0000;_", true, 0},
        {"99\\.999\\-999;0;_", "00.000-000;_", false, 0},
        {"99:99", "00:00;_", true, 0},
        {">", "", true, 1},
        {"<", "", true, -1},
        {">LL\\A00;0; ", ">AA\\A99; ", false, 0},      // literal A quoted for Qt
        {"!cC<>aA#;1;*", "xX!nN#;*", true, 0},
        {"(99) 9999-9999;0;_", "(00) 0000-0000;_", false, 0},
    };
    for (const Case &c : cases) {
        const DBControls::TEditMask m = DBControls::ConvertEditMask(c.mask);
        EXPECT_EQ(m.inputMask, c.inputMask) << c.mask.toStdString();
        EXPECT_EQ(m.saveLiterals, c.saveLiterals) << c.mask.toStdString();
        EXPECT_EQ(m.letterCase, c.letterCase) << c.mask.toStdString();
    }
}

// Blanks never reach the field. With ";0" the separators go too, so "12.3__-___" gives "123"; with
// ";1" they stay, but a mask in which nothing was typed still gives an empty text and not bare
// slashes.
TEST(DBControlsEditMask, FieldTextKeepsOrDropsLiterals)
{
    const auto cep = DBControls::ConvertEditMask(QStringLiteral("99\\.999\\-999;0;_"));
    EXPECT_EQ(cep.FieldText(QStringLiteral("12.345-678")), QStringLiteral("12345678"));
    EXPECT_EQ(cep.FieldText(QStringLiteral("12.3__-___")), QStringLiteral("123"));
    EXPECT_EQ(cep.FieldText(QStringLiteral("__.___-___")), QString());
    const auto date = DBControls::ConvertEditMask(QStringLiteral("99/99/9999;1;_"));
    EXPECT_EQ(date.FieldText(QStringLiteral("05/03/2024")), QStringLiteral("05/03/2024"));
    EXPECT_EQ(date.FieldText(QStringLiteral("__/__/____")), QString());
}

// ---------------------------------------------------------------------------------------------
// TDBEdit

TEST_F(DBControlsTest, EditShowsDisplayTextAndEditsTheEditText)
{
    auto *ed = bound(new TDBEdit, QStringLiteral("edValor"), QStringLiteral("Valor"));
    show();
    EXPECT_EQ(ed->text(), QStringLiteral("1.234,50"));
    EXPECT_TRUE(ed->alignment() & Qt::AlignRight);
    // Gaining the focus swaps the display text for the edit text but must not start an edit, or
    // merely tabbing through a form would put the record in dsEdit.
    ed->setFocus();
    EXPECT_EQ(ed->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(table->State(), dsBrowse);

    ed->selectAll();
    sendText(ed, QStringLiteral("99,9"));
    EXPECT_EQ(table->State(), dsEdit);   // typing starts editing (AutoEdit)
    EXPECT_TRUE(ed->IsModified());
    EXPECT_DOUBLE_EQ(field("Valor")->AsFloat(), 1234.5);   // written only when left

    // Leaving is what converts and writes: "99,9" becomes 99.9 in the field and is then shown
    // again through the display format as "99,90".
    before->setFocus();
    EXPECT_DOUBLE_EQ(field("Valor")->AsFloat(), 99.9);
    EXPECT_EQ(ed->text(), QStringLiteral("99,90"));
    EXPECT_FALSE(ed->IsModified());

    // A change of the field by code reaches the edit.
    field("Valor")->SetAsFloat(5);
    EXPECT_EQ(ed->text(), QStringLiteral("5,00"));
}

// A display text longer than the field (a postal code with its separators) is shown whole;
// what is typed is still held to the field's size.
TEST_F(DBControlsTest, ADisplayTextLongerThanTheFieldIsShownWhole)
{
    TField *nome = field("Nome");
    // For display, "CAFÉ" becomes "<CAFÉ>" plus 20 dots, 26 characters in a field of 20. For
    // editing the handler returns the plain value, so the decoration is never typed over or
    // stored.
    nome->OnGetText = [](TField *f, QString &texto, bool exibicao) {
        texto = exibicao && !f->IsNull() ? QStringLiteral("<") + f->AsString() + QStringLiteral(">") + QString(20, u'.') : f->AsString();
    };
    auto *ed = bound(new TDBEdit, QStringLiteral("edNome"), QStringLiteral("Nome"));
    show();
    EXPECT_EQ(ed->text(), QStringLiteral("<CAFÉ>") + QString(20, u'.'));
    ed->setFocus();
    EXPECT_EQ(ed->text(), QStringLiteral("CAFÉ"));
    ed->selectAll();
    // Thirty characters are sent and 20 are kept: the size limit applies to typing although a
    // longer display text was accepted.
    sendText(ed, QString(30, u'x'));
    EXPECT_EQ(ed->text(), QString(20, u'x'));
    before->setFocus();
    EXPECT_EQ(field("Nome")->AsString(), QString(20, u'x'));
    EXPECT_EQ(ed->text(), QStringLiteral("<") + QString(20, u'x') + QStringLiteral(">") + QString(20, u'.'));
}

TEST_F(DBControlsTest, PostWritesPendingInputAndLeavingRecordKeepsIt)
{
    auto *ed = bound(new TDBEdit, QStringLiteral("edNome"), QStringLiteral("Nome"));
    show();
    ed->setFocus();
    ed->selectAll();
    sendText(ed, QStringLiteral("CHÁ"));
    table->Post();   // the data source asks the edit for its text before the post
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("CHÁ"));

    // Leaving the record posts what is still typed in a control, whether the dataset leaves it
    // by itself (Append) or through the helper.
    ed->selectAll();
    sendText(ed, QStringLiteral("SUCO"));
    table->Append();   // nothing typed in the new row
    // Append has already posted "SUCO" on the row it left. Cancel drops the empty new row and
    // returns to that one, so the next line reads the posted value.
    table->Cancel();
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("SUCO"));
    ed->setFocus();
    ed->selectAll();
    sendText(ed, QStringLiteral("CAFÉ"));
    // Posts like the calls above, with the text still only in the edit: it must be collected
    // first, and the table must end in dsBrowse.
    DBControls::CheckBrowseMode(table);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("CAFÉ"));
}

TEST_F(DBControlsTest, EscRestoresChangedEditAndOtherwiseReachesTheDialog)
{
    auto *ed = bound(new TDBEdit, QStringLiteral("edNome"), QStringLiteral("Nome"));
    show();
    ed->setFocus();
    ed->selectAll();
    sendText(ed, QStringLiteral("XYZ"));
    EXPECT_EQ(ed->text(), QStringLiteral("XYZ"));

    // The edit keeps this Esc for itself because it holds a change. If the key also went on to the
    // dialog, undoing a typing mistake would close the window.
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_EQ(ed->text(), QStringLiteral("CAFÉ"));
    EXPECT_FALSE(ed->IsModified());
    EXPECT_TRUE(window.isVisible());
    // After the restore there is nothing pending, so leaving the edit must not bring "XYZ" back.
    before->setFocus();
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("CAFÉ"));

    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_Escape);   // nothing to restore: the dialog's Esc
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(DBControlsTest, MasksShapeTypedTextAndWhatIsStored)
{
    auto *cep = bound(new TDBEdit, QStringLiteral("edCEP"), QStringLiteral("CEP"));
    auto *data = bound(new TDBEdit, QStringLiteral("edData"), QStringLiteral("Data"));
    auto *upper = bound(new TDBEdit, QStringLiteral("edUpper"), QStringLiteral("Nome"));
    // A mask set on the control itself, since Nome has none on the field. With only ">" there is
    // no input mask; typed letters are just raised.
    upper->SetEditMask(QStringLiteral(">"));
    show();
    EXPECT_EQ(cep->inputMask(), QStringLiteral("00.000-000;_"));

    cep->setFocus();
    // Under an input mask typing starts at the cursor, so it is put on the first position before
    // the digits are sent.
    cep->home(false);
    QTest::keyClicks(cep, QStringLiteral("12345678"));
    EXPECT_EQ(cep->displayText(), QStringLiteral("12.345-678"));
    data->setFocus();
    EXPECT_EQ(field("CEP")->AsString(), QStringLiteral("12345678"));   // ";0": literals dropped
    EXPECT_EQ(cep->displayText(), QStringLiteral("12.345-678"));

    data->home(false);
    QTest::keyClicks(data, QStringLiteral("05032024"));
    upper->setFocus();
    // The digits 05032024 fill the mask as 05/03/2024 and are read day first: 5 March, not 3 May.
    EXPECT_EQ(field("Data")->AsDateTime(), TDateTime::encode(2024, 3, 5));

    upper->selectAll();
    QTest::keyClicks(upper, QStringLiteral("abc"));
    EXPECT_EQ(upper->text(), QStringLiteral("ABC"));
    before->setFocus();
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("ABC"));
}

TEST_F(DBControlsTest, DateEditCompletesAPartialDateFromToday)
{
    auto *data = bound(new TDBDateEdit, QStringLiteral("edData"), QStringLiteral("Data"));
    show();
    EXPECT_FALSE(data->inputMask().isEmpty());
    data->setFocus();
    data->home(false);
    // Only the day is typed; month and year are still blank when the edit is left and are taken
    // from the current date. Day 7 exists in every month, so the expected date is valid whenever
    // the test runs.
    QTest::keyClicks(data, QStringLiteral("07"));
    before->setFocus();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(field("Data")->AsDateTime().date(), QDate(today.year(), today.month(), 7));
}

TEST_F(DBControlsTest, SpaceInDateFieldGivesTodayThenStepsDays)
{
    auto *data = bound(new TDBEdit, QStringLiteral("edData"), QStringLiteral("Data"));
    auto *hora = bound(new TDBEdit, QStringLiteral("edHora"), QStringLiteral("Hora"));
    auto *nome = bound(new TDBEdit, QStringLiteral("edNome"), QStringLiteral("Nome"));
    show();
    const TDateTime today = TDateTime::today();

    data->setFocus();
    // On a Null date the first Space gives today; later ones move by a day, forward alone and back
    // with Shift. From today + 1, two presses with Shift end at today - 1.
    QTest::keyClick(data, Qt::Key_Space);
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(field("Data")->AsDateTime(), today);
    EXPECT_EQ(data->text(), FormatDateTime(QStringLiteral("dd/mm/yyyy"), today));
    QTest::keyClick(data, Qt::Key_Space);
    EXPECT_EQ(field("Data")->AsDateTime(), today + 1);
    QTest::keyClick(data, Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(data, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(field("Data")->AsDateTime(), today - 1);

    // A date-time field too; a text field and a time-masked field take the blank as text.
    EXPECT_TRUE(hora->DateSpace(false));
    EXPECT_EQ(field("Hora")->AsDateTime(), today);
    hora->SetEditMask(TimeEditMask());
    // The result tells whether the blank was used as a date step. False leaves it to be handled as
    // ordinary text, which a time mask or a text field needs.
    EXPECT_FALSE(hora->DateSpace(false));
    EXPECT_FALSE(nome->DateSpace(false));

    // Without automatic editing a browsing record is left alone.
    table->Cancel();
    source->AutoEdit = false;
    EXPECT_FALSE(data->DateSpace(false));
    EXPECT_TRUE(field("Data")->IsNull());
}

TEST_F(DBControlsTest, TypingIsRefusedWhenTheRecordCannotBeEditedOrTheCharIsInvalid)
{
    auto *qtd = bound(new TDBEdit, QStringLiteral("edQtd"), QStringLiteral("Qtd"));
    auto *nome = bound(new TDBEdit, QStringLiteral("edNome"), QStringLiteral("Nome"));
    show();
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::current();

    qtd->setFocus();
    qtd->selectAll();
    // A refused character beeps once and leaves both the text and the record alone; an edit state
    // started for nothing would have to be posted or cancelled later.
    sendText(qtd, QStringLiteral("x"));
    EXPECT_EQ(qtd->text(), QStringLiteral("2"));
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(boxes.beeps(), 1);

    field("Qtd")->ValidChars = QStringLiteral("%*+-/");   // digits always count for numbers
    qtd->end(false);
    // Added at the end of the "2" already there, giving "2*3". The "3" is accepted although
    // ValidChars lists only the operators.
    sendText(qtd, QStringLiteral("*3"));
    EXPECT_EQ(qtd->text(), QStringLiteral("2*3"));
    // Drops the unfinished "2*3" before the focus moves on, since leaving a changed edit would try
    // to write that text to an integer field.
    table->Cancel();

    source->AutoEdit = false;
    nome->setFocus();
    sendText(nome, QStringLiteral("A"));
    EXPECT_EQ(nome->text(), QStringLiteral("CAFÉ"));
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(boxes.beeps(), 2);

    source->AutoEdit = true;
    field("Nome")->ReadOnly = true;
    source->SetDataSet(nullptr);   // read-only look follows the binding
    source->SetDataSet(table);
    EXPECT_TRUE(nome->isReadOnly());
    EXPECT_FALSE(qtd->isReadOnly());
}

TEST_F(DBControlsTest, RefusedValueKeepsTheFocusAndTheText)
{
    auto *qtd = bound(new TDBEdit, QStringLiteral("edQtd"), QStringLiteral("Qtd"));
    // The handler refuses by throwing, after the new value can be read through the field. Here 50
    // is over 10, so the field must fall back to 2.
    field("Qtd")->OnValidate = [](TField *f) {
        if (f->AsInteger() > 10) MyExcept_Sorry(QStringLiteral("no máximo 10."));
    };
    show();
    qtd->setFocus();
    qtd->selectAll();
    QTest::keyClicks(qtd, QStringLiteral("50"));
    // The write happens during this focus change, so the refusal has to be shown as a message box
    // and the focus brought back to the edit. The typed "50" stays there for correction.
    before->setFocus();
    ASSERT_EQ(ScriptedMessageBoxes::current().shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::current().last().text, QStringLiteral("Desculpe, no máximo 10."));
    EXPECT_TRUE(qtd->hasFocus());
    EXPECT_EQ(qtd->text(), QStringLiteral("50"));
    EXPECT_EQ(field("Qtd")->AsInteger(), 2);
}

TEST_F(DBControlsTest, FocusControlOfAFieldFocusesItsEdit)
{
    auto *qtd = bound(new TDBEdit, QStringLiteral("edQtd"), QStringLiteral("Qtd"));
    show();
    before->setFocus();
    // A field finds its control through the data link, the same link that Of returns for a widget.
    // An unbound widget has none and gives null.
    field("Qtd")->FocusControl();
    EXPECT_TRUE(qtd->hasFocus());
    EXPECT_EQ(TFieldDataLink::Of(qtd)->Field(), field("Qtd"));
    EXPECT_EQ(TFieldDataLink::Of(before), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Memo, check box, combos, label

TEST_F(DBControlsTest, MemoWritesOnExitAndEscRestores)
{
    auto *memo = bound(new TDBMemo, QStringLiteral("mmNome"), QStringLiteral("Nome"));
    show();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("CAFÉ"));
    memo->setFocus();
    memo->selectAll();
    sendText(memo, QStringLiteral("LEITE"));
    // The same text is typed twice: Esc undoes the first, and leaving the memo writes the second.
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("CAFÉ"));
    memo->selectAll();
    sendText(memo, QStringLiteral("LEITE"));
    before->setFocus();
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("LEITE"));
}

TEST_F(DBControlsTest, CheckBoxOnBooleanAndBitFields)
{
    auto *ativo = bound(new TDBCheckBox, QStringLiteral("ckAtivo"), QStringLiteral("Ativo"));
    auto *bit = bound(new TDBCheckBox, QStringLiteral("ckBit"), QStringLiteral("Bit"));
    show();
    // Null has its own look, so an unanswered box differs from a "no". Clicking goes from Null to
    // true and then to false, without passing through Null again.
    EXPECT_EQ(ativo->checkState(), Qt::PartiallyChecked);   // Null
    ativo->click();
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_TRUE(field("Ativo")->AsBoolean());
    EXPECT_EQ(ativo->checkState(), Qt::Checked);
    ativo->click();
    EXPECT_FALSE(field("Ativo")->AsBoolean());

    bit->click();
    // On a numeric field the box stores the numbers 1 and 0 and not a boolean, so the variant
    // itself is compared.
    EXPECT_EQ(field("Bit")->Value(), QVariant(1));
    bit->click();
    EXPECT_EQ(field("Bit")->Value(), QVariant(0));
    field("Bit")->SetAsInteger(1);
    EXPECT_EQ(bit->checkState(), Qt::Checked);

    table->Cancel();
    source->AutoEdit = false;
    // Qt toggles a check box by itself on a click. With automatic editing off the control must put
    // its mark back, here to the Null look that Cancel restored.
    ativo->click();
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(ativo->checkState(), Qt::PartiallyChecked);
}

TEST_F(DBControlsTest, ComboBoxesWriteTextOrKey)
{
    TMemTable grupos;
    grupos.AddFieldDef(QStringLiteral("Código"), TFieldType::Integer);
    grupos.AddFieldDef(QStringLiteral("Descrição"), TFieldType::String, 30);
    grupos.CreateDataSet();
    for (const auto &[code, text] : {std::pair{1, "BEBIDAS"}, std::pair{2, "PRATOS"}}) {
        grupos.Append();
        grupos.FieldByName(QStringLiteral("Código"))->SetAsInteger(code);
        grupos.FieldByName(QStringLiteral("Descrição"))->SetAsString(QString::fromUtf8(text));
        grupos.Post();
    }
    TDataSource listSource;
    listSource.SetDataSet(&grupos);

    auto *lookup = bound(new TDBLookupComboBox, QStringLiteral("lcGrupo"), QStringLiteral("Grupo"));
    lookup->SetListSource(&listSource);
    lookup->SetKeyField(QStringLiteral("Código"));
    lookup->SetListField(QStringLiteral("Descrição"));
    auto *combo = bound(new TDBComboBox, QStringLiteral("cbNome"), QStringLiteral("Nome"));
    combo->SetDropDown(false);
    combo->addItems({QStringLiteral("CAFÉ"), QStringLiteral("CHÁ")});
    // The items were added after the binding, so the field's value has to be matched against the
    // list again for "CAFÉ" to be selected.
    combo->DataLink()->Reset();
    show();

    ASSERT_EQ(lookup->count(), 2);
    EXPECT_EQ(lookup->currentIndex(), -1);   // Null key
    lookup->setFocus();
    // With nothing selected, Down goes to the first item, "BEBIDAS", and its key 1 is written to
    // Grupo; the text is only what the list shows.
    QTest::keyClick(lookup, Qt::Key_Down);
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(field("Grupo")->AsInteger(), 1);
    field("Grupo")->SetAsInteger(2);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("PRATOS"));
    grupos.Append();   // the list follows its dataset
    grupos.FieldByName(QStringLiteral("Código"))->SetAsInteger(3);
    grupos.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("DOCES"));
    grupos.Post();
    // The list grows to three rows, yet the selection must stay on key 2 and not be lost in the
    // reload.
    EXPECT_EQ(lookup->count(), 3);
    EXPECT_EQ(lookup->currentText(), QStringLiteral("PRATOS"));

    EXPECT_EQ(combo->currentText(), QStringLiteral("CAFÉ"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("CHÁ"));

    // On a lookup field the field's own dataset and key are used and its key field written.
    TField *nomeGrupo = table->AddField(QStringLiteral("NomeGrupo"), TFieldType::String, fkLookup, 30);
    // Grupo in this table is matched with Código in grupos, and Descrição is the result. Grupo is
    // 2 at this point, so the new field reads "PRATOS" and the combo below needs no list source of
    // its own.
    nomeGrupo->KeyFields = QStringLiteral("Grupo");
    nomeGrupo->LookupDataSet = &grupos;
    nomeGrupo->LookupKeyFields = QStringLiteral("Código");
    nomeGrupo->LookupResultField = QStringLiteral("Descrição");
    auto *byField = bound(new TDBLookupComboBox, QStringLiteral("lcNomeGrupo"), QStringLiteral("NomeGrupo"));
    ASSERT_EQ(byField->count(), 3);
    EXPECT_EQ(byField->currentText(), QStringLiteral("PRATOS"));
    byField->setCurrentIndex(2);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test sends
    // it. Index 2 is "DOCES", whose code 3 goes to Grupo, and the other combo on Grupo follows.
    emit byField->activated(2);
    EXPECT_EQ(field("Grupo")->AsInteger(), 3);
    EXPECT_EQ(nomeGrupo->AsString(), QStringLiteral("DOCES"));
    EXPECT_EQ(lookup->currentText(), QStringLiteral("DOCES"));
}

TEST_F(DBControlsTest, LabelShowsTheDisplayText)
{
    auto *label = bound(new TDBText, QStringLiteral("lbValor"), QStringLiteral("Valor"));
    EXPECT_EQ(label->text(), QStringLiteral("1.234,50"));
    table->Edit();
    field("Valor")->SetAsFloat(2);
    EXPECT_EQ(label->text(), QStringLiteral("2,00"));
    // Closing the dataset must blank the label; otherwise it would keep showing a value of a
    // record that is no longer there.
    table->Close();
    EXPECT_EQ(label->text(), QString());
}

// ---------------------------------------------------------------------------------------------
// TDBGrid

TEST_F(DBControlsTest, GridFollowsTheDataSetBothWays)
{
    for (int i = 2; i <= 4; ++i) {
        table->Append();
        field("Nome")->SetAsString(QStringLiteral("ITEM %1").arg(i));
        field("Qtd")->SetAsInteger(i);
        table->Post();
    }
    // Hidden before the grid gets its source, so the model has one column fewer than the table has
    // fields. Nome, Valor and Qtd come earlier and keep columns 0, 1 and 2.
    field("Hora")->Visible = false;
    auto *grid = add(new TDBGrid, QStringLiteral("grItens"));
    grid->SetDataSource(source);
    show();
    TDataSetModel *model = grid->Model();
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->columnCount(), table->FieldCount() - 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant(QStringLiteral("Nome do item")));
    EXPECT_EQ(model->index(0, 1).data(), QVariant(QStringLiteral("1.234,50")));
    EXPECT_EQ(model->index(2, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(grid->currentIndex().row(), 3);   // Append left the last row current

    table->First();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Selecting a cell moves the table as well. Model rows count from 0 and RecNo from 1, so row 2
    // is record 3.
    grid->setCurrentIndex(model->index(2, 0));
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(field("Nome")->AsString(), QStringLiteral("ITEM 3"));

    table->Insert();   // before row 3
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The inserted row existed only in the grid's count of 5; cancelling takes it out again, and
    // the Delete below then starts from four rows.
    table->Cancel();
    EXPECT_EQ(model->rowCount(), 4);
    table->Delete();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 0).data(), QVariant(QStringLiteral("ITEM 4")));

    // While controls are disabled the grid keeps what it showed; enabling refreshes it.
    table->DisableControls();
    table->Append();
    field("Nome")->SetAsString(QStringLiteral("ITEM 5"));
    table->Post();
    EXPECT_EQ(model->rowCount(), 3);
    table->EnableControls();
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
}

TEST_F(DBControlsTest, GridCellEditSetsTheFieldOfThatRecord)
{
    table->Append();
    field("Nome")->SetAsString(QStringLiteral("ITEM 2"));
    table->Post();
    auto *grid = add(new TDBGrid, QStringLiteral("grItens"));
    grid->SetDataSource(source);
    TDataSetModel *model = grid->Model();
    // The table stands on the second record while row 0 is written. The model must move it there
    // before editing, or the 7 would land in the wrong record.
    EXPECT_TRUE(model->setData(model->index(0, 2), QStringLiteral("7"), Qt::EditRole));
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(field("Qtd")->AsInteger(), 7);
    // A text that is no integer is reported in a message box and by the false result, so no
    // exception escapes into Qt's editing code.
    EXPECT_FALSE(model->setData(model->index(0, 2), QStringLiteral("abc"), Qt::EditRole));
    EXPECT_EQ(ScriptedMessageBoxes::current().shown().size(), 1);
    grid->SetReadOnly(true);
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
}

TEST_F(DBControlsTest, GridPaintsFocusedCellAndOddRows)
{
    for (int i = 2; i <= 3; ++i) {
        table->Append();
        field("Nome")->SetAsString(QStringLiteral("ITEM %1").arg(i));
        table->Post();
    }
    auto *grid = add(new TDBGrid, QStringLiteral("grItens"));
    grid->SetDataSource(source);
    // Only what lies inside the viewport is grabbed, so the window is made large enough for the
    // cells sampled below.
    window.resize(700, 300);
    show();
    table->First();
    grid->setCurrentIndex(grid->Model()->index(0, 1));
    const QImage image = grid->viewport()->grab().toImage();
    // Takes the background near the top edge of a cell, away from its middle where the text is
    // drawn. The cell's coordinates match the image's pixels only at a device pixel ratio of 1.
    const auto colourAt = [&](int row, int column) {
        const QRect r = grid->visualRect(grid->Model()->index(row, column));
        return QColor(image.pixel(r.center().x(), r.top() + 2));
    };
    // Row 0 holds the focused cell, model row 1 has the alternate tint in both columns, and row 2
    // is back to the normal row colour.
    EXPECT_EQ(colourAt(0, 1), QColor(255, 231, 162));
    EXPECT_EQ(colourAt(1, 1), QColor(244, 244, 244));
    EXPECT_EQ(colourAt(1, 0), QColor(244, 244, 244));
    EXPECT_EQ(colourAt(2, 1), FuncoesForm::GridRowColor());
}
