// Closing tabs and counter sales: the grouping, order, totals, discount and payment rules as
// tables; the load of the tabs this station marked and the closing's writes on both engines;
// and the closing window typed as a cashier types it, on a text printer writing into a private
// spool file and on the emulated fiscal printers (model 1, and model 2 in restaurant mode).

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SimuladorTEF.h"
#include "SpoolDeTeste.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/BibliotecaFiscal.h"
#include "platform/ImpressoraFiscalEmulada.h"
#include "cash/FuncoesCaixa.h"
#include "cash/TEFOperacoes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixaTexto.h"
#include "printing/ImpressoraDoCaixa_IF.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/ImpressoraDoCaixa_IFBMRE.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/Caixa.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/WaitWindows.h"
#include "shell/fmAguarde.h"
#include "shell/ImpressoraDoCaixa.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendasFechamento.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace fmDSPreVendasFechamento;

namespace {

// Amounts come in as decimal text and not as double, so a value such as "10.005" reaches the code
// exactly; the tests of cutting and rounding to cents below depend on that half cent surviving.
Currency emReais(const char *texto) { return Currency::fromString(QString::fromUtf8(texto)); }

// Builds one line as the load would hand it over. Without total the line is worth price times
// quantity (80.00 x 0.5 = 40); pass total when the stored value must differ from that product. The
// line number is narrowed to 16 bits, so keep it small.
TItem grupoDeTeste(qint32 pedido, int linha, qint32 produto, const char *preco, double qde, const char *total = nullptr)
{
    TItem i;
    i.Pedido = pedido;
    i.Item = qint16(linha);
    i.Produto = produto;
    i.Preco = emReais(preco);
    i.QDE = qde;
    i.Total = total ? emReais(total) : Currency::fromDouble(i.Preco.toDouble() * qde);
    return i;
}

// One group as comparable text, "round/item product quantity x price = total". A merged group has
// lost its round and item and shows as 0/0, so the expected lists tell merged lines from lines
// kept apart at a glance.
QString mostraGrupo(const TItem &i)
{
    return QStringLiteral("%1/%2 %3 %4x%5=%6")
        .arg(i.Pedido)
        .arg(i.Item)
        .arg(i.Produto)
        .arg(i.QDE)
        .arg(i.Preco.toDouble())
        .arg(i.Total.toDouble());
}

// A payment row already resolved to its plan: the code goes both into the row and into its plan
// information, as the rules read the payment form and the TEF flag from Info. Contas is set on
// every row built here, so no case covers a plan without accounts.
TPagamento linhaDePagamento(qint16 plano, const char *valor, qint16 forma, bool tef = false)
{
    TPagamento p;
    p.Plano = plano;
    p.Valor = emReais(valor);
    p.Info.Codigo = plano;
    p.Info.FormaDePagamento = forma;
    p.Info.TEF = tef;
    p.Info.Contas = true;
    return p;
}

// The TEF exchange's waits, a tenth as long: the simulated manager answers from its own thread.
class RelogioDoFechamento : public TEF::TRelogioTEF {
public:
    // The lower bound keeps a short wait from becoming zero: 250 ms turns into 25, but 5 ms would
    // divide down to 0 and is raised to 1, so a polling loop still gives up the processor between
    // looks.
    void Espera(int ms) override { TEF::TRelogioTEF::Espera(std::max(1, ms / 10)); }
};

// The operations the simulated manager was asked, in order ("CRT", "CNF"...).
QStringList operacoesTEF(const SimuladorTEF &sim)
{
    // The operation is the value of field 000-000 in a request. The prefix "000-000 = " is ten
    // characters long, so what follows position 10 is the bare operation. Requests without that
    // field add nothing to the list.
    QStringList r;
    for (const SimuladorTEF::TRequisicao &q : sim.Requisicoes())
        for (const QString &l : q.Linhas)
            if (l.startsWith(u"000-000 = "_s)) r << l.mid(10);
    return r;
}

// This process as a till with card payments through the simulated manager 1 (its folders
// named in this computer's local settings); the component then serves a fiscal printer.
void ligaTEF(const QString &requisicao, const QString &resposta)
{
    // The order matters: the folders are written first, then the settings are reset and the known
    // managers forgotten, and only then is the factory installed, so that the first component made
    // afterwards works with these folders. The last call drops a component left from an earlier
    // use.
    Funcoes::WriteLocalConfig(u"TEF"_s, u"Gestor1.Requisicao"_s, requisicao);
    Funcoes::WriteLocalConfig(u"TEF"_s, u"Gestor1.Resposta"_s, resposta);
    TEF::InstalaRelogioTEF(std::make_shared<RelogioDoFechamento>());
    Funcoes::ResetConfig();
    TEF::EsqueceTEFs();
    Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
    TEF::LiberaTEF();
}

// Undoes ligaTEF. The factory is emptied before the component is released, so nothing can create a
// new one in between, and the shortened clock goes only after the component that may be waiting on
// it.
void desligaTEF()
{
    Caixa::InstalaTEF({});
    TEF::LiberaTEF();
    TEF::InstalaRelogioTEF(nullptr);
    TEF::EsqueceTEFs();
}

// Runs f and gives the text of what it threw, or an empty string when it returned normally, so one
// comparison checks both outcomes. Only exceptions derived from std::exception are caught;
// anything else passes through to the caller.
QString falhaDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The rules without the window

TEST(FechamentoRegras, LinesMergeByProductAndPriceWeighedFractionalAndApartLinesFollowInRoundOrder)
{
    // product 1 by the unit, 2 by the kilogram, 3 never merged (512)
    const struct {
        // One input line with the two facts that decide whether it may merge: the product's status
        // bits and its unit. Neither is part of TItem, so they travel beside it.
        TItem linha;
        qint32 status;
        const char *una;
    } linhas[] = {
        {grupoDeTeste(20, 2, 3, "15.00", 1), 512, "UN"},   {grupoDeTeste(10, 1, 1, "9.90", 2), 0, "UN"},
        {grupoDeTeste(10, 2, 2, "80.00", 0.5), 0, "KG"},   {grupoDeTeste(20, 1, 1, "9.90", 1), 0, "UN"},
        {grupoDeTeste(20, 3, 1, "11.00", 1), 0, "UN"},     {grupoDeTeste(30, 1, 1, "9.90", -1), 0, "UN"},
        {grupoDeTeste(30, 2, 4, "5.00", 1), 0, "UN"},      {grupoDeTeste(30, 3, 4, "5.00", -1), 0, "UN"},
        {grupoDeTeste(30, 4, 1, "9.90", 1.5), 0, "UN"},
    };
    QList<TItem> grupos;
    // The table mixes the rounds 20, 10 and 30, so the merge cannot lean on equal lines being
    // neighbours, and the round order expected at the end has to come from the sort.
    for (const auto &l : linhas) AgrupaItem(grupos, l.linha, l.status, QString::fromUtf8(l.una));
    // CompareItens answers below zero, zero or above zero, and std::stable_sort wants a plain
    // "comes before", hence the comparison with 0. Being stable, the sort leaves groups that
    // compare equal in the order in which AgrupaItem created them.
    std::stable_sort(grupos.begin(), grupos.end(), [](const TItem &a, const TItem &b) { return CompareItens(a, b) < 0; });
    QStringList vistos;
    for (const TItem &g : grupos) vistos << mostraGrupo(g);
    EXPECT_EQ(vistos, (QStringList{
                          u"0/0 1 2x9.9=19.8"_s,    // 2 + 1 - 1 beers at 9.90
                          u"0/0 1 1x11=11"_s,       // another price: its own line
                          u"0/0 1 1.5x9.9=14.85"_s, // a fraction is never merged
                          u"0/0 4 0x5=0"_s,         // a group that ends at 0 (not shown, still numbered)
                          u"10/2 2 0.5x80=40"_s,    // by the kilogram, in round and item order
                          u"20/2 3 1x15=15"_s,
                      }));
    // Seven digits each, the last seven of a longer number.
    EXPECT_LT(CompareItens(grupoDeTeste(0, 0, 10000001, "1", 1), grupoDeTeste(0, 0, 2, "1", 1)), 0);
}

// The money rules one after the other, with inputs chosen on the edges: half cents, a discount
// above its base, a base of zero, a consumption above the minimum and differences of less than a
// cent.
TEST(FechamentoRegras, TotalsDiscountCheckInAndExpectedValueAsATable)
{
    // The flag chooses between cutting and rounding to cents: 10.005 gives 10.00 when false and
    // 10.01 when true. The pair is needed because most amounts give the same result both ways.
    EXPECT_EQ(TotalAPagar({emReais("10.005"), {}, {}, {}, {}, {}}, false), emReais("10.00"));
    EXPECT_EQ(TotalAPagar({emReais("10.005"), {}, {}, {}, {}, {}}, true), emReais("10.01"));
    // The same six amounts go through both functions. The total to pay is 90 and the base of the
    // discount 118, so the base leaves out 28 of deductions that the total takes off. The fields
    // are filled by position: reordering the structure would silently change this case.
    EXPECT_EQ(TotalAPagar({emReais("100"), emReais("20"), emReais("10"), emReais("5"), emReais("3"), emReais("8")}, false), emReais("90"));
    EXPECT_EQ(BaseDoDesconto({emReais("100"), emReais("20"), emReais("10"), emReais("5"), emReais("3"), emReais("8")}), emReais("118"));

    const struct {
        const char *valor, *base;
        double percentual;
    } percentuais[] = {{"5.00", "30.00", 16.66}, {"4.00", "30.00", 13.33}, {"3.00", "30.00", 10.0},
                       {"40.00", "30.00", 100.0}, {"5.00", "0", 0}};
    // The percentage is cut, not rounded, to two places: 5 of 30 is 16.666... and gives 16.66, not
    // 16.67. A discount of 40 on 30 stops at 100, and a base of 0 gives 0 instead of a division by
    // zero.
    for (const auto &p : percentuais)
        EXPECT_DOUBLE_EQ(PercentualDoDesconto(emReais(p.valor), emReais(p.base)), p.percentual) << p.valor << " of " << p.base;
    // The opposite direction, from percentage to amount. 33.333 % of 10 is 3.3333, which comes out
    // as 3.33 in whole cents.
    EXPECT_EQ(CalculaDesconto(10, emReais("30"), false), emReais("3"));
    EXPECT_EQ(CalculaDesconto(33.333, emReais("10"), false), emReais("3.33"));

    FuncoesInfo::TInfoCheckIn checkIn;
    checkIn.Consumacao = emReais("30");
    checkIn.Ingresso_Preco = emReais("10");
    // The customer owes at least minimum plus ticket, 30 + 10 = 40. With 25 consumed 15 is still
    // lacking; with 45 the threshold is passed and the result is zero, not a credit of 5.
    EXPECT_EQ(ConsumacaoDoCheckIn(checkIn, emReais("25")), emReais("15"));
    EXPECT_EQ(ConsumacaoDoCheckIn(checkIn, emReais("45")), Currency());

    // Differences of half a cent or less, as they arise from cutting fractions, are no conflict,
    // while two cents are. An expected value of zero means that the caller has nothing to compare,
    // so no total can conflict with it.
    EXPECT_FALSE(ConflitoDeValores(emReais("50"), emReais("49.995")));
    EXPECT_FALSE(ConflitoDeValores(emReais("50"), emReais("50.004")));
    EXPECT_TRUE(ConflitoDeValores(emReais("50"), emReais("49.98")));
    EXPECT_FALSE(ConflitoDeValores(Currency(), emReais("49.98")));
}

// Two rules on the payment rows: how change lowers the cash that is stored, and when a TEF row is
// acceptable. Rows are judged in the order in which they were typed, which is why some cases
// differ only in the order of their rows.
TEST(FechamentoRegras, ChangeComesOutOfTheCashRowsAndTefRowsMustPayTheRestExactly)
{
    // cash is payment form 1, cards form 3
    EXPECT_EQ(ValoresGravados({linhaDePagamento(1, "150", 1)}, emReais("50")), (QList<Currency>{emReais("100")}));
    // The change of 10 comes out of the 30 in cash and the card keeps its full 80. A card row has
    // to be stored with the amount really charged.
    EXPECT_EQ(ValoresGravados({linhaDePagamento(1, "30", 1), linhaDePagamento(3, "80", 3)}, emReais("10")),
              (QList<Currency>{emReais("20"), emReais("80")}));
    // The change is taken from the cash rows from the first on and may use up more than one: of
    // 15, the first row gives its whole 5 and ends at zero, and the third gives the remaining 10
    // and keeps 20. The card row between them is passed over.
    EXPECT_EQ(ValoresGravados({linhaDePagamento(1, "5", 1), linhaDePagamento(3, "80", 3), linhaDePagamento(1, "30", 1)}, emReais("15")),
              (QList<Currency>{Currency(), emReais("80"), emReais("20")}));

    const Currency total = emReais("100");
    // With a total of 100, 30 in cash followed by 70 on the card fits exactly. The cases after it
    // break one condition each: 60 falls short, 120 would need change, cash follows a card, and
    // two card rows share one sale. In each call the second argument is the position, counted from
    // 1, of the last row given.
    EXPECT_EQ(falhaDe([&] { ValidaTEF({linhaDePagamento(1, "30", 1), linhaDePagamento(5, "70", 3, true)}, 2, total); }), QString());
    EXPECT_EQ(falhaDe([&] { ValidaTEF({linhaDePagamento(5, "60", 3, true)}, 1, total); }),
              u"Desculpe, o valor informado não cobre o total da venda."_s);
    EXPECT_EQ(falhaDe([&] { ValidaTEF({linhaDePagamento(5, "120", 3, true)}, 1, total); }),
              u"Desculpe, não é permitido troco para transações TEF."_s);
    EXPECT_EQ(falhaDe([&] { ValidaTEF({linhaDePagamento(5, "100", 3, true), linhaDePagamento(1, "10", 1)}, 2, total); }),
              u"Desculpe, após uma transação TEF só são permitido transações do tipo TEF."_s);
    EXPECT_EQ(falhaDe([&] { ValidaTEF({linhaDePagamento(5, "50", 3, true), linhaDePagamento(6, "50", 3, true)}, 2, total); }),
              u"Desculpe, não é permitido mais de uma transação TEF."_s);
}

// ---------------------------------------------------------------------------------------------
// The database: tabs held by this station (connection 70)

namespace {

// The text receipt printer with an open cash session, noting each sale it closes.
class CaixaDoFechamento : public TImpressoraDoCaixa_MT {
public:
    // Session 5, opened now, stands for a till that is already open, so the closing finds a
    // session to sell in. The number reappears in the printed heading checked further down.
    CaixaDoFechamento(const QString &arquivo) : TImpressoraDoCaixa_MT(1, 0, arquivo, 1)
    {
        Sessao = 5;
        AberturaDaSessao = TDateTime::now();
    }
    // Notes the document and the items before it may fail, so an attempt that ended in an error is
    // counted too. The exception comes before the base class prints, which leaves the document
    // unfinished as a printer out of paper would.
    void FechaCupom(const TImpDocumento &d) override
    {
        documentos.append(d);
        itens.append(Itens);
        if (falhar) throw Exception(u"Impressora sem papel."_s);
        TImpressoraDoCaixa_MT::FechaCupom(d);
    }
    QList<TImpDocumento> documentos;
    QList<TAImpProduto> itens;
    // Makes each closing of a receipt fail while it is true. The tests switch it on and off
    // through caixa_ in the middle of a scenario.
    bool falhar = false;
};

} // namespace

// The station under test is connection 70, and a tab is "held" by it when the tab's
// ConexãoDaEmissão is 70. Each test fills tabs, rounds and items through the helpers, then either
// calls the load and the write directly or drives the window through fecha. Much of what SetUp
// changes (session, printer, hooks, configuration) is global to the process, so whatever is added
// there needs its counterpart in TearDown.
class FechamentoTest : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or a fatal failure inside the base class only leaves the base method. Without
        // this check the inserts below would run with no usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The fixed register the tests count on: product 2 is sold by weight and may be
        // fractional; plans 1 and 4 are both cash, but 4 has Comissionado 0, which is what drops
        // the service charge; plan 3 is a card whose form gives no change; check-in 1 asks for a
        // ticket of 10 and a minimum of 30. Changing a price or a flag here changes expected
        // totals in many tests.
        for (const char *sql : {
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA 1', 1, 'C')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (40, 'JOÃO DA SILVA', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (41, 'ANA SOUZA', 1)",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status, PreçoDeVenda) "
                 "VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN', 'I', 0, 10)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status, Fracionado, "
                 "PreçoDeVenda) VALUES (2, 'PICANHA', 'P', 1, 'KG', 'KG', 'I', 0, 1, 80)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status, PreçoDeVenda) "
                 "VALUES (3, 'PORÇÃO', 'P', 1, 'UN', 'UN', 'I', 0, 25)",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (7, 'CARLOS SOUZA', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (8, 'ANA LIMA', 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (1, 'DINHEIRO', 'DIN', 1, 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (3, 'VISA', 'VIS', 3, 0)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Natureza, Parcelas, "
                 "Comissionado) VALUES (1, 'DINHEIRO', 1, 1, 1, 1, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Natureza, Parcelas, "
                 "Comissionado) VALUES (3, 'VISA', 1, 3, 1, 1, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Natureza, Parcelas, "
                 "Comissionado) VALUES (4, 'DINHEIRO SEM SERVIÇO', 1, 1, 1, 1, 0)",
                 "INSERT INTO CheckIns (Código, Descrição, Ativo, Tipo, Ingresso_Preço, Consumação) VALUES "
                 "(1, 'SHOW', 1, 1, 10, 30)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Tables 5, 7 and 9 of type 1 must exist before aba can open a tab on them; a test that
        // needs another table number has to add it first.
        for (int n : {5, 7, 9}) atendimento(n, 1);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"1"_s, u"PREÇO=0"_s);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"0"_s, u"PREÇO=0"_s);
        Funcoes::ResetConfig();
        // This call with -1 follows each place in the fixture where the settings of a service type
        // are rewritten. A test that changes them later repeats both steps, the reset and this
        // call, before it opens the window.
        FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);

        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        // The session information is one object for the whole process. It is copied before the
        // changes so that TearDown can put it back for the tests that follow.
        sessao_ = s;
        // This number has to agree with the default of conexao in aba and with the 70 that the
        // tests pass to CarregaLancamentos; otherwise the window would find no tab to close.
        s.Sessao = 70;
        s.TrocaUsuario(u"8"_s, u"MARIA"_s, 1);
        s.CaixaAlta = false;
        s.SemAcentuacao = false;
        // Gives the search routines the way from a control to the database field behind it. A
        // control that is not a widget has no field, so the answer is null.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Must come before the printer is installed, because instalaTexto puts its output file
        // into the folder this call sets up.
        ASSERT_TRUE(spool_.Instala());
        instalaTexto();
        // Setting TRACE_SQL in the environment writes each statement to the log, a help when a
        // test fails on one engine only.
        if (qEnvironmentVariableIsSet("TRACE_SQL"))
            TConnection::SetStatementTrace([](const QString &q) { qWarning().noquote() << q; });
        // Messages shown during the setup are dropped, so a test that counts boxes sees only its
        // own.
        boxes().clear();
    }
    // Takes things down from the users to the used: the printer first, then the hooks that may
    // refer to locals of the finished test, then TEF, the emulated device and the spool folder,
    // and last the caches and the session. The base class goes at the end because it owns the
    // database. A skipped test goes straight to it, since its setup never got this far.
    void TearDown() override
    {
        if (!IsSkipped()) {
            TConnection::SetStatementTrace({});
            ImpressoraDoCaixa::Libera();
            // The printer was owned by the global holder and has just been destroyed, so this
            // pointer must not outlive it.
            caixa_ = nullptr;
            // The hook is global and the tests give it lambdas that capture their locals by
            // reference. Left in place, the next closing would call into a stack frame that is
            // gone.
            PassoDoFechamento = {};
            // The component is disconnected while the simulated manager still exists, and the
            // simulator is destroyed afterwards; the other way round the component could be
            // released against folders nobody answers in.
            if (tef_) {
                desligaTEF();
                tef_.reset();
            }
            fmDLSenha::SetSabeDaSenha({});
            FuncoesBusca::FieldForControl = {};
            // The folder name is set only by fiscal(), so it also tells whether there is an
            // emulated device to forget and whether its locator, wait and clock were replaced.
            if (!fiscal_.isEmpty()) {
                Plataforma::TImpressoraFiscalEmulada::Esquece(fiscal_);
                Plataforma::TBibliotecaFiscal::DefineLocalizador({});
                TImpressoraDoCaixa_IFBM::SetEspera({});
                ImpressoraDoCaixa_IF::SetRelogio({});
            }
            spool_.Desinstala();
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);
            Funcoes::ResetConfig();
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // Ownership passes to the global holder; caixa_ stays as a plain view of the same object,
    // through which tests read the noted documents and set falhar. It is valid until the next
    // Instala or Libera.
    void instalaTexto()
    {
        auto caixa = std::make_unique<CaixaDoFechamento>(spool_.Pasta() + u"/caixa.prn;DRIVER=TEXT;COLUNAS=40"_s);
        caixa_ = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
    }
    // The emulated fiscal printer as this station's cash printer: model 1, or model 2 keeping
    // tables (restaurant mode).
    void fiscal(int modelo)
    {
        // The old printer is released before the new one is made, so two objects never share the
        // device. Calling this method again inside a test therefore acts as the next start of the
        // station: the folder stays the same, and the new printer meets the coupon state the old
        // one left behind.
        ImpressoraDoCaixa::Libera();
        caixa_ = nullptr;
        fiscal_ = spool_.Raiz() + u"/fiscal"_s;
        ASSERT_TRUE(QDir().mkpath(fiscal_));
        QFile ini(fiscal_ + u"/BEMAFI32.INI"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The file is written in the code page of the vendor libraries and not in UTF-8, so a
        // folder with accented letters is read back correctly. Path points the emulated library at
        // this test's own folder.
        ini.write(Plataforma::CodecDasBibliotecas().encode(u"[Sistema]\r\nPath="_s + fiscal_ + u"\r\n"_s));
        ini.close();
        // Copied into a local so that the locator captures the text by value and does not depend
        // on the fixture.
        const QString p = fiscal_;
        Plataforma::TBibliotecaFiscal::DefineLocalizador([p](const QString &) { return p; });
        // The device's waits become empty and its clock is the computer's, so coupons print at
        // once and carry the present date and time.
        TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
        ImpressoraDoCaixa_IF::SetRelogio([] { return TDateTime::now(); });
        std::unique_ptr<TCustomImpressoraDoCaixa> c;
        if (modelo == 2) c = TImpressoraDoCaixa_IFBMRE::Cria(1, u"MEM:"_s, 1);
        else c = TImpressoraDoCaixa_IFBM::Cria(1, u"MEM:"_s, 1);
        // The same session number as the text printer, so closings on either kind of printer
        // belong to the same open session.
        c->Sessao = 5;
        c->AberturaDaSessao = TDateTime::now();
        ImpressoraDoCaixa::Instala(std::move(c));
    }

    // Card payments through the simulated TEF manager 1: plan 5 "VISA TEF" of the card form
    // (administrator 1). With a fiscal printer as this station's cash printer.
    SimuladorTEF &comTEF()
    {
        conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Natureza, "
                          "Parcelas, Comissionado, TEF) VALUES (5, 'VISA TEF', 1, 3, 1, 1, 1, 1)"));
        conn().Execute(u8("UPDATE FormasDePagamento SET Administradora = 1 WHERE Código = 3"));
        // Written before ligaTEF, which resets the settings; written after it, the switch might
        // not be noticed.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"TEF"_s, 1);
        // The simulator has to be running before ligaTEF is called, because that call takes its
        // two folders. The reference returned stays good until TearDown destroys the simulator.
        tef_ = std::make_unique<SimuladorTEF>();
        tef_->Inicia();
        ligaTEF(tef_->Requisicao(), tef_->Resposta());
        return *tef_;
    }

    void atendimento(int numero, int tipo)
    {
        conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, :N, :T, 0)"), {numero, tipo});
    }
    // An open table tab (Tipo 17) held for closing by connection conexao (0: by nobody).
    qint32 aba(int numero, const char *cliente = "0", int conexao = 70, int status = 64, int checkIn = 0)
    {
        // A fixed date and time, so nothing in the stored tab depends on when the test runs. A
        // connection or check-in of 0 is stored as NULL and not as 0: an unmarked tab is one
        // without any connection.
        const QDateTime d = TDateTime::encode(2026, 12, 15, 13, 5).toQDateTime();
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente, Histórico, DataDaInclusão, "
               "DataDeEdição, ConexãoDaEmissão, CheckIn) VALUES (17, 1, :A, :S, :C, '1.01', :I, :E, :X, :K)"),
            QVariantList{numero, status, u8(cliente), d, d, conexao ? QVariant(conexao) : QVariant(),
                         checkIn ? QVariant(checkIn) : QVariant()},
            u8("Código")));
    }
    // A round of the tab. The waiter and the percentage belong to the round and not to the tab, so
    // one tab can carry several of each. A waiter of 0 becomes NULL.
    qint32 pedido(qint32 lancamento, int vendedor = 0, double comissao = 0)
    {
        const QDateTime d = TDateTime::encode(2026, 12, 15, 13, 10).toQDateTime();
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade, DataDaInclusão, DataDeEdição, Vendedor, Comissão) "
               "VALUES (:L, -1, 1, :D, :E, :V, :C)"),
            QVariantList{lancamento, d, d, vendedor ? QVariant(vendedor) : QVariant(), comissao}, u8("Código")));
    }
    // The total is stored as given or as price times quantity, and it is not rounded to cents.
    // That lets a test store "25.0049", a value that the load has to bring down to cents by
    // itself.
    void produto(qint32 ped, int item, int produto, double qde, const char *preco, const char *total = nullptr)
    {
        const Currency p = emReais(preco);
        const Currency t = total ? emReais(total) : Currency::fromDouble(p.toDouble() * qde);
        conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Status) "
                          "VALUES (:P, :I, 0, :R, :Q, :U, :T, 64)"),
                       {ped, item, produto, qde, p.toDouble(), t.toDouble()});
    }
    // Reads one column of one launch. The column name is joined into the statement, so it must be
    // a literal from the test; only the code is passed as a parameter.
    QVariant coluna(qint32 lancamento, const char *nome)
    {
        return DataBase::ResultQuery(u8("SELECT ") + u8(nome) + u8(" FROM Lançamentos WHERE Código = :L"), QVariantList{lancamento});
    }
    // First column of the first row as an integer, meant for counts. The two value(0) calls fall
    // back to a default when no row came back instead of reading out of range.
    int numero(const char *sql, const QVariantList &v = {})
    {
        return Funcoes::VarAsInteger(conn().Select(u8(sql), v).rows.value(0).value(0));
    }
    // The stored payments as "row:plan=value", sorted by row number, so one list comparison checks
    // the count, the order, the plan and the amount. Advances, kept in rows from 201 on, would
    // show up here as well.
    QStringList pagamentos(qint32 lancamento)
    {
        QStringList l;
        for (const auto &r : conn().Select(u8("SELECT SP, PlanoDePagamento, ValorPago FROM Lançamentos_PlanosDePagamento "
                                              "WHERE Lançamento = :L ORDER BY SP"),
                                           {lancamento})
                                 .rows)
            l << QStringLiteral("%1:%2=%3").arg(r.value(0).toInt()).arg(r.value(1).toInt()).arg(Funcoes::VarAsCurrency(r.value(2)).toDouble());
        return l;
    }

    // The closing window opened as the screen opens it, acao typed into it.
    bool fecha(int modo, Currency esperado, const std::function<void(T_fmDSPreVendasFechamento *)> &acao,
               qint32 *lancamento = nullptr)
    {
        // The closing runs inside the first function and the typing inside the second, which gets
        // the window once it is open. Since the call only returns when the window closes, acao
        // must end by closing it, with OK, Cancel or a payment that confirms by itself.
        bool fechou = false;
        qint32 l = 0;
        JanelaModal::Com<T_fmDSPreVendasFechamento>(
            [&] {
                // An exception of the closing is kept as text instead of tearing through the modal
                // loop. The result then stays false, and the tests print erro_ to explain the
                // failure.
                try {
                    fechou = DialogosDoAtendimento::Fechamento(modo, l, esperado);
                } catch (const std::exception &e) {
                    erro_ = QString::fromUtf8(e.what());
                }
            },
            [&](T_fmDSPreVendasFechamento *f) {
                // Remembered for digita and pagaLinha, which get no window as a parameter. It
                // points at a live window only while acao runs, so those helpers must not be used
                // outside it.
                form_ = f;
                acao(f);
            });
        // Copied out after the window is gone. For a sale left pending this is the code under
        // which it was stored.
        if (lancamento) *lancamento = l;
        return fechou;
    }
    // Types into a box of the window and leaves it with Enter.
    void digita(QWidget *caixa, const QString &texto, int tecla = Qt::Key_Return)
    {
        // A disabled box takes no focus and the keys would land in another one, so this stops here
        // and names the box. The assertion leaves only this helper; the test itself goes on.
        ASSERT_TRUE(caixa->isEnabled()) << caixa->objectName().toStdString();
        caixa->setFocus(Qt::TabFocusReason);
        // Selecting the old content makes the typed text replace it. Without this, typing a value
        // into a box that already shows one would add to it.
        if (auto *ed = qobject_cast<QLineEdit *>(caixa)) ed->selectAll();
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(tecla);
        // Lets whatever the key posted to the event queue be handled before the caller looks at
        // fields or at the next box.
        QApplication::processEvents();
    }
    // Rows are counted from 1, as in the field names ValorPago1 and PlanoDePagamento1, while the
    // arrays of boxes start at 0. The plan comes first because the rules for the value depend on
    // it.
    void pagaLinha(int n, const QString &plano, const QString &valor)
    {
        digita(form_->edPlanoDePagamento[n - 1], plano);
        // Tab: Enter on the last box of the payment confirms the closing.
        digita(form_->edValorPago[n - 1], valor, Qt::Key_Tab);
    }

    // Null while a fiscal printer is installed; tests on that printer go through
    // ImpressoraDoCaixa::Global() instead.
    CaixaDoFechamento *caixa_ = nullptr;
    std::unique_ptr<SimuladorTEF> tef_;
    T_fmDSPreVendasFechamento *form_ = nullptr;
    QString fiscal_;
    // Text of the last exception caught by fecha. It is not cleared between calls, so in a test
    // that opens the window twice it can come from the earlier one.
    QString erro_;
    FuncoesInfo::TInfoTipoAtendimento tipoLido_;
    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
};

