/*
 * Drives a fiscal printer in restaurant mode, where the printer keeps its own menu and a running
 * account per table, and reconciles both with the system's documents. Commands go through library
 * functions loaded at construction, while lists come back through one answer file that is deleted,
 * written by the printer's library, read and parsed here. A document takes one of three paths: a
 * counter coupon when its table number is 0, a table coupon, or a table bill without fiscal
 * effect. For a bill, opening loads the table's contents into FItens, each item sold is subtracted
 * from that list, RegistraVendaDaMesa cancels what is left over, and closing prints the bill.
 * FCardapio mirrors the printer's menu, so a product is registered there before its first sale.
 */
#include "printing/ImpressoraDoCaixa_IFDRRE.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/ArquivosProtegidos.h"
#include "platform/BibliotecaFiscalModelo21.h"
#include "printing/ImpressoraDoCaixa_IFBMRE.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <cmath>

namespace {

[[noreturn]] void falha(const QString &texto) { throw EImpressoraFiscal(texto); }

// Pads with zeros on the left but does not cut: 7 at width 3 gives "007", while 1234 at width 3
// stays "1234". Callers must keep their numbers within the width of the field.
QByteArray digitos(qint64 Valor, int Largura) { return QByteArray::number(Valor).rightJustified(Largura, '0'); }

QByteArray quantidade(double Quantidade) { return Funcoes::FormatFloat(QStringLiteral("#0.000"), Quantidade).toLatin1(); }
QByteArray dinheiro(Currency Valor) { return Funcoes::FormatFloat(QStringLiteral("#0.00"), Valor.toDouble()).toLatin1(); }

// Quantities in thousandths, cut (not rounded) as the printer keeps them.
double corta3(double Quantidade) { return std::floor(Quantidade * 1000.0 + 1e-6) / 1000.0; }

// Threshold for "at least one thousandth". The tiny slack lets a difference such as 1.001 - 1.0,
// which floating point stores slightly below 0.001, still count.
constexpr double UmMilesimo = 0.001 - 1e-9;

// Blank or malformed fields read as 0, which lets the parsers below discard a bad record by its
// code instead of failing on the whole answer.
qint64 numero(const QString &Campo)
{
    bool ok = false;
    const qint64 n = Campo.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

const char *const CupomACancelar = "***ESTE CUPOM DEVE SER CANCELADO***";
const char *const CupomQueDeveriaSerCancelado = "***ESTE CUPOM DEVERIA SER CANCELADO***";

// Table operations receive a launch number, but the printer's table number is looked up from both
// launch and attendance. Returns 0 when there is no launch or the database has no attendance for
// it.
qint32 atendimentoDoLancamento(qint32 Lancamento)
{
    if (Lancamento <= 0) return 0;
    const QVariant v = DataBase::LookupQuery(u8("Lançamentos"), u8("Código"), Lancamento, QStringLiteral("Atendimento"));
    return v.isNull() ? 0 : v.toInt();
}

void libera(qint32 Lancamento) { TImpressoraDoCaixa_IFBMRE::liberaMesa(Lancamento); }

} // namespace

using namespace Plataforma::Modelo21;

// Library entry points specific to restaurant mode, kept behind the pointer R so the header needs
// none of their types. All are null until the constructor fills them.
struct TImpressoraDoCaixa_IFDRRE::FuncoesDoRestaurante {
    PConferenciaMesa ConferenciaMesa = nullptr;
    PFechaConferenciaMesa FechaConferenciaMesa = nullptr;
    PZeraCardapio ZeraCardapio = nullptr;
    PCardapioSerial CardapioSerial = nullptr;
    PAbreCupomRestaurante AbreCupomRestaurante = nullptr;
    PAdicionaProdutoCardapio AdicionaProdutoCardapio = nullptr;
    PCancelarVenda CancelarVenda = nullptr;
    PRegistrarVenda RegistrarVenda = nullptr;
    PAbreCupomBalcao AbreCupomBalcao = nullptr;
    PVendeItemBalcao VendeItemBalcao = nullptr;
    PCancelaItemBalcao CancelaItemBalcao = nullptr;
    PRegistroVendaSerial RegistroVendaSerial = nullptr;
    PTranferirMesa TranferirMesa = nullptr;
    PTranferirVenda TranferirVenda = nullptr;
    PLimparMesa LimparMesa = nullptr;
    PRelatorioMesasAbertas RelatorioMesasAbertas = nullptr;
    PRelatorioMesasAbertasSerial RelatorioMesasAbertasSerial = nullptr;
    PImprimeCardapio ImprimeCardapio = nullptr;
};

// =============================================================================================
// Construction and the exit sweep

TImpressoraDoCaixa_IFDRRE::TImpressoraDoCaixa_IFDRRE(qint32 Computador_, const QString &Impressora_,
                                                     qint32 ContaCorrente_)
    : TImpressoraDoCaixa_IFDR(Computador_, Impressora_, ContaCorrente_, true), R(std::make_unique<FuncoesDoRestaurante>())
{
// The field's own spelling is the function name passed to CarregaFuncao, and its type gives the
// signature. Renaming a field therefore changes which function is looked up, so spellings such as
// TranferirMesa must stay as they are.
#define LIGA(nome) R->nome = CarregaFuncao<decltype(R->nome)>(QStringLiteral(#nome), true)
    LIGA(ConferenciaMesa);
    LIGA(FechaConferenciaMesa);
    LIGA(ZeraCardapio);
    LIGA(CardapioSerial);
    LIGA(AbreCupomRestaurante);
    LIGA(AdicionaProdutoCardapio);
    LIGA(CancelarVenda);
    LIGA(RegistrarVenda);
    LIGA(AbreCupomBalcao);
    LIGA(VendeItemBalcao);
    LIGA(CancelaItemBalcao);
    LIGA(RegistroVendaSerial);
    LIGA(TranferirMesa);
    LIGA(TranferirVenda);
    LIGA(LimparMesa);
    LIGA(RelatorioMesasAbertas);
    LIGA(RelatorioMesasAbertasSerial);
    LIGA(ImprimeCardapio);
#undef LIGA
}

// Builds the driver in two stages: the object first, then Conclui and the emptying of the menu on
// the printer and in FCardapio together, so that both start equal.
std::unique_ptr<TImpressoraDoCaixa_IFDRRE> TImpressoraDoCaixa_IFDRRE::Cria(qint32 Computador_, const QString &Impressora_,
                                                                           qint32 ContaCorrente_)
{
    auto driver = TImpressoraDoCaixa_IF::Cria<TImpressoraDoCaixa_IFDRRE>(Computador_, Impressora_, ContaCorrente_);
    driver->Conclui();
    // The printer's menu starts empty at every start and is rebuilt as products are sold.
    driver->VerificaStatus(driver->R->ZeraCardapio(), false);
    driver->FCardapio.clear();
    driver->FAcrescimo = driver->FDesconto = Currency();
    // Set last on purpose. If an earlier step throws, the destructor sees false and leaves without
    // sending the sweep's commands to a printer that was not fully set up.
    driver->FConstruido = true;
    return driver;
}

// Defined here because destroying R needs the complete FuncoesDoRestaurante type. Exceptions stop
// inside the body, since one escaping a destructor would end the process.
TImpressoraDoCaixa_IFDRRE::~TImpressoraDoCaixa_IFDRRE()
{
    if (!FConstruido) return;
    try {
        varreMesasAbertas();
    } catch (...) {
        // The sweep ends at its first error: the program is closing.
    }
}

// Asks the printer which tables it still holds open and turns each into a coupon that is closed
// and then cancelled. It ends by writing an empty table map, which is reached only when the
// listing worked and the loop ran to its end.
void TImpressoraDoCaixa_IFDRRE::varreMesasAbertas()
{
    const QString caminho = arquivoDeRetorno();
    // An old answer left on disk could be taken for the current list of open tables, and coupons
    // would be issued for them, so the sweep is given up when the file can't be removed.
    if (!excluiRetorno(caminho)) {
        Funcoes::Erro(u8("Desculpe, não é possível excluir o arquivo \"") + caminho + u8("\"."));
        return;
    }
    VerificaStatus(R->RelatorioMesasAbertasSerial(), false);
    const QString texto = De8(leRetorno(caminho, 3005)).trimmed();
    excluiRetorno(caminho);
    const QByteArray dinheiro_ = "DINHEIRO";
    for (const qint32 mesa : LeMesasAbertas(texto)) {
        // The guard is per table: one that fails does not keep the following ones from being
        // cleared, unless the application is already terminating.
        try {
            VerificaStatus(R->AbreCupomRestaurante(QByteArray::number(mesa).constData()));
            VerificaStatus(F->FechaCupomResumido(dinheiro_.constData(),
                                                 Texto8(Funcoes::PlainText(u8(CupomQueDeveriaSerCancelado))).constData()));
            // Closed only because the printer cancels no open coupon: cancelled at once, so the
            // exit records no sale that never happened.
            VerificaStatus(F->CancelaCupom());
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
        }
    }
    TImpressoraDoCaixa_IFBMRE::gravaMapa({});
}

// =============================================================================================
// Formats

QList<TImpressoraDoCaixa_IFDRRE::TProdutoDoCardapio> TImpressoraDoCaixa_IFDRRE::LeRegistrosDoCardapio(const QString &Texto)
{
    QList<TProdutoDoCardapio> cardapio;
    for (qsizetype pos = 4; pos + 44 <= Texto.size(); pos += 44) {
        const QString r = Texto.mid(pos, 44);
        TProdutoDoCardapio p;
        p.Codigo = qint32(numero(r.mid(0, 4)));
        p.Aliquota = r.mid(4, 2).trimmed();
        p.Preco = Currency::fromRaw(numero(r.mid(6, 8)) * 100);
        p.Descricao = r.mid(24, 20).trimmed();
        if (p.Codigo >= 1 && p.Preco > Currency() && !p.Descricao.isEmpty() && !p.Aliquota.isEmpty()) cardapio << p;
    }
    return cardapio;
}

// Skips a 4-character header and reads records of 19: code (4), quantity registered (5), quantity
// cancelled (5), discount mark (1) and discount (4). Produto 0 accepts every valid code; another
// value keeps only that product.
QList<TImpressoraDoCaixa_IFDRRE::TItemDaMesa> TImpressoraDoCaixa_IFDRRE::LeRegistrosDaMesa(const QString &Texto,
                                                                                         qint32 Produto)
{
    QList<TItemDaMesa> itens;
    for (qsizetype pos = 4; pos < Texto.size(); pos += 19) {
        const QString r = Texto.mid(pos, 19);
        const qint32 codigo = qint32(numero(r.mid(0, 4)));
        if (!((codigo >= 1 && Produto == 0) || (Produto != 0 && codigo == Produto))) continue;
        const double registrada = double(numero(r.mid(4, 5))) / 1000.0;
        const double cancelada = double(numero(r.mid(9, 5))) / 1000.0;
        // A product may occur in several records, so they are merged into one net quantity.
        // "02000" registered with "00500" cancelled gives 1.5, and a second record of "01000"
        // raises it to 2.5. The discount kept is the one from the first record.
        auto item = std::find_if(itens.begin(), itens.end(), [&](const TItemDaMesa &i) { return i.Produto == codigo; });
        if (item == itens.end()) {
            TItemDaMesa novo;
            novo.Produto = codigo;
            if (r.mid(14, 1) == u"D") novo.Desconto = Currency::fromRaw(numero(r.mid(15, 4)) * 100);
            itens << novo;
            item = itens.end() - 1;
        }
        item->Quantidade += registrada - cancelada;
    }
    return itens;
}

// After a 4-character header come table numbers of three digits each, so "007012" yields 7 and 12.
// Zeros and unreadable groups are skipped.
QList<qint32> TImpressoraDoCaixa_IFDRRE::LeMesasAbertas(const QString &Texto)
{
    QList<qint32> mesas;
    for (qsizetype pos = 4; pos < Texto.size(); pos += 3) {
        // A shorter rest reads as no table.
        const qint32 mesa = pos + 3 <= Texto.size() ? qint32(numero(Texto.mid(pos, 3))) : 0;
        if (mesa > 0) mesas << mesa;
    }
    return mesas;
}

// Builds the extra lines of a table bill, each one column short of the paper width: with 48
// columns, 36 for the name, a space, 2 for the currency symbol and 8 for the value make 47 before
// the line break. The closing space means the text is not empty even when there is neither
// surcharge nor discount.
QString TImpressoraDoCaixa_IFDRRE::TextoDaConferencia(Currency Acrescimo, Currency Desconto, int Colunas)
{
    const auto linha = [Colunas](const char *nome, Currency valor) {
        return QString::fromLatin1(nome).leftJustified(Colunas - 12, u' ') + u' '
               + QLocale().currencySymbol().leftJustified(2, u' ')
               + Funcoes::MyFormatFloat2(false, 2, valor).rightJustified(8, u' ') + u'\n';
    };
    QString texto;
    if (Acrescimo > Currency()) texto += linha("Acrescimos", Acrescimo);
    if (Desconto > Currency()) texto += linha("Descontos", Desconto);
    return texto + u' ';
}

// =============================================================================================
// Menu and tables

qint32 TImpressoraDoCaixa_IFDRRE::NumeroDaMesa(qint32 Atendimento_, qint32 Lancamento_, bool Reservar)
{
    return TImpressoraDoCaixa_IFBMRE::MesaDaImpressora(Atendimento_, Lancamento_, Reservar);
}

qint32 TImpressoraDoCaixa_IFDRRE::mesaDoDocumento(bool Reservar) const
{
    return NumeroDaMesa(Atendimento, Lancamento, Reservar);
}

// True for a bill without fiscal effect. This one test decides, in opening, selling, discount,
// payment and closing, whether a coupon is involved or only the table's account.
bool TImpressoraDoCaixa_IFDRRE::conferencia() const { return (OpcoesDoDocumento & odSemEfeito) != 0; }

QString TImpressoraDoCaixa_IFDRRE::arquivoDeRetorno() const
{
    // Without the library's answer folder the file would be looked for wherever the program runs.
    if (FPastaDaBiblioteca.isEmpty())
        falha(u8("Desculpe, a pasta dos arquivos de retorno da impressora fiscal não está definida "
                 "(chave Path da seção ECF do arquivo DARUMA32.INI)."));
    return FPastaDaBiblioteca + QString::fromLatin1(ArquivoDeRetorno);
}

bool TImpressoraDoCaixa_IFDRRE::excluiRetorno(const QString &Caminho)
{
    // exists() follows links and reports false for one whose target is gone, so the link itself is
    // tested too. Otherwise a dangling link would be reported as already removed.
    if (!QFileInfo(Caminho).exists() && !QFileInfo(Caminho).isSymLink()) return true;
    return Plataforma::ExcluiArquivo(Caminho);
}

// Throws both when the file is refused and when it is absent, so callers that get a result know an
// answer file was there.
QByteArray TImpressoraDoCaixa_IFDRRE::leRetorno(const QString &Caminho, qint64 Maximo)
{
    const Plataforma::TLeitura leitura = Plataforma::LeArquivoProtegido(Caminho, Maximo);
    if (!leitura.Motivo.isEmpty())
        falha(u8("Desculpe, o arquivo de retorno da impressora fiscal '") + Caminho + u8("' foi recusado: ") + leitura.Motivo);
    // A missing answer taken for an empty table or menu would register everything again.
    if (!leitura.Existe)
        falha(u8("Desculpe, a impressora fiscal não respondeu: o arquivo '") + Caminho + u8("' não foi criado."));
    return leitura.Dados;
}

void TImpressoraDoCaixa_IFDRRE::LeCardapio()
{
    // The menu is read from the printer only while the list is empty. Clearing FCardapio is
    // therefore how other methods force a new read.
    if (!FCardapio.isEmpty()) return;
    const QString caminho = arquivoDeRetorno();
    excluiRetorno(caminho);
    VerificaStatus(R->CardapioSerial());
    QByteArray dados = leRetorno(caminho, 44001);
    // Holds the largest menu allowed: 999 products of 44 characters plus the 4-character header
    // take 43960.
    if (dados.size() > 44000) dados.truncate(44000);
    const QString texto = De8(dados).trimmed();
    excluiRetorno(caminho);
    FCardapio = LeRegistrosDoCardapio(texto);
}

// Makes sure the printer's menu has the product before it is sold. The match is by code alone, and
// codes above 999 are rejected even though the sale commands send four digits.
void TImpressoraDoCaixa_IFDRRE::AdicionaAoCardapio(qint32 Codigo, const QString &Descricao, Currency Preco,
                                                   const QString &Tributacao, double Aliquota)
{
    LeCardapio();
    if (Codigo > 999)
        falha(u8("Desculpe, o produto '") + Descricao + u8("' tem o código superior a 999, devido a isso, não pode ser lançado."));
    for (const TProdutoDoCardapio &p : FCardapio)
        if (p.Codigo == Codigo) return;
    TProdutoDoCardapio novo;
    novo.Codigo = Codigo;
    novo.Descricao = Funcoes::PlainText(Descricao, true).left(20);
    novo.Preco = Preco;
    novo.Aliquota = IndiceDaAliquota(Tributacao, Aliquota);
    VerificaStatus(R->AdicionaProdutoCardapio(QByteArray::number(Codigo).constData(), dinheiro(Preco).constData(),
                                              Texto8(novo.Aliquota).constData(), Texto8(novo.Descricao).constData()));
    // Added only after the command returns without throwing, so the list does not claim a product
    // that the printer refused.
    FCardapio << novo;
}

// Loads into FItens what the printer holds for a table, for one product or, with Produto 0, for
// all. The result is false when the table is empty or the document has neither attendance nor
// launch. FItens is cleared first, so an error midway leaves no items from an earlier table.
bool TImpressoraDoCaixa_IFDRRE::LeMesa(qint32 Atendimento_, qint32 Lancamento_, qint32 Produto)
{
    FItens.clear();
    if (Atendimento_ + Lancamento_ < 1) return false;
    const QString caminho = arquivoDeRetorno();
    // The loop below takes the mere existence of the file as the answer, so a leftover one has to
    // be gone before the command is sent.
    if (!excluiRetorno(caminho)) falha(u8("Desculpe, não é possível excluir o arquivo '") + caminho + u8("'."));
    const QByteArray mesa = digitos(NumeroDaMesa(Atendimento_, Lancamento_, false), 3);
    // The request is repeated up to three times with a pause after each miss. If the file still
    // has not appeared, leRetorno throws instead of letting the table pass for empty.
    for (int tentativa = 1; tentativa <= 3; ++tentativa) {
        VerificaStatus(R->RegistroVendaSerial(mesa.constData()), false);
        if (QFileInfo::exists(caminho)) break;
        Espera(333);
    }
    QByteArray dados = leRetorno(caminho, 20001);
    if (dados.size() > 20000) dados.truncate(20000);
    const QString texto = De8(dados).trimmed();
    excluiRetorno(caminho);
    FItens = LeRegistrosDaMesa(texto, Produto);
    return !FItens.isEmpty();
}

// =============================================================================================
// Primitives

void TImpressoraDoCaixa_IFDRRE::ModoRestaurante(bool &Restaurante_) { Restaurante_ = true; }

void TImpressoraDoCaixa_IFDRRE::InternalConfereMesa(qint32, qint32, bool &Confere) { Confere = false; }

void TImpressoraDoCaixa_IFDRRE::InternalRelatorioDeMesasAbertas() { VerificaStatus(R->RelatorioMesasAbertas()); }

void TImpressoraDoCaixa_IFDRRE::InternalImprimeCardapio() { VerificaStatus(R->ImprimeCardapio()); }

void TImpressoraDoCaixa_IFDRRE::InternalReducaoZ()
{
    // The reduction clears the printer's menu: the list follows, so products are put back in
    // the menu as they are sold again.
    try {
        TImpressoraDoCaixa_IFDR::InternalReducaoZ();
    } catch (...) {
        // Cleared on failure too, because the printer may have done the reduction before the error
        // was reported. The next sale then reads the real menu again.
        FCardapio.clear();
        throw;
    }
    FCardapio.clear();
}

// Reserves the table number before reading the table, and loads FItens as the starting point for
// InternalVendeItem. A bill stops there, as it opens no coupon; table 0 means a counter sale.
void TImpressoraDoCaixa_IFDRRE::InternalAbreCupom()
{
    const qint32 mesa = mesaDoDocumento(true);
    FAcrescimo = FDesconto = Currency();
    LeMesa(Atendimento, Lancamento, 0);
    if (conferencia()) return;
    if (mesa == 0) VerificaStatus(R->AbreCupomBalcao());
    else VerificaStatus(R->AbreCupomRestaurante(QByteArray::number(mesa).constData()));
}

void TImpressoraDoCaixa_IFDRRE::InternalVendeItem(const TImpProduto &Produto)
{
    if (Produto.Produto > 999)
        falha(u8("Desculpe, o produto '") + Produto.Descricao
              + u8("' tem o código superior a 999, devido a isso, não pode ser lançado."));
    AdicionaAoCardapio(Produto.Produto, Produto.Descricao, Produto.Preco, Produto.Tributacao, double(Produto.Aliquota));
    const Currency bruto = Funcoes::Rounded(Funcoes::Arredondar2(), 2, Produto.Preco * Produto.QDE);
    Currency desconto = bruto - Produto.PrecoTotal;
    // The discount is what separates the gross price from the item's total: 2 x 5.00 with a total
    // of 9.00 gives 1.00. A total above the gross, or a total of zero, sends no discount.
    if (!(desconto > Currency()) || Produto.PrecoTotal.isZero()) desconto = Currency();
    const qint32 mesa = mesaDoDocumento(true);
    const QByteArray codigo = digitos(Produto.Produto, 4);
    if (mesa == 0) {
        VerificaStatus(R->VendeItemBalcao(codigo.constData(), quantidade(Produto.QDE).constData(), "D",
                                          dinheiro(desconto).constData()));
        return;
    }
    if (!conferencia()) return;   // the table's coupon takes what the table holds
    auto item = std::find_if(FItens.begin(), FItens.end(), [&](const TItemDaMesa &i) { return i.Produto == Produto.Produto; });
    // Only the part the printer lacks is registered. If it holds 2 and the bill has 3, then 1 is
    // sent; if it holds 5 and the bill has 3, nothing is sent. A negative net quantity counts as
    // 0.
    double naImpressora = 0;
    if (item != FItens.end()) naImpressora = std::max(0.0, std::min(corta3(item->Quantidade), Produto.QDE));
    const double falta = Produto.QDE - naImpressora;
    if (falta >= UmMilesimo)
        VerificaStatus(R->RegistrarVenda(digitos(mesa, 3).constData(), codigo.constData(), quantidade(falta).constData(),
                                         "D", dinheiro(desconto).constData()));
    // Takes off the share this line has used, so a second line of the same product does not count
    // it again. In the case of 5 held and 3 billed, 2 remain for RegistraVendaDaMesa to cancel.
    if (item != FItens.end()) item->Quantidade -= naImpressora;
}

// Must run after all items of the bill have passed through InternalVendeItem, because only then
// does FItens hold just the surplus. For a fiscal coupon nothing is cancelled and the list is
// simply emptied.
void TImpressoraDoCaixa_IFDRRE::RegistraVendaDaMesa()
{
    if (conferencia()) {
        // What the printer holds beyond the bill left the table in the system.
        const QByteArray mesa = digitos(mesaDoDocumento(false), 4);
        for (const TItemDaMesa &item : FItens) {
            if (item.Quantidade < UmMilesimo) continue;
            // A refused cancellation is shown to the operator and the remaining items still go on,
            // unless the application is terminating.
            try {
                VerificaStatus(R->CancelarVenda(mesa.constData(), digitos(item.Produto, 4).constData(),
                                                quantidade(item.Quantidade).constData(), "D",
                                                dinheiro(item.Desconto).constData()));
            } catch (const Exception &) {
                if (Funcoes::ApplicationTerminating()) throw;
                Funcoes::Alerta(u8("Desculpe, não foi possível cancelar o item ") + QString::number(item.Produto)
                                + u8(" na impressora fiscal."));
            }
        }
    }
    FItens.clear();
}

void TImpressoraDoCaixa_IFDRRE::InternalAcrescimoDesconto(Currency Acrescimo_, Currency Desconto_)
{
    // Kept because a bill has no open coupon to receive these values; InternalFechaCupom prints
    // them as text lines instead.
    FAcrescimo = Acrescimo_;
    FDesconto = Desconto_;
    if (!conferencia()) TImpressoraDoCaixa_IFDR::InternalAcrescimoDesconto(Acrescimo_, Desconto_);
}

void TImpressoraDoCaixa_IFDRRE::InternalEfetuaPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (!conferencia()) TImpressoraDoCaixa_IFDR::InternalEfetuaPagamento(PlanoDePagamento, Valor);
}

