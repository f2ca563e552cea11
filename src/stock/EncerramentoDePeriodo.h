#pragma once
// Closing stock months. A closed month has its row in Períodos; its closing stock per product,
// branch and sector is frozen in Produtos_Inventários (zero balances left out) and one reference
// price per product in Produtos_Preços (Status 64, at least 0.0001). Later balances and cost
// prices start from these rows. A run closes one or several months in one transaction: all of
// them or none.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <functional>

namespace EncerramentoDePeriodo {

// The code of a month: yyyymm00.
qint32 CodigoDoPeriodo(TDateTime Mes);

// The month's aggregated query: one price row per product (Unidade -1, PA the previous closing's
// average price, PM the month's last purchase price) and one stock row per product, branch and
// sector (ES). Params receives the values of its parameters in order. Produto 0: every product.
QString SqlDoMes(TDateTime Mes, qint32 Produto, QVariantList &Params);

// Called for each month (Linha 0) and each row; false cancels the run (nothing stays).
using TProgresso = std::function<bool(int Mes, int Meses, TDateTime Atual, int Linha, int Linhas, const QString &Texto)>;

// Closes the months from Primeiro to Ultimo (their first days) in one transaction; Produto above
// 0 rewrites only that product's rows. Answers the number of months of the run; false from the
// progress (or any failure) rolls every month back: -1 for a cancel.
int Encerra(TDateTime Primeiro, TDateTime Ultimo, qint32 Produto, const TProgresso &Progresso = {});

// Test hook: called inside the run's transaction after each month is written.
inline void (*DepoisDoMes)(int Mes) = nullptr;

} // namespace EncerramentoDePeriodo
