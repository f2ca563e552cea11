/*
 * Drives a fiscal printer at the cash register: opens, fills, totals, closes and cancels the
 * fiscal coupon, and sends plain text to the device as management reports. The public methods
 * check the document's options, wait until the device answers and then call the Internal
 * primitives, whose base versions at the end do little or nothing. A sale runs through AbreCupom,
 * RegistraItem, TotalizaCupom, RegistraPagamento and FechaCupom. CupomAtual, LancamentoDoCupom and
 * EstadoDoCupom follow that sale and are saved in the system configuration at its turning points.
 * Inicia reads them back and undoes a sale that was neither finished nor cancelled, so the order
 * in which they are saved matters.
 */
#include "printing/ImpressoraDoCaixa_IF.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa_IFDT.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/Caixa.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

namespace {

// The configuration section shared by the saved coupon state and the Internet address printed at
// the foot of the coupon.
const QString Secao = QStringLiteral("CONFIGURAÇÕES");

// A device's clock may drift this much from the computer's before sales are refused.
constexpr double ToleranciaDoRelogio = 30.0 / (24 * 60);
// A management report that takes longer than this is cut short: the device is stuck or the
// text is far too long for a report.
constexpr double TempoDoRelatorio = 9.0 / (24 * 60);
// The device's own rounding of the items may leave its subtotal this far from the system's
// without the operator being told.
constexpr Currency ToleranciaDoSubTotal = Currency::fromRaw(300);
// Raw values count ten-thousandths: 100 is 0.01, and the 300 of the subtotal's tolerance is 0.03.
constexpr Currency UmCentavo = Currency::fromRaw(100);

// The hourglass while the device works.
class TAmpulheta {
public:
    TAmpulheta() { Funcoes::StartWait(); }
    // Runs on every way out of the scope, exceptions included, so each StartWait gets its
    // StopWait.
    ~TAmpulheta() { Funcoes::StopWait(); }
    // A copy would call StopWait a second time for a single StartWait.
    TAmpulheta(const TAmpulheta &) = delete;
    TAmpulheta &operator=(const TAmpulheta &) = delete;
};

// With the port "MEM:" the text printer has no device of its own: ImprimeDocumento and
// FinalizaDocumento then send the text to the fiscal printer as a report. The comparison ignores
// case.
bool portaEmMemoria(const TTextPrinter &impressora)
{
    return impressora.Port().compare(QStringLiteral("MEM:"), Qt::CaseInsensitive) == 0;
}

// Asked before error handling that shows a message or touches card transactions, which must not
// start while the program is already closing.
bool encerrando() { return Funcoes::ApplicationTerminating() || QCoreApplication::closingDown(); }

// The system's own exceptions carry their text as a QString; for the others the bytes of what()
// are read as UTF-8.
QString mensagemDe(const std::exception &e)
{
    if (const auto *x = dynamic_cast<const Exception *>(&e)) return x->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// =============================================================================================
// Construction and start-up

TImpressoraDoCaixa_IF::TImpressoraDoCaixa_IF(qint32 Computador_, const QString &Impressora_, qint32 ContaCorrente_)
    : TCustomImpressoraDoCaixa(Computador_, 0, Impressora_, ContaCorrente_)
{
}

TImpressoraDoCaixa_IF::~TImpressoraDoCaixa_IF() = default;

// The order matters: the device must answer and its clock must agree before the saved coupon is
// read, and left-over reports are closed before a coupon is cancelled. An exception from the clock
// check leaves the saved state as it was, for the next start to recover.
void TImpressoraDoCaixa_IF::Inicia()
{
    const ImpressoraDoCaixa::TEmInicio emInicio(this);
    CupomAtual = 0;
    LancamentoDoCupom = 0;
    EstadoDoCupom = 0;
    EsperaImpressora();

    // The register of fiscal printers: the device's row, made the first time it is met. The
    // serial number comes from the device and is bound, never written into the statement.
    quint8 fabricante = 0;
    QString serie;
    // A driver that keeps the base version returns 0 and an empty serial number; the register is
    // then left alone and ImpressoraFiscal becomes 0.
    IdentificaImpressora(fabricante, serie);
    qint32 registro = 0;
    if (fabricante > 0 && !serie.isEmpty()) {
        const QVariantList chave{QVariant(int(fabricante)), QVariant(serie)};
        registro = Funcoes::VarAsInteger(DataBase::ResultQuery(
            u8("SELECT Código FROM ImpressorasFiscais WHERE (Fabricante = :Fabricante) AND (NúmeroDeSérie = :NumeroDeSerie)"),
            chave));
        if (registro <= 0) {
            // Reached when no row has this maker and serial number. The server's time goes into
            // the statement as text, the same for both dates, while the maker and serial number
            // reuse the bound values of the search.
            DataBase::TTransacao transacao;
            const QString agora = DataBase::SrvNow();
            registro = qint32(DataBase::InsertReturningID(
                u8("INSERT INTO ImpressorasFiscais (DataDaInclusão, DataDeEdição, Status, Fabricante, NúmeroDeSérie) "
                   "VALUES (")
                    + agora + QStringLiteral(", ") + agora + QStringLiteral(", 0, :Fabricante, :NumeroDeSerie)"),
                chave, u8("Código")));
            transacao.Commit();
        }
    }
    ImpressoraFiscal = registro;

    EsperaImpressora();
    TDateTime dispositivo;
    DataHora(dispositivo);
    const TDateTime agora = ImpressoraDoCaixa_IF::Agora();
    // Both values count days, so 30 minutes is 30 / 1440, about 0.0208. A device 31 minutes ahead
    // or behind differs by about 0.0215 and is refused.
    if (std::abs(agora.value() - dispositivo.value()) > ToleranciaDoRelogio)
        throw EImpressoraFiscal(u8("Desculpe, a data/hora do computador '")
                                + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), agora)
                                + u8("' está com uma diferença superior a 30 minutos em relação a impressora fiscal '")
                                + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), dispositivo)
                                + QStringLiteral("'."));

    // Starts as true so that a driver that leaves the value untouched causes no warning. Only the
    // pair of a rounding system and a truncating device is reported, and the start goes on after
    // it.
    bool arredonda = true;
    Truncamento(arredonda);
    if (Funcoes::Arredondar2() && !arredonda)
        Funcoes::Alerta(u8("O sistema, para números com mais de 2 dígitos decimais, está arredondando.\r\n"
                           "No entanto, a impressora fiscal está truncando.\r\n\r\n"
                           "Este conflito de comportamentos pode causar diferenças de cálculo entre o sistema e a "
                           "impressora fiscal."));

    LeEstadoDoCupom();
    // Either document may have been left open when the program stopped. The results are ignored
    // because usually there is nothing to close, and tentaDuasVezes turns a device's refusal into
    // false.
    FechaRelatorioGerencial();
    FechaComprovanteVinculado();

    // A coupon recorded as opened but neither finished nor cancelled: the program stopped in
    // the middle of a sale. The sale is undone, so the launch can be closed again.
    if (CupomAtual > 0 && !(EstadoDoCupom & (ecFinalizado | ecCancelado))) {
        try {
            // With a launch number the sale is undone in the database too; with 0, when the
            // program stopped before one was recorded, only the device's coupon is cancelled.
            CancelaCupom(tdVenda, odRegistrar, LancamentoDoCupom, u8("*CUPOM NÃO FINALIZADO*"));
        } catch (const EAbort &) {
        } catch (const std::exception &) {
        }
        // Marked even when the cancelling failed, so that the next start does not try the same
        // coupon again.
        EstadoDoCupom |= ecCancelado;
        GravaEstadoDoCupom();
    }

    Caixa::TEF_ResolvePendentes();
    // Catches a coupon that is still open in the device although the saved state does not speak of
    // it or its cancelling above failed. A failure here is not swallowed: it ends the start.
    if (CupomAberto()) InternalCancelaCupom();
}

