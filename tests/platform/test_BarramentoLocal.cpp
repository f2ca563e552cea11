// The local bus between this user's running copies of the program: each copy is a real
// process (a station of this test program) listening in the runtime folder the test process
// shares with its stations. What a copy hears it writes to a file of the test's folder, read
// once the copies ended.

#include "MensagensDeTeste.h"
#include "StationProcess.h"
#include "TestHelpers.h"
#include "core/config/FuncoesMensagens.h"
#include "platform/BarramentoLocal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QEventLoop>
#include <QtNetwork/QLocalSocket>
#include <gtest/gtest.h>
#include <grp.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Plataforma::TBarramentoLocal;

namespace {

const QString EstacaoCopia = QStringLiteral("BarramentoLocalStation.Copy");
const QString ClasseDeTeste = QStringLiteral("T_fmTeste");

// A text of 300 characters, accents among them, whose 255th character lies outside the basic
// plane (one character, two UTF-16 units): the cut keeps it whole.
QString textoLongo()
{
    QString t;
    for (int i = 0; t.size() < 254; ++i) t += QStringLiteral("ção%1;\"").arg(i % 10);
    t = t.left(254) + QString::fromUtf8("\xF0\x9F\x8D\xBA");
    while (t.size() < 301) t += QStringLiteral("fim");
    return t.left(301);
}

QString linhaOuvida(const QString &quem, const Funcoes::TStationMessage &m)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6").arg(quem).arg(m.Code).arg(m.System).arg(m.iParam).arg(m.Extra).arg(m.Text);
}

