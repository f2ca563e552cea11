/*
 * Turns the fiscal base's primitives into calls on the model 3 library and reads the printer's
 * answers back as text. The constructor loads the library, binds its functions and opens it;
 * Conclui then reads the registers and settles pending work. Nearly all later operations have the
 * same shape: build the text fields, call one function, pass its code to VerificaRetorno, and
 * where an answer matters read it from FResposta. That member is shared and the next answer
 * overwrites it, so a caller must take what it needs before sending another command. Errors leave
 * as exceptions, apart from the low-paper warning.
 */
#include "printing/ImpressoraDoCaixa_IFPR.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/values/Codec.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "platform/BibliotecaFiscalModelo3.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QHash>
#include <QtCore/QThread>
#include <cmath>

namespace {

// Being noreturn, it can end a function that returns a value, as in the register look-ups below,
// with no dummy return after it.
[[noreturn]] void falha(const QString &texto) { throw EImpressoraFiscal(texto); }

// The replaceable pause is one static for the whole process, shared by all drivers of this model.
// Living inside a function, it is built on first use, so it does not depend on the order of static
// initialisation.
std::function<void(int)> &esperaAtual()
{
    static std::function<void(int)> espera;
    return espera;
}

// The answer wait: a poll every 333 ms, for at most 33.334 seconds.
constexpr int Pausa = 333;
// TDateTime differences are counted in days, so the seconds are divided by 86400. With 333 ms
// pauses this leaves room for about a hundred polls.
constexpr double Limite = 33.334 / 86400.0;

QByteArray texto8(const QString &Texto) { return Plataforma::TextoParaBiblioteca(Texto); }

// A whole number; 0 when the text is not one.
qint64 inteiro(const QString &texto, bool *ok = nullptr)
{
    // Surrounding blanks are accepted. An unreadable text and a real zero both give 0, so a caller
    // that must tell them apart passes ok.
    bool lido = false;
    const qint64 n = texto.trimmed().toLongLong(&lido);
    if (ok) *ok = lido;
    return lido ? n : 0;
}

// Codes absent from this table, such as 14, 34 or -2, are not lost: TextoDoErro reports them as
// unknown, with their number.
const QHash<int, const char *> &textosDosErros()
{
    static const QHash<int, const char *> t = {
        {1, "O cabeçalho contém caracteres inválidos."},
        {2, "Comando inexistente."},
        {3, "Valor não numérico em campo numérico."},
        {4, "Valor fora da faixa entre 20h e 7Fh."},
        {5, "Campo deve iniciar com @, & ou %."},
        {6, "Campo deve iniciar com $, # ou ?."},
        {7, "O intervalo é inconsistente. O primeiro deve menor que o segundo."},
        {8, "Tributo inválido."},
        {9, "A string TOTAL não é aceita."},
        {10, "A sintaxe do comando está errada."},
        {11, "Excedeu o número máximo de linhas permitidas pelo comando."},
        {12, "O terminador enviado não obedece o protocolo de comunicação."},
        {13, "O checksum enviado está incorreto."},
        {15, "A situação tributária deve iniciar com T, F ou N."},
        {16, "Data inválida."},
        {17, "Hora inválida."},
        {18, "Alíquota não programada ou fora do intervalo."},
        {19, "O campo de sinal está incorreto."},
        {20, "Comando só aceito em intervenção fiscal."},
        {21, "Comando só aceito em modo normal."},
        {22, "Necessário abrir cupom fiscal."},
        {23, "Comando não aceito durante cupom fiscal."},
        {24, "Necessário abrir cupom não fiscal."},
        {25, "Comando não aceito durante cupom não fiscal."},
        {26, "O relógio está em horário de verão."},
        {27, "O relógio não está em horário de verão."},
        {28, "Necessário realizar redução Z."},
        {29, "Fechamento do dia (Redução Z) já executado."},
        {30, "Necessário programar legenda."},
        {31, "Item inexistente ou já cancelado."},
        {32, "O cupom anterior não pode ser cancelado."},
        {33, "Detectado falta de papel."},
        {36, "Necessário programar os dados do estabelecimento."},
        {37, "Necessário realizar intervenção técnica."},
        {38, "A memória fiscal não permite mais realizar vendas."},
        {39, "Ocorreu algum problema na memória fiscal."},
        {40, "Necessário programar a data do relógio."},
        {41, "Número máximo de ítens por cupom ultrapassado."},
        {42, "Já foi realizado o ajuste de hora diário."},
        {43, "Comando válido ainda em execução."},
        {44, "Está em estado de impressão de cheque."},
        {45, "Não está em estado de impressão de cheque."},
        {46, "Necessário inserir o cheque."},
        {47, "Necessário inserir nova bobina."},
        {48, "Necessário executar leitura X."},
        {49, "Detectado algum problema na impressora."},
        {50, "Cupom já foi totalizado."},
        {51, "Necessário totalizar cupom antes de fechar."},
        {52, "Necessário finalizar cupom com comando correto."},
        {53, "Ocorreu erro de gravação na memória fiscal."},
        {54, "Excedeu número máximo de estabelecimentos."},
        {55, "Memória fiscal não inicializada completamente."},
        {56, "Ultrapassou valor do pagamento."},
        {57, "Registrador não programado ou troco já realizado."},
        {58, "Falta completar valor do pagamento."},
        {59, "Campo somente de caracteres não numéricos."},
        {60, "Excedeu campo máximo de caracteres."},
        {61, "Troco não realizado."},
        {62, "Comando desabilitado."},
        {-1, "Erro genérico na execução da função. Perda de comunicação com a impressora."},
        {-3, "Leitura assíncrona em andamento. Comando sendo executado."},
        {-4, "TimeOut na execução do comando."},
        {-5, "Tamanho da mensagem enviada pela impressora é maior que o buffer de recepção fornecido pelo aplicativo."},
        {-7, "Erro no arquivo de configuração CIF.INI."},
        {-8, "Falha na abertura da serial."},
        {-11, "Tampa aberta."},
        {-12, "Erro mecânico."},
        {-13, "Erro irrecuperável."},
        {-14, "Temperatura da cabeça de impressão está alta."},
        {-15, "Pouco papel."},
        {-16, "Em inicio de cupom de venda."},
        {-17, "Em venda de item."},
        {-18, "Em cancelamento de item."},
        {-19, "Em cancelamento de cupom."},
        {-20, "Em fechamento de cupom."},
        {-21, "Em Reducao Z."},
        {-22, "Em Leitura X."},
        {-23, "Em leitura de memória fiscal."},
        {-24, "Em totalização."},
        {-25, "Em pagamento."},
        {-26, "Ainda não obteve retorno."},
    };
    return t;
}

} // namespace