// =============================================================================================
// Waiting, paper and the coupon state

QString TImpressoraDoCaixa_IF::DescricaoDaFormaDePagamento(qint16 &Codigo)
{
    // A negative code names a payment plan and is replaced, in the caller's variable too, by the
    // plan's form of payment. For example, -5 reads plan 5; if that plan uses form 2, Codigo
    // becomes 2 and form 2's description is returned.
    if (Codigo < 0) {
        FuncoesInfo::TInfoPlanoDePagamento plano;
        FuncoesInfo::GetInfoPlanoDePagamento(qint16(-Codigo), plano);
        // A plan without a form of payment describes itself, and Codigo stays negative.
        if (plano.FormaDePagamento == 0) return plano.Descricao;
        Codigo = plano.FormaDePagamento;
    }
    // TotalizaCupom registers the advance with code 0.
    if (Codigo == 0) return QStringLiteral("Adiantamento");
    FuncoesInfo::TInfoFormaDePagamento forma;
    FuncoesInfo::GetInfoFormaDePagamento(Codigo, forma);
    return forma.Descricao.trimmed().isEmpty() ? QStringLiteral("Dinheiro") : forma.Descricao;
}

// Returns only when the device answers. An operator who gives up causes EAbort, so the callers'
// next lines may count on a device that was responding.
void TImpressoraDoCaixa_IF::EsperaImpressora()
{
    while (!Responde()) {
        if (Funcoes::Confirma(u8("A impressora fiscal não responde.\r\n\r\nTentar novamente?"), true)) continue;
        if (Caixa::TEFComp()) {
            // Card transactions must not stay pending on a coupon that will never close.
            Caixa::TEF_CancelaTransacoes(false);
            Funcoes::MyApplicationTerminate(u8("Desculpe, não há comunicação com a impressora fiscal."));
        }
        throw EAbort();
    }
}

void TImpressoraDoCaixa_IF::VerificaPapel()
{
    // While input is blocked a box would wait for an answer nobody can give.
    if (Funcoes::MyBlockInput()) return;
    if (PoucoPapel())
        Funcoes::Alerta(u8("Pouco papel detectado na impressora fiscal.\r\n\r\nPrepare-se para a troca da bobina."));
}

// Saved under this computer's number, so that each register recovers its own coupon. It writes the
// three fields together; callers must set them all before calling.
void TImpressoraDoCaixa_IF::GravaEstadoDoCupom()
{
    Funcoes::WriteSystemConfig(Computador, Secao, QStringLiteral("CF"),
                               ImpressoraDoCaixa_IF::TextoDoEstado(CupomAtual, LancamentoDoCupom, EstadoDoCupom));
}

void TImpressoraDoCaixa_IF::LeEstadoDoCupom()
{
    ImpressoraDoCaixa_IF::LeTextoDoEstado(Funcoes::ReadSystemConfig(Computador, Secao, QStringLiteral("CF"), QString()),
                                          CupomAtual, LancamentoDoCupom, EstadoDoCupom);
}

