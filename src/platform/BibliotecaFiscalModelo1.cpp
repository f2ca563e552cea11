// The model 1 library's entry points over the emulated fiscal printer: each checks its
// arguments' formats (-2 when one is out of them), carries the command out on the device and
// writes its answer in the caller's blanks.

#include "platform/BibliotecaFiscalModelo1.h"

#include "platform/BibliotecaFiscalTabelas.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>

namespace Plataforma {

namespace {

using namespace Fachada;
using E = TImpressoraFiscalEmulada;

// Being an int, it lets the lambdas below mix it with Retorno(): a lambda without a declared
// return type needs the same type in each return.
constexpr int Invalido = E::RetornoParametroInvalido;


// The width is a minimum: zeros(50, 4) gives "0050", but a longer number is not cut here. Responde
// would then drop its last digits.
QString zeros(qint64 v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QChar(u'0')); }

// "ddmmyy" as a date of this century.
QDate data6(const QString &t)
{
    // Digitos refuses more than 6 characters and the size test refuses fewer. "310124" gives 31
    // January 2024; "310224" passes this test but gives an invalid QDate, which the caller must
    // check.
    if (!Digitos(t, 6) || t.size() != 6) return {};
    return QDate(2000 + t.mid(4, 2).toInt(), t.mid(2, 2).toInt(), t.left(2).toInt());
}

// Amount as "[digits],dd": ",50" and "10,50".
std::optional<qint64> valorComVirgula(const QString &t)
{
    // The comma and two decimals are required, the whole part is not: ",50" gives 50 cents and
    // "10,50" gives 1050, while "10" is refused. Twelve whole digits at most keep the result
    // within a qint64.
    static const QRegularExpression re(QStringLiteral("^([0-9]{0,12}),([0-9]{2})$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong();
}

// Sets the pattern of the query calls: the buffer is checked before the device is asked, and it is
// filled only when the device answers RetornoOk, so on failure the caller finds its own blanks
// there.
int VerificaEpromConectada(char *Flag)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Flag, Modelo1::TamanhoEpromConectada)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) Responde(Flag, Modelo1::TamanhoEpromConectada, QStringLiteral("1"));
        return Retorno(r);
    });
}

int DataHoraImpressora(char *Data, char *Hora)
{
    return ComImpressora([&](E &i) {
        // Both buffers are checked before either is written, so the caller does not get a date
        // without its time.
        if (!BufferValido(Data, Modelo1::TamanhoData) || !BufferValido(Hora, Modelo1::TamanhoHora)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) {
            // The clock is read once for both answers; two readings could fall on either side of
            // midnight.
            const QDateTime agora = i.DataHora();
            Responde(Data, Modelo1::TamanhoData, agora.toString(u"ddMMyy"));
            Responde(Hora, Modelo1::TamanhoHora, agora.toString(u"hhmmss"));
        }
        return Retorno(r);
    });
}

int LeituraMemoriaFiscalData(const char *DataInicial, const char *DataFinal)
{
    return ComImpressora([&](E &i) {
        // A null argument becomes an empty text, hence an invalid date. The order of the two dates
        // is not tested here.
        const QDate a = data6(Texto(DataInicial)), b = data6(Texto(DataFinal));
        if (!a.isValid() || !b.isValid()) return Invalido;
        return Retorno(i.LeituraMemoriaFiscal(a, b));
    });
}

int VerificaTruncamento(char *Flag)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Flag, Modelo1::TamanhoTruncamento)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk)
            Responde(Flag, Modelo1::TamanhoTruncamento, i.Programacao().Trunca ? QStringLiteral("1") : QStringLiteral("0"));
        return Retorno(r);
    });
}

int AbreCupom(const char *Consumidor)
{
    return ComImpressora([&](E &i) {
        const QString c = Texto(Consumidor);
        // An empty or null consumer is accepted; only the length is limited.
        if (c.size() > 29) return Invalido;
        return Retorno(i.AbreCupom(c));
    });
}

