#pragma once
// fmDSPreVendasFechamento: closing the tabs this station marked for closing, or a counter sale
// typed and paid at once. The form loads the marked tabs' items (merged where the same product
// sells at the same price), their charges, advances and discounts, takes the payment in up to
// seven payment plans and, on confirmation, writes the whole closing in one transaction before
// the receipt is printed.
//
// The rules that do not need the window (grouping, item order, totals, the discount, the load,
// the payment values stored, the TEF limits and the writes) are routines of this module, which
// the window calls and the tests call directly.

#include "core/db/Autorizacao.h"
#include "core/values/Currency.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "tabs/fmDSL.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class TDBLookupComboBox;
class TQuery;
class T_UNPagamento;
struct TInfoPagamento;

namespace fmDSPreVendasFechamento {

// One line of the closing's grid: a group of loaded lines. Pedido and Item are 0 for a merged
// group and keep the round and item of a line that is never merged.
struct TItem {
    qint32 Pedido = 0;
    qint16 Item = 0;
    qint32 Produto = 0;
    Currency Preco;
    double QDE = 0;
    Currency Total;
};

// Item order: round, item and product each as seven digits, ascending. Negative, zero or
// positive as A sorts before, with or after B.
int CompareItens(const TItem &A, const TItem &B);

// Adds one loaded line to the groups: a line of quantity 0 or more of a product that is never
// merged (status bit 512, acquisition unit "KG") or of a fractional quantity starts a group of
// its own; any other line joins the first group of the same product at exactly the same price.
void AgrupaItem(QList<TItem> &Grupos, const TItem &Linha, qint32 StatusDoProduto, const QString &UNA);

// The header's money values that make the amount to pay.
struct TTotais {
    Currency SubTotal, Adiantamento, TaxaDeServico, Consumacao, TaxaDeEntrega, Descontos;
};
// SubTotal + service charge + consumption + delivery fee: what a discount is taken from.
Currency BaseDoDesconto(const TTotais &T);
// SubTotal - advance + service charge + consumption + delivery fee - discount, rounded (with
// Arredondar) or cut to cents.
Currency TotalAPagar(const TTotais &T, bool Arredondar);
// The discount value of a percentage of Base, rounded or cut to cents as the total.
Currency CalculaDesconto(double Percentual, Currency Base, bool Arredondar);
// The percentage a discount value is of Base, cut to cents, at most 100 (0 without a base).
double PercentualDoDesconto(Currency Valor, Currency Base);
// What a check-in's minimum consumption still adds to a tab whose items make Itens.
Currency ConsumacaoDoCheckIn(const FuncoesInfo::TInfoCheckIn &CheckIn, Currency Itens);
// Whether the caller's expected value and the loaded amount differ by a cent or more.
bool ConflitoDeValores(Currency Esperado, Currency Carregado);

// What the load of the marked tabs found.
struct TCarga {
    // One tab: that tab. Several: an empty record (the grouping launch to be) and the tabs.
    QList<FuncoesGrava::TInfoLancamento> Lancamentos;
    FuncoesGrava::TAInfoPedido Pedidos;   // code, launch and seller of each round
    QStringList Garcons;                  // distinct names of the rounds' sellers
    QList<TItem> Itens;                   // in CompareItens order
    qint32 Cliente = 0;                   // common customer, 0 when the tabs differ
    QString Memorando;                    // the tabs' notes joined by ";"
    double PercentualDaTaxaDeServico = 0;
    Currency Encargos, Consumacao, TaxaDeEntrega, Abatimento, Adiantamento;
    qint32 Frete = 0;
    QString Titulo;                       // "Fechamento: " + the tabs' descriptions
};
// Reads the open tabs marked by connection Conexao: their items, rounds, charges and the
// advances paid on them.
TCarga CarregaLancamentos(qint32 Conexao);

// One payment row of the form.
struct TPagamento {
    qint16 Plano = 0;
    Currency Valor;
    FuncoesInfo::TInfoPlanoDePagamento Info;
};
// The rows up to the first without a plan.
QList<TPagamento> Preenchidos(const QList<TPagamento> &Linhas);
// The values stored for the rows: the change is taken out of the rows whose plan's payment
// form is 1, in row order.
QList<Currency> ValoresGravados(const QList<TPagamento> &Linhas, Currency Troco);
// The card rules of row N (1-based) once its value is typed (TEF on): a plain plan after a TEF
// one, a second TEF row, a TEF value that does not cover the total or that leaves change.
void ValidaTEF(const QList<TPagamento> &Linhas, int N, Currency Total);

// Everything a closing writes, prepared by the form.
struct TGravacao {
    // As in TCarga, with the values of this closing set (element 0 is written first).
    QList<FuncoesGrava::TInfoLancamento> Lancamentos;
    bool Agrupa = false;     // element 0 is a new grouping launch
    bool Balcao = false;     // element 0 is a new counter sale
    FuncoesGrava::TAInfoPedido Pedidos;   // the loaded rounds, stamped as delivered
    // The round of the lines typed in the form (none when Itens is empty).
    FuncoesGrava::TInfoPedido Pedido;
    FuncoesGrava::TAInfoPedido_Produto Itens;
    FuncoesGrava::TAInfoConta Contas;
    qint32 Conexao = 0;
    TDateTime Entrega;       // delivery date of a round without one
    // An authorised discount: its audit row goes with the sale.
    std::optional<fmDLSenha::TAutorizacao> Autorizacao;
    // Run inside the transaction, after the writes and before the commit, with element 0's
    // code: records the launch on the open fiscal coupon.
    std::function<void(qint32 Lancamento)> AntesDoCommit;
};
// Writes the closing in one transaction of the default connection: element 0 inserted (group
// or counter sale) or updated, the tabs updated only while still open and marked by Conexao
// (else "Lançamento modificado por outra conexão"), the loaded rounds stamped, the typed round
// with its lines, the accounts. Nothing stays of a failed closing.
void Grava(TGravacao &G);

// The open-tabs screen's entry: Modo 0 closes the marked tabs, 1 a counter sale; Esperado is
// the screen's total of the tabs (0 none). True when something was saved; Lancamento then holds
// the last counter sale left pending (0 none).
bool Fechamento(int Modo, qint32 &Lancamento, Currency Esperado);

// Test hook: run after each statement and each device command of a closing (its name), so a
// test can stop the program at any of them.
extern std::function<void(const QString &Passo)> PassoDoFechamento;

} // namespace fmDSPreVendasFechamento

