/*
 * Keeps the list of the current coupon's card and cheque transactions and carries each from
 * request to confirmation, non-confirmation or cancellation, through the file exchange inherited
 * from TTEF. A request gets a row in `TEFs`, whose code becomes its identification. The response
 * stays on disk until the transaction is settled, so the list can be rebuilt from the folders or
 * from the logged text. Receipts are printed before the last transaction is confirmed, and a
 * failed printing undoes it. `Arquivado` decides the way back: NCN for an unconfirmed transaction,
 * CNC for a confirmed one. The TEF_ procedures at the end reach one shared component.
 */
#include "cash/TEFOperacoes.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "cash/T_TEF_Cancelamento.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/fmAguarde.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <algorithm>
#include <memory>
#include <optional>

namespace TEF {

namespace {

// The holders are statics inside functions, so each is built at its first use and does not depend
// on the order in which other units initialise theirs.
std::unique_ptr<TTEFOperacoes> &componente()
{
    static std::unique_ptr<TTEFOperacoes> c;
    return c;
}

TTEFOperacoes::TPerguntaCancelamento &pergunta()
{
    static TTEFOperacoes::TPerguntaCancelamento p;
    return p;
}

// Three states: empty means the database has not been asked yet, otherwise it holds the answer.
std::optional<bool> &sequenced()
{
    static std::optional<bool> s;
    return s;
}

// A response kept in the log is read back line by line, whatever line ends it was stored with.
QStringList linhasDoTexto(const QString &texto)
{
    // The text "a\r\nb\r\n" splits into "a\r", "b\r" and "", and comes out as "a" and "b". Empty
    // lines at the end are dropped, those in the middle stay.
    QStringList l = texto.split(u'\n');
    for (QString &s : l)
        if (s.endsWith(u'\r')) s.chop(1);
    while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// A blank or non-numeric status counts as refused, because toInt then clears ok. The "-1" that
// Confirmar and Cancelar write into Status makes this false too, which keeps a settled transaction
// from being sent again.
bool aprovado(const TInfoTEF &Info)
{
    bool ok = false;
    const int s = Info.Status.trimmed().toInt(&ok);
    return ok && s == 0;
}

// Every second digit from the right is doubled and brought back to one digit by taking 9 off. With
// "18": 8 stays, 1 becomes 2, the sum is 10 and the check passes. The caller must pass digits
// only.
bool luhn(QStringView digitos)
{
    int soma = 0;
    bool dobra = false;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        int d = digitos[i].unicode() - u'0';
        if (dobra) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        soma += d;
        dobra = !dobra;
    }
    return soma % 10 == 0;
}

bool ehDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Null both when there is no printer and when the current one is of another class; ImprimeUmaVez
// tests for it before printing.
TCustomImpressoraDoCaixa *impressora() { return dynamic_cast<TCustomImpressoraDoCaixa *>(ImpressoraDoCaixa::Atual()); }

// The printer's operations answer false or raise when the device refuses.
template <typename F> bool tenta(F &&f)
{
    // EAbort has its own handler ahead of the general one, so that an abort goes up to the caller
    // instead of being taken for a printer that refused and leading to another retry question.
    try {
        return f();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        return false;
    }
}

const QString TituloDaImpressao = QStringLiteral("TEF - Imprimindo...");

// The file a set-aside or response file leaves in the manager's local folder.
QString noLocal(const TGestorTEF &g, const QString &arquivo)
{
    // Local is joined to the name without a separator, so it has to end with one. The result is
    // empty when the manager has no local folder.
    if (g.Local.isEmpty() || arquivo.isEmpty()) return {};
    return g.Local + QFileInfo(arquivo).fileName();
}

void soDoUsuario(const QString &arquivo)
{
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// =============================================================================================
// Masking of card numbers

QString MascaraCartoes(const QString &Texto)
{
    QString r = Texto;
    qsizetype i = 0;
    while (i < r.size()) {
        if (!ehDigito(r[i])) {
            ++i;
            continue;
        }
        // A run of digits is taken to its full length before it is judged. A 16-digit run that
        // passes luhn gets its first 12 digits starred and keeps the last 4; the text never
        // changes length.
        qsizetype j = i;
        while (j < r.size() && ehDigito(r[j])) ++j;
        const qsizetype n = j - i;
        if (n >= 13 && n <= 19 && luhn(QStringView(r).mid(i, n)))
            for (qsizetype k = i; k < j - 4; ++k) r[k] = u'*';
        i = j;
    }
    return r;
}

QStringList MascaraLinhas(const QStringList &Linhas)
{
    // For a line such as "029-001 = ..." the ten characters up to the text are copied as they are
    // and only the rest is masked. Lines of ten characters or fewer pass unchanged, and the number
    // of lines is kept, so Decodifica can still read the result.
    QStringList r;
    r.reserve(Linhas.size());
    for (const QString &l : Linhas) {
        const QString campo = l.left(4);
        if (l.size() > 10 && (campo == u"029-" || campo == u"030-" || campo == u"031-" || campo == u"032-"))
            r << l.left(10) + MascaraCartoes(l.mid(10));
        else
            r << l;
    }
    return r;
}

// =============================================================================================
// The log

bool SequencedTEFs()
{
    // Asked once and remembered, since each new log row needs it; EsqueceTEFs empties the answer
    // when the database changes.
    if (!sequenced()) sequenced() = DataBase::SrvIsSequenced(QStringLiteral("TEFs"));
    return *sequenced();
}

void EsqueceTEFs() { sequenced().reset(); }

// When the database numbers the rows itself, the code comes back from the insert. Otherwise it is
// taken beforehand from the range that belongs to the local unit and is inserted explicitly.
qint32 TEF_Novo(int Operacao)
{
    const bool seq = SequencedTEFs();
    qint32 codigo = 0;
    if (!seq) {
        int primeiro = 0, ultimo = 0;
        Constantes::IntervaloDaUnidade(Funcoes::UnidadeLocal(), primeiro, ultimo);
        codigo = DataBase::Seq_ID(QStringLiteral("TEFs"), u8("Código"), primeiro, ultimo);
    }
    const QString comIdentidade =
        u8("INSERT INTO TEFs (Conexão, Computador, Operação, DataDaInclusão, DataDeEdição, Status, Rede, Transação, "
           "Transação_DataHora) VALUES (:Conexao, :Computador, :Operacao, ") +
        DataBase::SrvNow() + QStringLiteral(", ") + DataBase::SrvNow() + QStringLiteral(", 0, 0, 0, 0)");
    const QString semIdentidade =
        u8("INSERT INTO TEFs (Código, Conexão, Computador, Operação, DataDaInclusão, DataDeEdição, Status, Rede, "
           "Transação, Transação_DataHora) VALUES (:Codigo, :Conexao, :Computador, :Operacao, ") +
        DataBase::SrvNow() + QStringLiteral(", ") + DataBase::SrvNow() + QStringLiteral(", 0, 0, 0, 0)");
    const auto &sessao = Funcoes::InfoSessao();
    // A typed null, so that a session or computer number of zero is stored as NULL rather than as
    // 0.
    const QVariant nuloInteiro{QMetaType::fromType<qint32>()};
    QVariantList valores;
    // Values are matched to the placeholders by position, so the code goes first, as in the
    // statement that names it.
    if (!seq) valores << codigo;
    valores << (sessao.Sessao > 0 ? QVariant(qint32(sessao.Sessao)) : nuloInteiro)
            << (sessao.Computador > 0 ? QVariant(qint32(sessao.Computador)) : nuloInteiro) << qint32(Operacao);
    DataBase::AssertTransaction();
    DataBase::TTransacao t;
    if (seq)
        codigo = qint32(DataBase::InsertReturningID(comIdentidade, valores, u8("Código")));
    else
        DataBase::SQLExec(semIdentidade, valores);
    // Committed here, before any exchange starts, so that the later updates by code find the row.
    t.Commit();
    return codigo;
}

// Completes the row that TEF_Novo opened. An empty command is stored as NULL, and Estornar and
// CancelaTransacaoDigitada both refuse a row without a command. The values must follow the order
// of the placeholders in the statement.
void TEFDB_Comando(qint32 Codigo, int Operacao, const QString &Comando, const QString &Rede, double NSU,
                   double DataHora)
{
    const QString sql = u8("UPDATE TEFs SET DataDeEdição = ") + DataBase::SrvNow() +
                        u8(", Operação = :Operacao, Comando = :Comando, Rede = :Rede, Transação = :Transacao, "
                           "Transação_DataHora = :DataHora WHERE Código = :Codigo");
    DataBase::SQLExec(sql, QVariantList{qint32(Operacao),
                                        Comando.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(Comando),
                                        qint32(CodigoDaRede(Rede)), qint64(NSU), qint64(DataHora), Codigo});
}

void TEFDB_Status(qint32 Codigo, int Status)
{
    DataBase::SQLExec(u8("UPDATE TEFs SET DataDeEdição = ") + DataBase::SrvNow() +
                          u8(", Status = :Status WHERE Código = :Codigo"),
                      QVariantList{qint32(Status), Codigo});
}

void TEFDB_Cancelamento(qint32 Codigo)
{
    DataBase::SQLExec(u8("UPDATE TEFs SET DataDeEdição = ") + DataBase::SrvNow() + QStringLiteral(", Cancelamento = ") +
                          DataBase::SrvNow() + u8(" WHERE Código = :Codigo"),
                      QVariantList{Codigo});
}

// =============================================================================================
// The component

TTEFOperacoes::TTEFOperacoes() = default;
TTEFOperacoes::~TTEFOperacoes() = default;

// The question is shared by all components. Setting an empty function brings the dialog back, as
// CancelamentoManual tests whether one is there.
void TTEFOperacoes::SetPerguntaCancelamento(TPerguntaCancelamento p) { pergunta() = std::move(p); }

// The identification is compared together with the manager; the number alone does not make two
// entries the same transaction.
bool TTEFOperacoes::Contem(int Gestor, qint32 Identificacao) const
{
    return std::any_of(Transacoes.begin(), Transacoes.end(), [&](const TInfoTEF &t) {
        return t.Gestor == Gestor && t.Identificacao == Identificacao;
    });
}

void TTEFOperacoes::Iniciar() { Transacoes.clear(); }

// Confirms and archives the coupon's previous transaction before requesting the new one, so at
// most the latest is normally left waiting for Confirmar. Codigo stays 0 on every path but
// approval.
bool TTEFOperacoes::Transacao(int Gestor, qint32 &Codigo, Currency Valor, qint16 FormaDePagamento, qint32 Cupom)
{
    Codigo = 0;
    Funcoes::MyAssert(Gestor == 1 || Gestor == 2, u8("Condição inválida."));
    TInfoTEF info;
    info.Gestor = quint8(Gestor);
    // The kind of the payment form picks the request: 2 is a cheque (CHQ), 3 a card (CRT). Any
    // other kind is refused before a log row is made.
    switch (FuncoesInfo::Especie(FormaDePagamento)) {
    case 2:
        info.Cabecalho = QStringLiteral("CHQ");
        break;
    case 3:
        info.Cabecalho = QStringLiteral("CRT");
        break;
    default:
        Funcoes::Erro(u8("Desculpe, a forma de pagamento não é vinculada ao TEF."));
        return false;
    }
    info.COO = Cupom;
    info.FormaDePagamento = FormaDePagamento;
    info.Valor = Valor;
    info.Moeda = 0;

    // The manager's response has one fixed file name, so the previous response must be moved away
    // before the next request; left there, it could not be told apart from the new one.
    if (!Transacoes.empty() && !Transacoes.back().Arquivado) {
        TInfoTEF &anterior = Transacoes.back();
        EnviaCNF(anterior);
        const QString resposta = ArquivoDeResposta(anterior.Gestor);
        bool arquivado = false;
        // The rename fails if the target exists or the file is still held, so each of the 13
        // attempts asks for a fresh name and waits a little after a failure. If none works,
        // Finaliza ends the program and no new request goes out.
        for (int tentativa = 0; tentativa < 13 && !arquivado; ++tentativa) {
            const QString nome = NomeDeArquivo(anterior.Gestor);
            if (QFile::rename(resposta, nome)) {
                anterior.Arquivo = nome;
                anterior.Arquivado = true;
                arquivado = true;
            } else {
                RelogioTEF().Espera(10);
            }
        }
        if (!arquivado) Finaliza(&anterior, u8("não é possível arquivar a requisição anterior."));
        // The local copy is the confirmed transaction's: after a crash it would come back as
        // an unconfirmed one and be undone although the manager holds it confirmed.
        QFile::remove(ArquivoLocal(anterior.Gestor));
    }

    info.Identificacao = TEF_Novo(info.Cabecalho == u"CHQ" ? OpCHQ : OpCRT);
    // Aprovada runs only after a completed exchange; it also shows the manager's message and
    // removes the files of a refused transaction. Only an approved one enters the list.
    if (Requisita(info, false) && Aprovada(info)) {
        Transacoes.push_back(info);
        Codigo = info.Identificacao;
        return true;
    }
    return false;
}

// More than a test: it shows the messages first, and on refusal deletes the response so that
// Pendencias cannot pick it up later. Linha[0] is a message to the operator; the receipt text
// starts at Linha[1].
bool TTEFOperacoes::Aprovada(TInfoTEF &Info)
{
    if (Info.Linhas == 0 && !Info.Mensagem.isEmpty()) Alerta(Info.Mensagem);
    if (!Info.Linha[0].isEmpty()) Alerta(Info.Linha[0]);
    const bool r = aprovado(Info);
    if (!r) ApagaArquivos(Info.Gestor, Info.Arquivo);
    return r;
}

// Does nothing for a transaction already archived, refused or without receipt lines, so callers
// can run it over the whole list. A failure to send ends the program through Finaliza.
void TTEFOperacoes::EnviaCNF(TInfoTEF &Info)
{
    if (Info.Arquivado || !aprovado(Info) || Info.Linhas == 0) return;
    // The request is built on a copy, leaving the original's receipt and file name for the caller.
    // The copy keeps the data that tells which transaction is meant and drops the rest. Its
    // identification is the original's plus 10: 57 is confirmed as 67.
    TInfoTEF c = Info;
    c.Cabecalho = QStringLiteral("CNF");
    c.Identificacao = Info.Identificacao + 10;
    c.Texto.clear();
    c.Mensagem.clear();
    c.Linha[0].clear();
    c.Arquivo.clear();
    c.Linhas = 0;
    c.Parcelas = 0;
    if (!Requisita(c, false)) Finaliza(&Info, u8("não foi possível confirmar a transação TEF."));
}

// Same conditions and same copy as EnviaCNF, but afterwards it tells the operator and deletes the
// transaction's files. It leaves Status alone, so callers that keep the entry in the list must
// mark it themselves.
void TTEFOperacoes::EnviaNCN(TInfoTEF &Info)
{
    if (Info.Arquivado || !aprovado(Info) || Info.Linhas == 0) return;
    TInfoTEF c = Info;
    c.Cabecalho = QStringLiteral("NCN");
    c.Identificacao = Info.Identificacao + 10;
    c.Texto.clear();
    c.Mensagem.clear();
    c.Linha[0].clear();
    c.Arquivo.clear();
    c.Linhas = 0;
    c.Parcelas = 0;
    if (!Requisita(c, false)) Finaliza(&Info, u8("não foi possível enviar a não confirmação desta transação TEF."));
    Mensagem(&Info, u8("A última transação TEF foi cancelada."), false, true);
    ApagaArquivos(Info.Gestor, Info.Arquivo);
}

// Chooses how to undo an approved transaction. One not yet archived needs only an NCN. A confirmed
// one needs a new transaction of its own, with its own log code, approval, receipt and
// confirmation.
void TTEFOperacoes::EnviaCNC(TInfoTEF &Info)
{
    if (!aprovado(Info)) return;
    if (!Info.Arquivado) {
        EnviaNCN(Info);
        return;
    }
    TInfoTEF c = Info;
    c.Cabecalho = QStringLiteral("CNC");
    c.Identificacao = TEF_Novo(OpCNC);
    c.Arquivado = false;
    c.Texto.clear();
    c.Mensagem.clear();
    c.Linha[0].clear();
    c.Arquivo.clear();
    c.Linhas = 0;
    c.Parcelas = 0;
    if (!Requisita(c, false)) Finaliza(&Info, u8("não foi possível requisitar o cancelamento desta transação TEF."));
    if (!Aprovada(c)) Finaliza(&c, u8("não foi confirmado o cancelamento da transação TEF requisitada."));
    // The cancellation has its own receipt, printed as a management report because it is not a
    // payment of an open coupon.
    bool gerencial = true;
    // A cancellation whose receipt fails to print is itself not confirmed, and the program ends
    // before the original is marked, so the original still counts as not cancelled in the log.
    if (!ImprimeComprovantes({&c}, gerencial)) {
        EnviaNCN(c);
        ApagaArquivos(c.Gestor, c.Arquivo);
        Finaliza(&c, u8("não foi possível concluir a impressão do cancelamento TEF."));
    }
    EnviaCNF(c);
    ApagaArquivos(c.Gestor, c.Arquivo);
    // Marked so that the same confirmed transaction is never reversed a second time.
    if (Info.Identificacao > 0) TEFDB_Cancelamento(Info.Identificacao);
}

// Printing is all or nothing for the list. Example: with three cards the first two were confirmed
// and archived when the next was requested. If the printing fails, only the third gets an NCN; the
// other two stay in the list for Cancelar(true).
void TTEFOperacoes::Confirmar(bool &Impresso)
{
    std::vector<TInfoTEF *> lista;
    for (TInfoTEF &t : Transacoes) lista.push_back(&t);
    bool gerencial = false;
    if (ImprimeComprovantes(lista, gerencial)) {
        for (TInfoTEF &t : Transacoes) {
            // Sends something only for the transactions not archived yet; for the others this step
            // just removes the files.
            EnviaCNF(t);
            ApagaArquivos(t.Gestor, t.Arquivo);
        }
        Transacoes.clear();
        Impresso = true;
        return;
    }
    for (TInfoTEF &t : Transacoes) {
        if (t.Arquivado) continue;
        EnviaNCN(t);
        ApagaArquivos(t.Gestor, t.Arquivo);
        // The entry stays in the list, and this mark makes aprovado false, so a later Cancelar or
        // EnviaCNF passes over it.
        t.Status = QStringLiteral("-1");
    }
    Impresso = false;
}

// Unconfirmed transactions are settled first, and only then do new CNC requests go out for the
// confirmed ones. Without Tambem the list is kept, with the undone entries marked "-1"; with it
// the list ends empty.
void TTEFOperacoes::Cancelar(bool Tambem)
{
    for (TInfoTEF &t : Transacoes) {
        if (t.Arquivado) continue;
        EnviaCNC(t);
        ApagaArquivos(t.Gestor, t.Arquivo);
        t.Status = QStringLiteral("-1");
    }
    if (!Tambem) return;
    for (TInfoTEF &t : Transacoes) {
        if (!t.Arquivado) continue;
        EnviaCNC(t);
        ApagaArquivos(t.Gestor, t.Arquivo);
        t.Status = QStringLiteral("-1");
    }
    Transacoes.clear();
}

void TTEFOperacoes::Desfazer(qint32 Identificacao)
{
    const auto t = std::find_if(Transacoes.begin(), Transacoes.end(), [&](const TInfoTEF &i) {
        return i.Identificacao == Identificacao && !i.Arquivado;
    });
    if (t == Transacoes.end()) return;
    // Copied because erasing destroys the entry, and taken off the list before the NCN so that it
    // is already gone if the sending fails.
    TInfoTEF info = *t;
    Transacoes.erase(t);
    EnviaNCN(info);
    ApagaArquivos(info.Gestor, info.Arquivo);
}

// Adds one response file to the list. A file that is absent, unreadable or not decodable is
// skipped without stopping the search through the others; only EAbort goes on to the caller.
void TTEFOperacoes::SubDecode(int Gestor, const QString &Arquivo, const QString &Reserva, bool Arquivado)
{
    // When the response is gone but its local copy remains, the copy is put back under the
    // response's name, so the transaction is recovered as if the file had never left.
    if (!QFile::exists(Arquivo) && !Reserva.isEmpty() && QFile::exists(Reserva) && QFile::copy(Reserva, Arquivo))
        soDoUsuario(Arquivo);
    Linhas.clear();
    const qint32 id = LeIdentificacao(Arquivo, Linhas);
    if (id < 0) return;
    TInfoTEF info;
    info.Gestor = quint8(Gestor);
    try {
        if (!Decodifica(info, Arquivo, Linhas)) return;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        return;
    }
    // Makes the reading repeatable: Estornar calls Pendencias twice, and an entry found the first
    // time is not added again.
    if (Contem(info.Gestor, info.Identificacao)) return;
    info.Arquivado = Arquivado;
    Transacoes.push_back(std::move(info));
}

// Where a file lies tells its state: the response under its fixed name is unconfirmed, the
// set-aside files are confirmed. Managers without a response folder are passed over.
void TTEFOperacoes::Pendencias()
{
    for (int g = 1; g <= MaxGestor; ++g) {
        const TGestorTEF &gestor = Gestor(g);
        if (gestor.Resposta.isEmpty()) continue;
        SubDecode(g, ArquivoDeResposta(g), ArquivoLocal(g), false);
        const QDir pasta(gestor.Resposta);
        // The pattern must match the names NomeDeArquivo gives, since Transacao and Estornar store
        // confirmed transactions under them and this listing is how they are found again.
        const QStringList arquivados = pasta.entryList({QStringLiteral("~zq_*.tmp")}, QDir::Files, QDir::Name);
        for (const QString &a : arquivados) SubDecode(g, pasta.filePath(a), QString(), true);
    }
}

// With an empty list and a sale given, the sale's transactions are first brought back from the
// folders and the log. In every case it ends by cancelling all that the list holds, confirmed or
// not.
void TTEFOperacoes::Estornar(qint32 Lancamento, const QList<qint32> &Contas)
{
    if (Lancamento > 0 && Transacoes.empty()) {
        Pendencias();
        QVariantList valores;
        QString contas;
        // Builds the condition for one half of the UNION and adds its values in the same order.
        // With sale 50 and accounts 7 and 9, the halves use :LancamentoA, :ContaA0, :ContaA1 and
        // then the B names, and the values become 50, 7, 9, 50, 7, 9. The calls must follow the
        // order of the text.
        auto condicoes = [&](const QString &sufixo) {
            QString s = u8("(C.Lançamento = :Lancamento") + sufixo + QStringLiteral(") AND\n");
            valores << Lancamento;
            if (Contas.isEmpty()) return s + QStringLiteral("(C.SP < 200)\n");
            QStringList marcas;
            for (int i = 0; i < Contas.size(); ++i) {
                marcas << QStringLiteral(":Conta%1%2").arg(sufixo).arg(i);
                valores << Contas[i];
            }
            return s + u8("(C.Código IN (") + marcas.join(QStringLiteral(", ")) + QStringLiteral("))\n");
        };
        QString sql = u8("SELECT DISTINCT 2 AS FP, CH.TEF\nFROM Contas C INNER JOIN Contas_CH CH ON C.Código = CH.Conta\nWHERE\n");
        sql += condicoes(QStringLiteral("A"));
        sql += u8("AND (C.FormaDePagamento IN (SELECT Código FROM FormasDePagamento WHERE Espécie = 2)) AND (CH.TEF IS NOT NULL)\n"
                  "UNION\n"
                  "SELECT DISTINCT 3 AS FP, CC.TEF\nFROM Contas C INNER JOIN Contas_CC CC ON C.Código = CC.Conta\nWHERE\n");
        sql += condicoes(QStringLiteral("B"));
        sql += u8("AND (C.FormaDePagamento IN (SELECT Código FROM FormasDePagamento WHERE Espécie = 3)) AND (CC.TEF IS NOT NULL)");
        QList<qint32> tefs;
        {
            DataBase::TConsultaAvulsa q(sql, valores);
            for (q->First(); !q->Eof(); q->Next()) tefs << qint32(q->FieldByName(QStringLiteral("TEF"))->AsInteger());
        }
        std::sort(tefs.begin(), tefs.end());
        // Bit 1 of Status must be set and Cancelamento empty. A status of 3 passes (3 & 1 = 1), 2
        // does not, and a null one counts as 0.
        const QString confirmadoENaoCancelado = u8("SELECT Comando FROM TEFs WHERE (Código = :Codigo) AND (Cancelamento IS NULL) AND ((") +
                                                DataBase::SrvIsNull(QStringLiteral("Status"), QStringLiteral("0")) +
                                                QStringLiteral(" ") + DataBase::SrvBwAnd() + QStringLiteral(" 1) > 0)");
        for (qint32 tef : tefs) {
            const QVariant comando = DataBase::ResultQuery(confirmadoENaoCancelado, tef);
            if (comando.isNull() || comando.toString().isEmpty()) continue;
            const QStringList linhas = linhasDoTexto(comando.toString());
            TInfoTEF info;
            try {
                if (!Decodifica(info, QString(), linhas)) continue;
            } catch (const EAbort &) {
                throw;
            } catch (const std::exception &) {
                continue;
            }
            // A transaction already found in the folders has its file there, so no second one is
            // written.
            if (info.Gestor < 1 || info.Gestor > MaxGestor || Contem(info.Gestor, info.Identificacao)) continue;
            bool gravado = false;
            // The logged text is written back as an archived file, so the Pendencias below loads
            // it as confirmed and it is still on disk if the program stops before the cancellation
            // ends. A name already in use is never written over; it costs one of the 11 attempts.
            for (int tentativa = 0; tentativa < 11 && !gravado; ++tentativa) {
                const QString nome = NomeDeArquivo(info.Gestor);
                if (!QFile::exists(nome) && GravaArquivo(nome, linhas))
                    gravado = true;
                else
                    RelogioTEF().Espera(10);
            }
            if (!gravado) Funcoes::MyApplicationTerminate(u8("Desculpe, não é possível criar um arquivo de cache."));
        }
        Pendencias();
    }
    Cancelar(true);
}

void TTEFOperacoes::CancelamentoManual()
{
    int administradora = 0;
    double nsu = 0;
    Currency valor;
    // False from the question means the operator gave up; then, as with an administrator of 0,
    // nothing is done and nothing is shown.
    const bool ok = pergunta() ? pergunta()(administradora, nsu, valor) : PerguntaCancelamento(administradora, nsu, valor);
    if (ok && administradora != 0) CancelaTransacaoDigitada(administradora, nsu, valor);
}

void TTEFOperacoes::CancelaTransacaoDigitada(int Administradora, double NSU, Currency Valor)
{
    QString comando;
    {
        // The same number can occur more than once for a network, so the newest row is taken, with
        // the higher code winning between equal dates. The checks look at that row alone. The
        // block closes the query before EnviaCNC writes to the same table.
        DataBase::TConsultaAvulsa q(u8("SELECT * FROM TEFs WHERE (Rede = :Rede) AND (Transação = :Transacao) "
                                       "ORDER BY DataDaInclusão DESC, Código DESC"),
                                    QVariantList{qint32(Administradora), qint64(NSU)});
        q->First();
        if (q->Eof()) {
            Funcoes::Erro(u8("Desculpe, transação TEF não encontrada."));
            return;
        }
        if (!(q->FieldByName(QStringLiteral("Status"))->AsInteger() & 1)) {
            Funcoes::Erro(u8("Desculpe, a transação TEF informada não foi confirmada."));
            return;
        }
        if (!q->FieldByName(QStringLiteral("Cancelamento"))->IsNull()) {
            Funcoes::Erro(u8("Desculpe, a transação TEF informada já foi cancelada."));
            return;
        }
        comando = q->FieldByName(QStringLiteral("Comando"))->AsString();
    }
    TInfoTEF info;
    bool decodificado = false;
    try {
        decodificado = !comando.isEmpty() && Decodifica(info, QString(), linhasDoTexto(comando));
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        decodificado = false;
    }
    if (!decodificado || info.Gestor < 1 || info.Gestor > MaxGestor) {
        Funcoes::Erro(u8("Desculpe, a transação TEF não pode ser decodificada."));
        return;
    }
    // The typed value is compared with the one decoded from the log, so a mistyped number that
    // hits another transaction is refused unless the values agree too.
    if (info.Valor != Valor) {
        Funcoes::Erro(u8("Desculpe, a transação TEF informada não corresponde ao valor digitado."));
        return;
    }
    // The row is confirmed but has no file. Without this mark EnviaCNC would take it for an
    // unconfirmed transaction and send an NCN instead of a CNC.
    info.Arquivado = true;
    EnviaCNC(info);
}

// False means that the request failed, the receipt did not print or the list was not empty. An
// operation that completed without approval answers true, after Aprovada has shown its message.
// Without receipt lines the printing counts as done and no CNF is sent.
bool TTEFOperacoes::Administrativo(int Gestor)
{
    if (!Transacoes.empty()) {
        Funcoes::Erro(u8("Desculpe, o módulo administrativo não pode ser ativado com transações TEF pendentes."));
        return false;
    }
    TInfoTEF info;
    info.Gestor = quint8(Gestor);
    info.Cabecalho = QStringLiteral("ADM");
    info.Identificacao = TEF_Novo(OpADM);
    if (!Requisita(info, false)) return false;
    if (!Aprovada(info)) return true;
    bool gerencial = true;
    const bool impresso = ImprimeComprovantes({&info}, gerencial);
    if (impresso)
        EnviaCNF(info);
    else
        EnviaNCN(info);
    ApagaArquivos(info.Gestor, info.Arquivo);
    return impresso;
}

// =============================================================================================
// Receipts

bool TTEFOperacoes::Continuar()
{
    // No question is asked while the program is ending; the false also breaks the retry loops of
    // ImprimeUmaVez.
    if (Funcoes::ApplicationTerminating()) return false;
    // ImprimeComprovantes keeps input blocked while printing, so it must be let through for the
    // answer and blocked again afterwards.
    Funcoes::MyBlockInput(false);
    const bool r = Funcoes::Confirma(u8("A impressora fiscal não responde.\r\n\r\nTentar novamente?"), true);
    Funcoes::MyBlockInput(true);
    return r;
}

void TTEFOperacoes::Pausa(const TInfoTEF &Info, int Via)
{
    Funcoes::CurrentMessageBoxPresenter().beep(Funcoes::MB_ICONWARNING);
    for (int resta = 2000; resta > 0; resta -= 100) {
        // Rounded up, so the count never shows 0: from 2000 down to 1100 it reads 2 seconds, from
        // 1000 down to 100 it reads 1.
        const int segundos = (resta + 999) / 1000;
        fmAguarde::Aguarde_Processe(u8("relógio.avi"), TituloDaImpressao,
                                    MascaraCartoes(Info.Texto) + QStringLiteral("\n\n") + u8("Por favor, destaque a ") +
                                        QString::number(Via) + u8("ª via (") + QString::number(segundos) +
                                        (segundos == 1 ? u8(" segundo") : u8(" segundos")) + QStringLiteral(")..."));
        RelogioTEF().Espera(100);
    }
}

// True when everything printed. False with Refazer set asks the caller to start again as a
// management report; false without it means the operator gave up.
bool TTEFOperacoes::ImprimeUmaVez(const std::vector<TInfoTEF *> &Lista, bool Gerencial, bool &Refazer)
{
    Refazer = false;
    TCustomImpressoraDoCaixa *imp = impressora();
    if (!imp) Funcoes::MyExcept_Sorry(u8("não há impressora fiscal."));

    struct TGrupo {
        qint32 COO;
        qint16 Forma;
        Currency Valor;
    };
    // Payments with the same coupon and form share one linked receipt opened with their total: two
    // cards of 30.00 and 20.00 on one coupon and form make one group of 50.00. Groups keep the
    // order of their first payment.
    std::vector<TGrupo> grupos;
    for (const TInfoTEF *t : Lista) {
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const TGrupo &g) { return g.COO == t->COO && g.Forma == t->FormaDePagamento; });
        if (it == grupos.end())
            grupos.push_back({t->COO, t->FormaDePagamento, t->Valor});
        else
            it->Valor = it->Valor + t->Valor;
    }
    // The last transaction printed: in a report no pause follows its second copy.
    const TInfoTEF *ultima = nullptr;
    // Walks in the same order as the printing below, groups first and then the list, so that the
    // last match is really the last one printed.
    for (const TGrupo &g : grupos)
        for (const TInfoTEF *t : Lista)
            if (t->COO == g.COO && t->FormaDePagamento == g.Forma && t->Linhas > 0) ultima = t;

