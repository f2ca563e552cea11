// SchemaFile: the schema file, its persisted recordsets and the rowsets of a schema.

#include "core/schema/SchemaFile.h"

#include "core/values/Currency.h"

#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QXmlStreamReader>

#include <algorithm>

namespace SchemaFile {

using namespace SchemaModel;

namespace {

// Declared width of the name columns. WriteRowset puts it in the file as dt:maxLength='128';
// nothing here cuts a longer name to it.
constexpr int kNameSize = 128;

// WriteRowset uses the prefixes s, dt, rs and z, and QXmlStreamReader reports an undeclared prefix
// as an error, so all four must stay declared here. ReadRowset itself compares local names only.
const QString kXmlOpen = QStringLiteral(
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
    " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>");

// The order of the columns given here fixes the position of every value: the rowset functions
// below append rows as plain lists, so a column added or moved here needs the same change in the
// row it describes.
TSqlRows emptyRowset(std::initializer_list<TColumnInfo> columns)
{
    TSqlRows r;
    r.columns = columns;
    return r;
}

TColumnInfo name(const char *column) { return TColumnInfo{QLatin1String(column), TFieldType::String, kNameSize, {}}; }
TColumnInfo of(const char *column, TFieldType type, int size = 0) { return TColumnInfo{QLatin1String(column), type, size, {}}; }

// Turns "no length" into Null, which WriteRowset leaves out of the row; on reading, intAt in
// SchemaFromRowsets makes it 0 again.
QVariant nullIfZero(int value) { return value ? QVariant(value) : Funcoes::VarNull(); }
QVariant nullIfEmpty(const QString &value) { return value.isEmpty() ? Funcoes::VarNull() : QVariant(value); }

// ---------------------------------------------------------------------------------------------
// XML

struct XmlType {
    // Compared with the dt:type attribute exactly, case included. Several names may lead to one
    // field type, so a type read and written again can change its name: "i4" is written back as
    // "int".
    const char *name;
    TFieldType type;
};
// The data types written, and the others a reader meets.
const XmlType kXmlTypes[] = {
    {"string", TFieldType::String}, {"i2", TFieldType::Smallint},  {"ui2", TFieldType::Word},
    {"int", TFieldType::Integer},   {"i4", TFieldType::Integer},   {"ui4", TFieldType::Integer},
    {"ui1", TFieldType::Integer},   {"i1", TFieldType::Integer},   {"i8", TFieldType::LargeInt},
    {"ui8", TFieldType::LargeInt},  {"boolean", TFieldType::Boolean}, {"dateTime", TFieldType::DateTime},
    {"date", TFieldType::DateTime}, {"float", TFieldType::Float},  {"r8", TFieldType::Float},
    {"r4", TFieldType::Float},      {"number", TFieldType::Float}, {"bin.hex", TFieldType::Blob},
};

// Each name returned here must also stand in kXmlTypes, or ReadRowset would refuse the file just
// written. The trip is not exact for every type: AutoInc returns as Integer, Date and Time as
// DateTime, Currency and BCD as Float, Bytes as Blob. Memo falls to "string" and is recognised
// again by its length and long marks.
QString xmlTypeOf(TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint: return QStringLiteral("i2");
    case TFieldType::Word: return QStringLiteral("ui2");
    case TFieldType::Integer: case TFieldType::AutoInc: return QStringLiteral("int");
    case TFieldType::LargeInt: return QStringLiteral("i8");
    case TFieldType::Boolean: return QStringLiteral("boolean");
    case TFieldType::DateTime: case TFieldType::Date: case TFieldType::Time: return QStringLiteral("dateTime");
    case TFieldType::Float: return QStringLiteral("float");
    // money and exact decimals: the rowsets' decimal number, read back as a number
    case TFieldType::Currency: case TFieldType::BCD: return QStringLiteral("number");
    case TFieldType::Blob: case TFieldType::Bytes: return QStringLiteral("bin.hex");
    default: return QStringLiteral("string");
    }
}

// Makes a text fit for an attribute value in single quotes. Line breaks and tabs become character
// references because an XML reader turns raw ones inside an attribute into spaces, which would
// join the lines of a script. It also keeps each row on one line of the file, so a script line
// that looks like a section marker cannot end the section: a line break followed by GO is stored
// as "&#xA;GO".
QString escaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\n': out += QStringLiteral("&#xA;"); break;
        case u'\r': out += QStringLiteral("&#xD;"); break;
        case u'\t': out += QStringLiteral("&#x9;"); break;
        default: out += c;
        }
    }
    return out;
}