// =============================================================================================
// The library's entry points

using namespace Plataforma::Modelo3;

// The 20 entry points, bound in this order at construction.
struct TImpressoraDoCaixa_IFPR::Funcoes20 {
    POPENCIF OPENCIF = nullptr;
    PCLOSECIF CLOSECIF = nullptr;
    PECFPAR ECFPAR = nullptr;
    PTRANSDATAHORA TRANSDATAHORA = nullptr;
    PTRANSSTATUS TRANSSTATUS = nullptr;
    PLEITURAX LEITURAX = nullptr;
    PREDUCAOZ REDUCAOZ = nullptr;
    PLEMEMFISCALDATA LEMEMFISCALDATA = nullptr;
    PECFPARESP ECFPARESP = nullptr;
    PABRECUPOMFISCAL ABRECUPOMFISCAL = nullptr;
    PVENDAITEM VENDAITEM = nullptr;
    PCANCELAMENTOITEM CANCELAMENTOITEM = nullptr;
    PTOTALIZARCUPOM TOTALIZARCUPOM = nullptr;
    PPAGAMENTO PAGAMENTO = nullptr;
    PFECHACUPOMFISCAL FECHACUPOMFISCAL = nullptr;
    PCANCELACUPOMFISCAL CANCELACUPOMFISCAL = nullptr;
    PIMPRIMELINHANAOFISCAL IMPRIMELINHANAOFISCAL = nullptr;
    PENCERRARCUPOM ENCERRARCUPOM = nullptr;
    PABRECUPOMVINCULADO ABRECUPOMVINCULADO = nullptr;
    POBTEMRETORNO OBTEMRETORNO = nullptr;
};

