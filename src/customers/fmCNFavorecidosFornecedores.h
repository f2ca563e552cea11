#pragma once
// fmCNFavorecidosFornecedores: the register of suppliers, employees, sellers, carriers and
// users ("Fornecedores e funcionários"), all rows of Fornecedores told apart by four flags.
//
// Users' rows are guarded: only an administrator (group 1) ticks or clears "Usuário", renames
// another user or sets another user's password, and the last enabled administrator can be
// neither deleted nor deactivated. Passwords are kept as salted hashes and never shown.

#include "customers/fmCNFavorecidos.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QToolButton;
class TDBCheckBox;
class TDBFoto;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
namespace DataBase {
class TTransacao;
}

class T_fmCNFavorecidosFornecedores : public T_fmCNFavorecidos {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidosFornecedores(QWidget *parent = nullptr);
    ~T_fmCNFavorecidosFornecedores() override;

    // The enabled administrators (group 1, membership not disabled, row active and a user)
    // other than the supplier Exceto.
    static int OutrosAdministradores(qint32 Exceto);
    // Whether the supplier is an enabled administrator.
    static bool EhAdministrador(qint32 Fornecedor);

    TDBEdit *edCodigo, *edNome, *edApelido, *edDataDaInclusao, *edDataDeEdicao, *edDataDoAfastamento, *edCEP, *edEndereco,
        *edNumero, *edComplemento, *edBairro, *edCidade, *edReferencia, *edTelefones, *edFAX, *edEMail, *edCNPJ, *edIE,
        *edRazaoSocial, *edContato, *edCPF, *edRG, *edDataDeNascimento, *edPercentualDeDesconto, *edDiasParaDesconto,
        *edPercentualDeMulta, *edDiasParaMulta, *edPercentualDeJuros, *edCredito;
    TDBCheckBox *chAtivo, *chFuncionario, *chVendedor, *chTransportador, *chUsuario;
    TDBComboBox *cbUF, *cbCargo;
    TDBLookupComboBox *cbUnidade, *cbSexo, *cbPlanoDePagamento;
    TDBMemo *meObservacoes;
    TDBFoto *imFoto;
    QToolButton *buFoto;
    QCheckBox *chAjustar;
    QLineEdit *edSenha, *edConfirmaSenha;
    TQuery *qeUnidades, *qePlanos;

protected:
    // The pages this register shows besides "Cadastro".
    virtual QList<QWidget *> PaginasVisiveis() const { return {}; }
    // An SQL condition on Fornecedores the search box keeps to ("" for every row).
    QString FiltroDaBusca;
    // The fields of a new row; descendants add theirs.
    virtual void novoRegistro(TDataSet *DataSet);
    // Re-applies the enabling rules of the fields a descendant adds.
    virtual void aplicaRegrasExtras(TField * /*Field*/) {}
    QWidget *conteudo_ = nullptr;   // the scrolled panel of "Cadastro" (a QGridLayout)
    void FormShow() override;
    void dsDadosDataChange(TField *Field) override;
    void ControlEnter(QWidget *Sender) override;
    void acMSExcelExecute() override;
    void acSubAutorizacaoExecute() override;

private:
    void criaCampos();
    void criaPagina();
    void aplicaRegras(TField *Field);
    void nomeSetText(TField *Sender, const QString &Text);
    void antesDeGravar(TDataSet *DataSet);
    void depoisDeGravar(TDataSet *DataSet);
    void antesDeCancelar(TDataSet *DataSet);
    void preparaExclusao(TDataSet *DataSet);
    bool usuarioOriginal_ = false;   // the row was a user when it was loaded
    bool ativoOriginal_ = false;

    QStringList auditoria_;   // what the save changed in the user's access, audited after it
};
