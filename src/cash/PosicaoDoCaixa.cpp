/*
 * Builds the text of the cash position for a session, a list of sessions or a period. Gera first
 * turns the request into a condition on the sessions; SessoesEConexoes then finds their logins,
 * time span and account, on which the reading of entries depends. PosicaoFinanceira adds opening
 * amounts and entries into twelve payment slots, and Conferencia compares those slots with the
 * counted amounts, so it has to come second. All lines go to a printer in memory, to which a
 * registered statistics function may add before the text is returned. A TPosicao accumulates its
 * state and serves one report.
 */
#include "cash/PosicaoDoCaixa.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace ImpressoraDoCaixa {

namespace {

// Slot 0 is cash and the last slot gathers the forms that find no slot of their own, so up to ten
// other forms get a line each.
constexpr int Slots = 12;
constexpr int UltimoSlot = Slots - 1;
// This bit is tested in an entry's Status, BitDeVenda in its Tipo; TipoDeTransferencia is compared
// with the Tipo of the history.
constexpr qint32 BitDeTroco = 16384;
constexpr qint32 BitDeVenda = 16;
constexpr int TipoDeTransferencia = 210;
// Beyond this many logins the list becomes a subquery: statements stay short.
constexpr int MaximoDeConexoesEmLista = 255;
// Sessions of another profile of the same machine are looked for this far around the span.
constexpr double Margem = 1.0 / 480.0;

// Holds the function registered by SetEstatisticasDaPosicao; while it is empty, Gera skips the
// statistics.
TEstatisticasDaPosicao &estatisticas()
{
    static TEstatisticasDaPosicao e;
    return e;
}

QString Dinheiro(Currency Valor) { return Funcoes::FormatFloat(u",0.00;-,0.00"_s, Valor.toDouble()); }
QString Percentual(double Valor) { return Funcoes::FormatFloat(u",0.0\"%\";-,0.0\"%\""_s, Valor); }

// The format of an end by the span from its start: time alone within a day, day and month
// within 360 days, else the whole date.
QString FormatoDoFim(TDateTime Inicio, TDateTime Fim)
{
    // The span counts hours, not calendar days: from 22:00 to 02:00 is four hours, so only 02:00
    // is shown although the date changed.
    const double span = Fim - Inicio;
    if (span < 1) return Funcoes::FormatDateTime(u"hh:nn"_s, Fim);
    if (span < 360) return Funcoes::FormatDateTime(u"dd/mm hh:nn"_s, Fim);
    return Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, Fim);
}

Currency Absoluto(Currency V) { return V < Currency() ? -V : V; }

// The text goes straight into IN (...), which is possible because it holds only integers. An empty
// list gives an empty text and so invalid SQL, hence the callers check for it first.
QString Inteiros(const QList<qint32> &Codigos)
{
    QStringList partes;
    partes.reserve(Codigos.size());
    for (qint32 c : Codigos) partes << QString::number(c);
    return partes.join(u", "_s);
}

// One fetched entry.
struct TEntrada {
    qint32 Conta = 0;
    // The login recorded on the account itself, while ConexaoDaEmissao is that of its launch. The
    // two differ in an advance.
    qint32 Conexao = 0;
    qint32 ConexaoDaEmissao = 0;
    TDateTime DataDeEdicao;
    qint16 Natureza = 0;
    bool Transferencia = false;
    qint32 Status = 0;
    qint32 Tipo = 0;
    QString Historico;
    QString Cliente;
    QString Fornecedor;
    QString Memorando;
    TDateTime DataDeRecebimento;   // received, else paid
    qint32 ConexaoDoRecebimento = 0;
    TDateTime DataDePagamento;
    qint32 ConexaoDoPagamento = 0;
    qint16 FormaDePagamento = 0;
    Currency ValorDaConta, Acrescimos, Descontos, ValorPago;

    // 100 with 5 of additions and 2 of discount gives 103. The result carries no direction;
    // callers multiply by Natureza where they need the sign.
    Currency Valor() const { return ValorDaConta + Acrescimos - Descontos; }
};

class TPosicao {
public:
    // At least 40 columns are kept because the layouts subtract fixed widths: the check table
    // leaves W - 33 for the name, 7 characters at 40. An unknown driver number falls back to
    // driver 0.
    TPosicao(int Colunas, quint8 Driver, TOpcoesDaPosicao Opcoes)
        : W(std::max(Colunas, 40)), opcoes(Opcoes)
    {
        const QString driver = Impressoras::PrinterCodes(Driver < Impressoras::PrinterCodeCount ? Driver : 0).Name;
        impressora = std::make_unique<TTextPrinter>(u"MEM:;COLUNAS="_s + QString::number(W) + u";DRIVER="_s + driver);
    }

    QString Gera(QList<qint32> Sessoes, bool Expandir, qint32 Computador, qint32 Unidade, qint32 ContaCorrente,
                 const QString &Usuario, TDateTime DataInicial, TDateTime DataFinal);

private:
    void Titulo(const QString &T)
    {
        impressora->SetBold(true);
        impressora->WriteLn(Funcoes::PadC(T, W, u'-'));
        impressora->SetBold(false);
    }
    // Breaks a long text into lines of the given width, while Linha writes its text as it comes.
    void Linhas(const QString &Texto, int Largura)
    {
        const QString quebrado = Funcoes::MyWrapText(Texto, Largura);
        for (const QString &l : quebrado.split(u'\n')) impressora->WriteLn(l);
    }
    void Linha(const QString &S = QString()) { impressora->WriteLn(S); }
    QString Regua(int N) const { return Funcoes::Repl(u"-"_s, N); }
    // Label, space and a ten-character amount end three columns before the edge. The detailed
    // listing puts a space and a two-letter form there, so the amounts of both line up.
    QString ValorDaLinha(const QString &Rotulo, Currency Valor) const
    {
        return Funcoes::PadR(Rotulo, W - 14) + u' ' + Funcoes::PadL(Dinheiro(Valor), 10);
    }

    QList<qint32> SessoesDoMesmoComputador(qint32 Sessao);
    QList<qint32> ComputadoresPor(const QString &Coluna, qint32 Valor);
    void Cabecalho(qint32 Computador, qint32 ContaCorrente, const QString &Usuario, TDateTime DataInicial,
                   TDateTime DataFinal);
    void SessoesEConexoes();
    void PosicaoFinanceira();
    // Hands each entry of the sessions as it is read; none is kept here.
    void LeEntradas(const std::function<void(const TEntrada &)> &Entrada);
    void Conferencia();
    QString NomeDoHistorico(const QString &Codigo);

    int W;
    TOpcoesDaPosicao opcoes;
    std::unique_ptr<TTextPrinter> impressora;
    TAInfoValor valores;

