/*
 * Drives a fiscal printer through a library loaded at run time, turning the base's primitives into
 * calls on 29 entry points that take fixed-size text fields. The constructor binds the entry
 * points, opens the port and keeps the printer's payment forms and features, which later
 * primitives look up. Calls go through the CHAMA macro, and VerificaRetorno turns an answer other
 * than CodigoOk into a raised error carrying the printer's own message. Amounts, codes and tax
 * rates pass through formatters first, several of which raise when a value has no valid form.
 * Objects should come from Cria, since the constructor does not run the start-up checks.
 */
#include "printing/ImpressoraDoCaixa_IFAF.h"

#include "core/values/Codec.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "platform/BibliotecaFiscalModelo250.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QLocale>
#include <cmath>
#include <cstring>

namespace {

// Being noreturn, it lets value-returning functions such as CodigoDaAliquota end in a refusal
// without a return statement.
[[noreturn]] void falha(const QString &texto) { throw EImpressoraFiscal(texto); }

QByteArray texto8(const QString &Texto) { return Plataforma::TextoParaBiblioteca(Texto); }
QString de8(const QByteArray &Buffer) { return Plataforma::TextoDaBiblioteca(Buffer); }

// A number in six digits; a longer one is refused rather than cut into another number.
QString seisDigitos(qint64 Valor, const QString &OQue)
{
    // Item 37 becomes "000037", while 1000000 and negative numbers raise. OQue names the refused
    // thing in the message.
    if (Valor < 0 || Valor > 999999) falha(u8("Desculpe, o número %1 do %2 não cabe em 6 dígitos.").arg(Valor).arg(OQue));
    return QStringLiteral("%1").arg(Valor, 6, 10, QChar(u'0'));
}

// The feature positions the driver keeps, and how many characters each takes.
struct TPosicao {
    // posicao counts from 1, as in the printer's feature text; largura is how many digits the
    // number takes from there.
    int posicao, largura;
};
// Each position is also the index under which the constructor stores the value in FFeatures, and
// that store has no range check, so a position added here must fit the array.
constexpr TPosicao PosicoesDasFeatures[] = {{1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {7, 1},
                                            {9, 1},  {10, 1}, {11, 1}, {12, 1}, {21, 1}, {27, 1},
                                            {28, 1}, {29, 2}, {31, 2}, {33, 2}, {35, 3}};
// These three are read through Feature, so each must also appear in PosicoesDasFeatures; a
// position missing there is never loaded from the printer.
constexpr int FeatureColunas = 29;
constexpr int FeatureCodigo = 31;
constexpr int FeatureDescricao = 35;

} // namespace

using namespace Plataforma::Modelo250;

// The 29 entry points, bound in this order at construction.
struct TImpressoraDoCaixa_IFAF::Funcoes29 {
    PAbrirPorta AbrirPorta = nullptr;
    PFecharPorta FecharPorta = nullptr;
    PRetornarFeatures RetornarFeatures = nullptr;
    PLeituraX LeituraX = nullptr;
    PReducaoZ ReducaoZ = nullptr;
    PEmitirLeituraMemoriaFiscal EmitirLeituraMemoriaFiscal = nullptr;
    PLerInformacaoImpressora LerInformacaoImpressora = nullptr;
    PAbrirGaveta AbrirGaveta = nullptr;
    PVerificarGaveta VerificarGaveta = nullptr;
    PAbrirDia AbrirDia = nullptr;
    PCancelarVinculado CancelarVinculado = nullptr;
    PPegarCodigoErro PegarCodigoErro = nullptr;
    PAbrirCupom AbrirCupom = nullptr;
    PVenderItem VenderItem = nullptr;
    PCancelarItem CancelarItem = nullptr;
    PAcrescimoDescontoCupom AcrescimoDescontoCupom = nullptr;
    PFormaPagamento FormaPagamento = nullptr;
    PInformarMensagemCupom InformarMensagemCupom = nullptr;
    PFecharCupom FecharCupom = nullptr;
    PFecharAcrescimoDesconto FecharAcrescimoDesconto = nullptr;
    PCancelarCupom CancelarCupom = nullptr;
    PVerificarEstado VerificarEstado = nullptr;
    PAbrirRelatorioGerencial AbrirRelatorioGerencial = nullptr;
    PImprimirRelatorioGerencial ImprimirRelatorioGerencial = nullptr;
    PFecharRelatorioGerencial FecharRelatorioGerencial = nullptr;
    PAbrirVinculado AbrirVinculado = nullptr;
    PImprimirVinculado ImprimirVinculado = nullptr;
    PFecharVinculado FecharVinculado = nullptr;
    PLerTodasFormasPagamento LerTodasFormasPagamento = nullptr;
};

// Calls an entry point with its fields and the final 1, and checks the answer.
#define CHAMA(funcao, ...) VerificaRetorno(F->funcao(__VA_ARGS__ __VA_OPT__(, ) 1), reinterpret_cast<void (*)()>(F->funcao))

// Binds one entry point and records its exported name and address at the same index of two
// parallel lists. VerificaRetorno searches the address list to name the function that failed, so
// both lists must grow together.
template <class P>
P TImpressoraDoCaixa_IFAF::liga(const char *Nome)
{
    const QString exportado = QStringLiteral("AFRAC_") + QLatin1String(Nome);
    P f = nullptr;
    try {
        f = FBiblioteca->CarregaFuncao<P>(exportado);
    } catch (const Plataforma::EBibliotecaFiscal &e) {
        // Rethrown as EImpressoraFiscal, so that a missing function reaches the callers as the
        // same kind of error as a device failure.
        falha(e.message());
    }
    FNomesDasFuncoes << exportado;
    FEnderecos << reinterpret_cast<void (*)()>(f);
    return f;
}

TImpressoraDoCaixa_IFAF::TImpressoraDoCaixa_IFAF(qint32 Computador_, const QString &Impressora_, qint32 ContaCorrente_)
    : TImpressoraDoCaixa_IF(Computador_, Impressora_, ContaCorrente_), F(std::make_unique<Funcoes29>())
{
    try {
        FBiblioteca = Plataforma::TBibliotecaFiscal::Carrega(QString::fromLatin1(Biblioteca));
    } catch (const Plataforma::EBibliotecaFiscal &e) {
        falha(e.message());
    }
// The member's name supplies both the pointer type and the exported name, so a member of Funcoes29
// must be spelled exactly as the export after "AFRAC_". All are bound before the first CHAMA
// because reporting a failed call itself needs PegarCodigoErro.
#define LIGA(nome) F->nome = liga<decltype(F->nome)>(#nome)
    LIGA(AbrirPorta);
    LIGA(FecharPorta);
    LIGA(RetornarFeatures);
    LIGA(LeituraX);
    LIGA(ReducaoZ);
    LIGA(EmitirLeituraMemoriaFiscal);
    LIGA(LerInformacaoImpressora);
    LIGA(AbrirGaveta);
    LIGA(VerificarGaveta);
    LIGA(AbrirDia);
    LIGA(CancelarVinculado);
    LIGA(PegarCodigoErro);
    LIGA(AbrirCupom);
    LIGA(VenderItem);
    LIGA(CancelarItem);
    LIGA(AcrescimoDescontoCupom);
    LIGA(FormaPagamento);
    LIGA(InformarMensagemCupom);
    LIGA(FecharCupom);
    LIGA(FecharAcrescimoDesconto);
    LIGA(CancelarCupom);
    LIGA(VerificarEstado);
    LIGA(AbrirRelatorioGerencial);
    LIGA(ImprimirRelatorioGerencial);
    LIGA(FecharRelatorioGerencial);
    LIGA(AbrirVinculado);
    LIGA(ImprimirVinculado);
    LIGA(FecharVinculado);
    LIGA(LerTodasFormasPagamento);
#undef LIGA

    // The port's field holds the whole configured name: a field cut to three characters would
    // make "COM1" the port "COM", which names no port.
    const QString porta = QString::fromLatin1(Porta);
    CHAMA(AbrirPorta, Campo(porta, int(porta.size())).constData());
    // The state text is not examined; the call counts for its return code, which ends the
    // construction with an error when it is not CodigoOk.
    QByteArray estado = Campo(QString(), TamanhoEstado);
    CHAMA(VerificarEstado, estado.data());

    // The answer is one text of 16 fixed-width records without separators, so record n starts at n
    // times the record width. An unprogrammed record trims to an empty name, which
    // FormaDePagamentoDaImpressora skips.
    QByteArray formas = Campo(QString(), TamanhoFormasPagamento);
    CHAMA(LerTodasFormasPagamento, formas.data());
    const QString nomes = de8(formas);
    for (int n = 0; n < 16; ++n)
        FFormas[size_t(n)] = nomes.mid(n * RegistroFormaPagamento, RegistroFormaPagamento).trimmed().left(20);

    QByteArray features = Campo(QString(), TamanhoFeatures);
    CHAMA(RetornarFeatures, features.data());
    const QString f = de8(features);
    for (const TPosicao &p : PosicoesDasFeatures) {
        bool ok = false;
        // Positions count from 1 and mid from 0, hence the subtraction: the entry {31, 2} reads
        // the two characters at offsets 30 and 31, so "13" there gives 13. Blank or non-numeric
        // text is kept as 0.
        const int valor = f.mid(p.posicao - 1, p.largura).toInt(&ok);
        FFeatures[size_t(p.posicao)] = ok ? valor : 0;
    }
}

TImpressoraDoCaixa_IFAF::~TImpressoraDoCaixa_IFAF()
{
    // A destructor cannot raise: a port that does not close is left to the library's release.
    try {
        if (F && F->FecharPorta) CHAMA(FecharPorta);
    } catch (const std::exception &) {
    }
}

// Hides the base's template of the same name and calls it qualified. The base runs Inicia only
// once the object is complete, because the checks call primitives that this class overrides.
std::unique_ptr<TImpressoraDoCaixa_IFAF> TImpressoraDoCaixa_IFAF::Cria(qint32 Computador_, const QString &Impressora_,
                                                                       qint32 ContaCorrente_)
{
    return TImpressoraDoCaixa_IF::Cria<TImpressoraDoCaixa_IFAF>(Computador_, Impressora_, ContaCorrente_);
}

// =============================================================================================
// Return codes

void TImpressoraDoCaixa_IFAF::VerificaRetorno(int Codigo, void (*Funcao)())
{
    // Everything below runs only on failure. The three buffers start with default texts, so the
    // message still reads sensibly if the library fills in nothing.
    if (Codigo == CodigoOk) return;
    QByteArray codigo = Campo(QStringLiteral("0"), TamanhoCodigoDeErro);
    QByteArray mensagem = Campo(u8("Não informado"), TamanhoMensagemDeErro);
    QByteArray complemento = Campo(QString(), TamanhoCodigoDeErro);
    // Called directly and not through CHAMA: a failure here would otherwise come back into this
    // method and recurse.
    F->PegarCodigoErro(codigo.data(), mensagem.data(), complemento.data());
    // An address that was never registered by liga gives -1, and the message then carries a
    // placeholder instead of a function name.
    const qsizetype indice = FEnderecos.indexOf(Funcao);
    const QString funcao = indice >= 0 ? FNomesDasFuncoes.at(indice) : u8("¿função?");
    falha(u8("Desculpe, a impressora fiscal retornou o erro: '%1'.\r\nAo executar a função: '%2'.\r\n\r\n"
             "Não é possível concluir o comando.")
              .arg(de8(codigo).trimmed() + u' ' + de8(mensagem).trimmed(), funcao));
}

// =============================================================================================
// Formats

QByteArray TImpressoraDoCaixa_IFAF::Campo(const QString &Texto, int N)
{
    // One byte more than N, all zeros, so the field always ends in a NUL even when the text fills
    // it: Campo("1", 1) is '1' followed by NUL. The same buffer serves as input field and as room
    // for the library's answer, which must therefore fit in N bytes.
    QByteArray campo(qMax(0, N) + 1, '\0');
    const QByteArray bytes = texto8(Funcoes::CortaTexto(Texto, N));
    // The text is cut by characters before conversion and the copy is limited again by bytes, so a
    // conversion that yields more bytes than characters cannot write past the field.
    std::memcpy(campo.data(), bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), N)));
    return campo;
}

