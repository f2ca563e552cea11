// The model 250 library's entry points over the emulated fiscal printer: each checks the final
// 1 and its fields' formats, carries the command out on the device, keeps the code and message
// of a failure for PegarCodigoErro and writes its answers into the caller's fields.

#include "platform/BibliotecaFiscalModelo250.h"

#include "platform/BibliotecaFiscalTabelas.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <cstring>

namespace Plataforma {

namespace {

using E = TImpressoraFiscalEmulada;
using namespace Modelo250;

// The library's memory: the last failure, and the message lines of the coupon being closed.
struct TMemoria {
    // Starts as CodigoOk, so PegarCodigoErro answers 0 until something fails. A later success does
    // not reset it.
    int Codigo = CodigoOk;
    QString Mensagem;
    // Gathered by InformarMensagemCupom and sent as one text by FecharCupom. Emptied when a coupon
    // is successfully opened, closed or cancelled, so lines do not leak into the next coupon.
    QStringList Mensagens;
};
// One instance for the whole process, created at first use. It has to outlive the single call,
// because a failure is read by a later call and the message lines are collected over several.
TMemoria &memoria()
{
    static TMemoria m;
    return m;
}

// Records the failure and hands the code back, so a caller can record and leave in one return
// statement. A failure returned without passing here would leave PegarCodigoErro telling of an
// older one.
int falha(int Codigo, const QString &Mensagem)
{
    memoria().Codigo = Codigo;
    memoria().Mensagem = Mensagem;
    return Codigo;
}

int invalido(const QString &Campo) { return falha(CodigoParametroInvalido, QStringLiteral("Parâmetro inválido: ") + Campo); }

// The reason of a refusal, from the device's answer.
int resposta(const E::TResposta &r)
{
    // The tests go from the outside in: communication, then execution, then acknowledgement, then
    // the status bits. The status bytes are read only when the three before them are good.
    if (r.Retorno == E::RetornoSemComunicacao) return falha(CodigoSemComunicacao, QStringLiteral("Impressora fiscal sem comunicação"));
    if (r.Retorno != E::RetornoOk) return falha(CodigoErroDeExecucao, QStringLiteral("Erro de execução"));
    if (r.Ack != E::Ack) return falha(CodigoComandoNaoExecutado, QStringLiteral("Comando não reconhecido"));
    struct Bit {
        int byte, valor;
        const char *texto;
    };
    // The order is a priority, since the first bit found gives the message. The general "Comando
    // não executado" stands last so that a more precise cause wins: with end of paper and not
    // executed both set, the caller reads "Fim de papel".
    static const Bit bits[] = {
        {1, E::St1FimDePapel, "Fim de papel"},
        {1, E::St1ErroNoRelogio, "Erro no relógio"},
        {1, E::St1ImpressoraEmErro, "Impressora em erro"},
        {1, E::St1CupomAberto, "Cupom aberto"},
        {2, E::St2TipoDeParametro, "Parâmetro inválido"},
        {2, E::St2MemoriaFiscalLotada, "Memória fiscal lotada"},
        {2, E::St2AliquotaNaoProgramada, "Alíquota não programada"},
        {2, E::St2CancelamentoNaoPermitido, "Cancelamento não permitido"},
        {2, E::St2ComandoNaoExecutado, "Comando não executado"},
    };
    // The byte number chooses between the two status bytes. The texts are UTF-8 literals with
    // accents, hence the explicit conversion.
    for (const Bit &b : bits)
        if (((b.byte == 1 ? r.St1 : r.St2) & b.valor) != 0) return falha(CodigoComandoNaoExecutado, QString::fromUtf8(b.texto));
    // Success leaves the memory alone, so the last failure can still be asked for after later good
    // calls.
    return CodigoOk;
}

std::shared_ptr<E> impressora() { return ImpressoraDaBiblioteca(QString::fromLatin1(Biblioteca)); }

// Runs an entry point's body on the loaded device: the final 1 checked, an exception inside
// turned into a failure that never crosses the library's border.
int comImpressora(int Um, const std::function<int(E &)> &Corpo)
{
    try {
        // Tested before the device is looked up, so a wrong last argument is reported as an
        // invalid parameter even when no printer is loaded.
        if (Um != 1) return invalido(QStringLiteral("o último argumento deve ser 1"));
        // The local shared pointer keeps the device alive until the body returns, even if its
        // other owners let go of it meanwhile.
        const auto i = impressora();
        if (!i) return falha(CodigoSemComunicacao, QStringLiteral("Impressora fiscal sem comunicação"));
        return Corpo(*i);
    } catch (...) {
        return falha(CodigoErroDeExecucao, QStringLiteral("Erro de execução"));
    }
}

QString texto(const char *Argumento) { return Fachada::Texto(Argumento); }

// A text field of at most Largura characters.
std::optional<QString> campo(const char *Argumento, int Largura)
{
    // Null is refused but an empty string is a valid field; callers that need content test for it
    // themselves.
    if (!Argumento) return std::nullopt;
    const QString t = texto(Argumento);
    // The width counts characters after decoding, not the bytes received. A longer text is
    // refused, never cut.
    if (t.size() > Largura) return std::nullopt;
    return t;
}

// Writes an answer into a field of Largura characters and its terminator.
bool responde(char *Campo, int Largura, const QString &Resposta)
{
    // A null buffer is reported to the caller, which turns it into an invalid parameter.
    if (!Campo) return false;
    // Encoding comes before cutting and filling, so the width counts bytes of the answer and the
    // copy below always has exactly Largura of them. "01" in a field of 6 becomes "01" and four
    // blanks.
    QByteArray bytes = CodecDasBibliotecas().encode(Resposta).left(Largura).leftJustified(Largura, ' ');
    std::memcpy(Campo, bytes.constData(), size_t(Largura));
    // The terminator goes after the field, so the caller's buffer must hold Largura + 1 bytes: 3
    // for a state, 301 for an information answer.
    Campo[Largura] = '\0';
    return true;
}

// An amount field "0000000000012.34" as cents.
std::optional<qint64> valor(const char *Argumento)
{
    // The form is strict: exactly 13 digits, a point and 2 digits, with no sign, comma or blanks.
    // Thirteen digits times 100 still fit easily in qint64.
    static const QRegularExpression re(QStringLiteral("^([0-9]{13})\\.([0-9]{2})$"));
    const auto m = re.match(texto(Argumento));
    if (!m.hasMatch()) return std::nullopt;
    // "0000000000012.34" gives 12 * 100 + 34 = 1234.
    return m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong();
}

// "ddmmyyyy".
QDate data8(const char *Argumento)
{
    const QString t = texto(Argumento);
    // Digitos accepts fewer digits than its limit, so the length is tested too. The null date
    // returned here is invalid, like the one QDate makes from an impossible day, so callers need
    // only isValid.
    if (t.size() != 8 || !Fachada::Digitos(t, 8)) return {};
    // "25122024" is cut into year 2024, month 12 and day 25, the order QDate takes them in.
    return QDate(t.mid(4, 4).toInt(), t.mid(2, 2).toInt(), t.left(2).toInt());
}

// The device's tax slot of a tax code: "01".."15", "II", "FF", "NN"; empty when it has none.
QString aliquota(const E &i, const QString &Codigo)
{
    // These three codes carry no rate, so they map to fixed slots without looking at the printer's
    // table.
    if (Codigo == u"MI00") return QStringLiteral("II");
    if (Codigo == u"MF00") return QStringLiteral("FF");
    if (Codigo == u"MN00") return QStringLiteral("NN");
    static const QRegularExpression re(QStringLiteral("^([MS])([0-9]{4})$"));
    const auto m = re.match(Codigo);
    if (!m.hasMatch()) return {};
    // The letter matters as much as the rate: the same percentage may be held once for ICMS and
    // once for ISS, in different slots.
    const bool iss = m.captured(1) == u"S";
    const int centesimos = m.captured(2).toInt();
    const auto &aliquotas = i.Programacao().Aliquotas;
    // Slots are numbered from 1 in two digits: "M1800" found at index 2 answers "03". A zero rate
    // never matches, so "M0000" cannot pick a slot whose rate is zero. With duplicates the lowest
    // slot wins.
    for (int n = 0; n < 15; ++n)
        if (aliquotas[size_t(n)].Centesimos == centesimos && centesimos > 0 && aliquotas[size_t(n)].Iss == iss)
            return QStringLiteral("%1").arg(n + 1, 2, 10, QChar(u'0'));
    return {};
}

bool formaProgramada(const E &i, const QString &Forma)
{
    // Names are compared without outer blanks and without regard to case. Blank slots are skipped,
    // so a blank name cannot match an unused one.
    for (const QString &f : i.Programacao().FormasDePagamento)
        if (!f.trimmed().isEmpty() && f.trimmed().compare(Forma.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The features this printer reports: line width 48, product codes of 13 digits, descriptions
// of 29 characters.
QString features()
{
    // The string starts as 50 zeros. Positions are counted from 1 while QString counts from 0,
    // hence the minus one below and the offsets 28 to 34 for positions 29 to 35.
    QString f(TamanhoFeatures, u'0');
    for (int posicao : {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 21, 27}) f[posicao - 1] = u'1';
    // Each replacement is as long as the part it replaces, which keeps the total at 50 and the
    // later positions in place.
    f.replace(28, 2, QStringLiteral("48"));
    f.replace(30, 2, QStringLiteral("13"));
    f.replace(32, 2, QStringLiteral("00"));
    f.replace(34, 3, QStringLiteral("029"));
    return f;
}

int AbrirPorta(const char *Porta, int Um)
{
    return comImpressora(Um, [&](E &i) {
        // Accepts COM1 to COM999 in upper or lower case, with no leading zero: "com3" passes,
        // "COM0" and "COM03" do not.
        static const QRegularExpression re(QStringLiteral("^COM[1-9][0-9]{0,2}$"), QRegularExpression::CaseInsensitiveOption);
        const QString porta = texto(Porta);
        if (!re.match(porta).hasMatch())
            return falha(CodigoPortaInvalida, QStringLiteral("Porta de comunicação '%1' inválida").arg(porta));
        // The port name is only checked and does not choose the device. What opening really tests
        // is whether the printer answers.
        return resposta(i.Consulta());
    });
}

int FecharPorta(int Um)
{
    // Nothing is sent to the device, but the call still fails when the last argument is not 1 or
    // no printer is loaded.
    return comImpressora(Um, [&](E &) { return CodigoOk; });
}

int RetornarFeatures(char *Features, int Um)
{
    return comImpressora(Um, [&](E &i) {
        // The device is asked first, so on a failure the caller's buffer is left as it was.
        const int r = resposta(i.Consulta());
        if (r != CodigoOk) return r;
        if (!responde(Features, TamanhoFeatures, features())) return invalido(QStringLiteral("features"));
        return CodigoOk;
    });
}

int LeituraX(int Um)
{
    return comImpressora(Um, [&](E &i) { return resposta(i.LeituraX()); });
}

int ReducaoZ(const char *Data, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const QDate d = data8(Data);
        if (!d.isValid()) return invalido(QStringLiteral("data"));
        return resposta(i.ReducaoZ(d));
    });
}

int EmitirLeituraMemoriaFiscal(const char *Tipo, const char *DataInicial, const char *DataFinal, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const QDate a = data8(DataInicial), b = data8(DataFinal);
        // The type is judged before the dates, so it is the one named when both are wrong. The
        // order of the two dates is not checked here.
        if (texto(Tipo) != u"1") return invalido(QStringLiteral("tipo"));
        if (!a.isValid() || !b.isValid()) return invalido(QStringLiteral("data"));
        return resposta(i.LeituraMemoriaFiscal(a, b));
    });
}

int LerInformacaoImpressora(const char *Codigo, char *Resposta, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const QString codigo = texto(Codigo);
        QString r;
        if (codigo == u"001") {
            qint64 centavos = 0;
            // The subtotal comes from a command of its own, so its answer stands in for the status
            // query of the other branches.
            const int c = resposta(i.SubTotal(&centavos));
            if (c != CodigoOk) return c;
            // The cents are padded to two digits: 1205 becomes "12.05", not "12.5".
            r = QStringLiteral("%1.%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QChar(u'0'));
        } else if (codigo == u"017") {
            // The clock, like the two values in the branches below, is read straight from the
            // device object. The query before it makes a printer that does not answer fail as it
            // would for a real command.
            const int c = resposta(i.Consulta());
            if (c != CodigoOk) return c;
            r = i.DataHora().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        } else if (codigo == u"020") {
            const int c = resposta(i.Consulta());
            if (c != CodigoOk) return c;
            r = i.Programacao().Trunca ? QStringLiteral("0") : QStringLiteral("1");
        } else if (codigo == u"023") {
            const int c = resposta(i.Consulta());
            if (c != CodigoOk) return c;
            r = QStringLiteral("%1").arg(i.Estado().Coo, 6, 10, QChar(u'0'));
        } else {
            // An unknown code is refused without sending anything to the device.
            return invalido(QStringLiteral("informação '%1'").arg(codigo));
        }
        // Checked last, so a null buffer is noticed only after the device has answered.
        if (!responde(Resposta, TamanhoInformacao, r)) return invalido(QStringLiteral("resposta"));
        return CodigoOk;
    });
}