    QString filtro;             // condition on Sessões S
    QVariantMap parametros;     // its bound values, and the period's
    QList<qint32> conexoes;
    // The same logins as conexoes, kept as a set for the membership tests made for each entry.
    QSet<qint32> conjuntoDeConexoes;
    QString listaDeConexoes;
    TDateTime inicio, fim;
    qint32 contaUnica = -1;     // -1 not set, 0 when the sessions' accounts differ
    QList<qint32> contas;
    // True when a closing is asked for or when one of the sessions is closed; only then does
    // Conferencia show counted values.
    bool fechamento = false;
    bool transferencias = true;
    // saldo adds opening amounts and sales and only decides whether the receipts are headed as
    // "OUTRAS"; the printed final balance is summed from the slots instead.
    Currency vendido, adiantamentos, saldo;
};

// Finds sessions run under other computer records that have the same machine name and the same
// account. They must lie within the given session's span, where a session still open ends now. An
// unknown session gives an empty list.
QList<qint32> TPosicao::SessoesDoMesmoComputador(qint32 Sessao)
{
    QList<qint32> achadas;
    const QVariantMap p{{u"Sessao"_s, Sessao}};
    TDateTime abertura, encerramento;
    qint32 computador = 0;
    {
        TConsulta s(u"SELECT DataDaInclusão, "_s + DataBase::SrvIsNull(u"DataDoEncerramento"_s, DataBase::SrvNow())
                        + u" DataDoEncerramento, Computador\nFROM Sessões\nWHERE Código = :Sessao"_s,
                    p);
        if (s->IsEmpty()) return achadas;
        abertura = s[u"DataDaInclusão"_s]->AsDateTime();
        encerramento = s[u"DataDoEncerramento"_s]->AsDateTime();
        computador = s[u"Computador"_s]->AsInteger();
    }
    FuncoesInfo::TInfoComputador info;
    FuncoesInfo::GetInfoComputador(computador, info);
    // Margem is 1/480 of a day, three minutes: a session from 08:00 to 18:00 accepts others from
    // 07:57 to 18:03. Sessions still open have no closing date, fail the comparison and are left
    // out.
    TConsulta q(u"SELECT S.Código\n"
                "FROM Sessões S JOIN Computadores C ON S.Computador = C.Código\n"
                "WHERE\n"
                "  (S.DataDaInclusão >= :Inicio) AND\n"
                "  (S.DataDoEncerramento <= :Fim) AND\n"
                "  (S.Código <> :Sessao) AND\n"
                "  (S.Computador <> :Computador) AND\n"
                "  (C.ContaCorrente = :Conta) AND\n"
                "  (C.Computador = :Nome)"_s,
                {{u"Inicio"_s, QVariant::fromValue(abertura - Margem)},
                 {u"Fim"_s, QVariant::fromValue(encerramento + Margem)},
                 {u"Sessao"_s, Sessao},
                 {u"Computador"_s, computador},
                 {u"Conta"_s, int(info.ContaCorrente)},
                 {u"Nome"_s, info.Computador}});
    for (q->First(); !q->Eof(); q->Next()) achadas << q[u"Código"_s]->AsInteger();
    return achadas;
}

// Coluna is placed in the statement as it is, so it must be a column name fixed in the code; only
// the value is bound.
QList<qint32> TPosicao::ComputadoresPor(const QString &Coluna, qint32 Valor)
{
    QList<qint32> codigos;
    TConsulta q(u"SELECT Código FROM Computadores WHERE "_s + Coluna + u" = :Valor"_s, {{u"Valor"_s, Valor}});
    for (q->First(); !q->Eof(); q->Next()) codigos << q[u"Código"_s]->AsInteger();
    return codigos;
}

// Written only when no sessions were named, to state the period and the filters asked for. A
// filter not given leaves no line, and each line is cut at the paper's width.
void TPosicao::Cabecalho(qint32 Computador, qint32 ContaCorrente, const QString &Usuario, TDateTime DataInicial,
                         TDateTime DataFinal)
{
    if (Computador > 0) {
        FuncoesInfo::TInfoComputador info;
        FuncoesInfo::GetInfoComputador(Computador, info);
        Linha((u"Computador: "_s + info.Descricao).left(W));
    }
    if (ContaCorrente > 0) {
        FuncoesInfo::TInfoContaCorrente info;
        FuncoesInfo::GetInfoContaCorrente(qint16(ContaCorrente), info);
        Linha((u"Cta corrnt: "_s + info.Descricao).left(W));
    }
    if (!Usuario.isEmpty()) {
        FuncoesInfo::TInfoFavorecido info;
        FuncoesInfo::GetInfoFornecedor(Usuario, info);
        Linha((u"Usuário...: "_s + info.Nome).left(W));
    }
    if (DataInicial.value() > 0)
        Linha((u"Abertura..: "_s + Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, DataInicial)).left(W));
    if (DataFinal.value() > 0)
        Linha((u"Até.......: "_s + Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, DataFinal)).left(W));
}