// Runs the event loop until the file exists; false when msecs passed first.
bool processaAte(const QString &arquivo, int msecs = 60000)
{
    const QDeadlineTimer prazo(msecs);
    while (!QFile::exists(arquivo)) {
        if (prazo.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace

// A copy of the program, as the test asks (MODO):
//  "ouve"   hears the class "T_fmTeste" and writes what it hears to ouviu-<role>; a receiver of
//           another class ("T_dlOutra") writes there too, and never should;
//  "corta"  its first receiver of "T_fmTeste" writes and clears the continue flag, its second
//           writes too (and never should);
//  "mudo"   listens, then never runs its event loop: a frozen copy;
//  "responde" hearing message 70, sends message 71 to the class "T_fmTeste" of every copy
//           before it answers, and writes how many receivers that reached;
//  "modal"  hearing message 80, runs a modal loop, as a dialog would, until the sender hung up,
//           then writes whether it saw that and how many connections it still holds; any
//           other message it writes as "ouve" does.
// Each ends when the test makes the file "fim".
TEST(BarramentoLocalStation, Copy)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    const QString pasta = Station::Var(QStringLiteral("DIR"));
    const QString modo = Station::Var(QStringLiteral("MODO"));
    const QString ouviu = pasta + QStringLiteral("/ouviu-%1").arg(Station::Role());
    const QString fim = pasta + QStringLiteral("/fim");

    TBarramentoLocal barramento;
    ASSERT_TRUE(barramento.Abre()) << qPrintable(barramento.Erro());
    barramento.Instala();
    QObject janela;
    if (modo == QLatin1String("corta")) {
        Funcoes::AddStationMessageReceiver(&janela, ClasseDeTeste, [&](Funcoes::TStationMessage &m) {
            MensagensDeTeste::Anota(ouviu, linhaOuvida(QStringLiteral("primeiro"), m));
            m.Continue = false;
        });
        Funcoes::AddStationMessageReceiver(&janela, ClasseDeTeste, [&](const Funcoes::TStationMessage &m) {
            MensagensDeTeste::Anota(ouviu, linhaOuvida(QStringLiteral("segundo"), m));
        });
    } else if (modo == QLatin1String("responde")) {
        Funcoes::AddStationMessageReceiver(&janela, ClasseDeTeste, [&](const Funcoes::TStationMessage &m) {
            if (m.Code != 70) return;
            const int n = Funcoes::SendLocalMessage(nullptr, 71, m.iParam, false, ClasseDeTeste);
            MensagensDeTeste::Anota(ouviu, QStringLiteral("respondeu %1").arg(n));
        });
    } else if (modo == QLatin1String("modal")) {
        Funcoes::AddStationMessageReceiver(&janela, ClasseDeTeste, [&](const Funcoes::TStationMessage &m) {
            if (m.Code != 80) {
                MensagensDeTeste::Anota(ouviu, linhaOuvida(QStringLiteral("ouve"), m));
                return;
            }
            const auto conectadas = [&] {
                int n = 0;
                for (const QLocalSocket *s : barramento.findChildren<QLocalSocket *>())
                    if (s->state() == QLocalSocket::ConnectedState) ++n;
                return n;
            };
            QEventLoop modal;
            QTimer olha;
            const QDeadlineTimer prazo(30000);
            QObject::connect(&olha, &QTimer::timeout, [&] {
                if (conectadas() == 0 || prazo.hasExpired()) modal.quit();
            });
            olha.start(10);
            modal.exec();
            const bool desligou = conectadas() == 0;
            // a little more of the same loop: what the hang-up left for later runs here
            QTimer::singleShot(200, &modal, &QEventLoop::quit);
            modal.exec();
            MensagensDeTeste::Anota(ouviu, QStringLiteral("modal %1 %2")
                                               .arg(desligou ? 1 : 0)
                                               .arg(barramento.findChildren<QLocalSocket *>().size()));
        });
    } else {
        Funcoes::AddStationMessageReceiver(&janela, ClasseDeTeste, [&](const Funcoes::TStationMessage &m) {
            MensagensDeTeste::Anota(ouviu, linhaOuvida(QStringLiteral("ouve"), m));
        });
        Funcoes::AddStationMessageReceiver(&janela, QStringLiteral("T_dlOutra"), [&](const Funcoes::TStationMessage &m) {
            MensagensDeTeste::Anota(ouviu, linhaOuvida(QStringLiteral("outra"), m));
        });
    }
    ASSERT_TRUE(Station::WaitForStart());
    if (modo == QLatin1String("mudo")) {
        const QDeadlineTimer prazo(60000);
        while (!QFile::exists(fim) && !prazo.hasExpired()) QThread::msleep(10);
        return;
    }
    EXPECT_TRUE(processaAte(fim));
}

class BarramentoLocal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(barramento_.Abre()) << qPrintable(barramento_.Erro());
        barramento_.Instala();
    }
    void TearDown() override { encerra(); }

    // Starts one copy per mode, all listening before this returns.
    void copias(const QStringList &modos)
    {
        for (int i = 0; i < modos.size(); ++i) {
            estacoes_.push_back(std::make_unique<StationProcess>(
                EstacaoCopia, QString(), i + 1,
                QMap<QString, QString>{{QStringLiteral("DIR"), dir_.path()}, {QStringLiteral("MODO"), modos[i]}},
                &largada_));
            estacoes_.back()->Start();
        }
        ASSERT_TRUE(largada_.Release(int(modos.size())));
    }
    // Lets the copies end and checks that each did well.
    void encerra()
    {
        QFile(dir_.path() + QStringLiteral("/fim")).open(QIODevice::WriteOnly);
        for (auto &e : estacoes_) EXPECT_TRUE(e->Finish()) << qPrintable(e->Output());
        estacoes_.clear();
    }
    QStringList ouvidas(int copia) const { return MensagensDeTeste::LinhasDe(dir_.path() + QStringLiteral("/ouviu-%1").arg(copia)); }

    QTemporaryDir dir_;
    TBarramentoLocal barramento_;
    StationBarrier largada_;
    std::vector<std::unique_ptr<StationProcess>> estacoes_;
};

