/*
 * Keeps one replaceable pointer to the printing services; while it is null, callers get the
 * machine's own.
 */
#include "platform/ImpressaoBruta.h"

#include "platform/ImpressaoLocal.h"

namespace Plataforma {

namespace {

TImpressao *g_servicos = nullptr;

} // namespace

TImpressao &Impressao()
{
    static TImpressaoDaMaquina maquina;
    return g_servicos ? *g_servicos : maquina;
}

void SetImpressao(TImpressao *Servicos) { g_servicos = Servicos; }

} // namespace Plataforma
