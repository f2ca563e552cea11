// The real program's stock documents, walked as a stock keeper does on a till with its cash
// session open: F5 opens "Estoque", "C" a purchase, whose dates are proposed on entering them
// (the emission because the session is open) and whose line is typed product then price.

#include "ProgramaReal.h"

namespace programa_real {

namespace estoque_documentos {

// What a stock keeper finds registered: a branch's stock room, two products bought from one
// supplier, the histories of purchases and entries, cash paid at once; this computer a till
// (no fiscal control) printing on a file, with its session open.
void prepara(TConnection &conn, const QString &impressora)
{
    const TSqlRows computador = conn.Select(q("SELECT MAX(Código) FROM Computadores"));
    ASSERT_FALSE(computador.rows.isEmpty());
    const int codigo = computador.rows[0][0].toInt();
    ASSERT_GT(codigo, 0);
    for (const char *sql :
         {"INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (31, 'CAIXA DO BALCÃO', 1, 'C')",
          "INSERT OR IGNORE INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
          "INSERT OR IGNORE INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
          "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado, Setor, Ativo) "
          "VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 2, 0, 1, 1)",
          "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado, Setor, Ativo) "
          "VALUES (11, 'FARINHA', 'P', 1, 'KG', 'KG', 3, 1, 1, 1)",
          "INSERT OR IGNORE INTO Fornecedores (Código, Nome, Ativo) VALUES (0, 'DIVERSOS', 1)",
          "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'MOINHO SUL', 1)",
          "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
          "('201', 'COMPRAS', '201', 1, -1, 201, 2147483647)",
          "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
          "('205', 'ENTRADAS', '205', 1, 0, 205, 2147483647)",
          "INSERT OR IGNORE INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
          "(1, 'DINHEIRO', 1, 'DI', 1)",
          "INSERT OR IGNORE INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Ativo) "
          "VALUES (1, 'DINHEIRO', 1, 1, 1)",
          "INSERT INTO Computadores_Configs (Computador, Chave, ValorReal) VALUES (0, '\\CONFIGURAÇÕES\\ControlaEstoque', 1)"})
        conn.Execute(q(sql));
    // Last month's stock is closed, so the balances shown beside the lines are read at once.
    const QDate anterior = QDate::currentDate().addMonths(-1);
    conn.Execute(q("INSERT INTO Períodos (Código, Status) VALUES (:C, 384)"), {anterior.year() * 10000 + anterior.month() * 100});
    conn.Execute(q("UPDATE Computadores SET Caixa = 1, Tipo = 1, ContaCorrente = 31, Impressora = :I WHERE Código = :C"),
                 {impressora, codigo});
    conn.Execute(q("INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDeEdição, Status) VALUES (1, :C, :A, :A, 0)"),
                 {codigo, QVariant::fromValue(TDateTime::now() - 1.0 / 24)});
}

} // namespace estoque_documentos

TEST_F(Programa, AStockKeeperOpensTheStockWindowAndTypesAPurchase)
{
    // Lines typed into an entry dialog's grid: the product cell clicked (no key reaches it
    // from the header without passing every lock box), then per line the product with its
    // quantity and Enter, the price and Enter (and a purchase's IPI); the next line opens on top.
    const auto linhas = [&](const XWindow &janela, const QList<std::pair<QString, QString>> &itens, bool ipi) {
        ASSERT_TRUE(tryXdotool({q("mousemove"), q("--window"), janela.id, q("87"), q("337"), q("click"), q("1")}));
        QThread::msleep(400);
        for (const auto &[produto, preco] : itens) {
            ASSERT_NO_FATAL_FAILURE(type(produto));
            ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
            QThread::msleep(400);
            ASSERT_NO_FATAL_FAILURE(type(preco));
            ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
            // A purchase's IPI cell, left empty.
            if (ipi) {
                ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
            }
            QThread::msleep(600);
        }
    };
    {
        QProcess program;
        std::optional<XWindow> main;
        ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
        ASSERT_TRUE(main) << output(program);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }
    const QString spool = path("spool");
    ASSERT_TRUE(QDir().mkpath(spool));
    {
        QFile ini(path(".config/GestaoBar/System.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n[Impressao]\nPastaDeSpool=" + spool.toUtf8() + "\n");
    }
    const QString voucher = spool + q("/caixa.prn");
    {
        const auto conn = connect();
        ASSERT_NO_FATAL_FAILURE(estoque_documentos::prepara(*conn, voucher + q(";DRIVER=TEXT;COLUNAS=40")));
    }
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(start(program, {q("/U:admin"), q("/S:-")}, ChosenPassword.toUtf8() + "\n"));
    const std::optional<XWindow> main = waitForWindow(program, MainTitle, false);
    ASSERT_TRUE(main) << output(program);
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    screenshot("estoque-00-principal.png", main->geometry);
    // "Estoque" opens inside the main window, with the tree of pending documents focused.
    ASSERT_NO_FATAL_FAILURE(keys({q("F5")}));
    QThread::sleep(3);
    screenshot("estoque-01-janela.png", main->geometry);

    // "C": a purchase.
    ASSERT_NO_FATAL_FAILURE(keys({q("c")}));
    const std::optional<XWindow> compra = waitForTitle(program, q("Compras"));
    ASSERT_TRUE(compra) << "C opened no purchase " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), compra->id}));
    QThread::sleep(1);
    screenshot("estoque-02-compra.png", compra->geometry);
    // The dates first: the expected delivery, the check and the emission, each proposed on
    // entering it (the emission only because this till's session is open).
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+p"), q("Tab"), q("Tab")}));
    QThread::msleep(500);
    screenshot("estoque-03-compra-datas.png", compra->geometry);
    // Then the lines, from the product cell: a quantity, an asterisk and the product, Enter,
    // the price, Enter; the next line opens on top.
    ASSERT_NO_FATAL_FAILURE(linhas(*compra, {{q("5*10"), q("2,5")}}, true));
    screenshot("estoque-04-compra-linhas.png", compra->geometry);
    // Nothing refused so far: no message box stands over the dialog.
    const QList<XWindow> caixas = windows(display_, MainTitle);
    EXPECT_TRUE(std::none_of(caixas.begin(), caixas.end(), [](const XWindow &w) { return w.dialog && w.mapped; }))
        << "a message box over the purchase";
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