// Brings the driver's texts to the device's units: quantity in thousandths, price and discount in
// cents. Everything is checked before the device is called, so a refused item leaves the receipt
// unchanged.
int VendeItem(const char *Codigo, const char *Descricao, const char *Aliquota, const char *TipoQuantidade,
              const char *Quantidade, int CasasDecimais, const char *ValorUnitario, const char *TipoDesconto,
              const char *Desconto)
{
    return ComImpressora([&](E &i) {
        const QString codigo = Texto(Codigo), descricao = Texto(Descricao), aliquota = Texto(Aliquota);
        const QString tipo = Texto(TipoQuantidade), tipoDesconto = Texto(TipoDesconto);
        // Lengths are measured before trimming, so outer blanks count towards the limits. The rate
        // must have exactly two characters, but they need not be digits.
        if (codigo.trimmed().isEmpty() || codigo.size() > 13 || descricao.size() > 29 || aliquota.size() != 2)
            return Invalido;
        std::optional<qint64> q;
        // Both kinds end in thousandths: "I" with "0002" gives 2000, and "F" with "0001500" gives
        // 1500, that is 1.5 units.
        if (tipo == u"I") {
            q = Digitos(Texto(Quantidade), 4);
            if (q) *q *= 1000;
        } else if (tipo == u"F") {
            q = Digitos(Texto(Quantidade), 7);
        } else return Invalido;
        if (!q) return Invalido;
        if (CasasDecimais != 2 && CasasDecimais != 3) return Invalido;
        // The extra decimal brings one more digit, so the whole part keeps at most 6 digits in
        // both forms.
        auto preco = Digitos(Texto(ValorUnitario), CasasDecimais == 2 ? 8 : 9);
        if (!preco) return Invalido;
        // Three decimals: the device keeps cents, rounding the thousandth.
        if (CasasDecimais == 3) *preco = (*preco + 5) / 10;
        if (tipoDesconto != u"$" && tipoDesconto != u"%") return Invalido;
        // With "$" the text is an amount in cents; with "%" it is hundredths of a percent, so
        // "1000" means 10.00%.
        auto desconto = Digitos(Texto(Desconto), tipoDesconto == u"$" ? 8 : 4);
        if (!desconto) return Invalido;
        qint64 descontoCentavos = *desconto;
        if (tipoDesconto == u"%") {
            // Both divisions round half up. With 1500 thousandths at 1000 cents, bruto is (1500000
            // + 500) / 1000 = 1500; a discount of 1000 then gives (1500000 + 5000) / 10000 = 150
            // cents. The digit limits above keep these products within a qint64.
            const qint64 bruto = (*q * *preco + 500) / 1000;
            descontoCentavos = (bruto * *desconto + 5000) / 10000;
        }
        return Retorno(i.VendeItem(codigo.trimmed(), descricao.trimmed(), aliquota, *q, *preco, descontoCentavos));
    });
}

int CancelaItemGenerico(const char *NumeroItem)
{
    return ComImpressora([&](E &i) {
        // Leading zeros are optional: "7" and "007" both mean item 7. Zero passes this check and
        // goes to the device.
        const auto n = Digitos(Texto(NumeroItem), 3);
        if (!n) return Invalido;
        return Retorno(i.CancelaItem(int(*n)));
    });
}

int SubTotal(char *Valor)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Valor, Modelo1::TamanhoSubTotal)) return Invalido;
        qint64 centavos = 0;
        const auto r = i.SubTotal(&centavos);
        // The answer is in cents without a separator: 1050 gives "00000000001050".
        if (r.Retorno == E::RetornoOk) Responde(Valor, Modelo1::TamanhoSubTotal, zeros(centavos, 14));
        return Retorno(r);
    });
}

// The device takes one signed amount in cents, so the percentage is worked out here from the
// current subtotal.
int IniciaFechamentoCupom(const char *AcrescimoDesconto, const char *TipoAcrescimoDesconto, const char *Valor)
{
    return ComImpressora([&](E &i) {
        const QString ad = Texto(AcrescimoDesconto), tipo = Texto(TipoAcrescimoDesconto);
        if (ad != u"A" && ad != u"D") return Invalido;
        std::optional<qint64> v;
        if (tipo == u"$") v = Digitos(Texto(Valor), 14);
        else if (tipo == u"%") {
            // Hundredths of a percent again: on a subtotal of 2000 cents, "1000" gives (2000000 +
            // 5000) / 10000 = 200 cents.
            v = Digitos(Texto(Valor), 4);
            if (v) {
                qint64 sub = 0;
                i.SubTotal(&sub);
                *v = (sub * *v + 5000) / 10000;
            }
        } else return Invalido;
        if (!v) return Invalido;
        // The sign carries the choice: 200 with "A" is passed as 200, with "D" as -200.
        return Retorno(i.IniciaFechamento(ad == u"A" ? *v : -*v));
    });
}

