// Order rounds and lines on a real database: the composition expansion of a tab line (quantity
// with loss, sub-item numbers, depth-first order, the sub-item limit), the readers with their
// client filters, the line writers with the Null prices of component lines, and the order
// writer's key, launch guard and delete.

#include "RecordsDatabase.h"
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesGravaPedidos.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>

using namespace FuncoesGrava;

namespace {

constexpr quint8 Mesa = 17;   // launch kind of a tab of service kind "Mesa" (16 + 1)
// The fixture's Atendimentos row and launch 20000 spell this number out as 12 in their SQL, so a
// change here must be made there too.
constexpr qint32 NumeroDaMesa = 12;
// Tests that pass this skip the environment lookup. It has to stay equal to the environment in the
// fixture's Atendimentos and Produtos_Ambientes rows, or the rice loses its kitchen sector.
constexpr qint32 Ambiente = 2;

// An entered line, as opposed to one the expansion adds: SubItem keeps its default and the price
// is set. PrecoTotal is 25 whatever qde is, so quantity and total agree only for a quantity of 2.
TInfoPedido_Produto digitada(qint32 pedido, qint16 item, qint32 produto, double qde, QChar tipo)
{
    TInfoPedido_Produto l;
    l.Pedido = pedido;
    l.Item = item;
    l.Produto = produto;
    l.Qde = qde;
    l.Fator = 1;
    l.Setor = 1;
    l.TipoDoProduto = tipo;
    l.Preco = dinheiro("12,5");
    l.PrecoTotal = l.Preco * 2;
    return l;
}

// What a test expects of one component line. The item number is left out, so tests that expand
// several items check it themselves.
struct Gerada {
    qint16 subItem;
    qint32 produto;
    double qde;
};

} // namespace

