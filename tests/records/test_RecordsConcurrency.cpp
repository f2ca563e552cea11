// Workstations writing to one tab at the same moment, each a process of its own with its own
// connection and login, as in a restaurant where several waiters add rounds to one table, or
// two of them take the first order of a free table at once.

#include "RecordsDatabase.h"
#include "StationProcess.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

using namespace FuncoesGrava;

namespace {

const QString EstacaoDeRodadas = QStringLiteral("RecordsConcurrencyStation.AddsRounds");

// The price of item i of every round: all different, so a lost line changes the tab's value.
Currency precoDoItem(int item) { return Currency::fromRaw(10000 * item + 2500); }

// One round of a waiter, written by the round writer: the guarded launch update, the order and
// its lines, the tab's value recomputed from every stored line, in one transaction.
void adicionaRodada(qint32 lancamento, int estacao, int rodada, int itens)
{
    TInfoLancamento comanda;
    if (!GetLancamento(lancamento, comanda, false)) Funcoes::MyExcept(QStringLiteral("Comanda não encontrada."));
    TInfoPedido pedido;
    pedido.Atendimento = comanda.Atendimento;
    pedido.Natureza = -1;
    pedido.Unidade = comanda.Unidade;
    pedido.DataDaRequisicao = DataBase::ServerNow();
    TAInfoPedido_Produto linhas(itens);
    for (int i = 0; i < itens; ++i) {
        TInfoPedido_Produto &l = linhas[i];
        l.Item = qint16(i + 1);
        l.Produto = 1;
        l.Qde = 1;
        l.Fator = 1;
        l.Preco = l.PrecoTotal = precoDoItem(i + 1);
        l.Observacoes = QStringLiteral("E%1 R%2").arg(estacao).arg(rodada);
    }
    // The writer holds the tab's row before it sums the lines: a sum taken before the row is
    // held misses the rounds being written at that moment on PostgreSQL, and the update,
    // waiting for them, would then store the short sum over theirs.
    GravaRodada(comanda, pedido, linhas);
}

const QString EstacaoQueAbreAMesa = QStringLiteral("RecordsConcurrencyStation.OpensATable");

// What a station that lost the race for a free table is told.
const QString MesaAbertaPorOutra = QStringLiteral(
    "Desculpe, no momento é impossível gravar:\r\n\r\n*Lançamento modificado por outra conexão\r\n\r\n"
    "Isto ocorre quando os dados de referência são modificados por outra instância do sistema.\r\n"
    "Por favor, cancele a presente inclusão/edição e tente de novo.");

} // namespace

// A station process: the first round of a free table, its tab opened by the round. It prints
// whether the round was saved or refused as a conflict; any other failure fails it.
TEST(RecordsConcurrencyStation, OpensATable)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const qint32 atendimento = Station::Var(QStringLiteral("ATENDIMENTO")).toInt();
    TInfoLancamento comanda;
    comanda.Tipo = quint8(16 + Constantes::ATD_TIPOS[2]);   // a "mesa"
    comanda.Atendimento = atendimento;
    comanda.Unidade = qint16(Funcoes::UnidadeLocal());
    comanda.Natureza = 1;
    comanda.Cliente = QStringLiteral("0");
    TInfoPedido pedido;
    pedido.Atendimento = atendimento;
    pedido.Natureza = -1;
    pedido.Unidade = comanda.Unidade;
    TAInfoPedido_Produto linhas(3);
    for (int i = 0; i < linhas.size(); ++i) {
        linhas[i].Item = qint16(i + 1);
        linhas[i].Produto = 1;
        linhas[i].Qde = 1;
        linhas[i].Fator = 1;
        linhas[i].Preco = linhas[i].PrecoTotal = precoDoItem(i + 1);
        linhas[i].Observacoes = QStringLiteral("E%1").arg(Station::Role());
    }
    ASSERT_TRUE(Station::WaitForStart());
    pedido.DataDaRequisicao = DataBase::ServerNow();
    const QString falha = MessageOf([&] { GravaRodada(comanda, pedido, linhas, {}); });
    if (falha == NoError) {
        std::cout << "estação " << Station::Role() << ": mesa aberta, comanda " << comanda.Codigo << std::endl;
    } else {
        EXPECT_EQ(falha, MesaAbertaPorOutra);
        EXPECT_EQ(comanda.Codigo, 0);
        EXPECT_EQ(pedido.Codigo, 0);
        std::cout << "estação " << Station::Role() << ": recusada" << std::endl;
    }
    FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

