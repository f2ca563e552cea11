// The splash window: painted when shown and at each start-up text without an event loop, the
// start sound once the connection is open, the business name once it is known, out of the way
// of message boxes, and silent once released.

#include "ScriptedMessageBoxes.h"
#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "shell/fmSplash.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace {

// The texts a label showed each time it was painted.
class PaintLog : public QObject {
public:
    // The filter sits on the label itself, so every event reaches the log before the label handles
    // it. The log must exist before the window is shown, or the first paint goes unseen.
    explicit PaintLog(QLabel *label) : label_(label) { label->installEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The text is read when the paint event arrives, so the list holds what was on screen and
        // not merely what was set.
        if (watched == label_ && event->type() == QEvent::Paint) painted << label_->text();
        // Returning false lets the label go on and paint; true would swallow the event.
        return false;
    }

private:
    QLabel *label_;
};

// The default connection, the splash hooks, the title and the version belong to the whole process,
// so whatever SetUp or a test replaces is put back in TearDown.
class fmSplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection made current here is still closed. A test calls Open() itself when it
        // wants the splash to find the connection ready.
        previous = TConnection::Default();
        TConnection::SetDefault(&connection);
        T_fmSplash::BusinessName = [] { return u8("Bar do Zé"); };
        T_fmSplash::PlayStartSound = [this] { ++sounds; };
        ScriptedMessageBoxes::current().clear();
    }
    void TearDown() override
    {
        // A test may already have deleted the splash; the QPointer is then null and deleting it
        // does nothing. It goes first, while its connection and hooks are still in place.
        delete splash;
        TConnection::SetDefault(previous);
        T_fmSplash::BusinessName = {};
        T_fmSplash::PlayStartSound = {};
        fm::UserIsAdministrator = {};
        // A test's onShow captures its locals by reference, so it must not outlive the test.
        ScriptedMessageBoxes::current().onShow = {};
        Funcoes::SetApplicationTitle({});
        QCoreApplication::setApplicationVersion(version);
    }
    T_fmSplash *create()
    {
        splash = new T_fmSplash();
        splash->show();
        return splash;
    }

    TConnection connection{QStringLiteral("Provider=SQLite;Data Source=:memory:")};
    TConnection *previous = nullptr;
    // Read when the fixture is built, before a test can set its own version.
    const QString version = QCoreApplication::applicationVersion();
    QPointer<T_fmSplash> splash;
    int sounds = 0;
};

