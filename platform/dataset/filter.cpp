/*
 * Turns a filter text into a flat list of nodes and tests rows against it. The parser works one
 * token ahead, descends from OR to AND to single comparisons, and appends a node only after its
 * children, so evaluation starts at the last node. Field names become indexes and literals become
 * classified values during parsing; matching then asks the caller only for field values. Literals
 * and fetched values share one reduced form, so a single equality routine serves both. Syntax
 * errors and unknown fields throw while parsing, before a row can be tested.
 */
#include "platform/dataset/filter.h"

#include "platform/dataset/errors.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ds {

namespace {

// One side of a comparison: a field, or a literal prepared once at parse time.
struct Operand {
    // Null is the default, so the unset right side of an IS NULL test, and both sides of an AND or
    // OR node, are never taken for a field.
    enum Kind { Field, Text, Number, Null } kind = Null;
    int field = -1;
    QString text;
    double number = 0;
};

// A value fetched from a row, reduced to what the comparisons need.
struct Value {
    enum Kind { Null, Text, Number, Other } kind = Null;
    QString text;  // Text and Other (its text form)
    double number = 0;
};

// The listed integer and floating types become a double; what is neither number nor string keeps
// its text form. A bool true becomes "true", so it equals the literal 'true' but cannot be
// compared with 1.
Value classify(const QVariant &v)
{
    Value out;
    if (!v.isValid() || v.isNull())
        return out;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        out.kind = Value::Number;
        out.number = v.toDouble();
        return out;
    case QMetaType::QString:
        out.text = v.toString();
        // An empty string becomes Null here, so IS NULL finds it and a comparison with it fails
        // like one with NULL.
        out.kind = out.text.isEmpty() ? Value::Null : Value::Text;
        return out;
    default:
        out.text = v.toString();
        out.kind = Value::Other;
        return out;
    }
}

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Equality of two non-null values; nullopt when they cannot be compared.
std::optional<bool> equalValues(const Value &a, const Value &b)
{
    if (a.kind == Value::Number && b.kind == Value::Number)
        return a.number == b.number;
    // With one number, the other side is read as a number too: the text "007" equals the number 7,
    // while "abc" gives no answer at all.
    if (a.kind == Value::Number || b.kind == Value::Number) {
        const Value &number = a.kind == Value::Number ? a : b;
        const Value &other = a.kind == Value::Number ? b : a;
        const std::optional<double> d = readNumber(other.text);
        if (!d)
            return std::nullopt;
        return *d == number.number;
    }
    // Two texts are compared as written, so '007' and '7' differ. Callers must sort out nulls
    // first, since two Null values would meet here with empty texts and count as equal.
    return a.text == b.text;
}

// A field operand takes the default branch and yields a Null placeholder; eval fetches the row's
// value instead of using it.
Value literalValue(const Operand &op)
{
    Value v;
    switch (op.kind) {
    case Operand::Text:
        v.kind = op.text.isEmpty() ? Value::Null : Value::Text;
        v.text = op.text;
        break;
    case Operand::Number:
        v.kind = Value::Number;
        v.number = op.number;
        break;
    default:
        break;
    }
    return v;
}

}  // namespace

// Children are held as indexes, not pointers, because the node list may move its elements as it
// grows. Comparisons leave both indexes at -1.
struct FilterExpr::Node {
    enum Kind { And, Or, IsNull, IsNotNull, Equal, NotEqual } kind = And;
    int left = -1;  // And, Or: child nodes
    int right = -1;
    Operand a;  // comparisons
    Operand b;
    Value literalA;  // literals of a and b, classified once
    Value literalB;
};

// tok_ holds the next token not yet consumed. Each grammar method expects its first token there
// and leaves the token after its own part. The text, resolver and node list are references, so a
// parser must not outlive the parse call that makes it.
class FilterExpr::Parser {
public:
    Parser(const QString &text, const Resolver &resolve, std::vector<Node> &nodes)
        : s_(text), resolve_(resolve), nodes_(nodes)
    {
    }

    void run()
    {
        // Loads the first token; without it tok_ would still be End and the grammar would see an
        // empty text.
        next();
        expression();
        // Anything left over is an error: in "A = 1 B = 2" the expression ends after 1, and B is
        // reported here.
        if (tok_.kind != Token::End)
            fail(QStringLiteral("「%1」は使えません").arg(tok_.text));
    }

private:
    struct Token {
        enum Kind { End, Ident, Text, Number, LParen, RParen, Eq, Ne, And, Or, Is, Not, Null } kind = End;
        QString text;
        double number = 0;
        qsizetype pos = 0;
    };

    // The position is the one-based start of the current token: in "A ? 1" the question mark has
    // index 2 and is reported as 3. An unclosed quote is reported where it opens.
    [[noreturn]] void fail(const QString &why) const
    {
        throw DataSetError(QStringLiteral("フィルタ条件「%1」が正しくありません（%2 文字目）: %3")
                               .arg(s_)
                               .arg(tok_.pos + 1)
                               .arg(why));
    }

