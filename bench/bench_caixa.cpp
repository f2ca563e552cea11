#include "printing/ImpressoraDoCaixa.h"
