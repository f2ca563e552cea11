#pragma once
// The product query at the counter ("Consulta Produtos"): a product typed shows its
// description, type, stock unit and first sale price, and its stock in this branch, in total
// and per sector. OK clears the product for the next one and leaves the figures on screen; the
// dialog stays open until it is closed. While it is open Enter moves from field to field.

#include "shell/fmDT.h"

class QLineEdit;
class QTreeWidget;
class TDBEdit;
class TDataSet;
class TField;

class T_fmDLConsultaProdutos : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDLConsultaProdutos(QWidget *parent = nullptr);
    ~T_fmDLConsultaProdutos() override;

    TDBEdit *edProduto;
    TDBEdit *edDescricao;
    QLineEdit *edTipo;   // the kind's name (the row keeps its letter)
    TDBEdit *edUNE;
    TDBEdit *edPreco;
    // Two columns, the place ("Setor") and its balance ("Estoque"): this branch first, then
    // its sectors.
    QTreeWidget *lvEstoque;

protected:
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;

private:
    void produtoSetText(TField *Sender, const QString &Text);
    void mostraEstoque(qint32 Produto, const QString &Tipo, const QString &UNE);

    TDataSet *setores_ = nullptr;   // the data module's sector list, or the dialog's own
    bool enterAnterior_ = true;
    bool produtoLido_ = false;
    QString nomeDaUnidade_;          // this branch's name, read at the first product
    bool unidadeLida_ = false;   // the search wrote a product (or none) into the field
};
