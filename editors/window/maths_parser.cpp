#include "editors/window/maths_parser.h"

#include "platform/ui/message_box.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Private markers put into the coded text while compiling. They lie in the
// Unicode private-use area, so they are neither letters nor digits nor any of
// the operator characters; a text typed with such characters is refused.
constexpr char16_t kMarkerFirst = 0xE000;
constexpr char16_t kMarkerLast = 0xE0FF;
constexpr char16_t kFunctionMark = 0xE000;   // function: mark, code char, mark
constexpr char16_t kVariableMark = 0xE001;   // variable: mark, number char
constexpr char16_t kPiMark = 0xE002;         // the constant pi
constexpr char16_t kFunctionCodeBase = 0xE000;
constexpr char16_t kVariableBase = 0xE020;

// Operation codes.
enum : short {
    OpPower = 1, OpMultiply, OpDivide, OpAdd, OpSubtract,
    OpExp, OpLn, OpLog10, OpSin, OpCos, OpTan, OpAbs,
    OpArcSin, OpArcCos, OpArcTan, OpErf, OpErfc, OpSqrt
};

struct Function {
    const char *name;
    short code;
};

// In replacement order: a name containing another comes before it.
constexpr std::array<Function, 13> kFunctions{{
    {"log10", OpLog10}, {"sqrt", OpSqrt}, {"ln", OpLn}, {"exp", OpExp},
    {"arcsin", OpArcSin}, {"arccos", OpArcCos}, {"arctan", OpArcTan},
    {"sin", OpSin}, {"cos", OpCos}, {"tan", OpTan}, {"abs", OpAbs},
    {"erfc", OpErfc}, {"erf", OpErf},
}};

// pi with 15 significant digits, as the expression text would give it.
constexpr double kPi = 3.14159265358979;

QString functionMarker(short code)
{
    const QChar marker[] = {QChar(kFunctionMark), QChar(char16_t(kFunctionCodeBase + code)),
                            QChar(kFunctionMark)};
    return QString(marker, 3);
}

// The function code of a marker starting at `at`, or 0.
short functionCodeAt(const QString &text, qsizetype at)
{
    if (at < 0 || at + 3 > text.size() || text[at] != QChar(kFunctionMark)
        || text[at + 2] != QChar(kFunctionMark))
        return 0;
    const short code = short(text[at + 1].unicode() - kFunctionCodeBase);
    return code >= OpExp && code <= OpSqrt ? code : 0;
}

QString variableMarker(int n)
{
    const QChar marker[] = {QChar(kVariableMark), QChar(char16_t(kVariableBase + n))};
    return QString(marker, 2);
}

