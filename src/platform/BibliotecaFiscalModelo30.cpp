// The model 30 library's entry points over the emulated fiscal printer: the named parameters of
// each driver handle, the commands carried out on the device, their results and errors.

#include "platform/BibliotecaFiscalModelo30.h"

#include "platform/BibliotecaFiscalTabelas.h"

#include <QtCore/QDate>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>

namespace Plataforma {

namespace {

using namespace Fachada;
using E = TImpressoraFiscalEmulada;

// Codes from 1001 report a bad call: parameter, command, result name or handle. Codes from 8001
// report what the printer refused or could not do. 0 is kept for success, so no code here may be
// 0.
enum : int {
    ParametroInvalido = 1001,
    ComandoInexistente = 1002,
    RetornoInexistente = 1003,
    DriverInvalido = 1004,
    EstadoInvalido = 8001,
    CupomAberto = 8002,
    CupomFechado = 8003,
    AliquotaNaoProgramada = 8005,
    AliquotaDaVendaNaoProgramada = 8010,
    MeioNaoProgramado = 8014,
    GerencialNaoDefinido = 8018,
    FaltaDePapel = 8020,
    SemResposta = 8030,
    Irrecuperavel = 8040,
    NaoFiscalNaoDefinido = 8057,
};

// Two rate codes, 8005 and 8010, share one name, so a caller can tell them apart only by the
// number from ObtemCodErro. The returned names are what callers receive and need not match the
// enumerator: MeioNaoProgramado gives "MeioPagamentoNaoProgramado". A code without a case gives
// "Erro".
const char *nomeDoErro(int Codigo)
{
    switch (Codigo) {
    case ParametroInvalido: return "ParametroInvalido";
    case ComandoInexistente: return "ComandoInexistente";
    case RetornoInexistente: return "RetornoInexistente";
    case DriverInvalido: return "DriverInvalido";
    case EstadoInvalido: return "EstadoInvalido";
    case CupomAberto: return "CupomAberto";
    case CupomFechado: return "CupomFechado";
    case AliquotaNaoProgramada: return "AliquotaNaoProgramada";
    case AliquotaDaVendaNaoProgramada: return "AliquotaNaoProgramada";
    case MeioNaoProgramado: return "MeioPagamentoNaoProgramado";
    case GerencialNaoDefinido: return "GerencialNaoDefinido";
    case FaltaDePapel: return "FaltaDePapel";
    case SemResposta: return "SemResposta";
    case Irrecuperavel: return "ErroIrrecuperavel";
    case NaoFiscalNaoDefinido: return "NaoFiscalNaoDefinido";
    default: return "Erro";
    }
}

// ExecutaComando drops the oldest lines of the log once it holds more than this.
constexpr int MaximoDeComandos = 500;

// Valor is kept exactly as received. Its "\xHH" escapes are decoded only when a command reads it,
// so ListaParams and the command log show the undecoded text.
struct TParametro {
    QString Nome, Valor;
    int Tipo = 7;
};

// A non-fiscal receipt being composed: the device prints it whole when it is ended.
struct TNaoFiscal {
    // Nome and Centavos mean something only once Item is true. Forma stays empty until PagaCupom,
    // and EncerraDocumento refuses an entry receipt without it.
    QString Nome;
    qint64 Centavos = 0;
    QString Forma;
    bool Item = false;
};

// The parameters outlive a command and stay until LimpaParams, while the results, code and
// circumstance describe the last command run and are reset when the next one starts.
struct TDriver {
    QList<TParametro> parametros;
    QList<QPair<QString, QString>> resultados;
    int codigo = 0;
    QString circunstancia;
    // Holds a value from AbreCupomNaoFiscal until EncerraDocumento. The device knows nothing of
    // the receipt in between, so it belongs to this handle alone and disappears if the handle is
    // closed.
    std::optional<TNaoFiscal> naoFiscal;
};

// One instance serves every handle and every calling thread, so it may be touched only while
// trava() is held.
struct TEstado {
    QMap<int, TDriver> drivers;
    // Handles start at 1 and only rise, so the number of a closed driver is not given to a later
    // one and stays unknown.
    int proximo = 1;
    QStringList comandos;
    // By the device's folder: what each printer keeps.
    QMap<QString, QStringList> gerenciais;               // report names defined
    QMap<QString, QMap<QString, bool>> tiposNaoFiscais;  // by totalizer name (upper case): true an entry
};

// The mutex is not recursive. Code that already holds it, which includes everything TComando runs,
// must not call an entry point, Comandos() or Esquece(), or it would deadlock.
QMutex &trava()
{
    static QMutex m;
    return m;
}
TEstado &estado()
{
    static TEstado e;
    return e;
}

// "\xHH" stands for the character of that code.
QString decodifica(const QString &Texto_)
{
    // The work is done on the encoded bytes because an escape names a byte of the libraries'
    // character set, not a Unicode code point.
    const QByteArray bytes = CodecDasBibliotecas().encode(Texto_);
    QByteArray r;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The bound makes sure both hex digits exist: in "\x41" alone, i is 0 and 3 < 4 holds.
        // Stepping 3 here plus the loop's own step passes all four bytes. If the digits are not
        // hexadecimal, the backslash is copied as ordinary text.
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int c = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                r += char(c);
                i += 3;
                continue;
            }
        }
        r += bytes[i];
    }
    return CodecDasBibliotecas().decode(r);
}

// Pads on the left with zeros: 3 at width 2 gives "03".
QString zeros(qint64 v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QChar(u'0')); }

