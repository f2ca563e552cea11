// The finance windows of the real program, walked as the owner walks them (private X server,
// xdotool typing, screenshots under <build>/artifacts as financas-resumo-*.png and
// financas-sangria-*.png): an account typed into the entry dialog of "Financeiro" and read
// back from the database, "Fluxo de Caixa", "Resumo Financeiro", the "Contas" report,
// "Demonstrativos", "Previsões Orçamentárias", and a "Sangria" on a till with an open cash
// session on the emulated fiscal printer.

#include "ProgramaReal.h"

#include "core/values/Currency.h"

namespace programa_real {

namespace financas_real {

// The tables the finance windows read, as the owner fills them in "Tabelas": the expenses'
// group and the rent under it, a supplier, the slip and the cash as forms of payment, the
// cash and the bank accounts.
const char *const Tabelas[] = {
    "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
    "('3', 'DESPESAS', '3', 0, -1, 0, 2147483647), ('3.01', 'ALUGUEL', '301', 1, -1, 0, 2147483647), "
    "('8', 'VENDAS', '8', 1, 1, 0, 2147483647)",
    "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'IMOBILIARIA', 1)",
    "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (40, 'BOLETO', 1, 'BOL', 4), "
    "(41, 'DINHEIRO', 1, 'DIN', 1)",
    "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (9, 'CAIXA DA CASA', 1, 'C')",
};

// The rows of the statement once there are that many: the program commits a save a moment
// after the key that asks for it, longer on a busy machine, and a read at a fixed pause may
// come before it. What there is when the time runs out.
inline TSqlRows linhasGravadas(const std::function<std::unique_ptr<TConnection>()> &conecta, const QString &sql, int linhas)
{
    QElapsedTimer relogio;
    relogio.start();
    TSqlRows r;
    do {
        r = conecta()->Select(sql);
        if (r.rows.size() >= linhas) break;
        QThread::msleep(250);
    } while (relogio.elapsed() < StartTimeout);
    return r;
}

} // namespace financas_real

// Ferramentas › "Financeiro": Ctrl+Insert opens the entry dialog, where the rent of the month
// is typed as the owner types it: the history, the supplier by his code, a memo, the value,
// the slip as its form, the payment date cleared (it is still to be paid); F12 saves and the
// dialog, open for the next account, tells the code it got. The row is in the database at
// once, open, with the values typed.
TEST_F(Programa, ANewOwnerEntersAPayableInTheAccountsBrowser)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        for (const char *sql : financas_real::Tabelas) conn->Execute(q(sql));
    }
    const QRect tela(0, 0, 1280, 800);
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Return")}));
    QThread::msleep(1500);
    screenshot("financas-contas-01-financeiro.png", tela);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+Insert")}));
    const std::optional<XWindow> entrada = waitForTitle(program, q("Contas"));
    ASSERT_TRUE(entrada) << "Ctrl+Insert opened no account entry " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), entrada->id}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+h")}));
    ASSERT_NO_FATAL_FAILURE(type(q("3.01")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("alt+f")}));
    ASSERT_NO_FATAL_FAILURE(type(q("5")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+m")}));
    ASSERT_NO_FATAL_FAILURE(type(q("ALUGUEL DA LOJA")));
    // the dates take today when entered
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+e"), q("alt+v"), q("alt+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1250")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("40")));
    // due today, the payment date offers today too: cleared, the rent stays to be paid
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("alt+g"), q("ctrl+a"), q("BackSpace")}));
    screenshot("financas-contas-02-entrada.png", entrada->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(1500);
    screenshot("financas-contas-03-gravada.png", tela);
    {
        TSqlRows r = financas_real::linhasGravadas([&] { return connect(); },
                                                   q("SELECT C.Natureza, C.ValorDaConta, C.FormaDePagamento, "
                                                     "C.DataDePagamento IS NULL, L.Histórico, L.Fornecedor, L.Memorando "
                                                     "FROM Contas C JOIN Lançamentos L ON L.Código = C.Lançamento"),
                                                   1);
        ASSERT_EQ(r.rows.size(), 1) << "the account was not saved " << output(program);
        EXPECT_EQ(r.rows[0].value(1).value<Currency>().toString(), q("1250"));
        r.rows[0].removeAt(1);
        EXPECT_EQ(r.rows[0], (QVariantList{-1, 40, 1, q("3.01"), 5, q("ALUGUEL DA LOJA")}));
    }
    // Esc leaves the next, untouched account; the browser, due today, lists the rent.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), entrada->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    ASSERT_TRUE(waitUntilGone(program, q("Contas"))) << output(program);
    QThread::msleep(2000);
    screenshot("financas-contas-04-listada.png", tela);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// The owner's view of the money, each window from its menu item, typed into and pictured
// (financas-resumo-*.png): "Fluxo de Caixa" over this month, closed by Esc as every report
// dialog; "Resumo Financeiro", after the stock-period question a new database asks (Esc: not
// now); the "Contas" report previewed; a statement composed in "Demonstrativos" and run; the
// rent's budget in "Previsões Orçamentárias", March typed and carried on to December.
TEST_F(Programa, ANewOwnerReadsTheFinanceAtAGlance)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        for (const char *sql : financas_real::Tabelas) conn->Execute(q(sql));
        // the rent, paid today from the cash account, and a sale still to be received
        const QVariant agora = QVariant::fromValue(TDateTime::now()), hoje = QVariant::fromValue(TDateTime::today());
        conn->Execute(q("INSERT INTO Lançamentos (Código, Unidade, Tipo, Fornecedor, Histórico, DataDeEmissão, DataDeEdição) "
                        "VALUES (9001, 1, 0, 5, '3.01', :E, :D)"),
                      {agora, agora});
        conn->Execute(q("INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDeEmissão, DataDeEdição) "
                        "VALUES (9002, 1, 0, '8', :E, :D)"),
                      {agora, agora});
        conn->Execute(q("INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, ValorDaConta, "
                        "ValorPago, DataDePagamento, ContaCorrente) VALUES (9001, 9001, -1, :V, 41, 800, 800, :P, 9)"),
                      {hoje, agora});
        conn->Execute(q("INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, ValorDaConta) "
                        "VALUES (9002, 9002, 1, :V, 41, 1500)"),
                      {hoje});
    }
    const QRect tela(0, 0, 1280, 800);
    const auto menu = [&](const QStringList &teclas) {
        ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
        ASSERT_NO_FATAL_FAILURE(keys(teclas));
        QThread::msleep(1500);
    };

    // Ferramentas › "Fluxo de Caixa", the third item: this month at once; the opening balance
    // ticked and searched again.
    ASSERT_NO_FATAL_FAILURE(menu({q("alt+f"), q("Down"), q("Down"), q("Return")}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a"), q("alt+b")}));
    QThread::msleep(1000);
    screenshot("financas-resumo-01-fluxo-de-caixa.png", tela);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    QThread::msleep(1000);
    screenshot("financas-resumo-02-fluxo-fechado.png", tela);

    // Ferramentas › "Resumo Financeiro", the last item but one.
    ASSERT_NO_FATAL_FAILURE(menu({q("alt+f"), q("Up"), q("Up"), q("Return")}));
    const std::optional<XWindow> periodo = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(periodo) << "no question about the stock period " << output(program);
    screenshot("financas-resumo-03-periodo.png", periodo->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    const std::optional<XWindow> resumo = waitForTitle(program, q("Resumo Financeiro"));
    ASSERT_TRUE(resumo) << output(program);
    QThread::msleep(1000);
    screenshot("financas-resumo-04-resumo.png", resumo->geometry);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), resumo->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    ASSERT_TRUE(waitUntilGone(program, q("Resumo Financeiro"))) << output(program);

    // Relatórios › "Contas", the item after the manager.
    ASSERT_NO_FATAL_FAILURE(visualiza(program, *main, {{q("Down"), q("Return")}, "Contas", {}, "financas-resumo-05-contas.png"}));

    // Relatórios › "Demonstrativos", sixth from the bottom (above "Posição do Caixa",
    // "Compras", "Vendas", "Estoque" and "Produtos"): a statement named and saved.
    ASSERT_NO_FATAL_FAILURE(menu({q("alt+r"), q("Up"), q("Up"), q("Up"), q("Up"), q("Up"), q("Up")}));
    screenshot("financas-resumo-06a-menu.png", tela);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+a"), q("alt+c")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("DESPESAS DO MES")));
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(800);
    screenshot("financas-resumo-06-demonstrativo.png", tela);
    EXPECT_EQ(financas_real::linhasGravadas([&] { return connect(); }, q("SELECT Código, Descrição FROM Demonstrativos"), 1)
                  .rows.value(0),
              (QVariantList{1, q("DESPESAS DO MES")}))
        << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));

    // Cadastros › "Previsões Orçamentárias": the rent's budget of this year, March typed.
    ASSERT_NO_FATAL_FAILURE(menu({q("alt+c"), q("Down"), q("Down"), q("Down"), q("Down"), q("Return")}));
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+a"), q("alt+e")}));
    ASSERT_NO_FATAL_FAILURE(type(QString::number(QDate::currentDate().year())));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+h")}));
    ASSERT_NO_FATAL_FAILURE(type(q("3.01")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+m")}));
    ASSERT_NO_FATAL_FAILURE(type(q("800")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    screenshot("financas-resumo-07-previsoes.png", tela);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(800);
    {
        const TSqlRows r = financas_real::linhasGravadas(
            [&] { return connect(); }, q("SELECT Histórico, P02, P03, P07, P12 FROM Históricos_Previsões"), 1);
        ASSERT_EQ(r.rows.size(), 1) << "the budget was not saved " << output(program);
        EXPECT_EQ(r.rows[0].value(0), q("3.01"));
        EXPECT_TRUE(r.rows[0].value(1).isNull());
        for (int i = 2; i < 5; ++i) EXPECT_EQ(r.rows[0].value(i).value<Currency>().toString(), q("800")) << i;
    }
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape"), q("Escape")}));
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// A till's "Sangria" (Caixa › Transferências): this computer made a till on the emulated fiscal
// printer (its profile written as "Perfil deste Computador" writes it), a cash session opened
// with 100,00 in the drawer, then 30,00 taken to the safe, typed as the cashier types it: the
// destination by its letter, the value beside the cash form, F12. The printer's roll holds
// the withdrawal, and the database one transfer out of the till into the safe
// (financas-sangria-*.png).
TEST_F(Programa, ACashierTakesASangriaToTheSafe)
{
    {
        QProcess program;
        std::optional<XWindow> main;
        ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
        ASSERT_TRUE(main) << output(program);
        EXPECT_EQ(terminate(program), 0) << output(program);
    }
    {
        const auto conn = connect();
        for (const char *sql : {
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'SALAO')",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo, Regras) VALUES (1, 'CAIXA', 1, 'C', 2147483647), "
                 "(2, 'COFRE', 1, 'C', 2147483647)",
                 // the cash, form 1, is made at every start; the opening also needs "A definir"
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie, Troco, Pendente) VALUES "
                 "(2, 'A DEFINIR', 1, 'AD', 9, 0, 0)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('9', 'TRANSFERENCIAS', '9', 1, 0, 210, 2147483647)",
                 "UPDATE Computadores SET Caixa = 1, Tipo = 3, ImpressoraFiscal = 1, Setor = 1, ContaCorrente = 1, "
                 "Impressora = 'FILE:' WHERE Código <> 0",
             })
            conn->Execute(q(sql));
        ASSERT_EQ(conn->Select(q("SELECT COUNT(*) FROM Computadores WHERE Caixa = 1")).rows.value(0).value(0).toInt(), 1);
    }
    // The emulated printer's folder, as the README has the administrator make it.
    const QString ecf = path("ecf");
    ASSERT_TRUE(QDir().mkpath(ecf));
    QFile::setPermissions(ecf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QFile ini(ecf + q("/BEMAFI32.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Sistema]\nPath=" + ecf.toUtf8() + "\n");
    }
    {
        QFile ini(path(".config/GestaoBar/System.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n[BibliotecasFiscais]\nBEMAFI32.DLL=" + ecf.toUtf8() + "\n");
        ini.write("\n[Impressao]\nPastaDeSpool=" + path("spool").toUtf8() + "\n");
        ASSERT_TRUE(QDir().mkpath(path("spool")));
    }

    // The opening: the cash in the drawer, F12 and "Sim".
    QProcess till;
    ASSERT_NO_FATAL_FAILURE(start(till, {}));
    ASSERT_TRUE(waitForWindow(till, LoginTitle, true)) << output(till);
    ASSERT_NO_FATAL_FAILURE(typeInto(till, LoginTitle, true, {{ChosenPassword, q("Return")}}));
    const std::optional<XWindow> abertura = waitForTitle(till, q("Abertura do Caixa"));
    if (!abertura) screenshot("financas-sangria-00-sem-abertura.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(abertura) << "no opening of the cash session " << output(till);
    ASSERT_TRUE(tryXdotool({q("mousemove"), q("--window"), abertura->id, q("310"), q("200"), q("click"), q("1")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("1"), q("0"), q("0")}));
    screenshot("financas-sangria-01-abertura.png", abertura->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::sleep(2);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    ASSERT_TRUE(waitUntilGone(till, q("Abertura do Caixa"))) << output(till);
    const std::optional<XWindow> main = waitForWindow(till, MainTitle, false);
    ASSERT_TRUE(main) << output(till);

    // Caixa › Transferências, the seventh item, › "Débitos (sangria)", its second.
    ASSERT_TRUE(focus(till, MainTitle, false)) << output(till);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+x"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down"), q("Right"),
                                  q("Down")}));
    screenshot("financas-sangria-02-menu.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    const std::optional<XWindow> sangria = waitForTitle(till, q("Sangria"));
    if (!sangria) screenshot("financas-sangria-02b-sem-janela.png", QRect(0, 0, 1280, 800));
    ASSERT_TRUE(sangria) << "no withdrawal dialog " << output(till);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), sangria->id}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+d")}));
    ASSERT_NO_FATAL_FAILURE(type(q("CO")));
    // the date takes now when entered
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a"), q("alt+m")}));
    ASSERT_NO_FATAL_FAILURE(type(q("PARA O COFRE")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+1"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("30")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    screenshot("financas-sangria-03-sangria.png", sangria->geometry);
    // F12 from the next form's list, which Tab dropped down, saves; the voucher is shown
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> comprovante = waitForWindow(till, MainTitle, true);
    ASSERT_TRUE(comprovante) << "no word of the withdrawal " << output(till);
    screenshot("financas-sangria-04-comprovante.png", comprovante->geometry);
    pressEnter(*comprovante);
    // then "Você quer imprimir um comprovante?": Sim, the voucher goes to the text printer
    const std::optional<XWindow> imprimir = waitForWindow(till, MainTitle, true);
    ASSERT_TRUE(imprimir) << "no question about the voucher " << output(till);
    screenshot("financas-sangria-04b-imprimir.png", imprimir->geometry);
    pressEnter(*imprimir);
    if (!waitUntilGone(till, q("Sangria"))) {
        screenshot("financas-sangria-03b-aberta.png", QRect(0, 0, 1280, 800));
        FAIL() << "the withdrawal stayed open " << output(till);
    }
    QThread::sleep(1);
    screenshot("financas-sangria-05-feita.png", QRect(0, 0, 1280, 800));
    {
        TSqlRows r = financas_real::linhasGravadas([&] { return connect(); },
                                                   q("SELECT C.Natureza, C.ContaCorrente, C.ValorDaConta, C.FormaDePagamento, "
                                                     "L.Memorando FROM Contas C JOIN Lançamentos L ON L.Código = C.Lançamento "
                                                     "WHERE L.Histórico = '9' ORDER BY C.Natureza"),
                                                   2);
        ASSERT_EQ(r.rows.size(), 2) << "no transfer out of the till " << output(till);
        for (auto &linha : r.rows) {
            EXPECT_EQ(linha.value(2).value<Currency>().toString(), q("30"));
            linha.removeAt(2);
        }
        EXPECT_EQ(r.rows[0], (QVariantList{-1, 1, 1, q("PARA O COFRE")}));
        EXPECT_EQ(r.rows[1], (QVariantList{1, 2, 1, q("PARA O COFRE")}));
    }
    {
        QString bobina;
        for (const QFileInfo &f : QDir(ecf).entryInfoList(QDir::Files)) {
            QFile arquivo(f.absoluteFilePath());
            if (arquivo.open(QIODevice::ReadOnly)) bobina += QString::fromLatin1(arquivo.readAll());
        }
        EXPECT_TRUE(bobina.contains(q("SANGRIA"), Qt::CaseInsensitive)) << "no withdrawal on the roll";
    }
    EXPECT_EQ(terminate(till), 0) << output(till);
}

} // namespace programa_real