void TImpressoraDoCaixa_IFPR::SetEspera(std::function<void(int)> Espera) { esperaAtual() = std::move(Espera); }

void TImpressoraDoCaixa_IFPR::Espera(int Milissegundos)
{
    // An empty function means no replacement was set, and the thread really sleeps, blocking the
    // caller meanwhile.
    if (esperaAtual()) esperaAtual()(Milissegundos);
    else QThread::msleep(ulong(Milissegundos));
}

// P is the function pointer type to bind. A loading failure is rethrown as EImpressoraFiscal, so
// callers of the driver meet the same exception type as for printer errors.
template <class P>
P TImpressoraDoCaixa_IFPR::carregaFuncao(const char *Nome) const
{
    try {
        return FBiblioteca->CarregaFuncao<P>(QLatin1String(Nome));
    } catch (const Plataforma::EBibliotecaFiscal &e) {
        throw EImpressoraFiscal(e.message());
    }
}

// =============================================================================================
// Formats

QString TImpressoraDoCaixa_IFPR::TextoDoErro(int Codigo)
{
    const auto &t = textosDosErros();
    const auto it = t.constFind(Codigo);
    const QString texto = it != t.constEnd() ? u8(*it)
                                             : u8("Erro da impressora fiscal. Retorno desconhecido: ") + QString::number(Codigo);
    return u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n") + texto;
}

QString TImpressoraDoCaixa_IFPR::Centavos(Currency Valor, int Largura)
{
    // The raw value counts ten-thousandths, so dividing by 100 gives cents. Adding 50 first rounds
    // halves away from zero, with the sign handled apart because integer division truncates:
    // 1.2350 is raw 12350 and gives 124, while 1.2345 gives 123. The width is a minimum, as
    // rightJustified does not cut a longer number.
    const qint64 raw = Valor.raw();
    const qint64 centavos = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    return QString::number(centavos).rightJustified(Largura, u'0');
}

QStringList TImpressoraDoCaixa_IFPR::CamposDoItem(const TImpProduto &Produto, const QString &Tributo, bool Arredonda)
{
    using B = TImpressoraDoCaixa_IFBM;
    const QString descricao = Funcoes::PlainText(Produto.Descricao, true);
    // The number of 38-character description lines, from 1 to 3. It is sent as a field of its own
    // and also sets the width of the description field: 40 characters give 2 lines and a width of
    // 76. Both fields must come from the same value or they would contradict each other.
    const int tamanho = descricao.size() <= 38 ? 1 : descricao.size() <= 76 ? 2 : 3;
    // Same rounding as Centavos, but the result stays a number so that Digitos can check it
    // against the field's width and name the item and field when it does not fit.
    auto centavos = [](Currency v) {
        const qint64 raw = v.raw();
        return raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    };
    // The order is the argument order of VENDAITEM, which InternalVendeItem follows by index;
    // moving an entry here changes what is sent. The quantity goes in thousandths, so 1.5 becomes
    // 1500 in a field of 6 digits, and the price in cents in a field of 11.
    return {
        QString(),
        B::Digitos(std::llround(Produto.QDE * 1000.0), 6, Produto, u8("quantidade")),
        B::Digitos(centavos(Produto.Preco), 11, Produto, u8("preço unitário")),
        FuncoesEDI::DS_Str(Tributo, 3),
        QStringLiteral("&"),
        B::Digitos(centavos(B::DescontoDoItem(Produto, Arredonda)), 15, Produto, u8("desconto")),
        FuncoesEDI::DS_Str(Funcoes::PlainText(Produto.UN, true), 2),
        FuncoesEDI::DS_Int(13, double(Produto.Produto)),
        QString::number(tamanho),
        FuncoesEDI::DS_Str(descricao, 38 * tamanho),
        QString(14, u' '),
    };
}

