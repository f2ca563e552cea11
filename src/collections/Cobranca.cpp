/*
 * Plugs the collections module into the rest of the program through one call, Instala, which sets
 * two output hooks held by UNCobranca and registers six windows with Janelas. Nothing is sent or
 * opened here: it only stores functions, to be run when an issue run or a menu asks for them.
 */
#include "collections/Cobranca.h"

#include "collections/dlGerarContas.h"
#include "collections/fmDBAgentesCobradores.h"
#include "collections/UNCobranca_AT.h"
#include "collections/grContratos.h"
#include "collections/UNCobranca_MG.h"
#include "collections/fmDLCobrancaEnvio.h"
#include "collections/fmDLBaixaDeBoletos2.h"
#include "collections/fmDLCobrancaRecebimento2.h"
#include "shell/Janelas.h"

namespace Cobranca {

void Instala()
{
    // A graphic run prints through the slip layouts and lists its slips for conference.
    UNCobranca_MG::Instala();
    // Text-file agents and registered collections announce their slips by remittance files.
    UNCobranca::Saidas().ArquivoTexto = [](const UNCobranca::TInfoCobranca &i, const QList<UNCobranca::TInfoBoleto> &b) {
        // The lambda captures nothing, so it stays usable after Instala returns.
        UNCobranca_AT::EnviaCobranca(i, b);
    };
    UNCobranca::Saidas().Registrada = [](const UNCobranca::TInfoCobranca &i, const QList<UNCobranca::TInfoBoleto> &b) {
        UNCobranca_CR::EnviaCobranca(i, b);
    };
    // The string is the lookup key: the compiler does not compare it with the class built in the
    // lambda, so both change together.
    Janelas::Registra(QStringLiteral("T_fmDBAgentesCobradores"),
                      [](QWidget *parent) { return new T_fmDBAgentesCobradores(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_grContratos"), [](QWidget *parent) { return new T_grContratos(parent); },
                      Janelas::TModo::Filha);
    // This window and the three after it take Registra's default mode instead of Filha.
    Janelas::Registra(QStringLiteral("T_dlGerarContas"), [](QWidget *parent) { return new T_dlGerarContas(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLCobrancaEnvio"), [](QWidget *parent) { return new T_fmDLCobrancaEnvio(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLCobrancaRecebimento2"),
                      [](QWidget *parent) { return new T_fmDLCobrancaRecebimento2(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLBaixaDeBoletos2"), [](QWidget *parent) { return new T_fmDLBaixaDeBoletos2(parent); });
}

} // namespace Cobranca