// The record reaches every copy with its fields, the text cut to 255 characters, for the
// receivers whose class begins with the prefix, whatever its case; the count is of the
// receivers reached here and there.
TEST_F(BarramentoLocal, ReachesTheReceiversOfThePrefixInEveryOtherCopy)
{
    QObject aqui;
    QStringList ouvidasAqui;
    const int id = Funcoes::AddStationMessageReceiver(&aqui, ClasseDeTeste, [&](const Funcoes::TStationMessage &m) {
        ouvidasAqui << linhaOuvida(QStringLiteral("ouve"), m);
    });
    ASSERT_NO_FATAL_FAILURE(copias({QStringLiteral("ouve"), QStringLiteral("ouve")}));
    EXPECT_EQ(barramento_.Copias().size(), 2);

    const QString longo = textoLongo();
    ASSERT_EQ(longo.size(), 301) << "300 characters, one of them two UTF-16 units";
    struct Caso {
        const char *nome;
        QString prefixo;
        qint32 codigo, iParam, extra;
        QString texto;
        int alcancados;
    };
    const std::vector<Caso> casos = {
        {"the class's own prefix, another case", QStringLiteral("t_FMtes"), 100, 110, 0, longo, 3},
        {"no prefix: every form of the program", QString(), 50, -7, 42, QStringLiteral("MARIA"), 3},
        {"a prefix longer than the class", QStringLiteral("T_fmTesteX"), 51, 1, 0, QString(), 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, c.codigo, c.iParam, false, c.prefixo, c.extra, c.texto), c.alcancados);
    }
    Funcoes::RemoveStationMessageReceiver(id);
    encerra();

    const QString cortado = longo.left(256);
    ASSERT_TRUE(cortado.back().isLowSurrogate());
    const QStringList esperadas = {QStringLiteral("ouve 100 1 110 0 ") + cortado, QStringLiteral("ouve 50 1 -7 42 MARIA")};
    EXPECT_EQ(ouvidasAqui, esperadas);
    for (int copia : {1, 2}) {
        SCOPED_TRACE(copia);
        EXPECT_EQ(ouvidas(copia), esperadas);
    }
}

// A receiver that clears the continue flag stops the delivery: after a receiver here no copy
// hears the message; after the first receiver of a copy neither its next receiver nor the next
// copy does.
TEST_F(BarramentoLocal, AClearedContinueFlagStopsTheDelivery)
{
    QObject aqui;
    const int id = Funcoes::AddStationMessageReceiver(&aqui, ClasseDeTeste, [&](Funcoes::TStationMessage &m) {
        if (m.Code == 11) m.Continue = false;
    });
    ASSERT_NO_FATAL_FAILURE(copias({QStringLiteral("corta"), QStringLiteral("corta")}));
    EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, 11, 1, false, ClasseDeTeste), 1) << "cleared here";
    EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, 12, 2, false, ClasseDeTeste), 2) << "cleared in the first copy";
    Funcoes::RemoveStationMessageReceiver(id);
    encerra();
    EXPECT_EQ(ouvidas(1) + ouvidas(2), QStringList{QStringLiteral("primeiro 12 1 2 0 ")});
}

// A copy that never answers delays each message by the answer time and no more; the copies
// after it still hear it, and a drawer request passes it over too.
TEST_F(BarramentoLocal, ACopyThatNeverAnswersDelaysTheSenderOnlyUpToTheTimeOut)
{
    constexpr int tempo = 300;
    barramento_.SetTempoDeResposta(tempo);
    ASSERT_NO_FATAL_FAILURE(copias({QStringLiteral("mudo"), QStringLiteral("ouve"), QStringLiteral("mudo")}));
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, 100, vez, false, ClasseDeTeste), 1);
        const qint64 decorrido = relogio.elapsed();
        EXPECT_GE(decorrido, 2 * tempo - 50) << "each silent copy was waited for";
        EXPECT_LT(decorrido, 15000) << "and not until it woke up (it sleeps for a minute)";
    }
    EXPECT_FALSE(Funcoes::PedeAberturaDaGaveta());
    encerra();
    EXPECT_EQ(ouvidas(2), (QStringList{QStringLiteral("ouve 100 1 1 0 "), QStringLiteral("ouve 100 1 2 0 ")}));
}