// One body for the two exported payment calls, so a change here affects both.
int efetuaPagamento(const char *FormaPagamento, const char *Valor)
{
    return ComImpressora([&](E &i) {
        const QString forma = Texto(FormaPagamento);
        const auto v = Digitos(Texto(Valor), 14);
        // The name must hold something besides blanks, yet it is passed on untrimmed. An empty
        // value is refused, because Digitos does not read it as zero.
        if (forma.trimmed().isEmpty() || forma.size() > 16 || !v) return Invalido;
        return Retorno(i.EfetuaPagamento(forma, *v));
    });
}

int EfetuaFormaPagamento(const char *FormaPagamento, const char *Valor) { return efetuaPagamento(FormaPagamento, Valor); }
int EfetuaFormaPagamentoImpAntiga(const char *FormaPagamento, const char *Valor)
{
    return efetuaPagamento(FormaPagamento, Valor);
}

int TerminaFechamentoCupom(const char *Mensagem)
{
    return ComImpressora([&](E &i) {
        const QString m = Texto(Mensagem);
        // An empty message is allowed, unlike the empty block refused by RelatorioGerencial.
        if (m.size() > 490) return Invalido;
        return Retorno(i.TerminaFechamento(m));
    });
}

int NumeroCupom(char *Numero)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Numero, Modelo1::TamanhoNumeroCupom)) return Invalido;
        const auto r = i.Consulta();
        // The counter is read after the query has succeeded; 123 is answered as "000123".
        if (r.Retorno == E::RetornoOk) Responde(Numero, Modelo1::TamanhoNumeroCupom, zeros(i.Estado().Coo, 6));
        return Retorno(r);
    });
}

int CancelaCupom()
{
    return ComImpressora([&](E &i) { return Retorno(i.CancelaCupom()); });
}

// A report or receipt call carries at most a block of lines: 570 characters and the line
// that passed them.
constexpr int MaximoDoBloco = 618;

int RelatorioGerencial(const char *Texto_)
{
    return ComImpressora([&](E &i) {
        const QString t = Texto(Texto_);
        // A block of 618 characters passes and one of 619 is refused, so longer texts must be
        // split over several calls. An empty block is refused too.
        if (t.isEmpty() || t.size() > MaximoDoBloco) return Invalido;
        return Retorno(i.RelatorioGerencial(t));
    });
}

int FechaRelatorioGerencial()
{
    return ComImpressora([&](E &i) { return Retorno(i.FechaRelatorioGerencial()); });
}

int AbreComprovanteNaoFiscalVinculado(const char *FormaPagamento, const char *Valor, const char *Numero)
{
    return ComImpressora([&](E &i) {
        const QString forma = Texto(FormaPagamento), valor = Texto(Valor), numero = Texto(Numero);
        if (forma.trimmed().isEmpty() || forma.size() > 16) return Invalido;
        // Value and number are optional: an empty or null text becomes 0, while a text that is
        // present but malformed gives nullopt and is refused.
        std::optional<qint64> v = valor.isEmpty() ? std::optional<qint64>(0) : Digitos(valor, 14);
        std::optional<qint64> n = numero.isEmpty() ? std::optional<qint64>(0) : Digitos(numero, 6);
        if (!v || !n) return Invalido;
        return Retorno(i.AbreComprovanteVinculado(forma, *v, int(*n)));
    });
}

int UsaComprovanteNaoFiscalVinculado(const char *Texto_)
{
    return ComImpressora([&](E &i) {
        const QString t = Texto(Texto_);
        if (t.isEmpty() || t.size() > MaximoDoBloco) return Invalido;
        return Retorno(i.UsaComprovanteVinculado(t));
    });
}

int FechaComprovanteNaoFiscalVinculado()
{
    return ComImpressora([&](E &i) { return Retorno(i.FechaComprovanteVinculado()); });
}

int Suprimento(const char *Valor, const char *FormaPagamento)
{
    return ComImpressora([&](E &i) {
        // The amount comes with a comma here and in Sangria, "10,50", not as the bare digits the
        // payment calls take. The payment form may be empty.
        const auto v = valorComVirgula(Texto(Valor));
        const QString forma = Texto(FormaPagamento);
        if (!v || forma.size() > 16) return Invalido;
        return Retorno(i.Suprimento(*v, forma));
    });
}

