// The current-account register: bank data belongs to bank accounts only, a new account is
// active and not yet classified, and a post tells every station to read the accounts again.

#include "CadastroTeste.h"
#include "Texto.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/dm.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"
#include "shell/cadastros/fmDBContasCorrentes.h"

namespace {

// Drives the account form through its type combo, which decides whether the bank controls are
// open, which fields are required and whether bank data may stay. The other tests look at what
// surrounds the form: the bank list supplied by a sales data module, and the line sent to the
// stations after a post. The module and the station messenger must be in place before the form
// opens.
class ContasCorrentes : public CadastroTeste {
protected:
    void TearDown() override
    {
        // The messenger holds a reference to a list local to its test, so it must not stay
        // installed.
        Funcoes::SetStationMessenger({});
        CadastroTeste::TearDown();
    }
};

TEST_P(ContasCorrentes, ABankAccountTurnedIntoACashBoxLosesItsBankData)
{
    if (!Pronto()) return;
    abre(new T_fmDBContasCorrentes);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Tipo")->AsString(), q("N"));
    EXPECT_TRUE(campo("Ativo")->AsBoolean());
    // Type N has no entry to show, so the combo stands at -1 and the bank controls stay closed
    // until a type is chosen.
    EXPECT_EQ(controle<QComboBox>("cbTipo")->currentIndex(), -1);
    EXPECT_FALSE(controle("edBanco")->isEnabled());

    foco("cbTipo");
    digita("B");
    ASSERT_EQ(campo("Tipo")->AsString(), q("B"));
    const char *bancarios[] = {"edBanco", "cbBanco", "edAgencia", "edDVAgencia", "edConta", "edDVConta", "edGerente",
                               "edTelefones"};
    for (const char *c : bancarios) EXPECT_TRUE(controle(c)->isEnabled()) << c;
    for (const char *f : {"Banco", "Agência", "Conta", "DVConta"}) EXPECT_TRUE(campo(f)->Required) << f;
    // The check digit of the branch is the optional one; the account's is required.
    EXPECT_FALSE(campo("DVAgência")->Required);
    redigita("edBanco", "1");
    redigita("edAgencia", "1234");
    redigita("edDVAgencia", "x");
    redigita("edConta", "56789");
    redigita("edDVConta", "0");
    redigita("edGerente", "JOSÉ");
    redigita("edTelefones", "3333-4444");
    // Leaving the last edit hands over its text before the fields are read.
    foco("cbTipo");
    EXPECT_EQ(campo("Banco")->AsInteger(), 1);
    EXPECT_EQ(campo("DVAgência")->AsString(), q("X"));
    EXPECT_EQ(campo("Gerente")->AsString(), q("JOSÉ"));

    // A combo joins letters typed within keyboardInputInterval() into one search. Without the wait
    // the "C" could be added to the earlier "B" and match nothing.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);   // a new search in the list
    digita("Ca");
    ASSERT_EQ(campo("Tipo")->AsString(), q("C"));
    for (const char *c : bancarios) EXPECT_FALSE(controle(c)->isEnabled()) << c;
    // Changing the type has to empty the fields as well as close the controls, or the old bank
    // data would be posted unseen. Required must go too, since nobody could fill a closed control.
    for (const char *f : {"Banco", "Agência", "DVAgência", "Conta", "DVConta", "Gerente", "Telefones"}) {
        EXPECT_TRUE(campo(f)->IsNull()) << f;
        EXPECT_FALSE(campo(f)->Required) << f;
    }
}

// With the sales data module at hand the bank list is the module's, each bank with its icon.
TEST_P(ContasCorrentes, TheBankListShowsTheBanksWithTheirIcon)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Bancos (Código, Descrição) VALUES (237, 'BRADESCO')"));
    T_dmVendas dm;
    // The bank row is inserted before this call and the form opened after it, so the list already
    // holds the bank when the form looks for it.
    dm::PrepareDataSets(&dm);
    abre(new T_fmDBContasCorrentes);
    auto *banco = controle<TDBLookupComboBox>("cbBanco");
    ASSERT_NE(banco, nullptr);
    ASSERT_NE(banco->ListSource(), nullptr);
    // Keeps count() - 1 a valid index for the two checks of the last entry.
    ASSERT_GT(banco->count(), 0);
    EXPECT_TRUE(banco->itemText(banco->count() - 1).contains(q("BRADESCO")));
    EXPECT_FALSE(banco->itemIcon(banco->count() - 1).isNull());
    // The module is a local of this test and is destroyed before TearDown runs. The form whose
    // list uses it has to go first.
    delete form;
    form = nullptr;
}

TEST_P(ContasCorrentes, APostTellsEveryStationToReadTheAccountsAgain)
{
    if (!Pronto()) return;
    QStringList enviadas;
    Funcoes::SetStationMessenger([&](const QString &line) { enviadas << line; });
    abre(new T_fmDBContasCorrentes);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    redigita("edDescricao", "CAIXA DO BALCAO");
    foco("cbTipo");
    digita("C");
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // Banco IS NULL shows that a cash box is saved without the bank fields that type B requires.
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM ContasCorrentes WHERE Código = 1 AND Tipo = 'C' AND "
                                             "Ativo = 1 AND Status = 0 AND Regras = 2147483647 AND Banco IS NULL"))),
              1);
    // One post sends exactly one line. The ASSERT also guards the access to enviadas[0].
    ASSERT_EQ(enviadas.size(), 1);
    // Only the end of the line is compared, so whatever stands before the message number may vary.
    EXPECT_TRUE(enviadas[0].endsWith(q(";Message=100;iParam=104"))) << enviadas[0].toStdString();
}

INSTANTIATE_ENGINES(ContasCorrentes);

} // namespace
