// The model 20 library's entry points over the emulated fiscal printer: each checks its
// arguments' formats (-2 when one is out of them), carries the command out on the device and
// writes its answer in the caller's blanks. The restaurant forms are the same entry points.

#include "platform/BibliotecaFiscalModelo20.h"

#include "platform/BibliotecaFiscalTabelas.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>

namespace Plataforma {

namespace {

using namespace Fachada;
using namespace Modelo20;
using E = TImpressoraFiscalEmulada;

// Each body returns this before it sends a command or writes an answer, so a call with a badly
// formed argument leaves the device and the caller's buffers as they were.
constexpr int Invalido = E::RetornoParametroInvalido;

// The bodies capture the caller's pointers and locals by reference, so a body has to finish before
// this call returns and must not be stored for later.
int Com(const std::function<int(E &)> &Corpo) { return ComImpressoraDe(Modelo20::Biblioteca, Corpo); }

// The width is a minimum: 5 in width 4 gives "0005", but 12345 in width 4 keeps its five digits.
// Where a longer number would break a fixed-width answer, the caller has to bound the value first.
QString zeros(qint64 v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QChar(u'0')); }

// "ddmmyy" as a date of this century.
QDate data6(const QString &t)
{
    // The separate size test makes the length exactly six. An invalid date stands for bad text,
    // and callers test isValid().
    if (!Digitos(t, 6) || t.size() != 6) return {};
    // "050324" becomes 5 March 2024. An impossible day such as "310224" yields an invalid QDate,
    // so it is refused in the same way as text that is not digits.
    return QDate(2000 + t.mid(4, 2).toInt(), t.mid(2, 2).toInt(), t.left(2).toInt());
}

// A decimal amount: digits, then optionally a comma or a point and one or two decimals.
std::optional<qint64> decimal(const QString &t)
{
    // At most 12 digits before the separator keeps the result in cents far inside qint64. A
    // separator with no digit after it, as in "12,", does not match.
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,12})(?:[.,]([0-9]{1,2}))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    // Padding on the right gives a single decimal its weight as tenths: "12,5" is 1200 + 50 = 1250
    // cents, and "12" is 1200 because the missing group pads to "00".
    return m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, u'0').toLongLong();
}

// A yes-or-no answer in a buffer of 2.
int flag(char *Buffer, const std::function<bool(E &)> &Pergunta)
{
    return Com([&](E &i) {
        if (!BufferValido(Buffer, TamanhoFlag)) return Invalido;
        // The query supplies the return code, so a device that cannot answer is reported as such.
        // The buffer is then left untouched and must not be read as a "0".
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) Responde(Buffer, TamanhoFlag, Pergunta(i) ? QStringLiteral("1") : QStringLiteral("0"));
        return Retorno(r);
    });
}

// A text answer in a buffer.
int texto(char *Buffer, int Tamanho, const std::function<QString(E &)> &Resposta)
{
    return Com([&](E &i) {
        if (!BufferValido(Buffer, Tamanho)) return Invalido;
        // As in flag, the answer is worked out and written only after the query succeeds; on
        // failure the caller's blanks stay.
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) Responde(Buffer, Tamanho, Resposta(i));
        return Retorno(r);
    });
}

int AbrePortaSerial()
{
    return Com([](E &i) { return Retorno(i.Consulta()); });
}

int FechaPortaSerial()
{
    // Answers done without querying the device, so closing the port does not fail because of the
    // printer's condition.
    return Com([](E &) { return int(E::RetornoOk); });
}

int RetornoImpressora(int *Ack, int *St1, int *St2)
{
    return Com([&](E &i) {
        if (!Ack || !St1 || !St2) return Invalido;
        // Reads the reply kept from an earlier command instead of sending a query, because the
        // caller wants the acknowledgement and status of the command it has just issued.
        const auto r = i.UltimaResposta();
        *Ack = r.Ack;
        // This printer's first status byte carries the paper sensor, not the open coupon.
        *St1 = r.St1 & ~E::St1CupomAberto;
        // Low paper is reported only along with an ACK; after any other acknowledgement the status
        // byte keeps just the bits of the stored reply.
        if (r.Ack == E::Ack && i.Estado().LinhasComPoucoPapel > 0) *St1 |= E::St1PoucoPapel;
        *St2 = r.St2;
        // The cast makes this return agree with Invalido: all returns of a lambda without a
        // declared return type must have the same type.
        return int(E::RetornoOk);
    });
}