// Covers the load by itself. Two tabs of this station give three entries: entry 0 with code 0 is
// the launch to be created for the group, followed by the tabs in the order of their codes.
TEST_P(FechamentoTest, TwoTabsOfTwoCustomersLoadAsAGroupWithMergedLinesChargesAndAdvances)
{
    if (IsSkipped()) return;
    const qint32 cinco = aba(5, "40");
    // A second customer on purpose of the check below: when the tabs disagree, the group gets
    // customer 0 instead of either of them.
    const qint32 sete = aba(7, "41");
    aba(9, "40", 99);   // held by another station: not loaded
    const qint32 p1 = pedido(cinco, 7, 10);
    produto(p1, 1, 1, 2, "10.00");
    produto(p1, 2, 2, 0.5, "80.00");
    produto(p1, 3, 3, 1, "25.00", "25.0049");
    const qint32 p2 = pedido(sete, 8, 12);
    produto(p2, 1, 1, 1, "10.00");
    produto(p2, 2, 2, 0.25, "80.00");
    // Row numbers from 200 on are advances paid earlier, not payments of the closing. That is why
    // this 5 is expected in Adiantamento.
    conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) VALUES "
                      "(:L, 201, 1, 5)"),
                   {sete});
    conn().Execute(u8("UPDATE Lançamentos SET Abatimento = 5 WHERE Código = :L"), {cinco});

    const TCarga c = CarregaLancamentos(70);
    ASSERT_EQ(c.Lancamentos.size(), 3);
    EXPECT_EQ(c.Lancamentos.at(0).Codigo, 0);
    EXPECT_EQ(c.Lancamentos.at(1).Codigo, cinco);
    EXPECT_EQ(c.Lancamentos.at(2).Codigo, sete);
    EXPECT_EQ(c.Cliente, 0);
    EXPECT_TRUE(c.Titulo.startsWith(u"Fechamento: "_s)) << c.Titulo.toStdString();
    // The title names both tabs, divided by a single semicolon; a second one would mean that the
    // tab held by connection 99 had slipped in.
    EXPECT_EQ(c.Titulo.count(u';'), 1) << c.Titulo.toStdString();
    // 2 + 1 beers merged, the weighed lines apart in round order
    QStringList itens;
    for (const TItem &i : c.Itens) itens << mostraGrupo(i);
    EXPECT_EQ(itens, (QStringList{u"0/0 1 3x10=30"_s, u"0/0 3 1x25=25.0049"_s, QStringLiteral("%1/2 2 0.5x80=40").arg(p1),
                                  QStringLiteral("%1/2 2 0.25x80=20").arg(p2)}));
    // 25.0049 counts as 25.00 in the tab's value
    EXPECT_EQ(c.Lancamentos.at(1).ValorDoLancamento, emReais("85.00"));
    EXPECT_EQ(c.Abatimento, emReais("5"));
    EXPECT_EQ(c.Adiantamento, emReais("5"));
    EXPECT_EQ(c.Pedidos.size(), 2);
    EXPECT_EQ(c.Garcons, (QStringList{u"CARLOS SOUZA"_s, u"ANA LIMA"_s}));
    // The rounds carry 10 and 12, and the load settles on one percentage for the whole group, here
    // 12.
    EXPECT_DOUBLE_EQ(c.PercentualDaTaxaDeServico, 12);
}

