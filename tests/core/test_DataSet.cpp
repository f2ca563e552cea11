// The dataset layer in memory: states and events, fields, filters, Locate, ordering, bookmarks,
// data sources.

#include "TestHelpers.h"
#include "core/db/DataSet.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Decodes narrow literals as UTF-8, so accented names such as "Código" and the Portuguese messages
// compare equal to the QStrings that the dataset returns.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Clientes(Código, Nome, Cidade, Valor, Data) with rows appended in order.
class MemTableTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for every test, so hooks, filters and orderings set on t by
    // one test never reach another.
    void SetUp() override
    {
        // The object name becomes the prefix of the dataset's error messages ("Clientes: Campo
        // 'Nada' não encontrado."), so renaming it breaks the exact texts expected below.
        t.setObjectName(QStringLiteral("Clientes"));
        t.AddFieldDef(text("Código"), TFieldType::Integer);
        t.AddFieldDef(QStringLiteral("Nome"), TFieldType::String, 20);
        t.AddFieldDef(QStringLiteral("Cidade"), TFieldType::String, 20);
        t.AddFieldDef(QStringLiteral("Valor"), TFieldType::Currency);
        t.AddFieldDef(QStringLiteral("Data"), TFieldType::DateTime);
        t.CreateDataSet();
    }
    // Goes through the public Append, field setters and Post, so hooks and field rules already set
    // on t apply here too. The table must be open, and the new row is left current. Leaving out
    // the date stores Null.
    void add(int code, const char *name, const char *city, double value = 0, QVariant date = VarNull())
    {
        t.Append();
        t.FieldByName(text("Código"))->SetAsInteger(code);
        t.FieldByName(QStringLiteral("Nome"))->SetAsString(text(name));
        t.FieldByName(QStringLiteral("Cidade"))->SetAsString(text(city));
        t.FieldByName(QStringLiteral("Valor"))->SetAsFloat(value);
        t.FieldByName(QStringLiteral("Data"))->SetValue(date);
        t.Post();
    }
    void addSample()
    {
        // Many expectations rest on these four rows: two are named Ana, "Santos" and "santos"
        // differ only in case, and rows 2 and 4 have a Null date. Check every code list in the
        // tests before changing a value.
        add(1, "Ana", "Santos", 10, QVariant::fromValue(TDateTime::encode(2024, 1, 5)));
        add(2, "bruno", "Campinas", 25.5);
        add(3, "Carla", "santos", 7, QVariant::fromValue(TDateTime::encode(2024, 2, 1)));
        add(4, "Ana", "Campinas", 12);
        // Each test that uses the sample therefore starts on code 1.
        t.First();
    }
    int code() { return t.FieldByName(text("Código"))->AsInteger(); }
    // Walks the visible rows with the real cursor, so the result shows both the active filter and
    // the current ordering. The moves can fire AfterScroll, which is why tests that count scrolls
    // check the count before calling this.
    QList<int> codes()
    {
        QList<int> list;
        const TBookmark keep = t.GetBookmark();
        for (t.First(); !t.Eof(); t.Next()) list.append(code());
        // A view without rows has no row to go back to, so the cursor is restored only when the
        // bookmark tests true.
        if (keep) t.GotoBookmark(keep);
        return list;
    }
    TField *f(const char *name) { return t.FieldByName(text(name)); }

    // As a fixture member it outlives the locals of a test body, so a TDataSource declared in a
    // test is destroyed before the dataset it is bound to.
    TMemTable t;
};

// ---------------------------------------------------------------------------------------------
// States and events

TEST_F(MemTableTest, PostOrderAndStates)
{
    // The source and the dataset write to the same log, which pins their order relative to each
    // other and not just within each object.
    QStringList log;
    TDataSource source;
    source.SetDataSet(&t);
    source.OnUpdateData = [&](TDataSource *) { log << u"UpdateData"_qs; };
    t.BeforeInsert = [&](TDataSet *) { log << u"BeforeInsert"_qs; };
    t.OnNewRecord = [&](TDataSet *d) { log << u"OnNewRecord"_qs; d->FieldByName(u"Cidade"_qs)->SetAsString(u"Santos"_qs); };
    // Modified is already false here although OnNewRecord has just set Cidade, so the flag is
    // settled before AfterInsert runs.
    t.AfterInsert = [&](TDataSet *d) { log << u"AfterInsert"_qs; EXPECT_FALSE(d->Modified()); };
    // BeforePost still sees dsInsert while AfterPost sees dsBrowse: the state changes between the
    // two hooks.
    t.BeforePost = [&](TDataSet *d) { log << u"BeforePost"_qs; EXPECT_EQ(d->State(), dsInsert); };
    t.AfterPost = [&](TDataSet *d) { log << u"AfterPost"_qs; EXPECT_EQ(d->State(), dsBrowse); };
    t.BeforeEdit = [&](TDataSet *) { log << u"BeforeEdit"_qs; };
    t.AfterEdit = [&](TDataSet *) { log << u"AfterEdit"_qs; };

    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_TRUE(t.IsEmpty());
    t.Insert();
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_FALSE(t.Modified());   // defaults from OnNewRecord do not count
    EXPECT_EQ(f("Cidade")->AsString(), u"Santos"_qs);
    f("Nome")->SetAsString(u"Ana"_qs);
    EXPECT_TRUE(t.Modified());
    t.Post();
    EXPECT_EQ(log, (QStringList{u"BeforeInsert"_qs, u"OnNewRecord"_qs, u"AfterInsert"_qs, u"UpdateData"_qs,
                                u"BeforePost"_qs, u"AfterPost"_qs}));
    EXPECT_EQ(t.RecordCount(), 1);
    log.clear();
    t.Edit();
    t.Edit();   // already editing: nothing
    f("Nome")->SetAsString(u"Ana Maria"_qs);
    // This handler expects dsInsert, but the next Post comes from dsEdit. Removing it also
    // explains why BeforePost is absent from the second log.
    t.BeforePost = nullptr;
    t.Post();
    EXPECT_EQ(log, (QStringList{u"BeforeEdit"_qs, u"AfterEdit"_qs, u"UpdateData"_qs, u"AfterPost"_qs}));
    EXPECT_EQ(f("Nome")->AsString(), u"Ana Maria"_qs);
}

