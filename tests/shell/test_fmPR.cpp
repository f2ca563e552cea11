// The main window: its menus and title, the child-window opener (existing windows brought
// forward, register forms modal over a maximised grid, failures leaving nothing behind), the
// status line's hint and banner, and closing after the parallel work ends; the menu under the
// user's rights and the window registry, log off, station messages and broadcasts, and the
// unread-message question on both engines.

#include "FormTestSupport.h"
#include "TestDatabase.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "shell/WaitWindows.h"
#include "shell/fmDLSyncSchema.h"
#include "shell/fmPR.h"
#include "shell/fmSplash.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QStatusTipEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// A plain module window (a grid window) and a register form, each counting how it was shown.
class T_fmGrade : public T_fm {
    Q_OBJECT
public:
    explicit T_fmGrade(QWidget *parent = nullptr) : T_fm(parent)
    {
        SaveWindowState = false;   // each case sets the state it needs
        // AfterShow takes a captureless lambda's work here: it touches nothing but the static
        // counter, so it stays valid whatever happens to the form that ran it.
        AfterShow = [](T_fm *) { ++afterShows; };
    }
    // Static because the opener creates the form itself and a test may have no pointer to it.
    // SetUp zeroes it, or the counts of one test would run into the next.
    static inline int afterShows = 0;
};

// A register form that ends itself when it is shown modally, so a modal opening returns without an
// operator. Opened as a child of the work area it stays open like any other window.
class T_fmDB : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDB(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
    // One counter for this class and for T_fmDBBancos, which inherits showEvent; the tests open
    // the derived class and read the count here.
    static inline int modalShows = 0;

protected:
    void showEvent(QShowEvent *event) override
    {
        T_fm::showEvent(event);
        if (isModal()) {
            ++modalShows;
            // The end is left to the event loop, so the form has finished showing before it is
            // closed. With this as the timer's context, the call is dropped if the form is
            // destroyed first.
            QTimer::singleShot(0, this, [this] { done(0); });
        }
    }
};

// Q_OBJECT gives it a class name of its own, so the opener can tell it from T_fmDB while a cast to
// T_fmDB still succeeds. The tests of base and derived windows rest on that.
class T_fmDBBancos : public T_fmDB {
    Q_OBJECT
public:
    using T_fmDB::T_fmDB;
};

// One line edit needs far less than 700 by 450, so a window opened at its layout's minimum is
// easily told from one opened at the size set here.
class T_fmLargo : public T_fm {
    Q_OBJECT
public:
    explicit T_fmLargo(QWidget *parent = nullptr) : T_fm(parent)
    {
        SaveWindowState = false;
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit(this));
        resize(700, 450);
    }
};

// Throws once the T_fm part exists. The language destroys that part while unwinding, and new never
// yields a pointer, so the opener has to clean up only what it prepared itself.
class T_fmQuebrado : public T_fm {
    Q_OBJECT
public:
    explicit T_fmQuebrado(QWidget *parent = nullptr) : T_fm(parent) { Funcoes::MyExcept(u8("falhou")); }
};

// The messages window of the security subsystem, as that subsystem registers it.
class T_fmDLMensagens : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDLMensagens(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
};

class T_fmDLBackup : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDLBackup(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
};

// The classes the tests register in the window registry; each test leaves none behind.
const QStringList RegisteredClasses = {QStringLiteral("T_fmDLMensagens"), QStringLiteral("T_fmDLBackup"),
                                       QStringLiteral("T_fmSobre"), QStringLiteral("T_fmDLConfiguracoes")};

// Every name except T_fmDLBackup builds a T_fmDLMensagens, so a further class needs its own branch
// here. It must also be added to RegisteredClasses, because TearDown removes only the names listed
// there.
void registerChild(const QString &className)
{
    Janelas::Registra(
        className,
        [className](QWidget *parent) -> QWidget * {
            if (className == QLatin1String("T_fmDLBackup")) return new T_fmDLBackup(parent);
            return new T_fmDLMensagens(parent);
        },
        Janelas::TModo::Filha);
}

// A bare QDialog is enough: the tests that use it look at whether the menu item shows and do not
// open the window.
void registerModal(const QString &className)
{
    Janelas::Registra(className, [](QWidget *parent) { return new QDialog(parent); });
}

// Bits 0 and 1, that is 1 | 2 = 3. Caixas holds bits 0 and 3, 1 | 8 = 9; the shared bit 0 means
// that belonging to some group is not what tells the two users apart.
constexpr quint32 Administradores = 1u | (1u << 1);
constexpr quint32 Caixas = 1u | (1u << 3);

// A user logged in as the login leaves him.
void logIn(const QString &code, const QString &name, quint32 groups)
{
    // The session is changed in place and is seen by the whole program, which is why both fixtures
    // keep a copy and put it back in TearDown.
    Funcoes::InfoSessao().TrocaUsuario(code, name, groups);
    Funcoes::InfoSessao().Logado = true;
}

// Whether an item is on the screen when its menus are opened: visible in every menu above it.
bool shown(QAction *item)
{
    if (!item->isVisible()) return false;
    // Climbs from the item to the menu holding it, then to that menu's own action, until it meets
    // the menu bar. For meArqProcSincronizar the way is meArqProcedimentos, meArquivo, bar; one
    // hidden step on it makes the answer false.
    const QList<QObject *> menus = item->associatedObjects();
    // An action taken out of its menu still reports itself visible, so having no place at all must
    // count as not shown.
    if (menus.isEmpty()) return false;
    for (QObject *o : menus) {
        if (qobject_cast<QMenuBar *>(o)) return true;
        if (auto *menu = qobject_cast<QMenu *>(o)) return shown(menu->menuAction());
    }
    return false;
}

