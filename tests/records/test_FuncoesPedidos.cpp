// The stock side of sales on the schema database: the expansion of a sold composed product
// into its component lines (loss, tiny quantities, rows that do not leave stock, the nesting
// limit and the level after a failure) and the balance of a product per branch and sector.

#include "RecordsDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/values/Exception.h"

#include <gtest/gtest.h>

using namespace FuncoesPedidos;
using FuncoesGrava::TAInfoPedido_Produto;

namespace {

const TDateTime Dia15 = TDateTime::encode(2009, 3, 15, 12);

} // namespace

class FuncoesPedidosDb : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        exec("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')");
        FuncoesGerais::Esvazia();
    }
    void TearDown() override
    {
        TConnection::SetStatementTrace({});
        FuncoesGerais::Esvazia();
        RecordsDatabaseTest::TearDown();
    }
    void exec(const char *sql, const QVariantList &params = {}) { conn().Execute(q(sql), params); }

    void produto(qint32 codigo, const char *tipo, const char *descricao = nullptr, double perda = 0)
    {
        exec("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PercentualDePerda) "
             "VALUES (:C, :D, :T, 1, 'UN', 'UN', :P)",
             {codigo, descricao ? q(descricao) : QStringLiteral("PRODUTO %1").arg(codigo), q(tipo), perda});
    }
    void componente(qint32 receita, qint32 item, double qde, bool baixar = true)
    {
        exec("INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) VALUES (:P, :P2, :Q, :B)",
             {receita, item, qde, baixar ? 1 : 0});
    }
    // A chain of composed products from `primeiro`, `niveis` of them below it, the last one
    // holding an ingredient (or a further composed product when `excesso`).
    void cadeia(qint32 primeiro, int niveis, bool excesso)
    {
        produto(primeiro, "C", "PRATO");
        for (int n = 1; n <= niveis; ++n) {
            produto(primeiro + n, "C", qPrintable(QStringLiteral("NIVEL %1").arg(n)));
            componente(primeiro + n - 1, primeiro + n, 1);
        }
        const qint32 ultimo = primeiro + niveis;
        if (excesso) {
            produto(ultimo + 1, "C", "ALÉM");
            componente(ultimo, ultimo + 1, 1);
            produto(ultimo + 2, "I");
            componente(ultimo + 1, ultimo + 2, 1);
        } else {
            produto(ultimo + 1, "I");
            componente(ultimo, ultimo + 1, 1);
        }
    }
};

TEST_P(FuncoesPedidosDb, AComponentLineCarriesItsShareWithLoss)
{
    if (!Pronto()) return;
    produto(50, "C", "PRATO");
    produto(51, "I", "ARROZ", 5);
    produto(52, "I", "SAL");
    produto(53, "I", "TALHER");
    componente(50, 51, 0.2);
    componente(50, 52, 0.00004 / 3);   // below 0.0001 even for three portions
    componente(50, 53, 1, false);      // does not leave stock

    TAInfoPedido_Produto linhas;
    qint16 subItem = 1;
    SubItens(linhas, 10001, 3, subItem, 50, 4, 3, 0);
    ASSERT_EQ(linhas.size(), 1);
    const auto &l = linhas.first();
    EXPECT_EQ(l.Pedido, 10001);
    EXPECT_EQ(l.Item, 3);
    EXPECT_EQ(l.SubItem, 2);
    EXPECT_EQ(l.Produto, 51);
    EXPECT_EQ(l.TipoDoProduto, u'I');
    EXPECT_DOUBLE_EQ(l.Qde, 0.63);
    EXPECT_DOUBLE_EQ(l.Fator, 1);
    EXPECT_EQ(subItem, 2);
}

TEST_P(FuncoesPedidosDb, ATinyQuantityTakesNoLineAndNoNumber)
{
    if (!Pronto()) return;
    produto(50, "C");
    produto(52, "I");
    componente(50, 52, 0.00004);
    TAInfoPedido_Produto linhas;
    qint16 subItem = 1;
    SubItens(linhas, 10001, 1, subItem, 50, 0, 1, 0);
    EXPECT_TRUE(linhas.isEmpty());
    EXPECT_EQ(subItem, 1);
}

TEST_P(FuncoesPedidosDb, SixNestedLevelsExpandAndASeventhFails)
{
    if (!Pronto()) return;
    cadeia(100, 6, false);   // 101..106 composed, 107 an ingredient
    cadeia(200, 6, true);    // 206 holds a composed 207

    const auto expande = [](qint32 produto) {
        TAInfoPedido_Produto linhas;
        qint16 subItem = 0;
        QString erro;
        try {
            SubItens(linhas, 10001, 1, subItem, produto, 0, 2, 0);
        } catch (const Exception &e) {
            erro = e.message();
        }
        QList<qint32> produtos;
        for (const auto &l : linhas) produtos << l.Produto;
        return std::make_pair(produtos, erro);
    };
    const auto inteira = expande(100);
    EXPECT_EQ(inteira.first, (QList<qint32>{101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(inteira.second, QString());

    const auto longa = expande(200);
    EXPECT_EQ(longa.first, (QList<qint32>{201, 202, 203, 204, 205, 206, 207}));   // kept so far
    EXPECT_EQ(longa.second, q("Desculpe, o número máximo de consultas aninhadas foi alcançado para o produto 'NIVEL 6'."));

    // The failure left the level where it was: the next expansion starts at the top again.
    EXPECT_EQ(expande(100), inteira);
}

TEST_P(FuncoesPedidosDb, BalanceOfAProductPerBranchAndSector)
{
    if (!Pronto()) return;
    produto(14, "I");
    produto(15, "C");
    exec("INSERT INTO Períodos (Código) VALUES (20090200)");
    exec("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES (14, 20090200, 1, 0, 10)");
    exec("INSERT INTO Lançamentos (Código, Unidade) VALUES (10001, 1)");
    exec("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
         "(10001, 10001, 1, 1, '2009-03-02 10:00:00.000'), (10002, 10001, -1, 1, '2009-03-20 10:00:00.000')");
    exec("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Setor) VALUES "
         "(10001, 1, 0, 14, 4, 1, 0), (10001, 2, 0, 14, 2, 1, 2), (10002, 1, 0, 14, 1, 1, 0)");

    // A recipe keeps no stock: nothing is asked of the database for it.
    FuncoesInfo::TInfoProduto info;
    FuncoesInfo::GetInfoProduto(15, info);
    FuncoesGerais::NumeroDeUnidades();
    EXPECT_EQ(statements([] { EXPECT_EQ(SaldoDoProduto(15, 0, 0, Dia15), 0); }), 0);

    // With one branch, any branch asked for is all of them.
    const struct { qint16 unidade, setor; double saldo; } umaUnidade[] = {
        {0, 0, 16}, {3, 0, 16}, {1, 2, 2}, {0, 5, 0},
    };
    for (const auto &c : umaUnidade)
        EXPECT_DOUBLE_EQ(SaldoDoProduto(14, c.unidade, c.setor, Dia15), c.saldo) << c.unidade << '/' << c.setor;
    EXPECT_DOUBLE_EQ(SaldoDoProduto(14, 0, 0, TDateTime::encode(2009, 3, 20, 10)), 15);

    // With two, branch 3 is only its own.
    exec("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')");
    FuncoesGerais::NumeroDeUnidades(true);
    EXPECT_DOUBLE_EQ(SaldoDoProduto(14, 3, 0, Dia15), 0);
    EXPECT_DOUBLE_EQ(SaldoDoProduto(14, 1, 0, Dia15), 16);
}

INSTANTIATE_ENGINES(FuncoesPedidosDb);