// Formats an amount as 13 digits, a point and 2 digits, 16 characters in all. The raw value holds
// four decimals, so 12.34 is raw 123400, which gives 1234 centavos and then "0000000000012.34".
// Decimals beyond the second are dropped, not rounded: 12.3456 gives the same text.
QString TImpressoraDoCaixa_IFAF::CampoDeValor(Currency Valor)
{
    const qint64 centavos = Valor.raw() / 100;
    // Fifteen nines is the most the digits can hold; a larger amount would widen the text and
    // shift the point, and a negative one has no form in the field.
    if (centavos < 0 || centavos > Q_INT64_C(999999999999999))
        falha(u8("Desculpe, o valor ") + Funcoes::MyFormatFloat(false, 2, Valor)
              + u8(" não cabe no campo de valor da impressora fiscal."));
    const QString digitos = QStringLiteral("%1").arg(centavos, 15, 10, QChar(u'0'));
    return digitos.left(13) + u'.' + digitos.right(2);
}

QString TImpressoraDoCaixa_IFAF::CampoDeQuantidade(double Quantidade)
{
    // Four decimals first, so that 0.999999 (a product of floating-point steps) is 1.00.
    const qint64 decimilesimos = std::llround(Quantidade * 10000.0);
    // The integer division drops the third and fourth decimals: 1.239 is 12390 ten-thousandths,
    // becomes 12300 and prints as 1.23. The rounding above keeps a value just under a whole number
    // from losing a hundredth here.
    return CampoDeValor(Currency::fromRaw((decimilesimos / 100) * 100));
}

