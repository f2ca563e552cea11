// The cash sessions of a register.

#include "cash/SessoesDoCaixa.h"

#include "core/values/Utf8.h"
#include "security/EntradaDeUmaVez.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "security/EntradaDeUmaVez.h"
#include "security/FuncoesReplicacao.h"
#include "shell/dmVendas.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace {

// Hooks installed through the Set functions below, all empty at first and tested before use.
// Without the dialog no session is opened or closed interactively, and without the position report
// its text is empty. Without a clock, launcher or ending, the system time, a detached process and
// a queued quit take their place.
SessoesDoCaixa::TDialogo g_dialogo;
SessoesDoCaixa::TPosicao g_posicao;
SessoesDoCaixa::TExportacao g_exportacao;
SessoesDoCaixa::TRelogio g_relogioLocal;
SessoesDoCaixa::TLancador g_lancador;
SessoesDoCaixa::TTermino g_termino;

// Used both when a session is opened and when a login joins one. Values are bound in the order
// session, login, time.
const QString kInsereConexao =
    u8("INSERT INTO Sessões_Conexões (Sessão, Conexão, DataDeEdição, Status) VALUES (:Sessao, :Conexao, :Agora, 0)");

QVariant data(TDateTime d) { return QVariant::fromValue(d); }
QVariant dinheiro(Currency c) { return QVariant::fromValue(c); }

// The position text of a session; empty while no report is installed.
QString posicao(TCustomImpressoraDoCaixa *Caixa, qint32 Sessao, TDateTime Data, bool Abertura)
{
    if (!g_posicao) return {};
    // A session can be closed with no cash printer at hand; its report is then laid out at 40
    // columns with driver 0.
    const int colunas = Caixa ? Caixa->Colunas() : 40;
    const quint8 driver = Caixa ? quint8(Caixa->IndiceDoDriver()) : 0;
    return g_posicao(colunas, driver, Sessao, Data, Abertura);
}

// The lines of a value list that count: a payment form and a value above zero.
TAImpPagamento contadas(const TAImpPagamento &Valores)
{
    // Keeps the order of the lines. Of (form 1, 50.00), (form 0, 10.00) and (form 2, 0.00) only
    // the first remains; negative values are dropped too.
    TAImpPagamento r;
    for (const TImpPagamento &v : Valores)
        if (v.FormaDePagamento > 0 && v.Valor > Currency()) r << v;
    return r;
}

TAInfoRecebimento recebimentos(const TAImpPagamento &Valores)
{
    // Copies each line as it is, without filtering. A caller that wants only the counted lines
    // passes them through contadas first, as gravaTransferencia does for its Linhas.
    TAInfoRecebimento r;
    for (const TImpPagamento &v : Valores) {
        TInfoRecebimento i;
        i.FormaDePagamento = v.FormaDePagamento;
        i.Valor = v.Valor;
        r << i;
    }
    return r;
}

QString descricaoDaConta(qint32 Conta)
{
    FuncoesInfo::TInfoContaCorrente info;
    FuncoesInfo::GetInfoContaCorrente(qint16(Conta), info);
    return info.Descricao;
}

// The written part of a value transfer: the launch and its pairs of accounts, inside the
// caller's transaction. Nothing is printed here.
struct TTransferencia {
    // Filled by gravaTransferencia and read by imprimeTransferencia after the commit, so the
    // voucher shows what was written. Saques and Depositos get one entry per line of Linhas, in
    // the same order.
    qint32 Lancamento = 0;
    TDateTime Data;
    Currency Total;
    TAImpPagamento Linhas;
    QList<SessoesDoCaixa::TContaDaTransferencia> Saques, Depositos;
};

