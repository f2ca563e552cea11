#include "shell/relatorios/RS.h"

namespace RS {

void StringReport(const QString &, bool) {}

} // namespace RS
