/*
 * Lays a report out into a page model held in memory, then paints or exports it from that model.
 * Prepare walks the dataset or calls OnNeedData and hands bands to place, which tracks the
 * vertical position, turns pages and stores a snapshot of each printed band with its texts
 * resolved. A second pass fills in the page numbers once the page count is known. Painting and the
 * PDF, text, CSV and HTML exports read the stored pages, so Prepare has to run first, and again
 * after the data or the bands change. Positions stay in millimetres until a page is painted.
 */
#include "shell/relatorios/Relatorio.h"

#include "core/db/DataSet.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QLocale>
#include <QtGui/QPageLayout>
#include <QtGui/QPagedPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <algorithm>
#include <cmath>

namespace Relatorio {

QFont ReportFont(double PointSize, bool Bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(PointSize);
    font.setBold(Bold);
    return font;
}

QFont FixedFont(double PointSize)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // The hint makes Qt look for another typewriter face when the named font is not installed, so
    // columns still line up.
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(PointSize);
    return font;
}

QString NumeroDaPagina(int Page)
{
    return QStringLiteral("Página ") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(Page);
}

} // namespace Relatorio

// ---------------------------------------------------------------------------------------------
// Controls

TQRPrintable::TQRPrintable(TQRBand *Band, const QString &Name) : QObject(Band)
{
    setObjectName(Name);
    // A copy taken at creation: changing the band's font later does not reach controls that
    // already exist.
    Font = Band->Font;
}

// The cast relies on the constructor having made the band the parent; a control must not be moved
// to another kind of parent.
TQRBand *TQRPrintable::Band() const { return static_cast<TQRBand *>(parent()); }

namespace {

// Dates are tested first, by exact type, so that they get a date mask. Anything else that converts
// to a number takes the numeric mask, including text such as "12"; text such as "12a" comes back
// unchanged.
QString masked(const QVariant &value, const QString &mask)
{
    if (!value.isValid() || value.isNull()) return {};
    if (value.canConvert<TDateTime>() && value.userType() == qMetaTypeId<TDateTime>())
        return Funcoes::FormatDateTime(mask, value.value<TDateTime>());
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok) return Funcoes::FormatFloat(mask, number);
    return value.toString();
}

} // namespace

QString TQRDBText::Text() const
{
    if (!DataSet || !DataSet->Active()) return {};
    const TField *field = DataSet->FindField(DataField);
    if (!field) return {};
    // A null field skips the mask, so it is not formatted as if it were zero or a date.
    if (Mask.isEmpty() || field->IsNull()) return field->DisplayText();
    if (field->IsDateTime()) return Funcoes::FormatDateTime(Mask, field->AsDateTime());
    if (field->IsNumeric()) return Funcoes::FormatFloat(Mask, field->AsFloat());
    return field->DisplayText();
}

QVariant TQRDBText::Value() const
{
    if (!DataSet || !DataSet->Active()) return {};
    const TField *field = DataSet->FindField(DataField);
    return field ? field->Value() : QVariant();
}

QString TQRExpr::Text() const
{
    const QVariant v = Value();
    return Mask.isEmpty() ? (v.isNull() ? QString() : v.toString()) : masked(v, Mask);
}

TQRPrintable::TDrawing TQRShape::Drawing() const
{
    // The settings are captured by value because the drawing runs later, when the page is painted,
    // and must show the shape as it was when its band was placed. The pen is at least one dot
    // wide: 0.26 mm is about 3 dots at 300 dpi but would be under one at 72 dpi.
    return [dotted = Dotted, pen = Pen, frame = Frame](QPainter &painter, const QRectF &rect, double dotsPerMm) {
        QPen line(Qt::black, std::max(1.0, pen * dotsPerMm), dotted ? Qt::DotLine : Qt::SolidLine);
        painter.setPen(line);
        if (frame) {
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
            return;
        }
        painter.drawLine(QPointF(rect.left(), rect.top()), QPointF(rect.right(), rect.top()));
    };
}

