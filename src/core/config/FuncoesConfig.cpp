/*
 * Keeps settings in two places: an ini text file of this computer, and rows of
 * Computadores_Configs in the connected database. The local functions share one TIniFile, made by
 * ConfigIniFile on first use for the default connection's database; it answers reads from memory
 * and rewrites the whole file at a change. The shared functions join section and name into one key
 * and go through store, which needs an open connection and learns the table's columns before
 * readRow or writeRow touch it. With no connection set up, local reads give empty, zero or false
 * and local writes do nothing, while shared calls stop in MyExcept.
 */
#include "core/config/FuncoesConfig.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace Funcoes {

// ---------------------------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName)
{
    // A file that is missing or cannot be opened leaves the object empty, so every read then gives
    // its default; the first write tries to create it.
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly)) return;
    IniSection *current = nullptr;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        // Tested before the "=" below, so a line such as "[a=b]" opens a section and is not read
        // as a key.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A header seen again, in whatever case, continues the section already held: keys
            // under a second "[Tela]" join those of the first "[TELA]", and the next save writes
            // one section.
            current = nullptr;
            for (IniSection &s : sections_)
                if (s.name.compare(name, Qt::CaseInsensitive) == 0) current = &s;
            if (!current) current = &sections_.emplaceBack(IniSection{name, {}});
            continue;
        }
        // The first "=" splits the line, so a value may hold more of them: "a=b=c" gives key "a"
        // and value "b=c". The key is trimmed, the value keeps its spaces. Lines before the first
        // section, comments and lines without a key are not kept, so the next save drops them from
        // the file.
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0 || trimmed.startsWith(u';')) continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty()) continue;
        // The first of two equal keys wins, as find would also stop there; later ones are left out
        // and vanish at the next save.
        bool known = false;
        for (auto &entry : current->entries)
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0) known = true;
        if (!known) current->entries.append({key, line.mid(eq + 1)});
    }
}

// Returns a pointer into the held entries, or null when the section or key is absent. It is good
// only until the next write or delete, which may move the entries; use it at once, as ReadString
// does.
const QString *TIniFile::find(const QString &section, const QString &key) const
{
    for (const IniSection &s : sections_) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const auto &entry : s.entries)
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0) return &entry.second;
    }
    return nullptr;
}

bool TIniFile::ValueExists(const QString &Section, const QString &Key) const { return find(Section, Key); }

QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    // The default stands in for an absent key only: a key written as "k=" exists and gives an
    // empty text.
    const QString *value = find(Section, Key);
    return value ? *value : Default;
}

void TIniFile::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    // A key with "=" or a line break, or a section with "]" or a line break, would be read
    // back as another key or section: refused before the file is touched.
    const auto breaks = [](const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); };
    // The same characters that the constructor treats specially at the start of a line are refused
    // here, since "[x]=1]" would come back as a section and ";x=1" as a comment.
    if (Key.trimmed().isEmpty() || Key.contains(u'=') || breaks(Key) || Key.trimmed().startsWith(u'[') || Key.trimmed().startsWith(u';'))
        MyExcept_Sorry(QStringLiteral("a chave '%1' não pode ser gravada no arquivo '%2': uma chave não pode ser vazia, "
                                      "ter '=' ou quebra de linha, nem começar com '[' ou ';'.")
                           .arg(QString(Key).replace(u'\n', u' ').replace(u'\r', u' '), fileName_));
    if (Section.trimmed().isEmpty() || Section.contains(u']') || breaks(Section))
        MyExcept_Sorry(QStringLiteral("a seção '%1' não pode ser gravada no arquivo '%2': uma seção não pode ser vazia, "
                                      "ter ']' ou quebra de linha.")
                           .arg(QString(Section).replace(u'\n', u' ').replace(u'\r', u' '), fileName_));
    QString value = Value;
    // A value takes one line of the file, so its breaks become spaces. "\r\n" goes first to give
    // one space: "a\r\nb" becomes "a b", where replacing the two characters separately would give
    // two.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    IniSection *section = nullptr;
    for (IniSection &s : sections_)
        if (s.name.compare(Section, Qt::CaseInsensitive) == 0) section = &s;
    if (!section) section = &sections_.emplaceBack(IniSection{Section.trimmed(), {}});
    for (auto &entry : section->entries) {
        if (entry.first.compare(Key, Qt::CaseInsensitive) == 0) {
            // An unchanged value costs no disk write. After a failed save the file lags behind the
            // memory, so even an equal value goes on to save and tries again.
            if (entry.second == value && !unsaved_) return;
            entry.second = value;
            save(Section, Key);
            return;
        }
    }
    section->entries.append({Key.trimmed(), value});
    save(Section, Key);
}

