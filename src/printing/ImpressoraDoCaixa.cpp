/*
 * Carries a till document from opening to closing and forwards the cash session's work to a
 * replaceable object. The public steps share Estado, Itens, Pagamentos and the totals. The hooks
 * for opening, selling, totalling and paying run after that state is updated, so an override can
 * read it; the hooks for closing and cancelling run before it is cleared or corrected, so a
 * failure leaves the document as it was. Cancelling a stored launch goes from Cancela through
 * CancelaCupom to CancelaLancamento, which changes the database in one transaction before anything
 * is printed. Many hooks are empty or answer false here, and derived printers fill them in.
 */
#include "printing/ImpressoraDoCaixa.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/Auditoria.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGravaLancamentos.h"
#include "shell/Janelas.h"

#include <QtCore/QCoreApplication>

namespace {

// The detour through double loses nothing for the 32-bit codes and item numbers passed here, since
// a double holds each of them exactly.
QString milhares(qint64 n) { return Funcoes::FormatFloat(QStringLiteral(",0"), double(n)); }

// The cash printer's text printer is at least this wide, whatever its description says.
constexpr qint16 ColunasMinimas = 30;

// Totals that differ by less than a cent are the same total.
constexpr Currency UmCentavo = Currency::fromRaw(100);

} // namespace

// =============================================================================================
// Construction

TCustomImpressoraDoCaixa::TCustomImpressoraDoCaixa(qint32 Computador_, qint32 ImpressoraFiscal_,
                                                   const QString &Impressora_, qint32 ContaCorrente_)
{
    // Both checks come before any member is assigned. The connection number is taken from the
    // login's session, so the user must be logged in before a cash printer is built; 0 is refused
    // for either number.
    if (Computador_ <= 0) throw EAssertionFailed(u8("Computador vinculado %1 inválido.").arg(Computador_));
    const int conexao = Funcoes::InfoSessao().Sessao;
    if (conexao <= 0) throw EAssertionFailed(u8("Conexão vinculada %1 inválida.").arg(conexao));
    Computador = Computador_;
    ImpressoraFiscal = ImpressoraFiscal_;
    FContaCorrente = ContaCorrente_;
    // CaixaAberto answers false until a session lookup stores a code above 0 here.
    Sessao = 0;
    Impressora = std::make_unique<TTextPrinter>(Impressora_, true, ColunasMinimas);
}

// Defined here and not in the header because the header only forward-declares TTextPrinter, and
// the unique_ptr needs the complete type to delete it.
TCustomImpressoraDoCaixa::~TCustomImpressoraDoCaixa() = default;

// =============================================================================================
// Checks and the cash dialogs

void TCustomImpressoraDoCaixa::VerificaImpressora()
{
    // With no open session the printer is not even asked, so this passes quietly. Disponivel is
    // virtual and answers true in this class, so only an override can make the check fail.
    if (CaixaAberto() && !Disponivel())
        Funcoes::MyExcept(u8("A impressora fiscal não está disponível.\r\n\r\nNão é possível realizar esta operação."));
}

// A fiscal printer rules out price editing whatever the setting says; EditarPrecoDeVenda2 is
// consulted only for the others.
bool TCustomImpressoraDoCaixa::PodeEditarPreco() { return !EhFiscal() && Funcoes::EditarPrecoDeVenda2(); }

namespace {
// Common path of the four cash dialogs. A closed register makes the call a silent no-op, while an
// unavailable printer raises a message and the window is not opened.
void abreDialogo(TCustomImpressoraDoCaixa &caixa, const QString &classe)
{
    if (!caixa.CaixaAberto()) return;
    caixa.VerificaImpressora();
    Janelas::Abre(classe);
}
} // namespace

void TCustomImpressoraDoCaixa::Pagamento() { abreDialogo(*this, ImpressoraDoCaixa::ClassePagamento); }
void TCustomImpressoraDoCaixa::PosicaoDoCaixa() { abreDialogo(*this, ImpressoraDoCaixa::ClassePosicaoDoCaixa); }
void TCustomImpressoraDoCaixa::Lancamentos() { abreDialogo(*this, ImpressoraDoCaixa::ClasseLancamentos); }
void TCustomImpressoraDoCaixa::Permuta() { abreDialogo(*this, ImpressoraDoCaixa::ClassePermuta); }

