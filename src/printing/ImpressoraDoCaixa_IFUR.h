#pragma once
// ImpressoraDoCaixa_IFUR: the fiscal printer of model 30, driven through its maker's library
// DLLG2.DLL (served on Linux by the emulated fiscal printer).
//
// The library takes commands with named parameters: the driver clears the parameter list, adds
// each parameter by name, value and type, runs the command by name and reads named results back.
// Amounts and quantities go out as decimal text in pt_BR ("1,5"), dates and times in fixed
// formats, texts cleaned by LimpaTexto. A tax rate or a payment form the printer has not
// programmed is refused, naming it, so that nothing is registered under a rate or form it lacks.
//
// The port the library opens is a local setting of this computer: section "ImpressoraFiscal",
// key "Porta" of the local settings, "COM1" when absent or empty.
//
// Made by Cria (the factory's constructor for model 30): the library is started on the port,
// the fiscal base's start-up runs, then a coupon, report or pending Z reduction the printer holds
// is dealt with and the caches of rates and payment means are armed (read on first use).

#include "platform/BibliotecaFiscal.h"
#include "printing/ImpressoraDoCaixa_IF.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <array>
#include <memory>

class TImpressoraDoCaixa_IFUR : public TImpressoraDoCaixa_IF {
public:
    // One named parameter of a command.
    struct TParametro {
        QString Nome;
        QString Valor;
        qint32 Tipo = 7;
    };
    // Parameter types.
    enum : qint32 { tpLogico = 0, tpData = 2, tpHora = 3, tpInteiro = 4, tpDecimal = 6, tpTexto = 7 };
    // The codes a read may answer without it being an error.
    enum : int { AliquotaNaoProgramada = 8005, MeioNaoProgramado = 8014, GerencialNaoDefinido = 8018,
                 NaoFiscalNaoDefinido = 8057 };

    TImpressoraDoCaixa_IFUR(qint32 Computador, const QString &Impressora, qint32 ContaCorrente);
    ~TImpressoraDoCaixa_IFUR() override;

    static std::unique_ptr<TImpressoraDoCaixa_IFUR> Cria(qint32 Computador, const QString &Impressora,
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
    void InternalAbreRelatorioGerencial(const QString &Titulo, qint32 &Bloco) override;
    void InternalLinhaRelatorioGerencial(const QString &Texto) override;
    void InternalFechaRelatorioGerencial() override;
    void InternalAbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor) override;
    void InternalLinhaComprovanteVinculado(const QString &Texto) override;
    void InternalFechaComprovanteVinculado() override;

    // ---- The driver's own operations
    // Clears the parameters, adds those whose value is not blank, runs the command. Strict: the
    // result is checked (VerificaRetorno) and 0 returned; otherwise a failure returns the
    // library's error code.
    int ExecutaComando(const QString &Comando, const QList<TParametro> &Parametros, bool Estrito = true);
    // A result above 0 whose error code is above 0 raises "Desculpe, a impressora fiscal retornou
    // a seguinte mensagem: \r\n\r\n<code>-<name>> <circumstance>".
    void VerificaRetorno(int Resultado);
    QString RegistradorInteiro(const QString &Registro);
    QString RegistradorMonetario(const QString &Registro);
    QString RegistradorTexto(const QString &Registro, int Tamanho);
    QString RegistradorIndicador(const QString &Registro);
    qint32 Indicadores();
    qint32 EstadoFiscal();
    // The payment means ("-2", "00".."15") of a payment form (a negative code: the payment plan
    // of the opposite code). Raises, naming the form, when the printer has no means of that name.
    QString FormaDePagamentoDaImpressora(qint16 Codigo);
    // The tax register ("00".."15", "-2", "-3", "-4") of a tax code and a rate. Raises, naming the
    // rate, when the printer has no register of it.
    QString IndiceDaAliquota(const QString &Tributacao, double Aliquota);
    // The operator sent with the documents: the user's name, cleaned.
    static QString Operador();

    // ---- Formats (pure)
    // Accents removed (control characters kept), quotes and backslashes made blanks, every
    // character outside 32-127 as "\x" and its code in two hexadecimal digits.
    static QString LimpaTexto(const QString &Texto);
    // Decimal text in pt_BR without grouping ("1,5", "2,5", "-2,25", "10").
    static QString Decimal(double Valor);
    static QString Decimal(Currency Valor);
    // The time a Z reduction sends: the computer's, or the printer's moved 4 min 30 s towards the
    // computer's when they are more than 5 minutes apart.
    static TDateTime HoraDaReducao(TDateTime Impressora, TDateTime Computador);
    // The title of a management report as the printer keeps it.
    static QString TituloDoRelatorio(const QString &Titulo);
    // The text of one report or receipt call.
    static QString LinhaDeTexto(const QString &Texto);
    // The value of a name in a result list ("Nome=\"valor\" ..."); empty when absent.
    static QString ValorDaLista(const QString &Lista, const QString &Nome);
    // The port of the library: the local setting, "COM1" by default.
    static QString Porta();

private:
    template <class P>
    P carregaFuncao(const char *Nome) const;
    void conclui();
    void carregaAliquotas();
    void carregaFormas();
    QString retorno(const char *Nome, int Tamanho);
    QString lista();

    std::unique_ptr<Plataforma::TBibliotecaFiscal> FBiblioteca;
    qint32 FDriver = -1;
    quint8 FUltimoNaoFiscal = 1;
    std::array<double, 16> FIss{};
    std::array<double, 16> FIcms{};
    std::array<QString, 18> FFormas;

    struct Funcoes18;
    std::unique_ptr<Funcoes18> F;
};
