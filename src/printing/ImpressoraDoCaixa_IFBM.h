#pragma once
// ImpressoraDoCaixa_IFBM: the fiscal printer of model 1 (a counter printer), driven through the
// entry points of its maker's library, served on Linux by the emulated fiscal printer.
//
// Every library call answers a return code; the driver reads the acknowledgement and the two
// status bytes after each one (VerificaRetorno) and turns what they say into an error, a
// warning or nothing (VerificaStatus). Amounts go out as digit strings of cents, quantities as
// digit strings of units or thousandths; a value too long for its field is refused before
// anything is sent, so the device never registers a cut number.
//
// Made by Cria (the factory's constructor for model 1): the library is bound, the fiscal base's
// start-up runs, then the driver reads the library folder and the firmware and arms its caches.

#include "platform/BibliotecaFiscal.h"
#include "printing/ImpressoraDoCaixa_IF.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <array>
#include <functional>
#include <memory>

class TImpressoraDoCaixa_IFBM : public TImpressoraDoCaixa_IF {
public:
    TImpressoraDoCaixa_IFBM(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    ~TImpressoraDoCaixa_IFBM() override;

    // Constructs the driver, runs the fiscal base's start-up, then completes the driver.
    static std::unique_ptr<TImpressoraDoCaixa_IFBM> Cria(qint32 Computador, const QString &Impressora,
                                                          qint32 ContaCorrente);

    // ---- Primitives of the fiscal base
    qint16 CodigoDoDriver() override;
    bool CupomAberto() override;
    bool Responde() override;
    bool PoucoPapel() override;
    void ModoRestaurante(bool &Restaurante) override;
    void InternalAbreGaveta() override;
    void IndicadorAuxiliarIF(bool &Indicador) override;
    void IdentificaImpressora(quint8 &Fabricante, QString &NumeroDeSerie) override;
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
    void RecebimentoNaoFiscal(qint16 Natureza, quint8 TipoDeRecibo, qint16 FormaDePagamento,
                              Currency Valor) override;
    void ImprimeRelatorio(const QString &Titulo, const QString &Texto) override;
    void InternalAbreRelatorioGerencial(const QString &Titulo, qint32 &Bloco) override;
    void InternalLinhaRelatorioGerencial(const QString &Texto) override;
    void InternalFechaRelatorioGerencial() override;
    void InternalAbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor) override;
    void InternalLinhaComprovanteVinculado(const QString &Texto) override;
    void InternalFechaComprovanteVinculado() override;

    // ---- The driver's own operations
    // After a library call: a return code of 0 or below raises its text; otherwise the
    // acknowledgement and status bytes are read into the out values.
    void VerificaRetorno(int Retorno, int &Ack, int &St1, int &St2);
    // The acknowledgement and status bytes: NAK ends the program; error bits raise; the
    // fiscal-memory-full bit alone warns (quiet for 33 seconds). Estrito counts the
    // command-not-executed bit.
    void VerificaStatus(int Ack, int St1, int St2, bool Estrito);
    // Both of the above.
    void Verifica(int Retorno, bool Estrito = true);
    // The payment-form name the printer is given for a payment form (a negative code: the
    // payment plan of the opposite code).
    QString FormaDePagamentoDaImpressora(qint16 Codigo);
    // The printer's tax index ("01".."15", "II", "NN", "FF") for a tax code and a rate.
    QString IndiceDaAliquota(const QString &Tributacao, double Aliquota);

    // ---- Formats (pure)
    // The text of a return code below 1.
    static QString TextoDoRetorno(int Retorno);
    // The status texts of the set bits, each after a line feed, in the printer's order.
    static QString TextoDoStatus(int St1, int St2, bool Estrito);
    // The amount of a cash-in or cash-out: cents with a comma before the last two digits
    // ("10,50", ",50").
    static QString TextoDoValor(Currency Valor);
    // The fields of an item sale as the library takes them; a value longer than its field is
    // refused (EImpressoraFiscal naming the item and the field).
    struct TCamposDoItem {
        QString Codigo, Descricao, Aliquota, TipoDeQuantidade, Quantidade, Preco, Desconto;
    };
    // Arredonda: the system's rounding of line totals (the discount is the line's price times its
    // quantity, so rounded, less its total).
    static TCamposDoItem CamposDoItem(const TImpProduto &Produto, const QString &Aliquota, bool UsaReferencia,
                                      bool Arredonda);
    // Whole cents of an amount, the third and fourth decimals dropped.
    static qint64 Centavos(Currency Valor);
    // Item fields as digits: refuses (EImpressoraFiscal) a value longer than its field, naming
    // the item and the field (every driver's digit fields).
    static QString Digitos(qint64 Valor, int Largura, const TImpProduto &Produto, const QString &Campo);

    // The pauses of the driver's waits (300 ms before closing a report): a test puts its own;
    // an empty function restores the real sleep.
    static void SetEspera(std::function<void(int Milissegundos)> Espera);
    static void Espera(int Milissegundos);

    // The library folder (key Path of section Sistema of the library's INI file).
    const QString &PastaDaBiblioteca() const { return FPastaDaBiblioteca; }
    qint32 VersaoDoFirmware() const { return FVersaoDoFirmware; }

protected:
    // Steps after the fiscal base's start-up: the library folder, the firmware, the caches.
    void Conclui();
    // One library entry point, by its name after the maker's prefix (restaurant: the
    // restaurant prefix); a name the library lacks raises "A procedure de impressão '...' não
    // foi encontrada.".
    template <class P>
    P CarregaFuncao(const QString &Nome, bool Restaurante = false) const
    {
        const QString exportado = (Restaurante ? QStringLiteral("Bematech_FIR_") : QStringLiteral("Bematech_FI_")) + Nome;
        try {
            return FBiblioteca->CarregaFuncao<P>(exportado);
        } catch (const Plataforma::EBibliotecaFiscal &e) {
            throw EImpressoraFiscal(e.message());
        }
    }
    // Texts for the library: 8-bit, through the codec.
    static QByteArray Texto8(const QString &Texto);
    static QString De8(const QByteArray &Buffer);
    static QByteArray Buffer(int Tamanho) { return QByteArray(Tamanho, ' '); }

    // The item's discount: its price times its quantity less its total, when positive.
    static Currency DescontoDoItem(const TImpProduto &Produto, bool Arredonda);

    // Wait for the printer to answer before closing a report or a linked receipt.
    void EsperaResposta();
    // The library's coupon cancellation itself (its return code).
    int CancelaCupomDaBiblioteca();

    bool FRestaurante = false;
    QString FPastaDaBiblioteca;
    qint32 FVersaoDoFirmware = 0;

    std::unique_ptr<Plataforma::TBibliotecaFiscal> FBiblioteca;

private:
    void carregaAliquotas();
    void carregaFormas();
    void carregaTotalizadores();
    void verificaSalvoSt2Um(int Retorno);

    bool FCachesArmados = false;
    std::array<double, 15> FAliquotasIcms{};
    std::array<double, 15> FAliquotasIss{};
    bool FAliquotasLidas = false;
    std::array<QString, 16> FTotalizadores;
    bool FTotalizadoresLidos = false;
    std::array<QString, 16> FFormas;
    bool FFormasLidas = false;
    QString FUltimoAviso;
    TDateTime FHoraDoUltimoAviso;

    struct Funcoes35;
    std::unique_ptr<Funcoes35> F;
};
