#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/db/Conexao.h"
#include "core/db/FuncoesServidor.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString openError(const QString &connectionString, EDatabaseError::Kind *kind = nullptr)
{
    TConnection c(connectionString);
    try {
        c.Open();
    } catch (const EDatabaseError &e) {
        if (kind) *kind = e.kind();
        EXPECT_FALSE(c.Connected());
        return e.message();
    }
    return QStringLiteral("<opened>");
}

} // namespace

TEST(ConexaoProvider, RecognisesNamesAndConnectionStrings)
{
    const struct { const char *text; TProvider expected; } cases[] = {
        {"Provider=SQLite;Data Source=/tmp/x.db", prSQLite},
        {"provider=sqlite", prSQLite},
        {"QSQLITE", prSQLite},
        {"Data Source=h;Provider=PostgreSQL;Initial Catalog=d", prPostgreSQL},
        {"qpsql", prPostgreSQL},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", prJet},
        {"Provider=SQLOLEDB.1;Data Source=srv", prSqlServer},
        {"MSDASQL", prOther},
        {"Provider=SQLite3", prOther},
        {"", prOther},
    };
    for (const auto &c : cases) EXPECT_EQ(ProviderOf(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ConexaoOpen, FailuresGiveTheirMessages)
{
    EDatabaseError::Kind kind = EDatabaseError::Other;
    EXPECT_EQ(openError(QStringLiteral("Provider=Oracle;Data Source=x"), &kind),
              QStringLiteral("Desculpe, o provedor 'Oracle' não é reconhecido pelo sistema."));

    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/não-existe");
    EXPECT_EQ(openError(QStringLiteral("Provider=SQLite;Data Source=%1/dados.db").arg(missing), &kind),
              QStringLiteral("Desculpe, a pasta '%1' do banco de dados '%1/dados.db' não existe.\n"
                             "Crie a pasta ou corrija o caminho do banco de dados no arquivo System.ini.").arg(missing));
    EXPECT_EQ(kind, EDatabaseError::ConnectionFailure);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing is created for a refused file";

    // a relative Data Source is named in full
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString relative = openError(QStringLiteral("Provider=SQLite;Data Source=não-existe/dados.db"));
    const QString expected = QStringLiteral("'%1/não-existe/dados.db'").arg(QDir::currentPath());
    QDir::setCurrent(previous);
    EXPECT_TRUE(relative.contains(expected)) << relative.toStdString();

    // port 1 on the local host: nothing listens there
    const QString text = openError(QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=y"), &kind);
    EXPECT_EQ(text, QStringLiteral("Desculpe, não foi possível conectar ao servidor '127.0.0.1:1': o servidor não está no ar ou "
                                   "não aceita conexões na porta 1."));
    if (!qEnvironmentVariableIsEmpty("PGHOST")) {
        // the server of the tests: a database and a role it does not have
        const QString server = QStringLiteral("%1:%2").arg(qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT", QStringLiteral("5432")));
        const QString user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
        EXPECT_EQ(openError(QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=gb_nao_existe;User ID=%2").arg(server, user)),
                  QStringLiteral("Desculpe, não foi possível conectar ao servidor '%1': o banco de dados 'gb_nao_existe' não existe "
                                 "no servidor.").arg(server));
        // A server that trusts this computer says the user is missing; one that asks for
        // passwords never tells whether a user exists: it asks for the password, or refuses
        // the one found.
        const QString prefix = QStringLiteral("Desculpe, não foi possível conectar ao servidor '%1': ").arg(server);
        const QStringList honest = {
            prefix + QStringLiteral("o usuário 'gb_ninguem' não existe no servidor."),
            prefix + QStringLiteral("o servidor pede a senha do usuário 'gb_ninguem' e nenhuma foi encontrada. Guarde-a no "
                                    "arquivo ~/.pgpass (ou na variável PGPASSWORD)."),
            prefix + QStringLiteral("a senha do usuário 'gb_ninguem' foi recusada. Confira a senha guardada no arquivo "
                                    "~/.pgpass (ou na variável PGPASSWORD)."),
        };
        const QString nobody =
            openError(QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=postgres;User ID=gb_ninguem").arg(server));
        EXPECT_TRUE(honest.contains(nobody)) << nobody.toStdString();
    }
    EXPECT_EQ(kind, EDatabaseError::ConnectionFailure);
}

TEST(ConexaoParametros, NamesInOrderOfFirstAppearance)
{
    const struct { const char *sql; QStringList names; } cases[] = {
        {"SELECT * FROM T WHERE Código = :Código AND X = :KCódigo", {"Código", "KCódigo"}},
        {"UPDATE T SET A = :A, B = :b WHERE A = :a", {"A", "b"}},
        {"SELECT ':Não', \"col:x\", 'it''s :y' FROM T WHERE Z = :Z", {"Z"}},
        {"SELECT Valor::numeric(19,4), :P::text FROM T", {"P"}},
        {"SELECT 1 -- :Comentário\n, /* :Outro */ :Real_1", {"Real_1"}},
        {"SELECT $$ :dentro $$, $f$ :x $f$, :fora", {"fora"}},
        {"SELECT '10:30', 5", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(TConnection::ParameterNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

class ConexaoDb : public DatabaseTest {
protected:
    void createTable()
    {
        conn().Execute(isPostgres()
            ? QStringLiteral("CREATE TABLE Itens (Código INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                             "Nome VARCHAR(60) UNIQUE, Valor NUMERIC(19,4), Data TIMESTAMP(3), Ativo SMALLINT, Nota TEXT)")
            : QStringLiteral("CREATE TABLE Itens (Código INTEGER PRIMARY KEY, "
                             "Nome VARCHAR(60) UNIQUE, Valor NUMERIC(19,4), Data TIMESTAMP(3), Ativo SMALLINT, Nota TEXT)"));
    }
};

TEST_P(ConexaoDb, RefusalsForWantOfARightArePermissao)
{
    createTable();
    // PostgreSQL: a role without rights on the table (insufficient privilege, 42501); SQLite:
    // a database it may only read.
    const QString role = QStringLiteral("gb_sem_direito_%1").arg(QCoreApplication::applicationPid());
    if (isPostgres()) {
        conn().Execute(QStringLiteral("CREATE ROLE ") + role);
        conn().Execute(QStringLiteral("SET ROLE ") + role);
    } else {
        conn().Execute(QStringLiteral("PRAGMA query_only = ON"));
    }
    for (const char *sql : {"INSERT INTO Itens (Nome) VALUES ('x')", "CREATE TABLE Outra (Código INTEGER)"}) {
        try {
            conn().Execute(QString::fromUtf8(sql));
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.kind(), EDatabaseError::Permissao) << sql << ": " << e.what();
            EXPECT_FALSE(e.driverText().isEmpty());
            EXPECT_EQ(e.sql(), QString::fromUtf8(sql));
        }
    }
    if (isPostgres()) {
        conn().Execute(QStringLiteral("RESET ROLE"));
        conn().Execute(QStringLiteral("DROP ROLE ") + role);
    }
}

TEST_P(ConexaoDb, CommandTimeOutCancelsALongStatementOnPostgreSQL)
{
    TConnection c(db().connectionString());
    c.SetCommandTimeout(1);
    c.Open();
    if (!isPostgres()) {
        // SQLite has no statement time-out: the value is kept, nothing else changes.
        EXPECT_EQ(c.CommandTimeout(), 1);
        EXPECT_EQ(c.Select(QStringLiteral("SELECT 1")).rows[0][0].toInt(), 1);
        return;
    }
    EXPECT_EQ(c.Select(QStringLiteral("SHOW statement_timeout")).rows[0][0].toString(), QStringLiteral("1s"));
    EXPECT_THROW(c.Select(QStringLiteral("SELECT pg_sleep(3)")), EDatabaseError);
    c.SetCommandTimeout(0);   // applied at once on an open connection
    EXPECT_EQ(c.Select(QStringLiteral("SHOW statement_timeout")).rows[0][0].toString(), QStringLiteral("0"));
}

TEST_P(ConexaoDb, ValuesRoundTripInTheProgramsTypes)
{
    createTable();
    const struct { Currency valor; TDateTime data; bool ativo; QString nome; } cases[] = {
        {Currency::fromString(QStringLiteral("9999999999.9999")), TDateTime::encode(2024, 2, 29, 23, 59, 59, 999), true,
         QStringLiteral("Ação de graças ÇÃO")},
        {Currency::fromString(QStringLiteral("-0.0001")), TDateTime::encode(1900, 1, 1), false, QStringLiteral("x")},
        {Currency::fromString(QStringLiteral("12.3456")), TDateTime::encode(2079, 6, 6, 12, 0, 0, 1), true, QStringLiteral("ü€")},
    };
    for (const auto &c : cases) {
        const TSqlRows ins = conn().Select(
            QStringLiteral("INSERT INTO Itens (Nome, Valor, Data, Ativo) VALUES (:Nome, :Valor, :Data, :Ativo) RETURNING Código"),
            {c.nome, QVariant::fromValue(c.valor), QVariant::fromValue(c.data), c.ativo});
        ASSERT_EQ(ins.rows.size(), 1);
        const QVariant key = ins.rows[0][0];
        EXPECT_GT(key.toInt(), 0);

        const TSqlRows r = conn().Select(QStringLiteral("SELECT Código, Nome, Valor, Data, Ativo, Nota FROM Itens WHERE Código = :K"), {key});
        ASSERT_EQ(r.rows.size(), 1);
        const auto &row = r.rows[0];
        EXPECT_EQ(row[r.indexOf(QStringLiteral("NOME"))].toString(), c.nome);
        EXPECT_EQ(row[r.indexOf(QStringLiteral("valor"))].value<Currency>(), c.valor) << row[2].toString().toStdString();
        EXPECT_EQ(row[3].value<TDateTime>().toQDateTime(), c.data.toQDateTime());
        EXPECT_EQ(row[4].toBool(), c.ativo);
        EXPECT_TRUE(row[5].isValid() && row[5].isNull());

        EXPECT_EQ(r.columns[0].type, TFieldType::Integer);
        EXPECT_EQ(r.columns[1].type, TFieldType::String);
        EXPECT_EQ(r.columns[1].size, 60);
        EXPECT_EQ(r.columns[2].type, TFieldType::Currency);
        EXPECT_EQ(r.columns[3].type, TFieldType::DateTime);
        EXPECT_EQ(r.columns[5].type, TFieldType::Memo);
        if (!isPostgres()) {
            EXPECT_EQ(r.columns[1].table, QStringLiteral("Itens"));
        }
    }
    // a Null parameter and a repeated name binding one value twice
    EXPECT_EQ(conn().Execute(QStringLiteral("UPDATE Itens SET Nota = :Nota, Valor = :Valor WHERE Valor = :Valor OR Nota IS NOT DISTINCT FROM :Nota"),
                             {QVariant(), QVariant::fromValue(Currency::fromString(QStringLiteral("12.3456")))}),
              3);
}

TEST_P(ConexaoDb, ExpressionsAndCastsAreTypedByTheirValues)
{
    createTable();
    conn().Execute(QStringLiteral("INSERT INTO Itens (Nome, Valor) VALUES ('a', 1.5), ('b', 2.25)"));
    const QString sql = isPostgres()
        ? QStringLiteral("SELECT COUNT(*) AS N, SUM(Valor) AS Total, :Texto::text AS T FROM Itens")
        : QStringLiteral("SELECT COUNT(*) AS N, SUM(Valor) AS Total, :Texto AS T FROM Itens");
    const TSqlRows r = conn().Select(sql, {QStringLiteral("olá")});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toInt(), 2);
    // SQLite's sum of NUMERIC affinity values is a double; PostgreSQL's a numeric
    if (isPostgres()) EXPECT_EQ(r.rows[0][1].value<Currency>(), Currency::fromString(QStringLiteral("3.75")));
    else EXPECT_EQ(r.rows[0][1].toDouble(), 3.75);
    EXPECT_EQ(r.rows[0][2].toString(), QStringLiteral("olá"));

    // A column typed by its values takes every row into account: a whole amount first must
    // not cut the fraction of the amounts after it, nor a large number the ones before.
    conn().Execute(QStringLiteral("INSERT INTO Itens (Nome, Valor) VALUES ('c', 10), ('d', 10.25)"));
    const TSqlRows m = conn().Select(QStringLiteral(
        "SELECT CAST(Valor AS NUMERIC(19,4)) AS V, Valor * 0 + 1 AS W FROM Itens WHERE Nome IN ('c', 'd') ORDER BY Nome"));
    ASSERT_EQ(m.rows.size(), 2);
    EXPECT_EQ(Funcoes::VarAsFloat(m.rows[1][0]), 10.25);
    const TSqlRows big = conn().Select(QStringLiteral("SELECT 1 AS N UNION ALL SELECT 5000000000 ORDER BY 1"));
    EXPECT_EQ(big.rows[1][0].toLongLong(), 5000000000LL);
}

// The operator reads a Portuguese sentence for the kind of failure, naming the table and the
// field where the engine names them; the statement and the driver's words travel apart, for
// the log and the administrator's viewer.
TEST_P(ConexaoDb, ViolationsAreClassifiedAndToldInPortugueseWithoutTheStatement)
{
    createTable();
    conn().Execute(QStringLiteral("CREATE TABLE Filhos (Código INTEGER PRIMARY KEY, Item INTEGER NOT NULL REFERENCES Itens (Código))"));
    conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (1, 'a')"));
    conn().Execute(QStringLiteral("INSERT INTO Filhos (Código, Item) VALUES (5, 1)"));
    struct Case {
        const char *sql;
        EDatabaseError::Kind kind;
        const char *sentence;   // a fragment of the operator's message
        bool postgresOnly = false;
    };
    const Case cases[] = {
        {"INSERT INTO Itens (Código, Nome) VALUES (2, 'a')", EDatabaseError::UniqueViolation,
         "já existe em Itens um registro com o mesmo Nome, que não pode se repetir"},
        {"INSERT INTO Itens (Código, Nome) VALUES (1, 'b')", EDatabaseError::UniqueViolation,
         "já existe em Itens um registro com o mesmo Código"},
        {"INSERT INTO Filhos (Código, Item) VALUES (1, 99)", EDatabaseError::ForeignKeyViolation,
         "o registro se refere a"},
        {"DELETE FROM Itens WHERE Código = 1", EDatabaseError::ForeignKeyViolation, "não pode ser excluído"},
        {"INSERT INTO Filhos (Código, Item) VALUES (1, NULL)", EDatabaseError::NotNullViolation,
         "o campo Item em Filhos precisa ser preenchido"},
        {"INSERT INTO Itens (Código, Nome) VALUES ('x', 'c')", EDatabaseError::Conversion, "não pôde ser convertido"},
        {"UPDATE Itens SET Nome = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'", EDatabaseError::Conversion,
         "um texto é mais longo do que o seu campo permite", true},
        {"SELEC 1", EDatabaseError::Other, "o banco de dados recusou a operação (erro "},
    };
    for (const auto &c : cases) {
        if (c.postgresOnly && !isPostgres()) continue;
        const QString sql = QString::fromUtf8(c.sql);
        try {
            conn().Execute(sql);
            ADD_FAILURE() << "no error: " << c.sql;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.sql << " → " << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Desculpe, ")));
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.sentence))) << e.message().toStdString();
            EXPECT_EQ(e.sql(), sql);
            // nothing of the statement or of the driver's words reaches the operator
            EXPECT_FALSE(e.driverText().isEmpty()) << c.sql;
            EXPECT_FALSE(e.message().contains(e.driverText())) << e.message().toStdString();
            for (const char *word : {"INSERT", "UPDATE", "DELETE", "SELEC", "VALUES", "constraint", "Key (", "LINE", "syntax"})
                EXPECT_FALSE(e.message().contains(QString::fromUtf8(word))) << word << " in " << e.message().toStdString();
        }
    }
}

// A change of structure the engine refuses while running it (SQLite's driver files such a
// refusal under its connection errors) is a refusal, never told as a lost connection.
TEST_P(ConexaoDb, AStructureChangeTheEngineRefusesIsNoLostConnection)
{
    createTable();
    conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (1, 'a')"));
    try {
        conn().Execute(QStringLiteral("ALTER TABLE Itens ADD COLUMN Quantidade INTEGER NOT NULL"));
        ADD_FAILURE() << "a column without a value for the rows there was added";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.kind(), isPostgres() ? EDatabaseError::NotNullViolation : EDatabaseError::Other) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("conexão"))) << e.message().toStdString();
    }
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows.value(0).value(0).toInt(), 1);
}

TEST_P(ConexaoDb, RolledBackTransactionLeavesNothing)
{
    createTable();
    conn().BeginTransaction();
    EXPECT_TRUE(conn().InTransaction());
    conn().Execute(QStringLiteral("INSERT INTO Itens (Nome) VALUES ('a')"));
    conn().Rollback();
    EXPECT_FALSE(conn().InTransaction());
    auto other = db().connect();
    EXPECT_EQ(other->Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows[0][0].toInt(), 0);
}

// A failed statement inside a transaction undoes only itself, on both engines: a claim that
// loses to another workstation's key is retried in the same transaction, and what came before
// it still commits. PostgreSQL would otherwise abort the whole transaction and turn the COMMIT
// into a silent rollback.
// A caller who catches a failed statement and goes on asks for it: the failure then undoes
// only that statement on both engines. Without it, PostgreSQL gives up the whole transaction,
// and its commit says so instead of reporting a save that did not happen.
TEST_P(ConexaoDb, AFailedStatementInATransactionUndoesOnlyItselfWhereTolerated)
{
    // a kept statement's prepared form is freed without complaint, even after a failure
    static QStringList warnings;
    warnings.clear();
    struct Handler {
        QtMessageHandler previous;
        ~Handler() { qInstallMessageHandler(previous); }
    } handler{qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; })};
    createTable();
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (:C, :N)");
    const auto count = [&](TConnection &c) { return c.Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows[0][0].toInt(); };
    auto other = db().connect();

    conn().BeginTransaction();
    conn().Execute(insert, {1, QStringLiteral("a")});
    {
        TConnection::TToleratedFailures tolerated(conn());
        try {
            conn().Execute(insert, {1, QStringLiteral("b")});
            ADD_FAILURE() << "duplicate key accepted";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.kind(), EDatabaseError::UniqueViolation);
        }
        EXPECT_THROW(conn().Select(QStringLiteral("SELECT Nada FROM Itens")), EDatabaseError);
        // refused while being prepared, before it ever runs
        EXPECT_THROW(conn().Select(QStringLiteral("SELECT Nada FROM Itens WHERE Código = :C"), {1}), EDatabaseError);
    }
    EXPECT_TRUE(conn().InTransaction());
    conn().Execute(insert, {2, QStringLiteral("c")});
    EXPECT_EQ(count(conn()), 2);
    conn().Commit();
    EXPECT_EQ(count(*other), 2);

    // not tolerated: the same failure
    conn().BeginTransaction();
    conn().Execute(insert, {3, QStringLiteral("d")});
    EXPECT_THROW(conn().Execute(insert, {1, QStringLiteral("e")}), EDatabaseError);
    if (GetParam() == prPostgreSQL) {
        EXPECT_THROW(conn().Execute(insert, {4, QStringLiteral("f")}), EDatabaseError);
        try {
            conn().Commit();
            ADD_FAILURE() << "a given-up transaction reported as saved";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Nada foi gravado"))) << e.message().toStdString();
        }
        EXPECT_FALSE(conn().InTransaction());
        EXPECT_EQ(count(*other), 2);
    } else {
        conn().Commit();
        EXPECT_EQ(count(*other), 3);
    }

    // savepoints of the caller's own still work inside the transaction
    conn().BeginTransaction();
    conn().Execute(QStringLiteral("SAVEPOINT antes"));
    conn().Execute(insert, {5, QStringLiteral("g")});
    conn().Execute(QStringLiteral("ROLLBACK TO SAVEPOINT antes"));
    conn().Commit();
    EXPECT_EQ(count(*other), GetParam() == prPostgreSQL ? 2 : 3);

    // the transaction's very first statement fails (on PostgreSQL it travels with the BEGIN)
    conn().BeginTransaction();
    EXPECT_THROW(conn().Execute(insert, {1, QStringLiteral("i")}), EDatabaseError);
    if (GetParam() == prPostgreSQL) EXPECT_THROW(conn().Commit(), EDatabaseError);
    else conn().Commit();
    // an empty transaction, and one that only reads
    conn().BeginTransaction();
    conn().Commit();
    conn().BeginTransaction();
    EXPECT_EQ(count(conn()), GetParam() == prPostgreSQL ? 2 : 3);
    conn().Rollback();
    EXPECT_FALSE(conn().InTransaction());

    // a connection closed in a given-up transaction lets go of its statements quietly
    conn().BeginTransaction();
    EXPECT_THROW(conn().Execute(insert, {1, QStringLiteral("h")}), EDatabaseError);
    conn().Close();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// A statement run again is only bound and run: the engine compiles its text once per
