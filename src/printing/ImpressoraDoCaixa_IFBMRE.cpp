/*
 * Keeps restaurant tables open inside the fiscal printer and turns them into coupons, sending the
 * difference between what a table already holds and what is being sold. LeMesa has the library
 * write the table's registers to an answer file and parses them into FItens; InternalVendeItem
 * consumes that list, and RegistraVendaDaMesa cancels what is left of it. A document therefore
 * needs InternalAbreCupom first, then its items, then that cancellation, then the closing steps.
 * The tables held by launches and the table of the last coupon are kept in the local
 * configuration, not in the object.
 */
#include "printing/ImpressoraDoCaixa_IFBMRE.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "platform/ArquivosProtegidos.h"
#include "platform/BibliotecaFiscalModelo2.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QFileInfo>
#include <cmath>

namespace {

[[noreturn]] void falha(const QString &texto) { throw EImpressoraFiscal(texto); }

const QString SecaoLocal = QStringLiteral("IMPRESSORAFISCAL");
// What is stored here is the printer's table number as MesaDaImpressora gives it, or 0 once a
// table conference has been opened. A launch in the 9000 range is thus recognised by its table,
// not by an order number.
const QString ChaveUltimoAtendimento = QString::fromUtf8("ÚltimoAtendimento");
// Holds launch=table pairs joined by semicolons, such as "45123=9123;46123=9124".
const QString ChaveMapa = QStringLiteral("MesasDosLancamentos");

// The answer file is looked for 17 times, a third of a second apart.
constexpr int Verificacoes = 17;
constexpr int Pausa = 333;

// Zero-fills to four digits: 7 becomes "0007". A longer number would not be cut, but NumeroDaMesa
// and MesaDaImpressora stop at 9999.
QByteArray mesa4(qint32 Mesa) { return QByteArray::number(Mesa).rightJustified(4, '0'); }

// Quantities in thousandths, cut (not rounded) as the printer keeps them.
double corta3(double Quantidade) { return std::floor(Quantidade * 1000.0 + 1e-6) / 1000.0; }

} // namespace

using namespace Plataforma::Modelo2;

// Restaurant entry points, filled once by the constructor. The field name is also the name looked
// up in the library after the restaurant prefix, so renaming a field changes which export is
// bound.
struct TImpressoraDoCaixa_IFBMRE::Funcoes13 {
    PAbreConferenciaMesa AbreConferenciaMesa = nullptr;
    PAbreCupomRestaurante AbreCupomRestaurante = nullptr;
    PRegistraVenda RegistraVenda = nullptr;
    PFechaConferenciaMesa FechaConferenciaMesa = nullptr;
    PCancelaVenda CancelaVenda = nullptr;
    PRegistroVendaSerial RegistroVendaSerial = nullptr;
    PTransferenciaMesa TransferenciaMesa = nullptr;
    PTransferenciaItem TransferenciaItem = nullptr;
    PRelatorioMesasAbertas RelatorioMesasAbertas = nullptr;
    PRelatorioMesasAbertasSerial RelatorioMesasAbertasSerial = nullptr;
    PImprimeCardapio ImprimeCardapio = nullptr;
};

// =============================================================================================
// Construction and the exit sweep

TImpressoraDoCaixa_IFBMRE::TImpressoraDoCaixa_IFBMRE(qint32 Computador_, const QString &Impressora_,
                                                     qint32 ContaCorrente_)
    : TImpressoraDoCaixa_IFBM(Computador_, Impressora_, ContaCorrente_), R(std::make_unique<Funcoes13>())
{
    // The two closing calls of the library are never used by this driver: they are not bound,
    // so a library without them still serves it.
#define LIGA(nome) R->nome = CarregaFuncao<decltype(R->nome)>(QStringLiteral(#nome), true)
    // A name the library lacks raises right here. The object is then not fully constructed, so
    // this class's destructor, and with it the exit sweep, does not run.
    LIGA(AbreConferenciaMesa);
    LIGA(AbreCupomRestaurante);
    LIGA(RegistraVenda);
    LIGA(FechaConferenciaMesa);
    LIGA(CancelaVenda);
    LIGA(RegistroVendaSerial);
    LIGA(TransferenciaMesa);
    LIGA(TransferenciaItem);
    LIGA(RelatorioMesasAbertas);
    LIGA(RelatorioMesasAbertasSerial);
    LIGA(ImprimeCardapio);
#undef LIGA
}

