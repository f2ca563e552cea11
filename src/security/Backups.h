#pragma once
// Backups: the daily copy of the database, made in the background by the first start of the
// program on a new day, and the same copy made at once before the structures are synchronised.
//
// The schedule is one shared setting of computer 0, section "BACKUPS", value "Agendamento":
// "Ativo=1;Periodo=1D;Remover=12D;Pastas="<folder>"". The folder is on this workstation (the
// copy is made here, by the engine's library or by pg_dump); an empty one, shown as
// "(Default)", is the program's own folder of backups (PastaPadrao), for the schedule and for
// the synchronisation alike. The date of the last good copy into a folder is "Último" + the
// folder as read from the schedule (a whole day number).
//
// A backup folder must be a real folder of this user: it is made private (0700) when it is
// his, and refused when it is a symbolic link or somebody else's. Each copy is a new file
// zzq_<yyyymmddhhnnss>.<database>.bak of mode 0600.
//
// A failed background copy is written to the audit trail, leaves the date as it was (so the
// next start tries again) and is told to the first administrator who logs in afterwards.
// `Remover` is kept and shown only: nothing removes old backups.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QThread>
#include <functional>

namespace Backups {

inline const QString Secao = QStringLiteral("BACKUPS");
inline const QString ValorAgendamento = QStringLiteral("Agendamento");
// The pending failure an administrator has not yet been told of.
inline const QString ValorFalha = QStringLiteral("Falha");

struct TAgendamento {
    bool Ativo = true;    // anything but "0", and a missing item, is on
    int Remover = 12;     // days; 12 when missing or not a number
    QString Pasta;        // enclosing quotes removed, "(Default)" empty, at most 260 characters
};
TAgendamento LeAgendamento(const QString &Texto);
// The setting's text as the dialog writes it: Remover as typed (12 when not a number),
// the folder without double quotes and semicolons ("(Default)" counts as empty).
QString TextoDoAgendamento(bool Ativo, const QString &Remover, const QString &Pasta);
// The key of the last good copy into the folder as read from the schedule. A folder too long
// for the settings' key column is named by its SHA-256 instead.
QString ValorDoUltimo(const QString &Pasta);

// The program's folder of backups (made private when missing).
QString PastaPadrao();
// The folder a copy goes to: the default one for an empty folder; a relative one is taken
// from the user's home folder.
QString PastaDeDestino(const QString &Pasta);

// Copies of the database still running in their threads.
int RunningBackups();

// dm.VerificaBackups: at start-up, once the default connection is open and the user logged
// in. Tells an administrator of a failure not yet told, checks the clocks (raising as
// DataBase::AssertDateTime does), and starts a background copy when the last good one into the
// folder is more than a day old.
void VerificaBackups();

// Replaceable for tests. Relogio: the local time (unset: the system's). IniciaBackup: starts
// the background copy for the folder as read from the schedule (unset: a new ThBackup).
// Copiador: the engine's copy (unset: CopiaDoBanco::Copia).
inline std::function<TDateTime()> Relogio;
inline std::function<void(const QString &Pasta)> IniciaBackup;
inline std::function<void(const QString &ConnectionString, const QString &Arquivo, int TempoLimite)> Copiador;

// The copy into the folder (as read from the schedule), synchronously in the calling thread,
// of the database of the connection string; returns the new file's name. Raises on failure.
QString FazCopia(const QString &Pasta, const QString &ConnectionString, int TempoLimite);

} // namespace Backups

// The background copy: made on the user-interface thread, it counts itself in
// RunningBackups at once (so a close asked before it is scheduled still waits for it), runs
// at the lowest priority with connections of its own, hands its outcome back to the
// user-interface thread, which records it, and frees itself.
class ThBackup : public QThread {
    Q_OBJECT
public:
    explicit ThBackup(const QString &Pasta);
    const QString Pasta;

protected:
    void run() override;   // ThBackup.Execute

private:
    QString connectionString_;
    int tempoLimite_ = 0;
};

namespace DataBase {
// The copy into the folder (empty: the default folder) of the default connection's database,
// synchronously in the caller's thread; errors go to the caller. The schema synchronisation
// calls it with an empty folder. It lives here, beside the scheduled copy, because both check
// their folder with the platform's owner-only folder rule.
void DoBackup(const QString &Pasta);
} // namespace DataBase