QStringList TImpressoraDoCaixa_IFPR::CamposDoFechamento(const QString &Mensagem)
{
    // The cut comes before the length is taken, so the announced length matches the message: 20
    // characters give S020, and 500 give S384 with the first 384.
    const QString mensagem = Mensagem.left(384);
    return {u'S' + QString::number(mensagem.size()).rightJustified(3, u'0'), mensagem};
}

// =============================================================================================
// Construction

TImpressoraDoCaixa_IFPR::TImpressoraDoCaixa_IFPR(qint32 Computador_, const QString &Impressora_,
                                                 qint32 ContaCorrente_)
    : TImpressoraDoCaixa_IF(Computador_, Impressora_, ContaCorrente_), F(std::make_unique<Funcoes20>())
{
    // The library must be loaded before any binding, since carregaFuncao works through
    // FBiblioteca.
    try {
        FBiblioteca = Plataforma::TBibliotecaFiscal::Carrega(QLatin1String(Biblioteca));
    } catch (const Plataforma::EBibliotecaFiscal &e) {
        falha(e.message());
    }
// The macro takes both the pointer type and the exported name from the member's own name, so the
// two cannot drift apart. A member renamed in Funcoes20 would be looked up in the library under
// the new name.
#define LIGA(nome) F->nome = carregaFuncao<decltype(F->nome)>(#nome)
    LIGA(OPENCIF);
    LIGA(CLOSECIF);
    LIGA(ECFPAR);
    LIGA(TRANSDATAHORA);
    LIGA(TRANSSTATUS);
    LIGA(LEITURAX);
    LIGA(REDUCAOZ);
    LIGA(LEMEMFISCALDATA);
    LIGA(ECFPARESP);
    LIGA(ABRECUPOMFISCAL);
    LIGA(VENDAITEM);
    LIGA(CANCELAMENTOITEM);
    LIGA(TOTALIZARCUPOM);
    LIGA(PAGAMENTO);
    LIGA(FECHACUPOMFISCAL);
    LIGA(CANCELACUPOMFISCAL);
    LIGA(IMPRIMELINHANAOFISCAL);
    LIGA(ENCERRARCUPOM);
    LIGA(ABRECUPOMVINCULADO);
    LIGA(OBTEMRETORNO);
#undef LIGA
    // No answer is waited for after opening. FAberta is set once the code has been accepted, and
    // it is what makes the destructor close the library.
    VerificaRetorno(F->OPENCIF(), false);
    FAberta = true;
}

TImpressoraDoCaixa_IFPR::~TImpressoraDoCaixa_IFPR()
{
    if (FBiblioteca && FAberta) {
        // An exception leaving a destructor would end the program, so a failure to close is
        // swallowed and the return code is not looked at.
        try {
            F->CLOSECIF();
        } catch (...) {
        }
    }
}

std::unique_ptr<TImpressoraDoCaixa_IFPR> TImpressoraDoCaixa_IFPR::Cria(qint32 Computador_, const QString &Impressora_,
                                                                       qint32 ContaCorrente_)
{
    auto driver = TImpressoraDoCaixa_IF::Cria<TImpressoraDoCaixa_IFPR>(Computador_, Impressora_, ContaCorrente_);
    // Conclui calls virtual primitives and needs the base's start-up done, so it stays out of the
    // constructor. If it throws, the unique_ptr destroys the driver and the library is closed on
    // the way out.
    driver->Conclui();
    return driver;
}

