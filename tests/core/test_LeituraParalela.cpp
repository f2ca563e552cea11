/*
 * Checks a reader that runs one SELECT on a connection of its own while the caller's connection
 * stays usable, and that falls back to the caller's connection when it can't. The fixture fills a
 * two-row table, and each test builds a reading from a connection, a statement and optional
 * callbacks. Results come back either whole through Linhas or row by row through a callback, with
 * Espera as the point where the reading has ended. EmParalelo tells which of the two routes was
 * taken.
 */
#include "TestDatabase.h"
#include "core/db/LeituraParalela.h"

#include <thread>

namespace {

class LeituraParalela : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn().Execute(QStringLiteral("CREATE TABLE Itens (Código INTEGER PRIMARY KEY, Nome VARCHAR(20))"));
        conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (1, 'UM'), (2, 'DOIS')"));
    }
    void TearDown() override
    {
        // The idle wait is static, so the 20 ms one test sets would carry over into the next tests
        // if it were not put back here, where it also happens after a failed check.
        TLeituraParalela::SetEsperaOciosa(15000);
        DatabaseTest::TearDown();
    }
    QStringList nomes(const TSqlRows &r)
    {
        QStringList n;
        for (const auto &row : r.rows) n << row.value(0).toString();
        return n;
    }
};

} // namespace

TEST_P(LeituraParalela, ReadsBesideWhatTheCallersConnectionWouldRead)
{
    const QString sql = QStringLiteral("SELECT Nome FROM Itens WHERE Código >= :C ORDER BY Código");
    TLeituraParalela leitura(&conn(), sql, {1});
    EXPECT_TRUE(leitura.EmParalelo());
    conn().Select(QStringLiteral("SELECT COUNT(*) FROM Itens"));   // the caller goes on meanwhile
    EXPECT_EQ(nomes(leitura.Linhas()), (QStringList{QStringLiteral("UM"), QStringLiteral("DOIS")}));

    // Read again after the kept connection was closed for being idle.
    TLeituraParalela::SetEsperaOciosa(20);
    { TLeituraParalela uma(&conn(), sql, {2}); EXPECT_EQ(nomes(uma.Linhas()), QStringList{QStringLiteral("DOIS")}); }
    // 100 ms is five times the idle wait of 20 ms, which leaves time for the kept connection to be
    // closed before the next reading needs one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (3, 'TRÊS')"));
    TLeituraParalela depois(&conn(), sql, {2});
    EXPECT_EQ(nomes(depois.Linhas()), (QStringList{QStringLiteral("DOIS"), QStringLiteral("TRÊS")}));
}

TEST_P(LeituraParalela, InsideATransactionTheCallersUncommittedRowsAreRead)
{
    conn().BeginTransaction();
    conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (3, 'TRÊS')"));
    TLeituraParalela leitura(&conn(), QStringLiteral("SELECT Nome FROM Itens ORDER BY Código"));
    // A second connection could not see the uncommitted row and would return 2 names instead of 3.
    EXPECT_FALSE(leitura.EmParalelo());
    EXPECT_EQ(nomes(leitura.Linhas()).size(), 3);
    conn().Rollback();
}

TEST_P(LeituraParalela, AStatementTheEngineRefusesRaisesOnTheCallersConnection)
{
    // Built outside the EXPECT_THROW: the error has to wait for Linhas and not come out of the
    // constructor.
    TLeituraParalela leitura(&conn(), QStringLiteral("SELECT Nada FROM Itens"));
    EXPECT_THROW(leitura.Linhas(), EDatabaseError);
    // and the next reading beside is had as usual
    TLeituraParalela outra(&conn(), QStringLiteral("SELECT Nome FROM Itens WHERE Código = 1"));
    EXPECT_EQ(nomes(outra.Linhas()), QStringList{QStringLiteral("UM")});
}

