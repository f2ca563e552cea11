// The wait, progress and answer windows: nesting, refresh limits on an injected clock,
// cancel marks, texts, placement and the disabling of the other windows.

#include "core/values/Utf8.h"
#include "shell/fmAguarde.h"
#include "shell/fmAguardeResposta.h"
#include "shell/fmProgresso.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Every test runs on a clock it moves by hand and leaves no window behind.
class WaitWindowsTest : public ::testing::Test {
protected:
    // The lambda reads the fixture's own now through this, so it must not outlive the fixture:
    // TearDown replaces it before the object is destroyed.
    void SetUp() override { WaitWindows::SetClock([this] { return now; }); }
    // Runs after failed assertions too, so it cannot rely on a balanced count. The loop handles a
    // positive count. A negative one skips the loop and is put right by the Aguarde_Ative and
    // Aguarde_Desative pair. The calls without arguments close the other two kinds of window, and
    // the clock goes last.
    void TearDown() override
    {
        while (fmAguarde::NestingCount() > 0) fmAguarde::Aguarde_Desative();
        fmAguarde::Aguarde_Ative();   // the count back to 1, then to 0 with any window closed
        fmAguarde::Aguarde_Desative();
        fmProgresso::Progresso();
        fmAguardeResposta::AguardeResposta();
        WaitWindows::SetClock({});
    }
    // Needs a wait window to exist, because Window() is dereferenced without a check.
    QString waitMessage() { return fmAguarde::Window()->lbMensagem->text(); }

    // Milliseconds. Time stands still unless a test adds to it, so limits can be checked to the
    // millisecond without sleeping.
    qint64 now = 1'000'000;
};

// ---------------------------------------------------------------------------------------------
// Wait window

TEST_F(WaitWindowsTest, WaitSectionsNestAndTheLastOneClosesTheWindow)
{
    // Two beginnings bring the count to 2. The first Aguarde_Desative leaves 1 and the window with
    // it, and the second leaves 0 and closes it.
    fmAguarde::Aguarde_Ative();
    fmAguarde::Aguarde_Ative();
    fmAguarde::Aguarde_Processe(u8("conexão.avi"), u8("Conectando"), u8("Aguarde..."));
    ASSERT_TRUE(fmAguarde::Window());
    EXPECT_TRUE(fmAguarde::Window()->isVisible());
    EXPECT_EQ(fmAguarde::Window()->windowTitle(), u8("Conectando"));
    EXPECT_EQ(waitMessage(), u8("Aguarde..."));

    fmAguarde::Aguarde_Desative();
    EXPECT_TRUE(fmAguarde::Window()) << "an inner section ended: the window stays";
    fmAguarde::Aguarde_Desative();
    EXPECT_FALSE(fmAguarde::Window());
    EXPECT_EQ(fmAguarde::NestingCount(), 0);
}

TEST_F(WaitWindowsTest, UnbalancedEndsAreForgivenByTheNextBeginning)
{
    fmAguarde::Aguarde_Ative();
    fmAguarde::Aguarde_Processe({}, u8("Lista"), u8("Lendo"));
    // The count goes 1, 0, -1, -2, and the window is gone although the calls went past zero. The
    // next beginning yields 1, not -1; otherwise the surplus ends would swallow later sections.
    for (int i = 0; i < 3; ++i) fmAguarde::Aguarde_Desative();
    EXPECT_EQ(fmAguarde::NestingCount(), -2);
    EXPECT_FALSE(fmAguarde::Window());
    fmAguarde::Aguarde_Ative();
    EXPECT_EQ(fmAguarde::NestingCount(), 1);
    fmAguarde::Aguarde_Desative();
}

