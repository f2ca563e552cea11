// Message boxes, exceptions, the orderly fatal end, the input guard and the hourglass.

#include "ScriptedMessageBoxes.h"
#include "core/values/Funcoes.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Exercises the dialog, exception, fatal-end, input-guard and wait-cursor helpers and checks what
// each shows, throws or leaves behind. The MessageBoxes fixture installs a scripted recorder
// before each dialog test, so a call answers at once and its flags, caption and text can be read
// afterwards. The other tests are plain ones and prepare what they need themselves. The title,
// splash hooks, debug flag and wait depth are reached through free functions and outlive a test,
// so tests that change them put them back.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        boxes = &ScriptedMessageBoxes::install();
        SetApplicationTitle(QStringLiteral("Bar do Zé"));
    }
    void TearDown() override
    {
        // The hooks can hold references to a test's local variables, so they must go before
        // another test opens a box.
        SetSplashHooks({});
        SetApplicationTitle({});
    }
    ScriptedMessageBoxes *boxes = nullptr;
};

} // namespace

TEST_F(MessageBoxes, ConfirmaFlagsAndDefaultAnswer)
{
    struct Case {
        bool yesIsDefault, warning;
        unsigned flags;
        bool enterAnswers;
    };
    // The second button of a Yes/No box is No, so MB_DEFBUTTON2 appears exactly where yesIsDefault
    // is false, and Enter then answers false.
    const Case cases[] = {
        {true, false, MB_YESNO | MB_ICONQUESTION, true},
        {false, false, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false},
        {true, true, MB_YESNO | MB_ICONWARNING, true},
        {false, true, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, false},
    };
    for (const Case &c : cases) {
        // Empties the record so that the size check below counts this case's box alone.
        boxes->clear();
        // Unscripted: the box answers its default button, as Enter would.
        EXPECT_EQ(Confirma(QStringLiteral("Excluir?"), c.yesIsDefault, c.warning), c.enterAnswers);
        ASSERT_EQ(boxes->shown().size(), 1);
        EXPECT_EQ(boxes->last().flags, c.flags);
        EXPECT_EQ(boxes->last().caption, QStringLiteral("Bar do Zé"));
        EXPECT_EQ(boxes->last().text, QStringLiteral("Excluir?"));
    }
    // Scripted answers are used up in order and override the default: "a" gets No although Yes is
    // its default, "b" gets Yes although No is.
    boxes->answer({IDNO, IDYES});
    EXPECT_FALSE(Confirma(QStringLiteral("a")));
    EXPECT_TRUE(Confirma(QStringLiteral("b"), false));
}

