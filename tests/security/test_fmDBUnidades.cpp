// The branches with their rooms and service settings, driven from the keyboard.

#include "RegistroTeste.h"

#include "Texto.h"
#include "records/FuncoesInfo.h"
#include "security/fmDBUnidades.h"
#include "security/fmDBUnidades_Configuracoes.h"
#include "shell/DBControls.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

// Drives the branch register and its two dialogs through simulated keys, then checks both the
// widgets and the rows left in the database. Each test gives up when Pronto() is false, seeds its
// rows, opens the form with abre() or dialogo(), and reads the outcome back with campo(),
// inteiro() or config(). This fixture adds a typed view of the form that the base class keeps, and
// the settings fixture further down builds on it with a room and a price list. Seeding comes
// before opening, because the forms are expected to show or complete what is already stored.
class Unidades : public RegistroTeste {
protected:
    // The cast is unchecked, so it holds only after abre() was given a T_fmDBUnidades. The
    // settings tests never call abre() and must not use it.
    T_fmDBUnidades *unidades() const { return static_cast<T_fmDBUnidades *>(form); }
};

// A branch typed in with its address from the postal-code register, then its rooms: "Novo",
// "Editar" and "Excluir" open the room dialog on the branch shown.
TEST_P(Unidades, ABranchWithItsAddressAndRooms)
{
    if (!Pronto()) return;
    // Its key is the number typed later into the street box, so street, district, city and state
    // can all be traced to this row.
    conn().Execute(q("INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) "
                     "VALUES (20040020, '.', 'RIO BRANCO', 'CENTRO', 'RIO DE JANEIRO', 'RJ')"));
    abre(new T_fmDBUnidades);
    EXPECT_EQ(campo("Código")->AsInteger(), 1) << "the register opens on this installation's branch";
    EXPECT_TRUE(controle("buAmbiente_Novo")->isEnabled());
    EXPECT_FALSE(controle("buAmbiente_Editar")->isEnabled()) << "no room yet";

    // The steps below type into the new record, hence the ASSERT on the state. Code 2 is proposed
    // because branch 1 already exists.
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Código")->AsInteger(), 2);
    for (const char *c : {"edBairro", "edCidade", "cbUF", "edCEP", "edNumero", "edComplemento", "edReferencia"})
        EXPECT_FALSE(controle(c)->isEnabled()) << c << " without a street";
    // Rooms refer to their branch by number, and this branch has no saved row yet.
    EXPECT_FALSE(controle("buAmbiente_Novo")->isEnabled());
    redigita("edNome", "FILIAL CENTRO");
    // Typed in lower case, while the count after saving looks for 'FC'.
    redigita("edSigla", "fc");
    redigita("edEndereco", "20040020");
    // Leaving edEndereco sets off the lookup: the eight digits typed there are replaced by the
    // street name.
    foco("edNome");
    EXPECT_EQ(campo("Endereço")->AsString(), q("RIO BRANCO"));
    EXPECT_EQ(campo("Cidade")->AsString(), q("RIO DE JANEIRO"));
    // The box shows the code with its mask, while the stored value checked below is the bare
    // 20040020.
    EXPECT_EQ(controle<QLineEdit>("edCEP")->text(), q("20.040-020"));
    for (const char *c : {"edBairro", "edCidade", "cbUF", "edCEP", "edNumero"}) EXPECT_TRUE(controle(c)->isEnabled()) << c;
    for (const char *f : {"Bairro", "Cidade", "UF", "CEP"}) EXPECT_TRUE(campo(f)->Required) << f;
    redigita("edNumero", "45");
    confirma();
    // Checked before the count, so that a refused save shows its message and not just a wrong
    // number.
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("COUNT(*) FROM Unidades WHERE Código = 2 AND Sigla = 'FC' AND Número = 45 AND UF = 'RJ' "
                      "AND CEP = '20040020' AND Status = 0 AND DataDaInclusão IS NOT NULL"),
              1);
    // The room buttons are tried on a saved branch, so the dataset has to be back in browse state
    // before Locate.
    atalho(QKeySequence(Qt::Key_Escape));
    ASSERT_EQ(form->tbDados->State(), dsBrowse);
    form->tbDados->Locate(q("Código"), 2);
    QApplication::processEvents();

    // Rooms of branch 2.
    int dialogos = 0;
    // One handler serves the three openings and chooses its keys by the dialog's mode: insert
    // types number and description, edit replaces the description, and the deletion falls through
    // to F12 alone. It has to exist before the first button is pressed.
    AoAbrir<T_fmDBUnidades_Ambientes> sala([&](T_fmDBUnidades_Ambientes *d) {
        ++dialogos;
        EXPECT_FALSE(d->lcUnidade->isEnabled());
        EXPECT_EQ(d->lcUnidade->currentText(), q("FILIAL CENTRO"));
        if (d->Mode() == ds::mdInsert) {
            focoEm(d->edAmbiente);
            digita("3");
            focoEm(d->edDescricao);
            digita("TERRAÇO");
        } else if (d->Mode() == ds::mdEdit) {
            focoEm(d->edDescricao);
            // Selects the old "TERRAÇO", so that the typing replaces it and is not added to it.
            QTest::keyClick(d->edDescricao, Qt::Key_A, Qt::ControlModifier);
            digita("VARANDA");
        }
        focoEm(d->buOK);
        tecla(Qt::Key_F12);
    });
    ASSERT_TRUE(controle("buAmbiente_Novo")->isEnabled());
    foco("buAmbiente_Novo");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    volta();
    EXPECT_EQ(inteiro("COUNT(*) FROM Unidades_Ambientes WHERE Unidade = 2 AND Ambiente = 3 AND Descrição = 'TERRAÇO' "
                      "AND Status = 0 AND DataDeEdição IS NOT NULL"),
              1);
    EXPECT_EQ(unidades()->tbUnidades_Ambientes->RecordCount(), 1);
    // Branch 2 has one room, so with true as second argument the list holds one entry more than
    // the rooms. A list kept from before the insert would come out shorter.
    EXPECT_EQ(Constantes::AMB_LIST(2, true).size(), 2) << "the kept room list is read again";
    ASSERT_TRUE(controle("buAmbiente_Editar")->isEnabled());
    foco("buAmbiente_Editar");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    volta();
    // The room keeps its number 3, since the edit step types into the description alone.
    EXPECT_EQ(inteiro("COUNT(*) FROM Unidades_Ambientes WHERE Unidade = 2 AND Ambiente = 3 AND Descrição = 'VARANDA'"), 1);
    // The answer is scripted before the key is pressed, as the question comes up while the
    // deletion runs.
    boxes().answer(Funcoes::IDYES);
    foco("buAmbiente_Excluir");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    volta();
    // No branch filter is needed: the room added above was the only one in this test.
    EXPECT_EQ(inteiro("COUNT(*) FROM Unidades_Ambientes"), 0);
    EXPECT_EQ(dialogos, 3);
    EXPECT_EQ(sala.Perdidos, 0);
}

