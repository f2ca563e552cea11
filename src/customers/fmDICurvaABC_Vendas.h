#pragma once
// "Curva ABC": the products sold in a period ranked by quantity or turnover, each with its
// share of the total and, without grouping, the running share that shows the A, B and C
// classes; grouped (branch, sector, category, seller, customer, place or a band of time) the
// products are ranked within each group with the group's share. Beside them the cost at the
// period's end, the gross profit and a summary of the period's discounts, charges, delivery
// fees, vouchers and consumption.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "customers/LinhasDoRelatorio.h"
#include "shell/di.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/RL.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace CurvaABC {

struct TOpcoes {
    TDateTime Inicio, Fim;
    QVariant Unidade, Setor, Categoria, Fornecedor, Vendedor, Computador, PlanoDePagamento;
    int Agrupar = 0;
    int Ordenar = 2;   // 1 quantity, 2 turnover
    qint32 Produto = 0;
    int FormaDeAtendimento = -1;
    qint32 AtendimentoInicial = 0, AtendimentoFinal = 0;
    Qt::CheckState Consignado = Qt::PartiallyChecked;
    bool PrecoZero = true;
};

// The groupings offered (value and caption), in the order of the list.
QList<QPair<int, QString>> Agrupamentos();
// The group value of a grouping as SQL, and the join it needs.
QString ExpressaoDoGrupo(int Agrupar);
QString JuncaoDoGrupo(int Agrupar);
// The group value as the header shows it.
QString TituloDoGrupo(int Agrupar, const QString &Valor);
// The main statement and the summary statement, their values in Condicoes.
QString Consulta(const TOpcoes &O, DialogosDeVendas::TCondicoes &Condicoes);
QString Resumo(const TOpcoes &O, DialogosDeVendas::TCondicoes &Condicoes);

} // namespace CurvaABC

class T_fmDICurvaABC_Vendas_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDICurvaABC_Vendas_RL(QObject *parent = nullptr);

    int Agrupar = 0;
    int Ordenar = 2;
    TDateTime FimDoPeriodo;
    qint16 PlanoDePagamento = 0;
    QString NomeDoPlano;
    // The summary statement and its values.
    TQuery *qeResumo;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    LinhasDoRelatorio::TCorpo corpo_;
    double largura_ = 190;
};

class T_fmDICurvaABC_Vendas : public T_di {
    Q_OBJECT
public:
    explicit T_fmDICurvaABC_Vendas(QWidget *parent = nullptr);

    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    QComboBox *lcUnidade, *lcSetor, *lcCategoria, *lcFornecedor, *lcVendedor, *lcComputador, *lcPlanoDePagamento;
    QComboBox *cbAgrupar, *cbOrdenar, *cbFormaDeAtendimento;
    QLineEdit *edProduto, *edProduto_Descricao, *edAtendimentoInicial, *edAtendimentoFinal;
    QCheckBox *chConsignado, *chPrecoZero;
    QPushButton *buExportar;

    CurvaABC::TOpcoes Opcoes() const;
    QString Criterios(const CurvaABC::TOpcoes &O) const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    bool haAtendimentos_ = false;
};
