#pragma once
// Relatorio: the band report engine. A report is a list of bands (page header, column header,
// group headers and footers, detail, summary, page footer), each holding labels and data
// texts placed in millimetres. Layout walks the dataset once and builds a page model: every
// page is a list of placed bands with their texts, colours and fonts already resolved, so the
// page count is known before anything is painted ("Página n>" on all but the last page). A
// page is painted only when asked, on any device: a printer, a PDF writer or a preview image.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <functional>
#include <vector>

class QPainter;
class QPagedPaintDevice;
#include "core/db/DataSet.h"

class TQRBand;
class TQuickRep;

namespace Relatorio {
// The proportional font of reports and the fixed-pitch one (what older layouts called
// "Courier New"), both installed with fonts-dejavu-core.
QFont ReportFont(double PointSize = 8, bool Bold = false);
QFont FixedFont(double PointSize = 9);
// "Página 1.234": the page number with thousands separators, as the footers show it.
QString NumeroDaPagina(int Page);
} // namespace Relatorio

// ---------------------------------------------------------------------------------------------
// Controls: a text in a rectangle of its band (millimetres from the band's top left corner).

class TQRPrintable : public QObject {
    Q_OBJECT
public:
    explicit TQRPrintable(TQRBand *Band, const QString &Name);
    TQRBand *Band() const;

    double Left = 0, Top = 0, Width = 40, Height = 4;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QFont Font;
    QColor FontColor = Qt::black;
    bool Enabled = true;
    // The font the control takes back from its band (HighlightNegatives).
    bool ParentFont = true;

    // The text it prints for the current record.
    virtual QString Text() const = 0;
    // The value behind the text (numbers for HighlightNegatives); invalid when none.
    virtual QVariant Value() const { return {}; }

    // Runs just before the text is taken; may change it or hide the control.
    std::function<void(TQRPrintable *Sender, QString &Value)> OnPrint;

    // Texts that break at blanks and line feeds, from the top of the box.
    bool WordWrap = false;

    // What paints a picture instead of a text (a rule, an image, a bar code): Rect is the box
    // in the device's dots, DotsPerMm the dots in a millimetre.
    using TDrawing = std::function<void(QPainter &Painter, const QRectF &Rect, double DotsPerMm)>;
    // The picture of the current record, taken when the band is placed; none by default.
    virtual TDrawing Drawing() const { return {}; }
};

class TQRLabel : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;
    QString Caption;
    QString Text() const override { return Caption; }
};

// A field of a dataset: its display text, or Mask applied to numbers and dates.
class TQRDBText : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;
    QPointer<TDataSet> DataSet;
    QString DataField;
    QString Mask;
    QString Text() const override;
    QVariant Value() const override;
};

// A computed value: the expression's result, through Mask when given.
class TQRExpr : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;
    std::function<QVariant()> Expression;
    QString Mask;
    QString Text() const override;
    QVariant Value() const override { return Expression ? Expression() : QVariant(); }
};

// A horizontal rule across the box's top: solid or dotted, Pen millimetres thick.
class TQRShape : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;
    bool Dotted = false;
    double Pen = 0.26;
    // The whole box's outline instead of its top line.
    bool Frame = false;
    QString Text() const override { return {}; }
    TDrawing Drawing() const override;
};

// An image scaled into the box, its proportions kept, at the box's top left.
class TQRImage : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;
    QImage Picture;
    QString Text() const override { return {}; }
    TDrawing Drawing() const override;
};

// The report's own data: the page number, the title, the date and time.
class TQRSysData : public TQRPrintable {
    Q_OBJECT
public:
    enum TData { qrsPageNumber, qrsReportTitle, qrsDateTime };
    using TQRPrintable::TQRPrintable;
    TData Data = qrsPageNumber;
    QString Text() const override;
};

// ---------------------------------------------------------------------------------------------
// Bands

// A sub-detail band prints its own rows under each row of the detail band (a product's recipe
// lines under the product); rbSubHeader and rbSubFooter are the header and footer it names.
enum TQRBandType {
    rbPageHeader,
    rbColumnHeader,
    rbGroupHeader,
    rbDetail,
    rbGroupFooter,
    rbSummary,
    rbPageFooter,
    rbSubDetail,
    rbSubHeader,
    rbSubFooter
};

class TQRBand : public QObject {
    Q_OBJECT
public:
    TQRBand(TQuickRep *Report, TQRBandType Type, const QString &Name);
    TQuickRep *Report() const;

    TQRBandType Type;
    double Height = 5;   // millimetres
    QColor Color = Qt::white;
    bool Enabled = true;
    QFont Font = Relatorio::ReportFont();
    int Tag = 0;

    // Group headers: the value that starts a new group when it changes, the footer band
    // printed when the group ends, and whether the header comes again on every new page.
    std::function<QVariant()> Expression;
    TQRBand *FooterBand = nullptr;
    bool ReprintOnNewPage = false;