// Chooses a menu item as the operator does: Alt and the menu's letter open the menu, each
// sub-menu is pointed at and opened with the right arrow, and Enter on the item chooses it.
void choose(QMainWindow *main, Qt::Key letter, const QList<QMenu *> &path, QAction *item)
{
    // The asserts leave only this function, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a menu that never opened.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, letter, Qt::AltModifier);
    QMenu *menu = path.first();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); })) << "Alt did not open the menu";
    // Starts at 1 because Alt has already opened the first menu. With {meArquivo,
    // meArqProcedimentos} the loop runs once and ends with menu on the sub-menu that holds the
    // item.
    for (qsizetype i = 1; i < path.size(); ++i) {
        menu->setActiveAction(path[i]->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        menu = path[i];
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    }
    menu->setActiveAction(item);
    // Enter chooses whatever is active, so without this check an item missing from the menu could
    // let the key trigger nothing or a neighbour.
    ASSERT_EQ(menu->activeAction(), item) << "the item is not on the menu";
    QTest::keyClick(menu, Qt::Key_Return);
}

class FmPR : public FormTestBase {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        // A copy, taken before any test logs in or renames the computer.
        session_ = Funcoes::InfoSessao();
        Funcoes::SetApplicationTitle(u8("GestãoBar"));
        T_fmSplash::BusinessName = [] { return u8("Bar do Zé"); };
        T_fmGrade::afterShows = 0;
        T_fmDB::modalShows = 0;
        now_ = 1000000;
        // Hint times are measured on now_, so a test moves time by adding to it. The lambda holds
        // this fixture's address and must be removed before the fixture goes.
        WaitWindows::SetClock([this] { return now_; });
        // Built after the title and the business name are set, because the window composes its
        // caption from both: "GestãoBar ~ Bar do Zé".
        main_ = new T_fmPR;
        main_->resize(900, 600);
        main_->show();
    }
    void TearDown() override
    {
        // The window goes first, while the session, hooks and registry it may use are still in
        // place. After that each global is put back, so that the next test starts from the same
        // state.
        delete main_;
        for (const QString &c : RegisteredClasses) Janelas::Remove(c);
        Funcoes::InfoSessao() = session_;
        T_fmPR::StartProgram = {};
        T_fmSplash::BusinessName = {};
        T_fmPR::RunningBackups = {};
        WaitWindows::SetClock({});
        Funcoes::SetApplicationTag(0);
        Funcoes::SetApplicationTitle({});
        FormTestBase::TearDown();
    }
    // Counts the frames in the work area. A form shown modally has no frame there, which lets the
    // tests tell the two ways of opening apart.
    int subWindows() const { return int(main_->mdiArea->subWindowList().size()); }
    // The window as the program builds it after the login and the registrations.
    void recreate()
    {
        // Registrations and rights are applied while the window is built, so a test that changes
        // them needs a new one. The old one is deleted first, leaving a single main window at a
        // time.
        delete main_;
        main_ = new T_fmPR;
        main_->resize(900, 600);
        main_->show();
        main_->tmPrincipal->stop();   // the tests tick it themselves
    }

    T_fmPR *main_ = nullptr;
    qint64 now_ = 0;
    Funcoes::TInfoSessao session_;
};

TEST_F(FmPR, CreationWiresTitleMenusAndMainForm)
{
    EXPECT_EQ(main_->windowTitle(), u8("GestãoBar ~ Bar do Zé"));
    EXPECT_EQ(T_fmPR::Instance(), main_);
    EXPECT_EQ(fm::MainForm(), main_);
    EXPECT_EQ(fm::WindowMenu(), main_->meJanelas);
    QStringList menus;
    // The bar also holds menus that are hidden because nothing in them can be opened, such as
    // meAjuda, so only visible ones are compared.
    for (QAction *a : main_->menuBar()->actions())
        if (a->isVisible()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{u8("&Arquivo"), u8("&Janelas")}));
    // Without children the window items are off.
    EXPECT_FALSE(main_->meJanFecharTodas->isEnabled());
    EXPECT_FALSE(main_->meJanProximaJanela->isEnabled());
    EXPECT_EQ(main_->sbPanels[0]->text(), T_fmPR::Banner());
}

TEST_F(FmPR, OpeningAnOpenWindowBringsItForward)
{
    T_fmGrade *grade = nullptr;
    main_->OpenChildForm(grade);
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(subWindows(), 1);
    EXPECT_EQ(T_fmGrade::afterShows, 1) << "the after-show step runs once the child is placed";
    EXPECT_TRUE(main_->meJanFecharTodas->isEnabled());
    // Going to the next window needs two of them: with one child only the close-all item is on,
    // and the second child turns this one on.
    EXPECT_FALSE(main_->meJanProximaJanela->isEnabled());

    T_fmDBBancos *bancos = nullptr;
    main_->OpenChildForm(bancos);
    ASSERT_NE(bancos, nullptr);
    EXPECT_TRUE(main_->meJanProximaJanela->isEnabled());

    // The form's parent is its frame in the work area, and the frame is what gets minimised.
    // Bringing the form forward must therefore restore the frame as well as activate it.
    bancos->parentWidget()->showMinimized();
    T_fmDBBancos *again = nullptr;
    main_->OpenChildForm(again);
    EXPECT_EQ(again, nullptr) << "the caller's reference is left as it was";
    EXPECT_EQ(subWindows(), 2);
    EXPECT_FALSE(bancos->parentWidget()->isMinimized());
    EXPECT_EQ(main_->mdiArea->activeSubWindow()->widget(), bancos);
    // A derived window answers for its base class too.
    T_fmDB *base = nullptr;
    // The open T_fmDBBancos is also a T_fmDB, so it satisfies the request and the count stays at
    // 2.
    main_->OpenChildForm(base);
    EXPECT_EQ(subWindows(), 2);
}