// Reads one row per session and login, and prints them while it collects what later steps need.
// The ORDER BY keeps the rows of a session together, so a change of code marks a new session; the
// left joins keep a session that has no login.
void TPosicao::SessoesEConexoes()
{
    TConsulta q(u"SELECT S.Código AS Sessão, S.DataDaInclusão AS S_DataDaInclusão, S.DataDoEncerramento AS "
                "S_DataDoEncerramento, S.Computador, C.ContaCorrente, SC.Conexão, "_s
                    + DataBase::SrvIsNull(u"U.Apelido"_s, u"U.Nome"_s)
                    + u" AS Usuário, Cn.DataDaInclusão AS C_DataDaInclusão, Cn.DataDaSaída AS C_DataDaSaída\n"
                      "FROM Sessões S JOIN Computadores C ON S.Computador = C.Código LEFT JOIN Sessões_Conexões SC ON "
                      "S.Código = SC.Sessão LEFT JOIN Conexões Cn ON SC.Conexão = Cn.Código LEFT JOIN Fornecedores U "
                      "ON Cn.Usuário = U.Código\n"
                      "WHERE "_s
                    + filtro + u"\nORDER BY S.Computador, S.DataDaInclusão, S.Código, Cn.DataDaInclusão, SC.Conexão"_s,
                parametros);
    const bool detalhar = opcoes.DetalhamentoDaSessao;
    const int linhas = q->RecordCount();
    if (linhas > 0 && detalhar) {
        Titulo(Funcoes::Concorda(u" SESSÃO/CONEX+ÃO*ÕES "_s, u' ', linhas));
        Linha(u"Conexão   Usuário/Período"_s);
        Linha(u"--------- "_s + Regua(W - 10));
    }
    const TDateTime agora = DataBase::ServerNow();
    // The start begins a day ahead and the end at zero, so that the first session replaces both.
    // With no session the span stays inverted and contains no date.
    inicio = agora + 1;
    fim = TDateTime();
    qint32 sessao = 0;
    TDateTime aberturaDaSessao;
    for (q->First(); !q->Eof(); q->Next()) {
        const qint32 codigo = q[u"Sessão"_s]->AsInteger();
        if (codigo != sessao) {
            if (sessao != 0 && detalhar) Linha(Regua(W));
            sessao = codigo;
            const qint32 conta = q[u"ContaCorrente"_s]->AsInteger();
            // The first session sets the account and a different one turns it to 0 for good:
            // accounts 3, 3, 5, 3 give 3, 3, 0, 0. An account given to Gera is already in place
            // here and is compared in the same way.
            if (contaUnica < 0)
                contaUnica = conta;
            else if (contaUnica != conta)
                contaUnica = 0;
            if (conta > 0 && !contas.contains(conta)) contas << conta;
            aberturaDaSessao = q[u"S_DataDaInclusão"_s]->AsDateTime();
            if (aberturaDaSessao < inicio) inicio = aberturaDaSessao;
            const bool aberta = q[u"S_DataDoEncerramento"_s]->IsNull();
            // An open session ends now; the maximum keeps its end from falling before its start
            // when the opening is later than the server's time.
            const TDateTime encerramento = aberta ? std::max(agora, aberturaDaSessao)
                                                  : q[u"S_DataDoEncerramento"_s]->AsDateTime();
            if (!aberta) fechamento = true;
            if (encerramento > fim) fim = encerramento;
            if (detalhar) {
                QString se = u"SE: "_s + FuncoesGerais::MultID(codigo) + u" de "_s
                             + Funcoes::MyFormatDateTime(aberturaDaSessao);
                se += aberta ? u" <aberto>"_s : u" à "_s + FormatoDoFim(aberturaDaSessao, encerramento);
                Linhas(se, W);
                const qint32 computador = q[u"Computador"_s]->AsInteger();
                // The session's sequence number is the count of earlier sessions on the same
                // computer plus one: 11 earlier ones print as 012.
                const QVariant anteriores = DataBase::LookupQuery(
                    u"Sessões"_s, u"COUNT(*)"_s,
                    u"(Computador = "_s + QString::number(computador) + u") AND (DataDaInclusão < "_s
                        + DataBase::SrvFDateTime(aberturaDaSessao) + u')');
                FuncoesInfo::TInfoComputador infoComputador;
                FuncoesInfo::GetInfoComputador(computador, infoComputador);
                FuncoesInfo::TInfoContaCorrente infoConta;
                FuncoesInfo::GetInfoContaCorrente(qint16(conta), infoConta);
                Linhas(u"SQ: "_s + Funcoes::IntToStrZero(3, true, anteriores.toInt() + 1) + u' '
                           + infoComputador.Descricao + u'>' + infoConta.Descricao,
                       W);
                Linha(Regua(W));
            }
        }
        // A session without logins comes as one row with a null login: its heading is printed, but
        // there is nothing to collect.
        if (q[u"Conexão"_s]->IsNull()) continue;
        const qint32 conexao = q[u"Conexão"_s]->AsInteger();
        // A login may appear in more than one of the sessions; it enters the list once.
        if (!conjuntoDeConexoes.contains(conexao)) {
            conjuntoDeConexoes.insert(conexao);
            conexoes << conexao;
        }
        if (!detalhar) continue;
        const TDateTime entrada = q[u"C_DataDaInclusão"_s]->AsDateTime();
        const bool semSaida = q[u"C_DataDaSaída"_s]->IsNull();
        const TDateTime saida = q[u"C_DataDaSaída"_s]->AsDateTime();
        QString hora;
        // The login's start is shown relative to the opening of the session: time alone in the
        // first 24 hours, then day and month. The year is added when there is no logoff or the
        // logoff comes 360 days or more after the opening.
        if (entrada - aberturaDaSessao < 1)
            hora = Funcoes::FormatDateTime(u"hh:nn"_s, entrada);
        else if (semSaida || saida - aberturaDaSessao >= 360)
            hora = Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, entrada);
        else
            hora = Funcoes::FormatDateTime(u"dd/mm hh:nn"_s, entrada);
        QString l = FuncoesGerais::MultID(conexao) + u' ' + q[u"Usuário"_s]->AsString() + u" de "_s + hora;
        l += semSaida ? u" <sem logoff>"_s : u" à "_s + FormatoDoFim(entrada, saida);
        Linhas(l, W);
    }
    if (sessao != 0 && detalhar) {
        Linha(Regua(W));
        Linha();
    }
}

QString TPosicao::NomeDoHistorico(const QString &Codigo)
{
    FuncoesInfo::TInfoHistorico info;
    FuncoesInfo::GetInfoHistorico(Codigo, info);
    return info.Descricao;
}