    // Sub-detail bands, printed in the order they were added after every detail row: Requery
    // (when set) runs first, to re-run the band's own query for the master row; then, when the
    // band has rows (DataSet with records, or OnNeedData giving MoreData true), HeaderBand, one
    // band per row and FooterBand (the footer shared with group headers above). Without a
    // dataset the band prints while OnNeedData gives MoreData true.
    QPointer<TDataSet> DataSet;
    TQRBand *HeaderBand = nullptr;
    std::function<void(TQRBand *Sender)> Requery;
    std::function<void(TQRBand *Sender, bool &MoreData)> OnNeedData;

    // PrintBand false skips the band this time.
    std::function<void(TQRBand *Sender, bool &PrintBand)> BeforePrint;
    std::function<void(TQRBand *Sender, bool BandPrinted)> AfterPrint;

    QList<TQRPrintable *> Controls() const;
    template <typename C> C *Add(const QString &Name)
    {
        auto *c = new C(this, Name);
        c->Font = Font;
        return c;
    }
};

// ---------------------------------------------------------------------------------------------
// The page model

struct TPlacedText {
    QRectF Rect;   // millimetres on the page
    QString Text;
    QFont Font;
    QColor Color;
    Qt::Alignment Alignment;
    bool PageNumber = false;       // filled once the page count is known
    const TQRPrintable *Control = nullptr;
    bool WordWrap = false;
    TQRPrintable::TDrawing Drawing;   // painted instead of the text when set
};

struct TPlacedBand {
    TQRBandType Type;
    QString Name;
    QRectF Rect;   // millimetres on the page
    QColor Color;
    std::vector<TPlacedText> Texts;
};

struct TPage {
    std::vector<TPlacedBand> Bands;
};

class TQuickRep : public QObject {
    Q_OBJECT
public:
    explicit TQuickRep(QObject *parent = nullptr);
    ~TQuickRep() override;

    QString ReportTitle;
    QPointer<TDataSet> DataSet;
    // Paper and margins in millimetres; CustomPaper keeps the paper when printing.
    QPageSize PageSize{QPageSize::Letter};
    bool CustomPaper = false;
    double TopMargin = 12.5, BottomMargin = 12.5, LeftMargin = 10, RightMargin = 12.5;
    // An empty dataset gives no pages at all.
    bool PrintIfEmpty = false;
    // Label pages: the detail band prints Columns side by side, each ColumnWidth wide (0: the
    // width between the margins shared out), ColumnSpace apart, left to right and then down;
    // the band's Height is the label's plus the gap below it. Other bands start a new row.
    int Columns = 1;
    double ColumnWidth = 0, ColumnSpace = 0;
    // The width a detail band takes (a column's on label pages).
    double DetailWidth() const;
    QFont Font = Relatorio::ReportFont();

    // Without a dataset the detail band prints while NeedData gives MoreData true.
    std::function<void(TQuickRep *Sender, bool &MoreData)> OnNeedData;
    // At the start of each page, before its header prints.
    std::function<void(TQuickRep *Sender)> OnStartPage;

    TQRBand *AddBand(TQRBandType Type, const QString &Name);
    QList<TQRBand *> Bands() const;
    TQRBand *Band(TQRBandType Type) const;   // the first of that type

    // Builds the page model: walks the dataset (left where it ends) or NeedData.
    void Prepare();
    const std::vector<TPage> &Pages() const { return pages_; }
    int PageCount() const { return int(pages_.size()); }

    // While the pages are laid out and while page numbers are filled: the page (1-based) and
    // whether it is the last one.
    int PageNumber() const { return pageNumber_; }
    bool LastPage() const { return lastPage_; }

    QSizeF PaperSize() const { return PageSize.size(QPageSize::Millimeter); }
    // Paints page Page (1-based) on Painter, whose device has DotsPerMm dots in a millimetre.
    void PaintPage(QPainter &Painter, int Page, double DotsPerMm) const;
    // Paints every page on a paged device (a printer or a PDF writer); false when the painter
    // could not start on it.
    bool PrintOn(QPagedPaintDevice &Device, int FromPage = 1, int ToPage = 0) const;

    // Exports of the prepared pages.
    bool ExportToPdf(const QString &FileName) const;
    QString AsText() const;   // each band a line, the texts placed at their columns
    QString AsCsv() const;    // the detail bands, one line each, texts separated by ","
    QString AsHtml() const;   // all pages in one document

private:
    void place(TQRBand *band);
    void placeSubDetails(const QList<TQRBand *> &subDetails);
    void endRow();
    void newPage();
    void endPage();
    TPlacedBand snapshot(TQRBand *band, double x, double y, double width) const;
    double bottom() const;

    std::vector<TPage> pages_;
    double y_ = 0;
    int pageNumber_ = 0;
    bool lastPage_ = false;
    bool inGroup_ = false;
    int column_ = 0;          // the next label's column on the row being filled
    double rowHeight_ = 0;    // the height of that row, while it is open
};
