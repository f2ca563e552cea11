#pragma once
// The export of a replication package: the table files of this side of the replication (the
// head office's registers, a branch's movement) written into a folder the operator chose, to
// be carried to the other side. Opened from the main window's menu, by itself at a branch
// after a cash session is closed, and in full mode right after a replica is created.

#include "shell/dt.h"

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class TDBEdit;

class T_dlReplica_Exportar : public T_dt {
    Q_OBJECT
public:
    explicit T_dlReplica_Exportar(QWidget *parent = nullptr);

    TDBEdit *edCaminho;
    QPushButton *buCaminho;
    QCheckBox *chDataInicial;   // the date picker's check box
    QDateEdit *dtDataInicial;
    QTreeWidget *lvArquivos;
    QLabel *lbStatus;

    // Whole tables, the date picker unticked and disabled (set before showing).
    bool ModoCompleto = false;
    // The folder of the last package written.
    QString Pasta;

    // The folder chooser ("Pasta de Envio", starting at the path given); an empty answer is a
    // cancelled choice. Tests replace it.
    static std::function<QString(QWidget *Parent, const QString &Inicio)> EscolhePasta;
    // Opens a written package's folder in the desktop's file manager. Tests replace it.
    static std::function<void(const QString &Pasta)> AbrePasta;

    void buCaminhoClick();

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;
};

namespace dlReplica_Exportar {
// Opens the export dialog modally and releases it; Completo opens it in full mode. True when
// a package was written.
bool Replicacao_Exportar(bool Completo = false);
} // namespace dlReplica_Exportar