// A station process: adds its rounds as soon as every station is ready. Skipped in a normal run.
TEST(RecordsConcurrencyStation, AddsRounds)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const qint32 lancamento = Station::Var(QStringLiteral("COMANDA")).toInt();
    const int rodadas = Station::Var(QStringLiteral("RODADAS")).toInt();
    const int itens = Station::Var(QStringLiteral("ITENS")).toInt();
    ASSERT_TRUE(Station::WaitForStart());

    qint64 maisLonga = 0;
    for (int r = 1; r <= rodadas; ++r) {
        QElapsedTimer relogio;
        relogio.start();
        try {
            adicionaRodada(lancamento, Station::Role(), r, itens);
        } catch (const Exception &e) {
            FAIL() << "rodada " << r << ": " << qPrintable(e.message());
        }
        maisLonga = std::max(maisLonga, relogio.elapsed());
    }
    std::cout << "estação " << Station::Role() << ": " << rodadas << " rodadas, a mais longa em " << maisLonga
              << " ms" << std::endl;
    FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

class RecordsConcurrency : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (Pronto()) UmChope();
    }
};

TEST_P(RecordsConcurrency, StationsAddingRoundsToOneTabKeepEveryRoundAndLineOnce)
{
    constexpr int estacoes = 3, rodadas = 5, itens = 4;
    TInfoLancamento comanda;
    comanda.Tipo = quint8(16 + Constantes::ATD_TIPOS[2]);   // a "mesa"
    comanda.Atendimento = 12;
    comanda.Unidade = qint16(Funcoes::UnidadeLocal());
    comanda.Cliente = QStringLiteral("0");
    SetLancamento(1, comanda, false);
    ASSERT_GT(comanda.Codigo, 0);

    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> processos;
    for (int e = 1; e <= estacoes; ++e) {
        processos.push_back(std::make_unique<StationProcess>(
            EstacaoDeRodadas, db().connectionString(), e,
            QMap<QString, QString>{{QStringLiteral("COMANDA"), QString::number(comanda.Codigo)},
                                   {QStringLiteral("RODADAS"), QString::number(rodadas)},
                                   {QStringLiteral("ITENS"), QString::number(itens)}},
            &largada));
        processos.back()->Start();
    }
    EXPECT_TRUE(largada.Release(estacoes));
    for (auto &p : processos) {
        EXPECT_TRUE(p->Finish()) << qPrintable(p->Output());
        for (const QString &linha : p->Output().split(u'\n'))
            if (linha.startsWith(QStringLiteral("estação"))) std::cout << qPrintable(linha) << std::endl;
    }

    // Every round once, each with all its lines, in an order of its own written by its station.
    const TSqlRows linhas = conn().Select(
        QStringLiteral("SELECT P.Código, P.Conexão, PP.Item, PP.Observações FROM Pedidos P "
                       "INNER JOIN Pedidos_Produtos PP ON PP.Pedido = P.Código WHERE P.Lançamento = :L"),
        {comanda.Codigo});
    QMap<QString, QSet<int>> itensDaRodada;     // "E2 R3" -> items
    QMap<qint64, QString> rodadaDoPedido;
    QSet<qint64> conexoes;
    for (const auto &l : linhas.rows) {
        const qint64 pedido = Funcoes::VarAsInteger(l[0]);
        const QString rodada = Funcoes::VarAsString(l[3]);
        EXPECT_TRUE(rodadaDoPedido.value(pedido, rodada) == rodada) << "pedido " << pedido << " mistura rodadas";
        rodadaDoPedido[pedido] = rodada;
        EXPECT_FALSE(itensDaRodada[rodada].contains(Funcoes::VarAsInteger(l[2]))) << "linha repetida em " << qPrintable(rodada);
        itensDaRodada[rodada].insert(Funcoes::VarAsInteger(l[2]));
        conexoes.insert(Funcoes::VarAsInteger(l[1]));
    }
    EXPECT_EQ(linhas.rows.size(), estacoes * rodadas * itens);
    EXPECT_EQ(rodadaDoPedido.size(), estacoes * rodadas);
    for (int e = 1; e <= estacoes; ++e)
        for (int r = 1; r <= rodadas; ++r)
            EXPECT_EQ(itensDaRodada.value(QStringLiteral("E%1 R%2").arg(e).arg(r)).size(), itens) << e << ' ' << r;
    EXPECT_EQ(conexoes.size(), estacoes);
    EXPECT_FALSE(conexoes.contains(Funcoes::InfoSessao().Sessao));

    // The tab's value counts every line: no station overwrote another's sum.
    Currency esperado;
    for (int i = 1; i <= itens; ++i) esperado += precoDoItem(i);
    esperado = esperado * (estacoes * rodadas);
    TInfoLancamento lida;
    ASSERT_TRUE(GetLancamento(comanda.Codigo, lida, false));
    EXPECT_EQ(lida.ValorDoLancamento.toString(), esperado.toString());
    EXPECT_EQ(lida.ValorTotal.toString(), esperado.toString());
    EXPECT_TRUE(Funcoes::VarIsNull(DataBase::QueryServer(QStringLiteral("DataDeEmissão FROM Lançamentos WHERE Código = ") +
                                                         QString::number(comanda.Codigo))));
}

