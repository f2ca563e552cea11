// Dataset preparation and the field input hooks: calculations typed into numeric fields,
// zero as a value, ranges, dates inside the system's range, Boolean display, connection
// placeholders.

#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"

#include <QtCore/QDate>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// ---------------------------------------------------------------------------------------------
// Calculations

struct CalcCase {
    const char *text;
    double expected;
};

TEST(dmCalcule, WorksLeftToRightWithPercentagesOfTheRunningResult)
{
    // There is no operator precedence: 10+5*2 is 15*2, giving 30. After + or - a percentage is
    // taken of the running result, so 100+10% adds 10. After * or / it is a plain fraction, so
    // 100/10% divides by 0.1. A sign may follow an operator, spaces are dropped, and an operator
    // left at the end is ignored.
    const CalcCase cases[] = {
        {"10+5*2", 30},   {"2+3*4", 20},       {"100+10%", 110},  {"100-10%", 90},
        {"200*10%", 20},  {"50%", 0.5},        {"-5+10", 5},      {"+7", 7},
        {"10*-2", -20},   {"10/4", 2.5},       {" 1 0 + 5 ", 15}, {"1.234,5+0,5", 1235},
        {"0,1+0,2", 0.3}, {"10+", 10},         {"12", 12},        {"100/10%", 1000},
    };
    for (const CalcCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(dm::Calcule(u8(c.text)).toDouble(), c.expected);
        // With true as second argument the result is Currency instead of a real, and both ways
        // must agree.
        EXPECT_EQ(dm::Calcule(u8(c.text), true).value<Currency>(), Currency::fromDouble(c.expected));
    }
}

TEST(dmCalcule, MoneyKeepsEveryDecimalOfAPercentage)
{
    EXPECT_EQ(dm::Calcule(u8("100+12,345%"), true).value<Currency>(), Currency::fromString(u8("112.345")));
    // At this size neighbouring doubles lie about 0.00012 apart, more than the 0.0001 being added,
    // so only a calculation in whole money units can give this sum.
    EXPECT_EQ(dm::Calcule(u8("922337203685,4775+0,0001"), true).value<Currency>(),
              Currency::fromString(u8("922337203685.4776")))
        << "no real rounding on the way";
}

TEST(dmCalcule, RefusesPartsThatAreNotNumbersAndDivisionByZero)
{
    // 1.5 is refused because the point separates thousands and must stand before groups of three
    // digits. "inf" is here because common number parsers accept it.
    for (const char *bad : {"abc", "5+*3", "10%%", "1.5", "inf", "2+x"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(MessageOf<EConvertError>([&] { dm::Calcule(u8(bad)); }), NoError);
        EXPECT_NE(MessageOf<EConvertError>([&] { dm::Calcule(u8(bad), true); }), NoError);
    }
    EXPECT_EQ(MessageOf<EConvertError>([] { dm::Calcule(u8("abc")); }), u8("'abc' não é um valor numérico válido."));
    EXPECT_EQ(MessageOf([] { dm::Calcule(u8("10/0")); }), u8("Divisão por zero."));
    EXPECT_EQ(MessageOf([] { dm::Calcule(u8("10/0"), true); }), u8("Divisão por zero."));
}

// ---------------------------------------------------------------------------------------------
// Field hooks on a prepared memory table, in Insert

class dmFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.setObjectName(QStringLiteral("Itens"));
        // Each column is given twice, as the definition the table is created from and as the field
        // object the tests work on. The types cover every kind of field that preparation treats
        // differently.
        for (auto [name, type] : std::initializer_list<std::pair<const char *, TFieldType>>{
                 {"Quantidade", TFieldType::Float},  {"Valor", TFieldType::Currency},
                 {"Preço", TFieldType::BCD},         {"Código", TFieldType::Integer},
                 {"Nome", TFieldType::String},       {"Data", TFieldType::Date},
                 {"Momento", TFieldType::DateTime},  {"Hora", TFieldType::Time},
                 {"Ativo", TFieldType::Boolean}}) {
            t.AddFieldDef(u8(name), type);
            t.AddField(u8(name), type, fkData);   // the fields a form declares
        }
    }
    // Prepares the fields, opens the table and starts a new row.
    void start()
    {
        // Preparation must come before the table is opened, because open datasets are left alone.
        // A test that sets tags, ranges or handlers therefore does so before calling start().
        dm::PrepareDataSets(&owner);
        t.CreateDataSet();
        t.Append();
    }
    TField *f(const char *name) { return t.FieldByName(u8(name)); }

    QObject owner;
    // The table belongs to owner, which deletes it, so the fixture keeps only a reference. owner
    // is declared first because it must exist when the table is created.
    TMemTable &t = *new TMemTable(&owner);
};

