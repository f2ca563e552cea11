#pragma once
// fmDSPreVendasProdutos: what every order entry of a tab shares, over the line entry: the
// service kind of the window, loading a saved order, the line rules of a tab (kilogram
// quantities, notes, the price box, the highest price of fractional items, the related
// products of a composition), the supervisor's authorisation of changes to a saved order, the
// checks against other stations and the production tickets to print again. The concrete forms
// (in house, delivery) write the tab in their Gravar.

#include "core/db/Autorizacao.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "tabs/fmDSL.h"

#include <QtCore/QList>
#include <QtCore/QVariant>

namespace fmDSPreVendasProdutos {

// Opens the order entry of service kind Forma (1 to 5 in house, 6 and 7 delivery and
// pre-order) in Modo 1 (new orders), 2 (edit of order Pedido of tab Lancamento) or 4 (view),
// modally. True when at least one order was confirmed; Lancamento then holds the tab last
// saved. Another kind raises "Condição inválida." and opens nothing.
bool ProcPedido(int Forma, int Modo, qint32 &Lancamento, qint32 Pedido);

} // namespace fmDSPreVendasProdutos

class T_fmDSPreVendasProdutos : public T_fmDSL {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasProdutos(QWidget *parent = nullptr);
    ~T_fmDSPreVendasProdutos() override;

    // One change collected while a saved order is edited, authorised on confirmation.
    struct TAuditoriaPendente {
        QString Tabela;     // 32
        QString Operacao;   // 32: "Edição" or "Exclusão"
        QString Texto;      // up to 4,096
        QString Usuario;    // 60
        QString Motivo;     // 120
    };
    // A production sector and its printer touched by a line.
    struct TProducao {
        qint16 Setor = 0;
        qint32 Impressora = 0;
        bool operator==(const TProducao &) const = default;
    };

    // The service kind, 1 to 7.
    int FormaDeAtendimento = 0;
    // The tab and the order; 0 for a new order until it is saved.
    qint32 Lancamento = 0;
    qint32 Pedido = 0;

    FuncoesInfo::TInfoTipoAtendimento InfoTipo;
    FuncoesGrava::TInfoLancamento InfoLancamento;
    FuncoesInfo::TInfoAtendimento InfoAtendimento;
    FuncoesGrava::TInfoPedido InfoPedido;

    QList<TAuditoriaPendente> AuditoriasPendentes;
    QList<TProducao> ProducaoAReimprimir;
    // What the supervisor authorised on the last confirmation: written with the order.
    QList<fmDLSenha::TAutorizacao> Autorizadas;

    TDBEdit *edObservacoes;

    // The tab's Tipo base code of the window's kind.
    int TipoBase() const;
    // The environment of the window's kind and a service number (0 for none).
    qint32 Ambiente(qint32 Atendimento) const;
    // The (sector, printer) pair of a product in the environment of the tab's kind and number.
    TProducao ProducaoDoProduto(qint32 Produto) const;
    void AdicionaProducao(qint32 Produto);
    // The texts of an "Edição" and an "Exclusão" entry of a stored line.
    QString SubEdit(qint16 Item);
    QString SubExcluir(qint16 Item);

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void buCancelarClick() override;

    void tbPedidosNewRecord(TDataSet *DataSet) override;
    void tbPedidosBeforePost(TDataSet *DataSet) override;
    void tbProdutosBeforePost(TDataSet *DataSet) override;
    void tbProdutosAfterPost(TDataSet *DataSet) override;
    void tbProdutosAfterEdit(TDataSet *DataSet) override;
    void tbProdutosAfterScroll(TDataSet *DataSet) override;
    void cgProdutosEnter() override;

    // The service number typed in the form, when it has one (the in-house form's box).
    virtual bool TemAtendimento() const { return false; }
    virtual qint32 AtendimentoDigitado() const { return 0; }
    virtual QWidget *CaixaDoAtendimento() const { return nullptr; }
    // The service number the tab's production is looked up with.
    qint32 AtendimentoDaProducao() const;

    // The lines of the tab posted or deleted: the highest-price rule, the related products.
    void SubMaiorPreco();
    void SubProdutosRelacionados();
    // The price box as the cash printer and the line's product allow.
    void SubPreco();
    // The typing order: the descendant's header boxes, the line's boxes, the totals, OK and
    // Cancel.
    void OrdenaTabulacao(const QList<QWidget *> &Cabecalho);
    // The tickets of the order just saved on tab Comanda: all of a new order (Modo 1); of an
    // edited one, after "Você deseja reimprimir a produção?", a replacement per sector and
    // printer touched. A printer failing is told once; the order stays saved.
    void ImprimeProducao(const FuncoesGrava::TInfoLancamento &Comanda);

private:
    void carregaPedido();
    void linhaExcluindo();
    void qdeSetText(TField *Sender, const QString &Text);
    void observacoesSetText(TField *Sender, const QString &Text);
    bool autoriza(const QString &Operacao, const QString &Direito);

    // The values of every field of the line whose edit started (edit mode only).
    QVariantList antigos_;
    // The items of the saved order as loaded: the lines an "Exclusão" describes.
    QList<qint16> carregados_;
    bool linhaNovaDoOperador_ = false;
};
