/*
 * Draws one page of a data set's listing into an image and shows that image at a chosen zoom
 * inside a scroll area. After a change of paper sizeBitmap must run before layoutPage, which sizes
 * and centres the box and then calls drawPage. Zooming stretches the image in its box without
 * changing the image's own size, and turning a page redraws the image without moving the box. The
 * listing draws on bitmap_ and TPaintBox reads it.
 */
#include "shell/fmPreviewDB.h"

#include "shell/ListaTabela.h"
#include "shell/Listagem.h"
#include "shell/di.h"

#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <algorithm>
#include <cmath>

// The page at the zoom: the image as it is at 100%, stretched otherwise.
class TPaintBox : public QWidget {
public:
    TPaintBox(T_fmPreviewDB *form, QWidget *parent) : QWidget(parent), form_(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QImage &image = form_->bitmap_;
        // Equal sizes mean zoom 1, where a plain copy keeps the text sharp. The image is fetched
        // from the form at each paint, so a replaced bitmap_ needs no hand-over.
        if (size() == image.size()) p.drawImage(0, 0, image);
        else p.drawImage(rect(), image);
    }

private:
    T_fmPreviewDB *form_;
};

// DataSet and Printer are kept as plain pointers and used again by the print and set-up buttons,
// so both must outlive the window.
T_fmPreviewDB::T_fmPreviewDB(TDataSet *DataSet, const QString &Title, QPrinter *Printer, QWidget *parent)
    : T_fmPreview(parent), dataSet_(DataSet), title_(Title), printer_(Printer)
{
    SaveWindowState = false;
    buFechar->setText(QStringLiteral("&Fechar"));

    sbVisualiza = new QScrollArea(Cliente());
    sbVisualiza->setObjectName(QStringLiteral("sbVisualiza"));
    sbVisualiza->setFrameShape(QFrame::NoFrame);
    sbVisualiza->setFocusPolicy(Qt::NoFocus);
    // The scroll area must not resize area_ itself, because centre() computes that size.
    sbVisualiza->setWidgetResizable(false);
    sbVisualiza->setBackgroundRole(QPalette::Dark);
    area_ = new QWidget;
    area_->setObjectName(QStringLiteral("pnVisualiza"));
    pbVisualiza = new TPaintBox(this, area_);
    pbVisualiza->setObjectName(QStringLiteral("pbVisualiza"));
    sbVisualiza->setWidget(area_);
    Cliente()->layout()->addWidget(sbVisualiza);
    sbVisualiza->viewport()->installEventFilter(this);

    // the image exists before the listing that draws on it; its size follows the cells
    bitmap_ = QImage(1, 1, QImage::Format_RGB32);
    // The listing gets the address of the member, so a new image has to be assigned into bitmap_,
    // as sizeBitmap does.
    lista_ = std::make_unique<TListTabela>(DataSet, &bitmap_, Printer, Title);
}

T_fmPreviewDB::~T_fmPreviewDB() = default;

void T_fmPreviewDB::sizeBitmap()
{
    const TListagem *l = lista_->Listagem();
    // One cell per character position: 80 columns of 8 pixels give a width of 640. The minimum of
    // 1 avoids a null image and a division by zero in the zoom handlers.
    const QSize size(std::max(1, l->ColunasPorLinha() * l->CellWidth()), std::max(1, l->LinhasPorPagina() * l->CellHeight()));
    QImage image(size, QImage::Format_RGB32);
    // The resolution is carried over because font sizes in points depend on it. The new pixels are
    // uninitialised until drawPage fills them.
    image.setDotsPerMeterX(bitmap_.dotsPerMeterX());
    image.setDotsPerMeterY(bitmap_.dotsPerMeterY());
    bitmap_ = image;
}

void T_fmPreviewDB::FormShow()
{
    T_fmPreview::FormShow();
    zoom_ = 1;
    page_ = 1;
    bu100->setChecked(true);
    sizeBitmap();
    layoutPage();
}

bool T_fmPreviewDB::eventFilter(QObject *watched, QEvent *event)
{
    // the scroll box changed its size: the page stays centred in it
    if (event->type() == QEvent::Resize && sbVisualiza && watched == sbVisualiza->viewport()) centre();
    return T_fmPreview::eventFilter(watched, event);
}

void T_fmPreviewDB::centre()
{
    const QSize box = pbVisualiza->size();
    const QSize view = sbVisualiza->viewport()->size();
    // At least 5 pixels stay free on each side. A 640 x 880 box in a 1000 x 600 viewport gives an
    // area of 1000 x 890 with the box at (180, 5).
    area_->resize(std::max(box.width() + 10, view.width()), std::max(box.height() + 10, view.height()));
    pbVisualiza->move((area_->width() - box.width()) / 2, (area_->height() - box.height()) / 2);
}

