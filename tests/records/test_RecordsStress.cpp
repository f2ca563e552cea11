// Workstations dying in the middle of their work: eight stations add rounds to one tab while
// the test kills some of them at random moments (SIGKILL, as a power cut or a crash), starting
// others to keep eight at work. Afterwards the database must be sound, every order whole, the
// tab's value the sum of its lines, and every round a station was told was saved still there.
//
// The normal run is short; longer runs through the environment (tools/stress.sh):
//   GESTAOBAR_STRESS_ROUNDS  rounds of each station (10)
//   GESTAOBAR_STRESS_KILLS   stations killed over the run (3)
//   GESTAOBAR_STRESS_SEED    the random moments and victims (a new one each run, printed)

#include "RecordsDatabase.h"
#include "StationProcess.h"
#include "TestHelpers.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace FuncoesGrava;

namespace {

const QString EstacaoDoEstresse = QStringLiteral("RecordsStressStation.AddsRoundsAndListsThem");
constexpr int Itens = 4;   // lines of every round

int variavel(const char *nome, int padrao)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(nome, &ok);
    return ok && v >= 0 ? v : padrao;
}

Currency precoDoItem(int item) { return Currency::fromRaw(10000 * item + 2500); }

QString rotulo(int estacao, int rodada) { return QStringLiteral("E%1 R%2").arg(estacao).arg(rodada); }

// The rounds a station listed as saved, in its file.
QStringList rodadasListadas(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// A station process: adds its rounds and, as soon as each commit has returned, lists the round
// in its own file, written through to the disk, so the test knows which rounds the station was
// told were saved. Skipped in a normal run.
TEST(RecordsStressStation, AddsRoundsAndListsThem)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const qint32 lancamento = Station::Var(QStringLiteral("COMANDA")).toInt();
    const int rodadas = Station::Var(QStringLiteral("RODADAS")).toInt();
    QFile lista(Station::Var(QStringLiteral("LISTA")));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly | QIODevice::Append)) << qPrintable(lista.fileName());
    ASSERT_TRUE(Station::WaitForStart());

    for (int r = 1; r <= rodadas; ++r) {
        try {
            TInfoLancamento comanda;
            if (!GetLancamento(lancamento, comanda, false)) Funcoes::MyExcept(QStringLiteral("Comanda não encontrada."));
            TInfoPedido pedido;
            pedido.Atendimento = comanda.Atendimento;
            pedido.Natureza = -1;
            pedido.Unidade = comanda.Unidade;
            pedido.DataDaRequisicao = DataBase::ServerNow();
            TAInfoPedido_Produto itens(Itens);
            for (int i = 0; i < Itens; ++i) {
                TInfoPedido_Produto &l = itens[i];
                l.Item = qint16(i + 1);
                l.Produto = 1;
                l.Qde = 1;
                l.Fator = 1;
                l.Preco = l.PrecoTotal = precoDoItem(i + 1);
                l.Observacoes = rotulo(Station::Role(), r);
            }
            GravaRodada(comanda, pedido, itens);
        } catch (const Exception &e) {
            FAIL() << "rodada " << r << ": " << qPrintable(e.message());
        }
        const QByteArray linha = rotulo(Station::Role(), r).toUtf8() + '\n';
        ASSERT_EQ(lista.write(linha), linha.size());
        ASSERT_TRUE(lista.flush());
        ASSERT_EQ(::fsync(lista.handle()), 0);
    }
    FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

class RecordsStress : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (Pronto()) UmChope();
    }
};

