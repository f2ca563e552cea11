#pragma once
// Which local paths may take a document's bytes. A description comes from shared data, so a
// path is taken only when it is a character device (a printer or a serial line) or a regular
// file inside the spool folder, reached without a symbolic link and with no other name.
// Resolution and every opening ask here, so a path swapped in between is refused again.

#include <QtCore/QString>

namespace Plataforma {

struct TExameDeCaminho {
    enum TTipo { Recusado, Dispositivo, Serial, Arquivo };
    TTipo Tipo = Recusado;
    bool Existe = false;   // a device not plugged in now, or a spool file not yet made, does not
    QString Motivo;        // why it is refused
};

// Spool is the canonical spool folder without a trailing "/" (empty: none).
TExameDeCaminho ExaminaCaminho(const QString &Caminho, const QString &Spool);

} // namespace Plataforma