// An absent key leaves the file untouched. Removing the last key of a section keeps the section,
// and its bare header is still written.
void TIniFile::DeleteKey(const QString &Section, const QString &Key)
{
    for (IniSection &s : sections_) {
        if (s.name.compare(Section, Qt::CaseInsensitive) != 0) continue;
        for (qsizetype i = 0; i < s.entries.size(); ++i) {
            if (s.entries[i].first.compare(Key, Qt::CaseInsensitive) == 0) {
                s.entries.removeAt(i);
                save(Section, Key);
                return;
            }
        }
    }
}

// Writes all sections from memory; section and key serve only to name the change in the message.
// It is const yet updates unsaved_, which remembers that the memory holds something the file does
// not.
void TIniFile::save(const QString &section, const QString &key) const
{
    QString text;
    for (const IniSection &s : sections_) {
        if (!text.isEmpty()) text += u'\n';
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const auto &[key, value] : s.entries) text += key + u'=' + value + u'\n';
    }
    // Written whole through a temporary file: a crash never leaves half a file.
    QSaveFile file(fileName_);
    const QByteArray bytes = text.toUtf8();
    // flushed first: commit() does not tell a failure of the last buffered write
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit()) {
        unsaved_ = false;
        return;
    }
    // The file on disk keeps what it had. The driver's words go to the log; the operator is
    // told once, not at every column width a window saves while the disk stays full.
    qWarning("TIniFile: %s: %s", qPrintable(fileName_), qPrintable(file.errorString()));
    // The first failure sets the flag and shows the message; further failures find it set and
    // return silently. A save that succeeds clears it, so a later new failure is told again.
    if (std::exchange(unsaved_, true)) return;
    Erro(QStringLiteral("Desculpe, as configurações deste computador não puderam ser gravadas no arquivo '%1'.\n"
                        "A alteração de [%2] %3 vale só até o sistema ser fechado. Libere espaço no disco, ou confira se o "
                        "arquivo e a sua pasta podem ser gravados, e altere a configuração de novo.")
             .arg(QDir::toNativeSeparators(fileName_), section.trimmed(), key.trimmed()));
}

// ---------------------------------------------------------------------------------------------
// Local settings

namespace {

// The one open local settings file, owned here. ConfigIniFile fills it and CloseConfigIniFile
// empties it, which makes pointers handed out earlier invalid.
std::unique_ptr<TIniFile> g_configIni;

// The real number's text: the locale's decimal separator, no grouping, 15 digits.
QString floatText(double value) { return VarAsString(value); }

// Makes the folder with its missing parents; each folder made here is enterable by its
// owner only (settings name databases and servers). Folders that existed are left as they are.
bool makePrivateFolder(const QString &folder)
{
    // Climbs from the folder to its nearest existing parent before anything is made, since
    // afterwards new and old folders could not be told apart. With "/a" existing and "/a/b/c"
    // asked for, the list is "/a/b", "/a/b/c": outermost first.
    QStringList missing;
    for (QFileInfo f(QDir::cleanPath(QDir(folder).absolutePath())); !f.exists();
         f = QFileInfo(f.absolutePath())) {
        missing.prepend(f.absoluteFilePath());
        // The root is its own parent, so without this stop a root that does not exist would keep
        // the loop running forever.
        if (f.isRoot() || f.absolutePath() == f.absoluteFilePath()) break;
    }
    if (!QDir().mkpath(folder)) return false;
    for (const QString &made : missing) TornaPrivado(made);
    return true;
}

// Copies a file that must stay private: the copy takes the source's permissions otherwise.
bool copyPrivate(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite: when the target already exists it fails and the target stays
    // as it was.
    if (!QFile::copy(from, to)) return false;
    TornaPrivado(to);
    return true;
}

} // namespace