// connection. A change of structure makes it compile again, on the new structure (PostgreSQL
// refuses to run a kept SELECT * whose columns changed under it).
TEST_P(ConexaoDb, AStatementRunAgainIsPreparedOnce)
{
    createTable();
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (:C, :N)");
    const QString select = QStringLiteral("SELECT * FROM Itens WHERE Código = :C");
    conn().Execute(insert, {1, QStringLiteral("a")});
    EXPECT_EQ(conn().Select(select, {1}).columns.size(), 6);
    const int prepared = conn().PrepareCount();
    conn().BeginTransaction();
    for (int i = 2; i <= 20; ++i) {
        conn().Execute(insert, {i, QStringLiteral("n%1").arg(i)});
        EXPECT_EQ(conn().Select(select, {i}).rows.value(0).value(1).toString(), QStringLiteral("n%1").arg(i));
    }
    conn().Commit();
    const int afterwards = conn().PrepareCount() - prepared;
    // SQLite keeps its transaction statements too; PostgreSQL runs them as they are
    EXPECT_LE(afterwards, 2) << "statements prepared again";

    conn().Execute(QStringLiteral("ALTER TABLE Itens ADD COLUMN Preco INTEGER"));
    conn().Execute(QStringLiteral("UPDATE Itens SET Preco = 7 WHERE Código = 3"));
    TSqlRows r = conn().Select(select, {3});
    ASSERT_EQ(r.columns.size(), 7);
    EXPECT_EQ(r.rows.value(0).value(6).toInt(), 7);

    // another station changes the table: the kept query follows
    auto other = db().connect();
    other->Execute(QStringLiteral("ALTER TABLE Itens ADD COLUMN Custo INTEGER"));
    other->Execute(QStringLiteral("UPDATE Itens SET Custo = 9 WHERE Código = 3"));
    r = conn().Select(select, {3});
    ASSERT_EQ(r.columns.size(), 8);
    EXPECT_EQ(r.columns[7].name.compare(u"Custo", Qt::CaseInsensitive), 0);
    EXPECT_EQ(r.rows.value(0).value(7).toInt(), 9);

    // a text of two statements is refused whole, not run in part
    EXPECT_THROW(conn().Execute(QStringLiteral("UPDATE Itens SET Nome = :N WHERE Código = 3; DELETE FROM Itens"),
                                {QStringLiteral("x")}),
                 EDatabaseError);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows[0][0].toInt(), 20);
}

