#include "SchemaSamples.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/schema/SchemaFile.h"
#include "core/schema/SchemaModel.h"
#include "core/schema/SchemaSync.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace DataBaseCompare;
using SchemaFile::TSchemaScript;

using namespace SchemaSamples;

// =============================================================================================
// Builders

TEST(SchemaSync, ScriptBatchesSplitAtGoLines)
{
    struct Case {
        const char *script;
        QStringList batches;
    };
    const Case cases[] = {
        {"UPDATE A SET X = 1", {q("UPDATE A SET X = 1")}},                                  // no GO: one batch
        {"A1\nGO\nB1\nB2", {q("A1"), q("B1\nB2")}},                                         // last batch without GO
        {"A1\r\n  go  \r\nB1\r\nGO\r\n", {q("A1"), q("B1")}},                               // any case, blanks, CR LF
        {"GO\nA1\nGO\nGO\n", {q("A1")}},                                                     // empty batches left out
        {"SELECT 'GOOD'\nGOTO\nGO", {q("SELECT 'GOOD'\nGOTO")}},                             // only a whole GO line counts
    };
    for (const Case &c : cases) EXPECT_EQ(ScriptBatches(q(c.script)), c.batches) << c.script;
}

TEST(SchemaSync, ColumnDefinitionsOfTheClassicServers)
{
    struct Case {
        int provider;
        bool sameProvider;
        TInfoColumn column;
        bool inlineDefault, withConstraints;
        const char *expected;
    };
    const auto col = [](int type, int size, bool notNull, const char *def, int flags = 0, int precision = 0, int scale = 0) {
        return TInfoColumn{q("Clientes"), q("Campo"), notNull, q(def), type, size, precision, scale, flags};
    };
    const Case cases[] = {
        {prSqlServer, true, col(200, 40, true, ""), true, true, "Campo VARCHAR(40) NOT NULL"},
        {prJet, true, col(200, 40, true, ""), true, true, "Campo CHAR(40) NOT NULL"},
        {prSqlServer, true, col(130, 300, false, ""), true, true, "Campo NTEXT"},
        {prJet, true, col(130, 300, false, ""), true, true, "Campo TEXT"},
        {prSqlServer, true, col(3, 0, true, "", 16), true, false, "Campo INTEGER IDENTITY (1, 1)"},
        {prSqlServer, true, col(3, 0, true, "", 120), true, false, "Campo INTEGER"},
        {prJet, true, col(20, 0, false, ""), true, true, "Campo FLOAT"},
        {prSqlServer, true, col(131, 0, false, "", 0, 12, 2), true, true, "Campo DECIMAL(12, 2)"},
        // Defaults: SQL Server only, with constraints, same provider or all digits.
        {prSqlServer, false, col(3, 0, true, "0"), true, true, "Campo INTEGER NOT NULL CONSTRAINT DF_Clientes_Campo DEFAULT 0"},
        {prSqlServer, false, col(135, 0, false, "(getdate())"), true, true, "Campo DATETIME"},
        {prSqlServer, true, col(135, 0, false, "(getdate())"), true, true,
         "Campo DATETIME CONSTRAINT DF_Clientes_Campo DEFAULT (getdate())"},
        {prSqlServer, true, col(3, 0, true, "0"), true, false, "Campo INTEGER"},
        {prJet, true, col(3, 0, true, "0"), true, true, "Campo INTEGER NOT NULL"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SubColumnDef(c.provider, c.sameProvider, c.column, c.inlineDefault, c.withConstraints), q(c.expected)) << c.expected;

    // The value that fills empty rows before NOT NULL.
    EXPECT_EQ(SubColumnDefault(prSqlServer, col(135, 0, true, "")), q("GETDATE()"));
    EXPECT_EQ(SubColumnDefault(prJet, col(7, 0, true, "")), q("NOW()"));
    EXPECT_EQ(SubColumnDefault(prPostgreSQL, col(130, 20, true, "")), q("'*'"));
    EXPECT_EQ(SubColumnDefault(prSQLite, col(2, 0, true, "")), q("0"));
    EXPECT_TRUE(SubColumnDefault(prSQLite, col(128, 0, true, "")).isEmpty());

    // Only a change of family or size counts: char and varchar are one type; Jet's 64-bit
    // integers are floats.
    EXPECT_EQ(ADOTypeToFieldType(129, prSqlServer), ADOTypeToFieldType(202, prSqlServer));
    EXPECT_NE(ADOTypeToFieldType(3, prSqlServer), ADOTypeToFieldType(20, prSqlServer));
    EXPECT_EQ(ADOTypeToFieldType(20, prJet), ADOTypeToFieldType(5, prJet));
}

TEST(SchemaSync, ReadersGroupIndexesAndKeysByName)
{
    // Rows out of order, two tables, a two-column key and foreign key whose rows interleave with
    // another key's when sorted by ordinal alone.
    TSqlRows ix;
    for (const char *c : {"TABLE_NAME", "INDEX_NAME", "ORDINAL_POSITION", "PRIMARY_KEY", "UNIQUE", "COLUMN_NAME"})
        ix.columns << TColumnInfo{q(c), TFieldType::String, 0, {}};
    const auto add = [](TSqlRows &rows, QVector<QVariant> row) { rows.rows << row; };
    add(ix, {q("Itens"), q("IX_Itens_Produto"), 1, false, false, q("Produto")});
    add(ix, {q("Itens"), q("PK_Itens"), 2, true, true, q("Item")});
    add(ix, {q("Outra"), q("PK_Outra"), 1, true, true, q("Código")});
    add(ix, {q("itens"), q("PK_Itens"), 1, true, true, q("Pedido")});
    const TAInfoIndex indexes = GetInfoIndexes(ix, q("Itens"));
    ASSERT_EQ(indexes.size(), 2);
    EXPECT_EQ(indexes[0].name, q("PK_Itens"));           // the primary key first
    EXPECT_EQ(indexes[0].columns, q("Pedido;Item"));
    EXPECT_TRUE(indexes[0].primary);
    EXPECT_EQ(indexes[1].columns, q("Produto"));
    EXPECT_TRUE(FindInfoIndex(indexes, q("Itens"), q("pedido;item")));
    EXPECT_FALSE(FindInfoIndex(indexes, q("Itens"), q("Item;Pedido")));   // column order matters

    TSqlRows fk;
    for (const char *c : {"FK_TABLE_NAME", "FK_NAME", "ORDINAL", "FK_COLUMN_NAME", "PK_TABLE_NAME", "PK_COLUMN_NAME"})
        fk.columns << TColumnInfo{q(c), TFieldType::String, 0, {}};
    add(fk, {q("Itens"), q("FK_Itens_Pedidos"), 1, q("Pedido"), q("Pedidos"), q("Código")});
    add(fk, {q("Itens"), q("FK_Itens_Lotes"), 1, q("Lote"), q("Lotes"), q("Número")});
    add(fk, {q("Itens"), q("FK_Itens_Lotes"), 2, q("Produto"), q("Lotes"), q("Produto")});
    const TAInfoRelationship keys = GetInfoRelationships(fk, q("Itens"));
    ASSERT_EQ(keys.size(), 2);
    EXPECT_TRUE(FindInfoRelationship(keys, q("Itens"), q("Lote;Produto"), q("Lotes")));
    EXPECT_TRUE(FindInfoRelationship(keys, q("Itens"), q("Pedido"), q("Pedidos")));
    EXPECT_FALSE(FindInfoRelationship(keys, q("Itens"), q("Pedido"), q("Lotes")));
    EXPECT_TRUE(FindRelationship(keys, q("fk_itens_lotes")));
}

TEST(SchemaSync, OnlyTheShippedFileIsTrusted)
{
    QTemporaryDir dir;
    const QString shipped = dir.filePath(q("GestaoBar.zqs")), copy = dir.filePath(q("cópia.zqs")),
                  other = dir.filePath(q("outro.zqs"));
    writeZqs(shipped, kVersion1);
    QFile::copy(shipped, copy);
    writeText(other, readText(shipped).replace(q("Grupos"), q("Grupas")));
    SetShippedSchemaFile(shipped);
    EXPECT_TRUE(IsShippedSchemaFile(shipped));
    EXPECT_TRUE(IsShippedSchemaFile(copy));
    EXPECT_FALSE(IsShippedSchemaFile(other));
    EXPECT_FALSE(IsShippedSchemaFile(dir.filePath(q("nenhum.zqs"))));
    // A checksum the build knows wins over the file beside the program.
    SetShippedSchemaChecksum(QString::fromLatin1(QCryptographicHash::hash(readText(other).toUtf8(), QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(IsShippedSchemaFile(other));
    EXPECT_FALSE(IsShippedSchemaFile(shipped));
    SetShippedSchemaChecksum({});
    SetShippedSchemaFile({});
}

// =============================================================================================
// On both engines

class SchemaSyncDb : public SchemaSyncTest {
protected:
    TSyncResult run(const QString &path) { return TSchemaSync().Run(path); }
    qint64 count(const QString &sql) { return conn().Select(sql).rows.value(0).value(0).toLongLong(); }
    SchemaModel::TSchemaTable liveTable(const QString &name) { return *SchemaModel::ReadLiveSchema(conn()).table(name); }

    // The structure a run kept in memory, change by change, is the one the catalogue gives.
    void expectKnownStructureIsLive(const TSchemaSync &sync)
    {
        const SchemaModel::TSchema *known = sync.KnownLiveSchema();
        ASSERT_NE(known, nullptr) << "the run read the structure again after its last change";
        const SchemaFile::TLiveRowsets rows = SchemaFile::LiveRowsets(conn());
        const SchemaModel::TSchema live = SchemaFile::SchemaFromRowsets(rows.tables, rows.columns, rows.indexes, rows.foreignKeys);
        const auto names = [](const auto &list) {
            QStringList n;
            for (const auto &item : list) n << item.name;
            return n.join(u' ').toStdString();
        };
        ASSERT_EQ(names(known->tables), names(live.tables));
        EXPECT_EQ(names(known->views), names(live.views));
        for (qsizetype i = 0; i < live.tables.size(); ++i) {
            const SchemaModel::TSchemaTable &k = known->tables[i], &l = live.tables[i];
            SCOPED_TRACE(l.name.toStdString());
            EXPECT_EQ(names(k.columns), names(l.columns));
            EXPECT_EQ(k.columns, l.columns);
            EXPECT_EQ(names(k.indexes), names(l.indexes));
            EXPECT_EQ(k.indexes, l.indexes);
            EXPECT_EQ(names(k.foreignKeys), names(l.foreignKeys));
            EXPECT_EQ(k.foreignKeys, l.foreignKeys);
        }
    }

    void populateVersion1()
    {
        ASSERT_TRUE(run(shipped("v1.zqs", kVersion1)).report.isEmpty());
        conn().Execute(q("INSERT INTO Grupos (Código, Descrição) VALUES ('A', 'Bar'), ('B', 'Restaurante')"));
        for (const char *row : {"'Ana', 'A'", "'Bruno', 'B'", "'Carla', NULL"})   // numbered 1, 2, 3
            conn().Execute(q("INSERT INTO Clientes (Nome, Grupo) VALUES (%1)").arg(q(row)));
    }
};

// The program's own schema, from the file the build wrote (or, before the build wrote it,
// from its source).
TEST_P(SchemaSyncDb, EmptyDatabaseGetsTheWholeSchemaAndASecondRunChangesNothing)
{
    QString zqs = QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs"));
    if (!QFileInfo::exists(zqs)) {
        zqs = dir_.filePath(q("GestaoBar.zqs"));
        const SchemaModel::TSchema schema = SchemaModel::LoadSchemaFiles(SchemaModel::SchemaFilesIn(sourceFolder()));
        SchemaFile::WriteSchemaFile(zqs, SchemaFile::ContentsFromSchema(schema, q("GestaoBar"), TDateTime::now()));
    }
    SetShippedSchemaFile(zqs);
    admin_ = false;   // the first start-up: nobody is logged in

    TSchemaSync building;
    const TSyncResult first = building.Run(zqs);
    EXPECT_TRUE(first.createdFromEmpty);
    EXPECT_TRUE(first.report.isEmpty()) << first.report.join(u'\n').toStdString();
    EXPECT_EQ(backups_, 0);   // nothing to back up
    expectKnownStructureIsLive(building);
    // Read while the database was empty (once to tell it is, once under the structure lock),
    // never again after a statement.
    EXPECT_LE(building.LiveReads(), 2);

    const SchemaFile::TSchemaFileContents file = SchemaFile::ReadSchemaFile(zqs);
    const SchemaModel::TSchema wanted = SchemaFile::SchemaFromRowsets(file.tables, file.columns, file.indexes, file.foreignKeys);
    const SchemaModel::TSchema live = SchemaModel::ReadLiveSchema(conn());
    for (const SchemaModel::TSchemaTable &t : wanted.tables) {
        const SchemaModel::TSchemaTable *l = live.table(t.name);
        ASSERT_NE(l, nullptr) << t.name.toStdString();
        EXPECT_EQ(l->columns.size(), t.columns.size()) << t.name.toStdString();
        EXPECT_EQ(l->indexes.size(), t.indexes.size()) << t.name.toStdString();
        EXPECT_EQ(l->foreignKeys.size(), t.foreignKeys.size()) << t.name.toStdString();
    }
    for (const SchemaModel::TSchemaView &v : wanted.views) EXPECT_NE(live.view(v.name), nullptr) << v.name.toStdString();

    // Now the database has tables: only an administrator synchronises again.
    admin_ = true;
    const TSyncResult second = run(zqs);
    EXPECT_TRUE(second.statements.isEmpty()) << second.statements.join(u'\n').toStdString();
    EXPECT_TRUE(second.report.isEmpty()) << second.report.join(u'\n').toStdString();
    EXPECT_EQ(backups_, 1);
}

// A database made before the indexes under the references of the growing tables gets them at
// the next start, without an administrator.
TEST_P(SchemaSyncDb, OlderDatabaseGetsTheIndexesUnderItsReferencesAtStartUp)
{
    const QString zqs = QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs"));
    ASSERT_TRUE(QFileInfo::exists(zqs));
    SetShippedSchemaFile(zqs);
    admin_ = false;
    ASSERT_TRUE(run(zqs).report.isEmpty());
    const QStringList older{q("Lançamentos IX_Lançamentos_Fornecedor"), q("Pedidos IX_Pedidos_Vendedor"),
                            q("Contas IX_Contas_FormaDePagamento")};
    for (const QString &index : older) conn().Execute(q("DROP INDEX ") + index.section(u' ', 1));
    EXPECT_EQ(MissingStructure(zqs), older);

    TSchemaSync completing;
    const TSyncResult result = completing.RunAdditive(zqs);
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    EXPECT_EQ(result.statements, (QStringList{q("CREATE INDEX IX_Lançamentos_Fornecedor ON Lançamentos (Fornecedor)"),
                                              q("CREATE INDEX IX_Pedidos_Vendedor ON Pedidos (Vendedor)"),
                                              q("CREATE INDEX IX_Contas_FormaDePagamento ON Contas (FormaDePagamento)")}));
    EXPECT_TRUE(MissingStructure(zqs).isEmpty()) << MissingStructure(zqs).join(u'|').toStdString();
    expectKnownStructureIsLive(completing);
}

TEST_P(SchemaSyncDb, PopulatedTableIsWidenedExtendedIndexedAndKeyedWithoutLosingRows)
{
    populateVersion1();
    // Another table's index has the name the file gives the new index.
    conn().Execute(q("CREATE TABLE Outra (X INTEGER)"));
    conn().Execute(q("CREATE INDEX IX_Clientes_Nome ON Outra (X)"));
    const TSyncResult result = run(shipped("v2.zqs", kVersion2));
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    EXPECT_EQ(backups_, 1);

    const TSqlRows rows = conn().Select(q("SELECT Código, Nome, Grupo, Ativo, Limite FROM Clientes ORDER BY Código"));
    ASSERT_EQ(rows.rows.size(), 3);
    const char *names[] = {"Ana", "Bruno", "Carla"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.rows[i][0].toInt(), i + 1);
        EXPECT_EQ(rows.rows[i][1].toString(), q(names[i]));
        EXPECT_EQ(rows.rows[i][3].toInt(), 1);                       // the column's default, not the type's 0
        EXPECT_EQ(Funcoes::VarAsString(rows.rows[i][4]), q("0"));    // no default: the type's filler
    }
    const SchemaModel::TSchemaTable clientes = liveTable(q("Clientes"));
    EXPECT_EQ(clientes.column(q("Nome"))->size, 60);
    EXPECT_TRUE(clientes.column(q("Nome"))->notNull);
    EXPECT_TRUE(clientes.column(q("Ativo"))->notNull);
    EXPECT_TRUE(clientes.column(q("Limite"))->notNull);
    EXPECT_TRUE(clientes.column(q("Código"))->identity);
    ASSERT_EQ(clientes.indexes.size(), 2);
    EXPECT_EQ(clientes.indexes[1].columns, QStringList{q("Nome")});
    EXPECT_EQ(clientes.indexes[1].name.toLower(), q("ix_clientes_nome2"));
    ASSERT_EQ(clientes.foreignKeys.size(), 1);
    EXPECT_EQ(clientes.foreignKeys[0].referencedTable.toLower(), q("grupos"));

    // The key acts; a longer name fits; a new row takes the default and the next number.
    try {
        conn().Execute(q("INSERT INTO Clientes (Nome, Grupo, Limite) VALUES ('Zeca', 'Z', 0)"));
        ADD_FAILURE() << "a client of a missing group was accepted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.kind(), EDatabaseError::ForeignKeyViolation);
    }
    conn().Execute(q("INSERT INTO Clientes (Nome, Grupo, Limite) VALUES ('Um nome bem mais longo que vinte letras', 'A', 0)"));
    EXPECT_GT(count(q("SELECT Código FROM Clientes WHERE Grupo = 'A' AND Código > 1")), 3);
    EXPECT_EQ(count(q("SELECT Ativo FROM Clientes WHERE Grupo = 'A' AND Código > 1")), 1);

    const TSyncResult again = run(shipped("v2.zqs", kVersion2));
    EXPECT_TRUE(again.statements.isEmpty()) << again.statements.join(u'\n').toStdString();

    // Columns that SQLite can add in place need no rebuild there.
    const QString v3 = QString(kVersion2).replace(q("  primary key (Código)\n  index"),
                                            q("  Apelido varchar(20)\n  Pontos int not null default 0\n  primary key (Código)\n  index"));
    TSchemaSync adding;
    const TSyncResult added = adding.Run(shipped("v3.zqs", v3));
    EXPECT_TRUE(added.report.isEmpty()) << added.report.join(u'\n').toStdString();
    expectKnownStructureIsLive(adding);
    EXPECT_EQ(added.statements.size(), 2) << added.statements.join(u'\n').toStdString();
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Clientes WHERE Pontos = 0 AND Apelido IS NULL")), 4);
}

// An upgrade that adds and drops indexes, adds a column, a table with its key and recreates a
// view reads the structure when it starts and then keeps it in step, statement by statement:
// indexes come back from the catalogue by name, a new one among the old ones.
TEST_P(SchemaSyncDb, UpgradeKeepsTheStructureItKnowsInStepWithTheDatabase)
{
    const QString view = q("view Clientes_Ativos\n  SELECT Código, Nome FROM Clientes\nend\n");
    ASSERT_TRUE(run(shipped("v1.zqs", QString(kVersion1).replace(q("  Grupo      varchar(10)\n  primary key (Código)\n"),
                                                               q("  Grupo      varchar(10)\n  primary key (Código)\n"
                                                                 "  index IX_Clientes_Nome (Nome)\n"
                                                                 "  index IX_Clientes_Grupo (Grupo)\n"))
                                          + view))
                    .report.isEmpty());
    const QString v2 = QString(kVersion1).replace(q("  Grupo      varchar(10)\n  primary key (Código)\n"),
                                                  q("  Grupo      varchar(10)\n  Apelido varchar(20)\n  primary key (Código)\n"
                                                    "  index IX_Clientes_Apelido (Apelido)\n  index IX_Clientes_Grupo (Grupo)\n"))
                       + q("table Mesas\n  Número smallint not null\n  Cliente int\n  primary key (Número)\n"
                           "  index IX_Mesas_Cliente (Cliente)\n"
                           "  foreign key FK_Mesas_Clientes (Cliente) references Clientes (Código)\nend\n")
                       + view;
    TSchemaSync upgrading;
    const TSyncResult result = upgrading.Run(shipped("v2.zqs", v2, {}, TDateTime::encode(2024, 4, 1)));
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    const QString statements = result.statements.join(u'\n');
    for (const char *expected : {"DROP INDEX IX_Clientes_Nome", "CREATE INDEX IX_Clientes_Apelido", "CREATE TABLE Mesas",
                                 "CREATE VIEW Clientes_Ativos"})
        EXPECT_TRUE(statements.contains(q(expected))) << expected << "\n" << statements.toStdString();
    expectKnownStructureIsLive(upgrading);
    // Once to tell the database has tables, once in the file's spelling.
    EXPECT_LE(upgrading.LiveReads(), 2);
}

TEST_P(SchemaSyncDb, FailingStatementsAreReportedAndTheRunGoesOn)
{
    populateVersion1();
    conn().Execute(q("INSERT INTO Clientes (Nome, Grupo) VALUES ('Ana', 'X')"));   // a duplicate name, an unknown group
    const QString source = QString(kVersion2).replace(q("index IX_Clientes_Nome (Nome)"), q("unique UQ_Clientes_Nome (Nome)"))
                           + q("table Mesas\n  Número smallint not null\n  primary key (Número)\nend\n");
    const TSchemaScript script{q("Ajusta grupos"), q("*"), TDateTime::encode(2024, 2, 1),
                               {},
                               q("UPDATE Grupos SET Descrição = 'Bar e Café' WHERE Código = 'A'\nGO\n"
                                 "UPDATE Inexistente SET X = 1\ngo\nINSERT INTO Grupos (Código, Descrição) VALUES ('X', 'Extra')")};
    const TSyncResult result = run(shipped("v2.zqs", source, {script}));

    // The report: its title, then each failure under a line of dashes and the table or script.
    ASSERT_FALSE(result.report.isEmpty());
    EXPECT_EQ(result.report.first(), kReportTitle);
    const QString dashes(80, u'-');
    const qsizetype scriptAt = result.report.indexOf(q("Ajusta grupos"));
    ASSERT_GT(scriptAt, 0) << result.report.join(u'\n').toStdString();
    EXPECT_EQ(result.report[scriptAt - 1], dashes);
    EXPECT_EQ(result.report.mid(scriptAt + 1, 3), (QStringList{q("COMANDO:"), QString(), q("UPDATE Inexistente SET X = 1")}));
    EXPECT_EQ(result.report.mid(scriptAt + 4, 3), (QStringList{QString(), q("ERRO:"), QString()}));
    const qsizetype tableAt = result.report.indexOf(q("Clientes"));
    ASSERT_GT(tableAt, 0);
    EXPECT_EQ(result.report[tableAt - 1], dashes);
    for (const QString &line : result.report) EXPECT_LE(line.size(), 80);

    // What came after each failure went in: the script's last batch, the other table, the
    // columns; the rows are all there.
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Grupos WHERE Código = 'X'")), 1);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Grupos WHERE Descrição = 'Bar e Café'")), 1);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Mesas")), 0);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Clientes WHERE Ativo = 1")), 4);
    EXPECT_EQ(liveTable(q("Clientes")).foreignKeys.size(), 1);   // the group 'X' exists by then
    // The failed script run is recorded, but not as done.
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Script = 'Ajusta grupos' AND Sucesso = 0")), 1);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Sucesso = 1")), 0);
}

