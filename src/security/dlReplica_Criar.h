#pragma once
// "Criar réplica": the head office makes the database of a branch (or of one more station group
// of a branch) out of its own. The owner database gets its guards and its own row of the
// replication, is copied under a new name beside it, and the copy loses the movement data and
// most registers, takes the branch's identifier ranges and restrictions; both databases then
// record the new replica and share a new signing secret for its packages.
//
// The rules and the work are static routines, tested without the window; the dialog only
// collects the unit and the sub-replica and shows the progress.

#include "shell/dt.h"

#include <functional>

class QLabel;
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TQuery;

class T_dlReplica_Criar : public T_dt {
    Q_OBJECT
public:
    explicit T_dlReplica_Criar(QWidget *parent = nullptr);

    TQuery *qeUnidades;
    TQuery *qeReplicas;
    TDataSource *dsUnidades;
    TDataSource *dsReplicas;
    TDBLookupComboBox *lcUnidade;
    TDBCheckBox *chSubReplicacao;
    TDBEdit *edSubReplicacao;
    TDBGrid *grReplicas;
    QLabel *lbNota;

    // Where the last OK made its replica (PostgreSQL: the database's name; SQLite: its file).
    QString NomeCriado;

    // The bits of Unidades.Replicação a replica takes: 2^SubReplicacao for a sub-replica, and
    // for a replica without sub-replicas every bit a sub-replica could take (0 to 9), so that
    // no sub-replica of a unit that has a whole replica can come after it, or before it.
    static int Mascara(bool TemSubReplicacao, int SubReplicacao);
    // Owner's name + "_" + the unit in two digits + the sub-replica in one digit when there is one.
    static QString NomeDaReplica(const QString &Dono, int Unidade, bool TemSubReplicacao, int SubReplicacao);

    // The checks before the work, in order; raises the refusal after naming in *Campo the field
    // to focus ("Unidade" or "SubReplicação"). ReplicacaoDaUnidade: the unit's Replicação.
    static void Verifica(int Unidade, bool TemSubReplicacao, int SubReplicacao, const QString &NomeDaUnidade,
                         int ReplicacaoDaUnidade, QString *Campo);

    // Each step's text (Passo 1 to 6) and what it is working on.
    using TProgresso = std::function<void(int Passo, const QString &Texto, const QString &Detalhe)>;
    // The creation, from the default connection's database (the owner), after Verifica.
    // Returns where the replica lies. Raises on any failure.
    static QString Cria(int Unidade, bool TemSubReplicacao, int SubReplicacao, const TProgresso &Progresso = {});
    // What a failure of the creation shows: "Erro: " + its message and, for someone who may
    // see statements (the SQL viewer's policy), "Comando SQL:" and the statement.
    static QString MensagemDeFalha(const std::exception &e);

    // Opens the export in full mode after a creation; true when it was confirmed. Set where
    // the program is put together; without it the export is only recommended.
    static std::function<bool()> ExportacaoCompleta;

protected:
    void FormCreate() override;
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void dsDadosDataChange();
};
