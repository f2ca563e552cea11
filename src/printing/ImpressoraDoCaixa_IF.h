#pragma once
// ImpressoraDoCaixa_IF: the base of every fiscal printer driver.
//
// TImpressoraDoCaixa_IF maps the cash printer's operations onto 41 device primitives that each
// driver implements over its maker's library. It checks the device at start-up, records the
// fiscal coupon being printed so that a coupon a crash left open is cancelled at the next start,
// waits for a printer that does not answer (asking the operator), warns about low paper, ties the
// card payments (TEF) in and keeps the register of fiscal printers (ImpressorasFiscais).
//
// Every primitive reports a device failure by raising (EImpressoraFiscal or any Exception) with
// the device's message; the base lets it pass unless the operation says otherwise.
//
// A driver's constructor cannot run the start-up checks (its primitives are not yet in place
// while the base is being built), so a driver object is made with Cria<Driver>(...), which
// constructs it and then runs Inicia().

#include "printing/ImpressoraDoCaixa.h"

#include <QtCore/QString>
#include <functional>
#include <memory>
#include <utility>

class TImpressoraDoCaixa_IF : public TCustomImpressoraDoCaixa {
public:
    // Bits of EstadoDoCupom.
    enum : quint8 {
        ecFinalizado = 1,
        ecCancelado = 2,
    };

