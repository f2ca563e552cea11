// Products typed into a code field: codes, quantity prefixes, in-house and supplier bar codes,
// scale labels by weight and by price, supplier references, the description search and its
// cancel, the checks of each purpose and the price, quantity, bar code, reference and stock
// balance fields of the row.

#include "TestHelpers.h"
#include "RecordsDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <gtest/gtest.h>

using namespace FuncoesBusca;

namespace {

const QString NaoEncontrado7890 = u8("Desculpe, produto '7890000000000' não encontrado.\r\n\r\n"
                                     "Por favor, informe um produto válido.");

// An order line as the forms hold one: the product field, its description shown by a control,
// and the neighbouring fields the entry fills.
struct Linha {
    TMemTable tabela;
    QObject controle;   // the control that shows the description
    Linha()
    {
        tabela.AddFieldDef(QStringLiteral("Produto"), TFieldType::Integer);
        tabela.AddFieldDef(u8("Descrição"), TFieldType::String, 50);
        tabela.AddFieldDef(QStringLiteral("Tipo"), TFieldType::String, 1);
        tabela.AddFieldDef(QStringLiteral("UN"), TFieldType::String, 2);
        tabela.AddFieldDef(QStringLiteral("UNFator"), TFieldType::Float);
        tabela.AddFieldDef(u8("Preço"), TFieldType::Currency);
        tabela.AddFieldDef(QStringLiteral("Qde"), TFieldType::Float);
        tabela.AddFieldDef(u8("PreçoTotal"), TFieldType::Currency);
        tabela.AddFieldDef(u8("CódigoDeBarras"), TFieldType::LargeInt);
        tabela.AddFieldDef(u8("Referência"), TFieldType::String, 20);
        tabela.AddFieldDef(QStringLiteral("Saldo"), TFieldType::Float);
        tabela.CreateDataSet();
        tabela.Append();
        tabela.Post();
    }
    TField *campo(const char *nome) const { return tabela.FieldByName(u8(nome)); }
    // The row as it stood before the entry: another product, already on the line.
    void anterior()
    {
        tabela.Edit();
        for (TField *f : tabela.Fields()) f->Clear();
        campo("Produto")->SetAsInteger(1);
        campo("Descrição")->SetAsString(QStringLiteral("ANTERIOR"));
        campo("Qde")->SetAsFloat(7);
        tabela.Post();
    }
    // Produto|Descrição|Qde|Preço|PreçoTotal|CódigoDeBarras, Null as "~".
    QString valores() const
    {
        QStringList partes;
        for (const char *nome : {"Produto", "Descrição", "Qde", "Preço", "PreçoTotal", "CódigoDeBarras"}) {
            TField *f = campo(nome);
            partes << (f->IsNull() ? QStringLiteral("~") : f->AsString());
        }
        return partes.join(u'|');
    }
};

struct Consulta {
    QString texto, filtro, resultado, rotulos, classe;
    QList<qint64> linhas;   // the products the filter lets through
};

} // namespace

