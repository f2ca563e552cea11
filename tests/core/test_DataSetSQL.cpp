/*
 * Drives queries, tables and commands over real tables and checks each write twice: in the
 * dataset's own state and by separate statements sent straight to the connection. The fixture
 * creates and fills two small tables before a test, so the keys, counts and prices expected
 * further down are literals that follow from those rows. A typical test opens a dataset, edits or
 * appends, posts, then counts rows in the table; others change the data behind an open dataset or
 * make the engine refuse. Branches on the engine appear just where the SQL itself has to differ.
 */
#include "TestDatabase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"

#include <algorithm>
#include <gtest/gtest.h>

class DataSetSQLDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the statements below would still run.
        if (IsSkipped()) return;
        const QString identity = identityKey();
        conn().Execute(QStringLiteral("CREATE TABLE Grupos (Código INTEGER PRIMARY KEY, Descrição VARCHAR(40))"));
        // Later tests lean on these constraints: UNIQUE and REFERENCES give the two integrity
        // errors, NOT NULL makes Descrição a required field, and the default of Ativo must come
        // back after an insert that never set it.
        conn().Execute(QStringLiteral("CREATE TABLE Produtos (Código %1, Descrição VARCHAR(40) NOT NULL UNIQUE, "
                                      "Grupo INTEGER REFERENCES Grupos (Código), Preço NUMERIC(19,4), Ativo SMALLINT DEFAULT 1)")
                           .arg(identity));
        conn().Execute(QStringLiteral("INSERT INTO Grupos VALUES (1, 'Bebidas'), (2, 'Pratos')"));
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código, Descrição, Grupo, Preço) VALUES "
                                      "(10, 'Água', 1, 3.5), (11, 'Suco', 1, 7.25), (12, 'Feijoada', 2, 45)"));
        // Rows inserted with explicit keys do not advance a PostgreSQL sequence. Setting it to 12
        // makes the next generated key 13, the value the insert test expects; otherwise the
        // sequence would start from its beginning.
        if (isPostgres()) conn().Execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('produtos', 'código'), 12)"));
    }

    // The condition is pasted into the statement as it stands, so "1 = 1" counts the whole table.
    // It asks the connection directly and therefore sees what was written, not what a dataset
    // holds in memory.
    int count(const QString &where)
    {
        return conn().Select(QStringLiteral("SELECT COUNT(*) FROM Produtos WHERE ") + where).rows[0][0].toInt();
    }

    // Both tables have a Descrição, so the group's one is renamed NomeGrupo. That leaves a result
    // with one column that does not belong to Produtos, which the edit test uses.
    const QString joinSql = QStringLiteral(
        "SELECT P.Código, P.Descrição, P.Preço, P.Ativo, G.Descrição AS NomeGrupo FROM Produtos P "
        "LEFT JOIN Grupos G ON G.Código = P.Grupo WHERE P.Grupo = :KGrupo ORDER BY P.Código");
};

TEST_P(DataSetSQLDb, ParametersByNameAndPositionAndRequery)
{
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT Código FROM Produtos WHERE Grupo = :KGrupo OR Preço > :Preço OR Grupo = :kgrupo"));
    // :KGrupo and :kgrupo differ only in case and share one parameter, so three markers give two
    // entries, numbered by first appearance.
    ASSERT_EQ(q.Parameters().Count(), 2);
    EXPECT_EQ(q.Parameters().Items(1).Name, QStringLiteral("Preço"));
    q.Parameters().ParamByName(QStringLiteral("KGRUPO")).Value = 1;
    q.Parameters().Items(1).Value = QVariant::fromValue(Currency(40));
    q.Open();
    // Group 1 brings products 10 and 11, and the price of 45 above 40 brings 12.
    EXPECT_EQ(q.RecordCount(), 3);

    q.Parameters().SetAllNull();
    q.Requery();
    // A comparison with Null is not true in SQL, so none of the three conditions can accept a row.
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_THROW(q.Parameters().ParamByName(QStringLiteral("Outro")), EDatabaseError);

    // a new text keeps the values of the names that stay
    q.Parameters().Items(0).Value = 2;
    q.SetSQL(QStringLiteral("SELECT Código FROM Produtos WHERE Grupo = :KGrupo"));
    // Changing the text closes the query; it has to be opened again before the kept value 2
    // selects product 12.
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Código"))->AsInteger(), 12);
}

