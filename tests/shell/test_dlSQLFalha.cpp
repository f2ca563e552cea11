// The failing-statement viewer: the statement and the driver's text read-only in a fixed-width
// font, "Copiar" puts them on the clipboard, Esc and "Fechar" close it, and the splash window
// steps out of its way while it is open.

#include "FormTestSupport.h"
#include "TestHelpers.h"
#include "core/db/Conexao.h"
#include "core/values/Utf8.h"
#include "shell/dlSQLFalha.h"
#include "shell/fmSplash.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QFontInfo>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

const QString Falha = u8("UPDATE Produtos SET Preço = :Preço WHERE Código = :Código\n\n"
                         "ERROR:  column \"preço\" is of type numeric but expression is of type text");

T_dlSQLFalha *openViewer() { return OpenWindow<T_dlSQLFalha>(); }

class dlSQLFalhaTest : public FormTestBase {
protected:
    // Shows the viewer as the access layer does, the script acting on it once it is shown; a
    // viewer still open after the script (or one that never showed) fails and is closed.
    bool show(const std::function<void(T_dlSQLFalha *)> &script)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            T_dlSQLFalha *viewer = openViewer();
            shown = viewer != nullptr;
            if (!viewer) return;
            script(viewer);
            if (viewer->isVisible()) {
                ADD_FAILURE() << "the viewer is still open";
                viewer->reject();
            }
        });
        T_dlSQLFalha::Mostra(Falha);
        return shown;
    }
};

TEST_F(dlSQLFalhaTest, ShowsTheTextReadOnlyCopiesItAndCloses)
{
    EXPECT_TRUE(show([](T_dlSQLFalha *v) {
        EXPECT_EQ(v->windowTitle(), u8("Comando SQL com falha"));
        EXPECT_TRUE(v->isModal());
        auto *text = v->findChild<QPlainTextEdit *>(QStringLiteral("mmSQL"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), Falha);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());

        // Typing changes nothing.
        v->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v));
        text->setFocus();
        type(QStringLiteral("x"));
        press(Qt::Key_Delete);
        EXPECT_EQ(text->toPlainText(), Falha);

        auto *copiar = v->findChild<QPushButton *>(QStringLiteral("buCopiar"));
        auto *fechar = v->findChild<QPushButton *>(QStringLiteral("buFechar"));
        ASSERT_NE(copiar, nullptr);
        ASSERT_NE(fechar, nullptr);
        EXPECT_EQ(copiar->text(), QStringLiteral("&Copiar"));
        EXPECT_EQ(fechar->text(), QStringLiteral("&Fechar"));
        QGuiApplication::clipboard()->clear();
        copiar->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), Falha);
        EXPECT_TRUE(v->isVisible()) << "copying keeps the window open";
        fechar->click();
        EXPECT_FALSE(v->isVisible());
    }));

    // Esc closes it too.
    EXPECT_TRUE(show([](T_dlSQLFalha *v) {
        v->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v));
        v->findChild<QPlainTextEdit *>(QStringLiteral("mmSQL"))->setFocus();
        press(Qt::Key_Escape);
        EXPECT_FALSE(v->isVisible());
    }));
}

TEST_F(dlSQLFalhaTest, TheSplashStepsAside)
{
    auto *splash = new T_fmSplash();
    splash->show();
    bool splashVisible = true;
    EXPECT_TRUE(show([&](T_dlSQLFalha *v) {
        splashVisible = splash->isVisible();
        v->reject();
    }));
    EXPECT_FALSE(splashVisible);
    EXPECT_TRUE(splash->isVisible());
    delete splash;
}

} // namespace
