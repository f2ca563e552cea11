/*
 * Drives a fiscal printer through a vendor library loaded at run time: the constructor binds the
 * library's functions into F, Conclui brings the printer to rest, and the primitives then turn
 * sales, payments and reports into library calls. Arguments are built first as 8-bit text or
 * zero-padded cents; after the call VerificaStatus reads the printer's status and either returns,
 * warns or throws EImpressoraFiscal. Tax rates, payment names and totalizer names are read from
 * the printer on first use and cached. A coupon is closed in three steps, surcharge or discount,
 * payments, then the final text. FRestaurante selects the variant whose class replaces opening,
 * selling and item cancelling.
 */
#include "printing/ImpressoraDoCaixa_IFDR.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/values/Codec.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/ArquivosProtegidos.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <cmath>

namespace {

// Being noreturn, it can end a function that returns a value, as IndiceDaAliquota does after its
// last refusal, with no dummy return behind it.
[[noreturn]] void falha(const QString &texto) { throw EImpressoraFiscal(texto); }

// The hook sits in a function-local static, so it is built on first use and does not depend on the
// order in which globals are initialised. It is shared by all drivers in the process.
std::function<void(int)> &esperaAtual()
{
    static std::function<void(int)> espera;
    return espera;
}

// The system's names of the non-fiscal totalizers, by receipt kind.
const std::array<const char *, 6> NomesDosTotalizadores = {"Adiantamento", "", "Recebimentos", "Pagamentos",
                                                           "Suprimento", "Sangria"};

constexpr int BitPoucoPapel = 64;   // status byte 1: the only warning

// Text that is not a number gives 0, so callers that must tell a real zero from rubbish have to
// pass ok. Surrounding blanks are accepted because the library's answers come in padded buffers.
qint64 inteiro(const QString &texto, bool *ok = nullptr)
{
    bool lido = false;
    const qint64 n = texto.trimmed().toLongLong(&lido);
    if (ok) *ok = lido;
    return lido ? n : 0;
}

// The first two characters of an entry are its code, and TextoDoErroExtendido parses exactly those
// two. A new entry must keep the two-digit prefix; the order of entries is free and gaps are
// allowed.
const char *const ErrosFiscais[] = {
    "00 IF em modo Manutenção. Foi ligada sem o Jumper de Operação",
    "01 método disponível somente em modo Manutenção",
    "02 Erro durante a gravação da Memória Fiscal",
    "03 Memória Fiscal esgotada",
    "04 Erro no relógio interno da IF",
    "05 Falha mecânica na IF",
    "06 Erro durante a leitura da Memória Fiscal",
    "10 Documento sendo emitido",
    "11 Documento não foi aberto",
    "12 Não existe documento a cancelar",
    "13 Dígito não numérico não esperado foi encontrado nos Parâmetros do Método:s",
    "14 Não há mais memória disponível para esta operação",
    "15 Item a cancelar não foi encontrado",
    "16 Erro de sintaxe no método",
    "17 \"Estouro\" de capacidade numérica (overflow)",
    "18 Selecionado totalizador tributado com alíquota de imposto não definida",
    "19 Memória Fiscal vazia",
    "20 Não existem campos que requerem atualização",
    "21 Detectado proximidade do final da bobina de papel",
    "22 Cupom de Redução Z já foi emitido. IF inoperante até 0:00h do próximo dia",
    "23 Redução Z do período anterior ainda pendente. IF inoperante",
    "24 Valor de desconto ou acréscimo inválido (limitado a 100%)",
    "25 caráctere inválido foi encontrado nos Parâmetros do Método:s",
    "27 Nenhum periférico conectado a interface auxiliar",
    "28 Foi encontrado um campo em zero",
    "29 Documento anterior não foi Cupom Fiscal. Não pode emitir Cupom Adicional",
    "30 Acumulador Não Fiscal selecionado não é válido ou não está disponível",
    "31 Não pode autenticar. Excedeu 4 repetições ou não é permitida nesta fase",
    "32 Cupom adicional inibido por configuração",
    "35 Relógio Interno Inoperante",
    "36 Versão do firmware gravada na Memória Fiscal não é a esperada",
    "37 Alíquota de imposto informada já está carregada na memória",
    "38 Forma de pagamento selecionada não é válida",
    "39 Erro na seqüência de fechamento do Cupom Fiscal",
    "40 IF em Jornada Fiscal. Alteração da configuração não é permitida",
    "41 Data inválida. Data fornecida é inferior à última gravada na Memória Fiscal",
    "42 Leitura X inicial ainda não foi emitida",
    "43 Não pode emitir Comprovante Vinculado",
    "44 Cupom de Orçamento não permitido para este estabelecimento",
    "45 Campo obrigatório em branco",
    "48 Não pode estornar",
    "49 Forma de pagamento indicada não encontrada",
    "50 Fim da bobina de papel",
    "51 Nenhum usuário cadastrado na MF",
    "52 MF não instalada ou não inicializada",
    "56 Documento já aberto",
    "61 Queda de energia durante a emissão de Cupom Fiscal",
    "76 Desconto em ISS não permitido (somente para versão 1.11 do Estado de Santa Catarina)",
    "77 Acréscimo em IOF inibido",
    "80 Periférico na interface auxiliar não pode ser reconhecido",
    "81 Solicitado preenchimento de cheque de banco desconhecido",
    "82 Solicitado transmissão de mensagem nula pela interface auxiliar",
    "83 Extenso do cheque não cabe no espaço disponível",
    "84 Erro na comunicação com a interface auxiliar",
    "85 Erro no dígito verificador durante comunicação com a PertoCheck",
    "86 Falha na carga de geometria de folha de cheque",
    "87 Parâmetros do Método: invállido para o campo de data do cheque",
    "90 Sequência de validação de número de série inválida",
};

// The restaurant calls number their errors differently, so the two tables cannot be merged: code
// 11 is a document not opened in the fiscal table and conflicting versions here.
const char *const ErrosDeRestaurante[] = {
    "01 Comando disponível em modo manutenção",
    "02 Comando disponível em modo operação",
    "03 Erro na gravação da memória fiscal",
    "04 Erro na leitura da memória fiscal",
    "05 Erro relógio interno da impressora",
    "06 Memória fiscal vazia",
    "07 Memória fiscal cheia",
    "08 Impressora de cheques não conectada",
    "09 Data inferior à última gravada na memória fiscal",
    "11 Versões conflitantes",
    "13 Número de série já gravado",
    "14 Nenhum campo a atualizar",
    "30 Valor não numérico",
    "32 Overflow de cálculos",
    "33 Memória de trabalho esgotada",
    "34 Forma de pagamento selecionada inválida",
    "35 Comprovante não fiscal não disponível",
    "36 Totalizado de ISS não disponível",
    "37 A alíquota especificada já existe",
    "38 Carácter de comando não esperado",
    "39 Campo obrigatório não informado",
    "40 Campo obrigatório zerado",
    "50 Leitura X inicial já emitida",
    "51 Leitura X inicial não emitida",
    "52 Redução Z do dia já emitida",
    "53 Redução Z do dia pendente",
    "54 Existem mesas abertas",
    "55 Cupom fiscal aberto",
    "56 Relatório gerencial aberto",
    "57 Cupom não aberto",
    "58 Já foram efetuadas vendas no dia",
    "59 Código de produto inválido",
    "60 Alíquota de imposto não definida para o totalizador",
    "61 Produto não cadastrado no cardápio",
    "62 Mesa inválida",
    "63 Mesa não aberta",
    "64 Cancelamento não permitido",
    "65 Valor de acréscimo/desconto inválido",
    "66 Erro na seqüência de fechamento do CF",
    "67 Não é permitido cupom adicional",
    "68 Não é possível autenticar",
    "69 Cupom não fiscal vinculado aberto",
    "70 Cupom não fiscal vinculado não aberto",
    "71 CF referenciado não disponível",
    "72 Cupom adicional não habilitado",
    "73 Há um documento aberto",
    "80 Periférico desconhecido na interface auxiliar",
    "81 Banco não cadastrado",
};

} // namespace

