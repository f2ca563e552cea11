#pragma once
// fmCNFavorecidosClientes: the customer register ("Clientes"). T_fmCNFavorecidosClientes fixes
// the payee nature to customers and adds the customer-only account actions ("Negociar",
// "Cancelar negociação", "Boleto"); T_fmCNFavorecidosClientes_DL adds the fields of Clientes,
// their rules, the save and the deletion with the transfer of every reference.
//
// Passwords are never shown: the row keeps a salted hash (Senhas::HashSenha); a new password
// typed twice replaces it, both edits left empty keep it.

#include "customers/fmCNFavorecidos.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class TDBCheckBox;
class TDBFoto;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
class T_gr;
class TDBMemo;
namespace DataBase {
class TTransacao;
}
namespace FuncoesGrava {
struct TInfoConta;
}

class T_fmCNFavorecidosClientes : public T_fmCNFavorecidos {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidosClientes(QWidget *parent = nullptr);

    // The renegotiation of a customer's receivables (another window): true when it was done.
    // While it is empty, "Negociar" says the renegotiation is not available.
    static inline std::function<bool(int Natureza, const QString &Cliente, const QString &Nome,
                                     const QList<FuncoesGrava::TInfoConta> &Contas, qint16 Agente)>
        Negociar;

    // Undoes the negotiation: marks it invalid, cancels the accounts it created (none may be
    // paid) and reopens the accounts it closed with their kept discount, in one transaction.
    static void CancelaNegociacao(qint32 Negociacao);

    QAction *acNegociarContas, *acCancelarNegociacao;

protected:
    void AtualizaAcoesExtras(bool PaginaDeContas, bool ComLinhas) override;
    void acSubAutorizacaoExecute() override;   // "Boleto"

private:
    void acNegociarContasExecute();
    void acCancelarNegociacaoExecute();
};

class T_fmCNFavorecidosClientes_DL : public T_fmCNFavorecidosClientes {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidosClientes_DL(QWidget *parent = nullptr);
    ~T_fmCNFavorecidosClientes_DL() override;

    // The 28 state codes of the UF list.
    static const QStringList &UFs();

    QWidget *tsDocumentacao, *tsContratos;
    // The customer's contracts, when the contracts window is installed.
    T_gr *grContratos = nullptr;
    TDBEdit *edCodigo, *edNome, *edDataDaInclusao, *edDataDeEdicao, *edDataDoAfastamento, *edEndereco, *edNumero,
        *edComplemento, *edBairro, *edCidade, *edCEP, *edReferencia, *edTelefones, *edEMail, *edSite, *edCNPJ, *edIE,
        *edRazaoSocial, *edContato, *edRG, *edCPF, *edDataDeNascimento, *edPercentualDeDesconto, *edDiasParaDesconto,
        *edPercentualDeDesconto2, *edDiasParaDesconto2, *edPercentualDeMulta, *edDiasParaMulta, *edPercentualDeJuros,
        *edCredito, *edCreditoDiario;
    TDBCheckBox *chAtivo;
    TDBComboBox *cbUF, *cbCargo;
    TDBLookupComboBox *cbUnidade, *cbGrupo, *cbTipoDeCliente, *cbAgenteCobrador, *cbSexo;
    TDBMemo *meObservacoes;
    TDBFoto *imFoto;
    QLineEdit *edSenha, *edConfirmaSenha;
    TQuery *qeUnidades, *qeGrupos, *qeTiposDeCliente, *qeAgentesCobradores;

protected:
    void FormShow() override;
    void pcCamposChange() override;
    void dsDadosDataChange(TField *Field) override;
    void ControlEnter(QWidget *Sender) override;
    void acMSExcelExecute() override;

private:
    void criaCampos();
    void criaPaginas();
    void aplicaRegras(TField *Field);
    void novoRegistro(TDataSet *DataSet);
    void antesDeGravar(TDataSet *DataSet);
    void depoisDeGravar(TDataSet *DataSet);
    void antesDeCancelar(TDataSet *DataSet);
    void preparaExclusao(TDataSet *DataSet);

};
