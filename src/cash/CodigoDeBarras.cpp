/*
 * Turns digit strings into lists of modules, true for a bar, by letting libzint encode them and
 * reading the bars back from its vector drawing. The two encoders share that path: check the
 * digits, encode, convert rectangles to module indexes, free the symbol. The product label builds
 * twelve digits and goes through the EAN-13 encoder just for the completed text. The report
 * control picks an encoder by symbology and returns a closure that paints the modules at the
 * painter's resolution.
 */
#include "cash/CodigoDeBarras.h"

#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>
#include <zint.h>

namespace CodigoDeBarras {

QList<bool> Interleaved2de5(const QString &Digitos)
{
    // isDigit also accepts digits of other scripts, which toLatin1 could not carry over, so
    // anything above 127 is refused too.
    if (Digitos.isEmpty() || std::any_of(Digitos.begin(), Digitos.end(), [](QChar c) { return !c.isDigit() || c.unicode() > 127; }))
        return {};
    zint_symbol *simbolo = ZBarcode_Create();
    if (!simbolo) return {};
    simbolo->symbology = BARCODE_C25INTER;
    simbolo->option_2 = 0;   // no check digit
    simbolo->show_hrt = 0;
    simbolo->whitespace_width = 0;
    simbolo->border_width = 0;
    const QByteArray dados = Digitos.toLatin1();
    QList<bool> modulos;
    // Results below ZINT_ERROR are success or a warning, and both are accepted; on an error the
    // list stays empty.
    if (ZBarcode_Encode(simbolo, reinterpret_cast<const unsigned char *>(dados.constData()), int(dados.size())) < ZINT_ERROR &&
        ZBarcode_Buffer_Vector(simbolo, 0) < ZINT_ERROR && simbolo->vector && simbolo->width > 0) {
        // The vector's rectangles are the bars; their unit is the vector's width over the
        // symbol's modules, whatever scale the library draws at.
        const double unidade = double(simbolo->vector->width) / simbolo->width;
        modulos.fill(false, simbolo->width);
        for (const zint_vector_rect *r = simbolo->vector->rectangles; r; r = r->next) {
            // With a vector drawn at 2 units a module, a bar at x 8 and 4 wide gives inicio 4 and
            // largura 2, so modules 4 and 5 are set.
            const int inicio = int(std::lround(r->x / unidade));
            const int largura = int(std::lround(r->width / unidade));
            for (int i = std::max(0, inicio); i < std::min<int>(int(modulos.size()), inicio + largura); ++i) modulos[i] = true;
        }
    }
    // Deleting the symbol also frees its vector, so the bars must be copied into modulos before
    // this.
    ZBarcode_Delete(simbolo);
    return modulos;
}

QList<bool> EAN13(const QString &Doze, QString *Completo)
{
    // Cleared before the checks, so a refused input cannot leave an earlier code in the caller's
    // string.
    if (Completo) Completo->clear();
    if (Doze.size() != 12 || std::any_of(Doze.begin(), Doze.end(), [](QChar c) { return !c.isDigit() || c.unicode() > 127; }))
        return {};
    zint_symbol *simbolo = ZBarcode_Create();
    if (!simbolo) return {};
    simbolo->symbology = BARCODE_EANX;
    simbolo->show_hrt = 1;   // the text holds the thirteen digits
    simbolo->whitespace_width = 0;
    simbolo->border_width = 0;
    const QByteArray dados = Doze.toLatin1();
    QList<bool> modulos;
    if (ZBarcode_Encode(simbolo, reinterpret_cast<const unsigned char *>(dados.constData()), int(dados.size())) < ZINT_ERROR &&
        ZBarcode_Buffer_Vector(simbolo, 0) < ZINT_ERROR && simbolo->vector && simbolo->width > 0) {
        // the vector reserves room around the bars for the digits' text: the module is the
        // narrowest bar (every EAN-13 has one-module guard bars) and the bars are read from
        // the first one on
        double esquerda = 1e9, unidade = 1e9;
        for (const zint_vector_rect *r = simbolo->vector->rectangles; r; r = r->next) {
            esquerda = std::min<double>(esquerda, r->x);
            if (r->width > 0) unidade = std::min<double>(unidade, r->width);
        }
        // Longer than the 95 modules expected, so that a wrong count shows up below instead of
        // being cut to fit.
        QList<bool> todos(120, false);
        for (const zint_vector_rect *r = simbolo->vector->rectangles; r; r = r->next) {
            const int inicio = int(std::lround((r->x - esquerda) / unidade));
            const int largura = int(std::lround(r->width / unidade));
            for (int i = std::max(0, inicio); i < std::min<int>(int(todos.size()), inicio + largura); ++i) todos[i] = true;
        }
        // The right guard ends in a bar, so trimming the gaps after the last bar leaves the
        // symbol's real length.
        int fim = int(todos.size());
        while (fim > 0 && !todos[fim - 1]) --fim;
        todos.resize(fim);
        if (todos.size() == 95) modulos = todos;
        const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(simbolo->text));
        QString digitos;
        for (QChar c : texto)
            if (c.isDigit()) digitos += c;
        // The text is taken only if it repeats the twelve digits with one more after them.
        if (Completo && digitos.size() == 13 && digitos.startsWith(Doze)) *Completo = digitos;
    }
    ZBarcode_Delete(simbolo);
    return modulos;
}

QString EAN13DoProduto(qint64 Codigo)
{
    // rightJustified pads but does not shorten: eleven digits would make thirteen with the prefix,
    // which EAN13 refuses.
    if (Codigo < 1 || Codigo > 9999999999LL) return {};
    QString completo;
    EAN13(QStringLiteral("29") + QString::number(Codigo).rightJustified(10, u'0'), &completo);
    return completo;
}

} // namespace CodigoDeBarras

TQRPrintable::TDrawing TQRCodigoDeBarras::Drawing() const
{
    // An EAN-13 text already carrying its check digit is cut to twelve, and the digit is computed
    // again.
    const QList<bool> modulos =
        Simbologia == cbEAN13 ? CodigoDeBarras::EAN13(Digitos.left(12)) : CodigoDeBarras::Interleaved2de5(Digitos);
    if (modulos.isEmpty()) return {};
    // The closure holds copies of the settings, so later changes to the control do not alter it.
    return [modulos, modulo = Modulo, altura = AlturaDasBarras, centro = Centralizado](QPainter &painter, const QRectF &caixa,
                                                                                       double dotsPerMm) {
        const double largura = modulo * dotsPerMm;
        const double alto = altura * dotsPerMm;
        QRectF rect = caixa;
        // At the default module 95 modules take about 25.1 mm, so a 40 mm box shifts them about
        // 7.4 mm. A code wider than the box starts at its left edge.
        if (centro) rect.moveLeft(caixa.left() + std::max(0.0, (caixa.width() - modulos.size() * largura) / 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int i = 0; i < modulos.size();) {
            if (!modulos[i]) {
                ++i;
                continue;
            }
            // Neighbouring bar modules are painted as one rectangle, so no seam can appear inside
            // a wide bar.
            int fim = i;
            while (fim < modulos.size() && modulos[fim]) ++fim;
            painter.drawRect(QRectF(rect.left() + i * largura, rect.top(), (fim - i) * largura, alto));
            i = fim;
        }
    };
}
