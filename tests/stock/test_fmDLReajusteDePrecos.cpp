// The sale price readjustment, driven with the keyboard on both engines: the future price from
// the current or the ideal price, a percentage and a rounding to whole units; "Abaixo do ideal"
// leaves out a product at its ideal price; a product without a cost is listed unticked when its
// future price would start from its (zero) ideal; OK writes the first sale price of the ticked
// rows alone, in one transaction that a product deleted meanwhile undoes; a row's price typed
// by double-click; the choices come back at the next opening.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"
#include "shell/fmDLMyInputBox.h"
#include "stock/Estoque.h"
#include "stock/fmDLReajusteDePrecos.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace fmDLReajusteDePrecos;

namespace {

// Turns each row into one string: the tick, then the name, the ideal price, the current price,
// current minus ideal, and the future price, as in "[x] AGUA|6,00|5,00|-1,00|6,00". Anything but a
// full check mark shows as "[ ]".
QStringList rpLinhas(const QTreeWidget *lista)
{
    QStringList r;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lista->topLevelItem(i);
        QStringList colunas;
        for (int c = 0; c < 5; ++c) colunas << item->text(c);
        r << (item->checkState(0) == Qt::Checked ? u"[x] "_s : u"[ ] "_s) + colunas.join(u'|');
    }
    return r;
}

// Picks an item of a combo, or ticks a box, with the keyboard.
void rpEscolhe(QWidget *w, const QString &nome, const QString &item)
{
    QWidget *c = JanelaModal::Controle(w, nome);
    ASSERT_NE(c, nullptr);
    c->setFocus(Qt::OtherFocusReason);
    Teclado::DigitaTeclas(item);
}
// The first (0) or the last (1) item of a two-item combo, with Home or End (a blank typed
// would drop the list, and the arrows move between the fields).
void rpItem(QWidget *w, const QString &nome, int indice)
{
    QWidget *c = JanelaModal::Controle(w, nome);
    ASSERT_NE(c, nullptr);
    c->setFocus(Qt::OtherFocusReason);
    Teclado::Pressiona(indice == 0 ? Qt::Key_Home : Qt::Key_End);
}
// Space toggles, so the result depends on the state before: a caller that needs the box ticked
// must know, or check, that it is clear.
void rpMarca(QWidget *w, const QString &nome)
{
    QWidget *c = JanelaModal::Controle(w, nome);
    ASSERT_NE(c, nullptr);
    c->setFocus(Qt::OtherFocusReason);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
}
void rpBotao(QWidget *w, const QString &nome)
{
    auto *b = qobject_cast<QPushButton *>(JanelaModal::Controle(w, nome));
    ASSERT_NE(b, nullptr);
    b->setFocus(Qt::OtherFocusReason);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
}

} // namespace

