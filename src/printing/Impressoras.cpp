/*
 * Keeps what the text printers share: the control codes of each driver, the decoding of printer
 * descriptions, the cleaning of text, and one cached TTextPrinter per description. DecodePrinter
 * splits a description into port and options, PrinterCodeIndex turns a driver name into a position
 * in the code table, and PrinterCodes returns the entry there. Impressora creates printers on
 * demand and keeps owning them until EsvaziaCache. The cache, port names, default description and
 * the two hooks are plain globals without a lock, so they should be used from one thread.
 */
#include "printing/Impressoras.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"
#include "printing/TextPrinter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace Impressoras {

namespace {

// Longest port and driver name, in characters, that DecodePrinter keeps.
constexpr int TamanhoMaximo = 255;

// A 16-bit whole number, or the default when the text is not one.
qint16 numero(const QString &text, qint16 padrao)
{
    // toShort refuses what does not fit in 16 bits, so "40000" gives the default and does not wrap
    // to a negative number.
    bool ok = false;
    const short value = text.trimmed().toShort(&ok);
    return ok ? qint16(value) : padrao;
}

// A code written as hexadecimal bytes ("1B 40"), each byte one character.
QString hex(const char *bytes)
{
    // Latin-1 maps each byte to the character of the same number, so bytes from 80 up keep their
    // value too.
    return QString::fromLatin1(QByteArray::fromHex(QByteArray(bytes)));
}

// Builds a table entry from hexadecimal texts. Nearly all arguments are strings taken by position,
// so two swapped codes still compile. The first of a pair goes to index 0 and the second to index
// 1. Final, Escape and the Reserved fields are not set here; only richText fills them.
TPrinterCode entrada(const char *name, const char *init, std::pair<const char *, const char *> pitch,
                     std::array<const char *, 4> style, std::pair<const char *, const char *> bold,
                     std::pair<const char *, const char *> italic, const char *cut, const char *pageEnd,
                     const char *formFeed, const char *bell, const char *drawer, const char *barcode,
                     qint16 eject, bool cr, double condensed, double expanded, quint8 columns,
                     qint32 codePage)
{
    TPrinterCode c;
    c.Name = QString::fromLatin1(name);
    c.Init = hex(init);
    c.NewLine = QStringLiteral("\r\n");
    c.Pitch[0] = hex(pitch.first);
    c.Pitch[1] = hex(pitch.second);
    for (int i = 0; i < 4; ++i) c.Style[i] = hex(style[size_t(i)]);
    c.Bold[0] = hex(bold.first);
    c.Bold[1] = hex(bold.second);
    c.Italic[0] = hex(italic.first);
    c.Italic[1] = hex(italic.second);
    c.Cut = hex(cut);
    c.PageEnd = hex(pageEnd);
    c.FormFeed = hex(formFeed);
    c.Bell = hex(bell);
    c.Drawer = hex(drawer);
    c.BarcodePrefix = hex(barcode);
    c.DefaultEjectLines = eject;
    c.Dash = QStringLiteral("-");
    c.DoubleDash = QStringLiteral("=");
    c.CarriageReturn = cr;
    c.CondensedFactor = condensed;
    c.ExpandedFactor = expanded;
    c.DefaultColumns = columns;
    c.PlainLetters = true;
    c.DefaultCodePage = codePage;
    return c;
}

TPrinterCode richText()
{
    // Here the codes are RTF markup and not printer bytes, so they are written as plain text
    // without hex. Init opens a brace that Final closes, and a document needs both to be complete.
    TPrinterCode c;
    c.Name = QStringLiteral("RICHTEXT");
    c.Init = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil Courier New;}"
                            "{\\f1\\fnil\\fcharset0 Courier New;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20");
    c.Final = QStringLiteral("}");
    // The paragraph comes from \par, since RTF readers ignore the bare line break. The blank ends
    // the control word, otherwise the letters after it would be read as part of its name.
    c.NewLine = QStringLiteral("\r\n\\par ");
    // RTF sizes are in half points: 20 is 10 points and 24 is 12. Styles 0 and 2 are the same
    // here, as are 1 and 3.
    c.Style[0] = QStringLiteral("\\fs20 ");
    c.Style[1] = QStringLiteral("\\fs24 ");
    c.Style[2] = QStringLiteral("\\fs20 ");
    c.Style[3] = QStringLiteral("\\fs24 ");
    c.Bold[0] = QStringLiteral("\\b0 ");
    c.Bold[1] = QStringLiteral("\\b ");
    // These three characters are RTF syntax, so text has to go through SubReserved before it is
    // placed in the document.
    c.Reserved = QStringLiteral("\\{}");
    c.ReservedOn = QStringLiteral("\\f1");
    c.ReservedOff = QStringLiteral("\\f0");
    c.Escape = QStringLiteral("\\");
    c.Dash = QStringLiteral("\\u9472?");
    c.DoubleDash = QStringLiteral("\\u9552?");
    c.CarriageReturn = false;
    c.CondensedFactor = 1.0;
    c.ExpandedFactor = 0.8367;
    c.DefaultColumns = 70;
    c.PlainLetters = false;
    c.DefaultCodePage = 0;
    return c;
}

