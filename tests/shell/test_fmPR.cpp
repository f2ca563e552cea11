// The main window: its menus and title, the child-window opener (existing windows brought
// forward, register forms modal over a maximised grid, failures leaving nothing behind), the
// status line's hint and banner, and closing after the parallel work ends.

#include "FormTestSupport.h"
#include "core/values/Funcoes.h"
#include "shell/WaitWindows.h"
#include "shell/fmPR.h"
#include "shell/fmSplash.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QStatusTipEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>

namespace {

QString u8(const char *text) { return QString::fromUtf8(text); }

// A plain module window (a grid window) and a register form, each counting how it was shown.
class T_fmGrade : public T_fm {
    Q_OBJECT
public:
    explicit T_fmGrade(QWidget *parent = nullptr) : T_fm(parent)
    {
        SaveWindowState = false;   // each case sets the state it needs
        AfterShow = [](T_fm *) { ++afterShows; };
    }
    static inline int afterShows = 0;
};

class T_fmDB : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDB(QWidget *parent = nullptr) : T_fm(parent) { SaveWindowState = false; }
    static inline int modalShows = 0;

protected:
    void showEvent(QShowEvent *event) override
    {
        T_fm::showEvent(event);
        if (isModal()) {
            ++modalShows;
            QTimer::singleShot(0, this, [this] { done(0); });
        }
    }
};

class T_fmDBBancos : public T_fmDB {
    Q_OBJECT
public:
    using T_fmDB::T_fmDB;
};

class T_fmQuebrado : public T_fm {
    Q_OBJECT
public:
    explicit T_fmQuebrado(QWidget *parent = nullptr) : T_fm(parent) { Funcoes::MyExcept(u8("falhou")); }
};

class FmPR : public FormTestBase {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        Funcoes::SetApplicationTitle(u8("GestãoBar"));
        T_fmSplash::BusinessName = [] { return u8("Bar do Zé"); };
        T_fmGrade::afterShows = 0;
        T_fmDB::modalShows = 0;
        now_ = 1000000;
        WaitWindows::SetClock([this] { return now_; });
        main_ = new T_fmPR;
        main_->resize(900, 600);
        main_->show();
    }
    void TearDown() override
    {
        delete main_;
        T_fmSplash::BusinessName = {};
        T_fmPR::RunningBackups = {};
        WaitWindows::SetClock({});
        Funcoes::SetApplicationTag(0);
        Funcoes::SetApplicationTitle({});
        FormTestBase::TearDown();
    }
    int subWindows() const { return int(main_->mdiArea->subWindowList().size()); }

    T_fmPR *main_ = nullptr;
    qint64 now_ = 0;
};

TEST_F(FmPR, CreationWiresTitleMenusAndMainForm)
{
    EXPECT_EQ(main_->windowTitle(), u8("GestãoBar ~ Bar do Zé"));
    EXPECT_EQ(T_fmPR::Instance(), main_);
    EXPECT_EQ(fm::MainForm(), main_);
    EXPECT_EQ(fm::WindowMenu(), main_->meJanelas);
    QStringList menus;
    for (QAction *a : main_->menuBar()->actions()) menus << a->text();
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
    EXPECT_FALSE(main_->meJanProximaJanela->isEnabled());

    T_fmDBBancos *bancos = nullptr;
    main_->OpenChildForm(bancos);
    ASSERT_NE(bancos, nullptr);
    EXPECT_TRUE(main_->meJanProximaJanela->isEnabled());

    bancos->parentWidget()->showMinimized();
    T_fmDBBancos *again = nullptr;
    main_->OpenChildForm(again);
    EXPECT_EQ(again, nullptr) << "the caller's reference is left as it was";
    EXPECT_EQ(subWindows(), 2);
    EXPECT_FALSE(bancos->parentWidget()->isMinimized());
    EXPECT_EQ(main_->mdiArea->activeSubWindow()->widget(), bancos);
    // A derived window answers for its base class too.
    T_fmDB *base = nullptr;
    main_->OpenChildForm(base);
    EXPECT_EQ(subWindows(), 2);
}