// A NUL character in a text is refused before anything reaches the database, naming the value.
TEST_P(ConexaoDb, ATextWithANulCharacterIsRefusedNamingItsValue)
{
    createTable();
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (:C, :Nome)");
    EXPECT_EQ(MessageOf([&] { conn().Execute(insert, {1, nul}); }),
              QStringLiteral("Desculpe, o valor de Nome tem um caractere nulo (código 0), que o banco de dados não guarda.\n"
                             "Apague esse caractere e grave de novo."));
    EXPECT_THROW(conn().Select(QStringLiteral("SELECT * FROM Itens WHERE Nome = :Nome"), {nul}), EDatabaseError);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows[0][0].toInt(), 0);
    conn().Execute(insert, {1, QStringLiteral("ab")});   // the statement itself still works
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows[0][0].toInt(), 1);
}

// A database whose default treats a backslash in quotes as an escape: the connection turns
// that off, so a quoted text with a backslash and a quote stays one literal.
TEST_P(ConexaoDb, BackslashesInQuotedTextsAreOrdinaryCharactersOnEveryServerSetting)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite never escapes with backslashes";
    const QString catalog = conn().Catalog();
    conn().Execute(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(catalog));
    auto other = db().connect();
    const QString hostile = QStringLiteral("a\\' ; SELECT 1 --");
    const TSqlRows r = other->Select(QStringLiteral("SELECT '") + QString(hostile).replace(u'\'', QStringLiteral("''")) + u'\'');
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toString(), hostile);
}

