// The cash printer: the document protocol (states, item numbers, subtotal, cancelling),
// cancelling a closed sale in the database, the drawer, and the factory that makes the
// workstation's printer from its computer record.

#include "Dinheiro.h"
#include "SaidasDeTeste.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesReplicacao.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"
#include "shell/WaitWindows.h"
#include "shell/fm.h"
#include "shell/fmCalculadora.h"
#include "shell/fmSplash.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// The masks share bit 0 and differ in bits 1 and 3: 1 | 2 = 3 against 1 | 8 = 9. The owner test of
// the factory turns on that difference, since user 8 is let in with the first mask and sent away
// with the second.
constexpr quint32 kAdministradores = 1u | (1u << 1);
constexpr quint32 kOperadores = 1u | (1u << 3);

// Suite and test name of the TEST further down that each station process runs. The two are tied by
// this text alone, so renaming the test means changing the string as well.
const QString EstacaoQueCancela = QStringLiteral("CaixaEstacao.CancelaOLancamento");

// A line of a sale as the closing screen fills it.
TImpProduto linha(const char *preco, double qde, const char *total = "0", const char *adicional = "0",
                  qint16 vezes = 0, bool informativo = false)
{
    TImpProduto p;
    p.Produto = 12;
    p.Descricao = QStringLiteral("CHOPE");
    p.UN = QStringLiteral("UN");
    p.UNFator = 1;
    p.Preco = cur(preco);
    p.QDE = qde;
    // A total of "0" leaves VendeItem to work it out from price and quantity; any other value is
    // kept as given. For example 5 x 3 with a total of 9.99 stays 9.99 in the table of line cases.
    p.PrecoTotal = cur(total);
    p.ValorAdicional = cur(adicional);
    // 0 is what an ordinary line carries here; the printer keeps such a line with multiplier 1
    // once it counts it.
    p.Vezes = vezes;
    p.Informativo = informativo;
    return p;
}

TImpPagamento pagamento(const char *valor)
{
    TImpPagamento p;
    p.FormaDePagamento = 1;
    p.Valor = cur(valor);
    return p;
}

// Fills in just the informed subtotal, the one argument these tests vary. An informed value of
// zero goes through without being compared with the counted one.
void totaliza(TCustomImpressoraDoCaixa &c, Currency informado)
{
    c.Totaliza(0, informado, {}, {}, {}, {}, 0, {}, {});
}

} // namespace

// The services every test here stands on: a private database with the whole schema, printer
// outlets of the test's own, documents shown into a list instead of a window, and no global
// cash printer left behind.
class CaixaTeste : public SchemaDatabaseTest {
protected:
    // The base runs first because the database it opens is needed by what follows. A skip raised
    // inside it ends only the base method, so this one has to ask IsSkipped() and leave by itself
    // before touching any service.
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        Impressoras::EsvaziaCache();
        Plataforma::SetImpressao(&servicos);
        servicos.portas.insert(QStringLiteral("IMP"), QStringLiteral("Impressora de teste"));
        // The clock reads agora and the wait routine below adds to it instead of sleeping, so a
        // wait of 500 ms moves the time by 500 at once and time limits can still run out.
        WaitWindows::SetClock([this] { return agora; });
        Impressoras::SetEspera([this](int ms) { agora += ms; });
        Impressoras::SetMostraDocumento([this](const QString &text) { mostrados << text; });
        FuncoesInfo::FinalizaFuncoesInfo();
        Funcoes::EsqueceDadosDaEmpresa();
        ImpressoraDoCaixa::SetSessoes(nullptr);
        ImpressoraDoCaixa::SetDescricaoDoLancamento({});
        // Must be copied before TrocaUsuario puts the test's operator in, or TearDown would
        // restore MARIA instead of the earlier session.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), kOperadores);
        Funcoes::SetApplicationTitle(u8("GestãoBar"));
        boxes().clear();
    }
    void TearDown() override
    {
        // A skipped SetUp left before saving sessao_ or installing anything. Without this test the
        // restore below would write an empty session over the real one.
        if (!IsSkipped()) {
            ImpressoraDoCaixa::SetProcura({});
            ImpressoraDoCaixa::Libera();
            ImpressoraDoCaixa::SetSessoes(nullptr);
            ImpressoraDoCaixa::SetDescricaoDoLancamento({});
            Funcoes::SetPedidoDeGaveta({});
            Funcoes::SetApplicationTag(0);
            Funcoes::SetApplicationTitle({});
            fm::SetMainForm(nullptr);
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::EsqueceDadosDaEmpresa();
            Impressoras::EsvaziaCache();
            Impressoras::SetMostraDocumento({});
            Impressoras::SetEspera({});
            WaitWindows::SetClock({});
            Plataforma::SetImpressao(nullptr);
            // The saved copy also holds the connection and computer numbers as they were in SetUp.
            // The present ones are set aside and written back after the copy, so a test that
            // changes either of them has to restore it itself.
            const int conexao = Funcoes::InfoSessao().Sessao, computador = Funcoes::InfoSessao().Computador;
            Funcoes::InfoSessao() = sessao_;
            Funcoes::InfoSessao().Sessao = conexao;
            Funcoes::InfoSessao().Computador = computador;
        }
        // Stands outside the condition, so the base also gets its TearDown after a skipped test.
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // The defaults give a printer for computer 1 with cash account 1 on the MEM: output. Passing
    // account 0 makes a workstation without a register, which finds no session.
    std::unique_ptr<TCustomImpressoraDoCaixa> novo(const QString &descricao = QStringLiteral("MEM:"), qint32 conta = 1)
    {
        return std::make_unique<TImpressoraDoCaixa_MT>(1, 0, descricao, conta);
    }
    // Gives the first column of the first row as an integer, or -1 when no row comes back, so a
    // count of 0 is told apart from an empty result.
    qint64 valor(const QString &sql, const QVariantList &params = {})
    {
        const TSqlRows r = conn().Select(sql, params);
        return r.rows.isEmpty() ? -1 : Funcoes::VarAsInteger(r.rows[0][0]);
    }

    // The platform layer holds a plain pointer to this member, so TearDown has to take it out
    // before the fixture is destroyed.
    ImpressaoDeTeste servicos;
    // Milliseconds of the test's own clock. The lambdas that read and advance it hold this
    // fixture's pointer, which is why TearDown replaces them with empty ones.
    qint64 agora = 1'000'000;
    QStringList mostrados;

private:
    Funcoes::TInfoSessao sessao_;
};

// =============================================================================================
// The document protocol