std::unique_ptr<TImpressoraDoCaixa_IFBMRE> TImpressoraDoCaixa_IFBMRE::Cria(qint32 Computador_,
                                                                           const QString &Impressora_,
                                                                           qint32 ContaCorrente_)
{
    // FConstruido is set last on purpose: if Conclui raises, the unique_ptr destroys the driver
    // and the destructor skips the sweep of a printer whose start-up did not finish. FRestaurante
    // also turns true only after Conclui has returned.
    auto driver = TImpressoraDoCaixa_IF::Cria<TImpressoraDoCaixa_IFBMRE>(Computador_, Impressora_, ContaCorrente_);
    driver->Conclui();
    driver->FRestaurante = true;
    driver->FConstruido = true;
    return driver;
}

// The sweep runs here, while the base part and its loaded library still exist. Destructors are
// noexcept by default, so an exception leaving this body would end the process; hence the catch of
// everything.
TImpressoraDoCaixa_IFBMRE::~TImpressoraDoCaixa_IFBMRE()
{
    if (!FConstruido) return;
    try {
        varreMesasAbertas();
    } catch (...) {
        // The sweep ends at its first error: the program is closing, nothing is left to tell.
    }
}

// Prints the open-tables report, asks for the same information as a file, then opens a coupon for
// each table listed and cancels it. A failed printout or a failed table does not stop the others,
// but a failure to get the file leaves the method before gravaMapa, so the reservations stay as
// they were.
void TImpressoraDoCaixa_IFBMRE::varreMesasAbertas()
{
    try {
        Verifica(R->RelatorioMesasAbertas(1), false);
    } catch (const Exception &) {
    }
    const QString caminho = arquivoDeRetorno();
    // The previous answer has to go before the request: esperaRetorno accepts whatever file it
    // finds, and would take an old one for the new reply.
    excluiRetorno(caminho);
    Verifica(R->RelatorioMesasAbertasSerial());
    QByteArray dados = esperaRetorno(caminho, 9005);
    if (dados.size() > 9004) dados.truncate(9004);
    const QString texto = De8(dados).trimmed();
    excluiRetorno(caminho);
    for (const qint32 mesa : MesasAbertas(texto)) {
        try {
            Verifica(R->AbreCupomRestaurante(QByteArray::number(mesa).constData(), ""), false);
            Verifica(CancelaCupomDaBiblioteca(), false);
        } catch (const Exception &) {
        }
    }
    // Nothing is left open in the printer: no launch holds a table any more.
    gravaMapa({});
}

// Picks the table numbers out of the open-tables report. Reading starts after a "MESA " heading
// and stops at the first blank line; the caller trims the text, so blank lines at the top do not
// end it at once. Repeated numbers are kept once.
QList<qint32> TImpressoraDoCaixa_IFBMRE::MesasAbertas(const QString &Relatorio)
{
    QString texto = Relatorio;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList linhas = texto.split(u'\n');
    QList<qint32> mesas;
    qsizetype cabecalho = -1;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        if (linha.trimmed().isEmpty()) break;
        if (linha.startsWith(QStringLiteral("MESA "))) {
            // A heading on the very first line is skipped without starting the table list. A later
            // heading restarts the count of lines.
            if (i > 0) cabecalho = i;
            continue;
        }
        // Table lines sit at even distances from the heading: with the heading at index 1, indexes
        // 3, 5 and 7 are read and 2, 4 and 6 are passed over.
        if (cabecalho < 0 || (i - cabecalho) % 2 != 0) continue;
        // The number takes the first four characters and must be followed by a space, so "0012
        // ..." gives 12 and other text at an even distance is ignored.
        if (linha.size() < 5 || linha.at(4) != u' ') continue;
        bool ok = false;
        const qint32 mesa = linha.left(4).toInt(&ok);
        if (ok && mesa > 0 && !mesas.contains(mesa)) mesas << mesa;
    }
    return mesas;
}

// =============================================================================================
// Tables

qint32 TImpressoraDoCaixa_IFBMRE::NumeroDaMesa(qint32 Atendimento_, qint32 Lancamento_)
{
    if (Atendimento_ == 0 && Lancamento_ == 0) return 0;
    // Orders 1 to 9000 are their own table number. Without such an order the launch decides:
    // launch 45123 gives 9000 + 123 = 9123. Launches that share their last three digits collide
    // here, which MesaDaImpressora resolves.
    if (Atendimento_ >= 1 && Atendimento_ <= 9000) return Atendimento_;
    return 9000 + qAbs(Lancamento_) % 1000;
}

