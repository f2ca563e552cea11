#pragma once
// The final bill of a tab, or the grouped bill of every tab this station holds for closing:
// the operator chooses a detailed or summary layout, whether the service charge applies, a
// discount (a percentage, then its value, which adjusts the percentage; a supervisor
// authorises it and the authorisation's audit row is written with the bill or not at all),
// the responsible waiter, the guests and, for a bill printed before, the reason of the
// reprint. The bill is printed through the bill routine as a final bill.

#include "core/values/Currency.h"
#include "shell/dt.h"

#include <memory>

class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
namespace FuncoesGrava {
struct TInfoLancamento;
}

namespace fmDSPreVendasImprimirConta {

// Shows the bill dialog modally. Lancamento is a launch code or a service number (0: typed by
// the operator; -1: the grouped bill of the tabs marked by this connection); with Fixo the tab
// cannot be changed. True when the bill was printed; Lancamento then holds the tab's launch
// code (0 for a grouped bill).
bool ImprimirConta(qint32 &Lancamento, bool Fixo);

} // namespace fmDSPreVendasImprimirConta

class T_fmDSPreVendasImprimirConta : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasImprimirConta(QWidget *parent = nullptr);
    ~T_fmDSPreVendasImprimirConta() override;

    // The caller's code (-1 the grouped bill) and whether it is fixed; set before showing.
    qint32 Lancamento = 0;
    bool Fixo = false;

    TDBEdit *edAtendimento;
    TDBCheckBox *chAnalitica;
    TDBEdit *edTotal;
    TDBCheckBox *chTaxaDeServico;
    TDBEdit *edDescontoPercentual;
    TDBEdit *edDesconto;
    TDBEdit *edVendedor;
    TDBLookupComboBox *lcVendedor;
    TDBEdit *edPessoas;
    TDBEdit *edHomens;
    TDBEdit *edMulheres;
    TDBEdit *edCriancas;
    TDBEdit *edMotivo;

    // The tab billed (valid once Confirmed; 0 for a grouped bill).
    qint32 LancamentoImpresso() const;

    // The discount's value for a percentage of Total, cut to the cent; and the percentage of
    // a value, rounded up to the tenth, at most 100.
    static Currency DescontoDoPercentual(Currency Percentual, Currency Total);
    static Currency PercentualDoDesconto(Currency Desconto, Currency Total);

protected:
    void FormCreate() override;
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosAfterInsert(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    bool agrupada() const { return Lancamento == -1; }
    void carregaAtendimento(TField *Campo, const QString &Texto);
    void percentualMudou();
    void descontoMudou();
    void atualizaControles(TField *Campo);
    bool haGarcons() const;
    int forma() const;

    std::unique_ptr<FuncoesGrava::TInfoLancamento> comanda_;
    qint16 modo_ = 0;
    bool jaImpressa_ = false;   // grouped: some marked tab had its bill printed
    bool temCasa_ = false;      // grouped: some marked tab is served in the house
    bool sincronizando_ = false;
    bool atualizando_ = false;
};
