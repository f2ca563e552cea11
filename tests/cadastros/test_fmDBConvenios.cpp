// The agreements: the address hangs on the postal code, which fills it from the postal-code
// register and joins that register once the agreement is saved at the head office.

#include "CadastroTeste.h"
#include "Texto.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBConvenios.h"

namespace {

// Follows an agreement's address as its postal code changes. A code opens the six address controls
// and fills them when CEPs knows it, an erased code empties and closes them, and a post may add a
// row to CEPs. The address reacts when edCEP loses the focus, so the tests move to edNome before
// they look. The branch test writes to the dataset directly, since its form takes no input.
const char *const Endereco[] = {"edEndereco", "edNumero", "edComplemento", "edBairro", "edCidade", "cbUF"};

class Convenios : public CadastroTeste {
protected:
    // The address controls that are enabled.
    QStringList habilitados() const
    {
        QStringList list;
        for (const char *name : Endereco)
            if (controle(name)->isEnabled()) list << QString::fromLatin1(name);
        return list;
    }
    static QStringList todos()
    {
        QStringList list;
        for (const char *name : Endereco) list << QString::fromLatin1(name);
        return list;
    }
};

TEST_P(Convenios, WithoutAPostalCodeTheAddressIsEmptiedAndClosed)
{
    if (!Pronto()) return;
    abre(new T_fmDBConvenios);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Código")->AsInteger(), 1);
    EXPECT_EQ(habilitados(), QStringList{});
    redigita("edNome", "CLUBE DOS AMIGOS");
    redigita("edCEP", "30130010");
    // CEPs has no row for 30130010, so the address opens for typing but stays empty.
    foco("edNome");
    EXPECT_EQ(habilitados(), todos());
    for (const char *name : {"Endereço", "Bairro", "Cidade", "UF"}) EXPECT_TRUE(campo(name)->Required) << name;
    EXPECT_FALSE(campo("Número")->Required);
    confirma();
    // The message names just the required fields left empty; Número and Complemento are not in it.
    EXPECT_EQ(boxes().texts().value(0), q("Por favor, preencha os campos 'Endereço', 'Bairro', 'Cidade' e 'UF'"));
    // The refused post must leave the row in insert, because the rest of the address is typed into
    // that same row.
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    boxes().clear();
    redigita("edEndereco", "AV. AFONSO PENA");
    redigita("edNumero", "1000");
    redigita("edComplemento", "SALA 2");
    redigita("edBairro", "CENTRO");
    redigita("edCidade", "BELO HORIZONTE");
    foco("cbUF");
    digita("MG");
    EXPECT_EQ(campo("UF")->AsString(), q("MG"));
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    // CEP is text in Convênios, hence the quotes, while CEPs keeps the same code as a number.
    EXPECT_EQ(inteiro("COUNT(*) FROM Convênios WHERE Código = 1 AND CEP = '30130010' AND Endereço = 'AV. AFONSO PENA' "
                      "AND Número = 1000 AND UF = 'MG'"),
              1);
    // A successful post starts the next agreement at once, so that insert is cancelled before
    // modifica() presses Ctrl+M.
    atalho(QKeySequence(Qt::Key_Escape));

    // The postal code is taken away: so is the address.
    modifica("1");
    // The stored 30130010 is shown with its punctuation, as 30.130-010.
    EXPECT_EQ(controle<QLineEdit>("edCEP")->text(), q("30.130-010"));
    EXPECT_EQ(habilitados(), todos());
    apaga("edCEP");
    foco("edNome");
    EXPECT_EQ(habilitados(), QStringList{});
    for (const char *name : {"Endereço", "Número", "Complemento", "Bairro", "Cidade", "UF"})
        EXPECT_TRUE(campo(name)->IsNull()) << name;
    // This OK would be refused if the four address fields were still required, so an empty message
    // list shows that the rule went away with the postal code.
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("COUNT(*) FROM Convênios WHERE Código = 1 AND CEP IS NULL AND Endereço IS NULL AND "
                      "Número IS NULL AND Complemento IS NULL AND Bairro IS NULL AND Cidade IS NULL AND UF IS NULL"),
              1);
}

TEST_P(Convenios, APostalCodeFillsTheAddressAndANewOneIsRegisteredAtTheHeadOffice)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) VALUES "
                     "(20040002, 'AV.', 'RIO BRANCO', 'CENTRO', 'RIO DE JANEIRO', 'RJ')"));
    abre(new T_fmDBConvenios);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    redigita("edNome", "CLUBE DO RIO");
    redigita("edCEP", "20040002");
    foco("edNome");
    // Endereço is Tipo and Logradouro joined by a space: "AV." and "RIO BRANCO".
    EXPECT_EQ(campo("Endereço")->AsString(), q("AV. RIO BRANCO"));
    EXPECT_EQ(campo("Bairro")->AsString(), q("CENTRO"));
    EXPECT_EQ(campo("Cidade")->AsString(), q("RIO DE JANEIRO"));
    EXPECT_EQ(campo("UF")->AsString(), q("RJ"));
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("COUNT(*) FROM Convênios WHERE Cidade = 'RIO DE JANEIRO'"), 1);
    EXPECT_EQ(inteiro("COUNT(*) FROM CEPs"), 1) << "a known postal code is not registered again";

    // An unknown one empties the address, which is typed and then joins the register.
    ASSERT_EQ(form->tbDados->State(), dsInsert) << "the next agreement is started at once";
    redigita("edNome", "CLUBE DE CAMPINAS");
    redigita("edCEP", "13010001");
    foco("edNome");
    // The address of the previous agreement must not be carried over to a code that CEPs does not
    // know.
    EXPECT_TRUE(campo("Endereço")->IsNull());
    redigita("edEndereco", "RUA BARÃO DE JAGUARA");
    redigita("edBairro", "CENTRO");
    redigita("edCidade", "CAMPINAS");
    foco("cbUF");
    digita("SP");
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    // The row is made from the typed address; the postal code, text in the agreement, is a number
    // here.
    EXPECT_EQ(inteiro("COUNT(*) FROM CEPs WHERE Código = 13010001 AND Cidade = 'CAMPINAS' AND UF = 'SP'"), 1);
}

TEST_P(Convenios, ABranchDoesNotRegisterPostalCodes)
{
    if (!Pronto()) return;
    // The unit is switched before the form opens, which then comes up read-only.
    Filial();
    abre(new T_fmDBConvenios);
    EXPECT_TRUE(form->FormReadOnly);
    // The register is read-only here; the row reaches the table the way a replica's would.
    TDataSet *dados = form->tbDados;
    dados->Append();
    campo("Nome")->SetAsString(q("CLUBE DA FILIAL"));
    campo("CEP")->SetAsString(q("13010001"));
    campo("Endereço")->SetAsString(q("RUA BARÃO DE JAGUARA"));
    campo("Bairro")->SetAsString(q("CENTRO"));
    campo("Cidade")->SetAsString(q("CAMPINAS"));
    campo("UF")->SetAsString(q("SP"));
    dados->Post();
    EXPECT_EQ(inteiro("COUNT(*) FROM Convênios"), 1);
    // The code and address are those that added a row to CEPs at the head office, so a count of 0
    // comes from the database being a branch's and not from incomplete data.
    EXPECT_EQ(inteiro("COUNT(*) FROM CEPs"), 0);
}

INSTANTIATE_ENGINES(Convenios);

} // namespace