// Each test starts from the same small catalogue, one open tab (launch 20000, number 12) and no
// orders. Quantities, sub-item numbers and sectors expected in the tests are worked out from these
// rows, so a change to the catalogue shifts many of them.
class FuncoesGravaPedidosDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base may have skipped or failed without a usable database; the inserts below must
        // not run then.
        if (IsSkipped() || HasFatalFailure()) return;
        // Components get sectors 3 and 5 while entered lines carry sector 1, so a test can tell a
        // component's own sector from one copied off the entered line.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'SALÃO')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (3, 'COZINHA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (5, 'COPA')",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Ambiente) VALUES (1, 12, 1, 2)",
             })
            conn().Execute(QString::fromUtf8(sql));
        // 100 dish: 0.5 rice (10 % loss), no salt, a trace of pepper, 1 sauce (a recipe itself).
        // 300 combo (kind P): 1 can. 500 sauce: 2 tomatoes.
        produto(100, "C", 0, 3);
        // The rice has no sector of its own (0 is stored as Null); sector 3 can reach it only
        // through the Produtos_Ambientes row below.
        produto(200, "I", 10, 0);
        produto(210, "I", 0, 3);
        produto(220, "I", 0, 3);
        produto(300, "P", 0, 0);
        produto(310, "I", 0, 5);
        produto(500, "C", 0, 3);
        produto(510, "I", 0, 0);
        componente(100, 200, 0.5);
        componente(100, 210, 0);
        // Small enough to vanish for the quantities used here: 2 dishes give 0.00004, which rounds
        // to zero at four decimals.
        componente(100, 220, 0.00002);
        componente(100, 500, 1);
        componente(300, 310, 1);
        // The second level of the recipe: dish 100 takes sauce 500, which takes tomato 510, so the
        // expansion has to descend into a component.
        componente(500, 510, 2);
        // The rice is prepared in the kitchen of the tab's environment.
        conn().Execute(QStringLiteral("INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, Setor) "
                                      "VALUES (200, 1, 2, 3)"));
        // Left without an emission date, so this tab counts as open for number 12.
        conn().Execute(QStringLiteral("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento) "
                                      "VALUES (20000, 1, 17, 12)"));
    }
    // The modules under test are finalized while the base fixture is still up; its own teardown
    // comes last.
    void TearDown() override
    {
        FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }
    // Adds one product of the catalogue. A sector of 0 or less is stored as Null, meaning the
    // product names none; the loss is a percentage, so 10 adds a tenth to the quantity.
    void produto(qint32 codigo, const char *tipo, double perda, qint16 setor)
    {
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, "
                                      "PercentualDePerda, Setor) VALUES (:C, :D, :T, 1, 'UN', 'UN', :P, :S)"),
                       {codigo, QStringLiteral("PRODUTO %1").arg(codigo), QString::fromUtf8(tipo), perda,
                        setor > 0 ? QVariant(setor) : Funcoes::VarNull()});
    }
    // Adds one recipe row: a unit of produto takes qde of componente, before the component's own
    // loss.
    void componente(qint32 produto, qint32 componente, double qde, bool baixar = true)
    {
        conn().Execute(QStringLiteral("INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) "
                                      "VALUES (:P, :C, :Q, :B)"),
                       {produto, componente, qde, baixar ? 1 : 0});
    }
    // Creates an order through the writer under test and returns the code the writer put into the
    // record. The defaults give an order that GetPedidos lists; natureza 0 with status 1 gives one
    // it leaves out.
    qint32 novoPedido(qint16 natureza = -1, qint16 status = 0, qint32 lancamento = 20000)
    {
        TInfoPedido p;
        p.Lancamento = lancamento;
        p.Atendimento = NumeroDaMesa;
        p.Natureza = natureza;
        p.Status = status;
        p.Unidade = 1;
        p.DataDaRequisicao = TDateTime(45000.5);
        SetPedido2(1, p);
        return p.Codigo;
    }
    // Compares the lines from index desde on with the expected ones, in order, and requires that
    // nothing follows them. A failed size check ends only this function, not the calling test, so
    // a caller that indexes the list afterwards needs a check of its own.
    static void esperaGeradas(const TAInfoPedido_Produto &linhas, qsizetype desde, const std::vector<Gerada> &esperadas)
    {
        ASSERT_EQ(linhas.size(), desde + qsizetype(esperadas.size()));
        for (size_t i = 0; i < esperadas.size(); ++i) {
            const TInfoPedido_Produto &l = linhas.at(desde + qsizetype(i));
            SCOPED_TRACE(i);
            EXPECT_EQ(l.SubItem, esperadas[i].subItem);
            EXPECT_EQ(l.Produto, esperadas[i].produto);
            // Quantities with loss come from fractions that binary cannot hold exactly, such as
            // 1.1, so they are compared with a tolerance.
            EXPECT_DOUBLE_EQ(l.Qde, esperadas[i].qde);
            EXPECT_EQ(l.Fator, 1);
            EXPECT_TRUE(l.Preco.isZero());
        }
    }
};

