// Identifier claims, the clock check and the nested transactions of the default connection,
// on both engines; two processes claiming from one range at once.

#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace DataBase;

namespace {

const QString kProdutos = QStringLiteral("Produtos");

struct Claim {
    const char *table;
    int id;
    double ageDays;   // how long ago it was made
};

class DataBaseTransacoes : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        if (IsSkipped() || HasFatalFailure()) return;
        createClaims();
        conn().Execute(QStringLiteral("CREATE TABLE Produtos (Código INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(30))"));
        SetServerClock({});
    }
    void TearDown() override
    {
        SetServerClock({});
        DatabaseTest::TearDown();
    }

    void createClaims(const QString &extra = {})
    {
        conn().Execute(QStringLiteral("CREATE TABLE Seqüências (Tabela VARCHAR(60) NOT NULL, Tipo CHAR(1) NOT NULL, "
                                      "ID INTEGER NOT NULL, DataHora %1, PRIMARY KEY (Tabela, Tipo, ID)%2)")
                           .arg(isPostgres() ? QStringLiteral("TIMESTAMP(3)") : QStringLiteral("TIMESTAMP"), extra));
    }

    void addClaims(const std::vector<Claim> &claims)
    {
        for (const Claim &c : claims)
            conn().Execute(QStringLiteral("INSERT INTO Seqüências (Tabela, Tipo, ID, DataHora) VALUES (:T, 'S', :ID, :D)"),
                           {QString::fromUtf8(c.table), c.id, QVariant::fromValue(TDateTime::now() - c.ageDays)});
    }

    void addRows(const std::vector<int> &keys)
    {
        for (int key : keys) conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (:C)"), {key});
    }

    // "Tabela:ID" of every claim, in order.
    static QStringList claimsOn(TConnection &c)
    {
        QStringList list;
        for (const auto &row : c.Select(QStringLiteral("SELECT Tabela, ID FROM Seqüências ORDER BY Tabela, ID")).rows)
            list << row[0].toString() + u':' + QString::number(row[1].toInt());
        return list;
    }
    QStringList claims() { return claimsOn(conn()); }

    static int produtosOn(TConnection &c)
    {
        return c.Select(QStringLiteral("SELECT COUNT(*) FROM Produtos")).rows.first().first().toInt();
    }

    void reset()
    {
        conn().Execute(QStringLiteral("DELETE FROM Seqüências"));
        conn().Execute(QStringLiteral("DELETE FROM Produtos"));
    }
};

QStringList names(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *s : items) list << QString::fromUtf8(s);
    return list;
}

} // namespace

TEST(DataBaseTransacoesTexto, PrepareCommandTurnsDoubleQuotesIntoSingle)
{
    EXPECT_EQ(PrepareCommand(QStringLiteral(R"(SELECT * FROM T WHERE Nome = "Zé" AND X = "")")),
              QStringLiteral("SELECT * FROM T WHERE Nome = 'Zé' AND X = ''"));
}

// ---------------------------------------------------------------------------------------------
// New_ID

