/*
 * Checks the schema helpers against real databases and the SQL text helpers on plain strings. The
 * engine fixtures create their tables in SetUp through conn() and then question the catalogue
 * functions about them, with isPostgres() choosing the statements where PostgreSQL and SQLite
 * differ. The scratch table tests pair TemporaryTable(&t, true) with TemporaryTable(&t, false) and
 * watch the shared connection's user count rise and fall. The identity tests keep number ranges in
 * Replicações, call RestoreIdentity and judge it by the key that the next insert receives.
 */
#include "TestDatabase.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"


using namespace DataBase;

// ---------------------------------------------------------------------------------------------
// Structure questions: the same answers on both engines

class DataBaseSchemaDb : public DatabaseTest {
protected:
    // The CREATE statements follow the foreign keys: Pedidos refers to Clientes, and ItensDoPedido
    // to both. PostgreSQL refuses a reference to a table that does not exist yet, so this order
    // must stay.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip raised in the base SetUp leaves only that function. Without this check the code
        // below would go on and use conn() in a test already marked as skipped.
        if (IsSkipped()) return;
        const QString identity = identityKey();
        // The key definition comes from identityKey(), so one statement serves both engines. Tests
        // insert a client without giving Código and rely on the engine to number it.
        conn().Execute(QStringLiteral("CREATE TABLE Clientes (Código %1, Nome VARCHAR(60) NOT NULL, Ativo SMALLINT)").arg(identity));
        conn().Execute(QStringLiteral("CREATE TABLE Pedidos (Número %1, Cliente INTEGER REFERENCES Clientes (Código),"
                                      " Data TIMESTAMP)").arg(identity));
        // The composite key (Pedido, Item) lets the tests check the order of key fields, and the
        // two references give GetRelationships more than one table to report.
        conn().Execute(QStringLiteral("CREATE TABLE ItensDoPedido (Pedido INTEGER NOT NULL REFERENCES Pedidos (Número),"
                                      " Item SMALLINT NOT NULL, Produto VARCHAR(20),"
                                      " Cliente INTEGER REFERENCES Clientes (Código), PRIMARY KEY (Pedido, Item))"));
        // The view separates two rules tested below: TableExists denies it, while FieldExists
        // finds its columns.
        conn().Execute(QStringLiteral("CREATE VIEW VClientes AS SELECT Código, Nome FROM Clientes"));
        // PostgreSQL folds unquoted names to lower case, yet the tests expect answers such as
        // Pedido;Item in mixed case. A table or column added to this fixture and compared by its
        // spelling needs its name registered here as well.
        RegisterCanonicalNames({QStringLiteral("Clientes"), QStringLiteral("Pedidos"), QStringLiteral("ItensDoPedido"),
                                QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Ativo"),
                                QStringLiteral("Número"), QStringLiteral("Cliente"), QStringLiteral("Data"),
                                QStringLiteral("Pedido"), QStringLiteral("Item"), QStringLiteral("Produto")});
    }
};

TEST_P(DataBaseSchemaDb, TablesAndColumns)
{
    struct TableCase {
        const char *name;
        bool exists;
    };
    // The same table is asked for in three spellings, so the lookup must ignore case on both
    // engines.
    const TableCase tables[] = {
        {"Clientes", true}, {"clientes", true}, {"CLIENTES", true}, {"ItensDoPedido", true},
        {"VClientes", false},   // a view is not a table
        {"Fornecedores", false},
    };
    for (const TableCase &c : tables) EXPECT_EQ(TableExists(QString::fromUtf8(c.name)), c.exists) << c.name;

    struct FieldCase {
        const char *table, *fields;
        bool exists;
    };
    // Fields are given as one list separated by semicolons, and the answer is true only if all of
    // them exist: Código;Preço fails because of Preço alone. A table that does not exist gives
    // false, not an exception.
    const FieldCase fields[] = {
        {"Clientes", "Código;Nome", true},
        {"clientes", "nome;ATIVO", true},
        {"Clientes", "Código;Preço", false},
        {"VClientes", "Nome", true},
        {"Fornecedores", "Código", false},
    };
    for (const FieldCase &c : fields)
        EXPECT_EQ(FieldExists(QString::fromUtf8(c.table), QString::fromUtf8(c.fields)), c.exists) << c.table << " " << c.fields;

    // Names come back in the order of the columns in the table, joined by semicolons; an unknown
    // table yields an empty string.
    EXPECT_EQ(GetFieldNames(QStringLiteral("Pedidos")), QStringLiteral("Número;Cliente;Data"));
    EXPECT_EQ(GetFieldNames(QStringLiteral("Fornecedores")), QString());
}

