// The schema source parser, its checks, the DDL per engine and the live structure reader.

#include "TestDatabase.h"
#include "core/schema/SchemaModel.h"
#include "core/values/Exception.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SchemaModel;

// A small schema with every type, attribute and table item; shared with test_SchemaFile.
QString SchemaFixtureText()
{
    return QStringLiteral(R"(-- fixture
table Unidades
  Código      smallint
  Nome        varchar(40) not null
  Sigla       char(3)
  primary key (Código)
end

table Setores                          -- key numbered by the program
  Código      int
  Descrição   varchar(40)
  primary key (Código)
end

table Lançamentos
  Código          int identity(10000)
  DataDaInclusão  datetime not null default now
  DataDeEdição    datetime
  Status          int not null default 0
  Unidade         smallint not null default 1
  Atendimento     int
  DataDeEmissão   datetime
  Cliente         varchar(20) default 'N--x'   -- a "--" inside text is text
  NF              int
  NFSérie         varchar(10)
  ValorTotal      money
  Desconto        decimal(9,2) default -1.5
  Ativo           bit not null default 1
  Tipo            tinyint
  Grande          bigint
  Fator           float
  Memorando       text
  Foto            blob
  primary key (Código)
  unique UQ_Lançamentos_NF (NF, NFSérie)
  index IX_Lançamentos_Abertos (Unidade, Atendimento, DataDeEmissão)
  foreign key FK_Lançamentos_Unidades (Unidade) references Unidades (Código)
end

table Lançamentos_Itens
  Lançamento  int not null
  Item        smallint not null
  Texto       varchar(30) default 'O''Brien'
  primary key (Lançamento, Item)
  foreign key FK_Itens_Lançamentos (Lançamento) references Lançamentos (Código) on delete cascade
end

table tb_Teste                         -- spelled in lower case, as "Nome" is elsewhere
  codigo      int identity
  nome        varchar(10)
  primary key (codigo)
end

view UnidadesAtivas
  SELECT Código, Nome FROM Unidades  -- the units in use
  WHERE Sigla IS NOT NULL
end
)");
}

// Parses the fixture, checks it across tables, then makes its spelling the registered one.
// ReadLiveSchema without a schema argument depends on that last step, because PostgreSQL folds
// unquoted names to lower case and cannot give the written spelling back.
TSchema FixtureSchema()
{
    TSchema schema;
    ParseSchema(schema, SchemaFixtureText(), QStringLiteral("fixture.schema"));
    ValidateSchema(schema);
    RegisterSchemaNames(schema);
    return schema;
}

// What the live database can tell of a source schema: bit and tinyint are stored as
// smallint, the seed and the views' text are not compared, indexes in name order.
TSchema Physical(TSchema s)
{
    for (TSchemaTable &t : s.tables) {
        t.fileName.clear();
        t.line = 0;
        for (TSchemaColumn &c : t.columns) {
            if (c.type == TColumnType::Bit || c.type == TColumnType::TinyInt) c.type = TColumnType::SmallInt;
            // Live and source both get 1, so a source seed such as 10000 does not count as a
            // difference. Whether the engine honours the seed is tested by an insert.
            c.identitySeed = 1;
        }
        // The primary key goes first and the others follow by name without case, whatever order an
        // engine lists them in. Lançamentos is written as PK, UQ, IX and becomes PK_Lançamentos,
        // IX_Lançamentos_Abertos, UQ_Lançamentos_NF.
        std::sort(t.indexes.begin(), t.indexes.end(), [](const TSchemaIndex &a, const TSchemaIndex &b) {
            return a.primary != b.primary ? a.primary : a.name.toCaseFolded() < b.name.toCaseFolded();
        });
    }
    for (TSchemaView &v : s.views) v = TSchemaView{v.name, {}, {}, 0};
    return s;
}