int Sangria(const char *Valor)
{
    return ComImpressora([&](E &i) {
        const auto v = valorComVirgula(Texto(Valor));
        if (!v) return Invalido;
        return Retorno(i.Sangria(*v));
    });
}

int LeituraX()
{
    return ComImpressora([&](E &i) { return Retorno(i.LeituraX()); });
}

int ReducaoZ(const char *Data, const char *Hora)
{
    return ComImpressora([&](E &i) {
        // The date and time to set the clock to are accepted but not used: the device's clock
        // follows the computer's.
        const QString d = Texto(Data), h = Texto(Hora);
        // Only the lengths are checked; empty or null texts pass.
        if (d.size() > 10 || h.size() > 8) return Invalido;
        return Retorno(i.ReducaoZ());
    });
}

// Reports the answer the device stored last, without a new query. The return value is RetornoOk
// even when that answer records a failure, so the caller must look at the three numbers.
int RetornoImpressora(int *Ack, int *St1, int *St2)
{
    return ComImpressora([&](E &i) {
        if (!Ack || !St1 || !St2) return Invalido;
        const auto r = i.UltimaResposta();
        *Ack = r.Ack;
        *St1 = r.St1;
        *St2 = r.St2;
        // The cast keeps this return an int, as Invalido is, for the lambda's deduced type.
        return int(E::RetornoOk);
    });
}

int VerificaEstadoImpressora(int *Ack, int *St1, int *St2)
{
    return ComImpressora([&](E &i) {
        if (!Ack || !St1 || !St2) return Invalido;
        int s1 = 0, s2 = 0;
        // Unlike RetornoImpressora, this asks the device now. Ack is copied only when that
        // succeeds and is 0 otherwise; the two status numbers start at 0.
        const auto r = i.VerificaEstado(&s1, &s2);
        *Ack = r.Retorno == E::RetornoOk ? r.Ack : 0;
        *St1 = s1;
        *St2 = s2;
        return Retorno(r);
    });
}

int RetornoAliquotas(char *Aliquotas)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Aliquotas, Modelo1::TamanhoAliquotas)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) {
            QStringList l;
            // Each slot is listed, the zero ones too, so a rate's position in the list is its
            // slot: 1800 gives "1800", 500 gives "0500".
            for (const auto &a : i.Programacao().Aliquotas) l << zeros(a.Centesimos, 4);
            Responde(Aliquotas, Modelo1::TamanhoAliquotas, l.join(u','));
        }
        return Retorno(r);
    });
}

// Answers 16 fixed records of 58 characters, 928 in all: name (16), total (20), last payment (20),
// one flag character and one blank. Readers find the fields by position, so the widths must not
// change.
int VerificaFormasPagamento(char *Formas)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Formas, Modelo1::TamanhoFormasPagamento)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) {
            QString t;
            const auto &p = i.Programacao();
            const auto &e = i.Estado();
            for (int n = 0; n < 16; ++n) {
                // Payments number the forms from 1 and the loop does not stop at a match, so the
                // last payment in the list with this form wins. A form without payments stays at
                // 0.
                qint64 ultimo = 0;
                for (const auto &pg : e.Pagamentos)
                    if (pg.Forma == n + 1) ultimo = pg.Centavos;
                t += p.FormasDePagamento[n].left(16).leftJustified(16, u' ');
                // A negative total is shown as 0, because a minus sign would break a field meant
                // to hold digits only.
                t += zeros(qMax<qint64>(0, e.TotaisDasFormas[n]), 20);
                t += zeros(ultimo, 20);
                t += n == 0 ? u'0' : u'1';
                t += u' ';
            }
            Responde(Formas, Modelo1::TamanhoFormasPagamento, t);
        }
        return Retorno(r);
    });
}

int VerificaIndiceAliquotasIss(char *Indices)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Indices, Modelo1::TamanhoIndicesIss)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) {
            QStringList l;
            // Slots are numbered from 1 in the answer: marked slots 3 and 7 give "03,07". A slot
            // with a zero rate is skipped even when marked, and with none left the answer is all
            // blanks.
            for (int n = 0; n < 15; ++n)
                if (i.Programacao().Aliquotas[n].Centesimos > 0 && i.Programacao().Aliquotas[n].Iss) l << zeros(n + 1, 2);
            Responde(Indices, Modelo1::TamanhoIndicesIss, l.join(u','));
        }
        return Retorno(r);
    });
}

