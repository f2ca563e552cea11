// Cached reference look-ups: one database read per record, the blank record for key 0, the
// reset orders and size limits of the caches, the defaults and fallbacks of the records, the
// failures, and Reload with its station message.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QObject>
#include <gtest/gtest.h>

using namespace FuncoesInfo;

namespace {

// The text uses a decimal comma, so "8,5" is the amount that the SQL in these tests writes as 8.5.
Currency money(const char *text) { return Currency::fromString(QString::fromUtf8(text)); }

} // namespace

TEST(FuncoesInfo, SubMascaraEscapesAllButTheDigits)
{
    // Each 9 becomes 0, any other character gets a backslash before it, and ";0;_" is added at the
    // end. So "99/99" gives 00\/00;0;_ and the letter in "A9" is escaped like a separator. An
    // empty mask stays empty, without the ending.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"", ""},
        {"99/99", "00\\/00;0;_"},
        {"9999.99", "0000\\.00;0;_"},
        {"9999 9999", "0000\\ 0000;0;_"},
        {"A9", "\\A0;0;_"},
    };
    for (const auto &[mask, edit] : cases) EXPECT_EQ(SubMascara(q(mask)), q(edit)) << mask;
}

// Shared ground for the look-up tests: a schema with one category. The caches and station hooks
// outlive a single test, so TearDown has to clear them, or one test would answer from the records
// of another.
class FuncoesInfoDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        // Category 1 is the one that the products inserted in these tests refer to.
        exec("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')");
    }
    void TearDown() override
    {
        // The trace, the main window and the messenger belong to the program, not to the fixture.
        // Tests give them lambdas and pointers to their own local variables, which are already
        // gone when TearDown runs, so they must be cleared before anything uses them again.
        TConnection::SetStatementTrace({});
        FinalizaFuncoesInfo();
        Funcoes::SetStationMainWindow(nullptr);
        Funcoes::SetStationMessenger({});
        SchemaDatabaseTest::TearDown();
    }
    void exec(const char *sql, const QVariantList &params = {}) { conn().Execute(q(sql), params); }
    // Pool slots are numbered from 1, so the loop includes PoolSize. Each comparison adds 1 for a
    // free slot and 0 for a used one.
    static int freeSlots()
    {
        int count = 0;
        for (int slot = 1; slot <= DataBase::PoolSize; ++slot) count += DataBase::PoolKind(slot) == DataBase::pkFree;
        return count;
    }
    // Fills just the columns the tests need. Category 1 must exist, which SetUp sees to.
    void addProduct(int code, const QString &description)
    {
        exec("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (:C, :D, 'P', 1, 'UN', 'UN')",
             {code, description});
    }
};

TEST_P(FuncoesInfoDb, ProductIsReadOnceAndKeyZeroNeverReachesTheDatabase)
{
    exec("INSERT INTO Observações (Código, Descrição) VALUES (3, 'SEM GELO')");
    exec("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, PreçoDeVenda3, "
         "Alíquota, Observação1, Observação8, Fracionado) "
         "VALUES (7, 'CHOPP', 'P', 1, 'CX', 'UN', 8.5, 12.25, 18, 3, 3, 1)");
    TInfoProduto p;
    // Two calls and one statement: the second answer comes from the cache.
    EXPECT_EQ(statements([&] {
                  GetInfoProduto(7, p);
                  GetInfoProduto(7, p);
              }),
              1);
    EXPECT_EQ(p.Codigo, 7);
    EXPECT_EQ(p.Descricao, q("CHOPP"));
    EXPECT_EQ(p.UNA, q("CX"));
    // The insert names neither UNAFator, Tributacao, Ativo nor Disponivel. These checks fix what a
    // product shows when nobody entered them.
    EXPECT_EQ(p.UNAFator, 1.0);
    EXPECT_EQ(p.Tributacao, q("I"));
    EXPECT_TRUE(p.Ativo && p.Disponivel && p.Fracionado);
    EXPECT_FALSE(p.Comissionado);
    EXPECT_EQ(p.PrecoDeVenda, money("8,5"));
    EXPECT_EQ(p.PrecoDeVenda3, money("12,25"));
    // Prices 1 and 3 were given and 2 was not, so a price read from the neighbouring column would
    // show here. The observations do the same with 1 and 8 filled and 2 empty.
    EXPECT_EQ(p.PrecoDeVenda2, Currency());
    EXPECT_EQ(p.Aliquota, 18.0);
    EXPECT_EQ(p.Observacao1, 3);
    EXPECT_EQ(p.Observacao2, 0);
    EXPECT_EQ(p.Observacao8, 3);

    // Key 0 right after another code: the blank record, without the database.
    EXPECT_EQ(statements([&] { GetInfoProduto(0, p); }), 0);
    EXPECT_EQ(p.Codigo, 0);
    EXPECT_TRUE(p.Descricao.isEmpty());
    EXPECT_EQ(p.PrecoDeVenda, Currency());

    // A missing code is asked each time and gives the blank record.
    p.Descricao = q("sujo");
    EXPECT_EQ(statements([&] {
                  GetInfoProduto(99, p);
                  GetInfoProduto(99, p);
              }),
              2);
    EXPECT_EQ(p.Codigo, 0);
    EXPECT_TRUE(p.Descricao.isEmpty());

    // The cache answers until a negative key empties it; then the table is read again.
    exec("UPDATE Produtos SET Descrição = 'CHOPP 500' WHERE Código = 7");
    GetInfoProduto(7, p);
    EXPECT_EQ(p.Descricao, q("CHOPP"));
    // The reset order costs no statement and also hands back the blank record; only the next real
    // look-up goes to the table.
    EXPECT_EQ(statements([&] { GetInfoProduto(-1, p); }), 0);
    EXPECT_EQ(p.Codigo, 0);
    EXPECT_EQ(statements([&] { GetInfoProduto(7, p); }), 1);
    EXPECT_EQ(p.Descricao, q("CHOPP 500"));
}

