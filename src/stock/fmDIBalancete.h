#pragma once
// "Balancete": for a delivery period given to the second, each product's stock before the
// period, what entered and left in it by kind (purchases, other entries, transfers and count
// adjustments in; sales, other exits, transfers and count adjustments out) and the stock at
// its end, in the product's stock unit. Products with nothing to show are left out; a
// transfer in and out of one amount still shows. Previewed, printed or exported to a
// spreadsheet.

#include "core/values/TDateTime.h"
#include "shell/relatorios/RL_G1.h"
#include "stock/RelatoriosDeEstoque.h"

#include <QtCore/QVariantList>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

namespace fmDIBalancete {

struct TCriterios {
    TDateTime Inicio, Fim;
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    QString Fornecedor;
    QStringList Tipos{QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("F"), QStringLiteral("B"), QStringLiteral("I"),
                      QStringLiteral("T")};
    int Consignado = -1;   // -1 both, 0 not consigned, 1 consigned
    int Agrupar = 0;       // 0 one group, 1 by category
    int Ordem = 2;         // 1 code, 2 description
};

// The movements of the period summed by kind, one row per product.
QString SqlDosMovimentos(const TCriterios &Criterios);
// The report's statement, the final stock included; the supplier bound in Valores. The stock
// before the period may first offer to close the month before.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);

} // namespace fmDIBalancete

class T_fmDIBalancete_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIBalancete_RL(QObject *parent = nullptr);
    void SetSql(const QString &Sql, const QVariantList &Valores);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    static constexpr int Colunas = 10;
    double grupo_[Colunas] = {}, geral_[Colunas] = {};
    int itensDoGrupo_ = 0, itens_ = 0;
};

class T_fmDIBalancete : public T_fmDIFiltrosDeEstoque {
    Q_OBJECT
public:
    explicit T_fmDIBalancete(QWidget *parent = nullptr);

    QComboBox *cbAgrupar, *cbOrdem;
    QPushButton *buExportar;

    fmDIBalancete::TCriterios Criterios() const;

protected:
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
};
