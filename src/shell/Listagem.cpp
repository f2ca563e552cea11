/*
 * Draws text and rules at row and column positions through a QPainter. Cell sizes come from the
 * device drawn on, while a page's rows and columns come from the printer, so a page image and
 * paper share one layout. Begin must succeed before anything shows; without it Escrever and Linha
 * still move the pen, whose row callers build on from line to line. TListField supplies column
 * texts padded to a fixed width, which keeps the columns aligned.
 */
#include "shell/Listagem.h"

#include "core/db/DataSet.h"
#include "core/values/FuncoesTexto.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtPrintSupport/QPrinter>
#include <algorithm>
#include <cmath>

namespace Listagem {

QFont ListFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // If the family is missing, the hint steers Qt to another fixed-pitch font; the grid depends
    // on equal advances.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(10);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

namespace {
QColor buttonFace() { return QGuiApplication::palette().color(QPalette::Button); }
QColor windowText() { return QGuiApplication::palette().color(QPalette::WindowText); }
} // namespace

void IniciaQuadro(QPainter *Canvas)
{
    const QFont font = ListFont();
    Canvas->setFont(font);
    // Measured on the canvas's device, so the pen follows its resolution: a cell 50 high gives a
    // pen of 10.
    const int cell = QFontMetrics(font, Canvas->device()).height();
    Canvas->setPen(QPen(buttonFace(), cell / 5));
    Canvas->setBrush(Qt::white);
}

int LarguraDoCampo(const TField *Field)
{
    if (Field->DisplayWidth > 0) return Field->DisplayWidth;
    // widths of the types' usual texts: "-2147483648", "99.999.999,99", "31/12/2099 23:59"
    switch (Field->DataType()) {
    case TFieldType::Smallint: return 6;
    case TFieldType::Word: return 5;
    case TFieldType::Integer:
    case TFieldType::AutoInc: return 11;
    case TFieldType::LargeInt: return 15;
    case TFieldType::Boolean: return 5;
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD: return 14;
    case TFieldType::Date: return 10;
    case TFieldType::Time: return 8;
    case TFieldType::DateTime: return 16;
    case TFieldType::String: return Field->Size() > 0 ? Field->Size() : 10;
    default: return 10;
    }
}

} // namespace Listagem

// ---------------------------------------------------------------------------------------------

TListagem::TListagem(QPaintDevice *Device, QPrinter *Printer) : device_(Device), printer_(Printer)
{
    font_ = Listagem::ListFont();
    baseSize_ = size_ = font_.pointSizeF();
    color_ = Listagem::windowText();
    measure();
}

TListagem::~TListagem() { End(); }

bool TListagem::Begin()
{
    if (painter_.isActive()) return true;
    if (!painter_.begin(device_)) return false;
    Listagem::IniciaQuadro(&painter_);
    // IniciaQuadro has set the plain listing font; this puts back the style and size chosen before
    // Begin.
    applyFont();
    painter_.setPen(pen_);
    penX_ = penY_ = 0;
    return true;
}

void TListagem::End()
{
    if (painter_.isActive()) painter_.end();
}

void TListagem::measure()
{
    // Uses the base size, not the current one, so a larger title does not stretch the grid. The
    // minimum of 1 keeps divisions by the cell size valid.
    QFont base = font_;
    base.setPointSizeF(baseSize_);
    const QFontMetrics metrics(base, device_);
    cellHeight_ = std::max(1, metrics.height());
    cellWidth_ = std::max(1, metrics.horizontalAdvance(u'X'));
    pen_ = QPen(Listagem::buttonFace(), cellHeight_ / 5);
}

void TListagem::applyFont()
{
    QFont f = font_;
    f.setPointSizeF(size_);
    painter_.setFont(f);
}

// Measured again at each call, so a paper size changed on the printer counts at once. A page 6600
// high with lines of 100 has 66 rows.
int TListagem::LinhasPorPagina() const
{
    QFont base = font_;
    base.setPointSizeF(baseSize_);
    return printer_->height() / std::max(1, QFontMetrics(base, printer_).height());
}

int TListagem::ColunasPorLinha() const
{
    QFont base = font_;
    base.setPointSizeF(baseSize_);
    return printer_->width() / std::max(1, QFontMetrics(base, printer_).horizontalAdvance(u'X'));
}