// A child cascaded below the last one, or larger than the area, is placed whole inside it.
TEST_F(FmPR, ChildrenOpenWholeInsideTheArea)
{
    // Small on purpose, so that a cascaded second child would reach past the edge unless the
    // opener moves or shrinks it.
    main_->resize(560, 420);
    QApplication::processEvents();
    T_fmGrade *grade = nullptr;
    main_->OpenChildForm(grade);
    T_fmDBBancos *bancos = nullptr;
    main_->OpenChildForm(bancos);
    ASSERT_TRUE(grade && bancos);
    const QRect area = main_->mdiArea->viewport()->rect();
    for (QMdiSubWindow *sub : main_->mdiArea->subWindowList()) {
        if (sub->isMaximized()) continue;
        // A child whose minimum size exceeds the area cannot be whole inside it, so it is left
        // out. The minimum depends on fonts and style, hence a measurement instead of a fixed
        // expectation.
        const bool fits = sub->minimumWidth() <= area.width() && sub->minimumHeight() <= area.height();
        if (fits) {
            EXPECT_TRUE(area.contains(sub->geometry())) << sub->widget()->metaObject()->className();
        }
    }
}

// A window opens in the work area at the size it chose for itself, not at its layout's least.
TEST_F(FmPR, AChildOpensAtTheSizeItChose)
{
    // Leaves room for 700 by 450 plus the frame; in a smaller area the child would have to shrink
    // and the size check would mean nothing.
    main_->resize(1200, 900);
    QApplication::processEvents();
    T_fmLargo *largo = nullptr;
    main_->OpenChildForm(largo);
    ASSERT_NE(largo, nullptr);
    QApplication::processEvents();
    // The form itself has the chosen size. The frame around it is larger, and it is the frame that
    // must fit in the viewport.
    EXPECT_EQ(largo->size(), QSize(700, 450));
    EXPECT_TRUE(main_->mdiArea->viewport()->rect().contains(largo->parentWidget()->geometry()));
}

// A register rejected (Cancel or Esc in browse) closes: the frame goes with the form, no empty
// frame stays in the work area.
TEST_F(FmPR, AChildClosedByItsCancelTakesItsFrameAlong)
{
    T_fmDBBancos *bancos = nullptr;
    main_->OpenChildForm(bancos);
    ASSERT_NE(bancos, nullptr);
    ASSERT_EQ(subWindows(), 1);
    // Becomes null when the form is destroyed, whereas bancos would keep a dangling address that
    // cannot be tested.
    QPointer<T_fmDBBancos> form = bancos;
    form->reject();   // what Cancel and Esc do on a dialog-framed register
    // Frame and form may be freed later by the event loop, so both conditions are waited for, up
    // to two seconds each.
    EXPECT_TRUE(QTest::qWaitFor([&] { return subWindows() == 0; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 2000)) << "the closed form is freed";
}

// In a window of the work area, Alt and a caption's letter reach that caption's control even
// when a main menu has the same letter; other letters still open the menus.
TEST_F(FmPR, ACaptionLetterOfAChildWinsOverTheMenusLetter)
{
    // The controls belong to the window built in the factory below and die with it; guarded
    // pointers also show whether the factory ran at all.
    QPointer<QLineEdit> janela, outro;
    QPointer<QCheckBox> banco;
    main_->OpenChildByClass(u8("TJanelaDeLetras"), [&]() -> QWidget * {
        auto *w = new QWidget;
        auto *layout = new QFormLayout(w);
        janela = new QLineEdit;
        auto *rotulo = new QLabel(u8("&Janela:"));
        // addRow makes a buddy only for a label it creates from text. This label is ready-made, so
        // without this line its letter would lead nowhere.
        rotulo->setBuddy(janela);
        layout->addRow(rotulo, janela);
        outro = new QLineEdit;
        layout->addRow(u8("Outro:"), outro);
        banco = new QCheckBox(u8("&Banco"));
        layout->addRow(banco);
        return w;
    });
    ASSERT_TRUE(janela && outro && banco);
    // The focus starts on the field without a letter, so Alt+J has to move it, and a key that did
    // nothing would be noticed.
    outro->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outro->hasFocus(); }));
    QTest::keyClick(outro, Qt::Key_J, Qt::AltModifier);
    EXPECT_TRUE(janela->hasFocus());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the Janelas menu opened";
    QTest::keyClick(janela, Qt::Key_B, Qt::AltModifier);
    // The tick can arrive after keyClick returns, so it is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return banco->isChecked(); }));
    EXPECT_TRUE(banco->hasFocus());
    // "Arquivo" has a letter the window does not use.
    QTest::keyClick(banco, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    // An open menu would keep taking the input meant for later tests.
    if (QWidget *menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_Escape);
}

