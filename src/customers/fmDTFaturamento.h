#pragma once
// "Gráficos de Faturamento": the sales of a period as a bar chart, one bar per product,
// category, seller, month of emission or hour of opening, each with its share of the total.
// The largest N groups get their own bars and the others are summed into one last bar. The
// chart window prints the chart and saves it as a PNG picture.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/fmDI.h"
#include "shell/fmDT.h"
#include "shell/relatorios/DialogosDeVendas.h"

#include <functional>
#include <vector>

class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QCheckBox;
class QGraphicsSimpleTextItem;

namespace GraficoDeFaturamento {

struct TBarra {
    QString Descricao;
    Currency Valor;
};
struct TOpcoes {
    TDateTime Inicio, Fim;
    QVariant Unidade, Setor, Categoria, Fornecedor, Vendedor;
    int FormaDeAtendimento = -1;
    int Agrupamento = 2;   // 1 product, 2 category, 3 seller, 4 year/month of emission, 6 hour
};
QList<QPair<int, QString>> Agrupamentos();
QString Consulta(const TOpcoes &O, DialogosDeVendas::TCondicoes &Condicoes);
// The bars of the rows: sorted (chronologically for the year/month grouping, else the largest
// first), the first N with their own bars, the others summed into "%c restante*s" when that
// sum is not zero. Names are cut to 40 characters.
std::vector<TBarra> Barras(std::vector<TBarra> Linhas, int N, bool Cronologico);

// Where the chart window's "Salvar" asks for the picture's file (empty: cancelled), and what
// prints it. Tests put their own.
extern std::function<QString(QWidget *Parent, const QString &Sugestao)> ArquivoDaFigura;
extern std::function<void(QWidget *Grafico)> Imprime;

} // namespace GraficoDeFaturamento

class T_fmDTFaturamento_GR : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDTFaturamento_GR(QWidget *parent = nullptr);

    QChartView *chGrafico;
    QBarSeries *Serie;
    QBarSet *Barras;
    QPushButton *buSalvar;
    // The percentage written over each bar, in the order of the bars.
    QStringList Marcas;

    void Preenche(const std::vector<GraficoDeFaturamento::TBarra> &Barras, const QString &Titulo, const QString &Subtitulo);
    // Writes the chart as it shows to a PNG file; false when it could not.
    bool SalvaPng(const QString &Arquivo);

protected:
    void buOKClick() override;

private:
    void posicionaMarcas();
    QList<QGraphicsSimpleTextItem *> marcas_;
    QStringList categorias_;
};

class T_fmDTFaturamento : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDTFaturamento(QWidget *parent = nullptr);

    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    QComboBox *lcUnidade, *lcSetor, *lcCategoria, *lcFornecedor, *lcVendedor, *cbFormaDeAtendimento, *cbAgrupar;
    QCheckBox *chPrimeiros, *chDesprezar;
    QLineEdit *edPrimeiros;

    GraficoDeFaturamento::TOpcoes Opcoes() const;
    // The chart window of the last run, while it shows (tests).
    static std::function<void(T_fmDTFaturamento_GR &Grafico)> Mostra;

protected:
    void FormCreate() override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
};
