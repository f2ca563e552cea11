#pragma once
// An amount as a test writes it: cur("12.50").

#include "core/values/Currency.h"

inline Currency cur(const char *text) { return Currency::fromString(QString::fromLatin1(text)); }
