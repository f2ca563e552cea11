// The vocabulary tables, the branch's identifier range, the code formats of customers and
// suppliers and the environments of a branch.

#include "TestDatabase.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/values/FuncoesVariantes.h"

#include <gtest/gtest.h>

using namespace Constantes;

// Checks lookups over constant tables and pure conversions first, then the globals that
// InitConstantes fills from a database. The plain tests need no connection. The ConstantesDb
// fixture creates the computer and configuration tables and makes computer 7 the local one; each
// of its tests adds its own tables and settings before calling the code under check. Format
// globals, cached configuration and the local computer outlive a test, so the fixture puts them
// back on teardown. The fixture's tests run once per database engine within the same process.
TEST(Constantes, ServiceKindOfALaunchType)
{
    // Base types and their launch types 16 higher give the same kind: 5 and 21 both give 4. Kinds
    // do not follow type order, since 20 gives 5 but 21 gives 4. Types without a kind, such as 3,
    // 19 and 201, give 0.
    const std::vector<std::pair<int, int>> cases = {
        {16, 1}, {0, 1}, {17, 2}, {18, 3}, {20, 5}, {21, 4}, {22, 6}, {23, 7}, {19, 0}, {201, 0},
        {1, 2}, {5, 4}, {3, 0}};
    for (const auto &[tipo, index] : cases) EXPECT_EQ(TipoToFormaDeAtendimento(tipo), index) << tipo;
    // A sale of each kind has the type 16 + its base type, and comes back to its kind.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(TipoToFormaDeAtendimento(16 + ATD_TIPOS[i]), i) << ATD_DESCRICOES[i].toStdString();
}

TEST(Constantes, TablesKeepTheirOrderAndCodes)
{
    EXPECT_EQ(TIPOS_DE_LANCAMENTO[8].Código, 16);
    EXPECT_EQ(TIPOS_DE_LANCAMENTO[10].Descrição, q("Bônus/Doação"));
    EXPECT_EQ(Funcoes::InfoDesc(12, ESPECIES).Descrição, q("Cheque devolvido"));
    EXPECT_EQ(OCORRENCIA_TIPOS.back().Código, 100);
    // MOV_DESCRICOES and MOV_TIPOS are parallel: the same position must hold the text and the code
    // of one movement, here 5 for both.
    EXPECT_EQ(MOV_DESCRICOES[5], q("Transferência"));
    EXPECT_EQ(MOV_TIPOS[5], 210);
    EXPECT_EQ(ATD_CONCORDA[4], q("cart+ão*ões"));
    // The second argument is a sign from -1 to 1, not a table position; a value beyond it, such as
    // 2, yields an empty string.
    EXPECT_EQ(Natureza(NAT_SECOES, -1), q("Despesas"));
    EXPECT_EQ(Natureza(NAT_SECOES, 0), q("ND"));
    EXPECT_EQ(Natureza(NAT_SIGLAS, 1), q("R"));
    EXPECT_EQ(Natureza(NAT_DESCRICAO, 2), QString());
}

TEST(Constantes, IdentifierRangeOfABranch)
{
    struct Case { int unit, first, last; };
    // A branch owns ten million identifiers: 3 starts at 3 × 10,000,000 + 1 and ends at
    // 39,999,999. Branch 1 also takes the block below its own, so it overlaps branch 0. Branch 214
    // is cut at the largest 32-bit integer, and 215 would start past it, so it gets the empty
    // range 1 to -1, as a negative branch does.
    const std::vector<Case> cases = {
        {3, 30'000'001, 39'999'999}, {1, 1, 19'999'999}, {0, 1, 9'999'999}, {-1, 1, -1},
        {20, 200'000'001, 209'999'999}, {214, 2'140'000'001, 2'147'483'647}, {215, 1, -1}, {32767, 1, -1}};
    for (const Case &c : cases) {
        // No case expects 0 for either bound, so an output left unwritten fails the test.
        int first = 0, last = 0;
        IntervaloDaUnidade(c.unit, first, last);
        EXPECT_EQ(first, c.first) << c.unit;
        EXPECT_EQ(last, c.last) << c.unit;
    }
}

