// The grid browser over the occurrences of customers, driven by mouse and keyboard: its pages
// and the page it remembers, embedded as a customer's detail list, its buttons opening the
// record dialog or apologising, its export read back from the file, and the operator's column
// arrangement surviving the window: on both engines.

#include "Teclado.h"
#include "Planilha.h"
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
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/GridLayout.h"
#include "shell/dg.h"
#include "shell/gr.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// The texts of the first worksheet's cells of an .xlsx by reference.
QMap<QString, QString> sheetCells(const QString &fileName)
{
    // Cells are keyed by reference, such as "B2". A cell without a value or text element gets no
    // entry, which is what lets a test use contains() to prove that a column is absent.
    QMap<QString, QString> cells;
    const QByteArray sheet = Planilha::Parte(fileName, QStringLiteral("xl/worksheets/sheet1.xml"));
    QXmlStreamReader xml(sheet);
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        // The reference stands on the enclosing cell element, so it is kept until the value or
        // text inside it is reached.
        if (xml.name() == u"c") ref = xml.attributes().value(QLatin1String("r")).toString();
        // Appending joins a cell's text when it is split over several elements.
        if (xml.name() == u"v" || xml.name() == u"t") cells[ref] += xml.readElementText();
    }
    return cells;
}

// ---------------------------------------------------------------------------------------------

// The record dialog of an occurrence.
class DialogoOcorrencia : public T_dg {
public:
    explicit DialogoOcorrencia(QWidget *owner) : T_dg(owner)
    {
        setWindowTitle(q("Ocorrência"));
        // The dialog owns its query, which must have its SQL before it is handed over as the
        // form's data set.
        tb = new TQuery(this);
        tb->SetSQL(q("SELECT Código, Cliente, Descrição FROM Ocorrencias ORDER BY Código"));
        SetFormDataSet(tb);
        auto *layout = new QVBoxLayout(pnCampos);
        for (const auto &[name, field] : {std::pair{"edCliente", "Cliente"}, std::pair{"edDescricao", "Descrição"}}) {
            auto *ed = new TDBEdit;
            // The object name is how a test finds the field to type in. The layout gives the edit
            // its parent, and with it its owner.
            ed->setObjectName(q(name));
            ed->SetDataSource(dsDados);
            ed->SetDataField(q(field));
            layout->addWidget(ed);
        }
        ++created;
    }
    TQuery *tb;
    // Counts every dialog built, shown or not, so zero proves that a button stopped before
    // creating one. SetUp resets it for each test.
    static inline int created = 0;
};

// The occurrences browser: a second page of the open ones, and a summary grid tagged 1 that
// keeps no arrangement.
class T_grOcorrencias : public T_gr {
public:
    // The statement can be replaced so that the embedded browser can use one with a :Cliente
    // parameter; the parent is then its host window.
    explicit T_grOcorrencias(const QString &sql = q("SELECT Código, Cliente, Descrição, Situação FROM Ocorrencias "
                                                     "ORDER BY Código"),
                             QWidget *parent = nullptr)
        : T_gr(parent)
    {
        // Settings and column arrangements are stored under this name, and the tests read them
        // back by it.
        setObjectName(q("_grOcorrencias"));
        setWindowTitle(q("Ocorrências/Clientes"));
        // The tests hold the browser on the stack or in a unique_ptr and look at it after close(),
        // so closing must not delete it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        qeDados->SetSQL(sql);
        SetEditFormClass<DialogoOcorrencia>();
        tsAbertas = new QWidget;
        tsAbertas->setObjectName(q("tsAbertas"));
        // Added after the page the base class brings, so this one has index 1 and the first has
        // index 0.
        pcGrade->addTab(tsAbertas, q("Abertas"));
        grResumo = new TDBGrid(pnFiltro);
        grResumo->setObjectName(q("grResumo"));
        FuncoesForm::SetTag(grResumo, 1);
        // Bound to the same source as the main grid, so both show the same columns and rows and
        // differ only in how their arrangement is treated.
        grResumo->SetDataSource(dsDados);
        pnFiltro->layout()->addWidget(grResumo);
    }
    QWidget *tsAbertas;
    TDBGrid *grResumo;
};

