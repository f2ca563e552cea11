/*
 * Parses a filter text into a tree of nodes, ties the tree to a dataset's fields, and then tests
 * rows against it in memory or writes it as an SQL condition. The calls go in the order Compile,
 * Bind, then Eval or FilterToSql, since both of the last two read the field pointers and converted
 * literals that Bind leaves in the nodes. Eval orders values with CompareValues. FilterToSql
 * returns false for a tree with a node it does not translate.
 */
#include "core/db/DataSetFilter.h"

#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QRegularExpression>
#include <cmath>

using namespace Funcoes;

// ---------------------------------------------------------------------------------------------
// Comparison of values

namespace DataSetDetail {

// Guid counts as text, so a Guid field also gets the empty-string tests, case folding and partial
// comparison that String and Memo fields get.
bool IsTextType(TFieldType type)
{
    return type == TFieldType::String || type == TFieldType::Memo || type == TFieldType::Guid;
}

namespace {
// Types that CompareValues may order through a double. Currency and TDateTime are compared by
// metatype because their ids are given at run time and cannot be case labels.
bool isOrdinal(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool: case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return v.metaType() == QMetaType::fromType<Currency>() || v.metaType() == QMetaType::fromType<TDateTime>();
    }
}
} // namespace

// Tries the exact comparisons first and falls back in steps: two Currency values, two 64-bit
// integers, two texts, anything ordinal as a double, two byte arrays, and at last the text forms.
// The integer step must stay ahead of the double one: 9007199254740993 and 9007199254740992 give 1
// here, but as doubles they would be equal.
int CompareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Whatever VarIsNullOrEmpty accepts ranks as one lowest value: two of them are equal, and one
    // alone gives -1 on the left or 1 on the right.
    const bool na = VarIsNullOrEmpty(a), nb = VarIsNullOrEmpty(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    if (a.metaType() == QMetaType::fromType<Currency>() && b.metaType() == a.metaType()) {
        const Currency x = a.value<Currency>(), y = b.value<Currency>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.metaType().id() == QMetaType::LongLong && b.metaType().id() == QMetaType::LongLong) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Only two texts are settled here. A text against a number goes on to the numeric step below.
    if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString) {
        if (a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString)
            return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    // One ordinal side is enough to try both as numbers. If the other cannot be converted, the
    // exception is swallowed and the comparison ends with the text forms.
    if (isOrdinal(a) || isOrdinal(b)) {
        try {
            const double x = VarAsFloat(a), y = VarAsFloat(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        } catch (const EConvertError &) {
        }
    }
    if (a.metaType().id() == QMetaType::QByteArray && b.metaType().id() == QMetaType::QByteArray)
        return a.toByteArray().compare(b.toByteArray());
    return VarAsString(a).compare(VarAsString(b), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace DataSetDetail

using DataSetDetail::CompareValues;

// ---------------------------------------------------------------------------------------------
// Expression tree

struct TDataSet::FilterExpr::Node {
    // The kind decides which members count: And, Or and Compare use both children, Not, IsNull and
    // Like only the left one.
    enum Kind { And, Or, Not, Compare, Like, IsNull, Field, Literal } kind;
    QString op;                               // Compare: = <> < > <= >=
    bool negated = false;                     // IS NOT NULL, NOT LIKE
    std::shared_ptr<Node> left, right;
    QString name;                             // Field
    // Set by Bind and not owned: the fields must outlive the tree, and Eval needs this set on each
    // Field node it reads.
    TField *field = nullptr;
    // A Like node keeps its raw pattern here as well, for FilterToSql.
    QVariant value;                           // Literal
    bool textLiteral = false;
    // An invalid variant means that nothing was converted, and valueOf then takes the literal's
    // own value.
    QVariant converted;                       // Compare: the literal in the type of the field
    // Both forms are compiled while parsing, because the case option is known only when Eval runs.
    QRegularExpression likeCs, likeCi;
};

namespace {

using Node = TDataSet::FilterExpr::Node;
using NodePtr = std::shared_ptr<Node>;

// Text and Date tokens hold their content without the delimiters, and a bracketed name comes
// without its brackets.
struct Token {
    enum Type { End, Name, Number, Text, Date, Op, LParen, RParen, Keyword } type = End;
    QString text;
};

// Recursive descent with one token of lookahead: tok_ is the token not yet used, and each parse
// method leaves there the first token after its own part. The depth of the calls gives the
// precedence, so A = 1 OR B = 2 AND C = 3 groups as A = 1 OR (B = 2 AND C = 3).
class Parser {
public:
    explicit Parser(const QString &source) : src_(source) { advance(); }

    NodePtr parse()
    {
        NodePtr n = parseOr();
        // Text left over after a complete expression, such as the 5 in "A = 1 5" or an unmatched
        // closing parenthesis, is an error and not ignored.
        if (tok_.type != Token::End) fail();
        return n;
    }

private:
    [[noreturn]] void fail() const
    {
        throw EDatabaseError(QStringLiteral("Expressão de filtro inválida: %1").arg(src_));
    }

    bool isKeyword(const char *word) const
    {
        return tok_.type == Token::Keyword && tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Replaces tok_ with the next token. At the end of the text the fresh Token stays of type End,
    // so calling again there changes nothing.
    void advance()
    {
        while (pos_ < src_.size() && src_[pos_].isSpace()) ++pos_;
        tok_ = Token();
        if (pos_ >= src_.size()) return;
        const QChar c = src_[pos_];
        if (c == u'(') { tok_.type = Token::LParen; ++pos_; return; }
        if (c == u')') { tok_.type = Token::RParen; ++pos_; return; }
        // Brackets allow names with spaces and names spelled like a keyword: [NOT] becomes a Name,
        // never a Keyword. The first closing bracket ends the name.
        if (c == u'[') {
            const int close = src_.indexOf(u']', pos_);
            if (close < 0) fail();
            tok_ = {Token::Name, src_.mid(pos_ + 1, close - pos_ - 1).trimmed()};
            pos_ = close + 1;
            return;
        }
        if (c == u'\'' || c == u'#') {
            QString text;
            for (++pos_;; ++pos_) {
                if (pos_ >= src_.size()) fail();
                if (src_[pos_] == c) {
                    // A doubled quote stands for one: the first of the pair is added and the
                    // loop's own step passes the second, so 'd''água' reads as d'água. A date has
                    // no such escape and ends at the next #.
                    if (c == u'\'' && pos_ + 1 < src_.size() && src_[pos_ + 1] == u'\'') { text += c; ++pos_; continue; }
                    ++pos_;
                    break;
                }
                text += src_[pos_];
            }
            tok_ = {c == u'#' ? Token::Date : Token::Text, text};
            return;
        }
        // There is no arithmetic, so a minus is accepted only as the sign of a number, right
        // before a digit and while operandBefore_ is clear. Any other minus outside quotes and
        // brackets ends in fail().
        const bool sign = c == u'-' && pos_ + 1 < src_.size() && src_[pos_ + 1].isDigit() && !operandBefore_;
        if (c.isDigit() || sign) {
            const int start = pos_++;
            while (pos_ < src_.size() && (src_[pos_].isDigit() || src_[pos_] == u'.')) ++pos_;
            tok_ = {Token::Number, src_.mid(start, pos_ - start)};
            operandBefore_ = true;
            return;
        }
        if (c.isLetter() || c == u'_') {
            const int start = pos_;
            while (pos_ < src_.size() && (src_[pos_].isLetterOrNumber() || src_[pos_] == u'_')) ++pos_;
            tok_.text = src_.mid(start, pos_ - start);
            static const QStringList keywords = {u"AND"_qs, u"OR"_qs, u"NOT"_qs, u"LIKE"_qs, u"IS"_qs, u"NULL"_qs};
            tok_.type = keywords.contains(tok_.text, Qt::CaseInsensitive) ? Token::Keyword : Token::Name;
            // isKeyword reads tok_, so its text and type must be set before this line. NULL is a
            // value and counts as an operand, while the other keywords do not.
            operandBefore_ = tok_.type == Token::Name || isKeyword("NULL");
            return;
        }
        // The two-character operators come first: a lone < would otherwise match the start of <=
        // and <>.
        for (const char *op : {"<>", "<=", ">=", "!=", "=", "<", ">"}) {
            const QLatin1String o(op);
            if (QStringView(src_).mid(pos_).startsWith(o)) {
                // Only <> is kept for "not equal", so the later stages know a single spelling.
                tok_ = {Token::Op, o == QLatin1String("!=") ? u"<>"_qs : QString(o)};
                pos_ += int(o.size());
                operandBefore_ = false;
                return;
            }
        }
        fail();
    }

    NodePtr binary(Node::Kind kind, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    NodePtr parseOr()
    {
        NodePtr n = parseAnd();
        // Chains group to the left, A OR B OR C becoming (A OR B) OR C, and Eval goes through them
        // from left to right and stops at the first true term.
        while (isKeyword("OR")) { advance(); n = binary(Node::Or, n, parseAnd()); }
        return n;
    }

    NodePtr parseAnd()
    {
        NodePtr n = parseNot();
        while (isKeyword("AND")) { advance(); n = binary(Node::And, n, parseNot()); }
        return n;
    }

    NodePtr parseNot()
    {
        // Each parenthesis or NOT is one more level of this recursion (and of the evaluation's):
        // a filter nested without end would exhaust the stack and end the program.
        struct Level {
            int &depth;
            explicit Level(int &d) : depth(++d) {}
            ~Level() { --depth; }
        } level(depth_);
        // The innermost comparison takes a level too, so 99 nested parentheses pass and the
        // hundredth raises. Level lowers the count on return and on an exception, so terms side by
        // side do not add up.
        if (depth_ > kMaxDepth)
            throw EDatabaseError(QStringLiteral("Desculpe, o filtro tem parênteses ou NOT aninhados demais: o máximo é %1.")
                                     .arg(kMaxDepth));
        // NOT takes just the next term: NOT A = 1 AND B = 2 means (NOT A = 1) AND B = 2. The right
        // child stays null, which Bind allows for.
        if (isKeyword("NOT")) { advance(); return binary(Node::Not, parseNot(), nullptr); }
        if (tok_.type == Token::LParen) {
            advance();
            NodePtr n = parseOr();
            if (tok_.type != Token::RParen) fail();
            // Must be set before advance(), which reads it to judge a minus that follows the
            // parenthesis.
            operandBefore_ = true;
            advance();
            return n;
        }
        return parseComparison();
    }

    NodePtr parseOperand()
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Literal;
        switch (tok_.type) {
        case Token::Name: n->kind = Node::Field; n->name = tok_.text; break;
        case Token::Number: {
            bool ok = false;
            const double d = tok_.text.toDouble(&ok);
            if (!ok) fail();
            // Whole numbers become 64-bit integers, so they can meet integer fields in the exact
            // comparison: 12 is an integer, 12.0 a double. The limit lies below 2^53, up to where
            // a double holds each whole number exactly.
            if (!tok_.text.contains(u'.') && std::abs(d) < 9e15) n->value = tok_.text.toLongLong();
            else n->value = d;
            break;
        }
        case Token::Text: n->value = tok_.text; n->textLiteral = true; break;
        case Token::Date: n->value = QVariant::fromValue(VarAsDateTime(tok_.text)); break;
        default:
            // NULL is the only keyword that can stand as an operand. The end of the text, an
            // operator or a parenthesis here is an error.
            if (!isKeyword("NULL")) fail();
            n->value = VarNull();
        }
        advance();
        return n;
    }

    // Reads one operand and what must follow it: IS, LIKE, NOT LIKE or an operator. An operand
    // standing alone is rejected.
    NodePtr parseComparison()
    {
        NodePtr left = parseOperand();
        auto n = std::make_shared<Node>();
        n->left = left;
        if (isKeyword("IS")) {
            advance();
            if (isKeyword("NOT")) { n->negated = true; advance(); }
            if (!isKeyword("NULL")) fail();
            advance();
            n->kind = Node::IsNull;
            return n;
        }
        // This is the NOT written after the operand, as in Name NOT LIKE 'A%'. The one in front of
        // a term belongs to parseNot.
        if (isKeyword("NOT")) { n->negated = true; advance(); if (!isKeyword("LIKE")) fail(); }
        if (isKeyword("LIKE")) {
            advance();
            if (tok_.type != Token::Text) fail();
            QString rx;
            // Builds the expression one character at a time, escaping all but the wildcards, so
            // 'a_c%' becomes a.c.* and a dot in the pattern matches only a dot.
            for (const QChar ch : tok_.text)
                rx += ch == u'%' || ch == u'*' ? u".*"_qs : ch == u'_' ? u"."_qs : QRegularExpression::escape(QString(ch));
            rx = QRegularExpression::anchoredPattern(rx);
            // The dot must match line breaks as well, or a % would stop at the first line of a
            // memo.
            n->likeCs = QRegularExpression(rx, QRegularExpression::DotMatchesEverythingOption);
            n->likeCi = QRegularExpression(rx, QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
            n->value = tok_.text;   // the pattern, for the engine
            advance();
            n->kind = Node::Like;
            return n;
        }
        if (tok_.type != Token::Op) fail();
        n->op = tok_.text;
        advance();
        n->right = parseOperand();
        n->kind = Node::Compare;
        // "= NULL" and "<> NULL" test for Null
        for (const bool leftNull : {true, false}) {
            const NodePtr &side = leftNull ? n->left : n->right;
            // Only = and <> turn into a test for Null. An ordering against NULL stays a Compare
            // node.
            if (side->kind == Node::Literal && VarIsNull(side->value) && (n->op == u"=" || n->op == u"<>")) {
                n->negated = n->op == u"<>";
                // Left becomes the operand to test, so NULL = Name and Name = NULL give the same
                // node. The right child stays in place, but Eval and FilterToSql do not read it
                // for IsNull.
                n->left = leftNull ? n->right : n->left;
                n->kind = Node::IsNull;
                return n;
            }
        }
        return n;
    }

    static constexpr int kMaxDepth = 100;
    QString src_;
    int depth_ = 0;
    int pos_ = 0;
    bool operandBefore_ = false;
    Token tok_;
};

} // namespace

// Only the grammar is checked here. Field names are looked up in Bind, so a misspelled one passes
// this step.
std::shared_ptr<TDataSet::FilterExpr> TDataSet::FilterExpr::Compile(const QString &text)
{
    auto expr = std::make_shared<FilterExpr>();
    expr->root = Parser(text).parse();
    return expr;
}

// Visits the whole tree and writes into its nodes, so binding an expression again replaces the
// earlier fields and conversions: one expression serves one dataset at a time.
void TDataSet::FilterExpr::Bind(const TDataSet *dataSet)
{
    std::function<void(Node *)> bind = [&](Node *n) {
        if (!n) return;
        if (n->kind == Node::Field) n->field = dataSet->FieldByName(n->name);
        bind(n->left.get());
        bind(n->right.get());
        if (n->kind == Node::Compare) {
            // A literal compared with a field takes the field's type once, here
            Node *field = n->left->kind == Node::Field ? n->left.get() : n->right->kind == Node::Field ? n->right.get() : nullptr;
            Node *literal = n->left->kind == Node::Literal ? n->left.get() : n->right->kind == Node::Literal ? n->right.get() : nullptr;
            if (field && literal) {
                // A text field takes the literal's text form as it is, which keeps a trailing
                // asterisk for the partial comparison.
                if (DataSetDetail::IsTextType(field->field->DataType())) n->converted = VarAsString(literal->value);
                else try {
                    n->converted = field->field->Convert(literal->value);
                } catch (const EConvertError &e) {
                    // A literal that does not fit the field's type is reported through the dataset
                    // and not as a bare conversion error.
                    dataSet->DatabaseError(e.message());
                }
            }
        }
    };
    bind(root.get());
}

namespace {

// A column beyond the end of the row reads as Null. For a literal, the form converted by Bind wins
// over the parsed one.
QVariant valueOf(const Node &n, const QVector<QVariant> &values, const QVariant &converted)
{
    if (n.kind == Node::Field) return values.value(n.field->Column(), VarNull());
    return converted.isValid() ? converted : n.value;
}

} // namespace

// Logic here has two values, not SQL's three: a comparison with Null is false, so NOT (Age > 5) is
// true for a row whose Age is Null.
bool TDataSet::FilterExpr::Eval(const QVector<QVariant> &values, TFilterOptions options) const
{
    const bool ci = options & foCaseInsensitive;
    std::function<bool(const Node &)> eval = [&](const Node &n) -> bool {
        switch (n.kind) {
        case Node::And: return eval(*n.left) && eval(*n.right);
        case Node::Or: return eval(*n.left) || eval(*n.right);
        case Node::Not: return !eval(*n.left);
        case Node::IsNull: return VarIsNullOrEmpty(valueOf(*n.left, values, {})) != n.negated;
        case Node::Like: {
            const QVariant v = valueOf(*n.left, values, {});
            // Returns before negated is applied, so a Null or empty value passes neither LIKE nor
            // NOT LIKE.
            if (VarIsNullOrEmpty(v)) return false;
            return (ci ? n.likeCi : n.likeCs).match(VarAsString(v)).hasMatch() != n.negated;
        }
        case Node::Compare: {
            // The converted value belongs to the literal's side only, and the other operand gets
            // an empty variant so that it reads its own value.
            const bool leftLiteral = n.left->kind == Node::Literal;
            const QVariant a = valueOf(*n.left, values, leftLiteral ? n.converted : QVariant());
            const QVariant b = valueOf(*n.right, values, leftLiteral ? QVariant() : n.converted);
            // This holds for <> too: Name <> 'x' does not pass a row without a name.
            if (VarIsNullOrEmpty(a) || VarIsNullOrEmpty(b)) return false;
            // 'abc*' compares the start of a text unless partial comparison is off
            const QVariant &lit = leftLiteral ? a : b;
            const QVariant &other = leftLiteral ? b : a;
            // Only = gives the asterisk a meaning: with <> it is compared as a character. A
            // literal of just '*' matches every text that gets this far, which means the non-empty
            // ones.
            if (!(options & foNoPartialCompare) && n.op == u"=" && lit.metaType().id() == QMetaType::QString
                && other.metaType().id() == QMetaType::QString && lit.toString().endsWith(u'*'))
                return other.toString().startsWith(lit.toString().chopped(1), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            const int c = CompareValues(a, b, ci);
            if (n.op == u"=") return c == 0;
            if (n.op == u"<>") return c != 0;
            if (n.op == u"<") return c < 0;
            if (n.op == u">") return c > 0;
            if (n.op == u"<=") return c <= 0;
            return c >= 0;
        }
        case Node::Field: return VarAsBoolean(valueOf(n, values, {}));
        case Node::Literal: return VarAsBoolean(n.value);
        }
        return false;
    };
    return eval(*root);
}

namespace DataSetDetail {

// Translates the tree recursively, collecting values in the order their question marks are
// written. The caller's sql and params are set only at the end, so a false result leaves them as
// they were.
bool FilterToSql(const TDataSet::FilterExpr &filter, bool postgres, TFilterOptions options,
                 const std::function<QString(const TField *)> &column, QString &sql, QVariantList &params)
{
    const bool ci = options & foCaseInsensitive;
    QVariantList values;
    // Each node as the engine reads it, with the dataset's meaning: a Null or empty value
    // passes no comparison, texts compare with or without case as the filter's options say.
    std::function<bool(const Node &, QString &)> text = [&](const Node &n, QString &out) -> bool {
        switch (n.kind) {
        case Node::And:
        case Node::Or: {
            QString a, b;
            // The left side is translated first because its values must precede those of the right
            // side.
            if (!text(*n.left, a) || !text(*n.right, b)) return false;
            out = u'(' + a + (n.kind == Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + b + u')';
            return true;
        }
        case Node::Not: {
            QString a;
            if (!text(*n.left, a)) return false;
            out = QStringLiteral("(NOT ") + a + u')';
            return true;
        }
        case Node::IsNull: {
            if (n.left->kind != Node::Field || !n.left->field) return false;
            const QString c = column(n.left->field);
            // An empty text counts as Null in a text field, so both are tested. Other types have
            // no empty form in the engine.
            const QString isNull = IsTextType(n.left->field->DataType()) ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c)
                                                                           : c + QStringLiteral(" IS NULL");
            out = n.negated ? QStringLiteral("(NOT ") + isNull + u')' : isNull;
            return true;
        }
        case Node::Like: {
            if (n.left->kind != Node::Field || !n.left->field) return false;
            if (!ci && !postgres) return false;   // SQLite's LIKE ignores case
            QString pattern = VarAsString(n.value);
            pattern.replace(u'*', u'%');
            const QString c = column(n.left->field);
            values << pattern;
            // The test against '' keeps out empty texts, which a pattern of just % would otherwise
            // match.
            const QString like = QStringLiteral("(%1 <> '' AND %1 %2 ?)").arg(c, postgres && ci ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"));
            out = n.negated ? QStringLiteral("(%1 <> '' AND NOT %1 %2 ?)").arg(c, postgres && ci ? QStringLiteral("ILIKE") : QStringLiteral("LIKE")) : like;
            return true;
        }
        case Node::Compare: {
            const bool leftField = n.left->kind == Node::Field && n.right->kind == Node::Literal;
            const bool rightField = n.right->kind == Node::Field && n.left->kind == Node::Literal;
            if (!leftField && !rightField) return false;
            const Node &field = leftField ? *n.left : *n.right;
            // Only data fields are named to the engine, and a comparison on a field of another
            // kind is left to Eval.
            if (!field.field || field.field->FieldKind() != fkData) return false;
            const QVariant &literal = n.converted;
            if (!literal.isValid()) return false;
            if (VarIsNullOrEmpty(literal)) {
                // No row passes a comparison with an empty value. The constant condition says so
                // without adding a parameter.
                out = QStringLiteral("1 = 0");
                return true;
            }
            // the field on the left: a literal on the left turns the operator round
            QString op = n.op;
            // For example 5 < Age is written as Age > ?, while = and <> read the same both ways.
            if (rightField) {
                if (op == u"<") op = u">"_qs;
                else if (op == u">") op = u"<"_qs;
                else if (op == u"<=") op = u">="_qs;
                else if (op == u">=") op = u"<="_qs;
            }
            const QString c = column(field.field);
            if (!IsTextType(field.field->DataType())) {
                values << literal;
                // SQLite keeps dates as texts, not all of one length: compared as days
                if (!postgres && field.field->IsDateTime()) out = QStringLiteral("(julianday(%1) %2 julianday(?))").arg(c, op);
                else out = QStringLiteral("(%1 %2 ?)").arg(c, op);
                return true;
            }
            const QString v = literal.toString();
            if (!(options & foNoPartialCompare) && op == u"=" && v.endsWith(u'*')) {
                QString prefix = v.chopped(1);
                if (ci) {
                    // The backslash is doubled first, or those put before % and _ would be doubled
                    // too. For '50%*' the prefix 50% becomes 50\% and the bound pattern 50\%%.
                    prefix.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
                    values << prefix + u'%';
                    out = QStringLiteral("(%1 <> '' AND %1 %2 ? ESCAPE '\\')").arg(c, postgres ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"));
                } else {
                    values << prefix;
                    // With case respected, the prefix is compared exactly and needs no escaping:
                    // 'abc*' gives substr(column, 1, 3) = 'abc'.
                    out = QStringLiteral("(%1 <> '' AND substr(%1, 1, %2) = ?)").arg(c).arg(prefix.size());
                }
                return true;
            }
            values << v;
            if (!ci) out = QStringLiteral("(%1 <> '' AND %1 %2 ?)").arg(c, op);
            else if (postgres) out = QStringLiteral("(%1 <> '' AND lower(%1) %2 lower(?))").arg(c, op);
            else out = QStringLiteral("(%1 <> '' AND %1 %2 ? COLLATE NOCASE)").arg(c, op);
            return true;
        }
        case Node::Field:
        case Node::Literal:
            return false;
        }
        return false;
    };
    if (!filter.root) return false;
    QString out;
    if (!text(*filter.root, out)) return false;
    sql = out;
    params = values;
    return true;
}

} // namespace DataSetDetail