QMap<qint32, qint32> TImpressoraDoCaixa_IFBMRE::MapaDeMesas()
{
    QMap<qint32, qint32> mapa;
    const QString texto = Funcoes::ReadLocalConfig(SecaoLocal, ChaveMapa, QString());
    // Pairs without an equals sign or with a part that is not a number are dropped, so a damaged
    // entry costs one reservation and not the whole map. An empty text gives an empty map.
    for (const QString &par : texto.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype igual = par.indexOf(u'=');
        if (igual < 0) continue;
        bool ok1 = false, ok2 = false;
        const qint32 lancamento = par.left(igual).toInt(&ok1), mesa = par.mid(igual + 1).toInt(&ok2);
        if (ok1 && ok2) mapa.insert(lancamento, mesa);
    }
    return mapa;
}

// Replaces the whole stored text, so callers read the map, change it and hand it back complete.
void TImpressoraDoCaixa_IFBMRE::gravaMapa(const QMap<qint32, qint32> &Mapa)
{
    QStringList pares;
    for (auto i = Mapa.cbegin(); i != Mapa.cend(); ++i) pares << QStringLiteral("%1=%2").arg(i.key()).arg(i.value());
    Funcoes::WriteLocalConfig(SecaoLocal, ChaveMapa, pares.join(u';'), true);
}

// Gives the table a launch uses in the printer. A reservation already stored wins, so the number
// stays the same from opening to closing even if other launches come and go. Without Reservar the
// candidate is returned but not recorded, which suits reads; a later call may then give another
// number if someone else has taken it.
qint32 TImpressoraDoCaixa_IFBMRE::MesaDaImpressora(qint32 Atendimento_, qint32 Lancamento_, bool Reservar)
{
    const qint32 natural = NumeroDaMesa(Atendimento_, Lancamento_);
    // Numbers that come from an order need no reservation, and without a positive launch there is
    // no key to store one under.
    if (natural < 9000 || (Atendimento_ >= 1 && Atendimento_ <= 9000) || Lancamento_ <= 0) return natural;
    QMap<qint32, qint32> mapa = MapaDeMesas();
    const auto propria = mapa.constFind(Lancamento_);
    if (propria != mapa.cend()) return propria.value();
    QList<qint32> ocupadas;
    for (auto i = mapa.cbegin(); i != mapa.cend(); ++i) ocupadas << i.value();
    for (int k = 0; k < 1000; ++k) {
        // Searches from the natural number and wraps inside 9000 to 9999. If 9123 is taken, launch
        // 46123 gets 9124; from 9999 the next candidate is 9000. After 1000 tries every table is
        // in use and the call raises.
        const qint32 candidata = 9000 + (natural - 9000 + k) % 1000;
        if (ocupadas.contains(candidata)) continue;
        if (Reservar) {
            mapa.insert(Lancamento_, candidata);
            gravaMapa(mapa);
        }
        return candidata;
    }
    falha(u8("Desculpe, todas as mesas da impressora fiscal estão em uso."));
}

void TImpressoraDoCaixa_IFBMRE::liberaMesa(qint32 Lancamento_)
{
    QMap<qint32, qint32> mapa = MapaDeMesas();
    // Writes only when something was removed. Launches whose order is between 1 and 9000 never
    // enter the map, so for them this does nothing.
    if (mapa.remove(Lancamento_)) gravaMapa(mapa);
}

qint32 TImpressoraDoCaixa_IFBMRE::atendimentoDoLancamento(qint32 Lancamento_)
{
    if (Lancamento_ <= 0) return 0;
    const QVariant v = DataBase::LookupQuery(u8("Lançamentos"), u8("Código"), Lancamento_, QStringLiteral("Atendimento"));
    // A launch without an order answers 0, which sends NumeroDaMesa to the 9000 range.
    return v.isNull() ? 0 : v.toInt();
}

QString TImpressoraDoCaixa_IFBMRE::arquivoDeRetorno() const
{
    // Without the library's answer folder the file would be looked for wherever the program runs.
    if (FPastaDaBiblioteca.isEmpty())
        falha(u8("Desculpe, a pasta dos arquivos de retorno da impressora fiscal não está definida "
                 "(chave Path da seção Sistema do arquivo BEMAFI32.INI)."));
    return FPastaDaBiblioteca + QString::fromLatin1(ArquivoDeRetorno);
}

