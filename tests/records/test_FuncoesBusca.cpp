// Postal codes typed into an address (by code or street pattern), the postal-code display,
// new codes joining the table at the head office only and once under concurrent stations,
// documents already used by other accounts, and the launch and report date limits.

#include "RecordsDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"

#include <QtCore/QObject>
#include <QtWidgets/QWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace FuncoesBusca;

namespace {

// The order matters twice: the handlers take this list to know which fields to fill, and valores()
// prints the row in it, so the expected strings in the tests must follow it too.
const QString Endereco = QStringLiteral("CEP;Endereço;Número;Complemento;Bairro;Cidade;UF");

// An address row as the forms hold one, with a number and complement already typed.
struct Endereco7 {
    TMemTable tabela;
    // Delivery addresses keep the postal code as a number, customers and agreements as text.
    explicit Endereco7(TFieldType tipoDoCEP = TFieldType::Integer)
    {
        // The text column is eight wide, enough for a whole code with its leading zero. The
        // integer column needs no width and cannot hold that zero, so 01310100 is stored there as
        // 1310100.
        tabela.AddFieldDef(QStringLiteral("CEP"), tipoDoCEP, tipoDoCEP == TFieldType::String ? 8 : 0);
        tabela.AddFieldDef(u8("Endereço"), TFieldType::String, 60);
        tabela.AddFieldDef(u8("Número"), TFieldType::Smallint);
        tabela.AddFieldDef(QStringLiteral("Complemento"), TFieldType::String, 30);
        tabela.AddFieldDef(QStringLiteral("Bairro"), TFieldType::String, 30);
        tabela.AddFieldDef(QStringLiteral("Cidade"), TFieldType::String, 30);
        tabela.AddFieldDef(QStringLiteral("UF"), TFieldType::String, 2);
        tabela.CreateDataSet();
        tabela.Append();
        // The old values are recognisable on purpose: a field that a handler should have cleared
        // or replaced, but did not, shows up in the comparison. They go in before the handlers are
        // attached, so building the row cannot start a look-up.
        campo("CEP")->SetValue(11111111);
        campo("Endereço")->SetAsString(QStringLiteral("RUA VELHA"));
        campo("Número")->SetAsInteger(12);
        campo("Complemento")->SetAsString(QStringLiteral("AP 1"));
        campo("Bairro")->SetAsString(QStringLiteral("VELHO"));
        campo("Cidade")->SetAsString(QStringLiteral("OUTRA"));
        campo("UF")->SetAsString(QStringLiteral("MG"));
        campo("CEP")->OnSetText = [](TField *f, const QString &t) { CEPSetText(f, t, nullptr, Endereco); };
        campo("Endereço")->OnSetText = [](TField *f, const QString &t) { CEPEndereco(f, t, nullptr, Endereco); };
        campo("CEP")->OnGetText = CEPGetText;
    }
    // Field names are written as plain literals with accents, so they are converted from UTF-8
    // here, in one place, before the look-up by name.
    TField *campo(const char *nome) const { return tabela.FieldByName(u8(nome)); }
    // The seven fields as text, "|"-separated, Null as "~".
    QString valores() const
    {
        // Marking Null apart from empty text lets a test tell a cleared field from one that was
        // given "". The postal code appears as stored, without punctuation, because AsString is
        // read here and not DisplayText.
        QStringList partes;
        for (TField *f : tabela.GetFieldList(Endereco)) partes << (f->IsNull() ? QStringLiteral("~") : f->AsString());
        return partes.join(u'|');
    }
};

// One request made to the look-up dialog. The hook's last three text arguments are not recorded,
// so no test here depends on them.
struct LookupCall {
    QString table, searchField, text, resultFields, displayFields;
};

} // namespace

