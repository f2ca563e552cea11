// The lookup dialog over a customers table, driven by the keyboard on both engines; the
// alphabetical order of the data module's lists; a typed code checked against its look-up
// combo when the edit is left.

#include "Teclado.h"
#include "FormTestSupport.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/db/FuncoesServidor.h"
#include "core/schema/SchemaSync.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/dmDefault.h"
#include "shell/dmVendas.h"
#include "shell/ds.h"
#include "shell/fmDLLookup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using fmDLLookup::LookupResult;

namespace {

// Group rights are held as bits, so an operator has the value 1 and an administrator 1 | 2 = 3.
// The waiting test runs the same search with both values.
constexpr quint32 kOperador = 1u;                     // every user's bit only
constexpr quint32 kAdministrador = 1u | (1u << 1);    // and the administrators' group

// The record dialog of a customer.
class T_dsCliente : public T_ds {
    Q_OBJECT
public:
    // Builds the form on its own query over Clientes. The edit is bound through dsDados, so the
    // tests read the typed name from tb and not only from the widget.
    explicit T_dsCliente(QWidget *parent = nullptr) : T_ds(parent)
    {
        setWindowTitle(q("Cliente"));
        tb = new TQuery(this);
        // Limite is selected but has no control here: the form edits only Nome.
        tb->SetSQL(q("SELECT Código, Nome, Limite FROM Clientes ORDER BY Código"));
        SetFormDataSet(tb);
        auto *layout = new QVBoxLayout(pnCampos);
        edNome = new TDBEdit;
        edNome->setObjectName(q("edNome"));
        edNome->SetDataSource(dsDados);
        edNome->SetDataField(q("Nome"));
        layout->addWidget(edNome);
    }
    TQuery *tb;
    TDBEdit *edNome;
};

// The window whose edit the operator searches from.
class T_fmPedido : public T_fm {
    Q_OBJECT
public:
    // The edit is the control handed to each search. The dialog is placed from its top-left corner
    // and is never narrower than it.
    T_fmPedido()
    {
        auto *layout = new QVBoxLayout(this);
        edCliente = new QLineEdit;
        edCliente->setObjectName(q("edCliente"));
        layout->addWidget(edCliente);
        resize(300, 80);
    }
    QLineEdit *edCliente;
};

// Fixture of a six-row Clientes table, an active host window with one edit, and the global hooks
// of the lookup replaced by ones the tests can watch. A test starts a search through run(), which
// drives the window from a timer while the search blocks, and then compares the answer with
// codeOf().
class Lookup : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The base class may have skipped the test. Nothing below is then set up, which is why
        // TearDown makes the same check first.
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        // The configuration directory is moved before the ini file is closed, so a file opened
        // again during the test belongs to the temporary home.
        configHome_.Set(home_.path());
        Funcoes::CloseConfigIniFile();
        // Both settings are read here, before the next lines overwrite them. TearDown writes the
        // pair back in the same order.
        saved_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        // What the operator types reaches the search as typed.
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        // The default user has the administrators' bit, so searches run without the wait that
        // plain operators get.
        Funcoes::InfoSessao().TrocaUsuario({}, q("ADMIN"), kAdministrador);
        ScriptedMessageBoxes::current().clear();
        EnsureServerFunctions(conn());
        // The key column's definition comes from identityKey() and the inserts give no code, so
        // the database numbers the rows. Tests therefore look codes up by name and do not assume
        // their values.
        conn().Execute(q("CREATE TABLE Clientes (Código %1, Nome VARCHAR(40) NOT NULL, Limite NUMERIC(19,4))").arg(identityKey()));
        RegisterCanonicalNames({q("Clientes"), q("Código"), q("Nome"), q("Limite")});
        // The names mix case and accents on purpose: three begin with JO, three contain ANA, and
        // the doubled quote stores O'BRIEN. Several tests count on exactly these six rows.
        conn().Execute(q("INSERT INTO Clientes (Nome, Limite) VALUES ('JOÃO', 10), ('Joana', 20), ('José', 30), "
                         "('ANA MARIA', 40), ('MARIANA', 50), ('O''BRIEN', 60)"));
        // Records the requested milliseconds and returns at once, so the test can check the waits
        // without spending them. The lambda holds this, so TearDown must remove it before the
        // fixture is destroyed.
        fmDLLookup::Sleep = [this](int ms) { waits << ms; };
        TDireitos::MyFormAccessHook = {};
        host = new T_fmPedido;
        host->move(40, 40);
        host->show();
        host->activateWindow();
        // Keys go to the active window's focus widget, so a test must not start before the host is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }
    void TearDown() override
    {
        // After a skipped SetUp, host is null and saved_ still holds its initial {true, true}.
        // Going on would write those values into the session as if they had been saved.
        if (IsSkipped()) return DatabaseTest::TearDown();
        delete host;
        fmDLLookup::Sleep = {};
        TDireitos::MyFormAccessHook = {};
        // The narrowing test installs a trace that refers to a local counter, which no longer
        // exists here. It has to be removed before the base class goes on.
        TConnection::SetStatementTrace({});
        Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
        Funcoes::InfoSessao().CaixaAlta = saved_.first;
        Funcoes::InfoSessao().SemAcentuacao = saved_.second;
        // The reverse of SetUp: the ini file of the temporary home is closed while that home is
        // still in force, and only then is the variable restored.
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        DatabaseTest::TearDown();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        Teclado::Pressiona(key, mods, text);
    }
    // Text typed key by key, accents included.
    static void type(const QString &text)
    {
        Teclado::Digita(text);
    }