TEST_P(DataBaseTransacoes, NewIdClaimsWithinTheRangeAndNeverTouchOtherRanges)
{
    const QString exhausted =
        QStringLiteral("Desculpe, a seqüência máxima para a tabela 'Produtos' foi alcançada, não é possível continuar.");
    const struct Case {
        const char *name;
        std::vector<Claim> claims;
        std::vector<int> rows;             // keys of Produtos in use
        const char *keyField;
        int minimum, maximum;
        std::vector<int> expected;         // results of successive calls
        bool thenExhausted;                // one more call raises the exhaustion message
        QStringList after;                 // every claim afterwards
    } cases[] = {
        {"empty table, maximum 0", {}, {}, "", 1, 0, {1, 2}, false, names({"Produtos:1", "Produtos:2"})},
        {"minimum 0 is 1", {}, {}, "", 0, 0, {1}, false, names({"Produtos:1"})},
        {"a range without claims starts at its minimum and deletes nothing",
         {{"Produtos", 5, 0}, {"Produtos", 5000, 2}, {"Vendas", 1500, 2}}, {}, "", 1000, 2000, {1000, 1001}, false,
         names({"Produtos:5", "Produtos:1000", "Produtos:1001", "Produtos:5000", "Vendas:1500"})},
        {"continues above the highest claim of its own range",
         {{"Produtos", 1000, 2}, {"Produtos", 1007, 2}, {"Produtos", 2500, 0}}, {}, "", 1000, 2000, {1008}, false,
         names({"Produtos:1000", "Produtos:1007", "Produtos:1008", "Produtos:2500"})},
        {"keys in use are passed over and keep their claims", {}, {1000, 1001}, "Código", 1000, 2000, {1002}, false,
         names({"Produtos:1000", "Produtos:1001", "Produtos:1002"})},
        {"the maximum is never handed out", {}, {}, "", 1, 3, {1, 2}, true, names({"Produtos:1", "Produtos:2"})},
        {"exhausted: only the stale claims of its own range are given back",
         {{"Produtos", 900, 2}, {"Produtos", 1000, 2}, {"Produtos", 1001, 2}, {"Produtos", 1002, 2}, {"Produtos", 5000, 2}},
         {}, "", 1000, 1003, {1000}, false, names({"Produtos:900", "Produtos:1000", "Produtos:5000"})},
        {"exhausted with every key in use fails",
         {{"Produtos", 1000, 2}, {"Produtos", 1001, 2}, {"Produtos", 1002, 2}, {"Produtos", 5000, 2}},
         {1000, 1001, 1002}, "Código", 1000, 1003, {}, true,
         names({"Produtos:1000", "Produtos:1001", "Produtos:1002", "Produtos:5000"})},
        {"exhausted by fresh claims fails: another workstation may be using them",
         {{"Produtos", 1000, 0}, {"Produtos", 1001, 0.5}, {"Produtos", 1002, 0}}, {}, "", 1000, 1003, {}, true,
         names({"Produtos:1000", "Produtos:1001", "Produtos:1002"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        addClaims(c.claims);
        addRows(c.rows);
        for (int expected : c.expected)
            EXPECT_EQ(New_ID(kProdutos, QString::fromUtf8(c.keyField), c.minimum, c.maximum), expected);
        if (c.thenExhausted) {
            EXPECT_EQ(MessageOf([&] { New_ID(kProdutos, QString::fromUtf8(c.keyField), c.minimum, c.maximum); }), exhausted);
        }
        EXPECT_EQ(claims(), c.after);
    }
}

TEST_P(DataBaseTransacoes, GetIdAndSeqIdClaimLikeNewId)
{
    addClaims({{"Produtos", 41, 0}});
    EXPECT_EQ(Get_ID(kProdutos, QString(), 1, 100), 42);
    EXPECT_EQ(Seq_ID(kProdutos, QString(), 1, 100), 43);
}

TEST_P(DataBaseTransacoes, NewSeqMeansTakenOnlyForAClaimedNumber)
{
    EXPECT_TRUE(New_SEQ(kProdutos, QStringLiteral("S"), 7));
    EXPECT_FALSE(New_SEQ(kProdutos, QStringLiteral("S"), 7));
    EXPECT_TRUE(New_SEQ(QStringLiteral("Vendas"), QStringLiteral("S"), 7));

    // Any other failure reaches the caller instead of sending New_ID up the range.
    conn().Execute(QStringLiteral("DROP TABLE Seqüências"));
    createClaims(QStringLiteral(", CHECK (ID <> 13)"));
    addClaims({{"Produtos", 10, 0}, {"Produtos", 11, 0}, {"Produtos", 12, 0}});
    EXPECT_THROW(New_ID(kProdutos, QString(), 10, 100), EDatabaseError);
    EXPECT_EQ(claims(), names({"Produtos:10", "Produtos:11", "Produtos:12"}));

    conn().Close();
    EXPECT_THROW(New_SEQ(kProdutos, QStringLiteral("S"), 20), EDatabaseError);
}

TEST_P(DataBaseTransacoes, ATakenNumberDoesNotSpoilTheCallersTransaction)
{
    addClaims({{"Produtos", 1, 0}});
    MyBeginTransaction();
    EXPECT_FALSE(New_SEQ(kProdutos, QStringLiteral("S"), 1));
    const int id = New_ID(kProdutos, QString(), 1, 0);
    conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (:C)"), {id});
    MyCommitTransaction();

    auto other = db().connect();
    EXPECT_EQ(produtosOn(*other), 1);
    EXPECT_EQ(claimsOn(*other), names({"Produtos:1", "Produtos:2"}));
}

TEST_P(DataBaseTransacoes, CancelIdGivesBackAllButTheLastClaim)
{
    addClaims({{"Produtos", 1, 0}});
    Cancel_ID(kProdutos, 1);
    EXPECT_EQ(claims(), names({"Produtos:1"}));

    addClaims({{"Produtos", 2, 0}});
    Cancel_ID(kProdutos, 2);
    EXPECT_EQ(claims(), names({"Produtos:1"}));
    EXPECT_EQ(New_ID(kProdutos, QString(), 1, 0), 2);
}

TEST_P(DataBaseTransacoes, CleanIdsRemovesDayOldClaimsOfItsRangeOnly)
{
    addClaims({{"Produtos", 900, 2},     // another branch, below
               {"Produtos", 1000, 2},    // stale
               {"Produtos", 1001, 0},    // fresh
               {"Produtos", 1002, 2},    // stale but the highest of the range for Produtos
               {"Produtos", 5000, 2},    // another branch, above
               {"Produtos", 5001, 2},
               {"Vendas", 1400, 2},
               {"Vendas", 1500, 2}});
    Clean_IDs(1000, 2000);
    EXPECT_EQ(claims(), names({"Produtos:900", "Produtos:1001", "Produtos:1002", "Produtos:5000", "Produtos:5001",
                               "Vendas:1500"}));
    // The kept highest claim makes the next claim of the range continue above it.
    EXPECT_EQ(New_ID(kProdutos, QString(), 1000, 2000), 1003);
}

// Two processes, each with its own connection, claim from one range at the same time.
TEST_P(DataBaseTransacoes, TwoProcessesNeverReceiveTheSameNumber)
{
    constexpr int perProcess = 500;
    const std::vector<Claim> others = {{"Produtos", 900, 2}, {"Produtos", 5000, 2}, {"Vendas", 1500, 2}};
    addClaims(others);
    const QString connectionString = db().connectionString();

    struct Child {
        pid_t pid;
        int fd;
    };
    std::vector<Child> children;
    for (int n = 0; n < 2; ++n) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            int status = 0;
            try {
                TConnection c(connectionString);
                c.Open();
                TConnection::SetDefault(&c);
                for (int i = 0; i < perProcess; ++i) {
                    const int id = New_ID(kProdutos, QString(), 1000, 3000);
                    if (write(fds[1], &id, sizeof id) != sizeof id) status = 3;
                }
                c.Close();
            } catch (const std::exception &e) {
                fprintf(stderr, "claim worker: %s\n", e.what());
                status = 2;
            }
            _exit(status);
        }
        close(fds[1]);
        children.push_back({pid, fds[0]});
    }

    // Bounded: a worker that hangs is killed rather than stalling the suite.
    for (int waited = 0; waited < 6000; ++waited) {
        bool running = false;
        for (Child &child : children) {
            int status = 0;
            if (child.pid > 0 && waitpid(child.pid, &status, WNOHANG) == child.pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
                child.pid = 0;
            }
            running |= child.pid > 0;
        }
        if (!running) break;
        usleep(20000);
    }
    for (Child &child : children)
        if (child.pid > 0) {
            ADD_FAILURE() << "claim worker did not finish";
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }

    QSet<int> all;
    for (const Child &child : children) {
        std::vector<int> ids(perProcess + 1);
        const ssize_t bytes = read(child.fd, ids.data(), ids.size() * sizeof(int));
        close(child.fd);
        EXPECT_EQ(bytes, ssize_t(perProcess * sizeof(int)));
        for (int i = 0; i < bytes / ssize_t(sizeof(int)); ++i) {
            EXPECT_TRUE(ids[i] >= 1000 && ids[i] < 3000) << ids[i];
            EXPECT_FALSE(all.contains(ids[i])) << "handed out twice: " << ids[i];
            all.insert(ids[i]);
        }
    }
    EXPECT_EQ(all.size(), 2 * perProcess);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Seqüências WHERE Tabela = 'Produtos' AND ID BETWEEN 1000 AND 2999"))
                  .rows.first().first().toInt(),
              2 * perProcess);
    const QStringList after = claims();
    for (const char *other : {"Produtos:900", "Produtos:5000", "Vendas:1500"})
        EXPECT_TRUE(after.contains(QString::fromUtf8(other))) << other;
}