    TImpressoraDoCaixa_IF(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    ~TImpressoraDoCaixa_IF() override;

    // Constructs a driver and runs the start-up checks on it; a failure (a clock too far off,
    // a device that cannot be reached) frees it and passes on, so no cash printer is made.
    template <class Driver, class... Args>
    static std::unique_ptr<Driver> Cria(Args &&...args)
    {
        auto driver = std::make_unique<Driver>(std::forward<Args>(args)...);
        driver->Inicia();
        return driver;
    }

    // The start-up checks: identifies the device and its ImpressorasFiscais row, compares the
    // clocks, closes reports left open, cancels an unfinished coupon and resolves TEF.
    void Inicia();

    // ---- The cash printer's operations, as a fiscal printer does them
    void ImprimeDocumento(const QString &Titulo, const QString &Texto, int Reservado1, bool Quebrar,
                          int Reservado2) override;
    bool AbreRelatorioGerencial(const QString &Titulo) override;
    bool LinhaRelatorioGerencial(const QString &Linha) override;
    bool FechaRelatorioGerencial() override;
    bool AbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor) override;
    bool LinhaComprovanteVinculado(const QString &Linha) override;
    bool FechaComprovanteVinculado() override;
    void EmiteRecibo(qint16 Natureza, quint8 TipoDeRecibo, const TAInfoRecebimento &Valores, const QString &Nome,
                     const QString &Texto, qint16 ViasAdicionais) override;
    void LeituraX() override;
    void ReducaoZ() override;
    void LeituraMemoriaFiscal() override;
    void TrocaBobina() override;
    void FinalizaDocumento(qint32 Vias) override;
    void AbreGaveta(bool Finalizar) override;
    void Suprimento(const TAInfoRecebimento &Valores) override;
    void Sangria(const TAInfoRecebimento &Valores) override;
    bool Disponivel() override;
    int Colunas() const override;
    bool EhFiscal() const override;
    bool IndicadorAuxiliar() override;
    bool EhRestaurante() override;
    void AbreCupom() override;
    void RegistraItem(const TImpProduto &Produto) override;
    void TotalizaCupom(qint32 ProdutoDeEntrega, Currency SubTotal, Currency Acrescimo, Currency Desconto,
                       Currency Adiantamento, Currency TaxaDeEntrega, double PercentualDeServico,
                       Currency TaxaDeServico) override;
    void RegistraPagamento(qint16 PlanoDePagamento, Currency Valor) override;
    void FechaCupom(const TImpDocumento &Documento) override;
    void CancelaItemDoCupom(quint8 Tipo, quint8 Opcoes, qint32 Numero, const TImpProduto &Produto) override;
    void CancelaCupom(quint8 Tipo, quint8 Opcoes, qint32 Lancamento, const QString &Motivo) override;
    qint32 NumeroDoCupom(bool Ler) override;
    void RegistraLancamentoDoCupom(qint32 Lancamento, bool Gravar = true) override;
    bool ConfereMesa(qint32 Atendimento, qint32 Lancamento) override;
    void TransfereItem(qint32 Item, double Quantidade, qint32 MesaOrigem, qint32 MesaDestino) override;
    void TransfereMesa(qint32 MesaOrigem, qint32 MesaDestino) override;
    void LimpaMesa(qint32 Mesa) override;
    void CancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade) override;
    void RelatorioDeMesasAbertas() override;
    void ImprimeCardapio() override;

    // ---- The 41 device primitives, in their fixed order. "driver": each driver implements
    // it (the base raises that the device lacks it); the others have a base behaviour.
    virtual qint16 CodigoDoDriver();                                        // 0; read by nothing
    virtual bool CupomAberto();                                             // false
    virtual bool Responde();                                                // true
    virtual bool PoucoPapel();                                              // false
    virtual void ModoRestaurante(bool &Restaurante);                        // false
    // The restaurant primitives take the arguments of the operations they serve.
    virtual void InternalConfereMesa(qint32 Atendimento, qint32 Lancamento, bool &Confere);   // leaves it
    virtual void InternalTransfereItem(qint32 Item, double Quantidade, qint32 MesaOrigem, qint32 MesaDestino);
    virtual void InternalTransfereMesa(qint32 MesaOrigem, qint32 MesaDestino);
    virtual void InternalLimpaMesa(qint32 Mesa);
    virtual void InternalCancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade);
    virtual void InternalRelatorioDeMesasAbertas();                         // "only restaurant printers"
    virtual void InternalImprimeCardapio();                                 // the same
    virtual void InternalAbreGaveta();                                      // nothing
    virtual void IndicadorAuxiliarIF(bool &Indicador);                      // false; read by nothing
    virtual void IdentificaImpressora(quint8 &Fabricante, QString &NumeroDeSerie);   // 0 and empty
    virtual void DataHora(TDateTime &DataHora) = 0;                         // driver
    virtual void Truncamento(bool &Trunca) = 0;                             // driver (preset true)
    virtual void InternalColunas(qint32 &Colunas) = 0;                      // driver
    // The open coupon's subtotal as the device computed it (preset 0). Named apart from the
    // document's SubTotal field, which it is compared with.
    virtual void SubTotalDoCupom(Currency &SubTotal) = 0;                   // driver
    virtual void InternalNumeroDoCupom(qint32 &Cupom) = 0;                  // driver (preset 0)
    virtual void InternalLeituraX() = 0;                                    // driver
    virtual void InternalReducaoZ() = 0;                                    // driver
    virtual void InternalLeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal) = 0;   // driver
    // Restaurant drivers read Atendimento and Lancamento of the open document.
    virtual void InternalAbreCupom() = 0;                                   // driver
    virtual void InternalVendeItem(const TImpProduto &Produto) = 0;         // driver
    virtual void RegistraVendaDaMesa();                                     // nothing
    // At most one of the two is above 0: the surcharge when above 0, else the discount when
    // above 0, else a surcharge of 0.
    virtual void InternalAcrescimoDesconto(Currency Acrescimo, Currency Desconto) = 0;   // driver
    // Plan 0: an advance already paid.
    virtual void InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor) = 0;   // driver
    // Texto: the promotional lines separated by line feeds, in plain letters.
    virtual void InternalFechaCupom(const TImpDocumento &Documento, const QString &Texto) = 0;   // driver
    virtual void InternalCancelaItem(qint32 Numero, const TImpProduto &Produto) = 0;    // driver
    // Cancels the open coupon, or the last one.
    virtual void InternalCancelaCupom() = 0;                                // driver
    virtual void InternalSuprimento(quint8 FormaDePagamento, Currency Valor) = 0;       // driver
    virtual void InternalSangria(quint8 FormaDePagamento, Currency Valor) = 0;          // driver
    // A non-fiscal receipt under the totalizer the receipt kind selects (Natureza is read by
    // no driver).
    virtual void RecebimentoNaoFiscal(qint16 Natureza, quint8 TipoDeRecibo, qint16 FormaDePagamento,
                                      Currency Valor);                      // nothing
    // A management report of the text (with the title centred above it), in blocks.
    virtual void ImprimeRelatorio(const QString &Titulo, const QString &Texto);
    // Bloco comes preset to the column count; the driver may set how many characters one
    // InternalLinhaRelatorioGerencial may carry.
    virtual void InternalAbreRelatorioGerencial(const QString &Titulo, qint32 &Bloco) = 0;   // driver
    // One or more lines separated by line feeds.
    virtual void InternalLinhaRelatorioGerencial(const QString &Texto) = 0;  // driver
    virtual void InternalFechaRelatorioGerencial() = 0;                     // driver
    virtual void InternalAbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor) = 0;
    virtual void InternalLinhaComprovanteVinculado(const QString &Texto) = 0;   // driver
    virtual void InternalFechaComprovanteVinculado() = 0;                   // driver

    // ---- The coupon state (saved in this computer's shared settings, "CONFIGURAÇÕES" "CF")
    qint32 CupomAtual = 0;          // COO of the fiscal coupon this program opened last
    qint32 LancamentoDoCupom = 0;   // the launch being closed on it
    quint8 EstadoDoCupom = 0;       // ecFinalizado, ecCancelado