// A branch database shows the branches read-only, rooms included.
TEST_P(Unidades, ABranchDatabaseIsReadOnly)
{
    if (!Pronto()) return;
    Filial();
    // With a room present, "Editar" and "Excluir" would have a row to act on, so their being
    // disabled comes from the read-only form and not from an empty list.
    conn().Execute(q("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'SALÃO')"));
    abre(new T_fmDBUnidades);
    EXPECT_TRUE(form->FormReadOnly);
    EXPECT_FALSE(form->acAdicionar->isEnabled());
    EXPECT_FALSE(form->acModificar->isEnabled());
    for (const char *b : {"buAmbiente_Novo", "buAmbiente_Editar", "buAmbiente_Excluir"})
        EXPECT_FALSE(controle(b)->isEnabled()) << b;
    EXPECT_EQ(unidades()->tbUnidades_Ambientes->RecordCount(), 1);
}

// Opening at the head office completes the product rows of every branch and room.
TEST_P(Unidades, TheHeadOfficeCompletesTheProductRows)
{
    if (!Pronto()) return;
    // The product below refers to category 1, so the category goes in first.
    conn().Execute(q("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')"));
    conn().Execute(q("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'SALÃO')"));
    conn().Execute(q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'P', 'P', 1, 'UN', 'UN')"));
    abre(new T_fmDBUnidades);
    // The test inserts nothing into these two tables. One product, one branch and one room must
    // give exactly one row in each after opening.
    EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Ambientes WHERE Produto = 1 AND Unidade = 1 AND Ambiente = 1"), 1);
    EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Unidades WHERE Produto = 1 AND Unidade = 1"), 1);
}

