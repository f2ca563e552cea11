// A round of a tab saved by the round writer, and the writers that save several statements,
// called as a careless caller would: without a transaction of its own. Whatever fails part-way
// leaves nothing of the work behind; a tab closed meanwhile is refused before anything is
// written; what another station stored in the meantime is neither lost nor left out of the
// tab's total.

#include "RecordsDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>
#include <functional>

using namespace FuncoesGrava;

namespace {

constexpr qint32 ProdutoInexistente = 999;

// A round of `itens` lines at 1,00, 2,00 ...; the product of the line `falha` (from 1; 0: none)
// does not exist, so its statement is refused by the product's reference.
TAInfoPedido_Produto linhas(int itens, int falha = 0)
{
    TAInfoPedido_Produto l(itens);
    for (int i = 0; i < itens; ++i) {
        l[i].Item = qint16(i + 1);
        l[i].Produto = i + 1 == falha ? ProdutoInexistente : 1;
        l[i].Qde = 1;
        l[i].Fator = 1;
        l[i].Preco = l[i].PrecoTotal = Currency(i + 1);
    }
    return l;
}

TInfoPedido pedido()
{
    TInfoPedido p;
    p.Natureza = -1;
    p.Unidade = 1;
    p.DataDaRequisicao = TDateTime(45000.5);
    return p;
}

} // namespace

class RecordsRounds : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'DINHEIRO')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (2, 'CHEQUE', 'CH', 2)",
             })
            conn().Execute(QString::fromUtf8(sql));
        TInfoLancamento mesa;
        mesa.Tipo = 17;
        mesa.Atendimento = 12;
        mesa.Unidade = 1;
        mesa.Cliente = QStringLiteral("0");
        mesa.Memorando = QStringLiteral("MESA 12");
        SetLancamento(1, mesa, false);
        comanda_ = mesa.Codigo;
    }
    // The tab as a station reads it before its round.
    TInfoLancamento comanda()
    {
        TInfoLancamento c;
        EXPECT_TRUE(GetLancamento(comanda_, c, false));
        return c;
    }
    // Another station's write, committed on its own connection.
    void outraEstacao(const QString &set, const QVariant &valor)
    {
        if (!estacaoY_) estacaoY_ = db().connect();
        EXPECT_EQ(estacaoY_->Execute(QStringLiteral("UPDATE Lançamentos SET ") + set + QStringLiteral(" WHERE Código = :Comanda"),
                                     {valor, comanda_}),
                  1)
            << qPrintable(set);
    }
    // Nothing of any round: no order, no line, the tab's value as it was.
    void esperaNadaDaRodada(const Currency &valor, const char *caso)
    {
        EXPECT_EQ(contagem(QStringLiteral("Pedidos")), 0) << caso;
        EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 0) << caso;
        EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorDoLançamento"))), valor) << caso;
        esperaForaDeTransacao(caso);
    }
    void esperaForaDeTransacao(const char *caso)
    {
        EXPECT_EQ(DataBase::TransactionDepth(), 0) << caso;
        EXPECT_FALSE(conn().InTransaction()) << caso;
    }

    qint32 comanda_ = 0;

private:
    std::unique_ptr<TConnection> estacaoY_;
};

