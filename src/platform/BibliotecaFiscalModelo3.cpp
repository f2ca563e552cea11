// The model 3 library's entry points over the emulated fiscal printer: each command checks its
// arguments' formats, carries the command out on the device and keeps the answer (or the
// printer's error code) for OBTEMRETORNO.

#include "platform/BibliotecaFiscalModelo3.h"

#include "platform/BibliotecaFiscalTabelas.h"

#include <QtCore/QDate>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <cstring>

namespace Plataforma {

namespace {

using namespace Fachada;
using E = TImpressoraFiscalEmulada;
using namespace Modelo3;

// Codes of the printer and of the library.
constexpr int NaoNumerico = 3;
constexpr int Sintaxe = 10;
constexpr int DataInvalida = 16;
constexpr int AliquotaNaoProgramada = 18;
constexpr int AbrirCupomFiscal = 22;
constexpr int DuranteCupomFiscal = 23;
constexpr int AbrirCupomNaoFiscal = 24;
constexpr int ReducaoZPendente = 28;
constexpr int ReducaoZFeita = 29;
constexpr int ItemInexistente = 31;
constexpr int CupomNaoCancelavel = 32;
constexpr int FaltaDePapel = 33;
constexpr int MemoriaFiscalLotada = 38;
constexpr int RelogioNaoProgramado = 40;
constexpr int ProblemaNaImpressora = 49;
constexpr int CupomTotalizado = 50;
constexpr int TotalizarAntes = 51;
constexpr int RegistradorNaoProgramado = 57;
constexpr int FaltaPagamento = 58;
// SemComunicacao reaches the caller two ways: straight from a call when the library is not open or
// has no printer, and through OBTEMRETORNO when the exchange with the device failed. FalhaNaSerial
// comes from OPENCIF alone, and BufferPequeno from OBTEMRETORNO alone.
constexpr int SemComunicacao = -1;
constexpr int BufferPequeno = -5;
constexpr int FalhaNaSerial = -8;
constexpr int Irrecuperavel = -13;

constexpr int MaximoDeChamadas = 500;

// One state serves the whole process and holds a single answer, so a new command replaces an
// answer the caller has not fetched yet. Read and write it only with trava held.
struct TEstado {
    int aberturas = 0;          // OPENCIF not yet closed
    int sequencia = 0;          // of the answers' headers
    bool aguardando = false;    // a command was taken and its answer not yet fetched
    bool silencio = false;      // the printer did not answer it
    int codigo = 0;             // the printer's code for it
    QString resposta;           // header and data
    // The setting; restantes is the countdown that comando reloads from it at each command it
    // keeps an answer for. With 2 here, the next two OBTEMRETORNO calls give -26 and the third
    // delivers.
    int pendencias = 0;         // -26 answers before each answer
    int restantes = 0;
    bool relatorio = false;     // an X reading opened a non-fiscal report
    QStringList chamadas;
};

// The mutex is not recursive: code running inside comando must not call a function that locks it
// again, such as Chamadas, or the thread blocks itself.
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

// Entry points call this before their own checks, so refused calls are logged too. A "|" inside an
// argument is not escaped, which makes such an entry ambiguous to split.
void registra(const char *Nome, const QStringList &Argumentos)
{
    auto &c = estado().chamadas;
    c << (QStringList{QLatin1String(Nome)} + Argumentos).join(u'|');
    while (c.size() > MaximoDeChamadas) c.removeFirst();
}

// The width is a minimum: 25 at width 4 gives "0025", but a longer number is kept whole and would
// push the fields after it out of position.
QString zeros(qint64 v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QChar(u'0')); }

// What a command leaves for OBTEMRETORNO, or its refusal by the function itself.
struct TResultado {
    int Codigo = 0;
    QString Dados;
    // True makes comando return Codigo at once and keep no answer; false makes it return 0 (or the
    // paper-low code) and hold Codigo for OBTEMRETORNO.
    bool Imediato = false;
    bool Silencio = false;
};
// For arguments found wrong before the device is asked for anything; the answer sequence does not
// advance.
TResultado formato(int Codigo) { return {Codigo, {}, true, false}; }
// The printer's refusal, told through OBTEMRETORNO.
TResultado recusa(int Codigo) { return {Codigo, {}, false, false}; }

// The day's state as the device will see it at its next command.
bool reducaoPendente(const E &i)
{
    // The device may still hold the day as open after midnight. With a movement dated the 10th and
    // the clock on the 11th, the reduction already counts as pending. The validity test is needed
    // because an invalid QDate sorts before real dates and would always look overdue.
    const auto &e = i.Estado();
    return e.Dia == E::dfReducaoPendente
           || (e.Dia == E::dfAberto && e.DataDoMovimento.isValid() && e.DataDoMovimento < i.DataHora().date());
}

// The code of a refusal: by the status bits the device set, else the command's own.
int codigoDaRecusa(const E &i, const E::TResposta &r, int Padrao)
{
    // Several bits can be set at once, so the order decides the code: out of paper together with
    // an open coupon gives 33, not 23. The command's own Padrao is used only when no bit listed
    // here is set and no Z reduction is pending.
    if (r.St1 & E::St1FimDePapel) return FaltaDePapel;
    if (r.St1 & E::St1ImpressoraEmErro) return ProblemaNaImpressora;
    if (r.St1 & E::St1ErroNoRelogio) return RelogioNaoProgramado;
    if (r.St1 & E::St1CupomAberto) return DuranteCupomFiscal;
    if (r.St2 & E::St2AliquotaNaoProgramada) return AliquotaNaoProgramada;
    if (r.St2 & E::St2CancelamentoNaoPermitido) return CupomNaoCancelavel;
    if (r.St2 & E::St2MemoriaFiscalLotada) return MemoriaFiscalLotada;
    if (r.St2 & E::St2TipoDeParametro) return Sintaxe;
    if (reducaoPendente(i)) return ReducaoZPendente;
    return Padrao;
}

// Turns the device's reply into a result, testing from the outside in: no reply, failed exchange,
// negative acknowledgement, then status bits. Dados is kept only when all of these pass, so
// callers may build it without looking at the reply first.
TResultado doDispositivo(const E &i, const E::TResposta &r, int Padrao, const QString &Dados = {})
{
    // Silence carries code 0, so whoever needs to know that a command worked must test Silencio as
    // well as Codigo.
    if (r.Retorno == E::RetornoSemComunicacao) return {0, {}, false, true};
    if (r.Retorno != E::RetornoOk) return {SemComunicacao, {}, false, false};
    if (r.Ack == E::Nak) return {Irrecuperavel, {}, false, false};
    // The paper-low bit alone is no refusal: it is told apart, after the command.
    if (r.St1 & ~E::St1PoucoPapel || r.St2) return {codigoDaRecusa(i, r, Padrao), {}, false, false};
    return {0, Dados, false, false};
}

// Runs a command: its call noted, its answer kept for OBTEMRETORNO.
int comando(const char *Nome, const QStringList &Argumentos, const std::function<TResultado(E &)> &Corpo)
{
    return Protegido([&] {
        // Held while the device works too, so commands from several threads run one after another
        // and each leaves a consistent answer.
        QMutexLocker t(&trava());
        auto &s = estado();
        registra(Nome, Argumentos);
        const auto i = ImpressoraDaBiblioteca(QLatin1String(Modelo3::Biblioteca));
        if (!i || s.aberturas <= 0) return SemComunicacao;
        // Dropped before the body runs: even a command refused for its format discards the earlier
        // answer, and OBTEMRETORNO then gives -26.
        s.aguardando = false;
        const TResultado r = Corpo(*i);
        if (r.Imediato) return r.Codigo;
        // From here the command counts as taken, including one the printer refused or left
        // unanswered; those use up a sequence number as well.
        s.aguardando = true;
        s.silencio = r.Silencio;
        s.codigo = r.Codigo;
        // The counter is raised before use, so the first answer starts with "+0001"; the modulo
        // keeps the field at four digits, the 10000th answer starting with "+0000".
        s.resposta = u'+' + zeros(++s.sequencia % 10000, 4) + r.Dados;
        s.restantes = s.pendencias;
        // Read after the body, so that it reflects the paper as the command left it. The answer is
        // already stored by now, which is why it can still be fetched after a -15.
        const bool poucoPapel = i->Estado().LinhasComPoucoPapel > 0 || (i->UltimaResposta().St1 & E::St1PoucoPapel);
        if (!r.Silencio && r.Codigo == 0 && poucoPapel) return RetornoPoucoPapel;
        return 0;
    });
}

// A field of exactly Largura digits.
std::optional<qint64> digitos(const char *Argumento, int Largura)
{
    // The length is tested first so that short fields fail instead of being read as smaller
    // numbers: at width 6, "001500" gives 1500 and "1500" gives nothing.
    const QString t = Texto(Argumento);
    if (t.size() != Largura) return std::nullopt;
    return Digitos(t, Largura);
}

// ---- the entry points ------------------------------------------------------------------------

int OPENCIF()
{
    return Protegido([] {
        QMutexLocker t(&trava());
        registra("OPENCIF", {});
        const auto i = ImpressoraDaBiblioteca(QLatin1String(Modelo3::Biblioteca));
        if (!i) return SemComunicacao;
        // Returns before the count is raised, so a failed opening needs no CLOSECIF.
        if (!i->Ligada()) return FalhaNaSerial;
        // Openings nest: after two OPENCIF calls, commands keep working until the second CLOSECIF.
        ++estado().aberturas;
        return 0;
    });
}

int CLOSECIF()
{
    return Protegido([] {
        QMutexLocker t(&trava());
        registra("CLOSECIF", {});
        auto &s = estado();
        if (s.aberturas <= 0) return SemComunicacao;
        // Only the last close throws away an answer still waiting; an inner one leaves it to be
        // fetched.
        if (--s.aberturas == 0) s.aguardando = false;
        return 0;
    });
}

int ECFPAR()
{
    return comando("ECFPAR", {}, [](E &i) {
        // The query's reply decides whether the data built below is delivered; when it reports a
        // refusal, the data is dropped.
        const auto r = i.Consulta();
        const auto &p = i.Programacao();
        QString dados = p.Firmware.left(10).leftJustified(10, u' ');
        // Register 0 is the ISS register: the device's first ISS slot; ISS slots are no ICMS registers.
        int iss = 0;
        for (const auto &a : p.Aliquotas)
            if (a.Iss && a.Centesimos > 0 && iss == 0) iss = a.Centesimos;
        dados += zeros(iss, 4);
        // ISS slots are written as 0000 instead of being skipped, so that register nn stays device
        // slot nn. With an ISS rate of 500 in slot 3, register 0 reads "0500" and register 3
        // "0000".
        for (const auto &a : p.Aliquotas) dados += zeros(a.Iss ? 0 : a.Centesimos, 4);
        const auto &e = i.Estado();
        // Payment register 00, blank in both name and total. It shifts the device's forms by one:
        // FormasDePagamento[0] lands in register 01, which is how PAGAMENTO numbers them.
        dados += QString(32, u' ');
        // Each turn adds 32 characters: 10 of firmware, 64 of tax registers, 32 for register 00
        // and 16 times 32 here make 618. A negative total is written as zero, so the field holds
        // digits only.
        for (int n = 0; n < 16; ++n)
            dados += p.FormasDePagamento[size_t(n)].left(16).leftJustified(16, u' ')
                     + zeros(qMax<qint64>(0, e.TotaisDasFormas[size_t(n)]), 16);
        return doDispositivo(i, r, Sintaxe, dados);
    });
}

int TRANSDATAHORA()
{
    return comando("TRANSDATAHORA", {}, [](E &i) {
        const auto r = i.Consulta();
        // In Qt's format "MM" is the month and "mm" the minutes; swapping their case would give a
        // plausible but wrong text.
        return doDispositivo(i, r, Sintaxe, i.DataHora().toString(QStringLiteral("dd/MM/yy hh:mm:ss")));
    });
}

int TRANSSTATUS(int Tipo, char *Status)
{
    return comando("TRANSSTATUS", {QString::number(Tipo)}, [&](E &i) {
        // A null Status is refused although the buffer is never written: the flags travel in the
        // answer instead.
        if (Tipo != 0 || !Status) return formato(Sintaxe);
        const auto r = i.Consulta();
        // Indexes count from 0 and the documented positions from 1, so dados[0] is position 1 and
        // dados[5] is position 6. The others stay "0".
        QString dados(32, u'0');
        if (i.Estado().Documento == E::docCupom) dados[0] = u'1';
        if (reducaoPendente(i)) dados[5] = u'1';
        return doDispositivo(i, r, Sintaxe, dados);
    });
}

int LEITURAX(const char *Tipo)
{
    const QString tipo = Texto(Tipo);
    return comando("LEITURAX", {tipo}, [&](E &i) {
        if (tipo != u"0" && tipo != u"1") return formato(Sintaxe);
        // Cleared before the reading, so a failed one does not leave an earlier report flagged as
        // open.
        estado().relatorio = false;
        const auto r = i.LeituraX();
        const TResultado resultado = doDispositivo(i, r, AbrirCupomNaoFiscal);
        // The flag lets IMPRIMELINHANAOFISCAL print before the device has a report document open.
        // Silencio is tested too because an unanswered command also has code 0.
        if (tipo == u"1" && resultado.Codigo == 0 && !resultado.Silencio) estado().relatorio = true;
        return resultado;
    });
}

int REDUCAOZ(const char *Tipo)
{
    const QString tipo = Texto(Tipo);
    return comando("REDUCAOZ", {tipo}, [&](E &i) {
        if (tipo != u"0") return formato(Sintaxe);
        const auto r = i.ReducaoZ();
        // The default covers a refusal that no status bit explains: the day's reduction was
        // already made.
        return doDispositivo(i, r, ReducaoZFeita);
    });
}

// Reads ddmmyy with years 2000 to 2099: "010324" is 1 March 2024. Wrong lengths, other characters
// and impossible days such as "310224" all give an invalid date, which the caller must test for.
QDate data6(const QString &t)
{
    if (t.size() != 6 || !Digitos(t, 6)) return {};
    return QDate(2000 + t.mid(4, 2).toInt(), t.mid(2, 2).toInt(), t.left(2).toInt());
}

int LEMEMFISCALDATA(const char *DataInicial, const char *DataFinal, const char *Tipo)
{
    const QString a = Texto(DataInicial), b = Texto(DataFinal), tipo = Texto(Tipo);
    return comando("LEMEMFISCALDATA", {a, b, tipo}, [&](E &i) {
        if (tipo != u"0") return formato(Sintaxe);
        const QDate inicial = data6(a), final_ = data6(b);
        if (!inicial.isValid() || !final_.isValid()) return formato(DataInvalida);
        const auto r = i.LeituraMemoriaFiscal(inicial, final_);
        return doDispositivo(i, r, 7);
    });
}

int ECFPARESP(const char *Registrador)
{
    const QString registrador = Texto(Registrador);
    return comando("ECFPARESP", {registrador}, [&](E &i) {
        if (registrador == u"96") {
            qint64 centavos = 0;
            // A separate statement, because SubTotal must have filled centavos before zeros
            // formats it in the next one.
            const auto r = i.SubTotal(&centavos);
            return doDispositivo(i, r, Sintaxe, zeros(centavos, 14));
        }
        if (registrador == u"41") {
            const auto r = i.Consulta();
            return doDispositivo(i, r, Sintaxe, zeros(i.Estado().Coo, 6));
        }
        return formato(Sintaxe);
    });
}

int ABRECUPOMFISCAL()
{
    return comando("ABRECUPOMFISCAL", {}, [](E &i) {
        estado().relatorio = false;
        const auto r = i.AbreCupom(QString());
        // Only a default: doDispositivo prefers the status bits. It tells a day already closed
        // (29) from the remaining case, a coupon in the way (23).
        const int padrao = i.Estado().Dia == E::dfReducaoFeita ? ReducaoZFeita : DuranteCupomFiscal;
        return doDispositivo(i, r, padrao);
    });
}

// The device's slot of a tax register: "T00" the first ISS slot, "Tnn" the ICMS slot nn, "I00",
// "N00" and "F00" exempt, not taxed and substituted; empty when there is none.
QString slotDaAliquota(const E &i, const QString &Tributo)
{
    if (Tributo == u"I00") return QStringLiteral("II");
    if (Tributo == u"N00") return QStringLiteral("NN");
    if (Tributo == u"F00") return QStringLiteral("FF");
    // Exactly two digits must follow the T: "T3" yields no slot, "T03" yields "03".
    if (!Tributo.startsWith(u'T') || !Digitos(Tributo.mid(1), 2)) return {};
    const int n = Tributo.mid(1).toInt();
    const auto &a = i.Programacao().Aliquotas;
    if (n == 0) {
        // Takes the first ISS slot with a rate, the same choice ECFPAR makes for register 0, so
        // the rate reported there is the one "T00" sells under. If that is slot 4, the result is
        // "04".
        for (int s = 0; s < 15; ++s)
            if (a[size_t(s)].Iss && a[size_t(s)].Centesimos > 0) return zeros(s + 1, 2);
        return {};
    }
    // n is at least 1 here, and the test against 15 comes first to keep the index in range. An ISS
    // slot named by its own number is refused, matching the 0000 ECFPAR shows for it.
    if (n > 15 || a[size_t(n - 1)].Iss || a[size_t(n - 1)].Centesimos <= 0) return {};
    return zeros(n, 2);
}

int VENDAITEM(const char *Reservado, const char *Quantidade, const char *PrecoUnitario, const char *Tributo,
              const char *Sinal, const char *Desconto, const char *Unidade, const char *Codigo, const char *Tamanho,
              const char *Descricao, const char *Complemento)
{
    // Kept in parameter order, both for the call log and for the checks below, which use
    // positions: 3 is Tributo, 7 Codigo, 8 Tamanho, 9 Descricao. Inserting an argument shifts them
    // all.
    const QStringList argumentos{Texto(Reservado), Texto(Quantidade), Texto(PrecoUnitario), Texto(Tributo),
                                 Texto(Sinal),     Texto(Desconto),   Texto(Unidade),       Texto(Codigo),
                                 Texto(Tamanho),   Texto(Descricao),  Texto(Complemento)};
    return comando("VENDAITEM", argumentos, [&](E &i) {
        const auto quantidade = digitos(Quantidade, 6);
        const auto preco = digitos(PrecoUnitario, 11);
        const auto desconto = digitos(Desconto, 15);
        const auto codigo = digitos(Codigo, 13);
        // Number fields are judged before the other formats, so a call wrong in both ways answers
        // 3, not 10.
        if (!quantidade || !preco || !desconto || !codigo) return formato(NaoNumerico);
        const QString tamanho = argumentos[8], descricao = argumentos[9];
        // Tamanho picks the exact description width, in steps of 38; an unknown value gives 0,
        // which the next test refuses.
        const int largura = tamanho == u"1" ? 38 : tamanho == u"2" ? 76 : tamanho == u"3" ? 114 : 0;
        if (!argumentos[0].isEmpty() || argumentos[3].size() != 3 || argumentos[4] != u"&" || argumentos[6].size() != 2
            || largura == 0 || descricao.size() != largura || argumentos[10].size() != 14)
            return formato(Sintaxe);
        // From here on refusals are the printer's: the function itself returns 0 and the code
        // arrives through OBTEMRETORNO.
        if (i.Estado().Documento != E::docCupom) return recusa(AbrirCupomFiscal);
        const QString slot = slotDaAliquota(i, argumentos[3]);
        if (slot.isEmpty()) return recusa(AliquotaNaoProgramada);
        // Codigo was checked as a number but goes on as text, so its leading zeros survive. The
        // description loses its padding.
        const auto r = i.VendeItem(argumentos[7], descricao.trimmed(), slot, *quantidade, *preco, *desconto);
        // A refusal outside the selling phase means the coupon was already totalled, hence the
        // second default.
        return doDispositivo(i, r, i.Estado().Fase == E::fcVendendo ? Sintaxe : CupomTotalizado);
    });
}

int CANCELAMENTOITEM(const char *Item)
{
    const QString item = Texto(Item);
    return comando("CANCELAMENTOITEM", {item}, [&](E &i) {
        const auto n = digitos(Item, 3);
        if (!n) return formato(NaoNumerico);
        if (i.Estado().Documento != E::docCupom) return recusa(AbrirCupomFiscal);
        // Three digits at most, so the narrowing to int cannot lose anything.
        const auto r = i.CancelaItem(int(*n));
        return doDispositivo(i, r, ItemInexistente);
    });
}

int TOTALIZARCUPOM(const char *Tipo, const char *Sinal, const char *Valor, const char *Complemento)
{
    const QString tipo = Texto(Tipo), sinal = Texto(Sinal), valor = Texto(Valor), complemento = Texto(Complemento);
    return comando("TOTALIZARCUPOM", {tipo, sinal, valor, complemento}, [&](E &i) {
        const auto v = digitos(Valor, 15);
        if (!v) return formato(NaoNumerico);
        if ((!tipo.isEmpty() && tipo != u"@") || sinal != u"&" || complemento.size() != 14) return formato(Sintaxe);
        if (i.Estado().Documento != E::docCupom) return recusa(AbrirCupomFiscal);
        if (i.Estado().Fase != E::fcVendendo) return recusa(CupomTotalizado);
        // The two accepted types differ only in sign: for a Valor worth 500, "@" passes 500 and an
        // empty Tipo passes -500.
        const auto r = i.IniciaFechamento(tipo == u"@" ? *v : -*v);
        return doDispositivo(i, r, Sintaxe);
    });
}

int PAGAMENTO(const char *Registrador, const char *Valor, const char *Tipo)
{
    const QString registrador = Texto(Registrador), valor = Texto(Valor), tipo = Texto(Tipo);
    return comando("PAGAMENTO", {registrador, valor, tipo}, [&](E &i) {
        const auto n = digitos(Registrador, 2);
        const auto v = digitos(Valor, 15);
        if (!n || !v) return formato(NaoNumerico);
        if (*n > 16 || tipo != u"0") return formato(Sintaxe);
        const auto &e = i.Estado();
        if (e.Documento != E::docCupom) return recusa(AbrirCupomFiscal);
        if (e.Fase == E::fcVendendo) return recusa(TotalizarAntes);
        // A payment of nothing only asks for the coupon's change: the payments stand as made.
        if (*v == 0) return doDispositivo(i, i.Consulta(), Sintaxe);
        // Register 01 is index 0. Zero is turned into an empty name to avoid index -1, and the
        // earlier limit of 16 keeps the top index at 15. An unprogrammed form is blank, so both
        // end in the same refusal below.
        const QString nome = *n == 0 ? QString() : i.Programacao().FormasDePagamento[size_t(*n - 1)].trimmed();
        if (nome.isEmpty()) return recusa(RegistradorNaoProgramado);
        const auto r = i.EfetuaPagamento(nome, *v);
        return doDispositivo(i, r, Sintaxe);
    });
}

int FECHACUPOMFISCAL(const char *Tamanho, const char *Mensagem)
{
    const QString tamanho = Texto(Tamanho), mensagem = Texto(Mensagem);
    return comando("FECHACUPOMFISCAL", {tamanho, mensagem}, [&](E &i) {
        // Tamanho is "S" and the message's length in three digits: "S012" needs a message of
        // exactly 12 characters. An empty Tamanho is harmless here, as mid then gives an empty
        // text.
        const auto n = Digitos(tamanho.mid(1), 3);
        if (!tamanho.startsWith(u'S') || tamanho.size() != 4 || !n || *n != mensagem.size() || *n > 384)
            return formato(Sintaxe);
        const auto &e = i.Estado();
        if (e.Documento != E::docCupom) return recusa(AbrirCupomFiscal);
        if (e.Fase == E::fcVendendo) return recusa(TotalizarAntes);
        const auto r = i.TerminaFechamento(mensagem);
        // The selling phase was excluded above, so an unexplained refusal is taken as payments not
        // yet covering the coupon.
        return doDispositivo(i, r, FaltaPagamento);
    });
}

int CANCELACUPOMFISCAL()
{
    return comando("CANCELACUPOMFISCAL", {}, [](E &i) {
        // No document check here: whether there is a coupon to cancel, open or finished, is the
        // device's decision.
        const auto r = i.CancelaCupom();
        return doDispositivo(i, r, CupomNaoCancelavel);
    });
}

int IMPRIMELINHANAOFISCAL(const char *Tipo, const char *Linha)
{
    const QString tipo = Texto(Tipo), linha = Texto(Linha);
    return comando("IMPRIMELINHANAOFISCAL", {tipo, linha}, [&](E &i) {
        if (tipo != u"0" || linha.size() != 48) return formato(Sintaxe);
        // Only trailing blanks are padding; leading ones are kept because they place the text on
        // the line.
        QString impressa = linha;
        while (impressa.endsWith(u' ')) impressa.chop(1);
        const auto documento = i.Estado().Documento;
        if (documento == E::docComprovanteVinculado)
            return doDispositivo(i, i.UsaComprovanteVinculado(impressa), AbrirCupomNaoFiscal);
        // After LEITURAX "1" the device has no document open yet, so the first line is let through
        // by the relatorio flag; once the report document exists, the device's own state is
        // enough.
        if (documento == E::docRelatorioGerencial || (documento == E::docNenhum && estado().relatorio))
            return doDispositivo(i, i.RelatorioGerencial(impressa), AbrirCupomNaoFiscal);
        return recusa(AbrirCupomNaoFiscal);
    });
}

int ENCERRARCUPOM()
{
    return comando("ENCERRARCUPOM", {}, [](E &i) {
        estado().relatorio = false;
        const auto documento = i.Estado().Documento;
        if (documento == E::docComprovanteVinculado)
            return doDispositivo(i, i.FechaComprovanteVinculado(), AbrirCupomNaoFiscal);
        if (documento == E::docRelatorioGerencial)
            return doDispositivo(i, i.FechaRelatorioGerencial(), AbrirCupomNaoFiscal);
        // ENCERRARCUPOM closes non-fiscal documents only; a fiscal coupon has to end through
        // FECHACUPOMFISCAL or CANCELACUPOMFISCAL.
        if (documento == E::docCupom) return recusa(DuranteCupomFiscal);
        // A report whose X reading printed no line yet has nothing left to close.
        return doDispositivo(i, i.Consulta(), AbrirCupomNaoFiscal);
    });
}

int ABRECUPOMVINCULADO()
{
    return comando("ABRECUPOMVINCULADO", {}, [](E &i) {
        estado().relatorio = false;
        // The receipt is linked to the last coupon, under its first payment.
        const auto &e = i.Estado();
        if (e.Documento == E::docCupom) return recusa(DuranteCupomFiscal);
        QString forma;
        // The emptiness test makes the first suitable payment win. Forms count from 1, so Forma 2
        // reads FormasDePagamento[1], and the range test protects that index.
        for (const auto &p : e.Pagamentos)
            if (forma.isEmpty() && p.Forma >= 1 && p.Forma <= 16 && p.Centavos > 0)
                forma = i.Programacao().FormasDePagamento[size_t(p.Forma - 1)];
        // Without a usable payment, or once the last coupon can no longer be cancelled, there is
        // nothing to link to, and the device is not asked.
        if (forma.isEmpty() || !e.UltimoCupomCancelavel) return recusa(AbrirCupomNaoFiscal);
        const auto r = i.AbreComprovanteVinculado(forma, 0, 0);
        return doDispositivo(i, r, AbrirCupomNaoFiscal);
    });
}

int OBTEMRETORNO(char *Resposta)
{
    return Protegido([&] {
        QMutexLocker t(&trava());
        auto &s = estado();
        registra("OBTEMRETORNO", {});
        // Tested before the state is touched: a -5 uses up neither the answer nor a pending turn,
        // so the caller can retry with a larger buffer.
        if (!BufferValido(Resposta, TamanhoRetorno)) return BufferPequeno;
        // No command waiting and a silent printer look the same to the caller. Silence does not
        // wear off by polling; only another command replaces it.
        if (!s.aguardando || s.silencio) return RetornoPendente;
        if (s.restantes > 0) {
            --s.restantes;
            return RetornoPendente;
        }
        // An answer is delivered once, refusals included; asking again gives -26.
        s.aguardando = false;
        // A refusal returns its code alone and leaves the caller's buffer as it was.
        if (s.codigo != 0) return s.codigo;
        // The cut is made on encoded bytes, not characters, and leaves one of the 2049 places for
        // the NUL, whose index is therefore 2048 at most.
        const QByteArray bytes = CodecDasBibliotecas().encode(s.resposta).left(TamanhoRetorno - 1);
        std::memcpy(Resposta, bytes.constData(), size_t(bytes.size()));
        Resposta[bytes.size()] = '\0';
        return 0;
    });
}

} // namespace