// A text or byte array that is null, and a date that is none, are written as nulls, as ever;
// an empty text stays an empty text.
TEST_P(ConexaoDb, NullTextsBytesAndDatesAreWrittenAsNulls)
{
    createTable();
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome, Data, Nota) VALUES (:C, :N, :D, :T)");
    conn().Execute(insert, {1, QVariant(QString()), QVariant(QDateTime()), QVariant(QByteArray())});
    conn().Execute(insert, {2, QStringLiteral(""), QVariant(QDate()), QStringLiteral("")});
    const TSqlRows r = conn().Select(QStringLiteral(
        "SELECT Código, CASE WHEN Nome IS NULL THEN 1 ELSE 0 END, CASE WHEN Data IS NULL THEN 1 ELSE 0 END,"
        " CASE WHEN Nota IS NULL THEN 1 ELSE 0 END FROM Itens WHERE Código = :C"), {1});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][1].toInt(), 1);
    EXPECT_EQ(r.rows[0][2].toInt(), 1);
    EXPECT_EQ(r.rows[0][3].toInt(), 1);
    const TSqlRows e = conn().Select(QStringLiteral(
        "SELECT CASE WHEN Nome = '' THEN 1 ELSE 0 END, CASE WHEN Data IS NULL THEN 1 ELSE 0 END FROM Itens WHERE Código = :C"),
        {2});
    EXPECT_EQ(e.rows.value(0).value(0).toInt(), 1);
    EXPECT_EQ(e.rows.value(0).value(1).toInt(), 1);
}

// A connection serves the thread that opened it; another thread (a backup running beside the
// windows) is refused in words, in release builds too, and works through a connection it
// opened itself.
TEST_P(ConexaoDb, AConnectionServesOnlyTheThreadThatOpenedIt)
{
    createTable();
    const auto refusal = [](const std::function<void()> &use) {
        try {
            use();
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return QStringLiteral("<aceito>");
    };
    QStringList refused;
    std::thread foreign([&] {
        refused << refusal([&] { conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")); })
                << refusal([&] { conn().Execute(QStringLiteral("INSERT INTO Itens (Nome) VALUES ('x')")); })
                << refusal([&] { conn().BeginTransaction(); })
                << refusal([&] { conn().ReturnsRows(QStringLiteral("SELECT 1")); });
    });
    foreign.join();
    const QString expected = QStringLiteral(
        "Desculpe, esta conexão com o banco de dados foi aberta por outra linha de execução do programa "
        "e só pode ser usada por ela.\nUma tarefa em segundo plano deve abrir uma conexão própria.");
    EXPECT_EQ(refused, QStringList(4, expected));
    EXPECT_FALSE(conn().InTransaction());

    int counted = -1;
    QString failure;
    const QString connectionString = db().connectionString();
    std::thread own([&] {
        try {
            TConnection c(connectionString);
            c.Open();
            c.Execute(QStringLiteral("INSERT INTO Itens (Nome) VALUES (:N)"), {QStringLiteral("da tarefa")});
            counted = c.Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows[0][0].toInt();
        } catch (const Exception &e) {
            failure = e.message();
        }
    });
    own.join();
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT Nome FROM Itens")).rows.value(0).value(0).toString(),
              QStringLiteral("da tarefa")) << "the main thread still uses its own";
}

// A row that fails while the rows are being read fails the whole read: returning the rows
// before it would pass a cut result off as complete.
TEST_P(ConexaoDb, AnErrorWhileReadingRowsIsRaised)
{
    EnsureServerFunctions(conn());
    createTable();
    conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (1, '2024-01-01'), (2, '2024-01-02'), "
                                  "(3, 'x'), (4, '2024-01-04')"));
    const QString sql = isPostgres() ? QStringLiteral("SELECT Código, CAST(Nome AS DATE) FROM Itens ORDER BY Código")
                                     : QStringLiteral("SELECT Código, DATEPART('day', Nome) FROM Itens ORDER BY Código");
    EXPECT_THROW(conn().Select(sql), EDatabaseError);
}