TEST(Constantes, EditMaskOfTextCodes)
{
    struct Case { const char *mask; const char *edit; int size; bool digits; };
    // Outer spaces are dropped, and literals are escaped yet still count in the size: "99.999" has
    // size 6 and remains digits-only. Letters bring the leading ">" and clear the digits flag. An
    // empty mask gives no edit mask and a size of 20.
    const std::vector<Case> cases = {
        {"9999", "9999;0;_", 4, true},
        {"lll-9999", ">lll\\-9999;0;_", 8, false},
        {" 99.999 ", "99\\.999;0;_", 6, true},
        {"", "", 20, false},
    };
    for (const Case &c : cases) {
        TFormatoDoCodigo f;
        MascaraToFormato(q(c.mask), f);
        EXPECT_EQ(f.Mascara, q(c.edit)) << c.mask;
        EXPECT_EQ(f.Tamanho, c.size) << c.mask;
        EXPECT_EQ(f.SoNumeros, c.digits) << c.mask;
    }
}

class ConstantesDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip inside the base SetUp only leaves that function, so it must be tested here before
        // the connection is used.
        if (IsSkipped()) return;
        conn().Execute(q("CREATE TABLE Computadores (Código INTEGER PRIMARY KEY, Descrição VARCHAR(40), "
                         "DataDaInclusão TIMESTAMP, DataDeEdição TIMESTAMP, Status SMALLINT, Ativo SMALLINT, "
                         "Computador VARCHAR(30), Unidade SMALLINT, Setor SMALLINT)"));
        // The byte column is the one type that differs between engines, hence the placeholder.
        conn().Execute(q("CREATE TABLE Computadores_Configs (Computador INTEGER NOT NULL, Chave VARCHAR(120) NOT NULL, "
                         "DataDeEdição TIMESTAMP, Status INTEGER, ValorString VARCHAR(255), ValorReal DOUBLE PRECISION, "
                         "ValorMemo TEXT, ValorBytes %1, PRIMARY KEY (Computador, Chave))")
                           .arg(isPostgres() ? q("BYTEA") : q("BLOB")));
        // Ties computer 7 to branch 3, from which the identifier range expected after
        // InitConstantes follows.
        conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (7, 'CAIXA', 'CAIXA', 3)"));
        // Drops configuration cached by an earlier test, whose tables belonged to another database
        // state.
        Funcoes::ResetConfig();
        Funcoes::SetComputadorLocal(7);
    }
    void TearDown() override
    {
        Funcoes::SetComputadorLocal(0);
        Funcoes::ResetConfig();
        // InitConstantes can overwrite these globals, and the tests rely on these values when no
        // setting is stored; without the reset, "#,##0" from one test would leak into the next.
        FormatoDoProduto = q("#0000");
        FormatoDaMultiunidade = q("#,#00,000");
        DatabaseTest::TearDown();
    }
};

TEST_P(ConstantesDb, IdentityCustomersAreNumericWhateverTheMaskSays)
{
    conn().Execute(q("CREATE TABLE Clientes (Código %1, Nome VARCHAR(60))").arg(identityKey()));
    conn().Execute(q("CREATE TABLE Fornecedores (Código VARCHAR(20) PRIMARY KEY, Nome VARCHAR(60))"));
    // Both tables get the same letter mask, so any difference in the resulting formats comes from
    // the column type alone. The settings must be stored before InitConstantes reads them.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("CLIENTES\\Máscara"), q("lll-9999"));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("FORNECEDORES\\Máscara"), q("lll-9999"));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("FormatoDaMultiunidade"), q("#,##0"));

    InitConstantes();

    // No setting was stored for this one, so it keeps its default.
    EXPECT_EQ(FormatoDoProduto, q("#0000"));
    EXPECT_EQ(FormatoDaMultiunidade, q("#,##0"));
    EXPECT_EQ(PrimeiroID, 30'000'001);
    EXPECT_EQ(UltimoID, 39'999'999);

    EXPECT_TRUE(FormatoDoCliente.Sequencial);
    EXPECT_TRUE(FormatoDoCliente.Numerico);
    EXPECT_TRUE(FormatoDoCliente.SoNumeros);
    EXPECT_EQ(FormatoDoCliente.Tamanho, 10);
    // A numeric code takes the multi-unit format just configured, not the mask stored for
    // customers.
    EXPECT_EQ(FormatoDoCliente.Mascara, q("#,##0"));

    EXPECT_FALSE(FormatoDoFornecedor.Sequencial);
    EXPECT_FALSE(FormatoDoFornecedor.Numerico);
    EXPECT_FALSE(FormatoDoFornecedor.SoNumeros);
    EXPECT_EQ(FormatoDoFornecedor.TipoDoCampo, 1);
    // The size comes from the mask "lll-9999", 8 characters, not from the column's 20.
    EXPECT_EQ(FormatoDoFornecedor.Tamanho, 8);
    EXPECT_EQ(FormatoDoFornecedor.Mascara, q(">lll\\-9999;0;_"));
}