TEST_F(dmFields, NumericFieldsTakeCalculations)
{
    start();
    // SetText is the path of typed text, so it runs the installed hook. The setters used in other
    // tests stand for values assigned by code.
    f("Quantidade")->SetText(u8("10+5*2"));
    EXPECT_EQ(f("Quantidade")->AsFloat(), 30);
    f("Valor")->SetText(u8("100+10%"));
    EXPECT_EQ(f("Valor")->AsCurrency(), Currency(110));
    f("Preço")->SetText(u8("-5+10"));
    EXPECT_EQ(f("Preço")->AsCurrency(), Currency(5));
    f("Código")->SetText(u8("3*4"));
    EXPECT_EQ(f("Código")->AsInteger(), 12);
}

TEST_F(dmFields, AFailedCalculationKeepsTheFormerValue)
{
    start();
    f("Valor")->SetText(u8("25"));
    // The text is calculated before anything is stored, so the error leaves the 25 in place.
    EXPECT_NE(MessageOf<EConvertError>([&] { f("Valor")->SetText(u8("25+x")); }), NoError);
    EXPECT_EQ(f("Valor")->AsCurrency(), Currency(25));
}

TEST_F(dmFields, ZeroIsEmptyUnlessTheTagSaysZeroIsAValue)
{
    f("Código")->Tag = 1;
    start();
    // The rule looks at the result and not at the text: 5-5 comes to zero, and without the tag the
    // field is emptied.
    f("Quantidade")->SetText(u8("5-5"));
    EXPECT_TRUE(f("Quantidade")->IsNull());
    f("Código")->SetText(u8("0"));
    EXPECT_FALSE(f("Código")->IsNull());
    EXPECT_EQ(f("Código")->AsInteger(), 0);
    // The change handler applies the same rule to values set in code.
    f("Valor")->SetAsCurrency(Currency(0));
    EXPECT_TRUE(f("Valor")->IsNull());
    f("Código")->SetAsInteger(0);
    EXPECT_FALSE(f("Código")->IsNull());
}

// The databases keep a yes/no column as SMALLINT, so a field a form declares yes/no opens as a
// number: its "no" is still an answer, never an empty field that a required check refuses.
TEST_F(dmFields, AYesNoFieldKeptAsANumberKeepsItsNo)
{
    // The definition and the field disagree on purpose: the stored column is a number, while the
    // form declares yes/no. Its "no" arrives as 0, which the rule for untagged numbers would
    // otherwise turn into an empty field.
    t.AddFieldDef(u8("Fracionado"), TFieldType::Smallint);
    t.AddField(u8("Fracionado"), TFieldType::Boolean, fkData);
    start();
    f("Fracionado")->SetAsBoolean(false);
    EXPECT_FALSE(f("Fracionado")->IsNull());
    EXPECT_FALSE(f("Fracionado")->AsBoolean());
    f("Ativo")->SetAsBoolean(false);
    EXPECT_FALSE(f("Ativo")->IsNull());
}

TEST_F(dmFields, OtherFieldsStoreTheTrimmedTextAndBlanksAloneEmptyAnyField)
{
    f("Ativo")->DisplayValues = u8("Sim;Não");
    start();
    f("Nome")->SetText(u8("  Ana  "));
    EXPECT_EQ(f("Nome")->AsString(), u8("Ana")) << "typed text is stored trimmed";
    // The text is trimmed before it is compared with the display values, so " Sim " still means
    // true.
    f("Ativo")->SetText(u8(" Sim "));
    EXPECT_TRUE(f("Ativo")->AsBoolean());
    EXPECT_TRUE(f("Ativo")->OnSetText) << "the hook stays in place";
    f("Valor")->SetText(u8("3"));
    f("Data")->SetText(u8("01/02/2024"));
    // One text field, one amount and one date, each holding a value beforehand, must all become
    // null from blanks.
    for (const char *name : {"Nome", "Valor", "Data"}) {
        SCOPED_TRACE(name);
        f(name)->SetText(u8("   "));
        EXPECT_TRUE(f(name)->IsNull());
    }
}

