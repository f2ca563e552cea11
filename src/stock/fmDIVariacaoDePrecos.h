#pragma once
// "Variação de Preços": the products whose purchase price changed in a period of emission,
// each with its first and last purchase of the period (date and price) and the variation
// between them in percent, rises in red. Only purchases count, neither cancelled ones nor
// other documents; a product bought at one price only, or whose last price is its first
// again, prints nothing. The prices of the period are read once, in product and date order.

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

namespace fmDIVariacaoDePrecos {

struct TCriterios {
    TDateTime Inicio, Fim;
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    qint32 Produto = 0;
    QString Fornecedor;
    int Consignado = -1;   // -1 both, 0 not consigned, 1 consigned
    int Agrupar = 0;       // 0 none, 1 branch, 2 sector, 3 category, 4 supplier
    int Ordenar = 2;       // 1 code, 2 description
    QString NomeDaUnidade, NomeDoSetor, NomeDoFornecedor, NomeDaCategoria, DescricaoDoProduto;
};

// The report's statement (one row per group and product bought at more than one price) and
// the prices' statement (each product's first and last purchase line); both bind the
// supplier, product and category in Valores.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
QString SqlDosPrecos(const TCriterios &Criterios, QVariantList &Valores);
QString TextoDosCriterios(const TCriterios &Criterios);
// (Ultimo - Primeiro) / Primeiro x 100 with three decimals and "%".
QString TextoDaVariacao(double Primeiro, double Ultimo);

} // namespace fmDIVariacaoDePrecos

class T_fmDIVariacaoDePrecos_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIVariacaoDePrecos_RL(QObject *parent = nullptr);
    TQuery *qePrecos;
    void SetSql(const QString &Sql, const QVariantList &Valores, const QString &SqlDosPrecos,
                const QVariantList &ValoresDosPrecos);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TCompras {
        TDateTime PrimeiraData, UltimaData;
        double Primeiro = 0, Ultimo = 0;
    };
    QHash<qint32, TCompras> compras_;
    TCompras atual_;
    int noGrupo_ = 0, noTotal_ = 0;
};

class T_fmDIVariacaoDePrecos : public T_fmDIFiltrosDeCompras {
    Q_OBJECT
public:
    explicit T_fmDIVariacaoDePrecos(QWidget *parent = nullptr);

    fmDIVariacaoDePrecos::TCriterios Criterios() const;
    static std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

protected:
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;
};
