// The outlets that carry a document's bytes to a serial line (a pseudo-terminal stands for the
// printer) and to a network printer (a listener on 127.0.0.1): bytes arrive exactly as given,
// the line is set as SERIAL says, each job is one connection, and what a write reports taken is
// what arrived.

#include "platform/ImpressaoLocal.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtNetwork/QTcpServer>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace Plataforma;

// Every byte value, line ends and flow-control characters among them: a line left in its
// cooked mode turns "\n" into "\r\n" or drops some.
QByteArray todosOsBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(char(i));
    b.append("\r\n\n\x1b@\x13\x11\x04", 8);
    return b;
}

TImpressaoDaMaquina servicos(int SemProgressoMs = 10000)
{
    TOpcoesDaImpressao o;
    o.DestinosCups = [] { return QList<TDestinoCups>(); };
    o.PastaDeSpool = QString();
    o.TempoDeConexaoMs = 2000;
    o.TempoSemProgressoMs = SemProgressoMs;
    return TImpressaoDaMaquina(o);
}

// A pseudo-terminal pair: the slave is the printer's serial line, the test reads the master.
class Pty {
public:
    Pty()
    {
        char nome[256] = {};
        if (::openpty(&mestre, &escravo, nome, nullptr, nullptr) == 0) caminho = QString::fromLocal8Bit(nome);
        if (mestre >= 0) ::fcntl(mestre, F_SETFL, ::fcntl(mestre, F_GETFL) | O_NONBLOCK);
    }
    ~Pty()
    {
        if (mestre >= 0) ::close(mestre);
        if (escravo >= 0) ::close(escravo);
    }
    // Reads until Quantos bytes came or nothing more comes for a while.
    QByteArray le(qsizetype Quantos, int EsperaMs = 3000)
    {
        QByteArray lido;
        QElapsedTimer t;
        t.start();
        while (lido.size() < Quantos && t.elapsed() < EsperaMs) {
            pollfd p{mestre, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::read(mestre, buf, sizeof buf);
            if (n > 0) {
                lido.append(buf, n);
                t.restart();
            }
        }
        return lido;
    }
    termios ajustes() const
    {
        termios t{};
        ::tcgetattr(escravo, &t);
        return t;
    }

    int mestre = -1, escravo = -1;
    QString caminho;
};

TEST(SaidaSerial, APseudoTerminalIsASerialLineSetAsSerialSays)
{
    // A pseudo-terminal keeps speed and stop bits but always works in 8 bits without parity:
    // asked for anything else it must refuse to open rather than print with the wrong frame.
    struct Caso {
        const char *serial;
        bool abre;
        speed_t velocidade;
        bool doisStops;
    };
    const Caso casos[] = {
        {"", true, B9600, false},
        {"19200,8N1", true, B19200, false},
        {"4800,8N2", true, B4800, true},
        {"115200,8n1", true, B115200, false},
        {"19200,7E1", false, 0, false},
        {"9600,8O1", false, 0, false},
    };
    const QByteArray documento = todosOsBytes();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.serial);
        Pty pty;
        ASSERT_FALSE(pty.caminho.isEmpty());
        TImpressaoDaMaquina s = servicos();
        const TResolucao r = s.Localiza(pty.caminho, QString::fromLatin1(c.serial));
        ASSERT_EQ(r.Situacao, TResolucao::Encontrada) << r.Motivo.toStdString();
        ASSERT_EQ(r.Destino.Tipo, TDestino::Serial);
        auto saida = s.CriaSaida(r.Destino);
        if (!c.abre) {
            EXPECT_FALSE(saida->Abre());
            EXPECT_TRUE(saida->Erro().contains(r.Destino.Linha)) << saida->Erro().toStdString();
            EXPECT_EQ(saida->Escreve(documento), -1);
            EXPECT_EQ(pty.le(1, 200), QByteArray());
            continue;
        }
        ASSERT_TRUE(saida->Abre()) << saida->Erro().toStdString();