void TImpressoraDoCaixa_IFBMRE::excluiRetorno(const QString &Caminho)
{
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // tested too; otherwise it would be left in the answer file's place.
    if (!QFileInfo(Caminho).exists() && !QFileInfo(Caminho).isSymLink()) return;
    if (!Plataforma::ExcluiArquivo(Caminho))
        falha(u8("Desculpe, não é possível excluir o arquivo '") + Caminho + u8("'."));
}

// Waits for the library's answer file. A file that exists is returned at once, even empty; one
// refused with a reason raises without further waiting; one still absent is looked for again.
QByteArray TImpressoraDoCaixa_IFBMRE::esperaRetorno(const QString &Caminho, qint64 Maximo)
{
    for (int n = 1; n <= Verificacoes; ++n) {
        const Plataforma::TLeitura leitura = Plataforma::LeArquivoProtegido(Caminho, Maximo);
        if (leitura.Existe) return leitura.Dados;
        if (!leitura.Motivo.isEmpty())
            falha(u8("Desculpe, o arquivo de retorno da impressora fiscal '") + Caminho + u8("' foi recusado: ")
                  + leitura.Motivo);
        // No pause follows the last check, so the longest wait is 16 x 333 ms, about 5.3 seconds.
        if (n < Verificacoes) Espera(Pausa);
    }
    // Taking a missing answer for an empty table would register its items a second time.
    falha(u8("Desculpe, a impressora fiscal não respondeu: o arquivo '") + Caminho + u8("' não foi criado."));
}

// Sums the fixed-width registers of one table into one item per product; Produto 0 takes all
// products. Positions: 0-3 table, 4-11 price in cents, 12 discount mark, 13-20 discount in cents,
// 21-26 quantity in thousandths, 27-40 product code, 41-57 description, 60 state. Price, discount
// and description come from the product's first register. The tax index is not read, so
// preencheAliquota has to supply it later.
QList<TImpressoraDoCaixa_IFBMRE::TItemDaMesa> TImpressoraDoCaixa_IFBMRE::LeRegistros(const QString &Texto,
                                                                                     qint32 Mesa, qint32 Produto)
{
    QList<TItemDaMesa> itens;
    qsizetype pos = 0;
    auto numero = [](const QString &campo, bool &ok) { return campo.trimmed().toLongLong(&ok); };
    // An incomplete register at the end of the text is ignored.
    while (pos + RegistroDeMesa <= Texto.size()) {
        const QString r = Texto.mid(pos, RegistroDeMesa);
        pos += RegistroDeMesa;
        while (pos < Texto.size() && (Texto.at(pos) == u',' || Texto.at(pos) == u'\r' || Texto.at(pos) == u'\n')) ++pos;
        bool ok = false;
        // Another table's number or an unreadable field ends the reading, and the items gathered
        // so far are returned.
        if (numero(r.mid(0, 4), ok) != Mesa || !ok) break;
        const qint64 preco = numero(r.mid(4, 8), ok);
        if (!ok) break;
        const bool comDesconto = r.at(12) == u'D';
        qint64 desconto = 0;
        if (comDesconto) {
            desconto = numero(r.mid(13, 8), ok);
            if (!ok) break;
        }
        const qint64 milesimos = numero(r.mid(21, 6), ok);
        if (!ok) break;
        const qint64 codigo = numero(r.mid(27, 14), ok);
        if (!ok) break;
        const QChar estado = r.at(60);
        if (estado != u'R' && estado != u'C') continue;
        if (Produto != 0 && codigo != Produto) continue;
        // State R adds and C subtracts: 003000 with R and 001000 with C leave 2.0. A product
        // cancelled in full stays in the list with quantity 0, so a list that is not empty means
        // the table has registers, not that something remains to be charged.
        const double quantidade = double(estado == u'R' ? milesimos : -milesimos) / 1000.0;
        auto item = std::find_if(itens.begin(), itens.end(), [&](const TItemDaMesa &i) { return i.Produto == codigo; });
        if (item == itens.end()) {
            TItemDaMesa novo;
            novo.Produto = qint32(codigo);
            novo.Descricao = r.mid(41, 17).trimmed();
            // Currency counts ten-thousandths, so cents are multiplied by 100: 1050 cents become
            // raw 105000, which is 10.50.
            novo.Preco = Currency::fromRaw(preco * 100);
            novo.Desconto = Currency::fromRaw(desconto * 100);
            itens << novo;
            item = itens.end() - 1;
        }
        item->Quantidade += quantidade;
    }
    return itens;
}

