/*
 * Drives a fiscal printer through the entry points of BEMAFI32.DLL, turning coupon, payment, cash
 * and report operations into the text fields sent to it. The constructor loads the library and
 * binds its functions; Conclui then reads the firmware number and arms the look-up caches, and
 * Cria runs both steps. Commands normally pass through Verifica, which judges the return code
 * first and the printer's acknowledgement and two status bytes second. Payment names, tax rates
 * and totalizer names are read from the printer at first need and kept in the object. A coupon is
 * closed by InternalAcrescimoDesconto, then the payments, then InternalFechaCupom.
 */
#include "printing/ImpressoraDoCaixa_IFBM.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/values/Utf8.h"
#include "platform/ArquivosProtegidos.h"
#include "platform/BibliotecaFiscalModelo1.h"
#include "core/values/Codec.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QThread>
#include <cmath>

namespace {

// Being noreturn, it may end a function that has a result to give, as in IndiceDaAliquota, without
// a return after it.
[[noreturn]] void falha(const QString &texto) { throw EImpressoraFiscal(texto); }

// One pause function serves all drivers of the process. It is handed out by reference so that
// SetEspera can replace it, and as a local static it is built at its first use, whatever the
// start-up order of other files.
std::function<void(int)> &esperaAtual()
{
    static std::function<void(int)> espera;
    return espera;
}

// The system's names of the non-fiscal totalizers, by receipt kind.
const std::array<const char *, 6> NomesDosTotalizadores = {"Adiantamento", "", "Recebimentos", "Pagamentos",
                                                           "Suprimento", "Sangria"};

// VerificaStatus masks this bit out before deciding on an error, so on its own it only leads to a
// warning.
constexpr int BitMemoriaLotada = 64;   // status byte 2
constexpr int BitPoucoPapel = 64;      // status byte 1: has no text, the paper sensor is asked apart

// Reads a whole number; Ok false when the text is not one.
qint64 inteiro(const QString &texto, bool *ok = nullptr)
{
    // Blanks around the number are dropped, and an unreadable text gives 0. A caller that must
    // tell a real 0 from an unreadable answer has to pass ok.
    bool lido = false;
    const qint64 n = texto.trimmed().toLongLong(&lido);
    if (ok) *ok = lido;
    return lido ? n : 0;
}

} // namespace

// =============================================================================================
// The library's entry points

using namespace Plataforma::Modelo1;

// The 35 entry points, bound in this order at construction.
struct TImpressoraDoCaixa_IFBM::Funcoes35 {
    // Each member carries the exact name of the exported function, because the binding macro in
    // the constructor makes the look-up name from it. Renaming a member changes what is looked up
    // in the library.
    PVerificaEpromConectada VerificaEpromConectada = nullptr;
    PDataHoraImpressora DataHoraImpressora = nullptr;
    PLeituraMemoriaFiscalData LeituraMemoriaFiscalData = nullptr;
    PVerificaTruncamento VerificaTruncamento = nullptr;
    PAbreCupom AbreCupom = nullptr;
    PVendeItem VendeItem = nullptr;
    PCancelaItemGenerico CancelaItemGenerico = nullptr;
    PSubTotal SubTotal = nullptr;
    PIniciaFechamentoCupom IniciaFechamentoCupom = nullptr;
    PEfetuaFormaPagamento EfetuaFormaPagamento = nullptr;
    PEfetuaFormaPagamentoImpAntiga EfetuaFormaPagamentoImpAntiga = nullptr;
    PTerminaFechamentoCupom TerminaFechamentoCupom = nullptr;
    PNumeroCupom NumeroCupom = nullptr;
    PCancelaCupom CancelaCupom = nullptr;
    PRelatorioGerencial RelatorioGerencial = nullptr;
    PFechaRelatorioGerencial FechaRelatorioGerencial = nullptr;
    PAbreComprovanteNaoFiscalVinculado AbreComprovanteNaoFiscalVinculado = nullptr;
    PUsaComprovanteNaoFiscalVinculado UsaComprovanteNaoFiscalVinculado = nullptr;
    PFechaComprovanteNaoFiscalVinculado FechaComprovanteNaoFiscalVinculado = nullptr;
    PSuprimento Suprimento = nullptr;
    PSangria Sangria = nullptr;
    PLeituraX LeituraX = nullptr;
    PReducaoZ ReducaoZ = nullptr;
    PRetornoImpressora RetornoImpressora = nullptr;
    PVerificaEstadoImpressora VerificaEstadoImpressora = nullptr;
    PRetornoAliquotas RetornoAliquotas = nullptr;
    PVerificaFormasPagamento VerificaFormasPagamento = nullptr;
    PVerificaIndiceAliquotasIss VerificaIndiceAliquotasIss = nullptr;
    PVersaoFirmware VersaoFirmware = nullptr;
    PAcionaGaveta AcionaGaveta = nullptr;
    PNumeroSerie NumeroSerie = nullptr;
    PNomeiaTotalizadorNaoSujeitoIcms NomeiaTotalizadorNaoSujeitoIcms = nullptr;
    PVerificaTotalizadoresNaoFiscais VerificaTotalizadoresNaoFiscais = nullptr;
    PRecebimentoNaoFiscal RecebimentoNaoFiscal = nullptr;
    PMonitoramentoPapel MonitoramentoPapel = nullptr;
};

// Replaces the pause for every driver at once; an empty function brings the real sleep back.
void TImpressoraDoCaixa_IFBM::SetEspera(std::function<void(int)> Espera) { esperaAtual() = std::move(Espera); }

void TImpressoraDoCaixa_IFBM::Espera(int Milissegundos)
{
    if (esperaAtual()) esperaAtual()(Milissegundos);
    else QThread::msleep(ulong(Milissegundos));
}

