// Customers and suppliers typed into a code field (code, zero-filled text code, CPF,
// telephone, name), the entry in progress that a lookup re-enters, the preparation of such
// fields, lists of Sessões codes and the lookup-code hook.

#include "TestHelpers.h"
#include "RecordsDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "core/db/Constantes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"

#include <QtCore/QObject>
#include <gtest/gtest.h>

using namespace FuncoesBusca;

namespace {

// A row with a customer or supplier code and the name beside it ("<field>Des").
struct Linha {
    // The fields are reached by position: codigo() is field 0 and the name is field 1, so the
    // order of the definitions below matters. Append leaves one row open for editing, which is the
    // row the handlers write to.
    TMemTable tabela;
    explicit Linha(const QString &campo)
    {
        tabela.AddFieldDef(campo, TFieldType::Integer);
        tabela.AddFieldDef(campo + QStringLiteral("Des"), TFieldType::String, 60);
        tabela.CreateDataSet();
        tabela.Append();
    }
    TField *codigo() const { return tabela.Fields().at(0); }
    QString valores() const
    {
        // Gives code and name as "12|JOAO", with "~" for Null, so one comparison covers both
        // fields.
        QStringList partes;
        for (TField *f : tabela.Fields()) partes << (f->IsNull() ? QStringLiteral("~") : f->AsString());
        return partes.join(u'|');
    }
    void anterior()
    {
        // Gives the row a known earlier value. Code 1 is not among the customers or suppliers
        // inserted here, so "1|ANTERIOR" after a call means that the row was left alone.
        codigo()->SetAsInteger(1);
        tabela.Fields().at(1)->SetAsString(QStringLiteral("ANTERIOR"));
    }
};

// What one call of the lookup dialog was asked for; the tests use the number of these to tell a
// direct match from a search.
struct Consulta {
    QString table, text, filter, classe;
};

} // namespace

// Seeds customers and suppliers and replaces the lookup dialog with a scripted one. escolha is the
// row the operator would pick (-1 cancels), reentra runs while the dialog is open and consultas
// keeps each request. A test sets these, calls a SetText handler and compares the row, the result
// and the lookups made.
class FuncoesBuscaFavorecidosDb : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        // The supplier's code format is global and one test replaces it. guardado_ tells TearDown
        // that a value was really saved, so a test that stopped above does not restore an empty
        // format.
        formatoFornecedor_ = Constantes::FormatoDoFornecedor;
        guardado_ = true;
        ScriptedMessageBoxes::current().clear();
        // Customer 12 has a CPF and a telephone of its own, so either finds it directly. Customers
        // 14 and 15 share 3333-6666, and 16 and 17 share a CPF, which forces a choice. 2345 is
        // 12345 without its first digit, for the test of four-digit codes.
        for (const char *sql : {
                 "INSERT INTO Clientes (Código, Nome, CPF, Telefones) VALUES (12, 'JOAO', 12345678909, '(11) 3333-4444')",
                 "INSERT INTO Clientes (Código, Nome, Telefones) VALUES (14, 'ANA', '3333-6666')",
                 "INSERT INTO Clientes (Código, Nome, Telefones) VALUES (15, 'BIA', '3333-6666 / 9999-0000')",
                 "INSERT INTO Clientes (Código, Nome, CPF) VALUES (16, 'CAIO', 11122233344)",
                 "INSERT INTO Clientes (Código, Nome, CPF) VALUES (17, 'DANI', 11122233344)",
                 "INSERT INTO Clientes (Código, Nome) VALUES (2345, 'ZECA')",
                 "INSERT INTO Clientes (Código, Nome) VALUES (12345, 'LONGO')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (10, 'DISTRIBUIDORA')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (11, 'ATACADO')",
             })
            conn().Execute(u8(sql));
        // The operator's choice: the code escolha when the filter lets it through, else none.
        LookupDialog = [this](QObject *, const QString &table, const QString &searchField, const QString &text,
                              const QString &resultFields, const QString &, const QString &,
                              const QString &filter, const QString &formClass) -> QVariant {
            EXPECT_EQ(searchField, QStringLiteral("Nome"));
            // Recorded before reentra runs and before the answer, so a cancelled lookup is counted
            // too.
            consultas.push_back({table, text, filter, formClass});
            if (reentra) reentra();
            if (escolha < 0) return Funcoes::VarNull();
            // The chosen row must also satisfy the filter, as in a real list that shows filtered
            // rows. The filter is in parentheses so that an OR inside it cannot get round the
            // condition on the code.
            if (!filter.isEmpty() && !DataBase::KeyExists(table, u8("Código = ") + QString::number(escolha) +
                                                                     QStringLiteral(" AND (") + filter + u')'))
                return Funcoes::VarNull();
            return DataBase::LookupQuery(table, u8("Código"), escolha, resultFields);
        };
    }
    void TearDown() override
    {
        // The installed functions refer to this fixture or to a test's local variables, so they
        // are removed before those go away.
        LookupDialog = nullptr;
        FieldForControl = nullptr;
        ModuloClienteSetText = nullptr;
        ModuloClienteGetText = nullptr;
        if (guardado_) Constantes::FormatoDoFornecedor = formatoFornecedor_;
        RecordsDatabaseTest::TearDown();
    }

    qint64 escolha = -1;
    std::function<void()> reentra;
    std::vector<Consulta> consultas;
    Constantes::TFormatoDoCodigo formatoFornecedor_;
    bool guardado_ = false;
};

