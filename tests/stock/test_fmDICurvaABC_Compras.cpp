// The purchases ABC curve on both engines, from its dialog: by amount the rows fall from the
// largest and the last cumulative share is 100,00%; a line bought in boxes of 12 counts 12
// units; cancelled and pending purchases are out; grouped it is "Estatística de Compras" with
// shares of the group and of the total; a product clears category and supplier and the
// documents' summary counts none; ranks keep their last three digits.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDICurvaABC_Compras.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace curvaabc {

// Ranks are filled with zeros to three digits and cut to the last three, so 42 gives "042°" and
// 1234 gives "234°". From 1000 on the text is no longer unique: 1000 prints as "000°", and two
// ranks a thousand apart look the same.
TEST(PosicaoNaCurva, TheLastThreeDigitsAndTheOrdinalSign)
{
    const struct {
        int rank;
        const char *texto;
    } casos[] = {{1, "001°"}, {42, "042°"}, {999, "999°"}, {1000, "000°"}, {1234, "234°"}};
    for (const auto &c : casos) EXPECT_EQ(fmDICurvaABC_Compras::Posicao(c.rank), u8(c.texto)) << c.rank;
}

// Closed purchases of this month: LEITE 100,00 (category BEBIDAS), PAO 300,00 and OVOS
// 2 boxes of 12 for 50,00 (category PADARIA); a cancelled one with CAFE and a pending one with
// MEL. The purchase documents carry a discount of 10 and a charge of 4.
class CurvaABC : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The first day of the current month: on the 17th, 1 - 17 moves back 16 days. The dialog
        // tests type no period, so this date has to fall within the one the dialog proposes by
        // itself.
        const QString dia = QDate::currentDate().addDays(1 - QDate::currentDate().day()).toString(u"yyyy-MM-dd"_s) + u" 08:00:00"_s;
        // The order follows the references between the tables: categories before products, and
        // documents before orders and their lines. Document 2 has status 1, the cancelled one.
        // Document 3 is given neither status nor issue date, the pending one. Both carry a price
        // of 999, which would stand out at once in the totals.
        for (const QString &sql : {
                 u"INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS'), (2, 'PADARIA')"_s,
                 u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNAFator, UNE, PreçoDeCompra) VALUES "
                    "(1, 'LEITE', 'I', 1, 'UN', 1, 'UN', 5), (2, 'PAO', 'I', 2, 'UN', 1, 'UN', 1), "
                    "(3, 'OVOS', 'I', 2, 'CX', 12, 'UN', 24), (4, 'CAFE', 'I', 1, 'UN', 1, 'UN', 1), "
                    "(5, 'MEL', 'I', 1, 'UN', 1, 'UN', 1)"),
                 u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, DataDeEmissão, Abatimento, Encargos) VALUES "
                    "(1, 1, 201, 0, '%1', 10, 4), (2, 1, 201, 1, '%1', 0, 0)")
                     .arg(dia),
                 u8("INSERT INTO Lançamentos (Código, Unidade, Tipo) VALUES (3, 1, 201)"),
                 u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (1, 1, 1, 1), (2, 2, 1, 1), (3, 3, 1, 1)"),
                 u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "
                    "(1, 1, 0, 1, 20, 1, 5, 100), (1, 2, 0, 2, 300, 1, 1, 300), (1, 3, 0, 3, 2, 12, 25, 50), "
                    "(2, 1, 0, 4, 1, 1, 999, 999), (3, 1, 0, 5, 1, 1, 999, 999)"),
             })
            ASSERT_NO_THROW(conn().Execute(sql)) << sql.toStdString();
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        RelatoriosDeProdutos::Instala();
        // Lets the search module find the field bound to a control, which the typed product code
        // depends on. A control that is not a widget has no field and gives null.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // The shared function is kept for TearDown, because the replacement captures this fixture
        // and must not outlive it.
        salvo_ = T_fmDICurvaABC_Compras::Mostra;
        // Lays the report out instead of showing it, and files the texts by the name of the
        // control that printed them, so the tests do not depend on positions. A report is added
        // even when Prepare returns false; it then has a title and no rows.
        T_fmDICurvaABC_Compras::Mostra = [this](T_R_ &r, int) {
            TRelatorio rel;
            rel.titulo = r.qrRelatorio->ReportTitle;
            if (r.Prepare())
                for (const TPage &p : r.qrRelatorio->Pages())
                    for (const TPlacedBand &b : p.Bands) {
                        QMap<QString, QString> m;
                        // Texts without a control are left out, as there is no name to file them
                        // under. If a name occurs twice in one band, the later text replaces the
                        // earlier one.
                        for (const TPlacedText &t : b.Texts)
                            if (t.Control) m[t.Control->objectName()] = t.Text;
                        // Detail bands build up one row each over all pages, while the column
                        // header and the summary are overwritten, so the last one placed is the
                        // one kept. Other band types are ignored.
                        if (b.Type == rbDetail) rel.linhas << m;
                        if (b.Type == rbColumnHeader) rel.cabecalho = m;
                        if (b.Type == rbSummary) rel.sumario = m;
                    }
            relatorios << rel;
        };
    }
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        T_fmDICurvaABC_Compras::Mostra = salvo_;
        if (!IsSkipped()) {
            // Back to empty, as the tests that follow do not expect this mapping to be set.
            FuncoesBusca::FieldForControl = {};
            FuncoesBusca::FinalizaFuncoesBusca();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::FinalizaCusto();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    void abre(const std::function<void(T_fmDICurvaABC_Compras *)> &acao)
    {
        JanelaModal::Com<T_fmDICurvaABC_Compras>([] { Janelas::Abre(u"T_fmDICurvaABC_Compras"_s); }, acao);
    }
    static void visualiza(QWidget *w)
    {
        auto *b = qobject_cast<QPushButton *>(JanelaModal::Controle(w, u"buOK"_s));
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    // Typing in a focused list selects the entry that begins with the text, so the text must be
    // long enough to single out the entry wanted.
    static void escolhe(QWidget *w, const QString &nome, const QString &texto)
    {
        QWidget *c = JanelaModal::Controle(w, nome);
        ASSERT_NE(c, nullptr);
        c->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(texto);
    }

    // The texts of one report. Each map goes from control name to printed text, so a control that
    // printed nothing reads as an empty string.
    struct TRelatorio {
        QString titulo;
        QList<QMap<QString, QString>> linhas;
        QMap<QString, QString> cabecalho, sumario;
    };
    QList<TRelatorio> relatorios;

private:
    std::function<void(T_R_ &, int)> salvo_;
};

TEST_P(CurvaABC, ByAmountTheCurveEndsAtAHundredPercent)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([](T_fmDICurvaABC_Compras *w) {
        // Nothing is chosen first: this is the report for the criteria the dialog proposes.
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(relatorios.size(), 1);
    const TRelatorio &r = relatorios[0];
    EXPECT_EQ(r.titulo, u"Curva ABC de compras"_s);
    QStringList linhas;
    for (const auto &m : r.linhas)
        linhas << m.value(u"qrexProduto"_s) + u'|' + m.value(u"qrdbQDE"_s) + u'|' + m.value(u"qrdbPrecoTotal"_s) + u'|' +
                      m.value(u"qrexParte"_s) + u'|' + m.value(u"qrexAcumulado"_s);
    // The total is 450,00. PAO has 300/450 = 66,67%, LEITE 100/450 = 22,22% and OVOS 50/450 =
    // 11,11%. The cumulative share of LEITE is 400/450 = 88,89%, and the last row closes the
    // curve. OVOS shows 24 units, from 2 boxes of 12.
    EXPECT_EQ(linhas, (QStringList{u"001° 0002 PAO|300|300,00|66,67%|66,67%"_s, u"002° 0001 LEITE|20|100,00|22,22%|88,89%"_s,
                                   u"003° 0003 OVOS|24|50,00|11,11%|100,00%"_s}));
    EXPECT_EQ(r.cabecalho.value(u"qrlb145"_s), u"% Acm."_s);
    // Only document 1 counts; the cancelled and the pending one are left out here as they are in
    // the rows.
    EXPECT_EQ(r.sumario.value(u"qrexResumo"_s), u"RESUMO: 1 lancamento"_s);
    // The lines add up to 450,00; less the discount of 10 and plus the charge of 4 this gives
    // 444,00.
    EXPECT_EQ(r.sumario.value(u"qrexResumoLiquido"_s), u"Total Líquido (=): 444,00"_s);
    EXPECT_EQ(r.sumario.value(u"qrexGeralTitulo"_s), u"Total Geral: 3 Itens"_s);
}

TEST_P(CurvaABC, GroupedItIsAStatisticWithSharesOfTheGroupAndOfTheTotal)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([](T_fmDICurvaABC_Compras *w) {
        // The letter selects grouping by category, which changes the title, the column headers and
        // the meaning of the share columns.
        escolhe(w, u"cbAgrupar"_s, u"C"_s);
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(relatorios.size(), 1);
    const TRelatorio &r = relatorios[0];
    EXPECT_EQ(r.titulo, u"Estatística de Compras"_s);
    // The same label reads "% Acm." in the ungrouped curve. Grouped, its column holds the share of
    // the group instead of the running total.
    EXPECT_EQ(r.cabecalho.value(u"qrlb145"_s), u"%Grupo"_s);
    EXPECT_EQ(r.cabecalho.value(u"qrlb164"_s), u"%Total"_s);
    QStringList linhas;
    for (const auto &m : r.linhas) linhas << m.value(u"qrexProduto"_s) + u'|' + m.value(u"qrexAcumulado"_s) + u'|' + m.value(u"qrexParte"_s);
    // LEITE is alone in BEBIDAS and so has all of its group. PADARIA adds up to 350: PAO has
    // 300/350 = 85,71% and OVOS 50/350 = 14,29%. The shares of the total are those of the
    // ungrouped curve. The rows carry no rank and follow the groups, so LEITE comes before the
    // larger PAO.
    EXPECT_EQ(linhas, (QStringList{u"0001 LEITE|100,00%|22,22%"_s, u"0002 PAO|85,71%|66,67%"_s, u"0003 OVOS|14,29%|11,11%"_s}));
}

// Grouped by what the document says (its branch, its supplier), a product's lines of groups
// of one name add up in one row, with the average price of all its lines; a document with no
// supplier forms a group of its own. Ungrouped or grouped by the product's category, each
// product is one row all the same.
TEST_P(CurvaABC, DocumentGroupsOfOneNameAddUpPerProduct)
{
    if (IsSkipped()) return;
    const QString dia = QDate::currentDate().addDays(1 - QDate::currentDate().day()).toString(u"yyyy-MM-dd"_s) + u" 08:00:00"_s;
    for (const QString &sql : {
             // Both branches get the same name under different codes, so grouping by branch must
             // merge them by name. The new document 4 belongs to branch 2 and supplier 7, while
             // document 1 has no supplier.
             u8("UPDATE Unidades SET Nome = 'CENTRO' WHERE Código = 1"),
             u8("INSERT INTO Unidades (Código, Nome) VALUES (2, 'CENTRO')"),
             u8("INSERT INTO Fornecedores (Código, Nome) VALUES (7, 'DISTRIBUIDORA')"),
             u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, DataDeEmissão, Fornecedor) VALUES (4, 2, 201, 0, '%1', 7)")
                 .arg(dia),
             u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (4, 4, 1, 2)"),
             u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "
                "(4, 1, 0, 1, 10, 1, 6, 60), (4, 2, 0, 2, 100, 1, 2, 200)"),
         })
        ASSERT_NO_THROW(conn().Execute(sql)) << sql.toStdString();
    // The average price is the plain mean of the lines' unit prices, not amount over quantity:
    // LEITE has (5 + 6) / 2 = 5.5, where 160 / 30 would give 5.33. PAO has (1 + 2) / 2 = 1.5. OVOS
    // cost 25 a box of 12, so 2.08333 a unit. Grouped by supplier, each document keeps its own
    // prices, quantities and amounts.
    const struct {
        int agrupar;
        QStringList linhas;   // group|product|average price per unit|quantity|amount, sorted
    } casos[] = {
        {0, {u"-|1|5.5|30|160"_s, u"-|2|1.5|400|500"_s, u"-|3|2.08333|24|50"_s}},
        {3, {u"BEBIDAS|1|5.5|30|160"_s, u"PADARIA|2|1.5|400|500"_s, u"PADARIA|3|2.08333|24|50"_s}},
        {1, {u"CENTRO|1|5.5|30|160"_s, u"CENTRO|2|1.5|400|500"_s, u"CENTRO|3|2.08333|24|50"_s}},
        {4, {u"-|1|5|20|100"_s, u"-|2|1|300|300"_s, u"-|3|2.08333|24|50"_s, u"DISTRIBUIDORA|1|6|10|60"_s, u"DISTRIBUIDORA|2|2|100|200"_s}},
    };
    for (const auto &c : casos) {
        // Adds the grouping number to a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.agrupar);
        fmDICurvaABC_Compras::TCriterios criterios;
        criterios.Inicio = TDateTime::fromDate(QDate::currentDate().addDays(1 - QDate::currentDate().day()));
        // Midnight at the start of tomorrow, so the whole of today lies before the end of the
        // period.
        criterios.Fim = TDateTime::fromDate(QDate::currentDate().addDays(1));
        criterios.Agrupar = c.agrupar;
        QVariantList valores;
        TQuery q;
        q.SetSQL(fmDICurvaABC_Compras::Sql(criterios, valores));
        // These criteria must yield a statement without values to bind, because the query is
        // opened below without setting a parameter.
        ASSERT_TRUE(valores.isEmpty());
        q.Open();
        QStringList linhas;
        for (q.First(); !q.Eof(); q.Next()) {
            const TField *grupo = q.FieldByName(u"Grupo"_s);
            // A null group becomes "-": the ungrouped query and the documents without a supplier
            // both give one.
            QStringList l{grupo->IsNull() ? u"-"_s : grupo->AsString()};
            // QString::number keeps six significant digits by default, so 25 / 12 reads 2.08333
            // and whole numbers have no decimals.
            for (const char *campo : {"Código", "Preço", "QDE", "PreçoTotal"})
                l << QString::number(q.FieldByName(u8(campo))->AsFloat());
            linhas << l.join(u'|');
        }
        // The order of the query's rows is not tested here. The lines are sorted as text, so the
        // expected lists have to be written in that same order.
        linhas.sort();
        EXPECT_EQ(linhas, c.linhas);
    }
}

TEST_P(CurvaABC, AProductClearsCategoryAndSupplierAndTheSummaryCountsNoDocument)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([](T_fmDICurvaABC_Compras *w) {
        // Selects PADARIA, code 2, on purpose: the product chosen next belongs to BEBIDAS, so a
        // category left in force would give an empty report.
        escolhe(w, u"lcCategoria"_s, u"P"_s);
        EXPECT_EQ(w->tbListagem->FieldByName(u"Categoria"_s)->AsInteger(), 2);
        JanelaModal::Digita(w, u"edProduto"_s, u"1"_s);
        EXPECT_FALSE(w->lcCategoria->isEnabled());
        EXPECT_FALSE(w->lcFornecedor->isEnabled());
        // Disabling the list is not enough; the value behind it must be cleared too, or it would
        // still restrict the report.
        EXPECT_TRUE(w->tbListagem->FieldByName(u"Categoria"_s)->IsNull());
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(relatorios.size(), 1);
    ASSERT_EQ(relatorios[0].linhas.size(), 1);
    // LEITE is the only row left, so its rank is 1 although it came second in the full curve.
    EXPECT_EQ(relatorios[0].linhas[0].value(u"qrexProduto"_s), u"001° 0001 LEITE"_s);
    // Document 1 does contain the product, yet the summary of documents stays at zero when the
    // report is limited to a single product.
    EXPECT_EQ(relatorios[0].sumario.value(u"qrexResumo"_s), u"RESUMO: 0 lancamentos"_s);
}

// Repeats the CurvaABC cases on each engine; the rank test at the top is a plain TEST and runs
// once.
INSTANTIATE_ENGINES(CurvaABC);

} // namespace curvaabc