int VersaoFirmware(char *Versao)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Versao, Modelo1::TamanhoFirmware)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) Responde(Versao, Modelo1::TamanhoFirmware, i.Programacao().Firmware);
        return Retorno(r);
    });
}

int AcionaGaveta()
{
    return ComImpressora([&](E &i) { return Retorno(i.AcionaGaveta()); });
}

int NumeroSerie(char *Numero)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Numero, Modelo1::TamanhoNumeroSerie)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) Responde(Numero, Modelo1::TamanhoNumeroSerie, i.Programacao().NumeroDeSerie);
        return Retorno(r);
    });
}

int NomeiaTotalizadorNaoSujeitoIcms(int Indice, const char *Totalizador)
{
    return ComImpressora([&](E &i) {
        const QString nome = Texto(Totalizador);
        // A comma inside a name would split it in the comma-separated list of
        // VerificaTotalizadoresNaoFiscais, which also cuts names at 19 characters.
        if (Indice < 1 || Indice > 16 || nome.trimmed().isEmpty() || nome.size() > 19 || nome.contains(u','))
            return Invalido;
        return Retorno(i.NomeiaTotalizador(Indice, nome));
    });
}

int VerificaTotalizadoresNaoFiscais(char *Totalizadores)
{
    return ComImpressora([&](E &i) {
        if (!BufferValido(Totalizadores, Modelo1::TamanhoTotalizadores)) return Invalido;
        const auto r = i.Consulta();
        if (r.Retorno == E::RetornoOk) {
            QStringList l;
            // The padding gives every name the same width, so with its comma each takes 20
            // characters and name n starts at position 20 * (n - 1).
            for (const QString &t : i.Programacao().Totalizadores) l << t.left(19).leftJustified(19, u' ');
            Responde(Totalizadores, Modelo1::TamanhoTotalizadores, l.join(u','));
        }
        return Retorno(r);
    });
}

int RecebimentoNaoFiscal(const char *IndiceTotalizador, const char *Valor, const char *FormaPagamento)
{
    return ComImpressora([&](E &i) {
        const QString indice = Texto(IndiceTotalizador), forma = Texto(FormaPagamento);
        const auto n = Digitos(indice, 2);
        const auto v = Digitos(Texto(Valor), 14);
        // Digitos alone would accept "3"; the size test insists on two digits, "03".
        if (!n || indice.size() != 2 || !v || forma.trimmed().isEmpty() || forma.size() > 16) return Invalido;
        return Retorno(i.RecebimentoNaoFiscal(int(*n), *v, forma));
    });
}

int MonitoramentoPapel(int *Linhas)
{
    return ComImpressora([&](E &i) {
        if (!Linhas) return Invalido;
        qint64 l = 0;
        // The device counts in 64 bits, so the value is capped at the largest int instead of
        // wrapping. It is stored whatever the return code, as 0 when the device set nothing.
        const auto r = i.MonitoramentoPapel(&l);
        *Linhas = int(qMin<qint64>(l, std::numeric_limits<int>::max()));
        return Retorno(r);
    });
}

} // namespace