TEST(SchemaModel, ParsesEveryItemOfTheSource)
{
    const TSchema s = FixtureSchema();
    ASSERT_EQ(s.tables.size(), 5);
    const TSchemaTable *l = s.table(QStringLiteral("lançamentos"));   // lookups ignore case
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->name, QStringLiteral("Lançamentos"));
    EXPECT_EQ(l->line, 15);

    struct Expect {
        const char *column;
        TColumnType type;
        int size, precision, scale;
        bool notNull;
        const char *def;
    };
    // Size belongs to the character types, and precision with scale to decimal and money, where
    // money stands for 19 and 4; elsewhere these fields are 0. Defaults stay as source text,
    // quotes included, and an absent one is empty. Código is expected NOT NULL although its line
    // does not say so, because it is the primary key.
    const Expect cases[] = {
        {"Código", TColumnType::Int, 0, 0, 0, true, ""},
        {"DataDaInclusão", TColumnType::DateTime, 0, 0, 0, true, "now"},
        {"Status", TColumnType::Int, 0, 0, 0, true, "0"},
        {"Cliente", TColumnType::VarChar, 20, 0, 0, false, "'N--x'"},
        {"ValorTotal", TColumnType::Money, 0, 19, 4, false, ""},
        {"Desconto", TColumnType::Decimal, 0, 9, 2, false, "-1.5"},
        {"Ativo", TColumnType::Bit, 0, 0, 0, true, "1"},
        {"Tipo", TColumnType::TinyInt, 0, 0, 0, false, ""},
        {"Memorando", TColumnType::Text, 0, 0, 0, false, ""},
        {"Foto", TColumnType::Blob, 0, 0, 0, false, ""},
    };
    for (const Expect &e : cases) {
        SCOPED_TRACE(e.column);
        const TSchemaColumn *c = l->column(QString::fromUtf8(e.column));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->type, e.type);
        EXPECT_EQ(c->size, e.size);
        EXPECT_EQ(c->precision, e.precision);
        EXPECT_EQ(c->scale, e.scale);
        EXPECT_EQ(c->notNull, e.notNull);
        EXPECT_EQ(c->defaultValue, QString::fromUtf8(e.def));
    }
    EXPECT_TRUE(l->column(QStringLiteral("Código"))->identity);
    EXPECT_EQ(l->identityColumn()->identitySeed, 10000);
    // The doubled quote is kept as SQL text, ready to go into DDL, and is not reduced to O'Brien.
    EXPECT_EQ(s.table(QStringLiteral("Lançamentos_Itens"))->column(QStringLiteral("Texto"))->defaultValue, QStringLiteral("'O''Brien'"));

    // The primary key counts as an index: written without a name, it gets PK_ plus the table's
    // name and comes first, followed by the two written ones in source order.
    ASSERT_EQ(l->indexes.size(), 3);
    EXPECT_EQ(l->indexes[0], (TSchemaIndex{QStringLiteral("PK_Lançamentos"), {QStringLiteral("Código")}, true, true, {}}));
    EXPECT_EQ(l->indexes[1], (TSchemaIndex{QStringLiteral("UQ_Lançamentos_NF"), {QStringLiteral("NF"), QStringLiteral("NFSérie")}, false, true, {}}));
    EXPECT_EQ(l->indexes[2].columns, (QStringList{QStringLiteral("Unidade"), QStringLiteral("Atendimento"), QStringLiteral("DataDeEmissão")}));
    EXPECT_FALSE(l->indexes[2].unique);
    const TSchemaTable *itens = s.table(QStringLiteral("Lançamentos_Itens"));
    // The closing true stands for on delete cascade. value(0) returns an empty key if the list has
    // no entry, so a missing key fails the comparison instead of reading past the end.
    EXPECT_EQ(itens->foreignKeys.value(0),
              (TSchemaForeignKey{QStringLiteral("FK_Itens_Lançamentos"), {QStringLiteral("Lançamento")}, QStringLiteral("Lançamentos"),
                                 {QStringLiteral("Código")}, true}));
    // Key columns are NOT NULL even where the source does not say it.
    EXPECT_TRUE(s.table(QStringLiteral("Unidades"))->column(QStringLiteral("Código"))->notNull);

    ASSERT_EQ(s.views.size(), 1);
    // The view's text loses its indentation and the trailing -- comment with the blanks before it,
    // and its lines are joined by a line feed.
    EXPECT_EQ(s.views[0].sql, QStringLiteral("SELECT Código, Nome FROM Unidades\nWHERE Sigla IS NOT NULL"));
    EXPECT_TRUE(s.names().contains(QStringLiteral("DataDeEmissão")));
    EXPECT_TRUE(s.names().contains(QStringLiteral("UnidadesAtivas")));
}

// A copy changed through table() leaves the schema it was copied from as it was.
TEST(SchemaModel, ACopyChangedThroughItsTablesLeavesTheOriginal)
{
    const TSchema original = FixtureSchema();
    TSchema copy = original;
    const qsizetype columns = original.table(QStringLiteral("Lançamentos"))->columns.size();
    // Qt lists share their data until one side is changed through a non-const access. The pointer
    // that table() gives on the copy must therefore lead to data of its own; otherwise removing
    // the last column, Foto, would shorten the original too.
    copy.table(QStringLiteral("Lançamentos"))->columns.removeLast();
    EXPECT_EQ(copy.table(QStringLiteral("Lançamentos"))->columns.size(), columns - 1);
    EXPECT_EQ(original.table(QStringLiteral("Lançamentos"))->columns.size(), columns);
}