// Read forward, a SELECT hands the very rows and columns Select gives, the columns first and
// the rows one at a time; a handler may stop early or fail half-way, and the connection serves
// the next statement at once (on PostgreSQL the other rows were still on their way to it).
TEST_P(ConexaoDb, RowsReadOneAtATimeAreTheSelectsAndAStopLeavesTheConnectionFree)
{
    createTable();
    conn().BeginTransaction();
    for (int n = 1; n <= 50; ++n)
        conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome, Valor, Data, Ativo, Nota) VALUES (:C, :N, :V, :D, :A, :O)"),
                       {n, QStringLiteral("ITEM %1").arg(n), QVariant::fromValue(Currency::fromString(QStringLiteral("%1.25").arg(n))),
                        n % 5 ? QVariant::fromValue(TDateTime::encode(2024, 1, n % 28 + 1, n % 24, n, 0, n * 7)) : QVariant(),
                        n % 2, n % 3 ? QVariant() : QVariant(QStringLiteral("nota %1").arg(n))});
    conn().Commit();
    // with a parameter (a kept statement) and without one (through the driver)
    const QString sqls[] = {QStringLiteral("SELECT Código, Nome, Valor, Data, Ativo, Nota FROM Itens WHERE Código > :Minimo ORDER BY Código"),
                            QStringLiteral("SELECT Código, Nome, Valor, Data, Ativo, Nota FROM Itens ORDER BY Código")};
    for (const QString &sql : sqls) {
        SCOPED_TRACE(sql.toStdString());
        const QVariantList params = sql.contains(u':') ? QVariantList{0} : QVariantList{};
        const TSqlRows all = conn().Select(sql, params);
        ASSERT_EQ(all.rows.size(), 50);
        QList<QVector<QVariant>> rows;
        QList<TColumnInfo> columns;
        conn().SelectEach(
            sql, params,
            [&](const QVector<QVariant> &row) {
                EXPECT_EQ(columns.size(), all.columns.size()) << "the columns come before the first row";
                rows << row;
                return true;
            },
            [&](const QList<TColumnInfo> &described) { columns = described; });
        EXPECT_EQ(rows, all.rows);
        ASSERT_EQ(columns.size(), all.columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, all.columns[i].name);
            EXPECT_EQ(columns[i].type, all.columns[i].type);
            EXPECT_EQ(columns[i].size, all.columns[i].size);
        }

        int handed = 0;
        conn().SelectEach(sql, params, [&](const QVector<QVariant> &) { return ++handed < 3; });
        EXPECT_EQ(handed, 3) << "no row after the handler said stop";
        EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows.value(0).value(0).toInt(), 50);

        handed = 0;
        EXPECT_THROW(conn().SelectEach(sql, params,
                                       [&](const QVector<QVariant> &) -> bool {
                                           if (++handed == 10) throw Exception(QStringLiteral("parou"));
                                           return true;
                                       }),
                     Exception);
        EXPECT_EQ(conn().Select(sql, params).rows, all.rows) << "the connection is free after a failed handler";
    }
}

// Amounts read a row at a time are Select's, in every form the engine writes a number: signs,
// no whole part, more decimals than money holds (rounded alike), whole numbers too long for it.
TEST_P(ConexaoDb, AmountsReadOneAtATimeAreTheSelects)
{
    const char *amounts[] = {"0",     "-0.5",     "1234.5678",  "-99999999999999.9999", "12.34565", "0.00005",
                             "7.10", "100000000000000", "123456789012345.5", "-0.0000"};
    for (const char *amount : amounts) {
        SCOPED_TRACE(amount);
        const QString sql = QStringLiteral("SELECT CAST('%1' AS NUMERIC) AS V, CAST(NULL AS NUMERIC) AS N").arg(QLatin1String(amount));
        const TSqlRows all = conn().Select(sql);
        ASSERT_EQ(all.rows.size(), 1);
        QList<QVector<QVariant>> rows;
        conn().SelectEach(sql, {}, [&](const QVector<QVariant> &row) {
            rows << row;
            return true;
        });
        EXPECT_EQ(rows, all.rows);
        if (isPostgres()) {
            ASSERT_EQ(rows.size(), 1);
            bool ok = false;
            const Currency expected = Currency::fromString(QLatin1String(amount), &ok);
            if (ok) {
                EXPECT_EQ(rows[0].value(0).value<Currency>(), expected);
            }
            EXPECT_TRUE(Funcoes::VarIsNull(rows[0].value(1)));
        }
    }
}

TEST_P(ConexaoDb, ServerFunctions)
{
    EnsureServerFunctions(conn());
    createTable();
    conn().Execute(QStringLiteral("INSERT INTO Itens (Nome, Valor, Data) VALUES ('AÇÃO', 2.675, '2024-03-10 14:25:36.500')"));
    const struct { const char *expression; const char *expected; } cases[] = {
        {"ISNULL(Nota, 'vazio')", "vazio"},
        {"ISNULL(Valor, 0)", "2.675"},
        {"ISNULL(NULL, 7)", "7"},
        {"isnull ( Nome, 'x')", "AÇÃO"},
        {"DATEPART('year', Data)", "2024"},
        {"DATEPART('mm', Data)", "3"},
        {"DATEPART('day', Data)", "10"},
        {"DATEPART('hour', Data)", "14"},
        {"DATEPART('minute', Data)", "25"},
        {"DATEPART('second', Data)", "36"},
        {"DATEPART('weekday', Data)", "1"},   // a Sunday
        {"ROUND(Valor, 2)", "2.68"},
        {"ROUND(Valor, 2, 1)", "2.67"},
        {"ROUND(-2.5, 0)", "-3"},
        {"ROUND(1250, -2)", "1300"},
        {"ROUND(0.29 * 3, 2, 1)", "0.87"},
        {"CEILING(2.1)", "3"},
        {"LEN('abc  ')", "3"},
        {"LEN(Nome)", "4"},
        {"NULLIF(1, 1)", ""},
        {"UPPER('ação')", "AÇÃO"},
    };
    for (const auto &c : cases) {
        const QString sql = QStringLiteral("SELECT %1 FROM Itens").arg(QString::fromUtf8(c.expression));
        const QVariant v = conn().Select(sql).rows.value(0).value(0);
        const QString got = v.canConvert<Currency>() && v.metaType().id() == qMetaTypeId<Currency>()
                                ? v.value<Currency>().toString() : v.toString();
        bool numeric = false;
        const double d = got.toDouble(&numeric);
        if (numeric) EXPECT_DOUBLE_EQ(d, QString::fromUtf8(c.expected).toDouble()) << c.expression;
        else EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.expression;
    }
    const QVariant now = conn().Select(QStringLiteral("SELECT GETDATE() AS Agora")).rows[0][0];
    EXPECT_NEAR(now.value<TDateTime>().value(), TDateTime::now().value(), 1.0 / 24 / 60) << now.toString().toStdString();

    // A search ignoring case in any alphabet: LIKE on SQLite, ILIKE on PostgreSQL, whose LIKE
    // compares exactly.
    const QString like = isPostgres() ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
    for (const char *pattern : {"%ção%", "%ÇÃO", "a_ão", "AÇÃO"})
        EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Nome %1 :P").arg(like),
                                {QString::fromUtf8(pattern)}).rows[0][0].toInt(), 1) << pattern;
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Nome %1 '%cao%'").arg(like)).rows[0][0].toInt(), 0)
        << "accents still count";
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Nome LIKE '%ção%'")).rows[0][0].toInt(),
              isPostgres() ? 0 : 1);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE 'a%b' LIKE 'a!%%' ESCAPE '!'")).rows[0][0].toInt(), 1);
}

TEST_P(ConexaoDb, SQLiteNoCaseCollationFoldsEveryAlphabet)
{
    if (isPostgres()) GTEST_SKIP() << "SQLite collation";
    conn().Execute(QStringLiteral("CREATE TABLE Nomes (Nome VARCHAR(20) COLLATE NOCASE)"));
    conn().Execute(QStringLiteral("INSERT INTO Nomes VALUES ('JOÃO'), ('joão'), ('Joao')"));
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Nomes WHERE Nome = 'João'")).rows[0][0].toInt(), 2);
}