TEST_P(CaixaTeste, TheDocumentGoesFromOpenThroughItemsTotalAndPaymentToClosed)
{
    // The state is a set of bits and each step adds the next one: 1 open, 1 + 2 = 3 with items, 3
    // + 4 = 7 totalled, 7 + 8 = 15 paid. Closing brings it back to 0.
    auto c = novo();
    EXPECT_EQ(c->Estado, 0);
    // One step of the protocol with the state expected right after it. The steps share one printer
    // and each builds on the state left by the one before, so their order in the table is part of
    // the test.
    struct Passo {
        const char *nome;
        std::function<void()> faz;
        quint8 estado;
    };
    const std::vector<Passo> passos = {
        {"aberto", [&] { c->AbreDocumento(tdVenda, odRegistrar, 10001, 12, false); }, 1},
        {"itens", [&] { c->VendeItem(linha("5", 2)); }, 3},
        {"totalizado", [&] { totaliza(*c, cur("10")); }, 7},
        {"pago", [&] { c->EfetuaPagamento(pagamento("10")); }, 15},
        {"fechado", [&] { c->FechaDocumento(TImpDocumento{}); }, 0},
    };
    for (const Passo &p : passos) {
        p.faz();
        EXPECT_EQ(c->Estado, p.estado) << p.nome;
    }
    // Closing must also empty the lists, the type and the options, not just the state, or the next
    // sale would start with lines of this one.
    EXPECT_TRUE(c->Itens.isEmpty());
    EXPECT_TRUE(c->Pagamentos.isEmpty());
    EXPECT_EQ(c->TipoDoDocumento, 0);
    EXPECT_EQ(c->OpcoesDoDocumento, 0);

    // A new document starts from open whatever the state was, with nothing of the last one.
    c->AbreDocumento(tdVenda, odRegistrar, 10002, 0, false);
    c->VendeItem(linha("5", 1));
    // An informed subtotal of zero is not compared, so the document gets totalled with 5,00
    // counted. That leaves it halfway through, with items and no payment, when the next one is
    // opened over it.
    totaliza(*c, {});
    c->AbreDocumento(tdCompra, 0, 10003, 0, false);
    EXPECT_EQ(c->Estado, 1);
    EXPECT_TRUE(c->Itens.isEmpty());
    EXPECT_EQ(c->SubTotal, Currency());
    EXPECT_EQ(c->ContadorDeItens, 0);
    EXPECT_EQ(c->Lancamento, 10003);
}

// Each case sells a line of 1,00 and then its own, so the expected subtotal is 1 + (total +
// additional) x multiplier. With 20 and 1.5 once that is 22.5; with 2.5 three times it is 8.5.
TEST_P(CaixaTeste, LinesCountInTheSubtotalByTheirQuantityKindAndMultiplier)
{
    struct Caso {
        const char *nome;
        TImpProduto linha;
        bool arredondar;
        const char *precoTotal;   // as kept in Itens
        const char *subtotal;     // after the line (the document holds a first line of 1,00)
        qint16 item;              // number given (0: none)
        qint16 vezes;
    };
    // With quantity 0 the line is kept in Itens with its total of 4, but it gets no number, leaves
    // the multiplier at 0 and adds nothing: the subtotal stays at the 1,00 of the first line.
    TImpProduto semQuantidade = linha("4", 0, "4");
    semQuantidade.Item = 0;
    // An informative line is kept for printing and not for counting. Its 50 stays in the line, the
    // subtotal stays at 1,00 and the item counter does not move.
    TImpProduto informativo = linha("0", 1, "50", "0", 0, true);
    informativo.Item = 9;   // the caller's number stays
    // The two computed cases differ in the setting alone: 3.333 x 3 = 9.999 is cut to 9.99 without
    // rounding and becomes 10 with it, which gives subtotals of 10.99 and 11.
    const std::vector<Caso> casos = {
        {"preço x quantidade", linha("2.5", 2), false, "5", "6", 2, 1},
        {"total dado fica", linha("5", 3, "9.99"), false, "9.99", "10.99", 2, 1},
        {"calculado truncado", linha("3.333", 3), false, "9.99", "10.99", 2, 1},
        {"calculado arredondado", linha("3.333", 3), true, "10", "11", 2, 1},
        // The additional value is apart from the computed total and counts once.
        {"valor adicional", linha("10", 2, "0", "1.5"), false, "20", "22.5", 2, 1},
        {"vezes 3", linha("2.5", 1, "0", "0", 3), false, "2.5", "8.5", 2, 3},
        {"quantidade 0", semQuantidade, false, "4", "1", 0, 0},
        {"informativo", informativo, false, "50", "1", 9, 0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Written in every pass, false included, so that no case inherits the setting of the one
        // before. The configuration is then reset ahead of making the printer, so that the new
        // value is the one read.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("Arredondar"), caso.arredondar);
        Funcoes::ResetConfig();
        auto c = novo();
        c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false);
        c->VendeItem(linha("1", 1));
        c->VendeItem(caso.linha);
        ASSERT_EQ(c->Itens.size(), 2);
        const TImpProduto &l = c->Itens[1];
        EXPECT_EQ(l.PrecoTotal, cur(caso.precoTotal));
        EXPECT_EQ(c->SubTotal, cur(caso.subtotal));
        EXPECT_EQ(l.Item, caso.item);
        EXPECT_EQ(l.Vezes, caso.vezes);
        // The counter follows the numbers given out. It reaches 2 when the second line gets number
        // 2 and stays at 1 for the lines of quantity 0 and the informative ones.
        EXPECT_EQ(c->ContadorDeItens, caso.item == 2 ? 2 : 1);
        // Even a line that counts nothing leaves the document open with items, because the first
        // line had already set that bit.
        EXPECT_EQ(c->Estado, edAberto | edVendido);
    }
}

TEST_P(CaixaTeste, CancellingALineTakesOutAllItCountedOnce)
{
    auto c = novo();
    c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false);
    c->VendeItem(linha("1", 1));
    // Counts (2.5 + 0.5) x 3 = 9, so the subtotal goes from 1 to 10. Cancelling must take out the
    // same 9, with the additional value and the multiplier, to come back to exactly 1.
    c->VendeItem(linha("2.5", 1, "0", "0.5", 3));   // (2,50 + 0,50) x 3
    ASSERT_EQ(c->SubTotal, cur("10"));
    // The third argument is the item number; 0 there stands for the whole document.
    c->Cancela(tdVenda, odRegistrar, 2, 10001, {});
    EXPECT_EQ(c->SubTotal, cur("1"));
    // A cancelled line is marked and left in Itens, so the numbers of the other lines still hold
    // and a second attempt can be recognised.
    EXPECT_TRUE(c->Itens[1].Cancelado);
    EXPECT_FALSE(c->Itens[0].Cancelado);

    c->Cancela(tdVenda, odRegistrar, 1, 10001, {});
    // The second attempt is refused before any sum is done. Were it counted again, the subtotal
    // would fall to -1 instead of staying at 0.
    EXPECT_EQ(MessageOf([&] { c->Cancela(tdVenda, odRegistrar, 1, 10001, {}); }), u8("Desculpe, item 1 já cancelado."));
    EXPECT_EQ(c->SubTotal, Currency());
    // A number no line has does nothing.
    EXPECT_EQ(MessageOf([&] { c->Cancela(tdVenda, odRegistrar, 7, 10001, {}); }), NoError);
    EXPECT_EQ(c->Itens.size(), 2);
}