TEST_F(MemTableTest, ExceptionsLeaveStateAndValues)
{
    addSample();
    t.Edit();
    f("Nome")->SetAsString(u"Zé"_qs);
    // Throwing from BeforePost stops the Post before anything is stored: the record stays in
    // dsEdit with the typed "Zé", and only Cancel brings back "Ana".
    t.BeforePost = [](TDataSet *) { throw Exception(u"Desculpe, não pode."_qs); };
    EXPECT_EQ(MessageOf([&] { t.Post(); }), u"Desculpe, não pode."_qs);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(f("Nome")->AsString(), u"Zé"_qs);
    t.Cancel();
    EXPECT_EQ(f("Nome")->AsString(), u"Ana"_qs);

    // Abort in BeforeInsert: no state change; in BeforeDelete: the record stays
    t.BeforeInsert = [](TDataSet *) { throw EAbort(); };
    EXPECT_THROW(t.Insert(), EAbort);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 4);
    t.BeforeDelete = [](TDataSet *) { throw EAbort(); };
    EXPECT_THROW(t.Delete(), EAbort);
    EXPECT_EQ(t.RecordCount(), 4);

    // A failing write goes through OnPostError: daAbort ends silently, the edit stays
    t.BeforePost = nullptr;
    t.Edit();
    f("Nome")->SetAsString(u"X"_qs);
    int calls = 0;
    t.OnPostError = [&](TDataSet *, const Exception &, TDataAction &action) { ++calls; action = daAbort; };
    // Overrides just the write step, so Post gets as far as storing the row and then fails there,
    // which is the path that leads to OnPostError.
    struct Failing : TMemTable {
        void InternalPost(QVector<QVariant> &, const QVector<QVariant> *) override
        { throw EDatabaseError(u"violação"_qs, EDatabaseError::UniqueViolation); }
    };
    Failing failing;
    failing.AddFieldDef(u"A"_qs, TFieldType::Integer);
    // The copied handler still captures the same local counter by reference, so calls counts the
    // failure of this second table.
    failing.OnPostError = t.OnPostError;
    failing.Open();
    failing.Append();
    failing.Fields()[0]->SetAsInteger(1);
    // With daAbort the EDatabaseError reaches the caller as EAbort. The handler ran once, and the
    // row is still being inserted with its value 1, so the user could correct it and post again.
    EXPECT_THROW(failing.Post(), EAbort);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(failing.State(), dsInsert);
    EXPECT_EQ(failing.Fields()[0]->AsInteger(), 1);
}

TEST_F(MemTableTest, InsertCancelDeletePositions)
{
    addSample();
    // RecNo counts from 1, so this is code 3. The inserted 9 takes third place and pushes 3 and 4
    // down.
    t.SetRecNo(3);
    t.Insert();   // before the current row
    f("Código")->SetAsInteger(9);
    t.Post();
    EXPECT_EQ(codes(), (QList<int>{1, 2, 9, 3, 4}));
    EXPECT_EQ(t.RecNo(), 3);

    t.SetRecNo(2);
    t.Insert();
    // The row being inserted counts before it is posted: five stored rows plus the pending one
    // make 6.
    EXPECT_EQ(t.RecordCount(), 6);
    t.Cancel();   // back to the row that was current, nothing left
    EXPECT_EQ(code(), 2);
    EXPECT_EQ(codes(), (QList<int>{1, 2, 9, 3, 4}));

    // Deleting code 2 leaves 1, 9, 3, 4 with 9 current. Deleting the last row, 4, has no next row
    // to move to, so the cursor falls back to 3.
    t.Delete();   // the next row becomes current
    EXPECT_EQ(code(), 9);
    t.Last();
    t.Delete();   // the new last one
    EXPECT_EQ(code(), 3);
    EXPECT_EQ(codes(), (QList<int>{1, 9, 3}));

    // Appending then cancelling on an otherwise empty dataset leaves it empty
    t.EmptyTable();
    EXPECT_TRUE(t.IsEmpty());
    t.Edit();   // on an empty dataset: appends
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof() && t.Bof());
}