const QString kLockWaitMessage = QStringLiteral(
    "Desculpe, outra estação de trabalho está usando este registro e não o liberou a tempo.\n"
    "Nada foi gravado: aguarde um instante e tente de novo.");

// Another station holds a row in its open transaction: a writer waits for it within the lock
// wait, the same on both engines, then gives up saving nothing and says so in Portuguese; a
// holder that lets go within the wait lets the writer save.
TEST_P(ConexaoDb, AWriterWaitsABoundedTimeForARowAnotherStationHolds)
{
    createTable();
    conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (1, 'a')"));
    if (isPostgres()) {
        EXPECT_EQ(conn().Select(QStringLiteral("SHOW lock_timeout")).rows.value(0).value(0).toString(), QStringLiteral("10s"));
    }
    EXPECT_EQ(conn().LockWait(), 10000);

    const auto save = [&](const QString &name) {
        conn().BeginTransaction();
        try {
            conn().Execute(QStringLiteral("UPDATE Itens SET Nome = :N WHERE Código = 1"), {name});
            conn().Commit();
        } catch (...) {
            if (conn().InTransaction()) conn().Rollback();
            throw;
        }
    };
    // A station that holds the row while it lives, in a thread of its own; `release` lets go.
    std::atomic<bool> held{false}, release{false};
    const auto holder = [&](int keepMs) {
        auto other = db().connect();
        other->BeginTransaction();
        other->Execute(QStringLiteral("UPDATE Itens SET Nome = 'b' WHERE Código = 1"));
        held = true;
        QElapsedTimer t;
        t.start();
        while (!release && t.elapsed() < keepMs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        other->Commit();
    };

    conn().SetLockWait(300);
    {
        std::thread station(holder, 60000);
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(MessageOf<EDatabaseError>([&] { save(QStringLiteral("c")); }), kLockWaitMessage);
        EXPECT_GE(waited.elapsed(), 250);
        EXPECT_LT(waited.elapsed(), 30000) << "the wait has no bound";
        EXPECT_FALSE(conn().InTransaction());
        release = true;
        station.join();
    }
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT Nome FROM Itens WHERE Código = 1")).rows.value(0).value(0).toString(),
              QStringLiteral("b"));

    held = release = false;
    conn().SetLockWait(20000);
    {
        std::thread station(holder, 400);
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(MessageOf<EDatabaseError>([&] { save(QStringLiteral("d")); }), NoError);
        station.join();
    }
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT Nome FROM Itens WHERE Código = 1")).rows.value(0).value(0).toString(),
              QStringLiteral("d"));
}

// The server ends this connection's backend (an administrator, a crash): the next statement
// opens the connection again and runs, unless a transaction with work in it went with the
// connection; then that transaction refuses every statement and its commit, saving nothing,
// until it is rolled back.
TEST_P(ConexaoDb, AConnectionTheServerEndedIsOpenedAgainAndLosesOnlyAnOpenTransaction)
{
    if (!isPostgres()) GTEST_SKIP() << "a SQLite file has no connection to lose";
    createTable();
    auto admin = db().connect();
    // the backend's number is asked outside the transactions below, so as not to start them
    const auto backend = [&] { return conn().Select(QStringLiteral("SELECT pg_backend_pid()")).rows.value(0).value(0).toInt(); };
    const auto end = [&](int pid) {
        ASSERT_TRUE(admin->Select(QStringLiteral("SELECT pg_terminate_backend(:P, 10000)"), {pid}).rows.value(0).value(0).toBool());
    };
    const auto endBackend = [&] { end(backend()); };
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (:C, :N)");
    const auto count = [&](int code) {
        return admin->Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Código = :C"), {code}).rows.value(0).value(0).toInt();
    };
    conn().SetCommandTimeout(30);
    conn().SetLockWait(4000);
    conn().Execute(insert, {1, QStringLiteral("um")});
    int reads = 0;
    conn().Catalogue(QStringLiteral("itens"), [&] { ++reads; return TSqlRows(); });

    // Outside a transaction: the statement runs on the new connection, prepared anew there;
    // the catalogue is read again; the connection's settings are back.
    endBackend();
    int prepared = conn().PrepareCount();
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Execute(insert, {2, QStringLiteral("dois")}); }), NoError);
    EXPECT_EQ(count(2), 1);
    EXPECT_GT(conn().PrepareCount(), prepared);
    prepared = conn().PrepareCount();
    conn().Execute(insert, {7, QStringLiteral("sete")});
    EXPECT_EQ(conn().PrepareCount(), prepared) << "kept on the new connection";
    conn().Execute(QStringLiteral("DELETE FROM Itens WHERE Código = 7"));
    conn().Catalogue(QStringLiteral("itens"), [&] { ++reads; return TSqlRows(); });
    EXPECT_EQ(reads, 2);
    for (const auto &[setting, value] : {std::pair{"lock_timeout", "4s"}, std::pair{"statement_timeout", "30s"},
                                         std::pair{"standard_conforming_strings", "on"}})
        EXPECT_EQ(conn().Select(QStringLiteral("SHOW ") + QString::fromUtf8(setting)).rows.value(0).value(0).toString(),
                  QString::fromUtf8(value));

    // A transaction that had sent nothing yet starts again on the new connection.
    const int pid = backend();
    conn().BeginTransaction();
    end(pid);
    EXPECT_EQ(MessageOf<EDatabaseError>([&] {
                  conn().Execute(insert, {3, QStringLiteral("três")});
                  conn().Execute(insert, {4, QStringLiteral("quatro")});
                  conn().Commit();
              }),
              NoError);
    EXPECT_EQ(count(3) + count(4), 2);

    // A transaction with work in it is lost whole, and said so; nothing of it runs outside it.
    const QString lost = QStringLiteral("Desculpe, a conexão com o banco de dados foi perdida no meio da gravação e nada foi "
                                        "gravado.\nConfira os dados e grave novamente: o sistema refaz a conexão sozinho.");
    for (const bool commit : {true, false}) {
        conn().BeginTransaction();
        conn().Execute(insert, {5, QStringLiteral("cinco")});
        endBackend();
        EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Execute(insert, {6, QStringLiteral("seis")}); }), lost);
        EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")); }), lost);
        EXPECT_TRUE(conn().InTransaction());
        if (commit) {
            EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Commit(); }), lost);
        } else {
            EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Rollback(); }), NoError);
        }
        EXPECT_FALSE(conn().InTransaction());
        EXPECT_EQ(count(5) + count(6), 0);
        EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows.value(0).value(0).toInt(), 4);
    }
}

// A transaction still to send its BEGIN when the server ended the connection: the new
// connection takes its own settings outside the transaction, so that rolling the transaction
// back neither undoes them nor leaves the server inside a transaction the program believes
// it never began (where every later statement would be refused, or never saved).
TEST_P(ConexaoDb, ReopeningForATransactionStillToBeginLeavesTheServerOutsideIt)
{
    if (!isPostgres()) GTEST_SKIP() << "a SQLite file has no connection to lose";
    createTable();
    auto admin = db().connect();
    const auto endBackend = [&] {
        const int pid = conn().Select(QStringLiteral("SELECT pg_backend_pid()")).rows.value(0).value(0).toInt();
        ASSERT_TRUE(admin->Select(QStringLiteral("SELECT pg_terminate_backend(:P, 10000)"), {pid}).rows.value(0).value(0).toBool());
    };
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (:C, :N)");
    conn().SetCommandTimeout(30);

    // the statement runs again on the new connection; the transaction is then rolled back
    endBackend();
    conn().BeginTransaction();
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Execute(insert, {1, QStringLiteral("um")}); }), NoError);
    conn().Rollback();
    EXPECT_EQ(conn().Select(QStringLiteral("SHOW statement_timeout")).rows.value(0).value(0).toString(), QStringLiteral("30s"));

    // the server refuses the statement on the new connection; the transaction is rolled back
    endBackend();
    conn().BeginTransaction();
    EXPECT_NE(MessageOf<EDatabaseError>([&] { conn().Execute(QStringLiteral("INSERT INTO Inexistente (A) VALUES (:A)"), {1}); }),
              NoError);
    conn().Rollback();
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Execute(insert, {2, QStringLiteral("dois")}); }), NoError);
    EXPECT_EQ(admin->Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Código = 2")).rows.value(0).value(0).toInt(), 1)
        << "saved where another station sees it";
}

