/*
 * Drives a fiscal receipt printer through named commands of a library loaded at run time. Objects
 * are made through Cria: the constructor binds the entry points and opens the port, then conclui
 * ends whatever the printer had left open. An operation builds a parameter list for
 * ExecutaComando, which by default turns a driver error into EImpressoraFiscal; replies are read
 * back by retorno or lista before another command runs. Payment means and tax rates are translated
 * to the printer's own codes through FFormas, FIcms and FIss, which are loaded on first use and
 * hold markers until then.
 */
#include "printing/ImpressoraDoCaixa_IFUR.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/values/Codec.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "platform/BibliotecaFiscalModelo30.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QLocale>
#include <cmath>

namespace {

// Being noreturn, it lets functions that return a value end on a refusal without a dummy return.
[[noreturn]] void falha(const QString &texto) { throw EImpressoraFiscal(texto); }

QByteArray texto8(const QString &Texto) { return Plataforma::TextoParaBiblioteca(Texto); }
QString de8(const QByteArray &Buffer) { return Plataforma::TextoDaBiblioteca(Buffer); }

const QLocale &ptBR()
{
    // Built once, on first use. Numbers get a decimal comma and no thousands separator, so 1234.5
    // is written as 1234,5.
    static const QLocale l = [] {
        QLocale locale(QLocale::Portuguese, QLocale::Brazil);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale;
    }();
    return l;
}

// A number in pt_BR; nullopt when the text is not one.
std::optional<double> numero(const QString &Texto)
{
    bool ok = false;
    const double v = ptBR().toDouble(Texto.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Unreadable or empty text gives 0, so for the bit masks read through it a blank reply means that
// no bit is set.
qint64 inteiro(const QString &texto)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// The system's non-fiscal totalizers by receipt kind: name and sign.
struct TNaoFiscal {
    const char *Nome;
    int Sinal;
};
// The index is the TipoDeRecibo passed to RecebimentoNaoFiscal, so the order is fixed:
// InternalSuprimento uses 4 and InternalSangria uses 5. A sign of -1 has the totalizer defined
// with TipoNaoFiscal False and leaves out the payment command.
const std::array<TNaoFiscal, 6> NaoFiscais = {{{"Adiantamento", 1},
                                               {"", 0},
                                               {"Recebimentos", 1},
                                               {"Pagamentos", -1},
                                               {"Suprimento", 1},
                                               {"Sangria", -1}}};

// Marker kept in FFormas[0] until the names are loaded. An empty string would not do, because it
// already means a payment code that is not programmed.
const QString NaoCarregadas = QString(QChar(1));

} // namespace

using namespace Plataforma::Modelo30;

// The 18 entry points, bound in this order at construction.
struct TImpressoraDoCaixa_IFUR::Funcoes18 {
    PIniciaDriver IniciaDriver = nullptr;
    PEncerraDriver EncerraDriver = nullptr;
    PVersao Versao = nullptr;
    PConfiguraDriver ConfiguraDriver = nullptr;
    PObtemNomeLog ObtemNomeLog = nullptr;
    PLeTimeout LeTimeout = nullptr;
    PListaParams ListaParams = nullptr;
    PLeRegistrador LeRegistrador = nullptr;
    PTotalRetornos TotalRetornos = nullptr;
    PDefineTimeout DefineTimeout = nullptr;
    PLimpaParams LimpaParams = nullptr;
    PAdicionaParam AdicionaParam = nullptr;
    PExecutaComando ExecutaComando = nullptr;
    PObtemCodErro ObtemCodErro = nullptr;
    PObtemNomeErro ObtemNomeErro = nullptr;
    PObtemCircunstancia ObtemCircunstancia = nullptr;
    PObtemRetornos ObtemRetornos = nullptr;
    PRetorno Retorno = nullptr;
};

// P is the function pointer type expected for the export. The library's own exception is replaced
// here, so callers meet the same EImpressoraFiscal as for printer errors.
template <class P>
P TImpressoraDoCaixa_IFUR::carregaFuncao(const char *Nome) const
{
    const QString exportado = QStringLiteral("DLLG2_") + QLatin1String(Nome);
    try {
        return FBiblioteca->CarregaFuncao<P>(exportado);
    } catch (const Plataforma::EBibliotecaFiscal &) {
        throw EImpressoraFiscal(u8("A procedure de impressão \"") + exportado + u8("\" não foi encontrada."));
    }
}

// =============================================================================================
// Formats

QString TImpressoraDoCaixa_IFUR::LimpaTexto(const QString &Texto)
{
    // Encoding comes first because the escapes describe bytes of the library's text, not Unicode
    // characters. One byte can grow to four characters, so a length cut made on the result counts
    // the escapes too.
    const QByteArray bytes = texto8(Funcoes::PlainText(Texto));
    QString r;
    r.reserve(bytes.size());
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // Quotes and backslashes become blanks, so a backslash in the result always starts an
        // escape written here. Cleaning a text twice would therefore destroy its escapes.
        if (c == '\'' || c == '\\') r += u' ';
        else if (c < 32 || c > 127) r += QStringLiteral("\\x") + QString::number(c, 16).rightJustified(2, u'0').toUpper();
        else r += QChar(c);
    }
    return r;
}

// Writes the shortest form that keeps the value: 0.1 + 0.2 gives 0,3 and 12.50 gives 12,5.
QString TImpressoraDoCaixa_IFUR::Decimal(double Valor)
{
    // Four decimals at most, as the system keeps amounts and quantities: no binary noise.
    const double arredondado = std::round(Valor * 10000.0) / 10000.0;
    // A tiny negative value such as -0.00001 rounds to minus zero; the test replaces it with plain
    // zero so that no sign is sent.
    return ptBR().toString(arredondado == 0 ? 0.0 : arredondado, 'f', QLocale::FloatingPointShortest);
}

// The raw value counts ten-thousandths, so raw 125000 is 12.5 and is written as 12,5.
QString TImpressoraDoCaixa_IFUR::Decimal(Currency Valor) { return Decimal(double(Valor.raw()) / 10000.0); }

// Picks the time sent with the daily reduction, moving from the printer's clock towards the
// computer's. TDateTime differences are in days, hence the divisions by 1440 minutes and 86400
// seconds.
TDateTime TImpressoraDoCaixa_IFUR::HoraDaReducao(TDateTime Impressora, TDateTime Computador)
{
    constexpr double CincoMinutos = 5.0 / 1440.0;
    constexpr double QuatroEMeio = 270.0 / 86400.0;
    const double diferenca = Computador - Impressora;
    // Up to five minutes apart, either way, the computer's time is used as it is.
    if (std::fabs(diferenca) <= CincoMinutos) return Computador;
    // Beyond that the step is four and a half minutes: with the printer at 18:00:00 and the
    // computer at 18:10:00 the result is 18:04:30, and with the computer at 17:50:00 it is
    // 17:55:30.
    return Impressora + (diferenca > 0 ? QuatroEMeio : -QuatroEMeio);
}

// The result is used to look up, define and open the report, so the three must see the same
// spelling. "Caixa 10:25" becomes "Caixa 25".
QString TImpressoraDoCaixa_IFUR::TituloDoRelatorio(const QString &Titulo)
{
    QString titulo = LimpaTexto(Titulo);
    if (titulo.isEmpty()) titulo = QStringLiteral("Relatorio Gerencial");
    // The printer keeps the report's name without these characters.
    titulo.remove(u'0').remove(u'1').remove(u':');
    return titulo;
}

QString TImpressoraDoCaixa_IFUR::LinhaDeTexto(const QString &Texto)
{
    const QString linha = LimpaTexto(Texto).left(492);
    // ExecutaComando leaves out parameters with a blank value, so an empty line has to travel as
    // an escaped line feed or the command would carry no text.
    return linha.trimmed().isEmpty() ? QStringLiteral("\\x0A") : linha;
}

// Finds one value in a reply made of Name=value pairs separated by spaces, where a value with
// spaces stands in double quotes. From AliquotaICMS=N PercentualAliquota=18,00 the name
// PercentualAliquota gives 18,00.
QString TImpressoraDoCaixa_IFUR::ValorDaLista(const QString &Lista, const QString &Nome)
{
    const QString chave = Nome + QStringLiteral("=");
    qsizetype i = 0;
    while ((i = Lista.indexOf(chave, i)) >= 0) {
        // The name must start the list or follow a space; otherwise a search for Valor would also
        // hit the end of a longer name such as NovoValor.
        if (i == 0 || Lista.at(i - 1) == u' ') {
            qsizetype inicio = i + chave.size();
            // A quoted value runs to the next quote, or to the end of the list when the closing
            // quote is absent, as in a reply cut short by the buffer.
            if (inicio < Lista.size() && Lista.at(inicio) == u'"') {
                const qsizetype fim = Lista.indexOf(u'"', inicio + 1);
                return Lista.mid(inicio + 1, fim < 0 ? -1 : fim - inicio - 1).trimmed();
            }
            const qsizetype fim = Lista.indexOf(u' ', inicio);
            return Lista.mid(inicio, fim < 0 ? -1 : fim - inicio).trimmed();
        }
        i += chave.size();
    }
    // A missing name and an empty value both come back as an empty string; callers take either as
    // not defined.
    return {};
}

QString TImpressoraDoCaixa_IFUR::Porta()
{
    const QString porta = Funcoes::ReadLocalConfig(QStringLiteral("ImpressoraFiscal"), QStringLiteral("Porta"), QString()).trimmed();
    return porta.isEmpty() ? QStringLiteral("COM1") : porta;
}

// The name is cut before cleaning, so the cut cannot split an escape sequence.
QString TImpressoraDoCaixa_IFUR::Operador() { return LimpaTexto(Funcoes::InfoSessao().NomeDoUsuario.left(60)); }

// =============================================================================================
// Construction

TImpressoraDoCaixa_IFUR::TImpressoraDoCaixa_IFUR(qint32 Computador_, const QString &Impressora_,
                                                 qint32 ContaCorrente_)
    : TImpressoraDoCaixa_IF(Computador_, Impressora_, ContaCorrente_), F(std::make_unique<Funcoes18>())
{
    // -1 cannot be a rate read as programmed, so it marks the rate tables as not loaded;
    // NaoCarregadas does the same for the payment names.
    FIcms[0] = -1;
    FFormas[0] = NaoCarregadas;
    try {
        FBiblioteca = Plataforma::TBibliotecaFiscal::Carrega(QLatin1String(Biblioteca));
    } catch (const Plataforma::EBibliotecaFiscal &e) {
        falha(e.message());
    }
// The member name serves twice: as the slot in F and, turned into a string, as the export name.
// Renaming a member of Funcoes18 therefore changes the symbol looked up in the library.
#define LIGA(nome) F->nome = carregaFuncao<decltype(F->nome)>(#nome)
    LIGA(IniciaDriver);
    LIGA(EncerraDriver);
    LIGA(Versao);
    LIGA(ConfiguraDriver);
    LIGA(ObtemNomeLog);
    LIGA(LeTimeout);
    LIGA(ListaParams);
    LIGA(LeRegistrador);
    LIGA(TotalRetornos);
    LIGA(DefineTimeout);
    LIGA(LimpaParams);
    LIGA(AdicionaParam);
    LIGA(ExecutaComando);
    LIGA(ObtemCodErro);
    LIGA(ObtemNomeErro);
    LIGA(ObtemCircunstancia);
    LIGA(ObtemRetornos);
    LIGA(Retorno);
#undef LIGA
    const QString porta = Porta();
    // Every entry point is bound before the port is opened, so a library lacking one of them fails
    // without leaving a driver handle behind.
    const int driver = F->IniciaDriver(texto8(porta).constData());
    if (driver < 0) falha(u8("Desculpe, não é possível a conexão com a porta \"") + porta + u8("\"."));
    // Stored only once it is known to be valid; the destructor closes the driver only for a handle
    // of zero or more.
    FDriver = driver;
}

// An exception leaving a destructor would end the program, so a failure to close the driver is
// swallowed.
TImpressoraDoCaixa_IFUR::~TImpressoraDoCaixa_IFUR()
{
    if (FBiblioteca && FDriver >= 0) {
        try {
            F->EncerraDriver(FDriver);
        } catch (...) {
        }
    }
}

// Runs conclui only on a fully built object. If conclui throws, the unique_ptr destroys the object
// and its destructor closes the driver.
std::unique_ptr<TImpressoraDoCaixa_IFUR> TImpressoraDoCaixa_IFUR::Cria(qint32 Computador_, const QString &Impressora_,
                                                                       qint32 ContaCorrente_)
{
    auto driver = TImpressoraDoCaixa_IF::Cria<TImpressoraDoCaixa_IFUR>(Computador_, Impressora_, ContaCorrente_);
    driver->conclui();
    return driver;
}

// Brings the printer to a state with no document pending before it is handed to the caller.
void TImpressoraDoCaixa_IFUR::conclui()
{
    // Puts the lookup tables back to not loaded, so the first sale or payment reads them from the
    // printer. It runs on success and on failure alike.
    auto arma = [this] {
        FIcms.fill(0);
        FIss.fill(0);
        FIcms[0] = -1;
        FFormas.fill(QString());
        FFormas[0] = NaoCarregadas;
    };
    try {
        // Set before the first command so that the reads and recoveries below already run under
        // this timeout.
        F->DefineTimeout(FDriver, 20);
        // This one reading decides both the coupon and the reduction; it is not refreshed after
        // the coupon is cancelled.
        const qint32 indicadores = Indicadores();
        // The coupon goes before the reduction: the printer reduces no day with a coupon open,
        // and the register could not start until someone cancelled it by hand.
        if (indicadores & 1024) InternalCancelaCupom();
        if (indicadores & 128) InternalReducaoZ();
        // Read only after the steps above, so it shows the state they left and not the one found
        // at start.
        const qint32 estado = EstadoFiscal();
        if (estado & 32) InternalFechaRelatorioGerencial();
        if (estado & 64) InternalFechaRelatorioGerencial();
        if (estado & 128) InternalCancelaCupom();
    } catch (...) {
        arma();
        throw;
    }
    arma();
}

// =============================================================================================
// Commands and their results

int TImpressoraDoCaixa_IFUR::ExecutaComando(const QString &Comando, const QList<TParametro> &Parametros, bool Estrito)
{
    // The parameter list lives in the driver, so it is emptied first or values from the previous
    // command would go out with this one.
    F->LimpaParams(FDriver);
    for (const TParametro &p : Parametros) {
        // A blank value means the parameter is not sent at all. Entries written with QString() in
        // the callers thus have no effect on the command; they only show that the parameter
        // exists.
        if (p.Valor.trimmed().isEmpty()) continue;
        F->AdicionaParam(FDriver, texto8(p.Nome).constData(), texto8(p.Valor).constData(), p.Tipo);
    }
    int resultado = F->ExecutaComando(FDriver, texto8(Comando).constData());
    // In strict mode an error leaves as an exception and the return value is 0. Otherwise the
    // caller gets the driver's error code and can treat one of them, such as MeioNaoProgramado, as
    // an ordinary answer.
    if (Estrito) {
        VerificaRetorno(resultado);
        return 0;
    }
    if (resultado > 0) resultado = F->ObtemCodErro(FDriver);
    return resultado;
}

// Only a positive result makes it ask the driver for an error code, and only a positive code
// throws. The argument is just a signal: the code shown is read afresh from the driver, so it must
// be called before another command runs.
void TImpressoraDoCaixa_IFUR::VerificaRetorno(int Resultado)
{
    if (Resultado <= 0) return;
    const int codigo = F->ObtemCodErro(FDriver);
    if (codigo <= 0) return;
    // The buffers are filled with blanks so that trimming removes whatever part the driver did not
    // write.
    QByteArray nome(TamanhoNomeErro, ' ');
    F->ObtemNomeErro(FDriver, nome.data(), 0);
    QByteArray circunstancia(200, ' ');
    F->ObtemCircunstancia(FDriver, circunstancia.data(), 200);
    falha(u8("Desculpe, a impressora fiscal retornou a seguinte mensagem: \r\n\r\n") + QString::number(codigo) + u'-'
          + de8(nome).trimmed() + u8("> ") + de8(circunstancia).trimmed());
}

// Reads one named value of the last command, at most Tamanho bytes, from a blank-filled buffer
// that is trimmed afterwards. A failed read throws through VerificaRetorno.
QString TImpressoraDoCaixa_IFUR::retorno(const char *Nome, int Tamanho)
{
    QByteArray buffer(Tamanho, ' ');
    VerificaRetorno(F->Retorno(FDriver, 0, Nome, int(qstrlen(Nome)), buffer.data(), Tamanho));
    return de8(buffer).trimmed();
}

// Fetches all results of the last command as one text for ValorDaLista. The buffer holds 100
// bytes, which bounds the length of names and values that can be found in it.
QString TImpressoraDoCaixa_IFUR::lista()
{
    QByteArray buffer(100, ' ');
    F->ObtemRetornos(FDriver, buffer.data(), 100);
    return de8(buffer).trimmed();
}

// The three register readers share one pattern: a command names the register, then the value is
// fetched under a result name that depends on the register's type.
QString TImpressoraDoCaixa_IFUR::RegistradorInteiro(const QString &Registro)
{
    ExecutaComando(QStringLiteral("LeInteiro"), {{QStringLiteral("NomeInteiro"), Registro, tpTexto}});
    return retorno("ValorInteiro", 20);
}

QString TImpressoraDoCaixa_IFUR::RegistradorMonetario(const QString &Registro)
{
    ExecutaComando(QStringLiteral("LeMoeda"), {{QStringLiteral("NomeDadoMonetario"), Registro, tpTexto}});
    return retorno("ValorMoeda", 30);
}

QString TImpressoraDoCaixa_IFUR::RegistradorTexto(const QString &Registro, int Tamanho)
{
    ExecutaComando(QStringLiteral("LeTexto"), {{QStringLiteral("NomeTexto"), Registro, tpTexto}});
    return retorno("ValorTexto", Tamanho);
}

// The flag is taken by position, as the last character but one of the reply: a reply ending in 1
// and a closing quote gives 1. Fewer than two characters give an empty string.
QString TImpressoraDoCaixa_IFUR::RegistradorIndicador(const QString &Registro)
{
    ExecutaComando(QStringLiteral("LeIndicador"), {{QStringLiteral("NomeIndicador"), Registro, tpTexto}});
    const QString l = lista();
    return l.size() >= 2 ? l.mid(l.size() - 2, 1).trimmed() : QString();
}

qint32 TImpressoraDoCaixa_IFUR::Indicadores() { return qint32(inteiro(RegistradorInteiro(QStringLiteral("Indicadores")))); }

qint32 TImpressoraDoCaixa_IFUR::EstadoFiscal() { return qint32(inteiro(RegistradorInteiro(QStringLiteral("EstadoFiscal")))); }

// =============================================================================================
// Look-ups

void TImpressoraDoCaixa_IFUR::carregaFormas()
{
    // Clearing also removes the marker in slot 0, so a printer without code -2 does not cause a
    // reload at every payment.
    FFormas.fill(QString());
    for (int i = 0; i < 16; ++i) {
        // Slot 0 holds code -2 and slots 1 to 15 hold codes 0 to 14. FormaDePagamentoDaImpressora
        // reverses this shift, so both must change together.
        const int meio = i == 0 ? -2 : i - 1;
        const int r = ExecutaComando(QStringLiteral("LeMeioPagamento"),
                                     {{QStringLiteral("CodMeioPagamentoProgram"), QString::number(meio), tpInteiro},
                                      {QStringLiteral("NomeMeioPagamento"), QString(), tpTexto}},
                                     false);
        // A code that is not programmed leaves its slot empty and the scan goes on; any other
        // driver error ends it with an exception.
        if (r == MeioNaoProgramado) continue;
        if (r > 0) VerificaRetorno(r);
        FFormas[size_t(i)] = ValorDaLista(lista(), QStringLiteral("NomeMeioPagamento")).trimmed();
    }
}

// Translates a system payment form to the printer's code by name, ignoring case. A name found in
// slot 5 gives 04, and one in slot 0 gives -2.
QString TImpressoraDoCaixa_IFUR::FormaDePagamentoDaImpressora(qint16 Codigo)
{
    if (FFormas[0] == NaoCarregadas) carregaFormas();
    QString nome = DescricaoDaFormaDePagamento(Codigo);
    // Cleaned and cut to 16 characters to be comparable with the name the printer gave back.
    nome = LimpaTexto(nome).trimmed().left(16);
    for (int i = 0; i < 18; ++i) {
        if (FFormas[size_t(i)].isEmpty() || QString::compare(FFormas[size_t(i)], nome, Qt::CaseInsensitive) != 0) continue;
        return i == 0 ? QStringLiteral("-2") : QString::number(i - 1).rightJustified(2, u'0');
    }
    // Paying under another means would print another form on the fiscal coupon: refused.
    falha(u8("Desculpe, a forma de pagamento '") + nome + u8("' não está programada na impressora fiscal."));
}

void TImpressoraDoCaixa_IFUR::carregaAliquotas()
{
    // Zero means no rate in that slot. The fill also removes the -1 marker, so the tables count as
    // loaded even if slot 0 holds no ICMS rate.
    FIcms.fill(0);
    FIss.fill(0);
    for (int i = 0; i < 16; ++i) {
        const int r = ExecutaComando(QStringLiteral("LeAliquota"),
                                     {{QStringLiteral("CodAliquotaProgramavel"), QString::number(i), tpInteiro},
                                      {QStringLiteral("AliquotaICMS"), QString(), tpLogico},
                                      {QStringLiteral("PercentualAliquota"), QString(), tpDecimal}},
                                     false);
        if (r == AliquotaNaoProgramada) continue;
        if (r > 0) VerificaRetorno(r);
        const QString l = lista();
        const double percentual = numero(ValorDaLista(l, QStringLiteral("PercentualAliquota"))).value_or(0);
        // A slot's rate goes to just one table, at the printer's own index; the other keeps 0
        // there. Anything but N, even a missing answer, counts as ICMS.
        if (ValorDaLista(l, QStringLiteral("AliquotaICMS")) == u"N") FIss[size_t(i)] = percentual;
        else FIcms[size_t(i)] = percentual;
    }
}

// The first letter of the tax code decides, in either case: C looks in the ICMS table and S in the
// ISS one, while I, N and U have fixed codes and need no rate. An empty code is refused at the
// end.
QString TImpressoraDoCaixa_IFUR::IndiceDaAliquota(const QString &Tributacao, double Aliquota)
{
    const QString codigo = Tributacao.trimmed();
    const QChar primeiro = codigo.isEmpty() ? QChar() : codigo.at(0).toUpper();
    if (primeiro == u'C' || primeiro == u'S') {
        if (FIcms[0] == -1) carregaAliquotas();
        const bool icms = primeiro == u'C';
        const auto &tabela = icms ? FIcms : FIss;
        // Rates are compared in whole hundredths, so 18.0 and 17.999999 both become 1800 and
        // match. If slot 5 holds that rate, the answer is 05.
        const qint64 procurada = std::llround(Aliquota * 100.0);
        // Empty slots are skipped by the test above zero, so a rate of 0 never matches and ends in
        // the refusal below.
        for (int i = 0; i < 16; ++i)
            if (tabela[size_t(i)] > 0 && std::llround(tabela[size_t(i)] * 100.0) == procurada)
                return QString::number(i).rightJustified(2, u'0');
        // Selling under another register would print the wrong tax on a fiscal document: refused.
        falha((icms ? u8("Alíquota de ICMS ") : u8("Alíquota de ISS ")) + Funcoes::MyFormatFloat2(false, 2, Aliquota)
              + u8("% não reconhecida."));
    }
    if (primeiro == u'I') return QStringLiteral("-3");
    if (primeiro == u'N') return QStringLiteral("-4");
    if (primeiro == u'U') return QStringLiteral("-2");
    falha(u8("Desculpe, Alíquota \"") + Tributacao + u8("\" não reconhecida."));
}

// =============================================================================================
// Primitives

bool TImpressoraDoCaixa_IFUR::CupomAberto()
{
    // Bit 1024 is the same one conclui acts on. False also stands for a reading that failed, so it
    // does not prove that no coupon is open.
    try {
        return Indicadores() & 1024;
    } catch (const Exception &) {
        return false;
    }
}

// A printer that cannot be read counts as not responding, so callers get an answer and no
// exception.
bool TImpressoraDoCaixa_IFUR::Responde()
{
    try {
        return Indicadores() & 8192;
    } catch (const Exception &) {
        return false;
    }
}

bool TImpressoraDoCaixa_IFUR::PoucoPapel() { return RegistradorIndicador(QStringLiteral("SensorPoucoPapel")) == u"1"; }

void TImpressoraDoCaixa_IFUR::InternalAbreGaveta()
{
    ExecutaComando(QStringLiteral("AbreGaveta"), {{QStringLiteral("TempoAcionamentoGaveta"), QStringLiteral("10"), tpInteiro}});
}

void TImpressoraDoCaixa_IFUR::IdentificaImpressora(quint8 &Fabricante, QString &NumeroDeSerie)
{
    Fabricante = 30;
    NumeroDeSerie = RegistradorTexto(QStringLiteral("NumeroSerieECF"), 15).trimmed();
}

void TImpressoraDoCaixa_IFUR::DataHora(TDateTime &DataHora_)
{
    // Date and time come from two separate commands, and each value is fetched before the next
    // command is run.
    ExecutaComando(QStringLiteral("LeData"), {{QStringLiteral("NomeData"), QStringLiteral("Data"), tpTexto}});
    const QString d = retorno("ValorData", 20);
    ExecutaComando(QStringLiteral("LeHora"), {{QStringLiteral("NomeHora"), QStringLiteral("Hora"), tpTexto}});
    const QString h = retorno("ValorHora", 20);
    auto parte = [](const QString &s, int pos, int n) { return int(inteiro(s.mid(pos, n))); };
    // The parts are cut by position from dd/mm/yyyy and hh:mm:ss: the year starts at 6, the month
    // at 3 and the day at 0.
    DataHora_ = TDateTime::encode(parte(d, 6, 4), parte(d, 3, 2), parte(d, 0, 2), parte(h, 0, 2), parte(h, 3, 2), parte(h, 6, 2));
}

void TImpressoraDoCaixa_IFUR::Truncamento(bool &Arredonda) { Arredonda = false; }

void TImpressoraDoCaixa_IFUR::InternalColunas(qint32 &Colunas_) { Colunas_ = 48; }

void TImpressoraDoCaixa_IFUR::SubTotalDoCupom(Currency &SubTotal_)
{
    const auto v = numero(RegistradorMonetario(QStringLiteral("TotalDocLiquido")));
    // The text 12,50 becomes raw 125000, in ten-thousandths; unreadable text gives a zero
    // subtotal.
    SubTotal_ = v ? Currency::fromRaw(std::llround(*v * 10000.0)) : Currency();
}

void TImpressoraDoCaixa_IFUR::InternalNumeroDoCupom(qint32 &Cupom)
{
    Cupom = qint32(inteiro(RegistradorInteiro(QStringLiteral("COO"))));
}

void TImpressoraDoCaixa_IFUR::InternalLeituraX()
{
    ExecutaComando(QStringLiteral("EmiteLeituraX"), {{QStringLiteral("ImprimeBitmap"), QStringLiteral("False"), tpLogico},
                                                     {QStringLiteral("Destino"), QStringLiteral("I"), tpTexto},
                                                     {QStringLiteral("Operador"), QString(), tpTexto}});
}

// The printer's clock is read first because HoraDaReducao works from it. Only the time of day is
// sent, not the date.
void TImpressoraDoCaixa_IFUR::InternalReducaoZ()
{
    TDateTime impressora;
    DataHora(impressora);
    const TDateTime hora = HoraDaReducao(impressora, ImpressoraDoCaixa_IF::Agora());
    ExecutaComando(QStringLiteral("EmiteReducaoZ"),
                   {{QStringLiteral("Operador"), Operador(), tpTexto},
                    {QStringLiteral("Hora"), hora.toQDateTime().time().toString(QStringLiteral("hh:mm:ss")), tpHora}});
}

void TImpressoraDoCaixa_IFUR::InternalLeituraMemoriaFiscal(TDateTime DataInicial, TDateTime DataFinal)
{
    ExecutaComando(QStringLiteral("EmiteLeituraMF"),
                   {{QStringLiteral("DataInicial"), DataInicial.date().toString(QStringLiteral("dd/MM/yyyy")), tpData},
                    {QStringLiteral("DataFinal"), DataFinal.date().toString(QStringLiteral("dd/MM/yyyy")), tpData},
                    {QStringLiteral("Destino"), QStringLiteral("I"), tpTexto},
                    {QStringLiteral("LeituraSimplificada"), QStringLiteral("True"), tpLogico}});
}

// All three consumer fields are blank and so are not sent; the coupon opens without consumer data.
void TImpressoraDoCaixa_IFUR::InternalAbreCupom()
{
    ExecutaComando(QStringLiteral("AbreCupomFiscal"), {{QStringLiteral("EnderecoConsumidor"), QString(), tpTexto},
                                                       {QStringLiteral("IdConsumidor"), QString(), tpTexto},
                                                       {QStringLiteral("NomeConsumidor"), QString(), tpTexto}});
}

void TImpressoraDoCaixa_IFUR::InternalVendeItem(const TImpProduto &Produto)
{
    // Resolved before anything is sent, so an unknown rate refuses the item without a line being
    // printed.
    const QString aliquota = IndiceDaAliquota(Produto.Tributacao, double(Produto.Aliquota));
    ExecutaComando(QStringLiteral("VendeItem"),
                   {{QStringLiteral("CodProduto"), QString::number(Produto.Produto).rightJustified(13, u'0'), tpTexto},
                    {QStringLiteral("NomeProduto"), LimpaTexto(Produto.Descricao).left(40), tpTexto},
                    {QStringLiteral("PrecoUnitario"), Decimal(Produto.Preco), tpDecimal},
                    {QStringLiteral("Quantidade"), Decimal(Produto.QDE), tpDecimal},
                    {QStringLiteral("Unidade"), LimpaTexto(Produto.UN), tpTexto},
                    {QStringLiteral("CodAliquota"), aliquota, tpInteiro}});
    // The item is sold at full price first, and the discount follows as a second command on the
    // item just printed.
    const Currency desconto = TImpressoraDoCaixa_IFBM::DescontoDoItem(Produto, Funcoes::Arredondar2());
    if (desconto <= Currency()) return;
    bool ok = false;
    // The printer's own item number is preferred, as the discount must hit the line it has just
    // registered; the system's number is used only if the reply is not a number.
    qint64 ultimo = RegistradorInteiro(QStringLiteral("ContadorDocUltimoItemVendido")).toLongLong(&ok);
    if (!ok) ultimo = Produto.Item;
    ExecutaComando(QStringLiteral("AcresceItemFiscal"), {{QStringLiteral("Cancelar"), QStringLiteral("False"), tpLogico},
                                                         {QStringLiteral("NumItem"), QString::number(ultimo), tpInteiro},
                                                         {QStringLiteral("ValorAcrescimo"), Decimal(-desconto), tpDecimal},
                                                         {QStringLiteral("ValorPercentual"), QString(), tpDecimal}});
}

void TImpressoraDoCaixa_IFUR::InternalAcrescimoDesconto(Currency Acrescimo_, Currency Desconto_)
{
    if (Acrescimo_.isZero() && Desconto_.isZero()) return;
    // A positive surcharge takes precedence over a discount, which goes out negative: a discount
    // of 5 is sent as -5. If neither is positive, 0 is sent.
    QString valor = QStringLiteral("0");
    if (Acrescimo_ > Currency()) valor = Decimal(Acrescimo_);
    else if (Desconto_ > Currency()) valor = Decimal(-Desconto_);
    ExecutaComando(QStringLiteral("AcresceSubtotal"), {{QStringLiteral("Cancelar"), QStringLiteral("False"), tpLogico},
                                                       {QStringLiteral("ValorAcrescimo"), valor, tpDecimal},
                                                       {QStringLiteral("ValorPercentual"), QString(), tpDecimal}});
}

void TImpressoraDoCaixa_IFUR::InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (Valor.isZero()) return;
    // The plan is passed with its sign changed, while receipts and linked vouchers pass their
    // payment form unchanged to the same look-up.
    const QString meio = FormaDePagamentoDaImpressora(qint16(-PlanoDePagamento));
    ExecutaComando(QStringLiteral("PagaCupom"), {{QStringLiteral("CodMeioPagamento"), meio, tpInteiro},
                                                 {QStringLiteral("Valor"), Decimal(Valor), tpDecimal}});
}