// Refills FItens from the printer and tells whether the table has registers. The list is emptied
// first, so an error or a missing launch cannot leave another table's items behind. It does not
// reserve a number, so reading leaves the map untouched.
bool TImpressoraDoCaixa_IFBMRE::LeMesa(qint32 Atendimento_, qint32 Lancamento_, qint32 Produto)
{
    FItens.clear();
    if (Atendimento_ + Lancamento_ < 1) return false;
    const qint32 mesa = MesaDaImpressora(Atendimento_, Lancamento_, false);
    const QString caminho = arquivoDeRetorno();
    excluiRetorno(caminho);
    Verifica(R->RegistroVendaSerial(QByteArray::number(mesa).constData()), false);
    QByteArray dados = esperaRetorno(caminho, 60001);
    if (dados.size() > 60000) dados.truncate(60000);
    const QString texto = De8(dados).trimmed();
    excluiRetorno(caminho);
    FItens = LeRegistros(texto, mesa, Produto);
    return !FItens.isEmpty();
}

QString TImpressoraDoCaixa_IFBMRE::TextoDaQuantidade(double Quantidade)
{
    // Three decimals with a comma: 1.5 becomes "1,500".
    return QString::number(Quantidade, 'f', 3).replace(u'.', u',');
}

// Builds the fields shared by the register, cancel and item-transfer calls. The result owns the
// bytes, so callers keep it in a local variable while the library uses the constData pointers. It
// raises when price or discount needs more than eight digits of cents, that is above 999,999.99.
TImpressoraDoCaixa_IFBMRE::TArgumentos TImpressoraDoCaixa_IFBMRE::argumentos(qint32 Mesa, const TItemDaMesa &Item,
                                                                             double Quantidade,
                                                                             const TImpProduto *Origem)
{
    TImpProduto produto;
    // This product is used for the refusal message of Digitos. Items read back from the printer
    // have no sale product, so a minimal one is made with their code and description.
    if (Origem) {
        produto = *Origem;
    } else {
        produto.Produto = Item.Produto;
        produto.Descricao = Item.Descricao;
    }
    TArgumentos a;
    a.Mesa = mesa4(Mesa);
    a.Codigo = Texto8(FuncoesEDI::DS_Int(14, double(Item.Produto)));
    a.Descricao = Texto8(FuncoesEDI::DS_Str(Funcoes::PlainText(Item.Descricao, true), 17));
    a.Aliquota = Texto8(Item.Aliquota.leftJustified(2, u' ', true));
    a.Quantidade = Texto8(TextoDaQuantidade(Quantidade));
    a.Preco = Texto8(Digitos(Centavos(Item.Preco), 8, produto, u8("preço unitário")));
    a.Desconto = Texto8(Digitos(Centavos(Item.Desconto), 8, produto, u8("desconto")));
    return a;
}

// Looks the tax index up in the product's record, for items that came from the printer's
// registers. An index already present is kept. A product that is not found leaves it empty, and
// argumentos then sends two blanks.
void TImpressoraDoCaixa_IFBMRE::preencheAliquota(TItemDaMesa &Item)
{
    if (!Item.Aliquota.isEmpty()) return;
    FuncoesInfo::TInfoProduto produto;
    FuncoesInfo::GetInfoProduto(Item.Produto, produto);
    if (produto.Codigo == 0) return;
    Item.Aliquota = IndiceDaAliquota(produto.Tributacao, produto.Aliquota);
}

// True for a document marked as having no effect. It is printed as a table conference: no coupon
// is opened, and payment and closing do nothing.
bool TImpressoraDoCaixa_IFBMRE::conferencia() const { return (OpcoesDoDocumento & odSemEfeito) != 0; }

// =============================================================================================
// Primitives

void TImpressoraDoCaixa_IFBMRE::ModoRestaurante(bool &Restaurante) { Restaurante = FRestaurante; }

void TImpressoraDoCaixa_IFBMRE::InternalConfereMesa(qint32, qint32, bool &Confere) { Confere = true; }

