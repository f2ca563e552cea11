#include "stock/Estoque.h"

#include "shell/Janelas.h"
#include "stock/fmCNProdutos.h"
#include "stock/fmDSMovimento.h"
#include "stock/fmDLConsultaProdutos.h"
#include "stock/fmDLReajusteDePrecos.h"

namespace Estoque {

void Instala()
{
    Janelas::Registra(QStringLiteral("T_fmCNProdutos"), [](QWidget *parent) { return new T_fmCNProdutos(parent); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_E"), [](QWidget *parent) { return new T_fmDSMovimento_E(parent); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDLConsultaProdutos"), [](QWidget *parent) { return new T_fmDLConsultaProdutos(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLReajusteDePrecos"), [](QWidget *parent) { return new T_fmDLReajusteDePrecos(parent); });
}

} // namespace Estoque
