#pragma once
// Payments of receivables at the till: the operator picks the customer, ticks the open
// receivables to settle, pays them with up to three payment plans through the payment split
// and confirms; each payment line settles the ticked accounts in order, in portions that carry
// their share of the accounts' additions and discounts, all in one transaction, and a receipt
// may be printed on the cash printer. The dialog stays open for the next customer.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/dt.h"

#include <QtCore/QList>
#include <array>

class QLabel;
class QPushButton;
class QTreeWidget;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;
class T_UNPagamento;
struct TInfoPagamento;

namespace ImpressoraDoCaixa_DLPagamento {

// An open receivable as the accounts query gives it (amounts cut to cents).
struct TContaAberta {
    qint32 Codigo = 0;
    qint32 Lancamento = 0;
    TDateTime DataDeEmissao;
    QString Historico;
    qint16 Natureza = 1;
    qint16 SP = 0, Parcela = 0, Parcelas = 0;
    Currency Valor, Acrescimos, Descontos;
    Currency Devido() const { return Valor + Acrescimos - Descontos; }
};

// One payment line of the split, as it settles the accounts.
struct TLinhaDePagamento {
    qint16 FormaDePagamento = 0;
    TDateTime DataDeVencimento;
    Currency Valor;
    qint32 TEF = 0;
    QString Titular, CMC7;
    qint16 Banco = 0, Agencia = 0;
    qint32 NumeroDaConta = 0, NumeroDoCheque = 0;
    QString DVNumeroDaConta, Serie, DVNumeroDoCheque, Autorizacao;
};

// Applies the lines, in order, to the accounts, in order, in one transaction of the default
// connection (rolled back on any failure). Troco is the change given back out of the cash
// lines; ContaCorrente the cash register's account. An account is updated only while it is
// still open: one settled meanwhile by another till fails the whole payment, naming it.
// Answers the portion lines of the receipt, joined by line feeds.
QString Baixa(const QList<TLinhaDePagamento> &Linhas, const QList<TContaAberta> &Contas, Currency Troco,
              qint32 ContaCorrente);

// Shows the dialog modally and releases it.
void Pagar();

// The accounts query of a customer (parameter C).
QString SQLContas();
// The plans the user's groups may use for receipts.
QString SQLPlanos(quint32 Grupos);

} // namespace ImpressoraDoCaixa_DLPagamento

class T_ImpressoraDoCaixa_DLPagamento : public T_dt {
    Q_OBJECT
public:
    static constexpr int Slots = 3;

    explicit T_ImpressoraDoCaixa_DLPagamento(QWidget *parent = nullptr);
    ~T_ImpressoraDoCaixa_DLPagamento() override;

    TDBEdit *edCodigo;
    TDBEdit *edNome;
    QTreeWidget *lvContas;
    QLabel *lbSelecionado;
    QLabel *lbSelecionadoValor;
    std::array<TDBEdit *, Slots> edPlanoDePagamento{};
    std::array<TDBLookupComboBox *, Slots> lcPlanoDePagamento{};
    std::array<TDBEdit *, Slots> edValorPago{};
    std::array<QPushButton *, Slots> buValorPago{};
    TDBEdit *edValorPagoTotal;   // objectName "edValorPago"
    TDBEdit *edTroco;

    T_UNPagamento *Pagamento;
    TQuery *qeContas;
    TQuery *qePlanosDePagamento;

    // The selected total (due amounts of the ticked accounts).
    Currency Selecionado() const { return selecionado_; }

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void preparaCampos();
    void clienteEscolhido();
    void recalcula();
    void regras();
    void defineSlot(int n, bool Detalhar);
    QList<ImpressoraDoCaixa_DLPagamento::TContaAberta> marcadas() const;

    std::array<TInfoPagamento *, Slots> infos_{};
    QList<ImpressoraDoCaixa_DLPagamento::TContaAberta> contas_;
    Currency selecionado_;
    bool camposProntos_ = false;
    bool mudando_ = false;
};