using namespace Plataforma::Modelo20;

// Passing an empty function brings the real sleep back, since Espera only uses the hook while it
// holds something.
void TImpressoraDoCaixa_IFDR::SetEspera(std::function<void(int)> Espera_) { esperaAtual() = std::move(Espera_); }

void TImpressoraDoCaixa_IFDR::Espera(int Milissegundos)
{
    if (esperaAtual()) esperaAtual()(Milissegundos);
    else QThread::msleep(ulong(Milissegundos));
}

QByteArray TImpressoraDoCaixa_IFDR::Texto8(const QString &Texto) { return Plataforma::TextoParaBiblioteca(Texto); }

QString TImpressoraDoCaixa_IFDR::De8(const QByteArray &Buffer) { return Plataforma::TextoDaBiblioteca(Buffer); }

// Currency keeps four decimals in raw(), so dividing by 100 leaves whole cents and drops what is
// below a cent. With a width of 14, 12.34 is raw 123400, then 1234, then "00000000001234".
// Negative amounts and amounts with too many digits throw before anything reaches the printer.
QByteArray TImpressoraDoCaixa_IFDR::Centavos(Currency Valor, int Largura)
{
    const qint64 centavos = Valor.raw() / 100;
    const QByteArray digitos = QByteArray::number(centavos < 0 ? -centavos : centavos);
    // A cut amount would register another value on a fiscal document.
    if (centavos < 0 || digitos.size() > Largura)
        falha(u8("Desculpe, o valor %1 não cabe nos %2 dígitos da impressora fiscal.")
                  .arg(Funcoes::MyFormatFloat2(false, 2, Valor))
                  .arg(Largura));
    return digitos.rightJustified(Largura, '0');
}

// =============================================================================================
// Texts

QString TImpressoraDoCaixa_IFDR::TextoDoRetorno(int Retorno)
{
    // Zero is an error here and not success. A code that is not listed, such as 1, gives empty
    // text, which VerificaStatus takes as leave to go on to the status bytes.
    switch (Retorno) {
    case 0: return u8("Erro de comunicação, a função nao consegue enviar o comando");
    case -1: return u8("Erro de execução da função");
    case -2: return u8("Parâmetro inválido passado na função");
    case -3: return u8("Alíquota não programada no ECF");
    case -4: return u8("A chave/valor no registry não foi encontada");
    case -5: return u8("Erro ao abrir a porta de comunicação");
    case -6: return u8("Impressora desligada ou cabo de comunicação desconectado");
    case -7: return u8("Banco não encontrado ou não cadastrado no registry");
    case -8: return u8("Erro ao criar/gravar no arquivo STATUS.TXT ou RETORNO.TXT.");
    default: return {};
    }
}

namespace {
struct BitDeStatus {
    int byte, valor;
    const char *texto;
};
// The order of the rows is the order of the lines in the message. Bit 2 of byte 1 has no row, and
// VerificaStatus masks the same bit out, so it neither shows nor fails an operation; a row added
// for it would need that mask changed too.
const BitDeStatus BitsDeStatus[] = {
    {1, 128, "* Papel Acabou"},
    {1, 64, "* O papel está acabando"},
    {1, 32, "* Erro no relógio"},
    {1, 16, "* Impressora em erro"},
    {1, 8, "* Falta o ESC no comando"},
    {1, 4, "* Não existe o comando"},
    {1, 1, "* Parâmetro errado"},
    {2, 128, "* Parâmetro inválido"},
    {2, 64, "* MF lotada"},
    {2, 32, "* Erro na RAM"},
    {2, 16, "* Alíquota não programada"},
    {2, 8, "* Não cabe mais alíquota"},
    {2, 4, "* Cancelamento não permitido"},
    {2, 2, "* CNPJ não programado"},
    {2, 1, "* Comando não executado"},
};
} // namespace

// Builds one line per set bit, with a line break in front, and returns empty text when nothing
// counts. With St1 = 64 and St2 = 1 the result is only the paper line, unless Estrito is set,
// which adds the line for the command not executed.
QString TImpressoraDoCaixa_IFDR::TextoDoStatus(int St1, int St2, bool Estrito)
{
    QString texto;
    for (const BitDeStatus &b : BitsDeStatus) {
        if (!((b.byte == 1 ? St1 : St2) & b.valor)) continue;
        // The lowest bit of byte 2 counts only for strict callers. VerificaStatus clears the same
        // bit before deciding to fail, and the two conditions must stay in step, or an operation
        // could fail without a text or show a text that does not count.
        if (b.byte == 2 && b.valor == 1 && !Estrito) continue;
        texto += u'\n' + u8(b.texto);
    }
    return texto;
}

// A code without an entry is still reported, as four digits: 26 is not in the fiscal table and
// comes out as "0026".
QString TImpressoraDoCaixa_IFDR::TextoDoErroExtendido(int Codigo, bool Restaurante)
{
    // The lambda is generic and takes the table by reference because the two arrays have different
    // lengths, and the range loop needs the real array type to know where it ends.
    const auto procura = [Codigo](const auto &tabela) -> QString {
        for (const char *linha : tabela)
            if (QString::fromLatin1(linha, 2).toInt() == Codigo) return u8(linha);
        return QStringLiteral("%1").arg(Codigo, 4, 10, QChar(u'0'));
    };
    return Restaurante ? procura(ErrosDeRestaurante) : procura(ErrosFiscais);
}

