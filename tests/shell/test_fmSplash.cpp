// The splash window: start-up texts, the business name and start sound once the connection
// is open, out of the way of message boxes, and silent once released.

#include "Conexao.h"
#include "ScriptedMessageBoxes.h"
#include "fmSplash.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace {

QString u8(const char *utf8) { return QString::fromUtf8(utf8); }

class fmSplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = TConnection::Default();
        TConnection::SetDefault(&connection);
        T_fmSplash::BusinessName = [] { return u8("Bar do Zé"); };
        T_fmSplash::PlayStartSound = [this] { ++sounds; };
        ScriptedMessageBoxes::current().clear();
    }
    void TearDown() override
    {
        delete splash;
        TConnection::SetDefault(previous);
        T_fmSplash::BusinessName = {};
        T_fmSplash::PlayStartSound = {};
        fm::UserIsAdministrator = {};
        ScriptedMessageBoxes::current().onShow = {};
    }
    T_fmSplash *create()
    {
        splash = new T_fmSplash();
        splash->show();
        return splash;
    }

    TConnection connection{QStringLiteral("Provider=SQLite;Data Source=:memory:")};
    TConnection *previous = nullptr;
    QPointer<T_fmSplash> splash;
    int sounds = 0;
};

TEST_F(fmSplashTest, ShowsTheTitleAndVersionAndTakesNoInput)
{
    QCoreApplication::setApplicationVersion(u8("2.4.1"));
    Funcoes::SetApplicationTitle(u8("GestãoBar"));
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
    T_fmSplash::ShowSplashMessage(u8("Conectando ao banco de dados..."));
    EXPECT_EQ(splash->lbCompany->text(), QString()) << "the same text runs no step";
    EXPECT_EQ(sounds, 0);

    T_fmSplash::ShowSplashMessage(u8("Verificando a estrutura..."));
    EXPECT_EQ(splash->lbCompany->text(), u8("Bar do Zé"));
    EXPECT_EQ(sounds, 1);
    T_fmSplash::ShowSplashMessage(u8("Entrando..."));
    splash->tmPrincipalTimer();
    EXPECT_EQ(sounds, 1) << "the start sound plays once per run";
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
    bool visibleDuringBox = true;
    ScriptedMessageBoxes::current().onShow = [&](const ShownBox &) { visibleDuringBox = splash->isVisible(); };
    Funcoes::Mensagem(u8("Atenção"));
    EXPECT_FALSE(visibleDuringBox);
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(fmSplashTest, AfterReleaseTextsAndBoxesLeaveItAlone)
{
    create();
    delete splash;
    EXPECT_EQ(T_fmSplash::Splash(), nullptr);
    T_fmSplash::ShowSplashMessage(u8("Pronto"));   // ignored
    Funcoes::Mensagem(u8("Depois"));
    EXPECT_EQ(ScriptedMessageBoxes::current().shown().size(), 1);
}

} // namespace
