// The till's helper routines: the delivery date over an open session, the authentication of
// settled accounts (receipt row, payment notices through the SMTP sink, the receipt printed by
// the cash printer or the report), the description of a launch at 40 and 48 columns, the
// connections of sessions, the module of a launch type and the short telephone format.

#include "Dinheiro.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SmtpSink.h"
#include "TestHelpers.h"
#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaAutenticacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a moment as a day count: midnight of the date plus the minutes of the day over 1440. For
// 18:00 that is 1080 / 1440 = 0.75; for 23:59 it is 1439 / 1440, a fraction with no exact binary
// form, so the tests compare such moments with a tolerance.
TDateTime dia(int a, int m, int d, int h = 0, int n = 0)
{
    return TDateTime(TDateTime::encode(a, m, d).value() + (h * 60 + n) / 1440.0);
}

// What the cash printer was asked to authenticate.
struct Autenticado {
    // The order of the fields matters: CaixaDeTeste::Autentica fills the struct by position, so a
    // field moved here must be moved there too.
    qint16 modelo, natureza;
    qint32 numero, sessao;
    Currency valor;
    QString operador, nome, texto;
};

// A text cash printer on memory that notes its authentications.
class CaixaDeTeste : public TImpressoraDoCaixa_MT {
public:
    // The text is the printer's definition, so a test may append options to the memory device, as
    // in "MEM:;COLUNAS=40".
    explicit CaixaDeTeste(const QString &impressora = QStringLiteral("MEM:"))
        : TImpressoraDoCaixa_MT(1, 0, impressora, 1)
    {
    }
    // Replaces the real authentication, so a call leaves its trace in the list and no output on
    // the printer. The session arrives in Reservado1 and the operator in Reservado2. The unnamed
    // TDateTime is dropped, so no test can check the moment of an authentication.
    void Autentica(qint16 Modelo, qint16 Natureza, qint32 Numero, qint32 Reservado1, TDateTime, Currency Valor,
                   const QString &Reservado2, const QString &Nome, const QString &Texto) override
    {
        autenticados.append({Modelo, Natureza, Numero, Reservado1, Valor, Reservado2, Nome, Texto});
    }
    // Grows with each call for as long as this printer is installed; a test that wants to count
    // from zero installs a new one through caixa().
    QList<Autenticado> autenticados;
};