// Expects a value that is not Null, since WriteRowset skips those. Only the default branch needs
// escaping: the other branches produce digits, letters, signs and date punctuation.
QString xmlValue(const QVariant &v, TFieldType type)
{
    switch (type) {
    case TFieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::DateTime: case TFieldType::Date: case TFieldType::Time: {
        const QDateTime dt = v.value<TDateTime>().toQDateTime();
        // Milliseconds are written only when there are some: 10:20:30.250 ends in "10:20:30.250",
        // 10:20:30.000 in "10:20:30". readValue parses both forms with the same format.
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    // Seventeen significant digits are enough for a double to be read back as the same value; 0.1
    // is written as 0.10000000000000001.
    case TFieldType::Float: return QString::number(v.toDouble(), 'g', 17);
    case TFieldType::Currency: case TFieldType::BCD:
        // the exact amount: a money value does not convert to text by itself
        return v.typeId() == qMetaTypeId<Currency>() ? v.value<Currency>().toString() : QString::number(v.toDouble(), 'g', 17);
    case TFieldType::Blob: case TFieldType::Bytes: return QString::fromLatin1(v.toByteArray().toHex());
    default: return escaped(v.toString());
    }
}

// Does not return, so callers go on after it without a return or an else of their own.
[[noreturn]] void badXml(const QString &what) { throw Exception(QStringLiteral("Recordset XML inválido: ") + what); }

// The counterpart of xmlValue, for the types kXmlTypes can produce plus Memo, which is taken as
// text by the default branch. An attribute that is present but empty is an empty text in a text
// column, but an error in a number, Boolean or date column; a Null is expressed by leaving the
// attribute out.
QVariant readValue(const QString &text, TFieldType type, const QString &column)
{
    bool ok = true;
    QVariant v;
    switch (type) {
    case TFieldType::Smallint: case TFieldType::Word: case TFieldType::Integer: {
        const qint64 n = text.toLongLong(&ok);
        // A number beyond the int range stays 64-bit instead of being cut: a "ui4" of 4294967295
        // is above 2147483647 and is kept as a qint64.
        v = n >= INT_MIN && n <= INT_MAX ? QVariant(int(n)) : QVariant(n);
        break;
    }
    case TFieldType::LargeInt: v = text.toLongLong(&ok); break;
    case TFieldType::Boolean:
        // Four spellings are accepted: true and false in any case, 1 and 0. Any other text would
        // give false on the next line, but ok is then unset and the check after the switch raises
        // the error.
        ok = text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1" || text.compare(u"false", Qt::CaseInsensitive) == 0 || text == u"0";
        v = text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1";
        break;
    case TFieldType::DateTime: {
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        // A text that does not parse as a date with time is tried as a date alone and taken at
        // midnight.
        if (!dt.isValid()) dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        ok = dt.isValid();
        v = QVariant::fromValue(TDateTime::fromQDateTime(dt));
        break;
    }
    case TFieldType::Float: v = text.toDouble(&ok); break;
    case TFieldType::Blob: v = QByteArray::fromHex(text.toLatin1()); break;
    default: v = text;
    }
    // One check serves all the branches, so a new branch that can fail has to report through ok.
    // The message carries both the text and the column, as the reader no longer knows the row at
    // this point.
    if (!ok) badXml(QStringLiteral("valor '%1' da coluna %2.").arg(text, column));
    return v;
}

// ---------------------------------------------------------------------------------------------
// Model rows

QString deleteRule(bool cascade) { return cascade ? QStringLiteral("CASCADE") : QStringLiteral("NO ACTION"); }
// The rowset's DEFERRABILITY: 2 deferrable, checked at each statement unless deferred; 3 not
// deferrable. A rowset without the column (files written before it) has deferrable keys.
constexpr int kDeferrable = 2;
constexpr int kNotDeferrable = 3;
int deferrability(bool deferrable) { return deferrable ? kDeferrable : kNotDeferrable; }

// For the columns a rowset must have. Columns that older files may lack are looked up with indexOf
// directly and tested for a negative index before use.
int columnIndex(const TSqlRows &rows, const QString &column)
{
    const int i = rows.indexOf(column);
    if (i < 0) throw Exception(QStringLiteral("Coluna %1 ausente no recordset.").arg(column));
    return i;
}

// Rows of a rowset grouped by table name; within a table, the rows of one group (index or key
// name) together in the order the groups first appear, each group in ordinal order.
QMap<QString, QList<const QVector<QVariant> *>> byTable(const TSqlRows &rows, const QString &tableColumn, const QString &ordinalColumn,
                                                       const QString &groupColumn = {})
{
    const int t = columnIndex(rows, tableColumn), o = columnIndex(rows, ordinalColumn);
    const int g = groupColumn.isEmpty() ? -1 : columnIndex(rows, groupColumn);
    QMap<QString, QList<const QVector<QVariant> *>> map;
    // The map holds pointers to the rows, not copies, so it may be used only while the rowset
    // passed in exists and is not changed.
    for (const auto &r : rows.rows) map[r[t].toString()] << &r;
    for (auto &list : map) {
        // Each group gets the number of groups seen before it. Rows B/1, A/1, B/2 give B rank 0
        // and A rank 1, and the sort below then yields B/1, B/2, A/1. That keeps the groups in
        // file order rather than alphabetical order.
        QHash<QString, int> rank;
        for (const auto *r : list)
            if (g >= 0 && !rank.contains((*r)[g].toString())) rank.insert((*r)[g].toString(), int(rank.size()));
        // Without a group column every rank is 0 and the ordinal alone decides. The stable sort
        // leaves rows with the same group and ordinal in the order of the rowset.
        std::stable_sort(list.begin(), list.end(), [&](const auto *a, const auto *b) {
            const int ra = g >= 0 ? rank.value((*a)[g].toString()) : 0, rb = g >= 0 ? rank.value((*b)[g].toString()) : 0;
            return ra != rb ? ra < rb : (*a)[o].toLongLong() < (*b)[o].toLongLong();
        });
    }
    return map;
}

} // namespace

