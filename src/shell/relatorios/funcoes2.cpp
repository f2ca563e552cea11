/*
 * Reads report settings from INI files and runs look-up queries that must not change the database.
 * A statement passes two barriers: SomenteConsulta() judges its text, and TConexaoLeitura runs it
 * on a connection of its own that is switched to read-only on SQLite and PostgreSQL.
 * TConexaoLeitura::Select() joins the two and throws when the text is refused. fnQrLookUpValue()
 * builds on it but swallows Exception, leaving the caller's value as it was.
 */
#include "shell/relatorios/funcoes2.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "shell/T_dm.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

namespace funcoes2 {

namespace {

// Opens the file anew on each call, so a changed setting is seen without a restart; a missing key
// gives an empty string.
QString leSystemIni(const QString &section, const QString &key)
{
    return Funcoes::TIniFile(T_dm::SystemIniFile()).ReadString(section, key, QString());
}

} // namespace

// Gives an empty string for a blank setting as well as for a folder that does not exist, so
// callers need one test for both. fnGetPathReports() reads the same key without these checks.
QString ReportsPath()
{
    const QString folder = leSystemIni(QStringLiteral("Reports"), QStringLiteral("ReportsPath")).trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
    return Funcoes::AdjustFolderTerm(folder);
}

QString fnGetStrConnect()
{
    return leSystemIni(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"));
}

QString fnGetPathReports()
{
    return Funcoes::AdjustFolderTerm(leSystemIni(QStringLiteral("Reports"), QStringLiteral("ReportsPath")));
}

QString ArqSis(const QString &Name) { return Funcoes::ArqSis(Name); }

// Value is assigned only when a row and the wanted column are found, so the caller puts its
// default there beforehand. Each call opens a connection of its own.
void fnQrLookUpValue(TConnection *Connection, const QString &Statement, const QString &FieldName, QVariant &Value)
{
    if (!Connection) return;
    try {
        TConexaoLeitura leitura(*Connection);
        const TSqlRows rows = leitura.Select(Statement);
        if (rows.rows.isEmpty() || rows.columns.isEmpty()) return;
        // Without a field name the first column answers; a name the result does not have gives a
        // negative index and leaves Value alone.
        const int column = FieldName.isEmpty() ? 0 : rows.indexOf(FieldName.trimmed());
        if (column < 0) return;
        Value = rows.rows.first().value(column);
    } catch (const Exception &) {
        // The caller keeps its default: a look-up that cannot answer is not an error here.
    }
}

// The type of Default decides how the text is read, and Default is also the answer when the key is
// missing or its text does not convert. With a Default of 10, "25" gives 25 and "abc" gives 10.
void ReadIniFile(const QString &FileName, const QString &Section, const QString &Key, QVariant &Value,
                 const QVariant &Default)
{
    const QMetaType type = Default.metaType();
    enum { Inteiro, Real, Logico, Texto } kind;
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::Int: kind = Inteiro; break;
    case QMetaType::Float:
    case QMetaType::Double: kind = Real; break;
    case QMetaType::Bool: kind = Logico; break;
    case QMetaType::QString: kind = Texto; break;
    default:
        // The id of a registered type is not a compile-time constant, so Currency cannot be a case
        // label. Its value comes back as a double.
        if (type == QMetaType::fromType<Currency>()) {
            kind = Real;
            break;
        }
        // Thrown before the file is looked at, so an unsupported Default fails whether or not the
        // key exists.
        throw Exception(QStringLiteral("Unknow variant type"));
    }

    const Funcoes::TIniFile ini(FileName);
    if (!ini.ValueExists(Section, Key)) {
        Value = Default;
        return;
    }
    const QString text = ini.ReadString(Section, Key, QString());
    bool ok = false;
    switch (kind) {
    case Inteiro: {
        const int n = text.trimmed().toInt(&ok);
        if (!ok) { Value = Default; return; }
        Value = type.id() == QMetaType::Short ? QVariant::fromValue(short(n)) : QVariant(n);
        // Text outside the range of short falls back to Default: 40000 wraps to -25536 in the
        // cast, which no longer equals n.
        if (type.id() == QMetaType::Short && short(n) != n) Value = Default;
        return;
    }
    case Real: {
        // Written by hand on a Brazilian machine ("1,5") or by a program ("1.5").
        double d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text.trimmed(), &ok);
        // Reached only when the Brazilian reading fails: "1.5" does, as the dot separates
        // thousands there, while "1.500" is already accepted as 1500.
        if (!ok) d = QLocale::c().toDouble(text.trimmed(), &ok);
        Value = ok ? QVariant(d) : Default;
        return;
    }
    case Logico: {
        // Only whole numbers count: "0" is false, "2" is true, and a word such as "true" gives
        // Default.
        const int n = text.trimmed().toInt(&ok);
        Value = ok ? QVariant(n != 0) : Default;
        return;
    }
    case Texto: Value = text; return;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// Skips blanks and comments from i; false on a comment that never ends.
bool pulaBrancos(const QString &s, qsizetype &i)
{
    const qsizetype n = s.size();
    for (;;) {
        while (i < n && s[i].isSpace()) ++i;
        if (i + 1 < n && s[i] == u'-' && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
        } else if (i + 1 < n && s[i] == u'/' && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) return false;
            i = end + 2;
        } else {
            return true;
        }
    }
}

} // namespace

