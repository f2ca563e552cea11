#pragma once
// The tests' short name for a UTF-8 literal as a QString: q("Descrição").

#include "core/values/Utf8.h"

inline QString q(const char *text) { return QString::fromUtf8(text); }
