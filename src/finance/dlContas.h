#pragma once
// The account dialog ("Contas"): enters, edits and shows one payable or receivable together
// with its launch (history, branch, payee, memo, invoice, emission), its due date, value and
// payment form, the settlement fields, the discount, fine and interest terms and the cheque or
// card details. The launch and the account are written in one transaction (with the payment
// authorisation stamp of an account entered settled); an edit that changed something leaves
// an audit row with the old and new values; an account entered settled gets its receipt; a
// payable paid by cheque may print the cheque and a receivable billed by bank slip its slip.
//
// The instalment dialog (dlContas3) stands on the same fields, payee rows, rules and defaults.

#include "core/values/TDateTime.h"
#include "shell/dt.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
namespace FuncoesGrava {
struct TInfoConta;
struct TInfoLancamento;
} // namespace FuncoesGrava

class T_dlContas : public T_dt {
    Q_OBJECT
public:
    explicit T_dlContas(QWidget *parent = nullptr);
    ~T_dlContas() override;

    // The account saved last (the result the openers read); before a copy, the one copied.
    qint32 Conta = 0;
    // The next new record starts from account Codigo (while the dialog has not run yet).
    void CopiarConta(qint32 Codigo);
    // Which payee row is on top: -1 the supplier, 1 the customer, 0 none yet.
    int FavorecidoNoTopo() const { return topo_; }
    bool Carregando() const { return carregando_; }

    QTabWidget *pcPaginas;
    QWidget *tsConta, *tsEncargos, *tsCheque, *tsCartao;
    TDBEdit *edConta, *edHistorico, *edCentroDeResultado;
    // The lists beside the code edits (the branch has its list alone) and the switch of the
    // history list between the chart as a tree and the flat list with each history's path.
    TDBLookupComboBox *lcUnidade, *lcHistorico, *lcCentroDeResultado, *lcFormaDePagamento, *lcContaCorrente;
    TDBLookupComboBox *lcDocumento_Banco, *lcCheque_Banco;
    QCheckBox *chEmArvore;
    TDBEdit *edCliente, *edCliente_Nome, *edFornecedor, *edFornecedor_Nome;
    TDBEdit *edMemorando, *edNF, *edNFSerie, *edDataDeEmissao, *edDataDeVencimento, *edValorDaConta;
    TDBEdit *edFormaDePagamento, *edDataDePagamento, *edAcrescimos, *edDescontos, *edValorPago, *edContaCorrente;
    TDBComboBox *cbNatureza;
    TDBEdit *edParcela, *edParcelas, *edDocumento, *edDocumento_Banco;
    TDBEdit *edPercentualDeDesconto, *edDiasParaDesconto, *edPercentualDeDesconto2, *edDiasParaDesconto2;
    TDBEdit *edPercentualDeMulta, *edDiasParaMulta, *edPercentualDeJuros;
    TDBEdit *edCheque_CMC7, *edCheque_Data, *edCheque_Banco, *edCheque_Agencia, *edCheque_Conta2, *edCheque_DVConta2;
    TDBEdit *edCheque_Serie, *edCheque_Numero, *edCheque_DVNumero, *edCheque_Titular, *edCheque_Favorecido;
    TDBEdit *edCartao_Titular, *edCartao_Autorizacao, *edCartao_Data;
    QWidget *pnCliente, *pnFornecedor;
    QLabel *lbUltimaConta;
    QPushButton *buRecibo, *buCheque, *buBoleto;

    // The species of the payment form in the row (0 without one).
    quint8 EspecieDaForma() const;

protected:
    // Parcelado builds the instalment dialog's variant: the value is the launch's total
    // ("ValorDoLançamento"), and the account's own code, charges, instalment and settlement
    // fields are left out.
    T_dlContas(QWidget *parent, bool Parcelado);

    void FormCreate() override;
    void FormShow() override;
    void FormHide() override;
    void ControlEnter(QWidget *Sender) override;
    void Registro_BeforeLocate(const QString &KeyFieldNames, const QVariant &KeyFieldValues) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;
    void buOKClick() override;

    // The rules of the row's controls (Campo: the field changed; nullptr: the whole row).
    virtual void Regras(TField *Campo);
    // The value rules of a field the operator (or a rule) changed.
    virtual void Mudou(TField *Campo);
    // The checks of a save common to both dialogs: history analytic and of a nature, payment
    // form active, bank account active, a payee given.
    void VerificaComum(TDataSet *d);
    // Fills the launch record from the row (without its code or value).
    void PreencheLancamento(TDataSet *d, FuncoesGrava::TInfoLancamento &L) const;
    // The card and cheque details of the row into an account record, by the form's species.
    void PreencheDetalhes(TDataSet *d, FuncoesGrava::TInfoConta &C) const;
    // Whether the account may be entered settled: a payment form of a species other than "A
    // definir", the right to settle for the nature and, while inserting with payment
    // authorisation on, the right to authorise.
    bool PodeBaixar() const;
    // Shows the page of the control and focuses it.
    void Foca(QWidget *Controle);
    // Puts the payee of the nature on top.
    void ArrumaFavorecidos();
    // The collecting agent of the row's customer; 0 without one.
    qint16 AgenteDoCliente() const;
    // The slips of Contas through the customer's agent: its message when the agent does not
    // issue slips.
    void ImprimeBoletos(const QList<qint32> &Contas);

    TField *campo(const QString &Nome) const;
    QString campoValor_;   // "ValorDaConta", or the launch total in the instalment dialog
    bool parcelado_ = false;
    bool carregando_ = false;

private:
    void montaCampos();
    void montaTela();
    void carregaConta();
    void favorecidoSetText(TField *Campo, const QString &Texto, bool Cliente);
    void buReciboClick();
    void buChequeClick();
    void buBoletoClick();

    std::unique_ptr<FuncoesGrava::TInfoConta> conta_;
    std::unique_ptr<FuncoesGrava::TInfoLancamento> lancamento_;
    bool copiando_ = false;
    bool novoRegistro_ = false;
    bool executado_ = false;
    int topo_ = 0;
    int profundidade_ = 0;
    TDateTime ultimaEmissao_;
    QVBoxLayout *lyFavorecidos_ = nullptr;
};

namespace dlContas {

// Installs the account dialog's window class.
void Registra();

} // namespace dlContas
