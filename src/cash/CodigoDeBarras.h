#pragma once
// CodigoDeBarras: Interleaved 2 of 5 bar codes for printed reports, encoded by libzint and
// painted as plain rectangles, so that a PDF or a printer gets exact bars.

#include "shell/relatorios/Relatorio.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace CodigoDeBarras {

// The modules of Digitos in Interleaved 2 of 5, from the start pattern to the stop pattern,
// true for a bar; no check digit is added (an odd count gets a leading zero, as the symbology
// needs pairs). Empty when Digitos holds anything but digits or nothing at all.
QList<bool> Interleaved2de5(const QString &Digitos);

} // namespace CodigoDeBarras

// The bar code of Digitos at the box's top left: each module Modulo millimetres wide, the bars
// AlturaDasBarras millimetres high. Nothing is painted for an empty or invalid text.
class TQRCodigoDeBarras : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;
    QString Digitos;
    double Modulo = 25.4 / 96;
    double AlturaDasBarras = 50 * 25.4 / 96;
    QString Text() const override { return {}; }
    TDrawing Drawing() const override;
};
