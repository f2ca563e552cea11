/*
 * Reads the local branch's row into a record on the first request and answers later requests from
 * that copy.
 */
#include "core/config/DadosDaEmpresa.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QVariant>
#include <optional>

namespace Funcoes {

namespace {
std::optional<TDadosDaEmpresa> g_dados;

QString texto(const QVariantList &v, int i) { return i < v.size() && !v[i].isNull() ? v[i].toString().trimmed() : QString(); }
// Whole numbers of any column type: a NUMERIC(14,0) crosses as money, a text of digits as text.
qint64 numero(const QVariantList &v, int i)
{
    if (i >= v.size() || v[i].isNull()) return 0;
    // raw() is the amount scaled by Currency::Scale, so the integer division leaves the whole
    // part.
    return Funcoes::VarAsCurrency(v[i]).raw() / Currency::Scale;
}
} // namespace

const TDadosDaEmpresa &DadosDaEmpresa()
{
    if (!g_dados) {
        const QVariant lido = DataBase::LookupQuery(
            QStringLiteral("Unidades"), QStringLiteral("Código"), QVariant(qint32(UnidadeLocal())),
            QStringLiteral("Nome;RazãoSocial;Endereço;Número;Complemento;Bairro;CEP;Cidade;UF;Telefones;EMail;CNPJ"));
        // Positions follow the column list above, so a column inserted there shifts the indexes
        // below. Without a row the list is empty, and the helpers return empty texts and zeros.
        const QVariantList v = lido.toList();
        TDadosDaEmpresa d;
        d.Nome = texto(v, 0);
        d.RazaoSocial = texto(v, 1);
        d.Endereco = texto(v, 2);
        d.Numero = qint32(numero(v, 3));
        d.Complemento = texto(v, 4);
        d.Bairro = texto(v, 5);
        d.CEP = qint32(numero(v, 6));
        d.Cidade = texto(v, 7);
        d.UF = texto(v, 8);
        d.Telefones = texto(v, 9);
        d.EMail = texto(v, 10);
        d.CNPJ = numero(v, 11);
        g_dados = d;
    }
    return *g_dados;
}

// Destroys the record, so a reference obtained earlier must not be used afterwards.
void EsqueceDadosDaEmpresa() { g_dados.reset(); }

} // namespace Funcoes
