#pragma once
// fmDLImageView: a picture in a window of its own (photos of suppliers, employees, sellers),
// scrolled when larger than the window.

#include "shell/fmDL.h"

#include <QtGui/QImage>

class QLabel;
class QScrollArea;

class T_fmDLImageView : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDLImageView(QWidget *parent = nullptr);

    QScrollArea *sbImage;
    QLabel *imImageView;
};

namespace fmDLImageView {
// Shows Picture, modal, under Caption.
void ImageView(const QString &Caption, const QImage &Picture);
} // namespace fmDLImageView
