#include "tabs/FuncoesRestaurante.h"

#include <stdexcept>

namespace FuncoesRestaurante {

qint32 LancamentoDoAtendimento(qint32, TInfoLancamento *, bool) { throw std::logic_error("LancamentoDoAtendimento"); }
qint32 VendedorDoLancamento(qint32) { throw std::logic_error("VendedorDoLancamento"); }
void VerificaObservacoes(const QString &, QString &) { throw std::logic_error("VerificaObservacoes"); }
bool Reserva(qint32, bool, bool) { throw std::logic_error("Reserva"); }

} // namespace FuncoesRestaurante