// Runs the operation at most twice and answers whether it succeeded; failures derived from
// std::exception are not passed on. The operation must bear being repeated from its beginning,
// because the first try may have failed halfway.
template <class F>
bool TImpressoraDoCaixa_IF::tentaDuasVezes(F &&operacao)
{
    TAmpulheta ampulheta;
    try {
        operacao();
        return true;
    } catch (const std::exception &) {
    }
    // A device that answers may have refused only this once (a document of another kind was
    // still open); one that does not answer will not do better on a second try.
    try {
        if (!Responde()) return false;
        operacao();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// =============================================================================================
// Documents that are not fiscal

void TImpressoraDoCaixa_IF::ImprimeDocumento(const QString &Titulo, const QString &Texto, int Reservado1, bool,
                                             int Reservado2)
{
    if (Texto.isEmpty()) return;
    // Without a text printer of its own the text becomes a management report on the fiscal device;
    // otherwise the base class prints it. The caller's unnamed flag is not used in either case.
    if (portaEmMemoria(*Impressora)) {
        TAmpulheta ampulheta;
        EsperaImpressora();
        VerificaPapel();
        ImprimeRelatorio(Titulo, Texto);
        return;
    }
    // The separate text printer's documents are laid out for a wider paper: always wrapped.
    TCustomImpressoraDoCaixa::ImprimeDocumento(Titulo, Texto, Reservado1, true, Reservado2);
}

bool TImpressoraDoCaixa_IF::AbreRelatorioGerencial(const QString &Titulo)
{
    return tentaDuasVezes([&] {
        // Declared inside the operation so that a second try starts again from the paper's width.
        // The block size that the driver may write here is not kept, since LinhaRelatorioGerencial
        // sends its text as it comes.
        qint32 bloco = Colunas();
        InternalAbreRelatorioGerencial(Titulo, bloco);
    });
}

bool TImpressoraDoCaixa_IF::LinhaRelatorioGerencial(const QString &Linha)
{
    // Converted once, outside the operation, so both tries send the same text.
    const QString texto = Funcoes::PlainText(Linha, true);
    return tentaDuasVezes([&] { InternalLinhaRelatorioGerencial(texto); });
}

bool TImpressoraDoCaixa_IF::FechaRelatorioGerencial()
{
    return tentaDuasVezes([&] { InternalFechaRelatorioGerencial(); });
}

bool TImpressoraDoCaixa_IF::AbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor)
{
    return tentaDuasVezes([&] { InternalAbreComprovanteVinculado(Cupom, FormaDePagamento, Valor); });
}

bool TImpressoraDoCaixa_IF::LinhaComprovanteVinculado(const QString &Linha)
{
    const QString texto = Funcoes::PlainText(Linha, true);
    return tentaDuasVezes([&] { InternalLinhaComprovanteVinculado(texto); });
}

bool TImpressoraDoCaixa_IF::FechaComprovanteVinculado()
{
    return tentaDuasVezes([&] { InternalFechaComprovanteVinculado(); });
}

void TImpressoraDoCaixa_IF::EmiteRecibo(qint16 Natureza, quint8 TipoDeRecibo, const TAInfoRecebimento &Valores,
                                        const QString &Nome, const QString &Texto, qint16 ViasAdicionais)
{
    TCustomImpressoraDoCaixa::EmiteRecibo(Natureza, TipoDeRecibo, Valores, Nome, Texto, ViasAdicionais);
    TAmpulheta ampulheta;
    EsperaImpressora();
    // The receipt itself was printed by the base class; here each amount is also recorded in the
    // device, by its form of payment. The base primitive does nothing, so this matters only to
    // drivers that replace it.
    for (const TInfoRecebimento &v : Valores) RecebimentoNaoFiscal(Natureza, TipoDeRecibo, v.FormaDePagamento, v.Valor);
    // Comes last, so that a failure in the lines above skips this confirmation. The 0 stands where
    // FechaCupom passes the coupon's number, as a receipt has none.
    if (Caixa::TEFComp()) Caixa::TEF_ConfirmaTransacoes(0);
}

void TImpressoraDoCaixa_IF::LeituraX()
{
    TAmpulheta ampulheta;
    EsperaImpressora();
    VerificaPapel();
    InternalLeituraX();
}

void TImpressoraDoCaixa_IF::ReducaoZ()
{
    TAmpulheta ampulheta;
    EsperaImpressora();
    VerificaPapel();
    InternalReducaoZ();
}

void TImpressoraDoCaixa_IF::LeituraMemoriaFiscal()
{
    EsperaImpressora();
    VerificaPapel();
    TDateTime inicial, final_;
    // The dates are asked before the hourglass is created, so it does not show while the operator
    // types. Giving up the dialog prints nothing.
    if (!ImpressoraDoCaixa_IFDT::PedeDatas(inicial, final_)) return;
    TAmpulheta ampulheta;
    InternalLeituraMemoriaFiscal(inicial, final_);
}

void TImpressoraDoCaixa_IF::TrocaBobina()
{
    if (!Funcoes::Confirma(u8("Você realmente quer trocar a bobina da impressora fiscal?"), true)) return;
    // One reading ends the old roll and another begins the new one. If the first fails, its
    // exception keeps the operator from being told to go on with the change.
    LeituraX();
    Funcoes::Alerta(u8("Por favor, pressione o botão <Ok> quando a nova bobina estiver posicionada."));
    LeituraX();
}

void TImpressoraDoCaixa_IF::FinalizaDocumento(qint32 Vias)
{
    // Without the memory port, or with no copies asked for, the base class finishes the document.
    if (!portaEmMemoria(*Impressora) || Vias < 1) {
        TCustomImpressoraDoCaixa::FinalizaDocumento(Vias);
        return;
    }
    // Waiting comes before the buffer is touched: if the operator gives up here, the document is
    // still in it.
    EsperaImpressora();
    // The text must be taken before Abort drops the document; from there on the copies are made
    // from this string.
    const QString texto = Impressora->GetText();
    Impressora->Abort();
    QString todas;
    // The copies go out as a single report: three copies are the text three times with two
    // separators between them.
    for (int i = 0; i < Vias; ++i) {
        // three blank lines part the copies (the buffer's last line already ends with a break)
        if (i > 0) todas += QStringLiteral(" \r\n \r\n \r\n");
        todas += texto;
    }
    ImprimeDocumento(QString(), todas, 0, true, 0);
}

void TImpressoraDoCaixa_IF::AbreGaveta(bool)
{
    TAmpulheta ampulheta;
    EsperaImpressora();
    // The caller's flag is ignored, and a driver without a drawer keeps the empty base primitive.
    InternalAbreGaveta();
}

void TImpressoraDoCaixa_IF::Suprimento(const TAInfoRecebimento &Valores)
{
    TAmpulheta ampulheta;
    EsperaImpressora();
    // Amounts of zero or less are skipped, so a list with an entry for each form of payment can be
    // passed whole. Sangria does the same for money taken out.
    for (const TInfoRecebimento &v : Valores)
        if (v.Valor > Currency()) InternalSuprimento(quint8(v.FormaDePagamento), v.Valor);
}

void TImpressoraDoCaixa_IF::Sangria(const TAInfoRecebimento &Valores)
{
    TAmpulheta ampulheta;
    EsperaImpressora();
    for (const TInfoRecebimento &v : Valores)
        if (v.Valor > Currency()) InternalSangria(quint8(v.FormaDePagamento), v.Valor);
}

bool TImpressoraDoCaixa_IF::Disponivel() { return Estado == 0; }

int TImpressoraDoCaixa_IF::Colunas() const
{
    // Remains 0 if the driver does not fill it in; ImprimeRelatorio therefore raises the width to
    // at least 1.
    qint32 colunas = 0;
    // The device answers its width through a primitive that may talk to it.
    const_cast<TImpressoraDoCaixa_IF *>(this)->InternalColunas(colunas);
    return colunas;
}

bool TImpressoraDoCaixa_IF::EhFiscal() const { return true; }

bool TImpressoraDoCaixa_IF::IndicadorAuxiliar()
{
    bool indicador = false;
    IndicadorAuxiliarIF(indicador);
    return indicador;
}

bool TImpressoraDoCaixa_IF::EhRestaurante()
{
    bool restaurante = false;
    ModoRestaurante(restaurante);
    return restaurante;
}

// =============================================================================================
// The fiscal coupon

void TImpressoraDoCaixa_IF::AbreCupom()
{
    // Without odRegistrar the sale does not reach the device; the other steps of the coupon make
    // the same test.
    if (!(OpcoesDoDocumento & odRegistrar)) return;
    Caixa::TEF_IniciaCupom();
    TAmpulheta ampulheta;
    EsperaImpressora();
    VerificaPapel();
    try {
        // A coupon left open would make the device refuse a new one, so it is cancelled first.
        if (CupomAberto()) InternalCancelaCupom();
    } catch (const std::exception &) {
        // the opening below tells whether the device is still busy with that coupon
    }
    InternalAbreCupom();
    // A coupon without effect is not tracked: the saved state keeps describing the last real one,
    // and Inicia will not try to undo this one.
    if (OpcoesDoDocumento & odSemEfeito) return;
    // Cleared before the device is asked for the number: if that fails, the fields no longer tie
    // the previous sale's launch to the coupon just opened.
    CupomAtual = 0;
    LancamentoDoCupom = 0;
    EstadoDoCupom = 0;
    CupomAtual = NumeroDoCupom(true);
    // From here until ecFinalizado is saved, a program that stops leaves a coupon that Inicia will
    // cancel.
    GravaEstadoDoCupom();
}

void TImpressoraDoCaixa_IF::RegistraItem(const TImpProduto &Produto)
{
    if (!(OpcoesDoDocumento & odRegistrar)) return;
    TAmpulheta ampulheta;
    EsperaImpressora();
    // Informative lines are not sold, so the device never sees them.
    if (Produto.Informativo) return;
    // A line worth less than a cent stays in the system's document: the device refuses it.
    if (Funcoes::Rounded(Funcoes::Arredondar2(), 2, Produto.Preco * Produto.QDE) < UmCentavo) return;
    // For example, 0.3 units at 0.01 are worth 0.003, which becomes 0.00 and does not get here.
    // What is left out this way may show up as a difference in TotalizaCupom.
    InternalVendeItem(Produto);
}

qint32 TImpressoraDoCaixa_IF::produtoDeServico()
{
    // Negative means not looked up yet and 0 means that there is none, so the search is made once
    // for each object. Products changed later are not noticed.
    if (FProdutoDeServico < 0) {
        using namespace DataBase;
        // Takes the lowest code among the products of type X that are active and available, so the
        // choice is the same on every run.
        FProdutoDeServico = Funcoes::VarAsInteger(ResultQuery(
            SrvFirstRows(u8("SELECT Código FROM Produtos WHERE (Tipo = ") + SrvQuotedStr(QStringLiteral("X"))
                             + QStringLiteral(") AND (Ativo = ") + SrvTrue() + u8(") AND (Disponível = ") + SrvTrue()
                             + u8(") ORDER BY Código"),
                         1)));
        if (FProdutoDeServico < 0) FProdutoDeServico = 0;
    }
    return FProdutoDeServico;
}

void TImpressoraDoCaixa_IF::vendeTaxa(qint32 Produto, Currency Valor, Currency &Esperado)
{
    FuncoesInfo::TInfoProduto info;
    FuncoesInfo::GetInfoProduto(Produto, info);
    TImpProduto linha;
    // If the product's record is not found, the line still carries the code that was asked for.
    linha.Produto = info.Codigo > 0 ? info.Codigo : Produto;
    linha.Descricao = info.Descricao;
    linha.Tributacao = info.Tributacao;
    linha.Aliquota = float(info.Aliquota);
    linha.UN = QStringLiteral("UN");
    linha.UNFator = 1;
    // The charge is sold as so many units of the product: at most 1.00 a unit, so that the
    // quantity carries the cents.
    linha.Preco = info.PrecoDeVenda > Currency(1) ? Currency(1) : info.PrecoDeVenda;
    // A product without a price would divide by zero; with 1 the quantity equals the charge.
    const double divisor = linha.Preco.isZero() ? 1.0 : linha.Preco.toDouble();
    // A charge of 7.35 on a product priced at 5.00 is sold as 7.35 units at 1.00; a charge of 3.00
    // on one priced at 0.50 is sold as 6 units.
    linha.QDE = Funcoes::MyRound(4, Currency::fromDouble(Valor.toDouble() / divisor)).toDouble();
    // The total keeps the exact charge even when the quantity had to be rounded: 10.00 at 0.30
    // gives 33.3333 units but still 10.00.
    linha.PrecoTotal = Valor;
    VendeItem(linha);
    // The line counts in the device's subtotal, so the expected value must grow with it or
    // TotalizaCupom would see a false difference.
    Esperado += Valor;
}

void TImpressoraDoCaixa_IF::TotalizaCupom(qint32 ProdutoDeEntrega_, Currency SubTotal_, Currency Acrescimo_,
                                          Currency Desconto_, Currency Adiantamento_, Currency TaxaDeEntrega_,
                                          double, Currency TaxaDeServico_)
{
    if (!(OpcoesDoDocumento & odRegistrar)) return;
    TAmpulheta ampulheta;
    EsperaImpressora();
    // Copied into the object's fields because the steps below change them: charges without a
    // product and the subtotal's difference are added before the device is told.
    Acrescimo = Acrescimo_;
    Desconto = Desconto_;
    Adiantamento = Adiantamento_;
    Currency esperado = SubTotal_;

    // A charge becomes a line of the coupon when there is a product to sell it by; otherwise it is
    // added to the surcharge. The customer's total is the same either way.
    if (TaxaDeServico_ > Currency()) {
        const qint32 produto = produtoDeServico();
        if (produto > 0)
            vendeTaxa(produto, TaxaDeServico_, esperado);
        else
            Acrescimo += TaxaDeServico_;
    }
    if (TaxaDeEntrega_ > Currency()) {
        if (ProdutoDeEntrega_ > 0)
            vendeTaxa(ProdutoDeEntrega_, TaxaDeEntrega_, esperado);
        else
            Acrescimo += TaxaDeEntrega_;
    }

    RegistraVendaDaMesa();

    if (!(OpcoesDoDocumento & odSemEfeito)) {
        Currency dispositivo;
        SubTotalDoCupom(dispositivo);
        // The device's subtotal is brought to the system's through surcharge or discount. With
        // 50.00 expected and 49.98 in the device, 0.02 is added to the surcharge without a word.
        // With 50.05 in the device, 0.05 goes to the discount, and the operator is warned because
        // it exceeds 0.03.
        const Currency diferenca = esperado - dispositivo;
        if ((diferenca < Currency() ? -diferenca : diferenca) > ToleranciaDoSubTotal)
            Funcoes::Alerta(u8("O sub-total do pedido não corresponde ao sub-total informado.\r\n\r\n"
                               "É recomendável que esta venda seja cancelada."));
        if (diferenca > Currency())
            Acrescimo += diferenca;
        else if (diferenca < Currency())
            Desconto += -diferenca;
    }

    // Only the net value is sent, so the primitive gets at most one of the two above zero: a
    // surcharge of 5.00 with a discount of 2.00 becomes a surcharge of 3.00 and no discount.
    if (Acrescimo > Currency() && Desconto > Currency()) {
        if (Acrescimo >= Desconto) {
            Acrescimo -= Desconto;
            Desconto = Currency();
        } else {
            Desconto -= Acrescimo;
            Acrescimo = Currency();
        }
    }
    if (Acrescimo < Currency()) Acrescimo = Currency();
    if (Desconto < Currency()) Desconto = Currency();

    InternalAcrescimoDesconto(Acrescimo, Desconto);
    // An advance already paid enters as a payment with code 0, after the surcharge or discount has
    // settled the coupon's total.
    if (Adiantamento > Currency()) RegistraPagamento(0, Adiantamento);
}

void TImpressoraDoCaixa_IF::RegistraPagamento(qint16 PlanoDePagamento, Currency Valor)
{
    if (!(OpcoesDoDocumento & odRegistrar) || Valor.isZero()) return;
    TAmpulheta ampulheta;
    EsperaImpressora();
    InternalEfetuaPagamento(PlanoDePagamento, Valor);
}

QString TImpressoraDoCaixa_IF::textoPromocional(const TImpDocumento &d)
{
    const int colunas = Colunas();
    QStringList linhas;
    // The first line identifies the sale and two sessions: the one in this object's Sessao and,
    // after the sign, the one the program is running in.
    linhas << FuncoesGerais::DescricaoDoAtendimento(d.TipoDoLancamento, d.Lancamento, d.Atendimento, false)
                  + QStringLiteral(" SE: ") + FuncoesGerais::MultID(Sessao) + QStringLiteral(">")
                  + FuncoesGerais::MultID(Funcoes::InfoSessao().Sessao);
    const QString cliente = d.Cliente.trimmed();
    // A customer written as "0" counts as no customer.
    if (!cliente.isEmpty() && cliente != u"0") {
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoCliente(cliente, f);
        linhas << QStringLiteral("CL: ") + FuncoesGerais::NumeroDoCliente(cliente) + u' ' + f.Nome;
    }
    if (d.Vendedor > 0) {
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoFornecedor(d.Vendedor, f);
        linhas << Funcoes::CortaTexto(Funcoes::Nomenclatura2(QStringLiteral("Vendedor")) + QStringLiteral(": ") + f.Nome,
                                      colunas);
    }
    if (!d.Corpo.isEmpty()) linhas << d.Corpo;
    linhas << Funcoes::Repl(QStringLiteral("-"), colunas - 1);
    const QString endereco = ImpressoraDoCaixa_IF::EnderecoNaInternet();
    if (!endereco.isEmpty()) {
        // Centred in one column less than the paper, like the dashes above; the blanks on the
        // right are then removed and those on the left keep the centring.
        QString linha = Funcoes::PadC(endereco, colunas - 1);
        while (linha.endsWith(u' ')) linha.chop(1);
        linhas << linha;
    }
    return Funcoes::PlainText(linhas.join(u'\n'));
}

void TImpressoraDoCaixa_IF::FechaCupom(const TImpDocumento &Documento)
{
    if (!(OpcoesDoDocumento & odRegistrar)) {
        TCustomImpressoraDoCaixa::FechaCupom(Documento);
        return;
    }
    const bool semEfeito = OpcoesDoDocumento & odSemEfeito;
    try {
        TAmpulheta ampulheta;
        EsperaImpressora();
        VerificaPapel();
        if (!semEfeito) {
            // The launch is saved before the device closes the coupon. If the program stops during
            // the closing, Inicia knows which launch to undo in the database.
            LancamentoDoCupom = Documento.Lancamento;
            GravaEstadoDoCupom();
        }
        InternalFechaCupom(Documento, textoPromocional(Documento));
        // Nothing was sold: the cards, the saved state and the drawer are left alone.
        if (semEfeito) return;
        if (Caixa::TEFComp() && !Caixa::TEF_ConfirmaTransacoes(CupomAtual)) {
            // The cards were not charged: the sale cannot stand.
            try {
                // Undoes both sides: the launch in the database and, as its number is that of the
                // current coupon, the coupon in the device. If even this fails, the program is
                // ended with the reason.
                CancelaCupom(tdVenda, odRegistrar, Documento.Lancamento, QString());
            } catch (const std::exception &e) {
                Funcoes::MyApplicationTerminate(u8("Desculpe, não foi possível o cancelamento total desta venda.\r\n\r\nErro: ")
                                                + mensagemDe(e));
            }
            return;
        }
        // Set only after the coupon is closed and the cards are confirmed. Saved earlier, it would
        // make Inicia take a sale whose cards were still unconfirmed for a finished one.
        EstadoDoCupom |= ecFinalizado;
        GravaEstadoDoCupom();
        try {
            // Has its own try because the outer handler would end the program over a drawer, with
            // the sale already complete.
            AbreGaveta(false);
        } catch (const std::exception &) {
            // the sale is closed; a drawer that does not open is the operator's to open
        }
    } catch (const std::exception &e) {
        // The coupon is left as the device has it: the next start recovers it.
        if (!encerrando())
            Funcoes::MyApplicationTerminate(
                u8("Desculpe, não foi possível a conclusão desta venda pelo seguite motivo:\r\n\r\n") + mensagemDe(e));
        // Passed on so that the caller does not go on as if the sale were concluded.
        throw;
    }
}

void TImpressoraDoCaixa_IF::CancelaItemDoCupom(quint8 Tipo, quint8 Opcoes, qint32 Numero, const TImpProduto &Produto)
{
    if (!(OpcoesDoDocumento & odRegistrar)) {
        TCustomImpressoraDoCaixa::CancelaItemDoCupom(Tipo, Opcoes, Numero, Produto);
        return;
    }
    TAmpulheta ampulheta;
    EsperaImpressora();
    InternalCancelaItem(Numero, Produto);
}

void TImpressoraDoCaixa_IF::CancelaCupom(quint8 Tipo, quint8 Opcoes, qint32 Lancamento_, const QString &Motivo)
{
    // The decision comes from the Opcoes given here, not from OpcoesDoDocumento, so a cancellation
    // can be made with no document under way, as Inicia does.
    if (!(Opcoes & odRegistrar)) {
        TCustomImpressoraDoCaixa::CancelaCupom(Tipo, Opcoes, Lancamento_, Motivo);
        return;
    }
    TAmpulheta ampulheta;
    try {
        EsperaImpressora();
        VerificaPapel();
    } catch (...) {
        // Without the device the cancellation cannot go on, so the card transactions are dropped
        // before the failure is passed on, unless the program is already closing.
        if (!encerrando()) Caixa::TEF_CancelaTransacoes(true);
        throw;
    }

    QList<qint32> contas;
    QString descricao;
    // With 0 the coupon in the device is the target. A launch number reaches the device only if
    // the test of its NF below allows it, and a negative number does not reach it at all.
    bool cancelarNoDispositivo = Lancamento_ == 0;
    if (Lancamento_ >= 1) {
        const QVariant codigo = qint32(Lancamento_);
        {
            // The accounts are read before the launch is cancelled, and the inner block ends the
            // query before the database is changed. Their list is used at the end to reverse the
            // card transactions.
            DataBase::TConsultaAvulsa consulta(
                u8("SELECT C.Código FROM Contas C WHERE (C.Lançamento = :Lancamento) AND (C.Natureza = 1) AND (C.SP < 200)"),
                codigo);
            for (consulta->First(); !consulta->Eof(); consulta->Next())
                contas << qint32(consulta->Fields().first()->AsInteger());
        }
        const qint32 nf =
            Funcoes::VarAsInteger(DataBase::ResultQuery(u8("SELECT NF FROM Lançamentos WHERE Código = :Lancamento"), codigo));
        CancelaLancamento(tdVenda, odRegistrar, Lancamento_, descricao, Motivo);
        // The device's cancel primitive takes no number, so it may be called only for the current
        // coupon. With CupomAtual at 125, a launch whose NF is 120 is undone in the system alone;
        // cancelling in the device would hit another sale.
        cancelarNoDispositivo = nf == CupomAtual;
    } else {
        descricao = Motivo.isEmpty() ? QString() : QStringLiteral("\r\n") + Motivo;
    }

    bool cancelado = false;
    if (cancelarNoDispositivo) {
        try {
            InternalCancelaCupom();
            cancelado = true;
        } catch (const std::exception &) {
            // printed below as a cancellation the operator must settle with the device
        }
    }
    // When the launch belongs to an older coupon, or the device refused, the current coupon's
    // saved state must stay as it was.
    if (Lancamento_ < 1 || cancelado) {
        EstadoDoCupom |= ecCancelado;
        GravaEstadoDoCupom();
    }
    Caixa::TEF_EstornaTransacoes(contas);
    // When the device did not cancel the coupon itself, a printed notice stands as the record of
    // the cancellation.
    if (!cancelado) ImprimeDocumento(QStringLiteral("CANCELAMENTO"), descricao, 0, true, 0);
}

void TImpressoraDoCaixa_IF::RegistraLancamentoDoCupom(qint32 Lancamento, bool Gravar)
{
    // Only a tracked coupon can be tied to a launch: one registered, with effect and with a number
    // already read from the device.
    if (!(OpcoesDoDocumento & odRegistrar) || (OpcoesDoDocumento & odSemEfeito) || CupomAtual <= 0) return;
    LancamentoDoCupom = Lancamento;
    // With Gravar false the number stays in memory and is lost if the program stops before the
    // next saving.
    if (Gravar) GravaEstadoDoCupom();
}

qint32 TImpressoraDoCaixa_IF::NumeroDoCupom(bool Ler)
{
    // With Ler false the device is not consulted and 0 is returned.
    if (!Ler) return 0;
    TAmpulheta ampulheta;
    EsperaImpressora();
    qint32 cupom = 0;
    InternalNumeroDoCupom(cupom);
    return cupom;
}

// =============================================================================================
// Tables kept in the device

bool TImpressoraDoCaixa_IF::ConfereMesa(qint32 Atendimento_, qint32 Lancamento_)
{
    // Starts as true, so a driver that keeps no tables, and leaves the value untouched, always
    // agrees.
    bool confere = true;
    InternalConfereMesa(Atendimento_, Lancamento_, confere);
    return confere;
}

void TImpressoraDoCaixa_IF::TransfereItem(qint32 Item, double Quantidade_, qint32 MesaOrigem, qint32 MesaDestino)
{
    InternalTransfereItem(Item, Quantidade_, MesaOrigem, MesaDestino);
}

void TImpressoraDoCaixa_IF::TransfereMesa(qint32 MesaOrigem, qint32 MesaDestino)
{
    InternalTransfereMesa(MesaOrigem, MesaDestino);
}

void TImpressoraDoCaixa_IF::LimpaMesa(qint32 Mesa)
{
    // A failure to clear the table in the device is swallowed, as in CancelaItemDaMesa, so the
    // caller goes on; the two transfers let theirs through.
    try {
        InternalLimpaMesa(Mesa);
    } catch (const std::exception &) {
    }
}

void TImpressoraDoCaixa_IF::CancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade_)
{
    try {
        InternalCancelaItemDaMesa(Mesa, Item, Quantidade_);
    } catch (const std::exception &) {
    }
}