class FuncoesBuscaProdutosDb : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        ScriptedMessageBoxes::current().clear();
        conn().Execute(QStringLiteral("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"));
        conn().Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome) VALUES (10, 'DISTRIBUIDORA')"));
        conn().Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome) VALUES (11, 'ATACADO')"));
        struct P {
            int codigo;
            const char *descricao, *tipo, *une;
            int status;
            const char *compra, *venda, *venda2, *venda3;
            int ativo;
        };
        const P produtos[] = {
            {1254, "CHOPE", "P", "UN", 0, "3.5", "8", "9", "10", 1},
            {1300, "QUEIJO", "P", "KG", 0, "20", "40", "NULL", "NULL", 1},
            {1301, "PRESUNTO", "P", "UN", 512, "15", "30", "NULL", "NULL", 1},
            {1302, "PAO", "P", "UN", 0, "0.2", "0.5", "NULL", "NULL", 1},
            {1400, "PORCAO", "C", "UN", 0, "0", "25", "NULL", "NULL", 1},
            {1500, "COCA LATA", "P", "UN", 0, "2", "5", "NULL", "NULL", 1},
            {1501, "GUARANA LATA", "P", "UN", 0, "2", "5", "NULL", "NULL", 1},
            {1502, "SODA LATA", "P", "UN", 0, "2", "5", "NULL", "NULL", 1},
            {1600, "VELHO", "P", "UN", 0, "1", "2", "NULL", "NULL", 0},
        };
        for (const P &p : produtos)
            conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Status, "
                              "PreçoDeCompra, PreçoDeVenda, PreçoDeVenda2, PreçoDeVenda3, Ativo) "
                              "VALUES (%1, '%2', '%3', 1, '%4', '%4', %5, %6, %7, %8, %9, %10)")
                               .arg(p.codigo)
                               .arg(u8(p.descricao), u8(p.tipo), u8(p.une))
                               .arg(p.status)
                               .arg(u8(p.compra), u8(p.venda), u8(p.venda2), u8(p.venda3))
                               .arg(p.ativo));
        for (const char *sql : {
                 "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, CódigoDeBarras, Referência) "
                 "VALUES (1500, 10, 7891000000001, 'CL-350')",
                 "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, CódigoDeBarras, Referência) "
                 "VALUES (1501, 10, 7892000000002, 'O''K1')",
                 "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, CódigoDeBarras, Referência) "
                 "VALUES (1502, 11, 7892000000002, 'O''K1')",
                 // the recipe is two chopes
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES (1400, 1254, 2)",
             })
            conn().Execute(u8(sql));

        FieldForControl = [this](QObject *c) -> TField * {
            return c == &linha.controle ? linha.campo("Descrição") : nullptr;
        };
        // The operator's choice: the product escolha when the filter lets it through, else none.
        LookupDialog = [this](QObject *, const QString &table, const QString &searchField, const QString &text,
                              const QString &resultFields, const QString &, const QString &labels,
                              const QString &filter, const QString &formClass) -> QVariant {
            EXPECT_EQ(table, QStringLiteral("Produtos"));
            EXPECT_EQ(searchField, u8("Descrição"));
            Consulta c{text, filter, resultFields, labels, formClass, {}};
            // The filter is run as the dialog runs it: a quote typed by the operator must not
            // break it.
            DataBase::TConsultaAvulsa q(u8("SELECT Código FROM Produtos")
                                        + (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter)
                                        + u8(" ORDER BY Código"));
            for (q->First(); !q->Eof(); q->Next()) c.linhas << q->Fields().first()->AsLargeInt();
            consultas.push_back(c);
            if (escolha == 0 || !c.linhas.contains(escolha)) return Funcoes::VarNull();
            return DataBase::LookupQuery(QStringLiteral("Produtos"), u8("Código"), escolha, resultFields);
        };
        Configura("PreçosDeVenda", "2");
    }
    void TearDown() override
    {
        LookupDialog = nullptr;
        FieldForControl = nullptr;
        Funcoes::ResetConfig();
        RecordsDatabaseTest::TearDown();
    }
    static void Configura(const char *nome, const QString &valor)
    {
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8(nome), valor);
        Funcoes::ResetConfig();
    }
    static void Configura(const char *nome, int valor)
    {
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8(nome), valor);
        Funcoes::ResetConfig();
    }
    void digita(const QString &texto, quint8 finalidade, qint16 nivel = 0, qint16 unidade = 0)
    {
        ProdutoSetText2(linha.campo("Produto"), texto, &linha.controle, finalidade, 0, false, nivel, false, unidade,
                        0);
    }

    Linha linha;
    qint64 escolha = 0;
    std::vector<Consulta> consultas;
};