// A decimal number with a comma ("1,5", "-2,25", "3") in units of 10^-Casas, rounded half up.
std::optional<qint64> decimal(const QString &Texto_, int Casas)
{
    // The digit limits keep the result inside 64 bits: 12 whole digits scaled by 1000 stay below
    // 10^15. A point as separator, a plus sign or a thousands mark does not match and yields no
    // value.
    static const QRegularExpression re(QStringLiteral("^(-?)([0-9]{1,12})(?:,([0-9]{1,6}))?$"));
    const auto m = re.match(Texto_.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    qint64 escala = 1;
    for (int i = 0; i < Casas; ++i) escala *= 10;
    // Padding to 7 digits guarantees that the digit after the last kept one exists, for up to 6
    // places, even when there is no fraction at all.
    const QString fracao = m.captured(3).leftJustified(7, u'0');
    // "1,2345" at 3 places becomes 1000 + 234, and the next digit, 5, lifts it to 1235. Rounding
    // works on the magnitude before the sign is put back, so "-0,005" at 2 places gives -1.
    qint64 v = m.captured(2).toLongLong() * escala + fracao.left(Casas).toLongLong();
    if (fracao.at(Casas) >= u'5') ++v;
    return m.captured(1).isEmpty() ? v : -v;
}

// The reverse of decimal(). The sign is written apart because integer division would lose it: -5
// at 2 places has a whole part of 0 and must read "-0,05". The fraction is zero-padded, so 1205
// reads "12,05".
QString textoDecimal(qint64 Valor, int Casas)
{
    qint64 escala = 1;
    for (int i = 0; i < Casas; ++i) escala *= 10;
    const qint64 a = Valor < 0 ? -Valor : Valor;
    return QStringLiteral("%1%2,%3").arg(Valor < 0 ? QStringLiteral("-") : QString()).arg(a / escala).arg(a % escala, Casas, 10, QChar(u'0'));
}

// A command's outcome: 0, or the error code and its circumstance.
struct TFalha {
    int Codigo = 0;
    QString Circunstancia;
};

// Runs one command for one handle and lives only for that run. The name is tried in cupom(), then
// documentos(), then leituras(), each passing on what it does not know, and the last refuses the
// rest. It keeps references to the driver and printer, so both must outlast it; ExecutaComando
// ensures this by holding the lock and the printer meanwhile.
class TComando {
public:
    TComando(TDriver &Driver, E &Impressora, const QString &Nome) : d(Driver), i(Impressora), nome(Nome) {}

    TFalha executa();

private:
    // A parameter's value (decoded), or a failure when it is missing and required.
    std::optional<QString> parametro(const char *Nome, bool Obrigatorio = true)
    {
        // Names match without regard to case and the first match wins, so a parameter added twice
        // keeps its earlier value until LimpaParams.
        for (const TParametro &p : d.parametros)
            if (p.Nome.compare(QLatin1String(Nome), Qt::CaseInsensitive) == 0) return decodifica(p.Valor);
        if (Obrigatorio) falhaDeParametro(Nome);
        // A missing optional parameter reads as an empty text, so its callers may dereference the
        // result without a test. Only a missing required one gives no value.
        return Obrigatorio ? std::nullopt : std::optional<QString>(QString());
    }
    void falhaDeParametro(const char *Nome)
    {
        // Only the first failure is kept, so when several parameters are bad the message names the
        // one the command read first.
        if (falha.Codigo == 0)
            falha = {ParametroInvalido, QStringLiteral("%1: parâmetro '%2' ausente ou inválido").arg(nome, QLatin1String(Nome))};
    }
    // No value always comes with falha set, either here or in parametro(). That is what lets a
    // command read all its parameters first and test once with PARAMETROS_OK.
    std::optional<qint64> inteiro(const char *Nome)
    {
        const auto v = parametro(Nome);
        if (!v) return std::nullopt;
        bool ok = false;
        const qint64 n = v->trimmed().toLongLong(&ok);
        if (!ok) {
            falhaDeParametro(Nome);
            return std::nullopt;
        }
        return n;
    }
    // The result is a whole number of units of 10^-Casas: "2,50" read with 2 places is 250, and
    // "1,5" read with 3 is 1500.
    std::optional<qint64> numero(const char *Nome, int Casas)
    {
        const auto v = parametro(Nome);
        if (!v) return std::nullopt;
        const auto n = decimal(*v, Casas);
        if (!n) falhaDeParametro(Nome);
        return n;
    }
    void resultado(const char *Nome, const QString &Valor) { d.resultados << QPair<QString, QString>(QString::fromLatin1(Nome), Valor); }
    TFalha recusa(int Codigo, const QString &Circunstancia = {})
    {
        return {Codigo, Circunstancia.isEmpty() ? nome + QStringLiteral(": comando recusado pela impressora") : Circunstancia};
    }
    // The device's answer as a failure (none when it carried the command out).
    TFalha doDispositivo(const E::TResposta &r, int Padrao = EstadoInvalido)
    {
        // The order matters: the status bits are looked at only after the exchange itself
        // succeeded, and the specific causes come before the general one, so a reply with both the
        // end-of-paper and open-coupon bits is reported as FaltaDePapel.
        if (r.Retorno == E::RetornoSemComunicacao) return recusa(SemResposta, nome + QStringLiteral(": a impressora não responde"));
        if (r.Retorno != E::RetornoOk || r.Ack == E::Nak) return recusa(Irrecuperavel);
        if (r.St1 & E::St1FimDePapel) return recusa(FaltaDePapel);
        if (r.St1 & E::St1CupomAberto) return recusa(CupomAberto);
        if (r.St2 & E::St2AliquotaNaoProgramada) return recusa(AliquotaDaVendaNaoProgramada);
        if (r.St2 & E::St2TipoDeParametro) return recusa(ParametroInvalido, nome + QStringLiteral(": valor fora da faixa"));
        // Low paper is only a warning, so it is masked out and a command answered with that bit
        // alone counts as carried out. Any other bit left over in either status byte becomes
        // Padrao.
        if ((r.St1 & ~E::St1PoucoPapel) || r.St2) return recusa(Padrao);
        return {};
    }
    // The device's payment form of a payment means: -2 the first form, 0-15 forms 1-16.
    QString forma(qint64 Meio) const
    {
        // Codes -2 and 0 both reach the first form, and 3 reaches the fourth. An empty text covers
        // both a code out of range and a form with no name, and callers report either as
        // MeioNaoProgramado.
        const auto &f = i.Programacao().FormasDePagamento;
        if (Meio == -2) return f[0].trimmed();
        if (Meio < 0 || Meio > 15) return {};
        return f[size_t(Meio)].trimmed();
    }
    int indicadores() const
    {
        const auto &e = i.Estado();
        // 8192 is always set. 128 is set when the device says the reduction is pending, or when
        // the open day's movement date is already behind the printer's clock. An open coupon on
        // such a day gives 8192 + 1024 + 128 = 9344.
        int v = 8192;
        if (e.Documento == E::docCupom) v |= 1024;
        if (e.Dia == E::dfReducaoPendente
            || (e.Dia == E::dfAberto && e.DataDoMovimento.isValid() && e.DataDoMovimento < i.DataHora().date()))
            v |= 128;
        return v;
    }
    int estadoFiscal() const
    {
        int v = 0;
        if (i.Estado().Documento == E::docRelatorioGerencial) v |= 32;
        if (i.Estado().Documento == E::docComprovanteVinculado) v |= 64;
        // This bit comes from the handle and not from the device, so another handle on the same
        // printer does not see it.
        if (d.naoFiscal) v |= 128;
        return v;
    }
    // Returns the position counted from 1, as the device's commands take it, or 0 when the name is
    // not defined; subtract 1 to index Totalizadores. Unnamed positions are skipped, so an empty
    // name matches none of them.
    int totalizador(const QString &Nome) const
    {
        const auto &t = i.Programacao().Totalizadores;
        for (int n = 0; n < 16; ++n)
            if (!t[size_t(n)].isEmpty() && t[size_t(n)].compare(Nome.trimmed(), Qt::CaseInsensitive) == 0) return n + 1;
        return 0;
    }

    TFalha leituras();
    TFalha cupom();
    TFalha documentos();

    TDriver &d;
    E &i;
    QString nome;
    TFalha falha;
};

// Goes after the last parameter read and before the first dereference. Once past it, each required
// parameter of the command holds a value. It returns from the enclosing method, so it fits only
// where falha is in scope and a TFalha is returned.
#define PARAMETROS_OK \
    if (falha.Codigo) return falha

// Each reading exchanges something with the printer before giving a result, so a printer that does
// not answer yields an error and not remembered data. Register names are compared exactly, unlike
// parameter names, which ignore case.
TFalha TComando::leituras()
{
    if (nome == u"LeInteiro") {
        const auto registro = parametro("NomeInteiro");
        PARAMETROS_OK;
        // Here the printer is asked before the register name is checked, so an unknown register on
        // a silent printer gives SemResposta. The other readings that take a fixed register name
        // check it first and give ParametroInvalido.
        const auto r = i.Consulta();
        if (const TFalha f = doDispositivo(r); f.Codigo) return f;
        qint64 v = 0;
        if (*registro == u"Indicadores") v = indicadores();
        else if (*registro == u"EstadoFiscal") v = estadoFiscal();
        else if (*registro == u"COO") v = i.Estado().Coo;
        else if (*registro == u"ContadorDocUltimoItemVendido") v = i.Estado().Itens.size();
        else return recusa(ParametroInvalido, nome + QStringLiteral(": registrador '%1' desconhecido").arg(*registro));
        resultado("ValorInteiro", QString::number(v));
        return {};
    }
    if (nome == u"LeMoeda") {
        const auto registro = parametro("NomeDadoMonetario");
        PARAMETROS_OK;
        if (*registro != u"TotalDocLiquido")
            return recusa(ParametroInvalido, nome + QStringLiteral(": registrador '%1' desconhecido").arg(*registro));
        qint64 centavos = 0;
        // SubTotal is both the question to the printer and the source of the amount, so no
        // separate Consulta is needed. 1234 cents are returned as "12,34".
        if (const TFalha f = doDispositivo(i.SubTotal(&centavos)); f.Codigo) return f;
        resultado("ValorMoeda", textoDecimal(centavos, 2));
        return {};
    }
    if (nome == u"LeTexto") {
        const auto registro = parametro("NomeTexto");
        PARAMETROS_OK;
        if (*registro != u"NumeroSerieECF")
            return recusa(ParametroInvalido, nome + QStringLiteral(": registrador '%1' desconhecido").arg(*registro));
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        resultado("ValorTexto", i.Programacao().NumeroDeSerie);
        return {};
    }
    if (nome == u"LeIndicador") {
        const auto registro = parametro("NomeIndicador");
        PARAMETROS_OK;
        if (*registro != u"SensorPoucoPapel")
            return recusa(ParametroInvalido, nome + QStringLiteral(": indicador '%1' desconhecido").arg(*registro));
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        resultado("ValorIndicador", i.Estado().LinhasComPoucoPapel > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        return {};
    }
    if (nome == u"LeData" || nome == u"LeHora") {
        // One branch serves both commands. The flag picks the parameter, the register name and the
        // result name, which must stay matched.
        const bool data = nome == u"LeData";
        const auto registro = parametro(data ? "NomeData" : "NomeHora");
        PARAMETROS_OK;
        if (*registro != (data ? u"Data" : u"Hora"))
            return recusa(ParametroInvalido, nome + QStringLiteral(": registrador '%1' desconhecido").arg(*registro));
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        const QDateTime agora = i.DataHora();
        if (data) resultado("ValorData", agora.toString(QStringLiteral("dd/MM/yyyy")));
        else resultado("ValorHora", agora.toString(QStringLiteral("hh:mm:ss")));
        return {};
    }
    if (nome == u"LeAliquota") {
        const auto n = inteiro("CodAliquotaProgramavel");
        PARAMETROS_OK;
        if (*n < 0 || *n > 15) return recusa(ParametroInvalido, nome + QStringLiteral(": registrador fora da faixa"));
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        const auto &a = i.Programacao().Aliquotas;
        // The test for 15 comes first so that the table is not indexed with it: 15 is accepted as
        // a number but is always reported as not programmed. VendeItem likewise takes table rates
        // only from 0 to 14.
        if (*n == 15 || a[size_t(*n)].Centesimos <= 0)
            return recusa(AliquotaNaoProgramada, nome + QStringLiteral(": alíquota %1 não programada").arg(*n));
        resultado("AliquotaICMS", a[size_t(*n)].Iss ? QStringLiteral("N") : QStringLiteral("S"));
        resultado("PercentualAliquota", textoDecimal(a[size_t(*n)].Centesimos, 2));
        return {};
    }
    if (nome == u"LeMeioPagamento") {
        const auto n = inteiro("CodMeioPagamentoProgram");
        PARAMETROS_OK;
        // -1 passes this range, but forma() has no form for it, so it ends as MeioNaoProgramado
        // and not as ParametroInvalido.
        if (*n < -2 || *n > 15) return recusa(ParametroInvalido, nome + QStringLiteral(": meio fora da faixa"));
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        const QString f = forma(*n);
        if (f.isEmpty()) return recusa(MeioNaoProgramado, nome + QStringLiteral(": meio %1 não programado").arg(*n));
        // Gives back the code asked for, so a query for -2 answers "-2" and not the position of
        // the first form.
        resultado("CodMeioPagamentoProgram", QString::number(*n));
        resultado("NomeMeioPagamento", f);
        return {};
    }
    if (nome == u"LeNaoFiscal") {
        const auto n = parametro("NomeNaoFiscal");
        PARAMETROS_OK;
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        const int t = totalizador(*n);
        if (t == 0) return recusa(NaoFiscalNaoDefinido, nome + QStringLiteral(": '%1' não definido").arg(*n));
        resultado("NomeNaoFiscal", i.Programacao().Totalizadores[size_t(t - 1)]);
        // The key must be built as DefineNaoFiscal builds it, trimmed and in upper case. A
        // totalizer whose type was not recorded here counts as an entry, which is the default
        // value true.
        resultado("TipoNaoFiscal", estado().tiposNaoFiscais[i.Pasta()].value(n->trimmed().toUpper(), true) ? QStringLiteral("True")
                                                                                                 : QStringLiteral("False"));
        return {};
    }
    if (nome == u"LeGerencial") {
        const auto n = parametro("NomeGerencial");
        PARAMETROS_OK;
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        // The comparison ignores case, but the answer carries the name as it was spelled when
        // defined.
        for (const QString &g : estado().gerenciais[i.Pasta()])
            if (g.compare(n->trimmed(), Qt::CaseInsensitive) == 0) {
                resultado("NomeGerencial", g);
                return {};
            }
        return recusa(GerencialNaoDefinido, nome + QStringLiteral(": '%1' não definido").arg(*n));
    }
    // The end of the chain from cupom() through documentos(): a name that reaches this line
    // belongs to no command.
    return recusa(ComandoInexistente, nome + QStringLiteral(": comando inexistente"));
}

TFalha TComando::cupom()
{
    if (nome == u"AbreCupomFiscal") {
        const auto consumidor = parametro("NomeConsumidor", false);
        if (i.Estado().Documento == E::docCupom) return recusa(CupomAberto);
        // The consumer's name is optional and is cut to 29 characters rather than refused when
        // longer.
        return doDispositivo(i.AbreCupom(consumidor->left(29)));
    }
    if (nome == u"VendeItem") {
        const auto codigo = parametro("CodProduto");
        const auto descricao = parametro("NomeProduto");
        const auto preco = numero("PrecoUnitario", 2);
        const auto quantidade = numero("Quantidade", 3);
        const auto aliquota = inteiro("CodAliquota");
        PARAMETROS_OK;
        // Prices are in cents and may be zero. Quantities are in thousandths and must be above
        // zero, so "0,0004" rounds to 0 and is refused.
        if (codigo->size() > 14 || descricao->size() > 40 || *preco < 0 || *quantidade <= 0)
            return recusa(ParametroInvalido, nome + QStringLiteral(": valor fora da faixa"));
        if (i.Estado().Documento != E::docCupom) return recusa(CupomFechado);
        QString slot;
        // The negative codes map to fixed two-letter slots. Codes 0 to 14 index the printer's
        // table and become a two-digit slot counted from 1, so 6 gives "07", but only if that rate
        // is above zero.
        if (*aliquota == -2) slot = QStringLiteral("FF");
        else if (*aliquota == -3) slot = QStringLiteral("II");
        else if (*aliquota == -4) slot = QStringLiteral("NN");
        else if (*aliquota >= 0 && *aliquota <= 14 && i.Programacao().Aliquotas[size_t(*aliquota)].Centesimos > 0)
            slot = zeros(*aliquota + 1, 2);
        else return recusa(AliquotaDaVendaNaoProgramada, nome + QStringLiteral(": alíquota %1 não programada").arg(*aliquota));
        return doDispositivo(i.VendeItem(codigo->trimmed(), descricao->trimmed(), slot, *quantidade, *preco, 0));
    }
    if (nome == u"AcresceItemFiscal") {
        const auto cancelar = parametro("Cancelar");
        const auto item = inteiro("NumItem");
        const auto valor = numero("ValorAcrescimo", 2);
        PARAMETROS_OK;
        // The command is named for a surcharge, but only a negative amount is taken. "-0,50" is
        // read as -50 and handed to the device as a discount of 50 cents; zero is refused as well.
        if (*cancelar != u"False" || *valor >= 0)
            return recusa(EstadoInvalido, nome + QStringLiteral(": só descontos são aceitos nos itens"));
        return doDispositivo(i.DescontaItem(int(*item), -*valor));
    }
    if (nome == u"AcresceSubtotal") {
        const auto cancelar = parametro("Cancelar");
        const auto valor = numero("ValorAcrescimo", 2);
        PARAMETROS_OK;
        if (*cancelar != u"False") return recusa(EstadoInvalido);
        if (i.Estado().Documento != E::docCupom) return recusa(CupomFechado);
        // The amount keeps its sign here, in contrast to the item command, which turns it
        // positive.
        return doDispositivo(i.IniciaFechamento(*valor));
    }
    if (nome == u"PagaCupom") {
        const auto meio = inteiro("CodMeioPagamento");
        const auto valor = numero("Valor", 2);
        PARAMETROS_OK;
        const QString f = forma(*meio);
        if (f.isEmpty()) return recusa(MeioNaoProgramado, nome + QStringLiteral(": meio %1 não programado").arg(*meio));
        // While this handle composes a non-fiscal receipt, payment only notes the form and the
        // printer is not contacted. An item must come first, and paying again replaces the form
        // noted before.
        if (d.naoFiscal) {
            if (!d.naoFiscal->Item) return recusa(EstadoInvalido);
            d.naoFiscal->Forma = f;
            return {};
        }
        if (i.Estado().Documento != E::docCupom) return recusa(CupomFechado);
        // Paying a coupon not yet totalled totals it without surcharge.
        if (i.Estado().Fase == E::fcVendendo)
            if (const TFalha r = doDispositivo(i.IniciaFechamento(0)); r.Codigo) return r;
        return doDispositivo(i.EfetuaPagamento(f, *valor));
    }
    if (nome == u"CancelaItemFiscal") {
        const auto item = inteiro("NumItem");
        PARAMETROS_OK;
        if (i.Estado().Documento != E::docCupom) return recusa(CupomFechado);
        return doDispositivo(i.CancelaItem(int(*item)));
    }
    if (nome == u"CancelaCupom") return doDispositivo(i.CancelaCupom());
    return documentos();
}

TFalha TComando::documentos()
{
    if (nome == u"AbreGaveta") {
        // The number itself is not needed. The call is made for its check: a missing or malformed
        // time sets falha and the drawer is not opened.
        inteiro("TempoAcionamentoGaveta");
        PARAMETROS_OK;
        return doDispositivo(i.AcionaGaveta());
    }
    if (nome == u"EmiteLeituraX") return doDispositivo(i.LeituraX());
    if (nome == u"EmiteReducaoZ") {
        const auto hora = parametro("Hora");
        PARAMETROS_OK;
        if (!QTime::fromString(*hora, QStringLiteral("hh:mm:ss")).isValid()) {
            falhaDeParametro("Hora");
            return falha;
        }
        // The time is the printer's to keep its clock by; the emulated clock follows the computer's.
        return doDispositivo(i.ReducaoZ());
    }
    if (nome == u"EmiteLeituraMF") {
        const auto a = parametro("DataInicial"), b = parametro("DataFinal");
        PARAMETROS_OK;
        // fromString also rejects days that do not exist, such as 31/02, so both ends are real
        // dates before the printer is asked.
        const QDate inicial = QDate::fromString(*a, QStringLiteral("dd/MM/yyyy"));
        const QDate final_ = QDate::fromString(*b, QStringLiteral("dd/MM/yyyy"));
        if (!inicial.isValid() || !final_.isValid()) return recusa(ParametroInvalido, nome + QStringLiteral(": data inválida"));
        return doDispositivo(i.LeituraMemoriaFiscal(inicial, final_));
    }
    if (nome == u"EncerraDocumento") {
        const auto texto = parametro("TextoPromocional", false);
        if (d.naoFiscal) {
            // The receipt is copied and released before any check. Whatever happens next, the
            // handle is no longer composing, and after a refusal the caller must start again from
            // AbreCupomNaoFiscal.
            const TNaoFiscal n = *d.naoFiscal;
            d.naoFiscal.reset();
            if (!n.Item) return recusa(EstadoInvalido, nome + QStringLiteral(": comprovante não fiscal sem item"));
            const int t = totalizador(n.Nome);
            if (t == 0) return recusa(NaoFiscalNaoDefinido);
            // A totalizer recorded as not being an entry is printed as a Sangria, which takes only
            // the amount. That is why this comes before the check on the payment form, which only
            // entries need.
            if (!estado().tiposNaoFiscais[i.Pasta()].value(n.Nome.trimmed().toUpper(), true)) return doDispositivo(i.Sangria(n.Centavos));
            if (n.Forma.isEmpty()) return recusa(EstadoInvalido, nome + QStringLiteral(": comprovante não fiscal sem pagamento"));
            return doDispositivo(i.RecebimentoNaoFiscal(t, n.Centavos, n.Forma));
        }
        // Without a receipt on the handle, the device's own open document decides what is closed.
        // The promotional text reaches only the coupon's closing.
        switch (i.Estado().Documento) {
        case E::docCupom: return doDispositivo(i.TerminaFechamento(*texto));
        case E::docRelatorioGerencial: return doDispositivo(i.FechaRelatorioGerencial());
        case E::docComprovanteVinculado: return doDispositivo(i.FechaComprovanteVinculado());
        default: return recusa(EstadoInvalido, nome + QStringLiteral(": nenhum documento aberto"));
        }
    }
    if (nome == u"DefineNaoFiscal") {
        const auto n = parametro("NomeNaoFiscal");
        const auto tipo = parametro("TipoNaoFiscal");
        PARAMETROS_OK;
        if (*tipo != u"True" && *tipo != u"False") {
            falhaDeParametro("TipoNaoFiscal");
            return falha;
        }
        int livre = 0;
        const auto &t = i.Programacao().Totalizadores;
        // Finds the first unnamed position, counted from 1: with the first three named, livre
        // becomes 4. 0 means that all 16 are taken.
        for (int k = 0; k < 16 && livre == 0; ++k)
            if (t[size_t(k)].isEmpty()) livre = k + 1;
        if (livre == 0) return recusa(EstadoInvalido, nome + QStringLiteral(": não há totalizador livre"));
        const TFalha f = doDispositivo(i.NomeiaTotalizador(livre, n->trimmed()));
        // The type is recorded only after the printer accepted the name, so a refused definition
        // leaves no trace in the map.
        if (!f.Codigo) estado().tiposNaoFiscais[i.Pasta()].insert(n->trimmed().toUpper(), *tipo == u"True");
        return f;
    }
    if (nome == u"AbreCupomNaoFiscal") {
        if (i.Estado().Documento == E::docCupom) return recusa(CupomAberto);
        if (i.Estado().Documento != E::docNenhum || d.naoFiscal) return recusa(EstadoInvalido);
        // Nothing is printed at this point, so the query is what shows a silent or out-of-paper
        // printer before composing begins.
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        d.naoFiscal = TNaoFiscal{};
        return {};
    }
    if (nome == u"EmiteItemNaoFiscal") {
        const auto n = parametro("NomeNaoFiscal");
        const auto valor = numero("Valor", 2);
        PARAMETROS_OK;
        // A receipt carries a single item; a second one is refused until the receipt is ended and
        // another opened.
        if (!d.naoFiscal || d.naoFiscal->Item) return recusa(EstadoInvalido);
        if (totalizador(*n) == 0) return recusa(NaoFiscalNaoDefinido);
        if (*valor <= 0) return recusa(ParametroInvalido, nome + QStringLiteral(": valor fora da faixa"));
        d.naoFiscal->Nome = *n;
        d.naoFiscal->Centavos = *valor;
        d.naoFiscal->Item = true;
        return {};
    }
    if (nome == u"DefineGerencial") {
        const auto n = parametro("NomeGerencial");
        PARAMETROS_OK;
        // At most 20 reports may be defined per printer folder. A blank name is refused with the
        // same code.
        if (n->trimmed().isEmpty() || estado().gerenciais[i.Pasta()].size() >= 20) return recusa(EstadoInvalido);
        // The printer is only queried, not told the name. The definition lives in this list, which
        // AbreGerencial and LeGerencial consult.
        if (const TFalha f = doDispositivo(i.Consulta()); f.Codigo) return f;
        estado().gerenciais[i.Pasta()] << n->trimmed();
        return {};
    }
    if (nome == u"AbreGerencial") {
        const auto n = parametro("NomeGerencial");
        PARAMETROS_OK;
        bool definido = false;
        for (const QString &g : estado().gerenciais[i.Pasta()]) definido = definido || g.compare(n->trimmed(), Qt::CaseInsensitive) == 0;
        if (!definido) return recusa(GerencialNaoDefinido);
        if (i.Estado().Documento != E::docNenhum) return recusa(i.Estado().Documento == E::docCupom ? CupomAberto : EstadoInvalido);
        // The device call that opens the report takes the name as its first text. ImprimeTexto
        // then uses the same call to add text while the report is open.
        return doDispositivo(i.RelatorioGerencial(n->trimmed()));
    }
    if (nome == u"ImprimeTexto") {
        const auto texto = parametro("TextoLivre");
        PARAMETROS_OK;
        QString t = *texto;
        // Only one final line break is dropped: "a\n\n" is sent as "a\n".
        if (t.endsWith(u'\n')) t.chop(1);
        if (i.Estado().Documento == E::docRelatorioGerencial) return doDispositivo(i.RelatorioGerencial(t));
        if (i.Estado().Documento == E::docComprovanteVinculado) return doDispositivo(i.UsaComprovanteVinculado(t));
        return recusa(EstadoInvalido, nome + QStringLiteral(": nenhum relatório aberto"));
    }
    if (nome == u"AbreCreditoDebito") {
        const auto meio = inteiro("CodMeioPagamento");
        const auto coo = inteiro("COO");
        const auto valor = numero("Valor", 2);
        PARAMETROS_OK;
        const QString f = forma(*meio);
        if (f.isEmpty()) return recusa(MeioNaoProgramado);
        return doDispositivo(i.AbreComprovanteVinculado(f, *valor, int(*coo)));
    }
    return leituras();
}

TFalha TComando::executa()
{
    // A failure returned by the command takes precedence. Otherwise a parameter failure noted on
    // the way still makes the command fail, and with neither the code is 0.
    const TFalha f = cupom();
    return f.Codigo ? f : falha;
}

#undef PARAMETROS_OK

// The driver of a handle; nullptr when unknown.
TDriver *driver(int Handle)
{
    // The pointer leads into the shared map, so it may be used only while the lock is held and the
    // handle is not removed.
    auto &d = estado().drivers;
    const auto it = d.find(Handle);
    return it == d.end() ? nullptr : &it.value();
}

// ---- the entry points ------------------------------------------------------------------------

int IniciaDriver(const char *Porta)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        const QString porta = Texto(Porta).trimmed();
        // Logged before any check, so a refused opening also appears in Comandos().
        estado().comandos << QStringLiteral("IniciaDriver|") + porta;
        const auto i = ImpressoraDaBiblioteca(QLatin1String(Modelo30::Biblioteca));
        // The printer must exist and be switched on, and the port text must have 1 to 64
        // characters. Otherwise the answer is -1 and no handle number is used up.
        if (!i || porta.isEmpty() || porta.size() > 64 || !i->Ligada()) return -1;
        auto &e = estado();
        const int handle = e.proximo++;
        e.drivers.insert(handle, TDriver{});
        return handle;
    });
}