// ---------------------------------------------------------------------------------------------
// The service settings of a branch.

class ConfiguracoesDaUnidade : public Unidades {
protected:
    void SetUp() override
    {
        Unidades::SetUp();
        if (!Pronto()) return;
        conn().Execute(q("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'SALÃO')"));
        // Two named tables: a stored PREÇO=2 is later expected to show as "TABELA B".
        grava(0, "CONFIGURAÇÕES", "PreçosDeVenda", q("2;TABELA A;TABELA B"));
    }
    // Shows the dialog of branch 1 (owned by the test).
    std::unique_ptr<T_fmDBUnidades_Configuracoes> dialogo()
    {
        auto d = std::make_unique<T_fmDBUnidades_Configuracoes>(nullptr, 1);
        // The unique_ptr owns the dialog and the tests still ask isVisible() after it closes, so
        // Qt must not delete it then.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->setModal(true);   // a plain window frees itself when closed
        d->show();
        d->activateWindow();
        // Simulated keys need an active window, so the wait comes before any test touches a
        // control.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }
    // An unknown object name gives null, so the names passed here must match those on the form.
    static QCheckBox *caixa(QWidget *d, const char *nome) { return d->findChild<QCheckBox *>(QString::fromLatin1(nome)); }
    static QComboBox *combo(QWidget *d, const char *nome) { return d->findChild<QComboBox *>(QString::fromLatin1(nome)); }
    // A control on a hidden tab page cannot take the focus, so its page is brought up before
    // focoEm() is called on it.
    static void pagina(T_fmDBUnidades_Configuracoes *d, int i)
    {
        d->pcAtendimentos->setCurrentIndex(i);
        QApplication::processEvents();
    }
    static void ok(QWidget *d)
    {
        // The parameter is a plain QWidget, but it must be the settings dialog for this cast to
        // hold.
        focoEm(static_cast<T_fmDBUnidades_Configuracoes *>(d)->buOK);
        tecla(Qt::Key_F12);
        QApplication::processEvents();
    }
};

TEST_P(ConfiguracoesDaUnidade, WhatEachKindStores)
{
    if (!Pronto()) return;
    // Tables were configured elsewhere without the service charge item.
    grava(0, "ATENDIMENTOS_01", "1", q("AMBIENTE=1;PREÇO=2"));
    grava(0, "ATENDIMENTOS_01", "6", q("AMBIENTE=0"));
    FuncoesInfo::TInfoTipoAtendimento lido;
    FuncoesInfo::GetInfoTipoAtendimento(6, lido);   // delivery, read before the change
    ASSERT_TRUE(lido.Ativo);
    auto d = dialogo();
    // Key "0" was not seeded, so this kind starts inactive with its combos disabled.
    EXPECT_FALSE(caixa(d.get(), "chRBalcao")->isChecked());
    EXPECT_FALSE(combo(d.get(), "cbPrecoBalcao")->isEnabled());
    ASSERT_TRUE(caixa(d.get(), "chRMesas")->isChecked());
    EXPECT_TRUE(caixa(d.get(), "chMTaxaDeServico")->isChecked()) << "absent means charged";
    EXPECT_EQ(combo(d.get(), "cbPrecoMesas")->currentText(), q("TABELA B"));
    EXPECT_EQ(combo(d.get(), "cbAmbienteMesas")->currentText(), q("SALÃO"));
    // The two named tables plus the default entry, whose text starts with "(P".
    EXPECT_EQ(combo(d.get(), "cbPrecoBalcao")->count(), 3);

    // "Balcão" with the default price and room.
    pagina(d.get(), 0);
    focoEm(caixa(d.get(), "chRBalcao"));
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    EXPECT_TRUE(combo(d.get(), "cbPrecoBalcao")->isEnabled());
    escolhe(combo(d.get(), "cbPrecoBalcao"), "(P");
    escolhe(combo(d.get(), "cbAmbienteBalcao"), "(P");
    // Delivery switched off.
    pagina(d.get(), 5);
    focoEm(caixa(d.get(), "chRDelivery"));
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    ok(d.get());
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_FALSE(d->isVisible());
    // The default price leaves no PREÇO item at all, while the default room is written as
    // AMBIENTE=0.
    EXPECT_EQ(config(0, "ATENDIMENTOS_01", "0"), q("INFORMAROCLIENTE=0;AMBIENTE=0;INFORMAROATENDENTE=0"));
    // Nobody touched the tables page, yet saving completes its key: the absent service charge
    // becomes TAXADESERVIÇO=1 and the other missing options are written as 0.
    EXPECT_EQ(config(0, "ATENDIMENTOS_01", "1"),
              q("AMBIENTE=1;PREÇO=2;TAXADESERVIÇO=1;INFORMAROCLIENTE=0;UMATENDENTE=0;SENHADODIGITADOR=0;MEMORANDO=0"));
    EXPECT_FALSE(existe(0, "ATENDIMENTOS_01", "6")) << "an inactive kind has no key";
    FuncoesInfo::GetInfoTipoAtendimento(6, lido);
    EXPECT_FALSE(lido.Ativo) << "the service-kind records were emptied";
}

// An active kind needs its price and its room; nothing is written until both are there.
TEST_P(ConfiguracoesDaUnidade, AMissingPriceWritesNothing)
{
    if (!Pronto()) return;
    // No PREÇO here means the default price, so this kind is complete and only "Encomendas" can
    // stop the save.
    grava(0, "ATENDIMENTOS_01", "0", q("AMBIENTE=1"));
    auto d = dialogo();
    // Page index and stored key differ: page 6 holds the kind with key 7, just as page 5 holds
    // delivery with key 6.
    pagina(d.get(), 6);
    focoEm(caixa(d.get(), "chREncomendas"));
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    escolhe(combo(d.get(), "cbAmbienteEncomendas"), "S");
    // Balcão is changed too: it must not be written either.
    pagina(d.get(), 0);
    focoEm(caixa(d.get(), "chBInformarOCliente"));
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    ok(d.get());
    EXPECT_EQ(boxes().texts(), QStringList{q("Por favor, preencha o campo 'Preço'.")});
    EXPECT_TRUE(d->isVisible());
    // The "Balcão" page was in front when OK was pressed, so reaching this combo also means going
    // back to its page.
    EXPECT_EQ(QApplication::focusWidget(), combo(d.get(), "cbPrecoEncomendas"));
    EXPECT_FALSE(existe(0, "ATENDIMENTOS_01", "7"));
    // The value is still the seeded one, although kind 0 comes before the incomplete kind 7: the
    // checks are done before the first write.
    EXPECT_EQ(config(0, "ATENDIMENTOS_01", "0"), q("AMBIENTE=1"));
}

INSTANTIATE_ENGINES(Unidades);
INSTANTIATE_ENGINES(ConfiguracoesDaUnidade);

} // namespace
