#include "shell/Caixa.h"

namespace Caixa {

namespace {
std::function<TTEF *()> &procura()
{
    static std::function<TTEF *()> p;
    return p;
}
} // namespace

TTEF *TEFComp() { return procura() ? procura()() : nullptr; }

bool TEF_Administrativo(int Rede)
{
    TTEF *tef = TEFComp();
    return tef ? tef->Administrativo(Rede) : false;
}

void TEF_CancelamentoManual()
{
    if (TTEF *tef = TEFComp()) tef->CancelamentoManual();
}

void InstalaTEF(std::function<TTEF *()> p) { procura() = std::move(p); }

} // namespace Caixa
