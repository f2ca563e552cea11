#pragma once
// What the cash register, payments and TEF subsystem gives the main windows: the TEF component
// (card transactions through the TEF manager) behind a small interface that subsystem installs
// (wired in src/app). Until it does there is no TEF component: TEFComp() answers nullptr and
// the TEF menu stays disabled. The cash windows (the sessions list, the cash position report)
// open through the window registry (Janelas) under the class names below.

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>

namespace Caixa {

// The cash sessions list (a child window) and the cash position report (modal).
inline const QString ClasseSessoes = QStringLiteral("T_fmDLSessoes");
inline const QString ClassePosicaoDoCaixa = QStringLiteral("T_fmDIPosicaoDoCaixa");

class TTEF {
public:
    virtual ~TTEF() = default;
    // The TEF manager's administrative operation on card network 1 or 2; true on success.
    // Refuses while transactions are pending.
    virtual bool Administrativo(int Rede) = 0;
    // The manual cancellation of a card transaction chosen in its dialog.
    virtual void CancelamentoManual() = 0;

    // What the fiscal printer asks of the card transactions of its coupons. A TEF component
    // that does not take part in fiscal coupons leaves them as they are (nothing to do).
    // A new fiscal coupon begins: the transactions that follow belong to it.
    virtual void IniciaCupom() {}
    // Confirms the card transactions of the coupon (0: the receipt being printed); false when
    // the confirmation failed.
    virtual bool ConfirmaTransacoes(qint32 /*Cupom*/) { return true; }
    // Cancels the coupon's card transactions, the confirmed ones too when asked.
    virtual void CancelaTransacoes(bool /*Confirmadas*/) {}
    // At start-up: resolves the pending transactions and cancels the open ones, confirmed or not.
    virtual void ResolvePendentes() {}
    // Reverses the card transactions paid with these receivables (Contas codes).
    virtual void EstornaTransacoes(const QList<qint32> & /*Contas*/) {}
};

// The TEF component: none when TEF is off, without a cash printer, with a printer that is not
// fiscal, and until the TEF subsystem installs its search.
TTEF *TEFComp();
// The administrative operation; does nothing (false) without the TEF component.
bool TEF_Administrativo(int Rede);
// The manual cancellation; does nothing without the TEF component.
void TEF_CancelamentoManual();
// The fiscal printer's calls; each does nothing (true where it answers) without the component.
void TEF_IniciaCupom();
bool TEF_ConfirmaTransacoes(qint32 Cupom);
void TEF_CancelaTransacoes(bool Confirmadas);
void TEF_ResolvePendentes();
void TEF_EstornaTransacoes(const QList<qint32> &Contas);
// Installs what finds the component (empty: none).
void InstalaTEF(std::function<TTEF *()> procura);

} // namespace Caixa