// =============================================================================================
// The document protocol

void TCustomImpressoraDoCaixa::AbreDocumento(quint8 Tipo, quint8 Opcoes, qint32 Lancamento_, qint32 Atendimento_,
                                             bool VerificarCaixa)
{
    // The order of the conditions matters: ProcuraSessao(true) may open a session, so it runs only
    // for a sale that is to be registered and whose caller asked for the check. A refusal here
    // happens before any member changes, so the previous document state survives.
    if (Tipo == tdVenda && (Opcoes & odRegistrar) && VerificarCaixa && !ProcuraSessao(true))
        Funcoes::MyExcept_Sorry(u8("não é possível abrir o relatório de venda, o caixa não está aberto."));
    // From here on everything is reset, including leftovers of a document that was never closed.
    // Plain assignment of edAberto to Estado also drops the sold, totalled and paid bits of the
    // earlier document.
    TipoDoDocumento = Tipo;
    OpcoesDoDocumento = Opcoes;
    Atendimento = Atendimento_;
    Lancamento = Lancamento_;
    Estado = edAberto;
    Itens.clear();
    Pagamentos.clear();
    ContadorDeItens = 0;
    Quantidade = 0;
    SubTotal = Acrescimo = Desconto = Adiantamento = Currency();
    ProdutoDeEntrega = 0;
    TaxaDeEntrega = Currency();
    PercentualDeServico = 0;
    TaxaDeServico = Consumacao = Currency();
    // Must stay last, so that an override starts its coupon with the new kind, options and launch
    // already in place.
    AbreCupom();
}

void TCustomImpressoraDoCaixa::VendeItem(const TImpProduto &Produto)
{
    // Numbering, the default multiplier and the computed total go into this copy, which is what
    // Itens and the hook receive; the caller's line is not changed.
    TImpProduto linha = Produto;
    Estado |= edVendido;
    // A computed line total is the price times the quantity only: the additional value stays
    // apart from it, as the subtotal, the cancellation and the receipt all count it apart.
    if (linha.PrecoTotal.isZero() && !linha.Preco.isZero())
        linha.PrecoTotal = Funcoes::Rounded(Funcoes::Arredondar2(), 2, linha.Preco * linha.QDE);
    // Informative lines and lines with a quantity of zero or less are still stored and passed to
    // RegistraItem, but they get no number and add nothing to the totals.
    if (linha.QDE > 0 && !linha.Informativo) {
        // Two units with a factor of 12 add 24. Vezes plays no part in this sum.
        Quantidade += linha.QDE * double(linha.UNFator);
        // The 1 is stored in the line, not just used here, because Cancela later multiplies by the
        // same field to take the amount back out.
        if (linha.Vezes == 0) linha.Vezes = 1;
        // With a price of 2.50 and a quantity of 3, the line total is 7.50; with an additional
        // value of 1.00 and Vezes 2, the subtotal grows by (7.50 + 1.00) x 2 = 17.00.
        SubTotal += (linha.PrecoTotal + linha.ValorAdicional) * int(linha.Vezes);
        // Numbers run over counted lines only: a counted line, an informative one and another
        // counted one get 1, none and 2. Cancela finds a line by this number.
        linha.Item = qint16(++ContadorDeItens);
    }
    Itens.append(linha);
    RegistraItem(linha);
}

void TCustomImpressoraDoCaixa::Totaliza(qint32 ProdutoDeEntrega_, Currency SubTotal_, Currency Acrescimo_,
                                        Currency Desconto_, Currency Adiantamento_, Currency TaxaDeEntrega_,
                                        double PercentualDeServico_, Currency TaxaDeServico_, Currency Consumacao_)
{
    // The caller's subtotal is compared with the one summed by VendeItem only for purchases and
    // sales, and only when it is above zero; passing zero skips the comparison.
    if ((TipoDoDocumento == tdCompra || TipoDoDocumento == tdVenda) && SubTotal_ > Currency()) {
        Currency diferenca = SubTotal - SubTotal_;
        if (diferenca < Currency()) diferenca = -diferenca;
        // A sum of 50.00 against 49.99 differs by exactly one cent and is refused, while a
        // difference of 0.0099 passes. The refusal comes before edTotalizado is set, so
        // EfetuaPagamento keeps rejecting payments.
        if (diferenca >= UmCentavo)
            Funcoes::MyExcept(u8("O Sub-Total do pedido não corresponde ao Sub-Total informado.\r\n\r\n"
                                 "É recomendável que este lançamento seja cancelado."));
    }
    Estado |= edTotalizado;
    ProdutoDeEntrega = ProdutoDeEntrega_;
    Acrescimo = Acrescimo_;
    Desconto = Desconto_;
    Adiantamento = Adiantamento_;
    TaxaDeEntrega = TaxaDeEntrega_;
    PercentualDeServico = PercentualDeServico_;
    TaxaDeServico = TaxaDeServico_;
    Consumacao = Consumacao_;
    // Consumacao is not among the hook's parameters; an override that needs it reads the member
    // assigned just above.
    TotalizaCupom(ProdutoDeEntrega_, SubTotal_, Acrescimo_, Desconto_, Adiantamento_, TaxaDeEntrega_,
                  PercentualDeServico_, TaxaDeServico_);
}