// ---------------------------------------------------------------------------------------------
// Nested transactions

TEST_P(DataBaseTransacoes, NestedBeginsAndCommitsAreOneTransaction)
{
    auto other = db().connect();
    MyBeginTransaction();
    MyBeginTransaction();
    conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));
    MyCommitTransaction();
    EXPECT_TRUE(conn().InTransaction());
    EXPECT_EQ(produtosOn(*other), 0);
    MyCommitTransaction();
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(produtosOn(*other), 1);
    EXPECT_EQ(TransactionDepth(), 0);
}

TEST_P(DataBaseTransacoes, ARollbackInsideUndoesTheWholeTransaction)
{
    const QString undone = QStringLiteral("Desculpe, a gravação não foi concluída: uma de suas etapas falhou e nada foi gravado.");
    const struct {
        const char *name;
        bool outerCommits;   // the outer level tries to commit after the inner rollback
    } cases[] = {{"outer rolls back", false}, {"outer commits", true}};
    auto other = db().connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MyBeginTransaction();
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));
        MyBeginTransaction();
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (2)"));
        MyRollBackTransaction();
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (3)"));   // the outer goes on
        if (c.outerCommits) {
            EXPECT_EQ(MessageOf(MyCommitTransaction), undone);
        } else {
            MyRollBackTransaction();
        }
        EXPECT_FALSE(conn().InTransaction());
        EXPECT_EQ(TransactionDepth(), 0);
        EXPECT_EQ(produtosOn(conn()), 0);
        EXPECT_EQ(produtosOn(*other), 0);
    }

    // The scope guard: an inner failure leaves nothing behind.
    EXPECT_THROW(
        {
            TTransacao outer;
            conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));
            {
                TTransacao inner;
                conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));   // duplicate key
                inner.Commit();
            }
            outer.Commit();
        },
        EDatabaseError);
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(TransactionDepth(), 0);
    EXPECT_EQ(produtosOn(*other), 0);

    {
        TTransacao outer;
        {
            TTransacao inner;
            conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));
            inner.Commit();
        }
        outer.Commit();
    }
    EXPECT_EQ(produtosOn(*other), 1);
    EXPECT_EQ(TransactionDepth(), 0);
}

