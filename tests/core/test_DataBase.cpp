// Query helpers: statement texts, one-row reads, writes, the rows-affected counter, the pool,
// counted opening and the dataset utilities.

#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <gtest/gtest.h>

using namespace DataBase;
using Funcoes::VarAsInteger;
using Funcoes::VarAsString;
using Funcoes::VarIsNull;

namespace {

// Restores the session hooks a test installs.
struct SqlViewerSpy {
    // Texts handed to the viewer, in the order of the failures; tests count them and compare their
    // beginnings.
    QStringList shown;
    explicit SqlViewerSpy(bool admin)
    {
        SetSqlViewerPolicy([admin] { return admin; });
        // The hook keeps a pointer to this object, so it must not outlive the spy.
        SetSqlViewer([this](const QString &sql) { shown << sql; });
    }
    ~SqlViewerSpy()
    {
        // Empty functions take both hooks out before shown is destroyed. Tests put the spy in its
        // own block so that this happens before the next one is installed.
        SetSqlViewerPolicy({});
        SetSqlViewer({});
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Statement texts

TEST(DataBaseText, StatementsAsWritten)
{
    // Only the texts are compared here, so the values that UpdateQueryText leaves in this list are
    // not looked at; the next test covers them.
    QVariantList params;
    // The builders all run while this array is being filled, before the first comparison. The
    // cases fix how a condition joins the key: one ending in AND goes in front of it, any other
    // follows it in parentheses, and without a key it stands alone. In an UPDATE the key
    // parameters carry a K prefix, so a field that is both assigned and part of the key gets two
    // distinct parameters.
    const struct { QString actual; const char *expected; } cases[] = {
        {QueryKey(QStringLiteral("A;B")), "(A = :A) AND (B = :B)"},
        {QueryKey(QString()), ""},
        {SelectStr(QStringLiteral("A, B"), QStringLiteral("T"), QStringLiteral("A > 1"), QStringLiteral("B")),
         "SELECT A, B FROM T WHERE A > 1 ORDER BY B"},
        {SelectStr(QStringLiteral("*"), QStringLiteral("T")), "SELECT * FROM T"},
        {LookupQueryText(QStringLiteral("Contas"), QStringLiteral("Código"), QStringLiteral("Valor;Status"),
                         QStringLiteral("Status = 0 AND")),
         "SELECT Valor,Status FROM Contas WHERE Status = 0 AND (Código = :Código)"},
        {LookupQueryText(QStringLiteral("Contas"), QStringLiteral("Código"), QStringLiteral("Valor"),
                         QStringLiteral("Status = 0"), QStringLiteral("Data;Código")),
         "SELECT Valor FROM Contas WHERE (Código = :Código) AND (Status = 0) ORDER BY Data,Código"},
        {LookupQueryText(QStringLiteral("Contas"), QString(), QStringLiteral("Valor"), QStringLiteral("Marca = :BRAND")),
         "SELECT Valor FROM Contas WHERE (Marca = :BRAND)"},
        {LookupQueryText(QString(), QString(), QStringLiteral("1 + 1"), QStringLiteral("ignored")), "SELECT 1 + 1"},
        {UpdateQueryText(QStringLiteral("Contas"), QStringLiteral("Código"), 7, QStringLiteral("ValorPago;Status"),
                         QVariantList{10, 1}, QString(), params),
         "UPDATE Contas SET ValorPago = :ValorPago, Status = :Status WHERE Código = :KCódigo"},
        {UpdateQueryText(QStringLiteral("Itens"), QStringLiteral("Conta;Item"), QVariantList{1, 2},
                         QStringLiteral("Status = 2;Valor"), QVariantList{99, 5}, QStringLiteral("Valor > 0"), params),
         "UPDATE Itens SET Status = 2, Valor = :Valor WHERE (Conta = :KConta)  AND (Item = :KItem)  AND (Valor > 0)"},
        {UpdateQueryText(QStringLiteral("T"), QString(), QVariant(), QStringLiteral("A"), 1, QString(), params),
         "UPDATE T SET A = :A"},
        {InsertQueryText(QStringLiteral("Recibos"), QStringLiteral("Recibo;Conta")),
         "INSERT INTO Recibos (Recibo,Conta) VALUES (:Recibo, :Conta)"},
        {DeleteQueryText(QStringLiteral("T"), QStringLiteral("A;B"), QStringLiteral("C = 1")),
         "DELETE FROM T WHERE (A = :A) AND (B = :B) AND (C = 1)"},
        {DeleteQueryText(QStringLiteral("T"), QString(), QStringLiteral("C = 1")), "DELETE FROM T WHERE (C = 1)"},
        {DeleteQueryText(QStringLiteral("T"), QString()), "DELETE FROM T"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(DataBaseText, UpdateParametersFollowItemPositions)
{
    QVariantList params;
    // Values come out in the order in which the statement names its parameters: first the assigned
    // fields, then the key. Here that is 5 for Valor, then 1 and 2 for Conta and Item, while 99 is
    // dropped because its item already carries its own value.
    UpdateQueryText(QStringLiteral("Itens"), QStringLiteral("Conta;Item"), QVariantList{1, 2},
                    QStringLiteral("Status = 2;Valor"), QVariantList{99, 5}, QString(), params);
    // "Status = 2" keeps position 0: Valor takes element 1.
    EXPECT_EQ(params, (QVariantList{5, 1, 2}));

    // The count asked for decides the result: none gives an empty list even when a value is
    // passed, a single value serves as a list of one, and surplus elements are cut, so {1, 2, 3}
    // for two parameters gives {1, 2}.
    EXPECT_EQ(ParameterValues(0, 5), QVariantList());
    EXPECT_EQ(ParameterValues(1, 5), QVariantList{5});
    EXPECT_EQ(ParameterValues(2, QVariantList{1, 2, 3}), (QVariantList{1, 2}));
    // Too few values raise an error instead of being filled up with nulls.
    EXPECT_EQ(MessageOf([] { ParameterValues(2, 5); }),
              QStringLiteral("Desculpe, a instrução tem 2 parâmetros e recebeu 1 valores."));
}

// ---------------------------------------------------------------------------------------------
// Session state and fixed messages

TEST(DataBaseSession, GroupsAndWriteRefusal)
{
    // The data layer answers from the session record the login fills.
    const quint32 saved = Funcoes::InfoSessao().Direitos;
    // Bit 1 is the one that makes an administrator: the mask 3 passes and the mask 1 below does
    // not. GroupSet hands back the whole mask.
    Funcoes::InfoSessao().Direitos = 1u | (1u << 1);
    EXPECT_TRUE(Grupo_Administradores());
    EXPECT_EQ(GroupSet(), 1u | (1u << 1));
    Funcoes::InfoSessao().Direitos = 1u;
    EXPECT_FALSE(Grupo_Administradores());
    // The session record is shared by the whole program, so the saved rights go back. The checks
    // above are non-fatal, so a failed one still reaches this line.
    Funcoes::InfoSessao().Direitos = saved;

    EXPECT_EQ(MessageOf([] { ImpossivelGravar2(QStringLiteral("conta 12")); }),
              QStringLiteral("Desculpe, no momento é impossível gravar:\r\n\r\n*conta 12\r\n\r\n"
                             "Isto ocorre quando os dados de referência são modificados por outra instância do "
                             "sistema.\r\nPor favor, cancele a presente inclusão/edição e tente de novo."));
    // The counter is written and read through the same function. Here -1 and 5 are stored and
    // returned, while -2, like a call with no argument, leaves the 5 in place.
    EXPECT_EQ(MyRowsAffected(-1), -1);
    EXPECT_EQ(MyRowsAffected(5), 5);
    EXPECT_EQ(MyRowsAffected(-2), 5);
    EXPECT_EQ(MyRowsAffected(), 5);
}

// ---------------------------------------------------------------------------------------------
// Datasets without a database

class DataBaseDataSets : public ::testing::Test {
protected:
    // The fields are defined but the table stays closed, so each test starts from an open count of
    // zero and does its own opening.
    void SetUp() override
    {
        table.setObjectName(QStringLiteral("mtContas"));
        table.AddFieldDef(QStringLiteral("Código"), TFieldType::Integer);
        table.AddFieldDef(QStringLiteral("Descrição"), TFieldType::String, 40);
        table.AddFieldDef(QStringLiteral("Valor"), TFieldType::Currency);
    }
    // Needs an open table. Text and value are variants so that a caller can pass a null, and Post
    // completes the row before the next one is appended.
    void addRow(int code, const QVariant &text, const QVariant &value)
    {
        table.Append();
        table.FieldByName(QStringLiteral("Código"))->SetValue(code);
        table.FieldByName(QStringLiteral("Descrição"))->SetValue(text);
        table.FieldByName(QStringLiteral("Valor"))->SetValue(value);
        table.Post();
    }
    TMemTable table;
};

// Opens are counted per dataset: only the close that brings the count to zero really closes it.
TEST_F(DataBaseDataSets, CountedOpenAndClose)
{
    // A null dataset is accepted by both calls and does nothing.
    AbreDataSet(nullptr);
    FechaDataSet(nullptr);
    AbreDataSet(&table);
    AbreDataSet(&table);
    EXPECT_EQ(table.OpenCount(), 2);
    FechaDataSet(&table);
    EXPECT_TRUE(table.Active());
    // One open is left at this point, so the next close is the last one and meets a row still
    // being edited.
    table.Edit();
    FechaDataSet(&table);   // the pending edit is cancelled, then the table closes
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.OpenCount(), 0);
    // A close without a matching open leaves the count at 0; if it went to -1, the next open would
    // not bring it to 1, as checked below.
    FechaDataSet(&table);
    EXPECT_EQ(table.OpenCount(), 0);

    OpenDataSets({&table});
    EXPECT_EQ(table.OpenCount(), 1);
    // Any wait state entered while opening the list has been left again by the time the call
    // returns.
    EXPECT_EQ(Funcoes::WaitDepth(), 0);
    CloseDataSets({&table});
    EXPECT_FALSE(table.Active());
}

// A window keeps its own marks in Tag, as such code always has: the count of opens lives
// apart, so a Tag set between two opens neither closes the dataset early nor keeps it open.
TEST_F(DataBaseDataSets, TagIsTheOwnersAndLeavesTheOpenCountAlone)
{
    AbreDataSet(&table);
    AbreDataSet(&table);
    table.Tag = 0;
    FechaDataSet(&table);
    EXPECT_TRUE(table.Active()) << "one holder still counts on it";
    // Now the opposite case: a single open remains and Tag is above zero, yet the close must still
    // go through.
    table.Tag = 5;
    FechaDataSet(&table);
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.Tag, 5);
    EXPECT_EQ(table.OpenCount(), 0);
}

// Opening a table also opens the datasets its lookup fields read from, and counts as one more
// holder of them. The hold is given back when the table itself closes, not at each call to
// FechaDataSet.
TEST_F(DataBaseDataSets, LookupDatasetsOpenFirstAndCloseWithTheLastHolder)
{
    TMemTable kinds;
    kinds.setObjectName(QStringLiteral("mtTipos"));
    kinds.AddFieldDef(QStringLiteral("Código"), TFieldType::Integer);
    kinds.AddFieldDef(QStringLiteral("Nome"), TFieldType::String, 20);
    // The lookup takes Código from the table's row, finds the same Código in kinds and shows its
    // Nome.
    TField *lookup = table.AddField(QStringLiteral("Tipo"), TFieldType::String, fkLookup, 20);
    lookup->KeyFields = QStringLiteral("Código");
    lookup->LookupDataSet = &kinds;
    lookup->LookupKeyFields = QStringLiteral("Código");
    lookup->LookupResultField = QStringLiteral("Nome");

    AbreDataSet(&kinds);       // another holder of the lookup table
    AbreDataSet(&table);
    // One open is the test's own and the other came with the table.
    EXPECT_EQ(kinds.OpenCount(), 2);
    FechaDataSet(&table);
    // The table is already closed here, so it has no hold on kinds left to return; the count has
    // to stay at 1.
    FechaDataSet(&table);      // a close too many must not take the other holder's open
    EXPECT_EQ(kinds.OpenCount(), 1);
    EXPECT_TRUE(kinds.Active());
}

TEST_F(DataBaseDataSets, UtilitiesOverFields)
{
    AbreDataSet(&table);
    // Only this field gets a label different from its name, which lets the checks below tell names
    // from labels.
    table.FieldByName(QStringLiteral("Descrição"))->DisplayLabel = QStringLiteral("Histórico");
    addRow(1, QStringLiteral("linha 1\r\nlinha 2"), QVariant::fromValue(Currency::fromString(QStringLiteral("12.5"))));
    addRow(2, Funcoes::VarNull(), QVariant::fromValue(Currency()));

    EXPECT_EQ(FieldNames(&table), QStringLiteral("Código;Descrição;Valor"));
    EXPECT_EQ(GetDataFieldNames(&table, QStringLiteral(",")), QStringLiteral("Código,Descrição,Valor"));
    // Labels follow the order of the names asked for, not the order of the fields, and a field
    // without a label of its own answers with its name.
    EXPECT_EQ(GetDisplayLabels(&table, QStringLiteral("Valor;Descrição")), QStringLiteral("Valor;Histórico"));
    // A name the dataset does not have is an error, not an empty label.
    EXPECT_THROW(GetDisplayLabels(&table, QStringLiteral("Nada")), Exception);

    // The last argument asks for the heading line, which uses labels. Separators stand between
    // rows and between fields, with none at the end. A line break inside a value becomes ~~ so
    // that it cannot pass for a new row, and a null is written <NULL>, distinct from the 0 of an
    // empty Currency.
    const QString text = DataSetToStr(&table, QStringLiteral("\n"), QStringLiteral("|"), true);
    EXPECT_EQ(text, QStringLiteral("Código|Histórico|Valor\n1|linha 1~~linha 2|%1\n2|<NULL>|0")
                        .arg(Funcoes::VarAsString(QVariant::fromValue(Currency::fromString(QStringLiteral("12.5"))))));

    TDataSource source;
    // Having no source, or a source with no dataset, gives -1, which keeps both apart from an open
    // dataset with 0 rows.
    EXPECT_EQ(RecordsInDataSource(nullptr), -1);
    EXPECT_EQ(RecordsInDataSource(&source), -1);
    source.SetDataSet(&table);
    EXPECT_EQ(RecordsInDataSource(&source), 2);

    table.First();
    // Fields can be changed only while the row is being edited; the Cancel below drops the cleared
    // values.
    table.Edit();
    MyClearFields(&table, QStringLiteral("Descrição;Valor"));
    EXPECT_TRUE(table.FieldByName(QStringLiteral("Valor"))->IsNull());
    table.Cancel();
}

TEST_F(DataBaseDataSets, RequiredAndRangeChecks)
{
    AbreDataSet(&table);
    // The new row starts with both fields null, which is what the required checks need.
    table.Append();
    TField *code = table.FieldByName(QStringLiteral("Código"));
    TField *text = table.FieldByName(QStringLiteral("Descrição"));
    text->DisplayLabel = QStringLiteral("Histórico");

    CheckRequiredFields({code, text}, false);   // empty but not required: passes
    // Given a dataset, the check goes by each field's own Required mark, and none is set yet.
    CheckRequiredFields(&table);
    // Passing true demands the listed fields whatever their mark. Two missing fields give the
    // plural message, joined by 'e', and the second appears under its label.
    EXPECT_EQ(MessageOf([&] { CheckRequiredFields({code, text}, true); }),
              QStringLiteral("Por favor, preencha os campos 'Código' e 'Histórico'"));
    // With Código filled and only Descrição marked, one field is missing and the message turns
    // singular.
    text->Required = true;
    code->SetValue(1);
    EXPECT_EQ(MessageOf([&] { CheckRequiredFields(&table); }), QStringLiteral("Por favor, preencha o campo 'Histórico'"));

    code->SetValue(5);
    // The limits belong to the range: 5 passes in 1 to 5 and fails in 1 to 4.5. The message writes
    // that limit with a decimal comma.
    MyCheckRange(code, 1, 5);
    EXPECT_EQ(MessageOf([&] { MyCheckRange(code, 1, 4.5); }),
              QStringLiteral("Desculpe, 5 não é um valor válido para o campo 'Código'.\n"
                             "A faixa de valores pemitida é de 1 a 4,5"));
    // The appended row was never posted and is dropped here, so the unfilled required field does
    // not matter.
    table.Cancel();
}

// ---------------------------------------------------------------------------------------------
// On the engines

class DataBaseDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // Without a usable connection the statements below could not run, so the setup stops here.
        if (IsSkipped() || HasFatalFailure()) return;
        conn().Execute(QStringLiteral("CREATE TABLE Contas (Código INTEGER PRIMARY KEY, ValorPago NUMERIC(19,4), "
                                      "Status INTEGER, Histórico VARCHAR(60))"));
        // Gives the rows (1, 10, 1), (2, 20, 0), (3, 30, 1) and (4, 40, 0) for Código, ValorPago
        // and Status, with texts 'conta 1' to 'conta 4'. The counts expected in the tests below
        // rest on two rows having Status 1 and two having Status 0.
        for (int i = 1; i <= 4; ++i)
            InsertQuery(QStringLiteral("Contas"), QStringLiteral("Código;ValorPago;Status;Histórico"),
                        QVariantList{i, i * 10, i % 2, QStringLiteral("conta %1").arg(i)});
    }
    // Counts by asking LookupQuery for COUNT(*) as if it were a field. LookupQuery sets the rows
    // counter as well, so a test must read MyRowsAffected before it calls this.
    int count(const QString &condition)
    {
        return VarAsInteger(LookupQuery(QStringLiteral("Contas"), QStringLiteral("COUNT(*)"), condition));
    }
};

TEST_P(DataBaseDb, WritersTouchTheRightRows)
{
    // The amount uses all four decimals of the column, so any rounding on the way in or out would
    // show in the comparison below.
    UpdateQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 2, QStringLiteral("ValorPago;Status"),
                QVariantList{QVariant::fromValue(Currency::fromString(QStringLiteral("25.1234"))), 7});
    EXPECT_EQ(MyRowsAffected(), 1);
    EXPECT_EQ(LookupQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 2, QStringLiteral("ValorPago;Status")),
              QVariant(QVariantList{QVariant::fromValue(Currency::fromString(QStringLiteral("25.1234"))), 7}));
    EXPECT_EQ(count(QStringLiteral("Status = 7")), 1);

