#pragma once
// The settlement of open accounts of one nature: payment form, bank or cash account, payment
// date, document, charges, and the cheque or card used. A value below the account's (operation
// 5) pays part of it: the account's own row stays open with the remainder and the part paid
// becomes a new settled account of the same launch. Everything is written in one transaction;
// each account is updated only while it is still open, unchanged since it was listed, and a
// settlement that finds one changed is undone whole. The accounts that carry the payment then
// get their receipt.
//
// The rules live in the functions of namespace fmDLEdicaoDeContas_BX, which the dialog calls
// and tests call directly.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/dt.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDBEdit;
class TDBLookupComboBox;

namespace fmDLEdicaoDeContas_BX {

// One listed account: as read when the dialog opened (the charges are today's, as the server
// functions compute them) and the amounts the operator set for it.
struct TConta {
    qint32 Codigo = 0;
    qint32 Lancamento = 0;
    qint32 Conexao = 0;
    qint16 Natureza = 0;
    qint32 Status = 0;
    qint16 FormaDePagamento = 0;
    TDateTime DataDeVencimento;
    Currency ValorLido;        // the stored ValorDaConta
    Currency AcrescimosLidos;  // today's additions
    Currency DescontosLidos;   // today's discounts
    TDateTime DataDeRecebimento;
    qint32 ConexaoDoRecebimento = 0;
    qint32 ContaCorrente = 0;
    qint16 SP = 0;
    qint16 Parcelas = 0;
    qint16 Parcela = 0;
    QString Historico;
    QString Cliente;           // names
    QString Fornecedor;
    // What this settlement applies.
    Currency Valor;
    Currency Acrescimos;
    Currency Descontos;
    bool Marcada = true;

    Currency Total() const { return Valor + Acrescimos - Descontos; }
    // "<history> de <customer or supplier>".
    QString Descricao() const;
};

// The statement that lists the accounts, with today's charges from the server functions.
QString TextoDaConsulta(const QList<qint32> &Contas);
// The accounts in code order; codes not found are left out.
QList<TConta> LeContas(const QList<qint32> &Contas);

// What the dialog's fields hold when the operator confirms.
struct TBaixa {
    Currency Valor;            // the value to apply over the checked accounts, in order
    Currency Acrescimos;
    Currency Descontos;
    qint16 FormaDePagamento = 0;
    TDateTime DataDePagamento; // 0: the accounts are rewritten and stay open
    qint32 ContaCorrente = 0;
    QString Documento;
    qint16 Documento_Banco = 0;
    QString Cheque_CMC7, Cheque_Titular, Cheque_Favorecido, Cheque_DVConta2, Cheque_Serie, Cheque_DVNumero;
    qint16 Cheque_Banco = 0;
    qint16 Cheque_Agencia = 0;
    qint32 Cheque_Conta2 = 0;
    qint32 Cheque_Numero = 0;
    TDateTime Cheque_Data;
    QString Cartao_Titular;
    QString Cartao_Autorizacao;   // text: leading zeros and letters are part of it
    TDateTime Cartao_Data;
};

// Writes the settlement of the checked accounts in one transaction (the caller holds none)
// and answers the codes of the accounts that carry the payment: those settled in place and
// each paid part inserted, never an open remainder. Operation 4 or 5; ListaCompleta is the
// number of accounts listed (checked or not). An account settled, removed or changed by
// another connection since it was read raises FuncoesGrava::EContaModificada with nothing
// written.
QList<qint32> Grava(int Operacao, int ListaCompleta, const QList<TConta> &Contas, const TBaixa &Baixa);

// Percentages over every listed account (checked or not); below 0 leaves that charge alone.
void AplicaEncargos(QList<TConta> &Contas, double PercentualDeAcrescimos, double PercentualDeDescontos);

// The next cheque of a bank account: its bank, branch, account and digit, and the highest
// series used for them in Contas_CH with the next number. False when the bank account has no
// bank data.
struct TProximoCheque {
    qint16 Banco = 0;
    qint16 Agencia = 0;
    qint32 Conta2 = 0;
    QString DVConta2;
    QString Serie;
    qint32 Numero = 0;    // 0 when no series was used yet
};
bool ProximoCheque(qint32 ContaCorrente, TProximoCheque &Cheque);

// Shows the dialog on the accounts; true when the settlement was saved.
bool Baixa(int Operacao, const QList<qint32> &Contas);

} // namespace fmDLEdicaoDeContas_BX

class T_fmDLEdicaoDeContas_BX : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLEdicaoDeContas_BX(QWidget *parent = nullptr);
    ~T_fmDLEdicaoDeContas_BX() override;

    // Set before showing.
    int Operacao = 4;
    QList<qint32> Codigos;

    // The dialog open now, if any (the detail dialog works on its list).
    static T_fmDLEdicaoDeContas_BX *Atual();

    QTabWidget *pcPaginas;
    TDBEdit *edValorDaConta, *edAcrescimos, *edDescontos, *edValorTotal;
    TDBEdit *edFormaDePagamento, *edDataDePagamento, *edContaCorrente, *edDocumento, *edDocumento_Banco;
    TDBEdit *edCheque_CMC7, *edCheque_Data, *edCheque_Banco, *edCheque_Agencia, *edCheque_Conta2, *edCheque_DVConta2;
    TDBEdit *edCheque_Serie, *edCheque_Numero, *edCheque_DVNumero, *edCheque_Titular, *edCheque_Favorecido;
    TDBEdit *edCartao_Titular, *edCartao_Data, *edCartao_Autorizacao;
    // The lists beside the payment form, the bank account and the two banks' code edits.
    TDBLookupComboBox *lcFormaDePagamento, *lcContaCorrente, *lcDocumento_Banco, *lcCheque_Banco;
    QLabel *lbDescricao;
    QPushButton *buEncargos;
    QTreeWidget *lvContas;

    QList<fmDLEdicaoDeContas_BX::TConta> &Contas() { return contas_; }
    qint16 Natureza() const { return natureza_; }
    // Sums the checked accounts into the fields.
    void Recalcula();
    // Redraws every item's amounts (after the amounts changed), then sums.
    void Redesenha();
    // Opens the detail dialog on the selected account.
    void EditaSelecionada();

protected:
    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;

private:
    bool AcessoFinanceiro2(quint8 Acao) const;
    void carrega();
    // A CMC-7 line read into the cheque page: split into bank, branch, series, account and
    // number with their digits; a line in another form is put in its normal form first; a
    // line that cannot be split is cleared; an empty line clears the parts.
    void cmc7Mudou(TField *Campo);
    void regrasDaForma();
    void proximoCheque();
    void encargos();
    void mostraDescricao();
    void desenha(int linha);
    static void preencheValores(QTreeWidgetItem *Item, const fmDLEdicaoDeContas_BX::TConta &c);
    QString codigosDaLista() const;

    QList<fmDLEdicaoDeContas_BX::TConta> contas_;
    qint16 natureza_ = 0;
    bool carregando_ = false;
    // What the saved settlement leaves for after its commit.
    QList<qint32> recibo_;
    TDateTime pagamento_;
    bool chequeImpresso_ = false;
    fmDLEdicaoDeContas_BX::TBaixa cheque_;
};
