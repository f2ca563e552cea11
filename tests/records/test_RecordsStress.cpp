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
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QProcess>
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

// One round of Itens lines on the tab, each line carrying the round's label.
void gravaUmaRodada(qint32 lancamento, const QString &rotuloDaRodada)
{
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
        l.Observacoes = rotuloDaRodada;
    }
    GravaRodada(comanda, pedido, itens);
}

// A line written through to the disk before the station goes on.
void anota(QFile &arquivo, const QString &texto)
{
    const QByteArray linha = texto.toUtf8() + '\n';
    ASSERT_EQ(arquivo.write(linha), linha.size());
    ASSERT_TRUE(arquivo.flush());
    ASSERT_EQ(::fsync(arquivo.handle()), 0);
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
            gravaUmaRodada(lancamento, rotulo(Station::Role(), r));
        } catch (const Exception &e) {
            FAIL() << "rodada " << r << ": " << qPrintable(e.message());
        }
        anota(lista, rotulo(Station::Role(), r));
    }
    FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

// A station under server faults: each attempt at a round has a label of its own ("E1 R5 T2"),
// listed as the station was told: saved, not saved (any refusal: each says nothing was saved),
// or not known. After "not known" it looks the attempt up, as the operator is asked to, and
// saves again only when it is not there; one it found is listed as found.
TEST(RecordsStressStation, AddsRoundsThroughServerFaults)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const qint32 lancamento = Station::Var(QStringLiteral("COMANDA")).toInt();
    const int rodadas = Station::Var(QStringLiteral("RODADAS")).toInt();
    const QString pasta = Station::Var(QStringLiteral("PASTA"));
    const int e = Station::Role();
    QFile salvas(pasta + QStringLiteral("/E%1.salvas").arg(e)), naoSalvas(pasta + QStringLiteral("/E%1.nao").arg(e)),
        incertas(pasta + QStringLiteral("/E%1.incertas").arg(e)), achadas(pasta + QStringLiteral("/E%1.achadas").arg(e));
    for (QFile *f : {&salvas, &naoSalvas, &incertas, &achadas})
        ASSERT_TRUE(f->open(QIODevice::WriteOnly | QIODevice::Append)) << qPrintable(f->fileName());
    ASSERT_TRUE(Station::WaitForStart());

    const auto gravada = [](const QString &tentativa) {
        // the server may be restarting: the look-up is tried for a while
        for (int vez = 0;; ++vez) {
            try {
                return TConnection::Default()
                           ->Select(QStringLiteral("SELECT COUNT(*) FROM Pedidos_Produtos WHERE Observações = :O"), {tentativa})
                           .rows.value(0).value(0).toInt() > 0;
            } catch (const EDatabaseError &) {
                if (vez >= 120) throw;
                QThread::msleep(500);
            }
        }
    };
    for (int r = 1; r <= rodadas; ++r) {
        for (int t = 1;; ++t) {
            ASSERT_LT(t, 600) << "rodada " << r;   // a server down for two minutes
            const QString tentativa = rotulo(e, r) + QStringLiteral(" T%1").arg(t);
            try {
                gravaUmaRodada(lancamento, tentativa);
                anota(salvas, tentativa);
                break;
            } catch (const EDatabaseError &erro) {
                if (erro.kind() == EDatabaseError::Unconfirmed) {
                    anota(incertas, tentativa);
                    if (gravada(tentativa)) {
                        anota(achadas, tentativa);
                        break;
                    }
                    continue;
                }
                anota(naoSalvas, tentativa + QStringLiteral("\t") + erro.message().section(u'\n', 0, 0));
                QThread::msleep(erro.kind() == EDatabaseError::ConnectionFailure ? 200 : 20);
            } catch (const Exception &erro) {
                // a writer's own refusal (its nested transaction undone): nothing was saved either
                anota(naoSalvas, tentativa + QStringLiteral("\t") + erro.message().section(u'\n', 0, 0));
                QThread::msleep(20);
            }
        }
    }
    FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

// A station that gives up at once, on its own.
TEST(RecordsStressStation, GivesUpAtOnce)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    FAIL() << "a estação desistiu sozinha";
}

