// The price table, driven from its dialog with the keyboard on both engines: with one price
// table the combo is off and the criteria do not name it, with three the chosen table's
// prices print; a supplier lists every product with a supplier line of theirs, main supplier
// or not; no price prints "-"; the counts read "Item" and "Itens".

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDITabelaDePrecos.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tabela {

// Contagem takes nothing but the number, so this is a plain TEST, outside the fixture and its
// database. The pairs sit on both sides of the switch from singular to plural: 0 and 1 read
// "Item", 2 is the first "Itens".
TEST(ContagemDaTabela, ItemBelowTwoItensFromTwoWithThousands)
{
    const struct {
        int n;
        const char *texto;
    } casos[] = {{0, "0 Item"}, {1, "1 Item"}, {2, "2 Itens"}, {1234, "1.234 Itens"}};
    for (const auto &c : casos) EXPECT_EQ(fmDITabelaDePrecos::Contagem(c.n), u8(c.texto));
}

// BEBIDAS: REFRI (main supplier ZETA, also a line of ABC), AGUA (main supplier ABC), CHA with
// no price; an unavailable and an inactive product never print.
class TabelaDePrecos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A return here leaves SetUp only, so each TEST_P checks IsSkipped again before it touches
        // the dialog.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // REFRI and AGUA carry different values in PreçoDeVenda and PreçoDeVenda3, so the printed
        // figure tells which column was read. The main supplier is the column in Produtos; the
        // supplier lines are rows of Produtos_Fornecedores, where product 1 has two. CHA has
        // neither price nor supplier.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (10, 'ZETA DIST')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (11, 'ABC BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, PreçoDeVenda3, Fornecedor) "
                 "VALUES (1, 'REFRI', 'P', 1, 'CX', 'UN', 5, 6.5, 10)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, PreçoDeVenda3, Fornecedor) "
                 "VALUES (2, 'AGUA', 'P', 1, 'UN', 'UN', 3, 3.5, 11)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (3, 'CHA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Disponível) "
                 "VALUES (4, 'INSUMO', 'I', 1, 'UN', 'UN', 1, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo) "
                 "VALUES (5, 'VELHO', 'P', 1, 'UN', 'UN', 1, 0)",
                 "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor) VALUES (1, 10)",
                 "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor) VALUES (1, 11)",
                 "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor) VALUES (2, 11)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Drops configuration held from an earlier test, such as a list of several price tables,
        // before a dialog reads it.
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        RelatoriosDeProdutos::Instala();
        salvo_ = T_fmDITabelaDePrecos::Mostra;
        // Takes the place of showing the report: each run is prepared and kept as text. A Prepare
        // that returns false still adds an empty string, so textos and criterios grow together and
        // share their index.
        T_fmDITabelaDePrecos::Mostra = [this](T_R_ &r, int) {
            textos << (r.Prepare() ? r.qrRelatorio->AsText() : QString());
            criterios << r.qrRelatorio->findChild<TQRLabel *>(u"qrlbDescricao"_s)->Caption;
        };
    }
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        // The hook is static and its lambda holds this fixture's pointer, so it must be put back
        // before the fixture is destroyed.
        T_fmDITabelaDePrecos::Mostra = salvo_;
        if (!IsSkipped()) {
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    // The action runs on the dialog opened by its class name; each test ends its action with
    // Escape to close it.
    void abre(const std::function<void(T_fmDITabelaDePrecos *)> &acao)
    {
        JanelaModal::Com<T_fmDITabelaDePrecos>([] { Janelas::Abre(u"T_fmDITabelaDePrecos"_s); }, acao);
    }
    // Typing the start of an entry is enough: "ABC" picks ABC BEBIDAS. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    static void escolhe(QWidget *w, const QString &nome, const QString &texto)
    {
        QWidget *c = JanelaModal::Controle(w, nome);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->isEnabled()) << nome.toStdString();
        c->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(texto);
    }
    static void visualiza(QWidget *w)
    {
        auto *b = qobject_cast<QPushButton *>(JanelaModal::Controle(w, u"buOK"_s));
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    // Collapses runs of blanks, so expectations do not depend on column widths. An empty result
    // means that no line starts with the code, which is how a product left out is recognised.
    static QString linha(const QString &texto, const QString &inicio)
    {
        for (const QString &l : texto.split(u'\n'))
            if (l.trimmed().startsWith(inicio)) return l.simplified();
        return {};
    }

    QStringList textos, criterios;

private:
    std::function<void(T_R_ &, int)> salvo_;
};