// A NUL typed (or pasted) into a telephone search is refused as a bound value is, naming the
// field, before any SQL runs; the line keeps its customer.
TEST_P(FuncoesBuscaFavorecidosDb, ANulInATelephoneSearchIsRefusedNamingTheField)
{
    if (!Pronto()) return;
    Linha linha(QStringLiteral("Cliente"));
    linha.anterior();
    consultas.clear();
    QVariant resultado;
    // Nine characters with the NUL in the middle. It is built with QChar(0) and joined, so the
    // text keeps its full length and does not end at the NUL.
    const QString texto = QStringLiteral("3333") + QChar(0) + QStringLiteral("-666");
    EXPECT_EQ(MessageOf([&] { ClienteSetText(nullptr, linha.codigo(), texto, true, {}, {}, {}, u8("Código"), resultado); }),
              u8("Desculpe, o valor de Telefones tem um caractere nulo (código 0), que o banco de dados não guarda.\n"
                 "Apague esse caractere e grave de novo."));
    // The row is unchanged and no lookup was opened, so the refusal came before the handler
    // touched either.
    EXPECT_EQ(linha.valores(), u8("1|ANTERIOR"));
    EXPECT_TRUE(consultas.empty());
}

TEST_P(FuncoesBuscaFavorecidosDb, CustomerTextsResolveByCodeCpfTelephoneOrName)
{
    if (!Pronto()) return;
    struct Caso {
        const char *texto;
        qint64 escolha;         // the lookup's answer (-1 cancels)
        const char *esperado;   // Cliente|ClienteDes
        const char *busca;      // the lookup's search text; nullptr: no lookup
        const char *filtro;     // the lookup's filter
        bool erro;              // "Cliente '<texto>' não encontrado."
    };
    // A CPF is compared by its digits, 123.456.789-09 being 12345678909, and its prefix may be in
    // lower case. A CPF or telephone with one match resolves directly; with several, the lookup
    // opens with no search text and a filter for those rows; with none, it is an error without a
    // lookup. The quote in 3333'-777 must be searched as text and end as not found, not as an SQL
    // error.
    const std::vector<Caso> casos = {
        {"12", -1, "12|JOAO", nullptr, "", false},
        {"/12", -1, "12|JOAO", nullptr, "", false},
        {"99", -1, "1|ANTERIOR", nullptr, "", true},
        {"CPF:123.456.789-09", -1, "12|JOAO", nullptr, "", false},
        {"cpf:111.222.333-44", 17, "17|DANI", "", "CPF = 11122233344", false},
        {"CPF:000.000.000-00", -1, "1|ANTERIOR", nullptr, "", true},
        {"3333-4444", -1, "12|JOAO", nullptr, "", false},
        {"3333-6666", 15, "15|BIA", "", "Telefones LIKE '%3333-6666%'", false},
        {"3333-6666", -1, "1|ANTERIOR", "", "Telefones LIKE '%3333-6666%'", true},
        {"3333-7777", -1, "1|ANTERIOR", nullptr, "", true},
        {"3333'-777", -1, "1|ANTERIOR", nullptr, "", true},
        {"joao", 12, "12|JOAO", "joao", "", false},
        {"ninguem", -1, "1|ANTERIOR", "ninguem", "", true},
        // "*" asks for the whole list; its cancel leaves a field that is not required empty
        {"*", -1, "~|~", "", "", false},
    };
    Linha linha(QStringLiteral("Cliente"));
    for (const Caso &c : casos) {
        const QString texto = u8(c.texto);
        // Restored before each case, so an error can be seen to leave the earlier customer in
        // place.
        linha.anterior();
        consultas.clear();
        escolha = c.escolha;
        QVariant resultado;
        QString erro;
        try {
            ClienteSetText(nullptr, linha.codigo(), texto, true, {}, {}, {}, u8("Código"), resultado);
        } catch (const Exception &e) {
            // The message is kept and compared below, so that cases with and without an error go
            // through the same checks.
            erro = e.message();
        }
        EXPECT_EQ(erro, c.erro ? u8("Cliente '%1' não encontrado.").arg(texto) : QString()) << c.texto;
        EXPECT_EQ(linha.valores(), u8(c.esperado)) << c.texto;
        // With no result fields asked for, the name is at position 1 of the result and must match
        // the one written beside the code. Errors and the emptied row have no name to compare.
        if (!c.erro && linha.valores() != u"~|~") {
            EXPECT_EQ(resultado.toList().value(1).toString(), linha.tabela.Fields().at(1)->AsString()) << c.texto;
        }
        if (!c.busca) {
            EXPECT_TRUE(consultas.empty()) << c.texto;
        } else if (consultas.size() != 1) {
            // Reports and goes on with the next case; the branch also keeps consultas[0] from
            // being read when the list is empty.
            ADD_FAILURE() << c.texto << ": " << consultas.size() << " lookups";
        } else {
            EXPECT_EQ(consultas[0].table, QStringLiteral("Clientes")) << c.texto;
            EXPECT_EQ(consultas[0].text, u8(c.busca)) << c.texto;
            EXPECT_EQ(consultas[0].filter, u8(c.filtro)) << c.texto;
            EXPECT_EQ(consultas[0].classe, ClasseDosClientes) << c.texto;
        }
    }
    // A text that is not found is reported by the exception alone, with no message box besides.
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

// With a four-digit text code, 12 is filled to 0012 and still finds customer 12, while 12345 is
// cut to its last four digits and finds 2345. A leading slash takes the number as typed, which is
// the way to reach 12345.
TEST_P(FuncoesBuscaFavorecidosDb, DigitsOnlyCodesAreZeroFilledToTheMaskUnlessTypedWithASlash)
{
    if (!Pronto()) return;
    // Digits only but not numeric: the code is a text made of digits, which is the case where
    // filling to the mask applies.
    Constantes::TFormatoDoCodigo formato;
    formato.Tamanho = 4;
    formato.Mascara = QStringLiteral("9999");
    formato.SoNumeros = true;
    formato.Numerico = false;
    Constantes::FormatoDoCliente = formato;
    Constantes::FormatoDoFornecedor = formato;
    // Longer numbers keep their last digits, as the mask shows them: 12345 reads 2345.
    const std::vector<std::pair<const char *, const char *>> casos = {
        {"12", "12|JOAO"}, {"12345", "2345|ZECA"}, {"/12345", "12345|LONGO"}, {"/12", "12|JOAO"}};
    Linha linha(QStringLiteral("Cliente"));
    for (const auto &[texto, esperado] : casos) {
        QVariant resultado;
        ClienteSetText(nullptr, linha.codigo(), u8(texto), true, {}, {}, {}, u8("Código"), resultado);
        EXPECT_EQ(linha.valores(), u8(esperado)) << texto;
    }
    // The same rule for suppliers; a name is not a code.
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome) VALUES (11000, 'LONGE')"));
    // 21000 is cut to 1000, which no supplier has. The "1000|~" entry therefore marks the case
    // that must fail, and the message must quote the 21000 that was typed and not the shortened
    // code.
    Linha fornecedor(QStringLiteral("Fornecedor"));
    for (const auto &[texto, esperado] : std::vector<std::pair<const char *, const char *>>{
             {"11", "11|ATACADO"}, {"21000", "1000|~"}, {"/11000", "11000|LONGE"}}) {
        QVariant resultado;
        QString erro;
        try {
            FornecedorSetText(nullptr, fornecedor.codigo(), u8(texto), {}, resultado);
        } catch (const Exception &e) {
            erro = e.message();
        }
        if (QString(u8(esperado)) == u"1000|~")
            EXPECT_EQ(erro, u8("Fornecedor '21000' não encontrado."));
        else
            EXPECT_EQ(fornecedor.valores(), u8(esperado)) << texto;
    }
}