TEST_P(DataSetSQLDb, ConnectionTagsAndLockTypes)
{
    auto other = db().connect();
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT * FROM Produtos"));
    // An empty tag and these names lead to the default connection whatever their case, including
    // the accented Ç, which a comparison folding only ASCII letters would miss.
    for (const char *tag : {"", "default", "DEFAULT", "Segurança", "SEGURANÇA"}) {
        q.ConnectionString = QString::fromUtf8(tag);
        EXPECT_EQ(q.ActiveConnection(), &conn()) << tag;
    }
    q.ConnectionString.clear();
    q.Connection = other.get();
    EXPECT_EQ(q.ActiveConnection(), other.get());
    // Connection still points to a working connection here, yet the open must fail: a tag that is
    // filled in takes precedence over it.
    q.ConnectionString = QStringLiteral("Vendas");
    try {
        q.Open();
        ADD_FAILURE() << "opened on an unknown tag";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A conexão 'Vendas' não é reconhecida pelo sistema."));
    }
    q.ConnectionString.clear();
    q.LockType = ltReadOnly;
    q.CursorType = ctStatic;
    q.Prepared = true;
    q.Open();
    EXPECT_FALSE(q.CanModify());
    q.Close();
    q.LockType = ltOptimistic;
    q.Open();
    EXPECT_TRUE(q.CanModify());
}

TEST_P(DataSetSQLDb, EditPostsOneStatementByKeyWritingOnlyTheMainTable)
{
    TQuery q;
    q.SetSQL(joinSql);
    q.Parameters().ParamByName(QStringLiteral("KGrupo")).Value = 1;
    q.Open();
    EXPECT_EQ(q.MainTable(), QStringLiteral("Produtos"));
    ASSERT_TRUE(q.Locate(QStringLiteral("Código"), 11));
    // Compared without case because PostgreSQL folds unquoted names to lower case, while SQLite
    // reports them as written.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Código"))->FieldName().compare(u"Código", Qt::CaseInsensitive) == 0);
    q.Edit();
    q.FieldByName(QStringLiteral("Preço"))->SetAsCurrency(Currency::fromString(QStringLiteral("9999999999.9999")));
    // NomeGrupo comes from Grupos, so the value typed here must be left out of the update; the
    // group's name is read back below to prove it.
    q.FieldByName(QStringLiteral("NomeGrupo"))->SetAsString(QStringLiteral("não vai"));
    q.Post();
    EXPECT_EQ(count(QStringLiteral("Código = 11 AND Preço = 9999999999.9999")), 1);
    // The same count without the key shows that the update reached no other product.
    EXPECT_EQ(count(QStringLiteral("Preço = 9999999999.9999")), 1);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT Descrição FROM Grupos WHERE Código = 1")).rows[0][0].toString(),
              QStringLiteral("Bebidas"));

    // Reading again replaces the typed value with the stored one, so the next check covers the way
    // back from the engine with all four decimals.
    q.Requery();
    ASSERT_TRUE(q.Locate(QStringLiteral("Código"), 11));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Preço"))->AsCurrency(), Currency::fromString(QStringLiteral("9999999999.9999")));

    // Deleting from the joined result removes the product row alone by its key: three products
    // become two.
    q.Delete();
    EXPECT_EQ(count(QStringLiteral("Código = 11")), 0);
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 2);
}

