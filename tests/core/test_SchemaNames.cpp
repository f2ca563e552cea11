// Every table and column that the rest of the system reads or writes must exist in the
// schema. The names live in tests/fixtures/schema-names/*.txt, one "Table.Column" a line, so
// that each new part of the system adds the names it uses. A line "index Table(A;B)" asks for
// an index on exactly those columns, for searches that must not scan the table.

#include "TestDatabase.h"
#include "core/db/DataBaseSchema.h"
#include "core/schema/SchemaModel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

namespace {

QDir sourceDir(const char *relative)
{
    return QDir(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QString::fromUtf8(relative)));
}

QStringList namesUsed()
{
    QStringList names;
    const QDir dir = sourceDir("../fixtures/schema-names");
    for (const QString &file : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const QString name = line.trimmed();
            if (!name.isEmpty() && !name.startsWith(u'#')) names << name;
        }
    }
    return names;
}

} // namespace

class SchemaNamesDb : public DatabaseTest {};

// The schema is created on an empty database of each engine and every name is looked up in the
// engine's own catalogue, so views are checked by the columns they really give.
TEST_P(SchemaNamesDb, EveryNameTheSystemUsesExists)
{
    const SchemaModel::TSchema schema =
        SchemaModel::LoadSchemaFiles(SchemaModel::SchemaFilesIn(sourceDir("../../schema").absolutePath()));
    for (const QString &sql : SchemaModel::CreateSchemaSql(schema, GetParam())) conn().Execute(sql);

    const QStringList names = namesUsed();
    ASSERT_GT(names.size(), 500);
    QStringList missing;
    for (const QString &name : names) {
        if (name.startsWith(QStringLiteral("index "))) {
            const QString spec = name.mid(6).trimmed();
            const int open = spec.indexOf(u'(');
            const QString table = spec.left(open);
            const QString fields = spec.mid(open + 1).chopped(1);
            bool found = false;
            for (const DataBase::TIndexDef &index : DataBase::GetIndexDefs(table))
                found = found || index.Fields.compare(fields, Qt::CaseInsensitive) == 0;
            if (open <= 0 || !found) missing << name;
            continue;
        }
        const int dot = name.indexOf(u'.');
        if (dot <= 0 || !DataBase::FieldExists(name.left(dot), name.mid(dot + 1))) missing << name;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_ENGINES(SchemaNamesDb);
