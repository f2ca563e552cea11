#pragma once
// fmPreviewDB: the preview of a dataset's listing (ListaTabela). Each page is drawn on an
// image of the printer's cell grid, so the preview shows the pages the printer gets; the
// image is shown at the zoom of the zoom buttons, centred in the scroll box.

#include "shell/fmPreview.h"

#include <QtGui/QImage>
#include <memory>

class QPrinter;
class QScrollArea;
class TDataSet;
class TListTabela;

class T_fmPreviewDB : public T_fmPreview {
    Q_OBJECT
public:
    // Printer is the one the listing would go to; it stays the caller's.
    T_fmPreviewDB(TDataSet *DataSet, const QString &Title, QPrinter *Printer, QWidget *parent = nullptr);
    ~T_fmPreviewDB() override;

    QScrollArea *sbVisualiza = nullptr;
    QWidget *pbVisualiza = nullptr;

    int Pagina() const { return page_; }
    double Zoom() const { return zoom_; }
    const QImage &Bitmap() const { return bitmap_; }
    TListTabela *Lista() const { return lista_.get(); }

protected:
    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void buInicioClick() override;
    void buVoltarClick() override;
    void buAvancarClick() override;
    void buFimClick() override;
    void buConfigurarClick() override;
    void buImprimirClick() override;
    void buPaginaInteiraClick() override;
    void bu100Click() override;
    void buLarguraDaPaginaClick() override;

private:
    friend class TPaintBox;
    // The page image sized to the printer's page of cells.
    void sizeBitmap();
    // Scroll positions back to the start, the paint box at the zoom, centred; the page drawn.
    void layoutPage();
    void centre();
    void drawPage();
    void goTo(int page);
    void setZoom(double zoom);

    TDataSet *dataSet_;
    QString title_;
    QPrinter *printer_;
    QImage bitmap_;
    std::unique_ptr<TListTabela> lista_;
    QWidget *area_;   // the scroll box's content, at least its viewport's size
    int page_ = 1;
    double zoom_ = 1;
};