// =============================================================================================
// Reading

QStringList ReadLines(const QString &fileName)
{
    // isFile also turns away a directory, which exists but holds no lines to read.
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        Funcoes::MyExcept_Sorry(QStringLiteral("o arquivo de sincronização não foi encontrado."));
    QString text = QString::fromUtf8(file.readAll());
    // Files saved with CR LF line ends must give the same lines as those WriteSchemaFile composes
    // with LF. Carriage returns that belong to a value are not lost, because escaped stored them
    // as references.
    text.remove(u'\r');
    return text.split(u'\n');
}

// The first line with the name wins, and only the first '=' separates, so "Provider=a=b" gives
// "a=b". Case and blanks around name and value do not matter. A missing name and an empty value
// both give an empty text, so callers cannot tell them apart.
QString HeaderValue(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1).trimmed();
    }
    return {};
}

// Reads the form ContentsFromSchema writes: "20240305101530" is 05/03/2024 10:15:30. Characters
// after the fourteenth are ignored, and eight digits alone mean midnight of that day. Anything
// else gives an empty TDateTime rather than an error, which HeaderDateTimeText shows as "?".
TDateTime HeaderDateTime(const QStringList &lines)
{
    const QString value = HeaderValue(lines, QStringLiteral("DateTime"));
    QDateTime dt = QDateTime::fromString(value.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!dt.isValid() && value.size() == 8) dt = QDateTime(QDate::fromString(value, QStringLiteral("yyyyMMdd")), QTime(0, 0));
    return dt.isValid() ? TDateTime::fromQDateTime(dt) : TDateTime();
}

QString HeaderDateTimeText(const QStringList &lines)
{
    const TDateTime dt = HeaderDateTime(lines);
    return dt.isNull() ? QStringLiteral("?") : Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dt);
}

// Besides the provider name written by ContentsFromSchema, this accepts each provider whose value
// is prJet or higher, so the result depends on the order of those values: one placed before prJet
// is refused.
bool ProviderIsValid(const QString &provider)
{
    return provider.compare(kSourceProvider, Qt::CaseInsensitive) == 0 || ProviderOf(provider) >= prJet;
}

// Finds a section by its two marker lines, ignoring case and surrounding blanks, and parses what
// lies between them. Sections are searched from the top of the file, so their order does not
// matter.
TSqlRows SubReadSectionInfo(const QStringList &lines, const QString &marker)
{
    auto find = [&](const QString &text, qsizetype from) {
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].trimmed().compare(text, Qt::CaseInsensitive) == 0) return i;
        return qsizetype(-1);
    };
    const qsizetype start = find(marker, 0);
    if (start < 0) Funcoes::MyExcept_Sorry(QStringLiteral("arquivo inválido, sessão %1 não encontrada.").arg(marker));
    // The end marker has a slash after the first character: "[X]" is closed by "[/X]".
    // WriteSchemaFile builds it in the same way, and the two must change together.
    const QString endMarker = marker.left(1) + u'/' + marker.mid(1);
    const qsizetype end = find(endMarker, start + 1);
    if (end < 0) Funcoes::MyExcept_Sorry(QStringLiteral("arquivo inválido, sessão %1 não finalizada.").arg(endMarker));
    // Both marker lines are left out: with start 4 and end 10, five lines from index 5 are joined.
    // If nothing stands between the markers, ReadRowset raises an error, because a rowset needs at
    // least its columns.
    return ReadRowset(lines.mid(start + 1, end - start - 1).join(u'\n'));
}

// All five sections are required; one that is missing or not closed stops the whole read. The
// header values are stored as found: the provider is not tested here, which is what
// ProviderIsValid is for.
TSchemaFileContents ReadSchemaFile(const QString &fileName)
{
    const QStringList lines = ReadLines(fileName);
    TSchemaFileContents c;
    c.layout = HeaderValue(lines, QStringLiteral("Layout"));
    c.database = HeaderValue(lines, QStringLiteral("Database"));
    c.dateTime = HeaderValue(lines, QStringLiteral("DateTime"));
    c.provider = HeaderValue(lines, QStringLiteral("Provider"));
    c.scripts = SubReadSectionInfo(lines, kScripts);
    c.tables = SubReadSectionInfo(lines, kTables);
    c.columns = SubReadSectionInfo(lines, kColumns);
    c.indexes = SubReadSectionInfo(lines, kIndexes);
    c.foreignKeys = SubReadSectionInfo(lines, kForeignKeys);
    return c;
}