    static bool isIdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
    static bool isIdentPart(QChar c)
    {
        return isIdentStart(c) || c.isDigit() || c.isMark() || c == QChar(0x30FC);  // ー
    }
    // ASCII digits only. Full-width digits may continue a field name, through QChar::isDigit, but
    // cannot start a number.
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    void next()
    {
        const qsizetype n = s_.size();
        while (i_ < n && s_[i_].isSpace())
            ++i_;
        // The token is reset and its position set before reading, so a failure below points at
        // this token and no text is carried over from the last one.
        tok_ = Token();
        tok_.pos = i_;
        if (i_ >= n)
            return;
        const QChar c = s_[i_];
        if (c == QLatin1Char('(')) {
            tok_.kind = Token::LParen;
            tok_.text = c;
            ++i_;
        } else if (c == QLatin1Char(')')) {
            tok_.kind = Token::RParen;
            tok_.text = c;
            ++i_;
        } else if (c == QLatin1Char('=')) {
            tok_.kind = Token::Eq;
            tok_.text = c;
            ++i_;
        } else if (c == QLatin1Char('<') && i_ + 1 < n && s_[i_ + 1] == QLatin1Char('>')) {
            // A lone '<' or '>' fits no branch and ends in the failure at the bottom.
            tok_.kind = Token::Ne;
            tok_.text = QStringLiteral("<>");
            i_ += 2;
        } else if (c == QLatin1Char('\'')) {
            ++i_;
            for (;;) {
                if (i_ >= n) {
                    fail(QStringLiteral("引用符が閉じていません"));
                }
                if (s_[i_] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote and the text goes on: 'it''s' reads as
                    // it's. A single quote closes it.
                    if (i_ + 1 < n && s_[i_ + 1] == QLatin1Char('\'')) {
                        tok_.text += QLatin1Char('\'');
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                tok_.text += s_[i_++];
            }
            tok_.kind = Token::Text;
        } else if (isDigit(c) || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i_ + 1 < n
                                  && (isDigit(s_[i_ + 1]) || s_[i_ + 1] == QLatin1Char('.')))) {
            const qsizetype start = i_;
            if (c == QLatin1Char('-'))
                ++i_;
            while (i_ < n && (isDigit(s_[i_]) || s_[i_] == QLatin1Char('.')))
                ++i_;
            tok_.text = s_.mid(start, i_ - start);
            bool ok = false;
            tok_.number = tok_.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数値「%1」が読めません").arg(tok_.text));
            // Keeps "12AB" from splitting into a number and a name. It also rules out exponents
            // such as "1e5".
            if (i_ < n && isIdentPart(s_[i_]))
                fail(QStringLiteral("数値「%1」の後に文字が続いています").arg(tok_.text + s_[i_]));
            tok_.kind = Token::Number;
        } else if (isIdentStart(c)) {
            const qsizetype start = i_;
            while (i_ < n && isIdentPart(s_[i_]))
                ++i_;
            tok_.text = s_.mid(start, i_ - start);
            // Only whole words are keywords, so ORDER is a field name. The upper-case copy is for
            // this test alone; the resolver gets the name as typed.
            const QString upper = tok_.text.toUpper();
            if (upper == QLatin1String("AND"))
                tok_.kind = Token::And;
            else if (upper == QLatin1String("OR"))
                tok_.kind = Token::Or;
            else if (upper == QLatin1String("IS"))
                tok_.kind = Token::Is;
            else if (upper == QLatin1String("NOT"))
                tok_.kind = Token::Not;
            else if (upper == QLatin1String("NULL"))
                tok_.kind = Token::Null;
            else
                tok_.kind = Token::Ident;
        } else {
            tok_.text = c;
            fail(QStringLiteral("「%1」は使えません").arg(c));
        }
    }

    // Both children must have been added already; the returned index is how a parent refers to
    // this node.
    int add(Node node)
    {
        nodes_.push_back(std::move(node));
        return static_cast<int>(nodes_.size()) - 1;
    }

    // Groups from the left: "A = 1 OR B = 2 OR C = 3" stores comparisons 0 and 1, OR 2 over them,
    // comparison 3, then OR 4 over 2 and 3.
    int expression()
    {
        int left = term();
        while (tok_.kind == Token::Or) {
            next();
            Node node;
            node.kind = Node::Or;
            node.left = left;
            node.right = term();
            left = add(std::move(node));
        }
        return left;
    }

    // AND binds tighter because expression() takes whole terms as its sides: "A = 1 OR B = 2 AND C
    // = 3" becomes OR(0, AND(1, 2)).
    int term()
    {
        int left = factor();
        while (tok_.kind == Token::And) {
            next();
            Node node;
            node.kind = Node::And;
            node.left = left;
            node.right = factor();
            left = add(std::move(node));
        }
        return left;
    }

    int factor()
    {
        if (tok_.kind == Token::LParen) {
            next();
            const int inner = expression();
            if (tok_.kind != Token::RParen)
                fail(tok_.kind == Token::End ? QStringLiteral("閉じ括弧がありません")
                                             : QStringLiteral("「%1」の前に閉じ括弧が必要です").arg(tok_.text));
            next();
            // Parentheses add no node; they only decide which index the caller receives.
            return inner;
        }
        Node node;
        node.a = operand();
        if (tok_.kind == Token::Is) {
            next();
            node.kind = Node::IsNull;
            if (tok_.kind == Token::Not) {
                node.kind = Node::IsNotNull;
                next();
            }
            if (tok_.kind != Token::Null)
                fail(QStringLiteral("IS の後には NULL または NOT NULL が必要です"));
            next();
        } else if (tok_.kind == Token::Eq || tok_.kind == Token::Ne) {
            node.kind = tok_.kind == Token::Eq ? Node::Equal : Node::NotEqual;
            next();
            node.b = operand();
        } else {
            fail(tok_.kind == Token::End ? QStringLiteral("比較がありません")
                                         : QStringLiteral("「%1」の位置には =、<> または IS が必要です").arg(tok_.text));
        }
        node.literalA = literalValue(node.a);
        node.literalB = literalValue(node.b);
        return add(std::move(node));
    }

    Operand operand()
    {
        Operand op;
        switch (tok_.kind) {
        case Token::Ident:
            op.kind = Operand::Field;
            // An absent resolver counts as an unknown field.
            op.field = resolve_ ? resolve_(tok_.text) : -1;
            if (op.field < 0)
                throw DataSetError(QStringLiteral("フィルタ条件の項目「%1」が見つかりません。").arg(tok_.text));
            break;
        case Token::Text:
            op.kind = Operand::Text;
            op.text = tok_.text;
            break;
        case Token::Number:
            op.kind = Operand::Number;
            op.number = tok_.number;
            break;
        case Token::Null:
            op.kind = Operand::Null;
            break;
        default:
            fail(tok_.kind == Token::End ? QStringLiteral("項目名または値がありません")
                                         : QStringLiteral("「%1」の位置には項目名または値が必要です").arg(tok_.text));
        }
        next();
        return op;
    }

    const QString &s_;
    const Resolver &resolve_;
    std::vector<Node> &nodes_;
    qsizetype i_ = 0;
    Token tok_;
};

// Defined here, where Node is complete, because destroying the node vector needs its full type.
FilterExpr::FilterExpr() = default;
FilterExpr::~FilterExpr() = default;

std::unique_ptr<FilterExpr> FilterExpr::parse(const QString &text, const Resolver &resolve)
{
    std::unique_ptr<FilterExpr> expr(new FilterExpr);
    expr->text_ = text;
    // A blank text leaves the node list empty, which matches() takes as "every row".
    if (!text.trimmed().isEmpty()) {
        Parser parser(text, resolve, expr->nodes_);
        parser.run();
    }
    return expr;
}

bool FilterExpr::isEmpty() const
{
    return nodes_.empty();
}

bool FilterExpr::matches(const ValueOf &valueOf) const
{
    return nodes_.empty() || eval(static_cast<int>(nodes_.size()) - 1, valueOf);
}

bool FilterExpr::eval(int index, const ValueOf &valueOf) const
{
    const Node &node = nodes_[static_cast<size_t>(index)];
    switch (node.kind) {
    case Node::And:
        // Short-circuits, so fields on the right are not fetched once the left side has decided.
        return eval(node.left, valueOf) && eval(node.right, valueOf);
    case Node::Or:
        return eval(node.left, valueOf) || eval(node.right, valueOf);
    default:
        break;
    }
    // Declared outside the branch because the pointer below may refer to it until the end of the
    // function.
    Value fetchedA;
    const Value *a = &node.literalA;
    if (node.a.kind == Operand::Field) {
        fetchedA = classify(valueOf(node.a.field));
        a = &fetchedA;
    }
    // The null tests must come before the check that makes a comparison with NULL false.
    if (node.kind == Node::IsNull)
        return a->kind == Value::Null;
    if (node.kind == Node::IsNotNull)
        return a->kind != Value::Null;
    if (a->kind == Value::Null)
        return false;
    Value fetchedB;
    const Value *b = &node.literalB;
    if (node.b.kind == Operand::Field) {
        fetchedB = classify(valueOf(node.b.field));
        b = &fetchedB;
    }
    if (b->kind == Value::Null)
        return false;
    const std::optional<bool> equal = equalValues(*a, *b);
    // Without this, <> would accept pairs that cannot be compared: 'abc' <> 5 is false, just as
    // 'abc' = 5 is.
    if (!equal)
        return false;
    return node.kind == Node::Equal ? *equal : !*equal;
}

std::vector<int> FilterExpr::fieldIndexes() const
{
    std::vector<int> out;
    auto note = [&out](const Operand &op) {
        if (op.kind == Operand::Field && std::find(out.begin(), out.end(), op.field) == out.end())
            out.push_back(op.field);
    };
    // Nodes are stored children first; comparisons appear in text order.
    for (const Node &node : nodes_) {
        note(node.a);
        note(node.b);
    }
    return out;
}

}  // namespace ds