QString TImpressoraDoCaixa_IFAF::CodigoDoProduto(const TImpProduto &Produto, int Largura)
{
    // A code cut to the printer's width would print another product's code: refused instead.
    return TImpressoraDoCaixa_IFBM::Digitos(Produto.Produto, Largura, Produto, u8("código"));
}

// Builds the printer's tax code from the first letter of Tributacao, in either case. C and S carry
// the rate in hundredths of a percent: C at 18% gives "M1800" and S at 5% gives "S0500". I, U and
// N give fixed codes and ignore the rate.
QString TImpressoraDoCaixa_IFAF::CodigoDaAliquota(const QString &Tributacao, double Aliquota)
{
    const QChar tipo = Funcoes::StrToChar(Tributacao.trimmed()).toUpper();
    const QString centesimos = QStringLiteral("%1").arg(std::llround(Aliquota * 100.0), 4, 10, QChar(u'0'));
    if (tipo == u'C' || tipo == u'S') {
        // A rate of 100% would need five digits ("10000") and a rate of zero or less is no taxed
        // rate, so both raise instead of producing a code.
        if (centesimos.size() > 4 || Aliquota <= 0)
            falha(u8("Alíquota de ") + (tipo == u'C' ? u8("ICMS ") : u8("ISS ")) + Funcoes::MyFormatFloat2(false, 2, Aliquota)
                  + u8("% não reconhecida."));
        return (tipo == u'C' ? QStringLiteral("M") : QStringLiteral("S")) + centesimos;
    }
    if (tipo == u'I') return QStringLiteral("MI00");
    if (tipo == u'U') return QStringLiteral("MF00");
    if (tipo == u'N') return QStringLiteral("MN00");
    // Selling under "not taxed" an item whose taxation the printer has no code for would print
    // the wrong tax on a fiscal document: refused.
    falha(u8("Alíquota '") + Tributacao + u8("' não reconhecida."));
}

