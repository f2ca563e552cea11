/*
 * Exchanges short signed text messages over UDP between running copies of the program and keeps a
 * list of the users that are online. SendLine, SendCommand and SendMemo each build a list of lines
 * and hand it to SendMessage, which adds the header and MAC and sends one datagram to each
 * destination. Incoming datagrams go from readPending through queue_ to readMessage, which filters
 * and verifies them, then calls a handler or handleCommand. Receiving needs Activate, while
 * sending uses its own socket and also works when inactive. Failures are reported through DoError.
 */
#include "platform/Messenger.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"

#include <QtCore/QDateTime>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QUdpSocket>
#include <exception>

const QString TMainMessenger::ErrJaAtivo = QStringLiteral("You tried to Activate an active TMessenger component");
// Reported when the UDP port cannot be bound.
const QString TMainMessenger::ErrSocket = QStringLiteral("Could not Create Mail Slot");
const QString TMainMessenger::ErrInativo = QStringLiteral("Cannot Deactivate an Inactive TMessenger Component");
// Reported when no destination accepted the whole datagram, which includes an empty destination
// list.
const QString TMainMessenger::ErrEnvio = QStringLiteral("Could not Open a Remote Mail Slot");
const QString TMainMessenger::ErrSemChave =
    QStringLiteral("A chave da instalação não pôde ser lida: a mensagem não foi enviada.");

QString TMainMessenger::ErrTamanho(qsizetype bytes)
{
    return QStringLiteral("A mensagem tem %1 bytes, acima do limite de %2 bytes, e não foi enviada.")
        .arg(bytes)
        .arg(TamanhoMaximo);
}

namespace {

// First header line. readMessage drops a datagram that starts otherwise, so a changed value cuts
// this copy off from those that use the old one.
const QByteArray Magic = QByteArrayLiteral("GBMSG1");
const QByteArray Eol = QByteArrayLiteral("\r\n");
constexpr int NonceBytes = 16;
// Header lines before the message: magic, box, target, connection, time stamp, nonce, MAC.
constexpr int HeaderLines = 7;

TMessengerAuth &defaultAuth()
{
    static TMessengerAuth auth;
    return auth;
}

// Equal MACs, in a time that does not tell how much of them matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // The received MAC can have any length, so this also keeps the loop from reading past the end
    // of b.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// HMAC with SHA-256. Qt's hash takes the data first and the key second, the reverse of the order
// here.
QByteArray mac(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// The broadcast address of the interface that holds address; null when no interface does.
QHostAddress broadcastOf(const QHostAddress &address)
{
    const quint32 ip = address.toIPv4Address();
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip() != address) continue;
            if (!entry.broadcast().isNull()) return entry.broadcast();
            // Without a reported broadcast address, the host bits are all set to one: under a
            // 24-bit mask, a last octet of 20 becomes 255.
            const quint32 mask = entry.netmask().toIPv4Address();
            if (mask != 0) return QHostAddress(ip | ~mask);
        }
    if (address.isLoopback()) return QHostAddress(ip | 0x00FFFFFFu);
    return {};
}

} // namespace

// With no Key function set, sending ends in ErrSemChave and received datagrams are dropped.
void TMainMessenger::SetDefaultAuth(TMessengerAuth Auth) { defaultAuth() = std::move(Auth); }

// Settings are read here as well as in Activate, because a message can be sent before the
// messenger is activated.
TMainMessenger::TMainMessenger(QObject *owner)
    : QObject(owner), computer_(Funcoes::InfoSessao().NomeDaRede), user_(Funcoes::InfoSessao().UsuarioDoSistema),
      sender_(new QUdpSocket(this)), timer_(new QTimer(this)), auth_(defaultAuth())
{
    readSettings();
    connect(timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) OnTimer(this);
    });
}

TMainMessenger::~TMainMessenger()
{
    // The owner's handlers may already be gone: the last announcement goes out unheard.
    OnNewLine = nullptr;
    OnNewMemo = nullptr;
    OnUserListChange = nullptr;
    OnError = nullptr;
    OnTimer = nullptr;
    // Deactivate still signs and sends OFFLINE_NOTIFY, so the functions in auth_ must remain
    // callable until the messenger is destroyed.
    if (active_) Deactivate();
}