// The result is a temporary when used inside a call, and its constData stays valid only until that
// full expression ends. That is enough for an argument of a library call; a text needed in a later
// statement must be held in a named QByteArray, as the payment names are.
QByteArray TImpressoraDoCaixa_IFBM::Texto8(const QString &Texto) { return Plataforma::TextoParaBiblioteca(Texto); }

QString TImpressoraDoCaixa_IFBM::De8(const QByteArray &Buffer) { return Plataforma::TextoDaBiblioteca(Buffer); }

// =============================================================================================
// Formats

QString TImpressoraDoCaixa_IFBM::TextoDoRetorno(int Retorno)
{
    // Reached from VerificaRetorno with codes of 0 or below, so a code under -8 is what ends in
    // the default text. The texts carry no full stop because the caller adds it.
    switch (Retorno) {
    case 0: return u8("Erro de comunicação com a impressora fiscal");
    case -1: return u8("Erro de execução na função");
    case -2: return u8("Parâmetro de comando inválido");
    case -3: return u8("Alíquota não programada");
    case -4: return u8("Arquivo 'BemaFI32.INI' não encontrado");
    case -5: return u8("Erro ao abrir a porta de comunicação");
    case -6: return u8("Impressora desligada ou desconectada");
    case -7: return u8("Banco não cadastrado no arquivo 'BemaFI32.ini'");
    case -8: return u8("Erro ao criar ou gravar no arquivo 'Retorno.txt' ou 'Status.txt'");
    default: return u8("Erro não reconhecido");
    }
}

// Gives one line for each set bit that has a text, each led by a line break, and an empty string
// when there is nothing to report. With St1 = 2 and St2 = 1 the strict form gives the open coupon
// and the command not executed; the other form gives the open coupon alone.
QString TImpressoraDoCaixa_IFBM::TextoDoStatus(int St1, int St2, bool Estrito)
{
    struct Bit {
        int byte, valor;
        const char *texto;
    };
    // The order of the rows is the order of the lines in the message, the first status byte before
    // the second.
    static const Bit bits[] = {
        {1, 128, "* Fim de papel, providencie uma nova fita"},
        {1, 32, "* Erro no relógio"},
        {1, 16, "* Impressora em ERRO"},
        {1, 8, "* CMD não iniciado com ESC"},
        {1, 4, "* Comando inexistente"},
        {1, 2, "* Cupom aberto"},
        {1, 1, "* Nº de parâmetros inválido"},
        {2, 128, "* Tipo de parâmetro inválido"},
        {2, 64, "* Memória fiscal lotada"},
        {2, 32, "* CMOS não volátil"},
        {2, 16, "* Alíquota não programada"},
        {2, 8, "* Alíquotas lotadas"},
        {2, 4, "* Cancelamento não permitido"},
        {2, 2, "* CNPJ/IE não programados"},
        {2, 1, "* Comando não executado"},
    };
    QString texto;
    for (const Bit &b : bits) {
        const int st = b.byte == 1 ? St1 : St2;
        if (!(st & b.valor)) continue;
        // VerificaStatus drops the same bit from its error decision through st2Contado; the two
        // must stay in step, or an error would be raised without its reason in the text.
        if (b.byte == 2 && b.valor == 1 && !Estrito) continue;
        texto += u'\n' + u8(b.texto);
    }
    return texto;
}

// Currency keeps ten-thousandths, so dividing by 100 leaves cents and cuts the rest toward zero:
// 12.3499 is raw 123499 and gives 1234.
qint64 TImpressoraDoCaixa_IFBM::Centavos(Currency Valor) { return Valor.raw() / 100; }

QString TImpressoraDoCaixa_IFBM::TextoDoValor(Currency Valor)
{
    // Cents with the comma before the last two digits. An amount below ten cents keeps its
    // leading zero (",05"): without it the printer would read five cents as fifty.
    const qint64 centavos = Centavos(Valor);
    // The sign is set aside so that only digits are counted and split, and put back at the end:
    // 12.34 gives "1234" and then "12,34", while -0.05 gives "5", "05" and then "-,05".
    QString digitos = QString::number(centavos < 0 ? -centavos : centavos);
    if (digitos.size() < 2) digitos.prepend(u'0');
    digitos.insert(digitos.size() - 2, u',');
    return centavos < 0 ? u'-' + digitos : digitos;
}

// Builds a fixed-width numeric field, or refuses the item rather than cut digits off an amount.
// With a width of 4, 7 gives "0007" and 0 gives "0000", while 12345 and any negative number raise
// an error naming the item and the field.
QString TImpressoraDoCaixa_IFBM::Digitos(qint64 Valor, int Largura, const TImpProduto &Produto, const QString &Campo)
{
    const QString texto = QString::number(Valor < 0 ? -Valor : Valor);
    if (Valor < 0 || texto.size() > Largura)
        falha(u8("Desculpe, o item %1 '%2' não pode ser registrado na impressora fiscal: o campo %3 (%4) "
                 "não cabe em %5 dígitos.")
                  .arg(Produto.Item)
                  .arg(Produto.Descricao.trimmed(), Campo, QString::number(Valor))
                  .arg(Largura));
    return texto.rightJustified(Largura, u'0');
}

// The discount is not stored in the item but derived: price times quantity, taken to two decimals
// under the Arredonda rule, less the line total. Three units at 10.00 with a total of 28.50 give
// 1.50.
Currency TImpressoraDoCaixa_IFBM::DescontoDoItem(const TImpProduto &Produto, bool Arredonda)
{
    const Currency bruto = Funcoes::Rounded(Arredonda, 2, Produto.Preco * Produto.QDE);
    const Currency desconto = bruto - Produto.PrecoTotal;
    // A line total above the gross gives no discount, and neither does a total of zero, which
    // would otherwise turn the whole price into one.
    return desconto > Currency() && !Produto.PrecoTotal.isZero() ? desconto : Currency();
}

// =============================================================================================
// Construction

namespace {
const QString NomeDaBiblioteca = QStringLiteral("BEMAFI32.DLL");
}

