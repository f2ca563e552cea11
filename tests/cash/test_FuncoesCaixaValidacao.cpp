// The checks before a sale, a payment or an account operation is written: the customer's
// credit, daily and advance credit, the state of a launch, the financial rights, a closing's
// payments and the authorisation of an expense, also answered by another station.

#include "Dinheiro.h"
#include "MensagensDeTeste.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "TestHelpers.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/ChaveDaInstalacao.h"
#include "core/db/DataBase.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/Messenger.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "security/MensageiroDaEstacao.h"
#include "shell/Financas.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/WaitWindows.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmAguardeResposta.h"
#include "shell/fmPRVendas.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

using namespace FuncoesCaixa;

namespace {

// Amounts inside expected messages go through the program's own formatter, so the tables below
// hold plain numbers and take whatever separators the formatter uses.
QString moeda(const char *text) { return Funcoes::MyFormatFloat(true, 2, cur(text)); }

// What a check raised; empty when it passed.
template <typename F> QString erro(F &&f)
{
    // Just Exception is turned into text. Another kind of exception leaves the helper and fails
    // the test, so a crash inside a check can't be taken for a refusal.
    try {
        f();
    } catch (const Exception &e) {
        // A refusal with an empty message would read here as a pass, because the tables use an
        // empty string for "accepted".
        return e.message();
    }
    return {};
}

// Path put in the session as the current database. Authorisation requests carry it in their text,
// and the answering station at the end of the file sets the same one.
const QString Banco = QStringLiteral("SRV01\\Gestao");

// A cash printer as the printers subsystem would give it, with or without an open session.
struct CaixaFalso : TInterfaceDoCaixa {
    // Width that the signature and balance lines of a closing are padded to. The expected texts in
    // PagamentosDoFechamento repeat this 48, so the two must change together.
    int colunas = 48;
    int Colunas() const override { return colunas; }
};

// The station's operator confirms the account shown to them.
struct ServicosQueConfirmam : Financas::TServicos {
    // Answers yes without opening a window, since the station process that installs it has nobody
    // in front of it.
    bool VisualizaConta(qint32, const QString &, const QColor &) override { return true; }
};

} // namespace

// Base fixture: a fresh set of payment forms, plans, customers and histories, plus helpers that
// write launches, accounts and payment lines straight into the tables. The tests then call the
// checks, which read those rows. Session, configuration, rights and printer are process-wide, so
// what a test sets there is undone in TearDown.
class Validacao : public SchemaDatabaseTest {
protected:
    // The base class opens the database first; the seed rows and the session path come after it
    // and depend on it.
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip in the base SetUp returns to this method instead of ending it, so without this
        // line the inserts would run with no database ready.
        if (IsSkipped()) return;
        // Codes matter to the tables below. Plan 3 makes three instalments, 4 makes no account, 5
        // draws on the advance, 6 is inactive, and 9 makes an account but names no form. Customer
        // 12 is active with a limit of 100, 13 is inactive, and check-in 1 has a credit of 200.
        // History 1.50 is of type 150 and 1.01 of type 0. Forms come before the plans that refer
        // to them.
        for (const char *sql : {
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (1, 'DINHEIRO', 'DIN', 1, 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (2, 'CARTÃO', 'CC', 3, 0)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (4, 'CREDIÁRIO', 'CRD', 4, 0)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (7, 'TÍQUETE', 'TQ', 7, 0)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (8, 'CONTRA-VALE', 'CV', 8, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) VALUES (1, 'À VISTA', 1, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) VALUES (2, 'CARTÃO', 1, 2)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, Parcelas, FormaDePagamento) "
                 "VALUES (3, 'CREDIÁRIO 3X', 1, 3, 4)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas) VALUES (4, 'CORTESIA', 0)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, Crédito) VALUES (5, 'ADIANTAMENTO', 0, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Ativo) "
                 "VALUES (6, 'ANTIGO', 1, 1, 0)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas) VALUES (9, 'SEM FORMA', 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) VALUES (10, 'TÍQUETE', 1, 7)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Crédito, Crédito_Diário) VALUES (12, 'JOÃO', 1, 100, 0)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Crédito) VALUES (13, 'MARIA', 0, 100)",
                 "INSERT INTO CheckIns (Código, Descrição, Crédito) VALUES (1, 'PISTA', 200)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.50', 'ADIANTAMENTOS', '150', 1, 150)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 0)",
             })
            conn().Execute(u8(sql));
        // Set after the seeds and read by the authorisation requests, whose text must equal this
        // path.
        Funcoes::InfoSessao().CaminhoDoBanco = Banco;
    }
    void TearDown() override
    {
        // A skipped test never reached the seeding, so there is nothing of this class to undo; the
        // base TearDown runs in both cases.
        if (!IsSkipped()) {
            // The hook installed by direitos() captures this fixture, and so do the wait and clock
            // hooks of the derived class. They are replaced with empty ones before the object goes
            // away, or a later test would call into a dead fixture.
            TDireitos::UserAccessHook = {};
            ImpressoraDoCaixa::Libera();
            SetEsperaDaAutorizacao({});
            WaitWindows::SetClock({});
            fmAguardeResposta::AguardeResposta();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    // Guards the start of each test: false when SetUp skipped or one of its ASSERTs failed, since
    // neither leaves rows worth testing against.
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }

    // Values are bound by position, in the order the named parameters appear in the statement.
    void exec(const QString &sql, const QVariantList &params = {}) { DataBase::SQLExec(sql, params); }

    // A launch of the customer; emitted (closed) at Emissao unless 0; Tipo 16 is a counter sale.
    qint32 lancamento(int cliente, int tipo, TDateTime emissao, const char *historico = "1.01", int checkIn = 0)
    {
        // Zero stands for "absent" in two arguments: a zero date leaves DataDeEmissão null, which
        // makes the launch open, and check-in 0 leaves CheckIn null. The new key comes back from
        // the insert, so tests never assume a code.
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Tipo, Unidade, Cliente, Histórico, DataDeEmissão, CheckIn) "
               "VALUES (:T, 1, :C, :H, :E, :K)"),
            QVariantList{tipo, cliente, u8(historico), emissao.value() == 0 ? QVariant() : QVariant(emissao.toQDateTime()),
                         checkIn == 0 ? QVariant() : QVariant(checkIn)},
            u8("Código")));
    }
    // Natureza 1 is a receivable and -1 an expense. A paid account gets its full value as
    // ValorPago and the present moment as payment date; an unpaid one has both null. There is no
    // partly paid account.
    qint32 conta(qint32 lanc, int natureza, int forma, const char *valor, bool paga = false)
    {
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Contas (Lançamento, Natureza, FormaDePagamento, ValorDaConta, ValorPago, DataDePagamento) "
               "VALUES (:L, :N, :F, :V, :P, :D)"),
            QVariantList{lanc, natureza, forma, cur(valor).toString(), paga ? cur(valor).toString() : QVariant(),
                         paga ? QVariant(TDateTime::now().toQDateTime()) : QVariant()},
            u8("Código")));
    }
    // SP numbers the line within its launch, so two lines of one launch need different values.
    // Status 128 marks a drawing on the advance; 0 is an ordinary payment.
    void linhaDePagamento(qint32 lanc, int sp, int plano, const char *valor, int status)
    {
        exec(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, Status, PlanoDePagamento, ValorPago) "
                "VALUES (:L, :S, :T, :P, :V)"),
             {lanc, sp, status, plano, cur(valor).toString()});
    }
    // Changes customer 12 alone. Cases about customer 13 or about no customer are not affected by
    // the limit passed here.
    void credito(const char *limite, const char *diario)
    {
        exec(u8("UPDATE Clientes SET Crédito = :C, Crédito_Diário = :D WHERE Código = 12"),
             {cur(limite).toString(), cur(diario).toString()});
        // The update goes past the information functions, so what they keep is dropped; otherwise
        // the next check could judge by the limit of the case before.
        FuncoesInfo::FinalizaFuncoesInfo();
    }
    void configura(const char *chave, int valor)
    {
        // Written to the stored configuration first and then reset, so the next read finds the new
        // value. The other order would leave room for the old one to be read again.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8(chave), valor);
        Funcoes::ResetConfig();
    }
    // Questions accumulate until the test clears the list; direitos() does not clear it.
    QStringList direitosPedidos;
    // The logged-in user holds exactly these options; every question is noted.
    void direitos(QStringList opcoes)
    {
        // The list of options is captured by copy, so it outlives the call. The question is noted
        // before the answer is worked out, which lets a test see refused questions as well as
        // granted ones.
        TDireitos::UserAccessHook = [this, opcoes](const QString &opcao, const QString &) {
            direitosPedidos << opcao;
            return opcoes.contains(opcao);
        };
    }
};

