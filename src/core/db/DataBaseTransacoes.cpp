// DataBase: identifier claims in Seqüências, the clock check and the nested transactions of
// the default connection.

#include "core/db/DataBase.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include "core/values/Funcoes.h"

#include <climits>
#include <cmath>

namespace DataBase {

namespace {

const QString kKeyClaim = QStringLiteral("S");
const QString kRangeExhausted =
    QStringLiteral("Desculpe, a seqüência máxima para a tabela '%1' foi alcançada, não é possível continuar.");
const QString kPendingSave = QStringLiteral("Desculpe, há uma gravação de dados pendente.");
const QString kSaveUndone =
    QStringLiteral("Desculpe, a gravação não foi concluída: uma de suas etapas falhou e nada foi gravado.");

constexpr double kClockTolerance = 1.0 / 24;      // one hour
constexpr double kClockCheckInterval = 1.0 / 48;  // thirty minutes
constexpr double kStaleClaimAge = 1.0;            // one day

// ---- module state (user-interface thread only)
int g_depth = 0;
bool g_outer = false;    // the connection was in the caller's transaction when the nest began
bool g_failed = false;   // an inner level rolled back: the nest may only end in a rollback
TDateTime g_lastClockCheck;
std::function<TDateTime()> g_serverClock;

TConnection &defaultConnection()
{
    TConnection *connection = TConnection::Default();
    if (!connection) Funcoes::MyExcept_Sorry(QStringLiteral("a aplicação não está conectada ao banco de dados."));
    return *connection;
}

struct Range {
    int minimum;
    int maximum;
};

Range normalised(int minimum, int maximum)
{
    return {minimum <= 0 ? 1 : minimum, maximum <= 0 ? INT_MAX : maximum};
}

// Claims of the caller's own range that nobody has used for a day: the workstation that made
// them has long finished or given up the record.
void deleteStaleClaims(const QString &table, Range range)
{
    SQLExec(QStringLiteral("DELETE FROM Seqüências\n"
                           "WHERE (Tabela = :T) AND (Tipo = :Tipo) AND (ID BETWEEN :MINID AND :MAXID)"
                           " AND (DataHora < :Limite)"),
            QVariantList{table, kKeyClaim, range.minimum, range.maximum,
                         QVariant::fromValue(ServerNow() - kStaleClaimAge)});
}

} // namespace

// =============================================================================================
// Identifier claims

bool New_SEQ(const QString &table, const QString &kind, int number)
{
    // A number already claimed inserts nothing instead of failing: a failed statement would
    // abort the caller's transaction on PostgreSQL.
    SQLExec(QStringLiteral("INSERT INTO Seqüências (Tabela, Tipo, ID, DataHora) VALUES (:Tabela, :Tipo, :ID, ") +
                SrvNow() + QStringLiteral(") ON CONFLICT DO NOTHING"),
            QVariantList{table, kind, number});
    return MyRowsAffected() == 1;
}

int New_ID(const QString &table, const QString &keyField, int minimum, int maximum)
{
    const Range range = normalised(minimum, maximum);
    const QVariant highest = ResultQuery(QStringLiteral("SELECT MAX(ID)\n"
                                                        "FROM Seqüências\n"
                                                        "WHERE (Tabela = :T) AND (Tipo = :Tipo) AND (ID BETWEEN :MINID AND :MAXID)"),
                                         QVariantList{table, kKeyClaim, range.minimum, range.maximum});
    qint64 candidate = Funcoes::VarIsNull(highest) ? range.minimum : highest.toLongLong() + 1;
    bool restarted = false;
    for (;; ++candidate) {
        if (candidate >= range.maximum) {
            if (restarted) Funcoes::MyExcept(kRangeExhausted.arg(table));
            deleteStaleClaims(table, range);
            candidate = range.minimum;
            restarted = true;
            if (candidate >= range.maximum) Funcoes::MyExcept(kRangeExhausted.arg(table));
        }
        const int number = int(candidate);
        if (!New_SEQ(table, kKeyClaim, number)) continue;
        // A number some row already uses keeps its claim, so the next call starts above it.
        if (keyField.isEmpty() || !KeyExists(table, keyField + QStringLiteral(" = ") + QString::number(number)))
            return number;
    }
}

int Get_ID(const QString &table, const QString &keyField, int minimum, int maximum)
{
    return New_ID(table, keyField, minimum, maximum);
}

int Seq_ID(const QString &table, const QString &keyField, int minimum, int maximum)
{
    return New_ID(table, keyField, minimum, maximum);
}

void Set_ID() {}

void Cancel_ID(const QString &table, int number)
{
    const QString claimKey = QStringLiteral("Tabela;Tipo");
    if (!KeyExists(QStringLiteral("Seqüências"), claimKey, QVariantList{table, kKeyClaim},
                   QStringLiteral("ID <> ") + QString::number(number)))
        return;
    DeleteQuery(QStringLiteral("Seqüências"), QStringLiteral("Tabela;Tipo;ID"), QVariantList{table, kKeyClaim, number});
}

void Clean_IDs(int minimum, int maximum)
{
    const Range range = normalised(minimum, maximum);
    SQLExec(QStringLiteral("DELETE FROM Seqüências\n"
                           "WHERE (Tipo = :Tipo) AND (ID BETWEEN :MINID AND :MAXID) AND (DataHora < :Limite)\n"
                           "  AND (ID < (SELECT MAX(S.ID) FROM Seqüências S WHERE (S.Tabela = Seqüências.Tabela)"
                           " AND (S.Tipo = :Tipo) AND (S.ID BETWEEN :MINID AND :MAXID)))"),
            QVariantList{kKeyClaim, range.minimum, range.maximum, QVariant::fromValue(ServerNow() - kStaleClaimAge)});
}

// =============================================================================================
// Clocks and the guarded save

TDateTime ServerNow()
{
    if (g_serverClock) return g_serverClock();
    return Funcoes::VarAsDateTime(QueryServer(SrvNow()));
}

void SetServerClock(std::function<TDateTime()> clock)
{
    g_serverClock = std::move(clock);
    g_lastClockCheck = TDateTime();
}

void AssertDateTime()
{
    const TDateTime now = TDateTime::now();
    if (std::abs(now - g_lastClockCheck) < kClockCheckInterval) return;   // never true before the first check
    const TDateTime server = ServerNow();
    if (std::abs(server - now) > kClockTolerance)
        Funcoes::MyException(
            QStringLiteral("Desculpe, há uma diferença superior a 1 hora entre a data e hora deste computador e a do servidor '") +
            defaultConnection().DataSource() + QStringLiteral("' ") +
            Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), server) +
            QStringLiteral(".\r\n\r\nPor favor, ajuste o horário do seu computador\r\n"
                           "dando um duplo clique no relógio que aparece no canto inferior direito do monitor."));
    g_lastClockCheck = now;
}