TEST_P(FuncoesBuscaProdutosDb, TypedTextsResolveIntoTheLine)
{
    if (!Pronto()) return;
    struct Caso {
        const char *texto;
        quint8 finalidade;
        qint16 nivel;
        int interno;           // the in-house bar code setting
        qint64 escolha;        // the operator's choice in the lookup (0 cancels)
        const char *esperado;  // Produto|Descrição|Qde|Preço|PreçoTotal|CódigoDeBarras
        const char *busca;     // the lookup's search text; nullptr: no lookup
        const char *erro;      // nullptr: none
    };
    const char *semBusca = nullptr;
    const std::vector<Caso> casos = {
        // codes and quantity prefixes (price level 0: PreçoDeVenda)
        {"1254", fiVenda, 0, 0, 0, "1254|CHOPE|~|8|~|~", semBusca, nullptr},
        {"5*1254", fiVenda, 0, 0, 0, "1254|CHOPE|5|8|~|~", semBusca, nullptr},
        {"0,5*1254", fiVenda, 0, 0, 0, "1254|CHOPE|0,5|8|~|~", semBusca, nullptr},
        {"/1254", fiVenda, 0, 0, 0, "1254|CHOPE|~|8|~|~", semBusca, nullptr},
        // price tables: two on this site, so level 3 falls back to PreçoDeVenda
        {"1254", fiVenda, 2, 0, 0, "1254|CHOPE|~|9|~|~", semBusca, nullptr},
        {"1254", fiVenda, 3, 0, 0, "1254|CHOPE|~|8|~|~", semBusca, nullptr},
        {"1254", fiCompra, 0, 0, 0, "1254|CHOPE|~|3,5|~|~", semBusca, nullptr},
        // description searches: a cancel changes nothing; a choice is taken
        {"*1254", fiVenda, 0, 0, 0, "1|ANTERIOR|7|~|~|~", "*1254", nullptr},
        {"coca lata", fiVenda, 0, 0, 0, "1|ANTERIOR|7|~|~|~", "coca lata", nullptr},
        {"coca", fiVenda, 0, 0, 1500, "1500|COCA LATA|~|5|~|~", "coca", nullptr},
        {"2*coca", fiVenda, 0, 0, 1500, "1500|COCA LATA|2|5|~|~", "coca", nullptr},
        // supplier bar codes: once, twice (restricted lookup), nowhere
        {"7891000000001", fiVenda, 0, 0, 0, "1500|COCA LATA|~|5|~|7891000000001", semBusca, nullptr},
        {"7892000000002", fiVenda, 0, 0, 1502, "1502|SODA LATA|~|5|~|7892000000002", "", nullptr},
        {"7892000000002", fiVenda, 0, 0, 0, "1|ANTERIOR|7|~|~|~", "", nullptr},
        {"7890000000000", fiVenda, 0, 0, 0, "~|~|7|~|~|~", semBusca, "7890"},
        {"7890000000000", fiDescricao, 0, 0, 0, "~|~|7|~|~|~", semBusca, nullptr},
        // a prefix forces the supplier search: no scale label, and small numbers are codes
        {".7891000000001", fiVenda, 0, 0, 0, "1500|COCA LATA|~|5|~|7891000000001", semBusca, nullptr},
        {",1254", fiVenda, 0, 0, 0, "1254|CHOPE|~|8|~|1254", semBusca, nullptr},
        // in-house labels: product, weight (KG or Status 512), count, price
        {"2900000012549", fiVenda, 0, 0, 0, "1254|CHOPE|~|8|~|2900000012549", semBusca, nullptr},
        {"2001300012505", fiVenda, 0, 0, 0, "1300|QUEIJO|1,25|40|~|2001300012505", semBusca, nullptr},
        {"2001301005004", fiVenda, 0, 0, 0, "1301|PRESUNTO|0,5|30|~|2001301005004", semBusca, nullptr},
        {"2001302000030", fiVenda, 0, 0, 0, "1302|PAO|3|0,5|~|2001302000030", semBusca, nullptr},
        {"2101254012345", fiVenda, 0, 0, 0, "1254|CHOPE|~|8|~|2101254012345", semBusca, nullptr},
        {"2013000012505", fiVenda, 0, 4, 0, "1300|QUEIJO|1,25|40|~|2013000012505", semBusca, nullptr},
        {"2001300019995", fiVenda, 0, 8, 0, "1300|QUEIJO|0,499|40|19,99|2001300019995", semBusca, nullptr},
        // supplier references: as typed, "-" in upper case, twice, and a quote
        {"CL-350", fiVenda, 0, 0, 0, "1500|COCA LATA|~|5|~|~", semBusca, nullptr},
        {"-cl-350", fiVenda, 0, 0, 0, "1500|COCA LATA|~|5|~|~", semBusca, nullptr},
        {"-o'k1", fiVenda, 0, 0, 1501, "1501|GUARANA LATA|~|5|~|~", "", nullptr},
        {"-AB'C9", fiVenda, 0, 0, 0, "~|~|7|~|~|~", semBusca, "Desculpe, produto '-AB'C9' não encontrado.\r\n\r\n"
                                                               "Por favor, informe um produto válido."},
        // the checks of each purpose
        {"1400", fiCotacao, 0, 0, 0, "1400|PORCAO|7|~|~|~", semBusca,
         "Desculpe, este produto não possui controle de estoque."},
        {"1400", fiSaida, 0, 0, 0, "1400|PORCAO|~|7|~|~", semBusca, nullptr},
        // other purposes take the cost price; a stock count at price level 2 the sale price
        {"1254", fiSaida, 0, 0, 0, "1254|CHOPE|~|3,5|~|~", semBusca, nullptr},
        {"1254", fiBalanco, 0, 0, 0, "1254|CHOPE|~|3,5|~|~", semBusca, nullptr},
        {"1254", fiBalanco, 2, 0, 0, "1254|CHOPE|~|8|~|~", semBusca, nullptr},
        {"1600", fiVenda, 0, 0, 0, "1600|VELHO|7|~|~|~", semBusca,
         "Desculpe, o produto informado está inativo, não podem ser efetuados lançamentos para ele."},
    };
    for (const Caso &c : casos) {
        const QString texto = u8(c.texto);
        const std::string nome = c.texto + std::string(" purpose ") + std::to_string(c.finalidade) + " level " +
                                 std::to_string(c.nivel);
        Configura("CódigoDeBarrasInterno", c.interno);
        linha.anterior();
        consultas.clear();
        escolha = c.escolha;
        QString erro;
        try {
            digita(texto, c.finalidade, c.nivel);
        } catch (const Exception &e) {
            erro = e.message();
        }
        const QString esperado = !c.erro ? QString() : QString(u8(c.erro)) == u"7890" ? NaoEncontrado7890 : u8(c.erro);
        EXPECT_EQ(erro, esperado) << nome;
        EXPECT_EQ(linha.valores(), u8(c.esperado)) << nome;
        if (!c.busca) {
            EXPECT_TRUE(consultas.empty()) << nome;
        } else if (consultas.size() != 1) {
            ADD_FAILURE() << nome << ": " << consultas.size() << " lookups";
        } else {
            EXPECT_EQ(consultas[0].texto, u8(c.busca)) << nome;
            EXPECT_EQ(consultas[0].classe, ClasseDosProdutos) << nome;
            // A search by description lists every available product; the bar code or reference
            // found twice only the products it belongs to.
            if (QString(u8(c.busca)).isEmpty())
                EXPECT_EQ(consultas[0].linhas.size(), 2) << nome;
            else
                EXPECT_GE(consultas[0].linhas.size(), 8) << nome;
        }
        EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << nome;
    }
}

