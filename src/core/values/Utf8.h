#pragma once
// The sources are UTF-8: u8("Descrição") is the QString of a literal with accents, where a
// const char * is at hand.

#include <QtCore/QString>

inline QString u8(const char *text) { return QString::fromUtf8(text); }
