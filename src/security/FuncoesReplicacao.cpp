/*
 * Keeps in memory what this database's own row in Replicações says of its place in the
 * replication. The other two checks read that copy, so code that changes the row must call
 * Unidade_Replicacao(true) before relying on them.
 */
#include "security/FuncoesReplicacao.h"

#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <optional>

namespace Funcoes {

const TReplicacao &Unidade_Replicacao(bool Reload)
{
    static std::optional<TReplicacao> cached;
    if (Reload || !cached) {
        const QVariantList row =
            DataBase::ResultQuery(QStringLiteral("SELECT Unidade, Publicação FROM Replicações WHERE (Status & 4) > 0")).toList();
        TReplicacao r;
        r.Replicado = row.size() == 2 && !VarIsNull(row[0]);
        if (r.Replicado) {
            r.Unidade = quint16(VarAsInteger(row[0]));
            r.Publicacao = qint16(VarAsInteger(row[1]));
        }
        cached = r;
    }
    return *cached;
}

int Unidade_Exclusiva2()
{
    const TReplicacao &r = Unidade_Replicacao();
    // Unit 1 with publication 0 gives 0, unit 1 with publication 2 gives 1, and unit 3 with
    // publication 0 gives 3.
    return r.Replicado && (r.Unidade > 1 || r.Publicacao != 0) ? r.Unidade : 0;
}

void RequerNaReplicacao(const QString &Operation)
{
    if (Unidade_Replicacao().Replicado)
        MyExcept_Sorry(QStringLiteral("a operação \"%1\" é requerida em um banco de dados replicado.").arg(Operation));
}

} // namespace Funcoes