// Each test gets fresh tables and its own configuration and data folders, so what one window
// stores is seen by the next window of the same test and by no other test.
class GridBrowser : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so this one has to stop by
        // itself before it uses the connection.
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.filePath(q("config")));
        dataHome_.Set(home_.filePath(q("data")));
        // Closed after the folders are redirected, so that a configuration file left open earlier
        // is not used in place of the one in the temporary folder.
        Funcoes::CloseConfigIniFile();
        // These two settings belong to the session and not to the test. They are off while the
        // tests type, and TearDown puts the saved pair back.
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        boxes().clear();
        DialogoOcorrencia::created = 0;
        // Records the file and reports success instead of starting a program. It captures the
        // fixture, so TearDown has to clear it.
        DataBaseForm::OpenSpreadsheet = [this](const QString &file) {
            opened << file;
            return true;
        };
        // The definition of the key column depends on the engine. The inserts below leave Código
        // out, so the database numbers the rows in the order given.
        const QString id = identityKey();
        conn().Execute(q("CREATE TABLE Ocorrencias (Código %1, Cliente INTEGER, Descrição VARCHAR(40), "
                         "Situação VARCHAR(10))").arg(id));
        // Has a Código column but no key declared, for the buttons that need a key to locate a
        // row.
        conn().Execute(q("CREATE TABLE SemChave (Código INTEGER, Descrição VARCHAR(40))"));
        RegisterCanonicalNames({q("Ocorrencias"), q("SemChave"), q("Código"), q("Cliente"), q("Descrição"),
                                q("Situação")});
        // Customer 1 has the first and third rows and customer 2 the second. The row counts of 3,
        // 2 and 1 expected by the tests come from here.
        conn().Execute(q("INSERT INTO Ocorrencias (Cliente, Descrição, Situação) VALUES (1, 'PORTA EMPERRADA', "
                         "'ABERTA'), (2, 'CHOPE QUENTE', 'FECHADA'), (1, 'TROCO ERRADO', 'ABERTA')"));
        conn().Execute(q("INSERT INTO SemChave (Código, Descrição) VALUES (1, 'UM')"));
    }
    void TearDown() override
    {
        DataBaseForm::OpenSpreadsheet = {};
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        // Closed while the temporary folders still apply; the environment is restored only
        // afterwards.
        Funcoes::CloseConfigIniFile();
        dataHome_.Restore();
        configHome_.Restore();
        DatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    static void showActive(QWidget *w)
    {
        w->show();
        w->activateWindow();
        // Keys go to the active window, so typing has to wait for it. A failure here ends only
        // this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        Teclado::Pressiona(key, mods, text);
    }
    static void type(const QString &text)
    {
        Teclado::Digita(text);
    }
    static void clickTab(QTabWidget *tabs, int index)
    {
        QTabBar *bar = tabs->tabBar();
        // Clicks the middle of the tab rather than setting the index, so the page changes the way
        // it does for an operator.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // The titles of the grid's shown columns, in the order shown.
    static QStringList shownTitles(const TDBGrid *grid)
    {
        QStringList titles;
        for (const TField *f : GridLayout::ShownFields(grid)) titles << f->DisplayName();
        return titles;
    }
    // A point on a column's title, a quarter of its width from its left edge (0.25) or its
    // right one (0.75).
    static QPoint sectionPoint(const TDBGrid *grid, const QString &field, double at = 0.5)
    {
        // The field is looked up by its column in the model, which stays the same when titles are
        // moved, while the position follows the order on screen. A title 100 pixels wide starting
        // at 40 gives x = 65 for 0.25.
        const QHeaderView *h = grid->horizontalHeader();
        for (int c = 0; c < grid->Model()->columnCount(); ++c)
            if (grid->Model()->FieldAt(c)->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                return {h->sectionViewportPosition(c) + int(h->sectionSize(c) * at), h->height() / 2};
        ADD_FAILURE() << "no column " << field.toStdString();
        return {};
    }
    // The operator drags a column's title over another's.
    static void dragTitle(TDBGrid *grid, const QString &from, const QString &onto)
    {
        // The header moves a title into another's place only once the pointer has passed the
        // middle of that other one. So a drag to the left ends a quarter of the way in, and a drag
        // to the right three quarters.
        QWidget *vp = grid->horizontalHeader()->viewport();
        const QPoint a = sectionPoint(grid, from);
        const QPoint b = sectionPoint(grid, onto, a.x() > sectionPoint(grid, onto).x() ? 0.25 : 0.75);
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
            QMouseEvent e(type, p, vp->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton);
        // Several moves are sent because the header starts a drag only after the pointer has
        // travelled some distance. From x = 300 to x = 140 they fall at 280, 260 and so on, and
        // the eighth lands exactly on the target.
        for (int i = 1; i <= 8; ++i) send(QEvent::MouseMove, a + (b - a) * i / 8, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::NoButton);
    }
    // Right-click on the titles, then a click on the column's entry of the menu; the entries
    // offered are answered.
    static QStringList toggleColumn(TDBGrid *grid, const QString &title)
    {
        // The titles have their own viewport, and the event goes there as a right-click would. A
        // title that matches no entry changes nothing: the menu is closed and its entries are
        // still returned.
        QHeaderView *h = grid->horizontalHeader();
        const QPoint p(5, h->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, h->viewport()->mapToGlobal(p));
        QApplication::sendEvent(h->viewport(), &e);
        QMenu *menu = nullptr;
        // Menus from earlier calls may still be children of the grid, so only the visible one
        // counts.
        for (QMenu *m : grid->findChildren<QMenu *>(q("pmColunas")))
            if (m->isVisible()) menu = m;
        if (!menu) {
            ADD_FAILURE() << "no menu of the columns";
            return {};
        }
        QStringList offered;
        QAction *target = nullptr;
        for (QAction *a : menu->actions()) {
            offered << a->text();
            if (a->text() == title) target = a;
        }
        if (target) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
        else menu->close();
        // Lets the click's effects and the closing of the menu finish before the caller looks at
        // the columns.
        QApplication::processEvents();
        return offered;
    }
    // Runs open(), and whileShown on the dialog of class W once it is shown and active; a guard
    // fails and closes a dialog that stays open.
    template <typename W> void withDialog(const std::function<void()> &open, const std::function<void(W *)> &whileShown)
    {
        // open() may not return until the dialog closes, so the work on the dialog is done by a
        // timer that fires inside the dialog's own event loop.
        bool ran = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            W *w = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = dynamic_cast<W *>(top); d && d->isVisible()) w = d;
            if (!w) return;
            // Stopped before anything else, because the wait and the callback below process events
            // too and would otherwise enter this handler again.
            poll.stop();
            ran = true;
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w)) ADD_FAILURE() << "the dialog never became active";
            whileShown(w);
            // A dialog left open would keep open() from ever returning, so it is reported and
            // rejected here.
            if (w->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                w->reject();
            }
        });
        poll.start();
        open();
        poll.stop();
        EXPECT_TRUE(ran) << "the dialog was never shown";
    }
    QStringList descriptions()
    {
        // Read from the table and not from the grid, so a row counts only if it was really saved.
        // Each is given as customer and text, such as "2 CHOPE QUENTE".
        QStringList rows;
        for (const auto &row : conn().Select(q("SELECT Cliente, Descrição FROM Ocorrencias ORDER BY Código")).rows)
            rows << row.value(0).toString() + u' ' + row.value(1).toString();
        return rows;
    }
    static QString gridSection(const QString &section)
    {
        // The file is opened afresh at each call. The default text tells a section that was never
        // written from one holding an empty value.
        Funcoes::TIniFile grids(GridLayout::GetGridFileName());
        return grids.ReadString(section, q("Colunas"), q("(ausente)"));
    }

    QStringList opened;