// readMessage accepts only datagrams of its own box. The restart makes Activate announce this
// computer under the new name.
void TMainMessenger::SetBoxName(const QString &Name)
{
    if (Name == boxName_) return;
    boxName_ = Name;
    if (!active_) return;
    Deactivate();
    Activate();
}

// The timer runs only while active. Otherwise the value waits for Activate.
void TMainMessenger::SetInterval(quint16 Msecs)
{
    interval_ = Msecs;
    if (timer_->isActive()) timer_->start(interval_);
}

void TMainMessenger::readSettings()
{
    const Funcoes::TIniFile ini(Funcoes::SystemIniFileName());
    const QString section = QStringLiteral("Mensageiro");
    bool ok = false;
    const uint port = ini.ReadString(section, QStringLiteral("Porta"), QString()).trimmed().toUInt(&ok);
    // A missing, non-numeric or out-of-range port, such as 0 or 70000, falls back to PortaPadrao.
    port_ = ok && port > 0 && port <= 65535 ? quint16(port) : PortaPadrao;
    addresses_ = ini.ReadString(section, QStringLiteral("Endereços"), QString())
                     .split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
}

QList<QHostAddress> TMainMessenger::destinations() const
{
    QList<QHostAddress> out;
    auto add = [&out](const QHostAddress &a) {
        // Several interfaces or configured entries can lead to the same broadcast address, which
        // must get the datagram once.
        if (!a.isNull() && !out.contains(a)) out << a;
    };
    if (addresses_.isEmpty()) {
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
            const auto flags = iface.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
                // The copies on this computer hear each other even with no network up.
                add(flags & QNetworkInterface::IsLoopBack ? broadcastOf(entry.ip()) : entry.broadcast());
            }
        }
        return out;
    }
    for (const QString &text : addresses_) {
        // Host names are not resolved: text that is not an IPv4 address is skipped.
        const QHostAddress a(text);
        if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
        // An address of this computer stands for its whole network and becomes that network's
        // broadcast address. One that no local interface holds is used as written, so it can name
        // a single remote computer.
        const QHostAddress b = broadcastOf(a);
        add(b.isNull() ? a : b);
    }
    return out;
}

