#pragma once
// CodigoDeBarras: Interleaved 2 of 5 and EAN-13 bar codes for printed reports, encoded by
// libzint and painted as plain rectangles, so that a PDF or a printer gets exact bars.

#include "shell/relatorios/Relatorio.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace CodigoDeBarras {

// The modules of Digitos in Interleaved 2 of 5, from the start pattern to the stop pattern,
// true for a bar; no check digit is added (an odd count gets a leading zero, as the symbology
// needs pairs). Empty when Digitos holds anything but digits or nothing at all.
QList<bool> Interleaved2de5(const QString &Digitos);

// The 95 modules of the EAN-13 of twelve digits, from the left guard to the right guard,
// true for a bar; the library adds the check digit, which Completo receives with the twelve
// digits before it. Empty when Doze is not twelve digits.
QList<bool> EAN13(const QString &Doze, QString *Completo = nullptr);

// The internal EAN-13 of a product label: "29", the code zero-padded to ten digits and the
// check digit (code 123 gives "2900000001237"). Empty for codes below 1 or above ten digits.
QString EAN13DoProduto(qint64 Codigo);

} // namespace CodigoDeBarras

// The bar code of Digitos at the box's top left: each module Modulo millimetres wide, the bars
// AlturaDasBarras millimetres high. Nothing is painted for an empty or invalid text.
class TQRCodigoDeBarras : public TQRPrintable {
    Q_OBJECT
public:
    using TQRPrintable::TQRPrintable;
    enum TSimbologia { cbInterleaved2de5, cbEAN13 };
    TSimbologia Simbologia = cbInterleaved2de5;
    // EAN-13: the twelve digits, the check digit added when painted; the bars sit centred in
    // the box when Centralizado.
    QString Digitos;
    bool Centralizado = false;
    double Modulo = 25.4 / 96;
    double AlturaDasBarras = 50 * 25.4 / 96;
    QString Text() const override { return {}; }
    TDrawing Drawing() const override;
};