// The difference has to be below one cent: 10.009 and 9.991 pass against 10.00, while 10.01 and
// 9.99 are already refused. Sales and purchases are compared; an informed zero and a document of
// type tdSaida are let through, even with 12 against 10.
TEST_P(CaixaTeste, TheInformedSubtotalMustBeWithinACentOfTheCountedOne)
{
    const QString falha = u8("O Sub-Total do pedido não corresponde ao Sub-Total informado.\r\n\r\n"
                             "É recomendável que este lançamento seja cancelado.");
    struct Caso {
        quint8 tipo;
        const char *informado;
        bool passa;
    };
    // The counted subtotal is 10,00.
    const std::vector<Caso> casos = {
        {tdVenda, "10", true},      {tdVenda, "10.009", true}, {tdVenda, "9.991", true},
        {tdVenda, "10.01", false},  {tdVenda, "9.99", false},  {tdVenda, "0", true},
        {tdCompra, "10.01", false}, {tdCompra, "10.009", true}, {tdSaida, "12", true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string("tipo ") + std::to_string(caso.tipo) + " informado " + caso.informado);
        // A printer per case, because a refused total leaves its document open and would carry
        // over into the next case.
        auto c = novo();
        c->AbreDocumento(caso.tipo, odRegistrar, 10001, 0, false);
        c->VendeItem(linha("5", 2));
        EXPECT_EQ(MessageOf([&] { totaliza(*c, cur(caso.informado)); }), caso.passa ? NoError : falha);
        // The refusal must come before the state changes. The missing bit is what makes the
        // payment below fail as well, so a sale with a doubtful total cannot go on to be paid.
        EXPECT_EQ(bool(c->Estado & edTotalizado), caso.passa);
        EXPECT_EQ(c->SubTotal, cur("10")) << "the counted subtotal stays";
        // A payment after a refused total is refused too.
        const QString pago = MessageOf<EImpressoraFiscal>([&] { c->EfetuaPagamento(pagamento("10")); });
        EXPECT_EQ(pago, caso.passa ? NoError : u8("Desculpe, o cupom não foi totalizado."));
    }
}

// The refusal must leave the document as it was: no payment in the list and the state still open
// with items. The same document is then totalled and paid, which shows that the operator can go on
// from there.
TEST_P(CaixaTeste, APaymentBeforeTheTotalIsRefused)
{
    auto c = novo();
    c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false);
    c->VendeItem(linha("5", 2));
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c->EfetuaPagamento(pagamento("10")); }),
              u8("Desculpe, o cupom não foi totalizado."));
    EXPECT_TRUE(c->Pagamentos.isEmpty());
    EXPECT_EQ(c->Estado, edAberto | edVendido);
    totaliza(*c, cur("10"));
    // The total may be split among several payments, here 4 + 6, so a payment is also accepted
    // when the document already has one.
    c->EfetuaPagamento(pagamento("4"));
    c->EfetuaPagamento(pagamento("6"));
    EXPECT_EQ(c->Pagamentos.size(), 2);
}

// The computer is checked for zero and for negative numbers, and the message quotes the number
// received. The connection check is reached with a valid computer, so each case breaks one
// condition only.
TEST_P(CaixaTeste, ConstructionNeedsAComputerAndALoginConnection)
{
    EXPECT_EQ(MessageOf<EAssertionFailed>([] { TImpressoraDoCaixa_MT(0, 0, QStringLiteral("MEM:"), 1); }),
              u8("Computador vinculado 0 inválido."));
    EXPECT_EQ(MessageOf<EAssertionFailed>([] { TImpressoraDoCaixa_MT(-3, 0, QStringLiteral("MEM:"), 1); }),
              u8("Computador vinculado -3 inválido."));
    const int conexao = Funcoes::InfoSessao().Sessao;
    // The login connection is zeroed by hand for one construction and put back right after it.
    // Leaving it at 0 would make the next printer fail too, and TearDown keeps whatever value it
    // finds here.
    Funcoes::InfoSessao().Sessao = 0;
    EXPECT_EQ(MessageOf<EAssertionFailed>([] { TImpressoraDoCaixa_MT(1, 0, QStringLiteral("MEM:"), 1); }),
              u8("Conexão vinculada 0 inválida."));
    Funcoes::InfoSessao().Sessao = conexao;

    // The 20 columns asked for are raised to the least width of 30, while the default description
    // keeps the text exactly as it was given.
    auto c = novo(QStringLiteral("MEM:;COLUNAS=20"), 4);
    EXPECT_EQ(c->Computador, 1);
    EXPECT_EQ(c->ContaCorrente(), 4);
    // Construction alone does not look for the open session; the number stays at 0 until a
    // document or the factory has it searched.
    EXPECT_EQ(c->Sessao, 0);
    EXPECT_FALSE(c->CaixaAberto());
    EXPECT_EQ(c->ViasDeRecibo, -1);
    EXPECT_EQ(c->Identificador, 0);
    EXPECT_EQ(c->Colunas(), 30) << "at least 30 columns";
    EXPECT_EQ(Impressoras::DefaultDescription(), QStringLiteral("MEM:;COLUNAS=20"));
    EXPECT_FALSE(c->EhFiscal());
    EXPECT_TRUE(c->Disponivel());
}

// With the terminating tag set, Cancela returns without a message, both for one line (item 1) and
// for the whole document (item 0). Line, subtotal and state must all come out untouched.
TEST_P(CaixaTeste, NothingIsCancelledWhileTheProgramEnds)
{
    auto c = novo();
    c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false);
    c->VendeItem(linha("5", 2));
    Funcoes::SetApplicationTag(Funcoes::ApplicationTerminatingTag);
    c->Cancela(tdVenda, odRegistrar, 1, 10001, {});
    c->Cancela(tdVenda, odRegistrar, 0, 10001, {});
    // The tag is global to the process, so it is cleared before the second half, which needs the
    // same call to take effect.
    Funcoes::SetApplicationTag(0);
    EXPECT_FALSE(c->Itens[0].Cancelado);
    EXPECT_EQ(c->SubTotal, cur("10"));
    EXPECT_EQ(c->Estado, edAberto | edVendido);
    // Once the program goes on, the whole document is cancelled (without a launch: nothing in
    // the database) and cleared.
    c->Cancela(tdVenda, odRegistrar, 0, 0, {});
    EXPECT_EQ(c->Estado, 0);
    EXPECT_TRUE(c->Itens.isEmpty());
}

// The last argument of AbreDocumento asks for the check. A sale with it is refused when no session
// is open, and the state stays 0; without it, or with the option odSemEfeito, the same sale opens.
TEST_P(CaixaTeste, ASaleNeedsAnOpenCashOnlyWhenAskedToCheck)
{
    auto c = novo();
    const QString fechado = u8("Desculpe, não é possível abrir o relatório de venda, o caixa não está aberto.");
    EXPECT_EQ(MessageOf([&] { c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, true); }), fechado);
    EXPECT_EQ(c->Estado, 0);
    EXPECT_EQ(MessageOf([&] { c->AbreDocumento(tdVenda, odSemEfeito, 10001, 0, true); }), NoError);
    EXPECT_EQ(MessageOf([&] { c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false); }), NoError);

    // The session open on this computer is found and taken.
    conn().Execute(u8("INSERT INTO Sessões (DataDaInclusão, Status, Computador) VALUES (:D, 0, 1)"),
                   {QDateTime(QDate(2024, 3, 5), QTime(8, 30))});
    EXPECT_EQ(MessageOf([&] { c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, true); }), NoError);
    EXPECT_TRUE(c->CaixaAberto());
    // The opening time comes from DataDaInclusão of the session row, which shows that the row
    // inserted for computer 1 was the one taken.
    EXPECT_EQ(c->AberturaDaSessao, TDateTime::encode(2024, 3, 5, 8, 30));
    // A workstation without a cash account has no session at all.
    auto semConta = novo(QStringLiteral("MEM:"), 0);
    EXPECT_FALSE(semConta->ProcuraSessao(true));
}

// =============================================================================================
// Cancelling a closed sale

namespace {

struct Venda {
    qint32 codigo;
    qint32 status;
};

} // namespace

