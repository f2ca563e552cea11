// SchemaModel: the schema in memory, its source parser, its DDL and the live reader.

#include "core/schema/SchemaModel.h"

#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <QtCore/QMap>

namespace SchemaModel {

namespace {

// PostgreSQL keeps at most 63 bytes of a name and silently cuts the rest.
constexpr int kMaxNameBytes = 63;

// Case is ignored because both engines treat unquoted names that way: Tipo and TIPO are one
// column. The lookups of the model and the checks for repeated tables and columns depend on it.
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isPostgres(TProvider provider) { return provider == prPostgreSQL; }

// Being [[noreturn]], it lets callers use a pointer right after its null check without an else
// branch, as parseColumn does with info.
[[noreturn]] void fail(const QString &file, int line, const QString &what)
{
    throw Exception(QStringLiteral("%1, linha %2: %3").arg(file).arg(line).arg(what));
}

const QRegularExpression &nameForm()
{
    // The first character is a letter or underscore, the rest letters, digits or underscores.
    // Unicode properties make \w take accented letters, so Situação is a valid name while 2via and
    // a-b are not.
    static const QRegularExpression re(QStringLiteral(R"(^[^\W\d]\w*$)"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool validName(const QString &name) { return nameForm().match(name).hasMatch(); }

void checkName(const QString &file, int line, const QString &name)
{
    if (!validName(name)) fail(file, line, QStringLiteral("nome inválido '%1'.").arg(name));
    // The limit counts UTF-8 bytes, not characters: a name of 40 letters ã takes 80 bytes and is
    // refused. Were it let through, PostgreSQL would store a cut name that no longer matches the
    // schema's.
    if (name.toUtf8().size() > kMaxNameBytes)
        fail(file, line, QStringLiteral("o nome '%1' é longo demais (máximo de %2 bytes).").arg(name).arg(kMaxNameBytes));
}

// The line without its "--" comment (a "--" inside quoted text is text).
QString withoutComment(const QString &line)
{
    // A doubled quote inside a text flips the flag twice and leaves it as it was, so 'a''--b' is
    // kept whole.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\'') quoted = !quoted;
        else if (!quoted && line[i] == u'-' && i + 1 < line.size() && line[i + 1] == u'-') return line.left(i);
    }
    return line;
}

QStringList nameList(const QString &text) // "A, B" -> {A, B}
{
    QStringList list;
    // Empty parts are kept: "A,,B" gives an empty second name and "" gives one empty name. The
    // callers pass the list to checkNames, which refuses them, so a stray comma is reported
    // instead of dropped.
    for (const QString &part : text.split(u',')) list << part.trimmed();
    return list;
}

void checkNames(const QString &file, int line, const QStringList &names)
{
    for (const QString &n : names) checkName(file, line, n);
}

struct TypeInfo {
    // Written in lower case, because parseColumn lowers the source word before comparing it.
    const char *keyword;
    TColumnType type;
    int parameters;          // 0 none, 1 (n), 2 (p,s)
};

// Read both ways: parseColumn finds a type by its keyword and typeText finds the keyword by the
// type, so a keyword and a type each stand here once. money takes no parameters since parseColumn
// gives it its fixed precision and scale.
const TypeInfo kTypes[] = {
    {"int", TColumnType::Int, 0},          {"smallint", TColumnType::SmallInt, 0}, {"tinyint", TColumnType::TinyInt, 0},
    {"bigint", TColumnType::BigInt, 0},    {"bit", TColumnType::Bit, 0},           {"money", TColumnType::Money, 0},
    {"decimal", TColumnType::Decimal, 2},  {"float", TColumnType::Float, 0},       {"datetime", TColumnType::DateTime, 0},
    {"varchar", TColumnType::VarChar, 1},  {"char", TColumnType::Char, 1},         {"text", TColumnType::Text, 0},
    {"blob", TColumnType::Blob, 0},
};

bool isNumeric(TColumnType t)
{
    // Bit counts as a number: it is stored as SMALLINT, and a foreign key may join it to another
    // numeric column.
    switch (t) {
    case TColumnType::Int: case TColumnType::SmallInt: case TColumnType::TinyInt: case TColumnType::BigInt:
    case TColumnType::Bit: case TColumnType::Money: case TColumnType::Decimal: case TColumnType::Float:
        return true;
    default:
        return false;
    }
}

// DateTime and Blob are neither numeric nor text, so family() gives each a number of its own:
// varchar may reference char or text, but a datetime column matches nothing but datetime.
bool isText(TColumnType t) { return t == TColumnType::VarChar || t == TColumnType::Char || t == TColumnType::Text; }

// Columns of one family may reference each other.
int family(TColumnType t) { return isNumeric(t) ? 1 : isText(t) ? 2 : 3 + int(t); }

QString typeText(const TSchemaColumn &c)
{
    // Gives the type as the source writes it, such as varchar(50) or decimal(10,2), for the error
    // messages.
    for (const TypeInfo &t : kTypes)
        if (t.type == c.type) {
            if (t.parameters == 1) return QStringLiteral("%1(%2)").arg(QLatin1String(t.keyword)).arg(c.size);
            if (t.parameters == 2) return QStringLiteral("%1(%2,%3)").arg(QLatin1String(t.keyword)).arg(c.precision).arg(c.scale);
            return QLatin1String(t.keyword);
        }
    return {};
}

// A quoted SQL text at the start of s: its length, or 0 when it is not one.
qsizetype quotedLength(const QString &s)
{
    if (!s.startsWith(u'\'')) return 0;
    // A doubled quote is stepped over as a pair, so 'it''s' followed by more text gives 7. A text
    // that is not closed runs to the end and gives 0, the same as no text at all.
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] != u'\'') continue;
        if (i + 1 < s.size() && s[i + 1] == u'\'') { ++i; continue; }
        return i + 1;
    }
    return 0;
}

bool isNumber(const QString &s)
{
    // Digits are needed on both sides of a point: -1.50 and +3 pass, while .5, 1. and 1e3 do not.
    static const QRegularExpression re(QStringLiteral(R"(^[-+]?\d+(\.\d+)?$)"));
    return re.match(s).hasMatch();
}

// Parses "TYPE[(..)] attributes" of a column line after its name.
TSchemaColumn parseColumn(const QString &file, int line, const QString &name, const QString &rest)
{
    // Group 1 is the type word, 2 and 3 the optional numbers, 4 the attributes: "varchar(50) not
    // null" gives varchar, 50, nothing and " not null". The word takes letters alone, so int4 is
    // read as int with an attribute "4", which is refused below.
    static const QRegularExpression typeForm(QStringLiteral(R"(^([A-Za-z]+)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?(.*)$)"));
    const QRegularExpressionMatch m = typeForm.match(rest);
    if (!m.hasMatch()) fail(file, line, QStringLiteral("tipo ausente na coluna '%1'.").arg(name));
    const QString keyword = m.captured(1).toLower();
    const TypeInfo *info = nullptr;
    for (const TypeInfo &t : kTypes)
        if (keyword == QLatin1String(t.keyword)) info = &t;
    if (!info) fail(file, line, QStringLiteral("tipo desconhecido '%1'.").arg(m.captured(1)));

    TSchemaColumn c;
    c.name = name;
    c.type = info->type;
    // hasCaptured tells a missing group from one that is present, so a type written with no
    // brackets counts 0 parameters and decimal(10) counts 1.
    const bool hasFirst = m.hasCaptured(2), hasSecond = m.hasCaptured(3);
    const int count = hasSecond ? 2 : hasFirst ? 1 : 0;
    // The count must match exactly: varchar without a length, int(4) and decimal(10) are all
    // refused, and the message shows the right form, such as decimal(p,s).
    if (count != info->parameters) {
        const QString form = info->parameters == 1 ? QStringLiteral("%1(n)") : info->parameters == 2 ? QStringLiteral("%1(p,s)") : QStringLiteral("%1");
        fail(file, line, QStringLiteral("o tipo se escreve %1.").arg(form.arg(QLatin1String(info->keyword))));
    }
    if (info->parameters == 1) {
        // toInt gives 0 for a number too big for an int, so an overflowing length is refused by
        // the lower bound.
        c.size = m.captured(2).toInt();
        if (c.size < 1 || c.size > 10485760) fail(file, line, QStringLiteral("tamanho inválido %1.").arg(m.captured(2)));
    } else if (info->parameters == 2) {
        c.precision = m.captured(2).toInt();
        c.scale = m.captured(3).toInt();
        if (c.precision < 1 || c.precision > 38 || c.scale > c.precision)
            fail(file, line, QStringLiteral("precisão e escala inválidas (%1,%2).").arg(c.precision).arg(c.scale));
    } else if (c.type == TColumnType::Money) {
        // The same numbers that ColumnTypeSql writes and readEngineType reads back, so a money
        // column from the source has the precision and scale of the live one.
        c.precision = 19;
        c.scale = 4;
    }

    // Attributes in any order.
    QString s = m.captured(4).trimmed();
    // Takes a word from the front of s when a blank or the end follows it, and drops the blanks
    // after it. "notnull" is therefore not taken as "not". When it returns false, s is unchanged,
    // so the next attribute can be tried.
    auto takeWord = [&](const char *word) {
        static const QRegularExpression blank(QStringLiteral(R"(\s+)"));
        const QString w = QLatin1String(word);
        if (!s.startsWith(w, Qt::CaseInsensitive) || (s.size() > w.size() && !s[w.size()].isSpace())) return false;
        s = s.mid(w.size()).trimmed();
        return true;
    };
    // The lookahead demands a blank or the end after the attribute, so identityx does not pass.
    // "identity(1000)" captures 1000, the first number to be given; without brackets the group is
    // absent and the column keeps the model's initial seed.
    static const QRegularExpression identityForm(QStringLiteral(R"(^identity(?:\s*\(\s*(\d+)\s*\))?(?=\s|$))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    bool seenDefault = false, seenNotNull = false;
    while (!s.isEmpty()) {
        if (const auto im = identityForm.match(s); im.hasMatch()) {
            // SQLite numbers rows by itself only in a lone INTEGER key, so no other type can be an
            // identity on both engines.
            if (c.type != TColumnType::Int) fail(file, line, QStringLiteral("'identity' só vale para colunas int."));
            c.identity = true;
            if (im.hasCaptured(1)) {
                bool ok = false;
                c.identitySeed = im.captured(1).toInt(&ok);
                // ok is false when the number overflows an int; zero is refused by the second
                // test, and the pattern lets no sign in.
                if (!ok || c.identitySeed < 1) fail(file, line, QStringLiteral("início de numeração inválido '%1'.").arg(im.captured(1)));
            }
            s = s.mid(im.capturedLength()).trimmed();
        } else if (takeWord("not")) {
            // "not" has no meaning by itself, so once it is taken the next word has to be null.
            if (!takeWord("null")) fail(file, line, QStringLiteral("esperado 'not null'."));
            if (seenNotNull) fail(file, line, QStringLiteral("'not null' repetido."));
            seenNotNull = c.notNull = true;
        } else if (takeWord("default")) {
            if (seenDefault) fail(file, line, QStringLiteral("'default' repetido."));
            seenDefault = true;
            QString value;
            // A quoted text ends at its closing quote and may hold blanks; any other value ends at
            // the next blank. For "'a b' not null" the value is 'a b', quotes included, and "not
            // null" stays in s for the next round.
            if (const qsizetype q = quotedLength(s)) {
                value = s.left(q);
            } else {
                const qsizetype end = s.indexOf(QRegularExpression(QStringLiteral(R"(\s)")));
                value = end < 0 ? s : s.left(end);
            }
            s = s.mid(value.size()).trimmed();
            const bool quoted = value.startsWith(u'\'');
            // The form depends on the type: 0 or 1 for bit, a bare number for the other numeric
            // types, a quoted text for text types, now or a quoted text for datetime. A blob
            // accepts no default.
            const bool ok = c.type == TColumnType::Bit ? (value == u"0" || value == u"1")
                          : isNumeric(c.type)           ? isNumber(value)
                          : isText(c.type)              ? quoted
                          : c.type == TColumnType::DateTime ? (value.compare(u"now", Qt::CaseInsensitive) == 0 || quoted)
                                                            : false;
            // The value is empty when "default" is the last word, which the quoted and number
            // tests would refuse too; the test keeps the rule plain for every type.
            if (value.isEmpty() || !ok)
                fail(file, line, QStringLiteral("valor padrão inválido '%1' para o tipo %2.").arg(value, typeText(c)));
            // now is stored in lower case as the neutral word that DefaultSql turns into the
            // engine's clock. The text 'now' keeps its quotes, so it does not compare equal and
            // stays a text.
            c.defaultValue = value.compare(u"now", Qt::CaseInsensitive) == 0 ? QStringLiteral("now") : value;
        } else {
            fail(file, line, QStringLiteral("atributo desconhecido '%1'.").arg(s.section(u' ', 0, 0)));
        }
    }
    // Tested after the loop because the two attributes may come in either order.
    if (c.identity && !c.defaultValue.isEmpty())
        fail(file, line, QStringLiteral("uma coluna 'identity' não tem valor padrão."));
    return c;
}

// The table items that follow the columns. Returns false when the line is not one.
bool parseTableItem(const QString &file, int line, const QString &text, TSchemaTable &table)
{
    // The patterns allow nothing but blanks between the parts, and a column list runs to the first
    // closing bracket. The line reaches them trimmed and without its comment.
    static const QRegularExpression primary(QStringLiteral(R"(^primary\s+key\s*\(([^)]*)\)$)"), QRegularExpression::CaseInsensitiveOption);
    // Group 4 is the condition after "where". Dot matches everything so that whatever the
    // condition holds is taken up to the end of the text.
    static const QRegularExpression index(QStringLiteral(R"(^(unique|index)\s+(\S+)\s*\(([^)]*)\)(?:\s+where\s+(.*))?$)"),
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression foreign(
        QStringLiteral(R"(^foreign\s+key\s+(\S+)\s*\(([^)]*)\)\s*references\s+(\S+)\s*\(([^)]*)\)(\s+on\s+delete\s+cascade)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Recognises a line that starts like an item but fits none of the forms above, so it is
    // reported as a badly written item instead of as a column with an odd type. The bracket makes
    // the difference: "index int" is a column named index.
    static const QRegularExpression anyItem(QStringLiteral(R"(^(primary|unique|index|foreign)\s+\S*\s*\()"),
                                            QRegularExpression::CaseInsensitiveOption);

    if (const auto m = primary.match(text); m.hasMatch()) {
        // primaryKey() returns the first primary index it meets, so a second key would be silently
        // ignored by the code that uses it.
        if (table.primaryKey()) fail(file, line, QStringLiteral("a tabela '%1' já tem chave primária.").arg(table.name));
        // The source does not name the key. The name is derived from the table, PK_Cliente for
        // Cliente, and readSqlite builds the same one, so both sides of a comparison agree.
        TSchemaIndex key{QStringLiteral("PK_") + table.name, nameList(m.captured(1)), true, true, {}};
        checkNames(file, line, key.columns);
        // The derived name is checked too: the prefix adds three bytes, so a table name of 61
        // bytes is valid but its key, with 64, is not.
        checkName(file, line, key.name);
        // The key goes first wherever its line stands, the order in which the live readers also
        // give it.
        table.indexes.prepend(key);
        return true;
    }
    if (const auto m = index.match(text); m.hasMatch()) {
        TSchemaIndex ix{m.captured(2), nameList(m.captured(3)), false, m.captured(1).compare(u"unique", Qt::CaseInsensitive) == 0, {}};
        checkName(file, line, ix.name);
        checkNames(file, line, ix.columns);
        // Tells an index without "where" from one with an empty condition; the latter is an error,
        // not an unfiltered index.
        if (m.hasCaptured(4)) {
            ix.filter = m.captured(4).trimmed();
            if (!ix.unique) fail(file, line, QStringLiteral("'where' só vale para um índice 'unique'."));
            if (ix.filter.isEmpty()) fail(file, line, QStringLiteral("falta a condição depois de 'where'."));
            // Parsed here for its errors alone, so that they carry the file and line. The
            // canonical text is dropped and the filter keeps the source's wording; ValidateSchema
            // checks its columns once the whole table is known.
            try {
                CanonicalPredicate(ix.filter);
            } catch (const Exception &e) {
                fail(file, line, e.message());
            }
        }
        table.indexes << ix;
        return true;
    }
    if (const auto m = foreign.match(text); m.hasMatch()) {
        // Whether the referenced table and columns exist is not asked here: the table may be
        // declared later or in another file. ValidateSchema does it when everything is read.
        TSchemaForeignKey fk{m.captured(1), nameList(m.captured(2)), m.captured(3), nameList(m.captured(4)), m.hasCaptured(5)};
        checkName(file, line, fk.name);
        checkNames(file, line, fk.columns);
        checkName(file, line, fk.referencedTable);
        checkNames(file, line, fk.referencedColumns);
        table.foreignKeys << fk;
        return true;
    }
    if (anyItem.match(text).hasMatch()) fail(file, line, QStringLiteral("item de tabela mal escrito: '%1'.").arg(text));
    // False sends the line on to be read as a column.
    return false;
}

// Checks within one table once its "end" is read.
void finishTable(const QString &file, TSchemaTable &table)
{
    if (table.columns.isEmpty()) fail(file, table.line, QStringLiteral("a tabela '%1' não tem colunas.").arg(table.name));
    const TSchemaIndex *pk = table.primaryKey();
    // Key columns become not null whether or not the source says so. PostgreSQL does this by
    // itself, but SQLite accepts Null in most keys, so the NOT NULL has to be written in the DDL
    // for both to behave alike.
    for (TSchemaColumn &c : table.columns)
        if (pk && pk->columns.contains(c.name, Qt::CaseInsensitive)) c.notNull = true;
    int identities = 0;
    for (const TSchemaColumn &c : table.columns) {
        if (!c.identity) continue;
        if (++identities > 1) fail(file, table.line, QStringLiteral("a tabela '%1' tem mais de uma coluna 'identity'.").arg(table.name));
        // SQLite allows AUTOINCREMENT on nothing but a lone INTEGER primary key.
        // ColumnDefinitionSql also counts on this: for an identity on SQLite it uses primaryKey()
        // without testing it for null.
        if (!pk || pk->columns.size() != 1 || !sameName(pk->columns.first(), c.name))
            fail(file, table.line, QStringLiteral("a coluna 'identity' '%1' deve ser sozinha a chave primária de '%2'.").arg(c.name, table.name));
    }
}

QString joined(const QStringList &names) { return names.join(QStringLiteral(", ")); }

bool loneIntKey(const TSchemaTable &table, const TSchemaColumn &column)
{
    // Tells ColumnTypeSql that the column would become SQLite's row id if it were declared
    // INTEGER.
    const TSchemaIndex *pk = table.primaryKey();
    return column.type == TColumnType::Int && pk && pk->columns.size() == 1 && sameName(pk->columns.first(), column.name);
}

// ---------------------------------------------------------------------------------------------
// Live structure

// The model's column type from an engine's declared type text.
void readEngineType(const QString &declared, TSchemaColumn &c)
{
    // The name is matched lazily so that the length and the time zone words fall outside it:
    // "character varying(50)" gives character varying and 50, "timestamp(3) without time zone"
    // gives timestamp and 3.
    static const QRegularExpression form(QStringLiteral(R"(^\s*([A-Za-z][A-Za-z0-9 ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*(without time zone|with time zone)?\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(declared);
    // A declaration that does not fit the form is compared whole, and its captures are empty, so
    // both numbers are 0. Such a type usually ends as Text in the last branch.
    const QString name = m.hasMatch() ? m.captured(1).simplified().toLower() : declared.trimmed().toLower();
    const int first = m.captured(2).toInt(), second = m.captured(3).toInt();
    c.size = c.precision = c.scale = 0;
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (name == QLatin1String(n)) return true;
        return false;
    };
    // ColumnTypeSql declares tinyint and bit as SMALLINT, so these columns come back as SmallInt,
    // not as their source type. Code that compares a source with a live schema has to treat the
    // three as one.
    if (is({"integer", "int", "int4", "mediumint"})) c.type = TColumnType::Int;
    else if (is({"smallint", "int2", "tinyint"})) c.type = TColumnType::SmallInt;
    else if (is({"bigint", "int8"})) c.type = TColumnType::BigInt;
    else if (is({"bit", "boolean", "bool"})) c.type = TColumnType::Bit;
    else if (is({"numeric", "decimal"})) {
        // NUMERIC(19,4) is read as Money, because that is how a money column is created. A source
        // decimal(19,4) comes back as Money too, since the engine keeps no difference.
        c.precision = first;
        c.scale = second;
        c.type = first == 19 && second == 4 ? TColumnType::Money : TColumnType::Decimal;
    } else if (is({"double precision", "double", "float8", "float", "real", "float4"})) c.type = TColumnType::Float;
    else if (is({"timestamp", "datetime", "date", "time"})) c.type = TColumnType::DateTime;
    else if (is({"character varying", "varchar", "nvarchar"}) && first > 0) {
        // Reached with a length alone: a varchar or char without one falls through to Text, as
        // PostgreSQL sets no limit on such a varchar.
        c.type = TColumnType::VarChar;
        c.size = first;
    } else if (is({"character", "char", "bpchar", "nchar"}) && first > 0) {
        c.type = TColumnType::Char;
        c.size = first;
    } else if (is({"bytea", "blob"})) c.type = TColumnType::Blob;
    else c.type = TColumnType::Text;   // text and whatever else holds text-like values
}

// Drops "::type" casts outside quoted text.
QString withoutCasts(const QString &s)
{
    // Reads PostgreSQL's form of a default: 'abc'::character varying becomes 'abc', and
    // 0::numeric(19,4) becomes 0. A "::" inside quotes is part of the text and stays.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == u'\'') quoted = !quoted;
        if (!quoted && ch == u':' && i + 1 < s.size() && s[i + 1] == u':') {
            // Skips the two colons and then the type name, which may have several words or be
            // quoted. The blanks are taken along with it, so words that follow a cast would go
            // too.
            i += 2;
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u' ' || s[i] == u'_' || s[i] == u'"')) ++i;
            if (i < s.size() && s[i] == u'(') {
                while (i < s.size() && s[i] != u')') ++i;
                // Steps over the closing bracket of the type's parameters, as in numeric(19,4).
                ++i;
            }
            // The index is already on the first character after the cast, and the loop is about to
            // add one.
            --i;
            continue;
        }
        out += ch;
    }
    return out.trimmed();
}

QString withoutOuterBrackets(QString s)
{
    // Repeats until no pair encloses the whole: "((0))" loses both pairs and gives 0.
    for (;;) {
        s = s.trimmed();
        if (!s.startsWith(u'(') || !s.endsWith(u')')) return s;
        int depth = 0;
        // A first and a last bracket do not have to be a pair. In "(a)+(b)" the depth falls to 0
        // before the last character, so the text is left as it is; cutting it would give "a)+(b".
        bool wraps = true;
        for (qsizetype i = 0; i < s.size() && wraps; ++i) {
            if (s[i] == u'(') ++depth;
            else if (s[i] == u')' && --depth == 0 && i != s.size() - 1) wraps = false;
        }
        if (!wraps) return s;
        s = s.mid(1, s.size() - 2);
    }
}

// The name of each "CONSTRAINT name FOREIGN KEY (cols) REFERENCES table" of a SQLite table's
// text, by its columns and referenced table.
QHash<QString, QString> sqliteForeignKeyNames(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral(R"(CONSTRAINT\s+(\w+)\s+FOREIGN\s+KEY\s*\(([^)]*)\)\s*REFERENCES\s+(\w+))"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, QString> names;
    for (auto it = re.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        QStringList cols;
        for (const QString &c : m.captured(2).split(u',')) cols << c.trimmed().toCaseFolded();
        names.insert(cols.join(u';') + u'>' + m.captured(3).toCaseFolded(), m.captured(1));
    }
    return names;
}

TSchema readSqlite(TConnection &c)
{
    TSchema schema;
    // The underscore is escaped because LIKE takes it for one arbitrary character. This leaves out
    // the engine's own tables, such as sqlite_sequence. The rowid order gives tables and views in
    // the order in which they were created.
    const TSqlRows objects = c.Select(QStringLiteral(
        "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table', 'view')"
        " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    // SQLite keeps the CREATE VIEW as written; what follows AS is the SELECT in the form the model
    // holds. Dot matches everything because the SELECT spans several lines.
    static const QRegularExpression viewBody(QStringLiteral(R"(^\s*CREATE\s+VIEW\s+\S+\s+AS\s+(.*)$)"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const auto &o : objects.rows) {
        const QString name = o[0].toString();
        if (o[1].toString() == u"view") {
            schema.views << TSchemaView{name, viewBody.match(o[2].toString()).captured(1).trimmed(), {}, 0};
            continue;
        }
        TSchemaTable t;
        t.name = name;
        const TSqlRows cols = c.Select(QStringLiteral(
            "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(:T) ORDER BY cid"), {name});
        // The pk value is 0 outside the key and otherwise the column's place in it, from 1. The
        // map sorts by that place, so a key (B, A) keeps its order even when A is the earlier
        // column.
        QMap<int, QString> keyOrder;
        for (const auto &r : cols.rows) {
            TSchemaColumn col;
            col.name = r[0].toString();
            readEngineType(r[1].toString(), col);
            col.notNull = r[2].toInt() != 0;
            // The type must have been read before this: NeutralDefault needs it to tell a quoted
            // number from a text.
            col.defaultValue = NeutralDefault(Funcoes::VarIsNull(r[3]) ? QString() : r[3].toString(), col.type);
            if (r[4].toInt() > 0) keyOrder.insert(r[4].toInt(), col.name);
            t.columns << col;
        }
        const QStringList keyColumns = keyOrder.values();
        if (!keyColumns.isEmpty()) {
            t.indexes << TSchemaIndex{QStringLiteral("PK_") + t.name, keyColumns, true, true, {}};
            // The row id alias: a lone key declared exactly INTEGER.
            if (keyColumns.size() == 1)
                for (int i = 0; i < cols.rows.size(); ++i)
                    if (cols.rows[i][4].toInt() == 1 && cols.rows[i][1].toString().compare(u"INTEGER", Qt::CaseInsensitive) == 0) {
                        // INTEGER is proof of an identity because ColumnTypeSql declares a lone
                        // int key that the program numbers as INT. Rows and t.columns were filled
                        // together, so they share the index i.
                        t.columns[i].identity = true;
                        // SQLite stores a number in a row id even when Null is given, so the
                        // column cannot hold Null whatever its declaration says.
                        t.columns[i].notNull = true;
                    }
        }
        // The index's text is fetched for partial indexes alone; for the others the column is Null
        // and the filter stays empty.
        const TSqlRows indexes = c.Select(QStringLiteral(
            "SELECT l.name, l.\"unique\", l.origin, CASE WHEN l.partial THEN m.sql END FROM pragma_index_list(:T) l"
            " LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name ORDER BY l.name"), {name});
        for (const auto &r : indexes.rows) {
            if (r[2].toString() == u"pk") continue;   // the primary key, read above
            TSchemaIndex ix{r[0].toString(), {}, false, r[1].toInt() != 0, {}};
            // SQLite keeps the CREATE INDEX as it was written.
            if (!Funcoes::VarIsNull(r[3])) ix.filter = IndexSqlPredicate(r[3].toString());
            // seqno is the column's place in the index; without that order an index on (A, B)
            // could be read as (B, A).
            for (const auto &k : c.Select(QStringLiteral("SELECT name FROM pragma_index_info(:I) ORDER BY seqno"), {r[0]}).rows)
                ix.columns << k[0].toString();
            t.indexes << ix;
        }
        const QHash<QString, QString> fkNames = sqliteForeignKeyNames(o[2].toString());
        // SQLite numbers a table's foreign keys from the last declared to the first, so the
        // descending id gives back the order of the source. seq keeps the columns of one key in
        // order.
        const TSqlRows fks = c.Select(QStringLiteral(
            "SELECT id, \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list(:T) ORDER BY id DESC, seq"), {name});
        // The step is left to the inner loop, which takes the rows of one id together and stops at
        // the first row of the next. It takes at least the row it starts on, so the outer loop
        // moves on.
        for (qsizetype i = 0; i < fks.rows.size();) {
            const auto &first = fks.rows[i];
            TSchemaForeignKey fk;
            fk.referencedTable = first[1].toString();
            fk.cascadeDelete = first[4].toString().compare(u"CASCADE", Qt::CaseInsensitive) == 0;
            for (; i < fks.rows.size() && fks.rows[i][0] == first[0]; ++i) {
                fk.columns << fks.rows[i][2].toString();
                fk.referencedColumns << fks.rows[i][3].toString();
            }
            QStringList folded;
            for (const QString &col : fk.columns) folded << col.toCaseFolded();
            // A key written without CONSTRAINT is not in the map and gets a made-up name from the
            // two tables and its id, such as FK_Item_Pedido_0.
            fk.name = fkNames.value(folded.join(u';') + u'>' + fk.referencedTable.toCaseFolded(),
                                    QStringLiteral("FK_%1_%2_%3").arg(t.name, fk.referencedTable).arg(first[0].toInt()));
            t.foreignKeys << fk;
        }
        schema.tables << t;
    }
    return schema;
}

TSchema readPostgres(TConnection &c)
{
    TSchema schema;
    // The queries below insert this text, so in each of them the alias t has to be the pg_class
    // row of the table or view concerned. It keeps tables of the same name in other schemas out.
    const QString inSchema = QStringLiteral("t.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())");
    // relkind r is a table, p a partitioned table and v a view. The definition is asked for views
    // alone, and the order by oid roughly follows creation.
    const TSqlRows objects = c.Select(QStringLiteral(
        "SELECT t.relname, t.relkind, CASE WHEN t.relkind = 'v' THEN pg_get_viewdef(t.oid, true) END FROM pg_class t"
        " WHERE t.relkind IN ('r', 'p', 'v') AND %1 ORDER BY t.oid").arg(inSchema));
    // The later queries return rows by table name, and this finds the table to add them to. An
    // index is kept, not a pointer, because the list still grows while the map is filled.
    QHash<QString, int> tableAt;   // relname -> index in schema.tables
    for (const auto &o : objects.rows) {
        const QString name = o[0].toString();
        if (o[1].toString() == u"v") {
            QString body = o[2].toString().trimmed();
            // pg_get_viewdef ends the SELECT with a semicolon, while the model keeps it without
            // one, as ParseSchema does.
            if (body.endsWith(u';')) body.chop(1);
            schema.views << TSchemaView{name, body, {}, 0};
            continue;
        }
        tableAt.insert(name, int(schema.tables.size()));
        schema.tables << TSchemaTable{name, {}, {}, {}, {}, 0};
    }
    // System columns have numbers below 1, and a dropped column stays in the catalog with a mark,
    // so both are left out. attidentity is an empty text for a column that is not an identity.
    const TSqlRows cols = c.Select(QStringLiteral(
        "SELECT t.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull,"
        " pg_get_expr(d.adbin, d.adrelid), a.attidentity <> '' FROM pg_attribute a"
        " JOIN pg_class t ON t.oid = a.attrelid LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
        " WHERE t.relkind IN ('r', 'p') AND %1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY t.oid, a.attnum").arg(inSchema));
    for (const auto &r : cols.rows) {
        const auto at = tableAt.find(r[0].toString());
        // The catalog is read by several queries, so a row may name a table that the first one did
        // not return; it is passed over.
        if (at == tableAt.end()) continue;
        TSchemaColumn col;
        col.name = r[1].toString();
        readEngineType(r[2].toString(), col);
        col.notNull = r[3].toBool();
        col.identity = r[5].toBool();
        col.defaultValue = NeutralDefault(Funcoes::VarIsNull(r[4]) ? QString() : r[4].toString(), col.type);
        schema.tables[*at].columns << col;
    }
    // WITH ORDINALITY keeps the place of each column in the index, which the join would otherwise
    // lose. An expression in an index has attnum 0, finds no attribute and gives no row.
    const TSqlRows indexes = c.Select(QStringLiteral(
        "SELECT t.relname, i.relname, x.indisprimary, x.indisunique, a.attname, pg_get_expr(x.indpred, x.indrelid) FROM pg_index x"
        " JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid"
        " CROSS JOIN LATERAL unnest(CAST(x.indkey AS int2[])) WITH ORDINALITY k(attnum, ord)"
        " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum"
        " WHERE %1 ORDER BY t.oid, x.indisprimary DESC, i.relname, k.ord").arg(inSchema));
    for (const auto &r : indexes.rows) {
        const auto at = tableAt.find(r[0].toString());
        if (at == tableAt.end()) continue;
        QList<TSchemaIndex> &list = schema.tables[*at].indexes;
        const QString name = r[1].toString();
        // The rows of one index come together because of the ORDER BY, so a new name starts a new
        // index and the following rows add their columns to the last one. Without that order an
        // index would be split in several.
        if (list.isEmpty() || list.last().name != name)
            list << TSchemaIndex{name, {}, r[2].toBool(), r[3].toBool(), Funcoes::VarIsNull(r[5]) ? QString() : r[5].toString()};
        list.last().columns << r[4].toString();
    }
    // The two column arrays are unnested side by side, so each row pairs a column with the one it
    // references. confdeltype is c for ON DELETE CASCADE.
    const TSqlRows fks = c.Select(QStringLiteral(
        "SELECT t.relname, f.conname, r.relname, a.attname, ra.attname, f.confdeltype, f.condeferrable FROM pg_constraint f"
        " JOIN pg_class t ON t.oid = f.conrelid JOIN pg_class r ON r.oid = f.confrelid"
        " CROSS JOIN LATERAL unnest(f.conkey, f.confkey) WITH ORDINALITY k(att, ratt, ord)"
        " JOIN pg_attribute a ON a.attrelid = f.conrelid AND a.attnum = k.att"
        " JOIN pg_attribute ra ON ra.attrelid = f.confrelid AND ra.attnum = k.ratt"
        " WHERE f.contype = 'f' AND %1 ORDER BY t.oid, f.conname, k.ord").arg(inSchema));
    for (const auto &r : fks.rows) {
        const auto at = tableAt.find(r[0].toString());
        if (at == tableAt.end()) continue;
        QList<TSchemaForeignKey> &list = schema.tables[*at].foreignKeys;
        const QString name = r[1].toString();
        // As with the indexes, a new name starts a new key; the rows after it add one column on
        // each side, which keeps the two lists of equal length.
        if (list.isEmpty() || list.last().name != name)
            list << TSchemaForeignKey{name, {}, r[2].toString(), {}, r[5].toString() == u"c", r[6].toBool()};
        list.last().columns << r[3].toString();
        list.last().referencedColumns << r[4].toString();
    }
    return schema;
}

// PostgreSQL folds names: each takes the spelling of the same name (without case) in the
// given schema, in the table it belongs to, else the registered spelling.
void respell(TSchema &live, const TSchema *spelling)
{
    // An empty known name means that the given schema does not have the item; the spelling then
    // comes from CanonicalName.
    auto spelled = [](const QString &name, const QString &known) { return known.isEmpty() ? CanonicalName(name) : known; };
    auto tableOf = [&](const QString &name) { return spelling ? spelling->table(name) : nullptr; };
    // Takes a null table, so columns of a table that the schema does not know fall back to the
    // registered spelling without a test at each call.
    auto column = [&](const TSchemaTable *t, const QString &name) {
        const TSchemaColumn *c = t ? t->column(name) : nullptr;
        return spelled(name, c ? c->name : QString());
    };
    for (TSchemaView &v : live.views) {
        const TSchemaView *known = spelling ? spelling->view(v.name) : nullptr;
        v.name = spelled(v.name, known ? known->name : QString());
    }
    for (TSchemaTable &t : live.tables) {
        // Looked up once, without case, and used below for the table's columns, indexes and keys.
        // It is null for a table that exists in the database alone.
        const TSchemaTable *known = tableOf(t.name);
        t.name = spelled(t.name, known ? known->name : QString());
        for (TSchemaColumn &c : t.columns) c.name = column(known, c.name);
        for (TSchemaIndex &ix : t.indexes) {
            QString name;
            for (const TSchemaIndex &k : known ? known->indexes : QList<TSchemaIndex>())
                if (sameName(k.name, ix.name)) name = k.name;
            ix.name = spelled(ix.name, name);
            for (QString &c : ix.columns) c = column(known, c);
            // PostgreSQL gives the condition back rewritten: the schema's text when it means the same.
            for (const TSchemaIndex &k : known ? known->indexes : QList<TSchemaIndex>())
                if (sameName(k.name, ix.name) && !ix.filter.isEmpty() && SamePredicate(k.filter, ix.filter)) ix.filter = k.filter;
        }
        for (TSchemaForeignKey &fk : t.foreignKeys) {
            QString name;
            for (const TSchemaForeignKey &k : known ? known->foreignKeys : QList<TSchemaForeignKey>())
                if (sameName(k.name, fk.name)) name = k.name;
            fk.name = spelled(fk.name, name);
            for (QString &c : fk.columns) c = column(known, c);
            // The referenced columns take their spelling from the referenced table, not from the
            // one that holds the key: the same name may be written Tipo in one and tipo in the
            // other.
            const TSchemaTable *referenced = tableOf(fk.referencedTable);
            fk.referencedTable = spelled(fk.referencedTable, referenced ? referenced->name : QString());
            for (QString &c : fk.referencedColumns) c = column(referenced, c);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Conditions of filtered indexes

struct PredicateToken {
    // End is the initial kind, so PredicateToken{} is the mark that closes the list.
    enum Kind { End, Word, QuotedName, Number, Text, Symbol } kind = End;
    QString text;        // a word as written, a name or text unquoted, a symbol
    QString source;      // as it stands in the condition, for messages
};

// Cuts the condition into tokens for PredicateReader. Unknown characters and unclosed quotes raise
// an exception with the ten characters from where the trouble starts.
QList<PredicateToken> predicateTokens(const QString &s)
{
    QList<PredicateToken> tokens;
    qsizetype i = 0;
    const auto bad = [&](qsizetype at) {
        throw Exception(QStringLiteral("a condição '%1' não pôde ser lida perto de '%2'.").arg(s, s.mid(at, 10)));
    };
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        PredicateToken t;
        if (c == u'\'' || c == u'"') {
            t.kind = c == u'\'' ? PredicateToken::Text : PredicateToken::QuotedName;
            // The loop ends at the closing quote or with an error at the end of the text. A
            // doubled quote stands for one and is added once: 'it''s' gives the text it's.
            for (++i;; ++i) {
                if (i >= s.size()) bad(start);
                if (s[i] != c) {
                    t.text += s[i];
                } else if (i + 1 < s.size() && s[i + 1] == c) {
                    t.text += c;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            t.kind = PredicateToken::Number;
            while (i < s.size() && (s[i].isDigit() || s[i] == u'.')) t.text += s[i++];
        } else if (c.isLetter() || c == u'_') {
            // Combining marks are accepted after the first character, so a name whose accents are
            // stored as separate characters stays one word.
            t.kind = PredicateToken::Word;
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i].isMark())) t.text += s[i++];
        } else {
            t.kind = PredicateToken::Symbol;
            // The order matters: the first symbol that fits is taken, so longer ones come before
            // those they start with. With "<" ahead of "<=", the text "a <= 1" would give "<" and
            // "=", which the reader refuses.
            for (const char *symbol : {"!~~", "::", "<>", "!=", "<=", ">=", "||", "~~", "=", "<", ">", "+", "-", "*", "/", "%", "(", ")",
                                       ",", "[", "]"}) {
                const QLatin1String sym(symbol);
                if (QStringView(s).mid(i).startsWith(sym)) {
                    t.text = sym;
                    i += sym.size();
                    break;
                }
            }
            if (t.text.isEmpty()) bad(start);
        }
        t.source = s.mid(start, i - start);
        tokens << t;
    }
    // The End token lets the reader look ahead without testing the size, since peek() and take()
    // stop at it.
    tokens << PredicateToken{};
    return tokens;
}

// One part of a condition in canonical form: a text, or a list joined by AND or OR, or the
// items of an array.
struct PredicateNode {
    // And and Or keep their items so that a list of the same kind can be merged, IsNull keeps its
    // operand so that a "not" can be worked in, and Array is used for the list of any(...) and
    // all(...). Everything else is a Leaf, already in its final text.
    enum Kind { Leaf, And, Or, Array, IsNull } kind = Leaf;
    // Filled for a Leaf alone; textOf builds the text of the other kinds from items or operand.
    QString text;
    QStringList items;
    QString operand;     // IsNull: what is tested
    bool numericText = false;   // a quoted text holding a number (PostgreSQL quotes negative numbers)
};

// Reads a condition by recursive descent, one method per level of precedence from orList down to
// primary, and returns it with lower-case names, full brackets and sorted lists. "Ativo = 1 and
// Nome is not null" becomes "((ativo = 1) and (nome is not null))". Two conditions that differ in
// case, spacing, needless brackets or order of AND and OR items get the same text. It is a form
// for comparing, not for running.
class PredicateReader {
public:
    PredicateReader(const QString &condition, QStringList *columns)
        : condition_(condition), tokens_(predicateTokens(condition)), columns_(columns) {}

    QString read()
    {
        // The whole condition must be used up: in "a = 1 b" the list ends before b, and the
        // leftover word is an error.
        const PredicateNode n = orList();
        if (peek().kind != PredicateToken::End) fail();
        return textOf(n);
    }

private:
    static QString textOf(const PredicateNode &n)
    {
        // Lists and null tests are bracketed here; leaves got their brackets when they were made.
        // The outer brackets therefore do not depend on those of the source.
        switch (n.kind) {
        case PredicateNode::And: return u'(' + n.items.join(QStringLiteral(" and ")) + u')';
        case PredicateNode::Or: return u'(' + n.items.join(QStringLiteral(" or ")) + u')';
        case PredicateNode::Array: return QStringLiteral("array[") + n.items.join(QStringLiteral(", ")) + u']';
        case PredicateNode::IsNull: return u'(' + n.operand + QStringLiteral(" is null)");
        case PredicateNode::Leaf: break;
        }
        return n.text;
    }
    static PredicateNode leaf(const QString &text) { return PredicateNode{PredicateNode::Leaf, text, {}, {}, false}; }

    // Limited to the last token, which is End, so looking past the end is harmless.
    const PredicateToken &peek(int ahead = 0) const { return tokens_[qMin(at_ + ahead, tokens_.size() - 1)]; }
    // The position moves even at the end of the list, where End is returned again. A loop that
    // takes tokens must therefore test for End itself, as casts() does.
    PredicateToken take() { return tokens_[qMin(at_++, tokens_.size() - 1)]; }
    bool isWord(const char *word, int ahead = 0) const
    {
        // A quoted name has another kind, so a column written "in" with its quotes is not mistaken
        // for the operator.
        return peek(ahead).kind == PredicateToken::Word && peek(ahead).text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *symbol, int ahead = 0) const
    {
        return peek(ahead).kind == PredicateToken::Symbol && peek(ahead).text == QLatin1String(symbol);
    }
    bool takeWord(const char *word)
    {
        if (!isWord(word)) return false;
        ++at_;
        return true;
    }
    bool takeSymbol(const char *symbol)
    {
        if (!isSymbol(symbol)) return false;
        ++at_;
        return true;
    }
    void expectSymbol(const char *symbol)
    {
        if (!takeSymbol(symbol)) fail();
    }
    [[noreturn]] void fail() const
    {
        // Names the token at the current position, so a method that has already taken the wrong
        // token must step back first, as primary() does.
        const PredicateToken &t = peek();
        throw Exception(t.kind == PredicateToken::End
                            ? QStringLiteral("a condição '%1' termina antes do esperado.").arg(condition_)
                            : QStringLiteral("a condição '%1' não pôde ser lida perto de '%2'.").arg(condition_, t.source));
    }

    // AND and OR lists take their items' lists of the same kind in, in one order.
    PredicateNode list(PredicateNode::Kind kind, const QList<PredicateNode> &parts)
    {
        // A single part is handed up unchanged, with its kind. This lets an Array pass through
        // orList() to comparison(), an IsNull reach negated(), and a quoted number inside brackets
        // keep its numericText.
        if (parts.size() == 1) return parts.first();
        PredicateNode n{kind, {}, {}, {}, false};
        for (const PredicateNode &p : parts) {
            // Merging makes "(a and b) and c" and "a and (b and c)" the same list of three items.
            if (p.kind == kind) n.items << p.items;
            else n.items << textOf(p);
        }
        // The order of the items does not change what a condition means, so they are sorted by
        // text and "b or a" equals "a or b".
        n.items.sort();
        return n;
    }
    PredicateNode orList()
    {
        // OR binds loosest: in "a or b and c" the second part is the AND list of b and c.
        QList<PredicateNode> parts{andList()};
        while (takeWord("or")) parts << andList();
        return list(PredicateNode::Or, parts);
    }
    PredicateNode andList()
    {
        QList<PredicateNode> parts{negation()};
        while (takeWord("and")) parts << negation();
        return list(PredicateNode::And, parts);
    }
    static PredicateNode negated(const PredicateNode &n)
    {
        // "not x is null" and "x is not null" get one form this way. Other conditions are put in
        // "(not ...)", which is also how NOT IN and NOT LIKE are kept.
        if (n.kind == PredicateNode::IsNull) return leaf(u'(' + n.operand + QStringLiteral(" is not null)"));
        return leaf(QStringLiteral("(not ") + textOf(n) + u')');
    }
    PredicateNode negation()
    {
        if (takeWord("not")) return negated(negation());
        return comparison();
    }
    PredicateNode comparison()
    {
        // When no operator follows, this is the whole condition, such as a boolean column or a
        // bracketed list, and is returned unchanged at the end.
        const PredicateNode left = sum();
        const QString l = textOf(left);
        // The order is free here, unlike in predicateTokens: "<=" is already one token and does
        // not match "<".
        static const char *const operators[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char *op : operators) {
            if (!takeSymbol(op)) continue;
            const QString o = QLatin1String(op) == QLatin1String("!=") ? QStringLiteral("<>") : QString::fromLatin1(op);
            // PostgreSQL's form of IN and NOT IN.
            if (isWord("any") || isWord("all")) {
                const bool any = takeWord("any");
                if (!any) take();
                expectSymbol("(");
                const PredicateNode array = orList();
                expectSymbol(")");
                // "= any" means IN and "<> all" means NOT IN; other pairs have no such form and
                // are refused. "status = ANY (ARRAY[2, 1])" becomes "(status in (1, 2))", the same
                // as the source's "Status in (1, 2)".
                if (array.kind != PredicateNode::Array || (any ? o != u"=" : o != u"<>")) fail();
                const PredicateNode in = inList(l, array.items);
                return any ? in : negated(in);
            }
            // The values are passed to one arg() call, which fills the places at once. In chained
            // calls, a "%2" inside a text of the condition would be taken for a place to fill.
            return leaf(QStringLiteral("(%1 %2 %3)").arg(l, o, textOf(sum())));
        }
        // PostgreSQL gives LIKE back as ~~ and NOT LIKE as !~~, so both spellings end in one form.
        if (takeSymbol("~~")) return leaf(QStringLiteral("(%1 like %2)").arg(l, textOf(sum())));
        if (takeSymbol("!~~")) return negated(leaf(QStringLiteral("(%1 like %2)").arg(l, textOf(sum()))));
        if (takeWord("is")) {
            const bool notNull = takeWord("not");
            if (!takeWord("null")) fail();
            PredicateNode n{PredicateNode::IsNull, {}, {}, l, false};
            return notNull ? negated(n) : n;
        }
        // Looks one token ahead before taking "not", which belongs to this comparison only when
        // in, like or between follows.
        const bool no = isWord("not") && (isWord("in", 1) || isWord("like", 1) || isWord("between", 1));
        if (no) take();
        if (takeWord("in")) {
            expectSymbol("(");
            // At least one item is needed: "in ()" fails in primary() at the closing bracket.
            QStringList items{textOf(sum())};
            while (takeSymbol(",")) items << textOf(sum());
            expectSymbol(")");
            const PredicateNode in = inList(l, items);
            return no ? negated(in) : in;
        }
        if (takeWord("like")) {
            const PredicateNode like = leaf(QStringLiteral("(%1 like %2)").arg(l, textOf(sum())));
            return no ? negated(like) : like;
        }
        if (takeWord("between")) {
            // As PostgreSQL keeps it: two comparisons.
            const QString low = textOf(sum());
            // This "and" belongs to BETWEEN and is taken here, before andList() could see it. "x
            // between 1 and 5" becomes "((x >= 1) and (x <= 5))", and the negated form "((x < 1)
            // or (x > 5))".
            if (!takeWord("and")) fail();
            const QString high = textOf(sum());
            return no ? list(PredicateNode::Or, {leaf(QStringLiteral("(%1 < %2)").arg(l, low)), leaf(QStringLiteral("(%1 > %2)").arg(l, high))})
                      : list(PredicateNode::And, {leaf(QStringLiteral("(%1 >= %2)").arg(l, low)), leaf(QStringLiteral("(%1 <= %2)").arg(l, high))});
        }
        if (no) fail();
        return left;
    }
    static PredicateNode inList(const QString &operand, QStringList items)
    {
        // Sorted as texts, so 10 comes before 2. That does no harm, since the order has only to be
        // the same on both sides of a comparison.
        items.sort();
        return leaf(QStringLiteral("(%1 in (%2))").arg(operand, items.join(QStringLiteral(", "))));
    }
    PredicateNode sum()
    {
        // Groups from the left: "a - b - c" becomes "((a - b) - c)", and the products inside are
        // read first by product().
        PredicateNode n = product();
        while (isSymbol("+") || isSymbol("-") || isSymbol("||")) {
            const QString op = take().text;
            n = leaf(QStringLiteral("(%1 %2 %3)").arg(textOf(n), op, textOf(product())));
        }
        return n;
    }
    PredicateNode product()
    {
        // The same left grouping one level tighter, so "a + b * c" becomes "(a + (b * c))".
        PredicateNode n = unary();
        while (isSymbol("*") || isSymbol("/") || isSymbol("%")) {
            const QString op = take().text;
            n = leaf(QStringLiteral("(%1 %2 %3)").arg(textOf(n), op, textOf(unary())));
        }
        return n;
    }
    PredicateNode unary()
    {
        // A plus sign changes nothing and is dropped, so +5 and 5 are equal.
        if (takeSymbol("+")) return unary();
        if (takeSymbol("-")) {
            const PredicateNode n = unary();
            // A minus before a plain number joins it as -5, the form that casts() gives for
            // PostgreSQL's '-5'::integer. Before anything else it stays an operation, "(- x)".
            if (n.kind == PredicateNode::Leaf && !n.text.isEmpty() && n.text[0].isDigit()) return leaf(u'-' + n.text);
            return leaf(QStringLiteral("(- %1)").arg(textOf(n)));
        }
        // A cast binds tighter than the sign, so it is handled before unary() adds the minus.
        return casts(primary());
    }
    // Casts go: PostgreSQL adds them where the source has none ((nome)::text, 0::numeric). A
    // quoted number cast to a number is the number.
    PredicateNode casts(PredicateNode n)
    {
        // Casts may follow one another, as in 'x'::character varying::text, and each one is
        // dropped.
        while (takeSymbol("::")) {
            if (peek().kind != PredicateToken::Word && peek().kind != PredicateToken::QuotedName) fail();
            // Keeps the first word of the type, which is enough for the list below: "double
            // precision" is found as double. The further words are skipped next.
            const QString type = take().text.toLower();
            while (isWord("varying") || isWord("precision") || isWord("without") || isWord("with") || isWord("time") || isWord("zone"))
                take();
            if (takeSymbol("(")) {
                while (!takeSymbol(")")) {
                    // take() keeps returning End at the end of the list, so without this test an
                    // unclosed bracket would loop for ever.
                    if (peek().kind == PredicateToken::End) fail();
                    take();
                }
            }
            while (takeSymbol("[")) expectSymbol("]");
            static const QStringList numeric{QStringLiteral("integer"), QStringLiteral("int"),     QStringLiteral("int2"),
                                             QStringLiteral("int4"),    QStringLiteral("int8"),    QStringLiteral("smallint"),
                                             QStringLiteral("bigint"),  QStringLiteral("numeric"), QStringLiteral("decimal"),
                                             QStringLiteral("real"),    QStringLiteral("double"),  QStringLiteral("float4"),
                                             QStringLiteral("float8")};
            // '-1'::integer loses its quotes and becomes -1, while '10'::text stays the text '10'.
            // The mark outlives a cast to text, so '10'::text::integer also ends as the number 10.
            if (n.numericText && numeric.contains(type)) {
                QString number = n.text.mid(1, n.text.size() - 2);
                // A leading plus is dropped, as unary() does for a number without quotes. The new
                // leaf is not marked as numeric text, so further casts leave it alone.
                n = leaf(number.startsWith(u'+') ? number.mid(1) : number);
            }
        }
        return n;
    }
    PredicateNode primary()
    {
        const PredicateToken t = take();
        switch (t.kind) {
        case PredicateToken::Number: return leaf(t.text);
        case PredicateToken::Text: {
            // The token holds the text without its quotes, so they are put back and those inside
            // doubled again. Letter case is kept, because it matters in a text.
            PredicateNode n = leaf(u'\'' + QString(t.text).replace(u'\'', QStringLiteral("''")) + u'\'');
            n.numericText = isNumber(t.text);
            return n;
        }
        case PredicateToken::QuotedName:
            // The caller gets the name as written, for its messages, while the canonical form
            // takes it folded. Quoted and plain spellings of a name thus compare equal.
            if (columns_) *columns_ << t.text;
            return leaf(t.text.toCaseFolded());
        case PredicateToken::Symbol:
            if (t.text == u"(") {
                // The inner node is returned without a trace of the brackets, so extra pairs in
                // either text make no difference.
                const PredicateNode n = orList();
                expectSymbol(")");
                return n;
            }
            break;
        case PredicateToken::Word: {
            const QString word = t.text.toCaseFolded();
            // These words are constants and must not be reported as columns, or ValidateSchema
            // would look for them in the table.
            if (word == u"null" || word == u"true" || word == u"false") return leaf(word);
            // Without a bracket after it, array is an ordinary name.
            if (word == u"array" && takeSymbol("[")) {
                PredicateNode n{PredicateNode::Array, {}, {}, {}, false};
                if (!takeSymbol("]")) {
                    n.items << textOf(sum());
                    while (takeSymbol(",")) n.items << textOf(sum());
                    expectSymbol("]");
                }
                return n;
            }
            static const QStringList reserved{QStringLiteral("and"), QStringLiteral("or"),  QStringLiteral("not"), QStringLiteral("is"),
                                              QStringLiteral("in"),  QStringLiteral("like"), QStringLiteral("between"),
                                              QStringLiteral("any"), QStringLiteral("all")};
            // An operator word cannot be an operand, so "a = and b" ends in the error below
            // instead of giving a column named and.
            if (reserved.contains(word)) break;
            // A word before a bracket is a function and is not reported as a column, though the
            // columns in its arguments are: "lower(Nome)" reports Nome and gives "lower(nome)".
            if (takeSymbol("(")) {
                QStringList arguments;
                if (!takeSymbol(")")) {
                    arguments << textOf(orList());
                    while (takeSymbol(",")) arguments << textOf(orList());
                    expectSymbol(")");
                }
                return leaf(word + u'(' + arguments.join(QStringLiteral(", ")) + u')');
            }
            if (columns_) *columns_ << t.text;
            return leaf(word);
        }
        case PredicateToken::End: break;
        }
        // Goes back to the token taken at the start, so that fail() names the one that could not
        // be read.
        --at_;
        fail();
    }

    QString condition_;
    QList<PredicateToken> tokens_;
    // May pass the end of the list by take(); reads go through peek() and take(), which limit it.
    qsizetype at_ = 0;
    // Belongs to the caller and may be null when the columns are not wanted. Names are added in
    // reading order, repeated ones included.
    QStringList *columns_;
};

} // namespace

// =============================================================================================
// Model

const TSchemaColumn *TSchemaTable::column(const QString &name) const
{
    // The pointer leads into the list itself, so it holds only until columns are added or removed.
    for (const TSchemaColumn &c : columns)
        if (sameName(c.name, name)) return &c;
    return nullptr;
}

const TSchemaIndex *TSchemaTable::primaryKey() const
{
    // The source parser allows one primary key per table and puts it first, so this normally stops
    // at the first index.
    for (const TSchemaIndex &i : indexes)
        if (i.primary) return &i;
    return nullptr;
}

const TSchemaColumn *TSchemaTable::identityColumn() const
{
    // finishTable refuses a second identity in a schema read from its source, so the first one
    // found is the one there is.
    for (const TSchemaColumn &c : columns)
        if (c.identity) return &c;
    return nullptr;
}

const TSchemaTable *TSchema::table(const QString &name) const
{
    for (const TSchemaTable &t : tables)
        if (sameName(t.name, name)) return &t;
    return nullptr;
}

TSchemaTable *TSchema::table(const QString &name)
{
    // Walked as non-const, so the list is detached first: a copy of a schema may be changed
    // through the table returned without changing the schema it was copied from.
    for (TSchemaTable &t : tables)
        if (sameName(t.name, name)) return &t;
    return nullptr;
}

const TSchemaView *TSchema::view(const QString &name) const
{
    for (const TSchemaView &v : views)
        if (sameName(v.name, name)) return &v;
    return nullptr;
}

QStringList TSchema::names() const
{
    QStringList list;
    for (const TSchemaTable &t : tables) {
        list << t.name;
        for (const TSchemaColumn &c : t.columns) list << c.name;
    }
    for (const TSchemaView &v : views) list << v.name;
    // Removes exact repeats alone: Tipo and tipo both stay, and RegisterSchemaNames puts them in
    // order.
    list.removeDuplicates();
    return list;
}

// =============================================================================================
// Source

void ParseSchema(TSchema &schema, const QString &text, const QString &fileName)
{
    static const QRegularExpression header(QStringLiteral(R"(^(table|view)\s+(\S+)$)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression columnLine(QStringLiteral(R"(^(\S+)\s+(.+)$)"));
    // Empty lines are kept, so the index plus one is the line shown in messages.
    const QStringList lines = text.split(u'\n');

    // The table or view being read is built in the variables below and joins the schema at its
    // "end", so one that is cut short is not added.
    enum { Outside, InTable, InView } state = Outside;
    TSchemaTable table;
    TSchemaView view;
    QStringList body;
    for (int i = 0; i < lines.size(); ++i) {
        const int n = i + 1;
        QString line = lines[i];
        // Splitting at LF leaves the CR of a CR LF file at the end of the line.
        if (line.endsWith(u'\r')) line.chop(1);
        if (state == InView) {
            // The SELECT is kept as written, comments aside; "end" alone closes it.
            const QString t = withoutComment(line).trimmed();
            if (t.compare(u"end", Qt::CaseInsensitive) == 0) {
                // The lines were added without comments, blank ones or outer blanks. As "end"
                // alone on a line closes the view, the end of a CASE has to share its line with
                // other text.
                view.sql = body.join(u'\n').trimmed();
                if (view.sql.endsWith(u';')) view.sql.chop(1);
                if (view.sql.isEmpty()) fail(fileName, view.line, QStringLiteral("a visão '%1' não tem SELECT.").arg(view.name));
                schema.views << view;
                state = Outside;
            } else if (!t.isEmpty()) {
                body << withoutComment(line).trimmed();
            }
            continue;
        }
        const QString t = withoutComment(line).simplified();
        if (t.isEmpty()) continue;
        if (state == Outside) {
            const QRegularExpressionMatch m = header.match(t);
            if (!m.hasMatch())
                fail(fileName, n, QStringLiteral("esperado 'table <nome>' ou 'view <nome>', encontrado '%1'.").arg(t));
            const QString name = m.captured(2);
            checkName(fileName, n, name);
            // The schema is carried from one file to the next, so a name already declared in an
            // earlier file is found too. Tables and views share their names in both engines.
            if (schema.table(name) || schema.view(name)) fail(fileName, n, QStringLiteral("'%1' já foi declarada.").arg(name));
            if (m.captured(1).compare(u"table", Qt::CaseInsensitive) == 0) {
                // A new value clears what the previous table left, and keeps the file and line
                // that later messages point to.
                table = TSchemaTable{name, {}, {}, {}, fileName, n};
                state = InTable;
            } else {
                view = TSchemaView{name, {}, fileName, n};
                body.clear();
                state = InView;
            }
            continue;
        }
        // InTable
        if (t.compare(u"end", Qt::CaseInsensitive) == 0) {
            // Runs before the table is added, as it also completes it by marking the key's columns
            // not null.
            finishTable(fileName, table);
            schema.tables << table;
            state = Outside;
            continue;
        }
        // A condition keeps its blanks: they may be inside a quoted text.
        if (parseTableItem(fileName, n, withoutComment(line).trimmed(), table)) continue;
        // Items are tried first; whatever is left has to be a column, with the name up to the
        // first blank and the type after it.
        const QRegularExpressionMatch m = columnLine.match(t);
        if (!m.hasMatch()) fail(fileName, n, QStringLiteral("coluna sem tipo: '%1'.").arg(t));
        checkName(fileName, n, m.captured(1));
        if (table.column(m.captured(1))) fail(fileName, n, QStringLiteral("a coluna '%1' já foi declarada.").arg(m.captured(1)));
        table.columns << parseColumn(fileName, n, m.captured(1), m.captured(2));
    }
    // The message points to the line that opened the table, since the end of the file says nothing
    // about where "end" is missing.
    if (state == InTable) fail(fileName, table.line, QStringLiteral("a tabela '%1' não termina com 'end'.").arg(table.name));
    if (state == InView) fail(fileName, view.line, QStringLiteral("a visão '%1' não termina com 'end'.").arg(view.name));
}

void ValidateSchema(const TSchema &schema)
{
    // PostgreSQL keeps tables, views and indexes of a schema in one set of names, so an index
    // cannot be called like a table. Foreign key names are held to the same rule here. The value
    // is the owner shown in the message.
    QHash<QString, QString> objects;   // folded name -> what holds it
    auto claim = [&](const TSchemaTable &t, const QString &name) {
        const QString key = name.toCaseFolded();
        if (objects.contains(key)) fail(t.fileName, t.line, QStringLiteral("o nome '%1' já é usado em '%2'.").arg(name, objects.value(key)));
        objects.insert(key, t.name);
    };
    // Tables and views go in before the first index is claimed, so a clash is found even when the
    // table comes after the index in the source.
    for (const TSchemaTable &t : schema.tables) objects.insert(t.name.toCaseFolded(), t.name);
    for (const TSchemaView &v : schema.views) objects.insert(v.name.toCaseFolded(), v.name);

    for (const TSchemaTable &t : schema.tables) {
        auto checkColumns = [&](const QStringList &columns, const QString &item) {
            QSet<QString> seen;
            for (const QString &c : columns) {
                if (!t.column(c)) fail(t.fileName, t.line, QStringLiteral("%1: a coluna '%2' não existe na tabela '%3'.").arg(item, c, t.name));
                // Compared folded, so (Id, ID) counts as a repeated column.
                if (seen.contains(c.toCaseFolded())) fail(t.fileName, t.line, QStringLiteral("%1: a coluna '%2' está repetida.").arg(item, c));
                seen.insert(c.toCaseFolded());
            }
        };
        for (const TSchemaIndex &ix : t.indexes) {
            claim(t, ix.name);
            checkColumns(ix.columns, ix.name);
            // An index without a filter gives an empty list. Conditions read by ParseSchema were
            // already parsed there, so what is new here is the test of their columns, possible now
            // that the table is complete.
            QStringList read;
            CanonicalPredicate(ix.filter, &read);
            for (const QString &c : read)
                if (!t.column(c))
                    fail(t.fileName, t.line, QStringLiteral("%1: a coluna '%2' da condição não existe na tabela '%3'.").arg(ix.name, c, t.name));
        }
        for (const TSchemaForeignKey &fk : t.foreignKeys) {
            claim(t, fk.name);
            checkColumns(fk.columns, fk.name);
            const TSchemaTable *ref = schema.table(fk.referencedTable);
            if (!ref) fail(t.fileName, t.line, QStringLiteral("%1: a tabela referenciada '%2' não existe.").arg(fk.name, fk.referencedTable));
            // Tested before the loop below, which uses one index for both lists.
            if (fk.columns.size() != fk.referencedColumns.size())
                fail(t.fileName, t.line, QStringLiteral("%1: o número de colunas difere do das colunas referenciadas.").arg(fk.name));
            for (int i = 0; i < fk.columns.size(); ++i) {
                const TSchemaColumn *rc = ref->column(fk.referencedColumns[i]);
                if (!rc) fail(t.fileName, t.line, QStringLiteral("%1: a coluna '%2' não existe na tabela '%3'.").arg(fk.name, fk.referencedColumns[i], ref->name));
                // Types need the same family, not the same type: int may reference bigint, but not
                // varchar. The key's own column is known to exist, as checkColumns has already
                // passed it.
                if (family(rc->type) != family(t.column(fk.columns[i])->type))
                    fail(t.fileName, t.line, QStringLiteral("%1: os tipos de '%2' e '%3.%4' não combinam.").arg(fk.name, fk.columns[i], ref->name, rc->name));
            }
            // Both engines need the referenced columns to be a key or a unique index.
            QStringList wanted;
            // Folded and sorted, so the order in which the columns are listed does not matter: a
            // reference to (B, A) is met by a key on (A, B). The primary key takes part because it
            // is marked unique as well.
            for (const QString &c : fk.referencedColumns) wanted << c.toCaseFolded();
            wanted.sort();
            bool keyed = false;
            // A filtered index holds only some rows: no engine lets a key reference it.
            for (const TSchemaIndex &ix : ref->indexes) {
                if (!ix.unique || !ix.filter.isEmpty()) continue;
                QStringList have;
                for (const QString &c : ix.columns) have << c.toCaseFolded();
                have.sort();
                keyed = keyed || have == wanted;
            }
            if (!keyed)
                fail(t.fileName, t.line, QStringLiteral("%1: as colunas referenciadas (%2) não são a chave primária nem um índice único de '%3'.")
                                             .arg(fk.name, fk.referencedColumns.join(QStringLiteral(", ")), ref->name));
        }
    }
}

TSchema LoadSchemaFiles(const QStringList &files)
{
    TSchema schema;
    // The order of the files is the order of the tables in the schema, and so the order in which
    // CreateSchemaSql creates them.
    for (const QString &f : files) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly)) Funcoes::MyExcept_Sorry(QStringLiteral("o arquivo '%1' não pôde ser lido.").arg(f));
        ParseSchema(schema, QString::fromUtf8(file.readAll()), f);
    }
    // References are checked after the last file, so a table may refer to one in a later file.
    // Registration follows, so a schema that fails leaves the registered names as they were.
    ValidateSchema(schema);
    RegisterSchemaNames(schema);
    return schema;
}

QStringList SchemaFilesIn(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    // Sorted by name, so the order of the tables does not depend on how the disk lists the files.
    // A folder that does not exist gives an empty list.
    for (const QString &name : dir.entryList({QStringLiteral("*.schema")}, QDir::Files, QDir::Name)) files << dir.filePath(name);
    return files;
}

namespace {
// The schema last registered: the spelling of live names when none is given.
TSchema &registeredSchema()
{
    // Created at first use and shared by the whole process. Until a schema is registered it is
    // empty, and lookups in it find nothing.
    static TSchema schema;
    return schema;
}
} // namespace

void RegisterSchemaNames(const TSchema &schema)
{
    // A copy is kept, so the caller's schema may change or go away afterwards. It replaces the
    // previous one, not adds to it.
    registeredSchema() = schema;
    QStringList names = schema.names();
    for (const TSchemaTable &t : schema.tables) {
        for (const TSchemaIndex &i : t.indexes) names << i.name;
        for (const TSchemaForeignKey &f : t.foreignKeys) names << f.name;
    }
    // One spelling per folded name: where the schema spells a name both ways (Tipo and, in
    // another table, tipo), the one with capitals wins.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return (a == a.toLower()) > (b == b.toLower()); });
    // The sort has put names in lower case alone first, so tipo stands before Tipo in this list.
    // Being stable, it keeps the schema's order among the rest.
    RegisterCanonicalNames(names);
}

// =============================================================================================
// DDL

QString ColumnTypeSql(const TSchemaColumn &column, TProvider provider, bool loneKey)
{
    const bool pg = isPostgres(provider);
    switch (column.type) {
    case TColumnType::Int:
        // A lone INTEGER key is SQLite's row id, numbered by the database: a key the program
        // numbers is declared INT so that a row without one fails as on PostgreSQL.
        return !pg && loneKey && !column.identity ? QStringLiteral("INT") : QStringLiteral("INTEGER");
    // The three share one stored type, so the difference between them exists in the source alone
    // and is gone when the database is read back.
    case TColumnType::SmallInt:
    case TColumnType::TinyInt:
    case TColumnType::Bit: return QStringLiteral("SMALLINT");
    case TColumnType::BigInt: return QStringLiteral("BIGINT");
    // readEngineType recognises Money by exactly these two numbers, so they have to change
    // together.
    case TColumnType::Money: return QStringLiteral("NUMERIC(19,4)");
    case TColumnType::Decimal: return QStringLiteral("NUMERIC(%1,%2)").arg(column.precision).arg(column.scale);
    case TColumnType::Float: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
    // Three decimals keep milliseconds, the same detail that the SQLite default writes with %f.
    case TColumnType::DateTime: return pg ? QStringLiteral("TIMESTAMP(3)") : QStringLiteral("TIMESTAMP");
    case TColumnType::VarChar: return QStringLiteral("VARCHAR(%1)").arg(column.size);
    case TColumnType::Char: return QStringLiteral("CHAR(%1)").arg(column.size);
    case TColumnType::Text: return QStringLiteral("TEXT");
    case TColumnType::Blob: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return {};
}

QString DefaultSql(const QString &defaultValue, TProvider provider)
{
    // Any other default is already valid SQL for both engines. The text 'now' has its quotes here,
    // so it is not taken for the clock.
    if (defaultValue.compare(u"now", Qt::CaseInsensitive) != 0) return defaultValue;
    // Both forms give the local time with milliseconds. SQLite accepts an expression as a default
    // only inside brackets, hence the outer pair.
    return isPostgres(provider) ? QStringLiteral("LOCALTIMESTAMP(3)")
                                : QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
}

QString ColumnDefinitionSql(const TSchemaTable &table, const TSchemaColumn &column, TProvider provider, bool withConstraints)
{
    QString s = column.name + u' ' + ColumnTypeSql(column, provider, loneIntKey(table, column));
    // Without constraints the result is the name and type alone, such as "Nome VARCHAR(50)".
    if (!withConstraints) return s;
    if (column.notNull || column.identity) s += QStringLiteral(" NOT NULL");
    // BY DEFAULT lets an INSERT bring its own number, which ALWAYS would refuse. On SQLite the key
    // is written here, next to the column, because AUTOINCREMENT is part of PRIMARY KEY;
    // CreateTableSql leaves its own key clause out in that case.
    if (column.identity && isPostgres(provider))
        s += column.identitySeed > 1 ? QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY (START WITH %1)").arg(column.identitySeed)
                                     : QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
    else if (column.identity)
        s += QStringLiteral(" CONSTRAINT %1 PRIMARY KEY AUTOINCREMENT").arg(table.primaryKey()->name);
    if (!column.defaultValue.isEmpty()) s += QStringLiteral(" DEFAULT ") + DefaultSql(column.defaultValue, provider);
    return s;
}

QString CreateTableSql(const TSchemaTable &table, TProvider provider)
{
    QStringList parts;
    for (const TSchemaColumn &c : table.columns) parts << ColumnDefinitionSql(table, c, provider);
    const TSchemaIndex *pk = table.primaryKey();
    // SQLite's identity carries its key inline (only there is it the row id).
    if (pk && (isPostgres(provider) || !table.identityColumn()))
        parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(pk->name, joined(pk->columns));
    // SQLite cannot add a foreign key to an existing table, but accepts one to a table that does
    // not exist yet. PostgreSQL is the reverse, so there CreateSchemaSql adds the keys after the
    // last table.
    if (!isPostgres(provider))
        for (const TSchemaForeignKey &fk : table.foreignKeys) parts << ForeignKeyClauseSql(fk);
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(table.name, parts.join(QStringLiteral(",\n  ")));
}

QString IdentitySeedSql(const TSchemaTable &table, TProvider provider)
{
    const TSchemaColumn *id = table.identityColumn();
    // Empty means that there is nothing to run: PostgreSQL has the seed in the column, and 1 is
    // where numbering starts anyway. For a seed of 1000 the counter is set to 999, so the first
    // row gets 1000. The statement has to follow CREATE TABLE, since sqlite_sequence appears with
    // the first AUTOINCREMENT table.
    if (isPostgres(provider) || !id || id->identitySeed <= 1) return {};
    // SQLite numbers an AUTOINCREMENT table past the counter it keeps for it.
    return QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', %2)").arg(table.name).arg(id->identitySeed - 1);
}

QString CreateIndexSql(const QString &table, const TSchemaIndex &index, TProvider)
{
    // Both engines take the same statement, condition included, so the provider is not used. The
    // filter goes in as the source wrote it, not in its canonical form.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
               .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, table, joined(index.columns))
           + (index.filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.filter);
}

QString AddPrimaryKeySql(const QString &table, const TSchemaIndex &key, TProvider provider)
{
    // SQLite takes a primary key in CREATE TABLE alone, so callers must not come here for it.
    if (!isPostgres(provider)) Funcoes::Nunca(QStringLiteral("SQLite não acrescenta chave primária a uma tabela existente."));
    return QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)").arg(table, key.name, joined(key.columns));
}

QString ForeignKeyClauseSql(const TSchemaForeignKey &key)
{
    // Shared by CREATE TABLE on SQLite and ALTER TABLE on PostgreSQL. Without the cascade nothing
    // is written, and both engines then refuse to delete a row that is still referenced.
    return QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)%5")
        .arg(key.name, joined(key.columns), key.referencedTable, joined(key.referencedColumns),
             key.cascadeDelete ? QStringLiteral(" ON DELETE CASCADE") : QString());
}

QString AddForeignKeySql(const QString &table, const TSchemaForeignKey &key, TProvider provider)
{
    if (!isPostgres(provider)) Funcoes::Nunca(QStringLiteral("SQLite não acrescenta chave estrangeira a uma tabela existente."));
    // Deferrable, though checked at each statement as usual: a replication package brings rows
    // of tables that point at each other, checked together at its commit.
    return QStringLiteral("ALTER TABLE %1 ADD ").arg(table) + ForeignKeyClauseSql(key)
           + QStringLiteral(" DEFERRABLE INITIALLY IMMEDIATE");
}

QString DeferrableForeignKeySql(const QString &table, const QString &key, TProvider provider)
{
    if (!isPostgres(provider)) Funcoes::Nunca(QStringLiteral("SQLite não altera chave estrangeira de uma tabela existente."));
    // Brings a key that is already in the database to the state in which AddForeignKeySql creates
    // new ones, without dropping it.
    return QStringLiteral("ALTER TABLE %1 ALTER CONSTRAINT %2 DEFERRABLE INITIALLY IMMEDIATE").arg(table, key);
}

QString CreateViewSql(const TSchemaView &view, TProvider) { return QStringLiteral("CREATE VIEW %1 AS\n%2").arg(view.name, view.sql); }

// IF EXISTS lets the statement run whether or not the view is there, so a view can be replaced by
// a drop and a create.
QString DropViewSql(const QString &view) { return QStringLiteral("DROP VIEW IF EXISTS ") + view; }

QStringList CreateSchemaSql(const TSchema &schema, TProvider provider)
{
    // The order is part of the result: tables with their seeds, indexes, foreign keys, views. Each
    // group needs the ones before it, so the statements have to run as listed.
    QStringList sql;
    for (const TSchemaTable &t : schema.tables) {
        sql << CreateTableSql(t, provider);
        if (const QString seed = IdentitySeedSql(t, provider); !seed.isEmpty()) sql << seed;
    }
    // Indexes come before PostgreSQL's foreign keys, because a key may reference the columns of a
    // unique index, which must exist by then. Primary keys are already in CREATE TABLE.
    for (const TSchemaTable &t : schema.tables)
        for (const TSchemaIndex &ix : t.indexes)
            if (!ix.primary) sql << CreateIndexSql(t.name, ix, provider);
    if (isPostgres(provider))
        for (const TSchemaTable &t : schema.tables)
            for (const TSchemaForeignKey &fk : t.foreignKeys) sql << AddForeignKeySql(t.name, fk, provider);
    // Views keep the order of the source, so one that reads another view has to be declared after
    // it for PostgreSQL.
    for (const TSchemaView &v : schema.views) sql << CreateViewSql(v, provider);
    return sql;
}

// =============================================================================================
// Live database

TSchema ReadLiveSchema(TConnection &connection, const TSchema *spelling)
{
    // SQLite keeps names as they were written, so its schema needs no respelling.
    if (connection.Provider() != prPostgreSQL) return readSqlite(connection);
    TSchema live = readPostgres(connection);
    // Without a given schema the last registered one serves. If that is empty too, the names come
    // from CanonicalName alone.
    respell(live, spelling ? spelling : &registeredSchema());
    return live;
}

QStringList LiveTableNames(TConnection &connection, const TSchema *spelling)
{
    // Uses the same conditions and order as the full readers, so the names are those of
    // ReadLiveSchema's tables, without the cost of reading their structure.
    const TSqlRows rows = connection.Provider() == prPostgreSQL
        ? connection.Select(QStringLiteral("SELECT relname FROM pg_class WHERE relkind IN ('r', 'p')"
                                           " AND relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())"
                                           " ORDER BY oid"))
        : connection.Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                           " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    const bool folded = connection.Provider() == prPostgreSQL;
    for (const auto &r : rows.rows) {
        const QString name = r[0].toString();
        const TSchemaTable *known = folded ? (spelling ? spelling : &registeredSchema())->table(name) : nullptr;
        // A folded name takes the schema's spelling, then the registered one; on SQLite the name
        // is already as written.
        names << (known ? known->name : folded ? CanonicalName(name) : name);
    }
    return names;
}

QString NeutralDefault(const QString &engineDefault, TColumnType type)
{
    // Brackets can stand both around a cast and inside it, so they are removed twice:
    // "((0)::numeric)" becomes "(0)::numeric", then "(0)", then 0.
    QString s = withoutOuterBrackets(withoutCasts(withoutOuterBrackets(engineDefault)));
    // A default of NULL is the same as none, and PostgreSQL may give it with a cast, which is gone
    // by now.
    if (s.isEmpty() || s.compare(u"NULL", Qt::CaseInsensitive) == 0) return {};
    static const QRegularExpression clock(QStringLiteral(R"(localtimestamp|current_timestamp|\bnow\s*\(|strftime|datetime\s*\()"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The engines spell the clock in several ways, and what DefaultSql writes for either one is
    // among those recognised, so a default of now survives the way to the database and back.
    if (s.compare(u"now", Qt::CaseInsensitive) == 0 || clock.match(s).hasMatch()) return QStringLiteral("now");
    // PostgreSQL quotes a negative number it casts ('-1'::integer).
    if (isNumeric(type) && quotedLength(s) == s.size() && isNumber(s.mid(1, s.size() - 2))) return s.mid(1, s.size() - 2);
    // Texts keep their quotes, as in the source. Type matters here: '5' stays quoted in a varchar
    // column but has become 5 in an int one.
    return s;
}

// =============================================================================================
// Conditions of filtered indexes

QString CanonicalPredicate(const QString &condition, QStringList *columns)
{
    // No condition is valid and gives an empty text; the list of columns is left untouched.
    if (condition.trimmed().isEmpty()) return {};
    return PredicateReader(condition, columns).read();
}

bool SamePredicate(const QString &a, const QString &b)
{
    if (a == b) return true;
    // A condition that cannot be read does not raise here: it is compared as plain text, without
    // case and with blanks evened out. The worst outcome is that two equal conditions count as
    // different.
    const auto form = [](const QString &condition) {
        try {
            return CanonicalPredicate(condition);
        } catch (const Exception &) {
            return condition.simplified().toCaseFolded();
        }
    };
    // "Ativo = 1 and Nome is not null" and PostgreSQL's "((nome IS NOT NULL) AND (ativo = 1))"
    // give the same form and are equal. An empty condition equals only another empty one.
    return form(a) == form(b);
}

QString IndexSqlPredicate(const QString &createIndexSql)
{
    // After the bracket that closes the columns (names and texts may hold brackets).
    const QString &s = createIndexSql;
    int depth = 0;
    // Null while outside quotes, else the character that closes them. Brackets met in between
    // belong to a name or text and are not counted.
    QChar quote;
    bool opened = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            // A doubled quote closes and opens again at once, so it needs no case of its own.
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // SQLite also accepts names in backticks and in square brackets; the latter close with
            // another character than they open with.
            quote = c == u'[' ? QChar(u']') : c;
        } else if (c == u'(') {
            ++depth;
            opened = true;
        } else if (c == u')' && --depth == 0 && opened) {
            // Reached at the bracket that brings the depth back to 0, the end of the column list,
            // so a function call inside the list does not stop the search early. For "CREATE
            // UNIQUE INDEX U ON T (A) WHERE (B = 1)" the result is "(B = 1)". Without a WHERE the
            // match fails and the capture is empty.
            static const QRegularExpression where(QStringLiteral(R"(^\s*WHERE\s+(.*\S)\s*;?\s*$)"),
                                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
            return where.match(s.mid(i + 1)).captured(1).trimmed();
        }
    }
    // No complete column list was found, so there is no condition to give.
    return {};
}

} // namespace SchemaModel