// Opening the connection by hand while a transaction with work in it is lost with it would
// run what follows outside any transaction, saved at once, while the program still believes
// the transaction open and its commit says that nothing was saved: it is refused until the
// transaction is rolled back.
TEST_P(ConexaoDb, OpeningAgainWhileATransactionIsLostRunsNothingOutsideIt)
{
    if (!isPostgres()) GTEST_SKIP() << "a SQLite file has no connection to lose";
    createTable();
    auto admin = db().connect();
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (:C, :N)");
    const int pid = conn().Select(QStringLiteral("SELECT pg_backend_pid()")).rows.value(0).value(0).toInt();
    conn().BeginTransaction();
    conn().Execute(insert, {1, QStringLiteral("um")});
    ASSERT_TRUE(admin->Select(QStringLiteral("SELECT pg_terminate_backend(:P, 10000)"), {pid}).rows.value(0).value(0).toBool());
    EXPECT_NE(MessageOf<EDatabaseError>([&] { conn().Execute(insert, {2, QStringLiteral("dois")}); }), NoError);

    const QString opened = MessageOf<EDatabaseError>([&] { conn().Open(); });
    const QString saved = MessageOf<EDatabaseError>([&] { conn().Execute(insert, {3, QStringLiteral("três")}); });
    EXPECT_TRUE(conn().InTransaction());
    EXPECT_NE(MessageOf<EDatabaseError>([&] { conn().Commit(); }), NoError);
    EXPECT_EQ(admin->Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows.value(0).value(0).toInt(), 0)
        << "opened: " << opened.toStdString() << "; then: " << saved.toStdString();

    EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Execute(insert, {4, QStringLiteral("quatro")}); }), NoError);
    EXPECT_EQ(admin->Select(QStringLiteral("SELECT COUNT(*) FROM Itens")).rows.value(0).value(0).toInt(), 1);
}

namespace {

const QString kPerdidaNaGravacao = QStringLiteral(
    "Desculpe, a conexão com o banco de dados foi perdida no meio da gravação e nada foi gravado.\n"
    "Confira os dados e grave novamente: o sistema refaz a conexão sozinho.");
const QString kTalvezGravada = QStringLiteral(
    "Desculpe, a conexão com o banco de dados foi perdida durante a gravação, antes da resposta do banco de dados, e não "
    "foi possível saber se ela foi concluída.\nO trabalho pode ter sido gravado: confira antes de gravar de novo.");

// Takes a connection's socket away as a broken network does: what the server sent and was
// not read yet is lost, and the next read finds the connection closed.
void cortaRede(int socket)
{
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, par), 0);
    ::close(par[1]);
    ASSERT_GE(::dup2(par[0], socket), 0);
    ::close(par[0]);
}

// Waits until a server session answers the condition about itself (pg_stat_activity).
bool esperaASessao(TConnection &admin, int pid, const QString &condicao)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (admin.Select(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :P AND ") + condicao, {pid})
                .rows.value(0).value(0).toInt() > 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

// The connection goes at the COMMIT: the operator is told what the database holds. The server's
// status of the transaction's id (read before the COMMIT ran) or, when that never came back,
// the writer's own check, settles it on a new connection once the old session ended; a session
// ended before the COMMIT left saved nothing; without id or check, the operator is told that
// the work may be stored, and never that nothing was.
TEST_P(ConexaoDb, ACommitWhoseAnswerWasLostIsToldAsTheDatabaseHoldsIt)
{
    if (!isPostgres()) GTEST_SKIP() << "a SQLite file has no connection to lose";
    createTable();
    auto admin = db().connect();
    // The COMMIT of a row waits at a lock the administrator holds when a case wants the
    // server to end the session in the middle of it.
    conn().Execute(QStringLiteral("CREATE FUNCTION EsperaNaConfirmacao() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN PERFORM pg_advisory_xact_lock_shared(4242); RETURN NULL; END $$"));
    conn().Execute(QStringLiteral("CREATE CONSTRAINT TRIGGER EsperaNaConfirmacao AFTER INSERT ON Itens DEFERRABLE "
                                  "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION EsperaNaConfirmacao()"));
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (:C, :N)");
    using Stage = TConnection::TCommitStage;
    enum Servidor { Confirma, EncerraNaConfirmacao, EncerraAntes };
    const struct {
        const char *caso;
        Stage etapa;
        Servidor servidor;
        bool verificacao;   // the writer gives a check
        QString mensagem;
        int linhas;
    } casos[] = {
        {"stored, the id read", Stage::IdRead, Confirma, false, NoError, 1},
        {"ended in the COMMIT, the id read", Stage::IdRead, EncerraNaConfirmacao, false, kPerdidaNaGravacao, 0},
        {"stored, the id lost, checked", Stage::Sent, Confirma, true, NoError, 1},
        {"held in the COMMIT, the id lost, checked", Stage::Sent, EncerraNaConfirmacao, true, kPerdidaNaGravacao, 0},
        {"stored, the id lost, nothing to check", Stage::Sent, Confirma, false, kTalvezGravada, 1},
        {"ended before the COMMIT", Stage::Sent, EncerraAntes, false, kPerdidaNaGravacao, 0},
    };
    const auto programWait = TConnection::ReconnectWait();
    TConnection::SetReconnectWait(4000);   // a session left waiting is ended after a quarter of it
    const auto restore = qScopeGuard([&] { TConnection::SetReconnectWait(programWait); });
    int codigo = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        ++codigo;
        const int pid = conn().Select(QStringLiteral("SELECT pg_backend_pid()")).rows.value(0).value(0).toInt();
        if (c.servidor == EncerraNaConfirmacao) admin->Select(QStringLiteral("SELECT pg_advisory_lock(4242)"));
        bool chamado = false;
        conn().SetCommitHook([&](Stage etapa, int socket) {
            if (etapa != c.etapa) return;
            chamado = true;
            if (c.servidor == Confirma) {
                ASSERT_TRUE(esperaASessao(*admin, pid, QStringLiteral("state = 'idle'")));
                cortaRede(socket);
            } else if (c.servidor == EncerraNaConfirmacao) {
                ASSERT_TRUE(esperaASessao(*admin, pid, QStringLiteral("wait_event_type = 'Lock'")));
                // with its id read, the server ends the session; with it lost, the network goes
                // and the session stays held until the settling ends it
                if (etapa == Stage::IdRead) admin->Select(QStringLiteral("SELECT pg_terminate_backend(:P, 10000)"), {pid});
                else cortaRede(socket);
            }
        });
        conn().BeginTransaction();
        conn().Execute(insert, {codigo, QStringLiteral("item %1").arg(codigo)});
        if (c.verificacao)
            conn().AddCommitCheck([codigo](TConnection &nova) {
                return nova.Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Código = :C"), {codigo}).rows.value(0).value(0).toInt() > 0;
            });
        if (c.servidor == EncerraAntes) {
            ASSERT_TRUE(admin->Select(QStringLiteral("SELECT pg_terminate_backend(:P, 10000)"), {pid}).rows.value(0).value(0).toBool());
        }
        const QString mensagem = MessageOf<EDatabaseError>([&] { conn().Commit(); });
        conn().SetCommitHook({});
        if (c.servidor == EncerraNaConfirmacao) admin->Select(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
        EXPECT_EQ(chamado, c.servidor != EncerraAntes);
        EXPECT_EQ(mensagem, c.mensagem);
        EXPECT_FALSE(conn().InTransaction());
        EXPECT_EQ(admin->Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Código = :C"), {codigo}).rows.value(0).value(0).toInt(),
                  c.linhas);
        // and the connection works again
        EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Select(QStringLiteral("SELECT 1")); }), NoError);
    }
}

