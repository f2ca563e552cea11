#pragma once
// ImpressoraDoCaixa_IFDR: the fiscal printer of model 20, driven through the entry points of its
// maker's library (DARUMA32.DLL), served on Linux by the emulated fiscal printer. The restaurant
// printer of model 21 (ImpressoraDoCaixa_IFDRRE) derives from it: built as the restaurant
// variant, the driver binds the library's restaurant forms, reads the restaurant table of
// extended errors, leaves an open coupon at start to the variant and clears the printer's menu
// after a Z reduction.
//
// After every library call the driver checks the return code, then the acknowledgement and the
// two status bytes (VerificaStatus): error bits raise with the printer's extended error, paper
// running low warns, a NAK ends the program. Amounts go out as digit strings of cents; a value
// too long for its field, a tax rate the printer lacks, is refused before anything is sent.
//
// Made by Cria: the library is loaded and bound, the fiscal base's start-up runs, then the
// printer is brought to rest, the firmware is read and the caches are armed.

#include "platform/BibliotecaFiscal.h"
#include "platform/BibliotecaFiscalModelo20.h"
#include "printing/ImpressoraDoCaixa_IF.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <functional>
#include <memory>

class TImpressoraDoCaixa_IFDR : public TImpressoraDoCaixa_IF {
public:
    TImpressoraDoCaixa_IFDR(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    ~TImpressoraDoCaixa_IFDR() override;

    static std::unique_ptr<TImpressoraDoCaixa_IFDR> Cria(qint32 Computador, const QString &Impressora,
                                                          qint32 ContaCorrente);

    // ---- Primitives of the fiscal base
    bool CupomAberto() override;
    bool Responde() override;
    bool PoucoPapel() override;
    void InternalAbreGaveta() override;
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
    // A library call's return code, then the acknowledgement and status bytes: error texts
    // raise (with the extended error), paper running low warns (quiet for 33 seconds), a NAK
    // shows its box and raises with the program ending. Estrito counts the
    // command-not-executed bit.
    void VerificaStatus(int Retorno, bool Estrito = true);
    // The payment-form name the printer is given (a negative code: the payment plan of the
    // opposite code); a card form the printer lacks goes as "Cartao".
    QString FormaDePagamentoDaImpressora(qint16 Codigo);
    // The printer's tax index ("01".."15", "II", "NN", "FF"); a rate the printer lacks is refused.
    QString IndiceDaAliquota(const QString &Tributacao, double Aliquota);

    // ---- Texts (pure)
    // The text of a return code (empty for 1 and codes without one).
    static QString TextoDoRetorno(int Retorno);
    // The status texts of the set bits, each after a line feed, in the printer's order.
    static QString TextoDoStatus(int St1, int St2, bool Estrito);
    // The line of an extended error code in the fiscal or the restaurant table; a code without
    // a line is the code in 4 digits.
    static QString TextoDoErroExtendido(int Codigo, bool Restaurante);
    // The call that sells an item: the entry point's name and its arguments as sent
    // (VendeItem1Lin13Dig for firmware "0", VendeItem otherwise); a field too long for its
    // width is refused (EImpressoraFiscal naming the item and the field).
    static QStringList ChamadaDaVenda(const TImpProduto &Produto, const QString &Aliquota, const QString &Firmware,
                                      bool Arredonda);
    // A report or linked-receipt line as the printer takes it: plain letters, control characters
    // blanked, trailing blanks dropped, at most 48 characters, a blank when empty.
    static QString LinhaDoRelatorio(const QString &Linha);

    // The pauses of the driver (30 seconds after a restaurant Z reduction, the waits for the
    // answer file): a test puts its own; an empty function restores the real sleep.
    static void SetEspera(std::function<void(int Milissegundos)> Espera);
    static void Espera(int Milissegundos);

    // The library folder (key Path of section ECF of the library's settings), with a final "/".
    const QString &PastaDaBiblioteca() const { return FPastaDaBiblioteca; }
    const QString &VersaoDoFirmware() const { return FVersaoDoFirmware; }
    bool Restaurante() const { return FRestaurante; }

protected:
    // The restaurant variant's constructor.
    TImpressoraDoCaixa_IFDR(qint32 Computador, const QString &Impressora, qint32 ContaCorrente, bool Restaurante);
    // Steps after the fiscal base's start-up: the printer brought to rest, the firmware, the caches.
    void Conclui();
    // One entry point: "Daruma_FI_" + Nome, or "Daruma_FIR_" + Nome for the restaurant form.
    template <class P>
    P CarregaFuncao(const QString &Nome, bool FormaDeRestaurante) const
    {
        const QString exportado = (FormaDeRestaurante ? QStringLiteral("Daruma_FIR_") : QStringLiteral("Daruma_FI_")) + Nome;
        try {
            return FBiblioteca->CarregaFuncao<P>(exportado);
        } catch (const Plataforma::EBibliotecaFiscal &e) {
            throw EImpressoraFiscal(e.message());
        }
    }
    static QByteArray Texto8(const QString &Texto);
    static QString De8(const QByteArray &Buffer);
    static QByteArray Buffer(int Tamanho) { return QByteArray(Tamanho, ' '); }
    // An amount as Largura digits of cents; refused when it does not fit.
    static QByteArray Centavos(Currency Valor, int Largura);
    // A yes-or-no answer of the library ("1").
    bool Sim(Plataforma::Modelo20::TBuffer *Funcao);
    // The first active payment form of kind 1 (cash).
    QString FormaDeDinheiro();

    // The entry points (the restaurant forms where the variant binds them).
    struct FuncoesDaBiblioteca;
    std::unique_ptr<FuncoesDaBiblioteca> F;
    std::unique_ptr<Plataforma::TBibliotecaFiscal> FBiblioteca;
    bool FRestaurante = false;
    QString FPastaDaBiblioteca;
    QString FVersaoDoFirmware;

private:
    void leConfiguracaoDaBiblioteca();
    void carregaAliquotas();
    void carregaFormas();
    void carregaTotalizadores();
    void avisa(const QString &Mensagem);

    bool FPortaAberta = false;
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
    Plataforma::Modelo20::PZeraCardapio FZeraCardapio = nullptr;
};

// The entry points, in the order they are bound (46 names: one place takes FechaCupomResumido
// or, in the restaurant variant, FechaCupomRestauranteResumido).
struct TImpressoraDoCaixa_IFDR::FuncoesDaBiblioteca {
    Plataforma::Modelo20::PAbrePortaSerial AbrePortaSerial = nullptr;
    Plataforma::Modelo20::PFechaPortaSerial FechaPortaSerial = nullptr;
    Plataforma::Modelo20::PRetornoImpressora RetornoImpressora = nullptr;
    Plataforma::Modelo20::PRetornaErroExtendido RetornaErroExtendido = nullptr;
    Plataforma::Modelo20::PVerificaEpromConectada VerificaEpromConectada = nullptr;
    Plataforma::Modelo20::PVersaoFirmware VersaoFirmware = nullptr;
    Plataforma::Modelo20::PNumeroSerie NumeroSerie = nullptr;
    Plataforma::Modelo20::PDataHoraImpressora DataHoraImpressora = nullptr;
    Plataforma::Modelo20::PVerificaTruncamento VerificaTruncamento = nullptr;
    Plataforma::Modelo20::PLeituraMemoriaFiscalData LeituraMemoriaFiscalData = nullptr;
    Plataforma::Modelo20::PStatusCupomFiscal StatusCupomFiscal = nullptr;
    Plataforma::Modelo20::PStatusRelatorioGerencial StatusRelatorioGerencial = nullptr;
    Plataforma::Modelo20::PStatusComprovanteNaoFiscalVinculado StatusComprovanteNaoFiscalVinculado = nullptr;
    Plataforma::Modelo20::PFlagsFiscais FlagsFiscais = nullptr;
    Plataforma::Modelo20::PDataHoraReducao DataHoraReducao = nullptr;
    Plataforma::Modelo20::PAbreCupom AbreCupom = nullptr;
    Plataforma::Modelo20::PVendeItem VendeItem = nullptr;
    Plataforma::Modelo20::PVendeItem1Lin13Dig VendeItem1Lin13Dig = nullptr;
    Plataforma::Modelo20::PCancelaItemGenerico CancelaItemGenerico = nullptr;
    Plataforma::Modelo20::PSubTotal SubTotal = nullptr;
    Plataforma::Modelo20::PIniciaFechamentoCupom IniciaFechamentoCupom = nullptr;
    Plataforma::Modelo20::PEfetuaFormaPagamento EfetuaFormaPagamento = nullptr;
    Plataforma::Modelo20::PTerminaFechamentoCupom TerminaFechamentoCupom = nullptr;
    // FechaCupomResumido, or in the restaurant variant FechaCupomRestauranteResumido.
    Plataforma::Modelo20::PFechaCupomResumido FechaCupomResumido = nullptr;
    Plataforma::Modelo20::PCancelaCupom CancelaCupom = nullptr;
    Plataforma::Modelo20::PNumeroCupom NumeroCupom = nullptr;
    Plataforma::Modelo20::PAbreRelatorioGerencial AbreRelatorioGerencial = nullptr;
    Plataforma::Modelo20::PRelatorioGerencial RelatorioGerencial = nullptr;
    Plataforma::Modelo20::PFechaRelatorioGerencial FechaRelatorioGerencial = nullptr;
    Plataforma::Modelo20::PAbreComprovanteNaoFiscalVinculado AbreComprovanteNaoFiscalVinculado = nullptr;
    Plataforma::Modelo20::PUsaComprovanteNaoFiscalVinculado UsaComprovanteNaoFiscalVinculado = nullptr;
    Plataforma::Modelo20::PFechaComprovanteNaoFiscalVinculado FechaComprovanteNaoFiscalVinculado = nullptr;
    Plataforma::Modelo20::PSuprimento Suprimento = nullptr;
    Plataforma::Modelo20::PSangria Sangria = nullptr;
    Plataforma::Modelo20::PLeituraX LeituraX = nullptr;
    Plataforma::Modelo20::PReducaoZ ReducaoZ = nullptr;
    Plataforma::Modelo20::PRetornoAliquotas RetornoAliquotas = nullptr;
    Plataforma::Modelo20::PVerificaIndiceAliquotasIss VerificaIndiceAliquotasIss = nullptr;
    Plataforma::Modelo20::PVerificaFormasPagamento VerificaFormasPagamento = nullptr;
    Plataforma::Modelo20::PNomeiaTotalizadorNaoSujeitoIcms NomeiaTotalizadorNaoSujeitoIcms = nullptr;
    Plataforma::Modelo20::PVerificaTotalizadoresNaoFiscaisEx VerificaTotalizadoresNaoFiscaisEx = nullptr;
    Plataforma::Modelo20::PRecebimentoNaoFiscal RecebimentoNaoFiscal = nullptr;
    Plataforma::Modelo20::PVerificaXPendente VerificaXPendente = nullptr;
    Plataforma::Modelo20::PVerificaZPendente VerificaZPendente = nullptr;
    Plataforma::Modelo20::PAcionaGaveta AcionaGaveta = nullptr;
};
