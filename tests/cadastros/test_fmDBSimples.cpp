// What every register of a reference table shares: time stamps, Status starting at 0, a
// read-only form in a branch database and the required description.

#include "CadastroTeste.h"
#include "Texto.h"
#include "shell/DBControls.h"

namespace {

// A register of the family on the categories, with its two controls.
class Registro : public T_fmDBSimples {
public:
    // The base class gets the same name twice, then the constructor declares the fields and ties
    // one edit to each of the first two. Status gets a field but no control, so nothing typed in
    // these tests can set it.
    Registro() : T_fmDBSimples(nullptr, q("Categorias"), q("Categorias"))
    {
        Campo("Código", TFieldType::Smallint)->Tag = 8;
        // Required is all this class does to demand a description; the refusal and its message
        // come from the shared form.
        Campo("Descrição", TFieldType::String, 40)->Required = true;
        Campo("Status", TFieldType::Smallint);
        auto *codigo = Linha(q("&Categoria:"), new TDBEdit, "edCodigo");
        codigo->SetDataSource(dsDados);
        codigo->SetDataField(q("Código"));
        auto *descricao = Linha(q("&Descrição:"), new TDBEdit, "edDescricao");
        descricao->SetDataSource(dsDados);
        descricao->SetDataField(q("Descrição"));
    }
};

using Familia = CadastroTeste;

TEST_P(Familia, AddsARowWithItsStampsAndRefusesAnEmptyDescription)
{
    if (!Pronto()) return;
    abre(new Registro);
    EXPECT_FALSE(controle("tbFerramentas")->isVisible());
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    // With no control for Status, this 0 was put there by starting the insert.
    EXPECT_EQ(campo("Status")->AsInteger(), 0);
    redigita("edCodigo", "7");
    confirma();
    EXPECT_EQ(boxes().texts().value(0), q("Por favor, preencha o campo 'Descrição'"));
    // The refused post leaves the insert open with code 7 still in it, so only the description is
    // typed before confirming again.
    EXPECT_EQ(form->tbDados->State(), dsInsert);
    redigita("edDescricao", "BEBIDAS");
    confirma();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM Categorias WHERE Código = 7 AND Status = 0 AND "
                                             "DataDaInclusão IS NOT NULL AND DataDeEdição IS NOT NULL"))),
              1);
}

TEST_P(Familia, IsReadOnlyInABranch)
{
    if (!Pronto()) return;
    // A row is there so that Modify and Delete cannot be disabled merely because the table is
    // empty.
    conn().Execute(q("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"));
    Filial();
    abre(new Registro);
    EXPECT_TRUE(form->FormReadOnly);
    EXPECT_FALSE(form->acAdicionar->isEnabled());
    EXPECT_FALSE(form->acModificar->isEnabled());
    EXPECT_FALSE(form->acExcluir->isEnabled());
}

// Tests written with TEST_P run only once their suite is instantiated.
INSTANTIATE_ENGINES(Familia);

} // namespace
