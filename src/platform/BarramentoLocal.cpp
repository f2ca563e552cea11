#include "platform/BarramentoLocal.h"

#include "core/values/FuncoesTexto.h"

#include <QtCore/QDataStream>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QtEndian>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plataforma {

namespace {

const QString PrefixoDoSocket = QStringLiteral("copia-");
constexpr quint16 VersaoDoQuadro = 1;
// Far above any record (a text of 255 characters): anything longer is not ours.
constexpr quint32 MaiorQuadro = 16 * 1024;
// The longest class prefix taken from a peer (a window-class name holds up to 260).
constexpr int MaiorClasse = 260;
// How many messages of other copies a waiting sender answers one inside the other.
constexpr int MaiorProfundidade = 4;

QByteArray comPrefixo(const QByteArray &conteudo)
{
    QByteArray quadro(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(conteudo.size()), quadro.data());
    return quadro + conteudo;
}

// The contents of a whole frame, or nothing when the length prefix does not match.
std::optional<QByteArray> conteudo(const QByteArray &quadro)
{
    if (quadro.size() < 4) return std::nullopt;
    const quint32 n = qFromBigEndian<quint32>(quadro.constData());
    if (n > MaiorQuadro || qsizetype(n) + 4 != quadro.size()) return std::nullopt;
    return quadro.mid(4);
}

// The length of the frame at the start of bytes: 0 while its prefix is incomplete, -1 when it
// is too long to be ours.
qint64 tamanhoDoQuadro(const QByteArray &bytes)
{
    if (bytes.size() < 4) return 0;
    const quint32 n = qFromBigEndian<quint32>(bytes.constData());
    return n > MaiorQuadro ? -1 : qint64(n) + 4;
}

QString mensagemDeErro(const QString &motivo)
{
    return QStringLiteral("As mensagens entre as cópias do programa neste computador estão desligadas: ") + motivo;
}

// Each copy's socket is named after its process, so a socket left by a copy that died is
// known as such.
qint64 processoDoSocket(const QString &caminho)
{
    const QString nome = caminho.mid(caminho.lastIndexOf(u'/') + 1);
    if (!nome.startsWith(PrefixoDoSocket)) return -1;
    bool ok = false;
    const qint64 pid = nome.mid(PrefixoDoSocket.size()).toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

} // namespace

TBarramentoLocal::TBarramentoLocal(QString pasta, QObject *parent)
    : QObject(parent), pasta_(pasta.isEmpty() ? PastaPadrao() : std::move(pasta))
{
}

TBarramentoLocal::~TBarramentoLocal()
{
    if (instalado_) {
        Funcoes::SetBarramentoLocal({});
        Funcoes::SetPedidoDeGaveta({});
    }
    if (servidor_) servidor_->close();   // removes the socket: the others no longer find it
}

QString TBarramentoLocal::PastaPadrao()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return QDir::cleanPath(runtime) + QStringLiteral("/gestaobar");
    return QDir::tempPath() + QStringLiteral("/gestaobar-") + QString::number(::geteuid());
}

QString TBarramentoLocal::ExaminaPasta(const QString &pasta)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(pasta).constData(), &st) != 0)
        return QStringLiteral("a pasta \"%1\" não existe e não pôde ser criada.").arg(pasta);
    if (S_ISLNK(st.st_mode)) return QStringLiteral("a pasta \"%1\" é um link simbólico.").arg(pasta);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("\"%1\" não é uma pasta.").arg(pasta);
    if (st.st_uid != ::geteuid()) return QStringLiteral("a pasta \"%1\" pertence a outro usuário.").arg(pasta);
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("a pasta \"%1\" pode ser acessada por outros usuários.").arg(pasta);
    return {};
}

qint64 TBarramentoLocal::UsuarioDoPar(qintptr descritor)
{
    struct ucred credenciais {};
    socklen_t tamanho = sizeof credenciais;
    if (descritor < 0 || ::getsockopt(int(descritor), SOL_SOCKET, SO_PEERCRED, &credenciais, &tamanho) != 0)
        return -1;
    return qint64(credenciais.uid);
}

bool TBarramentoLocal::Abre()
{
    if (Aberto()) return true;
    erro_.clear();
    // Made closed to others (the umask only takes rights away); an existing folder is
    // examined as it is, and one that could not be made is reported by the examination.
    ::mkdir(QFile::encodeName(pasta_).constData(), 0700);
    QString motivo = ExaminaPasta(pasta_);
    if (motivo.isEmpty()) {
        endereco_ = pasta_ + u'/' + PrefixoDoSocket + QString::number(::getpid());
        // A socket of this process number can only be left by a copy that died.
        QLocalServer::removeServer(endereco_);
        servidor_ = new QLocalServer(this);
        servidor_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(servidor_, &QLocalServer::newConnection, this, &TBarramentoLocal::novasConexoes);
        if (!servidor_->listen(endereco_)) {
            motivo = QStringLiteral("não foi possível escutar em \"%1\" (%2).").arg(endereco_, servidor_->errorString());
            delete servidor_;
            servidor_ = nullptr;
            endereco_.clear();
        }
    }
    if (!motivo.isEmpty()) {
        erro_ = mensagemDeErro(motivo);
        qWarning("%s", qPrintable(erro_));
        return false;
    }
    return true;
}