TEST_P(RecordsRounds, RoundsAreSavedWholeAndTheTabCountsEveryStoredLine)
{
    TInfoLancamento x = comanda();
    // Meanwhile another station notes something and takes a discount on the tab.
    outraEstacao(QStringLiteral("Memorando = :M"), QStringLiteral("ANIVERSÁRIO"));
    outraEstacao(QStringLiteral("Abatimento = :A"), QVariant::fromValue(dinheiro("1,5")));

    x.Homens = 3;
    TInfoPedido p = pedido();
    TAInfoPedido_Produto l = linhas(3);
    GravaRodada(x, p, l);
    esperaForaDeTransacao("primeira rodada");
    ASSERT_GT(p.Codigo, 0);
    EXPECT_EQ(p.Lancamento, comanda_);
    for (const TInfoPedido_Produto &linha : l) EXPECT_EQ(linha.Pedido, p.Codigo);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Pedido = %1").arg(p.Codigo)), 3);
    // The record holds the tab as saved: its own change, the other station's, the new total.
    EXPECT_EQ(x.ValorDoLancamento, dinheiro("6"));
    EXPECT_EQ(x.ValorTotal, dinheiro("4,5"));
    EXPECT_EQ(x.Memorando, QStringLiteral("ANIVERSÁRIO"));
    EXPECT_EQ(Funcoes::VarAsString(coluna(comanda_, QStringLiteral("Memorando"))), QStringLiteral("ANIVERSÁRIO"));
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(comanda_, QStringLiteral("Homens"))), 3);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorTotal"))), dinheiro("4,5"));

    // A second round by the same record, after a line another station stored directly.
    conn().Execute(QStringLiteral("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Setor, "
                                  "Preço, PreçoTotal, Status) VALUES (:P, 9, 0, 1, 1, 1, 0, 10, 10, 0)"),
                   {p.Codigo});
    TInfoPedido p2 = pedido();
    TAInfoPedido_Produto l2 = linhas(1);
    GravaRodada(x, p2, l2);
    EXPECT_NE(p2.Codigo, p.Codigo);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorDoLançamento"))), dinheiro("17"));
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorTotal"))), dinheiro("15,5"));

    // Inside the caller's transaction the round is one level of it: the caller's rollback
    // takes it back.
    {
        DataBase::TTransacao chamador;
        TInfoPedido p3 = pedido();
        TAInfoPedido_Produto l3 = linhas(2);
        GravaRodada(x, p3, l3);
        EXPECT_TRUE(conn().InTransaction());
    }
    esperaForaDeTransacao("rodada desfeita pelo chamador");
    EXPECT_EQ(contagem(QStringLiteral("Pedidos")), 2);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorDoLançamento"))), dinheiro("17"));
}

// The last line of a round is refused (its product does not exist) after the tab was updated,
// the order inserted and the first statement of lines written; the caller has no transaction.
TEST_P(RecordsRounds, ARoundWhoseLastLineFailsLeavesNothingBehind)
{
    TInfoLancamento x = comanda();
    x.Homens = 5;
    x.ValorDoLancamento = dinheiro("99");   // replaced by the sum: never stored by a failed round
    TInfoPedido p = pedido();
    // 33 lines: the first 32 go in one statement, the failing one in the next.
    TAInfoPedido_Produto l = linhas(33, 33);
    EXPECT_THROW(GravaRodada(x, p, l), Exception);
    esperaNadaDaRodada(Currency(), "última linha recusada");
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(comanda_, QStringLiteral("Homens"))));
    // The records are as they came, so the round mended and saved again writes the change too.
    EXPECT_EQ(p.Codigo, 0);
    l = linhas(33);
    GravaRodada(x, p, l);
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(comanda_, QStringLiteral("Homens"))), 5);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 33);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorDoLançamento"))), Currency(33 * 34 / 2));
}

// Another station holds the tab open in its transaction (it stalled half-way through a save):
// this station's round waits for it a bounded time, then is refused in Portuguese, saving
// nothing; once the other lets go, the same round is saved.
TEST_P(RecordsRounds, ARoundOnATabAnotherStationHoldsWaitsABoundedTimeAndSavesNothing)
{
    conn().SetLockWait(300);
    auto parada = db().connect();
    parada->BeginTransaction();
    parada->Execute(QStringLiteral("UPDATE Lançamentos SET Memorando = 'PARADA' WHERE Código = :C"), {comanda_});
    TInfoLancamento x = comanda();
    TInfoPedido p = pedido();
    TAInfoPedido_Produto l = linhas(3);
    EXPECT_EQ(MessageOf([&] { GravaRodada(x, p, l); }),
              QStringLiteral("Desculpe, outra estação de trabalho está usando este registro e não o liberou a tempo.\n"
                             "Nada foi gravado: aguarde um instante e tente de novo."));
    EXPECT_FALSE(conn().InTransaction());
    parada->Commit();
    esperaNadaDaRodada(Currency(), "comanda presa por outra estação");
    GravaRodada(x, p, l);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 3);
    EXPECT_EQ(Funcoes::VarAsString(coluna(comanda_, QStringLiteral("Memorando"))), QStringLiteral("PARADA"));
}