// Here no field is written: the handler is called with a null field and false, and its answer
// comes back in resultado alone.
TEST_P(FuncoesBuscaFavorecidosDb, CustomerKeyFieldsAndFiltersReadTheRegisterDirectly)
{
    if (!Pronto()) return;
    QVariant resultado;
    // Not writing the field: the result alone, in the fields asked for.
    ClienteSetText(nullptr, nullptr, QStringLiteral("12"), false, u8("Ativo = 1"), u8("Nome;Telefones"), {},
                   u8("Código"), resultado);
    // The values come in the order of the requested list, Nome then Telefones, without the code.
    EXPECT_EQ(resultado.toList(), (QVariantList{u8("JOAO"), u8("(11) 3333-4444")}));
    // A filter that leaves the code out is a miss.
    EXPECT_THROW(ClienteSetText(nullptr, nullptr, QStringLiteral("12"), false, u8("Nome = 'ANA'"), {}, {},
                                u8("Código"), resultado),
                 Exception);
    // A key field matching several rows gives Nulls without an error.
    conn().Execute(u8("UPDATE Clientes SET Apelido = 'X-1' WHERE Código IN (14, 15)"));
    // Customers 14 and 15 both have X-1. An ambiguous key gives one Null for each of the three
    // default result fields, so the caller must test for Null as well as catch the exception.
    ClienteSetText(nullptr, nullptr, QStringLiteral("X-1"), false, {}, {}, {}, QStringLiteral("Apelido"), resultado);
    EXPECT_EQ(resultado.toList(), (QVariantList{Funcoes::VarNull(), Funcoes::VarNull(), Funcoes::VarNull()}));
    // The doubled quote is SQL's way to store O'K-1. The search below is typed with a single
    // quote, so the handler has to quote it itself to find BIA.
    conn().Execute(u8("UPDATE Clientes SET Apelido = 'O''K-1' WHERE Código = 15"));
    ClienteSetText(nullptr, nullptr, QStringLiteral("O'K-1"), false, {}, {}, {}, QStringLiteral("Apelido"),
                   resultado);
    EXPECT_EQ(resultado.toList().value(1).toString(), QStringLiteral("BIA"));
}