// An editable query reads its table's catalogue at its first open and the connection keeps
// it; a change of the table's structure empties it, so a column added since is written like
// the others instead of being dropped from the save.
TEST_P(DataSetSQLDb, TheCatalogueIsReadOnceAndForgottenByAStructureChange)
{
    QStringList trace;
    TConnection::SetStatementTrace([&trace](const QString &sql) { trace << sql; });
    // The trace is a static hook whose lambda refers to the local list. Being declared after that
    // list, this guard is destroyed first and removes the hook even when the test leaves by an
    // exception.
    struct Untrace {
        ~Untrace() { TConnection::SetStatementTrace({}); }
    } untrace;
    // Recognises the catalogue query of either engine: information_schema for PostgreSQL,
    // table_info for SQLite.
    const auto catalogueReads = [&trace] {
        return std::count_if(trace.cbegin(), trace.cend(), [](const QString &sql) {
            return sql.contains(u"information_schema") || sql.contains(u"table_info");
        });
    };
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT * FROM Produtos WHERE Código = :C"));
    q.Parameters().Items(0).Value = 10;
    q.Open();
    q.Close();
    q.Open();
    TQuery other;
    other.SetSQL(QStringLiteral("SELECT Código, Preço FROM Produtos"));
    other.Open();
    // Three opens by two queries over the same table cost one read, so what is kept belongs to the
    // connection and not to the query.
    EXPECT_EQ(catalogueReads(), 1);

    q.Close();
    conn().Execute(QStringLiteral("ALTER TABLE Produtos ADD COLUMN Custo NUMERIC(19,4)"));
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("Custo"))->SetAsCurrency(Currency(2));
    q.Post();
    EXPECT_EQ(count(QStringLiteral("Código = 10 AND Custo = 2")), 1);
    EXPECT_EQ(catalogueReads(), 2);
}

TEST_P(DataSetSQLDb, InsertReadsTheIdentityKeyBackAndCancelLeavesNothing)
{
    TTable t;
    t.SetTableName(QStringLiteral("Produtos"));
    t.SetIndexFieldNames(QStringLiteral("Descrição"));
    t.Open();
    // The order expected is by character code, where Á comes after the ASCII letters: Feijoada,
    // Suco, Água.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Descrição"))->AsString(), QStringLiteral("Feijoada"));

    t.Append();
    t.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("Cancelado"));
    t.Cancel();
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 3);

    t.Append();
    t.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("Açaí"));
    t.FieldByName(QStringLiteral("Preço"))->SetAsCurrency(Currency::fromString(QStringLiteral("12.3456")));
    t.Post();
    // The cancelled row never reached the engine and used up no key, so the first number after 12
    // is given to this one.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Código"))->AsInteger(), 13);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Ativo"))->AsInteger(), 1) << "the default comes back";
    EXPECT_EQ(count(QStringLiteral("Código = 13 AND Preço = 12.3456 AND Ativo = 1")), 1);

    // the key read back locates the new row for an edit
    t.Edit();
    t.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("Açaí na tigela"));
    t.Post();
    EXPECT_EQ(count(QStringLiteral("Código = 13 AND Descrição = 'Açaí na tigela'")), 1);
}

TEST_P(DataSetSQLDb, RowsChangedByAnotherConnection)
{
    auto other = db().connect();
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT * FROM Produtos ORDER BY Código"));
    q.Open();

    // another workstation changes the price: our change of the name still goes in (last write
    // wins per column), its price stays
    other->Execute(QStringLiteral("UPDATE Produtos SET Preço = 99 WHERE Código = 10"));
    // The row in memory still has the old price of 3.5. Only the changed column may go into the
    // update, or that old value would overwrite the 99.
    q.Edit();
    q.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("Água com gás"));
    q.Post();
    EXPECT_EQ(count(QStringLiteral("Código = 10 AND Preço = 99 AND Descrição = 'Água com gás'")), 1);

    // another workstation deletes the row: editing and deleting it are refused
    other->Execute(QStringLiteral("DELETE FROM Produtos WHERE Código = 11"));
    // Product 11 is still among the rows read at the open, so the dataset can move to it and edit
    // it; the deletion shows only when the post finds no row to update.
    q.Next();
    q.Edit();
    q.FieldByName(QStringLiteral("Preço"))->SetAsFloat(1);
    try {
        q.Post();
        ADD_FAILURE() << "posted over a deleted row";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desculpe, o registro foi modificado ou excluído por outra conexão."));
    }
    // The refused post leaves the edit pending, so it is dropped before the delete is tried on the
    // same row.
    q.Cancel();
    EXPECT_THROW(q.Delete(), EDatabaseError);
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 2);
}

