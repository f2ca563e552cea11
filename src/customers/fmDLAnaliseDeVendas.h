#pragma once
// "Análise de vendas": who comes and how much they spend. One page lists every sale of
// identified customers that matches the filters (service kind, arrival, departure, stay and
// total); the other one line per customer with the visits, the last sale and the largest one.
// "Filtrar" loads the page shown; "Exportar" writes it to a spreadsheet.

#include "core/values/TDateTime.h"
#include "shell/fmDT.h"
#include "shell/relatorios/DialogosDeVendas.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class TDBGrid;
class TDataSource;
class TMemTable;

namespace AnaliseDeVendas {

struct TOpcoes {
    int Competencia = 2;   // 0 every date, 1 inclusion, 2 emission
    TDateTime Inicio, Fim;
    QVariant Unidade, Grupo, TipoDeCliente, Categoria, Vendedor;
    qint32 Cliente = 0, Produto = 0;
    int FormaDeAtendimento = -1;
    int Veio = 0;          // at least this many sales in the whole view; 0 none
    double Consumo = 0;    // each sale's own total at least this; 0 none
};
// The conditions of both pages, every value bound, ending with the identified customer.
QString Condicoes(const TOpcoes &O, DialogosDeVendas::TCondicoes &C);
QString ConsultaDasVendas(const QString &Condicoes);
QString ConsultaDoResumo(const QString &Condicoes);
// "2 dias 03:05": the whole days, then hours and minutes of the rest.
QString Permanencia(TDateTime Entrada, TDateTime Saida);

} // namespace AnaliseDeVendas

class T_fmDLAnaliseDeVendas : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDLAnaliseDeVendas(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *lcUnidade, *lcGrupo, *lcTipoDeCliente, *lcCategoria, *lcVendedor, *cbFormaDeAtendimento;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    QLineEdit *edCliente, *edProduto, *edVeio, *edConsumo;
    QPushButton *buFiltrar, *buExportar;
    QTabWidget *pcResultados;
    TDBGrid *grVendas, *grResumo;
    TMemTable *tbVendas, *tbResumo;

    AnaliseDeVendas::TOpcoes Opcoes() const;
    // Loads the page shown.
    void Filtra();

protected:
    void FormCreate() override;

private:
    void regras();
    TDataSource *dsVendas_, *dsResumo_;
};