// A copy that, while it handles a message, sends one back to the sender is answered by the
// waiting sender at once: neither waits for the other's time-out.
TEST_F(BarramentoLocal, AWaitingSenderAnswersWhatItIsSent)
{
    barramento_.SetTempoDeResposta(20000);   // a stall would show as a late return, not a pass-over
    QObject aqui;
    QList<qint32> ouvidasAqui;
    const int id = Funcoes::AddStationMessageReceiver(&aqui, ClasseDeTeste, [&](const Funcoes::TStationMessage &m) {
        ouvidasAqui << m.Code;
    });
    ASSERT_NO_FATAL_FAILURE(copias({QStringLiteral("responde")}));
    ouvidasAqui.clear();
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(Funcoes::SendLocalMessage(&aqui, 70, 5, false, ClasseDeTeste), 1);
    EXPECT_LT(relogio.elapsed(), TBarramentoLocal::TempoDeRespostaPadrao) << "the copy did not wait for its time-out";
    EXPECT_EQ(ouvidasAqui, QList<qint32>{71}) << "heard while this copy waited for the answer";
    Funcoes::RemoveStationMessageReceiver(id);
    encerra();
    EXPECT_EQ(ouvidas(1), QStringList{QStringLiteral("respondeu 2")}) << "its own receiver and this copy's";
}

// A copy whose receiver holds a message in a modal box until the sender gave up waiting and hung
// up keeps that connection until the receiver returns (the connection's own code lies under the
// box), then goes on hearing.
TEST_F(BarramentoLocal, ASenderThatGaveUpOnAModalReceiverLeavesTheCopyWhole)
{
    barramento_.SetTempoDeResposta(300);
    ASSERT_NO_FATAL_FAILURE(copias({QStringLiteral("modal")}));
    EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, 80, 1, false, ClasseDeTeste), 0) << "no answer in time";
    const QDeadlineTimer prazo(60000);
    while (ouvidas(1).isEmpty() && !prazo.hasExpired()) QThread::msleep(20);
    EXPECT_EQ(ouvidas(1), QStringList{QStringLiteral("modal 1 1")}) << "hung up, the connection still held";
    barramento_.SetTempoDeResposta(20000);
    EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, 100, 2, false, ClasseDeTeste), 1);
    encerra();
    EXPECT_EQ(ouvidas(1), (QStringList{QStringLiteral("modal 1 1"), QStringLiteral("ouve 100 1 2 0 ")}));
}

// A copy killed without closing leaves its socket: the next message passes it over and
// removes it; sockets of living copies stay.
TEST_F(BarramentoLocal, TheSocketOfACopyThatDiedIsRemoved)
{
    ASSERT_NO_FATAL_FAILURE(copias({QStringLiteral("ouve"), QStringLiteral("ouve")}));
    const QStringList antes = barramento_.Copias();
    ASSERT_EQ(antes.size(), 2);
    estacoes_[0]->Kill();
    EXPECT_EQ(barramento_.Copias(), antes) << "its socket is still there";
    EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, 100, 9, false, ClasseDeTeste), 1);
    EXPECT_EQ(barramento_.Copias().size(), 1);
    estacoes_.erase(estacoes_.begin());
    encerra();
    EXPECT_EQ(ouvidas(2), QStringList{QStringLiteral("ouve 100 1 9 0 ")});
}