// Beyond its limit (the blank element counted) a cache is emptied before the look-up, which
// still answers the record asked for.
TEST_P(FuncoesInfoDb, CachesAreEmptiedBeyondTheirLimits)
{
    // The 319 inserts (255 products and 16 rows in each of four tables) go in under a single
    // commit.
    conn().BeginTransaction();
    for (int i = 1; i <= 255; ++i) addProduct(i, QStringLiteral("P%1").arg(i));
    for (int i = 1; i <= 16; ++i) {
        exec("INSERT INTO Históricos (Código, Descrição, Nível) VALUES (:C, :D, '1')",
             {QStringLiteral("H%1").arg(i), QStringLiteral("HIST %1").arg(i)});
        exec("INSERT INTO Clientes (Código, Nome) VALUES (:C, :N)", {i, QStringLiteral("CLIENTE %1").arg(i)});
        exec("INSERT INTO Fornecedores (Código, Nome) VALUES (:C, :N)", {i, QStringLiteral("FORNECEDOR %1").arg(i)});
        exec("INSERT INTO Atendimentos (Unidade, Atendimento, Ambiente) VALUES (1, :A, 2)", {i});
    }
    conn().Commit();

    // One row for each kind of cache, so that the same steps run on all of them. The limit counts
    // the blank element, and ask returns a field of the answer by which a wrong or blank record
    // can be told from the right one.
    struct Kind {
        const char *what;
        int limit;
        std::function<QString(int)> ask;   // the key the answer carries
    };
    // Each lambda starts with a new record, so nothing can be left over from the call before. The
    // test inserts no connections from 1001 up and no product environments; these still fill their
    // caches, because both kinds keep an answer for a key without a row.
    const std::vector<Kind> kinds = {
        {"histories", 16, [](int i) { TInfoHistorico h; GetInfoHistorico(QStringLiteral("H%1").arg(i), h); return h.Codigo; }},
        {"customers", 16, [](int i) { TInfoFavorecido f; GetInfoCliente(QString::number(i), f); return f.Nome; }},
        {"suppliers", 16, [](int i) { TInfoFavorecido f; GetInfoFornecedor(i, f); return f.Nome; }},
        {"service numbers", 16, [](int i) { TInfoAtendimento a; GetInfoAtendimento(i, true, a); return QString::number(a.Atendimento); }},
        {"connections", 8, [](int i) { TInfoConexao c; GetInfoConexao(1000 + i, c); return QString::number(c.Codigo); }},
        {"products", 255, [](int i) { TInfoProduto p; GetInfoProduto(i, p); return p.Descricao; }},
        {"product environments", 255, [](int i) {
             TInfoProduto_Ambiente a;
             GetInfoProduto_Ambiente(i, 1, a);
             return QString::number(a.Produto);
         }},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.what);
        const QString first = k.ask(1);
        ASSERT_FALSE(first.isEmpty());
        // With a limit of 8 this loads keys 2 to 7. Together with key 1 and the blank element that
        // makes exactly 8.
        for (int i = 2; i < k.limit; ++i) k.ask(i);
        // limit - 1 records and the blank one: still within the limit
        EXPECT_EQ(statements([&] { EXPECT_EQ(k.ask(1), first); }), 0);
        // One key more puts the cache over its limit (9 elements for a limit of 8). Nothing is
        // dropped yet: the next look-up finds it too large and empties it first.
        k.ask(k.limit);
        // Key 1 was cached a moment ago, so a statement here proves the emptying. The check asks
        // for more than zero because the number of statements for one read is not what this test
        // fixes.
        EXPECT_GT(statements([&] { EXPECT_EQ(k.ask(1), first); }), 0);
        // After the emptying, the record just read is in the cache again.
        EXPECT_EQ(statements([&] { k.ask(1); }), 0);
    }
}