void TImpressoraDoCaixa_IFUR::InternalFechaCupom(const TImpDocumento &, const QString &Texto)
{
    ExecutaComando(QStringLiteral("EncerraDocumento"), {{QStringLiteral("Operador"), Operador(), tpTexto},
                                                        {QStringLiteral("TextoPromocional"), Texto.left(490), tpTexto}});
}

void TImpressoraDoCaixa_IFUR::InternalCancelaItem(qint32 Numero, const TImpProduto &Produto)
{
    ExecutaComando(QStringLiteral("CancelaItemFiscal"), {{QStringLiteral("NumItem"), QString::number(Numero), tpInteiro},
                                                         {QStringLiteral("Quantidade"), Decimal(Produto.QDE), tpDecimal}});
}

void TImpressoraDoCaixa_IFUR::InternalCancelaCupom()
{
    ExecutaComando(QStringLiteral("CancelaCupom"), {{QStringLiteral("Operador"), Operador(), tpTexto}});
}

void TImpressoraDoCaixa_IFUR::InternalSuprimento(quint8 FormaDePagamento, Currency Valor)
{
    RecebimentoNaoFiscal(0, 4, FormaDePagamento, Valor);
}

void TImpressoraDoCaixa_IFUR::InternalSangria(quint8 FormaDePagamento, Currency Valor)
{
    RecebimentoNaoFiscal(0, 5, FormaDePagamento, Valor);
}

