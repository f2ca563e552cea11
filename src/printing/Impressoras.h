#pragma once
// Impressoras: the printer description strings that name where and how a text printer
// prints. A description is the port, then optional "KEY=value" pairs, all separated by ";":
//   "LPT1"   "/dev/usb/lp0;DRIVER=epson;COLUNAS=48;EJETAR=5;GUILHOTINA=1"
// The port is whatever the sink understands (device, file, serial line, network address).

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

class TTextPrinter;

namespace Impressoras {

// One driver's control codes. Every code is a byte string held as characters below 0x80, so it
// reaches the printer unchanged whatever the code page of the text around it.
struct TPrinterCode {
    QString Name;            // upper case
    QString Init;            // opens every document (its line breaks split it into buffer lines)
    QString Final;           // appended when the document is flushed
    QString Cut;             // after the final code when a cut is asked
    QString NewLine;         // starts a new output line
    QString Pitch[2];        // normal, condensed
    QString Style[4];        // normal, expanded, normal title, expanded title
    QString Bold[2];         // off, on
    QString Italic[2];       // off, on
    QString Reserved;        // characters that must be escaped in text
    QString ReservedOn;      // opens a run of escaped characters
    QString ReservedOff;     // closes it
    QString Escape;          // before each reserved character
    QString PageEnd;         // after each page
    QString FormFeed;        // page eject when neither a page length nor eject lines are set
    qint16 DefaultEjectLines = 0;
    QString Dash;            // replaces "-" in text holding "--"; draws rules
    QString DoubleDash;      // replaces "=" in text holding "=="; draws double rules
    QString Bell;            // appended to a document's last chunk when asked
    bool CarriageReturn = false;   // a bare CR takes the head back to column 0
    double CondensedFactor = 1.0;  // columns multiplier in pitch 1
    double ExpandedFactor = 1.0;   // columns multiplier in styles 1 and 3
    quint8 DefaultColumns = 0;
    bool PlainLetters = false;     // text goes through the plain-letter and code-page conversion
    QString BarcodePrefix;         // before a 13-digit EAN-13 number
    QString Drawer;                // opens the cash drawer
    qint32 DefaultCodePage = 0;
};

// The code table, entries 0 (TEXT) to 9 (RICHTEXT).
constexpr int PrinterCodeCount = 10;
const TPrinterCode &PrinterCodes(int Index);
// The drivers a setup dialog offers, in their order. DIEBOLD and ELGIN print with the TEXT codes.
const QStringList &DriverNames();
// The entry of a driver name (case ignored), searched from the last entry down; 0 (TEXT) when
// no entry has that name.
int PrinterCodeIndex(const QString &Driver);

// Reserved characters of S escaped with the codes' escape and run codes.
QString SubReserved(const QString &S, const TPrinterCode &Codes);

// A data text (a name, a product, a note, an address) as a raw printer may take it: every
// control character (C0, DEL and C1, line breaks included) becomes a blank, so that text typed
// by an operator cannot cut the paper, open the drawer or switch the printer's modes. Only the
// printing code puts control codes in a document.
QString TextoDeDados(const QString &S);

// The shared text printer of a description, created on first use and kept until the program
// ends (or EsvaziaCache). Empty description, or one whose printer cannot be created: nullptr.
// Above 16 cached printers a warning is shown and the printer is returned all the same.
TTextPrinter *Impressora(const QString &Description);
// Index of a name in the list of port names ("FILE:" is entry 0), appended when missing.
qint16 PrinterListIndex(const QString &Name);
// The description of the last text printer created as the default one (the cash printer's).
QString DefaultDescription();
void SetDefaultDescription(const QString &Description);
// Frees the cached printers (each flushes a document left open) and forgets the default
// description: the program's end, and a test's clean start.
void EsvaziaCache();

// What shows a document instead of printing it (the "FILE:" port and the failed sends):
// Funcoes::EditText unless replaced. An empty function restores it.
using TMostraDocumento = std::function<void(const QString &Text)>;
void SetMostraDocumento(TMostraDocumento Hook);
void MostraDocumento(const QString &Text);

// How the sender waits (pacing between jobs, pauses between retries): by default it sleeps in
// short steps while the windows keep painting. Tests put a wait that only moves their clock.
// An empty function restores the default.
using TEspera = std::function<void(int Milliseconds)>;
void SetEspera(TEspera Hook);
void Espera(int Milliseconds);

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
