// The base form driven offscreen: Enter and Tab, the required-field question, Esc in a data
// edit, Space in a date field, the typing rules, remembered geometry and control values.

#include "FormTestSupport.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/TDateTime.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Funcoes;

namespace {

// A small register window: a required name, a date, an amount, a count, notes, a plain
// search edit and a button.
class T_fmTeste : public T_fm {
    Q_OBJECT
public:
    // The table and its source are built before the edits, because bound() hands ds to every data
    // control. The order in which the controls join the layout is the order Enter and Tab follow,
    // so moving a line here changes the focus names the tests expect.
    explicit T_fmTeste(QWidget *parent = nullptr) : T_fm(parent)
    {
        tb = new TMemTable(this);
        tb->setObjectName(QStringLiteral("tbClientes"));
        tb->AddFieldDef(QStringLiteral("Nome"), TFieldType::String, 40);
        tb->AddFieldDef(QStringLiteral("Nascimento"), TFieldType::Date);
        tb->AddFieldDef(QStringLiteral("Limite"), TFieldType::Currency);
        tb->AddFieldDef(QStringLiteral("Visitas"), TFieldType::Integer);
        tb->AddFieldDef(QStringLiteral("Obs"), TFieldType::Memo);
        tb->CreateDataSet();
        // Required is what raises the question when the operator leaves the empty field, and the
        // DisplayLabel is what that question quotes: it reads 'Nome do cliente', not the field
        // name 'Nome'.
        field(QStringLiteral("Nome"))->Required = true;
        field(QStringLiteral("Nome"))->DisplayLabel = QStringLiteral("Nome do cliente");
        ds = new TDataSource(this);
        ds->SetDataSet(tb);

        auto *layout = new QVBoxLayout(this);
        edNome = bound(new TDBEdit, QStringLiteral("edNome"), QStringLiteral("Nome"), layout);
        edNascimento = bound(new TDBEdit, QStringLiteral("edNascimento"), QStringLiteral("Nascimento"), layout);
        edLimite = bound(new TDBNumericEdit, QStringLiteral("edLimite"), QStringLiteral("Limite"), layout);
        edVisitas = bound(new TDBEdit, QStringLiteral("edVisitas"), QStringLiteral("Visitas"), layout);
        mmObs = bound(new TDBMemo, QStringLiteral("mmObs"), QStringLiteral("Obs"), layout);
        edBusca = new QLineEdit;
        edBusca->setObjectName(QStringLiteral("edBusca"));
        layout->addWidget(edBusca);
        buFechar = new QPushButton(QStringLiteral("&Fechar"));
        buFechar->setObjectName(QStringLiteral("buFechar"));
        layout->addWidget(buFechar);
        // The click is counted and nothing is closed, so a test can press the button with Enter or
        // Esc, read fecharClicks and still find the form there.
        connect(buFechar, &QPushButton::clicked, this, [this] { ++fecharClicks; });
        // Makes this the button that Esc presses once there is no changed data edit left to
        // restore.
        CancelButton = buFechar;
        resize(320, 400);
    }
    TField *field(const QString &name) const { return tb->FieldByName(name); }

    TMemTable *tb;
    TDataSource *ds;
    TDBEdit *edNome, *edNascimento, *edVisitas;
    TDBNumericEdit *edLimite;
    TDBMemo *mmObs;
    QLineEdit *edBusca;
    QPushButton *buFechar;
    int fecharClicks = 0;

private:
    // Names the control and ties it to one field of the shared source. The object name matters
    // twice: focusName() reports it, and SaveControlValues() uses it as the key in the form's
    // section. Adding the widget to the layout makes it a child of the form, which then frees it.
    template <typename W> W *bound(W *w, const QString &name, const QString &fieldName, QVBoxLayout *layout)
    {
        w->setObjectName(name);
        w->SetDataSource(ds);
        w->SetDataField(fieldName);
        layout->addWidget(w);
        return w;
    }
};

// Gives each test a fresh form. TearDown deletes it before the base fixture is taken down, and
// since form is a QPointer, a form that was already destroyed during the test reads as null and
// that delete does nothing.
class BaseForm : public FormTestBase {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        form = new T_fmTeste;
    }
    void TearDown() override
    {
        delete form;
        FormTestBase::TearDown();
    }
    // Qt gives a widget the focus at once only in an active window, so showActive() has to come
    // first. A failed assertion here leaves this helper alone; the body of the test goes on.
    void focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
    QPointer<T_fmTeste> form;
};

} // namespace

