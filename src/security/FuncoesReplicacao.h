#pragma once
// This database's own place in a replication: the head office's database owns the data and
// each branch works in a replica made from it. `Replicações` holds one row per database this
// one knows; the row with Status bit value 4 describes this very database, and a database
// without such a row takes part in no replication.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace Funcoes {

struct TReplicacao {
    bool Replicado = false;   // the row of this database exists
    quint16 Unidade = 0;      // 1 is the head office
    qint16 Publicacao = 0;    // sub-replica; 0 for the owner and a unit's only replica
};

// The replication record, read from the default connection on first use and kept for the
// whole process; Reload reads it again (after a replica is created).
const TReplicacao &Unidade_Replicacao(bool Reload = false);
// The unit of this database when it is something other than the plain owner (unit above 1,
// or a sub-replica); 0 otherwise. A value above 0 restricts computers, attendances and the
// login's computer look-up to that unit.
int Unidade_Exclusiva2();
// Raises "Desculpe, a operação "<Operation>" é requerida em um banco de dados replicado."
// when this database takes part in a replication.
void RequerNaReplicacao(const QString &Operation);

} // namespace Funcoes
