#pragma once
// fmDSPreVendasProdutos_TL: the order entry of the tabs without a service number, deliveries
// and pre-orders, told apart by their customer. The operator types the customer's telephone,
// code or name; a registered customer fills name and address, an unknown telephone starts a
// new one. Over the lines the form takes the delivery fee, a discount, how a delivery is paid
// at the door (cash, cheque, card) and, for a pre-order, the requested day and time, a contact
// and the number of people. A previous sale of the customer is repeated with F4 or by dragging
// it onto the lines. On confirmation the customer row is written first, on its own, then the
// tab and the order in one round; a delivery then goes to the bill dialog.

#include "tabs/fmDSPreVendasProdutos.h"

class QLabel;
class QTabWidget;
class QTreeWidget;
class QPushButton;
class TDBComboBox;
class TDBLookupComboBox;
class TQuery;

namespace fmDSPreVendasProdutos_TL {

// A customer typed as a number: 7 to 12 characters, else "Perdão, '<text>' não é um número de
// telefone válido."; blanks become "-", and a number without "-" gets one before its last four
// characters.
void SubVerificaTelefone(QString &Texto);

// The customers whose telephones begin with Telefone (already checked as a telephone), with
// the columns the form fills, in this order: Código, Nome, Ativo, CEP, Endereço, Número,
// Complemento, Bairro, Cidade, UF, Referência, Telefones, EMail, Contato, DataDeNascimento.
QList<QList<QVariant>> ClientesPeloTelefone(const QString &Telefone);
QList<QList<QVariant>> ClientesPeloTelefone(const QString &Telefone, const QStringList &Colunas);

// Whether a typed customer text (trimmed, already through SubVerificaTelefone when a number)
// is a telephone: digits and hyphens, not zero, not "+" nor a "/" code.
bool EhTelefone(const QString &Texto);

// The customer of a typed telephone, with Colunas in their order: the only one with that
// number, or the one the operator picks in the look-up limited to those numbers (under
// Controle, for Campo); empty when he gives up. Nenhum tells that nobody has the number.
QVariantList ClientePeloTelefone(QWidget *Controle, TField *Campo, const QString &Telefone,
                                 const QStringList &Colunas, bool &Nenhum);

// The main lines of the customer's emitted sales, newest sale first, at most 1000: launch,
// emission, item, product, price, observations, quantity and line total.
QList<QList<QVariant>> VendasAnteriores(qint32 Cliente);

} // namespace fmDSPreVendasProdutos_TL

class T_fmDSPreVendasProdutos_TL : public T_fmDSPreVendasProdutos {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasProdutos_TL(QWidget *parent = nullptr);
    ~T_fmDSPreVendasProdutos_TL() override;

    TDBEdit *edCliente;
    TDBEdit *edClienteNome;
    TDBEdit *edTaxaDeEntrega;
    TDBLookupComboBox *lcTaxaDeEntrega;
    TDBEdit *edValorDaTaxaDeEntrega;
    TDBEdit *edDescontos;
    TDBEdit *edMemorando;
    // Delivery: paid at the door.
    TDBEdit *edDinheiro;
    TDBEdit *edCheque;
    TDBEdit *edCR;
    TDBLookupComboBox *lcCR;
    TDBEdit *edCRNumero;
    TDBEdit *edCRValidade;
    TDBEdit *edCRCS;   // never shown: a card's security code is neither asked nor kept
    // Pre-order.
    TDBEdit *edContato;
    TDBEdit *edPessoas;
    TDBEdit *edRequisicaoD;
    TDBEdit *edRequisicaoH;
    // The customer's sheet.
    TDBEdit *edCEP;
    TDBEdit *edEndereco;
    TDBEdit *edNumero;
    TDBEdit *edComplemento;
    TDBEdit *edBairro;
    TDBEdit *edCidade;
    TDBComboBox *cbUF;
    TDBEdit *edReferencia;
    TDBEdit *edTelefones;
    TDBEdit *edEMail;
    TDBEdit *edDataDeNascimento;
    // The destination's sheet.
    TDBEdit *edEntrega_Nome;
    TDBEdit *edEntrega_CEP;
    TDBEdit *edEntrega_Endereco;
    TDBEdit *edEntrega_Numero;
    TDBEdit *edEntrega_Complemento;
    TDBEdit *edEntrega_Bairro;
    TDBEdit *edEntrega_Cidade;
    TDBComboBox *cbEntrega_UF;
    TDBEdit *edEntrega_Referencia;
    TDBEdit *edEntrega_Telefones;

    QTabWidget *pcAtendimento;   // "Delivery" / "Encomenda"
    QTabWidget *pcDados;         // customer, destination, previous sales
    QTreeWidget *tvPedidosAnteriores;
    QLabel *lbSomaAnteriores;
    QPushButton *buUltimoPedido;

    // Copies the main lines of the customer's sale Lancamento into the order, at today's prices,
    // numbered after the highest item there.
    void RepetirPedido(qint32 Lancamento);
    // With the fee charged as a service: the customer's last delivery-fee product as a line,
    // unless one is there already.
    void SubDelivery();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void ControlEnter(QWidget *Sender) override;
    void Gravar() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void tbPedidosNewRecord(TDataSet *DataSet) override;
    void tbPedidosBeforePost(TDataSet *DataSet) override;
    void cgProdutosEnter() override;

private:
    struct TVendaAnterior {
        qint32 Lancamento = 0;
        TDateTime Emissao;
        qint16 Item = 0;
        qint32 Produto = 0;
        Currency Preco;
        QString Observacoes;
        double Qde = 0;
        Currency PrecoTotal;
    };

    bool delivery() const { return FormaDeAtendimento == 6; }
    bool encomenda() const { return FormaDeAtendimento == 7; }
    TField *campo(const char *nome) const;
    void abreCaixas();
    void clienteSetText(TField *Sender, const QString &Text);
    void preencheCliente(const QVariantList &Valores);
    void nomeSetText(TField *Sender, const QString &Text);
    void propoeTaxa();
    void taxaChange();
    void totais();
    void descontosValidate(TField *Sender);
    void cartaoChange();
    void atualizaAnteriores();
    void gravaCliente();
    void depoisDeGravar();
    // The pre-order's quote from the shared folder's template, shown in the word processor.
    void geraOrcamento();

    TQuery *qeTaxas_ = nullptr;
    TQuery *qeCartoes_ = nullptr;
    QList<TVendaAnterior> anteriores_;
    // The customer the previous sales were last read for.
    QString clienteDosAnteriores_ = QStringLiteral("\x01");
    bool abrindo_ = false;
};