private:
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    ScopedEnv dataHome_{"XDG_DATA_HOME"};
    std::pair<bool, bool> savedTyping_{true, true};
};

} // namespace

// The page active when the window closes is active at the next opening, with the grid on it;
// the first page is remembered as no setting at all.
TEST_P(GridBrowser, ThePageActiveAtClosingIsActiveAgain)
{
    auto browser = std::make_unique<T_grOcorrencias>();
    showActive(browser.get());
    EXPECT_EQ(browser->pcGrade->tabText(0), q("(Todos)"));
    EXPECT_EQ(browser->grGrade->parentWidget(), browser->tsTodos);
    clickTab(browser->pcGrade, 1);
    EXPECT_EQ(browser->grGrade->parentWidget(), browser->tsAbertas) << "the one grid follows the page";
    EXPECT_TRUE(browser->grGrade->isVisible());
    browser->close();
    EXPECT_EQ(Funcoes::ReadLocalConfig(q("_grOcorrencias"), q("pcGrade.AtivePageIndex"), q("(ausente)")), q("1"));

    // The new browser is built before the assignment destroys the old one, so the page it finds
    // must have been stored by close() and not by the destructor.
    browser = std::make_unique<T_grOcorrencias>();
    showActive(browser.get());
    EXPECT_EQ(browser->pcGrade->currentIndex(), 1);
    EXPECT_EQ(browser->grGrade->parentWidget(), browser->tsAbertas);
    // The second page applies no filter in this browser, so all three rows remain, the closed one
    // included.
    EXPECT_EQ(browser->grGrade->Model()->rowCount(), 3);
    clickTab(browser->pcGrade, 0);
    browser->close();
    // Going back to the first page has to remove the "1" stored earlier, not write a "0" over it.
    EXPECT_EQ(Funcoes::ReadLocalConfig(q("_grOcorrencias"), q("pcGrade.AtivePageIndex"), q("(ausente)")), q("(ausente)"));
}

