// The payment-form register: what a form asks for follows its kind of money, a card that is
// settled at once needs its account, form 1 always gives change, and the card-number mask
// takes only blanks and nines.

#include "CadastroTeste.h"
#include "Texto.h"
#include "core/config/FuncoesMensagens.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBFormasDePagamento.h"

namespace {

class FormasDePagamento : public CadastroTeste {
protected:
    void TearDown() override
    {
        Funcoes::SetStationMessenger({});
        CadastroTeste::TearDown();
    }
    // A new form with its key, description and abbreviation typed.
    void nova(const char *codigo, const char *descricao, const char *sigla)
    {
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_EQ(form->tbDados->State(), dsInsert);
        redigita("edCodigo", codigo);
        redigita("edDescricao", descricao);
        redigita("edSigla", sigla);
    }
    // Chooses a list entry as a person does: the combo focused, the first letters typed. A
    // list searches by what was typed within the keyboard interval: a second choice in the
    // same list waits for it to pass.
    void escolhe(const char *combo, const char *inicio, bool denovo = false)
    {
        if (denovo) QTest::qWait(QApplication::keyboardInputInterval() + 100);
        foco(combo);
        digita(inicio);
    }
    bool ativo(const char *name) { return controle(name)->isEnabled(); }
};

TEST_P(FormasDePagamento, ACardSettledAtOnceNeedsItsAccount)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Fornecedores (Código, Nome) VALUES (7, 'REDE DE CARTOES')"));
    abre(new T_fmDBFormasDePagamento);
    nova("5", "CARTAO", "cc");
    escolhe("cbEspecie", "Car");
    ASSERT_EQ(campo("Espécie")->AsInteger(), 3);
    EXPECT_EQ(campo("Sigla")->AsString(), q("CC"));
    for (const char *c : {"edTaxa", "edMascara", "cbAdministradora", "edFornecedor", "cbContaCorrente"})
        EXPECT_TRUE(ativo(c)) << c;
    EXPECT_FALSE(controle("edFornecedor_Nome")->isEnabled());
    EXPECT_EQ(campo("Fornecedor_Nome")->AsString(), q("(Nenhum)"));

    // The network and the supplier are asked first, together.
    confirma();
    EXPECT_EQ(boxes().texts().value(0), q("Por favor, preencha os campos 'Administradora' e 'Fornecedor correspondente'"));
    escolhe("cbAdministradora", "V");
    redigita("edFornecedor", "7");
    foco("edTaxa");
    EXPECT_EQ(campo("Fornecedor_Nome")->AsString(), q("REDE DE CARTOES"));

    boxes().clear();
    confirma();
    EXPECT_EQ(boxes().texts().value(0), q("Por favor, informe a conta corrente para baixa."));
    EXPECT_EQ(QApplication::focusWidget(), controle("cbContaCorrente"));
    EXPECT_EQ(form->tbDados->State(), dsInsert);

    // Left pending, the form is settled later and keeps no account.
    foco("ckPendente");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    EXPECT_TRUE(campo("Pendente")->AsBoolean());
    EXPECT_FALSE(ativo("cbContaCorrente"));
    boxes().clear();
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM FormasDePagamento WHERE Código = 5 AND Pendente = 1 AND "
                                             "ContaCorrente IS NULL AND Administradora = 2 AND Fornecedor = 7"))),
              1);
}

TEST_P(FormasDePagamento, ABoletoHasNoFeeMaskNetworkOrSupplier)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Fornecedores (Código, Nome) VALUES (7, 'REDE DE CARTOES')"));
    abre(new T_fmDBFormasDePagamento);
    nova("6", "BOLETO", "BOL");
    escolhe("cbEspecie", "Car");
    redigita("edTaxa", "2,5");
    // The mask box takes blanks and nines; other characters are not typed.
    redigita("edMascara", "9a9 .0-9");
    EXPECT_EQ(controle<QLineEdit>("edMascara")->text(), q("99 9"));
    // Erasing keys still work: Delete as the keyboard gives it (with its text 0x7F).
    controle<QLineEdit>("edMascara")->setCursorPosition(0);
    tecla(Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    EXPECT_EQ(controle<QLineEdit>("edMascara")->text(), q("9 9"));
    escolhe("cbAdministradora", "V");
    redigita("edFornecedor", "7");
    foco("cbEspecie");
    EXPECT_EQ(campo("Taxa")->AsCurrency(), Currency::fromDouble(2.5));
    EXPECT_EQ(campo("Máscara")->AsString(), q("9 9"));
    EXPECT_EQ(campo("Administradora")->AsInteger(), 2);
    EXPECT_EQ(campo("Fornecedor")->AsInteger(), 7);
    EXPECT_EQ(campo("Fornecedor_Nome")->AsString(), q("REDE DE CARTOES"));

    escolhe("cbEspecie", "Bo", true);
    ASSERT_EQ(campo("Espécie")->AsInteger(), 4);
    for (const char *c : {"edTaxa", "edMascara", "cbAdministradora", "edFornecedor"}) EXPECT_FALSE(ativo(c)) << c;
    for (const char *f : {"Taxa", "Máscara", "Administradora", "Fornecedor"}) EXPECT_TRUE(campo(f)->IsNull()) << f;
    EXPECT_FALSE(campo("Administradora")->Required);
    EXPECT_FALSE(campo("Fornecedor")->Required);
    EXPECT_EQ(campo("Fornecedor_Nome")->AsString(), q("(Nenhum)"));
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM FormasDePagamento WHERE Código = 6 AND Espécie = 4 AND "
                                             "Taxa IS NULL AND Máscara IS NULL AND Administradora IS NULL AND "
                                             "Fornecedor IS NULL"))),
              1);
}

TEST_P(FormasDePagamento, FormOneAlwaysGivesChangeAndEveryStationHearsOfIt)
{
    if (!Pronto()) return;
    QStringList enviadas;
    Funcoes::SetStationMessenger([&](const QString &line) { enviadas << line; });
    abre(new T_fmDBFormasDePagamento);
    nova("1", "DINHEIRO", "DIN");
    escolhe("cbEspecie", "D");
    ASSERT_EQ(campo("Espécie")->AsInteger(), 1);
    EXPECT_TRUE(campo("Ativo")->AsBoolean());
    EXPECT_FALSE(campo("Troco")->AsBoolean());
    EXPECT_FALSE(campo("Pendente")->AsBoolean());
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM FormasDePagamento WHERE Código = 1 AND Troco = 1 AND "
                                             "Pendente = 0 AND Ativo = 1 AND Status = 0 AND Regras = 2147483647"))),
              1);
    ASSERT_EQ(enviadas.size(), 1);
    EXPECT_TRUE(enviadas[0].endsWith(q(";Message=100;iParam=103"))) << enviadas[0].toStdString();
}

INSTANTIATE_ENGINES(FormasDePagamento);

} // namespace
