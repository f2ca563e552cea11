// The model 21 library's restaurant entry points over the emulated fiscal printer: the menu,
// the tables, the counter coupon; the serial ones answer in the answer file.

#include "platform/BibliotecaFiscalModelo21.h"

#include "platform/BibliotecaFiscalTabelas.h"

#include <QtCore/QRegularExpression>

namespace Plataforma {

namespace {

using namespace Fachada;
using namespace Modelo21;
using E = TImpressoraFiscalEmulada;

// The answer to an argument that fails its format check. The entry points below return it before
// they call the device method, so a refused call changes nothing on the printer.
constexpr int Invalido = E::RetornoParametroInvalido;

// Runs the body on the device registered for the model 20 library name, because both models live
// in the same library and so must share one emulated printer.
int Com(const std::function<int(E &)> &Corpo) { return ComImpressoraDe(Modelo20::Biblioteca, Corpo); }

// A table or a product code: 1 to 4 digits.
std::optional<int> numero(const char *Texto_)
{
    // Four digits reach 9999 at most, so the narrowing to int below loses nothing. "0" is accepted
    // here; the functions that need a real table number test for it themselves.
    const auto n = Digitos(Texto(Texto_), 4);
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

// A decimal text with up to Casas decimals (comma or point), in units of 10^-Casas.
std::optional<qint64> decimal(const char *Texto_, int Casas)
{
    // The whole part stops at 9 digits so that the scaled result stays far inside qint64. A
    // separator must be followed by at least one digit: "12," is refused, and so are an empty
    // text, a sign and too many decimals.
    const QRegularExpression re(QStringLiteral("^([0-9]{1,9})(?:[.,]([0-9]{1,%1}))?$").arg(Casas));
    const auto m = re.match(Texto(Texto_));
    if (!m.hasMatch()) return std::nullopt;
    qint64 escala = 1;
    for (int i = 0; i < Casas; ++i) escala *= 10;
    // The decimals are filled with zeros on the right before conversion, so their place value
    // holds: with Casas 3, "1,5" gives 1 * 1000 + 500 = 1500. Without decimals the empty capture
    // becomes "000" and adds nothing.
    return m.captured(1).toLongLong() * escala + m.captured(2).leftJustified(Casas, u'0').toLongLong();
}

// Accepts only discount type "D" with an amount of up to two decimals. Centavos is written only on
// success, so the caller's value survives a refusal.
bool desconto(const char *Tipo, const char *Valor, qint64 &Centavos)
{
    const auto v = decimal(Valor, 2);
    if (Texto(Tipo) != u"D" || !v) return false;
    Centavos = *v;
    return true;
}

// A serial answer: the device answers like any command, then its text goes to the answer file
// (unless a test asked the device to leave it out).
int respondeEmArquivo(E &i, const QString &Texto_)
{
    // The text was already composed by the caller, but it is written only after the status query
    // succeeds. On a failed query the answer file is not touched, so a file from an earlier call
    // may still be there.
    const auto r = i.Consulta();
    if (r.Retorno != E::RetornoOk || r.Ack != E::Ack) return Retorno(r);
    // A countdown of answers to leave out: with 2, the next two serial calls that pass the status
    // query report the device's result but write no file.
    if (i.Falhas().SemArquivoDeRetorno > 0) {
        --i.Falhas().SemArquivoDeRetorno;
        return Retorno(r);
    }
    // The folder comes from the model 20 ini file and section. A failed write replaces the
    // device's good result, so the caller does not go on to read a file that was not written.
    const int g = GravaRetorno(Texto_, Modelo20::Biblioteca, Modelo20::ArquivoIni, Modelo20::SecaoIni);
    return g == E::RetornoOk ? Retorno(r) : g;
}

int ConferenciaMesa(const char *Mesa, const char *Texto_)
{
    return Com([&](E &i) {
        const auto m = numero(Mesa);
        // The limit counts characters of the decoded text: 490 pass, 491 are refused.
        if (!m || Texto(Texto_).size() > 490) return Invalido;
        return Retorno(i.ConferenciaMesa(*m, Texto(Texto_)));
    });
}

int FechaConferenciaMesa(const char *Mesa)
{
    return Com([&](E &i) {
        if (!numero(Mesa)) return Invalido;
        return Retorno(i.FechaConferenciaMesa(0));
    });
}

int ZeraCardapio()
{
    return Com([](E &i) { return Retorno(i.ZeraCardapio()); });
}

int CardapioSerial()
{
    return Com([](E &i) { return respondeEmArquivo(i, i.CardapioSerial()); });
}

int AdicionaProdutoCardapio(const char *Codigo, const char *Preco, const char *Aliquota, const char *Descricao)
{
    return Com([&](E &i) {
        const auto c = numero(Codigo);
        const auto p = decimal(Preco, 2);
        const QString a = Texto(Aliquota), d = Texto(Descricao);
        // The tax index needs exactly two characters, while the description may be anything from
        // empty to 20. The price goes on in cents: "12,5" becomes 1250.
        if (!c || !p || a.size() != 2 || d.size() > 20) return Invalido;
        return Retorno(i.AdicionaProdutoCardapio(*c, *p, a, d));
    });
}

int CancelarVenda(const char *Mesa, const char *Codigo, const char *Quantidade, const char *Tipo, const char *Desconto)
{
    return Com([&](E &i) {
        const auto m = numero(Mesa), c = numero(Codigo);
        const auto q = decimal(Quantidade, 3);
        qint64 d = 0;
        // Quantities go to the device in thousandths and the discount in cents: "1,5" and "0,50"
        // become 1500 and 50. Table 0 is not refused here, unlike in RegistrarVenda.
        if (!m || !c || !q || !desconto(Tipo, Desconto, d)) return Invalido;
        return Retorno(i.CancelaVendaDoCardapio(*m, *c, *q, d));
    });
}

int AbreCupomRestaurante(const char *Mesa)
{
    return Com([&](E &i) {
        const auto m = numero(Mesa);
        // numero lets "0" through, so table 0 has to be refused separately.
        if (!m || *m < 1) return Invalido;
        return Retorno(i.AbreCupomRestaurante(*m, QString()));
    });
}

int RegistrarVenda(const char *Mesa, const char *Codigo, const char *Quantidade, const char *Tipo, const char *Desconto)
{
    return Com([&](E &i) {
        const auto m = numero(Mesa), c = numero(Codigo);
        const auto q = decimal(Quantidade, 3);
        qint64 d = 0;
        // The dereference of m is guarded by the test before it, and desconto comes last, so d is
        // filled only when every other field is valid.
        if (!m || *m < 1 || !c || !q || !desconto(Tipo, Desconto, d)) return Invalido;
        return Retorno(i.RegistraVendaDoCardapio(*m, *c, *q, d));
    });
}

int AbreCupomBalcao()
{
    return Com([](E &i) { return Retorno(i.AbreCupomBalcao()); });
}

int VendeItemBalcao(const char *Codigo, const char *Quantidade, const char *Tipo, const char *Desconto)
{
    return Com([&](E &i) {
        const auto c = numero(Codigo);
        const auto q = decimal(Quantidade, 3);
        qint64 d = 0;
        if (!c || !q || !desconto(Tipo, Desconto, d)) return Invalido;
        return Retorno(i.VendeItemBalcao(*c, *q, d));
    });
}

int CancelaItemBalcao(const char *Item)
{
    return Com([&](E &i) {
        const QString t = Texto(Item);
        const auto n = Digitos(t, 3);
        // Digitos also takes shorter numbers, so the length is tested as well: "007" is item 7,
        // while "7" is refused.
        if (!n || t.size() != 3) return Invalido;
        return Retorno(i.CancelaItem(int(*n)));
    });
}

int RegistroVendaSerial(const char *Mesa)
{
    return Com([&](E &i) {
        const auto m = numero(Mesa);
        if (!m) return Invalido;
        return respondeEmArquivo(i, i.RegistroDaMesaSerial(*m));
    });
}

int TranferirMesa(const char *Origem, const char *Destino)
{
    return Com([&](E &i) {
        const auto o = numero(Origem), d = numero(Destino);
        // Only the format of the two tables is checked here; equal or unused tables are left for
        // the device to judge.
        if (!o || !d) return Invalido;
        return Retorno(i.TransferenciaMesa(*o, *d));
    });
}

int TranferirVenda(const char *Origem, const char *Destino, const char *Codigo, const char *Quantidade,
                   const char *Tipo, const char *Desconto)
{
    return Com([&](E &i) {
        const auto o = numero(Origem), de = numero(Destino), c = numero(Codigo);
        const auto q = decimal(Quantidade, 3);
        const auto d = decimal(Desconto, 2);
        // A transfer carries type "0" instead of "D", which is why the discount is read with
        // decimal directly and not through desconto.
        if (!o || !de || !c || !q || !d || Texto(Tipo) != u"0") return Invalido;
        return Retorno(i.TransfereVendaDoCardapio(*o, *de, *c, *q, *d));
    });
}

int LimparMesa(const char *Mesa)
{
    return Com([&](E &i) {
        const auto m = numero(Mesa);
        if (!m) return Invalido;
        return Retorno(i.LimpaMesa(*m));
    });
}

int RelatorioMesasAbertas()
{
    return Com([](E &i) { return Retorno(i.RelatorioMesasAbertas()); });
}

int RelatorioMesasAbertasSerial()
{
    return Com([](E &i) { return respondeEmArquivo(i, i.MesasAbertasEmGruposDeTres()); });
}

int ImprimeCardapio()
{
    return Com([](E &i) { return Retorno(i.ImprimeCardapio()); });
}

} // namespace

// Binds each exported name to its function. The template argument is the signature callers cast
// to, so it has to match the alias in the header. Callers find a function by this text, so its
// spelling, "Tranferir" included, is part of the interface.
QList<TEntradaDaBiblioteca> EntradasModelo21()
{
    return {
        Entrada<Modelo20::TDoisTextos>("Daruma_FIR_ConferenciaMesa", &ConferenciaMesa),
        Entrada<Modelo20::TUmTexto>("Daruma_FIR_FechaConferenciaMesa", &FechaConferenciaMesa),
        Entrada<Modelo20::TSemArgumentos>("Daruma_FIR_ZeraCardapio", &ZeraCardapio),
        Entrada<Modelo20::TSemArgumentos>("Daruma_FIR_CardapioSerial", &CardapioSerial),
        Entrada<TProdutoCardapio>("Daruma_FIR_AdicionaProdutoCardapio", &AdicionaProdutoCardapio),
        Entrada<TVendaDaMesa>("Daruma_FIR_CancelarVenda", &CancelarVenda),
        Entrada<Modelo20::TUmTexto>("Daruma_FIR_AbreCupomRestaurante", &AbreCupomRestaurante),
        Entrada<TVendaDaMesa>("Daruma_FIR_RegistrarVenda", &RegistrarVenda),
        Entrada<Modelo20::TSemArgumentos>("Daruma_FIR_AbreCupomBalcao", &AbreCupomBalcao),
        Entrada<TVendaBalcao>("Daruma_FIR_VendeItemBalcao", &VendeItemBalcao),
        Entrada<Modelo20::TUmTexto>("Daruma_FIR_CancelaItemBalcao", &CancelaItemBalcao),
        Entrada<Modelo20::TUmTexto>("Daruma_FIR_RegistroVendaSerial", &RegistroVendaSerial),
        Entrada<Modelo20::TDoisTextos>("Daruma_FIR_TranferirMesa", &TranferirMesa),
        Entrada<TTransferenciaDeVenda>("Daruma_FIR_TranferirVenda", &TranferirVenda),
        Entrada<Modelo20::TUmTexto>("Daruma_FIR_LimparMesa", &LimparMesa),
        Entrada<Modelo20::TSemArgumentos>("Daruma_FIR_RelatorioMesasAbertas", &RelatorioMesasAbertas),
        Entrada<Modelo20::TSemArgumentos>("Daruma_FIR_RelatorioMesasAbertasSerial", &RelatorioMesasAbertasSerial),
        Entrada<Modelo20::TSemArgumentos>("Daruma_FIR_ImprimeCardapio", &ImprimeCardapio),
    };
}

} // namespace Plataforma