// While a lookup is open, a second entry into the same field clears the code and resolves nothing.
// The outer call then writes the operator's choice, so the inner text cannot overwrite it.
TEST_P(FuncoesBuscaFavorecidosDb, ALookupThatReentersTheFieldOnlyClearsIt)
{
    if (!Pronto()) return;
    Linha linha(QStringLiteral("Cliente"));
    linha.anterior();
    // The dialog writes the control's text, which runs the handler again inside the first.
    QString durante;
    // Types 15, a customer that exists, so the cleared field seen in durante comes from the
    // re-entry and not from a failed search.
    reentra = [&] {
        QVariant interno;
        ClienteSetText(nullptr, linha.codigo(), QStringLiteral("15"), true, {}, {}, {}, u8("Código"), interno);
        durante = linha.valores();
    };
    escolha = 14;
    QVariant resultado;
    ClienteSetText(nullptr, linha.codigo(), QStringLiteral("ana"), true, {}, {}, {}, u8("Código"), resultado);
    // Only the code was cleared; the name keeps its earlier value until the outer call writes
    // both.
    EXPECT_EQ(durante, QStringLiteral("~|ANTERIOR"));
    EXPECT_EQ(linha.valores(), QStringLiteral("14|ANA"));
    // An entry that failed leaves no entry in progress behind.
    reentra = nullptr;
    escolha = -1;
    EXPECT_THROW(ClienteSetText(nullptr, linha.codigo(), QStringLiteral("zz"), true, {}, {}, {}, u8("Código"),
                                resultado),
                 Exception);
    // If the failed entry were still marked as in progress, this one would count as a re-entry and
    // clear the field instead of finding JOAO.
    ClienteSetText(nullptr, linha.codigo(), QStringLiteral("12"), true, {}, {}, {}, u8("Código"), resultado);
    EXPECT_EQ(linha.valores(), QStringLiteral("12|JOAO"));
}