// A part under a savepoint that fails (here a nested writer's duplicate key) undoes its own work
// only: what the transaction did before it, and after it, is committed; a part that succeeds
// is kept. Alone, the part is a transaction of its own.
TEST_P(DataBaseTransacoes, AFailedPartUndoesOnlyItsOwnWork)
{
    auto other = db().connect();
    const auto parte = [&](std::initializer_list<int> keys) {
        try {
            TPontoDeRetorno ponto;
            TTransacao escritor;
            for (int key : keys) conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (:C)"), {key});
            escritor.Commit();
            ponto.Commit();
            return true;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.kind(), EDatabaseError::UniqueViolation);
            return false;
        }
    };
    const auto keys = [&](TConnection &c) {
        QList<int> list;
        for (const auto &row : c.Select(QStringLiteral("SELECT Código FROM Produtos ORDER BY Código")).rows)
            list << row[0].toInt();
        return list;
    };

    {
        TTransacao transacao;
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));
        EXPECT_FALSE(parte({2, 1}));   // 2 goes with the refused 1
        EXPECT_TRUE(conn().InTransaction());
        EXPECT_EQ(TransactionDepth(), 1);
        EXPECT_TRUE(parte({3}));
        {
            TPontoDeRetorno externo;
            EXPECT_FALSE(parte({4, 3}));   // a part inside a part
            conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (5)"));
            externo.Commit();
        }
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (6)"));
        EXPECT_EQ(produtosOn(*other), 0);
        transacao.Commit();
    }
    EXPECT_EQ(keys(*other), (QList<int>{1, 3, 5, 6}));
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(TransactionDepth(), 0);

    // Alone: a transaction of its own, committed or rolled back whole.
    EXPECT_FALSE(parte({7, 1}));
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(TransactionDepth(), 0);
    EXPECT_TRUE(parte({8}));
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(keys(*other), (QList<int>{1, 3, 5, 6, 8}));

    // A part left without Commit and without a failure is undone too.
    {
        TTransacao transacao;
        {
            TPontoDeRetorno ponto;
            conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (9)"));
        }
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (10)"));
        transacao.Commit();
    }
    EXPECT_EQ(keys(*other), (QList<int>{1, 3, 5, 6, 8, 10}));
    EXPECT_EQ(TransactionDepth(), 0);
}