// Name() drops the leading T of the class, so T_fmTeste gives "_fmTeste", until an object name is
// set, which then wins. The configuration tests below read their values from the section of this
// name.
TEST_F(BaseForm, SectionIsTheClassNameWithoutTheT)
{
    EXPECT_EQ(form->Name(), QStringLiteral("_fmTeste"));
    form->setObjectName(QStringLiteral("_fmOutro"));
    EXPECT_EQ(form->Name(), QStringLiteral("_fmOutro"));
}

TEST_F(BaseForm, EnterAndTabMoveOnShiftGoesBackArrowsMoveBetweenEdits)
{
    showActive(form);
    form->tb->Append();
    // The required name is filled in so that leaving edNome asks nothing; the empty list of boxes
    // at the end confirms it.
    form->field(QStringLiteral("Nome"))->SetAsString(QStringLiteral("ANA"));
    focus(form->edNome);
    // The steps are one chain: each key is pressed where the previous one left the focus. Return
    // goes from edNome to edNascimento, Tab on to edLimite, Shift+Tab back to edNascimento, and so
    // on; inserting or removing a row shifts the expectations after it.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char *focus;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, "edNascimento"},
        {Qt::Key_Tab, Qt::NoModifier, "edLimite"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "edNascimento"},
        {Qt::Key_Return, Qt::ShiftModifier, "edNome"},
        {Qt::Key_Down, Qt::NoModifier, "edNascimento"},
        {Qt::Key_Enter, Qt::KeypadModifier, "edLimite"},
        {Qt::Key_Up, Qt::NoModifier, "edNascimento"},
        {Qt::Key_Return, Qt::ControlModifier, "edNascimento"},   // Ctrl keeps Enter from moving
    };
    for (const auto &s : steps) {
        press(s.key, s.mods);
        EXPECT_EQ(focusName(), QString::fromLatin1(s.focus)) << "after key " << s.key;
    }
    EXPECT_TRUE(boxes().shown().isEmpty());
}

TEST_F(BaseForm, EnterOnAnEmptyRequiredFieldAsksBeforeMovingOn)
{
    showActive(form);
    form->tb->Append();
    focus(form->edNome);

    // The reply is set before the key is pressed, because the question comes up and is answered
    // while the key is still being handled. No keeps the focus in the field.
    boxes().answer(IDNO);
    press(Qt::Key_Return);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text,
              QStringLiteral("Perdão, o campo 'Nome do cliente' deve ser preenchido.\n\nVocê deseja prosseguir?"));
    // MB_DEFBUTTON2 makes No the preselected button, so a second Enter pressed out of habit stays
    // in the field.
    EXPECT_EQ(boxes().last().flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(focusName(), QStringLiteral("edNome"));

    boxes().answer(IDYES);
    press(Qt::Key_Tab);
    // The list of boxes is not cleared between the keys: 2 means one question for Return and one
    // for Tab. It must still be 2 after the Cancel below, where the field is just as empty but no
    // record is being edited.
    EXPECT_EQ(boxes().shown().size(), 2);
    EXPECT_EQ(focusName(), QStringLiteral("edNascimento"));

    // Not being edited: nothing to ask.
    form->tb->Cancel();
    focus(form->edNome);
    press(Qt::Key_Return);
    EXPECT_EQ(boxes().shown().size(), 2);
    EXPECT_EQ(focusName(), QStringLiteral("edNascimento"));
}