const std::array<TPrinterCode, PrinterCodeCount> &tabela()
{
    // Built on first use and kept to the program's end, so references to its entries stay valid.
    // Position matters: TEXT must stay first, as it is the fallback for bad indexes and unknown
    // drivers.
    static const std::array<TPrinterCode, PrinterCodeCount> t = {
        entrada("TEXT", "", {"", ""}, {"", "", "", ""}, {"", ""}, {"", ""}, "", "", "", "", "", "", 0, false,
                1.0, 1.0, 48, 0),
        entrada("EPSON", "1B401B78301B4F12", {"12", "12"}, {"1B5730", "1B5731", "1B5730", "1B5731"},
                {"1B48", "1B47"}, {"1B35", "1B34"}, "", "", "0C", "07", "", "", 0, true, 1.0, 0.5, 80, 0),
        entrada("EPSON_CP", "1B401B78301B4F0F", {"0F", "0F"}, {"1B5730", "1B5731", "1B5730", "1B5731"},
                {"1B48", "1B47"}, {"1B35", "1B34"}, "", "", "", "07", "", "", 10, true, 1.0, 0.5, 48, 0),
        entrada("EPSON_POS", "1B40", {"", ""}, {"1B2101", "1B2121", "1B2111", "1B2131"}, {"1B4730", "1B4731"},
                {"1B35", "1B34"}, "1D5631", "", "", "07", "", "", 10, true, 1.0, 0.5, 42, 0),
        entrada("BEMATECH", "1B40", {"12", "0F"}, {"1B5730", "1B5731", "1B5730", "1B5731"}, {"1B46", "1B45"},
                {"1B35", "1B34"}, "", "", "", "07", "1B7631", "", 9, true, 1.25, 0.5, 48, 850),
        entrada("BEMATECH_TH", "1B40", {"12", "0F"}, {"1B5730", "1B5731", "1B5730", "1B5731"}, {"1B46", "1B45"},
                {"1B35", "1B34"}, "", "1B77", "", "07", "1B7631", "1D48001D68401D77031D6B430D", 7, true, 1.34, 0.5,
                48, 850),
        entrada("PROCOMP", "1B40", {"", ""}, {"1B57301B6430", "1B5731", "1B57301B6431", "1B57311B6431"},
                {"1B46", "1B45"}, {"", ""}, "", "15", "", "07", "", "", 12, true, 1.0, 0.5, 46, 0),
        entrada("DARUMA", "141B48", {"", ""}, {"14", "0E", "14", "0E"}, {"1B48", "1B47"}, {"", ""}, "1B6D", "", "",
                "07", "1B70", "", 12, true, 1.0, 0.5, 48, 0),
        entrada("TECHPRIMA", "1B40", {"", ""}, {"1B2101", "1B2121", "1B2111", "1B2131"}, {"1B4730", "1B4731"},
                {"1B35", "1B34"}, "", "", "", "07", "", "1D48001D68501D77021D6B430D", 3, true, 1.0, 0.5, 42, 0),
        richText(),
    };
    return t;
}

// Cached printers in creation order; port names ("FILE:" first).
std::vector<std::pair<QString, std::unique_ptr<TTextPrinter>>> g_cache;
QString g_defaultDescription;
QStringList g_portNames{QStringLiteral("FILE:")};
// While a hook is empty, MostraDocumento and Espera use their built-in behaviour; setting an empty
// one brings that back.
TMostraDocumento g_mostra;
TEspera g_espera;

} // namespace

const TPrinterCode &PrinterCodes(int Index)
{
    // An index out of range, such as -1 or PrinterCodeCount, gives entry 0 instead of an
    // exception.
    return tabela().at(size_t(Index >= 0 && Index < PrinterCodeCount ? Index : 0));
}

const QStringList &DriverNames()
{
    static const QStringList names{"TEXT", "EPSON", "EPSON_CP", "EPSON_POS", "BEMATECH",
                                   "BEMATECH_TH", "DIEBOLD", "DARUMA", "ELGIN", "RICHTEXT"};
    return names;
}

int PrinterCodeIndex(const QString &Driver)
{
    // Entry 0 is not compared, because it is the answer for any name not found. The whole name
    // must match, apart from case: "epson" finds EPSON and not EPSON_CP.
    for (int i = PrinterCodeCount - 1; i >= 1; --i)
        if (tabela()[size_t(i)].Name.compare(Driver, Qt::CaseInsensitive) == 0) return i;
    return 0;
}

QString TextoDeDados(const QString &S)
{
    // Each control character becomes one blank, so the length and the columns stay the same and an
    // escape character inside data cannot start a printer command. Tabs and line breaks become
    // blanks too; letters such as "ç" are above the range and stay.
    QString r = S;
    for (QChar &c : r) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) c = u' ';
    }
    return r;
}

