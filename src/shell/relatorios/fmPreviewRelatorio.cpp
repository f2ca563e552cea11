/*
 * Previews a report one page at a time and prints or saves it. The form shares page_, zoom_ and
 * image_ with the page widget: goTo and setZoom change the first two and empty the image, and the
 * next paint of TRelatorioPage finds the sizes differ and calls render, so a page is drawn when it
 * is to be seen. While widthZoom_ is on, each resize of the viewport works out the zoom again.
 * Saving asks for a file name and a filter, from which SaveReport picks the output format.
 */
#include "shell/relatorios/fmPreviewRelatorio.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"
#include "core/db/DataSetSQL.h"
#include "shell/DataBaseForm.h"
#include "shell/relatorios/R_.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <cmath>

namespace fmPreviewRelatorio {

// SaveReport reads the extension out of these texts, so each must end in a single "(*.ext)". The
// first is the one buSalvarClick preselects.
QStringList SaveFilters()
{
    return {QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("Texto (*.txt)"),
            QStringLiteral("Valores separados por vírgula (*.csv)"), QStringLiteral("Página HTML (*.html)"),
            QStringLiteral("Planilha Excel (*.xlsx)")};
}

// A replaceable function: filter goes in as the preselected entry and comes back as the chosen
// one, and an empty result means cancelled.
std::function<QString(QWidget *, const QString &, QString &)> SaveDialog = [](QWidget *parent, const QString &suggested,
                                                                              QString &filter) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar o relatório"), suggested,
                                        SaveFilters().join(QStringLiteral(";;")), &filter);
};

void SaveReport(T_R_ *Report, const QString &FileName, const QString &Filter)
{
    const TQuickRep *rep = Report->qrRelatorio;
    QString ext = QFileInfo(FileName).suffix().toLower();
    // The chosen filter wins over the name's own suffix: "Texto (*.txt)" is cut to "txt)" and then
    // "txt", so even vendas.pdf is then written as text.
    if (Filter.contains(QStringLiteral("*.")))
        ext = Filter.mid(Filter.indexOf(QStringLiteral("*.")) + 2).chopped(1).toLower();
    if (ext == u"xlsx") {
        DataBaseForm::WriteSpreadsheet(Report->qeRelatorio, FileName, rep->ReportTitle);
        return;
    }
    if (ext == u"pdf") {
        if (!rep->ExportToPdf(FileName))
            Funcoes::MyExcept_Sorry(QStringLiteral("não é possível gravar o arquivo \"%1\". Verifique a pasta e tente de novo.").arg(FileName));
        return;
    }
    // An extension that is none of the known ones ends up as plain text.
    const QString text = ext == u"csv" ? rep->AsCsv() : ext == u"html" || ext == u"htm" ? rep->AsHtml() : rep->AsText();
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        Funcoes::MyExcept_Sorry(QStringLiteral("não é possível gravar o arquivo \"%1\". Verifique a pasta e tente de novo.").arg(FileName));
}

} // namespace fmPreviewRelatorio

// The page shown: painted from the page model when it needs painting, never ahead.
class TRelatorioPage : public QWidget {
public:
    TRelatorioPage(T_fmPreviewRelatorio *form, QWidget *parent) : QWidget(parent), form_(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An emptied image measures 0 x 0 and the page is at least 1 x 1, so assigning QImage() is
        // enough to force a new render here.
        if (form_->image_.size() != size()) form_->render();
        QPainter(this).drawImage(0, 0, form_->image_);
    }

private:
    T_fmPreviewRelatorio *form_;
};

// Report is kept as a plain pointer and read on each render, so it must outlive this form.
T_fmPreviewRelatorio::T_fmPreviewRelatorio(T_R_ *Report, QWidget *parent) : T_fmPreview(parent), report_(Report)
{
    SaveWindowState = false;
    setWindowTitle(Report->qrRelatorio->ReportTitle);
    buFechar->setText(QStringLiteral("&Fechar"));
    buSalvar = new QToolButton(pnFerramentasPreview);
    buSalvar->setObjectName(QStringLiteral("buSalvar"));
    buSalvar->setText(QStringLiteral("Salvar"));
    buSalvar->setToolTip(QStringLiteral("Salvar o relatório em um arquivo"));
    buSalvar->setStatusTip(buSalvar->toolTip());
    buSalvar->setAutoRaise(true);
    buSalvar->setFocusPolicy(Qt::NoFocus);
    static_cast<QBoxLayout *>(pnFerramentasPreview->layout())->insertWidget(pnFerramentasPreview->layout()->indexOf(buImprimir) + 1, buSalvar);
    fm::Handle(buSalvar, &QToolButton::clicked, this, [this] { buSalvarClick(); });
    buConfigurar->setVisible(false);
    buConfigurar->setEnabled(false);

    sbVisualiza = new QScrollArea(Cliente());
    sbVisualiza->setObjectName(QStringLiteral("sbVisualiza"));
    sbVisualiza->setFrameShape(QFrame::NoFrame);
    sbVisualiza->setFocusPolicy(Qt::NoFocus);
    sbVisualiza->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    sbVisualiza->setBackgroundRole(QPalette::Dark);
    pbVisualiza = new TRelatorioPage(this, nullptr);
    pbVisualiza->setObjectName(QStringLiteral("pbVisualiza"));
    // The scroll area takes ownership of the page widget, which is why it was created without a
    // parent.
    sbVisualiza->setWidget(pbVisualiza);
    Cliente()->layout()->addWidget(sbVisualiza);
    // Resizes of the viewport, not of the window, drive the page-width zoom in eventFilter.
    sbVisualiza->viewport()->installEventFilter(this);
    buLarguraDaPagina->setChecked(true);
}

