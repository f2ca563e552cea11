#pragma once
// fmDSL: the window in which one order of product lines is typed. The order (tbPedidos, one
// row) and its lines (tbProdutos) live in memory until the order is confirmed; the window owns
// what every kind of line entry shares (the product typed through the product entry, quantity
// proposals and checks, the line total, item numbering, the order totals, the checks made on
// confirmation and the order-line records), and writes nothing itself: confirming ends in
// Gravar, which each descendant overrides with its own save.
//
// Descendants set Finalidade, UsarAmbiente, PerguntarImpressao and ExigirProdutos before
// calling the inherited FormCreate, NivelDePreco when the price level is known and Modo before
// the window shows; they chain the handlers below, calling the base one where they need it.

#include "records/FuncoesGravaPedidos.h"
#include "shell/fmDL.h"

#include <QtCore/QSet>

class QHBoxLayout;
class QLabel;
class TDataSet;
class TDataSource;
class TDBCtrlGrid2;
class TDBEdit;
class TDBNumericEdit;
class TField;
class TMemTable;

class T_fmDSL : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDSL(QWidget *parent = nullptr);
    ~T_fmDSL() override;

    // The product-entry purpose (FuncoesBusca::TFinalidade): 2 sale, 8 stock count.
    quint8 Finalidade = 0;
    // 1 new order, 2 edit of a saved order, 4 view only.
    int Modo = 1;
    // +1, -1 or 0, set on show from Finalidade (-1 for a sale).
    int Natureza = 0;
    // The sale price table handed to the product entry.
    qint16 NivelDePreco = 0;
    // Each line's sector comes from the product's environment record.
    bool UsarAmbiente = false;
    // An order without lines: 1 refused, 0 asked, -1 accepted.
    int ExigirProdutos = 1;
    bool PerguntarImpressao = true;
    // Whether the order note is to be printed; descendants read it in Gravar.
    bool ImprimirNota = true;
    // After a new line is posted a blank one is inserted on top of the grid.
    bool InsercaoContinua = true;
    // Lines filled by code: numbering, recalculation and checks are skipped.
    bool Carregando = false;
    // Last item number given in the order.
    qint16 UltimoItem = 0;

    TMemTable *tbPedidos;
    TDataSource *dsPedidos;
    TMemTable *tbProdutos;
    TDataSource *dsPedidos_Produtos;

    TDBCtrlGrid2 *cgProdutos;
    TDBEdit *edSequencial;
    TDBEdit *edProduto;
    TDBEdit *edProdutoDes;
    TDBNumericEdit *edQDE;
    TDBEdit *edUN;
    TDBNumericEdit *edPreco;
    TDBNumericEdit *edPrecoTotal;
    TDBNumericEdit *edItens;
    TDBNumericEdit *edSubTotal;

    // Recomputes SubTotal and Itens from all lines, keeping the current line; nothing while
    // Carregando or while the order row is not being edited or inserted.
    void AtualizarTotais();
    // One record per line (only those of Pedido unless it is -1), each followed by its
    // components when the product's composition leaves stock; Total gets the order's total.
    void GetItensDoPedido(FuncoesGrava::TAInfoPedido_Produto &Itens, qint32 Pedido, qint16 Setor, Currency &Total,
                          qint32 Ambiente);

protected:
    // Adds a box at the end of the line row, sharing the row's free width with the
    // description, and its title over it in the grid's titles.
    void AcrescentaColuna(QWidget *Caixa, const QString &Titulo);

    // Field tag bits of the shared field preparation: 1 zero is a value, 2 signed.
    static constexpr int ZeroEhValor = 1;
    static constexpr int ComSinal = 2;

    // Keeps a dataset's controls still for a scope; with mantemALinha the row current at the
    // start is current again at the end (through a bookmark).
    class TLinhasSuspensas {
    public:
        explicit TLinhasSuspensas(TDataSet *ds, bool mantemALinha = true);
        ~TLinhasSuspensas();
        TLinhasSuspensas(const TLinhasSuspensas &) = delete;
        TLinhasSuspensas &operator=(const TLinhasSuspensas &) = delete;

    private:
        TDataSet *ds_;
        qint64 marca_ = 0;
    };

    // A box of the window bound to a field of a source.
    template <typename Edit>
    static Edit *Caixa(QWidget *parent, const QString &nome, TDataSource *fonte, const QString &campo)
    {
        auto *e = new Edit(parent);
        e->setObjectName(nome);
        e->SetDataSource(fonte);
        e->SetDataField(campo);
        return e;
    }

    // Writes the confirmed order: called once per confirmation, lines sorted in item order,
    // no transaction open. Raising keeps the order and its lines on screen.
    virtual void Gravar() {}

    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void ControlEnter(QWidget *Sender) override;
    void closeEvent(QCloseEvent *event) override;
    void buOKClick() override;
    void buCancelarClick() override;

    // The datasets' and fields' handlers, in the order the window wires them.
    virtual void tbPedidosNewRecord(TDataSet *DataSet);
    virtual void tbPedidosBeforePost(TDataSet *DataSet);
    virtual void tbProdutosNewRecord(TDataSet *DataSet);
    virtual void tbProdutosBeforePost(TDataSet *DataSet);
    virtual void tbProdutosAfterPost(TDataSet *DataSet);
    virtual void tbProdutosBeforeCancel(TDataSet *DataSet);
    virtual void tbProdutosAfterEdit(TDataSet *DataSet);
    virtual void tbProdutosAfterInsert(TDataSet *DataSet);
    virtual void tbProdutosAfterDelete(TDataSet *DataSet);
    virtual void tbProdutosAfterScroll(TDataSet *DataSet);
    virtual void ProdutoSetText(TField *Sender, const QString &Text);
    virtual void QDEValidate(TField *Sender);
    virtual void PrecoOuQDEChange(TField *Sender);
    virtual void TotalSetText(TField *Sender, const QString &Text);
    virtual void edQDEEnter();
    virtual void edProdutoExit();
    virtual void cgProdutosEnter();

    // The line total of the current line from its quantity and price.
    void CalculaTotal();
    // Sorts the lines on "Pedido;Produto" and numbers them 1, 2, 3 in that order.
    void SubOrdemPorCodigo();

    // The line being posted is a new one typed by the operator: after it, a blank one is put
    // on top. Lines a descendant posts from its after-post keep it as it was.
    bool linhaNova_ = false;

private:
    void novoPedido();
    void cgProdutosKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    // Drops the focus from the active control; false when that control kept it.
    bool soltaOFoco();
    // The products of the lines whose composition leaves stock (none when compositions do not).
    QSet<qint32> produtosComComponentes();

    QLabel *lbItens_;
    QLabel *lbTotal_;
    QHBoxLayout *titulos_ = nullptr;   // the titles over the grid's boxes
    // The line posted by the last key in the grid was followed by a new blank line.
    bool inseriuEmBranco_ = false;
    // The installation's setting that renumbers the lines by product code on confirmation,
    // read once per window (-1 not yet).
    int renumerarPorCodigo_ = -1;
};