struct RangeCase {
    const char *field;
    int tag;
    double min, max;        // design range
    double value;
    bool accepted;
};

TEST_F(dmFields, NumericRangesRefuseNegativesUnlessToldOtherwise)
{
    // With both limits at 0 and no tag, a negative value is refused. A maximum of -1 below a
    // minimum of 0 lifts that limit. The tag depends on the type: 2 lets the BCD field take -5,
    // but the float field still refuses -1 under it. Tag 3 makes the float field refuse 0. Limits
    // set in the design are inclusive, so 10 passes in 1 to 10 and 11 does not.
    const RangeCase cases[] = {
        {"Valor", 0, 0, 0, -5, false},     {"Valor", 0, 0, 0, 5, true},
        {"Valor", 1, 0, 0, 0, true},       {"Valor", 0, 0, -1, -5, true},
        {"Preço", 2, 0, 0, -5, true},      {"Preço", 0, 0, 0, -5, false},
        {"Quantidade", 0, 0, 0, -1, false}, {"Quantidade", 0, 0, 0, 1e300, true},
        {"Quantidade", 3, 0, 0, 0, false}, {"Quantidade", 2, 0, 0, 0.001, true},
        {"Quantidade", 2, 0, 0, -1, false}, {"Quantidade", 0, 0, -1, -1, true},
        {"Quantidade", 0, 1, 10, 11, false}, {"Quantidade", 0, 1, 10, 10, true},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " tag " << c.tag << " [" << c.min << ", " << c.max
                                        << "] " << c.value);
        // The table is closed before each case because preparation passes over open ones.
        // Otherwise every case after the first would run with the rules of the one before.
        t.Close();
        TField *field = f(c.field);
        field->Tag = c.tag;
        field->MinValue = c.min;
        field->MaxValue = c.max;
        start();
        // The value is assigned by code and not typed, so the range has to hold there as well.
        const QString error = MessageOf<EDatabaseError>([&] { field->SetAsFloat(c.value); });
        EXPECT_EQ(error == NoError, c.accepted) << error.toStdString();
    }
}

TEST_F(dmFields, IntegerFieldsKeepTheirRange)
{
    start();
    // Both limits stay at 0, which here means no range, so -3 is accepted where an amount would be
    // refused.
    EXPECT_EQ(f("Código")->MinValue, 0);
    EXPECT_EQ(f("Código")->MaxValue, 0);
    f("Código")->SetText(u8("-3"));
    EXPECT_EQ(f("Código")->AsInteger(), -3);
}

TEST_F(dmFields, DatesOutsideTheSystemsRangeAreRefused)
{
    start();
    const QString message = MessageOf([&] { f("Data")->SetText(u8("31/12/2079")); });
    EXPECT_EQ(message, u8("Perdão, '31/12/2079' não está no intervalo de datas válidas para o sistema, "
                          "de 01/Jan/1900 a 06/Jun/2079."));
    EXPECT_TRUE(f("Data")->IsNull()) << "the refused date is not kept";

    struct DateCase {
        const char *field, *text;
        bool accepted;
    };
    // The cases run in order on the same row. 07/06/2079 comes right after an accepted date, and
    // the field must then be empty: a refused date clears the former value, unlike a failed
    // calculation, which keeps it. Both end days are inside the range, and 06/06/2079 still counts
    // late in the evening.
    const DateCase cases[] = {
        {"Data", "06/06/2079", true},      {"Data", "07/06/2079", false},
        {"Data", "01/01/1900", true},      {"Data", "31/12/1899", false},
        {"Momento", "06/06/2079 23:59", true}, {"Momento", "5/4/08 10:30", true},
        {"Hora", "23:30", true},           {"Hora", "00:00", true},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.text);
        EXPECT_EQ(MessageOf([&] { f(c.field)->SetText(u8(c.text)); }) == NoError, c.accepted);
        EXPECT_EQ(f(c.field)->IsNull(), !c.accepted);
    }
    // This is what the last accepted text left: the two-digit year 08 is read as 2008. Midnight is
    // a real time and shows as 00:00, not as an empty field.
    EXPECT_EQ(f("Momento")->AsDateTime(), TDateTime::encode(2008, 4, 5, 10, 30));
    EXPECT_EQ(f("Hora")->DisplayText(), u8("00:00"));
}