// The whole path of a round: open a tab, write an order, expand its line, store the lines and read
// them back, so that the stored rows are checked and not just the list in memory.
TEST_P(FuncoesGravaPedidosDb, MesaRoundOfAComposedProductWritesItsComponentLines)
{
    TInfoLancamento tab;
    tab.Tipo = Mesa;
    tab.Atendimento = NumeroDaMesa;
    tab.Unidade = 1;
    tab.Cliente = QStringLiteral("0");
    // Marks the payee's terms as already loaded, so the insert does not fetch them from the
    // customer.
    tab.EncargosCarregados = true;
    tab.ValorDoLancamento = dinheiro("25");
    tab.Encargos = dinheiro("2,5");
    // Two open tabs with number 12 in one branch would break the one-open-tab index, and a lookup
    // by number has to find the new tab.
    conn().Execute(QStringLiteral("UPDATE Lançamentos SET DataDeEmissão = ") + DataBase::SrvNow() +
                   QStringLiteral(" WHERE Código = 20000"));   // the fixture's tab is closed
    SetLancamento(1, tab, false);
    TInfoLancamento aberta;
    // 12 is taken as a service number, not as a launch code, so this finds the branch's open tab;
    // the next check confirms it is the one just written.
    ASSERT_TRUE(GetLancamento(NumeroDaMesa, aberta, true));
    ASSERT_EQ(aberta.Codigo, tab.Codigo);
    // The writer computes the total itself: 25 + 2,5 = 27,5.
    EXPECT_EQ(aberta.ValorTotal, dinheiro("27,5"));

    const qint32 pedido = novoPedido(-1, 0, tab.Codigo);
    TAInfoPedido_Produto linhas{digitada(pedido, 1, 100, 2, u'C')};
    // No environment is passed, so the expansion has to find it from the tab number: tab 12 is in
    // environment 2, where the rice belongs to sector 3.
    GetProdutos_Produtos(linhas, false, Mesa, NumeroDaMesa);
    SetPedidos_Produtos(1, linhas, false);

    // Rice 2 × 0.5 × (1 + 10 %); salt (0) and pepper (0.00004, below 0.0001 once rounded)
    // make no line and take no number; the sauce is followed by its own tomatoes.
    TAInfoPedido_Produto lidas;
    ASSERT_TRUE(GetPedido_Produto(pedido, 1, -1, lidas));
    // Sorted here so that the checks by index do not depend on the order in which the reader
    // returns the rows.
    std::sort(lidas.begin(), lidas.end(), [](const auto &a, const auto &b) { return a.SubItem < b.SubItem; });
    // Starts at index 1, after the entered line. Sauce: 2 × 1 = 2; tomatoes: 2 sauces × 2 = 4.
    esperaGeradas(lidas, 1, {{1, 200, 1.1}, {2, 500, 2}, {3, 510, 4}});
    // Stops the test before the indexed reads below, which the helper's own check cannot do.
    ASSERT_EQ(lidas.size(), 4);
    EXPECT_EQ(lidas.at(0).SubItem, 0);
    EXPECT_EQ(lidas.at(0).Preco, dinheiro("12,5"));
    EXPECT_EQ(lidas.at(1).Setor, 3);                    // the rice: the kitchen of the tab's environment
    EXPECT_EQ(lidas.at(2).Setor, 3);                    // the sauce: its own sector
    EXPECT_EQ(lidas.at(3).Setor, Funcoes::SetorLocal()); // the tomato has none
    // A Null price reads back as zero in the record, so only a query on the table can tell Null
    // from a stored zero.
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Pedido = %1 AND SubItem > 0 AND Preço IS NULL AND "
                                      "PreçoTotal IS NULL")
                           .arg(pedido)),
              3);
}

TEST_P(FuncoesGravaPedidosDb, ExpansionFollowsKindsDepthFirstAndTheSetting)
{
    const qint32 pedido = novoPedido();
    // The combo (kind P) is expanded only when products are asked for; a line of a plain
    // ingredient never is. Lines added by the expansion come after all entered lines.
    const TAInfoPedido_Produto entrada{digitada(pedido, 1, 300, 3, u'P'), digitada(pedido, 2, 100, 1, u'C'),
                                       digitada(pedido, 3, 200, 1, u'I')};
    // The expansion appends to the list it is given, so each run starts from a fresh copy of the
    // entered lines.
    TAInfoPedido_Produto linhas = entrada;
    GetProdutos_Produtos(linhas, false, Mesa, NumeroDaMesa, Ambiente);
    // One dish: rice 1 × 0.5 × 1.1 = 0.55, one sauce, two tomatoes. The combo adds nothing in this
    // mode.
    esperaGeradas(linhas, 3, {{1, 200, 0.55}, {2, 500, 1}, {3, 510, 2}});
    EXPECT_EQ(linhas.at(3).Item, 2);
    EXPECT_EQ(linhas.at(3).Pedido, pedido);
    // The kind is the component's own, not the C of the dish it was generated from.
    EXPECT_EQ(linhas.at(3).TipoDoProduto, u'I');
    EXPECT_EQ(linhas.at(4).TipoDoProduto, u'C');

    linhas = entrada;
    GetProdutos_Produtos(linhas, true, Mesa, NumeroDaMesa, Ambiente);
    // Three combos take 3 × 1 cans. The can is sub-item 1 of item 1, and the dish's components
    // start again from 1 under item 2.
    esperaGeradas(linhas, 3, {{1, 310, 3}, {1, 200, 0.55}, {2, 500, 1}, {3, 510, 2}});   // numbered per item
    EXPECT_EQ(linhas.at(3).Item, 1);
    EXPECT_EQ(linhas.at(3).Setor, 5);

    // With compositions not leaving stock nothing is added, not even the environment looked up.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("BaixaComposições"), 0);
    // The expansions above already ran with the setting on; the reset makes the next one read the
    // value just written.
    Funcoes::ResetConfig();
    linhas = entrada;
    // Tab 9999 has no Atendimentos row and no environment is passed, so a lookup would find
    // nothing.
    GetProdutos_Produtos(linhas, true, Mesa, 9999);
    EXPECT_EQ(linhas.size(), 3);
}