void TImpressoraDoCaixa_IFPR::Conclui()
{
    VerificaRetorno(F->ECFPAR(), true);
    // Sixteen rates of 4 digits start at position 10, in hundredths of a percent: "1800" becomes
    // 18.0. A group that is not a number becomes 0, which InternalAliquota passes over.
    for (int i = 0; i < 16; ++i) FAliquotas[size_t(i)] = double(inteiro(FResposta.mid(10 + 4 * i, 4))) / 100.0;
    // The names follow the rates, as 10 + 16 * 4 = 74. Each slot takes 32 characters, of which the
    // first 16 are the name, so name 2 starts at 138. Blank slots become empty strings.
    for (int i = 0; i < 17; ++i) FFormas[size_t(i)] = FResposta.mid(74 + 32 * i, 16).trimmed();

    QByteArray status(64, ' ');
    VerificaRetorno(F->TRANSSTATUS(0, status.data()), true);
    // A copy is needed because the cancellation and the reduction below replace FResposta. The
    // three flags therefore describe the printer as it was before any of this work.
    const QString estado = FResposta;
    // The coupon left open goes first: the printer takes neither a Z reduction nor an X reading
    // while it is open, and the register could not start until someone cancelled it by hand.
    if (estado.mid(0, 1) == u"1") InternalCancelaCupom();
    // The Z reduction runs before the X reading, and both are decided from the same snapshot; the
    // status is not asked again between them.
    if (estado.mid(5, 1) == u"1") InternalReducaoZ();
    if (estado.mid(27, 1) == u"1") InternalLeituraX();
}

// =============================================================================================
// Return codes and the answer wait

void TImpressoraDoCaixa_IFPR::SubMensagem(int Codigo)
{
    const QString mensagem = TextoDoErro(Codigo);
    // Past this line the code is the low-paper one. For other codes the function does not return,
    // and VerificaRetorno relies on that to abandon a failed command.
    if (Codigo != RetornoPoucoPapel) falha(mensagem);
    const TDateTime agora = ImpressoraDoCaixa_IF::Agora();
    // The same warning is held back while the last one is at most 33.334 seconds old; otherwise
    // the polling loop could show it again at each turn.
    if (mensagem == FUltimoAviso && !FHoraDoUltimoAviso.isNull() && agora - FHoraDoUltimoAviso <= Limite) return;
    // Nothing is recorded when input is blocked, so the warning is still due the next time the
    // code arrives.
    if (Funcoes::MyBlockInput()) return;
    Funcoes::Alerta(mensagem);
    FUltimoAviso = mensagem;
    FHoraDoUltimoAviso = agora;
}

void TImpressoraDoCaixa_IFPR::VerificaRetorno(int Codigo, bool Espera_)
{
    if (Codigo != 0) {
        SubMensagem(Codigo);
        // Paper low is said with the command carried out: its answer still comes.
        if (Codigo != RetornoPoucoPapel) return;
    }
    // Without a wait, FResposta keeps the answer of an earlier command. The same holds when an
    // error is raised, as it is replaced only when an answer arrives.
    if (!Espera_) return;
    const TDateTime inicio = ImpressoraDoCaixa_IF::Agora();
    for (;;) {
        // The buffer is filled afresh for each poll, so leftovers of an earlier attempt cannot mix
        // with the answer.
        QByteArray buffer(TamanhoRetorno, ' ');
        const int retorno = F->OBTEMRETORNO(buffer.data());
        // The pause comes before the result is examined, so even an answer ready at the first poll
        // costs 333 ms. An operation that sends many commands pays this for each one.
        Espera(Pausa);
        if (retorno == 0) {
            // The text ends at the first NUL, or fills the whole buffer when there is none.
            // Decoding comes before the header is removed, so the header is counted in characters.
            const qsizetype fim = buffer.indexOf('\0');
            const QByteArray bytes = fim < 0 ? buffer : buffer.left(fim);
            FResposta = Plataforma::CodecDasBibliotecas().decode(bytes).mid(TamanhoCabecalho);
            return;
        }
        if (retorno != RetornoPendente) {
            SubMensagem(retorno);
            if (retorno != RetornoPoucoPapel) return;
        }
        // Pending and low-paper results both reach this test, so a printer that keeps repeating
        // either one cannot hold the loop forever.
        if (ImpressoraDoCaixa_IF::Agora() - inicio > Limite)
            falha(u8("Erro de comunicação com a impressora fiscal!"));
    }
}

// =============================================================================================
// Look-ups