    // Runs a search; whileShown runs once a window of class W is on screen and active, and must
    // leave it closed. A search that never shows a window skips it (shown says which).
    template <typename W = T_fmDLLookup, typename F>
    QVariant run(const std::function<QVariant()> &search, F whileShown, bool *shown = nullptr)
    {
        if (shown) *shown = false;
        // Safety net for a modal window that nobody closes: after ten seconds the test fails and
        // the visible modal dialogs are rejected, so the blocked search returns and the run does
        // not hang.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "a window did not close";
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal()) d->reject();
        });
        guard.start(10000);
        // The search blocks inside the dialog's own event loop, so the window can only be driven
        // from a timer that fires in that loop. It looks for the window every 5 ms.
        QTimer starter;
        starter.setInterval(5);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            W *window = OpenWindow<W>();
            if (!window) return;
            // Stopped before whileShown runs, because waiting and typing process events too. A
            // timer still running would enter this handler again for the same window.
            starter.stop();
            if (shown) *shown = true;
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window)) ADD_FAILURE() << "the window never became active";
            whileShown(window);
            // Rejecting a window left open lets search() return, so the mistake shows as one
            // failure and not as the ten-second timeout.
            if (window->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                window->reject();
            }
        });
        starter.start();
        // Both timers are locals and end with this return. If the search answers without a window,
        // the starter finds nothing to drive and shown stays false.
        return search();
    }
    // A search from the host's edit over Clientes by Nome. The defaults ask for the code and the
    // name, so the answer is a list of two values.
    QVariant search(const QString &text, const QString &result = q("Código;Nome"), const QString &display = {},
                    const QString &labels = {}, const fmDLLookup::TFormClass &formClass = {})
    {
        return LookupResult(host->edCliente, q("Clientes"), q("Nome"), text, result, display, labels, {}, formClass);
    }
    // Reads the names as the grid shows them, in row order. The column is found by its field
    // because its position depends on the display list each test passes.
    static QStringList names(T_fmDLLookup *dialog)
    {
        QStringList list;
        TDataSet *d = dialog->qeLookup;
        for (int row = 0; row < d->RecordCount(); ++row)
            list << dialog->grLookup->model()->index(row, dialog->grLookup->Model()->ColumnOf(d->FieldByName(q("Nome")))).data().toString();
        return list;
    }
    // Asks the database directly, apart from the dialog under test. value(0) is used so that a
    // name without a row gives an empty value, which then fails the comparison.
    QVariant codeOf(const char *name)
    {
        return conn().Select(q("SELECT Código FROM Clientes WHERE Nome = :N"), {q(name)}).rows.value(0).value(0);
    }

    // Declared before configHome_ and so destroyed after it: the directory outlives the variable
    // that points to it.
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    std::pair<bool, bool> saved_{true, true};
    QList<int> waits;
    T_fmPedido *host = nullptr;
};

} // namespace

