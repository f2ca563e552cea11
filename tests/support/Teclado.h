#pragma once
// Keys as the keyboard gives them: to the focused control (or the active window), the press
// and then the release to whatever has the focus once the press was handled. Text typed key
// by key, accented letters included (QTest::keyClicks refuses characters beyond Latin-1's
// printable ASCII).

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace Teclado {

inline void Pressiona(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &up);
}

inline void Digita(const QString &text)
{
    for (QChar c : text) Pressiona(0, Qt::NoModifier, QString(c));
}

// Text typed key by key with each key's code, as a keyboard sends it: a control that reads the
// key of every press before the box does (the item grid) sees what it would see.
inline void DigitaTeclas(const QString &text)
{
    for (QChar c : text) {
        int key = c.toUpper().unicode();   // Qt's codes of Latin-1 keys are their characters
        if (c == u'*') key = Qt::Key_Asterisk;
        Pressiona(key, Qt::NoModifier, QString(c));
    }
}

} // namespace Teclado
