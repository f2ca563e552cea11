#pragma once
// fmCNProdutos: the product register ("Produtos e Serviços"), one row of Produtos per item the
// house sells, buys, makes, stocks or charges, with its distribution over branches and rooms,
// its supplier and recipe lines, its monthly cost history and its stock now.
//
// The window (fmCNProdutos.cpp) builds the pages and keeps the control rules: what a type, the
// sale flag, the tax situation and the unit factor allow, the price edits of the price tables
// in use, the cost and ideal prices. Saving and deleting (fmCNProdutosGravacao.cpp) check the
// row, ask about pending sales and write the product, the commission of its pending sales and
// the distribution rows of a new product in one transaction; a deletion moves the product's
// references to another product when the operator chooses one and removes it with its side
// rows in one transaction too.

#include "shell/fmCN.h"

#include <QtCore/QList>
#include <QtCore/QVariant>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBMemo;
class TMemTable;
class TQuery;
namespace DataBase {
class TTransacao;
}

class T_fmCNProdutos : public T_fmCN {
    Q_OBJECT
public:
    explicit T_fmCNProdutos(QWidget *parent = nullptr);
    ~T_fmCNProdutos() override;

    // The Status bits the option boxes edit; a save keeps every other bit of the row.
    static constexpr int BitsDasOpcoes = 32 | 128 | 4096 | 16384 | 32768 | 65536;
    // The Status a save writes: the bits this window does not edit as they were, the option
    // bits as ticked.
    static int StatusGravado(int Anterior, int Opcoes) { return (Anterior & ~BitsDasOpcoes) | (Opcoes & BitsDasOpcoes); }

    // Puts the first free product code into Field: from Start when it is above 0, else from the
    // code after the most recently included product's.
    static void SugereCodigo(TField *Field, qint32 Start);
    // The order lines of the product in sales still open (outgoing orders of tabs and sales
    // nobody is closing); with SemComissao only those not yet commissioned (bit 64).
    static int VendasPendentes(qint32 Produto, bool SemComissao);
    // Marks the pending sale lines of the product as commissioned, inside the caller's
    // transaction; the number of lines changed must be Esperadas, otherwise "Registro não
    // encontrado." is raised (another workstation changed the sales since they were counted).
    static void ComissionaVendasPendentes(qint32 Produto, int Esperadas);

    // ---- pages
    QWidget *tsFiscal, *tsObservacoes, *tsVendas, *tsDistribuicao, *tsFornecedores, *tsComposicao, *tsPrecos,
        *tsEstoque;
    // ---- general page
    TDBEdit *edCodigo, *edDescricao, *edApelido;
    TDBLookupComboBox *cbTipo, *cbCategoria, *cbSetor, *cbImpressora;
    TDBCheckBox *chAtivo, *chFracionado, *chComandaDobrada, *chDisponivel, *chComissionado, *chConsignado;
    TDBComboBox *cbUNA, *cbUNE;
    TDBEdit *edUNAFator, *edPeso, *edPercentualDeCusto, *edPrecoDeCusto, *edPrecoDeCompra, *edLucroPercentual,
        *edPrecoIdeal, *edEstoqueMinimo, *edEstoqueMaximo, *edValidade, *edValorCalorico, *edAliquota;
    TDBEdit *edPrecoDeVenda, *edPrecoDeVenda2, *edPrecoDeVenda3, *edPrecoDeVenda4, *edPrecoDeVenda5;
    QLabel *laPrecoDeVenda, *laPrecoDeVenda2, *laPrecoDeVenda3, *laPrecoDeVenda4, *laPrecoDeVenda5;
    TDBLookupComboBox *cbTributacao;
    TDBCheckBox *cbImprimirAProducao;
    // The option boxes of Status and the week days of Dias: not bound to a field.
    QCheckBox *chConfirmarQDE, *chEditarPreco, *chImprimirSempre, *chQdeNegativa, *chMaiorPreco, *chImprimirSeparado;
    QCheckBox *chD1, *chD2, *chD3, *chD4, *chD5, *chD6, *chD7;
    // ---- fiscal page
    TDBLookupComboBox *cbOrigem, *cbCSTICMS, *cbCSTIPI, *cbCSTPIS, *cbCSTCONFINS;
    TDBEdit *edAliquotaICMS, *edAliquotaIPI, *edAliquotaPIS, *edAliquotaCONFINS, *edCFOP, *edEAN, *edNCM, *edCEST;
    // ---- preparation page
    TDBMemo *meObservacoes;
    QList<TDBLookupComboBox *> lcObservacoes;   // lcObservacao1 to lcObservacao8
    // ---- distribution, suppliers, recipe, prices, stock
    TQuery *qeAmbientes, *qeUnidades;
    TMemTable *tbAmbientesNovos, *tbUnidadesNovas;   // the pending rows of a product being inserted
    TDataSource *dsAmbientes, *dsUnidades;
    TDBGrid *grAmbientes, *grUnidades;
    TQuery *qeFornecedores, *qeComposicao, *qeComposicoes2, *qeProdutos_Precos, *qeEstoque;
    TDataSource *dsFornecedores, *dsComposicao, *dsComposicoes2, *dsProdutos_Precos, *dsEstoque;
    TDBGrid *grFornecedores, *grComposicao, *grComposicoes2, *grProdutos_Precos, *grEstoque;
    QLabel *laPrecosRodape, *laEstoqueTotal;
    QAction *acComposicaoNovo, *acComposicaoEditar, *acComposicaoExcluir;
    QAction *acFornecedoresNovo, *acFornecedoresEditar, *acFornecedoresExcluir;
    QAction *acEsteProduto, *acVariosProdutos, *acExtrato;
    QMenu *pmImprimir;

