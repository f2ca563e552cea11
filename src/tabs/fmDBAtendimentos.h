#pragma once
// fmDBAtendimentos: the service numbers of each branch (tables, rooms, cards, service points),
// each with its service kind, room, price level and automatic product. "Adicionar Réplica"
// registers the next number as a copy of the current one, and keeps doing so after each OK,
// so a hall of numbered tables is registered by pressing OK repeatedly.
//
// "&Ativo" edits only the inactive bit (value 1) of Status; switching it asks a supervisor
// who holds the right the open-tabs screen asks for the same change, and the authorisation's
// audit row is written with the row.

#include "core/db/Autorizacao.h"
#include "shell/cadastros/fmDBSimples.h"

#include <QtCore/QVariant>
#include <optional>

class QAction;
class QCheckBox;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TMemTable;
class TQuery;

class T_fmDBAtendimentos : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBAtendimentos(QWidget *parent = nullptr);
    ~T_fmDBAtendimentos() override;

    // The bit of Status that marks a number inactive, and the right that switches it.
    static constexpr int Inativo = 1;
    static QString DireitoDoStatus() { return QStringLiteral("opVendasASt"); }

    QAction *acReplica;
    TDBLookupComboBox *lcUnidade, *cbTipo, *cbAmbiente, *cbPreco;
    TDBEdit *edAtendimento, *edProduto, *edProdutos_Descricao;
    QCheckBox *ckAtivo;
    TDBCheckBox *ckCheckIn;

    // The copy command is on: each OK registers the next number.
    bool Replicando() const { return replicando_; }

protected:
    void FormCreate() override;
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforeCancel(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void tbDadosAfterPost(TDataSet *DataSet) override;
    void GravaJunto(TDataSet *DataSet) override;
    void buOKClick() override;
    void buCancelarClick() override;

private:
    void acReplicaExecute();
    void carregaAmbientes(int Unidade);
    void atualizaControles();
    // The values of every data field of the current row.
    QVariantList valoresDaLinha() const;

    TMemTable *tbAmbientes;
    TQuery *qeUnidades_ = nullptr;
    int unidadeDosAmbientes_ = -1;
    bool replicando_ = false;
    QVariantList copiados_;
    // Status as the row had it when its editing began (new rows: active).
    int statusLido_ = 0;
    std::optional<fmDLSenha::TAutorizacao> autorizacao_;
    bool mostrando_ = false;
};