// In PostgreSQL an error inside a transaction makes the server refuse further statements until a
// rollback. Asking about a missing table must therefore not leave a failed statement behind in the
// caller's transaction.
TEST_P(DataBaseSchemaDb, FieldExistsLeavesTheCallersTransactionUsable)
{
    conn().BeginTransaction();
    EXPECT_FALSE(FieldExists(QStringLiteral("Fornecedores"), QStringLiteral("Código")));
    conn().Execute(QStringLiteral("INSERT INTO Clientes (Nome) VALUES ('Ana')"));
    conn().Commit();
    // The count matters as well as the insert: PostgreSQL turns the COMMIT of a failed transaction
    // into a rollback, which would leave 0 rows here.
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Clientes")).rows[0][0].toInt(), 1);
}

TEST_P(DataBaseSchemaDb, KeysAndRelationships)
{
    EXPECT_EQ(GetPrimaryKeys(QStringLiteral("Clientes")), QStringLiteral("Código"));
    // Asked in lower case, the answer still has the registered spelling, with the fields in key
    // order. The view on the next line has no key and gives an empty string.
    EXPECT_EQ(GetPrimaryKeys(QStringLiteral("itensdopedido")), QStringLiteral("Pedido;Item"));
    EXPECT_EQ(GetPrimaryKeys(QStringLiteral("VClientes")), QString());

    const TInfoTable info = GetTableInfo(QStringLiteral("ItensDoPedido"));
    EXPECT_EQ(info.TableName, QStringLiteral("ItensDoPedido"));
    EXPECT_EQ(info.PrimaryIndexFields, QStringLiteral("Pedido;Item"));

    // GetRelationships appends to the caller's list and does not clear it, so the entry already
    // there must stay in front. This is also why the list is cleared between the calls below.
    QStringList list{QStringLiteral("kept")};
    GetRelationships(QStringLiteral("Clientes"), list);
    // An entry is the referring table, a semicolon and its foreign key field. ItensDoPedido comes
    // before Pedidos although it was created later.
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("ItensDoPedido;Cliente"), QStringLiteral("Pedidos;Cliente")}));
    list.clear();
    GetRelationships(QStringLiteral("pedidos"), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("ItensDoPedido;Pedido")});
    list.clear();
    GetRelationships(QStringLiteral("ItensDoPedido"), list);
    // Only references that point to the table count. ItensDoPedido has two foreign keys of its own
    // but nobody refers to it, so the list stays empty.
    EXPECT_TRUE(list.isEmpty());
}

// Index definitions: flags and column order as the catalogue keeps them; a partial index does
// not make its column unique and is left out; a change of structure is seen at once although
// the definitions are kept per connection.
TEST_P(DataBaseSchemaDb, IndexDefinitions)
{
    conn().Execute(QStringLiteral("CREATE UNIQUE INDEX UQ_ClientesNome ON Clientes (Nome)"));
    conn().Execute(QStringLiteral("CREATE INDEX IX_PedidosData ON Pedidos (Data, Cliente)"));
    // Cliente is unique here only among rows without Data. Reporting the index would wrongly tell
    // a caller that a client can appear in Pedidos once.
    conn().Execute(QStringLiteral("CREATE UNIQUE INDEX UQ_PedidosAtivo ON Pedidos (Cliente) WHERE Data IS NULL"));
    // Turns the definitions into text that is equal on both engines. Primary keys become PK
    // because their names are not compared, and index names are lowered because PostgreSQL folds
    // them. For example, the unique index on Nome gives "uq_clientesnome Nome U".
    auto describe = [](const QList<TIndexDef> &defs) {
        QStringList out;
        for (const TIndexDef &d : defs)
            out << (d.Primary ? QStringLiteral("PK") : d.Name.toLower()) + u' ' + d.Fields + (d.Unique ? QStringLiteral(" U") : QString());
        // Sorting removes the order in which the catalogue lists the indexes. The order of columns
        // inside d.Fields is not touched, so Data;Cliente is still checked.
        out.sort();
        return out;
    };
    EXPECT_EQ(describe(GetIndexDefs(QStringLiteral("Clientes"))),
              (QStringList{QStringLiteral("PK Código U"), QStringLiteral("uq_clientesnome Nome U")}));
    EXPECT_EQ(describe(GetIndexDefs(QStringLiteral("pedidos"))),
              (QStringList{QStringLiteral("PK Número U"), QStringLiteral("ix_pedidosdata Data;Cliente")}));
    // Uses the overload that is given its connection; the result has to follow the same rules as
    // the one without it.
    EXPECT_EQ(describe(GetIndexDefs(conn(), QStringLiteral("ItensDoPedido"))), QStringList{QStringLiteral("PK Pedido;Item U")});
    EXPECT_TRUE(GetIndexDefs(QStringLiteral("NãoExiste")).isEmpty());

    // The definitions of Clientes were already read above, so an answer kept from before the DROP
    // would still contain uq_clientesnome.
    conn().Execute(QStringLiteral("DROP INDEX UQ_ClientesNome"));
    EXPECT_EQ(describe(GetIndexDefs(QStringLiteral("Clientes"))), QStringList{QStringLiteral("PK Código U")});
}