TEST_F(BaseForm, EnterOnAButtonClicksItAndEnterInAMemoMovesOn)
{
    // Return in the memo goes to the next control instead of adding a line; on the button it
    // clicks and leaves the focus where it is.
    showActive(form);
    focus(form->mmObs);
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("edBusca"));
    focus(form->buFechar);
    press(Qt::Key_Return);
    EXPECT_EQ(form->fecharClicks, 1);
    EXPECT_EQ(focusName(), QStringLiteral("buFechar"));
}

TEST_F(BaseForm, EscRestoresAChangedDataEditThenPressesCancel)
{
    form->tb->Append();
    form->field(QStringLiteral("Nome"))->SetAsString(QStringLiteral("ANA"));
    // Posting gives the field a stored value and ends the insertion, so the typing below starts an
    // edit that Esc has something to restore to.
    form->tb->Post();
    showActive(form);
    focus(form->edNome);
    // Puts the cursor at the end without selecting, so that X is added to the text and gives
    // "ANAX"; with the text selected, X would replace it.
    form->edNome->end(false);
    type(QStringLiteral("X"));
    ASSERT_EQ(form->edNome->text(), QStringLiteral("ANAX"));

    // The first Esc is used up by the changed edit: the text and the field go back to "ANA" and
    // the button is not pressed. With nothing left to restore, the second Esc reaches
    // CancelButton.
    press(Qt::Key_Escape);
    EXPECT_EQ(form->edNome->text(), QStringLiteral("ANA"));
    EXPECT_EQ(form->field(QStringLiteral("Nome"))->AsString(), QStringLiteral("ANA"));
    EXPECT_EQ(form->fecharClicks, 0);
    EXPECT_TRUE(form->isVisible());

    press(Qt::Key_Escape);
    EXPECT_EQ(form->fecharClicks, 1);
}

TEST_F(BaseForm, SpaceInADateFieldGivesTodayAndStepsTheDay)
{
    showActive(form);
    form->tb->Append();
    TField *nascimento = form->field(QStringLiteral("Nascimento"));
    focus(form->edNascimento);
    const TDateTime today = TDateTime::today();

    // In an empty date the space gives today; in a filled one it adds a day, and with Shift it
    // takes one away. The three presses therefore give today, today + 1 and today again.
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(nascimento->AsDateTime(), today);
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(nascimento->AsDateTime(), today + 1);
    press(Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" "));
    EXPECT_EQ(nascimento->AsDateTime(), today);

    // Sets a date just after a month's end: one day back from 1 March 2024 is 29 February, as 2024
    // is a leap year.
    nascimento->SetAsDateTime(TDateTime::encode(2024, 3, 1));
    press(Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" "));
    EXPECT_EQ(nascimento->AsDateTime(), TDateTime::encode(2024, 2, 29));
}

TEST_F(BaseForm, TypedLettersFollowTheUpperCaseAndAccentRules)
{
    // The two settings work separately: caixaAlta raises letters, semAcentuacao strips accents,
    // and an administrator is exempt from the stripping but not from the capitals. In "nº 1ª" the
    // n becomes N, º stays, and ª turns into a plain a that is not raised. ß stays a single
    // character instead of becoming SS.
    const struct {
        bool caixaAlta, semAcentuacao, admin;
        QString typed, expected;
    } cases[] = {
        {true, false, false, QStringLiteral("ç"), QStringLiteral("Ç")},
        {true, true, false, QStringLiteral("ç"), QStringLiteral("C")},
        {true, true, true, QStringLiteral("ç"), QStringLiteral("Ç")},        // the administrator keeps accents
        {false, true, false, QStringLiteral("ção"), QStringLiteral("cao")},
        {false, false, false, QStringLiteral("ção"), QStringLiteral("ção")},
        {true, true, false, QStringLiteral("nº 1ª"), QStringLiteral("Nº 1a")},  // symbols stay
        {true, false, false, QStringLiteral("ÿß"), QStringLiteral("Ÿß")},
    };
    // The form is open while the session's settings change (as the settings window changes
    // them): typing follows the session at once.
    showActive(form);
    for (const auto &c : cases) {
        Funcoes::InfoSessao().CaixaAlta = c.caixaAlta;
        Funcoes::InfoSessao().SemAcentuacao = c.semAcentuacao;
        // The flag is copied into the callback, which stays installed after this pass of the loop
        // has ended.
        fm::UserIsAdministrator = [admin = c.admin] { return admin; };
        form->edBusca->clear();
        focus(form->edBusca);
        type(c.typed);
        EXPECT_EQ(form->edBusca->text(), c.expected) << c.typed.toStdString();
    }
}

