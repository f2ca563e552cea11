// Printer description strings decoded into their settings.

#include "printing/Impressoras.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Impressoras::DecodePrinter;
using Impressoras::TPrinterSettings;

// Applies the changes in order to default-constructed settings, so an expected value names just
// the fields that should differ from the defaults. A field left out of a case is still checked,
// against its default.
TPrinterSettings ajustes(std::initializer_list<std::function<void(TPrinterSettings &)>> changes)
{
    TPrinterSettings s;
    for (const auto &change : changes) change(s);
    return s;
}

TEST(DecodePrinter, ReadsThePortAndTheKeysOfADescription)
{
    struct Caso {
        const char *description;
        TPrinterSettings expected;
    };
    const Caso casos[] = {
        {"LPT1", ajustes({[](auto &s) { s.Port = "LPT1"; }})},
        {"", {}},
        {"/dev/usb/lp0;DRIVER=epson;LINHAS=66;COLUNAS=48;EJETAR=5;CODEPAGE=850;BUFFER=512;WAIT=3;"
         "CONDENSADO=1;EXPANDIDO=0;GUILHOTINA=2",
         ajustes({[](auto &s) {
             s.Port = "/dev/usb/lp0";
             // The driver is expected in upper case although the description gives "epson"; the
             // port keeps its case.
             s.Driver = "EPSON";
             s.Lines = 66;
             s.Columns = 48;
             s.Eject = 5;
             s.CodePage = 850;
             s.Buffer = 512;
             s.Wait = 3;
             s.Condensed = 1;
             s.Expanded = 0;
             s.Cutter = 2;
         }})},
        // Keys in any case and order, blanks around them, unknown keys and pairs without "=".
        {"COM2; colunas = 40 ;Driver=Bematech;XYZ=1;solto",
         ajustes({[](auto &s) {
             // Blanks are trimmed on both sides of the key and the value, so " colunas = 40 "
             // gives 40. "XYZ=1" and "solto" must leave no trace in the result.
             s.Port = "COM2";
             s.Driver = "BEMATECH";
             s.Columns = 40;
         }})},
        // Values that are not 16-bit whole numbers keep each key's default.
        {"COM1;COLUNAS=quarenta;EJETAR=99999;CODEPAGE=;GUILHOTINA=sim;LINHAS=1.5;CONDENSADO=-3",
         ajustes({[](auto &s) {
             s.Port = "COM1";
             // -3 is accepted because the range is signed, while 99999 is above 32767 and leaves
             // Eject at its default.
             s.Condensed = -3;
         }})},
        // The last of a repeated key counts; the port may be empty.
        {";COLUNAS=40;COLUNAS=80", ajustes({[](auto &s) { s.Columns = 80; }})},
    };
    for (const Caso &c : casos) {
        const TPrinterSettings got = DecodePrinter(QString::fromUtf8(c.description));
        // Port and Driver get their own checks because the message of the full comparison below
        // prints just the numeric fields. EXPECT failures do not stop the loop, so the remaining
        // cases still run.
        EXPECT_EQ(got.Port, c.expected.Port) << c.description;
        EXPECT_EQ(got.Driver, c.expected.Driver) << c.description;
        EXPECT_TRUE(got == c.expected) << c.description << " lines " << got.Lines << " columns " << got.Columns
                                       << " eject " << got.Eject << " code page " << got.CodePage << " buffer "
                                       << got.Buffer << " wait " << got.Wait << " condensed " << got.Condensed
                                       << " expanded " << got.Expanded << " cutter " << got.Cutter;
    }
}

TEST(DecodePrinter, KeepsThePortAndDriverTo255Characters)
{
    // 300 characters overshoot the limit by 45, for the port and the driver alike.
    const QString longo(300, u'x');
    const TPrinterSettings s = DecodePrinter(longo + QStringLiteral(";DRIVER=") + longo);
    EXPECT_EQ(s.Port, longo.left(255));
    EXPECT_EQ(s.Driver, longo.left(255).toUpper());
}

} // namespace