class CaixaCancelamento : public CaixaTeste {
protected:
    void SetUp() override
    {
        CaixaTeste::SetUp();
        if (IsSkipped()) return;
        Constantes::InitConstantes();
        // The splits written by venda() name payment plan 1, so the plan has to exist before any
        // sale is inserted.
        conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'A VISTA')"));
    }
    // A closed sale with its split, one order and its accounts (SP 1 and 2 of the sale, 201 an
    // advance and one without SP).
    void venda(qint32 codigo, qint32 status, qint32 origem = 0, bool fechada = true)
    {
        // The note number, values and emission connection are filled so that a test can see them
        // cleared. Without an origin, or with fechada false, a typed null goes in; a null
        // DataDeEmissão is what makes the sale an open one.
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Status, Tipo, Unidade, LançamentoOrigem, DataDeEmissão, "
                          "ConexãoDaEmissão, NF, ValorDoLançamento, ContraVale, Encargos, ValorTotal) "
                          "VALUES (:C, :S, 17, 1, :O, :D, :X, 55, 42.3, 1, 2, 42.3)"),
                       {codigo, status, origem > 0 ? QVariant(origem) : QVariant(QMetaType::fromType<int>()),
                        fechada ? QVariant(QDateTime(QDate(2024, 3, 5), QTime(21, 40))) : QVariant(QMetaType::fromType<QDateTime>()),
                        Funcoes::InfoSessao().Sessao});
        for (int sp : {1, 2, 201})
            conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, Status, PlanoDePagamento) "
                              "VALUES (:L, :S, 0, 1)"),
                           {codigo, sp});
        conn().Execute(u8("INSERT INTO Pedidos (Lançamento, Natureza, Status, Unidade) VALUES (:L, -1, 0, 1)"), {codigo});
        // Four accounts of equal value with Natureza 1, so voiding one shows as a change to 0.
        // They differ in SP alone, which is what decides whether the cancelling touches them.
        for (const QVariant &sp : {QVariant(1), QVariant(2), QVariant(201), QVariant(QMetaType::fromType<int>())})
            conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, SP, ValorDaConta) VALUES (:L, 1, 0, :S, 10)"),
                           {codigo, sp});
    }
    // Counts the cancelling entries in the whole audit table, not those of one sale, so a test
    // that wants the effect of one call compares before and after or starts from none.
    qint64 auditoria() { return valor(u8("SELECT COUNT(*) FROM Auditoria WHERE Local2 = 'Lançamentos' AND Procedimento2 = 'Cancelamento'")); }
    // 1 for a closed sale; 0 when the sale is open or has no row. It doubles as the check that a
    // tab was reopened.
    qint64 emitida(qint32 codigo) { return valor(u8("SELECT COUNT(*) FROM Lançamentos WHERE Código = :C AND DataDeEmissão IS NOT NULL"), {codigo}); }
    qint64 status(qint32 codigo) { return valor(u8("SELECT Status FROM Lançamentos WHERE Código = :C"), {codigo}); }
    QList<qint64> planos(qint32 codigo)
    {
        QList<qint64> sps;
        for (const auto &r : conn().Select(u8("SELECT SP FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L ORDER BY SP"), {codigo}).rows)
            sps << Funcoes::VarAsInteger(r[0]);
        return sps;
    }
    // Natureza of the accounts by SP (null SP as 0), in SP order.
    QList<qint64> naturezas(qint32 codigo)
    {
        QList<qint64> n;
        // The null SP is turned into 0 inside the ORDER BY because databases differ in where they
        // sort nulls. With it the account without SP comes first on each engine and the expected
        // lists can be fixed.
        for (const auto &r : conn().Select(u8("SELECT Natureza FROM Contas WHERE Lançamento = :L ORDER BY ") +
                                               DataBase::SrvIsNull(QStringLiteral("SP"), QStringLiteral("0")),
                                           {codigo})
                                 .rows)
            n << Funcoes::VarAsInteger(r[0]);
        return n;
    }
};

// Cancelling a tab with status 0 undoes its closing and leaves the tab itself valid: the emission
// data goes, the splits and receivables of the sale go, and the order and the advance with SP 201
// stay.
TEST_P(CaixaCancelamento, AClosedTabReopensAndItsSaleReceivablesAreVoided)
{
    venda(10001, 0);
    auto c = novo();
    QString descricao;
    const qint64 antes = auditoria();
    c->CancelaLancamento(tdVenda, odRegistrar, 10001, descricao, u8("Cliente desistiu"));

    EXPECT_EQ(emitida(10001), 0) << "the tab is open again";
    const TSqlRows r = conn().Select(u8("SELECT ConexãoDaEmissão, NF, ValorDoLançamento, ContraVale, Encargos, ValorTotal, "
                                        "DataDeEdição FROM Lançamentos WHERE Código = 10001"));
    // The first six columns are the ones written at closing and must all be null again. The
    // seventh, DataDeEdição, goes the other way: it has to be filled, since the record was
    // changed.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(r.rows[0][i].isNull()) << i;
    EXPECT_FALSE(r.rows[0][6].isNull());
    EXPECT_EQ(status(10001), 0);
    EXPECT_EQ(planos(10001), (QList<qint64>{201})) << "the advance stays";
    // Null SP counts as 0: voided; SP 1 and 2 voided; the advance's account stays.
    EXPECT_EQ(naturezas(10001), (QList<qint64>{0, 0, 0, 1}));
    EXPECT_EQ(valor(u8("SELECT Natureza FROM Pedidos WHERE Lançamento = 10001")), -1) << "the order stays";

    EXPECT_EQ(auditoria(), antes + 1);
    const TSqlRows a = conn().Select(u8("SELECT Mensagem, Conexão FROM Auditoria WHERE Procedimento2 = 'Cancelamento'"));
    const QString mensagem = Funcoes::VarAsString(a.rows[0][0]);
    // The launch number appears in the message with its thousands separator, so 10001 is looked
    // for as 10.001.
    EXPECT_TRUE(mensagem.contains(u8("10.001"))) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.endsWith(u8("\r\nCliente desistiu"))) << mensagem.toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(a.rows[0][1]), Funcoes::InfoSessao().Sessao);
    // With no description routine installed the text is built from the record as it stood before
    // the cancelling, as the emission date and the total of 42,30 are null afterwards. The reason
    // follows on a line of its own.
    EXPECT_EQ(descricao, u8("Lançamento: 10.001  Emissão: 05/03/2024 21:40  Total: 42,30\r\nCliente desistiu"));
}

TEST_P(CaixaCancelamento, TheDescriptionComesFromTheInstalledRoutine)
{
    venda(10001, 0);
    QList<std::pair<int, qint32>> pedidos;
    // Records what it was asked so that the width and the launch can be checked. It holds a
    // reference to a local list, which is why TearDown takes the routine out after the test.
    ImpressoraDoCaixa::SetDescricaoDoLancamento([&](int largura, qint32 l) {
        pedidos << std::pair{largura, l};
        return QStringLiteral("MESA 12\r\nCHOPE 2 x 5,00");
    });
    // The FILE: output hands the finished document to the routine that fills mostrados, so its
    // text can be read. The 48 columns must reach the description routine as its width.
    auto c = novo(QStringLiteral("FILE:;COLUNAS=48"));
    // No document is open on this printer: item 0 with a launch number is enough to cancel a sale
    // already in the database and print the cancellation.
    c->Cancela(tdVenda, odRegistrar, 0, 10001, QStringLiteral("ERRO"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0], (std::pair<int, qint32>{48, 10001}));
    // The cancellation document carries the description and the reason.
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_TRUE(mostrados[0].contains(QStringLiteral("CANCELAMENTO"))) << mostrados[0].toStdString();
    EXPECT_TRUE(mostrados[0].contains(QStringLiteral("MESA 12\r\nCHOPE 2 x 5,00\r\nERRO"))) << mostrados[0].toStdString();
    EXPECT_EQ(emitida(10001), 0);
}