// ---------------------------------------------------------------------------------------------
// Credit

// Customer 12 has a limit of 100.00 and receivables of 60.00 open (and 500.00 on a card, which
// never count), plus a settled one; the sale is the value checked.
TEST_P(Validacao, CreditoDoCliente)
{
    ASSERT_TRUE(Pronto());
    // Closed three days ago. Of its four accounts just the 60 counts: the 500 is on the card form,
    // the 300 is settled and the 900 is an expense.
    const qint32 venda = lancamento(12, 16, TDateTime::now() - 3);
    conta(venda, 1, 4, "60");
    conta(venda, 1, 2, "500");
    conta(venda, 1, 4, "300", true);
    conta(venda, -1, 4, "900");
    // Open launch tied to check-in 1, whose credit of 200 stands in place of the customer's 100.
    // The two are not added: 60 + 150 = 210 is refused against 200.
    const qint32 comCheckIn = lancamento(12, 17, TDateTime(), "1.01", 1);
    const qint32 aberta = lancamento(12, 16, TDateTime());
    // What the open launch adds to the exposure is 30 - 5 = 25, although it has no account yet.
    exec(u8("UPDATE Lançamentos SET ValorDoFrete = 30, Abatimento = 5 WHERE Código = :L"), {aberta});

    // %1 is the whole exposure, not the value typed: with 60 open, asking 50 reports 110 against
    // 100.
    const QString excede = u8("Desculpe, o valor informado %1 ultrapassa o crédito do cliente %2.");
    // The comparison is strict, so 60 + 40 = 100 passes. For the open launch, 60 + 25 + 20 = 105
    // is refused, and the same request replacing an earlier 10 gives 95 and passes. A limit of 0
    // means no limit rather than no credit.
    const struct {
        const char *caso;
        const char *cliente;
        const char *limite;
        qint32 lancamento;
        const char *valor;
        const char *anterior;
        QString esperado;
    } casos[] = {
        {"open receivables plus the sale above the limit", "12", "100", 0, "50", "0", excede.arg(moeda("110"), moeda("100"))},
        {"exactly the limit passes", "12", "100", 0, "40", "0", {}},
        {"no limit, anything passes", "12", "0", 0, "5000", "0", {}},
        {"a text code with leading zeros is the same customer", "0012", "100", 0, "50", "0",
         excede.arg(moeda("110"), moeda("100"))},
        {"the launch's check-in credit raises the limit", "12", "100", comCheckIn, "50", "0", {}},
        {"the check-in credit is a limit too", "12", "100", comCheckIn, "150", "0", excede.arg(moeda("210"), moeda("200"))},
        {"the open launch adds its freight less its discount", "12", "100", aberta, "10", "0", {}},
        {"the open launch: 60 + 25 + 20", "12", "100", aberta, "20", "0", excede.arg(moeda("105"), moeda("100"))},
        {"the value replaced comes off", "12", "100", aberta, "20", "10", {}},
        {"an inactive customer", "13", "100", 0, "1", "0", u8("Desculpe, o cliente 'MARIA' está inativo.")},
        {"an inactive customer, nothing asked", "13", "100", 0, "0", "0", {}},
        {"no customer", "", "100", 0, "50", "0", {}},
        {"a code that is no number names nobody, and breaks no statement", "12' OR 1=1", "100", aberta, "50", "0",
         u8("Desculpe, o cliente '' está inativo.")},
    };
    for (const auto &c : casos) {
        // Rewritten for each row, because the limit is a column of the table and the previous
        // row's value is still stored.
        credito(c.limite, "0");
        QLineEdit controle;
        const QString e = erro([&] {
            ValidaCredito(&controle, u8(c.cliente), c.lancamento, cur(c.valor), cur(c.anterior));
        });
        EXPECT_EQ(e, c.esperado) << c.caso;
    }
}