// Trailing blanks go before the cut at 48 characters, the printer's width as InternalColunas gives
// it. A line left empty becomes one space, so a blank line of the report is still sent as a line.
QString TImpressoraDoCaixa_IFDR::LinhaDoRelatorio(const QString &Linha)
{
    QString linha = Funcoes::PlainText(Linha, true);
    while (linha.endsWith(u' ')) linha.chop(1);
    linha = linha.left(48);
    return linha.isEmpty() ? QStringLiteral(" ") : linha;
}

// =============================================================================================
// Construction

TImpressoraDoCaixa_IFDR::TImpressoraDoCaixa_IFDR(qint32 Computador_, const QString &Impressora_, qint32 ContaCorrente_)
    : TImpressoraDoCaixa_IFDR(Computador_, Impressora_, ContaCorrente_, false)
{
}

// Loads the library, adjusts its settings and binds its functions, in that order, since the
// settings file is looked for in the loaded library's folder. No printer command is sent here;
// that waits for Responde and Conclui.
TImpressoraDoCaixa_IFDR::TImpressoraDoCaixa_IFDR(qint32 Computador_, const QString &Impressora_, qint32 ContaCorrente_,
                                                 bool Restaurante_)
    : TImpressoraDoCaixa_IF(Computador_, Impressora_, ContaCorrente_), F(std::make_unique<FuncoesDaBiblioteca>()),
      FRestaurante(Restaurante_)
{
    try {
        // A loading failure is turned into EImpressoraFiscal, so whoever creates a driver meets
        // the same exception type as for a printer error.
        FBiblioteca = Plataforma::TBibliotecaFiscal::Carrega(QString::fromLatin1(Biblioteca));
    } catch (const Plataforma::EBibliotecaFiscal &e) {
        falha(e.message());
    }
    leConfiguracaoDaBiblioteca();
    const bool r = FRestaurante;
// The field's name doubles as the library function's name and its declared type gives the
// signature, so renaming a field of F changes what is looked up. The second argument asks for the
// restaurant entry; rows with a fixed false use the common entry in both variants.
#define LIGA(nome, restaurante) F->nome = CarregaFuncao<decltype(F->nome)>(QStringLiteral(#nome), restaurante)
    LIGA(AbrePortaSerial, false);
    LIGA(FechaPortaSerial, false);
    LIGA(RetornoImpressora, r);
    LIGA(RetornaErroExtendido, r);
    LIGA(VerificaEpromConectada, r);
    LIGA(VersaoFirmware, r);
    LIGA(NumeroSerie, r);
    LIGA(DataHoraImpressora, r);
    LIGA(VerificaTruncamento, r);
    LIGA(LeituraMemoriaFiscalData, r);
    LIGA(StatusCupomFiscal, r);
    LIGA(StatusRelatorioGerencial, r);
    LIGA(StatusComprovanteNaoFiscalVinculado, r);
    LIGA(FlagsFiscais, r);
    LIGA(DataHoraReducao, r);
    LIGA(AbreCupom, r);
    LIGA(VendeItem, false);
    LIGA(VendeItem1Lin13Dig, false);
    LIGA(CancelaItemGenerico, false);
    LIGA(SubTotal, r);
    LIGA(IniciaFechamentoCupom, r);
    LIGA(EfetuaFormaPagamento, r);
    LIGA(TerminaFechamentoCupom, r);
    // The restaurant function has a name unlike the field's, so the macro cannot bind it and it is
    // loaded by hand under the field's own call type.
    if (r) F->FechaCupomResumido = CarregaFuncao<PFechaCupomResumido>(QStringLiteral("FechaCupomRestauranteResumido"), true);
    else LIGA(FechaCupomResumido, false);
    LIGA(CancelaCupom, r);
    LIGA(NumeroCupom, r);
    LIGA(AbreRelatorioGerencial, false);
    LIGA(RelatorioGerencial, false);
    LIGA(FechaRelatorioGerencial, false);
    LIGA(AbreComprovanteNaoFiscalVinculado, r);
    LIGA(UsaComprovanteNaoFiscalVinculado, r);
    LIGA(FechaComprovanteNaoFiscalVinculado, r);
    LIGA(Suprimento, r);
    LIGA(Sangria, r);
    LIGA(LeituraX, r);
    LIGA(ReducaoZ, r);
    LIGA(RetornoAliquotas, r);
    LIGA(VerificaIndiceAliquotasIss, r);
    LIGA(VerificaFormasPagamento, r);
    LIGA(NomeiaTotalizadorNaoSujeitoIcms, false);
    LIGA(VerificaTotalizadoresNaoFiscaisEx, false);
    LIGA(RecebimentoNaoFiscal, false);
    LIGA(VerificaXPendente, false);
    LIGA(VerificaZPendente, false);
    LIGA(AcionaGaveta, false);
#undef LIGA
    // The restaurant variant sells, cancels items and opens coupons its own way: the library
    // must have these, but they are not used.
    if (r) {
        // With these set to null, InternalAbreCupom, InternalVendeItem and InternalCancelaItem of
        // this class cannot run in the restaurant variant; its class has to override all three. A
        // new method here that uses one of these pointers needs the same care.
        F->AbreCupom = nullptr;
        F->VendeItem = nullptr;
        F->VendeItem1Lin13Dig = nullptr;
        F->CancelaItemGenerico = nullptr;
    }
}

TImpressoraDoCaixa_IFDR::~TImpressoraDoCaixa_IFDR()
{
    // The return value is dropped on purpose: checking it through VerificaStatus could throw out
    // of a destructor. The library must still be loaded at this point, as the pointer leads into
    // it.
    if (FBiblioteca && F->FechaPortaSerial) F->FechaPortaSerial();
}

// Conclui runs only once the object is complete, because it makes virtual calls such as
// InternalReducaoZ. If it throws, the unique_ptr destroys the driver and the destructor closes the
// port.
std::unique_ptr<TImpressoraDoCaixa_IFDR> TImpressoraDoCaixa_IFDR::Cria(qint32 Computador_, const QString &Impressora_,
                                                                       qint32 ContaCorrente_)
{
    auto driver = TImpressoraDoCaixa_IF::Cria<TImpressoraDoCaixa_IFDR>(Computador_, Impressora_, ContaCorrente_);
    driver->Conclui();
    return driver;
}

