#pragma once
// Impressoras: the printer description strings that name where and how a text printer
// prints. A description is the port, then optional "KEY=value" pairs, all separated by ";":
//   "LPT1"   "/dev/usb/lp0;DRIVER=epson;COLUNAS=48;EJETAR=5;GUILHOTINA=1"
// The port is whatever the sink understands (device, file, serial line, network address).

#include <QtCore/QString>

namespace Impressoras {

// A decoded description. Numbers that were not given, or that do not read as a 16-bit whole
// number, keep their defaults: 0, or -1 (not set) for the code page and the condensed,
// expanded and cutter options.
struct TPrinterSettings {
    QString Port;           // up to 255 characters
    QString Driver;         // up to 255 characters, upper case
    qint16 Lines = 0;       // LINHAS: lines per page
    qint16 Columns = 0;     // COLUNAS
    qint16 Eject = 0;       // EJETAR: blank lines fed at the end of a document
    qint16 CodePage = -1;   // CODEPAGE
    qint16 Buffer = 0;      // BUFFER
    qint16 Wait = 0;        // WAIT
    qint16 Condensed = -1;  // CONDENSADO
    qint16 Expanded = -1;   // EXPANDIDO
    qint16 Cutter = -1;     // GUILHOTINA

    bool operator==(const TPrinterSettings &) const = default;
};

// The port is the text before the first ";" (all of it when there is none); the keys are read
// whatever their case, unknown keys are ignored and a key given twice keeps its last value.
TPrinterSettings DecodePrinter(const QString &Description);

// Prints the setup dialog's test page on the text printer of a description: the title in
// style 3 centred with "-", then a line per pitch, style and attribute padded with "*".
void PaginaDeTeste(const QString &Description);

} // namespace Impressoras