TImpressoraDoCaixa_IFBM::TImpressoraDoCaixa_IFBM(qint32 Computador_, const QString &Impressora_,
                                                 qint32 ContaCorrente_)
    : TImpressoraDoCaixa_IF(Computador_, Impressora_, ContaCorrente_), F(std::make_unique<Funcoes35>())
{
    // A failure to load is turned into EImpressoraFiscal, the error type the rest of the driver
    // raises, with the library's message kept.
    try {
        FBiblioteca = Plataforma::TBibliotecaFiscal::Carrega(NomeDaBiblioteca);
    } catch (const Plataforma::EBibliotecaFiscal &e) {
        falha(e.message());
    }
// The name given to LIGA serves three times: as the member to fill, as the source of its function
// type and as the text looked up in the library.
#define LIGA(nome) F->nome = CarregaFuncao<decltype(F->nome)>(QStringLiteral(#nome))
    LIGA(VerificaEpromConectada);
    LIGA(DataHoraImpressora);
    LIGA(LeituraMemoriaFiscalData);
    LIGA(VerificaTruncamento);
    LIGA(AbreCupom);
    LIGA(VendeItem);
    LIGA(CancelaItemGenerico);
    LIGA(SubTotal);
    LIGA(IniciaFechamentoCupom);
    LIGA(EfetuaFormaPagamento);
    LIGA(EfetuaFormaPagamentoImpAntiga);
    LIGA(TerminaFechamentoCupom);
    LIGA(NumeroCupom);
    LIGA(CancelaCupom);
    LIGA(RelatorioGerencial);
    LIGA(FechaRelatorioGerencial);
    LIGA(AbreComprovanteNaoFiscalVinculado);
    LIGA(UsaComprovanteNaoFiscalVinculado);
    LIGA(FechaComprovanteNaoFiscalVinculado);
    LIGA(Suprimento);
    LIGA(Sangria);
    LIGA(LeituraX);
    LIGA(ReducaoZ);
    LIGA(RetornoImpressora);
    LIGA(VerificaEstadoImpressora);
    LIGA(RetornoAliquotas);
    LIGA(VerificaFormasPagamento);
    LIGA(VerificaIndiceAliquotasIss);
    LIGA(VersaoFirmware);
    LIGA(AcionaGaveta);
    LIGA(NumeroSerie);
    LIGA(NomeiaTotalizadorNaoSujeitoIcms);
    LIGA(VerificaTotalizadoresNaoFiscais);
    LIGA(RecebimentoNaoFiscal);
    LIGA(MonitoramentoPapel);
#undef LIGA
}

// Defaulted here and not in the class because destroying F needs the full definition of Funcoes35,
// which exists only in this file.
TImpressoraDoCaixa_IFBM::~TImpressoraDoCaixa_IFBM() = default;

std::unique_ptr<TImpressoraDoCaixa_IFBM> TImpressoraDoCaixa_IFBM::Cria(qint32 Computador_, const QString &Impressora_,
                                                                       qint32 ContaCorrente_)
{
    // Conclui talks to the printer, so it runs only once the base factory has delivered the
    // driver. If it throws, the unique_ptr destroys the driver and the caller receives none.
    auto driver = TImpressoraDoCaixa_IF::Cria<TImpressoraDoCaixa_IFBM>(Computador_, Impressora_, ContaCorrente_);
    driver->Conclui();
    return driver;
}

void TImpressoraDoCaixa_IFBM::Conclui()
{
    // The folder of the library's answer files: key Path of section Sistema of its INI file.
    const std::optional<QString> caminho = Plataforma::LeChaveDeIni(
        FBiblioteca->Pasta() + QStringLiteral("/BEMAFI32.INI"), QStringLiteral("Sistema"), QStringLiteral("Path"));
    // A missing key leaves the folder empty; otherwise it is made to end in a slash, so a file
    // name can be appended directly.
    FPastaDaBiblioteca = caminho ? caminho->trimmed() : QString();
    if (!FPastaDaBiblioteca.isEmpty() && !FPastaDaBiblioteca.endsWith(u'/')) FPastaDaBiblioteca += u'/';

    QByteArray versao = Buffer(TamanhoFirmware);
    Verifica(F->VersaoFirmware(versao.data()));
    // Kept as a number because 212 selects another payment call and another way to cancel. An
    // answer that is not a number becomes 0 and is handled like any firmware other than 212.
    FVersaoDoFirmware = int(inteiro(De8(versao)));

    // Contents and loaded flags are reset together: a flag left up over a cleared table would stop
    // the look-ups from reading the printer again.
    FAliquotasIcms.fill(0);
    FAliquotasIss.fill(0);
    FAliquotasLidas = false;
    FTotalizadores.fill(QString());
    FTotalizadoresLidos = false;
    FFormas.fill(QString());
    FFormasLidas = false;
    // The look-ups consult the printer only while this is up. With it down,
    // FormaDePagamentoDaImpressora returns the system's own name unmatched and IndiceDaAliquota
    // refuses every C or S code.
    FCachesArmados = true;
}

// =============================================================================================
// Return codes and status

void TImpressoraDoCaixa_IFBM::VerificaRetorno(int Retorno, int &Ack, int &St1, int &St2)
{
    // With a code of 0 or below the call itself failed, so the printer's status is not asked for
    // and the error carries the library's reason.
    if (Retorno <= 0)
        falha(u8("O controlador da impressora fiscal retornou a seguinte mensagem: \r\n\r\n") + TextoDoRetorno(Retorno)
              + u'.');
    Ack = St1 = St2 = 0;
    // This reads the outcome of the command just sent, so no other library call may come between
    // that command and this one.
    if (F->RetornoImpressora(&Ack, &St1, &St2) != 1)
        falha(u8("Erro ao capturar o status de retorno da impressora fiscal."));
}