void TImpressoraDoCaixa_IF::RelatorioDeMesasAbertas() { InternalRelatorioDeMesasAbertas(); }
void TImpressoraDoCaixa_IF::ImprimeCardapio() { InternalImprimeCardapio(); }

// =============================================================================================
// The primitives' base behaviour

qint16 TImpressoraDoCaixa_IF::CodigoDoDriver() { return 0; }
// A driver that cannot tell answers no, and then neither Inicia nor AbreCupom tries to cancel an
// open coupon.
bool TImpressoraDoCaixa_IF::CupomAberto() { return false; }
// With this answer EsperaImpressora returns at once, without asking the operator anything.
bool TImpressoraDoCaixa_IF::Responde() { return true; }
bool TImpressoraDoCaixa_IF::PoucoPapel() { return false; }
void TImpressoraDoCaixa_IF::ModoRestaurante(bool &Restaurante) { Restaurante = false; }
void TImpressoraDoCaixa_IF::InternalConfereMesa(qint32, qint32, bool &) {}
void TImpressoraDoCaixa_IF::InternalTransfereItem(qint32, double, qint32, qint32) {}
void TImpressoraDoCaixa_IF::InternalTransfereMesa(qint32, qint32) {}
void TImpressoraDoCaixa_IF::InternalLimpaMesa(qint32) {}
void TImpressoraDoCaixa_IF::InternalCancelaItemDaMesa(qint32, qint32, double) {}

