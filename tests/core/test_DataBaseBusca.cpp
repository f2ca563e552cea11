// Searches that ignore case and accents, and alphabetical order: the builders' text on the
// classic providers and their results on both engines, with the search fold of the server
// the same as the program's own.

#include "TestDatabase.h"
#include "Texto.h"
#include "core/db/DataBase.h"
#include "core/db/FuncoesServidor.h"
#include "core/values/FuncoesVariantes.h"

#include <gtest/gtest.h>

using namespace DataBase;

// Compares only the SQL text, so no database is needed; the provider set by ScopedProvider decides
// which form is written.
TEST(DataBaseBuscaText, ClassicProvidersWriteThePlainForms)
{
    for (int provider : {prJet, prSqlServer}) {
        ScopedProvider p(provider);
        // The quote is doubled inside the literal, while case and % stay as given.
        EXPECT_EQ(SrvLikeFolded(q("Nome"), q("O'B%")), q("Nome LIKE 'O''B%'"));
        EXPECT_EQ(SrvOrderText(q("Nome DESC")), q("Nome DESC"));
    }
    ScopedProvider sqlite(prSQLite);
    // The pattern is folded here and the column by the server, so both sides of LIKE are in the
    // same form.
    EXPECT_EQ(SrvLikeFolded(q("C.Nome"), q("JOÃO%")), q("fn_TextoDeBusca(C.Nome) LIKE 'joao%'"));
    // COLLATE has to stand between the field and its direction, so the text is trimmed and split
    // there.
    EXPECT_EQ(SrvOrderText(q(" C.Nome desc ")), q("C.Nome COLLATE ptbr desc"));
    EXPECT_EQ(SrvOrderText(q("Descrição")), q("Descrição COLLATE ptbr"));
    ScopedProvider postgres(prPostgreSQL);
    // PostgreSQL takes a backslash in LIKE as an escape; the empty ESCAPE turns that off, so it
    // matches itself.
    EXPECT_EQ(SrvLikeFolded(q("Nome"), q("a\\b")), q("fn_TextoDeBusca(CAST(Nome AS TEXT)) LIKE 'a\\b' ESCAPE ''"));
}

TEST(DataBaseBuscaText, TheFoldLowersAndDropsAccentsOfLatinLettersOnly)
{
    EXPECT_EQ(TextoDeBusca(q("AÇÃO Über Ñandú ÿ")), q("acao uber nandu y"));
    // Greek capitals and ß stay as they are, and so do the signs that LIKE treats specially.
    EXPECT_EQ(TextoDeBusca(q("O'Brien 50% _x_ ΣΩ ß")), q("o'brien 50% _x_ ΣΩ ß"));
    EXPECT_TRUE(LikeMatch(q("%ana%"), q("joana")));
    // A pattern must cover the whole text, so without a leading % it has to match from the first
    // letter.
    EXPECT_FALSE(LikeMatch(q("ana%"), q("joana")));
    EXPECT_TRUE(LikeMatch(q("j_ana"), q("joana")));
}

class DataBaseBusca : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Must come before any search, since the SQL calls fn_TextoDeBusca on the server.
        EnsureServerFunctions(conn());
        conn().Execute(q("CREATE TABLE Nomes (Código INTEGER, Nome VARCHAR(40))"));
        int code = 0;
        // Codes run from 1 to 10 in this order; the tests use them to sort and to take the first
        // four.
        for (const char *nome : {"Zé", "Ágata", "abel", "Álvaro", "JOÃO", "Joana", "O'BRIEN", "a\\b", "AÇÃO Über", "50% OFF"})
            conn().Execute(q("INSERT INTO Nomes (Código, Nome) VALUES (:C, :N)"), {++code, q(nome)});
    }
    QStringList names(const QString &sql)
    {
        QStringList list;
        for (const auto &row : conn().Select(sql).rows) list << row.value(0).toString();
        return list;
    }
};

TEST_P(DataBaseBusca, TheServerFoldsAsTheProgramDoes)
{
    for (const QString &nome : names(q("SELECT Nome FROM Nomes")))
        EXPECT_EQ(QueryServer(q("fn_TextoDeBusca(") + SrvQuotedStr(nome) + u')').toString(), TextoDeBusca(nome)) << nome.toStdString();
}

TEST_P(DataBaseBusca, LikeFoldedIgnoresCaseAndAccentsAndMatchesTheProgramsOwnMatch)
{
    const struct { const char *pattern; QStringList found; } cases[] = {
        {"joao%", {q("JOÃO")}},
        {"JO%", {q("JOÃO"), q("Joana")}},
        {"%ana%", {q("Joana")}},
        {"o'b%", {q("O'BRIEN")}},
        {"acao u%", {q("AÇÃO Über")}},
        {"a\\%", {q("a\\b")}},
        {"50%", {q("50% OFF")}},
        {"A%", {q("Ágata"), q("abel"), q("Álvaro"), q("a\\b"), q("AÇÃO Über")}},
    };
    const QStringList all = names(q("SELECT Nome FROM Nomes ORDER BY Código"));
    for (const auto &c : cases) {
        const QString pattern = q(c.pattern);
        EXPECT_EQ(names(q("SELECT Nome FROM Nomes WHERE ") + SrvLikeFolded(q("Nome"), pattern) + q(" ORDER BY Código")), c.found)
            << c.pattern;
        // The same pattern is tried again in memory over all names, so that the two ways of
        // searching cannot drift apart.
        QStringList inMemory;
        for (const QString &nome : all)
            if (LikeMatch(TextoDeBusca(pattern), TextoDeBusca(nome))) inMemory << nome;
        EXPECT_EQ(inMemory, c.found) << c.pattern << " in memory";
    }
    // A number column is searched by its text.
    EXPECT_EQ(names(q("SELECT Nome FROM Nomes WHERE ") + SrvLikeFolded(q("Código"), q("10%"))), QStringList{q("50% OFF")});
}

TEST_P(DataBaseBusca, OrderTextIsPortugueseAlphabeticalOrder)
{
    // Plain character codes would put Zé first and the accented names last; here accents and case
    // do not decide the place.
    EXPECT_EQ(names(q("SELECT Nome FROM Nomes WHERE Código <= 4 ORDER BY ") + SrvOrderText(q("Nome"))),
              (QStringList{q("abel"), q("Ágata"), q("Álvaro"), q("Zé")}));
    EXPECT_EQ(names(q("SELECT Nome FROM Nomes WHERE Código <= 4 ORDER BY ") + SrvOrderText(q("Nome DESC"))),
              (QStringList{q("Zé"), q("Álvaro"), q("Ágata"), q("abel")}));
}

INSTANTIATE_ENGINES(DataBaseBusca);
