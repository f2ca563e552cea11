#pragma once
// The local bus: station messages between this user's running copies of the program on this
// computer. Each copy listens on a local socket named after its process in one private folder
// (the user's runtime folder, "gestaobar" inside $XDG_RUNTIME_DIR, else "gestaobar-<uid>" in
// the temporary folder); a sender finds the others by listing that folder and hands the
// message to each in turn, waiting for its answer, as a window message sent synchronously
// would.
//
// Only this user's processes take part: the folder must be this user's, a real folder (no
// symbolic link) and closed to everyone else (mode 0700), or the bus stays off and says why;
// and each end asks the kernel who is at the other end of a connection (SO_PEERCRED) and
// hangs up on a process of another user.
//
// A copy that does not answer within the answer time (2000 ms unless set) is passed over: a
// frozen copy delays the sender by that much and no more. While it waits, the sender still
// answers what the others send it, so two copies that send each other a message at the same
// moment do not wait for each other.
//
// Message 2024 is the drawer request: it never reaches the receivers of the other copy; the
// copy's drawer answerer (its sales main window) opens its fiscal printer's drawer and answers
// 1, or answers 0.

#include "core/config/FuncoesMensagens.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace Plataforma {

class TBarramentoLocal : public QObject {
    Q_OBJECT
public:
    // How long a sender waits for each copy's answer (milliseconds): long enough for a copy
    // busy with a short query, short enough that a frozen copy is only a pause at the till.
    static constexpr int TempoDeRespostaPadrao = 2000;
    // The request that asks the other copies to open the cash drawer, and its parameters.
    static constexpr qint32 MsgGaveta = 2024;
    static constexpr quint32 GavetaWParam = 0x80000001u;
    static constexpr qint32 GavetaLParam = 0x7FFFFFFF;

    // The bus of the folder pasta (empty: PastaPadrao()). Nothing listens before Abre.
    explicit TBarramentoLocal(QString pasta = {}, QObject *parent = nullptr);
    ~TBarramentoLocal() override;

    // The user's folder of the bus: $XDG_RUNTIME_DIR/gestaobar, else <temp>/gestaobar-<uid>.
    static QString PastaPadrao();
    // Why the folder may not hold the bus (empty when it may): missing, not a folder, a
    // symbolic link, another user's, or open to others (group or others hold any right).
    static QString ExaminaPasta(const QString &pasta);
    // The user id of the process at the other end of a connected local socket; -1 when the
    // kernel does not tell.
    static qint64 UsuarioDoPar(qintptr descritor);

    // Makes the folder (0700) when missing, checks it and listens. False, with Erro() saying
    // why in Portuguese (also written to the log), when the folder is refused or the socket
    // cannot listen: the copy then neither sends to the others nor hears them.
    bool Abre();
    bool Aberto() const;
    QString Erro() const { return erro_; }
    QString Pasta() const { return pasta_; }
    // This copy's socket.
    QString Endereco() const { return endereco_; }
    // The sockets of the other copies found in the folder now, in name order.
    QStringList Copias() const;

    int TempoDeResposta() const { return tempo_; }
    void SetTempoDeResposta(int msecs) { tempo_ = msecs; }

    // Hands the message, for the receivers of the class prefix className, to every other copy
    // in turn; stops after a copy that answers with the continue flag cleared (then clears
    // message.Continue). Returns the receivers reached in the copies that answered.
    int Envia(Funcoes::TStationMessage &message, const QString &className);
    // Asks the other copies in turn to open the cash drawer; true at the first that did.
    bool PedeAberturaDaGaveta();

    // What answers the drawer request in this copy (wParam, lParam; 1 when the drawer opened).
    // Empty: this copy answers 0.
    std::function<int(quint32 wParam, qint32 lParam)> Gaveta;
    // Called inside the catch block when a receiver of a message of another copy failed (the
    // sender has its answer by then). Empty: the failure goes to the log.
    std::function<void()> AoFalhar;

    // Makes this bus the one station messages and the drawer request travel on
    // (Funcoes::SetBarramentoLocal, Funcoes::SetPedidoDeGaveta) until it is destroyed.
    void Instala();

    // The bytes of one request and of one answer, as they travel (length-prefixed frames).
    struct TResposta {
        qint32 Alcancados = 0;
        bool Continua = true;
        qint32 Resultado = 0;
    };
    static QByteArray CodificaPedido(const Funcoes::TStationMessage &message, const QString &className);
    static std::optional<std::pair<Funcoes::TStationMessage, QString>> DecodificaPedido(const QByteArray &quadro);
    static QByteArray CodificaResposta(const TResposta &resposta);
    static std::optional<TResposta> DecodificaResposta(const QByteArray &quadro);

private:
    void novasConexoes();
    void processa(QLocalSocket *socket);
    TResposta atende(Funcoes::TStationMessage &message, const QString &className);
    std::optional<TResposta> troca(const QString &copia, const QByteArray &pedido);
    void atendePendentes();
    static void removeSeAbandonado(const QString &copia);

    QString pasta_;
    QString endereco_;
    QString erro_;
    int tempo_ = TempoDeRespostaPadrao;
    QLocalServer *servidor_ = nullptr;
    QList<QPointer<QLocalSocket>> conexoes_;
    QSet<QLocalSocket *> emAtendimento_;   // whose request is being handled further up the stack
    QSet<QLocalSocket *> apagarDepois_;    // hung up while being handled: deleted afterwards
    bool instalado_ = false;
    int profundidade_ = 0;
};

} // namespace Plataforma
