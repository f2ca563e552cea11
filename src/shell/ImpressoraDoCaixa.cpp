/*
 * Holds the computer's single cash printer object and answers it to callers, unless a living
 * TEmInicio puts another pointer in front.
 */
#include "shell/ImpressoraDoCaixa.h"

namespace ImpressoraDoCaixa {

namespace {
std::unique_ptr<TInterfaceDoCaixa> g_impressora;
std::function<std::unique_ptr<TInterfaceDoCaixa>()> g_procura;
TInterfaceDoCaixa *g_emInicio = nullptr;
} // namespace

TInterfaceDoCaixa *Atual() { return g_emInicio ? g_emInicio : g_impressora.get(); }

// The previous pointer is kept and put back, so these objects may nest.
TEmInicio::TEmInicio(TInterfaceDoCaixa *impressora) : anterior_(g_emInicio) { g_emInicio = impressora; }
TEmInicio::~TEmInicio() { g_emInicio = anterior_; }

void ProcureAImpressoraDoCaixa()
{
    g_impressora.reset();
    if (!g_procura) return;
    // A null answer leaves g_impressora alone, since the search may have filled it through
    // Instala.
    if (std::unique_ptr<TInterfaceDoCaixa> achada = g_procura()) g_impressora = std::move(achada);
}

void SetProcura(std::function<std::unique_ptr<TInterfaceDoCaixa>()> procura) { g_procura = std::move(procura); }

void Instala(std::unique_ptr<TInterfaceDoCaixa> impressora) { g_impressora = std::move(impressora); }

void Libera() { g_impressora.reset(); }

} // namespace ImpressoraDoCaixa