TEST_P(CaixaCancelamento, ABillReopensTheLaunchesItGrouped)
{
    // Status 8 marks a bill that groups other launches. The next two point to it through their
    // origin and must be reopened with it; the last one has no origin and serves as the control.
    venda(10001, 8);
    venda(10002, 0, 10001);
    venda(10003, 0, 10001);
    venda(10004, 0);   // closed on its own: untouched
    auto c = novo();
    QString descricao;
    c->CancelaLancamento(tdVenda, odRegistrar, 10001, descricao, {});

    // The cancelled bit is added to the status, 8 | 1 = 9. Unlike a tab, the bill keeps its
    // emission date, because it is voided and not opened again.
    EXPECT_EQ(status(10001), 9) << "the bill is cancelled";
    EXPECT_EQ(emitida(10001), 1);
    // The bill's own order is voided along with it, Natureza from -1 to 0 and Status from 0 to 1,
    // whereas the order of a reopened tab is left alone.
    EXPECT_EQ(valor(u8("SELECT Natureza FROM Pedidos WHERE Lançamento = 10001")), 0);
    EXPECT_EQ(valor(u8("SELECT Status FROM Pedidos WHERE Lançamento = 10001")), 1);
    // A grouped launch goes back to an open tab: no emission date, no link to the bill, and its
    // sale splits removed. Its accounts keep Natureza 1, in contrast with those of the bill.
    for (qint32 g : {10002, 10003}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(emitida(g), 0);
        EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Lançamentos WHERE Código = :C AND LançamentoOrigem IS NULL"), {g}), 1);
        EXPECT_EQ(planos(g), (QList<qint64>{201}));
        EXPECT_EQ(naturezas(g), (QList<qint64>{1, 1, 1, 1})) << "their accounts are not the bill's";
    }
    EXPECT_EQ(planos(10001), (QList<qint64>{201}));
    EXPECT_EQ(naturezas(10001), (QList<qint64>{0, 0, 0, 1}));
    EXPECT_EQ(emitida(10004), 1);
    EXPECT_EQ(planos(10004), (QList<qint64>{1, 2, 201}));

    // Cancelled once, the bill is not cancelled again.
    const QString segunda = MessageOf([&] { c->CancelaLancamento(tdVenda, odRegistrar, 10001, descricao, {}); });
    EXPECT_TRUE(segunda.contains(u8("Registro não encontrado."))) << segunda.toStdString();
    // Still one entry after two calls: the refused attempt must not leave an audit row behind.
    EXPECT_EQ(auditoria(), 1);
}

TEST_P(CaixaCancelamento, OtherBillsAreCancelledWithoutReopening)
{
    // The cancelled bit joins the status already there: 4 | 1 = 5 and 1024 | 1 = 1025. The launch
    // number is built from the same bit, giving 10004 and 11024, so the two passes do not share a
    // sale.
    for (qint32 bit : {4, 1024}) {
        SCOPED_TRACE(bit);
        const qint32 codigo = 10000 + bit;
        venda(codigo, bit);
        auto c = novo();
        QString descricao;
        c->CancelaLancamento(tdVenda, odRegistrar, codigo, descricao, {});
        EXPECT_EQ(status(codigo), bit | 1);
        EXPECT_EQ(emitida(codigo), 1);
        // Splits and accounts are treated as in the other cancellings: SP 1 and 2 and the null one
        // are undone, and the advance with SP 201 is kept.
        EXPECT_EQ(planos(codigo), (QList<qint64>{201}));
        EXPECT_EQ(naturezas(codigo), (QList<qint64>{0, 0, 0, 1}));
    }
}

TEST_P(CaixaCancelamento, ALaunchNeverClosedOrMissingChangesNothing)
{
    // Three ways of having nothing to cancel: a sale without an emission date, a bill of status 8
    // to which no launch points, and a number with no record. Each must fail with its message and
    // leave its rows as they were.
    venda(10001, 0, 0, false);
    venda(10002, 8, 0, true);   // a bill whose grouped launches are gone
    auto c = novo();
    QString descricao;
    struct Caso {
        qint32 lancamento;
        QString contem;
    };
    const std::vector<Caso> casos = {
        {10001, u8("Registro não encontrado.")},
        {10002, u8("Registro não encontrado.")},
        {10999, u8("Desculpe, lançamento 10.999 não encontrado.")},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.lancamento);
        const QString m = MessageOf([&] { c->CancelaLancamento(tdVenda, odRegistrar, caso.lancamento, descricao, {}); });
        EXPECT_TRUE(m.contains(caso.contem)) << m.toStdString();
    }
    // One audit row here would mean that a failed cancelling was partly saved. The checks on
    // splits, accounts and status below look for the same thing in the other tables.
    EXPECT_EQ(auditoria(), 0) << "the audit row goes with the rest";
    EXPECT_EQ(planos(10001), (QList<qint64>{1, 2, 201}));
    EXPECT_EQ(naturezas(10001), (QList<qint64>{1, 1, 1, 1}));
    EXPECT_EQ(status(10002), 8);
    EXPECT_EQ(planos(10002), (QList<qint64>{1, 2, 201}));
    EXPECT_EQ(naturezas(10002), (QList<qint64>{1, 1, 1, 1}));
    // The exceptions must also have closed their transactions; one left open would take in the
    // statements of whatever runs next on this connection.
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
    // Launch 0 does nothing at all.
    EXPECT_EQ(MessageOf([&] { c->CancelaLancamento(tdVenda, odRegistrar, 0, descricao, {}); }), NoError);
}

// A station process: cancels the sale as soon as every station is ready and says how it went.
TEST(CaixaEstacao, CancelaOLancamento)
{
    // An ordinary run of the tests meets this one as well and skips it. It does its work when the
    // two-station test starts it in a process of its own.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    // Session, constants and printer are made ready before waiting for the start, so that the
    // moment of release is followed by the cancelling itself and the two stations really meet in
    // it.
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("MEM:"), 1);
    const qint32 lancamento = Station::Var(QStringLiteral("LANCAMENTO")).toInt();
    ASSERT_TRUE(Station::WaitForStart());
    QString descricao;
    try {
        caixa.CancelaLancamento(tdVenda, odRegistrar, lancamento, descricao, {});
        // The parent process counts these exact words in the output, so they must match the texts
        // searched for there. std::endl also flushes them before the process ends.
        std::cout << "RESULTADO=CANCELOU" << std::endl;
    } catch (const Exception &e) {
        // A refusal is an expected outcome and not a failure of the test, so it is caught and
        // printed. Line feeds in the message become spaces to keep the result on one line.
        std::cout << "RESULTADO=RECUSOU " << qPrintable(QString(e.message()).replace(u'\n', u' ')) << std::endl;
    }
    FuncoesInfo::FinalizaFuncoesInfo();
}

