#pragma once
// Printed bytes as the tests compare them with their expected files: a whole file read, and
// bytes shown one per character (printable ASCII as is, anything else as <hh>, a line per line
// feed), so a failure shows where two documents part.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdio>
#include <string>

inline QByteArray LeBytes(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::string BytesPorLinha(const QByteArray &bytes)
{
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n') {
            s += "<0A>\n";
        } else if (b >= 0x20 && b < 0x7F && b != '<') {
            s += char(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", b);
            s += buf;
        }
    }
    return s;
}
