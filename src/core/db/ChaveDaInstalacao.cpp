/*
 * Reads the installation's key from the database, creating it on first need, and keeps it in
 * g_lida for later calls. Chave goes from that copy to the stored row and then to a newly
 * generated key, while Esquece clears the copy. ConexaoAberta stands apart and queries the
 * database each time it gets a positive number.
 */
#include "core/db/ChaveDaInstalacao.h"

#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"

#include <QtCore/QRandomGenerator>

namespace ChaveDaInstalacao {

namespace {

struct Lida {
    const TConnection *conexao = nullptr;
    QString connectionString;
    QByteArray chave;
};
Lida g_lida;

// Returns empty both for a missing row and for a key of the wrong length; Chave tells them apart
// by trying the insert.
QByteArray le()
{
    const QVariant valor = DataBase::ResultQuery(QString::fromUtf8("SELECT Chave FROM ChaveDaInstalação WHERE Código = 1"));
    if (valor.isNull()) return {};
    const QByteArray chave = QByteArray::fromHex(valor.toString().toLatin1());
    return chave.size() == Tamanho ? chave : QByteArray();
}

} // namespace

QByteArray Chave()
{
    const TConnection *c = TConnection::Default();
    // The text is compared besides the pointer because SetConnectionString can aim the same object
    // at another database.
    if (c && g_lida.conexao == c && g_lida.connectionString == c->ConnectionString() && !g_lida.chave.isEmpty())
        return g_lida.chave;
    QByteArray chave = le();
    if (chave.isEmpty()) {
        QByteArray nova(Tamanho, Qt::Uninitialized);
        QRandomGenerator::system()->generate(nova.begin(), nova.end());
        // Another workstation may make its own at the same moment: the first row stays and
        // both read it back.
        DataBase::SQLExec(QString::fromUtf8("INSERT INTO ChaveDaInstalação (Código, Chave) VALUES (1, :Chave) "
                                            "ON CONFLICT DO NOTHING"),
                          QString::fromLatin1(nova.toHex()));
        // A damaged row makes the insert do nothing and this second read come back empty, so it
        // raises an error instead of being overwritten.
        chave = le();
        if (chave.isEmpty()) Funcoes::MyExcept(QString::fromUtf8("A chave da instalação está danificada."));
    }
    g_lida = {c, c ? c->ConnectionString() : QString(), chave};
    return chave;
}

void Esquece() { g_lida = {}; }

bool ConexaoAberta(int Conexao)
{
    if (Conexao <= 0) return false;
    return DataBase::KeyExists(QString::fromUtf8("Conexões"), QString::fromUtf8("Código"), Conexao,
                               QString::fromUtf8("DataDaSaída IS NULL"));
}

} // namespace ChaveDaInstalacao
