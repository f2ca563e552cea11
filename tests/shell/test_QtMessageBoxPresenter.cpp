// The program's message boxes: real QMessageBox dialogs, answered here with the keys an
// operator presses.

#include "core/values/Funcoes.h"
#include "shell/QtMessageBoxPresenter.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Presses the key in the next box that opens, once it has taken the focus.
void pressInNextBox(Qt::Key key, QString *seenText = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, key, seenText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (seenText) *seenText = box->text();
        timer->stop();
        timer->deleteLater();
        QTest::keyClick(box, key);
    });
    timer->start();
}

} // namespace

TEST(QtMessageBoxPresenter, KeysAnswerAsTheFlagsSay)
{
    QtMessageBoxPresenter presenter;
    struct Case {
        unsigned flags;
        Qt::Key key;
        int answer;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Return, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_YESNO, Qt::Key_Escape, IDNO},
        {MB_YESNOCANCEL | MB_ICONWARNING, Qt::Key_Escape, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_ICONERROR, Qt::Key_Escape, IDOK},
    };
    for (const Case &c : cases) {
        QString seen;
        pressInNextBox(c.key, &seen);
        EXPECT_EQ(presenter.show(QStringLiteral("Bar do Zé"), QStringLiteral("Excluir a comanda?"), c.flags), c.answer)
            << c.flags;
        EXPECT_EQ(seen, QStringLiteral("Excluir a comanda?"));
    }
}

TEST(QtMessageBoxPresenter, FocusGoesBackToTheControlThatHadIt)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    form.show();
    QApplication::setActiveWindow(&form);
    second->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Through the message-box layer, as the program shows its boxes (the next test starts
    // with a scripted presenter again).
    SetMessageBoxPresenter(std::make_unique<QtMessageBoxPresenter>());
    const std::function<void()> boxes[] = {[] { Mensagem(QStringLiteral("x")); },
                                           [] { Confirma(QStringLiteral("y")); }};
    for (int i = 0; i < 2; ++i) {
        pressInNextBox(Qt::Key_Escape);
        boxes[i]();
        // The window comes back active as the window system gets to it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == second; }, 2000)) << i;
    }
}