// Common ground of the database tests: a small register of customers, suppliers, payment plans and
// launch histories, an operator logged in, and the process-wide hooks of the till, mail and
// database code put back after each test. The helpers create launches and accounts and return
// their generated codes, which the tests then pass to the routines under test.
class FuncoesCaixaTeste : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before the connection is used.
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        // The expectations lean on details of these rows: history 1.01 has no e-mail while 2.01
        // and 2.02 have one, supplier 7 has a nickname that differs from the full name, and
        // supplier 9 is the seller named in the launch descriptions.
        for (const char *sql : {
                 "INSERT INTO Clientes (Código, Nome, Telefones) VALUES (1, 'ANA', '3333-4444')",
                 "INSERT INTO Clientes (Código, Nome) VALUES (2, 'BETO')",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (5, 'BEBIDAS SA', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (6, 'GELO LTDA', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Apelido, Ativo, Usuário) VALUES (7, 'MARIA DA SILVA', "
                 "'MARIA', 1, 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Vendedor) VALUES (9, 'JOSÉ', 1, 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DIN', 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento, Contas) VALUES "
                 "(1, 'À VISTA', 1, 1), (2, 'CARTÃO DE CRÉDITO', 1, 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Regras) VALUES "
                 "('1.01', 'VENDAS', '101', 1, 2147483647)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Regras, EMail) VALUES "
                 "('2.01', 'BEBIDAS', '201', 1, 2147483647, 'compras@bar.com.br')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Regras, EMail) VALUES "
                 "('2.02', 'GELO', '202', 1, 2147483647, 'gelo@bar.com.br')",
             })
            conn().Execute(u8(sql));
        // State held outside the fixture is reset after the rows are in, so that a test does not
        // start from what an earlier one left in these modules.
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        Funcoes::ResetConfig();
        // The session carries the full name of supplier 7, whereas the receipt test expects the
        // nickname MARIA; that difference shows the operator's text is looked up and not copied
        // from the session.
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA DA SILVA"), 3);
        ImpressoraDoCaixa::Libera();
        // A pause that returns at once, so the mail routine does not hold up the tests where it
        // would wait.
        FuncoesEmail::SetPausa([](int) {});
        boxes().clear();
    }
    void TearDown() override
    {
        // After a skip SetUp stopped before touching any of this, so there is nothing to put back.
        if (!IsSkipped()) {
            // Goes first: a test that left early may still have its throwing trace installed, and
            // that would break the database statements of the cleanup that follows.
            TConnection::SetStatementTrace({});
            FuncoesEmail::SetRedirecionamentos({});
            FuncoesEmail::SetPausa({});
            // AuthenticationEdges installs a function that refers to a list local to the test
            // body. That list is gone by now, so the hook must be emptied before a later test can
            // reach it.
            FuncoesCaixa::SetEmiteRecibosDasContas({});
            FuncoesCaixa::SetRelogio({});
            ImpressoraDoCaixa::Libera();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGrava::FinalizaFuncoesGrava();
            Funcoes::ResetConfig();
            Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
        }
        // Done after the redirection to the sink has been removed, so the mail routine is not left
        // pointing at a server that has ended. Without a sink the reset does nothing.
        sink_.reset();
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // The cash printer, with a session opened at Abertura unless it is 0.
    CaixaDeTeste &caixa(TDateTime Abertura = {}, const QString &impressora = QStringLiteral("MEM:"))
    {
        // The printer of an earlier call is released first; a reference obtained from that call
        // must not be used any more.
        ImpressoraDoCaixa::Libera();
        auto c = std::make_unique<CaixaDeTeste>(impressora);
        // A moment of value 0 stands for a closed cash: session number and opening stay as the
        // constructor left them. The number 77 is the one the tests expect back in the
        // authentication.
        if (Abertura.value() != 0) {
            c->Sessao = 77;
            c->AberturaDaSessao = Abertura;
        }
        // Taken before the move, because c is empty once the printer has been handed over.
        CaixaDeTeste &r = *c;
        ImpressoraDoCaixa::Instala(std::move(c));
        return r;
    }

    // Inserts a launch and returns its generated code. A customer or supplier given as 0 is stored
    // as NULL, which is how a launch of one side has no party on the other.
    qint32 lancamento(const char *historico, int cliente, int fornecedor)
    {
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Unidade, Histórico, Cliente, Fornecedor, DataDeEmissão) "
               "VALUES (1, :H, :C, :F, :E)"),
            QVariantList{u8(historico), cliente ? QVariant(cliente) : QVariant(),
                         fornecedor ? QVariant(fornecedor) : QVariant(), QVariant::fromValue(dia(2026, 12, 1))},
            u8("Código")));
    }
    // An account: paid (ValorPago and DataDePagamento), received only, or open.
    enum Estado { Paga, Recebida, Aberta };
    // Inserts an account whose state decides the nullable columns. Paga fills ValorPago and
    // DataDePagamento, taking the account's value when pago is not given; Recebida fills
    // DataDeRecebimento and leaves ValorPago NULL; Aberta leaves all three NULL. So ("45.00", "0",
    // "0", "50.00") as Paga is worth 45 but was paid with 50. The natures used are 1 for
    // receivables and -1 for payables.
    qint32 conta(qint32 lanc, int natureza, Estado estado, const char *valor, const char *acrescimos = "0",
                 const char *descontos = "0", const char *pago = nullptr)
    {
        const QVariant hoje = QVariant::fromValue(dia(2026, 12, 10));
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Contas (Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
               "Acréscimos, Descontos, ValorPago, DataDePagamento, DataDeRecebimento) "
               "VALUES (:L, :N, 1, :V, :X, :A, :D, :P, :DP, :DR)"),
            QVariantList{lanc, natureza, QVariant::fromValue(dia(2026, 12, 5)), cur(valor).toDouble(),
                         cur(acrescimos).toDouble(), cur(descontos).toDouble(),
                         estado == Paga ? QVariant(cur(pago ? pago : valor).toDouble()) : QVariant(),
                         estado == Paga ? hoje : QVariant(), estado == Recebida ? hoje : QVariant()},
            u8("Código")));
    }
    // Counts the whole table, so a test that authenticates several times has to expect the running
    // total.
    int recibos() { return DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Recibos")).toInt(); }
    int links() { return DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Recibos_Contas")).toInt(); }

    // Payment notices go to the sink; its options say which commands it refuses.
    void correio(SmtpSink::Opcoes opcoes)
    {
        // Each call starts a new sink with an empty list of messages and its own list of refusals.
        sink_ = std::make_unique<SmtpSink>(opcoes);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("EMAIL"),
                                   u8("Remetente_Nome=Bar;Remetente_Email=financeiro@bar.com.br;"
                                      "Servidor_SMTP=127.0.0.1;Servidor_SMTP_Porta=25"));
        // The settings above name port 25 of the local machine; this sends connections for that
        // port to the sink, so no mail server is needed.
        FuncoesEmail::SetRedirecionamentos({sink_->redirecionamento(25)});
        // Turns the notices on. Tests that do not call correio() leave this setting unwritten and
        // expect no mail.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("AutorizaçãoDePagamento"), 1);
        // Comes after the writes so that they are read afresh. A setting the test wrote before
        // calling correio() is covered by it too; one written afterwards needs a reset of its own.
        Funcoes::ResetConfig();
    }
    // Joins the recipients of the messages in the order they reached the sink; a message with two
    // recipients would give two entries.
    QStringList destinatarios()
    {
        QStringList r;
        for (const SmtpSink::Mensagem &m : sink_->mensagens()) r << m.para;
        return r;
    }

    // Empty until correio() is called, so destinatarios() and the direct uses of the sink need
    // that call first.
    std::unique_ptr<SmtpSink> sink_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Delivery date

// Past the day-turn hour of the day after the session's opening, the delivery date is asked
// for: No abandons the caller's save without a word, Yes keeps the held date; without asking
// the date is held all the same.
TEST_P(FuncoesCaixaTeste, TheDeliveryDateAsksOnceTheNextBusinessDayHasBegunAndNoAbortsSilently)
{
    if (IsSkipped()) return;
    // The session opens on the 11th at 18:00 and the clock below stands at 9:00 on the 12th, so
    // the next business day has begun while the held date is still the 11th at 23:59.
    caixa(dia(2026, 12, 11, 18));
    FuncoesCaixa::SetRelogio([] { return dia(2026, 12, 12, 9); });
    const QString pergunta = u8("Os pedidos terão a data de entrega em 11/12/2026 23:59.\r\n\r\nContinuar?");

    boxes().answer(Funcoes::IDNO);
    bool abortou = false;
    // Caught by hand to pin the type: an abort is what lets the caller give up without a message,
    // and the count of one box below confirms that no second box reports it.
    try {
        FuncoesCaixa::DataDeEntregaAjustada(true);
    } catch (const EAbort &) {
        abortou = true;
    }
    EXPECT_TRUE(abortou);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, pergunta);

    boxes().answer(Funcoes::IDYES);
    // The tolerance of 1e-6 of a day is under a tenth of a second, enough for the rounding of the
    // fraction and far below one minute.
    EXPECT_NEAR(FuncoesCaixa::DataDeEntregaAjustada(true).value(), dia(2026, 12, 11, 23, 59).value(), 1e-6);
    // The list of boxes has not been cleared since the first question, so two means one question
    // for each call.
    EXPECT_EQ(boxes().shown().size(), 2);
    // The question's default button is No: an operator who presses Enter keeps his save aborted.
    boxes().clear();
    // No answer is scripted here, so the box falls back on its default button, and the same abort
    // as with an explicit No follows.
    EXPECT_EQ(MessageOf<EAbort>([] { FuncoesCaixa::DataDeEntregaAjustada(true); }), EAbort().message());
    EXPECT_TRUE(boxes().last().answeredByDefault);

    EXPECT_NEAR(FuncoesCaixa::DataDeEntregaAjustada(false).value(), dia(2026, 12, 11, 23, 59).value(), 1e-6);
    // At night, before the day turn, nothing is asked.
    boxes().clear();
    // At 1:00 the calendar already shows the 12th, yet the business day of the 11th is still
    // running. With the 9:00 case this places the day turn after 1:00 and no later than 9:00.
    FuncoesCaixa::SetRelogio([] { return dia(2026, 12, 12, 1); });
    EXPECT_NEAR(FuncoesCaixa::DataDeEntregaAjustada(true).value(), dia(2026, 12, 11, 23, 59).value(), 1e-6);
    EXPECT_TRUE(boxes().shown().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Authentication of settled accounts

// One receipt row covers the settled accounts: paid ones count what was paid, received ones
// their value with additions less discounts, open ones nothing; customers that differ leave
// the payee to be written by hand. The cash printer then authenticates with the configured
// model, the receipt's number, the session, the total, the operator's nickname and the text.
TEST_P(FuncoesCaixaTeste, TheReceiptRowCoversTheSettledAccountsAndThePrinterAuthenticatesIt)
{
    if (IsSkipped()) return;
    // The model is looked up by the nature of the accounts: this section serves nature 1, while
    // "Despesas" serves nature -1 in the tests below.
    Funcoes::WriteSystemConfig(0, u8("Receitas"), u8("Recibo\\Modelo"), 16);
    Funcoes::ResetConfig();
    CaixaDeTeste &cx = caixa(dia(2026, 12, 10, 8));
    // Two launches of different customers, so the receipt cannot name a single payee.
    const qint32 ana = lancamento("1.01", 1, 0), beto = lancamento("1.01", 2, 0);
    // The amounts are chosen to tell the rules apart: the paid account adds the 50.00 paid and not
    // its value of 45.00, the received one adds 100.00 + 10.00 - 5.00 = 105.00, and the open one
    // adds nothing. The total is 155.00; had the open account counted, it would be 225.00.
    const qint32 paga = conta(ana, 1, Paga, "45.00", "0", "0", "50.00");
    const qint32 recebida = conta(beto, 1, Recebida, "100.00", "10.00", "5.00");
    const qint32 aberta = conta(ana, 1, Aberta, "70.00");

    FuncoesCaixa::Autenticacao(true, 1, QList<qint32>{paga, recebida, aberta}, 0);

    DataBase::TConsultaAvulsa q(u8("SELECT Código, Natureza, Unidade, ValorPago, Favorecido FROM Recibos"));
    ASSERT_EQ(q->RecordCount(), 1);
    const qint32 recibo = q->FieldByName(u8("Código"))->AsInteger();
    // The row holds 0, the same as the last argument of the call, while the printer further down
    // is given 1, the nature of the accounts.
    EXPECT_EQ(q->FieldByName(u8("Natureza"))->AsInteger(), 0);
    EXPECT_EQ(q->FieldByName(u8("Unidade"))->AsInteger(), 1);
    EXPECT_EQ(q->FieldByName(u8("ValorPago"))->AsCurrency(), cur("155.00"));
    EXPECT_EQ(q->FieldByName(u8("Favorecido"))->AsString(), QString(30, u'_'));
    DataBase::TConsultaAvulsa l(u8("SELECT Conta FROM Recibos_Contas WHERE Recibo = :R ORDER BY Conta"), recibo);
    QList<qint32> cobertas;
    // The query sorts by account code and the accounts were created in that order, so the list can
    // be compared as it stands. The open account has no link.
    for (l->First(); !l->Eof(); l->Next()) cobertas << l->FieldByName(u8("Conta"))->AsInteger();
    EXPECT_EQ(cobertas, (QList<qint32>{paga, recebida}));

    ASSERT_EQ(cx.autenticados.size(), 1);
    const Autenticado &a = cx.autenticados.first();
    EXPECT_EQ(a.modelo, 16);
    EXPECT_EQ(a.natureza, 1);
    EXPECT_EQ(a.numero, recibo);
    EXPECT_EQ(a.sessao, 77);
    EXPECT_EQ(a.valor, cur("155.00"));
    EXPECT_EQ(a.operador, u8("MARIA"));
    EXPECT_EQ(a.nome, QString(30, u'_'));
    // The sentence names the account through the same formatting helper as the program, so the
    // test fixes the wording and the order of the sentences but not the look of the number.
    EXPECT_TRUE(a.texto.startsWith(u8("Referente ao recebimento No. ") + FuncoesGerais::MultID(paga) + u8(" de VENDAS")))
        << qPrintable(a.texto);
    EXPECT_TRUE(a.texto.contains(u8("; recebimento No. ") + FuncoesGerais::MultID(recebida))) << qPrintable(a.texto);
    // The open account is the last row: the sentences stop without the quittance.
    EXPECT_FALSE(a.texto.contains(u8("quitação"))) << qPrintable(a.texto);
    EXPECT_TRUE(boxes().shown().isEmpty());
}

// The edges of the authentication: one payee; nothing settled (no row, receipt number 0);
// natures that differ (refused, nothing written, nothing printed); the report receipt when
// the cash is closed; no model configured (nothing printed); a nature given filters the list.
TEST_P(FuncoesCaixaTeste, AuthenticationEdges)
{
    if (IsSkipped()) return;
    QList<std::pair<quint8, QList<qint32>>> relatorios;
    // Stands in for the report, so that the test sees which kind and which accounts would be
    // printed when the cash printer has no open session.
    FuncoesCaixa::SetEmiteRecibosDasContas(
        [&relatorios](quint8 tipo, const QList<qint32> &contas) { relatorios.append({tipo, contas}); });
    Funcoes::WriteSystemConfig(0, u8("Receitas"), u8("Recibo\\Modelo"), 16);
    Funcoes::WriteSystemConfig(0, u8("Despesas"), u8("Recibo\\Modelo"), 32);
    Funcoes::ResetConfig();
    const qint32 ana = lancamento("1.01", 1, 0), bebidas = lancamento("2.01", 0, 5);
    const qint32 ana1 = conta(ana, 1, Paga, "10.00"), ana2 = conta(ana, 1, Recebida, "20.00");
    const qint32 anaAberta = conta(ana, 1, Aberta, "30.00");
    const qint32 despesa = conta(bebidas, -1, Paga, "40.00");

    // One call of Autenticacao and the state expected after it. The cases share one database and
    // run in order, so recibos is a running total and favorecido may still be that of an earlier
    // case; moving a case changes the numbers of those after it.
    struct Caso {
        const char *nome;
        bool caixaAberto;
        QList<qint32> contas;
        qint16 natureza;
        int recibos;              // receipt rows after the call
        const char *favorecido;   // of the last receipt row
        const char *erro;
        qint16 modelo;            // authenticated by the cash printer with; 0 none
        bool relatorio;           // the report receipt printed
    };
    // Two cases add no row and therefore still show ANA from the first one: with nothing settled
    // the printer is used all the same, and with mixed natures the call fails before writing. In
    // the last case the filter -1 drops ana1 before the natures are compared, so the same pair
    // that was refused passes, with the payables' model 32 and the supplier as payee.
    const QList<Caso> casos = {
        {"one payee", true, {ana1, ana2}, 0, 1, "ANA", nullptr, 16, false},
        {"nothing settled", true, {anaAberta}, 0, 1, "ANA", nullptr, 16, false},
        {"natures differ", true, {ana1, despesa}, 0, 1, "ANA", "Desculpe, naturezas diferentes.", 0, false},
        {"cash closed: the report", false, {ana1}, 1, 2, "ANA", nullptr, 0, true},
        {"a nature given keeps its accounts", true, {ana1, despesa}, -1, 3, "BEBIDAS SA", nullptr, 32, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A new printer for each case starts with an empty list of authentications. The empty
        // moment leaves the session unopened, which is what sends the receipt to the report.
        CaixaDeTeste &cx = caixa(c.caixaAberto ? dia(2026, 12, 10, 8) : TDateTime());
        // The hook stays installed across the cases, so its list has to be emptied by hand.
        relatorios.clear();
        const QString erro = MessageOf([&] { FuncoesCaixa::Autenticacao(false, 1, c.contas, c.natureza); });
        EXPECT_EQ(erro, c.erro ? u8(c.erro) : NoError);
        EXPECT_EQ(recibos(), c.recibos);
        // The newest receipt comes first, and the first row is the one that is read.
        EXPECT_EQ(DataBase::ResultQuery(u8("SELECT Favorecido FROM Recibos ORDER BY Código DESC")).toString(),
                  u8(c.favorecido));
        // Stops the test on a wrong count, because first() below needs an element.
        ASSERT_EQ(cx.autenticados.size(), c.modelo ? 1 : 0);
        if (c.modelo) {
            EXPECT_EQ(cx.autenticados.first().modelo, c.modelo);
        }
        ASSERT_EQ(relatorios.size(), c.relatorio ? 1 : 0);
        // The report receipt: one per account (kind 0), the accounts as given.
        if (c.relatorio) {
            EXPECT_EQ(relatorios.first(), (std::pair<quint8, QList<qint32>>{0, c.contas}));
        }
    }
    EXPECT_EQ(links(), 4);   // 2 + 0 + 0 + 1 + 1
}

// No settled account: no receipt row, and the printer is given receipt number 0.
TEST_P(FuncoesCaixaTeste, NothingSettledWritesNoRowAndPassesReceiptZero)
{
    if (IsSkipped()) return;
    Funcoes::WriteSystemConfig(0, u8("Receitas"), u8("Recibo\\Modelo"), 16);
    Funcoes::ResetConfig();
    CaixaDeTeste &cx = caixa(dia(2026, 12, 10, 8));
    const qint32 aberta = conta(lancamento("1.01", 1, 0), 1, Aberta, "30.00");
    // Uses the overload that takes account records, with only the code filled in. The payee ANA
    // expected below is therefore not supplied by the caller but has to be found through the
    // account.
    FuncoesCaixa::Autenticacao(false, 1, FuncoesGrava::TAInfoConta{[&] {
                                   FuncoesGrava::TInfoConta c;
                                   c.Codigo = aberta;
                                   return c;
                               }()},
                               0);
    EXPECT_EQ(recibos(), 0);
    ASSERT_EQ(cx.autenticados.size(), 1);
    // The printer is called even though no receipt exists: number and value are zero, but the
    // payee is still named.
    EXPECT_EQ(cx.autenticados.first().numero, 0);
    EXPECT_EQ(cx.autenticados.first().valor, Currency());
    EXPECT_EQ(cx.autenticados.first().nome, u8("ANA"));
}

// A failure while the receipt's links are written leaves no receipt row behind.
TEST_P(FuncoesCaixaTeste, AFailedLinkLeavesNoReceipt)
{
    if (IsSkipped()) return;
    const qint32 ana = lancamento("1.01", 1, 0);
    const qint32 a = conta(ana, 1, Paga, "10.00"), b = conta(ana, 1, Paga, "20.00");
    // The trace receives the text of the statements, and throwing from it stands in for a database
    // error. Matching the insert into the link table makes the failure hit while the receipt is
    // half written.
    TConnection::SetStatementTrace([](const QString &sql) {
        if (sql.contains(u8("INSERT INTO Recibos_Contas"))) throw Exception(u8("falha simulada"));
    });
    // The error reaches the caller with its text unchanged, so the cleanup of the receipt does not
    // hide the cause.
    EXPECT_EQ(MessageOf([&] { FuncoesCaixa::Autenticacao(false, 0, QList<qint32>{a, b}, 0); }), u8("falha simulada"));
    TConnection::SetStatementTrace({});
    EXPECT_EQ(recibos(), 0);
    EXPECT_EQ(links(), 0);
}

// ---------------------------------------------------------------------------------------------
// Payment notices

// An error at the second of two notices asks whether to try again: Yes sends only that one (the
// first is not sent twice) and the receipt follows; No ends there, without a receipt.
TEST_P(FuncoesCaixaTeste, AnErrorAtTheSecondNoticeAsksAndResumesAtThatNotice)
{
    if (IsSkipped()) return;
    // No reset is needed here, since correio() does one after this write.
    Funcoes::WriteSystemConfig(0, u8("Despesas"), u8("Recibo\\Modelo"), 32);
    for (const bool denovo : {true, false}) {
        SCOPED_TRACE(denovo ? "Yes" : "No");
        // The sink is made anew in each round: the trace below waits for exactly one message, so
        // the count must start from zero again. The database is shared by both rounds.
        correio({SmtpSink::Tls::Nenhum, false, {}});
        CaixaDeTeste &cx = caixa(dia(2026, 12, 10, 8));
        const qint32 bebidas = conta(lancamento("2.01", 0, 5), -1, Paga, "40.00");
        const qint32 gelo = conta(lancamento("2.02", 0, 6), -1, Paga, "12.50");
        // The first statement after the first mail went out fails, once.
        bool falhou = false;
        // One message in the sink means that the first notice is out and the second is not, so the
        // next statement belongs to the work between the two.
        TConnection::SetStatementTrace([this, &falhou](const QString &) {
            if (!falhou && sink_->mensagens().size() == 1) {
                // Set before throwing, so that the failure happens once and the retry after Yes
                // can succeed.
                falhou = true;
                throw Exception(u8("falha simulada"));
            }
        });
        boxes().clear();
        boxes().answer(denovo ? Funcoes::IDYES : Funcoes::IDNO);
        FuncoesCaixa::Autenticacao(false, 1, QList<qint32>{bebidas, gelo}, 0);
        // The trace refers to falhou, which lives for one round, and reads sink_, which is dropped
        // at the end of it, so it must go before the round ends.
        TConnection::SetStatementTrace({});
        // Makes sure the simulated failure really took place; otherwise the Yes round could pass
        // without having tested a retry.
        EXPECT_TRUE(falhou);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text,
                  u8("Desculpe, não foi possível enviar o e-mail de notificação pelo seguinte motivo:\n"
                     "\"falha simulada:Mensagem enviada com sucesso.\".\n \nTentar novamente?\n "));
        // On Yes the first address appears once, which shows that the retry resumes at the failed
        // notice instead of starting over. On No the second supplier gets nothing and the printer
        // is not called.
        EXPECT_EQ(destinatarios(), denovo ? (QStringList{u8("compras@bar.com.br"), u8("gelo@bar.com.br")})
                                          : QStringList{u8("compras@bar.com.br")});
        EXPECT_EQ(cx.autenticados.size(), denovo ? 1 : 0);
        if (denovo) {
            const MensagemMime m = MensagemMime::le(sink_->mensagens().last().dados);
            // GELO is the description of the launch history; the supplier is called GELO LTDA, so
            // the subject takes its name from the history.
            EXPECT_EQ(m.assunto(), u8("Pagamento de GELO no valor de ") + Funcoes::MyFormatFloat(true, 2, cur("12.50")));
        }
        sink_.reset();
    }
    // The receipt row was written before the notices, in both rounds.
    EXPECT_EQ(recibos(), 2);
}

// A mail the server refuses is warned of by the sender, and the next account's notice goes on.
TEST_P(FuncoesCaixaTeste, AMailTheServerRefusesIsWarnedOfAndTheNextGoesOn)
{
    if (IsSkipped()) return;
    // The sender tries three times before it gives up.
    correio({SmtpSink::Tls::Nenhum, false, {u8("RCPT"), u8("RCPT"), u8("RCPT")}});
    caixa(dia(2026, 12, 10, 8));
    // This account comes first and uses up the three scripted refusals, one for each attempt, so
    // the notice of the next account meets a server that accepts.
    const qint32 bebidas = conta(lancamento("2.01", 0, 5), -1, Paga, "40.00");
    const qint32 gelo = conta(lancamento("2.02", 0, 6), -1, Paga, "12.50");
    // Its history has no e-mail. The single box expected below is the one of the refused mail, so
    // a missing address passes without a warning.
    const qint32 semEndereco = conta(lancamento("1.01", 0, 5), -1, Paga, "1.00");
    FuncoesCaixa::Autenticacao(false, 1, QList<qint32>{bebidas, gelo, semEndereco}, -1);
    // One warning for the whole mail, not one for each of the three attempts.
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.startsWith(u8("O envio do e-mail falhou pelo seguinte motivo: ")))
        << qPrintable(boxes().last().text);
    EXPECT_EQ(destinatarios(), QStringList{u8("gelo@bar.com.br")});
    EXPECT_EQ(recibos(), 1);
}

// Settled receivables get the settlement confirmation of their payer; asked first, the
// receipt prints only on Yes, the default.
TEST_P(FuncoesCaixaTeste, ReceivablesAreConfirmedToThePayerAndTheReceiptIsAskedFor)
{
    if (IsSkipped()) return;
    conn().Execute(u8("UPDATE Clientes SET EMail = 'ana@x.com' WHERE Código = 1"));
    correio({SmtpSink::Tls::Nenhum, false, {}});
    Funcoes::WriteSystemConfig(0, u8("Receitas"), u8("Recibo\\Modelo"), 16);
    // The model was written after correio() had done its reset, so another one is needed.
    Funcoes::ResetConfig();
    CaixaDeTeste &cx = caixa(dia(2026, 12, 10, 8));
    const qint32 paga = conta(lancamento("1.01", 1, 0), 1, Paga, "45.00");
    // Both answers use the same printer and the same sink, so the counts after the loop cover the
    // two calls together.
    for (const int resposta : {Funcoes::IDNO, Funcoes::IDYES}) {
        boxes().clear();
        boxes().answer(resposta);
        // This overload is given the finished receipt: number 321, session, moment, value,
        // operator, payee and text. The number 321 has no row behind it and is expected to reach
        // the printer unchanged.
        FuncoesCaixa::Autenticacao(true, 1, QList<qint32>{paga}, 1, 321, 77, dia(2026, 12, 10, 9), cur("45.00"),
                                   u8("MARIA"), u8("ANA"), u8("Referente ao recebimento."));
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text, u8("Esta conta foi efetivada.\r\n\r\nVocê deseja que o sistema emita um recibo?"));
    }
    // Two calls but one authentication, the one answered with Yes.
    ASSERT_EQ(cx.autenticados.size(), 1);
    EXPECT_EQ(cx.autenticados.first().numero, 321);
    EXPECT_EQ(cx.autenticados.first().modelo, 16);
    const QList<SmtpSink::Mensagem> mensagens = sink_->mensagens();
    // Two confirmations for two calls: the notice goes to the payer whatever the answer about the
    // receipt is.
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens.first().para, QStringList{u8("ana@x.com")});
    EXPECT_EQ(MensagemMime::le(mensagens.first().dados).assunto(), u8("Confirmação de baixa"));
}

