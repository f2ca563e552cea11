#pragma once
// Funcoes: local settings (an ini file of this workstation for one database) and the shared
// settings store (table Computadores_Configs, computer 0 standing for all computers).

#include "core/db/Conexao.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace Funcoes {

// ---------------------------------------------------------------------------------------------
// Ini files: "[Section]" lines and "Key=Value" lines, UTF-8. Sections and keys are found
// ignoring case; every change is written to disk at once. A missing or unreadable file reads
// as empty. A write that fails (a full disk, a file or folder this user cannot write) stops
// nothing, since settings are a convenience: the change is kept for the run and the operator
// is told once, in an error box, that it could not be written; the next change tries again.

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }
    bool ValueExists(const QString &Section, const QString &Key) const;
    QString ReadString(const QString &Section, const QString &Key, const QString &Default) const;
    // Line breaks in Value become blanks: a value is one line of the file.
    void WriteString(const QString &Section, const QString &Key, const QString &Value);
    void DeleteKey(const QString &Section, const QString &Key);

private:
    struct IniSection {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    const QString *find(const QString &section, const QString &key) const;
    void save(const QString &section, const QString &key) const;

    QString fileName_;
    QList<IniSection> sections_;
    mutable bool unsaved_ = false;   // the last write failed (and was told)
};

// ---------------------------------------------------------------------------------------------
// Local settings

// The local settings file of the default connection, opened on first call and kept for the
// run; nullptr while the default connection has no connection string. A new file is made
// readable and writable by its owner only (0600): it names the database and its server.
TIniFile *ConfigIniFile();
// Frees the local settings file (module end); the next ConfigIniFile opens it again.
void CloseConfigIniFile();
// The name of the local settings file for a connection string: the server part (the last
// path component of Data Source, "." meaning this computer) and Initial Catalog joined by a
// point, plus ".ini"; the executable's file name stands in for both when both are empty.
QString ConfigIniFileName(const QString &ConnectionString);
// The path of Name in this user's settings folder, preparing it: the folder is created, and
// a writable file of that name beside the executable is copied in (never overwriting) as
// its starting point. Falls back to the path beside the executable when the folder or the
// copy fails. Folders made here are enterable by their owner only (0700), copies are the
// owner's only (0600).
QString FileName(const QString &Name);

// Readers answer Default when the key is absent (or does not hold the type asked for), and
// the zero value (empty, 0, false, 0.0) when there is no local settings file.
QString ReadLocalConfig(const QString &Section, const QString &Key, const QString &Default);
inline QString ReadLocalConfig(const QString &Section, const QString &Key, const char *Default)
{
    return ReadLocalConfig(Section, Key, QString::fromUtf8(Default));
}
int ReadLocalConfig(const QString &Section, const QString &Key, int Default);
bool ReadLocalConfig(const QString &Section, const QString &Key, bool Default);   // non-zero is true
double ReadLocalConfig(const QString &Section, const QString &Key, double Default);

// Writers do nothing when there is no local settings file.
void WriteLocalConfig(const QString &Section, const QString &Key, const QString &Value,
                      bool DeleteEmpty = false);
inline void WriteLocalConfig(const QString &Section, const QString &Key, const char *Value,
                             bool DeleteEmpty = false)
{
    WriteLocalConfig(Section, Key, QString::fromUtf8(Value), DeleteEmpty);
}
void WriteLocalConfig(const QString &Section, const QString &Key, int Value, bool DeleteZero = false);
// Always writes "1" or "0"; the flag is accepted for symmetry only.
void WriteLocalConfig(const QString &Section, const QString &Key, bool Value, bool Ignored = false);
void WriteLocalConfig(const QString &Section, const QString &Key, double Value, bool DeleteZero = false);

// ---------------------------------------------------------------------------------------------
// Shared settings: one row of Computadores_Configs per computer and key ("\Section\Name").
// Text lives in ValorString, or in ValorMemo when longer than ValorString holds; numbers and
// Booleans (1/0) in ValorReal. Readers never fall back from a computer's row to computer 0's.
// Every call needs the default connection open; the first call on a database ensures the
// all-computers row of Computadores. Failures of the database pass to the caller.

// 0: the code of the all-computers row, after ensuring that row.
int ComputadorDefault();
// The row (none or one) of Computer and Key, with every column of the table.
TSqlRows QryComputer_Configs(int Computer, const QString &Key);

// Text: the first non-empty of ValorString, ValorMemo and ValorReal (as text); Default when
// there is no row.
QString ReadSystemConfig(int Computer, const QString &Section, const QString &Name, const QString &Default);
inline QString ReadSystemConfig(int Computer, const QString &Section, const QString &Name, const char *Default)
{
    return ReadSystemConfig(Computer, Section, Name, QString::fromUtf8(Default));
}
// ValorReal rounded to the nearest whole number (halves to even); Default when there is no row.
int ReadSystemConfig(int Computer, const QString &Section, const QString &Name, int Default);
// True when ValorReal rounds to 1; Default when there is no row.
bool ReadSystemConfig(int Computer, const QString &Section, const QString &Name, bool Default);
double ReadSystemConfig(int Computer, const QString &Section, const QString &Name, double Default);

// Writes (inserting the row when missing) and stamps DataDeEdição; with the Delete flag, an
// empty text, a zero or False removes the row instead.
void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, const QString &Value,
                       bool DeleteIfEmpty = false);
inline void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, const char *Value,
                              bool DeleteIfEmpty = false)
{
    WriteSystemConfig(Computer, Section, Name, QString::fromUtf8(Value), DeleteIfEmpty);
}
void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, int Value,
                       bool DeleteIfZero = false);
void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, bool Value,
                       bool DeleteIfFalse = false);
void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, double Value,
                       bool DeleteIfZero = false);

// Lets the configurable words (Nomenclatura2) read section NOMENCLATURAS of computer 0.
void InstallSharedSettingsReader();

} // namespace Funcoes
#include "core/config/FuncoesConfigCache.h"