TEST_P(FuncoesBuscaFavorecidosDb, SupplierTextsResolveByCodeOrName)
{
    if (!Pronto()) return;
    struct Caso {
        const char *texto;
        qint64 escolha;
        const char *esperado;
        const char *busca;
        bool erro;
    };
    // As for customers, a code resolves directly and a name opens the lookup, here with the
    // caller's filter passed on unchanged. The difference is "*": cancelled, it is an error that
    // keeps the earlier supplier, where the customer's field is emptied.
    const std::vector<Caso> casos = {
        {"10", -1, "10|DISTRIBUIDORA", nullptr, false},
        {"/11", -1, "11|ATACADO", nullptr, false},
        {"99", -1, "1|ANTERIOR", nullptr, true},
        {"atac", 11, "11|ATACADO", "atac", false},
        {"nada", -1, "1|ANTERIOR", "nada", true},
        {"*", -1, "1|ANTERIOR", "", true},
    };
    Linha linha(QStringLiteral("Fornecedor"));
    for (const Caso &c : casos) {
        linha.anterior();
        consultas.clear();
        escolha = c.escolha;
        QVariant resultado;
        QString erro;
        try {
            FornecedorSetText(nullptr, linha.codigo(), u8(c.texto), u8("Ativo = 1"), resultado);
        } catch (const Exception &e) {
            erro = e.message();
        }
        EXPECT_EQ(erro, c.erro ? u8("Fornecedor '%1' não encontrado.").arg(u8(c.texto)) : QString()) << c.texto;
        EXPECT_EQ(linha.valores(), u8(c.esperado)) << c.texto;
        if (!c.busca) {
            EXPECT_TRUE(consultas.empty()) << c.texto;
        } else if (consultas.size() != 1) {
            ADD_FAILURE() << c.texto << ": " << consultas.size() << " lookups";
        } else {
            EXPECT_EQ(consultas[0].table, QStringLiteral("Fornecedores"));
            EXPECT_EQ(consultas[0].text, u8(c.busca));
            EXPECT_EQ(consultas[0].filter, QStringLiteral("Ativo = 1"));
            EXPECT_EQ(consultas[0].classe, ClasseDosFornecedores);
        }
    }
}