bool gravaTransferencia(qint16 Natureza, qint16 Unidade, const TAImpPagamento &Valores, qint32 ContaDestino,
                        qint32 ContaOrigem, TTransferencia &T)
{
    // Filtering comes before the sum, so the launch total always equals the sum of the accounts
    // written for it.
    T.Linhas = contadas(Valores);
    for (const TImpPagamento &v : T.Linhas) T.Total += v.Valor;
    // No counting line means no transfer: false is returned before anything is written, and
    // callers then print no voucher.
    if (T.Total <= Currency()) return false;
    // One reading of the local clock serves the launch and all due, receipt and payment dates of
    // its accounts.
    T.Data = SessoesDoCaixa::AgoraLocal();

    FuncoesGrava::TInfoLancamento l;
    l.Status = 256;
    l.Unidade = Unidade;
    FuncoesGerais::TipoToHistorico(210, true, l.Historico);
    l.CentroDeResultado = 0;
    l.Cliente = QStringLiteral("0");
    l.Fornecedor = QStringLiteral("0");
    l.Memorando = u8("C/C origem: ") + Funcoes::IntToStrZero(3, false, ContaOrigem) + QStringLiteral(" ")
                  + descricaoDaConta(ContaOrigem) + QStringLiteral(";") + u8("C/C destino: ")
                  + Funcoes::IntToStrZero(3, false, ContaDestino) + QStringLiteral(" ") + descricaoDaConta(ContaDestino);
    l.DataDeEmissao = T.Data;
    l.ValorDoLancamento = T.Total;
    // The launch must be written first: it supplies the code that every account below refers to.
    FuncoesGrava::SetLancamento(1, l, false);
    T.Lancamento = l.Codigo;

    // This is the number of the current login, not of the cash session, despite the field's name.
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    for (const TImpPagamento &v : T.Linhas) {
        FuncoesInfo::TInfoFormaDePagamento forma;
        FuncoesInfo::GetInfoFormaDePagamento(v.FormaDePagamento, forma);
        // Each payment form becomes two accounts of equal positive value, and the sign is in
        // Natureza: -1 leaves the origin, +1 enters the destination. Lines of 100.00 and 50.00
        // give one launch of 150.00 and four accounts.
        for (const int lado : {-1, +1}) {
            FuncoesGrava::TInfoConta c;
            c.Lancamento = T.Lancamento;
            c.Natureza = qint16(lado);
            c.DataDeVencimento = T.Data;
            c.DataDeRecebimento = T.Data;
            c.DataDePagamento = T.Data;
            c.FormaDePagamento = v.FormaDePagamento;
            c.ValorDaConta = v.Valor;
            c.ValorPago = v.Valor;
            c.ContaCorrente = lado < 0 ? ContaOrigem : ContaDestino;
            // The register's side is this login's: the origin of a cash-out, the destination of
            // a cash-in.
            if ((Natureza < 0 && lado < 0) || (Natureza > 0 && lado > 0)) {
                // With Natureza 0, a transfer between accounts that is neither cash-in nor
                // cash-out, neither side is tied to the login.
                c.ConexaoDoRecebimento = conexao;
                c.ConexaoDoPagamento = conexao;
            }
            FuncoesGrava::SetConta(1, c);
            (lado < 0 ? T.Saques : T.Depositos) << SessoesDoCaixa::TContaDaTransferencia{c.Codigo, v.Valor,
                                                                                         forma.Descricao};
        }
    }
    return true;
}

// Prints the voucher of a written transfer; on a fiscal printer also registers the cash-in
// or cash-out.
void imprimeTransferencia(TCustomImpressoraDoCaixa *Caixa, qint16 Natureza, qint32 ContaDestino, qint32 ContaOrigem,
                          const TTransferencia &T)
{
    // Without a printer the transfer stands as written and only the voucher is left out.
    if (!Caixa) return;
    const QString texto = SessoesDoCaixa::TextoDaTransferencia(
        Caixa->Colunas(), T.Lancamento, T.Data, T.Total, ContaOrigem, descricaoDaConta(ContaOrigem), T.Saques,
        ContaDestino, descricaoDaConta(ContaDestino), T.Depositos);
    // The sign of Natureza picks the title: negative for a cash-out, positive for a cash-in, zero
    // for a plain transfer.
    const QString titulo = Natureza < 0   ? QStringLiteral("SANGRIA")
                           : Natureza > 0 ? QStringLiteral("SUPRIMENTO")
                                          : u8("TRANFERÊNCIA DE VALORES");
    Caixa->ImprimeDocumento(titulo, texto, 0, true, 0);
    // The fiscal record follows the voucher and uses the filtered lines. A plain transfer with
    // Natureza 0 registers nothing on the fiscal printer.
    if (Caixa->EhFiscal()) {
        if (Natureza < 0) Caixa->Sangria(recebimentos(T.Linhas));
        else if (Natureza > 0) Caixa->Suprimento(recebimentos(T.Linhas));
    }
}