// Both processes cancel the same closed sale against this test's database. Which of them wins is
// open, so the test counts results: one cancelled, one refused, and the traces of a single
// cancelling in the tables.
TEST_P(CaixaCancelamento, TwoStationsCancellingOneSaleAtOnceOnlyOneSucceeds)
{
    venda(10001, 0);
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> estacoes;
    for (int e = 1; e <= 2; ++e) {
        estacoes.push_back(std::make_unique<StationProcess>(
            EstacaoQueCancela, db().connectionString(), e,
            QMap<QString, QString>{{QStringLiteral("LANCAMENTO"), QStringLiteral("10001")}}, &largada));
        estacoes.back()->Start();
    }
    // Waits for both stations to be ready and lets them go together. Releasing them one by one
    // could let the first finish before the second begins, and nothing would be contested.
    ASSERT_TRUE(largada.Release(2));
    int cancelaram = 0, recusaram = 0;
    for (auto &e : estacoes) {
        // Finish() must succeed for the refused station too, since that process catches its
        // exception. The output is read after it, when the result line has been written.
        EXPECT_TRUE(e->Finish()) << qPrintable(e->Output());
        cancelaram += int(e->Output().count(QStringLiteral("RESULTADO=CANCELOU")));
        recusaram += int(e->Output().count(QStringLiteral("RESULTADO=RECUSOU")));
    }
    EXPECT_EQ(cancelaram, 1);
    EXPECT_EQ(recusaram, 1);
    EXPECT_EQ(emitida(10001), 0);
    EXPECT_EQ(auditoria(), 1) << "the refused station's audit row went with its transaction";
    EXPECT_EQ(planos(10001), (QList<qint64>{201}));
}

// =============================================================================================
// The drawer

TEST_P(CaixaTeste, TheDrawerOpensHereWhateverAnotherCopyAnswers)
{
    // The answer of the other copy must change nothing: in both passes the routine is asked once
    // per call and the drawer code still goes to the local printer.
    for (const bool outraCopiaAbriu : {true, false}) {
        SCOPED_TRACE(outraCopiaAbriu);
        // Drops the jobs of the previous pass, so that documento() shows what this call printed
        // and not an earlier drawer code.
        servicos.jobs.clear();
        int pedidos = 0;
        Funcoes::SetPedidoDeGaveta([&] {
            ++pedidos;
            return outraCopiaAbriu;
        });
        // IMP is the outlet that SetUp put into the test's services, so the bytes sent to it end
        // up in servicos. The driver named here decides which drawer code is sent.
        auto c = novo(QStringLiteral("IMP;DRIVER=BEMATECH"));
        c->AbreGaveta(true);
        EXPECT_EQ(pedidos, 1);
        EXPECT_TRUE(servicos.documento().contains("\x1B\x76\x31")) << legivel(servicos.documento());
        // Without ending the document the code waits in it for the rest of the document.
        servicos.jobs.clear();
        // With false the document is left open: nothing reaches the outlet, and the code has to be
        // found in the text the printer is still holding.
        c->AbreGaveta(false);
        EXPECT_EQ(pedidos, 2);
        EXPECT_TRUE(servicos.documento().isEmpty());
        EXPECT_TRUE(c->Impressora->GetText().contains(QStringLiteral("\x1B\x76\x31")));
        // Throws away the waiting document before the printer and the cache go, so that its drawer
        // code does not turn up in the next pass.
        c->Impressora->Abort();
        c.reset();
        Impressoras::EsvaziaCache();
    }
}

// =============================================================================================
// The cash dialogs

TEST_P(CaixaTeste, TheCashDialogsOpenByClassOnlyWithAnOpenSession)
{
    QStringList abertas;
    const QStringList classes = {QStringLiteral("T_ImpressoraDoCaixa_DLPagamento"), QStringLiteral("T_fmDIPosicaoDoCaixa"),
                                 QStringLiteral("T_ImpressoraDoCaixa_TLLancamentos2"),
                                 QStringLiteral("T_ImpressoraDoCaixa_TLPermuta")};
    for (const QString &classe : classes)
        Janelas::Registra(classe, [&abertas, classe](QWidget *) {
            // The maker notes the class and returns a dialog that rejects itself by a timer of 0
            // ms. The timer fires once the dialog's event loop runs; without it the modal call
            // would wait for an operator.
            abertas << classe;
            // The operator closes it at once.
            auto *d = new QDialog;
            QTimer::singleShot(0, d, &QDialog::reject);
            return d;
        });
    auto c = novo();
    // Calls the four dialogs in the order of the class list, so that the names noted can be
    // compared with it as a whole and a wrong class or order shows.
    auto abre = [&] {
        c->Pagamento();
        c->PosicaoDoCaixa();
        c->Lancamentos();
        c->Permuta();
    };
    abre();
    EXPECT_TRUE(abertas.isEmpty()) << "no session, no dialog";
    // A session number other than 0 is enough to let the dialogs open. It is set by hand, and
    // there is no row for it in the database.
    c->Sessao = 5;
    abre();
    EXPECT_EQ(abertas, classes);
    // The registered makers hold a reference to the local list, so they must be gone before the
    // test returns.
    for (const QString &classe : classes) Janelas::Remove(classe);
}

namespace {

// A device that is busy with a document of its own.
class ImpressoraOcupada : public TImpressoraDoCaixa_MT {
public:
    using TImpressoraDoCaixa_MT::TImpressoraDoCaixa_MT;
    // Being unavailable is what VerificaImpressora reports, once there is a session.
    bool Disponivel() override { return false; }
    bool EhFiscal() const override { return true; }
};

} // namespace

TEST_P(CaixaTeste, ABusyPrinterKeepsTheCashDialogsClosed)
{
    int abertas = 0;
    Janelas::Registra(QStringLiteral("T_ImpressoraDoCaixa_DLPagamento"), [&abertas](QWidget *) {
        ++abertas;
        auto *d = new QDialog;
        QTimer::singleShot(0, d, &QDialog::reject);
        return d;
    });
    ImpressoraOcupada c(1, 0, QStringLiteral("MEM:"), 1);
    // The check asks for the session first: with none, even a busy device raises nothing. The same
    // call fails two lines later, after the session number is set.
    EXPECT_EQ(MessageOf([&] { c.VerificaImpressora(); }), NoError) << "no session, nothing to check";
    c.Sessao = 5;
    const QString ocupada = u8("A impressora fiscal não está disponível.\r\n\r\nNão é possível realizar esta operação.");
    EXPECT_EQ(MessageOf([&] { c.VerificaImpressora(); }), ocupada);
    // The refusal has to come before the dialog is made. The counter staying at 0 shows that the
    // registered maker was not reached.
    EXPECT_EQ(MessageOf([&] { c.Pagamento(); }), ocupada);
    EXPECT_EQ(abertas, 0);
    Janelas::Remove(QStringLiteral("T_ImpressoraDoCaixa_DLPagamento"));
}

TEST_P(CaixaTeste, ThePriceMayBeEditedOnlyOnATextPrinterWithTheSetting)
{
    for (const bool permite : {false, true}) {
        SCOPED_TRACE(permite);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("EditarPreçoDeVenda"), permite);
        Funcoes::ResetConfig();
        // A new printer in each pass, made after the configuration was reset, follows the setting.
        // The fiscal class of this test refuses in both passes, so the setting alone does not
        // allow editing.
        EXPECT_EQ(novo()->PodeEditarPreco(), permite);
        EXPECT_FALSE(ImpressoraOcupada(1, 0, QStringLiteral("MEM:"), 1).PodeEditarPreco());
    }
}

// =============================================================================================
// The calculator's listing

