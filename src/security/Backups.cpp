/*
 * Makes the daily database copy away from the user interface and brings its outcome back there.
 * VerificaBackups reads the schedule and, when a copy is due, creates a ThBackup, whose thread
 * calls FazCopia and queues the result for conclui. That function stores either the date that puts
 * off the next copy or the failure that avisaFalhaPendente shows at a later start.
 * DataBase::DoBackup takes the same FazCopia path without a thread, a date or a recorded failure.
 * The number of background copies is shared state, raised when a ThBackup is constructed.
 */
#include "security/Backups.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/CopiaDoBanco.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "platform/ArquivosProtegidos.h"
#include "shell/T_dm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <atomic>

namespace Backups {

namespace {

// Atomic because run lowers it from the worker thread when there is no application object;
// otherwise conclui does so on the user-interface thread.
std::atomic<int> g_running{0};

const QString kPastaPadrao = QStringLiteral("(Default)");
// The settings' key column holds 120 characters: "\" + section + "\" + name.
constexpr int kChaveMaxima = 120;
constexpr int kPastaMaxima = 260;

TDateTime agora() { return Relogio ? Relogio() : TDateTime::now(); }

// The folder is written between double quotes in a list parted by semicolons, so neither character
// may remain inside it.
QString semAspasNemPontoEVirgula(QString pasta)
{
    return pasta.remove(u'"').remove(u';');
}

// The outcome of a background copy, recorded by the user-interface thread.
struct TResultado {
    bool Ok = false;
    QString Arquivo;
    QString Erro;
};

// The setting holds one text, so a later failure replaces one not yet told.
void registraFalha(const QString &Pasta, const QString &Erro)
{
    const QString quando = agora().toQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const QString pasta = PastaDeDestino(Pasta);
    const QString mensagem = QStringLiteral("A cópia de segurança (backup) de %1 para a pasta \"%2\" falhou:\n%3")
                                 .arg(quando, pasta, Erro);
    // Each part on its own: an audit row refused must not keep the administrator uninformed.
    try {
        dm::NovaAuditagem(QStringLiteral("Backups"), QStringLiteral("Falha"), mensagem);
    } catch (const std::exception &) {
    }
    try {
        Funcoes::WriteSystemConfig(0, Secao, ValorFalha, mensagem);
    } catch (const std::exception &) {
    }
}

// On the user-interface thread: the outcome is stored, the thread waited for and freed,
// and only then is the copy no longer counted, whatever happened.
void conclui(ThBackup *thread, const TResultado &r)
{
    try {
        // The day stored is the one on which the copy ended, without its time: a copy begun at
        // 23:50 and finished at 00:10 counts for the new day.
        if (r.Ok) Funcoes::WriteSystemConfig(0, Secao, ValorDoUltimo(thread->Pasta), int(agora().datePart().value()));
        else registraFalha(thread->Pasta, r.Erro);
    } catch (const std::exception &e) {
        // A date that cannot be stored is recorded as a failure although the copy exists, and the
        // next start copies again.
        registraFalha(thread->Pasta, QString::fromUtf8(e.what()));
    }
    // The outcome is queued from inside run, so the thread may still be on its way out here, and
    // destroying a QThread that is still running ends the program.
    thread->wait();
    thread->deleteLater();
    --g_running;
}

// For a user who is not an administrator the setting stays untouched, so the failure remains
// pending.
void avisaFalhaPendente()
{
    if (!Funcoes::InfoSessao().Administrador()) return;
    const QString falha = Funcoes::ReadSystemConfig(0, Secao, ValorFalha, QString());
    if (falha.isEmpty()) return;
    // Removed first: a second administrator logging in meanwhile is not told twice.
    Funcoes::WriteSystemConfig(0, Secao, ValorFalha, QString(), true);
    Funcoes::Alerta(falha + QStringLiteral("\n\nO sistema tentará de novo no próximo início. Verifique a pasta de "
                                           "backup e o espaço livre no disco."));
}

} // namespace

// "Remover=30d" gives 30 and "Remover=abc" gives 12, but "Remover=0D" gives 0, since only text
// that is not a number takes the default.
TAgendamento LeAgendamento(const QString &Texto)
{
    TAgendamento a;
    using Funcoes::StrParamValue;
    a.Ativo = StrParamValue(Texto, QStringLiteral("Ativo")).trimmed() != u"0";
    QString dias = StrParamValue(Texto, QStringLiteral("Remover")).trimmed();
    if (dias.endsWith(u'D', Qt::CaseInsensitive)) dias.chop(1);
    bool ok = false;
    const int n = dias.toInt(&ok);
    a.Remover = ok ? n : 12;
    QString pasta = StrParamValue(Texto, QStringLiteral("Pastas")).trimmed();
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one. The quotes go before the comparison below, which expects the bare "(Default)".
    if (pasta.size() >= 2 && pasta.startsWith(u'"') && pasta.endsWith(u'"')) pasta = pasta.mid(1, pasta.size() - 2);
    if (pasta.compare(kPastaPadrao, Qt::CaseInsensitive) == 0) pasta.clear();
    a.Pasta = pasta.left(kPastaMaxima);
    return a;
}

// Remover must come without its unit: " 30 " gives "Remover=30D", while "30D" is not a number and
// gives 12. The folder is inserted last, so a "%1" in its name is not taken for a placeholder.
QString TextoDoAgendamento(bool Ativo, const QString &Remover, const QString &Pasta)
{
    bool ok = false;
    const int dias = Remover.trimmed().toInt(&ok);
    QString pasta = Pasta.trimmed();
    if (pasta.compare(kPastaPadrao, Qt::CaseInsensitive) == 0) pasta.clear();
    return QStringLiteral("Ativo=%1;Periodo=1D;Remover=%2D;Pastas=\"%3\"")
        .arg(Ativo ? 1 : 0)
        .arg(ok ? dias : 12)
        .arg(semAspasNemPontoEVirgula(pasta));
}

// With 7 characters of section, 2 separators and 6 of "Último", folders of up to 105 characters
// keep their name in the key; the hashed form takes 80 in all. The text is used as it stands, so
// two spellings of one folder have separate dates.
QString ValorDoUltimo(const QString &Pasta)
{
    const QString valor = QStringLiteral("Último") + Pasta;
    if (Secao.size() + 2 + valor.size() <= kChaveMaxima) return valor;
    return QStringLiteral("Último#")
           + QString::fromLatin1(QCryptographicHash::hash(Pasta.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString PastaPadrao() { return Funcoes::PastaPrivadaDosDados(QStringLiteral("Backups")); }

// The path is also tidied: "copias/../bar" becomes "bar" under the home folder.
QString PastaDeDestino(const QString &Pasta)
{
    if (Pasta.trimmed().isEmpty()) return PastaPadrao();
    const QString pasta = QDir::fromNativeSeparators(Pasta.trimmed());
    return QDir::cleanPath(QFileInfo(pasta).isAbsolute() ? pasta : Funcoes::UserProfile() + u'/' + pasta);
}

int RunningBackups() { return g_running.load(); }

QString FazCopia(const QString &Pasta, const QString &ConnectionString, int TempoLimite)
{
    const QString destino = PastaDeDestino(Pasta);
    // An empty answer means the folder can be used; any text is the reason for refusing it, raised
    // before a file is named or written.
    if (const QString motivo = Plataforma::PreparaPastaPrivada(destino); !motivo.isEmpty())
        Funcoes::MyExcept_Sorry(QStringLiteral("a cópia de segurança não pode ser gravada: ") + motivo);
    const QString arquivo = CopiaDoBanco::NomeDoArquivo(destino, CopiaDoBanco::NomeDoBanco(ConnectionString),
                                                        agora().toQDateTime());
    if (Copiador) Copiador(ConnectionString, arquivo, TempoLimite);
    else CopiaDoBanco::Copia(ConnectionString, arquivo, TempoLimite);
    return arquivo;
}

void VerificaBackups()
{
    // Comes before the test of Ativo, so a pending failure is told even after the schedule is
    // switched off.
    avisaFalhaPendente();
    DataBase::AssertDateTime();
    const TAgendamento agendamento =
        LeAgendamento(Funcoes::ReadSystemConfig(0, Secao, ValorAgendamento, QString()));
    if (!agendamento.Ativo) return;
    if (T_dm::ShowStatus) T_dm::ShowStatus(QStringLiteral("Criando uma cópia de segurança (Backup)..."));
    const int ultimo = Funcoes::ReadSystemConfig(0, Secao, ValorDoUltimo(agendamento.Pasta), 0);
    // The stored date is a whole day, so this lets a copy through from the next calendar day on:
    // with 46000 stored, 46000.9 returns and 46001.4 goes on. No stored date counts as 0 and is
    // long overdue; a date ahead of the clock starts nothing.
    if (agora() - TDateTime(ultimo) <= 1.0) return;
    if (IniciaBackup) IniciaBackup(agendamento.Pasta);
    else new ThBackup(agendamento.Pasta);
}

} // namespace Backups

ThBackup::ThBackup(const QString &Pasta) : Pasta(Pasta)
{
    ++Backups::g_running;
    // Copied before start, so the worker needs only these two values and not the default
    // connection object. With no connection the string stays empty, which run turns into a
    // recorded failure.
    if (const TConnection *padrao = TConnection::Default()) {
        connectionString_ = padrao->ConnectionString();
        tempoLimite_ = padrao->CommandTimeout();
    }
    start(QThread::LowestPriority);
}

// An exception leaving run would end the program, so each one becomes the text of the result.
void ThBackup::run()
{
    Backups::TResultado r;
    try {
        if (connectionString_.isEmpty())
            Funcoes::MyExcept_Sorry(QStringLiteral("não há conexão com o banco de dados a copiar."));
        r.Arquivo = Backups::FazCopia(Pasta, connectionString_, tempoLimite_);
        r.Ok = true;
    } catch (const Exception &e) {
        r.Erro = e.message();
    } catch (const std::exception &e) {
        r.Erro = QString::fromUtf8(e.what());
    } catch (...) {
        r.Erro = QStringLiteral("erro desconhecido.");
    }
    // Queued on the application object, so that conclui runs in that object's thread and not in
    // this one.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [this, r] { Backups::conclui(this, r); }, Qt::QueuedConnection);
    else
        --Backups::g_running;
}

// As no date is written, a copy made this way does not put off the daily one.
void DataBase::DoBackup(const QString &Pasta)
{
    const TConnection *padrao = TConnection::Default();
    if (!padrao) Funcoes::MyExcept_Sorry(QStringLiteral("não há conexão com o banco de dados a copiar."));
    Backups::FazCopia(Pasta, padrao->ConnectionString(), padrao->CommandTimeout());
}
