/*
 * Creates, stores, reads and prunes the secrets of replicas, each found by the pair Unidade and
 * Publicacao. Nova only generates bytes; the caller hands them to Guarda, which writes them as
 * hexadecimal text that Chave decodes again. The functions that touch the database get their
 * connection through conexao.
 */
#include "core/db/ChavesDasReplicacoes.h"

#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"

#include <QtCore/QRandomGenerator>

namespace ChavesDasReplicacoes {

namespace {

// Raises when neither a given nor a default connection exists, so callers can use the reference
// without a test.
TConnection &conexao(TConnection *Connection)
{
    TConnection *c = Connection ? Connection : TConnection::Default();
    if (!c) Funcoes::MyExcept(QString::fromUtf8("Não há conexão com o banco de dados."));
    return *c;
}

} // namespace

QByteArray Nova()
{
    QByteArray nova(Tamanho, Qt::Uninitialized);
    QRandomGenerator::system()->generate(nova.begin(), nova.end());
    return nova;
}

void Guarda(int Unidade, int Publicacao, const QByteArray &Chave, TConnection *Connection)
{
    // Checked before the DELETE, so a secret of the wrong size leaves the stored one untouched.
    if (Chave.size() != Tamanho) Funcoes::MyExcept(QString::fromUtf8("A chave da réplica é inválida."));
    TConnection &c = conexao(Connection);
    const QVariantList chave{Unidade, Publicacao};
    c.Execute(QString::fromUtf8("DELETE FROM ChavesDasReplicações WHERE Unidade = :Unidade AND Publicação = :Publicacao"),
              chave);
    c.Execute(QString::fromUtf8("INSERT INTO ChavesDasReplicações (Unidade, Publicação, Chave) "
                                "VALUES (:Unidade, :Publicacao, :Chave)"),
              {Unidade, Publicacao, QString::fromLatin1(Chave.toHex())});
}

QByteArray Chave(int Unidade, int Publicacao, TConnection *Connection)
{
    const TSqlRows linhas = conexao(Connection).Select(
        QString::fromUtf8("SELECT Chave FROM ChavesDasReplicações WHERE Unidade = :Unidade AND Publicação = :Publicacao"),
        {Unidade, Publicacao});
    if (linhas.rows.isEmpty() || linhas.rows.first().isEmpty()) return {};
    const QByteArray chave = QByteArray::fromHex(linhas.rows.first().first().toString().toLatin1());
    // A whole secret is 64 hexadecimal digits, giving 32 bytes. fromHex skips invalid characters,
    // so damaged text decodes short and is returned as empty.
    return chave.size() == Tamanho ? chave : QByteArray();
}

void MantemSo(int Unidade, int Publicacao, TConnection *Connection)
{
    // NOT covers the pair as a whole: keeping (2, 1) removes (2, 0) and (3, 1) too.
    conexao(Connection).Execute(
        QString::fromUtf8("DELETE FROM ChavesDasReplicações WHERE NOT (Unidade = :Unidade AND Publicação = :Publicacao)"),
        {Unidade, Publicacao});
}

} // namespace ChavesDasReplicacoes
