#pragma once
// Small schema files for the synchronisation tests: two versions of a customers table and the
// writer of a schema file from schema source text.

#include "core/schema/SchemaFile.h"
#include "core/schema/SchemaModel.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace SchemaSamples {

inline QString q(const char *s) { return QString::fromUtf8(s); }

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


} // namespace SchemaSamples