// Category 1 "BEBIDAS": AGUA costs 4.00 with 50 % profit (ideal 6.00) and sells for 5.00;
// BOLO costs 8.00 with 25 % (ideal 10.00) at 10.00; CAFÉ has no cost and sells for 3.00;
// an inactive and an unavailable product are never listed. Category 2: PUDIM at 9.99.
class ReajusteDePrecosDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // CAFÉ has no cost, so its ideal is zero whatever its profit. ANTIGO has Ativo 0 and
        // AÇÚCAR has Disponível 0; both sit in category 1, where the expected lists would show
        // them if either filter failed. PUDIM is alone in category 2, with an ideal of 2,00 plus
        // 10 %, that is 2,20.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (2, 'DOCES')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, "
                 "PreçoDeVenda, PreçoDeVenda2, PreçoDeVenda3) VALUES (1, 'AGUA', 'P', 1, 'UN', 'UN', 4, 50, 5, 5.5, 6.5)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, "
                 "PreçoDeVenda) VALUES (2, 'BOLO', 'P', 1, 'UN', 'UN', 8, 25, 10)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PercentualDeLucro, PreçoDeVenda) "
                 "VALUES (3, 'CAFÉ', 'P', 1, 'UN', 'UN', 100, 3)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PreçoDeVenda, Ativo) "
                 "VALUES (4, 'ANTIGO', 'P', 1, 'UN', 'UN', 1, 1, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PreçoDeVenda, Disponível) "
                 "VALUES (5, 'AÇÚCAR', 'I', 1, 'UN', 'UN', 1, 1, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, "
                 "PreçoDeVenda) VALUES (6, 'PUDIM', 'P', 2, 'UN', 'UN', 2, 10, 9.99)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Drops the configuration kept from an earlier test, since the dialog brings back its last
        // choices when it opens.
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        Estoque::Instala();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::FinalizaCusto();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }
    void abre(const std::function<void(T_fmDLReajusteDePrecos *)> &acao)
    {
        JanelaModal::Com<T_fmDLReajusteDePrecos>([] { Janelas::Abre(u"T_fmDLReajusteDePrecos"_s); }, acao);
    }
    static void fecha(QWidget *w)
    {
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    }
    // Every column of the products, to see what a readjustment changed.
    QStringList produtos()
    {
        // The codes run from 1 to 6, so row i is product i + 1 as long as none is deleted. SELECT
        // * brings DataDeEdição as well, so a write that left the prices as they were would still
        // show.
        QStringList r;
        for (const QVariantList &l : conn().Select(u8("SELECT * FROM Produtos ORDER BY Código")).rows) {
            QStringList c;
            for (const QVariant &v : l) c << Funcoes::VarAsString(v);
            r << c.join(u'|');
        }
        return r;
    }
    QString preco(qint32 produto)
    {
        // value(0) on a missing row gives an empty value instead of failing. The text has a dot
        // and no trailing zeros: 9,00 reads "9" and 6,49 reads "6.49", unlike the list's columns.
        return Funcoes::VarAsCurrency(conn().Select(u8("SELECT PreçoDeVenda FROM Produtos WHERE Código = :C"), {produto}).rows.value(0).value(0))
            .toString();
    }
    bool editado(qint32 produto)
    {
        // The edition date tells whether a product was written, even at an unchanged price. A
        // product that no longer exists counts as not edited, because the empty QVariant is null.
        return !conn().Select(u8("SELECT DataDeEdição FROM Produtos WHERE Código = :C"), {produto}).rows.value(0).value(0).isNull();
    }
};

TEST_P(ReajusteDePrecosDb, TheFuturePriceIsRaisedThenRoundedToWholeUnits)
{
    if (!Pronto()) return;
    // 9.99 less 10 % is 8.991: 8.99 without rounding, 9 upwards and 8 downwards. Upwards means the
    // next whole unit for any fraction, so 12.01 becomes 13, while a whole 12 stays put both ways.
    // Zero raised by 50 % is still zero.
    const struct {
        const char *base;
        double reajuste;
        TArredondamento arredondamento;
        const char *futuro;
    } casos[] = {
        {"9.99", -10, arParaCima, "9"},   {"9.99", -10, arParaBaixo, "8"}, {"9.99", -10, arNenhum, "8.99"},
        {"12.01", 0, arParaCima, "13"},   {"12.01", 0, arParaBaixo, "12"}, {"12", 0, arParaCima, "12"},
        {"12", 0, arParaBaixo, "12"},     {"10", 7.5, arNenhum, "10.75"},  {"0", 50, arParaCima, "0"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.base) + " " + std::to_string(c.reajuste) + " " + std::to_string(c.arredondamento));
        EXPECT_EQ(PrecoFuturo(Currency::fromString(u8(c.base)), c.reajuste, c.arredondamento).toString(), u8(c.futuro));
    }
}