QString twoDigits(int slot)
{
    return QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isOperator(QChar c)
{
    return c == u'^' || c == u'*' || c == u'/' || c == u'+' || c == u'-';
}

// Checks the coded text against
//   group   := "(" expr ")"
//   expr    := operand { operator ["-"] operand }
//   operand := slot (two digits) | group | function-marker group
// so that the reduction only ever meets well-formed groups. This refuses,
// among others, a number or variable directly before "(" or after ")", a "+"
// after another operator, a function name without its bracket group, and two
// operands side by side ("2pi", "x y").
class StructureCheck {
public:
    explicit StructureCheck(const QString &text) : t(text) {}

    bool ok()
    {
        return group() && pos == t.size();
    }

private:
    QChar at() const { return pos < t.size() ? t[pos] : QChar(); }

    bool group()
    {
        if (at() != u'(')
            return false;
        ++pos;
        if (!expr() || at() != u')')
            return false;
        ++pos;
        return true;
    }

    bool expr()
    {
        if (!operand())
            return false;
        while (isOperator(at())) {
            ++pos;
            if (at() == u'-')
                ++pos;
            if (!operand())
                return false;
        }
        return true;
    }

    bool operand()
    {
        if (functionCodeAt(t, pos) != 0) {
            pos += 3;
            return group();
        }
        if (at() == u'(')
            return group();
        if (pos + 1 < t.size() && isDigit(t[pos]) && isDigit(t[pos + 1])) {
            pos += 2;
            return true;
        }
        return false;
    }

    const QString &t;
    qsizetype pos = 0;
};

const char *const kHelpJapanese =
    "括弧は(, ), [, ], {, }が使用可能です（使用順序・回数は自由）。\r\n"
    "スペースは入れても入れなくても構いません。\r\n"
    "使用可能な演算子は、四則演算( *, /, +, - )とべき乗( ^ )です。\r\n"
    "大文字，小文字は区別されません。\r\n"
    "\r\n"
    "==== 演算の実行順序 ====\r\n"
    "1 つの数式にいくつかの演算子がある場合は、次の表に示す順序で演算が実行されます。\r\n"
    " 演算子    内容\r\n"
    "     -      負の数 (e.g. 2^-2 = 0.25)\r\n"
    "     ^      べき算\r\n"
    " * と /  乗算と除算\r\n"
    " + と -  加算と減算\r\n"
    "計算される順序を変更するには、最初に計算する部分をかっこで囲みます。\r\n"
    "\r\n"
    "==== 使用可能な関数 ====\r\n"
    "絶対値       abs( )\r\n"
    "平方根       sqrt( )         指数             exp( )\r\n"
    "自然対数    ln( )            常用対数       log10( )\r\n"
    "誤差関数    erf( )           余誤差関数    erfc( )\r\n"
    "正弦          sin( )          逆正弦          arcsin()\r\n"
    "余弦          cos( )          逆余弦          arccos()\r\n"
    "正接          tan( )          逆正接          arctan()\r\n"
    "三角関数の単位はラジアンです。\r\n"
    "\r\n"
    "==== 定義済み定数 ====\r\n"
    "円周率    pi";

const char *const kHelpEnglish =
    "Three types of bracketing, ( ), [ ], { }, can be used.\r\n"
    "Both the order and number of use are free. \r\n"
    "You can use blanks.\r\n"
    "Accepted operators are + , - , * , /  and ^.\r\n"
    "It does not matter if you use lower or upper case in typing variables and functions.\r\n"
    "\r\n"
    "==== Operator Precedence ====\r\n"
    "If you combine several operators in an expression, the operations are performed in the order: \r\n"
    "Operator  Description\r\n"
    "    -\t    Negation (as in -1)\r\n"
    "    ^         Exponentiation\r\n"
    "* and /     Multiplication and division\r\n"
    "+ and -     Addition and subtraction\r\n"
    "To change the order of evaluation, enclose the part of the formula to be calculated first in parentheses.\r\n"
    "\r\n"
    "==== Supported Functions =====\r\n"
    "abs( )      the absolute value of a number\r\n"
    "arccos( )  the arccosine of a number\r\n"
    "arcsin( )   the arcsine of a number\r\n"
    "arctan( )   the arctangent of a number\r\n"
    "cos( )      the cosine of a number\r\n"
    "erf( )       error function\r\n"
    "erfc( )     complementary error function\r\n"
    "exp( )      the exponential of a number\r\n"
    "ln( )        the natural logarithm of a number\r\n"
    "log10( )    the base-10 logarithm of a number\r\n"
    "sqrt( )      a positive square root of a number\r\n"
    "sin( )       the sine of a number\r\n"
    "tan( )       the tangent of a number\r\n"
    "> The angle in trigonometric functions must be given in radians.\r\n"
    "\r\n"
    "==== Predefined Constant ====\r\n"
    "pi            3.14159265..";

}  // namespace

EMathsParserError::EMathsParserError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString EMathsParserError::message() const
{
    return QString::fromUtf8(what());
}

TMathsParser::TMathsParser()
{
    // The program's messages are Japanese; there is no font check to make here.
    Language = 1;
    const char *defaults[] = {"a", "b", "c", "d", "e", "f", "g", "x"};
    for (int n = 1; n <= 8; ++n)
        VName[n] = QString::fromLatin1(defaults[n - 1]);
    Ready = false;
}

void TMathsParser::raiseBracketError()
{
    ErrMsg = Language == 1
        ? QStringLiteral("括弧の数が一致していません。式を再点検してください。")
        : QStringLiteral("Number of bracket is miss-matching. Review your expression.");
    throw EMissMatchingBracket(ErrMsg);
}

void TMathsParser::raiseSyntaxError()
{
    ErrMsg = Language == 1 ? QStringLiteral("誤った表記が見られます。修正して下さい。")
                           : QStringLiteral("The expression is improper. Please check it.");
    throw ESyntaxError(ErrMsg);
}