QString TImpressoraDoCaixa_IFPR::FormaDePagamentoDaImpressora(qint16 Codigo)
{
    QString nome = DescricaoDaFormaDePagamento(Codigo);
    // The description gets the same 16-character limit as the names read in Conclui; without the
    // cut a longer one could never match. Case is ignored and empty registers are skipped, so an
    // empty description matches nothing. A match at index 3 returns "03".
    nome = Funcoes::PlainText(nome, true).trimmed().left(16);
    for (int i = 0; i < 17; ++i)
        if (!FFormas[size_t(i)].isEmpty() && QString::compare(FFormas[size_t(i)], nome, Qt::CaseInsensitive) == 0)
            return QString::number(i).rightJustified(2, u'0');
    // Paying under another register would print another form on the fiscal coupon: refused.
    falha(u8("Desculpe, a forma de pagamento '") + nome + u8("' não está programada na impressora fiscal."));
}

QString TImpressoraDoCaixa_IFPR::InternalAliquota(const QString &Tributacao, double Aliquota)
{
    const QString codigo = Tributacao.trimmed();
    const QChar primeiro = codigo.isEmpty() ? QChar() : codigo.at(0).toUpper();
    if (primeiro == u'C') {
        // Both rates are compared as whole hundredths, because equal percentages may differ
        // slightly as doubles: 17.5 becomes 1750 on each side. The search starts at 1, leaving
        // register 0 to the fixed T00 below, and takes the first match when a rate is programmed
        // twice.
        const qint64 procurada = std::llround(Aliquota * 100.0);
        for (int i = 1; i < 16; ++i)
            if (FAliquotas[size_t(i)] > 0 && std::llround(FAliquotas[size_t(i)] * 100.0) == procurada)
                return u'T' + QString::number(i).rightJustified(2, u'0');
        // Selling under another register would print the wrong tax on a fiscal document: refused.
        falha(u8("Alíquota de ICMS ") + Funcoes::MyFormatFloat2(false, 2, Aliquota) + u8("% não reconhecida."));
    }
    if (primeiro == u'S') return QStringLiteral("T00");
    if (primeiro == u'I') return QStringLiteral("I00");
    if (primeiro == u'N') return QStringLiteral("N00");
    if (primeiro == u'U') return QStringLiteral("F00");
    falha(u8("Alíquota '") + Tributacao + u8("' não reconhecida."));
}

// =============================================================================================
// Primitives

void TImpressoraDoCaixa_IFPR::DataHora(TDateTime &DataHora_)
{
    VerificaRetorno(F->TRANSDATAHORA(), true);
    const QString r = FResposta;
    // Each part is two digits followed by one separator, hence the steps of 3. The day is at 0,
    // the month at 3 and the year at 6, counted from 2000, then hour, minute and second.
    auto parte = [&r](int pos) { return int(inteiro(r.mid(pos, 2))); };
    DataHora_ = TDateTime::encode(2000 + parte(6), parte(3), parte(0), parte(9), parte(12), parte(15));
}

void TImpressoraDoCaixa_IFPR::Truncamento(bool &Arredonda)
{
    QByteArray status(64, ' ');
    VerificaRetorno(F->TRANSSTATUS(0, status.data()), true);
    // The result is fixed and does not come from the status. The command still runs first, so a
    // printer that fails to answer raises an error here.
    Arredonda = true;
}

void TImpressoraDoCaixa_IFPR::InternalColunas(qint32 &Colunas_) { Colunas_ = 48; }

void TImpressoraDoCaixa_IFPR::SubTotalDoCupom(Currency &SubTotal_)
{
    VerificaRetorno(F->ECFPARESP("96"), true);
    bool ok = false;
    const qint64 centavos = FResposta.trimmed().toLongLong(&ok);
    // Unlike the other readings, this one does not fall back to 0: an unreadable subtotal would
    // otherwise pass for an empty coupon.
    if (!ok) throw EConvertError(u8("'") + FResposta.trimmed() + u8("' não é um valor inteiro válido."));
    // Cents times 100 give the raw ten-thousandths: 12345 becomes raw 1234500, which is 123.45.
    SubTotal_ = Currency::fromRaw(centavos * 100);
}

void TImpressoraDoCaixa_IFPR::InternalNumeroDoCupom(qint32 &Cupom)
{
    VerificaRetorno(F->ECFPARESP("41"), true);
    // The number is the first 6 characters of the answer; text that is not a number gives 0.
    Cupom = qint32(inteiro(FResposta.left(6)));
}

