// Customer groups: one favourite at most, and a post the database or the form refuses keeps
// the favourite there was.

#include "CadastroTeste.h"
#include "Texto.h"
#include "shell/cadastros/fmDBGrupos.h"

namespace {

// Esc until the record action in progress ends (a changed edit takes the first to restore
// itself).
void cancela(T_fmDBSimples *form)
{
    for (int i = 0; i < 3 && form->tbDados->State() != dsBrowse; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : form, &down);
        QApplication::processEvents();
    }
}

using Grupos = CadastroTeste;

TEST_P(Grupos, OnlyOneFavouriteAndARefusedPostKeepsTheOldOne)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Grupos (Código, Descrição, Favorito) VALUES ('A', 'ATACADO', 1)"));
    conn().Execute(q("INSERT INTO Grupos (Código, Descrição, Favorito) VALUES ('B', 'BALCÃO', 0)"));
    auto favoritos = [&] {
        QStringList codigos;
        const QVariant v = coluna(q("Código FROM Grupos WHERE Favorito = 1 ORDER BY Código"));
        // the rows as one list: a single favourite is expected throughout
        codigos << Funcoes::VarAsString(v);
        codigos << QString::number(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM Grupos WHERE Favorito = 1"))));
        return codigos.join(u':');
    };
    auto novoFavorito = [&](const char *codigo, const char *descricao) {
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_EQ(form->tbDados->State(), dsInsert);
        redigita("edCodigo", codigo);
        if (*descricao) redigita("edDescricao", descricao);
        foco("ckFavorito");
        tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
        ASSERT_TRUE(campo("Favorito")->AsBoolean());
        confirma();
    };

    abre(new T_fmDBGrupos);
    novoFavorito("C", "CLUBE");
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(favoritos(), q("C:1"));
    cancela(form);   // the next row that continuous entry began

    // refused by the form: no description
    novoFavorito("D", "");
    EXPECT_EQ(boxes().texts().value(0), q("Por favor, preencha o campo 'Descrição'"));
    EXPECT_EQ(favoritos(), q("C:1"));
    cancela(form);
    boxes().clear();

    // refused by the database: the code is taken
    novoFavorito("B", "BOATE");
    EXPECT_EQ(boxes().texts().size(), 1);
    EXPECT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(favoritos(), q("C:1"));
    EXPECT_EQ(Funcoes::VarAsString(coluna(q("Descrição FROM Grupos WHERE Código = 'B'"))), q("BALCÃO"));
    cancela(form);

    // modifying the old favourite back takes the mark from the new one
    ASSERT_EQ(form->tbDados->State(), dsBrowse);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_M));
    ASSERT_TRUE(form->SearchMode());
    redigita("edCodigo", "A");
    confirma();
    ASSERT_EQ(form->tbDados->State(), dsEdit);
    ASSERT_EQ(campo("Código")->AsString(), q("A"));
    foco("ckFavorito");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    confirma();
    EXPECT_EQ(favoritos(), q("A:1"));
}

INSTANTIATE_ENGINES(Grupos);

} // namespace
