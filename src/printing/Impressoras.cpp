#include "printing/Impressoras.h"

#include <QtCore/QStringList>

namespace Impressoras {

namespace {

constexpr int TamanhoMaximo = 255;

// A 16-bit whole number, or the default when the text is not one.
qint16 numero(const QString &text, qint16 padrao)
{
    bool ok = false;
    const short value = text.trimmed().toShort(&ok);
    return ok ? qint16(value) : padrao;
}

} // namespace

TPrinterSettings DecodePrinter(const QString &Description)
{
    TPrinterSettings s;
    const QStringList parts = Description.split(u';');
    s.Port = parts.value(0).left(TamanhoMaximo);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf(u'=');
        if (eq < 0) continue;
        const QString key = parts[i].left(eq).trimmed().toUpper();
        const QString value = parts[i].mid(eq + 1);
        if (key == u"DRIVER") s.Driver = value.trimmed().toUpper().left(TamanhoMaximo);
        else if (key == u"LINHAS") s.Lines = numero(value, 0);
        else if (key == u"COLUNAS") s.Columns = numero(value, 0);
        else if (key == u"EJETAR") s.Eject = numero(value, 0);
        else if (key == u"CODEPAGE") s.CodePage = numero(value, -1);
        else if (key == u"BUFFER") s.Buffer = numero(value, 0);
        else if (key == u"WAIT") s.Wait = numero(value, 0);
        else if (key == u"CONDENSADO") s.Condensed = numero(value, -1);
        else if (key == u"EXPANDIDO") s.Expanded = numero(value, -1);
        else if (key == u"GUILHOTINA") s.Cutter = numero(value, -1);
    }
    return s;
}

} // namespace Impressoras
