// The customer types: a percentage or a fixed discount, the two discount options kept in
// Status beside its other bits, the price table, and the cached types emptied after a post.

#include "CadastroTeste.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBTiposDeCliente.h"

#include <QtWidgets/QCheckBox>

namespace {

class TiposDeCliente : public CadastroTeste {
protected:
    // The cast is unchecked: it holds only while the open form is the one these tests create, so
    // call it after abre.
    T_fmDBTiposDeCliente *tipos() const { return static_cast<T_fmDBTiposDeCliente *>(form); }
};

TEST_P(TiposDeCliente, APercentageEmptiesAndDisablesTheFixedValue)
{
    if (!Pronto()) return;
    abre(new T_fmDBTiposDeCliente);
    QWidget *valor = controle("edValorDoDesconto");
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    redigita("edCodigo", "1");
    redigita("edDescricao", "VIP");
    redigita("edValorDoDesconto", "5");
    // Leaving the fixed value writes the typed 5 to its field, and puts the focus where the next
    // digita types the percentage.
    foco("edDesconto");
    EXPECT_EQ(campo("ValorDoDesconto")->AsCurrency(), Currency(5));
    EXPECT_TRUE(valor->isEnabled());

    digita("10");
    // The percentage takes effect when its box is left: the 5 entered before is then emptied, not
    // just hidden behind a disabled box.
    foco("edDescricao");
    EXPECT_TRUE(campo("ValorDoDesconto")->IsNull());
    EXPECT_FALSE(valor->isEnabled());

    apaga("edDesconto");
    foco("edDescricao");
    EXPECT_TRUE(campo("Desconto")->IsNull());
    EXPECT_TRUE(valor->isEnabled()) << "without a percentage the fixed value is offered again";

    // Typed with a decimal comma, stored as the number 12.5 that the query below compares with.
    redigita("edDesconto", "12,5");
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("COUNT(*) FROM TiposDeCliente WHERE Código = 1 AND ValorDoDesconto IS NULL AND "
                      "Desconto = 12.5 AND Preço = 0 AND Favorito = 0"),
              1);
    ASSERT_EQ(form->tbDados->State(), dsInsert) << "the next type is started at once";
    // The box was disabled for the type just saved; the new row has no percentage yet, so it opens
    // again.
    EXPECT_TRUE(valor->isEnabled());

    // Esc ends the insert that continuous entry began, so that the saved type can be opened for
    // editing.
    atalho(QKeySequence(Qt::Key_Escape));
    modifica("1");
    EXPECT_FALSE(valor->isEnabled()) << "a saved type with a percentage keeps the box disabled";
}

TEST_P(TiposDeCliente, ThePriceComboFollowsTheNumberOfPriceTables)
{
    if (!Pronto()) return;
    struct Caso {
        const char *tabelas;
        bool habilitado;
        int itens;
    };
    // Without a setting the list has two entries and stays disabled. The second setting gives 3
    // tables, the middle one unnamed: with the default that makes 4 entries, and the blank name
    // still holds its place, so Delivery is entry 3 and not 2.
    for (const Caso c : {Caso{nullptr, false, 2}, Caso{"3;Balcão;;Delivery", true, 4}}) {
        if (c.tabelas) {
            Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, q("PreçosDeVenda"), q(c.tabelas));
            // The setting is written and the configuration reset before the form is built, because
            // the price list is checked as soon as the form opens.
            Funcoes::ResetConfig();
        }
        // Each case needs a form built under its own setting. Deleting a null pointer does
        // nothing, and form is cleared so that it never points to the deleted one.
        delete form;
        form = nullptr;
        abre(new T_fmDBTiposDeCliente);
        TDBLookupComboBox *preco = tipos()->cbPreco;
        ASSERT_EQ(preco->count(), c.itens) << c.itens;
        EXPECT_EQ(preco->itemText(0), q("(Padrão)"));
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_EQ(form->tbDados->State(), dsInsert);
        EXPECT_EQ(preco->isEnabled(), c.habilitado) << c.itens;
        EXPECT_EQ(preco->currentText(), q("(Padrão)")) << "new types pay the default price";
        if (c.habilitado) {
            EXPECT_EQ(preco->itemText(1), q("Balcão"));
            EXPECT_EQ(preco->itemText(3), q("Delivery"));
            foco("cbPreco");
            digita("Del");
            // The field receives the table's number, 3, not its name.
            EXPECT_EQ(campo("Preço")->AsInteger(), 3);
        }
        // Drops the unfinished row, so the form is not deleted in the middle of an insert.
        form->tbDados->Cancel();
    }
}