TEST_F(BaseForm, ThePointTypesTheSeparatorTheFieldWants)
{
    // The amount takes a comma from either point key and the date takes a slash. The plain edit
    // tells the two keys apart: the main one types the point itself, the keypad one a comma.
    const struct {
        const char *control;
        bool keypad;
        QString expected;
    } cases[] = {
        {"edLimite", true, QStringLiteral(",")},
        {"edLimite", false, QStringLiteral(",")},
        {"edBusca", false, QStringLiteral(".")},
        {"edBusca", true, QStringLiteral(",")},
        {"edNascimento", false, QStringLiteral("/")},
    };
    showActive(form);
    form->tb->Append();
    for (const auto &c : cases) {
        auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(c.control));
        ASSERT_NE(edit, nullptr);
        form->tb->Cancel();   // a lone separator is no value to leave behind
        form->tb->Append();
        edit->clear();
        focus(edit);
        press(Qt::Key_Period, c.keypad ? Qt::KeypadModifier : Qt::NoModifier, QStringLiteral("."));
        EXPECT_EQ(edit->text(), c.expected) << c.control << (c.keypad ? " (teclado numérico)" : "");
    }
}

TEST_F(BaseForm, GeometryIsSavedOnDestructionAndRestoredOnShow)
{
    // Position and size are the inside's, saved and restored alike: a window framed by the
    // window system (a 2-pixel frame here) reopens where it was, not shifted by its frame.
    const QString section = QStringLiteral("_fmTeste");
    // The value reads state, left, top, width, height, with state 0 for normal, 1 for minimised
    // and 2 for maximised. "0,120,80,500,420" is a normal window at 120,80 measuring 500 by 420.
    const QString key = QStringLiteral("Window");
    // The pointer is reused for every window below, so the fixture's form is freed first. From
    // here on each delete is also the moment of saving, and the configuration is read only after
    // it.
    delete form;

    // A normal window: its position and size come back, at every opening.
    form = new T_fmTeste;
    form->show();
    form->setGeometry(120, 80, 500, 420);
    const QRect placed = form->geometry();
    delete form;
    EXPECT_EQ(localConfig(section, key), QStringLiteral("0,120,80,500,420"));
    // Two openings, because an error that adds up shows only on repetition: each pass restores,
    // saves on destruction and must leave the same text, so a shift by the frame could not build
    // up unnoticed.
    for (int opening = 0; opening < 2; ++opening) {
        form = new T_fmTeste;
        form->show();
        EXPECT_EQ(form->geometry(), placed) << "opening " << opening;
        EXPECT_FALSE(form->isMaximized());
        delete form;
        EXPECT_EQ(localConfig(section, key), QStringLiteral("0,120,80,500,420")) << "opening " << opening;
    }

    // A maximised window keeps only its state and reopens maximised.
    form = new T_fmTeste;
    form->show();
    form->showMaximized();
    delete form;
    EXPECT_EQ(localConfig(section, key), QStringLiteral("2"));
    form = new T_fmTeste;
    form->show();
    EXPECT_TRUE(form->isMaximized());
    delete form;

    // Minimised: position and size, never the minimised state.
    WriteLocalConfig(section, key, QStringLiteral("1,10,10,400,450"));
    form = new T_fmTeste;
    form->show();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->geometry(), QRect(10, 10, 400, 450));
    delete form;

    // A dialog keeps its designed size; without saving nothing is read or written.
    WriteLocalConfig(section, key, QStringLiteral("0,30,40,999,888"));
    form = new T_fmTeste;
    // For a dialog only the position is taken from the saved value: it opens at 30,40 and keeps
    // its 320 by 400 in spite of the stored 999 by 888.
    form->SetBorderStyle(T_fm::bsDialog);
    form->resize(320, 400);
    form->show();
    EXPECT_EQ(form->geometry(), QRect(30, 40, 320, 400));
    // Switched off after the showing and before the destruction, so the move to 50,60 must not
    // reach the configuration and the earlier text stays.
    form->SaveWindowState = false;
    form->move(50, 60);
    delete form;
    EXPECT_EQ(localConfig(section, key), QStringLiteral("0,30,40,999,888"));
}