// The second argument selects the kind: true asks for a function, false for a procedure. A name of
// the other kind must not match.
TEST_P(DataBaseSchemaDb, ProceduresAndFunctions)
{
    EXPECT_TRUE(ProcedureExists(QStringLiteral("lower"), true));
    EXPECT_FALSE(ProcedureExists(QStringLiteral("lower"), false)) << "a function asked as a procedure";
    EXPECT_FALSE(ProcedureExists(QStringLiteral("NãoExiste"), true));
    // SQLite has no stored procedures. A plain return, not a skip, lets the checks above count as
    // a passed test there.
    if (!isPostgres()) return;
    // The unquoted name is stored as ajustaestoque and was not registered in SetUp, so finding it
    // as AjustaEstoque shows that the lookup ignores case.
    conn().Execute(QStringLiteral("CREATE PROCEDURE AjustaEstoque() LANGUAGE SQL AS $$ SELECT 1 $$"));
    EXPECT_TRUE(ProcedureExists(QStringLiteral("AjustaEstoque"), false));
    EXPECT_FALSE(ProcedureExists(QStringLiteral("AjustaEstoque"), true));
}

INSTANTIATE_ENGINES(DataBaseSchemaDb);

// ---------------------------------------------------------------------------------------------
// SQL text

TEST(DataBaseSchema, ExtractSQLClause)
{
    struct Case {
        const char *sql, *clause, *text;
    };
    const char *example = "SELECT A.Nome FROM Clientes A WHERE A.Ativo = 1 ORDER BY A.Nome";
    // The text of a clause runs from its keyword to the next clause keyword at the same level,
    // without surrounding blanks or line breaks. In the example, FROM gives "Clientes A" because
    // WHERE follows it. A clause that is absent gives an empty string. Asking for "left join" also
    // finds "left outer join", and the ON condition belongs to the returned text.
    const Case cases[] = {
        {example, "FROM", "Clientes A"},
        {example, "SELECT", "A.Nome"},
        {example, "WHERE", "A.Ativo = 1"},
        {example, "ORDER BY", "A.Nome"},
        {example, "GROUP BY", ""},
        {"SELECT * FROM Clientes\r\nWHERE Ativo = 1", "FROM", "Clientes"},
        // the keyword that comes first in the text cuts, whatever its place in the list
        {"SELECT X, COUNT(*) FROM T WHERE A = 1 GROUP BY X ORDER BY X", "WHERE", "A = 1"},
        {"SELECT * FROM A LEFT OUTER JOIN B ON B.K = A.K INNER JOIN C ON C.K = A.K", "FROM", "A"},
        {"select * from a left outer join b on b.k = a.k where a.x = 1", "left join", "b on b.k = a.k"},
        // whole words in any case; not inside quoted text or a sub-SELECT
        {"select Ordem from Fromagem where Nome = 'WHERE x' order by Ordem", "WHERE", "Nome = 'WHERE x'"},
        {"SELECT (SELECT MAX(V) FROM U WHERE U.K = T.K) AS M FROM T WHERE T.A = 1", "FROM", "T"},
        {"SELECT (SELECT MAX(V) FROM U WHERE U.K = T.K) AS M FROM T WHERE T.A = 1", "SELECT",
         "(SELECT MAX(V) FROM U WHERE U.K = T.K) AS M"},
        {"SELECT * FROM T WHERE K IN (SELECT K FROM U ORDER BY K) ORDER BY A", "ORDER BY", "A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractSQLClause(QString::fromUtf8(c.sql), QString::fromUtf8(c.clause)), QString::fromUtf8(c.text))
            << c.sql << " / " << c.clause;

    // an unknown clause fails only when the text holds it
    EXPECT_EQ(ExtractSQLClause(QStringLiteral("SELECT * FROM T"), QStringLiteral("HAVING")), QString());
    // Caught by hand because the message is compared too; EXPECT_THROW would check the type alone.
    try {
        ExtractSQLClause(QStringLiteral("SELECT X FROM T GROUP BY X HAVING COUNT(*) > 1"), QStringLiteral("HAVING"));
        ADD_FAILURE() << "an unknown clause was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cláusula 'HAVING' desconhecida."));
    }
}