// Derives one file name per database, so that each keeps its own local settings. Server "SRV\BAR"
// with catalogue "Loja" gives "BAR.Loja.ini"; a data source "/dados/bar.db" without catalogue
// gives "bar.db.ini"; with neither, the executable's file name is used.
QString ConfigIniFileName(const QString &ConnectionString)
{
    QString server = StrParamValue(ConnectionString, QStringLiteral("Data Source")).trimmed();
    // "." means this computer; its host name replaces it before the path is cut.
    if (server == u'.') server = QSysInfo::machineHostName();
    // Keeps what follows the last slash of either kind, so no folder part enters the file name.
    // With no slash both searches give -1, and -1 + 1 = 0 keeps the whole text.
    server = server.mid(qMax(server.lastIndexOf(u'/'), server.lastIndexOf(u'\\')) + 1);
    const QString catalog = StrParamValue(ConnectionString, QStringLiteral("Initial Catalog")).trimmed();
    QString name = server;
    if (!catalog.isEmpty()) name += (name.isEmpty() ? QString() : QStringLiteral(".")) + catalog;
    if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return name + QStringLiteral(".ini");
}

// Chooses where a settings file lives. An existing copy in the user's folder wins; otherwise a
// writable file beside the executable is copied there once, and from then on changes to the one
// beside are not seen. The path beside is returned when the user's folder cannot be made or that
// copy fails. The returned path need not exist yet.
QString FileName(const QString &Name)
{
    // The user's configuration folder survives a restart, unlike the temporary folder.
    const QString folder = AdjustFolderTerm(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    const QString path = folder + Name;
    if (QFileInfo::exists(path)) return path;
    const QString beside = ArqSis(Name);
    if (!makePrivateFolder(folder)) return beside;
    const QFileInfo besideInfo(beside);
    if (besideInfo.isFile() && besideInfo.isWritable() && !copyPrivate(beside, path)) return beside;
    return path;
}

// Returns null while the default connection is missing or has no connection string, and does not
// remember that, so a later call succeeds once the string is set. The connection need not be open.
// Once made, the file stays in use even if the default connection changes, until
// CloseConfigIniFile. The caller does not own the pointer.
TIniFile *ConfigIniFile()
{
    if (g_configIni) return g_configIni.get();
    const TConnection *connection = TConnection::Default();
    if (!connection || connection->ConnectionString().trimmed().isEmpty()) return nullptr;
    const QString path = FileName(ConfigIniFileName(connection->ConnectionString()));
    if (!QFileInfo::exists(path)) {
        // A new database's settings start as a copy of the site's preferences.
        const QString preferences = FileName(QStringLiteral("Preferências.ini"));
        // A failed copy is not an error here: the check that follows finds the path still absent
        // and makes an empty file.
        if (QFileInfo(preferences).isFile()) copyPrivate(preferences, path);
    }
    if (!QFileInfo::exists(path)) {
        // Made now, owner-only, so that every later save (which keeps a file's permissions)
        // writes a private file whatever the umask.
        QFile created(path);
        // NewOnly makes the opening fail if the file has appeared since the check, so settings
        // written meanwhile by another process are not emptied.
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            created.close();
            TornaPrivado(path);
        }
    }
    g_configIni = std::make_unique<TIniFile>(path);
    return g_configIni.get();
}

void CloseConfigIniFile() { g_configIni.reset(); }

// The four readers give Default only when the file is available but lacks a usable value. Without
// a file they give empty, 0, false or 0.0, whatever Default says.
QString ReadLocalConfig(const QString &Section, const QString &Key, const QString &Default)
{
    const TIniFile *ini = ConfigIniFile();
    return ini ? ini->ReadString(Section, Key, Default) : QString();
}

int ReadLocalConfig(const QString &Section, const QString &Key, int Default)
{
    const TIniFile *ini = ConfigIniFile();
    if (!ini) return 0;
    bool ok = false;
    // The text must be a whole number once trimmed: " 12 " gives 12, while "12,5", "abc" or an
    // empty value gives Default.
    const int value = ini->ReadString(Section, Key, QString()).trimmed().toInt(&ok);
    return ok ? value : Default;
}

