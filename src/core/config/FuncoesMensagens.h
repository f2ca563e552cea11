#pragma once
// Funcoes: station messages, the short notices that running instances of the system send each
// other ("reload table 110", "a message was posted for user X").
//
// A receiver registers a handler under a window class name (the main windows are of class
// "T_fm"); a local message reaches every receiver whose class begins with the class prefix the
// sender names (ignoring case), in this program and, through the local bus once the program
// installs it, in this user's other running copies on this computer. A broadcast also goes to
// the other stations through the workstation messenger when one is installed.

#include <QtCore/QString>
#include <functional>

class QObject;

namespace Funcoes {

// The class of the main windows: the default receivers of station messages.
inline const QString StationMessageClass = QStringLiteral("T_fm");

struct TStationMessage {
    qint32 Code = 0;
    qint32 System = 1;   // always 1: the receivers of message 100 rely on it
    qint32 iParam = 0;
    QString Text;        // at most 255 characters
    qint32 Extra = 0;
    // A receiver clears it to stop the delivery to the receivers after it, here and in the
    // other copies not yet reached.
    bool Continue = true;
};
using TStationMessageHandler = std::function<void(TStationMessage &message)>;

// Registers handler as a receiver of class className (empty: "T_fm") for window; window may be
// null for a receiver that is not a window, otherwise the receiver goes with the window.
// Returns the receiver's id (above 0).
int AddStationMessageReceiver(QObject *window, const QString &className, TStationMessageHandler handler);
void RemoveStationMessageReceiver(int id);

// The window a sender that names none skips: the program's main window.
void SetStationMainWindow(QObject *window);

// Delivers the message to every receiver of the class prefix className (empty: "T_fm") in
// this program, in the order they registered, then to this user's other copies on this
// computer through the local bus when one is installed; the receivers of the window skip
// (null: the main window) only when include is set. The text is cut to 255 characters. The
// delivery stops where a receiver cleared the continue flag. Returns the receivers reached.
// A receiver's failure in this program reaches the sender.
int SendLocalMessage(QObject *skip, qint32 code, qint32 iParam, bool include = false,
                     const QString &className = {}, qint32 extra = 0, const QString &text = {});

// The message to the receivers of the class prefix className (empty: "T_fm") of this program
// only, the main window included: what arrives from elsewhere (the local bus, a network line)
// is delivered this way, so that it never travels on. The text is cut to 255 characters; the
// message's continue flag tells whether the last receiver let the delivery go on. Returns the
// receivers reached.
int EntregaLocal(TStationMessage &message, const QString &className = {});

// Whether a receiver of class receiverClass is among those of the class prefix prefix (empty:
// "T_fm"): its first characters, as many as the prefix has, equal the prefix ignoring case.
bool ClassMatches(const QString &receiverClass, const QString &prefix);

// The bus to this user's other running copies on this computer: it hands the message (class
// prefix className, already cut) to each copy in turn, stops after a copy whose receivers
// cleared the continue flag (clearing it in message) and returns the receivers reached there.
// Empty (the default) while the program has not installed one: then only this program hears.
using TBarramentoLocal = std::function<int(TStationMessage &message, const QString &className)>;
void SetBarramentoLocal(TBarramentoLocal envia);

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
// whose main window has a fiscal cash printer does); true when one answered that it did. Until
// the program installs the local bus's request, no copy answers.
bool PedeAberturaDaGaveta();
void SetPedidoDeGaveta(std::function<bool()> pede);

} // namespace Funcoes
