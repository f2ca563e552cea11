// The dialog bases on both layouts (buttons along the bottom, buttons at the right), shown
// modally and driven by the keyboard: F12, Enter in the last field, Esc, and OK's checks.

#include "FormTestSupport.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dl.h"
#include "shell/fmDL.h"

#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Funcoes;

namespace {

// The test parameter: makeDialog builds on T_dl for BottomBar and on T_fmDL for SideColumn.
enum Layout { BottomBar, SideColumn };

// A dialog with a data edit, a drop-down-list combo, a lookup and a plain last field.
template <typename Base> class Dialogo : public Base {
public:
    // The base is a template parameter, so its members must be reached through this-> to be found
    // at all. The constructor builds two tables: lista holds the choices for the lookup, and tb
    // the single record that the controls edit.
    Dialogo()
    {
        this->setObjectName(QStringLiteral("_dlTeste"));
        this->setWindowTitle(QStringLiteral("Ação"));
        lista = new TMemTable(this);
        lista->AddFieldDef(QStringLiteral("Código"), TFieldType::Integer);
        lista->AddFieldDef(QStringLiteral("Descrição"), TFieldType::String, 30);
        lista->CreateDataSet();
        // Codes 1 and 2 are the whole list, which makes 99 a value outside it in the test of OK's
        // clearing.
        for (auto [code, text] : {std::pair{1, "BALCÃO"}, std::pair{2, "MESA"}}) {
            lista->Append();
            lista->FieldByName(QStringLiteral("Código"))->SetAsInteger(code);
            lista->FieldByName(QStringLiteral("Descrição"))->SetAsString(QString::fromUtf8(text));
            lista->Post();
        }
        dsLista = new TDataSource(this);
        dsLista->SetDataSet(lista);

        tb = new TMemTable(this);
        tb->AddFieldDef(QStringLiteral("Nome"), TFieldType::String, 40);
        tb->AddFieldDef(QStringLiteral("UF"), TFieldType::String, 2);
        tb->AddFieldDef(QStringLiteral("Atendimento"), TFieldType::Integer);
        tb->CreateDataSet();
        // Only Nome gets a value. UF and Atendimento stay unset, so tests that do not touch them
        // give OK no list value to clear.
        tb->Append();
        tb->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("ANA"));
        tb->Post();
        ds = new TDataSource(this);
        ds->SetDataSet(tb);

        auto *layout = new QVBoxLayout(this->pnCampos);
        // The controls are created without a parent; the layout installed on pnCampos puts them
        // under that panel. Tests find them by object name, so renaming one breaks its lookup.
        auto *edNome = new TDBEdit;
        edNome->setObjectName(QStringLiteral("edNome"));
        edNome->SetDataSource(ds);
        edNome->SetDataField(QStringLiteral("Nome"));
        layout->addWidget(edNome);
        auto *cbUF = new TDBComboBox;
        cbUF->setObjectName(QStringLiteral("cbUF"));
        cbUF->addItems({QStringLiteral("RJ"), QStringLiteral("SP")});
        cbUF->SetDropDown(false);
        cbUF->SetDataSource(ds);
        cbUF->SetDataField(QStringLiteral("UF"));
        layout->addWidget(cbUF);
        auto *lcAtendimento = new TDBLookupComboBox;
        lcAtendimento->setObjectName(QStringLiteral("lcAtendimento"));
        // Atendimento stores the Código of the chosen row, while the list displays its Descrição.
        lcAtendimento->SetListSource(dsLista);
        lcAtendimento->SetKeyField(QStringLiteral("Código"));
        lcAtendimento->SetListField(QStringLiteral("Descrição"));
        lcAtendimento->SetDataSource(ds);
        lcAtendimento->SetDataField(QStringLiteral("Atendimento"));
        layout->addWidget(lcAtendimento);
        auto *mmObs = new QPlainTextEdit;
        mmObs->setObjectName(QStringLiteral("mmObs"));
        layout->addWidget(mmObs);
        // Must remain the last field added, since the Enter test relies on it being the last one.
        auto *edUltimo = new QLineEdit;
        edUltimo->setObjectName(QStringLiteral("edUltimo"));
        layout->addWidget(edUltimo);
    }
    // May be left empty; buOKClick tests it before calling.
    std::function<void()> checks;   // the descendant's own checks before confirming
    TMemTable *tb, *lista;
    TDataSource *ds, *dsLista;

protected:
    // The checks come before the base's handling, so one that throws leaves the method early and
    // the dialog is neither confirmed nor closed.
    void buOKClick() override
    {
        if (checks) checks();
        Base::buOKClick();
    }
};

