// The model 2 library's restaurant entry points over the emulated fiscal printer, with the
// formats of the item arguments; the serial ones answer in the answer file.

#include "platform/BibliotecaFiscalModelo2.h"

#include "platform/BibliotecaFiscalTabelas.h"

#include <QtCore/QRegularExpression>

namespace Plataforma {

namespace {

using namespace Fachada;
using E = TImpressoraFiscalEmulada;

// Every validating lambda below answers this before it calls any method of the device, so a
// malformed argument leaves tables and coupon as they were.
constexpr int Invalido = E::RetornoParametroInvalido;


// A table: 1 to 4 digits (the serial functions take it plain, the others zero-filled).
std::optional<int> mesa(const char *Mesa)
{
    // Four digits reach at most 9999, so the narrowing to int loses nothing; a text that is not
    // such a number becomes nullopt, and callers must test that before dereferencing.
    const auto n = Digitos(Texto(Mesa), 4);
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

// Quantity "#0.000": digits, the decimal separator (comma or point), three decimals.
std::optional<qint64> quantidade(const QString &t)
{
    // Static, so the pattern is compiled once and reused by later calls. The separator and exactly
    // three decimals are mandatory: "2" and "2,5" are both refused.
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,6})[.,]([0-9]{3})$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    // Works in whole thousandths to keep floating point out of quantities: "12,050" gives 12 *
    // 1000 + 50 = 12050. The largest accepted text gives 999999999.
    return m.captured(1).toLongLong() * 1000 + m.captured(2).toLongLong();
}

// The item arguments after the table.
std::optional<E::TRegistroDeMesa> item(const char *Codigo, const char *Descricao, const char *Aliquota,
                                       const char *Quantidade, const char *ValorUnitario, const char *FlagDesconto,
                                       const char *Desconto)
{
    // Parses all the arguments first and judges them together, so the caller gets either a
    // complete record or nullopt, never a half-filled one.
    E::TRegistroDeMesa r;
    const auto codigo = Digitos(Texto(Codigo), 14);
    r.Descricao = Texto(Descricao);
    r.Aliquota = Texto(Aliquota);
    const auto q = quantidade(Texto(Quantidade));
    const auto preco = Digitos(Texto(ValorUnitario), 8);
    const QString flag = Texto(FlagDesconto);
    const auto desconto = Digitos(Texto(Desconto), 8);
    // The description is measured before it is trimmed, so padding blanks count towards the 17.
    // The rate needs exactly two characters, but what they are is not checked here.
    if (!codigo || r.Descricao.size() > 17 || r.Aliquota.size() != 2 || !q || !preco || !desconto) return std::nullopt;
    if (flag != u"D" && flag != u"A") return std::nullopt;
    // Rebuilt from the number rather than copied, so "123" and "00000000000123" both become
    // "00000000000123" and a sale and its cancellation carry the same code however the caller
    // padded it.
    r.Codigo = QStringLiteral("%1").arg(*codigo, 14, 10, QChar(u'0'));
    r.Descricao = r.Descricao.trimmed();
    r.Milesimos = *q;
    r.PrecoCentavos = *preco;
    r.DescontoCentavos = *desconto;
    // The amount is stored unsigned in DescontoCentavos for "D" and "A" alike; this flag alone
    // tells them apart.
    r.ComDesconto = flag == u"D";
    return r;
}

int AbreConferenciaMesa(const char *Mesa)
{
    return ComImpressora([&](E &i) {
        const auto m = mesa(Mesa);
        if (!m) return Invalido;
        return Retorno(i.AbreConferenciaMesa(*m));
    });
}

int AbreCupomRestaurante(const char *Mesa, const char *Consumidor)
{
    return ComImpressora([&](E &i) {
        const auto m = mesa(Mesa);
        const QString c = Texto(Consumidor);
        // An absent table is refused, but an empty consumer text passes and goes on to the device.
        if (!m || c.size() > 29) return Invalido;
        return Retorno(i.AbreCupomRestaurante(*m, c));
    });
}

int RegistraVenda(const char *Mesa, const char *Codigo, const char *Descricao, const char *Aliquota,
                  const char *Quantidade, const char *ValorUnitario, const char *FlagDesconto, const char *Desconto)
{
    return ComImpressora([&](E &i) {
        const auto m = mesa(Mesa);
        const auto r = item(Codigo, Descricao, Aliquota, Quantidade, ValorUnitario, FlagDesconto, Desconto);
        // Both optionals must be tested before the next line dereferences them. Whether the table
        // can take the sale is left to the device.
        if (!m || !r) return Invalido;
        return Retorno(i.RegistraVenda(*m, *r));
    });
}

int FechaConferenciaMesa(const char *AcrescimoDesconto, const char *TipoAcrescimoDesconto, const char *Valor)
{
    return ComImpressora([&](E &i) {
        const QString ad = Texto(AcrescimoDesconto);
        const auto v = Digitos(Texto(Valor), 14);
        // Only an amount in "$" is taken; any other type is refused. The letters are compared
        // exactly, so lower case fails too.
        if ((ad != u"A" && ad != u"D") || Texto(TipoAcrescimoDesconto) != u"$" || !v) return Invalido;
        // The device takes one signed amount: "A" with 500 passes 500, "D" with 500 passes -500.
        return Retorno(i.FechaConferenciaMesa(ad == u"A" ? *v : -*v));
    });
}

// Totals, pays and closes the open coupon in one go; the first refusal answers.
int fechaDeUmaVez(E &i, qint64 Acrescimo, const QString &Forma, std::optional<qint64> Pago, const QString &Mensagem)
{
    // The order matters: closing starts, then payment, then the final message. Nothing is undone
    // here on a refusal, so when the payment is refused the closing has already been started.
    auto r = i.IniciaFechamento(Acrescimo);
    if (!r.ok()) return Retorno(r);
    qint64 total = 0;
    i.SubTotal(&total);
    // Without an amount, the payment is the subtotal read after the closing began. A given 0 is
    // still a given amount and is not replaced by the total.
    r = i.EfetuaPagamento(Forma, Pago ? *Pago : total);
    if (!r.ok()) return Retorno(r);
    return Retorno(i.TerminaFechamento(Mensagem));
}

int FechaCupomRestaurante(const char *FormaPagamento, const char *AcrescimoDesconto, const char *TipoAcrescimoDesconto,
                          const char *ValorAcrescimoDesconto, const char *ValorPago, const char *Mensagem)
{
    return ComImpressora([&](E &i) {
        const QString forma = Texto(FormaPagamento), ad = Texto(AcrescimoDesconto);
        const auto v = Digitos(Texto(ValorAcrescimoDesconto), 14);
        const auto pago = Digitos(Texto(ValorPago), 14);
        const QString m = Texto(Mensagem);
        // Trimming serves only to refuse a blank payment name; the text is passed on untrimmed,
        // and its blanks count towards the 16 characters.
        if (forma.trimmed().isEmpty() || forma.size() > 16 || (ad != u"A" && ad != u"D")
            || Texto(TipoAcrescimoDesconto) != u"$" || !v || !pago || m.size() > 490)
            return Invalido;
        return fechaDeUmaVez(i, ad == u"A" ? *v : -*v, forma, pago, m);
    });
}

int FechaCupomResumidoRestaurante(const char *FormaPagamento, const char *Mensagem)
{
    return ComImpressora([&](E &i) {
        const QString forma = Texto(FormaPagamento), m = Texto(Mensagem);
        if (forma.trimmed().isEmpty() || forma.size() > 16 || m.size() > 490) return Invalido;
        // An adjustment of 0 means neither surcharge nor discount, and nullopt makes the payment
        // equal to the subtotal.
        return fechaDeUmaVez(i, 0, forma, std::nullopt, m);
    });
}

int CancelaVenda(const char *Mesa, const char *Codigo, const char *Descricao, const char *Aliquota,
                 const char *Quantidade, const char *ValorUnitario, const char *FlagDesconto, const char *Desconto)
{
    return ComImpressora([&](E &i) {
        const auto m = mesa(Mesa);
        // Uses the same parser as RegistraVenda, so repeating the arguments of a sale yields an
        // identical record for the device to cancel.
        const auto r = item(Codigo, Descricao, Aliquota, Quantidade, ValorUnitario, FlagDesconto, Desconto);
        if (!m || !r) return Invalido;
        return Retorno(i.CancelaVenda(*m, *r));
    });
}

// A serial answer: the device answers like any command, then its text goes to the answer file
// (unless a test asked the device to leave it out).
int respondeEmArquivo(E &i, const QString &Texto_)
{
    // The text was already built when the caller evaluated the argument, before this query runs;
    // if the query is refused, that text is simply dropped.
    const auto r = i.Consulta();
    // Both tests are needed, since a return code of success can come with a refused
    // acknowledgement. Either failure leaves the answer file unwritten.
    if (r.Retorno != E::RetornoOk || r.Ack != E::Ack) return Retorno(r);
    // A countdown: with 2, the next two accepted serial answers skip the file and still report the
    // device's result. Refused ones returned above and do not use it up.
    if (i.Falhas().SemArquivoDeRetorno > 0) {
        --i.Falhas().SemArquivoDeRetorno;
        return Retorno(r);
    }
    const int g = GravaRetorno(Texto_);
    // A failed write takes the place of the device's success, so the caller does not go on to read
    // an answer that was not written.
    return g == E::RetornoOk ? Retorno(r) : g;
}

int RegistroVendaSerial(const char *Mesa)
{
    return ComImpressora([&](E &i) {
        const auto m = mesa(Mesa);
        if (!m) return Invalido;
        return respondeEmArquivo(i, i.RegistroVendaSerial(*m));
    });
}

int TransferenciaMesa(const char *MesaOrigem, const char *MesaDestino)
{
    return ComImpressora([&](E &i) {
        const auto o = mesa(MesaOrigem), d = mesa(MesaDestino);
        // Only the format is checked; equal origin and destination tables pass through to the
        // device.
        if (!o || !d) return Invalido;
        return Retorno(i.TransferenciaMesa(*o, *d));
    });
}

int TransferenciaItem(const char *MesaOrigem, const char *Codigo, const char *Descricao, const char *Aliquota,
                      const char *Quantidade, const char *ValorUnitario, const char *FlagDesconto, const char *Desconto,
                      const char *MesaDestino)
{
    return ComImpressora([&](E &i) {
        const auto o = mesa(MesaOrigem), d = mesa(MesaDestino);
        const auto r = item(Codigo, Descricao, Aliquota, Quantidade, ValorUnitario, FlagDesconto, Desconto);
        if (!o || !d || !r) return Invalido;
        // The record goes between the two tables. Both tables are plain ints, so swapping them
        // would still compile and move the item the wrong way.
        return Retorno(i.TransferenciaItem(*o, *r, *d));
    });
}

int RelatorioMesasAbertas(int Tipo)
{
    return ComImpressora([&](E &i) {
        // 1 is the only type accepted; the device call takes no type, so the value is not passed
        // on.
        if (Tipo != 1) return Invalido;
        return Retorno(i.RelatorioMesasAbertas());
    });
}

int RelatorioMesasAbertasSerial()
{
    return ComImpressora([&](E &i) { return respondeEmArquivo(i, i.RelatorioMesasAbertasSerial()); });
}

int ImprimeCardapio()
{
    return ComImpressora([&](E &i) { return Retorno(i.ImprimeCardapio()); });
}

} // namespace