    // The SQL of the export (the price columns in use among the others).
    static QString SQLDaExportacao();
    // The SQL of the stock page for the product now.
    static QString SQLDoEstoque(qint32 Produto);
    // The SQL of the cost history page.
    static QString SQLDosPrecos();

    // The loaded product's code (0 when none).
    qint32 CodigoCarregado() const;
    // Opens the statement of the stock line under the grid's cursor (the "Extrato" link).
    void AbreExtrato();
    // What a line button does: Botao is 10 + (1 Novo, 2 Editar, 3 Excluir) for the supplier
    // lines, 20 + the same for the recipe lines. Refused while no product is loaded or the
    // product is being inserted.
    void AbreLinhas(int Botao);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void ControlEnter(QWidget *Sender) override;
    void buOKClick() override;
    void buCancelarClick() override;
    void dsDadosDataChange(TField *Field) override;
    void qeDadosAfterPost(TDataSet *DataSet) override;
    void qeDadosBeforeDelete(TDataSet *DataSet) override;
    void acExcluirExecute() override;
    void acMSExcelExecute() override;
    void pcCamposChange() override;

private:
    // window (fmCNProdutos.cpp)
    void criaCampos();
    void criaPaginaGeral();
    void criaPaginaFiscal();
    void criaPaginasOcultas();
    void criaDistribuicao();
    void criaFornecedoresEComposicao();
    void criaPrecosEEstoque();
    void aplicaRegras(TField *Field);
    void carregaOpcoes();
    void mostraPaginas();
    void habilitaLinhas();
    void sugerePreco(TDBEdit *Edit);
    void calculaPrecos(TDataSet *DataSet);
    void carregaListas();
    void carregaProduto(qint32 Codigo);
    int opcoesMarcadas() const;
    int diasMarcados() const;

    // saving and deleting (fmCNProdutosGravacao.cpp)
    void qeDadosNewRecord(TDataSet *DataSet);
    void qeDadosAfterInsert(TDataSet *DataSet);
    void qeDadosCodigoSetText(TField *Sender, const QString &Text);
    void qeDadosAfterEdit(TDataSet *DataSet);
    void qeDadosBeforePost(TDataSet *DataSet);
    void qeDadosAfterCancel(TDataSet *DataSet);
    void qeDadosAfterDelete(TDataSet *DataSet);
    // The references and side rows of a deletion, in the transaction that deletes the row.
    void preparaExclusao(TDataSet *DataSet);
    void descartaPendentes();
    void gravaDistribuicao(qint32 Codigo);
    void abreDialogosDeLinhas();

    std::unique_ptr<DataBase::TTransacao> transacao_;
    bool pendentes_ = false;         // the distribution grids show the pending rows of a new product
    bool comissionar_ = false;       // the operator agreed to commission the pending sales
    int comissionaveis_ = 0;
    int paginaAnterior_ = 0;
    bool carregandoOpcoes_ = false;
    QList<std::pair<qint16, qint16>> ambientes_;   // (branch, room) of every room of every branch
    QList<qint16> unidades_;
};