int RetornaErroExtendido(char *Erro)
{
    return Com([&](E &i) {
        if (!BufferValido(Erro, TamanhoErroExtendido)) return Invalido;
        const int codigo = i.Falhas().ErroExtendido;
        // Reading consumes the code: a second call answers "0000" unless another failure was
        // recorded in between. The buffer test comes first, so a refused call does not lose the
        // code.
        i.Falhas().ErroExtendido = 0;
        // The bound keeps the answer at four digits, since zeros would let a larger number grow
        // past them.
        Responde(Erro, TamanhoErroExtendido, zeros(qBound(0, codigo, 9999), 4));
        return int(E::RetornoOk);
    });
}

int VerificaEpromConectada(char *Flag)
{
    // There is no state behind this answer: it is "1" whenever the query succeeds.
    return flag(Flag, [](E &) { return true; });
}

int VersaoFirmware(char *Versao)
{
    return texto(Versao, TamanhoFirmware, [](E &i) { return i.Programacao().Firmware; });
}

int NumeroSerie(char *Numero)
{
    return texto(Numero, TamanhoNumeroSerie, [](E &i) { return i.Programacao().NumeroDeSerie; });
}

int DataHoraImpressora(char *Data, char *Hora)
{
    return Com([&](E &i) {
        // Both buffers are tested before either is written, so the caller does not get a date
        // without its time.
        if (!BufferValido(Data, TamanhoData) || !BufferValido(Hora, TamanhoHora)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) {
            // The clock is read once for both texts. Two readings around midnight could pair the
            // old date with the new time.
            const QDateTime agora = i.DataHora();
            // Case matters in these formats: "MM" is the month, while "mm" in the time is the
            // minutes.
            Responde(Data, TamanhoData, agora.toString(u"ddMMyy"));
            Responde(Hora, TamanhoHora, agora.toString(u"hhmmss"));
        }
        return Retorno(r);
    });
}

int DataHoraReducao(char *Data, char *Hora)
{
    return Com([&](E &i) {
        if (!BufferValido(Data, TamanhoData) || !BufferValido(Hora, TamanhoHora)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) {
            const QDate d = i.Estado().DataDaReducao;
            // Without a valid reduction date the answer is six zeros, so the caller still gets a
            // text of the usual width.
            Responde(Data, TamanhoData, d.isValid() ? d.toString(u"ddMMyy") : QStringLiteral("000000"));
            // The state read here supplies just a date, so the time is a constant and says nothing
            // about the hour of the reduction.
            Responde(Hora, TamanhoHora, QStringLiteral("000000"));
        }
        return Retorno(r);
    });
}

int VerificaTruncamento(char *Flag)
{
    return flag(Flag, [](E &i) { return i.Programacao().Trunca; });
}

int LeituraMemoriaFiscalData(const char *DataInicial, const char *DataFinal)
{
    return Com([&](E &i) {
        const QDate a = data6(Texto(DataInicial)), b = data6(Texto(DataFinal));
        // Only the validity of each date is tested here; whether the first may be later than the
        // second is left to the device's reply.
        if (!a.isValid() || !b.isValid()) return Invalido;
        return Retorno(i.LeituraMemoriaFiscal(a, b));
    });
}

int StatusCupomFiscal(char *Flag)
{
    return flag(Flag, [](E &i) { return i.Estado().Documento == E::docCupom; });
}

int StatusRelatorioGerencial(char *Flag)
{
    return flag(Flag, [](E &i) { return i.Estado().Documento == E::docRelatorioGerencial; });
}

int StatusComprovanteNaoFiscalVinculado(char *Flag)
{
    return flag(Flag, [](E &i) { return i.Estado().Documento == E::docComprovanteVinculado; });
}

int FlagsFiscais(int *Flags)
{
    return Com([&](E &i) {
        if (!Flags) return Invalido;
        const auto r = i.Consulta();
        const auto &e = i.Estado();
        // 1: a coupon is open; 2: its closing has begun.
        *Flags = (e.Documento == E::docCupom ? 1 : 0) | (e.Documento == E::docCupom && e.Fase != E::fcVendendo ? 2 : 0);
        return Retorno(r);
    });
}

