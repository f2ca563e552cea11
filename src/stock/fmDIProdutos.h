#pragma once
// "Produtos": the printed product list with units, taxes, purchase, cost, ideal and sale
// prices, the sale price's deviation from the ideal one, each product's recipe lines with their
// partial costs and its preparation notes. The dialog chooses one product, or filters by
// situation, type, tax situation, availability, category and main supplier, and the grouping
// (by category, by main supplier or none); it stays open after each report. The product
// register prints the same layout for its loaded product, with no group, summary or zebra.

#include "shell/fmDI.h"
#include "core/values/Currency.h"
#include "shell/relatorios/RL_G1.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <functional>

class QComboBox;
class QLabel;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDIProdutos {

struct TCriterios {
    qint32 Produto = 0;        // 0: every product, the filters below apply
    int Situacao = 9;          // 1 active, 2 inactive, 9 all
    QString Tipo = QStringLiteral("9");
    QString Tributacao = QStringLiteral("9");
    int Disponibilidade = 9;   // 1 available, 2 unavailable, 9 all
    qint16 Categoria = 0;
    QString Fornecedor;        // the main supplier's code, empty for all
    int Agrupar = 2;           // 1 category, 2 main supplier, 9 none
    QString NomeDaCategoria, NomeDoFornecedor;
};

// The report's statement; its parameters (product, category, supplier) in Valores by
// position.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
// The register's statement for one product.
QString SqlDoCadastro(qint32 Produto, QVariantList &Valores);
// "Categoria: ..., Fornecedor: ..." of the chosen ones.
QString TextoDosCriterios(const TCriterios &Criterios);
// The unit text: UNA, the factor when not 1, UNE glued on when it differs ("CX 12UN").
QString TextoDaUnidade(const QString &UNA, double Fator, const QString &UNE);
// The tax text: "ICMS 18%", "ISS 5%", "ISN", with " IPI 10%" when there is IPI.
QString TextoDaTributacao(const QString &Tributacao, double Aliquota, double IPI);

} // namespace fmDIProdutos

class T_fmDIProdutos_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIProdutos_RL(QObject *parent = nullptr);

    TQuery *qeComposicao;
    TQRBand *qrbnComposicaoCabecalho, *qrbnComposicao, *qrbnComposicaoRodape;
    TQRBand *qrbnPreparoCabecalho, *qrbnPreparo;

    // The statement and its parameters.
    void SetSql(const QString &Sql, const QVariantList &Valores);
    // The register's one product: no group, no summary, no zebra.
    void SoEsteProduto(qint32 Produto);

    // The current product's computed prices.
    Currency PrecoDeCusto() const { return custo_; }
    bool ParaVenda() const { return paraVenda_; }

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void calculaProduto();
    void reabreComposicao();
    QString field(const QString &Nome) const;

    Currency custo_, ideal_;
    double diferenca_ = 0;
    bool paraVenda_ = false;
    Currency custoDaLinha_, custoDaComposicao_;
    QStringList preparo_;
    int linhaDoPreparo_ = 0;
    int noGrupo_ = 0, noTotal_ = 0;
};

class T_fmDIProdutos : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIProdutos(QWidget *parent = nullptr);

    TDBEdit *edProduto;
    TDBEdit *edDescricao;
    QComboBox *cbSituacao, *cbTipo, *cbTributacao, *cbDisponibilidade, *cbAgrupar;
    TDBLookupComboBox *lcCategoria, *lcFornecedor;

    fmDIProdutos::TCriterios Criterios() const;

    // Shows a prepared report: a preview (Tag 0) or the printer (1). Tests put their own.
    static std::function<void(T_R_ &Relatorio, int Tag)> Mostra;
    // Previews the register's layout for one product.
    static void ImprimeProduto(qint32 Produto);

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void habilitaFiltros();
    TQuery *qeCategorias_, *qeFornecedores_;
    bool abertas_ = false;
};
