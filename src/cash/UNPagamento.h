#pragma once
// UNPagamento: the payment split every window taking a payment in several forms owns. The
// window shows a row of payment slots, each with a payment plan and a value; for one slot at
// a time it fills a TInfoPagamento and calls DefinePagamento, which replaces that slot's lines
// by instalments computed from the plan, has card and cheque slots authorised through TEF,
// opens the instalment dialog when details are to be typed, and writes the slot's total back
// into the window's value field. On confirmation GetContas turns every line into an account
// record, takes the change given back out of the cash lines and adds the account of the change
// paid out; the window writes them with FuncoesGrava::SetConta.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <functional>

class QWidget;
class TDataSet;
class TField;
class TMemTable;

// Payment species of a payment form.
namespace Especies {
constexpr quint8 Outras = 0;
constexpr quint8 Dinheiro = 1;
constexpr quint8 Cheque = 2;
constexpr quint8 Cartao = 3;
constexpr quint8 Boleto = 4;
constexpr quint8 Lancamento = 5;
constexpr quint8 Tiquete = 7;
constexpr quint8 ContraVale = 8;
constexpr quint8 ADefinir = 9;
constexpr quint8 ChequeDevolvido = 12;
inline bool EhCheque(quint8 e) { return e == Cheque || e == ChequeDevolvido; }
} // namespace Especies

// One payment slot of the calling window; the module keeps a reference to it until the next
// DefinePagamento, so the caller keeps it alive while lines may be posted.
struct TInfoPagamento {
    QWidget *Form = nullptr;       // its focus is cleared after the instalment dialog
    TField *Campo = nullptr;       // the slot's value field, updated with the slot's total
    quint8 SP = 0;                 // slot number; 0: all slots
    Currency Total;                // the sale's total, for the TEF limit; 0: no limit
    qint32 Cupom = 0;              // fiscal coupon the card payments belong to; 0: none
    qint16 Natureza = 1;           // +1 receivables, -1 payables
    Currency Valor;                // value of the slot
    Currency Restante;             // value not yet covered by lines (the module's)
    QString Titular;               // holder proposed for cheques and cards (100)
    bool Detalhar = false;         // show the dialog even when nothing has to be typed
    FuncoesInfo::TInfoPlanoDePagamento Plano;
};

class T_UNPagamento : public QObject {
    Q_OBJECT
public:
    explicit T_UNPagamento(QObject *parent = nullptr);
    ~T_UNPagamento() override;

    // The payment lines, open while the module lives.
    TMemTable *tbPagamentos;

    // Rebuilds the lines of one slot; may open the instalment dialog. Fails with the TEF limit
    // message, or silently (EAbort) when a TEF authorisation is refused; the slot then has no
    // lines and its value field is left as it was.
    void DefinePagamento(TInfoPagamento &Info);
    // Empties Contas and fills it from every line. Fails, writing nothing into Contas' callers,
    // when change is to be paid back on a computer without a cash account.
    void GetContas(FuncoesGrava::TAInfoConta &Contas, qint16 Natureza, Currency Troco, Currency Adiantamento);
    // Deletes every line (a new payment begins).
    void Limpa();
    // Undoes with the TEF manager the slot's cards still waiting for their confirmation and
    // removes the slot's lines: a card replaced or dropped must not be confirmed by the next.
    void DesfazCartoesDoSlot(quint8 SP);
    // Nothing to do: kept for the windows that call it after posting their order.
    void Atualiza() {}
    // Sum of the lines of the species (empty: all) and the slot (0: all), cut to cents (or
    // rounded with the rounding setting). The current line stays where it was.
    Currency ValorDasParcelas(const QSet<quint8> &Especies, quint8 SP);

    // The slot record of the last DefinePagamento (nullptr before the first).
    TInfoPagamento *Info() const { return info_; }
    // Whether the dialog's filter is on (only lines of the current slot pass).
    bool Filtrando() const { return filtrando_; }
    // Remembered details of the last posted cheque or card line.
    const QStringList &CamposLembrados() const { return camposLembrados_; }

    // How the instalment dialog is shown (the real dialog unless a test replaces it).
    std::function<void(T_UNPagamento &)> MostraDialogo;

    // Field access by name on the current line.
    TField *Campo(const QString &Nome) const;
    // The species of the plan of the current slot.
    quint8 EspecieDoPlano() const;
    // Operator's posts: the hooks run their operator-facing parts only while this is true.
    bool Interno() const { return interno_ > 0; }
    // For the dialog: a new line put in by the operator (Restante, the business date, the
    // remembered details) rather than by the split.
    void SetLinhaDoOperador(bool v) { linhaDoOperador_ = v; }

private:
    friend class TInterno;
    void onNewRecord(TDataSet *d);
    void beforePost(TDataSet *d);
    void afterPost(TDataSet *d);
    void afterEdit(TDataSet *d);
    void filterRecord(TDataSet *d, bool &accept);
    // The split of a plan with instalments; true when the dialog is needed.
    bool divide(TInfoPagamento &Info);
    // The TEF authorisation of the slot; false when refused.
    bool subTEF(TInfoPagamento &Info, qint32 &Codigo);
    void apagaLinhasDoSlot(quint8 SP);
    void reparte();
    void aplicaLembrados();
    void lembra();

    TInfoPagamento *info_ = nullptr;
    int interno_ = 0;
    bool filtrando_ = false;
    bool linhaDoOperador_ = false;
    QStringList camposLembrados_;
    QVariantList valoresLembrados_;
};

namespace UNPagamento {
// Field names of the payment lines.
extern const QString fSP, fParcela, fParcelas, fTEF, fFormaDePagamento, fDataDeVencimento, fValor, fContaCorrente,
    fConfirmado, fTitular, fCMC7, fBanco, fAgencia, fNumeroDaConta, fDVNumeroDaConta, fSerie, fNumeroDoCheque,
    fDVNumeroDoCheque, fAutorizacao;
// The species of a payment form, as the split reads it.
quint8 Especie(qint16 FormaDePagamento);

// A dialog that takes one value with one plan (a barter, an advance). The plan typed must be
// one of the dialog's list (else the typing is dropped silently) and cannot change once the
// fiscal coupon holds a value; its payment form is written to Forma.
void ValidaPlanoUnico(TDataSet *Planos, TField *Plano, TField *Valor, TField *Forma);
// The dialog's one slot (SP 1, nature +1) handed to the split, its cards on the printer's next
// coupon. A value replaced or emptied drops the slot's card first, since the manager takes a new
// request as confirming the pending one.
void DefineSlotUnico(T_UNPagamento &Pagamento, TInfoPagamento &Info, QWidget *Form, TField *Valor, qint16 Plano,
                     bool Detalhar);
} // namespace UNPagamento
