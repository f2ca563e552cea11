// Result centres: numbered codes, new centres active, the tool bar with its index combo.

#include "CadastroTeste.h"
#include "Texto.h"
#include "shell/cadastros/fmDBCentrosDeResultado.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>

namespace {

using CentrosDeResultado = CadastroTeste;

// Two inactive centres with codes 1 and 2 are written before the form opens, so the new one must
// be numbered 3 and cannot have taken its active state from them. The code is checked as the
// integer 3 in the field and as the padded "003" in the edit, and the posted row is read back by
// that code.
TEST_P(CentrosDeResultado, ANewCentreTakesTheNextFreeCodeAndIsActive)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO CentrosDeResultado (Código, Descrição, Ativo) VALUES (1, 'BAR', 0)"));
    conn().Execute(q("INSERT INTO CentrosDeResultado (Código, Descrição, Ativo) VALUES (2, 'COZINHA', 0)"));
    abre(new T_fmDBCentrosDeResultado);
    // isVisible() is true only once the window itself is shown, which abre() has waited for.
    EXPECT_TRUE(controle("tbFerramentas")->isVisible());
    EXPECT_TRUE(controle("cbIndices")->isVisible());
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Código")->AsInteger(), 3);
    EXPECT_EQ(controle<QLineEdit>("edCodigo")->text(), q("003"));
    EXPECT_TRUE(controle<QCheckBox>("ckAtivo")->isChecked());
    redigita("edDescricao", "EVENTOS");
    confirma();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("Ativo FROM CentrosDeResultado WHERE Código = 3"))), 1);
}

INSTANTIATE_ENGINES(CentrosDeResultado);

} // namespace