// Naming the type in each Entrada makes a function of another signature fail to compile, and it
// stores the type that CarregaFuncao later compares. An entry point missing from this list cannot
// be found by name.
QList<TEntradaDaBiblioteca> EntradasModelo1()
{
    // The driver binds them in this order.
    return {
        Entrada<Modelo1::TVerificaEpromConectada>("Bematech_FI_VerificaEpromConectada", &VerificaEpromConectada),
        Entrada<Modelo1::TDataHoraImpressora>("Bematech_FI_DataHoraImpressora", &DataHoraImpressora),
        Entrada<Modelo1::TLeituraMemoriaFiscalData>("Bematech_FI_LeituraMemoriaFiscalData", &LeituraMemoriaFiscalData),
        Entrada<Modelo1::TVerificaTruncamento>("Bematech_FI_VerificaTruncamento", &VerificaTruncamento),
        Entrada<Modelo1::TAbreCupom>("Bematech_FI_AbreCupom", &AbreCupom),
        Entrada<Modelo1::TVendeItem>("Bematech_FI_VendeItem", &VendeItem),
        Entrada<Modelo1::TCancelaItemGenerico>("Bematech_FI_CancelaItemGenerico", &CancelaItemGenerico),
        Entrada<Modelo1::TSubTotal>("Bematech_FI_SubTotal", &SubTotal),
        Entrada<Modelo1::TIniciaFechamentoCupom>("Bematech_FI_IniciaFechamentoCupom", &IniciaFechamentoCupom),
        Entrada<Modelo1::TEfetuaFormaPagamento>("Bematech_FI_EfetuaFormaPagamento", &EfetuaFormaPagamento),
        Entrada<Modelo1::TEfetuaFormaPagamentoImpAntiga>("Bematech_FI_EfetuaFormaPagamentoImpAntiga", &EfetuaFormaPagamentoImpAntiga),
        Entrada<Modelo1::TTerminaFechamentoCupom>("Bematech_FI_TerminaFechamentoCupom", &TerminaFechamentoCupom),
        Entrada<Modelo1::TNumeroCupom>("Bematech_FI_NumeroCupom", &NumeroCupom),
        Entrada<Modelo1::TCancelaCupom>("Bematech_FI_CancelaCupom", &CancelaCupom),
        Entrada<Modelo1::TRelatorioGerencial>("Bematech_FI_RelatorioGerencial", &RelatorioGerencial),
        Entrada<Modelo1::TFechaRelatorioGerencial>("Bematech_FI_FechaRelatorioGerencial", &FechaRelatorioGerencial),
        Entrada<Modelo1::TAbreComprovanteNaoFiscalVinculado>("Bematech_FI_AbreComprovanteNaoFiscalVinculado", &AbreComprovanteNaoFiscalVinculado),
        Entrada<Modelo1::TUsaComprovanteNaoFiscalVinculado>("Bematech_FI_UsaComprovanteNaoFiscalVinculado", &UsaComprovanteNaoFiscalVinculado),
        Entrada<Modelo1::TFechaComprovanteNaoFiscalVinculado>("Bematech_FI_FechaComprovanteNaoFiscalVinculado", &FechaComprovanteNaoFiscalVinculado),
        Entrada<Modelo1::TSuprimento>("Bematech_FI_Suprimento", &Suprimento),
        Entrada<Modelo1::TSangria>("Bematech_FI_Sangria", &Sangria),
        Entrada<Modelo1::TLeituraX>("Bematech_FI_LeituraX", &LeituraX),
        Entrada<Modelo1::TReducaoZ>("Bematech_FI_ReducaoZ", &ReducaoZ),
        Entrada<Modelo1::TRetornoImpressora>("Bematech_FI_RetornoImpressora", &RetornoImpressora),
        Entrada<Modelo1::TVerificaEstadoImpressora>("Bematech_FI_VerificaEstadoImpressora", &VerificaEstadoImpressora),
        Entrada<Modelo1::TRetornoAliquotas>("Bematech_FI_RetornoAliquotas", &RetornoAliquotas),
        Entrada<Modelo1::TVerificaFormasPagamento>("Bematech_FI_VerificaFormasPagamento", &VerificaFormasPagamento),
        Entrada<Modelo1::TVerificaIndiceAliquotasIss>("Bematech_FI_VerificaIndiceAliquotasIss", &VerificaIndiceAliquotasIss),
        Entrada<Modelo1::TVersaoFirmware>("Bematech_FI_VersaoFirmware", &VersaoFirmware),
        Entrada<Modelo1::TAcionaGaveta>("Bematech_FI_AcionaGaveta", &AcionaGaveta),
        Entrada<Modelo1::TNumeroSerie>("Bematech_FI_NumeroSerie", &NumeroSerie),
        Entrada<Modelo1::TNomeiaTotalizadorNaoSujeitoIcms>("Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms", &NomeiaTotalizadorNaoSujeitoIcms),
        Entrada<Modelo1::TVerificaTotalizadoresNaoFiscais>("Bematech_FI_VerificaTotalizadoresNaoFiscais", &VerificaTotalizadoresNaoFiscais),
        Entrada<Modelo1::TRecebimentoNaoFiscal>("Bematech_FI_RecebimentoNaoFiscal", &RecebimentoNaoFiscal),
        Entrada<Modelo1::TMonitoramentoPapel>("Bematech_FI_MonitoramentoPapel", &MonitoramentoPapel),
    };
}

} // namespace Plataforma
