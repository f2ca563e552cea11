#pragma once
// The collections subsystem's windows, registered by class name for the menus.

namespace Cobranca {
void Instala();
} // namespace Cobranca