    // Condition only, and an assignment item.
    UpdateQuery(QStringLiteral("Contas"), QString(), QVariant(), QStringLiteral("Status = Status + 10"), QVariant(),
                QStringLiteral("Status = 1"));
    // Rows 1 and 3 held 1 and now hold 11; row 2 was set to 7 above and row 4 holds 0, so neither
    // is touched.
    EXPECT_EQ(MyRowsAffected(), 2);
    EXPECT_EQ(count(QStringLiteral("Status = 11")), 2);

    // Key and condition must both hold: row 1 also has Status 11 but survives, because only row 3
    // matches the key.
    DeleteQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 3, QStringLiteral("Status = 11"));
    EXPECT_EQ(MyRowsAffected(), 1);
    DeleteQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 3);
    // Deleting a row that is already gone is no error; the counter tells that nothing was found.
    EXPECT_EQ(MyRowsAffected(), 0);
    EXPECT_FALSE(KeyExists(QStringLiteral("Contas"), QStringLiteral("Código"), 3));
    EXPECT_TRUE(KeyExists(QStringLiteral("Contas"), QStringLiteral("Código"), 4));

    SQLExec(QStringLiteral("UPDATE Contas SET Histórico = :H WHERE Código > :C"), QVariantList{QStringLiteral("ação"), 1});
    // Rows 1, 2 and 4 are left, and two of them have a Código above 1.
    EXPECT_EQ(MyRowsAffected(), 2);
    ExecSQL(QStringLiteral("DELETE FROM Contas"));
    EXPECT_EQ(MyRowsAffected(), 3);
}

