#include "finance/GanchosDeCobranca.h"

#include "core/values/Funcoes.h"

namespace GanchosDeCobranca {

QString Indisponivel()
{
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

} // namespace GanchosDeCobranca