void TImpressoraDoCaixa_IFPR::InternalLeituraX() { VerificaRetorno(F->LEITURAX("0"), true); }

void TImpressoraDoCaixa_IFPR::InternalReducaoZ() { VerificaRetorno(F->REDUCAOZ("0"), true); }

void TImpressoraDoCaixa_IFPR::InternalLeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal)
{
    // The encoded dates are held in named variables because the library receives bare pointers,
    // which must stay valid during the call.
    const QByteArray inicial = texto8(DataInicial.date().toString(QStringLiteral("ddMMyy")));
    const QByteArray final_ = texto8(DataFinal.date().toString(QStringLiteral("ddMMyy")));
    VerificaRetorno(F->LEMEMFISCALDATA(inicial.constData(), final_.constData(), "0"), true);
}

void TImpressoraDoCaixa_IFPR::InternalAbreCupom() { VerificaRetorno(F->ABRECUPOMFISCAL(), true); }

void TImpressoraDoCaixa_IFPR::InternalVendeItem(const TImpProduto &Produto)
{
    // Every field is built (and refused when it does not fit) before anything is sent.
    const QStringList c =
        CamposDoItem(Produto, InternalAliquota(Produto.Tributacao, double(Produto.Aliquota)), Funcoes::Arredondar2());
    // The list owns the encoded bytes until the call returns. Its indexes 0 to 10 are the order
    // set in CamposDoItem.
    QList<QByteArray> b;
    for (const QString &campo : c) b << texto8(campo);
    VerificaRetorno(F->VENDAITEM(b[0].constData(), b[1].constData(), b[2].constData(), b[3].constData(),
                                 b[4].constData(), b[5].constData(), b[6].constData(), b[7].constData(),
                                 b[8].constData(), b[9].constData(), b[10].constData()),
                    true);
}

void TImpressoraDoCaixa_IFPR::InternalAcrescimoDesconto(Currency Acrescimo_, Currency Desconto_)
{
    // Totalling starts the payment stage, so the sum of the previous coupon is cleared here,
    // before any payment of this one is added.
    FTotalPago = Currency();
    const char *tipo = "";
    Currency valor;
    // One amount is sent per coupon: a positive surcharge is taken first, and the discount is
    // considered when there is none. With neither, the command still goes out with 15 zeros, since
    // the coupon has to be totalled before it is closed.
    if (Acrescimo_ > Currency()) {
        tipo = "@";
        valor = Acrescimo_;
    } else if (Desconto_ > Currency()) {
        valor = Desconto_;
    }
    const QByteArray v = texto8(Centavos(valor, 15));
    const QByteArray brancos(14, ' ');
    VerificaRetorno(F->TOTALIZARCUPOM(tipo, "&", v.constData(), brancos.constData()), true);
}

void TImpressoraDoCaixa_IFPR::InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (Valor.isZero()) return;
    // The sign is turned because a negative code tells the look-up to treat it as a payment plan:
    // plan 5 is asked for as -5.
    const QByteArray registrador = texto8(FormaDePagamentoDaImpressora(qint16(-PlanoDePagamento)));
    const QByteArray v = texto8(Centavos(Valor, 15));
    VerificaRetorno(F->PAGAMENTO(registrador.constData(), v.constData(), "0"), true);
    // Added after the command succeeded; a refused payment raises before this line and is not
    // counted.
    FTotalPago = FTotalPago + Valor;
}

void TImpressoraDoCaixa_IFPR::InternalFechaCupom(const TImpDocumento &, const QString &Texto)
{
    // A payment of zero to register 01 goes before the closing command. It is sent directly
    // because InternalEfetuaPagamento drops zero amounts, and it leaves FTotalPago as it is.
    VerificaRetorno(F->PAGAMENTO("01", "000000000000000", "0"), true);
    const QStringList c = CamposDoFechamento(Texto);
    // The temporary byte arrays live until the end of the whole statement, so their pointers are
    // valid throughout the call.
    VerificaRetorno(F->FECHACUPOMFISCAL(texto8(c[0]).constData(), texto8(c[1]).constData()), true);
}

