// The input box, the picture viewer and the text viewer, shown modally and driven from the
// keyboard.

#include "FormTestSupport.h"
#include "Texto.h"
#include "shell/fmDLImageView.h"
#include "shell/fmDLMemoView.h"
#include "shell/fmDLMyInputBox.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <functional>

namespace {

class SmallViewers : public FormTestBase {
protected:
    // Runs open() while whileShown acts on the window of class W once it is shown and active;
    // a guard fails and closes a window that stays open.
    template <typename W> void runModal(const std::function<void()> &open, const std::function<void(W *)> &whileShown)
    {
        bool ran = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the window did not close";
            if (W *w = OpenWindow<W>()) w->reject();
        });
        guard.start(8000);
        QTimer starter;
        QObject::connect(&starter, &QTimer::timeout, [&] {
            W *w = OpenWindow<W>();
            if (!w) return;
            starter.stop();
            ran = true;
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w)) ADD_FAILURE() << "the window never became active";
            whileShown(w);
            if (w->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                w->reject();
            }
        });
        starter.start(5);
        open();
        EXPECT_TRUE(ran) << "the window was never shown";
    }
    static QLineEdit *edit(QWidget *w) { return w->findChild<QLineEdit *>(q("edRetorno")); }
    static QComboBox *combo(QWidget *w) { return w->findChild<QComboBox *>(q("cbRetorno")); }
};

} // namespace

// A mask with choices: the masked edit takes the date (its literals kept) and the choices are
// ignored; Enter in the only field presses OK.
TEST_F(SmallViewers, AMaskWithItemsUsesTheEdit)
{
    QString answer;
    runModal<T_fmDLMyInputBox>(
        [&] {
            answer = fmDLMyInputBox::MyInputBox(q("Busca"), q("Data:"), QString(), QString(), q("99/99/9999;1;_"),
                                                q("HOJE\nONTEM"), false);
        },
        [&](T_fmDLMyInputBox *box) {
            EXPECT_EQ(box->windowTitle(), q("Busca"));
            EXPECT_EQ(box->lbPrompt->text(), q("Data:"));
            EXPECT_TRUE(edit(box)->isVisible());
            EXPECT_FALSE(combo(box)->isVisible());
            EXPECT_EQ(focusName(), q("edRetorno"));
            type(q("01022024"));
            press(Qt::Key_Return);
        });
    EXPECT_EQ(answer, q("01/02/2024"));
}

// Choices without a mask: the combo offers them and completes what is typed from them; F12
// confirms.
TEST_F(SmallViewers, ItemsWithoutAMaskUseTheCombo)
{
    QString answer;
    runModal<T_fmDLMyInputBox>(
        [&] {
            answer = fmDLMyInputBox::MyInputBox(q("Cancelar Negociação"), q("Negociação:"), q("Selecione uma das negociações"),
                                                QString(), QString(), q("12 às 10:00\n13 às 11:30\n"), true);
        },
        [&](T_fmDLMyInputBox *box) {
            EXPECT_FALSE(edit(box)->isVisible());
            ASSERT_TRUE(combo(box)->isVisible());
            EXPECT_EQ(combo(box)->count(), 2);
            EXPECT_EQ(combo(box)->itemText(1), q("13 às 11:30"));
            EXPECT_EQ(focusName(), q("cbRetorno"));
            type(q("13"));
            EXPECT_EQ(combo(box)->currentText(), q("13 às 11:30"));
            press(Qt::Key_F12);
        });
    EXPECT_EQ(answer, q("13 às 11:30"));
}

// Cancel gives nothing back, also over a default; the out form says so and empties Result.
TEST_F(SmallViewers, CancelReturnsNothingEvenWithADefault)
{
    QString answer = q("x");
    runModal<T_fmDLMyInputBox>(
        [&] { answer = fmDLMyInputBox::MyInputBox(q("Etiquetas"), q("Qde:"), QString(), q("5"), QString(), QString(), true); },
        [&](T_fmDLMyInputBox *box) {
            EXPECT_EQ(edit(box)->text(), q("5"));
            press(Qt::Key_Escape);
        });
    EXPECT_EQ(answer, QString());

    QString result = q("7");
    bool ok = true;
    runModal<T_fmDLMyInputBox>([&] { ok = fmDLMyInputBox::MyInputBox(q("Etiquetas"), q("Qde:"), QString(), result); },
                               [&](T_fmDLMyInputBox *box) {
                                   EXPECT_EQ(edit(box)->text(), q("7")) << "Result's text is the initial one";
                                   box->buCancelar->click();
                               });
    EXPECT_FALSE(ok);
    EXPECT_EQ(result, QString());
}