int AbrirGaveta(int Um)
{
    return comImpressora(Um, [&](E &i) { return resposta(i.AcionaGaveta()); });
}

int VerificarGaveta(char *Estado, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const int r = resposta(i.Consulta());
        if (r != CodigoOk) return r;
        // The answer is a constant, written as "0" and one blank; no drawer state is read from the
        // device.
        if (!responde(Estado, TamanhoEstado, QStringLiteral("0"))) return invalido(QStringLiteral("estado"));
        return CodigoOk;
    });
}

int AbrirDia(int Um)
{
    // No command of its own is sent: the result is that of a status query.
    return comImpressora(Um, [&](E &i) { return resposta(i.Consulta()); });
}

int CancelarVinculado(int Um)
{
    // Makes the same device call as FecharVinculado, so cancelling ends the voucher just as
    // closing does.
    return comImpressora(Um, [&](E &i) { return resposta(i.FechaComprovanteVinculado()); });
}

int PegarCodigoErro(char *Codigo, char *Mensagem, char *Complemento)
{
    // Works outside comImpressora: it takes no final 1 and needs no printer, so it can explain why
    // there was none. Its own failures are returned but not recorded, so they do not overwrite the
    // one being asked about.
    try {
        const TMemoria &m = memoria();
        if (!responde(Codigo, TamanhoCodigoDeErro, QString::number(m.Codigo))) return CodigoParametroInvalido;
        if (!responde(Mensagem, TamanhoMensagemDeErro, m.Mensagem)) return CodigoParametroInvalido;
        // This buffer alone may be null. When given, it is filled with blanks, because no
        // complement is kept.
        if (Complemento) responde(Complemento, TamanhoCodigoDeErro, QString());
        return CodigoOk;
    } catch (...) {
        return CodigoErroDeExecucao;
    }
}