void T_fmPreviewDB::layoutPage()
{
    sbVisualiza->horizontalScrollBar()->setValue(0);
    sbVisualiza->verticalScrollBar()->setValue(0);
    const QSize box(int(std::lround(bitmap_.width() * zoom_)), int(std::lround(bitmap_.height() * zoom_)));
    pbVisualiza->resize(box);
    centre();
    // Another paper size can leave fewer pages than page_. The clamp needs NumeroDePaginas() to be
    // at least 1.
    page_ = std::clamp(page_, 1, lista_->NumeroDePaginas());
    drawPage();
}

void T_fmPreviewDB::drawPage()
{
    bitmap_.fill(Qt::white);
    TListagem *l = lista_->Listagem();
    if (!l->Begin()) return;
    {
        QPainter *canvas = l->Canvas();
        canvas->save();
        canvas->setPen(QPen(QApplication::palette().color(QPalette::Shadow), 2));
        canvas->setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so moving it in by 1 keeps the whole
        // stroke inside the image.
        canvas->drawRect(QRect(QPoint(0, 0), bitmap_.size()).adjusted(1, 1, -1, -1));
        canvas->restore();
    }
    // Runs End() on each way out once Begin() has succeeded. update() only schedules the repaint,
    // so the box paints after End().
    struct End {
        TListagem *l;
        ~End() { l->End(); }
    } end{l};
    lista_->ImprimirPagina(page_);
    sbStatusPagina->setText(QStringLiteral("Página %1 de %2").arg(page_).arg(lista_->NumeroDePaginas()));
    pbVisualiza->update();
}

// Clamping lets the buttons step past the ends: on page 1, back asks for 0, gets 1 and returns
// without redrawing.
void T_fmPreviewDB::goTo(int page)
{
    page = std::clamp(page, 1, lista_->NumeroDePaginas());
    if (page == page_) return;
    page_ = page;
    drawPage();
}

void T_fmPreviewDB::buInicioClick() { goTo(1); }
void T_fmPreviewDB::buVoltarClick() { goTo(page_ - 1); }
void T_fmPreviewDB::buAvancarClick() { goTo(page_ + 1); }
void T_fmPreviewDB::buFimClick() { goTo(lista_->NumeroDePaginas()); }

void T_fmPreviewDB::setZoom(double zoom)
{
    // A viewport of 10 pixels or less would give a zoom of zero or below, which is refused. An
    // unchanged zoom keeps the scroll position.
    if (zoom <= 0 || zoom == zoom_) return;
    zoom_ = zoom;
    layoutPage();
}

void T_fmPreviewDB::bu100Click() { setZoom(1); }

void T_fmPreviewDB::buPaginaInteiraClick()
{
    const QSize view = sbVisualiza->viewport()->size();
    // Fits the longer side. The 10 matches the margin in centre(): a page 880 high in a viewport
    // of 450 gets 440 / 880 = 0.5, and the area is exactly 450 high.
    if (bitmap_.height() > bitmap_.width()) setZoom(double(view.height() - 10) / bitmap_.height());
    else setZoom(double(view.width() - 10) / bitmap_.width());
}

void T_fmPreviewDB::buLarguraDaPaginaClick()
{
    // the page as wide as the scroll box, with room for its vertical bar
    setZoom(double(sbVisualiza->viewport()->width() - 50) / bitmap_.width());
}

void T_fmPreviewDB::buConfigurarClick()
{
    if (!di::PrintDialog) return;
    di::TReportPrinter &chosen = di::ReportPrinter();
    if (!di::PrintDialog(this, chosen)) return;
    // Compares the paper's dimensions and not its name; an equivalent size needs no new layout.
    if (!chosen.PageSize.isEquivalentTo(printer_->pageLayout().pageSize())) {
        printer_->setPageSize(chosen.PageSize);
        sizeBitmap();
        layoutPage();
    }
}

// Prints from the data set through a report of its own, not from the preview image, so zoom and
// current page have no effect.
void T_fmPreviewDB::buImprimirClick() { TDataSetReport(dataSet_, title_).Imprimir(); }

void T_fmPreviewDB::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar *bar = nullptr;
    int direction = 0;
    if (!(Shift & (Qt::ControlModifier | Qt::AltModifier))) switch (Key) {
        case Qt::Key_Left: bar = sbVisualiza->horizontalScrollBar(); direction = -1; break;
        case Qt::Key_Right: bar = sbVisualiza->horizontalScrollBar(); direction = 1; break;
        case Qt::Key_Up: bar = sbVisualiza->verticalScrollBar(); direction = -1; break;
        case Qt::Key_Down: bar = sbVisualiza->verticalScrollBar(); direction = 1; break;
        default: break;
        }
    if (bar) {
        // With a singleStep of 20, Down moves from 100 to 140; setValue stops at the ends of the
        // range. The key counts as used even there.
        bar->setValue(bar->value() + direction * 2 * bar->singleStep());
        Key = 0;
        return;
    }
    T_fmPreview::FormKeyDown(Key, Shift);
}
