// The postal-code register: typed codes shown with their punctuation, stamped rows, a
// computer clock far from the server's refused, and a register that stays writable in a
// branch.

#include "CadastroTeste.h"
#include "Texto.h"
#include "core/db/DataBaseTransacoes.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBCEPs.h"

#include <QtWidgets/QComboBox>

namespace {

// Types one and the same address through adiciona() under three conditions: a plain database, a
// branch's, and a server clock set apart from the computer's. adiciona() ends with F12 and does
// not check the outcome, so each test judges it from the messages, the dataset state or the table.
class CEPs : public CadastroTeste {
protected:
    void TearDown() override
    {
        // The replaced server clock outlives the test and would make later posts fail.
        DataBase::SetServerClock({});
        CadastroTeste::TearDown();
    }
    // Adds 01310100 in São Paulo from the keyboard.
    void adiciona()
    {
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_EQ(form->tbDados->State(), dsInsert);
        redigita("edCodigo", "01310100");
        redigita("edTipo", "AV");
        redigita("edLogradouro", "PAULISTA");
        redigita("cbBairro", "BELA VISTA");
        redigita("cbCidade", "SÃO PAULO");
        // The state is picked from a combo by typing, so nothing is selected first as in the
        // edits.
        foco("cbUF");
        digita("SP");
        confirma();
    }
};

TEST_P(CEPs, AddsATypedPostalCodeWithItsStamps)
{
    if (!Pronto()) return;
    abre(new T_fmDBCEPs);
    EXPECT_EQ(form->windowTitle(), q("CEP's"));
    EXPECT_FALSE(form->FormReadOnly);
    auto *uf = controle<QComboBox>("cbUF");
    ASSERT_NE(uf, nullptr);
    EXPECT_EQ(uf->count(), 28);
    EXPECT_EQ(uf->itemText(0), q("AC"));
    EXPECT_EQ(uf->itemText(27), q("TO"));
    adiciona();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // The code is stored as a number, so the typed 01310100 loses its leading zero and is looked
    // up as 1310100.
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM CEPs WHERE Código = 1310100 AND Status = 0 AND "
                                             "Cidade = 'SÃO PAULO' AND UF = 'SP' AND "
                                             "DataDaInclusão IS NOT NULL AND DataDeEdição IS NOT NULL"))),
              1);
}

TEST_P(CEPs, StaysWritableInABranch)
{
    if (!Pronto()) return;
    Filial();
    abre(new T_fmDBCEPs);
    EXPECT_FALSE(form->FormReadOnly);
    EXPECT_TRUE(form->acAdicionar->isEnabled());
    adiciona();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM CEPs WHERE Código = 1310100"))), 1);
}

TEST_P(CEPs, AClockFarFromTheServersRefusesThePost)
{
    if (!Pronto()) return;
    abre(new T_fmDBCEPs);
    // A TDateTime counts in days, so 2.0 / 24 is two hours, beyond the one hour named in the
    // message. With integers, 2 / 24 would be 0 and the clocks would agree.
    DataBase::SetServerClock([] { return TDateTime::now() + 2.0 / 24; });
    adiciona();
    EXPECT_TRUE(boxes().texts().join(u'|').contains(q("diferença superior a 1 hora")))
        << boxes().texts().join(u'|').toStdString();
    // The refused row stays in insert, so what was typed is not lost, and nothing has reached the
    // table.
    EXPECT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM CEPs"))), 0);
}

INSTANTIATE_ENGINES(CEPs);

} // namespace