void TListagem::SetEstilo(bool Bold, bool Italic)
{
    font_.setBold(Bold);
    font_.setItalic(Italic);
    applyFont();
}

void TListagem::SetCor(const QColor &Color) { color_ = Color; }

void TListagem::SetTamanho(double Factor)
{
    // Starts from the base size, so factors do not add up and 1 restores it. Fractions of a point
    // are dropped: 7 * 1.5 gives 10.
    size_ = std::trunc(baseSize_ * Factor);
    applyFont();
}

void TListagem::MoverPara(int Row, int Col)
{
    penX_ = Col * cellWidth_;
    penY_ = Row * cellHeight_;
}

void TListagem::Escrever(int Row, int Col, const QString &Text)
{
    MoverPara(Row, Col);
    QFont f = font_;
    f.setPointSizeF(size_);
    const QFontMetrics metrics(f, device_);
    if (painter_.isActive()) {
        painter_.save();
        painter_.setPen(color_);
        painter_.setFont(f);
        // drawText takes the baseline; adding the ascent puts the top of the text at the top of
        // the cell.
        painter_.drawText(QPoint(penX_, penY_ + metrics.ascent()), Text);
        painter_.restore();
    }
    penX_ += metrics.horizontalAdvance(Text);
}

void TListagem::Linha(int Row, int FromCol, int ToCol)
{
    const int y = Row * cellHeight_ + cellHeight_ / 2;
    if (painter_.isActive()) {
        painter_.setPen(pen_);
        painter_.drawLine(FromCol * cellWidth_, y, ToCol * cellWidth_, y);
    }
    penX_ = ToCol * cellWidth_;
    penY_ = Row * cellHeight_;
}

void TListagem::LinhaFina(int Row, int FromCol, int ToCol)
{
    // Row 4 with cells 20 high gives y = 99, the row's last pixel line. The pen's cell stays put,
    // unlike in Linha.
    const int y = (Row + 1) * cellHeight_ - 1;
    if (painter_.isActive()) {
        QPen thin = pen_;
        thin.setWidth(1);
        painter_.setPen(thin);
        painter_.drawLine(FromCol * cellWidth_, y, ToCol * cellWidth_, y);
    }
}

void TListagem::Escala(double Factor)
{
    // Scales the current size: after SetTamanho(2) on a base of 10, a factor of 0.5 gives 10
    // again. Rows and columns per page follow, as they use the base size.
    baseSize_ = std::trunc(size_ * Factor);
    size_ = baseSize_;
    applyFont();
    measure();
}

// ---------------------------------------------------------------------------------------------

TListField::TListField(TField *Field) : field_(Field)
{
    // The first lookup whose key is exactly this field wins; one keyed by several fields does not
    // match.
    for (TField *f : Field->DataSet()->Fields())
        if (f->FieldKind() == fkLookup && f->KeyFields.compare(Field->FieldName(), Qt::CaseInsensitive) == 0) {
            lookup_ = f;
            break;
        }
}

int TListField::Largura() const
{
    int width = Listagem::LarguraDoCampo(field_);
    if (lookup_) width += Listagem::LarguraDoCampo(lookup_) + 1;
    return width;
}

QString TListField::Titulo() const { return Funcoes::PadR(field_->DisplayName(), Largura()); }

namespace {
// A text in its width by the field's alignment: the leftmost characters stay, the rightmost
// ones for right-aligned fields.
QString placed(const TField *field, const QString &text, int width)
{
    if (field->Alignment & Qt::AlignRight) return Funcoes::PadL(text, width);
    if (field->Alignment & Qt::AlignHCenter) return Funcoes::PadC(text, width);
    return Funcoes::PadR(text, width);
}
} // namespace

QString TListField::Texto() const
{
    QString text = placed(field_, field_->DisplayText(), Listagem::LarguraDoCampo(field_));
    if (lookup_) {
        // With widths 6 and 30 the two texts make 36 characters, and the padding below adds a
        // blank at the end to reach the 37 of Largura.
        text += placed(lookup_, lookup_->DisplayText(), Listagem::LarguraDoCampo(lookup_));
        // the header counts a blank between key and text: values end where it does
        text = Funcoes::PadR(text, Largura());
    }
    return text;
}