// Prints a complete non-fiscal receipt: open, item, payment if the sign is not -1, end. For
// InternalSuprimento with 50, both the item and the payment carry 50; for InternalSangria only the
// item does, as a positive amount, and the payment form goes unused.
void TImpressoraDoCaixa_IFUR::RecebimentoNaoFiscal(qint16, quint8 TipoDeRecibo, qint16 FormaDePagamento, Currency Valor)
{
    if (TipoDeRecibo >= NaoFiscais.size()) falha(u8("Desculpe, tipo de recibo %1 desconhecido.").arg(int(TipoDeRecibo)));
    const QString nome = u8(NaoFiscais[TipoDeRecibo].Nome);
    const int sinal = NaoFiscais[TipoDeRecibo].Sinal;
    // The totalizer is looked up only when the kind differs from the last one used, which saves a
    // command on repeated receipts.
    if (TipoDeRecibo != FUltimoNaoFiscal) {
        const int r = ExecutaComando(QStringLiteral("LeNaoFiscal"), {{QStringLiteral("NomeNaoFiscal"), nome, tpTexto}}, false);
        QString definido;
        if (r == 0) definido = ValorDaLista(lista(), QStringLiteral("NomeNaoFiscal"));
        else if (r != NaoFiscalNaoDefinido) VerificaRetorno(r);
        // Reached with an empty name when the printer reports the totalizer as undefined or
        // returns no name; it is then created under the same name the item will use.
        if (definido.isEmpty())
            ExecutaComando(QStringLiteral("DefineNaoFiscal"),
                           {{QStringLiteral("NomeNaoFiscal"), nome, tpTexto},
                            {QStringLiteral("TipoNaoFiscal"), sinal == -1 ? QStringLiteral("False") : QStringLiteral("True"),
                             tpLogico}});
        // Recorded only after the look-up or definition went through, so a failure there makes the
        // next receipt check again.
        FUltimoNaoFiscal = TipoDeRecibo;
    }
    ExecutaComando(QStringLiteral("AbreCupomNaoFiscal"), {});
    // From here a document is open on the printer. A failure in the item or the payment must still
    // end it, or it would stay open for the next operation.
    try {
        ExecutaComando(QStringLiteral("EmiteItemNaoFiscal"), {{QStringLiteral("NomeNaoFiscal"), nome, tpTexto},
                                                              {QStringLiteral("Valor"), Decimal(Valor), tpDecimal}});
        if (sinal != -1)
            ExecutaComando(QStringLiteral("PagaCupom"),
                           {{QStringLiteral("CodMeioPagamento"), FormaDePagamentoDaImpressora(FormaDePagamento), tpInteiro},
                            {QStringLiteral("Valor"), Decimal(Valor), tpDecimal}});
    } catch (const Exception &) {
        // The receipt is ended all the same; the first failure is the one told.
        try {
            ExecutaComando(QStringLiteral("EncerraDocumento"), {{QStringLiteral("Operador"), Operador(), tpTexto}});
        } catch (const Exception &) {
            // While the application is closing, the failure to end the receipt is the one passed
            // on, in place of the first.
            if (Funcoes::ApplicationTerminating()) throw;
        }
        throw;
    }
    ExecutaComando(QStringLiteral("EncerraDocumento"), {{QStringLiteral("Operador"), Operador(), tpTexto}});
}