TEST_P(SchemaSyncDb, ForeignKeyOverOrphanRowsIsRefusedKeepingEveryRow)
{
    populateVersion1();
    conn().Execute(q("UPDATE Clientes SET Grupo = 'Z' WHERE Código = 3"));
    const TSyncResult result = run(shipped("v2.zqs", kVersion2));
    ASSERT_FALSE(result.report.isEmpty());
    EXPECT_TRUE(result.report.contains(q("COMANDO:"))) << result.report.join(u'\n').toStdString();
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Clientes")), 3);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Clientes WHERE Grupo = 'Z' AND Ativo = 1")), 1);
    EXPECT_TRUE(liveTable(q("Clientes")).foreignKeys.isEmpty());
}

TEST_P(SchemaSyncDb, ScriptRunsAreRecordedInTheDatabase)
{
    conn().Execute(q("CREATE TABLE Contador (N INTEGER)"));   // outside the schema: scripts only count
    conn().Execute(q("INSERT INTO Contador (N) VALUES (0)"));
    const auto counting = [](const char *name, TDateTime modified, const char *systems = "", const char *constraint = "") {
        return TSchemaScript{q(name), q(systems), modified, q(constraint), q("UPDATE Contador SET N = N + 1")};
    };
    const TDateTime march = TDateTime::encode(2024, 3, 1, 8, 30, 15, 250), april = TDateTime::encode(2024, 4, 1);
    const QList<TSchemaScript> scripts = {counting("Soma", march), counting("Outro sistema", march, "Retaguarda"),
                                          counting("Todos os sistemas", march, "Retaguarda;*"),
                                          counting("Recusado", march, "", "SELECT 0"), counting("Aceito", march, "", "SELECT 1"),
                                          // several statements in one batch, a semicolon inside text among them
                                          TSchemaScript{q("Duas instruções"), {}, march, {},
                                                        q("UPDATE Contador SET N = N + 10;\n-- ; não separa\n"
                                                          "UPDATE Contador SET N = N + LENGTH('a;b') * 0 + 100;")}};
    const QString path = shipped("v1.zqs", kVersion1, scripts);
    EXPECT_TRUE(run(path).report.isEmpty());
    EXPECT_EQ(count(q("SELECT N FROM Contador")), 113);   // Soma, Todos os sistemas, Aceito, Duas instruções
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Sucesso = 1")), 4);

    // This database ran them: another run (another workstation too) skips them.
    run(path);
    EXPECT_EQ(count(q("SELECT N FROM Contador")), 113);

    // A script changed later runs once more.
    run(shipped("v1b.zqs", kVersion1, {counting("Soma", april)}));
    EXPECT_EQ(count(q("SELECT N FROM Contador")), 114);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Script = 'Soma'")), 2);
}