TEST_F(FmPR, RegisterFormIsModalOnlyOverAMaximisedNonRegisterWindow)
{
    struct Case {
        const char *name;
        bool openGrid, maximiseGrid, openRegister, maximiseRegister;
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
        main_->mdiArea->closeAllSubWindows();
        QApplication::processEvents();
        ASSERT_EQ(subWindows(), 0);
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
        T_fmDBBancos *bancos = nullptr;
        main_->OpenChildForm(bancos);
        EXPECT_EQ(T_fmDB::modalShows, c.modal ? 1 : 0);
        EXPECT_EQ(subWindows(), before + (c.modal ? 0 : 1));
        EXPECT_EQ(bancos == nullptr, c.modal) << "a released modal window leaves no reference";
    }
}

TEST_F(FmPR, FailedCreationLeavesNothingBehind)
{
    T_fmQuebrado *quebrado = reinterpret_cast<T_fmQuebrado *>(main_);   // any stale value
    EXPECT_THROW(main_->OpenChildForm(quebrado), Exception);
    EXPECT_EQ(quebrado, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main_->updatesEnabled());
    EXPECT_EQ(subWindows(), 0);
}

TEST_F(FmPR, NothingOpensWhileTheApplicationTerminates)
{
    Funcoes::SetApplicationTag(Funcoes::ApplicationTerminatingTag);
    T_fmGrade *grade = nullptr;
    main_->OpenChildForm(grade);
    T_fmDBBancos *modal = nullptr;
    T_fmPR::OpenModalForm(modal);
    EXPECT_EQ(grade, nullptr);
    EXPECT_EQ(subWindows(), 0);
    EXPECT_EQ(T_fmDB::modalShows, 0);
    main_->tmPrincipalTimer();
    EXPECT_FALSE(main_->tmPrincipal->isActive()) << "the status timer stops";
}

TEST_F(FmPR, HintShowsThirtySecondsThenTheBannerReturns)
{
    QStatusTipEvent tip(u8("Cadastro de clientes|Abre o cadastro de clientes"));
    QApplication::sendEvent(main_, &tip);
    EXPECT_EQ(main_->sbPanels[0]->text(), u8("Abre o cadastro de clientes"));
    EXPECT_EQ(main_->StatusIcon(), 22);
    EXPECT_TRUE(main_->statusBar()->currentMessage().isEmpty()) << "the panels stay visible";

    now_ += 30 * 1000;
    main_->tmPrincipalTimer();
    EXPECT_EQ(main_->sbPanels[0]->text(), u8("Abre o cadastro de clientes"));
    now_ += 1;
    main_->tmPrincipalTimer();
    EXPECT_EQ(main_->sbPanels[0]->text(), T_fmPR::Banner());
    EXPECT_EQ(main_->StatusIcon(), 21);

    // Leaving the item (an empty tip) gives the banner back at once.
    QApplication::sendEvent(main_, &tip);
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
        return backups > 0 ? backups-- : 0;
    };
    EXPECT_TRUE(main_->close());
    EXPECT_EQ(backups, 0);
    EXPECT_GE(looks, 4);
    QApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
}

TEST_F(FmPR, OpensMaximisedTheFirstTimeThenAsItWasClosed)
{
    const QString section = QStringLiteral("fmPR"), key = QStringLiteral("Window");
    EXPECT_TRUE(main_->isMaximized()) << "nothing remembered yet";
    EXPECT_TRUE(main_->close());
    EXPECT_EQ(localConfig(section, key), QStringLiteral("2"));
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
    EXPECT_EQ(image.size(), main_->size() * main_->devicePixelRatio());
    const QImage menu = main_->menuBar()->grab().toImage();
    const QColor background = menu.pixelColor(menu.width() - 1, menu.height() / 2);
    int ink = 0;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x)
            if (menu.pixelColor(x, y) != background) ++ink;
    EXPECT_GT(ink, 40) << "the menu captions left no ink";
    if (const QString folder = qEnvironmentVariable("GESTAOBAR_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("principal.png"))));
    }
}

} // namespace

#include "test_fmPR.moc"
