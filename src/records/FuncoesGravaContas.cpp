/*
 * Reads accounts into TInfoConta and inserts, updates or deletes them together with their cheque
 * or card detail. On reading, the account row is copied first and the kind of its payment form
 * then decides which detail query is opened. SetConta does the writing in one transaction: it
 * settles the code and the amount paid, builds one column list for insert and update alike, writes
 * the account and then its detail. The queries and statements are shared by all calls, so a change
 * to a column list must hold for every row written through it.
 */
#include "records/FuncoesGravaContas.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaComum.h"

namespace FuncoesGrava {

namespace {

TConsultaGuardada g_conta(QStringLiteral("SELECT * FROM Contas WHERE Código = :Código"));
// Accounts of Natureza 0 are left out, and so are those where it is Null, as a comparison with
// Null is not true. Without an ORDER BY the rows come in no promised order.
TConsultaGuardada g_contas(QStringLiteral("SELECT * FROM Contas WHERE (Lançamento = :L) AND (Natureza <> 0)"));
TConsultaGuardada g_contasCH(QStringLiteral("SELECT * FROM Contas_CH WHERE Conta = :C"));
TConsultaGuardada g_contasCC(QStringLiteral("SELECT * FROM Contas_CC WHERE Conta = :C"));
// The text kept here has or lacks Código according to SequencedContas at its first use. That
// answer is kept just as long and forgotten by the same finalisation, so text and values stay in
// step.
TComandoGuardado g_insereConta;
TComandoGuardado g_atualizaConta;
TComandosGuardados g_atualizaContaGuardada;
TComandoGuardado g_insereCH;
TComandoGuardado g_insereCC;

void apagaCheque(qint32 Conta) { Executa(QStringLiteral("DELETE FROM Contas_CH WHERE Conta = :Conta"), {Conta}); }
void apagaCartao(qint32 Conta) { Executa(QStringLiteral("DELETE FROM Contas_CC WHERE Conta = :Conta"), {Conta}); }

bool EspecieDeCheque(quint8 especie) { return especie == 2 || especie == 12; }
bool EspecieDeCartao(quint8 especie) { return especie == 3; }

// Expects ds to stand on the row to be read; details come through queries of their own, so ds
// keeps its place. CH and CC are filled only when a detail row is found. In a reused Info they may
// still hold an earlier account's data, so TemCheque and TemCartao must be tested first.
void LeConta(TDataSet *ds, TInfoConta &Info)
{
    Info.Codigo = qint32(Inteiro(ds, QStringLiteral("Código")));
    Info.Conexao = qint32(Inteiro(ds, QStringLiteral("Conexão")));
    Info.Lancamento = qint32(Inteiro(ds, QStringLiteral("Lançamento")));
    Info.Natureza = qint16(Inteiro(ds, QStringLiteral("Natureza")));
    Info.Status = qint16(Inteiro(ds, QStringLiteral("Status")));
    Info.DataDeVencimento = Data(ds, QStringLiteral("DataDeVencimento"));
    Info.FormaDePagamento = qint16(Inteiro(ds, QStringLiteral("FormaDePagamento")));
    Info.DataDeRecebimento = Data(ds, QStringLiteral("DataDeRecebimento"));
    Info.ConexaoDoRecebimento = qint32(Inteiro(ds, QStringLiteral("ConexãoDoRecebimento")));
    Info.DataDePagamento = Data(ds, QStringLiteral("DataDePagamento"));
    Info.ConexaoDoPagamento = qint32(Inteiro(ds, QStringLiteral("ConexãoDoPagamento")));
    Info.ValorDaConta = Moeda(ds, QStringLiteral("ValorDaConta"));
    Info.Acrescimos = Moeda(ds, QStringLiteral("Acréscimos"));
    Info.Descontos = Moeda(ds, QStringLiteral("Descontos"));
    Info.ValorPago = Moeda(ds, QStringLiteral("ValorPago"));
    Info.ContaCorrente = qint32(Inteiro(ds, QStringLiteral("ContaCorrente")));
    Info.Documento = Texto(ds, QStringLiteral("Documento"), 40);
    Info.Documento_Banco = qint16(Inteiro(ds, QStringLiteral("Documento_Banco")));
    Info.SP = qint16(Inteiro(ds, QStringLiteral("SP")));
    Info.Parcelas = qint16(Inteiro(ds, QStringLiteral("Parcelas")));
    Info.Parcela = qint16(Inteiro(ds, QStringLiteral("Parcela")));
    Info.Autorizacao_Conexao = qint32(Inteiro(ds, QStringLiteral("Autorização_Conexão")));

    const quint8 especie = FuncoesFinanceiras::Especie(Info.FormaDePagamento);
    Info.TemCheque = EspecieDeCheque(especie);
    if (Info.TemCheque) {
        TQuery *ch = SubQueryContas_CH(Info.Codigo);
        // True in the end only when the payment form calls for a cheque and its row exists.
        Info.TemCheque = !ch->IsEmpty();
        if (Info.TemCheque) {
            Info.CH.Status = qint16(Inteiro(ch, QStringLiteral("Status")));
            Info.CH.TEF = qint32(Inteiro(ch, QStringLiteral("TEF")));
            Info.CH.CMC7 = Texto(ch, QStringLiteral("CMC7"), 40);
            Info.CH.Titular = Texto(ch, QStringLiteral("Titular"), 40);
            Info.CH.Banco = qint16(Inteiro(ch, QStringLiteral("Banco")));
            Info.CH.Agencia = qint16(Inteiro(ch, QStringLiteral("Agência")));
            Info.CH.Conta2 = qint32(Inteiro(ch, QStringLiteral("Conta2")));
            Info.CH.DVConta2 = Texto(ch, QStringLiteral("DVConta2"), 1);
            Info.CH.Serie = Texto(ch, QStringLiteral("Série"), 8);
            Info.CH.Numero = qint32(Inteiro(ch, QStringLiteral("Número")));
            Info.CH.DVNumero = Texto(ch, QStringLiteral("DVNúmero"), 1);
            Info.CH.Data = Data(ch, QStringLiteral("Data"));
            Info.CH.Favorecido = Texto(ch, QStringLiteral("Favorecido"), 40);
        }
    }
    Info.TemCartao = EspecieDeCartao(especie);
    if (Info.TemCartao) {
        TQuery *cc = SubQueryContas_CC(Info.Codigo);
        Info.TemCartao = !cc->IsEmpty();
        if (Info.TemCartao) {
            Info.CC.TEF = qint32(Inteiro(cc, QStringLiteral("TEF")));
            Info.CC.Status = qint16(Inteiro(cc, QStringLiteral("Status")));
            Info.CC.Titular = Texto(cc, QStringLiteral("Titular"), 40);
            Info.CC.Autorizacao = Texto(cc, QStringLiteral("Autorização"), 16);
            Info.CC.Data = Data(cc, QStringLiteral("Data"));
        }
    }
}

// Replaces the detail instead of updating it, so an update also works when no row existed. A new
// account (1) has none to delete. Info.Codigo must already be final, as it becomes the row's
// Conta.
void GravaCheque(quint8 Procedimento, const TInfoConta &Info)
{
    const TInfoConta::TCheque &ch = Info.CH;
    if (Procedimento != 1) apagaCheque(Info.Codigo);
    TColunas c;
    c.Valor(QStringLiteral("Conta"), Info.Codigo)
        .Valor(QStringLiteral("Status"), ch.Status)
        .NuloSeZero(QStringLiteral("TEF"), qint64(ch.TEF))
        .NuloSeVazio(QStringLiteral("Titular"), Funcoes::CortaTexto(ch.Titular, 40))
        .NuloSeVazio(QStringLiteral("CMC7"), Funcoes::CortaTexto(ch.CMC7, 40))
        .NuloSeZero(QStringLiteral("Banco"), qint64(ch.Banco))
        .NuloSeZero(QStringLiteral("Agência"), qint64(ch.Agencia))
        .NuloSeZero(QStringLiteral("Conta2"), qint64(ch.Conta2))
        .NuloSeVazio(QStringLiteral("DVConta2"), Funcoes::CortaTexto(ch.DVConta2, 1))
        .NuloSeVazio(QStringLiteral("Série"), Funcoes::CortaTexto(ch.Serie, 8))
        .NuloSeZero(QStringLiteral("Número"), qint64(ch.Numero))
        .NuloSeVazio(QStringLiteral("DVNúmero"), Funcoes::CortaTexto(ch.DVNumero, 1))
        .NuloSeZero(QStringLiteral("Data"), ch.Data)
        .NuloSeVazio(QStringLiteral("Favorecido"), Funcoes::CortaTexto(ch.Favorecido, 40));
    // The column list is the same on every call, empty fields going in as Null rather than being
    // left out; that is what lets one kept text serve all cheques.
    g_insereCH.Executa(
        [&] {
            return TextoInsert(QStringLiteral("INSERT INTO Contas_CH ("), c, QStringLiteral(",DataDeEdição"),
                               u',' + DataBase::SrvNow());
        },
        c.Valores());
}

void GravaCartao(quint8 Procedimento, const TInfoConta &Info)
{
    const TInfoConta::TCartao &cc = Info.CC;
    if (Procedimento != 1) apagaCartao(Info.Codigo);
    TColunas c;
    c.Valor(QStringLiteral("Conta"), Info.Codigo)
        .Valor(QStringLiteral("Status"), cc.Status)
        .NuloSeZero(QStringLiteral("TEF"), qint64(cc.TEF))
        .NuloSeVazio(QStringLiteral("Titular"), Funcoes::CortaTexto(cc.Titular, 40))
        .NuloSeVazio(QStringLiteral("Autorização"), Funcoes::CortaTexto(cc.Autorizacao, 16))
        .NuloSeZero(QStringLiteral("Data"), cc.Data);
    g_insereCC.Executa(
        [&] {
            return TextoInsert(QStringLiteral("INSERT INTO Contas_CC ("), c, QStringLiteral(",DataDeEdição"),
                               u',' + DataBase::SrvNow());
        },
        c.Valores());
}

// The detail rows go first, as they hang on the account by their key; all of it or nothing,
// at a nested level of its own, so that an account still referenced elsewhere keeps its details.
void ApagaConta(qint32 Codigo)
{
    DataBase::TTransacao t;
    apagaCheque(Codigo);
    apagaCartao(Codigo);
    // One row must go; otherwise the call raises, t is left without its Commit and the detail
    // deletions are not saved either.
    if (Executa(QStringLiteral("DELETE FROM Contas WHERE Código = :Conta"), {Codigo}) != 1)
        Funcoes::MyExcept_Sorry(QStringLiteral("a conta %1 não foi encontrada.").arg(Codigo));
    t.Commit();
}

} // namespace

EContaModificada::EContaModificada(qint32 Codigo)
    : Exception(QStringLiteral("Desculpe, a conta %1 foi modificada por outra conexão.").arg(Funcoes::MultID(Codigo))),
      Conta(Codigo)
{
}

bool SequencedContas() { return Sequenced(QStringLiteral("Contas")); }

// 0 means that the database will give the code during the insert, and SetConta then learns it from
// the returned key. Otherwise codes start at 10001, or at the branch's own start if that is 10000
// or above.
qint32 NovaConta() { return SequencedContas() ? 0 : NovoCodigo(QStringLiteral("Contas"), 10001); }

// The query belongs to the kept slot and serves every account in turn: read it before asking for
// the next account, and do not free it.
TQuery *SubQueryContas_CH(qint32 Conta) { return g_contasCH.Abre(Conta); }
TQuery *SubQueryContas_CC(qint32 Conta) { return g_contasCC.Abre(Conta); }

bool GetConta(qint32 Codigo, TInfoConta &Info)
{
    TQuery *q = g_conta.Abre(Codigo);
    if (q->IsEmpty()) return false;
    LeConta(q, Info);
    return true;
}

bool GetContas(qint32 Lancamento, TAInfoConta &Infos)
{
    TQuery *q = g_contas.Abre(Lancamento);
    if (q->IsEmpty()) return false;
    // Each account reads its details through the kept detail queries, never this one.
    TAInfoConta lidas(q->RecordCount());
    q->First();
    for (TInfoConta &info : lidas) {
        LeConta(q, info);
        q->Next();
    }
    // Handed over only once every row is read, so a failure midway leaves the caller's list as it
    // was. An empty result leaves it untouched too, old contents included.
    Infos = std::move(lidas);
    return true;
}

// Procedimento 1 inserts, 2 updates and 3 deletes. CondicaoExtra and its values count only for an
// update. Info is changed in place: Codigo may receive the new code and ValorPago the computed
// amount, and a later failure does not restore them.
void SetConta(quint8 Procedimento, TInfoConta &Info, const QString &CondicaoExtra, const QVariantList &ValoresDaCondicao)
{
    if (Procedimento < 1 || Procedimento > 3) Funcoes::Nunca(QStringLiteral("Procedimento não informado para contas."));
    if (Info.Codigo == 0 && Procedimento != 1) Funcoes::Nunca(QStringLiteral("Conta não informada"));
    // The code claimed, the account and its cheque or card detail: all or nothing.
    DataBase::TTransacao t;
    // On an insert into a self-numbering table this leaves 0, and the code arrives with the
    // insert.
    if (Info.Codigo == 0) Info.Codigo = NovaConta();
    if (Procedimento == 3) {
        ApagaConta(Info.Codigo);
        t.Commit();
        return;
    }

    // Paid on the spot (cheque, card, voucher) or settled: the amount paid is the whole value.
    const quint8 especie = FuncoesFinanceiras::Especie(Info.FormaDePagamento);
    // An amount already given stands. Otherwise 100.00 with 5.00 of Acrescimos and 2.00 of
    // Descontos gives 103.00; an unpaid account of another kind keeps 0.
    if (Info.ValorPago.isZero() &&
        (Info.DataDePagamento.value() > 0 || EspecieDeCheque(especie) || EspecieDeCartao(especie) || especie == 7))
        Info.ValorPago = Info.ValorDaConta + Info.Acrescimos - Info.Descontos;

    const bool insere = Procedimento == 1;
    const bool numeraSozinha = SequencedContas();
    TColunas c;
    // A self-numbering table gets no code, even if the caller gave one: the returned key then
    // replaces Info.Codigo. In an update the code appears only in the WHERE.
    if (insere && !numeraSozinha) c.Valor(QStringLiteral("Código"), Info.Codigo);
    // No column is left out because of its value, since the kept texts fix the column list. Fields
    // added with Valor are written even at zero; a Conexao of 0 or less becomes the current
    // session.
    c.Valor(QStringLiteral("Lançamento"), Info.Lancamento)
        .Valor(QStringLiteral("Conexão"), Info.Conexao > 0 ? Info.Conexao : Funcoes::InfoSessao().Sessao)
        .Valor(QStringLiteral("Natureza"), Info.Natureza)
        .Valor(QStringLiteral("Status"), Info.Status)
        .Valor(QStringLiteral("DataDeVencimento"), QVariant::fromValue(Info.DataDeVencimento))
        .Valor(QStringLiteral("FormaDePagamento"), Info.FormaDePagamento)
        .Valor(QStringLiteral("ValorDaConta"), QVariant::fromValue(Info.ValorDaConta))
        .NuloSeZero(QStringLiteral("Acréscimos"), Info.Acrescimos)
        .NuloSeZero(QStringLiteral("Descontos"), Info.Descontos)
        .Valor(QStringLiteral("ValorPago"), QVariant::fromValue(Info.ValorPago))
        .NuloSeZero(QStringLiteral("DataDeRecebimento"), Info.DataDeRecebimento)
        .NuloSeZero(QStringLiteral("ConexãoDoRecebimento"), qint64(Info.ConexaoDoRecebimento))
        .NuloSeZero(QStringLiteral("DataDePagamento"), Info.DataDePagamento)
        .NuloSeZero(QStringLiteral("ConexãoDoPagamento"), qint64(Info.ConexaoDoPagamento))
        .NuloSeZero(QStringLiteral("ContaCorrente"), qint64(Info.ContaCorrente))
        .NuloSeVazio(QStringLiteral("Documento"), Funcoes::CortaTexto(Info.Documento, 40))
        .NuloSeZero(QStringLiteral("Documento_Banco"), qint64(Info.Documento_Banco))
        .NuloSeZero(QStringLiteral("SP"), qint64(Info.SP))
        .NuloSeZero(QStringLiteral("Parcelas"), qint64(Info.Parcelas))
        .NuloSeZero(QStringLiteral("Parcela"), qint64(Info.Parcela));

    if (insere) {
        const auto texto = [&] {
            return TextoInsert(QStringLiteral("INSERT INTO Contas ("), c, QStringLiteral(",DataDaInclusão,DataDeEdição"),
                               u',' + DataBase::SrvNow() + u',' + DataBase::SrvNow());
        };
        if (numeraSozinha) Info.Codigo = qint32(g_insereConta.ExecutaRetornando(texto, c.Valores(), QStringLiteral("Código")));
        else g_insereConta.Executa(texto, c.Valores());
    } else if (CondicaoExtra.isEmpty()) {
        c.Parametro(Info.Codigo);
        g_atualizaConta.Executa(
            [&] { return TextoUpdate(QStringLiteral("UPDATE Contas SET "), c, QStringLiteral(" WHERE (Código = :Conta)")); },
            c.Valores());
    } else {
        // The brackets keep an OR inside CondicaoExtra from reaching past the code test: without
        // them "A OR B" would update any account where B holds. Its parameters need names that no
        // column has, as values are bound by first appearance.
        const QString where = QStringLiteral(" WHERE (Código = :Conta) AND (") + CondicaoExtra + u')';
        // One text per guard and set of columns; still no value enters it.
        const QString sql = g_atualizaContaGuardada.Texto(c.Nomes() + u'|' + where, [&] {
            return TextoUpdate(QStringLiteral("UPDATE Contas SET "), c, where);
        });
        c.Parametro(Info.Codigo);
        // The order follows the text: columns, then the code, then the guard's values.
        QVariantList valores = c.Valores();
        valores += ValoresDaCondicao;
        // No row means that the guard no longer holds or the account is gone. Throwing before
        // Commit keeps the whole call from being saved.
        if (Executa(sql, valores) != 1) throw EContaModificada(Info.Codigo);
    }

    // A detail without its identifying data is neither written nor deleted.
    if (EspecieDeCheque(especie) && Info.TemCheque && (!Info.CH.CMC7.isEmpty() || Info.CH.Banco > 0))
        GravaCheque(Procedimento, Info);
    // Runs after the account is written, since the detail needs its final code, which a
    // self-numbering table gives only with the insert.
    if (EspecieDeCartao(especie) && Info.TemCartao && (Info.CC.TEF > 0 || !Info.CC.Autorizacao.isEmpty()))
        GravaCartao(Procedimento, Info);
    t.Commit();
}

} // namespace FuncoesGrava