TEST_P(DataBaseTransacoes, TheCallersTransactionIsLeftToTheCaller)
{
    auto other = db().connect();
    conn().BeginTransaction();
    MyBeginTransaction();
    MyBeginTransaction();
    conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));
    MyCommitTransaction();
    MyCommitTransaction();
    EXPECT_TRUE(conn().InTransaction());
    EXPECT_EQ(produtosOn(*other), 0);

    MyBeginTransaction();
    conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (2)"));
    MyRollBackTransaction();
    EXPECT_TRUE(conn().InTransaction());
    EXPECT_EQ(produtosOn(conn()), 2);

    conn().Rollback();
    EXPECT_EQ(produtosOn(conn()), 0);
    EXPECT_EQ(TransactionDepth(), 0);
}

TEST_P(DataBaseTransacoes, CommitThenFinallyAndALostNestStartAfresh)
{
    auto other = db().connect();
    MyBeginTransaction();
    conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (1)"));
    MyCommitTransaction();
    MyFinallyTransaction();
    EXPECT_EQ(TransactionDepth(), -1);
    EXPECT_EQ(produtosOn(*other), 1);

    // A nest whose transaction ended under it (no rollback call reached it) does not keep
    // later saves out of a transaction.
    MyBeginTransaction();
    conn().Rollback();
    MyBeginTransaction();
    EXPECT_TRUE(conn().InTransaction());
    conn().Execute(QStringLiteral("INSERT INTO Produtos (Código) VALUES (2)"));
    EXPECT_EQ(produtosOn(*other), 1);
    MyCommitTransaction();
    EXPECT_EQ(produtosOn(*other), 2);
    EXPECT_EQ(TransactionDepth(), 0);
}

TEST_P(DataBaseTransacoes, AssertTransactionRefusesASaveWhileOneIsPending)
{
    SetServerClock([] { return TDateTime::now(); });
    AssertTransaction();
    MyBeginTransaction();
    EXPECT_EQ(MessageOf(AssertTransaction), QStringLiteral("Desculpe, há uma gravação de dados pendente."));
    MyRollBackTransaction();
    AssertTransaction();
}

// ---------------------------------------------------------------------------------------------
// The clock check

TEST_P(DataBaseTransacoes, AssertDateTimeComparesWithTheServersClock)
{
    const struct {
        int minutes;   // the server's clock ahead of this computer's
        bool fails;
    } cases[] = {{61, true}, {-61, true}, {59, false}, {-59, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.minutes);
        const TDateTime server = TDateTime::now() + c.minutes / 1440.0;
        int asked = 0;
        SetServerClock([&] {
            ++asked;
            return server;
        });
        const QString expected =
            QStringLiteral("Desculpe, há uma diferença superior a 1 hora entre a data e hora deste computador e a do servidor '") +
            conn().DataSource() + QStringLiteral("' ") +
            server.toQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
            QStringLiteral(".\r\n\r\nPor favor, ajuste o horário do seu computador\r\n"
                           "dando um duplo clique no relógio que aparece no canto inferior direito do monitor.");
        EXPECT_EQ(MessageOf(AssertDateTime), c.fails ? expected : NoError);
        // A passed check is not repeated within 30 minutes; a failed one is.
        EXPECT_EQ(MessageOf(AssertDateTime), c.fails ? expected : NoError);
        EXPECT_EQ(asked, c.fails ? 2 : 1);
    }
    SetServerClock({});
    EXPECT_LT(std::abs(ServerNow() - TDateTime::now()), 1.0);   // the server's own clock is read
}

INSTANTIATE_ENGINES(DataBaseTransacoes);