// A single tab needs no group entry, so the list holds just the tab, with its own customer. The
// check-in asks for 30 + 10 = 40 and 25 was consumed, so 15 is added and the tab's total becomes
// exactly 40.
TEST_P(FechamentoTest, ACheckInAddsWhatTheMinimumConsumptionStillLacks)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(5, "40", 70, 64, 1);
    produto(pedido(mesa), 1, 3, 1, "25.00");
    const TCarga c = CarregaLancamentos(70);
    ASSERT_EQ(c.Lancamentos.size(), 1);
    EXPECT_EQ(c.Cliente, 40);
    EXPECT_EQ(c.Consumacao, emReais("15"));
    EXPECT_EQ(c.Lancamentos.first().ValorTotal, emReais("40"));
}

// ---------------------------------------------------------------------------------------------
// The writes

TEST_P(FechamentoTest, AGroupIsOneNewLaunchWithThePaymentsAndTheTabsPointToIt)
{
    if (IsSkipped()) return;
    const qint32 cinco = aba(5);
    const qint32 sete = aba(7);
    produto(pedido(cinco), 1, 1, 2, "10.00");
    produto(pedido(sete), 1, 3, 1, "25.00");
    // Not const, and loaded instead of built by hand, because Grava checks the database against
    // what was loaded: the tabs and rounds in g have to be the ones the station saw.
    TCarga c = CarregaLancamentos(70);
    TGravacao g;
    g.Lancamentos = c.Lancamentos;
    g.Agrupa = true;
    g.Pedidos = c.Pedidos;
    g.Conexao = 70;
    g.Entrega = TDateTime::encode(2026, 12, 15, 14, 0);
    // Entry 0 is the group. Its code is still 0, and Grava fills it in when it creates the launch;
    // that is how the test learns the new code further down. The reference points into the list,
    // so nothing may be added to the list while it is in use.
    FuncoesGrava::TInfoLancamento &e0 = g.Lancamentos[0];
    e0.Tipo = 16;
    e0.Status = 8;
    e0.Unidade = 1;
    e0.Cliente = u"0"_s;
    e0.Historico = u"1.01"_s;
    e0.DataDeEmissao = TDateTime::encode(2026, 12, 15, 14, 0);
    e0.ConexaoDaEmissao = 70;
    // 2 x 10.00 from one tab and 25.00 from the other make 45. Slot 0 of the array is stored as
    // row 1, as the expected "1:1=45" shows. The payment sits on the group only; the tabs carry
    // none.
    e0.Planos[0] = {0, 1, emReais("45")};
    e0.RegravarPlanos = true;
    for (int i = 1; i < 3; ++i) {
        // The closing bits are added with OR so that the bits the tab already had survive: 64 must
        // still be there at the end.
        g.Lancamentos[i].Status |= 0x300;
        g.Lancamentos[i].DataDeEmissao = e0.DataDeEmissao;
        g.Lancamentos[i].ConexaoDaEmissao = 70;
    }
    ASSERT_NO_THROW(Grava(g));
    const qint32 grupo = g.Lancamentos.first().Codigo;
    ASSERT_GT(grupo, 0);
    EXPECT_EQ(coluna(grupo, "Status").toInt(), 8);
    EXPECT_EQ(coluna(grupo, "Tipo").toInt(), 16);
    EXPECT_EQ(pagamentos(grupo), QStringList{u"1:1=45"_s});
    // Each tab points to the group through LançamentoOrigem, which is what joins the closed tables
    // to the one launch that was paid.
    for (qint32 aba : {cinco, sete}) {
        EXPECT_EQ(coluna(aba, "LançamentoOrigem").toInt(), grupo);
        EXPECT_FALSE(coluna(aba, "DataDeEmissão").isNull());
        EXPECT_EQ(coluna(aba, "Status").toInt(), 64 | 0x300);
    }
    // Closing also stamps the delivery date on the rounds. Not one may be left without it, in
    // either tab.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Pedidos WHERE DataDaEntrega IS NULL"), 0);
}

// The load and the write are two moments, and another station may act between them. Case 0 moves
// the tab's mark to connection 99; case 1 adds a round that was not loaded and so would be closed
// without being charged. Both must be refused with the same message.
TEST_P(FechamentoTest, ATabHeldByAnotherConnectionOrWithARoundNotLoadedIsAConflictAndNothingStays)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 2, "10.00");
    for (int caso = 0; caso < 2; ++caso) {
        SCOPED_TRACE(caso);
        TCarga c = CarregaLancamentos(70);
        ASSERT_EQ(c.Lancamentos.size(), 1);
        qint32 outro = 0;
        if (caso == 0) {
            conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 99 WHERE Código = :L"), {mesa});
        } else {
            outro = pedido(mesa);
            produto(outro, 1, 3, 1, "25.00");
        }
        TGravacao g;
        g.Lancamentos = c.Lancamentos;
        g.Pedidos = c.Pedidos;
        g.Conexao = 70;
        g.Lancamentos[0].Status |= 0x300;
        g.Lancamentos[0].DataDeEmissao = TDateTime::encode(2026, 12, 15, 14, 0);
        g.Lancamentos[0].Planos[0] = {0, 1, emReais("20")};
        g.Lancamentos[0].RegravarPlanos = true;
        // An account goes along, so the check afterwards proves that the rollback covers accounts
        // as well as payments, the tab and its rounds.
        FuncoesGrava::TInfoConta conta;
        conta.Natureza = 1;
        conta.FormaDePagamento = 1;
        conta.ValorDaConta = emReais("20");
        conta.DataDeVencimento = g.Lancamentos[0].DataDeEmissao;
        g.Contas = {conta};
        EXPECT_TRUE(falhaDe([&] { Grava(g); }).contains(u"*Lançamento modificado por outra conexão"_s));
        // The write is all or nothing: after the refusal no emission date, account, payment or
        // delivery date may remain from it.
        EXPECT_TRUE(coluna(mesa, "DataDeEmissão").isNull());
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Contas"), 0);
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento"), 0);
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Pedidos WHERE DataDaEntrega IS NOT NULL"), 0);
        // Takes the mark back after case 0, as case 1 starts by loading the tab for connection 70
        // again.
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 70 WHERE Código = :L"), {mesa});
    }
}