TEST_P(LeituraParalela, RowsHandedOneByOneInTheReadingsThreadUntilTheReaderStops)
{
    conn().Execute(QStringLiteral("INSERT INTO Itens (Código, Nome) VALUES (3, 'TRÊS')"));
    const QString sql = QStringLiteral("SELECT Nome FROM Itens ORDER BY Código");
    QStringList vistos;
    // The callbacks write these locals from the reading's thread, so they are declared before the
    // reading and checked only after Espera.
    std::thread::id onde;
    int recomecos = 0;
    TLeituraParalela leitura(
        &conn(), sql, {},
        [&](const QVector<QVariant> &r) {
            onde = std::this_thread::get_id();
            vistos << r.value(0).toString();
            // False stops the reading: after UM the size is 1 and it goes on, after DOIS it is 2
            // and TRÊS is never handed over.
            return vistos.size() < 2;
        },
        [&] { ++recomecos; });
    EXPECT_TRUE(leitura.EmParalelo());
    leitura.Espera();
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("UM"), QStringLiteral("DOIS")}));
    EXPECT_NE(onde, std::this_thread::get_id());
    EXPECT_EQ(recomecos, 0);

    // refused beside: the reader starts again and the caller's connection tells the error
    TLeituraParalela recusada(
        &conn(), QStringLiteral("SELECT Nada FROM Itens"), {}, [](const QVector<QVariant> &) { return true; },
        [&] { ++recomecos; });
    EXPECT_THROW(recusada.Espera(), EDatabaseError);
    // The restart callback runs even though no row had been handed over yet.
    EXPECT_EQ(recomecos, 1);
}

// Steps before and after the rows run on the reading's connection, in order; when a step
// fails beside, the whole is done again on the caller's connection.
TEST_P(LeituraParalela, StepsBeforeAndAfterTheRowsRunOnTheSameConnection)
{
    for (const bool falhaAoLado : {false, true}) {
        SCOPED_TRACE(falhaAoLado);
        QStringList passos;
        QList<TConnection *> conexoes;
        // Lets the last step fail only the first time, so that the repeat on the caller's
        // connection can finish.
        bool jaFalhou = false;
        TLeituraParalela leitura(
            &conn(), QStringLiteral("SELECT Nome FROM Itens ORDER BY Código"), {},
            [&](const QVector<QVariant> &r) {
                passos << r.value(0).toString();
                return true;
            },
            [&] { passos << QStringLiteral("recomeça"); },
            [&](TConnection &c) {
                passos << QStringLiteral("antes");
                conexoes << &c;
            },
            [&](TConnection &c) {
                passos << QStringLiteral("depois");
                conexoes << &c;
                if (falhaAoLado && !jaFalhou) {
                    jaFalhou = true;
                    c.Execute(QStringLiteral("SELECT Nada FROM Itens"));
                }
            });
        // The failure beside must not surface here, since the repeat succeeds.
        leitura.Espera();
        const QStringList umaVez{QStringLiteral("antes"), QStringLiteral("UM"), QStringLiteral("DOIS"), QStringLiteral("depois")};
        if (!falhaAoLado) {
            EXPECT_EQ(passos, umaVez);
            ASSERT_EQ(conexoes.size(), 2);
            EXPECT_EQ(conexoes[0], conexoes[1]);
            EXPECT_NE(conexoes[0], &conn());
        } else {
            // The first "depois" is in the list because the step notes itself before it fails; the
            // restart mark then separates the two full runs.
            EXPECT_EQ(passos, umaVez + QStringList{QStringLiteral("recomeça")} + umaVez);
            ASSERT_EQ(conexoes.size(), 4);
            EXPECT_EQ(conexoes[2], &conn());
            EXPECT_EQ(conexoes[3], &conn());
        }
    }
}

TEST(LeituraParalelaSemArquivo, ADatabaseInMemoryIsReadOnTheCallersConnection)
{
    TConnection c(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
    c.Open();
    c.Execute(QStringLiteral("CREATE TABLE Itens (Código INTEGER)"));
    c.Execute(QStringLiteral("INSERT INTO Itens VALUES (7)"));
    TLeituraParalela leitura(&c, QStringLiteral("SELECT Código FROM Itens"));
    // An in-memory SQLite database belongs to the connection that opened it; a second one would
    // find no Itens table.
    EXPECT_FALSE(leitura.EmParalelo());
    EXPECT_EQ(leitura.Linhas().rows.value(0).value(0).toInt(), 7);
}

INSTANTIATE_ENGINES(LeituraParalela);