// The session's register: its computer and that computer's cash account.
struct TRegistro {
    qint32 Computador = 0;
    qint32 ContaCorrente = 0;
};

TRegistro registroDaSessao(qint32 Sessao)
{
    // The left join still returns the session when its computer's row is missing. Fewer than two
    // values therefore means that the session itself does not exist.
    const QVariantList v =
        DataBase::ResultQuery(u8("SELECT S.Computador, C.ContaCorrente FROM Sessões S LEFT JOIN Computadores C ON "
                                 "C.Código = S.Computador WHERE S.Código = :Sessao"),
                              QVariant(qint32(Sessao)))
            .toList();
    if (v.size() < 2) DataBase::ImpossivelGravar2(u8("Registro não encontrado."));
    return {Funcoes::VarAsInteger(v[0]), Funcoes::VarAsInteger(v[1])};
}

// Holds the computer's row until the transaction ends, so that two copies opening a session
// at once take turns: the second then finds the first's session. A write is the one lock both
// engines take the same way (the row on PostgreSQL, the database's writer lock on SQLite).
void travaComputador(qint32 Computador)
{
    // Assigns Status to itself, so the data stay the same while the statement still takes the
    // lock. It has to run inside a transaction and before the search for an open session, or two
    // copies could both find none.
    DataBase::SQLExec(u8("UPDATE Computadores SET Status = Status WHERE Código = :Computador"),
                      QVariant(qint32(Computador)));
}

qint32 sessaoAberta(qint32 Computador)
{
    // Should several sessions be open, the lowest code is returned. Callers take a result above
    // zero as an open session.
    return Funcoes::VarAsInteger(DataBase::ResultQuery(
        u8("SELECT Código FROM Sessões WHERE (Computador = :Computador) AND (DataDoEncerramento IS NULL) "
           "ORDER BY Código"),
        QVariant(qint32(Computador))));
}

