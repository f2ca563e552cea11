#include "cash/CodigoDeBarras.h"

#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>
#include <zint.h>

namespace CodigoDeBarras {

QList<bool> Interleaved2de5(const QString &Digitos)
{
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
    if (ZBarcode_Encode(simbolo, reinterpret_cast<const unsigned char *>(dados.constData()), int(dados.size())) < ZINT_ERROR &&
        ZBarcode_Buffer_Vector(simbolo, 0) < ZINT_ERROR && simbolo->vector && simbolo->width > 0) {
        // The vector's rectangles are the bars; their unit is the vector's width over the
        // symbol's modules, whatever scale the library draws at.
        const double unidade = double(simbolo->vector->width) / simbolo->width;
        modulos.fill(false, simbolo->width);
        for (const zint_vector_rect *r = simbolo->vector->rectangles; r; r = r->next) {
            const int inicio = int(std::lround(r->x / unidade));
            const int largura = int(std::lround(r->width / unidade));
            for (int i = std::max(0, inicio); i < std::min<int>(int(modulos.size()), inicio + largura); ++i) modulos[i] = true;
        }
    }
    ZBarcode_Delete(simbolo);
    return modulos;
}

} // namespace CodigoDeBarras

TQRPrintable::TDrawing TQRCodigoDeBarras::Drawing() const
{
    const QList<bool> modulos = CodigoDeBarras::Interleaved2de5(Digitos);
    if (modulos.isEmpty()) return {};
    return [modulos, modulo = Modulo, altura = AlturaDasBarras](QPainter &painter, const QRectF &rect, double dotsPerMm) {
        const double largura = modulo * dotsPerMm;
        const double alto = altura * dotsPerMm;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int i = 0; i < modulos.size();) {
            if (!modulos[i]) {
                ++i;
                continue;
            }
            int fim = i;
            while (fim < modulos.size() && modulos[fim]) ++fim;
            painter.drawRect(QRectF(rect.left() + i * largura, rect.top(), (fim - i) * largura, alto));
            i = fim;
        }
    };
}