// Joins three selections, the accounts of sales issued by the logins, those received by them and
// those paid by them, and with transferencias a fourth: what was paid within the span on the
// accounts of the sessions' computers. It needs the logins and the span from SessoesEConexoes.
void TPosicao::LeEntradas(const std::function<void(const TEntrada &)> &Entrada)
{
    // The order of these columns is that of the enum Coluna below, by which the rows are read. A
    // column added to one must be added to the other at the same place, or values land in the
    // wrong fields.
    const QString colunas =
        u"C.Código AS Conta, C.Conexão, L.ConexãoDaEmissão, L.DataDeEmissão, C.DataDeEdição, C.Natureza, C.Status, "
        "L.Tipo, L.Histórico, L.Cliente, L.Fornecedor, L.Memorando, C.DataDeRecebimento, C.ConexãoDoRecebimento, "
        "C.DataDePagamento, C.ConexãoDoPagamento, C.FormaDePagamento, C.ValorDaConta, C.Acréscimos, C.Descontos, "
        "C.ValorPago"_s;
    const QString vendas = u"(L.ConexãoDaEmissão IN ("_s + listaDeConexoes + u")) AND NOT "_s
                           + DataBase::SrvByteInByteSet(1, u"L.Status"_s, false)
                           + u" AND "_s + DataBase::SrvTiposDeVenda() + u" AND (L.DataDeEmissão IS NOT NULL)"_s;
    // UNION drops equal rows, so a sale issued, received and paid by the same login matches three
    // selections and is still read once. UNION ALL would count it three times.
    QString uniao = u"SELECT "_s + colunas + u"\nFROM Lançamentos L INNER JOIN Contas C ON C.Lançamento = L.Código\n"
                    u"WHERE "_s + vendas
                    + u"\nUNION\nSELECT "_s + colunas
                    + u"\nFROM Contas C INNER JOIN Lançamentos L ON L.Código = C.Lançamento\n"
                      u"WHERE (C.ConexãoDoRecebimento IN ("_s
                    + listaDeConexoes + u"))\nUNION\nSELECT "_s + colunas
                    + u"\nFROM Contas C INNER JOIN Lançamentos L ON L.Código = C.Lançamento\n"
                      u"WHERE (C.ConexãoDoPagamento IN ("_s
                    + listaDeConexoes + u"))"_s;
    // A copy, because the period is added only for this statement. The session parameters are
    // needed too, since the list of logins may be a subquery that contains the filter.
    QVariantMap p = parametros;
    if (transferencias) {
        QList<qint32> contasDosComputadores;
        {
            TConsulta c(u"SELECT DISTINCT M.ContaCorrente FROM Sessões S INNER JOIN Computadores M ON S.Computador = "
                        "M.Código WHERE "_s
                            + filtro + u" AND (M.ContaCorrente IS NOT NULL)"_s,
                        parametros);
            for (c->First(); !c->Eof(); c->Next()) contasDosComputadores << c[u"ContaCorrente"_s]->AsInteger();
        }
        if (!contasDosComputadores.isEmpty()) {
            uniao += u"\nUNION\nSELECT "_s + colunas
                     + u"\nFROM Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código\n"
                       u"WHERE (C.DataDePagamento BETWEEN :PeriodoInicial AND :PeriodoFinal) AND (C.ContaCorrente IN ("_s
                     + Inteiros(contasDosComputadores) + u"))"_s;
            p.insert(u"PeriodoInicial"_s, QVariant::fromValue(inicio));
            p.insert(u"PeriodoFinal"_s, QVariant::fromValue(fim));
        }
    }
    // The union's rows are read as the engine gives them; what the report once asked of a join
    // with the histories (which of them are transfers, that the history exists) and of the
    // nature (not 0) is settled here, from the few rows of the histories read apart.
    QHash<QString, bool> transferencia;
    {
        // A code present in this table means that the history exists; its value tells whether it
        // is a transfer.
        TConsulta h(u"SELECT Código, Tipo FROM Históricos"_s, {});
        for (h->First(); !h->Eof(); h->Next())
            transferencia.insert(h[0]->AsString(), !h[1]->IsNull() && h[1]->AsInteger() == TipoDeTransferencia);
    }
    const QString &sql = uniao;
    // The entries go from the engine to the caller one row at a time: neither a dataset nor the
    // rows as read are kept.
    enum Coluna { cConta, cConexao, cEmissao, cDataDeEmissao, cEdicao, cNatureza, cStatus, cTipo, cHistorico,
                  cCliente, cFornecedor, cMemorando, cRecebimento, cConexaoDoRecebimento, cPagamento,
                  cConexaoDoPagamento, cForma, cValor, cAcrescimos, cDescontos, cPago, Colunas };
    // Values are passed by position, in the order ParameterNames gives the names. This local list
    // hides the member of the same name, which holds the payment slots.
    QVariantList valores;
    for (const QString &nome : TConnection::ParameterNames(sql)) valores << p.value(nome);
    // One object is refilled for each row, so a caller that wants to keep an entry must copy it,
    // as PosicaoFinanceira does with push_back.
    TEntrada e;
    try {
        ResolveConnection(nullptr, {})->SelectEach(sql, valores, [&](const QVector<QVariant> &r) {
            if (r.size() < Colunas) return false;
            const int natureza = Funcoes::VarAsInteger(r[cNatureza]);
            if (natureza == 0 || r[cHistorico].isNull()) return true;
            const QString historico = Funcoes::VarAsString(r[cHistorico]);
            const auto tipo = transferencia.constFind(historico);
            // An entry whose history is not in the table is skipped, as an inner join would have
            // done.
            if (tipo == transferencia.cend()) return true;
            e.Conta = Funcoes::VarAsInteger(r[cConta]);
            e.Conexao = Funcoes::VarAsInteger(r[cConexao]);
            e.ConexaoDaEmissao = Funcoes::VarAsInteger(r[cEmissao]);
            e.DataDeEdicao = Funcoes::VarAsDateTime(r[cEdicao]);
            e.Natureza = qint16(natureza);
            e.Transferencia = *tipo;
            e.Status = Funcoes::VarAsInteger(r[cStatus]);
            e.Tipo = Funcoes::VarAsInteger(r[cTipo]);
            e.Historico = historico;
            e.Cliente = Funcoes::VarAsString(r[cCliente]);
            e.Fornecedor = Funcoes::VarAsString(r[cFornecedor]);
            e.Memorando = Funcoes::VarAsString(r[cMemorando]);
            // received, else paid
            e.DataDePagamento = Funcoes::VarAsDateTime(r[cPagamento]);
            e.DataDeRecebimento = r[cRecebimento].isNull() ? e.DataDePagamento : Funcoes::VarAsDateTime(r[cRecebimento]);
            e.ConexaoDoRecebimento = Funcoes::VarAsInteger(r[cConexaoDoRecebimento]);
            e.ConexaoDoPagamento = Funcoes::VarAsInteger(r[cConexaoDoPagamento]);
            e.FormaDePagamento = qint16(Funcoes::VarAsInteger(r[cForma]));
            e.ValorDaConta = Funcoes::VarAsCurrency(r[cValor]);
            e.Acrescimos = Funcoes::VarAsCurrency(r[cAcrescimos]);
            e.Descontos = Funcoes::VarAsCurrency(r[cDescontos]);
            e.ValorPago = Funcoes::VarAsCurrency(r[cPago]);
            Entrada(e);
            return true;
        });
    } catch (const EDatabaseError &falha) {
        // The failure is recorded here, then passed on, so no report is returned from partly read
        // entries.
        DataBase::RegistraFalha(falha);
        throw;
    }
}