void TImpressoraDoCaixa_IFDR::leConfiguracaoDaBiblioteca()
{
    // The library's settings (DARUMA32.INI, section ECF): the answer folder is read, and the
    // library is kept from opening the fiscal day or running a Z reduction by itself. Without
    // the section nothing is read or written.
    const QString arquivo = FBiblioteca->Pasta() + u'/' + QLatin1String(ArquivoIni);
    const Plataforma::TLeitura leitura = Plataforma::LeArquivoProtegido(arquivo);
    if (!leitura.Existe) return;
    // The encoding is found by a round trip: bytes that survive decoding and encoding unchanged
    // are UTF-8, others are read with the libraries' codec. The choice is kept for writing, so
    // accented values elsewhere in the file keep their encoding.
    const bool utf8 = QString::fromUtf8(leitura.Dados).toUtf8() == leitura.Dados;
    const QString texto = utf8 ? QString::fromUtf8(leitura.Dados) : Plataforma::CodecDasBibliotecas().decode(leitura.Dados);
    QStringList linhas = texto.split(u'\n');
    // Carriage returns are taken off so that names and values compare cleanly; the join below puts
    // CRLF on all lines. A file with bare line feeds therefore differs from the new text and is
    // rewritten once.
    for (QString &l : linhas)
        if (l.endsWith(u'\r')) l.chop(1);
    qsizetype inicio = -1, fim = linhas.size();
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString l = linhas[i].trimmed();
        if (!l.startsWith(u'[') || !l.endsWith(u']')) continue;
        // Once the section has been found, the next header ends it and the search stops. Without a
        // later header, fim stays at the end of the file.
        if (inicio >= 0) {
            fim = i;
            break;
        }
        if (l.mid(1, l.size() - 2).trimmed().compare(QLatin1String(SecaoIni), Qt::CaseInsensitive) == 0) inicio = i;
    }
    if (inicio < 0) return;
    bool abrir = false, zAutomatica = false;
    for (qsizetype i = inicio + 1; i < fim; ++i) {
        const qsizetype igual = linhas[i].indexOf(u'=');
        if (igual < 0) continue;
        const QString chave = linhas[i].left(igual).trimmed();
        if (chave.compare(u"Path", Qt::CaseInsensitive) == 0) {
            FPastaDaBiblioteca = linhas[i].mid(igual + 1).trimmed();
        } else if (chave.compare(u"AbrirDiaFiscal", Qt::CaseInsensitive) == 0) {
            // The key keeps the spelling found in the file and loses the blanks around the equals
            // sign. Lines that already hold the wanted text come out identical and cause no write.
            linhas[i] = chave + QStringLiteral("=0");
            abrir = true;
        } else if (chave.compare(u"ZAutomatica", Qt::CaseInsensitive) == 0) {
            linhas[i] = chave + QStringLiteral("=0");
            zAutomatica = true;
        }
    }
    // Missing keys go in at the end of the section, before the next header. With that header at
    // index 9 and both keys missing, they land at 9 and 10 and the header moves to 11; inserting
    // without the increment would reverse the two.
    if (!abrir) linhas.insert(fim++, QStringLiteral("AbrirDiaFiscal=0"));
    if (!zAutomatica) linhas.insert(fim++, QStringLiteral("ZAutomatica=0"));
    const QString novo = linhas.join(QStringLiteral("\r\n"));
    // The file is written only when its text changed, so a start with the settings already in
    // place leaves it alone.
    if (novo != texto)
        Plataforma::GravaArquivoAtomico(arquivo, utf8 ? novo.toUtf8() : Plataforma::CodecDasBibliotecas().encode(novo));
    while (FPastaDaBiblioteca.endsWith(u'\\')) FPastaDaBiblioteca.chop(1);
    // A path that is absent, empty or made only of backslashes falls back to the library's own
    // folder. Closing backslashes are replaced by a single forward slash, so file names can be
    // appended directly.
    if (FPastaDaBiblioteca.isEmpty()) FPastaDaBiblioteca = FBiblioteca->Pasta();
    if (!FPastaDaBiblioteca.endsWith(u'/')) FPastaDaBiblioteca += u'/';
}

// Works for any library function that fills one flag buffer. Only "1" means yes; a failed call
// throws instead of reading as no, so callers never act on an unknown state.
bool TImpressoraDoCaixa_IFDR::Sim(TBuffer *Funcao)
{
    QByteArray flag = Buffer(TamanhoFlag);
    VerificaStatus(Funcao(flag.data()));
    return De8(flag).trimmed() == QStringLiteral("1");
}

void TImpressoraDoCaixa_IFDR::Conclui()
{
    // The printer is brought to rest; the first failure ends this step, not the construction.
    try {
        // An open coupon is left alone in the restaurant variant, though its state is still asked
        // for. The qualified name calls this class's cancellation directly, whatever a derived
        // class overrides. Open documents are dealt with first, then a pending Z reduction and
        // last the X reading.
        if (Sim(F->StatusCupomFiscal) && !FRestaurante) TImpressoraDoCaixa_IFDR::InternalCancelaCupom();
        if (Sim(F->StatusRelatorioGerencial)) VerificaStatus(F->FechaRelatorioGerencial());
        if (Sim(F->StatusComprovanteNaoFiscalVinculado)) VerificaStatus(F->FechaComprovanteNaoFiscalVinculado());
        if (Sim(F->VerificaZPendente)) InternalReducaoZ();
        if (Sim(F->VerificaXPendente)) InternalLeituraX();
    } catch (const Exception &) {
        // After a NAK, VerificaStatus has marked the program as ending. Such an error must keep
        // going up and not be swallowed with the ordinary ones, and the same test stands in the
        // other handlers.
        if (Funcoes::ApplicationTerminating()) throw;
    }
    // This read stands outside the try, so a printer that cannot tell its firmware makes Cria
    // fail. The value is needed later: ChamadaDaVenda picks the sale function by it.
    QByteArray versao = Buffer(TamanhoFirmware);
    VerificaStatus(F->VersaoFirmware(versao.data()));
    FVersaoDoFirmware = De8(versao).trimmed();

    FAliquotasIcms.fill(0);
    FAliquotasIss.fill(0);
    FAliquotasLidas = false;
    FTotalizadores.fill(QString());
    FTotalizadoresLidos = false;
    FFormas.fill(QString());
    FFormasLidas = false;
    // Until this is set, FormaDePagamentoDaImpressora does not ask the printer for its payment
    // names and works with the empty list. From here on the first use loads them.
    FCachesArmados = true;
}

// =============================================================================================
// The status check