TEST(DataBaseSchema, TableNames)
{
    // The opening parenthesis is dropped and the first table is returned together with its alias.
    // Text without a FROM, as in the next check, has no table name to give.
    EXPECT_EQ(ExtractSQLTableName(QStringLiteral("SELECT * FROM (Pedidos P INNER JOIN Clientes C ON C.Código = P.Cliente)")),
              QStringLiteral("Pedidos P"));
    EXPECT_EQ(ExtractSQLTableName(QStringLiteral("Clientes")), QString());

    // Neither dataset is opened: the name is taken from the SQL text of the query, alias included,
    // or from the table's own property. A memory table has no name and gives an empty string.
    TQuery query;
    query.SetSQL(QStringLiteral("SELECT C.Nome FROM Clientes C WHERE C.Ativo = 1"));
    EXPECT_EQ(GetTableName(&query), QStringLiteral("Clientes C"));
    TTable table;
    table.SetTableName(QStringLiteral("Clientes"));
    EXPECT_EQ(GetTableName(&table), QStringLiteral("Clientes")) << "a table dataset names its table";
    TMemTable memory;
    EXPECT_EQ(GetTableName(&memory), QString());
}

// ---------------------------------------------------------------------------------------------
// Scratch tables (always on the temporary SQLite database)

class DataBaseSchemaTemp : public ::testing::Test {
protected:
    // The temporary connection is reached through a free function and so outlives the fixture.
    // Closing it here keeps one test's connection from reaching the next, where exact user and
    // table counts are expected.
    void TearDown() override { CloseTemporaryConnection(); }
    // Reads SQLite's own catalogue. A table that SQLite makes for itself, such as sqlite_sequence,
    // would be listed too and change the counts.
    static QStringList temporaryTables()
    {
        QStringList names;
        for (const auto &row : TemporaryConnection()->Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).rows)
            names << row[0].toString();
        return names;
    }
};

