#pragma once
// The counts and listings that close the cash position, after the conference values: the
// payments by plans that make no accounts, the tabs by service kind with the discounts,
// surcharges and guests, the sales per seller, the delivery fees per delivery person, the
// products and services sold, the price list and the audit rows of the sessions' logins.
//
// They are written into the position's own text printer through the hook the report leaves
// (ImpressoraDoCaixa::SetEstatisticasDaPosicao); src/app installs Imprime there.

#include "cash/PosicaoDoCaixa.h"
#include "core/values/TDateTime.h"

#include <functional>

class TTextPrinter;

namespace EstatisticasDaPosicao {

// Writes the sections the options ask for, in their order: with PosicaoFinanceira the
// non-financial values, the information, the sellers and the delivery persons; with Produtos
// the products and services; with TabelaDePrecos the price list; with Auditoria the audit.
// A section whose query finds no rows writes nothing (the information says "Nenhuma venda
// efetuada"). Database errors propagate.
void Imprime(TTextPrinter &Impressora, const TContextoDaPosicao &Contexto);

// The clock that tells the audit rows of today and of yesterday from older ones; empty
// restores this computer's clock.
void SetRelogio(std::function<TDateTime()> Relogio);

} // namespace EstatisticasDaPosicao
