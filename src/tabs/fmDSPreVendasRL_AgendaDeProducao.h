#pragma once
// "Agenda de produção": the kitchen's plan for the pre-orders still open whose requested time
// falls in a period. On the cash printer, up to four sections: what to produce per category and
// product with each order's time, notes and customer; a summary per product with the stock on
// hand; the inputs the recipes consume; the details per customer and order. Apart from it,
// adhesive labels two across on a text printer, one per ordered item.

#include "core/values/TDateTime.h"
#include "shell/di.h"

#include <QtCore/QString>
#include <memory>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
namespace RelatoriosDoAtendimento {
class TListas;
}
class TTextPrinter;

namespace fmDSPreVendasRL_AgendaDeProducao {

struct TCriterios {
    TDateTime Inicio, Fim;     // requested delivery time
    qint16 Unidade = 0, Setor = 0, Categoria = 0;   // 0: all
    bool Producao = true, Resumo = true, Detalhamento = true;
    // The choices as their boxes show them, for the criteria block.
    QString NomeDaUnidade, NomeDoSetor, NomeDaCategoria;
};

// The condition shared by the schedule and the labels: main lines of the open pre-orders of
// the tab screen requested in the period, with the choices made.
QString Selecao(const TCriterios &Criterios);
QString SqlDaAgenda(const TCriterios &Criterios);
QString SqlDasEtiquetas(const TCriterios &Criterios);

// Writes the chosen sections on a text printer Colunas wide.
void EscreveAgenda(TTextPrinter &Impressora, const TCriterios &Criterios, int Colunas);
QString TextoDaAgenda(const TCriterios &Criterios, int Colunas);
// Writes the labels; the number written (0: none, nothing written).
int EscreveEtiquetas(TTextPrinter &Impressora, const TCriterios &Criterios);

// The width and position of the labels on their roll: two across.
constexpr int LarguraDaEtiqueta = 33, ColunaDaDireita = 36, ColunasDasEtiquetas = 70;

} // namespace fmDSPreVendasRL_AgendaDeProducao

class T_fmDSPreVendasRL_AgendaDeProducao : public T_di {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasRL_AgendaDeProducao(QWidget *parent = nullptr);
    ~T_fmDSPreVendasRL_AgendaDeProducao() override;

    TDBLookupComboBox *lcUnidade, *lcSetor, *lcCategoria;
    TDBCheckBox *chProducao, *chResumo, *chDetalhamento, *chEtiqueta;
    TDBEdit *edImpressora;
    QPushButton *buImpressora;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;

    fmDSPreVendasRL_AgendaDeProducao::TCriterios Criterios() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void tbParametrosAfterInsert();
    void dsDadosDataChange();
    void buImpressoraClick();
    std::unique_ptr<RelatoriosDoAtendimento::TListas> listas_;
    bool prontos_ = false;
};