TEST_F(DataBaseSchemaTemp, TableFromFieldsSkipsCalculatedFieldsAndKeepsTheKey)
{
    TTable t;
    t.AddField(QStringLiteral("Total"), TFieldType::Currency, fkCalculated);
    t.AddField(QStringLiteral("Código"), TFieldType::Integer, fkData);
    t.AddField(QStringLiteral("Nome"), TFieldType::String, fkData, 400);
    t.AddField(QStringLiteral("Preço"), TFieldType::Currency, fkData);
    // These index fields become the primary key of the created table, which the second insert of
    // key 7 below depends on.
    t.SetIndexFieldNames(QStringLiteral("Código"));
    // Total exists only in the dataset: it is worked out from Preço, so a price of 1.25 must show
    // 2.5 after reopening.
    t.OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("Total"))->SetAsCurrency(d->FieldByName(QStringLiteral("Preço"))->AsCurrency() * 2);
    };

    // Called on a dataset without a table name, this creates a table from its fields and assigns
    // the generated name: "temp_" and nine more characters, 14 in all.
    TemporaryTable(&t, true);
    EXPECT_TRUE(t.TableName().startsWith(QStringLiteral("temp_")));
    EXPECT_EQ(t.TableName().size(), 14);
    EXPECT_EQ(TemporaryConnection()->ConnectCount(), 1);
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Código"))->SetAsInteger(7);
    t.FieldByName(QStringLiteral("Nome"))->SetAsString(QString(300, u'x'));
    t.FieldByName(QStringLiteral("Preço"))->SetAsCurrency(Currency::fromString(QStringLiteral("1.25")));
    t.Post();
    // Closing and opening again makes the checks read what the database stored, not what the
    // dataset still held from the edit.
    t.Close();
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Nome"))->AsString().size(), 300) << "no Jet limit of 250 on text";
    EXPECT_EQ(t.FieldByName(QStringLiteral("Total"))->AsCurrency(), Currency::fromString(QStringLiteral("2.5")));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Código"))->DataType(), TFieldType::Integer);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Preço"))->DataType(), TFieldType::Currency);
    // Three columns for four fields: the calculated Total was not made into a column.
    EXPECT_EQ(t.FieldDefs.size(), 3);
    t.Append();
    t.FieldByName(QStringLiteral("Código"))->SetAsInteger(7);
    EXPECT_THROW(t.Post(), EDatabaseError) << "the index fields are the primary key";
    // Gives up the row that Post refused before the dataset is released.
    t.Cancel();

    // Passing false closes the dataset and gives up its use of the shared connection. With the
    // last user gone the connection is disconnected, though TemporaryConnection() still returns an
    // object to ask.
    TemporaryTable(&t, false);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(TemporaryConnection()->ConnectCount(), 0);
    EXPECT_FALSE(TemporaryConnection()->Connected());
}

