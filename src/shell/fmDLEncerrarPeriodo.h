#pragma once
// Closing a stock month: the dialog that counts the month's closing inventory and writes its
// row in Períodos. The stock views ask for it when the month before the one they show is
// still open.

#include "core/values/TDateTime.h"

namespace fmDLEncerrarPeriodo {

// Shows the closing of the month that begins on Mes; true when the month is closed afterwards.
bool EncerrarPeriodo(TDateTime Mes);

} // namespace fmDLEncerrarPeriodo