void TImpressoraDoCaixa_IFDRRE::InternalFechaCupom(const TImpDocumento &Documento, const QString &Texto)
{
    // The bill returns before the release below: the table stays occupied and keeps its number
    // until its coupon is closed or it is cleared.
    if (conferencia()) {
        VerificaStatus(R->ConferenciaMesa(digitos(mesaDoDocumento(false), 4).constData(),
                                          Texto8(TextoDaConferencia(FAcrescimo, FDesconto, Colunas())).constData()));
        return;
    }
    TImpressoraDoCaixa_IFDR::InternalFechaCupom(Documento, Texto);
    // The table's coupon is closed: its number is free for another launch.
    libera(Lancamento);
}

void TImpressoraDoCaixa_IFDRRE::InternalCancelaItem(qint32 Numero, const TImpProduto &)
{
    // Only counter coupons accept this, since their items are sold one by one. A table's coupon is
    // filled from the table's account.
    if (mesaDoDocumento(false) != 0) falha(u8("Desculpe, não é possível cancelar este item."));
    VerificaStatus(R->CancelaItemBalcao(digitos(Numero, 3).constData()));
}

// Tries two ways of closing the open coupon, the summarised closing and then the step-by-step one,
// and cancels afterwards. Errors on the way are swallowed so the next way gets its chance, except
// while the application is terminating.
void TImpressoraDoCaixa_IFDRRE::InternalCancelaCupom()
{
    const QByteArray mensagem = Texto8(Funcoes::PlainText(u8(CupomACancelar)));
    // The printer cancels only a closed coupon: the open one is finished as a cash sale marked
    // to be cancelled (with one item when it holds none), then cancelled.
    if (CupomAberto()) {
        try {
            Currency subtotal;
            // An unreadable subtotal is treated as zero, which leads to selling one item so that
            // the coupon has something to close.
            try {
                SubTotalDoCupom(subtotal);
            } catch (const Exception &) {
                if (Funcoes::ApplicationTerminating()) throw;
                subtotal = Currency();
            }
            if (subtotal.isZero()) {
                try {
                    LeCardapio();
                } catch (const Exception &) {
                    if (Funcoes::ApplicationTerminating()) throw;
                }
                // The item sold has to exist in the menu. When the menu is empty or could not be
                // read, a generic product with code 999 and price 1 is registered for this
                // purpose.
                if (FCardapio.isEmpty()) {
                    try {
                        AdicionaAoCardapio(999, QStringLiteral("DIVERSOS"), Currency(1), QStringLiteral("I"), 0);
                    } catch (const Exception &) {
                        if (Funcoes::ApplicationTerminating()) throw;
                    }
                }
                if (FCardapio.isEmpty())
                    Funcoes::MyApplicationTerminate(u8("Desculpe, não é possível incluir um item no cardápio."));
                R->VendeItemBalcao(digitos(FCardapio.first().Codigo, 4).constData(), quantidade(1).constData(), "D",
                                   dinheiro(Currency()).constData());
            }
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
        }
        try {
            VerificaStatus(F->FechaCupomResumido("DINHEIRO", mensagem.constData()));
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
        }
    }
    // Asked again because the summarised closing may have failed. The payment here is the subtotal
    // plus 1, so a subtotal of 10.00 is paid with 11.00.
    if (CupomAberto()) {
        try {
            VerificaStatus(F->IniciaFechamentoCupom("A", "$", "00000000000000"));
            Currency subtotal;
            SubTotalDoCupom(subtotal);
            VerificaStatus(F->EfetuaFormaPagamento(Texto8(FormaDeDinheiro()).constData(),
                                                   Centavos(subtotal + Currency(1), 14).constData()));
            VerificaStatus(F->TerminaFechamentoCupom(mensagem.constData()));
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
        }
    }
    // Left outside any try, so a failure of the cancellation itself reaches the caller.
    VerificaStatus(F->CancelaCupom());
}