void TMainMessenger::Activate()
{
    if (active_) {
        DoError(ErrJaAtivo);
        return;
    }
    readSettings();
    auto *socket = new QUdpSocket(this);
    // Sharing the port lets several copies on one computer listen together. Without it the second
    // bind would fail.
    if (!socket->bind(QHostAddress::AnyIPv4, port_, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        delete socket;
        DoError(ErrSocket);
        return;
    }
    socket_ = socket;
    connect(socket_, &QUdpSocket::readyRead, this, &TMainMessenger::readPending);
    timer_->start(interval_);
    active_ = true;
    // Sent after the bind so that the ONLINE_RESPONSE answers find a listening socket.
    SendCommand(QStringLiteral("*"), QStringLiteral("ONLINE_NOTIFY"));
}

void TMainMessenger::Deactivate()
{
    if (!active_) {
        DoError(ErrInativo);
        return;
    }
    timer_->stop();
    socket_->close();
    // Deactivate can be called by a handler running inside this socket's readyRead signal, so the
    // socket must outlive the call.
    socket_->deleteLater();
    socket_ = nullptr;
    // Messages received but not yet handled are dropped, which also ends a readPending loop in
    // progress.
    queue_.clear();
    active_ = false;
    // The announcement leaves through sender_, which is independent of the socket just closed.
    SendCommand(QStringLiteral("*"), QStringLiteral("OFFLINE_NOTIFY"));
}

qint64 TMainMessenger::now() const
{
    return auth_.Clock ? auth_.Clock() : QDateTime::currentMSecsSinceEpoch();
}

bool TMainMessenger::SendLine(const QString &Text)
{
    return SendMessage(QStringLiteral("*"), {QStringLiteral("LINE_MSG"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                                             computer_, Text, QStringLiteral("END_MESSAGE")});
}

bool TMainMessenger::SendCommand(const QString &Target, const QString &Command)
{
    return SendMessage(Target, {QStringLiteral("COMMAND_MSG"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                                computer_, Command, QStringLiteral("END_MESSAGE")});
}

// The empty fourth line fills the place where the other kinds carry their text, so memo lines
// start at index 4, where readMessage takes them.
bool TMainMessenger::SendMemo(const QString &Target, const QStringList &Lines)
{
    QStringList message{QStringLiteral("MEMO_MSG"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), computer_,
                        QString()};
    message << Lines << QStringLiteral("END_MESSAGE");
    return SendMessage(Target, message);
}

bool TMainMessenger::SendMessage(const QString &Target, const QStringList &Lines)
{
    QByteArray message;
    for (const QString &line : Lines) message += line.toUtf8() + Eol;
    // The limit counts UTF-8 bytes with line ends, not characters, and leaves out the header, for
    // which readMessage allows 1024 bytes more.
    if (message.size() > TamanhoMaximo) {
        DoError(ErrTamanho(message.size()));
        return false;
    }
    QByteArray key;
    qint32 connection = 0;
    try {
        if (auth_.Key) key = auth_.Key();
        if (auth_.Connection) connection = auth_.Connection();
    } catch (const std::exception &) {
        key.clear();   // no database: nothing can be signed
    }
    if (key.isEmpty()) {
        DoError(ErrSemChave);
        return false;
    }
    QByteArray nonce(NonceBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(nonce.begin(), nonce.end());
    const QByteArray header = Magic + Eol + boxName_.toUtf8() + Eol + Target.toUtf8() + Eol
                              + QByteArray::number(connection) + Eol + QByteArray::number(now()) + Eol + nonce.toHex()
                              + Eol;
    // The MAC covers the six header lines and the message but stands between them as the seventh
    // line. readMessage has to join the same two parts to verify it.
    const QByteArray datagram = header + mac(key, header + message).toHex() + Eol + message;
    bool sent = false;
    // One accepted destination is enough for success. UDP does not tell whether anyone received
    // the message.
    for (const QHostAddress &address : destinations())
        if (sender_->writeDatagram(datagram, address, port_) == datagram.size()) sent = true;
    if (!sent) {
        DoError(ErrEnvio);
        return false;
    }
    return true;
}

void TMainMessenger::readPending()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (datagram.isValid()) queue_ << datagram.data();
    }
    // A handler that opens a box runs the event loop again: what arrives meanwhile waits in
    // the queue for the message being handled to finish.
    if (reading_) return;
    // A handler may delete this messenger, so the loop and the reset of reading_ check the pointer
    // before touching members.
    QPointer<TMainMessenger> self(this);
    reading_ = true;
    while (self && !queue_.isEmpty()) readMessage(queue_.takeFirst());
    if (self) reading_ = false;
}

void TMainMessenger::readMessage(const QByteArray &datagram)
{
    if (datagram.size() > TamanhoMaximo + 1024) return;
    QList<QByteArray> header;
    qsizetype pos = 0, signedEnd = 0;
    for (int i = 0; i < HeaderLines; ++i) {
        const qsizetype eol = datagram.indexOf(Eol, pos);
        if (eol < 0) return;
        header << datagram.mid(pos, eol - pos);
        pos = eol + Eol.size();
        // With seven header lines this happens at i = 5, just after the nonce, where the signed
        // part of the header ends.
        if (i == HeaderLines - 2) signedEnd = pos;
    }
    if (header.at(0) != Magic || QString::fromUtf8(header.at(1)) != boxName_) return;
    const QString target = QString::fromUtf8(header.at(2));
    if (target != QLatin1String("*") && target.compare(computer_, Qt::CaseInsensitive) != 0) return;
    const QByteArray body = datagram.mid(pos);
    QByteArray key;
    try {
        if (auth_.Key) key = auth_.Key();
    } catch (const std::exception &) {
        return;
    }
    // The stamp and nonce are examined only after this check, so a datagram signed with another
    // key adds nothing to seen_.
    if (key.isEmpty() || !sameBytes(QByteArray::fromHex(header.at(6)), mac(key, datagram.left(signedEnd) + body)))
        return;
    bool ok = false;
    const qint64 stamp = header.at(4).toLongLong(&ok);
    const qint64 clock = now();
    // The stamp may be early or late, so the clocks of the computers must agree within Tolerancia.
    if (!ok || qAbs(clock - stamp) > Tolerancia) return;
    // A message stamped Tolerancia ahead of this clock stays acceptable until Tolerancia after its
    // stamp, which is twice Tolerancia after its arrival. Forgetting nonces sooner would let a
    // repeat through.
    seen_.removeIf([clock](const QHash<QByteArray, qint64>::iterator it) { return clock - it.value() > 2 * Tolerancia; });
    const QByteArray nonce = header.at(5);
    // The sender uses one nonce for all destinations, so a datagram that arrives by several routes
    // is handled once.
    if (seen_.contains(nonce)) return;
    seen_.insert(nonce, clock);
    const qint32 connection = header.at(3).toInt(&ok);
    try {
        if (!ok || !auth_.ConnectionOpen || !auth_.ConnectionOpen(connection)) return;
    } catch (const std::exception &) {
        return;
    }

    // The pair comes first in the pattern so that CR LF counts as one break. A line break inside a
    // sent text therefore yields extra lines here.
    QStringList lines = QString::fromUtf8(body).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() < 4) return;
    kind_ = lines.at(0);
    time_ = lines.at(1);
    origin_ = lines.at(2);
    line_ = lines.at(3);
    // Drops the four leading lines and the closing END_MESSAGE: a memo of 3 lines arrives as 8,
    // and mid(4, 3) returns them.
    memoLines_ = lines.size() > 5 ? lines.mid(4, lines.size() - 5) : QStringList();
    if (kind_ == QLatin1String("COMMAND_MSG"))
        handleCommand();
    else if (kind_ == QLatin1String("LINE_MSG"))
        DoNewLine();
    else if (kind_ == QLatin1String("MEMO_MSG"))
        DoNewMemo();
}

bool TMainMessenger::addUser(const QString &origin)
{
    if (userList_.contains(origin)) return false;
    userList_ << origin;
    DoUserListChange(userList_);
    return true;
}

void TMainMessenger::handleCommand()
{
    const QString origin = origin_;
    // Broadcasts come back to their sender, and other copies on this computer share its name, so
    // neither enters the list. Lines and memos have no such filter.
    if (origin == computer_) return;
    if (line_ == QLatin1String("ONLINE_NOTIFY")) {
        addUser(origin);
        // The answer names only the newcomer as target, and ONLINE_RESPONSE gets no reply, so the
        // exchange ends with each side listing the other.
        SendCommand(origin, QStringLiteral("ONLINE_RESPONSE"));
    } else if (line_ == QLatin1String("ONLINE_RESPONSE")) {
        addUser(origin);
    } else if (line_ == QLatin1String("OFFLINE_NOTIFY")) {
        const qsizetype i = userList_.lastIndexOf(origin);
        // An unknown user leaves the list unchanged, so no change is reported.
        if (i < 0) return;
        userList_.removeAt(i);
        DoUserListChange(userList_);
    }
}

void TMainMessenger::DoNewLine()
{
    if (OnNewLine) OnNewLine(this, origin_, time_, line_);
}

void TMainMessenger::DoNewMemo()
{
    if (OnNewMemo) OnNewMemo(this, origin_, time_, memoLines_);
}

void TMainMessenger::DoUserListChange(const QStringList &UserList)
{
    if (OnUserListChange) OnUserListChange(this, UserList);
}

void TMainMessenger::DoError(const QString &ErrorMsg)
{
    // Without a handler the text is lost, but the send methods still return false.
    if (OnError) OnError(this, ErrorMsg);
}