// Opens the session; false when another copy opened one meanwhile (nothing is written then).
bool abre(TCustomImpressoraDoCaixa &Caixa, qint32 Conta, const TAImpPagamento &Valores, bool Imprimir)
{
    using namespace DataBase;
    AssertTransaction();
    TTransacao transacao;
    // Lock first, then look: a copy that waited here sees the session the other one has just
    // committed.
    travaComputador(Caixa.Computador);
    if (sessaoAberta(Caixa.Computador) > 0) {
        // Ends the transaction to release the computer's row for other copies; no data has
        // changed.
        transacao.Commit();
        return false;
    }
    // Read once the lock is held and used for the session, its login link, its initial values and
    // the opening report, so they all carry the same moment.
    const TDateTime agora = ServerNow();
    // Without a fiscal printer the column is left out of the statement altogether. Columns,
    // placeholders and params are extended by the same condition and must stay in the same order.
    const bool comImpressora = Caixa.ImpressoraFiscal > 0;
    const QString colunas = u8("DataDaInclusão, DataDeEdição, Status, Computador")
                            + (comImpressora ? QStringLiteral(", ImpressoraFiscal") : QString());
    const QString valores =
        QStringLiteral(":Agora, :Edicao, 0, :Computador") + (comImpressora ? QStringLiteral(", :Impressora") : QString());
    QVariantList params{data(agora), data(agora), qint32(Caixa.Computador)};
    if (comImpressora) params << qint32(Caixa.ImpressoraFiscal);
    qint32 sessao = 0;
    // Where the server numbers the table, the insert returns the new code. Otherwise the next code
    // is taken beforehand from Seq_ID, within the range of the two constants.
    if (SrvIsSequenced(u8("Sessões"))) {
        sessao = qint32(InsertReturningID(u8("INSERT INTO Sessões (") + colunas + QStringLiteral(") VALUES (")
                                              + valores + QStringLiteral(")"),
                                          params, u8("Código")));
    } else {
        sessao = Seq_ID(u8("Sessões"), u8("Código"), Constantes::PrimeiroID, Constantes::UltimoID);
        // The code goes to the front because :Codigo is the first placeholder of this form of the
        // statement.
        params.prepend(sessao);
        SQLExec(u8("INSERT INTO Sessões (Código, ") + colunas + QStringLiteral(") VALUES (:Codigo, ") + valores
                    + QStringLiteral(")"),
                params);
    }
    // Stops before any login link or value could be written under a session that has no code.
    if (sessao <= 0) ImpossivelGravar2(u8("Registro não encontrado."));
    // The login that opens the session is linked in the same transaction, so an open session never
    // appears without one.
    SQLExec(kInsereConexao, QVariantList{sessao, qint32(Funcoes::InfoSessao().Sessao), data(agora)});

    TTransferencia transferencia;
    bool transferiu = false;
    // Two ways to fund the drawer. With an account, the money moves from it to the register's cash
    // account through a launch; without one, the values are only noted as the session's initial
    // values.
    if (Conta > 0) {
        transferiu = gravaTransferencia(+1, Funcoes::UnidadeLocal(), Valores, Caixa.ContaCorrente(), Conta,
                                        transferencia);
    } else {
        for (const TImpPagamento &v : Valores) {
            // Only an exact zero is skipped here, so a payment form without a value leaves no row.
            if (v.Valor == Currency()) continue;
            SQLExec(u8("INSERT INTO Sessões_Valores (Sessão, FormaDePagamento, DataDeEdição, Status, ValorInicial) "
                       "VALUES (:Sessao, :Forma, :Agora, 0, :Valor)"),
                    QVariantList{sessao, qint32(v.FormaDePagamento), data(agora), dinheiro(v.Valor)});
        }
    }
    transacao.Commit();

    // Printed only once the money and the session are written.
    if (transferiu) imprimeTransferencia(&Caixa, +1, Caixa.ContaCorrente(), Conta, transferencia);
    else if (Caixa.EhFiscal()) Caixa.Suprimento(recebimentos(Valores));
    // The report is composed after the commit, for the session just written, and its last argument
    // marks it as an opening.
    if (Imprimir) {
        const QString texto = posicao(&Caixa, sessao, agora, true);
        Caixa.ImprimeDocumento(u8("ABERTURA DO CAIXA"), texto, 0, false, 0);
    }
    return true;
}

} // namespace

namespace SessoesDoCaixa {

// Each setter replaces the earlier function, and an empty one brings back the behaviour without a
// hook.
void SetDialogo(TDialogo Dialogo) { g_dialogo = std::move(Dialogo); }
void SetPosicao(TPosicao Posicao) { g_posicao = std::move(Posicao); }
void SetExportacao(TExportacao Exportacao) { g_exportacao = std::move(Exportacao); }
void SetRelogioLocal(TRelogio Relogio) { g_relogioLocal = std::move(Relogio); }
// This clock is kept by the database layer, so it also changes the time that every ServerNow call
// in this code stores.
void SetRelogioDoServidor(TRelogio Relogio) { DataBase::SetServerClock(std::move(Relogio)); }
void SetLancador(TLancador Lancador) { g_lancador = std::move(Lancador); }
void SetTermino(TTermino Termino) { g_termino = std::move(Termino); }

// The workstation's time, used for transfers, file names and the daily check. Session rows are
// stamped with AgoraNoServidor's source, ServerNow, so that registers with different clocks agree.
TDateTime AgoraLocal() { return g_relogioLocal ? g_relogioLocal() : TDateTime::now(); }
TDateTime AgoraNoServidor() { return DataBase::ServerNow(); }

QString PastaDeFechamentos() { return Funcoes::PastaPrivadaDosDados(QStringLiteral("Fechamentos")); }

// Composes the voucher from its arguments alone, without reading the database or a printer. Lines
// are joined by CR LF, with none after the last.
QString TextoDaTransferencia(int Colunas, qint32 Lancamento, TDateTime Data, Currency Total, qint32 Origem,
                             const QString &DescricaoDaOrigem, const QList<TContaDaTransferencia> &Saques,
                             qint32 Destino, const QString &DescricaoDoDestino,
                             const QList<TContaDaTransferencia> &Depositos)
{
    using namespace Funcoes;
    // Amounts share a width of 12, which lines them up below one another.
    auto valor = [](Currency v) { return PadL(MyFormatFloat(false, 2, v), 12); };
    QStringList l;
    l << u8("Lançamento.: ") + MyFormatInt(Lancamento);
    l << u8("Data.......: ") + FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), Data);
    l << u8("Valor Total: ") + valor(Total);
    // Writes one side of the transfer: a heading with the current account, then two lines for each
    // account written. It appends to l, so the order of the two calls below is the order on paper.
    auto lado = [&](const QString &rotulo, qint32 conta, const QString &descricao,
                    const QList<TContaDaTransferencia> &contas) {
        l << rotulo + IntToStrZero(3, false, conta) + QStringLiteral(" ") + descricao;
        for (const TContaDaTransferencia &c : contas) {
            l << u8("Conta......: ") + MyFormatInt(c.Conta);
            l << u8("Valor......: ") + valor(c.Valor) + QStringLiteral(" ") + c.FormaDePagamento;
        }
    };
    lado(QStringLiteral("SAQUE    "), Origem, DescricaoDaOrigem, Saques);
    lado(u8("DEPÓSITO "), Destino, DescricaoDoDestino, Depositos);
    // Room for the signature. Each line holds a space rather than being empty.
    for (int i = 0; i < 4; ++i) l << QStringLiteral(" ");
    l << PadL(Repl(QStringLiteral("_"), 30), Colunas);
    // The caption is centred in 30 characters, the length of the line above, and then placed the
    // same way, so it falls under the middle of that line.
    l << PadL(PadC(u8("RESPONSÁVEL"), 30), Colunas);
    return l.join(QStringLiteral("\r\n"));
}

} // namespace SessoesDoCaixa

