/*
 * Carries raw printer bytes to five kinds of destination: a CUPS queue, a character device, a
 * serial line, a TCP connection and a spool file. Each outlet is driven in the same order, Abre,
 * IniciaJob, Escreve, TerminaJob and Fecha, and its destructor closes it if the caller did not.
 * Device, serial, socket and file outlets hand their descriptor to one shared write loop, while
 * the CUPS one streams through the library's default connection. Failures come back as false or
 * -1, with the text kept for Erro. A later success does not clear it.
 */
#include "platform/Saidas.h"

#include "core/config/FuncoesArquivos.h"
#include "platform/Caminhos.h"
#include "platform/ImpressaoLocal.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QTcpSocket>
#include <QtSerialPort/QSerialPort>
#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace Plataforma {

namespace {

QString textoDoErro(int Numero) { return QString::fromLocal8Bit(std::strerror(Numero)); }

// Writes straight to the descriptor, not through a buffer of ours: what it reports taken is what
// the system took, so a text printer that sends the rest again neither loses nor repeats bytes.
// Gives up after SemProgressoMs without any byte taken.
qint64 escreveNoDescritor(int Fd, bool EhSocket, const QByteArray &Bytes, int SemProgressoMs, const QString &Nome,
                          QString &Erro)
{
    if (Bytes.isEmpty()) return 0;
    qint64 feito = 0;
    QElapsedTimer desdeOUltimo;
    desdeOUltimo.start();
    while (feito < Bytes.size()) {
        const char *de = Bytes.constData() + feito;
        const size_t falta = size_t(Bytes.size() - feito);
        // A network printer that hung up must not end the program with SIGPIPE.
        const ssize_t n = EhSocket ? ::send(Fd, de, falta, MSG_NOSIGNAL) : ::write(Fd, de, falta);
        if (n > 0) {
            feito += n;
            // The limit is on silence, not on the whole write: a slow printer that keeps taking a
            // few bytes at a time may go on far longer than SemProgressoMs.
            desdeOUltimo.restart();
            continue;
        }
        // A signal came before any byte was taken, so the same slice is tried again without
        // restarting the clock.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Only what is left of the silence limit is waited for: with SemProgressoMs at 10000
            // and 4000 ms since the last byte, poll gets 6000 ms.
            const qint64 resta = SemProgressoMs - desdeOUltimo.elapsed();
            if (resta > 0) {
                pollfd p{Fd, POLLOUT, 0};
                // A poll that times out returns 0 and also continues: the write is tried once
                // more, and only if there is still no room, with resta used up, does the loop end
                // in the timeout text below.
                if (::poll(&p, 1, int(resta)) >= 0 || errno == EINTR) continue;
                Erro = QStringLiteral("Erro ao esperar pela impressora '%1': %2.").arg(Nome, textoDoErro(errno));
                break;
            }
            Erro = QStringLiteral("A impressora '%1' não recebeu dados por %2 segundos.").arg(Nome).arg(SemProgressoMs / 1000.0);
            break;
        }
        // A return of 0 sets no errno, so it gets a fixed text instead of a stale system error.
        Erro = QStringLiteral("Erro ao escrever na impressora '%1': %2.").arg(Nome, n < 0 ? textoDoErro(errno) : QStringLiteral("nada escrito"));
        break;
    }
    // A short write returns its count with Erro filled in: if 300 of 1000 bytes were taken before
    // the timeout the result is 300, and the caller still holds the other 700. The result is -1
    // only when nothing was taken.
    return feito > 0 ? feito : -1;
}

// ---------------------------------------------------------------------------------------------

class TSaidaCups : public TSaidaBruta {
public:
    explicit TSaidaCups(const QString &Destino)
        : nome_(Destino)
    {
        // Splits at the first slash: "laser/duplex" gives queue "laser" and instance "duplex", and
        // plain "laser" gives an empty instance. The instance takes part only in the lookup in
        // Abre; the job calls name the queue alone.
        const qsizetype barra = Destino.indexOf(u'/');
        fila_ = (barra < 0 ? Destino : Destino.left(barra)).toUtf8();
        instancia_ = barra < 0 ? QByteArray() : Destino.mid(barra + 1).toUtf8();
    }
    ~TSaidaCups() override { TSaidaCups::Fecha(); }