// A plain text matches from the start of the name: "jOs" finds only José, since Joana and JOÃO
// differ at the third letter. A leading * matches anywhere, so "*RIAN" finds MARIANA.
TEST_P(Lookup, ATextMatchingOneRowAnswersItWithoutAWindow)
{
    // Case and accents ignored both ways; a quote is a character.
    const struct { const char *typed; const char *found; } cases[] = {
        {"joao", "JOÃO"}, {"o'brien", "O'BRIEN"}, {"JOSÉ", "José"}, {"jOs", "José"}, {"*RIAN", "MARIANA"},
    };
    for (const auto &c : cases) {
        bool shown = true;
        const QVariant result = run([&] { return search(q(c.typed)); }, [](T_fmDLLookup *) {}, &shown);
        EXPECT_FALSE(shown) << c.typed;
        EXPECT_EQ(result.toList(), (QVariantList{codeOf(c.found), q(c.found)})) << c.typed;
    }
    // One result field: its value alone.
    EXPECT_EQ(search(q("ana m"), q("Nome")).toString(), q("ANA MARIA"));
    // The single matches above were answered without a message box as well as without a window.
    EXPECT_TRUE(boxes().shown().isEmpty());
}

// The dialog opens with all rows. Typing more letters only filters the rows already read, while a
// text with * goes back to the database.
TEST_P(Lookup, TypingNarrowsInMemoryAndAWildcardQueriesAgain)
{
    int statements = 0;
    const QVariant result = run([&] { return search({}, q("Código;Nome"), q("Nome;Código")); }, [&](T_fmDLLookup *dialog) {
        EXPECT_EQ(dialog->qeLookup->RecordCount(), 6);
        EXPECT_EQ(QApplication::focusWidget(), dialog->edLookup);
        // Installed once the dialog is open, so the opening query is not counted and the counter
        // sees only what typing causes.
        TConnection::SetStatementTrace([&](const QString &) { ++statements; });
        type(q("J"));
        EXPECT_EQ(names(dialog), (QStringList{q("Joana"), q("JOÃO"), q("José")}));
        // The text is now JOÃ. Accents do not count in the match, so it finds Joana as well as
        // JOÃO; the next O leaves only JOÃO.
        type(q("OÃ"));
        EXPECT_EQ(names(dialog), (QStringList{q("Joana"), q("JOÃO")}));
        type(q("O"));
        EXPECT_EQ(names(dialog), QStringList{q("JOÃO")});
        EXPECT_EQ(QApplication::focusWidget(), dialog->buOK) << "one row left: OK takes the focus";
        EXPECT_EQ(statements, 0) << "narrowing runs no statement";
        EXPECT_TRUE(dialog->isVisible());

        // The operator's wildcard: ANA anywhere in the name, by a new query.
        dialog->edLookup->setFocus();
        // Selects the whole text, so the wildcard typed next replaces JOÃO and is not added to it.
        QTest::keyClick(dialog->edLookup, Qt::Key_A, Qt::ControlModifier);
        type(q("*ANA"));
        EXPECT_GT(statements, 0);
        // The operator's * has become the SQL wildcard %.
        EXPECT_EQ(dialog->LastText, q("%ANA"));
        EXPECT_EQ(names(dialog), (QStringList{q("ANA MARIA"), q("Joana"), q("MARIANA")}));
        dialog->grLookup->setFocus();
        // The highlight starts at ANA MARIA; one step down is Joana, the row that Return answers.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    });
    EXPECT_EQ(result.toList(), (QVariantList{codeOf("Joana"), q("Joana")}));
}

// Plain character order would give Zé, abel, Ágata, Álvaro, as capitals come before small letters
// and accented ones after both. The expected order ignores case and accents: abel, Ágata (g before
// l), Álvaro, Zé.
TEST_P(Lookup, NamesComeInPortugueseAlphabeticalOrder)
{
    conn().Execute(q("DELETE FROM Clientes"));
    conn().Execute(q("INSERT INTO Clientes (Nome) VALUES ('Zé'), ('Ágata'), ('abel'), ('Álvaro')"));
    const QVariant result = run([&] { return search({}, q("Nome"), q("Nome;Código")); }, [&](T_fmDLLookup *dialog) {
        EXPECT_EQ(names(dialog), (QStringList{q("abel"), q("Ágata"), q("Álvaro"), q("Zé")}));
        press(Qt::Key_Escape);
    });
    EXPECT_TRUE(Funcoes::VarIsNull(result));
}

// With the text "+" the first window is the record form and not the lookup, so run() waits for
// T_dsCliente. Cancelling must leave the six rows as they were.
TEST_P(Lookup, PlusOpensTheRecordFormForANewRowAndACancelAnswersNull)
{
    const auto formClass = fmDLLookup::FormClassOf<T_dsCliente>();
    bool recordShown = false;
    const QVariant result = run<T_dsCliente>([&] { return search(q("+"), q("Código;Nome"), {}, {}, formClass); },
                                             [&](T_dsCliente *form) {
                                                 recordShown = true;
                                                 EXPECT_EQ(form->Mode(), ds::mdInsert);
                                                 form->buCancelar->click();
                                             });
    EXPECT_TRUE(recordShown);
    EXPECT_TRUE(Funcoes::VarIsNull(result));
    EXPECT_EQ(conn().Select(q("SELECT COUNT(*) FROM Clientes")).rows[0][0].toInt(), 6);
}

TEST_P(Lookup, NovoWithTheTypedTextAddsTheRowAndAnswersIt)
{
    const auto formClass = fmDLLookup::FormClassOf<T_dsCliente>();
    const QVariant result = run([&] { return search(q("PED"), q("Código;Nome"), {}, {}, formClass); }, [&](T_fmDLLookup *dialog) {
        // PED matches no name. The dialog opens empty, and the typed text can become a new row.
        EXPECT_EQ(dialog->qeLookup->RecordCount(), 0);
        EXPECT_TRUE(dialog->buNovo->isVisible());
        // The record form starts with the typed text in the name; the operator completes it.
        QTimer record;
        // The timer must be running before F5 is pressed: the record form opens inside that key
        // press, which returns only when the form has closed.
        record.setInterval(5);
        QObject::connect(&record, &QTimer::timeout, [&] {
            auto *form = OpenWindow<T_dsCliente>();
            if (!form) return;
            record.stop();
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            EXPECT_EQ(form->tb->FieldByName(q("Nome"))->AsString(), q("PED"));
            form->edNome->setFocus();
            // Moves the cursor to the end without selecting, so RO is added to the PED already
            // there and gives PEDRO. F12 then saves the form.
            form->edNome->end(false);
            type(q("RO"));
            press(Qt::Key_F12);
        });
        record.start();
        press(Qt::Key_F5);
    });
    // Nobody confirmed the lookup after the save: it closed by itself and answered the row just
    // added.
    EXPECT_EQ(result.toList(), (QVariantList{codeOf("PEDRO"), q("PEDRO")}));
}

TEST_P(Lookup, NovoAndEditarFollowTheRightsOnTheRecordForm)
{
    // The access value is a set of bits: 2 shows Novo, 4 shows Editar, 6 = 2 | 4 shows both, and
    // -1 has all bits set.
    const struct { int access; bool novo, editar; } cases[] = {
        {0, false, false}, {2, true, false}, {4, false, true}, {6, true, true}, {-1, true, true},
    };
    for (const auto &c : cases) {
        QStringList asked;
        TDireitos::MyFormAccessHook = [&](const QString &cls) {
            asked << cls;
            return c.access;
        };
        run([&] { return search(q("J"), q("Código;Nome"), {}, {}, fmDLLookup::FormClassOf<T_dsCliente>()); },
            [&](T_fmDLLookup *dialog) {
                EXPECT_EQ(dialog->buNovo->isVisible(), c.novo) << c.access;
                EXPECT_EQ(dialog->buEditar->isVisible(), c.editar) << c.access;
                press(Qt::Key_Escape);
            });
        // The rights are asked once per search, under the class name of the record form.
        EXPECT_EQ(asked, QStringList{q("T_dsCliente")});
    }
    // Without a record form neither shows.
    run([&] { return search(q("J")); }, [&](T_fmDLLookup *dialog) {
        EXPECT_FALSE(dialog->buNovo->isVisible());
        EXPECT_FALSE(dialog->buEditar->isVisible());
        press(Qt::Key_Escape);
    });
}

// Unlike Novo, saving an edit returns to the lookup, which stays open on the changed row until
// Return answers it.
TEST_P(Lookup, EditarOpensTheHighlightedRowAndFindsItAgain)
{
    TDireitos::MyFormAccessHook = [](const QString &) { return -1; };
    const QVariant result = run([&] { return search(q("JO"), q("Código;Nome"), q("Nome;Código"), {}, fmDLLookup::FormClassOf<T_dsCliente>()); },
                                [&](T_fmDLLookup *dialog) {
                                    ASSERT_EQ(names(dialog).value(0), q("Joana"));
                                    QTimer record;
                                    record.setInterval(5);
                                    QObject::connect(&record, &QTimer::timeout, [&] {
                                        auto *form = OpenWindow<T_dsCliente>();
                                        if (!form) return;
                                        record.stop();
                                        form->activateWindow();
                                        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
                                        EXPECT_EQ(form->Mode(), ds::mdEdit);
                                        form->edNome->setFocus();
                                        // NA is added after the existing name, so Joana becomes
                                        // JoanaNA. It still begins with JO, so it stays within the
                                        // text searched for.
                                        form->edNome->end(false);
                                        type(q("NA"));
                                        press(Qt::Key_F12);
                                    });
                                    record.start();
                                    press(Qt::Key_F2);
                                    ASSERT_TRUE(dialog->isVisible());
                                    dialog->activateWindow();   // the window system's part, once the form closed
                                    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                                    EXPECT_EQ(dialog->qeLookup->FieldByName(q("Nome"))->AsString(), q("JoanaNA"));
                                    press(Qt::Key_Return);
                                });
    EXPECT_EQ(result.toList(), (QVariantList{codeOf("JoanaNA"), q("JoanaNA")}));
}

TEST_P(Lookup, LabelsCaptionSizeAndFormatTheColumns)
{
    // Labels go with the display fields in order, separated by semicolons. The quoted part holds
    // the options, and a semicolon inside the quotes, as in "DW=9;DF=000000", separates options
    // and not labels.
    run([&] { return search(q("J"), q("Código;Nome"), q("Nome;Código"), q("Cliente:\"DW=40\";Cód.:\"DW=9;DF=000000\"")); },
        [&](T_fmDLLookup *dialog) {
            TDBGrid *grid = dialog->grLookup;
            ASSERT_EQ(grid->Model()->columnCount(), 2);
            EXPECT_EQ(grid->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), q("Cliente"));
            EXPECT_EQ(grid->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), q("Cód."));
            EXPECT_EQ(dialog->qeLookup->FieldByName(q("Nome"))->DisplayWidth, 40);
            EXPECT_EQ(dialog->qeLookup->FieldByName(q("Código"))->DisplayWidth, 9);
            const int charWidth = grid->fontMetrics().averageCharWidth();
            // DW counts characters: with an average character 7 pixels wide, 9 characters give 9 *
            // 7 + 10 = 73 pixels. The name column is checked only for a minimum, 40 * 7 + 10 = 290
            // in the same example.
            EXPECT_EQ(grid->columnWidth(1), 9 * charWidth + 10);
            EXPECT_GE(grid->columnWidth(0), 40 * charWidth + 10);
            // The format 000000 fills the code with zeros to six digits, so code 2 is shown as
            // 000002. Joana comes first among the names with J, hence row 0 below.
            const QString code = QString::number(codeOf("Joana").toInt()).rightJustified(6, u'0');
            EXPECT_EQ(grid->model()->index(0, 1).data().toString(), code);
            // The dialog spans the first columns and its margins.
            EXPECT_EQ(dialog->width(), std::max(52 + grid->columnWidth(0) + grid->columnWidth(1), host->edCliente->width()));
            press(Qt::Key_Escape);
        });
}

