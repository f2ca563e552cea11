#pragma once
// "Inventário": the stock of every product at one instant, in four forms: the count sheet
// (the products that ever moved in the chosen branch and sector, with a line to write the
// count on), the valued inventory (at cost, purchase or sale price, per product or per
// product, branch and sector), and the same stock split into up to nine columns by branch or
// by sector, valued at cost or purchase price.

#include "core/values/TDateTime.h"
#include "shell/relatorios/RL_G1.h"
#include "stock/RelatoriosDeEstoque.h"

#include <QtCore/QVariantList>
#include <array>

class QComboBox;
class QDateEdit;
class QTabWidget;
class QTimeEdit;

namespace fmDIInventario {

struct TCriterios {
    int Formulario = 2;   // 1 count sheet, 2 valued, 3 by branch, 4 by sector
    TDateTime Momento;    // the stock up to and including this instant
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    QString Fornecedor;   // the main supplier
    int Agrupar = 0;      // 0 none, 1 category, 2 branch, 3 sector
    int Ordem = 2;        // 1 code, 2 description
    QStringList Tipos{QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("F"), QStringLiteral("B"), QStringLiteral("I"),
                      QStringLiteral("T")};
    int Situacao = 0;     // 0 all, 1 active, 2 inactive
    int Qde = 0;          // 0 all, 1 not zero, 2 negative, 3 zero, 4 positive, 5 below minimum, 6 above maximum
    int Preco = 1;        // 0 none, 1 cost, 2 purchase, 3 sale
    int Consignado = -1;  // -1 both, 0 not consigned, 1 consigned
    std::array<qint16, 9> Colunas{};   // forms 3 and 4: the branches or sectors of the columns
};

// The statement of forms 1 and 2; the supplier bound in Valores.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
// The statement of forms 3 and 4.
QString SqlSegmentado(const TCriterios &Criterios, QVariantList &Valores);
// The columns a segmented form shows: those before the first one not chosen.
int ColunasEscolhidas(const TCriterios &Criterios);

} // namespace fmDIInventario

class T_fmDIInventario_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIInventario_RL(QObject *parent = nullptr);
    void SetSql(const QString &Sql, const QVariantList &Valores);
    // The count sheet: an empty cell to write on instead of the quantity, "Obs" instead of
    // the total, no quantity or value sums.
    void Contagem();
    int Preco = 1;
    TDateTime Momento;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void calcula();
    double preco_ = 0, total_ = 0;
    struct TSomas {
        int Itens = 0;
        double Qde = 0, Total = 0;
    } grupo_, geral_;
    bool contagem_ = false;
    QList<TQRPrintable *> quantidades_;
};

class T_fmDIInventario_Segmentado_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIInventario_Segmentado_RL(QObject *parent = nullptr);
    void SetSql(const QString &Sql, const QVariantList &Valores);
    // Heads of the first N columns; the others go, and the page turns portrait at five or fewer.
    void Colunas(const QStringList &Titulos);
    int Preco = 1;
    TDateTime Momento;
    std::array<TQRLabel *, 9> lbQde{};

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    double preco_ = 0, valor_ = 0;
    struct TSomas {
        int Itens = 0;
        double Qde = 0, Valor = 0;
        std::array<double, 9> Colunas{};
    } grupo_, geral_;
};

class T_fmDIInventario : public T_fmDIFiltrosDeEstoque {
    Q_OBJECT
public:
    explicit T_fmDIInventario(QWidget *parent = nullptr);

    QTabWidget *pgPaginas;
    QComboBox *cbFormulario, *cbAgrupar, *cbOrdem, *cbSituacao, *cbQDE, *cbPreco;
    QDateEdit *dpDataFinal;
    QTimeEdit *dpHoraFinal;
    std::array<TDBLookupComboBox *, 9> lcUnidades{}, lcSetores{};

    fmDIInventario::TCriterios Criterios() const;

protected:
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void regras();
};
