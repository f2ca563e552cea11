#pragma once
// Cash entries at the till: a free income or expense (a supplier paid from the drawer, money
// taken in that is no sale). The operator picks a history, which gives the nature, the payee,
// a memo and up to three payment plans with their values; OK writes one launch and its
// accounts in one transaction and hands the accounts to the authentication and receipt.

#include "core/values/Currency.h"
#include "records/FuncoesGravaContas.h"
#include "shell/fmDT.h"

#include <QtCore/QString>
#include <array>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TQuery;
class T_UNPagamento;
struct TInfoPagamento;

namespace ImpressoraDoCaixa_TLLancamentos2 {

// Shows the dialog modally and releases it; does nothing on a workstation without a cash
// printer.
void Caixa_Lancamento();

// The plans the user's groups may use that create accounts, plan 1 first.
QString SQLPlanos(quint32 Grupos);

// The authentication and receipt of the written accounts (flag, receipt model, accounts,
// nature): FuncoesCaixa::Autenticacao unless replaced (tests); an empty function restores it.
using TAutenticacao =
    std::function<void(bool Flag, qint16 Modelo, const FuncoesGrava::TAInfoConta &Contas, qint16 Natureza)>;
void SetAutenticacao(TAutenticacao Autenticacao);

// Writes one account inside the dialog's transaction (FuncoesGrava::SetConta unless replaced;
// an empty function restores it).
using TGravaConta = std::function<void(quint8 Procedimento, FuncoesGrava::TInfoConta &Conta)>;
void SetGravaConta(TGravaConta Grava);
void GravaConta(quint8 Procedimento, FuncoesGrava::TInfoConta &Conta);

} // namespace ImpressoraDoCaixa_TLLancamentos2

class T_ImpressoraDoCaixa_TLLancamentos2 : public T_fmDT {
    Q_OBJECT
public:
    static constexpr int Slots = 3;

    explicit T_ImpressoraDoCaixa_TLLancamentos2(QWidget *parent = nullptr);
    ~T_ImpressoraDoCaixa_TLLancamentos2() override;

    TDBLookupComboBox *lcHistorico;
    QLabel *lbCliente;
    TDBEdit *edCliente;
    TDBEdit *edClienteNome;
    QLabel *lbFornecedor;
    TDBEdit *edFornecedor;
    TDBEdit *edFornecedorNome;
    TDBEdit *edMemorando;
    std::array<TDBEdit *, Slots> edPlanoDePagamento{};
    std::array<TDBLookupComboBox *, Slots> lcPlanoDePagamento{};
    std::array<TDBEdit *, Slots> edValorPago{};
    std::array<QPushButton *, Slots> buValorPago{};
    TDBEdit *edValorPagoTotal;   // objectName "edValorPago": the total

    T_UNPagamento *Pagamento;
    TQuery *qePlanosDePagamento;
    TQuery *qeHistoricos;

    // The nature whose layout is shown: -1 puts the supplier row first.
    qint16 NaturezaMostrada() const { return naturezaMostrada_; }

protected:
    void FormShow() override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dadosMudaram(TField *Campo);
    void mostraNatureza(qint16 Natureza);
    void regrasDoFavorecido();
    void regrasDosPlanos();
    void defineSlot(int n, bool Detalhar);
    void somaTotal();

    std::array<TInfoPagamento *, Slots> infos_{};
    QGridLayout *grade_ = nullptr;
    qint16 naturezaMostrada_ = 1;
    bool mudando_ = false;
};
