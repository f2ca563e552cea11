#pragma once
// FuncoesCaixa: plain routines the till, the payment split and the cash dialogs share: the
// business date of new launches and the till's cash account.

#include "core/values/TDateTime.h"

#include <QtCore/QtGlobal>
#include <functional>

namespace FuncoesCaixa {

// The emission date of a new launch. Late in the evening the time stops at 23:59:00; with an
// open cash session and the daily closing on, the session holds the date at its own opening
// day (with Avisar, a warning says so once the next business day has begun); otherwise,
// before the day-turn hour, the launch still belongs to the previous day at 23:59:00. The
// clock is first checked against the server.
TDateTime DataDeEmissaoAjustada(bool Avisar);

// The cash account of the till: the cash printer's account while its cash is open, else 0.
qint32 ContaCorrenteDoCaixa();

// The clock the business date is read from (tests put a fixed moment in place; an empty
// function restores the computer's clock).
using TRelogio = std::function<TDateTime()>;
void SetRelogio(TRelogio Relogio);
TDateTime Agora();

} // namespace FuncoesCaixa
