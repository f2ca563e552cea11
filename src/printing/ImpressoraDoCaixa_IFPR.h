#pragma once
// ImpressoraDoCaixa_IFPR: the fiscal printer of model 3, driven through its maker's library
// ECF3E32.DLL (served on Linux by the emulated fiscal printer).
//
// The library works asynchronously: a command function answers 0 when it took the command, and
// the driver then polls OBTEMRETORNO every 333 ms until the printer's answer is there, for at
// most 33.334 seconds (VerificaRetorno). The answer comes as text; the driver keeps it without
// its 5-character header. Amounts go out as digit strings of cents and quantities as digit
// strings of thousandths, zero-padded: a value too long for its field is refused before
// anything is sent. A tax rate or a payment form the printer has not programmed is refused too,
// naming it, so that nothing is registered under a rate or form it lacks.
//
// Made by Cria (the factory's constructor for model 3): the library is opened, the fiscal base's
// start-up runs, then the printer's tax and payment registers are read and a pending Z
// reduction, a pending X reading or a coupon left open are dealt with.

#include "platform/BibliotecaFiscal.h"
#include "printing/ImpressoraDoCaixa_IF.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <functional>
#include <memory>

class TImpressoraDoCaixa_IFPR : public TImpressoraDoCaixa_IF {
public:
    TImpressoraDoCaixa_IFPR(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    ~TImpressoraDoCaixa_IFPR() override;

    // Constructs the driver, runs the fiscal base's start-up, then completes the driver.
    static std::unique_ptr<TImpressoraDoCaixa_IFPR> Cria(qint32 Computador, const QString &Impressora,
                                                          qint32 ContaCorrente);

    // ---- Primitives of the fiscal base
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
    // A command's return code: other than 0 goes to SubMensagem. With Espera, a command taken
    // (0, or -15: taken, with the paper running low) is followed by the answer wait: OBTEMRETORNO
    // every 333 ms; -26 is "not yet", -15 warns and waits on, another code goes to SubMensagem;
    // past 33.334 seconds "Erro de comunicação com a impressora fiscal!" is raised.
    void VerificaRetorno(int Codigo, bool Espera);
    // The printer's message of a code: raised as EImpressoraFiscal, except -15 (paper low), shown
    // as a warning once in 33.334 seconds and not while input is blocked.
    void SubMensagem(int Codigo);
    // The payment register ("00".."16") of a payment form (a negative code: the payment plan of
    // the opposite code). Raises, naming the form, when the printer has no register of that name.
    QString FormaDePagamentoDaImpressora(qint16 Codigo);
    // The tax register ("T00".."T15", "I00", "N00", "F00") of a tax code and a rate. Raises,
    // naming the rate, when no ICMS register holds it.
    QString InternalAliquota(const QString &Tributacao, double Aliquota);
    // The last answer, without its header.
    const QString &Resposta() const { return FResposta; }
    // The registers read at the start: tax rates 0-15 in percent, payment names 00-16.
    const std::array<double, 16> &Aliquotas() const { return FAliquotas; }
    const std::array<QString, 17> &Formas() const { return FFormas; }
    // The sum of the payments of the current coupon.
    Currency TotalPago() const { return FTotalPago; }

    // ---- Formats (pure)
    // The text of a non-zero code, with the printer's heading.
    static QString TextoDoErro(int Codigo);
    // The eleven fields of VENDAITEM for an item under a tax register; a value longer than its
    // field is refused (EImpressoraFiscal naming the item and the field). Arredonda: the system's
    // rounding of line totals (for the item's discount).
    static QStringList CamposDoItem(const TImpProduto &Produto, const QString &Tributo, bool Arredonda);
    // The two fields of FECHACUPOMFISCAL: "S" + the length as 3 digits, and the message cut to 384.
    static QStringList CamposDoFechamento(const QString &Mensagem);
    // Rounded cents of an amount as Largura digits (amounts never pass 15 digits of cents).
    static QString Centavos(Currency Valor, int Largura);

    // The pauses of the answer wait: a test puts its own; an empty function restores the real sleep.
    static void SetEspera(std::function<void(int Milissegundos)> Espera);
    static void Espera(int Milissegundos);

protected:
    // Steps after the fiscal base's start-up: the registers and the printer's pending work.
    void Conclui();

private:
    template <class P>
    P carregaFuncao(const char *Nome) const;

    std::unique_ptr<Plataforma::TBibliotecaFiscal> FBiblioteca;
    bool FAberta = false;
    QString FUltimoAviso;
    TDateTime FHoraDoUltimoAviso;
    Currency FTotalPago;
    QString FResposta;
    std::array<double, 16> FAliquotas{};
    std::array<QString, 17> FFormas;

    struct Funcoes20;
    std::unique_ptr<Funcoes20> F;
};
