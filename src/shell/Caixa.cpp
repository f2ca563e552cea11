/*
 * Forwards card transaction calls to the component that the installed search returns. The search
 * runs anew on each call, so no pointer is kept here between calls.
 */
#include "shell/Caixa.h"

namespace Caixa {

namespace {
std::function<TTEF *()> &procura()
{
    // Created on first use, so InstalaTEF can be called even during static initialisation.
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

void TEF_IniciaCupom()
{
    if (TTEF *tef = TEFComp()) tef->IniciaCupom();
}

bool TEF_ConfirmaTransacoes(qint32 Cupom)
{
    TTEF *tef = TEFComp();
    // Without a component there is nothing to confirm, so the coupon may go on.
    return tef ? tef->ConfirmaTransacoes(Cupom) : true;
}

void TEF_CancelaTransacoes(bool Confirmadas)
{
    if (TTEF *tef = TEFComp()) tef->CancelaTransacoes(Confirmadas);
}

void TEF_ResolvePendentes()
{
    if (TTEF *tef = TEFComp()) tef->ResolvePendentes();
}

void TEF_EstornaTransacoes(const QList<qint32> &Contas)
{
    if (TTEF *tef = TEFComp()) tef->EstornaTransacoes(Contas);
}

void InstalaTEF(std::function<TTEF *()> p) { procura() = std::move(p); }

} // namespace Caixa