bool TBarramentoLocal::Aberto() const { return servidor_ && servidor_->isListening(); }

QStringList TBarramentoLocal::Copias() const
{
    QStringList copias;
    if (!Aberto()) return copias;
    const QStringList nomes = QDir(pasta_).entryList({PrefixoDoSocket + u'*'}, QDir::System | QDir::Files, QDir::Name);
    for (const QString &nome : nomes) {
        const QString caminho = pasta_ + u'/' + nome;
        if (caminho != endereco_) copias << caminho;
    }
    return copias;
}

void TBarramentoLocal::removeSeAbandonado(const QString &copia)
{
    const qint64 pid = processoDoSocket(copia);
    if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) QFile::remove(copia);
}

void TBarramentoLocal::Instala()
{
    Funcoes::SetBarramentoLocal([this](Funcoes::TStationMessage &message, const QString &className) {
        return Envia(message, className);
    });
    Funcoes::SetPedidoDeGaveta([this] { return PedeAberturaDaGaveta(); });
    instalado_ = true;
}

// ---------------------------------------------------------------------------------------------
// Frames

QByteArray TBarramentoLocal::CodificaPedido(const Funcoes::TStationMessage &message, const QString &className)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << VersaoDoQuadro << className.left(MaiorClasse) << message.Code << message.System << message.iParam
      << Funcoes::CortaTexto(message.Text, 255) << message.Extra << quint8(message.Continue ? 1 : 0);
    return comPrefixo(bytes);
}

std::optional<std::pair<Funcoes::TStationMessage, QString>> TBarramentoLocal::DecodificaPedido(const QByteArray &quadro)
{
    const std::optional<QByteArray> bytes = conteudo(quadro);
    if (!bytes) return std::nullopt;
    QDataStream s(*bytes);
    s.setVersion(QDataStream::Qt_6_0);
    quint16 versao = 0;
    QString classe;
    Funcoes::TStationMessage message;
    quint8 continua = 0;
    s >> versao >> classe >> message.Code >> message.System >> message.iParam >> message.Text >> message.Extra >> continua;
    if (s.status() != QDataStream::Ok || versao != VersaoDoQuadro || !s.atEnd()) return std::nullopt;
    message.Continue = continua != 0;
    return std::pair{message, classe.left(MaiorClasse)};
}

QByteArray TBarramentoLocal::CodificaResposta(const TResposta &resposta)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << VersaoDoQuadro << resposta.Alcancados << quint8(resposta.Continua ? 1 : 0) << resposta.Resultado;
    return comPrefixo(bytes);
}

std::optional<TBarramentoLocal::TResposta> TBarramentoLocal::DecodificaResposta(const QByteArray &quadro)
{
    const std::optional<QByteArray> bytes = conteudo(quadro);
    if (!bytes) return std::nullopt;
    QDataStream s(*bytes);
    s.setVersion(QDataStream::Qt_6_0);
    quint16 versao = 0;
    TResposta resposta;
    quint8 continua = 0;
    s >> versao >> resposta.Alcancados >> continua >> resposta.Resultado;
    if (s.status() != QDataStream::Ok || versao != VersaoDoQuadro || !s.atEnd()) return std::nullopt;
    resposta.Continua = continua != 0;
    return resposta;
}

// ---------------------------------------------------------------------------------------------
// Sending

int TBarramentoLocal::Envia(Funcoes::TStationMessage &message, const QString &className)
{
    const QByteArray pedido = CodificaPedido(message, className);
    int alcancados = 0;
    for (const QString &copia : Copias()) {
        const std::optional<TResposta> resposta = troca(copia, pedido);
        if (!resposta) continue;   // gone, another user's, or no answer in time
        alcancados += resposta->Alcancados;
        if (!resposta->Continua) {
            message.Continue = false;
            break;
        }
    }
    return alcancados;
}

bool TBarramentoLocal::PedeAberturaDaGaveta()
{
    Funcoes::TStationMessage pedido;
    pedido.Code = MsgGaveta;
    pedido.iParam = qint32(GavetaWParam);
    pedido.Extra = GavetaLParam;
    const QByteArray quadro = CodificaPedido(pedido, Funcoes::StationMessageClass);
    for (const QString &copia : Copias()) {
        const std::optional<TResposta> resposta = troca(copia, quadro);
        if (resposta && resposta->Resultado == 1) return true;
    }
    return false;
}

