#pragma once
// A database test on the whole schema of the program, as the schema source describes it, with
// the server functions in place: for tests of code that reads and writes the business tables.
// Local settings go to a private folder, the settings cache starts from its defaults, branch 1
// ("MATRIZ") and computer 1 exist, and the session is a fresh `Conexões` row of computer 1.

#include "TestDatabase.h"

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// The program's tables, from the schema source, without the server functions, in one
// transaction: a builder for DatabaseTest::SetUpFromTemplate.
void CreateSchemaTables(TConnection &connection);

class SchemaDatabaseTest : public DatabaseTest {
public:
    // The folder of the schema source files.
    static QString SchemaDir();

protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the whole schema and the server functions through the connection given.
    static void CreateSchema(TConnection &connection, TProvider provider);

private:
    QTemporaryDir home_;
    QByteArray savedConfigHome_;
    bool hadConfigHome_ = false;
};

// The statements the connections run while f runs, errors included.
template <typename F> int statements(F &&f)
{
    int count = 0;
    TConnection::SetStatementTrace([&count](const QString &) { ++count; });
    try {
        f();
    } catch (...) {
        TConnection::SetStatementTrace({});
        throw;
    }
    TConnection::SetStatementTrace({});
    return count;
}