// ---------------------------------------------------------------------------------------------
// Description of a launch

class DescricaoTeste : public FuncoesCaixaTeste {
protected:
    // Adds one launch, 30000, with two rounds. Round 40001 has a seller, a commission of 10 and
    // lines of 16.00 and 31.50 (0.350 x 90); round 40002 has neither seller nor commission and one
    // line of 24.00. The payments are inserted with SP 2 before SP 1, so the printed order shows
    // whether they are sorted.
    void SetUp() override
    {
        FuncoesCaixaTeste::SetUp();
        if (IsSkipped()) return;
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES "
                 "(101, 'CERVEJA LATA', 'P', 1, 'UN', 'UN'), (102, 'PICANHA NA CHAPA', 'P', 1, 'KG', 'KG'), "
                 "(103, 'ÁGUA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Setores (Código, Descrição, Sigla) VALUES (1, 'BAR', 'BAR'), (2, 'COZINHA', 'COZ')",
                 // A table's tab with a customer, a delivery fee and the service charge on.
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, ValorDoFrete, "
                 "DataDeEmissão) VALUES (30000, 1, 17, 12, 1, 64, 5, '2026-12-11 21:30:00')",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor, Comissão, DataDaInclusão) "
                 "VALUES (40001, 30000, -1, 1, 9, 10, '2026-12-11 20:00:00')",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaInclusão) "
                 "VALUES (40002, 30000, -1, 1, '2026-12-11 21:05:00')",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, Preço, QDE, PreçoTotal, "
                 "Status, Observações) VALUES "
                 "(40001, 1, 0, 101, 1, 8, 2, 16, 64, 'SEM GELO, BEM GELADA E COM DOIS COPOS DE VIDRO   ALTOS'), "
                 "(40001, 2, 0, 102, 2, 90, 0.350, 31.5, 64, NULL), "
                 "(40001, 2, 1, 103, 2, 0, 1, 0, 0, NULL), "
                 "(40002, 1, 0, 101, 1, 8, 3, 24, 0, NULL)",
                 "INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) VALUES "
                 "(30000, 2, 2, 30), (30000, 1, 1, 50.15)",
             })
            conn().Execute(u8(sql));
    }
    // Describes launch 30000, by default as a whole; a round, an item or a list of lines narrows
    // it. The routine delivers its text both through the reference and as its result, and each use
    // of this helper checks that the two agree.
    QString descricao(int largura, qint32 pedido = 0, qint16 item = 0, const FuncoesGrava::TAInfoPedido_Produto &linhas = {})
    {
        QString r;
        const QString d = FuncoesCaixa::DescricaoDoLancamento2(r, largura, 30000, pedido, item, linhas,
                                                              qint16(linhas.size()));
        EXPECT_EQ(d, r);
        return d;
    }
    // Fills in product and quantity alone, which is what the restriction to given lines goes by in
    // these tests.
    static FuncoesGrava::TInfoPedido_Produto linha(qint32 produto, double qde)
    {
        FuncoesGrava::TInfoPedido_Produto l;
        l.Produto = produto;
        l.Qde = qde;
        return l;
    }
};