void TCustomImpressoraDoCaixa::EfetuaPagamento(const TImpPagamento &Pagamento_)
{
    // Payments are accepted only after Totaliza. The test looks at that one bit, so several
    // payments can follow each other.
    if (!(Estado & edTotalizado)) throw EImpressoraFiscal(u8("Desculpe, o cupom não foi totalizado."));
    Estado |= edPago;
    Pagamentos.append(Pagamento_);
    // The hook receives the plan and the value only. For a payment given by form, the plan is 0
    // and the form has to be read from the last entry of Pagamentos.
    RegistraPagamento(Pagamento_.PlanoDePagamento, Pagamento_.Valor);
}

void TCustomImpressoraDoCaixa::FechaDocumento(const TImpDocumento &Documento)
{
    // FechaCupom works on a private copy, so changes to the caller's object during printing cannot
    // reach it.
    const TImpDocumento copia = Documento;
    FechaCupom(copia);   // a failure leaves the document open, for the caller to cancel it
    LimpaDocumento();
}

// Clears the state bits, kind, options and lists only. SubTotal, the item counter, Lancamento and
// the other values keep their last contents until the next AbreDocumento resets them.
void TCustomImpressoraDoCaixa::LimpaDocumento()
{
    Estado = 0;
    TipoDoDocumento = 0;
    OpcoesDoDocumento = 0;
    Itens.clear();
    Pagamentos.clear();
}

void TCustomImpressoraDoCaixa::Cancela(quint8 Tipo, quint8 Opcoes, qint32 Item, qint32 Lancamento_,
                                       const QString &Motivo)
{
    // A program on its way out cancels nothing: the next start finds the document as it was.
    if (Funcoes::ApplicationTerminating() || QCoreApplication::closingDown()) return;
    // For the whole document the hook comes first: if CancelaCupom raises, LimpaDocumento is not
    // reached and the document is still there for another attempt.
    if (Item <= 0) {
        CancelaCupom(Tipo, Opcoes, Lancamento_, Motivo);
        LimpaDocumento();
        return;
    }
    // The lines are taken by reference because the cancelled mark has to land in the stored line.
    // The line stays in the list, so the other items keep their numbers. A number that matches no
    // line ends the loop with nothing done.
    for (TImpProduto &linha : Itens) {
        if (linha.Item != Item) continue;
        if (linha.Cancelado) Funcoes::MyExcept_Sorry(QStringLiteral("item ") + milhares(Item) + u8(" já cancelado."));
        // The hook runs before the subtotal and the mark change, so an override that raises leaves
        // the item valid and still counted.
        CancelaItemDoCupom(Tipo, Opcoes, Item, linha);
        // Exact reverse of the sum in VendeItem: the line that added 17.00 takes 17.00 away. The
        // Cancelado test above keeps it from being subtracted twice.
        SubTotal -= (linha.PrecoTotal + linha.ValorAdicional) * int(linha.Vezes);
        linha.Cancelado = true;
        return;
    }
}

// =============================================================================================
// Cancelling a closed sale