TEST_F(BaseForm, ControlValuesRoundTripThroughTheFormsSection)
{
    form->tb->Append();
    // Quotes, a comma and an accent in one value, and a line break in the notes below, are the
    // characters that could be lost or split on the way through a line of the configuration file.
    form->field(QStringLiteral("Nome"))->SetAsString(QStringLiteral("JOÃO \"PAI\", FILHO"));
    form->field(QStringLiteral("Nascimento"))->SetAsDateTime(TDateTime::encode(1980, 5, 17));
    form->field(QStringLiteral("Limite"))->SetAsCurrency(Currency::fromDouble(1234.56));
    form->field(QStringLiteral("Visitas"))->SetAsInteger(0);
    form->field(QStringLiteral("Obs"))->SetAsString(QStringLiteral("primeira linha\nsegunda, com vírgula"));
    form->edBusca->setText(QStringLiteral("pesquisa"));
    const QList<QWidget *> controls{form->edNome, form->edNascimento, form->edLimite, form->edVisitas,
                                    form->mmObs, form->edBusca};
    form->SaveControlValues(controls);
    const QString section = QStringLiteral("_fmTeste");
    // The memo is stored as a list with one quoted item per line, so its line break becomes the
    // border between two items and the comma inside the second one stays text.
    EXPECT_EQ(localConfig(section, QStringLiteral("mmObs")), QStringLiteral("[\"primeira linha\",\"segunda, com vírgula\"]"));
    EXPECT_EQ(localConfig(section, QStringLiteral("edVisitas")), QStringLiteral("(ausente)"));   // zero removes the key
    EXPECT_EQ(localConfig(section, QStringLiteral("edBusca")), QStringLiteral("pesquisa"));

    form->tb->Cancel();
    form->tb->Append();
    // The 9 is there to be overwritten: zero was saved as a missing key, and loading must clear
    // the field rather than leave what it held. The count that was 0 therefore comes back as Null.
    form->field(QStringLiteral("Visitas"))->SetAsInteger(9);
    form->LoadControlValues(controls);
    EXPECT_EQ(form->field(QStringLiteral("Nome"))->AsString(), QStringLiteral("JOÃO \"PAI\", FILHO"));
    EXPECT_EQ(form->field(QStringLiteral("Nascimento"))->AsDateTime(), TDateTime::encode(1980, 5, 17));
    EXPECT_EQ(form->field(QStringLiteral("Limite"))->AsCurrency(), Currency::fromDouble(1234.56));
    EXPECT_TRUE(form->field(QStringLiteral("Visitas"))->IsNull());
    EXPECT_EQ(form->field(QStringLiteral("Obs"))->AsString(), QStringLiteral("primeira linha\nsegunda, com vírgula"));
}