int AbrirCupom(int Um)
{
    return comImpressora(Um, [&](E &i) {
        const int r = resposta(i.AbreCupom(QString()));
        // Cleared only on success: when the device refuses because a coupon is already open, that
        // coupon keeps its message lines.
        if (r == CodigoOk) memoria().Mensagens.clear();
        return r;
    });
}

int VenderItem(const char *Codigo, const char *Descricao, const char *Quantidade, const char *ValorUnitario,
               const char *TipoDeQuantidade, const char *TipoDeDesconto, const char *Desconto, const char *Acrescimo,
               const char *Aliquota, const char *Unidade, const char *Arredonda, int Um)
{
    return comImpressora(Um, [&](E &i) {
        // All fields are parsed first and judged afterwards, so the order of the tests below
        // decides which field the message names when several are wrong.
        const auto codigo = campo(Codigo, 20), descricao = campo(Descricao, 200), unidade = campo(Unidade, 3);
        const auto quantidade = valor(Quantidade), preco = valor(ValorUnitario);
        const auto desconto = valor(Desconto), acrescimo = valor(Acrescimo);
        // Matched against the trimmed code, so a blank-padded number passes while an empty or
        // all-blank one does not.
        static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,20}$"));
        if (!codigo || !digitos.match(codigo->trimmed()).hasMatch()) return invalido(QStringLiteral("código"));
        if (!descricao) return invalido(QStringLiteral("descrição"));
        if (!unidade) return invalido(QStringLiteral("unidade"));
        if (!quantidade || !preco) return invalido(QStringLiteral("quantidade ou valor unitário"));
        // Just one value of each option is supported; any other is refused rather than ignored,
        // since it would change the amount of the sale.
        if (texto(TipoDeQuantidade) != u"1" || texto(TipoDeDesconto) != u"1" || texto(Arredonda) != u"0")
            return invalido(QStringLiteral("tipo"));
        // Both fields must be present and well formed, and both must be zero: a discount or
        // surcharge on a single item is refused.
        if (!desconto || !acrescimo || *desconto != 0 || *acrescimo != 0) return invalido(QStringLiteral("desconto"));
        const QString codigoDaAliquota = texto(Aliquota);
        // Looked up last, after the format checks, because it depends on what the printer holds. A
        // malformed code also gives an empty slot and is reported as a rate not programmed.
        const QString slot = aliquota(i, codigoDaAliquota);
        if (slot.isEmpty())
            return falha(CodigoAliquotaNaoProgramada, QStringLiteral("Alíquota %1 não programada").arg(codigoDaAliquota));
        // valor yields hundredths, and the factor 10 turns the quantity into thousandths:
        // "0000000000001.50" is 150 and goes on as 1500. The price stays in cents.
        return resposta(i.VendeItem(codigo->trimmed(), descricao->trimmed(), slot, *quantidade * 10, *preco, 0));
    });
}

