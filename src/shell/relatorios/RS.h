#pragma once
// A report of text lines in a fixed-pitch font, one line per detail row: what the calculator
// and other plain-text documents print or preview when there is no cash printer.

#include <QtCore/QString>

namespace RS {

// Prints Text (one report line per line) at once when Print, otherwise previews it.
void StringReport(const QString &Text, bool Print);

} // namespace RS
