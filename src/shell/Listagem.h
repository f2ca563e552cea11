#pragma once
// Listagem: a writer on a grid of character cells in a fixed-pitch font, the ground of the
// plain listings (ListaTabela). The same grid is drawn on the printer and on a page image of
// the preview, so both show the same rows and columns: the rows and columns of a page are
// always measured on the printer, the cells on the device drawn on.

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainter>

class QPaintDevice;
class QPrinter;
class TField;

namespace Listagem {

// The listing font: fixed pitch, 10 points, no style. The project installs DejaVu Sans Mono
// (fonts-dejavu-core) so that every workstation prints the same cells.
QFont ListFont();
// Prepares a painter for a listing: the listing font in the window-text colour, a white
// brush and a pen of a fifth of the cell height in the button-face colour.
void IniciaQuadro(QPainter *Canvas);

// The width a field takes in a listing: its display width, or, when it has none, the width
// its type needs.
int LarguraDoCampo(const TField *Field);

} // namespace Listagem

class TListagem {
public:
    // Writes on Device (the printer itself or a page image); Printer gives the page's rows
    // and columns.
    TListagem(QPaintDevice *Device, QPrinter *Printer);
    ~TListagem();
    TListagem(const TListagem &) = delete;
    TListagem &operator=(const TListagem &) = delete;

    // Opens and closes the painter on the device (on a printer, Begin starts the document);
    // false when the device refused it.
    bool Begin();
    void End();
    bool Active() const { return painter_.isActive(); }
    QPainter *Canvas() { return &painter_; }
    QPaintDevice *Device() const { return device_; }
    QPrinter *Printer() const { return printer_; }

    // Cells of a page, on the printer.
    int LinhasPorPagina() const;
    int ColunasPorLinha() const;
    // The pen's cell.
    int LinhaAtual() const { return cellHeight_ > 0 ? penY_ / cellHeight_ : 0; }
    int ColunaAtual() const { return cellWidth_ > 0 ? penX_ / cellWidth_ : 0; }
    int CellHeight() const { return cellHeight_; }
    int CellWidth() const { return cellWidth_; }

    void SetEstilo(bool Bold, bool Italic = false);
    void SetCor(const QColor &Color);
    // The font at the base size times Factor; the cells keep their size.
    void SetTamanho(double Factor);
    void MoverPara(int Row, int Col);
    // Writes Text at the cell; the pen moves to the end of the text.
    void Escrever(int Row, int Col, const QString &Text);
    // A horizontal rule through the middle of the row.
    void Linha(int Row, int FromCol, int ToCol);
    // A rule along the bottom of the row, one device pixel wide.
    void LinhaFina(int Row, int FromCol, int ToCol);
    // The base size times Factor becomes the font's; the cells are measured again.
    void Escala(double Factor);

private:
    void measure();
    void applyFont();

    QPaintDevice *device_;
    QPrinter *printer_;
    QPainter painter_;
    QFont font_;
    QColor color_;
    QPen pen_;
    double baseSize_ = 10;
    double size_ = 10;
    int cellHeight_ = 0, cellWidth_ = 0;
    int penX_ = 0, penY_ = 0;
};

// One printed column: a field and, when the dataset has one, the lookup field whose key is
// this field, printed right after it in the same column.
class TListField {
public:
    explicit TListField(TField *Field);

    TField *Field() const { return field_; }
    TField *LookupField() const { return lookup_; }
    // The display label padded (or cut) to the column's width.
    QString Titulo() const;
    int Largura() const;
    // The display text placed in the field's width by its alignment, then the lookup's.
    QString Texto() const;

private:
    TField *field_;
    TField *lookup_ = nullptr;
};