void TMathsParser::raiseInvalidInterval()
{
    ErrMsg = Language == 1
        ? QStringLiteral("初期値区間が適切に設定されていません。解が存在しないか，複数あります。")
        : QStringLiteral(
              "You specified invalid initial range. No root or plural root lies in the range.");
    throw EInvalidInterval(ErrMsg);
}

void TMathsParser::raiseConvertError(const QString &text)
{
    ErrMsg = Language == 1 ? QStringLiteral("'%1' は正しい浮動小数点数値ではありません。").arg(text)
                           : QStringLiteral("'%1' is not a valid floating point value").arg(text);
    throw EConvertError(ErrMsg);
}

// Digits with at most one "." and at least one digit; "." is the decimal
// point whatever the locale.
double TMathsParser::convertNumber(const QString &text)
{
    bool ok = text.count(u'.') <= 1 && std::any_of(text.begin(), text.end(), isDigit);
    const double value = ok ? QLocale::c().toDouble(text, &ok) : 0.0;
    if (!ok)
        raiseConvertError(text);
    return value;
}

void TMathsParser::SortLengthOfVariable()
{
    // Ascending by (length, variable number); position i gives rank 8 - i, so
    // the longest name, and among equal lengths the higher number, comes first.
    std::array<int, 8> order{};
    std::iota(order.begin(), order.end(), 1);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const auto la = VName[a].size(), lb = VName[b].size();
        return la != lb ? la < lb : a < b;
    });
    for (int i = 0; i < 8; ++i)
        RankingOfLength[order[i]] = short(8 - i);
}

// A variable name is a letter followed by letters and digits.
void TMathsParser::checkNames()
{
    for (int n = 1; n <= 8; ++n) {
        const QString &name = VName[n];
        if (name.isEmpty())
            continue;
        if (!name[0].isLetter())
            raiseSyntaxError();
        for (QChar c : name) {
            if (!c.isLetter() && !isDigit(c))
                raiseSyntaxError();
        }
    }
}

void TMathsParser::clearCompiled()
{
    NumParam = 10;
    NumOperation = 0;
    k = 0;
    std::fill(std::begin(Former), std::end(Former), short(0));
    std::fill(std::begin(P), std::end(P), 0.0);
}

void TMathsParser::SetExpression(const QString &expression)
{
    FExpression = expression;
    try {
        compile(expression);
    } catch (...) {
        // A failed compilation leaves nothing to evaluate rather than a
        // half-written operation list.
        clearCompiled();
        throw;
    }
}

// The two-digit slot number at `at`. Anything else there means the coded text
// went astray; it is refused rather than evaluated from a wrong slot.
short TMathsParser::slotAt(const QString &content, qsizetype at)
{
    if (at < 0 || at + 1 >= content.size() || !isDigit(content[at]) || !isDigit(content[at + 1]))
        raiseSyntaxError();
    const int slot = content.mid(at, 2).toInt();
    if (slot > NumParam + k)
        raiseSyntaxError();
    return short(slot);
}

int TMathsParser::nextOperationSlot()
{
    ++k;
    // Slot numbers have two digits: constants and operations together fit in
    // slots up to 99.
    if (NumParam + k > kSlots - 1)
        raiseSyntaxError();
    return NumParam + k;
}

// Reduces the leftmost operator at `at` of a group's content: the operand
// slots around it become one operation, replaced by the slot of its result.
void TMathsParser::splitOperation(QString &content, int at, short code)
{
    const int slot = nextOperationSlot();
    Operation[k] = code;
    Former[k] = slotAt(content, at - 2);
    qsizetype end;
    if (at + 1 < content.size() && content[at + 1] == u'-') {
        Sign[k] = -1;
        Latter[k] = slotAt(content, at + 2);
        end = at + 4;
    } else {
        Sign[k] = 1;
        Latter[k] = slotAt(content, at + 1);
        end = at + 3;
    }
    content.replace(at - 2, end - (at - 2), twoDigits(slot));
}