bool ReadLocalConfig(const QString &Section, const QString &Key, bool Default)
{
    const TIniFile *ini = ConfigIniFile();
    if (!ini) return false;
    bool ok = false;
    const int value = ini->ReadString(Section, Key, QString()).trimmed().toInt(&ok);
    // Any number except zero counts as true, so "2" is true; a word such as "true" is no number
    // and gives Default.
    return ok ? value != 0 : Default;
}

double ReadLocalConfig(const QString &Section, const QString &Key, double Default)
{
    const TIniFile *ini = ConfigIniFile();
    if (!ini) return 0.0;
    const QString text = ini->ReadString(Section, Key, QString()).trimmed();
    if (text.isEmpty()) return Default;
    try {
        return VarAsFloat(text);
    } catch (const EConvertError &) {
        return Default;
    }
}

// The other three overloads turn their value into text and end here. With DeleteEmpty an empty
// value removes the key, so the next read gives its default; without it the key stays with an
// empty value.
void WriteLocalConfig(const QString &Section, const QString &Key, const QString &Value, bool DeleteEmpty)
{
    TIniFile *ini = ConfigIniFile();
    if (!ini) return;
    if (DeleteEmpty && Value.isEmpty())
        ini->DeleteKey(Section, Key);
    else
        ini->WriteString(Section, Key, Value);
}

void WriteLocalConfig(const QString &Section, const QString &Key, int Value, bool DeleteZero)
{
    // Zero with DeleteZero becomes an empty text, which the text overload takes as a removal;
    // without DeleteZero a plain "0" is stored.
    WriteLocalConfig(Section, Key, DeleteZero && Value == 0 ? QString() : QString::number(Value), DeleteZero);
}

