#pragma once
// Users' passwords at rest: a salted slow hash, PBKDF2-HMAC-SHA256, stored as
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
// so that the count can grow with the hardware without invalidating stored values. Values
// scrambled by older versions (Funcoes::CriptoStr255) are still accepted, and replaced by a
// hash at the next successful login (SenhaAtualizada). Comparisons are exact (case counts)
// and take the same time wherever the values differ.

#include <QtCore/QString>

namespace Senhas {

// About half a second per check on a current desktop; raise it as machines get faster:
// stored hashes with fewer iterations are upgraded at their next successful login.
constexpr int IteracoesPadrao = 310000;

// A new stored value for the password, with a fresh random salt.
QString HashSenha(const QString &senha, int iteracoes = IteracoesPadrao);
// True when the stored value is a well-formed hash; anything else is taken as an old
// scrambled value.
bool EhHash(const QString &armazenada);
// Whether the typed password matches the stored value, of either form.
bool VerificaSenha(const QString &senha, const QString &armazenada);
// After VerificaSenha accepted the password: the value to store in place of the old one
// (an old scrambled value, or a hash with fewer than IteracoesPadrao iterations); empty when
// the stored value needs no change.
QString SenhaAtualizada(const QString &senha, const QString &armazenada);

} // namespace Senhas
