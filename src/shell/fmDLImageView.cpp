/*
 * Lays a label inside a scroll area that fills the dialog's field panel, then fills the label for
 * one modal showing.
 */
#include "shell/fmDLImageView.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

T_fmDLImageView::T_fmDLImageView(QWidget *parent) : T_fmDL(parent)
{
    SetBorderStyle(bsSizeable);
    resize(480, 360);
    sbImage = new QScrollArea(pnCampos);
    sbImage->setObjectName(QStringLiteral("sbImage"));
    sbImage->setFrameShape(QFrame::NoFrame);
    sbImage->setAlignment(Qt::AlignCenter);
    imImageView = new QLabel;
    imImageView->setObjectName(QStringLiteral("imImageView"));
    sbImage->setWidget(imImageView);
    auto *fields = new QVBoxLayout(pnCampos);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(sbImage);
}

namespace fmDLImageView {

void ImageView(const QString &Caption, const QImage &Picture)
{
    T_fmDLImageView view;
    view.setWindowTitle(Caption);
    view.imImageView->setPixmap(QPixmap::fromImage(Picture));
    // The scroll area keeps its widget at the widget's own size, so the label must grow to the
    // pixmap here for the scroll bars to cover the whole picture.
    view.imImageView->adjustSize();
    view.exec();
}

} // namespace fmDLImageView