TEST_F(fmSplashTest, ShowsTheTitleAndVersionAndTakesNoInput)
{
    QCoreApplication::setApplicationVersion(u8("2.4.1"));
    Funcoes::SetApplicationTitle(u8("GestãoBar"));
    // Title and version are set before the window is built, which is when the labels have to find
    // them.
    create();
    EXPECT_EQ(T_fmSplash::Splash(), splash.data());
    EXPECT_EQ(splash->lbSistema->text(), u8("GestãoBar"));
    EXPECT_EQ(splash->lbVersao->text(), u8("Versão 2.4.1"));
    EXPECT_FALSE(splash->isEnabled());
    EXPECT_TRUE(splash->tmPrincipal->isActive());
    EXPECT_EQ(splash->tmPrincipal->interval(), 250);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(fmSplashTest, StatusTextsRunATimerStepOnlyWhenTheyChange)
{
    create();
    T_fmSplash::ShowSplashMessage(u8("Conectando ao banco de dados..."));
    EXPECT_EQ(splash->lbMensagem->text(), u8("Conectando ao banco de dados..."));
    EXPECT_EQ(splash->lbCompany->text(), QString()) << "no connection yet";

    connection.Open();
    // The connection is open by now, so a step would fill in the name and play the sound. The
    // repeated text must therefore not cause one.
    T_fmSplash::ShowSplashMessage(u8("Conectando ao banco de dados..."));
    EXPECT_EQ(splash->lbCompany->text(), QString()) << "the same text runs no step";
    EXPECT_EQ(sounds, 0);

    T_fmSplash::ShowSplashMessage(u8("Verificando a estrutura..."));
    EXPECT_EQ(splash->lbCompany->text(), u8("Bar do Zé"));
    EXPECT_EQ(sounds, 1);
    T_fmSplash::ShowSplashMessage(u8("Entrando..."));
    // The timer's step is called directly, so the test needs no event loop and no 250 ms wait.
    // With the text before it, that makes two more steps after the sound.
    splash->tmPrincipalTimer();
    EXPECT_EQ(sounds, 1) << "the start sound plays once per run";
}

TEST_F(fmSplashTest, PaintedWhenShownAndAtEachTextWithoutAnEventLoop)
{
    // The start-up runs no event loop: nothing here lets events through but the window itself.
    splash = new T_fmSplash();
    // create() would show the window at once, so the splash is built by hand to fit the log in
    // between.
    PaintLog log(splash->lbMensagem);
    splash->show();
    ASSERT_NE(splash->windowHandle(), nullptr);
    EXPECT_TRUE(splash->windowHandle()->isExposed());
    EXPECT_FALSE(log.painted.isEmpty()) << "shown but never painted";

    for (const char *text : {"Iniciando o sistema...", "Conectando-se a '/dados/bar.db'...", "Criando o ambiente de trabalho..."}) {
        // Cleared in each round, so a text counts only if it was painted during its own call.
        log.painted.clear();
        T_fmSplash::ShowSplashMessage(u8(text));
        EXPECT_TRUE(log.painted.contains(u8(text))) << text << " was not painted: " << log.painted.join('|').toStdString();
    }
    log.painted.clear();
    T_fmSplash::ShowSplashMessage(u8("Criando o ambiente de trabalho..."));
    EXPECT_TRUE(log.painted.isEmpty()) << "the same text paints nothing";
}

TEST_F(fmSplashTest, BusinessNameShowsOnceReadAndAnEmptyOneIsNotKept)
{
    // The name is read after the login, well after the connection opened.
    QString name;
    // The hook reads the variable by reference, so assigning name changes what the next step is
    // told.
    T_fmSplash::BusinessName = [&name] { return name; };
    create();
    connection.Open();
    T_fmSplash::ShowSplashMessage(u8("Conectando-se a '/dados/bar.db'..."));
    EXPECT_EQ(splash->lbCompany->text(), QString());
    EXPECT_EQ(sounds, 1) << "the sound does not wait for the name";

    T_fmSplash::ShowSplashMessage(u8("Criando o ambiente de trabalho..."));
    // A second step that still gets an empty name must leave the question open, otherwise the real
    // name below would never appear.
    EXPECT_EQ(splash->lbCompany->text(), QString());
    name = u8("Bar do Zé");
    T_fmSplash::ShowSplashMessage(u8("Criando o formulário principal..."));
    EXPECT_EQ(splash->lbCompany->text(), u8("Bar do Zé"));

    // A different answer after the name is shown must change nothing.
    name = u8("Outro");
    T_fmSplash::ShowSplashMessage(u8("Preparando o ambiente de trabalho..."));
    EXPECT_EQ(splash->lbCompany->text(), u8("Bar do Zé")) << "shown once";
    EXPECT_EQ(sounds, 1);
}

TEST_F(fmSplashTest, NoStartSoundForTheAdministrator)
{
    fm::UserIsAdministrator = [] { return true; };
    create();
    connection.Open();
    splash->tmPrincipalTimer();
    EXPECT_EQ(splash->lbCompany->text(), u8("Bar do Zé"));
    EXPECT_EQ(sounds, 0);
}

TEST_F(fmSplashTest, HiddenWhileAMessageBoxShows)
{
    create();
    // Starts as true, so the check below also fails if no box was ever shown.
    bool visibleDuringBox = true;
    ScriptedMessageBoxes::current().onShow = [&](const ShownBox &) { visibleDuringBox = splash->isVisible(); };
    Funcoes::Mensagem(u8("Atenção"));
    EXPECT_FALSE(visibleDuringBox);
    EXPECT_TRUE(splash->isVisible());

    // Hidden by the login (which steps it aside itself), a box over the login, and one inside
    // another, leave it hidden.
    splash->hide();
    ScriptedMessageBoxes::current().onShow = [&](const ShownBox &) {
        // The box above was the first, so the count is 2 at the error box, which opens another
        // inside itself. That one raises the count to 3, which ends the nesting.
        if (ScriptedMessageBoxes::current().shown().size() == 2) Funcoes::Mensagem(u8("Dentro"));
    };
    Funcoes::Erro(u8("Senha inválida."));
    EXPECT_FALSE(splash->isVisible()) << "a box over the login brought the splash back";
}

TEST_F(fmSplashTest, AfterReleaseTextsAndBoxesLeaveItAlone)
{
    create();
    delete splash;
    EXPECT_EQ(T_fmSplash::Splash(), nullptr);
    T_fmSplash::ShowSplashMessage(u8("Pronto"));   // ignored
    Funcoes::Mensagem(u8("Depois"));
    // The box itself still appears once, though there is no splash left to step aside.
    EXPECT_EQ(ScriptedMessageBoxes::current().shown().size(), 1);
}

} // namespace