TEST_P(ReajusteDePrecosDb, MinusTenPercentOfTheCurrentPriceRoundedUpOrDownChangesTheFirstSalePriceAlone)
{
    if (!Pronto()) return;
    const struct {
        int arredondar;   // 0 "Para cima", 1 "Para baixo"
        const char *lista, *gravado;
    } casos[] = {
        {0, "[x] PUDIM|2,20|9,99|7,79|9,00", "9"},
        {1, "[x] PUDIM|2,20|9,99|7,79|8,00", "8"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arredondar);
        // Each pass starts again at 9.99 with no edition date, because the pass before has saved a
        // price. Without this, editado(6) would prove nothing the second time.
        conn().Execute(u8("UPDATE Produtos SET PreçoDeVenda = 9.99, DataDeEdição = NULL WHERE Código = 6"));
        const QStringList antes = produtos();
        abre([&](T_fmDLReajusteDePrecos *w) {
            EXPECT_EQ(w->windowTitle(), u"Reajuste de preços"_s);
            rpEscolhe(w, u"lcCategoria"_s, u"DOC"_s);
            rpItem(w, u"cbPrecoFuturo"_s, 0);
            JanelaModal::Digita(w, u"edReajuste"_s, u"-10"_s);
            EXPECT_EQ(w->edReajuste->text(), u"-10%"_s);
            // On the second pass the box comes back ticked from the first, and pressing Space on
            // it would clear it.
            if (!w->chArredondar->isChecked()) rpMarca(w, u"chArredondar"_s);
            EXPECT_TRUE(w->cbArredondar->isEnabled());
            rpItem(w, u"cbArredondar"_s, c.arredondar);
            rpBotao(w, u"buPreencher"_s);
            // The fourth column still compares the current price with the ideal, 9,99 - 2,20 =
            // 7,79. The percentage and the rounding show in the last column alone.
            EXPECT_EQ(rpLinhas(w->lvProdutos), QStringList{u8(c.lista)});
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList());
            EXPECT_TRUE(w->isVisible()) << "OK leaves the dialog open";
            fecha(w);
        });
        EXPECT_EQ(preco(6), u8(c.gravado));
        EXPECT_TRUE(editado(6));
        // nothing else changed: the other prices, the other products
        QStringList depois = produtos();
        ASSERT_EQ(depois.size(), antes.size());
        for (int i = 0; i < antes.size(); ++i) {
            // Index 5 is product 6, PUDIM, whose price and edition date are meant to change.
            if (i == 5) continue;
            EXPECT_EQ(depois[i], antes[i]);
        }
    }
}

TEST_P(ReajusteDePrecosDb, BelowTheIdealLeavesOutAProductAtItsIdealAndAProductWithoutCostIsListedUnticked)
{
    if (!Pronto()) return;
    abre([&](T_fmDLReajusteDePrecos *w) {
        EXPECT_FALSE(w->cbPreco->isEnabled());
        EXPECT_FALSE(w->cbArredondar->isEnabled());
        rpEscolhe(w, u"lcCategoria"_s, u"BEB"_s);
        rpItem(w, u"cbPrecoFuturo"_s, 1);
        rpBotao(w, u"buPreencher"_s);
        // With no percentage and no rounding the future price is the ideal itself. CAFÉ would get
        // 0,00, so it is listed but not ticked; BOLO, already at its ideal of 10,00, is ticked all
        // the same.
        EXPECT_EQ(rpLinhas(w->lvProdutos), (QStringList{
                                               u"[x] AGUA|6,00|5,00|-1,00|6,00"_s,
                                               u"[x] BOLO|10,00|10,00|0,00|10,00"_s,
                                               u"[ ] CAFÉ|0,00|3,00|3,00|0,00"_s,
                                           }));
        rpMarca(w, u"chPreco"_s);
        EXPECT_TRUE(w->cbPreco->isEnabled());
        rpItem(w, u"cbPreco"_s, 0);
        rpBotao(w, u"buPreencher"_s);
        // Below is strict: AGUA stays with 5,00 against 6,00, and BOLO goes with a difference of
        // 0,00.
        EXPECT_EQ(rpLinhas(w->lvProdutos), QStringList{u"[x] AGUA|6,00|5,00|-1,00|6,00"_s});
        rpItem(w, u"cbPreco"_s, 1);
        rpBotao(w, u"buPreencher"_s);
        // Above is strict too: BOLO is out again, and CAFÉ counts as above because 3,00 exceeds
        // its ideal of zero.
        EXPECT_EQ(rpLinhas(w->lvProdutos), QStringList{u"[ ] CAFÉ|0,00|3,00|3,00|0,00"_s});
        // OK with the unticked row alone writes nothing; ticked by "Todos" it would zero it
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(preco(3), u"3"_s);
        rpBotao(w, u"buTodos"_s);
        EXPECT_EQ(rpLinhas(w->lvProdutos), QStringList{u"[x] CAFÉ|0,00|3,00|3,00|0,00"_s});
        // The tick is taken off again and no F12 follows, so the zero price of the ticked row is
        // not saved.
        rpBotao(w, u"buNenhum"_s);
        EXPECT_EQ(rpLinhas(w->lvProdutos), QStringList{u"[ ] CAFÉ|0,00|3,00|3,00|0,00"_s});
        fecha(w);
    });
    EXPECT_FALSE(editado(3));
}

