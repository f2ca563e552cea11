// DataBase: the temporary database and the SQL trace.

#include "core/db/DataBaseTemp.h"

#include "core/config/FuncoesArquivos.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTime>
#include <QtGui/QGuiApplication>

#include <memory>

namespace DataBase {

namespace {

const QString kCannotCreateTemp = QStringLiteral("Desculpe, não é possível criar o banco de dados temporário em \"%1\": %2");

// While g_temporary is set, g_temporaryFile holds the absolute path of its database file.
// CloseTemporaryConnection needs that path after the connection is gone, so it is kept apart from
// it.
std::unique_ptr<TConnection> g_temporary;
QString g_temporaryFile;
std::function<bool()> g_tracePolicy;

// False while no policy is installed; otherwise the policy is asked again on each call, so a
// change of user takes effect at the next statement.
bool traceAllowed() { return g_tracePolicy && g_tracePolicy(); }

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The end of a quoted text that starts at `open` (doubled quotes stay inside; with
// backslashes, a backslash escapes the next character).
qsizetype quotedEnd(const QString &s, qsizetype open, bool backslashes)
{
    // Returns the index just past the closing quote. For 'it''s' opened at 0, the pair at 3 and 4
    // is stepped over and the quote at 6 ends it, giving 7. A text that is never closed runs to
    // the end of the string, so its remainder is masked too.
    const QChar quote = s[open];
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        if (backslashes && s[i] == u'\\') {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) ++i;
            else return i + 1;
        }
    }
    return s.size();
}

} // namespace

// =============================================================================================
// Temporary database

TConnection *TemporaryConnection()
{
    if (g_temporary) return g_temporary.get();
    const QString folder = Funcoes::TempPath();
    // A new file of its own (mode 0600): never one another user, program or run could hold.
    QTemporaryFile file(folder + QStringLiteral("TempDB-XXXXXX.sqlite"));
    // The file must outlive this local object, because the connection opens it by name afterwards.
    // CloseTemporaryConnection deletes it.
    file.setAutoRemove(false);
    if (!file.open())
        throw EDatabaseError(kCannotCreateTemp.arg(QDir::toNativeSeparators(folder), file.errorString()),
                             EDatabaseError::ConnectionFailure);
    g_temporaryFile = QFileInfo(file.fileName()).absoluteFilePath();
    file.close();
    g_temporary = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + g_temporaryFile);
    g_temporary->setObjectName(QStringLiteral("cnTemporario"));
    // Closed while the application still exists: a Qt connection outliving it crashes at exit.
    static bool cleanupRegistered = false;
    // The flag keeps repeated close and reopen cycles from registering the routine twice. Without
    // an application object nothing is registered, and a later creation tries again.
    if (!cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(CloseTemporaryConnection);
        cleanupRegistered = true;
    }
    return g_temporary.get();
}

void CloseTemporaryConnection()
{
    // Makes a second call harmless, such as an explicit close followed by the post routine.
    if (!g_temporary) return;
    // The connection goes first: a file still open cannot be deleted on Windows, and SQLite may
    // still be using its side files.
    g_temporary.reset();
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(g_temporaryFile + QLatin1String(suffix));
    g_temporaryFile.clear();
}

// =============================================================================================
// SQL trace

QString SqlTraceFileName(const QDate &date)
{
    return Funcoes::AdjustFolderTerm(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
           + QStringLiteral("~zq") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".stc");
}