int EncerraDriver(int Driver)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        return estado().drivers.remove(Driver) > 0 ? 0 : 1;
    });
}

int Versao(char *Buffer, int Tamanho)
{
    return Protegido([&] { return Responde(Buffer, Tamanho, QStringLiteral("1.0")) ? 0 : 1; });
}

int ConfiguraDriver(int Driver, const char *, const char *)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        return driver(Driver) ? 0 : 1;
    });
}

int ObtemNomeLog(int Driver, char *Buffer, int Tamanho)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        return driver(Driver) && Responde(Buffer, Tamanho, QString()) ? 0 : 1;
    });
}

int LeTimeout(int Driver)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        return driver(Driver) ? 20 : -1;
    });
}

int ListaParams(int Driver, char *Buffer, int Tamanho)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        if (!d) return 1;
        QStringList l;
        for (const TParametro &p : d->parametros) l << p.Nome + u'=' + p.Valor;
        return Responde(Buffer, Tamanho, l.join(u' ')) ? 0 : 1;
    });
}

int LeRegistrador(int Driver, const char *, char *Buffer, int Tamanho)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        // No register is read this way here: the commands read them.
        return driver(Driver) && Responde(Buffer, Tamanho, QString()) ? RetornoInexistente : DriverInvalido;
    });
}