// A refusal puts the focus on the control the operator must correct.
TEST_P(Validacao, RecusaFocaOControle)
{
    ASSERT_TRUE(Pronto());
    // Focus exists only in an active window, hence the real window and the wait below; without
    // them hasFocus() would be false whatever the check did.
    QWidget janela;
    auto *outro = new QLineEdit(&janela);
    auto *valor = new QLineEdit(&janela);
    valor->move(0, 40);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    // Default launch information, which the vlExiste check takes as a launch that was not found.
    FuncoesGrava::TInfoLancamento nada;
    // Three ways to be refused: an inactive customer, 101 against the seeded limit of 100 with
    // nothing owed, and a launch that does not exist.
    const std::function<void()> recusas[] = {
        [&] { ValidaCredito(valor, u8("13"), 0, cur("1"), Currency()); },
        [&] { ValidaCredito(valor, u8("12"), 0, cur("101"), Currency()); },
        [&] { ValidaLancamento(valor, nada, vlExiste); },
    };
    for (const auto &recusa : recusas) {
        // Focus is first parked on the other field and confirmed there. Otherwise the second and
        // third rounds would start with it already on the target and prove nothing.
        outro->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(outro->hasFocus());
        EXPECT_FALSE(erro(recusa).isEmpty());
        QApplication::processEvents();
        EXPECT_TRUE(valor->hasFocus());
    }
}

// A customer with credit 100.00 and a settled card sale only: the paid part of the open
// launch comes off what the launch adds.
TEST_P(Validacao, CreditoDescontaOPagoNoLancamento)
{
    ASSERT_TRUE(Pronto());
    const qint32 aberta = lancamento(12, 16, TDateTime());
    // The launch adds 90 of freight less the 40 paid below, that is 50. Asking 50 lands exactly on
    // the limit of 100, and one cent more makes 100.01.
    exec(u8("UPDATE Lançamentos SET ValorDoFrete = 90 WHERE Código = :L"), {aberta});
    conta(aberta, 1, 1, "40", true);
    // A null control is accepted, both when the check passes and, in the next line, when it
    // refuses.
    EXPECT_EQ(erro([&] { ValidaCredito(nullptr, u8("12"), aberta, cur("50"), Currency()); }), QString());
    EXPECT_EQ(erro([&] { ValidaCredito(nullptr, u8("12"), aberta, cur("50.01"), Currency()); }),
              u8("Desculpe, o valor informado %1 ultrapassa o crédito do cliente %2.").arg(moeda("100.01"), moeda("100")));
}

// Daily credit 50.00 with 30.00 already drawn today on the advance; advances of 80.00 with
// those 30.00 drawn leave 50.00.
TEST_P(Validacao, AdiantamentoEDiario)
{
    ASSERT_TRUE(Pronto());
    // Advance of 80, settled and dated two days back so that it counts for today.
    const qint32 adiantamento = lancamento(12, 150, TDateTime::now() - 2, "1.50");
    conta(adiantamento, 1, 1, "80", true);
    // Dated today, because the daily credit looks at what was drawn on the day. Its line of 30
    // leaves 50 - 30 = 20 of the daily credit and 80 - 30 = 50 of the advance.
    const qint32 hoje = lancamento(12, 16, TDateTime::now());
    linhaDePagamento(hoje, 1, 5, "30", 128);
    linhaDePagamento(hoje, 2, 1, "70", 0);   // paid in cash: not drawn on the advance

    // The daily credit is judged before the advance. Asking 25 of the remaining 20 fails by 5 and
    // leaves the balance at -5, though the advance would cover it. Asking 20 passes both and
    // returns the advance's 50 - 20 = 30. With no daily credit, 45 leaves 5 and 60 gives -10.
    const struct {
        const char *caso;
        const char *cliente;
        const char *diario;
        const char *valor;
        QString esperado;
        const char *saldo;
    } casos[] = {
        {"above the daily credit", "12", "50", "25",
         u8("Desculpe, o valor informado ultrapassa o crédito diário do cliente em %1.").arg(moeda("5")), "-5"},
        {"within the daily credit and the advance", "12", "50", "20", {}, "30"},
        {"no daily credit: the advance alone", "12", "0", "45", {}, "5"},
        {"above the advance", "12", "0", "60",
         u8("Desculpe, o valor informado ultrapassa o crédito por antecipação do cliente em %1.").arg(moeda("10")), "-10"},
        {"no customer", "0", "50", "500", {}, "0"},
        {"nothing asked", "12", "50", "0", {}, "0"},
        {"an inactive customer", "13", "0", "1", u8("Desculpe, o cliente 'MARIA' está inativo."), "0"},
    };
    for (const auto &c : casos) {
        credito("0", c.diario);
        // An impossible starting value, so a path that forgets to write the balance shows up. Even
        // the refusals and the cases with nothing to check must set it.
        Currency saldo = cur("999");
        const QString e = erro([&] { ValidaAdiantamento(nullptr, u8(c.cliente), saldo, cur(c.valor)); });
        EXPECT_EQ(e, c.esperado) << c.caso;
        EXPECT_EQ(saldo, cur(c.saldo)) << c.caso;
    }
}

// Advances are launches of type 150, or of type 0 under a history of type 150, dated before
// the day asked; drawings are payment lines marked 128.
TEST_P(Validacao, SaldoDeAntecipacaoPorData)
{
    ASSERT_TRUE(Pronto());
    // One reading of the clock for the whole test, so the offsets of launches and questions keep
    // exact distances from each other.
    const TDateTime agora = TDateTime::now();
    // conta() stamps these payments with the present moment, yet the balance seven days ago
    // already has the 100. The date that counts is the launch's, not the payment's.
    conta(lancamento(12, 150, agora - 10, "1.50"), 1, 1, "100", true);
    conta(lancamento(12, 0, agora - 5, "1.50"), 1, 1, "40", true);
    conta(lancamento(12, 0, agora - 5, "1.01"), 1, 1, "1000", true);   // not an advance
    conta(lancamento(12, 150, agora - 4, "1.50"), -1, 1, "15", true);   // an advance given back
    // A drawing is dated by its launch too, so the 25 comes off after the third day back.
    linhaDePagamento(lancamento(12, 16, agora - 3), 1, 5, "25", 128);
    conta(lancamento(13, 150, agora - 10, "1.50"), 1, 1, "700", true);   // another customer's

    // Balance day by day: nothing at -20, 100 at -7, 100 + 40 = 140 at -4.5, 140 - 15 = 125 at
    // -3.5, and 125 - 25 = 100 at -1. The 1000 under history 1.01 and the other customer's 700
    // must never appear.
    const struct {
        double dias;
        const char *saldo;
    } casos[] = {{-20, "0"}, {-7, "100"}, {-4.5, "140"}, {-3.5, "125"}, {-1, "100"}};
    for (const auto &c : casos)
        EXPECT_EQ(SaldoDeAntecipacao(u8("12"), agora + c.dias), cur(c.saldo)) << c.dias;
    // With the date left out, or given as zero in the next line, the whole balance up to now is
    // returned. A text code that is no number gives zero instead of an error.
    EXPECT_EQ(SaldoDeAntecipacao(u8("12")), cur("100"));
    EXPECT_EQ(SaldoDeAntecipacao(u8("012"), TDateTime()), cur("100"));
    EXPECT_EQ(SaldoDeAntecipacao(u8("CLIENTE X")), Currency());
}

