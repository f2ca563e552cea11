// One card payment through the TEF manager's files, from the request to its confirmation, with a
// manager that answers at once; beside it the bare files of the same exchange (create, rename,
// read back) without the 100 ms pauses of the protocol's polls. The difference is what the
// polls cost a sale.
#include "cash/TEF.h"
#include "core/values/Exception.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

QString Linha(int Campo, const QString &Valor)
{
    // Linha(3, "1000") gives "003-000 = 1000". The value goes in with the second arg(), so a
    // percent sign inside it is not taken for a placeholder.
    return QStringLiteral("%1-000 = %2").arg(Campo, 3, 10, QLatin1Char('0')).arg(Valor);
}

QString Campo(const QStringList &L, int Campo_)
{
    // Three digits, "-000" and " = " make a prefix of 10 characters, which is what mid(10) cuts
    // off. The first matching line wins, and a missing field reads as an empty string.
    const QString p = QStringLiteral("%1-000 = ").arg(Campo_, 3, 10, QLatin1Char('0'));
    for (const QString &l : L)
        if (l.startsWith(p)) return l.mid(10);
    return {};
}

void Grava(const QString &Arquivo, const QStringList &L)
{
    // Written under a side name and renamed once closed, so that a reader polling for the real
    // name finds either no file or a whole one. When the side file cannot be opened, nothing is
    // written and the caller is not told.
    QFile f(Arquivo + QStringLiteral(".g"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write((L.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    f.close();
    // QFile::rename() refuses to overwrite, so an earlier file of that name has to go first.
    QFile::remove(Arquivo);
    QFile::rename(Arquivo + QStringLiteral(".g"), Arquivo);
}

QStringList Le(const QString &Arquivo)
{
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The line end Grava puts after the last line leaves an empty piece here; the loop drops it. A
    // file that cannot be opened gives an empty list as well.
    QStringList l = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// A manager that answers each request as soon as it sees it.
class Gerenciador {
public:
    Gerenciador()
    {
        for (const char *p : {"req", "resp", "local"}) QDir(dir_.path()).mkpath(QString::fromLatin1(p));
        // Started last, when the three folders and the members the loop reads already exist.
        thread_ = std::thread([this] { Laco(); });
    }
    ~Gerenciador()
    {
        // Laco looks at the flag once per round and sleeps 100 µs at a time, so the join is short.
        // It must come before the members are destroyed, as the thread uses the folder.
        parar_ = true;
        thread_.join();
    }
    std::array<TEF::TGestorTEF, TEF::MaxGestor + 1> Gestores() const
    {
        // Only entry 1 is filled, the one the payments choose with Gestor = 1; its folders must
        // stay the ones Laco watches.
        std::array<TEF::TGestorTEF, TEF::MaxGestor + 1> g;
        g[1].Requisicao = dir_.path() + QStringLiteral("/req/");
        g[1].Resposta = dir_.path() + QStringLiteral("/resp/");
        g[1].Local = dir_.path() + QStringLiteral("/local/");
        g[1].Titulo = QStringLiteral("TEF");
        return g;
    }
    QString Pasta() const { return dir_.path(); }

private:
    void Laco()
    {
        const QString req = dir_.path() + QStringLiteral("/req/IntPos.001");
        const QString resp = dir_.path() + QStringLiteral("/resp/");
        while (!parar_) {
            if (!QFile::exists(req)) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const QStringList l = Le(req);
            // Removed before the answer goes out: the client may write its next request under this
            // same name as soon as it has the answer, and a later removal could take that one
            // away.
            QFile::remove(req);
            const QString cab = Campo(l, 0), id = Campo(l, 1);
            Grava(resp + QStringLiteral("IntPos.sts"), {Linha(0, cab), Linha(1, id), QStringLiteral("999-999 = 0")});
            // A CNF ends with its status file; only a CRT gets the second file, written after the
            // status.
            if (cab != QLatin1String("CRT")) continue;
            Grava(resp + QStringLiteral("IntPos.001"),
                  {Linha(0, cab), Linha(1, id), Linha(3, Campo(l, 3)), Linha(9, QStringLiteral("0")),
                   Linha(10, QStringLiteral("REDECARD")), Linha(12, QStringLiteral("000123")), Linha(28, QStringLiteral("1")),
                   QStringLiteral("029-001 = \"COMPROVANTE\""), QStringLiteral("999-999 = 0")});
        }
    }
    QTemporaryDir dir_;
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

// No box may wait for a person here.
class TEFBench : public TEF::TTEF {
public:
    using TEF::TTEF::TTEF;

protected:
    void Finaliza(const QString &t) override { throw Exception(t); }
    void Alerta(const QString &t) override { throw Exception(t); }
    void Erro(const QString &t) override { throw Exception(t); }
};

} // namespace

static void BM_TEF_PagamentoAteCNF(benchmark::State &state)
{
    Gerenciador g;
    TEFBench tef(g.Gestores());
    qint32 id = 1000;
    for (auto _ : state) {
        TEF::TInfoTEF crt;
        crt.Gestor = 1;
        crt.Cabecalho = QStringLiteral("CRT");
        // Each pass uses two numbers, 1000 for the CRT and 1010 for its CNF, and the next pass
        // starts at 1020.
        crt.Identificacao = id;
        crt.COO = 1;
        crt.Valor = Currency(10);
        if (!tef.Requisita(crt)) state.SkipWithError("CRT failed");
        TEF::TInfoTEF cnf = crt;
        cnf.Cabecalho = QStringLiteral("CNF");
        cnf.Identificacao = id + 10;
        if (!tef.Requisita(cnf)) state.SkipWithError("CNF failed");
        id += 20;
    }
}
BENCHMARK(BM_TEF_PagamentoAteCNF)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same files with no pause but a 100 µs look.
static void BM_TEF_ArquivosSemPausa(benchmark::State &state)
{
    Gerenciador g;
    const QString req = g.Pasta() + QStringLiteral("/req/");
    const QString resp = g.Pasta() + QStringLiteral("/resp/");
    qint32 id = 1000;
    auto espera = [](const QString &f) {
        while (!QFile::exists(f)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        QStringList l = Le(f);
        // Removed once read, or the wait of the next message would end at once on this old answer.
        QFile::remove(f);
        return l;
    };
    for (auto _ : state) {
        for (const char *cab : {"CRT", "CNF"}) {
            Grava(req + QStringLiteral("IntPos.001"),
                  {Linha(0, QString::fromLatin1(cab)), Linha(1, QString::number(id)), Linha(3, QStringLiteral("1000")),
                   QStringLiteral("999-999 = 0")});
            benchmark::DoNotOptimize(espera(resp + QStringLiteral("IntPos.sts")));
            // Laco writes no IntPos.001 for a CNF; waiting for one would never end.
            if (QLatin1String(cab) == QLatin1String("CRT")) benchmark::DoNotOptimize(espera(resp + QStringLiteral("IntPos.001")));
            id += 10;
        }
    }
}
BENCHMARK(BM_TEF_ArquivosSemPausa)->Unit(benchmark::kMillisecond);