// Alters the first "TOTAL" in a line, in any case, by replacing its last letter: "TOTAL 10,00"
// becomes "TOTAx 10,00". The length stays the same, so columns already aligned stay aligned.
QString TImpressoraDoCaixa_IFAF::RegraDoTotal(const QString &Linha)
{
    const qsizetype i = Linha.indexOf(QStringLiteral("TOTAL"), 0, Qt::CaseInsensitive);
    if (i < 0) return Linha;
    QString r = Linha;
    r[i + 4] = u'x';
    return r;
}

// Gives the name to search for among the printer's own payment forms. A semicolon separates
// alternative spellings, of which any one may match. Kind 0, used for payments without a form, and
// unlisted kinds fall to "Outros".
QString TImpressoraDoCaixa_IFAF::NomeDaEspecie(int Especie)
{
    switch (Especie) {
    case -1: return u8("Sem Financeiro");
    case 1: return u8("Dinheiro");
    case 2: return u8("Cheque");
    case 3: return u8("Cartão");
    case 4: return u8("Parcelado");
    case 5: return u8("Depósito");
    case 6: return u8("Contra-Apresentação");
    case 7: return u8("Tíquete;Ticket");
    case 8: return u8("Vale");
    default: return u8("Outros");
    }
}

QDate TImpressoraDoCaixa_IFAF::DataDaReducao(TDateTime Agora)
{
    // The fiscal day of a bar runs past midnight: before 08:00 it is still yesterday's.
    const QDate hoje = Agora.date();
    // At 07:59 the result is the previous day; from 08:00 on it is the current one.
    return Agora.time().hour() < 8 ? hoje.addDays(-1) : hoje;
}

