// A round of a tab saved by the round writer, and the writers that save several statements,
// called as a careless caller would: without a transaction of its own. Whatever fails part-way
// leaves nothing of the work behind; a tab closed meanwhile is refused before anything is
// written; what another station stored in the meantime is neither lost nor left out of the
// tab's total. A round may also open its tab, rewrite a saved order and carry its audit rows:
// all of it in the round's one transaction.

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

// A round with a composed drink: `linhas(entradas)` with the components of the first line
// (products 2 and 3) below it at SubItems 1 and 2. The components carry prices of their own
// that the tab's value must never count.
TAInfoPedido_Produto comComponentes(int entradas = 2)
{
    TAInfoPedido_Produto l = linhas(entradas);
    TInfoPedido_Produto c = l[0];
    c.Qde = 0.5;
    c.Preco = Currency();
    for (const qint16 sub : {1, 2}) {
        c.SubItem = sub;
        c.Produto = 1 + sub;
        c.PrecoTotal = sub == 1 ? dinheiro("0,4") : dinheiro("0,3");
        l.insert(sub, c);
    }
    return l;
}

// A table's tab not yet saved, as the order window fills it for a free table.
TInfoLancamento mesaNova(qint32 atendimento)
{
    TInfoLancamento m;
    m.Tipo = 17;
    m.Atendimento = atendimento;
    m.Unidade = 1;
    m.Natureza = 1;
    m.Cliente = QStringLiteral("0");
    m.Memorando = QStringLiteral("MESA %1").arg(atendimento);
    return m;
}

// The save-conflict error as the operator reads it.
const QString Conflito = QStringLiteral(
    "Desculpe, no momento é impossível gravar:\r\n\r\n*Lançamento modificado por outra conexão\r\n\r\n"
    "Isto ocorre quando os dados de referência são modificados por outra instância do sistema.\r\n"
    "Por favor, cancele a presente inclusão/edição e tente de novo.");