int AbreCupom(const char *Consumidor)
{
    return Com([&](E &i) {
        const QString c = Texto(Consumidor);
        // An empty consumer text passes this test and reaches the device as it is.
        if (c.size() > 29) return Invalido;
        return Retorno(i.AbreCupom(c));
    });
}

// An item after its texts have been read, in the units the device takes: quantity in thousandths,
// price and discount in cents. Both sale entry points convert their own formats to these before
// calling vende.
struct TItemLido {
    QString codigo, descricao, aliquota;
    qint64 milesimos = 0, preco = 0, desconto = 0;
};

// Reads and checks the three fields both sale forms share. Lengths are measured with the blanks
// included, so a padded code over 13 characters is refused even if its trimmed form would fit. An
// empty description passes. The item is filled even when the result is false, so callers must drop
// it then.
bool itemComum(const char *Codigo, const char *Descricao, const char *Aliquota, TItemLido &item)
{
    item.codigo = Texto(Codigo);
    item.descricao = Texto(Descricao);
    item.aliquota = Texto(Aliquota);
    return !item.codigo.trimmed().isEmpty() && item.codigo.size() <= 13 && item.descricao.size() <= 29
           && item.aliquota.size() == 2;
}

// Code and description lose their padding here, after the length checks. The tax index goes
// through unchanged, since its two characters are all that was checked.
int vende(E &i, const TItemLido &item)
{
    return Retorno(i.VendeItem(item.codigo.trimmed(), item.descricao.trimmed(), item.aliquota, item.milesimos,
                               item.preco, item.desconto));
}

int VendeItem(const char *Codigo, const char *Descricao, const char *Aliquota, const char *TipoQuantidade,
              const char *Quantidade, int CasasDecimais, const char *ValorUnitario, const char *TipoDesconto,
              const char *Desconto)
{
    return Com([&](E &i) {
        TItemLido item;
        if (!itemComum(Codigo, Descricao, Aliquota, item)) return Invalido;
        const QString tipo = Texto(TipoQuantidade), tipoDesconto = Texto(TipoDesconto);
        std::optional<qint64> q;
        // "I" counts whole units in up to 4 digits and "F" thousandths in up to 7: "0002" becomes
        // 2000, "0001500" stays 1500. Any other kind leaves q empty, which the next test refuses.
        if (tipo == u"I") {
            q = Digitos(Texto(Quantidade), 4);
            if (q) *q *= 1000;
        } else if (tipo == u"F") {
            q = Digitos(Texto(Quantidade), 7);
        }
        if (!q || (CasasDecimais != 2 && CasasDecimais != 3)) return Invalido;
        // Two decimal places mean a price in cents, three a price in tenths of a cent, hence the
        // extra digit.
        auto preco = Digitos(Texto(ValorUnitario), CasasDecimais == 2 ? 8 : 9);
        if (!preco) return Invalido;
        // Rounds tenths of a cent to the nearest cent, halves upward: 12345 becomes 12350 / 10 =
        // 1235. The line total and a percentage discount below are taken from this rounded price.
        if (CasasDecimais == 3) *preco = (*preco + 5) / 10;
        // A kind is required even when the discount is zero.
        if (tipoDesconto != u"$" && tipoDesconto != u"%") return Invalido;
        auto desconto = Digitos(Texto(Desconto), tipoDesconto == u"$" ? 8 : 4);
        if (!desconto) return Invalido;
        item.milesimos = *q;
        item.preco = *preco;
        // A percentage is in hundredths of a percent, so "1000" is 10%. The line total is rounded
        // to cents first, then the discount. For quantity 1500 at 1999 the total is (2998500 +
        // 500) / 1000 = 2999, and 10% of it is (2999000 + 5000) / 10000 = 300. The products stay
        // within qint64 for the widths accepted above.
        item.desconto = tipoDesconto == u"$" ? *desconto : (((*q * *preco + 500) / 1000) * *desconto + 5000) / 10000;
        return vende(i, item);
    });
}