struct Outcome {
    // Neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a value never set by exec()
    // cannot pass for an answer.
    int result = -1;
    // Tells a dialog that runModal had to close from one that closed by itself; both can end as
    // Rejected.
    bool stayedOpen = false;
};

class DialogBases : public FormTestBase, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        makeDialog();
    }
    // The dialog goes first, while what FormTestBase set up is still in place.
    void TearDown() override
    {
        delete dialog;
        FormTestBase::TearDown();
    }
    // A fresh dialog of the layout under test.
    void makeDialog()
    {
        // Deleting a null pointer on the first call does nothing. Afterwards checks and tb would
        // point into the destroyed dialog, so both branches set them again. The two Dialogo types
        // share only TOkCancelDialog, which has neither member, hence the separate pointers.
        // Controls fetched before this call must be fetched again.
        delete dialog;
        if (GetParam() == BottomBar) {
            auto *d = new Dialogo<T_dl>;
            dialog = d;
            checks = &d->checks;
            tb = d->tb;
        } else {
            auto *d = new Dialogo<T_fmDL>;
            dialog = d;
            checks = &d->checks;
            tb = d->tb;
        }
    }
    // A missing name is recorded as a failure, but execution goes on with a null pointer, so
    // callers must name a control that exists.
    template <typename W = QWidget> W *control(const char *name)
    {
        auto *w = dialog->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Works only while the dialog is the active window, because the application has no focus
    // widget otherwise; call it from inside runModal. The ASSERT leaves this helper only, not the
    // calling test.
    void focus(const char *name)
    {
        QWidget *w = control(name);
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w) << name;
    }

    // Runs the dialog modally; whileShown acts on it once it is shown and active. A guard
    // timer armed first fails the test and closes a dialog that never shows or never closes;
    // a dialog still open after whileShown is closed and reported as such.
    Outcome runModal(const std::function<void()> &whileShown)
    {
        Outcome outcome;
        bool shown = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, dialog, [&] {
            ADD_FAILURE() << "the dialog did not close";
            dialog->reject();
        });
        guard.start(5000);
        // exec() blocks until the dialog closes, so the actions are queued beforehand and run once
        // its event loop starts. The lambdas capture locals by reference, which holds because
        // exec() returns before those locals go.
        QTimer::singleShot(0, dialog, [&] {
            shown = dialog->isVisible();
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog never became active";
            whileShown();
            // Still visible means that nothing in whileShown closed it. Without this reject,
            // exec() would go on until the guard fires after 5 seconds.
            if (dialog->isVisible()) {
                outcome.stayedOpen = true;
                dialog->reject();
            }
        });
        outcome.result = dialog->exec();
        EXPECT_TRUE(shown) << "the dialog never showed";
        return outcome;
    }

    // Owned by the fixture: makeDialog and TearDown delete it. The next two pointers refer to
    // members of this dialog and share its lifetime.
    TOkCancelDialog *dialog = nullptr;
    std::function<void()> *checks = nullptr;
    TMemTable *tb = nullptr;
};

// Becomes the last part of the test name, as in Layouts/DialogBases.<test>/T_dl. GoogleTest
// accepts only letters, digits and underscores here, and the names must differ.
std::string LayoutName(const ::testing::TestParamInfo<Layout> &info)
{
    return info.param == BottomBar ? "T_dl" : "T_fmDL";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Layouts, DialogBases, ::testing::Values(BottomBar, SideColumn), LayoutName);