TEST_P(DataBaseDb, OneRowReads)
{
    // When no row matches, a single field gives one null, while a list of fields gives a list of
    // nulls of the same length. Callers can therefore index the result without checking first.
    EXPECT_TRUE(VarIsNull(LookupQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 99, QStringLiteral("Status"))));
    EXPECT_EQ(MyRowsAffected(), 0);
    const QVariant two = LookupQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 99, QStringLiteral("Status;Histórico"));
    // Fatal on purpose, because the next line indexes both elements.
    ASSERT_EQ(two.toList().size(), 2);
    EXPECT_TRUE(VarIsNull(two.toList()[0]) && VarIsNull(two.toList()[1]));

    // The trailing AND puts this condition in front of the key; the row has to satisfy both.
    EXPECT_EQ(VarAsString(LookupQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 3, QStringLiteral("Histórico"),
                                      QStringLiteral("Status = 1 AND"))), QStringLiteral("conta 3"));
    // An empty key field leaves the condition alone to choose. Rows 1 and 3 match, and the
    // descending order makes 3 the one returned.
    EXPECT_EQ(VarAsInteger(LookupQuery(QStringLiteral("Contas"), QString(), QVariant(), QStringLiteral("Código"),
                                       QStringLiteral("Status = 1"), QStringLiteral("Código DESC"))), 3);
    // The counter holds the rows found, not the single row handed back.
    EXPECT_EQ(MyRowsAffected(), 2);
    // A text key given as a QString is a key, not a condition: the row of that text answers,
    // and a quote in it stays inside the value.
    EXPECT_EQ(VarAsInteger(LookupQuery(QStringLiteral("Contas"), QStringLiteral("Histórico"), QStringLiteral("conta 4"),
                                       QStringLiteral("Código"))), 4);
    EXPECT_TRUE(VarIsNull(LookupQuery(QStringLiteral("Contas"), QStringLiteral("Histórico"), QStringLiteral("x' OR 1=1 --"),
                                      QStringLiteral("Código"))));
    // The expression is evaluated by the server without any table.
    EXPECT_EQ(VarAsInteger(QueryServer(QStringLiteral("2 * 21"))), 42);
    EXPECT_EQ(VarAsString(ResultQuery(QStringLiteral("SELECT Histórico FROM Contas WHERE Código = :Código AND Status = :S"),
                                      QVariantList{1, 1})), QStringLiteral("conta 1"));
}