void WriteLocalConfig(const QString &Section, const QString &Key, bool Value, bool)
{
    // The last argument is ignored: false is stored as "0" and never removes the key, so a setting
    // whose default is true can still be turned off.
    WriteLocalConfig(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"), false);
}

void WriteLocalConfig(const QString &Section, const QString &Key, double Value, bool DeleteZero)
{
    WriteLocalConfig(Section, Key, DeleteZero && Value == 0 ? QString() : floatText(Value), DeleteZero);
}

// ---------------------------------------------------------------------------------------------
// Shared settings

namespace {

// What the store learnt of the default connection's database on first use there.
struct SharedStore {
    // Only compared with the current default connection, never followed, so it may outlive the
    // object. The connection string is compared too, because the same object can be pointed at
    // another database.
    const TConnection *connection = nullptr;
    QString connectionString;
    bool hasStatus = false;
    // These two sizes, in characters, hold when the database reports no size for the column.
    int stringSize = 255;
    int keySize = 120;
};
SharedStore g_store;

const QString kSelect = QStringLiteral("SELECT * FROM Computadores_Configs WHERE (Computador = :Cm) AND (Chave = :Ch)");

// The key begins with a separator: section "A" and name "B" give "\A\B". Both separators count
// towards the key's size limit.
QString keyOf(const QString &section, const QString &name) { return u'\\' + section + u'\\' + name; }

// The open default connection; on the first use of a database, its all-computers row is
// ensured and the columns of the settings table are learnt.
TConnection &store(const QString &key)
{
    // Every shared read and write passes here, and the values in g_store are right for the current
    // database only after this call. The key serves just to name the setting in the message.
    // MyExcept must not return, as the next line uses c.
    TConnection *c = TConnection::Default();
    if (!c || !c->Connected())
        MyExcept(QStringLiteral("Aplicação não conectada\r\n\r\nChave requerida '%1'.").arg(key));
    if (g_store.connection == c && g_store.connectionString == c->ConnectionString()) return *c;

    const TSqlRows general = c->Select(QStringLiteral("SELECT Código FROM Computadores WHERE Código = 0"));
    if (general.rows.isEmpty()) {
        // Another workstation may create it at the same moment: its row serves as well.
        const TDateTime now = TDateTime::now();
        c->Execute(QStringLiteral("INSERT INTO Computadores (Código, Descrição, DataDaInclusão, DataDeEdição, Ativo, "
                                  "Status, Computador) VALUES (0, '(GERAL)', :Dt, :Dt, 1, 0, '...') "
                                  "ON CONFLICT DO NOTHING"),
                   {QVariant::fromValue(now)});
    }
    // Run for the description of its columns; whether a row comes back does not matter.
    const TSqlRows shape = c->Select(kSelect, {0, QString()});
    SharedStore learnt{c, c->ConnectionString(), shape.indexOf(QStringLiteral("Status")) >= 0, 255, 120};
    if (const int i = shape.indexOf(QStringLiteral("ValorString")); i >= 0 && shape.columns[i].size > 0)
        learnt.stringSize = shape.columns[i].size;
    if (const int i = shape.indexOf(QStringLiteral("Chave")); i >= 0 && shape.columns[i].size > 0)
        learnt.keySize = shape.columns[i].size;
    // Stored only after all the queries have succeeded: an exception above leaves the old record
    // in place, and the next call learns again.
    g_store = learnt;
    return *c;
}

// The value columns of the row of Computer and Key; false when there is no row.
bool readRow(int computer, const QString &key, QVariant &string, QVariant &real, QVariant &memo)
{
    // When there is no row the three outputs are left unchanged; a column the table lacks is given
    // as null.
    const TSqlRows rows = QryComputer_Configs(computer, key);
    if (rows.rows.isEmpty()) return false;
    const auto &row = rows.rows.first();
    const auto column = [&](const char *name) {
        const int i = rows.indexOf(QString::fromLatin1(name));
        return i >= 0 ? row[i] : VarNull();
    };
    string = column("ValorString");
    real = column("ValorReal");
    memo = column("ValorMemo");
    return true;
}

// Deletes the row, or writes it (inserting when missing) with the given value columns; the
// other value columns and ValorBytes are cleared. One statement: two workstations writing the
// same new key both succeed, the last write winning.
void writeRow(int computer, const QString &key, bool remove, const QVariant &string, const QVariant &memo,
              const QVariant &real)
{
    // Comes before the size check because it sets keySize for this database. The length counts
    // code points, so a character held as a surrogate pair counts once, and a key that is too long
    // is refused for a removal as well.
    TConnection &c = store(key);
    // One limit on both engines: PostgreSQL refuses a longer key, SQLite would keep it whole.
    if (const qsizetype size = key.toUcs4().size(); size > g_store.keySize)
        MyExcept_Sorry(QStringLiteral("a chave de configuração '%1' tem %2 caracteres e o máximo é %3.")
                           .arg(key)
                           .arg(size)
                           .arg(g_store.keySize));
    if (remove) {
        c.Execute(QStringLiteral("DELETE FROM Computadores_Configs WHERE (Computador = :Cm) AND (Chave = :Ch)"),
                  {computer, key});
        return;
    }
    const QString status = g_store.hasStatus ? QStringLiteral(", Status") : QString();
    const QString statusValue = g_store.hasStatus ? QStringLiteral(", 0") : QString();
    // An empty value is written as the word NULL in the statement and then has no parameter, so
    // this test and the one that fills the list below must agree.
    const auto value = [](const QVariant &v, const char *param) {
        return VarIsNullOrEmpty(v) ? QStringLiteral("NULL") : QString::fromLatin1(param);
    };
    const QString sql =
        QStringLiteral("INSERT INTO Computadores_Configs (Computador, Chave, DataDeEdição, ValorString, ValorReal, "
                       "ValorMemo, ValorBytes%1) VALUES (:Cm, :Ch, :Dt, %2, %3, %4, NULL%5) "
                       "ON CONFLICT (Computador, Chave) DO UPDATE SET DataDeEdição = excluded.DataDeEdição, "
                       "ValorString = excluded.ValorString, ValorReal = excluded.ValorReal, "
                       "ValorMemo = excluded.ValorMemo, ValorBytes = NULL")
            .arg(status, value(string, ":Vs"), value(real, ":Vr"), value(memo, ":Vm"), statusValue);
    QVariantList params{computer, key, QVariant::fromValue(TDateTime::now())};
    // The order follows the placeholders in the statement: string, real, memo, although the
    // function takes memo before real. With only a real value the list is computer, key, date,
    // real.
    for (const QVariant &v : {string, real, memo})
        if (!VarIsNullOrEmpty(v)) params << v;
    c.Execute(sql, params);
}

// A null counts as 0. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int wholeNumber(const QVariant &real)
{
    const double value = VarIsNullOrEmpty(real) ? 0.0 : VarAsFloat(real);
    const double rounded = std::nearbyint(value);   // the default rounding: halves to even
    // Checked before the cast, because converting a double outside the range of int is undefined.
    // Written as a negation so that NaN, for which both comparisons are false, is refused too.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(floatText(value)));
    return int(rounded);
}

} // namespace

int ComputadorDefault()
{
    // The answer is constant; the call is made for its effect, ensuring that row 0 exists in
    // Computadores, and it fails when there is no connection.
    store(QString());
    return 0;
}

TSqlRows QryComputer_Configs(int Computer, const QString &Key)
{
    return store(Key).Select(kSelect, {Computer, Key});
}

// Default is for a missing row only. In a row that exists the first text that is not empty wins,
// ValorString before ValorMemo; then a number is given as text, so a setting written as a number
// can be read here. A row with nothing in it gives an empty text.
QString ReadSystemConfig(int Computer, const QString &Section, const QString &Name, const QString &Default)
{
    QVariant string, real, memo;
    if (!readRow(Computer, keyOf(Section, Name), string, real, memo)) return Default;
    for (const QVariant &v : {string, memo}) {
        const QString text = VarIsNullOrEmpty(v) ? QString() : v.toString();
        if (!text.isEmpty()) return text;
    }
    return VarIsNullOrEmpty(real) ? QString() : floatText(VarAsFloat(real));
}

int ReadSystemConfig(int Computer, const QString &Section, const QString &Name, int Default)
{
    QVariant string, real, memo;
    // Looks at ValorReal alone: a row that was written as text gives 0, not Default and not the
    // number its text may hold.
    return readRow(Computer, keyOf(Section, Name), string, real, memo) ? wholeNumber(real) : Default;
}

bool ReadSystemConfig(int Computer, const QString &Section, const QString &Name, bool Default)
{
    QVariant string, real, memo;
    // Only 1, after rounding, is true: a stored 2 is false here, whereas the local reader takes
    // any number but zero as true.
    return readRow(Computer, keyOf(Section, Name), string, real, memo) ? wholeNumber(real) == 1 : Default;
}

double ReadSystemConfig(int Computer, const QString &Section, const QString &Name, double Default)
{
    QVariant string, real, memo;
    if (!readRow(Computer, keyOf(Section, Name), string, real, memo)) return Default;
    return VarIsNullOrEmpty(real) ? 0.0 : VarAsFloat(real);
}

void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, const QString &Value,
                       bool DeleteIfEmpty)
{
    const QString key = keyOf(Section, Name);
    // Needed before the column is chosen, since stringSize may still describe another database or
    // be the initial 255.
    store(key);   // learns the size of ValorString
    QVariant string, memo;
    // Sizes count characters, as the server does.
    if (!Value.isEmpty()) (Value.toUcs4().size() > g_store.stringSize ? memo : string) = Value;
    writeRow(Computer, key, DeleteIfEmpty && Value.isEmpty(), string, memo, VarNull());
}

void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, int Value, bool DeleteIfZero)
{
    // Passing through double loses nothing, since a double holds every 32-bit integer exactly; the
    // integer and bool forms thus share the ValorReal column.
    WriteSystemConfig(Computer, Section, Name, double(Value), DeleteIfZero);
}

void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, bool Value, bool DeleteIfFalse)
{
    WriteSystemConfig(Computer, Section, Name, Value ? 1.0 : 0.0, DeleteIfFalse);
}

void WriteSystemConfig(int Computer, const QString &Section, const QString &Name, double Value, bool DeleteIfZero)
{
    // Both text columns are passed as null, so a text stored earlier under this key is cleared and
    // cannot hide the number from the text reader.
    writeRow(Computer, keyOf(Section, Name), DeleteIfZero && Value == 0, VarNull(), VarNull(), Value);
}

void InstallSharedSettingsReader()
{
    // The function handed over reads the general row, computer 0, and gives an empty text when the
    // setting is absent. It looks up the connection at each call, so it can be installed before
    // connecting but not used until then.
    SetSharedSettingReader([](const QString &section, const QString &name) {
        return ReadSystemConfig(0, section, name, QString());
    });
}

} // namespace Funcoes
