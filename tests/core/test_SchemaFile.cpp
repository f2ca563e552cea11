// The schema file: persisted recordsets, the header, the sections and the rowsets of a schema.

#include "TestDatabase.h"
#include "core/schema/SchemaFile.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace SchemaFile;
using namespace SchemaModel;

// Checks that a schema can be turned into rowsets, written to a sectioned text file and read back
// as the same structure, and that a live database gives matching rowsets. Small cases build a
// rowset or a header by hand and test one reader at a time; the larger ones carry a parsed schema
// through ContentsFromSchema, WriteSchemaFile, ReadSchemaFile and SchemaFromRowsets and compare
// both ends. Refusals are compared by their exact text through messageOf. The fixture text
// declared here is defined by the schema model tests, so both sources must be linked into one test
// program.
QString SchemaFixtureText();   // test_SchemaModel.cpp

namespace {

// Parsing comes first because the checks across tables need the complete schema, and the names are
// registered last, from a schema that passed. The registration outlasts the call: a live read that
// is given no schema takes its spelling from it.
TSchema fixture()
{
    TSchema s;
    ParseSchema(s, SchemaFixtureText(), QStringLiteral("fixture.schema"));
    ValidateSchema(s);
    RegisterSchemaNames(s);
    return s;
}

// Runs f and gives the text of the Exception it throws, so that a refusal can be compared in one
// EXPECT_EQ. An exception of another type passes through and fails the test.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    // A call that is wrongly accepted yields this text, which matches no expected refusal and
    // shows up in the failure.
    return QStringLiteral("(sem erro)");
}

// The rows of a rowset sorted, so that two readers' orders compare.
QList<QVector<QVariant>> sortedRows(const TSqlRows &r)
{
    QList<QVector<QVariant>> rows = r.rows;
    // Rows compare cell by cell as text, the first difference deciding: a cell 10 sorts before 9,
    // which does not matter because both sides are sorted alike. The loop runs over a's length and
    // reads b at the same positions, so the rows must be equally long. Two equal rows give false,
    // as std::sort requires of its comparison.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        for (int i = 0; i < a.size(); ++i) {
            const QString x = Funcoes::VarAsString(a[i]), y = Funcoes::VarAsString(b[i]);
            if (x != y) return x < y;
        }
        return false;
    });
    return rows;
}

} // namespace

TEST(SchemaFile, RowsetRoundTripKeepsValuesTypesAndNulls)
{
    TSqlRows r;
    r.columns = {TColumnInfo{QStringLiteral("NAME"), TFieldType::String, 128, {}}, TColumnInfo{QStringLiteral("N"), TFieldType::Integer, 0, {}},
                 TColumnInfo{QStringLiteral("W"), TFieldType::Word, 0, {}},        TColumnInfo{QStringLiteral("B"), TFieldType::Boolean, 0, {}},
                 TColumnInfo{QStringLiteral("D"), TFieldType::DateTime, 0, {}},    TColumnInfo{QStringLiteral("M"), TFieldType::Memo, 0, {}}};
    const TDateTime when = TDateTime::encode(2024, 2, 29, 23, 59, 58, 7);
    // The first row takes the awkward values: markup characters and both kinds of quote, a
    // negative number, the top of the 16-bit unsigned range, a leap day with milliseconds, and a
    // memo with line breaks, a tab and the text of a section marker. The second row sets nulls
    // beside an empty text, which must stay apart.
    r.rows << QVector<QVariant>{QStringLiteral("Lançamentos <&> 'x' \"y\""), -7, 65535, true, QVariant::fromValue(when),
                                QStringLiteral("UPDATE T SET A = 1\r\nGO\n\tSELECT '[/TABLES]'")}
           << QVector<QVariant>{Funcoes::VarNull(), Funcoes::VarNull(), Funcoes::VarNull(), false, Funcoes::VarNull(), QString()};
    const QString xml = WriteRowset(r);
    // One line per row: a value never breaks the line structure the sections rely on.
    int rowLines = 0;
    for (const QString &line : xml.split(u'\n')) {
        EXPECT_NE(line.trimmed(), QStringLiteral("[/TABLES]"));
        // A row written on one line ends in /> and counts 1. A row broken by a value's line feed
        // would count 100, so the sum is 2 just when there are two unbroken rows.
        if (line.startsWith(QStringLiteral("\t<z:row"))) rowLines += line.endsWith(QStringLiteral("/>")) ? 1 : 100;
    }
    EXPECT_EQ(rowLines, 2);

    const TSqlRows back = ReadRowset(xml);
    ASSERT_EQ(back.columns.size(), r.columns.size());
    for (int i = 0; i < r.columns.size(); ++i) {
        EXPECT_EQ(back.columns[i].name, r.columns[i].name);
        EXPECT_EQ(back.columns[i].type, r.columns[i].type);
    }
    EXPECT_EQ(back.columns[0].size, 128);
    ASSERT_EQ(back.rows.size(), 2);
    EXPECT_EQ(back.rows[0][0].toString(), r.rows[0][0].toString());
    EXPECT_EQ(back.rows[0][1].toInt(), -7);
    EXPECT_EQ(back.rows[0][2].toInt(), 65535);
    EXPECT_TRUE(back.rows[0][3].toBool());
    EXPECT_EQ(back.rows[0][4].value<TDateTime>().toQDateTime(), when.toQDateTime());
    EXPECT_EQ(back.rows[0][5].toString(), r.rows[0][5].toString());
    for (int i : {0, 1, 2, 4}) EXPECT_TRUE(Funcoes::VarIsNull(back.rows[1][i])) << i;
    EXPECT_FALSE(back.rows[1][3].toBool());
    EXPECT_EQ(back.rows[1][5].toString(), QString());   // an empty text stays a text
}