    bool Abre() override
    {
        cups_dest_t *destino =
            cupsGetNamedDest(CUPS_HTTP_DEFAULT, fila_.constData(), instancia_.isEmpty() ? nullptr : instancia_.constData());
        if (!destino) return falha(QStringLiteral("A fila '%1' do CUPS não está disponível"));
        // The destination was wanted only as proof that the queue exists. cupsGetNamedDest hands
        // over an allocated copy, which must be freed here.
        cupsFreeDests(1, destino);
        return true;
    }
    bool IniciaJob(const QString &NomeDoDocumento) override
    {
        // A job that was never finished is cancelled before its number is overwritten, otherwise
        // it would stay open in the queue with nobody left to end it.
        if (job_ > 0) cancela();
        const QByteArray titulo = NomeDoDocumento.toUtf8();
        job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, fila_.constData(), titulo.constData(), 0, nullptr);
        if (job_ <= 0) {
            // Zero is the mark for "no job" that the other methods test.
            job_ = 0;
            return falha(QStringLiteral("O CUPS não criou o trabalho na fila '%1'"));
        }
        // The job is sent as raw data, so CUPS passes the printer's own commands through
        // unfiltered. The final 1 says that this is the job's last document. HTTP_STATUS_CONTINUE
        // means the server is ready for the data.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, fila_.constData(), job_, titulo.constData(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            // The error text is taken before cancela, whose own CUPS calls would replace the
            // library's last error.
            falha(QStringLiteral("O CUPS não aceitou o documento na fila '%1'"));
            cancela();
            return false;
        }
        return true;
    }
    qint64 Escreve(const QByteArray &Bytes) override
    {
        if (job_ <= 0) {
            erro_ = QStringLiteral("Nenhum trabalho aberto na fila '%1' do CUPS.").arg(nome_);
            return -1;
        }
        if (Bytes.isEmpty()) return 0;
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, Bytes.constData(), size_t(Bytes.size())) != HTTP_STATUS_CONTINUE) {
            falha(QStringLiteral("Erro ao enviar dados à fila '%1' do CUPS"));
            return -1;
        }
        // CUPS takes a block whole or fails, so unlike the descriptor outlets this one has no
        // partial counts.
        return Bytes.size();
    }
    bool TerminaJob() override
    {
        if (job_ <= 0) {
            erro_ = QStringLiteral("Nenhum trabalho aberto na fila '%1' do CUPS.").arg(nome_);
            return false;
        }
        const ipp_status_t situacao = cupsFinishDocument(CUPS_HTTP_DEFAULT, fila_.constData());
        // Cleared before the status is looked at: finished or refused, the job is over, and a
        // later Fecha must not cancel it.
        job_ = 0;
        // Statuses from 0x0100 on are not successes.
        if (int(situacao) >= 0x0100) return falha(QStringLiteral("O CUPS recusou o trabalho na fila '%1'"));
        return true;
    }
    bool Fecha() override
    {
        // A job left open was not completed: it must not print half a document.
        if (job_ > 0) cancela();
        return true;
    }
    QString Erro() const override { return erro_; }

private:
    bool falha(const QString &Texto)
    {
        // The queue name goes in before the CUPS message is appended, so a percent sign in that
        // message is not taken for a placeholder.
        erro_ = Texto.arg(nome_) + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()) + u'.';
        return false;
    }
    void cancela()
    {
        // The document request is ended first because the cancel request travels on the same
        // default connection.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, fila_.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, fila_.constData(), job_, 0);
        job_ = 0;
    }

    QString nome_;
    QByteArray fila_, instancia_;
    int job_ = 0;
    QString erro_;
};

// ---------------------------------------------------------------------------------------------

// A device or a spool file: an open descriptor, jobs are only marks in the stream.
class TSaidaDescritor : public TSaidaBruta {
public:
    ~TSaidaDescritor() override { TSaidaDescritor::Fecha(); }
    bool IniciaJob(const QString &) override { return aberto(); }
    qint64 Escreve(const QByteArray &Bytes) override
    {
        if (!aberto()) return -1;
        return escreveNoDescritor(fd_, false, Bytes, semProgressoMs_, nome_, erro_);
    }
    bool TerminaJob() override { return aberto(); }
    bool Fecha() override
    {
        if (fd_ < 0) return true;
        const int fd = fd_;
        // Forgotten before the close, so a second Fecha or the destructor cannot close a number
        // the system has since given to something else. An EINTR counts as closed, since Linux has
        // already released the descriptor by then.
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            erro_ = QStringLiteral("Erro ao fechar '%1': %2.").arg(nome_, textoDoErro(errno));
            return false;
        }
        return true;
    }
    QString Erro() const override { return erro_; }