void TImpressoraDoCaixa_IFBM::VerificaStatus(int Ack, int St1, int St2, bool Estrito)
{
    // Acknowledgement 21 is the NAK character, and 6 below is ACK. The two status bytes are judged
    // only under ACK; for other values nothing is raised from them.
    if (Ack == 21) {
        Funcoes::Erro(u8("Atenção!!!\r\nA impressora fiscal retornou NAK, um erro irrecuperável.\r\n\r\n"
                         "O programa será encerrado."));
        // The device can go on with nothing: the program ends here, and the next start finds
        // the coupon state as the last completed command left it.
        Funcoes::MyApplicationTerminate(QString(), true);
    }
    if (Ack != 6) return;
    const QString textos = TextoDoStatus(St1, St2, Estrito);
    if (textos.isEmpty()) return;
    const QString mensagem = u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n") + textos;
    // Without Estrito, bit 1 of the second byte does not count. St2 = 65 is an error in the strict
    // form, because 1 remains after the 64 is masked; in the other form only 64 is left and it
    // becomes a warning.
    const int st2Contado = Estrito ? St2 : (St2 & ~1);
    // The paper-low bit says nothing here: with paper running low a full fiscal memory stays a
    // warning, not an error that would stop every sale.
    if ((St1 & ~BitPoucoPapel) != 0 || (st2Contado & ~BitMemoriaLotada) != 0) falha(mensagem);
    // The fiscal memory filling up is a warning, kept quiet while it repeats.
    const TDateTime agora = ImpressoraDoCaixa_IF::Agora();
    // Times are counted in days, so 33.0 / 86400.0 is 33 seconds. A different text is shown at
    // once, even inside that interval.
    if (mensagem == FUltimoAviso && !FHoraDoUltimoAviso.isNull() && agora - FHoraDoUltimoAviso < 33.0 / 86400.0) return;
    // Leaving here records nothing, so the warning is still due at a later call.
    if (Funcoes::MyBlockInput()) return;
    Funcoes::Alerta(mensagem);
    FUltimoAviso = mensagem;
    FHoraDoUltimoAviso = agora;
}

// The return code comes first because it decides whether there is a status to read. Either step
// can throw, so the code after a call to Verifica runs only when the command was accepted or gave
// no more than a warning.
void TImpressoraDoCaixa_IFBM::Verifica(int Retorno, bool Estrito)
{
    int ack = 0, st1 = 0, st2 = 0;
    VerificaRetorno(Retorno, ack, st1, st2);
    VerificaStatus(ack, st1, st2, Estrito);
}

// =============================================================================================
// Look-ups

void TImpressoraDoCaixa_IFBM::carregaFormas()
{
    QByteArray buffer = Buffer(TamanhoFormasPagamento);
    Verifica(F->VerificaFormasPagamento(buffer.data()));
    const QString texto = De8(buffer);
    // The answer holds 16 records of RegistroFormaPagamento characters, and the first 16
    // characters of each are the name. An unused record is trimmed to an empty string, which the
    // look-up skips.
    for (int n = 0; n < 16; ++n) FFormas[size_t(n)] = texto.mid(n * RegistroFormaPagamento, 16).trimmed();
    // Raised last, so a read that throws is tried again at the next look-up.
    FFormasLidas = true;
}

QString TImpressoraDoCaixa_IFBM::FormaDePagamentoDaImpressora(qint16 Codigo)
{
    if (FCachesArmados && !FFormasLidas) carregaFormas();
    // The system's name is reduced to plain text and cut to 16 characters, the length kept from
    // the printer's records, as a longer name could never match.
    QString nome = DescricaoDaFormaDePagamento(Codigo);
    nome = Funcoes::PlainText(nome, true).trimmed().left(16);
    if (!FCachesArmados) return nome;
    // Case is ignored in the comparison, but the printer's own spelling is returned, since that is
    // the name it has registered.
    for (const QString &daImpressora : FFormas)
        if (!daImpressora.isEmpty() && QString::compare(daImpressora, nome, Qt::CaseInsensitive) == 0)
            return daImpressora;
    // Only a positive code without a match gets this substitute, when its Especie is 3; any other
    // unmatched name is returned as the system has it.
    if (Codigo > 0 && FuncoesInfo::Especie(Codigo) == 3) return QStringLiteral("Cartao");
    return nome;
}

void TImpressoraDoCaixa_IFBM::carregaAliquotas()
{
    // Cleared before the two reads, so a failure in either leaves zeros, which the look-up never
    // matches, and not a mix of old and new rates.
    FAliquotasIcms.fill(0);
    FAliquotasIss.fill(0);
    QByteArray aliquotas = Buffer(TamanhoAliquotas);
    Verifica(F->RetornoAliquotas(aliquotas.data()));
    // Without the commas the rates are runs of four digits in hundredths of a percent: "1800,0500"
    // becomes "18000500", read as 18.00 and 5.00.
    const QString taxas = De8(aliquotas).remove(u',');
    // Held apart for now, because only the second answer tells which slots belong to ISS.
    std::array<double, 15> lidas{};
    for (int n = 0; n < 15; ++n) lidas[size_t(n)] = double(inteiro(taxas.mid(n * 4, 4))) / 100.0;
    QByteArray indices = Buffer(TamanhoIndicesIss);
    Verifica(F->VerificaIndiceAliquotasIss(indices.data()));
    const QString iss = De8(indices).remove(u',');
    QList<int> slotsIss;
    for (int n = 0; n < 15; ++n) {
        bool ok = false;
        const int slot = int(inteiro(iss.mid(n * 2, 2), &ok));
        // Slots are numbered from 1, so a pair of zeros or an unreadable pair names no slot and is
        // skipped.
        if (ok && slot > 0) slotsIss << slot;
    }
    // Each rate goes to one table at its original position and the other table keeps 0 there. The
    // position must survive the split, because position plus one is the slot number sent with an
    // item.
    for (int n = 0; n < 15; ++n) {
        if (slotsIss.contains(n + 1)) FAliquotasIss[size_t(n)] = lidas[size_t(n)];
        else FAliquotasIcms[size_t(n)] = lidas[size_t(n)];
    }
    FAliquotasLidas = true;
}

