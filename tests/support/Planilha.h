#pragma once
// Reading an .xlsx back in tests: the zip's central directory and zlib's raw inflate, with no
// unzip program and no private Qt class. Tests that include it link zlib.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <zlib.h>

namespace Planilha {

inline quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | quint8(b[at + i]);
    return v;
}

// The parts of a zip file by name (only the one named wanted, when given); an empty map when
// it is no zip. A part that does not inflate reads "(não descompactou)".
inline QMap<QString, QByteArray> Partes(const QString &fileName, const QString &wanted = {})
{
    QMap<QString, QByteArray> parts;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return parts;
    const QByteArray zip = file.readAll();
    qsizetype end = zip.size() - 22;
    while (end >= 0 && le(zip, end, 4) != 0x06054b50) --end;
    if (end < 0) return parts;
    const quint32 entries = le(zip, end + 10, 2);
    qsizetype at = le(zip, end + 16, 4);
    for (quint32 n = 0; n < entries && le(zip, at, 4) == 0x02014b50; ++n) {
        const quint32 method = le(zip, at + 10, 2), packed = le(zip, at + 20, 4), size = le(zip, at + 24, 4);
        const quint32 nameLength = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
        const qsizetype local = le(zip, at + 42, 4);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
        if (!wanted.isEmpty() && name != wanted) continue;
        const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        if (method == 0) {
            parts.insert(name, zip.mid(data, packed));
            continue;
        }
        QByteArray out(size, '\0');
        z_stream z{};
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
        z.avail_in = uInt(zip.size() - data);
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        parts.insert(name, result == Z_STREAM_END ? out : QByteArray("(não descompactou)"));
    }
    return parts;
}

// One part of the zip file; empty when it is not there.
inline QByteArray Parte(const QString &fileName, const QString &name) { return Partes(fileName, name).value(name); }

} // namespace Planilha
