#pragma once
// Closing a stock month: the dialog that counts the month's closing inventory and writes its
// row in Períodos. The stock views ask for it when the month before the one they show is
// still open.

#include "core/values/TDateTime.h"

#include <functional>

namespace fmDLEncerrarPeriodo {

// Shows the closing of the month that begins on Mes; true when the month is closed afterwards.
bool EncerrarPeriodo(TDateTime Mes);

// The closing dialog, installed by the stock windows: shown for the month, its confirmation
// answered. Unset, the closing is said not to be available.
inline std::function<bool(TDateTime Mes)> Dialogo;

} // namespace fmDLEncerrarPeriodo
