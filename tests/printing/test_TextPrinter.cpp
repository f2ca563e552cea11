// Text printers: the bytes each driver's codes give, the choice of printer and driver, the
// positioning rules and the shared cache.

#include "SaidasDeTeste.h"

#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"

#include <QtCore/QDir>
#include <functional>

namespace {

using Impressoras::PrinterCodes;

// The path starts from this source file, so with an absolute __FILE__ the fixtures are found
// whatever the working directory is. The source tree has to be present when the tests run.
QString fixture(const QString &name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/impressoras/") + name);
}

QByteArray le(const QString &path)
{
    // A missing file gives a marker text instead of an empty array. An absent golden document then
    // fails the comparison and shows why, and cannot match an empty output.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(sem arquivo)");
}

// One document that touches every code of a driver: both pitches, the four styles, bold,
// italic, escaped characters, dashes, rules, a column reached by a carriage return, the drawer,
// a bar code, a page end and, at the end, the final, cut and bell codes.
void documentoCompleto(TTextPrinter &p)
{
    // Braces and the backslash have a meaning of their own in rich text, so that driver has to
    // escape them. Any change to this sequence changes the bytes of every driver and calls for new
    // golden files.
    p.WriteLn(QStringLiteral("Normal {a} \\ fim"));
    p.SetPitch(1);
    p.WriteLn(QStringLiteral("Condensado"));
    p.SetPitch(0);
    // Each style is switched back to 0 after its line, so the codes that end a style are exercised
    // as well as those that start it.
    for (int style = 1; style <= 3; ++style) {
        p.SetStyle(style);
        p.WriteLn(QStringLiteral("Estilo %1").arg(style));
        p.SetStyle(0);
    }
    p.SetBold(true);
    p.WriteLn(QStringLiteral("Negrito"));
    p.SetBold(false);
    p.SetItalic(true);
    p.WriteLn(QStringLiteral("Italico"));
    p.SetItalic(false);
    p.Line();
    // Nothing is written between the two rules, so the second one must leave no trace in the
    // golden files.
    p.Line();
    p.WriteLn(QStringLiteral("a--b == c"));
    p.DoubleLine();
    p.WriteLn(QStringLiteral("Total"));
    // Row() is read at the call, so the text lands on the line the cursor is already on. The next
    // call moves two rows down and then across to column 10.
    p.WriteAt(p.Row(), 2, QStringLiteral("R$"));
    p.WriteAt(p.Row() + 2, 10, QStringLiteral("Coluna 10"));
    p.OpenDrawer();
    p.Barcode(123456);
    p.NewPage();
    p.WriteLn(QStringLiteral("Pagina 2"));
    p.EndDoc(1, false, true);
}

TEST_F(TextPrinterTest, EachDriverSendsTheBytesOfItsGoldenDocument)
{
    // The loop covers the whole table of codes, so a new driver fails here until a golden file
    // with its lower-case name exists.
    for (int i = 0; i < Impressoras::PrinterCodeCount; ++i) {
        const QString driver = PrinterCodes(i).Name;
        servicos.jobs.clear();
        {
            // The inner block destroys the printer before the jobs are read, so anything it still
            // sends on the way out is part of the comparison.
            TTextPrinter p(QStringLiteral("IMP;DRIVER=") + driver);
            ASSERT_EQ(p.DriverIndex(), i) << driver.toStdString();
            // A driver with a bell answers the probe job first: the bell alone.
            ASSERT_EQ(servicos.jobs.size(), PrinterCodes(i).Bell.isEmpty() ? 0 : 1) << driver.toStdString();
            documentoCompleto(p);
        }
        const QByteArray got = servicos.documento();
        const QByteArray expected = le(fixture(driver.toLower() + QStringLiteral(".bin")));
        // Both sides pass through legivel so that a difference in control codes can be read in the
        // failure message. The raw bytes follow in hexadecimal.
        EXPECT_EQ(legivel(got), legivel(expected)) << driver.toStdString() << " hex " << got.toHex().toStdString();
    }
}

TEST_F(TextPrinterTest, AccentedLettersFollowTheCodePage)
{
    struct Caso {
        const char *description;
        QByteArray expected;
    };
    // Code page 850 turns ç, ã, é, á and É into 87, C6, 82, A0 and 90, while code page 0 sends the
    // plain letters. The literals are split after \x12 because the A that follows is itself a
    // hexadecimal digit.
    const Caso casos[] = {
        {"IMP;DRIVER=EPSON;CODEPAGE=850", "\x1B@\x1Bx0\x1BO\x12" "A\x87\xC6o \x82 \xA0 \x90" "\r\n"},
        {"IMP;DRIVER=EPSON;CODEPAGE=0", "\x1B@\x1Bx0\x1BO\x12" "Acao e a E\r\n"},
        // BEMATECH's own code page is 850; TEXT's is 0.
        {"IMP;DRIVER=BEMATECH", "\x1B@A\x87\xC6o \x82 \xA0 \x90\r\n"},
        {"IMP;DRIVER=TEXT", "Acao e a E\r\n"},
        // Rich text keeps its letters, in the Windows-1252 its header declares.
        {"IMP;DRIVER=RICHTEXT", ""},
    };
    for (const Caso &c : casos) {
        servicos.jobs.clear();
        {
            TTextPrinter p(QString::fromLatin1(c.description));
            p.Write(QStringLiteral("Ação é á É"));
            // Index 9 is RICHTEXT. Its header and markup would clutter a full comparison, so the
            // encoded text is just searched for the accented letters.
            if (p.DriverIndex() == 9) {
                EXPECT_TRUE(p.Encode(p.GetText()).contains("A\xE7\xE3o \xE9 \xE1 \xC9")) << c.description;
                // The document is given up instead of printed, and the loop moves on, so the empty
                // expected value of this case is never compared.
                p.Abort();
                continue;
            }
            p.Flush(1, false, false);
        }
        EXPECT_EQ(legivel(servicos.documento()), legivel(c.expected)) << c.description;
    }
}

TEST_F(TextPrinterTest, BarcodeWritesThePrefixAndThirteenDigitsOnANewLine)
{
    // The length is given because the third byte is zero: built from the literal alone, the array
    // would end after two bytes.
    const QByteArray prefixo("\x1DH\x00\x1Dh@\x1Dw\x03\x1Dk" "C\r", 13);
    struct Caso {
        const char *driver;
        double value;
        QByteArray expected;
    };
    // The fraction is dropped and the number is filled with zeros to 13 digits, so 123456.99
    // prints as 0000000123456. Of a 16-digit number the last 13 digits remain. 0.7 becomes 0, and
    // zero prints nothing, not even an empty line.
    const Caso casos[] = {
        {"BEMATECH_TH", 123456, QByteArray("\x1B@x\r\n") + prefixo + "0000000123456\r\n"},
        {"BEMATECH_TH", 123456.99, QByteArray("\x1B@x\r\n") + prefixo + "0000000123456\r\n"},
        {"BEMATECH_TH", 1234567890123456., QByteArray("\x1B@x\r\n") + prefixo + "4567890123456\r\n"},
        {"BEMATECH_TH", 0, "\x1B@x\r\n"},
        {"BEMATECH_TH", 0.7, "\x1B@x\r\n"},
        // Without a prefix nothing is printed.
        {"EPSON_POS", 123456, "\x1B@x\r\n"},
    };
    for (const Caso &c : casos) {
        servicos.jobs.clear();
        {
            TTextPrinter p(QStringLiteral("IMP;DRIVER=") + QString::fromLatin1(c.driver));
            p.WriteLn(QStringLiteral("x"));
            p.Barcode(c.value);
            p.Flush(1, false, false);
        }
        EXPECT_EQ(legivel(servicos.documento()), legivel(c.expected)) << c.driver << " " << c.value;
    }
}

// What a description selects: port, printer name, driver, columns, code page, eject lines,
// buffer and the codes the items drop.
TEST_F(TextPrinterTest, ADescriptionSelectsItsPrinterAndDriver)
{
    // The port is registered in both spellings because a description without items is looked up in
    // upper case, while one with items keeps its case. The first two Daruma cases below depend on
    // this.
    servicos.portas.insert(QStringLiteral("/dev/usb/lp0"), QStringLiteral("Daruma DR700"));
    servicos.portas.insert(QStringLiteral("/DEV/USB/LP0"), QStringLiteral("Daruma DR700"));
    servicos.portas.insert(QStringLiteral("$bema%"), QStringLiteral("Bematech_MP4200"));
    struct Caso {
        const char *description;
        const char *port;
        const char *printerName;
        int driver;
        int columns;
        int codePage;
        int eject;
        int buffer;
    };
    // Items that cannot be used fall back to the default: COLUNAS=0 gives procomp its 46 columns,
    // "colunas=x" gives Epson_Pos its 42, and BUFFER=500 leaves 8192. EJETAR=0 is different, since
    // zero is a valid number of eject lines. Item names and driver names match in either case, and
    // quotes around a value are removed.
    const Caso casos[] = {
        {"FILE:", "FILE:", "Text", 0, 48, 0, 0, 8192},
        {"file:", "FILE:", "Text", 0, 48, 0, 0, 8192},
        {"mem:", "MEM:", "Text", 0, 48, 0, 0, 8192},
        // The pseudo-ports ignore DRIVER, except RICHTEXT: which is a driver of its own.
        {"MEM:;DRIVER=EPSON;COLUNAS=40", "MEM:", "Text", 0, 40, 0, 0, 8192},
        {"TEXT:;BUFFER=4096", "TEXT:", "Text", 0, 48, 0, 0, 4096},
        {"RICHTEXT:", "RICHTEXT:", "RICHTEXT", 9, 70, 0, 0, 8192},
        // Without DRIVER the first word of the printer's name chooses the codes.
        {"/dev/usb/lp0", "/DEV/USB/LP0", "Daruma DR700", 7, 48, 0, 12, 8192},
        {"/dev/usb/lp0;COLUNAS=40", "/dev/usb/lp0", "Daruma DR700", 7, 40, 0, 12, 8192},
        {"$bema%;EJETAR=0", "$bema%", "Bematech_MP4200", 4, 48, 850, 0, 8192},
        // Listed drivers without an entry print with the TEXT codes.
        {"IMP;DRIVER=DIEBOLD", "IMP", "Impressora de teste", 0, 48, 0, 0, 8192},
        {"IMP;DRIVER=elgin", "IMP", "Impressora de teste", 0, 48, 0, 0, 8192},
        {"IMP;DRIVER=procomp;COLUNAS=0;CODEPAGE=850;BUFFER=500", "IMP", "Impressora de teste", 6, 46, 850, 12, 8192},
        {"IMP;driver=\"Epson_Pos\";colunas=x;EJETAR=3;BUFFER=2048", "IMP", "Impressora de teste", 3, 42, 0, 3, 2048},
    };
    for (const Caso &c : casos) {
        TTextPrinter p(QString::fromUtf8(c.description));
        EXPECT_EQ(p.Port(), QString::fromUtf8(c.port)) << c.description;
        EXPECT_EQ(p.PrinterName(), QString::fromUtf8(c.printerName)) << c.description;
        EXPECT_EQ(p.DriverIndex(), c.driver) << c.description;
        EXPECT_EQ(p.Columns(), c.columns) << c.description;
        EXPECT_EQ(p.CodePage(), c.codePage) << c.description;
        EXPECT_EQ(p.EjectLines(), c.eject) << c.description;
        EXPECT_EQ(p.BufferSize(), c.buffer) << c.description;
        // A printer that was found as described has no origin to report. Together with the check
        // after the loop, this shows that none of the cases was silently redirected.
        EXPECT_TRUE(p.RedirectedFrom().isEmpty()) << c.description;
    }
    EXPECT_TRUE(caixas().shown().isEmpty());
}

TEST_F(TextPrinterTest, ItemsTrimTheCodesAndPassTheSerialLine)
{
    TTextPrinter p(QStringLiteral("IMP;DRIVER=BEMATECH_TH;CONDENSADO=0;EXPANDIDO=0;GUILHOTINA=0;SERIAL=19200,8N1"));
    // CONDENSADO=0 and EXPANDIDO=0 empty the codes and also set the factors to 1. Without the
    // codes the letters keep their normal width, so the column count must not be scaled either.
    for (const QString &code : p.Codes().Pitch) EXPECT_TRUE(code.isEmpty());
    for (const QString &code : p.Codes().Style) EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(p.Codes().CondensedFactor, 1.0);
    EXPECT_EQ(p.Codes().ExpandedFactor, 1.0);
    EXPECT_EQ(servicos.seriais.last(), QStringLiteral("19200,8N1"));

    // Values other than 0, here "1" and "sim", leave the driver's codes in place. The cut code is
    // dropped on its own, without touching the styles.
    TTextPrinter daruma(QStringLiteral("IMP;DRIVER=DARUMA;CONDENSADO=1;EXPANDIDO=sim;GUILHOTINA=0"));
    EXPECT_EQ(daruma.Codes().Style[1], QStringLiteral("\x0E"));
    EXPECT_EQ(daruma.Codes().ExpandedFactor, 0.5);
    EXPECT_TRUE(daruma.Codes().Cut.isEmpty());
    // A description without SERIAL passes an empty setting, and the 19200 of the previous printer
    // is not carried over.
    EXPECT_EQ(servicos.seriais.last(), QString());

    // The cash printer asks for at least 30 columns.
    TTextPrinter estreita(QStringLiteral("MEM:;COLUNAS=20"), false, 30);
    // The third argument is a lower limit on the columns, so the 20 asked for become 30.
    EXPECT_EQ(estreita.Columns(), 30);
}

TEST_F(TextPrinterTest, AnInvalidPortIsRedirectedWithTheWarning)
{
    // The valid ports listed in the message are those the test services report. The second text is
    // added when a default printer exists to take over the requests.
    const QString aviso = QStringLiteral("A impressora '%1' não é válida.\n\nPortas de impressão válidas:\nBalcao\nCozinha.");
    const QString paraOPadrao = QStringLiteral("\n\nAs requisições de impressão serão direcionadas para 'IMP'.");
    struct Caso {
        const char *padrao;   // the cash printer's description, created first (empty: none)
        const char *description;
        QStringList avisos;
        const char *port;
    };
    const Caso casos[] = {
        // "file:" before ";" is a port like any other.
        {"", "file:;COLUNAS=40", {aviso.arg(QStringLiteral("file:"))}, "FILE:"},
        {"", ";COLUNAS=40", {aviso.arg(QString())}, "FILE:"},
        {"", "LPT9", {aviso.arg(QStringLiteral("LPT9"))}, "FILE:"},
        {"IMP;DRIVER=EPSON", "LPT9", {aviso.arg(QStringLiteral("LPT9")) + paraOPadrao}, "IMP"},
        // An invalid default is warned about too, and the document ends on "FILE:".
        {"IMP", "LPT9", {aviso.arg(QStringLiteral("LPT9")) + paraOPadrao, aviso.arg(QStringLiteral("IMP")) + paraOPadrao}, "FILE:"},
    };
    for (const Caso &c : casos) {
        // Printers and messages of the previous case are dropped, so the expected warnings belong
        // to this case alone.
        Impressoras::EsvaziaCache();
        caixas().clear();
        std::unique_ptr<TTextPrinter> padrao;
        // The true marks this printer as the default for redirections. It is declared before p and
        // so destroyed after it, which keeps it alive while p uses its description.
        if (*c.padrao) padrao = std::make_unique<TTextPrinter>(QString::fromLatin1(c.padrao), true, 0);
        // The port disappears after the default was created on it. LPT9 is then redirected to IMP,
        // IMP is refused in turn with a second warning, and the document ends on "FILE:".
        if (QString::fromLatin1(c.padrao) == u"IMP") servicos.portas.remove(QStringLiteral("IMP"));
        TTextPrinter p(QString::fromLatin1(c.description));
        EXPECT_EQ(caixas().texts(), c.avisos) << c.description;
        EXPECT_EQ(p.Port(), QString::fromLatin1(c.port)) << c.description;
        // The origin is the full description as it was given, items included, even after two
        // redirections.
        EXPECT_EQ(p.RedirectedFrom(), QString::fromLatin1(c.description));
        if (p.Port() == u"FILE:") {
            EXPECT_EQ(p.DriverIndex(), 0) << c.description;
        }
        // Puts back the port that the last case removes, so every case starts with IMP installed.
        servicos.portas.insert(QStringLiteral("IMP"), QStringLiteral("Impressora de teste"));
    }
}

TEST_F(TextPrinterTest, ARedirectedPrinterPutsItsBannerOnEveryDocument)
{
    TTextPrinter p(QStringLiteral("LPT9;COLUNAS=30"));
    ASSERT_EQ(p.Port(), QStringLiteral("FILE:"));
    // Two documents are printed because the banner has to come back after EndDoc and not just open
    // the first one.
    for (int doc = 0; doc < 2; ++doc) {
        mostrados.clear();
        p.WriteLn(QStringLiteral("Conta"));
        // One line was written and the row is 1, so the banner and the blank line before it are
        // not counted and do not shift the positions of the document.
        EXPECT_EQ(p.Row(), 1);
        p.EndDoc(1, false, false);
        ASSERT_EQ(mostrados.size(), 1);
        // The banner is 48 columns wide although the description asks for 30: the items of the
        // refused description are not applied to the "FILE:" printer that replaces it.
        EXPECT_EQ(mostrados[0], QStringLiteral("\r\n") + Funcoes::PadC(QStringLiteral(" redirecionado de: LPT9 "), 48, u'*')
                                    + QStringLiteral("\r\nConta\r\n"));
    }
}

TEST_F(TextPrinterTest, NoPrinterInstalledRaisesAndTheCacheGivesNothing)
{
    servicos.nenhumaInstalada = true;
    try {
        TTextPrinter p(QStringLiteral("IMP"));
        // Reached when the constructor raises nothing. Without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desculpe, não há impressoras instaladas."));
    }
    // The cache turns the exception into a null pointer, so its callers must check the result.
    EXPECT_EQ(Impressoras::Impressora(QStringLiteral("IMP")), nullptr);
    // Pseudo-ports need no printer.
    EXPECT_NE(Impressoras::Impressora(QStringLiteral("MEM:")), nullptr);
    servicos.nenhumaInstalada = false;
    // The earlier failure was not stored: the same description gives a printer as soon as one is
    // installed.
    EXPECT_NE(Impressoras::Impressora(QStringLiteral("IMP")), nullptr);
}

TEST_F(TextPrinterTest, TheCacheKeepsOnePrinterPerDescriptionAndWarnsAbove16)
{
    EXPECT_EQ(Impressoras::Impressora(QString()), nullptr);
    // The cache keeps the printer and hands out the same pointer for the same text, so callers
    // must not delete it.
    TTextPrinter *mem = Impressoras::Impressora(QStringLiteral("MEM:"));
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(Impressoras::Impressora(QStringLiteral("MEM:")), mem);
    // Exact text: another case is another printer.
    EXPECT_NE(Impressoras::Impressora(QStringLiteral("mem:")), mem);
    // "MEM:" and "mem:" are already cached, and the widths 3 to 16 add 14 more. That makes exactly
    // 16, the highest count without a warning.
    for (int i = 3; i <= 16; ++i) Impressoras::Impressora(QStringLiteral("MEM:;COLUNAS=%1").arg(i));
    EXPECT_TRUE(caixas().shown().isEmpty());
    TTextPrinter *decima7 = Impressoras::Impressora(QStringLiteral("MEM:;COLUNAS=17"));
    // Going past the limit warns but does not refuse: the 17th printer is still created and
    // returned.
    EXPECT_NE(decima7, nullptr);
    EXPECT_EQ(caixas().texts(), QStringList{QStringLiteral("O número de impressoras em cache está muito alto.")});

    EXPECT_EQ(Impressoras::PrinterListIndex(QStringLiteral("file:")), 0);
    const qint16 novo = Impressoras::PrinterListIndex(QStringLiteral("LPT1"));
    EXPECT_GT(novo, 0);
    // Unlike the cache, the list of names ignores case, so "lpt1" finds the entry that "LPT1"
    // added and no second one appears.
    EXPECT_EQ(Impressoras::PrinterListIndex(QStringLiteral("lpt1")), novo);
}

// The positioning rules, each on a fresh "MEM:" document (TEXT codes: CR LF lines).
TEST_F(TextPrinterTest, PositioningFollowsPagesMarginsAndRules)
{
    struct Caso {
        const char *nome;
        const char *description;
        std::function<void(TTextPrinter &)> faz;
        std::function<void(TTextPrinter &)> confere;
    };
    // Each case has two steps, faz to drive the printer and confere to check it. Checks on a
    // passing state sit inside faz, since the state is gone by the time confere runs.
    const Caso casos[] = {
        {"GotoXY into the bottom margin goes to the next page", "MEM:;LINHAS=66;EJETAR=6",
         [](TTextPrinter &p) {
             p.GotoXY(10, 0);
             // On a page of 66 lines with 6 to eject, row 62 falls within the last six rows. The
             // cursor goes to row 66 instead, the first of the next page, and so the document
             // holds 67 lines.
             p.GotoXY(62, 0);
         },
         [](TTextPrinter &p) {
             EXPECT_EQ(p.Row(), 66);
             EXPECT_EQ(p.Lines().size(), 67);
         }},
        {"GotoXY above the margin stays on the page", "MEM:;LINHAS=66;EJETAR=6",
         [](TTextPrinter &p) { p.GotoXY(59, 3); }, [](TTextPrinter &p) { EXPECT_EQ(p.Row(), 59); }},
        {"NewPage feeds to the page's last row", "MEM:;LINHAS=66;EJETAR=6",
         [](TTextPrinter &p) {
             p.GotoXY(10, 0);
             // From row 10 the page is filled up to its 66 lines, and the row count starts again
             // at 0. Moving past the margin with GotoXY, as above, keeps counting instead.
             p.NewPage();
         },
         [](TTextPrinter &p) {
             EXPECT_EQ(p.Lines().size(), 66);
             EXPECT_EQ(p.Row(), 0);
         }},
        {"NewPage without a page length feeds the eject lines", "MEM:;EJETAR=4",
         [](TTextPrinter &p) {
             p.WriteLn(QStringLiteral("a"));
             // With no LINHAS there is no page to fill, so the four eject lines follow the text:
             // five line ends in all.
             p.NewPage();
         },
         [](TTextPrinter &p) { EXPECT_EQ(p.GetText(), QStringLiteral("a\r\n\r\n\r\n\r\n\r\n")); }},
        {"WriteLn with Cut keeps the effective columns", "MEM:;COLUNAS=5",
         [](TTextPrinter &p) { p.WriteLn(QStringLiteral("1234567"), true); },
         [](TTextPrinter &p) { EXPECT_EQ(p.GetText(), QStringLiteral("12345\r\n")); }},
        {"WriteLn without Cut writes the whole text", "MEM:;COLUNAS=5",
         [](TTextPrinter &p) { p.WriteLn(QStringLiteral("1234567"), false); },
         [](TTextPrinter &p) { EXPECT_EQ(p.GetText(), QStringLiteral("1234567\r\n")); }},
        {"Two rules without a write draw one", "MEM:;COLUNAS=4",
         [](TTextPrinter &p) {
             p.WriteLn(QStringLiteral("a"));
             p.Line();
             p.Line();
             // A double rule right after a single one is skipped as well, so any rule counts as
             // the previous one until something is written. The write of "b" allows the next.
             p.DoubleLine();
             p.WriteLn(QStringLiteral("b"));
             p.DoubleLine();
         },
         [](TTextPrinter &p) { EXPECT_EQ(p.GetText(), QStringLiteral("a\r\n----\r\nb\r\n====\r\n")); }},
        {"A rule that opens the document has the full width", "MEM:;COLUNAS=4",
         [](TTextPrinter &p) {
             p.Line();
             p.WriteLn(QStringLiteral("a"));
         },
         [](TTextPrinter &p) { EXPECT_EQ(p.GetText(), QStringLiteral("----\r\na\r\n")); }},
        {"Write breaks lines, wraps and keeps the column", "MEM:;COLUNAS=4",
         [](TTextPrinter &p) {
             p.Write(QStringLiteral("ab\r\ncd\n"));
             // The lone line feed after "cd" does not end the line, so the wrapped text continues
             // there. It is cut into pieces of four counted from its own start, giving "cd1234",
             // "5678" and "9", and the cursor stays at column 1 after the 9.
             p.Write(QStringLiteral("123456789"), true);
         },
         [](TTextPrinter &p) {
             EXPECT_EQ(p.GetText(), QStringLiteral("ab\r\ncd1234\r\n5678\r\n9\r\n"));
             EXPECT_EQ(p.Col(), 1);
         }},
        {"A column to the left appends on a printer without bare returns", "MEM:",
         [](TTextPrinter &p) {
             p.Write(QStringLiteral("abcdef"));
             // The TEXT codes have no way back to the left on the same line. Column 2 therefore
             // becomes two blanks after "abcdef", and the X follows them.
             p.GotoXY(0, 2);
             p.Write(QStringLiteral("X"));
         },
         [](TTextPrinter &p) { EXPECT_EQ(p.GetText(), QStringLiteral("abcdef  X\r\n")); }},
        {"Condensed and expanded columns", "IMP;DRIVER=BEMATECH_TH;COLUNAS=50",
         [](TTextPrinter &p) {
             p.SetPitch(1);
             // Condensed pitch fits 67 letters where normal pitch fits 50, and style 3 halves the
             // room: 33 in condensed pitch, 25 in normal. Pitch and style combine, and setting the
             // pitch back leaves the style on.
             EXPECT_EQ(p.EffectiveColumns(), 67);
             p.SetStyle(3);
             EXPECT_EQ(p.EffectiveColumns(), 33);
             p.SetPitch(0);
         },
         [](TTextPrinter &p) {
             EXPECT_EQ(p.EffectiveColumns(), 25);
             p.Abort();
         }},
        {"A row above the current one prints the document", "FILE:",
         [](TTextPrinter &p) {
             p.WriteAt(3, 0, QStringLiteral("a"));
             // Paper cannot go back up, so asking for row 1 after row 3 closes the first document
             // and begins another. The new one holds just the line with "b" at column 2.
             p.WriteAt(1, 2, QStringLiteral("b"));
         },
         [](TTextPrinter &p) {
             EXPECT_EQ(p.GetText(), QStringLiteral("  b\r\n"));
             // The second document is given up so that it is not shown as well, which would break
             // the count after the loop.
             p.Abort();
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared for every case, so what remains after the loop comes from the last one. The
        // "FILE:" case has to stay at the end of the list.
        mostrados.clear();
        TTextPrinter p(QString::fromLatin1(c.description));
        c.faz(p);
        c.confere(p);
    }
    // The last case showed its first document when the row went back up.
    ASSERT_EQ(mostrados.size(), 1);
    // Row 3 counted from zero means three blank lines before the "a".
    EXPECT_EQ(mostrados[0], QStringLiteral("\r\n\r\n\r\na\r\n"));
}

} // namespace