int TotalRetornos(int Driver)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        // -1 marks an unknown handle, because 0 is a valid count for a command without results.
        return d ? int(d->resultados.size()) : -1;
    });
}

int DefineTimeout(int Driver, int Segundos)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        return driver(Driver) && Segundos > 0 ? 0 : 1;
    });
}

int LimpaParams(int Driver)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        if (!d) return 1;
        // Callers need this between commands. ExecutaComando leaves the parameters in place, and
        // since the first of two equal names wins, a leftover value would hide the new one.
        d->parametros.clear();
        return 0;
    });
}

int AdicionaParam(int Driver, const char *Nome, const char *Valor, int Tipo)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        const QString nome = Texto(Nome).trimmed();
        // A null value is refused before it is converted, while an empty one is accepted as a
        // value.
        if (!d || nome.isEmpty() || !Valor) return 1;
        if (Tipo != 0 && Tipo != 2 && Tipo != 3 && Tipo != 4 && Tipo != 6 && Tipo != 7) return 1;
        d->parametros << TParametro{nome, Texto(Valor), Tipo};
        return 0;
    });
}

int ExecutaComando(int Driver, const char *Comando)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        auto &e = estado();
        TDriver *d = driver(Driver);
        if (!d) return 1;
        const QString nome = Texto(Comando).trimmed();
        // A log line is the command followed by its parameters in the order added, joined by bars,
        // as in "CancelaItemFiscal|NumItem=2".
        QStringList registro{nome};
        for (const TParametro &p : d->parametros) registro << p.Nome + u'=' + p.Valor;
        e.comandos << registro.join(u'|');
        while (e.comandos.size() > MaximoDeComandos) e.comandos.removeFirst();
        // The previous outcome is wiped before the command runs, so the query functions cannot
        // return it as if it belonged to this one.
        d->resultados.clear();
        d->codigo = 0;
        d->circunstancia.clear();
        const auto i = ImpressoraDaBiblioteca(QLatin1String(Modelo30::Biblioteca));
        TFalha f;
        if (!i) f = {SemResposta, nome + QStringLiteral(": a impressora não responde")};
        else f = TComando(*d, *i, nome).executa();
        if (!f.Codigo) return 0;
        // A command may have stored results before failing. They are dropped so that a failure
        // leaves only its code and circumstance.
        d->resultados.clear();
        d->codigo = f.Codigo;
        d->circunstancia = f.Circunstancia;
        return 1;
    });
}

