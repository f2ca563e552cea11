/*
 * Builds a document as text lines in memory, tracks the row and column of the print head, and
 * delivers the finished lines to a printer, a file or the screen. Construction resolves the
 * description and sets the codes, columns and page limits that the layout uses. Text and codes
 * enter through WriteRaw, which opens a document when none is open; GotoXY does the moves and ends
 * the document when asked to go back up. Flush adds the closing codes, delivers the copies and
 * empties the buffer. EndPrinter cuts the lines into jobs, and its pacing state outlives the
 * document.
 */
#include "printing/TextPrinter.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/Codec.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/WaitWindows.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <cmath>
#include <functional>

using namespace Impressoras;

namespace {

// WriteRaw takes this pair at the start of a string as the order to open a new buffer line, and
// BeginDoc splits the initial codes at it.
const QString CrLf = QStringLiteral("\r\n");

// Between two silent tries of a failed call: long enough for a busy device or a queue to
// recover, short enough that four tries stay under two seconds.
constexpr int PausaEntreTentativas = 500;
// The pacing between jobs waits in steps this long.
constexpr int PassoDaEspera = 10;
// Pacing never waits longer than this between two jobs.
constexpr qint64 EsperaMaxima = 30'000;

bool pseudoTexto(const QString &port)
{
    return port == u"FILE:" || port == u"MEM:" || port == u"TEXT:";
}

// Runs a call of the outlet until it succeeds. Failures are retried silently; the fourth asks
// the question, and each Yes gives three more tries before the next one. An empty question
// (the probe job) never asks: the call is given up after the fourth failure. False when the
// call was given up.
bool tenta(const std::function<bool()> &call, const QString &question)
{
    // Failures 1 to 3 each pause 500 ms, 1.5 s in all, and failure 4 asks. After a Yes the call is
    // repeated at once; with the limit at 3, failures 1 and 2 pause and failure 3 asks.
    int falhas = 0;
    int limite = 4;
    for (;;) {
        if (call()) return true;
        if (++falhas < limite) {
            Espera(PausaEntreTentativas);
            continue;
        }
        if (question.isEmpty() || !Funcoes::Confirma(question)) return false;
        falhas = 0;
        limite = 3;
    }
}

// The first word of a printer's name: CUPS names join words with "_" where others use blanks.
QString primeiraPalavra(const QString &name)
{
    static const QRegularExpression separador(QStringLiteral("[\\s_]"));
    // Trimmed first, since a leading blank would make the first section empty. "POS_58 Series"
    // gives "POS".
    return name.trimmed().section(separador, 0, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Selection

TTextPrinter::TTextPrinter(const QString &Description, bool IsDefault, qint16 MinColumns)
{
    int nesting = 0;
    SubSelectPrinter(Description, IsDefault, MinColumns, nesting);
    // The probe: a bell alone tells at once whether the printer answers.
    if (!codes_.Bell.isEmpty()) {
        // Opened directly rather than through WriteRaw, so the probe of a redirected printer does
        // not carry the redirection banner.
        BeginDoc();
        Flush(1, true, false);
    }
}

TTextPrinter::~TTextPrinter()
{
    try {
        if (docOpen_) Flush(1, true, false);
    } catch (...) {
        // Nothing may leave a destructor; the document is lost with the printer.
    }
}

// An invalid port makes the method call itself with another description, so the members end up
// describing the printer really used, while redirectedFrom_ keeps the one asked for.
void TTextPrinter::SubSelectPrinter(const QString &Description, bool IsDefault, qint16 MinColumns, int &Nesting)
{
    // Say A is invalid and so is the default B: the call for A (0 to 1) redirects to B, the call
    // for B (1 to 2) redirects to B again, and the third call stops here without another lookup.
    if (Nesting >= 2) {
        // Redirection went round twice: the document is shown instead.
        description_ = port_ = QStringLiteral("FILE:");
        printerName_ = QStringLiteral("Text");
        bufferSize_ = 8192;
        waitSeconds_ = 0;
        ApplyCodes(QStringLiteral("TEXT"), {}, {}, {}, 0, 0, -1, -1, IsDefault, MinColumns);
        return;
    }
    ++Nesting;
    description_ = Description;

    // -1 stands for "not given" where 0 is a real choice: EJETAR=0 feeds no lines, while a missing
    // EJETAR takes the driver's default in ApplyCodes.
    int lines = 0, cols = 0, codePage = -1, eject = -1, buffer = 0, wait = 0;
    QString driver, condensado, expandido, guilhotina, serial;
    const qsizetype semi = Description.indexOf(u';');
    if (semi < 0) {
        port_ = Description.toUpper();
    } else {
        port_ = Description.left(semi);
        const QString items = Description.mid(semi + 1);
        auto texto = [&](const char *key) { return Funcoes::StrParamValue(items, QString::fromLatin1(key)); };
        auto numero = [&](const char *key, int padrao) {
            bool ok = false;
            const int value = texto(key).trimmed().toInt(&ok);
            return ok ? value : padrao;
        };
        lines = numero("LINHAS", 0);
        cols = numero("COLUNAS", 0);
        codePage = numero("CODEPAGE", -1);
        driver = texto("DRIVER").trimmed().toUpper();
        eject = numero("EJETAR", -1);
        buffer = numero("BUFFER", 0);
        wait = numero("WAIT", 0);
        condensado = texto("CONDENSADO");
        expandido = texto("EXPANDIDO");
        guilhotina = texto("GUILHOTINA");
        serial = texto("SERIAL").trimmed();
    }
    // BUFFER=512 is below the minimum and gives 8192; BUFFER=2048 is kept.
    bufferSize_ = buffer < 1024 ? 8192 : buffer;
    waitSeconds_ = wait;

    // Pseudo-ports fix the driver whatever the DRIVER key says, and need no lookup, so destino_
    // stays empty for them.
    if (pseudoTexto(port_)) {
        printerName_ = QStringLiteral("Text");
        driver = QStringLiteral("TEXT");
    } else if (port_ == u"RICHTEXT:") {
        printerName_ = QStringLiteral("RICHTEXT");
        driver = QStringLiteral("RICHTEXT");
    } else {
        Plataforma::TImpressao &servicos = Plataforma::Impressao();
        const Plataforma::TResolucao r = servicos.Localiza(port_, serial);
        if (r.Situacao == Plataforma::TResolucao::NenhumaInstalada)
            Funcoes::MyExcept_Sorry(QStringLiteral("não há impressoras instaladas."));
        if (r.Situacao == Plataforma::TResolucao::Invalida) {
            QString text = QStringLiteral("A impressora '") + port_ + QStringLiteral("' não é válida.\n\n")
                           + QStringLiteral("Portas de impressão válidas:\n")
                           + servicos.ImpressorasInstaladas().join(u'\n') + u'.';
            const QString padrao = DefaultDescription();
            const bool paraOPadrao = !IsDefault && !padrao.isEmpty();
            if (paraOPadrao)
                text += QStringLiteral("\n\nAs requisições de impressão serão direcionadas para '")
                        + padrao.section(u';', 0, 0) + QStringLiteral("'.");
            Funcoes::Alerta(text);
            // When the default printer itself is invalid the target is "FILE:", and ApplyCodes
            // then records "FILE:" as the default description.
            SubSelectPrinter(paraOPadrao ? padrao : QStringLiteral("FILE:"), IsDefault, MinColumns, Nesting);
            // Set after the nested call, which may have set it too: the outermost call writes
            // last, so the banner names the printer first asked for.
            redirectedFrom_ = Description;
            return;
        }
        destino_ = r.Destino;
        printerName_ = destino_.Nome;
        // Without a DRIVER key the printer's own name picks the codes; a first word that matches
        // no entry ends up with the TEXT codes.
        if (driver.isEmpty()) driver = primeiraPalavra(printerName_).toUpper();
    }
    ApplyCodes(driver, condensado, expandido, guilhotina, lines, cols, codePage, eject, IsDefault, MinColumns);
}

void TTextPrinter::ApplyCodes(const QString &Driver, const QString &Condensado, const QString &Expandido,
                              const QString &Guilhotina, int Lines, int Cols, int CodePage, int Eject,
                              bool IsDefault, qint16 MinColumns)
{
    driverIndex_ = PrinterCodeIndex(Driver);
    // This is a copy, so the clearing below changes this printer and not the shared table. Only
    // the exact value "0" switches a feature off; its factor returns to 1.0 so that the column
    // count fits the missing codes.
    codes_ = PrinterCodes(driverIndex_);
    if (Expandido == u"0") {
        for (QString &code : codes_.Style) code.clear();
        codes_.ExpandedFactor = 1.0;
    }
    if (Condensado == u"0") {
        for (QString &code : codes_.Pitch) code.clear();
        codes_.CondensedFactor = 1.0;
    }
    if (Guilhotina == u"0") codes_.Cut.clear();
    pageLength_ = Lines;
    codePage_ = CodePage < 0 ? codes_.DefaultCodePage : CodePage;
    columns_ = Cols == 0 ? codes_.DefaultColumns : Cols;
    ejectLines_ = Eject < 0 ? codes_.DefaultEjectLines : Eject;
    // The caller's minimum wins over both COLUNAS and the driver: 40 columns with a minimum of 48
    // become 48.
    if (MinColumns > 0 && columns_ < MinColumns) columns_ = MinColumns;
    if (IsDefault) SetDefaultDescription(description_);
}

// ---------------------------------------------------------------------------------------------
// The document

QString TTextPrinter::GetText() const
{
    QString text;
    for (const QString &line : lines_) text += line + CrLf;
    return text;
}

void TTextPrinter::BeginDoc()
{
    if (docOpen_) return;
    docOpen_ = true;
    linePending_ = false;
    ruleRow_ = -1;
    // Initial codes may fill several buffer lines while row_ stays 0, so an index in lines_ is not
    // a row number.
    lines_ = codes_.Init.isEmpty() ? QStringList() : codes_.Init.split(CrLf);
    ResetPage();
    pitch_ = 0;
    style_ = 0;
    effectiveColumns_ = columns_;
}

void TTextPrinter::ResetPage()
{
    row_ = 0;
    col_ = 0;
    linePending_ = false;
}

void TTextPrinter::WriteRaw(const QString &S, bool Raw)
{
    // BeginDoc sets docOpen_ first, so the nested calls that write the banner do not enter this
    // block again.
    if (!docOpen_) {
        BeginDoc();
        if (!redirectedFrom_.isEmpty()) {
            const QString banner = QStringLiteral(" redirecionado de: ") + redirectedFrom_.section(u';', 0, 0) + u' ';
            WriteRaw(codes_.NewLine, true);
            WriteRaw(Funcoes::PadC(banner, columns_, u'*'), true);
            WriteRaw(codes_.NewLine, true);
            ++row_;
        }
    }
    // Tested only after the opening above: Line and DoubleLine pass an empty string just to open
    // the document.
    if (S.isEmpty()) return;
    QString s = S;
    if (!Raw) {
        // Escaping comes before the dash codes, whose own characters would otherwise be escaped.
        // One "--" converts every "-" of the string: "A-1 --" has three replaced, "A-1" none.
        s = SubReserved(s, codes_);
        if (s.contains(QStringLiteral("--")) && codes_.Dash != u"-") s.replace(u'-', codes_.Dash);
        if (s.contains(QStringLiteral("==")) && codes_.DoubleDash != u"=") s.replace(u'=', codes_.DoubleDash);
    }
    // Row 0 has its line before anything moves below it, initial codes or not.
    if (lines_.isEmpty()) lines_.append(QString());
    // Only a break at the very start opens a buffer line. Anything else joins the last line, which
    // is how codes and text share it.
    if (s.startsWith(CrLf)) lines_.append(s.mid(2));
    else lines_.last() += s;
}

void TTextPrinter::GotoXY(int Row, int Col, bool IgnoreMargin)
{
    if (Row < row_) {
        // Going back up means a new document: this one is printed.
        EndDoc(1, true, true);
    } else if (Row > row_) {
        // Rows in the bottom margin move to the next page. With 66 lines and 5 eject lines the
        // margin is rows 61 to 65, so row 62 becomes ceil(63 / 66) * 66 = 66. With page length 0
        // and eject lines not negative, the first test fails before the modulo could divide by
        // zero.
        if (!IgnoreMargin && ejectLines_ < pageLength_ && Row % pageLength_ >= pageLength_ - ejectLines_)
            Row = int(std::ceil(double(Row + 1) / pageLength_)) * pageLength_;
        while (row_ < Row) {
            WriteRaw(codes_.NewLine, true);
            ++row_;
        }
        col_ = 0;
        // A WriteLn after this move goes down one more row: after GotoXY(5, 0) it prints on row 6,
        // while Write stays on row 5.
        linePending_ = true;
    }
    if (Col == col_) return;
    if (Col < col_) {
        if (codes_.CarriageReturn) WriteRaw(QStringLiteral("\r"), true);
        col_ = 0;   // a printer without bare returns keeps appending on the line
    }
    // Columns are reached by printing blanks. From column 10 to 4, a printer with bare returns
    // gets a CR and four blanks.
    WriteRaw(QString(qMax(0, Col - col_), u' '), false);
    col_ = Col;
}

void TTextPrinter::WriteAt(int Row, int Col, const QString &S)
{
    GotoXY(Row, Col, false);
    Write(S, false);
}

// Splits the text at line feeds and moves down before each piece but the first, so the last piece
// leaves the head on its own row. Carriage returns are dropped first, as one inside a piece would
// move the head without col_ knowing.
void TTextPrinter::Write(const QString &S, bool Wrap)
{
    QString text = Wrap ? Funcoes::MyWrapText(S, EffectiveColumns()) : S;
    text.remove(u'\r');
    int pos = 1;
    QString line;
    bool first = true;
    while (Funcoes::ExtractStrDelim(text, line, pos, QStringLiteral("\n"))) {
        if (!first) GotoXY(row_ + 1, 0, false);
        first = false;
        if (codes_.PlainLetters) line = Funcoes::PlainText(line, true, codePage_);
        WriteRaw(line, false);
        // Counts the characters of the text, not the escape codes WriteRaw may have added, since
        // those take no column.
        col_ += int(line.size());
    }
}

// The line break is owed, not written: linePending_ makes the next WriteLn move down first. A
// Write in between therefore continues on the same row, and the first line of a document stays on
// row 0.
void TTextPrinter::WriteLn(const QString &S, bool Cut)
{
    if (linePending_) GotoXY(row_ + 1, 0, false);
    const int width = EffectiveColumns();
    Write(Cut && S.size() > width ? S.left(width) : S, false);
    linePending_ = true;
}

void TTextPrinter::Line()
{
    // A rule already drawn on this row is not repeated, so two calls in a row give one rule.
    // DoubleLine shares ruleRow_: a double rule right after a single one is skipped too.
    if (ruleRow_ == row_) return;
    WriteRaw(QString(), true);   // opens the document, so that its columns apply
    WriteLn();
    WriteRaw(codes_.Dash.repeated(qMax(0, effectiveColumns_)), true);
    ruleRow_ = row_;
}

void TTextPrinter::DoubleLine()
{
    if (ruleRow_ == row_) return;
    WriteRaw(QString(), true);   // opens the document, so that its columns apply
    WriteLn();
    WriteRaw(codes_.DoubleDash.repeated(qMax(0, effectiveColumns_)), true);
    ruleRow_ = row_;
}

void TTextPrinter::SetAttribute(const QString &Code, int &Current, int Value)
{
    WriteRaw(Code, true);
    // The head back to column 0, where the printer starts the new pitch or style.
    if (driverIndex_ != 0 && codes_.CarriageReturn) GotoXY(row_, 0, false);
    // Must follow WriteRaw: if that opened the document, BeginDoc has just reset pitch and style
    // and would overwrite the new value.
    Current = Value;
    const int before = effectiveColumns_;
    // The two factors multiply and fractions are cut off: 80 columns with a condensed factor of
    // 1.5 give 120, and an expanded factor of 0.5 on top gives 60.
    effectiveColumns_ = pitch_ == 1 ? int(columns_ * codes_.CondensedFactor) : columns_;
    if (style_ == 1 || style_ == 3) effectiveColumns_ = int(effectiveColumns_ * codes_.ExpandedFactor);
    if (effectiveColumns_ > 0) col_ *= before / effectiveColumns_;
}

void TTextPrinter::SetPitch(int P)
{
    // pitch_ starts at -1, so SetPitch(0) on a fresh printer still writes its code and opens a
    // document.
    if (P == pitch_ || P < 0 || P > 1) return;
    SetAttribute(codes_.Pitch[P], pitch_, P);
}

void TTextPrinter::SetStyle(int S)
{
    if (S == style_ || S < 0 || S > 3) return;
    SetAttribute(codes_.Style[S], style_, S);
}

void TTextPrinter::SetBold(bool B) { WriteRaw(codes_.Bold[B ? 1 : 0], true); }

void TTextPrinter::SetItalic(bool B) { WriteRaw(codes_.Italic[B ? 1 : 0], true); }

void TTextPrinter::OpenDrawer()
{
    // The code waits in the buffer and reaches the printer with the document. The test keeps a
    // driver without this code from opening a document for nothing.
    if (!codes_.Drawer.isEmpty()) WriteRaw(codes_.Drawer, true);
}

void TTextPrinter::Barcode(double Value)
{
    const double whole = std::trunc(Value);
    if (whole == 0 || codes_.BarcodePrefix.isEmpty()) return;
    WriteLn();
    WriteRaw(codes_.BarcodePrefix, true);
    // The remainder keeps the last 13 digits: 12345678901234 leaves 2345678901234. A double holds
    // whole numbers of this size exactly.
    Write(Funcoes::IntToStrZero(13, true, std::fmod(whole, 1e13)), false);
}

void TTextPrinter::NewPage()
{
    // Goes to the last row of the page: row 10 of 66 gives ceil(11 / 66) * 66 - 1 = 65, and row 65
    // stays put. The margin must be ignored, or GotoXY would carry row 65 on to the next page.
    if (pageLength_ > 0)
        GotoXY(int(std::ceil(double(row_ + 1) / pageLength_)) * pageLength_ - 1, 0, true);
    else if (ejectLines_ > 0)
        GotoXY(row_ + ejectLines_, 0, false);
    else if (pageLength_ == 0 && !codes_.FormFeed.isEmpty())
        WriteRaw(codes_.FormFeed, true);
    if (!codes_.PageEnd.isEmpty()) WriteRaw(codes_.PageEnd, true);
    ResetPage();
}

void TTextPrinter::EndDoc(qint16 Copies, bool Eject, bool Bell)
{
    if (Eject) NewPage();
    Flush(Copies, Bell, true);
}

void TTextPrinter::Abort()
{
    if (!docOpen_) return;
    // Emptied before Flush, which then sends nothing and only closes the document and resets the
    // position.
    lines_.clear();
    Flush(0, false, false);
}

void TTextPrinter::Flush(qint16 Copies, bool Bell, bool Cut)
{
    if (!docOpen_) return;
    if (!lines_.isEmpty()) {
        WriteRaw(codes_.Final, true);
        if (Cut && !codes_.Cut.isEmpty()) WriteRaw(codes_.Cut, true);
        // "FILE:" shows the document once however many copies are asked. For "MEM:" nothing is
        // sent, and the text is gone once the buffer is cleared below.
        const int sends = port_ == u"MEM:" ? 0 : port_ == u"FILE:" ? 1 : Copies;
        for (int i = 0; i < sends; ++i) {
            if (port_ == u"FILE:") MostraDocumento(GetText());
            else if (port_ == u"TEXT:") SendFile(false);
            else if (port_ == u"RICHTEXT:") SendFile(true);
            else EndPrinter(Bell);
        }
    }
    lines_.clear();
    docOpen_ = false;
    // Any first flush ends the probe state, so later documents of one line are sent whole.
    probePending_ = false;
    // The next document starts at row 0 even when this one ended without a page eject.
    ResetPage();
}

// ---------------------------------------------------------------------------------------------
// Sending

QByteArray TTextPrinter::Encode(const QString &Text) const
{
    static const SingleByteCodec cp850 = SingleByteCodec::forCodePage(850);
    static const SingleByteCodec ansi = SingleByteCodec::ansi();
    const SingleByteCodec &codec = codePage_ == 850 ? cp850 : ansi;
    QByteArray bytes;
    bytes.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t unit = Text.at(i).unicode();
        if (unit < 0x80) {
            // Control codes and plain ASCII are the same byte in every code page.
            bytes += char(unit);
            continue;
        }
        char32_t ch = unit;
        // A surrogate pair is read as one character and yields one byte, so a character outside
        // the code page costs a single replacement.
        if (QChar::isHighSurrogate(unit) && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate())
            ch = QChar::surrogateToUcs4(unit, Text.at(++i).unicode());
        const int byte = codec.byteOf(ch);
        bytes += byte < 0 ? SingleByteCodec::Replacement : char(byte);
    }
    return bytes;
}

void TTextPrinter::ShowFailedDocument()
{
    // Shows the whole buffer, even when earlier jobs of the same document were already sent.
    MostraDocumento(QStringLiteral("Erro ao imprimir em: '") + printerName_ + QStringLiteral("'\n") + GetText());
}

void TTextPrinter::SendFile(bool RichText)
{
    const QString path = Funcoes::ArqTemp(RichText ? QStringLiteral("rtf") : QStringLiteral("txt"));
    QFile file(path);
    // Rich text goes out in the printer's code page like a raw job; plain text is written as
    // UTF-8.
    const QByteArray bytes = RichText ? Encode(GetText()) : GetText().toUtf8();
    QString erro;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        erro = file.errorString();
    } else {
        // Closed before it is handed over, so that bytes still buffered by QFile are in the file
        // when another program reads it.
        file.close();
        Funcoes::TornaPrivado(path);
        Plataforma::TImpressao &servicos = Plataforma::Impressao();
        if (RichText ? servicos.AbreNoPrograma(path, erro) : servicos.ImprimeArquivoDeTexto(path, erro)) return;
    }
    Funcoes::Erro(QStringLiteral("Não foi possível imprimir o arquivo \"") + path + QStringLiteral("\": ") + erro
                  + QStringLiteral("\n\nVerifique a impressora padrão do sistema e tente novamente."));
}

// Opens the outlet once, sends each chunk as a job of its own, then closes. Giving up shows the
// document to the user, except for the probe, which fails silently.
void TTextPrinter::EndPrinter(bool Bell)
{
    // The constructor's probe: a bell alone. A first one-line document of a printer without a
    // bell is a document like any other.
    const bool probe = probePending_ && lines_.size() == 1 && Bell && !codes_.Bell.isEmpty();
    const QString nome = u'\'' + printerName_ + u'\'';
    // The probe job asks nothing: a printer that does not answer is found by the first document.
    auto pergunta = [probe](const QString &text) { return probe ? QString() : text; };
    const QString tentoNovamente = QStringLiteral("Erro ao imprimir em ") + nome + QStringLiteral(".\n\nTento novamente?");

    std::unique_ptr<Plataforma::TSaidaBruta> saida = Plataforma::Impressao().CriaSaida(destino_);
    // An outlet that could not be created counts as a failed call, and giving up returns, so the
    // code below has a valid pointer.
    if (!tenta([&] { return saida && saida->Abre(); },
               pergunta(QStringLiteral("A impressora ") + nome
                        + QStringLiteral(" não está disponível.\n\nVocê quer tentar novamente?")))) {
        if (!probe) ShowFailedDocument();
        return;
    }

    const QByteArray bell = Bell ? Encode(codes_.Bell) : QByteArray();
    QByteArray chunk;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const bool last = i == lines_.size() - 1;
        chunk += Encode(lines_[i]);
        chunk += "\r\n";
        if (last && !bell.isEmpty()) {
            chunk += bell;
            // The probe sends the bell alone, without initial codes or line break, so it feeds no
            // paper.
            if (lines_.size() == 1 && probePending_) chunk = bell;
        }
        // Jobs end at whole lines and may pass the buffer size by part of one: with 8192, a chunk
        // of 8100 bytes goes on, and a further 100 make 8200, which is sent.
        if (!last && chunk.size() <= bufferSize_) continue;

        // Both times start at 0, so the first job does not wait. They are members, so the pacing
        // also holds between copies and documents.
        if (waitSeconds_ > 0 && WaitWindows::Now() - lastSendMs_ < paceDelayMs_) {
            Funcoes::StartWait();
            while (WaitWindows::Now() - lastSendMs_ < paceDelayMs_) Espera(PassoDaEspera);
            Funcoes::StopWait();
        }

        const bool iniciado =
            tenta([&] { return saida->IniciaJob(Funcoes::ApplicationTitle()); },
                  pergunta(QStringLiteral("Erro ao selecionar a impressora em ") + nome
                           + QStringLiteral(".\n\nVocê quer tentar novamente?")));
        // Leaves the loop rather than the method, so that Fecha still runs.
        if (!iniciado && !probe) {
            ShowFailedDocument();
            break;
        }

        // A partial write goes on with the bytes not yet taken; one that takes nothing asks at
        // once, and so does the fourth partial write in a row.
        bool escrito = true;
        qsizetype feito = 0;
        int parciais = 0;
        int limite = 4;
        while (feito < chunk.size()) {
            const qint64 n = saida->Escreve(chunk.mid(feito));
            if (n >= chunk.size() - feito) break;
            if (n > 0) {
                feito += n;
                if (++parciais < limite) {
                    Espera(PausaEntreTentativas);
                    continue;
                }
            }
            if (probe) break;
            if (!Funcoes::Confirma(tentoNovamente)) {
                escrito = false;
                break;
            }
            // feito is not reset: after a Yes the writing resumes at the first byte not yet taken.
            parciais = 0;
            limite = 3;
        }
        if (!escrito) {
            ShowFailedDocument();
            break;
        }

        if (!tenta([&] { return saida->TerminaJob(); }, pergunta(tentoNovamente)) && !probe)
            ShowFailedDocument();   // and the next chunk goes on

        // Proportional to the job's size: WAIT=2 with 4096 bytes and a buffer of 8192 gives 1000
        // ms, counted from the end of this job.
        paceDelayMs_ = qMin<qint64>(EsperaMaxima, qint64(double(waitSeconds_) * double(chunk.size()) * 1000.0
                                                         / double(bufferSize_)));
        lastSendMs_ = WaitWindows::Now();
        chunk.clear();
    }

    if (!tenta([&] { return saida->Fecha(); }, pergunta(tentoNovamente)) && !probe) ShowFailedDocument();
}
