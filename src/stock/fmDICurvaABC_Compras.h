#pragma once
// "Curva ABC de compras": the products bought in a period ranked by quantity or by amount,
// each with its share of the total and the running share (the ABC curve); grouped by branch,
// sector, category or supplier it becomes "Estatística de Compras" with each product's share
// of its group and of the total. What was paid is set against today's cost of the same
// quantities, and a summary of the purchase documents' discounts, charges, freight and
// vouchers closes it. Only closed purchases count, cancelled ones not.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "stock/fmDIFiltrosDeCompras.h"
#include "shell/relatorios/RL_G1.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDICurvaABC_Compras {

struct TCriterios {
    TDateTime Inicio, Fim;
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    qint32 Produto = 0;
    QString Fornecedor;
    int Consignado = -1;   // -1 both, 0 not consigned, 1 consigned
    int Agrupar = 0;       // 0 none, 1 branch, 2 sector, 3 category, 4 supplier
    int Ordenar = 2;       // 1 quantity, 2 amount
    QString NomeDaUnidade, NomeDoSetor, NomeDaCategoria, NomeDoFornecedor, DescricaoDoProduto;
};

// The products' statement, ranked within each group by the measure; supplier, product and
// category bound in Valores.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
// The documents' summary: with a filter on lines (product, sector, category, supplier,
// consignment) no document is counted, their totals not being split by line.
QString SqlDoResumo(const TCriterios &Criterios);
QString TextoDosCriterios(const TCriterios &Criterios);
// The rank as the product column starts it: the last three digits and "°".
QString Posicao(int Rank);

} // namespace fmDICurvaABC_Compras

class T_fmDICurvaABC_Compras_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDICurvaABC_Compras_RL(QObject *parent = nullptr);
    TQuery *qeResumo;
    int Agrupar = 0, Ordenar = 2;
    void SetSql(const QString &Sql, const QVariantList &Valores, const QString &Resumo);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    double medida() const;
    struct TSomas {
        int Itens = 0;
        double Custo = 0, QDE = 0, Comprado = 0, Diferenca = 0;
    } grupo_, geral_;
    QHash<QString, double> totaisDosGrupos_;
    QHash<qint32, Currency> custos_;   // each product's cost, asked before the first row
    double total_ = 0, acumulado_ = 0, parte_ = 0, custo_ = 0;
    int posicao_ = 0;
    TQRLabel *qrlbAcumulado_, *qrlbParte_;
};

class T_fmDICurvaABC_Compras : public T_fmDIFiltrosDeCompras {
    Q_OBJECT
public:
    explicit T_fmDICurvaABC_Compras(QWidget *parent = nullptr);

    fmDICurvaABC_Compras::TCriterios Criterios() const;
    static std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

protected:
    void buOKClick() override;
};