// The dialog normally opens at the edit's top-left corner. Near an edge it moves along one axis
// only, just far enough to fit, and keeps the edit's position on the other.
TEST_P(Lookup, ADialogNearTheScreensEdgeIsShiftedOntoIt)
{
    const QRect screen = host->screen()->geometry();
    // The host is 300 pixels wide, so 120 pixels from the right edge it already hangs over it, and
    // a dialog opened at its edit would do the same.
    const struct { const char *edge; QPoint hostAt; } cases[] = {
        {"right", {screen.right() - 120, 40}},
        {"bottom", {40, screen.bottom() - 90}},
    };
    for (const auto &c : cases) {
        host->move(c.hostAt);
        // Lets the move take effect before the edit's position on the screen is read; the checks
        // below compare the dialog with that position.
        QCoreApplication::processEvents();
        const QPoint control = host->edCliente->mapToGlobal(QPoint(0, 0));
        run([&] { return search(q("J")); }, [&](T_fmDLLookup *dialog) {
            const QRect at = dialog->geometry();
            EXPECT_LE(at.right(), screen.right()) << c.edge;
            EXPECT_LE(at.bottom(), screen.bottom() - 32) << c.edge;
            // The edge is a C string, so it is wrapped in a QByteArray to compare the text and not
            // the pointers.
            if (QByteArray(c.edge) == "right") {
                EXPECT_EQ(at.right(), screen.right()) << "moved left just enough";
                EXPECT_EQ(at.top(), control.y());
            } else {
                EXPECT_EQ(at.bottom(), screen.bottom() - 32) << "32 pixels above the bottom";
                EXPECT_EQ(at.left(), control.x());
            }
            press(Qt::Key_Escape);
        });
    }
}