TEST_F(MemTableTest, NavigationAndReentrantAfterPost)
{
    addSample();
    EXPECT_TRUE(t.Bof());
    t.Prior();
    EXPECT_TRUE(t.Bof());
    // MoveBy returns the distance really covered: asked for 10 from the first of four rows, it
    // moves 3 and sets Eof, with the last row still current.
    EXPECT_EQ(t.MoveBy(10), 3);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(code(), 4);
    int scrolls = 0;
    // Set only now, so the moves above are not counted; First and Next then give one scroll each.
    t.AfterScroll = [&](TDataSet *) { ++scrolls; };
    t.First();
    t.Next();
    EXPECT_EQ(scrolls, 2);

    // AfterPost edits and posts another row, then puts the posted one back in Edit
    bool once = true;
    // The inner Post calls this same handler again. The flag is cleared before that happens, so
    // the nested call returns at once instead of recursing without end.
    t.AfterPost = [&](TDataSet *d) {
        if (!once) return;
        once = false;
        const TBookmark b = d->GetBookmark();
        d->Last();
        d->Edit();
        d->FieldByName(u"Nome"_qs)->SetAsString(u"último"_qs);
        d->Post();
        // The path is row 2 posted, row 4 edited and posted, then back to row 2 through the
        // bookmark and into Edit, all before the outer Post returns.
        d->GotoBookmark(b);
        d->Edit();
    };
    t.Edit();
    f("Nome")->SetAsString(u"Bruno"_qs);
    t.Post();
    // The outer Post must not force dsBrowse after its handler returns, or the Edit begun inside
    // the handler would be lost.
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(code(), 2);
    EXPECT_EQ(f("Nome")->AsString(), u"Bruno"_qs);
    t.Cancel();
    t.Last();
    EXPECT_EQ(f("Nome")->AsString(), u"último"_qs);
}

// ---------------------------------------------------------------------------------------------
// Fields

TEST_F(MemTableTest, FieldErrorsAndMessages)
{
    addSample();
    // FieldByName throws for an unknown name, while FindField returns nullptr. Both ignore case,
    // accented letters included: "CÓDIGO" finds "Código".
    EXPECT_EQ(MessageOf([&] { t.FieldByName(u"Nada"_qs); }), text("Clientes: Campo 'Nada' não encontrado."));
    EXPECT_EQ(t.FindField(u"nada"_qs), nullptr);
    EXPECT_EQ(t.FindField(text("CÓDIGO")), f("Código"));
    // No Edit has been called yet, so the dataset is browsing and the field setter itself refuses
    // the write.
    EXPECT_EQ(MessageOf([&] { f("Nome")->SetAsString(u"x"_qs); }),
              text("Clientes: O conjunto de dados não está em modo de edição ou inclusão."));

    TField *valor = f("Valor");
    // The range is checked when the value is set, not at Post. The message names the field by its
    // DisplayLabel and writes numbers with a decimal comma.
    valor->MinValue = 0.5;
    valor->MaxValue = 100;
    valor->DisplayLabel = u"Valor unitário"_qs;
    t.Edit();
    EXPECT_EQ(MessageOf([&] { valor->SetAsFloat(150.25); }),
              text("Desculpe, 150,25 não é um valor válido para o campo 'Valor unitário'.\n"
                   "A faixa de valores pemitida é de 0,5 a 100"));
    EXPECT_EQ(valor->AsFloat(), 10);   // not stored

    f("Nome")->Required = true;
    // Emptying a required field is accepted here; the refusal comes only at Post, which leaves the
    // dataset in dsEdit.
    f("Nome")->SetText(QString());   // empty text is Null
    EXPECT_EQ(MessageOf([&] { t.Post(); }), text("Por favor, preencha o campo 'Nome'"));
    EXPECT_EQ(t.State(), dsEdit);
    // Several empty at once are named together, in field order, and the first is the one to
    // focus: one refusal, not one more field per attempt.
    f("Cidade")->Required = true;
    f("Cidade")->SetText(QString());
    f("Data")->Required = true;
    f("Data")->Clear();
    f("Data")->DisplayLabel = text("Data de nascimento");
    QList<TField *> focados;
    // Connected after the first refused Post, so that one's focus request is not recorded.
    // Listening to Cidade as well shows that only the first empty field asks for focus.
    QObject::connect(f("Nome"), &TField::focusRequested, [&](TField *x) { focados << x; });
    QObject::connect(f("Cidade"), &TField::focusRequested, [&](TField *x) { focados << x; });
    EXPECT_EQ(MessageOf([&] { t.Post(); }), text("Por favor, preencha os campos 'Nome', 'Cidade' e 'Data de nascimento'"));
    EXPECT_EQ(focados, QList<TField *>{f("Nome")});
    f("Nome")->SetAsString(text("Bia"));
    EXPECT_EQ(MessageOf([&] { t.Post(); }), text("Por favor, preencha os campos 'Cidade' e 'Data de nascimento'"));
    f("Cidade")->Required = false;
    f("Data")->Required = false;
    // Nome goes back to Null so that the refused "xis" below has a known old value to fall back
    // to.
    f("Nome")->SetText(QString());

    // OnValidate refuses: old value kept; OnChange runs after and may set its own field
    f("Nome")->OnValidate = [](TField *fld) {
        if (fld->AsString().startsWith(u'x')) throw Exception(u"Desculpe, nome inválido."_qs);
    };
    EXPECT_EQ(MessageOf([&] { f("Nome")->SetAsString(u"xis"_qs); }), u"Desculpe, nome inválido."_qs);
    EXPECT_TRUE(f("Nome")->IsNull());
    // Setting the field inside its own OnChange calls the handler again. "ana" becomes "ANA", and
    // the nested call finds nothing left to change and stops; without the comparison it would
    // never end.
    f("Nome")->OnChange = [](TField *fld) {
        if (fld->AsString() != fld->AsString().toUpper()) fld->SetAsString(fld->AsString().toUpper());
    };
    f("Nome")->SetAsString(u"ana"_qs);
    EXPECT_EQ(f("Nome")->AsString(), u"ANA"_qs);

    // Text beyond the size given to AddFieldDef (20) is cut without an error. Both handlers above
    // are still active, but the text does not begin with "x".
    f("Nome")->SetAsString(u"um nome comprido demais para o campo"_qs);
    EXPECT_EQ(f("Nome")->AsString().size(), 20);
    EXPECT_THROW(f("Código")->SetText(u"abc"_qs), EConvertError);
}