TEST_F(dmFields, DatesMayBeTypedInPartOrAsSerials)
{
    start();
    const QDate today = QDate::currentDate();
    f("Data")->SetText(u8("5"));
    // A day alone takes the current month and year, and a day with a month takes the current year.
    EXPECT_EQ(f("Data")->AsDateTime().date(), QDate(today.year(), today.month(), 5));
    f("Data")->SetText(u8("5/4"));
    EXPECT_EQ(f("Data")->AsDateTime().date(), QDate(today.year(), 4, 5));
    // A number too large to be a day is taken as the date's serial value, the count of days used
    // by TDateTime.
    f("Data")->SetText(u8("45000"));
    EXPECT_EQ(f("Data")->AsDateTime(), TDateTime(45000));
    // A day that does not exist is a conversion error, not a range error, and it is not moved to
    // another date.
    EXPECT_NE(MessageOf<EConvertError>([&] { f("Data")->SetText(u8("31/02/2024")); }), NoError);
}

TEST_F(dmFields, PreparationGivesFormatsMasksAndDisplayOnce)
{
    // The handler and the format below are set before preparation, as a form would set them.
    // Preparation may only fill in what is still missing.
    f("Nome")->OnSetText = [](TField *field, const QString &text) { field->SetValue(text + u8("!")); };
    f("Data")->DisplayFormat = u8("dd/mm/yy");
    TField *calc = t.AddField(u8("Total"), TFieldType::Float, fkCalculated);
    start();

    f("Nome")->SetText(u8("a"));
    EXPECT_EQ(f("Nome")->AsString(), u8("a!")) << "a handler of the form is never replaced";
    EXPECT_EQ(f("Data")->DisplayFormat, u8("dd/mm/yy"));
    // A date-time field gets a format and mask for the date alone, so its time is not displayed
    // unless the form gives another format.
    EXPECT_EQ(f("Momento")->DisplayFormat, u8("dd/mm/yyyy"));
    EXPECT_EQ(f("Hora")->DisplayFormat, u8("hh:nn"));
    EXPECT_EQ(f("Data")->EditMask, DateEditMask());
    EXPECT_EQ(f("Momento")->EditMask, DateEditMask());
    EXPECT_EQ(f("Hora")->EditMask, TimeEditMask());
    // Whole numbers allow no decimal comma, whereas amounts do. Both allow the operators and the
    // percent sign, because calculations are typed into the field.
    EXPECT_EQ(f("Código")->ValidChars, u8("+-0123456789%*/"));
    EXPECT_EQ(f("Valor")->ValidChars, u8("+-0123456789,%*/"));
    EXPECT_FALSE(calc->OnSetText) << "calculated fields take no typed text";
    EXPECT_TRUE(calc->OnChange);

    f("Ativo")->SetAsBoolean(true);
    // True shows as X. False and null both show as nothing, so the display alone cannot tell them
    // apart.
    EXPECT_EQ(f("Ativo")->DisplayText(), u8("X"));
    f("Ativo")->SetAsBoolean(false);
    EXPECT_EQ(f("Ativo")->DisplayText(), QString());
    f("Ativo")->Clear();
    EXPECT_EQ(f("Ativo")->DisplayText(), QString());
}

