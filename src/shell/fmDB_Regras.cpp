#include "shell/fmDB_Regras.h"

#include "core/values/Funcoes.h"

namespace fmDB_Regras {

bool Regras(int &)
{
    Funcoes::Alerta(QStringLiteral("O editor de regras ainda não está disponível nesta versão."));
    return false;
}

} // namespace fmDB_Regras