TEST_F(BaseForm, AfterShowFiresOnceAndOnlyWhileTheMainWindowIsVisible)
{
    int fired = 0;
    form->AfterShow = [&](T_fm *) { ++fired; };
    form->show();   // during start-up: no main window yet
    // The first showing is used up here even though AfterShow did not run, as no main window was
    // visible. That is why hiding and showing this form again later, with the main window up,
    // still fires nothing.
    EXPECT_TRUE(form->FirstShowDone());
    QWidget main;
    fm::SetMainForm(&main);
    main.show();
    form->hide();
    form->show();
    EXPECT_EQ(fired, 0);

    auto *second = new T_fmTeste;
    // One number checks both the count and the sender: a single correct call gives 1, a second
    // would give 2, and a call with another sender adds 100.
    second->AfterShow = [&](T_fm *sender) { fired += sender == second ? 1 : 100; };
    second->show();
    second->hide();
    second->show();
    EXPECT_EQ(fired, 1);
    delete second;
    // main is a local widget about to be destroyed, so the global pointer to it is cleared before
    // the function ends.
    fm::SetMainForm(nullptr);
}

TEST_F(BaseForm, AClosedWindowIsFreedAndAModalOneBelongsToItsCaller)
{
    form->show();
    form->close();
    // The deletion of a closed window is a posted event, and no event loop runs here to deliver
    // it; sending it by hand lets the QPointer show that the form is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());

    // This form lives on the stack, so a deferred deletion on closing would destroy it twice. The
    // timer closes it from inside the loop of exec(), which otherwise would not return.
    T_fmTeste modal;
    QTimer::singleShot(0, &modal, [&] { modal.close(); });
    modal.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(modal.isVisible());   // still alive: the caller frees it
}

namespace {
// A table whose opening fails, as a query on a lost connection does.
class TTabelaQuebrada : public TMemTable {
public:
    using TMemTable::TMemTable;

protected:
    // Throws where the rows would be read, so the table has its place on the form like any other
    // and fails only when it is opened.
    void InternalOpen(QList<TFieldDef> &, QList<QVector<QVariant>> &) override
    {
        throw Exception(QStringLiteral("Conexão perdida."));
    }
};
} // namespace

TEST_F(BaseForm, AFailedOpeningOnAModalShowReachesTheCaller)
{
    auto *table = new TTabelaQuebrada(form);
    // The name is part of what is checked: the message that reaches the caller starts with
    // "tbQuebrada:" and has the original text on the next line.
    table->setObjectName(QStringLiteral("tbQuebrada"));
    (new TDataSource(form))->SetDataSet(table);
    QTimer guard;
    guard.setSingleShot(true);
    // If the error were swallowed, exec() would wait forever; after 5 seconds this records a
    // failure and closes the window, so the run can go on.
    QObject::connect(&guard, &QTimer::timeout, form, [this] {
        ADD_FAILURE() << "the window stayed open";
        form->reject();
    });
    guard.start(5000);
    EXPECT_EQ(MessageOf([this] { form->exec(); }), QStringLiteral("tbQuebrada:\nConexão perdida."));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(WaitDepth(), 0);   // the hourglass is gone
}

namespace {
// A control grid of one data edit over three records, inside parent.
struct Grade {
    // Everything is created under parent, which frees it, so Grade holds plain pointers and must
    // not be used after the window is gone.
    Grade(QWidget *parent, const QString &name)
    {
        table = new TMemTable(parent);
        table->AddFieldDef(QStringLiteral("Item"), TFieldType::String, 20);
        table->CreateDataSet();
        for (const char *item : {"CAFÉ", "CHÁ", "SUCO"}) {
            table->Append();
            table->FieldByName(QStringLiteral("Item"))->SetAsString(QString::fromUtf8(item));
            table->Post();
        }
        // Appending leaves the table on the last record; the tests count from record 1, CAFÉ.
        table->First();
        auto *source = new TDataSource(parent);
        source->SetDataSet(table);
        grid = new TDBCtrlGrid;
        grid->setObjectName(QStringLiteral("gr") + name);
        grid->SetDataSource(source);
        grid->SetPanelHeight(30);
        auto *row = new QVBoxLayout(grid->Panel());
        // Two edits on the same field give Enter somewhere to go within a record. The name is set
        // into theirs, so "Form" gives edFormItem and edFormOutro, and focusName() tells the two
        // windows apart.
        for (const QString &edit : {QStringLiteral("ed%1Item").arg(name), QStringLiteral("ed%1Outro").arg(name)}) {
            auto *ed = new TDBEdit;
            ed->setObjectName(edit);
            ed->SetDataSource(source);
            ed->SetDataField(QStringLiteral("Item"));
            row->addWidget(ed);
            edits << ed;
        }
        auto *layout = new QVBoxLayout(parent);
        layout->addWidget(grid);
        parent->resize(300, 200);
    }
    TMemTable *table;
    TDBCtrlGrid *grid;
    QList<TDBEdit *> edits;
};
} // namespace