// Only the first letter of the code matters, in either case. C and S are searched by rate in the
// printer's tables, while I, N and U have fixed codes that need no rate.
QString TImpressoraDoCaixa_IFBM::IndiceDaAliquota(const QString &Tributacao, double Aliquota)
{
    const QString codigo = Tributacao.trimmed();
    const QChar primeiro = codigo.isEmpty() ? QChar() : codigo.at(0).toUpper();
    if (primeiro == u'C' || primeiro == u'S') {
        const bool icms = primeiro == u'C';
        if (FCachesArmados && !FAliquotasLidas) carregaAliquotas();
        const auto &tabela = icms ? FAliquotasIcms : FAliquotasIss;
        // Rates are compared as whole hundredths, so the inexactness of doubles cannot hide a
        // match: 18% is 1800 on both sides. A 5% ISS rate found at position 2 returns "03". Empty
        // slots hold 0 and are passed over, so a rate of zero is refused.
        const qint64 procurada = std::llround(Aliquota * 100.0);
        if (FCachesArmados)
            for (int n = 0; n < 15; ++n)
                if (tabela[size_t(n)] > 0 && std::llround(tabela[size_t(n)] * 100.0) == procurada)
                    return QString::number(n + 1).rightJustified(2, u'0');
        // Selling on another slot would print the wrong tax on a fiscal document: refused.
        falha((icms ? u8("Alíquota de ICMS ") : u8("Alíquota de ISS ")) + Funcoes::MyFormatFloat2(false, 2, Aliquota)
              + u8("% não reconhecida."));
    }
    if (primeiro == u'I') return QStringLiteral("II");
    if (primeiro == u'N') return QStringLiteral("NN");
    if (primeiro == u'U') return QStringLiteral("FF");
    // An empty code ends here too, since its null first letter matches none of the cases.
    falha(u8("Alíquota '") + Tributacao + u8("' não reconhecida."));
}

// =============================================================================================
// Primitives

qint16 TImpressoraDoCaixa_IFBM::CodigoDoDriver() { return 4; }

bool TImpressoraDoCaixa_IFBM::CupomAberto()
{
    int ack = 0, st1 = 0, st2 = 0;
    // This call delivers the acknowledgement and the status bytes itself, so the open-coupon bit
    // is read directly and does not pass through VerificaStatus, where it would count as an error.
    const int retorno = F->VerificaEstadoImpressora(&ack, &st1, &st2);
    // For a code below 1 Verifica always throws, so the line after it sees only positive codes.
    if (retorno < 1) Verifica(retorno);
    return retorno == 1 && ack == 6 && (st1 & 2);
}

// Probes the printer without raising the library's errors, so it can be called repeatedly while
// waiting. A throw in the first query means no answer. After that the coupon number decides, and
// the first result counts only if the second query throws.
bool TImpressoraDoCaixa_IFBM::Responde()
{
    bool responde = false;
    try {
        QByteArray eprom = Buffer(TamanhoEpromConectada);
        responde = F->VerificaEpromConectada(eprom.data()) == 1 && De8(eprom).trimmed() == QStringLiteral("1");
    } catch (const std::exception &) {
        return false;
    }
    try {
        QByteArray numero = Buffer(TamanhoNumeroCupom);
        const int retorno = F->NumeroCupom(numero.data());
        bool ok = false;
        const qint64 n = inteiro(De8(numero), &ok);
        return retorno == 1 && ok && n >= 0;
    } catch (const std::exception &) {
        return responde;
    }
}

bool TImpressoraDoCaixa_IFBM::PoucoPapel()
{
    int linhas = 0;
    // Only a reading from 1 to 512 counts as low paper; zero, a larger number or a failed call
    // gives false and raises nothing.
    return F->MonitoramentoPapel(&linhas) == 1 && linhas >= 1 && linhas <= 512;
}

void TImpressoraDoCaixa_IFBM::ModoRestaurante(bool &Restaurante) { Restaurante = FRestaurante; }

void TImpressoraDoCaixa_IFBM::InternalAbreGaveta() { Verifica(F->AcionaGaveta()); }

void TImpressoraDoCaixa_IFBM::IndicadorAuxiliarIF(bool &Indicador) { Indicador = false; }

void TImpressoraDoCaixa_IFBM::IdentificaImpressora(quint8 &Fabricante, QString &NumeroDeSerie)
{
    Fabricante = 1;
    QByteArray serie = Buffer(TamanhoNumeroSerie);
    Verifica(F->NumeroSerie(serie.data()));
    NumeroDeSerie = De8(serie).trimmed();
}

void TImpressoraDoCaixa_IFBM::DataHora(TDateTime &DataHora_)
{
    QByteArray data = Buffer(TamanhoData), hora = Buffer(TamanhoHora);
    Verifica(F->DataHoraImpressora(data.data(), hora.data()));
    const QString d = De8(data), h = De8(hora);
    // Both answers are cut into pairs of digits: day, month and year at positions 0, 2 and 4, and
    // hour, minute and second likewise. The year pair is added to 2000, so "07" becomes 2007.
    auto parte = [](const QString &s, int pos) { return int(inteiro(s.mid(pos, 2))); };
    DataHora_ = TDateTime::encode(2000 + parte(d, 4), parte(d, 2), parte(d, 0), parte(h, 0), parte(h, 2), parte(h, 4));
}

void TImpressoraDoCaixa_IFBM::Truncamento(bool &Arredonda)
{
    QByteArray flag = Buffer(TamanhoTruncamento);
    Verifica(F->VerificaTruncamento(flag.data()));
    // The flag tells whether the printer truncates, so its "0" means that it rounds; any other
    // answer, a blank one included, gives false.
    Arredonda = De8(flag).trimmed() == QStringLiteral("0");
}