// Typing into the box: with AutoSelect off the caret stands after the default and the typed
// text follows it (in capitals without accents, as the session asks); with AutoSelect on the
// typed text replaces the default. The out form returns true with the text.
TEST_F(SmallViewers, TypingFollowsAutoSelectAndTheSessionRules)
{
    struct Case {
        bool autoSelect;
        const char *typed;
        const char *expected;
    } cases[] = {{false, "ção", "BUSCACAO"}, {true, "ção", "CAO"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.autoSelect ? "AutoSelect" : "caret at the end");
        QString result;
        bool ok = false;
        runModal<T_fmDLMyInputBox>(
            [&] { ok = fmDLMyInputBox::MyInputBox(q("Busca"), q("Texto:"), q("Informe o texto"), result, c.autoSelect,
                                                  QString(), QString(), q("BUSCA")); },
            [&](T_fmDLMyInputBox *box) {
                EXPECT_EQ(edit(box)->hasSelectedText(), c.autoSelect);
                if (!c.autoSelect) {
                    EXPECT_EQ(edit(box)->cursorPosition(), 5);
                }
                type(q(c.typed));
                press(Qt::Key_Return);
            });
        EXPECT_TRUE(ok);
        EXPECT_EQ(result, q(c.expected));
    }
}

// Without MoreInfo the box is 96 pixels high inside; with it, the note shows below the value.
TEST_F(SmallViewers, WithoutMoreInfoTheClientAreaIs96PixelsHigh)
{
    runModal<T_fmDLMyInputBox>([&] { fmDLMyInputBox::MyInputBox(q("Busca"), q("Atendimento:"), QString(), q("4"), QString(), QString(), true); },
                               [&](T_fmDLMyInputBox *box) {
                                   EXPECT_EQ(box->height(), 96);
                                   EXPECT_FALSE(box->lbMoreInfo->isVisible());
                                   press(Qt::Key_Escape);
                               });
    runModal<T_fmDLMyInputBox>(
        [&] { fmDLMyInputBox::MyInputBox(q("Busca"), q("Atendimento:"), q("Informe o número do atendimento a ser localizado"),
                                         q("4"), QString(), QString(), true); },
        [&](T_fmDLMyInputBox *box) {
            EXPECT_GT(box->height(), 96);
            EXPECT_TRUE(box->lbMoreInfo->isVisible());
            EXPECT_GT(box->lbMoreInfo->geometry().top(), edit(box)->geometry().bottom());
            press(Qt::Key_Escape);
        });
}

// The picture viewer shows the picture whole in its scroll box; the text viewer shows the
// text read-only from its start. Esc closes both.
TEST_F(SmallViewers, ThePictureAndTheTextShowInTheirViewers)
{
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    runModal<T_fmDLImageView>([&] { fmDLImageView::ImageView(q("Foto do fornecedor"), photo); },
                              [&](T_fmDLImageView *view) {
                                  EXPECT_EQ(view->windowTitle(), q("Foto do fornecedor"));
                                  auto *image = view->findChild<QLabel *>(q("imImageView"));
                                  ASSERT_NE(image, nullptr);
                                  EXPECT_EQ(image->pixmap().size(), photo.size());
                                  EXPECT_EQ(view->findChild<QScrollArea *>(q("sbImage"))->widget(), image);
                                  press(Qt::Key_Escape);
                              });

    QString text;
    for (int i = 1; i <= 200; ++i) text += QStringLiteral("Linha %1 da observação\n").arg(i);
    runModal<T_fmDLMemoView>([&] { fmDLMemoView::MemoView(q("Observações"), text); },
                             [&](T_fmDLMemoView *view) {
                                 auto *memo = view->findChild<QPlainTextEdit *>(q("reMemoView"));
                                 ASSERT_NE(memo, nullptr);
                                 EXPECT_TRUE(memo->isReadOnly());
                                 EXPECT_EQ(memo->toPlainText(), text);
                                 EXPECT_EQ(memo->textCursor().position(), 0);
                                 type(q("x"));
                                 EXPECT_EQ(memo->toPlainText(), text) << "nothing is typed into it";
                                 press(Qt::Key_Escape);
                             });
}