TEST_P(DataBaseDb, FailingSqlShownOnlyToAnAuthenticatedAdministrator)
{
    // The table does not exist, so the statement is refused whatever its values.
    const QString bad = QStringLiteral("UPDATE Nada SET X = 1");
    {
        SqlViewerSpy spy(false);
        // The policy decides only what is shown; the exception reaches the caller either way.
        EXPECT_THROW(SQLExec(bad), EDatabaseError);
        EXPECT_THROW(ResultQuery(QStringLiteral("SELECT X FROM Nada")), EDatabaseError);
        EXPECT_TRUE(spy.shown.isEmpty());
    }
    {
        SqlViewerSpy spy(true);
        EXPECT_THROW(SQLExec(bad), EDatabaseError);
        EXPECT_THROW(LookupQuery(QStringLiteral("Nada"), QStringLiteral("X")), EDatabaseError);
        EXPECT_THROW(ExecSQL(bad, false), EDatabaseError);   // without show-on-error: nothing shown
        EXPECT_THROW(ExecSQL(bad, true), EDatabaseError);
        // one text each: the statement, a blank line and the driver's own words
        const QStringList statements{bad, QStringLiteral("SELECT X FROM Nada"), bad};
        // The fourth call asked for no display, so four failures leave three texts. Fatal because
        // the loop indexes shown by the positions of statements.
        ASSERT_EQ(spy.shown.size(), statements.size()) << spy.shown.join(u'|').toStdString();
        for (int i = 0; i < statements.size(); ++i) {
            EXPECT_TRUE(spy.shown[i].startsWith(statements[i] + QStringLiteral("\n\n"))) << spy.shown[i].toStdString();
            // Skips the statement and the two line feeds, so the name must come from the driver's
            // message and not from the SQL. Case is ignored because the wording is the driver's.
            EXPECT_TRUE(spy.shown[i].mid(statements[i].size() + 2).contains(QStringLiteral("nada"), Qt::CaseInsensitive))
                << "the driver names the missing table: " << spy.shown[i].toStdString();
        }
    }
    {
        // A refusal the code expects and answers itself is not shown; it still raises, and
        // RegistraFalha shows one let through.
        SqlViewerSpy spy(true);
        try {
            // Holds the display back for as long as it lives. Leaving the try block destroys it
            // before the catch body runs, so RegistraFalha already works under the normal rule.
            TFalhaEsperada esperada;
            SQLExec(bad);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(spy.shown.isEmpty());
            EXPECT_TRUE(RegistraFalha(e));
        }
        EXPECT_EQ(spy.shown.size(), 1);
        // With the guard gone, an ordinary failure is shown again and becomes the second text.
        EXPECT_THROW(SQLExec(bad), EDatabaseError);
        EXPECT_EQ(spy.shown.size(), 2);
    }
}

