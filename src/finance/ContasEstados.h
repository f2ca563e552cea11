#pragma once
// What every finance window agrees on about an account: the SQL that recognises each of its
// states (aliases C for Contas and L for Lançamentos) and the operations on accounts with the
// captions they show and the suffix of the right each needs.

#include <QtCore/QString>

namespace ContasEstados {

// The SQL conditions of the states. An account is in exactly one of them; deleted and
// negotiated accounts both have Natureza 0 and only bit 128 of Status tells them apart.
QString EmAberto();      // open
QString Efetivadas();    // settled
QString Negociadas();    // closed by a renegotiation
QString Excluidas();     // deleted
// A list of live accounts ends its WHERE with this; one that also shows negotiated accounts
// with Vivas(true).
QString Vivas(bool TambemNegociadas = false);

// The account operations the dispatcher and the financial rights share.
enum TOperacao : quint8 {
    opNada = 0,
    opAdicionar = 1,
    opModificar = 2,
    opExcluir = 3,
    opBaixar = 4,
    opBaixarParcialmente = 5,
    opCancelarBaixa = 6,
    opValorDaConta = 7,
    opDescontos = 8,
    opAcrescimos = 9,
    opVisualizar = 10,
    opNegociar = 11,
    opTransferir = 12,
    opImprimirAutorizacao = 13,
    opAutorizar = 14,
};
// The caption of an operation ("Baixar"); empty for an unknown code.
QString NomeDaOperacao(int Operacao);
// The suffix of its right ("Bai_001"); empty for the operations without a right of their own.
QString SufixoDoDireito(int Operacao);
// The right's option key: "opParc" + "R" (receivables, Natureza > 0) or "D" (payables) + the
// suffix, e.g. "opParcRBai_001"; empty when the operation has no right of its own.
QString Direito(int Operacao, int Natureza);

} // namespace ContasEstados