// The two fields start differently: cliente has a list of accepted characters and no handler,
// outro has a handler and no list. Preparing them must add what is missing and keep what is there.
TEST_P(FuncoesBuscaFavorecidosDb, PreparedCodeFieldsAcceptNamesAndGetTheModuleHandlers)
{
    if (!Pronto()) return;
    int chamadas = 0;
    ModuloClienteSetText = [&](TField *, const QString &) { ++chamadas; };
    ModuloClienteGetText = [&](TField *, QString &, bool) { ++chamadas; };
    TMemTable tabela;
    tabela.AddFieldDef(QStringLiteral("Cliente"), TFieldType::Integer);
    tabela.AddFieldDef(QStringLiteral("Outro"), TFieldType::Integer);
    tabela.CreateDataSet();
    TField *cliente = tabela.FieldByName(QStringLiteral("Cliente"));
    TField *outro = tabela.FieldByName(QStringLiteral("Outro"));
    // Digits alone would block a typed name, so the preparation has to extend this list for "joao"
    // below to be accepted.
    cliente->ValidChars = QStringLiteral("0123456789");
    bool proprio = false;
    outro->OnSetText = [&](TField *, const QString &) { proprio = true; };
    SetFieldCliente(cliente);
    SetFieldCliente(outro);
    // A null field is accepted and ignored, so a caller need not check that the field exists.
    SetFieldCliente(nullptr);
    // Bit 0 of Tag is set on a prepared field; the test masks it, so other bits may hold other
    // things.
    EXPECT_EQ(cliente->Tag & 1, 1);
    EXPECT_EQ(cliente->Alignment, Constantes::FormatoDoCliente.SoNumeros ? Qt::Alignment(Qt::AlignRight)
                                                                         : Qt::Alignment(Qt::AlignLeft));
    // Its own list, or, on a numeric field without one (which takes only numbers), all.
    for (QChar c : u8(" aZé/-*")) {
        EXPECT_TRUE(cliente->ValidChars.contains(c)) << QString(c).toStdString();
        EXPECT_TRUE(outro->ValidChars.contains(c)) << QString(c).toStdString();
    }
    tabela.Append();
    // One SetText and one OnGetText on cliente give the two calls counted below, so both module
    // handlers were installed.
    cliente->SetText(QStringLiteral("joao"));
    QString texto;
    cliente->OnGetText(cliente, texto, true);
    EXPECT_EQ(chamadas, 2);
    // Its own handler runs, so the preparation did not replace it.
    outro->SetText(QStringLiteral("1"));
    EXPECT_TRUE(proprio);
}

TEST_P(FuncoesBuscaFavorecidosDb, SessionListsAndLookupCodes)
{
    if (!Pronto()) return;
    TMemTable tabela;
    tabela.AddFieldDef(u8("Sessões"), TFieldType::String, 100);
    tabela.AddFieldDef(QStringLiteral("Codigo"), TFieldType::Integer);
    tabela.CreateDataSet();
    tabela.Append();
    TField *sessoes = tabela.Fields().at(0);
    struct Caso {
        const char *digitado, *guardado, *mostrado;
    };
    // Blanks are dropped when storing, and each code is shown filled to five digits and grouped:
    // 23 reads 00.023 and 123456 reads 123.456. A part that is not a number is stored as typed but
    // shown as 00.000. An empty text stores Null.
    for (const Caso &c : std::vector<Caso>{{"1, 23", "1,23", "00.001, 00.023"},
                                           {"1,23", "1,23", "00.001, 00.023"},
                                           {"123456", "123456", "123.456"},
                                           {"7, x", "7,x", "00.007, 00.000"},
                                           {"", "~", ""}}) {
        SessaoSetText(sessoes, u8(c.digitado));
        EXPECT_EQ(sessoes->IsNull() ? QStringLiteral("~") : sessoes->AsString(), u8(c.guardado)) << c.digitado;
        QString texto;
        SessaoGetText(sessoes, texto, true);
        EXPECT_EQ(texto, u8(c.mostrado)) << c.digitado;
        // With false the text is the stored one, without grouping, so that what is offered for
        // editing can be stored again unchanged.
        SessaoGetText(sessoes, texto, false);
        EXPECT_EQ(texto, sessoes->AsString()) << c.digitado;
    }
    TField *codigo = tabela.Fields().at(1);
    // Blanks around the number are ignored, and an empty text clears the field to Null and does
    // not store 0.
    LookupSetText(codigo, QStringLiteral(" 42 "));
    EXPECT_EQ(codigo->AsInteger(), 42);
    LookupSetText(codigo, QString());
    EXPECT_TRUE(codigo->IsNull());
}

INSTANTIATE_ENGINES(FuncoesBuscaFavorecidosDb);
