#include "stock/Estoque.h"

#include "shell/Janelas.h"
#include "stock/fmDLConsultaProdutos.h"
#include "stock/fmDLReajusteDePrecos.h"

namespace Estoque {

void Instala()
{
    Janelas::Registra(QStringLiteral("T_fmDLConsultaProdutos"), [](QWidget *parent) { return new T_fmDLConsultaProdutos(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLReajusteDePrecos"), [](QWidget *parent) { return new T_fmDLReajusteDePrecos(parent); });
}

} // namespace Estoque