TEST_F(FmPR, RegisterFormIsModalOnlyOverAMaximisedNonRegisterWindow)
{
    struct Case {
        const char *name;
        bool openGrid, maximiseGrid, openRegister, maximiseRegister;
        // The expected result: true means the register form was run modally and is gone when the
        // opener returns.
        bool modal;
    };
    const std::vector<Case> cases = {
        {"maximised grid", true, true, false, false, true},
        {"grid not maximised", true, false, false, false, false},
        {"only a maximised register form", false, false, true, true, false},
        {"no child", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The frames of the previous case are freed through the event loop, so events are
        // processed before the count is required to be 0.
        main_->mdiArea->closeAllSubWindows();
        QApplication::processEvents();
        ASSERT_EQ(subWindows(), 0);
        // Cleared in each round because the first case leaves it at 1.
        T_fmDB::modalShows = 0;
        if (c.openGrid) {
            T_fmGrade *grade = nullptr;
            main_->OpenChildForm(grade);
            // Each case sets the state of its children itself.
            if (c.maximiseGrid) grade->parentWidget()->showMaximized();
            else grade->parentWidget()->showNormal();
        }
        if (c.openRegister) {
            T_fmDB *db = nullptr;
            main_->OpenChildForm(db);
            if (c.maximiseRegister) db->parentWidget()->showMaximized();
            else db->parentWidget()->showNormal();
        }
        const int before = subWindows();
        // An open T_fmDB is not a T_fmDBBancos, so the request is not answered by bringing it
        // forward. In the third case the count therefore goes from 1 to 2.
        T_fmDBBancos *bancos = nullptr;
        main_->OpenChildForm(bancos);
        EXPECT_EQ(T_fmDB::modalShows, c.modal ? 1 : 0);
        // With the maximised grid the count stays at 1 and one modal showing is recorded. With the
        // grid at normal size it goes from 1 to 2, none is recorded and bancos points at the new
        // child.
        EXPECT_EQ(subWindows(), before + (c.modal ? 0 : 1));
        EXPECT_EQ(bancos == nullptr, c.modal) << "a released modal window leaves no reference";
    }
}

TEST_F(FmPR, FailedCreationLeavesNothingBehind)
{
    // The address is never used as a T_fmQuebrado. It only makes the reference non-null, so that
    // the null expected below must come from the opener.
    T_fmQuebrado *quebrado = reinterpret_cast<T_fmQuebrado *>(main_);   // any stale value
    EXPECT_THROW(main_->OpenChildForm(quebrado), Exception);
    EXPECT_EQ(quebrado, nullptr);
    // The throw must not leave a wait cursor or a frozen window, which would outlast the failed
    // attempt and make the program look hung.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main_->updatesEnabled());
    EXPECT_EQ(subWindows(), 0);
}

TEST_F(FmPR, NothingOpensWhileTheApplicationTerminates)
{
    // The tag is global; TearDown sets it back to 0, without which no later test could open a
    // window.
    Funcoes::SetApplicationTag(Funcoes::ApplicationTerminatingTag);
    T_fmGrade *grade = nullptr;
    main_->OpenChildForm(grade);
    T_fmDBBancos *modal = nullptr;
    T_fmPR::OpenModalForm(modal);
    EXPECT_EQ(grade, nullptr);
    EXPECT_EQ(subWindows(), 0);
    EXPECT_EQ(T_fmDB::modalShows, 0);
    // Called directly, so the check does not depend on how soon the real timer fires.
    main_->tmPrincipalTimer();
    EXPECT_FALSE(main_->tmPrincipal->isActive()) << "the status timer stops";
}

TEST_F(FmPR, HintShowsThirtySecondsThenTheBannerReturns)
{
    // The text before the bar is the short hint and the text after it the long one; the status
    // line takes the long one.
    QStatusTipEvent tip(u8("Cadastro de clientes|Abre o cadastro de clientes"));
    QApplication::sendEvent(main_, &tip);
    EXPECT_EQ(main_->sbPanels[0]->text(), u8("Abre o cadastro de clientes"));
    EXPECT_EQ(main_->StatusIcon(), 22);
    // By default QMainWindow shows a status tip as a temporary message of the status bar, which
    // would cover the panels.
    EXPECT_TRUE(main_->statusBar()->currentMessage().isEmpty()) << "the panels stay visible";

    // The limit is inclusive: at exactly 30,000 ms the hint is still shown, and one millisecond
    // more brings the banner back.
    now_ += 30 * 1000;
    main_->tmPrincipalTimer();
    EXPECT_EQ(main_->sbPanels[0]->text(), u8("Abre o cadastro de clientes"));
    now_ += 1;
    main_->tmPrincipalTimer();
    EXPECT_EQ(main_->sbPanels[0]->text(), T_fmPR::Banner());
    EXPECT_EQ(main_->StatusIcon(), 21);

    // Leaving the item (an empty tip) gives the banner back at once.
    QApplication::sendEvent(main_, &tip);
    // Braces are needed: with round brackets this would declare a function and not an event.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(main_, &none);
    EXPECT_EQ(main_->sbPanels[0]->text(), T_fmPR::Banner());
}

TEST_F(FmPR, ClosingWaitsForRunningBackupsAndTakesTheChildren)
{
    T_fmGrade *grade = nullptr;
    main_->OpenChildForm(grade);
    QPointer<T_fmGrade> watched(grade);
    int backups = 3, looks = 0;
    T_fmPR::RunningBackups = [&] {
        ++looks;
        // Gives 3, 2, 1 and then 0, lowering the counter after each answer. The window can close
        // only once it has seen the 0, which takes at least four looks.
        return backups > 0 ? backups-- : 0;
    };
    EXPECT_TRUE(main_->close());
    EXPECT_EQ(backups, 0);
    EXPECT_GE(looks, 4);
    QApplication::processEvents();
    // The child may be freed by the event loop after close returns, so events are processed before
    // this check.
    EXPECT_TRUE(watched.isNull());
}

TEST_F(FmPR, OpensMaximisedTheFirstTimeThenAsItWasClosed)
{
    const QString section = QStringLiteral("fmPR"), key = QStringLiteral("Window");
    // The fixture asked for 900 by 600, yet with nothing stored the window comes up maximised.
    EXPECT_TRUE(main_->isMaximized()) << "nothing remembered yet";
    EXPECT_TRUE(main_->close());
    // A maximised window is stored as the state alone. A normal one is stored as 0 followed by x,
    // y, width and height, as in "0,40,50,700,480".
    EXPECT_EQ(localConfig(section, key), QStringLiteral("2"));
    // Only a new window reads the stored value. main_ is reassigned so that TearDown deletes the
    // one that is alive.
    delete main_;
    main_ = new T_fmPR;
    main_->show();
    EXPECT_TRUE(main_->isMaximized());

    // A normal window comes back where and as large as it was.
    main_->showNormal();
    main_->setGeometry(40, 50, 700, 480);
    EXPECT_TRUE(main_->close());
    EXPECT_EQ(localConfig(section, key), QStringLiteral("0,40,50,700,480"));
    delete main_;
    main_ = new T_fmPR;
    main_->show();
    EXPECT_FALSE(main_->isMaximized());
    EXPECT_EQ(main_->geometry(), QRect(40, 50, 700, 480));
    EXPECT_TRUE(main_->close());
    // Closed again without being moved. Saving the frame's position but restoring the inner one
    // would shift the window a little at every run, and this would catch it.
    EXPECT_EQ(localConfig(section, key), QStringLiteral("0,40,50,700,480")) << "the same place at every run";
}

// The main window really draws: a grab holds the menu bar and the status line. With
// GESTAOBAR_SCREENSHOTS naming a folder the image is kept there.
TEST_F(FmPR, RendersToAnImage)
{
    T_fmGrade *grade = nullptr;
    main_->OpenChildForm(grade);
    grade->setWindowTitle(u8("Clientes"));
    grade->parentWidget()->setGeometry(20, 20, 420, 260);
    QApplication::processEvents();
    const QImage image = main_->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // A grabbed image is measured in device pixels, so on a scaled screen it is larger than the
    // widget by the pixel ratio.
    EXPECT_EQ(image.size(), main_->size() * main_->devicePixelRatio());
    const QImage menu = main_->menuBar()->grab().toImage();
    // Taken at the far right, half way down, beyond the two short captions, so it gives the bar's
    // plain colour under whatever style is in use.
    const QColor background = menu.pixelColor(menu.width() - 1, menu.height() / 2);
    int ink = 0;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x)
            if (menu.pixelColor(x, y) != background) ++ink;
    // A low threshold, since fonts differ between systems: it only separates drawn captions from a
    // blank bar.
    EXPECT_GT(ink, 40) << "the menu captions left no ink";
    // Unset or empty, the variable leaves the disk untouched.
    if (const QString folder = qEnvironmentVariable("GESTAOBAR_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("principal.png"))));
    }
}

TEST_F(FmPR, MenuItemsCarryTheirNamesTagsAndIcons)
{
    struct Item {
        const char *name;
        const char *caption;
        int tag;
        // The index is compared with the ImageIndex property, and an item without that property
        // counts as -1. Such an item must have no icon either.
        int icon;   // -1: none
    };
    const std::vector<Item> items = {
        {"meArqSeguranca", "Segurança", 0, 15},
        {"meArqSegNovaSenha", "Nova Senha", 1, -1},
        {"meArqSegAuditoria", "Relatório", 0, 16},
        {"meArqMensagens", "Mensagens", 1, 14},
        {"meArqBackups", "Backups", 0, -1},
        {"meArqProcSincronizar", "Sincronizar estruturas", 0, -1},
        {"meArqSair", "Sair", 1, -1},
        {"meAjuSobre", "Sobre o GestãoBar...", 1, -1},
        {"meJanEmCascata", "Em cascata", 1, 18},
        {"meJanLadoALadoVerticalmente", "Lado a lado verticalmente", 1, 20},
        {"meJanLadoaLadoHorizontalmente", "Lado a lado horizontalmente", 1, 19},
        {"meUsuario", "Usuário", 1, -1},
    };
    for (const Item &i : items) {
        SCOPED_TRACE(i.name);
        // Looked up by object name, because the rights and the granted options refer to the items
        // by these names.
        auto *a = main_->findChild<QAction *>(QString::fromLatin1(i.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), u8(i.caption));
        EXPECT_EQ(FuncoesForm::Tag(a), i.tag);
        EXPECT_EQ(a->property("ImageIndex").isValid() ? a->property("ImageIndex").toInt() : -1, i.icon);
        EXPECT_EQ(a->icon().isNull(), i.icon < 0);
    }
    EXPECT_EQ(main_->findChild<QAction *>(QStringLiteral("meAjuAjuda")), nullptr) << "no help file on this system";
}

// Items whose windows nobody registered stay hidden, and so does a menu left empty; once the
// subsystem registers its windows the same items show.
TEST_F(FmPR, ItemsWithoutARegisteredWindowAreHidden)
{
    // The window of SetUp was built with none of these classes registered, so this is the menu
    // before the subsystem exists.
    EXPECT_FALSE(shown(main_->meArqMensagens));
    EXPECT_FALSE(shown(main_->meArqBackups));
    EXPECT_FALSE(shown(main_->meAjuSobre));
    EXPECT_FALSE(main_->meAjuda->menuAction()->isVisible()) << "a menu with nothing to show is hidden";
    EXPECT_FALSE(shown(main_->meArqParametros)) << "the editions give it its window";
    EXPECT_FALSE(shown(main_->GerenciadordeRelatrios2));
    EXPECT_TRUE(shown(main_->meArqSair));
    EXPECT_TRUE(shown(main_->meJanEmCascata));

    registerChild(QStringLiteral("T_fmDLMensagens"));
    registerChild(QStringLiteral("T_fmDLBackup"));
    registerModal(QStringLiteral("T_fmSobre"));
    recreate();
    EXPECT_TRUE(shown(main_->meArqMensagens));
    EXPECT_TRUE(shown(main_->meArqBackups));
    EXPECT_TRUE(shown(main_->meAjuSobre));
    // None of the three registered classes is the window of this item, so it stays hidden: a
    // registration shows its own items only.
    EXPECT_FALSE(shown(main_->meArqParametros));
}

// The rights walk after the login: granted options, the Tag 1 items and the administrators'
// group decide; "Procedimentos" belongs to that group, whatever the user is called.
TEST_F(FmPR, RightsDecideWhatTheMenuShows)
{
    registerChild(QStringLiteral("T_fmDLMensagens"));
    registerChild(QStringLiteral("T_fmDLBackup"));
    registerModal(QStringLiteral("T_fmDLConfiguracoes"));
    // Asks the session at each call, so this one function serves all the cases as different users
    // log in.
    fm::UserIsAdministrator = [] { return Funcoes::InfoSessao().Logado && Funcoes::InfoSessao().Administrador(); };
    struct Case {
        const char *name;
        const char *user;
        quint32 groups;
        QStringList granted;
        bool procedimentos, backups, configuracoes;
    };
    // The second user carries an administrator's name but not the group, and gets nothing. The
    // third shows that a single granted option opens the backups and leaves the other restricted
    // items closed.
    const std::vector<Case> cases = {
        {"administrator", "MARIA", Administradores, {}, true, true, true},
        {"cashier called ADMIN", "ADMIN", Caixas, {}, false, false, false},
        {"cashier granted the backups", "JOSÉ & FILHOS", Caixas, {QStringLiteral("meArqBackups")}, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logIn(QStringLiteral("7"), u8(c.user), c.groups);
        // Set before the window is rebuilt, since the rights are applied then. It refers to the
        // loop's case and is cleared after the loop.
        TDireitos::OpcoesConcedidasHook = [&c] { return c.granted; };
        recreate();
        EXPECT_EQ(shown(main_->meArqProcSincronizar), c.procedimentos);
        // Without the right the whole sub-menu is taken out of meArquivo and not merely hidden.
        EXPECT_EQ(main_->meArquivo->actions().contains(main_->meArqProcedimentos->menuAction()), c.procedimentos);
        EXPECT_EQ(shown(main_->meArqBackups), c.backups);
        EXPECT_EQ(main_->meArqBackups->isEnabled(), c.backups);
        EXPECT_EQ(shown(main_->meArqConGerais), c.configuracoes);
        // The Tag 1 items stay for everybody.
        EXPECT_TRUE(shown(main_->meArqMensagens));
        EXPECT_TRUE(shown(main_->meArqSair));
        EXPECT_TRUE(main_->menuBar()->isVisible());
        QString name = u8(c.user);
        // A single & in a menu text marks the access letter and is not drawn. Doubled, "JOSÉ &
        // FILHOS" becomes "JOSÉ && FILHOS" and reads correctly on the screen.
        name.replace(u'&', QStringLiteral("&&"));
        EXPECT_EQ(main_->meUsuario->text(), name);
        EXPECT_EQ(main_->meArqEfetuarLogoff->text(), u8("Efetuar &logoff de ") + name + u8("..."));
    }
    TDireitos::OpcoesConcedidasHook = nullptr;
}

TEST_F(FmPR, AnItemChosenTwiceBringsItsWindowForward)
{
    registerChild(QStringLiteral("T_fmDLMensagens"));
    registerChild(QStringLiteral("T_fmDLBackup"));
    recreate();
    ASSERT_NO_FATAL_FAILURE(choose(main_, Qt::Key_A, {main_->meArquivo}, main_->meArqMensagens));
    ASSERT_EQ(subWindows(), 1);
    QWidget *mensagens = main_->ChildForms().first();
    EXPECT_STREQ(mensagens->metaObject()->className(), "T_fmDLMensagens");
    ASSERT_NO_FATAL_FAILURE(choose(main_, Qt::Key_A, {main_->meArquivo}, main_->meArqBackups));
    ASSERT_EQ(subWindows(), 2);
    // The backups are in front now, so choosing the messages again has to change the active window
    // for the last check to hold.
    EXPECT_NE(main_->mdiArea->activeSubWindow()->widget(), mensagens);

    ASSERT_NO_FATAL_FAILURE(choose(main_, Qt::Key_A, {main_->meArquivo}, main_->meArqMensagens));
    EXPECT_EQ(subWindows(), 2) << "no second messages window";
    EXPECT_EQ(main_->mdiArea->activeSubWindow()->widget(), mensagens);
}

// Log off, from the user's name or from "Arquivo": the window closes and the program starts
// again, with no arguments, in the folder it first started in.
TEST_F(FmPR, LogOffClosesTheWindowAndStartsTheProgramAgain)
{
    logIn(QStringLiteral("7"), u8("MARIA"), Caixas);
    Funcoes::InfoSessao().PastaInicial = QDir::tempPath();
    for (const char *item : {"meUsuario", "meArqEfetuarLogoff"}) {
        SCOPED_TRACE(item);
        // Each round ends with the window closed, so the next one needs a new window, which also
        // picks up the logged-in user.
        recreate();
        QStringList started;
        // Takes the place of the real start, so no second program runs. It also checks the order
        // from inside, at the moment the start is requested.
        T_fmPR::StartProgram = [&](const QString &program, const QString &folder) {
            EXPECT_FALSE(main_->isVisible()) << "the window closes first";
            started << program << folder;
        };
        QAction *a = main_->findChild<QAction *>(QString::fromLatin1(item));
        if (a == main_->meUsuario) a->trigger();   // the name sits outside the menus
        else ASSERT_NO_FATAL_FAILURE(choose(main_, Qt::Key_A, {main_->meArquivo}, a));
        // One program and one folder: a second start within the same round would add two more
        // entries and fail here.
        EXPECT_EQ(started, (QStringList{QCoreApplication::applicationFilePath(), QDir::tempPath()}));
    }
}

// Lines of the workstation messenger: a broadcast of another computer reaches the receivers of
// its class in this program; the rest is not for them.
TEST_F(FmPR, BroadcastsOfOtherComputersReachTheReceiversOfTheirClass)
{
    // This computer's own name. Lines that carry it, in either case, are echoes of what it sent
    // and must be dropped.
    Funcoes::InfoSessao().NomeDaRede = QStringLiteral("CAIXA1");
    QList<Funcoes::TStationMessage> received;
    // The receiver holds a reference to received, a local of this test, so it is removed by id
    // before the test ends.
    const int id = Funcoes::AddStationMessageReceiver(nullptr, QStringLiteral("T_fmTeste"),
                                                      [&](const Funcoes::TStationMessage &m) { received << m; });
    struct Case {
        const char *line;
        bool delivered;
    };
    // Each refused line breaks one condition: sent by this computer, message 0, a message that is
    // not a number, another class, or a start other than BROADCAST. In the accepted ones the
    // quotes keep the semicolon of "a;b" from ending the parameter.
    const std::vector<Case> cases = {
        {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fmTeste;Message=100;iParam=5;sParam=\"a;b\"", true},
        {"broadcast=Computer=caixa2;System=1;ClassName=T_fmTeste;Message=100;iParam=5;sParam=\"a;b\"", true},
        {"BROADCAST=Computer=CAIXA1;System=1;ClassName=T_fmTeste;Message=100;iParam=5", false},
        {"BROADCAST=Computer=caixa1;System=1;ClassName=T_fmTeste;Message=100;iParam=5", false},
        {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fmTeste;Message=0;iParam=5", false},
        {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fmTeste;Message=x;iParam=5", false},
        {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fmOutra;Message=100;iParam=5", false},
        {"CAIXA2=Computer=CAIXA3;System=1;ClassName=T_fmTeste;Message=100;iParam=5", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        received.clear();
        main_->msMensagensNewLine(u8(c.line));
        // Fatal, because the checks below read the first element, which must exist.
        ASSERT_EQ(received.size(), c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_EQ(received[0].Code, 100);
            EXPECT_EQ(received[0].iParam, 5);
            EXPECT_EQ(received[0].Text, QStringLiteral("a;b"));
        }
    }
    // The line the layer sends out comes back in as the same message.
    received.clear();
    // Built by the program's own writer, so writer and reader are checked against each other. An
    // empty text must come back empty.
    main_->msMensagensNewLine(Funcoes::BroadcastLine(QStringLiteral("CAIXA9"), QStringLiteral("T_fmTeste"), 100, 12, {}));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].iParam, 12);
    EXPECT_TRUE(received[0].Text.isEmpty());
    Funcoes::RemoveStationMessageReceiver(id);

    // The main window's own receivers are among them, and the edition's handler follows.
    QList<qint32> codes;
    main_->OnLocalMessage = [&](const Funcoes::TStationMessage &m) { codes << m.Code; };
    main_->msMensagensNewLine(Funcoes::BroadcastLine(QStringLiteral("CAIXA9"), Funcoes::StationMessageClass, 201, 1, {}));
    EXPECT_EQ(codes, QList<qint32>{201});
}

// ---------------------------------------------------------------------------------------------
// On a database: the unread-message question and the structure synchronisation.

class FmPRBanco : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base only leaves the base's SetUp, so this one has to stop by itself or it
        // would use a connection that is not there.
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        // Settings go to a temporary folder for the length of the test. The file already open is
        // closed afterwards, so that the next read looks in the new place.
        configHome_.Set(home_.path());
        Funcoes::CloseConfigIniFile();
        session_ = Funcoes::InfoSessao();
        Funcoes::SetApplicationTitle(u8("GestãoBar"));
        fm::UserIsAdministrator = [] { return Funcoes::InfoSessao().Logado && Funcoes::InfoSessao().Administrador(); };
        Funcoes::InfoSessao().NomeDaRede = QStringLiteral("CAIXA1");
        // The number by which a message sent by this session is recognised; the tests use 41 for
        // another session.
        Funcoes::InfoSessao().Sessao = 3;
        logIn(QStringLiteral("7"), u8("MARIA"), Administradores);
        registerChild(QStringLiteral("T_fmDLMensagens"));
        // The key column is written differently by each engine, so its definition is filled in
        // from the fixture.
        conn().Execute(QStringLiteral("CREATE TABLE Mensagens (Código %1, Destinatário INTEGER, Lida SMALLINT)")
                           .arg(identityKey()));
        main_ = new T_fmPR;
        main_->resize(900, 600);
        main_->show();
        main_->tmPrincipal->stop();   // the tests tick it themselves
    }
    void TearDown() override
    {
        // After a skip nothing was set up, and session_ is still a default value that must not
        // overwrite the live session.
        if (!IsSkipped()) {
            delete main_;
            for (const QString &c : RegisteredClasses) Janelas::Remove(c);
            Funcoes::InfoSessao() = session_;
            fm::UserIsAdministrator = {};
            fm::SetMainForm(nullptr);
            Funcoes::SetApplicationTitle({});
            // Closed before the variable is restored, so no open file keeps pointing into the
            // temporary folder.
            Funcoes::CloseConfigIniFile();
            configHome_.Restore();
        }
        DatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    void post(int recipient, bool read)
    {
        conn().Execute(u8("INSERT INTO Mensagens (Destinatário, Lida) VALUES (:D, :L)"), {recipient, read ? 1 : 0});
    }
    void ticks(int n)
    {
        // Each call counts as one beat of the stopped timer, which makes the delays exact numbers
        // and not times.
        for (int i = 0; i < n; ++i) main_->tmPrincipalTimer();
    }
    // Station message 50 as another station's messages window sends it: for user, from
    // session, relayed by the workstation messenger.
    void messageFifty(const QString &user, int session)
    {
        // CAIXA2 is not the name given in SetUp, so the line is taken as coming from elsewhere and
        // not dropped as an echo.
        main_->msMensagensNewLine(Funcoes::BroadcastLine(QStringLiteral("CAIXA2"), Funcoes::StationMessageClass, 50, session, user));
    }
    int messageWindows() const
    {
        int n = 0;
        for (QWidget *w : main_->ChildForms()) n += qobject_cast<T_fmDLMensagens *>(w) ? 1 : 0;
        return n;
    }

    T_fmPR *main_ = nullptr;
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    Funcoes::TInfoSessao session_;
};

TEST_P(FmPRBanco, MessageFiftyAsksAboutTheUnreadMessagesThreeTicksLater)
{
    // Uses up the look made at start-up while the table is still empty, so later questions can
    // come only from a message.
    ticks(3);
    EXPECT_TRUE(boxes().shown().isEmpty()) << "nothing unread at start";
    // Of these three rows only the first is both unread and for user 7. The question must
    // therefore count 1 and use the singular.
    post(7, false);
    post(7, true);
    post(8, false);
    ticks(5);
    EXPECT_TRUE(boxes().shown().isEmpty()) << "the start-up look is not repeated by itself";

    messageFifty(QStringLiteral("7"), 41);
    ticks(2);
    EXPECT_TRUE(boxes().shown().isEmpty());
    // The answer is prepared before the tick that asks, because the box is answered while that
    // tick is still running.
    boxes().answer(Funcoes::IDYES);
    ticks(1);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text,
              u8("Existe 1 mensagem não lida em sua caixa de mensagens.\n\nVocê quer vê-la agora?"));
    EXPECT_EQ(messageWindows(), 1) << "yes opens the messages window";

    // The first row was never marked as read, so there are now two and the text changes to the
    // plural.
    post(7, false);
    boxes().answer(Funcoes::IDNO);
    messageFifty(QStringLiteral("7"), 41);
    ticks(3);
    ASSERT_EQ(boxes().shown().size(), 2);
    EXPECT_EQ(boxes().last().text,
              u8("Existem 2 mensagens não lidas em sua caixa de mensagens.\n\nVocê quer vê-las agora?"));
    // The window opened by the earlier yes is still there; the no adds none.
    EXPECT_EQ(messageWindows(), 1);
}

TEST_P(FmPRBanco, OtherStationMessagesDoNotAsk)
{
    post(7, false);
    ticks(3);   // the start-up look
    // The row was posted before the first ticks, so the start-up look may have asked about it.
    // Those boxes are dropped to leave only what the cases cause.
    boxes().clear();
    struct Case {
        const char *name;
        qint32 code;
        qint32 session;
        const char *user;
    };
    // A question needs code 50, a session other than 3 and user 7. Each case changes just one of
    // these, so each condition is tested alone.
    const std::vector<Case> cases = {
        {"from this session", 50, 3, "7"},
        {"for another user", 50, 41, "8"},
        {"another message", 51, 41, "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Funcoes::SendLocalMessage(nullptr, c.code, c.session, true, {}, 0, QString::fromLatin1(c.user));
        // One tick more than the three after which a valid message asks, so a question that was
        // only delayed would still show.
        ticks(4);
        EXPECT_TRUE(boxes().shown().isEmpty());
    }
    // A broadcast line of this very computer is its own echo.
    Funcoes::InfoSessao().NomeDaRede = QStringLiteral("CAIXA2");
    messageFifty(QStringLiteral("7"), 41);
    ticks(4);
    EXPECT_TRUE(boxes().shown().isEmpty());
}

TEST_P(FmPRBanco, SincronizarEstruturasOpensTheSynchronisation)
{
    bool opened = false;
    int looks = 0;
    QTimer watch;
    watch.setInterval(20);
    // The dialog is modal, so choose does not return until it is closed. This timer still fires
    // inside the dialog's event loop, notes that it opened and ends it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *dialog = OpenWindow<T_fmDLSyncSchema>()) {
            opened = true;
            dialog->done(0);
        } else if (++looks > 250) {
            // After 250 looks of 20 ms, about five seconds, whatever modal dialog is visible is
            // closed. The test then fails on opened instead of hanging.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isModal() && d->isVisible()) d->done(0);
        }
    });
    watch.start();
    ASSERT_NO_FATAL_FAILURE(choose(main_, Qt::Key_A, {main_->meArquivo, main_->meArqProcedimentos}, main_->meArqProcSincronizar));
    watch.stop();
    EXPECT_TRUE(opened) << "the synchronisation dialog never showed";
}

INSTANTIATE_ENGINES(FmPRBanco);

} // namespace

#include "test_fmPR.moc"