int VendeItem1Lin13Dig(const char *Codigo, const char *Descricao, const char *Aliquota, const char *Quantidade,
                       const char *ValorUnitario, const char *TipoDesconto, const char *Desconto)
{
    return Com([&](E &i) {
        TItemLido item;
        if (!itemComum(Codigo, Descricao, Aliquota, item)) return Invalido;
        // Four digits are units, seven are thousandths.
        const QString quantidade = Texto(Quantidade);
        const auto q = Digitos(quantidade, 7);
        // The length chooses the unit, so lengths between 4 and 7 have no meaning and are refused.
        if (!q || (quantidade.size() != 4 && quantidade.size() != 7)) return Invalido;
        const auto preco = Digitos(Texto(ValorUnitario), 8);
        const auto desconto = Digitos(Texto(Desconto), 8);
        if (!preco || !desconto || Texto(TipoDesconto) != u"D") return Invalido;
        // "0003" becomes 3000 thousandths, while "0001500" already is one and a half units.
        // Dropping leading zeros from the text would change its meaning.
        item.milesimos = quantidade.size() == 4 ? *q * 1000 : *q;
        item.preco = *preco;
        item.desconto = *desconto;
        return vende(i, item);
    });
}

int CancelaItemGenerico(const char *NumeroItem)
{
    return Com([&](E &i) {
        const auto n = Digitos(Texto(NumeroItem), 3);
        if (!n) return Invalido;
        // Any number of up to three digits is passed on, zero included; whether such an item
        // exists is for the device to answer.
        return Retorno(i.CancelaItem(int(*n)));
    });
}

int SubTotal(char *Valor)
{
    return Com([&](E &i) {
        if (!BufferValido(Valor, TamanhoSubTotal)) return Invalido;
        qint64 centavos = 0;
        const auto r = i.SubTotal(&centavos);
        // 14 digits and the terminating zero fill the 15 characters of the buffer. A refused
        // subtotal leaves the buffer alone.
        if (r.Retorno == E::RetornoOk) Responde(Valor, TamanhoSubTotal, zeros(centavos, 14));
        return Retorno(r);
    });
}

int IniciaFechamentoCupom(const char *AcrescimoDesconto, const char *Tipo, const char *Valor)
{
    return Com([&](E &i) {
        const QString ad = Texto(AcrescimoDesconto);
        const auto v = Digitos(Texto(Valor), 14);
        if ((ad != u"A" && ad != u"D") || Texto(Tipo) != u"$" || !v) return Invalido;
        // The device takes one signed amount: "A" with 150 cents passes 150, "D" passes -150.
        // Percentages are not accepted by this entry point.
        return Retorno(i.IniciaFechamento(ad == u"A" ? *v : -*v));
    });
}

int EfetuaFormaPagamento(const char *FormaPagamento, const char *Valor)
{
    return Com([&](E &i) {
        const QString forma = Texto(FormaPagamento);
        const auto v = Digitos(Texto(Valor), 14);
        // The test for a blank name ignores padding, but the length limit counts it, and the name
        // is passed on untrimmed.
        if (forma.trimmed().isEmpty() || forma.size() > 16 || !v) return Invalido;
        return Retorno(i.EfetuaPagamento(forma, *v));
    });
}

int TerminaFechamentoCupom(const char *Mensagem)
{
    return Com([&](E &i) {
        const QString m = Texto(Mensagem);
        if (m.size() > 490) return Invalido;
        return Retorno(i.TerminaFechamento(m));
    });
}

// Totals (when not yet), pays what is due with one form and closes the open coupon.
int FechaCupomResumido(const char *FormaPagamento, const char *Mensagem)
{
    return Com([&](E &i) {
        const QString forma = Texto(FormaPagamento), m = Texto(Mensagem);
        // All texts are checked before the first command, so a message that is too long cannot
        // leave the coupon totalled but still open.
        if (forma.trimmed().isEmpty() || forma.size() > 16 || m.size() > 490) return Invalido;
        // A coupon whose closing has already begun skips this step, so the call can finish a
        // closing started through IniciaFechamentoCupom and EfetuaFormaPagamento.
        if (i.Estado().Documento == E::docCupom && i.Estado().Fase == E::fcVendendo) {
            const auto r = i.IniciaFechamento(0);
            // A refused step ends the call with that step's return code. Steps already carried out
            // are not undone.
            if (!r.ok()) return Retorno(r);
        }
        qint64 total = 0;
        i.SubTotal(&total);
        qint64 pago = 0;
        // Earlier payments count towards the total: with 5000 due and 2000 already paid, the form
        // receives the remaining 3000. When they cover the total, no payment is made and the given
        // form goes unused.
        for (const auto &p : i.Estado().Pagamentos) pago += p.Centavos;
        if (total > pago) {
            const auto r = i.EfetuaPagamento(forma, total - pago);
            if (!r.ok()) return Retorno(r);
        }
        return Retorno(i.TerminaFechamento(m));
    });
}