QSize T_fmPreviewRelatorio::pageSize() const
{
    const QSizeF mm = report_->qrRelatorio->PaperSize();
    const double dotsPerMm = logicalDpiX() / 25.4 * zoom_;
    // At 96 dpi and zoom 1 a 210 x 297 mm sheet gives 794 x 1123 pixels. The minimum of 1 keeps
    // the image from being empty at tiny zooms.
    return QSize(std::max(1, int(std::lround(mm.width() * dotsPerMm))), std::max(1, int(std::lround(mm.height() * dotsPerMm))));
}

void T_fmPreviewRelatorio::render()
{
    const QSize size = pageSize();
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(Qt::white);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    report_->qrRelatorio->PaintPage(painter, page_, logicalDpiX() / 25.4 * zoom_);
    painter.setPen(QPen(Qt::gray, 1));
    // A one-pixel pen draws a pixel beyond the rectangle's width and height, so it is shrunk by
    // one to keep the right and bottom edges inside the image.
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    sbStatusPagina->setText(QStringLiteral("Página %1 de %2").arg(page_).arg(report_->qrRelatorio->PageCount()));
}

void T_fmPreviewRelatorio::FormShow()
{
    T_fmPreview::FormShow();
    // Set without goTo, since the zoom set below empties the image anyway.
    page_ = 1;
    buLarguraDaPagina->setChecked(true);
    buLarguraDaPaginaClick();
}

bool T_fmPreviewRelatorio::eventFilter(QObject *watched, QEvent *event)
{
    // the window changed its size: at page width the page follows it
    if (event->type() == QEvent::Resize && sbVisualiza && watched == sbVisualiza->viewport() && widthZoom_)
        buLarguraDaPaginaClick();
    // The resize is not consumed; the base class still gets the event.
    return T_fmPreview::eventFilter(watched, event);
}

void T_fmPreviewRelatorio::goTo(int page)
{
    // Page 0 becomes 1 and a page past the end becomes the last, so the navigation buttons need no
    // checks of their own; an empty report stays on 1.
    page = std::clamp(page, 1, std::max(1, report_->qrRelatorio->PageCount()));
    if (page == page_) return;
    page_ = page;
    image_ = QImage();
    sbVisualiza->verticalScrollBar()->setValue(0);
    pbVisualiza->update();
}

void T_fmPreviewRelatorio::setZoom(double zoom)
{
    // Keeps the current zoom when there is no room, as when buPaginaInteiraClick finds a viewport
    // of 10 pixels or less.
    if (zoom <= 0) return;
    zoom_ = zoom;
    image_ = QImage();
    // The widget must take exactly the size render gives the image; a different one would make
    // every paint render again.
    pbVisualiza->resize(pageSize());
    pbVisualiza->update();
}

void T_fmPreviewRelatorio::buInicioClick() { goTo(1); }
void T_fmPreviewRelatorio::buVoltarClick() { goTo(page_ - 1); }
void T_fmPreviewRelatorio::buAvancarClick() { goTo(page_ + 1); }
void T_fmPreviewRelatorio::buFimClick() { goTo(report_->qrRelatorio->PageCount()); }

void T_fmPreviewRelatorio::bu100Click()
{
    // Without this the next resize of the window would put the page back to its width.
    widthZoom_ = false;
    setZoom(1);
}

void T_fmPreviewRelatorio::buPaginaInteiraClick()
{
    widthZoom_ = false;
    const QSizeF mm = report_->qrRelatorio->PaperSize();
    const QSize view = sbVisualiza->viewport()->size();
    const double dotsPerMm = logicalDpiX() / 25.4;
    // The tighter direction decides: for a 794 x 1123 page in an 804 x 610 view the ratios are
    // about 1.0 and 0.53, so 0.53 is used. The 10 pixels leave a margin.
    setZoom(std::min((view.width() - 10) / (mm.width() * dotsPerMm), (view.height() - 10) / (mm.height() * dotsPerMm)));
}

void T_fmPreviewRelatorio::buLarguraDaPaginaClick()
{
    widthZoom_ = true;
    // Page width in pixels at zoom 1. An 824-pixel view leaves 800 for a 794-pixel page, a zoom of
    // about 1.01; the floor of 0.1 keeps the value positive, as setZoom ignores others.
    const double width = report_->qrRelatorio->PaperSize().width() * logicalDpiX() / 25.4;
    // room for the vertical bar
    setZoom(std::max(0.1, (sbVisualiza->viewport()->width() - 24) / width));
}

void T_fmPreviewRelatorio::buImprimirClick() { report_->PrintFromPreview(); }

void T_fmPreviewRelatorio::buSalvarClick()
{
    if (!fmPreviewRelatorio::SaveDialog) return;
    // Preset so that SaveReport still gets a format when the dialog leaves the filter as it was.
    QString filter = fmPreviewRelatorio::SaveFilters().first();
    const QString suggested = Funcoes::UserDesktop() + u'/' + DataBaseForm::ExportBaseName(report_->qrRelatorio->ReportTitle);
    const QString file = fmPreviewRelatorio::SaveDialog(this, suggested, filter);
    if (file.isEmpty()) return;
    fmPreviewRelatorio::SaveReport(report_, file, filter);
}