TEST_F(MemTableTest, TextConversions)
{
    addSample();
    // Each case sets the format, enters typed through SetText, then compares what DisplayText and
    // EditText give back.
    struct Case {
        const char *field, *format, *typed, *display, *edit;
    };
    // Formats use "," for thousands and "." for decimals, while typed and shown text use the
    // reverse: "1.234,5" is shown as "1.234,50". Sections separated by ";" serve positive,
    // negative and zero, so -3 gives "(3,00)" and 0 gives "-". The edit text of a date with a time
    // keeps the seconds even where the display format leaves them out.
    const std::vector<Case> cases = {
        {"Valor", ",0.00", "1.234,5", "1.234,50", "1.234,50"},
        {"Valor", ",0.00;(,0.00);-", "-3", "(3,00)", "(3,00)"},
        {"Valor", ",0.00;(,0.00);-", "0", "-", "-"},
        {"Valor", "", "", "", ""},
        {"Código", "000", "7", "007", "007"},
        {"Data", "dd/mm/yyyy hh:nn", "02/03/2024 10:30", "02/03/2024 10:30", "02/03/2024 10:30:00"},
        {"Data", "dd/mm/yyyy", "25/12/2023", "25/12/2023", "25/12/2023"},
        {"Nome", "", "  texto ", "  texto ", "  texto "},
    };
    t.Edit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TField *fld = f(c.field);
        fld->DisplayFormat = text(c.format);
        fld->SetText(text(c.typed));
        EXPECT_EQ(fld->DisplayText(), text(c.display));
        EXPECT_EQ(fld->EditText(), text(c.edit));
    }
    // The last Valor case typed an empty text, so the order of the cases matters to this check.
    EXPECT_TRUE(f("Valor")->IsNull());

    // Booleans with display values; OnGetText and OnSetText replace the conversions
    TMemTable b;
    b.AddFieldDef(u"Ativo"_qs, TFieldType::Boolean);
    b.Open();
    TField *ativo = b.Fields()[0];
    // The text for true comes first, then the one for false. The typed "não" matches "Não" without
    // regard to case and stores a real false, which is distinct from Null.
    ativo->DisplayValues = text("Sim;Não");
    b.Append();
    ativo->SetText(text("não"));
    EXPECT_FALSE(ativo->AsBoolean());
    EXPECT_FALSE(ativo->IsNull());
    EXPECT_EQ(ativo->DisplayText(), text("Não"));
    // Once OnSetText is set it decides alone: "S" is not one of the DisplayValues, yet it stores
    // true.
    ativo->OnSetText = [](TField *fld, const QString &s) { fld->SetAsBoolean(s == u"S"); };
    // The display flag tells which text is wanted: true for DisplayText, false for EditText.
    ativo->OnGetText = [](TField *fld, QString &s, bool display) { s = display ? (fld->AsBoolean() ? u"[S]"_qs : u"[N]"_qs) : u"e"_qs; };
    ativo->SetText(u"S"_qs);
    EXPECT_EQ(ativo->DisplayText(), u"[S]"_qs);
    EXPECT_EQ(ativo->EditText(), u"e"_qs);
}

TEST_F(MemTableTest, FieldValuesArrays)
{
    addSample();
    // Several names joined by ";" give a list in the same order as the names, whereas a single
    // name gives the bare value and not a list of one.
    EXPECT_EQ(t.FieldValues(text("Código;Nome")), QVariant(QVariantList{1, u"Ana"_qs}));
    EXPECT_EQ(t.FieldValues(u"Nome"_qs), QVariant(u"Ana"_qs));
    t.Edit();
    t.SetFieldValues(u"Nome;Cidade"_qs, QVariantList{u"Bia"_qs, u"Recife"_qs});
    t.Post();
    EXPECT_EQ(f("Cidade")->AsString(), u"Recife"_qs);
    EXPECT_EQ(f("Nome")->AsString(), u"Bia"_qs);
    t.Edit();
    // The number of values must match the number of names; two names with one value are refused.
    EXPECT_THROW(t.SetFieldValues(u"Nome;Cidade"_qs, QVariantList{u"só um"_qs}), EDatabaseError);
}