// The launch's freight plus its sold lines, with the sellers' commission when asked, and the
// balance its accounts leave.
TEST_P(Validacao, TotalDoLancamento)
{
    ASSERT_TRUE(Pronto());
    // Category and product exist so that the order lines below have something to refer to.
    exec(u8("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"));
    exec(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN')"));
    const qint32 l = lancamento(12, 16, TDateTime());
    exec(u8("UPDATE Lançamentos SET ValorDoFrete = 7, Status = 64 WHERE Código = :L"), {l});
    // The order belongs to the launch and carries the commission; its two lines of 50 make up the
    // goods.
    const qint32 pedido = qint32(DataBase::InsertReturningID(
        u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade, Comissão) VALUES (:L, -1, 1, 10)"), {l}, u8("Código")));
    for (int item = 1; item <= 2; ++item)
        exec(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, PreçoTotal, Status) "
                "VALUES (:P, :I, 0, 1, 1, 50, 64)"),
             {pedido, item});
    conta(l, 1, 1, "30", true);

    // Goods of 100 plus freight of 7 give 107. The third argument adds the commission of 10,
    // making 117, and the fourth takes off the 30 already paid, leaving 87.
    EXPECT_EQ(TotalDoLancamento(l, 0, false, false), cur("107"));
    EXPECT_EQ(TotalDoLancamento(l, 0, true, false), cur("117"));
    EXPECT_EQ(TotalDoLancamento(l, 0, true, true), cur("87"));
    // A launch that does not exist totals zero, with no exception.
    EXPECT_EQ(TotalDoLancamento(l + 999, 0, true, true), Currency());
}

// ---------------------------------------------------------------------------------------------
// Launches and rights

TEST_P(Validacao, EstadoDoLancamento)
{
    ASSERT_TRUE(Pronto());
    // Another station holds the tab for closing: its own connection writes the hold.
    const qint32 l = lancamento(12, 17, TDateTime());
    {
        // Scoped so that the second connection is closed before the launch is read back. 999 is a
        // connection that is not this session's, which is what makes the launch count as held.
        std::unique_ptr<TConnection> outra = db().connect();
        outra->Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = :L"), {l});
    }
    FuncoesGrava::TInfoLancamento segura;
    ASSERT_TRUE(FuncoesGrava::GetLancamento(l, segura, false));
    // The expected messages are built on the same description the program produces, so they don't
    // depend on the launch's code.
    const QString nome = FuncoesGerais::DescricaoDoLancamento(segura);

    // The states are made on copies in memory and the table keeps just the hold. ValidaLancamento
    // judges the information it is given, so each copy is a state of its own.
    FuncoesGrava::TInfoLancamento nada, excluido = segura, encerrado = segura, impresso = segura;
    excluido.Status = 1;
    // The hold is copied along with the rest and cleared here, and again for the printed bill, so
    // that those rows show one reason for refusal and not two.
    excluido.ConexaoDaEmissao = 0;
    // This copy keeps the hold on purpose: being both closed and held, it shows that the closing
    // is reported first.
    encerrado.DataDeEmissao = TDateTime::now();
    impresso.Status = 32;
    impresso.ConexaoDaEmissao = 0;
    const struct {
        const char *caso;
        const FuncoesGrava::TInfoLancamento *lanc;
        // Conditions the caller asks for. One that is not asked is not reported: a held launch
        // passes without vlAberto, and a missing one passes without vlExiste.
        int bits;
        QString esperado;
    } casos[] = {
        {"none", &nada, vlExiste | vlAberto, u8("Desculpe, lançamento não encontrado.")},
        {"none, not asked", &nada, vlAberto, {}},
        {"held by another station", &segura, vlExiste | vlAberto, u8("Desculpe, ") + nome + u8(" está bloqueado.")},
        {"held, not asked", &segura, vlExiste | vlNaoExcluido | vlContaNaoImpressa, {}},
        {"deleted", &excluido, vlNaoExcluido, u8("Desculpe, ") + nome + u8(" excluído.")},
        {"closed before held", &encerrado, vlAberto, u8("Desculpe, ") + nome + u8(" já foi encerrado.")},
        {"bill printed", &impresso, vlContaNaoImpressa | vlAberto,
         u8("Desculpe, ") + nome + u8(" com pelo menos uma conta impressa.\r\n\r\nUse a opção de reabertura para a "
                                      "liberação do atendimento.")},
    };
    for (const auto &c : casos) {
        QLineEdit controle;
        EXPECT_EQ(erro([&] { ValidaLancamento(&controle, *c.lanc, c.bits); }), c.esperado) << c.caso;
    }
}