int CancelarItem(const char *Item, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const QString t = texto(Item);
        const auto n = Fachada::Digitos(t, 6);
        // Exactly six digits with leading zeros are needed: "000012" is item 12, while "12" is
        // refused.
        if (!n || t.size() != 6) return invalido(QStringLiteral("item"));
        return resposta(i.CancelaItem(int(*n)));
    });
}

int AcrescimoDescontoCupom(const char *Tipo, const char *Modo, const char *Valor, const char *Rotulo, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const QString tipo = texto(Tipo);
        const auto v = valor(Valor);
        // The label is checked for null and width but is not passed to the device.
        if ((tipo != u"0" && tipo != u"1") || texto(Modo) != u"1" || !v || !campo(Rotulo, 30)) return invalido(QStringLiteral("acréscimo ou desconto"));
        // One signed amount covers both cases: 10.00 goes as 1000 for type "0", a surcharge, and
        // as -1000 for type "1", a discount.
        return resposta(i.IniciaFechamento(tipo == u"0" ? *v : -*v));
    });
}

int FormaPagamento(const char *Forma, const char *Indice, const char *Valor, const char *Observacao, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const auto forma = campo(Forma, 30);
        const auto v = valor(Valor);
        // The index and the observation must be there and fit their widths, but only the name and
        // the amount reach the device.
        if (!forma || forma->trimmed().isEmpty() || !campo(Indice, 2) || !campo(Observacao, 80) || !v)
            return invalido(QStringLiteral("forma de pagamento"));
        // The printer holds its forms: a name it does not hold is refused, never programmed.
        if (!formaProgramada(i, *forma))
            return falha(CodigoFormaNaoProgramada, QStringLiteral("Forma de pagamento '%1' não programada").arg(forma->trimmed()));
        // The first payment totals a coupon that was given no surcharge or discount.
        if (i.Estado().Documento == E::docCupom && i.Estado().Fase == E::fcVendendo) {
            // If the totalling is refused, the payment is not sent and the caller gets the reason
            // for that refusal.
            const int r = resposta(i.IniciaFechamento(0));
            if (r != CodigoOk) return r;
        }
        return resposta(i.EfetuaPagamento(forma->trimmed(), *v));
    });
}