TQRPrintable::TDrawing TQRImage::Drawing() const
{
    // An empty function sends PaintPage on to the text branch, where the empty text paints
    // nothing.
    if (Picture.isNull()) return {};
    return [picture = Picture](QPainter &painter, const QRectF &rect, double) {
        QSizeF size = picture.size();
        size.scale(rect.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect.topLeft(), size), picture);
    };
}

QString TQRSysData::Text() const
{
    const TQuickRep *report = Band()->Report();
    switch (Data) {
    // Reads the page the report is on at the moment of the call, which is why snapshot leaves this
    // text for the last pass of Prepare.
    case qrsPageNumber: return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(report->PageNumber());
    case qrsReportTitle: return report->ReportTitle;
    case qrsDateTime: return Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), TDateTime::now());
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Bands

TQRBand::TQRBand(TQuickRep *Report, TQRBandType Type, const QString &Name) : QObject(Report), Type(Type)
{
    setObjectName(Name);
    Font = Report->Font;
}

TQuickRep *TQRBand::Report() const { return static_cast<TQuickRep *>(parent()); }

// Children come in creation order, which is also the order in which PaintPage draws them: a later
// control covers an earlier one.
QList<TQRPrintable *> TQRBand::Controls() const { return findChildren<TQRPrintable *>(Qt::FindDirectChildrenOnly); }

// ---------------------------------------------------------------------------------------------
// The report

TQuickRep::TQuickRep(QObject *parent) : QObject(parent) {}
TQuickRep::~TQuickRep() = default;

// The report owns the band as its QObject parent. The order of adding matters: Prepare nests group
// headers in that order, the first being the outermost.
TQRBand *TQuickRep::AddBand(TQRBandType Type, const QString &Name) { return new TQRBand(this, Type, Name); }

QList<TQRBand *> TQuickRep::Bands() const { return findChildren<TQRBand *>(Qt::FindDirectChildrenOnly); }

TQRBand *TQuickRep::Band(TQRBandType Type) const
{
    for (TQRBand *b : Bands())
        if (b->Type == Type) return b;
    return nullptr;
}

// The lowest position a band may reach, in millimetres from the top of the paper. On Letter paper
// (279.4 mm) with a 12.5 mm bottom margin and one 5 mm footer it is 261.9.
double TQuickRep::bottom() const
{
    double footer = 0;
    for (TQRBand *b : Bands())
        if (b->Type == rbPageFooter && b->Enabled) footer += b->Height;
    return PaperSize().height() - BottomMargin - footer;
}

double TQuickRep::DetailWidth() const
{
    const double width = PaperSize().width() - LeftMargin - RightMargin;
    if (Columns <= 1) return width;
    if (ColumnWidth > 0) return ColumnWidth;
    // Letter paper with the default margins leaves 193.4 mm; three columns 3 mm apart get (193.4 -
    // 6) / 3 = 62.47 mm each. The floor of 1 mm keeps the width positive when the gaps use up the
    // room.
    return std::max(1.0, (width - (Columns - 1) * ColumnSpace) / Columns);
}

// Copies what the band shows for the current record, so the dataset can move on afterwards.
// Control positions, relative to the band, become positions on the page.
TPlacedBand TQuickRep::snapshot(TQRBand *band, double x, double y, double width) const
{
    TPlacedBand placed;
    placed.Type = band->Type;
    placed.Name = band->objectName();
    placed.Rect = QRectF(x, y, width, band->Height);
    placed.Color = band->Color;
    for (TQRPrintable *c : band->Controls()) {
        if (!c->Enabled) continue;
        TPlacedText t;
        t.Rect = QRectF(x + c->Left, y + c->Top, c->Width, c->Height);
        t.Font = c->Font;
        t.Color = c->FontColor;
        t.Alignment = c->Alignment;
        t.Control = c;
        t.WordWrap = c->WordWrap;
        t.Drawing = c->Drawing();
        auto *sys = qobject_cast<TQRSysData *>(c);
        t.PageNumber = sys && sys->Data == TQRSysData::qrsPageNumber;
        // For a page number both the text and its OnPrint wait for the last pass of Prepare, so
        // the handler runs once, with the final value.
        if (!t.PageNumber) {
            t.Text = c->Text();
            if (c->OnPrint) c->OnPrint(c, t.Text);
        }
        placed.Texts.push_back(std::move(t));
    }
    return placed;
}