void TMathsParser::compile(const QString &expression)
{
    // 1. Names: a later name equal to an earlier one is cleared.
    for (int i = 1; i <= 8; ++i) {
        for (int j = i + 1; j <= 8; ++j) {
            if (!VName[i].isEmpty() && VName[j] == VName[i])
                VName[j].clear();
        }
    }
    Ready = false;

    // 2. Normalise the text.
    QString t = expression.toLower();
    t.remove(u' ');
    t = u'(' + t + u')';
    t.replace(u'[', u'(').replace(u'{', u'(').replace(u']', u')').replace(u'}', u')');
    t.replace(QStringLiteral(")("), QStringLiteral(")*("));

    // 3. Brackets.
    if (t.count(u'(') != t.count(u')'))
        raiseBracketError();

    // Characters of the private markers cannot be typed into an expression.
    for (QChar c : t) {
        if (c.unicode() >= kMarkerFirst && c.unicode() <= kMarkerLast)
            raiseSyntaxError();
    }
    checkNames();

    // 4. Signs.
    // "+-" until none is left: a sign after "+" would otherwise be split as a
    // subtraction of its own ("1++-2" leaves "+-" after one pass).
    while (t.contains(QStringLiteral("+-")))
        t.replace(QStringLiteral("+-"), QStringLiteral("-"));
    t.replace(QStringLiteral("(-"), QStringLiteral("(0-"));

    // 5. Functions.
    for (const Function &f : kFunctions)
        t.replace(QLatin1String(f.name), functionMarker(f.code));

    // 6. The constant pi. It is marked here and becomes a constant slot of its
    // own below, so that "2pi" is refused instead of read as 23.14...
    t.replace(QStringLiteral("pi"), QString(QChar(kPiMark)));

    // 7. Variables, longest name first.
    SortLengthOfVariable();
    for (int rank = 1; rank <= 8; ++rank) {
        for (int n = 1; n <= 8; ++n) {
            if (RankingOfLength[n] == rank && !VName[n].isEmpty())
                t.replace(VName[n].toLower(), variableMarker(n));
        }
    }

    // 8. Constants into slots 10 upward, written as two-digit slot numbers.
    clearCompiled();
    int nextSlot = 10;
    auto storeConstant = [&](double value) {
        if (nextSlot > kSlots - 1)
            raiseSyntaxError();
        P[nextSlot] = value;
        return twoDigits(nextSlot++);
    };
    QString coded = t.left(1);
    QString number;
    for (qsizetype i = 1; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDigit(c) || c == u'.') {
            number += c;
            continue;
        }
        if (!number.isEmpty()) {
            coded += storeConstant(convertNumber(number));
            number.clear();
        }
        if (c == QChar(kPiMark))
            coded += storeConstant(kPi);
        else
            coded += c;
    }
    for (int n = 1; n <= 8; ++n)
        coded.replace(variableMarker(n), twoDigits(n));

    // 9. Syntax: only operands, operators, brackets and functions, well placed.
    if (!StructureCheck(coded).ok())
        raiseSyntaxError();

    // 10.
    NumParam = short(nextSlot);
    k = 0;

    // 11. Reduce the innermost group first: the last "(" and the first ")"
    // after it.
    static constexpr std::array<std::pair<char16_t, short>, 5> kOperators{{
        {u'^', OpPower}, {u'/', OpDivide}, {u'*', OpMultiply},
        {u'-', OpSubtract}, {u'+', OpAdd},
    }};
    qsizetype open;
    while ((open = coded.lastIndexOf(u'(')) >= 0) {
        const qsizetype close = coded.indexOf(u')', open);
        QString content = coded.mid(open + 1, close - open - 1);
        for (const auto &[op, code] : kOperators) {
            qsizetype at;
            while ((at = content.indexOf(QChar(op))) >= 0)
                splitOperation(content, int(at), code);
        }
        if (content.size() != 2)
            raiseSyntaxError();
        const short d = slotAt(content, 0);
        const short function = functionCodeAt(coded, open - 3);
        if (function != 0) {
            const int slot = nextOperationSlot();
            Operation[k] = function;
            Former[k] = d;
            coded.replace(open - 3, close - open + 4, twoDigits(slot));
        } else {
            coded.replace(open, close - open + 1, content);
            Former[k + 1] = d;
        }
    }

    // 12.
    NumOperation = short(k);
    Ready = true;
}

double TMathsParser::Erfc(double x)
{
    const double z = std::fabs(x);
    const double t = 1.0 / (1.0 + z / 2.0);
    const double r = t * std::exp(-z * z - 1.26551223 + t * (1.00002368 + t * (0.37409196 + t * (0.09678418 + t * (-0.18628806 + t * (0.27886807 + t * (-1.13520398 + t * (1.48851587 + t * (-0.82215223 + t * 0.17087277)))))))));
    return x >= 0 ? r : 2.0 - r;
}

