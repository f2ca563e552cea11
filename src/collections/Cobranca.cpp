#include "collections/Cobranca.h"

#include "collections/fmDBAgentesCobradores.h"
#include "collections/UNCobranca_MG.h"
#include "collections/fmDLCobrancaEnvio.h"
#include "shell/Janelas.h"

namespace Cobranca {

void Instala()
{
    // A graphic run prints through the slip layouts and lists its slips for conference.
    UNCobranca_MG::Instala();
    Janelas::Registra(QStringLiteral("T_fmDBAgentesCobradores"),
                      [](QWidget *parent) { return new T_fmDBAgentesCobradores(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDLCobrancaEnvio"), [](QWidget *parent) { return new T_fmDLCobrancaEnvio(parent); });
}

} // namespace Cobranca
