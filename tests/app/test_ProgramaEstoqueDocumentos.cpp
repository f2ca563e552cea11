// The real program's stock documents, walked as a stock keeper does on a till with its cash
// session open: F5 opens "Estoque", "C" a purchase, typed by the keyboard from its header to
// its lines and its payment and closed with F12, its voucher printed on the till's file
// printer; then "E" an entry typed and closed the same way. The rows written are read back.

#include "ProgramaReal.h"

#include "core/values/Currency.h"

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
    // Lines typed into an entry dialog's grid from the product box: per line a quantity, an
    // asterisk and the product, Enter, then Enter through the boxes the line opens (a
    // purchase's price, typed, and its IPI, left empty); Enter on the last box posts the line
    // and the next opens on top. An empty product and Enter leave the grid.
    const auto linhas = [&](const QList<QStringList> &itens) {
        for (const QStringList &caixas : itens) {
            for (const QString &texto : caixas) {
                if (!texto.isEmpty()) {
                    ASSERT_NO_FATAL_FAILURE(type(texto));
                }
                ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
                QThread::msleep(300);
            }
            QThread::msleep(400);
        }
        ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
        QThread::msleep(400);
    };
    // No message box stands over the window.
    const auto semCaixa = [&](const char *onde) {
        const QList<XWindow> abertas = windows(display_, MainTitle);
        EXPECT_TRUE(std::none_of(abertas.begin(), abertas.end(), [](const XWindow &w) { return w.dialog && w.mapped; }))
            << "a message box over " << onde;
    };
    // The voucher's question ("Você deseja emitir o relatório de ...?"), pictured and answered
    // Yes, the default button.
    const auto imprime = [&](QProcess &program, const char *foto) {
        const std::optional<XWindow> pergunta = waitForWindow(program, MainTitle, true);
        ASSERT_TRUE(pergunta) << "no voucher question " << output(program);
        screenshot(foto, pergunta->geometry);
        pressEnter(*pergunta);
        QThread::msleep(1500);
    };
    // Esc closes a document dialog: the first clears a new document's proposals, if any.
    const auto fecha = [&](QProcess &program, const XWindow &janela, const QString &titulo) {
        for (int i = 0; i < 3 && !windows(display_, titulo, true).isEmpty(); ++i) {
            if (tryXdotool({q("windowfocus"), q("--sync"), janela.id})) tryXdotool({q("key"), q("Escape")});
            program.waitForFinished(800);
        }
        EXPECT_TRUE(waitUntilGone(program, titulo)) << output(program);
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
    // The dates first, each proposed on entering it: the expected delivery, the check and the
    // emission (only because this till's session is open); Tab on: the invoice number, left
    // empty, the memo, and the product of the first line, which the grid opens.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+p"), q("Tab"), q("Tab"), q("Tab")}));
    QThread::msleep(500);
    screenshot("estoque-03-compra-cabecalho.png", compra->geometry);
    semCaixa("the purchase's header");
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab")}));
    QThread::msleep(400);
    // Two lines: 5 coffees at 2,50 and 3 kg of flour at 4,00.
    ASSERT_NO_FATAL_FAILURE(linhas({{q("5*10"), q("2,5"), {}}, {q("3*11"), q("4"), {}}}));
    screenshot("estoque-04-compra-linhas.png", compra->geometry);
    semCaixa("the purchase's lines");
    // Out of the grid onto the charges; on to the discount and the first payment plan: cash,
    // typed; the plan's list drops open, Enter keeps the plan typed; then its value, which
    // proposes the total, taken with Tab.
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Return"), q("Tab"), q("Tab")}));
    QThread::msleep(500);
    screenshot("estoque-05-compra-pagamento.png", compra->geometry);
    semCaixa("the purchase's payment");
    // F12 closes it: the voucher is offered, and printed.
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_NO_FATAL_FAILURE(imprime(program, "estoque-06-compra-comprovante.png"));
    screenshot("estoque-07-compra-gravada.png", compra->geometry);
    semCaixa("the purchase saved");
    {
        const auto conn = connect();
        const TSqlRows l = conn->Select(q("SELECT Código, Fornecedor, ValorTotal, DataDeEmissão FROM Lançamentos WHERE Tipo = 201"));
        ASSERT_EQ(l.rows.size(), 1) << output(program);
        const int lancamento = l.rows[0][0].toInt();
        EXPECT_EQ(l.rows[0][1].toString(), q("0")) << "the supplier proposed";
        EXPECT_EQ(l.rows[0][2].value<Currency>().toString(), q("24.5")) << "5 × 2,50 + 3 × 4,00";
        EXPECT_FALSE(l.rows[0][3].isNull()) << "closed";
        const TSqlRows p = conn->Select(q("SELECT PP.Item, PP.Produto, PP.QDE, PP.Preço FROM Pedidos P JOIN Pedidos_Produtos PP "
                                          "ON PP.Pedido = P.Código WHERE P.Lançamento = :L AND P.Natureza = 1 ORDER BY PP.Item"),
                                        {lancamento});
        ASSERT_EQ(p.rows.size(), 2);
        EXPECT_EQ(p.rows[0][1].toInt(), 10);
        EXPECT_DOUBLE_EQ(p.rows[0][2].toDouble(), 5);
        EXPECT_EQ(p.rows[1][1].toInt(), 11);
        EXPECT_EQ(p.rows[1][3].value<Currency>().toString(), q("4"));
        const TSqlRows c = conn->Select(q("SELECT ValorDaConta, FormaDePagamento FROM Contas WHERE Lançamento = :L AND Natureza = -1"),
                                        {lancamento});
        ASSERT_EQ(c.rows.size(), 1) << "one payable, of the cash plan";
        EXPECT_EQ(c.rows[0][0].value<Currency>().toString(), q("24.5"));
        EXPECT_EQ(c.rows[0][1].toInt(), 1);
        EXPECT_EQ(conn->Select(q("SELECT PreçoDeCompra FROM Produtos WHERE Código = 11")).rows[0][0].value<Currency>().toString(), q("4"))
            << "the purchase price kept";
    }
    {
        QFile f(voucher);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no voucher printed";
        const QString texto = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(texto.contains(q("24,50"))) << texto.toStdString();
        std::cout << "Comprovante da compra:\n" << texto.toStdString() << std::endl;
    }

    // The purchase dialog stays open for the next; closed with Esc, then "E": an entry.
    ASSERT_NO_FATAL_FAILURE(fecha(program, *compra, q("Compras")));
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("e")}));
    const std::optional<XWindow> entrada = waitForTitle(program, q("Entradas"));
    ASSERT_TRUE(entrada) << "E opened no entry " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), entrada->id}));
    QThread::sleep(1);
    screenshot("estoque-08-entrada.png", entrada->geometry);
    // The dates, the invoice and the memo as in the purchase, then the lines: an entry's
    // line stops only at the product (its quantity typed with it) or at the quantity.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+p"), q("Tab"), q("Tab"), q("Tab"), q("Tab"), q("Tab")}));
    QThread::msleep(400);
    screenshot("estoque-09-entrada-cabecalho.png", entrada->geometry);
    semCaixa("the entry's header");
    ASSERT_NO_FATAL_FAILURE(linhas({{q("12*10")}, {q("11"), q("2,5")}}));
    screenshot("estoque-10-entrada-linhas.png", entrada->geometry);
    semCaixa("the entry's lines");
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_NO_FATAL_FAILURE(imprime(program, "estoque-11-entrada-comprovante.png"));
    screenshot("estoque-12-entrada-gravada.png", entrada->geometry);
    semCaixa("the entry saved");
    {
        const auto conn = connect();
        const TSqlRows l = conn->Select(q("SELECT Código, Histórico, DataDeEmissão FROM Lançamentos WHERE Tipo = 205"));
        ASSERT_EQ(l.rows.size(), 1) << output(program);
        EXPECT_EQ(l.rows[0][1].toString(), q("205"));
        EXPECT_FALSE(l.rows[0][2].isNull()) << "closed";
        const TSqlRows p = conn->Select(q("SELECT PP.Produto, PP.QDE FROM Pedidos P JOIN Pedidos_Produtos PP "
                                          "ON PP.Pedido = P.Código WHERE P.Lançamento = :L AND P.Natureza = 1 ORDER BY PP.Item"),
                                        {l.rows[0][0]});
        ASSERT_EQ(p.rows.size(), 2);
        EXPECT_DOUBLE_EQ(p.rows[0][1].toDouble(), 12);
        EXPECT_DOUBLE_EQ(p.rows[1][1].toDouble(), 2.5);
        EXPECT_EQ(conn->Select(q("SELECT COUNT(*) FROM Contas WHERE Lançamento = :L"), {l.rows[0][0]}).rows[0][0].toInt(), 0)
            << "an entry pays nothing";
    }
    ASSERT_NO_FATAL_FAILURE(fecha(program, *entrada, q("Entradas")));
    QThread::sleep(1);
    screenshot("estoque-13-janela.png", main->geometry);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