void TImpressoraDoCaixa_IFBM::InternalColunas(qint32 &Colunas_) { Colunas_ = 48; }

void TImpressoraDoCaixa_IFBM::SubTotalDoCupom(Currency &SubTotal_)
{
    QByteArray buffer = Buffer(TamanhoSubTotal);
    Verifica(F->SubTotal(buffer.data()));
    bool ok = false;
    // Parsed here and not through inteiro, which would make an unreadable answer 0:
    // InternalCancelaCupom takes a zero subtotal for an empty coupon. The answer is in cents, so
    // 1234 becomes raw 123400, which is 12.34.
    const qint64 centavos = De8(buffer).trimmed().toLongLong(&ok);
    if (!ok) throw EConvertError(u8("'") + De8(buffer).trimmed() + u8("' não é um valor inteiro válido."));
    SubTotal_ = Currency::fromRaw(centavos * 100);
}

void TImpressoraDoCaixa_IFBM::InternalNumeroDoCupom(qint32 &Cupom)
{
    QByteArray numero = Buffer(TamanhoNumeroCupom);
    Verifica(F->NumeroCupom(numero.data()));
    Cupom = qint32(inteiro(De8(numero)));
}

void TImpressoraDoCaixa_IFBM::InternalLeituraX() { Verifica(F->LeituraX()); }

void TImpressoraDoCaixa_IFBM::InternalReducaoZ() { Verifica(F->ReducaoZ("", "")); }

void TImpressoraDoCaixa_IFBM::InternalLeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal)
{
    const QByteArray inicial = Texto8(DataInicial.date().toString(QStringLiteral("ddMMyy")));
    const QByteArray final_ = Texto8(DataFinal.date().toString(QStringLiteral("ddMMyy")));
    Verifica(F->LeituraMemoriaFiscalData(inicial.constData(), final_.constData()));
}

void TImpressoraDoCaixa_IFBM::InternalAbreCupom() { Verifica(F->AbreCupom("")); }

TImpressoraDoCaixa_IFBM::TCamposDoItem TImpressoraDoCaixa_IFBM::CamposDoItem(const TImpProduto &Produto,
                                                                          const QString &Aliquota,
                                                                          bool UsaReferencia, bool Arredonda)
{
    TCamposDoItem c;
    c.Codigo = FuncoesEDI::DS_Int(13, double(Produto.Produto));
    QString descricao = Produto.Descricao;
    // The reference is padded to at least 10 characters and goes before the description, so the
    // name starts at a steady column and it is the end of the text that runs out of room.
    if (UsaReferencia && !Produto.Referencia.trimmed().isEmpty())
        descricao = QStringLiteral("R:") + Produto.Referencia.leftJustified(10, u' ') + u' ' + descricao;
    c.Descricao = FuncoesEDI::DS_Str(Funcoes::PlainText(descricao, true), 29);
    c.Aliquota = Aliquota;
    // Whole quantities and fractions use different fields, chosen after rounding to thousandths. A
    // quantity of 2 gives 2000 and goes as "I" with "0002"; 1.5 gives 1500 and goes as "F" with
    // "0001500". The largest accepted are 9999 whole units and 9999.999.
    const qint64 milesimos = std::llround(Produto.QDE * 1000.0);
    const bool inteira = milesimos % 1000 == 0;
    c.TipoDeQuantidade = inteira ? QStringLiteral("I") : QStringLiteral("F");
    c.Quantidade = inteira ? Digitos(milesimos / 1000, 4, Produto, u8("quantidade"))
                           : Digitos(milesimos, 7, Produto, u8("quantidade"));
    // Eight digits of cents allow prices up to 999999.99; 12.34 goes as "00001234".
    c.Preco = Digitos(Centavos(Produto.Preco), 8, Produto, u8("preço unitário"));
    // Four digits of cents allow a discount up to 99.99. A larger one refuses the item instead of
    // being sent short.
    c.Desconto = Digitos(Centavos(DescontoDoItem(Produto, Arredonda)), 4, Produto, u8("desconto"));
    return c;
}

void TImpressoraDoCaixa_IFBM::InternalVendeItem(const TImpProduto &Produto)
{
    // Every field is built (and refused when it does not fit) before anything is sent.
    const TCamposDoItem c =
        CamposDoItem(Produto, IndiceDaAliquota(Produto.Tributacao, double(Produto.Aliquota)), Funcoes::UsaReferencia(),
                     Funcoes::Arredondar2());
    Verifica(F->VendeItem(Texto8(c.Codigo).constData(), Texto8(c.Descricao).constData(), Texto8(c.Aliquota).constData(),
                          Texto8(c.TipoDeQuantidade).constData(), Texto8(c.Quantidade).constData(), 2,
                          Texto8(c.Preco).constData(), "$", Texto8(c.Desconto).constData()));
}

void TImpressoraDoCaixa_IFBM::InternalAcrescimoDesconto(Currency Acrescimo_, Currency Desconto_)
{
    // With neither amount above zero, "A" goes out with a zero value: the call cannot be skipped,
    // because it also begins the closing of the coupon. If both amounts are given, the surcharge
    // is used.
    const char *tipo = "A";
    Currency valor;
    if (Acrescimo_ > Currency()) {
        valor = Acrescimo_;
    } else if (Desconto_ > Currency()) {
        tipo = "D";
        valor = Desconto_;
    }
    Verifica(F->IniciaFechamentoCupom(tipo, "$", Texto8(FuncoesEDI::DS_Curr(14, valor)).constData()));
}