TEST_P(DataBaseDb, PoolHandsOutTheLowestFreeSlotAndRefusesThe256th)
{
    // A slot number below 1 asks RecursiveQuery for a new slot, which it writes back into the
    // variable.
    std::vector<int> taken(PoolSize, -1);
    // No row has Código 0, so these commands change nothing and serve only to occupy the slots.
    for (int i = 0; i < PoolSize; ++i)
        RecursiveQuery(taken[i], QVariant(), QStringLiteral("UPDATE Contas SET Status = Status WHERE Código = 0"));
    EXPECT_EQ(taken.front(), 1);
    EXPECT_EQ(taken.back(), PoolSize);
    // Slots are numbered from 1, which leaves 0 free to mean that none is available.
    EXPECT_EQ(LocateIndex(), 0);
    int extra = -1;
    EXPECT_EQ(MessageOf([&] { RecursiveQuery(extra, QVariant(), QStringLiteral("SELECT 1")); }),
              QStringLiteral("Desculpe, o limite de consultas recursivas foi estourado."));
    // A refused request leaves the caller's variable as it was, so it cannot be taken for a slot
    // number later.
    EXPECT_EQ(extra, -1);

    RecursiveQueryFree(40);
    RecursiveQueryFree(7);
    RecursiveQueryFree(7);   // already free: nothing
    RecursiveQueryFree(0);
    RecursiveQueryFree(-1);
    // Slot 40 was given back first, but the lowest free number is chosen, not the first or last
    // one released.
    EXPECT_EQ(LocateIndex(), 7);
    RecursiveQuery(extra, QVariant(), QStringLiteral("select Código FROM Contas"));
    EXPECT_EQ(extra, 7);
    EXPECT_EQ(PoolKind(7), pkSelect);
    // The list still holds 7 and 40, which were given back above; 7 now belongs to extra and is
    // freed here with the rest. Freeing extra afterwards then finds the slot already free, which
    // does nothing.
    for (int slot : taken) RecursiveQueryFree(slot);
    RecursiveQueryFree(extra);
    EXPECT_EQ(LocateIndex(), 1);
}