// Prints opening balance, sales, other entries and final balance, in that order, while filling the
// slots. Sistema ends as what should be there for each form: opening amount plus receipts minus
// expenses.
void TPosicao::PosicaoFinanceira()
{
    Titulo(u" POSIÇÃO FINANCEIRA "_s);
    Linha(Funcoes::PadR(u"Descrição"_s, W - 18) + u" Valor"_s);
    Linha(Regua(W - 18) + u' ' + Regua(17));
    {
        TConsulta q(u"SELECT V.FormaDePagamento, V.ValorInicial, V.ValorFinal\n"
                    "FROM Sessões S JOIN Sessões_Valores V ON S.Código = V.Sessão\n"
                    "WHERE "_s
                        + filtro + u"\nORDER BY V.FormaDePagamento"_s,
                    parametros);
        for (q->First(); !q->Eof(); q->Next()) {
            // Forms take free slots in the order they arrive, and the query is sorted by form.
            // Amounts of several sessions add up in the same slot.
            TInfoValor &v = valores[GetFormadePagamentoIndex(valores, qint16(q[u"FormaDePagamento"_s]->AsInteger()))];
            const Currency inicial = q[u"ValorInicial"_s]->AsCurrency();
            v.Inicial += inicial;
            // The opening amount is money already in the drawer, so it also starts the computed
            // balance: 200 at opening and 300 of cash sales give 500.
            v.Sistema += inicial;
            v.Informado += q[u"ValorFinal"_s]->AsCurrency();
        }
    }
    Linha(u">SALDO INICIAL"_s);
    for (int i = 0; i < Slots; ++i) {
        const TInfoValor &v = valores[i];
        // Cash is printed even at zero; another form needs a positive opening amount.
        if (i != 0 && !(v.Inicial > Currency())) continue;
        Linha(ValorDaLinha(v.Descricao, v.Inicial));
        saldo += v.Inicial;
    }
    Linha();

    // An expense of a sale of the sessions settled later elsewhere does not touch this cash.
    auto foraDoPeriodo = [this](const TEntrada &e) {
        return e.Natureza == -1 && (e.DataDeRecebimento < inicio || e.DataDeRecebimento > fim)
               && !conjuntoDeConexoes.contains(e.ConexaoDoRecebimento)
               && !conjuntoDeConexoes.contains(e.ConexaoDoPagamento);
    };

    // Each entry is settled as it comes: sales and the balance are summed per payment form,
    // the other entries kept for their listing. Advances, the accounts of this cash's sales
    // written in another session, are counted apart and left out of the rest.
    struct TSomas {
        Currency Vendido, Sistema;
    };
    std::map<qint16, TSomas> porForma;   // in the order of the forms, which take their slots so
    std::vector<TEntrada> naoVendas;
    bool lidas = false;
    LeEntradas([&](const TEntrada &e) {
        lidas = true;
        // An advance adds its paid value to adiantamentos and leaves the function at once, so it
        // reaches neither the slots nor the listing. It comes back only in the last lines of the
        // final balance.
        if (Funcoes::ByteInByteSet2(e.Tipo, BitDeVenda) && conjuntoDeConexoes.contains(e.ConexaoDaEmissao)
            && !conjuntoDeConexoes.contains(e.Conexao)) {
            adiantamentos += e.ValorPago;
            return;
        }
        // The nature gives the sign, so an expense of 50 becomes -50; one that foraDoPeriodo
        // rejects counts as zero.
        Currency valor = e.Valor() * int(e.Natureza);
        if (foraDoPeriodo(e)) valor = Currency();
        TSomas &somas = porForma[e.FormaDePagamento];
        // Sold means issued and written by logins of these sessions, with positive nature and
        // without the change bit. The rest of what gets here goes to the other entries.
        const bool venda = Funcoes::ByteInByteSet2(e.Tipo, BitDeVenda) && conjuntoDeConexoes.contains(e.ConexaoDaEmissao)
                           && conjuntoDeConexoes.contains(e.Conexao) && e.Natureza == 1
                           && !Funcoes::ByteInByteSet2(e.Status, BitDeTroco);
        if (venda) somas.Vendido += valor;
        else naoVendas.push_back(e);
        // Sales and other entries both move the balance: a sale of 100 adds to both sums, an
        // expense of 30 only takes 30 from this one.
        somas.Sistema += valor;
    });
    // Without entries the section ends after the opening balance; Conferencia still runs on the
    // opening and counted amounts.
    if (!lidas) return;
    for (const auto &[forma, somas] : porForma) {
        // Several forms may share the last slot once the others are taken, which is why the sums
        // are added and not assigned.
        TInfoValor &v = valores[GetFormadePagamentoIndex(valores, forma)];
        v.Vendido += somas.Vendido;
        v.Sistema += somas.Sistema;
        vendido += somas.Vendido;
    }

    // The other entries by payment form, then by account (then as fetched), each account once.
    std::stable_sort(naoVendas.begin(), naoVendas.end(), [](const TEntrada &a, const TEntrada &b) {
        if (a.FormaDePagamento != b.FormaDePagamento) return a.FormaDePagamento < b.FormaDePagamento;
        return a.Conta < b.Conta;
    });
    // These point into naoVendas, which must not grow or be sorted again from here on.
    std::vector<const TEntrada *> outras;
    QSet<qint32> listadas;
    for (const TEntrada &e : naoVendas)
        if (!listadas.contains(e.Conta)) {
            listadas.insert(e.Conta);
            outras.push_back(&e);
        }

    if (vendido != Currency()) {
        Linha(u"VENDIDO"_s);
        // Shares of the sold total; a total of 0 or less has no shares, so it divides by 1.
        const double divisor = vendido > Currency() ? vendido.toDouble() : 1.0;
        Currency soma;
        // With 300 in cash and 100 on a card the shares are 75.0% and 25.0%. Name, amount and
        // share fill the line: W - 18, 10 and 6 characters with two spaces between.
        for (const TInfoValor &v : std::as_const(valores)) {
            if (v.Vendido == Currency()) continue;
            Linha(Funcoes::PadR(u"  "_s + v.Descricao, W - 18) + u' ' + Funcoes::PadL(Dinheiro(v.Vendido), 10) + u' '
                  + Funcoes::PadL(Percentual(v.Vendido.toDouble() / divisor * 100), 6));
            soma += v.Vendido;
        }
        Linha(Funcoes::PadR(u"TOTAL VENDIDO"_s, W - 18) + u' ' + Funcoes::PadL(Dinheiro(soma), 10));
        saldo += soma;
        Linha();
    }

    if (opcoes.OutrasEntradas && !outras.empty()) {
        // Expenses that the period rule leaves out of the balance are left out of the summary.
        QSet<qint32> semValor;
        // Used by the summary only, to leave these accounts out of its sums while their histories
        // are still named.
        for (const TEntrada *e : outras)
            if (foraDoPeriodo(*e)) semValor.insert(e->Conta);
        // Sorted as pointers: the entries stay where they are.
        std::vector<const TEntrada *> o = outras;
        const int n = int(o.size());
        // In the detailed listing transfers are headed SANGRIA or SUPRIMENTO by their nature; the
        // summary counts them as ordinary expenses and receipts. Receipts become OUTRAS RECEITAS
        // when opening amounts and sales add up to more than zero.
        auto cabecalho = [this](bool transferencia, qint16 natureza) {
            QString h;
            if (transferencia && !opcoes.Resumo)
                h = natureza == -1 ? u"Sangria"_s : u"Suprimento"_s;
            else
                h = natureza == -1 ? u"Despesas"_s : u"Receitas"_s;
            h = h.toUpper();
            if (natureza == 1 && !(transferencia && !opcoes.Resumo) && saldo > Currency()) h = u"OUTRAS "_s + h;
            return h;
        };
        if (opcoes.Resumo) {
            // Receipts, nature 1, come before expenses, nature -1, then by history. The nested
            // loops below rely on equal keys standing together; unsorted, a group would be printed
            // in pieces.
            std::stable_sort(o.begin(), o.end(), [](const TEntrada *a, const TEntrada *b) {
                if (a->Natureza != b->Natureza) return a->Natureza > b->Natureza;
                return a->Historico < b->Historico;
            });
            for (int i = 0; i < n;) {
                const qint16 natureza = o[i]->Natureza;
                const QString heading = cabecalho(false, natureza);
                Linha(heading);
                Linha(Regua(W));
                Currency somaDaNatureza;
                while (i < n && o[i]->Natureza == natureza) {
                    const QString historico = o[i]->Historico;
                    Currency somaDoHistorico;
                    // The innermost loop is the one that advances i. Its condition holds for the
                    // entry that opened the group, so the outer loops always move on.
                    while (i < n && o[i]->Natureza == natureza && o[i]->Historico == historico) {
                        if (!semValor.contains(o[i]->Conta)) somaDoHistorico += o[i]->Valor();
                        ++i;
                    }
                    const QString descricao = NomeDoHistorico(historico).left(W - 15);
                    // A history whose sum is zero or less is printed by name alone, without an
                    // amount.
                    if (somaDoHistorico > Currency())
                        Linha(Funcoes::PadR(descricao, W - 14) + Funcoes::PadL(Dinheiro(somaDoHistorico), 10));
                    else
                        Linha(descricao);
                    somaDaNatureza += somaDoHistorico;
                }
                if (somaDaNatureza > Currency()) {
                    Linha(Regua(W));
                    Linha(ValorDaLinha(u"Total de "_s + heading, somaDaNatureza));
                    Linha();
                }
            }
        } else {
            // Ordinary entries precede transfers, receipts precede expenses, and each group runs
            // by time of receipt. The group loop below starts a new heading wherever one of the
            // first two keys changes.
            std::stable_sort(o.begin(), o.end(), [](const TEntrada *a, const TEntrada *b) {
                if (a->Transferencia != b->Transferencia) return !a->Transferencia;
                if (a->Natureza != b->Natureza) return a->Natureza > b->Natureza;
                if (a->DataDeRecebimento != b->DataDeRecebimento) return a->DataDeRecebimento < b->DataDeRecebimento;
                return a->DataDePagamento < b->DataDePagamento;
            });
            for (int i = 0; i < n;) {
                const bool transferencia = o[i]->Transferencia;
                const qint16 natureza = o[i]->Natureza;
                const QString heading = cabecalho(transferencia, natureza);
                Linha(heading);
                Linha(Regua(W));
                Currency soma;
                for (; i < n && o[i]->Transferencia == transferencia && o[i]->Natureza == natureza; ++i) {
                    const TEntrada &e = *o[i];
                    FuncoesInfo::TInfoFormaDePagamento fp;
                    FuncoesInfo::GetInfoFormaDePagamento(e.FormaDePagamento, fp);
                    QString texto = FuncoesGerais::MultID(e.Conta) + u' ' + NomeDoHistorico(e.Historico) + u' '
                                    + e.Memorando;
                    if (Funcoes::ByteInByteSet2(e.Status, BitDeTroco)) texto += u" (Troco)"_s;
                    // Amount, space and form take up to 13 characters. Further lines of a wrapped
                    // text fill the same width with asterisks, so nobody takes them for entries
                    // without a value.
                    const QString coluna = Funcoes::PadL(Dinheiro(e.Valor()), 10) + u' ' + fp.Sigla.left(2);
                    const QStringList partes = Funcoes::MyWrapText(texto, W - 14).split(u'\n');
                    for (int k = 0; k < partes.size(); ++k)
                        Linha(Funcoes::PadR(partes[k], W - 14) + u' '
                              + (k == 0 ? coluna : Funcoes::Repl(u"*"_s, int(coluna.size()))));
                    // The best date known: receipt, else payment, else last edit.
                    TDateTime quando = !e.DataDeRecebimento.isNull() ? e.DataDeRecebimento
                                       : !e.DataDePagamento.isNull() ? e.DataDePagamento
                                                                     : e.DataDeEdicao;
                    // A date without a time would show 00:00. When the account was edited that
                    // same day, the edit supplies the time: paid on a day without an hour and
                    // edited at 14:35, it shows 14:35.
                    if (quando.timePart().isNull() && !e.DataDeEdicao.isNull()
                        && quando.date() == e.DataDeEdicao.date())
                        quando = e.DataDeEdicao;
                    QString hora;
                    // Entries in the first 24 hours of the span show the time alone; others add
                    // day and month, and those more than 30 days from the start also the year.
                    if (quando >= inicio && quando - inicio < 1) {
                        hora = Funcoes::FormatDateTime(u"hh:nn"_s, quando);
                    } else {
                        hora = Funcoes::FormatDateTime(u"dd/mmm"_s, quando);
                        if (std::abs(quando - inicio) > 30) hora += Funcoes::FormatDateTime(u"/yyyy"_s, quando);
                        hora += u' ' + Funcoes::FormatDateTime(u"hh:nn"_s, quando);
                    }
                    QString favorecido;
                    // The customer goes before the supplier; a code "0" counts as none, like an
                    // empty one.
                    if (!e.Cliente.isEmpty() && e.Cliente != u"0"_s) {
                        FuncoesInfo::TInfoFavorecido info;
                        FuncoesInfo::GetInfoCliente(e.Cliente, info);
                        favorecido = u'(' + FuncoesGerais::NumeroDoCliente(e.Cliente) + u") "_s + info.Nome;
                    } else if (!e.Fornecedor.isEmpty() && e.Fornecedor != u"0"_s) {
                        FuncoesInfo::TInfoFavorecido info;
                        FuncoesInfo::GetInfoFornecedor(e.Fornecedor, info);
                        favorecido = u'(' + FuncoesGerais::NumeroDoFornecedor(e.Fornecedor) + u") "_s + info.Nome;
                    }
                    // The widths add up to the whole line: at 48 columns a time of 5, a space and
                    // a name padded to 32 make 38, and ten dashes complete it. Spaces become
                    // dashes so that the line also separates entries.
                    QString segunda =
                        (hora + u' ' + Funcoes::PadR(favorecido, W - int(hora.size()) - 11, u'-')).toUpper();
                    segunda.replace(u' ', u'-');
                    Linha(segunda + Funcoes::Repl(u"-"_s, 10));
                    soma += e.Valor();
                }
                Linha(Regua(W));
                Linha(ValorDaLinha(u"Total de "_s + heading, soma));
                Linha();
            }
        }
    }

    Linha(u">SALDO FINAL"_s);
    Currency final;
    for (int i = 0; i < Slots; ++i) {
        const TInfoValor &v = valores[i];
        // Unlike in the opening balance, a negative balance is printed here; only an exact zero
        // hides a form other than cash.
        if (i != 0 && v.Sistema == Currency()) continue;
        Linha(ValorDaLinha(v.Descricao, v.Sistema));
        final += v.Sistema;
    }
    if (adiantamentos > Currency()) Linha(ValorDaLinha(u"+ADIANTAMENTOS"_s, adiantamentos));
    // Advances are in no slot, so they are added once here: 500 in the slots and 40 of advances
    // give 540.
    Linha(ValorDaLinha(u"=TOTAL DE SALDO FINAL"_s, final + adiantamentos));
    Linha();
}