void TImpressoraDoCaixa_IFPR::InternalCancelaItem(qint32 Numero, const TImpProduto &)
{
    const QString numero = QString::number(Numero).rightJustified(3, u'0');
    // The length test refuses 1000 and above. The sign needs its own test, as -5 is padded to
    // "0-5", which also has 3 characters.
    if (Numero < 0 || numero.size() > 3)
        falha(u8("Desculpe, o item %1 não pode ser cancelado na impressora fiscal.").arg(Numero));
    VerificaRetorno(F->CANCELAMENTOITEM(texto8(numero).constData()), true);
}

void TImpressoraDoCaixa_IFPR::InternalCancelaCupom() { VerificaRetorno(F->CANCELACUPOMFISCAL(), true); }

// Cash-in and cash-out are not fiscal documents on this printer: nothing is sent.
void TImpressoraDoCaixa_IFPR::InternalSuprimento(quint8, Currency) {}
void TImpressoraDoCaixa_IFPR::InternalSangria(quint8, Currency) {}

void TImpressoraDoCaixa_IFPR::ImprimeRelatorio(const QString &Titulo, const QString &Texto)
{
    if (Texto.isEmpty()) return;
    QString texto = Texto;
    // The title is centred over 48 columns and joined before wrapping, so it goes through the same
    // clean-up as the text.
    if (!Titulo.isEmpty()) texto = Funcoes::PadC(Titulo, 48) + QStringLiteral("\r\n") + texto;
    texto = Funcoes::MyWrapText(Funcoes::PlainText(texto), 48);
    try {
        // The argument "1" opens a report that accepts free lines, while InternalLeituraX sends
        // "0" for the plain reading. From here on the report must be ended, or the printer would
        // stay inside it.
        VerificaRetorno(F->LEITURAX("1"), true);
        for (const QString &linha : texto.split(u'\n'))
            InternalLinhaRelatorioGerencial(linha);
    } catch (...) {
        // After a failure the report is closed if possible and the first error is passed on, as it
        // explains the problem better than a failed closing would. When the application is
        // terminating, the closing error is the one that leaves.
        try {
            VerificaRetorno(F->ENCERRARCUPOM(), true);
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
        }
        throw;
    }
    // The normal closing stands outside the try, so an error in it is not followed by a second
    // attempt to close.
    VerificaRetorno(F->ENCERRARCUPOM(), true);
}

void TImpressoraDoCaixa_IFPR::InternalAbreRelatorioGerencial(const QString &, qint32 &Bloco)
{
    Bloco = 48;
    VerificaRetorno(F->LEITURAX("1"), true);
}

void TImpressoraDoCaixa_IFPR::InternalLinhaRelatorioGerencial(const QString &Texto)
{
    // Each line is a command with its own answer wait, so 30 lines take about ten seconds at
    // least. An empty line is sent too and keeps the spacing of the text.
    for (const QString &linha : Texto.split(u'\n')) {
        const QByteArray l = texto8(FuncoesEDI::DS_Str(Funcoes::PlainText(linha, true), 48));
        VerificaRetorno(F->IMPRIMELINHANAOFISCAL("0", l.constData()), true);
    }
}

void TImpressoraDoCaixa_IFPR::InternalFechaRelatorioGerencial() { VerificaRetorno(F->ENCERRARCUPOM(), true); }

void TImpressoraDoCaixa_IFPR::InternalAbreComprovanteVinculado(qint32, qint16, Currency)
{
    VerificaRetorno(F->ABRECUPOMVINCULADO(), true);
}

void TImpressoraDoCaixa_IFPR::InternalLinhaComprovanteVinculado(const QString &Texto)
{
    // Lines of a linked receipt use the same non-fiscal line command as a report; the two differ
    // in how they are opened.
    InternalLinhaRelatorioGerencial(Texto);
}

void TImpressoraDoCaixa_IFPR::InternalFechaComprovanteVinculado() { VerificaRetorno(F->ENCERRARCUPOM(), true); }