// Sets the label to the left and the amount to the right across the paper. The 15 columns taken
// from the label are one space, a two-character symbol such as "R$" and 12 for the amount: at 48
// columns, 33 + 1 + 2 + 12.
QString TImpressoraDoCaixa_IFAF::LinhaDeValor(Currency Valor, int Colunas_)
{
    const QString simbolo = QLocale().currencySymbol(QLocale::CurrencySymbol);
    return Funcoes::PadR(QStringLiteral("Valor:"), qMax(0, Colunas_ - 15)) + u' ' + simbolo
           + Funcoes::PadL(Funcoes::MyFormatFloat2(false, 2, Valor), 12);
}

// =============================================================================================
// Look-ups

int TImpressoraDoCaixa_IFAF::Feature(int Posicao) const
{
    return Posicao >= 0 && Posicao < int(FFeatures.size()) ? FFeatures[size_t(Posicao)] : 0;
}

// Asks the printer for one item of information by its three-digit code and returns the answer
// trimmed. Callers must cope with an empty or unexpected text, since only the return code is
// checked here.
QString TImpressoraDoCaixa_IFAF::LeInformacao(const QString &Codigo)
{
    QByteArray resposta = Campo(QStringLiteral(" "), TamanhoInformacao);
    CHAMA(LerInformacaoImpressora, Campo(Codigo, 3).constData(), resposta.data());
    return de8(resposta).trimmed();
}

// Finds the name under which the printer holds a payment form. A positive code is resolved to its
// kind; zero and negative codes are taken as the kind itself, so 0 searches for "OUTROS".
QString TImpressoraDoCaixa_IFAF::FormaDePagamentoDaImpressora(qint16 Codigo)
{
    const int especie = Codigo > 0 ? int(FuncoesInfo::Especie(Codigo)) : int(Codigo);
    // Both sides are compared in plain capitals, so that accents and case in the printer's
    // programming do not prevent a match. The cut to 16 characters still holds both ticket
    // spellings, which take 14 with the semicolon.
    const QString nome = Funcoes::PlainText(NomeDaEspecie(especie), true).left(16).toUpper();
    const QStringList alternativas = nome.split(u';', Qt::SkipEmptyParts);
    for (const QString &daImpressora : FFormas) {
        const QString forma = Funcoes::PlainText(daImpressora.trimmed(), true).toUpper();
        if (forma.isEmpty()) continue;
        // Containment is enough, so "CARTAO" matches a form programmed as "CARTAO CREDITO". The
        // outer loop follows the printer's table, so with several matches the earliest programmed
        // form wins. The name returned is the printer's own spelling, not the plain one.
        for (const QString &alternativa : alternativas)
            if (forma.contains(alternativa)) return daImpressora;
    }
    // The printer holds no form of this kind: the payment would be registered under a form the
    // printer does not have.
    falha(u8("Desculpe, a impressora fiscal não tem uma forma de pagamento '") + alternativas.value(0)
          + u8("' programada.\r\n\r\nNão é possível registrar este pagamento."));
}

// =============================================================================================
// Primitives

bool TImpressoraDoCaixa_IFAF::CupomAberto() { return false; }

void TImpressoraDoCaixa_IFAF::InternalAbreGaveta() { CHAMA(AbrirGaveta); }