void TCustomImpressoraDoCaixa::CancelaLancamento(quint8 Tipo, quint8 Opcoes, qint32 Lancamento_, QString &Descricao,
                                                 const QString &Motivo)
{
    // A document that was never stored has no launch; the call returns with Descricao untouched.
    if (Lancamento_ <= 0) return;
    FuncoesGrava::TInfoLancamento lancamento;
    if (!FuncoesGrava::GetLancamento(Lancamento_, lancamento, false))
        Funcoes::MyExcept_Sorry(u8("lançamento ") + milhares(Lancamento_) + u8(" não encontrado."));
    // Has to be built before the updates below, because one of the branches erases the emission
    // date and total that the description shows.
    Descricao = ImpressoraDoCaixa::DescricaoDoLancamento(Colunas(), Lancamento_);
    if (!Motivo.isEmpty()) Descricao += QStringLiteral("\r\n") + Motivo;

    using namespace DataBase;
    // These two are pieces of SQL text spliced into the statements below, whereas the launch code
    // is always bound as a parameter.
    const QString agora = SrvNow();
    const QString ou = SrvBwOr();
    const QVariant codigo = qint32(Lancamento_);
    // Looks at the row count of the latest statement, so it must be called directly after the
    // SQLExec it checks, with no other statement between them.
    auto umaLinha = [] {
        if (MyRowsAffected() != 1) ImpossivelGravar2(u8("Registro não encontrado."));
    };
    const QString apagaPlanos =
        u8("DELETE FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = :Lancamento) AND (SP < 200)");

    AssertTransaction();
    TTransacao transacao;
    // The audit entry is written between the start of the transaction and its Commit, together
    // with the changes it describes.
    dm::NovaAuditagem(u8("Lançamentos"), QStringLiteral("Cancelamento"), Descricao);
    const qint32 status = lancamento.Status;
    // Any one of these three bits sends the launch to the branch that keeps the row as issued and
    // marks it with bit 1: a status of 8 becomes 9. A status with none of them, such as 2, goes to
    // the other branch, which takes the emission back.
    if ((status & 8) || (status & 4) || (status & 1024)) {
        // A launch already cancelled is not cancelled again: a second station that cancels the
        // same bill meanwhile finds no row.
        SQLExec(u8("UPDATE Lançamentos SET DataDeEdição = ") + agora + QStringLiteral(", Status = Status ") + ou
                    + u8(" 1 WHERE (Código = :Lancamento) AND (DataDeEmissão IS NOT NULL) AND ((Status ") + SrvBwAnd()
                    + QStringLiteral(" 1) = 0)"),
                codigo);
        umaLinha();
        SQLExec(apagaPlanos, codigo);
        // No row count is checked here, so a launch without orders can be cancelled too.
        SQLExec(u8("UPDATE Pedidos SET DataDeEdição = ") + agora + QStringLiteral(", Status = Status ") + ou
                    + u8(" 1, Natureza = 0 WHERE Lançamento = :Lancamento"),
                codigo);
        if (status & 8) {
            // Must precede the next update: the subquery finds the linked launches through
            // LançamentoOrigem, which that update sets to NULL. In the reverse order their payment
            // plans would stay behind.
            SQLExec(u8("DELETE FROM Lançamentos_PlanosDePagamento WHERE (Lançamento IN (SELECT Código FROM "
                       "Lançamentos WHERE LançamentoOrigem = :Lancamento)) AND (SP < 200)"),
                    codigo);
            SQLExec(u8("UPDATE Lançamentos SET DataDeEdição = ") + agora
                        + u8(", LançamentoOrigem = NULL, DataDeEmissão = NULL, ConexãoDaEmissão = NULL, NF = NULL, "
                             "ValorDoLançamento = NULL, ContraVale = NULL, Encargos = NULL, ValorTotal = NULL "
                             "WHERE (LançamentoOrigem = :Lancamento) AND (DataDeEmissão IS NOT NULL)"),
                    codigo);
            // One launch may be the origin of several, so any count from 1 up is accepted. With
            // none, the exception leaves before Commit.
            if (MyRowsAffected() < 1) ImpossivelGravar2(u8("Registro não encontrado."));
        }
    } else {
        // Here the launch returns to its state before emission. The condition on DataDeEmissão
        // does the work that bit 1 does in the other branch: a second cancellation matches no row
        // and umaLinha raises.
        SQLExec(u8("UPDATE Lançamentos SET DataDeEdição = ") + agora
                    + u8(", DataDeEmissão = NULL, ConexãoDaEmissão = NULL, NF = NULL, ValorDoLançamento = NULL, "
                         "ContraVale = NULL, Encargos = NULL, ValorTotal = NULL "
                         "WHERE (Código = :Lancamento) AND (DataDeEmissão IS NOT NULL)"),
                codigo);
        umaLinha();
        SQLExec(apagaPlanos, codigo);
    }
    // Runs for both branches. A NULL SP is read as 0 and so falls under the limit; rows with 200
    // or more are left alone. Having no matching account is not an error.
    SQLExec(u8("UPDATE Contas SET DataDeEdição = ") + agora
                + u8(", Natureza = 0 WHERE (Lançamento = :Lancamento) AND (Natureza <> 0) AND (")
                + SrvIsNull(QStringLiteral("SP"), QStringLiteral("0")) + QStringLiteral(" < 200)"),
            codigo);
    // Reached only when each required row was found; an exception from one of the checks skips it.
    transacao.Commit();
}

