#include "shell/ImpressoraDoCaixa.h"

namespace ImpressoraDoCaixa {

namespace {
std::unique_ptr<TCustomImpressoraDoCaixa> g_impressora;
std::function<std::unique_ptr<TCustomImpressoraDoCaixa>()> g_procura;
} // namespace

TCustomImpressoraDoCaixa *Atual() { return g_impressora.get(); }

void ProcureAImpressoraDoCaixa() { g_impressora = g_procura ? g_procura() : nullptr; }

void SetProcura(std::function<std::unique_ptr<TCustomImpressoraDoCaixa>()> procura) { g_procura = std::move(procura); }

void Instala(std::unique_ptr<TCustomImpressoraDoCaixa> impressora) { g_impressora = std::move(impressora); }

void Libera() { g_impressora.reset(); }

} // namespace ImpressoraDoCaixa
