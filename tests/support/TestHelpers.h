#pragma once
// Small helpers shared by the test files.

#include "Funcoes.h"

#include <QtCore/QString>

// What an operator would read: the message of the exception of type E that f raises, or
// NoError when f raises nothing.
inline const QString NoError = QStringLiteral("(nada)");

template <typename E = Exception, typename F> QString MessageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return NoError;
}
