#pragma once
// Documents made from a template of the shared folder: an HTML page whose fields are written
// {{Name}}, filled with a record's values and saved as an OpenDocument text in a private folder
// of the user, then shown with the desktop's word processor.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <functional>

namespace DocumentoDeModelo {

// The folder of the documents written, with a trailing "/", made owner-only when missing.
QString Pasta();

// Fills the template Modelo (an HTML file) with Valores, each {{name}} replaced by its value
// escaped as text (line breaks kept, a tab as a tab), and writes the result as NomeBase plus
// ".odt" into Pasta(), owner-only, replacing an older one. Fields the template names but
// Valores does not are left empty. Returns the file written; empty, writing nothing, when the
// template does not exist. Raises, naming the file, when it cannot be read or written.
QString Mescla(const QString &Modelo, const QList<QPair<QString, QString>> &Valores, const QString &NomeBase);

// Opens a written document with the desktop's program (QDesktopServices); tests replace it.
// False when nothing could open it.
extern std::function<bool(const QString &Arquivo)> AbreDocumento;

} // namespace DocumentoDeModelo
