#pragma once
// "Etiquetas de Produtos": price and bar-code labels of the products in stock on five label
// stocks (three letter sheets, two thermal rolls). The operator filters by branch, sector,
// category and supplier, lists the products with stock (">>"), ticks those to print and how
// many labels each (one, or as many whole units as in stock, each changed by double click or
// F2), and previews or prints. Each label's bar code is the internal EAN-13 of the product
// ("29", the code in ten digits and the check digit), which the till reads back.

#include "shell/fmDI.h"
#include "shell/relatorios/R_.h"

#include <QtCore/QList>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDBLookupComboBox;
class TQRCodigoDeBarras;
class TQuery;

// One product of the selection and its number of labels.
struct TBasicRecInfo {
    qint32 Codigo = 0;
    int Quantidade = 0;
};

namespace fmDIProdutosEtiquetas {

struct TCriterios {
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    QString Fornecedor;
    bool EstoqueAtual = false;   // as many labels as whole units in stock
};

// The products with stock of the criteria; the supplier and category bound in Valores.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
// "2 itens, 9 etiquetas", or "Nenhum item selecionado".
QString TextoDaSelecao(int Itens, int Etiquetas);
// A quantity as the list holds it, read as a whole number: anything else counts 0.
int Etiquetas(const QString &Quantidade);

// The models: value (columns × 100 + rows) and text, in the combo's order.
const QList<std::pair<int, QString>> &Modelos();

} // namespace fmDIProdutosEtiquetas

// The base of the five label layouts: one label per call for data, the same product again
// while it has labels left, the next product read by its code.
class T_fmDIProdutosEtiquetas_RL : public T_R_ {
    Q_OBJECT
public:
    explicit T_fmDIProdutosEtiquetas_RL(QObject *parent = nullptr);
    ~T_fmDIProdutosEtiquetas_RL() override;

    QList<TBasicRecInfo> Selecao;
    TQuery *qeProduto;
    // Null for the models without bar code or price.
    TQRCodigoDeBarras *qrBarras = nullptr;
    TQRLabel *qrlbProduto = nullptr, *qrlbMoeda = nullptr, *qrlbPreco = nullptr, *qrlbReferencia = nullptr;
    // The products done over the products to print, in percent.
    int Progresso() const;

protected:
    // Paper, columns, label and margins in millimetres.
    void Pagina(double Largura, double Comprimento, int Colunas, double LarguraDaEtiqueta, double AlturaDaEtiqueta,
                double Topo, double Base, double Esquerda, double Direita, double Espaco);
    TQRLabel *Texto(const QString &Nome, double Esquerda, double Topo, double Largura, double Altura, double Pontos,
                    Qt::Alignment Alinhamento = Qt::AlignLeft);
    void Barras(double Esquerda, double Topo, double Largura, double Altura, int Modulo, int AlturaDasBarras);
    // Fills the elements from the product read; the reference line of its descendants.
    virtual void preenche();
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void qrRelatorioNeedData(bool &MoreData);
    int proximo_ = 0, restantes_ = 0;
};

class T_fmDIProdutosEtiquetas_RL6080 : public T_fmDIProdutosEtiquetas_RL {
    Q_OBJECT
public:
    explicit T_fmDIProdutosEtiquetas_RL6080(QObject *parent = nullptr);
    ~T_fmDIProdutosEtiquetas_RL6080() override;

protected:
    void preenche() override;

private:
    int slotEntrada_ = 0;
};

class T_fmDIProdutosEtiquetas_RL6087 : public T_fmDIProdutosEtiquetas_RL {
    Q_OBJECT
public:
    explicit T_fmDIProdutosEtiquetas_RL6087(QObject *parent = nullptr);
};

class T_fmDIProdutosEtiquetas_RL6089 : public T_fmDIProdutosEtiquetas_RL {
    Q_OBJECT
public:
    explicit T_fmDIProdutosEtiquetas_RL6089(QObject *parent = nullptr);
};

class T_fmDIProdutosEtiquetas_RL0101 : public T_fmDIProdutosEtiquetas_RL {
    Q_OBJECT
public:
    explicit T_fmDIProdutosEtiquetas_RL0101(QObject *parent = nullptr);
};

class T_fmDIProdutosEtiquetas_RL0103 : public T_fmDIProdutosEtiquetas_RL {
    Q_OBJECT
public:
    explicit T_fmDIProdutosEtiquetas_RL0103(QObject *parent = nullptr);
};

class T_fmDIProdutosEtiquetas : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIProdutosEtiquetas(QWidget *parent = nullptr);

    TDBLookupComboBox *lcUnidade, *lcSetor, *lcCategoria, *lcFornecedor;
    QComboBox *cbModelo;
    QRadioButton *rbUma, *rbEstoque;
    QTabWidget *pcEtiquetas;
    QPushButton *buProxima, *buTodos, *buNenhum;
    QTreeWidget *lvEtiquetas;
    QLabel *lbSelecao;

    fmDIProdutosEtiquetas::TCriterios Criterios() const;
    // The layout of a model (310, 420, 415, 101, 301); null for another value.
    static T_fmDIProdutosEtiquetas_RL *Layout(int Modelo);
    // Shows a prepared report: a preview (Tag 0) or the printer (1). Tests put their own.
    static std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

    // Lists the products with stock of the criteria on the page "Etiquetas".
    void ConsultaEstoque();
    // Asks the entry's number of labels.
    void EditaQuantidade(QTreeWidgetItem *Item);

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void novosParametros();
    void recontar();
    void marcaTodos(bool Marca);
    TQuery *qeUnidades_, *qeSetores_, *qeCategorias_, *qeFornecedores_;
    bool abertas_ = false, preenchendo_ = false;
};