// ---------------------------------------------------------------------------------------------
// The window

TEST_P(FechamentoTest, CashAboveTheTotalStoresTheTotalAndShowsTheChange)
{
    if (IsSkipped()) return;
    // Ten items at 10.00 make 100, and the round's 10 % adds 10, which matches the 110 passed as
    // the expected value; so no question about conflicting values appears before the window.
    const qint32 mesa = aba(5, "40");
    produto(pedido(mesa, 7, 10), 1, 1, 10, "10.00");
    // 100.00 of items and the waiter's 10 % service charge
    const bool fechou = fecha(0, emReais("110"), [&](T_fmDSPreVendasFechamento *f) {
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Total"_s)->AsCurrency(), emReais("110"));
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Cliente"_s)->AsString(), u"40"_s);
        pagaLinha(1, u"1"_s, u"150"_s);
        // 150 tendered less 110 due. The label switches between "Troco:" and "Falta:" with the
        // sign of this difference.
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Troco"_s)->AsCurrency(), emReais("40"));
        EXPECT_EQ(f->lbTroco->text(), u"Troco:"_s);
        // in the payment the totals stand out, the change in red while there is change
        EXPECT_EQ(f->edTotal->palette().color(QPalette::Base), QColor(0, 0, 128));
        EXPECT_EQ(f->edTroco->palette().color(QPalette::Base), QColor(255, 0, 0));
        f->buOK->click();
    });
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    EXPECT_FALSE(coluna(mesa, "DataDeEmissão").isNull());
    EXPECT_EQ(coluna(mesa, "Status").toInt(), 64 | 0x300);
    // Only what stays in the drawer is stored: 150 - 40 = 110. The change is on the screen but not
    // in the payment row.
    EXPECT_EQ(pagamentos(mesa), QStringList{u"1:1=110"_s});
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(mesa, "Encargos")), emReais("10"));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Contas WHERE Lançamento = :L", {mesa}), 1);
    ASSERT_EQ(caixa_->documentos.size(), 1);
    // With a single tab there is no group, so the receipt carries the code of the tab itself.
    EXPECT_EQ(caixa_->documentos.first().Lancamento, mesa);
    EXPECT_TRUE(caixa_->documentos.first().Corpo.contains(u"CARLOS SOUZA"_s)) << caixa_->documentos.first().Corpo.toStdString();
}

// A table nobody named has customer 0, which the register need not have as a row.
TEST_P(FechamentoTest, ATabWithoutCustomerClosesWhereTheRegisterHasNoCustomerZero)
{
    if (IsSkipped()) return;
    // SetUp created this row; without it, a lookup of customer 0 finds nothing, and the closing
    // has to accept that without showing a message.
    conn().Execute(u8("DELETE FROM Clientes WHERE Código = 0"));
    const qint32 mesa = aba(5, "0");
    produto(pedido(mesa, 7, 10), 1, 1, 10, "10.00");
    const bool fechou = fecha(0, emReais("110"), [&](T_fmDSPreVendasFechamento *f) {
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Cliente"_s)->AsString(), u"0"_s);
        pagaLinha(1, u"1"_s, u"110"_s);
        f->buOK->click();
    });
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    EXPECT_EQ(boxes().texts(), QStringList());
    EXPECT_FALSE(coluna(mesa, "DataDeEmissão").isNull());
    EXPECT_EQ(pagamentos(mesa), QStringList{u"1:1=110"_s});
}

// Plan 4 is cash without service and plan 3 a card. Against a total of 100, 30 + 80 is 10 too
// much, and that change may come only from the cash: 20 and 80 are stored.
TEST_P(FechamentoTest, CashThenCardStoresTheCashLessTheChangeAndAPlanWithoutServiceDropsIt)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 10, "10.00");
    const bool fechou = fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        pagaLinha(1, u"4"_s, u"30"_s);
        // After 30 of 100, 70 is still missing, and that is also what opens the second payment
        // row.
        EXPECT_EQ(f->lbTroco->text(), u"Falta:"_s);
        ASSERT_TRUE(f->edPlanoDePagamento[1]->isEnabled());
        pagaLinha(2, u"3"_s, u"80"_s);
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Troco"_s)->AsCurrency(), emReais("10"));
        f->buOK->click();
    });
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    EXPECT_EQ(pagamentos(mesa), (QStringList{u"1:4=20"_s, u"2:3=80"_s}));
    // Bit 64, which aba had set, is gone and only the closing bits remain: the plan without
    // service has taken the service charge off the tab, in line with the charges of zero.
    EXPECT_EQ(coluna(mesa, "Status").toInt(), 0x300);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(mesa, "Encargos")), Currency());
}

// The screen believed 50.00 and the tab adds up to 49.98. The question comes before the window
// opens, which is why this test calls Fechamento directly, with the answer prepared beforehand;
// the refusal leaves the tab open.
TEST_P(FechamentoTest, AConflictWithTheScreensTotalAsksAndNoEndsTheClosing)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 1, "49.98");
    boxes().answer(Funcoes::IDNO);
    qint32 l = 0;
    EXPECT_FALSE(fmDSPreVendasFechamento::Fechamento(0, l, emReais("50")));
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text,
              u"Desculpe, não é recomendável fechar esta conta pois há conflito de valores.\r\n\r\nContinuar?"_s);
    EXPECT_TRUE(coluna(mesa, "DataDeEmissão").isNull());
}

// Mode 1 is a counter sale, which starts empty and gets its lines typed. Plan -1 leaves it
// pending, and the code of the stored sale comes back through the second parameter.
TEST_P(FechamentoTest, APendingCounterSaleIsStoredOpenAndItsCodeReturned)
{
    if (IsSkipped()) return;
    qint32 codigo = 0;
    const bool fechou = fecha(
        1, Currency(),
        [&](T_fmDSPreVendasFechamento *f) {
            f->edProduto->setFocus(Qt::TabFocusReason);
            // Entering the box may already have put the grid into insertion, so a new line is
            // started only when that has not happened. The focus is then set again, for the keys
            // must land in the product box.
            if (f->tbProdutos->State() != dsInsert) f->tbProdutos->Insert();
            f->edProduto->setFocus(Qt::TabFocusReason);
            // "2*1" is quantity times product: two units of product 1 at 10.00. Enter accepts the
            // product, and Down leaves the line, which stores it and lets the total reach 20.
            Teclado::DigitaTeclas(u"2*1"_s);
            Teclado::Pressiona(Qt::Key_Return);
            Teclado::Pressiona(Qt::Key_Down);
            EXPECT_EQ(f->tbPedidos->FieldByName(u"Total"_s)->AsCurrency(), emReais("20"));
            digita(f->edPlanoDePagamento[0], u"-1"_s, Qt::Key_Tab);
            digita(f->edMemorando, u"MESA DO FUNDO"_s, Qt::Key_Tab);
            EXPECT_EQ(f->tbPedidos->FieldByName(u"Memorando"_s)->AsString(), u"MESA DO FUNDO"_s)
                << boxes().texts().join(u" | "_s).toStdString();
            f->buOK->click();
            // The sale was stored by OK; Cancel then closes the window that stands ready for the
            // next one. The result is still true because something was stored.
            f->buCancelar->click();
        },
        &codigo);
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    ASSERT_GT(codigo, 0);
    // Status 0 and no emission date are what keeps the sale open, so that it can be closed later
    // like a tab.
    EXPECT_EQ(coluna(codigo, "Status").toInt(), 0);
    EXPECT_TRUE(coluna(codigo, "DataDeEmissão").isNull());
    EXPECT_EQ(coluna(codigo, "Memorando").toString(), u"MESA DO FUNDO"_s);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(codigo, "ValorDoLançamento")), emReais("20"));
    ASSERT_EQ(caixa_->documentos.size(), 1);
    // 122 is 2 + 8 + 16 + 32 + 64. The comparison asks for all five bits and says nothing about
    // the others; a plain test for non-zero would pass with just one.
    EXPECT_EQ(caixa_->documentos.first().Opcoes & 122, 122);
}

TEST_P(FechamentoTest, ARestaurantFiscalPrinterRefusesTwoTabsBeforeAnyCoupon)
{
    if (IsSkipped()) return;
    fiscal(2);
    produto(pedido(aba(5)), 1, 1, 1, "10.00");
    produto(pedido(aba(7)), 1, 1, 1, "10.00");
    auto *caixa = ImpressoraDoCaixa::Global();
    ASSERT_NE(caixa, nullptr);
    // The coupon counter is read before and after. If it does not move and no coupon is open, the
    // refusal came before any command that would have left a cancelled coupon on the printer.
    const qint32 antes = caixa->NumeroDoCupom(true);
    qint32 l = 0;
    EXPECT_EQ(falhaDe([&] { fmDSPreVendasFechamento::Fechamento(0, l, Currency()); }),
              u"Desculpe, é impossível o fechamento de vários atendimentos em uma impressora fiscal de restaurante."_s);
    EXPECT_EQ(caixa->NumeroDoCupom(true), antes);
    EXPECT_FALSE(caixa->Estado & edAberto);
}

TEST_P(FechamentoTest, OnAFiscalPrinterTheFirstValuePaysTheCouponAndTheLaunchIsRecordedWithTheSale)
{
    if (IsSkipped()) return;
    fiscal(1);
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 10, "10.00");
    QStringList estados;
    // The step "Cupom" comes after the launch was noted in the coupon's state. Reading the setting
    // inside the hook shows what is recorded at that moment, whatever later steps write over it.
    PassoDoFechamento = [&](const QString &passo) {
        if (passo == u"Cupom") estados << Funcoes::ReadSystemConfig(1, Funcoes::SC_CONFIGURACOES, u"CF"_s, QString());
    };
    const bool fechou = fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        auto *caixa = ImpressoraDoCaixa::Global();
        // The coupon is already open when the window appears: the tab's lines are sold on the
        // device during the load and not at the confirmation.
        EXPECT_TRUE(caixa->Estado & edAberto);
        pagaLinha(1, u"1"_s, u"60"_s);
        // The first value typed totals the coupon. From then on nothing that would alter the total
        // or a registered payment can be accepted, as the printer cannot take it back.
        EXPECT_TRUE(caixa->Estado & edTotalizado);
        // The row registered on the coupon is locked, and its plan refused.
        EXPECT_FALSE(f->edPlanoDePagamento[0]->isEnabled());
        EXPECT_FALSE(f->edValorPago[0]->isEnabled());
        EXPECT_EQ(falhaDe([&] { f->tbPedidos->FieldByName(u"PlanoDePagamento1"_s)->SetAsInteger(3); }),
                  u"Desculpe, o cupom fiscal já foi totalizado."_s);
        // The remaining 40 goes into the second row. Together with the locked 60 it reaches the
        // 100 of the coupon, and both rows are stored as typed.
        pagaLinha(2, u"1"_s, u"40"_s);
        f->buOK->click();
    });
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    EXPECT_EQ(pagamentos(mesa), (QStringList{u"1:1=60"_s, u"2:1=40"_s}));
    ASSERT_EQ(estados.size(), 1);
    EXPECT_TRUE(estados.first().contains(u"Lancamento="_s + QString::number(mesa))) << estados.first().toStdString();
}