// An authorised change as the authorisation dialog gives it back.
fmDLSenha::TAutorizacao autorizacao(const char *procedimento, const char *mensagem)
{
    fmDLSenha::TAutorizacao a;
    a.Local = QStringLiteral("Pedidos_Produtos");
    a.Procedimento = QString::fromUtf8(procedimento);
    a.Usuario = QStringLiteral("SUPERVISOR");
    a.Motivo = QStringLiteral("CLIENTE DESISTIU");
    a.Mensagem = QString::fromUtf8(mensagem) + QStringLiteral("\nMotivo: CLIENTE DESISTIU");
    return a;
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
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (2, 'LIMÃO', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (3, 'GELO', 'P', 1, 'UN', 'UN')",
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

    // The lines an order holds, "item.subitem produto qde", in key order.
    QStringList linhasGuardadas(qint32 pedido)
    {
        QStringList l;
        const TSqlRows r = conn().Select(QStringLiteral("SELECT Item, SubItem, Produto, QDE FROM Pedidos_Produtos "
                                                        "WHERE Pedido = :P ORDER BY Item, SubItem"),
                                         {pedido});
        for (const auto &linha : r.rows)
            l << QStringLiteral("%1.%2 %3 %4")
                     .arg(Funcoes::VarAsInteger(linha[0]))
                     .arg(Funcoes::VarAsInteger(linha[1]))
                     .arg(Funcoes::VarAsInteger(linha[2]))
                     .arg(Funcoes::VarAsFloat(linha[3]));
        return l;
    }
    // The audit trail refuses every new row (a full disk, a revoked right) until let go.
    void recusaAuditoria()
    {
        if (isPostgres()) {
            conn().Execute(QStringLiteral("CREATE OR REPLACE FUNCTION recusa_auditoria() RETURNS trigger AS $$ BEGIN "
                                          "RAISE EXCEPTION 'auditoria recusada'; END $$ LANGUAGE plpgsql"));
            conn().Execute(QStringLiteral(
                "CREATE TRIGGER RecusaAuditoria BEFORE INSERT ON Auditoria FOR EACH ROW EXECUTE FUNCTION recusa_auditoria()"));
        } else {
            conn().Execute(QStringLiteral("CREATE TRIGGER RecusaAuditoria BEFORE INSERT ON Auditoria "
                                          "BEGIN SELECT RAISE(ABORT, 'auditoria recusada'); END"));
        }
    }
    void aceitaAuditoria()
    {
        conn().Execute(isPostgres() ? QStringLiteral("DROP TRIGGER RecusaAuditoria ON Auditoria")
                                    : QStringLiteral("DROP TRIGGER RecusaAuditoria"));
    }
    void TearDown() override
    {
        DataBase::SetSqlViewer({});
        DataBase::SetSqlViewerPolicy({});
        RecordsDatabaseTest::TearDown();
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

// A round on a table with no tab opens it: the tab, its order and every line, components
// included, in one transaction; the record comes back as the saved tab the next round goes on.
TEST_P(RecordsRounds, ARoundOnAFreeTableOpensItsTabWithTheOrderAndEveryLine)
{
    TInfoLancamento x = mesaNova(7);
    TInfoPedido p = pedido();
    p.Atendimento = 7;
    TAInfoPedido_Produto l = comComponentes();
    GravaRodada(x, p, l, {});
    esperaForaDeTransacao("mesa aberta pela rodada");
    ASSERT_GT(x.Codigo, 0);
    EXPECT_NE(x.Codigo, comanda_);

    // The table's number finds it: open, a table's tab of the local branch.
    TInfoLancamento lida;
    ASSERT_TRUE(GetLancamento(7, lida, false));
    EXPECT_EQ(lida.Codigo, x.Codigo);
    EXPECT_EQ(lida.Tipo, 17);
    EXPECT_EQ(lida.Unidade, 1);
    EXPECT_EQ(lida.Memorando, QStringLiteral("MESA 7"));
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(x.Codigo, QStringLiteral("DataDeEmissão"))));
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos WHERE Atendimento = 7")), 1);

    // One order on it, with the entered lines and the components below the first.
    EXPECT_EQ(contagem(QStringLiteral("Pedidos WHERE Lançamento = %1").arg(x.Codigo)), 1);
    EXPECT_EQ(p.Lancamento, x.Codigo);
    EXPECT_EQ(linhasGuardadas(p.Codigo),
              (QStringList{QStringLiteral("1.0 1 1"), QStringLiteral("1.1 2 0.5"), QStringLiteral("1.2 3 0.5"),
                           QStringLiteral("2.0 1 1")}));
    // Its value: the entered lines (1,00 + 2,00), never their components' prices.
    EXPECT_EQ(x.ValorDoLancamento, dinheiro("3"));
    EXPECT_EQ(x.ValorTotal, dinheiro("3"));
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(x.Codigo, QStringLiteral("ValorDoLançamento"))), dinheiro("3"));
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(x.Codigo, QStringLiteral("ValorTotal"))), dinheiro("3"));

    // The next round by the same record goes on the tab just opened.
    TInfoPedido p2 = pedido();
    TAInfoPedido_Produto l2 = linhas(1);
    GravaRodada(x, p2, l2, {});
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos WHERE Atendimento = 7")), 1);
    EXPECT_EQ(p2.Lancamento, x.Codigo);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(x.Codigo, QStringLiteral("ValorDoLançamento"))), dinheiro("4"));
}