TEST_F(DataBaseSchemaTemp, FieldDefinitionsKeepTheirTypes)
{
    struct Case {
        TFieldType type;
        int size;
        TFieldType readBack;
    };
    // Most types return as they went in. Word comes back as Smallint, BCD as Currency and AutoInc
    // as Integer, so code that looks at the reopened definitions must accept the wider group.
    const Case cases[] = {
        {TFieldType::String, 400, TFieldType::String}, {TFieldType::Memo, 0, TFieldType::Memo},
        {TFieldType::Smallint, 0, TFieldType::Smallint}, {TFieldType::Word, 0, TFieldType::Smallint},
        {TFieldType::Integer, 0, TFieldType::Integer},   {TFieldType::LargeInt, 0, TFieldType::LargeInt},
        {TFieldType::Boolean, 0, TFieldType::Boolean},   {TFieldType::Float, 0, TFieldType::Float},
        {TFieldType::Currency, 0, TFieldType::Currency}, {TFieldType::BCD, 0, TFieldType::Currency},
        {TFieldType::Date, 0, TFieldType::Date},         {TFieldType::DateTime, 0, TFieldType::DateTime},
        {TFieldType::Blob, 0, TFieldType::Blob},         {TFieldType::Guid, 0, TFieldType::Guid},
        {TFieldType::AutoInc, 0, TFieldType::Integer},
    };
    TTable t;
    // Columns are named by position, C0 to C14. The checks at the end rely on C0 being the string
    // and C14 the auto-increment column, so new cases must not shift these two.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        TFieldDef d;
        d.name = QStringLiteral("C%1").arg(i);
        d.type = cases[i].type;
        d.size = cases[i].size;
        t.FieldDefs << d;
    }
    TemporaryTable(&t, true);
    t.Open();
    // An assertion that stops the test, since the loop below indexes FieldDefs by the position in
    // cases.
    ASSERT_EQ(t.FieldDefs.size(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(t.FieldDefs[i].type, cases[i].readBack) << "column " << i;
    EXPECT_EQ(t.FieldDefs[0].size, 400);
    // the lone auto-increment column numbers itself
    t.Append();
    t.FieldByName(QStringLiteral("C0"))->SetAsString(QStringLiteral("a"));
    t.Post();
    // The generated number is visible right after Post, without reopening the dataset.
    EXPECT_EQ(t.FieldByName(QStringLiteral("C14"))->AsInteger(), 1);
    TemporaryTable(&t, false);
}

TEST_F(DataBaseSchemaTemp, NamedTableIsEmptiedNotRecreatedAndNewNamesDiffer)
{
    TTable a, b, c;
    // Both datasets have the same fields, so only the generated name can keep their tables apart.
    for (TTable *t : {&a, &b}) t->AddField(QStringLiteral("Código"), TFieldType::Integer, fkData);
    TemporaryTable(&a, true);
    TemporaryTable(&b, true);
    EXPECT_NE(a.TableName(), b.TableName());
    // Puts a row into the table so that emptying it later has something to remove; the dataset
    // stays open meanwhile.
    a.Open();
    a.Append();
    a.FieldByName(QStringLiteral("Código"))->SetAsInteger(1);
    a.Post();

    // Another dataset naming a's table, with other fields: the table is emptied as it is.
    c.SetTableName(a.TableName());
    // This field has no column in the existing table. After opening, c shows the table's Código
    // and no Outro, which proves that the table was not rebuilt from c.
    c.AddField(QStringLiteral("Outro"), TFieldType::String, fkData, 10);
    TemporaryTable(&c, true);
    EXPECT_EQ(c.TableName(), a.TableName());
    c.Open();
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_NE(c.FindField(QStringLiteral("Código")), nullptr);
    EXPECT_EQ(c.FindField(QStringLiteral("Outro")), nullptr);
    // One table for a and one for b; c reused the first and added none.
    EXPECT_EQ(temporaryTables().size(), 2);

    // Closing a dataset cancels its pending insert; the table stays.
    a.Append();
    // The insert is still pending when the dataset is released. It must end inactive without an
    // error for the missing key value.
    TemporaryTable(&a, false);
    EXPECT_EQ(a.State(), dsInactive);
    EXPECT_TRUE(temporaryTables().contains(a.TableName()));
    TemporaryTable(&b, false);
    TemporaryTable(&c, false);
    EXPECT_EQ(TemporaryConnection()->ConnectCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Identity ranges

class DataBaseSchemaIdentity : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        conn().Execute(QStringLiteral("CREATE TABLE Replicações (Unidade SMALLINT, Publicação SMALLINT,"
                                      " Parâmetros VARCHAR(200), Status INTEGER)"));
        // Source of the numbers expected below: for unit 2 and publication 1, small keys run from
        // 101 to 200 and integer keys from 1001 to 2000.
        conn().Execute(QStringLiteral("INSERT INTO Replicações VALUES (2, 1, 'SmallInt=101..200;Int=1001..2000', 4)"));
        // SQLite can move only an AUTOINCREMENT counter
        conn().Execute(isPostgres()
                           ? QStringLiteral("CREATE TABLE Clientes (Código INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, Nome VARCHAR(20))")
                           : QStringLiteral("CREATE TABLE Clientes (Código INTEGER PRIMARY KEY AUTOINCREMENT, Nome VARCHAR(20))"));
    }
    // Leaves the key to the engine and returns the one it gave, which shows where the numbering
    // stands.
    qint64 insertClient() { return InsertReturningID(QStringLiteral("INSERT INTO Clientes (Nome) VALUES ('x')"), {}, QStringLiteral("Código")); }
    // Stores a chosen key. On PostgreSQL this does not advance the identity's counter, so
    // RestoreIdentity has to look at the stored keys as well.
    void insertClient(int key) { conn().Execute(QStringLiteral("INSERT INTO Clientes (Código, Nome) VALUES (:C, 'x')"), {key}); }
};

TEST_P(DataBaseSchemaIdentity, NothingWithoutAnActiveReplication)
{
    // With false as first argument the range of unit 2 is ignored, although its row exists, and
    // numbering starts at 1.
    RestoreIdentity(false, 2, 1);
    EXPECT_EQ(insertClient(), 1);
}

TEST_P(DataBaseSchemaIdentity, NextKeyMovesIntoTheBranchRange)
{
    insertClient(5);   // an older key below the range
    RestoreIdentity(true, 2, 1);
    EXPECT_EQ(insertClient(), 1001);
    EXPECT_EQ(insertClient(), 1002);
    // Starting over at 1001 would collide with the two rows just inserted, so a second call must
    // not move the counter back.
    RestoreIdentity(true, 2, 1);   // already inside: left alone
    EXPECT_EQ(insertClient(), 1003);
}

TEST_P(DataBaseSchemaIdentity, NextKeyPassesKeysAndTheRangeTrigger)
{
    // A key inside the range pushes the start beyond it: the next one is 1501, not 1001.
    insertClient(1500);
    RestoreIdentity(true, 2, 1);
    EXPECT_EQ(insertClient(), 1501);

    // The triggers change no data; what counts is the "Intervalo" line in their source, which
    // narrows the range of this table. The comment needs its own line, or it would swallow the
    // statement after it. SQLite also demands at least one statement in a trigger body, hence
    // SELECT 1.
    if (isPostgres()) {
        conn().Execute(QStringLiteral("CREATE FUNCTION TR_R_Clientes_Intervalo_F() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                                      "BEGIN\n  -- Intervalo: 1800..2000\n  RETURN NEW;\nEND $$"));
        conn().Execute(QStringLiteral("CREATE TRIGGER TR_R_Clientes_Intervalo BEFORE INSERT ON Clientes"
                                      " FOR EACH ROW EXECUTE FUNCTION TR_R_Clientes_Intervalo_F()"));
    } else {
        conn().Execute(QStringLiteral("CREATE TRIGGER TR_R_Clientes_Intervalo AFTER INSERT ON Clientes BEGIN\n"
                                      "  -- Intervalo: 1800..2000\n  SELECT 1;\nEND"));
    }
    RestoreIdentity(true, 2, 1);
    // Keys up to 1501 are in use, so 1502 would be free, but the trigger's lower bound of 1800
    // wins.
    EXPECT_EQ(insertClient(), 1800);
}

TEST_P(DataBaseSchemaIdentity, PostgreSQLSmallIdentityTakesTheSmallRange)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite's identity is always a 64-bit row id";
    conn().Execute(QStringLiteral("CREATE TABLE Tipos (Código SMALLINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, Nome VARCHAR(20))"));
    RestoreIdentity(true, 2, 1);
    // The type of the key column selects the range: a SMALLINT identity starts at 101, where an
    // INTEGER one would start at 1001.
    EXPECT_EQ(InsertReturningID(QStringLiteral("INSERT INTO Tipos (Nome) VALUES ('x')"), {}, QStringLiteral("Código")), 101);
}

TEST_P(DataBaseSchemaIdentity, SQLiteRowIdTableThatCannotMoveIsRefused)
{
    if (isPostgres()) GTEST_SKIP() << "PostgreSQL moves every identity";
    // Without AUTOINCREMENT, SQLite derives the next key from the largest row id and keeps no
    // counter that could be moved. This empty table would begin at 1, outside the range.
    conn().Execute(QStringLiteral("CREATE TABLE Produtos (Código INTEGER PRIMARY KEY, Nome VARCHAR(20))"));
    try {
        RestoreIdentity(true, 2, 1);
        ADD_FAILURE() << "a row id table outside the range was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desculpe, a numeração da tabela 'Produtos' não pode ser levada ao intervalo de 1001 a 2000."));
    }
}