// Moves at most what the printer holds: a request for 3 with 2 on the table moves 2. Nothing is
// sent when the product is not there. Reading errors reach the caller, while a failed transfer
// only raises an alert.
void TImpressoraDoCaixa_IFDRRE::InternalTransfereItem(qint32 Item, double Quantidade, qint32 MesaOrigem,
                                                      qint32 MesaDestino)
{
    const qint32 atendimento = atendimentoDoLancamento(MesaOrigem);
    LeMesa(atendimento, MesaOrigem, Item);
    if (FItens.isEmpty() || FItens.first().Produto != Item) return;
    const TItemDaMesa item = FItens.first();
    const double q = std::min(Quantidade, item.Quantidade);
    if (q <= 0) return;
    try {
        const qint32 origem = NumeroDaMesa(atendimento, MesaOrigem, false);
        // The destination may not have a number yet, so it is reserved here; the origin is only
        // looked up.
        const qint32 destino = NumeroDaMesa(atendimentoDoLancamento(MesaDestino), MesaDestino, true);
        VerificaStatus(R->TranferirVenda(digitos(origem, 4).constData(), digitos(destino, 4).constData(),
                                         digitos(Item, 4).constData(), quantidade(q).constData(), "0",
                                         dinheiro(item.Desconto).constData()));
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
        Funcoes::Alerta(u8("Desculpe, não foi possível realizar a transferência do produto ") + QString::number(Item)
                        + u8(" na impressora fiscal."));
    }
}