TEST_P(DataBaseDb, PoolQueriesAndCommandsReuseTheirStatement)
{
    int query = -1;
    // Rows 1 and 3 have Status 1, so the query stands on row 1 and the counter says 2.
    TQuery *q = RecursiveQuery(query, 1, QStringLiteral("SELECT Código, Histórico FROM Contas WHERE Status = :S ORDER BY Código"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(PoolKind(query), pkSelect);
    EXPECT_EQ(RecursiveQuerySlot(q), query);
    EXPECT_EQ(MyRowsAffected(), 2);
    EXPECT_EQ(RecursiveQueryValues(query), QVariant(QVariantList{1, QStringLiteral("conta 1")}));
    // An empty text with a known slot runs the statement again with the new value, in the same
    // TQuery object. Status 0 belongs to rows 2 and 4, so the first code is now 2.
    EXPECT_EQ(RecursiveQuery(query, 0, QString()), q);   // same statement, new parameter
    EXPECT_EQ(VarAsInteger(RecursiveQueryValues(query).toList().first()), 2);
    EXPECT_EQ(RecursiveQuery(query), q);

    int command = -1;
    // The text is sent only on the first round, while command is still -1; later rounds reuse the
    // slot. A command has no rows to walk through, so nullptr is the normal answer and not a
    // failure.
    for (int code : {1, 2, 3})
        EXPECT_EQ(RecursiveQuery(command, QVariantList{50, code}, command < 1 ? QStringLiteral("UPDATE Contas SET Status = :S WHERE Código = :C") : QString()),
                  nullptr);
    EXPECT_EQ(PoolKind(command), pkCommand);
    // The counter speaks of the last run alone, one row, although three rows were changed in all.
    EXPECT_EQ(MyRowsAffected(), 1);
    EXPECT_EQ(VarAsInteger(LookupQuery(QStringLiteral("Contas"), QStringLiteral("COUNT(*)"), QStringLiteral("Status = 50"))), 3);
    EXPECT_TRUE(VarIsNull(RecursiveQueryValues(command)));
    // Asking for the query of a slot needs one that holds a query. A command's slot and a number
    // beyond the pool raise the same message, while 0 quietly gives nullptr.
    EXPECT_EQ(MessageOf([&] { RecursiveQuery(command); }), QStringLiteral("Índice de consulta de recursiva não encontrado."));
    EXPECT_EQ(MessageOf([] { RecursiveQuery(256); }), QStringLiteral("Índice de consulta de recursiva não encontrado."));
    EXPECT_EQ(RecursiveQuery(0), nullptr);

    int kind2 = -1;
    RecursiveQuery(kind2, QVariant(), QStringLiteral("WITH x AS (SELECT 1 AS n) SELECT n FROM x"));
    EXPECT_EQ(PoolKind(kind2), pkQuery);
    // One column comes back as a plain value, several as a list, as in the two-column query above.
    EXPECT_EQ(VarAsInteger(RecursiveQueryValues(kind2)), 1);

    TQuery *own = RecursiveQuery(QStringLiteral("SELECT COUNT(*) FROM Contas"));
    // This form returns the query instead of a slot number, so the number has to be looked up
    // before the slot can be given back.
    const int ownSlot = RecursiveQuerySlot(own);
    EXPECT_EQ(VarAsInteger(RecursiveQueryValues(ownSlot)), 4);

    for (int slot : {query, command, kind2, ownSlot}) RecursiveQueryFree(slot);
    EXPECT_EQ(PoolKind(query), pkFree);
}

// The pool runs a statement as a query when the engine says it yields rows, whatever words
// its text holds: the word SELECT inside a value or a subquery of a command does not make it
// a query, nor does its absence (RETURNING) make a query a command.
TEST_P(DataBaseDb, PoolKindComesFromWhatTheStatementYields)
{
    // The cases run in this order on the same table and build on each other. The highest Status is
    // still 1 when the second runs, so row 2 gets 11; row 4 is deleted before row 5 is added. Each
    // one yields or changes exactly one row, which the loop relies on.
    const struct { const char *sql; int kind; } cases[] = {
        {"UPDATE Contas SET Histórico = 'SELECT' WHERE Código = 1", pkCommand},
        {"UPDATE Contas SET Status = (SELECT MAX(Status) FROM Contas) + 10 WHERE Código = 2", pkCommand},
        {"DELETE FROM Contas WHERE Código IN (SELECT Código FROM Contas WHERE Código = 4)", pkCommand},
        {"WITH x AS (SELECT Código FROM Contas WHERE Código = 3) UPDATE Contas SET Status = 30 "
         "WHERE Código IN (SELECT Código FROM x)", pkCommand},
        {"select Código FROM Contas WHERE Código = 1", pkSelect},
        {"WITH x AS (SELECT 1 AS n) SELECT n FROM x", pkQuery},
        {"  with x as (select Código from Contas where Código = 3) select Código from x", pkQuery},
        {"VALUES (1)", pkQuery},
        {"INSERT INTO Contas (Código, Status) VALUES (5, 0) RETURNING Código", pkQuery},
    };
    for (const auto &c : cases) {
        // Adds the statement to any failure message in this round, since all rounds share the same
        // checks.
        SCOPED_TRACE(c.sql);
        int slot = -1;
        TQuery *query = RecursiveQuery(slot, QVariant(), QString::fromUtf8(c.sql));
        EXPECT_EQ(PoolKind(slot), c.kind);
        EXPECT_EQ(query != nullptr, c.kind != pkCommand);
        if (query) EXPECT_EQ(query->RecordCount(), 1);
        else EXPECT_EQ(MyRowsAffected(), 1);
        RecursiveQueryFree(slot);
    }
    // each ran once
    EXPECT_EQ(VarAsString(LookupQuery(QStringLiteral("Contas"), QStringLiteral("Código"), 1, QStringLiteral("Histórico"))),
              QStringLiteral("SELECT"));
    // A second run would have found 11 as the highest value and written 21, so 11 shows a single
    // run.
    EXPECT_EQ(count(QStringLiteral("Código = 2 AND Status = 11")), 1);
    EXPECT_EQ(count(QStringLiteral("Código = 3 AND Status = 30")), 1);
    // Código is the primary key, so running the INSERT twice would have raised an error.
    EXPECT_EQ(count(QStringLiteral("Código = 5")), 1);
    EXPECT_EQ(count(QStringLiteral("Código = 4")), 0);

    // a statement the engine refuses takes no slot and says why
    int slot = -1;
    EXPECT_THROW(RecursiveQuery(slot, QVariant(), QStringLiteral("UPDATE Nada SET X = 1")), EDatabaseError);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(LocateIndex(), 1);
}

// Asking the engine what a statement yields runs nothing, and a refusal inside a transaction
// leaves the transaction usable, as a refused statement does.
TEST_P(DataBaseDb, AskingWhatAStatementYieldsRunsNothing)
{
    // The placeholders get no values: the question is about the shape of the statement, and a name
    // used twice is accepted.
    EXPECT_FALSE(conn().ReturnsRows(QStringLiteral("DELETE FROM Contas WHERE Código = :C")));
    EXPECT_TRUE(conn().ReturnsRows(QStringLiteral("SELECT * FROM Contas WHERE Código = :C AND Status = :C")));
    // All four rows are still there, so the DELETE was examined and not run.
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 4);

    conn().BeginTransaction();
    conn().Execute(QStringLiteral("UPDATE Contas SET Status = 40 WHERE Código = 1"));
    // PostgreSQL refuses every later statement of a transaction once one has failed, unless it
    // goes back to a savepoint. The UPDATE and the Commit that follow show that the question does
    // not leave the transaction in that state.
    EXPECT_THROW(conn().ReturnsRows(QStringLiteral("SELEC Nada")), EDatabaseError);
    conn().Execute(QStringLiteral("UPDATE Contas SET Status = 40 WHERE Código = 2"));
    conn().Commit();
    EXPECT_EQ(count(QStringLiteral("Status = 40")), 2);
}

// The slot of a pool query is the pool's: a window that sets the query's Tag does not make
// TConsultaAvulsa give back another holder's slot.
TEST_P(DataBaseDb, TagIsTheOwnersAndLeavesPoolSlotsAndConnectsAlone)
{
    int held = -1;
    RecursiveQuery(held, QVariant(), QStringLiteral("SELECT Código FROM Contas"));
    int own = 0;
    {
        TConsultaAvulsa q(QStringLiteral("SELECT COUNT(*) FROM Contas"));
        own = RecursiveQuerySlot(q.get());
        // The pool gives the lowest free number, and held is still taken, so the new slot lies
        // above it.
        EXPECT_GT(own, held);
        // Tag now names the other holder's slot. The end of the block must still release own and
        // leave held alone.
        q->Tag = held;
    }
    EXPECT_EQ(PoolKind(held), pkSelect) << "another holder's slot";
    EXPECT_EQ(PoolKind(own), pkFree);
    RecursiveQueryFree(held);

    // A separate connection object, so closing it does not touch the one the fixture works with.
    TConnection connection(db().connectionString());
    ConnectDataBase(&connection);
    // Two opens are counted, with Tag set to 0 between them and to 3 before the last close;
    // neither value may change when the connection really closes.
    connection.Tag = 0;
    ConnectDataBase(&connection);
    DisConnectDataBase(&connection);
    EXPECT_TRUE(connection.Connected()) << "one holder still counts on it";
    connection.Tag = 3;
    DisConnectDataBase(&connection);
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.Tag, 3);
}