std::optional<TBarramentoLocal::TResposta> TBarramentoLocal::troca(const QString &copia, const QByteArray &pedido)
{
    const QDeadlineTimer prazo(tempo_);
    auto restante = [&] { return int(std::max<qint64>(0, prazo.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(copia);
    if (!socket.waitForConnected(restante())) {
        const QLocalSocket::LocalSocketError erro = socket.error();
        if (erro == QLocalSocket::ServerNotFoundError || erro == QLocalSocket::ConnectionRefusedError)
            removeSeAbandonado(copia);
        return std::nullopt;
    }
    // Only this user's processes can reach the folder; the kernel confirms who listens.
    if (UsuarioDoPar(socket.socketDescriptor()) != qint64(::geteuid())) {
        socket.abort();
        return std::nullopt;
    }
    socket.write(pedido);
    QByteArray recebido;
    for (;;) {
        socket.flush();
        recebido += socket.readAll();
        const qint64 tamanho = tamanhoDoQuadro(recebido);
        if (tamanho < 0) break;
        if (tamanho > 0 && recebido.size() >= tamanho) return DecodificaResposta(recebido.left(tamanho));
        if (prazo.hasExpired() || socket.state() != QLocalSocket::ConnectedState) break;
        // Short slices: between them, what the other copies send this one is answered.
        socket.waitForReadyRead(std::min(restante(), 10));
        atendePendentes();
    }
    socket.abort();
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Receiving

void TBarramentoLocal::novasConexoes()
{
    while (QLocalSocket *socket = servidor_->nextPendingConnection()) {
        if (UsuarioDoPar(socket->socketDescriptor()) != qint64(::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        conexoes_ << socket;
        const QPointer<QLocalSocket> guarda(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarda] {
            if (guarda) processa(guarda);
        });
        // A connection whose request a receiver is still handling (a modal box may be open and
        // its loop running) is deleted only when that handling ends: the socket's own code is
        // on the stack under the receiver, and a sender that gave up waiting hangs up meanwhile.
        connect(socket, &QLocalSocket::disconnected, this, [this, guarda] {
            if (!guarda) return;
            if (emAtendimento_.contains(guarda.data())) apagarDepois_.insert(guarda.data());
            else guarda->deleteLater();
        });
    }
    conexoes_.removeAll(nullptr);
}

void TBarramentoLocal::atendePendentes()
{
    if (!servidor_ || profundidade_ >= MaiorProfundidade) return;
    ++profundidade_;
    servidor_->waitForNewConnection(0);   // accepts what waits (newConnection)
    const QList<QPointer<QLocalSocket>> conexoes = conexoes_;
    for (const QPointer<QLocalSocket> &socket : conexoes) {
        if (socket && socket->bytesAvailable() == 0) socket->waitForReadyRead(0);   // may deliver at once
        if (socket && socket->bytesAvailable() > 0) processa(socket);
    }
    --profundidade_;
}

void TBarramentoLocal::processa(QLocalSocket *socket)
{
    // A socket whose request is being handled further up (its sender waits for that answer).
    if (emAtendimento_.contains(socket)) return;
    const QPointer<QLocalSocket> guarda(socket);
    emAtendimento_.insert(socket);
    for (;;) {
        const QByteArray cabeca = socket->peek(4);
        const qint64 tamanho = tamanhoDoQuadro(cabeca);
        if (tamanho < 0) {
            socket->abort();
            break;
        }
        if (tamanho == 0 || socket->bytesAvailable() < tamanho) break;
        const auto pedido = DecodificaPedido(socket->read(tamanho));
        if (!pedido) {
            socket->abort();
            break;
        }
        Funcoes::TStationMessage message = pedido->first;
        TResposta resposta;
        std::exception_ptr falha;
        try {
            resposta = atende(message, pedido->second);
        } catch (...) {
            falha = std::current_exception();
        }
        // A receiver may have run a modal box long enough for the sender to hang up.
        if (guarda && guarda->state() == QLocalSocket::ConnectedState) {
            guarda->write(CodificaResposta(resposta));
            guarda->flush();
        }
        if (falha) {
            try {
                std::rethrow_exception(falha);
            } catch (...) {
                if (AoFalhar) {
                    AoFalhar();
                } else {
                    qWarning("Falha ao tratar uma mensagem de outra cópia do programa.");
                }
            }
        }
        if (!guarda || guarda->state() != QLocalSocket::ConnectedState) break;
    }
    emAtendimento_.remove(socket);
    // Deleted once the event loop is back above the socket's own signal.
    if (apagarDepois_.remove(socket) && guarda) guarda->deleteLater();
}

TBarramentoLocal::TResposta TBarramentoLocal::atende(Funcoes::TStationMessage &message, const QString &className)
{
    TResposta resposta;
    if (message.Code == MsgGaveta) {
        // Answered by the copy's drawer answerer alone, never by its receivers.
        resposta.Resultado = Gaveta ? Gaveta(quint32(message.iParam), message.Extra) : 0;
        resposta.Alcancados = resposta.Resultado == 1 ? 1 : 0;
        return resposta;
    }
    resposta.Alcancados = Funcoes::EntregaLocal(message, className);
    resposta.Continua = message.Continue;
    return resposta;
}

} // namespace Plataforma
