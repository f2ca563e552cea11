#pragma once
// Barter with a supplier at the till: the house owes the supplier a value, settled at once from
// the register's cash account, and receives the same value back as a payment plan split into
// accounts. Both sides are launches of the barter kind written in one transaction, and a
// voucher is printed on the cash printer.

#include "records/FuncoesGravaContas.h"
#include "shell/fmDT.h"

#include <QtCore/QString>
#include <functional>

class QPushButton;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;
class T_UNPagamento;
struct TInfoPagamento;

namespace ImpressoraDoCaixa_TLPermuta {

// The launch kind and history kind of a barter.
constexpr quint8 TipoPermuta = 151;

// Shows the dialog modally and releases it.
void Caixa_Permuta();

// The plans of revenue or either nature the user's groups may use that create accounts, plan 1
// first.
QString SQLPlanos(quint32 Grupos);

// Writes one account inside the dialog's transaction (FuncoesGrava::SetConta unless replaced;
// an empty function restores it).
using TGravaConta = std::function<void(quint8 Procedimento, FuncoesGrava::TInfoConta &Conta)>;
void SetGravaConta(TGravaConta Grava);

} // namespace ImpressoraDoCaixa_TLPermuta

class T_ImpressoraDoCaixa_TLPermuta : public T_fmDT {
    Q_OBJECT
public:
    explicit T_ImpressoraDoCaixa_TLPermuta(QWidget *parent = nullptr);
    ~T_ImpressoraDoCaixa_TLPermuta() override;

    TDBEdit *edFornecedor;
    TDBEdit *edFornecedor_Nome;
    TDBEdit *edValor;
    TDBEdit *edPlanoDePagamento1;
    TDBLookupComboBox *lcPlanoDePagamento1;
    TDBEdit *edValorPago1;
    QPushButton *buValorPago1;

    T_UNPagamento *Pagamento;
    TQuery *qePlanosDePagamento;

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void validaPlano(TField *Campo);
    void defineSlot(bool Detalhar);
    void gravaPermuta(TDataSet *d, FuncoesGrava::TAInfoConta &Receitas);
    void desfazCartoes();

    TInfoPagamento *info_ = nullptr;
    bool mudando_ = false;
};