// An insert the table dropped (a trigger skipping the row) wrote nothing: the post fails and
// the row stays in Insert, rather than showing a row that is not there.
TEST_P(DataSetSQLDb, AnInsertThatWroteNothingIsRefused)
{
    // Both triggers skip the row without raising an error, so the number of rows written is the
    // only sign that the insert did nothing.
    if (isPostgres()) {
        conn().Execute(QStringLiteral("CREATE FUNCTION ignora() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NULL; END$$"));
        conn().Execute(QStringLiteral("CREATE TRIGGER Ignora BEFORE INSERT ON Grupos FOR EACH ROW EXECUTE FUNCTION ignora()"));
    } else {
        conn().Execute(QStringLiteral("CREATE TRIGGER Ignora BEFORE INSERT ON Grupos BEGIN SELECT RAISE(IGNORE); END"));
    }
    TTable t;
    t.SetTableName(QStringLiteral("Grupos"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Código"))->SetAsInteger(3);
    t.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("Sobremesas"));
    EXPECT_THROW(t.Post(), EDatabaseError);
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Grupos")).rows[0][0].toInt(), 2);
}

// A query open on a connection that goes away forgets it: posting fails with a message
// instead of reaching a destroyed connection.
TEST_P(DataSetSQLDb, AQueryForgetsADestroyedConnection)
{
    auto other = db().connect();
    TQuery q;
    q.Connection = other.get();
    q.SetSQL(QStringLiteral("SELECT * FROM Grupos ORDER BY Código"));
    q.Open();
    other.reset();
    EXPECT_EQ(q.Connection, nullptr);
    // Editing works on rows already in memory and needs no connection. The post must then fail
    // rather than fall back to the default connection, which is taken up only at the next open.
    q.Edit();
    q.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("Drinques"));
    EXPECT_THROW(q.Post(), EDatabaseError);
    EXPECT_EQ(q.State(), dsEdit);
    q.Cancel();
    q.Close();
    q.Open();   // the default connection now
    EXPECT_EQ(q.RecordCount(), 2);
}

TEST_P(DataSetSQLDb, IntegrityErrorsCarryTheirKind)
{
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT Código, Descrição, Grupo FROM Produtos"));
    q.Open();
    // Each case breaks a single rule: Água repeats a name within an existing group, while Nova is
    // a new name pointing to group 77, which does not exist.
    const struct { const char *descricao; int grupo; EDatabaseError::Kind kind; } cases[] = {
        {"Água", 1, EDatabaseError::UniqueViolation},
        {"Nova", 77, EDatabaseError::ForeignKeyViolation},
    };
    for (const auto &c : cases) {
        q.Append();
        q.FieldByName(QStringLiteral("Descrição"))->SetAsString(QString::fromUtf8(c.descricao));
        q.FieldByName(QStringLiteral("Grupo"))->SetAsInteger(c.grupo);
        try {
            q.Post();
            ADD_FAILURE() << c.descricao;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
            EXPECT_TRUE(e.sql().startsWith(QStringLiteral("INSERT INTO Produtos"))) << e.sql().toStdString();
        }
        // Leaves the insert that the failed post kept open, so the next case starts a fresh row.
        q.Cancel();
    }
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 3);
}

TEST_P(DataSetSQLDb, CommandReturnsTheRowsTouched)
{
    TCommand c;
    c.SetCommandText(QStringLiteral("UPDATE Produtos SET Ativo = :Ativo WHERE Grupo = :Grupo"));
    c.Parameters().ParamByName(QStringLiteral("Ativo")).Value = false;
    c.Parameters().ParamByName(QStringLiteral("Grupo")).Value = 1;
    EXPECT_EQ(c.Execute(), 2);
    // The parameter was given as a boolean and the column is a SMALLINT, so false has to arrive as
    // 0 for the two products of group 1.
    EXPECT_EQ(count(QStringLiteral("Ativo = 0")), 2);
    c.ConnectionString = QStringLiteral("x");
    EXPECT_THROW(c.Execute(), Exception);
}