// =============================================================================================
// The operations

bool TSessoesDoCaixaBD::LeSessaoAberta(TCustomImpressoraDoCaixa &Caixa)
{
    // The callers below count on this to fill in the register's session and opening time, not just
    // to answer.
    return ImpressoraDoCaixa::LeSessaoAbertaDoComputador(Caixa);
}

bool TSessoesDoCaixaBD::ProcuraSessao(TCustomImpressoraDoCaixa &Caixa, bool Abrir)
{
    // A register without a cash account cannot hold a session, so nothing is looked up or asked.
    if (Caixa.ContaCorrente() < 1) return false;
    // A session already known is taken as it is, without going to the database.
    if (Caixa.Sessao > 0) return true;
    // An open session found in the database is joined by this login rather than opened again.
    if (LeSessaoAberta(Caixa)) {
        ConectaSessao(Caixa);
        return true;
    }
    if (!Abrir) return false;
    SessoesDoCaixa::TMovimento m;
    // The first argument is 0 for opening and 1 for closing; there is no session code to pass yet.
    // A cancelled dialog returns false before anything is written.
    if (!g_dialogo || !g_dialogo(0, 0, Caixa.Computador, Caixa.ContaCorrente(), m)) return false;
    const bool abriu = abre(Caixa, m.ContaCorrente, m.Pagamentos, m.EmitirRelatorio);
    // abre does not touch the register's fields, so the session is read back in both cases,
    // whether this copy or another one opened it.
    if (!LeSessaoAberta(Caixa)) Funcoes::MyExcept_Sorry(u8("não é possível abrir o caixa."));
    // Another copy opened the session first: this login joins it.
    if (!abriu) {
        // When abre finds another copy's session it returns before linking the login, so the link
        // is made here.
        ConectaSessao(Caixa);
        return true;
    }
    const TDateTime agora = SessoesDoCaixa::AgoraLocal();
    // Dates count in days, so 20.0 / (24 * 60) is twenty minutes. A session stamped 10:30 by the
    // server while this computer shows 10:05 brings the warning; at 10:15 it does not. The session
    // stays open either way.
    if (Caixa.AberturaDaSessao - agora > 20.0 / (24 * 60)) {
        const QString f = QStringLiteral("dd/mm/yyyy hh:nn");
        Funcoes::Alerta(u8("Atenção, este caixa foi aberto em ") + Funcoes::FormatDateTime(f, Caixa.AberturaDaSessao)
                        + QStringLiteral(".") + QStringLiteral("\r\n") + u8("A diferença entre a data/hora deste computador ")
                        + Funcoes::FormatDateTime(f, agora)
                        + u8(" e a data/hora do servidor é superior a 20 minutos.") + QStringLiteral("\r\n\r\n")
                        + u8("Por favor, verifique a data/hora deste computador em relação ao servidor."));
    }
    return true;
}

