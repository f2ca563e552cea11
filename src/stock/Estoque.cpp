#include "stock/Estoque.h"

#include "shell/Janelas.h"

namespace Estoque {

void Instala()
{
}

} // namespace Estoque