// Order, item and sub-item together identify a line. Sub-item 0 belongs to the entered line, which
// leaves 1 to 254 for its components; the test runs at the limit and one past it.
TEST_P(FuncoesGravaPedidosDb, AtMost254ComponentLinesSoThatNoneTakesTheEnteredLinesKey)
{
    // 700 has 254 components, 701 the same and one more.
    produto(700, "C", 0, 0);
    produto(701, "C", 0, 0);
    // Product 1255, made in the last pass, goes only into 701, which so has 255 components to
    // 700's 254.
    for (int i = 1; i <= 255; ++i) {
        produto(1000 + i, "I", 0, 0);
        if (i <= 254) componente(700, 1000 + i, 1);
        componente(701, 1000 + i, 1);
    }
    const qint32 pedido = novoPedido();
    TAInfoPedido_Produto linhas{digitada(pedido, 1, 700, 1, u'C')};
    GetProdutos_Produtos(linhas, false, Mesa, NumeroDaMesa, Ambiente);
    // The entered line plus 254 components.
    ASSERT_EQ(linhas.size(), 255);
    EXPECT_EQ(linhas.last().SubItem, 254);
    SetPedidos_Produtos(1, linhas, false);   // every key distinct
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Pedido = %1").arg(pedido)), 255);

    linhas = {digitada(pedido, 2, 701, 1, u'C')};
    // The refusal interrupts the expansion at the 255th component, and the message pads the code
    // 701 to four digits.
    EXPECT_EQ(MessageOf([&] { GetProdutos_Produtos(linhas, false, Mesa, NumeroDaMesa, Ambiente); }),
              QStringLiteral("Desculpe, há sub-itens demais para o produto 0701.\r\n\r\nVerifique a ficha técnica dele."));
    EXPECT_EQ(linhas.size(), 255);   // the lines generated before stay
    // Skips index 0, the entered line, the only one allowed to have sub-item 0.
    for (qsizetype i = 1; i < linhas.size(); ++i) ASSERT_GT(linhas.at(i).SubItem, 0);
}