// A NUL inside a typed supplier reference is refused as a bound value is, naming the field,
// whether the reference would be found once or twice; the line stays as it was.
TEST_P(FuncoesBuscaProdutosDb, ANulInAReferenceIsRefusedNamingTheField)
{
    if (!Pronto()) return;
    for (const QString &texto : {QStringLiteral("-CL") + QChar(0) + QStringLiteral("350"), QStringLiteral("O'K1") + QChar(0)}) {
        linha.anterior();
        consultas.clear();
        EXPECT_EQ(MessageOf([&] { digita(texto, fiVenda); }),
                  u8("Desculpe, o valor de Referência tem um caractere nulo (código 0), que o banco de dados não guarda.\n"
                     "Apague esse caractere e grave de novo."));
        EXPECT_EQ(linha.valores(), QStringLiteral("1|ANTERIOR|7|~|~|~"));
        EXPECT_TRUE(consultas.empty());
    }
}

TEST_P(FuncoesBuscaProdutosDb, AQuantityPrefixThatIsNoNumberIsAConversionError)
{
    if (!Pronto()) return;
    linha.anterior();
    try {
        digita(QStringLiteral("x*1254"), fiVenda);
        ADD_FAILURE() << "accepted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), u8("'x' não é um número válido."));
    }
    EXPECT_EQ(linha.valores(), QStringLiteral("1|ANTERIOR|7|~|~|~"));
}

TEST_P(FuncoesBuscaProdutosDb, TheLookupFilterFollowsThePurpose)
{
    if (!Pronto()) return;
    conn().Execute(u8("UPDATE Produtos SET Disponível = 0 WHERE Código = 1501"));
    conn().Execute(u8("UPDATE Produtos SET Tipo = 'F' WHERE Código = 1502"));
    struct Caso {
        quint8 finalidade, produzido;
        qint16 nivel;
        const char *filtroExtra;
        QList<qint64> linhas;
        const char *resultado;
    };
    const std::vector<Caso> casos = {
        {fiDescricao, 0, 0, "", {1254, 1300, 1301, 1302, 1400, 1500, 1501, 1502, 1600}, "Código;Descrição;Tipo"},
        {fiVenda, 0, 2, "", {1254, 1300, 1301, 1302, 1400, 1500, 1502}, "Código;Descrição;PreçoDeVenda2;Comentários"},
        {fiVenda, 0, 3, "", {1254, 1300, 1301, 1302, 1400, 1500, 1502}, "Código;Descrição;PreçoDeVenda;Comentários"},
        {fiFabricacao, 1, 0, "", {1502}, "Código;Descrição;Tipo;PreçoDeCompra;Comentários"},
        {fiFabricacao, 0, 0, "Código > 1400", {1500, 1501, 1502}, "Código;Descrição;Tipo;PreçoDeCompra;Comentários"},
    };
    for (const Caso &c : casos) {
        consultas.clear();
        ProdutoSetText2(linha.campo("Produto"), QStringLiteral("lata"), &linha.controle, c.finalidade, c.produzido,
                        false, c.nivel, false, 0, 0, u8(c.filtroExtra));
        ASSERT_EQ(consultas.size(), 1u);
        EXPECT_EQ(consultas[0].linhas, c.linhas) << int(c.finalidade) << " " << c.filtroExtra;
        EXPECT_EQ(consultas[0].resultado, u8(c.resultado)) << int(c.finalidade);
    }
    EXPECT_EQ(consultas[0].rotulos, u8("Descrição:\"DW=40\";Código:\"DW=9;DF=#0000\";Tipo;Preço;Comentários"));
}

