#pragma once
// Driving a modal window as the operator does: the test's actions run once the window is
// active, and a window left open afterwards fails the test and is closed.

#include "Teclado.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace JanelaModal {

// Runs abre() while acao acts on the first modal window of type W once it is active.
template <typename W> void Com(const std::function<void()> &abre, const std::function<void(W *)> &acao)
{
    bool rodou = false;
    QTimer partida;
    partida.setInterval(5);
    QObject::connect(&partida, &QTimer::timeout, [&] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        partida.stop();
        rodou = true;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) ADD_FAILURE() << "the window never became active";
        acao(w);
        if (w->isVisible()) {
            ADD_FAILURE() << "the window stayed open";
            w->reject();
        }
    });
    partida.start();
    abre();
    EXPECT_TRUE(rodou) << "the window was never shown";
}

inline QWidget *Controle(QWidget *form, const QString &nome)
{
    QWidget *w = form->findChild<QWidget *>(nome);
    EXPECT_NE(w, nullptr) << nome.toStdString();
    return w;
}

// Types text into the control named, replacing what it shows, and leaves it with Tab.
inline void Digita(QWidget *form, const QString &nome, const QString &texto)
{
    QWidget *w = Controle(form, nome);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled()) << nome.toStdString();
    w->setFocus(Qt::OtherFocusReason);
    if (auto *ed = qobject_cast<QLineEdit *>(w)) ed->selectAll();
    if (texto.isEmpty())
        Teclado::Pressiona(Qt::Key_Delete);
    else
        Teclado::Digita(texto);
    Teclado::Pressiona(Qt::Key_Tab);
}

} // namespace JanelaModal