// The stress runs poll their stations outside any event loop: a station that ended on its own
// is seen ended there (its output kept) instead of being waited for without end.
TEST(RecordsStressStations, AStationThatEndedOnItsOwnIsSeenEndedWithItsOutput)
{
    StationProcess estacao(QStringLiteral("RecordsStressStation.GivesUpAtOnce"), QStringLiteral("Provider=SQLite"), 1);
    estacao.Start();
    QElapsedTimer t;
    t.start();
    while (estacao.Running() && t.elapsed() < 60000) QThread::msleep(10);
    EXPECT_FALSE(estacao.Running()) << "still seen running after " << t.elapsed() << " ms";
    EXPECT_FALSE(estacao.Finish(1000));
    EXPECT_TRUE(estacao.Output().contains(QStringLiteral("a estação desistiu sozinha"))) << qPrintable(estacao.Output());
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
    // Every wait is bounded: stations that stop listing rounds for a minute (stalled, or all
    // ended on their own) fail the test with what each of them printed.
    const auto abandona = [&] {
        QString saidas;
        for (auto &p : processos) saidas += p->Abandon();
        return saidas;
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
        QElapsedTimer semAvanco;
        semAvanco.start();
        for (int antes = listadas(), agora = antes; agora < marca && !emAndamento().isEmpty(); agora = listadas()) {
            if (agora != antes) semAvanco.restart();
            antes = agora;
            if (semAvanco.elapsed() > 60000) FAIL() << "nenhuma rodada listada em 60 s\n" << qPrintable(abandona());
            QThread::msleep(2);
        }
        QThread::usleep(sorte.bounded(20000u));   // anywhere within a round
        const QList<int> candidatas = emAndamento();
        if (candidatas.isEmpty()) break;
        const int vitima = candidatas[int(sorte.bounded(candidatas.size()))];
        processos[vitima - 1]->Kill();
        mortas.insert(vitima);
        inicia(int(processos.size()) + 1, nullptr);
    }

    QElapsedTimer fim;
    fim.start();
    const qint64 prazo = 120000 + qint64(rodadas) * 2000;   // for all stations together
    for (int e = 1; e <= int(processos.size()); ++e) {
        const bool terminou = processos[e - 1]->Finish(int(std::max<qint64>(1000, prazo - fim.elapsed())));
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

// Server faults under the stations (tools/stress.sh servidor, on a private durable PostgreSQL it
// may restart): sessions ended by the server at random moments and whole server restarts while
// eight stations add rounds to one tab. Checked from outside the program, with psql: every
// attempt a station was told saved is stored once, no round is stored twice, no attempt it was
// told not saved is stored, every order is whole and the tab's value is the sum of its lines.
//   GESTAOBAR_STRESS_SERVER_FAULTS=1  the mode (skipped otherwise)
//   GESTAOBAR_STRESS_ROUNDS / GESTAOBAR_STRESS_ENDS / GESTAOBAR_STRESS_RESTARTS / GESTAOBAR_STRESS_SEED
TEST_P(RecordsStress, ServerFaultsNeverLoseNorDoubleARoundAStationWasToldAbout)
{
    if (!isPostgres() || qEnvironmentVariable("GESTAOBAR_STRESS_SERVER_FAULTS") != u"1" || qEnvironmentVariableIsEmpty("GESTAOBAR_PGDIR"))
        GTEST_SKIP() << "the server-fault run of tools/stress.sh (a private PostgreSQL it may restart)";
    constexpr int estacoes = 8;
    const int rodadas = std::max(1, variavel("GESTAOBAR_STRESS_ROUNDS", 40));
    const int encerramentos = variavel("GESTAOBAR_STRESS_ENDS", 40);
    const int reinicios = variavel("GESTAOBAR_STRESS_RESTARTS", 2);
    const quint32 semente = quint32(variavel("GESTAOBAR_STRESS_SEED", int(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff)));
    QRandomGenerator sorte(semente);
    SCOPED_TRACE("GESTAOBAR_STRESS_SEED=" + std::to_string(semente));

    TInfoLancamento comanda;
    comanda.Tipo = quint8(16 + Constantes::ATD_TIPOS[2]);
    comanda.Atendimento = 12;
    comanda.Unidade = qint16(Funcoes::UnidadeLocal());
    comanda.Cliente = QStringLiteral("0");
    SetLancamento(1, comanda, false);
    ASSERT_GT(comanda.Codigo, 0);

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> processos;
    for (int e = 1; e <= estacoes; ++e) {
        processos.push_back(std::make_unique<StationProcess>(
            QStringLiteral("RecordsStressStation.AddsRoundsThroughServerFaults"), db().connectionString(), e,
            QMap<QString, QString>{{QStringLiteral("COMANDA"), QString::number(comanda.Codigo)},
                                   {QStringLiteral("RODADAS"), QString::number(rodadas)},
                                   {QStringLiteral("PASTA"), pasta.path()}},
            &largada));
        processos.back()->Start();
    }
    ASSERT_TRUE(largada.Release(estacoes));

    const auto linhasDe = [&](int e, const char *tipo) {
        return rodadasListadas(pasta.filePath(QStringLiteral("E%1.%2").arg(e).arg(QLatin1String(tipo))));
    };
    const auto concluidas = [&] {
        int n = 0;
        for (int e = 1; e <= estacoes; ++e) n += int(linhasDe(e, "salvas").size() + linhasDe(e, "achadas").size());
        return n;
    };
    const auto emAndamento = [&] {
        int n = 0;
        for (auto &p : processos) n += p->Running() ? 1 : 0;
        return n;
    };
    // The faults spread over the run: a session of the stations ended at a random moment of
    // each share, and the server restarted when the rounds done pass their marks.
    const int total = estacoes * rodadas;
    int encerrados = 0, reiniciados = 0;
    QElapsedTimer semAvanco;
    semAvanco.start();
    for (int antes = -1; emAndamento() > 0;) {
        const int feitas = concluidas();
        if (feitas != antes) semAvanco.restart();
        antes = feitas;
        if (semAvanco.elapsed() > 120000) {
            QString saidas;
            for (auto &p : processos) saidas += p->Abandon();
            FAIL() << "nenhuma rodada concluída em 120 s\n" << qPrintable(saidas);
        }
        if (reiniciados < reinicios && feitas >= total * (reiniciados + 1) / (reinicios + 1)) {
            QProcess pg;
            pg.start(QStringLiteral("bash"), {QStringLiteral(GESTAOBAR_PG_SCRIPT), QStringLiteral("restart"),
                                              qEnvironmentVariable("GESTAOBAR_PGDIR")});
            ASSERT_TRUE(pg.waitForFinished(120000) && pg.exitCode() == 0) << pg.readAll().toStdString();
            ++reiniciados;
            continue;
        }
        const int share = std::max(1, total / std::max(1, encerramentos));
        if (encerrados < encerramentos && feitas >= share * encerrados + int(sorte.bounded(share))) {
            try {
                encerrados += conn().Select(QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM (SELECT pid FROM "
                                                           "pg_stat_activity WHERE (datname = current_database()) AND "
                                                           "(pid <> pg_backend_pid()) AND (backend_type = 'client backend') "
                                                           "ORDER BY random() LIMIT 1) AS S"))
                                  .rows.value(0).value(0).toInt();
            } catch (const EDatabaseError &) {
                // the server coming back from a restart: the next pass tries again
            }
        }
        QThread::usleep(1000 + sorte.bounded(20000u));
    }
    for (int e = 1; e <= estacoes; ++e)
        EXPECT_TRUE(processos[e - 1]->Finish(10000)) << "estação " << e << ":\n" << qPrintable(processos[e - 1]->Output());

    // What the database holds, read by psql: per attempt label, its orders and their lines.
    const auto psql = [&](const QString &sql) {
        QProcess p;
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-F"), QStringLiteral("\t"),
                                         QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                         conn().Catalog(), QStringLiteral("-c"), sql});
        EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    QMap<QString, int> pedidosDaTentativa;
    int partidos = 0;
    for (const QString &linha : psql(QStringLiteral("SELECT PP.Observações, COUNT(DISTINCT P.Código), COUNT(*) FROM Pedidos P "
                                                    "JOIN Pedidos_Produtos PP ON PP.Pedido = P.Código AND PP.SubItem = 0 "
                                                    "WHERE P.Lançamento = %1 GROUP BY PP.Observações")
                                         .arg(comanda.Codigo))) {
        const QStringList campos = linha.split(u'\t');
        pedidosDaTentativa[campos.value(0)] = campos.value(1).toInt();
        if (campos.value(2).toInt() != Itens * campos.value(1).toInt()) ++partidos;
    }
    const QStringList semLinhas = psql(QStringLiteral("SELECT Código FROM Pedidos P WHERE P.Lançamento = %1 AND NOT EXISTS "
                                                      "(SELECT 1 FROM Pedidos_Produtos PP WHERE PP.Pedido = P.Código)")
                                           .arg(comanda.Codigo));
    QMap<QString, int> tentativasDaRodada;   // "E1 R5" → attempts stored
    for (auto it = pedidosDaTentativa.cbegin(); it != pedidosDaTentativa.cend(); ++it)
        tentativasDaRodada[it.key().section(u' ', 0, 1)] += it.value();
    int perdidas = 0, dobradas = 0, ditasNaoGravadas = 0, ditasNaoGravadasEPresentes = 0, incertas = 0, achadas = 0,
        rodadasFeitas = 0;
    for (int e = 1; e <= estacoes; ++e) {
        for (const QString &t : linhasDe(e, "salvas")) {
            if (pedidosDaTentativa.value(t) == 0) {
                ++perdidas;
                ADD_FAILURE() << qPrintable(t) << " dita gravada e ausente";
            }
        }
        for (const QString &linha : linhasDe(e, "nao")) {
            ++ditasNaoGravadas;
            const QString t = linha.section(u'\t', 0, 0);
            if (pedidosDaTentativa.value(t) > 0) {
                ++ditasNaoGravadasEPresentes;
                ADD_FAILURE() << qPrintable(linha) << ": dita não gravada e presente";
            }
        }
        incertas += int(linhasDe(e, "incertas").size());
        achadas += int(linhasDe(e, "achadas").size());
        rodadasFeitas += int(linhasDe(e, "salvas").size() + linhasDe(e, "achadas").size());
    }
    for (auto it = tentativasDaRodada.cbegin(); it != tentativasDaRodada.cend(); ++it)
        if (it.value() > 1) {
            ++dobradas;
            ADD_FAILURE() << qPrintable(it.key()) << " gravada " << it.value() << " vezes";
        }
    EXPECT_EQ(rodadasFeitas, total);
    EXPECT_EQ(partidos, 0) << "pedidos sem todas as linhas";
    EXPECT_TRUE(semLinhas.isEmpty()) << "pedidos sem linhas: " << qPrintable(semLinhas.join(u' '));
    const QStringList valores = psql(QStringLiteral("SELECT L.ValorDoLançamento = (SELECT SUM(PP.PreçoTotal) FROM Pedidos P JOIN "
                                                    "Pedidos_Produtos PP ON PP.Pedido = P.Código WHERE P.Lançamento = L.Código "
                                                    "AND PP.SubItem = 0) FROM Lançamentos L WHERE L.Código = %1")
                                         .arg(comanda.Codigo));
    EXPECT_EQ(valores, QStringList{QStringLiteral("t")}) << "valor da comanda diferente da soma das linhas";
    EXPECT_EQ(reiniciados, reinicios);

    std::cout << "estresse do servidor (PostgreSQL durável, semente " << semente << "): rodadas " << rodadasFeitas << " de "
              << total << ", encerramentos " << encerrados << ", reinícios " << reiniciados << ", perdidas " << perdidas
              << ", dobradas " << dobradas << "; tentativas ditas não gravadas " << ditasNaoGravadas << " (presentes "
              << ditasNaoGravadasEPresentes << ")"
              << "; sem confirmação " << incertas << " (achadas gravadas " << achadas << ")" << std::endl;
}

INSTANTIATE_ENGINES(RecordsStress);
