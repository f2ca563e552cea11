/*
 * Gives each test a database with the program's whole schema, and session and settings state of
 * its own. SetUp asks the base class for a copy of a template that CreateSchema fills, moves the
 * settings folder to a temporary one, and then inserts the rows the session numbers refer to.
 * TearDown undoes this process-wide state before the base class ends its own part.
 */
#include "SchemaDatabase.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/FuncoesServidor.h"
#include "core/schema/SchemaModel.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

QString SchemaDatabaseTest::SchemaDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../../schema"));
}

void CreateSchemaTables(TConnection &connection)
{
    // Static, so the schema files are read and parsed once per process, however many connections
    // are built.
    static const SchemaModel::TSchema schema =
        SchemaModel::LoadSchemaFiles(SchemaModel::SchemaFilesIn(SchemaDatabaseTest::SchemaDir()));
    // One transaction: a commit per statement costs a disk flush each on SQLite.
    connection.BeginTransaction();
    for (const QString &sql : SchemaModel::CreateSchemaSql(schema, connection.Provider())) connection.Execute(sql);
    connection.Commit();
}

void SchemaDatabaseTest::CreateSchema(TConnection &connection, TProvider provider)
{
    Q_ASSERT(connection.Provider() == provider);
    CreateSchemaTables(connection);
    EnsureServerFunctions(connection);
}

void SchemaDatabaseTest::SetUp()
{
    // Built once per process and engine, copied for each test.
    SetUpFromTemplate(QStringLiteral("esquema"), [](TConnection &c) { CreateSchema(c, c.Provider()); });
    // The base class may have skipped or failed the test; the inserts below must not run then.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(home_.isValid());
    // Kept apart from the value, since qgetenv gives an empty result both for an unset variable
    // and for an empty one.
    hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    Funcoes::CloseConfigIniFile();
    // The head office, this workstation in it and this run's connection row.
    conn().Execute(QStringLiteral("INSERT INTO Unidades (Código, Nome) VALUES (1, 'MATRIZ')"));
    // Unidade 1 is the row inserted just above, so the order matters.
    conn().Execute(QString::fromUtf8("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) "
                                     "VALUES (1, 'ESTAÇÃO 1', 'ESTACAO1', 1)"));
    Funcoes::InfoSessao().Computador = 1;
    Funcoes::InfoSessao().Sessao = int(DataBase::InsertReturningID(
        QStringLiteral("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {}, QStringLiteral("Código")));
    Funcoes::SetComputadorLocal(1);
    Funcoes::ResetConfig();
}

void SchemaDatabaseTest::TearDown()
{
    Funcoes::InfoSessao().Computador = 0;
    Funcoes::InfoSessao().Sessao = 0;
    Funcoes::SetComputadorLocal(0);
    Funcoes::CloseConfigIniFile();
    if (hadConfigHome_) qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    else qunsetenv("XDG_CONFIG_HOME");
    Funcoes::ResetConfig();
    // Comes last, after the session and the settings are back.
    DatabaseTest::TearDown();
}
