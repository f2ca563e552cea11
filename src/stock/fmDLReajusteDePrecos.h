#pragma once
// The sale price readjustment ("Reajuste de preços"): the products of a category and of a main
// supplier, optionally only those below or above their ideal price, are listed with their
// ideal, current and future first sale price; the future price starts from the current or the
// ideal price, plus a percentage, rounded to whole units when asked. The operator ticks the rows
// to change and may type a row's price; OK writes the ticked prices in one transaction and the
// dialog stays open. A product without a cost price has no ideal price: its row is listed
// unticked when its future price would start from that ideal, so that OK never zeroes a price
// unnoticed.

#include "core/values/Currency.h"
#include "shell/fmDT.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDLReajusteDePrecos {

enum TArredondamento { arNenhum, arParaCima, arParaBaixo };
// The future price of a product: Base raised by Reajuste percent (0: unchanged) to the
// currency's decimals by the site's rounding, then to whole units up or down when asked.
Currency PrecoFuturo(Currency Base, double Reajuste, TArredondamento Arredondamento);

} // namespace fmDLReajusteDePrecos

class T_fmDLReajusteDePrecos : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDLReajusteDePrecos(QWidget *parent = nullptr);

    TDBLookupComboBox *lcCategoria;
    TDBLookupComboBox *lcFornecedor;
    TDBEdit *edReajuste;
    QCheckBox *chPreco;
    QComboBox *cbPreco;          // "Abaixo do ideal", "Acima do ideal"
    QComboBox *cbPrecoFuturo;    // "Preço atual", "Preço ideal"
    QCheckBox *chArredondar;
    QComboBox *cbArredondar;     // "Para cima", "Para baixo"
    QPushButton *buPreencher;    // "->"
    QPushButton *buTodos;
    QPushButton *buNenhum;
    // One row per product: "Produto", "Prç Ideal", "Prç Atual", "Diferença", "Prç Futuro";
    // the product's code in the first column's data.
    QTreeWidget *lvProdutos;

    // Fills the list from the choices on screen.
    void Preenche();
    // Asks the row's new future price.
    void EditaPreco(QTreeWidgetItem *Item);

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void habilita();
    void marca(bool Marcado);
    void gravaEscolhas();
    void gravaPrecos();

    TQuery *qeCategorias_;
    TQuery *qeFornecedores_;
};
