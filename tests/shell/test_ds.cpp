// The record dialog on a table of groups with a unique name and two tables that refer to it:
// opened in each mode, driven by the keyboard, on both engines.

#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/TDateTime.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ds.h"
#include "shell/fmDS.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Drives two record dialogs, one built on T_ds and one on T_fmDS, through real key presses and
// button clicks on a small table of groups. A modal dialog blocks its caller, so runModal() arms
// timers first and runs the test's script from inside the dialog's own event loop once the show
// has finished. The first kind is opened through its Execute methods, the second by setting Mode,
// calling exec() and reading Confirmed. Answers to message boxes are queued before the step that
// asks, and their texts are checked afterwards. Typing options, configuration folder, server clock
// and look-up hook are shared by the process, so the fixture resets them around each test.
class DialogoGrupo : public T_ds {
public:
    DialogoGrupo()
    {
        setWindowTitle(QStringLiteral("Grupo"));
        // The dialog is the parent, so the query is deleted together with it.
        tb = new TQuery(this);
        tb->setObjectName(QStringLiteral("tbGrupos"));
        tb->SetSQL(q("SELECT Código, Nome, Obs FROM Grupos ORDER BY Código"));
        SetFormDataSet(tb);
        auto *layout = new QVBoxLayout(pnCampos);
        for (auto [name, field] : {std::pair{"edCodigo", "Código"}, std::pair{"edNome", "Nome"}, std::pair{"edObs", "Obs"}}) {
            // Created without a parent; adding it to the layout of pnCampos hands it over to that
            // panel. The object name is what the tests later find it by.
            auto *ed = new TDBEdit;
            ed->setObjectName(QString::fromUtf8(name));
            ed->SetDataSource(dsDados);
            ed->SetDataField(q(field));
            layout->addWidget(ed);
        }
    }
    TQuery *tb;
    bool shown = false;   // the whole show ran (the base's show lets events through)

protected:
    void FormShow() override
    {
        T_ds::FormShow();
        // Set after the base has finished, because runModal() must not act on a dialog that is
        // visible but still halfway through its show.
        shown = true;
    }
};

// The side-button twin on the same table; the caller sets the mode.
class DialogoGrupoLateral : public T_fmDS {
public:
    // Built like DialogoGrupo, with the same control names, so that the same key presses and
    // searches work on both dialogs.
    DialogoGrupoLateral()
    {
        setWindowTitle(QStringLiteral("Grupo"));
        tb = new TQuery(this);
        tb->SetSQL(q("SELECT Código, Nome, Obs FROM Grupos ORDER BY Código"));
        SetFormDataSet(tb);
        auto *layout = new QVBoxLayout(pnCampos);
        for (auto [name, field] : {std::pair{"edCodigo", "Código"}, std::pair{"edNome", "Nome"}, std::pair{"edObs", "Obs"}}) {
            auto *ed = new TDBEdit;
            ed->setObjectName(QString::fromUtf8(name));
            ed->SetDataSource(dsDados);
            ed->SetDataField(q(field));
            layout->addWidget(ed);
        }
    }
    TQuery *tb;
    bool shown = false;

protected:
    void FormShow() override
    {
        T_fmDS::FormShow();
        shown = true;
    }
};