void TImpressoraDoCaixa_IFDR::avisa(const QString &Mensagem)
{
    // Times are counted in days, so 33.0 / 86400.0 is 33 seconds: the same text within that span
    // is not shown again, while a different text is shown at once. Without this a low paper roll
    // would raise an alert after each call.
    const TDateTime agora = ImpressoraDoCaixa_IF::Agora();
    if (Mensagem == FUltimoAviso && !FHoraDoUltimoAviso.isNull() && agora - FHoraDoUltimoAviso < 33.0 / 86400.0) return;
    // While input is blocked the warning is skipped and not remembered, so it appears at the next
    // chance and not only after the 33 seconds.
    if (Funcoes::MyBlockInput()) return;
    Funcoes::Alerta(Mensagem);
    FUltimoAviso = Mensagem;
    FHoraDoUltimoAviso = agora;
}

// Call it straight after a library call, since RetornoImpressora is asked for the state that call
// left behind. The return code is judged first, then the acknowledgement, then the two status
// bytes. It returns normally for success and for mere warnings, and throws for the rest.
void TImpressoraDoCaixa_IFDR::VerificaStatus(int Retorno, bool Estrito)
{
    if (const QString texto = TextoDoRetorno(Retorno); !texto.isEmpty())
        falha(u8("Desculpe, o controlador da impressora fiscal retornou a seguinte mensagem: \r\n\r\n") + texto + u'.');
    int ack = 0, st1 = 0, st2 = 0;
    if (F->RetornoImpressora(&ack, &st1, &st2) <= 0) falha(u8("Erro ao capturar o status de retorno da impressora fiscal."));
    // 21 and 6 are the ASCII control codes NAK and ACK. The termination tag is set before the
    // throw, because the handlers along the way look at it to decide whether they may swallow the
    // exception.
    if (ack == 21) {
        const QString nak = u8("Atenção!!!\r\nA impressora fiscal retornou NAK, um erro irrecuperável.\r\n\r\n"
                               "O programa será encerrado.");
        Funcoes::Erro(nak);
        // The operation did not happen: it fails like any other, and the program ends once
        // control returns to it.
        Funcoes::SetApplicationTag(Funcoes::ApplicationTerminatingTag);
        QCoreApplication::quit();
        falha(u8("A impressora fiscal retornou NAK, um erro irrecuperável."));
    }
    // The status bytes are interpreted only together with an ACK; with another value they are
    // ignored and the call passes.
    if (ack != 6) return;
    const QString textos = TextoDoStatus(st1, st2, Estrito);
    if (textos.isEmpty()) return;
    QString mensagem = u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n") + textos;
    QByteArray erro = Buffer(TamanhoErroExtendido);
    F->RetornaErroExtendido(erro.data());
    bool ok = false;
    const int codigo = De8(erro).trimmed().toInt(&ok);
    // The extended code only enriches the message and does not decide the outcome. Unreadable text
    // or a code of zero adds nothing.
    if (ok && codigo > 0) mensagem += QStringLiteral("\n\nErro extendido: ") + TextoDoErroExtendido(codigo, FRestaurante);
    const int st2Contado = Estrito ? st2 : (st2 & ~1);
    // Low paper alone is a warning: St1 = 64 leaves 0 after the masks and goes to avisa. St1 = 96
    // also carries the clock bit, leaves 32 and fails. In both cases the message lists all bits
    // that have a text.
    if ((st1 & ~BitPoucoPapel & ~2) != 0 || st2Contado != 0) falha(mensagem);
    avisa(mensagem);
}

// =============================================================================================
// Look-ups

void TImpressoraDoCaixa_IFDR::carregaFormas()
{
    // The answer is 16 names of 16 characters with no separator, so it must not be trimmed before
    // it is cut: a lost leading blank would shift the names after it. The loaded flag is set last,
    // so a failed read is tried again at the next use.
    QByteArray buffer = Buffer(TamanhoFormasPagamento);
    VerificaStatus(F->VerificaFormasPagamento(buffer.data()));
    const QString texto = De8(buffer);
    for (int n = 0; n < 16; ++n) FFormas[size_t(n)] = texto.mid(n * 16, 16).trimmed();
    FFormasLidas = true;
}

// Returns the name to send for a payment form, at most 16 characters, the width of the printer's
// own names. For a card the printer's spelling is returned when it matches regardless of case,
// else the generic "Cartao"; other forms go out under the system's name.
QString TImpressoraDoCaixa_IFDR::FormaDePagamentoDaImpressora(qint16 Codigo)
{
    if (FCachesArmados && !FFormasLidas) carregaFormas();
    QString nome = DescricaoDaFormaDePagamento(Codigo);
    nome = Funcoes::PlainText(nome, true).trimmed().left(16);
    // Only a card goes by the printer's list: the printer takes its card payments under its
    // own names.
    if (Codigo <= 0 || FuncoesInfo::Especie(Codigo) != 3) return nome;
    for (const QString &daImpressora : FFormas)
        if (!daImpressora.isEmpty() && QString::compare(daImpressora, nome, Qt::CaseInsensitive) == 0) return daImpressora;
    return QStringLiteral("Cartao");
}

QString TImpressoraDoCaixa_IFDR::FormaDeDinheiro()
{
    return FormaDePagamentoDaImpressora(FuncoesGerais::EspecieToFormaDePagamento(1, false));
}

void TImpressoraDoCaixa_IFDR::carregaAliquotas()
{
    FAliquotasIcms.fill(0);
    FAliquotasIss.fill(0);
    QByteArray aliquotas = Buffer(TamanhoAliquotas);
    VerificaStatus(F->RetornoAliquotas(aliquotas.data()));
    // With the commas gone the rates are fields of four digits in hundredths of a percent: "1800"
    // reads as 18.0. Slots missing from the answer read as zero, which IndiceDaAliquota treats as
    // empty.
    const QString taxas = De8(aliquotas).trimmed().remove(u',');
    std::array<double, 15> lidas{};
    for (int n = 0; n < 15; ++n) lidas[size_t(n)] = double(inteiro(taxas.mid(n * 4, 4))) / 100.0;
    QByteArray indices = Buffer(TamanhoIndicesIss);
    VerificaStatus(F->VerificaIndiceAliquotasIss(indices.data()));
    // This answer lists slot numbers in two digits, counted from 1: "0305" marks slots 3 and 5 as
    // ISS. Blanks and zeros are not slots and are skipped.
    const QString iss = De8(indices).trimmed().remove(u',');
    QList<int> slotsIss;
    for (int n = 0; n < 15; ++n) {
        bool ok = false;
        const int slot = int(inteiro(iss.mid(n * 2, 2), &ok));
        if (ok && slot > 0) slotsIss << slot;
    }
    // A rate goes into one of the two tables at its original position, with zero left in the
    // other. Keeping the position matters, because IndiceDaAliquota derives the slot number from
    // it.
    for (int n = 0; n < 15; ++n) {
        if (slotsIss.contains(n + 1)) FAliquotasIss[size_t(n)] = lidas[size_t(n)];
        else FAliquotasIcms[size_t(n)] = lidas[size_t(n)];
    }
    FAliquotasLidas = true;
}

