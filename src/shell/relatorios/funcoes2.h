#pragma once
// funcoes2: what the report manager and its editors read from System.ini (the folder of the
// report files, the connection string), a one-value query, a typed ini reader, and the
// read-only second connection every statement a report definition brings runs on.
//
// System.ini is the one the program uses (T_dm::SystemIniFile), not a file of the current
// folder. Folder results end with "/".

#include "core/db/Conexao.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>
#include <memory>

namespace funcoes2 {

// [Reports] ReportsPath, trimmed, with a trailing "/"; empty when it does not name an
// existing folder.
QString ReportsPath();
// [ADOConnection] ConnectionString as stored.
QString fnGetStrConnect();
// [Reports] ReportsPath as stored (not trimmed, not checked) with "/" appended when it does
// not end with one: an empty or missing value gives "/".
QString fnGetPathReports();
// The executable's folder, with its trailing separator, followed by Name.
QString ArqSis(const QString &Name);

// Runs Statement (one SELECT, or WITH ... SELECT) read-only on a second connection to the
// database of Connection. When it returns a row, Value := FieldName of the first row (the
// first column when FieldName is empty). No row, a refused or failing statement, a missing
// field or connection: Value stays as it was and nothing is shown.
void fnQrLookUpValue(TConnection *Connection, const QString &Statement, const QString &FieldName, QVariant &Value);

// Reads Key of Section of the ini file FileName (read anew on each call) with the type of
// Default: short or int read an integer; float, double or Currency a double; bool an integer
// where anything but 0 is true; QString a text. A missing key, or a value that does not read
// as that type, gives Default. A Default of any other type (a wide-character std::wstring, a
// 64-bit integer, ...) raises Exception "Unknow variant type".
void ReadIniFile(const QString &FileName, const QString &Section, const QString &Key, QVariant &Value,
                 const QVariant &Default);

// One statement that can only read: its first word (after blanks and comments) is SELECT or
// WITH, and no ";" outside quotes and comments is followed by more text. The read-only
// transaction is what really forbids writes; this refuses the obvious before it runs.
bool SomenteConsulta(const QString &Statement);

// A second connection on the database of another, that cannot write: SQLite with
// PRAGMA query_only, PostgreSQL with read-only session characteristics; and Le runs work in a
// transaction declared READ ONLY and rolls it back, so that even a statement that changed the
// session's defaults cannot write.
class TConexaoLeitura {
public:
    // Opens it on the database of base (its connection string); raises EDatabaseError.
    explicit TConexaoLeitura(const TConnection &base);
    ~TConexaoLeitura();
    TConexaoLeitura(const TConexaoLeitura &) = delete;
    TConexaoLeitura &operator=(const TConexaoLeitura &) = delete;

    // For the datasets that read through it; only inside Le.
    TConnection *Connection() const { return connection_.get(); }
    // Runs work inside a read-only transaction, undone afterwards whatever happens.
    void Le(const std::function<void()> &work);
    // Le of one statement, refused (EDatabaseError) unless SomenteConsulta.
    TSqlRows Select(const QString &Statement);

private:
    std::unique_ptr<TConnection> connection_;
};

} // namespace funcoes2
