#pragma once
// FuncoesEDI: the fixed-width fields of bank files, fiscal-printer commands and other exchange
// files. Numbers are zero-filled on the left, texts upper case without accents and filled with
// blanks on the right, dates without separators, amounts in whole cents. The DS_ routines
// write a field, the DR_ routines read one back.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QString>

namespace FuncoesEDI {

// Date layouts: 0 "yyyymmdd", 1 "ddmmyyyy", 2 "ddmmyy"; the time, when asked for, follows as
// "hhnnss".

// The whole part of Value zero-filled to Width, cut to its last Width digits when longer
// (a negative value keeps its sign in front). Width above 18 raises "Número muito grande.".
QString DS_Int(int Width, double Value);
QString DS_IntLeft(int Width, double Value);
// S without accents, control characters as blanks, upper case, only blank to "?" and "A" to
// "Z", filled with blanks or cut to Width.
QString DS_Str(const QString &S, int Width);
// Value in the layout (zeros for no date), then "hhnnss" when WithTime.
QString DS_DateTime(int Layout, bool WithTime, TDateTime Value);
// The amount in whole cents (third and fourth decimals dropped) as DS_IntLeft writes it.
QString DS_Curr(int Width, double Value);
QString DS_Curr(int Width, Currency Value);

// Readers raise EConvertError on malformed fields.
int DR_Int(const QString &S);
qint64 DR_Int64(const QString &S);
// The date (and, in layout 1, the time of day) of the field; all zeros give 0 (no date).
// Two-digit years fall in the window Funcoes::TwoDigitYearCenturyWindow around CurrentYear.
TDateTime DR_DateTime(const QString &S, int Layout, int CurrentYear);
TDateTime DR_DateTime(const QString &S, int Layout);
// A number of cents as money.
Currency DR_Curr(const QString &S);

// "yyyy/mm/dd hh:nn:ss:zzz"
QString ComDateTimeToStr(TDateTime D);

} // namespace FuncoesEDI