void TImpressoraDoCaixa_IFAF::DataHora(TDateTime &DataHora_)
{
    const QString texto = LeInformacao(QStringLiteral("017"));
    const QLocale local;
    QDateTime lida;
    for (const QString &formato : {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"),
                                   local.dateTimeFormat(QLocale::ShortFormat), local.dateFormat(QLocale::ShortFormat)}) {
        // Each format must match the whole text, so an answer without seconds fails the first and
        // is taken by the second. The last two cover the computer's regional short formats; the
        // date-only one gives midnight.
        lida = local.toDateTime(texto, formato);
        if (lida.isValid()) break;
    }
    DataHora_ = lida.isValid() ? TDateTime::fromQDateTime(lida) : TDateTime();
    // An answer that no format can read is replaced by the program's clock, so the caller always
    // receives a usable date.
    if (DataHora_.isNull()) DataHora_ = ImpressoraDoCaixa_IF::Agora();
}

// Only the exact answer "0" gives false; an empty answer gives true, which is also the base's
// preset.
void TImpressoraDoCaixa_IFAF::Truncamento(bool &Arredonda) { Arredonda = LeInformacao(QStringLiteral("020")) != u"0"; }

// Gives 0 when the feature could not be read as a number, since the constructor stores 0 for it.
void TImpressoraDoCaixa_IFAF::InternalColunas(qint32 &Colunas_) { Colunas_ = Feature(FeatureColunas); }

void TImpressoraDoCaixa_IFAF::SubTotalDoCupom(Currency &SubTotal_)
{
    const QString texto = LeInformacao(QStringLiteral("001"));
    bool ok = false;
    // The answer may come in two forms. With a point it is a decimal amount; without one it is
    // whole centavos, so "1234" becomes raw 123400, that is 12.34, the same as "12.34".
    if (texto.contains(u'.')) {
        SubTotal_ = Currency::fromString(texto, &ok);
    } else {
        const qint64 centavos = texto.toLongLong(&ok);
        SubTotal_ = Currency::fromRaw(centavos * 100);
    }
    // An unreadable subtotal raises instead of passing as zero, because the base compares this
    // value with the document's own subtotal.
    if (!ok) throw EConvertError(u8("'") + texto + u8("' não é um valor válido."));
}

void TImpressoraDoCaixa_IFAF::InternalNumeroDoCupom(qint32 &Cupom)
{
    // An answer that is not a number counts as coupon 0, the value the base presets.
    bool ok = false;
    const qint32 n = LeInformacao(QStringLiteral("023")).toInt(&ok);
    Cupom = ok ? n : 0;
}

void TImpressoraDoCaixa_IFAF::InternalLeituraX() { CHAMA(LeituraX); }

void TImpressoraDoCaixa_IFAF::InternalReducaoZ()
{
    // The day comes from the program's clock, not the printer's, and is sent as day, month and
    // four-digit year without separators.
    const QString data = DataDaReducao(ImpressoraDoCaixa_IF::Agora()).toString(QStringLiteral("ddMMyyyy"));
    CHAMA(ReducaoZ, Campo(data, 8).constData());
}

void TImpressoraDoCaixa_IFAF::InternalLeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal)
{
    const QString formato = QStringLiteral("ddMMyyyy");
    // The temporaries made by Campo live until the end of the whole call expression, which keeps
    // their constData pointers valid while the library runs. Storing such a pointer for a later
    // statement would leave it dangling.
    CHAMA(EmitirLeituraMemoriaFiscal, Campo(QStringLiteral("1"), 1).constData(),
          Campo(DataInicial.date().toString(formato), 8).constData(), Campo(DataFinal.date().toString(formato), 8).constData());
}

void TImpressoraDoCaixa_IFAF::InternalAbreCupom() { CHAMA(AbrirCupom); }

void TImpressoraDoCaixa_IFAF::InternalVendeItem(const TImpProduto &Produto)
{
    // Every field is built (and refused when it cannot be) before anything is sent.
    const QString codigo = CodigoDoProduto(Produto, qBound(1, Feature(FeatureCodigo), 18));
    const QString descricao = Funcoes::CortaTexto(Funcoes::PlainText(Produto.Descricao, true), Feature(FeatureDescricao));
    // The quantity loses decimals beyond the second here, so 0.755 goes to the printer as 0.75.
    const QString quantidade = CampoDeQuantidade(Produto.QDE);
    const QString preco = CampoDeValor(Produto.Preco);
    const QString zero = CampoDeValor(Currency());
    const QString aliquota = CodigoDaAliquota(Produto.Tributacao, double(Produto.Aliquota));
    CHAMA(VenderItem, Campo(codigo, 20).constData(), Campo(descricao, 200).constData(),
          Campo(quantidade, TamanhoValor).constData(), Campo(preco, TamanhoValor).constData(), Campo(QStringLiteral("1"), 1).constData(),
          Campo(QStringLiteral("1"), 1).constData(), Campo(zero, TamanhoValor).constData(), Campo(zero, TamanhoValor).constData(),
          Campo(aliquota, 5).constData(), Campo(Produto.UN, 3).constData(), Campo(QStringLiteral("0"), 1).constData());
}