void TImpressoraDoCaixa_IFBM::InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (Valor.isZero()) return;
    // The plan arrives with its sign reversed: -3 looks up payment form 3. A positive plan becomes
    // a negative code, which is matched by name but never gets the "Cartao" substitute.
    const QByteArray forma = Texto8(FormaDePagamentoDaImpressora(qint16(-PlanoDePagamento)));
    const QByteArray valor = Texto8(FuncoesEDI::DS_Curr(14, Valor));
    if (FVersaoDoFirmware == 212) Verifica(F->EfetuaFormaPagamentoImpAntiga(forma.constData(), valor.constData()));
    else Verifica(F->EfetuaFormaPagamento(forma.constData(), valor.constData()));
}

void TImpressoraDoCaixa_IFBM::InternalFechaCupom(const TImpDocumento &, const QString &Texto)
{
    // The closing text is limited to 490 characters and the rest is dropped silently.
    Verifica(F->TerminaFechamentoCupom(Texto8(Texto.left(490)).constData()));
}

void TImpressoraDoCaixa_IFBM::InternalCancelaItem(qint32 Numero, const TImpProduto &)
{
    Verifica(F->CancelaItemGenerico(QByteArray::number(Numero).constData()));
}

// Used for the steps that bring a stuck coupon to its end, where a second status byte of exactly 1
// must not stop the sequence. That bit joined by another, as in 65, still gets the strict check,
// and a failed return code always raises.
void TImpressoraDoCaixa_IFBM::verificaSalvoSt2Um(int Retorno)
{
    int ack = 0, st1 = 0, st2 = 0;
    VerificaRetorno(Retorno, ack, st1, st2);
    if (st2 != 1) VerificaStatus(ack, st1, st2, true);
}

// Hands back the bare return code; neither the code nor the printer's status has been checked.
int TImpressoraDoCaixa_IFBM::CancelaCupomDaBiblioteca() { return F->CancelaCupom(); }

void TImpressoraDoCaixa_IFBM::InternalCancelaCupom()
{
    Currency subtotal;
    // Read before any attempt to cancel, since it chooses the path and is later the amount to be
    // paid.
    SubTotalDoCupom(subtotal);
    if (FVersaoDoFirmware != 212 && !subtotal.isZero()) {
        Verifica(F->CancelaCupom());
        return;
    }
    int ack = 0, st1 = 0, st2 = 0;
    VerificaRetorno(F->CancelaCupom(), ack, st1, st2);
    // Counts as a refusal only when the command was not executed and the first byte shows nothing
    // beyond an open coupon. Paper out together with an open coupon, 130, goes to the ordinary
    // check and raises.
    const bool recusado = ack == 6 && (st2 & 1) && (st1 == 0 || st1 == 2);
    if (!recusado) {
        VerificaStatus(ack, st1, st2, true);
        return;
    }
    // The printer does not cancel a coupon it holds open: the coupon is brought to its end (a
    // sale of 1.00 when it holds nothing), and then that last coupon is cancelled.
    if (subtotal.isZero()) {
        verificaSalvoSt2Um(F->VendeItem("0002147483638", "PRODUTO", "II", "I", "01", 2, "00000100", "$", "0"));
        // Must equal the price of the sale above, "00000100" in cents, because the payment below
        // has to cover the whole coupon.
        subtotal = Currency(1);
    }
    // A discount of zero changes no amount; the call is needed because the closing must begin
    // before a payment can be registered.
    verificaSalvoSt2Um(F->IniciaFechamentoCupom("D", "$", "00000000000000"));
    const QByteArray forma = Texto8(FormaDePagamentoDaImpressora(1));
    verificaSalvoSt2Um(F->EfetuaFormaPagamentoImpAntiga(forma.constData(),
                                                        Texto8(FuncoesEDI::DS_Curr(14, subtotal)).constData()));
    verificaSalvoSt2Um(F->TerminaFechamentoCupom(""));
    Verifica(F->CancelaCupom());
}

void TImpressoraDoCaixa_IFBM::InternalSuprimento(quint8 FormaDePagamento, Currency Valor)
{
    Verifica(F->Suprimento(Texto8(TextoDoValor(Valor)).constData(),
                           Texto8(FormaDePagamentoDaImpressora(FormaDePagamento).trimmed()).constData()));
}

void TImpressoraDoCaixa_IFBM::InternalSangria(quint8, Currency Valor)
{
    Verifica(F->Sangria(Texto8(TextoDoValor(Valor)).constData()));
}

void TImpressoraDoCaixa_IFBM::carregaTotalizadores()
{
    QByteArray buffer = Buffer(TamanhoTotalizadores);
    Verifica(F->VerificaTotalizadoresNaoFiscais(buffer.data()));
    const QString nomes = De8(buffer).remove(u',');
    // Without the commas each name takes 19 characters, so the third one starts at position 38.
    // Unused places become empty strings and are free for naming.
    for (int n = 0; n < 16; ++n) FTotalizadores[size_t(n)] = nomes.mid(n * 19, 19).trimmed();
    // Set before the naming below, so a name the printer refuses does not cause the whole list to
    // be read again at each receipt.
    FTotalizadoresLidos = true;
    for (const char *sistema : NomesDosTotalizadores) {
        const QString nome = u8(sistema);
        bool existe = false;
        for (const QString &t : FTotalizadores) existe = existe || QString::compare(t, nome, Qt::CaseInsensitive) == 0;
        if (existe) continue;
        int livre = -1;
        for (int n = 0; n < 16 && livre < 0; ++n)
            if (FTotalizadores[size_t(n)].isEmpty()) livre = n;
        if (livre < 0) {
            Funcoes::Mensagem(u8("não é possível nomear o totalizador '") + nome + u8("'."));
            continue;
        }
        try {
            // Places count from 0 here and from 1 in the library. The name is recorded only after
            // the command is accepted, so a refused one leaves the place free for the next name.
            Verifica(F->NomeiaTotalizadorNaoSujeitoIcms(livre + 1, Texto8(nome).constData()));
            FTotalizadores[size_t(livre)] = nome;
        } catch (const Exception &e) {
            // The status check may itself have ended the program; the exception then has to travel
            // on. Otherwise one refused name gives a message and the remaining names are still
            // tried.
            if (Funcoes::ApplicationTerminating()) throw;
            Funcoes::Mensagem(u8("Desculpe, não é possível nomear o totalizador '") + nome + u8("'.\r\n\r\n")
                              + e.message());
        }
    }
}