TEST_F(WaitWindowsTest, TheWaitWindowRefreshesAtMostOnceASecond)
{
    // The limit runs from the last text shown, not from the last call. Measured from "primeira",
    // the calls come at 300, 999 and 1000 ms, and only the last one shows. Had the refused calls
    // restarted the period, "quarta" would have been refused as well. Refused texts are dropped
    // rather than shown later.
    fmAguarde::Aguarde_Ative();
    fmAguarde::Aguarde_Processe({}, u8("Lista"), u8("primeira"));
    now += 300;
    fmAguarde::Aguarde_Processe({}, u8("Lista"), u8("segunda"));
    EXPECT_EQ(waitMessage(), u8("primeira"));
    now += 699;
    fmAguarde::Aguarde_Processe({}, u8("Lista"), u8("terceira"));
    EXPECT_EQ(waitMessage(), u8("primeira"));
    now += 1;
    fmAguarde::Aguarde_Processe({}, u8("Lista"), u8("quarta"));
    EXPECT_EQ(waitMessage(), u8("quarta"));

    // Only 100 ms after "quarta" a message would normally be refused, so it is the nested
    // Aguarde_Ative that lets "quinta" through.
    now += 100;
    fmAguarde::Aguarde_Ative();   // a new section shows its first message at once
    fmAguarde::Aguarde_Processe({}, u8("Lista"), u8("quinta"));
    EXPECT_EQ(waitMessage(), u8("quinta"));
    fmAguarde::Aguarde_Desative();
    fmAguarde::Aguarde_Desative();
}

TEST_F(WaitWindowsTest, OtherWindowsAreDisabledWhileAWindowShowsAndExactlyThoseComeBack)
{
    // One window is enabled and one is disabled beforehand. Enabling every window at the end would
    // pass for main but wrongly wake alreadyDisabled, so the code has to remember which ones it
    // disabled itself.
    QWidget main, alreadyDisabled;
    main.show();
    alreadyDisabled.show();
    alreadyDisabled.setEnabled(false);

    fmAguarde::Aguarde_Ative();
    fmAguarde::Aguarde_Processe({}, u8("Lista"), u8("Lendo"));
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(fmAguarde::Window()->isEnabled());
    fmAguarde::Aguarde_Desative();
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(alreadyDisabled.isEnabled());

    // The progress and answer windows follow the same rule. Each is closed before the next opens,
    // so each check of main concerns one window alone.
    EXPECT_TRUE(fmProgresso::Progresso(1, 10, u8("Contando")));
    EXPECT_FALSE(main.isEnabled());
    fmProgresso::Progresso();
    EXPECT_TRUE(main.isEnabled());

    EXPECT_TRUE(fmAguardeResposta::AguardeResposta(nullptr, u8("Aguardando"), 30s));
    EXPECT_FALSE(main.isEnabled());
    fmAguardeResposta::AguardeResposta();
    EXPECT_TRUE(main.isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Progress window

TEST_F(WaitWindowsTest, OneBarShowsItsCountFromTheSecondCall)
{
    fmProgresso::Progresso(5, 10, u8("Gravando"));
    T_fmProgresso *w = fmProgresso::Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), u8("Progresso"));
    EXPECT_EQ(w->lbProgresso->text(), u8("Gravando"));
    EXPECT_EQ(w->lbProgresso2->text(), QString());
    EXPECT_FALSE(w->pbProgresso2->isVisible());
    // Same numbers and an unmoved clock, yet the count appears: with a single bar the half-second
    // limit does not hold this call back.
    fmProgresso::Progresso(5, 10, u8("Gravando"));
    EXPECT_EQ(w->lbProgresso2->text(), u8("5/10"));

    // The label groups thousands with a dot, while the bar gets the plain numbers. The maximum
    // follows each call, here from 10 to 20000.
    fmProgresso::Progresso(1500, 20000, u8("Gravando"));
    EXPECT_EQ(w->lbProgresso2->text(), u8("1.500/20.000"));
    EXPECT_EQ(w->pbProgresso->maximum(), 20000);
    EXPECT_EQ(w->pbProgresso->value(), 1500);
}