TEST_P(DialogBases, F12PressesOkFromAnyFieldShiftF12DoesNot)
{
    const struct {
        Qt::KeyboardModifiers mods;
        const char *field;
        bool confirmed;
    } cases[] = {
        {Qt::NoModifier, "edNome", true},
        {Qt::NoModifier, "mmObs", true},     // also in a multi-line field
        {Qt::ShiftModifier, "edNome", false},
        {Qt::ControlModifier, "mmObs", false},
    };
    for (const auto &c : cases) {
        // The same dialog serves all four cases, so a Confirmed left true by an earlier one would
        // hide a failure in the Shift and Ctrl cases.
        dialog->Confirmed = false;
        const Outcome outcome = runModal([&] {
            focus(c.field);
            press(Qt::Key_F12, c.mods);
        });
        EXPECT_EQ(dialog->Confirmed, c.confirmed) << c.field << " " << int(c.mods);
        // An unconfirmed dialog is still open after the key and is closed by runModal, which is
        // why its result is Rejected.
        EXPECT_EQ(outcome.stayedOpen, !c.confirmed);
        EXPECT_EQ(outcome.result, c.confirmed ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_P(DialogBases, F12PressesOkEvenWhileTheButtonIsDisabled)
{
    // A disabled QPushButton ignores click(), so F12 has to reach the OK handling by another way
    // than clicking the button.
    control<QPushButton>("buOK")->setEnabled(false);
    const Outcome outcome = runModal([&] {
        focus("edUltimo");
        press(Qt::Key_F12);
    });
    EXPECT_TRUE(dialog->Confirmed);
    EXPECT_EQ(outcome.result, QDialog::Accepted);
}

TEST_P(DialogBases, EnterInTheLastFieldPressesOkOnlyWithOkAndCancelAlone)
{
    const struct {
        bool okBtnDefault;
        bool thirdButton;
        bool confirmed;
    } cases[] = {
        {true, false, true},
        {true, true, false},    // a third button: Enter only moves to OK
        {false, false, false},
    };
    for (const auto &c : cases) {
        // The extra button and the changed OkBtnDefault would carry over into the next case, so
        // each one starts with a new dialog.
        makeDialog();
        dialog->OkBtnDefault = c.okBtnDefault;
        // The panel becomes the button's parent and deletes it along with the dialog.
        if (c.thirdButton) new QPushButton(QStringLiteral("Imprimir"), control("pnBotoes"));
        QString focusAfter;
        const Outcome outcome = runModal([&] {
            focus("edUltimo");
            press(Qt::Key_Return);
            // Read inside the callback, because runModal closes the dialog straight afterwards and
            // the focus is lost.
            focusAfter = focusName();
        });
        EXPECT_EQ(dialog->Confirmed, c.confirmed) << c.okBtnDefault << c.thirdButton;
        EXPECT_EQ(outcome.stayedOpen, !c.confirmed);
        // When Enter does not confirm it still moves the focus to OK, so a second Enter could
        // press it. After a confirmation the dialog is closed and there is no focus to compare.
        if (!c.confirmed) {
            EXPECT_EQ(focusAfter, QStringLiteral("buOK"));
        }
    }
}

TEST_P(DialogBases, EscRestoresAChangedEditAndOtherwiseCancels)
{
    bool restored = false;
    const Outcome outcome = runModal([&] {
        focus("edNome");
        // Moves the cursor to the end without selecting, so that X is appended and does not
        // replace a selected text. The field goes from "ANA" to "ANAX", the first Esc brings "ANA"
        // back with the dialog still open, and the second finds nothing to restore and cancels.
        control<QLineEdit>("edNome")->end(false);
        type(QStringLiteral("X"));
        press(Qt::Key_Escape);
        restored = control<QLineEdit>("edNome")->text() == QStringLiteral("ANA") && dialog->isVisible();
        press(Qt::Key_Escape);
    });
    EXPECT_TRUE(restored);
    EXPECT_FALSE(outcome.stayedOpen);
    EXPECT_EQ(outcome.result, QDialog::Rejected);
    EXPECT_FALSE(dialog->Confirmed);
}

TEST_P(DialogBases, FailingChecksKeepTheDialogOpenAndUnconfirmed)
{
    *checks = [] { MyExcept_Please(QStringLiteral("informe o nome.")); };
    const Outcome outcome = runModal([&] { control<QPushButton>("buOK")->click(); });
    EXPECT_TRUE(outcome.stayedOpen);
    EXPECT_FALSE(dialog->Confirmed);
    // The failed check shows exactly one box, and its text gains the words "Por favor, " in front
    // of the message given.
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, QStringLiteral("Por favor, informe o nome."));
}

TEST_P(DialogBases, WithoutCloseAfterOkOkConfirmsAndStaysOpen)
{
    // Confirming and closing are separate: Confirmed is set by OK and survives the reject with
    // which runModal ends the dialog.
    dialog->CloseAfterOK = false;
    const Outcome outcome = runModal([&] { control<QPushButton>("buOK")->click(); });
    EXPECT_TRUE(dialog->Confirmed);
    EXPECT_TRUE(outcome.stayedOpen);
}

TEST_P(DialogBases, OkClearsListValuesThatAreNotAmongTheChoices)
{
    const struct {
        QString uf;
        int atendimento;
        bool ufKept, atendimentoKept;
    } cases[] = {
        {QStringLiteral("SP"), 2, true, true},
        {QStringLiteral("MG"), 99, false, false},
    };
    for (const auto &c : cases) {
        // The values are written straight into the record, as the controls would not offer them.
        // "MG" is neither RJ nor SP, and 99 is neither 1 nor 2, so OK sets both fields to null;
        // "SP" and 2 are kept.
        tb->Edit();
        tb->FieldByName(QStringLiteral("UF"))->SetAsString(c.uf);
        tb->FieldByName(QStringLiteral("Atendimento"))->SetAsInteger(c.atendimento);
        dialog->show();   // opens the lookup's list
        control<QPushButton>("buOK")->click();
        EXPECT_TRUE(dialog->Confirmed);
        EXPECT_EQ(tb->FieldByName(QStringLiteral("UF"))->IsNull(), !c.ufKept) << c.uf.toStdString();
        EXPECT_EQ(tb->FieldByName(QStringLiteral("Atendimento"))->IsNull(), !c.atendimentoKept) << c.atendimento;
        tb->Cancel();
        // Also points tb at the new dialog's table, which the next case edits.
        makeDialog();
    }
}

TEST_P(DialogBases, ButtonsStandWhereTheLayoutPutsThem)
{
    dialog->resize(400, 300);
    dialog->show();
    const QRect fields = control("pnCampos")->geometry();
    const QRect bar = control("pnConfirmacao")->geometry();
    if (GetParam() == BottomBar) {
        // bottom() and right() name the last row and column inside the panel, so >= already means
        // that the two panels do not overlap by more than that edge.
        EXPECT_GE(bar.top(), fields.bottom());
        EXPECT_EQ(bar.height(), 34);
    } else {
        EXPECT_GE(bar.left(), fields.right());
        // The designed 81 pixels at least, wider when the style wants wider buttons.
        EXPECT_GE(bar.width(), 81);
    }
    // A button narrower than its size hint would cut off its caption.
    for (const char *botao : {"buOK", "buCancelar"})
        EXPECT_GE(control<QPushButton>(botao)->width(), control<QPushButton>(botao)->sizeHint().width()) << botao;
    EXPECT_TRUE(control<QPushButton>("buOK")->isDefault());
    EXPECT_EQ(control<QPushButton>("buCancelar")->text(), QStringLiteral("Cancelar"));
}

TEST(DialogGradient, GreenPaintsFromPaleGreenDownToTheFormsWhite)
{
    T_dl dialog;
    dialog.GProcColor = QColor(0, 0x80, 0);
    dialog.show();
    auto gradients = dialog.findChildren<FuncoesForm::TGradient *>();
    ASSERT_EQ(gradients.size(), 1);
    // Each channel lies three quarters of the way from GProcColor to white: 0 becomes 191 (255 x
    // 0.75 = 191.25), and 128 becomes 223 (128 + 127 x 0.75 = 223.25).
    EXPECT_EQ(gradients[0]->StartColor, QColor(191, 223, 191));
    EXPECT_EQ(gradients[0]->EndColor, QColor(Qt::white));
    EXPECT_EQ(gradients[0]->geometry(), dialog.rect());
    dialog.hide();
    dialog.show();   // shown again: still one gradient
    EXPECT_EQ(dialog.findChildren<FuncoesForm::TGradient *>().size(), 1);
}