// Fixture for the postal-code, document and date tests. It seeds four postal codes and puts a
// scripted answer in place of the look-up dialog. The hooks, the session rights and the unit
// reader it touches outlive a single test, so whatever a test changes there has to be undone in
// TearDown.
class FuncoesBuscaDb : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        // Boxes left by an earlier test would otherwise be counted by the tests that check how
        // many were shown.
        ScriptedMessageBoxes::current().clear();
        // The four rows differ in how Tipo joins the street: "AV" goes before it, "." and an empty
        // Tipo add nothing, and "RUA" is not repeated before "RUA CHILE". The last row also has a
        // Null district, which must clear the old one.
        for (const char *sql : {
                 "INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) "
                 "VALUES (1310100, 'AV', 'PAULISTA', 'BELA VISTA', 'SAO PAULO', 'SP')",
                 "INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) "
                 "VALUES (20040020, '.', 'RIO BRANCO', 'CENTRO', 'RIO DE JANEIRO', 'RJ')",
                 "INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) "
                 "VALUES (30130000, '', 'AFONSO PENA', 'CENTRO', 'BELO HORIZONTE', 'MG')",
                 "INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) "
                 "VALUES (40020000, 'RUA', 'RUA CHILE', NULL, 'SALVADOR', 'BA')",
             })
            conn().Execute(u8(sql));
        // Stands in for the operator: text beginning with "PAUL" picks the row of code 1310100,
        // and other text returns Null, as a cancelled dialog does. The lambda keeps a pointer to
        // the fixture in order to record the calls, so it must be removed before the fixture is
        // destroyed.
        LookupDialog = [this](QObject *, const QString &table, const QString &searchField, const QString &text,
                              const QString &resultFields, const QString &displayFields, const QString &,
                              const QString &, const QString &) -> QVariant {
            calls.push_back({table, searchField, text, resultFields, displayFields});
            if (!text.startsWith(QStringLiteral("PAUL"))) return Funcoes::VarNull();
            // The answer is read with the caller's own resultFields, so its values come in the
            // order the caller asked for.
            return DataBase::LookupQuery(QStringLiteral("CEPs"), u8("Código"), 1310100, resultFields);
        };
    }
    void TearDown() override
    {
        // Both hooks go first: one holds the fixture's address and the other may hold references
        // to locals of a test that has already returned.
        LookupDialog = nullptr;
        FocusControl = nullptr;
        // An empty reader takes away the unit set by Filial(), so that the next test does not
        // start as a branch. The configuration is reset after it for the same reason.
        Funcoes::SetUnidadeExclusivaReader({});
        Funcoes::InfoSessao().Direitos = direitos_;
        Funcoes::ResetConfig();
        RecordsDatabaseTest::TearDown();
    }
    qint64 ceps(qint32 codigo) { return contagem(u8("CEPs WHERE Código = ") + QString::number(codigo)); }
    static void Filial()
    {
        // Reporting unit 2 is what makes the station a branch for these tests. The reset comes
        // after the change so that settings read earlier do not stay in force.
        Funcoes::SetUnidadeExclusivaReader([] { return 2; });
        Funcoes::ResetConfig();
    }
    static void Configura(const char *nome, int valor)
    {
        // The setting is written before the reset; in the reverse order, a value read in between
        // could hide the new one.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8(nome), valor);
        Funcoes::ResetConfig();
    }

    std::vector<LookupCall> calls;
    // Read when the fixture is constructed, before SetUp, so TearDown has the right value to put
    // back even if the set-up stops early.
    quint32 direitos_ = Funcoes::InfoSessao().Direitos;
};