void TImpressoraDoCaixa_IF::InternalRelatorioDeMesasAbertas()
{
    Funcoes::Mensagem(u8("Função disponível para impressoras fiscais de restaurante."));
}

void TImpressoraDoCaixa_IF::InternalImprimeCardapio()
{
    Funcoes::Mensagem(u8("Função disponível para impressoras fiscais de restaurante."));
}

void TImpressoraDoCaixa_IF::InternalAbreGaveta() {}
void TImpressoraDoCaixa_IF::IndicadorAuxiliarIF(bool &Indicador) { Indicador = false; }

void TImpressoraDoCaixa_IF::IdentificaImpressora(quint8 &Fabricante, QString &NumeroDeSerie)
{
    // The pair of 0 and an empty serial number tells Inicia not to register the device.
    Fabricante = 0;
    NumeroDeSerie.clear();
}

void TImpressoraDoCaixa_IF::RegistraVendaDaMesa() {}
void TImpressoraDoCaixa_IF::RecebimentoNaoFiscal(qint16, quint8, qint16, Currency) {}

void TImpressoraDoCaixa_IF::ImprimeRelatorio(const QString &Titulo, const QString &Texto)
{
    if (Texto.isEmpty()) return;
    const int colunas = std::max(1, Colunas());
    QString texto = Texto;
    // The title is printed as the centred first line of the text, besides being handed to the
    // primitive that opens the report.
    if (!Titulo.isEmpty()) texto = Funcoes::PadC(Titulo, colunas) + QStringLiteral("\r\n") + Texto;
    texto = Funcoes::PlainText(texto);
    // The pairs go first: replacing the lone returns before them would turn each pair into two
    // line breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    const QStringList linhas = Funcoes::MyWrapText(texto, colunas).split(u'\n');

    // Passed by reference: the driver may change it to the amount of text it prefers to receive at
    // a time, and the loop below uses the result.
    qint32 bloco = colunas;
    InternalAbreRelatorioGerencial(Titulo, bloco);
    try {
        const TDateTime inicio = ImpressoraDoCaixa_IF::Agora();
        QString atual;
        for (int i = 0; i < linhas.size(); ++i) {
            if (ImpressoraDoCaixa_IF::Agora().value() - inicio.value() > TempoDoRelatorio) {
                InternalLinhaRelatorioGerencial(u8("ERRO: Tempo limite para impressão excedido."));
                break;
            }
            QString linha = Funcoes::PlainText(linhas[i], true);
            while (linha.endsWith(u' ')) linha.chop(1);
            linha = Funcoes::CortaTexto(linha, colunas);
            // A blank line is sent as one space, so that it still takes up a line of the report.
            if (linha.isEmpty()) linha = QStringLiteral(" ");
            atual += linha + u'\n';
            // Lines are gathered and sent once they pass the block size, or at the last line. With
            // a block of 48 and lines of 20 characters, each adds 21: two make 42 and wait, the
            // third makes 63 and all three go out together. A driver must therefore accept
            // somewhat more than the block.
            if (atual.size() > bloco || i == linhas.size() - 1) {
                // Removes the last line break; those between the gathered lines stay.
                atual.chop(1);
                InternalLinhaRelatorioGerencial(atual);
                atual.clear();
            }
        }
    } catch (...) {
        try {
            // The report is closed even after a failure, because an open one would keep the device
            // from accepting the next document.
            InternalFechaRelatorioGerencial();
        } catch (const std::exception &) {
            // the first failure is the one to report
        }
        throw;
    }
    // Outside the try, so that a failure to close is reported as it is and does not lead to a
    // second closing.
    InternalFechaRelatorioGerencial();
}