// A saved order edited: its row updated and every line it stored replaced, whatever the line
// (components, a line zeroed, a line given back with a negative quantity); the other orders of
// the tab untouched and counted in the tab's new value.
TEST_P(RecordsRounds, ARoundRewritingASavedOrderReplacesEveryStoredLine)
{
    TInfoLancamento x = comanda();
    TInfoPedido editado = pedido();
    TAInfoPedido_Produto l = comComponentes();
    GravaRodada(x, editado, l);
    TInfoPedido outro = pedido();
    TAInfoPedido_Produto lo = linhas(1);   // 1,00
    GravaRodada(x, outro, lo);

    TAInfoPedido_Produto novas = comComponentes(3);   // 1,00 + 2,00 + 3,00 and two components
    novas[0].Produto = 2;
    const struct {
        const char *caso;
        TAInfoPedido_Produto itens;
        QStringList guardadas;
        Currency valor;   // of the tab, with the other order's 1,00
    } casos[] = {
        {"linhas novas", novas,
         {QStringLiteral("1.0 2 1"), QStringLiteral("1.1 2 0.5"), QStringLiteral("1.2 3 0.5"),
          QStringLiteral("2.0 1 1"), QStringLiteral("3.0 1 1")},
         dinheiro("7")},
        {"nenhuma linha", {}, {}, dinheiro("1")},
    };
    for (const auto &c : casos) {
        // Lines of the order that the window does not show: a line zeroed, one given back with
        // its component.
        for (const char *sql : {
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, Status) "
                 "VALUES (:P, 8, 0, 1, 0, 1, 5, 0, 0)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, Status) "
                 "VALUES (:P, 9, 0, 1, -1, 1, 5, -5, 0)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, Status) "
                 "VALUES (:P, 9, 1, 3, -0.5, 1, NULL, -1, 0)",
             })
            conn().Execute(QString::fromUtf8(sql), {editado.Codigo});
        TOpcoesDaRodada opcoes;
        opcoes.ProcedimentoDoPedido = 2;
        editado.DataDaEntrega = TDateTime(45001.75);
        TAInfoPedido_Produto itens = c.itens;
        const qint32 codigo = editado.Codigo;
        GravaRodada(x, editado, itens, opcoes);
        esperaForaDeTransacao(c.caso);
        EXPECT_EQ(editado.Codigo, codigo) << c.caso;
        EXPECT_EQ(linhasGuardadas(editado.Codigo), c.guardadas) << c.caso;
        EXPECT_EQ(linhasGuardadas(outro.Codigo), QStringList{QStringLiteral("1.0 1 1")}) << c.caso;
        EXPECT_EQ(contagem(QStringLiteral("Pedidos")), 2) << c.caso;
        EXPECT_EQ(Funcoes::VarAsFloat(DataBase::ResultQuery(
                      QStringLiteral("SELECT DataDaEntrega FROM Pedidos WHERE Código = :P"), editado.Codigo)),
                  45001.75)
            << c.caso;
        EXPECT_EQ(x.ValorDoLancamento, c.valor) << c.caso;
        EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorDoLançamento"))), c.valor) << c.caso;
        EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorTotal"))), c.valor) << c.caso;
    }
}

// Another station moved the saved order to another tab (a transfer) after this one read it:
// rewriting it from this tab is refused, and neither tab's order, lines nor value changes.
TEST_P(RecordsRounds, AnOrderMovedToAnotherTabMeanwhileIsNotRewrittenFromThisOne)
{
    TInfoLancamento x = comanda();
    TInfoPedido p = pedido();
    TAInfoPedido_Produto l = linhas(2);
    GravaRodada(x, p, l);
    TInfoLancamento destino = mesaNova(13);
    SetLancamento(1, destino, false);
    ASSERT_EQ(conn().Execute(QStringLiteral("UPDATE Pedidos SET Lançamento = :D WHERE Código = :P"),
                             {destino.Codigo, p.Codigo}),
              1);

    TOpcoesDaRodada opcoes;
    opcoes.ProcedimentoDoPedido = 2;
    opcoes.Auditorias = {autorizacao("Edição", "CHOPE")};
    TAInfoPedido_Produto novas = linhas(1);
    novas[0].PrecoTotal = dinheiro("9");
    EXPECT_EQ(MessageOf([&] { GravaRodada(x, p, novas, opcoes); }), Conflito);
    esperaForaDeTransacao("pedido transferido");
    EXPECT_EQ(p.Lancamento, comanda_);
    EXPECT_EQ(linhasGuardadas(p.Codigo), (QStringList{QStringLiteral("1.0 1 1"), QStringLiteral("2.0 1 1")}));
    EXPECT_EQ(Funcoes::VarAsInteger(DataBase::ResultQuery(QStringLiteral("SELECT Lançamento FROM Pedidos WHERE Código = :P"),
                                                          p.Codigo)),
              destino.Codigo);
    EXPECT_EQ(contagem(QStringLiteral("Auditoria")), 0);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorDoLançamento"))), dinheiro("3"));
}

