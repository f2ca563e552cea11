#pragma once
// ImpressoraDoCaixa_IFAF: the fiscal printer of model 250, driven through the entry points of
// its standard library (ECFAFRAC.DLL), served on Linux by the emulated fiscal printer.
//
// Every text argument is a fixed field: a buffer of N + 1 characters, zero-filled, holding at
// most N characters of the text. Amounts go out as amount fields: the amount in cents,
// truncated, zero-padded to 15 digits, a point before the last two ("0000000000012.34").
// Every call answers a code, 0 done; any other code raises the library's own code and message
// (VerificaRetorno). The word TOTAL never reaches the printer in free text: its fifth letter
// goes as "x" (RegraDoTotal).
//
// Made by Cria (the factory's constructor for model 250): the library is loaded and bound, the
// port opened, the printer's state, payment names and features read, then the fiscal base's
// start-up runs.

#include "platform/BibliotecaFiscal.h"
#include "printing/ImpressoraDoCaixa_IF.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <memory>

class TImpressoraDoCaixa_IFAF : public TImpressoraDoCaixa_IF {
public:
    TImpressoraDoCaixa_IFAF(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    // Closes the port and releases the library.
    ~TImpressoraDoCaixa_IFAF() override;

    // Constructs the driver and runs the fiscal base's start-up.
    static std::unique_ptr<TImpressoraDoCaixa_IFAF> Cria(qint32 Computador, const QString &Impressora,
                                                          qint32 ContaCorrente);

    // The port the library opens.
    static constexpr const char *Porta = "COM1";

    // ---- Primitives of the fiscal base
    bool CupomAberto() override;
    void InternalAbreGaveta() override;
    void DataHora(TDateTime &DataHora) override;
    void Truncamento(bool &Arredonda) override;
    void InternalColunas(qint32 &Colunas) override;
    void SubTotalDoCupom(Currency &SubTotal) override;
    void InternalNumeroDoCupom(qint32 &Cupom) override;
    void InternalLeituraX() override;
    void InternalReducaoZ() override;
    void InternalLeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal) override;
    void InternalAbreCupom() override;
    void InternalVendeItem(const TImpProduto &Produto) override;
    void InternalAcrescimoDesconto(Currency Acrescimo, Currency Desconto) override;
    void InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor) override;
    void InternalFechaCupom(const TImpDocumento &Documento, const QString &Texto) override;
    void InternalCancelaItem(qint32 Numero, const TImpProduto &Produto) override;
    void InternalCancelaCupom() override;
    void InternalSuprimento(quint8 FormaDePagamento, Currency Valor) override;
    void InternalSangria(quint8 FormaDePagamento, Currency Valor) override;
    void ImprimeRelatorio(const QString &Titulo, const QString &Texto) override;
    void InternalAbreRelatorioGerencial(const QString &Titulo, qint32 &Bloco) override;
    void InternalLinhaRelatorioGerencial(const QString &Texto) override;
    void InternalFechaRelatorioGerencial() override;
    void InternalAbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor) override;
    void InternalLinhaComprovanteVinculado(const QString &Texto) override;
    void InternalFechaComprovanteVinculado() override;

    // ---- The driver's own operations
    // A code other than 0 raises "Desculpe, a impressora fiscal retornou o erro: '<code>
    // <message>'.\r\nAo executar a função: '<exported name>'.\r\n\r\nNão é possível concluir o
    // comando.", with the library's code and message.
    void VerificaRetorno(int Codigo, void (*Funcao)());
    // The printer's name for a payment form (a code above 0) or a payment kind (0 or below);
    // refused (EImpressoraFiscal) when the printer holds no payment form of that kind.
    QString FormaDePagamentoDaImpressora(qint16 Codigo);
    // The printer's answer to an information code ("001", "017", "020", "023").
    QString LeInformacao(const QString &Codigo);
    // A number read from the printer's feature string at its position (1-based).
    int Feature(int Posicao) const;
    const std::array<QString, 16> &FormasDaImpressora() const { return FFormas; }

    // ---- Formats (pure)
    // A fixed field of N characters: N + 1 bytes, zero-filled, at most N characters of the text.
    static QByteArray Campo(const QString &Texto, int N);
    // The amount field of a value: cents truncated, 15 digits, a point before the last two;
    // refused (EImpressoraFiscal) when the value does not fit.
    static QString CampoDeValor(Currency Valor);
    // The quantity of an item: rounded to 4 decimals, truncated to 2, as an amount field.
    static QString CampoDeQuantidade(double Quantidade);
    // The product code in Largura digits; refused (EImpressoraFiscal naming the item) when longer.
    static QString CodigoDoProduto(const TImpProduto &Produto, int Largura);
    // The printer's tax code of a taxation code and rate ("M1800", "S0500", "MI00", "MF00",
    // "MN00"); refused (EImpressoraFiscal naming it) for a taxation code the printer has no
    // code for.
    static QString CodigoDaAliquota(const QString &Tributacao, double Aliquota);
    // A line with the fifth letter of the first "TOTAL" (any case) made "x".
    static QString RegraDoTotal(const QString &Linha);
    // The name of a payment kind ("Tíquete;Ticket": two alternatives); "Outros" for any other.
    static QString NomeDaEspecie(int Especie);
    // The date the Z reduction is sent with: yesterday's before 08:00, else today's.
    static QDate DataDaReducao(TDateTime Agora);
    // The line of a cash-in or cash-out voucher at a line width.
    static QString LinhaDeValor(Currency Valor, int Colunas);

private:
    template <class P>
    P liga(const char *Nome);
    void movimento(const QString &Titulo, Currency Valor);

    std::unique_ptr<Plataforma::TBibliotecaFiscal> FBiblioteca;
    QStringList FNomesDasFuncoes;            // exported names, in binding order
    QList<void (*)()> FEnderecos;           // their addresses, same order
    std::array<QString, 16> FFormas;         // the printer's payment names (at most 20 characters)
    std::array<int, 37> FFeatures{};         // by position (1-based)

    struct Funcoes29;
    std::unique_ptr<Funcoes29> F;
};