void TImpressoraDoCaixa_IFDRRE::InternalTransfereMesa(qint32 MesaOrigem, qint32 MesaDestino)
{
    const qint32 atendimento = atendimentoDoLancamento(MesaOrigem);
    LeMesa(atendimento, MesaOrigem, 0);
    if (!FItens.isEmpty()) {
        try {
            const qint32 origem = NumeroDaMesa(atendimento, MesaOrigem, false);
            const qint32 destino = NumeroDaMesa(atendimentoDoLancamento(MesaDestino), MesaDestino, true);
            VerificaStatus(R->TranferirMesa(digitos(origem, 4).constData(), digitos(destino, 4).constData()));
            // Released only after the printer has accepted the transfer. On an error the origin
            // keeps its number, since its items are still recorded there.
            libera(MesaOrigem);
        } catch (const Exception &) {
            if (Funcoes::ApplicationTerminating()) throw;
            Funcoes::Alerta(u8("Desculpe, não foi possível realizar esta transferência na impressora fiscal."));
        }
    }
    FItens.clear();
}

// Empties the table on the printer, then tries to finish a coupon left in the middle of closing.
// Those two steps may fail without consequence, for instance when no coupon is waiting. If
// LimparMesa itself throws, the number is not released.
void TImpressoraDoCaixa_IFDRRE::InternalLimpaMesa(qint32 Mesa)
{
    const qint32 mesa = NumeroDaMesa(atendimentoDoLancamento(Mesa), Mesa, false);
    VerificaStatus(R->LimparMesa(digitos(mesa, 4).constData()));
    const QByteArray mensagem = Texto8(Funcoes::PlainText(u8(CupomACancelar)));
    try {
        // Fourteen digits, the same width that Centavos is asked for when InternalCancelaCupom
        // pays.
        VerificaStatus(F->EfetuaFormaPagamento(Texto8(FormaDeDinheiro()).constData(), "00000000000100"));
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
    }
    try {
        VerificaStatus(F->TerminaFechamentoCupom(mensagem.constData()));
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
    }
    FItens.clear();
    libera(Mesa);
}