// An order is left out only when it is both neutral (natureza 0) and of status 1. The test varies
// one of the two at a time to show that neither is enough alone.
TEST_P(FuncoesGravaPedidosDb, OrdersOfALaunchLeaveOutRemovedNeutralOnesAndFilterByCode)
{
    const qint32 neutraRemovida = novoPedido(0, 1);
    TAInfoPedido pedidos(1);
    // A marker: if the reader cleared or refilled the list when it finds nothing, this code would
    // be gone.
    pedidos[0].Codigo = -7;
    EXPECT_FALSE(GetPedidos(20000, pedidos));
    ASSERT_EQ(pedidos.size(), 1);   // left as it was
    EXPECT_EQ(pedidos[0].Codigo, -7);

    // Same order, still status 1, but no longer neutral: now it is listed.
    conn().Execute(QStringLiteral("UPDATE Pedidos SET Natureza = -1 WHERE Código = %1").arg(neutraRemovida));
    ASSERT_TRUE(GetPedidos(20000, pedidos));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].Codigo, neutraRemovida);

    // One with status 1 but not neutral, one neutral but with status 2; both must be listed.
    const qint32 outro = novoPedido(1, 1), neutro = novoPedido(0, 2);
    ASSERT_TRUE(GetPedidos(20000, pedidos, outro));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].Codigo, outro);
    EXPECT_EQ(pedidos[0].Natureza, 1);
    EXPECT_EQ(pedidos[0].Atendimento, NumeroDaMesa);
    EXPECT_EQ(pedidos[0].DataDaRequisicao.value(), 45000.5);
    EXPECT_EQ(pedidos[0].Conexao, Funcoes::InfoSessao().Sessao);
    // A filter that matches nothing must not linger: the next call, without a code, has to see all
    // three orders again.
    EXPECT_FALSE(GetPedidos(20000, pedidos, 999999));
    ASSERT_TRUE(GetPedidos(20000, pedidos));   // the filter is gone
    EXPECT_EQ(pedidos.size(), 3);
    TInfoPedido p;
    ASSERT_TRUE(GetPedido(neutro, p));
    EXPECT_EQ(p.Status, 2);
    EXPECT_FALSE(GetPedido(999999, p));
    // A failed read leaves the record as the previous read filled it, so callers must look at the
    // result and not at the record.
    EXPECT_EQ(p.Codigo, neutro);
}

TEST_P(FuncoesGravaPedidosDb, OrderWriterKeepsItsOwnKeyItsLaunchAndDeletesWithItsLines)
{
    conn().Execute(QStringLiteral("INSERT INTO Lançamentos (Código, Unidade, Tipo) VALUES (20001, 1, 17)"));
    // Another station's order with a higher code: a table-wide "last identity" would name it.
    conn().Execute(QStringLiteral("INSERT INTO Pedidos (Código, Lançamento, Unidade) VALUES (90000, 20001, 1)"));
    TInfoPedido p;
    p.Codigo = 55555;   // not written: the table numbers its rows itself
    p.Lancamento = 20000;
    p.Unidade = 1;
    p.Natureza = -1;
    p.Setor = 3;
    SetPedido2(1, p);
    ASSERT_GT(p.Codigo, 0);
    EXPECT_NE(p.Codigo, 55555);
    EXPECT_NE(p.Codigo, 90000);
    // Numbers and dates left unset are stored as Null, not as zero.
    EXPECT_EQ(contagem(QStringLiteral("Pedidos WHERE Código = %1 AND Lançamento = 20000 AND Setor = 3 AND "
                                      "Ambiente IS NULL AND Vendedor IS NULL AND DataDaEntrega IS NULL")
                           .arg(p.Codigo)),
              1);
    TAInfoPedido_Produto linhas{digitada(p.Codigo, 1, 100, 1, u'C')};
    GetProdutos_Produtos(linhas, false, Mesa, NumeroDaMesa, Ambiente);
    SetPedidos_Produtos(1, linhas, false);

    // An order never moves to another launch; neither is it deleted through one.
    TInfoPedido alheio = p;
    alheio.Lancamento = 20001;
    alheio.Setor = 5;
    // The update looks for the order by code and launch together, finds no row and returns without
    // an error. Only the delete below reports the mismatch.
    SetPedido2(2, alheio);
    EXPECT_EQ(MessageOf<Exception>([&] { SetPedido2(3, alheio); }),
              QStringLiteral("Desculpe, o pedido %1 do lançamento 20001 não foi encontrado.").arg(p.Codigo));
    TInfoPedido lido;
    ASSERT_TRUE(GetPedido(p.Codigo, lido));
    EXPECT_EQ(lido.Lancamento, 20000);
    EXPECT_EQ(lido.Setor, 3);
    // One entered line and three components: the refused delete must not have removed the lines
    // first.
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Pedido = %1").arg(p.Codigo)), 4);

    p.DataDaEntrega = TDateTime(45001);
    SetPedido2(2, p);
    ASSERT_TRUE(GetPedido(p.Codigo, lido));
    EXPECT_EQ(lido.DataDaEntrega.value(), 45001);

    // An order still referenced elsewhere is refused by the database and keeps its lines.
    conn().Execute(QStringLiteral("INSERT INTO Pedidos_Notificacoes (Pedido) VALUES (%1)").arg(p.Codigo));
    EXPECT_THROW(SetPedido2(3, p), EDatabaseError);
    // The lines must survive when the order itself cannot be deleted, so a failure halfway has to
    // undo their removal.
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Pedido = %1").arg(p.Codigo)), 4);
    conn().Execute(QStringLiteral("DELETE FROM Pedidos_Notificacoes"));

    SetPedido2(3, p);
    EXPECT_FALSE(GetPedido(p.Codigo, lido));
    // No other order has lines in this test, so the whole table must be empty.
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 0);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos WHERE Código = 90000")), 1);

    TInfoPedido semCodigo;
    semCodigo.Lancamento = 20000;
    for (quint8 procedimento : {2, 3})
        EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetPedido2(procedimento, semCodigo); })
                        .startsWith(QStringLiteral("Pedido não informado")));
    // The code is missing here too, yet the message is about the procedure.
    for (quint8 procedimento : {0, 4})
        EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetPedido2(procedimento, semCodigo); })
                        .startsWith(QStringLiteral("Procedimento não informado para pedidos.")));
}