// The functions above have internal linkage, so this list is the only way to reach them from
// outside. A new entry point needs a line here, pairing its exported name with its declared type
// and its function.
QList<TEntradaDaBiblioteca> EntradasModelo2()
{
    return {
        Entrada<Modelo2::TAbreConferenciaMesa>("Bematech_FIR_AbreConferenciaMesa", &AbreConferenciaMesa),
        Entrada<Modelo2::TAbreCupomRestaurante>("Bematech_FIR_AbreCupomRestaurante", &AbreCupomRestaurante),
        Entrada<Modelo2::TRegistraVenda>("Bematech_FIR_RegistraVenda", &RegistraVenda),
        Entrada<Modelo2::TFechaConferenciaMesa>("Bematech_FIR_FechaConferenciaMesa", &FechaConferenciaMesa),
        Entrada<Modelo2::TFechaCupomRestaurante>("Bematech_FIR_FechaCupomRestaurante", &FechaCupomRestaurante),
        Entrada<Modelo2::TFechaCupomResumidoRestaurante>("Bematech_FIR_FechaCupomResumidoRestaurante",
                                                         &FechaCupomResumidoRestaurante),
        Entrada<Modelo2::TCancelaVenda>("Bematech_FIR_CancelaVenda", &CancelaVenda),
        Entrada<Modelo2::TRegistroVendaSerial>("Bematech_FIR_RegistroVendaSerial", &RegistroVendaSerial),
        Entrada<Modelo2::TTransferenciaMesa>("Bematech_FIR_TransferenciaMesa", &TransferenciaMesa),
        Entrada<Modelo2::TTransferenciaItem>("Bematech_FIR_TransferenciaItem", &TransferenciaItem),
        Entrada<Modelo2::TRelatorioMesasAbertas>("Bematech_FIR_RelatorioMesasAbertas", &RelatorioMesasAbertas),
        Entrada<Modelo2::TRelatorioMesasAbertasSerial>("Bematech_FIR_RelatorioMesasAbertasSerial",
                                                       &RelatorioMesasAbertasSerial),
        Entrada<Modelo2::TImprimeCardapio>("Bematech_FIR_ImprimeCardapio", &ImprimeCardapio),
    };
}

} // namespace Plataforma