TEST_P(ConstantesDb, IntegerCodesAndTheDefaultTextMask)
{
    // An integer key without identity is numeric but not sequential. No settings are stored here,
    // so the defaults apply.
    conn().Execute(q("CREATE TABLE Clientes (Código INTEGER NOT NULL, Nome VARCHAR(60))"));
    conn().Execute(q("CREATE TABLE Fornecedores (Código VARCHAR(10) NOT NULL, Nome VARCHAR(60))"));
    InitConstantes();
    EXPECT_FALSE(FormatoDoCliente.Sequencial);
    EXPECT_TRUE(FormatoDoCliente.Numerico);
    EXPECT_EQ(FormatoDoCliente.TipoDoCampo, 3);
    EXPECT_EQ(FormatoDoCliente.Mascara, q("#,#00,000"));
    EXPECT_EQ(FormatoDoFornecedor.Mascara, q("9999;0;_"));
    EXPECT_EQ(FormatoDoFornecedor.Tamanho, 4);
    // Digits-only describes what may be typed; the code is still text, so Numerico stays false.
    EXPECT_TRUE(FormatoDoFornecedor.SoNumeros);
    EXPECT_FALSE(FormatoDoFornecedor.Numerico);
}

TEST_P(ConstantesDb, EnvironmentsOfABranch)
{
    conn().Execute(q("CREATE TABLE Unidades_Ambientes (Unidade SMALLINT NOT NULL, Ambiente SMALLINT NOT NULL, "
                     "Descrição VARCHAR(40) NOT NULL, PRIMARY KEY (Unidade, Ambiente))"));
    // The list is kept per branch for the whole run: each engine asks for a branch of its own.
    const qint16 branch = qint16(100 + GetParam());
    // The single value fills both uses of :U. Rows go in as 2 then 1 to show that the list is
    // ordered by environment, and the row of branch 1 must be left out.
    conn().Execute(q("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES "
                     "(:U, 2, 'Varanda'), (:U, 1, 'Salão'), (1, 1, 'Outra unidade')"),
                   {int(branch)});

    TAInfoDesc list = AMB_LIST(branch, true);
    // Stops the test here if the size is wrong, since the lines below index the list.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].Código, 0);
    EXPECT_EQ(list[0].Descrição, q("(Padrão)"));
    EXPECT_EQ(list[1].Descrição, q("Salão"));
    EXPECT_EQ(list[2].Código, 2);

    // Same branch: the list as first built, default entry included.
    conn().Execute(q("DELETE FROM Unidades_Ambientes"));
    // With the rows deleted and the default entry not requested, a rebuilt list would be empty; 3
    // entries prove the kept one is returned and the flag ignored.
    EXPECT_EQ(AMB_LIST(branch, false).size(), 3);
    // Branch 0 gets no list at all, not even the default entry that was asked for.
    EXPECT_TRUE(AMB_LIST(0, true).isEmpty());
    // A branch not asked for before has nothing kept, so this reads the emptied table.
    EXPECT_TRUE(AMB_LIST(qint16(branch + 1000), false).isEmpty());
}

INSTANTIATE_ENGINES(ConstantesDb);