// Accepts one statement whose first word, after blanks, comments and opening parentheses, is
// SELECT or WITH. "(SELECT 1);" passes, while "SELECT 1; DELETE FROM x" fails at the text after
// the semicolon. Empty text fails because it has no first word. What follows WITH is not examined,
// so refusing a write there is left to the read-only connection.
bool SomenteConsulta(const QString &Statement)
{
    const QString &s = Statement;
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (;;) {
        if (!pulaBrancos(s, i)) return false;
        if (i < n && s[i] == u'(') { ++i; continue; }
        break;
    }
    qsizetype end = i;
    while (end < n && s[end].isLetter()) ++end;
    const QStringView first = QStringView(s).mid(i, end - i);
    if (first.compare(u"SELECT", Qt::CaseInsensitive) != 0 && first.compare(u"WITH", Qt::CaseInsensitive) != 0)
        return false;
    // Walks the rest only to find a semicolon that really ends the statement; those inside quotes
    // and comments are stepped over.
    for (i = end; i < n;) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote stands for itself and the scan goes on inside the literal.
            qsizetype close = i + 1;
            for (;;) {
                close = s.indexOf(c, close);
                if (close < 0) return false;
                if (close + 1 < n && s[close + 1] == c) { close += 2; continue; }
                break;
            }
            i = close + 1;
        } else if (c == u'-' || c == u'/') {
            const qsizetype before = i;
            if (!pulaBrancos(s, i)) return false;
            // A lone minus or slash, as in "a-b", starts no comment and leaves i where it was;
            // without this step the loop would never end.
            if (i == before) ++i;
        } else if (c == u';') {
            ++i;
            if (!pulaBrancos(s, i)) return false;
            // Only blanks and comments may follow the semicolon, so even "SELECT 1;;" is refused.
            return i == n;
        } else {
            ++i;
        }
    }
    return true;
}

// Opens a second connection from the same connection string, so the read-only setting does not
// touch the session of base.
TConexaoLeitura::TConexaoLeitura(const TConnection &base)
    : connection_(std::make_unique<TConnection>(base.ConnectionString()))
{
    connection_->Open();
    if (connection_->Provider() == prSQLite)
        connection_->Execute(QStringLiteral("PRAGMA query_only = ON"));
    else if (connection_->Provider() == prPostgreSQL)
        connection_->Execute(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
}

TConexaoLeitura::~TConexaoLeitura() = default;

// On PostgreSQL the work runs in a transaction that is rolled back even on success, since reading
// leaves nothing to keep.
void TConexaoLeitura::Le(const std::function<void()> &work)
{
    TConnection &c = *connection_;
    // SQLite: query_only holds for the connection and no statement that reads can lift it;
    // a transaction there would take the write lock (BEGIN IMMEDIATE) for nothing.
    if (c.Provider() != prPostgreSQL) return work();
    c.BeginTransaction();
    try {
        c.Execute(QStringLiteral("SET TRANSACTION READ ONLY"));
        work();
    } catch (...) {
        // A failing rollback is ignored so that the rethrow below still delivers the error that
        // work() raised.
        try { c.Rollback(); } catch (const Exception &) {}
        throw;
    }
    c.Rollback();
}

// The text is judged before the connection is touched. Rows are filled inside Le() and returned
// after its transaction has ended.
TSqlRows TConexaoLeitura::Select(const QString &Statement)
{
    if (!SomenteConsulta(Statement))
        throw EDatabaseError(QStringLiteral("Desculpe, aqui só se aceita uma consulta (SELECT) de cada vez, "
                                            "nunca um comando que altere o banco de dados. Corrija o comando "
                                            "e tente de novo."),
                             EDatabaseError::Other, Statement);
    TSqlRows rows;
    Le([&] { rows = connection_->Select(Statement); });
    return rows;
}

} // namespace funcoes2
