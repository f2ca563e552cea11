#pragma once
// "CMV (Custo da Mercadoria Vendida)": for a delivery period, each product's stock before it,
// what entered and left in it and the stock at its end, valued at cost; the cost of goods
// sold (initial value + entries − final value) against the sales of the period, in percent.
// The stock before the period stops strictly before its first instant and the period runs to
// the end of its last day, so no movement of a day's last second is lost or counted twice.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/relatorios/RL_G1.h"
#include "stock/RelatoriosDeEstoque.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace fmDICMV {

struct TCriterios {
    QDate Inicio, Fim;   // delivery days, both whole
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    QString Fornecedor, Vendedor;
    int Consignado = -1;   // -1 both, 0 not consigned, 1 consigned
    int Agrupar = 2;       // 1 category, 2 main supplier, 9 none
    bool IgnorarTransferencias = true;
};

// The products (kinds P and I, active); the supplier bound in Valores.
QString SqlDosProdutos(const TCriterios &Criterios, QVariantList &Valores);
// The quantities delivered in the period per product and nature.
QString SqlDosMovimentos(const TCriterios &Criterios);
// The sales of the period; supplier and seller bound in Valores.
QString SqlDasVendas(const TCriterios &Criterios, QVariantList &Valores);
// C / Vendas x 100, with 1 as divisor when there were no sales.
double Percentual(double Custo, double Vendas);

} // namespace fmDICMV

class T_fmDICMV_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDICMV_RL(QObject *parent = nullptr);
    fmDICMV::TCriterios Criterios;
    void SetSql(const QString &Sql, const QVariantList &Valores);
    static constexpr int Figuras = 8;   // IQ IP EQ EP SQ SP FQ FP
    // The report's data without its layout: the period's balances, movements, sales and cost
    // prices read for every product at once (the report reads them before its first page) ...
    void LeDados();
    // ... and the current product's figures worked out from them, added to the totals.
    const double *Calcula();
    const double *Totais() const { return geral_; }

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    double figura_[Figuras] = {}, grupo_[Figuras] = {}, geral_[Figuras] = {};
    double custo_ = 0, vendas_ = 0, cmv_ = 0;
    int itensDoGrupo_ = 0, itens_ = 0;
    QHash<qint32, double> saldos_;
    QHash<qint32, std::pair<double, double>> movimentos_;   // entries, exits
    QHash<qint32, Currency> custosAntes_, custosNoFim_;      // the cost prices at both instants
    TDateTime inicio_, fim_;
    QList<TQRLabel *> legendas_;
};

class T_fmDICMV : public T_fmDIFiltrosDeEstoque {
    Q_OBJECT
public:
    explicit T_fmDICMV(QWidget *parent = nullptr);

    QDateEdit *dpDataInicial, *dpDataFinal;
    TDBLookupComboBox *lcVendedor;
    QComboBox *cbAgrupar;
    QCheckBox *chIgnorarTransferencias;

    fmDICMV::TCriterios Criterios() const;

protected:
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    TQuery *qeVendedores_;
};
