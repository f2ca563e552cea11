// The real program over a database with a week of sales: launches of tables and deliveries,
// their rounds and items, and the accounts that paid them. From "Relatórios" › "Vendas" the
// owner opens the ABC curve and the turnover charts, types the week as the period and looks at
// the preview and at the chart (screenshots kept under <build>/artifacts).

#include "ProgramaReal.h"

#include "core/db/Conexao.h"
#include "core/values/TDateTime.h"

#include <QtCore/QDate>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

namespace programa_real {
namespace vendas_reais {

// The digits of a date as typed into a date box, one key each.
QStringList digitos(const QDate &d)
{
    QStringList k;
    for (QChar c : d.toString(q("ddMMyyyy"))) k << QString(c);
    return k;
}

// A statement of the seeding; a refusal names the statement and the engine's words.
void grava(TConnection &conn, const QString &sql, const QVariantList &valores = {})
{
    try {
        conn.Execute(sql, valores);
    } catch (const EDatabaseError &e) {
        FAIL() << e.sql().toStdString() << ": " << e.driverText().toStdString();
    }
}

// A week of sales ending today: each day a table (two rounds) and a delivery, with beer,
// pastries and pizza sold by two sellers, each launch paid in cash by an account. Returns the
// turnover of the week.
double semanaDeVendas(TConnection &conn)
{
    for (const char *sql : {
             "INSERT INTO Categorias (Código, Descrição) VALUES (81, 'BEBIDAS'), (82, 'SALGADOS'), (83, 'PIZZAS')",
             "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, PreçoDeCompra) VALUES "
             "(8101, 'CERVEJA', 'P', 81, 'UN', 'UN', 9, 4), (8102, 'REFRIGERANTE', 'P', 81, 'UN', 'UN', 6, 2.5), "
             "(8201, 'PASTEL', 'P', 82, 'UN', 'UN', 7, 2), (8301, 'PIZZA GRANDE', 'P', 83, 'UN', 'UN', 55, 18)",
             "INSERT INTO Clientes (Código, Nome, Ativo, Telefones) VALUES (81, 'ANA', 1, '3333-1111'), "
             "(82, 'BETO', 1, '3333-2222')",
             "INSERT INTO Fornecedores (Código, Nome, Ativo, Vendedor) VALUES (81, 'JOAO', 1, 1), (82, 'MARIA', 1, 1)",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
             "('81', 'VENDAS', '81', 1, 1, 0, 2147483647)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (81, 'DINHEIRO', 1, 'DIN', 1)",
         })
        grava(conn, q(sql));
    struct TItem {
        int produto;
        double qde, preco;
    };
    double total = 0;
    int lancamento = 810000, pedido = 8100;
    const QDate hoje = QDate::currentDate();
    for (int dia = 6; dia >= 0; --dia) {
        const QDate data = hoje.addDays(-dia);
        // a table of customer ANA (type 17) with two rounds, then a delivery to BETO (type 22)
        const struct {
            int tipo, cliente, hora;
            QList<QList<TItem>> rodadas;
        } vendas[] = {
            {17, 81, 20, {{{8101, 4, 9}, {8201, 2, 7}}, {{8101, double(2 + dia % 3), 9}, {8102, 1, 6}}}},
            {22, 82, 21, {{{8301, 1 + double(dia % 2), 55}, {8102, 2, 6}}}},
        };
        for (const auto &v : vendas) {
            ++lancamento;
            const TDateTime inclusao = TDateTime::fromQDateTime(QDateTime(data, QTime(v.hora, 0)));
            const TDateTime emissao = TDateTime::fromQDateTime(QDateTime(data, QTime(v.hora + 1, 30)));
            double valor = 0;
            for (const auto &rodada : v.rodadas)
                for (const TItem &i : rodada) valor += i.qde * i.preco;
            grava(conn, q("INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, DataDaInclusão, DataDeEmissão, "
                          "Status, ValorDoLançamento, ValorTotal, Atendimento) VALUES (:L, 1, :T, '81', :C, :I, :E, 0, :V, :V2, :A)"),
                  {lancamento, v.tipo, v.cliente, QVariant::fromValue(inclusao), QVariant::fromValue(emissao), valor, valor,
                   lancamento % 100});
            for (int r = 0; r < v.rodadas.size(); ++r) {
                ++pedido;
                grava(conn, q("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor) VALUES (:P, :L, -1, 1, :V)"),
                      {pedido, lancamento, 81 + r % 2});
                int item = 0;
                for (const TItem &i : v.rodadas[r])
                    grava(conn, q("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) "
                                  "VALUES (:P, :I, 0, :D, :Q, 1, :V, :T)"),
                          {pedido, ++item, i.produto, i.qde, i.preco, i.qde * i.preco});
            }
            grava(conn, q("INSERT INTO Contas (Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                          "ValorPago, DataDePagamento) VALUES (:L, 1, 81, :V, :X, :X2, :P)"),
                  {lancamento, QVariant::fromValue(TDateTime::fromDate(data)), valor, valor, QVariant::fromValue(emissao)});
            total += valor;
        }
    }
    return total;
}

} // namespace vendas_reais

// Relatórios › Vendas over a week of sales: "Curva ABC" with the week typed as its period and
// previewed; "Gráficos" with the same period, its chart shown. A screenshot of each.
TEST_F(Programa, AnOwnerWithAWeekOfSalesPreviewsTheABCCurveAndTheTurnoverChart)
{
    using namespace vendas_reais;
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        ASSERT_GT(semanaDeVendas(*conn), 0);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(conn->Select(q("SELECT COUNT(*) FROM Lançamentos WHERE Código > 810000")).rows.value(0).value(0).toInt(), 14);
    }
    const QDate hoje = QDate::currentDate();
    const QDate inicio = hoje.addDays(-6);
    // The mapped windows of the program with that exact title.
    const auto abertas = [this](const QString &titulo) {
        QList<XWindow> r;
        for (const XWindow &w : windows(display_, titulo))
            if (w.mapped) r << w;
        return r;
    };
    // Waits (a loaded machine is slow) until the program shows a window titled `titulo` beside
    // the `antes` it had, or a message box; the screen is pictured either way.
    const auto espera = [&](const QString &titulo, qsizetype antes, const char *foto) -> std::optional<XWindow> {
        for (int i = 0; i < 200 && program.state() == QProcess::Running; ++i) {
            const QList<XWindow> w = abertas(titulo);
            if (w.size() > antes) {
                QThread::msleep(1500);
                screenshot(foto, main->geometry);
                return w.last();
            }
            for (const XWindow &b : abertas(MainTitle))
                if (b.dialog) {
                    screenshot(foto, main->geometry);
                    ADD_FAILURE() << "a message box instead of " << titulo.toStdString();
                    return std::nullopt;
                }
            program.waitForFinished(250);
        }
        // what the screen held instead, for whoever reads the failure
        screenshot(foto, main->geometry);
        for (const XWindow &w : windows(display_, QString(), true))
            if (w.mapped) std::cout << "Janela aberta: " << w.title.toStdString() << std::endl;
        return std::nullopt;
    };