        const termios t = pty.ajustes();
        EXPECT_EQ(::cfgetospeed(&t), c.velocidade);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.doisStops);
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << "a saída não pode ser processada pela linha";

        for (int job = 0; job < 2; ++job) {
            ASSERT_TRUE(saida->IniciaJob(QStringLiteral("Conta")));
            EXPECT_EQ(saida->Escreve(documento), documento.size());
            ASSERT_TRUE(saida->TerminaJob());
        }
        EXPECT_EQ(pty.le(2 * documento.size()), documento + documento);
        EXPECT_TRUE(saida->Fecha());
    }
}

TEST(SaidaSerial, AStalledLineTakesPartOfAWriteAndTheRestFollowsExactly)
{
    Pty pty;
    ASSERT_FALSE(pty.caminho.isEmpty());
    TImpressaoDaMaquina s = servicos(100);
    const TResolucao r = s.Localiza(pty.caminho, {});
    ASSERT_EQ(r.Situacao, TResolucao::Encontrada) << r.Motivo.toStdString();
    auto saida = s.CriaSaida(r.Destino);
    ASSERT_TRUE(saida->Abre()) << saida->Erro().toStdString();
    ASSERT_TRUE(saida->IniciaJob(QStringLiteral("Relatório")));

    // Nobody reads the master: the line fills and the write gives up with what it took.
    QByteArray documento;
    for (int i = 0; documento.size() < 1 << 16; ++i) documento += QByteArray::number(i) + "\r\n";
    QByteArray recebido;
    qint64 enviado = 0;
    int parciais = 0;
    while (enviado < documento.size()) {
        const qint64 n = saida->Escreve(documento.mid(enviado));
        ASSERT_GT(n, 0) << saida->Erro().toStdString();
        if (enviado + n < documento.size()) {
            ++parciais;
            EXPECT_FALSE(saida->Erro().isEmpty());
        }
        enviado += n;
        // The printer catches up; it must have got exactly what was reported taken.
        recebido += pty.le(enviado - recebido.size());
        ASSERT_EQ(recebido, documento.left(enviado));
    }
    EXPECT_GT(parciais, 0);
    EXPECT_TRUE(saida->TerminaJob());
    EXPECT_TRUE(saida->Fecha());
}

TEST(SaidaSerial, ALineThatHungUpFailsTheWrite)
{
    Pty pty;
    ASSERT_FALSE(pty.caminho.isEmpty());
    TImpressaoDaMaquina s = servicos(300);
    const TResolucao r = s.Localiza(pty.caminho, {});
    auto saida = s.CriaSaida(r.Destino);
    ASSERT_TRUE(saida->Abre()) << saida->Erro().toStdString();
    ::close(pty.mestre);
    pty.mestre = -1;
    ASSERT_TRUE(saida->IniciaJob(QStringLiteral("Conta")));
    EXPECT_EQ(saida->Escreve("conta\r\n"), -1);
    EXPECT_TRUE(saida->Erro().contains(pty.caminho)) << saida->Erro().toStdString();
    saida->Fecha();
}

TEST(SaidaDispositivo, APrinterDeviceTakesTheBytesAsGiven)
{
    // A raw pseudo-terminal stands for a printer device: no line discipline between them.
    Pty pty;
    ASSERT_FALSE(pty.caminho.isEmpty());
    termios cru = pty.ajustes();
    ::cfmakeraw(&cru);
    ASSERT_EQ(::tcsetattr(pty.escravo, TCSANOW, &cru), 0);
    TImpressaoDaMaquina s = servicos();
    TDestino destino;
    destino.Tipo = TDestino::Dispositivo;
    destino.Nome = destino.Endereco = pty.caminho;
    auto saida = s.CriaSaida(destino);
    ASSERT_TRUE(saida->Abre()) << saida->Erro().toStdString();
    const QByteArray documento = todosOsBytes();
    for (int job = 0; job < 2; ++job) {
        ASSERT_TRUE(saida->IniciaJob(QStringLiteral("Comanda")));
        EXPECT_EQ(saida->Escreve(documento), documento.size());
        EXPECT_EQ(saida->Escreve(QByteArray()), 0);
        ASSERT_TRUE(saida->TerminaJob());
    }
    EXPECT_EQ(pty.le(2 * documento.size()), documento + documento);
    EXPECT_TRUE(saida->Fecha());
    // A device that is not there is not available, and nothing is made in its place.
    destino.Endereco = QStringLiteral("/dev/usb/lp-nao-ha");
    auto ausente = s.CriaSaida(destino);
    EXPECT_FALSE(ausente->Abre());
    EXPECT_TRUE(ausente->Erro().contains(destino.Endereco)) << ausente->Erro().toStdString();
    EXPECT_FALSE(QFileInfo::exists(destino.Endereco));
}

