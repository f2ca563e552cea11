#pragma once
// The registers of the reference tables, known to the window registry by their class names:
// the main windows' menus and the F9 key of a look-up open them from there.

#include <QtCore/QStringList>

namespace Cadastros {

// The class names, in the order of the menus.
QStringList Classes();
// Registers every one of them as a child window of the main window.
void Registra();

} // namespace Cadastros
