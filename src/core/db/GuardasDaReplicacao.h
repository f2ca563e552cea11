#pragma once
// GuardasDaReplicacao: the triggers that keep a replica's rows inside its own key ranges and
// unit, and the one way around them. The import of a package and the creation of a replica
// write rows the guards would refuse (other units' rows, the head office's registers); they do
// so inside their own transaction, with the guards suspended for that transaction only.
//
// Every guard is named "TR_R_" + table + a suffix and checks each row of a statement: one row
// that breaks its rule refuses the whole statement. PostgreSQL runs each as a PL/pgSQL
// function of the same name (BEFORE, FOR EACH ROW). SQLite runs one trigger per event: a guard
// of several events ("_IUD_Unidade") is the triggers of its name + "_I", "_U" and "_D". A
// refusal undoes the whole statement and raises a database error whose message is the guard's
// sentence (Recusa tells it apart). Every guard's body first asks whether the guards are suspended (TSuspensas), so
// nothing but the owner of a table is needed to pass them.
//
// The range guard of a table keeps the line "-- Intervalo: low..high;" in its text: the
// identity correction at connection start (DataBase::RestoreIdentity) reads its low bound.

#include <QtCore/QString>
#include <QtCore/QStringList>

class EDatabaseError;
class TConnection;

namespace GuardasDaReplicacao {

// Suspends the guards on Connection while it lives. Must be made inside a transaction of that
// connection: the suspension ends with the transaction at the latest, so a failure that skips
// the destructor never leaves the guards off.
class TSuspensas {
public:
    explicit TSuspensas(TConnection &Connection);
    ~TSuspensas();
    TSuspensas(const TSuspensas &) = delete;
    TSuspensas &operator=(const TSuspensas &) = delete;

private:
    TConnection &connection_;
};

// Whether a database error is a guard's refusal.
bool Recusa(const EDatabaseError &Erro);

// =============================================================================================
// Identifier ranges

struct TIntervalo {
    qint64 Inicio = 0;
    qint64 Fim = 0;
};

// The ranges of one database of a replication: 16-bit keys and 32-bit keys.
struct TIntervalos {
    TIntervalo SmallInt;
    TIntervalo Int;
};

// The owner's ranges: 1..199 and 100001..119999999.
TIntervalos IntervalosDoProprietario();
// The ranges of a replica of Unidade (1 to 20): without sub-replicas (TemSubReplicacao false),
// of sub-replica SubReplicacao (2 to 9), or of a sub-replica marked but numbered 0. Raises
// for a unit or sub-replica outside those.
TIntervalos IntervalosDaReplica(int Unidade, bool TemSubReplicacao, int SubReplicacao);
// "SmallInt=" + low + ".." + high + ";Int=" + low + ".." + high, as `Replicações`.`Parâmetros`.
QString Parametros(const TIntervalos &Intervalos);

// =============================================================================================
// The guards

// The name of a guard: "TR_R_" + table + "_" + suffix.
QString Nome(const QString &Tabela, const QString &Sufixo);

// The register tables no replica may change, and the tables whose rows belong to one unit.
const QStringList &TabelasTrancadas();
const QStringList &TabelasDaUnidade();

// One table whose first primary-key column is numbered by the database.
struct TIdentidade {
    QString Tabela;
    QString Coluna;
    bool SmallInt = false;   // a 16-bit key; else 32-bit (SQLite keeps every key in 64 bits: 32-bit)
};
// The tables of the connection's database whose first primary-key column is a 16- or 32-bit
// identity, by name. Wider keys have no range (and no range guard).
QList<TIdentidade> Identidades(TConnection &Connection);

// The range guard "_I_Intervalo" of one table, made again: the owner's refuses keys above
// Intervalo.Fim, a replica's keys outside Intervalo. Then the table's numbering is moved to
// the highest key below Intervalo.Fim plus 1, at least Intervalo.Inicio (where the engine
// can: SQLite only moves a counter that is above every row). Returns that number.
qint64 CriaGuardaDeIntervalo(TConnection &Connection, const TIdentidade &Tabela, const TIntervalo &Intervalo,
                             bool Proprietario);
// The largest key of a table at or below Limite; 0 when none.
qint64 MaiorChave(TConnection &Connection, const TIdentidade &Tabela, qint64 Limite);

// The inclusion-date ("_I_Inclusão"), edit-date ("_IU_Edição") and exported-row ("_D_Status",
// not on `Agendas`) guards on every table of the connection's database that has a primary key
// and the column.
void CriaGuardasDeDatasEStatus(TConnection &Connection);
// The unit guards ("_IUD_Unidade") of TabelasDaUnidade() present in the database.
void CriaGuardasDeUnidade(TConnection &Connection, int Unidade);
// The lock guards ("_IUD_Cadeado") of TabelasTrancadas() present in the database.
void CriaCadeados(TConnection &Connection);

// The guard names ("TR_R_%") of the connection's database, sorted (SQLite: each trigger).
QStringList Guardas(TConnection &Connection);

// Whether a table exists in the connection's database (name compared without case).
bool TabelaExiste(TConnection &Connection, const QString &Tabela);
// The primary-key columns of a table, in key order.
QStringList ChavePrimaria(TConnection &Connection, const QString &Tabela);
// Whether the table has the column.
bool TemColuna(TConnection &Connection, const QString &Tabela, const QString &Coluna);

} // namespace GuardasDaReplicacao
