#pragma once
// A PDF's text as pdftotext reads it back, columns kept in place (-layout): what the page
// shows, not what the report engine meant to draw. Tests that read PDFs skip when pdftotext
// (poppler-utils, installed by tools/deps.sh) is missing.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

namespace TextoDoPdf {

inline bool Disponivel() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// The text of Arquivo; empty, with a failure noted, when pdftotext fails.
inline QString Le(const QString &Arquivo, const QStringList &Opcoes = {QStringLiteral("-layout")})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), QStringList(Opcoes) << Arquivo << QStringLiteral("-"));
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << Arquivo.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace TextoDoPdf
