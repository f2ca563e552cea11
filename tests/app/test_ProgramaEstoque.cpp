// Relatórios › Estoque in the real program: the statement, the stock movement, the stock
// balance and the inventory opened from their items, dates and filters typed, and the cost of
// goods sold of Relatórios › Compras, each previewed;
// a screenshot of each preview. The month before is closed first, so no report stops to
// offer closing it.

#include "ProgramaReal.h"

#include "Texto.h"
#include "core/db/Conexao.h"
#include "core/values/TDateTime.h"

#include <QtCore/QDate>
#include <QtCore/QThread>

namespace programa_real {

TEST_F(Programa, AStockKeeperPreviewsTheStockReports)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const QDate hoje = QDate::currentDate();
        const QDate mesAnterior = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
        const auto conn = connect();
        conn->Execute(q("INSERT INTO Períodos (Código) VALUES (:C)"), {mesAnterior.year() * 10000 + mesAnterior.month() * 100});
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (91, 'BEBIDAS')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('991', 'ENTRADAS', '991', 1)",
                 "INSERT INTO Setores (Código, Descrição, Sigla) VALUES (91, 'BAR', 'BAR')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PreçoDeVenda) VALUES "
                 "(9101, 'REFRIGERANTE', 'P', 91, 'UN', 'UN', 2.5, 5), (9102, 'SUCO', 'P', 91, 'UN', 'UN', 3, 7.5)",
             })
            conn->Execute(QString::fromUtf8(sql));
        const QVariant entrega = QVariant::fromValue(TDateTime::fromDate(QDate(hoje.year(), hoje.month(), 1)) + 10.0 / 24);
        conn->Execute(q("INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDaInclusão, DataDeEmissão) "
                        "VALUES (9001, 1, 205, '991', :E, :E)"),
                      {entrega});
        conn->Execute(q("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaRequisição, DataDaEntrega) "
                        "VALUES (9001, 9001, 1, 1, :E, :E)"),
                      {entrega});
        conn->Execute(q("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Preço, PreçoTotal, Fator) "
                        "VALUES (9001, 1, 0, 9101, 91, 24, 2.5, 60, 1), (9001, 2, 0, 9102, 91, 12, 3, 36, 1)"));
    }
    // "Estoque", the menu's item before "Produtos": Inventário, Balancete, Extrato,
    // Transferências, Movimentação dos Produtos, Sugestão de compras
    const TRelatorio relatorios[] = {
        {{q("Up"), q("Up"), q("Right"), q("Down"), q("Down"), q("Return")}, "Extrato",
         {q("alt+e"), q("0"), q("1"), q("alt+t"), q("9"), q("1"), q("0"), q("1"), q("Tab")}, "estoque-01-extrato.png"},
        {{q("Up"), q("Up"), q("Right"), q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}, "Movimento do Estoque",
         {q("alt+s"), q("B"), q("alt+a"), q("C")}, "estoque-02-movimentacao.png"},
        {{q("Up"), q("Up"), q("Right"), q("Down"), q("Return")}, "Balancete",
         {q("alt+e"), q("0"), q("1"), q("alt+c"), q("B")}, "estoque-03-balancete.png"},
        {{q("Up"), q("Up"), q("Right"), q("Return")}, "Inventário", {q("alt+a"), q("C"), q("alt+o"), q("C")},
         "estoque-04-inventario.png"},
        // "Compras", two items before "Estoque": Curva ABC, CMV; the month as it comes
        {{q("Up"), q("Up"), q("Up"), q("Up"), q("Right"), q("Down"), q("Return")}, "CMV (Custo da Mercadoria Vendida)", {},
         "estoque-05-cmv.png"},
    };
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+r"), q("Up"), q("Up"), q("Right")}));
    QThread::msleep(800);
    screenshot("estoque-00-menu.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape"), q("Escape")}));
    for (const TRelatorio &r : relatorios) ASSERT_NO_FATAL_FAILURE(visualiza(program, *main, r));
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