// The program stopped between the closing's commit and the coupon's end (or just before that
// commit): the next start of the fiscal printer finds the coupon's state as the database does.
TEST_P(FechamentoTest, AfterAStopAroundTheCommitTheNextStartUndoesAStoredClosingOrOnlyTheCoupon)
{
    if (IsSkipped()) return;
    // false stops before the commit, so the database has nothing and only the coupon must go; true
    // stops after it, so the stored closing has to be undone too. Each pass uses a tab of its own.
    for (const bool gravado : {false, true}) {
        SCOPED_TRACE(gravado);
        fiscal(1);
        auto *caixa = ImpressoraDoCaixa::Global();
        const qint32 mesa = aba(gravado ? 7 : 5);
        produto(pedido(mesa), 1, 1, 2, "10.00");
        TCarga c = CarregaLancamentos(70);
        ASSERT_EQ(c.Lancamentos.size(), 1);
        // The device is driven by hand here, in the order it demands: open, sell, total, pay.
        // After the payment only the end of the coupon is missing, the state in which the stop
        // happens.
        caixa->AbreDocumento(tdVenda, odRegistrar, 0, 0, true);
        TImpProduto chope;
        chope.Produto = 1;
        chope.Descricao = u"CHOPE"_s;
        chope.Preco = emReais("10");
        chope.Tributacao = u"I"_s;
        chope.QDE = 2;
        caixa->VendeItem(chope);
        caixa->Totaliza(0, emReais("20"), {}, {}, {}, {}, 0, {}, {});
        caixa->EfetuaPagamento({0, 1, emReais("20"), 0, 0});

        TGravacao g;
        g.Lancamentos = c.Lancamentos;
        g.Pedidos = c.Pedidos;
        g.Conexao = 70;
        FuncoesGrava::TInfoLancamento &l = g.Lancamentos[0];
        l.Status |= 0x300;
        // The coupon's number goes into the launch, which ties the stored sale to its paper
        // document.
        l.NF = caixa->NumeroDoCupom(false);
        l.DataDeEmissao = TDateTime::now();
        l.ConexaoDaEmissao = 70;
        l.Planos[0] = {0, 1, emReais("20")};
        l.RegravarPlanos = true;
        FuncoesGrava::TInfoConta conta;
        conta.Natureza = 1;
        conta.SP = 1;
        conta.FormaDePagamento = 1;
        conta.ValorDaConta = emReais("20");
        conta.DataDeVencimento = l.DataDeEmissao;
        g.Contas = {conta};
        // Runs inside the write, just before the commit, so the launch noted in the coupon's state
        // and the closing itself take effect together. The next start relies on this note to know
        // which launch belongs to the unfinished coupon.
        g.AntesDoCommit = [caixa](qint32 Lancamento) { caixa->RegistraLancamentoDoCupom(Lancamento); };
        // Not derived from std::exception, so a handler for ordinary errors does not take it for a
        // failed statement; it passes through Grava and arrives here as the stop it stands for.
        struct Parada {};
        PassoDoFechamento = [&](const QString &passo) {
            if ((gravado && passo == u"Commit") || (!gravado && passo == u"Cupom")) throw Parada{};
        };
        EXPECT_THROW(Grava(g), Parada);
        // Cleared at once, because the hook refers to gravado and would otherwise throw again
        // during the next start.
        PassoDoFechamento = {};
        // Shows that the two passes really stopped on different sides of the commit: an emission
        // date exists only in the pass stopped after it.
        EXPECT_EQ(coluna(mesa, "DataDeEmissão").isNull(), !gravado);

        // The next start.
        fiscal(1);
        // After the new start both passes must look alike: the tab is open again, without payments
        // of the closing (rows below 200, as advances stay) and without accounts in force
        // (Natureza other than 0).
        EXPECT_TRUE(coluna(mesa, "DataDeEmissão").isNull());
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = :L) AND (SP < 200)", {mesa}), 0);
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Contas WHERE (Lançamento = :L) AND (Natureza <> 0)", {mesa}), 0);
        const QString estado = Funcoes::ReadSystemConfig(1, Funcoes::SC_CONFIGURACOES, u"CF"_s, QString());
        EXPECT_TRUE(estado.contains(u"Status=2"_s) || estado.contains(u"Status=3"_s)) << estado.toStdString();
        // Releases the tab so that the next pass, which expects exactly one tab of connection 70,
        // does not load this one too.
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {mesa});
    }
}

TEST_P(FechamentoTest, ASecondOkAfterAFailedReceiptPrintsOnlyTheReceipt)
{
    if (IsSkipped()) return;
    // The receipt is printed after the sale is stored. With the printer failing at that point, the
    // window stays open with a sale that already exists and must not be stored twice.
    caixa_->falhar = true;
    const bool fechou = fecha(1, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        f->edProduto->setFocus(Qt::TabFocusReason);
        if (f->tbProdutos->State() != dsInsert) f->tbProdutos->Insert();
        f->edProduto->setFocus(Qt::TabFocusReason);
        Teclado::DigitaTeclas(u"3*1"_s);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
        pagaLinha(1, u"1"_s, u"50"_s);
        f->buOK->click();
        EXPECT_TRUE(boxes().texts().join(u"|"_s).contains(u"Impressora sem papel."_s)) << boxes().texts().join(u"|"_s).toStdString();
        // The launch is there after the first OK in spite of the error; the same count after the
        // second OK shows that this one only repeated the printing.
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos"), 1);
        caixa_->falhar = false;
        f->buOK->click();
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos"), 1);
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Contas"), 1);
        f->buCancelar->click();
    });
    EXPECT_TRUE(fechou) << erro_.toStdString();
    // Two attempts, the failed one included, because the test's printer notes a document before it
    // fails. Both belong to the same sale.
    ASSERT_EQ(caixa_->documentos.size(), 2);
    const qint32 venda = numero("SELECT MAX(Código) FROM Lançamentos");
    EXPECT_EQ(caixa_->documentos.last().Lancamento, venda);
    EXPECT_EQ(coluna(venda, "Status").toInt(), 0x404);
    // Three units at 10.00, paid with 50 in cash: 30 is stored and 20 goes back as change.
    EXPECT_EQ(pagamentos(venda), QStringList{u"1:1=30"_s});
    // the change voucher: cash gives change, nothing is owed back in a voucher
    EXPECT_TRUE(Funcoes::VarAsCurrency(coluna(venda, "ContraVale")).isZero());
}

// A discount needs an authorisation, and its audit row belongs to the same write as the sale. The
// first pass makes that write fail at the step "Auditoria", the second lets it through; the counts
// of 0 and then 1 show that the failed pass left neither a sale nor an audit row.
TEST_P(FechamentoTest, AnAuthorisedDiscountIsAuditedWithTheSaleAndNotWithoutIt)
{
    if (IsSkipped()) return;
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u"PermitirDescontos"_s, 1);
    Funcoes::ResetConfig();
    QStringList pedidas;
    // Stands in for the password window: it notes what was asked, fills in the authorisation as a
    // manager would, with the reason added to the message, and grants it.
    fmDLSenha::SetSabeDaSenha([&](const QString &local, const QString &procedimento, const QString &mensagem,
                                  const QString &direito, fmDLSenha::TAutorizacao &a) {
        pedidas << local + u'/' + procedimento + u'/' + direito + u'/' + mensagem;
        a.Local = local;
        a.Procedimento = procedimento;
        a.Usuario = u"GERENTE"_s;
        a.Mensagem = mensagem + u"\r\nMotivo: CLIENTE ANTIGO"_s;
        return true;
    });
    for (const bool falha : {true, false}) {
        SCOPED_TRACE(falha);
        // a failing write leaves no audit row behind
        PassoDoFechamento = [falha](const QString &passo) {
            if (falha && passo == u"Auditoria") throw Exception(u"Falha simulada."_s);
        };
        fecha(1, Currency(), [&](T_fmDSPreVendasFechamento *f) {
            f->edProduto->setFocus(Qt::TabFocusReason);
            if (f->tbProdutos->State() != dsInsert) f->tbProdutos->Insert();
            f->edProduto->setFocus(Qt::TabFocusReason);
            Teclado::DigitaTeclas(u"3*1"_s);
            Teclado::Pressiona(Qt::Key_Return);
            Teclado::Pressiona(Qt::Key_Down);
            // The box for the amount opens only after the percentage was authorised, so the test
            // has to type the percentage first.
            EXPECT_FALSE(f->edDesconto->isEnabled());
            // 10 % of 30.00 fills in 3.00. Typing 4 over the amount then works backwards: 4 of 30
            // is 13.333..., cut to 13.33, and the total becomes 26.
            digita(f->edDescontoPercentual, u"10"_s, Qt::Key_Tab);
            EXPECT_EQ(f->tbPedidos->FieldByName(u"Descontos"_s)->AsCurrency(), emReais("3"));
            EXPECT_TRUE(f->edDesconto->isEnabled());
            digita(f->edDesconto, u"4"_s, Qt::Key_Tab);
            EXPECT_DOUBLE_EQ(f->tbPedidos->FieldByName(u"DescontoPercentual"_s)->AsFloat(), 13.33);
            EXPECT_EQ(f->tbPedidos->FieldByName(u"Total"_s)->AsCurrency(), emReais("26"));
            pagaLinha(1, u"1"_s, u"26"_s);
            f->buOK->click();
            f->buCancelar->click();
            // The second click is made only if the window is still open, since the first does not
            // close it in every state the two passes leave behind.
            if (f->isVisible()) f->buCancelar->click();
        });
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Desconto'"), falha ? 0 : 1);
        EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos"), falha ? 0 : 1);
    }
    ASSERT_FALSE(pedidas.isEmpty());
    EXPECT_TRUE(pedidas.last().startsWith(u"Lançamentos/Desconto/opVendasDsc/Desconto: "_s)) << pedidas.last().toStdString();
}

// Product 1 is on the coupon twice, as item 1 from the tab and as item 3 typed in the window.
// Deleting the typed line has to cancel item 3; a search by product would have hit item 1.
TEST_P(FechamentoTest, DeletingALineTypedWhileClosingCancelsItsOwnCouponItem)
{
    if (IsSkipped()) return;
    fiscal(1);
    const qint32 mesa = aba(5);
    const qint32 p = pedido(mesa);
    produto(p, 1, 1, 2, "10.00");
    produto(p, 2, 3, 1, "25.00");
    fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        auto *caixa = ImpressoraDoCaixa::Global();
        // The tab's two lines were sold on the coupon during the load, so the line typed next
        // becomes item 3.
        ASSERT_EQ(caixa->ContadorDeItens, 2);
        f->edProduto->setFocus(Qt::TabFocusReason);
        if (f->tbProdutos->State() != dsInsert) f->cgProdutos->DoKey(gkInsert);
        f->edProduto->setFocus(Qt::TabFocusReason);
        Teclado::DigitaTeclas(u"1*1"_s);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
        ASSERT_EQ(caixa->ContadorDeItens, 3);
        // Leaves the empty line that Down has opened, so the search below starts from a grid that
        // is only being browsed.
        if (f->tbProdutos->State() == dsInsert) f->tbProdutos->Cancel();
        // The line typed here belongs to no stored round and so has Pedido 0, which is how it is
        // found again.
        ASSERT_TRUE(f->tbProdutos->Locate(u"Pedido"_s, 0));
        f->edProduto->setFocus(Qt::TabFocusReason);
        // Prepared before the key is pressed, because the question about deleting is modal and
        // would otherwise wait for an answer.
        boxes().answer(Funcoes::IDYES);
        Teclado::Pressiona(Qt::Key_Delete, Qt::ControlModifier);
        QStringList cancelados;
        for (const TImpProduto &i : caixa->Itens)
            if (i.Cancelado) cancelados << QString::number(i.Item);
        EXPECT_EQ(cancelados, QStringList{u"3"_s}) << boxes().texts().join(u"|"_s).toStdString();
        f->buCancelar->click();
    });
    EXPECT_TRUE(coluna(mesa, "DataDeEmissão").isNull());
}

TEST_P(FechamentoTest, ACardPaidBeyondTheTotalLeavesAChangeVoucherPrintedAfterTheReceipt)
{
    if (IsSkipped()) return;
    // The printed text is compared whole, date and time included, so both the text printer and the
    // cash routines get the same fixed clock.
    const TDateTime noite = TDateTime::encode(2026, 12, 15, 21, 30);
    ImpressoraDoCaixaTexto::SetRelogio([noite] { return noite; });
    FuncoesCaixa::SetRelogio([noite] { return noite; });
    // Puts the clocks back when the test ends in any way, including an assertion that leaves it
    // early; otherwise later tests would print with this evening's date.
    struct Volta {
        ~Volta()
        {
            ImpressoraDoCaixaTexto::SetRelogio({});
            FuncoesCaixa::SetRelogio({});
        }
    } volta;
    const bool fechou = fecha(1, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        f->edProduto->setFocus(Qt::TabFocusReason);
        if (f->tbProdutos->State() != dsInsert) f->tbProdutos->Insert();
        f->edProduto->setFocus(Qt::TabFocusReason);
        Teclado::DigitaTeclas(u"3*1"_s);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
        pagaLinha(1, u"3"_s, u"50"_s);
        f->buOK->click();
        f->buCancelar->click();
    });
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    const qint32 venda = numero("SELECT MAX(Código) FROM Lançamentos");
    // The card form gives no change, so the 50 paid for a sale of 30 leaves 20 as a voucher, while
    // the total stored for the sale is the 50 that was really charged.
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(venda, "ContraVale")), emReais("20"));
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(venda, "ValorTotal")), emReais("50"));
    QFile f(spool_.Pasta() + u"/caixa.prn"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList impresso = QString::fromLatin1(f.readAll()).split(u"\r\n"_s);
    while (!impresso.isEmpty() && impresso.last().isEmpty()) impresso.removeLast();
    // The heading line holds the printer's session 5 and the connection 70. It is the same on both
    // documents because the clock stands still.
    const QString sessao = u"   0000005 0000070    0 15/12/2026 21:30"_s;
    // Two complete documents in one file: the receipt first, then the voucher with the amount in
    // words and a line to sign. The running numbers 1 and 2 at their ends prove the order.
    EXPECT_EQ(impresso, (QStringList{
                            u"MATRIZ"_s, sessao,
                            u"             BALCAO: "_s + Funcoes::MultID(venda) + u"             "_s,
                            QString(40, u'-'), u"Emissao....: 15/12/2026 21:30"_s, QString(40, u'-'),
                            u"Produto      QDE     Preco    Prco Total"_s, QString(40, u'-'),
                            u"0001 CHOPE        3     10,00      30,00"_s, QString(40, u'-'),
                            u"Total:                      R$     30,00"_s,
                            u"VISA:                              50,00"_s, QString(40, u'-'),
                            u"          DOCUMENTO NAO FISCAL          "_s,
                            u"ID:0000001 >>>>>> GestaoBar 0.1.0<<<<<<<"_s, QString(40, u'='),
                            u"MATRIZ"_s, sessao,
                            u"          CONTRA-VALE: "_s + Funcoes::MultID(venda) + u"           "_s,
                            QString(40, u'-'),
                            u"Valor do Contra-Vale: R$ 20,00 (Vinte Reais)"_s, u" "_s, u" "_s, u" "_s,
                            u"          ______________________________"_s,
                            u"                      MARIA             "_s,
                            u"ID:0000002 >>>>>> GestaoBar 0.1.0<<<<<<<"_s, QString(40, u'='),
                        }))
        << impresso.join(u'\n').toStdString();
}