TEST_P(CaixaTeste, TheCalculatorPrintsItsListingOnTheCashPrinter)
{
    // The calculator prints through the global cash printer, so one has to be installed first.
    // FILE: makes its listing arrive in mostrados.
    ImpressoraDoCaixa::Instala(novo(QStringLiteral("FILE:;COLUNAS=40")));
    auto *w = new T_fmCalculadora;
    w->show();
    w->activateWindow();
    // The keys pressed below go to the active window, so the test waits for the activation and
    // stops here if it does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Keys as the keyboard gives them: the calculator reads the key codes.
    for (const QChar ch : QStringLiteral("2+3=p")) Teclado::Pressiona(ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
    delete w;
    // Typing 2+3= and then p has to give exactly one document, and the sum must be in it as 5,00.
    ASSERT_EQ(mostrados.size(), 1);
    // The plain-text driver prints accented letters plain.
    EXPECT_TRUE(mostrados[0].contains(QRegularExpression(QStringLiteral("LISTAGEM DE C.LCULOS"))))
        << mostrados[0].toStdString();
    EXPECT_TRUE(mostrados[0].contains(QStringLiteral("5,00"))) << mostrados[0].toStdString();
}

// =============================================================================================
// The factory

namespace {

// A device class as a later driver registers it.
class ImpressoraRegistrada : public TImpressoraDoCaixa_MT {
public:
    using TImpressoraDoCaixa_MT::TImpressoraDoCaixa_MT;
    // Reporting itself as fiscal is the mark by which the factory tests tell this class from the
    // ordinary text printer.
    bool EhFiscal() const override { return true; }
};

} // namespace

class CaixaFabrica : public CaixaTeste {
protected:
    void SetUp() override
    {
        CaixaTeste::SetUp();
        if (IsSkipped()) return;
        // The company, the two users and the register named here are read back in the window title
        // and in the message about the owner, so their texts must match the ones expected there.
        conn().Execute(u8("UPDATE Unidades SET Nome = 'BAR DO ZÉ' WHERE Código = 1"));
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (7, 'MARIA', 1)"));
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (8, 'JOÃO', 1)"));
        conn().Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (3, 'CAIXA 1', 'C')"));
        // Installs the real lookup in place of an empty one, so that asking for the printer
        // follows the same route as in the program. TearDown of the base fixture takes it out
        // again.
        ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
        principal_ = std::make_unique<QWidget>();
        fm::SetMainForm(principal_.get());
        // The argument true has the replication record read again, so that a value kept from an
        // earlier test is not used for the window title.
        Funcoes::Unidade_Replicacao(true);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // Registering an empty maker removes the class. The registrations outlive the fixture,
            // and some makers refer to locals of a finished test.
            for (const auto &[tipo, modelo] : registrados_) ImpressoraDoCaixa::RegistraModelo(tipo, modelo, {});
            // The main form is a plain pointer to this widget, so it is cleared before the widget
            // is destroyed.
            fm::SetMainForm(nullptr);
            principal_.reset();
            // The replication record is kept for the process: the next test reads none.
            conn().Execute(u8("DELETE FROM Replicações"));
            Funcoes::Unidade_Replicacao(true);
        }
        CaixaTeste::TearDown();
    }
    // Rewrites the record of computer 1, with an account of 0 stored as null. The cached
    // information is then dropped; otherwise the factory could go on reading the record of the
    // previous case.
    void computador(int tipo, int modelo, const QString &impressora, int conta = 3)
    {
        conn().Execute(u8("UPDATE Computadores SET Descrição = 'CAIXA 1', Tipo = :T, ImpressoraFiscal = :M, "
                          "Impressora = :I, ContaCorrente = :C WHERE Código = 1"),
                       {tipo, modelo, impressora, conta > 0 ? QVariant(conta) : QVariant(QMetaType::fromType<int>())});
        FuncoesInfo::FinalizaFuncoesInfo();
    }
    // Notes the pair before registering it, so that the clean-up finds it even if the test stops
    // halfway. The list behind criadas has to live as long as the registration, since the maker
    // writes to it.
    void registra(int tipo, int modelo, QList<int> *criadas = nullptr)
    {
        registrados_ << std::pair{tipo, modelo};
        ImpressoraDoCaixa::RegistraModelo(tipo, modelo, [criadas](qint32 c, const QString &d, qint32 conta) {
            if (criadas) *criadas << c;
            return std::make_unique<ImpressoraRegistrada>(c, 0, d, conta);
        });
    }
    std::unique_ptr<QWidget> principal_;
    QList<std::pair<int, int>> registrados_;
};

