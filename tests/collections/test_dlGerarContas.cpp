// Receivables in batches on both engines: the due day of a contract, the contracts billed for two
// months (a contract without a value billing its product's price, a product of no price billing
// nothing), the agreement's share, the discount that settles or skips, the month guard, the
// typed customer lists that never reach the SQL text, each launch written with its account in
// one transaction, and the dialog driven as the operator does with the slip issue it hands the
// new accounts to.

#include "FixtureCobranca.h"

#include "JanelaModal.h"
#include "Teclado.h"
#include "collections/dlGerarContas.h"
#include "core/db/DataSet.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"

#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>

using namespace Qt::StringLiterals;

namespace TestesDoLote {

namespace {

class Lote : public CobrancaDb {
protected:
    void SetUp() override
    {
        CobrancaDb::SetUp();
        if (!Pronto()) return;
        for (const char *sql : {
                 "INSERT INTO TiposDeCliente (Código, Descrição, Status, Desconto, ValorDoDesconto) VALUES "
                 "(1, 'NORMAL', 0, 0, 0), (2, 'BOLSISTA', 8192, 0, 100), (3, 'ISENTO', 0, 0, 150)",
                 "UPDATE Clientes SET TipoDeCliente = 1",
                 "INSERT INTO Clientes (Código, Nome, Ativo, AgenteCobrador, TipoDeCliente) VALUES "
                 "(9, 'CARLA', 1, 1, 1), (10, 'DAVI', 1, 1, 1)",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'SERVIÇOS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo) VALUES "
                 "(50, 'MENSALIDADE', 'S', 1, 'UN', 'UN', 80, 1), (51, 'CORTESIA', 'S', 1, 'UN', 'UN', 0, 1)",
             })
            conn().Execute(u8(sql));
        DataBaseForm::AddDataForm(u8("T_dlGerarContas"), nullptr);
        GerarContas::AbreCobranca = [this](qint32 agente, const QList<qint32> &c) {
            agenteDaCobranca = agente;
            contasDaCobranca = c;
        };
    }
    void TearDown() override
    {
        GerarContas::AbreCobranca = {};
        DataBaseForm::ClearDataForms();
        CobrancaDb::TearDown();
    }
    // A contract; an empty value bills the product's price.
    void contrato(int codigo, int cliente, int dia, QVariant valor, int produto = 50)
    {
        conn().Execute(u8("INSERT INTO Contratos (Código, Status, Cliente, Produto, Histórico, Qde, Valor, Desconto, Início, "
                          "Ativo, PrimeiraConta, DiaDoVencimento) VALUES (:C, 0, :Cl, :P, '1.70', 1, :V, NULL, :I, :A, :I2, :D)"),
                       {codigo, cliente, produto, valor, QVariant::fromValue(TDateTime::encode(2026, 1, 1)), true,
                        QVariant::fromValue(TDateTime::encode(2026, 1, 1)), dia});
    }
    void contratosDoMes()
    {
        contrato(1, 7, 5, 100);
        contrato(2, 8, 31, 50);
        contrato(3, 9, 0, QVariant());         // the product's 80.00
        contrato(4, 10, 0, QVariant(), 51);    // a product of no price: nothing to bill
    }
    static GerarContas::TParametros parametros()
    {
        GerarContas::TParametros p;
        p.Historico = u8("1.70");
        p.FormaDePagamento = 4;
        p.DataDeEmissao = TDateTime::encode(2026, 2, 1);
        p.DataDeVencimento = TDateTime::encode(2026, 2, 10);
        p.Contas = 2;
        return p;
    }
    // "customer history due value discounts settled" per account, in code order.
    QStringList contasGravadas()
    {
        QStringList r;
        for (const auto &l : conn()
                                 .Select(u8("SELECT L.Cliente, L.Histórico, C.DataDeVencimento, C.ValorDaConta, C.Descontos, "
                                            "C.DataDePagamento, C.Status FROM Contas C JOIN Lançamentos L ON "
                                            "C.Lançamento = L.Código ORDER BY C.Código"))
                                 .rows)
            r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(Funcoes::VarAsInteger(l[0]))
                     .arg(Funcoes::VarAsString(l[1]), Funcoes::VarAsDateTime(l[2]).date().toString(Qt::ISODate),
                          Funcoes::VarAsCurrency(l[3]).toString(), Funcoes::VarAsCurrency(l[4]).toString(),
                          l[5].isNull() ? u8("aberta") : u8("paga"))
                     .arg(Funcoes::VarAsInteger(l[6]));
        return r;
    }
    template <typename F> static QString recusa(F f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }
    qint32 agenteDaCobranca = 0;
    QList<qint32> contasDaCobranca;
};

} // namespace

TEST(VencimentoDoLote, TakesTheDueDayOfTheSameOrNextMonthClampedToItsLength)
{
    struct Caso {
        QDate vencimento;
        int dia;
        QDate esperado;
    };
    const Caso casos[] = {
        {{2026, 3, 31}, 15, {2026, 4, 15}},   // after the day: the next month's
        {{2026, 1, 31}, 30, {2026, 2, 28}},   // ... clamped to a short month
        {{2026, 2, 10}, 31, {2026, 2, 28}},   // before the day: this month's, clamped
        {{2028, 2, 10}, 31, {2028, 2, 29}},
        {{2026, 2, 10}, 5, {2026, 3, 5}},
        {{2026, 12, 20}, 15, {2027, 1, 15}},
        {{2026, 2, 10}, 10, {2026, 2, 10}},
        {{2026, 2, 10}, 0, {2026, 2, 10}},    // no day: the batch's date
    };
    for (const Caso &c : casos)
        EXPECT_EQ(GerarContas::VencimentoNoDia(TDateTime::fromDate(c.vencimento), c.dia).date(), c.esperado)
            << c.vencimento.toString(Qt::ISODate).toStdString() << " dia " << c.dia;
}

TEST(ListaDoLote, WholeNumbersOnlyAndABadItemIsNamed)
{
    EXPECT_EQ(GerarContas::CodigosDaLista(u8("1;2\n3")), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(GerarContas::CodigosDaLista(u8(" 7 , ,8,")), (QList<qint64>{7, 8}));
    EXPECT_EQ(GerarContas::DescricaoDaLista(u8("1;2\r\n3")), u8("(3 clientes)"));
    for (const char *ruim : {"1' OR 1=1", "2.5", "-3", "7a"}) {
        QString msg;
        try {
            GerarContas::CodigosDaLista(u8("1,") + u8(ruim));
        } catch (const Exception &e) {
            msg = e.message();
        }
        EXPECT_TRUE(msg.startsWith(u8("Desculpe, ")) && msg.contains(u8(ruim))) << ruim << ": " << msg.toStdString();
    }
}

// Three contracts with due days 5, 31 and the default, for two months: six accounts. The
// contract without a value bills its product's price; the one whose product has none bills
// nothing rather than an account of 0 born settled.
TEST_P(Lote, ContractsForTwoMonthsTakeTheirDueDaysAndTheProductsPrice)
{
    if (!Pronto()) return;
    contratosDoMes();
    GerarContas::TLote lote = GerarContas::Prepara(parametros());
    ASSERT_EQ(lote.Registros.size(), 6);
    EXPECT_EQ(lote.Total, Currency::fromUnits(460));
    const QString resumo = GerarContas::Resumo(lote);
    EXPECT_TRUE(resumo.startsWith(u8("Sucesso! 6 contas foram criadas.\n\nTotal das contas: "))) << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(u8("460,00.\n\nVocê deseja gravar estes dados?"))) << resumo.toStdString();
    EXPECT_FALSE(resumo.contains(u8("Total descontado")));
    const QList<qint32> novas = GerarContas::Grava(lote);
    EXPECT_EQ(novas.size(), 6);
    EXPECT_EQ(contasGravadas(), (QStringList{
                                    u8("7 1.70 2026-03-05 100 0 aberta 0"),
                                    u8("8 1.70 2026-02-28 50 0 aberta 0"),
                                    u8("9 1.70 2026-02-10 80 0 aberta 0"),
                                    u8("7 1.70 2026-04-05 100 0 aberta 0"),
                                    u8("8 1.70 2026-03-31 50 0 aberta 0"),
                                    u8("9 1.70 2026-03-10 80 0 aberta 0"),
                                }));
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 16")), 6);
    // A second run in the same months finds every customer billed.
    EXPECT_TRUE(GerarContas::Prepara(parametros()).Registros.isEmpty());
}

// A contract history with kinds below it: the batch bills the contracts of every kind, each under
// its own history, and a second run in the month finds them billed rather than billing again.
TEST_P(Lote, ASyntheticContractHistoryBillsTheKindsBelowItOncePerMonth)
{
    if (!Pronto()) return;
    conn().Execute(u8("UPDATE Históricos SET Analítico = 0 WHERE Código = '1.70'"));
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                      "('1.70.01', 'PLANO A', '17001', 1, 1, 70, 2147483647), "
                      "('1.70.02', 'PLANO B', '17002', 1, 1, 70, 2147483647)"));
    contrato(1, 7, 0, 100);
    contrato(2, 8, 0, 50);
    conn().Execute(u8("UPDATE Contratos SET Histórico = '1.70.01' WHERE Código = 1"));
    conn().Execute(u8("UPDATE Contratos SET Histórico = '1.70.02' WHERE Código = 2"));
    GerarContas::TParametros p = parametros();
    p.Contas = 1;
    EXPECT_EQ(recusa([&] { GerarContas::Verifica(p); }), QString()) << "a contract history may be synthetic";
    GerarContas::TLote lote = GerarContas::Prepara(p);
    GerarContas::Grava(lote);
    EXPECT_EQ(contasGravadas(), (QStringList{u8("7 1.70.01 2026-02-10 100 0 aberta 0"), u8("8 1.70.02 2026-02-10 50 0 aberta 0")}));
    EXPECT_TRUE(GerarContas::Prepara(p).Registros.isEmpty());
}