int InformarMensagemCupom(const char *Linha, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const auto linha = campo(Linha, 60);
        if (!linha) return invalido(QStringLiteral("mensagem"));
        // Read from the device's state without a command. Without this test, a line given with no
        // coupon open would sit in the memory and only be dropped at the next opening.
        if (i.Estado().Documento != E::docCupom) return falha(CodigoComandoNaoExecutado, QStringLiteral("Cupom não aberto"));
        // Nothing is printed yet; the lines keep their order and wait for FecharCupom.
        memoria().Mensagens << *linha;
        return CodigoOk;
    });
}

int FecharCupom(const char *Corte, const char *Gaveta, int Um)
{
    return comImpressora(Um, [&](E &i) {
        // Both options are checked for null and width only, and are not sent on.
        if (!campo(Corte, 1) || !campo(Gaveta, 1)) return invalido(QStringLiteral("fechamento"));
        QString mensagem;
        // Every line ends with a line feed and an empty one becomes a single blank: "A" followed
        // by an empty line gives "A\n \n".
        for (const QString &l : memoria().Mensagens) mensagem += (l.isEmpty() ? QStringLiteral(" ") : l) + u'\n';
        const int r = resposta(i.TerminaFechamento(mensagem));
        // On a refusal the lines are kept, so a second attempt to close sends the same message.
        if (r == CodigoOk) memoria().Mensagens.clear();
        return r;
    });
}