// Item 1 is a plain ingredient with one line; item 3 is a dish with sub-items 0 to 3. Item 2 is
// left unused on purpose, to have an item without lines.
TEST_P(FuncoesGravaPedidosDb, LineReadersFilterByItemAndSubItemAndClearTheFilter)
{
    const qint32 pedido = novoPedido();
    TAInfoPedido_Produto linhas{digitada(pedido, 1, 200, 1, u'I'), digitada(pedido, 3, 100, 2, u'C')};
    linhas[1].Observacoes = QStringLiteral("SEM CEBOLA");
    linhas[1].ICMS = 18;
    linhas[1].IPI = dinheiro("1,25");
    GetProdutos_Produtos(linhas, false, Mesa, NumeroDaMesa, Ambiente);
    SetPedidos_Produtos(1, linhas, false);
    ASSERT_EQ(linhas.size(), 5);

    // Expected row counts. Sub-item -1 means every line of the item, and item 0 means the whole
    // order whatever the sub-item, so {0, 0} gives 5 and not just the two entered lines.
    const struct {
        qint16 item, subItem;
        int linhas;
    } casos[] = {{3, 0, 1}, {3, -1, 4}, {3, 2, 1}, {0, 0, 5}, {0, -1, 5}, {2, -1, 0}, {1, -1, 1}};
    for (const auto &c : casos) {
        // Starts with two blank entries to show that the list is replaced; when nothing matches it
        // ends empty, unlike the list given to GetPedidos.
        TAInfoPedido_Produto lidas(2);
        EXPECT_EQ(GetPedido_Produto(pedido, c.item, c.subItem, lidas), c.linhas > 0) << c.item << "/" << c.subItem;
        EXPECT_EQ(lidas.size(), c.linhas) << c.item << "/" << c.subItem;
        for (const auto &l : lidas) {
            if (c.item > 0) {
                EXPECT_EQ(l.Item, c.item);
            }
        }
    }

    TInfoPedido_Produto uma;
    uma.TipoDoProduto = u'X';
    ASSERT_TRUE(GetPedido_Produto(pedido, 3, 0, uma));
    EXPECT_EQ(uma.Produto, 100);
    EXPECT_EQ(uma.Observacoes, QStringLiteral("SEM CEBOLA"));
    EXPECT_EQ(uma.ICMS, 18);
    EXPECT_EQ(uma.IPI, dinheiro("1,25"));
    EXPECT_EQ(uma.PrecoTotal, dinheiro("25"));
    EXPECT_EQ(uma.TipoDoProduto, u'X');   // not a column: kept
    // Also shows that the filter of the read above is gone: it asked for sub-item 0, and sub-item
    // 2, the sauce, is still found.
    ASSERT_TRUE(GetPedido_Produto(0, 3, 2, uma));   // order 0: the lines asked last
    EXPECT_EQ(uma.Produto, 500);
    EXPECT_FALSE(GetPedido_Produto(pedido, 3, 9, uma));
    EXPECT_FALSE(GetPedido_Produto(999999, 1, 0, uma));
}