TEST_P(SchemaSyncDb, RefusalsLeaveTheDatabaseAlone)
{
    populateVersion1();
    const QString v2 = shipped("v2.zqs", kVersion2);

    admin_ = false;
    EXPECT_EQ(MessageOf([&] { run(v2); }),
              q("Desculpe, somente um administrador autenticado pode sincronizar as estruturas de um banco de dados que já tem tabelas."));
    admin_ = true;
    const QString foreign = dir_.filePath(q("alheio.zqs"));
    writeText(foreign, readText(v2) + q("\n"));
    EXPECT_EQ(MessageOf([&] { run(foreign); }), q("Desculpe, o arquivo de sincronização não é o fornecido com o programa."));

    const QString broken = dir_.filePath(q("quebrado.zqs"));
    writeText(broken, readText(v2).replace(q("[/TABLES]"), QString()));
    SetShippedSchemaFile(broken);
    EXPECT_EQ(MessageOf([&] { run(broken); }), q("Desculpe, arquivo inválido, sessão [/TABLES] não finalizada."));

    EXPECT_EQ(backups_, 1);   // only the run that got past the checks backed up
    EXPECT_EQ(liveTable(q("Clientes")).column(q("Nome"))->size, 20);
}

// Before the login, with nobody's rights: only what adds to the database, and only from the
// shipped file. What changes existing structure waits for the administrator.
TEST_P(SchemaSyncDb, AdditiveCompletionAddsOnlyWhatIsMissing)
{
    populateVersion1();
    admin_ = false;
    // Version 2 (a wider Nome, new columns, an index and a key on Clientes) plus two columns
    // every engine adds in place and a new table with its own index and key.
    const QString source =
        QString(kVersion2).replace(q("  primary key (Código)\n  index"),
                                   q("  Apelido varchar(20)\n  Pontos int not null default 0\n  primary key (Código)\n  index"))
        + q("table Mesas\n  Número smallint not null\n  Cliente int\n  primary key (Número)\n"
            "  index IX_Mesas_Cliente (Cliente)\n"
            "  foreign key FK_Mesas_Clientes (Cliente) references Clientes (Código)\nend\n");
    const QString path = shipped("v2.zqs", source);
    bool empty = true;
    EXPECT_EQ(MissingStructure(path, &empty),
              (QStringList{q("Mesas"), q("Clientes.Ativo"), q("Clientes.Limite"), q("Clientes.Apelido"), q("Clientes.Pontos"),
                           q("Clientes IX_Clientes_Nome")}));
    EXPECT_FALSE(empty);

    TSchemaSync completing;
    const TSyncResult result = completing.RunAdditive(path);
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    EXPECT_FALSE(result.createdFromEmpty);
    EXPECT_EQ(backups_, 0);
    expectKnownStructureIsLive(completing);
    EXPECT_EQ(completing.LiveReads(), 1);
    // SQLite adds in place only a column all rows can take one constant for: Limite (NOT NULL
    // without a default) needs the table rebuilt, which is the full synchronisation's.
    const QStringList left = isPostgres() ? QStringList{} : QStringList{q("Clientes.Limite")};
    EXPECT_EQ(result.leftForFullSync, left);
    EXPECT_EQ(MissingStructure(path), left);

    const SchemaModel::TSchemaTable clientes = liveTable(q("Clientes"));
    EXPECT_EQ(clientes.column(q("Nome"))->size, 20);     // widening changes what exists
    EXPECT_TRUE(clientes.foreignKeys.isEmpty());          // so does a key over existing rows
    ASSERT_EQ(clientes.indexes.size(), 2);
    EXPECT_EQ(clientes.indexes[1].columns, QStringList{q("Nome")});
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Clientes WHERE Ativo = 1 AND Pontos = 0 AND Apelido IS NULL")), 3);
    const SchemaModel::TSchemaTable mesas = liveTable(q("Mesas"));
    EXPECT_EQ(mesas.indexes.size(), 2);
    EXPECT_EQ(mesas.foreignKeys.size(), 1);               // a new table has no rows to refuse it

    EXPECT_TRUE(TSchemaSync().RunAdditive(path).statements.isEmpty());

    // The administrator's synchronisation does the rest.
    admin_ = true;
    const TSyncResult full = run(path);
    EXPECT_TRUE(full.report.isEmpty()) << full.report.join(u'\n').toStdString();
    EXPECT_TRUE(MissingStructure(path).isEmpty());
    EXPECT_EQ(liveTable(q("Clientes")).column(q("Nome"))->size, 60);
    EXPECT_EQ(liveTable(q("Clientes")).foreignKeys.size(), 1);
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Clientes")), 3);
}