void TImpressoraDoCaixa_IFAF::InternalAcrescimoDesconto(Currency Acrescimo_, Currency Desconto_)
{
    // Sends either the surcharge or the discount, with the surcharge taking precedence. The first
    // field tells them apart: "0" for a surcharge, "1" for a discount.
    const QString rotulo = Acrescimo_ > Currency() ? QStringLiteral("Acrescimo") : QStringLiteral("Desconto");
    if (Acrescimo_ > Currency()) {
        CHAMA(AcrescimoDescontoCupom, Campo(QStringLiteral("0"), 1).constData(), Campo(QStringLiteral("1"), 1).constData(),
              Campo(CampoDeValor(Acrescimo_), TamanhoValor).constData(), Campo(rotulo, 30).constData());
    } else if (Desconto_ > Currency()) {
        CHAMA(AcrescimoDescontoCupom, Campo(QStringLiteral("1"), 1).constData(), Campo(QStringLiteral("1"), 1).constData(),
              Campo(CampoDeValor(Desconto_), TamanhoValor).constData(), Campo(rotulo, 30).constData());
    } else {
        // With neither amount above zero nothing was opened, so the closing call below must not
        // run either.
        return;
    }
    CHAMA(FecharAcrescimoDesconto, Campo(QStringLiteral("Desconto"), 30).constData(),
          Campo(QStringLiteral("Acrescimo"), 30).constData(), Campo(CampoDeValor(Currency()), TamanhoValor).constData());
}

// Registers one payment on the open coupon. The plan is reduced to its payment form and then to a
// name the printer has programmed, so an advance is refused if the printer has no form containing
// "OUTROS".
void TImpressoraDoCaixa_IFAF::InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (Valor.isZero()) return;
    // The plan's payment form and its kind, as the other drivers take them; a plan without a
    // form (and an advance, plan 0) goes as "Outros".
    qint16 forma = 0;
    if (PlanoDePagamento > 0) {
        FuncoesInfo::TInfoPlanoDePagamento plano;
        FuncoesInfo::GetInfoPlanoDePagamento(PlanoDePagamento, plano);
        forma = plano.FormaDePagamento > 0 ? qint16(plano.FormaDePagamento) : qint16(0);
    }
    const QString nome = FormaDePagamentoDaImpressora(forma);
    CHAMA(FormaPagamento, Campo(nome, 30).constData(), Campo(QString(), 2).constData(),
          Campo(CampoDeValor(Valor), TamanhoValor).constData(), Campo(QString(), 80).constData());
}

// The promotional lines go out one by one before the coupon is closed. The text is wrapped to the
// paper first because each call carries a single line of at most 60 characters; an empty text
// sends none.
void TImpressoraDoCaixa_IFAF::InternalFechaCupom(const TImpDocumento &, const QString &Texto)
{
    // The floor of 1 keeps the wrap from receiving a zero width when the column count is not
    // known.
    const int colunas = qMax(1, Colunas());
    QString texto = Funcoes::PlainText(Texto);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!texto.isEmpty())
        for (const QString &linha : Funcoes::MyWrapText(texto, colunas).split(u'\n'))
            CHAMA(InformarMensagemCupom, Campo(RegraDoTotal(linha), 60).constData());
    CHAMA(FecharCupom, Campo(QStringLiteral("0"), 1).constData(), Campo(QStringLiteral("0"), 1).constData());
}

void TImpressoraDoCaixa_IFAF::InternalCancelaItem(qint32 Numero, const TImpProduto &)
{
    // Numero 3 is sent as "000003"; a number outside six digits raises before the printer is
    // called.
    CHAMA(CancelarItem, Campo(seisDigitos(Numero, u8("item")), 6).constData());
}