class RecordDialog : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // Without a valid folder its path would be unusable as the configuration home set in the
        // next line.
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.path());
        // A configuration file opened under the former folder is closed, so that the next access
        // finds the temporary one.
        Funcoes::CloseConfigIniFile();
        // Kept in the order CaixaAlta, SemAcentuacao; TearDown writes them back by first and
        // second. Both are turned off so that typed text reaches the fields unchanged.
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        ScriptedMessageBoxes::current().clear();
        DataBase::SetServerClock({});
        // The definition of a self-numbering key differs between engines, so it is inserted into
        // the three CREATE statements.
        const QString id = identityKey();
        conn().Execute(q("CREATE TABLE Grupos (Código %1, Nome VARCHAR(40) NOT NULL, Obs VARCHAR(40))").arg(id));
        // This index is what refuses the repeated name in the test of the duplicate.
        conn().Execute(q("CREATE UNIQUE INDEX UQ_GruposNome ON Grupos (Nome)"));
        conn().Execute(q("CREATE TABLE Contas (Código %1, Grupo INTEGER REFERENCES Grupos (Código))").arg(id));
        conn().Execute(q("CREATE TABLE Produtos (Código %1, Grupo INTEGER REFERENCES Grupos (Código))").arg(id));
        RegisterCanonicalNames({q("Grupos"), q("Contas"), q("Produtos"), q("Código"), q("Nome"), q("Obs"), q("Grupo")});
        // On the fresh table the rows are numbered 1 (BEBIDAS) and 2 (PORÇÕES), and the tests use
        // those codes directly. Group 1 then gets two accounts and one product; group 2 stays free
        // of references and can be deleted.
        conn().Execute(q("INSERT INTO Grupos (Nome, Obs) VALUES ('BEBIDAS', 'GELADAS'), ('PORÇÕES', NULL)"));
        conn().Execute(q("INSERT INTO Contas (Grupo) VALUES (1), (1)"));
        conn().Execute(q("INSERT INTO Produtos (Grupo) VALUES (1)"));
        dialog = new DialogoGrupo;
    }
    void TearDown() override
    {
        // The dialog and its query go before the base takes the database away. On a skipped test
        // the pointer is null and the delete does nothing.
        delete dialog;
        ds::LookupDialog = {};
        DataBase::SetServerClock({});
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        Funcoes::CloseConfigIniFile();
        // Restored after the configuration file is closed, so that no open file from the temporary
        // folder outlives the test.
        configHome_.Restore();
        DatabaseTest::TearDown();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    QWidget *control(const char *name) { return dialog->findChild<QWidget *>(QString::fromUtf8(name)); }
    // The check on the focus matters because press() and type() send to whatever has it; a control
    // that refused the focus would otherwise let the keys land elsewhere.
    void focus(const char *name)
    {
        control(name)->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control(name)) << name;
    }
    static void press(int key, const QString &text = {})
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        // The receiver is looked up again, since the key press may have moved the focus or closed
        // a window, as F12 does.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &up);
    }
    static void type(const QString &text)
    {
        // Each character goes as text with key code 0; the edit control inserts the text and needs
        // no key code for it.
        for (QChar c : text) press(0, QString(c));
    }
    static QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    // An empty result gives an invalid variant instead of an index error, and that reads as 0 or
    // as an empty string in the checks.
    QVariant column(const char *sql) { return conn().Select(q(sql)).rows.value(0).value(0); }

    // Opens the dialog through open(); whileShown acts on it once it is active. A guard fails
    // and closes a dialog that stays; a dialog that should never show fails when it does.
    bool runModal(const std::function<bool()> &open, const std::function<void()> &whileShown, bool *shown = nullptr)
    {
        return runModal(dialog, open, whileShown, shown);
    }
    // A template because both dialogs have a 'shown' member of their own and share no base that
    // declares it.
    template <class Dialog>
    static bool runModal(Dialog *dialog, const std::function<bool()> &open, const std::function<void()> &whileShown,
                         bool *shown = nullptr)
    {
        if (shown) *shown = false;
        QTimer guard;
        guard.setSingleShot(true);
        // Fires inside the modal loop. Without it a dialog that nothing closes would hang the
        // whole run, since open() would not return.
        QObject::connect(&guard, &QTimer::timeout, dialog, [&] {
            ADD_FAILURE() << "the dialog did not close";
            dialog->reject();
        });
        guard.start(8000);
        // waits for the whole show; the timer goes with this call, so a dialog that never
        // showed leaves nothing behind for the next test
        QTimer starter;
        starter.setInterval(5);
        QObject::connect(&starter, &QTimer::timeout, dialog, [&] {
            // Visibility alone is not enough: the base's show lets events through, so this timer
            // can fire before FormShow() has ended.
            if (!dialog->isVisible() || !dialog->shown) return;
            // Stopped before anything below processes events; qWaitForWindowActive() does, and a
            // timer still running would start the script a second time.
            starter.stop();
            if (shown) *shown = true;
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog never became active";
            whileShown();
            // A failed ASSERT leaves only the script's lambda, so the dialog may still be open
            // here. Rejecting it ends the modal loop and lets open() return.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
        starter.start();
        // Blocks until the dialog closes. The lambdas above hold references to locals, which is
        // sound because both timers are destroyed when this call returns or throws.
        return open();
    }

    DialogoGrupo *dialog = nullptr;

private:
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    std::pair<bool, bool> savedTyping_{true, true};
};

} // namespace

