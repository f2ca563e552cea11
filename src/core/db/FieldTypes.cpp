/*
 * Turns the declared type text of a column into a field type. The text is split into a name and a
 * length, then the name is tried against exact names, character types and finally substrings, so a
 * known spelling wins over the looser match.
 */
#include "core/db/FieldTypes.h"

#include "core/values/Currency.h"

#include <QtCore/QRegularExpression>

// Case and extra spaces are ignored. size may be null; otherwise it is set on every path, to 0
// unless a BINARY or character type has a usable length.
TFieldType FieldTypeFromDeclared(const QString &declared, int *size)
{
    // The name group takes no digits, so INT4 or VARCHAR2(20) fails to match and the whole text
    // becomes the name. A scale is accepted but dropped: NUMERIC(19,4) yields NUMERIC and 19.
    static const QRegularExpression form(QStringLiteral(R"(^\s*([A-Za-z_ ]*?)\s*(?:\(\s*(\w+)\s*(?:,\s*\d+\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = form.match(declared);
    const QString name = (m.hasMatch() ? m.captured(1) : declared).simplified().toUpper();
    bool hasLength = false;
    // MAX is captured but fails toInt, leaving hasLength false, just as a missing length does.
    const int length = m.hasMatch() ? m.captured(2).toInt(&hasLength) : 0;
    if (size) *size = 0;
    if (name.isEmpty()) return TFieldType::Unknown;

    struct Named { const char *name; TFieldType type; };
    static const Named exact[] = {
        {"SMALLINT", TFieldType::Smallint}, {"TINYINT", TFieldType::Smallint}, {"INT2", TFieldType::Smallint},
        {"INTEGER", TFieldType::Integer}, {"INT", TFieldType::Integer}, {"INT4", TFieldType::Integer},
        {"BIGINT", TFieldType::LargeInt}, {"INT8", TFieldType::LargeInt},
        {"SERIAL", TFieldType::AutoInc}, {"BIGSERIAL", TFieldType::AutoInc},
        {"BIT", TFieldType::Boolean}, {"BOOLEAN", TFieldType::Boolean}, {"BOOL", TFieldType::Boolean},
        {"REAL", TFieldType::Float}, {"FLOAT", TFieldType::Float}, {"FLOAT4", TFieldType::Float},
        {"FLOAT8", TFieldType::Float}, {"DOUBLE", TFieldType::Float}, {"DOUBLE PRECISION", TFieldType::Float},
        {"NUMERIC", TFieldType::Currency}, {"DECIMAL", TFieldType::Currency}, {"MONEY", TFieldType::Currency},
        {"SMALLMONEY", TFieldType::Currency},
        {"DATE", TFieldType::Date}, {"TIME", TFieldType::Time},
        {"TIMESTAMP", TFieldType::DateTime}, {"DATETIME", TFieldType::DateTime},
        {"SMALLDATETIME", TFieldType::DateTime}, {"TIMESTAMPTZ", TFieldType::DateTime},
        {"TIMESTAMP WITHOUT TIME ZONE", TFieldType::DateTime}, {"TIMESTAMP WITH TIME ZONE", TFieldType::DateTime},
        {"TEXT", TFieldType::Memo}, {"NTEXT", TFieldType::Memo}, {"CLOB", TFieldType::Memo}, {"MEMO", TFieldType::Memo},
        {"BLOB", TFieldType::Blob}, {"BYTEA", TFieldType::Blob}, {"IMAGE", TFieldType::Blob},
        {"VARBINARY", TFieldType::Blob}, {"BINARY", TFieldType::Bytes},
        {"UNIQUEIDENTIFIER", TFieldType::Guid}, {"UUID", TFieldType::Guid},
    };
    for (const Named &n : exact)
        if (name == QLatin1String(n.name)) {
            if (n.type == TFieldType::Bytes && size) *size = length;
            return n.type;
        }

    // Character types: with a length a String of that size, else (or MAX) a Memo.
    static const char *const texts[] = {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "CHARACTER",
                                        "CHARACTER VARYING", "VARYING CHARACTER", "NATIVE CHARACTER"};
    for (const char *t : texts)
        if (name == QLatin1String(t)) {
            // A length of 0 counts as none, so VARCHAR(0) is a Memo while VARCHAR(60) becomes a
            // String of 60.
            if (!hasLength || length <= 0) return TFieldType::Memo;
            if (size) *size = length;
            return TFieldType::String;
        }

    // Anything else by SQLite's affinity rules.
    if (name.contains(u"INT")) return TFieldType::Integer;
    // VARCHAR2(20) ends here as a Memo with size 0, its length never having been split off.
    if (name.contains(u"CHAR") || name.contains(u"CLOB") || name.contains(u"TEXT")) return TFieldType::Memo;
    if (name.contains(u"BLOB")) return TFieldType::Blob;
    if (name.contains(u"REAL") || name.contains(u"FLOA") || name.contains(u"DOUB")) return TFieldType::Float;
    // SQLite would give such names NUMERIC affinity; here JSON, for example, stays Unknown.
    return TFieldType::Unknown;
}
