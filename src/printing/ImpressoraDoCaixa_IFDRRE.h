#pragma once
// ImpressoraDoCaixa_IFDRRE: the fiscal printer of model 21, the restaurant printer of model 20's
// library. The printer keeps a menu (a product is sold only once it is in the menu, codes up to
// 999), open tables with their items, the bill printed for checking, counter coupons for sales
// without a table and the coupon of a table. Everything else is the model 20 driver's, built as
// its restaurant variant.
//
// A launch names its printer table by model 2's rule (ImpressoraDoCaixa_IFBMRE::MesaDaImpressora):
// its attendance when that is a table, else a number from 9000 that no other open launch holds.
// Table 0 is a counter sale. The menu list mirrors the printer's menu: read once, extended
// product by product, emptied when a Z reduction clears the printer's menu.
//
// The library answers its serial functions in the file "retorno.txt" of the library folder; an
// answer that does not appear is a device error, never an empty menu or table.

#include "printing/ImpressoraDoCaixa_IFDR.h"

#include <QtCore/QList>

class TImpressoraDoCaixa_IFDRRE : public TImpressoraDoCaixa_IFDR {
public:
    struct TProdutoDoCardapio {
        qint32 Codigo = 0;
        QString Descricao;    // at most 20 characters
        Currency Preco;
        QString Aliquota;     // the tax index
    };
    struct TItemDaMesa {
        qint32 Produto = 0;
        double Quantidade = 0;   // registered less cancelled
        Currency Desconto;
    };

    TImpressoraDoCaixa_IFDRRE(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    // The exit sweep: every table the printer still holds open is closed and cancelled.
    ~TImpressoraDoCaixa_IFDRRE() override;

    static std::unique_ptr<TImpressoraDoCaixa_IFDRRE> Cria(qint32 Computador, const QString &Impressora,
                                                            qint32 ContaCorrente);

    // ---- Primitives (the table operations name tables by launch code)
    void ModoRestaurante(bool &Restaurante) override;
    void InternalConfereMesa(qint32 Atendimento, qint32 Lancamento, bool &Confere) override;
    void InternalTransfereItem(qint32 Item, double Quantidade, qint32 MesaOrigem, qint32 MesaDestino) override;
    void InternalTransfereMesa(qint32 MesaOrigem, qint32 MesaDestino) override;
    void InternalLimpaMesa(qint32 Mesa) override;
    void InternalCancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade) override;
    void InternalRelatorioDeMesasAbertas() override;
    void InternalImprimeCardapio() override;
    void InternalReducaoZ() override;
    void InternalAbreCupom() override;
    void InternalVendeItem(const TImpProduto &Produto) override;
    void RegistraVendaDaMesa() override;
    void InternalAcrescimoDesconto(Currency Acrescimo, Currency Desconto) override;
    void InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor) override;
    void InternalFechaCupom(const TImpDocumento &Documento, const QString &Texto) override;
    void InternalCancelaItem(qint32 Numero, const TImpProduto &Produto) override;
    void InternalCancelaCupom() override;

    // ---- Menu and tables
    // The printer table of an attendance and a launch (Reservar keeps a number from 9000 for
    // the launch).
    static qint32 NumeroDaMesa(qint32 Atendimento, qint32 Lancamento, bool Reservar);
    // Reads the printer's menu into the list while the list is empty.
    void LeCardapio();
    // Puts a product in the printer's menu unless it is there; a code above 999 is refused.
    void AdicionaAoCardapio(qint32 Codigo, const QString &Descricao, Currency Preco, const QString &Tributacao,
                            double Aliquota);
    // Reads a table (Produto 0: all) into ItensDaMesa; true when any record counted.
    bool LeMesa(qint32 Atendimento, qint32 Lancamento, qint32 Produto);
    const QList<TProdutoDoCardapio> &Cardapio() const { return FCardapio; }
    const QList<TItemDaMesa> &ItensDaMesa() const { return FItens; }

    // ---- Formats (pure)
    // The records of the answer files.
    static QList<TProdutoDoCardapio> LeRegistrosDoCardapio(const QString &Texto);
    static QList<TItemDaMesa> LeRegistrosDaMesa(const QString &Texto, qint32 Produto);
    static QList<qint32> LeMesasAbertas(const QString &Texto);
    // The closing text of a bill: the surcharge line, then the discount line, then a blank.
    static QString TextoDaConferencia(Currency Acrescimo, Currency Desconto, int Colunas);

private:
    struct FuncoesDoRestaurante;
    std::unique_ptr<FuncoesDoRestaurante> R;
    bool FConstruido = false;
    QList<TProdutoDoCardapio> FCardapio;
    QList<TItemDaMesa> FItens;
    Currency FAcrescimo, FDesconto;

    bool conferencia() const;
    qint32 mesaDoDocumento(bool Reservar) const;
    QString arquivoDeRetorno() const;
    bool excluiRetorno(const QString &Caminho);
    QByteArray leRetorno(const QString &Caminho, qint64 Maximo);
    void cancelaItemDaMesa(qint32 Atendimento, qint32 Lancamento, qint32 Produto, double Quantidade);
    void varreMesasAbertas();
};