void TQuickRep::endRow()
{
    // Without an open row nothing moves, so place can call this before any band that is not a
    // label.
    if (column_ == 0) return;
    y_ += rowHeight_;
    column_ = 0;
    rowHeight_ = 0;
}

// Puts one band on the current page, turning the page first when it does not fit. With bottom() at
// 261.9, a 5 mm band at 260 would end at 265 and goes to the next page. A band directly below the
// page or column headers stays even if it is too tall, since a new page would give it no more
// room. The tiny tolerance keeps rounding in the summed heights from turning a page early.
void TQuickRep::place(TQRBand *band)
{
    if (!band || !band->Enabled) return;
    const bool label = Columns > 1 && band->Type == rbDetail;
    // a band other than a label closes the row of labels the page holds
    if (!label && band->Type != rbPageFooter) endRow();
    // a label beside others on its row needs no room of its own
    if (band->Type != rbPageFooter && !(label && column_ > 0) && y_ + band->Height > bottom() + 1e-9 &&
        !pages_.back().Bands.empty() && pages_.back().Bands.back().Type != rbPageHeader &&
        pages_.back().Bands.back().Type != rbColumnHeader) {
        endPage();
        newPage();
    }
    bool print = true;
    // Asked after any page turn, so the handler sees the page number the band will land on. A
    // refused band takes no room, yet AfterPrint still runs, with false.
    if (band->BeforePrint) band->BeforePrint(band, print);
    if (print) {
        // The page footer is measured up from the bottom margin and leaves y_ alone.
        const double y = band->Type == rbPageFooter ? PaperSize().height() - BottomMargin - band->Height : y_;
        if (label) {
            // With 62.47 mm columns 3 mm apart and a 10 mm left margin, the third label (column_
            // 2) starts at 10 + 2 * 65.47 = 140.93 mm.
            const double width = DetailWidth();
            pages_.back().Bands.push_back(snapshot(band, LeftMargin + column_ * (width + ColumnSpace), y, width));
            rowHeight_ = std::max(rowHeight_, band->Height);
            // Only a full row moves y_ down here; a partly filled one stays open until another
            // kind of band or a new page closes it.
            if (++column_ >= Columns) endRow();
        } else {
            pages_.back().Bands.push_back(snapshot(band, LeftMargin, y, PaperSize().width() - LeftMargin - RightMargin));
            if (band->Type != rbPageFooter) y_ += band->Height;
        }
    }
    if (band->AfterPrint) band->AfterPrint(band, print);
}

void TQuickRep::placeSubDetails(const QList<TQRBand *> &subDetails)
{
    for (TQRBand *sub : subDetails) {
        if (!sub->Enabled) continue;
        // Must come before the dataset is read, because it may reopen it for the current master
        // row.
        if (sub->Requery) sub->Requery(sub);
        TDataSet *rows = sub->DataSet;
        if (rows) {
            if (!rows->Active() || rows->RecordCount() == 0) continue;
            place(sub->HeaderBand);
            for (rows->First(); !rows->Eof(); rows->Next()) place(sub);
        } else {
            bool more = false;
            // The first row is requested before the header prints, so a band without rows prints
            // neither header nor footer, and the header can already use that row.
            if (sub->OnNeedData) sub->OnNeedData(sub, more);
            if (!more) continue;
            place(sub->HeaderBand);
            while (more) {
                place(sub);
                // Cleared before each request so that a handler that leaves the flag alone ends
                // the loop.
                more = false;
                sub->OnNeedData(sub, more);
            }
        }
        place(sub->FooterBand);
    }
}