TEST_P(DataBaseDb, DataSetToStrAndEmptyQueryCheck)
{
    // One parameter may be given as a plain value, without a list around it.
    SQLExec(QStringLiteral("UPDATE Contas SET Histórico = :H WHERE Código = 1"), QStringLiteral("a\r\nb"));
    // Without the heading the text starts at the first row. The separator between rows is itself a
    // line break, which is why the one inside the value has to become ~~.
    EXPECT_EQ(DataSetToStr(QStringLiteral("SELECT Código, Histórico FROM Contas WHERE Código <= :C ORDER BY Código"), 2,
                           QStringLiteral("\r\n"), QStringLiteral(";"), false),
              QStringLiteral("1;a~~b\r\n2;conta 2"));
    EXPECT_EQ(LocateIndex(), 1);   // its slot is given back

    TQuery empty;
    empty.SetSQL(QStringLiteral("SELECT * FROM Contas WHERE Código = :C"));
    TQuery full;
    full.setObjectName(QStringLiteral("qrCheia"));
    full.SetSQL(QStringLiteral("SELECT * FROM Contas WHERE Código <> :C OR Código > 0"));
    CheckEmptyQuery({&empty});
    // A single query with rows is enough to raise, even next to an empty one. This one finds all
    // the rows whatever :C holds, because every Código is above 0.
    EXPECT_THROW(CheckEmptyQuery({&empty, &full}), EAssertionFailed);
}

