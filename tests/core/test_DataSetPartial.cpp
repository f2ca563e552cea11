// A result larger than one fetch is read in pages where the program looks: the same rows, in
// the same order and at the same positions as a result read whole, whichever way it is walked.
#include "TestDatabase.h"
#include "core/db/DataSetSQL.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

namespace {

constexpr int kRows = 53;

// Small fetches, so that 53 rows cross many pages; the defaults come back at the end.
class FetchSizes {
public:
    FetchSizes(int whole, int page) : whole_(TDataSet::WholeFetch()), page_(TDataSet::PageFetch()) { TDataSet::SetFetchSizes(whole, page); }
    ~FetchSizes() { TDataSet::SetFetchSizes(whole_, page_); }

private:
    int whole_, page_;
};

} // namespace

class DataSetPartialDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        conn().Execute(QStringLiteral("CREATE TABLE Ruas (Código INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(40), "
                                      "Cidade VARCHAR(20) NOT NULL)"));
        conn().BeginTransaction();
        // names repeat (every 7th) and some are Null; the keys run against the names' order
        for (int i = 1; i <= kRows; ++i)
            conn().Execute(QStringLiteral("INSERT INTO Ruas (Código, Nome, Cidade) VALUES (:C, :N, :D)"),
                           {i * 10, i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("RUA %1").arg(100 - i % 7, 3, 10, QLatin1Char('0'))),
                            i % 3 == 0 ? QStringLiteral("SANTOS") : QStringLiteral("CAMPINAS")});
        conn().Commit();
    }

    // The keys in the order a result read whole gives them.
    QList<int> wholeOrder(const QString &sql, const QString &indexFields, const QString &filter = {})
    {
        FetchSizes sizes(100000, 100000);
        TQuery q;
        q.SetSQL(sql);
        q.SetIndexFieldNames(indexFields);
        if (!filter.isEmpty()) {
            q.SetFilter(filter);
            q.SetFiltered(true);
        }
        q.Open();
        EXPECT_FALSE(q.Partial());
        QList<int> keys;
        for (q.First(); !q.Eof(); q.Next()) keys << q.FieldByName(QStringLiteral("Código"))->AsInteger();
        return keys;
    }

    static QList<int> forward(TQuery &q)
    {
        QList<int> keys;
        for (q.First(); !q.Eof(); q.Next()) {
            EXPECT_EQ(q.RecNo(), keys.size() + 1);
            keys << q.FieldByName(QStringLiteral("Código"))->AsInteger();
        }
        return keys;
    }

    static QList<int> backward(TQuery &q)
    {
        QList<int> keys;
        for (q.Last(); !q.Bof(); q.Prior()) {
            EXPECT_EQ(q.RecNo(), q.RecordCount() - keys.size());
            keys.prepend(q.FieldByName(QStringLiteral("Código"))->AsInteger());
        }
        return keys;
    }
};

TEST_P(DataSetPartialDb, WalkedBothWaysAndByPositionTheRowsAreThoseOfTheWholeResult)
{
    FetchSizes sizes(10, 4);
    const QString sql = QStringLiteral("SELECT * FROM Ruas");
    // the key's order, a name's (ties broken by the key), and the statement's own
    for (const auto &[statement, index] : {std::pair{sql, QStringLiteral("Código")},
                                           std::pair{sql + QStringLiteral(" WHERE Nome IS NOT NULL"), QStringLiteral("Nome;Código")},
                                           std::pair{sql + QStringLiteral(" ORDER BY Código DESC"), QString()}}) {
        SCOPED_TRACE(statement.toStdString());
        const QList<int> expected = wholeOrder(statement, index);
        TQuery q;
        q.SetSQL(statement);
        q.SetIndexFieldNames(index);
        q.Open();
        EXPECT_TRUE(q.Partial());
        EXPECT_EQ(q.RecordCount(), expected.size());
        EXPECT_EQ(forward(q), expected);
        EXPECT_EQ(backward(q), expected);

        // a grid's rows, reached out of order: the middle first, then the ends, then all
        TQuery g;
        g.SetSQL(statement);
        g.SetIndexFieldNames(index);
        g.Open();
        TField *key = g.FieldByName(QStringLiteral("Código"));
        for (int row : {int(expected.size()) / 2, int(expected.size()) - 1, 0, 17, 16, 30})
            EXPECT_EQ(g.RowValue(row, key).toInt(), expected[row]) << row;
        for (int row = 0; row < expected.size(); ++row) EXPECT_EQ(g.RowValue(row, key).toInt(), expected[row]) << row;

        // the register's way in: the last row first, then jumps
        TQuery r;
        r.SetSQL(statement);
        r.SetIndexFieldNames(index);
        r.Open();
        r.Last();
        EXPECT_EQ(r.RecNo(), expected.size());
        EXPECT_EQ(r.FieldByName(QStringLiteral("Código"))->AsInteger(), expected.last());
        r.SetRecNo(21);
        EXPECT_EQ(r.FieldByName(QStringLiteral("Código"))->AsInteger(), expected[20]);
        EXPECT_EQ(r.MoveBy(-7), -7);
        EXPECT_EQ(r.FieldByName(QStringLiteral("Código"))->AsInteger(), expected[13]);
    }
}