TEST_P(RecordsStress, StationsKilledMidRoundLeaveEveryOrderWholeAndEverySavedRoundStored)
{
    constexpr int estacoes = 8;
    const int rodadas = std::max(1, variavel("GESTAOBAR_STRESS_ROUNDS", 10));
    const int mortes = variavel("GESTAOBAR_STRESS_KILLS", 3);
    const quint32 semente = quint32(variavel("GESTAOBAR_STRESS_SEED", int(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff)));
    QRandomGenerator sorte(semente);
    SCOPED_TRACE("GESTAOBAR_STRESS_SEED=" + std::to_string(semente));

    TInfoLancamento comanda;
    comanda.Tipo = quint8(16 + Constantes::ATD_TIPOS[2]);   // a "mesa"
    comanda.Atendimento = 12;
    comanda.Unidade = qint16(Funcoes::UnidadeLocal());
    comanda.Cliente = QStringLiteral("0");
    SetLancamento(1, comanda, false);
    ASSERT_GT(comanda.Codigo, 0);

    // Each station a role number of its own, never reused: a station started in place of a
    // killed one writes rounds of its own, and the killed one's half-done round stays its.
    QTemporaryDir listas;
    ASSERT_TRUE(listas.isValid());
    const auto lista = [&](int e) { return listas.filePath(QStringLiteral("E%1.txt").arg(e)); };
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> processos;   // index = role - 1
    QSet<int> mortas;
    const auto inicia = [&](int e, const StationBarrier *barreira) {
        processos.push_back(std::make_unique<StationProcess>(
            EstacaoDoEstresse, db().connectionString(), e,
            QMap<QString, QString>{{QStringLiteral("COMANDA"), QString::number(comanda.Codigo)},
                                   {QStringLiteral("RODADAS"), QString::number(rodadas)},
                                   {QStringLiteral("LISTA"), lista(e)}},
            barreira));
        processos.back()->Start();
    };
    for (int e = 1; e <= estacoes; ++e) inicia(e, &largada);
    ASSERT_TRUE(largada.Release(estacoes));

    // The kills fall at random moments spread over the run: each when the rounds listed so far
    // pass a random mark in its share of the run, on a random station still at work.
    const auto listadas = [&] {
        int n = 0;
        for (int e = 1; e <= int(processos.size()); ++e) n += int(rodadasListadas(lista(e)).size());
        return n;
    };
    const int total = estacoes * rodadas;
    for (int k = 1; k <= mortes; ++k) {
        const int fatia = std::max(1, total / (mortes + 1));
        const int marca = fatia * (k - 1) + 1 + int(sorte.bounded(fatia));
        const auto emAndamento = [&] {
            QList<int> v;
            for (int e = 1; e <= int(processos.size()); ++e)
                if (!mortas.contains(e) && processos[e - 1]->Running() && rodadasListadas(lista(e)).size() < rodadas)
                    v << e;
            return v;
        };
        while (listadas() < marca && !emAndamento().isEmpty()) QThread::msleep(2);
        QThread::usleep(sorte.bounded(20000u));   // anywhere within a round
        const QList<int> candidatas = emAndamento();
        if (candidatas.isEmpty()) break;
        const int vitima = candidatas[int(sorte.bounded(candidatas.size()))];
        processos[vitima - 1]->Kill();
        mortas.insert(vitima);
        inicia(int(processos.size()) + 1, nullptr);
    }

    for (int e = 1; e <= int(processos.size()); ++e) {
        const bool terminou = processos[e - 1]->Finish();
        if (!mortas.contains(e)) {
            EXPECT_TRUE(terminou) << "estação " << e << ":\n" << qPrintable(processos[e - 1]->Output());
        }
    }

    // The database is sound: no line without its order, no order without its tab.
    if (!isPostgres()) {
        EXPECT_EQ(conn().Select(QStringLiteral("PRAGMA integrity_check")).rows.value(0).value(0).toString(), QStringLiteral("ok"));
        EXPECT_EQ(conn().Select(QStringLiteral("PRAGMA foreign_key_check")).rows.size(), 0);
    }
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Pedidos_Produtos PP "
                                           "WHERE NOT EXISTS (SELECT 1 FROM Pedidos P WHERE P.Código = PP.Pedido)"))
                  .rows[0][0].toInt(),
              0);
    EXPECT_EQ(conn().Select(QStringLiteral("SELECT COUNT(*) FROM Pedidos P "
                                           "WHERE NOT EXISTS (SELECT 1 FROM Lançamentos L WHERE L.Código = P.Lançamento)"))
                  .rows[0][0].toInt(),
              0);

    // Every order of the tab is one round, whole: all its lines, one of each item.
    const TSqlRows linhas = conn().Select(
        QStringLiteral("SELECT P.Código, PP.Item, PP.Observações FROM Pedidos P "
                       "LEFT JOIN Pedidos_Produtos PP ON PP.Pedido = P.Código AND PP.SubItem = 0 WHERE P.Lançamento = :L"),
        {comanda.Codigo});
    QMap<qint64, QString> rodadaDoPedido;
    QMap<qint64, QSet<int>> itensDoPedido;
    for (const auto &l : linhas.rows) {
        const qint64 pedido = Funcoes::VarAsInteger(l[0]);
        const QString rodada = Funcoes::VarAsString(l[2]);
        EXPECT_EQ(rodadaDoPedido.value(pedido, rodada), rodada) << "pedido " << pedido << " mistura rodadas";
        rodadaDoPedido[pedido] = rodada;
        if (Funcoes::VarIsNull(l[1])) continue;   // an order without lines: counted as short below
        EXPECT_FALSE(itensDoPedido[pedido].contains(Funcoes::VarAsInteger(l[1]))) << "linha repetida no pedido " << pedido;
        itensDoPedido[pedido].insert(Funcoes::VarAsInteger(l[1]));
    }
    QMap<QString, int> pedidosDaRodada;
    for (auto it = rodadaDoPedido.cbegin(); it != rodadaDoPedido.cend(); ++it) {
        EXPECT_EQ(itensDoPedido.value(it.key()).size(), Itens) << "pedido " << it.key() << " (" << qPrintable(it.value())
                                                               << ") sem todas as linhas";
        ++pedidosDaRodada[it.value()];
    }
    for (auto it = pedidosDaRodada.cbegin(); it != pedidosDaRodada.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << qPrintable(it.key()) << " gravada mais de uma vez";

    // Every round a station listed is stored; a round stored and not listed can only be the one
    // a killed station was writing when it died, right after its last listed one.
    int listadasTotal = 0, naoListadas = 0;
    QSet<QString> todasListadas;
    for (int e = 1; e <= int(processos.size()); ++e) {
        const QStringList dela = rodadasListadas(lista(e));
        listadasTotal += int(dela.size());
        if (!mortas.contains(e)) {
            EXPECT_EQ(dela.size(), rodadas) << "estação " << e;
        }
        for (int r = 1; r <= int(dela.size()); ++r) {
            EXPECT_EQ(dela[r - 1], rotulo(e, r)) << "estação " << e;
            EXPECT_TRUE(pedidosDaRodada.contains(rotulo(e, r))) << qPrintable(rotulo(e, r)) << " listada e ausente";
        }
        for (const QString &r : dela) todasListadas.insert(r);
        const QString seguinte = rotulo(e, int(dela.size()) + 1);
        if (pedidosDaRodada.contains(seguinte)) {
            EXPECT_TRUE(mortas.contains(e)) << qPrintable(seguinte) << " gravada e não listada por uma estação viva";
            ++naoListadas;
        }
    }
    for (auto it = pedidosDaRodada.cbegin(); it != pedidosDaRodada.cend(); ++it)
        if (!it.key().isEmpty() && !todasListadas.contains(it.key())) {   // an order without lines is reported above
            const QStringList partes = it.key().mid(1).split(QStringLiteral(" R"));
            const int e = partes.value(0).toInt();
            EXPECT_EQ(it.key(), rotulo(e, int(rodadasListadas(lista(e)).size()) + 1)) << "rodada inesperada";
        }

    // The tab's value is the sum of its lines, and so the number of whole rounds stored.
    Currency porRodada;
    for (int i = 1; i <= Itens; ++i) porRodada += precoDoItem(i);
    TInfoLancamento lida;
    ASSERT_TRUE(GetLancamento(comanda.Codigo, lida, false));
    const Currency soma = Funcoes::VarAsCurrency(conn().Select(
        QStringLiteral("SELECT SUM(PP.PreçoTotal) FROM Pedidos_Produtos PP INNER JOIN Pedidos P ON P.Código = PP.Pedido "
                       "WHERE (P.Lançamento = :L) AND (PP.SubItem = 0)"),
        {comanda.Codigo}).rows[0][0]);
    EXPECT_EQ(lida.ValorDoLancamento.toString(), soma.toString());
    EXPECT_EQ(soma.toString(), (porRodada * int(pedidosDaRodada.size())).toString());

    if (HasFailure()) return;
    std::cout << "estresse (" << (isPostgres() ? "PostgreSQL" : "SQLite") << ", semente " << semente << "): "
              << processos.size() << " estações, " << mortas.size() << " mortas no meio do trabalho; "
              << pedidosDaRodada.size() << " rodadas gravadas inteiras (" << Itens << " linhas cada), " << listadasTotal
              << " listadas como gravadas e todas presentes, " << naoListadas
              << " gravadas por estações mortas antes de as listarem; valor da comanda " << qPrintable(lida.ValorDoLancamento.toString())
              << " = soma das linhas; integridade do banco ok" << std::endl;
}

INSTANTIATE_ENGINES(RecordsStress);