protected:
    TSaidaDescritor(const QString &Caminho, const QString &Spool, int SemProgressoMs)
        : nome_(Caminho)
        , spool_(Spool)
        , semProgressoMs_(SemProgressoMs)
    {
    }
    bool aberto()
    {
        if (fd_ >= 0) return true;
        erro_ = QStringLiteral("'%1' não está aberto.").arg(nome_);
        return false;
    }
    bool recusa(const QString &Texto)
    {
        erro_ = Texto;
        return false;
    }

    QString nome_, spool_;
    int semProgressoMs_ = 0;
    int fd_ = -1;
    QString erro_;
};

// A character device written through its own descriptor. A serial device is accepted too, but its
// line settings are left as they are; TSaidaSerial is the one that sets them.
class TSaidaDispositivo : public TSaidaDescritor {
public:
    TSaidaDispositivo(const QString &Caminho, const QString &Spool, int SemProgressoMs)
        : TSaidaDescritor(Caminho, Spool, SemProgressoMs)
    {
    }
    bool Abre() override
    {
        if (fd_ >= 0) return true;
        const TExameDeCaminho exame = ExaminaCaminho(nome_, spool_);
        if (exame.Tipo != TExameDeCaminho::Dispositivo && exame.Tipo != TExameDeCaminho::Serial)
            return recusa(exame.Motivo.isEmpty() ? QStringLiteral("'%1' não é um dispositivo.").arg(nome_) : exame.Motivo);
        // Never made here: a device that is not there is not available.
        const int fd = ::open(QFile::encodeName(nome_).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return recusa(QStringLiteral("A impressora '%1' não abre: %2.").arg(nome_, textoDoErro(errno)));
        struct stat st {};
        // The check is repeated on the open descriptor because the path may have come to name
        // something else since ExaminaCaminho looked at it.
        if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
            ::close(fd);
            return recusa(QStringLiteral("'%1' deixou de ser um dispositivo.").arg(nome_));
        }
        fd_ = fd;
        return true;
    }
};

// A regular file of the spool folder. There is no time limit to pass in: the write loop gets a
// fixed 10000 ms.
class TSaidaArquivo : public TSaidaDescritor {
public:
    TSaidaArquivo(const QString &Caminho, const QString &Spool)
        : TSaidaDescritor(Caminho, Spool, 10000)
    {
    }
    bool Abre() override
    {
        if (fd_ >= 0) return true;
        const TExameDeCaminho exame = ExaminaCaminho(nome_, spool_);
        if (exame.Tipo != TExameDeCaminho::Arquivo) return recusa(exame.Motivo);
        const QByteArray nativo = QFile::encodeName(nome_);
        // No link followed, no pipe waited on, never truncated: documents are appended.
        const int base = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        bool novo = true;
        // Exclusive creation tells a new file from an existing one in a single step. A link at
        // this name also gives EEXIST, and the second open then refuses it through O_NOFOLLOW.
        int fd = ::open(nativo.constData(), base | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) {
            novo = false;
            fd = ::open(nativo.constData(), base);
        }
        if (fd < 0) return recusa(QStringLiteral("O arquivo '%1' não abre: %2.").arg(nome_, textoDoErro(errno)));
        struct stat st {};
        // A link count other than 1 means the file has another name, possibly outside the folder,
        // or none at all, so it is refused like anything that is not a regular file.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            ::close(fd);
            return recusa(QStringLiteral("'%1' deixou de ser um arquivo comum da pasta de impressão.").arg(nome_));
        }
        // Only a file made just now is restricted; one that was already there keeps its
        // permissions.
        if (novo && !Funcoes::TornaPrivado(nome_)) {
            ::close(fd);
            return recusa(QStringLiteral("O arquivo '%1' não pôde ser restrito ao seu dono.").arg(nome_));
        }
        fd_ = fd;
        return true;
    }
};

// ---------------------------------------------------------------------------------------------

class TSaidaSerial : public TSaidaBruta {
public:
    TSaidaSerial(const QString &Caminho, const QString &Linha, const QString &Spool, int SemProgressoMs)
        : nome_(Caminho)
        , linha_(Linha)
        , spool_(Spool)
        , semProgressoMs_(SemProgressoMs)
    {
    }
    ~TSaidaSerial() override { TSaidaSerial::Fecha(); }