TEST_P(DataSetPartialDb, NullsAndTiesOfAnOrderingFieldKeepEveryRowOnce)
{
    FetchSizes sizes(10, 3);
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT * FROM Ruas"));
    q.Open();
    ASSERT_TRUE(q.Partial());
    q.SetIndexFieldNames(QStringLiteral("Nome"));
    const QList<int> keys = forward(q);
    EXPECT_EQ(backward(q), keys);
    QList<int> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), kRows);
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // names in order, the Nulls together at one end
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.FieldByName(QStringLiteral("Nome"))->AsString();
    const QStringList present = names.filter(QStringLiteral("RUA"));
    EXPECT_TRUE(std::is_sorted(present.begin(), present.end()));
    EXPECT_TRUE(names.startsWith(present.first()) != names.first().isEmpty());
    EXPECT_EQ(present.size(), kRows - kRows / 11);
}

TEST_P(DataSetPartialDb, LocateLookupBookmarksAndFiltersFindTheirRowsAtTheirPlaces)
{
    FetchSizes sizes(10, 4);
    const QString sql = QStringLiteral("SELECT * FROM Ruas");
    const QList<int> expected = wholeOrder(sql, QStringLiteral("Código"));
    TQuery q;
    q.SetSQL(sql);
    q.SetIndexFieldNames(QStringLiteral("Código"));
    q.Open();
    ASSERT_TRUE(q.Partial());
    TField *key = q.FieldByName(QStringLiteral("Código"));

    ASSERT_TRUE(q.Locate(QStringLiteral("Código"), 370));
    EXPECT_EQ(q.RecNo(), expected.indexOf(370) + 1);
    const TBookmark mark = q.GetBookmark();
    EXPECT_FALSE(q.Locate(QStringLiteral("Código"), 375));
    EXPECT_EQ(key->AsInteger(), 370);   // a miss does not move
    q.Last();
    q.GotoBookmark(mark);
    EXPECT_EQ(key->AsInteger(), 370);
    EXPECT_EQ(q.RecNo(), 37);
    // by a name without case and in part: the first in the order
    ASSERT_TRUE(q.Locate(QStringLiteral("Nome;Cidade"), QVariantList{QStringLiteral("rua 09"), QStringLiteral("santos")},
                         loCaseInsensitive | loPartialKey));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Cidade"))->AsString(), QStringLiteral("SANTOS"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Nome"))->AsString().startsWith(QStringLiteral("RUA 09")));
    EXPECT_EQ(expected[q.RecNo() - 1], key->AsInteger());
    EXPECT_TRUE(q.Locate(QStringLiteral("Nome"), QVariant(), 0));   // a Null name
    EXPECT_EQ(key->AsInteger() % 110, 0);
    q.First();
    EXPECT_EQ(q.Lookup(QStringLiteral("Código"), 500, QStringLiteral("Cidade")).toString(), QStringLiteral("CAMPINAS"));
    EXPECT_EQ(q.RecNo(), 1);

    // a filter the engine applies: the count and the rows of the whole result's filter
    const QString filter = QStringLiteral("(Cidade = 'santos') AND (Código > 100)");
    const QList<int> filtered = wholeOrder(sql, QStringLiteral("Código"), filter);
    q.SetFilter(filter);
    q.SetFiltered(true);
    EXPECT_TRUE(q.Partial());
    EXPECT_EQ(q.RecordCount(), filtered.size());
    EXPECT_EQ(forward(q), filtered);
    // one the dataset applies itself: every row is read after all, with the same answer
    q.OnFilterRecord = [](TDataSet *d, bool &accept) { accept = d->FieldByName(QStringLiteral("Código"))->AsInteger() % 20 == 0; };
    q.Refilter();
    EXPECT_FALSE(q.Partial());
    QList<int> even;
    for (int k : filtered)
        if (k % 20 == 0) even << k;
    EXPECT_EQ(forward(q), even);
}

