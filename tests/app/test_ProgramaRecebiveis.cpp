// Receivables in bulk in the real program, typed as the owner types them: a contract for a
// customer and the monthly batch that bills it ("Contratos", "Gerar Contas"), the block
// settlement of cheques and of card credits ("Baixa Rápida"), and a customer's open receivables
// renegotiated from the accounts page of his register ("Negociar"). Each step is kept as a
// screenshot (recebiveis-*.png) and the database the program wrote is read back.

#include "ProgramaReal.h"

#include "core/values/FuncoesVariantes.h"

namespace programa_real {

namespace recebiveis_walk {

// The rows every walk here needs, as the owner would have filled the tables: a customer of a
// plain type, the receivables' group and the monthly fee under it, the slip form and a service.
const char *const Basicos[] = {
    "INSERT INTO TiposDeCliente (Código, Descrição, Status, Desconto, ValorDoDesconto) VALUES (1, 'NORMAL', 0, 0, 0)",
    "INSERT INTO Clientes (Código, Nome, Ativo, TipoDeCliente) VALUES (1, 'ANA SOUZA', 1, 1)",
    "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
    "('1', 'RECEITAS', '1', 0, 1, 0, 2147483647), ('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647), "
    "('1.70', 'MENSALIDADE', '170', 1, 1, 70, 2147483647), ('2', 'DESPESAS', '2', 0, -1, 0, 2147483647), "
    "('2.01', 'ADMINISTRADORA', '201', 1, -1, 0, 2147483647)",
    "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (2, 'CHEQUE', 1, 'CHQ', 2), "
    "(3, 'CARTÃO', 1, 'CAR', 3), (4, 'BOLETO', 1, 'BOL', 4)",
    "INSERT INTO Categorias (Código, Descrição) VALUES (901, 'SERVIÇOS')",
    "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo) VALUES "
    "(50, 'MENSALIDADE', 'S', 901, 'UN', 'UN', 80, 1)",
};

QVariantList linha(TConnection &c, const char *sql)
{
    return c.Select(QString::fromUtf8(sql)).rows.value(0);
}

// The first row's numbers, money as plain reals.
QList<double> numeros(TConnection &c, const char *sql)
{
    QList<double> r;
    for (const QVariant &v : linha(c, sql)) r << Funcoes::VarAsFloat(v);
    return r;
}

} // namespace recebiveis_walk

// Cadastros › "Contratos": a contract typed for the customer, with no value of its own (the
// service's price is billed) and due day 5; then Ferramentas › Cobrança › "Gerar Contas" bills
// it for two months, the summary answered yes, and the accounts written are read back.
TEST_F(Programa, ANewOwnerBillsACustomersContractInTheMonthlyBatch)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        for (const char *sql : recebiveis_walk::Basicos) conn->Execute(QString::fromUtf8(sql));
    }
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    // "Contratos" is the sixth item of Cadastros, below "Previsões Orçamentárias".
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+c"), q("Down"), q("Down"), q("Down"), q("Down"), q("Down")}));
    screenshot("recebiveis-01-menu-cadastros.png", main->geometry);
    // The browser opens in the work area; "Novo" opens the contract's dialog with the next
    // free code.
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::msleep(2000);
    screenshot("recebiveis-02-contratos.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+n")}));
    const std::optional<XWindow> contrato = waitForTitle(program, q("Contratos"));
    ASSERT_TRUE(contrato) << "no contract's dialog " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), contrato->id}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+l")}));
    ASSERT_NO_FATAL_FAILURE(type(q("/1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("alt+p")}));
    ASSERT_NO_FATAL_FAILURE(type(q("50")));
    // A list drops down when entered: the letter picks, Return takes it.
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("alt+h")}));
    ASSERT_NO_FATAL_FAILURE(type(q("M")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    // the start and the first instalment take today's date when entered
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+i"), q("alt+1"), q("Tab")}));
    ASSERT_NO_FATAL_FAILURE(type(q("5")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    screenshot("recebiveis-03-contrato.png", main->geometry);
    // F12 saves and offers the next contract, which Esc declines.
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    EXPECT_TRUE(waitUntilGone(program, q("Contratos"))) << "the contract's dialog stayed open " << output(program);
    QThread::msleep(1000);
    screenshot("recebiveis-04-contrato-gravado.png", main->geometry);
    {
        const auto conn = connect();
        const QVariantList c = recebiveis_walk::linha(*conn, "SELECT Cliente, Produto, Histórico, DiaDoVencimento, Ativo, Valor "
                                                             "FROM Contratos");
        ASSERT_EQ(c.size(), 6) << "the contract was not saved " << output(program);
        EXPECT_EQ(c.mid(0, 5), (QVariantList{1, 50, q("1.70"), 5, 1}));
        EXPECT_TRUE(c[5].isNull()) << "no value of its own";
    }

    // Ferramentas › Cobrança (the last item) › "Gerar Contas", its first.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Up"), q("Right")}));
    screenshot("recebiveis-05-menu-cobranca.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    const std::optional<XWindow> lote = waitForTitle(program, q("Gerar Contas"));
    ASSERT_TRUE(lote) << "no batch dialog " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), lote->id}));
    QThread::msleep(500);
    const QDate emissao = QDate::currentDate().addMonths(1);
    const QDate primeiro(emissao.year(), emissao.month(), 1);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+h")}));
    ASSERT_NO_FATAL_FAILURE(type(q("M")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("alt+e"), q("Home")}));
    ASSERT_NO_FATAL_FAILURE(type(primeiro.toString(q("ddMMyyyy"))));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+v"), q("Home")}));
    ASSERT_NO_FATAL_FAILURE(type(primeiro.addDays(9).toString(q("ddMMyyyy"))));
    // past the value to the accounts per customer
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab"), q("ctrl+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("2")));
    screenshot("recebiveis-06-gerar-contas.png", lote->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> resumo = waitForWindow(program, MainTitle, true);
    ASSERT_TRUE(resumo) << "no summary " << output(program);
    screenshot("recebiveis-07-resumo.png", resumo->geometry);
    // Yes is the default answer: the batch is written.
    pressEnter(*resumo);
    QThread::msleep(1500);
    screenshot("recebiveis-08-gerado.png", main->geometry);
    {
        const auto conn = connect();
        const TSqlRows r = conn->Select(q("SELECT L.Cliente, L.Histórico, C.ValorDaConta, C.DataDeVencimento, C.FormaDePagamento "
                                          "FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código ORDER BY C.DataDeVencimento"));
        ASSERT_EQ(r.rows.size(), 2) << output(program);
        // due day 5, after the 10th of the first month: the 5th of the next two months
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(r.rows[i].value(0).toInt(), 1);
            EXPECT_EQ(r.rows[i].value(1).toString(), q("1.70"));
            EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(r.rows[i].value(2)), 80.0) << "the service's price";
            const QDate vencimento = primeiro.addMonths(i + 1);
            EXPECT_EQ(Funcoes::VarAsDateTime(r.rows[i].value(3)).date(), QDate(vencimento.year(), vencimento.month(), 5));
            EXPECT_EQ(r.rows[i].value(4).toInt(), 4);
        }
    }
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), lote->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    EXPECT_TRUE(waitUntilGone(program, q("Gerar Contas"))) << output(program);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Ferramentas › Baixa Rápida › "Cheques" and "Cartões": a cheque and a card sale of the
// customer wait in the bank; each dialog searches every date, keeps its rows ticked, takes the
// day of the credit and the bank account, and settles. The card administrator credited 97.50 of
// 100.00: the 2.50 fee is booked as a paid expense.
TEST_F(Programa, ANewOwnerSettlesTheBanksChequesAndCardCreditsInBlocks)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        for (const char *sql : recebiveis_walk::Basicos) conn->Execute(QString::fromUtf8(sql));
        for (const char *sql :
             {"INSERT INTO Bancos (Código, Descrição) SELECT 1, 'BANCO DO BRASIL' WHERE NOT EXISTS (SELECT 1 FROM Bancos "
              "WHERE Código = 1)",
              "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo, Banco, Agência, Conta) VALUES "
              "(32, 'BANCO DA EMPRESA', 1, 'B', 1, 1234, 56789)",
              "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (6, 'REDE DE CARTÕES', 1)"})
            conn->Execute(QString::fromUtf8(sql));
        // a cheque of 150.00 and a card sale of 100.00, open
        for (const auto &[forma, valor] : {std::pair{2, 150}, std::pair{3, 100}}) {
            conn->Execute(q("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) "
                            "VALUES (1, 0, 256, 1, '1.01', :E)"),
                          {QVariant::fromValue(TDateTime::today())});
            conn->Execute(q("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, FormaDePagamento, "
                            "ValorDaConta) SELECT MAX(Código), 1, 0, :V, :F, :Va FROM Lançamentos"),
                          {QVariant::fromValue(TDateTime::today()), forma, valor});
        }
        conn->Execute(q("INSERT INTO Contas_CH (Conta, Status, Banco, Agência, Número, DVNúmero, Série) "
                        "SELECT Código, 0, 1, 1234, 1234567, '5', 'A' FROM Contas WHERE FormaDePagamento = 2"));
        conn->Execute(q("INSERT INTO Contas_CC (Conta, Status, Autorização, Número) "
                        "SELECT Código, 0, 123456, '4111' FROM Contas WHERE FormaDePagamento = 3"));
    }
    // Baixa Rápida is the fifth item of Ferramentas; "Cheques" the first of it, "Cartões" the
    // second.
    const auto abre = [&](const QStringList &submenu, const char *titulo, const char *foto) -> std::optional<XWindow> {
        if (!focus(program, MainTitle, false)) return {};
        QStringList teclas{q("alt+f"), q("Down"), q("Down"), q("Down"), q("Down"), q("Right")};
        teclas << submenu;
        keys(teclas);
        screenshot(foto, main->geometry);
        keys({q("Return")});
        const std::optional<XWindow> d = waitForTitle(program, q(titulo));
        if (d && tryXdotool({q("windowfocus"), q("--sync"), d->id})) QThread::msleep(500);
        return d;
    };

    // Cheques: every date, every bank; Tab from the competence to "Buscar", which lists and
    // ticks; the day of the credit and the bank account; F12.
    {
        const std::optional<XWindow> dialogo = abre({}, "Baixa de Cheques", "recebiveis-11-menu-baixa-rapida.png");
        ASSERT_TRUE(dialogo) << "no cheque settlement " << output(program);
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+m")}));
        ASSERT_NO_FATAL_FAILURE(type(q("(")));
        ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("space")}));
        QThread::msleep(800);
        // Tab into a list drops it down: the letter picks, Return takes it.
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+p"), q("Tab")}));
        ASSERT_NO_FATAL_FAILURE(type(q("B")));
        ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
        screenshot("recebiveis-12-baixa-de-cheques.png", dialogo->geometry);
        ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
        const std::optional<XWindow> aviso = waitForWindow(program, MainTitle, true);
        if (!aviso) screenshot("recebiveis-sem-aviso.png", main->geometry);
        ASSERT_TRUE(aviso) << "no word of the settlement " << output(program);
        screenshot("recebiveis-13-cheques-baixados.png", aviso->geometry);
        pressEnter(*aviso);
        QThread::msleep(800);
        const auto conn = connect();
        EXPECT_EQ(recebiveis_walk::numeros(*conn, "SELECT ContaCorrente, ValorPago FROM Contas WHERE FormaDePagamento = 2 "
                                                  "AND DataDePagamento IS NOT NULL"),
                  (QList<double>{32, 150}))
            << output(program);
        ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
        ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
        ASSERT_TRUE(waitUntilGone(program, q("Baixa de Cheques"))) << output(program);
    }

    // Cards: the card form picked below "Buscar", back to it; the amount credited, the bank
    // account, the fee's history and the administrator.
    {
        const std::optional<XWindow> dialogo = abre({q("Down")}, "Baixa de Cartões de Crédito", "recebiveis-14-menu-cartoes.png");
        ASSERT_TRUE(dialogo) << "no card settlement " << output(program);
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+m")}));
        ASSERT_NO_FATAL_FAILURE(type(q("(")));
        ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Tab")}));
        ASSERT_NO_FATAL_FAILURE(type(q("C")));
        ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("shift+Tab"), q("space")}));
        QThread::msleep(800);
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+p"), q("Tab")}));
        ASSERT_NO_FATAL_FAILURE(type(q("B")));
        ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+v"), q("ctrl+a")}));
        ASSERT_NO_FATAL_FAILURE(type(q("97,50")));
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+h")}));
        ASSERT_NO_FATAL_FAILURE(type(q("A")));
        ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
        ASSERT_NO_FATAL_FAILURE(type(q("6")));
        ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
        screenshot("recebiveis-15-baixa-de-cartoes.png", dialogo->geometry);
        ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
        const std::optional<XWindow> aviso = waitForWindow(program, MainTitle, true);
        if (!aviso) screenshot("recebiveis-sem-aviso.png", main->geometry);
        ASSERT_TRUE(aviso) << "no word of the settlement " << output(program);
        screenshot("recebiveis-16-cartoes-baixados.png", aviso->geometry);
        pressEnter(*aviso);
        QThread::msleep(800);
        const auto conn = connect();
        EXPECT_EQ(recebiveis_walk::numeros(*conn, "SELECT ContaCorrente, ValorPago FROM Contas WHERE FormaDePagamento = 3 "
                                                  "AND DataDePagamento IS NOT NULL"),
                  (QList<double>{32, 100}))
            << output(program);
        const QVariantList taxa = recebiveis_walk::linha(*conn, "SELECT L.Fornecedor, L.Histórico, L.Status, C.ValorPago, "
                                                                "C.ContaCorrente FROM Contas C JOIN Lançamentos L ON "
                                                                "C.Lançamento = L.Código WHERE C.Natureza = -1");
        ASSERT_EQ(taxa.size(), 5) << "no fee " << output(program);
        EXPECT_EQ(taxa.value(0).toInt(), 6);
        EXPECT_EQ(taxa.value(1).toString(), q("2.01"));
        EXPECT_EQ(taxa.value(2).toInt(), 256);
        EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(taxa.value(3)), 2.5);
        EXPECT_EQ(taxa.value(4).toInt(), 32);
        ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
        ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
        EXPECT_TRUE(waitUntilGone(program, q("Baixa de Cartões"))) << output(program);
    }
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Cadastros › Clientes: the customer found by his code, the accounts page, his two open
// receivables selected and "Negociar" (Ctrl+N): no cash session is open, so the debt becomes
// three slips of the plan typed into the negotiation; the old accounts leave the open ones.
TEST_F(Programa, ANewOwnerRenegotiatesACustomersOpenReceivables)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    {
        const auto conn = connect();
        for (const char *sql : recebiveis_walk::Basicos) conn->Execute(QString::fromUtf8(sql));
        for (const char *sql :
             {"INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
              "('1.15', 'NEGOCIAÇÃO', '115', 1, 1, 115, 2147483647)",
              "INSERT INTO PlanosDePagamento (Código, Descrição, Ativo, Natureza, Contas, Parcelas, Dias, Dias2, "
              "FormaDePagamento) VALUES (1, 'À VISTA', 1, 0, 1, 1, 0, 0, 1), (2, 'BOLETO 3X', 1, 1, 1, 3, 30, 30, 4)"})
            conn->Execute(QString::fromUtf8(sql));
        for (const int valor : {100, 200}) {
            conn->Execute(q("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) "
                            "VALUES (1, 0, 256, 1, '1.01', :E)"),
                          {QVariant::fromValue(TDateTime::today())});
            conn->Execute(q("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, FormaDePagamento, "
                            "ValorDaConta) SELECT MAX(Código), 1, 0, :V, 4, :Va FROM Lançamentos"),
                          {QVariant::fromValue(TDateTime::today() + 10), valor});
        }
    }
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    // The register opens on its search box: the customer's code and Return; then a click on
    // the "Contas" page's tab.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+c"), q("Return")}));
    QThread::msleep(2000);
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    QThread::msleep(1500);
    screenshot("recebiveis-21-cliente.png", main->geometry);
    ASSERT_TRUE(tryXdotool({q("mousemove"), q("286"), q("125"), q("click"), q("1")}));
    QThread::msleep(1500);
    screenshot("recebiveis-22-contas.png", main->geometry);
    // the two rows: a click on the first, Shift and a click on the second; Ctrl+N negotiates
    ASSERT_TRUE(tryXdotool({q("mousemove"), q("300"), q("185"), q("click"), q("1")}));
    ASSERT_TRUE(tryXdotool({q("keydown"), q("shift"), q("mousemove"), q("300"), q("205"), q("click"), q("1"), q("keyup"),
                            q("shift")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+n")}));
    const std::optional<XWindow> negociacao = waitForTitle(program, q("Negociação"));
    if (!negociacao) screenshot("recebiveis-sem-negociacao.png", main->geometry);
    ASSERT_TRUE(negociacao) << "no negotiation " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), negociacao->id}));
    QThread::msleep(500);
    // three instalments; the slips' plan in the first slot, which proposes what is owed
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+p")}));
    ASSERT_NO_FATAL_FAILURE(type(q("3")));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+g")}));
    ASSERT_NO_FATAL_FAILURE(type(q("B")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("Tab")}));
    screenshot("recebiveis-23-negociacao.png", main->geometry);
    // leaving the value lays the slips out, each instalment shown in a window titled by the
    // form: F12 accepts each
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    const std::optional<XWindow> boletos = waitForTitle(program, q("BOLETO"));
    ASSERT_TRUE(boletos) << "no slips' window " << output(program);
    screenshot("recebiveis-24-boletos.png", main->geometry);
    int aceitos = 0;
    for (; aceitos < 5; ++aceitos) {
        const QList<XWindow> abertos = windows(display_, q("BOLETO"), true);
        const auto aberto = std::find_if(abertos.begin(), abertos.end(), [](const XWindow &w) { return w.mapped; });
        if (aberto == abertos.end()) break;
        ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), aberto->id}));
        ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
        QThread::msleep(1500);
    }
    ASSERT_TRUE(waitUntilGone(program, q("BOLETO"))) << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), negociacao->id}));
    QThread::msleep(500);
    screenshot("recebiveis-25-negociacao-paga.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> pergunta = waitForWindow(program, MainTitle, true);
    if (!pergunta) screenshot("recebiveis-sem-pergunta.png", main->geometry);
    ASSERT_TRUE(pergunta) << "no question " << output(program);
    screenshot("recebiveis-26-valida.png", pergunta->geometry);
    pressEnter(*pergunta);
    QThread::msleep(1500);
    screenshot("recebiveis-27-negociada.png", main->geometry);
    {
        const auto conn = connect();
        EXPECT_EQ(recebiveis_walk::numeros(*conn, "SELECT COUNT(*), MIN(Cliente) FROM Negociações"), (QList<double>{1, 1}))
            << output(program);
        EXPECT_EQ(recebiveis_walk::numeros(*conn, "SELECT COUNT(*) FROM Negociações_Contas WHERE Tipo = 'N'"), QList<double>{2});
        EXPECT_EQ(recebiveis_walk::numeros(*conn, "SELECT COUNT(*), SUM(ValorDaConta) FROM Contas C JOIN Negociações_Contas N "
                                                  "ON N.Conta = C.Código WHERE N.Tipo = 'S' AND C.Natureza = 1 AND "
                                                  "C.FormaDePagamento = 4 AND C.DataDePagamento IS NULL"),
                  (QList<double>{3, 300}));
        EXPECT_EQ(recebiveis_walk::numeros(*conn, "SELECT COUNT(*) FROM Contas WHERE Natureza = 0 AND DataDePagamento IS NOT "
                                                  "NULL"),
                  QList<double>{2})
            << "the old accounts are closed as negotiated";
    }
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
