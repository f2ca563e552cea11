#pragma once
// What the cash printer's text documents print besides the document itself: the time stamped
// in their headers and the program's signature in their footers. Both come from the machine
// (the computer's clock, the program's version information) unless a test puts its own.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <functional>

namespace ImpressoraDoCaixaTexto {

// The moment a header is printed: the computer's local time unless replaced (an empty
// function restores it).
void SetRelogio(std::function<TDateTime()> Relogio);
TDateTime Agora();

// The program's name and version as the footer prints them ("GestãoBar 0.1.0"): the session
// record's, which the start-up fills from the version information, or the version information
// itself while the record has none.
QString Assinatura();

} // namespace ImpressoraDoCaixaTexto
