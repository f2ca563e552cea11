#pragma once
// "Taxas de Entrega": the delivery fees of the delivery and pre-order tabs closed in a period,
// grouped by delivery man with his count and sum, a grand total and a line for his signature,
// so that the delivery men are paid and sign for it. Cancelled tabs carry a closing time too,
// but their fees are not owed: they are left out. The text has the cash printer's width; it is
// shown on screen, printed on the cash printer's text printer, or on a fiscal printer handed
// over as a management report.

#include "core/values/TDateTime.h"
#include "shell/fmDI.h"

#include <QtCore/QString>
#include <memory>

class QDateEdit;
class QTimeEdit;
class TDBLookupComboBox;
namespace RelatoriosDoAtendimento {
class TListas;
}
class TTextPrinter;

namespace fmDSPreVendasRL_TaxasDeEntrega {

struct TCriterios {
    TDateTime Inicio, Fim;        // closing time of the tabs
    qint16 Unidade = 0;           // 0: every branch
    qint32 Entregador = 0;        // 0: every delivery man
    qint32 TaxaDeEntrega = 0;     // 0: every fee
    // The choices as their boxes show them, for the criteria block.
    QString NomeDaUnidade, NomeDoEntregador, DescricaoDaTaxa;
};

// The statement of the report's rows: delivery man, launch, fee, dispatch time.
QString Sql(const TCriterios &Criterios);
// Writes the report on a text printer Colunas wide.
void Escreve(TTextPrinter &Impressora, const TCriterios &Criterios, int Colunas);
// The report as text, lines joined by line feeds.
QString Texto(const TCriterios &Criterios, int Colunas);

} // namespace fmDSPreVendasRL_TaxasDeEntrega

class T_fmDSPreVendasRL_TaxasDeEntrega : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasRL_TaxasDeEntrega(QWidget *parent = nullptr);
    ~T_fmDSPreVendasRL_TaxasDeEntrega() override;

    TDBLookupComboBox *lcUnidade, *lcEntregador, *lcTaxaDeEntrega;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;

    fmDSPreVendasRL_TaxasDeEntrega::TCriterios Criterios() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void tbParametrosAfterInsert();
    std::unique_ptr<RelatoriosDoAtendimento::TListas> listas_;
    bool prontos_ = false;
};