    bool Abre() override
    {
        if (porta_.isOpen()) return true;
        TLinhaSerial linha;
        QString erro;
        // The format text is parsed before the device is touched, so a malformed one never opens
        // the port.
        if (!InterpretaSerial(linha_, linha, erro)) return recusa(erro);
        const TExameDeCaminho exame = ExaminaCaminho(nome_, spool_);
        if (exame.Tipo != TExameDeCaminho::Serial && exame.Tipo != TExameDeCaminho::Dispositivo)
            return recusa(exame.Motivo.isEmpty() ? QStringLiteral("'%1' não é uma linha serial.").arg(nome_) : exame.Motivo);
        porta_.setPortName(nome_);
        if (!porta_.open(QIODevice::WriteOnly))
            return recusa(QStringLiteral("A porta serial '%1' não abre: %2.").arg(nome_, porta_.errorString()));
        struct stat st {};
        if (::fstat(int(porta_.handle()), &st) != 0 || !S_ISCHR(st.st_mode)) {
            porta_.close();
            return recusa(QStringLiteral("'%1' deixou de ser um dispositivo.").arg(nome_));
        }
        static const QSerialPort::Parity paridades[] = {QSerialPort::NoParity, QSerialPort::EvenParity,
                                                        QSerialPort::OddParity, QSerialPort::MarkParity,
                                                        QSerialPort::SpaceParity};
        // The letter's position in "NEOMS" is the index into paridades, so the two orders must
        // stay the same: 'O' is at 2, where OddParity stands.
        const int indice = int(QByteArrayLiteral("NEOMS").indexOf(linha.Paridade));
        const bool ajustada = porta_.setBaudRate(linha.Velocidade) &&
                              porta_.setDataBits(QSerialPort::DataBits(linha.Bits)) &&
                              porta_.setParity(paridades[indice]) &&
                              porta_.setStopBits(linha.Parada == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                              porta_.setFlowControl(QSerialPort::NoFlowControl);
        if (!ajustada || !quadroConfere(linha)) {
            // The cause is read before the port is closed, because close resets the error string.
            const QString causa = ajustada ? QStringLiteral("a linha ficou com outro formato") : porta_.errorString();
            porta_.close();
            return recusa(QStringLiteral("A porta serial '%1' não aceitou %2: %3.").arg(nome_, linha.Texto(), causa));
        }
        return true;
    }
    bool IniciaJob(const QString &) override { return aberta(); }
    qint64 Escreve(const QByteArray &Bytes) override
    {
        if (!aberta()) return -1;
        // Goes around QSerialPort's own write buffer, so the count returned is what the system
        // took.
        return escreveNoDescritor(int(porta_.handle()), false, Bytes, semProgressoMs_, nome_, erro_);
    }
    bool TerminaJob() override { return aberta(); }
    bool Fecha() override
    {
        if (porta_.isOpen()) porta_.close();
        return true;
    }
    QString Erro() const override { return erro_; }

private:
    // Some lines (pseudo-terminals among them) silently keep their own frame: what the line
    // took is read back, so a printer is never fed with bits and parity other than asked.
    bool quadroConfere(const TLinhaSerial &Linha) const
    {
        termios t{};
        if (::tcgetattr(int(porta_.handle()), &t) != 0) return false;
        static const tcflag_t tamanhos[] = {CS5, CS6, CS7, CS8};
        const bool paridade = Linha.Paridade != 'N';
        // For "9600,7E1" this asks for CS7 (index 7 - 5 = 2), PARENB set, PARODD clear and CSTOPB
        // clear. Without parity PARODD is ignored, and for mark and space only PARENB is compared.
        // The speed is not compared.
        return (t.c_cflag & CSIZE) == tamanhos[Linha.Bits - 5] && ((t.c_cflag & PARENB) != 0) == paridade &&
               (!paridade || Linha.Paridade == 'M' || Linha.Paridade == 'S' ||
                ((t.c_cflag & PARODD) != 0) == (Linha.Paridade == 'O')) &&
               ((t.c_cflag & CSTOPB) != 0) == (Linha.Parada == 2);
    }
    bool aberta()
    {
        if (porta_.isOpen()) return true;
        erro_ = QStringLiteral("A porta serial '%1' não está aberta.").arg(nome_);
        return false;
    }
    bool recusa(const QString &Texto)
    {
        erro_ = Texto;
        return false;
    }

    QString nome_, linha_, spool_;
    int semProgressoMs_ = 0;
    QSerialPort porta_;
    QString erro_;
};

// ---------------------------------------------------------------------------------------------

class TSaidaSocket : public TSaidaBruta {
public:
    TSaidaSocket(const QString &Host, quint16 Porta, int ConexaoMs, int SemProgressoMs)
        : host_(Host)
        , porta_(Porta)
        , conexaoMs_(ConexaoMs)
        , semProgressoMs_(SemProgressoMs)
    {
    }
    ~TSaidaSocket() override { TSaidaSocket::Fecha(); }