int CancelaCupom()
{
    return Com([](E &i) { return Retorno(i.CancelaCupom()); });
}

int NumeroCupom(char *Numero)
{
    // Six digits of the document counter and the terminating zero take up the seven characters of
    // the buffer.
    return texto(Numero, TamanhoNumeroCupom, [](E &i) { return zeros(i.Estado().Coo, 6); });
}

int AbreRelatorioGerencial()
{
    return Com([](E &i) {
        // The report opens with its first line; an open coupon is refused here already.
        if (i.Estado().Documento == E::docCupom) return Retorno(i.RelatorioGerencial(QString()));
        // With no coupon open this is just a query: no report is opened yet, and the first text
        // sent through RelatorioGerencial does that.
        return Retorno(i.Consulta());
    });
}

int RelatorioGerencial(const char *Texto_)
{
    return Com([&](E &i) {
        // The parameter carries an underscore because one named Texto would hide the helper Texto
        // that is called here.
        const QString t = Texto(Texto_);
        if (t.isEmpty() || t.size() > 618) return Invalido;
        return Retorno(i.RelatorioGerencial(t));
    });
}

int FechaRelatorioGerencial()
{
    return Com([](E &i) { return Retorno(i.FechaRelatorioGerencial()); });
}

int AbreComprovanteNaoFiscalVinculado(const char *FormaPagamento, const char *Valor, const char *Numero)
{
    return Com([&](E &i) {
        const QString forma = Texto(FormaPagamento), valor = Texto(Valor), numero = Texto(Numero);
        if (forma.trimmed().isEmpty() || forma.size() > 16) return Invalido;
        // An empty amount or coupon number is passed on as zero instead of being refused; other
        // text must parse. This amount is decimal text, so "12,50" means 1250 cents, unlike the
        // plain digit strings of cents elsewhere.
        const std::optional<qint64> v = valor.isEmpty() ? std::optional<qint64>(0) : decimal(valor);
        const std::optional<qint64> n = numero.isEmpty() ? std::optional<qint64>(0) : Digitos(numero, 6);
        if (!v || !n) return Invalido;
        return Retorno(i.AbreComprovanteVinculado(forma, *v, int(*n)));
    });
}

int UsaComprovanteNaoFiscalVinculado(const char *Texto_)
{
    return Com([&](E &i) {
        const QString t = Texto(Texto_);
        if (t.isEmpty() || t.size() > 618) return Invalido;
        return Retorno(i.UsaComprovanteVinculado(t));
    });
}

int FechaComprovanteNaoFiscalVinculado()
{
    return Com([](E &i) { return Retorno(i.FechaComprovanteVinculado()); });
}

int Suprimento(const char *Valor, const char *FormaPagamento)
{
    return Com([&](E &i) {
        const auto v = Digitos(Texto(Valor), 8);
        const QString forma = Texto(FormaPagamento);
        // The payment form may be empty here, whereas a payment needs a name.
        if (!v || forma.size() > 16) return Invalido;
        return Retorno(i.Suprimento(*v, forma));
    });
}

int Sangria(const char *Valor)
{
    return Com([&](E &i) {
        const auto v = Digitos(Texto(Valor), 8);
        if (!v) return Invalido;
        return Retorno(i.Sangria(*v));
    });
}

int LeituraX()
{
    return Com([](E &i) {
        const auto r = i.LeituraX();
        // The pending mark, which VerificaXPendente reports, is cleared only by a reading that
        // succeeded, so a failed one stays due.
        if (r.ok()) i.Falhas().XPendente = false;
        return Retorno(r);
    });
}

int ReducaoZ(const char *Data, const char *Hora)
{
    return Com([&](E &i) {
        // The date and time are accepted but not used: the device's clock follows the computer's.
        const QString d = Texto(Data), h = Texto(Hora);
        // Either text may be empty. A given date must exist in the calendar, but a time only needs
        // six digits, so "996099" passes.
        if ((!d.isEmpty() && !data6(d).isValid()) || (!h.isEmpty() && (!Digitos(h, 6) || h.size() != 6))) return Invalido;
        return Retorno(i.ReducaoZ());
    });
}