class T_fmDSPreVendasFechamento : public T_fmDSL {
    Q_OBJECT
public:
    T_fmDSPreVendasFechamento(bool Balcao, Currency Esperado, QWidget *parent = nullptr);
    ~T_fmDSPreVendasFechamento() override;

    static constexpr int Linhas = 7;

    bool Balcao = false;
    Currency Esperado;
    qint32 Resultado = 0;
    fmDSPreVendasFechamento::TCarga Carga;
    // The load's answer to the conflict question was no: the closing ends silently.
    bool Desistiu = false;

    TMemTable *tbPlanos;
    TDataSource *dsPlanos;
    T_UNPagamento *Pagamento;

    TDBEdit *edCliente, *edClienteNome, *edClienteSenha, *edVendedor, *edMemorando, *edObservacoes;
    // The waiters to choose the seller of a counter sale from.
    TDBLookupComboBox *lcVendedor;
    TDBNumericEdit *edAdiantamento, *edTaxaDeServico, *edConsumacao, *edTaxaDeEntrega;
    TDBNumericEdit *edDescontoPercentual, *edDesconto, *edTotal, *edTotalPago, *edTroco;
    QLabel *lbTroco;
    std::array<TDBEdit *, Linhas> edPlanoDePagamento{};
    std::array<TDBLookupComboBox *, Linhas> lcPlanoDePagamento{};
    std::array<TDBNumericEdit *, Linhas> edParcelas{};
    std::array<TDBNumericEdit *, Linhas> edValorPago{};
    std::array<QPushButton *, Linhas> buValorPago{};

    // At least one sale or closing was stored (also one whose receipt then failed).
    bool Gravou() const { return Confirmed || aceitou_; }

    void CarregaLancamentos();
    void CalculaDesconto();
    void VerificaTotalizacao();
    // The totals' colours: quiet while the customer or the lines are typed, loud elsewhere.
    void ControleAtivoMudou(QWidget *Ativo);

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void buCancelarClick() override;
    void closeEvent(QCloseEvent *event) override;
    void Gravar() override;

    void tbPedidosNewRecord(TDataSet *DataSet) override;
    void tbPedidosBeforePost(TDataSet *DataSet) override;
    void tbProdutosBeforePost(TDataSet *DataSet) override;
    void tbProdutosAfterPost(TDataSet *DataSet) override;

private:
    TField *campo(const QString &Nome) const;
    Currency valor(const QString &Nome) const;
    QList<fmDSPreVendasFechamento::TPagamento> pagamentos() const;
    void dataChange(TField *Campo);
    void habilita();
    void totais(bool Total, bool Pago);
    void descontosChange();
    void descontoPercentualChange();
    void clienteSetText(TField *Sender, const QString &Text);
    // The customer's advance balance as a hint on the name, hidden without a balance.
    void mostraSaldo(const QString &Cliente);
    // The price of a line is typed only where the printer allows it and the line asks for it.
    void produtosDataChange();
    // A progress text of the load, shown in the wait window on a fiscal printer only.
    void avisoDaCarga(const QString &Texto) const;
    void clienteSenhaValidate(TField *Sender);
    void planoValidate(int N, TField *Sender);
    void parcelasValidate(int N, TField *Sender);
    void valorPagoValidate(int N, TField *Sender);
    void definePagamento(int N, bool DoBotao);
    void planoEnter();
    void valorPagoEnter(int N);
    void linhaExcluindo();
    void linhaEditando();
    void lancaItem();
    void cancelaCupom();
    void imprime(const fmDSPreVendasFechamento::TGravacao &G, Currency ContraVale, const QString &Recibo);
    bool fiscal() const;
    bool totalizado() const;

    std::array<TInfoPagamento *, Linhas> infos_{};
    TQuery *qeGarcons_ = nullptr;   // without the data module: the form's own list
    bool calculando_ = false;
    bool clicandoOK_ = false;
    // After a sale was stored and its receipt failed: what the next OK prints again.
    std::function<void()> reciboPendente_;
    bool aceitou_ = false;
    std::optional<fmDLSenha::TAutorizacao> autorizacao_;
};
