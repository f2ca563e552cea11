#pragma once
// ImpressoraDoCaixa_IFBMRE: the fiscal printer of model 2, the restaurant printer that keeps
// the open tables in its own memory. Items are registered into a table (a table conference),
// the fiscal coupon of a table takes what the table holds, and items and whole tables move
// between tables. Everything else is the model 1 driver's.
//
// A launch names its printer table: its attendance when that is a table (1 to 9000), else a
// number from 9000 to 9999 taken from the launch code. Two open launches never share one: a
// launch whose number another open launch already holds gets the next free number, and the map
// of launches to numbers is kept in this computer's local settings until the table is closed,
// cleared or moved, so a restart finds the same numbers.
//
// The table operations of the cash printer name a table by its launch code (the attendance is
// read from the launch).

#include "printing/ImpressoraDoCaixa_IFBM.h"

#include <QtCore/QList>
#include <QtCore/QMap>

class TImpressoraDoCaixa_IFBMRE : public TImpressoraDoCaixa_IFBM {
public:
    // One product of a table as the printer holds it.
    struct TItemDaMesa {
        qint32 Produto = 0;
        QString Descricao;    // at most 17 characters
        QString Aliquota;     // empty until needed
        double Quantidade = 0;   // net of cancellations
        Currency Preco;
        Currency Desconto;
    };

    TImpressoraDoCaixa_IFBMRE(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    // The exit sweep: the tables the printer still holds open are cancelled.
    ~TImpressoraDoCaixa_IFBMRE() override;

    static std::unique_ptr<TImpressoraDoCaixa_IFBMRE> Cria(qint32 Computador, const QString &Impressora,
                                                            qint32 ContaCorrente);

    // ---- Primitives
    void ModoRestaurante(bool &Restaurante) override;
    void InternalConfereMesa(qint32 Atendimento, qint32 Lancamento, bool &Confere) override;
    // Item: the product code; the tables: launch codes.
    void InternalTransfereItem(qint32 Item, double Quantidade, qint32 MesaOrigem, qint32 MesaDestino) override;
    void InternalTransfereMesa(qint32 MesaOrigem, qint32 MesaDestino) override;
    void InternalLimpaMesa(qint32 Mesa) override;
    void InternalCancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade) override;
    void InternalRelatorioDeMesasAbertas() override;
    void InternalImprimeCardapio() override;
    void InternalAbreCupom() override;
    void InternalVendeItem(const TImpProduto &Produto) override;
    void RegistraVendaDaMesa() override;
    void InternalAcrescimoDesconto(Currency Acrescimo, Currency Desconto) override;
    void InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor) override;
    void InternalFechaCupom(const TImpDocumento &Documento, const QString &Texto) override;
    void InternalCancelaItem(qint32 Numero, const TImpProduto &Produto) override;

    // ---- Tables
    // The printer table of an attendance and a launch, by the rule alone: 0 for neither, the
    // attendance from 1 to 9000, else 9000 plus the launch code's last three digits.
    static qint32 NumeroDaMesa(qint32 Atendimento, qint32 Lancamento);
    // The table this launch uses in the printer: the rule's number, or for a table numbered
    // from the launch code, the number the launch holds or else the first one no other open
    // launch holds (Reservar keeps it for the launch).
    static qint32 MesaDaImpressora(qint32 Atendimento, qint32 Lancamento, bool Reservar);
    // The launch no longer holds a table number; the whole map at once.
    static void liberaMesa(qint32 Lancamento);
    static void gravaMapa(const QMap<qint32, qint32> &Mapa);
    // Reads a table (Produto 0: all products) into ItensDaMesa; true when it holds any.
    bool LeMesa(qint32 Atendimento, qint32 Lancamento, qint32 Produto);
    const QList<TItemDaMesa> &ItensDaMesa() const { return FItens; }

    // The quantity as the library takes it: three decimals, always with a comma.
    static QString TextoDaQuantidade(double Quantidade);
    // The open tables named by the open-tables report the library writes.
    static QList<qint32> MesasAbertas(const QString &Relatorio);
    // The records of a table in the answer file of a table reading.
    static QList<TItemDaMesa> LeRegistros(const QString &Texto, qint32 Mesa, qint32 Produto);

    // The launch-to-table map, as kept in the local settings ("launch=table;...").
    static QMap<qint32, qint32> MapaDeMesas();

private:
    struct Funcoes13;
    std::unique_ptr<Funcoes13> R;
    bool FConstruido = false;
    bool FCupomAberto = false;
    QList<TItemDaMesa> FItens;

    bool conferencia() const;
    qint32 atendimentoDoLancamento(qint32 Lancamento);
    QString arquivoDeRetorno() const;
    void excluiRetorno(const QString &Caminho);
    QByteArray esperaRetorno(const QString &Caminho, qint64 Maximo);
    void preencheAliquota(TItemDaMesa &Item);
    void cancelaItemDaMesa(qint32 Atendimento, qint32 Lancamento, qint32 Produto, double Quantidade);
    // Cancels that quantity of the held item on the printer's table (device errors raise).
    void cancelaNaImpressora(qint32 Mesa, TItemDaMesa &Item, double Quantidade);
    // Cancels the whole held item; a device failure only warns, naming the item.
    void cancelaOuAvisa(qint32 Mesa, TItemDaMesa &Item);
    void varreMesasAbertas();
    // The item arguments of the restaurant calls.
    struct TArgumentos {
        QByteArray Mesa, Codigo, Descricao, Aliquota, Quantidade, Preco, Desconto;
    };
    TArgumentos argumentos(qint32 Mesa, const TItemDaMesa &Item, double Quantidade,
                           const TImpProduto *Origem = nullptr);
};