// One failing statement undoes everything the completion did: an empty database stays empty
// (a first start cut short leaves nothing half built), a database in use stays as it was.
TEST_P(SchemaSyncDb, AdditiveCompletionIsAllOrNothing)
{
    const TSchemaScript failing{q("Quebrado"), q("*"), TDateTime::encode(2024, 2, 1), {},
                                q("INSERT INTO Inexistente (X) VALUES (1)")};
    admin_ = false;
    const QString broken = shipped("quebrado.zqs", kVersion1, {failing});
    struct Way {
        const char *name;
        std::function<TSyncResult()> run;
    };
    const Way ways[] = {{"completion", [&] { return TSchemaSync().RunAdditive(broken); }},
                        {"synchronisation of an empty database", [&] { return run(broken); }}};
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const TSyncResult result = way.run();
        EXPECT_TRUE(result.createdFromEmpty);
        ASSERT_FALSE(result.report.isEmpty());
        EXPECT_TRUE(result.report.contains(q("INSERT INTO Inexistente (X) VALUES (1)"))) << result.report.join(u'\n').toStdString();
        EXPECT_GT(result.statements.size(), 3);   // the tables were made, then undone
        EXPECT_TRUE(SchemaModel::LiveTableNames(conn()).isEmpty()) << SchemaModel::LiveTableNames(conn()).join(u' ').toStdString();
        EXPECT_FALSE(conn().InTransaction());
    }

    // In use: a unique index the rows break; the new table made before it goes too.
    populateVersion1();
    conn().Execute(q("INSERT INTO Clientes (Nome) VALUES ('Ana')"));
    const QString path = shipped("v1b.zqs", QString(kVersion1).replace(q("  Grupo      varchar(10)\n  primary key (Código)\n"),
                                                                       q("  Grupo      varchar(10)\n  primary key (Código)\n"
                                                                         "  unique UQ_Clientes_Nome (Nome)\n"))
                                                + q("table Mesas\n  Número smallint not null\n  primary key (Número)\nend\n"));
    const TSyncResult result = TSchemaSync().RunAdditive(path);
    ASSERT_FALSE(result.report.isEmpty());
    EXPECT_EQ(result.report.first(), kReportTitle);
    EXPECT_EQ(MissingStructure(path), (QStringList{q("Mesas"), q("Clientes UQ_Clientes_Nome")}));
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Clientes")), 4);

    // Only the shipped file, whoever asks.
    admin_ = true;
    const QString foreign = dir_.filePath(q("alheio.zqs"));
    writeText(foreign, readText(path) + q("\n"));
    EXPECT_EQ(MessageOf([&] { TSchemaSync().RunAdditive(foreign); }),
              q("Desculpe, o arquivo de sincronização não é o fornecido com o programa."));
}