void TImpressoraDoCaixa_IFBM::RecebimentoNaoFiscal(qint16, quint8 TipoDeRecibo, qint16 FormaDePagamento,
                                                   Currency Valor)
{
    // The first receipt pays for this read, which may also register the missing names in the
    // printer.
    if (!FTotalizadoresLidos) carregaTotalizadores();
    const QString nome = TipoDeRecibo < NomesDosTotalizadores.size() ? u8(NomesDosTotalizadores[TipoDeRecibo]) : QString();
    // The place where the printer holds the name is what gets sent, not the receipt kind: a name
    // found at position 2 goes as "03".
    for (int n = 0; n < 16; ++n) {
        if (QString::compare(FTotalizadores[size_t(n)], nome, Qt::CaseInsensitive) != 0) continue;
        const QByteArray forma = Texto8(FormaDePagamentoDaImpressora(FormaDePagamento));
        // The receipt is checked like every other call: a refused one must not pass for printed.
        Verifica(F->RecebimentoNaoFiscal(QByteArray::number(n + 1).rightJustified(2, '0').constData(),
                                         Texto8(FuncoesEDI::DS_Curr(14, Valor)).constData(), forma.constData()));
        return;
    }
    Funcoes::Alerta(u8("Desculpe, totalizador '") + nome + u8("' não disponível."));
}

void TImpressoraDoCaixa_IFBM::ImprimeRelatorio(const QString &Titulo, const QString &Texto)
{
    // A title without text prints nothing, and no report is left open.
    if (Texto.isEmpty()) return;
    QString texto = Texto;
    if (!Titulo.isEmpty()) texto = Funcoes::PadC(Titulo, 48) + QStringLiteral("\r\n") + texto;
    const int colunas = Colunas();
    texto = Funcoes::MyWrapText(Funcoes::PlainText(texto), colunas > 0 ? colunas : 48);
    const QStringList linhas = texto.split(u'\n');
    try {
        QString bloco;
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            QString linha = Funcoes::PlainText(linhas[i], true);
            while (linha.endsWith(u' ')) linha.chop(1);
            linha = linha.left(48);
            // A blank line is sent as one space, so it still takes its place on the paper.
            if (linha.isEmpty()) linha = QStringLiteral(" ");
            bloco += linha + u'\n';
            // Lines are gathered so that a long report needs fewer commands. A block goes out once
            // it passes 570 characters or at the last line; a line adds at most 49 with its break,
            // so a block never exceeds 619.
            if (bloco.size() > 570 || i == linhas.size() - 1) {
                bloco.chop(1);
                if (bloco.isEmpty()) bloco = QStringLiteral(" ");
                Verifica(F->RelatorioGerencial(Texto8(bloco).constData()));
                bloco.clear();
            }
        }
    } catch (...) {
        // The report is closed even after a failure, so that the printer is not left inside it. An
        // error from this closing is dropped in favour of the first one, unless the program is
        // ending.
        try {
            Verifica(F->FechaRelatorioGerencial());
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
        }
        throw;
    }
    Verifica(F->FechaRelatorioGerencial());
}

// Nothing is sent here: the first RelatorioGerencial command starts the report, as it does in
// ImprimeRelatorio. The title is not used.
void TImpressoraDoCaixa_IFBM::InternalAbreRelatorioGerencial(const QString &, qint32 &Bloco) { Bloco = 420; }

void TImpressoraDoCaixa_IFBM::InternalLinhaRelatorioGerencial(const QString &Texto)
{
    const QString linha = Texto.isEmpty() ? QStringLiteral(" ") : Texto;
    Verifica(F->RelatorioGerencial(Texto8(linha + u'\n').constData()));
}

void TImpressoraDoCaixa_IFBM::EsperaResposta()
{
    // At most ten pauses of 300 ms: three seconds, whatever the clock says.
    const TDateTime inicio = ImpressoraDoCaixa_IF::Agora();
    // Running out of pauses raises nothing; the caller goes on to its closing command, whose own
    // check reports a printer that is still silent.
    for (int pausas = 1; pausas <= 10; ++pausas) {
        Espera(300);
        if (Responde()) return;
        // Responde takes time as well, so the clock can end the wait early: with 900 ms for each
        // query a round lasts 1.2 s, and the third one passes the limit.
        if (ImpressoraDoCaixa_IF::Agora() - inicio >= 3.0 / 86400.0) return;
    }
}

void TImpressoraDoCaixa_IFBM::InternalFechaRelatorioGerencial()
{
    // The closing command waits until the printer answers again after the lines already sent.
    EsperaResposta();
    Verifica(F->FechaRelatorioGerencial());
}

void TImpressoraDoCaixa_IFBM::InternalAbreComprovanteVinculado(qint32, qint16 FormaDePagamento, Currency)
{
    const QByteArray forma = Texto8(FormaDePagamentoDaImpressora(FormaDePagamento));
    Verifica(F->AbreComprovanteNaoFiscalVinculado(forma.constData(), "", ""));
}

void TImpressoraDoCaixa_IFBM::InternalLinhaComprovanteVinculado(const QString &Texto)
{
    // The line is cut to 48 characters before its break is added, so the break is never lost; text
    // beyond that is dropped, not wrapped.
    const QString linha = Texto.isEmpty() ? QStringLiteral(" ") : Texto.left(48);
    Verifica(F->UsaComprovanteNaoFiscalVinculado(Texto8(linha + u'\n').constData()));
}

void TImpressoraDoCaixa_IFBM::InternalFechaComprovanteVinculado()
{
    EsperaResposta();
    Verifica(F->FechaComprovanteNaoFiscalVinculado());
}