double TMathsParser::Power(double x, double y)
{
    if (std::fabs(y) <= 2147483647.0 && y == std::trunc(y)) {
        long long e = static_cast<long long>(y);
        const bool negative = e < 0;
        unsigned long long n = static_cast<unsigned long long>(negative ? -e : e);
        double result = 1.0;
        double base = x;
        while (n != 0) {
            if (n & 1u)
                result *= base;
            base *= base;
            n >>= 1;
        }
        return negative ? 1.0 / result : result;
    }
    if (x == 0.0)
        return 0.0;
    return std::exp(y * std::log(x));
}

double TMathsParser::Value()
{
    for (int n = 1; n <= 8; ++n)
        P[n] = V[n];
    for (int i = 1; i <= NumOperation; ++i) {
        const double f = P[Former[i]];
        const double l = P[Latter[i]];
        const double s = Sign[i];
        double r = 0.0;
        switch (Operation[i]) {
        case OpPower: r = Power(f, s * l); break;
        case OpMultiply: r = s * f * l; break;
        case OpDivide: r = s * f / l; break;
        case OpAdd: r = f + s * l; break;
        case OpSubtract: r = f - s * l; break;
        case OpExp: r = std::exp(f); break;
        case OpLn: r = std::log(f); break;
        case OpLog10: r = std::log10(f); break;
        case OpSin: r = std::sin(f); break;
        case OpCos: r = std::cos(f); break;
        case OpTan: r = std::tan(f); break;
        case OpAbs: r = std::fabs(f); break;
        case OpArcSin: r = std::asin(f); break;
        case OpArcCos: r = std::acos(f); break;
        case OpArcTan: r = std::atan(f); break;
        case OpErf: r = 1.0 - Erfc(f); break;
        case OpErfc: r = Erfc(f); break;
        case OpSqrt: r = std::sqrt(f); break;
        default: break;
        }
        P[NumParam + i] = r;
    }
    return P[Former[NumOperation + 1]];
}

double TMathsParser::ValueAt(double x)
{
    V[1] = x;
    return Value();
}

void TMathsParser::ShowHelp(QWidget *parent) const
{
    MessageBox::plain(QString::fromUtf8(Language == 1 ? kHelpJapanese : kHelpEnglish), parent);
}

