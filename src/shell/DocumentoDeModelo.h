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

// Fills the template Modelo once per record of Registros, in that order, each copy on a page
// of its own, with the values escaped as Mescla escapes them, and writes the whole as one
// OpenDocument text at Arquivo (replaced when it exists; made owner-only before anything is
// written into it). Raises, naming the file, when the template cannot be read or the document
// cannot be written.
void MesclaTodos(const QString &Modelo, const QList<QList<QPair<QString, QString>>> &Registros, const QString &Arquivo);

// Opens a written document with the desktop's program (QDesktopServices); tests replace it.
// False when nothing could open it.
extern std::function<bool(const QString &Arquivo)> AbreDocumento;

} // namespace DocumentoDeModelo
