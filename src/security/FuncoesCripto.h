#pragma once
// The reversible password scrambler of older databases. Passwords are no longer stored with it
// (Senhas.h keeps salted hashes); it stays so that the values such databases hold can still be
// checked, and replaced by a hash at the user's next successful login.
//
// It works on the Windows-1252 codes of the characters (a character outside that code page
// counts as '?'), and the scrambled form has the length of the plain text.

#include <QtCore/QString>

namespace Funcoes {

// One pass of the positional mask: character i is XORed with the key value of key character
// (i mod length of key) + 1, 1-based. Key values: '0'..'9' count 0..9, 'A'..'Z' (case and accents
// ignored) 10..35, anything else 0. An empty Key means the default key. A character whose
// code equals its key value would become a zero character: raises "Caractere zero encontrado
// na criptografia.", and Result is empty whenever anything raises.
void EncodeStr255(const QString &S, const QString &Key, QString &Result);
// The characters of S in reverse order.
QString ReverseStr(const QString &S);
// EncodeStr255, reverse, EncodeStr255: its own inverse, so scrambling twice gives S back.
QString CriptoStr255(const QString &S, const QString &Key = {});
// The same steps; the name says the caller reads a stored value back.
QString DeCriptoStr255(const QString &S, const QString &Key = {});

} // namespace Funcoes