TEST(DataSetFields, CalculatedAndLookupFields)
{
    TMemTable cidades;
    cidades.AddFieldDef(u"UF"_qs, TFieldType::String, 2);
    cidades.AddFieldDef(u"Cidade"_qs, TFieldType::String, 20);
    cidades.AddFieldDef(u"Nome"_qs, TFieldType::String, 30);
    cidades.Open();
    // "STS" exists in both SP and RJ, so a lookup that compared only the city code would stop at
    // "Santos" and miss "Outra Santos".
    for (auto [uf, c, n] : {std::tuple{"SP", "STS", "Santos"}, {"SP", "CPS", "Campinas"}, {"RJ", "STS", "Outra Santos"}}) {
        cidades.Append();
        cidades.SetFieldValues(u"UF;Cidade;Nome"_qs, QVariantList{QString::fromUtf8(uf), QString::fromUtf8(c), QString::fromUtf8(n)});
        cidades.Post();
    }

    TMemTable t;
    t.AddFieldDef(u"UF"_qs, TFieldType::String, 2);
    t.AddFieldDef(u"Cidade"_qs, TFieldType::String, 3);
    t.AddFieldDef(u"Qtd"_qs, TFieldType::Integer);
    t.AddFieldDef(u"Preço"_qs, TFieldType::Currency);
    // Total and NomeCidade are added as fields without a stored column, so GetDataFieldNames
    // leaves both out.
    TField *total = t.AddField(u"Total"_qs, TFieldType::Currency);
    TField *nome = t.AddField(u"NomeCidade"_qs, TFieldType::String, fkLookup, 30);
    // Key names pair up by position: UF with UF, Cidade with Cidade. The value is then read from
    // Nome in the matching row of cidades.
    nome->KeyFields = u"UF;Cidade"_qs;
    nome->LookupDataSet = &cidades;
    nome->LookupKeyFields = u"UF;Cidade"_qs;
    nome->LookupResultField = u"Nome"_qs;
    int calcs = 0;
    // Runs in dsCalcFields, a state in which the handler may write Total without calling Edit.
    t.OnCalcFields = [&](TDataSet *d) {
        ++calcs;
        EXPECT_EQ(d->State(), dsCalcFields);
        d->FieldByName(u"Total"_qs)->SetAsCurrency(d->FieldByName(u"Preço"_qs)->AsCurrency() * d->FieldByName(u"Qtd"_qs)->AsInteger());
    };
    t.Open();
    t.Append();
    // Quantity 3 times price 2.5 gives the 7.5 checked next, before any Post.
    t.SetFieldValues(u"UF;Cidade;Qtd;Preço"_qs, QVariantList{u"RJ"_qs, u"STS"_qs, 3, 2.5});
    EXPECT_EQ(total->AsCurrency(), Currency::fromString(u"7.5"_qs));   // recomputed while editing
    t.Post();
    EXPECT_EQ(nome->AsString(), u"Outra Santos"_qs);
    // Only that the handler ran is checked, since how often it runs is not a promise of the
    // dataset.
    EXPECT_GT(calcs, 0);
    EXPECT_EQ(t.GetDataFieldNames(), (QStringList{u"UF"_qs, u"Cidade"_qs, u"Qtd"_qs, u"Preço"_qs}));
    // Like FieldValues, Lookup returns a list when several result fields are named. When no row
    // matches, it returns Null instead of throwing.
    EXPECT_EQ(cidades.Lookup(u"UF;Cidade"_qs, QVariantList{u"SP"_qs, u"CPS"_qs}, u"Nome;UF"_qs),
              QVariant(QVariantList{u"Campinas"_qs, u"SP"_qs}));
    EXPECT_TRUE(VarIsNull(cidades.Lookup(u"UF"_qs, u"MG"_qs, u"Nome"_qs)));
    EXPECT_EQ(cidades.RecNo(), 3);   // Lookup does not move

    // Index moves a field
    total->SetIndex(0);
    EXPECT_EQ(t.Fields()[0], total);
    EXPECT_EQ(t.Fields()[1]->FieldName(), u"UF"_qs);
    EXPECT_EQ(total->AsCurrency(), Currency::fromString(u"7.5"_qs));
}

// ---------------------------------------------------------------------------------------------
// Locate, filters, ordering, bookmarks