// The start-up compares indexes as the completion does, by their columns: an index of the
// same columns under another name (or the primary key) is there, and once the completion ran
// nothing is left to look for at the next start.
TEST_P(SchemaSyncDb, StartUpComparisonFindsIndexesByTheirColumns)
{
    populateVersion1();
    admin_ = false;
    conn().Execute(q("CREATE INDEX IX_Outro_Nome ON Clientes (Nome)"));
    conn().Execute(q("CREATE INDEX IX_Outro_GrupoNome ON Clientes (Grupo, Nome)"));
    const QString path = shipped("indices.zqs", QString(kVersion1).replace(
        q("  Grupo      varchar(10)\n  primary key (Código)\nend\n"),
        q("  Grupo      varchar(10)\n  primary key (Código)\n"
          "  index IX_Clientes_Nome (Nome)\n"            // IX_Outro_Nome
          "  index IX_Clientes_Codigo (Código)\n"        // the primary key
          "  index IX_Clientes_NomeGrupo (Nome, Grupo)\n" // other order: missing
          "  index IX_Clientes_Grupo (Grupo)\n"          // missing
          "end\n")));
    EXPECT_EQ(MissingStructure(path), (QStringList{q("Clientes IX_Clientes_NomeGrupo"), q("Clientes IX_Clientes_Grupo")}));

    const TSyncResult result = TSchemaSync().RunAdditive(path);
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    EXPECT_EQ(result.statements.size(), 2) << result.statements.join(u'\n').toStdString();
    EXPECT_TRUE(MissingStructure(path).isEmpty()) << MissingStructure(path).join(u'|').toStdString();
}