TEST_P(Lookup, OperatorsWaitInProportionToTheRowsAdministratorsDoNot)
{
    conn().Execute(q("DELETE FROM Clientes"));
    // Makes the 1234 rows in one statement, with each engine's own way of counting.
    conn().Execute(isPostgres() ? q("INSERT INTO Clientes (Nome) SELECT 'CLIENTE ' || i FROM generate_series(1, 1234) AS i")
                                : q("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
                                    "INSERT INTO Clientes (Nome) SELECT 'CLIENTE ' || i FROM n"));
    for (const quint32 grupos : {kOperador, kAdministrador}) {
        Funcoes::InfoSessao().TrocaUsuario({}, q("OPERADOR"), grupos);
        // The list belongs to the fixture, so the operator's waits would otherwise still be there
        // when the administrator's turn is checked.
        waits.clear();
        run([&] { return search({}); }, [&](T_fmDLLookup *dialog) {
            EXPECT_EQ(dialog->qeLookup->RecordCount(), 1234);
            type(q("*"));   // a new query while the dialog is the active window
            EXPECT_EQ(dialog->qeLookup->RecordCount(), 1234);
            press(Qt::Key_Escape);
        });
        // For 1234 rows the opening query waits 123 ms, about a tenth of the count. The query made
        // by typing * in the active dialog waits 410 ms, about a third.
        if (grupos == kOperador) EXPECT_EQ(waits, (QList<int>{123, 410})) << "opened before the show, then while active";
        else EXPECT_TRUE(waits.isEmpty());
    }
}

