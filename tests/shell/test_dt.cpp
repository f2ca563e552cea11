// The parameter dialogs (bottom bar and side buttons) running an action on each OK, the report
// dialogs telling their descendant which button ran OK and naming the report printer, and the
// grid-driven record dialog following a small browser's grid: shown modally, driven by the
// keyboard, on both engines.

#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dg.h"
#include "shell/di.h"
#include "shell/dt.h"
#include "shell/fmDI.h"
#include "shell/fmDT.h"
#include "shell/fmNI.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <type_traits>

namespace {

// The object name given here is the string that control() and focus() search for, so it has to
// match the names used in the tests. The field name ties the edit to the dialog's data source.
TDBEdit *addEdit(QWidget *parent, TDataSource *source, const char *name, const char *field)
{
    // The first call for a parent creates its layout and later calls append to it. Adding the edit
    // to that layout also makes the parent its owner, so the edit can be created without one and
    // is never deleted by hand.
    if (!parent->layout()) new QVBoxLayout(parent);
    auto *ed = new TDBEdit;
    ed->setObjectName(q(name));
    ed->SetDataSource(source);
    ed->SetDataField(q(field));
    parent->layout()->addWidget(ed);
    return ed;
}

// A transfer between sectors: the parameters are the destination and the quantity, and each
// OK writes one transfer row. A destination left empty is refused.
template <typename Base> class Transferencia : public Base {
public:
    // The connection is kept by reference and must outlive the dialog. The fields are defined
    // before the edits that name them.
    explicit Transferencia(TConnection &connection) : connection_(connection)
    {
        this->setWindowTitle(q("Transferência"));
        this->tbParametros->AddFieldDef(q("Destino"), TFieldType::String, 20);
        this->tbParametros->AddFieldDef(q("Quantidade"), TFieldType::Integer);
        addEdit(this->pnCampos, this->dsDados, "edDestino", "Destino");
        addEdit(this->pnCampos, this->dsDados, "edQuantidade", "Quantidade");
    }
    // Polled by runModal() and set only after the inherited FormShow has finished, so the test
    // steps never start on a half-prepared form.
    bool shown = false;

protected:
    void FormShow() override
    {
        Base::FormShow();
        shown = true;
    }
    void tbParametrosNewRecord(TDataSet *d) override
    {
        Base::tbParametrosNewRecord(d);
        // A default of 1 lets a test type only the destination: typing COZINHA and pressing OK is
        // expected to write "COZINHA 1".
        d->FieldByName(q("Quantidade"))->SetAsInteger(1);
    }
    // The transfer is written from the post of the parameter row, not from a click handler, so
    // each OK has to post even when nothing was retyped. The test that presses F12 twice over
    // SALÃO and 5 expects two equal rows.
    void tbParametrosBeforePost(TDataSet *d) override
    {
        Base::tbParametrosBeforePost(d);
        // The check comes before the INSERT because a refused run must write nothing. An untouched
        // destination counts as null here.
        if (d->FieldByName(q("Destino"))->IsNull()) Funcoes::MyExcept_Please(q("informe o destino."));
        // The values are listed in the same order as the placeholders in the statement.
        connection_.Execute(q("INSERT INTO Transferências (Destino, Quantidade) VALUES (:Destino, :Quantidade)"),
                            QVariantList{d->FieldByName(q("Destino"))->Value(), d->FieldByName(q("Quantidade"))->Value()});
    }

private:
    TConnection &connection_;
};

// A report whose OK notes what the inherited OK left: Preview and the Tag of the button.
template <typename Base> class Listagem : public Base {
public:
    Listagem()
    {
        this->setWindowTitle(q("Listagem de vendas"));
        this->tbListagem->AddFieldDef(q("Título"), TFieldType::String, 40);
        QWidget *fields = this->pnCampos;
        // With if constexpr the assignment is compiled only for bases derived from T_fmNI, where
        // the fields go on a tab page. The other bases need not have tsCampos1 at all and keep
        // pnCampos.
        if constexpr (std::is_base_of_v<T_fmNI, Base>) fields = this->tsCampos1;
        addEdit(fields, this->dsDados, "edTitulo", "Título");
    }
    bool shown = false;
    QStringList runs;   // "<preview> <tag> <title>" per report built

protected:
    void FormShow() override
    {
        Base::FormShow();
        shown = true;
    }
    // The inherited handler runs first because the line added here reads what it leaves behind.
    // Printing with the title MÊS, for example, is recorded as "imprimir 1 MÊS"; the reverse order
    // would record the state of the previous click.
    void buOKClick() override
    {
        Base::buOKClick();
        runs << QStringLiteral("%1 %2 %3")
                    .arg(this->Preview ? q("visualizar") : q("imprimir"))
                    .arg(FuncoesForm::Tag(this->OKSender()))
                    .arg(this->tbListagem->FieldByName(q("Título"))->AsString());
    }
};

// The grid browser's record dialog on the groups.
class DialogoGrupo : public T_dg {
public:
    DialogoGrupo()
    {
        setWindowTitle(q("Grupo"));
        tb = new TQuery(this);
        // The columns and order match those of the browser's query in GridDialog, so both sides
        // can be compared row by row.
        tb->SetSQL(q("SELECT Código, Nome FROM Grupos ORDER BY Código"));
        SetFormDataSet(tb);
        addEdit(pnCampos, dsDados, "edCodigo", "Código");
        addEdit(pnCampos, dsDados, "edNome", "Nome");
    }
    TQuery *tb;
    bool shown = false;

protected:
    void FormShow() override
    {
        T_dg::FormShow();
        shown = true;
    }
};

// The printer hooks, the typing flags and the configuration path belong to the whole process, not
// to one dialog. SetUp therefore saves them before putting test values in place, and TearDown puts
// them back so that one test cannot colour the next.
class DialogBases : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so each derived SetUp
        // has to test for it before touching the database.
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.path());
        // Closed once the path points to the temporary folder, so that a settings file opened
        // earlier does not stay in use.
        Funcoes::CloseConfigIniFile();
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        // Both flags are turned off because the tests expect text such as SALÃO and MÊS back
        // exactly as typed, accents included.
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        boxes().clear();
        DataBase::SetServerClock({});
        savedPrinter_ = di::ReportPrinter();
        savedCurrent_ = di::CurrentPrinter;
        savedDialog_ = di::PrintDialog;
        // Starts each test with no report printer chosen, whatever an earlier one left in this
        // shared object.
        di::ReportPrinter() = {};
        di::CurrentPrinter = [] { return QString(); };
        // By default a print dialog is a test failure, answered as cancelled. Tests that expect
        // one install their own function over this one.
        di::PrintDialog = [](QWidget *, di::TReportPrinter &) {
            ADD_FAILURE() << "no print dialog was expected";
            return false;
        };
        // The key column's definition comes from the fixture, so the same CREATE TABLE text serves
        // each engine.
        const QString id = identityKey();
        conn().Execute(q("CREATE TABLE Transferências (Código %1, Destino VARCHAR(20), Quantidade INTEGER)").arg(id));
        conn().Execute(q("CREATE TABLE Grupos (Código %1, Nome VARCHAR(40) NOT NULL)").arg(id));
        RegisterCanonicalNames({q("Transferências"), q("Grupos"), q("Código"), q("Destino"), q("Quantidade"), q("Nome")});
        // The insertion order matters: the tests take BEBIDAS as key 1, PORÇÕES as 2 and
        // SOBREMESAS as 3, and open the record dialog by those numbers.
        conn().Execute(q("INSERT INTO Grupos (Nome) VALUES ('BEBIDAS'), ('PORÇÕES'), ('SOBREMESAS')"));
    }
    void TearDown() override
    {
        di::ReportPrinter() = savedPrinter_;
        di::CurrentPrinter = savedCurrent_;
        di::PrintDialog = savedDialog_;
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        // The settings file is closed while the temporary path is still in force, and only then is
        // the environment variable restored.
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        DatabaseTest::TearDown();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. A
    // missing control is reported by name and null is returned.
    static QWidget *control(QWidget *form, const char *name)
    {
        QWidget *w = form->findChild<QWidget *>(q(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void focus(QWidget *form, const char *name)
    {
        control(form, name)->setFocus(Qt::OtherFocusReason);
        // press() sends keys to whatever holds the focus, not to a named control, so a focus
        // request that was not honoured has to be reported here. Otherwise the text would land in
        // another field.
        ASSERT_EQ(QApplication::focusWidget(), control(form, name)) << name;
    }
    static void press(int key, const QString &text = {})
    {
        // The event is delivered at once to the focused widget, or to the active window when none
        // has focus. A key the widget does not accept passes on to its parents, as Qt does with
        // key events.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        // The focus is looked up again because the key press may have moved it or closed the
        // dialog. The first target is the fallback, which relies on closed dialogs not being
        // deleted.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &up);
    }
    static void type(const QString &text)
    {
        // Only the text of each event carries the character; the key code is 0. The focus is
        // resolved afresh for each one.
        for (QChar c : text) press(0, QString(c));
    }
    // Types over what the control holds.
    static void retype(QWidget *form, const char *name, const QString &text)
    {
        focus(form, name);
        // Sent through QTest because press() has no modifiers to pass. Selecting everything first
        // means one Delete clears the field, whatever its length.
        QTest::keyClick(control(form, name), Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        type(text);
    }
    QStringList transfers()
    {
        QStringList rows;
        // Ordering by the generated key gives the transfers in the order they were written, each
        // as destination and quantity, such as "SALÃO 5".
        for (const auto &row : conn().Select(q("SELECT Destino, Quantidade FROM Transferências ORDER BY Código")).rows)
            rows << row.value(0).toString() + u' ' + row.value(1).toString();
        return rows;
    }

    // Opens the dialog through open(); whileShown acts on it once it is shown and active. A
    // guard fails and closes a dialog that stays open.
    template <typename Dialog>
    void runModal(Dialog *dialog, const std::function<void()> &open, const std::function<void()> &whileShown)
    {
        // open() does not return until the modal dialog closes, so the steps have to run from a
        // timer inside the dialog's own event loop. The lambdas can capture these locals by
        // reference because open() returns before they go out of scope.
        bool ran = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, dialog, [&] {
            ADD_FAILURE() << "the dialog did not close";
            dialog->reject();
        });
        // Eight seconds cover the whole run. Without this limit, a dialog that never closes would
        // hang the test program instead of failing one test.
        guard.start(8000);
        QTimer starter;
        starter.setInterval(5);
        QObject::connect(&starter, &QTimer::timeout, dialog, [&] {
            // Tried again every 5 ms until the window is visible and its FormShow has ended;
            // either condition alone could hold too early.
            if (!dialog->isVisible() || !dialog->shown) return;
            // Stopped before anything else because waiting for activation, and any step that runs
            // an event loop, would let the timer fire again and start the steps a second time.
            starter.stop();
            ran = true;
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog never became active";
            whileShown();
            // A failed ASSERT inside whileShown leaves only that lambda, usually with the dialog
            // still open. Rejecting it here ends the modal loop at once rather than after the
            // guard's timeout.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
        starter.start();
        open();
        // Catches an open() that returned without showing the dialog, in which case none of the
        // expectations in whileShown were checked.
        EXPECT_TRUE(ran) << "the dialog was never shown";
    }

private:
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    std::pair<bool, bool> savedTyping_{true, true};
    di::TReportPrinter savedPrinter_;
    std::function<QString()> savedCurrent_;
    std::function<bool(QWidget *, di::TReportPrinter &)> savedDialog_;
};

} // namespace

// Both parameter dialogs: the same operator's work on each.
class ParameterDialogs : public DialogBases {
protected:
    // Kept open, the dialog refuses an empty destination without losing the typed quantity,
    // then writes one transfer per OK with the parameters kept for the next run.
    template <typename Base> void keepsOpenAndActsOnEachOK()
    {
        Transferencia<Base> dialog(conn());
        // The dialog lives on the stack, so Qt must not delete it on closing. The tests also read
        // its state after exec() returns.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.CloseAfterOK = false;
        // Queued in advance for the message box of the refusal, which appears while the F12 key
        // press is still being handled.
        boxes().answer(Funcoes::IDOK);
        runModal(&dialog, [&] { dialog.exec(); }, [&] {
            EXPECT_EQ(dialog.tbParametros->State(), dsInsert) << "the one row of parameters is being typed";
            EXPECT_EQ(dialog.tbParametros->FieldByName(q("Quantidade"))->AsInteger(), 1);
            EXPECT_EQ(focusName(), q("edDestino"));
            // Only the quantity is typed, so the first OK finds the destination null and the
            // refusal can be checked for not losing the 5.
            retype(&dialog, "edQuantidade", q("5"));
            press(Qt::Key_F12);
            ASSERT_TRUE(dialog.isVisible()) << "the refusal keeps the dialog open";
            EXPECT_EQ(boxes().texts(), QStringList{q("Por favor, informe o destino.")});
            EXPECT_FALSE(dialog.Confirmed);
            EXPECT_EQ(dialog.tbParametros->FieldByName(q("Quantidade"))->AsInteger(), 5);

            focus(&dialog, "edDestino");
            type(q("SALÃO"));
            press(Qt::Key_F12);
            ASSERT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.Confirmed);
            EXPECT_EQ(dialog.tbParametros->State(), dsEdit) << "back in edit for the next run";
            EXPECT_EQ(static_cast<QLineEdit *>(control(&dialog, "edDestino"))->text(), q("SALÃO"));
            press(Qt::Key_F12);   // the same parameters again
            retype(&dialog, "edQuantidade", q("7"));
            press(Qt::Key_F12);
            ASSERT_TRUE(dialog.isVisible());
            // Three accepted runs have gone through the same row by now.
            EXPECT_EQ(dialog.tbParametros->RecordCount(), 1) << "one row of parameters, never a new one";
            dialog.buCancelar->click();
            EXPECT_FALSE(dialog.isVisible());
        });
        // Four OKs give three rows: the first was refused, the next two repeat SALÃO with 5 and
        // the last carries 7.
        EXPECT_EQ(transfers(), (QStringList{q("SALÃO 5"), q("SALÃO 5"), q("SALÃO 7")}));
    }
    static QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
};

TEST_P(ParameterDialogs, KeptOpenActsOnEachOKAndKeepsItsValues)
{
    keepsOpenAndActsOnEachOK<T_dt>();
}

TEST_P(ParameterDialogs, SideButtonTwinKeptOpenActsOnEachOKAndKeepsItsValues)
{
    keepsOpenAndActsOnEachOK<T_fmDT>();
}

TEST_P(ParameterDialogs, ClosingAfterOKActsOnceAndConfirms)
{
    // CloseAfterOK is left untouched here, so the F12 itself has to close the dialog; runModal()
    // fails the test if it stays open.
    Transferencia<T_fmDT> dialog(conn());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    runModal(&dialog, [&] { dialog.exec(); }, [&] {
        focus(&dialog, "edDestino");
        type(q("COZINHA"));
        press(Qt::Key_F12);
    });
    EXPECT_TRUE(dialog.Confirmed);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(transfers(), QStringList{q("COZINHA 1")});
}

// A data source that does not edit by itself: the parameters are shown but not typed into
// until the descendant puts the row in edit.
TEST_P(ParameterDialogs, WithoutAutomaticEditTheParametersWaitForTheDescendant)
{
    Transferencia<T_dt> dialog(conn());
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before exec() so that it is already in force when the form is shown.
    dialog.dsDados->AutoEdit = false;
    runModal(&dialog, [&] { dialog.exec(); }, [&] {
        EXPECT_FALSE(dialog.tbParametros->isEditing());
        focus(&dialog, "edDestino");
        type(q("BAR"));
        // The typed text must reach neither the dataset nor the edit.
        EXPECT_TRUE(dialog.tbParametros->IsEmpty());
        EXPECT_TRUE(static_cast<QLineEdit *>(control(&dialog, "edDestino"))->text().isEmpty());
        // The dataset is empty, yet Edit() has to give a row that went through the new-record
        // handler: the expected "BAR 1" takes its quantity from the default set there.
        dialog.tbParametros->Edit();
        focus(&dialog, "edDestino");
        type(q("BAR"));
        press(Qt::Key_F12);
    });
    EXPECT_EQ(transfers(), QStringList{q("BAR 1")});
}

INSTANTIATE_ENGINES(ParameterDialogs);

// ---------------------------------------------------------------------------------------------

class ReportDialogs : public DialogBases {
protected:
    // Clicks each button by its name and answers what the report was asked for.
    template <typename Base> QStringList click(const QStringList &buttons, const std::function<void(Listagem<Base> &)> &before = {})
    {
        Listagem<Base> dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.CloseAfterOK = false;
        // Runs on the built but not yet shown dialog, so a test can look at the initial state and
        // change it before the form opens.
        if (before) before(dialog);
        runModal(&dialog, [&] { dialog.exec(); }, [&] {
            EXPECT_EQ(dialog.buOK->text(), q("&Visualizar"));
            EXPECT_EQ(dialog.buImprimir->text(), q("Im&primir"));
            EXPECT_EQ(dialog.tbListagem->State(), dsInsert) << "the options are being typed";
            // The title is typed once for all the buttons. Each recorded run is expected to repeat
            // it, which shows that the options row survives each report.
            focus(&dialog, "edTitulo");
            type(q("MÊS"));
            for (const QString &name : buttons) {
                // "F12" is not a control name but stands for the key, so one list can mix clicks
                // and the shortcut.
                if (name == u"F12") press(Qt::Key_F12);
                else static_cast<QPushButton *>(control(&dialog, name.toUtf8().constData()))->click();
                ASSERT_TRUE(dialog.isVisible()) << name.toStdString();
                EXPECT_EQ(dialog.tbListagem->State(), dsEdit) << "the options stay for the next report";
            }
            dialog.buCancelar->click();
        });
        return dialog.runs;
    }
};

TEST_P(ReportDialogs, EachButtonTellsPreviewAndItsTag)
{
    // Printing comes both before and after viewing, so Preview has to be switched on and off
    // again, and the tag has to go from 1 to 0 and back. F12 must count as buOK, with tag 0.
    const QStringList order{q("buImprimir"), q("buOK"), q("F12"), q("buImprimir")};
    const QStringList expected{q("imprimir 1 MÊS"), q("visualizar 0 MÊS"), q("visualizar 0 MÊS"), q("imprimir 1 MÊS")};
    EXPECT_EQ(click<T_di>(order), expected);
    EXPECT_EQ(click<T_fmDI>(order), expected);
    EXPECT_EQ(click<T_fmNI>(order), expected);
}

TEST_P(ReportDialogs, ExportShownByADescendantCarriesTag2WithoutPreview)
{
    bool hiddenByDefault = false;
    const QStringList runs = click<T_fmNI>({q("buExportar"), q("buOK"), q("buExportar")}, [&](Listagem<T_fmNI> &d) {
        // isHidden() is used because the dialog is not on screen yet, when isVisible() would be
        // false for every child, hidden on purpose or not.
        hiddenByDefault = d.buExportar->isHidden();
        EXPECT_EQ(d.buExportar->text(), q("Exportar"));
        EXPECT_EQ(d.pcCampos->tabText(0), q("Geral"));
        d.buExportar->show();
    });
    EXPECT_TRUE(hiddenByDefault);
    // Export and print both leave Preview off, so only the tag tells them apart: 2 here against 1.
    // The view in between turns Preview on, and the second export must turn it off again.
    EXPECT_EQ(runs, (QStringList{q("imprimir 2 MÊS"), q("visualizar 0 MÊS"), q("imprimir 2 MÊS")}));
}

// The printer line follows a confirmed print dialog at once; a cancelled one leaves it, and a
// platform without printers leaves the bar as it was.
TEST_P(ReportDialogs, PrinterLineFollowsAConfirmedPrintDialog)
{
    di::CurrentPrinter = [] { return q("BALCÃO-01"); };
    // One answer is taken per call: the first dialog is confirmed, the second cancelled. The lists
    // are captured by reference and TearDown replaces the hook after the test.
    QList<bool> answers{true, false};
    QStringList parents;
    di::PrintDialog = [&](QWidget *parent, di::TReportPrinter &printer) {
        parents << parent->objectName();
        const bool ok = answers.takeFirst();
        if (ok) {
            printer.PrinterName = q("CAIXA");
            printer.PageSize = QPageSize(QPageSize::A5);
        }
        return ok;
    };
    Listagem<T_fmNI> dialog;
    dialog.setObjectName(q("_fmNIVendas"));
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    runModal(&dialog, [&] { dialog.exec(); }, [&] {
        // ReportPrinter() was emptied in SetUp, so the name shown has to come from CurrentPrinter.
        EXPECT_EQ(dialog.sbDI->currentMessage(), q("Impressora: BALCÃO-01; Papel: A4")) << "no printer chosen yet";
        dialog.buConfigurar->click();
        EXPECT_EQ(dialog.sbDI->currentMessage(), q("Impressora: CAIXA; Papel: A5"));
        // Changes the shared printer behind the dialog's back. If the line were rebuilt after a
        // cancel it would read COZINHA, so an unchanged CAIXA shows that it was not.
        di::ReportPrinter().PrinterName = q("COZINHA");   // chosen meanwhile in another window
        dialog.buConfigurar->click();
        EXPECT_EQ(dialog.sbDI->currentMessage(), q("Impressora: CAIXA; Papel: A5")) << "cancelled: unchanged";
        dialog.buCancelar->click();
    });
    EXPECT_EQ(parents, (QStringList{q("_fmNIVendas"), q("_fmNIVendas")}));

    // ReportPrinter() still holds COZINHA at this point, so it is the empty current printer that
    // must keep the form from writing its line.
    di::CurrentPrinter = [] { return QString(); };
    Listagem<T_fmDI> semImpressora;
    semImpressora.setAttribute(Qt::WA_DeleteOnClose, false);
    // Placed before the form is shown, so a printer line written on opening would overwrite it and
    // be noticed.
    semImpressora.sbDI->showMessage(q("Pronto"));
    runModal(&semImpressora, [&] { semImpressora.exec(); }, [&] {
        EXPECT_EQ(semImpressora.sbDI->currentMessage(), q("Pronto"));
        semImpressora.buCancelar->click();
    });
}

TEST_P(ReportDialogs, BottomBarConfigureRunsThePrintDialogOverTheForm)
{
    QStringList parents;
    di::PrintDialog = [&](QWidget *parent, di::TReportPrinter &printer) {
        parents << parent->objectName();
        printer.PrinterName = q("CAIXA");
        return true;
    };
    Listagem<T_di> dialog;
    dialog.setObjectName(q("_diVendas"));
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    runModal(&dialog, [&] { dialog.exec(); }, [&] {
        EXPECT_EQ(dialog.buConfigurar->text(), q("Confi&gurar..."));
        dialog.buConfigurar->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.buCancelar->click();
    });
    EXPECT_EQ(parents, QStringList{q("_diVendas")});
    // The hook changed the printer through its reference parameter, and the shared object must
    // show that change after the dialog has closed.
    EXPECT_EQ(di::ReportPrinter().PrinterName, q("CAIXA"));
    EXPECT_TRUE(dialog.runs.isEmpty()) << "configuring builds no report";
}

INSTANTIATE_ENGINES(ReportDialogs);

// ---------------------------------------------------------------------------------------------

// A small browser: a grid of the groups in a window of its own, the dialog opened on its row.
class GridDialog : public DialogBases {
protected:
    void SetUp() override
    {
        DialogBases::SetUp();
        if (IsSkipped()) return;
        // The browser window owns the query, the data source and the grid, so deleting it releases
        // all three. The dialog has no parent and is deleted separately.
        browser = new QWidget;
        browser->setObjectName(q("_grGrupos"));
        rows = new TQuery(browser);
        rows->SetSQL(q("SELECT Código, Nome FROM Grupos ORDER BY Código"));
        source = new TDataSource(browser);
        source->SetDataSet(rows);
        grid = new TDBGrid(browser);
        grid->setObjectName(q("grGrupos"));
        grid->SetDataSource(source);
        (new QVBoxLayout(browser))->addWidget(grid);
        rows->Open();
        browser->show();
        dialog = new DialogoGrupo;
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // The grid and its key field are the only links between dialog and browser; the dialog
        // otherwise reads its records from its own query.
        dialog->GridView = grid;
        dialog->GridKeyFieldNames = q("Código");
    }
    void TearDown() override
    {
        // The dialog goes first because it points to the browser's grid. After a skipped SetUp
        // both pointers are still null and the deletes do nothing.
        delete dialog;
        delete browser;
        DialogBases::TearDown();
    }
    static void key(QWidget *form, int key, Qt::KeyboardModifiers mods)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key(key), mods);
    }
    // Reads the dialog's own record, not the browser's row, so the two can be compared after a
    // move.
    QString shown() const { return dialog->FormDataSet()->FieldByName(q("Nome"))->AsString(); }

    QWidget *browser = nullptr;
    TQuery *rows = nullptr;
    TDataSource *source = nullptr;
    TDBGrid *grid = nullptr;
    DialogoGrupo *dialog = nullptr;
};

TEST_P(GridDialog, KeysAndButtonsMoveTheBrowserAndTheRecordFollows)
{
    struct Passo {
        int key;
        Qt::KeyboardModifiers mods;
        const char *button;   // clicked instead of the key when set
        int row;              // the browser's grid row afterwards
        const char *name;
    };
    // Each step starts where the one before ended. From row 0 the keys lead to 2, 1, 0 and 1, then
    // the buttons jump to 2 and back to 0. With Ctrl a page key goes to the end of the list,
    // without it to the neighbouring row.
    const Passo passos[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, nullptr, 2, "SOBREMESAS"},
        {Qt::Key_PageUp, Qt::NoModifier, nullptr, 1, "PORÇÕES"},
        {Qt::Key_PageUp, Qt::ControlModifier, nullptr, 0, "BEBIDAS"},
        {Qt::Key_PageDown, Qt::NoModifier, nullptr, 1, "PORÇÕES"},
        {0, {}, "buUltimo", 2, "SOBREMESAS"},
        {0, {}, "buPrimeiro", 0, "BEBIDAS"},
    };
    runModal(dialog, [&] { dialog->ExecuteEdit(q("Código"), 1); }, [&] {
        EXPECT_EQ(dialog->buUltimo->toolTip(), q("Último"));
        focus(dialog, "edNome");
        for (const Passo &p : passos) {
            if (p.button) static_cast<QToolButton *>(control(dialog, p.button))->click();
            else key(dialog, p.key, p.mods);
            // RecNo counts from 1 and grid rows from 0, so SOBREMESAS is record 3 and row 2. The
            // query, the grid's current cell, the dialog's record and its edit must all agree
            // after each step.
            EXPECT_EQ(rows->RecNo() - 1, p.row) << p.name;
            EXPECT_EQ(grid->currentIndex().row(), p.row) << p.name;
            EXPECT_EQ(shown(), q(p.name));
            EXPECT_EQ(static_cast<QLineEdit *>(control(dialog, "edNome"))->text(), q(p.name));
        }
        dialog->buCancelar->click();
    });
}

// The browser's rows keyed by other fields than the dialog's record: the grid moves, the
// dialog stays on its record.
TEST_P(GridDialog, ADifferentKeyMovesOnlyTheGrid)
{
    // The dialog opens on key 2, PORÇÕES, while the grid is now keyed by name. Ctrl+PageDown must
    // take the browser to record 3 and leave the dialog showing PORÇÕES.
    dialog->GridKeyFieldNames = q("Nome");
    runModal(dialog, [&] { dialog->ExecuteView(q("Código"), 2); }, [&] {
        focus(dialog, "edNome");
        key(dialog, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(rows->RecNo(), 3);
        EXPECT_EQ(shown(), q("PORÇÕES"));
        dialog->buCancelar->click();
    });
}

INSTANTIATE_ENGINES(GridDialog);