// Tabs: open while DataDeEmissão is empty; a table number (Atendimento) above 0.
const QString kTabs = q(R"(
table Lançamentos
  Código         int identity
  Unidade        smallint not null
  Atendimento    int
  DataDeEmissão  datetime
  primary key (Código)
%1end
)");
const QString kOpenTabsIndex =
    q("  unique IX_Lançamentos_Abertos (Unidade, Atendimento) where DataDeEmissão IS NULL AND Atendimento > 0\n");

// One open tab per number in a branch: a new database gets the filtered unique index, the
// next start finds nothing to do, and the index refuses a second open tab of the same number
// while closed tabs and tabs without a number repeat freely.
TEST_P(SchemaSyncDb, FilteredUniqueIndexAllowsOneOpenTabPerNumber)
{
    admin_ = false;
    const QString path = shipped("comandas.zqs", QString(kTabs).arg(kOpenTabsIndex));
    TSchemaSync building;
    const TSyncResult first = building.Run(path);
    EXPECT_TRUE(first.report.isEmpty()) << first.report.join(u'\n').toStdString();
    EXPECT_TRUE(first.statements.contains(q("CREATE UNIQUE INDEX IX_Lançamentos_Abertos ON Lançamentos (Unidade, Atendimento)"
                                            " WHERE DataDeEmissão IS NULL AND Atendimento > 0")))
        << first.statements.join(u'\n').toStdString();
    expectKnownStructureIsLive(building);
    EXPECT_TRUE(MissingStructure(path).isEmpty()) << MissingStructure(path).join(u'|').toStdString();
    EXPECT_TRUE(TSchemaSync().RunAdditive(path).statements.isEmpty());
    admin_ = true;
    const TSyncResult full = run(path);
    EXPECT_TRUE(full.statements.isEmpty()) << full.statements.join(u'\n').toStdString();
    EXPECT_TRUE(full.report.isEmpty()) << full.report.join(u'\n').toStdString();

    const auto insert = [&](int unidade, int atendimento, bool closed) {
        conn().Execute(q("INSERT INTO Lançamentos (Unidade, Atendimento, DataDeEmissão) VALUES (:U, :A, :E)"),
                       {unidade, atendimento, closed ? QVariant::fromValue(TDateTime::now()) : Funcoes::VarNull()});
    };
    insert(1, 12, false);
    try {
        insert(1, 12, false);
        ADD_FAILURE() << "a second open tab of table 12 was accepted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.kind(), EDatabaseError::UniqueViolation);
    }
    struct Allowed {
        int unidade, atendimento;
        bool closed;
    };
    for (const Allowed &a : {Allowed{2, 12, false}, Allowed{1, 12, true}, Allowed{1, 12, true}, Allowed{1, 0, false},
                             Allowed{1, 0, false}, Allowed{1, 13, false}}) {
        SCOPED_TRACE(q("%1/%2/%3").arg(a.unidade).arg(a.atendimento).arg(a.closed).toStdString());
        EXPECT_NO_THROW(insert(a.unidade, a.atendimento, a.closed));
    }
    // Closing the open tab frees the number.
    conn().Execute(q("UPDATE Lançamentos SET DataDeEmissão = :E WHERE Unidade = 1 AND Atendimento = 12 AND DataDeEmissão IS NULL"),
                   {QVariant::fromValue(TDateTime::now())});
    EXPECT_NO_THROW(insert(1, 12, false));
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Lançamentos WHERE Atendimento = 12")), 5);
}