// Reads in one pass, so the column declarations have to come before the data: each row is sized by
// the columns known when it is met, and its attributes are looked up among them.
TSqlRows ReadRowset(const QString &xml)
{
    TSqlRows rows;
    QXmlStreamReader r(xml);
    bool inData = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) {
            // Elements called "row" count only inside "data", so the flag has to fall again when
            // that element ends.
            if (r.isEndElement() && r.name() == u"data") inData = false;
            continue;
        }
        const QStringView element = r.name();
        if (element == u"AttributeType") {
            // A column starts as text without a size and stays so if no datatype element follows.
            TColumnInfo column{r.attributes().value(QStringLiteral("name")).toString(), TFieldType::String, 0, {}};
            if (column.name.isEmpty()) badXml(QStringLiteral("AttributeType sem nome."));
            rows.columns << column;
        } else if (element == u"datatype" && !rows.columns.isEmpty()) {
            // The datatype element is a child of the column's own declaration, so it describes the
            // last column added.
            TColumnInfo &column = rows.columns.last();
            bool known = false;
            bool isLong = false;
            for (const QXmlStreamAttribute &a : r.attributes()) {
                if (a.name() == u"type") {
                    for (const XmlType &t : kXmlTypes)
                        if (a.value() == QLatin1String(t.name)) {
                            column.type = t.type;
                            known = true;
                        }
                    // A type not in the table is refused rather than read as text, since its
                    // values would otherwise enter the schema in the wrong form.
                    if (!known) badXml(QStringLiteral("tipo '%1' da coluna %2.").arg(a.value().toString(), column.name));
                } else if (a.name() == u"maxLength") {
                    column.size = a.value().toInt();
                } else if (a.name() == u"long") {
                    isLong = a.value() == u"true";
                }
            }
            // Decided after the loop because the type, length and long attributes may come in any
            // order. A text marked long, or at least kLongTextSize wide, becomes Memo, which is
            // how a Memo written by WriteRowset regains its type.
            if (column.type == TFieldType::String && (isLong || column.size >= kLongTextSize)) column.type = TFieldType::Memo;
        } else if (element == u"data") {
            inData = true;
        } else if (element == u"row" && inData) {
            // Each value starts as Null, and only attributes present in the row replace it. So a
            // missing attribute reads as Null, while NAME='' in a text column reads as an empty
            // text.
            QVector<QVariant> values(rows.columns.size(), Funcoes::VarNull());
            for (const QXmlStreamAttribute &a : r.attributes()) {
                const int i = rows.indexOf(a.name().toString());
                if (i < 0) badXml(QStringLiteral("coluna %1 não declarada.").arg(a.name().toString()));
                values[i] = readValue(a.value().toString(), rows.columns[i].type, rows.columns[i].name);
            }
            rows.rows << values;
        }
    }
    if (r.hasError())
        badXml(QStringLiteral("%1 (linha %2, coluna %3).").arg(r.errorString()).arg(r.lineNumber()).arg(r.columnNumber()));
    // A rowset with columns but no rows is valid; one without columns is not.
    if (rows.columns.isEmpty()) badXml(QStringLiteral("sem colunas."));
    return rows;
}

// The result has to suit SubReadSectionInfo, which looks for markers line by line: each element
// starts on its own line and values cannot break a line. Column names serve as attribute names in
// the rows, so they must be valid XML names.
QString WriteRowset(const TSqlRows &rows)
{
    QStringList out;
    out << kXmlOpen << QStringLiteral("<s:Schema id='RowsetSchema'>")
        << QStringLiteral("\t<s:ElementType name='row' content='eltOnly'>");
    for (int i = 0; i < rows.columns.size(); ++i) {
        const TColumnInfo &c = rows.columns[i];
        QString type = QStringLiteral("dt:type='%1'").arg(xmlTypeOf(c.type));
        // The size of a Memo column is not used: it is written with kLongTextSize and the long
        // mark. A plain text column states its length only when it has one.
        if (c.type == TFieldType::Memo) type += QStringLiteral(" dt:maxLength='%1' rs:long='true'").arg(kLongTextSize);
        else if (c.type == TFieldType::String && c.size > 0) type += QStringLiteral(" dt:maxLength='%1'").arg(c.size);
        out << QStringLiteral("\t\t<s:AttributeType name='%1' rs:number='%2' rs:nullable='true'>").arg(escaped(c.name)).arg(i + 1)
            << QStringLiteral("\t\t\t<s:datatype %1/>").arg(type) << QStringLiteral("\t\t</s:AttributeType>");
    }
    out << QStringLiteral("\t\t<s:extends type='rs:rowbase'/>") << QStringLiteral("\t</s:ElementType>")
        << QStringLiteral("</s:Schema>") << QStringLiteral("<rs:data>");
    for (const auto &row : rows.rows) {
        QString line = QStringLiteral("\t<z:row");
        // A row needs one value for each column. Nulls are left out, which ReadRowset relies on.
        // Name and value are filled in by a single arg call, so a "%1" inside a script's text is
        // kept as it is and not taken for a placeholder.
        for (int i = 0; i < rows.columns.size(); ++i)
            if (!Funcoes::VarIsNull(row[i]) && row[i].isValid())
                line += QStringLiteral(" %1='%2'").arg(rows.columns[i].name, xmlValue(row[i], rows.columns[i].type));
        out << line + QStringLiteral("/>");
    }
    out << QStringLiteral("</rs:data>") << QStringLiteral("</xml>");
    return out.join(u'\n');
}

