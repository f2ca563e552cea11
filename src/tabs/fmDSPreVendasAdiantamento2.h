#pragma once
// An advance payment: a customer pays part of an open tab before it is closed, or, with no
// tab, buys credit for later. On a tab the advance is one of its payment lines numbered from
// 201 on (the closing's own lines stay below 200, so undoing a closing keeps the advances),
// written under the tab's guard: a tab closed or held for closing by another station is
// refused with the save conflict and nothing is written. A credit is a launch of its own
// (kind 150), closed at once. Either way the payment's accounts are written in the same
// transaction and a receipt is printed on the cash printer, which also confirms the card
// payments taken in the dialog; leaving the dialog cancels them, confirmed ones included.

#include "records/FuncoesGravaContas.h"
#include "shell/fmDT.h"

#include <QtCore/QString>
#include <functional>
#include <memory>

class QPushButton;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;
class T_UNPagamento;
struct TInfoPagamento;
namespace FuncoesGrava {
struct TInfoLancamento;
}

namespace fmDSPreVendasAdiantamento2 {

// The launch kind of a customer's credit bought in advance.
constexpr quint8 TipoAdiantamento = 150;
// The first payment line of a tab that is an advance.
constexpr qint16 PrimeiroSPDeAdiantamento = 201;

// Shows the dialog modally, proposing the tab Lancamento (a launch code or a service number;
// 0 proposes none). True when an advance was written; Lancamento is then the launch that
// received it.
bool Adiantamento(qint32 &Lancamento);

} // namespace fmDSPreVendasAdiantamento2

class T_fmDSPreVendasAdiantamento2 : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasAdiantamento2(QWidget *parent = nullptr);
    ~T_fmDSPreVendasAdiantamento2() override;

    // The tab the caller proposes (0: none); after a confirmation, the launch that received
    // the advance.
    qint32 Lancamento = 0;

    TDBEdit *edAtendimento;
    TDBEdit *edTotal;
    TDBEdit *edCliente;
    TDBEdit *edCliente_Nome;
    TDBEdit *edPlanoDePagamento1;
    TDBLookupComboBox *lcPlanoDePagamento1;
    TDBEdit *edValorPago1;
    QPushButton *buValorPago1;

    T_UNPagamento *Pagamento;
    TQuery *qePlanosDePagamento;

    // Whether customer-credit plans exist: counted at the first opening of the program run.
    static bool ExistemPlanosDeCredito();
    // The count is taken again at the next opening (another database).
    static void EsquecePlanosDeCredito();

    // Writes an advance of Valor on plan Plano with its accounts, in one transaction on the
    // default connection. Lancamento above 0 is the tab: its guard (open, held by no station
    // for closing, exactly one row) holds its row, and only then is the next advance number
    // read, so that stations paying advances on one tab at once queue on the row and number
    // them one after the other. Lancamento 0 inserts Credito, a prepared credit launch, and
    // the accounts carry no number. Lancamento comes back as the launch written, Contas with
    // their codes; the result is the advance's number (0 for a credit). A failure writes
    // nothing.
    static qint16 GravaAdiantamento(qint32 &Lancamento, FuncoesGrava::TInfoLancamento &Credito, qint16 Plano,
                                    Currency Valor, FuncoesGrava::TAInfoConta &Contas);
    // Run inside GravaAdiantamento's transaction once the tab's row is held (tests hold the
    // row there while another station tries the same tab).
    inline static std::function<void(qint32 Lancamento)> AposTravarOAtendimento;

    // The receipt's text for the launch: "Referente ao adiantamento de valores de " + its
    // description, with " a ser entregue em " + the date for a pre-order asked for a day after
    // Hoje, and ".".
    static QString TextoDoRecibo(const FuncoesGrava::TInfoLancamento &Info, TDateTime Hoje);

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void atendimentoSetText(TField *Campo, const QString &Texto);
    void validaPlano(TField *Campo);
    void defineSlot(bool Detalhar);
    void atualizaCliente();
    void imprimeRecibo(const FuncoesGrava::TInfoLancamento &Credito, qint32 Lancamento,
                       const FuncoesGrava::TAInfoConta &Contas);

    std::unique_ptr<FuncoesGrava::TInfoLancamento> comanda_;   // the tab typed, as read
    TInfoPagamento *info_ = nullptr;
    bool mudando_ = false;
    bool propostos_ = false;   // the caller's tab was proposed already
};