// Each action asks its own right, and only in the account's state (and cash state) it fits.
TEST_P(Validacao, AcessoFinanceiro)
{
    ASSERT_TRUE(Pronto());
    const TDateTime paga = TDateTime::now();
    // A zero date means the account is still open.
    const TDateTime aberta;
    // The letter after "opParc" follows the nature, R for 1 and D for -1; natures 0 and 2 are
    // refused without a question, as is action 5. Action 4 needs an open account and action 6 a
    // paid one, and both rows without setting or open cash are refused. For action 4, either the
    // setting or an open session is enough.
    const struct {
        int acao, natureza;
        TDateTime pagamento;
        bool semCaixa, caixaAberto;
        const char *direito;   // the right asked; null: refused before asking
    } casos[] = {
        {1, 1, paga, false, false, "opParcRAdi"},
        {1, -1, aberta, false, false, "opParcDAdi"},
        {2, 1, aberta, false, false, "opParcRMod"},
        {2, 1, paga, true, true, nullptr},
        {3, -1, aberta, false, false, "opParcDExc"},
        {3, -1, paga, true, true, nullptr},
        {4, 1, aberta, true, false, "opParcRBai_001"},
        {4, 1, aberta, false, true, "opParcRBai_001"},
        {4, 1, aberta, false, false, nullptr},
        {4, 1, paga, true, true, nullptr},
        {6, -1, paga, true, false, "opParcDCBa"},
        {6, -1, paga, false, false, nullptr},
        {6, -1, aberta, true, true, nullptr},
        {7, 1, aberta, false, false, "opParcRVlc"},
        {7, 1, paga, true, true, nullptr},
        {8, 1, aberta, false, false, "opParcRDes"},
        {8, 1, paga, true, true, nullptr},
        {9, -1, aberta, false, false, "opParcDAcr"},
        {9, -1, paga, true, true, nullptr},
        {13, 1, aberta, false, false, "opParcRAtz"},
        {14, -1, aberta, false, false, "opParcDAtX"},
        {14, -1, paga, true, true, nullptr},
        {5, 1, aberta, true, true, nullptr},
        {1, 0, aberta, true, true, nullptr},
        {1, 2, aberta, true, true, nullptr},
    };
    for (const auto &c : casos) {
        configura("BaixarSemCaixaAberto", c.semCaixa ? 1 : 0);
        auto caixa = std::make_unique<CaixaFalso>();
        // A session number other than 0 is what counts as an open cash; the 3 itself has no
        // meaning.
        caixa->Sessao = c.caixaAberto ? 3 : 0;
        // Ownership passes to the installed printer, so each row builds a new one and the pointer
        // must not be used afterwards.
        ImpressoraDoCaixa::Instala(std::move(caixa));
        const QString caso = QStringLiteral("%1 %2 %3 %4 %5").arg(c.acao).arg(c.natureza).arg(c.pagamento.value() != 0)
                                 .arg(c.semCaixa).arg(c.caixaAberto);
        // Each row runs with the right granted and then withheld. A row that names a right must
        // follow the answer; a row with a null right must be refused both times without asking
        // anything.
        for (const bool concede : {true, false}) {
            direitosPedidos.clear();
            direitos(c.direito && concede ? QStringList{u8(c.direito)} : QStringList{});
            EXPECT_EQ(AcessoFinanceiro2(quint8(c.acao), c.natureza, c.pagamento), c.direito && concede) << caso.toStdString();
            // Comparing the whole list also catches a second question or a question about the
            // wrong right, which the result alone would hide.
            EXPECT_EQ(direitosPedidos, c.direito ? QStringList{u8(c.direito)} : QStringList{}) << caso.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A closing's payments

TEST_P(Validacao, PagamentosDoFechamento)
{
    ASSERT_TRUE(Pronto());
    // Limit of 100 and no daily credit, so the advance rows are judged by the advance alone.
    credito("100", "0");
    const qint32 adiantamento = lancamento(12, 150, TDateTime::now() - 2, "1.50");
    // Balance of 50 for the rows that draw on the advance: 20 leaves 30, and 60 exceeds it by 10.
    conta(adiantamento, 1, 1, "50", true);
    ImpressoraDoCaixa::Instala(std::make_unique<CaixaFalso>());   // 48 columns

    struct Pag {
        int plano;
        const char *valor;
    };
    const QString linha30 = Funcoes::PadL(QString(30, u'_'), 48);
    // Three lines: one holding a single space, the 30-character rule, and the name centred under
    // that rule. The padding to 48 matches the printer installed above.
    const auto assinatura = [&](const char *nome) {
        return QStringList{QStringLiteral(" "), linha30, Funcoes::PadL(Funcoes::PadC(u8(nome), 30), 48)};
    };
    // Label and amount are joined before padding, with the amount in a field of 10, so the three
    // balances line up under each other.
    const auto saldo = [](const char *rotulo, const char *valor) {
        return Funcoes::PadL(u8(rotulo) + Funcoes::PadL(Funcoes::MyFormatFloat(false, 2, cur(valor)), 10), 48);
    };
    // A row gives the payments typed, the accounts they produced and the totals of the screen.
    // Cash of 50 for 30 makes an account of 30 and a change of 20; a card of 50 makes an account
    // of 50, and the 20 over becomes a counter-voucher. Instalments of 3 x 30 = 90 fit the limit
    // of 100, while 3 x 40 = 120 do not.
    const struct {
        const char *caso;
        const char *cliente;
        std::vector<Pag> pagamentos;
        // Values of the accounts, separate from the payments because a plan may make several
        // accounts, as the instalments do, or none, as the courtesy and the advance do.
        std::vector<const char *> contas;
        const char *total, *troco, *adiantamento;
        QString esperado;
        QStringList texto;
        const char *contraVale;
    } casos[] = {
        {"cash with change", "", {{1, "50"}}, {"30"}, "30", "20", "0", {}, {}, "0"},
        {"card beyond the total: its change is a counter-voucher", "", {{2, "50"}}, {"50"}, "30", "20", "0", {}, {}, "20"},
        {"cash and a ticket whose accounts do not match", "", {{1, "10"}, {10, "40"}}, {"10", "40"}, "30", "0", "0",
         u8("Desculpe, os valores informados estão em conflito.\r\n\r\nÉ necessário o cancelamento da operação atual."),
         {}, "10"},
        {"an empty slot", "", {{0, "0"}, {1, "30"}}, {"30"}, "30", "0", "0", {}, {}, "0"},
        {"an inactive plan", "", {{6, "30"}}, {"30"}, "30", "0", "0",
         u8("Desculpe, o plano de pagamento \"ANTIGO\" está inativo."), {}, "0"},
        {"a plan that makes accounts without a form", "12", {{9, "30"}}, {"30"}, "30", "0", "0",
         u8("Desculpe, não foi informada uma forma de pagamento para o plano de pagamento \"SEM FORMA\"."), {}, "0"},
        {"instalments without a customer", "0", {{3, "30"}}, {"10", "10", "10"}, "30", "0", "0",
         u8("Desculpe, é necessário informar um cliente para usar o plano de pagamento \"CREDIÁRIO 3X\".\r\n\r\n"
            "Não são permitidas contas pendentes para a forma de pagamento \"CREDIÁRIO\" sem um cliente informado."),
         {}, "0"},
        {"instalments within the credit, signed by the customer", "12", {{3, "90"}}, {"30", "30", "30"}, "90", "0", "0",
         {}, assinatura("JOÃO"), "0"},
        {"instalments beyond the credit", "12", {{3, "120"}}, {"40", "40", "40"}, "120", "0", "0",
         u8("Desculpe, o valor informado %1 ultrapassa o crédito do cliente %2.").arg(moeda("120"), moeda("100")), {},
         "0"},
        {"a courtesy signed by the one responsible", "12", {{1, "10"}, {4, "10"}}, {"10"}, "20", "0", "0", {},
         assinatura("RESPONSÁVEL"), "0"},
        {"the advance drawn, with its balance", "12", {{5, "20"}}, {}, "20", "0", "0", {},
         QStringList{saldo("Saldo Anterior: (=) ", "50"), saldo("Consumo.......: (-) ", "20"),
                     saldo("Saldo Atual...: (=) ", "30")}
             + assinatura("JOÃO"),
         "0"},
        {"the advance exceeded", "12", {{5, "60"}}, {}, "60", "0", "0",
         u8("Desculpe, o valor informado ultrapassa o crédito por antecipação do cliente em %1.").arg(moeda("10")), {},
         "0"},
        // Drawn on an advance nobody holds: it would stay as a receivable nobody owes.
        {"the advance drawn without a customer", "", {{5, "20"}}, {}, "20", "0", "0",
         u8("Desculpe, é necessário informar um cliente para usar o plano de pagamento \"ADIANTAMENTO\".\r\n\r\n"
            "Não são permitidas contas pendentes para a forma de pagamento \"ADIANTAMENTO\" sem um cliente informado."),
         {}, "0"},
        {"the advance drawn by customer 0", "0", {{1, "10"}, {5, "20"}}, {"10"}, "30", "0", "0",
         u8("Desculpe, é necessário informar um cliente para usar o plano de pagamento \"ADIANTAMENTO\".\r\n\r\n"
            "Não são permitidas contas pendentes para a forma de pagamento \"ADIANTAMENTO\" sem um cliente informado."),
         {}, "0"},
        // A waiver of 30.00 over 20.00: with the change the screen computes (10.00) the accounts
        // conflict first; with no change the paid sum does not match. The waived-value message
        // needs a waiver above the total that the sums accept, which they never do without an
        // advance covering the change.
        {"waived 30.00 over 20.00, change 10.00", "", {{4, "30"}}, {}, "20", "10", "0",
         u8("Desculpe, os valores informados estão em conflito.\r\n\r\nÉ necessário o cancelamento da operação atual."),
         {}, "0"},
        {"waived 30.00 over 20.00, no change", "", {{4, "30"}}, {}, "20", "0", "0",
         u8("Desculpe, o valor pago não corresponde aos valores de pagamento."), {}, "0"},
        {"the waiver message once the sums agree (the change as an account of -10.00)", "", {{4, "30"}}, {"-10"}, "20",
         "10", "0", u8("Desculpe, o valor dispensado é superior ao valor do lançamento 20,00."), {}, "0"},
        {"nothing paid and no change: the sums are not compared", "", {{4, "0"}}, {"5"}, "0", "0", "0", {},
         assinatura("RESPONSÁVEL"), "0"},
    };
    for (const auto &c : casos) {
        TInfoValidaPagamento info;
        for (const Pag &p : c.pagamentos) info.Pagamentos.append({qint16(p.plano), cur(p.valor)});
        info.Total = cur(c.total);
        info.Troco = cur(c.troco);
        info.Adiantamento = cur(c.adiantamento);
        // Another impossible starting value. The counter-voucher is compared in refused rows as
        // well, so it must be written before the check raises: the cash and ticket row is refused
        // and still reports 10.
        info.ContraVale = cur("777");
        FuncoesGrava::TAInfoConta contas;
        for (const char *v : c.contas) {
            FuncoesGrava::TInfoConta conta;
            // The value is the one field filled in; the remaining fields keep their defaults.
            conta.ValorDaConta = cur(v);
            contas.append(conta);
        }
        // Leftover text from an earlier closing. A row that passes with nothing to print expects
        // an empty string, so the check must replace the text and not append to it.
        QString texto = QStringLiteral("anterior");
        EXPECT_EQ(erro([&] { ValidaPagamentoX(nullptr, u8(c.cliente), contas, texto, info); }), c.esperado) << c.caso;
        EXPECT_EQ(info.ContraVale, cur(c.contraVale)) << c.caso;
        // On a refusal the text is not compared; callers have no receipt to print then.
        if (c.esperado.isEmpty()) {
            EXPECT_EQ(texto, c.texto.join(u'\n')) << c.caso;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Authorisation of an expense's payment

class Autorizacao : public Validacao {
protected:
    // Adds the setting that demands authorisation, two open expenses and three observers: a
    // simulated wait, a receiver for the messages sent and a trace that counts looks at the table.
    // SolicitaAutorizacaoDeBaixa runs its real loop between them, but no real time passes.
    void SetUp() override
    {
        Validacao::SetUp();
        if (IsSkipped()) return;
        configura("AutorizaçãoDePagamento", 1);
        // Two expenses, both open and unstamped, so one can be stamped beforehand or later than
        // the other.
        despesa = conta(lancamento(0, 0, TDateTime::now(), "1.01"), -1, 1, "35");
        outra = conta(lancamento(0, 0, TDateTime::now(), "1.01"), -1, 1, "12");
        // A clock that the wait moves: 100 ms a step.
        WaitWindows::SetClock([this] { return agora; });
        // The clock moves first and the test's hook runs after it, so the hook sees the time the
        // wait has just reached. A version that did not move the clock would leave the request
        // waiting forever.
        SetEsperaDaAutorizacao([this](int msecs) {
            agora += msecs;
            if (aoEsperar) aoEsperar();
        });
        // The number returned is the handle needed to remove the receiver. Code, account and text
        // are joined into one string so that a test compares whole messages in order.
        receptor = Funcoes::AddStationMessageReceiver(nullptr, QStringLiteral("T_fmTeste"), [this](Funcoes::TStationMessage &m) {
            mensagens << QStringLiteral("%1 %2 %3").arg(m.Code).arg(m.iParam).arg(m.Text);
        });
        // Counts the statements that look for a stamp, recognised by their text. If the wording of
        // that query changes, this count stays at zero and the tests on it fail.
        TConnection::SetStatementTrace([this](const QString &sql) {
            if (sql.contains(u8("Autorização_Conexão IS NOT NULL"))) ++olhadas;
        });
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // Trace and receiver both capture this fixture and are removed here; the base TearDown
            // does the same for the clock and the wait.
            TConnection::SetStatementTrace({});
            Funcoes::RemoveStationMessageReceiver(receptor);
        }
        Validacao::TearDown();
    }
    // Null means nobody has authorised the expense; otherwise it is the session number of the one
    // who did.
    QVariant carimbo(qint32 c)
    {
        return DataBase::LookupQuery(QStringLiteral("Contas"), u8("Código"), c, u8("Autorização_Conexão"));
    }
    // Milliseconds of the simulated clock. The starting value is arbitrary, and tests measure
    // differences from it.
    qint64 agora = 5'000'000;
    // Runs after each simulated step and plays the part of whatever else happens meanwhile:
    // another station, the operator, or a look at the window. Empty unless a test sets it.
    std::function<void()> aoEsperar;
    qint32 despesa = 0, outra = 0;
    int receptor = 0;
    int olhadas = 0;
    QStringList mensagens;
};

// Without the setting, for receivables, or with the right, nobody is asked.
TEST_P(Autorizacao, ComODireitoCarimbaNaHora)
{
    ASSERT_TRUE(Pronto());
    direitos({u8("opParcDAtX")});
    // Natureza 1 is a receivable, so there is no stamp even though the setting is on and the right
    // is held.
    SolicitaAutorizacaoDeBaixa(nullptr, 1, {despesa});
    EXPECT_TRUE(carimbo(despesa).isNull());
    // With the setting off an expense goes unstamped too, which separates "not needed" from
    // "authorised at once" further down.
    configura("AutorizaçãoDePagamento", 0);
    SolicitaAutorizacaoDeBaixa(nullptr, -1, {despesa});
    EXPECT_TRUE(carimbo(despesa).isNull());

    configura("AutorizaçãoDePagamento", 1);
    // Already authorised by another session. The call that follows covers both expenses and must
    // fill in just the empty stamp.
    exec(u8("UPDATE Contas SET Autorização_Conexão = 4321 WHERE Código = :C"), {outra});
    SolicitaAutorizacaoDeBaixa(nullptr, -1, {despesa, outra});
    EXPECT_EQ(Funcoes::VarAsInteger(carimbo(despesa)), Funcoes::InfoSessao().Sessao);
    EXPECT_EQ(Funcoes::VarAsInteger(carimbo(outra)), 4321) << "the first stamp stays";
    EXPECT_TRUE(mensagens.isEmpty());
    // Holding the right settles the matter on the spot: no message goes out and the table is never
    // polled.
    EXPECT_EQ(olhadas, 0);
}

// Unanswered, the request looks once a second for 30 seconds, then gives up; the answer window
// showed the wait and is gone.
TEST_P(Autorizacao, SemRespostaDesisteEm30Segundos)
{
    ASSERT_TRUE(Pronto());
    direitos({});
    QString mensagemNaJanela;
    aoEsperar = [&] {
        // The window exists during the wait alone, so its text is copied while it is open and
        // compared after the call has returned.
        if (T_fmAguardeResposta *w = fmAguardeResposta::Window()) mensagemNaJanela = w->lbMensagem->text();
    };
    const qint64 inicio = agora;
    EXPECT_EQ(erro([&] { SolicitaAutorizacaoDeBaixa(nullptr, -1, {despesa}); }),
              u8("Despesa não autorizada em tempo hábil.\r\n\r\nPor favor, tente novamente."));
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("1001 %1 %2").arg(despesa).arg(Banco)});
    // The limit is 30 seconds, with up to one second more for the last turn of the loop. The
    // bounds on the count of looks allow the same margin.
    EXPECT_GE(agora - inicio, 30000);
    EXPECT_LE(agora - inicio, 31000);
    EXPECT_GE(olhadas, 30);
    EXPECT_LE(olhadas, 32);
    EXPECT_EQ(mensagemNaJanela, u8("Aguardando a autorização deste pagamento..."));
    EXPECT_EQ(fmAguardeResposta::Window(), nullptr);
    // Giving up must leave the expense as it was, or a later attempt would find it authorised.
    EXPECT_TRUE(carimbo(despesa).isNull());
}

// Another station stamps the first account after 3 seconds and the second at once; a settled
// or a receivable account with a stamp is no answer. Cancelling ends the wait.
TEST_P(Autorizacao, OCarimboDeOutraEstacaoBasta)
{
    ASSERT_TRUE(Pronto());
    direitos({});
    const qint64 inicio = agora;
    // A separate connection, so the stamp arrives the way another station's would and must be
    // found by reading the table.
    std::unique_ptr<TConnection> estacao = db().connect();
    aoEsperar = [&] {
        // Exact equality works because the clock moves in steps of 100 ms and lands on 1500 and
        // 3000. With a step that misses those values the stamps would never be written.
        if (agora - inicio == 1500) {
            // neither a settled expense nor a receivable counts
            estacao->Execute(u8("UPDATE Contas SET Autorização_Conexão = 77, Natureza = 1 WHERE Código = :C"), {despesa});
        }
        if (agora - inicio == 3000) {
            // Restoring the nature makes the stamp 77, written a second and a half earlier, valid
            // at last; until then the looks in between had to ignore it.
            estacao->Execute(u8("UPDATE Contas SET Natureza = -1 WHERE Código = :C"), {despesa});
            estacao->Execute(u8("UPDATE Contas SET Autorização_Conexão = 78 WHERE Código = :C"), {outra});
        }
    };
    EXPECT_EQ(erro([&] { SolicitaAutorizacaoDeBaixa(nullptr, -1, {despesa, outra}); }), QString());
    // The stamps appear at 3000 and the table is read once a second, so the answer is seen at the
    // latest about a second later.
    EXPECT_GE(agora - inicio, 3000);
    EXPECT_LE(agora - inicio, 4100);
    // One message per account, in the order they were given.
    EXPECT_EQ(mensagens, (QStringList{QStringLiteral("1001 %1 %2").arg(despesa).arg(Banco),
                                      QStringLiteral("1001 %1 %2").arg(outra).arg(Banco)}));
    EXPECT_EQ(fmAguardeResposta::Window(), nullptr);

    // Cancelled by the operator.
    mensagens.clear();
    // A new, unstamped expense, because the first two are authorised by now and would end the wait
    // by themselves.
    const qint32 terceira = conta(lancamento(0, 0, TDateTime::now(), "1.01"), -1, 1, "1");
    aoEsperar = [&] {
        if (T_fmAguardeResposta *w = fmAguardeResposta::Window()) w->Cancel();
    };
    const qint64 antes = agora;
    // Cancelling raises the same message as running out of time; what tells them apart is the time
    // taken, under 2 seconds instead of 30.
    EXPECT_EQ(erro([&] { SolicitaAutorizacaoDeBaixa(nullptr, -1, {terceira}); }),
              u8("Despesa não autorizada em tempo hábil.\r\n\r\nPor favor, tente novamente."));
    EXPECT_LT(agora - antes, 2000);
    EXPECT_EQ(fmAguardeResposta::Window(), nullptr);
}

// A TEST_P suite has no runs until it is instantiated. A derived fixture is a suite of its own, so
// each one needs its own line, and the tests of Validacao are not repeated under Autorizacao.
INSTANTIATE_ENGINES(Validacao);
INSTANTIATE_ENGINES(Autorizacao);

// ---------------------------------------------------------------------------------------------
// Two processes: the request goes over the network to the sales main window of another
// station, whose operator has the right and confirms.

class AutorizacaoEntreEstacoes : public Validacao {
protected:
    void SetUp() override
    {
        Validacao::SetUp();
        if (IsSkipped()) return;
        // Checked before the session is renamed, so a skip here leaves no station name or key of
        // this class to put back.
        if (QFileInfo::exists(Funcoes::ArqSis(u8("System.ini")))) GTEST_SKIP() << "a System.ini lies beside the test program";
        // Kept for TearDown, since the session outlives the test.
        computador_ = Funcoes::InfoSessao().NomeDaRede;
        Funcoes::InfoSessao().NomeDaRede = u8("CAIXA1");
        // The installation key is dropped right after the station's name changes, and once more
        // when the name is restored, so that none carries over from one name to the other.
        ChaveDaInstalacao::Esquece();
        // A port picked at run time and handed to the other process through PORTA; both sides must
        // configure the same one to hear each other.
        porta_ = MensagensDeTeste::PortaLivre();
        MensagensDeTeste::ConfiguraRede(porta_);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The function installed by the test refers to a TMessenger local to it, so it is
            // removed before anything else is undone.
            Funcoes::SetStationMessenger({});
            Funcoes::InfoSessao().NomeDaRede = computador_;
            ChaveDaInstalacao::Esquece();
        }
        Validacao::TearDown();
    }
    quint16 porta_ = 0;
    QString computador_;
};

TEST_P(AutorizacaoEntreEstacoes, OutraEstacaoAutoriza)
{
    ASSERT_TRUE(Pronto());
    configura("AutorizaçãoDePagamento", 1);
    // With no right at all, this station cannot stamp the expense itself and has to ask over the
    // network.
    direitos({});
    const qint32 despesa = conta(lancamento(0, 0, TDateTime::now(), "1.01"), -1, 1, "35");

    StationBarrier barrier;
    // Starts the test AutorizacaoEstacao.Gerente, at the end of the file, as a process on the same
    // database, giving it the port and the account to watch.
    StationProcess gerente(u8("AutorizacaoEstacao.Gerente"), db().connectionString(), 1,
                           {{u8("PORTA"), QString::number(porta_)}, {u8("CONTA"), QString::number(despesa)}}, &barrier);
    gerente.Start();
    // The other side reaches its WaitForStart after its window and messenger are up, so the
    // request below has a listener. On failure the child's output is the one trace of what went
    // wrong there.
    ASSERT_TRUE(barrier.Release(1)) << gerente.Output().toStdString();

    TMessenger m;
    // Authentication is taken from the database, which both stations share, and the box name is
    // the one the receiving messenger uses.
    m.SetAuth(MensageiroDaEstacao::AutenticacaoDoBanco());
    m.SetBoxName(MensageiroDaEstacao::BoxName);
    QStringList erros;
    // Sending errors are gathered and compared at the end, since a failed send would otherwise
    // show up as a mere timeout.
    m.OnError = [&](TMainMessenger *, const QString &e) { erros << e; };
    Funcoes::SetStationMessenger([&m](const QString &line) { m.SendLine(line); });

    // No simulated clock or wait is installed in this fixture, so the 30-second limit runs in real
    // time and the other station must answer within it.
    EXPECT_EQ(erro([&] { SolicitaAutorizacaoDeBaixa(nullptr, -1, {despesa}); }), QString());
    const QVariant carimbo =
        DataBase::LookupQuery(QStringLiteral("Contas"), u8("Código"), despesa, u8("Autorização_Conexão"));
    EXPECT_FALSE(carimbo.isNull());
    // The stamp must come from the other session. One from this session would mean that the
    // request had been granted locally.
    EXPECT_NE(Funcoes::VarAsInteger(carimbo), Funcoes::InfoSessao().Sessao);
    // Longer than the 60 seconds the other station waits for the stamp, so it can finish and
    // report its own failure first.
    EXPECT_TRUE(gerente.Finish(90000)) << gerente.Output().toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'|').toStdString();
}

INSTANTIATE_ENGINES(AutorizacaoEntreEstacoes);

// The other station: the sales main window of a user holding "opParcDAtX", its messenger
// installed as the program installs it; its operator confirms the account shown.
TEST(AutorizacaoEstacao, Gerente)
{
    // Run in the ordinary way, this test would wait for a partner that does not exist, so it goes
    // ahead only inside a process started by the test above.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    // Must differ from CAIXA1, the name of the asking station.
    s.NomeDaRede = u8("CAIXA2");
    s.TrocaUsuario(u8("7"), u8("MARIA"), 1u << 2);
    s.Logado = true;
    // The same path that the request carries in its text.
    s.CaminhoDoBanco = Banco;
    MensagensDeTeste::ConfiguraRede(Station::Var(u8("PORTA")).toUShort());
    // Nobody can click in this process, so message boxes must not block it.
    ScriptedMessageBoxes::install();
    // The single right held here is the one the asking station lacks.
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &) { return opcao == u8("opParcDAtX"); };
    Financas::InstalaServicos(std::make_unique<ServicosQueConfirmam>());
    const qint32 conta = Station::Var(u8("CONTA")).toInt();
    {
        // The block destroys the window, and what is parented to it, before the services and the
        // rights hook are taken away below.
        T_fmPRVendas principal;
        principal.show();
        // The window's periodic timer is stopped so that its work doesn't run during the test.
        principal.tmPrincipal->stop();
        QApplication::processEvents();
        // Installed by the program's own routine, unlike the bare messenger of the asking station,
        // so receiving, asking the operator and stamping follow the real path.
        TMessenger *m = MensageiroDaEstacao::Instala(&principal);
        ASSERT_TRUE(m->Active());
        ASSERT_TRUE(Station::WaitForStart());
        // qWaitFor keeps processing events, and that is what lets the incoming request be handled
        // while the condition is polled. The condition accepts this session's number alone.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return Funcoes::VarAsInteger(DataBase::LookupQuery(QStringLiteral("Contas"), u8("Código"), conta,
                                                                   u8("Autorização_Conexão")))
                       == s.Sessao;
            },
            60000));
    }
    // Services, hook and main form are process-wide and are cleared once the window is gone.
    Financas::InstalaServicos(nullptr);
    TDireitos::UserAccessHook = {};
    fm::SetMainForm(nullptr);
}