// Only the first letter of the code counts, in either case. C and S look up the rate among the
// ICMS and ISS slots, while I, N and U map to fixed codes without asking the printer. An empty or
// other code is refused.
QString TImpressoraDoCaixa_IFDR::IndiceDaAliquota(const QString &Tributacao, double Aliquota)
{
    const QString codigo = Tributacao.trimmed();
    const QChar primeiro = codigo.isEmpty() ? QChar() : codigo.at(0).toUpper();
    if (primeiro == u'C' || primeiro == u'S') {
        const bool icms = primeiro == u'C';
        if (!FAliquotasLidas) carregaAliquotas();
        const auto &tabela = icms ? FAliquotasIcms : FAliquotasIss;
        // Rates are compared as whole hundredths, since doubles from different sources may differ
        // in their last bits: 18.0 becomes 1800 on both sides. A match at n = 2 returns "03", and
        // the first matching slot wins. A rate of zero matches nothing, as empty slots are passed
        // over.
        const qint64 procurada = std::llround(Aliquota * 100.0);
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
    falha(u8("Alíquota '") + Tributacao + u8("' não reconhecida."));
}

// =============================================================================================
// Primitives

bool TImpressoraDoCaixa_IFDR::CupomAberto()
{
    // Two sources are asked, the coupon status and then the fiscal flags. Neither goes through
    // VerificaStatus, so this question raises no printer error; flags starts at zero, so a call
    // that writes nothing into it reads as no open coupon.
    QByteArray flag = Buffer(TamanhoFlag);
    if (F->StatusCupomFiscal(flag.data()) == 1 && De8(flag).trimmed() == QStringLiteral("1")) return true;
    int flags = 0;
    const int retorno = F->FlagsFiscais(&flags);
    return (retorno == 1 && (flags & 1)) || (flags & 2);
}

bool TImpressoraDoCaixa_IFDR::Responde()
{
    try {
        // The port is opened once per driver and the flag is set only after success, so a failed
        // attempt is repeated at the next call. Failures answer false, as the caller only wants to
        // know whether the printer is there.
        if (!FPortaAberta) {
            VerificaStatus(F->AbrePortaSerial());
            FPortaAberta = true;
        }
        QByteArray eprom = Buffer(TamanhoFlag);
        return F->VerificaEpromConectada(eprom.data()) == 1 && De8(eprom).trimmed() == QStringLiteral("1");
    } catch (const std::exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
        return false;
    }
}

bool TImpressoraDoCaixa_IFDR::PoucoPapel()
{
    int ack = 0, st1 = 0, st2 = 0;
    const int retorno = F->RetornoImpressora(&ack, &st1, &st2);
    // Used here only to turn the failure code into its message and exception. A good answer does
    // not take that way, because VerificaStatus would show the low paper as an alert while this
    // method just reports it.
    if (retorno <= 0) VerificaStatus(retorno);
    return retorno == 1 && ack == 6 && (st1 & BitPoucoPapel);
}

void TImpressoraDoCaixa_IFDR::InternalAbreGaveta() { VerificaStatus(F->AcionaGaveta()); }

void TImpressoraDoCaixa_IFDR::IdentificaImpressora(quint8 &Fabricante, QString &NumeroDeSerie)
{
    Fabricante = 20;
    QByteArray serie = Buffer(TamanhoNumeroSerie);
    VerificaStatus(F->NumeroSerie(serie.data()));
    NumeroDeSerie = De8(serie).trimmed();
}

void TImpressoraDoCaixa_IFDR::DataHora(TDateTime &DataHora_)
{
    QByteArray data = Buffer(TamanhoData), hora = Buffer(TamanhoHora);
    VerificaStatus(F->DataHoraImpressora(data.data(), hora.data()));
    const QString d = De8(data), h = De8(hora);
    // Day, month and year follow each other in two digits without separators, and so do hour,
    // minute and second: "143005" is cut at 0, 2 and 4 into 14, 30 and 5. The century is added
    // below, so years are read as 2000 to 2099.
    auto parte = [](const QString &s, int pos) { return int(inteiro(s.mid(pos, 2))); };
    DataHora_ = TDateTime::encode(2000 + parte(d, 4), parte(d, 2), parte(d, 0), parte(h, 0), parte(h, 2), parte(h, 4));
}

void TImpressoraDoCaixa_IFDR::Truncamento(bool &Arredonda)
{
    QByteArray flag = Buffer(TamanhoFlag);
    VerificaStatus(F->VerificaTruncamento(flag.data()));
    // The printer reports whether it truncates, and the caller wants to know whether it rounds, so
    // "0" becomes true.
    Arredonda = De8(flag).trimmed() == QStringLiteral("0");
}

void TImpressoraDoCaixa_IFDR::InternalColunas(qint32 &Colunas_) { Colunas_ = 48; }

void TImpressoraDoCaixa_IFDR::SubTotalDoCupom(Currency &SubTotal_)
{
    QByteArray buffer = Buffer(TamanhoSubTotal);
    VerificaStatus(F->SubTotal(buffer.data()));
    // The answer is whole cents: "1234" gives raw 123400, which is 12.34. Unreadable text throws
    // here and is not taken as zero through inteiro, since a false subtotal would pass for an
    // empty coupon.
    bool ok = false;
    const QString texto = De8(buffer).trimmed();
    const qint64 centavos = texto.toLongLong(&ok);
    if (!ok) throw EConvertError(u8("'") + texto + u8("' não é um valor inteiro válido."));
    SubTotal_ = Currency::fromRaw(centavos * 100);
}

void TImpressoraDoCaixa_IFDR::InternalNumeroDoCupom(qint32 &Cupom)
{
    QByteArray numero = Buffer(TamanhoNumeroCupom);
    VerificaStatus(F->NumeroCupom(numero.data()));
    Cupom = qint32(inteiro(De8(numero)));
}

void TImpressoraDoCaixa_IFDR::InternalLeituraX() { VerificaStatus(F->LeituraX()); }

void TImpressoraDoCaixa_IFDR::InternalReducaoZ()
{
    // Date and time come from the program's clock, not from the printer, and are read once, so
    // both texts describe the same moment even around midnight.
    const QDateTime agora = ImpressoraDoCaixa_IF::Agora().toQDateTime();
    VerificaStatus(F->ReducaoZ(Texto8(agora.toString(u"ddMMyy")).constData(), Texto8(agora.toString(u"hhmmss")).constData()));
    if (!FRestaurante) return;
    // The printer needs its time after a restaurant reduction before its menu can be cleared.
    Espera(30000);
    // Looked up on the first restaurant reduction and kept for later ones. The menu is cleared
    // only after the reduction was accepted and the wait is over; an error in the reduction leaves
    // before both.
    if (!FZeraCardapio) FZeraCardapio = CarregaFuncao<PZeraCardapio>(QStringLiteral("ZeraCardapio"), true);
    VerificaStatus(FZeraCardapio());
}

void TImpressoraDoCaixa_IFDR::InternalLeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal)
{
    const QByteArray inicial = Texto8(DataInicial.date().toString(QStringLiteral("ddMMyy")));
    const QByteArray final_ = Texto8(DataFinal.date().toString(QStringLiteral("ddMMyy")));
    VerificaStatus(F->LeituraMemoriaFiscalData(inicial.constData(), final_.constData()));
}