TEST_P(Lookup, TheRecordDialogsSearchOpensTheLookup)
{
    // Fills ds::LookupDialog, the hook through which record dialogs search. It is global, so the
    // test empties it again once the search is done.
    fmDLLookup::Instala();
    ASSERT_TRUE(ds::LookupDialog);
    const QVariant result = run([&] { return ds::LookupDialog(host->edCliente, q("Clientes"), q("Nome"), q("Nome"), q("Código;Nome")); },
                                [&](T_fmDLLookup *dialog) {
                                    EXPECT_EQ(dialog->qeLookup->RecordCount(), 6);
                                    type(q("o'b"));
                                    EXPECT_EQ(dialog->qeLookup->RecordCount(), 1);
                                    press(Qt::Key_Return);
                                });
    ds::LookupDialog = {};
    EXPECT_EQ(result.toList(), (QVariantList{codeOf("O'BRIEN"), q("O'BRIEN")}));
}

INSTANTIATE_ENGINES(Lookup);

// ---------------------------------------------------------------------------------------------
// The data module's lists by name

namespace {

// Fixture that starts the real data module on the test database. Login and disk space are replaced
// by fixed answers, and the module finds its connection through an ini file in a temporary
// directory.
class DataModuleOrder : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ScriptedMessageBoxes::install();
        DataBaseCompare::SetShippedSchemaFile(
            QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs")));
        Funcoes::InfoSessao().NomeDaRede = q("CAIXA1");
        Funcoes::InfoSessao().Logado = false;
        Funcoes::InfoSessao().Sessao = 0;
        // Enters the user at once and reports success, so starting the module needs no login
        // window.
        T_dm::DoLogin = [] {
            Funcoes::InfoSessao().TrocaUsuario({}, q("OPERADOR"), kAdministrador);
            return TResultadoLogin::Entrou;
        };
        // Fixed figures, so the result does not depend on the disk of the machine running the
        // test.
        T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
        ini_ = dir_.filePath(q("System.ini"));
        Funcoes::TIniFile(ini_).WriteString(q("ADOConnection"), q("ConnectionString"), db().connectionString());
    }
    void TearDown() override
    {
        if (IsSkipped()) return DatabaseTest::TearDown();
        // The module goes first, while its hooks and session are still in place. The default
        // connection is set back to the fixture's before the base class cleans up.
        dm_.reset();
        T_dm::DoLogin = nullptr;
        T_dm::EspacoEmDisco = nullptr;
        Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
        DataBaseCompare::SetShippedSchemaFile({});
        TConnection::SetDefault(&conn());
        DatabaseTest::TearDown();
    }
    QTemporaryDir dir_;
    QString ini_;
    std::unique_ptr<T_dmDefault> dm_;
};

} // namespace