TEST_P(FechamentoTest, WithCardsThroughTefARowThatPaysTheRestConfirmsAtOnceAndOthersAreRefused)
{
    if (IsSkipped()) return;
    // Only the plan and the setting are prepared, without the simulated manager: this test is
    // about which card rows the window accepts, on the text printer.
    conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento, Natureza, Parcelas, "
                      "Comissionado, TEF) VALUES (5, 'VISA TEF', 1, 3, 1, 1, 1, 1)"));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"TEF"_s, 1);
    Funcoes::ResetConfig();
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 10, "10.00");
    const bool fechou = fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        // Against a total of 100, 60 leaves a rest that nothing could follow and 120 would need
        // change. Both are refused as soon as the value is left, with one message, and the field
        // goes back to empty.
        for (const char *valor : {"60", "120"}) {
            boxes().clear();
            pagaLinha(1, u"5"_s, QString::fromUtf8(valor));
            EXPECT_TRUE(f->tbPedidos->FieldByName(u"ValorPago1"_s)->IsNull()) << valor;
            ASSERT_EQ(boxes().shown().size(), 1) << valor;
            EXPECT_EQ(boxes().last().text, QString::fromUtf8(valor) == u"60"
                                               ? u"Desculpe, o valor informado não cobre o total da venda."_s
                                               : u"Desculpe, não é permitido troco para transações TEF."_s);
            // If the refused box has kept the focus, Escape drops the text still in it before the
            // next value is tried.
            if (f->edValorPago[0]->hasFocus()) Teclado::Pressiona(Qt::Key_Escape);
        }
        boxes().clear();
        // The first row is typed again from the plan on, now as 30 in cash. The card then pays
        // exactly the remaining 70, which satisfies the rules and confirms the closing without a
        // click on OK.
        digita(f->edPlanoDePagamento[0], u"1"_s);
        digita(f->edValorPago[0], u"30"_s, Qt::Key_Tab);
        pagaLinha(2, u"5"_s, u"70"_s);
        // nothing more to press: the card row confirmed the closing
        QTest::qWait(50);
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    EXPECT_EQ(pagamentos(mesa), (QStringList{u"1:1=30"_s, u"2:5=70"_s}));
}

// On the fiscal printer the card is asked for when its row's value is typed, paid on the
// coupon, and confirmed with the manager only once the coupon is printed.
TEST_P(FechamentoTest, ACardOnAFiscalCouponIsConfirmedOnlyAfterTheCouponIsPrinted)
{
    if (IsSkipped()) return;
    fiscal(1);
    SimuladorTEF &sim = comTEF();
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 10, "10.00");
    QMap<QString, QStringList> vistos;
    // Keeps, for each step, what the manager had been asked by then. The lists compared at the end
    // are thus pictures taken during the closing and not only its final state.
    PassoDoFechamento = [&](const QString &passo) { vistos[passo] = operacoesTEF(sim); };
    const bool fechou = fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        pagaLinha(1, u"5"_s, u"100"_s);
        // the card row paid the whole: the closing confirmed itself
        EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }, 10000));
    });
    // The hook refers to two locals of this test and is not needed once the window has closed.
    PassoDoFechamento = {};
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    // The order that protects the customer: the card is requested before its payment is
    // registered, the commit still sees it unconfirmed, and the confirmation CNF appears only by
    // the step that ends the coupon. A stop before that point can still undo the card.
    EXPECT_EQ(vistos.value(u"Pagamento 1"_s), QStringList{u"CRT"_s});
    EXPECT_EQ(vistos.value(u"Commit"_s), QStringList{u"CRT"_s});
    EXPECT_EQ(vistos.value(u"FechaCupom"_s), (QStringList{u"CRT"_s, u"CNF"_s}));
    EXPECT_EQ(operacoesTEF(sim), (QStringList{u"CRT"_s, u"CNF"_s}));
    EXPECT_EQ(pagamentos(mesa), QStringList{u"1:5=100"_s});
    // The account of the sale must have a card entry with its TEF data, as this is what links the
    // stored sale to the card transaction.
    EXPECT_GT(numero("SELECT COUNT(*) FROM Contas C INNER JOIN Contas_CC CC ON CC.Conta = C.Código "
                     "WHERE (C.Lançamento = :L) AND (CC.TEF IS NOT NULL)",
                     {mesa}),
              0);
    const QString estado = Funcoes::ReadSystemConfig(1, Funcoes::SC_CONFIGURACOES, u"CF"_s, QString());
    EXPECT_TRUE(estado.contains(u"Lancamento="_s + QString::number(mesa))) << estado.toStdString();
    // Status=1 together with the number of the launch is the state of a coupon that ended
    // properly; the next start finds nothing to undo.
    EXPECT_TRUE(estado.contains(u"Status=1"_s)) << estado.toStdString();
}

// A counter sale's seller is chosen among the active waiters and takes the waiter's
// commission; closing tabs leaves the seller alone.
TEST_P(FechamentoTest, ACounterSaleTakesItsSellerFromTheWaitersWithTheirCommission)
{
    if (IsSkipped()) return;
    // Three sellers, of whom only 7 qualifies: 8 is active but no waiter, and 9 is a waiter but
    // inactive. The list in the window must therefore hold exactly one name.
    conn().Execute(u8("UPDATE Fornecedores SET Garçon = 1, Ativo = 1, Comissão = 10 WHERE Código = 7"));
    conn().Execute(u8("UPDATE Fornecedores SET Garçon = 0, Ativo = 1 WHERE Código = 8"));
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Vendedor, Garçon, Ativo) VALUES (9, 'BETO', 1, 1, 0)"));
    // The seller's box depends on this option of the service type. It is written after SetUp has
    // read the settings, hence the reset and the repeated call with -1 below.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"0"_s, u"PREÇO=0;INFORMAROATENDENTE=1"_s);
    Funcoes::ResetConfig();
    FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);
    const bool fechou = fecha(1, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        ASSERT_TRUE(f->lcVendedor->isEnabled());
        ASSERT_EQ(f->lcVendedor->count(), 1);
        EXPECT_EQ(f->lcVendedor->itemText(0), u"CARLOS SOUZA"_s);
        f->lcVendedor->setFocus(Qt::TabFocusReason);
        // the waiter picked by the first letter of the name
        Teclado::DigitaTeclas(u"C"_s);
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Vendedor"_s)->AsInteger(), 7);
        f->edProduto->setFocus(Qt::TabFocusReason);
        if (f->tbProdutos->State() != dsInsert) f->tbProdutos->Insert();
        f->edProduto->setFocus(Qt::TabFocusReason);
        Teclado::DigitaTeclas(u"2*1"_s);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
        pagaLinha(1, u"1"_s, u"20"_s);
        f->buOK->click();
        f->buCancelar->click();
    });
    EXPECT_TRUE(fechou) << erro_.toStdString() << boxes().texts().join(u" | "_s).toStdString();
    // The sale's lines are stored in one round, and the seller and the commission of 10 from the
    // register are found there.
    const auto r = conn().Select(u8("SELECT Vendedor, Comissão FROM Pedidos")).rows;
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(r.first().value(0)), 7);
    EXPECT_DOUBLE_EQ(r.first().value(1).toDouble(), 10);

    // The same option is still on, but closing a tab keeps the waiters its rounds already have, so
    // both boxes for the seller are closed.
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 1, "10.00");
    fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        EXPECT_FALSE(f->lcVendedor->isEnabled());
        EXPECT_FALSE(f->edVendedor->isEnabled());
        f->buCancelar->click();
    });
}

// The price box of a typed line: closed where the printer does not let prices be typed, and
// else read-only and skipped by Tab unless the product asks for its price.
TEST_P(FechamentoTest, ThePriceOfATypedLineIsTypedOnlyWhereThePrinterAllowsAndTheProductAsks)
{
    if (IsSkipped()) return;
    // Product 5 has status bit 128, which marks a product whose price is asked for at the sale;
    // product 1 has status 0.
    conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status, "
                      "PreçoDeVenda) VALUES (5, 'VINHO DA CASA', 'P', 1, 'UN', 'UN', 'I', 128, 50)"));
    // Two conditions, three cases. With prices fixed by the setting the box is disabled even for a
    // product that asks; with typing allowed it is enabled, but only the asking product makes it
    // writable.
    const struct {
        bool editarPreco;
        const char *produto;
        bool habilitado, digitavel;
    } casos[] = {{false, "5", false, false}, {true, "1", true, false}, {true, "5", true, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.editarPreco ? "prices typed, product " : "prices fixed, product ") + c.produto);
        // Rewritten for each case and followed by a reset, as the window takes the setting when it
        // opens.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"EditarPreçoDeVenda"_s, c.editarPreco ? 1 : 0);
        Funcoes::ResetConfig();
        fecha(1, Currency(), [&](T_fmDSPreVendasFechamento *f) {
            f->edProduto->setFocus(Qt::TabFocusReason);
            if (f->tbProdutos->State() != dsInsert) f->tbProdutos->Insert();
            f->edProduto->setFocus(Qt::TabFocusReason);
            Teclado::DigitaTeclas(QString::fromUtf8(c.produto));
            Teclado::Pressiona(Qt::Key_Return);
            EXPECT_EQ(f->edPreco->isEnabled(), c.habilitado);
            if (c.habilitado) {
                EXPECT_EQ(f->edPreco->isReadOnly(), !c.digitavel);
                // The focus policy decides whether Tab stops at the box. For a product with a
                // fixed price it must not, or the cashier would need an extra key on every line.
                EXPECT_EQ(bool(f->edPreco->focusPolicy() & Qt::TabFocus), c.digitavel);
            }
            // Discards the unfinished line, so that cancelling the window does not have to deal
            // with it.
            if (f->tbProdutos->State() == dsInsert) f->tbProdutos->Cancel();
            f->buCancelar->click();
        });
    }
}

// A customer with an advance balance shows it as a hint on the name; one without hides it.
TEST_P(FechamentoTest, ACustomerWithAnAdvanceBalanceShowsItAsAHint)
{
    if (IsSkipped()) return;
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.50', "
                      "'ADIANTAMENTOS', '150', 1, 150)"));
    // An advance is a launch of type 150 for the customer, and its balance comes from the account
    // stored with it, here 35. Customer 41 has none and serves as the opposite case.
    const qint32 adiantamento = qint32(DataBase::InsertReturningID(
        u8("INSERT INTO Lançamentos (Tipo, Unidade, Status, Cliente, Histórico, DataDeEmissão) VALUES (150, 1, 0, "
           "'40', '1.50', :D)"),
        QVariantList{TDateTime::encode(2026, 12, 1, 10, 0).toQDateTime()}, u8("Código")));
    conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, SP, FormaDePagamento, ValorDaConta, DataDeVencimento) "
                      "VALUES (:L, 1, 201, 1, 35, :D)"),
                   {adiantamento, TDateTime::encode(2026, 12, 1, 10, 0).toQDateTime()});
    // Both the general option and the one of the service type are set, so that the customer's box
    // can be typed into.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u"InformarOCliente"_s, 1);
    Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"0"_s, u"PREÇO=0;INFORMAROCLIENTE=1"_s);
    Funcoes::ResetConfig();
    FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);
    fecha(1, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        digita(f->edCliente, u"40"_s, Qt::Key_Tab);
        // The expected text is formatted with the default locale, as the decimal sign depends on
        // the computer where the test runs.
        EXPECT_EQ(f->edClienteNome->toolTip(), u"Saldo atual: "_s + QLocale().toString(35.0, 'f', 2));
        QApplication::processEvents();
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), f->edClienteNome->toolTip());
        // Changing to a customer without a balance has to clear the hint and also hide the one on
        // display, or the old balance would stay beside the new name.
        digita(f->edCliente, u"41"_s, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(f->edClienteNome->toolTip().isEmpty());
        EXPECT_FALSE(QToolTip::isVisible());
        f->buCancelar->click();
    });
}