// =============================================================================================
// Writing

void WriteSchemaFile(const QString &fileName, const TSchemaFileContents &c)
{
    // The whole text is composed before the file is opened, because opening truncates it: an
    // exception while a rowset is being written leaves an existing file as it was.
    QStringList out;
    out << QStringLiteral("Layout=") + c.layout << QStringLiteral("Database=") + c.database
        << QStringLiteral("DateTime=") + c.dateTime << QStringLiteral("Provider=") + c.provider;
    const std::pair<QString, const TSqlRows *> sections[] = {
        {kScripts, &c.scripts}, {kTables, &c.tables}, {kColumns, &c.columns}, {kIndexes, &c.indexes}, {kForeignKeys, &c.foreignKeys},
    };
    for (const auto &[marker, rows] : sections)
        out << marker << WriteRowset(*rows) << marker.left(1) + u'/' + marker.mid(1);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Funcoes::MyExcept_Sorry(QStringLiteral("não foi possível gravar o arquivo '%1'.").arg(fileName));
    const QByteArray bytes = (out.join(u'\n') + u'\n').toUtf8();
    // The comparison is in bytes of the UTF-8 text, not characters: "ç" counts as two. A shorter
    // count, or the -1 of a failed write, is reported.
    if (file.write(bytes) != bytes.size())
        Funcoes::MyExcept_Sorry(QStringLiteral("não foi possível gravar o arquivo '%1'.").arg(fileName));
}

TSchemaFileContents ContentsFromSchema(const TSchema &schema, const QString &database, TDateTime made,
                                       const QList<TSchemaScript> &scripts)
{
    TSchemaFileContents c;
    c.layout = kLayout;
    c.database = database;
    // HeaderDateTime parses this same pattern; change both or the date reads as unknown.
    c.dateTime = made.toQDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    c.provider = kSourceProvider;
    // The tables rowset carries only the names of the views, so their definitions travel as
    // scripts, placed after the caller's own and dated with the time of the file.
    c.scripts = ScriptsRowset(scripts + ViewScripts(schema, made));
    c.tables = TablesRowset(schema);
    c.columns = ColumnsRowset(schema);
    c.indexes = IndexesRowset(schema);
    c.foreignKeys = ForeignKeysRowset(schema);
    return c;
}

// =============================================================================================
// Rowsets

TSqlRows TablesRowset(const TSchema &schema)
{
    // SchemaFromRowsets compares the two TABLE_TYPE words exactly, case included.
    TSqlRows r = emptyRowset({name("TABLE_NAME"), of("TABLE_TYPE", TFieldType::String, 32)});
    for (const TSchemaTable &t : schema.tables) r.rows << QVector<QVariant>{t.name, QStringLiteral("TABLE")};
    for (const TSchemaView &v : schema.views) r.rows << QVector<QVariant>{v.name, QStringLiteral("VIEW")};
    return r;
}

TSqlRows ColumnsRowset(const TSchema &schema)
{
    TSqlRows r = emptyRowset({name("TABLE_NAME"), of("ORDINAL_POSITION", TFieldType::Integer), name("COLUMN_NAME"),
                              of("COLUMN_DEFAULT", TFieldType::Memo), of("IS_NULLABLE", TFieldType::Boolean),
                              of("DATA_TYPE", TFieldType::Word), of("CHARACTER_MAXIMUM_LENGTH", TFieldType::Integer),
                              of("NUMERIC_PRECISION", TFieldType::Word), of("NUMERIC_SCALE", TFieldType::Smallint),
                              of("COLUMN_FLAGS", TFieldType::Integer), of("IDENTITY_SEED", TFieldType::Integer)});
    for (const TSchemaTable &t : schema.tables) {
        // Ordinals start again at 1 in each table; byTable sorts by them to restore the column
        // order.
        int ordinal = 0;
        for (const TSchemaColumn &c : t.columns) {
            const bool numeric = c.type == TColumnType::Money || c.type == TColumnType::Decimal;
            // Precision and scale are given only for Money and Decimal, and the seed only for an
            // identity that starts above 1: a seed of 1000 is written, a seed of 1 is Null and on
            // reading leaves the column's own default.
            r.rows << QVector<QVariant>{t.name, ++ordinal, c.name, nullIfEmpty(c.defaultValue), !c.notNull, AdoType(c),
                                        nullIfZero(CharacterMaximumLength(c)),
                                        numeric ? QVariant(c.precision) : Funcoes::VarNull(),
                                        numeric ? QVariant(c.scale) : Funcoes::VarNull(), ColumnFlags(c),
                                        c.identity && c.identitySeed > 1 ? QVariant(c.identitySeed) : Funcoes::VarNull()};
        }
    }
    return r;
}