// Embedded in a customer's window with the master field "Cliente": its settings stay under
// its own name + "_Cliente", the customer's column is never shown (not after reopening for
// another customer, not in the columns' menu, not in the export), and a new occurrence
// belongs to the customer shown.
TEST_P(GridBrowser, EmbeddedWithAMasterFieldKeepsItsSettingsApartAndNeverShowsThatColumn)
{
    const QString sql = q("SELECT Código, Cliente, Descrição, Situação FROM Ocorrencias WHERE Cliente = :Cliente "
                          "ORDER BY Código");
    // Each round picks a page that the next one must find. The first starts on page 0, that is 1 -
    // 1, and leaves page 1; the second starts on page 1 and leaves page 0, so no page setting
    // remains at the end.
    for (int page : {1, 0}) {
        auto host = std::make_unique<QWidget>();
        host->setObjectName(q("fmCliente"));
        auto *browser = new T_grOcorrencias(sql, host.get());
        // With a parent but plain widget flags the browser is part of the host, not a window of
        // its own.
        browser->setWindowFlags(Qt::Widget);
        (new QVBoxLayout(host.get()))->addWidget(browser);
        // The master field comes before the value and the opening: it gives the browser the name
        // its settings are kept under, and names the column to leave out.
        browser->SetMasterField(q("Cliente"));
        browser->MasterValue = 1;
        // Runs the statement for customer 1, who has two of the three rows.
        browser->Reopen();
        EXPECT_EQ(browser->objectName(), q("_grOcorrencias_Cliente"));
        showActive(host.get());
        EXPECT_EQ(browser->pcGrade->currentIndex(), 1 - page) << "as the previous opening left it";
        EXPECT_EQ(browser->grGrade->Model()->rowCount(), 2);
        EXPECT_EQ(shownTitles(browser->grGrade), (QStringList{q("Código"), q("Descrição"), q("Situação")}));
        EXPECT_EQ(toggleColumn(browser->grGrade, q("(nenhuma)")), (QStringList{q("Código"), q("Descrição"), q("Situação")}))
            << "the customer's column is not offered";

        browser->MasterValue = 2;
        browser->Reopen();
        // Customer 2 starts with one row. The occurrence entered in the first round makes it two
        // in the second.
        EXPECT_EQ(browser->grGrade->Model()->rowCount(), page == 1 ? 1 : 2);
        EXPECT_EQ(shownTitles(browser->grGrade), (QStringList{q("Código"), q("Descrição"), q("Situação")}));
        const QString file = browser->ExportGrid();
        const QMap<QString, QString> cells = sheetCells(file);
        // With Cliente left out, Código, Descrição and Situação fill A to C, so anything in D1
        // would be a fourth column.
        EXPECT_EQ(cells.value(q("B1")), q("Descrição"));
        EXPECT_FALSE(cells.contains(q("D1"))) << "no customer column";
        // The export goes to a folder outside the test's control, so the file is removed by hand.
        QFile::remove(file);

        if (page == 1) {
            // Novo: continuous entry of the customer's occurrences
            withDialog<DialogoOcorrencia>([&] { browser->buNovo->click(); }, [&](DialogoOcorrencia *d) {
                // The new row already carries the current master value, although the operator has
                // entered nothing.
                EXPECT_EQ(d->tb->FieldByName(q("Cliente"))->AsInteger(), 2);
                d->findChild<QWidget *>(q("edDescricao"))->setFocus(Qt::OtherFocusReason);
                type(q("GELO EM FALTA"));
                press(Qt::Key_F12);
                EXPECT_TRUE(d->isVisible()) << "a new row waits for the next occurrence";
                // Escape may only give up the empty new row and leave the dialog open, so the
                // cancel button is pressed if it is still visible. Otherwise the guard in
                // withDialog would report it.
                press(Qt::Key_Escape);
                if (d->isVisible()) d->buCancelar->click();
            });
            EXPECT_EQ(browser->grGrade->Model()->rowCount(), 2) << "the grid shows the new occurrence";
        }
        clickTab(browser->pcGrade, page);
        // The host is destroyed without a call to close(), so the browser must store its settings
        // on this path as well. The browser is the host's child and goes with it.
        host.reset();
    }
    // The row saved last has the highest Código, and it must belong to customer 2 even though the
    // customer was never typed.
    EXPECT_EQ(descriptions().last(), q("2 GELO EM FALTA"));
    EXPECT_EQ(Funcoes::ReadLocalConfig(q("_grOcorrencias_Cliente"), q("pcGrade.AtivePageIndex"), q("(ausente)")),
              q("(ausente)"));
    EXPECT_NE(Funcoes::ReadLocalConfig(q("_grOcorrencias_Cliente"), q("Window"), q("(ausente)")), q("(ausente)"));
    EXPECT_EQ(Funcoes::ReadLocalConfig(q("_grOcorrencias"), q("Window"), q("(ausente)")), q("(ausente)"))
        << "the stand-alone browser's settings are untouched";
    EXPECT_FALSE(gridSection(q("_grOcorrencias_Cliente.grGrade")).contains(q("Cliente,")));
}

