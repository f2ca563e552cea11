#pragma once
// The weighing scale of this workstation: a serial line polled with ENQ whose reading counts
// only when it repeats unchanged. Every failure yields 0 without a message, so the sale line
// keeps the quantity as typed.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace FuncoesCaixa {

// This workstation's settings ("CONFIGURAÇÕES" of its computer), read once per run.
int BalancaPorta();      // "BalançaPorta": n of "COM" + n; 0 or less: no scale
int BalancaBaudRate();   // "BaudRate": 1200, 2400 or 4800 as such, anything else 9600
int BalancaDecimais();   // "BalançaDecimais": decimals implied in a reading without a full stop

// The weight read from the scale, in its unit; 0 when there is no scale, no steady reading or
// no number.
double GetPeso();

namespace Balanca {

// The device of "COM" + n: the local setting [Balanca] COM<n> of this computer, by default
// /dev/ttyS<n-1> (the text printers name their serial lines the same way).
QString Dispositivo(int Porta);

// The line speed a setting asks for.
int Velocidade(int BaudRate);

// The runs of one read, newest first (at most four of 16 characters), after the filter and the
// trim; empty when fewer than 5 characters remain.
QStringList Leituras(const QString &Lido);

// The reading accepted from the runs: the newest, when every run before it (up to the first
// empty one) is the same; empty otherwise.
QString Aceita(const QStringList &Leituras);

// The number of an accepted reading: its first full stop is the decimal point, else the last
// Decimais digits are decimals. 0 when it does not convert.
double Converte(const QString &Aceito, int Decimais);

// The pause after each poll (133 ms); tests put the scale's answer there instead.
void SetPausa(std::function<void(int milliseconds)> Pausa);

// Forgets the settings read (another database, tests).
void Esquece();

} // namespace Balanca

} // namespace FuncoesCaixa