// An older database whose rows already hold two open tabs of one number: the start neither
// fails nor changes a row; the index waits, named with the repeated branch and number in the
// report, while the rest goes in; once the operators resolve the repetition, the next start
// makes it.
TEST_P(SchemaSyncDb, RepeatedOpenTabsLeaveTheIndexOutUntilResolved)
{
    admin_ = false;
    ASSERT_TRUE(run(shipped("v1.zqs", QString(kTabs).arg(q("  index IX_Lançamentos_Abertos (Unidade, Atendimento, DataDeEmissão)\n"))))
                    .report.isEmpty());
    for (const char *row : {"1, 12, NULL", "1, 12, NULL", "1, 12, '2024-03-01 10:00:00'", "2, 12, NULL", "1, 15, NULL", "1, 15, NULL",
                            "1, 0, NULL", "1, 0, NULL"})
        conn().Execute(q("INSERT INTO Lançamentos (Unidade, Atendimento, DataDeEmissão) VALUES (%1)").arg(q(row)));
    const auto rows = [&] {
        QStringList list;
        for (const auto &r : conn().Select(q("SELECT Código, Unidade, Atendimento, DataDeEmissão FROM Lançamentos ORDER BY Código")).rows) {
            QStringList values;
            for (const QVariant &v : r) values << Funcoes::VarAsString(v);
            list << values.join(u'/');
        }
        return list;
    };
    const QStringList before = rows();

    const QString path = shipped("v2.zqs", QString(kTabs).arg(kOpenTabsIndex)
                                               + q("table Mesas\n  Número smallint not null\n  primary key (Número)\nend\n"));
    EXPECT_EQ(MissingStructure(path), (QStringList{q("Mesas"), q("Lançamentos IX_Lançamentos_Abertos")}));
    TSchemaSync completing;
    const TSyncResult start = completing.RunAdditive(path);
    ASSERT_EQ(start.indexesLeftOut.size(), 1) << start.report.join(u'\n').toStdString();
    const QString message = start.indexesLeftOut.first();
    for (const char *part : {"IX_Lançamentos_Abertos", "Unidade 1 e Atendimento 12 (2 registros)",
                             "Unidade 1 e Atendimento 15 (2 registros)", "próxima abertura do sistema"})
        EXPECT_TRUE(message.contains(q(part))) << part << "\n" << message.toStdString();
    EXPECT_FALSE(message.contains(q("Unidade 2"))) << message.toStdString();
    EXPECT_FALSE(message.contains(q("Atendimento 0"))) << message.toStdString();
    ASSERT_FALSE(start.report.isEmpty());
    EXPECT_EQ(start.report.first(), kReportTitle);
    EXPECT_TRUE(start.report.join(QString()).contains(message.left(60))) << start.report.join(u'\n').toStdString();
    expectKnownStructureIsLive(completing);
    // The rest went in, no row changed, the old index still serves.
    EXPECT_EQ(MissingStructure(path), QStringList{q("Lançamentos IX_Lançamentos_Abertos")});
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(liveTable(q("Lançamentos")).indexes.size(), 2);

    // The administrator's synchronisation cannot make it either, and changes no row.
    admin_ = true;
    const TSyncResult full = run(path);
    EXPECT_EQ(full.indexesLeftOut, start.indexesLeftOut);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(MissingStructure(path), QStringList{q("Lançamentos IX_Lançamentos_Abertos")});

    // The operators close one of each pair; the next start makes the index.
    admin_ = false;
    conn().Execute(q("UPDATE Lançamentos SET DataDeEmissão = '2024-03-02 10:00:00' WHERE Código IN (2, 6)"));
    TSchemaSync next;
    const TSyncResult resolved = next.RunAdditive(path);
    EXPECT_TRUE(resolved.report.isEmpty()) << resolved.report.join(u'\n').toStdString();
    EXPECT_TRUE(resolved.indexesLeftOut.isEmpty());
    EXPECT_EQ(resolved.statements.size(), 1) << resolved.statements.join(u'\n').toStdString();
    expectKnownStructureIsLive(next);
    EXPECT_TRUE(MissingStructure(path).isEmpty()) << MissingStructure(path).join(u'|').toStdString();
    EXPECT_THROW(conn().Execute(q("INSERT INTO Lançamentos (Unidade, Atendimento) VALUES (1, 12)")), EDatabaseError);
}

// A database whose keys were made before keys were deferrable (PostgreSQL) has them made
// deferrable at the next start, without an administrator, and again by a full
// synchronisation; then a transaction that defers them takes registers pointing at each
// other in a ring, as a replication package brings them.
TEST_P(SchemaSyncDb, KeysThatCannotWaitForTheCommitBecomeDeferrable)
{
    admin_ = false;
    const QString path = shipped("anel.zqs", q(R"(
table Setores
  Código       int not null
  Descrição    varchar(40)
  Responsável  int
  primary key (Código)
  index IX_Setores_Responsável (Responsável)
  foreign key FK_Setores_Pessoas (Responsável) references Pessoas (Código)
end
table Pessoas
  Código  int not null
  Nome    varchar(40)
  Setor   int
  primary key (Código)
  index IX_Pessoas_Setor (Setor)
  foreign key FK_Pessoas_Setores (Setor) references Setores (Código)
end
)"));
    ASSERT_TRUE(run(path).report.isEmpty());
    const auto envelhece = [&] {
        if (!isPostgres()) return;   // SQLite defers any key a transaction asks it to
        conn().Execute(q("ALTER TABLE Setores ALTER CONSTRAINT FK_Setores_Pessoas NOT DEFERRABLE"));
        conn().Execute(q("ALTER TABLE Pessoas ALTER CONSTRAINT FK_Pessoas_Setores NOT DEFERRABLE"));
    };
    const auto anel = [&](int primeiro) {
        conn().BeginTransaction();
        conn().Execute(isPostgres() ? q("SET CONSTRAINTS ALL DEFERRED") : q("PRAGMA defer_foreign_keys = ON"));
        conn().Execute(q("INSERT INTO Setores (Código, Descrição, Responsável) VALUES (:C, 'Bar', :C)"), {primeiro});
        conn().Execute(q("INSERT INTO Pessoas (Código, Nome, Setor) VALUES (:C, 'Ana', :C)"), {primeiro});
        conn().Commit();
    };
    const QStringList velhas = isPostgres() ? QStringList{q("Setores FK_Setores_Pessoas"), q("Pessoas FK_Pessoas_Setores")}
                                            : QStringList{};

    envelhece();
    EXPECT_EQ(MissingStructure(path), velhas);
    TSchemaSync completing;
    const TSyncResult result = completing.RunAdditive(path);
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    QStringList alteracoes;
    for (const QString &velha : velhas)
        alteracoes << q("ALTER TABLE %1 ALTER CONSTRAINT %2 DEFERRABLE INITIALLY IMMEDIATE").arg(velha.section(u' ', 0, 0),
                                                                                                  velha.section(u' ', 1));
    EXPECT_EQ(result.statements, alteracoes);
    EXPECT_TRUE(MissingStructure(path).isEmpty()) << MissingStructure(path).join(u'|').toStdString();
    expectKnownStructureIsLive(completing);
    EXPECT_NO_THROW(anel(1));

    // Still checked at each statement when nothing defers them.
    EXPECT_THROW(conn().Execute(q("INSERT INTO Pessoas (Código, Nome, Setor) VALUES (9, 'Zé', 99)")), EDatabaseError);

    admin_ = true;
    envelhece();
    TSchemaSync full;
    const TSyncResult second = full.Run(path);
    EXPECT_TRUE(second.report.isEmpty()) << second.report.join(u'\n').toStdString();
    EXPECT_EQ(second.statements.size(), velhas.size()) << second.statements.join(u'\n').toStdString();
    EXPECT_TRUE(MissingStructure(path).isEmpty());
    EXPECT_NO_THROW(anel(2));
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Pessoas")), 2);
}

// Another station holds the structure lock (building a new database on a slow disk): the
// completion waits longer than the busy time-out, telling the operator, and ends with the
// cause known and nothing changed when the lock never comes.
TEST_P(SchemaSyncDb, CompletionWaitsForAnotherStationsStructureLock)
{
    admin_ = false;
    const QString path = shipped("v1.zqs", kVersion1);
    auto other = db().connect();
    const auto takeLock = [&] {
        if (isPostgres()) other->Select(q("SELECT pg_advisory_lock(:K)"), {kStructureLockKey});
        else other->BeginTransaction();   // BEGIN IMMEDIATE: the writer lock
    };
    struct RestoreWait {
        ~RestoreWait() { SetStructureLockWait({}); }
    } restoreWait;
    QStringList steps;
    TSyncProgress progress;
    progress.step = [&](const QString &text) { steps << text; };

    takeLock();
    SetStructureLockWait({300, {}, {}});
    TSyncResult result = TSchemaSync(progress).RunAdditive(path);
    EXPECT_TRUE(result.lockTimedOut);
    EXPECT_TRUE(result.statements.isEmpty());
    EXPECT_TRUE(result.report.join(QString()).contains(q("Outra estação está criando ou atualizando a estrutura do banco de dados e não "
                                         "terminou em 1 segundo.")))
        << result.report.join(u'\n').toStdString();
    EXPECT_TRUE(steps.contains(kWaitingForStructure)) << steps.join(u'|').toStdString();
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_TRUE(SchemaModel::LiveTableNames(conn()).isEmpty());

    if (isPostgres()) {
        other->Select(q("SELECT pg_advisory_unlock(:K)"), {kStructureLockKey});
        return;   // the wait that ends when the other program commits: TwoProcessesCompleting...
    }
    // SQLite: the lock outlasts several busy time-outs, then the other station finishes Grupos
    // and lets go; the completion looks again and leaves Grupos alone.
    conn().SetLockWait(50);
    qint64 clock = 0;
    int sleeps = 0;
    SetStructureLockWait({5 * 60 * 1000, [&] { return clock; }, [&](int ms) {
                              clock += ms;
                              if (++sleeps == 3) {
                                  other->Execute(q("CREATE TABLE Grupos (Código VARCHAR(10) NOT NULL PRIMARY KEY, Descrição VARCHAR(40))"));
                                  other->Commit();
                              }
                          }});
    steps.clear();
    result = TSchemaSync(progress).RunAdditive(path);
    conn().SetLockWait(TConnection::DefaultLockWait());
    EXPECT_FALSE(result.lockTimedOut);
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    EXPECT_EQ(sleeps, 3);
    EXPECT_TRUE(steps.contains(kWaitingForStructure));
    EXPECT_FALSE(result.statements.join(u'\n').contains(q("CREATE TABLE Grupos"))) << result.statements.join(u'\n').toStdString();
    EXPECT_TRUE(MissingStructure(path).isEmpty()) << MissingStructure(path).join(u'|').toStdString();
}

// Once the structure lock came after a wait, the changes wait for the locks of the tables
// they change no longer than the connection's lock wait: an unbounded wait would hold every
// other station's statements on those tables behind it.
TEST_P(SchemaSyncDb, ChangesAfterAWaitForTheStructureLockKeepTheConnectionsLockWait)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite's structure lock is the writer lock itself";
    admin_ = false;
    const QString path = shipped("v1.zqs", kVersion1);
    auto other = db().connect();
    other->Select(q("SELECT pg_advisory_lock(:K)"), {kStructureLockKey});
    QStringList waits;
    TSyncProgress progress;
    progress.step = [&](const QString &text) {
        // the other station lets go as soon as this one waits; what this one then runs is seen
        if (text == kWaitingForStructure) other->Select(q("SELECT pg_advisory_unlock(:K)"), {kStructureLockKey});
        else if (text.startsWith(q("Verificando a estrutura de ")))
            waits << conn().Select(q("SHOW lock_timeout")).rows.value(0).value(0).toString();
    };
    conn().SetLockWait(4000);
    const TSyncResult result = TSchemaSync(progress).RunAdditive(path);
    conn().SetLockWait(TConnection::DefaultLockWait());
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.first(), q("4s"));
    EXPECT_EQ(conn().Select(q("SHOW lock_timeout")).rows.value(0).value(0).toString(), q("10s"));
}

