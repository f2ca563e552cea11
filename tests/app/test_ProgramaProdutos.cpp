// The purchase and label reports of the real program, walked as a buyer walks them: the
// purchase suggestion, which on a database whose last month is still open first asks to close
// it, and the shelf labels of the products in stock. Screenshots of each dialog, box and
// preview are kept under <build>/artifacts.

#include "ProgramaReal.h"

#include "core/db/Conexao.h"
#include "core/values/TDateTime.h"

#include <QtCore/QDate>
#include <QtCore/QThread>
#include <gtest/gtest.h>
#include <optional>

namespace programa_real {

namespace relatorios_de_produtos {

// A stock month's code, as the closing writes it: 202611 for November 2026 gives 20261100.
int codigoDoMes(const QDate &dia) { return dia.year() * 10000 + dia.month() * 100; }

} // namespace relatorios_de_produtos

// The owner counted his stock two months ago and closed that month, but not the last one: the
// purchase suggestion, from Relatórios › Estoque, asks to close it, the owner agrees and closes
// it in the window the program opens, and the suggestion previews what to buy. Then the shelf
// labels, from Relatórios › Produtos, list the products in stock after ">>", all ticked, and
// preview one label per whole unit in stock.
TEST_F(Programa, ANewOwnerClosesLastMonthForThePurchaseSuggestionAndPreviewsTheShelfLabels)
{
    using namespace relatorios_de_produtos;
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    const QDate inicioDoMes = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    const int contado = codigoDoMes(inicioDoMes.addMonths(-2)), anterior = codigoDoMes(inicioDoMes.addMonths(-1));
    {
        const auto conn = connect();
        for (const QString &sql : {
                 q("INSERT INTO Categorias (Código, Descrição) VALUES (92, 'BEBIDAS')"),
                 // the beer below its minimum of 24 (6 in stock), the water above its 12 (20.5)
                 q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PreçoDeVenda, "
                   "EstoqueMínimo) VALUES (9201, 'CERVEJA LATA', 'P', 92, 'UN', 'UN', 2.5, 6, 24), "
                   "(9202, 'AGUA MINERAL', 'P', 92, 'UN', 'UN', 1, 3, 12)"),
                 q("INSERT INTO Períodos (Código) VALUES (%1)").arg(contado),
                 q("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES "
                   "(9201, %1, 1, 1, 6), (9202, %1, 1, 1, 20.5)")
                     .arg(contado),
             })
            conn->Execute(sql);
    }

    // Relatórios › Estoque (before "Produtos", the last) › its last item.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+r"), q("Up"), q("Up"), q("Right"), q("Up"), q("Return")}));
    const std::optional<XWindow> sugestao = waitForTitle(program, q("Sugestão de compras"));
    ASSERT_TRUE(sugestao) << "no purchase suggestion " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), sugestao->id}));
    // The category typed; past the grouping, a reserve of 10% instead of the proposed 20%.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t"), q("B"), q("alt+a"), q("Tab"), q("ctrl+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("10")));
    screenshot("compras-01-sugestao.png", sugestao->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+v")}));
    // "O período de estoque MM/aaaa não foi encerrado. Você deseja encerrá-lo agora?": Sim.
    const std::optional<XWindow> pergunta = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(pergunta) << "no question about the open month " << output(program);
    screenshot("compras-02-periodo-aberto.png", pergunta->geometry);
    pressEnter(*pergunta);
    // The closing window proposes that month alone (the one before is closed); F12 closes it.
    const std::optional<XWindow> encerrar = waitForTitle(program, q("Encerrar Período"));
    ASSERT_TRUE(encerrar) << "no closing window " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), encerrar->id}));
    screenshot("compras-03-encerrar-periodo.png", encerrar->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> sucesso = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(sucesso) << "no word on the closing " << output(program);
    screenshot("compras-04-periodo-encerrado.png", sucesso->geometry);
    pressEnter(*sucesso);
    {
        const auto conn = connect();
        const TSqlRows r = conn->Select(q("SELECT I.Produto, I.QDE FROM Períodos P JOIN Produtos_Inventários I ON "
                                          "I.Período = P.Código WHERE P.Código = %1 ORDER BY I.Produto")
                                            .arg(anterior));
        ASSERT_EQ(r.rows.size(), 2) << "last month was not closed " << output(program);
        EXPECT_EQ(r.rows[0], (QVariantList{9201, 6.0}));
        EXPECT_EQ(r.rows[1], (QVariantList{9202, 20.5}));
    }
    // The preview bears the dialog's title: two windows of that title.
    const auto previa = [&](const QString &titulo) {
        return waitFor(
            program, titulo,
            [](const QList<XWindow> &open) {
                return std::count_if(open.begin(), open.end(), [](const XWindow &w) { return w.mapped; }) >= 2;
            },
            true);
    };
    ASSERT_TRUE(previa(q("Sugestão de compras"))) << "no preview of the suggestion " << output(program);
    QThread::msleep(1500);
    screenshot("compras-05-sugestao-previa.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    ASSERT_TRUE(waitFor(
        program, q("Sugestão de compras"),
        [](const QList<XWindow> &open) {
            return std::count_if(open.begin(), open.end(), [](const XWindow &w) { return w.mapped; }) == 1;
        },
        true))
        << "the preview stayed open " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), sugestao->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(program, q("Sugestão de compras"))) << output(program);

    // Relatórios › Produtos (the last) › "Etiquetas", after "Cadastro".
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+r"), q("Up"), q("Right"), q("Down"), q("Return")}));
    const std::optional<XWindow> etiquetas = waitForTitle(program, q("Etiquetas de Produtos"));
    ASSERT_TRUE(etiquetas) << "no labels " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), etiquetas->id}));
    // The category typed, a label per unit in stock; ">>", the next stop, lists the products.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+c"), q("B"), q("alt+e")}));
    screenshot("produtos-03-etiquetas.png", etiquetas->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("space")}));
    QThread::msleep(1000);
    // "Todos" ticks both: 6 + 20 labels.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+t")}));
    screenshot("produtos-04-etiquetas-selecionadas.png", etiquetas->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+v")}));
    ASSERT_TRUE(previa(q("Etiquetas de Produtos"))) << "no preview of the labels " << output(program);
    QThread::msleep(1500);
    screenshot("produtos-05-etiquetas-previa.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    QThread::msleep(800);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), etiquetas->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    EXPECT_TRUE(waitUntilGone(program, q("Etiquetas de Produtos"))) << output(program);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
