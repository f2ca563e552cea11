#include "shell/fmDLEncerrarPeriodo.h"

#include "core/values/Funcoes.h"

namespace fmDLEncerrarPeriodo {

bool EncerrarPeriodo(TDateTime Mes)
{
    if (Dialogo) return Dialogo(Mes);
    // The closing of stock months comes with the stock windows; until then no month is
    // closed from here, and the operator is told why instead of seeing nothing happen.
    Funcoes::Mensagem(QStringLiteral("Desculpe, o encerramento de períodos de estoque ainda não está disponível "
                                     "nesta versão do sistema."));
    return false;
}

} // namespace fmDLEncerrarPeriodo