TEST_P(DataBaseSchemaIdentity, MissingOrInvalidRangesFail)
{
    // Both ranges must be present, numeric, above zero and in ascending order, and the small one
    // must fit a SMALLINT: 40000 is over its limit of 32767. One bad range is enough to refuse the
    // pair.
    const char *parameters[] = {
        "", "Int=1001..2000", "SmallInt=101..200", "SmallInt=0..200;Int=1001..2000",
        "SmallInt=101..200;Int=1001..0", "SmallInt=101..40000;Int=1001..2000", "SmallInt=101..200;Int=abc",
        "SmallInt=300..200;Int=1001..2000",
    };
    for (const char *p : parameters) {
        // Replicações holds a single row here, so the update needs no condition.
        conn().Execute(QStringLiteral("UPDATE Replicações SET Parâmetros = :P"), {QString::fromUtf8(p)});
        try {
            RestoreIdentity(true, 2, 1);
            ADD_FAILURE() << "accepted: " << p;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Desculpe, dados de intervalo de numeração não encontrados.")) << p;
        }
    }
    try {
        RestoreIdentity(true, 9, 9);   // no row for the unit
        ADD_FAILURE() << "a missing replication row was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desculpe, dados de intervalo de numeração não encontrados."));
    }
}

INSTANTIATE_ENGINES(DataBaseSchemaIdentity);