// The page is added, numbered and its position reset before OnStartPage and the headers, because
// both place and PageNumber() work on the newest page. Page headers come before column headers
// whatever order they were added in.
void TQuickRep::newPage()
{
    pages_.emplace_back();
    ++pageNumber_;
    y_ = TopMargin;
    column_ = 0;
    rowHeight_ = 0;
    if (OnStartPage) OnStartPage(this);
    for (TQRBand *b : Bands())
        if (b->Type == rbPageHeader) place(b);
    for (TQRBand *b : Bands())
        if (b->Type == rbColumnHeader) place(b);
    // Group headers return only in the middle of a group, for example when a detail row causes the
    // page turn.
    if (inGroup_)
        for (TQRBand *b : Bands())
            if (b->Type == rbGroupHeader && b->ReprintOnNewPage) place(b);
}

void TQuickRep::endPage()
{
    for (TQRBand *b : Bands())
        if (b->Type == rbPageFooter) place(b);
}

// Rebuilds the whole model, dropping earlier pages. The calls to place have an order to keep:
// group headers, the detail, its sub-details, then the footers of the groups that end.
void TQuickRep::Prepare()
{
    pages_.clear();
    pageNumber_ = 0;
    lastPage_ = false;
    inGroup_ = false;
    column_ = 0;
    rowHeight_ = 0;
    const QList<TQRBand *> bands = Bands();
    std::vector<TQRBand *> groups;
    QList<TQRBand *> subDetails;
    for (TQRBand *b : bands) {
        if (b->Type == rbGroupHeader && b->Enabled) groups.push_back(b);
        if (b->Type == rbSubDetail) subDetails << b;
    }
    TQRBand *detail = Band(rbDetail);

    TDataSet *data = DataSet;
    // Returning before newPage leaves zero pages. With PrintIfEmpty set, an empty or closed
    // dataset still gets its headers, summary and footer.
    if (data && (!data->Active() || data->RecordCount() == 0) && !PrintIfEmpty) return;

    newPage();
    // Group expressions are evaluated more than once per row, here and in the look-ahead below, so
    // they should depend on the current record and not count calls.
    auto keysNow = [&] {
        std::vector<QVariant> keys;
        for (TQRBand *g : groups) keys.push_back(g->Expression ? g->Expression() : QVariant());
        return keys;
    };
    // Gives the outermost group whose key changed, or the number of groups when none did. From (A,
    // 1) to (A, 2) it gives 1; from (A, 1) to (B, 1) it gives 0, so the inner group restarts too
    // although its own key is equal.
    auto changedFrom = [&](const std::vector<QVariant> &a, const std::vector<QVariant> &b) {
        for (size_t i = 0; i < groups.size(); ++i)
            if (a[i] != b[i]) return i;
        return groups.size();
    };
    // Closes groups from the innermost out to level from. Testing before decrementing lets the
    // unsigned index stop cleanly at 0.
    auto footers = [&](size_t from) {
        for (size_t i = groups.size(); i-- > from;)
            if (groups[i]->FooterBand) place(groups[i]->FooterBand);
    };

    if (data && data->Active()) {
        data->First();
        bool first = true;
        std::vector<QVariant> previous(groups.size());
        while (!data->Eof()) {
            const std::vector<QVariant> keys = keysNow();
            const size_t level = first ? 0 : changedFrom(keys, previous);
            // Off while the headers are placed: otherwise a page turn caused by one of them would
            // reprint it in newPage and then print it again here.
            inGroup_ = false;
            for (size_t i = level; i < groups.size(); ++i) place(groups[i]);
            inGroup_ = !groups.empty();
            place(detail);
            placeSubDetails(subDetails);
            previous = keys;
            first = false;
            data->Next();
            if (data->Eof()) {
                footers(0);
            } else if (!groups.empty()) {
                // The dataset already stands on the next row, whose keys tell whether groups end.
                // If so, it steps back so the footers read the last row of the closing group, then
                // forward again for the loop.
                const size_t next = changedFrom(keysNow(), keys);
                if (next < groups.size()) {
                    data->Prior();
                    footers(next);
                    data->Next();
                }
            }
        }
    } else if (!data) {
        // Without a dataset groups are not evaluated: just the detail and its sub-details print,
        // until the handler leaves more false. With no handler the loop is skipped.
        bool more = true;
        while (OnNeedData) {
            more = false;
            OnNeedData(this, more);
            if (!more) break;
            place(detail);
            placeSubDetails(subDetails);
        }
    }
    // Cleared so that a page started for the summary does not repeat group headers.
    inGroup_ = false;
    for (TQRBand *b : bands)
        if (b->Type == rbSummary) place(b);
    endPage();

    // the page count is known: page numbers and whatever reads the last page
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Text() and the handlers read these two members, so they are set for each stored page
        // before its numbers are filled. lastPage_ is false throughout layout and true only for
        // the final page here.
        pageNumber_ = int(i) + 1;
        lastPage_ = i + 1 == pages_.size();
        for (TPlacedBand &band : pages_[i].Bands)
            for (TPlacedText &t : band.Texts)
                if (t.PageNumber) {
                    // The model holds a const pointer, while OnPrint takes a control it may
                    // change.
                    auto *c = const_cast<TQRPrintable *>(t.Control);
                    t.Text = c->Text();
                    if (c->OnPrint) c->OnPrint(c, t.Text);
                }
    }
}