TEST_P(FuncoesBuscaDb, TypedPostalCodesAndStreetsFillTheAddress)
{
    if (!Pronto()) return;
    const QString antes = QStringLiteral("11111111|RUA VELHA|12|AP 1|VELHO|OUTRA|MG");
    // What choosing code 1310100 must leave. Number and complement become Null because they
    // belonged to the old street, and the integer field shows the code without its leading zero.
    const QString paulista = QStringLiteral("1310100|AV PAULISTA|~|~|BELA VISTA|SAO PAULO|SP");
    const QString vazio = QStringLiteral("~|~|~|~|~|~|~");
    struct Caso {
        const char *campo, *texto;
        QString esperado;
    };
    // An unknown code keeps its digits only when eight were typed: 99999999 stays with the other
    // fields cleared, while 12345 clears the whole row. In the street field, digits count as a
    // postal code, "*" or "?" asks for the dialog, and other text just replaces the street.
    // Emptying either field clears that field alone.
    const std::vector<Caso> casos = {
        {"CEP", "01310100", paulista},
        {"CEP", "1310100", paulista},
        {"CEP", "20040020", "20040020|RIO BRANCO|~|~|CENTRO|RIO DE JANEIRO|RJ"},    // Tipo "."
        {"CEP", "30130000", "30130000|AFONSO PENA|~|~|CENTRO|BELO HORIZONTE|MG"},   // Tipo empty
        {"CEP", "40020000", "40020000|RUA CHILE|~|~|~|SALVADOR|BA"},                // begins with its Tipo
        {"CEP", "99999999", "99999999|~|~|~|~|~|~"},                                // missing, 8 digits: kept
        {"CEP", "12345", vazio},                                                    // missing, 5 digits
        {"CEP", "123456789012", vazio},                                             // beyond any key
        {"CEP", "PAULI", paulista},                                                 // street pattern
        {"CEP", "", "~|RUA VELHA|12|AP 1|VELHO|OUTRA|MG"},
        {"Endereço", "01310100", paulista},
        {"Endereço", "AVENIDA BRASIL", "11111111|AVENIDA BRASIL|12|AP 1|VELHO|OUTRA|MG"},
        {"Endereço", "PAUL*", paulista},
        {"Endereço", "XPTO?", vazio},                                               // dialog cancelled
        {"Endereço", "12345", vazio},
        {"Endereço", "123456789012", vazio},
        {"Endereço", "", "11111111|~|12|AP 1|VELHO|OUTRA|MG"},
    };
    for (const Caso &c : casos) {
        // A fresh row for each case, since the handlers rewrite several fields and one case would
        // otherwise start from the result of another.
        Endereco7 e;
        ASSERT_EQ(e.valores(), antes);
        // Bad input has to end in a cleared row and not in an exception. The twelve-digit case
        // matters here, as 123456789012 does not fit in 32 bits.
        EXPECT_NO_THROW(e.campo(c.campo)->SetText(u8(c.texto))) << c.campo << " " << c.texto;
        EXPECT_EQ(e.valores(), c.esperado) << c.campo << " " << c.texto;
    }
}

// A text column keeps the eight digits, so the field's mask shows the code as it was typed.
TEST_P(FuncoesBuscaDb, APostalCodeIntoATextFieldKeepsItsLeadingZero)
{
    if (!Pronto()) return;
    // Both ways of typing must store the same eight digits: 1310100 is padded to 01310100, which
    // then displays as 01.310-100.
    for (const char *typed : {"01310100", "1310100"}) {
        Endereco7 e(TFieldType::String);
        e.campo("CEP")->SetText(u8(typed));
        EXPECT_EQ(e.valores(), QStringLiteral("01310100|AV PAULISTA|~|~|BELA VISTA|SAO PAULO|SP")) << typed;
        EXPECT_EQ(e.campo("CEP")->DisplayText(), QStringLiteral("01.310-100"));
    }
    Endereco7 e(TFieldType::String);
    // Here the code arrives through the street field's handler, which must pad it just as the
    // postal-code field's own handler does.
    e.campo("Endereço")->SetText(QStringLiteral("01310100"));
    EXPECT_EQ(e.campo("CEP")->AsString(), QStringLiteral("01310100"));
    e.campo("CEP")->SetText(QStringLiteral("09999999"));
    EXPECT_EQ(e.campo("CEP")->AsString(), QStringLiteral("09999999")) << "a code missing from the table stays whole";
}