void TImpressoraDoCaixa_IFBMRE::InternalAbreCupom()
{
    // Reserved before LeMesa, which does not reserve and must find the same number in the map.
    const qint32 mesa = MesaDaImpressora(Atendimento, Lancamento, true);
    LeMesa(Atendimento, Lancamento, 0);
    bool releitura = false;
    // When this table was the last to have a coupon opened, the list is emptied to force the
    // conference path below, and the registers are read again once the conference is open.
    // InternalVendeItem then opens the coupon.
    if (!conferencia() && mesa >= 1 && mesa == Funcoes::ReadLocalConfig(SecaoLocal, ChaveUltimoAtendimento, 0)) {
        FItens.clear();
        releitura = true;
    }
    FCupomAberto = false;
    // An empty table starts as a conference, and its coupon waits until InternalVendeItem has
    // handled the first item. A table with registers opens its coupon at once, as does table 0,
    // which stands for no order and no launch. The stored table changes after Verifica, so a
    // failed opening keeps the previous value.
    if ((mesa >= 1 && FItens.isEmpty()) || conferencia()) {
        Verifica(R->AbreConferenciaMesa(mesa4(mesa).constData()));
        Funcoes::WriteLocalConfig(SecaoLocal, ChaveUltimoAtendimento, 0, true);
    } else {
        Verifica(R->AbreCupomRestaurante(mesa4(mesa).constData(), ""));
        Funcoes::WriteLocalConfig(SecaoLocal, ChaveUltimoAtendimento, int(mesa), true);
        FCupomAberto = true;
    }
    if (releitura) LeMesa(Atendimento, Lancamento, 0);
}

// Registers what the table lacks of this item. Selling 3 with 2 in the printer sends "1,000";
// selling 1 with 4 in the printer sends nothing and leaves 3 in FItens for RegistraVendaDaMesa to
// cancel.
void TImpressoraDoCaixa_IFBMRE::InternalVendeItem(const TImpProduto &Produto)
{
    const qint32 mesa = MesaDaImpressora(Atendimento, Lancamento, true);
    auto item = std::find_if(FItens.begin(), FItens.end(), [&](const TItemDaMesa &i) { return i.Produto == Produto.Produto; });
    double naImpressora = 0;
    // The quantity is capped at what is being sold, and corta3's small margin keeps a sum such as
    // 1004.9999999999999 thousandths at 1005. A negative balance counts as nothing in the printer.
    if (item != FItens.end()) naImpressora = std::min(corta3(item->Quantidade), Produto.QDE);
    if (naImpressora < 0) naImpressora = 0;
    const double falta = Produto.QDE - naImpressora;
    // One thousandth is the smallest quantity the printer takes; the 1e-9 lets through a
    // difference of 0.001 that the subtraction left slightly short.
    if (falta >= 0.001 - 1e-9) {
        TItemDaMesa novo;
        novo.Produto = Produto.Produto;
        novo.Descricao = Produto.Descricao;
        novo.Aliquota = IndiceDaAliquota(Produto.Tributacao, double(Produto.Aliquota));
        novo.Preco = Produto.Preco;
        novo.Desconto = DescontoDoItem(Produto, Funcoes::Arredondar2());
        // Built whole (and refused when a field does not fit) before anything is sent.
        const TArgumentos a = argumentos(mesa, novo, falta, &Produto);
        Verifica(R->RegistraVenda(a.Mesa.constData(), a.Codigo.constData(), a.Descricao.constData(),
                                  a.Aliquota.constData(), a.Quantidade.constData(), a.Preco.constData(), "D",
                                  a.Desconto.constData()));
    }
    // Consuming the balance makes repeated lines of a product work: with 3 in the printer and two
    // lines of 2, the first uses 2, the second finds 1 and sends 1 more.
    if (item != FItens.end()) item->Quantidade -= naImpressora;
    // Runs once per document, at the first item when opening went through a conference: the
    // conference is closed with a zero surcharge and the coupon opened for the same table, now
    // that the item has been registered.
    if (!conferencia() && !FCupomAberto) {
        Verifica(R->FechaConferenciaMesa("A", "$", "0"));
        Verifica(R->AbreCupomRestaurante(mesa4(mesa).constData(), ""));
        Funcoes::WriteLocalConfig(SecaoLocal, ChaveUltimoAtendimento, int(mesa), true);
        FCupomAberto = true;
    }
}

