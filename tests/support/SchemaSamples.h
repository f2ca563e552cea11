#pragma once
// Small schema files for the synchronisation tests: two versions of a customers table, the
// writer of a schema file from schema source text, and the fixture of the synchronisation and
// its dialog.

#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/schema/SchemaFile.h"
#include "core/schema/SchemaModel.h"
#include "core/schema/SchemaSync.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace SchemaSamples {

inline QString sourceFolder() { return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../../schema")); }

inline QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The table of script runs, as the program's schema declares it.
inline QString scriptRunsSource() { return readText(QDir(sourceFolder()).filePath(QStringLiteral("sistema.schema"))); }

// A schema file written from schema source text.
inline void writeZqs(const QString &path, const QString &source, const QList<SchemaFile::TSchemaScript> &scripts = {},
              TDateTime made = TDateTime::encode(2024, 3, 1, 10, 0, 0))
{
    SchemaModel::TSchema schema;
    SchemaModel::ParseSchema(schema, source, QStringLiteral("teste.schema"));
    SchemaModel::ValidateSchema(schema);
    SchemaFile::WriteSchemaFile(path, SchemaFile::ContentsFromSchema(schema, QStringLiteral("Teste"), made, scripts));
}

// The groups table, the same in both versions.
inline const QString kGrupos = q(R"(
table Grupos
  Código     varchar(10) not null
  Descrição  varchar(40)
  primary key (Código)
end
)");

inline const QString kVersion1 = kGrupos + q(R"(table Clientes
  Código     int identity
  Nome       varchar(20) not null
  Grupo      varchar(10)
  primary key (Código)
end
)");

// Nome widened, two NOT NULL columns added (with and without a default), an index and a
// foreign key added.
inline const QString kVersion2 = kGrupos + q(R"(table Clientes
  Código     int identity
  Nome       varchar(60) not null
  Grupo      varchar(10)
  Ativo      bit not null default 1
  Limite     money not null
  primary key (Código)
  index IX_Clientes_Nome (Nome)
  foreign key FK_Clientes_Grupos (Grupo) references Grupos (Código)
end
)");

// A database test with the synchronisation's hooks set: backups counted, the administrator's
// policy answered by admin_, the local settings (where the dialog remembers its file) in a
// folder of the test's own, and scripted boxes. Everything is put back at the end.
class SchemaSyncTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dir_.isValid());
        configHome_.Set(dir_.filePath(q("config")));
        Funcoes::CloseConfigIniFile();
        boxes_ = &ScriptedMessageBoxes::install();
        // The SQLite default backup is tested on its own; here the backups are counted.
        DataBaseCompare::SetBackupRoutine([this] { ++backups_; });
        DataBaseCompare::SetSchemaSyncPolicy([this] { return admin_; });
    }
    void TearDown() override
    {
        DataBaseCompare::SetSchemaSyncPolicy({});
        DataBaseCompare::SetBackupRoutine({});
        DataBaseCompare::SetShippedSchemaFile({});
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        DatabaseTest::TearDown();
    }

    // A schema file from source text plus the table of script runs, made the shipped one.
    QString shipped(const char *name, const QString &source, const QList<SchemaFile::TSchemaScript> &scripts = {},
                    TDateTime made = TDateTime::encode(2024, 3, 1, 10, 0, 0))
    {
        const QString path = dir_.filePath(q(name));
        writeZqs(path, source + scriptRunsSource(), scripts, made);
        DataBaseCompare::SetShippedSchemaFile(path);
        return path;
    }

    QTemporaryDir dir_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    ScriptedMessageBoxes *boxes_ = nullptr;
    int backups_ = 0;
    bool admin_ = true;
};

} // namespace SchemaSamples