void TQuickRep::PaintPage(QPainter &Painter, int Page, double DotsPerMm) const
{
    if (Page < 1 || Page > PageCount()) return;
    auto px = [&](const QRectF &r) {
        return QRectF(r.x() * DotsPerMm, r.y() * DotsPerMm, r.width() * DotsPerMm, r.height() * DotsPerMm);
    };
    Painter.save();
    for (const TPlacedBand &band : pages_[size_t(Page - 1)].Bands) {
        if (band.Color != QColor(Qt::white)) Painter.fillRect(px(band.Rect), band.Color);
        for (const TPlacedText &t : band.Texts) {
            if (t.Drawing) {
                // A drawing may change the pen, the brush or the render hints; saving the painter
                // keeps that from the texts that follow.
                Painter.save();
                t.Drawing(Painter, px(t.Rect), DotsPerMm);
                Painter.restore();
                continue;
            }
            if (t.Text.isEmpty()) continue;
            // An 8-point font at 300 dpi becomes 8 * 300 / 72 = 33 pixels. Fonts must be set in
            // points: one set in pixels reports a point size of -1 and would end up one pixel
            // high.
            QFont font = t.Font;
            // sizes in points of the page, whatever resolution the device claims
            font.setPixelSize(std::max(1, int(std::lround(t.Font.pointSizeF() * DotsPerMm * 25.4 / 72))));
            Painter.setFont(font);
            Painter.setPen(t.Color);
            if (t.WordWrap)
                Painter.drawText(px(t.Rect), int(t.Alignment | Qt::AlignTop) | Qt::TextWordWrap, t.Text);
            else
                Painter.drawText(px(t.Rect), int(t.Alignment | Qt::AlignVCenter) | Qt::TextSingleLine, t.Text);
        }
    }
    Painter.restore();
}

// With no pages it reports success without touching the device. A ToPage of zero or past the end
// means the last page, and FromPage is pulled into range: 5 to 3 prints page 3.
bool TQuickRep::PrintOn(QPagedPaintDevice &Device, int FromPage, int ToPage) const
{
    if (PageCount() == 0) return true;
    if (ToPage <= 0 || ToPage > PageCount()) ToPage = PageCount();
    FromPage = std::clamp(FromPage, 1, ToPage);
    // Set before the painter begins so that the first page already has this paper.
    Device.setPageLayout(QPageLayout(PageSize, QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&Device)) return false;
    // the device's page starts at the paper's corner: the margins are the report's own
    const double dotsPerMm = Device.logicalDpiX() / 25.4;
    for (int page = FromPage; page <= ToPage; ++page) {
        // Beginning to paint opens the first page, so a new one is requested only between pages.
        if (page > FromPage) Device.newPage();
        PaintPage(painter, page, dotsPerMm);
    }
    return painter.end();
}

bool TQuickRep::ExportToPdf(const QString &FileName) const
{
    QPdfWriter writer(FileName);
    writer.setResolution(300);
    writer.setTitle(ReportTitle);
    writer.setCreator(QStringLiteral("GestaoBar"));
    return PrintOn(writer);
}

