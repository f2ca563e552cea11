/*
 * Keeps a list of receivers in memory and passes short coded messages to those whose class name
 * begins with a given prefix. Local sends and messages arriving from elsewhere share one delivery
 * loop; a local send then goes on to the bus, and a broadcast also to the messenger. The bus, the
 * messenger and the cash drawer request are functions installed from outside, and each step is
 * skipped while its function is empty.
 */
#include "core/config/FuncoesMensagens.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/FuncoesTexto.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <algorithm>

namespace Funcoes {

namespace {

// hasWindow records whether a window was given at registration. A destroyed window leaves the
// QPointer null, which would otherwise look like a receiver that never had one.
struct Receiver {
    int id;
    QPointer<QObject> window;
    bool hasWindow;
    QString className;
    TStationMessageHandler handler;
};

QList<Receiver> g_receivers;
int g_lastId = 0;
QPointer<QObject> g_mainWindow;
std::function<void(const QString &)> g_messenger;
TBarramentoLocal g_barramento;

QString classOrDefault(const QString &className)
{
    return className.isEmpty() ? StationMessageClass : className;
}

} // namespace

int AddStationMessageReceiver(QObject *window, const QString &className, TStationMessageHandler handler)
{
    const int id = ++g_lastId;
    g_receivers.append({id, window, window != nullptr, classOrDefault(className), std::move(handler)});
    // The lambda holds only the id, so it does no harm if the receiver was already removed by
    // hand: ids are not reused, and an unknown id removes nothing.
    if (window) QObject::connect(window, &QObject::destroyed, [id] { RemoveStationMessageReceiver(id); });
    return id;
}

void RemoveStationMessageReceiver(int id)
{
    g_receivers.removeIf([id](const Receiver &r) { return r.id == id; });
}

void SetStationMainWindow(QObject *window) { g_mainWindow = window; }

bool ClassMatches(const QString &receiverClass, const QString &prefix)
{
    // The match runs one way: prefix "t_f" reaches class "T_fm", but prefix "T_fmX" does not.
    return receiverClass.startsWith(classOrDefault(prefix), Qt::CaseInsensitive);
}

namespace {

// Hands message to this program's receivers of the prefix, in the order they registered,
// skipping those of skip unless include; stops when a receiver clears the continue flag.
int deliverHere(TStationMessage &message, const QString &prefix, QObject *skip, bool include)
{
    // A handler may add or remove receivers: walk the ids of this moment and look each up.
    QList<int> ids;
    for (const Receiver &r : std::as_const(g_receivers))
        if (ClassMatches(r.className, prefix) && (!r.hasWindow || r.window) && (include || !skip || r.window != skip))
            ids << r.id;
    int reached = 0;
    for (int id : std::as_const(ids)) {
        // Tested before each handler, so the receiver that clears the flag is still counted in the
        // result.
        if (!message.Continue) break;
        const auto it = std::find_if(g_receivers.cbegin(), g_receivers.cend(), [id](const Receiver &r) { return r.id == id; });
        // An earlier handler removed this receiver. One added during the delivery is not in ids
        // and first hears the next message.
        if (it == g_receivers.cend()) continue;
        const TStationMessageHandler handler = it->handler;   // the receiver may remove itself
        ++reached;
        handler(message);
    }
    return reached;
}

TStationMessage newMessage(qint32 code, qint32 iParam, qint32 extra, const QString &text)
{
    TStationMessage message;
    message.Code = code;
    message.iParam = iParam;
    message.Text = CortaTexto(text, 255);
    message.Extra = extra;
    return message;
}

} // namespace

int SendLocalMessage(QObject *skip, qint32 code, qint32 iParam, bool include, const QString &className,
                     qint32 extra, const QString &text)
{
    // While no main window is set, or once it is destroyed, skip stays null and nobody is left
    // out.
    if (!skip) skip = g_mainWindow;
    const QString prefix = classOrDefault(className);
    TStationMessage message = newMessage(code, iParam, extra, text);
    int reached = deliverHere(message, prefix, skip, include);
    if (message.Continue && g_barramento) reached += g_barramento(message, prefix);
    return reached;
}

int EntregaLocal(TStationMessage &message, const QString &className)
{
    message.Text = CortaTexto(message.Text, 255);
    // Set again because a false left in the caller's message would end the loop before the first
    // receiver.
    message.Continue = true;
    return deliverHere(message, classOrDefault(className), nullptr, true);
}

void SetBarramentoLocal(TBarramentoLocal envia) { g_barramento = std::move(envia); }

QString BroadcastLine(const QString &computer, const QString &className, qint32 code, qint32 iParam,
                      const QString &text)
{
    QString line = QStringLiteral("BROADCAST=Computer=") + computer + QStringLiteral(";System=1;ClassName=")
                   + className + QStringLiteral(";Message=") + QString::number(code) + QStringLiteral(";iParam=")
                   + QString::number(iParam);
    // The value is enclosed in double quotes, so those inside it are dropped: a"b becomes
    // ;sParam="ab".
    if (!text.isEmpty()) line += QStringLiteral(";sParam=\"") + QString(text).remove(u'"') + u'"';
    return line;
}

int SendBroadcastMessage(QObject *skip, qint32 code, qint32 iParam, const QString &className, qint32 extra,
                         const QString &text)
{
    const int reached = SendLocalMessage(skip, code, iParam, false, className, extra, text);
    // Runs even when a local receiver stopped the delivery. The line carries no extra value.
    if (g_messenger)
        g_messenger(BroadcastLine(InfoSessao().NomeDaRede, classOrDefault(className), code, iParam, text));
    return reached;
}

void SetStationMessenger(std::function<void(const QString &line)> send) { g_messenger = std::move(send); }

namespace {
std::function<bool()> g_pedidoDeGaveta;
}

bool PedeAberturaDaGaveta() { return g_pedidoDeGaveta ? g_pedidoDeGaveta() : false; }

void SetPedidoDeGaveta(std::function<bool()> pede) { g_pedidoDeGaveta = std::move(pede); }

} // namespace Funcoes
