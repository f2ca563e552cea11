#pragma once
// TTextPrinter: turns write, position and attribute requests into a plain-text document with
// the control codes of a small printer family, and sends it raw through the machine's printing
// services (a device, a serial line, a network printer, a CUPS queue or a spool file), or to
// a pseudo-port:
//   "FILE:"      the document is shown instead of printed
//   "MEM:"       it stays in memory for the caller (GetText before EndDoc)
//   "TEXT:"      it is saved as a UTF-8 text file and printed on the default CUPS queue
//   "RICHTEXT:"  it is saved as a rich-text file and handed to the desktop's program
// The buffer holds text; it becomes bytes only at the outlet, in the printer's code page
// (850 gives CP850, any other Windows-1252), the control codes passing unchanged.

#include "platform/ImpressaoBruta.h"
#include "printing/Impressoras.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TTextPrinter {
public:
    // Selects the printer of the description (an invalid one is redirected, with a warning, to
    // the default description or to "FILE:"), then sends the probe job when the driver has a
    // bell code. Raises "Desculpe, não há impressoras instaladas." when the machine has none.
    TTextPrinter(const QString &Description, bool IsDefault = false, qint16 MinColumns = 0);
    // Flushes an open document with one copy, bell and no cut.
    ~TTextPrinter();
    TTextPrinter(const TTextPrinter &) = delete;
    TTextPrinter &operator=(const TTextPrinter &) = delete;

    // The whole buffer, every line followed by CR LF.
    QString GetText() const;
    void BeginDoc();
    void ResetPage();
    // The only way text enters the buffer. Not Raw: reserved characters escaped and the dash
    // codes put in.
    void WriteRaw(const QString &S, bool Raw);
    void GotoXY(int Row, int Col, bool IgnoreMargin = false);
    void WriteAt(int Row, int Col, const QString &S);
    void Write(const QString &S, bool Wrap = false);
    void WriteLn(const QString &S = QString(), bool Cut = false);
    void Line();
    void DoubleLine();
    void SetPitch(int P);
    void SetStyle(int S);
    void SetBold(bool B);
    void SetItalic(bool B);
    void OpenDrawer();
    void Barcode(double Value);
    void NewPage();
    void EndDoc(qint16 Copies = 1, bool Eject = true, bool Bell = true);
    void Abort();
    void Flush(qint16 Copies, bool Bell, bool Cut);

    // The document's text as the outlet's bytes (the code page applied, codes unchanged).
    QByteArray Encode(const QString &Text) const;

    int DriverIndex() const { return driverIndex_; }
    const Impressoras::TPrinterCode &Codes() const { return codes_; }
    int PageLength() const { return pageLength_; }
    int Columns() const { return columns_; }
    int CodePage() const { return codePage_; }
    int EjectLines() const { return ejectLines_; }
    int Row() const { return row_; }
    int Col() const { return col_; }
    bool DocOpen() const { return docOpen_; }
    int Pitch() const { return pitch_; }
    int Style() const { return style_; }
    // Columns in the current pitch and style; before a document opens, the normal columns.
    int EffectiveColumns() const { return docOpen_ ? effectiveColumns_ : columns_; }
    QString Description() const { return description_; }
    QString Port() const { return port_; }
    QString PrinterName() const { return printerName_; }
    const QStringList &Lines() const { return lines_; }
    bool ProbePending() const { return probePending_; }
    int BufferSize() const { return bufferSize_; }
    int WaitSeconds() const { return waitSeconds_; }
    QString RedirectedFrom() const { return redirectedFrom_; }

private:
    void SubSelectPrinter(const QString &Description, bool IsDefault, qint16 MinColumns, int &Nesting);
    void ApplyCodes(const QString &Driver, const QString &Condensado, const QString &Expandido,
                    const QString &Guilhotina, int Lines, int Cols, int CodePage, int Eject,
                    bool IsDefault, qint16 MinColumns);
    void SetAttribute(const QString &Code, int &Current, int Value);
    // One copy sent raw to the outlet, in jobs of about the buffer size.
    void EndPrinter(bool Bell);
    void SendFile(bool RichText);
    void ShowFailedDocument();

    int driverIndex_ = 0;
    Impressoras::TPrinterCode codes_;
    int pageLength_ = 0;
    int columns_ = 0;
    int codePage_ = 0;
    int ejectLines_ = 0;
    int row_ = 0;
    int col_ = 0;
    bool docOpen_ = false;
    int pitch_ = -1;
    int style_ = 0;
    int effectiveColumns_ = 0;
    QString description_;
    QString port_;
    QString printerName_;
    QStringList lines_;
    bool probePending_ = true;
    int ruleRow_ = -1;
    bool linePending_ = false;
    int bufferSize_ = 8192;
    int waitSeconds_ = 0;
    qint64 paceDelayMs_ = 0;   // what must pass after the last job
    qint64 lastSendMs_ = 0;    // WaitWindows::Now() of the last job
    QString redirectedFrom_;
    Plataforma::TDestino destino_;
};