TEST_P(FuncoesBuscaProdutosDb, StockBalanceAndReferenceFillTheirFields)
{
    if (!Pronto()) return;
    Configura("ControlaEstoque", 1);
    Configura("UsaReferência", 1);
    // One reference for 1500 is kept; two for the same product say nothing.
    conn().Execute(u8("INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, Referência) VALUES (1254, 10, 'A1')"));
    conn().Execute(u8("INSERT INTO Produtos_Fornecedores (Produto, Fornecedor, Referência) VALUES (1254, 11, 'B2')"));
    // Ten in stock at branch 1 since last month, which is closed.
    const QDate mes = QDate::currentDate().addMonths(-1);
    const int periodo = mes.year() * 10000 + mes.month() * 100;
    conn().Execute(u8("INSERT INTO Períodos (Código) VALUES (:P)"), {periodo});
    conn().Execute(u8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) "
                      "VALUES (1500, :P, 1, 0, 10)"), {periodo});
    linha.anterior();
    digita(QStringLiteral("7891000000001"), fiVenda, 0, 1);
    EXPECT_EQ(linha.campo("Referência")->AsString(), QStringLiteral("CL-350"));
    EXPECT_DOUBLE_EQ(linha.campo("Saldo")->AsFloat(), 10);
    linha.anterior();
    digita(QStringLiteral("1254"), fiVenda, 0, 1);
    EXPECT_TRUE(linha.campo("Referência")->IsNull());
    // Without a stock unit, or for a kind that keeps no stock, the balance is left alone.
    for (const char *texto : {"1500", "1400"}) {
        linha.anterior();
        linha.tabela.Edit();
        linha.campo("Saldo")->SetAsFloat(-3);
        linha.tabela.Post();
        digita(u8(texto), texto == std::string("1500") ? fiVenda : fiSaida, 0, texto == std::string("1500") ? 0 : 1);
        EXPECT_DOUBLE_EQ(linha.campo("Saldo")->AsFloat(), -3) << texto;
    }
}

// A database may map texts of its own to product codes through fn_Produtos_Codigo. Whether it
// exists is asked once per run, and a failing call does not stop the entry. SQLite has no
// stored functions to create from SQL, so this runs on PostgreSQL.
TEST_P(FuncoesBuscaProdutosDb, TheDatabasesOwnCodeFunctionIsAskedOnceAndItsFailureIgnored)
{
    if (!Pronto()) return;
    if (!isPostgres()) GTEST_SKIP() << "PostgreSQL only";
    const auto produto = [this](const char *texto) {
        linha.anterior();
        QString erro;
        try {
            digita(u8(texto), fiVenda);
        } catch (const Exception &e) {
            erro = e.message();
        }
        return erro.isEmpty() ? linha.campo("Produto")->AsString() : erro.section(u'\r', 0, 0);
    };
    const QString naoEncontrado = u8("Desculpe, produto 'ANTIGO9' não encontrado.");
    EXPECT_EQ(produto("ANTIGO9"), naoEncontrado);
    conn().Execute(u8("CREATE FUNCTION fn_Produtos_Codigo(texto text) RETURNS integer LANGUAGE sql AS "
                      "$$SELECT CASE WHEN texto = 'ANTIGO9' THEN 1254 WHEN texto = '1300' THEN -1 ELSE 0 END$$"));
    // Still the answer of the first question.
    EXPECT_EQ(produto("ANTIGO9"), naoEncontrado);
    FinalizaFuncoesBusca();
    EXPECT_EQ(produto("ANTIGO9"), QStringLiteral("1254"));
    EXPECT_EQ(produto("1300"), QStringLiteral("1300"));   // no code from the function: the usual rules
    EXPECT_EQ(produto("/1301"), QStringLiteral("1301"));
    conn().Execute(u8("DROP FUNCTION fn_Produtos_Codigo(text)"));
    EXPECT_EQ(produto("ANTIGO9"), naoEncontrado);
    EXPECT_EQ(produto("1254"), QStringLiteral("1254"));
}

INSTANTIATE_ENGINES(FuncoesBuscaProdutosDb);