TEST_P(RecordDialog, InsertKeepingOpenStartsTheNextRecordWithTheDefaults)
{
    // The false asks the dialog to stay open after saving; 'CASA' is the default each new record
    // gets in Obs.
    const bool confirmed = runModal([&] { return dialog->ExecuteInsert(q("Obs"), q("CASA"), false); }, [&] {
        EXPECT_EQ(dialog->windowTitle(), q("Grupo (incluindo)"));
        EXPECT_EQ(dialog->GProcColor, QColor(0, 128, 0));
        focus("edNome");
        type(q("LANCHES"));
        press(Qt::Key_F12);
        ASSERT_TRUE(dialog->isVisible());
        // F12 has saved LANCHES and begun another insert: the default is filled in again, while
        // the typed name is not carried over.
        EXPECT_EQ(dialog->FormDataSet()->State(), dsInsert);
        EXPECT_EQ(dialog->FormDataSet()->FieldByName(q("Obs"))->AsString(), q("CASA"));
        EXPECT_TRUE(dialog->FormDataSet()->FieldByName(q("Nome"))->IsNull());
        EXPECT_EQ(dialog->buCancelar->text(), q("Cancelar"));
        dialog->buCancelar->click();
        EXPECT_FALSE(dialog->isVisible()) << "Cancel on the empty new record closes";
    });
    // The dialog ended with Cancel, yet the result is true, because a record was saved before
    // that.
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(column("SELECT Obs FROM Grupos WHERE Nome = 'LANCHES'").toString(), q("CASA"));
    EXPECT_EQ(column("SELECT COUNT(*) FROM Grupos").toInt(), 3);
}

TEST_P(RecordDialog, EditOfAMissingKeyApologisesBeforeAnyWindow)
{
    bool shown = false;
    try {
        // The exception leaves open() and passes through runModal(), whose timers end with it, so
        // the empty script cannot run later.
        runModal([&] { return dialog->ExecuteEdit(q("Código"), 999); }, [] {}, &shown);
        ADD_FAILURE() << "no apology";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), q("Desculpe, chave de busca não encontrada."));
    }
    EXPECT_FALSE(shown);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_P(RecordDialog, ViewIsNavyCaptionedAndCancelReadsFechar)
{
    dialog->FormReadOnly = true;   // a caller's choice between creating the dialog and opening it
    const bool confirmed = runModal([&] { return dialog->ExecuteView(q("Código"), 2); }, [&] {
        EXPECT_TRUE(dialog->FormReadOnly) << "the caller's read-only choice holds";
        EXPECT_EQ(dialog->GProcColor, QColor(0, 0, 128));
        const auto gradients = dialog->findChildren<FuncoesForm::TGradient *>();
        // ASSERT, as the next line reads the first element.
        ASSERT_EQ(gradients.size(), 1);
        EXPECT_EQ(gradients[0]->StartColor, FuncoesForm::Light(QColor(0, 0, 128), 25));
        EXPECT_EQ(dialog->windowTitle(), q("Grupo (visualizando)"));
        EXPECT_EQ(dialog->FormDataSet()->FieldByName(q("Nome"))->AsString(), q("PORÇÕES"));
        EXPECT_TRUE(dialog->buOK->isEnabled());
        EXPECT_EQ(dialog->buCancelar->text(), q("Fechar"));
        dialog->buCancelar->click();
    });
    // Looking at a record and closing the dialog does not count as a confirmation.
    EXPECT_FALSE(confirmed);
}