int ObtemCodErro(int Driver)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        return d ? d->codigo : int(DriverInvalido);
    });
}

int ObtemNomeErro(int Driver, char *Buffer, int Indice)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        if (Indice != 0) return 1;
        QString nome = QString::fromLatin1(nomeDoErro(DriverInvalido));
        // An unknown handle is named DriverInvalido, and a known handle with no error gives an
        // empty name.
        if (d) nome = d->codigo > 0 ? QString::fromLatin1(nomeDoErro(d->codigo)) : QString();
        // The caller passes no size, so its buffer must hold at least TamanhoNomeErro characters.
        return Responde(Buffer, Modelo30::TamanhoNomeErro, nome) ? 0 : 1;
    });
}

int ObtemCircunstancia(int Driver, char *Buffer, int Tamanho)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        return Responde(Buffer, Tamanho, d ? d->circunstancia : QStringLiteral("driver inválido")) ? 0 : 1;
    });
}

int ObtemRetornos(int Driver, char *Buffer, int Tamanho)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        if (!d) return 1;
        QStringList l;
        // Each result is written as name="value" and the pairs are separated by one space, in the
        // order the command produced them.
        for (const auto &[nome, valor] : d->resultados) l << nome + QStringLiteral("=\"") + valor + u'"';
        return Responde(Buffer, Tamanho, l.join(u' ')) ? 0 : 1;
    });
}