TEST_F(MessageBoxes, QuestaoReturnsTheButtonPressed)
{
    boxes->answer({IDYES, IDNO, IDCANCEL});
    EXPECT_EQ(Questao(QStringLiteral("Salvar?")), IDYES);
    // The second argument is added to the fixed flags. Here it moves the default to Cancel, the
    // third button, yet the scripted No is still what comes back.
    EXPECT_EQ(Questao(QStringLiteral("Salvar?"), MB_DEFBUTTON3), IDNO);
    EXPECT_EQ(Questao(QStringLiteral("Salvar?")), IDCANCEL);
    EXPECT_EQ(boxes->shown()[0].flags, MB_YESNOCANCEL | MB_ICONWARNING);
    EXPECT_EQ(boxes->shown()[1].flags, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
}

TEST_F(MessageBoxes, NoticesBeepAndCarryTheirIcon)
{
    Mensagem(QStringLiteral("m"));
    Alerta(QStringLiteral("a"));
    Erro(QStringLiteral("e"));
    ASSERT_EQ(boxes->shown().size(), 3);
    // The flags hold the icon alone: a box with just an OK button adds nothing, because MB_OK is
    // zero.
    EXPECT_EQ(boxes->shown()[0].flags, MB_ICONINFORMATION);
    EXPECT_EQ(boxes->shown()[1].flags, MB_ICONWARNING);
    EXPECT_EQ(boxes->shown()[2].flags, MB_ICONERROR);
    EXPECT_EQ(boxes->beeps(), 3);
}

TEST_F(MessageBoxes, SplashStepsAsideWhileABoxIsOpen)
{
    bool splashVisible = true;
    // The first hook always answers true, the second lowers the flag and the third raises it, so
    // the flag follows what the box code does to the splash.
    SetSplashHooks({[] { return true; }, [&] { splashVisible = false; }, [&] { splashVisible = true; }});
    QList<bool> visibleDuringBox;
    // Runs at the moment a box is shown, which is the only time the lowered flag can be observed.
    boxes->onShow = [&](const ShownBox &) { visibleDuringBox << splashVisible; };
    Mensagem(QStringLiteral("x"));
    Confirma(QStringLiteral("y"));
    Questao(QStringLiteral("z"));
    EXPECT_EQ(visibleDuringBox, (QList<bool>{false, false, false}));
    // True again only if the third hook ran after the last box closed.
    EXPECT_TRUE(splashVisible);
}

TEST(Exceptions, RefusalsAndRequestsCarryTheirPrefix)
{
    struct Case {
        std::function<void()> raise;
        QString message;
    };
    // Each case wraps its call in a lambda so that it raises inside the try block below and not
    // while the table is built.
    const Case cases[] = {
        {[] { MyExcept_Please(QStringLiteral("informe uma forma de pagamento ativa.")); },
         QStringLiteral("Por favor, informe uma forma de pagamento ativa.")},
        {[] { MyExcept_Sorry(QStringLiteral("não é possível abrir o caixa.")); },
         QStringLiteral("Desculpe, não é possível abrir o caixa.")},
        {[] { MyExcept(QStringLiteral("x")); }, QStringLiteral("x")},
        {[] { MyException(QStringLiteral("y")); }, QStringLiteral("y")},
        {[] { MyAssert(false, QStringLiteral("z")); }, QStringLiteral("z")},
    };
    for (const Case &c : cases) {
        try {
            c.raise();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "nothing raised for " << c.message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
            // what() must give the same text as message(), encoded in UTF-8, so accents such as
            // those in "não é possível" survive.
            EXPECT_STREQ(e.what(), c.message.toUtf8().constData());
        }
    }
    EXPECT_NO_THROW(MyAssert(true, QStringLiteral("z")));
}

TEST(Exceptions, NuncaNamesTheSourceAndLine)
{
    try {
        Nunca(QStringLiteral("estado impossível"), "Funcoes.cpp", 42);
        FAIL();
    } catch (const EAssertionFailed &e) {
        EXPECT_EQ(e.message(), QStringLiteral("estado impossível (Funcoes.cpp, linha 42)"));
    }
}

TEST(ApplicationTerminate, ShowsTheErrorQuitsAndAbortsSilently)
{
    auto &boxes = ScriptedMessageBoxes::install();
    // The call does not return normally: after the box it throws EAbort, which unwinds the caller.
    EXPECT_THROW(MyApplicationTerminate(QStringLiteral("Falha na conexão.")), EAbort);
    EXPECT_TRUE(ApplicationTerminating());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Falha na conexão.\n\nO aplicativo será finalizado."));
    EXPECT_EQ(boxes.last().flags, MB_ICONERROR);

    boxes.clear();
    // With no message there is nothing to show, but the exception is thrown all the same.
    EXPECT_THROW(MyApplicationTerminate(QString()), EAbort);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Leaves the tag at 0 for the tests that follow in this process.
    SetApplicationTag(0);
}

TEST(ApplicationTerminateDeathTest, HaltEndsTheProcessWithCodeZero)
{
    // The threadsafe style starts the test program anew for the child instead of only forking,
    // which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With true as second argument the process itself must exit with code 0; an exception leaving
    // the call would fail the test. The empty pattern accepts whatever is written to stderr.
    EXPECT_EXIT(MyApplicationTerminate(QString(), true), ::testing::ExitedWithCode(0), "");
}

TEST(InputGuard, RecordsTheRequestAndSwallowsInput)
{
    QLineEdit edit;
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    // Without an active window the typing below would prove nothing about the guard, so the test
    // stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));

    // A call with an argument returns the previous state: false here, and true at the later call
    // that lifts the block.
    EXPECT_FALSE(MyBlockInput(true));
    EXPECT_TRUE(MyBlockInput());
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    EXPECT_EQ(edit.text(), QString());
    EXPECT_TRUE(MyBlockInput(false));
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));

    // In debug mode nothing is blocked, yet the flag answers what was asked.
    SetDebugMode(true);
    MyBlockInput(true);
    EXPECT_TRUE(MyBlockInput());
    QTest::keyClicks(&edit, QStringLiteral("d"));
    // Only "d" is added to the earlier "abc", so the key reached the field while the flag was
    // true.
    EXPECT_EQ(edit.text(), QStringLiteral("abcd"));
    MyBlockInput(false);
    SetDebugMode(false);
}

TEST(Hourglass, NestsAndNeverGoesBelowZero)
{
    // A stop without a start must change nothing.
    StopWait();
    EXPECT_EQ(WaitDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    StartWait();
    StartWait();
    StartWait();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    StopWait();
    StopWait();
    // Three starts less two stops leave a depth of 1, so the cursor must still be there; the third
    // stop removes it.
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    StopWait();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(WaitDepth(), 0);
    // If the depth fell to -1 here, the next StartWait would only bring it back to 0 and show no
    // hourglass.
    StopWait();
    EXPECT_EQ(WaitDepth(), 0);
}