void TImpressoraDoCaixa_IFAF::InternalCancelaCupom() { CHAMA(CancelarCupom); }

// Prints a cash movement as an ordinary document, with the title and one amount line, through the
// base's ImprimeDocumento. The payment form that the two callers receive is not printed.
void TImpressoraDoCaixa_IFAF::movimento(const QString &Titulo, Currency Valor)
{
    ImprimeDocumento(Titulo, LinhaDeValor(Valor, Colunas()), 0, true, 0);
}

void TImpressoraDoCaixa_IFAF::InternalSuprimento(quint8, Currency Valor) { movimento(QStringLiteral("SUPRIMENTO"), Valor); }

void TImpressoraDoCaixa_IFAF::InternalSangria(quint8, Currency Valor) { movimento(QStringLiteral("SANGRIA"), Valor); }

void TImpressoraDoCaixa_IFAF::ImprimeRelatorio(const QString &Titulo, const QString &Texto)
{
    // An empty text prints nothing, not even its title.
    if (Texto.isEmpty()) return;
    const int colunas = qMax(1, Colunas());
    QString texto = Texto;
    if (!Titulo.isEmpty()) texto = Funcoes::PadC(Titulo, colunas) + QStringLiteral("\r\n") + texto;
    texto = Funcoes::PlainText(texto);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Must follow the replacement of "\r\n": done first, it would turn each such pair into two
    // line breaks and print blank lines between the rows.
    texto.replace(u'\r', u'\n');
    // The wrapping is finished before the report is opened, so the printer has a report open only
    // while lines are being sent.
    const QStringList linhas = Funcoes::MyWrapText(texto, colunas).split(u'\n');
    CHAMA(AbrirRelatorioGerencial, Campo(QStringLiteral("50"), 2).constData());
    try {
        for (const QString &linha : linhas) CHAMA(ImprimirRelatorioGerencial, Campo(RegraDoTotal(linha), 160).constData());
    } catch (...) {
        // Tries to close the report so that a failed line does not leave it open on the device. A
        // second failure is swallowed here, and the throw below passes on the original exception.
        try {
            CHAMA(FecharRelatorioGerencial);
        } catch (const std::exception &) {
            // the first failure is the one to report
        }
        throw;
    }
    // Kept outside the try block, so a failure to close is reported once and does not trigger a
    // second attempt to close.
    CHAMA(FecharRelatorioGerencial);
}

void TImpressoraDoCaixa_IFAF::InternalAbreRelatorioGerencial(const QString &, qint32 &Bloco)
{
    // Replaces the preset column count: the caller may send up to 48 characters in each call to
    // InternalLinhaRelatorioGerencial. The title is not used here.
    Bloco = 48;
    CHAMA(AbrirRelatorioGerencial, Campo(QStringLiteral("50"), 2).constData());
}

void TImpressoraDoCaixa_IFAF::InternalLinhaRelatorioGerencial(const QString &Texto)
{
    CHAMA(ImprimirRelatorioGerencial, Campo(RegraDoTotal(Texto), 160).constData());
}

void TImpressoraDoCaixa_IFAF::InternalFechaRelatorioGerencial() { CHAMA(FecharRelatorioGerencial); }

void TImpressoraDoCaixa_IFAF::InternalAbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor)
{
    // The code here is already a payment form, unlike in InternalEfetuaPagamento, where it is a
    // plan that must first be resolved. Both end in the same look-up, so the receipt and the
    // payment name the form alike.
    const QString nome = FormaDePagamentoDaImpressora(FormaDePagamento);
    CHAMA(AbrirVinculado, Campo(seisDigitos(Cupom, u8("cupom")), 6).constData(), Campo(nome, 30).constData(),
          Campo(CampoDeValor(Valor), TamanhoValor).constData());
}

void TImpressoraDoCaixa_IFAF::InternalLinhaComprovanteVinculado(const QString &Texto)
{
    // The second field is a row of spaces as wide as the paper, cut to 60 by Campo; qMax guards
    // against a negative count.
    CHAMA(ImprimirVinculado, Campo(RegraDoTotal(Texto), 60).constData(),
          Campo(QString(qMax(0, Colunas()), u' '), 60).constData());
}

void TImpressoraDoCaixa_IFAF::InternalFechaComprovanteVinculado() { CHAMA(FecharVinculado); }
