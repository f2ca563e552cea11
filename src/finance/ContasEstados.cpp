/*
 * Builds SQL condition strings that sort accounts into open, settled, negotiated and deleted, and
 * maps operation codes to captions and right keys. The conditions are plain text that expects the
 * alias C in the caller's query. Caption and suffix lookups share one bounds-checked table, and
 * the right key is built on the suffix.
 */
#include "finance/ContasEstados.h"

#include "core/db/DataBase.h"

#include <iterator>

namespace ContasEstados {

namespace {

QString negociada() { return DataBase::SrvByteInByteSet(128, QStringLiteral("C.Status"), true); }

struct TNome {
    const char16_t *Nome;
    const char16_t *Sufixo;
};
// Indexed by the operation code.
constexpr TNome Operacoes[] = {
    {u"Nada", u""},
    {u"Adicionar", u"Adi"},
    {u"Modificar", u"Mod"},
    {u"Excluir", u"Exc"},
    {u"Baixar", u"Bai_001"},
    {u"Baixar Parcialmente", u""},
    {u"Cancelar Baixa", u"CBa"},
    {u"Valor da conta", u"Vlc"},
    {u"Descontos", u"Des"},
    {u"Acrescimos", u"Acr"},
    {u"Visualizar", u""},
    {u"Negociar", u""},
    {u"Transferir", u""},
    {u"Imprimir autorização", u"Atz"},
    {u"Autorizar", u"AtX"},
};

// Codes 0 to 14 index the table directly, so its rows must keep the order of TOperacao. For -1 or
// 15 the result is null, which both callers turn into an empty string.
const TNome *operacao(int codigo)
{
    return codigo >= 0 && codigo < int(std::size(Operacoes)) ? &Operacoes[codigo] : nullptr;
}

} // namespace

QString EmAberto() { return QStringLiteral("(C.DataDePagamento IS NULL) AND (C.Natureza <> 0)"); }
QString Efetivadas() { return QStringLiteral("(C.DataDePagamento IS NOT NULL) AND (C.Natureza <> 0)"); }
QString Negociadas() { return QStringLiteral("(C.Natureza = 0) AND (") + negociada() + QLatin1Char(')'); }
QString Excluidas() { return QStringLiteral("(C.Natureza = 0) AND NOT (") + negociada() + QLatin1Char(')'); }

QString Vivas(bool TambemNegociadas)
{
    if (!TambemNegociadas) return QStringLiteral("(C.Natureza <> 0)");
    // The outer parentheses keep the OR together when the caller joins this to other conditions
    // with AND.
    return QStringLiteral("((C.Natureza <> 0) OR (") + negociada() + QStringLiteral("))");
}

QString NomeDaOperacao(int Operacao)
{
    const TNome *o = operacao(Operacao);
    return o ? QString::fromUtf16(o->Nome) : QString();
}

QString SufixoDoDireito(int Operacao)
{
    const TNome *o = operacao(Operacao);
    return o ? QString::fromUtf16(o->Sufixo) : QString();
}

QString Direito(int Operacao, int Natureza)
{
    const QString sufixo = SufixoDoDireito(Operacao);
    if (sufixo.isEmpty()) return {};
    // Natureza 0 falls on the payables side with the negatives: Direito(opExcluir, 0) gives
    // "opParcDExc".
    return QStringLiteral("opParc") + QLatin1Char(Natureza > 0 ? 'R' : 'D') + sufixo;
}

} // namespace ContasEstados
