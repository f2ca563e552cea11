/*
 * Holds the checks made before a sale, a launch change or a payment goes ahead, and refuses by
 * throwing, so a caller that gets past a call may continue. ValidaPagamentoX is the widest: it
 * sorts a closing's payments by plan, reconciles the totals, then hands the pending part to
 * ValidaCredito and the advance part to ValidaAdiantamento. The amounts come from SQL sums put
 * together from shared fragments that rely on fixed table aliases. SolicitaAutorizacaoDeBaixa
 * differs in that it waits for another station to stamp the account in the database.
 */
#include "cash/FuncoesCaixaValidacao.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/WaitWindows.h"
#include "shell/dmVendas.h"
#include "shell/fmAguardeResposta.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>

namespace FuncoesCaixa {

namespace {

using namespace DataBase;

// Empty means the real wait in an event loop; a function installed here takes its place.
std::function<void(int)> g_espera;

// Accepts a null control, so the checks can be used where there is no field to return to.
void foca(QWidget *controle)
{
    if (controle && controle->isEnabled()) controle->setFocus();
}

// The focus has to move before the message, since the throw leaves at once. The noreturn mark
// holds only as long as MyExcept_Sorry throws in every case.
[[noreturn]] void recusa(QWidget *controle, const QString &texto)
{
    foca(controle);
    Funcoes::MyExcept_Sorry(texto);
}

// An empty customer counts as "0".
QString cliente(const QString &codigo)
{
    const QString c = codigo.trimmed();
    return c.isEmpty() ? QStringLiteral("0") : c;
}

// Customer codes are whole numbers in the database: the number a text code stands for (leading
// zeros and blanks aside). A text that is no number names no customer, so no row can match it
// and the statements that would look for it are not run at all.
bool numeroDoCliente(const QString &codigo, qint64 &numero)
{
    // " 0042 " gives 42. "12A" returns false and leaves numero at 0, so callers have to look at
    // the result and not at the number.
    bool ok = false;
    numero = codigo.trimmed().toLongLong(&ok);
    return ok;
}

QString moeda(Currency valor) { return Funcoes::MyFormatFloat(true, 2, valor); }

Currency soma(const QString &sql, const QVariantList &params)
{
    // A SUM over no rows is NULL. The callers add and subtract the result directly, relying on
    // VarAsCurrency to make an amount of it.
    return Funcoes::VarAsCurrency(ResultQuery(sql, params));
}

// The any-bit test of 128 on the payment lines: lines paid with the customer's advance.
QString pagoComAdiantamento() { return SrvByteInByteSet(128, QStringLiteral("P.Status"), false); }

// A condition that holds for accounts whose form of payment is not of a card kind. The statement
// using it has to name the accounts table C.
QString cartoes()
{
    return u8("(C.FormaDePagamento NOT IN (SELECT Código FROM FormasDePagamento WHERE Espécie IN ") + EspeciesCartao
           + QStringLiteral("))");
}

void inativo(QWidget *controle, const FuncoesInfo::TInfoFavorecido &info)
{
    recusa(controle, QStringLiteral("o cliente '") + info.Nome + u8("' está inativo."));
}

void espera(int msecs)
{
    if (g_espera) {
        g_espera(msecs);
        return;
    }
    // The application keeps working meanwhile: the answer window's "Cancelar", the messenger.
    QEventLoop loop;
    // This nested loop delivers user input and other events, so anything on screen may run or
    // change before the wait returns.
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

int colunas()
{
    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    const int c = caixa ? caixa->Colunas() : 0;
    // Without a cash printer (or one that does not say) the receipt takes the narrowest roll.
    return c > 0 ? c : 40;
}

} // namespace

// Refuses without moving the focus, for errors that belong to the operation and not to one field.
void SubExcept(const QString &Mensagem) { Funcoes::MyExcept_Sorry(Mensagem); }

// ---------------------------------------------------------------------------------------------
// Credit

void ValidaCredito(QWidget *Controle, const QString &Cliente, qint32 Lancamento, Currency Valor, Currency ValorAnterior)
{
    // Adds the new value to what the customer already owes and refuses when the sum passes the
    // limit. With a limit of 500 and 300 open, 150 passes at 450 and 250 is refused at 550;
    // reaching the limit exactly is accepted.
    const QString c = cliente(Cliente);
    FuncoesInfo::TInfoFavorecido info;
    FuncoesInfo::GetInfoCliente(c, info);
    // Customer "0" is exempt, and so is a value of zero or less, so an inactive customer's amounts
    // can still be reduced.
    if (c != QLatin1String("0") && !info.Ativo && Valor > Currency()) inativo(Controle, info);

    Currency limite = info.Credito;
    if (Lancamento >= 1) {
        const qint32 checkIn =
            Funcoes::VarAsInteger(LookupQuery(u8("Lançamentos"), u8("Código"), Lancamento, QStringLiteral("CheckIn")));
        if (checkIn > 0) {
            FuncoesInfo::TInfoCheckIn ci;
            FuncoesInfo::GetInfoCheckIn(qint16(checkIn), ci);
            // A check-in can raise the limit but not lower it: a customer with 200 gets 500 from a
            // check-in of 500, and keeps 200 with one of 100.
            if (ci.Credito > limite) limite = ci.Credito;
        }
    }
    // A zero limit means that no limit is enforced, so the sums below are not run at all.
    if (limite.isZero()) return;

    Currency usado = Valor;
    qint64 numero = 0;
    const bool numerico = numeroDoCliente(c, numero);
    // Open accounts of issued launches, cards left out. Customer "0" stands for no one in
    // particular, so its accounts are not added up as one person's debt.
    if (numerico && numero > 0)
        usado += soma(QStringList{u8("SELECT SUM(C.ValorDaConta) V"),
                                  u8("FROM Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento"),
                                  u8("WHERE (L.Cliente = :Cliente) AND (L.DataDeEmissão IS NOT NULL) AND "
                                     "(C.DataDePagamento IS NULL) AND ")
                                      + cartoes() + QStringLiteral(" AND (C.Natureza = +1)")}
                          .join(u'\n'),
                      {numero});
    // The launch being edited has no issue date yet, so the sum above has not seen it and its
    // total is added here without counting twice. ValorAnterior comes off because Valor takes its
    // place: a total of 100 with 30 replaced by 50 gives 50 + 100 - 30 = 120.
    if (Lancamento >= 1 && numerico) {
        const QString parcelas = SrvIsNull(QStringLiteral("L.ValorDoFrete"), QStringLiteral("0")) + QStringLiteral(" - ")
                                 + SrvIsNull(QStringLiteral("L.Abatimento"), QStringLiteral("0")) + QStringLiteral(" + ")
                                 + SrvIsNull(u8("LV.PreçoTotal"), QStringLiteral("0")) + QStringLiteral(" + ")
                                 + SrvIsNull(u8("LV.ValorDaComissão"), QStringLiteral("0.00"));
        usado += soma(QStringLiteral("SELECT SUM(") + parcelas + QStringLiteral(")\n")
                          + u8("FROM Lançamentos L LEFT JOIN (") + FuncoesGerais::ViewComissao(true, u8("L.DataDeEmissão IS NULL"))
                          + u8(") LV ON L.Código = LV.Lançamento\n")
                          + u8("WHERE (L.Código = :Lancamento) AND (L.Cliente = :Cliente) AND (L.DataDeEmissão IS NULL) "
                               "AND (L.Tipo BETWEEN 16 AND 64) AND (L.Unidade = :Unidade)"),
                      {Lancamento, numero, int(Funcoes::UnidadeLocal())})
                 - ValorAnterior;
        // What has been paid on this launch's own accounts is no longer owed. The condition takes
        // settled accounts as well as those not on a card.
        usado -= soma(u8("SELECT SUM(C.ValorPago) FROM Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento "
                         "WHERE (L.Código = :Lancamento) AND (L.Cliente = :Cliente) AND ((C.DataDePagamento IS NOT NULL) OR ")
                          + cartoes() + QStringLiteral(") AND (C.Natureza = +1)"),
                      {Lancamento, numero});
    } else if (Lancamento >= 1) {
        // A text code matches no rows, so only the exchange of the earlier value for the new one
        // is left to count.
        usado -= ValorAnterior;
    }

    if (limite < usado)
        recusa(Controle, QStringLiteral("o valor informado ") + moeda(usado) + QStringLiteral(" ultrapassa o crédito do cliente ")
                             + moeda(limite) + QStringLiteral("."));
}

void ValidaAdiantamento(QWidget *Controle, const QString &Cliente, Currency &Saldo, Currency Valor)
{
    // Saldo is cleared first, so a caller reads zero when there is no customer or nothing to draw.
    // Otherwise the daily limit is checked, then the balance of advances, and on success Saldo
    // holds what is left after this payment.
    Saldo = Currency();
    const QString c = Cliente.trimmed();
    if (c.isEmpty() || c == QLatin1String("0") || Valor <= Currency()) return;
    FuncoesInfo::TInfoFavorecido info;
    FuncoesInfo::GetInfoCliente(c, info);
    if (!info.Ativo) inativo(Controle, info);

    qint64 numero = 0;
    const bool numerico = numeroDoCliente(c, numero);
    // The daily limit applies only when it is above zero; otherwise the advance balance alone
    // decides.
    if (info.Credito_Diario > Currency()) {
        Currency hoje;
        if (numerico)
            hoje = soma(QStringList{QStringLiteral("SELECT SUM(P.ValorPago)"),
                                    u8("FROM Lançamentos L JOIN Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento"),
                                    QStringLiteral("WHERE"),
                                    QStringLiteral("(L.Cliente = :Cliente) AND ") + pagoComAdiantamento() + QStringLiteral(" AND"),
                                    u8("(L.DataDeEmissão BETWEEN ") + SrvFDateTime(Funcoes::BeginOfDay()) + QStringLiteral(" AND ")
                                        + SrvFDateTime(Funcoes::EndOfDay(true)) + QStringLiteral(")")}
                            .join(u'\n'),
                        {numero});
        // With 100 a day, 70 already drawn today and 50 asked, the result is -20, and the message
        // names the 20 in excess.
        Saldo = info.Credito_Diario - (Valor + hoje);
        if (Saldo < Currency())
            recusa(Controle, u8("o valor informado ultrapassa o crédito diário do cliente em ") + moeda(-Saldo)
                                 + QStringLiteral("."));
    }
    // Overwrites the daily figure, so the caller gets the advance balance. The date lies past the
    // present moment because the query uses a strict "less than", and today's movements have to
    // count.
    Saldo = SaldoDeAntecipacao(c, TDateTime::now() + 1) - Valor;
    if (Saldo < Currency())
        recusa(Controle, u8("o valor informado ultrapassa o crédito por antecipação do cliente em ") + moeda(-Saldo)
                             + QStringLiteral("."));
}

// The balance is the advances taken in, less the payments drawn on them, both before Data. Each
// account is multiplied by its nature, so refunds come off: 300 received, 100 returned and 50 used
// leave 150. A text code gives zero.
Currency SaldoDeAntecipacao(const QString &Cliente, TDateTime Data)
{
    qint64 numero = 0;
    if (!numeroDoCliente(Cliente, numero)) return Currency();
    // A zero date asks for the balance as it stands now.
    if (Data.value() == 0) Data = TDateTime::now() + 1;
    const QString data = SrvFDateTime(Data);
    // A launch with type 0 takes its type from its history, so both ways of marking an advance are
    // found.
    const Currency adiantamentos = soma(
        QStringList{QStringLiteral("SELECT SUM(C.ValorDaConta * C.Natureza)"),
                    u8("FROM (Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN Históricos H ON "
                       "L.Histórico = H.Código"),
                    QStringLiteral("WHERE"),
                    QStringLiteral("(L.Cliente = :Cliente) AND"),
                    QStringLiteral("(") + SrvIIf(QStringLiteral("L.Tipo = 0"), QStringLiteral("H.Tipo"), QStringLiteral("L.Tipo"))
                        + QStringLiteral(" = 150) AND"),
                    u8("(L.DataDeEmissão < ") + data + QStringLiteral(") AND"),
                    QStringLiteral("(ABS(C.Natureza) = 1)")}
            .join(u'\n'),
        {numero});
    const Currency usados = soma(
        QStringList{QStringLiteral("SELECT SUM(P.ValorPago)"),
                    u8("FROM Lançamentos L INNER JOIN Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento"),
                    QStringLiteral("WHERE"),
                    QStringLiteral("(L.Cliente = :Cliente) AND ") + pagoComAdiantamento() + QStringLiteral(" AND"),
                    u8("(L.DataDeEmissão < ") + data + QStringLiteral(")")}
            .join(u'\n'),
        {numero});
    return adiantamentos - usados;
}

// Adds freight and item prices, plus the commission on request, and with Saldo takes off the
// accounts already raised. Freight 10, prices 90 and commission 9 make 109; accounts of 60 leave
// 49. The unnamed argument has no effect.
Currency TotalDoLancamento(qint32 Lancamento, int, bool ComComissao, bool Saldo)
{
    // Each term is guarded against NULL because a single NULL would make the whole sum NULL, and
    // the LEFT JOIN yields NULLs for a launch without items.
    QString parcelas = SrvIsNull(QStringLiteral("L.ValorDoFrete"), QStringLiteral("0")) + QStringLiteral(" + ")
                       + SrvIsNull(u8("LV.PreçoTotal"), QStringLiteral("0"));
    if (ComComissao) parcelas += QStringLiteral(" + ") + SrvIsNull(u8("LV.ValorDaComissão"), QStringLiteral("0.00"));
    Currency total = soma(QStringLiteral("SELECT SUM(") + parcelas + QStringLiteral(")\n") + u8("FROM Lançamentos L LEFT JOIN (")
                              + FuncoesGerais::ViewComissao(true) + u8(") LV ON L.Código = LV.Lançamento\n")
                              + u8("WHERE L.Código = :Lancamento"),
                          {Lancamento});
    // The accounts are weighted by their nature, so one of -1 raises the balance instead of
    // lowering it.
    if (Saldo)
        total -= soma(u8("SELECT SUM(C.ValorDaConta * C.Natureza) FROM Contas C WHERE C.Lançamento = :Lancamento"),
                      {Lancamento});
    return total;
}

// ---------------------------------------------------------------------------------------------
// Launches and rights

void ValidaLancamento(QWidget *Controle, const FuncoesGrava::TInfoLancamento &Lancamento, int Bits)
{
    // The description is built only when a check fails, so a launch that passes costs no lookup.
    const auto descricao = [&Lancamento] { return FuncoesGerais::DescricaoDoLancamento(Lancamento); };
    // Existence comes first because the later messages describe the launch. The bits combine, and
    // the first failing check gives the message: status 33 (32 + 1) with both status checks asked
    // for is reported as deleted, not as printed.
    if ((Bits & vlExiste) && Lancamento.Codigo == 0) recusa(Controle, u8("lançamento não encontrado."));
    if ((Bits & vlNaoExcluido) && (Lancamento.Status & 1)) recusa(Controle, descricao() + u8(" excluído."));
    if (Bits & vlAberto) {
        // An issue date means closed. Without one, a positive issuing connection means the launch
        // is held at this moment.
        if (Lancamento.DataDeEmissao.value() != 0) recusa(Controle, descricao() + u8(" já foi encerrado."));
        if (Lancamento.ConexaoDaEmissao > 0) recusa(Controle, descricao() + u8(" está bloqueado."));
    }
    if ((Bits & vlContaNaoImpressa) && (Lancamento.Status & 32))
        recusa(Controle, descricao() + u8(" com pelo menos uma conta impressa.") + QStringLiteral("\r\n\r\n")
                             + u8("Use a opção de reabertura para a liberação do atendimento."));
}

bool AcessoFinanceiro2(quint8 Acao, int Natureza, TDateTime Pagamento)
{
    // Decides in two stages: whether the account's state allows the action, then whether the user
    // holds the right. The right's name is put together from nature and action, so action 4 on an
    // unpaid expense asks for "opParcDBai_001".
    if (Natureza != -1 && Natureza != 1) return false;
    const bool aberta = Pagamento.value() == 0;
    // Needed only for actions 4 and 6. It is evaluated after the date test, so the cash is not
    // consulted when the account's state already rules the action out.
    const auto comCaixa = [] {
        if (Funcoes::BaixarSemCaixa()) return true;
        const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
        return caixa && caixa->CaixaAberto();
    };
    QString sufixo;
    bool permitida = false;
    switch (Acao) {
    case 1: sufixo = QStringLiteral("Adi"); permitida = true; break;
    case 2: sufixo = QStringLiteral("Mod"); permitida = aberta; break;
    case 3: sufixo = QStringLiteral("Exc"); permitida = aberta; break;
    case 4: sufixo = QStringLiteral("Bai_001"); permitida = aberta && comCaixa(); break;
    // The one action that requires a payment date; the others, except 1, require that there be
    // none.
    case 6: sufixo = QStringLiteral("CBa"); permitida = !aberta && comCaixa(); break;
    case 7: sufixo = QStringLiteral("Vlc"); permitida = aberta; break;
    case 8: sufixo = QStringLiteral("Des"); permitida = aberta; break;
    case 9: sufixo = QStringLiteral("Acr"); permitida = aberta; break;
    case 13: sufixo = QStringLiteral("Atz"); permitida = aberta; break;
    case 14: sufixo = QStringLiteral("AtX"); permitida = aberta; break;
    // An action number not listed is denied, so a new one needs its own case before anybody can
    // use it.
    default: return false;
    }
    if (!permitida) return false;
    return TDireitos::UserAccess(QStringLiteral("opParc") + (Natureza == -1 ? QStringLiteral("D") : QStringLiteral("R")) + sufixo);
}

// ---------------------------------------------------------------------------------------------
// A closing's payments

void ValidaPagamentoX(QWidget *Controle, const QString &Cliente, const FuncoesGrava::TAInfoConta &Contas, QString &Texto,
                      TInfoValidaPagamento &Info)
{
    // Works in stages: sort the payments by plan, reconcile the totals, check credit and advance,
    // and only then compose the receipt text. An error in an earlier stage leaves Texto empty.
    // Info.ContraVale is recalculated from zero, whatever the caller had in it.
    Texto.clear();
    Info.ContraVale = Currency();
    const QString c = Cliente.trimmed();
    const bool semCliente = c.isEmpty() || c == QLatin1String("0");

    Currency pago, pendente, adiantamento, contas, dispensado;
    bool precisaDeCliente = false;
    bool semContas = false;
    for (const TInfoPagamento2 &p : Info.Pagamentos) {
        pago += p.Valor;
        // A payment without a plan counts in the amount paid but in none of the sums reconciled
        // below.
        if (p.PlanoDePagamento <= 0) continue;
        FuncoesInfo::TInfoPlanoDePagamento plano;
        FuncoesInfo::GetInfoPlanoDePagamento(p.PlanoDePagamento, plano);
        if (!plano.Ativo) SubExcept(u8("o plano de pagamento \"%1\" está inativo.").arg(plano.Descricao));
        FuncoesInfo::TInfoFormaDePagamento forma;
        FuncoesInfo::GetInfoFormaDePagamento(plano.FormaDePagamento, forma);
        const quint8 especie = forma.Especie;
        const bool especieAVista = especie == 1 || especie == 2 || especie == 3 || especie == 7 || especie == 12;
        // An amount stays pending when the plan raises accounts, is not settled by its Entrada
        // alone, and its kind is not in the list above. With Entrada and 1 instalment nothing
        // stays; with Entrada and 3 the whole payment counts as pending.
        const bool fica = plano.Contas && (!plano.Entrada || plano.Parcelas > 1) && !especieAVista;
        // An amount left pending, or drawn on an advance, is owed by the customer: without one
        // it would be a receivable nobody owes.
        precisaDeCliente = fica || plano.Credito;
        if (precisaDeCliente && semCliente)
            SubExcept(u8("é necessário informar um cliente para usar o plano de pagamento \"%1\".\r\n\r\nNão são "
                         "permitidas contas pendentes para a forma de pagamento \"%2\" sem um cliente informado.")
                          .arg(plano.Descricao, plano.FormaDePagamento == 0 ? plano.Descricao : forma.Descricao));
        if (fica) pendente += p.Valor;
        if (plano.Credito) adiantamento += p.Valor;
        if (plano.Contas) {
            if (plano.FormaDePagamento == 0)
                SubExcept(u8("não foi informada uma forma de pagamento para o plano de pagamento \"%1\".").arg(plano.Descricao));
            contas += p.Valor;
            // Payments in a form that gives no change, or of kind 8, are gathered here; what they
            // exceed the total by becomes the ContraVale.
            if (!forma.Troco || especie == 8) Info.ContraVale += p.Valor;
        } else {
            dispensado += p.Valor;
            semContas = true;
        }
    }

    // 120 paid in such forms on a total of 100 leaves 20. Anything below the total gives zero, not
    // a negative value.
    Info.ContraVale = std::max(Currency(), Info.ContraVale - Info.Total);
    // With nothing paid, a ContraVale equal to the change and covered by the advance is dropped,
    // and the reconciliation is skipped.
    if (Info.ContraVale == Info.Troco && Info.Adiantamento >= Info.Troco && pago.isZero()) {
        Info.ContraVale = Currency();
    } else {
        Currency valorDasContas;
        for (const FuncoesGrava::TInfoConta &conta : Contas) valorDasContas += conta.ValorDaConta;
        // The accounts have to add up to the payments that raise accounts, less change, plus
        // ContraVale. With 120 paid, a total of 100, and change and ContraVale both 20, the
        // accounts must reach 120 - 20 + 20 = 120, and the next test gets 120 - 20 = 100, the
        // total.
        if (!Funcoes::DiferencaIrrisoria(contas - Info.Troco + Info.ContraVale - valorDasContas))
            SubExcept(u8("os valores informados estão em conflito.\r\n\r\nÉ necessário o cancelamento da operação atual."));
        if (!Funcoes::DiferencaIrrisoria(Info.Total - (contas - Info.Troco + dispensado)))
            SubExcept(u8("o valor pago não corresponde aos valores de pagamento."));
        if (dispensado > Info.Total && Info.Adiantamento < Info.Troco)
            SubExcept(u8("o valor dispensado é superior ao valor do lançamento ") + Funcoes::MyFormatFloat(false, 2, Info.Total)
                      + QStringLiteral("."));
    }

    // Only the pending part uses up credit. It is passed as new, with no earlier value to take
    // off.
    if (pendente > Currency()) ValidaCredito(Controle, Cliente, Info.Lancamento, pendente, Currency());

    const int largura = colunas();
    QStringList linhas;
    if (adiantamento > Currency()) {
        Currency saldo;
        ValidaAdiantamento(Controle, Cliente, saldo, adiantamento);
        const auto linha = [largura](const char *rotulo, Currency valor) {
            return Funcoes::PadL(u8(rotulo) + Funcoes::PadL(Funcoes::MyFormatFloat(false, 2, valor), 10), largura);
        };
        // The balance came back with this consumption already taken off, so adding it again gives
        // the earlier one: 250 returned after using 50 prints 300, 50 and 250.
        linhas << linha("Saldo Anterior: (=) ", saldo + adiantamento) << linha("Consumo.......: (-) ", adiantamento)
               << linha("Saldo Atual...: (=) ", saldo);
    }
    if (semContas || precisaDeCliente) {
        QString nome;
        if (precisaDeCliente) {
            FuncoesInfo::TInfoFavorecido info;
            FuncoesInfo::GetInfoCliente(cliente(Cliente), info);
            nome = info.Nome;
        }
        // Without a customer's name the signature line still needs a caption.
        if (nome.isEmpty()) nome = u8("RESPONSÁVEL");
        // The name is centred within the same 30 characters as the underscores, and both are then
        // padded to the roll's width, so the name falls under the line.
        linhas << QStringLiteral(" ") << Funcoes::PadL(QString(30, u'_'), largura)
               << Funcoes::PadL(Funcoes::PadC(nome, 30), largura);
    }
    Texto = linhas.join(u'\n');
}

// ---------------------------------------------------------------------------------------------
// Authorisation of an expense's payment

void SetEsperaDaAutorizacao(std::function<void(int Msecs)> Espera) { g_espera = std::move(Espera); }

void SolicitaAutorizacaoDeBaixa(QWidget *Form, int Natureza, const QList<qint32> &Contas)
{
    // Returns at once for anything but an expense, or when the authorisation setting is off.
    if (Natureza != -1 || !Funcoes::AutorizacaoDePagamento()) return;
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    // The same right that AcessoFinanceiro2 asks for with action 14 on an expense. A user who has
    // it authorises by paying and does not wait for anyone.
    const bool autoriza = TDireitos::UserAccess(QStringLiteral("opParcDAtX"));
    const QString mensagem = u8("Aguardando a autorização deste pagamento...");
    constexpr std::chrono::seconds limite(30);
    constexpr qint64 intervalo = 1000;   // between two looks at the account
    constexpr int passo = 100;           // between two refreshes of the answer window

    for (const qint32 conta : Contas) {
        if (autoriza) {
            // Stamps the account with this session. The IS NULL condition keeps an authorisation
            // given earlier by somebody else.
            SQLExec(QStringList{u8("UPDATE Contas SET"), u8("  DataDeEdição = ") + SrvNow() + QStringLiteral(","),
                                u8("  Autorização_Conexão = :Conexao"), QStringLiteral("WHERE"),
                                u8("  (Código = :Codigo) AND"), u8("  (Autorização_Conexão IS NULL)")}
                        .join(u'\n'),
                    QVariantList{sessao.Sessao, conta});
            continue;
        }
        // The other stations answer by stamping the account; what any of them says back is
        // never taken for an answer: only the stamp is looked at.
        Funcoes::SendBroadcastMessage(Form, MsgAutorizacaoDePagamento, conta, {}, 0, sessao.CaminhoDoBanco);
        // Takes the answer window down on each way out of this account's wait, whether the stamp
        // arrived or an exception was thrown.
        const auto fecha = qScopeGuard([] { fmAguardeResposta::AguardeResposta(); });
        bool olhou = false;
        qint64 ultima = 0;
        for (;;) {
            const qint64 agora = WaitWindows::Now();
            // The first look is immediate, so an account that is already stamped does not wait.
            // After that the database is queried once a second while the window is refreshed every
            // 100 ms, about ten refreshes to a query.
            if (!olhou || agora - ultima >= intervalo) {
                olhou = true;
                ultima = agora;
                // The account must still be an unpaid expense as well as stamped. If it is paid in
                // the meantime the stamp no longer counts, and the wait runs on to its limit.
                if (KeyExists(QStringLiteral("Contas"), u8("Código"), conta,
                              u8("(Natureza = -1) AND (DataDePagamento IS NULL) AND (Autorização_Conexão IS NOT NULL)")))
                    break;
            }
            // A false answer from the window abandons the whole list. Accounts authorised before
            // this one keep their stamps, so a new attempt passes them at the first look.
            if (!fmAguardeResposta::AguardeResposta(Form, mensagem, limite))
                Funcoes::MyExcept(u8("Despesa não autorizada em tempo hábil.\r\n\r\nPor favor, tente novamente."));
            espera(passo);
        }
    }
}

} // namespace FuncoesCaixa