TEST_P(DataModuleOrder, ListsByNameFollowPortugueseOrder)
{
    dm_ = std::make_unique<T_dmDefault>(ini_);
    ASSERT_TRUE(dm_->DMCreate()) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    // The codes run against the alphabet: a list ordered by Código would begin with Zé, so only an
    // order by name passes.
    TConnection::Default()->Execute(q("INSERT INTO Convênios (Código, Nome) VALUES (1, 'Zé'), (2, 'Ágata'), (3, 'abel'), (4, 'Álvaro')"));
    TQuery *list = dm_->qeConvenios;
    // Opened afresh so that it reads the rows inserted after the module was created.
    list->Close();
    list->Open();
    QStringList nomes;
    for (list->First(); !list->Eof(); list->Next()) nomes << list->FieldByName(q("Nome"))->AsString();
    EXPECT_EQ(nomes, (QStringList{q("abel"), q("Ágata"), q("Álvaro"), q("Zé")}));
}

INSTANTIATE_ENGINES(DataModuleOrder);

// ---------------------------------------------------------------------------------------------
// A typed code against its look-up combo

namespace {

// A form with a code edit and a look-up combo bound to the same field, Produto, so a code typed in
// the edit is also the combo's value. Its tables are in memory, with 1 CHOPE and 2 PORÇÃO as the
// codes on the list.
class T_fmItem : public T_fm {
    Q_OBJECT
public:
    T_fmItem()
    {
        produtos = new TMemTable(this);
        produtos->AddFieldDef(q("Código"), TFieldType::Integer);
        produtos->AddFieldDef(q("Descrição"), TFieldType::String, 30);
        produtos->CreateDataSet();
        for (auto [code, name] : {std::pair{1, "CHOPE"}, std::pair{2, "PORÇÃO"}}) {
            produtos->Append();
            produtos->FieldByName(q("Código"))->SetValue(code);
            produtos->FieldByName(q("Descrição"))->SetAsString(q(name));
            produtos->Post();
        }
        listSource = new TDataSource(this);
        listSource->SetDataSet(produtos);
        itens = new TMemTable(this);
        itens->AddFieldDef(q("Produto"), TFieldType::Integer);
        itens->AddFieldDef(q("Quantidade"), TFieldType::Integer);
        itens->CreateDataSet();
        source = new TDataSource(this);
        source->SetDataSet(itens);

        auto *layout = new QVBoxLayout(this);
        edProduto = new TDBEdit;
        edProduto->setObjectName(q("edProduto"));
        edProduto->SetDataSource(source);
        edProduto->SetDataField(q("Produto"));
        layout->addWidget(edProduto);
        lcProduto = new TDBLookupComboBox;
        lcProduto->setObjectName(q("lcProduto"));
        lcProduto->SetDataSource(source);
        lcProduto->SetDataField(q("Produto"));
        lcProduto->SetListSource(listSource);
        lcProduto->SetKeyField(q("Código"));
        lcProduto->SetListField(q("Descrição"));
        layout->addWidget(lcProduto);
        edQuantidade = new TDBEdit;
        edQuantidade->setObjectName(q("edQuantidade"));
        edQuantidade->SetDataSource(source);
        edQuantidade->SetDataField(q("Quantidade"));
        layout->addWidget(edQuantidade);
        // Enter in the code edit moves to the combo, so this order decides that the list drops
        // down right after the code is checked.
        setTabOrder(edProduto, lcProduto);
        setTabOrder(lcProduto, edQuantidade);
        resize(300, 150);
    }
    TMemTable *produtos, *itens;
    TDataSource *listSource, *source;
    TDBEdit *edProduto, *edQuantidade;
    TDBLookupComboBox *lcProduto;
    QList<int> teclasDeFuncao;   // the function keys the form saw

protected:
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override
    {
        // Noted before the base class handles the key: Key is passed by reference and could come
        // back changed.
        if (Key >= Qt::Key_F1 && Key <= Qt::Key_F35) teclasDeFuncao << Key;
        T_fm::FormKeyDown(Key, Shift);
    }
};

// Needs no engine, as the form's tables are in memory. Its tests are therefore plain TEST_F and
// run once.
class TypedCode : public FormTestBase {};

} // namespace