TEST_P(FuncoesBuscaDb, AStreetPatternAsksTheLookupDialogOnThePostalCodes)
{
    if (!Pronto()) return;
    Endereco7 e;
    e.campo("Endereço")->SetText(QStringLiteral("PAUL*"));
    e.campo("CEP")->SetText(QStringLiteral("XPTO"));
    // Fatal on purpose, because calls[0] and calls[1] are read below.
    ASSERT_EQ(calls.size(), 2u);
    // Either field must ask for the same thing. Código and Tipo are requested but not displayed:
    // the handlers need them to fill the code and compose the street, while the operator picks by
    // street, district, city and state.
    for (const LookupCall &c : calls) {
        EXPECT_EQ(c.table, QStringLiteral("CEPs"));
        EXPECT_EQ(c.searchField, QStringLiteral("Logradouro"));
        EXPECT_EQ(c.resultFields, u8("Código;Tipo;Logradouro;Bairro;Cidade;UF"));
        EXPECT_EQ(c.displayFields, QStringLiteral("Logradouro;Bairro;Cidade;UF"));
    }
    EXPECT_EQ(calls[0].text, QStringLiteral("PAUL*"));
    EXPECT_EQ(calls[1].text, QStringLiteral("XPTO"));
    // Digits and plain street names never open it.
    e.campo("CEP")->SetText(QStringLiteral("01310100"));
    e.campo("Endereço")->SetText(QStringLiteral("AVENIDA BRASIL"));
    // Still the two calls from before: neither the known code nor the street without a wildcard
    // added one.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_P(FuncoesBuscaDb, PostalCodesShowWithTheirPunctuation)
{
    if (!Pronto()) return;
    Endereco7 e;
    TField *cep = e.campo("CEP");
    // Each case is the stored value, the text displayed and the text offered for editing.
    // Punctuation belongs to the display alone: 1310100 is padded to eight digits and shown as
    // 01.310-100, yet is edited as 1310100. Null gives empty text in both, not a mask without
    // digits.
    const std::vector<std::tuple<QVariant, QString, QString>> casos = {
        {1310100, "01.310-100", "1310100"},
        {20040020, "20.040-020", "20040020"},
        {Funcoes::VarNull(), "", ""},
    };
    for (const auto &[valor, exibido, editado] : casos) {
        cep->SetValue(valor);
        EXPECT_EQ(cep->DisplayText(), exibido);
        EXPECT_EQ(cep->EditText(), editado);
    }
}

TEST_P(FuncoesBuscaDb, NewPostalCodesJoinTheTableOnceAtTheHeadOffice)
{
    if (!Pronto()) return;
    CEPCadastrado(22041001, QStringLiteral("AV ATLANTICA"), QStringLiteral("COPACABANA"),
                  QStringLiteral("RIO DE JANEIRO"), QStringLiteral("RJ"));
    ASSERT_EQ(ceps(22041001), 1);
    // Several result fields come back as a list in the order requested, so index 0 is Tipo, 1
    // Logradouro, 2 Bairro, 4 UF and 5 Status.
    const QVariantList linha =
        DataBase::LookupQuery(QStringLiteral("CEPs"), u8("Código"), 22041001, u8("Tipo;Logradouro;Bairro;Cidade;UF;Status"))
            .toList();
    // The street is stored whole in Logradouro with "." as Tipo. When the code is typed later, "."
    // adds nothing, so the address reads "AV ATLANTICA" again.
    EXPECT_EQ(linha.value(0).toString(), QStringLiteral("."));
    EXPECT_EQ(linha.value(1).toString(), QStringLiteral("AV ATLANTICA"));
    EXPECT_EQ(linha.value(2).toString(), QStringLiteral("COPACABANA"));
    EXPECT_EQ(linha.value(4).toString(), QStringLiteral("RJ"));
    EXPECT_EQ(linha.value(5).toInt(), 0);
    EXPECT_FALSE(Funcoes::VarIsNullOrEmpty(
        DataBase::LookupQuery(QStringLiteral("CEPs"), u8("Código"), 22041001, u8("DataDeEdição"))));

    // Saved again (another address on the same code): no failure, the row stays as it was.
    EXPECT_NO_THROW(CEPCadastrado(22041001, QStringLiteral("OUTRA"), {}, QStringLiteral("RIO"), QStringLiteral("RJ")));
    EXPECT_EQ(ceps(22041001), 1);
    EXPECT_EQ(DataBase::LookupQuery(QStringLiteral("CEPs"), u8("Código"), 22041001, QStringLiteral("Logradouro")).toString(),
              QStringLiteral("AV ATLANTICA"));

    // Nothing without a code, a city or a state.
    CEPCadastrado(0, QStringLiteral("RUA"), {}, QStringLiteral("RIO"), QStringLiteral("RJ"));
    CEPCadastrado(22041002, QStringLiteral("RUA"), {}, {}, QStringLiteral("RJ"));
    CEPCadastrado(22041003, QStringLiteral("RUA"), {}, QStringLiteral("RIO"), {});
    // The four seeded rows plus 22041001; the three incomplete calls added none.
    EXPECT_EQ(contagem(QStringLiteral("CEPs")), 5);

    // A branch never adds postal codes.
    Filial();
    // The data is complete and the code is new, so the branch unit is the one reason left for not
    // adding the row.
    CEPCadastrado(22041004, QStringLiteral("RUA"), {}, QStringLiteral("RIO"), QStringLiteral("RJ"));
    EXPECT_EQ(ceps(22041004), 0);
}

// Another head-office station saves the same new code and commits while this one is saving:
// both succeed and one row results.
TEST_P(FuncoesBuscaDb, TwoStationsSavingTheSameNewPostalCodeLeaveOneRow)
{
    if (!Pronto()) return;
    // Shared between the two threads, hence atomic: held tells this thread that the other
    // station's row is inserted but not committed, and failed carries an error out of the thread,
    // where an exception could not be caught by the test.
    std::atomic<bool> held{false}, failed{false};
    const bool postgres = isPostgres();
    std::thread station([&] {
        try {
            // The other station needs a connection of its own; on the same one, the two inserts
            // would not compete.
            auto other = db().connect();
            other->BeginTransaction();
            other->Execute(u8("INSERT INTO CEPs (Código, Tipo, Logradouro, Cidade, UF) "
                              "VALUES (22041001, '.', 'AV ATLANTICA', 'RIO DE JANEIRO', 'RJ')"));
            held = true;
            if (postgres) {
                // Commit only once this station's insert waits on the row held here, so that a
                // check-then-insert could not slip in after the commit and pass by luck.
                const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < limite &&
                       other->Select(u8("SELECT COUNT(*) FROM pg_stat_activity "
                                          "WHERE datname = current_database() AND wait_event_type = 'Lock'")).rows.value(0).value(0).toInt() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else {
                // SQLite lets one writer at a time: the insert here waits for this commit.
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            }
            other->Commit();
        } catch (...) {
            failed = true;
            // Also set on failure, or the loop that waits for it below would never end.
            held = true;
        }
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The check is not fatal and catches the exception, so the code goes on to join(). Destroying
    // a thread that is still joinable would end the whole test program.
    EXPECT_NO_THROW(CEPCadastrado(22041001, QStringLiteral("AV ATLANTICA"), {}, QStringLiteral("RIO DE JANEIRO"),
                                  QStringLiteral("RJ")));
    station.join();
    // Without this check the test could pass for the wrong reason: if the other station's insert
    // failed, the row saved here would be the single row counted next.
    EXPECT_FALSE(failed);
    EXPECT_EQ(ceps(22041001), 1);
}

// An account leads to its customer through its launch: account 1 belongs to launch 10001, whose
// customer is ANA. CH-1 is on two of her accounts, CH-2 on one account of each customer, and O'K
// checks that a quote in the document does not break the query.
TEST_P(FuncoesBuscaDb, DocumentsUsedByOtherAccountsAreWarnedAbout)
{
    if (!Pronto()) return;
    for (const char *sql : {
             "INSERT INTO Clientes (Código, Nome) VALUES (1, 'ANA')",
             "INSERT INTO Clientes (Código, Nome) VALUES (2, 'BETO')",
             "INSERT INTO Lançamentos (Código, Unidade, Cliente) VALUES (10001, 1, 1)",
             "INSERT INTO Lançamentos (Código, Unidade, Cliente) VALUES (10002, 1, 1)",
             "INSERT INTO Lançamentos (Código, Unidade, Cliente) VALUES (10003, 1, 2)",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (1, 10001, 1, 'CH-1')",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (2, 10002, 1, 'CH-1')",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (3, 10003, 1, 'CH-2')",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (4, 10001, 1, 'CH-2')",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (5, 10003, 1, 'O''K')",
         })
        conn().Execute(u8(sql));
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::current();
    struct Caso {
        const char *documento;
        // Accounts left out of the search. For CH-1, leaving out 9, which does not exist, still
        // finds accounts 1 and 2 and names ANA once; leaving out 1 and 2 finds nothing.
        QList<qint32> contas;
        const char *aviso;   // nullptr: none
    };
    const std::vector<Caso> casos = {
        {"CH-1", {9}, "O documento informado já foi utilizado em pelo menos uma conta do cliente ANA."},
        {"CH-2", {}, nullptr},   // filled below: two customers
        {"CH-1", {1, 2}, nullptr},
        {"O'K", {5}, nullptr},
        {"O'K", {}, "O documento informado já foi utilizado em pelo menos uma conta do cliente BETO."},
        {"", {}, nullptr},
        {"CH-9", {}, nullptr},
    };
    for (const Caso &c : casos) {
        // Cleared before each call so that the number of boxes belongs to this case alone.
        boxes.clear();
        ValidaDocumento(nullptr, u8(c.documento), 0, c.contas);
        if (QByteArray(c.documento) == "CH-2") {
            ASSERT_EQ(boxes.shown().size(), 1);
            const QString texto = boxes.last().text;
            EXPECT_TRUE(texto.startsWith(u8("O documento informado já foi utilizado em pelo menos uma conta dos clientes ")))
                << texto.toStdString();
            // Only the presence of both names is checked here; their order is tested below with
            // names that sort differently under different rules.
            EXPECT_TRUE(texto.contains(QStringLiteral("ANA")) && texto.contains(QStringLiteral("BETO")));
        } else if (c.aviso) {
            ASSERT_EQ(boxes.shown().size(), 1) << c.documento;
            EXPECT_EQ(boxes.last().text, u8(c.aviso));
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty()) << c.documento;
        }
    }
    // Several names come in alphabetical order, accents and case aside, on either engine.
    for (const char *sql : {
             "INSERT INTO Clientes (Código, Nome) VALUES (3, 'Zé')",
             "INSERT INTO Clientes (Código, Nome) VALUES (4, 'Érica')",
             "INSERT INTO Clientes (Código, Nome) VALUES (5, 'ana')",
             "INSERT INTO Lançamentos (Código, Unidade, Cliente) VALUES (10004, 1, 3)",
             "INSERT INTO Lançamentos (Código, Unidade, Cliente) VALUES (10005, 1, 4)",
             "INSERT INTO Lançamentos (Código, Unidade, Cliente) VALUES (10006, 1, 5)",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (6, 10004, 1, 'CH-3')",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (7, 10005, 1, 'CH-3')",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Documento) VALUES (8, 10006, 1, 'CH-3')",
         })
        conn().Execute(u8(sql));
    boxes.clear();
    ValidaDocumento(nullptr, QStringLiteral("CH-3"), 0, {});
    ASSERT_EQ(boxes.shown().size(), 1);
    // A plain comparison of bytes would give "Zé, ana, Érica", since capitals come before small
    // letters and accented letters after both. The expected order therefore shows that case and
    // accents were ignored.
    EXPECT_EQ(boxes.last().text, u8("O documento informado já foi utilizado em pelo menos uma conta dos clientes ana, Érica, Zé."));
    // With a bank, only accounts of that bank's documents count.
    conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAU')"));
    conn().Execute(u8("UPDATE Contas SET Documento_Banco = 341 WHERE Código = 1"));
    boxes.clear();
    // Account 1 now carries bank 341 and account 2 has no bank, so bank 1 matches neither. Bank
    // 341 then finds account 1. No clear is needed between the two calls, as the first shows
    // nothing.
    ValidaDocumento(nullptr, QStringLiteral("CH-1"), 1, {9});
    EXPECT_TRUE(boxes.shown().isEmpty());
    ValidaDocumento(nullptr, QStringLiteral("CH-1"), 341, {9});
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_P(FuncoesBuscaDb, DatesOlderThanTheLimitAreRefused)
{
    if (!Pronto()) return;
    // The time of day is dropped so that the offsets fall on whole days: with a limit of 30, day
    // -30 is the last one accepted and day -31 the first refused.
    const double hoje = std::floor(TDateTime::today().value());
    const auto dia = [&](double d) { return TDateTime(hoje + d); };
    // The message names a day on each side of today, but the cases below refuse on the older side:
    // a date 365 days ahead is accepted.
    const QString faixa = QStringLiteral("Por favor, informe uma data entre '%1' e '%2'.")
                              .arg(Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), dia(-30)),
                                   Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), dia(30)));
    TMemTable tabela;
    tabela.AddFieldDef(QStringLiteral("Data"), TFieldType::DateTime);
    tabela.CreateDataSet();
    TField *campo = tabela.FieldByName(QStringLiteral("Data"));
    QObject qualquer;
    int focados = 0;
    QObject *focado = nullptr;
    // Focus is requested in two ways, so two witnesses are kept: the hook records the control it
    // receives, and the field's signal is counted.
    FocusControl = [&](QObject *c) { focado = c; };
    QObject::connect(campo, &TField::focusRequested, [&] { ++focados; });

    struct Caso {
        int limite;
        bool administrador;
        std::optional<double> dias;   // none: no date
        bool recusa;
    };
    // A limit of 0 turns the check off. A positive limit exempts administrators, so they may go
    // back 400 days under 30, while a negative one uses the same number of days and binds them as
    // well: under -30, day -31 is refused to both. A missing date is refused under limit 30.
    const std::vector<Caso> casos = {
        {30, false, -31, true},  {30, false, -30, false},  {30, false, 365, false},
        {30, false, {}, true},   {0, false, -400, false},  {30, true, -400, false},
        {-30, true, -31, true},  {-30, true, -30, false},  {-30, false, -31, true},
    };
    for (const bool relatorio : {false, true}) {
        for (const Caso &c : casos) {
            // Reports and launches have separate settings, so the same cases run once against
            // each, with the matching validator.
            Configura(relatorio ? "BloquearRelatórios" : "BloquearLançamentos", c.limite);
            // Bit 2 of the rights marks an administrator. It is set or cleared over the saved
            // value, so the other rights stay as they were.
            Funcoes::InfoSessao().Direitos = c.administrador ? (direitos_ | 2u) : (direitos_ & ~2u);
            const TDateTime data = c.dias ? dia(*c.dias) : TDateTime(0);
            const auto valida = [&](QObject *o) {
                relatorio ? ValidateDataRelatorio(o, data) : ValidateDataLancamento(o, data);
            };
            const std::string nome = (relatorio ? "relatorio " : "lancamento ") + std::to_string(c.limite) +
                                     (c.administrador ? " admin " : " ") + std::to_string(c.dias.value_or(0));
            focados = 0;
            if (!c.recusa) {
                EXPECT_NO_THROW(valida(campo)) << nome;
                continue;
            }
            const QString esperado = c.dias ? faixa : QStringLiteral("Por favor, informe uma data.");
            try {
                valida(campo);
                ADD_FAILURE() << nome << ": accepted";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), esperado) << nome;
            }
            // The refusal must also have asked for focus on the field, exactly once, which is why
            // the counter is zeroed before each case.
            EXPECT_EQ(focados, 1) << nome;
            // Anything neither a control nor a field lets the date through.
            EXPECT_NO_THROW(valida(&qualquer)) << nome;
        }
    }
    // A window control is brought forward through the focus hook before the refusal.
    Configura("BloquearLançamentos", 30);
    // Set again so that this last check does not depend on whichever case the loop ended with.
    Funcoes::InfoSessao().Direitos = direitos_ & ~2u;
    QWidget controle;
    EXPECT_THROW(ValidateDataLancamento(&controle, dia(-31)), Exception);
    EXPECT_EQ(focado, &controle);
}

// The tests above are parameterised, so they run only through this instantiation; the engine
// chosen is what isPostgres() tells apart in the two-station test.
INSTANTIATE_ENGINES(FuncoesBuscaDb);