// Sends a cancellation with the price and discount read from the table's registers. Errors go to
// the caller, which decides whether to warn.
void TImpressoraDoCaixa_IFBMRE::cancelaNaImpressora(qint32 Mesa_, TItemDaMesa &Item, double Quantidade)
{
    preencheAliquota(Item);
    const TArgumentos a = argumentos(Mesa_, Item, Quantidade);
    Verifica(R->CancelaVenda(a.Mesa.constData(), a.Codigo.constData(), a.Descricao.constData(),
                             a.Aliquota.constData(), a.Quantidade.constData(), a.Preco.constData(), "D",
                             a.Desconto.constData()));
}

// Turns a failed cancellation into a warning so that the loop of the caller reaches the remaining
// items. While the program is terminating the error is passed on, since a NAK from the printer
// ends the program through this same path.
void TImpressoraDoCaixa_IFBMRE::cancelaOuAvisa(qint32 Mesa_, TItemDaMesa &Item)
{
    try {
        cancelaNaImpressora(Mesa_, Item, Item.Quantidade);
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
        Funcoes::Alerta(u8("Desculpe, não foi possível cancelar o item '") + Item.Descricao
                        + u8("' na impressora fiscal."));
    }
}

// Cancels what FItens still holds, meaning items in the printer that the document did not sell. It
// must come after the InternalVendeItem calls: before them the balances are untouched and the
// whole table would be cancelled.
void TImpressoraDoCaixa_IFBMRE::RegistraVendaDaMesa()
{
    const qint32 mesa = MesaDaImpressora(Atendimento, Lancamento, false);
    for (TItemDaMesa &item : FItens) {
        if (item.Quantidade < 0.001 - 1e-9) continue;
        cancelaOuAvisa(mesa, item);
    }
    FItens.clear();
}

void TImpressoraDoCaixa_IFBMRE::InternalAcrescimoDesconto(Currency Acrescimo_, Currency Desconto_)
{
    if (!conferencia()) {
        TImpressoraDoCaixa_IFBM::InternalAcrescimoDesconto(Acrescimo_, Desconto_);
        return;
    }
    // A conference is closed at this step, so it is needed even with both amounts at zero, when a
    // discount of 0 is sent. A positive surcharge takes precedence and the discount is then not
    // sent.
    const bool acrescimo = Acrescimo_ > Currency();
    const Currency valor = acrescimo ? Acrescimo_ : Desconto_;
    Verifica(R->FechaConferenciaMesa(acrescimo ? "A" : "D", "$", Texto8(FuncoesEDI::DS_Curr(14, valor)).constData()));
}

void TImpressoraDoCaixa_IFBMRE::InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (conferencia()) return;
    TImpressoraDoCaixa_IFBM::InternalEfetuaPagamento(PlanoDePagamento, Valor);
}

void TImpressoraDoCaixa_IFBMRE::InternalFechaCupom(const TImpDocumento &Documento, const QString &Texto)
{
    // A conference returns before liberaMesa, so the launch keeps its table and a later coupon
    // finds the items there. An error while closing the coupon keeps the reservation too.
    if (conferencia()) return;
    TImpressoraDoCaixa_IFBM::InternalFechaCupom(Documento, Texto);
    // The table's coupon is closed: its number is free for another launch.
    liberaMesa(Lancamento);
}

// Errors are dropped unless the program is terminating; a refused cancellation has already been
// reported by cancelaItemDaMesa. FItens is emptied because it was read for one product and no
// longer describes the table.
void TImpressoraDoCaixa_IFBMRE::InternalCancelaItem(qint32, const TImpProduto &Produto)
{
    try {
        cancelaItemDaMesa(Atendimento, Lancamento, Produto.Produto, Produto.QDE);
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
    }
    FItens.clear();
}

void TImpressoraDoCaixa_IFBMRE::cancelaItemDaMesa(qint32 Atendimento_, qint32 Lancamento_, qint32 Produto,
                                                  double Quantidade)
{
    LeMesa(Atendimento_, Lancamento_, Produto);
    if (FItens.isEmpty() || FItens.first().Produto != Produto) return;
    TItemDaMesa &item = FItens.first();
    // Never cancels more than the table has left: asking for 5 with 2 remaining cancels 2.
    const double quantidade = std::min(Quantidade, item.Quantidade);
    if (quantidade <= 0) return;
    try {
        cancelaNaImpressora(MesaDaImpressora(Atendimento_, Lancamento_, false), item, quantidade);
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
        Funcoes::Alerta(u8("Desculpe, não foi possível realizar o cancelamento do item '") + item.Descricao
                        + u8("' na impressora fiscal."));
    }
}