TEST_F(WaitWindowsTest, CancelarMakesTheNextFullRefreshFalseUntilTheWindowCloses)
{
    // The clock never moves here. Each call after the click advances the first bar, which forces a
    // full refresh, and that is where the cancel mark is read.
    EXPECT_TRUE(fmProgresso::Progresso(1, 100, u8("Lendo")));
    QTest::mouseClick(fmProgresso::Window()->buCancelar, Qt::LeftButton);
    EXPECT_FALSE(fmProgresso::Progresso(2, 100, u8("Lendo")));
    EXPECT_FALSE(fmProgresso::Progresso(3, 100, u8("Lendo"))) << "the mark stays set";

    fmProgresso::Progresso();
    EXPECT_FALSE(fmProgresso::Window());
    EXPECT_TRUE(fmProgresso::Progresso(1, 100, u8("Lendo"))) << "a new window starts without the mark";

    // Esc answers "Cancelar" as well.
    QTest::keyClick(fmProgresso::Window()->buCancelar, Qt::Key_Escape);
    EXPECT_FALSE(fmProgresso::Progresso(2, 100, u8("Lendo")));
}

TEST_F(WaitWindowsTest, WhileOnlyTheSecondBarAdvancesTheWindowRefreshesEveryHalfSecond)
{
    EXPECT_TRUE(fmProgresso::Progresso(1, 3, u8("Tabela 1"), 2, 100, u8("Linha 2")));
    T_fmProgresso *w = fmProgresso::Window();
    EXPECT_TRUE(w->pbProgresso2->isVisible());
    w->buCancelar->click();

    // The first bar stays at 1, so only time can bring a full refresh. At 200 ms the click made
    // earlier is still unread and the call returns true.
    now += 200;
    EXPECT_TRUE(fmProgresso::Progresso(1, 3, u8("Tabela 1"), 3, 100, u8("Linha 3")))
        << "the cancel mark is read on full refreshes only";
    EXPECT_EQ(w->lbProgresso2->text(), u8("Linha 2"));
    EXPECT_EQ(w->pbProgresso2->value(), 3) << "the bars move on every call";

    // Exactly 500 ms after the last full refresh is still too early; 501 ms is enough. The wait
    // window differs, as it already refreshes at exactly 1000 ms.
    now += 300;
    EXPECT_TRUE(fmProgresso::Progresso(1, 3, u8("Tabela 1"), 4, 100, u8("Linha 4")));
    now += 1;
    EXPECT_FALSE(fmProgresso::Progresso(1, 3, u8("Tabela 1"), 5, 100, u8("Linha 5")));
    EXPECT_EQ(w->lbProgresso2->text(), u8("Linha 5"));

    // Just 1 ms after a refresh, the step from 1 to 2 in the first bar overrides the time limit.
    now += 1;
    EXPECT_FALSE(fmProgresso::Progresso(2, 3, u8("Tabela 2"), 1, 100, u8("Linha 1")))
        << "the first bar moved: a full refresh at once";
    EXPECT_EQ(w->lbProgresso->text(), u8("Tabela 2"));
}

TEST_F(WaitWindowsTest, WindowsGoBelowTheFormButStayAboveTheScreensLowerEdge)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget form;
    form.setGeometry(40, 100, 300, 200);
    fmProgresso::Progresso(&form, 1, 10, u8("Lendo"));
    T_fmProgresso *w = fmProgresso::Window();
    const QRect placed = w->frameGeometry();
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // the form, and 8 pixels of gap follow. Horizontally the window is centred on the screen, not
    // on the form.
    EXPECT_EQ(placed.top(), form.frameGeometry().bottom() + 1 + 8);
    EXPECT_EQ(placed.left(), screen.left() + (screen.width() - placed.width()) / 2);

    // The form is 200 pixels high but starts 150 above the screen's last row, so there is no room
    // below it. The window then stops 32 pixels short of the lower edge. Advancing the bar to 2
    // gives the refresh that places the open window again.
    form.move(40, screen.bottom() - 150);
    fmProgresso::Progresso(&form, 2, 10, u8("Lendo"));
    EXPECT_EQ(w->frameGeometry().bottom() + 1, screen.bottom() + 1 - 32);

    now += 1000;
    fmAguardeResposta::AguardeResposta(&form, u8("Aguardando"), 30s);
    EXPECT_EQ(fmAguardeResposta::Window()->frameGeometry().bottom() + 1, screen.bottom() + 1 - 32);
}

// ---------------------------------------------------------------------------------------------
// Answer window