TEST_P(DataSetPartialDb, RowsAddedChangedAndRemovedKeepThePositionsRight)
{
    FetchSizes sizes(10, 4);
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT * FROM Ruas"));
    q.SetIndexFieldNames(QStringLiteral("Código"));
    q.Open();
    ASSERT_TRUE(q.Partial());
    TField *key = q.FieldByName(QStringLiteral("Código"));
    q.Last();
    q.Append();
    key->SetAsInteger(999);
    q.FieldByName(QStringLiteral("Cidade"))->SetAsString(QStringLiteral("SANTOS"));
    q.Post();
    EXPECT_EQ(q.RecordCount(), kRows + 1);
    EXPECT_EQ(q.RecNo(), kRows + 1);

    q.SetRecNo(25);
    q.Edit();
    q.FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("AVENIDA"));
    q.Post();
    q.First();
    q.SetRecNo(25);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Nome"))->AsString(), QStringLiteral("AVENIDA"));
    EXPECT_EQ(key->AsInteger(), 250);

    q.SetRecNo(30);
    q.Delete();
    EXPECT_EQ(q.RecordCount(), kRows);
    EXPECT_EQ(key->AsInteger(), 310);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Ruas")).rows[0][0].toInt(), kRows);

    // read again from the engine: the current row stays, the walk has every row once
    q.Refresh();
    EXPECT_EQ(key->AsInteger(), 310);
    EXPECT_EQ(q.RecNo(), 30);
    const QList<int> keys = forward(q);
    EXPECT_EQ(keys.size(), kRows);
    EXPECT_EQ(keys.last(), 999);
    EXPECT_FALSE(keys.contains(300));

    // another station removes rows not read yet: the walk ends early instead of failing
    TQuery other;
    other.SetSQL(QStringLiteral("SELECT * FROM Ruas"));
    other.SetIndexFieldNames(QStringLiteral("Código"));
    other.Open();
    conn().Execute(QStringLiteral("DELETE FROM Ruas WHERE Código BETWEEN 200 AND 400"));
    const QList<int> left = forward(other);
    EXPECT_EQ(std::set<int>(left.begin(), left.end()).size(), size_t(left.size()));
    QCoreApplication::processEvents();
    EXPECT_EQ(other.RecordCount(), left.size());
}

// Walking every row keeps only some pages (an export, a long modification): the rows let go
// are read again when the walk comes back, and a bookmark still leads to its row.
TEST_P(DataSetPartialDb, ALongWalkLetsPagesGoAndBookmarksStillFindTheirRows)
{
    FetchSizes sizes(10, 1);   // one row a page: a few dozen rows held at most
    // (the names without Nulls, which the engines place at different ends)
    const QString sql = QStringLiteral("SELECT * FROM Ruas WHERE Nome IS NOT NULL");
    const QList<int> expected = wholeOrder(sql, QStringLiteral("Nome;Código"));
    TQuery q;
    q.SetSQL(sql);
    q.SetIndexFieldNames(QStringLiteral("Nome;Código"));
    q.Open();
    ASSERT_TRUE(q.Partial());
    q.SetRecNo(3);
    const TBookmark mark = q.GetBookmark();
    const int key = q.FieldByName(QStringLiteral("Código"))->AsInteger();
    EXPECT_EQ(forward(q), expected);
    EXPECT_EQ(backward(q), expected);
    EXPECT_EQ(forward(q), expected);
    EXPECT_TRUE(q.BookmarkValid(mark));
    q.GotoBookmark(mark);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Código"))->AsInteger(), key);
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_EQ(q.GetBookmark(), mark);
    TField *code = q.FieldByName(QStringLiteral("Código"));
    for (int row = int(expected.size()) - 1; row >= 0; --row) EXPECT_EQ(q.RowValue(row, code).toInt(), expected[row]) << row;
}

TEST_P(DataSetPartialDb, ASmallResultOrAStatementThatCannotBeWrappedIsReadWhole)
{
    FetchSizes sizes(10, 4);
    for (const char *sql : {"SELECT * FROM Ruas WHERE Código <= 100", "SELECT * FROM Ruas LIMIT 40",
                            "SELECT Cidade, COUNT(*) AS N FROM Ruas GROUP BY Cidade",
                            "SELECT Código, Nome FROM Ruas UNION SELECT Código + 1000, Nome FROM Ruas",
                            // a subquery in parentheses names no table
                            "SELECT * FROM (SELECT DISTINCT Código, Nome FROM Ruas) D ORDER BY Código",
                            // ordered by a column of another table the result does not hold as such
                            "SELECT R.Código, R.Nome FROM Ruas R INNER JOIN Ruas R2 ON R2.Código = R.Código ORDER BY R2.Cidade, R.Código"}) {
        TQuery q;
        q.SetSQL(QString::fromUtf8(sql));
        q.Open();
        EXPECT_FALSE(q.Partial()) << sql;
        EXPECT_GT(q.RecordCount(), 0) << sql;
    }
}

INSTANTIATE_ENGINES(DataSetPartialDb);