// A typed amount for a list of customers: the agreement's 30 % goes under the agreement's
// history; a type's discount equal to the amount is born settled, one above it skips the
// customer; a rebate type marks its accounts.
TEST_P(Lote, AgreementShareAndDiscountsSplitSettleOrSkip)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                      "('1.94', 'CONVÊNIO', '194', 1, 1, 94, 2147483647)"));
    conn().Execute(u8("UPDATE Clientes SET PercentualDoConvênio = 30 WHERE Código = 7"));
    conn().Execute(u8("UPDATE Clientes SET TipoDeCliente = 2 WHERE Código = 8"));
    conn().Execute(u8("UPDATE Clientes SET TipoDeCliente = 3 WHERE Código = 9"));
    GerarContas::TParametros p = parametros();
    p.Historico = u8("1.01");
    p.Contas = 1;
    p.Valor = Currency::fromUnits(100);
    p.GerarConvenio = true;
    p.Cliente = u8("7;8\n9");
    GerarContas::TLote lote = GerarContas::Prepara(p);
    EXPECT_EQ(lote.Descontos, Currency::fromUnits(100));
    EXPECT_TRUE(GerarContas::Resumo(lote).contains(u8("\nTotal descontado: ")));
    GerarContas::Grava(lote);
    EXPECT_EQ(contasGravadas(), (QStringList{
                                    u8("7 1.01 2026-02-10 70 0 aberta 0"),
                                    u8("7 1.94 2026-02-10 30 0 aberta 0"),
                                    u8("8 1.01 2026-02-10 100 100 paga 8192"),
                                }));
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas WHERE ValorPago <> 0")), 0);
}

