#pragma once
// "Movimentação dos Produtos": the movement lines of a period summed per product, with the
// average unit price and the value, exits first and then entries, each grouped by category,
// by the document's party or in one general group. The period applies to the document's or
// to each order's date the operator picks, or to none.

#include "core/values/TDateTime.h"
#include "shell/relatorios/RL_G2.h"
#include "stock/RelatoriosDeEstoque.h"

#include <QtCore/QVariantList>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class TDBEdit;

namespace fmDIMovimento {

struct TCriterios {
    int Competencia = 3;   // 1 inclusion, 2 edition, 3 emission, 4 request, 5 delivery, 9 no period
    TDateTime Inicio, Fim;
    qint16 Unidade = 0, Setor = 0, Categoria = 0, PlanoDePagamento = 0;
    QString Historico;
    QVariant Cliente, Fornecedor;   // the document's party; Null for all
    QString Fornecedor2;            // a supplier of the product
    QStringList Tipos{QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("F"), QStringLiteral("B"), QStringLiteral("I"),
                      QStringLiteral("T")};
    int Agrupamento = 0;   // 0 one general group, 1 category, 2 party
};

// The date column a period applies to; empty for 9 (or any unknown value).
QString ColunaDaCompetencia(int Competencia);
// The report's statement; customer, supplier and product supplier bound in Valores.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);

} // namespace fmDIMovimento

class T_fmDIMovimento_RL : public T_RL_G2 {
    Q_OBJECT
public:
    explicit T_fmDIMovimento_RL(QObject *parent = nullptr);
    void SetSql(const QString &Sql, const QVariantList &Valores);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TSomas {
        double Qde = 0, Total = 0;
    } natureza_, grupo_, geral_;
    int naturezas_ = 0;
};

class T_fmDIMovimento : public T_fmDIFiltrosDeEstoque {
    Q_OBJECT
public:
    explicit T_fmDIMovimento(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *cbAgrupamento;
    TDBLookupComboBox *lcHistorico, *lcPlanoDePagamento;
    TDBEdit *edCliente, *edClienteNome, *edFornecedor, *edFornecedorNome;

    fmDIMovimento::TCriterios Criterios() const;

protected:
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void periodo();
    TQuery *qeHistoricos_, *qePlanos_;
};