int FecharAcrescimoDesconto(const char *Desconto, const char *Acrescimo, const char *Valor, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const auto v = valor(Valor);
        // The amount must be well formed and zero: this call only ends the adjustment step, and a
        // real surcharge or discount goes through AcrescimoDescontoCupom.
        if (!campo(Desconto, 30) || !campo(Acrescimo, 30) || !v || *v != 0) return invalido(QStringLiteral("fechamento"));
        // Totals the coupon only while it is still selling. If it was already totalled, a status
        // query answers instead, so it is not totalled twice.
        if (i.Estado().Documento == E::docCupom && i.Estado().Fase == E::fcVendendo) return resposta(i.IniciaFechamento(0));
        return resposta(i.Consulta());
    });
}

int CancelarCupom(int Um)
{
    return comImpressora(Um, [&](E &i) {
        const int r = resposta(i.CancelaCupom());
        // A cancelled coupon takes its message lines with it; after a refusal it is still the
        // current one and keeps them.
        if (r == CodigoOk) memoria().Mensagens.clear();
        return r;
    });
}

int VerificarEstado(char *Estado, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const int r = resposta(i.Consulta());
        if (r != CodigoOk) return r;
        // Only an open coupon counts as "01"; any other kind of document in progress answers "00".
        if (!responde(Estado, TamanhoEstado, i.Estado().Documento == E::docCupom ? QStringLiteral("01") : QStringLiteral("00")))
            return invalido(QStringLiteral("estado"));
        return CodigoOk;
    });
}

int AbrirRelatorioGerencial(const char *Indice, int Um)
{
    return comImpressora(Um, [&](E &i) {
        // campo refuses null and more than two characters, Digitos refuses anything but digits.
        // The index itself is not passed to the device.
        if (!campo(Indice, 2) || !Fachada::Digitos(texto(Indice), 2)) return invalido(QStringLiteral("relatório"));
        // The report's heading prints with its first line.
        if (i.Estado().Documento == E::docCupom) return falha(CodigoComandoNaoExecutado, QStringLiteral("Cupom aberto"));
        return resposta(i.Consulta());
    });
}

int ImprimirRelatorioGerencial(const char *Linha, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const auto linha = campo(Linha, 160);
        if (!linha) return invalido(QStringLiteral("linha"));
        return resposta(i.RelatorioGerencial(*linha));
    });
}

int FecharRelatorioGerencial(int Um)
{
    return comImpressora(Um, [&](E &i) { return resposta(i.FechaRelatorioGerencial()); });
}

int AbrirVinculado(const char *Coo, const char *Forma, const char *Valor, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const QString coo = texto(Coo);
        const auto n = Fachada::Digitos(coo, 6);
        const auto forma = campo(Forma, 30);
        const auto v = valor(Valor);
        if (!n || coo.size() != 6 || !forma || !v) return invalido(QStringLiteral("vinculado"));
        // The device takes form, amount and document number, a different order from the entry
        // point's own arguments.
        return resposta(i.AbreComprovanteVinculado(forma->trimmed(), *v, int(*n)));
    });
}

int ImprimirVinculado(const char *Linha, const char *Brancos, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const auto linha = campo(Linha, 60);
        // The second text is checked for null and width, but only the line is printed.
        if (!linha || !campo(Brancos, 60)) return invalido(QStringLiteral("linha"));
        return resposta(i.UsaComprovanteVinculado(*linha));
    });
}

int FecharVinculado(int Um)
{
    return comImpressora(Um, [&](E &i) { return resposta(i.FechaComprovanteVinculado()); });
}