// Two stations take the first order of free table 7 at the same moment, each opening its tab
// with the round: one tab stays open on 7 with the one order of the station that won; the other
// is refused as a conflict and leaves nothing (on SQLite the writers take turns, the second
// finding the first's tab).
TEST_P(RecordsConcurrency, TwoStationsOpeningOneFreeTableLeaveOneTabWithOneOrder)
{
    constexpr int estacoes = 2;
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> processos;
    for (int e = 1; e <= estacoes; ++e) {
        processos.push_back(std::make_unique<StationProcess>(
            EstacaoQueAbreAMesa, db().connectionString(), e,
            QMap<QString, QString>{{QStringLiteral("ATENDIMENTO"), QStringLiteral("7")}}, &largada));
        processos.back()->Start();
    }
    EXPECT_TRUE(largada.Release(estacoes));
    int abriram = 0, recusadas = 0, vencedora = 0;
    for (auto &p : processos) {
        EXPECT_TRUE(p->Finish()) << qPrintable(p->Output());
        for (const QString &linha : p->Output().split(u'\n')) {
            if (!linha.startsWith(QStringLiteral("estação"))) continue;
            std::cout << qPrintable(linha) << std::endl;
            if (linha.contains(QStringLiteral("mesa aberta"))) {
                ++abriram;
                vencedora = linha.section(u' ', 1, 1).chopped(1).toInt();
            }
            if (linha.endsWith(QStringLiteral("recusada"))) ++recusadas;
        }
    }
    EXPECT_EQ(abriram, 1);
    EXPECT_EQ(recusadas, 1);

    // One tab, open on 7, with one order of three lines, all of the station that won.
    const TSqlRows abertas = conn().Select(
        QStringLiteral("SELECT Código FROM Lançamentos WHERE Atendimento = 7 AND DataDeEmissão IS NULL"));
    ASSERT_EQ(abertas.rows.size(), 1);
    const qint32 comanda = Funcoes::VarAsInteger(abertas.rows[0][0]);
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos")), 1);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos")), 1);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos WHERE Lançamento = %1").arg(comanda)), 1);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 3);
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos WHERE Observações = 'E%1'").arg(vencedora)), 3);
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(comanda, QStringLiteral("ValorDoLançamento"))),
              precoDoItem(1) + precoDoItem(2) + precoDoItem(3));
}

INSTANTIATE_ENGINES(RecordsConcurrency);