    bool Abre() override
    {
        // Abre only resolves the name; no connection is made until IniciaJob. The addresses
        // outlive Fecha, so opening the same object again does not look the name up a second time.
        if (!enderecos_.isEmpty()) return true;
        if (host_.isEmpty() || porta_ == 0) return recusa(QStringLiteral("Endereço de impressora de rede incompleto."));
        const QHostInfo info = QHostInfo::fromName(host_);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            return recusa(QStringLiteral("O endereço da impressora '%1' não foi encontrado: %2.").arg(host_, info.errorString()));
        enderecos_ = info.addresses();
        return true;
    }
    bool IniciaJob(const QString &) override
    {
        if (enderecos_.isEmpty() && !Abre()) return false;
        // Each job gets a new socket; one left over from an unfinished job is destroyed here,
        // which drops its connection.
        socket_ = std::make_unique<QTcpSocket>();
        QString causa;
        for (const QHostAddress &endereco : std::as_const(enderecos_)) {
            socket_->connectToHost(endereco, porta_, QIODevice::WriteOnly);
            // The limit applies to each address in turn: with three addresses and 5000 ms, a
            // printer that does not answer can hold the caller for 15 seconds. Only the last
            // address's error reaches the message.
            if (socket_->waitForConnected(conexaoMs_)) return true;
            causa = socket_->errorString();
            socket_->abort();
        }
        socket_.reset();
        return recusa(QStringLiteral("A impressora '%1' não aceitou a conexão na porta %2: %3.").arg(host_).arg(porta_).arg(causa));
    }
    qint64 Escreve(const QByteArray &Bytes) override
    {
        if (!conectado()) return -1;
        const QString nome = host_ + u':' + QString::number(porta_);
        // The bytes bypass QTcpSocket's buffer, which stays empty; TerminaJob relies on that to
        // disconnect without waiting for a flush.
        return escreveNoDescritor(int(socket_->socketDescriptor()), true, Bytes, semProgressoMs_, nome, erro_);
    }
    bool TerminaJob() override
    {
        if (!conectado()) return false;
        // Nothing waits in a buffer of ours: the system delivers what it took, then the end of
        // the connection, which ends the printer's job.
        socket_->disconnectFromHost();
        socket_.reset();
        return true;
    }
    bool Fecha() override
    {
        // Reached with a socket only when the job was not finished, so the connection is aborted
        // instead of being ended in order as in TerminaJob.
        if (socket_) socket_->abort();
        socket_.reset();
        return true;
    }
    QString Erro() const override { return erro_; }

private:
    bool conectado()
    {
        if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) return true;
        erro_ = QStringLiteral("Não há conexão aberta com a impressora '%1'.").arg(host_);
        return false;
    }
    bool recusa(const QString &Texto)
    {
        erro_ = Texto;
        return false;
    }

    QString host_;
    quint16 porta_ = 0;
    int conexaoMs_ = 0, semProgressoMs_ = 0;
    QList<QHostAddress> enderecos_;
    std::unique_ptr<QTcpSocket> socket_;
    QString erro_;
};

} // namespace

// Like the other makers below, this returns an outlet that is still closed: the destination is not
// contacted or checked until Abre.
std::unique_ptr<TSaidaBruta> CriaSaidaCups(const QString &Destino) { return std::make_unique<TSaidaCups>(Destino); }

std::unique_ptr<TSaidaBruta> CriaSaidaDispositivo(const QString &Caminho, const QString &Spool, int SemProgressoMs)
{
    return std::make_unique<TSaidaDispositivo>(Caminho, Spool, SemProgressoMs);
}

std::unique_ptr<TSaidaBruta> CriaSaidaSerial(const QString &Caminho, const QString &Linha, const QString &Spool,
                                             int SemProgressoMs)
{
    return std::make_unique<TSaidaSerial>(Caminho, Linha, Spool, SemProgressoMs);
}

std::unique_ptr<TSaidaBruta> CriaSaidaSocket(const QString &Host, quint16 Porta, int ConexaoMs, int SemProgressoMs)
{
    return std::make_unique<TSaidaSocket>(Host, Porta, ConexaoMs, SemProgressoMs);
}

std::unique_ptr<TSaidaBruta> CriaSaidaArquivo(const QString &Caminho, const QString &Spool)
{
    return std::make_unique<TSaidaArquivo>(Caminho, Spool);
}

} // namespace Plataforma
