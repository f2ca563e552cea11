#include "printing/Impressoras.h"

namespace Impressoras {

// Filled in with the text printer.
void PaginaDeTeste(const QString &) {}

} // namespace Impressoras