TSqlRows IndexesRowset(const TSchema &schema)
{
    // One row for each column of an index, with the index's own properties repeated: an index on A
    // and B gives ordinals 1 and 2. An index without columns gives no row and so does not survive
    // the trip.
    TSqlRows r = emptyRowset({name("TABLE_NAME"), name("INDEX_NAME"), of("ORDINAL_POSITION", TFieldType::Integer),
                              of("PRIMARY_KEY", TFieldType::Boolean), of("UNIQUE", TFieldType::Boolean), name("COLUMN_NAME"),
                              of("FILTER_CONDITION", TFieldType::Memo)});
    for (const TSchemaTable &t : schema.tables)
        for (const TSchemaIndex &ix : t.indexes)
            for (int i = 0; i < ix.columns.size(); ++i)
                r.rows << QVector<QVariant>{t.name, ix.name, i + 1, ix.primary, ix.unique, ix.columns[i], nullIfEmpty(ix.filter)};
    return r;
}

TSqlRows ForeignKeysRowset(const TSchema &schema)
{
    // One row for each pair of columns, numbered from 1. If a key has fewer referenced columns
    // than columns, value(i) gives an empty name instead of reading past the end.
    TSqlRows r = emptyRowset({name("FK_TABLE_NAME"), name("FK_NAME"), of("ORDINAL", TFieldType::Integer), name("FK_COLUMN_NAME"),
                              name("PK_TABLE_NAME"), name("PK_COLUMN_NAME"), of("DELETE_RULE", TFieldType::String, 20),
                              of("DEFERRABILITY", TFieldType::Smallint)});
    for (const TSchemaTable &t : schema.tables)
        for (const TSchemaForeignKey &fk : t.foreignKeys)
            for (int i = 0; i < fk.columns.size(); ++i)
                r.rows << QVector<QVariant>{t.name, fk.name, i + 1, fk.columns[i], fk.referencedTable, fk.referencedColumns.value(i),
                                            deleteRule(fk.cascadeDelete), deferrability(fk.deferrable)};
    return r;
}

TSqlRows ScriptsRowset(const QList<TSchemaScript> &scripts)
{
    // Empty texts are stored as Null, so they take no attribute in the file.
    TSqlRows r = emptyRowset({name("SCRIPT_NAME"), of("SCRIPT_SYSTEMS", TFieldType::String, 255),
                              of("SCRIPT_MODIFIED", TFieldType::DateTime), of("SCRIPT_CONSTRAINT", TFieldType::Memo),
                              of("SCRIPT_COMMAND", TFieldType::Memo)});
    for (const TSchemaScript &s : scripts)
        r.rows << QVector<QVariant>{s.name, nullIfEmpty(s.systems), QVariant::fromValue(s.modified), nullIfEmpty(s.constraint),
                                    nullIfEmpty(s.command)};
    return r;
}

QList<TSchemaScript> ScriptsFromRowset(const TSqlRows &rows)
{
    // The five columns are required even when the rowset has no rows. A script without a
    // modification date gets an empty TDateTime.
    const int n = columnIndex(rows, QStringLiteral("SCRIPT_NAME")), sy = columnIndex(rows, QStringLiteral("SCRIPT_SYSTEMS")),
              m = columnIndex(rows, QStringLiteral("SCRIPT_MODIFIED")), co = columnIndex(rows, QStringLiteral("SCRIPT_CONSTRAINT")),
              cm = columnIndex(rows, QStringLiteral("SCRIPT_COMMAND"));
    QList<TSchemaScript> list;
    for (const auto &r : rows.rows)
        list << TSchemaScript{Funcoes::VarAsString(r[n]), Funcoes::VarAsString(r[sy]),
                              Funcoes::VarIsNull(r[m]) ? TDateTime() : r[m].value<TDateTime>(), Funcoes::VarAsString(r[co]),
                              Funcoes::VarAsString(r[cm])};
    return list;
}

QList<TSchemaScript> ViewScripts(const TSchema &schema, TDateTime modified)
{
    // Each view becomes a script that drops it and then creates it, with GO on a line of its own
    // between the two commands. The drop comes first because a view of that name may already
    // exist. The statement is written in the SQLite dialect, and no systems or constraint are set.
    QList<TSchemaScript> list;
    for (const TSchemaView &v : schema.views)
        list << TSchemaScript{kViewScriptPrefix + v.name, QString(), modified, QString(),
                              DropViewSql(v.name) + QStringLiteral("\nGO\n") + CreateViewSql(v, prSQLite)};
    return list;
}

// Several column types share one code, and ColumnFromRowset can only partly undo that. SmallInt,
// TinyInt and Bit all return as SmallInt. Money and Decimal are told apart by precision and scale,
// and VarChar, Char and Text by size and flags.
int AdoType(const TSchemaColumn &c)
{
    switch (c.type) {
    case TColumnType::Int: return adInteger;
    case TColumnType::SmallInt: case TColumnType::TinyInt: case TColumnType::Bit: return adSmallInt;
    case TColumnType::BigInt: return adBigInt;
    case TColumnType::Money: case TColumnType::Decimal: return adNumeric;
    case TColumnType::Float: return adDouble;
    case TColumnType::DateTime: return adDBTimeStamp;
    case TColumnType::VarChar: case TColumnType::Char: case TColumnType::Text: return adWChar;
    case TColumnType::Blob: return adBinary;
    }
    return adEmpty;
}