TEST_P(FuncoesInfoDb, PaymentFormsCompleteTheirSpecies)
{
    // The first fields are the columns as stored; especie and the names ending in Read, with
    // edicao, are what the look-up must make of them.
    struct Case {
        int code, especieColumn, troco, pendente;
        const char *sigla, *mascara;
        int especie;
        bool trocoRead, pendenteRead;
        const char *siglaRead, *edicao;
    };
    // A filled Espécie is used as it is, so form 6 takes species 1. With 0, forms 1, 3 and 9 are
    // their own species, while 5 gets none. Species 1 turns Troco on although the column holds 0,
    // and the empty Sigla of form 1 becomes the first five letters of DINHEIRO.
    const std::vector<Case> cases = {
        {1, 0, 0, 0, "", "", 1, true, false, "DINHE", ""},       // the first forms are their own species
        {3, 0, 0, 1, "CART", "9999 9999", 3, false, true, "CART", "0000\\ 0000;0;_"},
        {9, 0, 1, 0, "AD", "", 9, true, false, "AD", ""},
        {5, 0, 0, 0, "OUT", "", 0, false, false, "OUT", ""},     // not one of the first forms
        {6, 1, 0, 0, "DIN2", "99/99", 1, true, false, "DIN2", "00\\/00;0;_"},   // cash gives change
    };
    for (const Case &c : cases)
        exec("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco, Pendente, Máscara, ContaCorrente) "
             "VALUES (:C, :D, :S, :E, :T, :P, :M, NULL)",
             {c.code, c.code == 1 ? q("DINHEIRO") : QStringLiteral("FORMA %1").arg(c.code), q(c.sigla), c.especieColumn,
              c.troco, c.pendente, q(c.mascara)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TInfoFormaDePagamento f;
        GetInfoFormaDePagamento(qint16(c.code), f);
        EXPECT_EQ(f.Codigo, c.code);
        EXPECT_TRUE(f.Ativo);
        EXPECT_EQ(f.Especie, c.especie);
        // The short function must agree with the full record, since callers may use either.
        EXPECT_EQ(Especie(qint16(c.code)), c.especie);
        EXPECT_EQ(f.Troco, c.trocoRead);
        EXPECT_EQ(f.Pendente, c.pendenteRead);
        EXPECT_EQ(f.Sigla, q(c.siglaRead));
        // The stored mask is left as entered; the edit mask is a second field derived from it, in
        // the form SubMascara gives.
        EXPECT_EQ(f.Mascara, q(c.mascara));
        EXPECT_EQ(f.MascaraDeEdicao, q(c.edicao));
    }
}

TEST_P(FuncoesInfoDb, SimpleKindsReadTheirColumns)
{
    exec("INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAÚ')");
    // The parameters mix the three line endings on purpose: CR LF, a lone LF and a final lone CR.
    // Sigla is empty here and Null in the sector below, to cover both ways of having none.
    exec("INSERT INTO ContasCorrentes (Código, Descrição, Sigla, Tipo, Banco, Agência, Conta, Parâmetros) "
         "VALUES (2, 'CONTA MOVIMENTO', '', 'B', 341, 123, 45678, :P)",
         {q("CONVÊNIO=1\r\nCARTEIRA=9\nLAYOUT=240\r")});
    exec("INSERT INTO Setores (Código, Descrição, Sigla) VALUES (4, 'COZINHA', NULL)");
    exec("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (3, 'BAR', 'file:/tmp/bar')");
    exec("INSERT INTO TiposDeOcorrência (Código, Descrição, Tipo, Agendar) VALUES (8, 'VISITA', 30, 1)");

    TInfoContaCorrente c;
    GetInfoContaCorrente(2, c);
    // Without a Sigla the first five letters of the description serve, so "CONTA MOVIMENTO" gives
    // CONTA and "COZINHA" gives COZIN.
    EXPECT_EQ(c.Sigla, q("CONTA"));
    EXPECT_EQ(c.Banco, 341);
    EXPECT_EQ(c.Agencia, 123);
    EXPECT_EQ(c.Conta, 45678);
    EXPECT_TRUE(c.Proprietario.isEmpty());
    // Each line ending turns into one semicolon, with CR LF counted once. A separate replacement
    // of CR and LF would give two after the first item.
    EXPECT_EQ(c.Parametros, q("CONVÊNIO=1;CARTEIRA=9;LAYOUT=240;"));
    TInfoBanco b;
    GetInfoBanco(341, b);
    EXPECT_EQ(b.Descricao, q("ITAÚ"));
    TInfoSetor s;
    GetInfoSetor(4, s);
    EXPECT_EQ(s.Sigla, q("COZIN"));
    TInfoImpressora i;
    GetInfoImpressora(3, i);
    EXPECT_EQ(i.Configuracao, q("file:/tmp/bar"));
    TInfoComputador pc;
    GetInfoComputador(1, pc);
    EXPECT_EQ(pc.Computador, q("ESTACAO1"));
    EXPECT_EQ(pc.Unidade, 1);
    TInfoTipoDeOcorrencia o;
    GetInfoTipoDeOcorrencia(8, o);
    EXPECT_EQ(o.Tipo, 30);
    EXPECT_TRUE(o.Agendar);

    // A connection is cached with its user; one without a row is cached too, blank.
    exec("INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (5, 'MARIA', 1)");
    // No WHERE is needed: the session's own connection must be among the rows, and it is the one
    // read next.
    exec("UPDATE Conexões SET Usuário = 5");
    TInfoConexao x;
    GetInfoConexao(Funcoes::InfoSessao().Sessao, x);
    EXPECT_EQ(x.Codigo, Funcoes::InfoSessao().Sessao);
    EXPECT_EQ(x.Usuario, q("5"));
    EXPECT_EQ(x.Usuario_Nome, q("MARIA"));
    EXPECT_EQ(x.Computador, 1);
    // Unlike a missing product, a missing connection is kept: two calls cost one statement. The
    // record carries the number asked for and leaves the rest blank.
    EXPECT_EQ(statements([&] { GetInfoConexao(777, x); GetInfoConexao(777, x); }), 1);
    EXPECT_EQ(x.Codigo, 777);
    EXPECT_TRUE(x.Usuario.isEmpty());
}

TEST_P(FuncoesInfoDb, FailuresSpeakTheOperatorsLanguage)
{
    TInfoTipoDeOcorrencia o;
    // A missing kind of occurrence is an error with a message for the operator, where a missing
    // product gives a blank record.
    EXPECT_EQ(MessageOf([&] { GetInfoTipoDeOcorrencia(5, o); }), q("Desculpe, Tipo de Ocorrência 5 não encontrado."));
    EXPECT_EQ(MessageOf([&] { GetInfoTipoDeOcorrencia(-1, o); }), NoError);   // the reset order
    EXPECT_EQ(o.Codigo, 0);

    TInfoAtendimento a;
    // Service numbers are shown with at least three digits: 7 is padded to 007, while 1234 is
    // printed whole.
    EXPECT_EQ(MessageOf([&] { GetInfoAtendimento(7, true, a); }), q("Desculpe, atendimento 007 não cadastrado."));
    EXPECT_EQ(MessageOf([&] { GetInfoAtendimento(1234, true, a); }), q("Desculpe, atendimento 1234 não cadastrado."));
    // With false the caller accepts a missing number: no error is raised, and Carregado tells that
    // nothing was found.
    EXPECT_EQ(MessageOf([&] { GetInfoAtendimento(7, false, a); }), NoError);
    EXPECT_FALSE(a.Carregado);
    EXPECT_EQ(MessageOf([] { GetAmbiente(17, 7); }), q("Desculpe, atendimento 007 não cadastrado."));

    // Branch 1 must exist before the branch list is read.
    TAInfoUnidade unidades;
    // The station must let go of its branch before the branches are deleted, since a reference to
    // them could block the DELETE.
    exec("UPDATE Computadores SET Unidade = NULL");
    exec("DELETE FROM Unidades");
    EXPECT_EQ(MessageOf([&] { GetUnidades(false, unidades); }), q("Desculpe, unidade 1 não cadastrada."));
}

TEST_P(FuncoesInfoDb, BranchAndEnvironmentLists)
{
    exec("INSERT INTO Unidades (Código, Nome, Sigla) VALUES (2, 'FILIAL CENTRO', NULL)");
    TAInfoUnidade unidades;
    GetUnidades(false, unidades);
    ASSERT_EQ(unidades.size(), 2);
    // Index 1 is branch 2, after the branch 1 that the schema brings. Its Null Sigla is made from
    // the first five letters of the name.
    EXPECT_EQ(unidades[1].Sigla, q("FILIA"));
    exec("INSERT INTO Unidades (Código, Nome, Sigla) VALUES (3, 'FILIAL NORTE', 'FN')");
    // Branch 3 is already in the table, but the list is answered from memory and still has two
    // entries.
    EXPECT_EQ(statements([&] { GetUnidades(false, unidades); }), 0);
    EXPECT_EQ(unidades.size(), 2);
    // With true the call only empties: the caller's list comes back empty too, and another call
    // with false is needed to read the table again.
    GetUnidades(true, unidades);
    EXPECT_TRUE(unidades.isEmpty());
    GetUnidades(false, unidades);
    EXPECT_EQ(unidades.size(), 3);

    exec("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'SALÃO'), (2, 1, 'VARANDA'), "
         "(1, 2, 'MEZANINO')");
    TAInfoUnidadeAmbiente ambientes;
    GetUnidades_Ambientes(1, ambientes);
    ASSERT_EQ(ambientes.size(), 2);
    EXPECT_EQ(ambientes[1].Descricao, q("MEZANINO"));
    exec("DELETE FROM Unidades_Ambientes WHERE Unidade = 2");
    // Key 0 asks for the rooms of all branches. The row of branch 2 was deleted before this call
    // and still appears, so the first call, for branch 1, had already loaded the whole table.
    GetUnidades_Ambientes(0, ambientes);
    EXPECT_EQ(ambientes.size(), 3);
    // A negative key is the reset order; the call after it reads the table again and finds the two
    // rows that are left.
    GetUnidades_Ambientes(-1, ambientes);
    GetUnidades_Ambientes(0, ambientes);
    EXPECT_EQ(ambientes.size(), 2);
}

TEST_P(FuncoesInfoDb, ServiceKindSettingsAreReadOncePerRun)
{
    const QString secao = Funcoes::SC_ATENDIMENTOSX(1);
    // The branch must be 1, because the services inserted below are looked up by local branch.
    ASSERT_EQ(Funcoes::UnidadeLocal(), 1);
    // Tables (index 2, value "1") without TAXADESERVIÇO; cards (index 4, value "5") overridden here.
    Funcoes::WriteSystemConfig(0, secao, q("1"), q("PREÇO=2;VIASADICIONAIS=1;AMBIENTE=4"));
    // The shared value (first argument 0) gives the base and the workstation's value (1) is laid
    // over it item by item. PREÇO goes from 2 to 3 and AMBIENTE from 1 to 6, while TAXADESERVIÇO
    // and UMATENDENTE stay as the shared text has them.
    Funcoes::WriteSystemConfig(0, secao, q("5"), q("PREÇO=2;TAXADESERVIÇO=1;UMATENDENTE=1;INFORMAROCLIENTE=1;AMBIENTE=1"));
    Funcoes::WriteSystemConfig(1, secao, q("5"), q("ATIVO=0;PREÇO=3;AMBIENTE=6"));
    // A workstation value alone counts for nothing.
    Funcoes::WriteSystemConfig(1, secao, q("2"), q("PREÇO=5"));

    TInfoTipoAtendimento t;
    GetInfoTipoAtendimento(2, t);
    // The text for tables has none of the items ATIVO, TAXADESERVIÇO or one for
    // InformarOAtendente, so these three are on by default. The flags in the next check are off by
    // default.
    EXPECT_TRUE(t.Carregado && t.Configurado && t.Ativo && t.TaxaDeServico && t.InformarOAtendente);
    EXPECT_FALSE(t.InformarOCliente || t.UmAtendente || t.Memorando || t.SenhaDoDigitador);
    EXPECT_EQ(t.Preco, 2);
    EXPECT_EQ(t.ViasAdicionais, 1);
    EXPECT_EQ(t.Ambiente, 4);

    GetInfoTipoAtendimento(4, t);
    EXPECT_TRUE(t.Configurado && t.TaxaDeServico && t.UmAtendente && t.InformarOCliente);
    // Ativo is off through the workstation's ATIVO=0 alone; the shared text does not mention it.
    EXPECT_FALSE(t.Ativo || t.InformarOAtendente);
    EXPECT_EQ(t.Preco, 3);
    EXPECT_EQ(t.Ambiente, 6);

    // Kind 3 has only the workstation value written above, so it counts as read (Carregado) but
    // not configured, and its switches stay off.
    GetInfoTipoAtendimento(3, t);
    EXPECT_TRUE(t.Carregado);
    EXPECT_FALSE(t.Configurado || t.Ativo || t.InformarOCliente || t.TaxaDeServico);
    Funcoes::WriteSystemConfig(0, secao, q("2"), q("PREÇO=1"));
    // A shared value now exists, yet no statement runs and the kind stays unconfigured. The
    // settings were kept at the first reading, the empty result included.
    EXPECT_EQ(statements([&] { GetInfoTipoAtendimento(3, t); }), 0);
    EXPECT_FALSE(t.Configurado);

    // The environment of a service: its row's, else its kind's default.
    exec("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')");
    exec("INSERT INTO Atendimentos (Unidade, Atendimento, Ambiente) VALUES (1, 10, 0), (1, 11, 3), (2, 12, 5)");
    // Service 10 has a row, but its room is 0, which counts as none, so the default 4 of the
    // tables applies. Service 11 keeps its own 3, and number 0 goes straight to the default.
    EXPECT_EQ(GetAmbiente(17, 10), 4);   // a table sale: the kind of tables
    EXPECT_EQ(GetAmbiente(17, 11), 3);
    EXPECT_EQ(GetAmbiente(17, 0), 4);
    // Service numbers are those of the local branch.
    EXPECT_EQ(MessageOf([] { GetAmbiente(17, 12); }), q("Desculpe, atendimento 012 não cadastrado."));
}

TEST_P(FuncoesInfoDb, ProductEnvironmentFallsBackOnTheProduct)
{
    exec("INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE'), (5, 'BAR'), (6, 'COZINHA')");
    exec("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (2, 'COZINHA', 'tcp:10.0.0.9:9100'), "
         "(3, 'BAR', 'file:/tmp/bar')");
    // Product 10 has a sector and a printer of its own and product 11 has neither, so the cases
    // can tell each step of the fallback apart.
    exec("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Setor, Impressora) "
         "VALUES (10, 'PICANHA', 'P', 1, 'KG', 'KG', 6, 2), (11, 'ÁGUA', 'P', 1, 'UN', 'UN', NULL, NULL)");
    exec("INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, Setor, Impressora) VALUES (10, 1, 1, 5, NULL), "
         "(11, 1, 1, NULL, 3)");
    // Setor is what the room's row or the product gives, with 0 for none. SetorEfetivo is the one
    // to work with: it puts the local sector in place of that 0.
    struct Case {
        int produto, ambiente, setor, setorEfetivo, impressora;
        const char *configuracao;
    };
    // Sector and printer fall back separately. For product 10 in room 1 the row's sector 5 is
    // used, but its printer is Null, so the product's printer 2 fills in along with its
    // configuration.
    const std::vector<Case> cases = {
        {10, 1, 5, 5, 2, "tcp:10.0.0.9:9100"},   // own sector, the product's printer
        {10, 2, 6, 6, 2, "tcp:10.0.0.9:9100"},   // no row for the room: the product's own
        {11, 1, 0, 1, 3, "file:/tmp/bar"},       // no sector anywhere: the local one
        {12, 1, 0, 1, 0, ""},                    // no product: blank, local sector
    };
    for (const Case &c : cases) {
        // Makes one number of the pair, so 102 in a failure means product 10 in room 2.
        SCOPED_TRACE(c.produto * 10 + c.ambiente);
        TInfoProduto_Ambiente e;
        GetInfoProduto_Ambiente(c.produto, c.ambiente, e);
        EXPECT_EQ(e.Produto, c.produto);
        EXPECT_EQ(e.Ambiente, c.ambiente);
        EXPECT_EQ(e.Setor, c.setor);
        EXPECT_EQ(e.SetorEfetivo, c.setorEfetivo);
        EXPECT_EQ(e.Impressora, c.impressora);
        EXPECT_EQ(e.Configuracao, q(c.configuracao));
        // found or not, the pair is kept
        EXPECT_EQ(statements([&] { GetInfoProduto_Ambiente(c.produto, c.ambiente, e); }), 0);
        EXPECT_EQ(e.Setor, c.setor);
    }
    // The second form takes the room of the service number.
    exec("INSERT INTO Atendimentos (Unidade, Atendimento, Ambiente) VALUES (1, 20, 1)");
    TInfoProduto_Ambiente e;
    // The cast to quint8 selects the form that takes a kind of sale and a service number. Service
    // 20 is in room 1, so the answer is the row with sector 5, as in the first case.
    GetInfoProduto_Ambiente(10, quint8(17), 20, e);
    EXPECT_EQ(e.Ambiente, 1);
    EXPECT_EQ(e.Setor, 5);
    // Product 0 is the blank record, whatever the room.
    GetInfoProduto_Ambiente(0, 1, e);
    EXPECT_EQ(e.Produto, 0);
    // The blank record does not carry the room that was asked for, nor does it fall back on the
    // local sector: SetorEfetivo is 0 here, where the missing product 12 gets 1.
    EXPECT_EQ(e.Ambiente, 0);
    EXPECT_EQ(e.SetorEfetivo, 0);
}

// Rooms are numbered per branch: another branch's row for the same room never decides the
// sector and printer here.
TEST_P(FuncoesInfoDb, ProductEnvironmentIsThatOfTheLocalBranch)
{
    exec("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')");
    exec("INSERT INTO Setores (Código, Descrição) VALUES (5, 'BAR'), (6, 'COZINHA'), (7, 'CHURRASQUEIRA')");
    exec("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (2, 'COZINHA', 'tcp:10.0.0.9:9100'), "
         "(3, 'BAR', 'file:/tmp/bar'), (4, 'CHURRASQUEIRA', 'file:/tmp/churrasqueira')");
    exec("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Setor, Impressora) "
         "VALUES (10, 'PICANHA', 'P', 1, 'KG', 'KG', 6, 2)");
    // Branch 2 grills it in room 1; branch 1 serves it from the bar in room 2.
    exec("INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, Setor, Impressora) VALUES "
         "(10, 2, 1, 7, 4), (10, 1, 2, 5, 3)");
    ASSERT_EQ(Funcoes::UnidadeLocal(), 1);
    struct Case {
        int ambiente, setor, impressora;
    };
    // In room 1 the local branch has no row, so the product's own sector 6 and printer 2 apply. In
    // room 2 its row gives 5 and 3.
    for (const Case c : {Case{1, 6, 2}, Case{2, 5, 3}}) {
        SCOPED_TRACE(c.ambiente);
        TInfoProduto_Ambiente e;
        GetInfoProduto_Ambiente(10, c.ambiente, e);
        EXPECT_EQ(e.Unidade, 1);
        EXPECT_EQ(e.Setor, c.setor);
        EXPECT_EQ(e.Impressora, c.impressora);
    }
}

TEST_P(FuncoesInfoDb, CustomersAndSuppliersShareOneLayout)
{
    exec("INSERT INTO Grupos (Código, Descrição) VALUES ('VIP', 'CLIENTES VIP')");
    exec("INSERT INTO Clientes (Código, Nome, Apelido, Grupo, TipoDeCliente, CEP, CPF, Crédito, Crédito_Diário, "
         "PercentualDeMulta, DiasParaMulta) VALUES (21, 'ANA SOUZA', 'ANINHA', 'VIP', NULL, '01310100', 12345678901, "
         "50.5, 10, 2, 5)");
    exec("INSERT INTO Fornecedores (Código, Nome, Apelido, Vendedor, Comissão, CEP, PlanoDePagamento) "
         "VALUES (31, 'JOSE LIMA', NULL, 1, 10, '0131-010', NULL)");

    TInfoFavorecido c;
    GetInfoCliente(q("21"), c);
    EXPECT_EQ(c.Codigo, q("21"));
    EXPECT_EQ(c.Nome, q("ANA SOUZA"));
    EXPECT_TRUE(c.Apelido.isEmpty());   // a supplier's field
    EXPECT_EQ(c.Grupo, q("VIP"));
    // The postal code is text in the table and a number in the record, so the leading zero of
    // 01310100 is lost.
    EXPECT_EQ(c.CEP, 1310100);
    // Eleven digits do not fit a 32-bit integer; a double holds them exactly.
    EXPECT_EQ(c.CPF, 12345678901.0);
    EXPECT_EQ(c.Credito, money("50,5"));
    EXPECT_EQ(c.Credito_Diario, money("10"));
    EXPECT_EQ(c.PercentualDeMulta, 2.0);
    EXPECT_EQ(c.DiasParaMulta, 5);
    EXPECT_TRUE(c.Ativo);
    // The insert gives no date of inclusion, so a value above zero shows that it was filled in
    // without being asked for.
    EXPECT_GT(c.DataDaInclusao.value(), 0.0);

    TInfoFavorecido f;
    GetInfoFornecedor(31, f);
    EXPECT_EQ(f.Codigo, q("31"));
    // The nickname is Null in the table, so the supplier's name stands in for it.
    EXPECT_EQ(f.Apelido, q("JOSE LIMA"));
    EXPECT_TRUE(f.Vendedor);
    EXPECT_FALSE(f.Usuario);
    EXPECT_EQ(f.Comissao, 10.0);
    // The hyphen keeps "0131-010" from being read as a number. The result is 0 and not an error,
    // nor the digits before the hyphen.
    EXPECT_EQ(f.CEP, 0);   // not a number
    EXPECT_TRUE(f.Grupo.isEmpty());
    EXPECT_EQ(f.Credito_Diario, Currency());

    // The kept query is re-opened only for another code; "@" empties the cache and moves the
    // query off its row, so that the same code is read afresh.
    exec("UPDATE Clientes SET Nome = 'ANA S. LIMA' WHERE Código = 21");
    EXPECT_EQ(statements([&] { GetInfoCliente(q("21"), c); }), 0);
    EXPECT_EQ(c.Nome, q("ANA SOUZA"));
    // The reset is not free for customers, as it is for products: the one statement is the kept
    // query being re-opened on a code without a row.
    EXPECT_EQ(statements([&] { GetInfoCliente(q("@"), c); }), 1);
    EXPECT_TRUE(c.Codigo.isEmpty());
    GetInfoCliente(q("21"), c);
    EXPECT_EQ(c.Nome, q("ANA S. LIMA"));
    // A code that is no number names no customer, on either engine, without an error.
    GetInfoCliente(q("ABC"), c);
    EXPECT_TRUE(c.Nome.isEmpty());
    // The number and the text name the same customer, so the second call finds the query already
    // on its row and runs nothing. The query stays with the look-up code; the test only borrows
    // the pointer.
    TQuery *query = QueryClientesX(21);
    EXPECT_EQ(statements([&] { query = QueryClientesX(q("21")); }), 0);
    EXPECT_EQ(query->FieldByName(q("Nome"))->AsString(), q("ANA S. LIMA"));

    TInfoGrupo g;
    GetInfoGrupo(q("VIP"), g);
    EXPECT_EQ(g.Descricao, q("CLIENTES VIP"));
    // Codes are compared exactly: another spelling is asked from the table each time.
    EXPECT_EQ(statements([&] {
                  GetInfoGrupo(q("vip"), g);
                  GetInfoGrupo(q("vip"), g);
              }),
              2);

    // A typed code is a value, whatever it holds: quotes and backslashes find their own group
    // and a code written as a command finds nothing and runs nothing.
    exec("INSERT INTO Grupos (Código, Descrição) VALUES ('O''B\\', 'ASPAS')");
    GetInfoGrupo(q("O'B\\"), g);
    EXPECT_EQ(g.Descricao, q("ASPAS"));
    for (const char *hostil : {"x' OR '1'='1", "x\\'; DELETE FROM Grupos; --"}) {
        TInfoGrupo nenhum;
        GetInfoGrupo(QString::fromUtf8(hostil), nenhum);
        EXPECT_TRUE(nenhum.Descricao.isEmpty()) << hostil;
    }
    // The two groups inserted above are still there, so the DELETE inside the second code was
    // compared as text and not run.
    EXPECT_EQ(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Grupos")).toInt(), 2);
}

TEST_P(FuncoesInfoDb, CollectingAgentsCompleteFromTheirParameters)
{
    exec("INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO DO BRASIL'), (748, 'SICREDI')");
    // Agent 1 leaves CódigoDoCedente and the instructions out of the columns and gives them only
    // as parameters, while Aceite comes both ways with different values. Agent 2 has the opposite
    // mix, with columns and parameters that disagree.
    exec("INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, Banco, Aceite, Parâmetros, Parâmetros1, "
         "Parâmetros2, UNB, PNB) VALUES (1, 'BB', 1, 1, 'S', :P, :P1, NULL, 1000, '12')",
         {q("CÓDIGODOCEDENTE=123456\r\nCARTEIRA=17\r\nACEITE=N\r\nLOCALDEPAGAMENTO=Qualquer banco"),
          q("INSTRUÇÃO1=Não receber após o vencimento\nINSTRUÇÃO2=Multa de 2%\nINSTRUÇÃO4=ignorada")});
    exec("INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, Banco, CódigoDoCedente, Instrução1, "
         "Parâmetros) VALUES (2, 'SICREDI', 2, 748, 99, 'PAGAR NA COOPERATIVA', :P)",
         {q("CÓDIGODOCEDENTE=5\r\nCARTEIRA=3\r\nPOSTO=12\r\nINSTRUÇÃO1=outra")});

    TInfoAgenteCobrador a;
    GetInfoAgenteCobrador(1, a);
    // No column was given, so the number comes from the parameter text. The same goes for Carteira
    // and LocalDePagamento.
    EXPECT_EQ(a.CodigoDoCedente, 123456);
    EXPECT_EQ(a.Carteira, 17);
    EXPECT_EQ(a.Aceite, q("S"));   // the column wins
    EXPECT_EQ(a.LocalDePagamento, q("Qualquer banco"));
    // The instructions stand in Parâmetros1, so the search covers more than the first parameter
    // column.
    EXPECT_EQ(a.Instrucao1, q("Não receber após o vencimento"));
    EXPECT_EQ(a.Instrucao2, q("Multa de 2%"));
    EXPECT_TRUE(a.Instrucao3.isEmpty());
    EXPECT_TRUE(a.Instrucao4.isEmpty());   // stops at the first missing one
    EXPECT_EQ(a.VariacaoPosto, 1);          // bank 1 without VARIAÇÃO
    // Neither a column nor a parameter names a currency, so R$ is the default.
    EXPECT_EQ(a.Moeda, q("R$"));
    EXPECT_EQ(a.UNB, 1000);
    EXPECT_EQ(a.PNB, q("12"));
    EXPECT_TRUE(a.Parametros.startsWith(q("CÓDIGODOCEDENTE=123456\r\nCARTEIRA=17")));
    // The parameter columns are joined into one text with CR LF after each line. The second column
    // was written with lone LFs and no final break, yet the result ends in CR LF.
    EXPECT_TRUE(a.Parametros.endsWith(q("INSTRUÇÃO4=ignorada\r\n")));

    // The record still holds agent 1 when it is passed again. Carteira must drop from 17 to 0, so
    // the look-up may not leave old values in the fields it does not fill.
    GetInfoAgenteCobrador(2, a);
    // The column's 99 goes before the 5 in the parameters, and Instrucao1 below follows the same
    // order.
    EXPECT_EQ(a.CodigoDoCedente, 99);
    EXPECT_EQ(a.Carteira, 0);   // only bank collection reads it
    EXPECT_EQ(a.Instrucao1, q("PAGAR NA COOPERATIVA"));
    // For this agent the field is taken from the parameter POSTO.
    EXPECT_EQ(a.VariacaoPosto, 12);
}

TEST_P(FuncoesInfoDb, HistoriesGiveTheirNature)
{
    exec("INSERT INTO Históricos (Código, Descrição, Nível, Natureza, Analítico, Regras) "
         "VALUES ('1.01', 'VENDAS', '101', 1, 1, 6), ('2.01', 'FORNECEDORES', '201', -1, 1, NULL)");
    EXPECT_EQ(Natureza(q("1.01")), 1);
    EXPECT_EQ(Natureza(q("2.01")), -1);
    // A history that does not exist gives 0, which neither of the two real natures uses.
    EXPECT_EQ(Natureza(q("9.99")), 0);
    TInfoHistorico h;
    GetInfoHistorico(q("1.01"), h);
    EXPECT_EQ(h.Sigla, q("VENDA"));
    EXPECT_EQ(h.Nivel, q("101"));
    EXPECT_EQ(h.Regras, 6);
    EXPECT_TRUE(h.Analitico);
    // The empty code plays the part that key 0 has for numbered records: blank answer, no
    // statement.
    EXPECT_EQ(statements([&] { GetInfoHistorico(QString(), h); }), 0);
    EXPECT_TRUE(h.Codigo.isEmpty());
}

// A read that fails gives its pool slot back and leaves the cache as it was; a kept query
// starts afresh on the next call.
TEST_P(FuncoesInfoDb, FailingReadsFreeTheirSlots)
{
    addProduct(8, q("PASTEL"));
    exec("INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BB')");
    TInfoProduto p;
    // This look-up loads product 8 into the cache and leaves its kept query holding a pool slot.
    // The slots are counted after it, so that the held slot is part of the starting figure.
    GetInfoProduto(8, p);
    const int free = freeSlots();
    // With the tables renamed the SQL itself fails, which is a different path from a code that is
    // not found.
    exec("ALTER TABLE Produtos RENAME TO ProdutosX");
    exec("ALTER TABLE Bancos RENAME TO BancosX");
    TInfoBanco b;
    EXPECT_THROW(GetInfoBanco(1, b), Exception);
    EXPECT_THROW(GetInfoProduto(9, p), Exception);
    // The bank's failed read took a slot and returned it, a change of zero. The product's failed
    // read closed the kept query as well, and that is the one extra slot.
    EXPECT_EQ(freeSlots(), free + 1);   // the kept product slot was given back too
    // Product 8 is still answered while its table is out of reach, so the failure on product 9 did
    // not empty the cache.
    EXPECT_EQ(statements([&] { GetInfoProduto(8, p); }), 0);
    EXPECT_EQ(p.Descricao, q("PASTEL"));
    exec("ALTER TABLE ProdutosX RENAME TO Produtos");
    exec("ALTER TABLE BancosX RENAME TO Bancos");
    addProduct(9, q("COXINHA"));
    // The kept query was closed by the failure, so this call has to build a new one.
    GetInfoProduto(9, p);
    EXPECT_EQ(p.Descricao, q("COXINHA"));
    GetInfoBanco(1, b);
    EXPECT_EQ(b.Descricao, q("BB"));
}

TEST_P(FuncoesInfoDb, ReloadEmptiesByTableNumberAndTellsTheOthers)
{
    addProduct(7, q("CHOPP"));
    TInfoProduto p;
    GetInfoProduto(7, p);
    QStringList lines;
    // The lambda stands in for the station's message channel and holds a reference to lines;
    // TearDown removes it once the test is over.
    Funcoes::SetStationMessenger([&](const QString &line) { lines << line; });

    // A number of no table empties nothing and still sends the message.
    EXPECT_EQ(statements([&] { Reload(999, true); }), 0);
    EXPECT_EQ(statements([&] { GetInfoProduto(7, p); }), 0);
    ASSERT_EQ(lines.size(), 1);
    // The table number travels in iParam, even one that no table has, since the other stations
    // decide for themselves what to empty.
    EXPECT_EQ(lines[0], q("BROADCAST=Computer=") + Funcoes::InfoSessao().NomeDaRede
                            + q(";System=1;ClassName=T_fm;Message=100;iParam=999"));
    // Table number 110 empties the products. With false no message goes out, so the count of lines
    // stays at 1.
    Reload(110, false);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(statements([&] { GetInfoProduto(7, p); }), 1);

    // Message 100 from elsewhere makes this program's main window reload that table.
    QObject main, sender;
    InstalaReceptorReload(&main);
    // The result is the number of receivers reached. The sender is another object than main,
    // because a window does not hear its own messages.
    EXPECT_EQ(Funcoes::SendLocalMessage(&sender, MSG_RELOAD, 110), 1);
    EXPECT_EQ(statements([&] { GetInfoProduto(7, p); }), 1);
    // The message is delivered, as the 1 shows, but the receiver ignores it, and the next look-up
    // is still answered from the cache.
    EXPECT_EQ(Funcoes::SendLocalMessage(&sender, MSG_RELOAD + 1, 110), 1);   // other messages: nothing
    EXPECT_EQ(statements([&] { GetInfoProduto(7, p); }), 0);

    // The main window that reloads and broadcasts does not hear its own message; other
    // receivers of the class do.
    Funcoes::SetStationMainWindow(&main);
    QObject other;
    QList<qint32> heard;
    const int id = Funcoes::AddStationMessageReceiver(&other, {}, [&](const Funcoes::TStationMessage &m) { heard << m.iParam; });
    Reload(110, true);
    // Exactly one entry: the other receiver heard the reload once, with the table number.
    EXPECT_EQ(heard, QList<qint32>({110}));
    EXPECT_EQ(lines.size(), 2);
    // The receiver's lambda refers to heard, which ends with this test, so it must not stay
    // registered.
    Funcoes::RemoveStationMessageReceiver(id);
}

// Runs the TEST_P cases of this fixture on the database engines; a parameterized test that is not
// instantiated would never run. SubMascara is a plain TEST and does not depend on it.
INSTANTIATE_ENGINES(FuncoesInfoDb);
