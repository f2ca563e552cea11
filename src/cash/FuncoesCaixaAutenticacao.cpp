/*
 * Turns a list of accounts into one receipt row with its links, then sends the notices and prints.
 * The overload taking records reduces them to codes. The one taking codes reads the accounts, adds
 * up the settled ones and commits the receipt. The long overload then handles mail, confirmations
 * and paper. The receipt is committed before the first notice leaves, so an operator who gives up
 * on the mails loses the print but not the row. The report emitter is the one piece of state kept
 * between calls, and it has to be installed before model 8 can print.
 */
#include "cash/FuncoesCaixaAutenticacao.h"

#include "cash/FuncoesCaixa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesGravaRecibos.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QStringList>

namespace FuncoesCaixa {

namespace {

// Kept as a function-local static, so it is built on first use and can be set even while other
// static objects are still being initialised.
TEmiteRecibosDasContas &emiteRecibos()
{
    static TEmiteRecibosDasContas e;
    return e;
}

// The payee written by hand when the accounts name different people.
const QString FavorecidoEmBranco = QString(30, u'_');

QString MensagemDoErro(const std::exception &e)
{
    // The cast on a pointer gives null for a foreign exception instead of throwing, and the text
    // then comes from what(), read as UTF-8.
    if (const auto *x = dynamic_cast<const Exception *>(&e)) return x->message();
    return QString::fromUtf8(e.what());
}

// The payment notice of one account: to the address of its launch's history, when there is one.
void NotificaPagamento(const Funcoes::TEMail_Sender &Sender, qint32 Conta, QString &Status)
{
    // Follows the chain from account to launch to history. A missing account or launch, or a blank
    // address, ends quietly, and the caller counts the account as done and moves on.
    FuncoesGrava::TInfoConta conta;
    if (!FuncoesGrava::GetConta(Conta, conta)) return;
    FuncoesGrava::TInfoLancamento lancamento;
    if (!FuncoesGrava::GetLancamento(conta.Lancamento, lancamento, false)) return;
    FuncoesInfo::TInfoHistorico historico;
    FuncoesInfo::GetInfoHistorico(lancamento.Historico, historico);
    const QString para = historico.EMail.trimmed();
    if (para.isEmpty()) return;
    QString estilo, corpo;
    FuncoesBusca::ContaDescricao_HTML(Conta, estilo, corpo);
    FuncoesEmail::Send_Mail(Sender, para,
                            QStringLiteral("Pagamento de ") + historico.Descricao + QStringLiteral(" no valor de ") +
                                Funcoes::MyFormatFloat(true, 2, conta.ValorPago),
                            estilo, corpo, Status, QString(), true);
}

// The logged-in user's nickname (the name when the user has none).
QString ApelidoDoUsuario()
{
    // The user's record is looked up with the suppliers' reader under the session's user code. A
    // session without a code skips the lookup and uses its plain name.
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    if (sessao.CodigoDoUsuario.isEmpty()) return sessao.NomeDoUsuario;
    FuncoesInfo::TInfoFavorecido usuario;
    FuncoesInfo::GetInfoFornecedor(sessao.CodigoDoUsuario, usuario);
    return usuario.Apelido.isEmpty() ? sessao.NomeDoUsuario : usuario.Apelido;
}

} // namespace

// There is a single emitter for the whole program, so a later call replaces the earlier one.
void SetEmiteRecibosDasContas(TEmiteRecibosDasContas Emite) { emiteRecibos() = std::move(Emite); }

bool EnviaNotificacoesDePagamento(const QList<qint32> &Contas)
{
    Funcoes::TEMail_Sender sender;
    Funcoes::Default_Email(sender);
    // No configured sender counts as success: the caller goes on to the receipt as if the notices
    // had been sent.
    if (!sender.Configurado) return true;
    QString status;
    // The index lives outside the try and advances only after a notice returns normally. With
    // accounts 10, 11 and 12 and an error at 11, it stays at 1: a Yes re-enters the loop at 11, so
    // 10 gets no second mail.
    qsizetype i = 0;
    while (i < Contas.size()) {
        try {
            // A new round resumes at the account that failed: what went before has been sent.
            for (; i < Contas.size(); ++i) NotificaPagamento(sender, Contas.at(i), status);
        } catch (const EAbort &) {
            // An EAbort goes on to the caller instead of becoming a question about the mail, which
            // is why this handler comes before the general one.
            throw;
        } catch (const std::exception &e) {
            const QString texto = QStringList{
                QStringLiteral("Desculpe, não foi possível enviar o e-mail de notificação pelo seguinte motivo:"),
                u'"' + MensagemDoErro(e) + u':' + status + QStringLiteral("\"."),
                QStringLiteral(" "),
                QStringLiteral("Tentar novamente?"),
                QStringLiteral(" "),
            }.join(u'\n');
            if (!Funcoes::Confirma(texto, true)) return false;
        }
    }
    return true;
}

void Autenticacao(bool Perguntar, qint16 Modelo, const QList<qint32> &Contas, qint16 Natureza, qint32 Recibo,
                  qint32 Sessao, TDateTime Data, Currency Valor, const QString &Operador, const QString &Favorecido,
                  const QString &Texto)
{
    // Notices and confirmations depend on the authorisation setting alone. They go out before the
    // printer is looked at, so a station that prints nothing still sends them. A nature other than
    // -1 or +1 sends neither.
    if (Funcoes::AutorizacaoDePagamento()) {
        if (Natureza == -1) {
            // The operator gave up on the notices: no receipt either.
            if (!EnviaNotificacoesDePagamento(Contas)) return;
        } else if (Natureza == 1) {
            for (qint32 conta : Contas) FuncoesFinanceiras::Notifica_Baixa(conta, false, true);
        }
    }
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // The model configured for the nature decides whether anything prints, even when the caller
    // asks for a specific model. Zero or less turns the receipt off.
    const qint16 configurado = Funcoes::Recibo_Modelo(Natureza);
    if (!caixa || configurado <= 0) return;
    if (Perguntar && !Funcoes::Confirma(QStringLiteral("Esta conta foi efetivada.\r\n\r\n"
                                                       "Você deseja que o sistema emita um recibo?")))
        return;
    // Only model 1 is replaced by the configured one. With 32 configured, a request for 1 becomes
    // 32, and becomes 8 if the cash is closed.
    qint16 modelo = Modelo == 1 ? configurado : Modelo;
    // The cash printer authenticates only in an open session; the report prints anyway.
    if (modelo != 8 && !caixa->CaixaAberto()) modelo = 8;
    if (modelo == 8) {
        // The emitter is tested first because calling an empty std::function throws
        // std::bad_function_call.
        if (emiteRecibos()) emiteRecibos()(0, Contas);
        return;
    }
    caixa->Autentica(modelo, Natureza, Recibo, Sessao, Data, Valor, Operador, Favorecido, Texto);
}

void Autenticacao(bool, qint16 Modelo, const QList<qint32> &Contas, qint16 Natureza)
{
    // The account reading happens first and the writing last, so an error while reading leaves
    // nothing half written. The payment date is taken once here and serves both the row and the
    // printed receipt.
    FuncoesGrava::TInfoRecibo recibo;
    recibo.Natureza = 0;
    recibo.Unidade = Funcoes::UnidadeLocal();
    recibo.DataDePagamento = Agora();

    QStringList codigos;
    for (qint32 c : Contas) codigos << QString::number(c);
    QString sql = QStringLiteral(
        "SELECT C.Código, C.Natureza, C.FormaDePagamento, L.Histórico, L.CentroDeResultado, L.Cliente, L.Fornecedor, "
        "L.Memorando, L.NF, L.NFSérie, L.DataDeEmissão, C.DataDeVencimento, C.ValorDaConta, C.Acréscimos, "
        "C.Descontos, C.ValorPago, C.DataDeRecebimento, C.DataDePagamento\n"
        "FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código\n"
        "WHERE (C.Código IN (");
    // The codes are integers, so joining them into the statement needs no quoting. An empty list
    // becomes IN (-1), because an empty IN () is not valid SQL.
    sql += codigos.isEmpty() ? QStringLiteral("-1") : codigos.join(QStringLiteral(", "));
    sql += QStringLiteral("))");
    QVariant parametros;
    // A given nature filters the rows in the query, so accounts of the other nature are left out
    // of the receipt. The mixture error below can therefore arise only when the nature is passed
    // as 0.
    if (Natureza != 0) {
        sql += QStringLiteral(" AND (C.Natureza = :Natureza)");
        parametros = Natureza;
    }
    // The receipt's sentences follow the rows: by account code, the same on every engine.
    sql += QStringLiteral("\nORDER BY C.Código");

    qint16 natureza = Natureza;
    QString texto;
    QList<qint32> quitadas;
    {
        // The query lives in its own block, so it is released before the transaction starts.
        DataBase::TConsultaAvulsa q(sql, parametros);
        auto campo = [&q](const char *nome) { return q->FieldByName(QString::fromUtf8(nome)); };
        const int linhas = q->RecordCount();
        int posicao = 0;
        for (q->First(); !q->Eof(); q->Next()) {
            ++posicao;
            const qint16 daConta = qint16(campo("Natureza")->AsInteger());
            // The first row fixes the nature. Rows of -1, -1 and +1 stop at the third, while
            // nothing has been written yet.
            if (natureza == 0)
                natureza = daConta;
            else if (daConta != natureza)
                Funcoes::MyExcept_Sorry(QStringLiteral("naturezas diferentes."));

            FuncoesInfo::TInfoFavorecido favorecido;
            // The customer names the payee when its code is neither null, empty nor "0"; otherwise
            // the supplier does.
            const QString cliente = campo("Cliente")->IsNull() ? QString() : campo("Cliente")->AsString();
            if (!cliente.isEmpty() && cliente != u"0")
                FuncoesInfo::GetInfoCliente(cliente, favorecido);
            else if (!campo("Fornecedor")->IsNull())
                FuncoesInfo::GetInfoFornecedor(campo("Fornecedor")->AsString(), favorecido);
            // Both sides are cut to 40 characters, so a longer name shared by two accounts still
            // compares equal. "Ana" followed by "Rui" leaves the blank line, and a later "Ana"
            // cannot bring the name back because it differs from the underscores.
            if (recibo.Favorecido.isEmpty())
                recibo.Favorecido = favorecido.Nome.left(40);
            else if (favorecido.Nome.left(40) != recibo.Favorecido)
                recibo.Favorecido = FavorecidoEmBranco;

            // A date counts only when it is neither null nor zero, and an account with neither
            // date is skipped as unsettled.
            const bool paga = !campo("DataDePagamento")->IsNull() && campo("DataDePagamento")->AsDateTime().value() != 0;
            const bool recebida =
                !campo("DataDeRecebimento")->IsNull() && campo("DataDeRecebimento")->AsDateTime().value() != 0;
            if (!paga && !recebida) continue;

            const qint32 codigo = campo("Código")->AsInteger();
            texto += FuncoesGerais::TextoDoRecibo2(
                posicao, linhas, natureza, campo("FormaDePagamento")->AsInteger(), codigo, campo("Histórico")->AsString(),
                qint16(campo("CentroDeResultado")->AsInteger()), campo("Memorando")->AsString(),
                campo("NF")->AsInteger(), campo("NFSérie")->AsString(), campo("DataDeEmissão")->AsDateTime(),
                campo("DataDeVencimento")->AsDateTime());
            // A paid account brings in what was actually paid. One that is only received brings in
            // its face value with the adjustments: 100 plus 5 of additions less 2 of discounts
            // adds 103.
            recibo.ValorPago += paga ? campo("ValorPago")->AsCurrency()
                                     : campo("ValorDaConta")->AsCurrency() + campo("Acréscimos")->AsCurrency() -
                                           campo("Descontos")->AsCurrency();
            quitadas << codigo;
        }
    }

    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        // A total of zero or less writes neither row nor links. The step below still runs, with 0
        // as the receipt code.
        if (recibo.ValorPago > Currency()) {
            // The row has to be written before the links, since each of them carries its code.
            FuncoesGrava::SetRecibo(1, recibo);
            for (qint32 conta : quitadas) {
                FuncoesGrava::TInfoRecibo_Conta link;
                link.Recibo = recibo.Codigo;
                link.Conta = conta;
                FuncoesGrava::SetRecibo_Conta(1, link);
            }
        }
        // An error in any link leaves the block before this line, so a receipt is not committed
        // with only part of its accounts.
        transacao.Commit();
    }

    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    // The nature passed on is the one found in the rows, not the argument, so a call with 0 still
    // reaches the right notices and the right configured model. Without a cash printer the session
    // goes as 0.
    Autenticacao(false, Modelo, Contas, natureza, recibo.ValorPago > Currency() ? recibo.Codigo : 0,
                 caixa ? caixa->Sessao : 0, recibo.DataDePagamento, recibo.ValorPago, ApelidoDoUsuario(),
                 recibo.Favorecido, texto);
}

void Autenticacao(bool Flag, qint16 Modelo, const FuncoesGrava::TAInfoConta &Contas, qint16 Natureza)
{
    QList<qint32> codigos;
    codigos.reserve(Contas.size());
    // Only the codes go on: the amounts and dates are read again from the database, so changes
    // made to the records in memory do not reach the receipt.
    for (const FuncoesGrava::TInfoConta &c : Contas) codigos << c.Codigo;
    Autenticacao(Flag, Modelo, codigos, Natureza);
}

} // namespace FuncoesCaixa