// Each button refuses, with its apology and without opening a dialog, when the browser lacks
// what it needs.
TEST_P(GridBrowser, ButtonsApologiseWithoutDialogClassKeyOrDataset)
{
    // Each case takes one thing away from an otherwise complete browser, so the apology can only
    // be about that one thing.
    struct Case {
        const char *name;
        std::function<void(T_grOcorrencias &)> prepare;
        const char *button;
        const char *apology;   // "" : nothing happens
    };
    const auto noClass = [](T_grOcorrencias &b) { b.EditFormClass = {}; };
    // The class stays set and the rows can be read, but the table they come from has no key to
    // find a row by.
    const auto noKey = [](T_grOcorrencias &b) { b.qeDados->SetSQL(q("SELECT Código, Descrição FROM SemChave")); };
    const auto noDataSet = [](T_grOcorrencias &b) { b.grGrade->SetDataSource(nullptr); };
    const Case cases[] = {
        {"sem classe", noClass, "buNovo", "Desculpe, formulário de edição não informado."},
        {"sem classe", noClass, "buEditar", "Desculpe, formulário de edição não informado."},
        {"sem classe", noClass, "buExcluir", "Desculpe, formulário de edição não informado."},
        {"sem classe", noClass, "buVisualizar", "Desculpe, formulário de edição não informado."},
        {"sem chave", noKey, "buEditar", "Desculpe, campos da chave de localização não informada."},
        {"sem chave", noKey, "buExcluir", "Desculpe, chave de localização não informada."},
        {"sem chave", noKey, "buVisualizar", "Desculpe, chave de localização não informada."},
        {"sem dataset", noDataSet, "buEditar", "Desculpe, dataset do grid não informado."},
        {"sem dataset", noDataSet, "buExcluir", "Desculpe, dataset do grid não informado."},
        {"sem dataset", noDataSet, "buVisualizar", ""},   // a grid without rows views nothing
    };
    for (const Case &c : cases) {
        T_grOcorrencias browser;
        // Done before the window is shown, so the browser opens already lacking what the case
        // removes.
        c.prepare(browser);
        showActive(&browser);
        // Each case counts its own boxes only, and none from the opening of the window.
        boxes().clear();
        auto *button = browser.findChild<QPushButton *>(q(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        button->setFocus(Qt::OtherFocusReason);
        // Pressed from the keyboard on the focused button, which takes the same path as an
        // operator using Space.
        press(Qt::Key_Space, Qt::NoModifier, q(" "));
        // An empty apology means that no box at all is expected, not a box without text.
        EXPECT_EQ(boxes().texts(), *c.apology ? QStringList{q(c.apology)} : QStringList{}) << c.name << ' ' << c.button;
        // The counter is not reset between cases, so a dialog built in one of them also fails
        // those that follow.
        EXPECT_EQ(DialogoOcorrencia::created, 0) << c.name << ' ' << c.button;
    }
}

// Editar opens the dialog on the focused row; double-click views the row clicked.
TEST_P(GridBrowser, EditAndDoubleClickOpenTheDialogOnTheRow)
{
    T_grOcorrencias browser;
    showActive(&browser);
    browser.grGrade->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Down);
    // The rows are ordered by Código, so one step down reaches the second. The checks on the
    // dialog are worth nothing if the grid is on another row.
    ASSERT_EQ(browser.qeDados->RecNo(), 2);
    withDialog<DialogoOcorrencia>([&] { browser.buEditar->click(); }, [&](DialogoOcorrencia *d) {
        EXPECT_EQ(d->Mode(), ds::mdEdit);
        EXPECT_EQ(d->tb->FieldByName(q("Descrição"))->AsString(), q("CHOPE QUENTE"));
        EXPECT_EQ(d->GridView, browser.grGrade);
        // Cancelling leaves the data as it was and lets the click on buEditar return.
        d->buCancelar->click();
    });
    EXPECT_EQ(browser.qeDados->RecNo(), 2);

    const QHeaderView *h = browser.grGrade->horizontalHeader();
    // A few pixels inside the Descrição cell of the first row, in the viewport's coordinates. The
    // focus is on the second row at this point, so the dialog shows whether the row clicked was
    // taken.
    const QPoint cell(h->sectionViewportPosition(2) + 5, browser.grGrade->rowViewportPosition(0) + 3);
    withDialog<DialogoOcorrencia>([&] {
        // A real double-click begins with a single one, which moves the grid to the row.
        QTest::mouseClick(browser.grGrade->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(browser.grGrade->viewport(), Qt::LeftButton, {}, cell);
    },
                                  [&](DialogoOcorrencia *d) {
                                      EXPECT_EQ(d->Mode(), ds::mdView);
                                      EXPECT_EQ(d->tb->FieldByName(q("Descrição"))->AsString(), q("PORTA EMPERRADA"));
                                      d->buCancelar->click();
                                  });
    EXPECT_EQ(DialogoOcorrencia::created, 2);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// The export holds the grid's shown columns in the order shown and its rows; the caption's
// slash stays out of the file's path; the desktop's program is asked to open it.
TEST_P(GridBrowser, ExportWritesTheShownColumnsAndRows)
{
    T_grOcorrencias browser;
    showActive(&browser);
    toggleColumn(browser.grGrade, q("Código"));
    // With Código hidden the order is Cliente, Descrição, Situação. The drag puts Situação first,
    // so the export can match neither the statement's order nor its full set of columns.
    dragTitle(browser.grGrade, q("Situação"), q("Cliente"));
    ASSERT_EQ(shownTitles(browser.grGrade), (QStringList{q("Situação"), q("Cliente"), q("Descrição")}));
    browser.buExcel->click();
    ASSERT_EQ(opened.size(), 1);
    const QFileInfo file(opened.first());
    // absolutePath() ends without a slash and the export folder with one, so it is added before
    // comparing.
    EXPECT_EQ(file.absolutePath() + u'/', DataBaseForm::ExportFolder());
    // The caption is "Ocorrências/Clientes"; its slash has become an underscore, or the file would
    // land in a folder named "Ocorrências". What follows this prefix is left open.
    EXPECT_TRUE(file.fileName().startsWith(q("Ocorrências_Clientes_"))) << file.fileName().toStdString();
    const QMap<QString, QString> cells = sheetCells(file.filePath());
    const QStringList expected{q("A1=Situação"), q("B1=Cliente"), q("C1=Descrição"),
                               q("A2=ABERTA"),   q("B2=1"),       q("C2=PORTA EMPERRADA"),
                               q("A3=FECHADA"),  q("B3=2"),       q("C3=CHOPE QUENTE"),
                               q("A4=ABERTA"),   q("B4=1"),       q("C4=TROCO ERRADO")};
    QStringList got;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) got << it.key() + u'=' + it.value();
    // The map lists A1, A2, A3 and so on by column, while the expected cells are written row by
    // row. Sorting both makes the order irrelevant.
    got.sort();
    QStringList want = expected;
    want.sort();
    EXPECT_EQ(got, want);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// The operator's hidden column, order and width come back at the next opening, after every
// reopening of the rows too; the grid tagged 1 is neither arranged nor stored.
TEST_P(GridBrowser, ArrangedColumnsSurviveClosingAndReopening)
{
    // Kept outside the block because the second browser has to show the same width after the first
    // is gone.
    int widened = 0;
    {
        T_grOcorrencias browser;
        showActive(&browser);
        TDBGrid *grid = browser.grGrade;
        EXPECT_EQ(toggleColumn(grid, q("Cliente")), (QStringList{q("Código"), q("Cliente"), q("Descrição"), q("Situação")}));
        dragTitle(grid, q("Situação"), q("Código"));
        EXPECT_EQ(shownTitles(grid), (QStringList{q("Situação"), q("Código"), q("Descrição")}));
        // the edge at the right of Descrição dragged 60 pixels on
        QHeaderView *h = grid->horizontalHeader();
        // The logical index follows the statement (Código 0, Cliente 1, Descrição 2, Situação 3)
        // and does not change when titles are hidden or moved.
        const int logical = 2;
        widened = h->sectionSize(logical) + 60;
        // The last pixel inside the section is within the header's grip, so pressing there resizes
        // the column instead of moving it.
        const QPoint edge(h->sectionViewportPosition(logical) + h->sectionSize(logical) - 1, h->height() / 2);
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
            QMouseEvent e(type, p, h->viewport()->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &e);
        };
        send(QEvent::MouseButtonPress, edge, Qt::LeftButton);
        send(QEvent::MouseMove, edge + QPoint(30, 0), Qt::LeftButton);
        // The offset is counted from the press and not from the previous move, so the column grows
        // by 60 in all: 100 would become 160.
        send(QEvent::MouseMove, edge + QPoint(60, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, edge + QPoint(60, 0), Qt::NoButton);
        EXPECT_EQ(h->sectionSize(logical), widened);

        // Hides Código in the summary grid. Since that grid is not stored, the next browser must
        // show the column again.
        browser.grResumo->horizontalHeader()->hideSection(0);   // the form's own doing
        // A grid without an arrangement offers no menu of columns, and its titles cannot be
        // dragged.
        EXPECT_EQ(browser.grResumo->horizontalHeader()->contextMenuPolicy(), Qt::DefaultContextMenu);
        EXPECT_FALSE(browser.grResumo->horizontalHeader()->sectionsMovable());
        browser.Reopen();
        EXPECT_EQ(shownTitles(grid), (QStringList{q("Situação"), q("Código"), q("Descrição")}))
            << "reopening the rows keeps the arrangement";
        // The arrangement is stored by now at the latest; the block then destroys the browser, so
        // the next one can learn of it only from the file.
        browser.close();
    }
    EXPECT_EQ(gridSection(q("_grOcorrencias.grResumo")), q("(ausente)"));
    EXPECT_NE(gridSection(q("_grOcorrencias.grGrade")), q("(ausente)"));

    T_grOcorrencias browser;
    showActive(&browser);
    EXPECT_EQ(shownTitles(browser.grGrade), (QStringList{q("Situação"), q("Código"), q("Descrição")}));
    // Situação now stands first on screen, yet index 2 is still Descrição, the column that was
    // widened.
    EXPECT_EQ(browser.grGrade->horizontalHeader()->sectionSize(2), widened);
    EXPECT_EQ(shownTitles(browser.grResumo), (QStringList{q("Código"), q("Cliente"), q("Descrição"), q("Situação")}));
    // shown again from the menu, it takes its place
    toggleColumn(browser.grGrade, q("Cliente"));
    // Hiding a column keeps its place in the order. Moving Situação to the front left Cliente
    // between Código and Descrição, and there it reappears.
    EXPECT_EQ(shownTitles(browser.grGrade), (QStringList{q("Situação"), q("Código"), q("Cliente"), q("Descrição")}));
}

// Runs every test above once for each database engine.
INSTANTIATE_ENGINES(GridBrowser);