void AssertTransaction()
{
    AssertDateTime();
    ExecutePendings();
    if (defaultConnection().InTransaction()) Funcoes::MyException(kPendingSave);
}

void ExecutePendings() {}

QString PrepareCommand(const QString &sql)
{
    QString text = sql;
    return text.replace(u'"', u'\'');
}

// =============================================================================================
// Nested transactions

void MyBeginTransaction()
{
    TConnection &connection = defaultConnection();
    // Inside a nest the connection is always in a transaction; when it is not, the nest was
    // left without its rollback (or its transaction ended under it) and starts afresh rather
    // than running every later save without a transaction.
    if (g_depth <= 0 || !connection.InTransaction()) {
        g_depth = 0;
        g_outer = connection.InTransaction();
        g_failed = false;
    }
    if (g_depth == 0 && !g_outer) connection.BeginTransaction();
    ++g_depth;
}

void MyCommitTransaction()
{
    if (g_depth == 1) {
        TConnection &connection = defaultConnection();
        if (g_failed) {
            g_depth = 0;
            g_failed = false;
            if (!g_outer) connection.Rollback();
            Funcoes::MyException(kSaveUndone);
        }
        // A failed commit keeps the depth: the caller's rollback then ends the transaction.
        if (!g_outer) connection.Commit();
    }
    --g_depth;
}

void MyRollBackTransaction()
{
    const int depth = g_depth--;
    if (depth > 1) {
        g_failed = true;
    } else if (depth == 1) {
        g_failed = false;
        if (!g_outer) defaultConnection().Rollback();
    }
}

void MyFinallyTransaction() { MyRollBackTransaction(); }

int TransactionDepth() { return g_depth; }

TTransacao::TTransacao() { MyBeginTransaction(); }

TTransacao::~TTransacao()
{
    if (ended_) return;
    try {
        MyRollBackTransaction();
    } catch (...) {
        // the failure that left the scope matters more than a rollback that could not run
    }
}

namespace {

// Commits one nested level for a scope: a commit that failed leaves the level open, and the
// scope's end then rolls it back.
void commitDoNivel(bool &ended)
{
    ended = true;
    try {
        MyCommitTransaction();
    } catch (...) {
        ended = g_depth != 1;
        throw;
    }
}

} // namespace

void TTransacao::Commit() { commitDoNivel(ended_); }

struct TPontoDeRetorno::TEstado {
    TConnection &conexao;
    TConnection::TToleratedFailures toleradas;
    int nivel;        // the nest's depth with this level begun
    bool falhou;      // whether the nest had failed before this level
    QString nome;
    explicit TEstado(TConnection &c) : conexao(c), toleradas(c), nivel(g_depth), falhou(g_failed) {}
};

TPontoDeRetorno::TPontoDeRetorno()
{
    TConnection &conexao = defaultConnection();
    MyBeginTransaction();
    try {
        estado_ = std::make_unique<TEstado>(conexao);
        // One name per depth: a part nested in another keeps its own savepoint.
        estado_->nome = QStringLiteral("gb_retorno_") + QString::number(g_depth);
        conexao.Execute(QStringLiteral("SAVEPOINT ") + estado_->nome);
    } catch (...) {
        estado_.reset();
        MyRollBackTransaction();
        throw;
    }
}

TPontoDeRetorno::~TPontoDeRetorno()
{
    if (ended_) return;
    try {
        if (liberado_) {
            MyRollBackTransaction();
            return;
        }
        const int nivel = estado_->nivel;
        const bool falhou = estado_->falhou;
        try {
            estado_->conexao.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + estado_->nome);
            estado_->conexao.Execute(QStringLiteral("RELEASE SAVEPOINT ") + estado_->nome);
        } catch (...) {
            // The part could not be undone alone: the whole transaction goes.
            estado_.reset();
            g_depth = nivel;
            MyRollBackTransaction();
            return;
        }
        estado_.reset();
        // The part's work is gone, and with it whatever its nested levels marked.
        g_depth = nivel;
        g_failed = falhou;
        if (nivel > 1) --g_depth;
        else MyRollBackTransaction();   // a transaction of its own, with nothing left in it
    } catch (...) {
        // the failure that left the scope matters more than a rollback that could not run
    }
}

void TPontoDeRetorno::Commit()
{
    estado_->conexao.Execute(QStringLiteral("RELEASE SAVEPOINT ") + estado_->nome);
    liberado_ = true;
    estado_.reset();
    commitDoNivel(ended_);
}

} // namespace DataBase
