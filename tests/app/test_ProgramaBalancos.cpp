// The real program counts its stock and closes a month: Ferramentas, "Balanços" asks to open a
// count, the stock keeper types a sheet with the keyboard, looks at the position, closes the
// count with its adjustment, and then closes last month under Ferramentas, "Encerrar período".
// A screenshot of each window is kept under <build>/artifacts.

#include "ProgramaReal.h"

#include "core/db/Conexao.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QDate>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace programa_real {

namespace walk_balancos {

// The code of the month before the current one (yyyymm00).
int mesAnterior()
{
    const QDate d = QDate::currentDate().addMonths(-1);
    return d.year() * 10000 + d.month() * 100;
}

} // namespace walk_balancos

TEST_F(Programa, ANewOwnerCountsTheStockAndClosesAMonth)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    // What the owner registered before the count: the stock's sector, a product and last
    // month closed, where the book stock starts.
    {
        const auto conn = connect();
        for (const char *sql :
             {"INSERT OR IGNORE INTO Unidades (Código, Nome) VALUES (1, 'MATRIZ')",
              "INSERT OR IGNORE INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
              "INSERT OR IGNORE INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
              "INSERT OR IGNORE INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) "
              "VALUES ('215', 'INVENTÁRIOS', '215', 1, 215)",
              "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado, Ativo) "
              "VALUES (1, 'CAFE', 'P', 1, 'UN', 'UN', 2, 0, 1)"})
            conn->Execute(QString::fromUtf8(sql));
        conn->Execute(q("INSERT INTO Períodos (Código, Status) VALUES (:C, 384)"), {walk_balancos::mesAnterior()});
    }

    // Ferramentas: "Balanços" is the eighth item, after "Financeiro", "Estoque", "Fluxo de
    // Caixa", "Transferir cheques", "Baixa Rápida", "Reajuste de Preços" and "Consulta Produtos".
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down")}));
    screenshot("balancos-01-menu.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));

    // No count is open: the opening asks the sector, the adjustment date (now, once entered),
    // the price and the way of counting; the only branch is fixed.
    const std::optional<XWindow> abertura = waitForTitle(program, q("Abertura de Balanço"));
    ASSERT_TRUE(abertura) << "Balanços asked no opening " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), abertura->id}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+s")}));
    ASSERT_NO_FATAL_FAILURE(type(q("E")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
    QThread::msleep(300);
    screenshot("balancos-02-abertura.png", abertura->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    ASSERT_TRUE(waitUntilGone(program, q("Abertura de Balanço"))) << output(program);
    qint32 balanco = 0;
    {
        const auto conn = connect();
        const TSqlRows r = conn->Select(q("SELECT Código, Unidade, Setor, Tipo FROM Balanços WHERE LançamentoDeAjuste IS NULL"));
        ASSERT_EQ(r.rows.size(), 1) << "no count opened " << output(program);
        balanco = r.rows[0].value(0).toInt();
        EXPECT_EQ(r.rows[0].value(1).toInt(), 1);
        EXPECT_EQ(r.rows[0].value(2).toInt(), 1);
        EXPECT_EQ(r.rows[0].value(3).toInt(), 1) << "every product of the sector";
    }

    // The count's window: a sheet of CAFÉ on two lines, the first as its code, Enter and the
    // quantity, the second as "quantity*code" and Enter; Down ends each and starts the next.
    const std::optional<XWindow> janela = waitForTitle(program, q("Balanço: "));
    ASSERT_TRUE(janela) << "no count window " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), janela->id}));
    QThread::msleep(800);
    screenshot("balancos-03-janela.png", janela->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+p")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("3")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Down")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(type(q("2*1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("Down")}));
    QThread::msleep(500);
    screenshot("balancos-04-folha.png", janela->geometry);
    // F12 saves the sheet; its printing is declined ("Não").
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> imprimir = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(imprimir) << "no question after the sheet " << output(program);
    screenshot("balancos-05-imprimir.png", imprimir->geometry);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), imprimir->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+n")}));
    QThread::msleep(1000);
    {
        const auto conn = connect();
        EXPECT_EQ(Funcoes::VarAsFloat(conn->Select(q("SELECT SUM(R.QDE) FROM Inventários_Produtos R JOIN Inventários I "
                                                     "ON I.Código = R.Inventário WHERE I.Balanço = :B"),
                                                   {balanco})
                                          .rows.value(0)
                                          .value(0)),
                  5.0)
            << "the sheet's lines " << output(program);
    }

    // "Posição", the button after the memo: the report, read only.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), janela->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+m"), q("Tab"), q("space")}));
    const std::optional<XWindow> posicao = waitForWindow(program, q("Balanço"), true);
    ASSERT_TRUE(posicao) << "Posição showed no report " << output(program);
    QThread::msleep(500);
    screenshot("balancos-06-posicao.png", posicao->geometry);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), posicao->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitFor(program, q("Balanço"), [](const QList<XWindow> &open) {
        return std::none_of(open.begin(), open.end(), [](const XWindow &w) { return w.mapped; });
    })) << output(program);
    EXPECT_EQ(connect()->Select(q("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 215")).rows.value(0).value(0).toInt(), 0)
        << "the position writes nothing";

    // "Encerrar", the next button: the same report with "Encerrar"; pressed, the adjustment's.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), janela->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+m"), q("Tab"), q("Tab"), q("space")}));
    const std::optional<XWindow> encerrar = waitForWindow(program, q("Balanço"), true);
    ASSERT_TRUE(encerrar) << "Encerrar showed no report " << output(program);
    QThread::msleep(500);
    screenshot("balancos-07-encerrar.png", encerrar->geometry);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), encerrar->id}));
    // F12 presses "Encerrar".
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    std::optional<XWindow> ajuste;
    waitFor(program, q("Balanço"), [&](const QList<XWindow> &open) {
        for (const XWindow &w : open)
            if (w.mapped && w.dialog && w.id != encerrar->id) ajuste = w;
        return ajuste.has_value();
    });
    ASSERT_TRUE(ajuste) << "no report of the adjustment " << output(program);
    QThread::msleep(500);
    screenshot("balancos-08-ajuste.png", ajuste->geometry);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), ajuste->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(program, q("Balanço"))) << "the count's window stays " << output(program);
    {
        const auto conn = connect();
        const qint32 lancamento =
            conn->Select(q("SELECT LançamentoDeAjuste FROM Balanços WHERE Código = :B"), {balanco}).rows.value(0).value(0).toInt();
        ASSERT_GT(lancamento, 0) << "the count was not closed " << output(program);
        const TSqlRows linhas = conn->Select(q("SELECT P.Natureza, R.Produto, R.QDE FROM Pedidos_Produtos R JOIN Pedidos P "
                                               "ON P.Código = R.Pedido WHERE P.Lançamento = :L"),
                                             {lancamento});
        ASSERT_EQ(linhas.rows.size(), 1);
        EXPECT_EQ(linhas.rows[0].value(0).toInt(), 1) << "an entry: 5 counted, none in the books";
        EXPECT_EQ(linhas.rows[0].value(1).toInt(), 1);
        EXPECT_EQ(Funcoes::VarAsFloat(linhas.rows[0].value(2)), 5.0);
    }

    // Ferramentas, "Encerrar período", the item after "Balanços": last month proposed; F12
    // closes it and says so.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(
        keys({q("alt+f"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}));
    const std::optional<XWindow> periodo = waitForTitle(program, q("Encerrar Período"));
    ASSERT_TRUE(periodo) << "no period closing " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), periodo->id}));
    QThread::msleep(500);
    screenshot("balancos-09-encerrar-periodo.png", periodo->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> sucesso = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(sucesso) << "nothing said after the closing " << output(program);
    screenshot("balancos-10-periodo-encerrado.png", sucesso->geometry);
    pressEnter(*sucesso);
    ASSERT_TRUE(waitUntilGone(program, q("Encerrar Período"))) << output(program);
    {
        const auto conn = connect();
        const TSqlRows r = conn->Select(q("SELECT Status, DataDaInclusão FROM Períodos WHERE Código = :C"),
                                        {walk_balancos::mesAnterior()});
        ASSERT_EQ(r.rows.size(), 1) << output(program);
        EXPECT_EQ(r.rows[0].value(0).toInt(), 384);
        EXPECT_FALSE(r.rows[0].value(1).isNull()) << "written again by the closing";
    }
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
