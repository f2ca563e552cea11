#pragma once
// The import of a replication package written by the other side: the head office merges its
// branches' movement, a branch the head office's registers. The package is checked whole
// before anything is written (PacoteDaReplicacao::Importa).

#include "security/PacoteDaReplicacao.h"
#include "shell/dt.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TDBEdit;

class T_dlReplica_Importar : public T_dt {
    Q_OBJECT
public:
    explicit T_dlReplica_Importar(QWidget *parent = nullptr);

    TDBEdit *edCaminho;
    QPushButton *buCaminho;
    QTreeWidget *lvArquivos;
    QLabel *lbStatus;

    // The result of the last import.
    PacoteDaReplicacao::TResultadoDaImportacao Resultado;

    void buCaminhoClick();
    // Merges one checked table file (inside the import's transaction).
    static void ImportaTabela(const PacoteDaReplicacao::TTabelaDoPacote &Tabela, PacoteDaReplicacao::TContagem &Contagem,
                              int Numero, int Total);

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
};
