/*
 * Puts a guarded call in front of each hook it wraps. The wrapper tests the std::function first,
 * because calling an empty one throws std::bad_function_call, and otherwise passes the caller's
 * arguments on unchanged.
 */
#include "finance/GanchosDeCobranca.h"

#include "core/values/Funcoes.h"

namespace GanchosDeCobranca {

QString Indisponivel()
{
    // Starts in lower case because it is the tail of a sentence: the message shown opens with
    // "Desculpe, ".
    return QString::fromUtf8("a emissão de boletos não está disponível nesta instalação.");
}

QString DVBanco_(const QVariant &Valor, qint16 Banco, bool Estrito, const QString &Padrao)
{
    if (!DVBanco) Funcoes::MyExcept_Sorry(Indisponivel());
    return DVBanco(Valor, Banco, Estrito, Padrao);
}

void ImprimeBoletos3_(qint32 Agente, const QList<qint32> &Contas)
{
    if (!ImprimeBoletos3) Funcoes::MyExcept_Sorry(Indisponivel());
    ImprimeBoletos3(Agente, Contas);
}

QChar DVAgencia_(qint16 Banco, qint32 Agencia)
{
    if (!DVAgencia) Funcoes::MyExcept_Sorry(Indisponivel());
    return DVAgencia(Banco, Agencia);
}

QChar DVConta_(qint16 Banco, qint32 Agencia, qint32 Conta)
{
    if (!DVConta) Funcoes::MyExcept_Sorry(Indisponivel());
    return DVConta(Banco, Agencia, Conta);
}

QChar DVAgencia_Conta_(qint16 Banco, qint32 Agencia, qint32 Conta)
{
    if (!DVAgencia_Conta) Funcoes::MyExcept_Sorry(Indisponivel());
    return DVAgencia_Conta(Banco, Agencia, Conta);
}

} // namespace GanchosDeCobranca