// GoogleTest joins tests and instantiations when it registers them at run time, so the test
// written below this line runs on the same engines.
INSTANTIATE_ENGINES(DataSetSQLDb);

// The dataset rules operators meet every day, over a real table: a refusal in BeforePost writes
// nothing and keeps the typed values, defaults come from OnNewRecord, required and range errors
// speak Portuguese, and Locate and filters find rows by several fields.
TEST_P(DataSetSQLDb, EventsAndChecksGuardWhatReachesTheTable)
{
    TQuery q;
    q.setObjectName(QStringLiteral("qeProdutos"));
    q.SetSQL(QStringLiteral("SELECT Código, Descrição, Grupo, Preço, Ativo FROM Produtos ORDER BY Código"));
    // The handler captures this flag by reference, so clearing it later lets the same pending row
    // through without replacing the event.
    bool refuse = true;
    q.BeforePost = [&](TDataSet *) {
        if (refuse) Funcoes::MyExcept_Sorry(QStringLiteral("preço acima do permitido."));
    };
    q.OnNewRecord = [](TDataSet *ds) {
        ds->FieldByName(QStringLiteral("Grupo"))->SetAsInteger(2);
        ds->FieldByName(QStringLiteral("Ativo"))->SetAsInteger(1);
    };
    q.Open();
    q.FieldByName(QStringLiteral("Preço"))->MinValue = 0.01;
    q.FieldByName(QStringLiteral("Preço"))->MaxValue = 999;

    q.Append();
    EXPECT_FALSE(q.Modified());   // defaults alone do not make a row worth saving
    EXPECT_EQ(q.FieldByName(QStringLiteral("Grupo"))->AsInteger(), 2);
    q.FieldByName(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("Moqueca"));
    try {
        // The range is checked on assignment, not at the post: the exception comes from this line
        // and the field stays Null, with nothing of the 1500 kept.
        q.FieldByName(QStringLiteral("Preço"))->SetAsFloat(1500);
        FAIL() << "out of range accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desculpe, 1500 não é um valor válido para o campo 'Preço'.\n"
                                              "A faixa de valores pemitida é de 0,01 a 999"));
    }
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Preço"))->IsNull());
    q.FieldByName(QStringLiteral("Preço"))->SetAsCurrency(Currency::fromString(QStringLiteral("89.9")));
    EXPECT_THROW(q.Post(), Exception);
    EXPECT_EQ(q.State(), dsInsert);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Descrição"))->AsString(), QStringLiteral("Moqueca"));
    EXPECT_EQ(count(QStringLiteral("Descrição = 'Moqueca'")), 0);

    refuse = false;
    q.Post();
    EXPECT_EQ(count(QStringLiteral("Descrição = 'Moqueca' AND Grupo = 2 AND Preço = 89.9")), 1);
    EXPECT_GT(q.FieldByName(QStringLiteral("Código"))->AsInteger(), 12);   // identity read back

    // A NOT NULL column without a default is required: the refusal names it.
    q.Append();
    try {
        q.Post();
        FAIL() << "required field accepted";
    } catch (const Exception &e) {
        // Código is empty too and comes earlier in the SELECT, but the engine generates it, so the
        // message must name Descrição.
        EXPECT_EQ(e.message(), QStringLiteral("Por favor, preencha o campo 'Descrição'"));
    }
    q.Cancel();
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 4);

    ASSERT_TRUE(q.Locate(QStringLiteral("Grupo;Descrição"), QVariantList{1, QStringLiteral("Suco")}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Código"))->AsInteger(), 11);
    // Group 2 and Suco both exist, but not in one row; the values are matched in the order of the
    // field names and must all hold together.
    EXPECT_FALSE(q.Locate(QStringLiteral("Grupo;Descrição"), QVariantList{2, QStringLiteral("Suco")}));

    q.SetFilter(QStringLiteral("(Grupo = 2) AND Descrição LIKE 'f%'"));
    q.SetFiltered(true);
    // Group 2 now has Feijoada and Moqueca. The lower-case pattern 'f%' must still match Feijoada,
    // so the filter's LIKE ignores case.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Descrição"))->AsString(), QStringLiteral("Feijoada"));
}