int RetornoAliquotas(char *Aliquotas)
{
    return texto(Aliquotas, TamanhoAliquotas, [](E &i) {
        QStringList l;
        // Slots keep their order, zero rates included, so the position in the list is the tax
        // index. Rates of 1800 and 700 give "1800,0700", and 15 of them take 74 characters of the
        // 80.
        for (const auto &a : i.Programacao().Aliquotas) l << zeros(a.Centesimos, 4);
        return l.join(u',');
    });
}

int VerificaIndiceAliquotasIss(char *Indices)
{
    return texto(Indices, TamanhoIndicesIss, [](E &i) {
        QStringList l;
        // Slots without a rate are skipped even if marked as ISS. The answer counts from 1, so
        // positions 0 and 3 give "01,04"; with no such slot the text is empty.
        for (int n = 0; n < 15; ++n)
            if (i.Programacao().Aliquotas[n].Centesimos > 0 && i.Programacao().Aliquotas[n].Iss) l << zeros(n + 1, 2);
        return l.join(u',');
    });
}

int VerificaFormasPagamento(char *Formas)
{
    return texto(Formas, TamanhoFormasPagamento, [](E &i) {
        QString t;
        // There is no separator, so a reader finds name n, counted from 0, at character 16 * n.
        // Cutting before padding matters, because leftJustified alone would let a longer name
        // shift all those after it.
        for (const QString &f : i.Programacao().FormasDePagamento) t += f.left(16).leftJustified(16, u' ');
        return t;
    });
}

// The library's totalizers 1 and 2 are the printer's cash-out and cash-in; 3 to 16 are the
// device's non-fiscal totalizers 1 to 14.
constexpr int PrimeiroProprio = 3;

int NomeiaTotalizadorNaoSujeitoIcms(int Indice, const char *Totalizador)
{
    return Com([&](E &i) {
        const QString nome = Texto(Totalizador);
        // A comma is refused because VerificaTotalizadoresNaoFiscaisEx separates the names with
        // commas. Indices 1 and 2 are refused as fixed totalizers.
        if (Indice < PrimeiroProprio || Indice > 16 || nome.trimmed().isEmpty() || nome.size() > 19 || nome.contains(u','))
            return Invalido;
        // Moves from the library's numbering to the device's: 3 becomes 1 and 16 becomes 14.
        return Retorno(i.NomeiaTotalizador(Indice - PrimeiroProprio + 1, nome));
    });
}

int VerificaTotalizadoresNaoFiscaisEx(char *Totalizadores)
{
    return texto(Totalizadores, TamanhoTotalizadores, [](E &i) {
        QStringList l;
        // Unnamed totalizers still take 19 blanks, so each name keeps its place: 14 names and 13
        // commas make 279 characters, within the buffer's 320.
        for (int n = 0; n < 14; ++n) l << i.Programacao().Totalizadores[size_t(n)].left(19).leftJustified(19, u' ');
        return l.join(u',');
    });
}

int RecebimentoNaoFiscal(const char *IndiceTotalizador, const char *Valor, const char *FormaPagamento)
{
    return Com([&](E &i) {
        const QString indice = Texto(IndiceTotalizador), forma = Texto(FormaPagamento);
        const auto n = Digitos(indice, 2);
        const auto v = Digitos(Texto(Valor), 14);
        // The index must be written with two digits, "03" and not "3". A payment form is required
        // even for totalizer 1, which then does not use it.
        if (!n || indice.size() != 2 || !v || *n < 1 || *n > 16 || forma.trimmed().isEmpty() || forma.size() > 16)
            return Invalido;
        if (*n == 1) return Retorno(i.Sangria(*v));
        if (*n == 2) return Retorno(i.Suprimento(*v, forma));
        return Retorno(i.RecebimentoNaoFiscal(int(*n) - PrimeiroProprio + 1, *v, forma));
    });
}

int VerificaXPendente(char *Flag)
{
    return flag(Flag, [](E &i) { return i.Falhas().XPendente; });
}