// =============================================================================================
// The cash session: what the installed session operations do

bool TCustomImpressoraDoCaixa::ProcuraSessao(bool Abrir) { return ImpressoraDoCaixa::Sessoes().ProcuraSessao(*this, Abrir); }
// This and the other forwarders ask Sessoes() at each call instead of keeping the object, so a
// newly installed one takes effect at once.
bool TCustomImpressoraDoCaixa::LeSessaoAberta() { return ImpressoraDoCaixa::Sessoes().LeSessaoAberta(*this); }
void TCustomImpressoraDoCaixa::AbreSessao(qint32 Conta, const TAImpPagamento &Valores, bool Imprimir)
{
    ImpressoraDoCaixa::Sessoes().AbreSessao(*this, Conta, Valores, Imprimir);
}
void TCustomImpressoraDoCaixa::ConectaSessao() { ImpressoraDoCaixa::Sessoes().ConectaSessao(*this); }
void TCustomImpressoraDoCaixa::EncerraSessao(qint32 Sessao_, qint32 Conta, bool Imprimir, const TAImpPagamento &Valores)
{
    ImpressoraDoCaixa::Sessoes().EncerraSessao(*this, Sessao_, Conta, Imprimir, Valores);
}
void TCustomImpressoraDoCaixa::FechaOCaixa(bool Reiniciar) { ImpressoraDoCaixa::Sessoes().FechaOCaixa(*this, Reiniciar); }
void TCustomImpressoraDoCaixa::VerificaFechamentoDiario(bool OferecerEncerramento)
{
    ImpressoraDoCaixa::Sessoes().VerificaFechamentoDiario(*this, OferecerEncerramento);
}
void TCustomImpressoraDoCaixa::TransfereValores(qint16 Natureza, qint16 Unidade, const TAImpPagamento &Valores,
                                                qint32 ContaDestino, qint32 ContaOrigem)
{
    ImpressoraDoCaixa::Sessoes().TransfereValores(*this, Natureza, Unidade, Valores, ContaDestino, ContaOrigem);
}

// =============================================================================================
// The virtual operations' base behaviour (the text layouts are in ImpressoraDoCaixaTexto.cpp)

bool TCustomImpressoraDoCaixa::AbreRelatorioGerencial(const QString &) { return false; }
// In these report and voucher operations, false tells the caller that nothing was printed. A
// derived printer that supports them has to override opening, line and closing together.
bool TCustomImpressoraDoCaixa::LinhaRelatorioGerencial(const QString &) { return false; }
bool TCustomImpressoraDoCaixa::FechaRelatorioGerencial() { return false; }
bool TCustomImpressoraDoCaixa::AbreComprovanteVinculado(qint32, qint16, Currency) { return false; }
bool TCustomImpressoraDoCaixa::LinhaComprovanteVinculado(const QString &) { return false; }
bool TCustomImpressoraDoCaixa::FechaComprovanteVinculado() { return false; }
// Empty bodies let the shell call these operations on whichever cash printer is installed without
// first asking for its kind.
void TCustomImpressoraDoCaixa::LeituraX() {}
void TCustomImpressoraDoCaixa::ReducaoZ() {}
void TCustomImpressoraDoCaixa::LeituraMemoriaFiscal() {}
void TCustomImpressoraDoCaixa::TrocaBobina() {}

void TCustomImpressoraDoCaixa::AbreGaveta(bool Finalizar)
{
    // Another copy of the program whose cash printer is fiscal opens that printer's drawer; the
    // request travels only over this user's local bus. This printer's drawer opens all the same.
    Funcoes::PedeAberturaDaGaveta();
    Impressora->OpenDrawer();
    if (Finalizar) FinalizaDocumento(1);
}

