#pragma once
// fmDBUnidades: the branches of the house (Unidades; 1 is the head office) with their address
// and tax numbers, and under each branch its rooms (Unidades_Ambientes), which decide where
// orders are printed and which prices apply. Rooms are kept in their own record dialog
// (T_fmDBUnidades_Ambientes); "Configurações" opens the branch's service settings
// (T_fmDBUnidades_Configuracoes). Branches are kept at the head office: a branch database
// shows them read-only. Opening the register at the head office completes the per-branch and
// per-room product rows, so that a room or branch added here has its prices and printers.

#include "shell/cadastros/fmDBSimples.h"
#include "shell/ds.h"

class QPushButton;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TQuery;

class T_fmDBUnidades : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBUnidades(QWidget *parent = nullptr);

    // The address fields the postal-code search fills, in the order of the postal-code routines.
    static const QString CamposDoEndereco;

    TDBEdit *edCodigo, *edNome, *edSigla, *edEndereco, *edNumero, *edComplemento, *edBairro, *edCidade, *edCEP,
        *edReferencia, *edTelefones, *edEMail, *edCNPJ, *edIE, *edRazaoSocial;
    TDBComboBox *cbUF;
    TDBGrid *dgAmbientes;
    QPushButton *buAmbiente_Novo, *buAmbiente_Editar, *buAmbiente_Excluir, *buConfiguracoesAdicionais;
    TQuery *tbUnidades_Ambientes;
    TDataSource *dsUnidades_Ambientes;

    // The branch shown (0: none).
    qint16 UnidadeAtual() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormHide() override;
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;
    void tbDadosAfterPost(TDataSet *DataSet) override;

private:
    void buAmbiente_NovoClick(QPushButton *Sender);
    void buConfiguracoesAdicionaisClick();
    void dsUnidades_AmbientesDataChange();
    void atualizaEndereco();
    void abreAmbientes();
    void tbUnidades_AmbientesNewRecord(TDataSet *DataSet);
    void tbUnidades_AmbientesBeforePost(TDataSet *DataSet);
    void tbUnidades_AmbientesAfterPost(TDataSet *DataSet);
    qint16 ambientesDe_ = -1;   // the branch whose rooms the rooms table holds
};

// The record dialog of one room of a branch, on the register's rooms table.
class T_fmDBUnidades_Ambientes : public T_ds {
    Q_OBJECT
public:
    explicit T_fmDBUnidades_Ambientes(QWidget *parent, TDataSet *Ambientes);

    TDBLookupComboBox *lcUnidade;
    TDBEdit *edAmbiente, *edDescricao;

protected:
    void FormCreate() override;

private:
    TQuery *qeUnidades_;
};
