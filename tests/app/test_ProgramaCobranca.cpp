// Paid slips in the real program, typed as the owner types them: the bank's return file read
// from a folder of the owner's ("Cobrança - Recebimento"), its analysis previewed and the paid
// slip settled with the bank's tariff booked; then a slip paid at the counter, its typeable line
// typed into "Baixa por linha digitável". Each step is kept as a screenshot (cobranca-rec-*.png,
// cobranca-lin-*.png) and the database the program wrote is read back.

#include "ProgramaReal.h"

#include "collections/BankUtils.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>

namespace programa_real {

namespace cobranca_walk {

// The rows both walks need: a customer, a receivable history and an expense one for the
// tariffs, the bank's supplier, the slip form, the bank, the deposit account and a bank-104
// collecting agent.
const char *const Basicos[] = {
    "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (7, 'ANA SOUZA', 1)",
    "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
    "('1', 'RECEITAS', '1', 0, 1, 0, 2147483647), ('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647), "
    "('2', 'DESPESAS', '2', 0, -1, 0, 2147483647), ('2.01', 'TARIFAS', '201', 1, -1, 0, 2147483647)",
    "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'CAIXA ECONÔMICA', 1)",
    "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (4, 'BOLETO', 1, 'BOL', 4)",
    "INSERT INTO Bancos (Código, Descrição) SELECT 104, 'CAIXA' WHERE NOT EXISTS (SELECT 1 FROM Bancos "
    "WHERE Código = 104)",
    "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo, Banco, Agência, Conta) VALUES "
    "(1, 'BANCO DA EMPRESA', 1, 'B', 104, 1234, 5678)",
    "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Banco, Agência, Conta, "
    "CódigoDoCedente, Carteira) VALUES (4, 'CAIXA 104', 1, 1, 104, 1234, 5678, 123456, 1)",
};

// Bank 104's slips: the bank, then the own number in eleven digits.
constexpr qint64 Base104 = 110400000000000LL;

// An open receivable of the customer with its slip's code.
qint32 contaComBoleto(TConnection &c, double valor, QDate vencimento, qint64 codigoDeBaixa)
{
    c.Execute(q("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) "
                "VALUES (1, 0, 256, 7, '1.01', :E)"),
              {QVariant::fromValue(TDateTime::today())});
    c.Execute(q("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, FormaDePagamento, ValorDaConta) "
                "SELECT MAX(Código), 1, 0, :V, 4, :Va FROM Lançamentos"),
              {QVariant::fromValue(TDateTime::fromDate(vencimento)), valor});
    const qint32 conta = Funcoes::VarAsInteger(c.Select(q("SELECT MAX(Código) FROM Contas")).rows.value(0).value(0));
    c.Execute(q("INSERT INTO Contas_BL (Conta, CódigoDeBaixa) VALUES (:C, :B)"), {conta, codigoDeBaixa});
    return conta;
}

// A fixed-width line of a bank file, filled at its 1-based positions.
class Registro {
public:
    explicit Registro(int largura) : s_(largura, u' ') {}
    Registro &em(int posicao, const QString &texto)
    {
        s_.replace(posicao - 1, texto.size(), texto);
        return *this;
    }
    QString s() const { return s_; }

private:
    QString s_;
};

// A CNAB 400 return of bank 104: each slip's own number (63-72), the liquidation code (109),
// the payment date (111), the tariff (176), the amount paid (254) and the credit date (294).
QStringList Retorno104(const QList<std::pair<int, int>> &pagos, QDate pagamento, QDate credito)
{
    QStringList linhas{Registro(400).em(1, q("02RETORNO01COBRANCA")).em(77, q("104")).em(395, q("000001")).s()};
    int sequencia = 1;
    for (const auto &[numero, centavos] : pagos)
        linhas << Registro(400)
                      .em(1, q("1"))
                      .em(63, QString::number(numero).rightJustified(10, u'0'))
                      .em(109, q("21"))
                      .em(111, pagamento.toString(q("ddMMyy")))
                      .em(176, q("0000000000150"))
                      .em(254, QString::number(centavos).rightJustified(13, u'0'))
                      .em(294, credito.toString(q("ddMMyy")))
                      .em(395, QString::number(++sequencia).rightJustified(6, u'0'))
                      .s();
    linhas << Registro(400).em(1, q("9")).em(395, QString::number(++sequencia).rightJustified(6, u'0')).s();
    return linhas;
}

QVariantList linha(TConnection &c, const QString &sql, const QVariantList &p = {})
{
    return c.Select(sql, p).rows.value(0);
}

// The first row's numbers, money as plain reals.
QList<double> numeros(TConnection &c, const QString &sql, const QVariantList &p = {})
{
    QList<double> r;
    for (const QVariant &v : linha(c, sql, p)) r << Funcoes::VarAsFloat(v);
    return r;
}

} // namespace cobranca_walk

// Ferramentas › Cobrança › "Recebimento": the bank left a return file in a folder of the owner's
// paying one slip in full and another 5.00 short. The agent picked, the folder typed, the layout,
// the tariffs' history and supplier and the deposit account chosen on the second page; OK reads
// the file, previews the analysis and settles the slip paid in full only, booking the tariffs as
// one paid expense; the file stays listed, processed.
TEST_F(Programa, ANewOwnerSettlesTheSlipsOfTheBanksReturnFile)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    const QDate vencimento = QDate::currentDate().addDays(5);
    const QDate pagamento = QDate::currentDate().addDays(-1);
    qint32 inteira = 0, curta = 0;
    {
        const auto conn = connect();
        for (const char *sql : cobranca_walk::Basicos) conn->Execute(QString::fromUtf8(sql));
        inteira = cobranca_walk::contaComBoleto(*conn, 100, vencimento, cobranca_walk::Base104 + 71);
        curta = cobranca_walk::contaComBoleto(*conn, 100, vencimento, cobranca_walk::Base104 + 72);
    }
    const QString pasta = path("retornos");
    ASSERT_TRUE(QDir().mkpath(pasta));
    {
        QFile f(QDir(pasta).filePath(q("R1.ret")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString &l : cobranca_walk::Retorno104({{71, 10000}, {72, 9500}}, pagamento, QDate::currentDate()))
            f.write(l.toLatin1() + "\r\n");
    }

    // Cobrança is the last item of Ferramentas; "Recebimento" its third.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Up"), q("Right"), q("Down"), q("Down")}));
    screenshot("cobranca-rec-01-menu.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    const std::optional<XWindow> dialogo = waitForTitle(program, q("Cobrança - Recebimento"));
    ASSERT_TRUE(dialogo) << "no receipt dialog " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
    QThread::msleep(500);
    // The agent by its letter; the folder typed and left: its files are listed, ticked.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+a")}));
    ASSERT_NO_FATAL_FAILURE(type(q("C")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Return"), q("alt+p")}));
    ASSERT_NO_FATAL_FAILURE(type(pasta));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    QThread::msleep(800);
    screenshot("cobranca-rec-02-pasta.png", dialogo->geometry);
    // The second page, by Ctrl+Tab: the layout typed into its list; the tariffs' history and
    // supplier and the deposit account are lists that drop when entered by Tab, a letter picks
    // and Return takes; past the tolerance the spreadsheet is declined (Space): no spreadsheet
    // program is installed here. The thanks stay asked for; the customer has no e-mail.
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+Tab")}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(type(q("CNAB4")));
    for (const char *letra : {"T", "C", "B"}) {
        ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
        ASSERT_NO_FATAL_FAILURE(type(q(letra)));
        ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    }
    // The receipt account drops its list too: Esc leaves it empty, "(a mesma do depósito)".
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Escape"), q("Tab"), q("Tab"), q("space")}));
    QThread::msleep(500);
    screenshot("cobranca-rec-03-tarifas.png", dialogo->geometry);
    // OK reads the file and previews the analysis.
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> analise = waitForTitle(program, q("Baixa de Contas"));
    if (!analise) screenshot("cobranca-rec-sem-analise.png", main->geometry);
    ASSERT_TRUE(analise) << "no analysis " << output(program);
    QThread::msleep(1500);
    screenshot("cobranca-rec-04-analise.png", analise->geometry);
    // "Fechar" (Alt+F) closes the preview; the window stays for the next folder.
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), analise->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f")}));
    ASSERT_TRUE(waitUntilGone(program, q("Baixa de Contas"))) << output(program);
    QThread::msleep(800);
    // Nothing else is said: no box is left behind the preview.
    for (const XWindow &w : windows(display_, MainTitle))
        EXPECT_FALSE(w.mapped && w.dialog) << "a message box is open " << output(program);
    // With no window manager here nothing keeps the dialog above the main window once the
    // preview is gone: it is raised, as a desktop would keep it.
    ASSERT_TRUE(tryXdotool({q("windowraise"), dialogo->id}));
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
    ASSERT_NO_FATAL_FAILURE(keys({q("ctrl+Tab")}));
    QThread::msleep(500);
    screenshot("cobranca-rec-05-processado.png", dialogo->geometry);
    {
        const auto conn = connect();
        // The slip paid in full is settled on the payment's credit, its slip used; the one
        // paid short stays open.
        EXPECT_EQ(cobranca_walk::numeros(*conn, q("SELECT ValorPago, Descontos, Acréscimos, ContaCorrente FROM Contas "
                                                  "WHERE Código = :C AND DataDePagamento IS NOT NULL"),
                                         {inteira}),
                  (QList<double>{100, 0, 0, 1}))
            << output(program);
        EXPECT_TRUE(cobranca_walk::linha(*conn, q("SELECT DataDePagamento FROM Contas WHERE Código = :C"), {curta})
                        .value(0)
                        .isNull());
        EXPECT_EQ(cobranca_walk::numeros(*conn, q("SELECT COUNT(*), MIN(Conta) FROM Contas_BL WHERE UsadoParaBaixa = 1")),
                  (QList<double>{1, double(inteira)}));
        // The tariff of the settled line, booked as a paid expense of the bank's supplier.
        const QVariantList tarifa = cobranca_walk::linha(
            *conn, q("SELECT L.Memorando, L.Fornecedor, C.Natureza, C.ValorDaConta, C.ValorPago, C.FormaDePagamento, "
                     "C.ContaCorrente FROM Lançamentos L JOIN Contas C ON C.Lançamento = L.Código "
                     "WHERE L.Histórico = '2.01'"));
        ASSERT_EQ(tarifa.size(), 7) << "no tariff booked " << output(program);
        EXPECT_EQ(tarifa[0].toString(), q("1 registro de cobrança do R1.ret"));
        EXPECT_EQ(tarifa[1].toString(), q("5"));
        EXPECT_EQ((QList<double>{Funcoes::VarAsFloat(tarifa[2]), Funcoes::VarAsFloat(tarifa[3]),
                                 Funcoes::VarAsFloat(tarifa[4]), Funcoes::VarAsFloat(tarifa[5]),
                                 Funcoes::VarAsFloat(tarifa[6])}),
                  (QList<double>{-1, 1.5, 1.5, 4, 1}));
    }
    // The folder's state: the file processed, its last line not settled.
    {
        const QSettings estado(QDir(pasta).filePath(q("~info.ini")), QSettings::IniFormat);
        EXPECT_EQ(estado.value(q("R1.ret/Status")).toInt(), 2);
    }
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    EXPECT_TRUE(waitUntilGone(program, q("Cobrança - Recebimento"))) << output(program);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

// Ferramentas › Cobrança › "Baixa por linha digitável": the customer pays a slip at the counter;
// its typeable line, typed digit by digit, fills the five fields; OK finds the account and
// shows the payer, the due date and the amount, the change showing what is still owed; the cash
// plan typed by its code takes what is owed; OK asks and settles the account in cash, and the
// window, emptied, waits for the next code.
TEST_F(Programa, ANewOwnerSettlesASlipByItsTypeableLine)
{
    QProcess program;
    std::optional<XWindow> main;
    ASSERT_NO_FATAL_FAILURE(firstLogin(program, main));
    ASSERT_TRUE(main) << output(program);
    const QDate vencimento = QDate::currentDate().addDays(10);
    qint32 conta = 0;
    {
        const auto conn = connect();
        for (const char *sql : cobranca_walk::Basicos) conn->Execute(QString::fromUtf8(sql));
        conn->Execute(q("INSERT INTO PlanosDePagamento (Código, Descrição, Ativo, Natureza, Contas, Parcelas, Dias, Dias2, "
                        "FormaDePagamento) VALUES (1, 'A VISTA', 1, 0, 1, 1, 0, 0, 1)"));
        conta = cobranca_walk::contaComBoleto(*conn, 123.45, vencimento, cobranca_walk::Base104 + 123456789);
    }
    // The slip as the bank printed it: bank 104, portfolio 1, the agent's assignor.
    BankUtils::TInfoBoletoBanco boleto;
    boleto.Banco = 104;
    boleto.Agencia = 1234;
    boleto.Conta = 5678;
    boleto.Cedente = 123456;
    boleto.Carteira = 1;
    boleto.CodigoDeBaixa = 123456789;
    boleto.DataDeVencimento = TDateTime::fromDate(vencimento);
    boleto.ValorDaConta = Currency::fromRaw(12345 * (Currency::Scale / 100));
    boleto.QtdeDeContas = 1;
    QString agencia, codigo, nossoNumero, linhaDigitavel;
    BankUtils::CodigoDeBarras(boleto, agencia, codigo, nossoNumero);
    BankUtils::LinhaDigitavel(1, 104, codigo, linhaDigitavel);
    const QString digitos = QString(linhaDigitavel).remove(QRegularExpression(q("[^0-9]")));
    ASSERT_EQ(digitos.size(), 47) << linhaDigitavel.toStdString();

    // "Baixa por linha digitável" is the fourth item of Cobrança.
    ASSERT_TRUE(focus(program, MainTitle, false)) << output(program);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+f"), q("Up"), q("Right"), q("Down"), q("Down"), q("Down")}));
    screenshot("cobranca-lin-01-menu.png", main->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Return")}));
    const std::optional<XWindow> dialogo = waitForTitle(program, q("Baixa de contas"));
    ASSERT_TRUE(dialogo) << "no typed-line dialog " << output(program);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+b")}));
    ASSERT_NO_FATAL_FAILURE(type(digitos));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    QThread::msleep(500);
    screenshot("cobranca-lin-02-linha.png", dialogo->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    QThread::msleep(1500);
    // Nothing to say: the account is found and the payment rows open.
    for (const XWindow &w : windows(display_, MainTitle))
        EXPECT_FALSE(w.mapped && w.dialog) << "a message box is open " << output(program);
    screenshot("cobranca-lin-03-conta.png", dialogo->geometry);
    // The plan by its code; its list drops when entered and Return takes the plan shown; the
    // amount proposes what is owed. A single cash instalment opens no window of its own.
    ASSERT_NO_FATAL_FAILURE(keys({q("alt+g")}));
    ASSERT_NO_FATAL_FAILURE(type(q("1")));
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab"), q("Return"), q("Tab")}));
    QThread::msleep(500);
    screenshot("cobranca-lin-04-plano.png", dialogo->geometry);
    ASSERT_NO_FATAL_FAILURE(keys({q("Tab")}));
    QThread::msleep(1000);
    ASSERT_TRUE(tryXdotool({q("windowfocus"), q("--sync"), dialogo->id}));
    screenshot("cobranca-lin-05-pagamento.png", dialogo->geometry);
    // OK asks before paying; Yes settles and empties the window for the next code.
    ASSERT_NO_FATAL_FAILURE(keys({q("F12")}));
    const std::optional<XWindow> pergunta = waitForWindow(program, MainTitle, true);
    if (!pergunta) screenshot("cobranca-lin-sem-pergunta.png", main->geometry);
    ASSERT_TRUE(pergunta) << "no question " << output(program);
    screenshot("cobranca-lin-06-pergunta.png", pergunta->geometry);
    pressEnter(*pergunta);
    QThread::msleep(1500);
    for (const XWindow &w : windows(display_, MainTitle))
        EXPECT_FALSE(w.mapped && w.dialog) << "a message box is open after paying " << output(program);
    screenshot("cobranca-lin-07-paga.png", dialogo->geometry);
    {
        const auto conn = connect();
        // Received in cash at a computer that is not a till: received, not yet deposited.
        EXPECT_EQ(cobranca_walk::numeros(*conn, q("SELECT COUNT(*), MIN(Código), SUM(ValorPago), MIN(FormaDePagamento) "
                                                  "FROM Contas WHERE DataDeRecebimento IS NOT NULL")),
                  (QList<double>{1, double(conta), 123.45, 1}))
            << output(program);
    }
    ASSERT_NO_FATAL_FAILURE(keys({q("Escape")}));
    EXPECT_TRUE(waitUntilGone(program, q("Baixa de contas"))) << output(program);
    EXPECT_EQ(terminate(program), 0) << output(program);
}

} // namespace programa_real