// VerificaImpressora depends on this answer, so a printer that can be offline must override it to
// block the cash dialogs.
bool TCustomImpressoraDoCaixa::Disponivel() { return true; }
int TCustomImpressoraDoCaixa::Colunas() const { return Impressora->Columns(); }
bool TCustomImpressoraDoCaixa::EhFiscal() const { return false; }
bool TCustomImpressoraDoCaixa::IndicadorAuxiliar() { return false; }
bool TCustomImpressoraDoCaixa::EmiteNotaFiscal() { return false; }
bool TCustomImpressoraDoCaixa::EhRestaurante() { return false; }
int TCustomImpressoraDoCaixa::IndiceDoDriver() { return Impressora->DriverIndex(); }
void TCustomImpressoraDoCaixa::AbreCupom() {}
void TCustomImpressoraDoCaixa::RegistraItem(const TImpProduto &) {}
void TCustomImpressoraDoCaixa::TotalizaCupom(qint32, Currency, Currency, Currency, Currency, Currency, double, Currency) {}
void TCustomImpressoraDoCaixa::RegistraPagamento(qint16, Currency) {}
void TCustomImpressoraDoCaixa::CancelaItemDoCupom(quint8, quint8, qint32, const TImpProduto &) {}

void TCustomImpressoraDoCaixa::CancelaCupom(quint8 Tipo, quint8 Opcoes, qint32 Lancamento_, const QString &Motivo)
{
    // Without a stored launch there is nothing to undo or print; Cancela still empties the
    // document in memory afterwards.
    if (Lancamento_ <= 0) return;
    QString descricao;
    // The database comes first: if the cancellation raises, no slip is printed for a launch that
    // is still valid. The call also fills descricao, the text of that slip.
    CancelaLancamento(Tipo, Opcoes, Lancamento_, descricao, Motivo);
    ImprimeDocumento(QStringLiteral("CANCELAMENTO"), descricao, 0, true, 0);
}

qint32 TCustomImpressoraDoCaixa::NumeroDoCupom(bool) { return 0; }
bool TCustomImpressoraDoCaixa::ConfereMesa(qint32, qint32) { return false; }
void TCustomImpressoraDoCaixa::TransfereItem(qint32, double, qint32, qint32) {}
void TCustomImpressoraDoCaixa::TransfereMesa(qint32, qint32) {}
void TCustomImpressoraDoCaixa::LimpaMesa(qint32) {}
void TCustomImpressoraDoCaixa::CancelaItemDaMesa(qint32, qint32, double) {}
void TCustomImpressoraDoCaixa::RelatorioDeMesasAbertas() {}
void TCustomImpressoraDoCaixa::ImprimeCardapio() {}

// =============================================================================================
// Module routines

