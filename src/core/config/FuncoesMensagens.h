#pragma once
// Funcoes: station messages, the short notices that running instances of the system send each
// other ("reload table 110", "a message was posted for user X").
//
// A receiver registers a handler under a window class name (the main windows are of class
// "T_fm"); a local message reaches every receiver of that class in this program, a broadcast
// also goes to the other stations through the workstation messenger when one is installed.

#include <QtCore/QString>
#include <functional>

class QObject;

namespace Funcoes {

// The class of the main windows: the default receivers of station messages.
inline const QString StationMessageClass = QStringLiteral("T_fm");

struct TStationMessage {
    qint32 Code = 0;
    qint32 iParam = 0;
    QString Text;        // at most 255 characters
    qint32 Extra = 0;
};
using TStationMessageHandler = std::function<void(const TStationMessage &message)>;

// Registers handler as a receiver of class className (empty: "T_fm") for window; window may be
// null for a receiver that is not a window, otherwise the receiver goes with the window.
// Returns the receiver's id (above 0).
int AddStationMessageReceiver(QObject *window, const QString &className, TStationMessageHandler handler);
void RemoveStationMessageReceiver(int id);

// The window a sender that names none skips: the program's main window.
void SetStationMainWindow(QObject *window);

// Delivers the message to every receiver of className (empty: "T_fm") in this program, in
// the order they registered; the receivers of the window skip (null: the main window) only
// when include is set. The text is cut to 255 characters. Returns the receivers reached.
// A receiver's failure reaches the sender.
int SendLocalMessage(QObject *skip, qint32 code, qint32 iParam, bool include = false,
                     const QString &className = {}, qint32 extra = 0, const QString &text = {});

// SendLocalMessage without the skipped window, then, when the workstation messenger is
// installed, the broadcast line to the other stations. Returns the local receivers reached.
int SendBroadcastMessage(QObject *skip, qint32 code, qint32 iParam, const QString &className = {},
                         qint32 extra = 0, const QString &text = {});

// "BROADCAST=Computer=<computer>;System=1;ClassName=<class>;Message=<code>;iParam=<p>", plus
// ";sParam=\"<text without its double quotes>\"" when there is a text.
QString BroadcastLine(const QString &computer, const QString &className, qint32 code, qint32 iParam,
                      const QString &text);

// What sends a line through the workstation messenger; empty (the default) while there is none.
void SetStationMessenger(std::function<void(const QString &line)> send);

// Asks this user's other running copies on this computer to open the cash drawer (the copy
// that owns the cash printer does); true when one answered that it did. Until the local
// station bus installs its request, no copy answers.
bool PedeAberturaDaGaveta();
void SetPedidoDeGaveta(std::function<bool()> pede);

} // namespace Funcoes