// =============================================================================================
// Module routines

namespace ImpressoraDoCaixa_IF {

namespace {
std::function<TDateTime()> g_relogio;
}

void SetRelogio(std::function<TDateTime()> Relogio) { g_relogio = std::move(Relogio); }

// Serves both the check of the device's clock and the time limit of the reports: a replacement
// that always gives the same moment never reaches that limit.
TDateTime Agora() { return g_relogio ? g_relogio() : TDateTime::now(); }

QString EnderecoNaInternet()
{
    // Read under the default computer, not the current one, so the registers share one address.
    // When it is blank, textoPromocional leaves the line out.
    return Funcoes::ReadSystemConfig(Funcoes::ComputadorDefault(), Secao, u8("EndereçoNaInternet"), QString()).trimmed();
}

QString TextoDoEstado(qint32 Cupom, qint32 Lancamento, quint8 Estado)
{
    // Coupon 125 with launch 4710 and state 1 is written as "CF=125;Lancamento=4710;Status=1". A
    // launch or state of 0 is left out, and LeTextoDoEstado gives 0 back for it.
    QString texto = QStringLiteral("CF=") + QString::number(Cupom);
    if (Lancamento > 0) texto += QStringLiteral(";Lancamento=") + QString::number(Lancamento);
    if (Estado != 0) texto += QStringLiteral(";Status=") + QString::number(Estado);
    return texto;
}

void LeTextoDoEstado(const QString &Texto, qint32 &Cupom, qint32 &Lancamento, quint8 &Estado)
{
    // Cleared first, so that whatever the text does not mention comes out as 0 and not as an
    // earlier coupon's value.
    Cupom = 0;
    Lancamento = 0;
    Estado = 0;
    for (const QString &parte : Texto.split(u';')) {
        const qsizetype igual = parte.indexOf(u'=');
        if (igual < 0) continue;
        const QString nome = parte.left(igual).trimmed();
        bool ok = false;
        const int valor = parte.mid(igual + 1).trimmed().toInt(&ok);
        // A part without an equals sign, with an unknown name or with a value that is not a number
        // is skipped, and the rest is still read: "CF=abc;Status=2" gives coupon 0 and state 2.
        // The order of the parts does not matter, and of two with the same name the last one
        // counts.
        if (!ok) continue;
        if (nome.compare(QStringLiteral("CF"), Qt::CaseInsensitive) == 0)
            Cupom = valor;
        else if (nome.compare(QStringLiteral("Lancamento"), Qt::CaseInsensitive) == 0)
            Lancamento = valor;
        else if (nome.compare(QStringLiteral("Status"), Qt::CaseInsensitive) == 0)
            Estado = quint8(valor);
    }
}

} // namespace ImpressoraDoCaixa_IF