// Reads the table for this product alone, so FItens holds its merged net quantity, and cancels no
// more than that: asking for 5 with 2 registered cancels 2. The discount read from the printer is
// sent back with the cancellation.
void TImpressoraDoCaixa_IFDRRE::cancelaItemDaMesa(qint32 Atendimento_, qint32 Lancamento_, qint32 Produto, double Quantidade)
{
    LeMesa(Atendimento_, Lancamento_, Produto);
    if (FItens.isEmpty() || FItens.first().Produto != Produto) return;
    const TItemDaMesa item = FItens.first();
    const double q = std::min(Quantidade, item.Quantidade);
    if (q <= 0) return;
    try {
        VerificaStatus(R->CancelarVenda(digitos(NumeroDaMesa(Atendimento_, Lancamento_, false), 4).constData(),
                                        digitos(Produto, 4).constData(), quantidade(q).constData(), "D",
                                        dinheiro(item.Desconto).constData()));
    } catch (const Exception &) {
        if (Funcoes::ApplicationTerminating()) throw;
        Funcoes::Alerta(u8("Desculpe, não foi possível realizar o cancelamento do item ") + QString::number(Produto)
                        + u8(" na impressora fiscal."));
    }
}

void TImpressoraDoCaixa_IFDRRE::InternalCancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade)
{
    cancelaItemDaMesa(atendimentoDoLancamento(Mesa), Mesa, Item, Quantidade);
}
