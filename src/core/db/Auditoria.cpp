/*
 * Builds and runs the INSERT behind an audit row. NovaAuditagem turns a user name into a code and
 * folds the reason into the message, then passes both to AuditagemDoUsuario, which fills matching
 * lists of columns and values and executes the statement. SequencedAuditoria decides whether that
 * statement must bring its own key, and its answer is kept in file-level variables between calls.
 */
#include "core/db/Auditoria.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace dm {

namespace {

// The answer is the default connection's: a test or a program that opens another database
// asks again.
const TConnection *g_sequencedOn = nullptr;
bool g_sequenced = false;

} // namespace

bool SequencedAuditoria()
{
    const TConnection *c = TConnection::Default();
    // g_sequencedOn starts null as well, so without the first test a missing default connection
    // would count as a match and return the initial false unasked.
    if (!c || c != g_sequencedOn) {
        // The answer is stored before the connection: if the query throws, g_sequencedOn keeps its
        // old value and the next call asks again.
        g_sequenced = DataBase::SrvIsSequenced(QStringLiteral("Auditoria"));
        g_sequencedOn = c;
    }
    return g_sequenced;
}

void NovaAuditagem(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Usuario,
                   const QString &Motivo)
{
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    QVariant usuario = Funcoes::VarNull();
    if (!Usuario.isEmpty() && Usuario != sessao.NomeDoUsuario) {
        const QVariant codigo =
            DataBase::ResultQuery(QStringLiteral("SELECT Código FROM Usuários WHERE Nome = :Nome"), Usuario);
        if (!Funcoes::VarIsNull(codigo)) usuario = codigo;
    }
    QString mensagem = Mensagem;
    if (!Motivo.isEmpty()) {
        // The line break goes in only after existing text: "Teste" with reason "erro" gives two
        // lines, an empty message just "Motivo: erro".
        if (!mensagem.isEmpty()) mensagem += u'\n';
        mensagem += QStringLiteral("Motivo: ") + Motivo;
    }
    AuditagemDoUsuario(usuario, Local, Procedimento, mensagem);
}

void AuditagemDoUsuario(const QVariant &CodigoDoUsuario, const QString &Local, const QString &Procedimento,
                        const QString &Mensagem)
{
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    QStringList colunas{QStringLiteral("DataDaInclusão"), QStringLiteral("Status"), QStringLiteral("Usuário"),
                        QStringLiteral("Conexão"), QStringLiteral("Local2"), QStringLiteral("Procedimento2"),
                        QStringLiteral("Mensagem")};
    // The server's clock, as DataBase::ServerNow gives it (the login measures its waits with it).
    QVariantList valores{QVariant::fromValue(DataBase::ServerNow()), 0,
                         CodigoDoUsuario.isValid() ? CodigoDoUsuario : Funcoes::VarNull(),
                         sessao.Sessao > 0 ? QVariant(sessao.Sessao) : Funcoes::VarNull(), Local, Procedimento, Mensagem};
    if (!SequencedAuditoria()) {
        // Names and values pair up by position, so both lists get the key at the front together.
        colunas.prepend(QStringLiteral("Código"));
        valores.prepend(DataBase::Seq_ID(QStringLiteral("Auditoria"), QStringLiteral("Código"), Constantes::PrimeiroID, Constantes::UltimoID));
    }
    // The opening "(:" supplies the first colon and the separator the others: columns A and B give
    // "(A, B) VALUES (:A, :B)".
    DataBase::SQLExec(QStringLiteral("INSERT INTO Auditoria (") + colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (:")
                          + colunas.join(QStringLiteral(", :")) + u')',
                      valores);
}

} // namespace dm