TEST_F(MemTableTest, LocateOnFieldsWithOptions)
{
    addSample();
    struct Case {
        const char *fields;
        QVariant values;
        TLocateOptions options;
        int found;   // code, 0 = not found
    };
    // A text "2" finds the Integer 2, so values are converted to the field's type. "car" needs
    // both options to reach "Carla". Null is a searchable value: rows 2 and 4 have no date, and
    // the first of them wins.
    const std::vector<Case> cases = {
        {"Nome;Cidade", QVariantList{u"Ana"_qs, u"Campinas"_qs}, 0, 4},
        {"Nome;Cidade", QVariantList{u"ana"_qs, u"campinas"_qs}, 0, 0},
        {"Nome;Cidade", QVariantList{u"ana"_qs, u"campinas"_qs}, loCaseInsensitive, 4},
        {"Nome", u"Car"_qs, 0, 0},
        {"Nome", u"car"_qs, loCaseInsensitive | loPartialKey, 3},
        {"Código", u"2"_qs, 0, 2},
        {"Valor", 25.5, 0, 2},
        {"Data", VarNull(), 0, 2},
        {"Data", QVariant::fromValue(TDateTime::encode(2024, 2, 1)), 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        // Starting from the last row shows that the search covers earlier rows as well, and that a
        // failed Locate leaves the cursor where it was, on code 4.
        t.Last();
        EXPECT_EQ(t.Locate(text(c.fields), c.values, c.options), c.found != 0);
        EXPECT_EQ(code(), c.found ? c.found : 4);
    }
}

TEST_F(MemTableTest, FilterExpressions)
{
    addSample();
    struct Case {
        const char *filter;
        QList<int> rows;
    };
    // These run with the default options, so text compares without case and 'Ca*' after "="
    // matches by prefix. In LIKE, "%" stands for any run of characters and "_" for exactly one.
    // Dates are read day first: '01/02/2024' is 1 February, which keeps only row 3; read as 2
    // January it would let row 1 (5 January) in too.
    const std::vector<Case> cases = {
        {"Código = 2", {2}},
        {"(Código = 3) AND (Cidade = 'SANTOS')", {3}},
        {"(Código>1)AND (Nome='ana')", {4}},
        {"[Cidade]='Santos'AND [Nome]='Ana'", {1}},
        {"(1 <= [Código] AND [Código] <= 2) OR [Nome] = 'carla'", {1, 2, 3}},
        {"Nome LIKE 'A%'", {1, 4}},
        {"[Nome] like '%r%'", {2, 3}},
        {"Nome LIKE '_na'", {1, 4}},
        {"[Data] <> NULL", {1, 3}},
        {"Data = NULL", {2, 4}},
        {"Data IS NOT NULL AND Data >= '01/02/2024'", {3}},
        {"[Valor]=25.5", {2}},
        {"NOT (Cidade = 'Santos') AND Valor < 20", {4}},
        {"Código <> -1 AND Nome <> 'Ana'", {2, 3}},
        {"Nome = 'Ca*'", {3}},
    };
    // Filtering is switched on before any text is set, so each SetFilter below takes effect at
    // once.
    t.SetFiltered(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        t.SetFilter(text(c.filter));
        EXPECT_EQ(codes(), c.rows);
        EXPECT_EQ(t.RecordCount(), c.rows.size());
    }
    // Without the case option 'santos' matches row 3 only, and no longer the "Santos" of row 1.
    t.SetFilterOptions(0);   // case-sensitive
    t.SetFilter(u"Cidade = 'santos'"_qs);
    EXPECT_EQ(codes(), QList<int>{3});
    // With foNoPartialCompare the asterisk is an ordinary character, and no name is literally
    // "Ca*".
    t.SetFilterOptions(foCaseInsensitive | foNoPartialCompare);
    t.SetFilter(u"Nome = 'Ca*'"_qs);
    EXPECT_TRUE(codes().isEmpty());

    // The text is parsed inside SetFilter, so the error appears there and not at the next move.
    // The cases are a missing operand, an unclosed parenthesis, an unclosed quote, LIKE with a
    // number, and a leftover word.
    for (const char *bad : {"Código =", "(Nome = 'a'", "Nome = 'sem fim", "Nome LIKE 3", "Código = 1 Nome"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(t.SetFilter(text(bad)), EDatabaseError);
    }
    EXPECT_EQ(MessageOf([&] { t.SetFilter(u"Nada = 1"_qs); }), text("Clientes: Campo 'Nada' não encontrado."));
    // nested without end: refused in words instead of ending the program; deep but sane works
    const QString deep = QString(20000, u'(') + u"Código = 2"_qs + QString(20000, u')');
    EXPECT_EQ(MessageOf([&] { t.SetFilter(deep); }),
              text("Desculpe, o filtro tem parênteses ou NOT aninhados demais: o máximo é 100."));
    EXPECT_THROW(t.SetFilter(QStringLiteral("NOT ").repeated(20000) + u"Código = 2"_qs), EDatabaseError);
    // Fifty levels stay below the limit of 100, so this one is accepted and selects code 2.
    t.SetFilter(QString(50, u'(') + u"Código = 2"_qs + QString(50, u')'));
    EXPECT_EQ(codes(), QList<int>{2});
    // The literal is converted to the type of its field when the filter is set, so a bad number is
    // reported before any row is compared.
    EXPECT_EQ(MessageOf([&] { t.SetFilter(text("Código = 'abc'")); }), text("Clientes: 'abc' não é um valor inteiro válido."));
}

TEST_F(MemTableTest, FilterRecordEventAndScroll)
{
    addSample();
    int scrolls = 0;
    t.AfterScroll = [&](TDataSet *) { ++scrolls; };
    // While the handler runs, the dataset is in dsFilter and its fields read the candidate row.
    // The comparison is strict, so row 1 with exactly 10 is rejected and 25.5 and 12 pass.
    t.OnFilterRecord = [](TDataSet *d, bool &accept) {
        EXPECT_EQ(d->State(), dsFilter);
        accept = d->FieldByName(u"Valor"_qs)->AsFloat() > 10;
    };
    t.Last();
    // Last has just scrolled, so the counter starts again in order to count only what SetFiltered
    // causes.
    scrolls = 0;
    t.SetFiltered(true);
    EXPECT_EQ(scrolls, 1);
    // RecNo counts visible rows. Code 4 passes the filter and would be number 2, so 1 shows that
    // switching the filter on moves to the first accepted row.
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(codes(), (QList<int>{2, 4}));
    t.SetFilter(u"Cidade = 'Campinas' AND Nome = 'Ana'"_qs);   // both must accept
    EXPECT_EQ(codes(), QList<int>{4});
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(MemTableTest, OrderingIsStableAndKeepsBookmarks)
{
    addSample();
    // Locate without options; the bookmark taken here has to survive every reordering below.
    t.Locate(text("Código"), 3);
    const TBookmark carla = t.GetBookmark();
    t.SetIndexFieldNames(u"Nome"_qs);   // case-insensitive, ties keep table order
    EXPECT_EQ(codes(), (QList<int>{1, 4, 2, 3}));
    EXPECT_EQ(code(), 3);   // current row kept
    // "Santos" and "santos" tie because case is ignored, so Código DESC decides within each city:
    // 4, 2 for Campinas, then 3, 1.
    t.SetSort(text("Cidade, Código DESC"));
    EXPECT_EQ(codes(), (QList<int>{4, 2, 3, 1}));
    // DESC belongs to its own field only: the two Anas are ordered by Cidade ascending, Campinas
    // (4) before Santos (1).
    t.SetSort(text("Nome DESC, [Cidade]"));
    EXPECT_EQ(codes(), (QList<int>{3, 2, 4, 1}));
    // An empty list drops the ordering and shows the table order again, so the orderings so far
    // never moved the stored rows.
    t.SetIndexFieldNames(QString());
    EXPECT_EQ(codes(), (QList<int>{1, 2, 3, 4}));

    // Valor descending gives 25.5, 12, 10, 7. From here on this is the table order itself, with no
    // index set.
    t.SortOnFields(u"Valor"_qs, true, true);   // physical
    EXPECT_EQ(codes(), (QList<int>{2, 4, 1, 3}));
    t.First();
    // The bookmark names the row and not its position: Carla was third when it was taken and is
    // now fourth.
    t.GotoBookmark(carla);
    EXPECT_EQ(code(), 3);
    t.Delete();
    // After the delete GotoBookmark throws, so code holding an old bookmark should ask
    // BookmarkValid first.
    EXPECT_FALSE(t.BookmarkValid(carla));
    EXPECT_EQ(MessageOf([&] { t.GotoBookmark(carla); }), text("Clientes: Registro não encontrado."));
}

// An ordering naming no field is refused and changes nothing: the dataset keeps its order and
// still opens (the bad name was kept before, and every later Open failed on it).
TEST_F(MemTableTest, AnOrderingOnAMissingFieldChangesNothing)
{
    addSample();
    t.SetIndexFieldNames(u"Nome"_qs);
    // Nome is valid and Bairro is not: the whole list is checked before the current ordering is
    // replaced, so no half of it is applied.
    EXPECT_EQ(MessageOf([&] { t.SetIndexFieldNames(u"Nome;Bairro"_qs); }), text("Clientes: Campo 'Bairro' não encontrado."));
    EXPECT_THROW(t.SetSort(u"Bairro DESC"_qs), EDatabaseError);
    EXPECT_EQ(t.IndexFieldNames(), u"Nome"_qs);
    EXPECT_EQ(codes(), (QList<int>{1, 4, 2, 3}));
    t.Close();
    t.Open();
    EXPECT_TRUE(t.Active());
}

// ---------------------------------------------------------------------------------------------
// Data sources

TEST_F(MemTableTest, DataSourceNotificationsAndDisableControls)
{
    addSample();
    TDataSource source;
    source.SetDataSet(&t);
    int resets = 0, states = 0, changes = 0, inserted = -1, removed = -1;
    // A marker that is neither null nor a real field, so an untouched variable cannot pass for a
    // signal. It is only compared, never dereferenced.
    TField *changed = reinterpret_cast<TField *>(1);
    QObject::connect(&source, &TDataSource::recordsReset, [&] { ++resets; });
    QObject::connect(&source, &TDataSource::stateChanged, [&] { ++states; });
    QObject::connect(&source, &TDataSource::dataChanged, [&](TField *fld) { ++changes; changed = fld; });
    QObject::connect(&source, &TDataSource::rowInserted, [&](int r) { inserted = r; });
    QObject::connect(&source, &TDataSource::rowRemoved, [&](int r) { removed = r; });

    EXPECT_TRUE(source.Edit());
    EXPECT_EQ(states, 1);
    f("Nome")->SetAsString(u"x"_qs);
    EXPECT_EQ(changed, f("Nome"));
    t.Cancel();
    t.Next();
    t.Insert();
    // Row numbers in these signals count from 0: the cursor is on the second row, so the new row
    // appears at index 1 and Cancel removes index 1.
    EXPECT_EQ(inserted, 1);
    t.Cancel();
    EXPECT_EQ(removed, 1);

    source.AutoEdit = false;
    // With AutoEdit off the source declines by returning false and does not throw.
    EXPECT_FALSE(source.Edit());

    resets = states = changes = 0;
    // The calls nest: two DisableControls need two EnableControls, and the first of those still
    // sends nothing.
    t.DisableControls();
    t.DisableControls();
    t.Edit();
    f("Nome")->SetAsString(u"y"_qs);
    t.Post();
    t.Last();
    t.EnableControls();
    EXPECT_TRUE(t.ControlsDisabled());
    EXPECT_EQ(resets + states + changes, 0);
    t.EnableControls();
    EXPECT_FALSE(t.ControlsDisabled());
    // All that was held back arrives as one signal of each kind, however many edits and moves took
    // place. The null field in dataChanged means the whole record and not a single field.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(states, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changed, nullptr);

    // Rebinding; a source outliving its dataset
    TMemTable other;
    // Binding to another dataset takes the source off the list of the old one. The new table was
    // never opened, hence dsInactive.
    source.SetDataSet(&other);
    EXPECT_TRUE(t.DataSources().isEmpty());
    EXPECT_EQ(source.State(), dsInactive);
    {
        TMemTable gone;
        source.SetDataSet(&gone);
    }
    // The dataset was destroyed at the end of the block; the source then holds null and not a
    // dangling pointer.
    EXPECT_EQ(source.DataSet(), nullptr);
}

// Objects that go away while others still name them: a lookup field forgets its lookup
// dataset, and a source destroyed by another source's handler gets no more notifications.
TEST_F(MemTableTest, DestroyedLookupDataSetsAndSourcesAreForgotten)
{
    // On the heap so that the test can delete it while the lookup field still points to it.
    auto *cidades = new TMemTable;
    cidades->AddFieldDef(u"Cidade"_qs, TFieldType::String, 20);
    cidades->AddFieldDef(u"UF"_qs, TFieldType::String, 2);
    cidades->Open();
    cidades->Append();
    cidades->SetFieldValues(u"Cidade;UF"_qs, QVariantList{u"Santos"_qs, u"SP"_qs});
    cidades->Post();
    // The lookup field is added while the table is closed. Reopening brings it up empty, so the
    // rows below are the only ones.
    t.Close();
    TField *uf = t.AddField(u"UF"_qs, TFieldType::String, fkLookup, 2);
    uf->KeyFields = u"Cidade"_qs;
    uf->LookupDataSet = cidades;
    uf->LookupKeyFields = u"Cidade"_qs;
    uf->LookupResultField = u"UF"_qs;
    t.Open();
    add(1, "Ana", "Santos");
    EXPECT_EQ(uf->AsString(), u"SP"_qs);
    delete cidades;
    EXPECT_EQ(uf->LookupDataSet, nullptr);
    // With its lookup dataset gone, the field yields Null, and appending and posting still work.
    add(2, "Bia", "Santos");
    EXPECT_TRUE(uf->IsNull());

    auto *first = new TDataSource;
    auto *second = new TDataSource;
    first->SetDataSet(&t);
    second->SetDataSet(&t);
    int secondStates = 0;
    // The handler of the first source deletes the second in the middle of the notification round,
    // so the dataset must not go on using a list of sources taken before the call. Setting second
    // to null also makes the delete harmless when Cancel changes the state again.
    first->OnStateChange = [&](TDataSource *) { delete second; second = nullptr; };
    QObject::connect(second, &TDataSource::stateChanged, [&] { ++secondStates; });
    t.Edit();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(secondStates, 0);
    EXPECT_EQ(t.DataSources().size(), 1);
    t.Cancel();
    delete first;
}

TEST_F(MemTableTest, CloseOpenKeepsFieldObjectsAndGridRows)
{
    addSample();
    TField *nome = f("Nome");
    nome->DisplayLabel = u"Cliente"_qs;
    // RowValue and RowDisplayText take a row index counted from 0, so 1 is bruno although the
    // cursor is on code 1. The second applies the field's DisplayFormat.
    EXPECT_EQ(t.RowValue(1, nome), QVariant(u"bruno"_qs));
    f("Valor")->DisplayFormat = u",0.00"_qs;
    EXPECT_EQ(t.RowDisplayText(1, f("Valor")), u"25,50"_qs);
    t.Close();
    EXPECT_EQ(t.State(), dsInactive);
    EXPECT_TRUE(nome->IsNull());
    t.Open();
    EXPECT_TRUE(t.IsEmpty());   // a memory table opens empty
    // The field object is the same one after reopening, so pointers held elsewhere and settings
    // such as DisplayLabel survive Close; only the value is lost.
    EXPECT_EQ(f("Nome"), nome);
    EXPECT_EQ(nome->DisplayName(), u"Cliente"_qs);
}

} // namespace
