// Writes the schema file from the schema source: schemagen <output.zqs> <file.schema>...
// The file's DateTime (and the views' script time) is the latest change among the sources,
// so an unchanged source gives the same file.

#include "core/schema/SchemaFile.h"
#include "core/values/Exception.h"
#include "core/values/TDateTime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "uso: schemagen <saída.zqs> <arquivo.schema>...\n");
        return 2;
    }
    const QString output = args.takeFirst();
    try {
        const SchemaModel::TSchema schema = SchemaModel::LoadSchemaFiles(args);
        QDateTime made = QDateTime::fromSecsSinceEpoch(0);
        for (const QString &f : args) made = std::max(made, QFileInfo(f).lastModified());
        made.setTime(QTime(made.time().hour(), made.time().minute(), made.time().second()));
        SchemaFile::WriteSchemaFile(output, SchemaFile::ContentsFromSchema(schema, QStringLiteral("GestaoBar"),
                                                                           TDateTime::fromQDateTime(made)));
        std::printf("%s: %d tabelas, %d visões\n", qPrintable(output), int(schema.tables.size()), int(schema.views.size()));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