TEST_F(dmFields, OpenDataSetsAreLeftAlone)
{
    // The order is the reverse of start(): the table is open when preparation runs, so it receives
    // neither hooks nor masks.
    t.CreateDataSet();
    dm::PrepareDataSets(&owner);
    EXPECT_FALSE(f("Valor")->OnSetText);
    EXPECT_TRUE(f("Data")->EditMask.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Connection placeholders

class dmBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default is replaced by an in-memory database for the test. Messages are cleared
        // because the scripted boxes are shared and may still hold those of earlier tests.
        previous = TConnection::Default();
        TConnection::SetDefault(&standard);
        ScriptedMessageBoxes::current().clear();
    }
    void TearDown() override
    {
        // The former default returns before the fixture's members are destroyed, so the default
        // never refers to a connection that is gone.
        TConnection::SetDefault(previous);
        DataBase::CloseTemporaryConnection();   // as the program does at its end
    }
    // The tag goes into ConnectionString, where preparation looks for a placeholder. The dataset
    // belongs to owner, because PrepareDataSets works on the datasets it finds under the object
    // passed to it.
    template <typename T = TQuery> T *query(const QString &tag, const char *name = "qeDados")
    {
        auto *q = new T(&owner);
        q->setObjectName(u8(name));
        q->ConnectionString = tag;
        return q;
    }

    // Members are destroyed in reverse order, so owner and its datasets go before the connection
    // they are bound to.
    TConnection standard{QStringLiteral("Provider=SQLite;Data Source=:memory:")};
    TConnection *previous = nullptr;
    QObject owner;
};

TEST_F(dmBinding, PlaceholdersNameTheirConnections)
{
    TQuery *byDefault = query(u8("Default"));
    TQuery *empty = query(QString());
    TQuery *security = query(u8("Segurança"));
    TQuery *temporary = query(u8("Temporary"));
    // The lower-case spelling is not a placeholder, so the dataset stays unbound and, unlike a
    // file connection, raises no message.
    TQuery *other = query(u8("default"));   // compared exactly: left to the dataset layer
    dm::PrepareDataSets(&owner);

    EXPECT_EQ(byDefault->Connection, &standard);
    EXPECT_EQ(empty->Connection, &standard);
    EXPECT_EQ(security->Connection, &standard);
    EXPECT_EQ(temporary->Connection, DataBase::TemporaryConnection());
    EXPECT_EQ(temporary->ActiveConnection(), DataBase::TemporaryConnection());
    EXPECT_EQ(other->Connection, nullptr);
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

TEST_F(dmBinding, AFileConnectionIsNamedByItsDatasetOnlyAndStaysUnbound)
{
    // The string carries a folder and a password so that the test can look for both in whatever
    // text comes out.
    const QString secret = u8("file name=/home/ana/segredos/base.udl;Password=abc123");
    TQuery *q = query(secret, "qeClientes");
    dm::PrepareDataSets(&owner);

    ASSERT_EQ(ScriptedMessageBoxes::current().shown().size(), 1);
    const QString text = ScriptedMessageBoxes::current().last().text;
    // The message starts with the dataset's name, which is enough to find it in the form, and
    // repeats nothing of the connection string.
    EXPECT_TRUE(text.startsWith(u8("qeClientes:"))) << text.toStdString();
    EXPECT_FALSE(text.contains(u8("segredos")) || text.contains(u8("abc123"))) << text.toStdString();
    EXPECT_EQ(q->Connection, nullptr);

    q->SetSQL(u8("SELECT 1 AS Um"));
    // Preparation only reports the dataset. The failure comes when it is opened, and that error
    // text must keep the path and password out as well.
    const QString error = MessageOf([&] { q->Open(); });
    EXPECT_NE(error, NoError) << "it fails when opened";
    EXPECT_FALSE(error.contains(u8("segredos")) || error.contains(u8("abc123"))) << error.toStdString();
}

TEST_F(dmBinding, AVirtualTableGetsAScratchTableOfItsOwn)
{
    auto *table = query<TTable>(u8("Virtual"), "tbRascunho");
    // The declared fields are all the table is given, so the scratch table's columns come from
    // them.
    table->AddField(u8("Código"), TFieldType::Integer, fkData);
    table->AddField(u8("Descrição"), TFieldType::String, fkData, 30);
    dm::PrepareDataSets(&owner);

    EXPECT_EQ(table->Connection, DataBase::TemporaryConnection());
    // The test sets no table name; preparation supplies one.
    EXPECT_FALSE(table->TableName().isEmpty());
    table->Open();
    table->Append();
    // The blanks show that the input hooks were installed on this table too: the text is stored
    // trimmed, and that is how it reads after the post.
    table->FieldByName(u8("Descrição"))->SetText(u8(" rascunho "));
    table->Post();
    EXPECT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldByName(u8("Descrição"))->AsString(), u8("rascunho"));
}

} // namespace
