#include "stock/Estoque.h"

#include "shell/Janelas.h"
#include "stock/fmCNProdutos.h"

namespace Estoque {

void Instala()
{
    Janelas::Registra(QStringLiteral("T_fmCNProdutos"), [](QWidget *parent) { return new T_fmCNProdutos(parent); },
                      Janelas::TModo::Filha);
}

} // namespace Estoque
