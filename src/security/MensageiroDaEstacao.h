#pragma once
// MensageiroDaEstacao: the main window's workstation messenger `msMensagens` and what ties it
// to the rest of the program: the database's signing of the datagrams (the installation key,
// this run's connection, the check that a sender's login is open), the station messages that
// go out through it, the lines that come in to the main window's relay, and the notes that
// other computers send ("Mensagem via rede").

#include "platform/Messenger.h"

#include <QtCore/QString>

class T_fmPR;

namespace MensageiroDaEstacao {

// The box name and timer interval of the main window's messenger.
inline const QString BoxName = QStringLiteral("CPZQ");
inline constexpr quint16 Interval = 1000;

// The signing of the default connection's database: its installation key, this run's
// Conexões row as the sender, and an open row of Conexões required of every sender.
TMessengerAuth AutenticacaoDoBanco();

// Whether a line received from the network may reach the relay: the request to open the cash
// drawer (2024) is taken only from this user's own copies on this computer, never from the
// network.
bool AceitaDaRede(const QString &line);

// Creates the window's messenger `msMensagens` (owned by the window), signed by the database,
// hands its lines to the window's relay and shows its notes, installs it as the station
// messenger and activates it. Returns it.
TMessenger *Instala(T_fmPR *window);

// The installed messenger; null when none (before the main window, after it is gone).
TMessenger *Atual();

// The notice a note from another computer shows.
QString TextoDaNota(const QString &origin, const QString &time, const QStringList &lines);

} // namespace MensageiroDaEstacao
