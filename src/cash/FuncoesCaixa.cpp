#include "cash/FuncoesCaixa.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "shell/ImpressoraDoCaixa.h"

#include <cmath>

namespace FuncoesCaixa {

namespace {

TRelogio &relogio()
{
    static TRelogio r;
    return r;
}

// 23:59:00 as a fraction of a day.
const double UltimoMinuto = (23.0 * 60 + 59) / (24.0 * 60);

TDateTime noUltimoMinuto(TDateTime d) { return TDateTime(std::floor(d.value()) + UltimoMinuto); }
double horaDoDia(TDateTime d) { return d.value() - std::floor(d.value()); }

} // namespace

void SetRelogio(TRelogio Relogio) { relogio() = std::move(Relogio); }

TDateTime Agora() { return relogio() ? relogio()() : TDateTime::now(); }

TDateTime DataDeEmissaoAjustada(bool Avisar)
{
    DataBase::AssertDateTime();
    TDateTime agora = Agora();
    if (horaDoDia(agora) > UltimoMinuto) agora = noUltimoMinuto(agora);
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    if (caixa && caixa->CaixaAberto() && Funcoes::FechamentoDiario()) {
        const TDateTime retida = noUltimoMinuto(caixa->AberturaDaSessao);
        // the next business day begins on the day after the opening, at the day-turn hour
        const TDateTime virada(std::floor(caixa->AberturaDaSessao.value()) + 1 + horaDoDia(Funcoes::HoraInicial()));
        if (Avisar && agora > virada)
            Funcoes::Alerta(QStringLiteral("Os lançamentos terão a data de emissão em ") +
                            Funcoes::MyFormatDateTime(retida) + QStringLiteral("."));
        return agora < retida ? agora : retida;
    }
    if (horaDoDia(agora) < horaDoDia(Funcoes::HoraInicial())) return TDateTime(std::floor(agora.value()) - 1 + UltimoMinuto);
    return agora;
}

qint32 ContaCorrenteDoCaixa()
{
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    if (caixa && caixa->CaixaAberto()) return caixa->ContaCorrente();
    return 0;
}

} // namespace FuncoesCaixa