TEST_P(DataBaseDb, CountedOpenOfQueriesAndConnections)
{
    TQuery bad;
    bad.setObjectName(QStringLiteral("qrNada"));
    bad.SetSQL(QStringLiteral("SELECT * FROM Nada"));
    {
        SqlViewerSpy spy(true);
        // The dataset's object name heads the message, which tells the user which of several
        // datasets failed to open.
        EXPECT_TRUE(MessageOf([&] { AbreDataSet(&bad); }).startsWith(QStringLiteral("qrNada:\n")));
        ASSERT_EQ(spy.shown.size(), 1);
        EXPECT_TRUE(spy.shown[0].startsWith(bad.SQL())) << spy.shown[0].toStdString();
    }
    // A failed open is not counted, so no close is owed for it.
    EXPECT_EQ(bad.OpenCount(), 0);
    TQuery other;
    other.setObjectName(QStringLiteral("qrOutra"));
    // A dataset names its connection, and a name the program does not know is refused with that
    // name in the message.
    other.ConnectionString = QStringLiteral("outra");
    other.SetSQL(QStringLiteral("SELECT * FROM Contas"));
    EXPECT_EQ(MessageOf([&] { AbreDataSet(&other); }),
              QStringLiteral("qrOutra:\nA conexão 'outra' não é reconhecida pelo sistema."));
    other.ConnectionString = QStringLiteral("Segurança");
    AbreDataSet(&other);
    // This name is known and leads to the test's own table, with its four rows.
    EXPECT_EQ(other.RecordCount(), 4);
    FechaDataSet(&other);
    EXPECT_FALSE(other.Active());

    TConnection connection(db().connectionString());
    ConnectDataBase(&connection);
    ConnectDataBase(&connection);
    DisConnectDataBase(&connection);
    EXPECT_TRUE(connection.Connected());
    DisConnectDataBase(&connection);
    EXPECT_FALSE(connection.Connected());
    // As with datasets, one close too many leaves the count at 0.
    DisConnectDataBase(&connection);
    EXPECT_EQ(connection.ConnectCount(), 0);
}

// A TEST_P body runs only once its suite is instantiated, so the tests above depend on this line.
INSTANTIATE_ENGINES(DataBaseDb);