    // "Curva ABC" (Vendas, the third item): "Emitidos de:" the week's first day, Tab past its
    // time to "até:" today; "Visualizar" shows the preview, titled by the report.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+r"), q("Up"), q("Up"), q("Up"), q("Right"), q("Down"), q("Down"), q("Return")}));
    const std::optional<XWindow> curva = waitForTitle(program, q("Curva ABC"));
    ASSERT_TRUE(curva) << "no ABC dialog " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), curva->id}));
    QStringList teclas{q("alt+e")};
    teclas << digitos(inicio) << q("Tab") << q("Tab") << digitos(hoje);
    ASSERT_NO_FATAL_FAILURE(keys(teclas));
    screenshot("vendas-semana-01-curva-abc-criterios.png", curva->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+v")}));
    const std::optional<XWindow> previa = espera(q("Curva ABC de vendas"), 0, "vendas-semana-02-curva-abc.png");
    ASSERT_TRUE(previa) << "no preview " << output(program);
    // the preview closed by "Fechar", then the dialog by Esc
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), previa->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    for (int i = 0; i < 20 && !abertas(q("Curva ABC de vendas")).isEmpty(); ++i) program.waitForFinished(250);
    EXPECT_TRUE(abertas(q("Curva ABC de vendas")).isEmpty()) << output(program);
    for (int i = 0; i < 3 && !abertas(q("Curva ABC")).isEmpty(); ++i) {
        if (tryXdotool({q("windowfocus"), q("--sync"), curva->id})) tryXdotool({q("key"), q("Escape")});
        program.waitForFinished(700);
    }
    EXPECT_TRUE(abertas(q("Curva ABC")).isEmpty()) << output(program);

    // "Gráficos" (Vendas, the first item): the dialog opens on the period's first day; the
    // week typed, OK (F12) shows the chart of the turnover by category.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+r"), q("Up"), q("Up"), q("Up"), q("Right"), q("Return")}));
    const std::optional<XWindow> dialogo = waitForTitle(program, q("Gráficos de Faturamento"));
    ASSERT_TRUE(dialogo) << "no chart dialog " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
    teclas = digitos(inicio);
    teclas << q("Tab") << q("Tab") << digitos(hoje);
    ASSERT_NO_FATAL_FAILURE(keys(teclas));
    screenshot("vendas-semana-03-graficos-criterios.png", dialogo->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    // the chart's window, by its own title (the dialog's begins alike)
    const std::optional<XWindow> grafico = espera(q("Gráfico"), 0, "vendas-semana-04-grafico.png");
    ASSERT_TRUE(grafico) << "no chart " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), grafico->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    for (int i = 0; i < 20 && !abertas(q("Gráfico")).isEmpty(); ++i) program.waitForFinished(250);
    EXPECT_TRUE(abertas(q("Gráfico")).isEmpty()) << output(program);
    for (int i = 0; i < 3 && !abertas(q("Gráficos de Faturamento")).isEmpty(); ++i) {
        if (tryXdotool({q("windowfocus"), q("--sync"), dialogo->id})) tryXdotool({q("key"), q("Escape")});
        program.waitForFinished(700);
    }
    EXPECT_TRUE(abertas(q("Gráficos de Faturamento")).isEmpty()) << output(program);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
