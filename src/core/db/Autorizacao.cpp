/*
 * Passes a request for authorisation to the installed callback, or shows an alert and refuses when
 * there is none. The overload without TAutorizacao calls the other one and, on success, writes the
 * audit row from the details it filled in.
 */
#include "core/db/Autorizacao.h"

#include "core/db/Auditoria.h"
#include "core/values/Funcoes.h"

namespace fmDLSenha {

namespace {
TSabeDaSenha &dialogo()
{
    // Built on first use, so a callback can be installed even during another file's static
    // initialisation. Until then it is empty and tests false.
    static TSabeDaSenha d;
    return d;
}
} // namespace

bool SabeDaSenha(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Direito,
                 TAutorizacao &Autorizacao)
{
    if (dialogo()) return dialogo()(Local, Procedimento, Mensagem, Direito, Autorizacao);
    Funcoes::Alerta(QStringLiteral("Desculpe, a autorização de um supervisor (%1 em %2) ainda não está disponível nesta "
                                   "versão do sistema. Nada foi feito.")
                        .arg(Procedimento, Local));
    return false;
}

bool SabeDaSenha(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Direito)
{
    TAutorizacao a;
    if (!SabeDaSenha(Local, Procedimento, Mensagem, Direito, a)) return false;
    // The record's place and procedure are cut to their columns; the message already ends
    // with the reason.
    dm::NovaAuditagem(a.Local, a.Procedimento, a.Mensagem, a.Usuario);
    return true;
}

void SetSabeDaSenha(TSabeDaSenha Dialogo) { dialogo() = std::move(Dialogo); }

} // namespace fmDLSenha