TEST_P(FuncoesGravaPedidosDb, LineWritersKeepComponentLinesWithoutPriceAndReplaceWholeOrders)
{
    const qint32 pedido = novoPedido();
    TAInfoPedido_Produto linhas{digitada(pedido, 1, 200, 1, u'I'), digitada(pedido, 2, 100, 2, u'C')};
    GetProdutos_Produtos(linhas, false, Mesa, NumeroDaMesa, Ambiente);
    SetPedidos_Produtos(1, linhas, false);

    // An update of a component line writes Null prices whatever the record holds.
    TInfoPedido_Produto componente = linhas.at(2);
    ASSERT_EQ(componente.SubItem, 1);
    componente.Preco = dinheiro("9");
    componente.PrecoTotal = dinheiro("9");
    componente.Qde = 7;
    SetPedido_Produto(2, componente);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Pedido = %1 AND Item = 2 AND SubItem = 1 AND QDE = 7 "
                                      "AND Preço IS NULL AND PreçoTotal IS NULL AND ICMS IS NULL AND IPI IS NULL AND "
                                      "Observações IS NULL")
                           .arg(pedido)),
              1);
    TInfoPedido_Produto entrada = linhas.at(0);
    entrada.Preco = dinheiro("3");
    SetPedido_Produto(2, entrada);
    // Exactly one row: the update by key leaves the other entered line at 12,5.
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Pedido = %1 AND SubItem = 0 AND Preço = 3").arg(pedido)),
              1);

    // Replacing with item 2 alone deletes item 1 as well.
    TAInfoPedido_Produto item2{linhas.at(1)};
    item2[0].Qde = 5;
    // With the last argument true, every line of the order is deleted before the list is written.
    // The list holds no component lines, so those of item 2 disappear as well and a single row
    // remains.
    SetPedidos_Produtos(2, item2, true);
    TAInfoPedido_Produto lidas;
    ASSERT_TRUE(GetPedido_Produto(pedido, 0, -1, lidas));
    ASSERT_EQ(lidas.size(), 1);
    EXPECT_EQ(lidas[0].Item, 2);
    EXPECT_EQ(lidas[0].Qde, 5);

    SetPedido_Produto(3, lidas[0]);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 0);

    TInfoPedido_Produto sem = linhas.at(0);
    sem.Item = 0;
    // A missing item raises an ordinary message meant for the user, while an unknown procedure
    // below raises an assertion.
    EXPECT_EQ(MessageOf([&] { SetPedido_Produto(1, sem); }), QStringLiteral("O pedido/item seqüencial não foi informado."));
    EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetPedido_Produto(4, linhas.at(0)); })
                    .startsWith(QStringLiteral("Procedimento não informado para pedidos produtos.")));
    // An empty list names no order, so the replacing call has no key to delete by and must simply
    // return.
    TAInfoPedido_Produto vazio;
    SetPedidos_Produtos(2, vazio, true);   // nothing to do, nothing deleted
}

// Value-parameterized tests run only when instantiated; without this line none of the TEST_P cases
// above would execute.
INSTANTIATE_ENGINES(FuncoesGravaPedidosDb);