void TImpressoraDoCaixa_IFDR::InternalAbreCupom() { VerificaStatus(F->AbreCupom("")); }

// Describes the sale as text, the function's name first and its arguments after it in call order,
// without touching the printer. Firmware "0" gets VendeItem1Lin13Dig with seven arguments, any
// other text VendeItem with nine. InternalVendeItem depends on these positions.
QStringList TImpressoraDoCaixa_IFDR::ChamadaDaVenda(const TImpProduto &Produto, const QString &Aliquota,
                                                   const QString &Firmware, bool Arredonda)
{
    const auto c = TImpressoraDoCaixa_IFBM::CamposDoItem(Produto, Aliquota, false, Arredonda);
    if (Firmware == QStringLiteral("0"))
        return {QStringLiteral("VendeItem1Lin13Dig"), c.Codigo, c.Descricao, c.Aliquota, c.Quantidade, c.Preco,
                QStringLiteral("D"), c.Desconto};
    return {QStringLiteral("VendeItem"), c.Codigo, c.Descricao, c.Aliquota, c.TipoDeQuantidade, c.Quantidade,
            QStringLiteral("2"), c.Preco, QStringLiteral("$"), c.Desconto};
}

void TImpressoraDoCaixa_IFDR::InternalVendeItem(const TImpProduto &Produto)
{
    // Every field is built (and refused when it does not fit) before anything is sent.
    const QStringList c = ChamadaDaVenda(Produto, IndiceDaAliquota(Produto.Tributacao, double(Produto.Aliquota)),
                                         FVersaoDoFirmware, Funcoes::Arredondar2());
    QList<QByteArray> a;
    for (const QString &s : c) a << Texto8(s);
    // Entry 0 is the function's name, so arguments start at 1. VendeItem takes its sixth argument
    // as a number, so the literal 2 stands in for a[6] and must follow if ChamadaDaVenda changes
    // it. The list a owns the bytes and has to outlive the call, which only receives pointers.
    if (c.first() == QStringLiteral("VendeItem1Lin13Dig"))
        VerificaStatus(F->VendeItem1Lin13Dig(a[1].constData(), a[2].constData(), a[3].constData(), a[4].constData(),
                                             a[5].constData(), a[6].constData(), a[7].constData()));
    else
        VerificaStatus(F->VendeItem(a[1].constData(), a[2].constData(), a[3].constData(), a[4].constData(),
                                    a[5].constData(), 2, a[7].constData(), a[8].constData(), a[9].constData()));
}