TEST_P(ReajusteDePrecosDb, AProductDeletedAfterTheListWasFilledStopsTheWholeWrite)
{
    if (!Pronto()) return;
    const QStringList antes = produtos();
    abre([&](T_fmDLReajusteDePrecos *w) {
        rpEscolhe(w, u"lcCategoria"_s, u"BEB"_s);
        rpItem(w, u"cbPrecoFuturo"_s, 0);
        JanelaModal::Digita(w, u"edReajuste"_s, u"10"_s);
        rpBotao(w, u"buPreencher"_s);
        ASSERT_EQ(w->lvProdutos->topLevelItemCount(), 3);
        // BOLO, listed second, is deleted by another station: AGUA, first, was written before
        conn().Execute(u8("DELETE FROM Produtos WHERE Código = 2"));
        // AGUA, at 5,00 plus 10 %, was due to become 5,50; the missing BOLO has to undo that as
        // well.
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(ScriptedMessageBoxes::current().texts(),
                  QStringList{u"Desculpe, o produto 'BOLO' (2) não existe mais: foi excluído por outra conexão. "
                              "Nenhum preço foi gravado; por favor, preencha a lista de novo (->)."_s});
        // The parameters stay in edit mode, so the operator can fill the list again without
        // reopening the dialog.
        EXPECT_TRUE(w->tbParametros->isEditing());
        fecha(w);
    });
    QStringList depois = produtos();
    QStringList esperado = antes;
    // Index 1 is BOLO, removed by the test's own DELETE. AGUA has to match its earlier row in
    // every column, edition date included, which a write left half done would not.
    esperado.removeAt(1);
    EXPECT_EQ(depois, esperado) << "nothing changed";
}

TEST_P(ReajusteDePrecosDb, ARowsPriceIsTypedByDoubleClick)
{
    if (!Pronto()) return;
    abre([&](T_fmDLReajusteDePrecos *w) {
        rpEscolhe(w, u"lcCategoria"_s, u"BEB"_s);
        rpItem(w, u"cbPrecoFuturo"_s, 1);
        rpBotao(w, u"buPreencher"_s);
        QTreeWidgetItem *agua = w->lvProdutos->topLevelItem(0);
        ASSERT_NE(agua, nullptr);
        // Each case starts from the price the one before left: 6,49 replaces the ideal 6,00, then
        // an empty answer and a text that is no number both leave 6,49 in place. Of the three,
        // only the text brings up a message.
        const struct {
            const char *digitado, *futuro, *caixa;
        } casos[] = {
            {"6,49", "6,49", ""},
            {"", "6,49", ""},
            {"SEIS", "6,49", "'SEIS' não é um preço válido. Por favor, digite o novo preço em números, como 12,50."},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.digitado);
            // Messages would add up otherwise, and the comparison at the end of the pass expects
            // those of one case.
            ScriptedMessageBoxes::current().clear();
            QApplication::processEvents();
            // Taken anew on each pass, once pending events have run, so that it matches the row as
            // laid out. It is in viewport coordinates, which is why the clicks go to the viewport
            // and not to the list.
            const QPoint ponto = w->lvProdutos->visualItemRect(agua).center();
            JanelaModal::Com<T_fmDLMyInputBox>(
                [&] {
                    // A plain click comes first, as with a real mouse. The double-click then opens
                    // the input box, which the second function answers.
                    QTest::mouseClick(w->lvProdutos->viewport(), Qt::LeftButton, {}, ponto);
                    QTest::mouseDClick(w->lvProdutos->viewport(), Qt::LeftButton, {}, ponto);
                },
                [&](T_fmDLMyInputBox *box) {
                    EXPECT_EQ(box->windowTitle(), u"Reajuste de preços"_s);
                    EXPECT_EQ(box->lbPrompt->text(), u"Novo preço:"_s);
                    // Only the start is compared, as the price is 6,00 on the first pass and 6,49
                    // on the next two.
                    EXPECT_TRUE(box->lbMoreInfo->text().startsWith(u"O preço fututo é de R$ 6,"_s)) << box->lbMoreInfo->text().toStdString();
                    EXPECT_EQ(box->edRetorno->selectedText(), box->edRetorno->text());
                    box->edRetorno->selectAll();
                    // An empty text cannot be typed, so the selected price is deleted instead.
                    if (*c.digitado) Teclado::Digita(u8(c.digitado));
                    else Teclado::Pressiona(Qt::Key_Delete);
                    Teclado::Pressiona(Qt::Key_F12);
                });
            EXPECT_EQ(agua->text(4), u8(c.futuro));
            EXPECT_EQ(ScriptedMessageBoxes::current().texts().join(u'|'), u8(c.caixa));
        }
        // back on the dialog once the box is gone
        w->activateWindow();
        // Keys go to the active window, so F12 has to wait until the dialog has taken over from
        // the closed input box.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->lvProdutos->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_F12);
        fecha(w);
    });
    EXPECT_EQ(preco(1), u"6.49"_s);
    EXPECT_EQ(preco(2), u"10"_s);
    EXPECT_EQ(preco(3), u"3"_s) << "the row without cost stayed unticked";
}