void TSessoesDoCaixaBD::AbreSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Conta, const TAImpPagamento &Valores,
                                   bool Imprimir)
{
    // The register's own fields are not updated here; a caller that needs the new session reads it
    // with LeSessaoAberta.
    abre(Caixa, Conta, Valores, Imprimir);
}

void TSessoesDoCaixaBD::ConectaSessao(TCustomImpressoraDoCaixa &Caixa)
{
    // The session must have been found or opened first, because its code is half of the link's
    // key.
    if (Caixa.Sessao <= 0) Funcoes::MyExcept_Sorry(u8("não é possível a conexão de sessão com um caixa não aberto."));
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    // A login links once, however often the session is found again.
    if (DataBase::KeyExists(u8("Sessões_Conexões"), u8("Sessão;Conexão"), QVariantList{qint32(Caixa.Sessao), conexao}))
        return;
    // Stamped with the server's time, as the link written by abre is.
    DataBase::SQLExec(kInsereConexao, QVariantList{qint32(Caixa.Sessao), conexao, data(DataBase::ServerNow())});
}

namespace SessoesDoCaixa {

void EncerraSessao(TCustomImpressoraDoCaixa *Impressora, qint32 Sessao, qint32 Conta, bool Imprimir,
                   const TAImpPagamento &Valores)
{
    using namespace DataBase;
    // The closing, the money and the report text are written in one transaction. The file, the
    // printing and the export come after it, so trouble with any of those cannot undo a closing.
    AssertTransaction();
    // The session may be another register's: its own row names the computer and the cash
    // account the takings leave.
    TCustomImpressoraDoCaixa *caixa = Impressora;
    // Read before the transaction starts, so an unknown session ends here with nothing changed.
    const TRegistro registro = registroDaSessao(Sessao);

    const TDateTime agora = ServerNow();
    TTransferencia transferencia;
    bool transferiu = false;
    QString texto;
    {
        TTransacao transacao;
        SQLExec(u8("UPDATE Sessões SET DataDeEdição = :Agora, DataDoEncerramento = :Encerramento WHERE "
                   "(Código = :Sessao) AND (DataDoEncerramento IS NULL)"),
                QVariantList{data(agora), data(agora), qint32(Sessao)});
        // The update only matches a session that is still open. If another copy has closed it
        // meanwhile, no row is affected and this stops before the money is moved a second time.
        if (MyRowsAffected() != 1) ImpossivelGravar2(u8("Registro não encontrado."));
        // The reverse of the opening: with an account, the takings leave the register's cash
        // account for it; without one, the counted values are stored as the session's final
        // values.
        if (Conta > 0) {
            transferiu = gravaTransferencia(-1, Funcoes::UnidadeLocal(), Valores, Conta, registro.ContaCorrente,
                                            transferencia);
        } else {
            for (const TImpPagamento &v : Valores) {
                if (v.Valor == Currency()) continue;
                // In the order of the UPDATE: time, value, session, form. The INSERT below names
                // them in another order and therefore builds its own list.
                const QVariantList p{data(agora), dinheiro(v.Valor), qint32(Sessao), qint32(v.FormaDePagamento)};
                SQLExec(u8("UPDATE Sessões_Valores SET DataDeEdição = :Agora, ValorFinal = :Valor WHERE "
                           "(Sessão = :Sessao) AND (FormaDePagamento = :Forma)"),
                        p);
                // A form that had an initial value already has its row and is only completed. If
                // the session opened with form 1 and forms 1 and 2 are counted, 1 is updated and 2
                // inserted.
                if (MyRowsAffected() < 1)
                    SQLExec(u8("INSERT INTO Sessões_Valores (Sessão, FormaDePagamento, DataDeEdição, Status, "
                               "ValorFinal) VALUES (:Sessao, :Forma, :Agora, 0, :Valor)"),
                            QVariantList{qint32(Sessao), qint32(v.FormaDePagamento), data(agora), dinheiro(v.Valor)});
            }
        }
        // Composed after the final values or the transfer are written, so the report can include
        // them, and before the commit, so that its text is stored together with the closing.
        texto = posicao(caixa, Sessao, agora, false);
        SQLExec(u8("UPDATE Sessões SET DataDeEdição = :Agora, RelatórioDeEncerramento = :Texto WHERE Código = :Sessao"),
                QVariantList{data(agora), texto, qint32(Sessao)});
        transacao.Commit();
    }

    // A lasting copy for the operator: the run's temporary folder goes at the exit that
    // follows a closing.
    {
        // The name is built from the session's own computer, which may not be this workstation,
        // and the local time to the second.
        QFile arquivo(SessoesDoCaixa::PastaDeFechamentos() + QStringLiteral("/PSC")
                      + Funcoes::IntToStrZero(3, false, registro.Computador)
                      + Funcoes::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), SessoesDoCaixa::AgoraLocal())
                      + QStringLiteral(".txt"));
        // A file that cannot be created is passed over without an error: the same text is already
        // in the session's row.
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // Access is narrowed to the owner while the file is still empty, before the takings
            // are written into it.
            arquivo.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            arquivo.write(texto.toUtf8());
        }
    }
    // The voucher and the report print on the cash printer given, if any.
    if (transferiu) imprimeTransferencia(caixa, -1, Conta, registro.ContaCorrente, transferencia);
    // Prints the very text that was stored, not a report composed again.
    if (Imprimir && caixa) caixa->ImprimeDocumento(u8("FECHAMENTO DO CAIXA"), texto, 0, false, 0);
    // a branch: a unit's replica, or a sub-replica of the head office's unit
    if (Funcoes::Unidade_Exclusiva2() > 0 && g_exportacao) g_exportacao();
}