// Both options share one integer with bits this form does not own, so a post must change single
// bits and not rewrite the whole value.
TEST_P(TiposDeCliente, TheDiscountOptionsKeepTheOtherStatusBits)
{
    if (!Pronto()) return;
    // Bit 1 belongs to someone else; 8192 is "valid after the due date".
    conn().Execute(q("INSERT INTO TiposDeCliente (Código, Descrição, Status, Preço) VALUES (3, 'ATACADO', 8193, 0)"));
    abre(new T_fmDBTiposDeCliente);
    QCheckBox *valido = tipos()->ckValidoAposOVencimento;
    QCheckBox *antecipacao = tipos()->ckDescontoPorAntecipacao;
    EXPECT_TRUE(valido->isChecked());
    EXPECT_FALSE(antecipacao->isChecked());
    EXPECT_FALSE(valido->isEnabled()) << "browsing";
    EXPECT_FALSE(antecipacao->isEnabled());

    modifica("3");
    EXPECT_TRUE(valido->isEnabled());
    EXPECT_TRUE(antecipacao->isEnabled());
    foco("ckValidoAposOVencimento");
    // Space toggles the focused box: this one goes from on to off, the next from off to on.
    tecla(Qt::Key_Space);
    foco("ckDescontoPorAntecipacao");
    tecla(Qt::Key_Space);
    EXPECT_FALSE(valido->isChecked());
    EXPECT_TRUE(antecipacao->isChecked());
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    // 8193 is 8192 + 1. Clearing 8192 leaves 1, and setting 16384 gives 16385; the foreign bit 1
    // survives.
    EXPECT_EQ(inteiro("Status FROM TiposDeCliente WHERE Código = 3"), 1 | 16384);
    atalho(QKeySequence(Qt::Key_Escape));
    ASSERT_EQ(form->tbDados->State(), dsBrowse);
    EXPECT_FALSE(antecipacao->isEnabled());
}

TEST_P(TiposDeCliente, APostEmptiesTheCachedTypesAndLeavesOneFavourite)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO TiposDeCliente (Código, Descrição, Favorito, Status, Preço) VALUES "
                     "(1, 'VAREJO', 1, 0, 0), (2, 'ATACADO', 0, 0, 0)"));
    FuncoesInfo::TInfoTipoDeCliente info;
    // This first read puts the old name in the cache. Without it the read after the post would
    // find the new name even if nothing had been emptied.
    FuncoesInfo::GetInfoTipoDeCliente(2, info);
    ASSERT_EQ(info.Descricao, q("ATACADO"));

    abre(new T_fmDBTiposDeCliente);
    modifica("2");
    redigita("edDescricao", "ATACADÃO");
    foco("ckFavorito");
    // Type 2 starts unmarked, so one Space makes it the favourite while type 1 still holds the
    // mark in the table.
    tecla(Qt::Key_Space);
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});

    FuncoesInfo::GetInfoTipoDeCliente(2, info);
    EXPECT_EQ(info.Descricao, q("ATACADÃO")) << "the cached types were emptied";
    // A count of 1 shows that type 1 lost its mark, and the next query that the mark left is the
    // one on type 2.
    EXPECT_EQ(inteiro("COUNT(*) FROM TiposDeCliente WHERE Favorito = 1"), 1);
    EXPECT_EQ(inteiro("Código FROM TiposDeCliente WHERE Favorito = 1"), 2);
}

INSTANTIATE_ENGINES(TiposDeCliente);

} // namespace