// Types 0, 1 and 2 give the text printer, with FILE: standing in for an empty description. Type 3
// goes by the model: a registered class, the program's own for 250, or a message and no printer at
// all.
TEST_P(CaixaFabrica, TheComputerRecordChoosesThePrinter)
{
    const QString desconhecida = u8("Desculpe, não foi possível criar a impressora do caixa pelo seguinte motivo:\r\n\r\n"
                                    "Impressora fiscal desconhecida.");
    struct Caso {
        const char *nome;
        int tipo, modelo;
        QString impressora;
        bool registrar;       // a device class of (3, 250) registered in front of the program's own
        bool criada;
        bool fiscal;
        QString descricao;    // of the text printer
        QString erro;         // the box shown; empty: none
    };
    const std::vector<Caso> casos = {
        {"texto", 1, 0, QStringLiteral("MEM:;COLUNAS=48"), false, true, false, QStringLiteral("MEM:;COLUNAS=48"), {}},
        {"sem descrição", 1, 0, QString(), false, true, false, QStringLiteral("FILE:"), {}},
        {"sem tipo", 0, 0, QStringLiteral("MEM:"), false, true, false, QStringLiteral("MEM:"), {}},
        {"modelo 5", 3, 5, QStringLiteral("MEM:"), false, false, false, {}, desconhecida},
        // Model 250 is this program's own: without its library there is no printer, and said why.
        {"modelo 250 sem biblioteca", 3, 250, QStringLiteral("MEM:"), false, false, false, {},
         u8("Desculpe, não foi possível criar a impressora do caixa pelo seguinte motivo:\r\n\r\n"
            "A biblioteca de impressão ECFAFRAC.DLL não foi encontrada.")},
        {"modelo 250", 3, 250, QStringLiteral("MEM:"), true, true, true, QStringLiteral("MEM:"), {}},
        {"modelo 5 com outra classe", 3, 5, QStringLiteral("MEM:"), true, false, false, {}, desconhecida},
        {"nota fiscal", 2, 0, QStringLiteral("MEM:"), false, true, false, QStringLiteral("MEM:"), {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        boxes().clear();
        computador(caso.tipo, caso.modelo, caso.impressora);
        QList<int> criadas;
        // 250 read as a signed byte is 250 - 256 = -6, and a class registered under -6 must serve
        // a record that holds 250. For model 5 the same registration must not be picked up.
        if (caso.registrar) registra(3, -6, &criadas);   // the signed reading of 250
        ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
        TCustomImpressoraDoCaixa *c = ImpressoraDoCaixa::Global();
        // A failed case must leave no printer, neither through Global() nor through Atual(), so
        // the rest of the program sees that there is none.
        EXPECT_EQ(c != nullptr, caso.criada);
        EXPECT_EQ(ImpressoraDoCaixa::Atual() != nullptr, caso.criada);
        if (c) {
            EXPECT_EQ(c->Impressora->Description(), caso.descricao);
            EXPECT_EQ(c->EhFiscal(), caso.fiscal);
            EXPECT_EQ(c->ContaCorrente(), 3);
            EXPECT_EQ(c->Computador, 1);
        }
        // The maker runs once when the record is of model 250, and not at all for model 5,
        // although the class is registered in both cases.
        EXPECT_EQ(criadas.size(), caso.fiscal ? 1 : 0);
        if (caso.erro.isEmpty()) {
            EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
        } else {
            ASSERT_EQ(boxes().shown().size(), 1);
            EXPECT_EQ(boxes().last().text, caso.erro);
        }
        // Taken out in every pass: a class left registered for 250 would hide the missing library
        // in a later case, and a printer left installed would pass for the one of the next case.
        for (const auto &[tipo, modelo] : registrados_) ImpressoraDoCaixa::RegistraModelo(tipo, modelo, {});
        registrados_.clear();
        ImpressoraDoCaixa::Libera();
        Impressoras::EsvaziaCache();
    }
}

TEST_P(CaixaFabrica, ARegisterOfOneOperatorIsForHimAndTheAdministratorsOnly)
{
    // Gives the register to user 7. In the cases below the owner passes as a plain operator, user
    // 8 passes as an administrator, and user 8 as an operator ends the program.
    conn().Execute(u8("UPDATE ContasCorrentes SET Proprietário = 7 WHERE Código = 3"));
    computador(1, 0, QStringLiteral("MEM:"));
    struct Caso {
        const char *usuario;
        quint32 grupos;
        bool fim;
    };
    const std::vector<Caso> casos = {{"7", kOperadores, false}, {"8", kAdministradores, false}, {"8", kOperadores, true}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string(caso.usuario) + (caso.fim ? " fim" : ""));
        boxes().clear();
        Funcoes::InfoSessao().TrocaUsuario(QString::fromLatin1(caso.usuario), QStringLiteral("X"), caso.grupos);
        // The refusal is raised as EAbort after the user has been told in a message box, so the
        // test checks both: that the exception came and that exactly one box was shown.
        const QString m = MessageOf<EAbort>([] { ImpressoraDoCaixa::ProcureAImpressoraDoCaixa(); });
        EXPECT_EQ(m != NoError, caso.fim) << m.toStdString();
        EXPECT_EQ(Funcoes::ApplicationTerminating(), caso.fim);
        EXPECT_EQ(ImpressoraDoCaixa::Atual() != nullptr, !caso.fim);
        if (caso.fim) {
            ASSERT_EQ(boxes().shown().size(), 1);
            EXPECT_EQ(boxes().last().text,
                      u8("Este caixa é para uso exclusivo de \"MARIA\" ou um administrador habilitado.\n\n"
                         "O aplicativo será finalizado."));
        } else {
            EXPECT_TRUE(boxes().shown().isEmpty());
        }
        // The refused case leaves the program marked as ending. Without clearing the tag the next
        // steps would run in that condition, in which for instance nothing is cancelled.
        Funcoes::SetApplicationTag(0);
        ImpressoraDoCaixa::Libera();
        Impressoras::EsvaziaCache();
    }
}

TEST_P(CaixaFabrica, TheMainWindowIsNamedAfterTheRegisterAndTheCompany)
{
    computador(1, 0, QStringLiteral("MEM:"));
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    // The order is the register's description, the application title set in SetUp and the company
    // name, parted by tildes.
    EXPECT_EQ(principal_->windowTitle(), u8("CAIXA 1 ~ GestãoBar ~ BAR DO ZÉ"));

    // In a branch's replica the replication follows.
    conn().Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL NORTE')"));
    conn().Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status) VALUES (2, 1, 4)"));
    // Two things are kept in memory here, the replication and the computer's information. Both
    // must be read again, or the second title would come out equal to the first.
    Funcoes::Unidade_Replicacao(true);
    FuncoesInfo::FinalizaFuncoesInfo();
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    // The replication part joins unit and publication as 2.1 and adds the unit's name in brackets.
    EXPECT_EQ(principal_->windowTitle(), u8("CAIXA 1 ~ GestãoBar ~ BAR DO ZÉ ~ Replicação: 2.1 (FILIAL NORTE)"));
}

TEST_P(CaixaFabrica, TheSplashTellsEachStepAndTheSessionIsFound)
{
    auto splash = std::make_unique<T_fmSplash>();
    splash->show();
    computador(3, 1, QStringLiteral("MEM:"));
    QStringList vistas;
    // Registered by hand instead of through registra(), as this maker has to read the splash. The
    // pair is still noted, so that TearDown removes a maker that refers to locals of this test.
    registrados_ << std::pair{3, 1};
    ImpressoraDoCaixa::RegistraModelo(3, 1, [&](qint32 c, const QString &d, qint32 conta) {
        // Reads the label at the moment the printer is being made. Looking at it after the factory
        // returned would show the last text and not the step in progress.
        vistas << splash->lbMensagem->text();
        return std::make_unique<ImpressoraRegistrada>(c, 0, d, conta);
    });
    conn().Execute(u8("INSERT INTO Sessões (DataDaInclusão, Status, Computador) VALUES (:D, 0, 1)"),
                   {QDateTime(QDate(2024, 3, 5), QTime(8, 30))});
    // The highest code is the session just inserted, whatever number the database gave it.
    const qint64 sessao = valor(u8("SELECT MAX(Código) FROM Sessões"));
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    EXPECT_EQ(vistas, QStringList{u8("Criando a impressora do caixa...")});
    ASSERT_NE(ImpressoraDoCaixa::Atual(), nullptr);
    // The factory also looks for the session: the number found must be that row's, with no
    // document opened first.
    EXPECT_EQ(ImpressoraDoCaixa::Atual()->Sessao, sessao);
    EXPECT_TRUE(ImpressoraDoCaixa::Atual()->CaixaAberto());

    // The first step shows before the register's owner is checked.
    conn().Execute(u8("UPDATE ContasCorrentes SET Proprietário = 8 WHERE Código = 3"));
    FuncoesInfo::FinalizaFuncoesInfo();
    QString primeira;
    // The box about the owner comes up while the factory is still at its first step, so the label
    // is read from inside the box. User 7 is not the owner now and has just operator rights, which
    // brings the box up.
    boxes().onShow = [&](const ShownBox &) { primeira = splash->lbMensagem->text(); };
    EXPECT_NE(MessageOf<EAbort>([] { ImpressoraDoCaixa::ProcureAImpressoraDoCaixa(); }), NoError);
    EXPECT_EQ(primeira, u8("Criando o módulo de caixa..."));
    // The callback refers to locals of this test, so it is emptied before they go.
    boxes().onShow = {};
}

TEST_P(CaixaFabrica, WithoutAComputerThereIsNothingToMake)
{
    const int computador = Funcoes::InfoSessao().Computador;
    Funcoes::InfoSessao().Computador = 0;
    EXPECT_EQ(MessageOf([] { ImpressoraDoCaixa::ProcureAImpressoraDoCaixa(); }),
              u8("Computador não informado para esta sessão de lançamentos."));
    // Restored before the last check because TearDown carries the present computer number over; a
    // 0 left here would reach the next test.
    Funcoes::InfoSessao().Computador = computador;
    EXPECT_EQ(ImpressoraDoCaixa::Atual(), nullptr);
}

// GoogleTest ties the instantiation to the fixture's own name, and a derived fixture does not take
// over the tests of its base. Each class with TEST_P tests therefore needs its own line here, or
// its tests would not run.
INSTANTIATE_ENGINES(CaixaTeste);
INSTANTIATE_ENGINES(CaixaCancelamento);
INSTANTIATE_ENGINES(CaixaFabrica);
