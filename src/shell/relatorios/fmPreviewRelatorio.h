#pragma once
// fmPreviewRelatorio: the preview of a band report. It opens maximised at the page's width;
// a page is painted only when it is shown, at the zoom of the buttons. "Salvar" writes the
// report as PDF, text, CSV, HTML or a spreadsheet; "Imprimir" prints it.

#include "shell/fmPreview.h"

#include <QtGui/QImage>
#include <functional>

class QScrollArea;
class T_R_;

namespace fmPreviewRelatorio {
// The file the operator saves the report to, proposed as Suggested; Filter then holds the
// chosen kind's filter. Empty when the operator gave up. Tests answer it.
extern std::function<QString(QWidget *Parent, const QString &Suggested, QString &Filter)> SaveDialog;
// The kinds the save dialog offers, as file-dialog filters.
QStringList SaveFilters();
// Writes the laid-out report to FileName in the kind Filter names (its extension otherwise).
void SaveReport(T_R_ *Report, const QString &FileName, const QString &Filter);
} // namespace fmPreviewRelatorio

class T_fmPreviewRelatorio : public T_fmPreview {
    Q_OBJECT
public:
    T_fmPreviewRelatorio(T_R_ *Report, QWidget *parent = nullptr);

    QScrollArea *sbVisualiza = nullptr;
    QWidget *pbVisualiza = nullptr;
    QToolButton *buSalvar = nullptr;

    int Pagina() const { return page_; }
    double Zoom() const { return zoom_; }
    // The image of the page shown, as last painted.
    const QImage &Imagem() const { return image_; }

protected:
    void FormShow() override;
    void buInicioClick() override;
    void buVoltarClick() override;
    void buAvancarClick() override;
    void buFimClick() override;
    void buImprimirClick() override;
    void buPaginaInteiraClick() override;
    void bu100Click() override;
    void buLarguraDaPaginaClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TRelatorioPage;
    void goTo(int page);
    void setZoom(double zoom);
    void render();
    void buSalvarClick();
    QSize pageSize() const;   // pixels at the zoom

    T_R_ *report_;
    QImage image_;
    int page_ = 1;
    double zoom_ = 1;
    bool widthZoom_ = true;
};