namespace Modelo3 {

void DefinePendencias(int Vezes)
{
    QMutexLocker t(&trava());
    // Takes effect at the next command; an answer already waiting keeps the countdown it started
    // with. Negative values count as 0.
    estado().pendencias = qMax(0, Vezes);
}

QStringList Chamadas()
{
    QMutexLocker t(&trava());
    // Returned by value, so the caller's list is unaffected by calls logged afterwards.
    return estado().chamadas;
}

void Esquece()
{
    QMutexLocker t(&trava());
    // The sequence number and an answer still waiting survive this, as do the openings; a test
    // that needs a fresh state must fetch or replace that answer itself.
    estado().chamadas.clear();
    estado().pendencias = 0;
}

} // namespace Modelo3

// The functions sit in an unnamed namespace, so this table is how other files reach them; a new
// entry point needs its signature in the header and a row here.
QList<TEntradaDaBiblioteca> EntradasModelo3()
{
    return {
        Entrada<TOPENCIF>("OPENCIF", &OPENCIF),
        Entrada<TCLOSECIF>("CLOSECIF", &CLOSECIF),
        Entrada<TECFPAR>("ECFPAR", &ECFPAR),
        Entrada<TTRANSDATAHORA>("TRANSDATAHORA", &TRANSDATAHORA),
        Entrada<TTRANSSTATUS>("TRANSSTATUS", &TRANSSTATUS),
        Entrada<TLEITURAX>("LEITURAX", &LEITURAX),
        Entrada<TREDUCAOZ>("REDUCAOZ", &REDUCAOZ),
        Entrada<TLEMEMFISCALDATA>("LEMEMFISCALDATA", &LEMEMFISCALDATA),
        Entrada<TECFPARESP>("ECFPARESP", &ECFPARESP),
        Entrada<TABRECUPOMFISCAL>("ABRECUPOMFISCAL", &ABRECUPOMFISCAL),
        Entrada<TVENDAITEM>("VENDAITEM", &VENDAITEM),
        Entrada<TCANCELAMENTOITEM>("CANCELAMENTOITEM", &CANCELAMENTOITEM),
        Entrada<TTOTALIZARCUPOM>("TOTALIZARCUPOM", &TOTALIZARCUPOM),
        Entrada<TPAGAMENTO>("PAGAMENTO", &PAGAMENTO),
        Entrada<TFECHACUPOMFISCAL>("FECHACUPOMFISCAL", &FECHACUPOMFISCAL),
        Entrada<TCANCELACUPOMFISCAL>("CANCELACUPOMFISCAL", &CANCELACUPOMFISCAL),
        Entrada<TIMPRIMELINHANAOFISCAL>("IMPRIMELINHANAOFISCAL", &IMPRIMELINHANAOFISCAL),
        Entrada<TENCERRARCUPOM>("ENCERRARCUPOM", &ENCERRARCUPOM),
        Entrada<TABRECUPOMVINCULADO>("ABRECUPOMVINCULADO", &ABRECUPOMVINCULADO),
        Entrada<TOBTEMRETORNO>("OBTEMRETORNO", &OBTEMRETORNO),
    };
}

} // namespace Plataforma