// A single pass from left to right in which each branch consumes one token and moves i past it.
// The order of the branches matters: quotes and comments are recognised before numbers and names,
// so their contents are never read as separate tokens. For example, where id = 42 and nome = 'Ana'
// becomes where id = ? and nome = '?'.
QString MaskSqlLiterals(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            // PostgreSQL's E'...' text takes backslash escapes
            const bool escapes = c == u'\'' && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e')
                                 && (i < 2 || !isNameChar(sql[i - 2]));
            out += c + QStringLiteral("?") + c;
            // The E of an E'...' text was already copied by the name branch. It counts as a prefix
            // only when it stands alone: in nameE'...' a backslash is an ordinary character.
            i = quotedEnd(sql, i, escapes);
        } else if (c == u'$' && (next == u'$' || next.isLetter() || next == u'_')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            // Here j is at the first character after the tag name, so $$ works as an empty tag.
            // $fn$select 1$fn$ becomes '?', and without a closing tag everything to the end is
            // masked.
            if (j < n && sql[j] == u'$') {   // $tag$ ... $tag$
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype close = sql.indexOf(tag, j + 1);
                out += QStringLiteral("'?'");
                i = close < 0 ? n : close + tag.size();
            } else {
                // Not a dollar quote: only the $ is copied, and the name after it is handled on
                // the next pass.
                out += c;
                ++i;
            }
        } else if (c == u'-' && next == u'-') {
            // Comments are copied whole so that an apostrophe inside one does not open a quoted
            // text and swallow the SQL after it. The line break is left for the next pass.
            const qsizetype eol = sql.indexOf(u'\n', i);
            const qsizetype end = eol < 0 ? n : eol;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            // a number: digits, decimals and an exponent
            qsizetype j = i;
            while (j < n && (sql[j].isDigit() || sql[j] == u'.')) ++j;
            // The exponent is taken only when a digit follows it. 1.5e-3 is consumed whole and
            // gives a single ?, while in 12e the letter is left to the name branch, giving ?e.
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit()) ++k;
                    j = k;
                }
            }
            out += u'?';
            i = j;
        } else if (isNameChar(c)) {
            // names (and the digits inside them) as written
            qsizetype j = i;
            while (j < n && isNameChar(sql[j])) ++j;
            // Since digits were tested earlier, a name here starts with a letter or underscore.
            // Taking it whole keeps col1 from turning into col?.
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void SetSqlTracePolicy(std::function<bool()> isAuthenticatedAdmin) { g_tracePolicy = std::move(isAuthenticatedAdmin); }

bool SqlTraceWanted(Qt::KeyboardModifiers modifiers)
{
    // Both keys are required, but other modifiers held with them do not matter.
    return traceAllowed() && modifiers.testFlag(Qt::ShiftModifier) && modifiers.testFlag(Qt::ControlModifier);
}

void TraceSql(const QString &sql)
{
    // The name is worked out for each statement, so a trace that runs past midnight continues in
    // the next day's file. The policy and keys are not checked here; the caller does that.
    const QString name = SqlTraceFileName();
    // Opening a file does not create its folder, which may not exist yet on a first run.
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(name);
    // Appended, not rewritten: two programs tracing at once keep each other's lines.
    if (!file.open(QIODevice::Append, ownerOnly)) return;
    // The permissions passed to open apply only when it creates the file, so an existing one is
    // narrowed here before anything is written.
    if (file.permissions() != ownerOnly) file.setPermissions(ownerOnly);   // a file made by hand
    QString text = MaskSqlLiterals(sql);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The time, the statement and the final line break go out in one write call, which helps keep
    // an entry together when another program appends to the same file.
    file.write((u'[' + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral("]\n") + text
                + u'\n').toUtf8());
}

void InstallSqlTrace(bool install)
{
    if (!install) {
        // An empty function takes the hook off.
        TConnection::SetStatementTrace({});
        return;
    }
    TConnection::SetStatementTrace([](const QString &sql) {
        // The user first: asking the window system for the keys costs a round trip.
        if (!traceAllowed()) return;
        // The keys are read as they are at this moment, not as of the last event processed.
        // Without a GUI application there is no keyboard to ask, so no modifier counts as held and
        // nothing is traced.
        const Qt::KeyboardModifiers held = qGuiApp ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier;
        if (SqlTraceWanted(held)) TraceSql(sql);
    });
}

} // namespace DataBase