TEST_P(TabelaDePrecos, OneTableDisablesTheComboAndNoPricePrintsADash)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    // Both reports come from the same open dialog: entry 0 has no supplier chosen, entry 1 has
    // ABC.
    abre([this](T_fmDITabelaDePrecos *w) {
        EXPECT_FALSE(w->cbPreco->isEnabled());
        visualiza(w);
        escolhe(w, u"lcFornecedor"_s, u"ABC"_s);
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(textos.size(), 2);
    const QString todos = textos[0];
    // The unit printed is UNE, "UN", and not REFRI's UNA, "CX".
    EXPECT_EQ(linha(todos, u"0001"_s), u"0001 REFRI 5,00 UN"_s) << todos.toStdString();
    EXPECT_EQ(linha(todos, u"0003"_s), u"0003 CHA - UN"_s);
    EXPECT_FALSE(todos.contains(u"INSUMO"_s));
    EXPECT_FALSE(todos.contains(u"VELHO"_s));
    // Five products are stored; INSUMO and VELHO stay out of the count as well as the lines.
    EXPECT_TRUE(todos.contains(u"Total de BEBIDAS: 3 Itens"_s));
    EXPECT_TRUE(todos.contains(u"Total Geral: 3 Itens"_s));
    EXPECT_TRUE(criterios[0].isEmpty()) << criterios[0].toStdString();
    // ABC is REFRI's second supplier and AGUA's main one: both print, CHA does not
    const QString abc = textos[1];
    EXPECT_FALSE(linha(abc, u"0001"_s).isEmpty()) << abc.toStdString();
    EXPECT_FALSE(linha(abc, u"0002"_s).isEmpty());
    EXPECT_TRUE(linha(abc, u"0003"_s).isEmpty());
    EXPECT_EQ(criterios[1], u"Fornecedor: ABC BEBIDAS"_s);
}

TEST_P(TabelaDePrecos, TheChosenTableOfSeveralPrintsAndIsNamed)
{
    if (IsSkipped()) return;
    // Delivery is the third name, after an empty second one, and goes with PreçoDeVenda3: REFRI
    // then prints 6,50 instead of 5,00.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"PreçosDeVenda"_s, u"3;Balcão;;Delivery"_s);
    // Must follow the write and precede the opening, so the dialog does not work from the
    // configuration cached in SetUp.
    Funcoes::ResetConfig();
    ScriptedMessageBoxes::install();
    abre([this](T_fmDITabelaDePrecos *w) {
        EXPECT_TRUE(w->cbPreco->isEnabled());
        escolhe(w, u"cbPreco"_s, u"D"_s);
        escolhe(w, u"cbAgrupar"_s, u"N"_s);
        escolhe(w, u"cbOrdenar"_s, u"C"_s);
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(textos.size(), 1);
    EXPECT_EQ(linha(textos[0], u"0001"_s), u"0001 REFRI 6,50 UN"_s) << textos[0].toStdString();
    EXPECT_EQ(linha(textos[0], u"0002"_s), u"0002 AGUA 3,50 UN"_s);
    // REFRI is code 1 and AGUA code 2; by description AGUA would come first, so this order proves
    // the choice in cbOrdenar took effect.
    EXPECT_LT(textos[0].indexOf(u"REFRI"_s), textos[0].indexOf(u"AGUA"_s)) << "by code";
    EXPECT_TRUE(textos[0].contains(u"(GERAL)"_s));
    EXPECT_EQ(criterios[0], u"Preço: Delivery"_s);
}

INSTANTIATE_ENGINES(TabelaDePrecos);

} // namespace tabela