int ColumnFlags(const TSchemaColumn &c)
{
    // An identity is marked by this flag standing alone. Every other column also gets
    // flWriteUnknown, so an ordinary Int column that refuses Null has both flags and is not
    // mistaken for an identity. Adding a flag here would make ColumnFromRowset miss identities.
    if (c.identity) return flIsFixedLength;
    int flags = flWriteUnknown;
    // A VarChar column gets neither flag, and that absence is what separates it from Char when the
    // column is read back.
    if (c.type == TColumnType::Text || c.type == TColumnType::Blob) flags |= flIsLong;
    else if (c.type != TColumnType::VarChar) flags |= flIsFixedLength;
    if (!c.notNull) flags |= flIsNullable | flMayBeNull;
    return flags;
}

// A result of 0 means the type has no length, and ColumnsRowset then stores Null.
int CharacterMaximumLength(const TSchemaColumn &c)
{
    switch (c.type) {
    case TColumnType::VarChar: case TColumnType::Char: return c.size;
    case TColumnType::Text: return kLongTextSize;
    case TColumnType::Blob: return kLongBinarySize;
    default: return 0;
    }
}

// Accepts more codes than AdoType writes, such as adBoolean, adSingle and adCurrency. Missing
// numbers are expected as 0.
TSchemaColumn ColumnFromRowset(int adoType, int size, int precision, int scale, int flags)
{
    TSchemaColumn c;
    switch (adoType) {
    case adInteger: c.type = TColumnType::Int; break;
    case adSmallInt: case adUnsignedTinyInt: case adUnsignedSmallInt: c.type = TColumnType::SmallInt; break;
    case adBoolean: c.type = TColumnType::Bit; break;
    case adBigInt: c.type = TColumnType::BigInt; break;
    case adSingle: case adDouble: c.type = TColumnType::Float; break;
    case adCurrency: c.type = TColumnType::Money; break;
    case adNumeric:
        // The code is the same for both types, so 19 and 4 decide: a Decimal declared with exactly
        // these returns as Money, while 18 and 2 stays Decimal.
        c.type = precision == 19 && scale == 4 ? TColumnType::Money : TColumnType::Decimal;
        break;
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: c.type = TColumnType::DateTime; break;
    case adBinary: c.type = TColumnType::Blob; break;
    default:   // texts and whatever else
        // The long test comes before the fixed-length one. Size 50 with flIsFixedLength is a Char
        // of 50, without it a VarChar of 50; a size of 0, as from a Null length, gives Text
        // whatever the fixed-length flag says.
        c.type = (flags & flIsLong) || size <= 0 || size >= kLongTextSize ? TColumnType::Text
               : (flags & flIsFixedLength) ? TColumnType::Char : TColumnType::VarChar;
    }
    if (c.type == TColumnType::VarChar || c.type == TColumnType::Char) c.size = size;
    if (c.type == TColumnType::Money) {
        // Set here rather than copied, because adCurrency leads to Money whatever precision and
        // scale came with it.
        c.precision = 19;
        c.scale = 4;
    } else if (c.type == TColumnType::Decimal) {
        c.precision = precision;
        c.scale = scale;
    }
    // The flags are compared as a whole, not tested for one bit, as nearly every fixed-length
    // column has that bit among others.
    c.identity = c.type == TColumnType::Int && flags == flIsFixedLength;
    return c;
}