    // A failure while a linked receipt or the report is open: the operator may retry the
    // whole printing as a management report.
    auto falha = [&]() {
        if (!Continuar()) return false;
        // The printer must leave the open document before the printing can start over, so closing
        // is repeated until it works or the operator gives up. The false returned at the end goes
        // straight out of ImprimeUmaVez.
        for (;;) {
            const bool fechado = Gerencial ? tenta([&] { return imp->FechaRelatorioGerencial(); })
                                           : tenta([&] { return imp->FechaComprovanteVinculado(); });
            if (fechado) break;
            if (!Continuar()) return false;
        }
        Refazer = true;
        return false;
    };

    if (Gerencial) {
        // A report left open by an earlier attempt would stand in the way of the new one. The
        // result is ignored, as usually there is none to close.
        tenta([&] { return imp->FechaRelatorioGerencial(); });
        while (!tenta([&] { return imp->AbreRelatorioGerencial(QStringLiteral("TEF")); }))
            if (!Continuar()) return false;
    }
    for (const TGrupo &g : grupos) {
        if (!Gerencial && !tenta([&] { return imp->AbreComprovanteVinculado(g.COO, g.Forma, g.Valor); })) return falha();
        for (const TInfoTEF *t : Lista) {
            if (t->COO != g.COO || t->FormaDePagamento != g.Forma || t->Linhas <= 0) continue;
            for (int via = 1; via <= 2; ++via) {
                fmAguarde::Aguarde_Processe(QStringLiteral("lista.avi"), TituloDaImpressao, MascaraCartoes(t->Texto));
                // A linked receipt pauses after the first copy only. In a report with transactions
                // A and B the pauses come after A1, A2 and B1, and none after B2.
                const bool pausa = via == 1 || (Gerencial && t != ultima);
                auto linha = [&](const QString &texto) {
                    return Gerencial ? tenta([&] { return imp->LinhaRelatorioGerencial(texto); })
                                     : tenta([&] { return imp->LinhaComprovanteVinculado(texto); });
                };
                // Capped so that the index never passes MaxLinhas, whatever count the response
                // gave. It starts at 1 because Linha[0] is the operator's message.
                const int n = std::min<int>(t->Linhas, TInfoTEF::MaxLinhas);
                for (int i = 1; i <= n; ++i)
                    if (!linha(t->Linha[i])) return falha();
                if (pausa) {
                    // Blank lines separate this copy from the next before Pausa asks the operator
                    // to tear it off.
                    for (int i = 0; i < 8; ++i)
                        if (!linha(QStringLiteral(" "))) return falha();
                    Pausa(*t, via);
                }
            }
        }
        if (!Gerencial && !tenta([&] { return imp->FechaComprovanteVinculado(); })) return falha();
    }
    // All receipts are on paper by now, so a failed closing repeats just the closing and does not
    // go through falha, which would print everything again.
    if (Gerencial)
        while (!tenta([&] { return imp->FechaRelatorioGerencial(); }))
            if (!Continuar()) return false;
    return true;
}

// Gerencial works both ways: it is set here when a transaction has no payment form to link to or
// when the printing is redone, and the caller sees the change. A list without receipt lines
// answers true without touching the printer.
bool TTEFOperacoes::ImprimeComprovantes(const std::vector<TInfoTEF *> &Lista, bool &Gerencial)
{
    int linhas = 0;
    for (const TInfoTEF *t : Lista) {
        if (t->FormaDePagamento == 0) Gerencial = true;
        linhas += std::max<int>(0, t->Linhas);
    }
    if (linhas == 0) return true;

    fmAguarde::Aguarde_Ative();
    fmAguarde::Aguarde_Processe(QStringLiteral("lista.avi"), TituloDaImpressao, u8("Impressão TEF..."));
    Funcoes::MyBlockInput(true);
    bool r = false;
    try {
        bool refazer = false;
        r = ImprimeUmaVez(Lista, Gerencial, refazer);
        // A redo prints the whole list again, including what came out before the failure, and from
        // then on stays in report mode.
        while (refazer) {
            Gerencial = true;
            r = ImprimeUmaVez(Lista, true, refazer);
        }
    } catch (const EAbort &) {
        // Input is unblocked and the wait window closed on each way out, here before the abort
        // goes on; otherwise the operator would be left with a locked till.
        Funcoes::MyBlockInput(false);
        fmAguarde::Aguarde_Desative();
        throw;
    } catch (const std::exception &e) {
        Funcoes::Erro(MascaraCartoes(QString::fromUtf8(e.what())));
        r = false;
    }
    Funcoes::MyBlockInput(false);
    fmAguarde::Aguarde_Desative();
    return r;
}

// =============================================================================================
// Messages and the fatal end

void TTEFOperacoes::Mensagem(const TInfoTEF *Info, const QString &Texto, bool EhErro, bool ComNSU)
{
    QString s = MascaraCartoes(Texto);
    if (Info && !Info->Rede.trimmed().isEmpty()) {
        s += QStringLiteral("\n\nRede:\t\t") + Info->Rede.trimmed();
        if (ComNSU && Info->NSU.Valor > 0) {
            // Padded with zeros to the width the number had: 1234 with Digitos 9 is shown as
            // 000001234.
            s += QStringLiteral("\nNSU:\t\t") +
                 QStringLiteral("%1").arg(qint64(Info->NSU.Valor), Info->NSU.Digitos, 10, QChar(u'0'));
            s += QStringLiteral("\nValor:\t\t") + Funcoes::MyFormatFloat(true, 2, Info->Valor);
        }
    }
    if (EhErro)
        Funcoes::Erro(s);
    else
        Funcoes::Alerta(s);
}

// Does not return. EnviaCNC and Transacao rely on that: they have no exit of their own after
// calling it, and going on would treat a failed step as done.
void TTEFOperacoes::Finaliza(const TInfoTEF *Info, const QString &Texto)
{
    QString t = Texto;
    if (!t.endsWith(u'!') && !t.endsWith(u'.')) t += u'.';
    Mensagem(Info, u8("Desculpe, ") + t + QStringLiteral("\r\n") + u8("O aplicativo será finalizado."), true, false);
    Funcoes::MyApplicationTerminate(QString(), true);
}

void TTEFOperacoes::ApagaArquivos(int Gestor, const QString &Arquivo)
{
    if (Arquivo.isEmpty()) return;
    QFile::remove(Arquivo);
    if (Gestor >= 1 && Gestor <= MaxGestor) {
        // The local copy has the same file name and must go too, or SubDecode would restore the
        // response from it. `this->` is needed because the parameter hides the method Gestor.
        const QString local = noLocal(this->Gestor(Gestor), Arquivo);
        if (!local.isEmpty()) QFile::remove(local);
    }
}

// ---- Hooks of the exchange

void TTEFOperacoes::Finaliza(const QString &Texto) { Finaliza(nullptr, Texto); }
void TTEFOperacoes::Alerta(const QString &Texto) { Funcoes::Alerta(MascaraCartoes(Texto)); }
void TTEFOperacoes::Erro(const QString &Texto) { Funcoes::Erro(MascaraCartoes(Texto)); }

QString TTEFOperacoes::DescricaoDaForma(qint16 FormaDePagamento)
{
    FuncoesInfo::TInfoFormaDePagamento f;
    FuncoesInfo::GetInfoFormaDePagamento(FormaDePagamento, f);
    return f.Descricao;
}

void TTEFOperacoes::RegistraComando(const TInfoTEF &Info, int Operacao, const QStringList &Linhas_)
{
    // Card numbers in the operator and receipt lines are masked before they reach the database.
    // The line ends put in here are the ones linhasDoTexto takes apart when the row is read back.
    TEFDB_Comando(Info.Identificacao, Operacao, MascaraLinhas(Linhas_).join(QStringLiteral("\r\n")), Info.Rede,
                  Info.NSU.Valor, Info.DataHora.Valor);
}

void TTEFOperacoes::RegistraStatus(qint32 Identificacao, int Status) { TEFDB_Status(Identificacao, Status); }
bool TTEFOperacoes::MostraEAprova(TInfoTEF &Info) { return Aprovada(Info); }

// ---- The fiscal printer's calls

void TTEFOperacoes::IniciaCupom() { Iniciar(); }

// The coupon number is not used: the list holds the current coupon's transactions, and Confirmar
// takes all of them.
bool TTEFOperacoes::ConfirmaTransacoes(qint32)
{
    bool impresso = false;
    Confirmar(impresso);
    return impresso;
}

void TTEFOperacoes::CancelaTransacoes(bool Confirmadas) { Cancelar(Confirmadas); }

// Everything found in the folders is undone: an unconfirmed response by NCN, a set-aside confirmed
// transaction by CNC.
void TTEFOperacoes::ResolvePendentes()
{
    Pendencias();
    Cancelar(true);
}

void TTEFOperacoes::EstornaTransacoes(const QList<qint32> &Contas)
{
    // The sale is looked up from the first account only, and Estornar then filters by that sale,
    // so accounts of another sale in the same call are not matched. With no accounts it stays 0
    // and only the transactions already in the list are cancelled.
    qint32 lancamento = 0;
    if (!Contas.isEmpty())
        lancamento = Funcoes::VarAsInteger(
            DataBase::ResultQuery(u8("SELECT Lançamento FROM Contas WHERE Código = :Conta"), Contas.first()));
    Estornar(lancamento, Contas);
}

// =============================================================================================
// The unit's procedures

TTEFOperacoes *TEFComp()
{
    // Checked on every call, not just at creation: if TEF is switched off or the printer changes
    // to a non-fiscal one, callers get null while the component keeps its list.
    if (!Funcoes::UsaTEF()) return nullptr;
    TInterfaceDoCaixa *imp = ImpressoraDoCaixa::Atual();
    if (!imp || !imp->EhFiscal()) return nullptr;
    if (!componente()) componente() = std::make_unique<TTEFOperacoes>();
    return componente().get();
}

// The list in memory is lost, but the files stay on disk, and the next TEFComp starts a new
// component that Pendencias can fill again.
void LiberaTEF() { componente().reset(); }

void TEF_Iniciar()
{
    if (TTEFOperacoes *t = TEFComp()) t->Iniciar();
}

bool TEF_TEF(quint8 Administradora, qint32 &Codigo, qint32 Cupom, qint16 FormaDePagamento, Currency Valor)
{
    // Cleared before anything else, so the caller reads 0 also when TEF is not in use.
    Codigo = 0;
    TTEFOperacoes *t = TEFComp();
    if (!t) return false;
    int gestor = 0;
    if (Administradora == 0) {
        Funcoes::Erro(u8("Desculpe, adminstradora não informada para esta forma de pagamento."));
        return false;
    }
    // Codes 1 to 3 go to manager 1 and code 10 to manager 2; any other is refused before a request
    // is made.
    if (Administradora >= 1 && Administradora <= 3)
        gestor = 1;
    else if (Administradora == 10)
        gestor = 2;
    else {
        Funcoes::Erro(u8("Desculpe, TEF não autorizado para esta administradora."));
        return false;
    }
    return t->Transacao(gestor, Codigo, Valor, FormaDePagamento, Cupom);
}

void TEF_Confirmar(qint32, bool &Impresso)
{
    // Without a component Impresso is left as it came, so the caller must give it a value first.
    if (TTEFOperacoes *t = TEFComp()) t->Confirmar(Impresso);
}

void TEF_Cancelar(bool Tambem)
{
    if (TTEFOperacoes *t = TEFComp()) t->Cancelar(Tambem);
}

void TEF_Desfazer(qint32 Codigo)
{
    if (TTEFOperacoes *t = TEFComp()) t->Desfazer(Codigo);
}

void TEF_Estornar(qint32 Lancamento, const QList<qint32> &Contas)
{
    if (TTEFOperacoes *t = TEFComp()) t->Estornar(Lancamento, Contas);
}

void TEF_Pendencias()
{
    if (TTEFOperacoes *t = TEFComp()) t->Pendencias();
}

bool TEF_Administrativo(int Gestor)
{
    TTEFOperacoes *t = TEFComp();
    return t ? t->Administrativo(Gestor) : false;
}

void TEF_CancelamentoManual()
{
    if (TTEFOperacoes *t = TEFComp()) t->CancelamentoManual();
}

} // namespace TEF