void EncerraSessao(qint32 Sessao, qint32 Conta, bool Imprimir, const TAImpPagamento &Valores)
{
    // For callers without a printer in hand. The function called takes a pointer and copes with a
    // null one.
    EncerraSessao(ImpressoraDoCaixa::Global(), Sessao, Conta, Imprimir, Valores);
}

} // namespace SessoesDoCaixa

void TSessoesDoCaixaBD::EncerraSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Sessao, qint32 Conta, bool Imprimir,
                                      const TAImpPagamento &Valores)
{
    // The cash printer in hand is this workstation's, whichever register the session is of.
    SessoesDoCaixa::EncerraSessao(&Caixa, Sessao, Conta, Imprimir, Valores);
}

void TSessoesDoCaixaBD::FechaOCaixa(TCustomImpressoraDoCaixa &Caixa, bool Reiniciar)
{
    // No open session, nothing to close. This also makes a second call harmless after the fields
    // are cleared at the end.
    if (Caixa.Sessao <= 0) return;
    Caixa.VerificaImpressora();
    SessoesDoCaixa::TMovimento m;
    // If the operator cancels, the method returns with the session still open and the program
    // running.
    if (!g_dialogo || !g_dialogo(1, Caixa.Sessao, Caixa.Computador, Caixa.ContaCorrente(), m)) return;
    // An exception here skips everything below: the drawer stays shut, the program does not end
    // and the register keeps its session.
    EncerraSessao(Caixa, Caixa.Sessao, m.ContaCorrente, m.EmitirRelatorio, m.Pagamentos);
    Caixa.AbreGaveta(true);
    // Closing the register ends the program. The default quit is queued, so it takes effect once
    // control is back in the event loop, and the restart and the clearing below still run.
    if (g_termino) g_termino();
    else QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    // A new run starts only if both the caller allows it and the operator chose it in the dialog.
    if (Reiniciar && m.ReiniciarSistema) {
        // The login takes "/C:" as the register's profile, its description on this machine, and
        // "/T:" as a one-time login of this user: no password travels. Without the token the
        // new run's login asks for the password.
        FuncoesInfo::TInfoComputador computador;
        FuncoesInfo::GetInfoComputador(Caixa.Computador, computador);
        QStringList argumentos{QStringLiteral("/C:") + computador.Descricao};
        try {
            argumentos << QStringLiteral("/T:") + EntradaDeUmaVez::Emite();
        } catch (const Exception &) {
        }
        const QString programa = QCoreApplication::applicationFilePath();
        // A detached process outlives this one, which is about to quit.
        if (g_lancador) g_lancador(programa, argumentos);
        else QProcess::startDetached(programa, argumentos);
    }
    // Until the program ends, the register must count as closed: ProcuraSessao would otherwise
    // accept the old session without looking it up.
    Caixa.Sessao = 0;
    Caixa.AberturaDaSessao = TDateTime();
}