// On a fiscal printer the load tells what it does in the wait window, in order; on a text
// printer it shows none.
TEST_P(FechamentoTest, TheLoadShowsItsProgressInTheWaitWindowOnlyOnAFiscalPrinter)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(5);
    produto(pedido(mesa), 1, 1, 2, "10.00");
    // The fiscal printer comes first and the text printer replaces it in the second pass, with the
    // same tab both times.
    for (const bool ehFiscal : {true, false}) {
        SCOPED_TRACE(ehFiscal);
        if (ehFiscal) fiscal(1);
        else instalaTexto();
        QStringList textos;
        // An artificial clock that moves 1001 ms each time it is read, so a limit of about one
        // refresh per second never holds a text back, and no real time passes.
        qint64 agora = 0;
        // every refresh of the window shows (a second apart), and each text is noted as shown
        WaitWindows::SetClock([&] {
            // The clock doubles as the observer: each time it is asked for the time, the text then
            // on display is noted, unless it equals the last one. Repeated refreshes thus count
            // once.
            if (T_fmAguarde *w = fmAguarde::Window())
                if (w->isVisible() && (textos.isEmpty() || textos.last() != w->lbMensagem->text()))
                    textos << w->lbMensagem->text();
            return agora += 1001;
        });
        fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
            // By the time the window can be used, the wait window must be gone, or it would cover
            // the closing.
            EXPECT_TRUE(!fmAguarde::Window() || !fmAguarde::Window()->isVisible());
            f->buCancelar->click();
        });
        WaitWindows::SetClock({});
        if (!ehFiscal) {
            EXPECT_TRUE(textos.isEmpty()) << textos.join(u'|').toStdString();
            continue;
        }
        // Three stages, of which the middle one describes the line being sold, here two units of
        // product 1. With more lines in the tab this stage would show more texts.
        ASSERT_EQ(textos.size(), 3) << textos.join(u'|').toStdString();
        EXPECT_EQ(textos.at(0), u"Consultando os lançamentos..."_s);
        EXPECT_TRUE(textos.at(1).startsWith(u"Lançando: \nProduto:\tCHOPE\nQDE:\t2\nPreço total:\t"_s))
            << textos.at(1).toStdString();
        EXPECT_EQ(textos.at(2), u"Totalizando os adiantamentos..."_s);
        // Marks the tab for this station again, so the second pass finds it even though the
        // cancelled closing may have given it up.
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 70 WHERE Código = :L"), {mesa});
    }
}

// Station B: role 1 releases station A's mark on the tab and marks it for itself; role 2
// closes every tab it holds, paid in cash.
TEST(FechamentoStation, MarcaEFecha)
{
    // The body works on a tab prepared by another process, so in an ordinary run it has nothing to
    // do and is skipped.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    // Waits for the parent's signal, which comes when the window of the other station is already
    // open with the tab loaded.
    ASSERT_TRUE(Station::WaitForStart());
    const qint32 mesa = Station::Var(u"LANCAMENTO"_s).toInt();
    const int eu = Funcoes::InfoSessao().Sessao;
    if (Station::Role() == 1) {
        // The count of changed rows must be exactly 1: it proves that the tab existed, was still
        // open and is now marked by this connection.
        EXPECT_EQ(sessao.conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = :E WHERE (Código = :L) AND "
                                           "(DataDeEmissão IS NULL)"),
                                        {eu, mesa}),
                  1);
        return;
    }
    // The same station logged in again (a station process has a connection of its own): its
    // mark moves to this login.
    ASSERT_EQ(sessao.conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = :E WHERE (Código = :L) AND "
                                       "(ConexãoDaEmissão = :M)"),
                                    {eu, mesa, Station::Var(u"MARCA"_s).toInt()}),
              1);
    // After the mark has moved, the tab is loaded and written under this login; Grava compares
    // both with the connection in g, so loading under the old number would be a conflict.
    TCarga c = CarregaLancamentos(eu);
    ASSERT_EQ(c.Lancamentos.size(), 1);
    ASSERT_EQ(c.Lancamentos.first().Codigo, mesa);
    TGravacao g;
    g.Lancamentos = c.Lancamentos;
    g.Pedidos = c.Pedidos;
    g.Conexao = eu;
    FuncoesGrava::TInfoLancamento &l = g.Lancamentos[0];
    l.Status |= 0x300;
    l.DataDeEmissao = TDateTime::now();
    l.ConexaoDaEmissao = eu;
    // Paid with the exact total, in slot 0 with plan 1, so there is no change to work out.
    l.Planos[0] = {0, 1, l.ValorTotal};
    l.RegravarPlanos = true;
    ASSERT_NO_THROW(Grava(g));
}

// Two real processes: the window holds both tabs while station B takes one of them. The
// confirmation has to fail for the whole group, and B must then be able to close its tab alone.
TEST_P(FechamentoTest, AnotherStationTakingTheTabBetweenLoadAndOkIsAConflictAndThenClosesIt)
{
    if (IsSkipped()) return;
    const qint32 cinco = aba(5);
    const qint32 sete = aba(7);
    produto(pedido(cinco), 1, 1, 2, "10.00");
    produto(pedido(sete), 1, 3, 1, "25.00");
    const bool fechou = fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        ASSERT_EQ(f->Carga.Lancamentos.size(), 3);
        // Run to its end while the window is open, so the change falls exactly between the load
        // and the confirmation.
        StationProcess b(u"FechamentoStation.MarcaEFecha"_s, db().connectionString(), 1,
                         {{u"LANCAMENTO"_s, QString::number(sete)}});
        b.Start();
        ASSERT_TRUE(b.Finish()) << qPrintable(b.Output());
        // 20 from one tab and 25 from the other, the total as it was loaded; the payment itself is
        // in order, and only the lost mark can stop the closing.
        pagaLinha(1, u"1"_s, u"45"_s);
        f->buOK->click();
        EXPECT_TRUE(boxes().texts().join(u"|"_s).contains(u"*Lançamento modificado por outra conexão"_s))
            << boxes().texts().join(u"|"_s).toStdString();
        f->buCancelar->click();
    });
    // The window was left with Cancel after the refusal, so nothing was closed.
    EXPECT_FALSE(fechou);
    // every table as it was: nothing of the group stayed
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos"), 2);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos WHERE DataDeEmissão IS NOT NULL"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Contas"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Pedidos WHERE DataDaEntrega IS NOT NULL"), 0);
    EXPECT_EQ(coluna(cinco, "ConexãoDaEmissão").toInt(), 70);

    // The mark is now the connection number of the first process. It is passed on because the
    // second process gets a number of its own and may only take the tab over from that one.
    const int marca = coluna(sete, "ConexãoDaEmissão").toInt();
    EXPECT_NE(marca, 70);
    StationProcess b(u"FechamentoStation.MarcaEFecha"_s, db().connectionString(), 2,
                     {{u"LANCAMENTO"_s, QString::number(sete)}, {u"MARCA"_s, QString::number(marca)}});
    b.Start();
    ASSERT_TRUE(b.Finish()) << qPrintable(b.Output());
    EXPECT_FALSE(coluna(sete, "DataDeEmissão").isNull());
    EXPECT_EQ(pagamentos(sete), QStringList{u"1:1=25"_s});
    EXPECT_TRUE(coluna(cinco, "DataDeEmissão").isNull());
}

// A station closing a tab on the fiscal printer of model 1 (its folder in FISCAL), stopped as a
// power cut would stop it at step PARADA (statements and device commands counted from 1); with
// no stop it prints "INTEIRO" at the end.
TEST(FechamentoStation, FechaNoCupom)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const QString pasta = Station::Var(u"FISCAL"_s);
    // The same preparation as the fixture's fiscal(), but on the folder of the parent, so the
    // state of the emulated device survives the end of this process.
    Plataforma::TBibliotecaFiscal::DefineLocalizador([pasta](const QString &) { return pasta; });
    TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
    ImpressoraDoCaixa_IF::SetRelogio([] { return TDateTime::now(); });
    {
        auto c = TImpressoraDoCaixa_IFBM::Cria(1, u"MEM:"_s, 1);
        c->Sessao = 5;
        c->AberturaDaSessao = TDateTime::now();
        ImpressoraDoCaixa::Instala(std::move(c));
    }
    auto *caixa = ImpressoraDoCaixa::Global();
    ASSERT_NE(caixa, nullptr);
    const qint32 mesa = Station::Var(u"LANCAMENTO"_s).toInt();
    const int parada = Station::Var(u"PARADA"_s).toInt();
    const int eu = Funcoes::InfoSessao().Sessao;
    int passos = 0;
    // std::_Exit ends the process on the spot: no destructors, no rollback sent, no buffers
    // written. An exception would unwind the stack and let the objects clean up, which a power cut
    // does not.
    PassoDoFechamento = [&](const QString &) {
        if (++passos == parada) std::_Exit(9);
    };
    ASSERT_EQ(sessao.conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = :E WHERE (Código = :L) AND "
                                       "(DataDeEmissão IS NULL)"),
                                    {eu, mesa}),
              1);
    TCarga c = CarregaLancamentos(eu);
    ASSERT_EQ(c.Lancamentos.size(), 1);
    // The device is driven directly, so the steps between its commands are reported by hand. Those
    // inside Grava add to the same counter, which makes every command and statement a possible
    // place to stop.
    caixa->AbreDocumento(tdVenda, odRegistrar, 0, 0, true);
    PassoDoFechamento(u"AbreCupom"_s);
    for (const TItem &i : c.Itens) {
        TImpProduto p;
        p.Produto = i.Produto;
        p.Descricao = u"ITEM"_s;
        p.Tributacao = u"I"_s;
        p.Preco = i.Preco;
        p.QDE = i.QDE;
        p.PrecoTotal = i.Total;
        caixa->VendeItem(p);
        PassoDoFechamento(u"Item"_s);
    }
    // One value serves for the coupon's total, its payment, the stored payment and the account, so
    // the paper and the database cannot drift apart by a cent.
    const Currency total = c.Lancamentos.first().ValorTotal;
    caixa->Totaliza(0, total, {}, {}, {}, {}, 0, {}, {});
    PassoDoFechamento(u"Totaliza"_s);
    caixa->EfetuaPagamento({0, 1, total, 0, 0});
    PassoDoFechamento(u"Pagamento"_s);

    TGravacao g;
    g.Lancamentos = c.Lancamentos;
    g.Pedidos = c.Pedidos;
    g.Conexao = eu;
    FuncoesGrava::TInfoLancamento &l = g.Lancamentos[0];
    l.Status |= 0x300;
    l.NF = caixa->NumeroDoCupom(false);
    l.DataDeEmissao = TDateTime::now();
    l.ConexaoDaEmissao = eu;
    l.Planos[0] = {0, 1, total};
    l.RegravarPlanos = true;
    FuncoesGrava::TInfoConta conta;
    conta.Natureza = 1;
    conta.SP = 1;
    conta.FormaDePagamento = 1;
    conta.ValorDaConta = total;
    conta.DataDeVencimento = l.DataDeEmissao;
    g.Contas = {conta};
    // As in the window's own closing, the launch is noted in the coupon's state right before the
    // commit. The next start depends on it when the stop falls between the commit and the end of
    // the coupon.
    g.AntesDoCommit = [caixa](qint32 Lancamento) { caixa->RegistraLancamentoDoCupom(Lancamento); };
    Grava(g);
    TImpDocumento d;
    d.Tipo = tdVenda;
    d.Lancamento = mesa;
    d.DataDeEmissao = TDateTime::now();
    caixa->FechaDocumento(d);
    PassoDoFechamento(u"FechaCupom"_s);
    PassoDoFechamento = {};
    ImpressoraDoCaixa::Libera();
    // Printed after the printer is released, so the word means that the whole run was finished. It
    // is flushed at once for the parent, which looks for it in the output.
    std::printf("INTEIRO\n");
    std::fflush(stdout);
}