QString SubReserved(const QString &S, const TPrinterCode &Codes)
{
    if (Codes.Reserved.isEmpty()) return S;
    QString r;
    r.reserve(S.size() + 8);
    // Neighbouring reserved characters share one switch on and off, but each gets its own escape.
    // With the RICHTEXT codes, "a{}b" becomes "a\f1\{\}\f0b".
    bool inRun = false;
    for (const QChar ch : S) {
        const bool reserved = Codes.Reserved.contains(ch);
        if (reserved && !inRun) r += Codes.ReservedOn;
        if (!reserved && inRun) r += Codes.ReservedOff;
        inRun = reserved;
        if (reserved) r += Codes.Escape;
        r += ch;
    }
    // A text that ends in a reserved character has no later one to close the run.
    if (inRun) r += Codes.ReservedOff;
    return r;
}

// The pointer belongs to the cache: callers must not delete it, nor use it after EsvaziaCache. It
// is null for an empty description or when the printer cannot be created. Descriptions are
// compared exactly, so a difference in case makes a second printer.
TTextPrinter *Impressora(const QString &Description)
{
    if (Description.isEmpty()) return nullptr;
    for (const auto &[description, printer] : g_cache)
        if (description == Description) return printer.get();
    std::unique_ptr<TTextPrinter> printer;
    try {
        printer = std::make_unique<TTextPrinter>(Description, false, 0);
    } catch (const std::exception &) {
        // The failure is not remembered, so the next call with this description tries again.
        return nullptr;
    }
    // Taken before the move, which leaves printer empty. Growth of the vector moves only the
    // owners, so pointers already handed out stay valid.
    TTextPrinter *result = printer.get();
    g_cache.emplace_back(Description, std::move(printer));
    // Only a warning, repeated for each printer from the 17th on; none is dropped from the cache.
    if (g_cache.size() > 16) Funcoes::Alerta(QStringLiteral("O número de impressoras em cache está muito alto."));
    return result;
}

qint16 PrinterListIndex(const QString &Name)
{
    // Names are only ever appended, so an index stays good once given. "FILE:" is 0; a first
    // "LPT1" gets 1, and "lpt1" later gets 1 again.
    for (qsizetype i = 0; i < g_portNames.size(); ++i)
        if (g_portNames[i].compare(Name, Qt::CaseInsensitive) == 0) return qint16(i);
    g_portNames.append(Name);
    return qint16(g_portNames.size() - 1);
}

QString DefaultDescription() { return g_defaultDescription; }
void SetDefaultDescription(const QString &Description) { g_defaultDescription = Description; }

void EsvaziaCache()
{
    // Newest first, as the program's end frees them.
    while (!g_cache.empty()) g_cache.pop_back();
    // The port names and the hooks are kept.
    g_defaultDescription.clear();
}

void SetMostraDocumento(TMostraDocumento Hook) { g_mostra = std::move(Hook); }

void MostraDocumento(const QString &Text)
{
    if (g_mostra) g_mostra(Text);
    else Funcoes::EditText(Text, false);
}

void SetEspera(TEspera Hook) { g_espera = std::move(Hook); }

void Espera(int Milliseconds)
{
    // A hook replaces the whole wait, including the handling of events.
    if (g_espera) {
        g_espera(Milliseconds);
        return;
    }
    // The windows keep painting, but no click or key reaches them: a second print started
    // from the window while this one waits would interleave with it.
    QElapsedTimer timer;
    timer.start();
    do {
        // Timers and posted events still run in here, so a caller's state can change during the
        // wait. Without an application object it only sleeps.
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Short slices keep the windows responsive, and the last one is cut to fit: 25 ms sleeps
        // about 10, 10 and 5. The lower bound of 0 matters because msleep takes an unsigned
        // number.
        QThread::msleep(qMin<qint64>(10, qMax<qint64>(0, Milliseconds - timer.elapsed())));
    } while (timer.elapsed() < Milliseconds);
}

TPrinterSettings DecodePrinter(const QString &Description)
{
    // Keys not given keep the defaults of TPrinterSettings, unknown keys are ignored, and the last
    // of a repeated key wins. "LPT1;DRIVER=epson;COLUNAS=40" gives port LPT1, driver EPSON and 40
    // columns.
    TPrinterSettings s;
    const QStringList parts = Description.split(u';');
    s.Port = parts.value(0).left(TamanhoMaximo);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Only the first "=" separates, so a value may contain others; a part without one is
        // skipped.
        const qsizetype eq = parts[i].indexOf(u'=');
        if (eq < 0) continue;
        const QString key = parts[i].left(eq).trimmed().toUpper();
        // Unreadable numbers become 0 or, for CODEPAGE, CONDENSADO, EXPANDIDO and GUILHOTINA, -1,
        // which keeps them apart from a written 0.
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