namespace {

// The texts of a band from left to right, for the exports. Empty texts, and with them rules and
// images, drop out; equal left edges keep their control order. The pointers refer into the band
// and last no longer than it does.
std::vector<const TPlacedText *> byColumn(const TPlacedBand &band)
{
    std::vector<const TPlacedText *> texts;
    for (const TPlacedText &t : band.Texts)
        if (!t.Text.isEmpty()) texts.push_back(&t);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const TPlacedText *a, const TPlacedText *b) { return a->Rect.left() < b->Rect.left(); });
    return texts;
}

} // namespace

QString TQuickRep::AsText() const
{
    // two millimetres a character: a column of the page in a fixed-pitch 9-point font
    constexpr double mmPerChar = 2.0;
    QStringList lines;
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (p > 0) lines << QStringLiteral("\f");
        for (const TPlacedBand &band : pages_[p].Bands) {
            QString line;
            for (const TPlacedText *t : byColumn(band)) {
                const int width = std::max(1, int(t->Rect.width() / mmPerChar));
                // With a 10 mm left margin, a 20 mm box at 60 mm is 10 characters wide and starts
                // at column 25; right-aligned, "1,50" moves 6 further, to column 31.
                int column = int(std::lround((t->Rect.left() - LeftMargin) / mmPerChar));
                QString text = t->Text.left(width);
                if (t->Alignment & Qt::AlignRight) column += width - int(text.size());
                else if (t->Alignment & Qt::AlignHCenter) column += (width - int(text.size())) / 2;
                // Pads up to the text's column; if earlier texts already reach it, one blank keeps
                // the two apart.
                if (line.size() < column) line += QString(column - line.size(), u' ');
                else if (!line.isEmpty()) line += u' ';
                line += text;
            }
            lines << line;
        }
    }
    return lines.join(u'\n') + u'\n';
}

QString TQuickRep::AsCsv() const
{
    // Quotes a cell only when it holds a comma, a quote or a line feed, doubling inner quotes:
    // 1,50 becomes "1,50", so its decimal comma does not split the cell.
    auto quoted = [](const QString &s) {
        if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n')) return s;
        return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    QStringList lines;
    for (const TPage &page : pages_)
        for (const TPlacedBand &band : page.Bands) {
            if (band.Type != rbDetail) continue;
            QStringList cells;
            for (const TPlacedText *t : byColumn(band)) cells << quoted(t->Text);
            lines << cells.join(u',');
        }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TQuickRep::AsHtml() const
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
                   ReportTitle.toHtmlEscaped() + QStringLiteral("</title></head><body>\n");
    const double width = PaperSize().width() - LeftMargin - RightMargin;
    for (const TPage &page : pages_)
        for (const TPlacedBand &band : page.Bands) {
            // Each band is a positioned box of its own, so the texts below subtract the left
            // margin and the band's top to turn page positions into positions inside it.
            html += QStringLiteral("<div style=\"position:relative;width:%1mm;height:%2mm;background:%3\">")
                        .arg(width)
                        .arg(band.Rect.height())
                        .arg(band.Color.name());
            for (const TPlacedText *t : byColumn(band)) {
                const char *align = (t->Alignment & Qt::AlignRight) ? "right" : (t->Alignment & Qt::AlignHCenter) ? "center" : "left";
                // The text is filled in last: arg replaces the lowest marker left, so a "%1"
                // inside a caption would be mistaken for a marker if more values followed.
                html += QStringLiteral("<span style=\"position:absolute;left:%1mm;top:%2mm;width:%3mm;text-align:%4;"
                                       "font:%5%6pt sans-serif;color:%7;white-space:nowrap;overflow:hidden\">%8</span>")
                            .arg(t->Rect.left() - LeftMargin)
                            .arg(t->Rect.top() - band.Rect.top())
                            .arg(t->Rect.width())
                            .arg(QLatin1String(align))
                            .arg(t->Font.bold() ? QStringLiteral("bold ") : QString())
                            .arg(t->Font.pointSizeF())
                            .arg(t->Color.name())
                            .arg(t->Text.toHtmlEscaped());
            }
            html += QStringLiteral("</div>\n");
        }
    return html + QStringLiteral("</body></html>\n");
}