// Mesa carries a launch code here, not a printer table number; the order is looked up from it. The
// same holds for the two transfers and InternalLimpaMesa.
void TImpressoraDoCaixa_IFBMRE::InternalCancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade)
{
    cancelaItemDaMesa(atendimentoDoLancamento(Mesa), Mesa, Item, Quantidade);
}

void TImpressoraDoCaixa_IFBMRE::InternalTransfereItem(qint32 Item, double Quantidade, qint32 MesaOrigem,
                                                      qint32 MesaDestino)
{
    const qint32 atendimentoOrigem = atendimentoDoLancamento(MesaOrigem);
    LeMesa(atendimentoOrigem, MesaOrigem, Item);
    if (FItens.isEmpty() || FItens.first().Produto != Item) return;
    // Copied, not referenced, because FItens is emptied before the item is used.
    TItemDaMesa item = FItens.first();
    const double quantidade = std::min(Quantidade, item.Quantidade);
    FItens.clear();
    if (quantidade <= 0) return;
    try {
        preencheAliquota(item);
        const qint32 origem = MesaDaImpressora(atendimentoOrigem, MesaOrigem, false);
        // The destination is reserved, since it will hold items from now on; the origin is only
        // looked up and keeps its number, as other items may remain there.
        const qint32 destino = MesaDaImpressora(atendimentoDoLancamento(MesaDestino), MesaDestino, true);
        const TArgumentos a = argumentos(origem, item, quantidade);
        Verifica(R->TransferenciaItem(a.Mesa.constData(), a.Codigo.constData(), a.Descricao.constData(),
                                      a.Aliquota.constData(), a.Quantidade.constData(), a.Preco.constData(), "D",
                                      a.Desconto.constData(), mesa4(destino).constData()));
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
        Funcoes::Alerta(u8("Desculpe, não foi possível realizar a transferência do item '") + item.Descricao
                        + u8("' na impressora fiscal."));
    }
}

void TImpressoraDoCaixa_IFBMRE::InternalTransfereMesa(qint32 MesaOrigem, qint32 MesaDestino)
{
    const qint32 atendimentoOrigem = atendimentoDoLancamento(MesaOrigem);
    LeMesa(atendimentoOrigem, MesaOrigem, 0);
    // Without registers at the origin there is nothing to move, and neither table's reservation
    // changes.
    if (!FItens.isEmpty()) {
        try {
            const qint32 origem = MesaDaImpressora(atendimentoOrigem, MesaOrigem, false);
            const qint32 destino = MesaDaImpressora(atendimentoDoLancamento(MesaDestino), MesaDestino, true);
            Verifica(R->TransferenciaMesa(mesa4(origem).constData(), mesa4(destino).constData()));
            // Freed only after the printer has accepted the transfer; on failure the items are
            // still at the origin and need its number.
            liberaMesa(MesaOrigem);
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
            Funcoes::Alerta(u8("Desculpe, não foi possível realizar esta transferência na impressora fiscal."));
        }
    }
    FItens.clear();
}

void TImpressoraDoCaixa_IFBMRE::InternalLimpaMesa(qint32 Mesa)
{
    const qint32 atendimento = atendimentoDoLancamento(Mesa);
    LeMesa(atendimento, Mesa, 0);
    // Taken before the loop and before liberaMesa, because without the reservation the launch
    // could be given a different number.
    const qint32 mesa = MesaDaImpressora(atendimento, Mesa, false);
    for (TItemDaMesa &item : FItens) {
        cancelaOuAvisa(mesa, item);
    }
    FItens.clear();
    liberaMesa(Mesa);
}

// Here a failure is raised to the caller, unlike in the exit sweep, which ignores a failed
// printout.
void TImpressoraDoCaixa_IFBMRE::InternalRelatorioDeMesasAbertas() { Verifica(R->RelatorioMesasAbertas(1)); }

void TImpressoraDoCaixa_IFBMRE::InternalImprimeCardapio() { Verifica(R->ImprimeCardapio()); }