TEST_F(TypedCode, ACodeNotInTheListIsClearedAndTheListDropsDownWithTheFocus)
{
    T_fmItem form;
    showActive(&form);
    // A new row is needed for the edit and the combo to have a Produto to write to.
    form.itens->Append();
    const struct { const char *typed; bool kept; } cases[] = {{"2", true}, {"99", false}};
    for (const auto &c : cases) {
        // The previous case leaves the combo with the focus; its list is closed before the edit
        // takes the focus back.
        form.lcProduto->hidePopup();
        form.edProduto->setFocus();
        ASSERT_EQ(focusName(), q("edProduto"));
        QTest::keyClick(form.edProduto, Qt::Key_A, Qt::ControlModifier);
        type(q(c.typed));
        press(Qt::Key_Return);
        // Code 2 is on the list and stays in the field. Code 99 is not, so the field becomes null
        // and not 0.
        if (c.kept) EXPECT_EQ(form.itens->FieldByName(q("Produto"))->AsInteger(), 2) << c.typed;
        else EXPECT_TRUE(form.itens->FieldByName(q("Produto"))->IsNull()) << c.typed;
        EXPECT_TRUE(form.lcProduto->view()->isVisible()) << c.typed << ": the list is dropped down";
        // The open list holds the focus itself, so it is closed before checking that the combo is
        // the focused control.
        form.lcProduto->hidePopup();
        EXPECT_EQ(focusName(), q("lcProduto")) << c.typed;
    }
    // Going back with Shift+Tab checks nothing.
    form.edProduto->setFocus();
    // Replaces the edit's text with 77, a code that is not on the list. Leaving backwards keeps
    // it, where leaving with Enter would have cleared it.
    QTest::keyClick(form.edProduto, Qt::Key_A, Qt::ControlModifier);
    type(q("77"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form.itens->FieldByName(q("Produto"))->AsInteger(), 77);
}

// The list Enter dropped down holds the keyboard; a function key pressed there (F12, which
// saves a dialog) closes it and reaches the form, the item shown kept. F4 stays the list's.
TEST_F(TypedCode, AFunctionKeyPressedInTheDroppedListReachesTheForm)
{
    T_fmItem form;
    showActive(&form);
    form.itens->Append();
    form.edProduto->setFocus();
    type(q("2"));
    press(Qt::Key_Return);
    ASSERT_TRUE(form.lcProduto->view()->isVisible());
    QTest::keyClick(form.lcProduto->view(), Qt::Key_F4);
    EXPECT_TRUE(form.teclasDeFuncao.isEmpty());
    // F4 is the list's own key and may have closed it, so the list is opened again before F12 is
    // tried.
    form.lcProduto->showPopup();
    ASSERT_TRUE(form.lcProduto->view()->isVisible());
    QTest::keyClick(form.lcProduto->view(), Qt::Key_F12);
    // The form saw F12 exactly once, and the earlier F4 not at all.
    EXPECT_EQ(form.teclasDeFuncao, QList<int>{Qt::Key_F12});
    EXPECT_FALSE(form.lcProduto->view()->isVisible()) << "the list stayed open";
    EXPECT_EQ(form.itens->FieldByName(q("Produto"))->AsInteger(), 2);
    EXPECT_EQ(focusName(), q("lcProduto"));
}

#include "test_fmDLLookup.moc"