TEST_P(FechamentoTest, AClosingStoppedAtAnyStepIsUndoneOrWholeAfterTheNextStart)
{
    if (IsSkipped()) return;
    // Called only to prepare the device's folder, and released again so that the station process
    // is the only one using it.
    fiscal(1);
    ImpressoraDoCaixa::Libera();
    // Opened without a mark, as the station process marks the tab with its own connection number.
    qint32 mesa = aba(5, "0", 0);
    produto(pedido(mesa), 1, 1, 2, "10.00");
    bool inteiro = false;
    // Tries each stop in turn: the first run ends at step 1, the next at step 2, and so on, until
    // a run leaves the closing whole. Before that point each run must be completely undone, which
    // also makes the tab ready for the next one. The limit of 30 only guards against an endless
    // loop.
    for (int parada = 1; parada <= 30 && !inteiro; ++parada) {
        SCOPED_TRACE(parada);
        StationProcess estacao(u"FechamentoStation.FechaNoCupom"_s, db().connectionString(), 1,
                               {{u"LANCAMENTO"_s, QString::number(mesa)}, {u"PARADA"_s, QString::number(parada)},
                                {u"FISCAL"_s, fiscal_}});
        estacao.Start();
        const bool terminou = estacao.Finish();
        if (terminou) {
            ASSERT_TRUE(estacao.Output().contains(u"INTEIRO"_s)) << qPrintable(estacao.Output());
        }
        // The next start of this station's printer.
        fiscal(1);
        ImpressoraDoCaixa::Libera();
        const bool aberta = coluna(mesa, "DataDeEmissão").isNull();
        const int linhas =
            numero("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = :L) AND (SP < 200)", {mesa});
        const int vivas = numero("SELECT COUNT(*) FROM Contas WHERE (Lançamento = :L) AND (Natureza <> 0)", {mesa});
        const QString estado = Funcoes::ReadSystemConfig(1, Funcoes::SC_CONFIGURACOES, u"CF"_s, QString());
        if (aberta) {
            // An open tab may have no trace of the closing left: no payment, no account in force.
            // A run that reached its end may not come out this way.
            EXPECT_EQ(linhas, 0);
            EXPECT_EQ(vivas, 0);
            EXPECT_FALSE(terminou);
            // undone: unmarked (or still marked by the stopped station), ready to close again
            conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {mesa});
        } else {
            // whole: stored, and its coupon ended before the stop
            inteiro = true;
            // Exactly one payment and one account, not two: the tab was closed and undone many
            // times before this run, and the leftovers of those attempts would show here.
            EXPECT_EQ(linhas, 1);
            EXPECT_EQ(vivas, 1);
            EXPECT_TRUE(estado.contains(u"Lancamento="_s + QString::number(mesa))) << estado.toStdString();
            EXPECT_TRUE(estado.contains(u"Status=1"_s)) << estado.toStdString();
        }
    }
    EXPECT_TRUE(inteiro) << "the closing never ran to its end";
}

// A station closing with a card through the closing window on the fiscal printer of model 1
// (its folder in FISCAL), the simulated TEF manager's folders in REQUISICAO and RESPOSTA and
// this computer's data folder in DADOS (where the TEF component keeps its copies, as the same
// computer would at its next start). Role 1 closes the tabs in LANCAMENTOS (one: that tab;
// several: a group), role 2 a counter sale of two beers. Stopped as a power cut would stop it
// at step PARADA (statements and device commands counted from 1); with no stop it prints
// "INTEIRO" at the end.
TEST(FechamentoStation, FechaComCartao)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    // Set before the TEF component is created, so that it finds the copies left by an earlier,
    // stopped run. Without them it could not undo a card that was already asked for.
    qputenv("XDG_DATA_HOME", Station::Var(u"DADOS"_s).toUtf8());
    Funcoes::InfoSessao().TrocaUsuario(u"8"_s, u"MARIA"_s, 1);
    Funcoes::InfoSessao().CaixaAlta = false;
    Funcoes::InfoSessao().SemAcentuacao = false;
    FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
        auto *widget = qobject_cast<QWidget *>(control);
        return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
    };
    const QString pasta = Station::Var(u"FISCAL"_s);
    Plataforma::TBibliotecaFiscal::DefineLocalizador([pasta](const QString &) { return pasta; });
    TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
    ImpressoraDoCaixa_IF::SetRelogio([] { return TDateTime::now(); });
    ligaTEF(Station::Var(u"REQUISICAO"_s), Station::Var(u"RESPOSTA"_s));
    {
        auto c = TImpressoraDoCaixa_IFBM::Cria(1, u"MEM:"_s, 1);
        c->Sessao = 5;
        c->AberturaDaSessao = TDateTime::now();
        ImpressoraDoCaixa::Instala(std::move(c));
    }
    const bool balcao = Station::Role() == 2;
    const int eu = Funcoes::InfoSessao().Sessao;
    // The list is empty for a counter sale, and skipping empty parts then leaves nothing to mark.
    // With two codes each tab has to change exactly one row.
    for (const QString &l : Station::Var(u"LANCAMENTOS"_s).split(u',', Qt::SkipEmptyParts))
        ASSERT_EQ(sessao.conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = :E WHERE (Código = :L) AND "
                                           "(DataDeEmissão IS NULL)"),
                                        {eu, l.toInt()}),
                  1);
    const int parada = Station::Var(u"PARADA"_s).toInt();
    int passos = 0;
    // From here on the window's own steps are counted; the preparation above does not call the
    // hook, so it takes no number.
    PassoDoFechamento = [&](const QString &) {
        if (++passos == parada) std::_Exit(9);
    };
    bool fechou = false;
    qint32 pendente = 0;
    JanelaModal::Com<T_fmDSPreVendasFechamento>(
        [&] { fechou = DialogosDoAtendimento::Fechamento(balcao ? 1 : 0, pendente, Currency()); },
        [&](T_fmDSPreVendasFechamento *f) {
            if (balcao) {
                f->edProduto->setFocus(Qt::TabFocusReason);
                if (f->tbProdutos->State() != dsInsert) f->tbProdutos->Insert();
                f->edProduto->setFocus(Qt::TabFocusReason);
                Teclado::DigitaTeclas(u"2*1"_s);
                Teclado::Pressiona(Qt::Key_Return);
                Teclado::Pressiona(Qt::Key_Down);
            }
            // Read from the window and typed back, so one body serves all cases: 20 for the single
            // tab and the counter sale, 40 for the two tabs. The card must pay the whole, as
            // nothing else confirms the window.
            const QString total = QString::number(f->tbPedidos->FieldByName(u"Total"_s)->AsCurrency().toDouble());
            // The plan has to be typed before its value. Each box is left with Tab, and leaving
            // the value starts the card exchange.
            for (const auto &[caixa, texto] : {std::pair{static_cast<QWidget *>(f->edPlanoDePagamento[0]), u"5"_s},
                                               std::pair{static_cast<QWidget *>(f->edValorPago[0]), total}}) {
                caixa->setFocus(Qt::TabFocusReason);
                if (auto *ed = qobject_cast<QLineEdit *>(caixa)) ed->selectAll();
                Teclado::DigitaTeclas(texto);
                Teclado::Pressiona(Qt::Key_Tab);
            }
            // the card row paid the whole: the closing confirms itself
            EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }, 30000));
        });
    PassoDoFechamento = {};
    EXPECT_TRUE(fechou) << ScriptedMessageBoxes::current().texts().join(u" | "_s).toStdString();
    // Printer first, then TEF: the same order as in TearDown, so nothing is still using the
    // component when it goes.
    ImpressoraDoCaixa::Libera();
    desligaTEF();
    FuncoesBusca::FieldForControl = {};
    std::printf("INTEIRO\n");
    std::fflush(stdout);
}

TEST_P(FechamentoTest, AClosingPaidByCardStoppedAtAnyStepIsUndoneWithItsCardOrWholeAfterTheNextStart)
{
    if (IsSkipped()) return;
    fiscal(1);
    ImpressoraDoCaixa::Libera();
    SimuladorTEF &sim = comTEF();
    // Three shapes of closing with different traces: a single tab is closed in place, two tabs
    // create a group launch, and a counter sale creates its launch from nothing. The stop loop is
    // run in full for each.
    const struct {
        const char *nome;
        QList<int> atendimentos;   // the tabs closed; none: a counter sale
    } casos[] = {{"a tab", {5}}, {"two tabs", {7, 9}}, {"a counter sale", {}}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QList<qint32> abas;
        QStringList codigos;
        for (int a : caso.atendimentos) {
            abas << aba(a, "0", 0);
            produto(pedido(abas.last()), 1, 1, 2, "10.00");
            codigos << QString::number(abas.last());
        }
        bool inteiro = false;
        for (int parada = 1; parada <= 40 && !inteiro; ++parada) {
            SCOPED_TRACE(parada);
            // Taken before each run: launches with a greater code are those the run created, and
            // requests beyond the noted number are those it sent. Earlier runs leave cancelled
            // launches and old requests behind that must not be counted again.
            const qint32 ultimo = numero("SELECT COALESCE(MAX(Código), 0) FROM Lançamentos");
            const qsizetype pedidos = sim.Requisicoes().size();
            // The manager runs in this process and so outlives the station that is stopped. The
            // data folder is the same for every run, as it would be on one computer.
            StationProcess estacao(u"FechamentoStation.FechaComCartao"_s, db().connectionString(), abas.isEmpty() ? 2 : 1,
                                   {{u"LANCAMENTOS"_s, codigos.join(u',')},
                                    {u"PARADA"_s, QString::number(parada)},
                                    {u"FISCAL"_s, fiscal_},
                                    {u"REQUISICAO"_s, sim.Requisicao()},
                                    {u"RESPOSTA"_s, sim.Resposta()},
                                    {u"DADOS"_s, qEnvironmentVariable("XDG_DATA_HOME")}});
            estacao.Start();
            const bool terminou = estacao.Finish();
            if (terminou) {
                ASSERT_TRUE(estacao.Output().contains(u"INTEIRO"_s)) << qPrintable(estacao.Output());
            }
            // The next start of this station's printer, and with it of the TEF component.
            TEF::LiberaTEF();
            // The new printer finds the unfinished coupon, and the component made with it settles
            // the card still open. Releasing the component before and after gives each start a
            // fresh one.
            fiscal(1);
            ImpressoraDoCaixa::Libera();
            TEF::LiberaTEF();
            // Includes the requests of the recovery just done, since the list is read after it;
            // they are what shows how the card ended.
            const QStringList operacoes = operacoesTEF(sim).mid(pedidos);

            QList<qint32> novos;
            for (const auto &r : conn().Select(u8("SELECT Código FROM Lançamentos WHERE Código > :U ORDER BY Código"),
                                               {ultimo})
                                     .rows)
                novos << Funcoes::VarAsInteger(r.value(0));
            ASSERT_LE(novos.size(), 1) << "one new launch at most: the group or the sale";
            const QList<qint32> todos = abas + novos;
            int linhas = 0, vivas = 0, abertas = 0;
            for (qint32 l : todos) {
                linhas += numero("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = :L) AND "
                                 "(SP < 200)",
                                 {l});
                vivas += numero("SELECT COUNT(*) FROM Contas WHERE (Lançamento = :L) AND (Natureza <> 0)", {l});
            }
            for (qint32 l : abas) abertas += coluna(l, "DataDeEmissão").isNull() ? 1 : 0;
            // Bit 1 of the status marks a cancelled launch. A new launch cannot simply vanish once
            // committed, so an undone group or sale may remain as a cancelled row.
            const bool novoCancelado = !novos.isEmpty() && (coluna(novos.first(), "Status").toInt() & 1);
            // Undone means that all the tabs are open again and a new launch, if there is one, is
            // cancelled. For a counter sale there are no tabs, 0 equals 0, and the launch alone
            // decides. Anything in between falls into the other branch and fails there.
            const bool desfeito = abertas == abas.size() && (novos.isEmpty() || novoCancelado);
            if (desfeito) {
                EXPECT_FALSE(terminou);
                EXPECT_EQ(linhas, 0);
                EXPECT_EQ(vivas, 0);
                // a card asked for is never left pending nor charged
                if (operacoes.contains(u"CRT"_s)) {
                    // The last word to the manager must be NCN, which undoes a card not yet
                    // confirmed, or CNC, which cancels one. A CRT or CNF at the end would leave
                    // the customer paying for a sale that does not exist.
                    EXPECT_TRUE(operacoes.last() == u"NCN" || operacoes.last() == u"CNC")
                        << operacoes.join(u',').toStdString();
                }
                for (qint32 l : abas)
                    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {l});
            } else {
                inteiro = true;
                EXPECT_EQ(abertas, 0);
                EXPECT_FALSE(novoCancelado);
                EXPECT_EQ(linhas, 1);
                EXPECT_EQ(vivas, 1);
                // A whole closing ends with the request and its confirmation, with nothing after
                // them: the recovery must not touch the card of a finished sale.
                EXPECT_EQ(operacoes.mid(operacoes.size() - 2), (QStringList{u"CRT"_s, u"CNF"_s}))
                    << operacoes.join(u',').toStdString();
            }
        }
        EXPECT_TRUE(inteiro) << "the closing never ran to its end";
    }
}

TEST_P(FechamentoTest, ClosingWithNoTabHeldAnyMoreRefusesAndStoresNothing)
{
    if (IsSkipped()) return;
    // The only tab belongs to connection 99, so the window opens with nothing to close, as happens
    // when another station takes the last tab away. OK must then refuse, and the count of one
    // launch shows that no empty one was stored.
    aba(5, "0", 99);   // held by another station only
    fecha(0, Currency(), [&](T_fmDSPreVendasFechamento *f) {
        f->buOK->click();
        EXPECT_TRUE(boxes().texts().join(u"|"_s).contains(u"Desculpe, lançamentos não informados."_s))
            << boxes().texts().join(u"|"_s).toStdString();
        f->buCancelar->click();
    });
    EXPECT_EQ(numero("SELECT COUNT(*) FROM Lançamentos"), 1);
}

// Creates the parameterised tests of the fixture for the database engines; without this line the
// TEST_P bodies would be compiled but not run.
INSTANTIATE_ENGINES(FechamentoTest);