void TSessoesDoCaixaBD::VerificaFechamentoDiario(TCustomImpressoraDoCaixa &Caixa, bool OferecerEncerramento)
{
    DataBase::AssertDateTime();
    // The offer to close needs the user's right to close the register. Without it the question
    // becomes whether to continue.
    const bool oferecer = OferecerEncerramento && TDireitos::UserAccess(QStringLiteral("meArqCxaFecharOCaixa"));
    if (Caixa.Sessao <= 0 || !Funcoes::FechamentoDiario()) return;
    const TDateTime agora = SessoesDoCaixa::AgoraLocal();
    // Three seconds, as a fraction of a day. One user action can run this check several times, and
    // the question to continue should not be repeated for each; the offer to close is not held
    // back.
    if (!oferecer && std::abs(agora - Caixa.UltimaVerificacao) < 3.0 / 86400) return;
    Caixa.UltimaVerificacao = agora;
    const double dia = Caixa.AberturaDaSessao.datePart().value();
    const double hora = Funcoes::HoraInicial().timePart().value();
    // The session may run until the starting hour of the day after its opening. Opened on Monday
    // at 14:00 with a starting hour of 06:00, it passes silently until Tuesday at 06:00.
    const TDateTime limite(dia + 1 + hora);
    if (agora <= limite) return;
    const QString f = QStringLiteral("dd/mm/yyyy hh:nn");
    // The issue date shown is 23:59 on the opening day: dia holds the date alone, and 23.0 / 24 +
    // 59.0 / 1440 adds the time.
    const QString texto =
        QStringList{u8("Atenção,"), u8("O caixa foi aberto em ") + Funcoes::FormatDateTime(f, Caixa.AberturaDaSessao) + QStringLiteral("."),
                    u8("Os lançamentos terão a data de emissão em ")
                        + Funcoes::FormatDateTime(f, TDateTime(dia + 23.0 / 24 + 59.0 / 1440)) + QStringLiteral("."),
                    QStringLiteral(" "),
                    oferecer ? u8("Você deseja encerrá-lo agora?") : u8("Você deseja continuar?")}
            .join(QStringLiteral("\n"));
    // The answer means different things: yes to the offer closes the register, while yes to the
    // other question lets the operation go on.
    const bool sim = Funcoes::Confirma(texto, oferecer, true);
    if (oferecer) {
        if (sim) {
            FechaOCaixa(Caixa, true);
            // Stops the operation that asked for the check, even if the operator then cancelled
            // the closing dialog. Declining the offer lets that operation continue.
            throw EAbort();
        }
    } else if (!sim) {
        throw EAbort();
    }
}

void TSessoesDoCaixaBD::TransfereValores(TCustomImpressoraDoCaixa &Caixa, qint16 Natureza, qint16 Unidade,
                                         const TAImpPagamento &Valores, qint32 ContaDestino, qint32 ContaOrigem)
{
    DataBase::AssertDateTime();
    // Lines without a payment form or a positive value are no transfer, so no transaction is
    // started for them.
    if (contadas(Valores).isEmpty()) return;
    DataBase::AssertTransaction();
    TTransferencia t;
    {
        DataBase::TTransacao transacao;
        if (!gravaTransferencia(Natureza, Unidade, Valores, ContaDestino, ContaOrigem, t)) return;
        transacao.Commit();
    }
    // Printed after the commit and outside the transaction, so no voucher comes out for a transfer
    // that failed and no lock is held while the printer works.
    imprimeTransferencia(&Caixa, Natureza, ContaDestino, ContaOrigem, t);
}