int LerTodasFormasPagamento(char *Formas, int Um)
{
    return comImpressora(Um, [&](E &i) {
        const int r = resposta(i.Consulta());
        if (r != CodigoOk) return r;
        QString t;
        // Cutting and filling to 30 gives fixed records, so the name at index n starts at
        // character n * 30 and blank slots keep their place. Sixteen names take 480 characters,
        // and responde fills the other 120 with blanks.
        for (const QString &f : i.Programacao().FormasDePagamento)
            t += f.left(RegistroFormaPagamento).leftJustified(RegistroFormaPagamento, u' ');
        if (!responde(Formas, TamanhoFormasPagamento, t)) return invalido(QStringLiteral("formas"));
        return CodigoOk;
    });
}

} // namespace

// The table from which the library's functions are found by name. Each template argument is the
// signature the driver binds with, so a changed parameter must be changed in the header's alias
// too, and a function left out here cannot be found.
QList<TEntradaDaBiblioteca> EntradasModelo250()
{
    return {
        Entrada<TAbrirPorta>("AFRAC_AbrirPorta", &AbrirPorta),
        Entrada<TFecharPorta>("AFRAC_FecharPorta", &FecharPorta),
        Entrada<TRetornarFeatures>("AFRAC_RetornarFeatures", &RetornarFeatures),
        Entrada<TLeituraX>("AFRAC_LeituraX", &LeituraX),
        Entrada<TReducaoZ>("AFRAC_ReducaoZ", &ReducaoZ),
        Entrada<TEmitirLeituraMemoriaFiscal>("AFRAC_EmitirLeituraMemoriaFiscal", &EmitirLeituraMemoriaFiscal),
        Entrada<TLerInformacaoImpressora>("AFRAC_LerInformacaoImpressora", &LerInformacaoImpressora),
        Entrada<TAbrirGaveta>("AFRAC_AbrirGaveta", &AbrirGaveta),
        Entrada<TVerificarGaveta>("AFRAC_VerificarGaveta", &VerificarGaveta),
        Entrada<TAbrirDia>("AFRAC_AbrirDia", &AbrirDia),
        Entrada<TCancelarVinculado>("AFRAC_CancelarVinculado", &CancelarVinculado),
        Entrada<TPegarCodigoErro>("AFRAC_PegarCodigoErro", &PegarCodigoErro),
        Entrada<TAbrirCupom>("AFRAC_AbrirCupom", &AbrirCupom),
        Entrada<TVenderItem>("AFRAC_VenderItem", &VenderItem),
        Entrada<TCancelarItem>("AFRAC_CancelarItem", &CancelarItem),
        Entrada<TAcrescimoDescontoCupom>("AFRAC_AcrescimoDescontoCupom", &AcrescimoDescontoCupom),
        Entrada<TFormaPagamento>("AFRAC_FormaPagamento", &FormaPagamento),
        Entrada<TInformarMensagemCupom>("AFRAC_InformarMensagemCupom", &InformarMensagemCupom),
        Entrada<TFecharCupom>("AFRAC_FecharCupom", &FecharCupom),
        Entrada<TFecharAcrescimoDesconto>("AFRAC_FecharAcrescimoDesconto", &FecharAcrescimoDesconto),
        Entrada<TCancelarCupom>("AFRAC_CancelarCupom", &CancelarCupom),
        Entrada<TVerificarEstado>("AFRAC_VerificarEstado", &VerificarEstado),
        Entrada<TAbrirRelatorioGerencial>("AFRAC_AbrirRelatorioGerencial", &AbrirRelatorioGerencial),
        Entrada<TImprimirRelatorioGerencial>("AFRAC_ImprimirRelatorioGerencial", &ImprimirRelatorioGerencial),
        Entrada<TFecharRelatorioGerencial>("AFRAC_FecharRelatorioGerencial", &FecharRelatorioGerencial),
        Entrada<TAbrirVinculado>("AFRAC_AbrirVinculado", &AbrirVinculado),
        Entrada<TImprimirVinculado>("AFRAC_ImprimirVinculado", &ImprimirVinculado),
        Entrada<TFecharVinculado>("AFRAC_FecharVinculado", &FecharVinculado),
        Entrada<TLerTodasFormasPagamento>("AFRAC_LerTodasFormasPagamento", &LerTodasFormasPagamento),
    };
}

} // namespace Plataforma