void TMathsParser::DetectVariables(const QString &expression, const QString &exception)
{
    if (expression.isEmpty())
        return;
    QString s = expression;
    s.remove(u' ');
    for (const Function &f : kFunctions)
        s.remove(QLatin1String(f.name), Qt::CaseInsensitive);
    s.remove(QStringLiteral("pi"), Qt::CaseInsensitive);
    if (s.isEmpty())
        return;

    QStringList exceptions;
    for (const QString &word : exception.split(u','))
        if (!word.trimmed().isEmpty())
            exceptions << word.trimmed();
    auto isException = [&](const QString &word) {
        return std::any_of(exceptions.begin(), exceptions.end(), [&](const QString &e) {
            return word.compare(e, Qt::CaseInsensitive) == 0;
        });
    };
    auto endsWord = [](QChar c) {
        return c == u')' || c == u'*' || c == u'+' || c == u'-' || c == u'/' || c == u']'
            || c == u'^' || c == u'}';
    };

    // Every word is looked at; the first eight distinct ones become the names.
    QStringList names;
    qsizetype i = 0;
    while (i < s.size()) {
        if (!isAsciiLetter(s[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < s.size() && !endsWord(s[j]))
            ++j;
        const QString word = s.mid(i, j - i);
        if (!isException(word) && !names.contains(word) && names.size() < 8)
            names << word;
        i = j;
    }
    for (int n = 1; n <= 8; ++n)
        VName[n] = n <= names.size() ? names[n - 1] : QString();
}

double TMathsParser::FindRoot(const QString &expression, double lowerBoundary,
                              double upperBoundary, double accuracy)
{
    SetExpression(expression);
    double lower = lowerBoundary;
    double upper = upperBoundary;
    double fL = ValueAt(lower);
    const double fU = ValueAt(upper);
    if (fL * fU > 0)
        raiseInvalidInterval();

    if (accuracy <= 0) {
        NumCalc = 20;
    } else {
        // No halving when the interval is already narrower than the accuracy;
        // the result is then its midpoint. Infinite ratios are capped: after
        // 2100 halvings any double interval has collapsed.
        const double ratio = std::fabs(upper - lower) / accuracy;
        NumCalc = ratio > 1 ? int(std::min(std::ceil(std::log2(ratio)), 2100.0)) : 0;
    }
    // A value of exactly zero is a root: bisecting on from it would walk away
    // from it, since a zero product never counts as a sign change.
    if (fL == 0)
        return lower;
    if (fU == 0)
        return upper;
    double mid = (lower + upper) / 2;
    for (int i = 0; i < NumCalc; ++i) {
        mid = (lower + upper) / 2;
        const double fm = ValueAt(mid);
        if (fm == 0)
            return mid;
        if (fL * fm < 0) {
            upper = mid;
        } else {
            lower = mid;
            fL = fm;
        }
    }
    return mid;
}

// Adaptive Simpson's rule. Starting from four equal intervals, the pair of
// intervals whose middle value deviates most from the straight line through
// its ends (the first one on ties, so also when all deviate by zero) is split
// into two pairs, until `division` intervals are reached. `division` is made
// even and kept within 4 .. 1000 (the point arrays hold 1001 points); with 4
// or fewer it is the plain Simpson's rule over four intervals. The sum always
// covers every interval, so the whole range is integrated.
double TMathsParser::Integrate(const QString &expression, double lowerBoundary,
                               double upperBoundary, int division)
{
    constexpr int kMaxPoints = 1001;
    SetExpression(expression);
    division = std::clamp(2 * (division / 2), 4, kMaxPoints - 1);

    std::vector<double> x;
    std::vector<double> f;
    x.reserve(kMaxPoints);
    f.reserve(kMaxPoints);
    for (int i = 0; i <= 4; ++i) {
        const double xi = i == 4 ? upperBoundary
                                 : lowerBoundary + (upperBoundary - lowerBoundary) * i / 4;
        x.push_back(xi);
        f.push_back(ValueAt(xi));
    }

    while (int(x.size()) - 1 < division) {
        double largest = -1;
        k = 1;
        for (int j = 1; j + 1 < int(x.size()); j += 2) {
            const double deviation = std::fabs(f[j] - (f[j - 1] + f[j + 1]) / 2);
            if (deviation > largest) {
                largest = deviation;
                k = j;
            }
        }
        const double right = (x[k] + x[k + 1]) / 2;
        const double left = (x[k - 1] + x[k]) / 2;
        const double fRight = ValueAt(right);
        const double fLeft = ValueAt(left);
        x.insert(x.begin() + k + 1, right);
        f.insert(f.begin() + k + 1, fRight);
        x.insert(x.begin() + k, left);
        f.insert(f.begin() + k, fLeft);
    }

    double sum = 0;
    for (int i = 0; i + 2 < int(x.size()); i += 2)
        sum += (x[i + 1] - x[i]) / 3 * (f[i] + 4 * f[i + 1] + f[i + 2]);
    return sum;
}

double TMathsParser::FindOptimumValue(const QString &expression, double lowerBoundary,
                                      double upperBoundary, double accuracy, short sign)
{
    SetExpression(expression);
    const double s = sign == 1 ? 1.0 : (sign == 0 ? -1.0 : double(sign));
    double lower = lowerBoundary;
    double upper = upperBoundary;
    double x1 = lower + (upper - lower) / 2.618;
    double x2 = lower + (upper - lower) / 1.618;
    double g1 = s * ValueAt(x1);
    double g2 = s * ValueAt(x2);
    // A negative accuracy is taken as 0: the search would never end.
    if (accuracy <= 0)
        accuracy = std::fabs(upper - x1) / 100000;
    NumCalc = 2;
    // Each step narrows the interval by a factor 0.618, so 5000 steps end even
    // a search that no accuracy can stop (an empty or non-finite interval).
    constexpr int kMaxSteps = 5000;
    for (int step = 0; step < kMaxSteps; ++step) {
        if (g1 > g2) {
            upper = x2;
            x2 = x1;
            g2 = g1;
            x1 = lower + (upper - lower) / 2.618;
            g1 = s * ValueAt(x1);
        } else {
            lower = x1;
            x1 = x2;
            g1 = g2;
            x2 = lower + (upper - lower) / 1.618;
            g2 = s * ValueAt(x2);
        }
        ++NumCalc;
        if (std::fabs(upper - lower) < accuracy)
            break;
    }
    return (x1 + x2) / 2;
}