TEST_P(Lote, TheChecksRefuseInTheirOrder)
{
    if (!Pronto()) return;
    struct Caso {
        std::function<void(GerarContas::TParametros &)> muda;
        const char *mensagem;
    };
    const Caso casos[] = {
        {[](auto &p) { p.DataDeVencimento = TDateTime::encode(2026, 1, 31); },
         "Desculpe, o campo 'Data de emissão' deve ser menor ou igual ao campo 'Data de vencimento'."},
        {[](auto &p) { p.Parcela = 3, p.Parcelas = 2; }, "Desculpe, o campo 'Parcela' deve ser menor ou igual ao campo 'Parcelas'."},
        {[](auto &p) { p.Historico = u8("1"); }, "Por favor, informe um histórico analítico."},
        {[](auto &p) { p.Contas = 49; },
         "Desculpe, não é permitido a criação de mais de 48 contas para um mesmo cliente no mesmo lote."},
        {[](auto &p) { p.Dias = 10, p.Dias2 = 10; },
         "Desculpe, o campo \"dias para desconto 1\" deve ser inferior ao campo \"dias para desconto 2\"."},
        {[](auto &p) { p.Contas = 49, p.ContasNaMesmaEmissao = true; }, ""},
    };
    for (const Caso &c : casos) {
        GerarContas::TParametros p = parametros();
        c.muda(p);
        EXPECT_EQ(recusa([&] { GerarContas::Verifica(p); }), u8(c.mensagem));
    }
}

// A launch and its account stand or fall together: the pair that fails leaves no launch behind,
// and the pairs before it stay.
TEST_P(Lote, AFailedPairLeavesNoLaunchAloneAndKeepsTheEarlierPairs)
{
    if (!Pronto()) return;
    contratosDoMes();
    GerarContas::TParametros p = parametros();
    p.Contas = 1;
    GerarContas::TLote lote = GerarContas::Prepara(p);
    ASSERT_EQ(lote.Registros.size(), 3);
    lote.Registros[1].Conta.FormaDePagamento = 999;   // no such payment form
    QList<qint32> gravadas;
    EXPECT_FALSE(recusa([&] { GerarContas::Grava(lote, {}, &gravadas); }).isEmpty());
    EXPECT_EQ(gravadas.size(), 1);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Lançamentos")), 1);
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas")), 1);
}