TEST_P(RecordDialog, CancelWhileEditingRevertsAndStaysWhenAsked)
{
    runModal([&] { return dialog->ExecuteEdit(q("Código"), 1); }, [&] {
        EXPECT_EQ(dialog->windowTitle(), q("Grupo (editando)"));
        EXPECT_FALSE(control("edCodigo")->isEnabled()) << "the key is not edited";
        EXPECT_TRUE(control("edNome")->isEnabled());
        // With this off the first Cancel undoes the change and returns to browsing with the dialog
        // open. The button then reads 'Fechar', and its second click closes.
        dialog->CloseAfterCancel = false;
        focus("edObs");
        type(q("X"));
        dialog->buCancelar->click();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->FormDataSet()->State(), dsBrowse);
        EXPECT_EQ(dialog->FormDataSet()->FieldByName(q("Obs"))->AsString(), q("GELADAS"));
        EXPECT_EQ(dialog->buCancelar->text(), q("Fechar"));
        dialog->buCancelar->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(column("SELECT Obs FROM Grupos WHERE Código = 1").toString(), q("GELADAS"));
}

TEST_P(RecordDialog, ARepeatedUniqueNameIsNamedAndTheRecordStaysInEdit)
{
    boxes().answer(Funcoes::IDOK);
    runModal([&] { return dialog->ExecuteInsert({}, {}, true); }, [&] {
        focus("edNome");
        type(q("BEBIDAS"));
        // The focus is moved off the name first, so finding it on edNome afterwards shows that the
        // dialog itself led the user back to the repeated field.
        focus("edObs");
        press(Qt::Key_F12);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(boxes().texts(), QStringList{q("O campo 'Nome' não pode ser repetido.")});
        EXPECT_EQ(focusName(), q("edNome"));
        EXPECT_EQ(dialog->FormDataSet()->State(), dsInsert);
        dialog->reject();
    });
    EXPECT_EQ(column("SELECT COUNT(*) FROM Grupos").toInt(), 2);
}

TEST_P(RecordDialog, ADeletionRelatedRowsForbidListsEachTable)
{
    // The first answer accepts the question about deleting, the second closes the message that
    // refuses it.
    boxes().answer({Funcoes::IDYES, Funcoes::IDOK});
    runModal([&] { return dialog->ExecuteDelete(q("Código"), 1); }, [&] {
        EXPECT_EQ(dialog->buOK->text(), q("Excluir"));
        dialog->buOK->click();
        ASSERT_EQ(boxes().shown().size(), 2);
        // The counts come from the rows the fixture made, two accounts and one product, and the
        // wording changes between plural and singular.
        EXPECT_EQ(boxes().last().text,
                  q("Desculpe, não é possível a exclusão do registro solicitado pois violaria as seguintes regras de relacionamento:"
                    "\n\n  *2 registros relacionados na tabela 'Contas'.\n  *1 registro relacionado na tabela 'Produtos'."));
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    EXPECT_EQ(column("SELECT COUNT(*) FROM Grupos WHERE Código = 1").toInt(), 1);
}

TEST_P(RecordDialog, SearchModeByCodeOrThroughTheLookupOnTheName)
{
    QStringList asked;
    // Stands in for the look-up window: it records what the dialog asks for and answers with the
    // values of 'Código;Nome', in that order.
    ds::LookupDialog = [&](QWidget *c, const QString &table, const QString &field, const QString &show, const QString &result) {
        asked << c->objectName() + u' ' + table + u' ' + field + u' ' + show + u' ' + result;
        return QVariant(QVariantList{2, q("PORÇÕES")});
    };
    boxes().answer(Funcoes::IDOK);
    runModal([&] { return dialog->ExecuteView(q("Código"), 1); }, [&] {
        EXPECT_EQ(dialog->FormFindKeyFields(), q("Nome"));
        // Searching turns the data set to insert, so that the code can be typed into an empty
        // record; the code control, disabled in other modes, opens for it.
        dialog->SetSearchMode(true);
        EXPECT_EQ(dialog->FormDataSet()->State(), dsInsert);
        EXPECT_TRUE(control("edCodigo")->isEnabled());
        EXPECT_FALSE(control("edNome")->isEnabled());
        // an unknown code: said, and the dialog waits for another
        focus("edCodigo");
        // Selects what the control holds, so that the typed code replaces it instead of being
        // added to it.
        QTest::keyClick(control("edCodigo"), Qt::Key_A, Qt::ControlModifier);
        type(q("999"));
        press(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(), QStringList{q("Valor de procura não encontrado.")});
        EXPECT_TRUE(dialog->SearchMode());
        EXPECT_EQ(dialog->FormDataSet()->State(), dsInsert);
        // no code: the lookup on the name finds the record
        focus("edCodigo");
        press(Qt::Key_F12);
        // One entry shows that the unknown code 999 did not open the look-up; just the empty code
        // did.
        EXPECT_EQ(asked, QStringList{q("edNome Grupos Nome Nome Código;Nome")});
        EXPECT_FALSE(dialog->SearchMode());
        EXPECT_EQ(dialog->FormDataSet()->FieldByName(q("Código"))->AsInteger(), 2);
        dialog->reject();
    });
}

TEST_P(RecordDialog, AServerClockAnHourOffRefusesTheDialog)
{
    // A TDateTime counts in days, so 61.0 / 1440 puts the server 61 minutes ahead of this machine.
    DataBase::SetServerClock([] { return TDateTime(TDateTime::now().value() + 61.0 / 1440); });
    bool shown = false;
    EXPECT_THROW(runModal([&] { return dialog->ExecuteEdit(q("Código"), 1); }, [] {}, &shown), Exception);
    EXPECT_FALSE(shown);
}

TEST_P(RecordDialog, DeletionOfAFreeRowAfterTheQuestion)
{
    boxes().answer(Funcoes::IDYES);
    const bool confirmed = runModal([&] { return dialog->ExecuteDelete(q("Código"), 2); }, [&] {
        EXPECT_EQ(dialog->windowTitle(), q("Grupo (excluindo)"));
        EXPECT_EQ(dialog->buCancelar->text(), q("Cancelar"));
        dialog->buOK->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(boxes().texts(), QStringList{q("O registro atual será permanentemente excluído.\n\nVocê deseja continuar?")});
    // Two groups less the deleted one. Group 2 has no account and no product, so nothing forbids
    // its removal.
    EXPECT_EQ(column("SELECT COUNT(*) FROM Grupos").toInt(), 1);
}

// The side-button dialog in the mode "new record": each OK saves and starts the next record.
TEST_P(RecordDialog, SideButtonDialogKeepsAddingUntilCancel)
{
    auto *lateral = new DialogoGrupoLateral;
    // The dialog is still read after it closes and is deleted at the end of the test, so closing
    // must not delete it.
    lateral->setAttribute(Qt::WA_DeleteOnClose, false);
    lateral->Mode = ds::mdInsert;
    QTimer starter;
    starter.setInterval(5);
    bool ran = false;
    QObject::connect(&starter, &QTimer::timeout, lateral, [&] {
        if (!lateral->isVisible() || !lateral->shown) return;
        starter.stop();
        ran = true;
        lateral->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lateral));
        // The key is found from the table, as neither the test nor the dialog class names it.
        EXPECT_EQ(lateral->FormPrimaryKeyFields(), q("Código"));
        for (const char *name : {"LANCHES", "DOCES"}) {
            lateral->findChild<QWidget *>(QStringLiteral("edNome"))->setFocus(Qt::OtherFocusReason);
            type(q(name));
            press(Qt::Key_F12);
            // ASSERT, because with the dialog closed the next name would be typed into nothing.
            ASSERT_TRUE(lateral->isVisible()) << name;
            EXPECT_EQ(lateral->FormDataSet()->State(), dsInsert);
        }
        lateral->buCancelar->click();   // the empty new record
        EXPECT_FALSE(lateral->isVisible());
    });
    starter.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, lateral, [&] {
        ADD_FAILURE() << "the dialog did not close";
        lateral->reject();
    });
    guard.start(8000);
    lateral->exec();
    // Without this a dialog that closed before the script ran would skip the checks inside it
    // unnoticed.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(lateral->Confirmed);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Grupos WHERE Nome IN ('LANCHES', 'DOCES')").toInt(), 2);
    delete lateral;
}

// The side-button dialog has an OK of its own: a deletion that related rows forbid is refused
// and the row kept; in search mode a code moves to its record, an unknown one is said, and an
// empty code says the search by name is not there yet while no lookup dialog is installed.
TEST_P(RecordDialog, SideButtonDialogRefusesAForbiddenDeletionAndSearchesByCode)
{
    auto lateral = std::make_unique<DialogoGrupoLateral>();
    lateral->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto edit = [&](const char *name) {
        QWidget *w = lateral->findChild<QWidget *>(QString::fromUtf8(name));
        w->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), w) << name;
        return w;
    };
    // exec() does not report whether a record was confirmed, so this wraps it in the form
    // runModal() expects from the Execute methods.
    const auto open = [&] {
        lateral->exec();
        return lateral->Confirmed;
    };

    lateral->Mode = ds::mdDelete;
    boxes().answer({Funcoes::IDYES, Funcoes::IDOK});
    EXPECT_FALSE(runModal(lateral.get(), open, [&] {
        // No key was given, so the deletion concerns the row the query opens on; ORDER BY Código
        // makes that group 1, the one with related rows.
        ASSERT_EQ(lateral->FormDataSet()->FieldByName(q("Código"))->AsInteger(), 1);
        EXPECT_EQ(lateral->buOK->text(), q("Excluir"));
        EXPECT_TRUE(lateral->buOK->isEnabled());
        lateral->buOK->click();
        ASSERT_EQ(boxes().shown().size(), 2);
        EXPECT_EQ(boxes().last().text,
                  q("Desculpe, não é possível a exclusão do registro solicitado pois violaria as seguintes regras de relacionamento:"
                    "\n\n  *2 registros relacionados na tabela 'Contas'.\n  *1 registro relacionado na tabela 'Produtos'."));
        EXPECT_TRUE(lateral->isVisible());
        lateral->reject();
    }));
    EXPECT_EQ(column("SELECT COUNT(*) FROM Grupos WHERE Código = 1").toInt(), 1);

    // Forgets the boxes of the deletion, so that the counts below start from zero.
    boxes().clear();
    lateral->Mode = ds::mdNone;
    // Still true from the first opening. Left so, the script could start before the second show
    // has finished.
    lateral->shown = false;
    boxes().answer({Funcoes::IDOK, Funcoes::IDOK});
    runModal(lateral.get(), open, [&] {
        EXPECT_EQ(lateral->FormFindKeyFields(), q("Nome"));
        lateral->SetSearchMode(true);
        EXPECT_EQ(lateral->FormDataSet()->State(), dsInsert);
        edit("edCodigo");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(q("999"));
        press(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(), QStringList{q("Valor de procura não encontrado.")});
        EXPECT_TRUE(lateral->SearchMode());
        EXPECT_EQ(lateral->FormDataSet()->State(), dsInsert);
        // no code and no lookup dialog yet: said, and the dialog still waits for a code
        edit("edCodigo");
        press(Qt::Key_F12);
        // The unknown code gave the first box and the empty code this second one.
        ASSERT_EQ(boxes().shown().size(), 2);
        EXPECT_EQ(boxes().last().text, q("A pesquisa por 'Nome' ainda não está disponível nesta versão. Informe o código."));
        EXPECT_TRUE(lateral->SearchMode());
        EXPECT_EQ(lateral->FormDataSet()->State(), dsInsert);
        edit("edCodigo");
        type(q("2"));
        press(Qt::Key_F12);
        EXPECT_FALSE(lateral->SearchMode());
        // A found code ends the search and leaves the record in browse state, with the dialog
        // still open on it.
        EXPECT_EQ(lateral->FormDataSet()->State(), dsBrowse);
        EXPECT_EQ(lateral->FormDataSet()->FieldByName(q("Nome"))->AsString(), q("PORÇÕES"));
        EXPECT_TRUE(lateral->isVisible());
        lateral->reject();
    });
    // Finding code 2 showed no further message.
    EXPECT_EQ(boxes().shown().size(), 2);
}

