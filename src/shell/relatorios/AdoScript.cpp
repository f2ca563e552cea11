#include "shell/relatorios/AdoScript.h"

namespace AdoScript {

QString BuscaTroca(const QString &Text, const QString &Search, const QString &Replace)
{
    if (Search.isEmpty()) return Text;
    QString result;
    result.reserve(Text.size());
    qsizetype from = 0;
    for (;;) {
        // Searching the original text, never the result, is what keeps a replacement from
        // being scanned again.
        const qsizetype at = Text.indexOf(Search, from, Qt::CaseInsensitive);
        if (at < 0) break;
        result += QStringView(Text).mid(from, at - from);
        result += Replace;
        from = at + Search.size();
    }
    result += QStringView(Text).mid(from);
    return result;
}

} // namespace AdoScript
