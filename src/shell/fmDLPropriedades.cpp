#include "shell/fmDLPropriedades.h"

#include "core/values/Funcoes.h"

namespace fmDLPropriedades {

void Propriedades(QWidget *, TDataSet *)
{
    Funcoes::Alerta(QStringLiteral("As propriedades ainda não estão disponíveis nesta versão."));
}

} // namespace fmDLPropriedades