// Reads the slots as PosicaoFinanceira left them and puts the computed amount beside the counted
// one, form by form.
void TPosicao::Conferencia()
{
    Titulo(u" VALORES DE CONFERÊNCIA "_s);
    const QString colunas = u" ---------- ---------- ----------"_s;
    Linha(Funcoes::PadR(u"Forma pagamento"_s, W - 33) + u" Vl sistma  Vl info    Diferenca"_s);
    Linha(Regua(W - 33) + colunas);
    // The difference is counted minus computed: 490 counted against 500 gives -10.00, a shortage.
    // While nothing is closed there is no count, so both columns show a dash.
    auto linha = [this](const QString &Rotulo, Currency Sistema, Currency Informado) {
        QString l = Funcoes::PadR(Rotulo, W - 33) + u' ' + Funcoes::PadL(Dinheiro(Sistema), 10);
        if (fechamento)
            l += u' ' + Funcoes::PadL(Dinheiro(Informado), 10) + u' ' + Funcoes::PadL(Dinheiro(Informado - Sistema), 10);
        else
            l += u' ' + Funcoes::PadL(u"-"_s, 10) + u' ' + Funcoes::PadL(u"-"_s, 10);
        Linha(l);
    };
    Currency sistema, informado;
    for (int i = 0; i < Slots; ++i) {
        const TInfoValor &v = valores[i];
        // Absolute values are added so that opposite amounts do not cancel: 50 at opening and a
        // balance of -50 still print the line.
        if (i != 0 && Absoluto(v.Inicial) + Absoluto(v.Informado) + Absoluto(v.Sistema) == Currency()) continue;
        linha(v.Descricao, v.Sistema, v.Informado);
        sistema += v.Sistema;
        informado += v.Informado;
    }
    if (sistema != Currency() || informado != Currency()) {
        Linha(Funcoes::Repl(u" "_s, W - 33) + colunas);
        linha(u"Total Geral"_s, sistema, informado);
    }
    Linha();
}