int RetornoPorNome(int Driver, int Indice, const char *Nome, int TamanhoNome, char *Buffer, int Tamanho)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        TDriver *d = driver(Driver);
        if (!d) return 1;
        const QString nome = Texto(Nome);
        // The stated length must equal the length of the converted name exactly, and 0 is the only
        // index accepted.
        if (Indice != 0 || TamanhoNome != nome.size()) {
            d->codigo = ParametroInvalido;
            d->circunstancia = QStringLiteral("Retorno: parâmetros inválidos");
            return 1;
        }
        for (const auto &[n, valor] : d->resultados)
            if (n == nome) return Responde(Buffer, Tamanho, valor) ? 0 : 1;
        // A failed lookup replaces the handle's last error, even after a command that succeeded,
        // but leaves the results in place, so another name can still be asked for.
        d->codigo = RetornoInexistente;
        d->circunstancia = QStringLiteral("Retorno: '%1' não encontrado").arg(nome);
        return 1;
    });
}

} // namespace

namespace Modelo30 {

QStringList Comandos()
{
    QMutexLocker t(&trava());
    // Returns a copy taken under the lock, so later commands do not change the list the caller
    // holds.
    return estado().comandos;
}

void Esquece()
{
    QMutexLocker t(&trava());
    // Only the log is cleared; open handles, defined reports and totalizer types remain.
    estado().comandos.clear();
}

} // namespace Modelo30