INSTANTIATE_ENGINES(RecordDialog);

// A dialog on a query its caller keeps (a register's line query) hands back the handlers it
// put there when it goes, so that the next dialog on that query puts its own; a handler the
// caller put there first stays the caller's.
TEST_P(RecordDialog, ACallersQueryKeepsNoHandlerOfADialogThatWent)
{
    // Lives on the stack and outlasts both dialogs, so a handler left behind by one of them would
    // point at a deleted object.
    TQuery linhas;
    linhas.SetSQL(q("SELECT Código, Nome, Obs FROM Grupos ORDER BY Código"));
    auto abreEFecha = [&] {
        auto *outro = new DialogoGrupo;
        // Replaces the query the constructor had set with the caller's own.
        outro->SetFormDataSet(&linhas);
        runModal(outro, [&] { return outro->ExecuteView(q("Código"), 1); }, [&] {
            EXPECT_TRUE(bool(linhas.OnPostError));
            EXPECT_TRUE(bool(linhas.BeforeDelete));
            outro->buCancelar->click();
        });
        // The handlers are checked after the deletion, since it is the end of the dialog that has
        // to give them back, not its closing.
        delete outro;
    };
    abreEFecha();
    EXPECT_FALSE(bool(linhas.OnPostError));
    EXPECT_FALSE(bool(linhas.BeforeDelete));

    int doChamador = 0;
    linhas.OnPostError = [&](TDataSet *, const Exception &, TDataAction &) { ++doChamador; };
    abreEFecha();
    // Checked first because the handler is called directly below, and an empty one cannot be
    // called.
    ASSERT_TRUE(bool(linhas.OnPostError));
    TDataAction acao = daFail;
    linhas.OnPostError(&linhas, Exception(q("x")), acao);
    // Exactly one call, the one made here: the handler is the caller's own again, and opening and
    // closing the dialog did not trigger it.
    EXPECT_EQ(doChamador, 1);
}