namespace ImpressoraDoCaixa {

QString NomeDoTipo(int Tipo)
{
    // The position is the kind's number, so the order must follow TTipoDeDocumento, and a new kind
    // needs its name here as well as a larger TiposDeDocumento. Entry 0 doubles as the answer for
    // numbers out of range, such as -1 or 11.
    static const char *const nomes[TiposDeDocumento] = {"Inválido",      "Compra",         "Venda",      "Entrada",
                                                        "Saída",         "Transferência",  "Fabricação", "Beneficiamento",
                                                        "Inventário",    "Cotação",        "Saídas"};
    return u8(Tipo >= 0 && Tipo < TiposDeDocumento ? nomes[Tipo] : nomes[0]);
}

// The cast gives nullptr both when no cash printer is installed and when the installed one is not
// of this class, so callers must test the result.
TCustomImpressoraDoCaixa *Global() { return dynamic_cast<TCustomImpressoraDoCaixa *>(Atual()); }

bool LeSessaoAbertaDoComputador(TCustomImpressoraDoCaixa &Caixa)
{
    // A session counts as open while its closing date is NULL. The result is read as a flat list
    // with the code first and the opening date second; if several sessions are open, the lowest
    // code comes first.
    const QVariantList v = DataBase::ResultQuery(
                               u8("SELECT Código, DataDaInclusão FROM Sessões WHERE (Computador = :Computador) "
                                  "AND (DataDoEncerramento IS NULL) ORDER BY Código"),
                               QVariant(qint32(Caixa.Computador)))
                               .toList();
    // An empty result or a code that is not positive means no open session. The printer's members
    // are not touched in that case, so an earlier Sessao value remains.
    if (v.size() < 2 || Funcoes::VarAsInteger(v[0]) <= 0) return false;
    Caixa.Sessao = Funcoes::VarAsInteger(v[0]);
    Caixa.AberturaDaSessao = Funcoes::VarAsDateTime(v[1]);
    return true;
}

namespace {

// Until the cash register subsystem installs its own: the session already open on this
// computer is found; nothing is opened, linked, closed or transferred.
class TSessoesPadrao : public TSessoesDoCaixa {
public:
    // The request to open is ignored: a registered sale that needs a session is refused by
    // AbreDocumento unless one is already open in the database.
    bool ProcuraSessao(TCustomImpressoraDoCaixa &Caixa, bool) override
    {
        // The account is tested before the session, so a workstation without a cash account gets
        // false even if Sessao is set. A session already known is then accepted without another
        // query.
        if (Caixa.ContaCorrente() < 1) return false;
        if (Caixa.Sessao > 0) return true;
        return LeSessaoAberta(Caixa);
    }
    bool LeSessaoAberta(TCustomImpressoraDoCaixa &Caixa) override { return LeSessaoAbertaDoComputador(Caixa); }
    void AbreSessao(TCustomImpressoraDoCaixa &, qint32, const TAImpPagamento &, bool) override { indisponivel(); }
    void ConectaSessao(TCustomImpressoraDoCaixa &) override { indisponivel(); }
    void EncerraSessao(TCustomImpressoraDoCaixa &, qint32, qint32, bool, const TAImpPagamento &) override
    {
        indisponivel();
    }
    void FechaOCaixa(TCustomImpressoraDoCaixa &, bool) override { indisponivel(); }
    // Stays silent while its neighbours raise, so the daily check can be requested even when no
    // session operations are installed.
    void VerificaFechamentoDiario(TCustomImpressoraDoCaixa &, bool) override {}
    void TransfereValores(TCustomImpressoraDoCaixa &, qint16, qint16, const TAImpPagamento &, qint32, qint32) override
    {
        indisponivel();
    }

private:
    // The attribute promises that control does not come back, which holds only as long as
    // MyExcept_Sorry leaves by an exception; returning from here would be undefined behaviour.
    [[noreturn]] static void indisponivel()
    {
        Funcoes::MyExcept_Sorry(u8("as operações de caixa ainda não estão disponíveis nesta versão do sistema."));
    }
};

std::unique_ptr<TSessoesDoCaixa> g_sessoes;
TDescricaoDoLancamento g_descricao;

} // namespace

TSessoesDoCaixa &Sessoes()
{
    // The default is created on first use, and again on the first use after SetSessoes received
    // nullptr.
    if (!g_sessoes) g_sessoes = SessoesPadrao();
    return *g_sessoes;
}

// The previous object is destroyed by this assignment, so a reference obtained from Sessoes() must
// not be kept across the call, nor may a running session operation replace its own object.
void SetSessoes(std::unique_ptr<TSessoesDoCaixa> Sessoes_) { g_sessoes = std::move(Sessoes_); }

std::unique_ptr<TSessoesDoCaixa> SessoesPadrao() { return std::make_unique<TSessoesPadrao>(); }

void SetDescricaoDoLancamento(TDescricaoDoLancamento Descricao) { g_descricao = std::move(Descricao); }

QString DescricaoDoLancamento(int Largura, qint32 Lancamento)
{
    // An empty std::function tests as false, which is how clearing the installed function brings
    // the default text back. Only an installed function uses Largura; the default line is not
    // fitted to the width here, and CancelaCupom asks ImprimeDocumento to wrap it.
    if (g_descricao) return g_descricao(Largura, Lancamento);
    FuncoesGrava::TInfoLancamento info;
    FuncoesGrava::GetLancamento(Lancamento, info, false);
    return u8("Lançamento: ") + milhares(Lancamento) + u8("  Emissão: ")
           + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), info.DataDeEmissao)
           + QStringLiteral("  Total: ") + Funcoes::FormatFloat(QStringLiteral(",0.00"), info.ValorTotal.toDouble());
}

} // namespace ImpressoraDoCaixa