// The dialog as the operator fills it: the contracts' history, the dates and two months; the
// summary answered no writes nothing and opens no slip issue; answered yes, the six accounts go
// to the slip issue of the customers' agent; a second run in the month warns. A pasted column of
// codes becomes a list; a list with a quote in it is refused.
TEST_P(Lote, TheDialogAsksBeforeWritingAndHandsTheAccountsToTheSlipIssue)
{
    if (!Pronto()) return;
    contratosDoMes();
    const auto roda = [&](std::initializer_list<int> respostas) {
        T_dlGerarContas d;
        JanelaModal::Com<T_dlGerarContas>([&] { d.exec(); },
                                          [&](T_dlGerarContas *w) {
                                              w->lcHistorico->setFocus();
                                              Teclado::Digita(u8("M"));
                                              w->edDataDeEmissao->setFocus();
                                              w->edDataDeEmissao->home(false);
                                              Teclado::Digita(u8("01022026"));
                                              w->edDataDeVencimento->setFocus();
                                              w->edDataDeVencimento->home(false);
                                              Teclado::Digita(u8("10022026"));
                                              JanelaModal::Digita(w, u8("edContas"), u8("2"));
                                              caixas().answer(respostas);
                                              Teclado::Pressiona(Qt::Key_F12);
                                              QApplication::processEvents();
                                              w->reject();
                                          });
    };
    // A user the window is not granted to is refused on OK, before anything is prepared.
    DataBaseForm::ClearDataForms();
    roda({Funcoes::IDOK});
    EXPECT_EQ(caixas().texts(), QStringList{u8("Desculpe, usuário não habilitado para gerar contas.")});
    caixas().clear();
    DataBaseForm::AddDataForm(u8("T_dlGerarContas"), nullptr);

    roda({Funcoes::IDNO});
    ASSERT_EQ(caixas().texts().size(), 1) << caixas().texts().join(u'|').toStdString();
    EXPECT_TRUE(caixas().texts().at(0).startsWith(u8("Sucesso! 6 contas foram criadas."))) << caixas().texts().at(0).toStdString();
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Lançamentos")), 0);
    EXPECT_EQ(agenteDaCobranca, 0);
    caixas().clear();

    roda({Funcoes::IDYES});
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Contas")), 6) << caixas().texts().join(u'|').toStdString();
    EXPECT_EQ(agenteDaCobranca, 0) << "no agent chosen and no customer typed: no slip issue";
    caixas().clear();

    roda({Funcoes::IDOK});
    EXPECT_EQ(caixas().texts(), QStringList{GerarContas::SemContas()});
    caixas().clear();

    // One customer typed: the slip issue of his agent gets the new accounts.
    conn().Execute(u8("DELETE FROM Contas"));
    conn().Execute(u8("DELETE FROM Lançamentos"));
    T_dlGerarContas d;
    JanelaModal::Com<T_dlGerarContas>([&] { d.exec(); },
                                      [&](T_dlGerarContas *w) {
                                          w->lcHistorico->setFocus();
                                          Teclado::Digita(u8("M"));
                                          w->edDataDeEmissao->setFocus();
                                          w->edDataDeEmissao->home(false);
                                          Teclado::Digita(u8("01022026"));
                                          w->edDataDeVencimento->setFocus();
                                          w->edDataDeVencimento->home(false);
                                          Teclado::Digita(u8("10022026"));
                                          JanelaModal::Digita(w, u8("edContas"), u8("1"));
                                          w->pcParametros->setCurrentIndex(1);
                                          // a column of codes copied from a spreadsheet
                                          QGuiApplication::clipboard()->setText(u8("7;8\n9\n"));
                                          w->edCliente->setFocus();
                                          w->edCliente->selectAll();
                                          Teclado::Pressiona(Qt::Key_V, Qt::ControlModifier);
                                          Teclado::Pressiona(Qt::Key_Tab);
                                          EXPECT_EQ(w->edClienteNome->text(), u8("(3 clientes)"));
                                          JanelaModal::Digita(w, u8("edCliente"), u8("1' OR 1=1"));
                                          EXPECT_EQ(caixas().texts().size(), 1);
                                          EXPECT_TRUE(caixas().texts().value(0).contains(u8("1' OR 1=1")))
                                              << caixas().texts().join(u'|').toStdString();
                                          caixas().clear();
                                          JanelaModal::Digita(w, u8("edCliente"), u8("/7"));
                                          EXPECT_EQ(w->edClienteNome->text(), u8("ANA"));
                                          w->edContas->setFocus();
                                          caixas().answer(Funcoes::IDYES);
                                          Teclado::Pressiona(Qt::Key_F12);
                                          QApplication::processEvents();
                                          w->reject();
                                      });
    EXPECT_EQ(agenteDaCobranca, 1) << caixas().texts().join(u'|').toStdString();
    EXPECT_EQ(contasDaCobranca.size(), 1);
    EXPECT_EQ(contasDaCobranca, d.ContasCriadas);
}

INSTANTIATE_ENGINES(Lote);

} // namespace TestesDoLote