// The audit rows of the authorised changes go with the round, in its transaction, as the
// logged-in user's: the caller's rollback takes the round and its rows back together.
TEST_P(RecordsRounds, AuditRowsAreWrittenWithTheRoundAsTheLoggedInUsers)
{
    TInfoLancamento x = comanda();
    TInfoPedido p = pedido();
    TAInfoPedido_Produto l = linhas(2);
    GravaRodada(x, p, l);

    TOpcoesDaRodada opcoes;
    opcoes.ProcedimentoDoPedido = 2;
    opcoes.Auditorias = {autorizacao("Edição", "1 CHOPE 2,00\nNovos valores:\n1 CHOPE 4,00"),
                         autorizacao("Exclusão", "2 CHOPE 2,00")};
    l = linhas(1);
    l[0].PrecoTotal = dinheiro("4");
    {
        DataBase::TTransacao chamador;
        GravaRodada(x, p, l, opcoes);
        EXPECT_EQ(contagem(QStringLiteral("Auditoria")), 2);
    }
    esperaForaDeTransacao("rodada desfeita pelo chamador");
    EXPECT_EQ(contagem(QStringLiteral("Auditoria")), 0);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 2);

    x = comanda();
    GravaRodada(x, p, l, opcoes);
    EXPECT_EQ(linhasGuardadas(p.Codigo), QStringList{QStringLiteral("1.0 1 1")});
    const TSqlRows r = conn().Select(QStringLiteral("SELECT Local2, Procedimento2, Mensagem, Usuário, Conexão FROM Auditoria "
                                                    "ORDER BY Código"));
    ASSERT_EQ(r.rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const fmDLSenha::TAutorizacao &a = opcoes.Auditorias[i];
        EXPECT_EQ(Funcoes::VarAsString(r.rows[i][0]), a.Local) << i;
        EXPECT_EQ(Funcoes::VarAsString(r.rows[i][1]), a.Procedimento) << i;
        EXPECT_EQ(Funcoes::VarAsString(r.rows[i][2]), a.Mensagem) << i;
        // The supervisor authorised; the logged-in user acted, on this login.
        EXPECT_TRUE(Funcoes::VarIsNull(r.rows[i][3])) << i;
        EXPECT_EQ(Funcoes::VarAsInteger(r.rows[i][4]), Funcoes::InfoSessao().Sessao) << i;
    }
}

