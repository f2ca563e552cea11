#pragma once
// ChavesDasReplicacoes: the secrets with which the head office and each of its replicas sign
// the packages they exchange. One per replica (unit and sub-replica), made when the replica is
// created. The head office keeps every replica's; a replica keeps only its own. They live in
// their own table, which no package, settings editor or trace carries: statements hold them
// as bound values only.

#include <QtCore/QByteArray>

class TConnection;

namespace ChavesDasReplicacoes {

// The size of a secret in bytes.
inline constexpr int Tamanho = 32;

// A fresh random secret.
QByteArray Nova();

// Stores Chave as the secret of the replica (Unidade, Publicacao) in the database of
// Connection (the default connection when null), replacing the one it had.
void Guarda(int Unidade, int Publicacao, const QByteArray &Chave, TConnection *Connection = nullptr);

// The secret of the replica (Unidade, Publicacao); empty when there is none or it is damaged.
QByteArray Chave(int Unidade, int Publicacao, TConnection *Connection = nullptr);

// Removes every secret but the replica's own: a new replica's copy of the head office's
// database keeps only the one it signs with.
void MantemSo(int Unidade, int Publicacao, TConnection *Connection = nullptr);

} // namespace ChavesDasReplicacoes