// Two programs completing a new database at once: the second waits for the first, looks
// again and finds nothing to do; neither fails.
TEST_P(SchemaSyncDb, TwoProcessesCompletingAtOnceBuildTheStructureOnce)
{
    const QString zqs = QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs"));
    ASSERT_TRUE(QFileInfo::exists(zqs));
    StationBarrier barrier;
    std::vector<std::unique_ptr<StationProcess>> stations;
    for (int role : {1, 2})
        stations.push_back(std::make_unique<StationProcess>(
            q("SchemaSyncStation.Completes"), db().connectionString(), role,
            QMap<QString, QString>{{q("BANCO"), db().connectionString()}, {q("ESQUEMA"), zqs}, {q("PASTA"), dir_.path()}},
            &barrier));
    for (auto &s : stations) s->Start();
    ASSERT_TRUE(barrier.Release(2));
    for (auto &s : stations) EXPECT_TRUE(s->Finish()) << s->Output().toStdString();

    QList<int> statements;
    for (int role : {1, 2}) statements << readText(dir_.filePath(q("estação%1").arg(role))).toInt();
    std::sort(statements.begin(), statements.end());
    EXPECT_EQ(statements.first(), 0) << "both built the structure";
    EXPECT_GT(statements.last(), 0);
    EXPECT_TRUE(MissingStructure(zqs).isEmpty());
    EXPECT_EQ(count(q("SELECT COUNT(*) FROM Estruturas_Scripts WHERE Sucesso = 0")), 0);
}

// One of the programs above.
TEST(SchemaSyncStation, Completes)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    TConnection connection(Station::Var(q("BANCO")));
    connection.Open();
    TConnection::SetDefault(&connection);
    SetShippedSchemaFile(Station::Var(q("ESQUEMA")));
    ASSERT_TRUE(Station::WaitForStart());
    const TSyncResult result = TSchemaSync().RunAdditive(ShippedSchemaFile());
    EXPECT_TRUE(result.report.isEmpty()) << result.report.join(u'\n').toStdString();
    writeText(QDir(Station::Var(q("PASTA"))).filePath(q("estação%1").arg(Station::Role())), QString::number(result.statements.size()));
    SetShippedSchemaFile({});
    TConnection::SetDefault(nullptr);
}

INSTANTIATE_ENGINES(SchemaSyncDb);

// The backup a SQLite database gets when nothing else is installed: a copy beside its file.
TEST(SchemaSyncSQLite, DefaultBackupCopiesTheDatabaseFile)
{
    TestDatabase db(prSQLite);
    auto connection = db.connect();
    TConnection *previous = TConnection::Default();
    TConnection::SetDefault(connection.get());
    connection->Execute(q("CREATE TABLE Grupos (Código VARCHAR(10) PRIMARY KEY)"));
    connection->Execute(q("INSERT INTO Grupos VALUES ('A')"));
    DoBackup();
    TConnection::SetDefault(previous);

    const QFileInfo file(connection->DataSource());
    const QStringList backups = file.dir().entryList({q("zzq_*.") + file.fileName() + q(".bak")});
    ASSERT_EQ(backups.size(), 1);
    TConnection copy(q("Provider=SQLite;Data Source=") + file.dir().filePath(backups.first()));
    copy.Open();
    EXPECT_EQ(copy.Select(q("SELECT COUNT(*) FROM Grupos")).rows.value(0).value(0).toInt(), 1);
}
