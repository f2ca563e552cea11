#pragma once
// The order of lists of distinct rows. Kept apart from DataBase.h, which nearly every source
// includes, for the few lists that need it.

#include <QtCore/QString>

namespace DataBase {

// A SELECT DISTINCT (without ORDER BY) put in the order `orderBy`: PostgreSQL takes only
// ORDER BY items that stand in a DISTINCT select list, and "Nome COLLATE ptbr" (SrvOrderText)
// is not "Nome", so the order is laid on an outer query over the distinct rows. The items
// name the inner query's result columns ("Nome", not "F.Nome").
QString SrvDistinctInOrder(const QString &selectDistinct, const QString &orderBy);

} // namespace DataBase