// Sets the slots, the options and the session filter, then runs the sections in the order they
// depend on each other. An empty session list selects by the period in which sessions were opened.
QString TPosicao::Gera(QList<qint32> Sessoes, bool Expandir, qint32 Computador, qint32 Unidade,
                       qint32 ContaCorrente, const QString &Usuario, TDateTime DataInicial, TDateTime DataFinal)
{
    DataBase::AssertDateTime();

    // A slot with form 0 is free. Cash and the last slot receive their forms at once, so
    // GetFormadePagamentoIndex does not hand them to another form.
    valores = TAInfoValor(Slots);
    {
        const qint16 dinheiro = FuncoesGerais::EspecieToFormaDePagamento(1, true);
        FuncoesInfo::TInfoFormaDePagamento info;
        FuncoesInfo::GetInfoFormaDePagamento(dinheiro, info);
        valores[0].FormaDePagamento = dinheiro;
        valores[0].Descricao = info.Descricao.isEmpty() ? u"Dinheiro"_s : info.Descricao;
        valores[UltimoSlot].FormaDePagamento = FuncoesGerais::EspecieToFormaDePagamento(9, true);
        valores[UltimoSlot].Descricao = u"OUTRAS"_s;
    }

    // An opening or closing report sets its own sections over the caller's flags, and the opening
    // wins if both are asked for.
    if (opcoes.Abertura) {
        opcoes.DetalhamentoDaSessao = opcoes.PosicaoFinanceira = opcoes.OutrasEntradas = true;
    } else if (opcoes.Fechamento) {
        opcoes.DetalhamentoDaSessao = opcoes.PosicaoFinanceira = true;
        const qint32 relatorios = Funcoes::RelatoriosDeFechamento();
        // Products and audit follow the configured reports both ways, on and off; bit 32 can only
        // switch the other entries on and leaves a caller's choice in place.
        opcoes.Produtos = (relatorios & 1024) != 0;
        opcoes.Auditoria = (relatorios & 8192) != 0;
        if (relatorios & 32) opcoes.OutrasEntradas = true;
    }
    fechamento = opcoes.Fechamento;

    TCustomImpressoraDoCaixa *caixa = Global();
    const bool porSessao = !Sessoes.isEmpty();
    // Taken before the list may be widened below, so the statistics still learn which single
    // session was asked for.
    const qint32 sessaoPedida = Sessoes.size() == 1 ? Sessoes[0] : 0;
    // Starts false only for named sessions on a fiscal printer; that case is looked at again once
    // the sessions' account is known.
    transferencias = !(porSessao && caixa && caixa->EhFiscal());

    if (porSessao) {
        // Only a single session on a printer that is not fiscal brings in the sessions of the same
        // machine.
        if (Expandir && Sessoes.size() == 1 && caixa && !caixa->EhFiscal()) Sessoes += SessoesDoMesmoComputador(Sessoes[0]);
        filtro = Sessoes.size() == 1 ? u"(S.Código = "_s + QString::number(Sessoes[0]) + u')'
                                     : u"(S.Código IN ("_s + Inteiros(Sessoes) + u"))"_s;
    } else {
        filtro = u"(S.DataDaInclusão BETWEEN :DataInicial AND :DataFinal)"_s;
        parametros.insert(u"DataInicial"_s, QVariant::fromValue(DataInicial));
        parametros.insert(u"DataFinal"_s, QVariant::fromValue(DataFinal));
    }
    if (Computador > 0) {
        filtro += u" AND (S.Computador = :Computador)"_s;
        parametros.insert(u"Computador"_s, Computador);
    }
    if (!Usuario.isEmpty()) {
        // Users are numbered: a code that is no number is nobody's.
        bool numero = false;
        const qint32 usuario = Usuario.trimmed().toInt(&numero);
        if (numero) {
            filtro += u" AND (S.Código IN (SELECT X.Sessão FROM Sessões_Conexões X JOIN Conexões C ON X.Conexão = "
                      "C.Código WHERE C.Usuário = :Usuario))"_s;
            parametros.insert(u"Usuario"_s, usuario);
        } else {
            filtro += u" AND ("_s + DataBase::SrvNeverCond() + u')';
        }
    }
    if (Unidade > 0) {
        const QList<qint32> c = ComputadoresPor(u"Unidade"_s, Unidade);
        if (!c.isEmpty()) filtro += u" AND (S.Computador IN ("_s + Inteiros(c) + u"))"_s;
    }
    if (ContaCorrente > 0) {
        const QList<qint32> c = ComputadoresPor(u"ContaCorrente"_s, ContaCorrente);
        if (!c.isEmpty()) filtro += u" AND (S.Computador IN ("_s + Inteiros(c) + u"))"_s;
        // Set before SessoesEConexoes, which then compares the sessions' accounts with it instead
        // of taking the first one found.
        contaUnica = ContaCorrente;
    }

    if (!porSessao) Cabecalho(Computador, ContaCorrente, Usuario, DataInicial, DataFinal);

    SessoesEConexoes();

    // With one common account, transfers are read after all if exactly one computer record has
    // this machine's network name and that account.
    if (contaUnica > 0 && !transferencias) {
        const QVariant n = DataBase::ResultQuery(
            u"SELECT COUNT(*) FROM Computadores WHERE (Computador = :Nome) AND (ContaCorrente = :Conta)"_s,
            QVariantList{Funcoes::InfoSessao().NomeDaRede, contaUnica});
        transferencias = n.toInt() == 1;
    }

    // Up to 255 logins are written as a list; from 256 on the statement selects them through the
    // session filter, whose parameters must then be bound too. With no login, -1 keeps the IN
    // (...) valid.
    if (conexoes.size() > MaximoDeConexoesEmLista)
        listaDeConexoes = u"SELECT C.Conexão FROM Sessões S INNER JOIN Sessões_Conexões C ON S.Código = C.Sessão "
                          "WHERE "_s
                          + filtro;
    else if (conexoes.isEmpty())
        listaDeConexoes = u"-1"_s;
    else
        listaDeConexoes = Inteiros(conexoes);

    if (opcoes.PosicaoFinanceira) {
        PosicaoFinanceira();
        Conferencia();
    }

    if (estatisticas()) {
        // The filter and its parameters travel together, because the filter's text may contain
        // their names. The function writes to the same printer, so its text follows the sections
        // above.
        TContextoDaPosicao contexto;
        contexto.Colunas = W;
        contexto.Opcoes = opcoes;
        contexto.Sessao = sessaoPedida;
        contexto.FiltroDeSessoes = filtro;
        contexto.Conexoes = listaDeConexoes;
        contexto.Parametros = parametros;
        contexto.Inicio = inicio;
        contexto.Fim = fim;
        contexto.Fechamento = fechamento;
        estatisticas()(*impressora, contexto);
    }

    // Sections end with an empty line; the line ends left at the bottom are removed.
    QString texto = impressora->GetText();
    while (texto.endsWith(u"\r\n"_s)) texto.chop(2);
    return texto;
}

} // namespace