// A round that fails at its last step, or at its first, leaves nothing: no tab, no order, no
// line, no audit row, the order it rewrote as it was; its records come back as they came, so
// the same records saved again once the cause is gone save the round whole. A conflict is told
// in words and shows no statement; a statement the engine refused is shown.
TEST_P(RecordsRounds, ARoundThatFailsLeavesNothingAndItsRecordsAsTheyCame)
{
    // A saved order of the open tab 12, for the rewrite.
    TInfoLancamento x12 = comanda();
    TInfoPedido salvo = pedido();
    TAInfoPedido_Produto ls = comComponentes();
    GravaRodada(x12, salvo, ls);
    const QStringList linhasSalvas = linhasGuardadas(salvo.Codigo);

    QStringList vistos;
    DataBase::SetSqlViewerPolicy([] { return true; });
    DataBase::SetSqlViewer([&vistos](const QString &texto) { vistos << texto; });
    const struct {
        const char *caso;
        bool novaMesa;            // else the saved order rewritten
        qint32 atendimento;
        bool auditoriaRecusada;   // else table 12's tab stands in the way
    } casos[] = {
        {"auditoria recusada ao abrir a mesa", true, 7, true},
        {"auditoria recusada ao reescrever o pedido", false, 12, true},
        // Last: its cause is removed by closing table 12's tab.
        {"mesa já aberta por outra estação", true, 12, false},
    };
    for (const auto &c : casos) {
        vistos.clear();
        TInfoLancamento x = c.novaMesa ? mesaNova(c.atendimento) : comanda();
        TInfoPedido p = c.novaMesa ? pedido() : salvo;
        TAInfoPedido_Produto l = c.novaMesa ? comComponentes() : linhas(1);
        TOpcoesDaRodada opcoes;
        opcoes.ProcedimentoDoPedido = c.novaMesa ? 1 : 2;
        opcoes.Auditorias = {autorizacao("Edição", "CHOPE")};
        if (c.auditoriaRecusada) recusaAuditoria();
        const qint32 codigoAntes = x.Codigo;
        const qint64 lancamentosAntes = contagem(QStringLiteral("Lançamentos"));
        const qint64 pedidosAntes = contagem(QStringLiteral("Pedidos"));
        const qint64 linhasAntes = contagem(QStringLiteral("Pedidos_Produtos"));

        const QString falha = MessageOf([&] { GravaRodada(x, p, l, opcoes); });
        esperaForaDeTransacao(c.caso);
        if (c.auditoriaRecusada) {
            EXPECT_NE(falha, NoError) << c.caso;
            ASSERT_EQ(vistos.size(), 1) << c.caso;
            EXPECT_TRUE(vistos[0].startsWith(QStringLiteral("INSERT INTO Auditoria"))) << c.caso << ": " << qPrintable(vistos[0]);
        } else {
            EXPECT_EQ(falha, Conflito) << c.caso;
            EXPECT_TRUE(vistos.isEmpty()) << c.caso << ": " << qPrintable(vistos.join(u'\n'));
        }
        EXPECT_EQ(contagem(QStringLiteral("Lançamentos")), lancamentosAntes) << c.caso;
        EXPECT_EQ(contagem(QStringLiteral("Pedidos")), pedidosAntes) << c.caso;
        EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), linhasAntes) << c.caso;
        EXPECT_EQ(linhasGuardadas(salvo.Codigo), linhasSalvas) << c.caso;
        EXPECT_EQ(contagem(QStringLiteral("Auditoria")), 0) << c.caso;
        EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda_, QStringLiteral("ValorDoLançamento"))), dinheiro("3")) << c.caso;
        EXPECT_EQ(x.Codigo, codigoAntes) << c.caso;
        EXPECT_EQ(p.Codigo, c.novaMesa ? 0 : salvo.Codigo) << c.caso;
        EXPECT_EQ(p.Lancamento, c.novaMesa ? 0 : comanda_) << c.caso;

        // The cause gone, the same records save the round whole.
        if (c.auditoriaRecusada) aceitaAuditoria();
        else outraEstacao(QStringLiteral("DataDeEmissão = :D"), QVariant::fromValue(TDateTime(45000)));
        GravaRodada(x, p, l, opcoes);
        esperaForaDeTransacao(c.caso);
        EXPECT_EQ(contagem(QStringLiteral("Lançamentos WHERE Atendimento = %1 AND DataDeEmissão IS NULL").arg(c.atendimento)), 1)
            << c.caso;
        EXPECT_EQ(linhasGuardadas(p.Codigo).size(), l.size()) << c.caso;
        EXPECT_EQ(p.Lancamento, x.Codigo) << c.caso;
        EXPECT_EQ(contagem(QStringLiteral("Auditoria")), 1) << c.caso;
        conn().Execute(QStringLiteral("DELETE FROM Auditoria"));
        if (!c.novaMesa) {
            // Back to the order as the next case expects it.
            salvo = p;
            ls = comComponentes();
            opcoes.Auditorias.clear();
            GravaRodada(x, salvo, ls, opcoes);
        }
    }
}

INSTANTIATE_ENGINES(RecordsRounds);