// The functions sit in an unnamed namespace, so this table is how other code reaches them, and a
// new entry point needs a line here. The listed name may differ from the function's:
// RetornoPorNome is listed as DLLG2_Retorno.
QList<TEntradaDaBiblioteca> EntradasModelo30()
{
    using namespace Modelo30;
    return {
        Entrada<TIniciaDriver>("DLLG2_IniciaDriver", &IniciaDriver),
        Entrada<TEncerraDriver>("DLLG2_EncerraDriver", &EncerraDriver),
        Entrada<TVersao>("DLLG2_Versao", &Versao),
        Entrada<TConfiguraDriver>("DLLG2_ConfiguraDriver", &ConfiguraDriver),
        Entrada<TObtemNomeLog>("DLLG2_ObtemNomeLog", &ObtemNomeLog),
        Entrada<TLeTimeout>("DLLG2_LeTimeout", &LeTimeout),
        Entrada<TListaParams>("DLLG2_ListaParams", &ListaParams),
        Entrada<TLeRegistrador>("DLLG2_LeRegistrador", &LeRegistrador),
        Entrada<TTotalRetornos>("DLLG2_TotalRetornos", &TotalRetornos),
        Entrada<TDefineTimeout>("DLLG2_DefineTimeout", &DefineTimeout),
        Entrada<TLimpaParams>("DLLG2_LimpaParams", &LimpaParams),
        Entrada<TAdicionaParam>("DLLG2_AdicionaParam", &AdicionaParam),
        Entrada<TExecutaComando>("DLLG2_ExecutaComando", &ExecutaComando),
        Entrada<TObtemCodErro>("DLLG2_ObtemCodErro", &ObtemCodErro),
        Entrada<TObtemNomeErro>("DLLG2_ObtemNomeErro", &ObtemNomeErro),
        Entrada<TObtemCircunstancia>("DLLG2_ObtemCircunstancia", &ObtemCircunstancia),
        Entrada<TObtemRetornos>("DLLG2_ObtemRetornos", &ObtemRetornos),
        Entrada<TRetorno>("DLLG2_Retorno", &RetornoPorNome),
    };
}

} // namespace Plataforma
