#pragma once
// What the tests of station messages share: a free UDP port, this process's messenger settings
// on the loopback address, and the small files station processes note what they heard in.

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

namespace MensagensDeTeste {

// A UDP port nobody holds at this moment.
inline quint16 PortaLivre()
{
    QUdpSocket s;
    s.bind(QHostAddress::AnyIPv4, 0);
    return s.localPort();
}

// This process's System.ini: the messenger's port, and 127.0.0.1 as its only address.
inline void ConfiguraRede(quint16 porta)
{
    const QString ini = Funcoes::SystemIniFileName();
    QDir().mkpath(QFileInfo(ini).absolutePath());
    Funcoes::TIniFile f(ini);
    f.WriteString(QStringLiteral("Mensageiro"), QStringLiteral("Porta"), QString::number(porta));
    f.WriteString(QStringLiteral("Mensageiro"), QString::fromUtf8("Endereços"), QStringLiteral("127.0.0.1"));
}

// Appends one line to a file another process reads.
inline void Anota(const QString &arquivo, const QString &linha)
{
    QFile f(arquivo);
    if (f.open(QIODevice::Append)) f.write(linha.toUtf8() + '\n');
}

// The file's non-empty lines; none when it does not exist yet.
inline QStringList LinhasDe(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList l = QString::fromUtf8(f.readAll()).split(u'\n');
    l.removeAll(QString());
    return l;
}

} // namespace MensagensDeTeste