// The folder of the bus must be this user's alone: any right of the group or of others, a
// symbolic link, a file or another user's folder keeps the bus off, and it says why. A folder
// made by the bus is closed to others whatever the umask.
TEST(BarramentoLocalPasta, AFolderOthersCanEnterIsRefused)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString prefixo = QStringLiteral("As mensagens entre as cópias do programa neste computador estão desligadas: ");
    struct Caso {
        const char *nome;
        std::function<QString(const QString &raiz)> prepara;   // the folder to use
        QString motivo;                                        // %1: the folder; empty: accepted
    };
    auto pastaCom = [](mode_t modo) {
        return [modo](const QString &raiz) {
            const QString p = raiz + QStringLiteral("/bus");
            ::mkdir(QFile::encodeName(p).constData(), 0700);
            ::chmod(QFile::encodeName(p).constData(), modo);
            return p;
        };
    };
    const std::vector<Caso> casos = {
        {"0700", pastaCom(0700), {}},
        {"made by the bus under umask 0", [](const QString &raiz) { return raiz + QStringLiteral("/nova"); }, {}},
        {"0750", pastaCom(0750), QStringLiteral("a pasta \"%1\" pode ser acessada por outros usuários.")},
        {"0710", pastaCom(0710), QStringLiteral("a pasta \"%1\" pode ser acessada por outros usuários.")},
        {"0701", pastaCom(0701), QStringLiteral("a pasta \"%1\" pode ser acessada por outros usuários.")},
        {"0777", pastaCom(0777), QStringLiteral("a pasta \"%1\" pode ser acessada por outros usuários.")},
        {"a symbolic link to a 0700 folder",
         [&](const QString &raiz) {
             const QString alvo = pastaCom(0700)(raiz);
             const QString link = raiz + QStringLiteral("/link");
             QFile::link(alvo, link);
             return link;
         },
         QStringLiteral("a pasta \"%1\" é um link simbólico.")},
        {"a file",
         [](const QString &raiz) {
             const QString p = raiz + QStringLiteral("/arquivo");
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             return p;
         },
         QStringLiteral("\"%1\" não é uma pasta.")},
        {"inside a missing folder", [](const QString &raiz) { return raiz + QStringLiteral("/falta/bus"); },
         QStringLiteral("a pasta \"%1\" não existe e não pôde ser criada.")},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString raiz = base.path() + QStringLiteral("/%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(raiz));
        const QString pasta = c.prepara(raiz);
        const mode_t mascara = ::umask(0);
        TBarramentoLocal b(pasta);
        const bool aberto = b.Abre();
        ::umask(mascara);
        if (c.motivo.isEmpty()) {
            EXPECT_TRUE(aberto) << qPrintable(b.Erro());
            EXPECT_TRUE(b.Erro().isEmpty());
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(pasta).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_TRUE(QFileInfo::exists(b.Endereco()));
        } else {
            EXPECT_FALSE(aberto);
            EXPECT_EQ(b.Erro(), prefixo + c.motivo.arg(pasta));
            EXPECT_TRUE(b.Endereco().isEmpty());
            EXPECT_TRUE(QDir(pasta).entryList(QDir::System | QDir::Files | QDir::Hidden).isEmpty()) << "nothing listens there";
            Funcoes::TStationMessage m;
            m.Code = 100;
            EXPECT_EQ(b.Envia(m, {}), 0);
            EXPECT_FALSE(b.PedeAberturaDaGaveta());
        }
    }

    // Another user's folder, with no right for anyone else.
    if (::geteuid() == 0) {
        const QString alheia = base.path() + QStringLiteral("/alheia");
        ASSERT_TRUE(QDir().mkpath(alheia));
        ASSERT_EQ(::chmod(QFile::encodeName(alheia).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(alheia).constData(), 65534, 65534), 0);
        TBarramentoLocal b(alheia);
        EXPECT_FALSE(b.Abre());
        EXPECT_EQ(b.Erro(), prefixo + QStringLiteral("a pasta \"%1\" pertence a outro usuário.").arg(alheia));
    }
}

// The user's runtime folder holds the bus; without one, a folder named after the user in the
// temporary folder does.
TEST(BarramentoLocalPasta, TheUsersRuntimeFolderElseTheTemporaryOne)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR");
    runtime.Set(QStringLiteral("/run/user/1000/"));
    EXPECT_EQ(TBarramentoLocal::PastaPadrao(), QStringLiteral("/run/user/1000/gestaobar"));
    runtime.Set(QString());
    EXPECT_EQ(TBarramentoLocal::PastaPadrao(), QDir::tempPath() + QStringLiteral("/gestaobar-%1").arg(::geteuid()));
}