protected:
    // While the device does not answer, asks "A impressora fiscal não responde.\r\n\r\nTentar
    // novamente?". No: without TEF the operation stops silently (EAbort); with TEF the coupon's
    // card transactions are cancelled and the program ends.
    void EsperaImpressora();
    // Warns of low paper, unless input is blocked at that moment.
    void VerificaPapel();
    // Saves and reads the coupon state ("CF=..;Lancamento=..;Status=..").
    void GravaEstadoDoCupom();
    void LeEstadoDoCupom();
    // The name a payment goes by on the printer, before the driver fits it: a plan without a
    // payment form by its own description, an advance (0) "Adiantamento", a form without a
    // description "Dinheiro". A plan (negative code) with a form turns Codigo into that form.
    static QString DescricaoDaFormaDePagamento(qint16 &Codigo);

private:
    template <class F>
    bool tentaDuasVezes(F &&operacao);
    qint32 produtoDeServico();
    void vendeTaxa(qint32 Produto, Currency Valor, Currency &Esperado);
    QString textoPromocional(const TImpDocumento &Documento);

    qint32 FProdutoDeServico = -1;     // -1 until looked up
};

namespace ImpressoraDoCaixa_IF {

// The clock of the fiscal base and its drivers (the report's time limit, the drivers' quiet
// periods, the comparison with the device's clock): the computer's local time unless a test
// puts its own (an empty function restores it).
void SetRelogio(std::function<TDateTime()> Relogio);
TDateTime Agora();

// The line with the vendor's web address closing every coupon: the installation's shared
// setting "CONFIGURAÇÕES" "EndereçoNaInternet"; empty (the default) prints no line.
QString EnderecoNaInternet();

// The coupon state as saved: "CF=<coupon>[;Lancamento=<launch>][;Status=<state>]".
QString TextoDoEstado(qint32 Cupom, qint32 Lancamento, quint8 Estado);
void LeTextoDoEstado(const QString &Texto, qint32 &Cupom, qint32 &Lancamento, quint8 &Estado);

} // namespace ImpressoraDoCaixa_IF
