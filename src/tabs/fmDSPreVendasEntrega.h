#pragma once
// A delivery or pre-order leaving the house: which delivery man takes it and when. The tab gets
// its carrier and dispatch time under a guard (still open, held by no station for closing, and
// still carrying the delivery man this dialog read, so two dispatchers never overwrite each
// other silently); its bill is printed first when none was, and after the commit a dispatch note
// with the delivery man, the customer and the delivery fee goes to the cash printer.

#include "shell/fmDT.h"

#include <QtCore/QString>
#include <memory>

class QLabel;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;
namespace FuncoesGrava {
struct TInfoLancamento;
}

namespace fmDSPreVendasEntrega {

// Shows the dialog with Lancamento proposed (0: none); true when a dispatch was recorded, and
// then Lancamento holds the tab the dialog ended with.
bool EnviarLancamento(qint32 &Lancamento);

} // namespace fmDSPreVendasEntrega

class T_fmDSPreVendasEntrega : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasEntrega(QWidget *parent = nullptr);
    ~T_fmDSPreVendasEntrega() override;

    // The code proposed when the tab box is entered empty; after a dispatch, the tab's code.
    qint32 Lancamento = 0;

    QLabel *lbDataHora;
    TDBEdit *edAtendimento;
    TDBEdit *edEntregador;
    TDBLookupComboBox *lcEntregador;

    // The dispatch note: the previous delivery man (with a rule of dashes) when the tab had
    // one, the chosen one, the customer and the fee. Colunas is the cash printer's width.
    static QString Nota(const QString &Anterior, const QString &Entregador, const QString &Cliente,
                        const QString &Telefones, const QString &Taxa, int Colunas);

protected:
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void carregaAtendimento(TField *Campo, const QString &Texto);
    QString descricaoDaTaxa(qint32 Codigo) const;

    std::unique_ptr<FuncoesGrava::TInfoLancamento> comanda_;
    // The lists of the data module, or the dialog's own when the program runs without it.
    TQuery *qeEntregadores_ = nullptr;
    TQuery *qeTaxas_ = nullptr;
};
