// libzint, which draws the bar codes of printed receipts, opened at the first call of one of
// the functions this program calls (core/config/BibliotecaSobDemanda.h).
#include "core/config/BibliotecaSobDemanda.h"

#include <zint.h>

int ZBarcode_Buffer_Vector(struct zint_symbol *symbol, int rotate_angle)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBZINT, ZBarcode_Buffer_Vector);
    return real(symbol, rotate_angle);
}

struct zint_symbol *ZBarcode_Create()
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBZINT, ZBarcode_Create);
    return real();
}

void ZBarcode_Delete(struct zint_symbol *symbol)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBZINT, ZBarcode_Delete);
    real(symbol);
}

int ZBarcode_Encode(struct zint_symbol *symbol, const unsigned char *source, int length)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBZINT, ZBarcode_Encode);
    return real(symbol, source, length);
}