// The expected total can be traced from the rows: 16.00 + 31.50 + 24.00 = 71.50, plus the service
// charge of 4.75, which is 10% of the 47.50 of round 40001, plus the delivery fee of 5.00, gives
// 81.25. The pieces are 2 + 1 + 3 = 6: the weighed line counts as one, and the sub-item without a
// price is neither listed nor counted.
TEST_P(DescricaoTeste, TheWholeLaunchAt40And48Columns)
{
    if (IsSkipped()) return;
    const QString lanc = FuncoesGerais::MultID(30000), p1 = FuncoesGerais::MultID(40001), p2 = FuncoesGerais::MultID(40002);
    const QString cerveja = FuncoesGerais::CodigoDoProduto(101), picanha = FuncoesGerais::CodigoDoProduto(102);
    struct Caso {
        int largura, colunas;
        QStringList linhas;
    };
    // The eight extra columns at width 48 go to the product, which grows from 17 to 25 characters.
    // Remarks are cut by length and not at words: after "*>" there is room for 38 or 46
    // characters, and each further piece opens with one blank. At 40 the cut falls before "DE", so
    // the three blanks inside the second piece survive; at 48 it falls right before them and they
    // are dropped.
    const QList<Caso> casos = {
        // Width 30 is laid out as 40.
        {30, 40,
         {
             // the emission's time falls beyond the width
             Funcoes::PadR(u8("Lançamento: ") + lanc + u8(" (") + FuncoesGerais::DescricaoDoTipo(17, true) +
                               u8(": 012) 11/12/2026 21:30"),
                           40),
             Funcoes::PadR(u8("Cliente...: 1 ANA 3333-4444"), 40),
             u8("Produto           Str Qde     Pr. Total"),
             p1 + u8(" 11/12/2026 20:00 JOSÉ"),
             Funcoes::PadR(cerveja + u8(" CERVEJA LATA"), 17) + u8(" BAR       2      16,00"),
             u8("*>SEM GELO, BEM GELADA E COM DOIS COPOS "),
             u8(" DE VIDRO   ALTOS"),
             Funcoes::PadR(picanha + u8(" PICANHA NA CHAPA"), 17) + u8(" COZ   0,350      31,50"),
             p2 + u8(" 11/12/2026 21:05"),
             Funcoes::PadR(cerveja + u8(" CERVEJA LATA"), 17) + u8(" BAR       3      24,00"),
             u8("Taxa de Serviço:                    4,75"),
             u8("Taxa de Entrega:                    5,00"),
             u8("Total Geral:                6      81,25"),
             u8("PAGAMENTO:"),
             u8("À VISTA:                           50,15"),
             u8("CARTÃO DE CRÉDITO:                 30,00"),
         }},
        {48, 48,
         {
             Funcoes::PadR(u8("Lançamento: ") + lanc + u8(" (") + FuncoesGerais::DescricaoDoTipo(17, true) +
                               u8(": 012) 11/12/2026 21:30"),
                           48),
             Funcoes::PadR(u8("Cliente...: 1 ANA 3333-4444"), 48),
             u8("Produto                   Str Qde     Pr. Total"),
             p1 + u8(" 11/12/2026 20:00 JOSÉ"),
             Funcoes::PadR(cerveja + u8(" CERVEJA LATA"), 25) + u8(" BAR       2      16,00"),
             // the blanks that would open the next piece are dropped
             u8("*>SEM GELO, BEM GELADA E COM DOIS COPOS DE VIDRO"),
             u8(" ALTOS"),
             Funcoes::PadR(picanha + u8(" PICANHA NA CHAPA"), 25) + u8(" COZ   0,350      31,50"),
             p2 + u8(" 11/12/2026 21:05"),
             Funcoes::PadR(cerveja + u8(" CERVEJA LATA"), 25) + u8(" BAR       3      24,00"),
             u8("Taxa de Serviço:                            4,75"),
             u8("Taxa de Entrega:                            5,00"),
             u8("Total Geral:                        6      81,25"),
             u8("PAGAMENTO:"),
             u8("À VISTA:                                   50,15"),
             u8("CARTÃO DE CRÉDITO:                         30,00"),
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.largura);
        // No session is opened, as the description does not need one. The printer gets its number
        // of columns through the options.
        caixa({}, QStringLiteral("MEM:;COLUNAS=%1").arg(c.colunas));
        ASSERT_EQ(ImpressoraDoCaixa::Atual()->Colunas(), c.colunas);
        // The lists have no empty entry at the end, so the text must not close with a line break.
        EXPECT_EQ(descricao(c.largura).split(u8("\r\n")), c.linhas);
    }
}

// A round and an item alone: no service charge (the commission is the whole launch's).
TEST_P(DescricaoTeste, ARoundOrAnItemAloneCarriesNoServiceCharge)
{
    if (IsSkipped()) return;
    caixa({}, QStringLiteral("MEM:;COLUNAS=40"));
    // Item 2 of round 40001 is the weighed line, the one that tells pieces from quantity.
    const QStringList linhas = descricao(40, 40001, 2).split(u8("\r\n"));
    // Ten lines: launch, customer, column titles, round, item, delivery fee, total, the payment
    // title and the two payments. The payments are still those of the whole launch.
    ASSERT_EQ(linhas.size(), 10);
    EXPECT_TRUE(linhas.at(3).startsWith(FuncoesGerais::MultID(40001))) << qPrintable(linhas.at(3));
    EXPECT_TRUE(linhas.at(4).endsWith(u8(" COZ   0,350      31,50"))) << qPrintable(linhas.at(4));
    // Directly after the item comes the delivery fee, where the whole launch shows the service
    // charge first. The total is thus 31.50 + 5.00 = 36.50.
    EXPECT_EQ(linhas.at(5), u8("Taxa de Entrega:                    5,00"));
    // A weighed line of 0,350 counts as one piece.
    EXPECT_EQ(linhas.at(6), u8("Total Geral:                1      36,50"));
    EXPECT_EQ(linhas.at(7), u8("PAGAMENTO:"));
}

// Restricted to given lines: 3 units of a product sold as 2 and then 3 keep the later row and
// leave the earlier out; 4 units cut the earlier to 1 with its total recomputed. Products not
// given go.
TEST_P(DescricaoTeste, GivenLinesKeepTheLatestRowsOfTheirProduct)
{
    if (IsSkipped()) return;
    caixa({}, QStringLiteral("MEM:;COLUNAS=40"));
    const QString cerveja = Funcoes::PadR(FuncoesGerais::CodigoDoProduto(101) + u8(" CERVEJA LATA"), 17);
    // The wanted quantity is taken from the latest row backwards. With 4, the row of 3 is used up
    // and 1 is left for the earlier row of 2, whose total drops from 16.00 to 8.00. Delivery fee
    // and service charge stay whole: 24.00 + 5.00 + 4.75 = 33.75 for 3 units, and 8.00 + 24.00 +
    // 5.00 + 4.75 = 41.75 for 4.
    struct Caso {
        double qde;
        QStringList itens;
        const char *total;
    } casos[] = {
        {3, {cerveja + u8(" BAR       3      24,00")}, "Total Geral:                3      33,75"},
        {4,
         {cerveja + u8(" BAR       1       8,00"), cerveja + u8(" BAR       3      24,00")},
         "Total Geral:                4      41,75"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.qde);
        const QStringList linhas = descricao(40, 0, 0, {linha(101, c.qde)}).split(u8("\r\n"));
        QStringList itens;
        // Picks the item lines by the product code they start with, in printed order, so a row
        // left out or printed twice shows up in the comparison.
        for (const QString &l : linhas)
            if (l.startsWith(FuncoesGerais::CodigoDoProduto(101))) itens << l;
        EXPECT_EQ(itens, c.itens);
        EXPECT_FALSE(linhas.join(u'\n').contains(u8("PICANHA")));
        EXPECT_TRUE(linhas.contains(u8(c.total))) << qPrintable(linhas.join(u'\n'));
    }
}

// ---------------------------------------------------------------------------------------------
// Connections of sessions, module of a launch type, telephone

TEST_P(FuncoesCaixaTeste, TheConnectionsOfSessionsTakeWholeNumbersOnly)
{
    if (IsSkipped()) return;
    // Session 5 has two connections, session 6 has one and session 7 has none.
    for (const char *sql : {
             "INSERT INTO Conexões (Código, Computador) VALUES (501, 1), (502, 1), (601, 1)",
             "INSERT INTO Sessões (Código, Computador) VALUES (5, 1), (6, 1), (7, 1)",
             "INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (5, 501), (5, 502), (6, 601)",
         })
        conn().Execute(u8(sql));
    // The number and the list are joined, so 6 with "5" gives the connections of both. When
    // nothing is found, or no session is named, the result is "-1" rather than an empty text, so
    // it is still a list with a value in it. Blanks around a number are accepted; an entry that is
    // not a whole number is refused, and the message quotes just that entry, "6.5" out of "5,6.5".
    struct Caso {
        qint32 sessao;
        const char *sessoes;
        QStringList conexoes;   // in any order
        const char *erro;
    } casos[] = {
        {0, "", {u8("-1")}, nullptr},
        {0, " ", {u8("-1")}, nullptr},
        {7, "", {u8("-1")}, nullptr},
        {5, "", {u8("501"), u8("502")}, nullptr},
        {0, "5, 6", {u8("501"), u8("502"), u8("601")}, nullptr},
        {6, "5", {u8("501"), u8("502"), u8("601")}, nullptr},
        {0, "5) OR (1 = 1", {}, "Desculpe, a sessão \"5) OR (1 = 1\" não é um número inteiro."},
        {0, "5,6.5", {}, "Desculpe, a sessão \"6.5\" não é um número inteiro."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.sessoes);
        // Stays empty when the call throws, which matches the empty lists of the refused cases.
        QString r;
        const QString erro = MessageOf([&] { r = FuncoesCaixa::ConexoesDaSessao(c.sessao, u8(c.sessoes)); });
        EXPECT_EQ(erro, c.erro ? u8(c.erro) : NoError);
        // Splitting an empty text would give a list with one empty entry, so that case is handled
        // apart.
        QStringList conexoes = r.isEmpty() ? QStringList() : r.split(u',');
        conexoes.sort();
        EXPECT_EQ(conexoes, c.conexoes);
    }
}

// Neither routine needs a database, so this test stands outside the fixture and runs once instead
// of once for each engine.
TEST(FuncoesCaixaTabela, TelephonesAndModulesOfLaunchTypes)
{
    // Each row holds two independent checks, a telephone and a launch type, that merely share the
    // table. Blanks are removed, and numbers of 5, 7 or 8 digits get a hyphen before the last
    // four: "12345" becomes "1-2345". Four digits, ten digits and texts that already carry a
    // hyphen or an area code in parentheses stay as they are. Types without a module, such as 17
    // or 999, give 0.
    struct Caso {
        const char *telefone, *formatado;
        qint16 tipo;
        int modulo;
    } casos[] = {
        {"12345678", "1234-5678", 0, 0},
        {"1234 5678", "1234-5678", 201, 1},
        {"  1234567 ", "123-4567", 16, 2},
        {"1234-5678", "1234-5678", 205, 3},
        {"3333 4444 ", "3333-4444", 206, 4},
        {"1234567890", "1234567890", 210, 5},
        {"(11)33334444", "(11)33334444", 221, 6},
        {"", "", 223, 7},
        {"   ", "", 215, 8},
        {"1234", "1234", 200, 9},
        {"123 4567", "123-4567", 999, 0},
        {"12345", "1-2345", 17, 0},
    };
    for (const Caso &c : casos) {
        QString t = u8(c.telefone);
        // The telephone is changed in place, so each row works on a copy of its own.
        FuncoesCaixa::VerificaTelefone(t);
        EXPECT_EQ(t, u8(c.formatado)) << c.telefone;
        EXPECT_EQ(FuncoesCaixa::ModuloDoTipo(c.tipo), c.modulo) << c.tipo;
    }
}

// A parameterized suite runs only where it is instantiated. The derived fixture is a suite of its
// own and needs its own line; it inherits the helpers but does not repeat the tests of its base.
INSTANTIATE_ENGINES(FuncoesCaixaTeste);
INSTANTIATE_ENGINES(DescricaoTeste);