// What reaches the socket is checked: a process of another user is hung up on without an
// answer and no receiver runs, though it reached the socket (the folder opened to it after
// the bus started); bytes that are no request are hung up on too; a process of this user gets
// its answer.
TEST(BarramentoLocalPares, OnlyThisUsersProcessesAreAnswered)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be made";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString pasta = base.path() + QStringLiteral("/bus");
    TBarramentoLocal barramento(pasta);
    ASSERT_TRUE(barramento.Abre());
    QObject janela;
    int ouvidas = 0;
    Funcoes::AddStationMessageReceiver(&janela, ClasseDeTeste, [&](const Funcoes::TStationMessage &) { ++ouvidas; });
    // Reachable by anyone from now on: only the check of who connects is left.
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(barramento.Endereco()).constData(), 0777), 0);

    Funcoes::TStationMessage m;
    m.Code = 100;
    m.iParam = 110;
    const QByteArray pedido = TBarramentoLocal::CodificaPedido(m, ClasseDeTeste);
    const QByteArray endereco = QFile::encodeName(barramento.Endereco());
    enum Fim { Respondido = 10, Desligado = 11, SemConexao = 12, Outro = 13 };
    struct Caso {
        const char *nome;
        bool outroUsuario;
        QByteArray bytes;
        int fim, ouvidas;
    };
    const std::vector<Caso> casos = {
        {"this user, a request", false, pedido, Respondido, 1},
        {"this user, bytes that are no request", false, QByteArray("\0\0\0\x05hello", 9), Desligado, 0},
        {"this user, a frame too long", false, QByteArray("\x7f\0\0\0", 4) + QByteArray(64, 'x'), Desligado, 0},
        {"another user, a request", true, pedido, Desligado, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ouvidas = 0;
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            // Plain system calls only: the child of a threaded process.
            if (c.outroUsuario && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(Outro);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a {};
            a.sun_family = AF_UNIX;
            std::memcpy(a.sun_path, endereco.constData(), std::min<size_t>(endereco.size(), sizeof a.sun_path - 1));
            if (s < 0 || ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) ::_exit(SemConexao);
            // A hang-up may come before the bytes go: no SIGPIPE, and a broken pipe is a hang-up.
            if (::send(s, c.bytes.constData(), size_t(c.bytes.size()), MSG_NOSIGNAL) != c.bytes.size())
                ::_exit(errno == EPIPE || errno == ECONNRESET ? Desligado : Outro);
            pollfd p {s, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) ::_exit(Outro);
            char resposta[64];
            const ssize_t lidos = ::read(s, resposta, sizeof resposta);
            // Closed with bytes of ours unread, the other end may say "reset" rather than end.
            if (lidos < 0) ::_exit(errno == ECONNRESET ? Desligado : Outro);
            ::_exit(lidos > 0 ? Respondido : Desligado);
        }
        int estado = 0;
        const QDeadlineTimer prazo(20000);
        while (::waitpid(filho, &estado, WNOHANG) == 0 && !prazo.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(WIFEXITED(estado));
        EXPECT_EQ(WEXITSTATUS(estado), c.fim);
        EXPECT_EQ(ouvidas, c.ouvidas);
    }
}

// The frames a copy takes: a request or an answer as written, and nothing else.
TEST(BarramentoLocalPares, FramesAreReadBackAsWritten)
{
    Funcoes::TStationMessage m;
    m.Code = 2024;
    m.iParam = qint32(0x80000001u);
    m.Extra = 0x7FFFFFFF;
    m.Text = QStringLiteral("Ação");
    m.Continue = false;
    const QByteArray pedido = TBarramentoLocal::CodificaPedido(m, QStringLiteral("T_fmPR"));
    const auto lido = TBarramentoLocal::DecodificaPedido(pedido);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->second, QStringLiteral("T_fmPR"));
    EXPECT_EQ(lido->first.Code, 2024);
    EXPECT_EQ(lido->first.System, 1);
    EXPECT_EQ(quint32(lido->first.iParam), 0x80000001u);
    EXPECT_EQ(lido->first.Extra, 0x7FFFFFFF);
    EXPECT_EQ(lido->first.Text, QStringLiteral("Ação"));
    EXPECT_FALSE(lido->first.Continue);

    const QByteArray resposta = TBarramentoLocal::CodificaResposta({3, false, 1});
    const auto r = TBarramentoLocal::DecodificaResposta(resposta);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Alcancados, 3);
    EXPECT_FALSE(r->Continua);
    EXPECT_EQ(r->Resultado, 1);

    const std::vector<std::pair<const char *, QByteArray>> estragados = {
        {"cut short", pedido.left(pedido.size() - 1)},
        {"one byte more", pedido + 'x'},
        {"an answer", resposta},
        {"empty", QByteArray()},
    };
    for (const auto &[nome, bytes] : estragados) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(TBarramentoLocal::DecodificaPedido(bytes));
    }
    EXPECT_FALSE(TBarramentoLocal::DecodificaResposta(pedido));
}