int VerificaZPendente(char *Flag)
{
    return flag(Flag, [](E &i) {
        const auto &e = i.Estado();
        // A reduction is also due when the day is still open but its date has passed: a day opened
        // on the 5th and queried on the 6th answers "1". The validity test is needed because a
        // null QDate compares as earlier than any real date.
        return e.Dia == E::dfReducaoPendente
               || (e.Dia == E::dfAberto && e.DataDoMovimento.isValid() && e.DataDoMovimento < i.DataHora().date());
    });
}

int AcionaGaveta()
{
    return Com([](E &i) { return Retorno(i.AcionaGaveta()); });
}

} // namespace

// Builds the table that ties exported names to the functions above. The macros take both the
// export name and the function from one word, so renaming a function also renames its export. The
// type given must match the function's signature.
QList<TEntradaDaBiblioteca> EntradasModelo20()
{
    QList<TEntradaDaBiblioteca> e;
    // Plain form only; plain and restaurant forms.
#define FI(tipo, nome) e << Entrada<tipo>("Daruma_FI_" #nome, &nome)
// Both exported names share one function, so a change to it affects the plain and the restaurant
// form alike.
#define FIR(tipo, nome) e << Entrada<tipo>("Daruma_FI_" #nome, &nome) << Entrada<tipo>("Daruma_FIR_" #nome, &nome)
    FI(TSemArgumentos, AbrePortaSerial);
    FI(TSemArgumentos, FechaPortaSerial);
    FIR(TStatus, RetornoImpressora);
    FIR(TBuffer, RetornaErroExtendido);
    FIR(TBuffer, VerificaEpromConectada);
    FIR(TBuffer, VersaoFirmware);
    FIR(TBuffer, NumeroSerie);
    FIR(TDoisBuffers, DataHoraImpressora);
    FIR(TBuffer, VerificaTruncamento);
    FIR(TDuasDatas, LeituraMemoriaFiscalData);
    FIR(TBuffer, StatusCupomFiscal);
    FIR(TBuffer, StatusRelatorioGerencial);
    FIR(TBuffer, StatusComprovanteNaoFiscalVinculado);
    FIR(TFlags, FlagsFiscais);
    FIR(TDoisBuffers, DataHoraReducao);
    FIR(TUmTexto, AbreCupom);
    FI(TVendeItem, VendeItem);
    FI(TVendeItem1Lin13Dig, VendeItem1Lin13Dig);
    FI(TUmTexto, CancelaItemGenerico);
    FIR(TBuffer, SubTotal);
    FIR(TTresTextos, IniciaFechamentoCupom);
    FIR(TDoisTextos, EfetuaFormaPagamento);
    FIR(TUmTexto, TerminaFechamentoCupom);
    FI(TDoisTextos, FechaCupomResumido);
    // Written out because the restaurant name differs from the function's, which FIR cannot
    // express.
    e << Entrada<TDoisTextos>("Daruma_FIR_FechaCupomRestauranteResumido", &FechaCupomResumido);
    FIR(TSemArgumentos, CancelaCupom);
    FIR(TBuffer, NumeroCupom);
    FI(TSemArgumentos, AbreRelatorioGerencial);
    FI(TUmTexto, RelatorioGerencial);
    FI(TSemArgumentos, FechaRelatorioGerencial);
    FIR(TTresTextos, AbreComprovanteNaoFiscalVinculado);
    FIR(TUmTexto, UsaComprovanteNaoFiscalVinculado);
    FIR(TSemArgumentos, FechaComprovanteNaoFiscalVinculado);
    FIR(TDoisTextos, Suprimento);
    FIR(TUmTexto, Sangria);
    FIR(TSemArgumentos, LeituraX);
    FIR(TDoisTextos, ReducaoZ);
    FIR(TBuffer, RetornoAliquotas);
    FIR(TBuffer, VerificaIndiceAliquotasIss);
    FIR(TBuffer, VerificaFormasPagamento);
    FI(TNomeiaTotalizador, NomeiaTotalizadorNaoSujeitoIcms);
    FI(TBuffer, VerificaTotalizadoresNaoFiscaisEx);
    FI(TTresTextos, RecebimentoNaoFiscal);
    FI(TBuffer, VerificaXPendente);
    FI(TBuffer, VerificaZPendente);
    FI(TSemArgumentos, AcionaGaveta);
#undef FI
#undef FIR
    return e;
}

} // namespace Plataforma