TEST(SchemaFile, RowsetReaderRefusesMalformedXml)
{
    EXPECT_TRUE(messageOf([] { ReadRowset(QStringLiteral("<xml><s:Schema>")); }).startsWith(QStringLiteral("Recordset XML inválido: ")));
    TSqlRows r;
    r.columns = {TColumnInfo{QStringLiteral("N"), TFieldType::Integer, 0, {}}};
    r.rows << QVector<QVariant>{1};
    QString xml = WriteRowset(r);
    EXPECT_EQ(messageOf([&] { ReadRowset(QString(xml).replace(QStringLiteral("N='1'"), QStringLiteral("N='um'"))); }),
              QStringLiteral("Recordset XML inválido: valor 'um' da coluna N."));
    EXPECT_EQ(messageOf([&] { ReadRowset(QString(xml).replace(QStringLiteral("N='1'"), QStringLiteral("X='1'"))); }),
              QStringLiteral("Recordset XML inválido: coluna X não declarada."));
}

TEST(SchemaFile, SectionsAndHeaderAsTheDialogReadsThem)
{
    const QString xml = WriteRowset(TablesRowset(fixture()));
    // The markers differ in case from kTables, and a second opening marker follows the closed
    // section. The reader must take the first section and not stumble over the unfinished one. The
    // six rows are the fixture's five tables and its one view.
    const QStringList good = (QStringLiteral("Layout=1\ndatabase = Teste\nProvider=GestaoBar.Schema.1\n[tables]\n") + xml +
                              QStringLiteral("\n[/Tables]\n[TABLES]\n")).split(u'\n');
    // Markers are found without case; header names too; no DateTime shows "?".
    EXPECT_EQ(SubReadSectionInfo(good, kTables).rows.size(), 6);
    EXPECT_EQ(HeaderValue(good, QStringLiteral("DATABASE")), QStringLiteral("Teste"));
    EXPECT_EQ(HeaderDateTimeText(good), QStringLiteral("?"));
    EXPECT_TRUE(ProviderIsValid(HeaderValue(good, QStringLiteral("Provider"))));
    EXPECT_TRUE(ProviderIsValid(QStringLiteral("SQLOLEDB.1")));
    EXPECT_FALSE(ProviderIsValid(QString()));
    EXPECT_FALSE(ProviderIsValid(QStringLiteral("MSDASQL")));
    // The header stores year, month, day, hour, minute and second as 14 digits, so 20240131235958
    // is shown as 31/01/2024 23:59:58.
    EXPECT_EQ(HeaderDateTimeText(QStringList{QStringLiteral("DateTime=20240131235958")}), QStringLiteral("31/01/2024 23:59:58"));

    struct Case {
        QString text;
        QString marker;
        QString message;
    };
    // In turn: the closing marker is absent; it stands before the opening one and so does not
    // close it; the section asked for is not the one present; the opening marker shares its line
    // with other text and so does not count as a marker.
    const Case cases[] = {
        {QStringLiteral("[TABLES]\n") + xml, kTables, QStringLiteral("Desculpe, arquivo inválido, sessão [/TABLES] não finalizada.")},
        {QStringLiteral("[/TABLES]\n[TABLES]\n") + xml, kTables, QStringLiteral("Desculpe, arquivo inválido, sessão [/TABLES] não finalizada.")},
        {QStringLiteral("[TABLES]\n") + xml + QStringLiteral("\n[/TABLES]"), kColumns,
         QStringLiteral("Desculpe, arquivo inválido, sessão [COLUMNS] não encontrada.")},
        {QStringLiteral(" [TABLES] x\n") + xml + QStringLiteral("\n[/TABLES]"), kTables,
         QStringLiteral("Desculpe, arquivo inválido, sessão [TABLES] não encontrada.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageOf([&] { SubReadSectionInfo(c.text.split(u'\n'), c.marker); }), c.message) << c.text.left(40).toStdString();
}

TEST(SchemaFile, FileWrittenFromTheSourceReadsBackAsTheSameSchema)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GestaoBar.zqs"));
    const TSchema source = fixture();
    const TDateTime made = TDateTime::encode(2024, 5, 6, 7, 8, 9);
    WriteSchemaFile(path, ContentsFromSchema(source, QStringLiteral("GestaoBar"), made,
                                             {TSchemaScript{QStringLiteral("Ajuste 1"), QStringLiteral("*"), made,
                                                            QStringLiteral("SELECT 1"), QStringLiteral("UPDATE Unidades SET Nome = 'x'\nGO\nSELECT 2")}}));

    const QStringList lines = ReadLines(path);
    EXPECT_EQ(HeaderValue(lines, QStringLiteral("Layout")), kLayout);
    EXPECT_EQ(HeaderValue(lines, QStringLiteral("Database")), QStringLiteral("GestaoBar"));
    EXPECT_EQ(HeaderDateTimeText(lines), QStringLiteral("06/05/2024 07:08:09"));
    const TSchemaFileContents c = ReadSchemaFile(path);
    EXPECT_EQ(c.provider, kSourceProvider);

    const QList<TSchemaScript> scripts = ScriptsFromRowset(c.scripts);
    // One script went in and two come out, because the fixture's view travels as a script too,
    // after the one given. Its command drops the view before creating it, so it can run where the
    // view already exists.
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_EQ(scripts[0].command, QStringLiteral("UPDATE Unidades SET Nome = 'x'\nGO\nSELECT 2"));
    EXPECT_EQ(scripts[0].modified, made);
    EXPECT_EQ(scripts[1].name, QStringLiteral("VIEW UnidadesAtivas"));
    EXPECT_EQ(scripts[1].command, QStringLiteral("DROP VIEW IF EXISTS UnidadesAtivas\nGO\nCREATE VIEW UnidadesAtivas AS\n"
                                                 "SELECT Código, Nome FROM Unidades\nWHERE Sigla IS NOT NULL"));

    // The model read back from the rowsets is the source as both engines store it.
    const TSchema back = SchemaFromRowsets(c.tables, c.columns, c.indexes, c.foreignKeys);
    ASSERT_EQ(back.tables.size(), source.tables.size());
    for (const TSchemaTable &t : source.tables) {
        SCOPED_TRACE(t.name.toStdString());
        const TSchemaTable *b = back.table(t.name);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->columns.size(), t.columns.size());
        for (int i = 0; i < t.columns.size(); ++i) {
            TSchemaColumn expected = t.columns[i];
            // Bit and tinyint travel as smallint, so Ativo and Tipo of Lançamentos come back
            // changed. The expectation is adjusted on a copy of the column and the source stays as
            // it is.
            if (expected.type == TColumnType::Bit || expected.type == TColumnType::TinyInt) expected.type = TColumnType::SmallInt;
            EXPECT_EQ(b->columns[i], expected) << t.columns[i].name.toStdString();
        }
        EXPECT_EQ(b->indexes, t.indexes);
        EXPECT_EQ(b->foreignKeys, t.foreignKeys);
    }
    EXPECT_EQ(back.views.value(0).name, QStringLiteral("UnidadesAtivas"));
}

// The condition of a filtered index travels in the file as written; a file from before
// filtered indexes (no FILTER_CONDITION) reads with none.
TEST(SchemaFile, FilteredIndexConditionTravelsInTheFile)
{
    TSchema source;
    // The text 'x&<y>' holds characters that XML reserves, so the condition comes back equal only
    // if it is escaped on writing and restored on reading.
    ParseSchema(source, QStringLiteral("table Abertos\n  Código int\n  Unidade smallint\n  Atendimento int\n  Emissão datetime\n"
                                       "  primary key (Código)\n"
                                       "  unique UX_Abertos (Unidade, Atendimento) where Emissão IS NULL AND Atendimento > 0 AND Unidade <> 'x&<y>'\n"
                                       "  index IX_Abertos_Emissão (Emissão)\nend\n"),
                QStringLiteral("a.schema"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.zqs"));
    WriteSchemaFile(path, ContentsFromSchema(source, QStringLiteral("GestaoBar"), TDateTime::now()));
    const TSchemaFileContents c = ReadSchemaFile(path);
    const TSchema back = SchemaFromRowsets(c.tables, c.columns, c.indexes, c.foreignKeys);
    EXPECT_EQ(back.tables.value(0).indexes, source.tables[0].indexes);

    TSqlRows older = c.indexes;
    const int filter = older.indexOf(QStringLiteral("FILTER_CONDITION"));
    ASSERT_GE(filter, 0);
    // The heading and the cells must leave at the same position; dropping one alone would shift
    // the later columns against their values.
    older.columns.removeAt(filter);
    for (auto &row : older.rows) row.removeAt(filter);
    for (const TSchemaIndex &ix : SchemaFromRowsets(c.tables, c.columns, older, c.foreignKeys).tables.value(0).indexes)
        EXPECT_TRUE(ix.filter.isEmpty()) << ix.name.toStdString();
}

TEST(SchemaFile, ColumnCodesAndFlags)
{
    struct Case {
        const char *declaration;
        int type, flags, length;
    };
    // A nullable column carries two flags, flIsNullable and flMayBeNull, and the identity lacks
    // flWriteUnknown. Length is set for character and binary types, 40 for varchar(40) and a
    // constant for text and blob, and is 0 for numbers and dates.
    const Case cases[] = {
        {"int identity", adInteger, flIsFixedLength, 0},   // exactly 16: the identity mark
        {"int not null", adInteger, flWriteUnknown | flIsFixedLength, 0},
        {"int", adInteger, flWriteUnknown | flIsFixedLength | flIsNullable | flMayBeNull, 0},
        {"bit not null", adSmallInt, flWriteUnknown | flIsFixedLength, 0},
        {"money", adNumeric, flWriteUnknown | flIsFixedLength | flIsNullable | flMayBeNull, 0},
        {"varchar(40) not null", adWChar, flWriteUnknown, 40},
        {"char(2) not null", adWChar, flWriteUnknown | flIsFixedLength, 2},
        {"text not null", adWChar, flWriteUnknown | flIsLong, kLongTextSize},
        {"blob not null", adBinary, flWriteUnknown | flIsLong, kLongBinarySize},
        {"datetime not null", adDBTimeStamp, flWriteUnknown | flIsFixedLength, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        TSchema s;
        // The identity case needs the key line, since the parser refuses an identity column that
        // is not the primary key by itself.
        ParseSchema(s, QStringLiteral("table T\n  A %1\n  primary key (A)\nend").arg(QString::fromUtf8(c.declaration)),
                    QStringLiteral("t.schema"));
        TSchemaColumn col = s.tables[0].columns[0];
        // Being the key made A NOT NULL in each case, which would hide the flags of a plain int.
        // The declared text decides again; int identity does not say not null but keeps it.
        col.notNull = QByteArray(c.declaration).contains("not null") || col.identity;   // undo the key's NOT NULL
        EXPECT_EQ(AdoType(col), c.type);
        EXPECT_EQ(ColumnFlags(col), c.flags);
        EXPECT_EQ(CharacterMaximumLength(col), c.length);
    }
}

TEST(SchemaFile, MissingFileIsRefused)
{
    EXPECT_EQ(messageOf([] { ReadLines(QStringLiteral("/nao/existe.zqs")); }),
              QStringLiteral("Desculpe, o arquivo de sincronização não foi encontrado."));
}

// ---------------------------------------------------------------------------------------------

class SchemaFileDb : public DatabaseTest {};

// The comparison reads both sides with the same routines: a database created from the source
// gives the same structure rowsets as the file written from it.
TEST_P(SchemaFileDb, LiveRowsetsMatchTheFileRowsets)
{
    const TSchema source = fixture();
    for (const QString &sql : CreateSchemaSql(source, GetParam())) conn().Execute(sql);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.zqs"));
    WriteSchemaFile(path, ContentsFromSchema(source, QStringLiteral("GestaoBar"), TDateTime::now()));
    const TSchemaFileContents file = ReadSchemaFile(path);
    const TLiveRowsets live = LiveRowsets(conn(), &source);

    // The order in which the engine and the file list their rows says nothing about the structure,
    // so both sides are sorted first.
    EXPECT_EQ(sortedRows(live.tables), sortedRows(file.tables));
    EXPECT_EQ(sortedRows(live.foreignKeys), sortedRows(file.foreignKeys));
    EXPECT_EQ(sortedRows(live.indexes), sortedRows(file.indexes));
    // Columns agree but for the seed, which only the file carries.
    const int seed = file.columns.indexOf(QStringLiteral("IDENTITY_SEED"));
    TSqlRows fileColumns = file.columns;
    // The seed is blanked before sorting because it would take part in the row order, and on a
    // copy, so that the file's rowset stays as read.
    for (auto &row : fileColumns.rows) row[seed] = Funcoes::VarNull();
    EXPECT_EQ(sortedRows(live.columns), sortedRows(fileColumns));
}

INSTANTIATE_ENGINES(SchemaFileDb);