TSchema SchemaFromRowsets(const TSqlRows &tables, const TSqlRows &columns, const TSqlRows &indexes, const TSqlRows &foreignKeys)
{
    // Tables and views are created first, then columns, indexes and keys are attached to the
    // tables by exact name. Rows naming a table that is not in the tables rowset are therefore
    // dropped without an error. Views get only their name.
    TSchema schema;
    const int tn = columnIndex(tables, QStringLiteral("TABLE_NAME")), tt = columnIndex(tables, QStringLiteral("TABLE_TYPE"));
    for (const auto &r : tables.rows) {
        // Rows of any other kind are passed over.
        const QString kind = r[tt].toString();
        if (kind == u"TABLE") schema.tables << TSchemaTable{r[tn].toString(), {}, {}, {}, {}, 0};
        else if (kind == u"VIEW") schema.views << TSchemaView{r[tn].toString(), {}, {}, 0};
    }

    // Reads a Null as 0, the value ColumnFromRowset and the seed test below take for "not given".
    auto intAt = [](const QVector<QVariant> &r, int i) { return Funcoes::VarIsNull(r[i]) ? 0 : r[i].toInt(); };
    const auto cols = byTable(columns, QStringLiteral("TABLE_NAME"), QStringLiteral("ORDINAL_POSITION"));
    const int cn = columnIndex(columns, QStringLiteral("COLUMN_NAME")), cd = columnIndex(columns, QStringLiteral("COLUMN_DEFAULT")),
              cnull = columnIndex(columns, QStringLiteral("IS_NULLABLE")), ct = columnIndex(columns, QStringLiteral("DATA_TYPE")),
              cs = columnIndex(columns, QStringLiteral("CHARACTER_MAXIMUM_LENGTH")),
              cp = columnIndex(columns, QStringLiteral("NUMERIC_PRECISION")), csc = columnIndex(columns, QStringLiteral("NUMERIC_SCALE")),
              cf = columnIndex(columns, QStringLiteral("COLUMN_FLAGS"));
    // A file may lack this column, so it is not looked up with columnIndex; a negative index
    // leaves the seed at its default.
    const int cseed = columns.indexOf(QStringLiteral("IDENTITY_SEED"));
    const auto ixs = byTable(indexes, QStringLiteral("TABLE_NAME"), QStringLiteral("ORDINAL_POSITION"), QStringLiteral("INDEX_NAME"));
    const int in = columnIndex(indexes, QStringLiteral("INDEX_NAME")), ip = columnIndex(indexes, QStringLiteral("PRIMARY_KEY")),
              iu = columnIndex(indexes, QStringLiteral("UNIQUE")), ic = columnIndex(indexes, QStringLiteral("COLUMN_NAME")),
              io = columnIndex(indexes, QStringLiteral("ORDINAL_POSITION"));
    const int ifc = indexes.indexOf(QStringLiteral("FILTER_CONDITION"));   // files written before filtered indexes lack it
    const auto fks = byTable(foreignKeys, QStringLiteral("FK_TABLE_NAME"), QStringLiteral("ORDINAL"), QStringLiteral("FK_NAME"));
    const int fn = columnIndex(foreignKeys, QStringLiteral("FK_NAME")), fc = columnIndex(foreignKeys, QStringLiteral("FK_COLUMN_NAME")),
              ft = columnIndex(foreignKeys, QStringLiteral("PK_TABLE_NAME")), fpc = columnIndex(foreignKeys, QStringLiteral("PK_COLUMN_NAME")),
              fo = columnIndex(foreignKeys, QStringLiteral("ORDINAL"));
    // Without this column, or with any rule other than CASCADE, deleting does not cascade.
    const int fd = foreignKeys.indexOf(QStringLiteral("DELETE_RULE"));
    const int fdf = foreignKeys.indexOf(QStringLiteral("DEFERRABILITY"));

    for (TSchemaTable &t : schema.tables) {
        for (const auto *r : cols.value(t.name)) {
            TSchemaColumn c = ColumnFromRowset(intAt(*r, ct), intAt(*r, cs), intAt(*r, cp), intAt(*r, csc), intAt(*r, cf));
            c.name = (*r)[cn].toString();
            c.notNull = !(*r)[cnull].toBool();
            c.defaultValue = Funcoes::VarAsString((*r)[cd]);
            if (c.identity && cseed >= 0 && intAt(*r, cseed) > 1) c.identitySeed = intAt(*r, cseed);
            t.columns << c;
        }
        // Rows of one index are consecutive; an ordinal of 1 or below after columns starts another.
        for (const auto *r : ixs.value(t.name)) {
            const QString name = (*r)[in].toString();
            // The first row of an index supplies its properties; the following rows add only their
            // column. Rows X/1, X/2, Y/1 give X with two columns and Y with one. This works
            // because byTable has already brought the rows of one name together.
            if (t.indexes.isEmpty() || t.indexes.last().name != name || ((*r)[io].toInt() <= 1 && !t.indexes.last().columns.isEmpty()))
                t.indexes << TSchemaIndex{name, {}, (*r)[ip].toBool(), (*r)[iu].toBool(),
                                          ifc >= 0 ? Funcoes::VarAsString((*r)[ifc]) : QString()};
            t.indexes.last().columns << (*r)[ic].toString();
        }
        // Puts the primary key first and keeps the other indexes in their order. It has to wait
        // until the loop is over, since the loop adds columns to the last index in the list.
        std::stable_sort(t.indexes.begin(), t.indexes.end(), [](const TSchemaIndex &a, const TSchemaIndex &b) { return a.primary && !b.primary; });
        for (const auto *r : fks.value(t.name)) {
            const QString name = (*r)[fn].toString();
            // Grouped as the indexes are: the referenced table and both rules come from the key's
            // first row.
            if (t.foreignKeys.isEmpty() || t.foreignKeys.last().name != name || ((*r)[fo].toInt() <= 1 && !t.foreignKeys.last().columns.isEmpty()))
                t.foreignKeys << TSchemaForeignKey{name, {}, (*r)[ft].toString(), {},
                                                   fd >= 0 && Funcoes::VarAsString((*r)[fd]).compare(u"CASCADE", Qt::CaseInsensitive) == 0,
                                                   fdf < 0 || intAt(*r, fdf) != kNotDeferrable};
            // Both lists grow together, so the same position in each names one pair of columns.
            t.foreignKeys.last().columns << (*r)[fc].toString();
            t.foreignKeys.last().referencedColumns << (*r)[fpc].toString();
        }
    }
    return schema;
}

TLiveRowsets LiveRowsets(TConnection &connection, const TSchema *spelling)
{
    // The live database goes through the same functions that fill a schema file, so both sides
    // have the same columns, codes and Null conventions.
    const TSchema live = ReadLiveSchema(connection, spelling);
    return TLiveRowsets{TablesRowset(live), ColumnsRowset(live), IndexesRowset(live), ForeignKeysRowset(live)};
}

} // namespace SchemaFile