TEST_F(BaseForm, AKeyTheFormKeptLeavesNoMarkOnAnotherWindowsGrid)
{
    // Enter in a grid of the form: the grid leaves it to the form, which moves on and keeps it.
    T_fm other;
    Grade onForm(&other, QStringLiteral("Form"));
    showActive(&other);
    focus(onForm.edits[0]);
    press(Qt::Key_Return);
    // The focus went to the second edit of the same row, and the record did not change: the form
    // handled the key, not the grid.
    EXPECT_EQ(focusName(), QStringLiteral("edFormOutro"));
    EXPECT_EQ(onForm.table->RecNo(), 1);

    // A grid on a window without a base form: its own filter gives it every key.
    QWidget plain;
    Grade alone(&plain, QStringLiteral("Solta"));
    showActive(&plain);
    focus(alone.edits[0]);
    // The first key pressed in the second window is the one that would be lost if the Enter kept
    // by the other form had left something behind. Down must go to record 2 at once, and the next
    // Down to 3.
    press(Qt::Key_Down);
    EXPECT_EQ(alone.table->RecNo(), 2);
    EXPECT_EQ(alone.edits[0]->text(), QStringLiteral("CHÁ"));
    press(Qt::Key_Down);
    EXPECT_EQ(alone.table->RecNo(), 3);
    EXPECT_EQ(onForm.table->RecNo(), 1);
}

// Handlers connected through the framework simply raise: the message is shown once, an EAbort
// shows nothing, and the window goes on answering.
TEST(FormHandlers, WhatAHandlerRaisesIsShownOnceAndTheWindowGoesOn)
{
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::install();
    QWidget window;
    auto *button = new QPushButton(&window);
    auto *edit = new QLineEdit(&window);
    // The handler holds this by reference, so each case swaps what is raised without connecting
    // again; an empty function raises nothing.
    std::function<void()> raise;
    int clicks = 0;
    QString typed;
    fm::Handle(button, &QPushButton::clicked, &window, [&] {
        // Counted before raising, so clicks that end in an exception count too: three cases give
        // 3, which shows the button kept answering after each error.
        ++clicks;
        if (raise) raise();
    });
    fm::Handle(edit, &QLineEdit::textEdited, &window, [&](const QString &text) {
        typed = text;
        MyExcept_Sorry(QStringLiteral("o texto não serve."));
    });

    struct Case {
        std::function<void()> raise;
        QStringList shown;
    };
    const Case cases[] = {
        {[] { MyExcept_Please(QStringLiteral("informe a mesa.")); }, {QStringLiteral("Por favor, informe a mesa.")}},
        {[] { throw EAbort(); }, {}},
        {nullptr, {}},
    };
    for (const Case &c : cases) {
        boxes.clear();
        raise = c.raise;
        button->click();
        EXPECT_EQ(boxes.texts(), c.shown);
    }
    EXPECT_EQ(clicks, 3);

    boxes.clear();
    // Real keystrokes are needed, since textEdited is not emitted for text set by the program. The
    // value in typed shows that the signal's argument reaches the handler before it raises.
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(typed, QStringLiteral("x"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Desculpe, o texto não serve.")});
}

#include "test_fm.moc"