// The disk of the database fills up (SQLite: the file may not grow past its pages now; the
// server: a statement refused for want of disk): the operator reads that the disk is full,
// naming the file or the server, that nothing was saved and what to do, inside a transaction
// and outside; nothing of it is stored and the connection goes on once there is room.
TEST_P(ConexaoDb, AFullDiskIsToldAsSuchNamingTheDatabase)
{
    createTable();
    const QString insert = QStringLiteral("INSERT INTO Itens (Código, Nome, Nota) VALUES (:C, :N, :T)");
    conn().Execute(insert, {1, QStringLiteral("um"), QStringLiteral("antes")});
    QString message;
    if (isPostgres()) {
        conn().Execute(QStringLiteral("CREATE FUNCTION DiscoCheio() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
                                      "EXCEPTION 'could not extend file: No space left on device' USING ERRCODE = 'disk_full'; "
                                      "END $$"));
        conn().Execute(QStringLiteral("CREATE TRIGGER DiscoCheio BEFORE INSERT ON Itens FOR EACH ROW EXECUTE FUNCTION DiscoCheio()"));
        message = QStringLiteral("Desculpe, o disco do servidor do banco de dados '%1' está cheio.\nNada foi gravado: peça ao "
                                 "administrador do servidor que libere espaço no disco e grave novamente.")
                      .arg(conn().DataSource());
    } else {
        const int pages = conn().Select(QStringLiteral("PRAGMA page_count")).rows.value(0).value(0).toInt();
        conn().Select(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        message = QStringLiteral("Desculpe, o disco onde fica o arquivo do banco de dados '%1' está cheio.\nNada foi gravado: "
                                 "libere espaço nesse disco (apague ou mova para outro disco os arquivos que não são mais "
                                 "necessários) e grave novamente.")
                      .arg(QFileInfo(conn().DataSource()).absoluteFilePath());
    }
    const QString big(200000, u'x');
    EDatabaseError::Kind kind = EDatabaseError::Other;
    const auto full = [&](const std::function<void()> &work) {
        try {
            work();
        } catch (const EDatabaseError &e) {
            kind = e.kind();
            return e.message();
        }
        return NoError;
    };
    EXPECT_EQ(full([&] { conn().Execute(insert, {2, QStringLiteral("dois"), big}); }), message);
    EXPECT_EQ(kind, EDatabaseError::DiskFull);
    EXPECT_EQ(full([&] {
                  conn().BeginTransaction();
                  conn().Execute(QStringLiteral("UPDATE Itens SET Nome = 'mudou'"));
                  conn().Execute(insert, {3, QStringLiteral("três"), big});
                  conn().Commit();
              }),
              message);
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Rollback(); }), NoError);
    EXPECT_FALSE(conn().InTransaction());
    const auto rows = [&] {
        QStringList names;
        for (const auto &r : conn().Select(QStringLiteral("SELECT Nome FROM Itens ORDER BY Código")).rows) names << r.value(0).toString();
        return names;
    };
    EXPECT_EQ(rows(), QStringList{QStringLiteral("um")});
    if (isPostgres()) conn().Execute(QStringLiteral("DROP TRIGGER DiscoCheio ON Itens"));
    else conn().Select(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { conn().Execute(insert, {4, QStringLiteral("quatro"), big}); }), NoError);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("um"), QStringLiteral("quatro")}));
}

// A statement outside a transaction whose answer went with the connection: a read runs again
// on a new connection, and so does a write its caller marks as safe to repeat; any other write
// may have been stored and is not sent again: the operator is told so.
TEST_P(ConexaoDb, AStatementWhoseAnswerWasLostRunsAgainOnlyWhenItCannotChangeDataTwice)
{
    if (!isPostgres()) GTEST_SKIP() << "a SQLite file has no connection to lose";
    createTable();
    auto admin = db().connect();
    // each statement waits at a lock the administrator holds, and the server ends its session there
    conn().Execute(QStringLiteral("CREATE FUNCTION EsperaNaGravacao() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN PERFORM pg_advisory_xact_lock_shared(4343); RETURN NEW; END $$"));
    conn().Execute(QStringLiteral("CREATE TRIGGER EsperaNaGravacao BEFORE INSERT ON Itens FOR EACH ROW EXECUTE FUNCTION EsperaNaGravacao()"));
    const struct {
        const char *sql;
        bool seguro;   // under TSafeToRepeat
        QString mensagem;
        int linhas;
    } casos[] = {
        {"SELECT pg_advisory_xact_lock_shared(4343), 1", false, NoError, 0},
        {"INSERT INTO Itens (Código, Nome) VALUES (2, 'dois')", false, kTalvezGravada, 0},
        {"INSERT INTO Itens (Código, Nome) VALUES (3, 'três') ON CONFLICT DO NOTHING", true, NoError, 1},
    };
    int codigo = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sql);
        ++codigo;
        const int pid = conn().Select(QStringLiteral("SELECT pg_backend_pid()")).rows.value(0).value(0).toInt();
        // Another session holds the lock, ends the station's session once it waits there, and
        // lets the lock go: a statement sent again finds it free.
        std::atomic<bool> segura{false}, encerrou{false};
        std::thread servidor([&, connection = db().connectionString()] {
            TConnection outra(connection);
            outra.Open();
            outra.Select(QStringLiteral("SELECT pg_advisory_lock(4343)"));
            segura = true;
            if (esperaASessao(outra, pid, QStringLiteral("wait_event_type = 'Lock'")))
                encerrou = outra.Select(QStringLiteral("SELECT pg_terminate_backend(:P, 10000)"), {pid}).rows.value(0).value(0).toBool();
            outra.Select(QStringLiteral("SELECT pg_advisory_unlock(4343)"));
        });
        while (!segura) QThread::msleep(5);
        QString mensagem;
        {
            std::optional<TConnection::TSafeToRepeat> seguro;
            if (c.seguro) seguro.emplace(conn());
            mensagem = MessageOf<EDatabaseError>([&] { conn().Execute(QString::fromUtf8(c.sql)); });
        }
        servidor.join();
        EXPECT_TRUE(encerrou);
        EXPECT_EQ(mensagem, c.mensagem);
        EXPECT_EQ(admin->Select(QStringLiteral("SELECT COUNT(*) FROM Itens WHERE Código = :C"), {codigo}).rows.value(0).value(0).toInt(),
                  c.linhas);
    }
}

INSTANTIATE_ENGINES(ConexaoDb);