TEST(fmAguardeResposta, TimeLeftInWords)
{
    // Fractions count upwards, so 29400 ms reads as 30 seconds and 59500 ms as a full minute, but
    // 400 ms reads "Encerrando..." instead of one second. Parts equal to zero are left out: 7320 s
    // is 2 hours and 2 minutes. Hours are not turned into days.
    const struct {
        std::chrono::milliseconds left;
        const char *text;
    } cases[] = {
        {30s, "30 segundos"},
        {29400ms, "30 segundos"},
        {90s, "1 minuto e 30 segundos"},
        {1s, "1 segundo"},
        {60s, "1 minuto"},
        {59500ms, "1 minuto"},
        {3661s, "1 hora e 1 minuto e 1 segundo"},
        {7320s, "2 horas e 2 minutos"},
        {27h, "27 horas"},
        {400ms, "Encerrando..."},
        {0ms, "Encerrando..."},
    };
    for (const auto &c : cases) EXPECT_EQ(fmAguardeResposta::TempoRestante(c.left), u8(c.text)) << c.text;
}

TEST_F(WaitWindowsTest, TheAnswerWindowCountsDownAndEndsTheWait)
{
    // Later times are offsets from this start. Every call passes 30s again without extending the
    // wait, which is counted from the call that opened the window: at 29600 ms 400 ms remain and
    // the result is still true, at 30200 ms the limit has passed and it is false.
    const qint64 start = now;
    EXPECT_TRUE(fmAguardeResposta::AguardeResposta(nullptr, u8("Aguardando a autorização"), 30s));
    T_fmAguardeResposta *w = fmAguardeResposta::Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), u8("Aguardando resposta"));
    EXPECT_EQ(w->lbMensagem->text(), u8("Aguardando a autorização"));
    EXPECT_EQ(w->lbTempoLimite->text(), u8("30 segundos"));

    now = start + 600;
    EXPECT_TRUE(fmAguardeResposta::AguardeResposta(nullptr, u8("Aguardando"), 30s));
    EXPECT_EQ(w->lbTempoLimite->text(), u8("30 segundos")) << "29.4 seconds count as 30";
    now = start + 29600;
    EXPECT_TRUE(fmAguardeResposta::AguardeResposta(nullptr, u8("Aguardando"), 30s));
    EXPECT_EQ(w->lbTempoLimite->text(), u8("Encerrando..."));
    now = start + 30200;
    EXPECT_FALSE(fmAguardeResposta::AguardeResposta(nullptr, u8("Aguardando"), 30s));
    EXPECT_EQ(fmAguardeResposta::Window(), w) << "the window stays until it is closed";

    fmAguardeResposta::AguardeResposta();
    EXPECT_FALSE(fmAguardeResposta::Window());
    EXPECT_TRUE(fmAguardeResposta::AguardeResposta(nullptr, u8("De novo"), 120s));
    EXPECT_EQ(fmAguardeResposta::Window()->lbTempoLimite->text(), u8("2 minutos")) << "a new wait starts afresh";
}

TEST_F(WaitWindowsTest, TheAnswerWindowsCancelIsReadEveryHalfSecond)
{
    EXPECT_TRUE(fmAguardeResposta::AguardeResposta(nullptr, u8("Aguardando"), 120s));
    T_fmAguardeResposta *w = fmAguardeResposta::Window();
    // 120 s less 30 s leaves 90 s. This call also refreshes the window, so the half second below
    // is counted from here.
    now += 30000;
    fmAguardeResposta::AguardeResposta(nullptr, u8("Aguardando"), 120s);
    EXPECT_EQ(w->lbTempoLimite->text(), u8("1 minuto e 30 segundos"));

    QTest::keyClick(w->buCancelar, Qt::Key_Return);
    now += 500;
    EXPECT_TRUE(fmAguardeResposta::AguardeResposta(nullptr, u8("Outra"), 120s));
    EXPECT_EQ(w->lbMensagem->text(), u8("Aguardando")) << "within half a second nothing is refreshed";
    // At 501 ms the mark is read and the call returns false, yet the same call still updates the
    // message.
    now += 1;
    EXPECT_FALSE(fmAguardeResposta::AguardeResposta(nullptr, u8("Outra"), 120s));
    EXPECT_EQ(w->lbMensagem->text(), u8("Outra"));
}

} // namespace
