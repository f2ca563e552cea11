#pragma once
// Messenger: the workstation messenger. The running copies of the program on one local
// network exchange short text messages as UDP datagrams on one port: each copy listens on
// that port (every copy on a computer receives, the port being shared), and a message goes to
// the broadcast addresses of the active IPv4 interfaces, or to the addresses that the local
// System.ini names:
//
//     [Mensageiro]
//     Porta=47120                        ; the port of every workstation (default 47120)
//     Endereços=192.168.0.255;10.0.0.7   ; instead of the interfaces' broadcast addresses
//
// An address of this computer stands for every copy on it: the datagram goes to the broadcast
// address of the interface that holds it (127.0.0.1: 127.255.255.255), since a datagram to a
// single address reaches only one of the sockets that share a port.
//
// A message is lines of UTF-8 text: kind ("COMMAND_MSG", "LINE_MSG", "MEMO_MSG"), the
// sender's time of day, the sender's computer, the command or text line, memo lines, and
// "END_MESSAGE". The datagram carries in front of it the box name, the computer it is for
// ("*" for every one), the sender's connection (Conexões.Código), a time stamp, a nonce and an
// HMAC-SHA256 of all that and the message under the installation key. A receiver drops,
// silently, every datagram of another box or for another computer, with a MAC that does not
// match its own key, a time stamp more than 60 seconds from its clock, a nonce it has seen
// already, or a connection that is not an open login of its database. Without a key nothing
// is sent and nothing is taken in.
//
// Everything runs in the event loop of the thread that owns the component (the user-interface
// thread): no threads of its own. Failures are reported through DoError (OnError), with the
// texts the callers know; without a handler they are silent.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

class QHostAddress;
class QTimer;
class QUdpSocket;

// What signs and checks the datagrams. The program installs the database's: the installation
// key, this run's connection and the check of a sender's connection.
struct TMessengerAuth {
    std::function<QByteArray()> Key;                  // the shared secret; empty: nothing travels
    std::function<qint32()> Connection;               // this sender's Conexões.Código
    std::function<bool(qint32 connection)> ConnectionOpen;   // whether a sender's login is open
    std::function<qint64()> Clock;                    // milliseconds since the epoch, UTC; empty: the system's
};

class TMainMessenger : public QObject {
    Q_OBJECT
public:
    using TNELineArrival = std::function<void(TMainMessenger *Sender, const QString &Origin, const QString &Time,
                                              const QString &Line)>;
    using TNEMemoArrival = std::function<void(TMainMessenger *Sender, const QString &Origin, const QString &Time,
                                              const QStringList &MsgLines)>;
    using TNEUserListChange = std::function<void(TMainMessenger *Sender, const QStringList &UserList)>;
    using TNEError = std::function<void(TMainMessenger *Sender, const QString &ErrorMsg)>;
    using TNETimer = std::function<void(TMainMessenger *Sender)>;

    static constexpr quint16 PortaPadrao = 47120;
    // The largest message (its lines in UTF-8) a send accepts; a datagram must fit whole.
    static constexpr int TamanhoMaximo = 8192;
    // A datagram whose time stamp is further than this from the receiver's clock is dropped;
    // nonces are remembered twice as long.
    static constexpr qint64 Tolerancia = 60 * 1000;

    explicit TMainMessenger(QObject *owner = nullptr);
    ~TMainMessenger() override;

    // This computer's network name and the system user, read when the component is created.
    QString Computer() const { return computer_; }
    QString User() const { return user_; }
    QString BoxName() const { return boxName_; }
    // A different name while active deactivates and activates again under the new name.
    void SetBoxName(const QString &Name);
    quint16 Interval() const { return interval_; }
    void SetInterval(quint16 Msecs);
    bool Active() const { return active_; }
    // The computers that announced themselves, in the order they did.
    QStringList UserList() const { return userList_; }

    // The signing of the datagrams; the default is what SetDefaultAuth installed when the
    // component was created.
    void SetAuth(TMessengerAuth Auth) { auth_ = std::move(Auth); }
    static void SetDefaultAuth(TMessengerAuth Auth);

    // Binds the port and announces this computer ("ONLINE_NOTIFY" to every computer).
    void Activate();
    // Stops listening and announces "OFFLINE_NOTIFY". The user list stays.
    void Deactivate();

    // A "LINE_MSG" with Text to every computer. False (after DoError) when nothing went out.
    bool SendLine(const QString &Text);
    // A "COMMAND_MSG" to Target (a computer name or "*").
    bool SendCommand(const QString &Target, const QString &Command);
    // A "MEMO_MSG" whose memo lines are Lines, to Target.
    bool SendMemo(const QString &Target, const QStringList &Lines);
    // One message made of exactly these lines (kind, time, computer, content, ..., as they are)
    // to Target.
    bool SendMessage(const QString &Target, const QStringList &Lines);

    // The failure texts.
    static const QString ErrJaAtivo;
    static const QString ErrSocket;
    static const QString ErrInativo;
    static const QString ErrEnvio;
    static const QString ErrSemChave;
    // "A mensagem tem %1 bytes; o limite é de 8192 bytes." with the size.
    static QString ErrTamanho(qsizetype bytes);

    TNELineArrival OnNewLine;
    TNEMemoArrival OnNewMemo;
    TNEUserListChange OnUserListChange;
    TNEError OnError;
    TNETimer OnTimer;

protected:
    virtual void DoNewLine();
    virtual void DoNewMemo();
    virtual void DoUserListChange(const QStringList &UserList);
    virtual void DoError(const QString &ErrorMsg);

private:
    void readPending();
    void readMessage(const QByteArray &datagram);
    void handleCommand();
    bool addUser(const QString &origin);
    qint64 now() const;
    QList<QHostAddress> destinations() const;
    void readSettings();

    QString computer_, user_;
    QString boxName_ = QStringLiteral("SignalBox");
    quint16 interval_ = 1000;
    bool active_ = false;
    bool reading_ = false;
    quint16 port_ = PortaPadrao;
    QStringList addresses_;
    QUdpSocket *socket_ = nullptr;   // the listening one, while active
    QUdpSocket *sender_ = nullptr;
    QTimer *timer_ = nullptr;
    TMessengerAuth auth_;
    QList<QByteArray> queue_;
    QHash<QByteArray, qint64> seen_;   // nonce -> when it arrived
    QStringList userList_;
    QStringList memoLines_;
    // The header of the last message read.
    QString kind_, time_, origin_, line_;
};

// The class placed on forms.
class TMessenger : public TMainMessenger {
    Q_OBJECT
public:
    using TMainMessenger::TMainMessenger;
};