TEST_P(RecordsRounds, ARoundOnATabClosedOrHeldForClosingMeanwhileIsRefusedAndSavesNothing)
{
    const struct {
        const char *caso;
        QString set;
        QVariant valor;
    } casos[] = {
        {"fechada", QStringLiteral("DataDeEmissão = :D"), QVariant::fromValue(TDateTime(45000))},
        {"reservada para fechar", QStringLiteral("ConexãoDaEmissão = :S"), Funcoes::InfoSessao().Sessao},
    };
    for (const auto &c : casos) {
        outraEstacao(QStringLiteral("DataDeEmissão = NULL, ConexãoDaEmissão = NULL, Memorando = :M"),
                     QStringLiteral("MESA 12"));
        TInfoLancamento x = comanda();
        outraEstacao(c.set, c.valor);
        x.Memorando = QStringLiteral("DA RODADA");
        TInfoPedido p = pedido();
        TAInfoPedido_Produto l = linhas(2);
        const QString falha = MessageOf([&] { GravaRodada(x, p, l); });
        EXPECT_TRUE(falha.contains(QStringLiteral("Lançamento modificado por outra conexão"))) << c.caso << ": " << qPrintable(falha);
        esperaNadaDaRodada(Currency(), c.caso);
        EXPECT_EQ(Funcoes::VarAsString(coluna(comanda_, QStringLiteral("Memorando"))), QStringLiteral("MESA 12")) << c.caso;
    }
}

// Each writer that saves several statements, called without a transaction and failing at its
// last statement, leaves none of its statements behind.
TEST_P(RecordsRounds, WritersThatSaveSeveralStatementsSaveAllOrNothingWithoutTheCallersTransaction)
{
    TInfoPedido p = pedido();
    p.Lancamento = comanda_;
    SetPedido2(1, p);
    const struct {
        const char *caso;
        std::function<void()> grava;
        QString tabelas;   // counted before and after: "A + B"
    } casos[] = {
        {"linhas de um pedido",
         [&] {
             TAInfoPedido_Produto l = linhas(33, 33);
             for (TInfoPedido_Produto &linha : l) linha.Pedido = p.Codigo;
             SetPedidos_Produtos(1, l, false);
         },
         QStringLiteral("Pedidos_Produtos")},
        {"linhas substituídas",
         [&] {
             TAInfoPedido_Produto l = linhas(2, 2);
             for (TInfoPedido_Produto &linha : l) linha.Pedido = p.Codigo;
             SetPedidos_Produtos(2, l, true);
         },
         QStringLiteral("Pedidos_Produtos")},
        {"lançamento com plano desconhecido",
         [&] {
             TInfoLancamento v;
             v.Tipo = 16;
             v.Unidade = 1;
             v.Cliente = QStringLiteral("0");
             v.EncargosCarregados = true;
             v.Planos[0] = {0, 1, dinheiro("5")};
             v.Planos[1] = {0, 99, dinheiro("5")};
             SetLancamento(1, v, false);
         },
         QStringLiteral("Lançamentos")},
        {"conta com cheque de banco desconhecido",
         [&] {
             TInfoConta c;
             c.Lancamento = comanda_;
             c.Natureza = 1;
             c.FormaDePagamento = 2;
             c.DataDeVencimento = TDateTime(45000);
             c.ValorDaConta = dinheiro("10");
             c.TemCheque = true;
             c.CH.Banco = 998;
             SetConta(1, c);
         },
         QStringLiteral("Contas")},
    };
    // One stored line that a failed replacement must not lose.
    TAInfoPedido_Produto guardada = linhas(1);
    guardada[0].Pedido = p.Codigo;
    SetPedidos_Produtos(1, guardada, false);
    for (const auto &c : casos) {
        const qint64 antes = contagem(c.tabelas);
        EXPECT_THROW(c.grava(), Exception) << c.caso;
        EXPECT_EQ(contagem(c.tabelas), antes) << c.caso;
        esperaForaDeTransacao(c.caso);
    }
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos_PlanosDePagamento")), 0);
    EXPECT_EQ(contagem(QStringLiteral("Contas_CH")), 0);
}

INSTANTIATE_ENGINES(RecordsRounds);
