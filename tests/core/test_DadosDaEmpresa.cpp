// The company data that heads receipts: the local branch's row, read once per run.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/values/Utf8.h"

#include <gtest/gtest.h>

// Checks that the company data come from the Unidades row of this computer's branch, stay fixed
// once read, and are read again only after EsqueceDadosDaEmpresa. The fixture forgets the kept
// copy both before and after a test, since that copy lives outside the fixture and would otherwise
// carry one test's row into the next. Each test changes the tables first and asks for the data
// afterwards.
class DadosDaEmpresa : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for again
        // here.
        if (IsSkipped()) return;
        Funcoes::EsqueceDadosDaEmpresa();
    }
    void TearDown() override
    {
        Funcoes::EsqueceDadosDaEmpresa();
        SchemaDatabaseTest::TearDown();
    }
};

TEST_P(DadosDaEmpresa, TheLocalBranchRowIsReadOnce)
{
    conn().Execute(u8("UPDATE Unidades SET Nome = 'BAR DO ZÉ', RazãoSocial = 'ZÉ COMÉRCIO DE BEBIDAS LTDA', "
                      "Endereço = 'RUA DAS FLORES', Número = 120, Complemento = 'LOJA 2', Bairro = 'CENTRO', "
                      "CEP = '01310100', Cidade = 'SÃO PAULO', UF = 'SP', Telefones = '(11) 3333-4444', "
                      "EMail = 'bar@ze.com.br', CNPJ = 12345678000195 WHERE Código = 1"));
    const Funcoes::TDadosDaEmpresa &d = Funcoes::DadosDaEmpresa();
    EXPECT_EQ(d.Nome, u8("BAR DO ZÉ"));
    EXPECT_EQ(d.RazaoSocial, u8("ZÉ COMÉRCIO DE BEBIDAS LTDA"));
    EXPECT_EQ(d.Endereco, u8("RUA DAS FLORES"));
    EXPECT_EQ(d.Numero, 120);
    EXPECT_EQ(d.Complemento, u8("LOJA 2"));
    EXPECT_EQ(d.Bairro, u8("CENTRO"));
    // The column was given the text '01310100'; read as a number it loses the leading zero.
    EXPECT_EQ(d.CEP, 1310100);
    EXPECT_EQ(d.Cidade, u8("SÃO PAULO"));
    EXPECT_EQ(d.UF, u8("SP"));
    EXPECT_EQ(d.Telefones, u8("(11) 3333-4444"));
    EXPECT_EQ(d.EMail, u8("bar@ze.com.br"));
    EXPECT_EQ(d.CNPJ, 12345678000195LL);
    EXPECT_TRUE(d.Fax.isEmpty());

    // Once per run: a change seen only after the data are forgotten.
    conn().Execute(u8("UPDATE Unidades SET Nome = 'OUTRO' WHERE Código = 1"));
    EXPECT_EQ(Funcoes::DadosDaEmpresa().Nome, u8("BAR DO ZÉ"));
    Funcoes::EsqueceDadosDaEmpresa();
    EXPECT_EQ(Funcoes::DadosDaEmpresa().Nome, u8("OUTRO"));
}

TEST_P(DadosDaEmpresa, EmptyColumnsGiveBlanksAndNoBranchMeansTheHeadOffice)
{
    conn().Execute(u8("UPDATE Computadores SET Unidade = NULL WHERE Código = 1"));
    // The configuration is reset after the UPDATE so that the changed Unidade is what the next
    // read sees.
    Funcoes::ResetConfig();
    const Funcoes::TDadosDaEmpresa &d = Funcoes::DadosDaEmpresa();
    EXPECT_EQ(d.Nome, u8("MATRIZ")) << "a computer without a branch is the head office's";
    // Numbers without a value come back as 0 and texts as empty.
    EXPECT_EQ(d.Numero, 0);
    EXPECT_EQ(d.CEP, 0);
    EXPECT_EQ(d.CNPJ, 0);
    EXPECT_TRUE(d.EMail.isEmpty());
}

INSTANTIATE_ENGINES(DadosDaEmpresa);