// Begins the closing of the coupon, so it has to run before the payments even when there is
// nothing to add or take off; it then sends "A" with fourteen zeros. If both amounts are positive,
// the surcharge is sent and the discount is not.
void TImpressoraDoCaixa_IFDR::InternalAcrescimoDesconto(Currency Acrescimo_, Currency Desconto_)
{
    const char *tipo = "A";
    Currency valor;
    if (Acrescimo_ > Currency()) {
        valor = Acrescimo_;
    } else if (Desconto_ > Currency()) {
        tipo = "D";
        valor = Desconto_;
    }
    VerificaStatus(F->IniciaFechamentoCupom(tipo, "$", Centavos(valor, 14).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (Valor.isZero()) return;
    // The sign is turned: plan -3 is payment form 3. A positive plan gives a negative code, which
    // FormaDePagamentoDaImpressora names without looking for a card. A zero payment has already
    // left without a call.
    const QByteArray forma = Texto8(FormaDePagamentoDaImpressora(qint16(-PlanoDePagamento)));
    VerificaStatus(F->EfetuaFormaPagamento(forma.constData(), Centavos(Valor, 14).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalFechaCupom(const TImpDocumento &, const QString &Texto)
{
    // The text is cut to 490 characters before it is converted to the library's encoding.
    VerificaStatus(F->TerminaFechamentoCupom(Texto8(Texto.left(490)).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalCancelaItem(qint32 Numero, const TImpProduto &)
{
    VerificaStatus(F->CancelaItemGenerico(QByteArray::number(Numero).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalCancelaCupom() { VerificaStatus(F->CancelaCupom()); }

void TImpressoraDoCaixa_IFDR::InternalSuprimento(quint8 FormaDePagamento, Currency Valor)
{
    // Eight digits hold at most 999999.99. The amount is built first, so one that does not fit is
    // refused before the payment names may be read from the printer.
    const QByteArray valor = Centavos(Valor, 8);
    VerificaStatus(F->Suprimento(valor.constData(), Texto8(FormaDePagamentoDaImpressora(FormaDePagamento)).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalSangria(quint8, Currency Valor)
{
    VerificaStatus(F->Sangria(Centavos(Valor, 8).constData()));
}

// Reads the totalizer names, then gives the system's missing names to free slots. A name that
// finds no slot or is refused only brings a message, so the remaining names are still tried and
// the receipts that need them can work.
void TImpressoraDoCaixa_IFDR::carregaTotalizadores()
{
    QByteArray buffer = Buffer(TamanhoTotalizadores);
    VerificaStatus(F->VerificaTotalizadoresNaoFiscaisEx(buffer.data()));
    // Slots 1 and 2 are the printer's fixed cash-out and cash-in.
    const QString nomes = QStringLiteral("SANGRIA").leftJustified(19) + QStringLiteral("SUPRIMENTO").leftJustified(19)
                          + De8(buffer).remove(u',');
    // Names are 19 characters wide and the two fixed ones are padded to that width, so index n
    // always stands for totalizer n + 1. The printer's own answer starts at index 2.
    for (int n = 0; n < 16; ++n) FTotalizadores[size_t(n)] = nomes.mid(n * 19, 19).trimmed();
    // Set before the naming starts, so a refused name does not cause the whole list to be read
    // again, and the same messages shown, at each receipt.
    FTotalizadoresLidos = true;
    for (const char *sistema : NomesDosTotalizadores) {
        const QString nome = u8(sistema);
        if (nome.isEmpty()) continue;
        bool existe = false;
        for (const QString &t : FTotalizadores) existe = existe || QString::compare(t, nome, Qt::CaseInsensitive) == 0;
        if (existe) continue;
        int livre = -1;
        // The search starts behind the two fixed slots. The first free index 2 is sent as
        // totalizer 3, and the cached list takes the name only after the printer accepted it.
        for (int n = 2; n < 16 && livre < 0; ++n)
            if (FTotalizadores[size_t(n)].isEmpty()) livre = n;
        if (livre < 0) {
            Funcoes::Mensagem(u8("não é possível nomear o totalizador '") + nome + u8("'."));
            continue;
        }
        try {
            VerificaStatus(F->NomeiaTotalizadorNaoSujeitoIcms(livre + 1, Texto8(nome).constData()));
            FTotalizadores[size_t(livre)] = nome;
        } catch (const Exception &e) {
            if (Funcoes::ApplicationTerminating()) throw;
            Funcoes::Mensagem(u8("Desculpe, não é possível nomear o totalizador '") + nome + u8("'.\r\n\r\n") + e.message());
        }
    }
}

void TImpressoraDoCaixa_IFDR::RecebimentoNaoFiscal(qint16, quint8 TipoDeRecibo, qint16 FormaDePagamento, Currency Valor)
{
    if (!FTotalizadoresLidos) carregaTotalizadores();
    // The receipt kind is an index into the system's names: 2 is "Recebimentos". If that name is
    // held at index 4, the receipt goes out on totalizer "05".
    const QString nome = TipoDeRecibo < NomesDosTotalizadores.size() ? u8(NomesDosTotalizadores[TipoDeRecibo]) : QString();
    for (int n = 0; n < 16; ++n) {
        if (QString::compare(FTotalizadores[size_t(n)], nome, Qt::CaseInsensitive) != 0) continue;
        const QByteArray forma = Texto8(FormaDePagamentoDaImpressora(FormaDePagamento));
        // The receipt is checked like every other call: a refused one must not pass for printed.
        VerificaStatus(F->RecebimentoNaoFiscal(QByteArray::number(n + 1).rightJustified(2, '0').constData(),
                                               Centavos(Valor, 14).constData(), forma.constData()));
        return;
    }
    // A totalizer that is not there brings an alert and a normal return, so the caller gets no
    // exception although nothing was printed.
    Funcoes::Alerta(u8("Desculpe, totalizador '") + nome + u8("' não disponível."));
}

void TImpressoraDoCaixa_IFDR::ImprimeRelatorio(const QString &Titulo, const QString &Texto)
{
    if (Texto.isEmpty()) return;
    QString texto = Texto;
    if (!Titulo.isEmpty()) texto = Funcoes::PadC(Titulo, 48) + QStringLiteral("\r\n") + texto;
    // Wrapping comes after the title is put in front, so a long title is broken to 48 columns as
    // well and LinhaDoRelatorio has nothing left to cut from wrapped lines.
    texto = Funcoes::MyWrapText(Funcoes::PlainText(texto), 48);
    const QStringList linhas = texto.split(u'\n');
    const TDateTime inicio = ImpressoraDoCaixa_IF::Agora();
    VerificaStatus(F->AbreRelatorioGerencial());
    try {
        for (const QString &l : linhas) {
            VerificaStatus(F->RelatorioGerencial(Texto8(LinhaDoRelatorio(l)).constData()));
            // 9.0 / (24.0 * 60.0) of a day is nine minutes. After that one last line tells the
            // reader that the report is incomplete, and the loop ends so that the report is closed
            // in the normal way.
            if (ImpressoraDoCaixa_IF::Agora() - inicio > 9.0 / (24.0 * 60.0)) {
                VerificaStatus(F->RelatorioGerencial(
                    Texto8(Funcoes::PlainText(u8("ERRO: Tempo limite para impressão excedido."))).constData()));
                break;
            }
        }
    } catch (...) {
        // A failed line must not leave the report open on the printer, as later documents would be
        // refused. An error from this closing is dropped in favour of the first one, which says
        // what went wrong; only a program that is ending lets the new one through.
        try {
            VerificaStatus(F->FechaRelatorioGerencial());
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
        }
        throw;
    }
    VerificaStatus(F->FechaRelatorioGerencial());
}

// Sends no command and only fills Bloco; the lines then go straight to the printer.
void TImpressoraDoCaixa_IFDR::InternalAbreRelatorioGerencial(const QString &, qint32 &Bloco) { Bloco = 420; }

void TImpressoraDoCaixa_IFDR::InternalLinhaRelatorioGerencial(const QString &Texto)
{
    VerificaStatus(F->RelatorioGerencial(Texto8(LinhaDoRelatorio(Texto)).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalFechaRelatorioGerencial()
{
    // Asks first, so closing when no report is open sends no close command and is not an error.
    if (Sim(F->StatusRelatorioGerencial)) VerificaStatus(F->FechaRelatorioGerencial());
}

void TImpressoraDoCaixa_IFDR::InternalAbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor)
{
    const QByteArray forma = Texto8(FormaDePagamentoDaImpressora(FormaDePagamento));
    // This call takes the amount as text with a decimal separator and two decimals, unlike the
    // payments and receipts, which take the bare digits from Centavos.
    const QByteArray valor = Texto8(Funcoes::FormatFloat(QStringLiteral("0.00"), Valor.toDouble()));
    VerificaStatus(F->AbreComprovanteNaoFiscalVinculado(forma.constData(), valor.constData(),
                                                        QByteArray::number(Cupom).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalLinhaComprovanteVinculado(const QString &Texto)
{
    VerificaStatus(F->UsaComprovanteNaoFiscalVinculado(Texto8(LinhaDoRelatorio(Texto)).constData()));
}

void TImpressoraDoCaixa_IFDR::InternalFechaComprovanteVinculado()
{
    // As with the report, the close is sent only while a voucher is open, so this can be called
    // again after an interrupted printing.
    if (Sim(F->StatusComprovanteNaoFiscalVinculado)) VerificaStatus(F->FechaComprovanteNaoFiscalVinculado());
}
