// The order notes register driven from the keyboard, on both engines: a new note gets the next
// free code and its stamps, codes outside 1 to 255 are refused, and a branch only reads the
// notes of the head office.

#include "../cadastros/CadastroTeste.h"
#include "core/values/Utf8.h"
#include "tabs/fmDBObservacoes.h"

namespace {

// Drives the notes form by shortcuts and typed keys, then checks the outcome in the dataset state,
// the scripted message boxes and the Observações table. The empty fixture only gives these tests a
// suite name of their own; the helpers come from CadastroTeste. Each test puts in the rows it
// needs before opening the form.
class CadastroDeObservacoes : public CadastroTeste {};

TEST_P(CadastroDeObservacoes, ANewNoteGetsTheNextFreeCode)
{
    if (!Pronto()) return;
    // Codes 1 and 2 are taken, so the insert below must propose 3, and 4 once that note is saved.
    conn().Execute(u8("INSERT INTO Observações (Código, Descrição, Status) VALUES (1, 'SEM CEBOLA', 0), (2, 'BEM PASSADO', 0)"));
    abre(new T_fmDBObservacoes);
    EXPECT_EQ(form->windowTitle().section(QChar(0xA0), 0, 0).trimmed(), u8("Observações"));
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Código")->AsInteger(), 3);
    redigita("edDescricao", "SEM GELO E AÇÚCAR");
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    // One count tests all the conditions together, so a wrong status or a missing stamp gives 0.
    EXPECT_EQ(inteiro("COUNT(*) FROM Observações WHERE Código = 3 AND Descrição = 'SEM GELO E AÇÚCAR' AND Status = 0 "
                      "AND DataDaInclusão IS NOT NULL AND DataDeEdição IS NOT NULL"),
              1);
    ASSERT_EQ(form->tbDados->State(), dsInsert) << "the next note is started at once";
    EXPECT_EQ(campo("Código")->AsInteger(), 4);
}

TEST_P(CadastroDeObservacoes, CodesOutsideOneTo255AreRefused)
{
    if (!Pronto()) return;
    abre(new T_fmDBObservacoes);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    for (const char *codigo : {"256", "0"}) {
        SCOPED_TRACE(codigo);
        // Emptied on each pass, so the single box expected below belongs to this code.
        boxes().clear();
        redigita("edCodigo", codigo);
        tecla(Qt::Key_Tab);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_TRUE(boxes().last().text.contains(u8("A faixa de valores pemitida é de 1 a 255")))
            << boxes().last().text.toStdString();
    }
    boxes().clear();
    redigita("edCodigo", "255");
    redigita("edDescricao", "PARA VIAGEM");
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("COUNT(*) FROM Observações"), 1);
    // The query has no filter; the count of 1 above makes this the only row.
    EXPECT_EQ(inteiro("Código FROM Observações"), 255);
}

TEST_P(CadastroDeObservacoes, IsReadOnlyInABranch)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO Observações (Código, Descrição, Status) VALUES (1, 'SEM CEBOLA', 0)"));
    Filial();
    abre(new T_fmDBObservacoes);
    EXPECT_TRUE(form->FormReadOnly);
    EXPECT_FALSE(form->acAdicionar->isEnabled());
    EXPECT_FALSE(form->acModificar->isEnabled());
    // A disabled action is not enough: the shortcut must also leave the dataset browsing.
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(form->tbDados->State(), dsBrowse);
}

INSTANTIATE_ENGINES(CadastroDeObservacoes);

} // namespace