// A network printer on 127.0.0.1: it accepts one connection at a time and reads it to its end
// on a thread of its own, as a printer does while the program writes.
class Ouvinte {
public:
    Ouvinte()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        porta = ntohs(a.sin_port);
        leitor_ = std::thread([this] { atende(); });
    }
    ~Ouvinte()
    {
        parar_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (leitor_.joinable()) leitor_.join();
        ::close(fd_);
    }
    // The connections got so far, in order, once Quantas have ended or a while has passed.
    QList<QByteArray> recebidas(qsizetype Quantas)
    {
        std::unique_lock<std::mutex> trava(mutex_);
        cond_.wait_for(trava, std::chrono::seconds(10), [&] { return conexoes_.size() >= Quantas; });
        return conexoes_;
    }

    quint16 porta = 0;

private:
    void atende()
    {
        while (!parar_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) {
                if (errno == EINTR) continue;
                break;
            }
            QByteArray dados;
            char buf[65536];
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0) dados.append(buf, n);
            ::close(c);
            std::lock_guard<std::mutex> trava(mutex_);
            conexoes_.append(dados);
            cond_.notify_all();
        }
    }

    int fd_ = -1;
    std::atomic<bool> parar_{false};
    std::thread leitor_;
    std::mutex mutex_;
    std::condition_variable cond_;
    QList<QByteArray> conexoes_;
};

TEST(SaidaSocket, EachJobIsOneConnectionCarryingItsBytes)
{
    Ouvinte impressora;
    ASSERT_NE(impressora.porta, 0);
    TImpressaoDaMaquina s = servicos();
    const TResolucao r = s.Localiza(QStringLiteral("socket://127.0.0.1:%1").arg(impressora.porta), {});
    ASSERT_EQ(r.Situacao, TResolucao::Encontrada) << r.Motivo.toStdString();
    ASSERT_EQ(r.Destino.Tipo, TDestino::Socket);

    const QByteArray documento = todosOsBytes();
    QByteArray grande;
    for (int i = 0; grande.size() < 3000000; ++i) grande += QByteArray::number(i) + "\r\n";
    const QList<QByteArray> jobs = {documento, "\x07", grande};
    auto saida = s.CriaSaida(r.Destino);
    ASSERT_TRUE(saida->Abre()) << saida->Erro().toStdString();
    for (const QByteArray &job : jobs) {
        ASSERT_TRUE(saida->IniciaJob(QStringLiteral("Pedido"))) << saida->Erro().toStdString();
        // Two writes of one job travel on one connection.
        const qsizetype meio = job.size() / 2;
        EXPECT_EQ(saida->Escreve(job.left(meio)), meio == 0 ? 0 : meio);
        EXPECT_EQ(saida->Escreve(job.mid(meio)), job.size() - meio);
        ASSERT_TRUE(saida->TerminaJob()) << saida->Erro().toStdString();
    }
    EXPECT_TRUE(saida->Fecha());
    // Opening connected nothing of its own: one connection per job, no more.
    EXPECT_EQ(impressora.recebidas(jobs.size()), jobs);
}

TEST(SaidaSocket, APrinterThatRefusesTheConnectionFailsTheJob)
{
    quint16 porta = 0;
    {
        QTcpServer fechado;
        ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
        porta = fechado.serverPort();
    }
    TImpressaoDaMaquina s = servicos();
    const TResolucao r = s.Localiza(QStringLiteral("socket://127.0.0.1:%1").arg(porta), {});
    auto saida = s.CriaSaida(r.Destino);
    ASSERT_TRUE(saida->Abre()) << saida->Erro().toStdString();
    EXPECT_FALSE(saida->IniciaJob(QStringLiteral("Pedido")));
    EXPECT_TRUE(saida->Erro().contains(QString::number(porta))) << saida->Erro().toStdString();
    EXPECT_EQ(saida->Escreve("x"), -1);
    EXPECT_FALSE(saida->TerminaJob());
    saida->Fecha();
}

} // namespace
