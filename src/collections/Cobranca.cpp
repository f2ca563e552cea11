#include "collections/Cobranca.h"

#include "collections/dlGerarContas.h"
#include "collections/fmDBAgentesCobradores.h"
#include "collections/grContratos.h"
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
    Janelas::Registra(QStringLiteral("T_grContratos"), [](QWidget *parent) { return new T_grContratos(parent); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_dlGerarContas"), [](QWidget *parent) { return new T_dlGerarContas(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLCobrancaEnvio"), [](QWidget *parent) { return new T_fmDLCobrancaEnvio(parent); });
}

} // namespace Cobranca
