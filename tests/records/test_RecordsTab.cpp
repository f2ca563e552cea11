// A table's tab from end to end, as the tab windows write it: the launch opened, a round whose
// composed product is expanded into its component lines, the tab found again by its service
// number and its value recomputed, everything read back.

#include "RecordsDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>

using namespace FuncoesGrava;

class RecordsTab : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (3, 'COZINHA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (5, 'SALÃO')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'LANCHES')",
                 // A hamburger made of half a unit of meat that loses 10 % when prepared; the
                 // meat is prepared in the kitchen of room 2.
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) "
                 "VALUES (100, 'HAMBÚRGUER', 'C', 1, 'UN', 'UN', 20)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PercentualDePerda) "
                 "VALUES (200, 'CARNE', 'I', 1, 'KG', 'KG', 10)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) VALUES (100, 200, 0.5, 1)",
                 "INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, Setor) VALUES (200, 1, 2, 3)",
                 // Table 7 of this branch stands in room 2.
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Ambiente) VALUES (1, 7, 1, 2)",
                 // Older tabs of table 7 that are not the one open here: one closed, one of the
                 // other branch.
                 "INSERT INTO Lançamentos (Unidade, Tipo, Atendimento, Cliente, DataDeEmissão, ValorTotal) "
                 "VALUES (1, 17, 7, 0, '2024-01-05 22:00:00', 99)",
                 "INSERT INTO Lançamentos (Unidade, Tipo, Atendimento, Cliente, ValorTotal) VALUES (2, 17, 7, 0, 88)",
             })
            conn().Execute(QString::fromUtf8(sql));
    }
};

TEST_P(RecordsTab, RoundOfAComposedProductOnATableTab)
{
    ASSERT_TRUE(Funcoes::BaixaComposicoes());
    const quint8 mesa = quint8(16 + Constantes::ATD_TIPOS[2]);
    TInfoLancamento comanda;
    TInfoPedido rodada;
    {
        DataBase::AssertTransaction();
        DataBase::TTransacao transacao;
        comanda.Tipo = mesa;
        comanda.Atendimento = 7;
        comanda.Unidade = qint16(Funcoes::UnidadeLocal());
        comanda.Cliente = QStringLiteral("0");
        comanda.Homens = 2;
        SetLancamento(1, comanda, false);

        rodada.Lancamento = comanda.Codigo;
        rodada.Atendimento = 7;
        rodada.Natureza = -1;
        rodada.Unidade = comanda.Unidade;
        rodada.Setor = 5;
        rodada.DataDaRequisicao = DataBase::ServerNow();
        SetPedido2(1, rodada);

        TInfoPedido_Produto hamburguer;
        hamburguer.Pedido = rodada.Codigo;
        hamburguer.Item = 1;
        hamburguer.Produto = 100;
        hamburguer.Setor = 5;
        hamburguer.TipoDoProduto = u'C';
        hamburguer.Qde = 2;
        hamburguer.Fator = 1;
        hamburguer.Preco = 20;
        hamburguer.PrecoTotal = 40;
        TAInfoPedido_Produto linhas{hamburguer};
        // Room 0: found from the table's service number.
        GetProdutos_Produtos(linhas, false, mesa, 7);
        ASSERT_EQ(linhas.size(), 2);
        SetPedidos_Produtos(1, linhas, false);

        // The round's value goes to the open tab of table 7 in this branch.
        TInfoLancamento aberta;
        ASSERT_TRUE(GetLancamento(7, aberta, true));
        ASSERT_EQ(aberta.Codigo, comanda.Codigo);
        aberta.ValorDoLancamento = 40;
        aberta.Encargos = 4;
        aberta.Abatimento = dinheiro("0,5");
        aberta.ValorTotal = 1;   // recomputed
        SetLancamento(2, aberta, true);
        EXPECT_EQ(aberta.ValorTotal, dinheiro("43,5"));
        transacao.Commit();
    }

    TInfoLancamento lida;
    ASSERT_TRUE(GetLancamento(comanda.Codigo, lida, true));
    EXPECT_EQ(lida.Tipo, mesa);
    EXPECT_EQ(lida.Homens, 2);
    EXPECT_EQ(lida.ValorDoLancamento, Currency(40));
    EXPECT_EQ(lida.ValorTotal, dinheiro("43,5"));

    TAInfoPedido rodadas;
    ASSERT_TRUE(GetPedidos(comanda.Codigo, rodadas));
    ASSERT_EQ(rodadas.size(), 1);
    EXPECT_EQ(rodadas[0].Codigo, rodada.Codigo);
    EXPECT_EQ(rodadas[0].Conexao, Funcoes::InfoSessao().Sessao);

    TAInfoPedido_Produto linhas;
    ASSERT_TRUE(GetPedido_Produto(rodada.Codigo, 1, -1, linhas));
    ASSERT_EQ(linhas.size(), 2);
    const TInfoPedido_Produto &entrada = linhas[0].SubItem == 0 ? linhas[0] : linhas[1];
    const TInfoPedido_Produto &carne = linhas[0].SubItem == 0 ? linhas[1] : linhas[0];
    EXPECT_EQ(entrada.Produto, 100);
    EXPECT_EQ(entrada.PrecoTotal, Currency(40));
    EXPECT_EQ(carne.Produto, 200);
    EXPECT_EQ(carne.SubItem, 1);
    EXPECT_DOUBLE_EQ(carne.Qde, 1.1);   // 2 × 0.5 × (1 + 10 %)
    EXPECT_DOUBLE_EQ(carne.Fator, 1);
    EXPECT_EQ(carne.Setor, 3);          // the kitchen of the table's room
    EXPECT_EQ(carne.Preco, Currency());
    EXPECT_TRUE(Funcoes::VarIsNull(DataBase::QueryServer(
        QStringLiteral("PreçoTotal FROM Pedidos_Produtos WHERE (Pedido = %1) AND (SubItem = 1)").arg(rodada.Codigo))));

    // Closed, the tab is no longer the table's: nor is the other branch's open tab of table 7.
    DataBase::SQLExec(QStringLiteral("UPDATE Lançamentos SET DataDeEmissão = ") + DataBase::SrvNow() +
                          QStringLiteral(" WHERE Código = :L"),
                      comanda.Codigo);
    TInfoLancamento nenhuma;
    nenhuma.Codigo = 1;
    EXPECT_FALSE(GetLancamento(7, nenhuma, false));
    EXPECT_EQ(nenhuma.Codigo, 0);
}

INSTANTIATE_ENGINES(RecordsTab);