// Looks for the form's own slot, then gives it the first free one with the form's description, and
// otherwise returns the last slot. With cash and the last slot set beforehand, ten more forms get
// their own and the eleventh joins the last. The list must not be empty, or the result is -1.
int GetFormadePagamentoIndex(TAInfoValor &Valores, qint16 FormaDePagamento)
{
    for (int i = 0; i < Valores.size(); ++i)
        if (Valores[i].FormaDePagamento == FormaDePagamento) return i;
    for (int i = 0; i < Valores.size(); ++i)
        if (Valores[i].FormaDePagamento == 0) {
            FuncoesInfo::TInfoFormaDePagamento info;
            FuncoesInfo::GetInfoFormaDePagamento(FormaDePagamento, info);
            Valores[i].FormaDePagamento = FormaDePagamento;
            Valores[i].Descricao = info.Descricao;
            return i;
        }
    return int(Valores.size()) - 1;
}

void OpenWithStatistics(TQuery *Query) { DataBase::AbreDataSet(Query); }

// One session, or the period when Sessao is not positive. This overload lets Gera add the sessions
// of the same machine; the one that takes a list reports exactly the sessions given.
void GetPosicaoDoCaixa(int Colunas, quint8 Driver, qint32 Sessao, qint32 Computador, qint32 Unidade,
                       qint32 ContaCorrente, const QString &Usuario, TDateTime DataInicial, TDateTime DataFinal,
                       TOpcoesDaPosicao Opcoes, QString &Texto)
{
    Texto.clear();
    // Each call builds a new TPosicao, since its sums and lists are never reset. The text was
    // cleared first, so an exception leaves it empty and not with an older report.
    TPosicao posicao(Colunas, Driver, Opcoes);
    Texto = posicao.Gera(Sessao > 0 ? QList<qint32>{Sessao} : QList<qint32>{}, true, Computador, Unidade,
                         ContaCorrente, Usuario, DataInicial, DataFinal);
}

void GetPosicaoDoCaixa(int Colunas, quint8 Driver, const QList<qint32> &Sessoes, qint32 Computador,
                       qint32 Unidade, qint32 ContaCorrente, const QString &Usuario, TDateTime DataInicial,
                       TDateTime DataFinal, TOpcoesDaPosicao Opcoes, QString &Texto)
{
    Texto.clear();
    TPosicao posicao(Colunas, Driver, Opcoes);
    Texto = posicao.Gera(Sessoes, false, Computador, Unidade, ContaCorrente, Usuario, DataInicial, DataFinal);
}

void SetEstatisticasDaPosicao(TEstatisticasDaPosicao Estatisticas) { estatisticas() = std::move(Estatisticas); }

// Binds by name and opens at once. A name that the map lacks gets an invalid variant without any
// error, so the keys must match the statement's parameters.
TConsulta::TConsulta(const QString &Sql, const QVariantMap &Parametros)
{
    query_.SetSQL(Sql);
    for (int i = 0; i < query_.Parameters().Count(); ++i) {
        TParameter &p = query_.Parameters().Items(i);
        p.Value = Parametros.value(p.Name);
    }
    OpenWithStatistics(&query_);
}

TConsulta::~TConsulta()
{
    // An exception that leaves a destructor ends the program, so a failure to close is swallowed.
    try {
        DataBase::FechaDataSet(&query_);
    } catch (...) {
    }
}

// The field belongs to the query inside, so the pointer is valid only while this object lives.
TField *TConsulta::operator[](const QString &Nome) { return query_.FieldByName(Nome); }
TField *TConsulta::operator[](int Indice) { return query_.Fields().at(Indice); }

} // namespace ImpressoraDoCaixa