TEST(SchemaModel, RefusesBadSourceNamingFileAndLine)
{
    struct Case {
        const char *text;
        const char *message;
    };
    // A fault in an item is reported at that item's line; a missing end, a table without columns
    // and an identity outside the key are reported where the table or view opens. Names clash
    // without regard to case, as with A and a or T and t. The length limit is in bytes, not
    // letters: the last name has 69 letters, but ã and ê take two bytes each in UTF-8, which makes
    // 71 against the 63 allowed.
    const Case cases[] = {
        {"tabela X\nend", "a.schema, linha 1: esperado 'table <nome>' ou 'view <nome>', encontrado 'tabela X'."},
        {"table T\n  A int\n", "a.schema, linha 1: a tabela 'T' não termina com 'end'."},
        {"view V\n  SELECT 1\n", "a.schema, linha 1: a visão 'V' não termina com 'end'."},
        {"table T\nend", "a.schema, linha 1: a tabela 'T' não tem colunas."},
        {"table T\n  A integer\nend", "a.schema, linha 2: tipo desconhecido 'integer'."},
        {"table T\n  A varchar\nend", "a.schema, linha 2: o tipo se escreve varchar(n)."},
        {"table T\n  A int(4)\nend", "a.schema, linha 2: o tipo se escreve int."},
        {"table T\n  A decimal(3,5)\nend", "a.schema, linha 2: precisão e escala inválidas (3,5)."},
        {"table T\n  A int nullable\nend", "a.schema, linha 2: atributo desconhecido 'nullable'."},
        {"table T\n  A int not\nend", "a.schema, linha 2: esperado 'not null'."},
        {"table T\n  A int default 'x'\nend", "a.schema, linha 2: valor padrão inválido ''x'' para o tipo int."},
        {"table T\n  A varchar(5) default 3\nend", "a.schema, linha 2: valor padrão inválido '3' para o tipo varchar(5)."},
        {"table T\n  A bit default 2\nend", "a.schema, linha 2: valor padrão inválido '2' para o tipo bit."},
        {"table T\n  A datetime default today\nend", "a.schema, linha 2: valor padrão inválido 'today' para o tipo datetime."},
        {"table T\n  A smallint identity\nend", "a.schema, linha 2: 'identity' só vale para colunas int."},
        {"table T\n  A int\n  a int\nend", "a.schema, linha 3: a coluna 'a' já foi declarada."},
        {"table T\n  A int\nend\ntable t\n  B int\nend", "a.schema, linha 4: 't' já foi declarada."},
        {"table T\n  A int identity\nend", "a.schema, linha 1: a coluna 'identity' 'A' deve ser sozinha a chave primária de 'T'."},
        {"table T\n  A int\n  primary key (A)\n  primary key (A)\nend", "a.schema, linha 4: a tabela 'T' já tem chave primária."},
        {"table T\n  A int\n  index (A)\nend", "a.schema, linha 3: item de tabela mal escrito: 'index (A)'."},
        {"table 1T\n  A int\nend", "a.schema, linha 1: nome inválido '1T'."},
        {"table T\n  ComUmNomeQueNãoCabeNosSessentaETrêsBytesQueOPostgreSQLGuardaParaNomes int\nend",
         "a.schema, linha 2: o nome 'ComUmNomeQueNãoCabeNosSessentaETrêsBytesQueOPostgreSQLGuardaParaNomes' é longo demais (máximo de 63 bytes)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A new schema for each case keeps a name from an earlier one, such as T, from being
        // refused as already declared.
        TSchema s;
        try {
            ParseSchema(s, QString::fromUtf8(c.text), QStringLiteral("a.schema"));
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(SchemaModel, ValidationChecksNamesAndReferencesAcrossTables)
{
    // P offers three kinds of target for a foreign key: Código is the primary key, Nome has a
    // unique index and Outro has neither.
    const QString base = QStringLiteral("table P\n  Código int\n  Nome varchar(10)\n  Outro int\n  primary key (Código)\n"
                                        "  unique UQ_P_Nome (Nome)\nend\n");
    struct Case {
        const char *text;
        const char *message;   // empty: valid
    };
    // The line given is 1, where table F opens, even when the foreign key or index stands lower.
    // Index names share one set with table names and the indexes of other tables: uq_p_nome
    // clashes with P's UQ_P_Nome despite the case, and an index called P clashes with the table.
    const Case cases[] = {
        {"table F\n  P int\n  foreign key FK_F_P (P) references P (Código)\nend", ""},
        {"table F\n  N varchar(10)\n  foreign key FK_F_P (N) references P (Nome)\nend", ""},
        {"table F\n  P int\n  foreign key FK_F_P (P) references Q (Código)\nend",
         "b.schema, linha 1: FK_F_P: a tabela referenciada 'Q' não existe."},
        {"table F\n  P int\n  foreign key FK_F_P (P) references P (Outro)\nend",
         "b.schema, linha 1: FK_F_P: as colunas referenciadas (Outro) não são a chave primária nem um índice único de 'P'."},
        {"table F\n  P int\n  foreign key FK_F_P (P) references P (Nada)\nend",
         "b.schema, linha 1: FK_F_P: a coluna 'Nada' não existe na tabela 'P'."},
        {"table F\n  P varchar(10)\n  foreign key FK_F_P (P) references P (Código)\nend",
         "b.schema, linha 1: FK_F_P: os tipos de 'P' e 'P.Código' não combinam."},
        {"table F\n  P int\n  Q int\n  foreign key FK_F_P (P, Q) references P (Código)\nend",
         "b.schema, linha 1: FK_F_P: o número de colunas difere do das colunas referenciadas."},
        {"table F\n  P int\n  index IX_F (P, X)\nend", "b.schema, linha 1: IX_F: a coluna 'X' não existe na tabela 'F'."},
        {"table F\n  P int\n  index IX_F (P, p)\nend", "b.schema, linha 1: IX_F: a coluna 'p' está repetida."},
        {"table F\n  P int\n  index uq_p_nome (P)\nend", "b.schema, linha 1: o nome 'uq_p_nome' já é usado em 'P'."},
        {"table F\n  P int\n  index P (P)\nend", "b.schema, linha 1: o nome 'P' já é usado em 'P'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TSchema s;
        // Both texts go into the same schema, so F can refer to P from another source, while line
        // numbers start again at 1 in b.schema. Parsing stays outside the try: these texts are
        // well formed, and an exception at this stage should fail the test.
        ParseSchema(s, base, QStringLiteral("a.schema"));
        ParseSchema(s, QString::fromUtf8(c.text), QStringLiteral("b.schema"));
        try {
            ValidateSchema(s);
            // Reached when the schema passes, which is right just for the cases with an empty
            // message. A refusal of a valid case fails below, where its text is compared with the
            // empty one.
            EXPECT_STREQ(c.message, "");
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(SchemaModel, WritesEachEnginesDdl)
{
    const TSchema s = FixtureSchema();
    const TSchemaTable &itens = *s.table(QStringLiteral("Lançamentos_Itens"));
    // On PostgreSQL the foreign key is left out of CREATE TABLE and added by the ALTER TABLE
    // expected further down, so a table can be created before the one it refers to.
    EXPECT_EQ(CreateTableSql(itens, prPostgreSQL),
              QStringLiteral("CREATE TABLE Lançamentos_Itens (\n  Lançamento INTEGER NOT NULL,\n  Item SMALLINT NOT NULL,\n"
                             "  Texto VARCHAR(30) DEFAULT 'O''Brien',\n  CONSTRAINT PK_Lançamentos_Itens PRIMARY KEY (Lançamento, Item)\n)"));
    // SQLite takes foreign keys only inside CREATE TABLE.
    EXPECT_EQ(CreateTableSql(itens, prSQLite),
              QStringLiteral("CREATE TABLE Lançamentos_Itens (\n  Lançamento INTEGER NOT NULL,\n  Item SMALLINT NOT NULL,\n"
                             "  Texto VARCHAR(30) DEFAULT 'O''Brien',\n  CONSTRAINT PK_Lançamentos_Itens PRIMARY KEY (Lançamento, Item),\n"
                             "  CONSTRAINT FK_Itens_Lançamentos FOREIGN KEY (Lançamento) REFERENCES Lançamentos (Código) ON DELETE CASCADE\n)"));
    EXPECT_EQ(AddForeignKeySql(itens.name, itens.foreignKeys[0], prPostgreSQL),
              QStringLiteral("ALTER TABLE Lançamentos_Itens ADD CONSTRAINT FK_Itens_Lançamentos FOREIGN KEY (Lançamento)"
                             " REFERENCES Lançamentos (Código) ON DELETE CASCADE DEFERRABLE INITIALLY IMMEDIATE"));

    const TSchemaTable &l = *s.table(QStringLiteral("Lançamentos"));
    const TSchemaColumn &id = *l.identityColumn();
    EXPECT_EQ(ColumnDefinitionSql(l, id, prPostgreSQL), QStringLiteral("Código INTEGER NOT NULL GENERATED BY DEFAULT AS IDENTITY (START WITH 10000)"));
    // SQLite accepts AUTOINCREMENT only on a column declared INTEGER PRIMARY KEY, so the named key
    // constraint moves from the end of the table into the column. The check on CreateTableSql
    // below makes sure it is not written there a second time.
    EXPECT_EQ(ColumnDefinitionSql(l, id, prSQLite), QStringLiteral("Código INTEGER NOT NULL CONSTRAINT PK_Lançamentos PRIMARY KEY AUTOINCREMENT"));
    // sqlite_sequence holds the last number handed out, and the next one is one higher: a seed of
    // 10000 is stored as 9999. PostgreSQL needs no such statement, since START WITH in the column
    // already sets the first number.
    EXPECT_EQ(IdentitySeedSql(l, prSQLite), QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('Lançamentos', 9999)"));
    EXPECT_EQ(IdentitySeedSql(l, prPostgreSQL), QString());
    EXPECT_FALSE(CreateTableSql(l, prSQLite).contains(QStringLiteral("CONSTRAINT PK_Lançamentos PRIMARY KEY (")));
    // With the last argument false the definition stops after the type: Ativo is declared not null
    // default 1, and neither part appears.
    EXPECT_EQ(ColumnDefinitionSql(l, *l.column(QStringLiteral("Ativo")), prSQLite, false), QStringLiteral("Ativo SMALLINT"));
    EXPECT_EQ(CreateIndexSql(l.name, l.indexes[1], prSQLite), QStringLiteral("CREATE UNIQUE INDEX UQ_Lançamentos_NF ON Lançamentos (NF, NFSérie)"));
    // A lone key the program numbers must not become SQLite's self-numbered row id.
    const TSchemaTable &setores = *s.table(QStringLiteral("Setores"));
    // In SQLite a lone primary key column becomes the row id when its type is spelled exactly
    // INTEGER, and a missing value is then filled in silently. INT stores the same numbers without
    // that effect. The two-column key of Lançamentos_Itens may keep INTEGER, as a composite key
    // does not become the row id.
    EXPECT_EQ(ColumnDefinitionSql(setores, setores.columns[0], prSQLite), QStringLiteral("Código INT NOT NULL"));
    EXPECT_EQ(ColumnDefinitionSql(setores, setores.columns[0], prPostgreSQL), QStringLiteral("Código INTEGER NOT NULL"));
}

TEST(SchemaModel, NeutralDefaultReadsBackEachEnginesText)
{
    struct Case {
        const char *engine;
        TColumnType type;
        const char *neutral;
    };
    // Brackets and PostgreSQL casts are peeled off, and the column type decides about the rest:
    // '-1' for an int loses its quotes, while '10' for a varchar keeps them because it is text.
    // Both engines' expressions for the current local time become now, and NULL counts as no
    // default, an empty text.
    const Case cases[] = {
        {"0", TColumnType::Int, "0"},
        {"'-1'::integer", TColumnType::Int, "-1"},
        {"('-1.5'::numeric)", TColumnType::Decimal, "-1.5"},
        {"'N'::character varying", TColumnType::VarChar, "'N'"},
        {"'O''Brien'::bpchar", TColumnType::Char, "'O''Brien'"},
        {"'10'::character varying", TColumnType::VarChar, "'10'"},
        {"LOCALTIMESTAMP(3)", TColumnType::DateTime, "now"},
        {"(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))", TColumnType::DateTime, "now"},
        {"NULL", TColumnType::Int, ""},
        {"", TColumnType::Int, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(NeutralDefault(QString::fromUtf8(c.engine), c.type), QString::fromUtf8(c.neutral)) << c.engine;
}

// A unique index with a condition: only the rows it holds for must not repeat.
TEST(SchemaModel, FilteredUniqueIndexKeepsItsConditionAsWritten)
{
    TSchema s;
    // The extra blanks around where and the -- comment at the end belong to the source layout; the
    // expected filter has neither.
    ParseSchema(s, QStringLiteral("table Mesas\n  Código int\n  Unidade smallint not null\n  Atendimento int\n"
                                  "  Emissão datetime\n  Nome varchar(20)\n  primary key (Código)\n"
                                  "  unique UX_Mesas_Abertas (Unidade, Atendimento)  where  Emissão IS NULL AND Atendimento > 0   -- open ones\n"
                                  "  unique UX_Mesas_Nome (Nome) where Nome <> 'a  --  b'\n"
                                  "  unique UQ_Mesas_Atendimento (Atendimento)\nend\n"),
                QStringLiteral("a.schema"));
    ValidateSchema(s);
    const TSchemaTable &t = s.tables[0];
    ASSERT_EQ(t.indexes.size(), 4);
    EXPECT_EQ(t.indexes[1], (TSchemaIndex{QStringLiteral("UX_Mesas_Abertas"), {QStringLiteral("Unidade"), QStringLiteral("Atendimento")},
                                          false, true, QStringLiteral("Emissão IS NULL AND Atendimento > 0")}));
    // Blanks and "--" inside a quoted text are the text's.
    EXPECT_EQ(t.indexes[2].filter, QStringLiteral("Nome <> 'a  --  b'"));
    EXPECT_EQ(t.indexes[3].filter, QString());
    for (TProvider provider : {prSQLite, prPostgreSQL})
        EXPECT_EQ(CreateIndexSql(t.name, t.indexes[1], provider),
                  QStringLiteral("CREATE UNIQUE INDEX UX_Mesas_Abertas ON Mesas (Unidade, Atendimento) WHERE Emissão IS NULL AND Atendimento > 0"));
    EXPECT_EQ(CreateIndexSql(t.name, t.indexes[3], prSQLite), QStringLiteral("CREATE UNIQUE INDEX UQ_Mesas_Atendimento ON Mesas (Atendimento)"));
}

TEST(SchemaModel, FilteredIndexRefusalsNameTheCause)
{
    const QString base = QStringLiteral("table P\n  Código int\n  A int\n  B varchar(5)\n  primary key (Código)\n");
    struct Case {
        const char *items;
        const char *message;
    };
    const Case cases[] = {
        {"  index IX_P_A (A) where A > 0\n", "a.schema, linha 6: 'where' só vale para um índice 'unique'."},
        {"  unique UX_P_A (A) where A >\n", "a.schema, linha 6: a condição 'A >' termina antes do esperado."},
        {"  unique UX_P_A (A) where A = = 1\n", "a.schema, linha 6: a condição 'A = = 1' não pôde ser lida perto de '='."},
        {"  unique UX_P_A (A) where B = 'x\n", "a.schema, linha 6: a condição 'B = 'x' não pôde ser lida perto de ''x'."},
        {"  unique UX_P_A (A) where (A > 0\n", "a.schema, linha 6: a condição '(A > 0' termina antes do esperado."},
        {"  unique UX_P_A (A) where\n", "a.schema, linha 6: item de tabela mal escrito: 'unique UX_P_A (A) where'."},
        // Whole-schema checks.
        {"  unique UX_P_A (A) where Fim IS NULL\n", "a.schema, linha 1: UX_P_A: a coluna 'Fim' da condição não existe na tabela 'P'."},
        {"  unique UX_P_A (A) where A > 0\nend\ntable F\n  A int\n  foreign key FK_F_P (A) references P (A)\n",
         "a.schema, linha 8: FK_F_P: as colunas referenciadas (A) não são a chave primária nem um índice único de 'P'."},
        {"  unique UX_P_A (A) where lower(B) LIKE 'a%' OR A BETWEEN 1 AND 9 OR \"A\" IN (1, -2)\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items);
        TSchema s;
        try {
            ParseSchema(s, base + QString::fromUtf8(c.items) + QStringLiteral("end\n"), QStringLiteral("a.schema"));
            ValidateSchema(s);
            EXPECT_STREQ(c.message, "");
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// The condition as the source writes it and as each engine gives it back compare in one
// canonical form; conditions that mean something else stay apart.
TEST(SchemaModel, ConditionsCompareInCanonicalForm)
{
    struct Case {
        const char *source;
        const char *engine;
        bool same;
    };
    // PostgreSQL hands a condition back with its own brackets, casts and operators, which the
    // canonical form evens out: IN comes back as = ANY (ARRAY[...]), LIKE as ~~, and BETWEEN as a
    // pair of comparisons. The order of AND terms and of IN values does not count. Grouping does:
    // with A = 1, B = 0 and C = 0, the version with brackets around the OR is false and the other
    // one true. With Valor 4, Valor * 2 + 1 gives 9 and Valor * (2 + 1) gives 12.
    const Case cases[] = {
        {"DataDeEmissão IS NULL AND Atendimento > 0", "((\"datadeemissão\" IS NULL) AND (atendimento > 0))", true},
        {"DataDeEmissão IS NULL AND Atendimento > 0", "Atendimento > 0 AND DataDeEmissão IS NULL", true},   // order of AND
        {"A = 1 AND (B = 2 AND C = 3)", "((a = 1) AND (b = 2) AND (c = 3))", true},
        {"A = 1 OR B = 2 AND C = 3", "((a = 1) OR ((b = 2) AND (c = 3)))", true},
        {"(A = 1 OR B = 2) AND C = 3", "((a = 1) OR ((b = 2) AND (c = 3)))", false},   // brackets that matter
        {"Atendimento > -1", "(atendimento > '-1'::integer)", true},
        {"Nome <> 'x'", "((nome)::text <> 'x'::text)", true},
        {"Nome != 'x'", "((nome)::text <> 'x'::text)", true},
        {"Nome = '1'", "((nome)::text = '1'::text)", true},
        {"Nome = '1'", "(nome = 1)", false},
        {"Tipo IN (2, 1)", "(tipo = ANY (ARRAY[1, 2]))", true},
        {"Nome IN ('a', 'b')", "((nome)::text = ANY ((ARRAY['a'::character varying, 'b'::character varying])::text[]))", true},
        {"Tipo NOT IN (1, 2)", "(tipo <> ALL (ARRAY[1, 2]))", true},
        {"Nome LIKE 'a%'", "((nome)::text ~~ 'a%'::text)", true},
        {"Nome NOT LIKE 'a%'", "((nome)::text !~~ 'a%'::text)", true},
        {"Tipo BETWEEN 1 AND 5", "((tipo >= 1) AND (tipo <= 5))", true},
        {"Tipo NOT BETWEEN 1 AND 5", "((tipo < 1) OR (tipo > 5))", true},
        {"NOT (A IS NULL)", "(a IS NOT NULL)", true},
        {"A IS NOT NULL", "(a IS NULL)", false},
        {"Valor * 2 + 1 > Total", "(((valor * (2)::numeric) + (1)::numeric) > total)", true},
        {"Valor * (2 + 1) > Total", "(((valor * (2)::numeric) + (1)::numeric) > total)", false},
        {"lower(Nome) = 'a' AND Status & 1 = 0", "", false},   // & is not read: compared as text
        {"Nome || 'x' = 'ax'", "(((nome)::text || 'x'::text) = 'ax'::text)", true},
        {"Atendimento > 0", "Atendimento > 1", false},
        {"Atendimento > 0", "Atendimento >= 0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " | " + c.engine);
        EXPECT_EQ(SamePredicate(QString::fromUtf8(c.source), QString::fromUtf8(c.engine)), c.same);
    }
    QStringList columns;
    // The second argument collects the columns the condition names. The function name lower stays
    // out, and the quotes around a column name are dropped.
    CanonicalPredicate(QStringLiteral("\"DataDeEmissão\" IS NULL AND lower(Nome) = 'x' AND Tipo IN (1, 2)"), &columns);
    EXPECT_EQ(columns, (QStringList{QStringLiteral("DataDeEmissão"), QStringLiteral("Nome"), QStringLiteral("Tipo")}));

    // SQLite keeps the CREATE INDEX as written: the condition is what follows the columns.
    EXPECT_EQ(IndexSqlPredicate(QStringLiteral("CREATE UNIQUE INDEX UX ON \"T (x)\" (A, B) WHERE A > 0 AND B IN (1, 2)")),
              QStringLiteral("A > 0 AND B IN (1, 2)"));
    // Without a WHERE the result is empty. The statement before this one has brackets in the
    // quoted table name and in the condition, so neither the first nor the last pair in the text
    // can be taken for the column list.
    EXPECT_EQ(IndexSqlPredicate(QStringLiteral("CREATE INDEX IX ON T (A)")), QString());
}

// ---------------------------------------------------------------------------------------------

class SchemaModelDb : public DatabaseTest {
protected:
    // Builds the schema with the statements for the engine under test, run one by one in the order
    // CreateSchemaSql gives them, since a later one may need what an earlier one made, such as the
    // table of an index.
    void createFixture(const TSchema &s)
    {
        for (const QString &sql : CreateSchemaSql(s, GetParam())) conn().Execute(sql);
    }
};

TEST_P(SchemaModelDb, LiveStructureReadsBackAsTheSource)
{
    const TSchema source = FixtureSchema();
    createFixture(source);
    TSchema live = ReadLiveSchema(conn());   // spelled by the schema last registered
    ASSERT_EQ(live.views.size(), 1);
    EXPECT_EQ(live.views[0].name, QStringLiteral("UnidadesAtivas"));
    const TSchema expected = Physical(source);
    // The live side goes through the same reduction as the source; otherwise its indexes could
    // differ from the expected ones by their order alone.
    live = Physical(live);
    ASSERT_EQ(live.tables.size(), expected.tables.size());
    for (const TSchemaTable &e : expected.tables) {
        SCOPED_TRACE(e.name.toStdString());
        const TSchemaTable *t = live.table(e.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, e.name);   // the schema's spelling, also where PostgreSQL folded it
        // The sizes must agree before the loop, which reads both lists with one counter. The
        // columns are also expected in the order of the source.
        ASSERT_EQ(t->columns.size(), e.columns.size());
        for (int i = 0; i < e.columns.size(); ++i) {
            SCOPED_TRACE(e.columns[i].name.toStdString());
            EXPECT_EQ(t->columns[i], e.columns[i]);
        }
        EXPECT_EQ(t->indexes, e.indexes);
        EXPECT_EQ(t->foreignKeys, e.foreignKeys);
    }
    // The names come in the order of the source, not by alphabet, and the view is not among them.
    EXPECT_EQ(LiveTableNames(conn(), &source), (QStringList{QStringLiteral("Unidades"), QStringLiteral("Setores"), QStringLiteral("Lançamentos"),
                                                            QStringLiteral("Lançamentos_Itens"), QStringLiteral("tb_Teste")}));
}

TEST_P(SchemaModelDb, CreatedTablesBehaveAsDeclared)
{
    createFixture(FixtureSchema());
    // Unidade defaults to 1 and refers to Unidades, so this row has to exist before a row of
    // Lançamentos can be inserted with its defaults.
    conn().Execute(QStringLiteral("INSERT INTO Unidades (Código, Nome) VALUES (1, 'Matriz')"));
    // The identity starts at its seed and the defaults fill the row.
    const TSqlRows r = conn().Select(QStringLiteral("INSERT INTO Lançamentos (Atendimento) VALUES (5) RETURNING Código"));
    EXPECT_EQ(r.rows.value(0).value(0).toInt(), 10000);
    const TSqlRows row = conn().Select(QStringLiteral("SELECT Status, Unidade, Ativo, Cliente, DataDaInclusão FROM Lançamentos"));
    ASSERT_EQ(row.rows.size(), 1);
    EXPECT_EQ(row.rows[0][0].toInt(), 0);
    EXPECT_EQ(row.rows[0][1].toInt(), 1);
    EXPECT_EQ(row.rows[0][2].toInt(), 1);
    EXPECT_EQ(row.rows[0][3].toString(), QStringLiteral("N--x"));
    const TDateTime made = row.rows[0][4].value<TDateTime>();
    // With differences counted in days, 1.0 / 24 is one hour: wide enough for a slow run, narrow
    // enough to catch a clock several hours away.
    EXPECT_LT(std::abs(made - TDateTime::now()), 1.0 / 24);   // local time, not UTC
    // A key the program numbers is required on both engines.
    EXPECT_THROW(conn().Execute(QStringLiteral("INSERT INTO Setores (Descrição) VALUES ('Bar')")), EDatabaseError);
    // The earlier row left NF and NFSérie null and so does not collide, as a unique index takes
    // nulls as distinct. This insert is accepted, and the same pair once more breaks
    // UQ_Lançamentos_NF.
    conn().Execute(QStringLiteral("INSERT INTO Lançamentos (NF, NFSérie) VALUES (1, 'A')"));
    EXPECT_THROW(conn().Execute(QStringLiteral("INSERT INTO Lançamentos (NF, NFSérie) VALUES (1, 'A')")), EDatabaseError);
    // Matriz was stored without a Sigla and the view keeps rows where Sigla is not null, so the
    // result is empty although Unidades has a row.
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT Nome FROM UnidadesAtivas")).rows.size(), 0);
}

// Each engine gives a filtered index back with a condition that means the one it was made
// with: PostgreSQL's rewritten text compares equal and, read with the schema's spelling, takes
// the schema's text; a different condition stays different.
TEST_P(SchemaModelDb, FilteredIndexConditionsReadBackAsTheirSource)
{
    const char *const conditions[] = {
        "DataDeEmissão IS NULL AND Atendimento > 0",
        "Atendimento > -1 AND Nome <> 'O''Brien'",
        "Tipo IN (3, 1, 2) OR Nome LIKE 'a%'",
        "Tipo NOT IN (1, 2) AND Nome NOT LIKE '%x'",
        "Atendimento BETWEEN 1 AND 9999",
        "NOT (DataDeEmissão IS NULL) OR (Valor * 2 + 1 > 10 AND Ativo = 1)",
        "lower(Nome) = 'a' OR Nome || 'x' = 'bx'",
    };
    for (const char *condition : conditions) {
        SCOPED_TRACE(condition);
        TSchema s;
        // The table declares the columns that the conditions use. The condition enters through a
        // single arg(), which does not look at the inserted text again, so the % signs of a LIKE
        // pattern stay as they are.
        ParseSchema(s, QStringLiteral("table Abertos\n  Código int\n  Unidade smallint not null\n  Atendimento int\n  Tipo smallint\n"
                                      "  Nome varchar(20)\n  Valor money\n  Ativo bit\n  DataDeEmissão datetime\n  primary key (Código)\n"
                                      "  unique UX_Abertos (Unidade, Atendimento) where %1\nend\n")
                           .arg(QString::fromUtf8(condition)),
                    QStringLiteral("a.schema"));
        ValidateSchema(s);
        for (const QString &sql : CreateSchemaSql(s, GetParam())) conn().Execute(sql);

        // Given the source schema, the reader returns the condition in the schema's own wording,
        // which is why an exact text comparison holds even for IN (3, 1, 2).
        const TSchema spelled = ReadLiveSchema(conn(), &s);
        ASSERT_EQ(spelled.tables.value(0).indexes.size(), 2);
        EXPECT_EQ(spelled.tables[0].indexes[1].filter, QString::fromUtf8(condition));
        EXPECT_TRUE(spelled.tables[0].indexes[1].unique);
        // An empty schema gives the reader no wording to adopt, whereas leaving the argument out
        // would bring in the schema last registered.
        const TSchema unknown;   // PostgreSQL's own text
        const QString engine = ReadLiveSchema(conn(), &unknown).tables.value(0).indexes.value(1).filter;
        EXPECT_TRUE(SamePredicate(engine, QString::fromUtf8(condition))) << engine.toStdString();
        // The extra term must be noticed even behind an OR, where AND binds tighter and the term
        // joins just the last part of the condition.
        EXPECT_FALSE(SamePredicate(engine, QString::fromUtf8(condition) + QStringLiteral(" AND Código > 0"))) << engine.toStdString();
        // The next condition creates a table and an index of the same names, so this one has to go
        // first.
        conn().Execute(QStringLiteral("DROP TABLE Abertos"));
    }
}

INSTANTIATE_ENGINES(SchemaModelDb);