TEST_P(ReajusteDePrecosDb, TheChoicesComeBackAtTheNextOpening)
{
    if (!Pronto()) return;
    abre([&](T_fmDLReajusteDePrecos *w) {
        rpEscolhe(w, u"lcCategoria"_s, u"DOC"_s);
        rpMarca(w, u"chPreco"_s);
        rpItem(w, u"cbPreco"_s, 1);
        rpItem(w, u"cbPrecoFuturo"_s, 0);
        JanelaModal::Digita(w, u"edReajuste"_s, u"1000"_s);
        EXPECT_EQ(ScriptedMessageBoxes::current().texts().size(), 1) << "out of range";
        JanelaModal::Digita(w, u"edReajuste"_s, u"7,5"_s);
        rpMarca(w, u"chArredondar"_s);
        rpItem(w, u"cbArredondar"_s, 1);
        Teclado::Pressiona(Qt::Key_F12);
        // Still the one message from the 1000: neither 7,5 nor OK adds another. The list was not
        // filled, so this OK has no prices to write.
        EXPECT_EQ(ScriptedMessageBoxes::current().texts().size(), 1) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
        fecha(w);
    });
    abre([&](T_fmDLReajusteDePrecos *w) {
        EXPECT_EQ(w->lcCategoria->currentText(), u"DOCES"_s);
        EXPECT_TRUE(w->chPreco->isChecked());
        EXPECT_TRUE(w->cbPreco->isEnabled());
        EXPECT_EQ(w->cbPreco->currentText(), u"Acima do ideal"_s);
        EXPECT_EQ(w->cbPrecoFuturo->currentText(), u"Preço atual"_s);
        // The field holds the plain number 7.5; the comma and the % sign belong to the text shown.
        EXPECT_EQ(w->tbParametros->FieldByName(u"Reajuste"_s)->AsFloat(), 7.5);
        EXPECT_EQ(w->edReajuste->text(), u"7,5%"_s);
        EXPECT_TRUE(w->chArredondar->isChecked());
        EXPECT_EQ(w->cbArredondar->currentText(), u"Para baixo"_s);
        JanelaModal::Digita(w, u"edReajuste"_s, u"0"_s);
        EXPECT_TRUE(w->tbParametros->FieldByName(u"Reajuste"_s)->IsNull()) << "0 is no readjustment";
        fecha(w);
    });
}

// The TEST_P bodies run only through an instantiation, here once for each engine.
INSTANTIATE_ENGINES(ReajusteDePrecosDb);
