#pragma once
// The stock subsystem's windows, registered by class name for the menus and the product fields.

namespace Estoque {
void Instala();
} // namespace Estoque