void TImpressoraDoCaixa_IFUR::InternalAbreRelatorioGerencial(const QString &Titulo, qint32 &Bloco)
{
    const QString titulo = TituloDoRelatorio(Titulo);
    // Asked without strict mode because an undefined report is a normal answer that leads to its
    // definition below; other errors still throw.
    const int r = ExecutaComando(QStringLiteral("LeGerencial"), {{QStringLiteral("NomeGerencial"), titulo, tpTexto}}, false);
    QString definido;
    if (r == 0) definido = ValorDaLista(lista(), QStringLiteral("NomeGerencial"));
    else if (r != GerencialNaoDefinido) VerificaRetorno(r);
    // A report has to exist under its name before it can be opened, so it is defined on first use.
    if (definido.isEmpty()) ExecutaComando(QStringLiteral("DefineGerencial"), {{QStringLiteral("NomeGerencial"), titulo, tpTexto}});
    ExecutaComando(QStringLiteral("AbreGerencial"), {{QStringLiteral("NomeGerencial"), titulo, tpTexto}});
    Bloco = 400;
}

void TImpressoraDoCaixa_IFUR::InternalLinhaRelatorioGerencial(const QString &Texto)
{
    ExecutaComando(QStringLiteral("ImprimeTexto"), {{QStringLiteral("TextoLivre"), LinhaDeTexto(Texto), tpTexto}});
}

void TImpressoraDoCaixa_IFUR::InternalFechaRelatorioGerencial() { ExecutaComando(QStringLiteral("EncerraDocumento"), {}); }

// The voucher refers to its fiscal coupon by number and repeats the payment means and amount. A
// form not programmed in the printer is refused before the command is sent.
void TImpressoraDoCaixa_IFUR::InternalAbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor)
{
    ExecutaComando(QStringLiteral("AbreCreditoDebito"),
                   {{QStringLiteral("CodMeioPagamento"), FormaDePagamentoDaImpressora(FormaDePagamento), tpTexto},
                    {QStringLiteral("COO"), QString::number(Cupom), tpInteiro},
                    {QStringLiteral("Valor"), Decimal(Valor), tpDecimal}});
}

// Vouchers and reports print lines with the same command, so a change to the report line also
// affects vouchers.
void TImpressoraDoCaixa_IFUR::InternalLinhaComprovanteVinculado(const QString &Texto) { InternalLinhaRelatorioGerencial(Texto); }

void TImpressoraDoCaixa_IFUR::InternalFechaComprovanteVinculado() { ExecutaComando(QStringLiteral("EncerraDocumento"), {}); }
